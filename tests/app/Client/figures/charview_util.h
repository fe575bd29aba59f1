#pragma once
// Stand-ins for the character view tests: figure services that make test models and record what the
// view asks of them, an animation with a frame count and a rate, and an asset manager that hands out
// stage models by name.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/figures/charview.h"
#include "app/Client/figures/charview_figure.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/models/hanim.h"
#include "tests/app/Client/screens/ui_model_util.h"
#include "tests/support/temp_folder.h"

namespace charviewtest {

using uitest::TestModel;

class TestAnim : public HAnimClass {
 public:
  TestAnim(const char* name, int frames, float rate) : Frames(frames), Rate(rate) {
    std::strncpy(Name, name, NAME_LENGTH - 1);
  }
  int Get_Frame_Count() const override { return Frames; }
  float Get_Frame_Rate() const override { return Rate; }
  int Frames;
  float Rate;
};

// A stage model: bones that can be taken under control, attachments that know their container, and
// named parts (hidden or shown).
class StageModel : public TestModel {
 public:
  StageModel() : TestModel("stage") {}
  ~StageModel() override {
    for (auto& [bone, objects] : Attached)
      for (RenderObjClass* object : objects) object->Set_Container(nullptr);
  }
  void Take_Bone_Control(int bone) override { Controlled.push_back(bone); }
  void Set_Controlled_Bone_Transform(int bone, const Matrix3x4& m, bool) override {
    if (bone > 0 && bone <= int(Bones.size())) Bones[size_t(bone) - 1].Transform = m;
  }
  bool Attach_To_Bone(RenderObjClass* object, int bone) override {
    TestModel::Attach_To_Bone(object, bone);
    object->Set_Container(this);
    return true;
  }
  using TestModel::Attach_To_Bone;
  bool Remove_Sub_Object(RenderObjClass* object) override {
    object->Add_Ref();
    const bool removed = TestModel::Remove_Sub_Object(object);
    if (removed) object->Set_Container(nullptr);
    object->Release_Ref();
    return removed;
  }
  RenderObjClass* Get_Sub_Object_By_Name(const char* name) const override {
    for (RenderObjClass* sub : Subs)
      if (std::strcmp(sub->Get_Name(), name) == 0) {
        sub->Add_Ref();
        return sub;
      }
    return nullptr;
  }
  std::vector<int> Controlled;
};

// A figure made by the stand-in services: a test model with its description.
class StandInFigure : public TestModel {
 public:
  explicit StandInFigure(const AvatarDescClass& desc) : TestModel("figure"), Desc(desc) {}
  AvatarDescClass Desc;
  int Updates = 0;
  int UpdateLevel = 0;
  int Teleports = 0;
  int TeleportEffect = -1;
  int TeleportEnds = 0;
  bool Idle = false;
  bool StandStill = true, NewAnimPending = false, NeverBored = false;
  std::vector<std::string> Said;
  int TutorialStops = 0;
};

class StandInFigures : public CharacterFigureServices {
 public:
  // Fails to make figures while set.
  bool Refuse = false;
  // Makes the figure's model (a plain stand-in by default).
  std::function<RenderObjClass*(const AvatarDescClass&)> Make;
  std::vector<AvatarDescClass> Made;
  std::vector<bool> KeepMorphSources;
  int AvatarLoadsOn = 0, AvatarLoadsOff = 0;

  RenderObjClass* Create(const AvatarDescClass& desc, bool, bool keep, EnvironmentMapManagerClass*) override {
    if (Refuse) return nullptr;
    Made.push_back(desc);
    KeepMorphSources.push_back(keep);
    if (Make) return Make(desc);
    return new StandInFigure(desc);
  }
  static StandInFigure* As(RenderObjClass* figure) { return dynamic_cast<StandInFigure*>(figure); }
  void Enable_Update(RenderObjClass* figure, int level) override {
    if (auto* f = As(figure)) f->UpdateLevel = level;
  }
  void Set_Motion(RenderObjClass* figure, bool still, bool pending, bool never_bored) override {
    if (auto* f = As(figure)) {
      f->StandStill = still;
      f->NewAnimPending = pending;
      f->NeverBored = never_bored;
    }
  }
  void Update(RenderObjClass* figure) override {
    if (auto* f = As(figure)) ++f->Updates;
  }
  void Say_Text(RenderObjClass* figure, const char* text, bool interrupt, bool replace) override {
    if (auto* f = As(figure))
      f->Said.push_back(std::string(text) + (interrupt ? " i" : "") + (replace ? " r" : ""));
  }
  bool Has_Picked_Idle(RenderObjClass* figure) override {
    auto* f = As(figure);
    return f == nullptr || f->Idle;
  }
  void Start_Teleport(RenderObjClass* figure, int effect) override {
    if (auto* f = As(figure)) {
      ++f->Teleports;
      f->TeleportEffect = effect;
    }
  }
  void End_Teleport(RenderObjClass* figure) override {
    if (auto* f = As(figure)) ++f->TeleportEnds;
  }
  void Stop_Tutorial(RenderObjClass* figure) override {
    if (auto* f = As(figure)) ++f->TutorialStops;
  }
  float Get_Height(RenderObjClass*) override { return 6.0f; }
  void Set_Avatar_Asset_Load(bool on) override { ++(on ? AvatarLoadsOn : AvatarLoadsOff); }
};

// Installs the stand-in figures and an asset manager with animations for the test's life.
class CharViewAssets {
 public:
  CharViewAssets() {
    HAnimClass::Install_Asset_Hooks();
    Assets = std::make_unique<QF3DAssetManager>();
    QF3D::Sync(1000);
    QF3D::Sync(1000);
  }
  ~CharViewAssets() {
    Assets.reset();
    HAnimClass::Remove_Asset_Hooks();
  }
  CharViewAssets(const CharViewAssets&) = delete;
  CharViewAssets& operator=(const CharViewAssets&) = delete;

  void Add_Anim(const char* name, int frames, float rate) {
    auto* anim = new TestAnim(name, frames, rate);
    Assets->Add_Anim(anim);
    anim->Release_Ref();
  }
  void Add_Model(const std::string& name, std::function<RenderObjClass*()> make) {
    Assets->Add_Prototype(new uitest::FunctionProto(name, std::move(make)));
  }
  // A stage model with the bones of view object 4 (and "CAMERA" for view object 1).
  void Add_Stage(const std::string& name) {
    Add_Model(name, [] {
      auto* stage = new StageModel;
      auto* platform = new TestModel("platform");
      stage->Add_Sub_Object(platform);
      platform->Release_Ref();
      stage->Add_Bone("CAMERA", Vector3(0, -10, 2));
      stage->Add_Bone("platform", Vector3(0, 0, 0));
      stage->Add_Bone("NARRATOR", Vector3(-100, 0, 0));
      stage->Add_Bone("male", Vector3(-50, 0, 0));
      stage->Add_Bone("female", Vector3(50, 0, 0));
      return stage;
    });
  }
  static void Frame(uint32_t ms) { QF3D::Sync(QF3D::Get_Sync_Time() + ms); }

  StandInFigures Figures;
  CharacterFigureServices* Previous = nullptr;
  std::unique_ptr<QF3DAssetManager> Assets;
};

// The files the view's quit question reads: a yes/no box, its texts, the tooltip font and the window
// borders.
inline void Write_Quit_Box_Files(const TempFolder& folder) {
  folder.Write_Text("dialogbox.ini", "[YES_NO]\nHeader0=Quit\nOption0=Yes\nKey0=Return\nOption1=No\nKey1=Esc\n");
  folder.Write_Text("fc_dialogbox.ini",
                    "[STR-0]\nStringID=DIALOG_INFO\nString0=Dialog\nFontType=space6\nColor=WHITE\n"
                    "[STR-1]\nStringID=OPTION_INFO_0\nString0=Option\nFontType=space6\nColor=WHITE\n"
                    "[STR-2]\nStringID=OPTION_INFO_1\nString0=Option\nFontType=space6\nColor=WHITE\n");
  folder.Write_Text("fc_default.ini", "[STR-0]\nStringID=TOOLTIP_FONT\nString0=Tip\nFontType=space6\nColor=WHITE\n");
  folder.Write_Text("dynawin.ini",
                    "[DIALOG_BOX_WINDOW]\nBorderX=8\nBorderY=8\n[DIALOG_BOX_INFO]\nBorderX=4\nBorderY=4\n"
                    "[DIALOG_BOX_OPTION]\nBorderX=6\nBorderY=3\n[TOOLTIPS]\nBorderX=4\nBorderY=2\n");
}

}  // namespace charviewtest
