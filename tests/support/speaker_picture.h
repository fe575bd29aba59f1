#pragma once
// A live picture inside a window (the chat panel's speaker, a trade partner) as a player sees it in the
// program's screen shot: the rectangle it is drawn into (its camera's viewport), the colour of the frame
// round that rectangle, and the shown model's pixels inside it: how far they reach across the rectangle
// and how well their mean colour stands out from the frame (the contrast ratio of print and screen
// legibility, 1:1 to 21:1).
//
//   const speakerpicture::Look look = speakerpicture::Measure(shot, picture->Peek_Camera());
//   EXPECT_GE(look.Clear, speakerpicture::MIN_CLEAR_SHARE) << look.Text();

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "tests/support/png_image.h"
#include "tests/support/screen_check.h"

namespace speakerpicture {

struct Look {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;  // the rectangle in the shot's pixels (right, bottom past it)
  uint8_t Frame[3] = {0, 0, 0};                  // the frame round it
  int Pixels = 0;                                // the model's pixels: those that differ from the frame
  double Width = 0.0, Height = 0.0;              // the share of the rectangle's width and height they span
  uint8_t Mean[3] = {0, 0, 0};                   // their mean colour
  double Contrast = 1.0;                         // of that mean against the frame
  double Clear = 0.0;                            // the share of them that stand out from the frame by 3:1

  std::string Text() const {
    char t[320];
    std::snprintf(t, sizeof t,
                  "picture [%d..%d, %d..%d] px, frame (%d,%d,%d): %d model pixels spanning %.0f%% of its width and "
                  "%.0f%% of its height, mean (%d,%d,%d), contrast %.2f:1, %.0f%% of them at 3:1 or more",
                  Left, Right, Top, Bottom, Frame[0], Frame[1], Frame[2], Pixels, Width * 100.0, Height * 100.0,
                  Mean[0], Mean[1], Mean[2], Contrast, Clear * 100.0);
    return t;
  }
};

// A pixel belongs to the model when one of its channels lies this far from the frame's.
constexpr int MODEL_DIFFERENCE = 16;
// A figure seen from the head down spans at least this share of the picture's height and width.
constexpr double FIGURE_MIN_HEIGHT = 0.6, FIGURE_MIN_WIDTH = 0.25;
// At least this share of a shown model's pixels stands out from the frame by 3:1 (a figure's hair and
// shadowed arms, a ship's faces turned from the light may not; its lit shirt or hull does). The mean
// colour's contrast alone would pass a bright red shirt by too little: red weighs little in luminance.
constexpr double MIN_CLEAR_SHARE = 0.4;

inline Look Measure(const png::Image& shot, const CameraClass* camera) {
  Look look;
  if (camera == nullptr || shot.Width <= 0 || shot.Height <= 0) return look;
  Vector2 min, max;
  camera->Get_Viewport(min, max);
  look.Left = std::clamp(int(min.x * float(shot.Width) + 0.5f), 0, shot.Width);
  look.Right = std::clamp(int(max.x * float(shot.Width) + 0.5f), 0, shot.Width);
  look.Top = std::clamp(int(min.y * float(shot.Height) + 0.5f), 0, shot.Height);
  look.Bottom = std::clamp(int(max.y * float(shot.Height) + 0.5f), 0, shot.Height);
  if (look.Right - look.Left < 8 || look.Bottom - look.Top < 8) return look;

  // The frame: the median colour of the bands 5 to 9 pixels left and right of the rectangle, clear of
  // the picture's rim and of the name under it.
  std::vector<int> band[3];
  for (int y = look.Top; y < look.Bottom; ++y)
    for (int x : {look.Left - 9, look.Left - 8, look.Left - 7, look.Left - 6, look.Left - 5, look.Right + 4, look.Right + 5,
                  look.Right + 6, look.Right + 7, look.Right + 8})
      if (x >= 0 && x < shot.Width)
        for (int c = 0; c < 3; ++c) band[c].push_back(shot.At(x, y)[c]);
  if (band[0].empty()) return look;
  for (int c = 0; c < 3; ++c) {
    std::nth_element(band[c].begin(), band[c].begin() + long(band[c].size() / 2), band[c].end());
    look.Frame[c] = uint8_t(band[c][band[c].size() / 2]);
  }

  // The model's pixels inside the rectangle (its outermost pixel passed over: the rim's edge may blend
  // into it); a row or column counts toward the span with two of them.
  const int w = look.Right - look.Left, h = look.Bottom - look.Top;
  std::vector<int> columns(size_t(w), 0), rows(size_t(h), 0);
  long sum[3] = {0, 0, 0};
  int clear = 0;
  const double frame_luminance = screencheck::Luminance(look.Frame);
  for (int y = look.Top + 1; y < look.Bottom - 1; ++y)
    for (int x = look.Left + 1; x < look.Right - 1; ++x) {
      const uint8_t* p = shot.At(x, y);
      int difference = 0;
      for (int c = 0; c < 3; ++c) difference = std::max(difference, std::abs(int(p[c]) - int(look.Frame[c])));
      if (difference <= MODEL_DIFFERENCE) continue;
      ++look.Pixels;
      ++columns[size_t(x - look.Left)];
      ++rows[size_t(y - look.Top)];
      for (int c = 0; c < 3; ++c) sum[c] += p[c];
      if (screencheck::Contrast(screencheck::Luminance(p), frame_luminance) >= 3.0) ++clear;
    }
  if (look.Pixels == 0) return look;
  const auto span = [](const std::vector<int>& counts) {
    int first = -1, last = -1;
    for (int i = 0; i < int(counts.size()); ++i)
      if (counts[size_t(i)] >= 2) {
        if (first < 0) first = i;
        last = i;
      }
    return first < 0 ? 0.0 : double(last - first + 1) / double(counts.size());
  };
  look.Width = span(columns);
  look.Height = span(rows);
  for (int c = 0; c < 3; ++c) look.Mean[c] = uint8_t((sum[c] + look.Pixels / 2) / look.Pixels);
  look.Contrast = screencheck::Contrast(screencheck::Luminance(look.Mean), frame_luminance);
  look.Clear = double(clear) / double(look.Pixels);
  return look;
}

}  // namespace speakerpicture
