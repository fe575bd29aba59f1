#pragma once
// Headless pixel tests of the mesh library: the OpenGL device with the mesh library's hooks in place,
// and a fixture at 800 x 600 with sorting on and a scene seen by a default camera (looking down -z
// from the origin) drawn over a blue background.

#include <gtest/gtest.h>

#include "engine/core/assetsub.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/scene.h"
#include "engine/device/dx8hooks.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/qfmath.h"
#include "engine/mesh/dx8renderer.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/sortingrenderer.h"
#include "engine/mesh/vertmat.h"
#include "platform/d3d8/d3d8.h"
#include "tests/support/pixel_frame.h"

namespace meshtest {

// The OpenGL device at that size with the mesh library's hooks in place (shader, vertex material,
// sorting, mesh renderer, mesh assets) over cleared engine, device and asset hooks. Close_Mesh_Device
// shuts the device down and clears them again.
inline void Open_Mesh_Device(int width, int height) {
  if (!QFMath::Is_Initialized()) QFMath::Init();
  DX8Hooks = DX8DeviceHooks{};
  QF3DHooks = QF3DEngineHooks{};
  AssetHooks = AssetTypeHooks{};
  ShaderClass::Install_Hooks();
  VertexMaterialClass::Install_Hooks();
  SortingRenderer::Install_Hooks();
  DX8MeshRenderer::Install_Hooks();
  MeshClass::Install_Asset_Hooks();
  DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
  ASSERT_EQ(QF3D::Init(nullptr), 0);
  ASSERT_EQ(QF3D::Set_Device_Resolution(0, width, height, 32, 1), 0);
}

inline void Close_Mesh_Device() {
  QF3D::Shutdown();
  MeshClass::Remove_Asset_Hooks();
  DX8MeshRenderer::Remove_Hooks();
  SortingRenderer::Remove_Hooks();
  VertexMaterialClass::Remove_Hooks();
  ShaderClass::Remove_Hooks();
  DX8Hooks = DX8DeviceHooks{};
  QF3DHooks = QF3DEngineHooks{};
  AssetHooks = AssetTypeHooks{};
}

class PixelScene : public ::testing::Test {
 protected:
  static constexpr int WIDTH = 800;
  static constexpr int HEIGHT = 600;

  void SetUp() override {
    Open_Mesh_Device(WIDTH, HEIGHT);
    if (HasFatalFailure()) return;
    WasSorting = QF3D::Is_Sorting_Enabled();
    QF3D::Enable_Sorting(true);
    Scene = new SceneClass;
    Camera = new CameraClass;
  }
  void TearDown() override {
    Scene->Remove_All_Render_Objects();
    Scene->Release_Ref();
    Camera->Release_Ref();
    QF3D::Enable_Sorting(WasSorting);
    Close_Mesh_Device();
  }

  // Puts the object into the scene at depth z, handing over the caller's reference.
  void Add(RenderObjClass* obj, float z) {
    obj->Set_Position(Vector3(0.0f, 0.0f, z));
    Scene->Add_Render_Object(obj);
    obj->Release_Ref();
  }
  // One frame of the scene, read back.
  void Draw() {
    QF3D::Begin_Render(true, true, Vector3(0, 0, 1));
    QF3D::Render(Scene, Camera);
    QF3D::End_Render(false);
    ASSERT_TRUE(Pixels.Read());
  }
  pixels::Rgb At(int x, int y) const { return Pixels.At(x, y); }

  SceneClass* Scene = nullptr;
  CameraClass* Camera = nullptr;
  bool WasSorting = true;
  pixels::Frame Pixels{WIDTH, HEIGHT};
};

}  // namespace meshtest
