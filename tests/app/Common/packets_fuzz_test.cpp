// Runs the message fuzz entry over its seed corpus, and over cut and altered copies of each seed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/packet_base/pk.h"
#include "app/dbgmgr/program_clock.h"
#include "platform/kernel/kernel.h"
#include "tests/support/report_capture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

struct Seed {
  std::string Name;
  std::vector<uint8_t> Bytes;
};

std::vector<Seed> Seeds() {
  const std::filesystem::path folder = std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "packets";
  std::vector<Seed> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    seeds.push_back({entry.path().filename().string(),
                     std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
  }
  std::sort(seeds.begin(), seeds.end(), [](const Seed& a, const Seed& b) { return a.Name < b.Name; });
  return seeds;
}

// Each single-message seed is a golden form: it reads, and the message builds exactly those bytes.
// The time messages stamp the program clock when built; it is held at the reading their seeds carry.
TEST(PacketsFuzzTest, SeedsAreGoldenMessages) {
  constexpr uint32_t SEED_CLOCK = 0x00012345;
  plat::Set_Manual_Clock(true, 1000);
  Reset_Program_Clock();
  Get_Program_Time_Ms();
  plat::Advance_Manual_Clock(SEED_CLOCK);
  ASSERT_EQ(Get_Program_Time_Ms(), SEED_CLOCK);
  const std::vector<Seed> seeds = Seeds();
  ASSERT_GE(seeds.size(), 14u);
  for (const Seed& seed : seeds) {
    if (seed.Name.rfind("stream_", 0) == 0) continue;
    SCOPED_TRACE(seed.Name);
    std::unique_ptr<PacketClass> packet = Packet_From_Bytes(seed.Bytes.data(), static_cast<int>(seed.Bytes.size()));
    ASSERT_NE(packet, nullptr);
    std::unique_ptr<RawPacketClass> raw = packet->Build_Raw_Packet();
    ASSERT_NE(raw, nullptr);
    std::vector<uint8_t> built(PACKET_HEADER_SIZE);
    raw->Header.Encode(built.data());
    built.insert(built.end(), raw->Payload.Get_Buffer(), raw->Payload.Get_Buffer() + raw->Payload.Get_Size());
    EXPECT_EQ(built, seed.Bytes);
  }
  plat::Set_Manual_Clock(false);
  Reset_Program_Clock();
}

TEST(PacketsFuzzTest, EntryRunsOverSeedsAndTheirVariants) {
  ReportCapture reports;  // the variants are meant to be refused; keep their reports out of the log
  for (const Seed& seed : Seeds()) {
    SCOPED_TRACE(seed.Name);
    const std::vector<uint8_t>& b = seed.Bytes;
    EXPECT_EQ(LLVMFuzzerTestOneInput(b.data(), b.size()), 0);
    for (size_t cut : {size_t(0), size_t(1), size_t(3), size_t(4), b.size() / 2, b.size() - 1}) {
      if (cut > b.size()) continue;
      EXPECT_EQ(LLVMFuzzerTestOneInput(b.data(), cut), 0);
    }
    // Altered copies: every byte position of the header and a spread of payload positions.
    for (size_t at = 0; at < b.size(); at += (at < 8 ? 1 : 1 + b.size() / 64)) {
      for (uint8_t value : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0x80), uint8_t(0xFF)}) {
        std::vector<uint8_t> altered = b;
        altered[at] = value;
        EXPECT_EQ(LLVMFuzzerTestOneInput(altered.data(), altered.size()), 0);
      }
    }
  }
}

}  // namespace
