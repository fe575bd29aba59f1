/*
 * Checks a growable byte buffer with one position shared by reads and writes. Writes extend the
 * size and, when needed, enlarge the capacity by whole steps; reads stop at the size. The tests
 * keep size, capacity and position apart, because seeking, cutting and declaring a length change
 * them differently. They also cover borrowed blocks, refused arguments, strings and the 64-bit
 * wire order.
 */
#include "app/shared/linear_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/report_capture.h"

namespace {

// Copies only the bytes up to the size, leaving out spare capacity, whose content is not part of
// the data.
std::vector<uint8_t> Used_Bytes(const LinearBuffer& b) {
  return std::vector<uint8_t>(b.Get_Buffer(), b.Get_Buffer() + b.Get_Size());
}

TEST(LinearBuffer, WritesGrowByWholeSteps) {
  ReportCapture reports;
  LinearBuffer b(0, 1024);
  EXPECT_EQ(b.Get_Capacity(), 0);
  EXPECT_EQ(b.Get_Buffer(), nullptr);
  const uint8_t four[4] = {1, 2, 3, 4};
  EXPECT_EQ(b.Write(four, 4), 4);
  EXPECT_EQ(b.Get_Capacity(), 1024);
  EXPECT_EQ(b.Get_Size(), 4);
  EXPECT_EQ(b.Get_Position(), 4);
  EXPECT_TRUE(b.Owns_Buffer());

  // Capacity 1000 and step 1024 needing 5000 bytes grows to 5096.
  LinearBuffer c(1000, 1024);
  // Three steps reach only 1000 + 3 * 1024 = 4072, so a fourth is needed.
  std::vector<uint8_t> big(5000, 0xAB);
  EXPECT_EQ(c.Write(big.data(), 5000), 5000);
  EXPECT_EQ(c.Get_Capacity(), 5096);
  EXPECT_EQ(Used_Bytes(c), big);
  EXPECT_EQ(reports.Count(), 0u);
}

TEST(LinearBuffer, GoldenBytesOfMixedWrites) {
  LinearBuffer b(4, 4);
  const int32_t slot = 1;
  const uint16_t word = 0xBEEF;
  b.Write(&slot, 4);
  b.Write_String("ab");
  b.Write(&word, 2);
  // Raw writes keep the host's little-endian order, and the string brings its terminator: 4 + 3 +
  // 2 = 9 bytes. From capacity 4, steps of 4 pass through 8 and end at 12.
  const std::vector<uint8_t> expected = {0x01, 0x00, 0x00, 0x00, 'a', 'b', 0x00, 0xEF, 0xBE};
  EXPECT_EQ(Used_Bytes(b), expected);
  EXPECT_EQ(b.Get_Capacity(), 12);

  // Overwrite in the middle keeps the size.
  b.Seek(1);
  const uint8_t x = 0x77;
  EXPECT_EQ(b.Write(&x, 1), 1);
  EXPECT_EQ(b.Get_Size(), 9);
  EXPECT_EQ(b.Get_Buffer()[1], 0x77);
}

TEST(LinearBuffer, WriteBeyondTheSizeZeroesTheGap) {
  LinearBuffer fresh(2, 8);
  const uint8_t two[2] = {5, 6};
  fresh.Write(two, 2);
  // Seeking past the size is allowed and changes only the position. The write at 20 then makes the
  // size 21 and must clear bytes 2 to 19, which would otherwise expose old memory.
  EXPECT_EQ(fresh.Seek(20), 20);
  const uint8_t one = 7;
  EXPECT_EQ(fresh.Write(&one, 1), 1);
  EXPECT_EQ(fresh.Get_Size(), 21);
  EXPECT_EQ(fresh.Get_Capacity(), 26);  // 2 + 3 steps of 8 covers 21
  std::vector<uint8_t> expected(21, 0);
  expected[0] = 5;
  expected[1] = 6;
  expected[20] = 7;
  EXPECT_EQ(Used_Bytes(fresh), expected);
}

TEST(LinearBuffer, ReadsStopAtTheSize) {
  uint8_t data[5] = {1, 2, 3, 4, 5};
  LinearBuffer b(data, 5, 1024, true);
  b.Seek(2);
  uint8_t out[10] = {};
  // From position 2 only 5 - 2 = 3 bytes remain, and the return value says how many were
  // delivered. At the end the result is 0, which keeps it distinct from the -1 of a bad argument.
  EXPECT_EQ(b.Read(out, 10), 3);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[2], 5);
  EXPECT_EQ(b.Get_Position(), 5);
  EXPECT_EQ(b.Read(out, 10), 0);
  EXPECT_EQ(b.Read(out, 0), 0);
  // A seek far beyond the size reads nothing.
  b.Seek(1000);
  EXPECT_EQ(b.Read(out, 1), 0);
}

TEST(LinearBuffer, BadArgumentsAreRefusedAndReported) {
  ReportCapture reports;
  LinearBuffer b(8, 8);
  uint8_t out[4];
  EXPECT_EQ(b.Read(nullptr, 4), -1);
  EXPECT_EQ(b.Read(out, -1), -1);
  EXPECT_EQ(b.Write(nullptr, 4), -1);
  EXPECT_EQ(b.Write(out, -2), -1);
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: buf != 0 && len >= 0"));
  EXPECT_EQ(b.Get_Size(), 0);

  b.Seek(3);
  EXPECT_EQ(b.Seek(-1), -1);
  EXPECT_EQ(b.Get_Position(), 3);
  // 3 - 5 would be -2, so the move is refused. Unlike Seek, which returns -1, this call returns
  // the unchanged position.
  EXPECT_EQ(b.Seek_Relative(-5), 3);
  EXPECT_EQ(b.Get_Position(), 3);
  EXPECT_EQ(b.Seek_Relative(2), 5);
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: pos >= 0"));

  EXPECT_EQ(b.Set_Capacity(-1), -1);
  EXPECT_EQ(b.Get_Capacity(), 8);
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: capacity >= 0"));

  reports.Clear();
  // Null data with a positive size leaves an empty buffer without a block.
  LinearBuffer none(nullptr, 4, 8, true);
  EXPECT_EQ(none.Get_Buffer(), nullptr);
  EXPECT_EQ(none.Get_Capacity(), 0);
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: data != 0 && size > 0"));
}

TEST(LinearBuffer, BufferThatCannotGrowRefusesTheWrite) {
  ReportCapture reports;
  // Zero and negative steps both fix the capacity. The second write is refused whole: no part is
  // stored, and size and position stay at 4.
  for (int step : {0, -4}) {
    LinearBuffer b(4, step);
    const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(b.Write(data, 4), 4);
    EXPECT_EQ(b.Write(data, 2), -1);
    EXPECT_EQ(b.Get_Size(), 4);
    EXPECT_EQ(b.Get_Position(), 4);
    EXPECT_EQ(b.Get_Capacity(), 4);
  }
  EXPECT_GE(reports.Count(), 2u);
}

TEST(LinearBuffer, ReadStringCases) {
  ReportCapture reports;
  // Bytes 0 to 3 are "abc" with its terminator, byte 4 is an empty string, and the last two bytes
  // have no terminator.
  char data[] = {'a', 'b', 'c', 0, 0, 'x', 'y'};
  LinearBuffer b(data, sizeof(data), 1024, false);

  auto first = b.Read_String();
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first.get(), "abc");
  EXPECT_EQ(b.Get_Position(), 4);

  auto empty = b.Read_String();
  // An empty string must come back non-null, because null means that no bytes were left.
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty.get(), "");
  EXPECT_EQ(b.Get_Position(), 5);
  EXPECT_EQ(reports.Count(), 0u);

  // No terminator: every remaining byte, reported.
  auto tail = b.Read_String();
  ASSERT_NE(tail, nullptr);
  EXPECT_STREQ(tail.get(), "xy");
  EXPECT_EQ(b.Get_Position(), 7);
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: false"));

  // At the end: null, position unchanged.
  EXPECT_EQ(b.Read_String(), nullptr);
  EXPECT_EQ(b.Get_Position(), 7);
}

TEST(LinearBuffer, SetCapacityTruncatesAndZeroFrees) {
  LinearBuffer b(16, 16);
  const uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  b.Write(data, 10);
  // Cutting below the size also pulls the position back from 10 to 6.
  EXPECT_EQ(b.Set_Capacity(6), 6);
  EXPECT_EQ(b.Get_Size(), 6);
  EXPECT_EQ(b.Get_Position(), 6);
  EXPECT_EQ(Used_Bytes(b), std::vector<uint8_t>(data, data + 6));

  EXPECT_EQ(b.Set_Capacity(0), 0);
  EXPECT_EQ(b.Get_Buffer(), nullptr);
  EXPECT_EQ(b.Get_Size(), 0);
  EXPECT_EQ(b.Get_Position(), 0);
  EXPECT_FALSE(b.Owns_Buffer());
  // It still grows on the next write.
  EXPECT_EQ(b.Write(data, 3), 3);
  // The step survives the freeing: 0 plus one step of 16.
  EXPECT_EQ(b.Get_Capacity(), 16);
}

TEST(LinearBuffer, SetCapacityAboveTheSizeKeepsAPositionPastTheData) {
  LinearBuffer b(16, 16);
  const uint8_t data[4] = {1, 2, 3, 4};
  b.Write(data, 4);
  EXPECT_EQ(b.Seek(12), 12);
  // No data is cut here, so the position stays at 12 although the capacity is now only 8. The next
  // write lands at 12 and 13, giving size 14.
  EXPECT_EQ(b.Set_Capacity(8), 8);
  EXPECT_EQ(b.Get_Size(), 4);
  EXPECT_EQ(b.Get_Position(), 12);
  EXPECT_EQ(b.Write(data, 2), 2);
  EXPECT_EQ(b.Get_Size(), 14);
  EXPECT_GE(b.Get_Capacity(), 14);
  const std::vector<uint8_t> used = Used_Bytes(b);
  EXPECT_EQ(std::vector<uint8_t>(used.begin() + 12, used.end()), std::vector<uint8_t>(data, data + 2));
}

TEST(LinearBuffer, BorrowedBlockIsCopiedOnGrowthAndNeverWrittenPastItsEnd) {
  uint8_t caller[4] = {1, 2, 3, 4};
  {
    LinearBuffer b(caller, 4, 8, false);
    EXPECT_FALSE(b.Owns_Buffer());
    EXPECT_EQ(b.Get_Buffer(), caller);
    b.Seek(4);
    const uint8_t more[2] = {5, 6};
    // The borrowed block is full, so growth copies its four bytes into an owned block of 4 + 8 =
    // 12 and writes there.
    EXPECT_EQ(b.Write(more, 2), 2);
    EXPECT_TRUE(b.Owns_Buffer());
    EXPECT_NE(b.Get_Buffer(), caller);
    EXPECT_EQ(b.Get_Capacity(), 12);
    EXPECT_EQ(Used_Bytes(b), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  }
  // The caller's bytes are untouched and still usable after the buffer is gone.
  EXPECT_EQ(caller[3], 4);
}

TEST(LinearBuffer, SetLengthDeclaresTheTrueLength) {
  ReportCapture reports;
  LinearBuffer fresh(0, 1024);
  // Length 0 must leave the position at 0, not at -1.
  fresh.Set_Length(0);
  uint8_t out[4];
  EXPECT_EQ(fresh.Get_Position(), 0);
  EXPECT_EQ(fresh.Read(out, 4), 0);

  uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  LinearBuffer b(block, 8, 1024, false);
  b.Seek(7);
  // A position beyond the new length moves to the last byte, 5 - 1 = 4, not to the end as
  // Set_Capacity does. One byte can therefore still be read.
  b.Set_Length(5);
  EXPECT_EQ(b.Get_Size(), 5);
  EXPECT_EQ(b.Get_Capacity(), 5);
  EXPECT_EQ(b.Get_Position(), 4);
  EXPECT_EQ(b.Read(out, 4), 1);
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(reports.Count(), 0u);

  // Declaring more bytes than the block holds is refused: reads stay inside the block.
  b.Set_Length(100);
  // The refused length falls back to the whole block of 8, not to the 5 declared before.
  EXPECT_EQ(b.Get_Size(), 8);
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: n <= BlockLength"));
  b.Seek(0);
  // Large enough for the full request, so an overlong read would show as a wrong count instead of
  // overrunning this array.
  uint8_t all[100];
  EXPECT_EQ(b.Read(all, 100), 8);
}

TEST(LinearBuffer, SixtyFourBitWireOrder) {
  const uint64_t value = 0x0102030405060708ull;
  const uint64_t wire = LinearBuffer::Host_To_Net_64(value);
  LinearBuffer b(0, 1024);
  b.Write(&wire, 8);
  // The high half 0x01020304 goes first, but the bytes inside each half keep little-endian order.
  // Plain big-endian would start 01 02 03 04, so these conversions cannot be swapped for an
  // ordinary 64-bit byte swap.
  const std::vector<uint8_t> expected = {0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05};
  EXPECT_EQ(Used_Bytes(b), expected);

  b.Seek(0);
  uint64_t back = 0;
  EXPECT_EQ(b.Read(&back, 8), 8);
  EXPECT_EQ(LinearBuffer::Net_To_Host_64(back), value);

  // Truncated input: a 64-bit field with 5 bytes left reads short.
  std::vector<uint8_t> received = expected;
  LinearBuffer short_input(received.data(), 5, 0, false);
  uint64_t partial = 0;
  // A short read returns 5 and not an error, so a caller has to compare the count with 8 before
  // using the value.
  EXPECT_EQ(short_input.Read(&partial, 8), 5);
}

}  // namespace
