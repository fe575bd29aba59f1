#include "Qflib/entropy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/kernel/kernel.h"
#include "tests/support/report_capture.h"

namespace {

uint8_t FillByte = 0;
size_t LastCount = 0;
int Reads = 0;

bool Fixed_Reader(void* buffer, size_t count) {
  ++Reads;
  LastCount = count;
  std::memset(buffer, FillByte, count);
  return true;
}

bool Failing_Reader(void*, size_t) {
  ++Reads;
  return false;
}

// Installs a reader for the test and seeds the pool again when done, from the system's source.
class EntropyTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::Set_Manual_Clock(true, 5000); }
  void TearDown() override {
    Set_Entropy_Source_Reader(nullptr);
    Seed_Entropy_Pool();
    plat::Set_Manual_Clock(false);
  }

  static std::vector<uint32_t> Values_After_Seeding(uint8_t fill) {
    FillByte = fill;
    Set_Entropy_Source_Reader(&Fixed_Reader);
    Seed_Entropy_Pool();
    EntropyRandomClass random;
    std::vector<uint32_t> values;
    for (int i = 0; i < 6; ++i) values.push_back(random.Next());
    return values;
  }
};

TEST_F(EntropyTest, StirsOnTheFirstAndEveryFifthValueAfter) {
  Seed_Entropy_Pool();
  EntropyRandomClass random;
  EXPECT_EQ(EntropyRandomClass::Get_Stir_Count(), 0u);
  const uint32_t expect[] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3};
  for (uint32_t stirs : expect) {
    random.Next();
    EXPECT_EQ(EntropyRandomClass::Get_Stir_Count(), stirs);
  }
  // A second object shares the pool; it does not seed again.
  EntropyRandomClass other;
  other.Next();
  EXPECT_EQ(EntropyRandomClass::Get_Stir_Count(), 3u);
}

// The system's random source is read at seeding, and its bytes decide the values: the same machine
// facts with other random bytes give other values.
TEST_F(EntropyTest, SeedComesFromTheSystemSource) {
  Reads = 0;
  std::vector<uint32_t> a, again, b;
  // The machine facts (the clock, the disk's free blocks) may change between two seedings while other
  // programs run: the seeding looks at a file system whose free blocks stand still (/proc), and the
  // test tries until two seedings in a row saw the same second.
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path("/proc");
  for (int attempt = 0; attempt < 200; ++attempt) {
    a = Values_After_Seeding(0x11);
    b = Values_After_Seeding(0x22);
    again = Values_After_Seeding(0x11);
    if (a == again) break;
  }
  std::filesystem::current_path(here);
  ASSERT_EQ(a, again);
  EXPECT_NE(a, b);
  EXPECT_GE(Reads, 3);
  EXPECT_EQ(LastCount, 16u);
}

TEST_F(EntropyTest, UnreadableSystemSourceIsReported) {
  Set_Entropy_Source_Reader(&Failing_Reader);
  ReportCapture reports;
  Seed_Entropy_Pool();
  EXPECT_TRUE(reports.Contains("random source"));
  EntropyRandomClass random;
  random.Next();
}

TEST(EntropyRandomClass, ValuesDiffer) {
  EntropyRandomClass random;
  std::vector<uint32_t> values;
  for (int i = 0; i < 64; ++i) values.push_back(random.Next());
  std::sort(values.begin(), values.end());
  EXPECT_EQ(std::unique(values.begin(), values.end()), values.end());
}

}  // namespace
