// The reliable-UDP manager: the handshake from both ends over loopback, its time limits and
// refusals, Go_Away, release, and the server's key file; on the manual clock.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/qfudp/cordmgr.h"
#include "app/qfudp/cordwire.h"
#include "libs/qfonline/wnet/udpsock.h"
#include "platform/kernel/kernel.h"
#include "platform/net/net.h"
#include "tests/support/cord_key_file.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t LOOP = plat::net::LOOPBACK_ADDRESS;
// The number under which the server opens its listening socket; Get_Listen_Port and Get_Accepted
// are given the same number to find that socket's port and its new connections.
constexpr int32_t LISTEN_KEY = 7;

// Empties the socket without waiting: it reads until Receive_From returns zero or less and gives
// back the datagrams in order of arrival. With handshake_only set, all but ACK1 and ACK2 are read
// and dropped, so a test can count handshake replies even when other traffic reaches the same
// socket. from_port ends up holding the sender's port of the last datagram kept, and stays
// untouched if none was.
std::vector<Bytes> Drain(UDPSocketClass& socket, uint16_t* from_port = nullptr, bool handshake_only = false) {
  std::vector<Bytes> out;
  uint8_t buffer[2048];
  for (;;) {
    uint32_t address = 0;
    uint16_t port = 0;
    const int got = socket.Receive_From(buffer, sizeof buffer, &address, &port);
    if (got <= 0) break;
    if (handshake_only && buffer[0] != cord::KIND_ACK1 && buffer[0] != cord::KIND_ACK2) continue;
    if (from_port != nullptr) *from_port = port;
    out.emplace_back(buffer, buffer + got);
  }
  return out;
}

// Runs a server and a client manager in one process over loopback. Nothing moves unless a test
// pumps a manager, and time passes only when the manual clock is advanced, so time limits of a
// minute are tested without waiting.
class CordMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manual clock is started before either manager exists, so neither of them sees the real
    // time first.
    plat::Set_Manual_Clock(true, 5000);
    Reset_Flow_Allowances();
    Server = std::make_unique<CordMgr>();
    // Port 0 lets the system pick a free port, so runs do not collide; the port really bound is
    // asked for on the next line.
    ASSERT_EQ(Server->Open_Listen_Socket(LOOP, 0, LISTEN_KEY), 0);
    ListenPort = Server->Get_Listen_Port(LISTEN_KEY);
    Client = std::make_unique<CordMgr>();
  }
  // The managers go while the manual clock still runs. Resetting an empty pointer does nothing, so
  // a second call after a test has torn down by itself is harmless.
  void TearDown() override {
    Client.reset();
    Server.reset();
    plat::Set_Manual_Clock(false);
  }
  bool Load_Test_Key() {
    // The directory object lives only until this function returns, so the key has to be written
    // and loaded within it.
    TempDir dir("cordkey");
    cordkey::Write_File(dir.P("server_key.dat"), cordkey::Test_Key_File_Bytes());
    return Server->Load_Server_Key(dir.P("server_key.dat").c_str());
  }
  // One round pumps the client, then the server, then moves the clock. A datagram from the client
  // can thus be taken by the server in the same round, while the server's answer waits for the
  // client's next turn.
  void Pump(int rounds = 1, uint32_t step_ms = 10) {
    for (int i = 0; i < rounds; ++i) {
      Client->Pump();
      Server->Pump();
      plat::Advance_Manual_Clock(step_ms);
    }
  }
  // Connects a client and hands both ends back.
  void Connect(bool encrypt, CordCon** client, CordCon** server) {
    const int handle = Client->Connect(LOOP, ListenPort, encrypt);
    // A failed ASSERT leaves only this helper, not the test that called it, so callers must check
    // both pointers before using them.
    ASSERT_NE(handle, 0);
    *client = nullptr;
    // Twenty rounds of 10 ms are 200 ms on the manual clock, less than the one second between SYN1
    // retries, so the handshake has to succeed with the first datagrams.
    for (int i = 0; i < 20 && *client == nullptr; ++i) {
      Pump();
      *client = Client->Get_Connected(handle);
    }
    ASSERT_NE(*client, nullptr);
    *server = Server->Get_Accepted(LISTEN_KEY);
    ASSERT_NE(*server, nullptr);
  }
  // Takes the waiting messages until read returns false, one element for each message, so the
  // tests can compare message boundaries as well as contents.
  static std::vector<Bytes> Read_All(CordCon& c) {
    std::vector<Bytes> out;
    uint8_t buffer[4096];
    int length = sizeof buffer;
    while (c.read(nullptr, &length, buffer, false)) {
      out.emplace_back(buffer, buffer + length);
      // length goes in as the room in the buffer and comes back as the message's size. Without
      // this reset, the next read would be offered only as much room as the last message filled.
      length = sizeof buffer;
    }
    return out;
  }

  std::unique_ptr<CordMgr> Server;
  std::unique_ptr<CordMgr> Client;
  uint16_t ListenPort = 0;
};

TEST_F(CordMgrTest, HandshakeAgreesOnAKeyAndCarriesMessagesBothWays) {
  struct Case {
    bool ServerKey;
    bool Encrypt;
  };
  for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.ServerKey ? "server key" : "no server key");
    // Each case gets new managers, because a loaded server key would otherwise carry over into the
    // next one. The framework has already called SetUp once; this call replaces those managers.
    SetUp();
    if (c.ServerKey) {
      ASSERT_TRUE(Load_Test_Key());
    }
    CordCon* client = nullptr;
    CordCon* server = nullptr;
    Connect(c.Encrypt, &client, &server);
    if (client == nullptr || server == nullptr) return;
    EXPECT_EQ(client->Get_Connection_Key(), server->Get_Connection_Key());
    // The client's request alone decides whether there is a key: it is nonzero without a server
    // key on the server, and zero when the server has one but the client did not ask.
    EXPECT_EQ(client->Get_Connection_Key() != 0, c.Encrypt);
    EXPECT_EQ(client->Get_Connection_Number(), server->Get_Connection_Number());
    EXPECT_FALSE(client->Is_Server());
    EXPECT_TRUE(server->Is_Server());
    const int up = client->openc(3, 0);
    const int down = server->openc(3, 0);
    // Pieces hold 200 bytes, so a 300-byte message needs two of them and must be put together
    // again, while the two-byte reply fits in one.
    const Bytes hello(300, 0x48);
    const Bytes reply{'o', 'k'};
    EXPECT_TRUE(client->write(up, 300, hello.data(), 0));
    EXPECT_TRUE(server->write(down, 2, reply.data(), 0));
    Pump(10, 50);
    EXPECT_EQ(Read_All(*server), std::vector<Bytes>{hello});
    EXPECT_EQ(Read_All(*client), std::vector<Bytes>{reply});
    Client->Release(client);
    Server->Release(server);
    // Released connections close gracefully and go 30 seconds later.
    Pump(5, 100);
    // The pointer may still be used after Release because the manager keeps the closed connection
    // for its 30 seconds. Once the count has dropped to 0 below, it must not be touched.
    EXPECT_TRUE(client->Is_Closed());
    EXPECT_EQ(Client->Get_Connection_Count(), 1);
    plat::Advance_Manual_Clock(30000);
    Pump();
    EXPECT_EQ(Client->Get_Connection_Count(), 0);
    EXPECT_EQ(Server->Get_Connection_Count(), 0);
    TearDown();
  }
}

TEST_F(CordMgrTest, UnansweredHandshakeRetriesEverySecondAndFailsAfterSixtySeconds) {
  UDPSocketClass silent;
  ASSERT_EQ(silent.Bind(LOOP, 0), 0);
  uint32_t a = 0;
  uint16_t silent_port = 0;
  silent.Get_Local(&a, &silent_port);
  const int handle = Client->Connect(LOOP, silent_port, true);
  int syn1 = 0;
  // Each round moves the clock 1001 ms, just past the retry interval, so every one of the ten
  // pumps sends one SYN1.
  for (int second = 0; second < 10; ++second) {
    Client->Pump();
    for (const Bytes& d : Drain(silent)) syn1 += (d.size() == 4 && d[0] == cord::KIND_SYN1) ? 1 : 0;
    plat::Advance_Manual_Clock(1001);
  }
  EXPECT_EQ(syn1, 10);
  // A null result means only that the handshake is still undecided; Peek_Pending shows that the
  // attempt is alive.
  EXPECT_EQ(Client->Get_Connected(handle), nullptr);
  ASSERT_NE(Client->Peek_Pending(handle), nullptr);
  // The loop used 10 x 1001 = 10010 ms, so this brings the attempt to 61010 ms, past the limit of
  // sixty seconds.
  plat::Advance_Manual_Clock(51000);
  Client->Pump();
  // Failure is reported by handing out a connection that is already closed, not by null, so a
  // caller has to check Is_Closed. The attempt leaves the pending list at that moment, and the
  // caller releases the connection like any other.
  CordCon* failed = Client->Get_Connected(handle);
  ASSERT_NE(failed, nullptr);
  EXPECT_TRUE(failed->Is_Closed());
  EXPECT_EQ(Client->Peek_Pending(handle), nullptr);
  Client->Release(failed);
}

TEST_F(CordMgrTest, RefusingACK1StopsTheRetries) {
  UDPSocketClass peer;
  ASSERT_EQ(peer.Bind(LOOP, 0), 0);
  uint32_t a = 0;
  uint16_t peer_port = 0;
  peer.Get_Local(&a, &peer_port);
  const int handle = Client->Connect(LOOP, peer_port, false);
  Client->Pump();
  uint16_t client_port = 0;
  // The SYN1 is taken off the socket here, which also reveals the client's port, the address for
  // the refusal.
  ASSERT_EQ(Drain(peer, &client_port).size(), 1u);
  // Only the connection number is filled in; server time and ticket keep their defaults. That
  // makes it a refusal, whereas the ACK1 in GoAwayClosesOnlyUnkeyedLinks sets both and is answered
  // with a SYN2.
  cord::HandshakeACK1 refusal;
  refusal.Connection = static_cast<uint16_t>(handle);
  const Bytes wire = cord::Write_ACK1(refusal);
  peer.Send_To(wire.data(), static_cast<int>(wire.size()), LOOP, client_port);
  Client->Pump();
  ASSERT_NE(Client->Peek_Pending(handle), nullptr);
  EXPECT_EQ(Client->Peek_Pending(handle)->State, 0);
  // Five seconds would be enough for several retries. The empty socket afterwards also shows that
  // the refusal itself drew no SYN2.
  plat::Advance_Manual_Clock(5000);
  Client->Pump();
  EXPECT_TRUE(Drain(peer).empty());
}

// The test speaks the client's half by hand.
class CordHandshakeByHandTest : public CordMgrTest {
 protected:
  void SetUp() override {
    CordMgrTest::SetUp();
    ASSERT_EQ(Hand.Bind(LOOP, 0), 0);
  }
  // Sends a SYN1 and returns the server's ACK1 after a single pump. The checks are EXPECT because
  // ASSERT cannot be used in a function that returns a value; on failure the caller gets a default
  // ACK1.
  cord::HandshakeACK1 Ask(uint16_t connection) {
    cord::HandshakeSYN1 syn1;
    syn1.Connection = connection;
    const Bytes wire = cord::Write_SYN1(syn1);
    Hand.Send_To(wire.data(), 4, LOOP, ListenPort);
    Server->Pump();
    cord::HandshakeACK1 ack1;
    const std::vector<Bytes> got = Drain(Hand, nullptr, true);
    EXPECT_EQ(got.size(), 1u);
    if (!got.empty()) {
      EXPECT_TRUE(cord::Read_ACK1(got[0].data(), static_cast<int>(got[0].size()), &ack1));
    }
    return ack1;
  }
  // Completes the handshake by echoing the connection number, server time and ticket from the
  // ACK1. ticket_change is XORed into the ticket: 0 leaves it intact, 1 flips its lowest bit. The
  // result is whatever handshake datagrams the server sends back, empty if it refused.
  std::vector<Bytes> Answer(const cord::HandshakeACK1& ack1, uint32_t ticket_change = 0) {
    cord::HandshakeSYN2 syn2;
    syn2.Connection = ack1.Connection;
    syn2.ServerTime = ack1.ServerTime;
    syn2.Ticket = ack1.Ticket ^ ticket_change;
    // Deliberately more than the server grants, so that the cap shows in the ACK2.
    syn2.Window = 0x10000;
    syn2.Key[0] = 0x1234;
    const Bytes wire = cord::Write_SYN2(syn2);
    Hand.Send_To(wire.data(), static_cast<int>(wire.size()), LOOP, ListenPort);
    Server->Pump();
    return Drain(Hand, nullptr, true);
  }
  UDPSocketClass Hand;
};

TEST_F(CordHandshakeByHandTest, SYN2IsAcceptedForSixtySecondsAndRepeatsGetTheSameACK2) {
  ReportCapture reports;
  const cord::HandshakeACK1 fresh = Ask(0x0101);
  EXPECT_EQ(fresh.Modulus[0], 0u);  // no key loaded: zero numbers
  // Exactly 60000 ms after the ACK1 is still in time; the stale case below waits 61000 ms and is
  // refused.
  plat::Advance_Manual_Clock(60000);
  const std::vector<Bytes> first = Answer(fresh);
  ASSERT_EQ(first.size(), 1u);
  cord::HandshakeACK2 ack2;
  ASSERT_TRUE(cord::Read_ACK2(first[0].data(), 12, &ack2));
  EXPECT_EQ(ack2.Window, 0x4000u);  // capped
  EXPECT_GE(ack2.DataPort, CordMgr::DATA_PORT_FIRST);
  EXPECT_LE(ack2.DataPort, CordMgr::DATA_PORT_LAST);
  EXPECT_EQ(Server->Get_Connection_Count(), 1);
  // The ACK2 was lost: the same SYN2 gets the same ACK2 and no second connection.
  EXPECT_EQ(Answer(fresh), first);
  EXPECT_EQ(Server->Get_Connection_Count(), 1);
  EXPECT_TRUE(reports.Contains("Dup SYN2 packet!"));
  CordCon* accepted = Server->Get_Accepted(LISTEN_KEY);
  ASSERT_NE(accepted, nullptr);
  EXPECT_EQ(accepted->Get_Connection_Key(), 0x1234u);  // no server key: the number is the key

  const cord::HandshakeACK1 stale = Ask(0x0202);
  plat::Advance_Manual_Clock(61000);
  EXPECT_TRUE(Answer(stale).empty());
  EXPECT_TRUE(reports.Contains("Possible SYN replay attack from: 2130706433"));
  // This ACK1 is answered at once, so its age cannot be the reason for the refusal, only the
  // altered ticket.
  const cord::HandshakeACK1 other = Ask(0x0303);
  EXPECT_TRUE(Answer(other, 1).empty());
  EXPECT_TRUE(reports.Contains("Forged ticket from: 2130706433"));
  EXPECT_EQ(Server->Get_Connection_Count(), 1);
}

TEST_F(CordHandshakeByHandTest, StrangersGetGoAwayButAGoAwayIsNeverAnswered) {
  ReportCapture reports;
  // A data datagram on the listening socket is not taken.
  const Bytes data{5, 0x77, 0x66, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Hand.Send_To(data.data(), static_cast<int>(data.size()), LOOP, ListenPort);
  Server->Pump();
  const std::vector<Bytes> got = Drain(Hand);
  ASSERT_EQ(got.size(), 1u);
  cord::GoAwayNotice notice;
  ASSERT_TRUE(cord::Read_Go_Away(got[0].data(), 10, &notice));
  uint32_t a = 0;
  uint16_t hand_port = 0;
  Hand.Get_Local(&a, &hand_port);
  // The notice tells the sender its own address and port as the server saw them, with the kind and
  // connection number copied from the offending datagram.
  EXPECT_EQ(notice.Address, LOOP);
  EXPECT_EQ(notice.Port, hand_port);
  EXPECT_EQ(notice.Kind, 5);
  EXPECT_EQ(notice.Connection, 0x7766);
  // The number in brackets is the size of the datagram, here the 14 bytes of data.
  EXPECT_TRUE(reports.Contains("Unexpected packet: (14)"));
  // A Go_Away nobody expects is logged, not answered (two managers would bounce them for ever).
  Hand.Send_To(got[0].data(), 10, LOOP, ListenPort);
  Server->Pump();
  EXPECT_TRUE(Drain(Hand).empty());
  // Short datagrams are dropped without a word.
  Hand.Send_To(data.data(), 3, LOOP, ListenPort);
  Server->Pump();
  EXPECT_TRUE(Drain(Hand).empty());
}

TEST_F(CordHandshakeByHandTest, GoAwayClosesOnlyUnkeyedLinks) {
  uint32_t a = 0;
  uint16_t hand_port = 0;
  Hand.Get_Local(&a, &hand_port);
  for (const bool encrypt : {false, true}) {
    SCOPED_TRACE(encrypt ? "keyed" : "unkeyed");
    // The test is the server: ACK1 without a key, then ACK2 naming its own port for data.
    const int handle = Client->Connect(LOOP, hand_port, encrypt);
    Client->Pump();
    uint16_t client_port = 0;
    ASSERT_EQ(Drain(Hand, &client_port).size(), 1u);
    cord::HandshakeACK1 ack1;
    ack1.Connection = static_cast<uint16_t>(handle);
    // Server time and ticket must be set, or the client would take this as a refusal; their values
    // are free, since the client only hands them back.
    ack1.ServerTime = 99;
    ack1.Ticket = 1;
    Bytes wire = cord::Write_ACK1(ack1);
    Hand.Send_To(wire.data(), static_cast<int>(wire.size()), LOOP, client_port);
    Client->Pump();
    const std::vector<Bytes> syn2 = Drain(Hand);
    ASSERT_EQ(syn2.size(), 1u);
    EXPECT_EQ(syn2[0][0], cord::KIND_SYN2);
    cord::HandshakeACK2 ack2;
    ack2.Connection = static_cast<uint16_t>(handle);
    ack2.DataPort = hand_port;
    ack2.Window = 0x4000;
    wire = cord::Write_ACK2(ack2);
    Hand.Send_To(wire.data(), 12, LOOP, client_port);
    Client->Pump();
    CordCon* client = Client->Get_Connected(handle);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->Get_Connection_Key() != 0, encrypt);
    // The notice describes the client's own link as a stranger would have seen it: the client's
    // port, a data datagram from a client, and this connection number.
    cord::GoAwayNotice notice;
    notice.Address = LOOP;
    notice.Port = client_port;
    notice.Kind = cord::KIND_DATA_FROM_CLIENT;
    notice.Connection = static_cast<uint16_t>(handle);
    wire = cord::Write_Go_Away(notice);
    Hand.Send_To(wire.data(), 10, LOOP, client_port);
    Client->Pump();
    // The same notice is sent in both rounds; the link without a key starts to close, and the one
    // with a key ignores it.
    EXPECT_EQ(client->Get_Close_State() != 0, !encrypt);
    Client->Release(client);
    // Clears what the client sent on the finished link, because the next round expects exactly one
    // datagram, its SYN1, on this socket.
    Drain(Hand);
  }
}

TEST_F(CordMgrTest, ServerKeyFileIsReadWholeOrNotAtAll) {
  const auto fields = cordkey::Read_Hex_Fields(cordkey::Key_Text_Path());
  const Bytes good = cordkey::Key_File_Bytes(fields);
  CordServerKey key;
  ASSERT_TRUE(Read_SSH1_Private_Key(good.data(), static_cast<int>(good.size()), &key));
  // The completed CRT numbers decrypt what the public half encrypts.
  uint32_t number[cord::NUMBER_WORDS];
  ASSERT_TRUE(Encrypt_Connection_Key(0x0102030405060708ull, key.N, key.E, number));
  // If the low word were still that of the plain key, nothing would have been encrypted and the
  // recovery below would prove nothing.
  EXPECT_NE(number[0], 0x05060708u);
  EXPECT_EQ(Recover_Connection_Key(key, number), 0x0102030405060708ull);
  // Without n and e the key travels as it is.
  const uint32_t zero[cord::NUMBER_WORDS] = {};
  ASSERT_TRUE(Encrypt_Connection_Key(0x0102030405060708ull, zero, zero, number));
  EXPECT_EQ(number[0], 0x05060708u);
  EXPECT_EQ(Recover_Connection_Key(CordServerKey(), number), 0x0102030405060708ull);

  Bytes wrong_id = good;
  wrong_id[4] = 'X';
  Bytes enciphered = cordkey::Key_File_Bytes(fields, 3);
  Bytes bad_check = good;
  // Counts back from the end of the file: q, p, a one-byte number and d, each behind a two-byte
  // length, then the four check bytes. It lands on the first check byte and holds only while
  // nothing follows q. SSH1 stores the check bytes as a repeated pair, so changing one bit breaks
  // the match.
  const size_t check = good.size() - 2 - fields.at("q").size() - 2 - fields.at("p").size() - 2 - 1 - 2 -
                       fields.at("d").size() - 4;
  bad_check[check] ^= 1;
  Bytes truncated(good.begin(), good.end() - 10);
  auto long_fields = fields;
  long_fields["n"].insert(long_fields["n"].begin(), 0x01);  // 2049 bits
  Bytes too_long = cordkey::Key_File_Bytes(long_fields);
  for (const Bytes* bad : {&wrong_id, &enciphered, &bad_check, &truncated, &too_long}) {
    CordServerKey k;
    // A nonzero word is planted first so that the check below proves a refused file clears the
    // key, instead of finding the zero it started with.
    k.N[0] = 1;
    EXPECT_FALSE(Read_SSH1_Private_Key(bad->data(), static_cast<int>(bad->size()), &k));
    EXPECT_EQ(k.N[0], 0u);
  }
  // A manager loads a key only from the file its creator names.
  ReportCapture reports;
  EXPECT_FALSE(Server->Has_Server_Key());
  EXPECT_FALSE(Server->Load_Server_Key("/nonexistent/server_key.dat"));
  EXPECT_TRUE(Load_Test_Key());
  EXPECT_TRUE(Server->Has_Server_Key());
}

}  // namespace
