// A picture inside a window drawn headless through the OpenGL device: a model in the picture's own scene
// fills the frame's rectangle and nothing outside it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/Client/hud/pip_scene.h"
#include "app/Client/interface/interface_scene.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8wrapper.h"
#include "platform/d3d8/d3d8.h"
#include "tests/app/Client/screens/ui_model_util.h"
#include "tests/app/Client/world/rs_fixtures.h"
#include "tests/support/interface_pixels.h"

namespace {

// One layout unit a pixel.
constexpr int PIP_WIDTH = 640;
constexpr int PIP_HEIGHT = 480;

class PictureInWindowPixels : public rstest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, PIP_WIDTH, PIP_HEIGHT, 32, 1), 0);
    ASSERT_TRUE(View.Init());
  }
  void TearDown() override {
    View.Shutdown();
    QF3D::Shutdown();
    WorldTest::TearDown();
  }
  // A box that glows in one colour whatever the light.
  void Write_Glowing_Box(const std::string& name, Vec3 size, Q3DColor colour) {
    Q3DModel model;
    model.Name = name;
    model.Tree = Q3DTree(name);
    Q3DMesh box = Make_Box({0, 0, 0}, size);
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
  }
  // The view's interface pass, read back before the frame is shown.
  void Draw() {
    pixels::Draw_Interface(View, Frame, PIP_WIDTH, PIP_HEIGHT, Now, "pip_in_window");
  }

  UIViewClass View;
  pixels::Frame Frame{PIP_WIDTH, PIP_HEIGHT};
};

}  // namespace

TEST_F(PictureInWindowPixels, TheModelShowsInsideTheFramesRectangleOnly) {
  // A wide backdrop that overfills the picture, and a small box in front of it at the picture's centre.
  Write_Glowing_Box("PIPBOX", {40, 40, 1}, {255, 40, 0});
  Write_Glowing_Box("PIPDOT", {2, 2, 1}, {0, 255, 0});
  Load_Model("PIPBOX");
  Load_Model("PIPDOT");
  RenderObjClass* box = Assets->Create_Render_Obj("PIPBOX");
  RenderObjClass* dot = Assets->Create_Render_Obj("PIPDOT");
  ASSERT_NE(box, nullptr);
  ASSERT_NE(dot, nullptr);
  dot->Set_Position(Vector3(0, 0, 1));

  // The frame: layout x -240..-80, y 60..180, that is pixels 80..240 across and 60..180 down.
  auto* frame = new uitest::TestModel("frame");
  frame->Center = Vector3(-160, 120, 0);
  frame->Extent = Vector3(80, 60, 1);
  PIPSceneClass picture(nullptr);
  ASSERT_TRUE(picture.Set_Viewport(frame, false));
  Matrix3x4 look;
  look.Camera_Look_At(Vector3(0, 0, 10), Vector3(0, 0, 0), 0.0f);
  picture.Peek_Camera()->Set_Transform(look);
  picture.Peek_Camera()->Set_Clip_Planes(1.0f, 100.0f);
  picture.Peek_Scene()->Add_Render_Object(box);
  picture.Peek_Scene()->Add_Render_Object(dot);
  {
    LocalInterfaceSort sort(&View, true);
    ASSERT_TRUE(picture.Add_To_View(&View, 1000, 5));
  }
  Draw();

  const pixels::Rgb glow{255, 40, 0}, clear{0, 0, 0}, dot_colour{0, 255, 0};
  // The small box: 2 units seen from 8.5 through a picture 160 pixels and 8.5 units wide there, about
  // 38 pixels square around the picture's centre (160, 120), not the screen's.
  for (auto [x, y] : {std::pair{160, 120}, std::pair{146, 106}, std::pair{174, 134}})
    pixels::Expect(Frame.At(x, y), dot_colour, ("small box " + std::to_string(x) + "," + std::to_string(y)).c_str());
  pixels::Expect(Frame.At(320, 240), clear, "the screen's centre");
  // The backdrop inside, near each corner and beside the small box.
  for (auto [x, y] : {std::pair{83, 63}, std::pair{236, 63}, std::pair{83, 176}, std::pair{236, 176}, std::pair{200, 120}})
    pixels::Expect(Frame.At(x, y), glow, ("inside " + std::to_string(x) + "," + std::to_string(y)).c_str());
  // Just outside each edge, and elsewhere on the screen.
  for (auto [x, y] : {std::pair{76, 120}, std::pair{244, 120}, std::pair{160, 56}, std::pair{160, 184},
                      std::pair{400, 300}, std::pair{600, 20}})
    pixels::Expect(Frame.At(x, y), clear, ("outside " + std::to_string(x) + "," + std::to_string(y)).c_str());

  picture.Remove_From_View();
  picture.Peek_Scene()->Remove_Render_Object(box);
  picture.Peek_Scene()->Remove_Render_Object(dot);
  box->Release_Ref();
  dot->Release_Ref();
  frame->Release_Ref();
}
