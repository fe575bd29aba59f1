#pragma once
// A wrapper on the recording device for the device-layer tests, and helpers over its call log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/dx8hooks.h"
#include "tests/support/wrapper_call_log.h"
#include "engine/device/dx8wrapper.h"
#include "platform/d3d8/d3d8.h"

namespace devtest {

using wrapper_log::All_Calls;
using wrapper_log::Calls;
using wrapper_log::Create_Recording;
using wrapper_log::Log;

// The texture transform of a stage as the device holds it, back in engine layout.
inline Matrix4 Device_Texture_Matrix(unsigned stage) {
  D3DMATRIX d{};
  DX8Wrapper::_Get_D3D_Device8()->GetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage), &d);
  Matrix4 m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = d.m[c][r];
  return m;
}

// The wrapper initialised on the recording device, with the 800x600 window open.
class RecordingDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    DX8Hooks = DX8DeviceHooks{};
    DX8Wrapper::Set_Direct3D_Create_Function(&Create_Recording);
    ASSERT_TRUE(DX8Wrapper::Init(nullptr));
    ASSERT_TRUE(DX8Wrapper::Set_Device_Resolution(0, 800, 600, 32, 1));
    Log()->Clear();
  }
  void TearDown() override {
    DX8Wrapper::Shutdown();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    DX8Hooks = DX8DeviceHooks{};
  }
};

}  // namespace devtest
