// The online library's datagram socket, time values, containers, checksum, digest and log.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "libs/qfonline/wnet/udpsock.h"
#include "libs/qfonline/wnet/wnet_containers.h"
#include "libs/qfonline/wnet/wnet_shared.h"
#include "libs/qfonline/wnet/wtime.h"
#include "tests/support/report_capture.h"

namespace {

namespace net = plat::net;

// Checks small library pieces one by one, by fixed inputs and exact results where the clock plays
// no part. The socket test sends real datagrams over the loopback address between two sockets,
// while the container tests catch the library's reports to see that bad indexes are noticed. The
// tests share no objects of their own, but the traffic hook and the log stream are set through
// global calls, so a test that installs one also takes it out again at the end.
TEST(UDPSocketTest, RefusedDatagramsBecomeResetNoticesOnce) {
  // Static, so that the hook below can count without capturing anything. The initialisers run only
  // once per process, hence the separate reset for a repeated run.
  static int sent = 0, received = 0;
  sent = received = 0;
  const UDPTrafficHook previous = Set_UDP_Traffic_Hook([](int direction, int, uint32_t, uint16_t) {
    (direction == 1 ? sent : received)++;
  });
  UDPSocketClass socket;
  uint32_t address = 0;
  uint16_t port = 0;
  socket.Get_Local(&address, &port);
  EXPECT_EQ(address, UDPSocketClass::UNBOUND_ADDRESS);
  EXPECT_EQ(port, UDPSocketClass::UNBOUND_PORT);
  ASSERT_EQ(socket.Bind(net::LOOPBACK_ADDRESS, 0), 0);
  socket.Get_Local(&address, &port);
  EXPECT_EQ(address, net::LOOPBACK_ADDRESS);
  EXPECT_NE(port, 0);

  // A port with no listener is made by binding, noting the number and binding again. The second
  // socket lives on because it sends the real datagram later.
  UDPSocketClass closed;
  ASSERT_EQ(closed.Bind(net::LOOPBACK_ADDRESS, 0), 0);
  uint16_t closed_port = 0;
  closed.Get_Local(nullptr, &closed_port);
  closed.Bind(net::LOOPBACK_ADDRESS, 0);  // the first port is free again

  EXPECT_EQ(socket.Send_To("x", 1, 0, closed_port), -7);
  EXPECT_EQ(socket.Send_To("x", 1, net::LOOPBACK_ADDRESS, 0), -7);
  EXPECT_EQ(socket.Send_To("x", 1, net::LOOPBACK_ADDRESS, closed_port), 1);
  char buffer[16];
  address = 0;
  port = 0;
  // The refusal of the datagram comes back as a length of 0 with the address and port that refused
  // it. The next call would block, so one refusal gives one notice.
  EXPECT_EQ(socket.Receive_From(buffer, sizeof buffer, &address, &port), 0);
  EXPECT_EQ(address, net::LOOPBACK_ADDRESS);
  EXPECT_EQ(port, closed_port);
  EXPECT_EQ(socket.Receive_From(buffer, sizeof buffer, &address, &port), net::NET_WOULD_BLOCK);
  EXPECT_EQ(socket.Get_Reset_Count(), 0);

  // A real datagram.
  uint16_t own = 0;
  socket.Get_Local(nullptr, &own);
  EXPECT_EQ(closed.Send_To("data", 4, net::LOOPBACK_ADDRESS, own), 4);
  EXPECT_EQ(socket.Wait(1, 0), 1);
  EXPECT_EQ(socket.Receive_From(buffer, sizeof buffer, &address, &port), 4);
  EXPECT_EQ(std::string(buffer, 4), "data");
  // The two sends answered with -7 are not counted: only "x" and "data" were sent. The reset
  // notice is not traffic either, which leaves one datagram received.
  EXPECT_EQ(sent, 2);
  EXPECT_EQ(received, 1);
  EXPECT_TRUE(socket.Set_Receive_Buffer(8192));
  EXPECT_TRUE(socket.Set_Send_Buffer(8192));
  Set_UDP_Traffic_Hook(previous);
}

TEST(TimeValueTest, CarryBorrowAndNoNegativeDifference) {
  TimeValue a;
  a.Seconds = 5;
  a.Microseconds = 999999;
  TimeValue b;
  b.Microseconds = 2;
  // 999999 + 2 = 1000001 microseconds, so one second is carried and 1 microsecond remains.
  const TimeValue sum = a + b;
  EXPECT_EQ(sum.Seconds, 6);
  EXPECT_EQ(sum.Microseconds, 1);
  TimeValue three, four;
  three.Seconds = 3;
  four.Seconds = 4;
  // 3 - 4 seconds gives zero, not a negative time.
  const TimeValue none = three - four;
  EXPECT_EQ(none.Seconds, 0);
  EXPECT_EQ(none.Microseconds, 0);
  TimeValue c;
  c.Seconds = 4;
  c.Microseconds = 100;
  TimeValue d;
  d.Seconds = 2;
  d.Microseconds = 200;
  // 100 - 200 microseconds borrows a second: 1000100 - 200 = 999900, and 4 - 1 - 2 = 1 second.
  const TimeValue diff = c - d;
  EXPECT_EQ(diff.Seconds, 1);
  EXPECT_EQ(diff.Microseconds, 999900);
  const TimeValue now = TimeValue::Now();
  EXPECT_GT(now.Seconds, 1600000000);
  EXPECT_EQ(now.Microseconds % 1000, 0);
}

TEST(DateTimeTest, EpochBorrowAndSeconds) {
  DateTime epoch = DateTime::From_Seconds(0);
  EXPECT_EQ(epoch.Get_Day(), 719528);
  EXPECT_EQ(epoch.Get_Milliseconds(), 0);
  EXPECT_EQ(epoch.To_Seconds(), 0);
  DateTime before = epoch;
  // The arguments are days, then milliseconds. Taking 1 ms from the start of a day borrows a day
  // of 86400000 ms.
  before.Subtract(DateTime(0, 1));
  EXPECT_EQ(before.Get_Day(), 719527);
  EXPECT_EQ(before.Get_Milliseconds(), 86399999);
  EXPECT_TRUE(before.Is_Earlier(epoch));
  EXPECT_TRUE(epoch.Is_Later(before));
  DateTime later = epoch;
  later.Add_Seconds(86400 + 61);
  EXPECT_EQ(later.Get_Day(), 719529);
  EXPECT_EQ(later.Get_Milliseconds(), 61000);
  EXPECT_EQ(later.To_Seconds(), 86461);
  // 61000 + 86399000 = 86460000 ms is one day and 60000 ms, so the day grows by 2 + 1.
  later.Add(DateTime(2, 86399000));
  EXPECT_EQ(later.Get_Day(), 719532);
  EXPECT_EQ(later.Get_Milliseconds(), 60000);
  EXPECT_GT(DateTime::Now().To_Seconds(), 1600000000);
}

TEST(LibVectorTest, DoublesWhenFullAndHalvesWhenThreeTimesTooLarge) {
  ReportCapture reports;
  LibVector<int> v;
  EXPECT_EQ(v.Capacity(), 0);
  v.Add(1);
  EXPECT_EQ(v.Capacity(), 10);
  // Items 2 to 10 fill the first ten places; the eleventh forces the doubling to 20.
  for (int i = 2; i <= 11; ++i) v.Add(i);
  EXPECT_EQ(v.Capacity(), 20);
  EXPECT_TRUE(v.Insert(0, 0));
  EXPECT_EQ(v.Get(0), 0);
  EXPECT_EQ(v.Get(11), 11);
  while (v.Length() > 7) v.Remove(v.Length() - 1);
  EXPECT_EQ(v.Capacity(), 20);  // 20 < 3 * 7
  v.Remove(6);
  EXPECT_EQ(v.Capacity(), 10);  // 20 >= 3 * 6 halves it; never below 10
  for (int i = 0; i < 6; ++i) EXPECT_EQ(v.Get(i), i);
  while (v.Length() > 0) v.Remove(0);
  EXPECT_EQ(v.Capacity(), 10);
  // On an empty vector Remove answers false and Get gives 0, with a report instead of a read
  // outside the storage.
  EXPECT_FALSE(v.Remove(0));
  EXPECT_EQ(v.Get(3), 0);
  EXPECT_TRUE(reports.Contains("index out of range"));
}

TEST(LibListTest, IndexedAccessRemembersItsPlaceThroughInsertsAndRemoves) {
  ReportCapture reports;
  LibList<int> list;
  for (int i = 0; i < 6; ++i) list.Add_Tail(i * 10);
  list.Add_Head(-10);
  ASSERT_EQ(list.Length(), 7);
  EXPECT_EQ(*list.Get(3), 20);
  EXPECT_EQ(list.Get_Remembered_Index(), 3);
  list.Insert(2, 5);  // before the remembered place: the nodes after it move up
  EXPECT_EQ(*list.Get(4), 20);
  EXPECT_EQ(*list.Get(5), 30);
  // Removes 30, the very node that the last Get reached, so the remembered place must not go on
  // pointing at it.
  list.Remove(5);
  EXPECT_EQ(*list.Get(5), 40);
  const std::vector<int> expected = {-10, 0, 5, 10, 20, 40, 50};
  // Reading from the tail to the head makes each access step back from the one before.
  for (int i = static_cast<int>(expected.size()) - 1; i >= 0; --i) EXPECT_EQ(*list.Get(i), expected[size_t(i)]);
  list.Remove(6);
  list.Remove(0);
  EXPECT_EQ(*list.Get(0), 0);
  EXPECT_EQ(*list.Get(list.Length() - 1), 40);
  EXPECT_EQ(list.Get(9), nullptr);
  EXPECT_TRUE(reports.Contains("index out of range"));
  list.Clear();
  EXPECT_EQ(list.Length(), 0);
}

TEST(ObjectPoolTest, BlocksOf1024AreReused) {
  struct Item {
    explicit Item(int v) : Value(v) {}
    int Value;
    char Padding[60];
  };
  ObjectPool<Item> pool;
  std::vector<Item*> items;
  // One item more than a block holds, so a second block is needed: 2 * 1024 places, 1023 of them
  // free.
  for (int i = 0; i < 1025; ++i) items.push_back(pool.Allocate(i));
  EXPECT_EQ(pool.Get_Total_Count(), 2048);
  EXPECT_EQ(pool.Get_Free_Count(), 2048 - 1025);
  for (int i = 0; i < 1025; ++i) EXPECT_EQ(items[size_t(i)]->Value, i);
  Item* last = items.back();
  pool.Free(last);
  EXPECT_EQ(pool.Allocate(7), last);  // the freed slot comes back first
  // The slot of `last` is in use again, so every pointer in the list is live and is freed just
  // once.
  for (Item* item : items) pool.Free(item);
  EXPECT_EQ(pool.Get_Free_Count(), 2048);
  EXPECT_EQ(&ObjectPool<Item>::Instance(), &ObjectPool<Item>::Instance());
}

TEST(WnetSharedTest, ChecksumDigestAndLog) {
  const char* abc = "abc";
  // Started with all ones and not inverted at the end: the inverse of the common CRC-32 of "abc".
  EXPECT_EQ(CRC32_Update(abc, 3, 0xFFFFFFFFu), ~0x352441C2u);
  // The result of one call can be the start value of the next, so data may arrive in pieces.
  EXPECT_EQ(CRC32_Update("c", 1, CRC32_Update("ab", 2, 0xFFFFFFFFu)), ~0x352441C2u);
  uint32_t words[5];
  SHA1_Digest(abc, 3, words);
  const uint8_t expected[20] = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
                                0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d};
  // Compared as bytes, so the words must lie in memory in digest order whatever the byte order of
  // the machine.
  EXPECT_EQ(std::memcmp(words, expected, 20), 0);

  WNET_LOG("nobody listens %d", 1);  // no stream: nothing happens
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(Set_Library_Log_Stream(stream), nullptr);
  WNET_LOG("channel %d opened", 3);
  // Setting a stream returns the one before it, here the temporary file, which is detached before
  // it is read and closed.
  EXPECT_EQ(Set_Library_Log_Stream(nullptr), stream);
  std::rewind(stream);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, stream), nullptr);
  std::fclose(stream);
  const std::string text = line;
  EXPECT_EQ(text.rfind("INF ", 0), 0u);
  EXPECT_EQ(text[6], '/');  // "INF mm/dd/yy hh:mm:ss ["
  EXPECT_NE(text.find(" [wnet_shared_test.cpp "), std::string::npos);
  EXPECT_NE(text.find("] channel 3 opened\n"), std::string::npos);
}

}  // namespace
