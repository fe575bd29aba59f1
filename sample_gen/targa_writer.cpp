/*
 * Holds pictures in memory, draws into them and turns them into Targa bytes. Blending and filling
 * clip to the picture before they call At, which checks no bounds itself.
 */
#include "sample_gen/targa_writer.h"

#include <algorithm>

// Pixels is sized from the clamped Width and Height, so both must stay declared before it; a
// negative size gives an empty picture.
ImageRGBA::ImageRGBA(int width, int height, RGBA fill)
    : Width(std::max(0, width)), Height(std::max(0, height)), Pixels(static_cast<size_t>(Width) * static_cast<size_t>(Height), fill) {}

void ImageRGBA::Blend(int x, int y, RGBA color, int coverage) {
  if (x < 0 || y < 0 || x >= Width || y >= Height || coverage <= 0) return;
  coverage = std::min(coverage, 255);
  RGBA& p = At(x, y);
  // An opaque colour at coverage 127 gives a = 127. The weights a and 255 - a sum to 255, so the
  // mixed values stay within a byte.
  const int a = color.A * coverage / 255;
  const auto mix = [a](int dst, int src) { return static_cast<uint8_t>((src * a + dst * (255 - a)) / 255); };
  p.R = mix(p.R, color.R);
  p.G = mix(p.G, color.G);
  p.B = mix(p.B, color.B);
  p.A = static_cast<uint8_t>(a + p.A * (255 - a) / 255);
}

void ImageRGBA::Fill_Rect(int x0, int y0, int x1, int y1, RGBA color) {
  // x1 and y1 are exclusive, and a reversed rectangle fills nothing.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, Width);
  y1 = std::min(y1, Height);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) At(x, y) = color;
  }
}

ByteVector Encode_Targa(const ImageRGBA& image, bool with_alpha) {
  ByteWriter out;
  out.U8(0);  // no image id
  out.U8(0);  // no colour map
  out.U8(2);  // uncompressed true colour
  out.U16(0);
  out.U16(0);
  out.U8(0);
  out.U16(0);  // x origin
  out.U16(0);  // y origin
  out.U16(static_cast<uint16_t>(image.Width));
  out.U16(static_cast<uint16_t>(image.Height));
  out.U8(with_alpha ? 32 : 24);
  out.U8(with_alpha ? 8 : 0);  // alpha bits; rows bottom-up, left to right
  for (int y = image.Height - 1; y >= 0; --y) {
    for (int x = 0; x < image.Width; ++x) {
      const RGBA& p = image.At(x, y);
      out.U8(p.B);
      out.U8(p.G);
      out.U8(p.R);
      if (with_alpha) out.U8(p.A);
    }
  }
  out.U32(0);  // no extension area
  out.U32(0);  // no developer directory
  out.Raw("TRUEVISION-XFILE", 16);
  out.U8('.');
  out.U8(0);
  // Without the move, returning a member of a local would copy all the bytes.
  return std::move(out.Data);
}
