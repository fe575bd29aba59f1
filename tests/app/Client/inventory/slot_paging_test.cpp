// The slider that pages a slot window, and the gadgets that stand in for another: the slider's range in
// notches follows the slot count, moving it pages the window and a rebuilt list takes both to the top;
// a stand-in passes events on, takes the sticky place for its target and shows the target's model.

#include <gtest/gtest.h>

#include "app/Client/inventory/slot_paging.h"
#include "engine/core/scene.h"
#include "tests/app/Client/inventory/slot_window_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using namespace slottest;

class Paging : public SlotWindows {
 protected:
  void SetUp() override {
    SlotWindows::SetUp();
    Add_Anim("slider_hor.slider_hor-1", 200, 30.0f);
    for (const char* name : {"slider_hor", "slider_lt", "slider_rt"}) {
      Add_Model(name, [name] {
        auto* part = new uitest::TestModel(name);
        part->Extent = Vector3(5, 5, 1);
        return part;
      });
    }
    Screen = new uitest::TestModel("SCREEN");
    Screen->Add_Bone("slider_00_min", Vector3(-60, 10, 0));
    Screen->Add_Bone("slider_00_max", Vector3(60, 10, 0));
  }
  void TearDown() override {
    if (Slider != nullptr) Destroy_Gadget(Slider);
    Screen->Release_Ref();
    SlotWindows::TearDown();
  }

  uitest::TestModel* Screen = nullptr;
  GadgetInvSlider* Slider = nullptr;
};

TEST_F(Paging, TheSliderCountsNotchesAndPagesTheWindow) {
  Client.Add_Template(invtest::Template(500));
  Send_Cargo(std::vector<int32_t>(10, 500));
  CargoWindow* window = Open(8);
  Slider = new GadgetInvSlider(window, Screen, true, 0);
  ASSERT_TRUE(Slider->Has_Parts());
  Slider->Set_Range(4, 2);  // four rows of two columns: a notch is a column of four slots
  EXPECT_EQ(Slider->Get_Slots_Per_Notch(), 4);
  EXPECT_EQ(Slider->Get_Visible_Notches(), 2);
  EXPECT_FLOAT_EQ(Slider->Get_Range(), 3.0f);  // 10 slots fill 3 notches

  Slider->Set_Value(1.0f, false);
  EXPECT_EQ(window->Get_First_Position(), 4);
  EXPECT_EQ(window->Get_Slot_Gadgets()[0]->Get_Slot(), 4);

  // More slots: the next hit test finds the new count. A rebuilt list returns both to the top.
  Send_Cargo(std::vector<int32_t>(13, 500));
  window->Think();
  EXPECT_EQ(window->Get_First_Position(), 0);
  EXPECT_FLOAT_EQ(Slider->Get_Value(), 0.0f);
  Slider->Hit_Test(0.5f, 0.5f);
  EXPECT_FLOAT_EQ(Slider->Get_Range(), 4.0f);
}

TEST_F(Paging, ASliderWithoutPartsOrWindowReports) {
  CargoWindow* window = Open(8);
  ReportCapture reports;
  Slider = new GadgetInvSlider(window, nullptr, true, 0);
  Slider->Set_Range(4, 2);
  EXPECT_TRUE(reports.Has("!Is_Attached()"));
  GadgetInvSlider* orphan = new GadgetInvSlider(nullptr, Screen, true, 0);
  EXPECT_TRUE(reports.Has("!Inventory"));
  orphan->Set_Range(4, 2);
  Destroy_Gadget(orphan);
}

// A gadget that notes the events it gets.
class NotingGadget : public SubObjectGadgetClass {
 public:
  explicit NotingGadget(RenderObjClass* object) : SubObjectGadgetClass(object, 0xE55) {}
  bool Fire_Event(InputEvent&, float, float, uint32_t flags) override {
    Flags.push_back(flags);
    return true;
  }
  std::vector<uint32_t> Flags;
};

TEST_F(Paging, AStandInPassesEventsOnAndShowsItsTargetsModel) {
  SceneClass* scene = new SceneClass;
  RenderObjClass* button = Model->Get_Sub_Object(0);
  auto* target = new NotingGadget(button);
  auto* own = new uitest::TestModel("stand_in");
  auto* proxy = new ProxyModelGadgetClass(own, Matrix3x4::Identity, 0x55);
  proxy->Set_Layer(LayerClass(scene, nullptr));
  proxy->Set_Target(target);
  EXPECT_EQ(proxy->Get_Event_Mask(), 0xE55u);
  EXPECT_EQ(proxy->Peek_Target_Model(), Model);  // the outermost model of the target
  EXPECT_EQ(Model->Peek_Scene(), scene);
  EXPECT_EQ(proxy->Get_Render_Object(), button);

  InputEvent press{1, 0, 0.5f, 0.5f, 0};
  EXPECT_TRUE(proxy->Fire_Event(press, 0.5f, 0.5f, GADGET_LEFT_PRESS));
  EXPECT_EQ(target->Flags, std::vector<uint32_t>{GADGET_LEFT_PRESS});

  GadgetClass::Left_Sticky() = nullptr;
  EXPECT_EQ(proxy->Save_Sticky(true), target);
  EXPECT_EQ(GadgetClass::Left_Sticky(), target);
  proxy->Restore_Sticky();
  EXPECT_EQ(GadgetClass::Left_Sticky(), nullptr);

  proxy->Set_Target(nullptr);  // its own mask and no model of another
  EXPECT_EQ(proxy->Get_Event_Mask(), 0x55u);
  EXPECT_EQ(Model->Peek_Scene(), nullptr);
  Destroy_Gadget(proxy);
  Destroy_Gadget(target);
  own->Release_Ref();
  button->Release_Ref();
  scene->Release_Ref();
}

}  // namespace
