// The terrain's light data: slope codes, normals, horizons and sky light on small height fields, the
// shadow objects' raising of the ground, and the ".pld" cache file byte for byte.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Qflib/ini.h"
#include "app/Client/world/land.h"
#include "engine/math/aabox.h"
#include "engine/math/coltest.h"
#include "engine/math/qfmath.h"
#include "land_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using landtest::LandPtr;
using landtest::Make_Bare_Land;
using landtest::Make_Height_Map;

struct LightDataTest : ::testing::Test {
  void SetUp() override {
    if (!QFMath::Is_Initialized()) QFMath::Init();
  }
};

TEST_F(LightDataTest, SlopeCodesFromFloatBits) {
  struct Case {
    float Slope;
    uint8_t Code8;
    uint16_t Code16;
  };
  const Case cases[] = {
      {0.0f, 0, 0},
      {1.0f / 256.0f, 0, 0},
      {1.0f, 0x80, 0x8000 & 0xFFFF},  // 2^0: 8 doublings above 1/256, 16 codes each
      {0.5f, 0x70, 0x7000},
      {248.0f, 127, 0xFF00},  // the 8-bit cap starts below the 16-bit one
      {255.96875f, 127, 0x7FFF},
      {1000.0f, 127, 0x7FFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Slope_Code_8(c.Slope), c.Code8) << c.Slope;
    EXPECT_EQ(Slope_Code_16(c.Slope), c.Code16) << c.Slope;
  }
  // Just below 248 the 8-bit codes run on to 254; at 248 the cap 127 takes over. The 16-bit code's high
  // byte carries the 8-bit code everywhere below the caps.
  EXPECT_EQ(Slope_Code_8(247.9f), 254);
  for (float s : {0.01f, 0.05f, 0.3f, 1.7f, 9.0f, 200.0f}) {
    EXPECT_EQ(Slope_Code_16(s) >> 8, Slope_Code_8(s)) << s;
    // Decoding gives the top of the code's range: never below the slope, less than one code above.
    const float back = Decode_Slope_16(Slope_Code_16(s));
    EXPECT_GE(back, s);
    EXPECT_LT(back, s * 1.0005f);
  }
}

TEST_F(LightDataTest, FlatTerrainGetsTheFirstNearVerticalEntryAndFloorHorizons) {
  LandPtr land(Make_Bare_Land(Make_Height_Map(16, [](int, int) { return 100; })));
  INIClass ini;
  land->Compute_Light_Data(ini);
  const float floor_angle = std::atan(Decode_Slope_16(Slope_Code_16(0.05f))) * 41720.875f;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const size_t p = size_t(x + 16 * y);
      EXPECT_EQ(land->NormalIndices[p], 15) << x << "," << y;
      EXPECT_EQ(land->HorizonMinusX[p], uint16_t(floor_angle));
      EXPECT_EQ(land->HorizonPlusX[p], uint16_t(floor_angle));
    }
  }
  // The palette travels with the data: entry 15 is direction 0 degrees at height 15/16.
  EXPECT_FLOAT_EQ(land->NormalPalette[15].z, 15.0f / 16.0f);
  EXPECT_NEAR(land->NormalPalette[15].x, std::sqrt(1.0f - 225.0f / 256.0f), 1e-6f);
  EXPECT_NEAR(land->NormalPalette[16 * 4 + 3].y, std::sqrt(1.0f - 9.0f / 256.0f), 1e-6f);  // 90 degrees
  // A flat grey ground under an open sky: the same sky light everywhere, well lit.
  EXPECT_GT(land->SkyRed[0], 200);
  EXPECT_EQ(land->SkyRed[5 + 16 * 7], land->SkyRed[0]);
}

TEST_F(LightDataTest, HorizonsRiseTowardsAWallAndBordersCopyTheFirstRowAndColumn) {
  // Samples rise steeply in a wall at column 10; the ground is otherwise varied a little.
  LandPtr land(Make_Bare_Land(Make_Height_Map(
      16, [](int x, int y) { return (x >= 10 && x <= 11 ? 300 : 100) + (x * 7 + y * 13) % 11; })));
  // A colour map that differs per sample, so only the sky bytes may differ between copied borders.
  for (size_t i = 0; i < land->ColorMap.size(); ++i) land->ColorMap[i] = uint8_t(i * 37);
  INIClass ini;
  land->Compute_Light_Data(ini);
  const size_t west_of_wall = 8 + 16 * 5;
  EXPECT_GT(land->HorizonPlusX[west_of_wall], land->HorizonMinusX[west_of_wall]);
  const size_t east_of_wall = 13 + 16 * 5;
  EXPECT_GT(land->HorizonMinusX[east_of_wall], land->HorizonPlusX[east_of_wall]);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(land->NormalIndices[size_t(i + 16 * 15)], land->NormalIndices[size_t(i)]) << i;
    EXPECT_EQ(land->HorizonMinusX[size_t(i + 16 * 15)], land->HorizonMinusX[size_t(i)]) << i;
    EXPECT_EQ(land->HorizonPlusX[size_t(15 + 16 * i)], land->HorizonPlusX[size_t(16 * i)]) << i;
    EXPECT_EQ(land->NormalIndices[size_t(15 + 16 * i)], land->NormalIndices[size_t(16 * i)]) << i;
  }
  // The wall's own steep sides point away from the vertical.
  EXPECT_NE(land->NormalIndices[9 + 16 * 5], 15);
}

// A slab that answers downward rays with its underside.
class ShadowSlab : public RenderObjClass {
 public:
  ShadowSlab(const Vector3& centre, const Vector3& extent) : Box(centre, extent) {}
  void Render(RenderContextClass&) override {}
  const AlignedBoxClass& Get_Bounding_Box() const override { return Box; }
  bool Cast_Ray(RayCastTestClass& test) override {
    const Vector3& p = test.Ray.Start;
    if (std::fabs(p.x - Box.Center.x) > Box.Extent.x || std::fabs(p.y - Box.Center.y) > Box.Extent.y) return false;
    test.Result->ContactPoint = Vector3(p.x, p.y, Box.Center.z - Box.Extent.z);
    test.Result->Fraction = 0.0f;
    return true;
  }
  AlignedBoxClass Box;
};

TEST_F(LightDataTest, ShadowObjectsRaiseTheGroundForTheLightOnly) {
  LandPtr land(Make_Bare_Land(Make_Height_Map(16, [](int x, int y) { return 10 + x + y; })));
  auto* slab = new ShadowSlab({0.0f, 0.0f, 60.0f}, {1.5f, 1.5f, 5.0f});
  std::vector<uint8_t> mask(256, 0);
  land->Raise_Under_Shadow_Assets({slab}, mask);
  // Samples (7..9, 7..9) lie under the slab (world -1..1) and rise to its underside at 55.
  EXPECT_EQ(land->HeightMap->Get_Sample(8, 8), 55);
  EXPECT_EQ(mask[size_t(8 + 16 * 8)], 1);
  EXPECT_EQ(land->HeightMap->Get_Sample(3, 3), 16);
  EXPECT_EQ(mask[size_t(3 + 16 * 3)], 0);

  // A wrapping terrain ignores the objects.
  LandPtr wrapping(Make_Bare_Land(Make_Height_Map(16, [](int x, int y) { return 10 + x + y; }, true)));
  std::vector<uint8_t> none(256, 0);
  wrapping->Raise_Under_Shadow_Assets({slab}, none);
  EXPECT_EQ(wrapping->HeightMap->Get_Sample(8, 8), 26);
  EXPECT_EQ(std::count(none.begin(), none.end(), 1), 0);
  slab->Release_Ref();
}

// A small land whose light data are set by hand, for the cache file.
LandPtr Light_Cache_Land() {
  LandPtr land(Make_Bare_Land(Make_Height_Map(2, [](int x, int y) { return 1 + x + y; })));
  land->NormalIndices = {1, 2, 3, 255};
  land->HorizonMinusX = {0x0102, 0x0304, 0xFFFF, 0};
  land->HorizonPlusX = {0x1122, 0, 7, 0x8000};
  land->SkyRed = {10, 11, 12, 13};
  land->SkyGreen = {20, 21, 22, 23};
  land->SkyBlue = {30, 31, 32, 33};
  land->NormalPalette = Land_Normal_Palette();
  return land;
}

TEST_F(LightDataTest, CacheFileIsByteExact) {
  LandPtr land = Light_Cache_Land();
  std::vector<uint8_t> expected = {4, 0, 0, 0, 1, 2, 3, 255,                    // count, normal indices
                                   0x02, 0x01, 0x04, 0x03, 0xFF, 0xFF, 0, 0,    // horizon -x
                                   0x22, 0x11, 0, 0, 7, 0, 0x00, 0x80,          // horizon +x
                                   10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33};
  for (const Vector3& v : Land_Normal_Palette()) {
    for (float f : {v.x, v.y, v.z}) {
      const uint32_t bits = std::bit_cast<uint32_t>(f);
      for (int i = 0; i < 4; ++i) expected.push_back(uint8_t(bits >> (8 * i)));
    }
  }
  EXPECT_EQ(land->Serialize_Light_Data(), expected);
  // Entry 16 is direction 22.5 degrees, horizontal: its bytes pin the palette's layout.
  EXPECT_EQ(std::bit_cast<float>(uint32_t(expected[36 + 16 * 12 + 8])), 0.0f);

  TempDir dir("tess_pld");
  const std::string file = dir.P("land.pld");
  ASSERT_TRUE(land->Save_Light_Data(file.c_str()));
  EXPECT_EQ(Read_Text_File(file), std::string(expected.begin(), expected.end()));
  EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));

  LandPtr reader(Make_Bare_Land(Make_Height_Map(2, [](int, int) { return 1; })));
  ASSERT_TRUE(reader->Load_Light_Data(file.c_str()));
  EXPECT_EQ(reader->NormalIndices, land->NormalIndices);
  EXPECT_EQ(reader->HorizonMinusX, land->HorizonMinusX);
  EXPECT_EQ(reader->HorizonPlusX, land->HorizonPlusX);
  EXPECT_EQ(reader->SkyBlue, land->SkyBlue);
  EXPECT_EQ(reader->Serialize_Light_Data(), expected);
}

TEST_F(LightDataTest, CacheFilesOfAnotherSizeOrShortAreRejectedWhole) {
  LandPtr land = Light_Cache_Land();
  const std::vector<uint8_t> bytes = land->Serialize_Light_Data();
  LandPtr wider(Make_Bare_Land(Make_Height_Map(4, [](int, int) { return 1; })));
  EXPECT_FALSE(wider->Parse_Light_Data(bytes.data(), bytes.size()));  // count 4, map 16
  LandPtr same(Make_Bare_Land(Make_Height_Map(2, [](int, int) { return 1; })));
  for (size_t cut : {size_t(0), size_t(3), size_t(4), size_t(20), bytes.size() - 1}) {
    EXPECT_FALSE(same->Parse_Light_Data(bytes.data(), cut)) << cut;
    EXPECT_EQ(same->NormalIndices, std::vector<uint8_t>(4, 0)) << cut;  // nothing taken from a short file
  }
  EXPECT_FALSE(same->Load_Light_Data("/nonexistent/folder/land.pld"));
  EXPECT_FALSE(land->Save_Light_Data("/nonexistent/folder/land.pld"));
}

}  // namespace

// ---- the fuzz entry of the terrain's readers over its seeds -------------------------------------

extern "C" int Tess_Fuzz_Land(const uint8_t* data, size_t size);

namespace {

TEST(LandFuzzSeeds, SeedsTheirCutsAndFlippedBytesRunClean) {
  if (!QFMath::Is_Initialized()) QFMath::Init();
  const std::filesystem::path folder =
      std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "land";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string text = Read_Text_File(entry.path().string());
    const std::vector<uint8_t> b(text.begin(), text.end());
    ++seeds;
    EXPECT_EQ(Tess_Fuzz_Land(b.data(), b.size()), 0);
    for (size_t cut = 0; cut < b.size(); cut += 97) EXPECT_EQ(Tess_Fuzz_Land(b.data(), cut), 0);
    std::vector<uint8_t> flipped = b;
    for (size_t i = 0; i < flipped.size(); i += 11) flipped[i] ^= 0x2A;
    EXPECT_EQ(Tess_Fuzz_Land(flipped.data(), flipped.size()), 0);
  }
  EXPECT_GE(seeds, 4);
}

}  // namespace
