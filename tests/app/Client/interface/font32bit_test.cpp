#include <gtest/gtest.h>

#include <string>

#include "Qflib/cmdline.h"
#include "Qflib/ini.h"
#include "app/Client/interface/font32bit.h"
#include "font_test_util.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace {

// Glyph widths of the strip used below: 1 + c % 5.
int Strip_Width(int c) { return 1 + c % 5; }

// A grid picture of 16 x 16 cells of the given size; cells listed get a block of rows [top, bottom]
// and columns [left, left + width).
struct Block {
  int Ch, Left, Width, Top, Bottom;
};
FontImage Make_Grid(int cell, std::initializer_list<Block> blocks) {
  FontImage image(cell * 16, cell * 16);
  for (const Block& b : blocks) {
    const int x0 = (b.Ch % 16) * cell, y0 = (b.Ch / 16) * cell;
    for (int y = b.Top; y <= b.Bottom; ++y)
      for (int x = b.Left; x < b.Left + b.Width; ++x) image.Set_Pixel(x0 + x, y0 + y, 0xF000 | uint16_t(b.Ch));
  }
  return image;
}

TEST(Font32Bit, StripGlyphsAreRunsOfColumns) {
  Font32BitClass* font = Make_Font(Make_Strip_Image(8, &Strip_Width));
  EXPECT_EQ(font->Get_Char_Height(), 8);
  EXPECT_EQ(font->Get_Char_Width(' '), 0);
  EXPECT_EQ(font->Get_Char_Width(0), 0);
  for (int c : {33, int('A'), int('H'), 126}) EXPECT_EQ(font->Get_Char_Width(static_cast<unsigned char>(c)), Strip_Width(c)) << c;
  EXPECT_EQ(font->Get_Char_Width(200), 0);  // beyond the picture: zero-width glyphs at its edge
  EXPECT_EQ(font->Get_Nominal_Width(), Strip_Width('H'));
  int x = 0, y = 0, w = 0;
  font->Get_Glyph_Rect('"', x, y, w);  // '!' then one transparent column
  EXPECT_EQ(x, Strip_Width('!') + 1);
  EXPECT_EQ(w, Strip_Width('"'));
  font->Get_Glyph_Rect(200, x, y, w);
  EXPECT_EQ(x, font->Get_Glyph_Image().Get_Width());
  font->Release_Ref();
}

TEST(Font32Bit, StripOrGridByShape) {
  // 1024 x 32 is a strip (1024 > 256); 256 x 256 is a grid of 16-pixel cells.
  Font32BitClass strip;
  FontImage wide(1024, 32);
  for (int x = 0; x < 1024; x += 2) wide.Set_Pixel(x, 0, 0xF000);
  strip.Load_Font_Image(std::move(wide));
  EXPECT_EQ(strip.Get_Char_Height(), 32);
  EXPECT_EQ(strip.Get_Char_Width('A'), 1);
  Font32BitClass grid;
  grid.Load_Font_Image(Make_Grid(16, {{'A', 2, 10, 3, 12}}));
  EXPECT_EQ(grid.Get_Char_Width('A'), 10);
  EXPECT_EQ(grid.Get_Char_Height(), 10);
}

TEST(Font32Bit, GridGlyphsAreTrimmedToOneBandOfRows) {
  ReportCapture reports;
  Font32BitClass font;
  font.Load_Font_Image(Make_Grid(16, {{'!', 5, 2, 4, 13}, {'A', 1, 9, 6, 13}, {'g', 3, 7, 8, 15}}));
  EXPECT_EQ(font.Get_Char_Width('!'), 2);
  EXPECT_EQ(font.Get_Char_Width('A'), 9);
  // Cells before the first glyph with pixels are 1 wide, later empty cells take its width.
  EXPECT_EQ(font.Get_Char_Width(' '), 1);
  EXPECT_EQ(font.Get_Char_Width('B'), 2);
  // The band runs from the smallest top offset (4) to the largest bottom offset (15).
  EXPECT_EQ(font.Get_Char_Height(), 12);
  int x = 0, y = 0, w = 0;
  font.Get_Glyph_Rect('A', x, y, w);
  EXPECT_EQ(x, ('A' % 16) * 16 + 1);
  EXPECT_EQ(y, ('A' / 16) * 16 + 4);
  EXPECT_EQ(w, 9);
  const Font32BitClass::GridMetrics& g = Font32BitClass::Get_Grid_Metrics('g');
  EXPECT_EQ(g.Width, 7);
  EXPECT_EQ(g.Top, 8);
  EXPECT_EQ(g.Bottom, 15);
}

TEST(Font32Bit, StringWidthsWithSpacing) {
  Font32BitClass* font = Make_Font(Make_Strip_Image(8, &Strip_Width), 2);
  const int a = Strip_Width('A'), b = Strip_Width('B');
  EXPECT_EQ(font->Get_String_Width("   "), 3 * 2);  // a strip's blank is zero wide
  EXPECT_EQ(font->Get_String_Width("AB"), a + b + 4);
  font->Set_Spacing(-1);
  EXPECT_EQ(font->Get_String_Width("A B"), a + 0 + b - 3 + 1);
  ReportCapture reports;
  EXPECT_EQ(font->Get_String_Width(nullptr), 0);
  EXPECT_TRUE(reports.Has("str == nullptr"));
  font->Release_Ref();
}

TEST(Font32Bit, ScaledMeasuresFollowTheDisplay) {
  static int width = 1280, height = 960;
  FontDisplaySizeType previous = Set_Font_Display_Size_Hook([](int& w, int& h) {
    w = width;
    h = height;
  });
  Font32BitClass* font = Make_Font(Make_Strip_Image(8, &Strip_Width), 0);
  EXPECT_FLOAT_EQ(font->Get_String_Width_Scaled("A", 640.0f), Strip_Width('A') * 0.5f);
  EXPECT_FLOAT_EQ(font->Get_Char_Height_Scaled(480.0f), 4.0f);
  font->Release_Ref();
  width = 0;  // a zero display is reported and taken as 1
  ReportCapture reports;
  font = Make_Font(Make_Strip_Image(8, &Strip_Width), 0);
  EXPECT_TRUE(reports.Contains("resw"));
  EXPECT_FLOAT_EQ(font->Get_String_Width_Scaled("A", 640.0f), Strip_Width('A') * 640.0f);
  font->Release_Ref();
  Set_Font_Display_Size_Hook(previous);
}

TEST(Font32Bit, DrawStringCopiesGlyphsSideBySide) {
  Font32BitClass* font = Make_Font(Make_Strip_Image(4, &Strip_Width), 1);
  FontImage out(64, 6);
  font->Draw_String("A!", out);
  const int a = Strip_Width('A'), bang = Strip_Width('!');
  // Glyph pixels carry their character in the low bits. A strip's blank has no area, so the gap
  // after each glyph stays clear (it never shows columns of the first glyph).
  for (int x = 0; x < a; ++x) EXPECT_EQ(out.Get_Pixel(x, 0), 0xF000 | 'A') << x;
  EXPECT_EQ(out.Get_Pixel(a, 0), 0);
  for (int x = a + 1; x < a + 1 + bang; ++x) EXPECT_EQ(out.Get_Pixel(x, 3), 0xF000 | '!') << x;
  EXPECT_EQ(out.Get_Pixel(0, 4), 0);  // rows below the character height untouched
  // A string far wider than the picture is clipped, never written past it.
  FontImage small(5, 2);
  font->Draw_String(std::string(3000, 'W').c_str(), small);
  EXPECT_EQ(small.Get_Pixel(0, 0), 0xF000 | 'W');
  font->Release_Ref();
}

TEST(Font32Bit, MissingOrEmptyPicturesLeaveAFontWithoutGlyphs) {
  ReportCapture reports;
  FontImageLoaderType previous = Set_Font_Image_Loader([](const char*, FontImage& image) {
    image = FontImage(0, 12);
    return true;
  });
  Font32BitClass font("zero.tga", 2, 1.0f);
  EXPECT_FALSE(font.Has_Glyphs());
  EXPECT_TRUE(reports.Contains("surface"));
  EXPECT_EQ(font.Get_Char_Width('A'), 1 + 2);
  FontImage out(8, 8);
  font.Draw_String("AAA", out);
  EXPECT_EQ(out.Get_Pixel(0, 0), 0);
  Set_Font_Image_Loader(nullptr);
  Font32BitClass none("absent.tga", 0, 1.0f);
  EXPECT_TRUE(reports.Contains("cannot read the font picture"));
  Set_Font_Image_Loader(previous);
}

TEST(Font32Bit, TinyAndHugePicturesStayInBounds) {
  for (auto size : {std::pair{1, 1}, std::pair{9, 1}, std::pair{15, 15}, std::pair{4000, 300}, std::pair{300, 4000}}) {
    FontImage image(size.first, size.second);
    for (int x = 0; x < size.first; ++x) image.Set_Pixel(x, size.second - 1, 0xF000);
    Font32BitClass font;
    font.Load_Font_Image(std::move(image));
    EXPECT_LE(font.Get_Char_Height(), 255);
    FontImage out(32, 32);
    font.Draw_String("Hello \xff", out);
  }
}

TEST(Font32Bit, DumpWritesTheLastGridTable) {
  TempFolder folder;
  folder.Write_Text("fontdump.ini", "[other.tga]\nkept=1\n");
  FontImageLoaderType previous = Set_Font_Image_Loader([](const char* name, FontImage& image) {
    image = std::string(name) == "grid.tga" ? Make_Grid(16, {{'A', 0, 12, 2, 13}, {'=', 0, 3, 5, 9}})
                                            : Make_Strip_Image(8, &Strip_Width);
    return true;
  });
  Parse_Command_Line("-FONTDUMP", "@");
  { Font32BitClass grid("grid.tga", 0, 1.0f); }
  { Font32BitClass strip("strip.tga", 0, 1.0f); }
  Free_Command_Line();
  Set_Font_Image_Loader(previous);
  INIClass dump("fontdump.ini");
  EXPECT_STREQ(dump.Get_Value("other.tga", "kept"), "1");
  EXPECT_STREQ(dump.Get_Value("grid.tga", ":key          :"), "Width Top Bottom   * indicates min/max character");
  // Values lose their trailing blank when read back. Empty cells print top and bottom 0.
  EXPECT_STREQ(dump.Get_Value("grid.tga", ": 65 A  4, 1 :"), ". 12*   2   13*");
  EXPECT_STREQ(dump.Get_Value("grid.tga", ": 61 .  3,13 :"), ".  3    5    9");
  EXPECT_STREQ(dump.Get_Value("grid.tga", ":  7 .  0, 7 :"), ".  1    0*   0");
  // A strip font prints the table of the last grid measured before it.
  EXPECT_STREQ(dump.Get_Value("strip.tga", ": 65 A  4, 1 :"), ". 12*   2   13*");
  EXPECT_FALSE(folder.Exists("fontdump.ini.tmp"));
}

}  // namespace
