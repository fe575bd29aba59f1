#include "engine/device/pixelconv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

const Vector3 NoShift(0.0f, 0.0f, 0.0f);

TEST(PixelConv, TexelRulesOfEachFormat) {
  struct Case {
    TextureFormat format;
    std::vector<uint8_t> stored;
    uint32_t decoded;
  };
  const Case cases[] = {
      {TF_R5G6B5, {0xFF, 0xFF}, 0xFFF8FCF8},
      {TF_A1R5G5B5, {0xFF, 0x7F}, 0x00F8F8F8},  // bit 15 clear: alpha 0
      {TF_A1R5G5B5, {0x00, 0x80}, 0xFF000000},
      {TF_A4R4G4B4, {0x21, 0x43}, 0x40302010},
      {TF_R3G3B2, {0xFF}, 0xFFE0E0C0},
      {TF_A8, {0x7A}, 0x7A000000},
      {TF_L8, {0x33}, 0xFF333333},
      {TF_R8G8B8, {1, 2, 3}, 0xFF030201},
      {TF_X8R8G8B8, {1, 2, 3, 4}, 0x04030201},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode_Texel(c.stored.data(), c.format, nullptr, 0), c.decoded) << c.format;
  }
  // Encoding back gives the stored value where the format keeps every bit of it.
  uint8_t out[4] = {};
  Encode_Texel(out, TF_R5G6B5, 0xFFF8FCF8);
  EXPECT_EQ(out[0] | (out[1] << 8), 0xFFFF);
  for (uint32_t a : {1u, 0x80u, 255u}) {
    Encode_Texel(out, TF_A1R5G5B5, a << 24);
    EXPECT_EQ(out[1] & 0x80, 0x80) << a;
  }
  Encode_Texel(out, TF_L8, 0xFFFFFFFF);
  EXPECT_EQ(out[0], 255);
  Encode_Texel(out, TF_A8, 0xFF404040);
  EXPECT_EQ(out[0], 0x40);
  Encode_Texel(out, TF_A8, 0x80FF0000);  // A8 takes the blue byte
  EXPECT_EQ(out[0], 0);

  // P8: 3-byte entries as the Targa colour map holds them (blue, green, red), 4-byte with alpha last.
  const uint8_t pal3[] = {0, 0, 0, 0x30, 0x20, 0x10};
  const uint8_t index = 1;
  EXPECT_EQ(Decode_Texel(&index, TF_P8, pal3, 3), 0xFF102030u);
  const uint8_t pal4[] = {0, 0, 0, 0, 0x30, 0x20, 0x10, 0x80};
  EXPECT_EQ(Decode_Texel(&index, TF_P8, pal4, 4), 0x80102030u);
}

TEST(PixelConv, HsvRoundTripsAndEdges) {
  Vector3 hsv;
  RGB_To_HSV(hsv, Vector3(1, 0, 0));
  EXPECT_FLOAT_EQ(hsv.x, 0.0f);
  RGB_To_HSV(hsv, Vector3(0, 1, 0));
  EXPECT_FLOAT_EQ(hsv.x, 120.0f);
  RGB_To_HSV(hsv, Vector3(0, 0, 1));
  EXPECT_FLOAT_EQ(hsv.x, 240.0f);
  RGB_To_HSV(hsv, Vector3(0.3f, 0.3f, 0.3f));
  EXPECT_EQ(hsv.x, -1.0f);
  EXPECT_EQ(hsv.y, 0.0f);

  Vector3 a, b;
  HSV_To_RGB(a, Vector3(360.0f, 0.5f, 0.8f));
  HSV_To_RGB(b, Vector3(0.0f, 0.5f, 0.8f));
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.z, b.z);
  Vector3 untouched(0.25f, 0.5f, 0.75f);
  HSV_To_RGB(untouched, Vector3(400.0f, 0.5f, 0.5f));
  EXPECT_EQ(untouched.x, 0.25f);
  EXPECT_EQ(untouched.z, 0.75f);
}

TEST(PixelConv, ShiftsOfHueSaturationAndValue) {
  struct Case {
    uint32_t in;
    Vector3 shift;
    uint32_t out;
  };
  const Case cases[] = {
      {0x80FF0000, Vector3(120, 0, 0), 0x8000FF00},  // red to green, alpha kept
      {0xFF000000, Vector3(0, 0, 0.5f), 0xFF7F7F7F},  // black to grey 127
      {0xFF3366CC, Vector3(0, -1, 0), 0xFFCCCCCC},    // any colour to grey of its value
  };
  for (const Case& c : cases) EXPECT_EQ(Shift_Texel(c.in, c.shift), c.out) << std::hex << c.in;
  EXPECT_EQ(Clamp_Float(-1, 0, 1), 0.0f);
  EXPECT_EQ(Clamp_Float(2, 0, 1), 1.0f);
  Vector4 v;
  Color_ARGB_To_Vector4(v, 0xFF00FF00);
  EXPECT_FLOAT_EQ(v.y, 1.0f);
  EXPECT_FLOAT_EQ(v.w, 1.0f);
  EXPECT_EQ(v.x, 0.0f);
}

TEST(PixelConv, ScalingRepeatsTexelsTowardTheTopLeft) {
  std::vector<uint8_t> src = {1, 2, 3, 4, 5, 6};  // L8, 3 x 2
  std::vector<uint8_t> dst(6 * 4);
  Convert_Pixels(dst.data(), 6, 4, 6, TF_L8, src.data(), 3, 2, 3, TF_L8, nullptr, 0, false, NoShift);
  for (unsigned y = 0; y < 4; ++y)
    for (unsigned x = 0; x < 6; ++x) EXPECT_EQ(dst[y * 6 + x], src[(y / 2) * 3 + x / 2]) << x << "," << y;
}

// The next-level option leaves each level's half-size picture in the source, so a chain of calls
// with halved sizes builds every level.
TEST(PixelConv, NextLevelOptionBuildsAMipChain) {
  // A8R8G8B8 4 x 4: averages per channel of each quarter.
  std::vector<uint32_t> src(16);
  for (unsigned i = 0; i < 16; ++i) src[i] = 0xFF000000u | (i * 16u) << 16 | (255 - i * 16u);
  const std::vector<uint32_t> original = src;
  std::vector<uint32_t> level0(16), level1(4), level2(1);
  auto* s = reinterpret_cast<uint8_t*>(src.data());
  Convert_Pixels(reinterpret_cast<uint8_t*>(level0.data()), 4, 4, 16, TF_A8R8G8B8, s, 4, 4, 16, TF_A8R8G8B8,
                 nullptr, 0, true, NoShift);
  EXPECT_EQ(level0, original);
  auto quarter = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8)
      out |= (((a >> sh) & 255) / 4 + ((b >> sh) & 255) / 4 + ((c >> sh) & 255) / 4 + ((d >> sh) & 255) / 4) << sh;
    return out;
  };
  EXPECT_EQ(src[0], quarter(original[0], original[1], original[4], original[5]));
  EXPECT_EQ(src[1], quarter(original[2], original[3], original[6], original[7]));
  const std::vector<uint32_t> half = {src[0], src[1], src[4], src[5]};
  Convert_Pixels(reinterpret_cast<uint8_t*>(level1.data()), 2, 2, 8, TF_A8R8G8B8, s, 2, 2, 16, TF_A8R8G8B8, nullptr,
                 0, true, NoShift);
  EXPECT_EQ(level1, half);  // level 1 is what the first pass left
  Convert_Pixels(reinterpret_cast<uint8_t*>(level2.data()), 1, 1, 4, TF_A8R8G8B8, s, 1, 1, 16, TF_A8R8G8B8, nullptr,
                 0, true, NoShift);
  EXPECT_EQ(level2[0], quarter(level1[0], level1[1], level1[2], level1[3]));

  // Different formats: the half-size texel is the converted bottom-right texel, in the source format.
  std::vector<uint8_t> grey = {10, 20, 30, 40};  // L8 2 x 2
  std::vector<uint8_t> out(8);
  Convert_Pixels(out.data(), 2, 2, 4, TF_R5G6B5, grey.data(), 2, 2, 2, TF_L8, nullptr, 0, true, NoShift);
  EXPECT_EQ(grey[0], Texel_Luminance(0xFF282828));
}

TEST(PixelConv, LevelAndHalfWritesTheQuarterSums) {
  // A4R4G4B4 2 x 2 into A8R8G8B8 with its half-size texel.
  const uint16_t src[4] = {0xF000, 0xF0F0, 0xF00F, 0xFF00};
  uint32_t dst[4] = {}, next = 0;
  Convert_Level_And_Half(2, 2, reinterpret_cast<uint8_t*>(dst), 8, TF_A8R8G8B8,
                         reinterpret_cast<const uint8_t*>(src), 4, TF_A4R4G4B4, reinterpret_cast<uint8_t*>(&next), 4,
                         NoShift);
  EXPECT_EQ(dst[1], 0xF000F000u);
  EXPECT_EQ(dst[2], 0xF00000F0u);
  EXPECT_EQ(next, (0xF0u / 4 * 4) << 24 | (0xF0u / 4) << 16 | (0xF0u / 4) << 8 | (0xF0u / 4));
  uint32_t untouched = 0x12345678;
  Convert_Level_And_Half(2, 1, reinterpret_cast<uint8_t*>(dst), 8, TF_A8R8G8B8,
                         reinterpret_cast<const uint8_t*>(src), 4, TF_A4R4G4B4,
                         reinterpret_cast<uint8_t*>(&untouched), 4, NoShift);
  EXPECT_EQ(untouched, 0x12345678u);
}

TEST(PixelConv, DxtBlocks) {
  uint32_t out[16];
  // DXT1 with c0 = c1: the three-colour palette, index 3 transparent black.
  const uint8_t dxt1[8] = {0x1F, 0x00, 0x1F, 0x00, 0xFF, 0x00, 0x00, 0x00};
  Decode_DXT_Block(dxt1, TF_DXT1, reinterpret_cast<uint8_t*>(out), 16, TF_A8R8G8B8, 0, 0, 4, 4, NoShift);
  EXPECT_EQ(out[0], 0u);
  EXPECT_EQ(out[4], 0xFF0000F8u);

  // DXT5 with a0 = 255, a1 = 0: index 2 gives 219, index 7 gives 36.
  uint8_t dxt5[16] = {255, 0};
  const uint32_t indices = 2u | (7u << 3);
  dxt5[2] = uint8_t(indices);
  dxt5[3] = uint8_t(indices >> 8);
  Decode_DXT_Block(dxt5, TF_DXT5, reinterpret_cast<uint8_t*>(out), 16, TF_A8R8G8B8, 0, 0, 4, 4, NoShift);
  EXPECT_EQ(out[0] >> 24, 219u);
  EXPECT_EQ(out[1] >> 24, 36u);
  EXPECT_EQ(out[2] >> 24, 255u);  // index 0

  // Only texels inside the destination are written.
  uint32_t small[4] = {1, 2, 3, 4};
  Decode_DXT_Block(dxt1, TF_DXT1, reinterpret_cast<uint8_t*>(small), 8, TF_A8R8G8B8, 0, 0, 2, 2, NoShift);
  EXPECT_EQ(small[0], 0u);
  // DXT3 writes nothing.
  uint32_t kept[16] = {7};
  Decode_DXT_Block(dxt5, TF_DXT3, reinterpret_cast<uint8_t*>(kept), 16, TF_A8R8G8B8, 0, 0, 4, 4, NoShift);
  EXPECT_EQ(kept[0], 7u);
}

TEST(PixelConv, BumpMapsFromLuminance) {
  // L8 3 x 1: a dark texel between two bright ones.
  const uint8_t src[3] = {200, 0, 100};
  uint8_t uv[6] = {};
  Convert_Pixels(uv, 3, 1, 6, TF_U8V8, const_cast<uint8_t*>(src), 3, 1, 3, TF_L8, nullptr, 0, false, NoShift);
  EXPECT_EQ(int8_t(uv[2]), int8_t(200 - 0));  // darker than both neighbours: left minus itself
  EXPECT_EQ(uv[3], 0);                        // one row: no vertical change
  uint8_t x8[12] = {};
  Convert_Pixels(x8, 3, 1, 12, TF_X8L8V8U8, const_cast<uint8_t*>(src), 3, 1, 3, TF_L8, nullptr, 0, false, NoShift);
  EXPECT_EQ(x8[4 + 2], 127);  // luminance 0 gives 127
  EXPECT_EQ(x8[0 + 2], 63);
}

}  // namespace
