// The terrain's lightmap computed in memory: sun tables, the three lighting cases and the disabled sun,
// the colour and glow maps, the 16-bit packing, and the spread-out update's passes.

#include <gtest/gtest.h>

#include <cstring>

#include "app/Client/world/land.h"
#include "engine/math/qfmath.h"
#include "land_fixtures.h"

namespace {

using landtest::LandPtr;
using landtest::Make_Bare_Land;
using landtest::Make_Height_Map;

class LightmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFMath::Is_Initialized()) QFMath::Init();
    Land.reset(Make_Bare_Land(Make_Height_Map(16, [](int x, int y) { return 1 + x + y; }), 255));
    Land->NormalPalette = Land_Normal_Palette();
    // Sample light data of the test's own: normal 15 everywhere, sky bytes 200, 100, 50.
    std::fill(Land->NormalIndices.begin(), Land->NormalIndices.end(), uint8_t(15));
    std::fill(Land->SkyRed.begin(), Land->SkyRed.end(), uint8_t(200));
    std::fill(Land->SkyGreen.begin(), Land->SkyGreen.end(), uint8_t(100));
    std::fill(Land->SkyBlue.begin(), Land->SkyBlue.end(), uint8_t(50));
    Sun.SunRed = 1.0f;
    Sun.SunGreen = 0.5f;
    Sun.SunBlue = 0.25f;
    Sun.SunDirection = Vector3(0.6f, 0.0f, 0.8f);
    Sun.SunElevation = 0.5f;
    Sun.SunHalfSize = 0.05f;
    Sun.AmbientRed = 0.5f;
    Sun.AmbientGreen = 0.25f;
    Sun.AmbientBlue = 1.0f;
  }
  const uint8_t* Pixel(int x, int y) const { return &Land->LightmapImage[size_t(x + 16 * y) * 4]; }
  // A light value after the fixture's white colour map.
  static uint32_t White(uint32_t light) { return (255u * light) >> 8; }

  LandPtr Land;
  LandLightStruct Sun;
};

TEST_F(LightmapTest, SunTablesFromTheLight) {
  Land->Light = Sun;
  Land->Prepare_Sun_Tables();
  EXPECT_EQ(Land->LowerSunAngle, 18774);
  EXPECT_EQ(Land->UpperSunAngle, 22946);
  EXPECT_EQ(Land->AmbientColor, 0x7F3FFFu);
  EXPECT_FALSE(Land->UseMinusXHorizon);
  EXPECT_FLOAT_EQ(Land->PenumbraFactor, 1.0f / (2.0f * std::ceil(0.05f * 41720.875f)));
  const Vector3& n = Land->NormalPalette[15];
  const float d = n.x * 0.6f + n.z * 0.8f;
  EXPECT_EQ(Land->SunColors[15], uint32_t(255.0f * d * 1.0f) << 16 | uint32_t(255.0f * d * 0.5f) << 8 |
                                     uint32_t(255.0f * d * 0.25f));
  // Palette entries facing away from the sun get no sun colour.
  EXPECT_EQ(Land->SunColors[16 * 8], 0u);  // direction 180 degrees, horizontal
}

TEST_F(LightmapTest, BrightColoursAreClampedPerChannel) {
  Sun.SunRed = 3.0f;
  Sun.SunGreen = -1.0f;
  Sun.SunBlue = 1.2f;
  Sun.AmbientRed = 2.0f;
  Sun.AmbientGreen = 0.0f;
  Sun.AmbientBlue = 9.0f;
  Sun.SunDirection = Vector3(0.0f, 0.0f, 1.0f);
  Land->Light = Sun;
  Land->Prepare_Sun_Tables();
  // Without the clamp red would carry into the unused top byte and green would wrap.
  EXPECT_EQ(Land->AmbientColor, 0xFF00FFu);
  const uint32_t top = Land->SunColors[15];
  EXPECT_EQ(top >> 24, 0u);
  EXPECT_EQ((top >> 16) & 0xFF, 255u);
  EXPECT_EQ((top >> 8) & 0xFF, 0u);
  EXPECT_EQ(top & 0xFF, 255u);
}

TEST_F(LightmapTest, FullSunPenumbraShadowAndDisabledSun) {
  // Horizons: (0, 0) well below the sun, (1, 0) at 20000 inside the sun's disc, (2, 0) under an object.
  std::fill(Land->HorizonPlusX.begin(), Land->HorizonPlusX.end(), uint16_t(1000));
  Land->HorizonPlusX[1] = 20000;
  Land->HorizonPlusX[2] = 65535;
  Land->HorizonMinusX[0] = 65535;  // not the side the sun is on
  Land->Update_Lightmap(Sun);
  const uint32_t sun = Land->SunColors[15];
  const uint32_t s[3] = {sun & 0xFF, (sun >> 8) & 0xFF, sun >> 16};
  const uint32_t sky[3] = {50, 100, 200};
  const uint32_t amb[3] = {255, 63, 127};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(Pixel(0, 0)[c], White(std::min(255u, s[c] + sky[c] * amb[c] / 256))) << c;
    const float f = Land->PenumbraFactor * float(22946 - 20000);
    EXPECT_EQ(Pixel(1, 0)[c], White(std::min(255u, uint32_t(float((sky[c] * amb[c]) >> 8) + f * float(s[c]))))) << c;
    EXPECT_EQ(Pixel(2, 0)[c], White((amb[c] * sky[c]) >> 8)) << c;
  }
  EXPECT_EQ(Pixel(0, 0)[3], 255);
  EXPECT_EQ(Pixel(2, 0)[3], 255);
  EXPECT_LT(Pixel(1, 0)[0], Pixel(0, 0)[0]);
  EXPECT_EQ(Land->LightmapSerial, 1);
  EXPECT_EQ(Land->FrontLightmap, 1);
  EXPECT_EQ(Land->BackLightmap, 0);

  // The sun towards -x reads the other horizon: (0, 0) is then in shadow.
  Sun.SunDirection = Vector3(-0.6f, 0.0f, 0.8f);
  Land->Update_Lightmap(Sun);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(Pixel(0, 0)[c], White((amb[c] * sky[c]) >> 8));

  Sun.SunEnabled = false;
  Land->Update_Lightmap(Sun);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) ASSERT_EQ(Pixel(x, y)[3], 0);
  }
  EXPECT_EQ(Pixel(0, 0)[2], White((127u * 200u) >> 8));
}

TEST_F(LightmapTest, ColourMapAndGlowMap) {
  Sun.SunEnabled = false;
  Land->ColorMap.assign(256 * 3, 0);
  Land->ColorMap[0] = 128;  // blue of sample 0
  Land->ColorMap[1] = 255;
  Land->ColorMap[2] = 64;
  Land->Update_Lightmap(Sun);
  const uint8_t lit[3] = {uint8_t((255u * 50) >> 8), uint8_t((63u * 100) >> 8), uint8_t((127u * 200) >> 8)};
  EXPECT_EQ(Pixel(0, 0)[0], (128u * lit[0]) >> 8);
  EXPECT_EQ(Pixel(0, 0)[1], (255u * lit[1]) >> 8);
  EXPECT_EQ(Pixel(0, 0)[2], (64u * lit[2]) >> 8);
  EXPECT_EQ(Pixel(1, 0)[0], 0);

  // A glow map adds to the light before the colour, saturating at 255.
  Land->GlowMap.assign(256, 0);
  Land->GlowMap[0] = 200;
  Land->GlowMap[1] = 255;
  for (int c = 0; c < 3; ++c) Land->ColorMap[3 + size_t(c)] = 255;
  Land->Update_Lightmap(Sun);
  EXPECT_EQ(Pixel(0, 0)[0], ((lit[0] + 200u) * 128u) >> 8);
  EXPECT_EQ(Pixel(0, 0)[1], ((lit[1] + 200u) * 255u) >> 8);  // 57120: below the cap
  EXPECT_EQ(Pixel(0, 0)[2], ((lit[2] + 200u) * 64u) >> 8);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(Pixel(1, 0)[c], 255) << c;  // (light + 255) * 255 >= 65536
  EXPECT_EQ(Pixel(2, 0)[0], 0);
}

TEST_F(LightmapTest, SixteenBitPackingOfTheRegion) {
  Land->Lightmap16Bit = true;
  Land->Update_Lightmap(Sun);
  // Recompute the 32-bit pixel of sample 5 the same way, then compare its packed form.
  LandPtr reference(Make_Bare_Land(Make_Height_Map(16, [](int x, int y) { return 1 + x + y; }), 255));
  reference->NormalPalette = Land->NormalPalette;
  reference->NormalIndices = Land->NormalIndices;
  reference->SkyRed = Land->SkyRed;
  reference->SkyGreen = Land->SkyGreen;
  reference->SkyBlue = Land->SkyBlue;
  reference->Update_Lightmap(Sun);
  for (size_t p : {size_t(0), size_t(5), size_t(255)}) {
    const uint8_t* px = &reference->LightmapImage[p * 4];
    const uint16_t expected = uint16_t((px[3] >> 4) << 12 | (px[2] >> 4) << 8 | (px[1] & 0xF0) | px[0] >> 4);
    uint16_t packed = 0;
    std::memcpy(&packed, &Land->LightmapImage[p * 2], 2);
    EXPECT_EQ(packed, expected) << p;
  }
}

TEST_F(LightmapTest, SpreadOutPassTakesItsLightAtTheStartAndSwapsAfterTheLastRegion) {
  Land->LightmapChunk = 4;  // 16 wide: (16 / 4)^2 = 16 regions
  LandLightStruct dark = Sun;
  dark.SunEnabled = false;
  // The cursor starts at (0, 0) with the land's starting light (sun enabled).
  for (int call = 0; call < 16; ++call) {
    Land->Update_Lightmap_ManualThreaded(dark);
    EXPECT_EQ(Land->LightmapSerial, 0) << call;
  }
  EXPECT_EQ(Land->ChunkCursor.Y, 16);
  EXPECT_EQ(Pixel(15, 15)[3], 255);  // lit with the light of the pass, not the one passed in
  Land->Update_Lightmap_ManualThreaded(dark);  // the 17th call finishes and takes the new light
  EXPECT_EQ(Land->LightmapSerial, 1);
  EXPECT_EQ(Land->FrontLightmap, 1);
  EXPECT_EQ(Land->ChunkCursor.X, 0);
  EXPECT_EQ(Land->ChunkCursor.Y, 0);
  EXPECT_FALSE(Land->Light.SunEnabled);
  Land->Update_Lightmap_ManualThreaded(Sun);
  EXPECT_EQ(Pixel(0, 0)[3], 0);    // the new pass's first region, in the dark light
  EXPECT_EQ(Pixel(4, 0)[3], 255);  // not yet reached
  EXPECT_EQ(Land->ChunkCursor.X, 4);
}

}  // namespace
