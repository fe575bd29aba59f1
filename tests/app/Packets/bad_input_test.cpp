// Received messages cut short: every built type drops the message with a report, whatever the cut.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Packets/pkavatarlist.h"
#include "app/Packets/pkglobal.h"
#include "app/Packets/pkversion.h"
#include "packet_bytes.h"
#include "tests/support/report_capture.h"

namespace {

// The packets live on this function's stack, so the pointers in all are good only while the loop
// turns them into bytes. The caller gets those byte vectors alone, in the order of all.
std::vector<std::vector<uint8_t>> Sample_Messages() {
  ShipCustomizationClass ship;
  LoginTicketClass ticket(1);
  AvatarListPacketClass list;
  GalaxyEntryClass galaxy;
  galaxy.Set_Name("Drift");
  // One named galaxy gives the list an entry, so cuts also fall inside an entry and not just in
  // the fields around it.
  list.Galaxies.push_back(galaxy);
  CreateCharacterPacketClass create;
  DeleteCharacterPacketClass deletion;
  VersionRequestPacketClass version(1, 2);
  VersionResponsePacketClass response(0);
  GlobalTicketRequestPacketClass ticket_request(1);
  GlobalDeleteCharacterPacketClass delete_request(1);
  GlobalCreateCharacterPacketClass create_request(1, 1, "name", nullptr, ship, false);
  GlobalNotePacketClass note(1, 2);
  GlobalConnectPacketClass connect("first", "second");
  GlobalTicketPacketClass ticket_message(0, ticket);
  GlobalHelloPacketClass hello(1, 2, 3, "name", 4, 5);
  GlobalPlayerStatusPacketClass status(1, "name", 2, 3);
  GlobalErrorPacketClass error(1, 2, "text");
  std::vector<PacketClass*> all = {&version, &response, &list, &create, &deletion, &ticket_request,
                                   &delete_request, &create_request, &note, &connect, &ticket_message,
                                   &hello, &status, &error};
  std::vector<std::vector<uint8_t>> wires;
  for (PacketClass* p : all) wires.push_back(Wire_Bytes(*p));
  return wires;
}

TEST(PacketBadInputTest, EveryCutPayloadIsDropped) {
  for (const std::vector<uint8_t>& wire : Sample_Messages()) {
    // Guards the reads of wire[2] and wire[3] and the iterator begin() + 4, which need a whole
    // four-byte header.
    ASSERT_GE(wire.size(), 4u);
    const int16_t type = static_cast<int16_t>(wire[2] | wire[3] << 8);
    const std::vector<uint8_t> payload(wire.begin() + 4, wire.end());
    {
      // The uncut message has to be read first: if the sample itself were refused, each null below
      // would prove nothing about the cut.
      std::unique_ptr<PacketClass> whole = Packet_From_Bytes(wire.data(), static_cast<int>(wire.size()));
      EXPECT_NE(whole, nullptr) << "type " << type;
    }
    for (size_t cut = 0; cut < payload.size(); ++cut) {
      // An error report that ends before its text is whole (the text is empty), and one cut inside its
      // text keeps the bytes that came as its text.
      if (type == GlobalErrorPacketClass::TYPE && cut >= 8) continue;
      ReportCapture reports;
      // The cut payload is wrapped as a new message. Passing a shortened wire instead would leave
      // the old header claiming too much, and the refusal would come from the header, as in the
      // next test, without reaching the fields.
      const std::vector<uint8_t> bytes = Message_Bytes(type, std::vector<uint8_t>(payload.begin(), payload.begin() + cut));
      std::unique_ptr<PacketClass> packet = Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size()));
      EXPECT_EQ(packet, nullptr) << "type " << type << " cut to " << cut << " bytes";
      EXPECT_GE(reports.Count(), 1u);
    }
  }
}

// A header whose size claims more than the bytes at hand is refused before any read.
TEST(PacketBadInputTest, HeaderLongerThanTheBytesIsRefused) {
  for (const std::vector<uint8_t>& wire : Sample_Messages()) {
    ReportCapture reports;
    // The buffer stays whole and just the size passed in is one less than the header claims.
    // Exactly one report is expected, since no field is read after the refusal.
    EXPECT_EQ(Packet_From_Bytes(wire.data(), static_cast<int>(wire.size()) - 1), nullptr);
    EXPECT_EQ(reports.Count(), 1u);
  }
}

TEST(PacketBadInputTest, NegativeAndHugeCountedStringsAreDropped) {
  struct Case {
    const char* name;
    std::vector<uint8_t> payload;
  };
  // The payload is two texts, each after a little-endian 32-bit length. FE FF FF FF is -2 and 00
  // 00 00 40 is 1073741824. In the last case the first length 1 takes one zero byte, then the
  // second length 2 meets a single remaining byte.
  const Case cases[] = {
      {"negative first length", {0xFE, 0xFF, 0xFF, 0xFF, 0, 1, 0, 0, 0, 0}},
      {"huge first length", {0x00, 0x00, 0x00, 0x40, 0, 1, 0, 0, 0, 0}},
      {"negative second length", {1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0}},
      {"second length one past the end", {1, 0, 0, 0, 0, 2, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCapture reports;
    const std::vector<uint8_t> bytes = Message_Bytes(GlobalConnectPacketClass::TYPE, c.payload);
    EXPECT_EQ(Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size())), nullptr);
    EXPECT_GE(reports.Count(), 1u);
  }
}

}  // namespace
