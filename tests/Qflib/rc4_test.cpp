#include "Qflib/rc4.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "tests/Qflib/hex_text.h"
#include "tests/support/report_capture.h"

namespace {

std::vector<uint8_t> Key_Stream(const std::vector<uint8_t>& key, size_t length) {
  RC4Class rc4;
  rc4.Set_Key(key.data(), key.size());
  std::vector<uint8_t> stream(length, 0);
  rc4.Crypt(stream.data(), stream.size());
  return stream;
}

std::vector<uint8_t> Counting_Key(int length) {
  std::vector<uint8_t> key;
  for (int i = 1; i <= length; ++i) key.push_back(static_cast<uint8_t>(i));
  return key;
}

// Key streams of RFC 6229 for the keys 0x01 0x02 ... of 40, 64, 128 and 256 bits (16 bytes at each
// offset).
TEST(RC4Class, PublishedKeyStreams) {
  struct Case {
    int key_length;
    size_t offset;
    const char* stream;
  };
  const Case cases[] = {
      {5, 0, "b2396305f03dc027ccc3524a0a1118a8"},     {5, 16, "6982944f18fc82d589c403a47a0d0919"},
      {5, 240, "28cb1132c96ce286421dcaadb8b69eae"},   {5, 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
      {5, 1520, "3294f744d8f9790507e70f62e5bbceea"},  {5, 4080, "068326a2118416d21f9d04b2cd1ca050"},
      {5, 4096, "ff25b58995996707e51fbdf08b34d875"},  {8, 0, "97ab8a1bf0afb96132f2f67258da15a8"},
      {8, 16, "8263efdb45c4a18684ef87e6b19e5b09"},    {8, 3072, "bc7683205d4f443dc1f29dda3315c87b"},
      {16, 0, "9ac7cc9a609d1ef7b2932899cde41b97"},    {16, 16, "5248c4959014126a6e8a84f11d1a9e1c"},
      {16, 240, "065902e4b620f6cc36c8589f66432f2b"},  {16, 4096, "a36a4c301ae8ac13610ccbc12256cacc"},
      {32, 0, "eaa6bd25880bf93d3f5d1e4ca2611d91"},    {32, 16, "cfa45c9f7e714b54bdfa80027cb14380"},
      {32, 1520, "40f250b26d1f096a4afd4c340a588815"}, {32, 4096, "f3e4c0a2e02d1d01f7f0a74618af2b48"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> stream = Key_Stream(Counting_Key(c.key_length), c.offset + 16);
    EXPECT_EQ(Hex(stream.data() + c.offset, 16), c.stream) << c.key_length * 8 << " bits at " << c.offset;
  }
}

TEST(RC4Class, PiecesAndRoundTrip) {
  const std::vector<uint8_t> key = Counting_Key(16);
  uint8_t text[9] = {'n', 'i', 'n', 'e', ' ', 'b', 'y', 't', 'e'};
  uint8_t whole[9], split[9];
  std::copy(text, text + 9, whole);
  std::copy(text, text + 9, split);

  RC4Class one;
  one.Set_Key(key.data(), key.size());
  one.Crypt(whole, 9);
  RC4Class two;
  two.Set_Key(key.data(), key.size());
  two.Crypt(split, 4);
  two.Crypt(split + 4, 5);
  EXPECT_EQ(Hex(split, 9), Hex(whole, 9));
  EXPECT_NE(Hex(whole, 9), Hex(text, 9));

  RC4Class back;
  back.Set_Key(key.data(), key.size());
  back.Crypt(whole, 9);
  EXPECT_EQ(Hex(whole, 9), Hex(text, 9));
}

TEST(RC4Class, CopyCarriesThePlaceInTheStream) {
  const std::vector<uint8_t> key = Counting_Key(8);
  RC4Class a;
  a.Set_Key(key.data(), key.size());
  uint8_t skip[7] = {};
  a.Crypt(skip, sizeof(skip));
  RC4Class b;
  b = a;
  uint8_t from_a[16] = {}, from_b[16] = {};
  a.Crypt(from_a, 16);
  b.Crypt(from_b, 16);
  EXPECT_EQ(Hex(from_a, 16), Hex(from_b, 16));
  EXPECT_EQ(Hex(from_a, 16), Hex(Key_Stream(key, 23).data() + 7, 16));
}

// The textbook algorithm, byte by byte, as a reference for the word-at-a-time code.
struct ReferenceRc4 {
  uint8_t S[256];
  uint8_t I = 0, J = 0;
  explicit ReferenceRc4(const std::vector<uint8_t>& key) {
    for (int i = 0; i < 256; ++i) S[i] = static_cast<uint8_t>(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
      j = static_cast<uint8_t>(j + S[i] + key[static_cast<size_t>(i) % key.size()]);
      std::swap(S[i], S[j]);
    }
  }
  void Crypt(uint8_t* p, size_t n) {
    for (size_t k = 0; k < n; ++k) {
      I = static_cast<uint8_t>(I + 1);
      J = static_cast<uint8_t>(J + S[I]);
      std::swap(S[I], S[J]);
      p[k] ^= S[static_cast<uint8_t>(S[I] + S[J])];
    }
  }
};

// Lengths around the eight bytes taken at once, long ones, unaligned starts, and keys of lengths
// that do and do not divide 256, each call continuing the stream of the one before.
TEST(RC4Class, MatchesTheTextbookAlgorithm) {
  std::vector<uint8_t> data(4096 + 7 + 16);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
  for (int key_length : {1, 5, 7, 8, 16, 32, 255, 256}) {
    std::vector<uint8_t> key;
    for (int i = 0; i < key_length; ++i) key.push_back(static_cast<uint8_t>(i * 101 + key_length));
    RC4Class ours;
    ours.Set_Key(key.data(), key.size());
    ReferenceRc4 reference(key);
    size_t offset = 0;
    for (size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 64u, 65u, 4096u + 7u}) {
      offset = (offset + 3) % 16;
      std::vector<uint8_t> a = data, b = data;
      ours.Crypt(a.data() + offset, length);
      reference.Crypt(b.data() + offset, length);
      ASSERT_EQ(a, b) << "key " << key_length << " length " << length << " offset " << offset;
    }
  }
}

// A buffer that is the object itself (nothing does it, but nothing stops it): the bytes are
// crypted against the state as it was, and the state after the call is written over them, as when
// a copy of the bytes is crypted.
TEST(RC4Class, ABufferHoldingTheStateItself) {
  const std::vector<uint8_t> key = Counting_Key(16);
  RC4Class a;
  a.Set_Key(key.data(), key.size());
  RC4Class b = a;
  std::vector<uint8_t> copy(sizeof(RC4Class));
  std::memcpy(copy.data(), &a, sizeof(RC4Class));
  b.Crypt(copy.data(), copy.size());
  a.Crypt(reinterpret_cast<uint8_t*>(&a), sizeof(RC4Class));
  EXPECT_EQ(std::memcmp(&a, &b, sizeof(RC4Class)), 0);
  uint8_t from_a[16] = {}, from_b[16] = {};
  a.Crypt(from_a, 16);
  b.Crypt(from_b, 16);
  EXPECT_EQ(Hex(from_a, 16), Hex(from_b, 16));
}

// A key of no bytes has no schedule: it is refused (reported) and the state is the identity
// permutation's, whatever key came before.
TEST(RC4Class, EmptyKeyIsTheIdentitySchedule) {
  RC4Class keyed;
  const std::vector<uint8_t> key = Counting_Key(5);
  keyed.Set_Key(key.data(), key.size());
  ReportCapture reports;
  keyed.Set_Key(key.data(), 0);
  EXPECT_EQ(reports.Count(), 1u);
  uint8_t stream[4] = {};
  keyed.Crypt(stream, 4);
  // The identity permutation gives S[1 + 1] = 2 first.
  RC4Class fresh;
  uint8_t expect[4] = {};
  fresh.Crypt(expect, 4);
  EXPECT_EQ(Hex(stream, 4), Hex(expect, 4));
  EXPECT_EQ(stream[0], 2);
}

}  // namespace
