#include "Qflib/sha1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/Qflib/hex_text.h"

namespace {

std::string Digest_Of(const std::string& message) {
  SHA1Class sha;
  sha.Update(message.data(), message.size());
  uint8_t digest[20];
  EXPECT_EQ(sha.Final(digest), 20);
  return Hex(digest, 20);
}

// The examples of FIPS 180 for SHA-1, and the digest of the empty message.
TEST(SHA1Class, PublishedExamples) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
  };
  for (const Case& c : cases) EXPECT_EQ(Digest_Of(c.message), c.digest) << c.message.substr(0, 60);
}

// Messages whose padding ends just before, at and after a block boundary (55, 56, 63, 64 bytes),
// fed whole, a byte at a time, and in uneven pieces.
TEST(SHA1Class, PiecesGiveTheDigestOfTheWhole) {
  for (size_t length : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 200u}) {
    std::string message;
    for (size_t i = 0; i < length; ++i) message += static_cast<char>('a' + i % 26);
    const std::string whole = Digest_Of(message);

    SHA1Class bytewise;
    for (char c : message) bytewise.Update(&c, 1);
    uint8_t digest[20];
    bytewise.Final(digest);
    EXPECT_EQ(Hex(digest, 20), whole) << length;

    SHA1Class pieces;
    size_t at = 0;
    for (size_t step = 1; at < length; step = step * 3 % 71 + 1) {
      const size_t take = std::min(step, length - at);
      pieces.Update(message.data() + at, take);
      at += take;
    }
    pieces.Final(digest);
    EXPECT_EQ(Hex(digest, 20), whole) << length;
  }
}

TEST(SHA1Class, FinalRepeatsAndUpdateAfterFinalStartsANewMessage) {
  SHA1Class sha;
  sha.Update("abc", 3);
  uint8_t first[20], again[20];
  sha.Final(first);
  EXPECT_TRUE(sha.Is_Finished());
  sha.Final(again);
  EXPECT_EQ(Hex(again, 20), Hex(first, 20));
  sha.Update("abc", 3);
  EXPECT_FALSE(sha.Is_Finished());
  sha.Final(again);
  EXPECT_EQ(Hex(again, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

}  // namespace
