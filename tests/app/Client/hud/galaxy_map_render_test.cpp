// The galaxy map's render objects and renderer: the system quad fitted to its sectors, the gate lines'
// segments and fades, rebuilds at most once a second, orphans dropped, gate colours, the home marker, the
// hover of systems, sectors and gates, name placement and focus targets.

#include <gtest/gtest.h>

#include <cmath>

#include "app/Client/hud/galaxy_map_render.h"
#include "app/Client/hud/galaxy_map_robj.h"
#include "app/Client/interface/font_sys.h"
#include "app/shared/galaxy_map.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/scene.h"
#include "engine/mesh/meshmatdesc.h"
#include "engine/mesh/shader.h"
#include "tests/app/Client/hud/galaxy_map_fixture.h"
#include "tests/support/report_capture.h"

using namespace galaxytest;

namespace {

constexpr float PI = 3.14159265f;

class GalaxyMapRender : public GalaxyWorld {
 protected:
  void TearDown() override {
    GalaxyMapSystemRObj::Reset_Name_Scale_For_Test();
    GalaxyWorld::TearDown();
  }
  static void Corners(GalaxyMapSystemRObj& quad, float& min_x, float& max_x, float& min_y, float& max_y) {
    min_x = min_y = 1e9f;
    max_x = max_y = -1e9f;
    for (int i = 0; i < quad.Get_Num_Vertices(); ++i) {
      float x, y, z;
      quad.Get_Vertex(i, x, y, z);
      min_x = std::min(min_x, x), max_x = std::max(max_x, x), min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    }
  }
  static Vector2 UV(GalaxyMapSystemRObj& quad, int i) {
    return quad.Peek_Model()->Peek_Material_Desc()->Get_UV_Array(0)[i];
  }
};

GalaxyMapSystem* New_System(uint32_t hash, int32_t side = 3) {
  auto* s = new GalaxyMapSystem;
  s->HashID = hash;
  s->Name = "Vessa";
  s->Color = Vector3(1.0f, 0.5f, 0.0f);
  s->LabelSide = side;
  return s;
}

}  // namespace

TEST_F(GalaxyMapRender, TheSystemQuadFitsItsSectors) {
  GalaxyMapSystem* even = New_System(100);
  GalaxyMapSystemRObj quad(even);
  EXPECT_EQ(quad.Get_Orientation(), GalaxyMapSystemRObj::RIGHT | GalaxyMapSystemRObj::DOWN);
  EXPECT_EQ(quad.Peek_Model()->Peek_Material_Desc()->Get_Shader(0).Get_Bits(), GalaxyMapSystemRObj::SHADER);
  // No sectors: a quad without area at (-0.5, -5), the label there.
  float x0, x1, y0, y1;
  Corners(quad, x0, x1, y0, y1);
  EXPECT_FLOAT_EQ(x0, -0.5f);
  EXPECT_FLOAT_EQ(x1, -0.5f);
  EXPECT_FLOAT_EQ(y0, -5.0f);
  EXPECT_FLOAT_EQ(quad.Get_Label_Offset_X(), -0.5f);
  EXPECT_FLOAT_EQ(quad.Get_Label_Offset_Y(), -5.0f);

  // One sector at (2, -3): grown by 1, then by an eighth of the grown size on each side.
  quad.Fit_To_Points({Vector3(2, -3, 0)});
  Corners(quad, x0, x1, y0, y1);
  EXPECT_FLOAT_EQ(x0, 0.75f);
  EXPECT_FLOAT_EQ(x1, 3.25f);
  EXPECT_FLOAT_EQ(y0, -4.25f);
  EXPECT_FLOAT_EQ(y1, -1.75f);
  EXPECT_EQ(quad.Get_Orientation(), GalaxyMapSystemRObj::RIGHT | GalaxyMapSystemRObj::DOWN);
  // Label below (side 3): the bottom edge's middle.
  EXPECT_FLOAT_EQ(quad.Get_Label_Offset_X(), 2.0f);
  EXPECT_FLOAT_EQ(quad.Get_Label_Offset_Y(), -4.25f);
  // Vertex 1 (min x, max y) gets (A, B) = (1, 1); vertex 4 (max x, min y) gets (0, 0).
  EXPECT_EQ(UV(quad, 0).x, 1.0f);
  EXPECT_EQ(UV(quad, 0).y, 1.0f);
  EXPECT_EQ(UV(quad, 3).x, 0.0f);

  // An odd hash id swaps u and v on every vertex; a reference sector up and left clears both bits.
  GalaxyMapSystem* odd = New_System(101);
  GalaxyMapSystemRObj swapped(odd);
  swapped.Fit_To_Points({Vector3(-4, 1, 0), Vector3(1, 0, 0)});
  EXPECT_EQ(swapped.Get_Orientation(), GalaxyMapSystemRObj::SWAP_UV);
  GalaxyMapSystem* third = New_System(102);
  GalaxyMapSystemRObj plain(third);
  plain.Fit_To_Points({Vector3(-4, 1, 0), Vector3(1, 0, 0)});
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(UV(swapped, i).x, UV(plain, i).y) << i;
    EXPECT_EQ(UV(swapped, i).y, UV(plain, i).x) << i;
  }
  EXPECT_EQ(UV(plain, 1).x, 1.0f) << "vertex 2 gets (not A, B) with A clear";
  EXPECT_EQ(UV(plain, 1).y, 0.0f);
  even->Release_Ref();
  odd->Release_Ref();
  third->Release_Ref();
}

TEST_F(GalaxyMapRender, PulseAndNameScale) {
  Write_Settings("SystemNameScale=0\n");
  GalaxyMapSystemRObj::Reset_Name_Scale_For_Test();
  ReportCapture reports;
  GalaxyMapSystem* system = New_System(100);
  GalaxyMapSystemRObj quad(system);
  EXPECT_TRUE(reports.Has("_name_scale < QFMATH_EPSILON"));
  EXPECT_FLOAT_EQ(GalaxyMapSystemRObj::Get_Name_Scale(), 0.3f);
  EXPECT_STREQ(quad.Peek_Label()->Get_Text(), "Vessa");
  // The pulse dims the quad to a quarter of its colour half a second in and back by a second.
  EXPECT_EQ(quad.Set_Highlight(true), 0);
  EXPECT_EQ(quad.Get_Pulse_Timer(), 1);
  RenderContextClass* none = nullptr;
  (void)none;
  EXPECT_EQ(quad.Set_Highlight(false), 1);
  EXPECT_FLOAT_EQ(quad.Get_Emissive().x, 1.0f);
  system->Release_Ref();
}

TEST_F(GalaxyMapRender, GateLineSegmentsAndFade) {
  // A line 10 long with tile factor 100 and a limit of 256: 1000 -> 500 -> 250, four segments.
  float tiling = 0.0f;
  EXPECT_EQ(GalaxyMapLineRObj::Segments_For(10.0f, 100.0f, 256.0f, &tiling), 4);
  EXPECT_FLOAT_EQ(tiling, 250.0f);
  EXPECT_EQ(GalaxyMapLineRObj::Segments_For(1.0f, 1.0f, 256.0f, &tiling), 1);
  EXPECT_EQ(GalaxyMapLineRObj::Segments_For(1e30f, 1e10f, 16.0f, &tiling), 1) << "an infinite tiling stops at once";

  // Built between two objects: K + 1 points from one to the other, black until it fades in.
  RenderObjClass* a = Assets->Create_Render_Obj("sm_dot");
  RenderObjClass* b = Assets->Create_Render_Obj("sm_dot");
  b->Set_Position(Vector3(100, 0, 0));
  INIClass ini;
  ini.Load_File("galaxy_map_c.ini");
  auto* line = new GalaxyMapLineRObj;
  ReportCapture reports;
  EXPECT_FALSE(line->Build(ini, "InterGateLine", Vector3(1, 0, 0), nullptr, b));
  EXPECT_TRUE(reports.Has("!from"));
  EXPECT_FALSE(line->Build(ini, "NoSuchSection", Vector3(1, 0, 0), a, b));
  EXPECT_TRUE(reports.Has("!texture"));
  ASSERT_TRUE(line->Build(ini, "InterGateLine", Vector3(1, 0, 0), a, b));
  const float limit = GalaxyMapLineRObj::Get_Max_Tile_Factor();
  EXPECT_GT(limit, 0.0f);
  float expected_tiling = 0.0f;
  const int segments = GalaxyMapLineRObj::Segments_For(100.0f, 1.0f, limit, &expected_tiling);
  EXPECT_EQ(line->Get_Num_Points(), segments + 1);
  EXPECT_FLOAT_EQ(line->Peek_Points()[segments].x, 100.0f);
  EXPECT_FLOAT_EQ(line->Get_Texture_Tile_Factor(), expected_tiling);
  EXPECT_FLOAT_EQ(line->Get_Fade_Level(), 0.0f);

  // Fading out from 0.4 reaches 0 after 0.4 seconds and is drawn no more.
  line->Set_Fade_Level(0.4f);
  line->Fade_Out = true;
  EXPECT_TRUE(line->Step_Fade(0.2f));
  EXPECT_NEAR(line->Get_Fade_Level(), 0.2f, 1e-6f);
  EXPECT_TRUE(line->Step_Fade(0.2f));
  EXPECT_NEAR(line->Get_Fade_Level(), 0.0f, 1e-6f);
  EXPECT_FALSE(line->Step_Fade(0.1f));
  // Fading in takes a second and then stays.
  line->Fade_Out = false;
  EXPECT_TRUE(line->Step_Fade(0.6f));
  EXPECT_TRUE(line->Step_Fade(0.6f));
  EXPECT_FLOAT_EQ(line->Get_Fade_Level(), 1.0f);
  line->Release_Ref();
  a->Release_Ref();
  b->Release_Ref();
}

TEST_F(GalaxyMapRender, RebuildsAtMostOnceASecondAndDropsOrphans) {
  ClientGalaxyMapClass map;
  GalaxyMapRenderClass renderer(&map);
  EXPECT_FALSE(renderer.Update_At(false, 1000)) << "an empty map never builds";
  Fill(map);
  // A sector of a system that is not there stays in the map but not in the renderer.
  Feed(map, 5, Sector(9, 9001, 999, "Lost", 5, {0, 0, 0}));
  ReportCapture reports;
  EXPECT_TRUE(renderer.Update_At(false, 2000));
  EXPECT_EQ(renderer.Get_Rebuild_Count(), 1);
  EXPECT_EQ(renderer.Get_System_Count(), 2u);
  EXPECT_EQ(renderer.Get_Sector_Count(), 4u);
  EXPECT_EQ(renderer.Find_Sector(9001), nullptr);
  EXPECT_NE(map.Find_Sector(9001), nullptr);
  EXPECT_TRUE(reports.Has("it == container.end()"));
  EXPECT_EQ(renderer.Get_Gate_Count(), 3u);
  EXPECT_EQ(renderer.Get_Planet_Count(), 1u);

  // Three messages within half a second: nothing until a second has passed, then one rebuild.
  Feed(map, 1, [] { Bytes b; Put_U(b, 3); return b; }());
  EXPECT_FALSE(renderer.Update_At(false, 2200));
  Feed(map, 8, Gate(10, 1002, 1001));
  EXPECT_FALSE(renderer.Update_At(false, 2400));
  Feed(map, 1, [] { Bytes b; Put_U(b, 10); return b; }());
  EXPECT_FALSE(renderer.Update_At(false, 2600));
  EXPECT_TRUE(renderer.Update_At(false, 3000));
  EXPECT_EQ(renderer.Get_Rebuild_Count(), 2);
  EXPECT_EQ(renderer.Find_Sector(1003), nullptr) << "its record left the map";
  EXPECT_EQ(renderer.Get_Sector_Count(), 3u);
  EXPECT_FALSE(renderer.Update_At(false, 3100)) << "nothing changed since";

  // A gate inside Vessa from the known sector 1001 to the planet: an "IntraGateLine" in the planet's
  // colour inverted (the planet is not known: grey 0.35, inverted 0.65). The gate between the systems
  // takes Orin's known colour, a fifth of the way to white.
  GalaxyMapGateRender* intra = renderer.Find_Gate(8);
  ASSERT_NE(intra, nullptr);
  EXPECT_TRUE(intra->Intra);
  EXPECT_NEAR(intra->Peek_Line()->Get_Base_Color().x, 0.65f, 1e-5f);
  EXPECT_NEAR(intra->Peek_Line()->Get_Width(), 0.25f, 1e-5f) << "the intra-system section";
  GalaxyMapGateRender* inter = renderer.Find_Gate(6);
  ASSERT_NE(inter, nullptr);
  EXPECT_FALSE(inter->Intra);
  EXPECT_NEAR(inter->Peek_Line()->Get_Base_Color().x, 0.2f + 0.8f * 0.2f, 1e-5f);
  EXPECT_NEAR(inter->Peek_Line()->Get_Base_Color().z, 1.0f, 1e-5f);
  EXPECT_NEAR(inter->Peek_Line()->Get_Width(), 0.4f, 1e-5f);
}

TEST_F(GalaxyMapRender, LayoutHomeMarkerAndSpin) {
  ClientGalaxyMapClass map;
  Fill(map);
  GalaxyMapRenderClass renderer(&map);
  SceneClass* scene = new SceneClass;
  CameraClass* camera = new CameraClass;
  renderer.Set_Scene(scene, camera);
  ASSERT_TRUE(renderer.Update_At(false, 5000));
  // Sectors sit at their system's position plus their offset; the dot with them, the label above.
  GalaxyMapSectorRender* orin = renderer.Find_Sector(2001);
  ASSERT_NE(orin, nullptr);
  EXPECT_FLOAT_EQ(orin->Peek_Render_Obj()->Get_Position().x, 40.0f);
  EXPECT_EQ(orin->Peek_Render_Obj()->Peek_Scene(), scene);
  EXPECT_FLOAT_EQ(orin->Peek_Dot()->Get_Position().x, 40.0f);
  // The bounds hold both systems and SystemZoomMinRadius around them.
  EXPECT_LT(renderer.Get_Min_X(), -10.0f);
  EXPECT_GT(renderer.Get_Max_X(), 50.0f);
  EXPECT_NEAR(renderer.Get_Galaxy_Centre().x, (renderer.Get_Min_X() + renderer.Get_Max_X()) / 2, 1e-4f);

  // The home marker goes to a known sector; an unknown id leaves it where it was.
  RenderObjClass* marker = renderer.Peek_Home_Marker();
  ASSERT_NE(marker, nullptr);
  EXPECT_TRUE(renderer.Set_Home_Sector(2001));
  EXPECT_EQ(marker->Peek_Scene(), scene);
  EXPECT_FLOAT_EQ(marker->Get_Position().x, 40.0f);
  EXPECT_FALSE(renderer.Set_Home_Sector(77));
  EXPECT_FLOAT_EQ(marker->Get_Position().x, 40.0f);

  // Between rebuilds the marker and every planet turn 0.01 radian per update, whatever the time.
  GalaxyMapSectorRender* planet = renderer.Find_Sector(1002);
  ASSERT_TRUE(planet->Is_Planet());
  const float marker_turn = marker->Get_Transform().Get_Z_Rotation();
  const float planet_turn = planet->Peek_Render_Obj()->Get_Transform().Get_Z_Rotation();
  EXPECT_FALSE(renderer.Update_At(false, 5001));
  EXPECT_FALSE(renderer.Update_At(false, 9000));
  EXPECT_NEAR(marker->Get_Transform().Get_Z_Rotation() - marker_turn, 0.02f, 1e-4f);
  EXPECT_NEAR(planet->Peek_Render_Obj()->Get_Transform().Get_Z_Rotation() - planet_turn, 0.02f, 1e-4f);

  renderer.Leave_Scene();
  EXPECT_EQ(orin->Peek_Render_Obj()->Peek_Scene(), nullptr);
  EXPECT_EQ(marker->Peek_Scene(), nullptr);
  scene->Release_Ref();
  camera->Release_Ref();
}

TEST_F(GalaxyMapRender, HoverShowsLinesNamesAndFocus) {
  ClientGalaxyMapClass map;
  Fill(map);
  GalaxyMapRenderClass renderer(&map);
  SceneClass* scene = new SceneClass;
  CameraClass* camera = new CameraClass;
  Matrix3x4 above;
  above.Set_Translation(Vector3(0, 0, 100));
  camera->Set_Transform(above);
  renderer.Set_Scene(scene, camera);
  ASSERT_TRUE(renderer.Update_At(false, 5000));

  // Over Vessa: the system is hovered (pulsing), its inside lines show and the lines between fade out.
  renderer.Mouse_Over_Point(Vector3(0.5f, 0.5f, 0));
  ASSERT_NE(renderer.Peek_Hovered_System(), nullptr);
  EXPECT_EQ(renderer.Peek_Hovered_System()->Peek_System()->HashID, 100u);
  EXPECT_NE(renderer.Peek_Hovered_System()->Peek_Quad()->Get_Pulse_Timer(), 0);
  EXPECT_FALSE(renderer.Find_Gate(8)->Peek_Line()->Fade_Out) << "intra-system line shown";
  EXPECT_TRUE(renderer.Find_Gate(6)->Peek_Line()->Fade_Out) << "inter-system line fades out";
  EXPECT_EQ(renderer.Peek_Hovered_Gate(), nullptr);

  // Zooming in on the hovered system: its sphere, at least SystemZoomMinRadius; out doubles the radius.
  Vector3 centre;
  float radius = 0.0f;
  renderer.Get_Focus_Target(centre, radius, false);
  EXPECT_FLOAT_EQ(radius, 10.0f);
  renderer.Get_Focus_Target(centre, radius, true);
  EXPECT_FLOAT_EQ(radius, 20.0f);

  // Over the sector at (2, -3): hovered, its name placed in the widest gap between its gates.
  renderer.Mouse_Over_Point(Vector3(2.0f, -3.0f, 0));
  GalaxyMapSectorRender* prime = renderer.Peek_Hovered_Sector();
  ASSERT_NE(prime, nullptr);
  EXPECT_EQ(prime->Peek_Sector()->HashID, 1001u);
  EXPECT_FALSE(prime->Peek_Render_Obj()->Is_Hidden());
  EXPECT_TRUE(renderer.Find_Sector(1003)->Peek_Render_Obj()->Is_Hidden()) << "every other sector hides";
  EXPECT_FALSE(renderer.Find_Gate(6)->Peek_Line()->Fade_Out) << "its own lines show";

  // Off the map: no hover; zooming in aims at the cursor with the largest system radius, out at the galaxy.
  renderer.Mouse_Over_Point(Vector3(20.0f, 30.0f, 0));
  EXPECT_FALSE(renderer.Is_Anything_Hovered());
  renderer.Get_Focus_Target(centre, radius, false);
  EXPECT_FLOAT_EQ(centre.x, 20.0f);
  EXPECT_FLOAT_EQ(radius, std::max(renderer.Get_Largest_System_Radius(), 10.0f));
  renderer.Get_Focus_Target(centre, radius, true);
  EXPECT_FLOAT_EQ(centre.x, renderer.Get_Galaxy_Centre().x);
  EXPECT_FLOAT_EQ(radius, renderer.Get_Galaxy_Radius());

  // The gate between the systems runs along y = -3 from x 2 to 40: a point exactly on it is not
  // hovered (distance 0), a point half a unit off is.
  renderer.Mouse_Over_Point(Vector3(25.0f, -3.0f, 0));
  EXPECT_EQ(renderer.Peek_Hovered_Gate(), nullptr);
  renderer.Mouse_Over_Point(Vector3(25.0f, -2.5f, 0));
  GalaxyMapGateRender* gate = renderer.Peek_Hovered_Gate();
  ASSERT_NE(gate, nullptr);
  EXPECT_FALSE(gate->Intra);
  EXPECT_FALSE(gate->HighlightFrom);
  // Moving along it away from the to end moves the inverted colour to the from end.
  const uint32_t to_hash = gate->To->Peek_Sector()->HashID;
  const float away = to_hash == 2001 ? 20.0f : 30.0f;
  renderer.Mouse_Over_Point(Vector3(away, -2.5f, 0));
  EXPECT_EQ(renderer.Peek_Hovered_Gate(), gate);
  EXPECT_TRUE(gate->HighlightFrom);
  renderer.Get_Focus_Target(centre, radius, true);
  EXPECT_NEAR(centre.x, 21.0f, 1e-4f) << "zooming out over a gate: the middle of its ends";
  EXPECT_NEAR(radius, std::hypot(38.0f, 3.0f) / 2.0f, 1e-4f);

  // The home sector's system becomes the hovered one for the home view.
  renderer.Set_Home_Sector(2001);
  ASSERT_TRUE(renderer.Get_Home_Focus_Target(centre, radius));
  EXPECT_NEAR(centre.x, 40.0f, 2.0f) << centre.y << " r " << radius;
  renderer.Clear_Hover();
  EXPECT_FALSE(renderer.Is_Anything_Hovered());
  renderer.Leave_Scene();
  scene->Release_Ref();
  camera->Release_Ref();
}

// A sector's name goes into the widest gap between its gates: with gates at 0, 90 and 180 degrees the
// first of the two widest gaps (from -180 to 0) is taken, its middle at -90 degrees.
TEST_F(GalaxyMapRender, SectorNamesSitInTheWidestGap) {
  ClientGalaxyMapClass map;
  Feed(map, 3, Sync(1, 0));
  Feed(map, 4, System(0, 100, "Hub", {1, 1, 1}, {0, 0, 0}));
  Feed(map, 5, Sector(1, 1, 100, "Centre", 5, {0, 0, 0}));
  Feed(map, 5, Sector(2, 2, 100, "East", 5, {10, 0, 0}));
  Feed(map, 5, Sector(3, 3, 100, "North", 5, {0, 10, 0}));
  Feed(map, 5, Sector(4, 4, 100, "West", 5, {-10, 0, 0}));
  Feed(map, 5, Sector(5, 5, 100, "Alone", 5, {0, -20, 0}));
  Feed(map, 8, Gate(6, 1, 2));
  Feed(map, 8, Gate(7, 1, 3));
  Feed(map, 8, Gate(8, 1, 4));
  GalaxyMapRenderClass renderer(&map);
  SceneClass* scene = new SceneClass;
  CameraClass* camera = new CameraClass;
  renderer.Set_Scene(scene, camera);
  ASSERT_TRUE(renderer.Update_At(false, 5000));
  GalaxyMapSectorRender* centre = renderer.Find_Sector(1);
  centre->Set_State(true, true, true, true);
  FontSys* label = centre->Peek_Label();
  const Vector3 at = label->Get_Transform().Get_Translation();
  EXPECT_NEAR(at.x, 0.0f, 1e-4f);
  EXPECT_NEAR(at.y, -2.0f, 1e-4f) << "2 units below";
  EXPECT_NEAR(label->Get_Transform().Get_Z_Rotation(), -PI / 2, 1e-4f);
  EXPECT_EQ(label->Get_Entry().Justify[0], 0);
  EXPECT_EQ(label->Get_Entry().Justify[1], FontSys::JUSTIFY_LEFT) << "anchored (0, 3)";
  EXPECT_EQ(label->Peek_Scene(), scene);
  // Without gates: 2 units above, centred, not turned.
  GalaxyMapSectorRender* alone = renderer.Find_Sector(5);
  alone->Set_State(true, true, true, true);
  EXPECT_NEAR(alone->Peek_Label()->Get_Transform().Get_Translation().y, -18.0f, 1e-4f);
  EXPECT_EQ(alone->Peek_Label()->Get_Entry().Justify[0], FontSys::JUSTIFY_BOTTOM);
  EXPECT_EQ(alone->Peek_Label()->Get_Entry().Justify[1], 0);
  EXPECT_NEAR(alone->Peek_Label()->Get_Transform().Get_Z_Rotation(), 0.0f, 1e-5f);
  renderer.Leave_Scene();
  scene->Release_Ref();
  camera->Release_Ref();
}
