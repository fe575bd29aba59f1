#pragma once
// For the tests of the batch renderers (points, lines): shared arrays filled from a list, and the
// recording device made with the vertex-material presets and sorting switched on.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Qflib/vector.h"
#include "engine/core/qf3d.h"
#include "engine/math/qfmath.h"
#include "engine/mesh/vertmat.h"
#include "tests/engine/device/device_test_util.h"

namespace batchtest {

template <class T>
SharedArrayClass<T>* Shared(const std::vector<T>& values) {
  auto* a = new SharedArrayClass<T>(int(values.size()));
  std::copy(values.begin(), values.end(), a->Array);
  return a;
}

class PresetDevice : public ::testing::Test {
 protected:
  // Device hooks of the renderer under test, entered before the device is made.
  virtual void Install_Hooks() {}
  virtual void Remove_Hooks() {}

  void SetUp() override {
    if (!QFMath::Is_Initialized()) QFMath::Init();
    DX8Hooks = DX8DeviceHooks{};
    VertexMaterialClass::Install_Hooks();
    Install_Hooks();
    DX8Wrapper::Set_Direct3D_Create_Function(&devtest::Create_Recording);
    ASSERT_TRUE(DX8Wrapper::Init(nullptr));
    ASSERT_TRUE(DX8Wrapper::Set_Device_Resolution(0, 800, 600, 32, 1));
    QF3D::Enable_Sorting(true);
    devtest::Log()->Clear();
  }
  void TearDown() override {
    QF3D::Enable_Sorting(false);
    DX8Wrapper::Shutdown();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    Remove_Hooks();
    VertexMaterialClass::Remove_Hooks();
    DX8Hooks = DX8DeviceHooks{};
  }
};

}  // namespace batchtest
