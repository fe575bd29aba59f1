#pragma once
// Uncompressed true-colour Targa files, as the project's image reader loads them: an 18-byte header
// (type 2, no colour map, 24 or 32 bits a pixel, rows bottom-up: descriptor 0 apart from the alpha
// bit count), the pixels as blue, green, red (and alpha), and the 26-byte footer without an extension
// area.

#include <cstdint>
#include <vector>

#include "sample_gen/byte_writer.h"

struct RGBA {
  uint8_t R = 0, G = 0, B = 0, A = 255;
};

// A picture in memory, row 0 at the top.
struct ImageRGBA {
  ImageRGBA() = default;
  ImageRGBA(int width, int height, RGBA fill = {0, 0, 0, 0});

  RGBA& At(int x, int y) { return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)]; }
  const RGBA& At(int x, int y) const { return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)]; }
  // Blends the colour over the pixel with the given coverage (0..255); alpha accumulates.
  void Blend(int x, int y, RGBA color, int coverage);
  void Fill_Rect(int x0, int y0, int x1, int y1, RGBA color);

  int Width = 0;
  int Height = 0;
  std::vector<RGBA> Pixels;
};

// The file's bytes; with_alpha writes 32 bits a pixel (8 alpha bits), else 24.
ByteVector Encode_Targa(const ImageRGBA& image, bool with_alpha);
