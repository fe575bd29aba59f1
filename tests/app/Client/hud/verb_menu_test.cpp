// The verb menu on the scanner's model: each new button queues its animation on the scanner mesh's
// first channel, so that the buttons appear one after the other. Switching to another object takes the
// buttons away with every animation of theirs, the running one and those still waiting: the next
// object's buttons play their own animations only, at once.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/hud/ui_verb.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/world/client_object.h"
#include "engine/core/camera.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/app/Client/screens/ui_model_util.h"
#include "tests/support/report_capture.h"

using namespace uitest;

namespace {

// The animations that the mesh started, by key (the button's index).
struct StartLog : UIMeshObserver {
  void On_Mesh_Event(UIMeshClass&, const UIMeshNotification& note) override {
    if (note.Code == 1 && note.Animation != nullptr) Started.push_back(note.Animation->Get_Key());
  }
  std::vector<int> Started;
};

class VerbMenuTest : public UIModelFixture {
 protected:
  void SetUp() override {
    UIModelFixture::SetUp();
    Add_Model("SCAN", [] {
      auto* model = new TestModel("SCAN");
      for (int i = 0; i < VerbInterface::MAX_BUTTONS; ++i) model->Add_Bone("button0" + std::to_string(i), {float(i) * 25.0f, 0, 0});
      return model;
    });
    Add_Model("vb_def", [] { return new TestModel("vb_def"); });
    // Each button's animation lasts a second.
    for (int i = 0; i < VerbInterface::MAX_BUTTONS; ++i) Add_Anim("SCAN.SCAN-" + std::to_string(i), 10, 10.0f);
    Mesh = std::make_unique<UIMeshClass>("SCAN", 1);
    Mesh->Add_Observer(&Log);
    // No session: the menu reports that it has no verb manager and works without subscribing.
    Menu = new VerbInterface(&View, Mesh.get(), LayerClass(), nullptr);
    Menu->Set_View(&View, false);
  }
  void TearDown() override {
    Menu->Set_Object(nullptr);
    Menu->Set_View(nullptr, false);
    Menu->Release_Ref();
    Mesh->Remove_Observer(&Log);
    Mesh.reset();
    UIModelFixture::TearDown();
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      Frame(100);
      Mesh->Update();
    }
  }

  ReportCapture Reports;
  UITestView View;
  std::unique_ptr<UIMeshClass> Mesh;
  StartLog Log;
  VerbInterface* Menu = nullptr;
  ClientObjectClass First{nullptr, 0, 7};
  ClientObjectClass Second{nullptr, 0, 8};
};

TEST_F(VerbMenuTest, SwitchingObjectsDropsTheOldButtonsAnimationsStillWaiting) {
  Menu->Set_Object(&First);
  Menu->Set_Verbs({Make_Verb(VERB_LAND, 0), Make_Verb(VERB_GATE, 0), Make_Verb(VERB_DOCK, 0)});
  ASSERT_EQ(Menu->Button_Count(), 3);
  EXPECT_EQ(Mesh->Get_Queued_Count(0), 3);
  Frames(2);  // the first button's animation runs, the other two wait their turn
  EXPECT_EQ(Log.Started, std::vector<int>{0});
  EXPECT_EQ(Mesh->Get_Running_Count(), 1);
  EXPECT_EQ(Mesh->Get_Queued_Count(0), 2);

  Menu->Set_Object(&Second);
  EXPECT_EQ(Menu->Button_Count(), 0);
  EXPECT_EQ(Mesh->Get_Running_Count(), 0) << "the running animation stopped";
  EXPECT_EQ(Mesh->Get_Queued_Count(0), 0) << "the waiting animations went with their buttons";
  EXPECT_TRUE(Mesh->Is_Channel_Idle(0));

  // The new object's two buttons: their animations start at once and are the only ones played.
  Log.Started.clear();
  Menu->Set_Verbs({Make_Verb(VERB_TRADE, 0), Make_Verb(VERB_FOLLOW, 0)});
  ASSERT_EQ(Menu->Button_Count(), 2);
  Frames(30);
  EXPECT_EQ(Log.Started, (std::vector<int>{0, 1}));
  EXPECT_TRUE(Mesh->Is_Channel_Idle(0));
}

}  // namespace
