#pragma once
// What the character view asks of a character figure. The figures themselves (built from an avatar
// description, animated, speaking) live with the avatar model (avatar_figures.h); the defaults below make
// no figure, so a view given them skips every figure role.

class AvatarDescClass;
class EnvironmentMapManagerClass;
class RenderObjClass;

class CharacterFigureServices {
 public:
  virtual ~CharacterFigureServices() = default;
  // A new figure with one reference for the caller, or null.
  virtual RenderObjClass* Create(const AvatarDescClass& /*desc*/, bool /*build*/, bool /*keep_morph_sources*/,
                                 EnvironmentMapManagerClass* /*env_maps*/) {
    return nullptr;
  }
  virtual void Enable_Update(RenderObjClass* /*figure*/, int /*level*/) {}
  // The motion flags: standing still, a new animation pending, never bored.
  virtual void Set_Motion(RenderObjClass* /*figure*/, bool /*stand_still*/, bool /*new_anim_pending*/,
                          bool /*never_bored*/) {}
  // The figure's step of a frame.
  virtual void Update(RenderObjClass* /*figure*/) {}
  virtual void Say_Text(RenderObjClass* /*figure*/, const char* /*text*/, bool /*interrupt*/, bool /*replace*/) {}
  // True once the figure has gone back to an idle animation (a gesture such as a walk-off is over).
  virtual bool Has_Picked_Idle(RenderObjClass* /*figure*/) { return true; }
  virtual void Start_Teleport(RenderObjClass* /*figure*/, int /*effect*/) {}
  virtual void End_Teleport(RenderObjClass* /*figure*/) {}
  virtual void Stop_Tutorial(RenderObjClass* /*figure*/) {}
  // The standing height of the figure.
  virtual float Get_Height(RenderObjClass* /*figure*/) { return 0.0f; }
  // While set, models load as avatar assets.
  virtual void Set_Avatar_Asset_Load(bool /*on*/) {}
};
