/*
 * Checks how a bit set lays positions out in bytes, how it is built from received bytes, and what
 * it does with positions and sizes it cannot hold. The raw buffer is compared as well as Is_Set,
 * because those bytes are what gets written to a LinearBuffer behind a count. Misuse shows up in a
 * ReportCapture created before the calls it watches.
 */
#include "app/shared/bitset.h"

#include <gtest/gtest.h>

#include "app/shared/linear_buffer.h"
#include "tests/support/report_capture.h"

namespace {

TEST(BitSet, PacksLeastSignificantBitFirst) {
  BitSet bits(9);
  EXPECT_EQ(bits.Get_Num_Bits(), 9);
  ASSERT_EQ(bits.Get_Byte_Count(), 2);
  EXPECT_EQ(bits.Get_Buffer()[0], 0);
  EXPECT_EQ(bits.Get_Buffer()[1], 0);
  // Position 8 is byte 8 / 8 = 1, bit 8 % 8 = 0, so the second byte becomes 0x01.
  bits.Set(8);
  EXPECT_EQ(bits.Get_Buffer()[1], 0x01);
  bits.Set(0);
  bits.Set(3);
  bits.Set(3);
  // Bits 0 and 3 give 1 + 8 = 0x09; setting bit 3 twice does not toggle it.
  EXPECT_EQ(bits.Get_Buffer()[0], 0x09);
  EXPECT_TRUE(bits.Is_Set(3));
  EXPECT_FALSE(bits.Is_Set(4));
  EXPECT_EQ(BitSet(16).Get_Byte_Count(), 2);
  EXPECT_EQ(BitSet(17).Get_Byte_Count(), 3);
}

TEST(BitSet, BuiltFromReceivedBytes) {
  ReportCapture reports;
  const uint8_t bytes[3] = {0x01, 0x80, 0x00};
  BitSet bits(bytes, 3);
  EXPECT_EQ(bits.Get_Num_Bits(), 24);
  EXPECT_TRUE(bits.Is_Set(0));
  EXPECT_FALSE(bits.Is_Set(1));
  EXPECT_TRUE(bits.Is_Set(15));
  EXPECT_FALSE(bits.Is_Set(23));
  EXPECT_EQ(reports.Count(), 0u);

  // A size below 1 is reported and treated as one byte, still taken from the source.
  BitSet none(bytes, 0);
  EXPECT_EQ(none.Get_Num_Bits(), 8);
  EXPECT_TRUE(none.Is_Set(0));
  EXPECT_TRUE(reports.Has("ERROR: buff_size < 1"));

  BitSet null_source(nullptr, 2);
  EXPECT_EQ(null_source.Get_Num_Bits(), 16);
  EXPECT_FALSE(null_source.Is_Set(0));
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: buffer"));
}

TEST(BitSet, BitsOutsideTheSetAreRefused) {
  ReportCapture reports;
  BitSet bits(10);
  // 10 lies inside the second byte but past the last bit, so the check must use the bit count, not
  // the buffer size.
  for (int32_t pos : {-1, 10, 16, 1 << 30}) {
    reports.Clear();
    bits.Set(pos);
    EXPECT_FALSE(bits.Is_Set(pos));
    EXPECT_EQ(reports.Count(), 2u) << pos;
  }
  EXPECT_EQ(bits.Get_Buffer()[0], 0);
  EXPECT_EQ(bits.Get_Buffer()[1], 0);

  reports.Clear();
  BitSet empty(0);
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: size > 0"));
  EXPECT_FALSE(empty.Is_Set(0));
  empty.Set(0);
  EXPECT_EQ(empty.Get_Buffer(), nullptr);
}

TEST(BitSet, BytesRoundTripThroughAByteBufferWithACount) {
  BitSet bits(20);
  bits.Set(1);
  bits.Set(19);
  LinearBuffer wire(0, 1024);
  const int32_t count = bits.Get_Byte_Count();
  wire.Write(&count, 4);
  wire.Write(bits.Get_Buffer(), count);
  const std::vector<uint8_t> golden = {3, 0, 0, 0, 0x02, 0x00, 0x08};
  EXPECT_EQ(std::vector<uint8_t>(wire.Get_Buffer(), wire.Get_Buffer() + wire.Get_Size()), golden);

  wire.Seek(0);
  int32_t n = 0;
  ASSERT_EQ(wire.Read(&n, 4), 4);
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  ASSERT_EQ(wire.Read(bytes.data(), n), n);
  // The rebuilt set holds 24 bits, not 20, since only the byte count travels.
  BitSet back(bytes.data(), n);
  EXPECT_TRUE(back.Is_Set(1));
  EXPECT_TRUE(back.Is_Set(19));
  EXPECT_FALSE(back.Is_Set(18));
}

}  // namespace
