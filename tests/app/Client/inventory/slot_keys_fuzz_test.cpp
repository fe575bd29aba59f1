// The fuzz entry of "shortcut.ini" runs over its seeds (a file the shortcut sets write, a damaged one)
// and their cuts and changed bytes.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/fuzz_seeds.h"
#include "tests/support/report_capture.h"

extern "C" int Tess_Fuzz_Slot_Keys(const uint8_t* data, size_t size);

namespace {

const std::filesystem::path Slot_Keys_Corpus() {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "slot_keys";
}

TEST(SlotKeysFuzz, EntryRunsOverItsSeedsAndTheirVariants) {
  ASSERT_TRUE(std::filesystem::exists(Slot_Keys_Corpus() / "two_records.ini"));
  ReportCapture reports;
  fuzzseeds::Run_Seeds_And_Variants(Slot_Keys_Corpus(), [](const uint8_t* data, size_t size) {
    EXPECT_EQ(Tess_Fuzz_Slot_Keys(data, size), 0);
  }, 7);
}

}  // namespace
