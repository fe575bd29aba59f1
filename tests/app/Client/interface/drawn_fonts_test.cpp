// Fonts drawn with FreeType at test time (tools/font_writer), cut by the font loader and rendered
// into text textures. Expected pixels come from the drawn picture itself, scanned here.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/interface/font32bit.h"
#include "app/Client/interface/font_texture.h"
#include "app/Client/interface/split_string.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"
#include "platform/kernel/byte_order.h"
#include "recording_device.h"
#include "tools/font_writer.h"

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

TEST_F(DrawnFonts, GridFontCellsAreTrimmedToTheirInk) {
  ImageRGBA grid;
  std::string error;
  ASSERT_TRUE(Draw_Grid_Font(Face.Get(), 16, 24, grid, error)) << error;
  Font32BitClass font;
  font.Load_Font_Image(To_Font_Image(grid));
  // The ink columns of a cell, scanned from the picture.
  const auto ink_width = [&](int c) {
    int first = -1, last = -1;
    for (int x = 0; x < 24; ++x)
      for (int y = 0; y < 24; ++y)
        if (grid.At((c % 16) * 24 + x, (c / 16) * 24 + y).A >= 16) {
          if (first < 0) first = x;
          last = x;
        }
    return first < 0 ? 0 : last - first + 1;
  };
  for (int c : {int('!'), int('H'), int('W'), int('g'), int('~')}) EXPECT_EQ(font.Get_Char_Width(static_cast<unsigned char>(c)), ink_width(c)) << c;
  EXPECT_EQ(font.Get_Char_Width(' '), 1);  // every cell before '!' is empty
  EXPECT_EQ(font.Get_Char_Width(200), ink_width('!'));
  EXPECT_LE(font.Get_Char_Height(), 24);
  SplitStringClass split(&font, "Grid fonts wrap like strips", 60.0f, -1);
  EXPECT_GT(split.Get_Line_Count(), 1);
}

}  // namespace
