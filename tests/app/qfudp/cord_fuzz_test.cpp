// The corpus of the reliable-UDP datagram fuzz entry, written from the program's own writers, and the
// entry run over every seed, every cut of it and every byte of it changed.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/qfudp/cordwire.h"
#include "tests/support/cord_key_file.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/report_capture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// A seed: the mode byte of the entry, then the bytes.
Bytes Cord_Seed(uint8_t mode, const Bytes& bytes) {
  Bytes out = {mode};
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

// A data datagram in the clear as a peer builds it (the entry sets kind, number, checksum and cipher):
// the header with flags, the acknowledgement entries, then the pieces.
struct SeedPiece {
  uint32_t Length, Channel, Sequence;
  uint8_t Flags, Index;
  int Payload;
};
Bytes Peer_Datagram(uint8_t flags, const std::vector<cord::AckEntry>& acks, const std::vector<SeedPiece>& pieces) {
  Bytes d{5, 0, 0, 0, 1, 0, 0, 0, 0, flags};
  if ((flags & cord::FLAG_ACKS) != 0) d.push_back(static_cast<uint8_t>(acks.size()));
  d.push_back(0);  // loss figure
  for (const cord::AckEntry& a : acks) {
    uint8_t buffer[4];
    d.push_back(a.Kind);
    d.insert(d.end(), buffer, buffer + cord::Write_Short_Number(buffer, a.Channel));
    d.insert(d.end(), buffer, buffer + cord::Write_Sequence_Number(buffer, a.Sequence));
  }
  for (const SeedPiece& p : pieces) {
    cord::Append_Piece_Header(d, p.Length, p.Channel, p.Sequence, p.Flags, p.Index);
    d.insert(d.end(), size_t(p.Payload), static_cast<uint8_t>(0x61 + p.Sequence));
  }
  return d;
}

std::map<std::string, Bytes> Make_Cord_Seeds() {
  std::map<std::string, Bytes> seeds;
  cord::HandshakeSYN1 syn1;
  syn1.Connection = 0x4242;
  seeds["syn1"] = Cord_Seed(0, cord::Write_SYN1(syn1));
  cord::HandshakeACK1 ack1;
  ack1.Connection = 0x4242;
  ack1.ServerTime = 1000;
  ack1.Ticket = 0x01020304;
  ack1.Modulus[3] = 0x80000001;
  ack1.Exponent[0] = 3;
  seeds["ack1"] = Cord_Seed(0, cord::Write_ACK1(ack1));
  cord::HandshakeSYN2 syn2;
  syn2.Connection = 0x4242;
  syn2.Window = 0x4000;
  syn2.Key[0] = 0x99;
  seeds["syn2"] = Cord_Seed(0, cord::Write_SYN2(syn2));
  cord::HandshakeACK2 ack2;
  ack2.Connection = 0x4242;
  ack2.DataPort = 3000;
  ack2.Window = 0x4000;
  seeds["ack2"] = Cord_Seed(0, cord::Write_ACK2(ack2));
  cord::GoAwayNotice go;
  go.Address = 0x7F000001;
  go.Kind = 5;
  seeds["go_away"] = Cord_Seed(0, cord::Write_Go_Away(go));
  Bytes data{5, 0x42, 0x42, 0, 1, 0, 0, 0, 0, 1, 1, 0, 2, 1, 0, 5};
  cord::Append_Piece_Header(data, 250, 1, 6, 3 | cord::PIECE_SPLIT | cord::PIECE_FIRST, 1);
  data.insert(data.end(), 50, 0x61);
  cord::Set_Header_CRC(data.data(), static_cast<int>(data.size()));
  seeds["data"] = Cord_Seed(0, data);
  // A toy key (p 61, q 53) keeps the entry's arithmetic quick over the variants.
  seeds["key_file"] = Cord_Seed(0, cordkey::Key_File_Bytes(
      {{"n", {0x0C, 0xA1}}, {"e", {0x11}}, {"d", {0x0A, 0xC1}}, {"p", {0x3D}}, {"q", {0x35}}}));

  // Datagrams as a peer sends them: they pass the checksum and the cipher.
  constexpr uint8_t RELIABLE = 3, NEWEST = 4, SPLIT = cord::PIECE_SPLIT, FIRST = cord::PIECE_FIRST;
  seeds["peer_split"] = Cord_Seed(1, Peer_Datagram(0, {}, {{450, 1, 0, RELIABLE | SPLIT | FIRST, 0, 200},
                                                           {450, 1, 2, RELIABLE | SPLIT, 2, 50}}));
  seeds["peer_gap"] = Cord_Seed(1, Peer_Datagram(0, {}, {{3, 3, 5, RELIABLE | FIRST, 0, 3}, {2, 3, 9, RELIABLE, 0, 2}}));
  seeds["peer_acks"] = Cord_Seed(1, Peer_Datagram(cord::FLAG_ACKS, {{0, 0, 0}, {2, 1, 0}, {1, 2, 0}},
                                                  {{0, 0, 4, 5, 0, 0}}));
  seeds["peer_newest"] = Cord_Seed(1, Peer_Datagram(0, {}, {{1, 5, 7, NEWEST | FIRST, 0, 1}, {1, 5, 5, NEWEST, 0, 1}}));
  seeds["peer_close"] = Cord_Seed(1, Peer_Datagram(cord::FLAG_CLOSING, {}, {{5, 0, 9, 5, 0, 5}}));
  // First pieces of long messages on unreliable channels, which stay incomplete: the bound on what
  // incomplete messages hold, and the messages that can no longer complete.
  constexpr uint8_t UNRELIABLE = 1;
  seeds["peer_incomplete"] = Cord_Seed(1, Peer_Datagram(0, {}, {{32767, 7, 1, UNRELIABLE | SPLIT | FIRST, 1, 200},
                                                                {900, 9, 3, NEWEST | SPLIT | FIRST, 0, 200}}));
  // Whole messages behind a missing number on a reliable channel, which wait, and one on an unreliable
  // channel, which is ready at once: the bound on what waits, and the reads that pass what waits by.
  seeds["peer_behind_gap"] = Cord_Seed(1, Peer_Datagram(0, {}, {{120, 11, 3, RELIABLE | FIRST, 0, 120},
                                                                {120, 11, 5, RELIABLE, 0, 120},
                                                                {60, 13, 2, UNRELIABLE | FIRST, 0, 60}}));
  // A piece of kind 0, which is a free channel's: refused, it leaves nothing owed to the peer.
  seeds["peer_kind_zero"] = Cord_Seed(1, Peer_Datagram(0, {}, {{10, 2, 0, 0, 0, 10}}));
  // Pieces on a free channel of the connection's own side (4) and on the one it opened (2): the first is
  // made active without being opened, and freed, and the count of open channels stays what was opened.
  seeds["peer_own_channel"] = Cord_Seed(1, Peer_Datagram(0, {}, {{10, 4, 0, RELIABLE | FIRST, 0, 10},
                                                                 {10, 2, 0, RELIABLE | FIRST, 0, 10}}));
  // The connection writes on the channel it opened, and the peer acknowledges one piece, all up to one and
  // asks for one again: what waits for the peer is taken off as the acknowledgements come.
  seeds["written_acknowledged"] =
      Cord_Seed(3, Peer_Datagram(cord::FLAG_ACKS, {{0, 2, 0}, {2, 2, 1}, {1, 2, 2}}, {{0, 0, 3, 5, 0, 0}}));
  return seeds;
}

const std::filesystem::path Cord_Corpus() {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "cord_datagram";
}

TEST(CordFuzzTest, SeedsAreWhatTheWritersWrite) { fuzzseeds::Expect_Seeds_Match(Cord_Corpus(), Make_Cord_Seeds()); }

TEST(CordFuzzTest, EntryTakesEverySeedCutAndChange) {
  ReportCapture reports;
  fuzzseeds::Run_Seeds_And_Variants(Cord_Corpus(), [](const uint8_t* data, size_t size) {
    EXPECT_EQ(LLVMFuzzerTestOneInput(data, size), 0);
  });
}

}  // namespace
