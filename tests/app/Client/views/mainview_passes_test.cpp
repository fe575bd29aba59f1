// The main view's frames on the recording device: each mode's passes with their depth ranges and clip
// distances, the clears, and the budget of the level-of-detail optimizer.

#include <algorithm>
#include <bit>
#include <ostream>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Client/hud/bridge_int.h"
#include "app/Client/hud/session_hud_area.h"
#include "app/Client/world/client_object.h"
#include "engine/core/nullobj.h"
#include "engine/core/rinfo.h"
#include "engine/math/aabox.h"
#include "engine/math/sphere.h"
#include "app/Client/views/mainview_windows.h"
#include "mainview_fixture.h"
#include "tests/support/report_capture.h"
#include "platform/d3d8/d3d8.h"

namespace {

using mainviewtest::MainViewTest;

// One pass as a probe in its scene saw it: the scene, the camera's clip distances and depth range.
struct Pass {
  std::string Scene;
  float Near, Far, ZMin, ZMax;
  bool operator==(const Pass&) const = default;
};
std::vector<Pass>& Passes() {
  static std::vector<Pass> passes;
  return passes;
}
// Where the camera stood for each pass.
std::vector<Vector3>& Pass_Places() {
  static std::vector<Vector3> places;
  return places;
}
std::ostream& operator<<(std::ostream& out, const Pass& p) {
  return out << p.Scene << " clip " << p.Near << ".." << p.Far << " depth " << p.ZMin << ".." << p.ZMax;
}

// Seen from anywhere (a sphere around everything), it notes each draw of its scene.
class PassProbe : public NullRenderObjClass {
 public:
  explicit PassProbe(const char* scene) : Scene(scene) {}
  void Render(RenderContextClass& context) override {
    Pass p{Scene, 0, 0, 0, 0};
    context.Camera.Get_Clip_Planes(p.Near, p.Far);
    context.Camera.Get_Depth_Range(p.ZMin, p.ZMax);
    Passes().push_back(p);
    Pass_Places().push_back(context.Camera.Get_Transform().Get_Translation());
  }
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override { sphere = SphereClass(Vector3(0, 0, 0), 1.0e7f); }
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override {
    box = AlignedBoxClass(Vector3(0, 0, 0), Vector3(1.0e7f, 1.0e7f, 1.0e7f));
  }

 private:
  std::string Scene;
};

// The depth clears of the frame (flags with the depth bit) and whether one cleared the colour.
struct Clears {
  int Depth = 0;
  bool Color = false;
};
Clears Frame_Clears() {
  Clears c;
  for (const std::string& text : wrapper_log::Calls("Clear")) (void)text;
  plat::d3d8::CallLog* log = wrapper_log::Log();
  for (size_t i = 0; i < log->Count(); ++i) {
    if (std::string(log->At(i).Name) != "Clear") continue;
    const uint32_t flags = log->At(i).Args[1];
    if (flags & D3DCLEAR_ZBUFFER) ++c.Depth;
    if (flags & D3DCLEAR_TARGET) c.Color = true;
  }
  return c;
}

// The depth ranges of the viewports the device was given, in order.
std::vector<std::pair<float, float>> Viewport_Depths() {
  std::vector<std::pair<float, float>> out;
  plat::d3d8::CallLog* log = wrapper_log::Log();
  for (size_t i = 0; i < log->Count(); ++i)
    if (std::string(log->At(i).Name) == "SetViewport")
      out.emplace_back(std::bit_cast<float>(log->At(i).Args[4]), std::bit_cast<float>(log->At(i).Args[5]));
  return out;
}

class MainViewPasses : public MainViewTest {
 protected:
  void Start_With_Probes() {
    Start(false);
    Add_Probe(View->Get_Backdrop_Scene(), "backdrop");
    Add_Probe(View->Get_Star_Scene(), "stars");
    Add_Probe(View->Get_Orbital_Scene(), "orbitals");
    Add_Probe(View->Get_World_Scene(), "world");
    Add_Probe(View->Get_Bridge_Scene(), "bridge");
  }
  void Add_Probe(SceneClass* scene, const char* name) {
    auto* probe = new PassProbe(name);
    scene->Add_Render_Object(probe);
    probe->Release_Ref();
  }
  // One frame; the passes it drew.
  std::vector<Pass> Frame() {
    Passes().clear();
    Pass_Places().clear();
    wrapper_log::Log()->Clear();
    EXPECT_EQ(View->Render_Frame(), 0);
    std::vector<Pass> out;
    for (const Pass& p : Passes()) out.push_back(p);
    return out;
  }
};

TEST_F(MainViewPasses, EachModeLayersItsPassesInTheirDepthSlices) {
  Start_With_Probes();
  const float n = 1.0f, f = 5000.0f;
  struct Case {
    int32_t Mode;
    bool Swap, Stars;
    Vector3 Sky;
    std::vector<const char*> Order;
    bool ClearColor;
  };
  const Case cases[] = {
      {MainView::MODE_SPACE, false, true, {0, 0, 0}, {"backdrop", "stars", "orbitals", "world"}, false},
      {MainView::MODE_SPACE, false, false, {0, 0, 0}, {"backdrop", "orbitals", "world"}, false},
      {MainView::MODE_SPACE, true, true, {0, 0, 0}, {"stars", "orbitals", "backdrop", "world"}, true},
      {MainView::MODE_GAS_GIANT, false, true, {0, 0, 0}, {"orbitals", "backdrop", "world"}, false},
  };
  for (const Case& c : cases) {
    Session->Set_Mode(c.Mode);
    Session->Get_Server_Parameters().SwapBackdrop = c.Swap;
    View->ShowStars = c.Stars;
    const std::vector<Pass> passes = Frame();
    std::vector<std::string> order;
    for (const Pass& p : passes) order.push_back(p.Scene);
    EXPECT_EQ(order, std::vector<std::string>(c.Order.begin(), c.Order.end())) << "mode " << c.Mode << " swap " << c.Swap;
    const float sky_near = View->Get_Sky_Near(), sky_far = View->Get_Sky_Far();
    for (const Pass& p : passes) {
      Pass want = p;
      if (p.Scene == "backdrop") {
        want = {p.Scene, 20.0f, 100000.0f, c.Mode == MainView::MODE_GAS_GIANT ? 0.95f : 1.0f,
                c.Mode == MainView::MODE_GAS_GIANT ? 0.975f : 1.0f};
      } else if (p.Scene == "stars") {
        want = {p.Scene, 50.0f, 150.0f, 1.0f, 1.0f};
      } else if (p.Scene == "orbitals") {
        want = {p.Scene, sky_near, sky_far, c.Mode == MainView::MODE_GAS_GIANT ? 0.975f : 0.95f, 1.0f};
      } else if (p.Scene == "world") {
        want = {p.Scene, n, f, 0.0f, 0.95f};
      }
      EXPECT_EQ(p, want) << "mode " << c.Mode << " swap " << c.Swap;
    }
    const Clears clears = Frame_Clears();
    EXPECT_EQ(clears.Depth, 2) << "the depth buffer is cleared as the frame begins and again before the interface";
    EXPECT_EQ(clears.Color, c.ClearColor) << "mode " << c.Mode << " swap " << c.Swap;
    // The camera is left as it was.
    float cn = 0, cf = 0, z0 = 0, z1 = 0;
    Camera->Get_Clip_Planes(cn, cf);
    Camera->Get_Depth_Range(z0, z1);
    EXPECT_EQ(cn, n);
    EXPECT_EQ(cf, f);
    EXPECT_EQ(z0, 0.0f);
    EXPECT_EQ(z1, 1.0f);
  }
}

TEST_F(MainViewPasses, PlanetFramesDrawTheSkyQuadUnlessUnderWater) {
  Start_With_Probes();
  Session->Set_Mode(MainView::MODE_PLANET);
  Session->Get_Server_Parameters().SwapBackdrop = false;
  // No terrain: no frame update; the sky colour stays black, so the stars show.
  std::vector<Pass> passes = Frame();
  std::vector<std::string> order;
  for (const Pass& p : passes) order.push_back(p.Scene);
  EXPECT_EQ(order, (std::vector<std::string>{"stars", "orbitals", "backdrop", "world"}));
  EXPECT_EQ(passes[1].ZMin, 0.96f);
  EXPECT_EQ(passes[2].ZMin, 0.95f);
  EXPECT_EQ(passes[2].ZMax, 0.96f);
  EXPECT_TRUE(Frame_Clears().Color) << "planet frames without a swapped backdrop clear to black";
  // The sky quad: a viewport pinned at 0.96 and two triangles drawn through it.
  const auto depths = Viewport_Depths();
  EXPECT_NE(std::find(depths.begin(), depths.end(), std::make_pair(0.96f, 0.96f)), depths.end());
  EXPECT_FALSE(wrapper_log::Calls("DrawIndexedPrimitive").empty());

  // With the swapped backdrop: backdrop pinned at 1, no colour clear.
  Session->Get_Server_Parameters().SwapBackdrop = true;
  passes = Frame();
  ASSERT_FALSE(passes.empty());
  EXPECT_EQ(passes[0], (Pass{"backdrop", 20.0f, 100000.0f, 1.0f, 1.0f}));
  EXPECT_FALSE(Frame_Clears().Color);
}

TEST_F(MainViewPasses, BudgetIsTheModesBudgetLessTheFixedCost) {
  Start_With_Probes();
  Session->Set_Mode(MainView::MODE_SPACE);
  Frame();
  const float fixed = float(View->Get_Graphics_Settings().PolyBudget) - View->Get_Last_LOD_Budget();
  EXPECT_GE(fixed, 0.0f);
  Session->Set_Mode(MainView::MODE_PLANET);
  Frame();
  EXPECT_FLOAT_EQ(float(View->Get_Graphics_Settings().LandBudget) - View->Get_Last_LOD_Budget(), fixed);
}

// The session's bridge (the HUD's, on a bridge model of the race) is shown in the view's bridge scene:
// it draws last from its camera bone's place, after a depth clear of its own, and the view's camera
// goes back to its own place.
TEST_F(MainViewPasses, TheShownBridgeDrawsAfterADepthClearOfItsOwn) {
  Write_Model("t_i_bridge", {"cam_main", "main_chair"});
  Load_Model("t_i_bridge");
  Start_With_Probes();
  Session->Set_Player_ID(7);
  Session->Add_Object(new ClientObjectClass(Session->Get_Object_Session(), 1, 7));
  SessionBridge* window = Session->Get_Areas().Hud->Create_Bridge(Session.get());
  BridgeInterface* bridge = As_Bridge(window);
  ASSERT_NE(bridge, nullptr);
  bridge->Set_Pilot(0, 1);
  bridge->Set_Scene(View->Get_Bridge_Scene());
  ASSERT_TRUE(window->Is_Shown());
  CameraClass* pilot_camera = new CameraClass;
  window->Update(pilot_camera);  // the session's frame: the bridge's camera follows its bone
  pilot_camera->Release_Ref();
  const Vector3 bridge_place = bridge->Get_Camera_Matrix().Get_Translation();
  Matrix3x4 own = Matrix3x4::Identity;
  own.Set_Translation(Vector3(0.0f, 0.0f, 40.0f));
  Camera->Set_Transform(own);
  ASSERT_FALSE(bridge_place == own.Get_Translation());
  Session->Set_Bridge(window);
  Session->Set_Mode(MainView::MODE_SPACE);

  const std::vector<Pass> passes = Frame();
  ASSERT_FALSE(passes.empty());
  EXPECT_EQ(passes.back(), (Pass{"bridge", 1.0f, 150.0f, 0.0f, 0.95f}));
  EXPECT_EQ(Pass_Places().back(), bridge_place);
  EXPECT_EQ(Frame_Clears().Depth, 3) << "the frame's, the bridge's and the interface's";
  EXPECT_EQ(Camera->Get_Transform().Get_Translation(), own.Get_Translation()) << "the camera's own place comes back";

  // Out of the scene the bridge is not shown and draws nothing.
  bridge->Set_Scene(nullptr);
  for (const Pass& pass : Frame()) EXPECT_NE(pass.Scene, "bridge");
  Session->Set_Bridge(nullptr);
  window->Release_From_Session();
}

TEST_F(MainViewPasses, AnUnknownModeDrawsNothingAndRestoresTheCamera) {
  Start_With_Probes();
  Session->Set_Mode(3);
  Camera->Set_Depth_Range(0.2f, 0.5f);
  ReportCapture reports;
  Passes().clear();
  EXPECT_EQ(View->Render_Frame(), 1);
  EXPECT_TRUE(Passes().empty());
  float z0 = 0, z1 = 0;
  Camera->Get_Depth_Range(z0, z1);
  EXPECT_EQ(z0, 0.0f);
  EXPECT_EQ(z1, 1.0f);
  EXPECT_TRUE(reports.Has("0"));
}

TEST_F(MainViewPasses, TheInitialisingSessionDrawsOnlyTheOverlay) {
  Start_With_Probes();
  Session->Set_Started(false);
  EXPECT_TRUE(Frame().empty());
  EXPECT_EQ(Frame_Clears().Depth, 1) << "nothing under the interface to clear away";
  EXPECT_FALSE(Frame_Clears().Color);
}

}  // namespace
