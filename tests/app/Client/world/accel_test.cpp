/*
 * Checks a value that moves toward a target at a given rate and goes inactive on arrival. Start,
 * Set_Target and Set_Value decide whether it is moving, and Update advances it by the time since
 * the previous step.
 */
#include "app/Client/world/accel.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/report_capture.h"

TEST(Accel, GlidesTowardTheTargetAndStopsThere) {
  struct Step {
    float elapsed;
    float value;
    bool active;
  };
  struct Case {
    float current, target, rate;
    std::vector<Step> steps;
  };
  // The rate is positive in both directions and a step never passes the target: in the second case
  // 3 seconds from -0.5 would reach -3.5, but the value stops at -1. The numbers are exact in
  // binary, so EXPECT_EQ is enough.
  const Case cases[] = {
      {0.0f, 1.0f, 2.0f, {{0.25f, 0.5f, true}, {0.5f, 1.0f, false}}},
      {1.0f, -1.0f, 1.0f, {{0.5f, 0.5f, true}, {1.0f, -0.5f, true}, {3.0f, -1.0f, false}}},
      {0.0f, 1.0f, 4.0f, {{0.25f, 1.0f, false}}},  // landing exactly on the target ends the motion
  };
  for (const Case& c : cases) {
    AccelClass a;
    a.Start(c.current, c.target, c.rate);
    EXPECT_TRUE(a.Is_Active());
    for (const Step& s : c.steps) {
      EXPECT_EQ(a.Update(s.elapsed), s.value) << c.current << "->" << c.target;
      EXPECT_EQ(a.Is_Active(), s.active) << c.current << "->" << c.target;
    }
  }
}

TEST(Accel, SmallDifferencesCountAsArrived) {
  AccelClass a;
  EXPECT_FALSE(a.Is_Active());
  EXPECT_EQ(a.Get_Current(), 0.0f);
  a.Start(5.0f, 5.00005f, 1.0f);
  EXPECT_FALSE(a.Is_Active());

  // A target of 0 that is already reached snaps the value to exactly 0; another target does not.
  a.Set_Value(0.00005f, false);
  a.Set_Target_And_Rate(0.0f, 3.0f);
  EXPECT_FALSE(a.Is_Active());
  EXPECT_EQ(a.Get_Current(), 0.0f);
  EXPECT_EQ(a.Get_Rate(), 3.0f);
  a.Set_Value(2.00005f, false);
  a.Set_Target(2.0f);
  EXPECT_FALSE(a.Is_Active());
  EXPECT_EQ(a.Get_Current(), 2.00005f);
  EXPECT_EQ(a.Get_Rate(), 3.0f);
  a.Set_Target(4.0f);
  EXPECT_TRUE(a.Is_Active());
  // With true, the target follows the value and the rate is cleared; the calls with false above
  // kept the rate of 3.
  a.Set_Value(1.0f, true);
  EXPECT_FALSE(a.Is_Active());
  EXPECT_EQ(a.Get_Target(), 1.0f);
  EXPECT_EQ(a.Get_Rate(), 0.0f);
}

TEST(Accel, UpdatingAStoppedValueReportsAndStaysAtTheTarget) {
  ReportCapture reports;
  AccelClass a;
  a.Set_Value(3.0f, false);
  EXPECT_EQ(a.Update(10.0f), 3.0f);
  EXPECT_FALSE(a.Is_Active());
  EXPECT_TRUE(reports.Has("IsActive"));
}
