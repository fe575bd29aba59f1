// Received sector set-up, render-state, clock, dialog and aux-data messages that are cut short or
// whose sizes lie: each is dropped with a report, and nothing is allocated from a size the payload
// cannot back.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/Packets/pkauxdata.h"
#include "app/Packets/pkdialog.h"
#include "app/Packets/pkserverparams.h"
#include "app/Packets/pkstarbase.h"
#include "app/Packets/pktime.h"
#include "sector_golden.h"

namespace {

// One valid message of each type that carries a payload.
std::vector<std::vector<uint8_t>> Valid_Messages() {
  // Each payload must be exactly as long as its type needs. EveryCutPayloadIsDropped expects the
  // prefix that is one byte short to be refused, so a spare byte at the end would let that prefix
  // decode and fail the test. In the sized texts, a size of 2 covers just the letters of "hi".
  return {
      Message_Bytes(77, LE32({7, 2})),
      Message_Bytes(74, Cat({LE32({7, 1200}), {3}})),
      Message_Bytes(75, Cat({LE32({5}), {2, 1}})),
      Message_Bytes(76, LE32({1, 2, 3, 10, 20, 30})),
      Message_Bytes(71, LE32({7, 1})),
      Message_Bytes(72, LE32({7, 0})),
      Message_Bytes(70, LE32({1, 2, 3})),
      Message_Bytes(94, Cat({{2, 0}, Text_Bytes("hi"), LE32({1})})),
      Message_Bytes(93, Cat({{2, 0}, LE32({1}), Text_Bytes("hi")})),
      Message_Bytes(67, LE32({4})),
      Message_Bytes(63, Cat({LE32({1, 2}), LEF({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})})),
      Message_Bytes(62, std::vector<uint8_t>(70, 1)),
      Message_Bytes(56, LE32({1})),
      Message_Bytes(52, Cat({LE32({2}), {1, 2}})),
      Message_Bytes(51, LE32({9})),
      Message_Bytes(64, LE32({100})),
      Message_Bytes(48, LE32({1, 2, 3})),
      Message_Bytes(43, LE32({1, 2, 3})),
      Message_Bytes(44, LE32({1, 2})),
      Message_Bytes(45, LE32({1, 2})),
      Message_Bytes(46, LE32({1, 2})),
      Message_Bytes(42, Cat({LE32({1, 2}), {3}})),
      Message_Bytes(41, LE32({1, 2, 3, 4})),
      Message_Bytes(39, LEF({1, 2})),
      Message_Bytes(40, LEF({1, 2, 3, 4})),
      Message_Bytes(29, Cat({{2, 0}, {1}, Text_Bytes("hi")})),
      Message_Bytes(28, Cat({{2, 0}, {1}, Text_Bytes("hi")})),
      Message_Bytes(26, Cat({LE32({1}), {2, 0}, {0, 0}})),
      Message_Bytes(27, Cat({LE32({1}), {2, 0}, {0, 0}})),
  };
}

// Proves first that the whole message decodes without a report, so that a later refusal can only
// come from the cut. Then it tries each shorter payload, from empty to one byte short: the two
// 32-bit values of type 77 make 8 bytes, hence cuts 0 to 7.
TEST(SectorBadInputTest, EveryCutPayloadIsDropped) {
  for (const std::vector<uint8_t>& wire : Valid_Messages()) {
    // The type sits in header bytes 2 and 3, low byte first; the shift binds tighter than the
    // bitwise or. Type 77 arrives as 0x4D, 0x00 and gives 77 again.
    const int16_t type = static_cast<int16_t>(wire[2] | wire[3] << 8);
    SCOPED_TRACE(type);
    {
      // This capture lives in a block of its own, so its count of zero covers the whole message
      // and none of the cuts below.
      ReportCapture reports;
      EXPECT_NE(Packet_From_Bytes(wire.data(), static_cast<int>(wire.size())), nullptr);
      EXPECT_EQ(reports.Count(), 0u);
    }
    // Leaves out the four header bytes, so that the cuts shorten the payload alone.
    const std::vector<uint8_t> payload(wire.begin() + 4, wire.end());
    for (size_t cut = 0; cut < payload.size(); ++cut) {
      ReportCapture reports;
      // Builds a new message around the shortened payload instead of truncating the wire bytes, so
      // the header is made for what is really sent and the refusal comes from the fields.
      const std::vector<uint8_t> bytes = Message_Bytes(type, std::vector<uint8_t>(payload.begin(), payload.begin() + cut));
      EXPECT_EQ(Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size())), nullptr) << "cut to " << cut;
      // A lower bound: the test needs the drop to be reported, not a fixed number of reports.
      EXPECT_GE(reports.Count(), 1u);
    }
  }
}

// The 16-bit sizes are written low byte first: {0xFF, 0xFF} is -1, {0x00, 0x80} is -32768 and
// {0xFF, 0x7F} is 32767. The "one byte short" cases claim 5 where 4 bytes follow, or 3 where 2
// follow, to catch a bound that is off by one. In the broadcast of size 8, the 4 letters and the
// 4-byte value are both taken as text, which leaves nothing for the value.
TEST(SectorBadInputTest, LyingSizesAndCountsAreRefused) {
  struct Case {
    const char* Name;
    int16_t Type;
    std::vector<uint8_t> Payload;
  } cases[] = {
      {"dialog of negative size", 93, Cat({{0xFF, 0xFF}, LE32({0}), Text_Bytes("text")})},
      {"dialog longer than its payload", 93, Cat({{0xFF, 0x7F}, LE32({0}), Text_Bytes("text")})},
      {"dialog one byte short", 93, Cat({{5, 0}, LE32({0}), Text_Bytes("text")})},
      {"broadcast of negative size", 94, Cat({{0x00, 0x80}, Text_Bytes("text"), LE32({0})})},
      {"broadcast whose text eats its value", 94, Cat({{8, 0}, Text_Bytes("text"), LE32({0})})},
      {"group of negative size", 29, Cat({{0xFE, 0xFF}, {1}, Text_Bytes("text")})},
      {"group longer than its payload", 29, Cat({{0x00, 0x40}, {1}, Text_Bytes("text")})},
      {"message string of negative size", 28, Cat({{0xFF, 0xFF}, {1}, Text_Bytes("text")})},
      {"message string longer than its payload", 28, Cat({{0x10, 0x00}, {1}, Text_Bytes("text")})},
      {"aux data of negative size", 26, Cat({LE32({1}), {0xFF, 0xFF}, {1, 2, 3, 4}})},
      {"aux data longer than its payload", 26, Cat({LE32({1}), {0xFF, 0x7F}, {1, 2, 3, 4}})},
      {"player-variable aux data of negative size", 27, Cat({LE32({1}), {0x00, 0x80}})},
      {"player-variable aux data one byte short", 27, Cat({LE32({1}), {5, 0}, {1, 2, 3, 4}})},
      {"spline of negative size", 52, Cat({LE32({0xFFFFFFFFu}), {1, 2}})},
      {"spline of 2 GB", 52, Cat({LE32({0x7FFFFFFFu}), {1, 2}})},
      {"spline one byte short", 52, Cat({LE32({3}), {1, 2}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ReportCapture reports;
    const std::vector<uint8_t> bytes = Message_Bytes(c.Type, c.Payload);
    EXPECT_EQ(Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size())), nullptr);
    EXPECT_GE(reports.Count(), 1u);
  }
}

// Bytes after the last field are not read; the message stands and rebuilds without them.
TEST(SectorBadInputTest, BytesAfterTheLastFieldAreIgnored) {
  // The size of 2 makes 7 and 8 the data; the two 0xEE bytes lie beyond it.
  std::unique_ptr<AuxDataPacketClass> aux =
      Read_Back<AuxDataPacketClass>(Message_Bytes(26, Cat({LE32({1}), {2, 0}, {7, 8}, {0xEE, 0xEE}})));
  ASSERT_NE(aux, nullptr);
  EXPECT_EQ(aux->Data, (std::vector<uint8_t>{7, 8}));
  // Compares the complete wire form, header included, with a message built without the extra
  // bytes.
  EXPECT_EQ(Wire_Bytes(*aux), Message_Bytes(26, Cat({LE32({1}), {2, 0}, {7, 8}})));
}

}  // namespace
