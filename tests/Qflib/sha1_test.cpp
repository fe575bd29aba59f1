/*
 * Checks SHA1Class against published digests, and checks that neither the way a message is cut
 * into Update calls nor the implementation in use changes the result. Digest_Of hashes a message
 * in one piece and serves as the yardstick for the piecewise tests. The active implementation is a
 * setting shared by all SHA1Class objects, so the SHA1Paths fixture switches it for one test and
 * then restores it. The last test reads that setting and depends on the restoring.
 */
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
  // The message is cut to 60 characters so that a failure does not print a million letters.
  for (const Case& c : cases) EXPECT_EQ(Digest_Of(c.message), c.digest) << c.message.substr(0, 60);
}

// Messages whose padding ends just before, at and after a block boundary (55, 56, 63, 64 bytes),
// fed whole, a byte at a time, and in uneven pieces.
TEST(SHA1Class, PiecesGiveTheDigestOfTheWhole) {
  // Padding takes at least 9 bytes, a marker and an 8-byte length. So 55 bytes fill one 64-byte
  // block exactly and 56 need a second; 119 and 120 are the same edge one block later.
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
    // The steps run 1, 4, 13, 40, 50, 9 and so on. They stay within 1 to 71, so the loop always
    // advances, and a piece can be longer than a block.
    for (size_t step = 1; at < length; step = step * 3 % 71 + 1) {
      const size_t take = std::min(step, length - at);
      pieces.Update(message.data() + at, take);
      at += take;
    }
    pieces.Final(digest);
    EXPECT_EQ(Hex(digest, 20), whole) << length;
  }
}

// If the first message were still counted after Final, the last digest would be that of "abcabc".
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

// Every implementation this processor can run, each made the active one for the scope of a test.
class SHA1Paths : public ::testing::TestWithParam<SHA1Path> {
 protected:
  void SetUp() override {
    if (!SHA1_Path_Supported(GetParam())) GTEST_SKIP() << "the processor cannot run this path";
    saved_ = SHA1_Active_Path();
    ASSERT_TRUE(SHA1_Use_Path(GetParam()));
  }
  void TearDown() override {
    // TearDown runs even when SetUp skipped the test. saved_ then still holds its initial value,
    // not the path that was active, so it must not be applied.
    if (SHA1_Path_Supported(GetParam())) SHA1_Use_Path(saved_);
  }
  SHA1Path saved_ = SHA1Path::SHA1_PORTABLE;
};

TEST_P(SHA1Paths, PublishedExamples) {
  EXPECT_EQ(SHA1_Active_Path(), GetParam());
  EXPECT_EQ(Digest_Of("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Digest_Of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  EXPECT_EQ(Digest_Of(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

// The same digests as the portable path for lengths around the block size and long ones, from
// every start alignment, whole and in two pieces.
TEST_P(SHA1Paths, MatchesThePortablePath) {
  // The longest length is 4096 + 7 and the largest offset 13, so the 64 spare bytes keep every
  // read inside the buffer.
  std::vector<uint8_t> data(4096 + 7 + 64);
  // A fixed nonzero start makes the bytes the same on every run; from zero, the shifts and xors
  // below would give only zeros.
  uint32_t x = 0x9E3779B9u;
  for (auto& b : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  // Hashes with whichever path is active at the call, so the caller selects it first. A cut of 0
  // makes the first Update an empty one.
  auto digest = [&](size_t offset, size_t length, size_t cut) {
    SHA1Class sha;
    sha.Update(data.data() + offset, cut);
    sha.Update(data.data() + offset + cut, length - cut);
    uint8_t out[20];
    sha.Final(out);
    return Hex(out, 20);
  };
  for (size_t length : {0u, 1u, 15u, 16u, 17u, 55u, 56u, 63u, 64u, 65u, 127u, 128u, 129u, 1000u, 4096u + 7u}) {
    for (size_t offset : {0u, 1u, 3u, 8u, 13u}) {
      ASSERT_TRUE(SHA1_Use_Path(SHA1Path::SHA1_PORTABLE));
      const std::string expect = digest(offset, length, 0);
      ASSERT_TRUE(SHA1_Use_Path(GetParam()));
      EXPECT_EQ(digest(offset, length, 0), expect) << "length " << length << " offset " << offset;
      // The cut usually falls inside a block: 4103 / 3 is 1367, which is 21 whole blocks and 23
      // bytes, so the second Update starts with a partly filled block.
      EXPECT_EQ(digest(offset, length, length / 3), expect) << "length " << length << " offset " << offset;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SHA1Class, SHA1Paths,
                         ::testing::Values(SHA1Path::SHA1_PORTABLE, SHA1Path::SHA1_VECTOR_SCHEDULE,
                                           SHA1Path::SHA1_SHA_EXTENSIONS),
                         [](const ::testing::TestParamInfo<SHA1Path>& info) {
                           // These strings become part of the test names, where gtest accepts only
                           // letters, digits and underscores.
                           switch (info.param) {
                             case SHA1Path::SHA1_PORTABLE:
                               return std::string("Portable");
                             case SHA1Path::SHA1_VECTOR_SCHEDULE:
                               return std::string("VectorSchedule");
                             case SHA1Path::SHA1_SHA_EXTENSIONS:
                               return std::string("ShaExtensions");
                           }
                           return std::string("Unknown");
                         });

TEST(SHA1Class, StartsOnTheFastestPathTheProcessorHas) {
  SHA1Path best = SHA1Path::SHA1_PORTABLE;
  if (SHA1_Path_Supported(SHA1Path::SHA1_VECTOR_SCHEDULE)) best = SHA1Path::SHA1_VECTOR_SCHEDULE;
  // Checked last so that it wins over the vector schedule when the processor has both.
  if (SHA1_Path_Supported(SHA1Path::SHA1_SHA_EXTENSIONS)) best = SHA1Path::SHA1_SHA_EXTENSIONS;
  EXPECT_TRUE(SHA1_Path_Supported(SHA1Path::SHA1_PORTABLE));
  EXPECT_EQ(SHA1_Active_Path(), best);
}

}  // namespace
