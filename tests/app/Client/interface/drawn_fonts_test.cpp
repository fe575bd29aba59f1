// Fonts drawn with FreeType at test time (sample_gen/font_writer), cut by the font loader and rendered
// into text textures. Expected pixels come from the drawn picture itself, scanned here.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/Client/interface/font32bit.h"
#include "app/Client/interface/font_texture.h"
#include "app/Client/interface/split_string.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"
#include "platform/kernel/byte_order.h"
#include "recording_device.h"
#include "sample_gen/font_writer.h"

namespace {

FontImage To_Font_Image(const ImageRGBA& picture) {
  std::vector<uint8_t> rgba;
  for (const RGBA& p : picture.Pixels) rgba.insert(rgba.end(), {p.R, p.G, p.B, p.A});
  return FontImage::From_RGBA(picture.Width, picture.Height, rgba.data());
}

// The column runs of a strip picture that keep alpha at 4 bits: run k is character 33 + k.
std::vector<std::pair<int, int>> Runs(const ImageRGBA& strip) {
  std::vector<std::pair<int, int>> runs;
  int start = -1;
  for (int x = 0; x <= strip.Width; ++x) {
    bool ink = false;
    for (int y = 0; x < strip.Width && y < strip.Height && !ink; ++y) ink = strip.At(x, y).A >= 16;
    if (ink && start < 0) start = x;
    if (!ink && start >= 0) {
      runs.emplace_back(start, x - start);
      start = -1;
    }
  }
  return runs;
}

class DrawnFonts : public RecordingDeviceTest {
 protected:
  void SetUp() override {
    RecordingDeviceTest::SetUp();
    ASSERT_NE(Face.Get(), nullptr) << "install fonts-dejavu-core";
  }
  FreeTypeFace Face{DEFAULT_FONT_FACE};
};

TEST_F(DrawnFonts, StripFontGlyphsAndAStringInATextTexture) {
  ImageRGBA strip;
  std::string error;
  ASSERT_TRUE(Draw_Strip_Font(Face.Get(), 16, 0, strip, error)) << error;
  const std::vector<std::pair<int, int>> runs = Runs(strip);
  ASSERT_EQ(runs.size(), 94u);  // characters 33..126
  Font32BitClass* font = new Font32BitClass();
  font->Set_Spacing(2);
  font->Load_Font_Image(To_Font_Image(strip));
  EXPECT_EQ(font->Get_Char_Height(), strip.Height);
  for (int c = 33; c <= 126; ++c) EXPECT_EQ(font->Get_Char_Width(static_cast<unsigned char>(c)), runs[c - 33].second + 2) << c;

  FontTextureClass text;
  ASSERT_TRUE(text.Set_Text(font, "Hi!", 0));
  ASSERT_NE(text.Peek_Texture(), nullptr);
  SurfaceClass* level = text.Peek_Texture()->Get_Surface_Level(0);
  int pitch = 0;
  const uint8_t* bits = static_cast<const uint8_t*>(level->Lock(&pitch));
  ASSERT_NE(bits, nullptr);
  const auto alpha = [&](int x, int y) { return bytes::Get_LE16(bits + y * pitch + x * 2) >> 12; };
  // The string lies in the texture's first row of pieces, glyph after glyph with 2 clear columns.
  int x = 0;
  int checked = 0;
  for (char ch : std::string("Hi!")) {
    const auto [start, width] = runs[static_cast<size_t>(ch - 33)];
    for (int dx = 0; dx < width; ++dx) {
      for (int y = 0; y < strip.Height; ++y) {
        ASSERT_EQ(alpha(x + dx, y), strip.At(start + dx, y).A >> 4) << ch << " column " << dx << " row " << y;
        ++checked;
      }
    }
    for (int y = 0; y < strip.Height; ++y) EXPECT_EQ(alpha(x + width, y), 0);
    x += width + 2;
  }
  EXPECT_EQ(x, font->Get_String_Width("Hi!"));
  EXPECT_GT(checked, 0);
  level->Unlock();
  level->Release_Ref();
  font->Release_Ref();
}

TEST_F(DrawnFonts, GridFontCellsAreTrimmedToTheirInkAndTheBlankTakesCellOne) {
  GridFontStyle style;
  style.PixelSize = 16;
  style.Spacing = 1;
  ImageRGBA grid;
  std::string error;
  ASSERT_TRUE(Draw_Grid_Font(Face.Get(), style, grid, error)) << error;
  ASSERT_EQ(grid.Width, grid.Height);
  ASSERT_EQ(grid.Width % 16, 0);
  const int cell = grid.Width / 16;
  Font32BitClass font;
  font.Set_Spacing(style.Spacing);
  font.Load_Font_Image(To_Font_Image(grid));
  // The ink columns and rows of a cell, scanned from the picture.
  const auto ink = [&](int c, int& first, int& last, int& top, int& bottom) {
    first = last = top = bottom = -1;
    for (int x = 0; x < cell; ++x)
      for (int y = 0; y < cell; ++y)
        if (grid.At((c % 16) * cell + x, (c / 16) * cell + y).A >= 16) {
          if (first < 0) first = x;
          last = x;
          top = top < 0 ? y : std::min(top, y);
          bottom = std::max(bottom, y);
        }
  };
  int first, last, top, bottom;
  for (int c : {int('!'), int('H'), int('W'), int('g'), int('~')}) {
    ink(c, first, last, top, bottom);
    EXPECT_EQ(font.Get_Char_Width(static_cast<unsigned char>(c)), last - first + 1 + style.Spacing) << c;
  }
  // Cell 1's block sets the blank's width and the band of rows every glyph shares.
  const int blank = Grid_Font_Blank_Width(Face.Get(), style, error);
  ink(1, first, last, top, bottom);
  EXPECT_EQ(last - first + 1, blank);
  EXPECT_EQ(font.Get_Char_Width(' '), blank + style.Spacing);
  EXPECT_EQ(font.Get_Char_Width(200), blank + style.Spacing);  // an empty cell reads as a blank
  EXPECT_EQ(font.Get_Char_Height(), bottom - top + 1);
  // A word gap (spacing, blank, spacing) reads as the face's space between words: several times a
  // letter gap, and no wider than the face's own space plus its widest bearings.
  const int word_gap = 2 * style.Spacing + blank;
  EXPECT_GE(word_gap, 4 * style.Spacing);
  EXPECT_LE(word_gap, style.PixelSize / 2);
  SplitStringClass split(&font, "Grid fonts wrap like strips", 60.0f, -1);
  EXPECT_GT(split.Get_Line_Count(), 1);
}

TEST_F(DrawnFonts, AGridFontThatKeepsAdvancesPartsLettersWithoutSpacing) {
  // The ship's name plate: no spacing, exactly 16 rows, drawn under an alpha test.
  GridFontStyle style;
  style.PixelSize = 12;
  style.Height = 16;
  style.KeepAdvance = true;
  ImageRGBA grid;
  std::string error;
  ASSERT_TRUE(Draw_Grid_Font(Face.Get(), style, grid, error)) << error;
  Font32BitClass* font = new Font32BitClass();
  font->Load_Font_Image(To_Font_Image(grid));
  EXPECT_EQ(font->Get_Char_Height(), 16);
  for (int c : {int('a'), int('n'), int('H'), int('1'), int(' ')})
    EXPECT_EQ(font->Get_Char_Width(static_cast<unsigned char>(c)), Glyph_Advance(Face.Get(), 12, c)) << c;
  // Drawn, the marks that keep the advances stay below an alpha test's reference (0x60): between
  // "n" and "n" and around the blank no column passes it.
  FontTextureClass text;
  ASSERT_TRUE(text.Set_Text(font, "nn n", 0));
  SurfaceClass* level = text.Peek_Texture()->Get_Surface_Level(0);
  int pitch = 0;
  const uint8_t* bits = static_cast<const uint8_t*>(level->Lock(&pitch));
  ASSERT_NE(bits, nullptr);
  std::vector<int> gaps;
  int run = -1;
  for (int x = 0; x < font->Get_String_Width("nn n"); ++x) {
    bool passes = false;
    for (int y = 0; y < 16; ++y) passes = passes || (bytes::Get_LE16(bits + y * pitch + x * 2) >> 12) >= 6;
    if (passes) {
      if (run > 0) gaps.push_back(run);
      run = 0;
    } else if (run >= 0) {
      ++run;
    }
  }
  level->Unlock();
  level->Release_Ref();
  ASSERT_EQ(gaps.size(), 2u) << "the letters stand apart";
  EXPECT_GE(gaps[0], 1);
  EXPECT_GE(gaps[1], gaps[0] + 3) << "the blank parts the words";
  font->Release_Ref();
}

}  // namespace
