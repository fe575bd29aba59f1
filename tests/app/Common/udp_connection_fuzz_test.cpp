// The corpus of the UDP connection's fuzz entry (datagrams as the server builds them, messages the
// server sends whole, cut or lying, the client's sends and receives), and the entry run over every
// seed, every cut of it and every byte of it changed.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/Common/udpconn.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkversion.h"
#include "app/qfudp/cordmgr.h"
#include "app/qfudp/cordwire.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/packet_wire.h"
#include "tests/support/report_capture.h"

int Tess_Fuzz_Udp_Connection(const uint8_t* data, size_t size);

namespace {

Bytes Udp_Record(uint8_t op, const Bytes& bytes) {
  Bytes r = {op, static_cast<uint8_t>(bytes.size() >> 8), static_cast<uint8_t>(bytes.size())};
  r.insert(r.end(), bytes.begin(), bytes.end());
  return r;
}

Bytes Udp_Join(std::vector<Bytes> records) {
  Bytes out;
  for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

std::map<std::string, Bytes> Make_Udp_Seeds() {
  VersionResponsePacketClass version(3);
  ClientChatEventPacketClass chat;
  chat.EventType = 3;
  chat.PlayerName = "Vex";
  chat.ChannelName = "Sector_1";
  chat.Text = "hello";
  const Bytes good = Wire_Bytes(version);
  const Bytes line = Wire_Bytes(chat);
  Bytes cut = line;
  cut.resize(cut.size() - 3);
  cut[0] = static_cast<uint8_t>(cut.size());  // the header agrees with the cut bytes
  Bytes lying = good;
  lying[0] = 200;  // announces more than comes
  const Bytes unknown = {8, 0, 53, 0, 1, 2, 3, 4};
  // A datagram of the server's as the client receives it: one reliable piece on the default channel.
  Bytes datagram{4, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0};
  cord::Append_Piece_Header(datagram, static_cast<uint32_t>(good.size()), 1, 0, 3 | cord::PIECE_FIRST, 0);
  datagram.insert(datagram.end(), good.begin(), good.end());
  // A piece of the server's on one of the client's free channels (odd, 9), which makes it active without
  // opening it; sends that open channels and close them after them.
  Bytes own{4, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0};
  cord::Append_Piece_Header(own, 5, 9, 0, 3 | cord::PIECE_FIRST, 0);
  own.insert(own.end(), 5, 0x33);
  std::map<std::string, Bytes> seeds;
  seeds["messages"] = Udp_Join({Udp_Record(1, good), Udp_Record(1, unknown), Udp_Record(1, line), {4}, {4}, {2}});
  seeds["bad_messages"] = Udp_Join({Udp_Record(1, cut), Udp_Record(1, lying), Udp_Record(1, Bytes(33000, 0xFF)),
                                    Udp_Record(1, line), {4}, {4}, {2}});
  seeds["datagram"] = Udp_Join({Udp_Record(0, datagram), {2}, {3, 7, 1, 0, 2}, {3, 7, 2, 0, 2}, {3, 0xFF, 4, 0, 9}, {4}});
  seeds["client_channels"] = Udp_Join({Udp_Record(0, own), {4}, {3, 7, 3, 0, 2}, {3, 8, 1, 0, 2}, {4}, {4},
                                       Udp_Record(0, own), {4}, {2}});
  return seeds;
}

const std::filesystem::path Udp_Corpus() {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "udp_connection";
}

TEST(UdpConnectionFuzzTest, SeedsAreWhatTheWritersWrite) { fuzzseeds::Expect_Seeds_Match(Udp_Corpus(), Make_Udp_Seeds()); }

TEST(UdpConnectionFuzzTest, EntryTakesEverySeedCutAndChange) {
  ReportCapture reports;
  Shutdown_Reliable_UDP();
  fuzzseeds::Run_Seeds_And_Variants(Udp_Corpus(), [](const uint8_t* data, size_t size) {
    EXPECT_EQ(Tess_Fuzz_Udp_Connection(data, size), 0);
  }, 97);
  // The entry got past the handshake: both ends of its connection are the manager's.
  ASSERT_NE(Get_Reliable_UDP_Manager(), nullptr);
  EXPECT_GE(Get_Reliable_UDP_Manager()->Get_Connection_Count(), 2);
  Shutdown_Reliable_UDP();
}

}  // namespace
