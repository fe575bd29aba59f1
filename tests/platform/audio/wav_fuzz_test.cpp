// Runs the decoders' fuzz entry over its seed corpus, and over cut and altered copies of each seed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/audio/wave_bytes.h"
#include "tests/support/report_capture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(WavFuzzTest, EntryRunsOverSeedsAndTheirVariants) {
  const std::filesystem::path folder = std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "wav";
  std::vector<std::string> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) seeds.push_back(entry.path().string());
  std::sort(seeds.begin(), seeds.end());
  ASSERT_GE(seeds.size(), 4u);
  ReportCapture reports;  // the variants are meant to be refused; keep their reports out of the log
  for (const std::string& path : seeds) {
    SCOPED_TRACE(path);
    const std::string seed = wavetest::Read_File(path);
    ASSERT_FALSE(seed.empty());
    auto run = [](const std::string& s) {
      return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    };
    EXPECT_EQ(run(seed), 0);
    // Cut at many places, and with single bytes of the header region turned over.
    for (size_t cut = 0; cut < seed.size(); cut += std::max<size_t>(1, seed.size() / 40)) EXPECT_EQ(run(seed.substr(0, cut)), 0);
    for (size_t at = 0; at < std::min<size_t>(seed.size(), 64); ++at) {
      std::string bent = seed;
      bent[at] = static_cast<char>(bent[at] ^ 0xFF);
      EXPECT_EQ(run(bent), 0);
    }
  }
}
