#pragma once
// The device layer's wrapper on the recording device (textures keep their pixels in memory), for
// the text-texture tests.

#include <gtest/gtest.h>

#include "engine/device/dx8hooks.h"
#include "engine/device/dx8wrapper.h"
#include "tests/support/wrapper_call_log.h"

class RecordingDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DX8Hooks = DX8DeviceHooks{};
    DX8Wrapper::Set_Direct3D_Create_Function(&wrapper_log::Create_Recording);
    ASSERT_TRUE(DX8Wrapper::Init(nullptr));
    ASSERT_TRUE(DX8Wrapper::Set_Device_Resolution(0, 800, 600, 32, 1));
  }
  void TearDown() override {
    DX8Wrapper::Shutdown();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    DX8Hooks = DX8DeviceHooks{};
  }
};
