// The target display's resource monitor: only a harvestable target seen by a player who can prospect
// gets one; a target whose resources have not arrived gets a pending context that builds the resource
// list once they do; and the list follows the slots as they fill and empty.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/Client/hud/cockpit_hooks.h"
#include "app/Client/hud/ui_mfd.h"
#include "app/Client/hud/ui_mfd_extended_context_harvestable.h"
#include "app/Client/hud/ui_mfdm.h"
#include "app/Client/session/skill_names.h"
#include "app/Client/world/client_object.h"
#include "engine/core/camera.h"
#include "engine/core/light.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/math/sphere.h"
#include "radar_fixture.h"
#include "tests/support/report_capture.h"

namespace radartest {

// The resources the test gives the target: slot -> (name, count); state 0 until they "arrive".
struct Resources {
  int32_t State = 0;
  bool Changed = false;
  std::map<int, std::pair<std::string, int32_t>> Slots;
  std::map<int, bool> SlotChanged;
};
Resources& Shared() {
  static Resources r;
  return r;
}
int32_t& Prospect_Level() {
  static int32_t level = 1;
  return level;
}

class FakeSource : public MFDResourceSource {
 public:
  int32_t Get_State() override { return Shared().State; }
  bool Is_Data_Present() override { return Shared().Changed; }
  int Slot_Count() override { return 8; }
  bool Slot_Changed(int slot) override { return Shared().SlotChanged[slot]; }
  int32_t Get_Template_ID(int slot) override { return Shared().Slots.count(slot) ? 100 + slot : -1; }
  bool Get_Template_Name(int slot, std::string& name) override {
    if (!Shared().Slots.count(slot)) return false;
    name = Shared().Slots[slot].first;
    return true;
  }
  int32_t Get_Stack_Count(int slot) override { return Shared().Slots.count(slot) ? Shared().Slots[slot].second : 0; }
};

class TargetContext : public RadarFixture {
 protected:
  void SetUp() override {
    RadarFixture::SetUp();
    Folder.Write_Text("skills.ini", "[All Skills]\n0=Pilot\n1=Prospect\n");
    SkillNamesDatabase::Load(Folder.File("skills.ini").c_str(), nullptr);
    Previous = Get_Cockpit_Window_Hooks();
    CockpitWindowHooks hooks = Previous;
    hooks.Create_Resource_Source = [](SpaceClientClass*, ClientObjectClass*) -> MFDResourceSource* { return new FakeSource; };
    hooks.Get_Skill_Level = [](SpaceClientClass*, int32_t skill, int32_t* level) {
      *level = skill == 1 ? Prospect_Level() : 0;
      return true;
    };
    Set_Cockpit_Window_Hooks(hooks);
    Shared() = Resources();
    Prospect_Level() = 1;
    Display = new MFDInterface(nullptr, nullptr, LayerClass(nullptr, nullptr), 1, Client.get());
  }
  void TearDown() override {
    Display->Release_Ref();
    Set_Cockpit_Window_Hooks(Previous);
    SkillNamesDatabase::Clear();
    RadarFixture::TearDown();
  }
  CockpitWindowHooks Previous;
  MFDInterface* Display = nullptr;
};

TEST_F(TargetContext, OnlyAProspectorSeesAHarvestablesResources) {
  ClientObjectClass* player = Add_Player();
  ClientObjectClass* rock = Add(38, 300, {100, 0, 0});
  ClientObjectClass* ship = Add(0, 301, {0, 100, 0});
  Shared().State = 1;
  MFDExtendedContextClass* context = Create_Extended_Context(player, rock, Display);
  ASSERT_NE(context, nullptr);
  EXPECT_NE(dynamic_cast<MFDExtendedContextHarvestableClass*>(context), nullptr);
  context->Release_Ref();
  EXPECT_EQ(Create_Extended_Context(player, ship, Display), nullptr) << "not harvestable";
  Prospect_Level() = 0;
  EXPECT_EQ(Create_Extended_Context(player, rock, Display), nullptr) << "no prospecting skill";
  ReportCapture reports;
  EXPECT_EQ(Create_Extended_Context(player, nullptr, Display), nullptr);
  EXPECT_TRUE(reports.Contains("0 == co"));
}

TEST_F(TargetContext, ResourcesArrivingLaterBuildTheListAndItFollowsTheSlots) {
  ClientObjectClass* player = Add_Player();
  ClientObjectClass* rock = Add(38, 300, {100, 0, 0});
  MFDContextMonitorClass monitor(Display);
  monitor.Set_Target(rock);
  ASSERT_TRUE(monitor.Is_Available()) << "the pending context is offered at once";
  auto* pending = dynamic_cast<MFDPendingContextClass*>(monitor.Peek_Context());
  ASSERT_NE(pending, nullptr);
  monitor.Update();
  EXPECT_EQ(pending->Peek_Context(), nullptr);

  Shared().State = 2;
  Shared().Slots = {{2, {"Iron Ore", 5}}, {6, {"Ice", 3}}};
  monitor.Update();
  auto* list = dynamic_cast<MFDExtendedContextHarvestableClass*>(pending->Peek_Context());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Get_Resource_List(), (std::vector<int32_t>{2, 6}));

  // Slot 2 empties and slot 4 fills: the emptied one leaves, the new one joins at the end.
  Shared().Changed = true;
  Shared().Slots = {{4, {"Gold", 1}}, {6, {"Ice", 3}}};
  Shared().SlotChanged = {{2, true}, {4, true}};
  monitor.Update();
  EXPECT_EQ(list->Get_Resource_List(), (std::vector<int32_t>{6, 4}));
  (void)player;
  monitor.Set_Target(nullptr);
  EXPECT_FALSE(monitor.Is_Available());
}

}  // namespace radartest

namespace radartest {

// A small stand-in model for the target's picture: a sphere of radius 4 about its origin.
class PictureModel : public RenderObjClass {
 public:
  void Render(RenderContextClass&) override {}
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override { sphere = SphereClass({0, 0, 0}, 4.0f); }
};

// The picture monitors: the base shows nothing and keeps its camera shut; the target's picture is a
// picture monitor too, shows the target's model through its proxy and frames it from the player's side.
TEST_F(TargetContext, ThePictureMonitorShowsNothingAndTheTargetPictureFramesTheTarget) {
  MFDPIPMonitorClass empty(Display);
  MFDTargetMonitorClass picture(Display);
  MFDContextMonitorClass context(Display);
  MFDMonitorClass plain(Display);
  struct Kinds {
    MFDMonitorClass* Monitor;
    bool Pip, Target, Context;
  };
  for (const Kinds& k : {Kinds{&plain, false, false, false}, Kinds{&empty, true, false, false},
                         Kinds{&picture, true, true, false}, Kinds{&context, false, false, true}}) {
    EXPECT_EQ(k.Monitor->As_PIP_Monitor() != nullptr, k.Pip);
    EXPECT_EQ(k.Monitor->As_Target_Monitor() != nullptr, k.Target);
    EXPECT_EQ(k.Monitor->As_Context_Monitor() != nullptr, k.Context);
  }
  // The monitor's own light: white, at full strength, reaching far, in its scene.
  LightClass* light = empty.Peek_Light();
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->Peek_Scene(), empty.Peek_Scene());
  EXPECT_FLOAT_EQ(light->Get_Intensity(), 1.0f);
  Vector3 diffuse;
  light->Get_Diffuse(&diffuse);
  EXPECT_EQ(diffuse, Vector3(1, 1, 1));
  float start = 0, end = 0;
  light->Get_Far_Attenuation_Range(start, end);
  EXPECT_FLOAT_EQ(end, 1000000.0f);
  // Nothing to show: not available, and the camera's clip planes close up.
  EXPECT_EQ(empty.Get_Object(), nullptr);
  EXPECT_FALSE(empty.Is_Available());
  empty.Activate();
  empty.Update();
  float znear = 0, zfar = 0;
  empty.Peek_Camera()->Get_Clip_Planes(znear, zfar);
  EXPECT_FLOAT_EQ(znear, 0.0001f);
  EXPECT_FLOAT_EQ(zfar, 0.1f);

  // A target 100 ahead of the player: the picture shows its model and looks at it from the player.
  ClientObjectClass* player = Add_Player({0, 0, 0});
  ClientObjectClass* target = Add(0, 500, {0, 100, 0});
  auto* model = new PictureModel;
  target->Set_Render_Obj(model, 0, 1.0f);
  model->Release_Ref();
  EXPECT_FALSE(picture.Is_Available());
  Display->Set_Target(target);
  picture.Update();
  ASSERT_NE(picture.Get_Object(), nullptr);
  EXPECT_TRUE(picture.Is_Available());
  EXPECT_EQ(picture.Get_Eye().Get_Translation(), player->Get_Transform(false).Get_Translation());
  const Vector3 eye = picture.Peek_Camera()->Get_Transform().Get_Translation();
  EXPECT_LT(eye.y, 100.0f) << "on the player's side of the target";
  picture.Peek_Camera()->Get_Clip_Planes(znear, zfar);
  EXPECT_GT(zfar, (Vector3(0, 100, 0) - eye).Length()) << "the target lies inside the clip range";
  // The target gone: the picture lets the model go.
  Display->Set_Target(nullptr);
  picture.Update();
  EXPECT_EQ(picture.Get_Object(), nullptr);
}

}  // namespace radartest
