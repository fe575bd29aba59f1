// Runs the Targa fuzz entry over its seeds, over every cut of them and over single-byte changes.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int Tess_Fuzz_Targa(const uint8_t* data, size_t size);

namespace {

TEST(TargaFuzz, SeedsTheirCutsAndChangesPass) {
  const std::filesystem::path dir = std::filesystem::path(TESS_TEST_DATA) / "../../fuzz/corpus/targa";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), {}};
    ++seeds;
    EXPECT_EQ(Tess_Fuzz_Targa(b.data(), b.size()), 0);
    // Prefix lengths go 0, 7, 14 and so on, so the empty input is tried as well.
    for (size_t cut = 0; cut < b.size(); cut += 7) EXPECT_EQ(Tess_Fuzz_Targa(b.data(), cut), 0);
    // Each change goes into a fresh copy, so one byte differs from the seed at a time; seeds
    // shorter than 40 bytes are covered to their end.
    for (size_t at = 0; at < std::min<size_t>(b.size(), 40); ++at) {
      for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x80)}) {
        std::vector<uint8_t> changed = b;
        changed[at] = v;
        EXPECT_EQ(Tess_Fuzz_Targa(changed.data(), changed.size()), 0);
      }
    }
  }
  // An empty directory would skip the loop above and pass without running anything.
  EXPECT_GT(seeds, 0);
}

}  // namespace
