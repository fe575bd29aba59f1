#include "Qflib/crc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The plain bitwise definition, as a reference for the table method.
uint32_t Bitwise_Crc(const unsigned char* p, size_t n, uint32_t seed) {
  uint32_t crc = ~seed;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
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
  EXPECT_EQ(CRC_String_No_Case("abc"), 0xA3830348u);
  EXPECT_EQ(CRC_String_No_Case("aBc"), 0xA3830348u);
  EXPECT_EQ(CRC_String_No_Case("123456789"), 0xCBF43926u);
  EXPECT_EQ(CRC_String_No_Case("The quick brown fox jumps over the lazy dog"),
            CRC_String("THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG"));
}

TEST(Crc, NoCaseChangesOnlyAsciiLetters) {
  EXPECT_EQ(CRC_String_No_Case("data\\art\\rock_01.tga"), CRC_String("DATA\\ART\\ROCK_01.TGA"));
  // Bytes above 127 and punctuation are used as they are.
  const char mixed[] = "\xe9t\xe9{|}";
  EXPECT_EQ(CRC_String_No_Case(mixed), CRC_String("\xe9T\xe9{|}"));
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
  EXPECT_EQ(CRC_Memory(big.data(), big.size()), Bitwise_Crc(big.data(), big.size(), 0));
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
  EXPECT_EQ(CRC_Memory(nullptr, 10, 0xCAFEu), 0xCAFEu);
  EXPECT_EQ(CRC_String(nullptr, 7u), 7u);
  EXPECT_EQ(CRC_String_No_Case(nullptr, 7u), 7u);
  EXPECT_EQ(CRC_String("", 7u), 7u);
}

}  // namespace
