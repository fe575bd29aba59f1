// The galaxy map and the loading screen's route line drawn headless through the OpenGL device: the map's
// picture shows a system's glowing quad in the system's colour with its sectors on it, and the route line
// runs red between the loading screen's two markers once it has faded in.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Client/hud/galaxy_map_pip.h"
#include "app/Client/hud/galaxy_map_render.h"
#include "app/Client/hud/galaxy_map_robj.h"
#include "app/Client/interface/dynamesh_draw.h"
#include "app/Client/interface/font_database.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/shared/combo_ffactory.h"
#include "app/Client/views/loadingview.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8wrapper.h"
#include "platform/d3d8/d3d8.h"
#include "tests/app/Client/hud/galaxy_map_fixture.h"
#include "tests/app/Client/screens/ui_model_util.h"
#include "tests/support/interface_pixels.h"

using namespace galaxytest;

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
int TaskToken = 0;

class GalaxyMapPixels : public GalaxyWorld {
 protected:
  void SetUp() override {
    GalaxyWorld::SetUp();
    PreviousViews = Get_Client_View_Hooks();
    Set_Client_View_Hooks(ClientViewHooks{});
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, WIDTH, HEIGHT, 32, 1), 0);
  }
  void TearDown() override {
    QF3D::Shutdown();
    Set_Client_View_Hooks(PreviousViews);
    GalaxyWorld::TearDown();
  }
  // The pixel of a map point as the picture's camera sees it (the picture fills the screen).
  static std::pair<int, int> Pixel_Of(CameraClass* camera, const Vector3& point) {
    Vector3 p;
    camera->Project(p, point);
    return {int((p.x + 1.0f) * 0.5f * WIDTH), int((1.0f - p.y) * 0.5f * HEIGHT)};
  }
  ClientViewHooks PreviousViews;
  pixels::Frame Frame{WIDTH, HEIGHT};
};

}  // namespace

TEST_F(GalaxyMapPixels, TheMapShowsASystemInItsColourWithItsSectors) {
  ClientGalaxyMapClass map;
  Fill(map);
  UIViewClass view;
  ASSERT_TRUE(view.Init());
  {
    GalaxyMapPIPClass pip(nullptr, &map);
    auto* frame = new uitest::TestModel("frame");
    frame->Center = Vector3(0, 0, 0);
    frame->Extent = Vector3(320, 240, 1);
    ASSERT_TRUE(pip.Set_Viewport(frame, false));
    pip.Peek_Camera()->Set_Clip_Planes(0.01f, 1000.0f);
    GalaxyMapRenderClass* renderer = pip.Peek_Renderer();
    // As the window's activation does: the renderer takes the picture's scene and builds on its first
    // frame.
    renderer->Set_Scene(pip.Peek_Scene(), pip.Peek_Camera());
    pip.Update_Frame(16);
    ASSERT_EQ(renderer->Get_Rebuild_Count(), 1);
    renderer->Set_Home_Sector(1003);
    // Straight down on Vessa from 30 units: its quad spans x -3.5 .. 5.5, y -5.5 .. 4.5.
    pip.Get_Current().Transform = Matrix3x4();
    pip.Get_Current().Transform.Set_Translation(Vector3(1, 0, 0));
    pip.Get_Current().Zoom = 30.0f;
    pip.Get_Current().Apply(pip.Peek_Camera());
    {
      LocalInterfaceSort sort(&view, true);
      ASSERT_TRUE(pip.Add_To_View(&view, MapPIPClass::VIEW_BUDGET, 5));
    }
    pixels::Draw_Interface(view, Frame, WIDTH, HEIGHT, Now, "galaxy_map", 70);

    CameraClass* camera = pip.Peek_Camera();
    // The quad between the sectors glows in Vessa's red: red well above green and blue.
    for (Vector3 at : {Vector3(0.5f, -1.0f, 0), Vector3(3.0f, 0.0f, 0), Vector3(-1.0f, -3.0f, 0)}) {
      auto [x, y] = Pixel_Of(camera, at);
      const pixels::Rgb c = Frame.At(x, y);
      EXPECT_GT(c.r, 120) << "quad at " << at.x << "," << at.y;
      EXPECT_GT(c.r, c.g + 60) << "quad at " << at.x << "," << at.y;
      EXPECT_GT(c.r, c.b + 60) << "quad at " << at.x << "," << at.y;
    }
    // The known sector at (2, -3) wears Vessa's colour a fifth of the way to white: bright and red.
    {
      auto [x, y] = Pixel_Of(camera, Vector3(2.0f, -3.0f, 0.3f));
      const pixels::Rgb c = Frame.At(x, y);
      EXPECT_GE(c.r, 240) << "known sector";
      EXPECT_GT(c.g, 40) << "known sector, whitened";
    }
    // Outside the quad: the picture's dark background.
    {
      auto [x, y] = Pixel_Of(camera, Vector3(-9.0f, 8.0f, 0));
      const pixels::Rgb c = Frame.At(x, y);
      EXPECT_LT(c.r + c.g + c.b, 120) << "background";
    }
    pip.Remove_From_View();
    renderer->Leave_Scene();
    frame->Release_Ref();
  }
  view.Shutdown();
}

TEST_F(GalaxyMapPixels, TheLoadingRouteLineRunsBetweenTheMarkers) {
  // The loading screen's plate with bones where the two systems lie.
  {
    Q3DModel model;
    model.Name = "map_load00";
    model.Tree = Q3DTree("map_load00");
    model.Tree.Add("Home_System", 0, {-160, 0, 0});
    model.Tree.Add("Far_System", 0, {160, 0, 0});
    Q3DMesh plate = Make_Box({0, 0, -5}, {700, 520, 1});
    plate.Name = "BODY";
    plate.Container = "map_load00";
    Q3DVertexMaterial glow;
    glow.Name = "glow";
    glow.Diffuse = {0, 0, 0};
    glow.Ambient = {0, 0, 0};
    glow.Emissive = {20, 24, 60};
    plate.Materials = {glow};
    model.Add_Part(plate);
    ByteVector bytes;
    std::string error;
    ASSERT_TRUE(Encode_Model(model, bytes, &error)) << error;
    Folder.Write_Bytes("map_load00.Q3D", bytes);
    Load_Model("map_load00");
  }
  Write_Glowing("map_select", Make_Box({0, 0, 0}, {24, 24, 2}), {60, 255, 90});
  Write_Glowing("map_from", Make_Box({0, 0, 0}, {16, 16, 2}), {80, 140, 255});
  ASSERT_NE(Get_Loading_Route_Line_Hooks().Build, nullptr) << "the galaxy map fills the route line";

  LoadingView view(&TaskToken);
  ASSERT_TRUE(view.Init());
  view.Prepare("Alpha", "Home System", "Beta", "Far System");
  ASSERT_TRUE(view.Is_Active());
  auto* line = dynamic_cast<GalaxyMapLineRObj*>(view.Peek_Route_Line());
  ASSERT_NE(line, nullptr);
  EXPECT_FLOAT_EQ(line->Get_Base_Color().x, 1.0f);
  // The line fades in over a second: draw a little longer than that.
  pixels::Draw_Interface(view, Frame, WIDTH, HEIGHT, Now, "loading_route_line", 70);
  EXPECT_FLOAT_EQ(line->Get_Fade_Level(), 1.0f);

  // Layout (x, y up) to pixels: (320 + x, 240 - y). The line runs from x -160 to 160 along y 0.
  for (int x : {200, 320, 440}) {
    const pixels::Rgb c = Frame.At(x, 240);
    EXPECT_GT(c.r, 200) << "route line at " << x;
    EXPECT_LT(c.g, 80) << "route line at " << x;
  }
  pixels::Expect(Frame.At(320, 200), {20, 24, 60}, "plate beside the line");
  view.Clear();
  view.Shutdown();
}

namespace {

// The same map with the names in the sample set's fonts: the fonts and the radar's screen texts come
// from the sample set, the map's models and settings from the test's folder.
class GalaxyMapNamePixels : public GalaxyMapPixels {
 protected:
  void SetUp() override {
    GalaxyMapPixels::SetUp();
    const std::string folder = std::string(TESS_SAMPLE_DIR) + "/Data/Mixfiles/";
    if (!std::filesystem::exists(folder + "SESSION.MIX")) GTEST_SKIP() << "no sample set in " << TESS_SAMPLE_DIR;
    Sample = std::make_unique<ComboFileFactoryClass>(folder.c_str());
    // As the program's start-up sets the engine: the names draw after the map's models.
    PreviousSortLists = QF3D::Are_Static_Sort_Lists_Enabled();
    QF3D::Enable_Static_Sort_Lists(true);
    PreviousSorting = QF3D::Is_Sorting_Enabled();
    QF3D::Enable_Sorting(false);
    FileFactoryClass* own = TheFileFactory;
    TheFileFactory = Sample.get();
    PreviousDisplay = Set_Font_Display_Size_Hook([](int& w, int& h) {
      w = WIDTH;
      h = HEIGHT;
    });
    Install_Dynamic_Mesh_Draw_Hooks();
    Database = std::make_unique<FontDatabaseClass>();
    FontDatabaseClass::Set_Instance(Database.get());
    Loader = std::make_unique<FontIniLoaderClass>(*Database);
    FontIniLoaderClass::Set_Instance(Loader.get());
    // Held for the whole test: the map's uses of the file find it loaded.
    Loader->Load_Ini("fc_radar.ini");
    TheFileFactory = own;
  }
  void TearDown() override {
    if (Sample != nullptr) {
      Loader->Release_Ini("fc_radar.ini");
      FontIniLoaderClass::Set_Instance(nullptr);
      Loader.reset();
      FontDatabaseClass::Set_Instance(nullptr);
      Database.reset();
      Remove_Dynamic_Mesh_Draw_Hooks();
      Set_Font_Display_Size_Hook(PreviousDisplay);
      QF3D::Enable_Static_Sort_Lists(PreviousSortLists);
      QF3D::Enable_Sorting(PreviousSorting);
    }
    GalaxyMapPixels::TearDown();
  }
  // Pixels of a box (screen pixels, top left and size) that pass the test.
  template <class Test>
  int Count(int x0, int y0, int w, int h, Test test) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(HEIGHT, y0 + h); ++y)
      for (int x = std::max(0, x0); x < std::min(WIDTH, x0 + w); ++x) n += test(Frame.At(x, y)) ? 1 : 0;
    return n;
  }
  std::unique_ptr<ComboFileFactoryClass> Sample;
  bool PreviousSortLists = false;
  bool PreviousSorting = true;
  FontDisplaySizeType PreviousDisplay = nullptr;
  std::unique_ptr<FontDatabaseClass> Database;
  std::unique_ptr<FontIniLoaderClass> Loader;
};

}  // namespace

TEST_F(GalaxyMapNamePixels, SystemAndSectorNamesShowInTheSampleFonts) {
  ClientGalaxyMapClass map;
  Fill(map);
  UIViewClass view;
  ASSERT_TRUE(view.Init());
  {
    GalaxyMapPIPClass pip(nullptr, &map);
    auto* frame = new uitest::TestModel("frame");
    frame->Center = Vector3(0, 0, 0);
    frame->Extent = Vector3(320, 240, 1);
    ASSERT_TRUE(pip.Set_Viewport(frame, false));
    pip.Peek_Camera()->Set_Clip_Planes(0.01f, 1000.0f);
    GalaxyMapRenderClass* renderer = pip.Peek_Renderer();
    renderer->Set_Scene(pip.Peek_Scene(), pip.Peek_Camera());
    pip.Update_Frame(16);
    ASSERT_EQ(renderer->Get_Rebuild_Count(), 1);
    // Straight down on Vessa from 30 units, the cursor over its sector at (2, -3).
    pip.Get_Current().Transform = Matrix3x4();
    pip.Get_Current().Transform.Set_Translation(Vector3(1, 0, 0));
    pip.Get_Current().Zoom = 30.0f;
    pip.Get_Current().Apply(pip.Peek_Camera());
    renderer->Mouse_Over_Point(Vector3(2.0f, -3.0f, 0));
    ASSERT_NE(renderer->Peek_Hovered_Sector(), nullptr);
    {
      LocalInterfaceSort sort(&view, true);
      ASSERT_TRUE(pip.Add_To_View(&view, MapPIPClass::VIEW_BUDGET, 5));
    }
    pixels::Draw_Interface(view, Frame, WIDTH, HEIGHT, Now, "galaxy_map_names", 70);
    // The hovered sector's name in its colour inverted (Vessa's red turned cyan) below it in the widest
    // gap between its gates; the names of the gates' far ends along their lines: Orin's in Orin's blue
    // right of the system.
    const auto cyan = [](const pixels::Rgb& c) { return c.g > 100 && c.b > 100 && c.r < 60; };
    const auto blue = [](const pixels::Rgb& c) { return c.b > 150 && c.r < 140 && c.g < 160; };
    EXPECT_GE(Count(240, 345, 100, 135, cyan), 60) << "Vessa Prime";
    EXPECT_GE(Count(435, 275, 90, 40, blue), 40) << "Orin Gate";
    EXPECT_EQ(Count(0, 0, 200, 140, cyan) + Count(0, 0, 200, 140, blue), 0) << "nothing in the empty corner";

    // The cursor off every system: no sector names; the systems' names show.
    renderer->Mouse_Over_Point(Vector3(-9.0f, 8.0f, 0));
    EXPECT_EQ(renderer->Peek_Hovered_Sector(), nullptr);
    pixels::Draw_Interface(view, Frame, WIDTH, HEIGHT, Now, "galaxy_map_system_names", 70);
    // The system's glow between its sectors, drawn after the background (the program draws without the
    // sorting renderer: the quad, which writes no depth, goes with the sorted objects).
    for (Vector3 at : {Vector3(0.5f, -1.0f, 0), Vector3(-1.0f, -3.0f, 0)}) {
      auto [x, y] = Pixel_Of(pip.Peek_Camera(), at);
      const pixels::Rgb c = Frame.At(x, y);
      EXPECT_GT(c.r, 120) << "quad at " << at.x << "," << at.y;
      EXPECT_GT(c.r, c.b + 60) << "quad at " << at.x << "," << at.y;
    }
    // Vessa's name in Vessa's red under the system, in letters (not a block).
    const auto red = [](const pixels::Rgb& c) { return c.r > 150 && c.g < 90 && c.b < 90; };
    const int name = Count(195, 355, 250, 70, red);
    EXPECT_GE(name, 300) << "Vessa";
    EXPECT_LT(name, 250 * 70 / 2) << "Vessa is letters";
    pip.Remove_From_View();
    renderer->Leave_Scene();
    frame->Release_Ref();
  }
  view.Shutdown();
}
