/*
 * Checks the starbase, mode, skill string and attachment messages. Golden cases give the payload
 * bytes and the text expected from each packet, and a shared helper runs them. The other tests
 * cover what such a table does not show: the byte order that the sending constructors produce, and
 * the attachment's big-endian fields and settable channel.
 */
#include "app/Packets/pkstarbase.h"

#include <gtest/gtest.h>

#include <vector>

#include "sector_golden.h"

namespace {

TEST(StarbasePacketTest, GoldenMessagesReadBuildDescribeAndDispatch) {
  // Unknown values must still give a text: exit mode 3 prints as InvalidSectorType and mode 9 as
  // Unknown. The mode messages expect 127 where the other cases expect 0. The attachment payload
  // is the only one here written high byte first.
  const GoldenCase cases[] = {
      {"skill strings", 77, LE32({7, 2}), &Is_Class<RequestSkillStringsPacketClass>,
       "Request_Skill_Strinsg {PlayerID=7 Request=2}", -1, 0, nullptr},
      {"starbase request", 74, Cat({LE32({7, 1200}), {3}}), &Is_Class<StarbaseRequestPacketClass>,
       "Starbase_Request {PlayerID=7 StarbaseID=1200 Action=3}", -1, 0, nullptr},
      {"starbase set", 75, Cat({LE32({5}), {2, 1}}), &Is_Class<StarbaseSetPacketClass>,
       "Starbase_Set {StarbaseID=5 Action=2 ExitMode=SectorPlanet}", -1, 0, "starbase set"},
      {"starbase set, unknown exit", 75, Cat({LE32({5}), {2, 3}}), &Is_Class<StarbaseSetPacketClass>,
       "Starbase_Set {StarbaseID=5 Action=2 ExitMode=InvalidSectorType}", -1, 0, "starbase set"},
      {"starbase tow", 76, LE32({1, 2, 3, 10, 20, 30}), &Is_Class<StarbaseTowPacketClass>,
       "Starbase Tow {StarbaseID1=1) {StarbaseID2=2) {StarbaseID3=3) (TowCost1=10) (TowCost2=20) (TowCost3=30)", -1,
       0, "starbase tow"},
      {"mode request", 71, LE32({7, 1}), &Is_Class<ModeRequestPacketClass>, "Mode Request {Mode=Resource}", -1, 127,
       nullptr},
      {"mode change", 72, LE32({7, 0}), &Is_Class<ModeChangePacketClass>, "Mode Request {Mode=Cockpit}", -1, 127,
       "mode change"},
      {"mode change, unknown mode", 72, LE32({7, 9}), &Is_Class<ModeChangePacketClass>, "Mode Request {Mode=Unknown}",
       -1, 127, "mode change"},
      {"attachment", 70, {0, 0, 0, 10, 0, 0, 0, 11, 0, 0, 0, 2}, &Is_Class<CreateAttachmentPacketClass>,
       "Create Attachment { Parent_ID=10 Child_ID=11 }", -1, 0, "attachment"},
  };
  for (const GoldenCase& c : cases) Expect_Golden(c);
}

TEST(StarbasePacketTest, SendingConstructorsWriteTheWireOrder) {
  // Given as player, action, starbase; sent as player, starbase, action.
  StarbaseRequestPacketClass request(7, 3, 1200);
  // The first two bytes are the total size with the header, 4 + 9 = 13, and the next two the type,
  // 0x4A or 74. Starbase 1200 is 0x04B0, sent as B0 04 00 00, and the action takes a single byte
  // at the end.
  EXPECT_EQ(Wire_Bytes(request), (std::vector<uint8_t>{0x0D, 0x00, 0x4A, 0x00, 7, 0, 0, 0, 0xB0, 0x04, 0, 0, 3}));
  ModeRequestPacketClass mode(9, MODE_RESOURCE);
  EXPECT_EQ(Wire_Bytes(mode), (std::vector<uint8_t>{0x0C, 0x00, 0x47, 0x00, 9, 0, 0, 0, 1, 0, 0, 0}));
  RequestSkillStringsPacketClass skills(-1, 4);
  EXPECT_EQ(Wire_Bytes(skills), (std::vector<uint8_t>{0x0C, 0x00, 0x4D, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0}));
}

// The values tell the byte orders apart: 0 0 1 0 is 256 when read high byte first, but would be
// 65536 the other way round. The last field is signed, so FF FF FF FE is -2.
TEST(StarbasePacketTest, AttachmentFieldsAreBigEndianAndItsChannelIsTheSenders) {
  std::unique_ptr<CreateAttachmentPacketClass> attach =
      Read_Back<CreateAttachmentPacketClass>(Message_Bytes(70, {0x01, 0x02, 0x03, 0x04, 0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFE}));
  ASSERT_NE(attach, nullptr);
  EXPECT_EQ(attach->Parent_ID, 0x01020304);
  EXPECT_EQ(attach->Child_ID, 256);
  EXPECT_EQ(attach->MountSlot, -2);
  EXPECT_EQ(attach->Get_Channel(), -1);
  // The channel is not part of the payload. It starts at -1, and a value set before building is
  // passed on to the raw packet.
  attach->Channel = 4;
  std::unique_ptr<RawPacketClass> raw = attach->Build_Raw_Packet();
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->Channel, 4);
}

}  // namespace
