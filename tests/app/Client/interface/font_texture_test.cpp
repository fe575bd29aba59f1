// Text textures on the recording device, whose textures keep their pixels in memory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Qflib/ini.h"
#include "app/Client/interface/font_texture.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"
#include "font_test_util.h"
#include "platform/kernel/byte_order.h"
#include "recording_device.h"
#include "tests/support/report_capture.h"

namespace {

class FontTextureTest : public RecordingDeviceTest {
 protected:
  // The texture's pixel at (x, y).
  static uint16_t Pixel(const FontTextureClass& text, int x, int y) {
    SurfaceClass* level = text.Peek_Texture()->Get_Surface_Level(0);
    int pitch = 0;
    const uint8_t* bits = static_cast<const uint8_t*>(level->Lock(&pitch));
    const uint16_t value = bytes::Get_LE16(bits + y * pitch + x * 2);
    level->Unlock();
    level->Release_Ref();
    return value;
  }
};

// Glyphs of one width, each pixel holding its character: a text's pixels say where each glyph went.
Font32BitClass* Block_Font(int glyph_width, int height) {
  return Make_Font(Make_Strip_Image(height, [glyph_width](int) { return glyph_width; }));
}

TEST_F(FontTextureTest, LongStringIsStackedInRows) {
  // A 300 x 16 string: ceil(sqrt(4800)) = 70 gives side 128, holding 8 rows: pieces of 128, 128, 44.
  Font32BitClass* font = Block_Font(10, 16);
  std::string text;
  for (int i = 0; i < 30; ++i) text += static_cast<char>('A' + i % 26);
  FontTextureClass texture;
  ASSERT_TRUE(texture.Set_Text(font, text.c_str(), 0));
  EXPECT_EQ(texture.Get_Side(), 128);
  EXPECT_EQ(texture.Get_Text_Width(), 300);
  ASSERT_NE(texture.Peek_Texture(), nullptr);
  EXPECT_EQ(texture.Peek_Texture()->Get_Width(), 128);
  EXPECT_EQ(texture.Peek_Texture()->Get_Texture_Format(), TF_A4R4G4B4);
  // Pixel x of the string lands at (x mod 128, row x div 128 * 16); its glyph is text[x / 10].
  for (int x : {0, 9, 10, 127, 128, 200, 255, 256, 299}) {
    const uint16_t expected = static_cast<uint16_t>(0xF000 | text[static_cast<size_t>(x / 10)]);
    EXPECT_EQ(Pixel(texture, x % 128, (x / 128) * 16 + 5), expected) << x;
  }
  font->Release_Ref();
}

TEST_F(FontTextureTest, TallGlyphGetsASideThatHoldsIt) {
  // A 20 x 40 string: sqrt(800) -> 29 -> 32; 32 x 0 < 20 doubles to 64, not below 40: one row.
  Font32BitClass* font = Block_Font(20, 40);
  FontTextureClass texture;
  ASSERT_TRUE(texture.Set_Text(font, "Q", 0));
  EXPECT_EQ(texture.Get_Side(), 64);
  EXPECT_EQ(Pixel(texture, 19, 39), 0xF000 | 'Q');
  EXPECT_EQ(Pixel(texture, 20, 0), 0);
  font->Release_Ref();
}

TEST_F(FontTextureTest, SameStringTwiceIsSkippedAndRowsAreExact) {
  Font32BitClass* font = Block_Font(10, 16);
  FontTextureClass texture;
  EXPECT_TRUE(texture.Set_Text(font, "Hello", 0));
  TextureClass* first = texture.Peek_Texture();
  EXPECT_FALSE(texture.Set_Text(font, "Hello", 0));
  EXPECT_EQ(texture.Peek_Texture(), first);
  EXPECT_TRUE(texture.Set_Text(font, "Hi", 0));  // shorter: the larger texture is kept
  EXPECT_EQ(texture.Peek_Texture(), first);
  EXPECT_TRUE(texture.Set_Text(font, "Hello", 3));  // a row count sets the side exactly: 48 -> 64
  EXPECT_EQ(texture.Get_Side(), 64);
  EXPECT_TRUE(texture.Set_Text(font, "Hello", 3));  // with rows it always renders
  font->Release_Ref();
}

TEST_F(FontTextureTest, SharedScratchGrowsAndGoesWithTheLastTexture) {
  Font32BitClass* font = Block_Font(10, 16);
  {
    FontTextureClass a;
    a.Set_Text(font, "abc", 0);
    ASSERT_NE(FontTextureClass::Peek_Scratch(), nullptr);
    EXPECT_EQ(FontTextureClass::Peek_Scratch()->Get_Width(), 30);
    {
      FontTextureClass b;
      b.Set_Text(font, "abcdefgh", 0);
      EXPECT_EQ(FontTextureClass::Peek_Scratch()->Get_Width(), 80);
      EXPECT_EQ(FontTextureClass::Get_Live_Count(), 2);
    }
    EXPECT_NE(FontTextureClass::Peek_Scratch(), nullptr);
  }
  EXPECT_EQ(FontTextureClass::Get_Live_Count(), 0);
  EXPECT_EQ(FontTextureClass::Peek_Scratch(), nullptr);
  font->Release_Ref();
}

TEST_F(FontTextureTest, TextWithoutWidthInAStripFontIsABlankOfOneGlyph) {
  // A strip font draws no blank, so an empty name or one of blanks only measures nothing: the
  // texture is a clear blank one nominal glyph wide, and no fault is reported.
  Font32BitClass* font = Block_Font(10, 16);
  ASSERT_EQ(font->Get_Char_Width(' '), 0);
  for (const char* text : {"", " ", "   "}) {
    ReportCapture reports;
    FontTextureClass texture;
    EXPECT_TRUE(texture.Set_Text(font, text, 4)) << '"' << text << '"';
    EXPECT_EQ(texture.Get_Text_Width(), font->Get_Nominal_Width()) << '"' << text << '"';
    ASSERT_NE(texture.Peek_Texture(), nullptr);
    EXPECT_EQ(Pixel(texture, 3, 5), 0) << '"' << text << '"';
    EXPECT_FALSE(reports.Contains("fw <= 0")) << '"' << text << '"';
  }
  font->Release_Ref();
}

TEST_F(FontTextureTest, BadInputGivesAReportAndASafeResult) {
  ReportCapture reports;
  Font32BitClass empty;  // no picture: height 1, zero widths
  FontTextureClass texture;
  EXPECT_TRUE(texture.Set_Text(&empty, nullptr, 0));
  EXPECT_TRUE(reports.Contains("str == nullptr"));
  EXPECT_TRUE(reports.Contains("fw <= 0"));
  Font32BitClass* font = Block_Font(10, 16);
  const std::string huge(5000, 'M');  // 50000 pixels: cut to the scratch limit and to the texture
  EXPECT_TRUE(texture.Set_Text(font, huge.c_str(), 0));
  EXPECT_LE(texture.Get_Side(), FontTextureClass::MAX_SIDE);
  EXPECT_TRUE(reports.Contains("is cut at"));
  EXPECT_TRUE(texture.Set_Text(font, "\x80\xe9\xff", 1));  // bytes above 127 are characters of the font
  EXPECT_TRUE(texture.Set_Text(font, huge.c_str(), 1000));  // more rows than a texture holds
  EXPECT_EQ(texture.Get_Side(), FontTextureClass::MAX_SIDE);
  font->Release_Ref();
}

}  // namespace

namespace {

TEST_F(FontTextureTest, TexturesNamedInIniSections) {
  INIClass ini;
  ini.Put_String("Decal0000", "File", "insignia_with_a_name_longer_than_forty_nine_characters.tga");
  ini.Put_String("Decal0000", "TextureWrap", "no");
  ini.Put_String("Decal0001", "Other", "1");
  static std::vector<std::string> asked;
  asked.clear();
  IniTextureGetterType previous = Set_Ini_Texture_Getter([](const char* name, unsigned mips, TextureFormat format, bool compress) {
    asked.push_back(name);
    EXPECT_EQ(mips, 0u);
    EXPECT_EQ(format, TF_UNKNOWN);
    EXPECT_TRUE(compress);
    return new TextureClass(4, 4, TF_A8R8G8B8, 1);
  });
  TextureClass* clamped = Load_Texture_From_Ini(ini, "Decal0000");
  TextureClass* wrapped = Load_Texture_From_Ini(ini, "Decal0001");
  Set_Ini_Texture_Getter(previous);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "insignia_with_a_name_longer_than_forty_nine_characters.tga");  // the whole name
  EXPECT_EQ(asked[1], "default.tga");
  EXPECT_EQ(clamped->Get_U_Addr_Mode(), TextureClass::ADDRESS_CLAMP);
  EXPECT_EQ(clamped->Get_V_Addr_Mode(), TextureClass::ADDRESS_CLAMP);
  EXPECT_EQ(wrapped->Get_U_Addr_Mode(), TextureClass::ADDRESS_WRAP);
  clamped->Release_Ref();
  wrapped->Release_Ref();
}

}  // namespace
