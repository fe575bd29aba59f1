/*
 * Creates fonts by face name, height and weight, draws single characters into 24-bit pictures and
 * judges the result by counting bright pixels. The glyph checks use bounds and comparisons rather
 * than exact pixel patterns. The remaining tests cover refused heights, the scaling and resolution
 * helpers, and the code page derived from the locale, which is steered through the LC_ALL
 * environment variable.
 */
#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using plat::gdi::Dib24;
using plat::gdi::Font;

namespace {

// Counts over the full height in columns x0 up to but not including x1, reading the middle byte of
// each three-byte pixel. One channel is enough because the text is drawn in white. x1 is not
// clamped, so it must not exceed the width; an empty range gives 0.
int Lit_Pixels(const Dib24& dib, int x0, int x1) {
  int n = 0;
  for (int y = 0; y < dib.Height; ++y)
    for (int x = x0; x < x1; ++x)
      if (dib.Row(y)[x * 3 + 1] > 128) ++n;
  return n;
}

}  // namespace

TEST(GdiFont, MetricsAndDrawingOfACommonFace) {
  auto font = Font::Create("Arial", 32, 400);
  ASSERT_NE(font, nullptr);
  const auto& m = font->Metrics();
  EXPECT_EQ(m.Height, m.Ascent + m.Descent);
  EXPECT_GE(m.Height, 32);
  EXPECT_LE(m.Height, 48);
  EXPECT_GT(font->Advance('W'), font->Advance('i'));

  Dib24 dib(64, 64);
  EXPECT_EQ(dib.Pitch % 4, 0);
  dib.Fill(0);
  const int advance = font->Draw_Char(dib, 0, 0, 'H', 0xFFFFFF);
  EXPECT_EQ(advance, font->Advance('H'));
  EXPECT_GT(Lit_Pixels(dib, 0, advance), 50);   // the stems of H
  // The gap of four columns tolerates a slight spill of the glyph beyond its advance.
  EXPECT_EQ(Lit_Pixels(dib, advance + 4, 64), 0);  // nothing past its advance
  // A space draws nothing but advances.
  Dib24 blank(64, 64);
  EXPECT_GT(font->Draw_Char(blank, 0, 0, ' ', 0xFFFFFF), 0);
  EXPECT_EQ(Lit_Pixels(blank, 0, 64), 0);
}

TEST(GdiFont, BoldIsWiderAndDrawingIsCutAtTheEdges) {
  auto normal = Font::Create("Arial", 24, 400);
  auto bold = Font::Create("Arial", 24, 700);
  ASSERT_TRUE(normal && bold);
  Dib24 a(40, 40), b(40, 40);
  normal->Draw_Char(a, 4, 4, 'M', 0xFFFFFF);
  bold->Draw_Char(b, 4, 4, 'M', 0xFFFFFF);
  EXPECT_GT(Lit_Pixels(b, 0, 40), Lit_Pixels(a, 0, 40));
  // Partly and wholly outside the picture: no write past it.
  Dib24 small(8, 8);
  normal->Draw_Char(small, -10, -10, 'M', 0xFFFFFF);
  normal->Draw_Char(small, 100, 100, 'M', 0xFFFFFF);
  normal->Draw_Char(small, 4, 2, 'M', 0xFFFFFF);
  EXPECT_EQ(small.Pixels.size(), (size_t)small.Pitch * 8);
}

TEST(GdiFont, RefusedHeightsAndHelpers) {
  EXPECT_EQ(Font::Create("Arial", 0, 400), nullptr);
  EXPECT_EQ(Font::Create("Arial", -5, 400), nullptr);
  EXPECT_NE(Font::Create("No Such Face Anywhere", 12, 400), nullptr);  // falls back to a face
  // 12 * 96 / 72 is exactly 16, while 10 * 96 / 72 is 13.33 and gives 13. A zero divisor is
  // answered with -1.
  EXPECT_EQ(plat::gdi::Mul_Div(12, 96, 72), 16);
  EXPECT_EQ(plat::gdi::Mul_Div(10, 96, 72), 13);
  EXPECT_EQ(plat::gdi::Mul_Div(1, 1, 0), -1);
  EXPECT_EQ(plat::gdi::Screen_Dpi(), 96);
}

TEST(GdiFont, CodePageFromTheLocale) {
  const struct {
    const char* lang;
    unsigned page;
  } cases[] = {{"ja_JP.UTF-8", 932}, {"zh_CN.UTF-8", 936}, {"zh_TW.UTF-8", 950}, {"ko_KR.UTF-8", 949},
               {"en_US.UTF-8", 1252}, {"C", 1252}};
  const char* saved_all = std::getenv("LC_ALL");
  // The text is copied before the loop because setenv may invalidate the pointer from getenv.
  // Afterwards saved_all serves only to tell whether the variable was set.
  std::string keep = saved_all ? saved_all : "";
  for (const auto& c : cases) {
    setenv("LC_ALL", c.lang, 1);
    EXPECT_EQ(plat::gdi::System_Code_Page(), c.page) << c.lang;
  }
  // A variable that was unset is removed again rather than left empty, so later tests see the
  // environment as it was.
  if (saved_all) setenv("LC_ALL", keep.c_str(), 1); else unsetenv("LC_ALL");
}
