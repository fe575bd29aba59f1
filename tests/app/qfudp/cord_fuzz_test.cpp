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

std::map<std::string, Bytes> Make_Cord_Seeds() {
  std::map<std::string, Bytes> seeds;
  cord::HandshakeSYN1 syn1;
  syn1.Connection = 0x4242;
  seeds["syn1"] = cord::Write_SYN1(syn1);
  cord::HandshakeACK1 ack1;
  ack1.Connection = 0x4242;
  ack1.ServerTime = 1000;
  ack1.Ticket = 0x01020304;
  ack1.Modulus[3] = 0x80000001;
  ack1.Exponent[0] = 3;
  seeds["ack1"] = cord::Write_ACK1(ack1);
  cord::HandshakeSYN2 syn2;
  syn2.Connection = 0x4242;
  syn2.Window = 0x4000;
  syn2.Key[0] = 0x99;
  seeds["syn2"] = cord::Write_SYN2(syn2);
  cord::HandshakeACK2 ack2;
  ack2.Connection = 0x4242;
  ack2.DataPort = 3000;
  ack2.Window = 0x4000;
  seeds["ack2"] = cord::Write_ACK2(ack2);
  cord::GoAwayNotice go;
  go.Address = 0x7F000001;
  go.Kind = 5;
  seeds["go_away"] = cord::Write_Go_Away(go);
  Bytes data{5, 0x42, 0x42, 0, 1, 0, 0, 0, 0, 1, 1, 0, 2, 1, 0, 5};
  cord::Append_Piece_Header(data, 250, 1, 6, 3 | cord::PIECE_SPLIT | cord::PIECE_FIRST, 1);
  data.insert(data.end(), 50, 0x61);
  cord::Set_Header_CRC(data.data(), static_cast<int>(data.size()));
  seeds["data"] = data;
  // A toy key (p 61, q 53) keeps the entry's arithmetic quick over the variants.
  seeds["key_file"] = cordkey::Key_File_Bytes(
      {{"n", {0x0C, 0xA1}}, {"e", {0x11}}, {"d", {0x0A, 0xC1}}, {"p", {0x3D}}, {"q", {0x35}}});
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
