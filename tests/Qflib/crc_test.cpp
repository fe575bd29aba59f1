/*
 * Checks the CRC-32 functions against fixed values and against a slow bit-by-bit calculation kept
 * here, so that expected results do not come from the code under test. The plain tests use
 * whichever path is active, while the parameterised ones repeat the main checks on each path the
 * processor supports. The active path is shared state: the fixture switches it before a test and
 * puts it back afterwards, which the check of the starting path relies on. A finished checksum
 * passed as the seed of the next call continues the same checksum.
 */
#include "Qflib/crc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The plain bitwise definition, as a reference for the table method.
uint32_t Bitwise_Crc(const unsigned char* p, size_t n, uint32_t seed) {
  // The seed is a finished checksum, so its closing inversion is undone here and done again on
  // return. With no bytes the two cancel and the seed comes back.
  uint32_t crc = ~seed;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    // Bits leave at the low end, and a 1 that leaves brings in the reflected polynomial: 2 becomes
    // 1, while 1 becomes 0xEDB88320.
    for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

TEST(Crc, KnownValues) {
  struct Case {
    const char* text;
    uint32_t crc;
  };
  const Case cases[] = {
      {"", 0x00000000u},
      {"abc", 0x352441C2u},
      {"ABC", 0xA3830348u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CRC_String(c.text), c.crc) << c.text;
    EXPECT_EQ(CRC_Memory(c.text, std::strlen(c.text)), c.crc) << c.text;
  }
  // Folding is to upper case, so "abc" must give the value of "ABC" above, not its own.
  EXPECT_EQ(CRC_String_No_Case("abc"), 0xA3830348u);
  EXPECT_EQ(CRC_String_No_Case("aBc"), 0xA3830348u);
  EXPECT_EQ(CRC_String_No_Case("123456789"), 0xCBF43926u);
  EXPECT_EQ(CRC_String_No_Case("The quick brown fox jumps over the lazy dog"),
            CRC_String("THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG"));
}

TEST(Crc, NoCaseChangesOnlyAsciiLetters) {
  // Clearing bit 0x20 in every byte would fail here: it would turn '0' (0x30) into 0x10 and '.'
  // (0x2E) into 0x0E.
  EXPECT_EQ(CRC_String_No_Case("data\\art\\rock_01.tga"), CRC_String("DATA\\ART\\ROCK_01.TGA"));
  // Bytes above 127 and punctuation are used as they are.
  const char mixed[] = "\xe9t\xe9{|}";
  EXPECT_EQ(CRC_String_No_Case(mixed), CRC_String("\xe9T\xe9{|}"));
  // '{' (0x7B) comes straight after 'z', and without bit 0x20 it would be '['. A letter range one
  // too wide shows up here.
  EXPECT_NE(CRC_String_No_Case("{"), CRC_String("["));
}

TEST(Crc, MatchesBitwiseDefinitionForEveryLengthAndAlignment) {
  std::vector<unsigned char> data(300);
  uint32_t x = 12345;
  for (auto& b : data) {
    x = x * 1103515245u + 12345u;
    b = static_cast<unsigned char>(x >> 16);
  }
  for (size_t offset = 0; offset < 8; ++offset) {
    for (size_t len = 0; len + offset <= data.size(); len += (len < 40 ? 1 : 17)) {
      ASSERT_EQ(CRC_Memory(data.data() + offset, len, 0x1234u), Bitwise_Crc(data.data() + offset, len, 0x1234u))
          << "offset " << offset << " length " << len;
    }
  }
  // A long buffer with a ragged end runs every stage of the block method.
  std::vector<unsigned char> big(100003);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 7 + (i >> 9));
  // The seed argument is left out, which must equal the 0 given to the reference.
  EXPECT_EQ(CRC_Memory(big.data(), big.size()), Bitwise_Crc(big.data(), big.size(), 0));
}

// Every implementation this processor can run, each made the active one for the scope of a test.
class CrcPaths : public ::testing::TestWithParam<CrcPath> {
 protected:
  void SetUp() override {
    if (!CRC_Path_Supported(GetParam())) GTEST_SKIP() << "the processor cannot run this path";
    // Read before the switch, or TearDown would restore the path under test.
    saved_ = CRC_Active_Path();
    ASSERT_TRUE(CRC_Use_Path(GetParam()));
  }
  void TearDown() override {
    // GoogleTest calls TearDown after a skipped SetUp too. saved_ then still holds its initial
    // value, and restoring it would force the portable path on later tests.
    if (CRC_Path_Supported(GetParam())) CRC_Use_Path(saved_);
  }
  CrcPath saved_ = CrcPath::CRC_PORTABLE;
};

TEST_P(CrcPaths, GoldenValues) {
  EXPECT_EQ(CRC_Active_Path(), GetParam());
  EXPECT_EQ(CRC_String("abc"), 0x352441C2u);
  EXPECT_EQ(CRC_String("123456789"), 0xCBF43926u);
  EXPECT_EQ(CRC_String_No_Case("abc"), 0xA3830348u);
  // 1 MB of one repeated byte, long enough for every stage of the block methods.
  const std::vector<unsigned char> zeros(1 << 20, 0);
  EXPECT_EQ(CRC_Memory(zeros.data(), zeros.size()), 0xA738EA1Cu);
}

TEST_P(CrcPaths, MatchesBitwiseDefinitionForEveryLengthAndAlignment) {
  // The furthest read ends at 63 + 4100 = 4163, inside these 4164 bytes.
  std::vector<unsigned char> data(4100 + 64);
  uint32_t x = 0x9E3779B9u;
  for (auto& b : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<unsigned char>(x);
  }
  // Each length is copied to the end of its own heap block, so a read past the end is caught by
  // the address sanitizer, at every alignment of the start.
  uint32_t pick = 1;
  // Past 300 the step is 1 to 61, drawn from a fixed sequence, so a failing length comes up again
  // on the next run.
  for (size_t len = 0; len <= 4100; len += (len < 300 ? 1 : 1 + (pick = pick * 1664525u + 1013904223u) % 61)) {
    for (size_t align = 0; align < 64; align += (len < 300 ? 1 : 7)) {
      const uint32_t seed = static_cast<uint32_t>(len * 0x01000193u) ^ 0xA5A5A5A5u;
      std::vector<unsigned char> block(data.begin() + static_cast<long>(align),
                                       data.begin() + static_cast<long>(align + len));
      ASSERT_EQ(CRC_Memory(block.data(), len, seed), Bitwise_Crc(block.data(), len, seed))
          << "length " << len << " alignment " << align;
      // The copy above starts wherever the allocator put it; here the same bytes are read in
      // place, so the start address moves with align.
      ASSERT_EQ(CRC_Memory(data.data() + align, len, seed), Bitwise_Crc(data.data() + align, len, seed))
          << "length " << len << " alignment " << align;
    }
  }
}

TEST_P(CrcPaths, SplitAnywhereGivesTheWholeChecksum) {
  std::vector<unsigned char> data(1500);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>((i * 131) ^ (i >> 3));
  const uint32_t whole = Bitwise_Crc(data.data(), data.size(), 0);
  // Both ends are included, so each part is empty once: at cut 0 the first call returns 0 and the
  // second does all the work.
  for (size_t cut = 0; cut <= data.size(); ++cut) {
    const uint32_t first = CRC_Memory(data.data(), cut);
    ASSERT_EQ(CRC_Memory(data.data() + cut, data.size() - cut, first), whole) << "cut " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(Crc, CrcPaths,
                         ::testing::Values(CrcPath::CRC_PORTABLE, CrcPath::CRC_CARRYLESS, CrcPath::CRC_CARRYLESS_512),
                         [](const ::testing::TestParamInfo<CrcPath>& info) {
                           // These become part of the test names, so they must be unique and hold
                           // only letters, digits or underscores. A new path needs a case here and
                           // an entry in the list above.
                           switch (info.param) {
                             case CrcPath::CRC_PORTABLE:
                               return std::string("Portable");
                             case CrcPath::CRC_CARRYLESS:
                               return std::string("Carryless");
                             case CrcPath::CRC_CARRYLESS_512:
                               return std::string("Carryless512");
                           }
                           return std::string("Unknown");
                         });

TEST(Crc, StartsOnTheFastestPathTheProcessorHas) {
  CrcPath best = CrcPath::CRC_PORTABLE;
  if (CRC_Path_Supported(CrcPath::CRC_CARRYLESS)) best = CrcPath::CRC_CARRYLESS;
  // Tested last so that it wins when both carryless paths are supported.
  if (CRC_Path_Supported(CrcPath::CRC_CARRYLESS_512)) best = CrcPath::CRC_CARRYLESS_512;
  EXPECT_TRUE(CRC_Path_Supported(CrcPath::CRC_PORTABLE));
  EXPECT_EQ(CRC_Active_Path(), best);
}

TEST(Crc, SeedContinuesTheChecksum) {
  const std::string a = "first part of the data, longer than sixteen bytes";
  const std::string b = "and the rest";
  const std::string ab = a + b;
  EXPECT_EQ(CRC_Memory(b.data(), b.size(), CRC_Memory(a.data(), a.size())), CRC_Memory(ab.data(), ab.size()));
  EXPECT_EQ(CRC_String(b.c_str(), CRC_String(a.c_str())), CRC_String(ab.c_str()));
  EXPECT_EQ(CRC_String_No_Case("def", CRC_String_No_Case("abc")), CRC_String_No_Case("ABCDEF"));
}

TEST(Crc, NullAndEmptyInputKeepTheSeed) {
  // The length says 10, yet a null pointer must not be read.
  EXPECT_EQ(CRC_Memory(nullptr, 10, 0xCAFEu), 0xCAFEu);
  EXPECT_EQ(CRC_String(nullptr, 7u), 7u);
  EXPECT_EQ(CRC_String_No_Case(nullptr, 7u), 7u);
  EXPECT_EQ(CRC_String("", 7u), 7u);
}

}  // namespace
