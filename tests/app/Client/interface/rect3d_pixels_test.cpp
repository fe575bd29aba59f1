// Rectangles drawn headless as dynamic meshes through the OpenGL device, in their vertex colours
// and layout units (640 x 480 over the whole target, origin at the centre, y up).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/Client/interface/dynamesh_draw.h"
#include "app/Client/interface/rect3d.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8hooks.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/qfmath.h"
#include "engine/mesh/dynamesh.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/vertmat.h"
#include "platform/d3d8/d3d8.h"
#include "tests/support/pixel_frame.h"

namespace {

// 800 / 640 and 600 / 480 are both 1.25, so a layout unit covers the same number of pixels across
// and down.
constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;

// Brings up the engine on the OpenGL-backed device instead of a recording one, so the tests can
// read back real pixels.
class Rect3DPixels : public ::testing::Test {
 protected:
  // The hook tables are emptied before the shader and material hooks go in, since resetting them
  // later would wipe those out. The engine and its resolution come next, and the mesh drawing
  // hooks last.
  void SetUp() override {
    if (!QFMath::Is_Initialized()) QFMath::Init();
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
    ShaderClass::Install_Hooks();
    VertexMaterialClass::Install_Hooks();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, WIDTH, HEIGHT, 32, 1), 0);
    Install_Dynamic_Mesh_Draw_Hooks();
    Camera = new CameraClass;
    Context = new RenderContextClass(*Camera);
  }
  // Undoes SetUp backwards: the context was built on the camera and goes before it, and the
  // drawing hooks are removed while the engine is still up.
  void TearDown() override {
    delete Context;
    Camera->Release_Ref();
    Remove_Dynamic_Mesh_Draw_Hooks();
    QF3D::Shutdown();
    VertexMaterialClass::Remove_Hooks();
    ShaderClass::Remove_Hooks();
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
  }
  // Clears to blue, which is why the points outside a rectangle are expected blue. The pixels are
  // read before End_Render, while the frame just drawn is still in the target.
  void Draw(Rect3DClass& rect) {
    QF3D::Begin_Render(true, true, Vector3(0, 0, 1));
    rect.Render(*Context);
    ASSERT_TRUE(Pixels.Read());
    QF3D::End_Render(true);
  }
  pixels::Rgb At(int x, int y) const { return Pixels.At(x, y); }

  CameraClass* Camera = nullptr;
  RenderContextClass* Context = nullptr;
  pixels::Frame Pixels{WIDTH, HEIGHT};
};

using pixels::Expect;

}  // namespace

TEST_F(Rect3DPixels, RectangleInItsColourWhereItsLayoutUnitsPlaceIt) {
  // Layout x 100..140, y 40..0: pixels 525..575 across, 250..300 down (1.25 pixels a unit).
  auto* rect = new Rect3DClass(Vector4(0, 1, 0, 1), 100.0f, 40.0f, 40.0f, 40.0f);
  Draw(*rect);
  // The four outer points each lie 5 pixels beyond an edge, so an error in place or size of more
  // than that shows up.
  Expect(At(550, 275), {0, 255, 0}, "inside");
  Expect(At(520, 275), {0, 0, 255}, "left of it");
  Expect(At(580, 275), {0, 0, 255}, "right of it");
  Expect(At(550, 245), {0, 0, 255}, "above it");
  Expect(At(550, 305), {0, 0, 255}, "below it");
  // Moved and recoloured, drawn again from the same scratch mesh.
  rect->Set_Rect(-140.0f, 0.0f, 40.0f, 40.0f);
  rect->Set_Color(Vector4(1, 0, 0, 1));
  // Layout x -140..-100 and y 0..-40 become pixels 225..275 across and 300..350 down, with (250,
  // 325) in the middle. The frame is cleared again, so the old place turns blue.
  Draw(*rect);
  Expect(At(250, 325), {255, 0, 0}, "moved");
  Expect(At(550, 275), {0, 0, 255}, "where it was");
  rect->Release_Ref();
}

TEST_F(Rect3DPixels, TheScenesViewAndProjectionComeBackAfterTheRectangle) {
  Matrix4 projection;
  // One odd value in each matrix, 0.5 here and 3 in the view, marks them as the scene's own, so
  // that matrices left behind by the rectangle would be noticed.
  projection.Row[0] = {0.5f, 0.0f, 0.0f, 0.0f};
  Matrix4 view;
  view.Row[0].w = 3.0f;
  auto* rect = new Rect3DClass(Vector4(0, 1, 0, 1), 100.0f, 40.0f, 40.0f, 40.0f);
  QF3D::Begin_Render(true, true, Vector3(0, 0, 1));
  DX8Wrapper::Set_Projection(projection, 1.0f, 100.0f);
  DX8Wrapper::Set_Transform(D3DTS_PROJECTION, projection);
  DX8Wrapper::Set_Transform(D3DTS_VIEW, view);
  rect->Render(*Context);
  Matrix4 after_view;
  DX8Wrapper::Get_Transform(D3DTS_VIEW, after_view);
  EXPECT_EQ(after_view, view);
  // The projection is read from the device itself, not from the wrapper. Diagonal elements are
  // compared because they stay in place if the matrix is transposed on its way there.
  D3DMATRIX device{};
  DX8Wrapper::_Get_D3D_Device8()->GetTransform(D3DTS_PROJECTION, &device);
  EXPECT_FLOAT_EQ(device.m[0][0], 0.5f);
  EXPECT_FLOAT_EQ(device.m[1][1], 1.0f);
  QF3D::End_Render(true);
  rect->Release_Ref();
}
