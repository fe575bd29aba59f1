// The receive ring: filling, wrapping, reading back across the end of the block, putting bytes back,
// and an outside block.

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "app/Common/circbuff.h"

namespace {

std::vector<uint8_t> Counting(int n, int start) {
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  std::iota(bytes.begin(), bytes.end(), static_cast<uint8_t>(start));
  return bytes;
}

std::vector<uint8_t> Read_All(CircularBufferClass& ring, int n) {
  std::vector<uint8_t> out(static_cast<size_t>(n));
  out.resize(static_cast<size_t>(ring.Read(out.data(), n)));
  return out;
}

TEST(CircularBufferTest, FullRingRefusesAndKeepsItsBytes) {
  CircularBufferClass ring(10, nullptr);
  const std::vector<uint8_t> ten = Counting(10, 1);
  EXPECT_EQ(ring.Write(ten.data(), 10), 10);
  EXPECT_EQ(ring.Get_Free_Space(), 0);
  const uint8_t one = 99;
  EXPECT_EQ(ring.Write(&one, 1), 0);  // the free space, not the length
  EXPECT_EQ(ring.Get_Bytes_Used(), 10);
  EXPECT_EQ(Read_All(ring, 20), ten);  // a read of more than is there takes what is there
  EXPECT_EQ(Read_All(ring, 4), std::vector<uint8_t>());
  // A write bigger than the free space changes nothing.
  EXPECT_EQ(ring.Write(ten.data(), 6), 6);
  EXPECT_EQ(ring.Write(ten.data(), 5), 4);
  EXPECT_EQ(ring.Get_Bytes_Used(), 6);
}

TEST(CircularBufferTest, WrapsAtTheEndOfTheBlockInOrder) {
  CircularBufferClass ring(10, nullptr);
  // A read that ends exactly at the end of the block; the next bytes go on at its start.
  const std::vector<uint8_t> first = Counting(10, 0);
  ring.Write(first.data(), 10);
  EXPECT_EQ(Read_All(ring, 10), first);
  const std::vector<uint8_t> second = Counting(7, 50);
  ring.Write(second.data(), 7);
  EXPECT_EQ(Read_All(ring, 3), Counting(3, 50));
  // Written across the end of the block, read back in order.
  const std::vector<uint8_t> third = Counting(6, 80);
  EXPECT_EQ(ring.Write(third.data(), 6), 6);
  std::vector<uint8_t> expected = Counting(4, 53);
  expected.insert(expected.end(), third.begin(), third.end());
  EXPECT_EQ(Read_All(ring, 10), expected);
}

TEST(CircularBufferTest, PutBackRestoresTheHeaderAlsoAcrossTheEnd) {
  uint8_t block[12];
  for (int start : {0, 5, 8, 10}) {
    SCOPED_TRACE(start);
    CircularBufferClass ring(12, block);
    // Move the positions so the 4 header bytes begin at `start`.
    const std::vector<uint8_t> filler = Counting(start, 200);
    ring.Write(filler.data(), start);
    Read_All(ring, start);
    const std::vector<uint8_t> message = Counting(9, 1);
    ASSERT_EQ(ring.Write(message.data(), 9), 9);
    EXPECT_EQ(Read_All(ring, 4), Counting(4, 1));
    EXPECT_TRUE(ring.Put_Back(4));
    EXPECT_EQ(ring.Get_Bytes_Used(), 9);
    EXPECT_EQ(Read_All(ring, 9), message);
  }
  CircularBufferClass ring(8, nullptr);
  const std::vector<uint8_t> six = Counting(6, 0);
  ring.Write(six.data(), 6);
  EXPECT_FALSE(ring.Put_Back(3));  // only 2 bytes are free
  EXPECT_TRUE(ring.Put_Back(0));
  EXPECT_EQ(ring.Get_Bytes_Used(), 6);
}

}  // namespace
