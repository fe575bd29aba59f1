// The loading screen drawn headless through the OpenGL device: the galaxy model's plate fills the
// screen, the destination marker glows on its system and the source marker on the other one.

#include <gtest/gtest.h>

#include <string>

#include "app/Client/interface/interface_scene.h"
#include "app/Client/views/loadingview.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8wrapper.h"
#include "platform/d3d8/d3d8.h"
#include "tests/app/Client/world/rs_fixtures.h"
#include "tests/support/interface_pixels.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
int TaskToken = 0;

class LoadingViewPixels : public rstest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    PreviousViews = Get_Client_View_Hooks();
    Set_Client_View_Hooks(ClientViewHooks{});
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, WIDTH, HEIGHT, 32, 1), 0);
  }
  void TearDown() override {
    QF3D::Shutdown();
    Set_Client_View_Hooks(PreviousViews);
    WorldTest::TearDown();
  }
  // A flat box glowing in one colour whatever the light, on a tree with the bones at their places.
  void Write_Glowing(const std::string& name, Vec3 centre, Vec3 size, Q3DColor colour,
                     const std::vector<std::pair<std::string, Vec3>>& bones = {}) {
    Q3DModel model;
    model.Name = name;
    model.Tree = Q3DTree(name);
    for (const auto& [bone, at] : bones) model.Tree.Add(bone, 0, at);
    Q3DMesh box = Make_Box(centre, size);
    box.Name = "BODY";
    box.Container = name;
    Q3DVertexMaterial glow;
    glow.Name = "glow";
    glow.Diffuse = {0, 0, 0};
    glow.Ambient = {0, 0, 0};
    glow.Emissive = colour;
    box.Materials = {glow};
    model.Add_Part(box);
    ByteVector bytes;
    std::string error;
    ASSERT_TRUE(Encode_Model(model, bytes, &error)) << error;
    Folder.Write_Bytes(name + ".Q3D", bytes);
    Load_Model(name);
  }
  void Draw(LoadingView& view) {
    pixels::Draw_Interface(view, Frame, WIDTH, HEIGHT, Now, "loading_view");
  }

  ClientViewHooks PreviousViews;
  pixels::Frame Frame{WIDTH, HEIGHT};
};

}  // namespace

TEST_F(LoadingViewPixels, TheMarkersGlowOnTheirSystems) {
  // The plate covers the layout (one unit a pixel, origin at the centre); the systems lie left and
  // right of the centre.
  Write_Glowing("map_load00", {0, 0, -5}, {700, 520, 1}, {20, 24, 60},
                {{"Home_System", {-160, 0, 0}}, {"Far_System", {160, 80, 0}}});
  Write_Glowing("map_select", {0, 0, 0}, {24, 24, 2}, {60, 255, 90});
  Write_Glowing("map_from", {0, 0, 0}, {16, 16, 2}, {80, 140, 255});

  LoadingView view(&TaskToken);
  ASSERT_TRUE(view.Init());
  view.Prepare("Alpha", "Home System", "Beta", "Far System");
  ASSERT_TRUE(view.Is_Active());
  Draw(view);

  const pixels::Rgb plate{20, 24, 60}, dest{60, 255, 90}, source{80, 140, 255};
  // Layout (x, y up) to pixels: (320 + x, 240 - y).
  pixels::Expect(Frame.At(480, 160), dest, "destination marker on Far_System");
  pixels::Expect(Frame.At(160, 240), source, "source marker on Home_System");
  for (auto [x, y] : {std::pair{320, 240}, std::pair{20, 20}, std::pair{620, 460}, std::pair{480, 200}})
    pixels::Expect(Frame.At(x, y), plate, ("plate " + std::to_string(x) + "," + std::to_string(y)).c_str());

  view.Clear();
  view.Shutdown();
}
