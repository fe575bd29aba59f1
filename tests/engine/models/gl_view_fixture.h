#pragma once
// A headless OpenGL device of WIDTH x HEIGHT with the mesh library's shader, material and sorting
// hooks and the point renderer's tables, depth sorting on; and the colour of the pixel a point of
// the scene falls on. For the pixel tests of the point, ribbon, line and particle renderers.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/qfmath.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/sortingrenderer.h"
#include "engine/mesh/vertmat.h"
#include "engine/models/particles/point_batch.h"
#include "platform/d3d8/d3d8.h"

namespace glview {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;

struct Rgb {
  int r, g, b;
};

// Made at the start of a test (check Ready() with ASSERT_TRUE), undone at its end.
class GLView {
 public:
  GLView() {
    if (!QFMath::Is_Initialized()) QFMath::Init();
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
    VertexMaterialClass::Install_Hooks();
    ShaderClass::Install_Hooks();
    SortingRenderer::Install_Hooks();
    PointBatchClass::Install_Hooks();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    OK = QF3D::Init(nullptr) == 0 && QF3D::Set_Device_Resolution(0, WIDTH, HEIGHT, 32, 1) == 0;
    WasSorting = QF3D::Is_Sorting_Enabled();
    QF3D::Enable_Sorting(true);
  }
  ~GLView() {
    QF3D::Enable_Sorting(WasSorting);
    QF3D::Shutdown();
    PointBatchClass::Remove_Hooks();
    SortingRenderer::Remove_Hooks();
    ShaderClass::Remove_Hooks();
    VertexMaterialClass::Remove_Hooks();
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
  }
  GLView(const GLView&) = delete;
  GLView& operator=(const GLView&) = delete;

  bool Ready() const { return OK; }
  // The back buffer's pixels, row by row.
  bool Read(std::vector<uint32_t>& px) const {
    px.resize(size_t(WIDTH) * HEIGHT);
    return plat::d3d8::Read_Back_Buffer(DX8Wrapper::_Get_D3D_Device8(), px.data(), WIDTH, HEIGHT);
  }

 private:
  bool OK = false;
  bool WasSorting = false;
};

// The colour where the point shows; (-1, -1, -1), which fails every check, when it is off the screen.
inline Rgb Pixel(const std::vector<uint32_t>& px, CameraClass& camera, const Vector3& p) {
  Vector3 ndc;
  camera.Project(ndc, p);
  const int x = int((ndc.x + 1.0f) * 0.5f * WIDTH);
  const int y = int((1.0f - ndc.y) * 0.5f * HEIGHT);
  if (x < 0 || x >= WIDTH || y < 0 || y >= HEIGHT) return {-1, -1, -1};
  const uint32_t c = px[size_t(y) * WIDTH + size_t(x)];
  return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
}

}  // namespace glview
