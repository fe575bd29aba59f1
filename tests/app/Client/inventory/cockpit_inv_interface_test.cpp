// The cockpit's loot and harvest windows over their frame "PSI09A": the target's cargo or resources on
// the frame's eight buttons, the slider paging a row of two at a time, the opening animation played once
// per opening and run backwards to its start on closing, the close command going to the owner, a
// missing frame reported with the window inert, and a container that vanishes or holds nothing.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/figures/charview.h"
#include "app/Client/inventory/cockpit_inv_interface.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/slot_paging.h"
#include "tests/support/shown_target_view.h"
#include "app/shared/auxdata/object_trees.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/app/Client/inventory/slot_window_fixture.h"
#include "tests/support/report_capture.h"

namespace cockpit_inv_interface_test {

using namespace slottest;

// Shared by the wreck and the harvestable object, so only one of them may be in the client at a
// time.
constexpr int32_t HULK_ID = 300;
// The frames are numbered 0 to 9, which is why the tests compare with OPEN_FRAMES - 1.
constexpr int OPEN_FRAMES = 10;

class CockpitCargoWindows : public SlotWindows {
 protected:
  void SetUp() override {
    SlotWindows::SetUp();
    Main = std::make_unique<viewtest::ShownTargetView>(&Client);
    Client.Set_Main_View(Main->Get());
    Client.Add_Template(invtest::Template(500));

    OpenAnim = Add_Anim(CockpitInvInterface::OPEN_ANIMATION, OPEN_FRAMES, 30.0f);
    Add_Anim("slider_vert.slider_vert-1", 200, 30.0f);
    for (const char* name : {"slider_vert", "slider_up", "slider_dn"}) {
      Add_Model(name, [name] {
        auto* part = new uitest::TestModel(name);
        part->Extent = Vector3(5, 5, 1);
        return part;
      });
    }
    // The factory builds a new frame model for each request, with the close button and the
    // numbered slot buttons as named sub-objects. The names come from the window's own constants,
    // so the model follows when those change.
    Add_Model(CockpitInvInterface::MODEL, [this] {
      auto* model = new WindowModel(CockpitInvInterface::MODEL);
      std::vector<std::string> parts = {CockpitInvInterface::CLOSE_BUTTON};
      for (int i = 0; i < CockpitInvInterface::SLOT_COUNT; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, CockpitInvInterface::SLOT_PATTERN, i);
        parts.push_back(name);
      }
      for (const std::string& part : parts) {
        auto* sub = new uitest::TestModel(part);
        model->Add_Sub_Object(sub);
        // Drops the reference from creation, which leaves the sub-object to the frame model.
        sub->Release_Ref();
      }
      // The two bones mark the ends of the slider's track: it runs down from y 70 to y -80, a
      // length of 150 at x 40.
      model->Add_Bone("slider_00_min", Vector3(40, 70, 0));
      model->Add_Bone("slider_00_max", Vector3(40, -80, 0));
      Frames.push_back(model);
      return model;
    });
  }
  void TearDown() override {
    // A test that has released its window sets Cargo to null, which prevents a second release
    // here. The window goes before the main view and the client it was made with.
    if (Cargo != nullptr) {
      Cargo->Set_View(nullptr, false);
      Cargo->Release_Ref();
    }
    Client.Set_Main_View(nullptr);
    Main.reset();
    SlotWindows::TearDown();
  }

  // The target (a wreck, type 25, or a harvestable object, type 38) holding `count` items of
  // template 500 in its cargo or its resources, as the server sends them.
  ClientObjectClass* Add_Target(int32_t type, int count) {
    auto* object = new ClientObjectClass(Client.Get_Object_Session(), type, HULK_ID);
    Client.Add_Object(object);
    std::vector<DeltaClass*> nodes;
    // Hulk and Rock play the server's copy of the target's data. The client's object has a tree of
    // its own, which changes only through the update sent below.
    if (type == 25) Hulk.Attach_As_Root();
    else Rock.Attach_As_Root();
    // Only the first `count` slots get an id, and only those ids are sent. With a count of 3 the
    // window later finds 3 slots, not the length of the whole array.
    for (int s = 0; s < count; ++s) {
      ItemRecord* item = type == 25 ? Hulk.Cargo->Get_Element(s) : Rock.HarvestableResources->Get_Element(s);
      item->ItemTemplateID->Value = 500;
      nodes.push_back(item->ItemTemplateID);
    }
    // With a count of 0 there is nothing to send and the update is skipped; the target is still
    // shown.
    EXPECT_TRUE(nodes.empty() || invtest::Send_Update(nodes, object->Peek_Aux_Data()));
    Main->Show_Target(object);
    return object;
  }
  CockpitInvInterface* Make(int32_t kind) {
    // Overwrites the pointer without releasing an earlier window, so a test that makes a second
    // one must first release the old one and set Cargo to null. The owner is null, which the test
    // of the close command relies on.
    Cargo = new CockpitInvInterface(nullptr, &Client, kind);
    Cargo->Init();
    Cargo->Set_View(&Shown, false);
    return Cargo;
  }
  RenderObjClass* Frame_Model() const { return Cargo->Peek_Frame()->Peek_Render_Obj(); }
  // The frame shown by the model's last animation, or -1 when it shows none.
  float Shown_Frame() const {
    // The cast holds because the frame's model comes from the factory in SetUp; do not call this
    // when the frame is missing.
    auto* model = static_cast<uitest::TestModel*>(Frame_Model());
    return model->LastFrames.empty() ? -1.0f : model->LastFrames.back();
  }
  // Moves time on first, then lets the window think as its owner would: Think while it is shown,
  // Think_Inactive while it is hidden. The closing animation is followed through the second path.
  void Frame_Step(bool active) {
    Frame(50);
    if (active) Cargo->Think();
    else Cargo->Think_Inactive();
  }

  std::unique_ptr<viewtest::ShownTargetView> Main;
  HulkAuxData Hulk{HULK_ID};
  HarvestableAuxData Rock{HULK_ID};
  UITestView Shown;
  uitest::FakeAnim* OpenAnim = nullptr;
  std::vector<WindowModel*> Frames;
  CockpitInvInterface* Cargo = nullptr;
};

TEST_F(CockpitCargoWindows, LootAndHarvestShowTheTargetsItemsOnTheFramesButtons) {
  // Pairs the window's kind with the object type that Add_Target builds and the inventory type the
  // window should report.
  const struct {
    int32_t Kind;
    int32_t Type;
    int32_t Inventory;
  } cases[] = {{InvInterface::HULK_CARGO, 25, INV_HULK_CARGO}, {InvInterface::HARVEST_CARGO, 38, INV_HARVEST}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    Add_Target(c.Type, 3);
    CockpitInvInterface* window = Make(c.Kind);
    EXPECT_EQ(window->Get_Inv_Type(), c.Inventory);
    ASSERT_NE(window->Peek_Frame(), nullptr);
    ASSERT_EQ(window->Get_Slot_Gadgets().size(), size_t(CockpitInvInterface::SLOT_COUNT));
    ASSERT_NE(window->Peek_Close_Button(), nullptr);
    EXPECT_FALSE(window->Peek_Close_Button()->Is_Enabled()) << "closed: the close button is off";
    ASSERT_NE(window->Peek_Slider(), nullptr);
    EXPECT_TRUE(window->Peek_Slider()->Has_Parts());

    window->Activate();
    // The slot data and the buttons are looked at only after a Think, since that is where the
    // window catches up with its target.
    window->Think();
    EXPECT_TRUE(window->Is_Active());
    EXPECT_TRUE(window->Is_Open());
    EXPECT_EQ(Frame_Model()->Peek_Scene(), Shown.Scene) << "the frame joins the view's interface scene";
    EXPECT_TRUE(window->Peek_Close_Button()->Is_Enabled());
    ASSERT_NE(window->Peek_Slot_Data(), nullptr);
    EXPECT_EQ(window->Peek_Slot_Data()->Get_Slot_Count(), 3);
    // The slider is at the top, so button p shows slot p: buttons 0 to 2 hold the three items and
    // the others report -1.
    for (int p = 0; p < CockpitInvInterface::SLOT_COUNT; ++p)
      EXPECT_EQ(window->Get_Slot_Gadgets()[size_t(p)]->Get_Slot(), p < 3 ? p : -1) << p;

    window->Deactivate();
    EXPECT_FALSE(window->Is_Active());
    EXPECT_EQ(Frame_Model()->Peek_Scene(), nullptr) << "the frame leaves the scene";
    EXPECT_FALSE(window->Peek_Close_Button()->Is_Enabled());
    // The window is let go before its target is hidden and deleted. Setting Cargo to null keeps
    // TearDown from releasing it again, and removing the object frees HULK_ID for the next case.
    Cargo->Set_View(nullptr, false);
    Cargo->Release_Ref();
    Cargo = nullptr;
    Main->Show_Target(nullptr);
    delete Client.Remove_Object(HULK_ID);
  }
}

TEST_F(CockpitCargoWindows, TheSliderPagesARowOfTwoAndEveryCommandIsTaken) {
  Add_Target(25, 13);
  CockpitInvInterface* window = Make(InvInterface::HULK_CARGO);
  window->Activate();
  window->Think();
  GadgetInvSlider* slider = window->Peek_Slider();
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->Get_Slots_Per_Notch(), CockpitInvInterface::COLUMNS);
  EXPECT_EQ(slider->Get_Visible_Notches(), CockpitInvInterface::ROWS);
  slider->Hit_Test(0.5f, 0.5f);
  // An odd item still takes a row: 13 / 2 rounds up to 7.
  EXPECT_FLOAT_EQ(slider->Get_Range(), 7.0f) << "13 items fill seven rows of two";

  const struct {
    float Value;
    int First;
  } moves[] = {{1.0f, 2}, {3.0f, 6}, {0.0f, 0}};
  // A notch is one row, so the first position is the value times two: 1 gives 2 and 3 gives 6. At
  // 3 the eight buttons cover positions 6 to 13, and the last item, at position 12, is in view.
  for (const auto& m : moves) {
    slider->Set_Value(m.Value, false);
    EXPECT_EQ(window->Get_First_Position(), m.First) << m.Value;
    // Checked without a Think in between: setting the slider refills the buttons at once.
    EXPECT_EQ(window->Get_Slot_Gadgets()[0]->Get_Slot(), m.First) << m.Value;
  }
  // The slider, the background and any other command are taken by the window.
  for (uint32_t command : {uint32_t(CockpitInvInterface::COMMAND_SLIDER), uint32_t(CockpitInvInterface::COMMAND_BACKGROUND), 77u})
    EXPECT_TRUE(window->Handle_Command(command)) << command;
  // None of those commands may close the window as a side effect.
  EXPECT_TRUE(window->Is_Active());
}

TEST_F(CockpitCargoWindows, TheFrameOpensOnceAndRunsBackToItsStartOnClosing) {
  Add_Target(25, 1);
  CockpitInvInterface* window = Make(InvInterface::HULK_CARGO);
  UIMeshClass* frame = window->Peek_Frame();
  window->Activate();
  // Only one step is taken, so the animation must be running but not yet finished.
  Frame_Step(true);
  ASSERT_EQ(frame->Get_Running_Count(), 1);
  const float first = Shown_Frame();
  EXPECT_GE(first, 0.0f);
  EXPECT_LT(first, float(OPEN_FRAMES - 1)) << "the opening plays from its start";
  // Twenty steps are more than the opening needs; the extra ones show that it stays on frame 9 and
  // does not wrap or vanish.
  for (int i = 0; i < 20; ++i) Frame_Step(true);
  EXPECT_FLOAT_EQ(Shown_Frame(), float(OPEN_FRAMES - 1)) << "opened: the last frame held";
  EXPECT_EQ(frame->Get_Running_Count(), 1) << "the opening stays to hold its last frame";

  // Activated again while open: nothing restarts.
  window->Activate();
  Frame_Step(true);
  EXPECT_FLOAT_EQ(Shown_Frame(), float(OPEN_FRAMES - 1));
  EXPECT_EQ(frame->Get_Running_Count(), 1);
  // A restart could also hide as a waiting animation, so the queue is checked along with the
  // running count.
  EXPECT_EQ(frame->Get_Queued_Count(0), 0);

  // Closing runs the same animation backwards while the window is hidden, and it goes when done.
  window->Deactivate();
  // Is_Open turns false as soon as closing starts, while the animation still has to run.
  EXPECT_FALSE(window->Is_Open());
  Frame_Step(false);
  EXPECT_LT(Shown_Frame(), float(OPEN_FRAMES - 1)) << "the closing runs backwards";
  // The hidden window has to be stepped until the animation is used up; only then is the running
  // count back to 0.
  for (int i = 0; i < 20; ++i) Frame_Step(false);
  EXPECT_EQ(frame->Get_Running_Count(), 0) << "closed: no animation left";
  EXPECT_FLOAT_EQ(Shown_Frame(), -1.0f) << "the model back in its own pose";

  // Closing twice queues nothing more; opening again plays from the start.
  window->Deactivate();
  EXPECT_EQ(frame->Get_Queued_Count(0), 0);
  window->Activate();
  Frame_Step(true);
  EXPECT_LT(Shown_Frame(), float(OPEN_FRAMES - 1));
  // Closed and opened before the closing ran: the opening starts over, nothing piles up.
  window->Deactivate();
  window->Activate();
  Frame_Step(true);
  EXPECT_EQ(frame->Get_Running_Count(), 1);
  EXPECT_EQ(frame->Get_Queued_Count(0), 0);
}

TEST_F(CockpitCargoWindows, CloseWithoutAnOwnerIsReportedAndTaken) {
  CockpitInvInterface* window = Make(InvInterface::HARVEST_CARGO);
  window->Activate();
  // Created after Activate, so the report found below comes from the close command and not from
  // the opening.
  ReportCapture reports;
  EXPECT_TRUE(window->Handle_Command(CockpitInvInterface::COMMAND_CLOSE));
  EXPECT_TRUE(reports.Has("ERROR: !Owner"));
  EXPECT_TRUE(window->Is_Active()) << "the owner closes the window, not the window itself";
}

TEST_F(CockpitCargoWindows, AMissingFrameIsReportedAndTheWindowStaysInert) {
  // Takes the place of the factory from SetUp under the same name, and must do so before Make,
  // since the window asks for its model while it is being set up.
  Add_Model(CockpitInvInterface::MODEL, []() -> RenderObjClass* { return nullptr; });
  ReportCapture reports;
  CockpitInvInterface* window = Make(InvInterface::HULK_CARGO);
  EXPECT_TRUE(reports.Has("ERROR: !robj"));
  EXPECT_TRUE(window->Get_Slot_Gadgets().empty());
  EXPECT_EQ(window->Peek_Close_Button(), nullptr);
  EXPECT_EQ(window->Peek_Slider(), nullptr);
  // The calls an owner makes in normal use must all get by without a frame: the window never
  // counts as open and ends up inactive.
  window->Activate();
  window->Think();
  EXPECT_FALSE(window->Is_Open());
  window->Deactivate();
  window->Think_Inactive();
  EXPECT_FALSE(window->Is_Active());
}

TEST_F(CockpitCargoWindows, AnEmptyOrVanishedContainerLeavesEveryButtonEmpty) {
  // No target at all: the window opens empty.
  CockpitInvInterface* window = Make(InvInterface::HULK_CARGO);
  window->Activate();
  window->Think();
  EXPECT_TRUE(window->Is_Active());
  // The slot data exists even without a target; it just has no slots.
  EXPECT_EQ(window->Peek_Slot_Data()->Get_Slot_Count(), 0);
  for (SlotDataGadget* gadget : window->Get_Slot_Gadgets()) EXPECT_EQ(gadget->Get_Slot(), -1);
  window->Deactivate();

  // The wreck goes while its cargo shows: the buttons let the items go and the slider returns to the top.
  Add_Target(25, 5);
  // The same window is used again, so this also shows that it binds to a target that appeared
  // after its first opening.
  window->Activate();
  window->Think();
  ASSERT_EQ(window->Peek_Slot_Data()->Get_Slot_Count(), 5);
  // Moves the slider off the top first, or the return to 0 below would prove nothing. Five items
  // fill three rows, so there is a row 1 to go to.
  window->Peek_Slider()->Set_Value(1.0f, false);
  Main->Show_Target(nullptr);
  // Remove_Object hands the object back to the caller, who deletes it. The view has let go of it
  // just before, so it shows no deleted target.
  delete Client.Remove_Object(HULK_ID);
  window->Think();
  EXPECT_EQ(window->Peek_Slot_Data()->Get_Slot_Count(), 0);
  EXPECT_EQ(window->Get_First_Position(), 0);
  for (SlotDataGadget* gadget : window->Get_Slot_Gadgets()) EXPECT_EQ(gadget->Get_Slot(), -1);
  EXPECT_FLOAT_EQ(window->Peek_Slider()->Get_Value(), 0.0f);
  EXPECT_TRUE(window->Handle_Command(CockpitInvInterface::COMMAND_SLIDER));
}

}  // namespace cockpit_inv_interface_test
