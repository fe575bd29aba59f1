// The corpus of the reliable-UDP manager's fuzz entry (handshakes from both ends, data to the
// connections they open, a release and the clock), and the entry run over every seed, every cut of
// it and every byte of it changed.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/qfudp/cordwire.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/report_capture.h"

int Tess_Fuzz_Cord_Manager(const uint8_t* data, size_t size);

namespace {

Bytes Join_Records(std::vector<Bytes> records) {
  Bytes out;
  for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

// A data record: the connection's index, then the datagram in the clear (kind, number, checksum and
// cipher are set by the entry).
Bytes Data_Record(uint8_t index, uint32_t sequence, uint8_t flags, int payload) {
  Bytes d{5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  cord::Append_Piece_Header(d, static_cast<uint32_t>(payload), 1, sequence, flags, 0);
  d.insert(d.end(), size_t(payload), uint8_t(0x41));
  Bytes record{2, index, static_cast<uint8_t>(d.size())};
  record.insert(record.end(), d.begin(), d.end());
  return record;
}

std::map<std::string, Bytes> Make_Manager_Seeds() {
  const Bytes syn2_keyed = {1, 0x12, 0x34, 0, 0, 0x40, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8};
  const Bytes syn2_plain = {1, 0x56, 0x78, 0, 0, 0x40, 0, 0};
  cord::HandshakeSYN1 syn1;
  syn1.Connection = 0x0101;
  const Bytes syn1_bytes = cord::Write_SYN1(syn1);
  Bytes raw_syn1 = {3, 0, static_cast<uint8_t>(syn1_bytes.size())};
  raw_syn1.insert(raw_syn1.end(), syn1_bytes.begin(), syn1_bytes.end());
  std::map<std::string, Bytes> seeds;
  seeds["server_handshake"] = Join_Records({{0, 0x12, 0x34}, syn2_keyed, Data_Record(0, 0, 3 | cord::PIECE_FIRST, 20),
                                            Data_Record(0, 2, 3, 5), {7, 0x01, 0x00}});
  seeds["client_handshake"] = Join_Records({{4, 1}, {5, 0, 0, 0x10, 0, 0, 0, 0, 9, 0, 0}, {6, 0, 0, 0x40, 0},
                                            {7, 0x03, 0xE8}});
  seeds["client_refused"] = Join_Records({{4, 0}, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {7, 0xEA, 0x60}, {7, 0xEA, 0x60}});
  seeds["release"] = Join_Records({syn2_plain, Data_Record(0, 0, 3, 4), {8, 0}, {7, 0x75, 0x30}, {7, 0x13, 0x88}});
  seeds["raw"] = Join_Records({raw_syn1, {3, 1, 4, 6, 0, 0, 0}, {3, 0, 3, 2, 20, 0}});
  return seeds;
}

const std::filesystem::path Manager_Corpus() {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "cord_manager";
}

TEST(CordManagerFuzzTest, SeedsAreWhatTheWritersWrite) {
  fuzzseeds::Expect_Seeds_Match(Manager_Corpus(), Make_Manager_Seeds());
}

TEST(CordManagerFuzzTest, EntryTakesEverySeedCutAndChange) {
  ReportCapture reports;
  fuzzseeds::Run_Seeds_And_Variants(Manager_Corpus(), [](const uint8_t* data, size_t size) {
    EXPECT_EQ(Tess_Fuzz_Cord_Manager(data, size), 0);
  });
}

}  // namespace
