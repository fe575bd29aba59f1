/*
 * Compares the byte-order helpers with byte sequences written out by hand. Reads and writes are
 * mostly checked separately against those bytes, so a mistake shared by a Put and its Get cannot
 * cancel out. The cases go from whole words through floats to fields packed at unaligned offsets
 * in one record.
 */
#include "platform/kernel/byte_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Each value with the bytes it has in each order.
struct Word32 {
  uint32_t value;
  uint8_t le[4];
  uint8_t be[4];
};

TEST(ByteOrder, Words32MatchTheirGoldenBytesInBothOrders) {
  // 0x12345678 has four different bytes, so any wrong order shows. The last two values set the top
  // bit, which would reveal a sign extended while the bytes are put together.
  const Word32 cases[] = {
      {0x00000000u, {0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}},
      {0x12345678u, {0x78, 0x56, 0x34, 0x12}, {0x12, 0x34, 0x56, 0x78}},
      {0x80000001u, {0x01, 0x00, 0x00, 0x80}, {0x80, 0x00, 0x00, 0x01}},
      {0xFFFFFFFEu, {0xFE, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFE}},
  };
  for (const Word32& c : cases) {
    EXPECT_EQ(bytes::Get_LE32(c.le), c.value) << std::hex << c.value;
    EXPECT_EQ(bytes::Get_BE32(c.be), c.value) << std::hex << c.value;
    uint8_t out[4] = {};
    bytes::Put_LE32(out, c.value);
    EXPECT_EQ(std::memcmp(out, c.le, 4), 0) << std::hex << c.value;
    bytes::Put_BE32(out, c.value);
    EXPECT_EQ(std::memcmp(out, c.be, 4), 0) << std::hex << c.value;
  }
}

TEST(ByteOrder, Words16And64MatchTheirGoldenBytes) {
  const uint8_t w16[2] = {0x34, 0x12};
  EXPECT_EQ(bytes::Get_LE16(w16), 0x1234);
  EXPECT_EQ(bytes::Get_BE16(w16), 0x3412);
  // Both bytes are above 0x7F: treated as signed, the low 0xFF would spread ones over the high
  // byte and spoil 0x80FF.
  const uint8_t high16[2] = {0xFF, 0x80};
  EXPECT_EQ(bytes::Get_LE16(high16), 0x80FF);
  uint8_t out16[2];
  bytes::Put_LE16(out16, 0xBEEF);
  EXPECT_EQ(out16[0], 0xEF);
  EXPECT_EQ(out16[1], 0xBE);
  bytes::Put_BE16(out16, 0xBEEF);
  EXPECT_EQ(out16[0], 0xBE);
  EXPECT_EQ(out16[1], 0xEF);

  // The lowest address holds the least significant byte. The 0x81 at the end sets bit 63, so the
  // whole width of the word is exercised.
  const uint8_t w64[8] = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x81};
  EXPECT_EQ(bytes::Get_LE64(w64), 0x8102030405060708ull);
  uint8_t out64[8];
  bytes::Put_LE64(out64, 0x8102030405060708ull);
  EXPECT_EQ(std::memcmp(out64, w64, 8), 0);
}

TEST(ByteOrder, FloatsTravelAsTheirBitPattern) {
  struct Case {
    float value;
    uint8_t le[4];
  };
  // -2.5 is -1.25 * 2, which has the bit pattern 0xC0200000 and is stored here lowest byte first.
  // 0.1 has no exact binary form, so its last bits show that nothing is rounded again on the way.
  const Case cases[] = {
      {1.0f, {0x00, 0x00, 0x80, 0x3F}},
      {-2.5f, {0x00, 0x00, 0x20, 0xC0}},
      {0.1f, {0xCD, 0xCC, 0xCC, 0x3D}},
      {-0.0f, {0x00, 0x00, 0x00, 0x80}},
  };
  for (const Case& c : cases) {
    uint8_t out[4];
    bytes::Put_LE_Float(out, c.value);
    EXPECT_EQ(std::memcmp(out, c.le, 4), 0) << c.value;
    const float back = bytes::Get_LE_Float(c.le);
    EXPECT_EQ(std::memcmp(&back, &c.value, 4), 0) << c.value;  // bit for bit, so -0 stays -0

    // The big-endian form is the same four bytes reversed, so the table needs only one column.
    const uint8_t be[4] = {c.le[3], c.le[2], c.le[1], c.le[0]};
    bytes::Put_BE_Float(out, c.value);
    EXPECT_EQ(std::memcmp(out, be, 4), 0) << c.value;
    const float back_be = bytes::Get_BE_Float(be);
    EXPECT_EQ(std::memcmp(&back_be, &c.value, 4), 0) << c.value;
  }
  // A NaN keeps its payload.
  const uint8_t nan[4] = {0x01, 0x00, 0xC0, 0x7F};
  uint8_t out[4];
  // The pattern is 0x7FC00001, with the lowest payload bit set. Bytes are compared because a NaN
  // never equals itself as a float.
  bytes::Put_LE_Float(out, bytes::Get_LE_Float(nan));
  EXPECT_EQ(std::memcmp(out, nan, 4), 0);
}

TEST(ByteOrder, FieldsAtAnyOffsetLeaveTheirNeighboursAlone) {
  // The filler 0xAA makes stray writes visible. The fields take bytes 1 to 4, 5 to 6 and 7 to 10,
  // so only byte 0 keeps its filler; the 0xAA at index 7 is the low byte of 0x778899AA.
  std::vector<uint8_t> record(11, 0xAA);
  bytes::Put_LE32(record.data() + 1, 0x11223344u);  // not aligned
  bytes::Put_BE16(record.data() + 5, 0x5566);
  bytes::Put_LE32(record.data() + 7, 0x778899AAu);
  const std::vector<uint8_t> golden = {0xAA, 0x44, 0x33, 0x22, 0x11, 0x55, 0x66, 0xAA, 0x99, 0x88, 0x77};
  EXPECT_EQ(record, golden);
  // Reading starts after all three writes, so a field damaged by a later neighbour would be
  // noticed here too.
  EXPECT_EQ(bytes::Get_LE32(record.data() + 1), 0x11223344u);
  EXPECT_EQ(bytes::Get_BE16(record.data() + 5), 0x5566);
  EXPECT_EQ(bytes::Get_LE32(record.data() + 7), 0x778899AAu);
}

}  // namespace
