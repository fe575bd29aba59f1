/*
 * Checks the gadget and fire packets by comparing raw bytes in both directions. A packet is turned
 * into wire bytes or read from hand-written ones, then its fields, its printed description and its
 * handling by a session are checked. On the wire a packet starts with a two-byte total length,
 * which counts the header itself, and a two-byte type, both low byte first. GadgetRecorder keeps
 * what reached the session, while ReportCapture counts the reports left by packets the client
 * drops.
 */
#include "app/Packets/pkgadget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Packets/packet_session.h"
#include "gadget_nav_bytes.h"
#include "tests/support/report_capture.h"

namespace gadget_test {

using namespace gnbytes;

// Overrides the gadget handler so that a delivered packet leaves a line such as "Ship01 33"; an
// empty Calls then proves that nothing was delivered.
struct GadgetRecorder : PacketSessionClass {
  void On_Gadget(const GadgetPacketClass& m) override {
    Calls.push_back(m.Get_Gadget_Name() + " " + std::to_string(m.Function));
  }
  std::vector<std::string> Calls;
};

TEST(GadgetPacketTest, RequestForOkIsByteExact) {
  RequestGadgetPacketClass request(7, RequestGadgetPacketClass::FUNCTION_TOOLTIP, "OK");
  EXPECT_EQ(request.Size, 3);
  const std::vector<uint8_t> wire = Wire_Bytes(request);
  // 17 is 4 header bytes plus 13 of payload: Size 3, Function 16, the name with its zero, and
  // PlayerID 7. PlayerID comes after the name, so its offset moves with Size.
  EXPECT_EQ(wire, (std::vector<uint8_t>{17, 0, 99, 0, 0x03, 0x00, 0x10, 0, 0, 0, 0x4F, 0x4B, 0x00, 7, 0, 0, 0}));
  EXPECT_EQ(request.Get_Channel(), -2);

  std::unique_ptr<RequestGadgetPacketClass> back = Read_Back<RequestGadgetPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Get_Gadget_Name(), "OK");
  EXPECT_EQ(back->Size, 3);
  EXPECT_EQ(back->Function, 16);
  EXPECT_EQ(back->PlayerID, 7);
  EXPECT_EQ(Describe_Of(*back), "Request Gadget Control {Name=OK Size=3 Function=16}");
  // The client never receives a request: it is reported and consumed.
  ReportCapture reports;
  GadgetRecorder session;
  EXPECT_TRUE(back->Process_Packet(&session));
  EXPECT_TRUE(session.Calls.empty());
  EXPECT_EQ(reports.Count(), 1u);
}

TEST(GadgetPacketTest, ReceivedGadgetGoesToTheSession) {
  struct Case {
    const char* name;
    std::vector<uint8_t> payload;
    std::string gadget;
    int32_t function;
  };
  // An empty name has Size 0 and no bytes, not even a zero, and is recorded as " 4" with a leading
  // space. "Ship01" has Size 7 because its zero is counted.
  const Case cases[] = {
      {"empty name", {0, 0, 4, 0, 0, 0}, "", 4},
      {"named", {7, 0, 33, 0, 0, 0, 'S', 'h', 'i', 'p', '0', '1', 0}, "Ship01", 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = Message_Bytes(GadgetPacketClass::TYPE, c.payload);
    std::unique_ptr<GadgetPacketClass> gadget = Read_Back<GadgetPacketClass>(bytes);
    ASSERT_NE(gadget, nullptr);
    EXPECT_EQ(gadget->Get_Payload_Size(), static_cast<int>(c.payload.size()));
    EXPECT_EQ(Wire_Bytes(*gadget), bytes);
    GadgetRecorder session;
    EXPECT_TRUE(gadget->Process_Packet(&session));
    EXPECT_EQ(session.Calls, std::vector<std::string>{c.gadget + " " + std::to_string(c.function)});
  }
}

TEST(GadgetPacketTest, DescribeShowsAtMost127CharactersOfTheName) {
  const std::string long_name(200, 'g');
  std::vector<uint8_t> payload;
  // 201 is the 200 letters plus the zero. The description still shows this full Size although the
  // printed name is cut.
  Put16(payload, 201);
  Put32(payload, 1);
  Put_Text(payload, long_name);
  std::unique_ptr<GadgetPacketClass> gadget = Read_Back<GadgetPacketClass>(Message_Bytes(98, payload));
  ASSERT_NE(gadget, nullptr);
  EXPECT_EQ(Describe_Of(*gadget), "Gadget Control {Name=" + std::string(127, 'g') + " Size=201 Function=1}");

  // A name that came without its zero prints its own bytes and nothing past them.
  gadget = Read_Back<GadgetPacketClass>(Message_Bytes(98, {2, 0, 1, 0, 0, 0, 'a', 'b'}));
  ASSERT_NE(gadget, nullptr);
  EXPECT_EQ(gadget->Get_Gadget_Name(), "ab");
  EXPECT_EQ(Describe_Of(*gadget), "Gadget Control {Name=ab Size=2 Function=1}");
}

TEST(GadgetPacketTest, FireTwinsShareTheirFormAndDifferInIdentity) {
  FirePacketClass fire(9, -1);
  const std::vector<uint8_t> wire = Wire_Bytes(fire);
  // The first 9 is the packet length and the second is the GameID. Slot is one signed byte, so -1
  // becomes 0xFF.
  EXPECT_EQ(wire, (std::vector<uint8_t>{9, 0, 20, 0, 9, 0, 0, 0, 0xFF}));
  EXPECT_EQ(fire.Get_Priority(), 127);
  EXPECT_EQ(fire.Get_Channel(), -1);
  EXPECT_TRUE(fire.Get_Fire_Flag());
  EXPECT_EQ(Describe_Of(fire), "Fire {GameID=9 Slot=-1}");

  // The same bytes as type 21 are read by the fire reader and become the equipped twin.
  std::vector<uint8_t> equipped_wire = wire;
  // Byte 2 is the low byte of the type, so this one change selects the other class while length
  // and payload stay valid.
  equipped_wire[2] = 21;
  std::unique_ptr<PacketClass> packet = Read_Any(equipped_wire);
  ASSERT_NE(packet, nullptr);
  auto* equipped = dynamic_cast<FireEquippedPacketClass*>(packet.get());
  ASSERT_NE(equipped, nullptr);
  EXPECT_EQ(equipped->Get_Type(), 21);
  EXPECT_STREQ(equipped->Get_Name(), "FireEquipped");
  EXPECT_FALSE(equipped->Get_Fire_Flag());
  EXPECT_EQ(equipped->Slot, -1);
  EXPECT_EQ(equipped->Get_Priority(), 127);
  EXPECT_EQ(Describe_Of(*equipped), "FireEquipped {GameID=9 Slot=-1}");
  EXPECT_EQ(Wire_Bytes(*equipped), equipped_wire);

  // {1, 2, 0, 0} read low byte first is 0x201, or 513; the unequal bytes would expose a swapped
  // order.
  std::unique_ptr<FirePacketClass> fire_back = Read_Back<FirePacketClass>(Message_Bytes(20, {1, 2, 0, 0, 4}));
  ASSERT_NE(fire_back, nullptr);
  EXPECT_EQ(fire_back->GameID, 0x201);
  EXPECT_EQ(fire_back->Slot, 4);
  EXPECT_EQ(dynamic_cast<FireEquippedPacketClass*>(fire_back.get()), nullptr);

  ReportCapture reports;
  PacketSessionClass session;
  EXPECT_TRUE(fire_back->Process_Packet(&session));
  EXPECT_TRUE(equipped->Process_Packet(&session));
  EXPECT_EQ(reports.Count(), 2u);
}

}  // namespace gadget_test
