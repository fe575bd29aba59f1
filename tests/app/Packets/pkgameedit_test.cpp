/*
 * Checks the packets a game editor exchanges, with types from 30000 up, by reading them from
 * hand-built bytes. The main test is a table: each row gives a type, a payload and the expected
 * description, and one loop reads the packet, writes it again, compares the bytes and passes it to
 * a session. The other tests look at what the table can't show, namely single fields, stored
 * blocks and payload sizes. Texts travel behind a four-byte size that counts their terminating
 * zero, and a size of 0 means no text bytes follow.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Packets/gameedit/pkgekv.h"
#include "app/Packets/gameedit/pkgeobj.h"
#include "app/Packets/gameedit/pkgespwn.h"
#include "app/Packets/packet_session.h"
#include "gadget_nav_bytes.h"
#include "tests/support/report_capture.h"

namespace gameedit_test {

using namespace gnbytes;

TEST(GameEditorPacketTest, LoginIsByteExact) {
  // The length 8 covers header and payload, and 0x30, 0x75 is 0x7530, or 30000, low byte first.
  const std::vector<uint8_t> bytes = {0x08, 0x00, 0x30, 0x75, 0x03, 0x00, 0x00, 0x00};
  std::unique_ptr<GameEditorLoginPacketClass> login = Read_Back<GameEditorLoginPacketClass>(bytes);
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->EditorProtocolVersion, 3u);
  EXPECT_EQ(Wire_Bytes(*login), bytes);
  EXPECT_EQ(Describe_Of(*login), "GameEditorLogin {EditorProtocolVersion=3}");
  // The largest value shows that the version prints as unsigned; a signed print would give -1.
  login->EditorProtocolVersion = 0xFFFFFFFFu;
  EXPECT_EQ(Describe_Of(*login), "GameEditorLogin {EditorProtocolVersion=4294967295}");
}

// Every editor message read from its wire form, built again to the same bytes, and described.
TEST(GameEditorPacketTest, EveryMessageRoundTripsAndDescribes) {
  // The payload is a four-byte GameID of 12 and a 48-byte block. Each block byte holds its own
  // index, so a shifted or reordered copy would not write back to the same bytes.
  std::vector<uint8_t> move(52, 0);
  move[0] = 12;
  for (int i = 4; i < 52; ++i) move[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  // A clone begins with the same 52 bytes as a move and adds a counted name: 6 is "Probe" plus its
  // zero.
  std::vector<uint8_t> clone = move;
  Put32(clone, 6);
  Put_Text(clone, "Probe");
  std::vector<uint8_t> keys;
  // The three numbers are GameID 5, Subscribe 1 and the key text's size, where 10 is the nine
  // characters of "Hull,Fuel" plus the zero.
  Put32(keys, 5);
  Put32(keys, 1);
  Put32(keys, 10);
  Put_Text(keys, "Hull,Fuel");
  std::vector<uint8_t> no_keys;
  Put32(no_keys, 5);
  Put32(no_keys, 0);
  Put32(no_keys, 0);
  // The text "Hull=3" is carried but not described, so only the byte comparison in the loop covers
  // it.
  std::vector<uint8_t> modify;
  Put32(modify, 77);
  Put32(modify, 7);
  Put_Text(modify, "Hull=3");
  std::vector<uint8_t> templates;
  Put32(templates, 2);
  Put_Bytes(templates, "ab");  // a block without a zero prints its own bytes only
  std::vector<uint8_t> spawn;
  Put32(spawn, 5);
  Put_Text(spawn, "Dock");

  struct Case {
    int16_t type;
    std::vector<uint8_t> payload;
    const char* describe;
  };
  // Types 30005 and 30017 appear twice, with and without their text, because a size of 0 takes a
  // separate path to an empty field. Descriptions of packets without data differ by class: bare
  // name or "{NO DATA}".
  const Case cases[] = {
      {30001, {}, "GameEditorLogout"},
      {30005, keys, "GameEditorRequestKeyValues {GameID=5 Subscribe=yes Keys=Hull,Fuel}"},
      {30005, no_keys, "GameEditorRequestKeyValues {GameID=5 Subscribe=no Keys=}"},
      {30006, {4, 0, 0, 0}, "GameEditorCancelKeyValues {GameID=4}"},
      {30008, modify, "GameEditorModifyKeyValues {GameID=77}"},
      {30009, {0xFF, 0xFF, 0xFF, 0xFF}, "GameEditorDelete {GameID=-1}"},
      {30010, move, "GameEditorMove {GameID=12}"},
      {30012, templates, "GameEditorRequestTemplateList {ab}"},
      {30014, {0, 0, 0, 0}, "GameEditorCreateEmpty {}"},
      {30015, {}, "GameEditorCreateCancel"},
      {30016, {3, 0, 0, 0, 'k', '=', 0}, "GameEditorCreateFinal {k=}"},
      {30017, spawn, "GameEditorRequestSpawnDefaults {SpawnLocationTemplateName=Dock}"},
      {30017, {0, 0, 0, 0}, "GameEditorRequestSpawnDefaults {SpawnLocationTemplateName=}"},
      {30021, clone, "GameEditorClone {GameID=12, NewName=Probe}"},
      {30023, {}, "GameEditorRequestPlanetUnitTypes {NO DATA}"},
      {30025, {2, 0, 0, 0}, "GameEditorRequestPlanetUnitDetails {UnitType=2}"},
      {30027, {}, "GameEditorSaveSector {NO DATA}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.describe);
    const std::vector<uint8_t> bytes = Message_Bytes(c.type, c.payload);
    // The packet is read through the base class, so the type number alone must select the right
    // class; a wrong choice shows in the description.
    std::unique_ptr<PacketClass> packet = Read_Any(bytes);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->Get_Payload_Size(), static_cast<int>(c.payload.size()));
    EXPECT_EQ(Wire_Bytes(*packet), bytes);
    EXPECT_EQ(Describe_Of(*packet), c.describe);
    EXPECT_EQ(packet->Get_Channel(), -1);
    // The client never handles the editor's messages: each is reported and consumed.
    ReportCapture reports;
    PacketSessionClass session;
    EXPECT_TRUE(packet->Process_Packet(&session));
    EXPECT_EQ(reports.Count(), 1u);
  }
}

TEST(GameEditorPacketTest, BlocksAndSizes) {
  std::unique_ptr<GameEditorMovePacketClass> move = Read_Back<GameEditorMovePacketClass>(Message_Bytes(30010, std::vector<uint8_t>(52, 1)));
  ASSERT_NE(move, nullptr);
  // 56 is the 4-byte header plus the 52-byte payload. Index 47 is the last byte of the 48-byte
  // block, so the next check proves it was filled to its end.
  EXPECT_EQ(Wire_Bytes(*move).size(), 56u);
  EXPECT_EQ(move->Transform[47], 1);

  std::unique_ptr<GameEditorRequestKeyValuesPacketClass> no_keys =
      Read_Back<GameEditorRequestKeyValuesPacketClass>(Message_Bytes(30005, std::vector<uint8_t>(12, 0)));
  ASSERT_NE(no_keys, nullptr);
  EXPECT_TRUE(no_keys->Keys.empty());
  EXPECT_EQ(no_keys->Get_Payload_Size(), 12);

  std::unique_ptr<GameEditorRequestSpawnDefaultsPacketClass> spawn =
      Read_Back<GameEditorRequestSpawnDefaultsPacketClass>(Message_Bytes(30017, {0, 0, 0, 0}));
  ASSERT_NE(spawn, nullptr);
  EXPECT_TRUE(spawn->Data.empty());
  EXPECT_EQ(spawn->Get_Payload_Size(), 4);

  std::vector<uint8_t> clone(52, 0);
  Put32(clone, 4);
  Put_Text(clone, "Alt");
  std::unique_ptr<GameEditorClonePacketClass> copy = Read_Back<GameEditorClonePacketClass>(Message_Bytes(30021, clone));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->NewNameSize, 4);
  // The string is built from a bare pointer and stops at the zero kept in NewName, so the stored
  // block must include that zero.
  EXPECT_EQ(std::string(copy->NewName.data()), "Alt");
  // 60 is the 52 fixed bytes, the 4-byte name size and the 4 bytes of "Alt" with its zero.
  EXPECT_EQ(copy->Get_Payload_Size(), 60);
}

}  // namespace gameedit_test
