/*
 * Checks the mission, manufacturing, refinery and petition messages. A table takes the fixed-size
 * requests through build, byte comparison, reading back and describing, and confirms that
 * processing one on the client just makes a report. The other tests cover the mode names, the slot
 * and selection messages, and the petition with its variable texts. Most of the numbers travel
 * most significant byte first, but the refinery item and the petition use the opposite order.
 */
#include "app/Packets/pkmanufacture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "item_sound_recorder.h"
#include "packet_bytes.h"
#include "tests/support/report_capture.h"

namespace {

// The client's requests: each built, compared byte for byte, read back and described.
TEST(ManufacturePacketTest, RequestsAreByteExactAndReadBack) {
  // 0x0102 has two different low bytes, so a wrong byte order would show; it is described as 258.
  MissionForfeitPacketClass forfeit(7, 0x0102);
  MissionDismissPacketClass dismiss(7, 9);
  ManufactureCategoryRequestPacketClass category_request(7, 2);
  ManufactureCategoryPacketClass category(7, 301);
  ManufactureSetItemPacketClass set_item(7, 1);
  RefinerySetItemPacketClass refinery(7, 1);
  ManufactureActionPacketClass action(7, 1);
  // The table borrows pointers to the packets above, which therefore have to outlive the loop.
  struct Case {
    PacketClass* message;
    std::vector<uint8_t> wire;
    const char* describe;
  };
  // Types 113 and 114 have the same size and nearly the same text; the type number and the last
  // field tell them apart. 301 travels as 0x012D.
  const Case cases[] = {
      {&forfeit, Message_Bytes(120, {0, 0, 0, 7, 0, 0, 1, 2}),
       "Mission Forfeit request {playerid=7} Internal Mission ID = 258"},
      {&dismiss, Message_Bytes(121, {0, 0, 0, 7, 0, 0, 0, 9}),
       "Mission Dismiss request {playerid=7} Internal Mission ID = 9"},
      {&category_request, Message_Bytes(113, {0, 0, 0, 7, 0, 0, 0, 2}),
       "Manufacture Item Category request {player=7} Mode = Analyze"},
      {&category, Message_Bytes(114, {0, 0, 0, 7, 0, 0, 0x01, 0x2D}),
       "Manufacture Item Category request {player=7} Category = 301"},
      // The manufacturing item travels most significant byte first, the refinery's least first.
      {&set_item, Message_Bytes(115, {0, 0, 0, 7, 0, 0, 0, 1}), "Manufacture Set ItemID {player=7} ItemID = 1"},
      {&refinery, Message_Bytes(116, {7, 0, 0, 0, 1, 0, 0, 0}), "Refinery Set ItemID {player=7} ItemID = 1"},
      {&action, Message_Bytes(118, {0, 0, 0, 7, 0, 0, 0, 1}), "Manufacture Action {player=7} ActionID = 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.describe);
    EXPECT_EQ(Wire_Bytes(*c.message), c.wire);
    EXPECT_EQ(Describe_Line(*c.message), c.describe);
    std::unique_ptr<PacketClass> back = Packet_From_Bytes(c.wire.data(), static_cast<int>(c.wire.size()));
    ASSERT_NE(back, nullptr);
    // Compares the real classes behind the base pointers, so a factory entry that made a sibling
    // with the same layout would be caught.
    EXPECT_EQ(typeid(*back), typeid(*c.message));
    EXPECT_EQ(Describe_Line(*back), c.describe);
    EXPECT_EQ(Wire_Bytes(*back), c.wire);
    // The client never expects them back.
    ReportCapture reports;
    EXPECT_TRUE(back->Process_Packet(nullptr));
    EXPECT_TRUE(reports.Contains("clientstub.cpp"));
  }
}

TEST(ManufacturePacketTest, ModesOutsideOneToThreeDescribeAsError) {
  // 0 and 4 sit just outside the named range, and -1 covers negative values.
  for (int32_t mode : {0, 4, -1}) {
    ManufactureCategoryRequestPacketClass request(1, mode);
    // A new capture per mode, so each describe call must account for exactly one report.
    ReportCapture reports;
    EXPECT_EQ(Describe_Line(request), "Manufacture Item Category request {player=1} Mode = error");
    EXPECT_EQ(reports.Count(), 1u);
  }
  ManufactureCategoryRequestPacketClass dismantle(1, 3);
  EXPECT_EQ(Describe_Line(dismantle), "Manufacture Item Category request {player=1} Mode = Dismantle");
}

TEST(ManufacturePacketTest, SlotAndSelectionMessagesRoundTrip) {
  // Player, cargo slot and vault slot, four bytes each. The four FF bytes are a vault slot of -1
  // and must be described as signed.
  const std::vector<uint8_t> slot_wire = Message_Bytes(117, {0, 0, 0, 7, 0, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0xFF});
  std::unique_ptr<ManufactureSetSlotPacketClass> slot = Read_Back<ManufactureSetSlotPacketClass>(slot_wire);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(Wire_Bytes(*slot), slot_wire);
  EXPECT_EQ(Describe_Line(*slot), "Manufacture Set SlotID {player=7} CargoSlotID = 3 VaultSlotID = -1");

  // 0x1001 is 4097, with the most significant byte first.
  const std::vector<uint8_t> set_wire = Message_Bytes(119, {0, 0, 0x10, 0x01});
  std::unique_ptr<ManufactureSetPacketClass> set = Read_Back<ManufactureSetPacketClass>(set_wire);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->ManufactureID, 0x1001);
  EXPECT_EQ(Wire_Bytes(*set), set_wire);
  EXPECT_EQ(Describe_Line(*set), "Manufacture Set ManufactureID = 4097");
  // Unlike the requests, this message is meant for the client, so a session call is expected in
  // place of a report.
  ItemSoundRecorder session;
  EXPECT_TRUE(set->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"manufacture set 4097"});
}

TEST(ManufacturePacketTest, PetitionCarriesItsThreeTexts) {
  // Missing texts: "Error", "Error" and the empty text.
  PetitionStuckPacketClass blank(5, 6, nullptr, nullptr, nullptr);
  // Two numbers take 8 bytes, "Error" with its zero takes 6 bytes twice, and the empty list is one
  // zero: 21 in all.
  EXPECT_EQ(blank.Get_Payload_Size(), 21);
  EXPECT_EQ(Wire_Bytes(blank), Message_Bytes(122, {5, 0, 0, 0, 6, 0, 0, 0, 'E', 'r', 'r', 'o', 'r', 0, 'E', 'r', 'r',
                                                   'o', 'r', 0, 0}));
  EXPECT_EQ(Describe_Line(blank),
            "PetitionStuck {GameID=5 Category=6 Subject = Error Complaint = Error PlayerList = }");

  // A long subject is sent whole; only the describe line cuts it at 20 characters.
  const std::string subject = "Stuck inside the hangar wall of Kessa station";
  std::string owned_complaint = "cannot move";
  PetitionStuckPacketClass petition(1, 2, subject.c_str(), owned_complaint.c_str(), "Ayla,Bren");
  owned_complaint[0] = 'X';  // the message keeps its own copy
  // The subject's characters, 11 for the complaint, 9 for the player list, then 8 bytes of numbers
  // and 3 ending zeros.
  EXPECT_EQ(petition.Get_Payload_Size(), static_cast<int32_t>(subject.size() + 11 + 9 + 11));
  std::unique_ptr<PetitionStuckPacketClass> back = Read_Back<PetitionStuckPacketClass>(Wire_Bytes(petition));
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->Get_Subject(), subject.c_str());
  EXPECT_STREQ(back->Get_Complaint(), "cannot move");
  EXPECT_STREQ(back->Get_Player_List(), "Ayla,Bren");
  // The constructor's second number is stored in SecondGameID and appears as Category in the
  // describe line.
  EXPECT_EQ(back->SecondGameID, 2);
  EXPECT_EQ(Describe_Line(*back),
            "PetitionStuck {GameID=1 Category=2 Subject = Stuck inside the han Complaint = cannot move "
            "PlayerList = Ayla,Bren}");
}

}  // namespace
