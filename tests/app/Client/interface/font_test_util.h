#pragma once
// Small fonts made in code: strip pictures whose glyphs are solid blocks of known widths, and grid
// pictures with a chosen block in chosen cells.

#include <functional>

#include "app/Client/interface/font32bit.h"

// A strip of the given height; character c (33..126) is a block (c - 32) % max_width + 1 columns
// wide unless `width_of` says otherwise, glyphs parted by one transparent column.
inline FontImage Make_Strip_Image(int height, const std::function<int(int)>& width_of, int last_char = 126) {
  int total = 0;
  for (int c = 33; c <= last_char; ++c) total += width_of(c) + 1;
  FontImage image(total, height);
  int x = 0;
  for (int c = 33; c <= last_char; ++c) {
    const int w = width_of(c);
    for (int dx = 0; dx < w; ++dx) {
      for (int y = 0; y < height; ++y) image.Set_Pixel(x + dx, y, static_cast<uint16_t>(0xF000 | (c & 0xFFF)));
    }
    x += w + 1;
  }
  return image;
}

// A font cut from a picture with the given spacing, without a file (scale 1).
inline Font32BitClass* Make_Font(FontImage image, int spacing = 0) {
  Font32BitClass* font = new Font32BitClass();
  font->Set_Spacing(spacing);
  font->Load_Font_Image(std::move(image));
  return font;
}

// A loader of strip fonts whose glyphs are white, fully opaque 10 x 16 blocks (for pixel tests).
inline bool White_Strip_Glyphs(const char* /*filename*/, FontImage& image) {
  image = Make_Strip_Image(16, [](int) { return 10; }, 255);
  for (int y = 0; y < image.Get_Height(); ++y)
    for (int x = 0; x < image.Get_Width(); ++x)
      if (FontImage::Alpha(image.Get_Pixel(x, y)) != 0) image.Set_Pixel(x, y, 0xFFFF);
  return true;
}
