// The galaxy map's view: the focal point's pan, rotation and zoom, the flights, the background and grid,
// following "SectorNum", and the mouse gadget's clicks and drags.

#include <gtest/gtest.h>

#include <cmath>

#include "app/Client/hud/galaxy_map_focal_point.h"
#include "app/Client/hud/galaxy_map_pip.h"
#include "app/Client/hud/galaxy_map_render.h"
#include "app/Client/hud/gd_galaxy_map.h"
#include "app/Client/interface/gadget.h"
#include "engine/core/camera.h"
#include "engine/device/mapper.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/vertmat.h"
#include "engine/math/aabox.h"
#include "tests/app/Client/hud/galaxy_map_fixture.h"
#include "tests/app/Client/screens/ui_model_util.h"
#include "tests/support/report_capture.h"

using namespace galaxytest;

namespace {

class GalaxyMapView : public GalaxyWorld {
 protected:
  void SetUp() override {
    GalaxyWorld::SetUp();
    Fill(Map);
    Pip = std::make_unique<GalaxyMapPIPClass>(nullptr, &Map);
    // The picture fills the screen, so the gadget's mouse fractions are the screen's.
    Frame = new uitest::TestModel("frame");
    Frame->Center = Vector3(0, 0, 0);
    Frame->Extent = Vector3(320, 240, 1);
    ASSERT_TRUE(Pip->Set_Viewport(Frame, false));
    Pip->Peek_Renderer()->Update_At(false, 50000);
  }
  void TearDown() override {
    GalaxyMapGadgetClass::Control_Down = Saved;
    Pip.reset();
    Frame->Release_Ref();
    GalaxyWorld::TearDown();
  }
  ClientGalaxyMapClass Map;
  std::unique_ptr<GalaxyMapPIPClass> Pip;
  uitest::TestModel* Frame = nullptr;
  bool (*Saved)() = GalaxyMapGadgetClass::Control_Down;
};

bool Control_Held() { return true; }
bool Control_Free() { return false; }

}  // namespace

TEST(GalaxyMapFocalPoint, ZoomPanAndRotation) {
  GalaxyMapFocalPointClass focus;
  focus.Zoom = 100.0f;
  focus.ZoomMax = 3.0f * 16.5f;
  focus.Zoom_By(0.5f);
  EXPECT_FLOAT_EQ(focus.Zoom, 49.5f) << "100 - 100 x 0.5 x 1.01";
  // However hard it is pushed, the distance stays within its limits.
  for (float amount : {0.9f, 0.9f, 0.9f, -5.0f, -50.0f, 0.99f}) {
    focus.Zoom_By(amount);
    EXPECT_GE(focus.Zoom, focus.ZoomMin);
    EXPECT_LE(focus.Zoom, focus.ZoomMax);
  }
  // Pan: the change times the distance along the view's axes, held inside the bounds, z 0.
  focus.Zoom = 10.0f;
  focus.Pan(0.5f, 0.25f, -100, -100, 100, 100);
  EXPECT_FLOAT_EQ(focus.Transform.Get_Translation().x, 5.0f);
  EXPECT_FLOAT_EQ(focus.Transform.Get_Translation().y, -2.5f);
  focus.Pan(50.0f, -50.0f, -100, -100, 100, 100);
  EXPECT_FLOAT_EQ(focus.Transform.Get_Translation().x, 100.0f);
  EXPECT_FLOAT_EQ(focus.Transform.Get_Translation().y, 100.0f);
  EXPECT_FLOAT_EQ(focus.Transform.Get_Translation().z, 0.0f);
  // However far it is turned about its own X axis, it never tilts past looking straight down.
  for (float dy : {-0.3f, -2.0f, 0.4f, -0.7f, -5.0f}) {
    focus.Rotate(0.1f, dy);
    EXPECT_GE(std::atan2(focus.Transform[2].y, focus.Transform[2].z), -1e-5f) << dy;
  }
  const Vector3 kept = focus.Transform.Get_Translation();
  focus.Rotate(0.3f, 0.2f);
  EXPECT_NEAR((focus.Transform.Get_Translation() - kept).Length(), 0.0f, 1e-4f) << "turning keeps the point";
  // The camera sits Zoom along the transform's Z axis.
  focus.Transform = Matrix3x4();
  focus.Zoom = 7.0f;
  EXPECT_FLOAT_EQ(focus.Get_Camera_Transform().Get_Translation().z, 7.0f);
}

TEST(GalaxyMapFlight, TheSpeedProfileSlowsTowardsTheEnd) {
  EXPECT_FLOAT_EQ(GalaxyMapPIPClass::Flight_Speed(0.0f), 0.2f);
  EXPECT_FLOAT_EQ(GalaxyMapPIPClass::Flight_Speed(0.05f), 0.5f);
  EXPECT_FLOAT_EQ(GalaxyMapPIPClass::Flight_Speed(0.4f), 1.0f);
  EXPECT_NEAR(GalaxyMapPIPClass::Flight_Speed(0.95f), 0.075f, 1e-6f) << "the mean of 0.1 and 0.05";
}

TEST_F(GalaxyMapView, ZoomIsBoundByTheGalaxyAndFlightsArrive) {
  GalaxyMapRenderClass* renderer = Pip->Peek_Renderer();
  ASSERT_GE(renderer->Get_Galaxy_Radius(), 16.5f);
  Pip->Get_Current().Zoom = 100.0f;
  Pip->Zoom(0.5f);
  EXPECT_FLOAT_EQ(Pip->Get_Current().Zoom, 49.5f);
  for (float amount : {-10.0f, -10.0f}) Pip->Zoom(amount);
  EXPECT_FLOAT_EQ(Pip->Get_Current().Zoom, 3.0f * renderer->Get_Galaxy_Radius());
  for (int i = 0; i < 20; ++i) Pip->Zoom(0.9f);
  EXPECT_FLOAT_EQ(Pip->Get_Current().Zoom, 2.0f);

  // A flight: from progress 0.95 it grows by 0.075 x 0.001 per millisecond; it ends at the target.
  Pip->Start_Flight(Vector3(40, 0, 0), 10.0f, GalaxyMapPIPClass::PITCH_IN);
  EXPECT_FLOAT_EQ(Pip->Get_Flight_Progress(), 0.0f);
  const float fov = std::min(Pip->Peek_Camera()->Get_Horizontal_FOV(), Pip->Peek_Camera()->Get_Vertical_FOV());
  EXPECT_NEAR(Pip->Get_Target().Zoom, 10.0f / std::tan(fov / 2), 1e-3f);
  Pip->Update_Frame(10);
  EXPECT_NEAR(Pip->Get_Flight_Progress(), 0.2f * 10 * 0.001f, 1e-6f);
  int frames = 0;
  while (Pip->Get_Flight_Progress() >= 0.0f && frames < 1000) Pip->Update_Frame(16), ++frames;
  EXPECT_LT(frames, 1000);
  EXPECT_FLOAT_EQ(Pip->Get_Current().Transform.Get_Translation().x, 40.0f);
  EXPECT_NEAR(Pip->Get_Current().Transform.Get_X_Rotation(), GalaxyMapPIPClass::PITCH_IN, 1e-4f);
  // The camera follows: Zoom along the focal transform's Z axis.
  const Vector3 eye = Pip->Peek_Camera()->Get_Position();
  EXPECT_NEAR((eye - Pip->Get_Current().Get_Camera_Transform().Get_Translation()).Length(), 0.0f, 1e-3f);
  // A pan stops a flight at once.
  Pip->Start_Flight(Vector3(0, 0, 0), 10.0f, GalaxyMapPIPClass::PITCH_OUT);
  Pip->Pan(0.01f, 0.0f);
  EXPECT_LT(Pip->Get_Flight_Progress(), 0.0f);
}

TEST_F(GalaxyMapView, ANewSectorNumFliesHome) {
  int32_t sector = 1001;
  int state = 1;
  Pip->Set_Sector_Source([&](int32_t& value, int& s) {
    value = sector;
    s = state;
    return true;
  });
  Pip->Reset_View(true);
  EXPECT_LT(Pip->Get_Flight_Progress(), 0.0f) << "a jump lands at once";
  EXPECT_NEAR(Pip->Get_Current().Transform.Get_Translation().x, 0.0f, 5.0f) << "Vessa, the home system";
  EXPECT_NEAR(Pip->Get_Current().Transform.Get_X_Rotation(), GalaxyMapPIPClass::PITCH_OUT, 1e-4f);
  Pip->Update_Frame(16);
  EXPECT_LT(Pip->Get_Flight_Progress(), 0.0f) << "an unchanged SectorNum does nothing";
  // The player jumps to Orin: the value changes and the view flies there.
  sector = 2001;
  state = 2;
  Pip->Update_Frame(16);
  EXPECT_GE(Pip->Get_Flight_Progress(), 0.0f);
  EXPECT_NEAR(Pip->Get_Target().Transform.Get_Translation().x, 40.0f, 2.0f);
}

TEST_F(GalaxyMapView, BackgroundAndGridFollowTheMapSize) {
  RenderObjClass* grid = Pip->Peek_Grid();
  RenderObjClass* background = Pip->Peek_Background();
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(background, nullptr);
  // Size 100: the unit grid spans 200 by 200, its texture repeats 100 times, the background 2.5 below.
  ASSERT_EQ(grid->Get_Num_Sub_Objects(), 1);
  RenderObjClass* plane = grid->Get_Sub_Object(0);
  const AlignedBoxClass& box = plane->Get_Bounding_Box();
  EXPECT_NEAR(box.Extent.x, 100.0f, 1e-3f);
  EXPECT_NEAR(box.Extent.y, 100.0f, 1e-3f);
  MaterialInfoClass* info = plane->Get_Material_Info();
  plane->Release_Ref();
  ASSERT_NE(info, nullptr);
  auto* mapper = dynamic_cast<ScaleTextureMapperClass*>(info->Peek_Vertex_Material(0)->Peek_Mapper(0));
  ASSERT_NE(mapper, nullptr);
  EXPECT_FLOAT_EQ(mapper->Get_Scale().x, 100.0f);
  info->Release_Ref();
  EXPECT_FLOAT_EQ(background->Get_Transform().Get_Translation().z, -2.5f);
  // The grid shows only when toggled on, and goes again on the second toggle.
  EXPECT_EQ(grid->Peek_Scene(), nullptr);
  Pip->Toggle_Grid();
  EXPECT_EQ(grid->Peek_Scene(), Pip->Peek_Scene());
  Pip->Toggle_Grid();
  EXPECT_EQ(grid->Peek_Scene(), nullptr);

  // The picture's own scene is not the interface scene: a picture built before it is attached to a
  // window puts its background and grid there without a report.
  ReportCapture reports;
  GalaxyMapPIPClass fresh(nullptr, &Map);
  ASSERT_NE(fresh.Peek_Background(), nullptr);
  EXPECT_EQ(fresh.Peek_Background()->Peek_Scene(), fresh.Peek_Scene());
  fresh.Toggle_Grid();
  EXPECT_EQ(fresh.Peek_Grid()->Peek_Scene(), fresh.Peek_Scene());
  EXPECT_EQ(reports.Count(), 0u) << (reports.Count() != 0 ? reports.Texts()[0] : "");
}

TEST_F(GalaxyMapView, TheGadgetTurnsPressesAndDragsIntoClicksPansZoomsAndTurns) {
  ReportCapture reports;
  std::unique_ptr<PIPSceneGadgetClass> made(Pip->Create_Viewport_Gadget());
  auto* gadget = dynamic_cast<GalaxyMapGadgetClass*>(made.get());
  ASSERT_NE(gadget, nullptr);
  GalaxyMapGadgetClass::Control_Down = &Control_Free;
  InputEvent event{};
  auto at = [&](float x, float y) { gadget->Hit_Test(x, y); };
  using G = GalaxyMapGadgetClass;

  // A left press and release without moving: a click that flies in at 45 degrees.
  at(0.9f, 0.1f);
  EXPECT_TRUE(gadget->Fire_Event(event, 0.9f, 0.1f, G::LEFT_PRESS));
  EXPECT_EQ(gadget->Get_Last_Cursor(), G::CURSOR_HAND) << "nothing under the mouse";
  EXPECT_TRUE(gadget->Fire_Event(event, 0.9f, 0.1f, G::LEFT_RELEASE));
  EXPECT_GE(Pip->Get_Flight_Progress(), 0.0f);
  EXPECT_NEAR(Pip->Get_Target().Transform.Get_X_Rotation(), GalaxyMapPIPClass::PITCH_IN, 1e-4f);
  EXPECT_EQ(gadget->Get_Last_Cursor(), G::CURSOR_ARROW);

  // Press, one small move, release: the move only started the drag; no pan, no flight.
  Pip->Pan(0, 0);  // stops the flight
  const Vector3 before = Pip->Get_Current().Transform.Get_Translation();
  at(0.5f, 0.5f);
  gadget->Fire_Event(event, 0.5f, 0.5f, G::LEFT_PRESS);
  at(0.52f, 0.5f);
  gadget->Fire_Event(event, 0.52f, 0.5f, G::LEFT_HELD);
  EXPECT_TRUE(gadget->Is_Dragging());
  gadget->Fire_Event(event, 0.52f, 0.5f, G::LEFT_RELEASE);
  EXPECT_FALSE(gadget->Is_Dragging());
  EXPECT_LT(Pip->Get_Flight_Progress(), 0.0f);
  EXPECT_NEAR((Pip->Get_Current().Transform.Get_Translation() - before).Length(), 0.0f, 1e-5f);

  // A left drag: each later move pans by the change since the one before.
  Pip->Get_Current().Zoom = 1.0f;
  at(0.5f, 0.5f);
  gadget->Fire_Event(event, 0.5f, 0.5f, G::LEFT_PRESS);
  at(0.6f, 0.5f);
  gadget->Fire_Event(event, 0.6f, 0.5f, G::LEFT_HELD);
  at(0.7f, 0.5f);
  gadget->Fire_Event(event, 0.7f, 0.5f, G::LEFT_HELD);
  // The move that started the drag left the last point at the press: this one pans by both moves.
  EXPECT_NEAR(Pip->Get_Current().Transform.Get_Translation().x - before.x, -0.2f, 1e-4f);
  at(0.75f, 0.5f);
  gadget->Fire_Event(event, 0.75f, 0.5f, G::LEFT_HELD);
  EXPECT_NEAR(Pip->Get_Current().Transform.Get_Translation().x - before.x, -0.25f, 1e-4f);
  gadget->Fire_Event(event, 0.75f, 0.5f, G::LEFT_RELEASE);

  // A right drag upwards zooms in with the zoom-in cursor; downwards out with the zoom-out cursor.
  Pip->Get_Current().Zoom = 20.0f;
  at(0.5f, 0.5f);
  gadget->Fire_Event(event, 0.5f, 0.5f, G::RIGHT_PRESS);
  EXPECT_EQ(gadget->Get_Last_Cursor(), G::CURSOR_ZOOM_IN);
  at(0.5f, 0.45f);
  gadget->Fire_Event(event, 0.5f, 0.45f, G::RIGHT_HELD);
  at(0.5f, 0.40f);
  gadget->Fire_Event(event, 0.5f, 0.40f, G::RIGHT_HELD);
  EXPECT_LT(Pip->Get_Current().Zoom, 20.0f);
  EXPECT_EQ(gadget->Get_Last_Cursor(), G::CURSOR_ZOOM_IN);
  const float closer = Pip->Get_Current().Zoom;
  at(0.5f, 0.50f);
  gadget->Fire_Event(event, 0.5f, 0.50f, G::RIGHT_HELD);
  EXPECT_GT(Pip->Get_Current().Zoom, closer);
  EXPECT_EQ(gadget->Get_Last_Cursor(), G::CURSOR_ZOOM_OUT);
  gadget->Fire_Event(event, 0.5f, 0.50f, G::RIGHT_RELEASE);
  EXPECT_LT(Pip->Get_Flight_Progress(), 0.0f) << "a drag's release is no click";

  // With Control held a left drag turns the view.
  GalaxyMapGadgetClass::Control_Down = &Control_Held;
  const float yaw = Pip->Get_Current().Transform.Get_Z_Rotation();
  at(0.5f, 0.5f);
  gadget->Fire_Event(event, 0.5f, 0.5f, G::LEFT_PRESS);
  at(0.55f, 0.5f);
  gadget->Fire_Event(event, 0.55f, 0.5f, G::LEFT_HELD);
  at(0.6f, 0.5f);
  gadget->Fire_Event(event, 0.6f, 0.5f, G::LEFT_HELD);
  EXPECT_NE(Pip->Get_Current().Transform.Get_Z_Rotation(), yaw);
  gadget->Fire_Event(event, 0.6f, 0.5f, G::LEFT_RELEASE);

  // A press over a system leaves the cursor as it was.
  Pip->Peek_Renderer()->Mouse_Over_Point(Vector3(0.5f, 0.5f, 0));
  ASSERT_TRUE(Pip->Is_Over_Object());
  const int cursor = gadget->Get_Last_Cursor();
  gadget->Fire_Event(event, 0.5f, 0.5f, G::RIGHT_PRESS);
  EXPECT_EQ(gadget->Get_Last_Cursor(), cursor);
  gadget->Fire_Event(event, 0.5f, 0.5f, G::RIGHT_RELEASE);
  Pip->Peek_Renderer()->Clear_Hover();

  // A right click flies out at 20 degrees.
  GalaxyMapGadgetClass::Control_Down = &Control_Free;
  gadget->Fire_Event(event, 0.6f, 0.5f, G::RIGHT_PRESS);
  gadget->Fire_Event(event, 0.6f, 0.5f, G::RIGHT_RELEASE);
  EXPECT_NEAR(Pip->Get_Target().Transform.Get_X_Rotation(), GalaxyMapPIPClass::PITCH_OUT, 1e-4f);
  EXPECT_FALSE(gadget->Fire_Event(event, 0.6f, 0.5f, 0x80)) << "nothing else is taken";
}
