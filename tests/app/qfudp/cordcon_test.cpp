// One reliable-UDP connection's two ends over loopback sockets, with the datagrams carried by the
// test, so that each can be dropped, repeated or reordered: sending, flow control, receiving,
// acknowledgement, bad datagrams and closing, on the manual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "Qflib/fastalloc.h"
#include "app/qfudp/cordcon.h"
#include "app/qfudp/cordwire.h"
#include "libs/qfonline/wnet/udpsock.h"
#include "platform/kernel/kernel.h"
#include "platform/net/net.h"
#include "tests/support/report_capture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class CordPairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Set_Manual_Clock(true, 1000);
    Reset_Flow_Allowances();
    ASSERT_EQ(ClientSocket.Bind(plat::net::LOOPBACK_ADDRESS, 0), 0);
    ASSERT_EQ(ServerSocket.Bind(plat::net::LOOPBACK_ADDRESS, 0), 0);
    uint32_t a = 0;
    ClientSocket.Get_Local(&a, &ClientPort);
    ServerSocket.Get_Local(&a, &ServerPort);
    Make(0x1122334455667788ull);
  }
  void TearDown() override { plat::Set_Manual_Clock(false); }

  void Make(uint64_t key, int window = 0x4000) {
    Client = std::make_unique<CordCon>(plat::net::LOOPBACK_ADDRESS, ServerPort, 0x4242, 0, false, &ClientSocket,
                                       window, key);
    Server = std::make_unique<CordCon>(plat::net::LOOPBACK_ADDRESS, ClientPort, 0x4242, 1, true, &ServerSocket,
                                       window, key);
  }

  static std::vector<Bytes> Take(UDPSocketClass& socket) {
    std::vector<Bytes> out;
    uint8_t buffer[2048];
    for (;;) {
      uint32_t address = 0;
      uint16_t port = 0;
      const int got = socket.Receive_From(buffer, sizeof buffer, &address, &port);
      if (got <= 0) break;
      out.emplace_back(buffer, buffer + got);
    }
    return out;
  }
  // Datagrams the client sent (they arrive at the server's socket) and the other way round.
  std::vector<Bytes> From_Client() { return Take(ServerSocket); }
  std::vector<Bytes> From_Server() { return Take(ClientSocket); }
  static int Deliver(CordCon& to, std::vector<Bytes> datagrams) {
    int accepted = 0;
    for (Bytes& d : datagrams) accepted += to.handlePacket(d.data(), static_cast<int>(d.size())) ? 1 : 0;
    return accepted;
  }
  int64_t Now() { return cord::Now_Ms(); }
  // Both sides pump and exchange everything, rounds times.
  void Exchange(int rounds = 4) {
    for (int i = 0; i < rounds; ++i) {
      Client->pump(Now());
      Deliver(*Server, From_Client());
      Server->pump(Now());
      Deliver(*Client, From_Server());
    }
  }
  static Bytes Message(int length, uint8_t seed) {
    Bytes m(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) m[size_t(i)] = static_cast<uint8_t>(seed + i * 7);
    return m;
  }
  static std::vector<Bytes> Read_All(CordCon& c, int* channel_out = nullptr) {
    std::vector<Bytes> out;
    uint8_t buffer[cord::MAX_MESSAGE];
    for (;;) {
      int channel = -1;
      int length = sizeof buffer;
      if (!c.read(&channel, &length, buffer, false)) break;
      if (channel_out != nullptr) *channel_out = channel;
      out.emplace_back(buffer, buffer + length);
    }
    return out;
  }

  UDPSocketClass ClientSocket;
  UDPSocketClass ServerSocket;
  uint16_t ClientPort = 0;
  uint16_t ServerPort = 0;
  std::unique_ptr<CordCon> Client;
  std::unique_ptr<CordCon> Server;
};

TEST_F(CordPairTest, MessagesOfEverySizeArriveWholeAndInOrder) {
  const int channel = Client->openc(3, 0);
  EXPECT_EQ(channel, 1);
  const std::vector<int> sizes = {1, 199, 200, 201, 450, 4000};
  for (size_t i = 0; i < sizes.size(); ++i) {
    const Bytes m = Message(sizes[i], static_cast<uint8_t>(i));
    ASSERT_TRUE(Client->write(channel, sizes[i], m.data(), 0));
  }
  for (int i = 0; i < 20; ++i) {
    plat::Advance_Manual_Clock(100);
    Exchange(1);
  }
  int got_channel = -1;
  const std::vector<Bytes> got = Read_All(*Server, &got_channel);
  ASSERT_EQ(got.size(), sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(got[i], Message(sizes[i], static_cast<uint8_t>(i))) << sizes[i];
  EXPECT_EQ(got_channel, 1);
  // Everything was acknowledged and nothing is in flight.
  EXPECT_EQ(Client->Queued_Message_Count(), 0);
  EXPECT_EQ(Client->Get_Flow().InFlight, 0);
  EXPECT_EQ(Server->Get_Statistics().BytesRead, std::accumulate(sizes.begin(), sizes.end(), 0));
}

TEST_F(CordPairTest, WritesAreCutIntoPiecesAndRefusedPastTheirBounds) {
  const int channel = Client->openc(3, 0);
  const Bytes big = Message(cord::MAX_MESSAGE + 1, 1);
  // The largest message a piece's length field can name: 164 pieces, the last of 167 bytes.
  EXPECT_TRUE(Client->write(channel, 32767, big.data(), 0));
  EXPECT_EQ(Client->Get_Unsent_Count(), 164);
  const CordChannel* c = Client->Peek_Channel(channel);
  EXPECT_EQ(c->SendQueue.front().PieceIndex, 0);
  EXPECT_EQ(c->SendQueue.front().Flags, 3);  // split, first on the channel
  EXPECT_EQ(c->SendQueue.back().PieceIndex, 163);
  EXPECT_EQ(c->SendQueue.back().PieceLength, 167);
  EXPECT_EQ(c->SendQueue.back().Sequence, 163u);
  {
    ReportCapture reports;
    EXPECT_FALSE(Client->write(channel, 32768, big.data(), 0));
    EXPECT_FALSE(Client->write(channel, cord::MAX_MESSAGE, big.data(), 0));
    EXPECT_FALSE(Client->write(channel, cord::MAX_MESSAGE + 1, big.data(), 0));
  }
  EXPECT_TRUE(Client->write(channel, 0, nullptr, 0));
  EXPECT_EQ(Client->Get_Unsent_Count(), 164);
  Client->Close_Channel(channel);
  EXPECT_FALSE(Client->write(channel, 5, big.data(), 0));
  // A newest-only channel keeps only the last of the writes that have not left.
  const int newest = Client->openc(4, 0);
  for (uint8_t i = 1; i <= 3; ++i) EXPECT_TRUE(Client->write(newest, 1, &i, 0));
  ASSERT_EQ(Client->Peek_Channel(newest)->SendQueue.size(), 1u);
  EXPECT_EQ(Client->Peek_Channel(newest)->SendQueue.front().Data, Bytes{3});
  EXPECT_EQ(Client->Get_Unsent_Count(), 165);
}

TEST_F(CordPairTest, ReorderedPiecesWaitForTheMissingOneWhichIsAskedForAgain) {
  const int channel = Client->openc(3, 0);
  Client->Get_Flow().Window = 0x4000;
  for (uint8_t i = 1; i <= 3; ++i) {
    const Bytes m(10, i);
    Client->write(channel, 10, m.data(), 0);
    plat::Advance_Manual_Clock(1);
    Client->pumpInternal(Now());  // one datagram each
  }
  std::vector<Bytes> sent = From_Client();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(Deliver(*Server, {sent[0]}), 1);
  EXPECT_EQ(Read_All(*Server), (std::vector<Bytes>{Bytes(10, 1)}));
  EXPECT_EQ(Deliver(*Server, {sent[2]}), 1);
  EXPECT_TRUE(Read_All(*Server).empty());
  // The datagram with 3 asked for 2 again.
  const CordChannel* c = Server->Peek_Channel(channel);
  EXPECT_EQ(c->ResendRequestList, (std::deque<uint32_t>{1}));
  EXPECT_EQ(Deliver(*Server, {sent[1]}), 1);
  EXPECT_EQ(Read_All(*Server), (std::vector<Bytes>{Bytes(10, 2), Bytes(10, 3)}));

  // The request reaches the client and moves piece 2 to the front with its send time cleared.
  Server->pump(Now());
  Deliver(*Client, From_Server());
  const CordChannel* sent_side = Client->Peek_Channel(channel);
  EXPECT_TRUE(sent_side->SentList.empty());  // 1..3 were acknowledged in the same datagram
}

TEST_F(CordPairTest, SplitMessageWithItsMiddlePieceLastIsDeliveredOnceWhole) {
  const int channel = Client->openc(3, 0);
  const Bytes m = Message(450, 9);
  Client->write(channel, 450, m.data(), 0);
  // One datagram a piece: the starting window of 200 bytes lets one piece leave at a time (the
  // test forgets each piece's bytes in flight instead of acknowledging it).
  std::vector<Bytes> pieces;
  for (int i = 0; i < 3; ++i) {
    Client->Get_Flow().InFlight = 0;
    plat::Advance_Manual_Clock(1);
    Client->pumpInternal(Now());
    for (Bytes& d : From_Client()) pieces.push_back(d);
  }
  ASSERT_EQ(pieces.size(), 3u);
  const std::vector<Bytes> first = {pieces[0]};
  const std::vector<Bytes> rest = {pieces[1], pieces[2]};
  EXPECT_EQ(Deliver(*Server, {first[0]}), 1);
  EXPECT_EQ(Deliver(*Server, {rest[1]}), 1);
  EXPECT_TRUE(Read_All(*Server).empty());
  EXPECT_EQ(Deliver(*Server, {rest[0]}), 1);
  EXPECT_EQ(Read_All(*Server), (std::vector<Bytes>{m}));
  // The same datagram again adds nothing but is acknowledged again.
  const int acks = Server->Get_Acks_Pending();
  EXPECT_EQ(Deliver(*Server, {rest[0]}), 1);
  EXPECT_TRUE(Read_All(*Server).empty());
  EXPECT_EQ(Server->Get_Acks_Pending(), acks + 1);
}

TEST_F(CordPairTest, NewestOnlyChannelDropsOlderSequences) {
  const int channel = Client->openc(4, 0);
  Client->Get_Flow().Window = 0x4000;
  std::vector<Bytes> datagrams;
  for (uint8_t i = 0; i < 8; ++i) {
    Client->write(channel, 1, &i, 0);
    plat::Advance_Manual_Clock(1);
    Client->pumpInternal(Now());
    for (Bytes& d : From_Client()) datagrams.push_back(d);
  }
  ASSERT_EQ(datagrams.size(), 8u);
  Deliver(*Server, {datagrams[7]});
  Deliver(*Server, {datagrams[5]});
  EXPECT_EQ(Read_All(*Server), (std::vector<Bytes>{Bytes{7}}));
}

TEST_F(CordPairTest, HigherPriorityLeavesFirstAndTiesKeepChannelOrder) {
  const int low = Client->openc(3, 5);
  const int high = Client->openc(3, 10);
  const uint8_t a = 'a', b = 'b';
  Client->Get_Flow().Window = 0x4000;
  Client->write(low, 1, &a, 0);
  Client->write(high, 1, &b, 0);
  Client->pumpInternal(Now());
  std::vector<Bytes> sent = From_Client();
  ASSERT_EQ(sent.size(), 1u);
  Bytes d = sent[0];
  cord::Encrypt_Data(d.data(), static_cast<int>(d.size()), Client->Get_Connection_Key());
  cord::DatagramView view;
  ASSERT_TRUE(cord::Parse_Datagram(d.data(), static_cast<int>(d.size()), &view));
  ASSERT_EQ(view.Pieces.size(), 2u);
  EXPECT_EQ(view.Pieces[0].Channel, static_cast<uint32_t>(high));
  EXPECT_EQ(view.Pieces[1].Channel, static_cast<uint32_t>(low));
}

TEST_F(CordPairTest, ChannelsOpenByParityAndReuseTheLeastRecentlyActive) {
  EXPECT_EQ(Client->openc(3, 0), 1);
  EXPECT_EQ(Client->openc(3, 0), 3);
  EXPECT_EQ(Client->openc(3, 0), 5);
  EXPECT_EQ(Server->openc(3, 0), 2);
  Client->Close_Channel(3);
  plat::Advance_Manual_Clock(2000);
  Client->Close_Channel(5);
  Client->pump(Now());  // both drained: freed
  EXPECT_EQ(Client->Get_Open_Channel_Count(), 1);
  // Channel 3 went quiet first... but every free odd channel above 5 is older still (made at the start).
  const int next = Client->openc(3, 0);
  EXPECT_EQ(next % 2, 1);
  EXPECT_NE(next, 1);
}

TEST_F(CordPairTest, SlowStartGrowsByAPieceAndLossCutsTheWindow) {
  FlowControlClass flow(2000, Now());
  flow.InFlight = 1000;
  for (int i = 0; i < 12; ++i) flow.Acknowledged(0);
  EXPECT_EQ(flow.Window, 2000);  // capped at MaxWindow
  flow.Window = 1600;
  flow.TickCount = 7;
  flow.Loss(true);
  EXPECT_EQ(flow.Threshold, 1200);
  EXPECT_EQ(flow.Window, 600);  // 3/8 of 1600
  flow.Loss(true);              // again in the same tick: half the threshold
  EXPECT_EQ(flow.Window, 600);
  flow.Window = 900;
  flow.Loss(false);  // a plain loss in the same tick changes nothing
  EXPECT_EQ(flow.Window, 900);
  flow.TickCount = 8;
  flow.Window = 800;
  flow.Loss(true);
  EXPECT_EQ(flow.Window, 400);  // never below 400
  // Above the threshold the growth per tick is 200 bytes in all.
  FlowControlClass slow(100000, Now());
  slow.Window = 20000;
  slow.Threshold = 10000;
  slow.TickCount = 3;
  for (int i = 0; i < 500; ++i) slow.Acknowledged(0);
  EXPECT_EQ(slow.Window, 20200);
  // Admission: channel 0 and resends pass a full window; a first send does not.
  FlowControlClass full(4000, Now());
  full.InFlight = 150;
  EXPECT_FALSE(full.Can_Send(1, 100, 0, Now()));
  EXPECT_TRUE(full.Can_Send(0, 100, 0, Now()));
  EXPECT_TRUE(full.Can_Send(1, 100, 1, Now()));
  EXPECT_TRUE(full.Can_Send(1, 50, 0, Now()));
}

TEST_F(CordPairTest, BadDatagramsAreRefusedWithNothingChanged) {
  const int channel = Client->openc(3, 0);
  const Bytes m(20, 1);
  Client->write(channel, 20, m.data(), 0);
  Client->pumpInternal(Now());
  const std::vector<Bytes> sent = From_Client();
  ASSERT_EQ(sent.size(), 1u);
  const uint64_t key = Client->Get_Connection_Key();

  // Builds a datagram in the clear, checksums and ciphers it as a client would.
  auto build = [key](Bytes body) {
    cord::Set_Header_CRC(body.data(), static_cast<int>(body.size()));
    cord::Encrypt_Data(body.data(), static_cast<int>(body.size()), key);
    return body;
  };
  auto header = [](uint8_t flags, std::vector<uint8_t> rest) {
    Bytes d{5, 0x42, 0x42, 0, 9, 0, 0, 0, 0, flags};
    d.insert(d.end(), rest.begin(), rest.end());
    return d;
  };
  auto piece = [](uint32_t length, uint32_t ch, uint32_t seq, uint8_t flags, uint8_t index, int payload) {
    Bytes p;
    cord::Append_Piece_Header(p, length, ch, seq, flags, index);
    p.insert(p.end(), size_t(payload), uint8_t(0x33));
    return p;
  };
  auto join = [](std::vector<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  Bytes wrong_checksum = sent[0];
  wrong_checksum.back() ^= 0x40;
  Bytes other_connection = sent[0];
  other_connection[2] ^= 1;
  struct Case {
    const char* Name;
    Bytes Datagram;
  };
  const Case cases[] = {
      {"checksum", wrong_checksum},
      {"connection number", other_connection},
      {"41 entries", build(header(1, join({Bytes{41, 0}, Bytes(41 * 4, 0)})))},
      {"entry channel beyond the channels", build(header(1, {1, 0, 0, 0x83, 0xFF, 0, 0, 0, 0, 0, 0, 0}))},
      {"entry sequence beyond what was sent", build(header(1, {1, 0, 0, 1, 0, 50, 0, 0, 0, 0, 0, 0}))},
      {"piece too far ahead", build(header(0, join({Bytes{0}, piece(1, 1, 1001, 3, 0, 1)})))},
      {"channel index 32767", build(header(0, join({Bytes{0}, piece(1, 32767, 0, 3, 0, 1)})))},
      {"split piece past its message", build(header(0, join({Bytes{0}, piece(400, 1, 2, 0x13, 2, 0)})))},
      {"loss figure 101", build(header(0, join({Bytes{101}, piece(1, 1, 0, 3, 0, 1)})))},
  };
  for (const Case& c : cases) {
    Bytes d = c.Datagram;
    const CordStatistics before = Server->Get_Statistics();
    EXPECT_FALSE(Server->handlePacket(d.data(), static_cast<int>(d.size()))) << c.Name;
    EXPECT_EQ(d, c.Datagram) << c.Name << ": the bytes are as received";
    EXPECT_EQ(Server->Get_Statistics().DatagramsReceived, before.DatagramsReceived) << c.Name;
    EXPECT_EQ(Server->Get_Acks_Pending(), 0) << c.Name;
    EXPECT_LE(Server->Get_Channel_Count(), CordCon::MAX_CHANNELS) << c.Name;
  }
  Bytes good = sent[0];
  EXPECT_TRUE(Server->handlePacket(good.data(), static_cast<int>(good.size())));
}

// A datagram from the client in the clear (the server's key is 0): header, no acknowledgements,
// loss figure 0, then the pieces {length, channel, sequence, flags} with length bytes of payload.
struct PlainPiece {
  uint32_t Length, Channel, Sequence;
  uint8_t Flags;
};
Bytes Plain_Datagram(uint16_t datagram_sequence, const std::vector<PlainPiece>& pieces) {
  Bytes d{5, 0x42, 0x42, static_cast<uint8_t>(datagram_sequence >> 8), static_cast<uint8_t>(datagram_sequence),
          0, 0, 0, 0, 0, 0};
  for (const PlainPiece& p : pieces) {
    cord::Append_Piece_Header(d, p.Length, p.Channel, p.Sequence, p.Flags, 0);
    d.insert(d.end(), p.Length, uint8_t(0x5A));
  }
  cord::Set_Header_CRC(d.data(), static_cast<int>(d.size()));
  return d;
}
// Hands the connection such a datagram; n numbers the datagrams.
bool Send_Plain(CordCon& to, uint16_t& n, const std::vector<PlainPiece>& pieces) {
  Bytes d = Plain_Datagram(n++, pieces);
  return to.handlePacket(d.data(), static_cast<int>(d.size()));
}

TEST_F(CordPairTest, ResendRequestsStayWithinTheWindowAndAreAskedOnce) {
  Make(0);
  auto send = [this](uint16_t n, const std::vector<PlainPiece>& pieces) {
    Bytes d = Plain_Datagram(n, pieces);
    return Server->handlePacket(d.data(), static_cast<int>(d.size()));
  };
  // Piece 10 of a reliable channel asks for 9 .. 0; the same piece again asks for nothing more.
  ASSERT_TRUE(send(0, {{1, 1, 10, 3}}));
  const CordChannel* c = Server->Peek_Channel(1);
  const std::deque<uint32_t> gap = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  EXPECT_EQ(c->ResendRequestList, gap);
  ASSERT_TRUE(send(1, {{1, 1, 10, 3}, {1, 1, 12, 3}}));
  EXPECT_EQ(c->ResendRequestList.size(), 11u) << "11 once, 9 .. 0 not again";
  EXPECT_EQ(c->ResendRequestList.back(), 11u);
  EXPECT_EQ(Server->Get_Resend_Requests_Pending(), 11);

  // A run of empty pieces, each datagram within reach of the last number received, as far as the
  // connection lets it go: nothing is asked for past the window, and nothing twice.
  uint16_t n = 2;
  int accepted = 0;
  for (uint32_t base = 20; base <= 12020; base += 1000, ++n) {
    std::vector<PlainPiece> pieces;
    for (uint32_t j = 0; j < 40; ++j) pieces.push_back({0, 1, base + j * 25, 3});
    accepted += send(n, pieces) ? 1 : 0;
  }
  EXPECT_GE(accepted, 2);
  EXPECT_LE(Server->Get_Resend_Requests_Pending(), CordCon::RECEIVE_WINDOW);
  std::vector<uint32_t> asked(c->ResendRequestList.begin(), c->ResendRequestList.end());
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(std::adjacent_find(asked.begin(), asked.end()), asked.end()) << "a number asked for twice";
  EXPECT_LT(asked.back(), static_cast<uint32_t>(CordCon::RECEIVE_WINDOW));
  // A reliable piece past the window is taken as a datagram but neither kept nor acknowledged.
  const int acks = Server->Get_Acks_Pending();
  ASSERT_TRUE(send(n, {{5, 1, 1500, 3}}));
  EXPECT_EQ(Server->Get_Acks_Pending(), acks);
  EXPECT_EQ(Read_All(*Server).size(), 0u);

  // The requests leave with the headers, and the gap can still be closed: the numbers from 0 arrive
  // and everything up to 12 is delivered in order.
  for (int i = 0; i < 40 && Server->Get_Resend_Requests_Pending() > 0; ++i) Server->pump(Now());
  EXPECT_EQ(Server->Get_Resend_Requests_Pending(), 0);
  std::vector<PlainPiece> rest;
  for (uint32_t q = 0; q < 12; ++q)
    if (q != 10) rest.push_back({1, 1, q, 3});
  ASSERT_TRUE(send(n + 1, rest));
  EXPECT_EQ(Read_All(*Server).size(), 13u);
}

// Once the connection holds as many resend requests as it may, an empty reliable piece far beyond
// a gap costs a step or two, not a walk of the whole gap; and the part of the gap the full list left
// unasked is asked for once requests have left.
TEST_F(CordPairTest, AGapIsNotWalkedAgainWhileTheRequestsAreFull) {
  Make(0);
  uint16_t n = 0;
  auto send = [&](const std::vector<PlainPiece>& pieces) { return Send_Plain(*Server, n, pieces); };
  // Each channel's empty piece 999 asks for 998 .. 0: seventeen channels pass the limit.
  const uint32_t far = CordCon::RECEIVE_WINDOW - 1;
  for (uint32_t ch = 1; ch <= 17; ++ch) ASSERT_TRUE(send({{0, ch, far, 3}}));
  ASSERT_EQ(Server->Get_Resend_Requests_Pending(), CordCon::MAX_RESEND_REQUESTS_PENDING);
  // A datagram of 40 empty pieces near the end of another channel's gap.
  const int64_t before = Server->Get_Work().GapSteps;
  std::vector<PlainPiece> pieces;
  for (uint32_t j = 0; j < 40; ++j) pieces.push_back({0, 19, far - 39 + j, 3});
  ASSERT_TRUE(send(pieces));
  EXPECT_LE(Server->Get_Work().GapSteps - before, 2 * 40) << "the gap was walked again";
  EXPECT_TRUE(Server->Peek_Channel(19)->ResendRequestList.empty());
  // Requests leave with the headers; the next piece asks for channel 19's gap, its lowest number too.
  for (int i = 0; i < 4; ++i) Server->pump(Now());
  ASSERT_LT(Server->Get_Resend_Requests_Pending(), CordCon::MAX_RESEND_REQUESTS_PENDING - int(far));
  ASSERT_TRUE(send({{0, 19, far, 3}}));
  const std::deque<uint32_t>& asked = Server->Peek_Channel(19)->ResendRequestList;
  EXPECT_EQ(asked.size(), size_t(far));
  EXPECT_EQ(asked.back(), 0u);
}

TEST_F(CordPairTest, ALossInATickAnotherConnectionTookKeepsTheWindowInItsBounds) {
  FlowControlClass first(0x4000, Now());
  FlowControlClass second(0x4000, Now());
  first.Window = second.Window = 0x4000;
  first.TickCount = second.TickCount = 5;
  first.Loss(true);
  // The second connection's first loss falls in the tick the first one took: its threshold is
  // still the starting one, yet the window stays within the connection's own.
  second.Loss(true);
  EXPECT_GE(second.Window, 0);
  EXPECT_LE(second.Window, second.MaxWindow);
  second.TickCount = 6;
  const int before = second.Window;
  second.Loss(true);
  EXPECT_EQ(second.Threshold, before * 3 / 4);
  EXPECT_EQ(second.Window, std::max(before * 3 / 8, 400));
  // A window granted beyond what a connection can count, or below nothing, is brought within bounds.
  FlowControlClass wide(0x7FFFFFFF, Now());
  wide.Window = 0x7FFFFFFF;
  wide.TickCount = 9;
  wide.Loss(true);
  EXPECT_EQ(wide.Threshold, static_cast<int>(int64_t(0x7FFFFFFF) * 3 / 4));
  EXPECT_EQ(wide.Window, static_cast<int>(int64_t(0x7FFFFFFF) * 3 / 8));
  wide.Threshold = 0x7FFFFFFF;
  wide.Window = 0x7FFFFFF0;
  wide.Acknowledged(0);
  EXPECT_EQ(wide.Window, 0x7FFFFFFF);
  FlowControlClass none(-5, Now());
  EXPECT_EQ(none.MaxWindow, 0);
  none.Acknowledged(0);
  EXPECT_EQ(none.Window, 0);
}

// A loss takes from the window and never adds to it: not through the floor of 400 on a window still
// smaller, nor through the threshold of a connection that has had no loss of its own when another
// connection's loss took the tick.
TEST_F(CordPairTest, ALossNeverOpensTheWindow) {
  struct Case {
    const char* Name;
    int Window;
    bool TickTaken;  // another connection's loss came first in this tick
    bool Timeout;
    int Expected;
  };
  const Case cases[] = {
      {"the starting window, a time-out in a tick another loss took", 200, true, true, 200},
      {"the starting window, its own first time-out", 200, false, true, 200},
      {"a window below the floor, a time-out in a tick another loss took", 350, true, true, 350},
      {"a window above the floor, its own first time-out", 1600, false, true, 600},
      {"the starting window, a plain loss in a tick another loss took", 200, true, false, 200},
  };
  for (const Case& c : cases) {
    Reset_Flow_Allowances();
    FlowControlClass other(0x4000, Now());
    FlowControlClass flow(0x4000, Now());
    other.TickCount = flow.TickCount = 3;
    if (c.TickTaken) other.Loss(true);
    flow.Window = c.Window;
    flow.Loss(c.Timeout);
    EXPECT_EQ(flow.Window, c.Expected) << c.Name;
  }
}

TEST_F(CordPairTest, APieceClaimingAnotherLengthNeverWritesPastItsMessage) {
  Make(0);
  auto send = [this](Bytes body) {
    cord::Set_Header_CRC(body.data(), static_cast<int>(body.size()));
    return Server->handlePacket(body.data(), static_cast<int>(body.size()));
  };
  // Piece 1 of a 250-byte message creates the message; piece 0 of "the same" message claiming 2000
  // bytes would copy 200 bytes, and a later piece 9 would land far past the 250 bytes stored.
  Bytes d1{5, 0x42, 0x42, 0, 0, 0, 0, 0, 0, 0, 0};
  cord::Append_Piece_Header(d1, 250, 1, 1, 0x33, 1);
  d1.insert(d1.end(), 50, 0x11);
  ASSERT_TRUE(send(d1));
  Bytes d2{5, 0x42, 0x42, 0, 1, 0, 0, 0, 0, 0, 0};
  cord::Append_Piece_Header(d2, 2000, 1, 10, 0x13, 9);
  d2.insert(d2.end(), 200, 0x22);
  ReportCapture reports;
  EXPECT_TRUE(send(d2));
  EXPECT_TRUE(reports.Contains("does not belong"));
  EXPECT_TRUE(Read_All(*Server).empty());
}

// A datagram from the client in the clear with pieces of split messages: {message length, channel,
// sequence, channel kind, piece index}; piece i carries its right share of bytes, each of value i + 1.
struct SplitPiece {
  uint32_t Length, Channel, Sequence;
  uint8_t Kind, Index;
};
Bytes Split_Datagram(uint16_t datagram_sequence, const std::vector<SplitPiece>& pieces) {
  Bytes d{5, 0x42, 0x42, static_cast<uint8_t>(datagram_sequence >> 8), static_cast<uint8_t>(datagram_sequence),
          0, 0, 0, 0, 0, 0};
  for (const SplitPiece& p : pieces) {
    const int payload = std::min(cord::PIECE_SIZE, static_cast<int>(p.Length) - cord::PIECE_SIZE * p.Index);
    cord::Append_Piece_Header(d, p.Length, p.Channel, p.Sequence, p.Kind | cord::PIECE_SPLIT, p.Index);
    d.insert(d.end(), size_t(payload), static_cast<uint8_t>(p.Index + 1));
  }
  cord::Set_Header_CRC(d.data(), static_cast<int>(d.size()));
  return d;
}
bool Send_Split(CordCon& to, uint16_t& n, const std::vector<SplitPiece>& pieces) {
  Bytes d = Split_Datagram(n++, pieces);
  return to.handlePacket(d.data(), static_cast<int>(d.size()));
}
Bytes Split_Message(int length) {
  Bytes m(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) m[size_t(i)] = static_cast<uint8_t>(i / cord::PIECE_SIZE + 1);
  return m;
}
// What the received messages of a channel have allocated.
size_t Received_Capacity(const CordChannel* c) {
  size_t bytes = 0;
  for (const CordMessage& m : c->ReceiveList) bytes += m.Data.capacity();
  return bytes;
}

TEST_F(CordPairTest, IncompleteSplitMessagesHoldWhatCameWithinTheBoundOldestGivingWay) {
  Make(0);
  ReportCapture reports;
  uint16_t n = 0;
  auto send = [&](const std::vector<SplitPiece>& pieces) {
    Bytes d = Split_Datagram(n++, pieces);
    return Server->handlePacket(d.data(), static_cast<int>(d.size()));
  };
  // On eight unreliable channels, 250 messages each that claim 32767 bytes and bring one piece of it
  // (piece 1, two a datagram): 2000 pieces, 65 MB claimed, 400 KB come.
  const std::vector<uint32_t> channels = {1, 3, 5, 7, 9, 11, 13, 15};
  for (uint32_t ch : channels)
    for (uint32_t k = 0; k < 250; k += 2)
      ASSERT_TRUE(send({{32767, ch, 4 * k + 1, 1, 1}, {32767, ch, 4 * k + 5, 1, 1}})) << ch << " " << k;
  size_t held = 0;
  for (uint32_t ch : channels) held += Received_Capacity(Server->Peek_Channel(int(ch)));
  EXPECT_LE(held, size_t(CordCon::MAX_INCOMPLETE_BYTES)) << "allocated for what came, within the bound";
  EXPECT_GT(Server->Get_Incomplete_Bytes(), CordCon::MAX_INCOMPLETE_BYTES - 2 * cord::PIECE_SIZE);
  EXPECT_LE(Server->Get_Incomplete_Bytes(), CordCon::MAX_INCOMPLETE_BYTES);
  EXPECT_TRUE(reports.Contains("to make room")) << "the oldest were dropped with a report";
  // The first channel's messages went first; the last channel's newest are kept.
  EXPECT_EQ(Server->Peek_Channel(1)->ReceiveIndex.count(0), 0u);
  EXPECT_EQ(Server->Peek_Channel(15)->ReceiveIndex.count(4 * 249), 1u);
  EXPECT_TRUE(Read_All(*Server).empty());

  // A whole message still comes through, its pieces last first, laid out in its order.
  ASSERT_TRUE(send({{450, 17, 2, 1, 2}, {450, 17, 1, 1, 1}}));
  EXPECT_TRUE(Read_All(*Server).empty());
  ASSERT_TRUE(send({{450, 17, 0, 1, 0}}));
  EXPECT_EQ(Read_All(*Server), (std::vector<Bytes>{Split_Message(450)}));
  EXPECT_LE(Server->Get_Incomplete_Bytes(), CordCon::MAX_INCOMPLETE_BYTES);
}

TEST_F(CordPairTest, UnreliableSplitMessagesThatCanNoLongerCompleteAreDropped) {
  struct Case {
    const char* Name;
    uint8_t Kind;
    uint32_t NextSequence;  // where the next message begins
  };
  const Case cases[] = {
      // A newest-only channel takes no number below the next one: the missing piece 2 never comes.
      {"newest-only, the next message begins", 4, 3},
      // An unreliable channel's pieces come in any order, but not a window's length late.
      {"unreliable, pieces a window further on", 1, 3 + CordCon::RECEIVE_WINDOW},
  };
  for (const Case& c : cases) {
    Make(0);
    ReportCapture reports;
    // Pieces 0 and 1 of a 450-byte message; piece 2 is lost.
    Bytes d = Split_Datagram(0, {{450, 1, 0, c.Kind, 0}, {450, 1, 1, c.Kind, 1}});
    ASSERT_TRUE(Server->handlePacket(d.data(), static_cast<int>(d.size()))) << c.Name;
    EXPECT_EQ(Server->Get_Incomplete_Bytes(), 2 * cord::PIECE_SIZE) << c.Name;
    // Then a message of two pieces further on (reached in steps the connection takes: the first
    // pieces of messages that stay incomplete).
    uint16_t n = 1;
    for (uint32_t at = 500; at < c.NextSequence; at += 500) {
      Bytes step = Split_Datagram(n++, {{450, 1, at, c.Kind, 0}});
      ASSERT_TRUE(Server->handlePacket(step.data(), static_cast<int>(step.size()))) << c.Name;
    }
    EXPECT_EQ(Server->Peek_Channel(1)->ReceiveIndex.count(0), 1u) << c.Name << ": kept until then";
    Bytes next = Split_Datagram(n++, {{300, 1, c.NextSequence, c.Kind, 0}, {300, 1, c.NextSequence + 1, c.Kind, 1}});
    ASSERT_TRUE(Server->handlePacket(next.data(), static_cast<int>(next.size()))) << c.Name;
    EXPECT_TRUE(reports.Contains("can no longer complete")) << c.Name;
    EXPECT_EQ(Server->Peek_Channel(1)->ReceiveIndex.count(0), 0u) << c.Name << ": the message went";
    EXPECT_EQ(Server->Peek_Channel(1)->ReceiveIndex.count(1), 0u) << c.Name << ": and its placeholder";
    const std::vector<Bytes> got = Read_All(*Server);
    ASSERT_EQ(got.size(), 1u) << c.Name;
    EXPECT_EQ(got[0], Split_Message(300)) << c.Name;
  }
}

TEST_F(CordPairTest, AReliablePieceFindingNoRoomIsNotKeptButTheOneTheStreamWaitsForIs) {
  Make(0);
  ReportCapture reports;
  uint16_t n = 0;
  auto send = [&](const std::vector<SplitPiece>& pieces) {
    Bytes d = Split_Datagram(n++, pieces);
    return Server->handlePacket(d.data(), static_cast<int>(d.size()));
  };
  // Two reliable channels fill with pieces beyond a gap: every message of 32767 bytes lacks its piece 0.
  for (uint32_t ch : {1u, 3u}) {
    std::vector<SplitPiece> pair;
    for (uint32_t s = 1; s < CordCon::RECEIVE_WINDOW; ++s) {
      if (s % 164 == 0) continue;
      pair.push_back({32767, ch, s, 3, static_cast<uint8_t>(s % 164)});
      if (pair.size() == 2) {
        ASSERT_TRUE(send(pair));
        pair.clear();
      }
    }
  }
  EXPECT_TRUE(reports.Contains("is not kept"));
  EXPECT_LE(Server->Get_Incomplete_Bytes(), CordCon::MAX_INCOMPLETE_BYTES);
  EXPECT_LE(Received_Capacity(Server->Peek_Channel(1)) + Received_Capacity(Server->Peek_Channel(3)),
            size_t(Server->Get_Incomplete_Bytes()) * 5 / 4)
      << "allocated for what came, a quarter more at most";
  // A piece beyond the gap on a third channel finds no room: neither kept nor acknowledged.
  const int acks = Server->Get_Acks_Pending();
  ASSERT_TRUE(send({{450, 5, 2, 3, 2}}));
  EXPECT_EQ(Server->Get_Acks_Pending(), acks);
  EXPECT_EQ(Server->Peek_Channel(5)->ReceiveIndex.count(0), 0u);
  // The pieces that channel's stream waits for are kept, past the bound, and its message is handed out.
  ASSERT_TRUE(send({{450, 5, 0, 3, 0}, {450, 5, 1, 3, 1}}));
  ASSERT_TRUE(send({{450, 5, 2, 3, 2}}));
  EXPECT_EQ(Server->Get_Acks_Pending(), acks + 3);
  EXPECT_EQ(Read_All(*Server), (std::vector<Bytes>{Split_Message(450)}));
  // Closing the first channel's gaps hands out its messages in order and gives the room back.
  const int held = Server->Get_Incomplete_Bytes();
  for (uint32_t s = 0; s < 5 * 164; s += 164) ASSERT_TRUE(send({{32767, 1, s, 3, 0}}));
  const std::vector<Bytes> got = Read_All(*Server);
  ASSERT_EQ(got.size(), 5u);
  for (const Bytes& m : got) EXPECT_EQ(m, Split_Message(32767));
  EXPECT_LT(Server->Get_Incomplete_Bytes(), held - 4 * 32767);
}

// What waits behind a missing number is kept apart from what is ready: a read that finds nothing
// looks at none of the waiting messages, and a read that hands a message out looks at little more.
TEST_F(CordPairTest, AReadCostsWhatItHandsOutNotWhatWaits) {
  Make(0);
  uint16_t n = 0;
  auto send_plain = [&](const std::vector<PlainPiece>& pieces) { return Send_Plain(*Server, n, pieces); };
  auto send_split = [&](const std::vector<SplitPiece>& pieces) { return Send_Split(*Server, n, pieces); };
  // 32 reliable channels, each with messages 1 .. 100 behind a missing 0; an unreliable channel with
  // 20 split messages that each miss their last piece.
  for (uint32_t ch = 1; ch < 64; ch += 2) {
    for (uint32_t from = 1; from <= 100; from += 40) {
      std::vector<PlainPiece> pieces;
      for (uint32_t q = from; q < from + 40 && q <= 100; ++q) pieces.push_back({5, ch, q, 3});
      ASSERT_TRUE(send_plain(pieces));
    }
  }
  for (uint32_t k = 0; k < 20; ++k) ASSERT_TRUE(send_split({{450, 65, 3 * k, 1, 0}, {450, 65, 3 * k + 1, 1, 1}}));
  const auto steps = [this] { return Server->Get_Work().ReadSteps; };
  int64_t before = steps();
  EXPECT_TRUE(Read_All(*Server).empty());
  EXPECT_LE(steps() - before, 2) << "a read that found nothing looked at what waits";

  // An unreliable message that is whole is handed out past the incomplete ones.
  ASSERT_TRUE(send_plain({{7, 65, 100, 1}}));
  before = steps();
  EXPECT_EQ(Read_All(*Server), (std::vector<Bytes>{Bytes(7, 0x5A)}));
  EXPECT_LE(steps() - before, 4);
  // The missing number of one reliable channel comes: its 101 messages are handed out in order.
  ASSERT_TRUE(send_plain({{5, 33, 0, 3}}));
  before = steps();
  int channel = -1;
  EXPECT_EQ(Read_All(*Server, &channel).size(), 101u);
  EXPECT_EQ(channel, 33);
  EXPECT_LE(steps() - before, 2 * 101 + 2);
  before = steps();
  EXPECT_TRUE(Read_All(*Server).empty());
  EXPECT_LE(steps() - before, 2);
}

// What the received messages that are not yet ready to be read hold: their bytes.
size_t Waiting_Bytes(const CordCon& c) {
  size_t bytes = 0;
  for (int ch = 0; ch < c.Get_Channel_Count(); ++ch)
    for (const CordMessage& m : c.Peek_Channel(ch)->ReceiveList)
      if (!m.Ready) bytes += m.Data.size();
  return bytes;
}

// Messages that wait behind missing numbers are bounded per connection: a full receive window of
// the sender's pieces on each of sixteen channels is kept and handed out once the gaps close, while a
// peer that goes on past the bound loses the connection with a report, and what it left is freed.
TEST_F(CordPairTest, MessagesWaitingBehindGapsStayWithinTheConnectionsBound) {
  Make(0);
  uint16_t n = 0;
  auto send = [&](const std::vector<PlainPiece>& pieces) { return Send_Plain(*Server, n, pieces); };
  const uint32_t window = CordCon::RECEIVE_WINDOW;
  for (uint32_t ch = 1; ch <= 16; ++ch)
    for (uint32_t q = 1; q < window; q += 2) ASSERT_TRUE(send({{200, ch, q, 3}, {200, ch, q + 1, 3}}));
  EXPECT_FALSE(Server->Is_Closed());
  EXPECT_EQ(Waiting_Bytes(*Server), size_t(16 * (window - 1) * 200));
  EXPECT_TRUE(Read_All(*Server).empty());
  for (uint32_t ch = 1; ch <= 16; ++ch) ASSERT_TRUE(send({{200, ch, 0, 3}}));
  EXPECT_EQ(Read_All(*Server).size(), size_t(16 * window));
  EXPECT_EQ(Waiting_Bytes(*Server), 0u);

  // A peer fills channel after channel behind a missing number with the longest whole pieces.
  ReportCapture reports;
  size_t peak = 0;
  for (uint32_t ch = 101; ch <= 140 && !Server->Is_Closed(); ++ch) {
    for (uint32_t q = 1; q < window && !Server->Is_Closed(); ++q) send({{480, ch, q, 3}});
    peak = std::max(peak, Waiting_Bytes(*Server));
  }
  EXPECT_TRUE(Server->Is_Closed());
  EXPECT_LE(peak, size_t(CordCon::MAX_WAITING_BYTES));
  EXPECT_TRUE(reports.Contains("wait behind missing numbers"));
  EXPECT_EQ(Waiting_Bytes(*Server), 0u) << "what the peer left is freed";
  EXPECT_EQ(Server->Get_Waiting_Bytes(), 0);
  EXPECT_EQ(Server->Get_Incomplete_Bytes(), 0);
  EXPECT_FALSE(send({{480, 141, 1, 3}})) << "a lost connection takes nothing more";
  EXPECT_EQ(Waiting_Bytes(*Server), 0u);
  // The peer learns of it: the next datagram says the connection is closed.
  Server->pump(Now());
  std::vector<Bytes> told = From_Server();
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told[0][9] & cord::FLAG_CLOSING, cord::FLAG_CLOSING);
}

// Incomplete split messages that wait cost a piece nothing: whether the piece leaves one of them
// unable to complete is found without looking at the others. 80 whole messages of a byte in a
// datagram, on a channel that is empty or holds 1,000 messages of 450 bytes with their first piece
// only (begun from the highest number down, so that each is within reach of the last piece); the
// datagram's pieces come as unreliable or as newest-only ones.
TEST_F(CordPairTest, APieceCostsTheSameWhateverIncompleteMessagesWait) {
  const auto steps = [this] { return Server->Get_Work().IncompleteSteps; };
  for (const uint8_t kind : {uint8_t(1), uint8_t(4)}) {
    int64_t cost[2] = {0, 0};
    for (const bool waiting : {false, true}) {
      Make(0);
      uint16_t n = 0;
      if (waiting) {
        for (const uint32_t to : {1000u, 2000u, 3000u, 3097u}) ASSERT_TRUE(Send_Plain(*Server, n, {{0, 1, to, 1}}));
        for (uint32_t k = 1000; k > 0; k -= 2)
          ASSERT_TRUE(Send_Split(*Server, n, {{450, 1, 100 + 3 * (k - 1), 1, 0}, {450, 1, 100 + 3 * (k - 2), 1, 0}}));
        ASSERT_EQ(Server->Get_Incomplete_Bytes(), 1000 * cord::PIECE_SIZE);
      }
      std::vector<PlainPiece> whole;
      for (uint32_t q = 0; q < 80; ++q) whole.push_back({1, 1, q, kind});
      const int64_t before = steps();
      ASSERT_TRUE(Send_Plain(*Server, n, whole));
      cost[waiting] = steps() - before;
      EXPECT_EQ(Read_All(*Server), std::vector<Bytes>(80, Bytes(1, 0x5A))) << int(kind);
      EXPECT_EQ(Server->Get_Incomplete_Bytes(), waiting ? 1000 * cord::PIECE_SIZE : 0)
          << int(kind) << ": all still wait";
    }
    EXPECT_LE(cost[1] - cost[0], 4 * 80) << "kind " << int(kind) << ": the waiting messages were looked at ("
                                         << cost[0] << " steps with none, " << cost[1] << " with 1,000)";
  }
}

// With the incomplete messages at their bound, a datagram that begins two more pushes out the two
// begun first, over every channel, without a walk of the others, and hands nothing out.
TEST_F(CordPairTest, ANewIncompleteMessagePushesOutTheOldestWithoutAWalk) {
  Make(0);
  ReportCapture reports;
  uint16_t n = 0;
  for (const uint32_t ch : {1u, 3u, 5u, 7u})
    for (uint32_t k = 0; k < 250; k += 2)
      ASSERT_TRUE(Send_Split(*Server, n, {{450, ch, 3 * k, 1, 0}, {450, ch, 3 * k + 3, 1, 0}}));
  ASSERT_EQ(Server->Get_Incomplete_Bytes(), CordCon::MAX_INCOMPLETE_BYTES);
  const int64_t before = Server->Get_Work().IncompleteSteps;
  ASSERT_TRUE(Send_Split(*Server, n, {{450, 9, 0, 1, 0}, {450, 9, 3, 1, 0}}));
  const int64_t cost = Server->Get_Work().IncompleteSteps - before;
  EXPECT_LE(cost, 2 * 4) << "the incomplete messages were walked to find the oldest";
  EXPECT_TRUE(reports.Contains("to make room"));
  const CordChannel* first = Server->Peek_Channel(1);
  EXPECT_EQ(first->ReceiveIndex.count(0) + first->ReceiveIndex.count(3), 0u) << "the two begun first went";
  EXPECT_EQ(first->ReceiveIndex.count(6), 1u);
  EXPECT_EQ(Server->Peek_Channel(9)->ReceiveIndex.size(), 2u);
  EXPECT_EQ(Server->Get_Incomplete_Bytes(), CordCon::MAX_INCOMPLETE_BYTES);
  EXPECT_TRUE(Read_All(*Server).empty());
}

// What a channel's received messages took is given back as they are read out: after close to a
// thousand messages behind gaps on each of 255 channels in turn, the connection holds what still waits,
// and once every gap has closed, next to nothing: not the tables the thousands needed.
TEST_F(CordPairTest, AChannelGivesBackWhatItsReadMessagesTook) {
  // The test counts the program's allocator; a build without it (the sanitizers') has nothing to count.
  FastAllocatorClass& heap = FastAllocatorClass::Get_Instance();
  if (heap.Get_Used_Bytes() == 0) GTEST_SKIP() << "the program's allocator is not in this build";
  const auto used = [&heap] { return static_cast<long long>(heap.Get_Used_Bytes()); };
  Make(0);
  uint16_t n = 0;
  const auto send = [&](const std::vector<PlainPiece>& pieces) { return Send_Plain(*Server, n, pieces); };
  // The acknowledgements leave, so that their lists hold nothing either.
  const auto flush = [this] {
    for (int i = 0; i < 4 && Server->Get_Acks_Pending() + Server->Get_Resend_Requests_Pending() > 0; ++i) {
      Server->pump(Now());
      From_Server();
    }
  };
  // The peer's channels: the odd ones (a server frees its own, the even ones, once they drain).
  constexpr uint32_t CHANNELS = 255;
  for (uint32_t ch = 1; ch < 2 * CHANNELS; ch += 2) ASSERT_TRUE(send({{1, ch, 0, 3}}));
  ASSERT_EQ(Read_All(*Server).size(), size_t(CHANNELS));
  flush();
  const long long start = used();
  // On each channel in turn: 2 .. 998 behind a missing 1, and 1000 behind a missing 999; 1 comes,
  // and 1 .. 998 are read out.
  for (uint32_t ch = 1; ch < 2 * CHANNELS; ch += 2) {
    std::vector<PlainPiece> pieces;
    for (uint32_t q = 2; q <= 1000; ++q) {
      if (q != 999) pieces.push_back({1, ch, q, 3});
      if (pieces.size() == 64 || q == 1000) {
        ASSERT_TRUE(send(pieces));
        pieces.clear();
      }
    }
    ASSERT_TRUE(send({{1, ch, 1, 3}}));
    ASSERT_EQ(Read_All(*Server).size(), 998u);
    flush();
  }
  const long long one_waiting = used() - start;
  EXPECT_LE(one_waiting, CHANNELS * 2 * CordCon::RECEIVED_MESSAGE_COST)
      << "bytes kept with one message waiting on each channel";
  for (uint32_t ch = 1; ch < 2 * CHANNELS; ch += 2) ASSERT_TRUE(send({{1, ch, 999, 3}}));
  ASSERT_EQ(Read_All(*Server).size(), size_t(2 * CHANNELS));
  flush();
  const long long none_waiting = used() - start;
  EXPECT_LE(none_waiting, CHANNELS * 64) << "bytes kept with nothing waiting";
}

// The channels a peer adds count against the connection's bound with the messages that wait: a peer
// that names the last channel and then fills channel after channel behind missing numbers loses the
// connection before what it made the connection hold passes the bound.
TEST_F(CordPairTest, WhatAPeerMakesAConnectionHoldStaysWithinTheBound) {
  // The test counts the program's allocator; a build without it (the sanitizers') has nothing to count.
  FastAllocatorClass& heap = FastAllocatorClass::Get_Instance();
  if (heap.Get_Used_Bytes() == 0) GTEST_SKIP() << "the program's allocator is not in this build";
  const auto used = [&heap] { return static_cast<long long>(heap.Get_Used_Bytes()); };
  uint16_t n = 0;
  const auto send = [&](const std::vector<PlainPiece>& pieces) { return Send_Plain(*Server, n, pieces); };
  // The process's pool of channels grows by blocks of 1,024 that it keeps: the block the channels
  // added below come from is taken here, before the count starts.
  Make(0);
  ASSERT_TRUE(send({{0, CordCon::MAX_CHANNELS - 1, 0, 1}}));
  Make(0);
  n = 0;
  const long long start = used();
  ASSERT_TRUE(send({{0, CordCon::MAX_CHANNELS - 1, 0, 1}}));
  ASSERT_EQ(Server->Get_Channel_Count(), CordCon::MAX_CHANNELS);
  EXPECT_LE(used() - start, Server->Get_Counted_Bytes()) << "the channels the peer added are not counted";
  ReportCapture reports;
  long long peak = 0;
  for (uint32_t ch = 1; ch < 64 && !Server->Is_Closed(); ch += 2) {
    for (uint32_t q = 1; q < CordCon::RECEIVE_WINDOW && !Server->Is_Closed(); ++q) {
      send({{480, ch, q, 3}});
      peak = std::max(peak, used() - start);
    }
  }
  EXPECT_TRUE(Server->Is_Closed());
  EXPECT_TRUE(reports.Contains("wait behind missing numbers"));
  EXPECT_LE(peak, CordCon::MAX_WAITING_BYTES) << "bytes the peer made the connection hold";
  // Lost, it gives back what the peer made it hold, the channels with the rest: it holds less than
  // before the peer began.
  EXPECT_EQ(Server->Get_Channel_Count(), 1);
  EXPECT_LE(used() - start, 0) << "bytes the lost connection still holds";
}

// What a connection holds when it reports that it is lost, at the height of the peer's datagram before
// any of it is given back: the program's heap and what the connection counts.
struct LossWatch {
  static inline const CordCon* Watched = nullptr;
  static inline long long Heap = -1;
  static inline int Counted = -1;
  static int Note(int, const char* text) {
    if (Heap < 0 && text != nullptr && std::strstr(text, "wait behind missing numbers") != nullptr) {
      Heap = static_cast<long long>(FastAllocatorClass::Get_Instance().Get_Used_Bytes());
      Counted = Watched->Get_Counted_Bytes();
    }
    return 0;
  }
  explicit LossWatch(const CordCon& connection) : Previous(Set_Debug_Report_Callback(&Note)) {
    Watched = &connection;
    Heap = -1;
    Counted = -1;
  }
  ~LossWatch() { Set_Debug_Report_Callback(Previous); }
  DebugReportCallback Previous;
};

// Whole pieces of 480 bytes behind a missing 0 on channel after channel (of the first 64), as long as one
// more fits within the connection's bound.
void Fill_To_The_Bound(CordCon& to, uint16_t& n) {
  const int each = CordCon::RECEIVED_MESSAGE_COST + 480;
  uint32_t ch = 1;
  uint32_t q = 1;
  while (to.Get_Counted_Bytes() + each <= CordCon::MAX_WAITING_BYTES) {
    ASSERT_TRUE(Send_Plain(to, n, {{480, ch, q, 3}}));
    if (++q == CordCon::RECEIVE_WINDOW) {
      q = 1;
      ch += 2;
    }
  }
  ASSERT_FALSE(to.Is_Closed());
  ASSERT_LT(ch, uint32_t(CordCon::START_CHANNELS)) << "the fill adds no channel";
}

// The bound holds at every step of a datagram, whatever the order of what the peer sends: a peer that
// fills channel after channel behind missing numbers to just short of the bound and then sends one
// datagram naming the last channel loses the connection before the 960 channels it names are made, and
// the lost connection gives back what it held at once: every channel but channel 0 (which carries the
// last datagram, that tells the peer), its waiting messages and its queues.
TEST_F(CordPairTest, ADatagramThatWouldPassTheBoundMakesNothingAndTheLostConnectionGivesBackWhatItHeld) {
  // The test counts the program's allocator; a build without it (the sanitizers') has nothing to count.
  FastAllocatorClass& heap = FastAllocatorClass::Get_Instance();
  if (heap.Get_Used_Bytes() == 0) GTEST_SKIP() << "the program's allocator is not in this build";
  const auto used = [&heap] { return static_cast<long long>(heap.Get_Used_Bytes()); };
  uint16_t n = 0;
  const auto send = [&](const std::vector<PlainPiece>& pieces) { return Send_Plain(*Server, n, pieces); };
  // The process's pool of channels keeps the block the channels come from: it is taken before the count.
  Make(0);
  ASSERT_TRUE(send({{0, CordCon::MAX_CHANNELS - 1, 0, 1}}));
  Make(0);
  n = 0;
  const long long start = used();
  Fill_To_The_Bound(*Server, n);
  if (HasFatalFailure()) return;
  const int counted_full = Server->Get_Counted_Bytes();
  const long long heap_full = used() - start;

  long long heap_at_loss = -1;
  int counted_at_loss = -1;
  {
    LossWatch watch(*Server);
    send({{0, CordCon::MAX_CHANNELS - 1, 0, 1}});
    heap_at_loss = LossWatch::Heap < 0 ? -1 : LossWatch::Heap - start;
    counted_at_loss = LossWatch::Counted;
  }
  const long long heap_after = used() - start;
  std::printf("filled: counted %d bytes, heap %lld; one datagram naming channel %d: at the loss counted %d, heap "
              "%lld; after it heap %lld, %d channels left, counted %d; bound %d\n",
              counted_full, heap_full, CordCon::MAX_CHANNELS - 1, counted_at_loss, heap_at_loss, heap_after,
              Server->Get_Channel_Count(), Server->Get_Counted_Bytes(), CordCon::MAX_WAITING_BYTES);
  EXPECT_TRUE(Server->Is_Closed());
  ASSERT_GE(heap_at_loss, 0) << "the loss is reported";
  EXPECT_LE(counted_at_loss, CordCon::MAX_WAITING_BYTES);
  EXPECT_LE(Server->Get_Counted_Peak(), CordCon::MAX_WAITING_BYTES) << "at no step past the bound";
  EXPECT_TRUE(Server->Is_Lost());
  EXPECT_LE(heap_at_loss, CordCon::MAX_WAITING_BYTES) << "bytes the peer made the connection hold";
  EXPECT_LE(heap_after, heap_full) << "the datagram that passes the bound takes nothing";
  EXPECT_EQ(Server->Get_Channel_Count(), 1) << "the lost connection keeps only channel 0";
  EXPECT_EQ(Server->Get_Counted_Bytes(), 0);
  EXPECT_EQ(Server->Get_Incomplete_Bytes(), 0);
  EXPECT_EQ(Server->Get_Acks_Pending() + Server->Get_Resend_Requests_Pending(), 0);
  // What the lost connection still holds, against what goes when it is destroyed: channel 0 and its
  // last datagram.
  const long long held = used();
  // The peer learns of it: the last datagram says the connection is closed, and nothing more is taken.
  EXPECT_FALSE(send({{480, 1, 0, 3}}));
  Server->pump(Now());
  const std::vector<Bytes> told = From_Server();
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told[0][9] & cord::FLAG_CLOSING, cord::FLAG_CLOSING);
  EXPECT_EQ(Server->Get_Statistics().DatagramsReceived, static_cast<int>(n) - 1);
  EXPECT_TRUE(Server->close(false));
  Server.reset();
  const long long kept = held - used();
  std::printf("the lost connection, kept until destroyed, holds %lld bytes\n", kept);
  EXPECT_LE(kept, 2 * CordCon::CHANNEL_COST);
}

// Within one datagram the bound holds piece by piece: with the connection filled to just short of it, a
// datagram whose pieces together would pass it loses the connection at the piece that would, whatever
// the piece makes (whole messages behind a gap, split messages begun, the later pieces of reliable ones
// with their placeholders).
TEST_F(CordPairTest, APieceThatWouldPassTheBoundIsNotKept) {
  struct Case {
    const char* Name;
    std::vector<PlainPiece> Whole;
    std::vector<SplitPiece> Split;
  };
  const std::vector<Case> cases = {
      {"whole pieces behind a gap", {{50, 61, 1, 3}, {50, 61, 2, 3}, {50, 61, 3, 3}, {50, 61, 4, 3},
                                     {50, 61, 5, 3}, {50, 61, 6, 3}, {50, 61, 7, 3}, {50, 61, 8, 3}}, {}},
      {"unreliable split messages begun", {}, {{450, 61, 0, 1, 0}, {450, 61, 3, 1, 0}}},
      {"later pieces of reliable split messages", {}, {{450, 61, 2, 3, 1}, {450, 61, 5, 3, 1}}},
  };
  for (const Case& c : cases) {
    Make(0);
    uint16_t n = 0;
    Fill_To_The_Bound(*Server, n);
    if (HasFatalFailure()) return;
    const int room = CordCon::MAX_WAITING_BYTES - Server->Get_Counted_Bytes();
    int counted_at_loss = -1;
    {
      LossWatch watch(*Server);
      if (!c.Whole.empty()) Send_Plain(*Server, n, c.Whole);
      if (!c.Split.empty()) Send_Split(*Server, n, c.Split);
      counted_at_loss = LossWatch::Counted;
    }
    std::printf("%s: room %d bytes; at the loss counted %d (bound %d); %d channels left\n", c.Name, room,
                counted_at_loss, CordCon::MAX_WAITING_BYTES, Server->Get_Channel_Count());
    EXPECT_TRUE(Server->Is_Closed()) << c.Name;
    EXPECT_GE(counted_at_loss, 0) << c.Name << ": the loss is reported";
    EXPECT_LE(counted_at_loss, CordCon::MAX_WAITING_BYTES) << c.Name;
    EXPECT_LE(Server->Get_Counted_Peak(), CordCon::MAX_WAITING_BYTES) << c.Name << ": at no step past the bound";
    EXPECT_EQ(Server->Get_Counted_Bytes(), 0) << c.Name;
  }
}

// The pieces an incomplete split message holds count with the rest of what the peer makes a connection
// hold: the longest reliable message begun on channel after channel, all its pieces but the last come
// in order (each the one its stream waits for, kept up to the incomplete messages' ceiling), hold no
// more of the program's heap than the connection counts.
TEST_F(CordPairTest, ThePiecesOfIncompleteMessagesCountAgainstTheBound) {
  FastAllocatorClass& heap = FastAllocatorClass::Get_Instance();
  if (heap.Get_Used_Bytes() == 0) GTEST_SKIP() << "the program's allocator is not in this build";
  const auto used = [&heap] { return static_cast<long long>(heap.Get_Used_Bytes()); };
  Make(0);
  uint16_t n = 0;
  const long long start = used();
  constexpr uint32_t LONGEST = cord::MAX_SHORT_NUMBER;
  constexpr int PIECES = static_cast<int>((LONGEST + cord::PIECE_SIZE - 1) / cord::PIECE_SIZE);
  constexpr int CHANNELS = CordCon::INCOMPLETE_CEILING / ((PIECES - 1) * cord::PIECE_SIZE);
  for (uint32_t ch = 1; ch < 2 * CHANNELS; ch += 2) {
    for (int i = 0; i + 1 < PIECES; i += 2) {
      std::vector<SplitPiece> pieces = {{LONGEST, ch, uint32_t(i), 3, uint8_t(i)}};
      if (i + 2 < PIECES) pieces.push_back({LONGEST, ch, uint32_t(i + 1), 3, uint8_t(i + 1)});
      ASSERT_TRUE(Send_Split(*Server, n, pieces));
    }
  }
  ASSERT_EQ(Server->Get_Incomplete_Bytes(), CHANNELS * (PIECES - 1) * cord::PIECE_SIZE);
  // The acknowledgements leave: what is left is what the messages hold.
  for (int i = 0; i < 8 && Server->Get_Acks_Pending() > 0; ++i) {
    Server->pump(Now());
    From_Server();
  }
  const long long held = used() - start;
  std::printf("%d incomplete messages of %d pieces: heap %lld, counted %d\n", CHANNELS, PIECES - 1, held,
              Server->Get_Counted_Bytes());
  EXPECT_LE(held, Server->Get_Counted_Bytes()) << "bytes the incomplete messages hold beyond what is counted";
  // The last pieces come: each message is laid out whole and read out, and nothing is counted any more.
  for (uint32_t ch = 1; ch < 2 * CHANNELS; ch += 2)
    ASSERT_TRUE(Send_Split(*Server, n, {{LONGEST, ch, uint32_t(PIECES - 1), 3, uint8_t(PIECES - 1)}}));
  EXPECT_EQ(Read_All(*Server), std::vector<Bytes>(CHANNELS, Split_Message(static_cast<int>(LONGEST))));
  EXPECT_EQ(Server->Get_Counted_Bytes(), 0);
  EXPECT_EQ(Server->Get_Incomplete_Bytes(), 0);
}

TEST_F(CordPairTest, AnUnreliableQueueLeavesByPriorityThenInWriteOrder) {
  const int channel = Client->openc(1, 0);
  Client->Get_Flow().Window = 0x4000;
  const std::vector<std::pair<uint8_t, int>> writes = {{'a', 1}, {'b', 5}, {'c', 3}, {'d', 5}, {'e', 1}, {'f', 3}};
  for (const auto& [byte, priority] : writes) ASSERT_TRUE(Client->write(channel, 1, &byte, priority));
  Client->pumpInternal(Now());
  Bytes order;
  for (Bytes d : From_Client()) {
    cord::Encrypt_Data(d.data(), static_cast<int>(d.size()), Client->Get_Connection_Key());
    cord::DatagramView view;
    ASSERT_TRUE(cord::Parse_Datagram(d.data(), static_cast<int>(d.size()), &view));
    for (const cord::PieceView& p : view.Pieces)
      if (p.Channel == static_cast<uint32_t>(channel)) order.push_back(d[size_t(p.PayloadOffset)]);
  }
  EXPECT_EQ(order, (Bytes{'b', 'd', 'c', 'f', 'a', 'e'}));
  EXPECT_TRUE(Client->Peek_Channel(channel)->QueuedPriorities.empty());
}

TEST_F(CordPairTest, ReadNeverCopiesPastItsCapacity) {
  const int channel = Client->openc(3, 0);
  const Bytes big = Message(32767, 3);
  const Bytes small = Message(100, 4);
  Client->write(channel, 32767, big.data(), 0);
  Client->write(channel, 100, small.data(), 0);
  for (int i = 0; i < 200 && Client->Queued_Message_Count() > 0; ++i) {
    plat::Advance_Manual_Clock(50);
    Exchange(1);
  }
  ASSERT_EQ(Client->Queued_Message_Count(), 0);
  std::vector<uint8_t> buffer(30000 + 16, 0xEE);
  int length = 30000;
  int got_channel = -1;
  ReportCapture reports;
  ASSERT_TRUE(Server->read(&got_channel, &length, buffer.data(), false));
  EXPECT_EQ(length, 100);  // the 32767-byte message was dropped, with a report
  EXPECT_TRUE(reports.Contains("does not fit"));
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 100), small);
  EXPECT_EQ(buffer[30000], 0xEE);
}

TEST_F(CordPairTest, CloseStatesRunFromOpenToClosedOnBothSides) {
  const int channel = Client->openc(3, 0);
  const Bytes m(30, 5);
  Client->write(channel, 30, m.data(), 0);
  EXPECT_TRUE(Client->close(false));
  EXPECT_EQ(Client->Get_Close_State(), 1);  // data still to drain
  EXPECT_FALSE(Client->write(channel, 30, m.data(), 0));
  Exchange(1);
  // The data went and was acknowledged; the next pass queues "CLOSE".
  for (int i = 0; i < 6 && Client->Get_Close_State() != 4; ++i) {
    plat::Advance_Manual_Clock(700);
    Exchange(1);
  }
  EXPECT_EQ(Client->Get_Close_State(), 4);
  EXPECT_TRUE(Client->Is_Closed());
  EXPECT_EQ(Server->Get_Close_State(), 3);
  EXPECT_EQ(Read_All(*Server), (std::vector<Bytes>{m}));  // the data first, then nothing: closed
  EXPECT_EQ(Server->Get_Close_State(), 4);
  // A closed connection's datagrams carry bit 1.
  plat::Advance_Manual_Clock(6000);
  Client->pump(Now());
  Client->pump(Now());
  for (Bytes d : From_Client()) {
    cord::Encrypt_Data(d.data(), static_cast<int>(d.size()), Client->Get_Connection_Key());
    EXPECT_EQ(d[9] & cord::FLAG_CLOSING, cord::FLAG_CLOSING);
  }
}

// While "CLOSE" waits for its acknowledgement, only an entry of channel 0 that reaches its number ends
// the close: an entry of another channel, cumulative up to a number past the close's or naming the
// close's own number, leaves it waiting. The entries come in a datagram of the server's in the clear.
TEST_F(CordPairTest, OnlyChannelZerosAcknowledgementEndsTheClose) {
  struct Case {
    const char* Name;
    uint8_t Kind;      // 0 acknowledges the number, 2 every number up to it
    uint32_t Channel;  // 0, or the channel the client wrote on
    bool CloseNumber;  // the close's number, else 59
    int State;         // the close state after the entry
  };
  const Case cases[] = {
      {"up to 59 on the client's channel", 2, 1, false, 2},
      {"the close's number on the client's channel", 0, 1, true, 2},
      {"the close's number on channel 0", 0, 0, true, 4},
      {"up to the close's number on channel 0", 2, 0, true, 4},
  };
  for (const Case& c : cases) {
    Make(0);
    const int channel = Client->openc(3, 0);
    ASSERT_EQ(channel, 1);
    const Bytes m(20, 9);
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(Client->write(channel, 20, m.data(), 0));
    for (int i = 0; i < 10 && Client->Queued_Message_Count() > 0; ++i) {
      plat::Advance_Manual_Clock(100);
      Exchange(1);
    }
    ASSERT_EQ(Read_All(*Server).size(), 60u) << c.Name;
    ASSERT_EQ(Client->Queued_Message_Count(), 0) << c.Name;
    Client->close(false);
    Client->pump(Now());
    From_Client();  // "CLOSE", lost
    ASSERT_EQ(Client->Get_Close_State(), 2) << c.Name;
    const uint32_t close_number = Client->Peek_Channel(0)->NextSendSequence - 1;
    ASSERT_LT(close_number, 59u) << c.Name;
    const uint32_t number = c.CloseNumber ? close_number : 59;
    Bytes d = {cord::KIND_DATA_FROM_SERVER, 0x42, 0x42, 0x7F, 0, 0, 0, 0, 0, cord::FLAG_ACKS, 1, 0, c.Kind};
    uint8_t field[4];
    d.insert(d.end(), field, field + cord::Write_Short_Number(field, c.Channel));
    d.insert(d.end(), field, field + cord::Write_Sequence_Number(field, number));
    cord::Set_Header_CRC(d.data(), static_cast<int>(d.size()));
    ASSERT_TRUE(Client->handlePacket(d.data(), static_cast<int>(d.size()))) << c.Name;
    EXPECT_EQ(Client->Get_Close_State(), c.State) << c.Name;
  }
}

TEST_F(CordPairTest, KeepAliveStallRuleAndSilence) {
  Exchange(2);
  // Quiet for 6 seconds: a keep-alive is queued and leaves with the next pump.
  plat::Advance_Manual_Clock(6000);
  Client->pump(Now());
  From_Client();
  Client->pump(Now());
  EXPECT_EQ(From_Client().size(), 1u);
  // A process paused for a minute does not count as silence.
  plat::Advance_Manual_Clock(60000);
  Client->pump(Now());
  EXPECT_EQ(Client->Get_Close_State(), 0);
  // 91 seconds of silence while pumping every 10 seconds start a discarding close.
  for (int i = 0; i < 9; ++i) {
    plat::Advance_Manual_Clock(10000);
    Client->pump(Now());
    From_Client();
  }
  EXPECT_EQ(Client->Get_Close_State(), 0);
  plat::Advance_Manual_Clock(2000);
  Client->pump(Now());
  EXPECT_EQ(Client->Get_Close_State(), 2);
  // 90 more seconds without an answer in state 2 end it.
  for (int i = 0; i < 10; ++i) {
    plat::Advance_Manual_Clock(10000);
    Client->pump(Now());
  }
  EXPECT_EQ(Client->Get_Close_State(), 4);
}

TEST_F(CordPairTest, WithoutASocketNothingIsSentOrRead) {
  CordCon orphan(plat::net::LOOPBACK_ADDRESS, 1, 1, 0, false, nullptr, 0x4000, 0);
  ReportCapture reports;
  EXPECT_TRUE(orphan.Is_Closed());
  EXPECT_FALSE(orphan.write(1, 1, reinterpret_cast<const uint8_t*>("x"), 0));
  int length = 10;
  EXPECT_FALSE(orphan.read(nullptr, &length, nullptr, false));
  EXPECT_FALSE(orphan.pump(Now()));
  EXPECT_TRUE(reports.Contains("Udp_ == NULL"));
}

// A datagram of the server's in the clear (the connection's key is 0), as Plain_Datagram builds the
// client's.
Bytes Server_Plain_Datagram(uint16_t datagram_sequence, const std::vector<PlainPiece>& pieces) {
  Bytes d = Plain_Datagram(datagram_sequence, pieces);
  d[0] = cord::KIND_DATA_FROM_SERVER;
  cord::Set_Header_CRC(d.data(), static_cast<int>(d.size()));
  return d;
}

// The reports that say a connection is lost, and the program's heap at the first of them, before the
// connection gives anything back.
struct LostWatch {
  static inline long long Heap = -1;
  static inline int Lost = 0;
  static int Note(int, const char* text) {
    if (text != nullptr && std::strstr(text, " lost: ") != nullptr && Lost++ == 0)
      Heap = static_cast<long long>(FastAllocatorClass::Get_Instance().Get_Used_Bytes());
    return 0;
  }
  LostWatch() : Previous(Set_Debug_Report_Callback(&Note)) {
    Heap = -1;
    Lost = 0;
  }
  ~LostWatch() { Set_Debug_Report_Callback(Previous); }
  DebugReportCallback Previous;
};

// A peer that keeps the connection alive with an empty channel-0 piece on every pump (every 50 ms) but
// acknowledges nothing: the connection is lost, with one report, before what it keeps for the peer
// passes its bound. Its writes go on one channel, or each on a channel of its own that is closed after
// the write (as the UDP connection does with close-after-send), or come faster than the wait for an
// acknowledgement ends; a process that stalls starts the wait again, as it does the silence.
TEST_F(CordPairTest, APeerThatAcknowledgesNothingLosesTheConnectionBeforeItsMemoryPassesTheBound) {
  // The heap is the program's allocator's; a build without it (the sanitizers') checks the rest.
  FastAllocatorClass& heap = FastAllocatorClass::Get_Instance();
  const bool weighed = heap.Get_Used_Bytes() != 0;
  const auto used = [&heap] { return static_cast<long long>(heap.Get_Used_Bytes()); };
  constexpr long long BOUND = CordCon::MAX_OUTGOING_BYTES;
  constexpr int64_t WAIT_MS = int64_t(CordCon::ACK_WAIT_SECONDS) * 1000;
  struct Case {
    const char* Name;
    int Bytes;         // written every pump
    bool ChannelEach;  // each write on a channel of its own, closed after it
    int StallSeconds;  // the process stalls this long after the first pump
  };
  const Case cases[] = {
      {"one channel, 100 bytes a pump", 100, false, 0},
      {"a channel for each message of 100 bytes", 100, true, 0},
      {"one channel, 16000 bytes a pump", 16000, false, 0},
      {"one channel, 100 bytes a pump, a stall of 100 s after the first", 100, false, 100},
  };
  // The process's pool of channels keeps the blocks it grows by: they are taken before the count starts.
  Make(0);
  uint16_t warm = 0;
  ASSERT_TRUE(Send_Plain(*Server, warm, {{0, CordCon::MAX_CHANNELS - 1, 0, 1}}));
  for (const Case& c : cases) {
    Make(0);
    From_Client();
    const Bytes message = Message(c.Bytes, 7);
    const long long start = used();
    const int64_t start_ms = Now();
    const int channel = c.ChannelEach ? -1 : Client->openc(3, 0);
    uint16_t n = 0;
    uint32_t keep_alive = 0;
    long long peak = 0;
    int refused = 0;
    int pumps = 0;
    int64_t lost_after_ms = -1;
    int highest_channel = 0;
    LostWatch watch;
    // Waits for the loss; gives up after 1000 s, or once the heap is twice the bound.
    while (Now() - start_ms <= 1000 * 1000 && !(weighed && peak > 2 * BOUND)) {
      if (!Client->Is_Closed()) {
        const int ch = c.ChannelEach ? Client->openc(3, 0) : channel;
        highest_channel = std::max(highest_channel, ch);
        if (!Client->write(ch, c.Bytes, message.data(), 0)) ++refused;
        if (c.ChannelEach && ch > 0) Client->Close_Channel(ch);
      }
      Client->pump(Now());
      ++pumps;
      From_Client();  // taken, and acknowledged never
      Bytes keep = Server_Plain_Datagram(n++, {{0, 0, keep_alive++, 5}});
      Client->handlePacket(keep.data(), static_cast<int>(keep.size()));
      if (weighed) peak = std::max(peak, used() - start);
      if (Client->Is_Closed()) {
        if (lost_after_ms < 0) lost_after_ms = Now() - start_ms;
        // The manager goes on pumping a released connection for a while: the loss is said once.
        if (pumps > 10 + static_cast<int>(lost_after_ms / 50)) break;
      }
      plat::Advance_Manual_Clock(pumps == 1 ? 50 + 1000 * int64_t(c.StallSeconds) : 50);
    }
    const long long at_loss = LostWatch::Heap < 0 ? -1 : LostWatch::Heap - start;
    std::printf("%s: %s after %lld s and %d pumps; %d messages queued, %d refused, %d channels (highest opened %d); "
                "heap %lld at the most, %lld at the loss, %lld now (bound %lld); %d loss reports\n",
                c.Name, Client->Is_Closed() ? "lost" : "NOT lost",
                static_cast<long long>((lost_after_ms < 0 ? Now() - start_ms : lost_after_ms) / 1000), pumps,
                Client->Queued_Message_Count(), refused, Client->Get_Channel_Count(), highest_channel, peak, at_loss,
                used() - start, BOUND, LostWatch::Lost);
    EXPECT_TRUE(Client->Is_Closed()) << c.Name;
    EXPECT_TRUE(Client->Is_Lost()) << c.Name;
    EXPECT_EQ(LostWatch::Lost, 1) << c.Name << ": the loss is reported once";
    EXPECT_LT(highest_channel, CordCon::MAX_CHANNELS) << c.Name;
    if (c.Bytes == 100) {
      // Lost by the wait for the first piece's acknowledgement, counted again from the stall.
      EXPECT_GT(lost_after_ms, 1000 * int64_t(c.StallSeconds) + WAIT_MS) << c.Name;
      EXPECT_LE(lost_after_ms, 1000 * int64_t(c.StallSeconds) + WAIT_MS + 100) << c.Name;
    } else {
      EXPECT_GE(lost_after_ms, 0) << c.Name;
      EXPECT_LT(lost_after_ms, WAIT_MS) << c.Name << ": lost by what waits, before the wait ends";
    }
    if (weighed) {
      EXPECT_LE(peak, BOUND) << c.Name << ": bytes the connection kept for the peer";
      EXPECT_LE(at_loss, BOUND) << c.Name;
      EXPECT_LE(used() - start, 2 * CordCon::CHANNEL_COST) << c.Name << ": what the lost connection still holds";
    }
  }
}

// A stream of 5000 messages of 1000 bytes, more than a connection keeps for its peer (each counts its
// bytes and QUEUED_MESSAGE_COST for each of its 5 pieces: 3679 fit MAX_OUTGOING_BYTES). A writer that
// writes them all at once finds the write that would pass the bound refused and the connection lost, and
// a loop that waits for the stream finds both ends say so: the writer's at once, the reader's once the
// last datagram has reached it, and neither hands out anything more. A writer that writes only while the
// message fits the room left (MAX_OUTGOING_BYTES less Get_Outgoing_Bytes) waits for the room as the peer
// acknowledges, never passes the bound, and the whole stream arrives in order on the open connection.
TEST_F(CordPairTest, ABulkWriterPastTheOutgoingBoundLosesTheConnectionBothEndsSeeButOnePacedByTheRoomLeftDeliversAll) {
  constexpr int BYTES = 1000;
  constexpr int COUNT = 5000;
  constexpr int CHARGE = BYTES + (BYTES + cord::PIECE_SIZE - 1) / cord::PIECE_SIZE * CordCon::QUEUED_MESSAGE_COST;
  constexpr int FIT = CordCon::MAX_OUTGOING_BYTES / CHARGE;
  static_assert(FIT < COUNT, "the stream is more than the bound takes");
  struct Case {
    const char* Name;
    bool Paced;
  };
  for (const Case& c : {Case{"all at once", false}, Case{"as the room left allows", true}}) {
    Make(0x1122334455667788ull, int(cord::DEFAULT_WINDOW));
    const int channel = Client->openc(3, 0);
    ASSERT_GT(channel, 0) << c.Name;
    ASSERT_GT(Server->openc(3, 0), 0) << c.Name;
    const auto room = [this] { return CordCon::MAX_OUTGOING_BYTES - Client->Get_Outgoing_Bytes(); };
    std::vector<Bytes> got;
    int written = 0;
    int refused_at = -1;
    int waits = 0;  // turns the paced writer found no room for the next message
    int peak = 0;
    int rounds = 0;
    ReportCapture reports;
    // Ends when the stream is in and acknowledged, or either end carries nothing more, or after far
    // more rounds than the stream takes (it needs some hundreds).
    for (; rounds < 100000; ++rounds) {
      bool paused = false;
      while (written < COUNT && refused_at < 0) {
        if (c.Paced && room() < CHARGE) {
          paused = true;
          break;
        }
        // A write is refused exactly when the room left does not take the message.
        const bool fits = room() >= CHARGE;
        const Bytes m = Message(BYTES, static_cast<uint8_t>(written));
        const bool taken = Client->write(channel, BYTES, m.data(), 0);
        EXPECT_EQ(taken, fits) << c.Name << ": write " << written;
        if (!taken) {
          refused_at = written;
          break;
        }
        ++written;
        peak = std::max(peak, Client->Get_Outgoing_Bytes());
      }
      waits += paused ? 1 : 0;
      if (Client->Get_Close_State() != 0 || Server->Get_Close_State() != 0) break;
      plat::Advance_Manual_Clock(10);
      Exchange(1);
      for (Bytes& m : Read_All(*Server)) got.push_back(std::move(m));
      if (Client->Get_Close_State() != 0 || Server->Get_Close_State() != 0) break;
      if (written == COUNT && got.size() == size_t(COUNT) && Client->Queued_Message_Count() == 0) break;
    }
    std::printf("%s: %d written, refused at %d, %zu read in %d rounds, %d waits for room, %d bytes waiting at "
                "the most; client close state %d%s, server %d\n",
                c.Name, written, refused_at, got.size(), rounds, waits, peak, Client->Get_Close_State(),
                Client->Is_Lost() ? " (lost)" : "", Server->Get_Close_State());
    ASSERT_LT(rounds, 100000) << c.Name << ": the loop did not end";
    int channel_read = -1;
    int length = 0;
    if (!c.Paced) {
      EXPECT_EQ(refused_at, FIT) << c.Name;
      EXPECT_TRUE(Client->Is_Lost()) << c.Name;
      EXPECT_TRUE(Client->Is_Closed()) << c.Name;
      EXPECT_TRUE(reports.Contains("lost")) << c.Name;
      EXPECT_FALSE(Client->read(&channel_read, &length, nullptr, false)) << c.Name;
      // The lost end's last datagram tells the peer that it closed; the peer's read then hands out
      // nothing, and the peer is closed too.
      for (int i = 0; i < 10 && Server->Get_Close_State() == 0; ++i) {
        plat::Advance_Manual_Clock(10);
        Exchange(1);
      }
      EXPECT_EQ(Server->Get_Close_State(), 3) << c.Name;
      EXPECT_TRUE(Read_All(*Server).empty()) << c.Name;
      EXPECT_TRUE(Server->Is_Closed()) << c.Name;
    } else {
      EXPECT_EQ(refused_at, -1) << c.Name;
      EXPECT_GT(waits, 0) << c.Name << ": the writer met the bound";
      EXPECT_LE(peak, CordCon::MAX_OUTGOING_BYTES) << c.Name;
      EXPECT_EQ(Client->Get_Close_State(), 0) << c.Name;
      EXPECT_EQ(Server->Get_Close_State(), 0) << c.Name;
      EXPECT_FALSE(Client->Is_Lost()) << c.Name;
      EXPECT_EQ(Client->Queued_Message_Count(), 0) << c.Name;
      ASSERT_EQ(got.size(), size_t(COUNT)) << c.Name;
      for (int i = 0; i < COUNT; ++i)
        if (got[size_t(i)] != Message(BYTES, static_cast<uint8_t>(i))) {
          ADD_FAILURE() << c.Name << ": message " << i << " is not the one written";
          break;
        }
    }
  }
}

// A link that loses much, to a peer that acknowledges what reaches it: one piece is lost every time it is
// sent (the rest of its datagram is carried, and the pieces after it are acknowledged), or the link
// carries one datagram a pump while more is written. The connection is lost by
// the wait for an acknowledgement or by what waits, with one report that says what it measured: what
// waits and for how long, and what the link carried (the bytes acknowledged, which are many), and names
// no fault of the peer.
TEST_F(CordPairTest, ALossOnALossyLinkIsReportedByWhatWaitedAndWhatTheLinkCarried) {
  struct Case {
    const char* Name;
    int Bytes;  // written every WriteEvery pumps
    int WriteEvery;
    int LostNumber;        // the channel's piece of this number is lost; -1: all datagrams but the first
                           // of each pump are
    const char* Measured;  // what the report says waited
  };
  const Case cases[] = {
      {"the 100th piece lost whenever it is sent", 100, 2, 100, "a piece has waited 9"},
      {"one datagram a pump carried, 16000 bytes written a pump", 16000, 1, -1, "bytes wait to be sent"},
  };
  for (const Case& c : cases) {
    Make(0);
    const int channel = Client->openc(3, 0);
    const Bytes message = Message(c.Bytes, 3);
    ReportCapture reports;
    for (int pump = 0; pump < 4000 && !Client->Is_Closed(); ++pump) {
      if (pump % c.WriteEvery == 0) Client->write(channel, c.Bytes, message.data(), 0);
      Client->pump(Now());
      std::vector<Bytes> carried;
      for (Bytes& d : From_Client()) {
        if (c.LostNumber < 0) {
          if (carried.empty()) carried.push_back(std::move(d));
          continue;
        }
        cord::DatagramView view;
        ASSERT_TRUE(cord::Parse_Datagram(d.data(), static_cast<int>(d.size()), &view));
        // The datagram without that piece: what comes before its header and what comes after its payload.
        for (const cord::PieceView& p : view.Pieces) {
          if (p.Channel != uint32_t(channel) || p.Sequence != uint32_t(c.LostNumber)) continue;
          Bytes header;
          const int header_length = cord::Append_Piece_Header(header, p.Length, p.Channel, p.Sequence, p.Flags, p.Index);
          d.erase(d.begin() + (p.PayloadOffset - header_length), d.begin() + (p.PayloadOffset + p.PayloadLength));
          cord::Set_Header_CRC(d.data(), static_cast<int>(d.size()));
          break;
        }
        if (d.size() >= size_t(cord::MIN_DATAGRAM)) carried.push_back(std::move(d));
      }
      Deliver(*Server, std::move(carried));
      Server->pump(Now());
      Deliver(*Client, From_Server());
      Read_All(*Server);
      plat::Advance_Manual_Clock(50);
    }
    std::vector<std::string> lost;
    for (const std::string& text : ReportCapture::Texts())
      if (text.find(" lost: ") != std::string::npos) lost.push_back(text);
    ASSERT_EQ(lost.size(), 1u) << c.Name;
    std::printf("%s: %s\n", c.Name, lost[0].c_str());
    EXPECT_TRUE(Client->Is_Lost()) << c.Name;
    EXPECT_NE(lost[0].find(c.Measured), std::string::npos) << c.Name;
    const size_t carried = lost[0].find("the link carried ");
    ASSERT_NE(carried, std::string::npos) << c.Name;
    EXPECT_GT(std::strtoul(lost[0].c_str() + carried + 17, nullptr, 10), 20000ul) << c.Name << ": bytes acknowledged";
    EXPECT_EQ(lost[0].find("peer"), std::string::npos) << c.Name << ": no fault of the peer is named";
  }
}

// The channels a connection opens are those its peer takes (below MAX_CHANNELS), also once the peer has
// made it add channels by eights past an odd number openc left: the open past the last one is refused
// with a report, and what is written on it is refused too.
TEST_F(CordPairTest, ChannelsAreOpenedOnlyWhereThePeerTakesThem) {
  struct Case {
    const char* Name;
    int OpenFirst;            // channels opened before the peer's datagram
    uint32_t PeerChannel;     // the channel the peer's datagram names (0: none)
  };
  const Case cases[] = {
      {"a client opening channel after channel", 0, 0},
      {"a client with 33 channels open whose peer names channel 1023", 33, 1023},
  };
  for (const Case& c : cases) {
    Make(0);
    for (int i = 0; i < c.OpenFirst; ++i) ASSERT_GT(Client->openc(3, 0), 0);
    uint16_t n = 0;
    if (c.PeerChannel != 0) {
      Bytes d = Server_Plain_Datagram(n++, {{0, c.PeerChannel, 0, 1}});
      ASSERT_TRUE(Client->handlePacket(d.data(), static_cast<int>(d.size())));
      Client->pump(Now());  // the channel the peer's piece made active is free again
    }
    ReportCapture reports;
    int opened = c.OpenFirst;
    int highest = 0;
    int refused = 0;
    for (int i = 0; i < 600; ++i) {
      const int index = Client->openc(3, 0);
      if (index < 0) {
        ++refused;
        const uint8_t byte = 1;
        EXPECT_FALSE(Client->write(index, 1, &byte, 0)) << c.Name;
        continue;
      }
      ++opened;
      highest = std::max(highest, index);
    }
    std::printf("%s: %d opened, the highest index %d, %d refused; %d channels\n", c.Name, opened, highest, refused,
                Client->Get_Channel_Count());
    EXPECT_LT(highest, CordCon::MAX_CHANNELS) << c.Name;
    EXPECT_LE(Client->Get_Channel_Count(), CordCon::MAX_CHANNELS) << c.Name;
    EXPECT_EQ(opened, CordCon::MAX_CHANNELS / 2) << c.Name << ": every odd index below the bound";
    EXPECT_EQ(Client->Get_Open_Channel_Count(), opened) << c.Name;
    EXPECT_TRUE(reports.Contains("no free channel")) << c.Name;
    EXPECT_FALSE(Client->Is_Closed()) << c.Name;
  }
}

// OpenChannelCount is the channels openc opened and not yet freed: a peer's pieces on this side's free
// channels (never opened, or freed already) make them active for a while, but they were not opened and
// their freeing takes nothing from the count.
TEST_F(CordPairTest, TheOpenChannelCountIsTheChannelsOpenedAndNotYetFreed) {
  Make(0);
  EXPECT_EQ(Client->openc(3, 0), 1);
  EXPECT_EQ(Client->openc(3, 0), 3);
  EXPECT_EQ(Client->openc(4, 0), 5);
  Client->Close_Channel(3);
  Client->pump(Now());
  EXPECT_EQ(Client->Get_Open_Channel_Count(), 2);
  uint16_t n = 0;
  for (int round = 0; round < 3; ++round) {
    // Channel 3 (freed) and 9 (never opened) are the client's; 4 is the server's own.
    Bytes d = Server_Plain_Datagram(n++, {{10, 3, uint32_t(round), 3}, {10, 9, uint32_t(round), 3}, {10, 4, 0, 1}});
    ASSERT_TRUE(Client->handlePacket(d.data(), static_cast<int>(d.size())));
    EXPECT_EQ(Client->Peek_Channel(9)->Kind, 3);
    Client->pump(Now());
    From_Client();
    EXPECT_EQ(Client->Get_Open_Channel_Count(), 2) << "round " << round;
  }
  // A channel the peer made active is free again once drained: it may be opened.
  const int next = Client->openc(3, 0);
  EXPECT_EQ(next % 2, 1);
  EXPECT_NE(next, 1);
  EXPECT_NE(next, 5);
  EXPECT_EQ(Client->Get_Open_Channel_Count(), 3);
  Client->Close_Channel(1);
  Client->Close_Channel(5);
  Client->Close_Channel(next);
  Client->pump(Now());
  EXPECT_EQ(Client->Get_Open_Channel_Count(), 0);
}

}  // namespace

// What a connection owes its peer is what its channels in use carry: the acknowledgements and resend
// requests it counts are those in the lists of the channels whose headers take them out, and a channel
// it never made active or has freed carries none; once it owes nothing, a pump sends nothing (the clock stands, so no
// keep-alive is due). A piece naming no channel kind (kind 0, a free channel's) is refused as
// malformed; the requests of channels that this side closes go with the channels. Checked on a live
// connection and on one lost afterwards for passing its bound: a lost connection sends its last
// datagram and then nothing.
TEST_F(CordPairTest, WhatAConnectionOwesIsWhatItsChannelsCarryLiveAndAfterTheLoss) {
  // Acknowledgements and resend requests, as the channels in use carry them: only those go out with the
  // headers, and a free channel (kind 0) carries none.
  using Owed = std::pair<int, int>;
  const auto carried = [](const CordCon& c) {
    Owed o;
    for (int i = 0; i < c.Get_Channel_Count(); ++i) {
      const CordChannel* channel = c.Peek_Channel(i);
      if (channel->Kind == 0) continue;
      o.first += static_cast<int>(channel->AckList.size());
      o.second += static_cast<int>(channel->ResendRequestList.size());
    }
    return o;
  };
  const auto counted = [](const CordCon& c) { return Owed{c.Get_Acks_Pending(), c.Get_Resend_Requests_Pending()}; };
  struct Case {
    const char* Name;
    // What the peer sends (and this side does) before the connection is pumped; false when the peer's
    // datagram is to be refused.
    bool (*Peer)(CordCon& server, uint16_t& n);
  };
  const Case cases[] = {
      {"a 10-byte piece of kind 0 on channel 2",
       [](CordCon& server, uint16_t& n) { return !Send_Plain(server, n, {{10, 2, 0, 0}}); }},
      // Three channels with 999 numbers missing each ask for more than one pump's datagrams carry
      // (64 of 32 requests), and this side closes them while the requests still wait.
      {"reliable pieces behind long gaps on three channels this side closes",
       [](CordCon& server, uint16_t& n) {
         for (int i = 0; i < 3; ++i) {
           const int channel = server.openc(3, 0);
           if (!Send_Plain(server, n, {{10, uint32_t(channel), CordCon::RECEIVE_WINDOW - 1, 3}})) return false;
           server.Close_Channel(channel);
         }
         return server.Get_Resend_Requests_Pending() > 64 * 32;
       }},
  };
  for (const bool lose : {false, true}) {
    for (const Case& c : cases) {
      const std::string name = std::string(c.Name) + (lose ? ", then the connection lost" : ", live");
      Make(0);
      From_Server();
      uint16_t n = 0;
      EXPECT_TRUE(c.Peer(*Server, n)) << name;
      Server->pump(Now());
      if (lose) {
        Fill_To_The_Bound(*Server, n);
        if (HasFatalFailure()) return;
        Send_Plain(*Server, n, {{0, CordCon::MAX_CHANNELS - 1, 0, 1}});
        EXPECT_TRUE(Server->Is_Lost()) << name;
      }
      EXPECT_EQ(counted(*Server), carried(*Server)) << name;
      // The pump after the datagram (or after the loss) may send what is owed; the ones after it nothing.
      const int first = static_cast<int>(From_Server().size());
      Server->pump(Now());
      const int second = static_cast<int>(From_Server().size());
      Server->pump(Now());
      const int third = static_cast<int>(From_Server().size());
      std::printf("%s: datagrams sent by three pumps %d %d %d; acknowledgements pending %d, requests %d\n",
                  name.c_str(), first, second, third, Server->Get_Acks_Pending(),
                  Server->Get_Resend_Requests_Pending());
      EXPECT_EQ(counted(*Server), carried(*Server)) << name;
      if (lose) {
        EXPECT_EQ(counted(*Server), Owed{}) << name << ": a lost connection owes nothing";
      }
      EXPECT_LE(second, 1) << name;
      EXPECT_EQ(third, 0) << name << ": nothing is owed, so nothing is sent";
    }
  }
}
