#pragma once
// Keeps a pixel test's frame as a PNG file when TESS_PICTURES_DIR names a folder, to be looked at.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/support/pixel_frame.h"
#include "tests/support/png_image.h"

namespace pixels {

inline void Keep_Picture(const Frame& frame, int width, int height, const std::string& name) {
  const char* dir = std::getenv("TESS_PICTURES_DIR");
  if (dir == nullptr) return;
  png::Image image;
  image.Width = width;
  image.Height = height;
  image.Rgb.resize(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgb c = frame.At(x, y);
      uint8_t* p = image.At(x, y);
      p[0] = uint8_t(c.r);
      p[1] = uint8_t(c.g);
      p[2] = uint8_t(c.b);
    }
  png::Write(std::string(dir) + "/" + name + ".png", image);
}

}  // namespace pixels
