// The camera shake: the offset arithmetic (wrap, weight, the hit's scale against shields), the effects
// that Add_Effect makes and their ends, the shakes the followed object's replicated values start, the
// camera moved and put back, and what the bridge is handed.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/Client/hud/bridge_int.h"
#include "app/Client/hud/session_hud_area.h"
#include "app/Client/views/cameraeffects.h"
#include "app/dbgmgr/program_clock.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/scene.h"
#include "platform/kernel/kernel.h"
#include "tests/support/report_capture.h"
#include "view_test_client.h"

namespace {

using viewtest::Set_Changed_Value;
using viewtest::ViewTestClient;

// The view: a camera at a fixed place that Place_Camera puts back.
class ShakeView : public CameraEffectsViewInterface {
 public:
  ShakeView() {
    Camera = new CameraClass();
    Place_Camera();
    Placed = 0;
  }
  ~ShakeView() { Camera->Release_Ref(); }
  CameraClass* Get_Camera() override { return Camera; }
  void Place_Camera() override {
    Matrix3x4 at = Matrix3x4::Identity;
    at.Set_Translation(Home);
    Camera->Set_Transform(at);
    ++Placed;
  }
  Vector3 Moved() const { return Camera->Get_Transform().Get_Translation() - Home; }

  const Vector3 Home{100.0f, 200.0f, 10.0f};
  CameraClass* Camera;
  int Placed = 0;
};

std::vector<Vector3>& Snapped() {
  static std::vector<Vector3> snapped;
  return snapped;
}

class CameraShake : public ::testing::Test {
 protected:
  void SetUp() override {
    Snapped().clear();
    CameraEffectHooks hooks;
    // Whole units stand in for the display's pixels; what reached the snap is kept.
    hooks.Snap_To_Pixel = [](float& x, float& y) {
      Snapped().push_back(Vector3(x, y, 0.0f));
      x = std::floor(x);
      y = std::floor(y);
    };
    Previous = Set_Camera_Effect_Hooks(hooks);
    plat::Set_Manual_Clock(true, 5000);
    Reset_Program_Clock();
    Get_Program_Time_Ms();  // takes the base: 0
    Step(100);
  }
  void TearDown() override {
    Set_Camera_Effect_Hooks(Previous);
    plat::Set_Manual_Clock(false);
    Reset_Program_Clock();
  }
  // One engine frame of the milliseconds (the frame step the ramps move by).
  void Step(uint32_t ms) {
    SyncTime += ms;
    QF3D::Sync(SyncTime);
    QF3D::Sync(SyncTime + ms);
    SyncTime += ms;
  }
  static int Count(const CameraEffectsClass& effects) { return effects.Get_Count(); }

  CameraEffectHooks Previous;
  uint32_t SyncTime = 1000;
  ShakeView View;
};

TEST(CameraShakeArithmetic, OffsetsWrapInWholeStepsOfTwelve) {
  struct Case {
    float In;
    float Out;
  };
  const Case cases[] = {{30.0f, 6.0f},  {-30.0f, -6.0f}, {12.0f, 12.0f}, {-12.0f, -12.0f}, {24.0f, 12.0f},
                        {13.0f, 1.0f},  {0.5f, 0.5f},    {-25.0f, -1.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(Wrap_Shake_Offset(c.In), c.Out) << c.In;
  // Not a number and the infinities give no shake; a huge value still lands inside at once.
  EXPECT_EQ(Wrap_Shake_Offset(std::numeric_limits<float>::quiet_NaN()), 0.0f);
  EXPECT_EQ(Wrap_Shake_Offset(std::numeric_limits<float>::infinity()), 0.0f);
  EXPECT_EQ(Wrap_Shake_Offset(-std::numeric_limits<float>::infinity()), 0.0f);
  const float huge = Wrap_Shake_Offset(3.0e30f);
  EXPECT_LE(std::fabs(huge), 12.0f);
}

TEST(CameraShakeArithmetic, TriangleWeightPeaksAtAThird) {
  EXPECT_FLOAT_EQ(Shake_Weight(0.0f), 0.0f);
  EXPECT_NEAR(Shake_Weight(0.33f), 1.0f, 1e-5f);
  EXPECT_NEAR(Shake_Weight(1.0f), 0.0f, 1e-5f);
  EXPECT_NEAR(Shake_Weight(0.165f), 0.5f, 1e-5f);
}

TEST(CameraShakeArithmetic, HitsAreWeighedAgainstTheShieldsLeft) {
  struct Case {
    float Damage, MaxPower, Fraction, Scale;
  };
  const Case cases[] = {
      {50.0f, 100.0f, 1.0f, 35.0f / 65.0f},  // lo 15, hi 80
      {10.0f, 100.0f, 1.0f, 0.0f},           // below 15 %: no shake
      {90.0f, 100.0f, 1.0f, 1.0f},           // above 80 %: full
      {50.0f, 100.0f, 0.5f, 1.0f},           // half the shields: lo 7.5, hi 40
      {5.0f, 0.0f, 1.0f, 1.0f},              // no shield power: any hit is full
      {5.0f, 100.0f, 0.0f, 1.0f},            // shields down
      {0.0f, 100.0f, 1.0f, 0.0f},            // no damage
      {-3.0f, 0.0f, 1.0f, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Damage_Shake_Scale(c.Damage, c.MaxPower, c.Fraction), c.Scale, 1e-6f)
        << c.Damage << " " << c.MaxPower << " " << c.Fraction;
  EXPECT_EQ(Damage_Shake_Scale(std::numeric_limits<float>::quiet_NaN(), 100.0f, 1.0f), 0.0f);
}

TEST_F(CameraShake, AJitterShakesXAndYForItsSecondsThenThePlaceComesBack) {
  CameraEffectsClass effects(&View, nullptr);
  effects.Add_Effect(CameraEffectsClass::EFFECT_JITTER, 0.05f, 2.0f);
  ASSERT_EQ(Count(effects), 1);
  bool moved = false;
  for (int frame = 0; frame < 19; ++frame) {
    plat::Advance_Manual_Clock(100);
    effects.Update();
    ASSERT_EQ(Count(effects), 1) << frame;
    ASSERT_EQ(Snapped().size(), size_t(frame + 1));
    EXPECT_LE(std::fabs(Snapped().back().x), 5.0f);
    EXPECT_LE(std::fabs(Snapped().back().y), 5.0f);
    EXPECT_EQ(effects.Get_Offset().z, 0.0f);
    // The camera moves by the snapped offset in world X and Y only.
    const Vector3 offset = effects.Get_Offset();
    EXPECT_FLOAT_EQ(View.Moved().x, offset.x);
    EXPECT_FLOAT_EQ(View.Moved().y, offset.y);
    EXPECT_EQ(View.Moved().z, 0.0f);
    moved = moved || offset.x != 0.0f || offset.y != 0.0f;
    EXPECT_TRUE(effects.Is_Applied());
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(View.Placed, 18);  // each frame after the first put the camera back first
  plat::Advance_Manual_Clock(100);  // two seconds are up
  effects.Update();
  EXPECT_EQ(Count(effects), 0);
  EXPECT_EQ(View.Placed, 19);
  EXPECT_FALSE(effects.Is_Applied());
  EXPECT_EQ(View.Moved().Length(), 0.0f);
  effects.Update();
  EXPECT_EQ(View.Placed, 19);
}

TEST_F(CameraShake, AJitterRunsOnAcrossTheWrapOfTheProgramClock) {
  plat::Advance_Manual_Clock(0xFFFFFFFFu - 1000u);  // the program clock stands 1 s before its wrap
  CameraEffectsClass effects(&View, nullptr);
  effects.Add_Effect(CameraEffectsClass::EFFECT_JITTER, 0.05f, 3.0f);
  plat::Advance_Manual_Clock(2000);  // past the wrap, 1 s before the end
  effects.Update();
  EXPECT_EQ(Count(effects), 1);
  plat::Advance_Manual_Clock(1000);
  effects.Update();
  EXPECT_EQ(Count(effects), 0);
}

TEST_F(CameraShake, BadKindsAndLengthsAreReportedOrCut) {
  ReportCapture reports;
  CameraEffectsClass effects(&View, nullptr);
  effects.Add_Effect(4, 1.0f, 1.0f);
  effects.Add_Effect(0, 1.0f, 1.0f);
  EXPECT_EQ(Count(effects), 0);
  EXPECT_TRUE(reports.Has("false"));
  // A length that is not a number, negative or beyond the clock ends without hanging on.
  effects.Add_Effect(CameraEffectsClass::EFFECT_JITTER, 0.05f, std::numeric_limits<float>::quiet_NaN());
  effects.Add_Effect(CameraEffectsClass::EFFECT_JITTER, 0.05f, -5.0f);
  effects.Update();
  EXPECT_EQ(Count(effects), 0);
  effects.Add_Effect(CameraEffectsClass::EFFECT_JITTER, 0.05f, 1.0e12f);
  plat::Advance_Manual_Clock(100);
  effects.Update();
  EXPECT_EQ(Count(effects), 1);
}

TEST_F(CameraShake, APulseRampsOverASecondInXAndYOnly) {
  CameraEffectsClass effects(&View, nullptr);
  effects.Add_Effect(CameraEffectsClass::EFFECT_PULSE, 1.0f, 0.0f);
  int frames = 0;
  while (Count(effects) > 0 && frames < 20) {
    Step(100);
    effects.Update();
    ++frames;
    EXPECT_GE(effects.Get_Offset().x, 0.0f);
    EXPECT_LE(effects.Get_Offset().x, 25.0f);
    EXPECT_EQ(effects.Get_Offset().z, 0.0f);
  }
  // 0.001 per millisecond: the tenth frame of 100 ms reaches 1 (or the next, as the steps round).
  EXPECT_GE(frames, 10);
  EXPECT_LE(frames, 11);
}

TEST_F(CameraShake, WithoutAFollowedObjectAHitEndsAtOnce) {
  ViewTestClient client;
  CameraEffectsClass effects(&View, &client);
  effects.Add_Effect(CameraEffectsClass::EFFECT_DAMAGE, 50.0f, 0.0f);
  ASSERT_EQ(Count(effects), 1);
  effects.Update();
  EXPECT_EQ(Count(effects), 0);
  EXPECT_TRUE(Snapped().empty());
  EXPECT_EQ(View.Moved().Length(), 0.0f);
}

class FollowedShake : public CameraShake {
 protected:
  void SetUp() override {
    CameraShake::SetUp();
    Ship = Client.Enter(0, 40);
    Client.Set_Second_Object_ID(40);
    ASSERT_NE(Ship->Peek_Aux_Data(), nullptr);
  }
  ViewTestClient Client;
  ClientObjectClass* Ship = nullptr;
};

TEST_F(FollowedShake, AHitShakesByItsShareOfTheShields) {
  Set_Changed_Value<FloatLeaf>(*Ship, "MaxShieldPower", 100.0f);
  CameraEffectsClass effects(&View, &Client);
  effects.Add_Effect(CameraEffectsClass::EFFECT_DAMAGE, 50.0f, 0.0f);
  auto* hit = dynamic_cast<DamageShake*>(effects.Peek_Head());
  ASSERT_NE(hit, nullptr);
  const float u = 35.0f / 65.0f;
  EXPECT_NEAR(hit->Get_Amplitude(), u * 0.12f, 1e-6f);
  EXPECT_FLOAT_EQ(hit->Get_Ramp().Get_Rate(), 1.0f / ((u + 1.0f) * 0.5f * 1000.0f));  // about 0.77 s

  effects.Add_Effect(CameraEffectsClass::EFFECT_DAMAGE, 10.0f, 0.0f);  // below 15 %: ends at once
  auto* light = dynamic_cast<DamageShake*>(effects.Peek_Tail());
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->Get_Amplitude(), 0.0f);
  Step(100);
  effects.Update();
  EXPECT_EQ(Count(effects), 1);
  // Each axis moves by a random 0..100 times the ramp and the amplitude before the wrap.
  ASSERT_EQ(Snapped().size(), 1u);
  EXPECT_GE(Snapped()[0].x, 0.0f);
  EXPECT_LE(Snapped()[0].x, 100.0f * u * 0.12f);
  EXPECT_GE(effects.Get_Offset().z, 0.0f);
  EXPECT_LE(effects.Get_Offset().z, 100.0f * u * 0.12f);
}

TEST_F(FollowedShake, ShieldsWithoutPowerTakeAHitInFull) {
  Set_Changed_Value<FloatLeaf>(*Ship, "MaxShieldPower", 0.0f);
  CameraEffectsClass effects(&View, &Client);
  effects.Add_Effect(CameraEffectsClass::EFFECT_DAMAGE, 5.0f, 0.0f);
  auto* hit = dynamic_cast<DamageShake*>(effects.Peek_Head());
  ASSERT_NE(hit, nullptr);
  EXPECT_FLOAT_EQ(hit->Get_Amplitude(), 0.12f);
  EXPECT_FALSE(std::isnan(hit->Get_Ramp().Get_Rate()));
}

TEST_F(FollowedShake, ChangedForcesPushTheCameraAndAreCappedAtTwelve) {
  Set_Changed_Value<FloatLeaf>(*Ship, "Shake.ForceX", 3.0f);
  Set_Changed_Value<FloatLeaf>(*Ship, "Shake.ForceY", 4.0f);
  Set_Changed_Value<FloatLeaf>(*Ship, "Shake.ForceZ", 0.0f);
  CameraEffectsClass effects(&View, &Client);
  Step(220);  // the ramp reaches a third in the first frame: the largest push
  effects.Update();
  ASSERT_EQ(Count(effects), 1);
  auto* push = dynamic_cast<ForceShake*>(effects.Peek_Head());
  ASSERT_NE(push, nullptr);
  EXPECT_EQ(push->Get_Force().x, 3.0f);
  EXPECT_EQ(push->Get_Force().y, 4.0f);
  const float w = Shake_Weight(0.33f);
  ASSERT_EQ(Snapped().size(), 1u);
  EXPECT_FLOAT_EQ(Snapped()[0].x, Wrap_Shake_Offset(3.0f * 10.0f * w));
  EXPECT_FLOAT_EQ(Snapped()[0].y, Wrap_Shake_Offset(4.0f * 10.0f * w));
  // Values that did not change since the changes were cleared start nothing more.
  Ship->Peek_Aux_Data()->Clear_Changed();
  int frames = 1;
  while (Count(effects) > 0 && frames < 20) {
    Step(100);
    effects.Update();
    ++frames;
  }
  EXPECT_EQ(frames, 6);  // 0.0015 per millisecond: 220 ms and four more frames reach 1 (667 ms)

  struct Case {
    float X;
    float ForceX;
  };
  for (const Case c : {Case{30.0f, 12.0f}, Case{-30.0f, -30.0f}}) {
    Set_Changed_Value<FloatLeaf>(*Ship, "Shake.ForceX", c.X);
    Set_Changed_Value<FloatLeaf>(*Ship, "Shake.ForceY", 0.0f);
    effects.Update();
    auto* capped = dynamic_cast<ForceShake*>(effects.Peek_Tail());
    ASSERT_NE(capped, nullptr) << c.X;
    EXPECT_FLOAT_EQ(capped->Get_Force().x, c.ForceX) << c.X;
    Ship->Peek_Aux_Data()->Clear_Changed();
  }
}

// The session's bridge (the HUD's, shown in a scene) moves by four times what it is handed in x and y.
TEST_F(FollowedShake, AChangedDamageValueShakesAndTheBridgeGetsTheOffsetOverTheCameraHeight) {
  SessionBridge* window = Game_Hud_Area().Create_Bridge(&Client);
  BridgeInterface* bridge = As_Bridge(window);
  ASSERT_NE(bridge, nullptr);
  auto* scene = new SceneClass;
  bridge->Set_Scene(scene);
  Client.Bridge = window;
  Set_Changed_Value<FloatLeaf>(*Ship, "MaxShieldPower", 100.0f);
  Set_Changed_Value<FloatLeaf>(*Ship, "Shake.Damage", 90.0f);
  CameraEffectsClass effects(&View, &Client);
  Step(100);
  effects.Update();
  ASSERT_EQ(Count(effects), 1);
  ASSERT_NE(dynamic_cast<DamageShake*>(effects.Peek_Head()), nullptr);
  // The camera stands at height 10 once shaken: the bridge's shake is the offset divided by it.
  const Vector3 offset = effects.Get_Offset();
  EXPECT_FLOAT_EQ(bridge->Get_Shake_Offset().x, 4.0f * offset.x / 10.0f);
  EXPECT_FLOAT_EQ(bridge->Get_Shake_Offset().y, 4.0f * offset.y / 10.0f);
  EXPECT_EQ(bridge->Get_Shake_Offset().z, 0.0f);
  Client.Bridge = nullptr;
  window->Release_From_Session();
  scene->Release_Ref();
}

}  // namespace
