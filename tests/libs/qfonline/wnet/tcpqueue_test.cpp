// The chunked byte queue: chunk filling and reuse, removal across chunks, peeks, and bad arguments.

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "libs/qfonline/wnet/tcpqueue.h"
#include "tests/support/report_capture.h"

namespace {

// The values wrap at 256, so byte i is (start + i) mod 256; byte 1500 of a run from 0 is 220.
std::vector<uint8_t> Counting(int n, int start = 0) {
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  std::iota(bytes.begin(), bytes.end(), static_cast<uint8_t>(start));
  return bytes;
}

TEST(TCPQueueTest, ChunksFillRemoveAndComeBackAsSpares) {
  TCPQueueClass queue;
  const std::vector<uint8_t> bytes = Counting(2500);
  EXPECT_EQ(queue.Add(bytes.data(), 2500), 2500);
  ASSERT_EQ(queue.Get_Chunk_Count(), 3);
  EXPECT_EQ(queue.Get_Chunk_Length(0), 1024);
  EXPECT_EQ(queue.Get_Chunk_Length(1), 1024);
  EXPECT_EQ(queue.Get_Chunk_Length(2), 452);
  EXPECT_EQ(queue.Get_Length(), 2500);

  // 1500 out: the first chunk empties into the spares, the second keeps its last 548 bytes at its start.
  std::vector<uint8_t> out(1500);
  // After the first 1024 bytes, 476 more come out of the second chunk, which leaves 1024 - 476 =
  // 548.
  EXPECT_EQ(queue.Remove(out.data(), 1500), 1500);
  EXPECT_EQ(out, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1500));
  EXPECT_EQ(queue.Get_Length(), 1000);
  ASSERT_EQ(queue.Get_Chunk_Count(), 2);
  EXPECT_EQ(queue.Get_Chunk_Length(0), 548);
  EXPECT_EQ(queue.Get_Chunk_Length(1), 452);
  EXPECT_EQ(queue.Get_Spare_Count(), 1);
  const uint8_t* first = nullptr;
  int length = 0;
  ASSERT_TRUE(queue.Peek(&first, &length));
  EXPECT_EQ(length, 548);
  EXPECT_EQ(first[0], bytes[1500]);

  // A peek across chunks takes nothing.
  std::vector<uint8_t> front(700);
  // 700 bytes need all 548 of the first chunk and 152 of the next, unlike Peek, which shows only
  // the first chunk.
  EXPECT_EQ(queue.Peek_Front(front.data(), 700), 700);
  EXPECT_EQ(front, std::vector<uint8_t>(bytes.begin() + 1500, bytes.begin() + 2200));
  EXPECT_EQ(queue.Get_Length(), 1000);

  // New bytes fill the last chunk, then reuse the spare.
  const std::vector<uint8_t> more = Counting(1000, 7);
  // The last chunk holds 452 bytes and has room for 572; the remaining 428 go into the spare. The
  // room in the first chunk is not used, since bytes added there would come out too early.
  queue.Add(more.data(), 1000);
  EXPECT_EQ(queue.Get_Chunk_Count(), 3);
  EXPECT_EQ(queue.Get_Spare_Count(), 0);
  std::vector<uint8_t> all(5000);
  // Asking for more than is queued gives what there is: the 1000 old bytes, then the 1000 new
  // ones.
  EXPECT_EQ(queue.Remove(all.data(), 5000), 2000);
  all.resize(2000);
  std::vector<uint8_t> expected(bytes.begin() + 1500, bytes.end());
  expected.insert(expected.end(), more.begin(), more.end());
  EXPECT_EQ(all, expected);
  EXPECT_FALSE(queue.Peek(&first, &length));
  EXPECT_EQ(length, 0);
}

TEST(TCPQueueTest, SparesAreBoundedAndClearFreesThem) {
  TCPQueueClass queue;
  const std::vector<uint8_t> bytes = Counting(20 * 1024);
  queue.Add(bytes.data(), static_cast<int>(bytes.size()));
  EXPECT_EQ(queue.Remove(nullptr, 20 * 1024), 20 * 1024);  // dropped without copying
  EXPECT_EQ(queue.Get_Chunk_Count(), 0);
  // All 20 chunks empty, but only the allowance is kept for reuse, so a burst does not hold its
  // memory for good.
  EXPECT_EQ(queue.Get_Spare_Count(), TCPQueueClass::SPARE_ALLOWANCE);
  queue.Add(bytes.data(), 10);
  // Clear drops the queued bytes and the spares too, whereas Remove keeps emptied chunks.
  queue.Clear();
  EXPECT_EQ(queue.Get_Length(), 0);
  EXPECT_EQ(queue.Get_Spare_Count(), 0);
}

TEST(TCPQueueTest, BadArgumentsAreReportedAndChangeNothing) {
  ReportCapture reports;
  TCPQueueClass queue;
  uint8_t byte = 1;
  // Add refuses a null buffer, although Remove accepts one as a request to discard. Each refusal
  // reports the failed condition's text and returns 0 or false.
  EXPECT_EQ(queue.Add(nullptr, 5), 0);
  EXPECT_TRUE(reports.Has("!buffer"));
  EXPECT_EQ(queue.Add(&byte, -1), 0);
  EXPECT_TRUE(reports.Has("length < 0"));
  EXPECT_EQ(queue.Remove(&byte, -1), 0);
  EXPECT_TRUE(reports.Has("maxlen < 0"));
  int length = 0;
  EXPECT_FALSE(queue.Peek(nullptr, &length));
  const uint8_t* first = nullptr;
  EXPECT_FALSE(queue.Peek(&first, nullptr));
  EXPECT_TRUE(reports.Has("!len"));
  EXPECT_EQ(queue.Get_Length(), 0);
}

}  // namespace
