#pragma once
// The device layer's wrapper on the recording device (textures keep their pixels in memory), for
// the text-texture tests.

#include <gtest/gtest.h>

#include "engine/device/dx8hooks.h"
#include "engine/device/dx8wrapper.h"
#include "tests/support/wrapper_call_log.h"

// The wrapper started on the recording device, and stopped again; for fixtures with another base.
inline void Start_Recording_Device() {
  DX8Hooks = DX8DeviceHooks{};
  DX8Wrapper::Set_Direct3D_Create_Function(&wrapper_log::Create_Recording);
  ASSERT_TRUE(DX8Wrapper::Init(nullptr));
  ASSERT_TRUE(DX8Wrapper::Set_Device_Resolution(0, 800, 600, 32, 1));
}
inline void Stop_Recording_Device() {
  DX8Wrapper::Shutdown();
  DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
  DX8Hooks = DX8DeviceHooks{};
}

class RecordingDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { Start_Recording_Device(); }
  void TearDown() override { Stop_Recording_Device(); }
};
