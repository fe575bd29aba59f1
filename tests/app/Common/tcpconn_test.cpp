// The TCP connection and its key exchange, byte for byte: the integers' shortest forms and their
// limits, the exchange against a bare socket that checks every byte the client sends (with the test
// key, without a key, without encryption), refused and cut exchanges and the time-out, a partial write
// that must leave the cipher exact, the peer's close, the listener's side, and host names.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/entropy.h"
#include "Qflib/mpint.h"
#include "Qflib/rc4.h"
#include "app/Common/tcpconn.h"
#include "app/Packets/pkglobal.h"
#include "app/Packets/pkversion.h"
#include "platform/kernel/byte_order.h"
#include "platform/kernel/kernel.h"
#include "tests/support/packet_wire.h"
#include "tests/support/report_capture.h"
#include "tests/support/scripted_peer.h"

namespace {

namespace net = plat::net;
using Bytes = std::vector<uint8_t>;

bool No_Random(void*, size_t) { return false; }
constexpr uint64_t COUNTING_KEY = 0x0807060504030201ull;

class TCPTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Counting_Random_Next() = 1;
    Previous = Set_Entropy_Source_Reader(&Counting_Random);
    plat::Set_Manual_Clock(true, 200000);
    ASSERT_TRUE(netpeer::Load_Key_File(netpeer::Test_Key_Path(), &Keys));
  }
  void TearDown() override {
    plat::Set_Manual_Clock(false);
    Set_Entropy_Source_Reader(Previous);
  }
  EntropySourceReader Previous = nullptr;
  TCPListenerKeys Keys;
};

Bytes Number_Bytes(const uint32_t* number) {
  uint8_t out[KEY_NUMBER_BUFFER];
  const int n = Encode_Key_Number(number, out);
  return Bytes(out, out + n);
}

// A bare listening socket standing for the server: it sees exactly the bytes the client sends.
struct BarePeer {
  net::SocketHandle Listen = net::INVALID_SOCKET_HANDLE;
  net::SocketHandle Socket = net::INVALID_SOCKET_HANDLE;
  uint16_t Port = 0;
  BarePeer() {
    Listen = net::Open_Stream();
    net::Bind(Listen, net::LOOPBACK_ADDRESS, 0);
    net::Listen(Listen, 4);
    net::Get_Local(Listen, nullptr, &Port);
  }
  ~BarePeer() {
    net::Close(Socket);
    net::Close(Listen);
  }
  bool Accept() {
    Socket = net::Accept(Listen, nullptr, nullptr);
    return Socket != net::INVALID_SOCKET_HANDLE;
  }
  void Send(const Bytes& bytes) { ASSERT_EQ(net::Send(Socket, bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size())); }
  Bytes Take() {
    Bytes all;
    uint8_t block[4096];
    for (int n; (n = net::Receive(Socket, block, sizeof block)) > 0;) all.insert(all.end(), block, block + n);
    return all;
  }
};

// Starts a polling connect to the bare peer and lets the peer accept it.
void Start(TCPConnectionClass& client, BarePeer& peer) {
  EXPECT_FALSE(client.Connect(false));  // the connect starts
  EXPECT_FALSE(client.Connect(false));  // connected; the public key has not come
  ASSERT_TRUE(peer.Accept());
}


TEST(KeyNumberTest, ShortestFormsAndTheirLimits) {
  uint32_t number[KEY_NUMBER_WORDS] = {};
  EXPECT_EQ(Number_Bytes(number), Bytes({0x00}));
  number[0] = 0x7F;
  EXPECT_EQ(Number_Bytes(number), Bytes({0x7F}));
  number[0] = 0x80;
  EXPECT_EQ(Number_Bytes(number), Bytes({0x00, 0x80}));
  number[0] = 0x12345;
  EXPECT_EQ(Number_Bytes(number), Bytes({0x01, 0x23, 0x45}));
  // A full 2048-bit number: 256 bytes and the zero in front, 257 in all.
  std::fill(number, number + KEY_NUMBER_WORDS, 0xFFFFFFFFu);
  const Bytes full = Number_Bytes(number);
  ASSERT_EQ(full.size(), 257u);
  EXPECT_EQ(full[0], 0x00);
  EXPECT_EQ(full[1], 0xFF);

  struct Case {
    const char* What;
    Bytes Input;
    bool Ok;
  };
  Bytes ok257(257, 0xAB);
  ok257[0] = 0;
  Bytes bad257(257, 0xAB);
  Bytes zeros_then_small(257, 0);
  zeros_then_small.back() = 5;
  const Case cases[] = {
      {"257 bytes with the leading zero", ok257, true},
      {"257 bytes without it: 2056 bits", bad257, false},
      {"258 bytes", Bytes(258, 0), false},
      {"leading zeros are dropped", zeros_then_small, true},
      {"empty is zero", Bytes(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    uint32_t loaded[KEY_NUMBER_WORDS];
    EXPECT_EQ(Load_Key_Number(c.Input.data(), static_cast<int>(c.Input.size()), loaded), c.Ok);
  }
  uint32_t loaded[KEY_NUMBER_WORDS];
  ASSERT_TRUE(Load_Key_Number(full.data(), static_cast<int>(full.size()), loaded));
  EXPECT_EQ(MP_Compare(loaded, number, KEY_NUMBER_WORDS), 0);
}

TEST(KeyMessageTest, LengthsAreCheckedAsTheBytesArrive) {
  uint32_t n[KEY_NUMBER_WORDS] = {0x10001};
  uint32_t e[KEY_NUMBER_WORDS] = {3};
  const Bytes message = Write_Public_Key_Message(n, e);
  EXPECT_EQ(message, Bytes({0, 0, 0, 3, 0x01, 0x00, 0x01, 0, 0, 0, 1, 0x03}));
  for (size_t have = 0; have < message.size(); ++have) {
    PublicKeyMessage key;
    EXPECT_EQ(Read_Public_Key_Message(message.data(), static_cast<int>(have), &key), KeyMessageStatus::INCOMPLETE) << have;
  }
  PublicKeyMessage key;
  ASSERT_EQ(Read_Public_Key_Message(message.data(), static_cast<int>(message.size()), &key), KeyMessageStatus::COMPLETE);
  EXPECT_EQ(key.Consumed, 12);
  EXPECT_EQ(key.Modulus[0], 0x10001u);
  EXPECT_EQ(key.Exponent[0], 3u);

  // A modulus length of 513 is refused at once, with E still 0; an exponent of 600 after the modulus.
  const Bytes long_modulus = {0, 0, 2, 1};
  EXPECT_EQ(Read_Public_Key_Message(long_modulus.data(), 4, &key), KeyMessageStatus::REFUSED);
  EXPECT_EQ(key.ModulusLength, 513u);
  EXPECT_EQ(key.ExponentLength, 0u);
  const Bytes long_exponent = {0, 0, 0, 1, 7, 0, 0, 2, 0x58};
  EXPECT_EQ(Read_Public_Key_Message(long_exponent.data(), 9, &key), KeyMessageStatus::REFUSED);
  EXPECT_EQ(key.ExponentLength, 600u);
  // Zero lengths make a whole (keyless) message of 8 bytes.
  const Bytes empty = {0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Read_Public_Key_Message(empty.data(), 8, &key), KeyMessageStatus::COMPLETE);

  uint32_t reply[KEY_NUMBER_WORDS];
  int consumed = 0;
  const Bytes huge_reply = {0, 0, 1, 2};
  EXPECT_EQ(Read_Key_Reply(huge_reply.data(), 4, reply, &consumed), KeyMessageStatus::REFUSED);
}

TEST_F(TCPTest, ExchangeWithTheTestKeyIsByteExactAndCiphersBothWays) {
  BarePeer peer;
  TCPConnectionClass client("127.0.0.1", peer.Port, true);
  EXPECT_EQ(client.Get_Host_Name(), "unknown");
  Start(client, peer);
  // The public key: a full 2048-bit modulus travels in 257 bytes.
  const Bytes key_message = Write_Public_Key_Message(Keys.N, Keys.E);
  ASSERT_EQ(bytes::Get_BE32(key_message.data()), 257u);
  EXPECT_EQ(key_message.size(), 4u + 257u + 4u + 3u);
  peer.Send(key_message);
  EXPECT_TRUE(client.Connect(false));
  ASSERT_TRUE(client.Is_Connected());
  EXPECT_EQ(client.Get_Connection_Key(), COUNTING_KEY);

  // The reply: the shortest form of plain^e mod n, where plain holds the key and random bits below
  // the modulus' top bit; the listener's key pair gives the key back.
  const Bytes reply = peer.Take();
  uint32_t number[KEY_NUMBER_WORDS];
  int consumed = 0;
  ASSERT_EQ(Read_Key_Reply(reply.data(), static_cast<int>(reply.size()), number, &consumed), KeyMessageStatus::COMPLETE);
  EXPECT_EQ(consumed, static_cast<int>(reply.size()));
  EXPECT_EQ(Bytes(reply.begin() + 4, reply.end()), Number_Bytes(number));
  EXPECT_EQ(reply.size() == 4 + 257, (number[KEY_NUMBER_WORDS - 1] >> 31) != 0);
  EXPECT_LT(MP_Compare(number, Keys.N, KEY_NUMBER_WORDS), 0);
  EXPECT_EQ(Key_From_Reply(Keys, number), COUNTING_KEY);
  uint32_t plain[KEY_NUMBER_WORDS];
  ASSERT_EQ(MP_Exp_Mod(plain, number, Keys.D, Keys.N, KEY_NUMBER_WORDS), 0);
  EXPECT_EQ(plain[0], 0x04030201u);
  EXPECT_EQ(plain[1], 0x08070605u);
  EXPECT_NE(plain[2], 0u);  // random padding above the key
  EXPECT_LT(MP_Significant_Bits(plain, KEY_NUMBER_WORDS), MP_Significant_Bits(Keys.N, KEY_NUMBER_WORDS));

  // From now on both directions are RC4 with the key's 8 bytes, least significant first.
  const uint8_t key_bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  RC4Class to_server, to_client;
  to_server.Set_Key(key_bytes, 8);
  to_client.Set_Key(key_bytes, 8);
  VersionRequestPacketClass request(1, 0);
  ASSERT_TRUE(client.Send_Packet(&request));
  Bytes sent = peer.Take();
  to_server.Crypt(sent.data(), sent.size());
  EXPECT_EQ(sent, Wire_Bytes(request));

  VersionResponsePacketClass response(2);
  Bytes incoming = Wire_Bytes(response);
  to_client.Crypt(incoming.data(), incoming.size());
  peer.Send(incoming);
  std::unique_ptr<PacketClass> got = client.Get_Packet();
  ASSERT_NE(dynamic_cast<VersionResponsePacketClass*>(got.get()), nullptr);
  EXPECT_EQ(static_cast<VersionResponsePacketClass*>(got.get())->Status, 2);
  EXPECT_EQ(got->Connection, &client);
}

TEST_F(TCPTest, WithoutAKeyOrWithoutEncryptTheStreamIsPlain) {
  // A peer without a key (zeros): the key travels as the integer itself.
  {
    BarePeer peer;
    TCPConnectionClass client("127.0.0.1", peer.Port, true);
    Start(client, peer);
    peer.Send({0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
    ASSERT_TRUE(client.Connect(false));
    const Bytes reply = peer.Take();
    EXPECT_EQ(reply, Bytes({0, 0, 0, 8, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(client.Get_Connection_Key(), COUNTING_KEY);
  }
  // Encrypt off: the key is 0 and the reply still goes (the zero key with its random padding,
  // encrypted); nothing is ciphered afterwards.
  Counting_Random_Next() = 1;
  BarePeer peer;
  TCPConnectionClass client("127.0.0.1", peer.Port, false);
  Start(client, peer);
  peer.Send(Write_Public_Key_Message(Keys.N, Keys.E));
  ASSERT_TRUE(client.Connect(false));
  EXPECT_EQ(client.Get_Connection_Key(), 0u);
  const Bytes reply = peer.Take();
  uint32_t number[KEY_NUMBER_WORDS];
  int consumed = 0;
  ASSERT_EQ(Read_Key_Reply(reply.data(), static_cast<int>(reply.size()), number, &consumed), KeyMessageStatus::COMPLETE);
  EXPECT_GT(consumed, 200);
  EXPECT_EQ(Key_From_Reply(Keys, number), 0u);
  VersionRequestPacketClass request(3, 4);
  ASSERT_TRUE(client.Send_Packet(&request));
  EXPECT_EQ(peer.Take(), Wire_Bytes(request));
}

TEST_F(TCPTest, RefusedCutAndSilentExchangesFailAndCloseTheSocket) {
  ReportCapture reports;
  struct Case {
    const char* What;
    Bytes Message;
    bool Close;
    const char* Report;
  };
  Bytes long_exponent = {0, 0, 0, 1, 7, 0, 0, 0x01, 0x02};
  const Case cases[] = {
      {"modulus length 513", {0, 0, 2, 1}, false, "CONNECT RSA EXCH FAILED: 513 : 0"},
      {"modulus length 258", {0, 0, 1, 2}, false, "CONNECT RSA EXCH FAILED: 258 : 0"},
      {"exponent length 258", long_exponent, false, "CONNECT RSA EXCH FAILED: 1 : 258"},
      {"a modulus too small for the key", {0, 0, 0, 1, 0x35, 0, 0, 0, 1, 3}, false, "cannot carry the connection key"},
      {"the peer closes half-way", {0, 0, 0, 8, 1, 2}, true, ""},
      {"the rest never comes", {0, 0, 0, 8, 1, 2}, false, "no public key from the peer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    reports.Clear();
    BarePeer peer;
    TCPConnectionClass client("127.0.0.1", peer.Port, true);
    Start(client, peer);
    peer.Send(c.Message);
    if (c.Close) {
      net::Close(peer.Socket);
      peer.Socket = net::INVALID_SOCKET_HANDLE;
    }
    const uint32_t start = plat::timeGetTime();
    while (!client.Connect(false) && plat::timeGetTime() - start < 20000) plat::Advance_Manual_Clock(500);
    EXPECT_FALSE(client.Is_Connected());
    EXPECT_FALSE(client.Is_Connect_Pending());
    EXPECT_NE(client.Get_Exchange_Result(), TCPConnectionClass::EXCHANGE_DONE);
    if (c.Report[0] != '\0') {
      EXPECT_TRUE(reports.Contains(c.Report)) << c.Report;
    }
    // Nothing of the stream moves, and the peer sees its connection closed.
    VersionRequestPacketClass request(1, 0);
    EXPECT_FALSE(client.Send_Packet(&request));
    if (!c.Close) {
      uint8_t byte;
      EXPECT_EQ(net::Receive(peer.Socket, &byte, 1), 0);
    }
  }
  // Without the system's random source no key is made.
  Set_Entropy_Source_Reader(&No_Random);
  reports.Clear();
  BarePeer peer;
  TCPConnectionClass client("127.0.0.1", peer.Port, true);
  Start(client, peer);
  peer.Send(Write_Public_Key_Message(Keys.N, Keys.E));
  EXPECT_TRUE(client.Connect(false));
  EXPECT_FALSE(client.Is_Connected());
  EXPECT_TRUE(reports.Contains("random source cannot be read"));
}

TEST_F(TCPTest, ConnectFailuresAndHostNames) {
  ReportCapture reports;
  // Nobody listens: the waiting connect answers false and the connection can try again.
  net::SocketHandle gone = net::Open_Stream();
  net::Bind(gone, net::LOOPBACK_ADDRESS, 0);
  uint16_t port = 0;
  net::Get_Local(gone, nullptr, &port);
  net::Close(gone);
  TCPConnectionClass refused("127.0.0.1", port, true);
  EXPECT_FALSE(refused.Connect(true));
  EXPECT_FALSE(refused.Is_Connected());
  EXPECT_FALSE(refused.Is_Connect_Pending());
  EXPECT_EQ(Get_TCP_Manager().Get_Record_Count(), 0);

  // A name that begins with a digit is a name, not an address.
  TCPConnectionClass digit("1host.invalid", 80, true);
  EXPECT_EQ(digit.Get_Address(), 0u);
  EXPECT_TRUE(reports.Has("h"));
  EXPECT_FALSE(digit.Connect(true));
  EXPECT_TRUE(digit.Connect(false));  // the polling form: ended at once
  EXPECT_FALSE(digit.Is_Connected());
  TCPConnectionClass local("localhost", 80, true);
  EXPECT_EQ(local.Get_Address() >> 24, 127u);
  EXPECT_NE(local.Get_Host_Name(), "unknown");
  TCPConnectionClass dotted("10.1.2.3", 7000, true);
  EXPECT_EQ(dotted.Get_Address(), 0x0A010203u);
  EXPECT_EQ(dotted.Get_Port(), 7000);
  EXPECT_EQ(dotted.Get_Remote_Address(), 0u);
}

// A socket that takes only part of the first large write, as a full send buffer would.
class PartialSocket : public TCPSocketClass {
 public:
  using TCPSocketClass::TCPSocketClass;
  int Write(const void* bytes, int length) override {
    if (Limit > 0 && length > Limit) {
      const int taken = TCPSocketClass::Write(bytes, Limit);
      Limit = 0;
      return taken;
    }
    return TCPSocketClass::Write(bytes, length);
  }
  int Limit = 0;
};

class PartialListener : public TCPListenerClass {
 public:
  using TCPListenerClass::TCPListenerClass;
  PartialSocket* Last = nullptr;

 protected:
  std::unique_ptr<TCPSocketClass> Make_Socket(net::SocketHandle accepted) override {
    auto socket = std::make_unique<PartialSocket>(accepted);
    Last = socket.get();
    return socket;
  }
};

TEST_F(TCPTest, APartialWriteLeavesTheCipherExactlyAfterTheBytesThatLeft) {
  net::SocketHandle listen = net::Open_Stream();
  net::Bind(listen, net::LOOPBACK_ADDRESS, 0);
  net::Listen(listen, 4);
  uint16_t port = 0;
  net::Get_Local(listen, nullptr, &port);
  PartialListener listener(listen, &Keys);
  TCPListenerClass::Join_Waiting_Set(&listener);
  TCPConnectionClass client("127.0.0.1", port, true);
  ASSERT_TRUE(client.Connect(true));  // the waiting connect pumps the listener
  std::unique_ptr<TCPConnectionClass> server = listener.Accept(true);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->Get_Connection_Key(), client.Get_Connection_Key());
  EXPECT_EQ(listener.Get_Waiting_Count(), 0);

  uint8_t plain[20];
  for (int i = 0; i < 20; ++i) plain[i] = static_cast<uint8_t>(0xA0 + i);
  listener.Last->Limit = 10;
  EXPECT_EQ(server->Transport_Write(plain, 20), 10);
  EXPECT_EQ(server->Transport_Write(plain + 10, 10), 10);
  uint8_t got[32] = {};
  int total = 0;
  for (int tries = 0; tries < 4 && total < 20; ++tries) {
    const int n = client.Transport_Read(got + total, 32 - total);
    if (n > 0) total += n;
  }
  ASSERT_EQ(total, 20);
  EXPECT_EQ(std::memcmp(got, plain, 20), 0);

  // Whole messages both ways over the same ciphers.
  GlobalErrorPacketClass error(0, 4, "Account closed.");
  ASSERT_TRUE(server->Send_Packet(&error));
  std::unique_ptr<PacketClass> message = client.Get_Packet();
  ASSERT_NE(dynamic_cast<GlobalErrorPacketClass*>(message.get()), nullptr);
  EXPECT_EQ(static_cast<GlobalErrorPacketClass*>(message.get())->ErrorText, "Account closed.");
  TCPListenerClass::Leave_Waiting_Set(&listener);
}

TEST_F(TCPTest, ThePeersCloseDisconnectsButAnEmptyQueueDoesNot) {
  netpeer::ScriptedPeer peer;
  TCPConnectionClass client("127.0.0.1", peer.Get_Port(), true);
  ASSERT_TRUE(client.Connect(true));
  ASSERT_TRUE(peer.Pump());
  ASSERT_NE(peer.Peek_Connection(), nullptr);
  uint8_t buffer[16];
  EXPECT_EQ(client.Transport_Read(buffer, sizeof buffer), 0);
  EXPECT_TRUE(client.Is_Connected());
  EXPECT_FALSE(client.Is_Finished());
  peer.Close();
  ASSERT_TRUE(peer.Pump());
  EXPECT_EQ(client.Transport_Read(buffer, sizeof buffer), -1);
  EXPECT_FALSE(client.Is_Connected());
  EXPECT_EQ(client.Peek_Socket(), nullptr);
  EXPECT_TRUE(client.Is_Finished());
  EXPECT_EQ(client.Transport_Read(buffer, sizeof buffer), -1);
  ReportCapture reports;
  EXPECT_EQ(client.Transport_Write(nullptr, 4), -1);
  EXPECT_TRUE(reports.Has("buf"));
}

// A peer that goes away at any byte of the exchange or of a message leaves the client unconnected or
// finished, with nothing half-delivered and nothing waiting forever.
TEST_F(TCPTest, ACloseAtEveryByteEndsCleanly) {
  ReportCapture reports;
  const Bytes key_message = Write_Public_Key_Message(Keys.N, Keys.E);
  for (size_t cut = 0; cut < key_message.size(); ++cut) {
    SCOPED_TRACE(cut);
    BarePeer peer;
    TCPConnectionClass client("127.0.0.1", peer.Port, true);
    Start(client, peer);
    if (cut > 0) peer.Send(Bytes(key_message.begin(), key_message.begin() + static_cast<long>(cut)));
    net::Close(peer.Socket);
    peer.Socket = net::INVALID_SOCKET_HANDLE;
    EXPECT_TRUE(client.Connect(false));
    EXPECT_FALSE(client.Is_Connected());
    EXPECT_EQ(client.Get_Exchange_Result(), TCPConnectionClass::EXCHANGE_DEAD);
  }

  GlobalErrorPacketClass error(0, 4, "Account closed.");
  const Bytes message = Wire_Bytes(error);
  for (size_t cut = 0; cut < message.size(); ++cut) {
    SCOPED_TRACE(cut);
    netpeer::ScriptedPeer peer;
    TCPConnectionClass client("127.0.0.1", peer.Get_Port(), true);
    ASSERT_TRUE(client.Connect(true));
    if (cut > 0) peer.Send_Bytes(Bytes(message.begin(), message.begin() + static_cast<long>(cut)));
    peer.Close();
    ASSERT_TRUE(peer.Pump());
    EXPECT_EQ(client.Get_Packet(), nullptr);
    EXPECT_EQ(client.Get_Packet(), nullptr);
    EXPECT_FALSE(client.Is_Connected());
    EXPECT_TRUE(client.Is_Finished());
  }
}

TEST_F(TCPTest, TheListenerDropsRepliesItCannotTake) {
  ReportCapture reports;
  net::SocketHandle listen = net::Open_Stream();
  net::Bind(listen, net::LOOPBACK_ADDRESS, 0);
  net::Listen(listen, 4);
  uint16_t port = 0;
  net::Get_Local(listen, nullptr, &port);
  TCPListenerClass listener(listen, &Keys);
  struct Case {
    const char* What;
    Bytes Reply;
    bool Close;
  };
  const Case cases[] = {
      {"a key of 300 bytes", {0, 0, 1, 0x2C}, false},
      {"a close before the reply", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const net::SocketHandle client = net::Open_Stream();
    net::Connect(client, net::LOOPBACK_ADDRESS, port);
    EXPECT_EQ(listener.Accept(true), nullptr);
    ASSERT_EQ(listener.Get_Waiting_Count(), 1);
    uint8_t key[600];
    EXPECT_EQ(net::Receive(client, key, sizeof key), 4 + 257 + 4 + 3);  // the public key came
    if (!c.Reply.empty()) net::Send(client, c.Reply.data(), static_cast<int>(c.Reply.size()));
    if (c.Close) net::Close(client);
    EXPECT_EQ(listener.Accept(true), nullptr);
    EXPECT_EQ(listener.Get_Waiting_Count(), 0);
    if (!c.Close) net::Close(client);
  }
  EXPECT_TRUE(reports.Contains("a connection key of 300 bytes refused"));
}

}  // namespace
