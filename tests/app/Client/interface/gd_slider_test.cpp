/*
 * Drives sliders laid out on a made-up screen model and checks where the track, arrows and thumb
 * end up and how mouse input changes the value. The fixture registers part models and animations,
 * places the bones that mark the track ends, and takes over the clock so that repeats happen at
 * exact times. Make connects each slider to one shared step log before setting it up, and Mouse
 * turns layout positions into the screen fractions the slider expects. The last test removes the
 * bones and then the parts to see the slider stay inert.
 */
#include "app/Client/interface/gd_slider.h"

#include <gtest/gtest.h>

#include "app/Client/interface/signal_map.h"
#include "app/dbgmgr/program_clock.h"
#include "platform/kernel/kernel.h"
#include "tests/app/Client/screens/ui_model_util.h"
#include "tests/support/report_capture.h"

using namespace uitest;

namespace {

// Keeps the announced whole values in order, so a test sees both repeats and gaps.
struct StepLog {
  void On_Step(GadgetSliderEvent* event, GadgetSlider*) { Steps.push_back(event->Value); }
  std::vector<int> Steps;
};

// A screen model with a horizontal track from x -60 to 60 at y 10 and a vertical one from y 100 down
// to -20 at x 200; the arrows are 10 units long, so the horizontal track is 100 units long.
class SliderTest : public UIModelFixture {
 protected:
  void SetUp() override {
    UIModelFixture::SetUp();
    // From here time moves only through Advance_Manual_Clock, which makes the repeat delays exact
    // to the millisecond.
    plat::Set_Manual_Clock(true, 5000);
    Reset_Program_Clock();
    Get_Program_Time_Ms();
    Add_Anim("slider_hor.slider_hor-1", 200, 30.0f);
    Add_Anim("slider_vert.slider_vert-1", 200, 30.0f);
    for (const char* name : {"slider_hor", "slider_vert", "slider_lt", "slider_rt", "slider_up", "slider_dn"}) {
      Add_Model(name, [name] {
        auto* part = new TestModel(name);
        // An extent is a half size, so each part is 10 units long. The arrows cut the 120 units
        // between the horizontal bones down to a track of 100.
        part->Extent = Vector3(5, 5, 1);
        return part;
      });
    }
    Screen = new TestModel("SCREEN");
    Screen->Add_Bone("slider_00_min", Vector3(-60, 10, 0));
    Screen->Add_Bone("slider_00_max", Vector3(60, 10, 0));
    Screen->Add_Bone("slider_01_min", Vector3(200, 100, 0));
    Screen->Add_Bone("slider_01_max", Vector3(200, -20, 0));
    GadgetClass::Last_Event() = InputEvent{};
  }
  // Sliders go before the screen model they were laid out on. The last test adds a slider that was
  // not connected to the log, so Disconnect must also accept a pair that was not joined.
  void TearDown() override {
    for (GadgetSlider* s : Sliders) {
      Get_Signal_Map().Disconnect<GadgetSlider, StepLog, GadgetSliderEvent>(s, &Log, &StepLog::On_Step);
      Destroy_Gadget(s);
    }
    Screen->Release_Ref();
    plat::Set_Manual_Clock(false);
    UIModelFixture::TearDown();
  }
  // The log is connected before Setup and shared by all sliders of a test, so a test that compares
  // steps clears it after its own preparation.
  GadgetSlider* Make(bool horizontal, bool inclusive = false) {
    auto* slider = new GadgetSlider(inclusive);
    Sliders.push_back(slider);
    Get_Signal_Map().Connect<GadgetSlider, StepLog, GadgetSliderEvent>(slider, &Log, &StepLog::On_Step);
    slider->Setup(Screen, horizontal, horizontal ? 0 : 1);
    return slider;
  }
  // Mouse at a layout position, as fractions of the screen.
  static float FX(float x) { return (x + 320.0f) / 640.0f; }
  // Layout y grows upwards and screen y downwards: y 10 becomes (240 - 10) / 480, about 0.479.
  static float FY(float y) { return (240.0f - y) / 480.0f; }
  bool Mouse(GadgetSlider* s, float x, float y, uint32_t flags) {
    InputEvent e{};
    e.Code = 1;
    GadgetClass::Last_Event() = e;
    // A press finds the part under the mouse first. While the button is held or let go this is
    // skipped, so a test that drags calls Hit_Test itself.
    if (!(flags & (GADGET_LEFT_DOWN | GADGET_LEFT_RELEASE))) s->Hit_Test(FX(x), FY(y));
    return s->Fire_Event(e, FX(x), FY(y), flags);
  }

  TestModel* Screen = nullptr;
  std::vector<GadgetSlider*> Sliders;
  StepLog Log;
};

TEST_F(SliderTest, RangePageAndValuePlaceTheThumb) {
  GadgetSlider* s = Make(true);
  ASSERT_TRUE(s->Has_Parts());
  EXPECT_FLOAT_EQ(s->Get_Track_Start(), -50.0f);
  EXPECT_FLOAT_EQ(s->Get_Track_Length(), 100.0f);
  // The thumb takes the page's share of the track: 2 / 10 * 100 = 20, leaving a travel of 80. The
  // offset is value / maximum * travel, so 4 / 8 * 80 = 40. The maximum is range less page; in the
  // inclusive case it is 10 + 1 = 11 with no page taken off, while the thumb is still sized by 2 /
  // 10.
  struct Case {
    bool inclusive;
    float range, page, value;
    float max_value, thumb, travel, offset;
  } cases[] = {
      {false, 10, 2, 4, 8, 20, 80, 40},     // value 4 of 8 puts the thumb halfway along the travel
      {false, 10, 0.5f, 0, 9.5f, 16, 84, 0},  // thumb length 5 raised to 16
      {true, 10, 2, 11, 11, 20, 80, 80},    // inclusive: range + 1
      {false, 10, 2, 99, 8, 20, 80, 80},    // clamped to the maximum
      {false, 1, 2, 1, 0, 100, 0, 0},       // range below the page: raised to the page, nothing to move
      {false, 0, 0, 3, 0, 100, 0, 0},       // no range: the thumb fills the track
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.range << "/" << c.page << (c.inclusive ? " inclusive" : ""));
    GadgetSlider* t = Make(true, c.inclusive);
    t->Set_Range(c.range, c.page, false);
    t->Set_Value(c.value, false);
    EXPECT_FLOAT_EQ(t->Get_Max_Value(), c.max_value);
    EXPECT_FLOAT_EQ(t->Get_Thumb_Length(), c.thumb);
    EXPECT_FLOAT_EQ(t->Get_Travel(), c.travel);
    EXPECT_FLOAT_EQ(t->Get_Thumb_Position(), -50.0f + c.offset);
    EXPECT_FLOAT_EQ(t->Peek_Thumb()->Get_Position().x, -50.0f + c.offset);
  }
  // Range equal to the page leaves nothing to scroll: hidden.
  GadgetSlider* even = Make(true);
  even->Set_Range(2, 2, false);
  EXPECT_TRUE(even->Peek_Thumb()->Is_Hidden());
  EXPECT_TRUE(even->Peek_Max_Arrow()->Is_Hidden());
}

// The start lies above the end, so a growing value lowers y. The arrows sit at the bones, and the
// track runs between them from 100 - 10 to -20 + 10.
TEST_F(SliderTest, VerticalTrackRunsTopToBottom) {
  GadgetSlider* s = Make(false);
  EXPECT_FLOAT_EQ(s->Get_Track_Start(), 90.0f);
  EXPECT_FLOAT_EQ(s->Get_Track_End(), -10.0f);
  EXPECT_FLOAT_EQ(s->Peek_Min_Arrow()->Get_Position().y, 100.0f);
  EXPECT_FLOAT_EQ(s->Peek_Max_Arrow()->Get_Position().y, -20.0f);
  s->Set_Range(10, 2, false);
  s->Set_Value(2, false);
  // Value 2 of a maximum of 8 covers a quarter of the travel of 80, so the thumb moves 20 units
  // down.
  EXPECT_FLOAT_EQ(s->Get_Thumb_Position(), 90.0f - 20.0f);
  EXPECT_FALSE(s->Layout(false));  // bones unchanged
  Screen->Move_Bone("slider_01_max", Vector3(200, -120, 0));
  // Layout tells whether the bones have moved since the last time. Lowering the end by 100 units
  // takes the track from 100 to 200.
  EXPECT_TRUE(s->Layout(false));
  EXPECT_FLOAT_EQ(s->Get_Track_Length(), 200.0f);
}

TEST_F(SliderTest, WholeStepsAreAnnouncedOnce) {
  GadgetSlider* s = Make(true);
  s->Set_Range(10, 2, false);
  Log.Steps.clear();
  // 3.9 stays within step 3 and 4.5 within step 4, so neither is announced again; going back to 0
  // is a new step.
  for (float v : {3.2f, 3.9f, 4.0f, 4.5f, 0.0f}) s->Set_Value(v, false);
  EXPECT_EQ(Log.Steps, (std::vector<int>{3, 4, 0}));
}

// The press itself makes one step. The next comes after 500 ms of holding, and later ones every
// 100 ms, so the list stops 1 ms short of each limit before crossing it.
TEST_F(SliderTest, HeldArrowRepeatsAfterTheFirstDelay) {
  GadgetSlider* s = Make(true);
  s->Set_Range(10, 2, false);
  const float arrow_x = 55.0f;  // on the max arrow, past the track end
  EXPECT_TRUE(Mouse(s, arrow_x, 10, GADGET_LEFT_PRESS));
  EXPECT_EQ(s->Get_Part_Under_Mouse(), GadgetSlider::PART_MAX_ARROW);
  EXPECT_FLOAT_EQ(s->Get_Value(), 1.0f);
  struct Step {
    uint32_t advance;
    float value;
  } steps[] = {{499, 1}, {1, 2}, {99, 2}, {1, 3}, {100, 4}};
  for (const Step& step : steps) {
    plat::Advance_Manual_Clock(step.advance);
    Mouse(s, arrow_x, 10, GADGET_LEFT_DOWN);
    EXPECT_FLOAT_EQ(s->Get_Value(), step.value) << step.advance;
  }
  EXPECT_TRUE(Mouse(s, arrow_x, 10, GADGET_LEFT_RELEASE));
  EXPECT_EQ(GadgetClass::Left_Sticky(), nullptr);
  // Far longer than any repeat delay, so an unchanged value shows that the release ended the hold.
  plat::Advance_Manual_Clock(1000);
  Mouse(s, arrow_x, 10, GADGET_LEFT_DOWN);  // no longer held
  EXPECT_FLOAT_EQ(s->Get_Value(), 4.0f);
}

TEST_F(SliderTest, DraggingTheThumbAndLettingGoFarOutside) {
  GadgetSlider* s = Make(true);
  s->Set_Range(10, 2, false);
  s->Set_Value(2, false);  // thumb from -30 to -10
  Mouse(s, -25, 10, GADGET_LEFT_PRESS);
  ASSERT_EQ(s->Get_Part_Under_Mouse(), GadgetSlider::PART_THUMB);
  s->Hit_Test(FX(15), FY(10));
  // Travel is 80 for a maximum of 8, so 40 units are worth 4, added to the 2 the drag began with.
  Mouse(s, 15, 10, GADGET_LEFT_DOWN);  // 40 units right: half the travel
  EXPECT_FLOAT_EQ(s->Get_Value(), 6.0f);
  s->Hit_Test(FX(15), FY(10 + 5 + 33));
  // This far from the slider the drag is suspended and the value falls back to what it was at the
  // press, 2.
  Mouse(s, 15, 10 + 5 + 33, GADGET_LEFT_DOWN);  // 33 units above the area
  EXPECT_FLOAT_EQ(s->Get_Value(), 2.0f);
  Mouse(s, 15, 10, GADGET_LEFT_RELEASE);
}

TEST_F(SliderTest, WheelStepsByOne) {
  GadgetSlider* s = Make(true);
  s->Set_Range(10, 2, false);
  InputEvent e{};
  e.Code = 258;
  EXPECT_TRUE(s->Fire_Event(e, FX(0), FY(10), GADGET_WHEEL));
  // The code is written again for every event, since firing may replace it.
  e.Code = 258;
  s->Fire_Event(e, FX(0), FY(10), GADGET_WHEEL);
  e.Code = 257;
  s->Fire_Event(e, FX(0), FY(10), GADGET_WHEEL);
  EXPECT_FLOAT_EQ(s->Get_Value(), 1.0f);
}

// Setup reports what it can't find, and afterwards each call must do nothing instead of reaching
// for parts that don't exist.
TEST_F(SliderTest, ModelsWithoutBonesOrPartsLeaveAnInertSlider) {
  ReportCapture reports;
  auto* bare = new TestModel("BARE");
  GadgetSlider* s = new GadgetSlider(false);
  Sliders.push_back(s);
  s->Setup(bare, true, 0);
  EXPECT_TRUE(reports.Has("MinBoneIdx"));
  EXPECT_TRUE(reports.Has("MaxBoneIdx"));
  EXPECT_FALSE(s->Has_Parts());
  InputEvent e{};
  EXPECT_FALSE(s->Fire_Event(e, 0.5f, 0.5f, GADGET_LEFT_PRESS));
  EXPECT_FALSE(s->Hit_Test(0.5f, 0.5f));
  s->Set_Range(10, 2, true);
  s->Set_Value(3, false);
  EXPECT_FALSE(s->Layout(true));
  EXPECT_TRUE(reports.Has("!SliderObject"));
  bare->Release_Ref();

  reports.Clear();
  // Emptied first, so the old manager is gone before the new one is built; a plain assignment
  // would have both alive for a moment.
  Assets().reset();
  Assets() = std::make_unique<QF3DAssetManager>();  // no parts at all
  s->Setup(Screen, true, 0);
  EXPECT_TRUE(reports.Has("!ThumbAnim"));
  EXPECT_FALSE(s->Has_Parts());
}

}  // namespace
