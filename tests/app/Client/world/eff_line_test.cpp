/*
 * Checks how a beam effect moves the two points of a segmented line between two fake objects as a
 * fake clock is stepped by hand. Each test builds an effect, calls Process at chosen times and
 * reads the result back from the line itself, so the effect is judged by what would be drawn. Most
 * cases run the beam along x from 0 to 100, which makes an expected x readable as a percentage of
 * its length. The last test builds its effects from ini text instead and checks how scale and
 * speed-up reach the finished beam.
 */
#include "app/Client/world/eff_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/Client/world/basset.h"
#include "app/Client/world/client_object.h"
#include "engine/core/camera.h"
#include "engine/core/scene.h"
#include "engine/core/segline.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"
#include "world_fakes.h"

using namespace worldtest;

namespace {

// The session that the effects ask for objects, time and the player's id. Lookups and the clock go
// to the fake table, so a test drives time by writing Table.Time. Player starts at -1, which
// matches neither object 1 nor object 2, so no beam counts as the player's until a test sets it.
class LineClient : public ClientObjectSessionInterface {
 public:
  ClientObjectInterface* Find_Object(int32_t game_id) override { return Table.Find_Object(game_id); }
  bool Remove_Object(int32_t game_id) override { return Table.Remove_Object(game_id); }
  uint32_t Get_Client_Time() const override { return Table.Time; }
  RenderStateListTableClass* Get_Render_State_Table() override { return nullptr; }
  bool Is_Overbright_On() const override { return false; }
  uint32_t Get_Frame_Elapsed_Ms() const override { return 16; }
  int32_t Get_Player_Game_ID() const override { return Player; }
  bool Get_Sector_Bounds(Vector3&, Vector3&) const override { return false; }
  FakeClient Table;
  int32_t Player = -1;
};

struct LineEffects : ::testing::Test {
  LineClient Client;
  CameraClass* Camera = new CameraClass();
  SceneClass* Scene = new SceneClass();
  SegmentedLineClass* Line = new SegmentedLineClass();

  void SetUp() override {
    // The ids 1 and 2 are the ones Make looks up as source and target, so both objects have to be
    // in the table before an effect is made.
    Client.Table.Add(1)->Place = Translation(0, 0, 0);
    Client.Table.Add(2)->Place = Translation(100, 0, 0);
    // Far from the beam, looking down along -z at it: no near-plane crossing.
    Camera->Set_Transform(Translation(50, 0, 500));
  }
  void TearDown() override {
    Line->Release_Ref();
    Scene->Release_Ref();
    Camera->Release_Ref();
  }
  // The effect starts at time 0 without a cycle and writes into the fixture's one Line. Two live
  // effects would overwrite each other's points, so tests destroy one before they make the next.
  // The scene is set because Process puts the line into it, and the caller has to call Destroy on
  // the result.
  LineEffectClass* Make(uint32_t duration, uint32_t grow, uint32_t shrink, float grow_accel = 0.0f,
                        float shrink_accel = 0.0f, float start_offset = 0.0f, float end_offset = 0.0f) {
    auto* effect = new LineEffectClass(&Client, 1, 0, duration, 0, Line, start_offset, end_offset, grow, shrink,
                                       grow_accel, shrink_accel);
    effect->Set_Scene(Scene);
    effect->Set_Camera(Camera);
    effect->Set_Source_Object_ID(1);
    effect->Set_Target_Object_ID(2);
    return effect;
  }
  // The line's two points at the time.
  std::pair<Vector3, Vector3> At(EffectObjectClass* effect, uint32_t t) {
    Client.Table.Time = t;
    // The points are read straight after Process, since that call is what places them for the new
    // time.
    effect->Process();
    return {Line->Peek_Points()[0], Line->Peek_Points()[1]};
  }
};

}  // namespace

TEST_F(LineEffects, GrowAndShrinkCurves) {
  struct Case {
    const char* what;
    uint32_t duration, grow, shrink;
    float grow_accel, shrink_accel;
    uint32_t flags;
    uint32_t t;
    float start_x, end_x;
  } cases[] = {
      {"no grow or shrink: full beam", 2000, 0, 0, 0, 0, 0, 1, 0, 100},
      {"no grow or shrink: full at the end", 2000, 0, 0, 0, 0, 0, 1999, 0, 100},
      {"linear growth halfway", 2000, 1000, 0, 0, 0, 0, 500, 0, 50},
      {"half accelerated growth", 2000, 1000, 0, 0.5f, 0, 0, 500, 0, 37.5f},
      {"acceleration above 1 is clamped", 2000, 1000, 0, 7.0f, 0, 0, 500, 0, 25},
      {"acceleration below 0 is clamped", 2000, 1000, 0, -3.0f, 0, 0, 500, 0, 50},
      {"inverted growth moves the source end", 2000, 1000, 0, 0, 0, LineEffectClass::FLAG_INVERT_GROW, 500, 50, 100},
      {"shrinking: the tail runs after the head", 2000, 0, 1000, 0, 0, 0, 1500, 50, 100},
      {"inverted shrink: the head retracts", 2000, 0, 1000, 0, 0, LineEffectClass::FLAG_INVERT_SHRINK, 1500, 0, 50},
      {"an endless beam never shrinks", INFINITE_DURATION, 0, 1000, 0, 0, 0, 90000, 0, 100},
      {"a shrink as long as the beam never shrinks", 1000, 0, 1000, 0, 0, 0, 900, 0, 100},
  };
  for (const Case& c : cases) {
    LineEffectClass* effect = Make(c.duration, c.grow, c.shrink, c.grow_accel, c.shrink_accel);
    effect->Set_Flag(c.flags, true);
    Client.Table.Time = 0;
    // A first Process at time 0 starts the effect, so the one at c.t sees a beam that is already
    // running.
    effect->Process();
    const auto [start, end] = At(effect, c.t);
    EXPECT_NEAR(start.x, c.start_x, 1e-3f) << c.what;
    EXPECT_NEAR(end.x, c.end_x, 1e-3f) << c.what;
    effect->Destroy();
  }
}

TEST_F(LineEffects, OffsetsFollowTheObjectsSizesAndTheLineLeavesTheSceneAtTheEnd) {
  // Offsets are multiplied by the scale of the object at their end: 2 * 3 puts the start at x = 6,
  // and 5 * 2 pulls the end back from 100 to 90.
  Client.Table.Objects.at(1)->ScaleValue = 3.0f;
  Client.Table.Objects.at(2)->ScaleValue = 2.0f;
  LineEffectClass* effect = Make(1000, 0, 0, 0, 0, 2.0f, 5.0f);
  Client.Table.Time = 0;
  EXPECT_TRUE(effect->Process());
  EXPECT_EQ(Line->Peek_Scene(), Scene);
  const auto [start, end] = At(effect, 10);
  EXPECT_NEAR(start.x, 6.0f, 1e-4f);
  EXPECT_NEAR(end.x, 90.0f, 1e-4f);
  // The sound sits where the beam passes the listener.
  Vector3 nearest;
  effect->Get_Position(nearest, Vector3(30, 40, 0));
  EXPECT_EQ(nearest, Vector3(30, 0, 0));
  // The duration is 1000 ms, so time 1000 is already past the end: the last valid moment is 999.
  Client.Table.Time = 1000;
  EXPECT_FALSE(effect->Process());
  EXPECT_EQ(Line->Peek_Scene(), nullptr);
  effect->Destroy();
}

TEST_F(LineEffects, OnlyThePlayersBeamIsBentAtTheNearPlane) {
  // The camera sits just behind the player's ship at the origin, looking along +x; the beam runs from
  // a point beside and behind the camera's near plane to a target far ahead.
  Matrix3x4 view_frame;
  view_frame.Camera_Look_At(Vector3(-1, 0, 0), Vector3(100, 0, 0), 0.0f);
  Camera->Set_Transform(view_frame);
  // With the camera at x = -1 looking along +x, a near distance of 2 puts the near plane at x = 1.
  // The source at x = -1.5 lies behind it and the target at x = 100 far in front, so the beam
  // crosses the plane close to the view's centre.
  Camera->Set_Clip_Planes(2.0f, 1000.0f);
  Camera->Set_View_Plane(1.0f, 1.0f);
  Client.Table.Objects.at(1)->Place = Translation(-1.5f, 0.1f, 0.05f);
  Client.Table.Objects.at(2)->Place = Translation(100, 0, 0);
  struct Case {
    const char* what;
    int32_t player;
    bool bent;
  } cases[] = {
      {"a beam between two other ships", 7, false},
      {"a beam from the player's ship", 1, true},
  };
  for (const Case& c : cases) {
    // The player's id has to be set before Make, because the flag that marks the source as the
    // player is expected as soon as Make returns, before any Process.
    Client.Player = c.player;
    LineEffectClass* effect = Make(5000, 0, 0);
    EXPECT_EQ(effect->Get_Flag(LineEffectClass::FLAG_SOURCE_IS_PLAYER), c.player == 1) << c.what;
    const auto [start, end] = At(effect, 100);
    const bool moved = (start - Vector3(-1.5f, 0.1f, 0.05f)).Length() > 1e-3f;
    EXPECT_EQ(moved, c.bent) << c.what;
    EXPECT_TRUE(std::isfinite(start.x) && std::isfinite(start.y) && std::isfinite(start.z)) << c.what;
    EXPECT_EQ(end, Vector3(100, 0, 0)) << c.what;
    effect->Destroy();
  }
  // A crossing outside the view is left alone, and a beam lying in the near plane itself stays finite.
  Client.Player = 1;
  Client.Table.Objects.at(1)->Place = Translation(-1.5f, 500, 0);
  LineEffectClass* outside = Make(5000, 0, 0);
  EXPECT_EQ(At(outside, 100).first, Vector3(-1.5f, 500, 0));
  outside->Destroy();
  // Both ends now have x = 1, the near plane itself. The beam has no extent along the view
  // direction, so working out a crossing point by dividing by that extent would give infinities or
  // NaN.
  Client.Table.Objects.at(1)->Place = Translation(1, 0.2f, 0);
  Client.Table.Objects.at(2)->Place = Translation(1, 0.5f, 0.3f);
  LineEffectClass* flat = Make(5000, 0, 0);
  const auto [a, b] = At(flat, 100);
  EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z));
  EXPECT_TRUE(std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.z));
  flat->Destroy();
}

TEST_F(LineEffects, CreateNeedsALineAndSpeedsItsScrollUp) {
  TempFolder folder;
  folder.Write_Text("effect.ini",
                    "[EFFECT-1]\nEffectClass=LineEffect\nDuration=2\nCycleTime=1\nBaseAssetID=7\nGrowTime=0.5\n"
                    "StartOffset=2\nInvertGrow=yes\n"
                    "[EFFECT-2]\nEffectClass=LineEffect\nDuration=1\nBaseAssetID=8\n");
  folder.Write_Text("basset.ini", "[BASE-7]\nWidth=0.5\nUVRate=1,2\n[BASE-8]\nNULLOBJECT=yes\n");
  // Effect definitions and base assets are kept between calls, so both are dropped here for the
  // new files to be read, and again at the end so that later tests don't see them.
  Reset_Effect_Definitions();
  Forget_Base_Asset_Files();
  EffectObjectClass* made =
      Create_Effect(1, 4, 0, 0, &Client, 3.0f, Vector3(0, 0, 0), 2.0f, -1, false);
  ASSERT_NE(made, nullptr);
  auto* line = dynamic_cast<LineEffectClass*>(made);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Get_Duration(), 1000u);  // halved by the speed-up, one cycle of 500 ms twice
  EXPECT_EQ(line->Get_Cycle_Time(), 500u);
  EXPECT_EQ(line->Get_Grow_Time(), 500u);  // not divided by the speed-up
  EXPECT_FLOAT_EQ(line->Get_Start_Offset(), 6.0f);
  EXPECT_TRUE(line->Get_Flag(LineEffectClass::FLAG_INVERT_GROW));
  const Vector2 rate = line->Peek_Line()->Get_UV_Offset_Rate();
  EXPECT_FLOAT_EQ(rate.x, 2.0f);
  EXPECT_FLOAT_EQ(rate.y, 4.0f);
  made->Destroy();

  ReportCapture reports;
  // The section BASE-8 names a null object, so there is no line to draw. Creation then gives
  // nullptr and leaves two reports, one for the cause and one for the failed effect.
  EXPECT_EQ(Create_Effect(2, 4, 0, 0, &Client, 1.0f, Vector3(0, 0, 0), 1.0f, -1, false), nullptr);
  EXPECT_TRUE(reports.Contains("Non-line base asset for line effect 2"));
  EXPECT_TRUE(reports.Contains("Failed to create effect 2"));
  Reset_Effect_Definitions();
  Forget_Base_Asset_Files();
}
