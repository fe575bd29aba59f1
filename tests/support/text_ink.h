#pragma once
// Texts as a player reads them in the program's screen shot: where the ink of a colour lies.
//
//   probe::Box green = textink::Span_Of(shot, line, [](const uint8_t* p) { return p[1] > 120; });

#include <algorithm>
#include <cstdint>

#include "tests/Tools/Pelloran/screen_probe.h"
#include "tests/support/png_image.h"

namespace textink {

// The horizontal span of the pixels of a layout box that pass the test, in layout units; Empty() when
// none does.
template <class Test>
probe::Box Span_Of(const png::Image& shot, const probe::Box& box, Test test) {
  probe::Box out{1e9f, box.Top, -1e9f, box.Bottom};
  if (shot.Width <= 0 || shot.Height <= 0) return out;
  const float sx = float(shot.Width) / 640.0f, sy = float(shot.Height) / 480.0f;
  const int left = std::max(0, int((box.Left + 320.0f) * sx)), right = std::min(shot.Width, int((box.Right + 320.0f) * sx));
  const int top = std::max(0, int((240.0f - box.Top) * sy)), bottom = std::min(shot.Height, int((240.0f - box.Bottom) * sy));
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (test(shot.At(x, y))) {
        out.Left = std::min(out.Left, float(x) / sx - 320.0f);
        out.Right = std::max(out.Right, float(x + 1) / sx - 320.0f);
      }
  return out;
}

}  // namespace textink
