#pragma once
// A text object as a player reads it in the program's screen shot: the frame's drawing of that object
// (the text caught on its way to the draw call, tests/Tools/Pelloran/screen_probe.h) and the letters'
// pixels inside the box it was drawn in.
//
//   textink::Expect_Starts_With(shot, Screens.Frame_On_Screen(), label, "Vex", "the ship's label");

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Client/interface/font_sys.h"
#include "tests/Tools/Pelloran/screen_probe.h"
#include "tests/support/png_image.h"

namespace textink {

// A short name ("Vex") in the labels' font leaves 34 pixels of its colour in its box; a blank or covered
// box leaves none. Letters cover less of their box than they leave free: a box mostly of the text's
// colour is a ground the text does not stand out from.
constexpr int MIN_NAME_PIXELS = 20;

// The frame's drawing of the text object, null when the frame did not draw it (a blank text is not drawn).
inline const probe::DrawnText* Drawn_Of(const std::vector<probe::DrawnText>& frame, const void* text) {
  for (const probe::DrawnText& d : frame)
    if (d.Object == text) return &d;
  return nullptr;
}

// The pixels of a layout box (640 x 480 about the centre, y up) whose colour lies near `ink`: within
// `tolerance` steps in every channel (the letters' cores; their blended edges are left out).
inline int Ink_Pixels(const png::Image& shot, const probe::Box& box, const uint8_t ink[3], int tolerance = 48) {
  if (shot.Width <= 0 || shot.Height <= 0) return 0;
  const float sx = float(shot.Width) / 640.0f, sy = float(shot.Height) / 480.0f;
  const int left = std::max(0, int((box.Left + 320.0f) * sx)), right = std::min(shot.Width, int((box.Right + 320.0f) * sx + 0.999f));
  const int top = std::max(0, int((240.0f - box.Top) * sy)), bottom = std::min(shot.Height, int((240.0f - box.Bottom) * sy + 0.999f));
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const uint8_t* p = shot.At(x, y);
      bool near = true;
      for (int c = 0; c < 3; ++c) near = near && std::abs(int(p[c]) - int(ink[c])) <= tolerance;
      n += near ? 1 : 0;
    }
  return n;
}

// The pixels of the text's own colour in the box it was drawn in.
inline int Letter_Pixels(const png::Image& shot, const probe::DrawnText& drawn) { return Ink_Pixels(shot, drawn.Extent, drawn.Ink); }

// The text object reads `start` first, and the frame of the shot drew it with letters of its colour in
// its box.
inline void Expect_Starts_With(const png::Image& shot, const std::vector<probe::DrawnText>& frame, FontSys* text, const std::string& start,
                               const std::string& where) {
  ASSERT_NE(text, nullptr) << where;
  const std::string shown = text->Get_Text() != nullptr ? text->Get_Text() : "";
  EXPECT_EQ(shown.rfind(start, 0), 0u) << where << " reads \"" << shown << "\", not \"" << start << "...\"";
  const probe::DrawnText* drawn = Drawn_Of(frame, text);
  if (drawn == nullptr) {
    ADD_FAILURE() << where << " (\"" << shown << "\") was not drawn";
    return;
  }
  const int letters = Letter_Pixels(shot, *drawn), all = Ink_Pixels(shot, drawn->Extent, drawn->Ink, 255);
  EXPECT_GE(letters, MIN_NAME_PIXELS) << where << " \"" << shown << "\" in " << drawn->Extent.Text() << " shows " << letters
                                      << " pixels of its colour";
  EXPECT_LT(letters, all / 2) << where << " \"" << shown << "\" in " << drawn->Extent.Text() << ": " << letters << " of its "
                              << all << " pixels are of its colour";
}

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
