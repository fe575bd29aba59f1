#pragma once
// Headless pixel tests: the OpenGL device's back buffer read back, and colours checked with a
// small tolerance for blending and rounding.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/device/dx8wrapper.h"
#include "platform/d3d8/d3d8.h"

namespace pixels {

struct Rgb {
  int r, g, b;
};

class Frame {
 public:
  Frame(int width, int height) : Width(width), Height(height), Pixels(size_t(width) * size_t(height)) {}
  // The current back buffer of the device; false when it cannot be read.
  bool Read() {
    return plat::d3d8::Read_Back_Buffer(DX8Wrapper::_Get_D3D_Device8(), Pixels.data(), Width, Height);
  }
  // Rows count down from the top.
  Rgb At(int x, int y) const {
    const uint32_t p = Pixels[size_t(y) * size_t(Width) + size_t(x)];
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
  }

 private:
  int Width, Height;
  std::vector<uint32_t> Pixels;
};

inline void Expect(const Rgb& got, const Rgb& want, const char* what) {
  EXPECT_LE(std::abs(got.r - want.r), 3) << what << " red " << got.r;
  EXPECT_LE(std::abs(got.g - want.g), 3) << what << " green " << got.g;
  EXPECT_LE(std::abs(got.b - want.b), 3) << what << " blue " << got.b;
}

}  // namespace pixels
