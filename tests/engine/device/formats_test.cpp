// Engine pixel formats: names, conversions both ways, sizes, Targa formats, the usable-format rule.

#include <gtest/gtest.h>

#include "engine/device/formatconv.h"

// These tests pin the lookup tables between engine formats, Direct3D formats, names and sizes, and
// probe values outside the enums as well as inside them. The round trip covers each format from 1
// to TF_COUNT - 1, so two engine formats sharing one Direct3D code would fail it. A value with no
// entry answers with an unknown format, a zero size or the name "Unknown".
TEST(Formats, D3DCodesRoundTripAndUnknownCodesGiveZero) {
  Init_Format_Tables();
  for (uint32_t f = 1; f < TF_COUNT; ++f)
    EXPECT_EQ(D3DFormat_To_Texture_Format(Texture_Format_To_D3DFormat(TextureFormat(f))), TextureFormat(f)) << f;
  EXPECT_EQ(Texture_Format_To_D3DFormat(TF_U8V8), D3DFMT_V8U8);
  EXPECT_EQ(Texture_Format_To_D3DFormat(TextureFormat(25)), D3DFMT_UNKNOWN);
  for (uint32_t code : {0u, 31u, 35u, 39u, 42u, 49u, 53u, 59u, 63u, 64u, 70u, 80u, 0x32595559u})
    EXPECT_EQ(D3DFormat_To_Texture_Format(D3DFORMAT(code)), TF_UNKNOWN) << code;
  EXPECT_EQ(D3DFormat_To_Texture_Format(D3DFMT_DXT4), TF_DXT4);
}

TEST(Formats, SizesAndNames) {
  EXPECT_EQ(Texture_Format_Bytes_Per_Pixel(TF_R8G8B8), 3);
  // Zero does not mean an unknown format here: X1R5G5B5, A8L8 and DXT1 are valid and still give 0,
  // so a caller must check before multiplying by the result.
  EXPECT_EQ(Texture_Format_Bytes_Per_Pixel(TF_X1R5G5B5), 0);
  EXPECT_EQ(Texture_Format_Bytes_Per_Pixel(TF_A8L8), 0);
  EXPECT_EQ(Texture_Format_Bytes_Per_Pixel(TF_X8L8V8U8), 4);
  EXPECT_EQ(Texture_Format_Bytes_Per_Pixel(TF_DXT1), 0);
  EXPECT_EQ(Texture_Format_Bytes_Per_Pixel(TextureFormat(99)), 0);
  // Only the depth bits count, not stencil or padding: D24X4S4 gives 24, not 32.
  EXPECT_EQ(Depth_Format_Bits(DF_D15S1), 15);
  EXPECT_EQ(Depth_Format_Bits(DF_D24X4S4), 24);
  EXPECT_EQ(Depth_Format_Bits(DF_UNKNOWN), 0);
  EXPECT_EQ(Depth_Format_Bits(DepthFormat(8)), 0);
  EXPECT_EQ(Depth_Format_To_D3DFormat(DF_D16_LOCKABLE), D3DFMT_D16_LOCKABLE);
  EXPECT_EQ(Depth_Format_To_D3DFormat(DepthFormat(8)), D3DFMT_UNKNOWN);
  StringClass name;
  Get_Texture_Format_Name(TF_U8V8, name);
  EXPECT_STREQ(name, "U8V8");
  // The name still holds "U8V8", so this also shows that an unknown format overwrites the old
  // text.
  Get_Texture_Format_Name(TextureFormat(25), name);
  EXPECT_STREQ(name, "Unknown");
  Get_Depth_Format_Name(DF_D16_LOCKABLE, name);
  EXPECT_STREQ(name, "D16Lockable");
  Get_Depth_Format_Name(DepthFormat(12), name);
  EXPECT_STREQ(name, "Unknown");
}

TEST(Formats, TargaHeaderPicksTheFormat) {
  // Eight bits per pixel is not enough to pick a format: a colour map gives P8, image type 3 gives
  // L8 and type 2 gives A8.
  struct Case {
    uint8_t map_type, image_type, depth;
    TextureFormat format;
    int bytes;
  } cases[] = {
      {1, 1, 8, TF_P8, 1},        {0, 3, 8, TF_L8, 1},        {0, 2, 8, TF_A8, 1},
      {0, 2, 16, TF_A1R5G5B5, 2}, {0, 2, 24, TF_R8G8B8, 3},   {0, 2, 32, TF_A8R8G8B8, 4},
      {0, 2, 15, TF_UNKNOWN, 0},
  };
  for (const Case& c : cases) {
    uint8_t header[18] = {};
    header[1] = c.map_type;
    header[2] = c.image_type;
    header[16] = c.depth;
    TextureFormat f;
    // Starting at -1 shows that the unsupported depth 15 writes a 0 and does not leave the
    // argument untouched.
    int bytes = -1;
    Get_Targa_Format(header, f, bytes);
    EXPECT_EQ(f, c.format) << int(c.depth);
    EXPECT_EQ(bytes, c.bytes) << int(c.depth);
  }
}
