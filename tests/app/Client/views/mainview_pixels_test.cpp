// The main view's layers drawn headless through the OpenGL device: a backdrop, stars, an orbital
// body and a world object, each a flat card of its own colour at a distance inside its pass's clip
// range, nested so that each shows as a ring around the next. The depth slices decide what covers
// what: the world over the orbital over the stars over the backdrop; with the swapped backdrop the
// backdrop, drawn after the stars at the same pinned depth, covers them.

#include <gtest/gtest.h>

#include "engine/core/nullobj.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/aabox.h"
#include "engine/math/matrix4.h"
#include "engine/math/sphere.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/vertmat.h"
#include "app/Client/interface/interface_scene.h"
#include "mainview_fixture.h"
#include "tests/support/pixel_frame.h"
#include "tests/support/pixel_pictures.h"

namespace {

using mainviewtest::MainViewTest;

constexpr int WIDTH = 320, HEIGHT = 240;

// A square card facing the camera at the distance, its half size a share of the distance; or, for a
// camera placed elsewhere, a square of the half size in the plane z of the world.
class ColourCard : public NullRenderObjClass {
 public:
  ColourCard(float distance, float share, uint32_t colour) : Z(-distance), Half(distance * share), Colour(colour) {}
  struct InPlane {
    float Z, Half;
  };
  ColourCard(InPlane plane, uint32_t colour) : Z(plane.Z), Half(plane.Half), Colour(colour) {}
  void Render(RenderContextClass&) override {
    const float h = Half;
    static constexpr float CORNERS[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    static constexpr uint16_t ORDER[6] = {0, 1, 2, 0, 2, 3};
    VertexBufferLockClass vertices(BUFFER_TYPE_DYNAMIC_DX8, 0x252u, 4);
    {
      VertexBufferLockClass::WriteLockClass lock(&vertices);
      VertexFormatXYZNDUV2* out = lock.Get_Formatted_Vertex_Array();
      for (int i = 0; i < 4; ++i) {
        out[i] = VertexFormatXYZNDUV2{};
        out[i].x = CORNERS[i][0] * h;
        out[i].y = CORNERS[i][1] * h;
        out[i].z = Z;
        out[i].diffuse = 0xFF000000u | Colour;
      }
    }
    IndexBufferLockClass indices(BUFFER_TYPE_DYNAMIC_DX8, 6);
    {
      IndexBufferLockClass::WriteLockClass lock(&indices);
      for (int i = 0; i < 6; ++i) lock.Get_Index_Array()[i] = ORDER[i];
    }
    ShaderClass shader = ShaderClass::Preset_Opaque_Untextured;
    shader.Set_Cull_Back_Faces(0);
    shader.Set_Fog_Mode(0);
    VertexMaterialClass* material = VertexMaterialClass::Get_Preset(VertexMaterialClass::PRESET_VERTEX_COLOR);
    DX8Wrapper::Set_Material(material);
    if (material != nullptr) material->Release_Ref();
    DX8Wrapper::Set_Shader(shader.Get_Bits());
    DX8Wrapper::Set_Texture(0, nullptr);
    DX8Wrapper::Set_Transform(D3DTS_WORLD, Matrix4());
    DX8Wrapper::Set_Dynamic_Index_Buffer(indices, 0);
    DX8Wrapper::Set_Dynamic_Vertex_Buffer(vertices);
    DX8Wrapper::Draw_Triangles(0, 2, 0, 4);
  }
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override { sphere = SphereClass(Vector3(0, 0, 0), 1.0e6f); }
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override {
    box = AlignedBoxClass(Vector3(0, 0, 0), Vector3(1.0e6f, 1.0e6f, 1.0e6f));
  }

 private:
  float Z, Half;
  uint32_t Colour;
};

// In the scene drawn last before the frame is presented, it reads the back buffer.
class FrameGrabber : public NullRenderObjClass {
 public:
  explicit FrameGrabber(pixels::Frame* frame) : Target(frame) {}
  void Render(RenderContextClass&) override { Grabbed = Target->Read(); }
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override { sphere = SphereClass(Vector3(0, 0, 0), 1.0e6f); }
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override {
    box = AlignedBoxClass(Vector3(0, 0, 0), Vector3(1.0e6f, 1.0e6f, 1.0e6f));
  }
  bool Grabbed = false;

 private:
  pixels::Frame* Target;
};

class MainViewPixels : public MainViewTest {
 protected:
  void Add(SceneClass* scene, float distance, float share, uint32_t colour) {
    auto* card = new ColourCard(distance, share, colour);
    scene->Add_Render_Object(card);
    card->Release_Ref();
  }
  pixels::Frame Draw(const char* name) {
    pixels::Frame frame(WIDTH, HEIGHT);
    auto* grabber = new FrameGrabber(&frame);
    View->Get_Top_Scene()->Add_Render_Object(grabber);
    EXPECT_EQ(View->Render_Frame(), 0);
    EXPECT_TRUE(grabber->Grabbed);
    grabber->Remove();
    grabber->Release_Ref();
    pixels::Keep_Picture(frame, WIDTH, HEIGHT, name);
    return frame;
  }
};

TEST_F(MainViewPixels, LayersNestBackdropStarsOrbitalAndWorld) {
  Start(true, WIDTH, HEIGHT);
  Session->Set_Mode(MainView::MODE_SPACE);
  // Inside each pass's clip range: backdrop 20..100000, stars 50..150, the sky (no orbitals loaded:
  // about 0.7..1), the world 1..5000.
  Add(View->Get_Backdrop_Scene(), 1000.0f, 10.0f, 0x0000C0u);  // blue, the whole screen
  Add(View->Get_Star_Scene(), 100.0f, 0.35f, 0xC0C0C0u);       // grey
  Add(View->Get_Orbital_Scene(), 0.9f, 0.235f, 0xC0C000u);     // yellow
  Add(View->Get_World_Scene(), 10.0f, 0.118f, 0xC00000u);      // red
  const int cy = HEIGHT / 2;
  // Sample points from the edge to the centre, one in each ring.
  const int xs[4] = {4, 60, 100, WIDTH / 2};

  pixels::Frame frame = Draw("main_view_layers");
  pixels::Expect(frame.At(xs[0], cy), {0, 0, 192}, "backdrop");
  pixels::Expect(frame.At(xs[1], cy), {192, 192, 192}, "stars over the backdrop");
  pixels::Expect(frame.At(xs[2], cy), {192, 192, 0}, "orbital over the stars");
  pixels::Expect(frame.At(xs[3], cy), {192, 0, 0}, "world over the orbital");

  // Swapped: the backdrop comes after the stars and, at the same pinned depth, covers them.
  Session->Get_Server_Parameters().SwapBackdrop = true;
  frame = Draw("main_view_layers_swapped");
  pixels::Expect(frame.At(xs[1], cy), {0, 0, 192}, "backdrop over the stars");
  pixels::Expect(frame.At(xs[2], cy), {192, 192, 0}, "orbital still over the backdrop");
  pixels::Expect(frame.At(xs[3], cy), {192, 0, 0}, "world on top");
}

// The interface draws over whatever the world and the bridge left in the depth buffer: a ship right
// in front of the camera lies nearer in its slice than the windows' faces lie in the interface
// camera's, yet a window over it shows whole.
TEST_F(MainViewPixels, TheInterfaceShowsOverANearWorldObject) {
  Start(true, WIDTH, HEIGHT);
  Session->Set_Mode(MainView::MODE_SPACE);
  Add(View->Get_World_Scene(), 1.02f, 2.0f, 0xC00000u);  // red, the whole screen, just past the near plane
  {
    // A window's face in the layout plane (z 0) of the interface camera, 80 by 80 of its 640 by 480 units.
    LocalInterfaceSort front(static_cast<ViewClass*>(View), true);
    auto* window = new ColourCard(ColourCard::InPlane{0.0f, 40.0f}, 0x00C000u);
    View->Get_Interface_Scene()->Add_Render_Object(window);
    window->Release_Ref();
  }
  const pixels::Frame frame = Draw("main_view_interface_over_world");
  pixels::Expect(frame.At(WIDTH / 2, HEIGHT / 2), {0, 192, 0}, "the window over the ship");
  pixels::Expect(frame.At(WIDTH / 2 + 15, HEIGHT / 2 - 15), {0, 192, 0}, "inside the window's corner");
  pixels::Expect(frame.At(WIDTH / 2 + 30, HEIGHT / 2), {192, 0, 0}, "the ship beside the window");
}

}  // namespace
