/*
 * Exercises the connection layers without a network. FakeStream stands in for the transport under
 * StreamConnectionClass, so a test decides how many bytes each read delivers and each write
 * accepts, then checks message framing, pending output and shutdown. The look-ahead wrapper runs
 * over a plain packet queue or over such a stream. The factory tests install hooks that append
 * every creation request to one shared list, which their fixture clears, and then check which
 * transport, host, port and log name were chosen.
 */
#include "app/Common/connect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "Qflib/bytesource.h"
#include "Qflib/cmdline.h"
#include "Qflib/ini.h"
#include "app/Packets/pkglobal.h"
#include "app/Packets/pkversion.h"
#include "tests/support/packet_wire.h"
#include "tests/support/report_capture.h"

namespace {


// The status doubles as a marker: tests read it back to tell which message came out.
std::vector<uint8_t> Response(int32_t status) {
  VersionResponsePacketClass response(status);
  return Wire_Bytes(response);
}

// An in-memory byte stream: reads deliver the incoming bytes in chunks of at most MaxRead, writes are
// taken up to the remaining WriteBudget (unlimited when negative).
class FakeStream : public StreamConnectionClass {
 public:
  // Successive arrivals join into one run of bytes, with no trace of where one call ended, as on a
  // TCP stream.
  void Arrive(const std::vector<uint8_t>& bytes) { Incoming.insert(Incoming.end(), bytes.begin(), bytes.end()); }

  int32_t Transport_Read(void* buffer, int32_t maximum) override {
    ++Reads;
    // The smallest of the three limits wins: with 20 bytes waiting and MaxRead 7, successive large
    // requests get 7, 7, 6 and then 0. A result of 0 means nothing is waiting; the connection
    // stays open.
    const int32_t n = std::min<int32_t>({maximum, MaxRead, static_cast<int32_t>(Incoming.size())});
    std::copy(Incoming.begin(), Incoming.begin() + n, static_cast<uint8_t*>(buffer));
    Incoming.erase(Incoming.begin(), Incoming.begin() + n);
    return n;
  }
  int32_t Transport_Write(const void* bytes, int32_t count) override {
    int32_t n = count;
    // The budget is shared by successive writes. With a budget of 3, a 12-byte write takes 3 and
    // the next takes 0. A negative budget is never reduced, so it stays unlimited.
    if (WriteBudget >= 0) {
      n = std::min(count, WriteBudget);
      WriteBudget -= n;
    }
    const auto* b = static_cast<const uint8_t*>(bytes);
    Sent.insert(Sent.end(), b, b + n);
    return n;
  }
  bool Is_Connected() override { return Connected; }
  bool Disconnect() override {
    Connected = false;
    return true;
  }

  std::deque<uint8_t> Incoming;
  std::vector<uint8_t> Sent;
  int32_t MaxRead = 1 << 30;
  int32_t WriteBudget = -1;
  // Counts calls, including those that deliver nothing, so a test can prove that no read was
  // attempted.
  int Reads = 0;
  bool Connected = true;
};

TEST(StreamConnectionTest, SplitAndMergedReadsGiveEveryMessageInOrder) {
  std::vector<uint8_t> stream;
  for (int32_t status = 0; status < 50; ++status) {
    const std::vector<uint8_t> one = Response(status);
    stream.insert(stream.end(), one.begin(), one.end());
    // The text grows by 7 characters per round, from 0 to 343, so message boundaries fall at
    // changing offsets within the chunks.
    GlobalErrorPacketClass error(status, status, std::string(static_cast<size_t>(status * 7), 'e').c_str());
    const std::vector<uint8_t> two = Wire_Bytes(error);
    stream.insert(stream.end(), two.begin(), two.end());
  }
  // Chunks of 1 and 3 split even the four header bytes, while 5000 brings many messages in one
  // read.
  for (int32_t chunk : {1, 3, 7, 64, 5000}) {
    SCOPED_TRACE(chunk);
    FakeStream connection;
    connection.MaxRead = chunk;
    connection.Arrive(stream);
    std::vector<int32_t> seen;
    // A null result may only mean that no whole message is there yet, so the loop tries again. The
    // call limit ends it if messages go missing.
    for (int calls = 0; calls < 100000 && seen.size() < 100; ++calls) {
      std::unique_ptr<PacketClass> packet = connection.Get_Packet();
      if (!packet) continue;
      EXPECT_EQ(packet->Connection, &connection);
      if (auto* r = dynamic_cast<VersionResponsePacketClass*>(packet.get())) seen.push_back(r->Status);
      if (auto* e = dynamic_cast<GlobalErrorPacketClass*>(packet.get())) {
        EXPECT_EQ(e->ErrorText.size(), static_cast<size_t>(e->ErrorCode * 7));
        // Adding 1000 tells errors from responses in one list: round 3 must leave 3 at position 6
        // and 1003 at position 7.
        seen.push_back(1000 + e->ErrorCode);
      }
    }
    ASSERT_EQ(seen.size(), 100u);
    for (int32_t i = 0; i < 50; ++i) {
      EXPECT_EQ(seen[2 * i], i);
      EXPECT_EQ(seen[2 * i + 1], 1000 + i);
    }
    EXPECT_EQ(connection.Get_Ring_Used(), 0);
  }
}

TEST(StreamConnectionTest, PartialMessageWaitsForItsRest) {
  GlobalConnectPacketClass big(std::string(986, 'x').c_str(), "");
  const std::vector<uint8_t> bytes = Wire_Bytes(big);
  ASSERT_EQ(bytes.size(), 1000u);
  FakeStream connection;
  // The first 604 bytes include the header, which announces 1000, so the size is known but 396
  // bytes are still due.
  connection.Arrive(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 604));
  EXPECT_EQ(connection.Get_Packet(), nullptr);
  // The header is back in the ring after the failed attempt; otherwise the next call would take
  // payload bytes for a header.
  EXPECT_EQ(connection.Get_Ring_Used(), 604);
  connection.Arrive(std::vector<uint8_t>(bytes.begin() + 604, bytes.end()));
  std::unique_ptr<PacketClass> packet = connection.Get_Packet();
  ASSERT_NE(dynamic_cast<GlobalConnectPacketClass*>(packet.get()), nullptr);
  EXPECT_EQ(std::strlen(static_cast<GlobalConnectPacketClass*>(packet.get())->Get_First_Text()), 986u);
}

// Sizes below 4 (and every size of 32768 and up) close the connection and drop what the ring held.
TEST(StreamConnectionTest, BadHeaderSizesDisconnect) {
  // The size is the first two bytes, low byte first: 3, 0, 65535 and 32768. The last is the lowest
  // of the refused high values.
  for (const std::vector<uint8_t>& header :
       {std::vector<uint8_t>{3, 0, 1, 0}, std::vector<uint8_t>{0, 0, 1, 0}, std::vector<uint8_t>{0xFF, 0xFF, 1, 0},
        std::vector<uint8_t>{0x00, 0x80, 1, 0}}) {
    ReportCapture reports;
    FakeStream connection;
    connection.Arrive(header);
    // A valid message follows the bad header and must not come out: with an unusable size, there
    // is no telling where the next message starts.
    connection.Arrive(Response(1));
    EXPECT_EQ(connection.Get_Packet(), nullptr);
    EXPECT_FALSE(connection.Connected);
    EXPECT_EQ(connection.Get_Ring_Used(), 0);
    EXPECT_EQ(reports.Count(), 1u);
    EXPECT_TRUE(connection.Is_Finished());
  }
}

TEST(StreamConnectionTest, UnknownAndMalformedMessagesAreDropped) {
  ReportCapture reports;
  FakeStream connection;
  // The size field is valid in both bad messages, so exactly that many bytes can be skipped and
  // the next header is found in the right place.
  connection.Arrive({8, 0, 53, 0, 1, 2, 3, 4});  // a type with no class
  // Size 6 leaves two payload bytes, fewer than the 32-bit status needs.
  connection.Arrive({6, 0, 1, 0, 1, 2});          // a version response cut short
  connection.Arrive(Response(7));
  // Each dropped message is an answer of its own, told apart from "nothing complete yet".
  EXPECT_EQ(connection.Get_Packet(), nullptr);
  EXPECT_TRUE(connection.Dropped_Message());
  EXPECT_EQ(connection.Get_Packet(), nullptr);
  EXPECT_TRUE(connection.Dropped_Message());
  std::unique_ptr<PacketClass> packet = connection.Get_Packet();
  ASSERT_NE(packet, nullptr);
  EXPECT_FALSE(connection.Dropped_Message());
  EXPECT_EQ(static_cast<VersionResponsePacketClass*>(packet.get())->Status, 7);
  EXPECT_TRUE(connection.Connected);
  EXPECT_GE(reports.Count(), 2u);
  // The header announces 8 bytes and only 5 have arrived, so the message waits.
  connection.Arrive({8, 0, 53, 0, 1});  // incomplete: nothing dropped
  EXPECT_EQ(connection.Get_Packet(), nullptr);
  EXPECT_FALSE(connection.Dropped_Message());
  // Through the wrappers, the look-ahead's drain goes on past a drop.
  auto stream = std::make_unique<FakeStream>();
  stream->Arrive({8, 0, 53, 0, 1, 2, 3, 4});
  stream->Arrive(Response(9));
  LookAheadConnectionClass ahead(std::move(stream));
  // A null peek alone does not mean the queue is empty. A drain loop has to ask Dropped_Message
  // before it stops, or the response behind the dropped message would be left for later.
  EXPECT_EQ(ahead.Peek_Packet(), nullptr);
  EXPECT_TRUE(ahead.Dropped_Message());
  ASSERT_NE(ahead.Peek_Packet(), nullptr);
  EXPECT_FALSE(ahead.Dropped_Message());
  EXPECT_EQ(static_cast<VersionResponsePacketClass*>(ahead.Get_Packet().get())->Status, 9);
}

// However the transport hands the bytes over, a message that has arrived whole comes in one call.
TEST(StreamConnectionTest, AWholeMessageComesInOneCallWhateverItsSize) {
  for (const int text : {986, 32000}) {
    GlobalConnectPacketClass big(std::string(static_cast<size_t>(text), 'x').c_str(), "");
    const std::vector<uint8_t> bytes = Wire_Bytes(big);
    // With reads of one byte, a single Get_Packet has to make more than 32000 transport reads for
    // the longer text. The call must therefore keep reading until the message is whole or nothing
    // more comes.
    for (const int32_t chunk : {1, 1000, 4096}) {
      SCOPED_TRACE(std::to_string(text) + " bytes, reads of " + std::to_string(chunk));
      FakeStream connection;
      connection.MaxRead = chunk;
      connection.Arrive(bytes);
      connection.Arrive(Response(4));
      std::unique_ptr<PacketClass> packet = connection.Get_Packet();
      ASSERT_NE(dynamic_cast<GlobalConnectPacketClass*>(packet.get()), nullptr);
      EXPECT_EQ(std::strlen(static_cast<GlobalConnectPacketClass*>(packet.get())->Get_First_Text()), size_t(text));
      EXPECT_NE(connection.Get_Packet(), nullptr) << "the message after it";
    }
  }
}

TEST(StreamConnectionTest, NoTransportReadWhenTheRingIsAlmostFull) {
  FakeStream connection;
  connection.MaxRead = 4096;
  // Each call takes out one small message but may read up to 4096 bytes, so the ring fills up
  // faster than it empties.
  for (int i = 0; i < 20000; ++i) connection.Arrive(Response(i));
  int guard = 0;
  // The loop runs until the free space has dropped to the threshold. The guard stops it after 1000
  // rounds, and the assertion after it then tells which of the two ended the loop.
  while (connection.Get_Ring_Free() > StreamConnectionClass::READ_THRESHOLD && guard++ < 1000)
    ASSERT_NE(connection.Get_Packet(), nullptr);
  ASSERT_LE(connection.Get_Ring_Free(), StreamConnectionClass::READ_THRESHOLD);
  const int reads = connection.Reads;
  EXPECT_NE(connection.Get_Packet(), nullptr);  // served from the ring alone
  EXPECT_EQ(connection.Reads, reads);
}

TEST(StreamConnectionTest, FinishedOnceNothingCompleteRemains) {
  FakeStream connection;
  connection.Arrive(Response(1));
  // Three bytes are less than a header, so this remainder can never count as a message once the
  // connection is gone.
  connection.Arrive({12, 0, 1});  // the start of a message that never completes
  EXPECT_FALSE(connection.Is_Finished());
  connection.Connected = false;
  // Being disconnected is not enough: the complete response is still unread. Code that drops a
  // connection as soon as it closes would lose such messages, so it should wait for Is_Finished.
  EXPECT_FALSE(connection.Is_Finished());
  EXPECT_NE(connection.Get_Packet(), nullptr);
  EXPECT_TRUE(connection.Is_Finished());
  EXPECT_EQ(connection.Get_Packet(), nullptr);
}

TEST(StreamConnectionTest, SendWritesHeaderAndPayload) {
  FakeStream connection;
  VersionRequestPacketClass request(1, 2);
  EXPECT_TRUE(connection.Send_Packet(&request));
  // The header is low byte first, size 12 and type 0, while the two payload integers are high byte
  // first, 1 and 2.
  EXPECT_EQ(connection.Sent, (std::vector<uint8_t>{12, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2}));

  ReportCapture reports;
  // More than 40000 bytes cannot be expressed by a size that must stay below 32768. The send is
  // refused before anything is written, so the stream keeps its 12 bytes.
  GlobalConnectPacketClass too_big(std::string(40000, 'x').c_str(), "");
  EXPECT_FALSE(connection.Send_Packet(&too_big));
  EXPECT_EQ(connection.Sent.size(), 12u);
}

// A send the transport takes only in part keeps the rest and writes it first: the peer sees whole
// messages in order.
TEST(StreamConnectionTest, PartialWritesKeepTheStreamInStep) {
  // The first message is 12 bytes long. Budgets 1 and 3 stop inside its header, 4 right after it,
  // 6 inside the payload and 11 one byte short of the end.
  for (int32_t budget : {1, 3, 4, 6, 11}) {
    SCOPED_TRACE(budget);
    FakeStream connection;
    VersionRequestPacketClass first(1, 2);
    VersionResponsePacketClass second(3);
    connection.WriteBudget = budget;
    EXPECT_TRUE(connection.Send_Packet(&first));
    connection.WriteBudget = 0;
    // Nothing can be written now, yet the answer is true: the rest of the first message is already
    // waiting, so the second is queued behind it. Writing it ahead of that rest would put its
    // bytes in the middle of the first message.
    EXPECT_TRUE(connection.Send_Packet(&second));
    EXPECT_GT(connection.Get_Pending_Bytes(), 0);
    connection.WriteBudget = -1;
    EXPECT_TRUE(connection.Flush_Pending());
    std::vector<uint8_t> expected = Wire_Bytes(first);
    const std::vector<uint8_t> tail = Wire_Bytes(second);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(connection.Sent, expected);
  }
}

TEST(StreamConnectionTest, NothingWrittenAnswersFalseAndTooMuchWaitingCloses) {
  FakeStream connection;
  VersionResponsePacketClass response(1);
  connection.WriteBudget = 0;
  // With nothing waiting and no byte taken, the message is not kept. False tells the caller that
  // it still has to send it, and since the peer has seen no part of it, the stream is still in
  // step.
  EXPECT_FALSE(connection.Send_Packet(&response));
  EXPECT_TRUE(connection.Sent.empty());
  EXPECT_EQ(connection.Get_Pending_Bytes(), 0);

  ReportCapture reports;
  // Two bytes go out, so the peer has begun a message and the rest must be kept. From here the
  // budget is 0 and every accepted send adds to the waiting bytes.
  connection.WriteBudget = 2;
  EXPECT_TRUE(connection.Send_Packet(&response));
  GlobalConnectPacketClass big(std::string(30000, 'x').c_str(), "");
  bool refused = false;
  // Each accepted message adds over 30000 bytes, so the limit must be met within 20 sends. The
  // send that would pass it is refused and the connection closed.
  for (int i = 0; i < 20 && !refused; ++i) refused = !connection.Send_Packet(&big);
  EXPECT_TRUE(refused);
  EXPECT_FALSE(connection.Connected);
  EXPECT_LE(connection.Get_Pending_Bytes(), StreamConnectionClass::MAX_PENDING_BYTES);
}

// ---- Wrappers ----

struct HeldPacket : PacketClass {
  explicit HeldPacket(bool answer) : Answer(answer) {}
  bool Process_Packet(PacketSessionClass*) override { return Answer; }
  bool Answer;
};

// Sets itself as the packet's connection, so a test can see that a wrapper replaces it with its
// own address. Finished is set by hand and does not depend on whether the queue is empty.
class QueueConnection : public ConnectionClass {
 public:
  std::unique_ptr<PacketClass> Get_Packet() override {
    if (Queue.empty()) return nullptr;
    std::unique_ptr<PacketClass> p = std::move(Queue.front());
    Queue.pop_front();
    p->Connection = this;
    return p;
  }
  bool Is_Finished() override { return Finished; }
  std::deque<std::unique_ptr<PacketClass>> Queue;
  bool Finished = false;
};

TEST(LookAheadConnectionTest, MessageThatIsNotHandledStaysForTheNextDrain) {
  auto inner = std::make_unique<QueueConnection>();
  // The wrapper takes ownership of the queue, so this plain pointer is valid only while look_ahead
  // exists.
  QueueConnection* queue = inner.get();
  queue->Queue.push_back(std::make_unique<HeldPacket>(true));
  queue->Queue.push_back(std::make_unique<HeldPacket>(false));
  LookAheadConnectionClass look_ahead(std::move(inner));

  int handled = 0;
  // The drain peeks, processes, and removes the packet only after it was handled. The second
  // packet answers false, so the loop leaves before Get_Packet and that packet stays at the front.
  while (PacketClass* packet = look_ahead.Peek_Packet()) {
    EXPECT_EQ(packet->Connection, &look_ahead);
    if (!packet->Process_Packet(nullptr)) break;
    look_ahead.Get_Packet();
    ++handled;
  }
  EXPECT_EQ(handled, 1);
  PacketClass* waiting = look_ahead.Peek_Packet();
  ASSERT_NE(waiting, nullptr);
  EXPECT_EQ(look_ahead.Peek_Packet(), waiting);
  queue->Finished = true;
  // The inner connection reports its end, but the wrapper still holds the peeked packet. It is
  // finished only once that has been taken.
  EXPECT_FALSE(look_ahead.Is_Finished());
  std::unique_ptr<PacketClass> taken = look_ahead.Get_Packet();
  EXPECT_EQ(taken.get(), waiting);
  EXPECT_TRUE(look_ahead.Is_Finished());
}

TEST(LookAheadConnectionTest, WrapperWithoutInnerAnswersNeutrally) {
  ReportCapture reports;
  LookAheadConnectionClass empty(nullptr);
  EXPECT_TRUE(reports.Has("connection"));
  VersionResponsePacketClass response(0);
  EXPECT_FALSE(empty.Send_Packet(&response));
  EXPECT_EQ(empty.Get_Packet(), nullptr);
  EXPECT_EQ(empty.Peek_Packet(), nullptr);
  EXPECT_EQ(empty.Get_Remote_Address(), 0u);
  EXPECT_FALSE(empty.Connect(true));
  EXPECT_FALSE(empty.Is_Connected());
  EXPECT_TRUE(empty.Disconnect());
  // Disconnect and Is_Finished answer true where the other calls give false, null or 0, so a
  // caller that waits for the end of the connection does not wait forever.
  EXPECT_TRUE(empty.Is_Finished());
  EXPECT_FALSE(empty.Get_Flag());
  uint32_t value = 0;
  EXPECT_FALSE(empty.Latency_Control(0, &value));
}

// ---- Factory ----

struct Made {
  std::string Kind;
  std::string Host;
  int32_t Port = 0;
  bool Option = false;
  std::string LogName;
};

// The list is shared by all factory tests, because the hooks are plain functions with no object to
// store into. SetUp clears it, and a test clears it again before a second round.
std::vector<Made>& Made_Log() {
  static std::vector<Made> made;
  return made;
}

class MadeConnection : public ConnectionClass {
 public:
  bool Connect(bool) override {
    ++Connects;
    return true;
  }
  // Shows whether the factory connected the new object itself or left that to its caller.
  int Connects = 0;
};

std::unique_ptr<ConnectionClass> Make_TCP(const char* host, int32_t port, bool option) {
  Made_Log().push_back({"TCP", host, port, option, ""});
  return std::make_unique<MadeConnection>();
}

std::unique_ptr<ConnectionClass> Make_UDP(const char* host, int32_t port, bool option) {
  Made_Log().push_back({"UDP", host, port, option, ""});
  return std::make_unique<MadeConnection>();
}

// Only port 6666 has an in-memory listener, which is the condition for the "MEMORY" transport on a
// local host.
bool Listener_On(int32_t port) { return port == 6666; }

std::unique_ptr<ConnectionClass> Make_Local(int32_t port) {
  Made_Log().push_back({"MEMORY", "", port, false, ""});
  return std::make_unique<MadeConnection>();
}

// The inner connection is moved out of the caller's pointer, leaving it null. The entry is
// recorded after that of the transport, so the log wrapper is entry 1.
std::unique_ptr<ConnectionClass> Make_Log(std::unique_ptr<ConnectionClass>& inner, const char* log_name) {
  Made_Log().push_back({"LOG", "", 0, false, log_name});
  return std::make_unique<ConnectionWrapperClass>(std::move(inner));
}

class ConnectionFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Made_Log().clear();
    ConnectionFactoryHooks hooks;
    hooks.Create_TCP = &Make_TCP;
    hooks.Create_UDP = &Make_UDP;
    hooks.Has_Local_Listener = &Listener_On;
    hooks.Connect_Local = &Make_Local;
    hooks.Wrap_File_Log = &Make_Log;
    Previous = Set_Connection_Factory_Hooks(hooks);
    // A fixed name and address make the local address checks independent of the machine that runs
    // the tests.
    Set_Local_Address_Identity("testbox", "10.1.2.3");
    Release_Network_INI();
  }
  void TearDown() override {
    // Hooks, identity, settings and command line are global state; each is reset here so that the
    // order of the tests does not matter.
    Set_Connection_Factory_Hooks(Previous);
    Set_Local_Address_Identity(nullptr, nullptr);
    Release_Network_INI();
    Free_Command_Line();
  }
  static void Use_INI(const char* text) {
    BufferSourceClass source(text, static_cast<int>(std::strlen(text)));
    Get_Network_INI().Load(source);
  }
  static void Use_Command_Line(const char* text) {
    // The earlier command line is dropped first, so a test can switch to a new set of options
    // halfway through.
    Free_Command_Line();
    Parse_Command_Line(text, "@");
  }
  ConnectionFactoryHooks Previous;
};

TEST_F(ConnectionFactoryTest, GlobalClientAlwaysTakesTCPAndTheServerAddress) {
  Use_INI("[GlobalServer_Client]\nName=global.example\nPort=7000\n");
  // The UDP option has no effect for this name. The address option replaces the host from the
  // settings, while port 7000 still comes from them.
  Use_Command_Line("prog -PROTOCOL UDP -SERVER_ADDR 10.9.8.7");
  std::unique_ptr<ConnectionClass> connection = Create_Connection_By_Name("GlobalServer_Client", false);
  ASSERT_NE(connection, nullptr);
  ASSERT_EQ(Made_Log().size(), 1u);
  EXPECT_EQ(Made_Log()[0].Kind, "TCP");
  EXPECT_EQ(Made_Log()[0].Host, "10.9.8.7");
  EXPECT_EQ(Made_Log()[0].Port, 7000);
  EXPECT_TRUE(Made_Log()[0].Option);
  // The cast to MadeConnection holds because no logging is asked for, so the factory returns the
  // hook's object unwrapped.
  EXPECT_EQ(static_cast<MadeConnection*>(connection.get())->Connects, 0);

  Made_Log().clear();
  // With both options present, -GLOBAL_ADDR wins. The name in lower case is still recognized as
  // the global client.
  Use_Command_Line("prog -SERVER_ADDR 10.9.8.7 -GLOBAL_ADDR 10.0.0.1");
  connection = Create_Connection_By_Name("globalserver_client", true);
  ASSERT_EQ(Made_Log().size(), 1u);
  EXPECT_EQ(Made_Log()[0].Host, "10.0.0.1");
  EXPECT_EQ(static_cast<MadeConnection*>(connection.get())->Connects, 1);
}

TEST_F(ConnectionFactoryTest, MissingEntriesGiveLocalhostPort6666InMemory) {
  ReportCapture reports;
  std::unique_ptr<ConnectionClass> connection = Create_Connection_By_Name("MasterServer", true);
  ASSERT_NE(connection, nullptr);
  ASSERT_EQ(Made_Log().size(), 1u);
  EXPECT_EQ(Made_Log()[0].Kind, "MEMORY");  // localhost with a listener on 6666
  EXPECT_EQ(Made_Log()[0].Port, 6666);
  EXPECT_TRUE(reports.Has("Network_INI.Is_Loaded()"));

  Made_Log().clear();
  // An explicit protocol takes precedence over the in-memory path, although the listener on 6666
  // is still there.
  Use_Command_Line("prog -PROTOCOL TCP");
  connection = Create_Connection_By_Name("MasterServer", false);
  ASSERT_EQ(Made_Log().size(), 1u);
  EXPECT_EQ(Made_Log()[0].Kind, "TCP");
  EXPECT_EQ(Made_Log()[0].Host, "localhost");
}

TEST_F(ConnectionFactoryTest, LoggingWrapsWithTheServerHostAndPort) {
  Use_INI("[ChatServer]\nName=chat.example\nPort=70001\n");
  Use_Command_Line("prog -NET_DEBUG");
  std::unique_ptr<ConnectionClass> connection = Create_Connection_By_Name("ChatServer", false);
  ASSERT_NE(dynamic_cast<ConnectionWrapperClass*>(connection.get()), nullptr);
  ASSERT_EQ(Made_Log().size(), 2u);
  // 70001 - 65536 = 4465.
  EXPECT_EQ(Made_Log()[1].LogName, "ChatServer-chat.example.4465");  // the port's low 16 bits

  Made_Log().clear();
  // The address is read from its high byte down: 0x0A, 0x00, 0x01, 0x02 gives 10.0.1.2. The
  // logging option is still in force, so a wrapper is made here as well.
  connection = Create_Connection_By_Address(0x0A000102, 3801, false, false);
  ASSERT_EQ(Made_Log().size(), 2u);
  EXPECT_EQ(Made_Log()[0].Host, "10.0.1.2");
  EXPECT_FALSE(Made_Log()[0].Option);
  EXPECT_EQ(Made_Log()[1].LogName, "client-10.0.1.2.3801");
}

TEST_F(ConnectionFactoryTest, LongHostsAreRefusedAndMissingTransportsReported) {
  ReportCapture reports;
  const std::string long_host(300, 'h');
  Use_Command_Line(("prog -SERVER_ADDR " + long_host).c_str());
  EXPECT_EQ(Create_Connection_By_Name("MasterServer", false), nullptr);
  // The host is refused before a transport hook is called, so nothing was recorded.
  EXPECT_TRUE(Made_Log().empty());

  // A host longer than 31 characters but valid is kept whole.
  const std::string host40 = std::string(36, 'a') + ".net";
  Use_Command_Line(("prog -PROTOCOL TCP -SERVER_ADDR " + host40).c_str());
  ASSERT_NE(Create_Connection_By_Name("MasterServer", false), nullptr);
  EXPECT_EQ(Made_Log()[0].Host, host40);

  // Empty hooks leave no transport to create, so the result is null with a report. TearDown puts
  // the earlier hooks back.
  Set_Connection_Factory_Hooks(ConnectionFactoryHooks());
  reports.Clear();
  EXPECT_EQ(Create_Connection("server.example", 1, true, false, nullptr, true), nullptr);
  EXPECT_TRUE(reports.Has("new_connection"));
}

TEST_F(ConnectionFactoryTest, LocalAddresses) {
  EXPECT_TRUE(Is_Local_Address("LOCALHOST"));
  EXPECT_TRUE(Is_Local_Address("127.0.0.1"));
  EXPECT_TRUE(Is_Local_Address("TestBox"));
  EXPECT_TRUE(Is_Local_Address("10.1.2.3"));
  EXPECT_FALSE(Is_Local_Address("127.0.0.2"));
  EXPECT_FALSE(Is_Local_Address("10.1.2.33"));
  ReportCapture reports;
  EXPECT_FALSE(Is_Local_Address(nullptr));
  EXPECT_EQ(reports.Count(), 1u);
}

TEST_F(ConnectionFactoryTest, LogPathNeverDefaultsToASharedFolder) {
  const std::string path = Get_Network_Log_Path();
  // rfind with position 0 can only match at the start, so a result other than 0 means the path
  // does not begin with "/tmp".
  EXPECT_NE(path.rfind("/tmp", 0), 0u);
  EXPECT_NE(path.find("tessival/glog"), std::string::npos);
  // A configured path is used exactly as written, with nothing of the default added.
  Use_INI("[Network]\nLogPath=/srv/logs/glog\n");
  EXPECT_EQ(Get_Network_Log_Path(), "/srv/logs/glog");
}

}  // namespace
