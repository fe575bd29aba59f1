/*
 * Lets the character view make and drive avatars while it knows them only as render objects. Each
 * call on a figure turns the pointer back into an AvatarClass and passes the call on. A pointer to
 * anything else is ignored or gets a fixed answer. The services hold no state, so one object
 * serves all figures.
 */
#include "app/Client/figures/avatar_figures.h"

#include "app/Client/figures/avatar.h"
#include "app/Client/figures/charview_figure.h"
#include "engine/core/qf3d.h"

namespace {

AvatarClass* As_Avatar(RenderObjClass* figure) { return dynamic_cast<AvatarClass*>(figure); }

class AvatarFigureServices final : public CharacterFigureServices {
 public:
  RenderObjClass* Create(const AvatarDescClass& desc, bool build, bool keep_morph_sources,
                         EnvironmentMapManagerClass* env_maps) override {
    // The new figure belongs to the caller, and no pointer to it is kept here.
    return new AvatarClass(desc, build, keep_morph_sources, env_maps);
  }
  void Enable_Update(RenderObjClass* figure, int level) override {
    if (AvatarClass* avatar = As_Avatar(figure)) avatar->Enable_Update(level);
  }
  void Set_Motion(RenderObjClass* figure, bool stand_still, bool new_anim_pending, bool never_bored) override {
    if (AvatarClass* avatar = As_Avatar(figure)) avatar->Set_Motion_Flags(stand_still, new_anim_pending, never_bored);
  }
  void Update(RenderObjClass* figure) override {
    if (AvatarClass* avatar = As_Avatar(figure)) avatar->Update_Animation();
  }
  void Say_Text(RenderObjClass* figure, const char* text, bool interrupt, bool replace) override {
    if (AvatarClass* avatar = As_Avatar(figure)) avatar->Say_Text(text, interrupt, replace);
  }
  bool Has_Picked_Idle(RenderObjClass* figure) override {
    const AvatarClass* avatar = As_Avatar(figure);
    // Something that is not an avatar counts as having picked its idle animation, so a caller
    // waiting for that is not held up.
    return avatar == nullptr || avatar->Has_Picked_Idle();
  }
  void Start_Teleport(RenderObjClass* figure, int effect) override {
    if (AvatarClass* avatar = As_Avatar(figure)) avatar->Start_Teleport_Effect(effect);
  }
  void End_Teleport(RenderObjClass* figure) override {
    if (AvatarClass* avatar = As_Avatar(figure)) avatar->Remove_Teleport_Effect();
  }
  void Stop_Tutorial(RenderObjClass* figure) override {
    if (AvatarClass* avatar = As_Avatar(figure)) avatar->Stop_Tutorial();
  }
  float Get_Height(RenderObjClass* figure) override {
    const AvatarClass* avatar = As_Avatar(figure);
    return avatar != nullptr ? avatar->Get_Head_Height(false) : 0.0f;
  }
  // Unlike AvatarAssetScope, this does not restore the setting, so the caller has to switch it off
  // again.
  void Set_Avatar_Asset_Load(bool on) override { QF3D::Enable_Overbright_Modify_On_Load(on); }
};

}  // namespace

CharacterFigureServices& Avatar_Figures() {
  static AvatarFigureServices figures;
  return figures;
}
