// Received sector messages that are cut short or carry counts, lengths and texts their payload cannot
// back: each is dropped with a report, and nothing is set aside for what is not there.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Packets/pkcommand.h"
#include "app/Packets/pkeffect.h"
#include "app/Packets/pkhandoff.h"
#include "app/Packets/pklifecycle.h"
#include "app/Packets/pkpositional.h"
#include "packet_bytes.h"
#include "payload_builder.h"
#include "tests/support/record_bytes.h"
#include "tests/support/report_capture.h"

namespace {

// The fields that open the payloads of types 10 to 13: three 32-bit numbers and a text. The text
// has no fixed length, so what follows it moves with its size.
PayloadBuilder Sourced_Head(const std::string& lego) { return PayloadBuilder().I32(1).U32(2).I32(3).Str(lego); }

// One whole message of every type with a payload.
std::vector<std::vector<uint8_t>> Sector_Samples() {
  // The ticket is written out once as raw bytes because type 54 starts with it, while the login
  // and join packets take the object itself.
  LoginTicketClass ticket(3);
  const std::vector<uint8_t> ticket_bytes = Written_Bytes(ticket, 64);
  LoginPacketClass login(ticket, "gm", 1);
  MasterJoinPacketClass join(ticket);
  TurnPacketClass turn(1, 1.0f);
  TiltPacketClass tilt(1, 1.0f);
  MovePacketClass move(1, 2);
  RequestTargetPacketClass target(1, 2);
  RequestTargetTargetPacketClass target_target(1, 2);
  DebugPacketClass debug(1, 2, 3);
  LogoffRequestPacketClass logoff_request(4);
  std::vector<std::vector<uint8_t>> wires;
  // These nine are built from their sending constructors, so their bytes come from the packets'
  // own writers. The pointers refer to locals, which is enough because the bytes are copied out
  // before the function returns.
  for (PacketClass* p : std::vector<PacketClass*>{&login, &join, &turn, &tilt, &move, &target, &target_target, &debug,
                                                  &logoff_request})
    wires.push_back(Wire_Bytes(*p));
  // The remaining types are spelled out field by field, so the reader is tested against a layout
  // that does not come from the packet classes. A layout change has to be repeated here, or the
  // whole-message check in the cut test fails. Type 16 announces one region and carries exactly
  // one; type 54 is the ticket followed by four texts with 16-bit lengths.
  const std::vector<std::pair<int16_t, std::vector<uint8_t>>> received = {
      {3, PayloadBuilder().I32(1).Bytes},
      {4, PayloadBuilder().I32(1).F32(1).I16(2).U8(3).Vec(0, 0, 0).Bytes},
      {5, PayloadBuilder().I32(1).Bytes},
      {6, PayloadBuilder().I32(1).Bytes},
      {7, PayloadBuilder().I32(1).U32(2).Vec(0, 0, 0).Quat(0, 0, 0, 1).Vec(0, 0, 0).Bytes},
      {8, PayloadBuilder().I32(1).U32(2).I32(3).I16(4).I16(5).F32(1).Vec(0, 0, 0).Bytes},
      {9, PayloadBuilder().I32(1).U32(2).Vec(0, 0, 0).I16(4).I16(5).F32(1).Vec(0, 0, 0).Bytes},
      {10, Sourced_Head("a/b").I32(4).I16(5).I16(6).Vec(0, 0, 0).I16(7).I16(8).U8(1).F32(1).Vec(0, 0, 0).F32(1).Bytes},
      {11, Sourced_Head("a").I32(4).I16(5).I16(6).Vec(0, 0, 0).I16(7).I16(8).F32(1).Vec(0, 0, 0).F32(1).Bytes},
      {12, Sourced_Head("").Vec(0, 0, 0).I16(5).I16(6).F32(1).Vec(0, 0, 0).F32(1).Bytes},
      {13, Sourced_Head("b").I32(4).I16(5).I16(6).Vec(0, 0, 0).I16(7).I16(8).U8(0).F32(1).Vec(0, 0, 0).F32(1).Bytes},
      {14, PayloadBuilder().I32(1).Bytes},
      {16, PayloadBuilder().I32(1).I16(1).I32(-1).Vec(1, 1, 1).I32(2).Vec(0, 0, 0).Bytes},
      {24, PayloadBuilder().I32(1).I32(2).Bytes},
      {50, PayloadBuilder().I32(1).U32(2).I16(3).Bytes},
      {54, PayloadBuilder().Raw(ticket_bytes).Str16("a").Str16("b").Str16("c").Str16("d").Bytes},
      {55, PayloadBuilder().I32(1).U32(2).I16(3).Bytes},
      {58, PayloadBuilder().I32(1).U32(2).Vec(0, 0, 0).Quat(0, 0, 0, 1).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0)
               .F32(0).Vec(0, 0, 0).F32(0).F32(0).F32(0).U32(0).U32(0).Bytes},
      {59, PayloadBuilder().I32(1).U32(2).Vec(0, 0, 0).I32(3).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).Bytes},
      {60, PayloadBuilder().I32(1).Vec(0, 0, 0).Quat(0, 0, 0, 1).Bytes},
      {61, PayloadBuilder().I32(1).I32(2).Vec(0, 0, 0).Bytes},
      {66, PayloadBuilder().I32(1).U32(2).Vec(0, 0, 0).Quat(0, 0, 0, 1).Vec(0, 0, 0).F32(0).F32(0).I32(0).I32(0).Bytes},
  };
  for (const auto& [type, payload] : received) wires.push_back(Message_Bytes(type, payload));
  return wires;
}

TEST(SectorBadInputTest, EveryCutPayloadIsDropped) {
  for (const std::vector<uint8_t>& wire : Sector_Samples()) {
    // With no payload the cut loop would run zero times and the sample would pass untested.
    ASSERT_GT(wire.size(), 4u);
    const int16_t type = static_cast<int16_t>(wire[2] | wire[3] << 8);
    {
      // The uncut message has to be accepted first; otherwise a null result below could come from
      // a bad sample and not from the cut. Only the length of the rebuilt message is compared.
      std::unique_ptr<PacketClass> whole = Packet_From_Bytes(wire.data(), static_cast<int>(wire.size()));
      ASSERT_NE(whole, nullptr) << "type " << type;
      EXPECT_EQ(Wire_Bytes(*whole).size(), wire.size()) << "type " << type;
    }
    const std::vector<uint8_t> payload(wire.begin() + 4, wire.end());
    // Each shorter prefix is tried, from an empty payload to one byte missing. Message_Bytes wraps
    // the prefix as a message of its own, so the header agrees with the bytes present and it is
    // the field reads that must notice the shortage.
    for (size_t cut = 0; cut < payload.size(); ++cut) {
      // The capture is made anew for each cut, so a report from an earlier one cannot satisfy the
      // check.
      ReportCapture reports;
      const std::vector<uint8_t> bytes =
          Message_Bytes(type, std::vector<uint8_t>(payload.begin(), payload.begin() + static_cast<long>(cut)));
      EXPECT_EQ(Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size())), nullptr)
          << "type " << type << " cut to " << cut << " bytes";
      EXPECT_GE(reports.Count(), 1u);
    }
  }
}

TEST(SectorBadInputTest, CountsLengthsAndTextsThePayloadCannotBackAreDropped) {
  LoginTicketClass ticket(3);
  const std::vector<uint8_t> ticket_bytes = Written_Bytes(ticket, 64);
  // One complete region, reused below to back a count of one where two are announced, and to be
  // cut by a byte.
  const PayloadBuilder region = PayloadBuilder().I32(-1).Vec(1, 1, 1).I32(2).Vec(0, 0, 0);
  struct Case {
    const char* Name;
    int16_t Type;
    std::vector<uint8_t> Payload;
  };
  // The region counts are 16-bit: -1 and -32768 are negative, 2 is one more than is present, and
  // 32767 comes with no regions at all. In the hand-off, a length of -1 is 65535 if taken as
  // unsigned, and two bytes back neither reading. Its last text announces 3 bytes and has 2, which
  // is found only after three empty texts were read correctly. The lego "hull/gun" has no closing
  // zero, so a reader has to stop at the payload's end.
  const Case cases[] = {
      {"negative region count", 16, PayloadBuilder().I32(1).I16(-1).Bytes},
      {"negative region count with bytes after it", 16, PayloadBuilder().I32(1).I16(-32768).Raw(region.Bytes).Bytes},
      {"one region more than the payload holds", 16, PayloadBuilder().I32(1).I16(2).Raw(region.Bytes).Bytes},
      {"largest region count with no regions", 16, PayloadBuilder().I32(1).I16(32767).Bytes},
      {"region cut inside", 16,
       PayloadBuilder().I32(1).I16(1).Raw(std::vector<uint8_t>(region.Bytes.begin(), region.Bytes.end() - 1)).Bytes},
      {"source lego without its zero", 10, Sourced_Head("").Bytes},
      {"source lego running to the end", 12,
       PayloadBuilder().I32(1).U32(2).I32(3).Raw({'h', 'u', 'l', 'l', '/', 'g', 'u', 'n'}).Bytes},
      {"hand-off text longer than the payload", 54, PayloadBuilder().Raw(ticket_bytes).I16(-1).Raw({'a', 'b'}).Bytes},
      {"hand-off last text one byte short", 54,
       PayloadBuilder().Raw(ticket_bytes).Str16("").Str16("").Str16("").I16(3).Raw({'a', 'b'}).Bytes},
      {"hand-off ticket cut", 54, std::vector<uint8_t>(ticket_bytes.begin(), ticket_bytes.end() - 1)},
      {"login name field cut", 2, PayloadBuilder().Raw(ticket_bytes).U32(1).Str("gm").Bytes},
      {"master join ticket cut", 49, std::vector<uint8_t>(ticket_bytes.begin(), ticket_bytes.begin() + 51)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The capture opens before the message is parsed, since the report is made during the parse. A
    // null result without a report would also fail.
    ReportCapture reports;
    const std::vector<uint8_t> bytes = Message_Bytes(c.Type, c.Payload);
    EXPECT_EQ(Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size())), nullptr);
    EXPECT_GE(reports.Count(), 1u);
  }
}

}  // namespace
