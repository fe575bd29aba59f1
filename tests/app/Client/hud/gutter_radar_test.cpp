// The screen-edge radar: where an object's point lands (on screen, on the border, behind the camera), how
// far its radius shrinks off screen, the icon's ring placement and scale by distance, the reticles' sizes
// and texts, the choice of the object under the mouse, and the map picture's attach and activation rules.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/gutter_data.h"
#include "app/Client/hud/gutter_radar.h"
#include "app/Client/hud/map_pip.h"
#include "app/Client/hud/mouse_targeting.h"
#include "app/Client/hud/radar_data.h"
#include "app/Client/hud/target_reticle.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "engine/core/camera.h"
#include "engine/math/vector2.h"
#include "hud_client_fake.h"
#include "radar_fixture.h"
#include "tests/app/Client/screens/ui_model_util.h"
#include "tests/engine/core/core_test_util.h"
#include "tests/support/report_capture.h"

namespace {

// ---- projection ----

// A camera at the origin looking down -z through a view plane 2 wide and 1.5 high.
CameraClass* Test_Camera() {
  auto* camera = new CameraClass();
  camera->Set_Transform(Matrix3x4::Identity);
  camera->Set_View_Plane(Vector2(-1.0f, -0.75f), Vector2(1.0f, 0.75f));
  return camera;
}

TEST(GutterProjection, PointsOnScreenOnTheBorderAndBehindTheCamera) {
  CameraClass* camera = Test_Camera();
  struct Case {
    const char* what;
    Vector3 position;
    float x, y;
    bool on_screen;
  };
  const Case cases[] = {
      {"straight ahead", {0, 0, -10}, 0.5f, 0.5f, true},
      {"right of centre", {5, 0, -10}, 0.75f, 0.5f, true},
      {"above centre", {0, 3, -10}, 0.5f, 0.3f, true},
      // Behind the camera its projection falls near the centre, yet it goes to the border (the top: y > 0).
      {"behind, slightly up", {0, 0.1f, 10}, 0.5f, 0.5f - 0.4875f, false},
      {"behind, to the left", {-3, 0.5f, 10}, 0.5f - 0.490625f, 0.5f + 0.490625f * 2.0f * 0.5f / (1.5f * 3.0f) * -1.0f, false},
      // Far to the upper left, |sx| > |sy|: the left border.
      {"far upper left", {-100, 10, -10}, 0.5f - 0.490625f, 0.5f - 0.490625f * 2.0f * 10.0f / (1.5f * 100.0f), false},
      {"far below", {1, -100, -10}, 0.5f + 0.4875f * 1.5f * 1.0f / (2.0f * 100.0f), 0.5f + 0.4875f, false},
  };
  for (const Case& c : cases) {
    const GutterProjection p = GutterRadarClass::Project(*camera, c.position, 1.0f);
    EXPECT_NEAR(p.X, c.x, 1e-5f) << c.what;
    EXPECT_NEAR(p.Y, c.y, 1e-5f) << c.what;
    EXPECT_EQ(p.On_Screen, c.on_screen) << c.what;
  }
  camera->Release_Ref();
}

TEST(GutterProjection, OffScreenRadiiShrinkAlikeOnBothSides) {
  CameraClass* camera = Test_Camera();
  // sx = -0.6 and +0.6: 0.1 outside the screen on either side; the radius (1.0 screen widths) loses 0.1.
  const GutterProjection left = GutterRadarClass::Project(*camera, {-12, 0, -10}, 20.0f);
  const GutterProjection right = GutterRadarClass::Project(*camera, {12, 0, -10}, 20.0f);
  EXPECT_FALSE(left.On_Screen);
  EXPECT_FALSE(right.On_Screen);
  EXPECT_NEAR(left.Radius, 0.9f, 1e-5f);
  EXPECT_NEAR(right.Radius, 0.9f, 1e-5f);
  // Far out, the radius stops at 0.0125; on screen it is not touched.
  EXPECT_NEAR(GutterRadarClass::Project(*camera, {100, 0, -10}, 20.0f).Radius, 0.0125f, 1e-5f);
  EXPECT_NEAR(GutterRadarClass::Project(*camera, {0, 0, -10}, 2.0f).Radius, 0.1f, 1e-5f);
  camera->Release_Ref();
}

TEST(GutterIconScale, ByDistanceWithTheDefaultsAndSenselessOptions) {
  struct Case {
    float distance, min_distance, max_distance, min_scale, scale;
  };
  const Case cases[] = {
      {3500, 1000, 6000, 0.5f, 0.75f}, {500, 1000, 6000, 0.5f, 1.0f},   {9000, 1000, 6000, 0.5f, 0.5f},
      {3500, 3000, 3000, 0.5f, 1.0f},  {3500, 0, 6000, 0.5f, 1.0f},     {3500, 1000, 6000, -0.1f, 1.0f},
      {3500, 6000, 1000, 0.5f, 1.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(GutterRadarClass::Icon_Scale(c.distance, c.min_distance, c.max_distance, c.min_scale), c.scale)
        << c.distance << " " << c.min_distance << ".." << c.max_distance;
}

// ---- reticles ----

TEST(TargetReticleSize, SmallestLargestAndFittedAtTheEdge) {
  float cx, cy, w, h;
  TargetReticleClass::Fit(0.5f, 0.5f, 0.0f, cx, cy, w, h);
  EXPECT_EQ(w, 6.0f);
  EXPECT_EQ(h, 6.0f);
  float w2, h2;
  TargetReticleClass::Fit(0.5f, 0.5f, 0.15f, cx, cy, w, h);
  TargetReticleClass::Fit(0.5f, 0.5f, 0.9f, cx, cy, w2, h2);
  EXPECT_EQ(w, w2);
  EXPECT_EQ(h, h2);
  EXPECT_EQ(w, std::floor(0.15f * 0.70710677f * 640.0f) + 4.0f);
  // At the right edge: shrunk until it keeps 12 units clear, never below 4 by 4.
  TargetReticleClass::Fit(0.95f, 0.5f, 0.1f, cx, cy, w, h);
  EXPECT_FLOAT_EQ(cx + w, 308.0f);
  EXPECT_EQ(h, std::floor(0.1f * 0.70710677f * 480.0f) + 4.0f - (288.0f + 49.0f - 308.0f)) << "both sides shrink alike";
  TargetReticleClass::Fit(1.0f, 0.0f, 0.15f, cx, cy, w, h);
  EXPECT_EQ(w, 4.0f);
  EXPECT_EQ(h, 4.0f);
  // A point that is no number ends without looping.
  TargetReticleClass::Fit(std::nanf(""), 0.5f, 0.1f, cx, cy, w, h);
}

TEST(TargetReticleText, DistanceAndShield) {
  struct Case {
    float distance, shield;
    const char* text;
  };
  const Case cases[] = {
      {0.5f, 0.75f, "(75%)"}, {1500.0f, -1.0f, "1.50k"}, {1500.0f, 0.75f, "1.50k (75%)"}, {0.5f, -1.0f, ""},
      {1.0f, 0.0f, "0.00k (0%)"},
  };
  for (const Case& c : cases) EXPECT_EQ(TargetReticleClass::Distance_Text(c.distance, c.shield), c.text);
}

}  // namespace

namespace radartest {

class GutterTest : public RadarFixture {};

TEST_F(GutterTest, TheIconSitsOnTheRingAwayFromTheCentreOrAtTheBorderPoint) {
  ReportCapture reports;  // no asset manager here: the icons have no model
  ClientObjectClass* npc = Add(0, 10);
  GutterDataClass* gdata = DataBinder::Get_Gutter_Data(npc, true);
  ASSERT_NE(gdata, nullptr);
  EXPECT_EQ(DataBinder::Get_Gutter_Data(npc, false), gdata);
  const float ring = GutterDataClass::ICON_RADIUS;
  struct Case {
    const char* what;
    float x, y, radius;
    bool on_screen;
    float icon_x, icon_y, icon_radius;
  };
  const Case cases[] = {
      {"at the centre", 0.5f, 0.5f, 0.1f, true, 0.5f, 0.5f, 0.1f - ring},
      {"right of centre", 0.7f, 0.5f, 0.05f, true, 0.7f + 0.05f - ring, 0.5f, 0.05f - ring},
      {"small: the ring's least radius", 0.5f, 0.3f, 0.01f, true, 0.5f, 0.3f - ring, ring},
      {"large: at most 0.15", 0.5f, 0.7f, 0.5f, true, 0.5f, 0.85f, 0.15f},
      {"near the right edge", 0.98f, 0.5f, 0.1f, true, 0.9875f, 0.5f, 0.0075f},
      {"off screen", 0.009375f, 0.2f, 0.3f, false, 0.009375f, 0.2f, ring},
  };
  for (const Case& c : cases) {
    const float r = gdata->Place(c.x, c.y, c.radius, c.on_screen, nullptr, 1.0f);
    EXPECT_NEAR(r, c.icon_radius, 1e-5f) << c.what;
    EXPECT_NEAR(gdata->Get_Icon_X(), c.icon_x, 1e-5f) << c.what;
    EXPECT_NEAR(gdata->Get_Icon_Y(), c.icon_y, 1e-5f) << c.what;
    EXPECT_EQ(gdata->Is_On_Screen(), c.on_screen) << c.what;
  }
  EXPECT_STREQ(GutterDataClass::Icon_Texture_For_Kind(34), "g_resrce.tga");
  bool known = true;
  EXPECT_STREQ(GutterDataClass::Icon_Texture_For_Kind(7, &known), "g_dead.tga");
  EXPECT_FALSE(known);
}

// An icon data with no model, placed where a test says.
class PlacedIcon : public RadarIconDataClass {
 public:
  PlacedIcon(ClientObjectClass* object, float x, float y) : RadarIconDataClass(object, nullptr) { Set_Icon_Point(x, y); }
};

TEST_F(GutterTest, MouseTargetingPrefersIconsThenNearnessAndNeverTheTarget) {
  ReportCapture reports;
  ClientObjectClass* a = Add(0, 10);
  ClientObjectClass* b = Add(0, 11);
  ClientObjectClass* c = Add(0, 12);
  ClientObjectClass* target = Add(0, 13);
  PlacedIcon icon_a(a, 0.505f, 0.5f), icon_b(b, 0.502f, 0.501f), far_c(c, 0.9f, 0.9f), icon_t(target, 0.5f, 0.5f);

  MouseTargetingClass mouse(target);
  mouse.Set_Mouse(0.5f, 0.5f, 0.01875f, 0.025f, nullptr, nullptr);
  // Near its object's point but with its icon far away: nearness only.
  mouse.Consider(&far_c, Vector3(0.51f, 0.5f, -5.0f), 0.0f, 0.05f);
  EXPECT_EQ(mouse.Get_Best_Object(), c);
  EXPECT_EQ(mouse.Get_Best_Class(), MouseTargetingClass::CLASS_NEAR);
  // Two icons over the mouse: the one nearer in |dx| + |dy| wins, whatever the order.
  mouse.Consider(&icon_a, Vector3(0.6f, 0.6f, -5.0f), 0.0f, 0.0f);
  mouse.Consider(&icon_b, Vector3(0.6f, 0.6f, -5.0f), 0.0f, 0.0f);
  mouse.Consider(&icon_a, Vector3(0.6f, 0.6f, -5.0f), 0.0f, 0.0f);
  EXPECT_EQ(mouse.Get_Best_Object(), b);
  EXPECT_EQ(mouse.Get_Best_Class(), MouseTargetingClass::CLASS_ICON);
  // The target's icon is right under the mouse: it is only recorded.
  mouse.Consider(&icon_t, Vector3(0.5f, 0.5f, -5.0f), 0.0f, 0.0f);
  EXPECT_EQ(mouse.Get_Best_Object(), b);
  EXPECT_EQ(mouse.Get_Target_Class(), MouseTargetingClass::CLASS_ICON);

  // Behind the camera nearness does not count.
  MouseTargetingClass behind(nullptr);
  behind.Set_Mouse(0.5f, 0.5f, 0.01875f, 0.025f, nullptr, nullptr);
  behind.Consider(&far_c, Vector3(0.5f, 0.5f, 5.0f), 0.0f, 0.05f);
  EXPECT_EQ(behind.Get_Best_Object(), nullptr);
}

TEST_F(GutterTest, HighlightsMoveTheIconsSortLevelsThroughTheRadarData) {
  ReportCapture reports;
  ClientObjectClass* npc = Add(0, 10);
  RadarDataClass* rdata = DataBinder::Get_Radar_Data(npc, true);
  DataBinder::Get_Gutter_Data(npc, true);
  // Without a model the sort step reports and changes nothing; the highlight still goes through.
  rdata->Set_Highlight(RadarDataClass::HIGHLIGHT_TARGET);
  EXPECT_EQ(rdata->Get_Highlight(), RadarDataClass::HIGHLIGHT_TARGET);
  EXPECT_TRUE(reports.Has("!Get_Icon_RObj()"));
}

}  // namespace radartest

namespace {

// ---- the map picture base ----

class TestMap : public MapPIPClass {
 public:
  using MapPIPClass::MapPIPClass;
  PIPSceneGadgetClass* Create_Viewport_Gadget() override {
    ++Made;
    return new PIPSceneGadgetClass(this);
  }
  void Reset() override { ++Resets; }
  int Made = 0;
  int Resets = 0;
};

class MapPictureTest : public coretest::RecordingEngine {
 protected:
  void SetUp() override {
    RecordingEngine::SetUp();
    ASSERT_TRUE(View.Init());
    Client.View = &View;
  }
  void TearDown() override {
    View.Shutdown();
    RecordingEngine::TearDown();
  }
  UIViewClass View;
  hudtest::FakeHudClient Client;
};

TEST_F(MapPictureTest, AttachActivateAndDetach) {
  ReportCapture reports;
  auto* model = new uitest::TestModel("frame");
  model->Add_Bone("tl", Vector3(-100, 80, 0));
  model->Add_Bone("br", Vector3(100, -80, 0));
  RenderObjGadgetClass frame(model, 0);
  auto* window = new InterfaceClass(&View);

  TestMap map(&Client);
  EXPECT_FALSE(map.Activate(true)) << "not attached";
  EXPECT_TRUE(reports.Has("!Interface"));
  window->Set_View(&View, true);
  ASSERT_TRUE(window->Is_Active());
  EXPECT_FALSE(map.Attach(window, &frame, 7)) << "an active window";
  EXPECT_TRUE(reports.Has("iface_ptr->Is_Active()"));
  window->Deactivate();
  EXPECT_FALSE(map.Attach(window, nullptr, 7));

  ASSERT_TRUE(map.Attach(window, &frame, 7));
  EXPECT_EQ(map.Resets, 1);
  EXPECT_FALSE(map.Attach(window, &frame, 7)) << "attached already";
  EXPECT_EQ(map.Get_Width(), 200.0f);
  EXPECT_EQ(map.Get_Height(), 160.0f);
  EXPECT_EQ(map.Get_Sort_Level(), -1);
  EXPECT_FALSE(map.Peek_Viewport_Gadget()->Is_Enabled());

  EXPECT_TRUE(map.Activate(true));
  EXPECT_FALSE(map.Activate(true)) << "no change";
  EXPECT_TRUE(map.Peek_Viewport_Gadget()->Is_Enabled());
  EXPECT_EQ(map.Peek_View(), &View);
  EXPECT_TRUE(map.Activate(false));
  EXPECT_EQ(map.Peek_View(), nullptr);

  EXPECT_TRUE(map.Detach());
  EXPECT_FALSE(map.Detach());
  EXPECT_EQ(map.Peek_Viewport_Gadget(), nullptr);
  window->Set_View(nullptr, false);
  window->Release_Ref();
  model->Release_Ref();
}

}  // namespace
