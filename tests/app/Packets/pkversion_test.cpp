/*
 * Checks the version exchange and the character-slot requests byte by byte, then where received
 * ones go. The small messages have their whole wire form written out; the 513-byte create request
 * is checked by region, with its two embedded records compared to what Written_Bytes gives for the
 * same objects. Reading is not a pure inverse of building for that request, since the received
 * account name is lowered. The last test shows the split in dispatch: the response reaches the
 * session, while the requests are reported and consumed.
 */
#include "app/Packets/pkversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "packet_bytes.h"
#include "session_recorder.h"
#include "tests/support/record_bytes.h"
#include "tests/support/report_capture.h"

namespace {

TEST(VersionPacketTest, GoldenFormsReadBack) {
  VersionRequestPacketClass request(1, 2);
  const std::vector<uint8_t> request_bytes = Wire_Bytes(request);
  // The request's numbers are big-endian, whereas the response below sends its status
  // little-endian, so the two cannot share one expected pattern.
  EXPECT_EQ(request_bytes, (std::vector<uint8_t>{0x0C, 0x00, 0x00, 0x00, 0, 0, 0, 1, 0, 0, 0, 2}));
  std::unique_ptr<VersionRequestPacketClass> request_back = Read_Back<VersionRequestPacketClass>(request_bytes);
  ASSERT_NE(request_back, nullptr);
  EXPECT_EQ(request_back->Major, 1);
  EXPECT_EQ(request_back->Minor, 2);

  VersionResponsePacketClass response(1);
  const std::vector<uint8_t> response_bytes = Wire_Bytes(response);
  EXPECT_EQ(response_bytes, (std::vector<uint8_t>{0x08, 0x00, 0x01, 0x00, 0x01, 0, 0, 0}));
  std::unique_ptr<VersionResponsePacketClass> response_back = Read_Back<VersionResponsePacketClass>(response_bytes);
  ASSERT_NE(response_back, nullptr);
  EXPECT_EQ(response_back->Status, 1);
  char text[64];
  response_back->Describe(text, sizeof text);
  EXPECT_STREQ(text, "VersionResponse { Status=1 }");
}

TEST(VersionPacketTest, SlotRequestsAreByteExact) {
  GlobalTicketRequestPacketClass ticket(3);
  // The slot is a big-endian 32-bit number after type 0x69, which is 105; the deletion differs
  // only in its type, 108, and its slot.
  EXPECT_EQ(Wire_Bytes(ticket), (std::vector<uint8_t>{0x08, 0x00, 0x69, 0x00, 0, 0, 0, 3}));
  GlobalDeleteCharacterPacketClass deletion(2);
  const std::vector<uint8_t> bytes = Wire_Bytes(deletion);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x08, 0x00, 0x6C, 0x00, 0, 0, 0, 2}));
  std::unique_ptr<GlobalDeleteCharacterPacketClass> back = Read_Back<GlobalDeleteCharacterPacketClass>(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->CharacterSlot, 2);
  char text[64];
  ticket.Describe(text, sizeof text);
  EXPECT_STREQ(text, "Global Ticket Request");
  back->Describe(text, sizeof text);
  EXPECT_STREQ(text, "Global Delete Character");
}

TEST(VersionPacketTest, CreateRequestCarriesBothRecords) {
  AvatarDescClass desc;
  desc.race = 2;
  desc.hair_num = 5;
  std::strcpy(desc.avatar_first_name, "Vell");
  ShipCustomizationClass ship;
  // Seventy characters are more than the name field keeps, so this also tests the cut.
  const std::string long_name(70, 'n');
  GlobalCreateCharacterPacketClass create(7, 4, long_name.c_str(), &desc, ship, true);
  const std::vector<uint8_t> bytes = Wire_Bytes(create);
  // The header takes 4 bytes, three numbers 12, the name 65, the avatar record 239, and the ship
  // record has the remaining 193. The total, 0x0201, gives the first two bytes 01 02.
  ASSERT_EQ(bytes.size(), 513u);
  EXPECT_EQ(bytes[0], 0x01);  // the header announces 513 bytes, exactly what is sent
  EXPECT_EQ(bytes[1], 0x02);
  EXPECT_EQ(bytes[2], 109);
  // Galaxy 7, slot 4 and the tutorial flag, each big-endian; the bool true travels as a 32-bit 1.
  const std::vector<uint8_t> head = {0, 0, 0, 7, 0, 0, 0, 4, 0, 0, 0, 1};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin() + 4));
  // The name field: the first 64 characters and a zero.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(bytes[16 + i], 'n');
  EXPECT_EQ(bytes[16 + 64], 0);
  // The name field runs from 16 to 80, so the avatar record starts at 81 and the ship record at 81
  // + 239 = 320. A change in either record's written size moves these offsets and the total.
  const std::vector<uint8_t> desc_bytes = Written_Bytes(desc, 1024);
  const std::vector<uint8_t> ship_bytes = Written_Bytes(ship, 1024);
  EXPECT_TRUE(std::equal(desc_bytes.begin(), desc_bytes.end(), bytes.begin() + 81));
  EXPECT_TRUE(std::equal(ship_bytes.begin(), ship_bytes.end(), bytes.begin() + 81 + 239));

  std::unique_ptr<GlobalCreateCharacterPacketClass> back = Read_Back<GlobalCreateCharacterPacketClass>(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GalaxyID, 7);
  EXPECT_EQ(back->CharacterSlot, 4);
  EXPECT_EQ(back->SkipTutorial, 1);
  EXPECT_EQ(std::string(back->AccountName), std::string(64, 'n'));
  EXPECT_EQ(back->AvatarDesc.race, 2);
  EXPECT_EQ(back->AvatarDesc.hair_num, 5);
  EXPECT_STREQ(back->AvatarDesc.avatar_first_name, "Vell");
}

TEST(VersionPacketTest, CreateRequestLowersTheReceivedName) {
  ShipCustomizationClass ship;
  GlobalCreateCharacterPacketClass create(0, 0, "AbC", nullptr, ship, false);
  // The bytes are kept modifiable because the name field is overwritten below for the second read.
  std::vector<uint8_t> bytes = Wire_Bytes(create);
  std::unique_ptr<GlobalCreateCharacterPacketClass> back = Read_Back<GlobalCreateCharacterPacketClass>(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->AccountName, "abc");
  EXPECT_EQ(back->SkipTutorial, 0);

  // A name field with no zero in its 65 bytes ends there.
  for (int i = 0; i < 65; ++i) bytes[16 + i] = 'Q';
  // All 65 characters come back, so the receiving member needs room for 66 to close the string
  // itself.
  back = Read_Back<GlobalCreateCharacterPacketClass>(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::string(back->AccountName), std::string(65, 'q'));
}

TEST(VersionPacketTest, CreateRequestWithoutDescriptionSendsTheDefault) {
  ShipCustomizationClass ship;
  // A null description is accepted: the packet then carries the same bytes as a newly constructed
  // AvatarDescClass.
  GlobalCreateCharacterPacketClass create(1, 1, "a", nullptr, ship, false);
  AvatarDescClass fresh;
  const std::vector<uint8_t> bytes = Wire_Bytes(create);
  const std::vector<uint8_t> desc_bytes = Written_Bytes(fresh, 1024);
  ASSERT_EQ(bytes.size(), 513u);
  EXPECT_TRUE(std::equal(desc_bytes.begin(), desc_bytes.end(), bytes.begin() + 81));
}

TEST(VersionPacketTest, ResponseGoesToTheSessionAndRequestsAreDropped) {
  SessionRecorder session;
  VersionResponsePacketClass response(2);
  EXPECT_TRUE(response.Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"version 2"});
  {
    ReportCapture reports;
    // Without a session the response is reported and still returns true, so the caller treats it
    // as handled. The block ends this capture before the loop below starts its own.
    EXPECT_TRUE(response.Process_Packet(nullptr));
    EXPECT_TRUE(reports.Has("!task"));
  }
  ShipCustomizationClass ship;
  VersionRequestPacketClass request(1, 0);
  GlobalTicketRequestPacketClass ticket(0);
  GlobalDeleteCharacterPacketClass deletion(0);
  GlobalCreateCharacterPacketClass create(0, 0, "x", nullptr, ship, false);
  for (PacketClass* p : std::vector<PacketClass*>{&request, &ticket, &deletion, &create}) {
    // A new capture for each packet makes the count of 1 apply to that packet alone.
    ReportCapture reports;
    EXPECT_TRUE(p->Process_Packet(&session));
    EXPECT_EQ(reports.Count(), 1u);
    EXPECT_TRUE(reports.Contains("clientstub.cpp"));
  }
  // The only call recorded is still the response's, which shows that none of the four requests
  // reached the session.
  EXPECT_EQ(session.Calls.size(), 1u);
}

}  // namespace
