/*
 * Paints button symbols: a face is filled pixel by pixel, then a shape given as a point test is
 * blended over it, weighted by sub-pixel samples.
 */
#include "sample_gen/symbol_painter.h"

ImageRGBA Symbol_Face() {
  ImageRGBA img(32, 32, {24, 40, 88, 255});
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (x < 2 || y < 2 || x >= 30 || y >= 30) img.At(x, y) = {120, 150, 220, 255};
      else img.At(x, y).B = static_cast<uint8_t>(88 + (32 - y) * 2);
    }
  }
  return img;
}

void Paint_Symbol(ImageRGBA& img, int turns, const std::function<bool(float, float)>& inside, bool mirror, RGBA colour) {
  const float cx = float(img.Width) / 2.0f, cy = float(img.Height) / 2.0f;
  for (int y = 0; y < img.Height; ++y) {
    for (int x = 0; x < img.Width; ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          float px = float(x) + (float(sx) + 0.5f) / 4.0f - cx, py = float(y) + (float(sy) + 0.5f) / 4.0f - cy;
          if (mirror) px = -px;
          // Each pass maps (px, py) to (-py, px): with one turn, a sample 10 above the centre, (0,
          // -10), becomes (10, 0), on the side a right-pointing shape points to.
          for (int t = 0; t < turns; ++t) {  // into the frame of the right-pointing symbol
            const float q = px;
            px = -py;
            py = q;
          }
          hits += inside(px + 16.0f, py + 16.0f) ? 1 : 0;
        }
      }
      // All 16 samples inside give coverage 255, 8 give 127.
      img.Blend(x, y, colour, hits * 255 / 16);
    }
  }
}

bool Inside_Triangle(float px, float py, float ax, float ay, float bx, float by, float cx, float cy) {
  const float d1 = (px - bx) * (ay - by) - (ax - bx) * (py - by);
  const float d2 = (px - cx) * (by - cy) - (bx - cx) * (py - cy);
  const float d3 = (px - ax) * (cy - ay) - (cx - ax) * (py - ay);
  // Mixed signs mean outside, so either corner order works and points on an edge count as inside.
  return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}
