// Font pictures measured and packed, instance tables, system fonts drawn glyph by glyph.

#include "engine/device/font3d.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "device_test_util.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"

namespace {

// An A8R8G8B8 picture whose pixel (x, y) is opaque white where `solid` says so.
SurfaceClass* Picture(unsigned w, unsigned h, const std::function<bool(unsigned, unsigned)>& solid) {
  SurfaceClass* s = new SurfaceClass(w, h, TF_A8R8G8B8);
  int pitch = 0;
  auto* bits = static_cast<uint8_t*>(s->Lock(&pitch));
  EXPECT_NE(bits, nullptr);
  for (unsigned y = 0; bits && y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(bits + size_t(y) * pitch);
    for (unsigned x = 0; x < w; ++x) row[x] = solid(x, y) ? 0xFFFFFFFFu : 0x00000000u;
  }
  s->Unlock();
  return s;
}

class Font3DTest : public devtest::RecordingDevice {};

}  // namespace

TEST_F(Font3DTest, StripGivesRunsInOrderAndZeroWidthsAfter126) {
  // Glyph c is c % 5 + 1 columns wide, followed by one empty column.
  std::vector<int> start(127), width(127);
  unsigned x = 0;
  for (int c = 0; c < 127; ++c) {
    start[c] = x;
    width[c] = c % 5 + 1;
    x += width[c] + 1;
  }
  ASSERT_LE(x, 1024u);
  SurfaceClass* pic = Picture(1024, 16, [&](unsigned px, unsigned) {
    for (int c = 0; c < 127; ++c)
      if ((int)px >= start[c] && (int)px < start[c] + width[c]) return true;
    return false;
  });
  Font3DDataClass font("strip.tga", pic);
  pic->Release_Ref();
  EXPECT_STREQ(font.Get_Name().Peek_Buffer(), "STRIP.TGA");
  EXPECT_EQ(font.Char_Height(), 16);
  for (int c = 0; c < 127; ++c) EXPECT_EQ(font.Char_Width(c), width[c]) << c;
  for (int c = 127; c < 256; ++c) EXPECT_EQ(font.Char_Width(c), 0) << c;
  EXPECT_EQ(font.Get_Packed_Size(), 256u);
  // After packing: the texture's own units, rows of 16 texels.
  EXPECT_FLOAT_EQ(font.Char_V_Height(), 16.0f / 256.0f);
  EXPECT_FLOAT_EQ(font.Char_U_Offset(0), 0.0f);
  EXPECT_FLOAT_EQ(font.Char_U_Offset(1), 1.0f / 256.0f);
  EXPECT_FLOAT_EQ(font.Char_U_Width(4), 5.0f / 256.0f);
  ASSERT_NE(font.Peek_Texture(), nullptr);
}

TEST_F(Font3DTest, GridMeasuresCellsAndDropsCodesAbove128) {
  struct Case {
    unsigned side;
    unsigned packed;
  } cases[] = {{256, 256}, {128, 128}};
  for (const Case& k : cases) {
    const unsigned cell = k.side / 16;
    // Every cell holds a block from column 1 to column cell/2 (inclusive) of its own.
    SurfaceClass* pic = Picture(k.side, k.side, [&](unsigned px, unsigned py) {
      const unsigned cx = px % cell, cy = py % cell;
      const int code = (py / cell) * 16 + px / cell;
      if (code == 'A') return false;  // an empty cell
      return cx >= 1 && cx <= cell / 2 && cy >= 2 && cy < cell - 1;
    });
    Font3DDataClass font("grid.tga", pic);
    pic->Release_Ref();
    EXPECT_EQ(font.Get_Packed_Size(), k.packed);
    EXPECT_EQ(font.Char_Height(), cell);
    EXPECT_EQ(font.Char_Width('H'), cell / 2);
    EXPECT_EQ(font.Char_Width(128), cell / 2);  // 128 keeps its glyph
    EXPECT_EQ(font.Char_Width(129), 0);         // above 128: none, though the cell is drawn
    EXPECT_EQ(font.Char_Width('A'), 0);         // empty cell
    EXPECT_FLOAT_EQ(font.Char_V_Height(), float(cell) / float(k.packed) * float(k.side) / float(k.side));
  }
}

TEST_F(Font3DTest, OverfullPackingGrowsTheTexture) {
  // A 200 x 160 grid of full cells about 13 x 10 pixels: glyphs 0..128 need 15 rows of 9, more than
  // a 128 texture holds, so the texture grows instead of drawing rows over each other.
  SurfaceClass* pic = Picture(200, 160, [](unsigned, unsigned) { return true; });
  Font3DDataClass font("wide.tga", pic);
  pic->Release_Ref();
  EXPECT_GT(font.Get_Packed_Size(), 128u);
  // Every packed rectangle stays inside the texture and no two rows overlap.
  for (int c = 0; c <= 128; ++c) {
    EXPECT_LE(font.Char_V_Offset(c) + font.Char_V_Height(), 1.0f + 1e-6f) << c;
    EXPECT_LE(font.Char_U_Offset(c) + font.Char_U_Width(c), 1.0f + 1e-6f) << c;
  }
  EXPECT_NE(font.Char_V_Offset(0), font.Char_V_Offset(128));

  // A strip whose one glyph is wider than the largest texture keeps the part that fits, and its
  // rectangle stays inside the texture (found by fuzzing: it reached past the texture's edge).
  SurfaceClass* strip = Picture(3000, 2, [](unsigned, unsigned) { return true; });
  Font3DDataClass huge("huge.tga", strip);
  strip->Release_Ref();
  EXPECT_EQ(huge.Get_Packed_Size(), 2048u);
  EXPECT_EQ(huge.Char_Width(0), 255);
  EXPECT_FLOAT_EQ(huge.Char_U_Offset(0), 0.0f);
  EXPECT_FLOAT_EQ(huge.Char_U_Width(0), 1.0f);
  for (int c = 0; c < 256; ++c) {
    EXPECT_LE(huge.Char_U_Offset(c) + huge.Char_U_Width(c), 1.0f) << c;
    EXPECT_LE(huge.Char_V_Offset(c) + huge.Char_V_Height(), 1.0f) << c;
  }
}

TEST_F(Font3DTest, InstanceTablesFollowScaleAndSpacing) {
  // A grid whose H is 11 pixels wide and every other glyph 4.
  SurfaceClass* pic = Picture(256, 256, [](unsigned px, unsigned py) {
    const int code = (py / 16) * 16 + px / 16;
    const unsigned w = code == 'H' ? 11 : 4;
    return px % 16 < w && py % 16 < 12;
  });
  Font3DDataClass* font = new Font3DDataClass("f.tga", pic);
  pic->Release_Ref();
  Font3DInstanceClass inst(font);
  font->Release_Ref();
  EXPECT_FLOAT_EQ(inst.Get_Space_Width(), 5.0f);
  EXPECT_FLOAT_EQ(inst.Char_Width(' '), 5.0f);
  EXPECT_FLOAT_EQ(inst.Char_Spacing(' '), 6.0f);
  EXPECT_FLOAT_EQ(inst.Char_Width('H'), 11.0f);
  EXPECT_FLOAT_EQ(inst.Char_Spacing('H'), 12.0f);
  EXPECT_FLOAT_EQ(inst.Char_Height(), 16.0f);  // the cell's height
  inst.Set_Scale(1.5f);
  EXPECT_FLOAT_EQ(inst.Char_Width('a'), 6.0f);
  EXPECT_FLOAT_EQ(inst.Char_Spacing('a'), 7.5f);
  EXPECT_FLOAT_EQ(inst.Char_Height(), 24.0f);
  inst.Set_Fixed_Spacing(10.0f);
  EXPECT_FLOAT_EQ(inst.Char_Spacing('H'), 15.0f);
  EXPECT_FLOAT_EQ(inst.Char_Spacing('a'), 15.0f);
}

TEST(FontChars, CharSetOfCodePages) {
  const struct {
    unsigned page;
    int set;
  } cases[] = {{932, 128}, {936, 134}, {950, 136}, {949, 129}, {1252, 1}, {0, 1}};
  for (const auto& c : cases) EXPECT_EQ(FontCharsClass::Char_Set_Of_Code_Page(c.page), c.set) << c.page;
}

TEST(FontChars, InitializeNamesAndDrawsGlyphs) {
  FontCharsClass chars;
  EXPECT_EQ(chars.Get_Char_Data('A'), nullptr);  // nothing before Initialize
  ASSERT_TRUE(chars.Initialize("Arial", 12, false));
  EXPECT_STREQ(chars.Get_Name().Peek_Buffer(), "Arial12");
  EXPECT_TRUE(chars.Is_Font("ARIAL", 12, false));
  EXPECT_FALSE(chars.Is_Font("Arial", 12, true));
  EXPECT_FALSE(chars.Is_Font("Arial", 13, false));
  EXPECT_GE(chars.Get_Char_Height(), 16);  // 12 points at 96 dpi: a 16-pixel em
  const FontCharsClass::GlyphData* m = chars.Get_Char_Data('M');
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(chars.Get_Char_Data('M'), m);  // drawn once
  ASSERT_GT(m->Width, 0);
  ASSERT_EQ(m->Pixels.size(), size_t(m->Width) * chars.Get_Char_Height());
  int covered = 0;
  for (uint16_t t : m->Pixels) covered += (t >> 12) != 0;
  EXPECT_GT(covered, 10);
  // Codes beyond 255 have a table of their own that grows both ways.
  const auto* a = chars.Get_Char_Data(0x0416);
  const auto* b = chars.Get_Char_Data(0x0410);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(chars.Get_Char_Data(0x0416), a);
  EXPECT_EQ(chars.Get_Char_Data(0x0410), b);
}
