/*
 * Brings up the Direct3D wrapper on a call-recording device for each test and puts the shared
 * static state back afterwards. SetUp installs the hooks, the switches and the recording factory
 * before Init, then sets 800 x 600 and clears the log of its own calls. TearDown shuts the device
 * down while the hooks are still in place, then restores the real factory, the hooks and the
 * clock.
 */
#pragma once
// The wrapper on the recording device with the texture module's hooks installed (placeholder
// texture, filters, loader thread), and a folder of the test's own for picture files.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device_test_util.h"
#include "engine/device/texture.h"
#include "engine/device/textureloader.h"
#include "engine/device/thumbnail.h"
#include "tests/support/temp_dir.h"

namespace textest {

inline const std::string& Data() {
  static const std::string dir = std::string(TESS_TEST_DATA) + "/textures/";
  return dir;
}

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<uint8_t> Slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class TextureDevice : public ::testing::Test, protected TempDir {
 protected:
  TextureDevice() : TempDir("tess_textures") {}
  void SetUp() override {
    ASSERT_TRUE(Made());
    // The folder is given with its closing slash.
    ThumbnailManagerClass::Set_Folder((Root + "/").c_str());
    DX8Hooks = DX8DeviceHooks{};
    TextureClass::Install_Hooks();
    TextureClass::Set_Background_Loading(true);
    TextureClass::Enable_Textures(true);
    TextureClass::Enable_Thumbnails(true);
    TextureClass::Set_Reduction_Level(0);
    DX8Wrapper::Set_Direct3D_Create_Function(&devtest::Create_Recording);
    ASSERT_TRUE(DX8Wrapper::Init(nullptr));
    ASSERT_TRUE(DX8Wrapper::Set_Device_Resolution(0, 800, 600, 32, 1));
    devtest::Log()->Clear();
  }
  void TearDown() override {
    DX8Wrapper::Shutdown();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    TextureClass::Remove_Hooks();
    DX8Hooks = DX8DeviceHooks{};
    TextureClass::Set_Clock(nullptr);
  }
};

}  // namespace textest
