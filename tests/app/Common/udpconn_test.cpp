// The UDP connection over the reliable UDP: the server's end is a listening socket in the one
// process-wide manager, so client and server run in this thread; on the manual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/cmdline.h"
#include "app/Common/net_transports.h"
#include "app/Common/udpconn.h"
#include "app/Packets/pkglobal.h"
#include "app/Packets/pkversion.h"
#include "app/qfudp/cordcon.h"
#include "app/qfudp/cordmgr.h"
#include "libs/qfonline/wnet/udpsock.h"
#include "platform/kernel/kernel.h"
#include "platform/net/net.h"
#include "tests/support/lossy_relay.h"
#include "tests/support/packet_wire.h"
#include "tests/support/report_capture.h"

namespace {

constexpr int32_t UDP_TEST_LISTEN_KEY = 11;

class UDPConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Set_Manual_Clock(true, 20000);
    Reset_Flow_Allowances();
    Shutdown_Reliable_UDP();
    Manager = Start_Reliable_UDP();
    ASSERT_EQ(Manager->Open_Listen_Socket(plat::net::LOOPBACK_ADDRESS, 0, UDP_TEST_LISTEN_KEY), 0);
    Port = Manager->Get_Listen_Port(UDP_TEST_LISTEN_KEY);
  }
  void TearDown() override {
    Connection.reset();
    Shutdown_Reliable_UDP();
    plat::Set_Manual_Clock(false);
  }
  // A connection to the listening socket, or to a relay in front of it.
  void Open(netpeer::LossyRelay* relay = nullptr) {
    Connection = std::make_unique<UDPConnectionClass>("127.0.0.1", relay != nullptr ? relay->Get_Port() : Port, true);
    bool done = false;
    for (int i = 0; i < 50 && !done; ++i) {
      done = Connection->Connect(false);
      if (relay != nullptr) relay->Pump();
      plat::Advance_Manual_Clock(10);
    }
    ASSERT_TRUE(done);
    ASSERT_TRUE(Connection->Is_Connected());
    Server = Manager->Get_Accepted(UDP_TEST_LISTEN_KEY);
    ASSERT_NE(Server, nullptr);
    ServerChannel = Server->openc(3, 0);
  }
  void Pump(int rounds = 5) {
    for (int i = 0; i < rounds; ++i) {
      Manager->Pump();
      plat::Advance_Manual_Clock(50);
    }
  }
  static std::unique_ptr<RawPacketClass> Raw(int payload, int32_t channel, bool reliable, bool close_after = false) {
    auto raw = std::make_unique<RawPacketClass>(int16_t(77), payload);
    std::vector<uint8_t> bytes(static_cast<size_t>(payload), 0x5C);
    raw->Write(bytes.data(), payload);
    raw->Channel = channel;
    raw->Reliable = reliable;
    raw->Close_Channel = close_after;
    return raw;
  }
  std::vector<std::vector<uint8_t>> Server_Reads() {
    std::vector<std::vector<uint8_t>> out;
    std::vector<uint8_t> buffer(UDP_DATABUFFER_SIZE);
    int length = UDP_DATABUFFER_SIZE;
    while (Server->read(nullptr, &length, buffer.data(), false)) {
      out.emplace_back(buffer.begin(), buffer.begin() + length);
      length = UDP_DATABUFFER_SIZE;
    }
    return out;
  }

  CordMgr* Manager = nullptr;
  uint16_t Port = 0;
  std::unique_ptr<UDPConnectionClass> Connection;
  CordCon* Server = nullptr;
  int ServerChannel = -1;
};

TEST_F(UDPConnectionTest, MessagesTravelBothWaysAsMessageObjects) {
  Open();
  VersionResponsePacketClass version(3);
  EXPECT_TRUE(Connection->Send_Packet(&version));
  Pump();
  EXPECT_EQ(Server_Reads(), std::vector<std::vector<uint8_t>>{Wire_Bytes(version)});
  GlobalErrorPacketClass error(0, 4, "Account closed.");
  const std::vector<uint8_t> wire = Wire_Bytes(error);
  ASSERT_TRUE(Server->write(ServerChannel, static_cast<int>(wire.size()), wire.data(), 0));
  Pump();
  std::unique_ptr<PacketClass> got = Connection->Get_Packet();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(Wire_Bytes(*got), wire);
  EXPECT_EQ(got->Connection, Connection.get());
  EXPECT_EQ(Connection->Get_Packet(), nullptr);
  EXPECT_EQ(Connection->Get_Remote_Address(), plat::net::LOOPBACK_ADDRESS);
}

TEST_F(UDPConnectionTest, ChannelsFollowTheMessagesDeliverySettings) {
  Open();
  EXPECT_TRUE(Connection->Send_Raw_Packet(Raw(4, 7, true).get()));
  EXPECT_TRUE(Connection->Send_Raw_Packet(Raw(4, 7, false).get()));
  int32_t reliable = -1, unreliable = -1;
  ASSERT_TRUE(Connection->Get_Channel_Map().Find(7, true, &reliable));
  ASSERT_TRUE(Connection->Get_Channel_Map().Find(7, false, &unreliable));
  EXPECT_NE(reliable, unreliable);
  CordCon* cord = Connection->Peek_Cord();
  EXPECT_EQ(cord->Peek_Channel(reliable)->Kind, 3);
  EXPECT_EQ(cord->Peek_Channel(unreliable)->Kind, 4);
  // Close-after-send on 7 closes both channels and forgets both entries.
  EXPECT_TRUE(Connection->Send_Raw_Packet(Raw(4, 7, true, true).get()));
  EXPECT_FALSE(Connection->Get_Channel_Map().Find(7, true, &reliable));
  EXPECT_FALSE(Connection->Get_Channel_Map().Find(7, false, &unreliable));
  EXPECT_TRUE(cord->Peek_Channel(reliable)->ClosePending);
  EXPECT_TRUE(cord->Peek_Channel(unreliable)->ClosePending);
  // Channel 0 travels on the default channel.
  const int before = cord->Peek_Channel(Connection->Get_Default_Channel())->WrittenCount;
  EXPECT_TRUE(Connection->Send_Raw_Packet(Raw(4, 0, true).get()));
  EXPECT_EQ(cord->Peek_Channel(Connection->Get_Default_Channel())->WrittenCount, before + 1);
  // With the flag clear everything goes on the reserved channel of -4, opened once at priority 128.
  Connection->Set_Flag(false);
  EXPECT_TRUE(Connection->Send_Raw_Packet(Raw(4, 9, true).get()));
  EXPECT_TRUE(Connection->Send_Raw_Packet(Raw(4, -2, false).get()));
  const int32_t reserved = Connection->Get_Reserved_Channel(-4);
  ASSERT_GT(reserved, 0);
  EXPECT_EQ(cord->Peek_Channel(reserved)->Priority, 128);
  EXPECT_EQ(cord->Peek_Channel(reserved)->WrittenCount, 2);
  EXPECT_FALSE(Connection->Get_Channel_Map().Find(9, true, &reliable));
  Pump(10);
  EXPECT_EQ(Server_Reads().size(), 6u);
}

TEST_F(UDPConnectionTest, MessageSizesAreBoundedByTheBufferAndTheLengthField) {
  Open();
  ReportCapture reports;
  EXPECT_FALSE(Connection->Send_Raw_Packet(Raw(32769 - 4, 1, true).get()));
  EXPECT_TRUE(reports.Has("ERROR: packet->Header.Size > UDP_DATABUFFER_SIZE"));
  // 32768 passes the buffer's bound, but no piece can name that length: refused, not reported sent.
  EXPECT_FALSE(Connection->Send_Raw_Packet(Raw(32768 - 4, 1, true).get()));
  const int unsent = Connection->Peek_Cord()->Get_Unsent_Count();
  EXPECT_TRUE(Connection->Send_Raw_Packet(Raw(32767 - 4, 1, true).get()));
  EXPECT_EQ(Connection->Peek_Cord()->Get_Unsent_Count(), unsent + 164);
  std::vector<std::vector<uint8_t>> got;
  for (int i = 0; i < 200 && got.empty(); ++i) {
    Pump(1);
    got = Server_Reads();
  }
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].size(), 32767u);
}

TEST_F(UDPConnectionTest, StatisticsReportTheSevenFigures) {
  float values[6] = {-1, -1, -1, -1, -1, -1};
  int32_t seconds = -1;
  UDPConnectionClass idle("127.0.0.1", Port, false);
  EXPECT_FALSE(idle.Get_Link_Statistics(&values[0], &values[1], &values[2], &values[3], &values[4], &values[5],
                                        &seconds));
  Open();
  ASSERT_TRUE(Connection->Get_Link_Statistics(&values[0], &values[1], &values[2], &values[3], &values[4], &values[5],
                                              &seconds));
  EXPECT_EQ(values[0], 0.0f);  // no rate until a second has passed
  EXPECT_EQ(values[1], 0.0f);
  EXPECT_EQ(values[2], 300.0f);     // the starting acknowledgement time
  EXPECT_EQ(values[3], 200.0f);     // the starting window
  EXPECT_EQ(seconds, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Connection->Send_Raw_Packet(Raw(150, 1, true).get()));
    Pump(4);
    Connection->Get_Packet();  // counts the bytes
  }
  plat::Advance_Manual_Clock(1000);
  Connection->Get_Link_Statistics(&values[0], &values[1], &values[2], &values[3], &values[4], &values[5], &seconds);
  plat::Advance_Manual_Clock(1000);
  Connection->Get_Packet();
  Connection->Get_Link_Statistics(&values[0], &values[1], &values[2], &values[3], &values[4], &values[5], &seconds);
  EXPECT_GT(values[0], 0.0f);
  EXPECT_GT(values[3], 200.0f);  // the window grew with the acknowledgements
  EXPECT_EQ(values[4], 0.0f);    // nothing in flight
  EXPECT_GE(seconds, 1);
}

TEST_F(UDPConnectionTest, APeerThatClosesEndsTheConnection) {
  Open();
  Server->close(false);
  Pump(10);
  EXPECT_EQ(Connection->Get_Packet(), nullptr);  // finds nothing: closed
  EXPECT_FALSE(Connection->Is_Connected());
  EXPECT_TRUE(Connection->Is_Finished());
  EXPECT_EQ(Connection->Peek_Cord(), nullptr);
  EXPECT_FALSE(Connection->Send_Raw_Packet(Raw(4, 1, true).get()));
}

// A server that leaves a missing number on channel after channel and fills what lies behind it: the
// client's connection holds what waits within its bound, then is lost with a report, and the UDP
// connection takes itself for disconnected.
TEST_F(UDPConnectionTest, AServerFloodingBehindGapsLosesTheConnection) {
  Open();
  CordCon* cord = Connection->Peek_Cord();
  uint32_t address = 0;
  uint16_t client_port = 0;
  cord->Get_Socket()->Get_Local(&address, &client_port);
  UDPSocketClass flood;
  ASSERT_EQ(flood.Bind(plat::net::LOOPBACK_ADDRESS, 0), 0);
  const uint16_t number = cord->Get_Connection_Number();
  ReportCapture reports;
  uint16_t sent = 0;
  int peak = 0;
  // Each datagram the server's: one whole piece of 480 bytes on a reliable channel, behind number 0.
  for (uint32_t ch = 101; ch <= 140 && !cord->Is_Closed(); ++ch) {
    for (uint32_t q = 1; q < CordCon::RECEIVE_WINDOW && !cord->Is_Closed(); ++q, ++sent) {
      std::vector<uint8_t> d = {cord::KIND_DATA_FROM_SERVER, static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number),
                                static_cast<uint8_t>(sent >> 8), static_cast<uint8_t>(sent), 0, 0, 0, 0, 0, 0};
      cord::Append_Piece_Header(d, 480, ch, q, 3, 0);
      d.insert(d.end(), 480, uint8_t(0x3C));
      const int size = static_cast<int>(d.size());
      cord::Set_Header_CRC(d.data(), size);
      cord::Encrypt_Data(d.data(), size, Server->Get_Connection_Key());
      ASSERT_EQ(flood.Send_To(d.data(), size, plat::net::LOOPBACK_ADDRESS, client_port), size);
      if (q % 100 == 0) {
        Manager->Pump();
        peak = std::max(peak, cord->Get_Waiting_Bytes());
      }
    }
    Manager->Pump();
    peak = std::max(peak, cord->Get_Waiting_Bytes());
  }
  EXPECT_TRUE(cord->Is_Closed());
  EXPECT_LE(peak, CordCon::MAX_WAITING_BYTES);
  EXPECT_EQ(cord->Get_Waiting_Bytes(), 0);
  EXPECT_TRUE(reports.Contains("wait behind missing numbers"));
  EXPECT_EQ(Connection->Get_Packet(), nullptr);
  EXPECT_FALSE(Connection->Is_Connected());
  EXPECT_EQ(Connection->Peek_Cord(), nullptr);
}

// A server of the test's own on a socket of its own: it answers the client's handshake (no key), then
// takes every datagram the client sends and acknowledges none of them, while an empty channel-0 piece
// on each step keeps the connection alive.
class UnacknowledgingServer {
 public:
  UnacknowledgingServer() {
    EXPECT_EQ(Socket.Bind(plat::net::LOOPBACK_ADDRESS, 0), 0);
    uint32_t address = 0;
    Socket.Get_Local(&address, &Port);
  }
  uint16_t Get_Port() const { return Port; }
  int Get_Taken() const { return Taken; }
  void Step() {
    uint8_t buffer[2048];
    for (;;) {
      uint32_t address = 0;
      uint16_t port = 0;
      const int got = Socket.Receive_From(buffer, sizeof buffer, &address, &port);
      if (got <= 0) break;
      cord::HandshakeSYN1 syn1;
      cord::HandshakeSYN2 syn2;
      if (cord::Read_SYN1(buffer, got, &syn1)) {
        cord::HandshakeACK1 ack1;
        ack1.Connection = syn1.Connection;
        ack1.ServerTime = 99;
        ack1.Ticket = 1;
        Answer(cord::Write_ACK1(ack1), port);
      } else if (cord::Read_SYN2(buffer, got, &syn2)) {
        cord::HandshakeACK2 ack2;
        ack2.Connection = syn2.Connection;
        ack2.DataPort = Port;
        ack2.Window = 0x4000;
        Answer(cord::Write_ACK2(ack2), port);
        Connection = syn2.Connection;
        ClientPort = port;
      } else {
        ++Taken;
      }
    }
    if (ClientPort == 0) return;
    std::vector<uint8_t> d = {cord::KIND_DATA_FROM_SERVER, static_cast<uint8_t>(Connection >> 8),
                              static_cast<uint8_t>(Connection), static_cast<uint8_t>(Sent >> 8),
                              static_cast<uint8_t>(Sent), 0, 0, 0, 0, 0, 0};
    cord::Append_Piece_Header(d, 0, 0, Sent, 5, 0);
    cord::Set_Header_CRC(d.data(), static_cast<int>(d.size()));
    Answer(d, ClientPort);
    ++Sent;
  }

 private:
  void Answer(const std::vector<uint8_t>& d, uint16_t port) {
    Socket.Send_To(d.data(), static_cast<int>(d.size()), plat::net::LOOPBACK_ADDRESS, port);
  }
  UDPSocketClass Socket;
  uint16_t Port = 0;
  uint16_t ClientPort = 0;
  uint16_t Connection = 0;
  uint16_t Sent = 0;
  int Taken = 0;
};

// A server that keeps the connection alive (an empty channel-0 piece every 50 ms) but acknowledges
// nothing the client sends, with the client's messages on one channel, or each on a channel of its own
// that is closed after it: the client's reliable-UDP connection is lost, with one report, once its first
// message has waited as long for an acknowledgement as a silent server is given, and the UDP
// connection's user finds it lost as it finds a silent server's: not connected, finished, sending refused.
TEST_F(UDPConnectionTest, AServerThatAcknowledgesNothingIsALostConnection) {
  struct Case {
    const char* Name;
    bool ChannelEach;
  };
  const Case cases[] = {{"one channel", false}, {"a channel for each message", true}};
  for (const Case& c : cases) {
    UnacknowledgingServer server;
    Connection = std::make_unique<UDPConnectionClass>("127.0.0.1", server.Get_Port(), false);
    bool done = false;
    for (int i = 0; i < 50 && !done; ++i) {
      done = Connection->Connect(false);
      server.Step();
      plat::Advance_Manual_Clock(10);
    }
    ASSERT_TRUE(done) << c.Name;
    ASSERT_TRUE(Connection->Is_Connected()) << c.Name;
    ReportCapture reports;
    const uint32_t start = plat::timeGetTime();
    int sent = 0;
    int refused = 0;
    int32_t channel = 7;
    while (Connection->Is_Connected() && plat::timeGetTime() - start < 1000 * 1000) {
      const bool taken = Connection->Send_Raw_Packet(Raw(96, channel, true, c.ChannelEach).get());
      (taken ? sent : refused) += 1;
      if (c.ChannelEach) ++channel;
      Manager->Pump();
      server.Step();
      plat::Advance_Manual_Clock(50);
    }
    const uint32_t lasted = plat::timeGetTime() - start;
    int lost_reports = 0;
    for (const std::string& text : ReportCapture::Texts())
      lost_reports += text.find(" lost: ") != std::string::npos ? 1 : 0;
    std::printf("%s: %s after %u ms; %d messages sent, %d refused, %d datagrams taken by the server; %d loss reports\n",
                c.Name, Connection->Is_Connected() ? "still connected" : "lost", lasted, sent, refused,
                server.Get_Taken(), lost_reports);
    EXPECT_FALSE(Connection->Is_Connected()) << c.Name;
    EXPECT_TRUE(Connection->Is_Finished()) << c.Name;
    EXPECT_EQ(Connection->Peek_Cord(), nullptr) << c.Name;
    EXPECT_FALSE(Connection->Send_Raw_Packet(Raw(96, 7, true).get())) << c.Name;
    EXPECT_GT(lasted, uint32_t(CordCon::ACK_WAIT_SECONDS) * 1000) << c.Name;
    EXPECT_LE(lasted, uint32_t(CordCon::ACK_WAIT_SECONDS) * 1000 + 200) << c.Name;
    EXPECT_EQ(lost_reports, 1) << c.Name;
    EXPECT_GT(server.Get_Taken(), 0) << c.Name;
  }
}

// A burst of messages each on a channel of its own (closed after it), more than the channels a server
// takes: the client opens only channels the server takes, so every datagram it sends is taken and every
// message it sent arrives; a message it finds no channel for is refused, with a warning and no error (a
// refusal the connection expects is no failed assertion).
TEST_F(UDPConnectionTest, ABurstOnChannelsOfTheirOwnStaysWithinTheChannelsTheServerTakes) {
  Open();
  CordCon* cord = Connection->Peek_Cord();
  ReportCapture reports;
  int sent = 0;
  int refused = 0;
  for (int32_t channel = 1; channel <= 600; ++channel)
    (Connection->Send_Raw_Packet(Raw(20, channel, true, true).get()) ? sent : refused) += 1;
  std::vector<std::vector<uint8_t>> got;
  for (int i = 0; i < 400 && (got.size() < size_t(sent) || cord->Queued_Message_Count() > 0); ++i) {
    Pump(1);
    for (std::vector<uint8_t>& m : Server_Reads()) got.push_back(std::move(m));
  }
  const int client_sent = cord->Get_Datagrams_Sent();
  Manager->Pump();
  std::printf("%d messages sent, %d refused, %zu arrived; %d datagrams sent, %d taken; %d channels open\n", sent,
              refused, got.size(), client_sent, Server->Get_Statistics().DatagramsReceived,
              cord->Get_Open_Channel_Count());
  EXPECT_FALSE(reports.Contains("Packet failed validation"));
  EXPECT_EQ(Server->Get_Statistics().DatagramsReceived, client_sent) << "every datagram is taken";
  EXPECT_EQ(got.size(), size_t(sent)) << "every message sent arrives";
  // The client's channels are the odd ones below the bound, the default channel among them.
  EXPECT_EQ(sent, CordCon::MAX_CHANNELS / 2 - 1);
  EXPECT_EQ(refused, 600 - sent);
  int warnings = 0;
  for (const std::string& text : ReportCapture::Texts()) {
    EXPECT_EQ(text.find("ASSERTION FAILED"), std::string::npos) << text;
    EXPECT_EQ(text.find("ERROR: "), std::string::npos) << text;
    if (text.find("no free channel") != std::string::npos) {
      EXPECT_NE(text.find("UDP warning"), std::string::npos) << text;
      ++warnings;
    }
  }
  EXPECT_GE(warnings, 1);
  EXPECT_LE(warnings, refused) << "one warning a refusal at the most";
  EXPECT_TRUE(Connection->Is_Connected());
}

// The calendar moved by so many milliseconds for as long as it lives, as a time service would move it.
class CalendarStepGuard {
 public:
  explicit CalendarStepGuard(int64_t ms) : Ms(ms) { plat::Step_Calendar_Clock(ms); }
  ~CalendarStepGuard() { plat::Step_Calendar_Clock(-Ms); }
  CalendarStepGuard(const CalendarStepGuard&) = delete;
  CalendarStepGuard& operator=(const CalendarStepGuard&) = delete;

 private:
  int64_t Ms;
};

// The calendar stepped by a time service while the link loses everything: back two minutes, the last
// second before the step lost, or on by 44 s, the 50 s before it lost. Each end wrote a message that
// the link lost. Once the link carries again, both messages arrive within a few resend times, neither
// end falls silent for longer than its keep-alive time, and both stay connected: the step counts for
// nothing, as the connection's timers go by the monotonic clock.
TEST_F(UDPConnectionTest, ACalendarStepNeitherStallsNorLosesTheConnection) {
  struct Case {
    const char* Name;
    int LostMs;      // the link loses everything for so long before the step
    int64_t StepMs;  // the calendar's step
  };
  const Case cases[] = {{"back 120 s, the second before lost", 1000, -120000},
                        {"on 44 s, the 50 s before lost", 50000, 44000}};
  GlobalErrorPacketClass error(0, 4, "Account closed.");
  const std::vector<uint8_t> wire = Wire_Bytes(error);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    netpeer::LossyRelay relay(Port, 5, netpeer::LossyRelay::Odds{0, 0, 0});
    ASSERT_NO_FATAL_FAILURE(Open(&relay));
    CordCon* cord = Connection->Peek_Cord();
    // The longest either end went without sending a datagram, by the monotonic clock.
    int sent[2] = {cord->Get_Datagrams_Sent(), Server->Get_Datagrams_Sent()};
    uint32_t last_sent[2] = {plat::timeGetTime(), plat::timeGetTime()};
    uint32_t silence = 0;
    const auto step = [&] {
      Manager->Pump();
      relay.Pump();
      plat::Advance_Manual_Clock(50);
      const int now_sent[2] = {cord->Get_Datagrams_Sent(), Server->Get_Datagrams_Sent()};
      for (int end = 0; end < 2; ++end) {
        if (now_sent[end] != sent[end]) last_sent[end] = plat::timeGetTime();
        sent[end] = now_sent[end];
        silence = std::max(silence, plat::timeGetTime() - last_sent[end]);
      }
    };
    // The link carries both ways.
    ASSERT_TRUE(Connection->Send_Raw_Packet(Raw(96, 7, true).get()));
    ASSERT_TRUE(Server->write(ServerChannel, static_cast<int>(wire.size()), wire.data(), 0));
    for (int i = 0; i < 20; ++i) step();
    ASSERT_EQ(Server_Reads().size(), 1u);
    ASSERT_NE(Connection->Get_Packet(), nullptr);
    // Then loses what each end writes, and the calendar steps.
    relay.Set_Odds(netpeer::LossyRelay::Odds{100, 0, 0});
    ASSERT_TRUE(Connection->Send_Raw_Packet(Raw(96, 7, true).get()));
    ASSERT_TRUE(Server->write(ServerChannel, static_cast<int>(wire.size()), wire.data(), 0));
    for (int t = 0; t < c.LostMs; t += 50) step();
    relay.Set_Odds(netpeer::LossyRelay::Odds{0, 0, 0});
    CalendarStepGuard stepped(c.StepMs);
    silence = 0;
    const uint32_t back = plat::timeGetTime();
    // The link's figures count the time since the last datagram came as it passed.
    float rates[6] = {};
    int32_t since_receive = -1;
    ASSERT_TRUE(Connection->Get_Link_Statistics(&rates[0], &rates[1], &rates[2], &rates[3], &rates[4], &rates[5],
                                                &since_receive));
    EXPECT_GE(since_receive, c.LostMs / 1000 - 1);
    EXPECT_LE(since_receive, c.LostMs / 1000 + 1);
    bool server_got = false;
    bool client_got = false;
    while (!(server_got && client_got) && plat::timeGetTime() - back < 200000 && Connection->Is_Connected()) {
      step();
      server_got = server_got || !Server_Reads().empty();
      client_got = client_got || Connection->Get_Packet() != nullptr;
    }
    const uint32_t took = plat::timeGetTime() - back;
    // And carries on for a while.
    for (int i = 0; i < 400 && Connection->Is_Connected(); ++i) step();
    since_receive = -1;
    const bool connected = Connection->Is_Connected();
    if (connected)
      Connection->Get_Link_Statistics(&rates[0], &rates[1], &rates[2], &rates[3], &rates[4], &rates[5], &since_receive);
    std::printf("%s: both messages %s after %u ms; the longest silence %u ms; %s; %d s since the last datagram came\n",
                c.Name, server_got && client_got ? "arrived" : "did NOT arrive", took, silence,
                connected ? "connected" : "NOT connected", since_receive);
    EXPECT_TRUE(server_got);
    EXPECT_TRUE(client_got);
    EXPECT_LE(took, 10000u);
    EXPECT_LE(silence, uint32_t(CordCon::KEEP_ALIVE_SECONDS + 1) * 1000 + 100);
    EXPECT_TRUE(connected);
    EXPECT_FALSE(Server->Is_Closed());
    EXPECT_GE(since_receive, 0);
    EXPECT_LE(since_receive, CordCon::KEEP_ALIVE_SECONDS + 1);
    Connection.reset();
  }
}

// A peer that never answers: the waiting connect steps on until the handshake, begun by its first step,
// times out sixty seconds later, and then gives up. Its waits are 1 ms steps of the clock, each of which
// yields the processor, so the test moves the clock over the first 59 seconds itself and the connect
// waits through the last one: a thousand steps where sixty thousand took minutes on a busy machine.
TEST_F(UDPConnectionTest, WaitingConnectGivesUpAfterSixtySeconds) {
  UDPSocketClass silent;
  ASSERT_EQ(silent.Bind(plat::net::LOOPBACK_ADDRESS, 0), 0);
  uint32_t a = 0;
  uint16_t silent_port = 0;
  silent.Get_Local(&a, &silent_port);
  UDPConnectionClass lost("127.0.0.1", silent_port, true);
  const uint32_t start = plat::timeGetTime();
  EXPECT_FALSE(lost.Connect(false));
  plat::Advance_Manual_Clock(59000);
  const uint32_t waiting = plat::timeGetTime();
  EXPECT_FALSE(lost.Connect(true));
  EXPECT_GE(plat::timeGetTime() - start, 60000u);
  EXPECT_GE(plat::timeGetTime() - waiting, 1000u) << "the connect waited for the handshake's last second";
  EXPECT_FALSE(lost.Is_Connected());
}

TEST_F(UDPConnectionTest, ProtocolUDPThroughTheFactory) {
  const ConnectionFactoryHooks previous = Set_Connection_Factory_Hooks(ConnectionFactoryHooks{});
  Install_Network_Transports();
  Parse_Command_Line("prog -PROTOCOL UDP", "@");
  std::unique_ptr<ConnectionClass> made = Create_Connection("127.0.0.1", Port, true, false, "SectorServer", false);
  Free_Command_Line();
  Set_Connection_Factory_Hooks(previous);
  ASSERT_NE(dynamic_cast<UDPConnectionClass*>(made.get()), nullptr);
  bool done = false;
  for (int i = 0; i < 50 && !done; ++i) {
    done = made->Connect(false);
    plat::Advance_Manual_Clock(10);
  }
  EXPECT_TRUE(done);
  EXPECT_TRUE(made->Is_Connected());
}

TEST(ChannelHashTableTest, GrowsAt103EntriesAndShrinksBack) {
  ChannelHashTable map;
  for (int i = 0; i < 102; ++i) map.Add(i, (i % 2) == 0, 1000 + i);
  EXPECT_EQ(map.Get_Bucket_Count(), 128);
  map.Add(500, true, 1);
  EXPECT_EQ(map.Get_Bucket_Count(), 256);  // 103 / 128 >= 0.8
  for (int i = 0; i < 102; ++i) {
    int32_t index = -1;
    ASSERT_TRUE(map.Find(i, (i % 2) == 0, &index));
    EXPECT_EQ(index, 1000 + i);
  }
  int32_t index = -1;
  EXPECT_FALSE(map.Find(0, false, &index));
  for (int i = 0; i < 51; ++i) map.Remove(i, (i % 2) == 0);
  EXPECT_EQ(map.Get_Bucket_Count(), 128);  // 51 left: (52 - 1) / 256 <= 0.2
  EXPECT_EQ(map.Get_Entry_Count(), 52);
  EXPECT_TRUE(map.Find(500, true, &index));
  EXPECT_FALSE(map.Remove(500, false));
}

}  // namespace
