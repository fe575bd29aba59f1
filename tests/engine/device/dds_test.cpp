#include "engine/device/dds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kernel/byte_order.h"
#include "tests/support/temp_dir.h"

extern "C" int Tess_Fuzz_Dds(const uint8_t* data, size_t size);

namespace {

const std::string Data = std::string(TESS_TEST_DATA) + "/textures/";

std::vector<uint8_t> Slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A DDS header of the given size, level count and FourCC, followed by `data_bytes` bytes counting up.
std::string Dds_File(unsigned width, unsigned height, unsigned levels, const char* fourcc, size_t data_bytes,
                     uint32_t description_size = 124) {
  std::string f(128, '\0');
  auto put = [&](size_t at, uint32_t v) { bytes::Put_LE32(&f[at], v); };
  f.replace(0, 4, "DDS ");
  put(4, description_size);
  put(4 + 8, height);
  put(4 + 12, width);
  put(4 + 24, levels);
  f.replace(84, 4, fourcc);
  for (size_t i = 0; i < data_bytes; ++i) f.push_back(char(i * 7));
  return f;
}

class DdsTest : public ::testing::Test, protected TempDir {
 protected:
  DdsTest() : TempDir("tess_dds") {}
  void SetUp() override { ASSERT_TRUE(Made()); }
};

TEST_F(DdsTest, KeptLevelsSizesAndOffsets) {
  // 256 x 256 DXT1 with 9 levels: 43688 bytes of levels.
  Put("t.dds", Dds_File(256, 256, 9, "DXT1", 43688));
  struct Case {
    unsigned reduction;
    unsigned count;
    unsigned width;
    std::vector<unsigned> sizes;
    size_t data_size;
  };
  const Case cases[] = {
      {0, 7, 256, {32768, 8192, 2048, 512, 128, 32, 8}, 43688},
      {2, 5, 64, {2048, 512, 128, 32, 8}, 43688 - 40960},
  };
  for (const Case& c : cases) {
    DDSReaderClass dds(P("t.tga").c_str(), c.reduction);  // the extension is replaced by dds
    ASSERT_TRUE(dds.Is_Valid());
    EXPECT_EQ(dds.Get_Level_Count(), c.count);
    EXPECT_EQ(dds.Get_Width(0), c.width);
    EXPECT_EQ(dds.Get_Format(), TF_DXT1);
    unsigned offset = 0;
    for (unsigned i = 0; i < c.count; ++i) {
      EXPECT_EQ(dds.Get_Level_Size(i), c.sizes[i]) << i;
      EXPECT_EQ(dds.Get_Level_Offset(i), offset) << i;
      offset += c.sizes[i];
    }
    ASSERT_TRUE(dds.Load());
    EXPECT_FALSE(dds.Load());  // once only
    EXPECT_EQ(dds.Get_Data_Size(), c.data_size);
    // The data starts after the left-out levels.
    EXPECT_EQ(dds.Get_Level_Data()[0], uint8_t((43688 - c.data_size) * 7));
  }

  // One level with reduction 1 keeps it at full size; 3 levels with reduction 5 keep the smallest.
  Put("one.dds", Dds_File(64, 64, 1, "DXT5", 64 * 64));
  DDSReaderClass one(P("one.dds").c_str(), 1);
  EXPECT_EQ(one.Get_Level_Count(), 1u);
  EXPECT_EQ(one.Get_Width(0), 64u);
  Put("three.dds", Dds_File(64, 64, 3, "DXT5", 4096 + 1024 + 256));
  DDSReaderClass three(P("three.dds").c_str(), 5);
  EXPECT_EQ(three.Get_Level_Count(), 1u);
  EXPECT_EQ(three.Get_Reduction(), 2u);
  EXPECT_EQ(three.Get_Width(0), 16u);
  ASSERT_TRUE(three.Load());
  EXPECT_EQ(three.Get_Data_Size(), 256u);
}

// Sizes in the header are held against what a file can hold; level data against the kept levels.
TEST_F(DdsTest, BadHeadersAndShortDataFailCleanly) {
  struct Case {
    std::string file;
    bool valid;
    bool loads;
  };
  const Case cases[] = {
      {Dds_File(64, 64, 1, "DXT1", 2048), true, true},
      {Dds_File(64, 64, 1, "DXT1", 2048, 100), false, false},       // description size not 124
      {Dds_File(64, 64, 1, "DXT1", 2047), true, false},             // one byte short
      {Dds_File(64, 64, 1, "DXT1", 0), true, false},                // nothing after the header
      {Dds_File(0, 64, 1, "DXT1", 2048), false, false},             // no width
      {Dds_File(1u << 20, 1u << 20, 1, "DXT5", 16), false, false},  // larger than any file
      {Dds_File(16, 16, 0xFFFFFFFFu, "DXT1", 168), true, true},     // level count beyond the chain
      {Dds_File(64, 64, 1, "DXT1", 0).substr(0, 100), false, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    Put("b.dds", cases[i].file);
    DDSReaderClass dds(P("b.dds").c_str(), 0);
    EXPECT_EQ(dds.Is_Valid(), cases[i].valid) << i;
    EXPECT_EQ(dds.Load(), cases[i].loads) << i;
    if (i == 6) {
      EXPECT_EQ(dds.Get_Level_Count(), 3u);  // 16, 8, 4, 2, 1 less the two smallest
    }
  }
  DDSReaderClass missing(P("none.dds").c_str(), 0);
  EXPECT_FALSE(missing.Is_Valid());
  EXPECT_FALSE(missing.Load());
}

// Files written by another tool decode to their source within what DXT keeps of it.
TEST_F(DdsTest, FilesOfAnotherToolDecodeToTheirSource) {
  const std::vector<uint8_t> src = Slurp(Data + "src32.rgba");  // 32 x 32 red, green, blue, alpha
  ASSERT_EQ(src.size(), 32u * 32 * 4);
  for (const char* name : {"dxt1.dds", "dxt5.dds"}) {
    SCOPED_TRACE(name);
    DDSReaderClass dds((Data + name).c_str(), 0);
    ASSERT_TRUE(dds.Is_Valid());
    ASSERT_TRUE(dds.Load());
    const bool dxt5 = dds.Get_Format() == TF_DXT5;
    EXPECT_EQ(dds.Get_Width(0), 32u);
    std::vector<uint32_t> argb(32 * 32);
    dds.Copy_Level(0, TF_A8R8G8B8, 32, 32, reinterpret_cast<uint8_t*>(argb.data()), 32 * 4, Vector3());
    // The tool's own decoding widens 5- and 6-bit endpoints by repeating their high bits where ours
    // leaves the low bits 0: the two differ by less than 8 a channel. Against the source, DXT's own
    // loss comes on top.
    const std::vector<uint8_t> theirs = Slurp(Data + (dxt5 ? "dxt5_level0.rgba" : "dxt1_level0.rgba"));
    ASSERT_EQ(theirs.size(), src.size());
    int worst_theirs = 0, worst_source = 0;
    for (size_t i = 0; i < argb.size(); ++i) {
      const int ours[3] = {int((argb[i] >> 16) & 255), int((argb[i] >> 8) & 255), int(argb[i] & 255)};
      for (int k = 0; k < 3; ++k) {
        worst_theirs = std::max(worst_theirs, std::abs(ours[k] - theirs[i * 4 + size_t(k)]));
        worst_source = std::max(worst_source, std::abs(ours[k] - src[i * 4 + size_t(k)]));
      }
      ASSERT_NEAR(int(argb[i] >> 24), dxt5 ? theirs[i * 4 + 3] : 255, dxt5 ? 1 : 0) << i;
    }
    EXPECT_LT(worst_theirs, 8);
    EXPECT_LE(worst_source, 28);

    // The same level in its own format is the file's bytes; a hue shift leaves DXT5 alpha alone.
    std::vector<uint8_t> same(dds.Get_Level_Size(0)), shifted(same.size());
    dds.Copy_Level(0, dds.Get_Format(), 32, 32, same.data(), 0, Vector3());
    EXPECT_TRUE(std::equal(same.begin(), same.end(), dds.Get_Level_Data()));
    dds.Copy_Level(0, dds.Get_Format(), 32, 32, shifted.data(), 0, Vector3(90, 0, 0));
    EXPECT_NE(same, shifted);
    for (size_t b = 0; dxt5 && b < same.size(); b += 16)
      ASSERT_TRUE(std::equal(same.begin() + long(b), same.begin() + long(b) + 8, shifted.begin() + long(b)));
    // Another size writes nothing.
    std::vector<uint8_t> untouched(64, 0xEE);
    dds.Copy_Level(0, TF_A8R8G8B8, 4, 4, untouched.data(), 16, Vector3());
    EXPECT_EQ(untouched, std::vector<uint8_t>(64, 0xEE));
  }

  // DXT1 into DXT2: opaque explicit alpha in front of each colour block.
  DDSReaderClass dds((Data + "dxt1.dds").c_str(), 0);
  ASSERT_TRUE(dds.Load());
  std::vector<uint8_t> dxt2(8 * 8 * 16);
  dds.Copy_Level(0, TF_DXT2, 32, 32, dxt2.data(), 0, Vector3());
  EXPECT_EQ(std::vector<uint8_t>(dxt2.begin(), dxt2.begin() + 8), std::vector<uint8_t>(8, 0xFF));
  EXPECT_TRUE(std::equal(dxt2.begin() + 8, dxt2.begin() + 16, dds.Get_Level_Data()));
}

TEST(DdsFuzz, SeedsTheirCutsAndChangesPass) {
  const std::filesystem::path dir = std::filesystem::path(TESS_TEST_DATA) / "../../fuzz/corpus/dds";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::vector<uint8_t> b = Slurp(entry.path().string());
    ++seeds;
    EXPECT_EQ(Tess_Fuzz_Dds(b.data(), b.size()), 0);
    for (size_t cut = 0; cut < b.size(); cut += 37) EXPECT_EQ(Tess_Fuzz_Dds(b.data(), cut), 0);
    for (size_t at : {4, 8, 12, 16, 28, 84, 85, 128}) {
      for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x41)}) {
        std::vector<uint8_t> changed = b;
        changed[at] = v;
        EXPECT_EQ(Tess_Fuzz_Dds(changed.data(), changed.size()), 0);
      }
    }
  }
  EXPECT_GT(seeds, 0);
}

}  // namespace
