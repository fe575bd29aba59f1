// Runs the body of the two update fuzz targets over their seed corpora, and over cut and altered
// copies of each seed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/aux_update_fuzz.h"
#include "tests/support/report_capture.h"

namespace {

// Returns the contents of the target's seed files, or an empty list if the folder does not exist,
// which the caller's check on the number of seeds turns into a failure.
std::vector<std::vector<uint8_t>> Aux_Seeds(const char* target) {
  const std::filesystem::path folder = std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / target;
  std::vector<std::vector<uint8_t>> seeds;
  if (!std::filesystem::is_directory(folder)) return seeds;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  // Directory order is unspecified; sorting keeps runs repeatable.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return seeds;
}

TEST(AuxUpdateFuzz, SeedsCutsAndAlterationsStayInBounds) {
  ReportCapture quiet;
  for (const auto& [target, form] : {std::pair{"aux_indexed", AuxUpdateForm::Indexed}, std::pair{"aux_tree", AuxUpdateForm::Tree}}) {
    const auto seeds = Aux_Seeds(target);
    ASSERT_EQ(seeds.size(), 4u) << target;
    for (const auto& seed : seeds) {
      // The whole seed applies cleanly.
      std::unique_ptr<DeltaContainerClass> tree = Aux_Fuzz_Tree(seed[0]);
      // Byte 0 goes to Aux_Fuzz_Tree and the update starts at byte 1, so a seed needs at least one
      // byte.
      std::vector<uint8_t> body(seed.begin() + 1, seed.end());
      LinearBuffer in(body.data(), static_cast<int>(body.size()), 16, false);
      const bool read = form == AuxUpdateForm::Indexed ? AuxDataIndexedDecoder().Decode(tree.get(), in, nullptr)
                                                       : AuxDataTreeDecoder().Decode(tree.get(), in, nullptr);
      EXPECT_TRUE(read) << target;
      EXPECT_EQ(in.Get_Remaining(), 0) << target;

      EXPECT_EQ(Fuzz_Aux_Update(form, seed.data(), seed.size()), 0);
      // The step covers long seeds with about 64 cuts: 640 bytes give a step of 10. Below 64 bytes
      // the division yields 0, and without the max the loop would not advance.
      for (size_t cut = 1; cut < seed.size(); cut += std::max<size_t>(1, seed.size() / 64)) {
        EXPECT_EQ(Fuzz_Aux_Update(form, seed.data(), cut), 0);
      }
      // Starts at 1 so that the byte choosing the tree is kept. As the top byte of a little-endian
      // 32-bit number, 0x7F makes it huge and 0xFF makes it negative.
      for (size_t at = 1; at < seed.size(); at += std::max<size_t>(1, seed.size() / 32)) {
        for (uint8_t value : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0xFF)}) {
          std::vector<uint8_t> altered = seed;
          altered[at] = value;
          EXPECT_EQ(Fuzz_Aux_Update(form, altered.data(), altered.size()), 0);
        }
      }
    }
  }
}

}  // namespace
