// The corpus of the TCP transport's fuzz entry (the byte queue, a connection's reads and writes, the
// manager's connects, accepts and cancels), and the entry run over every seed, every cut of it and
// every byte of it changed.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tests/support/report_capture.h"

int Tess_Fuzz_Tcp_Transport(const uint8_t* data, size_t size);

namespace {

Bytes Tcp_Records(std::vector<Bytes> records) {
  Bytes out;
  for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

// A record of an operation with a two-byte length and that many bytes.
Bytes With_Bytes(uint8_t op, int length, uint8_t fill) {
  Bytes r = {op, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  r.insert(r.end(), size_t(length), fill);
  return r;
}

std::map<std::string, Bytes> Make_Tcp_Seeds() {
  std::map<std::string, Bytes> seeds;
  // 2500 bytes make chunks of 1024, 1024 and 452; taking 1500 leaves one chunk and a spare.
  seeds["queue"] = Tcp_Records({{0, 0x09, 0xC4}, {1, 0x05, 0xDC, 1}, {2, 0}, With_Bytes(0, 30, 'q'), {1, 0x04, 0x00, 0}, {2, 1}});
  seeds["stream"] = Tcp_Records({With_Bytes(3, 1500, 'a'), {4, 0x00, 0x10}, {4, 0x10, 0x00}, With_Bytes(5, 2000, 'b'),
                                 {7, 1}, {4, 0x00, 0x20}});
  seeds["manager"] = Tcp_Records({{6, 0}, {6, 1}, {6, 1}, {6, 2, 0}, {6, 4}, {6, 0}, {6, 3, 0}});
  return seeds;
}

const std::filesystem::path Tcp_Corpus() {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "tcp_transport";
}

TEST(TcpTransportFuzzTest, SeedsAreWhatTheWritersWrite) { fuzzseeds::Expect_Seeds_Match(Tcp_Corpus(), Make_Tcp_Seeds()); }

TEST(TcpTransportFuzzTest, EntryTakesEverySeedCutAndChange) {
  ReportCapture reports;
  fuzzseeds::Run_Seeds_And_Variants(Tcp_Corpus(), [](const uint8_t* data, size_t size) {
    EXPECT_EQ(Tess_Fuzz_Tcp_Transport(data, size), 0);
  }, 7);
}

}  // namespace
