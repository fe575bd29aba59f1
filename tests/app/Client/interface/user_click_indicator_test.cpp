/*
 * Checks the click marker's whole run on the engine clock: placed around the view, hidden until
 * its first update, closing in on the target, then turning. A fake render object stands in for the
 * model and records what the indicator does to its four corner bones, so the tests can read
 * positions without drawing. Each step moves the clock first and then calls Update, since the
 * indicator works from the time elapsed between updates.
 */
#include "app/Client/interface/user_click_indicator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "app/Client/interface/interface_scene.h"
#include "engine/core/qf3d.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/rendobj.h"
#include "engine/math/matrix3x4.h"
#include "tests/support/report_capture.h"

namespace {

class Marker : public RenderObjClass {
 public:
  void Render(RenderContextClass&) override {}
  // The first letter of the bone name serves as its index, so the tests can look corners up as
  // 'T', 'R', 'B' and 'L'.
  int Get_Bone_Index(const char* name) const override { return name[0]; }
  void Take_Bone_Control(int bone) override { Controlled[bone] = true; }
  void Release_Bone_Control(int bone) override { Controlled[bone] = false; }
  void Set_Controlled_Bone_Transform(int bone, const Matrix3x4& m, bool) override { Corner[bone] = m.Get_Translation(); }
  std::map<int, bool> Controlled;
  std::map<int, Vector3> Corner;
};

// Points at the last marker made, without a reference of its own, so it is good only while the
// indicator lives. The test clears it afterwards.
Marker* Made = nullptr;
RenderObjClass* Make_Marker(const char* name) {
  if (std::string(name) != "hud04a") return nullptr;
  Made = new Marker;
  return Made;
}

// The angle of the marker about its own z axis, from its first row.
float Angle(const Matrix3x4& m) { return std::atan2(-m[0].y, m[0].x); }

class IndicatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Previous = QF3DHooks.Create_Render_Obj;
    QF3DHooks.Create_Render_Obj = &Make_Marker;
    ASSERT_TRUE(View.Init());
  }
  void TearDown() override { QF3DHooks.Create_Render_Obj = Previous; }
  // Relative to the current time, because the engine clock is global and may already have been
  // moved by other tests.
  static void Step(uint32_t ms) { QF3D::Sync(QF3D::Get_Sync_Time() + ms); }

  RenderObjClass* (*Previous)(const char*) = nullptr;
  UIViewClass View;
};

TEST_F(IndicatorTest, StartsAroundTheViewClosesInThenTurns) {
  {
    UserClickIndicator marker;
    ASSERT_NE(Made, nullptr);
    EXPECT_TRUE(Made->Controlled['T'] && Made->Controlled['R'] && Made->Controlled['B'] && Made->Controlled['L']);
    ASSERT_TRUE(marker.Show_At(&View));
    EXPECT_FLOAT_EQ(marker.Get_Size(), 480.0f);
    EXPECT_TRUE(Made->Is_Hidden());

    Step(0);
    marker.Update({5, 6, 0, 10});
    EXPECT_FALSE(Made->Is_Hidden());
    EXPECT_NEAR(Angle(Made->Get_Transform()), 3.14159265f / 4, 1e-5) << "shown turned by 45 degrees";
    EXPECT_FLOAT_EQ(marker.Get_Size(), 480.0f) << "a step of 0 neither moves";
    EXPECT_NEAR(Angle(Made->Get_Transform()), 3.14159265f / 4, 1e-5) << "nor turns";

    // 50 units in 100 ms is 500 units a second, so the size goes from 480 to 430.
    Step(100);  // 50 units closer
    marker.Update({5, 6, 0, 10});
    EXPECT_FLOAT_EQ(marker.Get_Size(), 430.0f);
    EXPECT_FLOAT_EQ(Made->Corner['R'].x, 430.0f);
    EXPECT_FLOAT_EQ(Made->Corner['B'].y, -430.0f);
    EXPECT_FLOAT_EQ(Made->Get_Transform().Get_Translation().x, 5.0f);
    // 2000 ms would be worth 1000 units, far more than is left, so the size is held at 8. The
    // marker still counts as closing in and starts to turn only on the next update.
    Step(2000);
    marker.Update({5, 6, 0, 10});
    EXPECT_FLOAT_EQ(marker.Get_Size(), 8.0f) << "settles without passing the target";
    EXPECT_TRUE(marker.Is_Closing_In());
    const float before = Angle(Made->Get_Transform());
    Step(100);
    marker.Update({5, 6, 0, 10});
    EXPECT_FALSE(marker.Is_Closing_In());
    EXPECT_NEAR(Angle(Made->Get_Transform()) - before, 15.0f * 3.14159265f / 180, 1e-4) << "150 degrees a second";
  }
  Made = nullptr;
}

TEST_F(IndicatorTest, WithoutTheModelEveryCallReports) {
  QF3DHooks.Create_Render_Obj = nullptr;
  // Set up before the indicator is built, because the constructor's own report is one of the four.
  // Show_At, Update and Hide give the others.
  ReportCapture reports;
  UserClickIndicator marker;
  EXPECT_FALSE(marker.Show_At(&View));
  marker.Update({0, 0, 0, 1});
  marker.Hide();
  EXPECT_EQ(reports.Count(), 4u);
}

}  // namespace
