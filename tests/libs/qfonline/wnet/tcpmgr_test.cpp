// The TCP manager and its sockets on the loopback address: connects made, refused and never answered
// (with the manual clock, so the 15-second wait takes no time), cancels, accepted connections, direct
// and queued output (also to a peer that stopped reading), reads, and the peer's close.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "libs/qfonline/wnet/tcpmgr.h"
#include "platform/kernel/kernel.h"
#include "tests/support/report_capture.h"

namespace {

namespace net = plat::net;

struct Listening {
  net::SocketHandle Socket = net::INVALID_SOCKET_HANDLE;
  uint16_t Port = 0;
  explicit Listening(int backlog = 8) {
    Socket = net::Open_Stream();
    net::Bind(Socket, net::LOOPBACK_ADDRESS, 0);
    net::Listen(Socket, backlog);
    net::Get_Local(Socket, nullptr, &Port);
  }
  ~Listening() { net::Close(Socket); }
  net::SocketHandle Take() { return net::Accept(Socket, nullptr, nullptr); }
};

class ManualClock : public ::testing::Test {
 protected:
  void SetUp() override { plat::Set_Manual_Clock(true, 100000); }
  void TearDown() override { plat::Set_Manual_Clock(false); }
};

using TCPManagerTest = ManualClock;
using TCPSocketTest = ManualClock;

// A connected pair: the manager's socket and the accepted end.
struct Pair {
  std::unique_ptr<TCPSocketClass> Client;
  net::SocketHandle Server = net::INVALID_SOCKET_HANDLE;
  ~Pair() { net::Close(Server); }
};

void Connect_Pair(TCPManagerClass& manager, Listening& listening, Pair& pair) {
  int32_t handle = 0;
  ASSERT_TRUE(manager.Connect(net::LOOPBACK_ADDRESS, listening.Port, &handle));
  ASSERT_TRUE(manager.Get_Connected(&pair.Client, handle, 15));
  ASSERT_NE(pair.Client, nullptr);
  pair.Server = listening.Take();
  ASSERT_NE(pair.Server, net::INVALID_SOCKET_HANDLE);
}

TEST_F(TCPManagerTest, ConnectsRefusalsAndCancels) {
  ReportCapture reports;
  TCPManagerClass manager;
  Listening listening;
  int32_t first = 0, second = 0;
  ASSERT_TRUE(manager.Connect(net::LOOPBACK_ADDRESS, listening.Port, &first));
  ASSERT_TRUE(manager.Connect(net::LOOPBACK_ADDRESS, listening.Port, &second));
  EXPECT_EQ(second, first + 1);
  ASSERT_NE(manager.Find_Record(first), nullptr);
  EXPECT_EQ(manager.Find_Record(first)->State, TCPManagerClass::STATE_NEW);

  std::unique_ptr<TCPSocketClass> socket;
  ASSERT_TRUE(manager.Get_Connected(&socket, second, 0));
  ASSERT_NE(socket, nullptr);
  EXPECT_EQ(socket->Get_State(), TCPSocketClass::STATE_CONNECTED);
  uint32_t address = 0;
  uint16_t port = 0;
  ASSERT_TRUE(socket->Get_Peer(&address, &port));
  EXPECT_EQ(address, net::LOOPBACK_ADDRESS);
  EXPECT_EQ(port, listening.Port);
  EXPECT_EQ(manager.Find_Record(second), nullptr);  // handed out

  EXPECT_TRUE(manager.Cancel(first));
  EXPECT_TRUE(reports.Contains("CANCEL_CON"));
  EXPECT_FALSE(manager.Cancel(first));
  EXPECT_EQ(manager.Get_Record_Count(), 0);

  // Nobody listens: the record fails with "refused" and hands out no socket.
  Listening gone;
  const uint16_t closed_port = gone.Port;
  net::Close(gone.Socket);
  gone.Socket = net::INVALID_SOCKET_HANDLE;
  int32_t refused = 0;
  ASSERT_TRUE(manager.Connect(net::LOOPBACK_ADDRESS, closed_port, &refused));
  manager.Update();
  manager.Update();
  ASSERT_NE(manager.Find_Record(refused), nullptr);
  EXPECT_EQ(manager.Find_Record(refused)->State, TCPManagerClass::STATE_FAILED);
  EXPECT_TRUE(reports.Contains("CONNRESET2: -9"));
  socket = std::make_unique<TCPSocketClass>(net::INVALID_SOCKET_HANDLE);
  EXPECT_TRUE(manager.Get_Connected(&socket, refused, 0));
  EXPECT_EQ(socket, nullptr);
}

TEST_F(TCPManagerTest, AnAddressThatNeverAnswersTimesOutOnTheClock) {
  TCPManagerClass manager;
  // A listener with a full backlog drops further connection requests: they never complete.
  Listening full(0);
  std::vector<net::SocketHandle> fillers;
  for (int i = 0; i < 4; ++i) {
    const net::SocketHandle s = net::Open_Stream();
    net::Connect(s, net::LOOPBACK_ADDRESS, full.Port);
    fillers.push_back(s);
  }
  int32_t handle = 0;
  ASSERT_TRUE(manager.Connect(net::LOOPBACK_ADDRESS, full.Port, &handle));
  const uint32_t start = plat::timeGetTime();
  std::unique_ptr<TCPSocketClass> socket;
  EXPECT_FALSE(manager.Get_Connected(&socket, handle, 15));
  EXPECT_GE(plat::timeGetTime() - start, 15000u);
  EXPECT_LT(plat::timeGetTime() - start, 17000u);
  EXPECT_EQ(socket, nullptr);
  EXPECT_TRUE(manager.Cancel(handle));
  for (net::SocketHandle s : fillers) net::Close(s);
}

TEST_F(TCPManagerTest, ListeningSocketsGiveIncomingRecords) {
  TCPManagerClass manager;
  Listening listening;
  manager.Add_Listen_Socket(listening.Socket);
  const net::SocketHandle client = net::Open_Stream();
  net::Connect(client, net::LOOPBACK_ADDRESS, listening.Port);
  std::unique_ptr<TCPSocketClass> socket;
  EXPECT_FALSE(manager.Get_Connected(&socket, 0, 0));  // outgoing only: the accepted one does not count
  ASSERT_TRUE(manager.Find_Connection(&socket, 0, 0, 0, TCPManagerClass::WHICH_INCOMING));
  ASSERT_NE(socket, nullptr);
  EXPECT_EQ(socket->Write("ping", 4), 4);
  char buffer[8] = {};
  EXPECT_EQ(net::Receive(client, buffer, sizeof buffer), 4);
  manager.Remove_Listen_Socket(listening.Socket);
  net::Close(client);
}

TEST_F(TCPSocketTest, ReadsTakeQueuedBytesFirstThenTellOfTheClose) {
  TCPManagerClass manager;
  Listening listening;
  Pair pair;
  Connect_Pair(manager, listening, pair);
  TCPSocketClass& socket = *pair.Client;
  char buffer[64] = {};
  EXPECT_EQ(socket.Read(buffer, sizeof buffer, 0), -1);  // nothing there, no waiting
  const uint32_t start = plat::timeGetTime();
  EXPECT_EQ(socket.Read(buffer, sizeof buffer, 2), -1);  // waits out its two seconds on the clock
  EXPECT_GE(plat::timeGetTime() - start, 2000u);

  ASSERT_EQ(net::Send(pair.Server, "abcdef", 6), 6);
  EXPECT_EQ(socket.Pump_Input(), net::NET_WOULD_BLOCK);
  EXPECT_EQ(socket.Get_Input_Length(), 6);
  const uint8_t* chunk = nullptr;
  EXPECT_EQ(socket.Peek(&chunk), 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk), 6), "abcdef");
  EXPECT_EQ(socket.Read(buffer, 4, 0), 4);
  EXPECT_EQ(std::string(buffer, 4), "abcd");

  // The peer closes: its last bytes still come, then 0; the socket is then dead.
  ASSERT_EQ(net::Send(pair.Server, "gh", 2), 2);
  net::Close(pair.Server);
  pair.Server = net::INVALID_SOCKET_HANDLE;
  EXPECT_EQ(socket.Read(buffer, sizeof buffer, 0), 4);
  EXPECT_EQ(std::string(buffer, 4), "efgh");
  EXPECT_EQ(socket.Read(buffer, sizeof buffer, 0), 0);
  EXPECT_FALSE(socket.Is_Alive());
  EXPECT_EQ(socket.Write("x", 1), 0);
}

TEST_F(TCPSocketTest, QueuedOutputKeepsWhatAStalledPeerDoesNotTakeWhileAThreadMovesTheClock) {
  ReportCapture reports;
  TCPManagerClass manager;
  Listening listening;
  Pair pair;
  Connect_Pair(manager, listening, pair);
  TCPSocketClass& socket = *pair.Client;
  manager.Register_Socket(&socket, true);
  EXPECT_TRUE(socket.Is_Queued_Output());
  EXPECT_TRUE(manager.Is_Registered(&socket));
  EXPECT_EQ(socket.Flush(), -1);  // nothing queued

  // The peer reads nothing: queued writes are all taken until the system's buffers are full, then
  // what does not go stays queued, in order, and Flush reports that nothing went.
  const std::vector<uint8_t> block(64 * 1024, 0x5A);
  for (int i = 0; i < 200 && socket.Get_Output_Length() == 0; ++i)
    EXPECT_EQ(socket.Write(block.data(), static_cast<int>(block.size())), static_cast<int>(block.size()));
  ASSERT_GT(socket.Get_Output_Length(), 0);
  const int queued = socket.Get_Output_Length();
  EXPECT_EQ(socket.Flush(), -1);
  EXPECT_EQ(socket.Get_Output_Length(), queued);

  // The peer reads some: the next flush sends more.
  std::vector<uint8_t> sink(256 * 1024);
  while (net::Receive(pair.Server, sink.data(), static_cast<int>(sink.size())) > 0) {
  }
  EXPECT_GT(socket.Flush(), 0);

  // Closing waits for the rest only as long as the give-up time allows: a peer that stops reading
  // cannot hold the program. Each of the close's waits is a 1 ms step of the clock that yields the
  // processor; a thread moves the clock on meanwhile, so that the give-up time passes in a few dozen
  // steps instead of fifteen thousand, however busy the machine is.
  while (socket.Get_Output_Length() < 16 * 1024 * 1024) socket.Write(block.data(), static_cast<int>(block.size()));
  const uint32_t start = plat::timeGetTime();
  std::atomic<bool> closed{false};
  std::thread clock([&closed] {
    while (!closed.load()) {
      plat::Advance_Manual_Clock(500);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  socket.Close(false);
  closed = true;
  clock.join();
  EXPECT_GE(plat::timeGetTime() - start, TCPSocketClass::FLUSH_GIVE_UP_MS);
  EXPECT_EQ(socket.Get_Output_Length(), 0);
  EXPECT_TRUE(reports.Contains("could not be sent and are dropped"));
  EXPECT_EQ(socket.Get_State(), TCPSocketClass::STATE_CLOSED);
  manager.Register_Socket(&socket, false);
  EXPECT_FALSE(socket.Is_Queued_Output());
  EXPECT_FALSE(manager.Is_Registered(&socket));
}

TEST_F(TCPSocketTest, DirectOutputSendsAllOrWhatWentBeforeTheTimeOut) {
  TCPManagerClass manager;
  Listening listening;
  Pair pair;
  Connect_Pair(manager, listening, pair);
  TCPSocketClass& socket = *pair.Client;
  EXPECT_FALSE(socket.Is_Queued_Output());
  EXPECT_EQ(socket.Get_Write_Timeout(), TCPSocketClass::DEFAULT_TIMEOUT);
  EXPECT_EQ(socket.Write("hello", 5), 5);
  char buffer[8] = {};
  EXPECT_EQ(net::Receive(pair.Server, buffer, sizeof buffer), 5);

  // A stalled peer: a large direct write sends what fits and gives up after its time-out.
  const std::vector<uint8_t> big(16 * 1024 * 1024, 1);
  const uint32_t start = plat::timeGetTime();
  const int sent = socket.Send_All(big.data(), static_cast<int>(big.size()), 3);
  EXPECT_GT(sent, 0);
  EXPECT_LT(sent, static_cast<int>(big.size()));
  EXPECT_GE(plat::timeGetTime() - start, 3000u);
  EXPECT_EQ(socket.Send_All(big.data(), 100, 0), -1);  // one attempt, nothing went
}

}  // namespace
