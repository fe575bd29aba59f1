/*
 * Drives a buff's icon frame by frame with two clocks set by hand: the client's time decides how
 * long the buff still has, and the frame clock decides how far the pulse or fade moves. Each test
 * makes its icon through Make and advances it through Frame.
 */
#include "app/Client/world/buff_icon.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "app/Client/interface/gadget.h"
#include "engine/core/qf3d.h"
#include "tests/support/report_capture.h"
#include "world_fakes.h"

using namespace worldtest;

namespace {

struct BuffIcon : ::testing::Test {
  FakeClient Client;
  RecordingRObj* Model = new RecordingRObj("buff");
  BuffIconClass* Icon = nullptr;
  uint32_t Clock = 100000;

  void SetUp() override {
    Client.Time = 1000000;
    // Two syncs at the same time leave no time between them, so the first Frame counts only its
    // own milliseconds.
    QF3D::Sync(Clock);
    QF3D::Sync(Clock);
  }
  void TearDown() override {
    // The icon goes before the test drops its reference to the model; the tests of Pulse_Speed
    // make no icon.
    if (Icon != nullptr) Destroy_Gadget(Icon);
    Model->Release_Ref();
  }
  // The test itself serves as the buff info, which is only compared as a pointer.
  void Make(int64_t removal_time) { Icon = new BuffIconClass(&Client, this, removal_time, Model); }
  // One frame of ms milliseconds.
  void Frame(uint32_t ms) {
    Clock += ms;
    QF3D::Sync(Clock);
    Icon->Update();
  }
};

}  // namespace

TEST_F(BuffIcon, PulseSpeedGrowsTowardTheEnd) {
  struct Case {
    int64_t remaining;
    float speed;
  };
  // The last step comes only at the end: 2000 and 1 both give 14, and 0 gives 15.
  for (const Case c : {Case{30000, 3}, Case{29999, 3}, Case{20000, 5}, Case{2000, 14}, Case{1, 14}, Case{0, 15}}) {
    EXPECT_EQ(BuffIconClass::Pulse_Speed(c.remaining), c.speed) << c.remaining;
  }
}

TEST_F(BuffIcon, SteadyAboveThirtySecondsThenPulses) {
  Make(Client.Time + 45000);
  Frame(100);
  EXPECT_EQ(Icon->Get_Object_State(), 1.0f);
  EXPECT_EQ(Icon->Get_Phase(), 0.0f);

  // 20 seconds before the end the angle grows by 5 radians a second.
  Client.Time = uint32_t(Icon->Get_Removal_Time() - 20000);
  Frame(100);
  EXPECT_FLOAT_EQ(Icon->Get_Phase(), 0.5f);
  EXPECT_FLOAT_EQ(Icon->Get_Object_State(), (std::cos(0.5f) + 1.0f) * 0.5f);
  EXPECT_FALSE(Icon->Is_Expired());

  // At and after the end: 15 radians a second.
  Client.Time = uint32_t(Icon->Get_Removal_Time() + 10);
  Frame(100);
  // The angle carries on from the last frame: 0.5 + 0.1 s * 15 = 2.
  EXPECT_FLOAT_EQ(Icon->Get_Phase(), 2.0f);
  EXPECT_TRUE(Icon->Is_Expired());
}

TEST_F(BuffIcon, RenewingFadesInOverOneSecondAheadOfThePulse) {
  Make(Client.Time + 10000);
  Frame(200);
  EXPECT_LT(Icon->Get_Object_State(), 1.0f);
  Icon->Set_Removal_Time(Client.Time + 12000);
  Icon->Start_Fade_In();
  EXPECT_EQ(Icon->Get_Fade_Time(), 1.0f);
  // Each quarter second adds 0.25 to the state, which reaches 1 on the fourth frame; the fade time
  // is expected to be 0 only after the fifth.
  for (int i = 1; i <= 4; ++i) {
    Frame(250);
    EXPECT_FLOAT_EQ(Icon->Get_Object_State(), i == 4 ? 1.0f : 0.25f * float(i)) << i;
  }
  // Past the second the fade is over and the pulse takes over again.
  Frame(250);
  EXPECT_EQ(Icon->Get_Fade_Time(), 0.0f);
  Frame(100);
  EXPECT_GT(Icon->Get_Phase(), 0.0f);
  EXPECT_LT(Icon->Get_Object_State(), 1.0f);
}

TEST_F(BuffIcon, WithoutAnEndTimeItIsExpiredAndPulsesAtFullSpeed) {
  Make(0);
  EXPECT_TRUE(Icon->Is_Expired());
  Frame(100);
  EXPECT_FLOAT_EQ(Icon->Get_Phase(), 1.5f);
  EXPECT_EQ(Icon->Peek_Buff_Info(), this);
}

TEST(BuffIconTime, DifferencesPast32BitsAreReportedAndSaturated) {
  ReportCapture reports;
  EXPECT_EQ(BuffIconClass::Duration_To_Int32(5), 5);
  EXPECT_EQ(BuffIconClass::Duration_To_Int32(int64_t(INT_MAX) + 1), INT_MAX);
  EXPECT_TRUE(reports.Has("time > INT_MAX"));
  EXPECT_EQ(BuffIconClass::Duration_To_Int32(int64_t(INT_MIN) - 1), INT_MIN);
  // Two reports for three calls: the 5 fits and is not reported.
  EXPECT_EQ(reports.Count(), 2u);
  // A removal time far in the past counts as ended.
  EXPECT_EQ(BuffIconClass::Pulse_Speed(-(int64_t(1) << 40)), 15.0f);
}
