/*
 * Checks the wire form of group, message-string and aux-data messages byte by byte, and the text
 * each prints when described. A table of golden cases covers the common path, and the other tests
 * take one rule each: who owns a text, what happens without a closing zero, what is too long to
 * send, and how a derived type shows through its base. Most go round the same loop, from object to
 * bytes with Wire_Bytes and back with Read_Back, then compare fields and bytes.
 */
#include "app/Packets/pkauxdata.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sector_golden.h"

namespace {

TEST(AuxDataPacketTest, GoldenMessagesReadBuildDescribeAndDispatch) {
  // Sizes travel as two bytes, low byte first, and count a closing zero when the text has one, so
  // "Join?" gives 6. Flags are the first four data bytes read low byte first: 01 02 03 84 prints
  // as 84030201, and the bytes after them do not count.
  const GoldenCase cases[] = {
      {"group invitation", 29, Cat({{6, 0}, {GROUP_ACTION_INVITE}, Text_Bytes(std::string("Join?\0", 6))}), &Is_Class<GroupPacketClass>,
       "Group_Action {String=Join? Size=6 Type=1}", -2, 0, "group action"},
      {"empty group action", 29, {0, 0, 4}, &Is_Class<GroupPacketClass>, "Group_Action {String= Size=0 Type=4}", -2, 0,
       "group action"},
      {"message string", 28, Cat({{3, 0}, {17}, Text_Bytes(std::string("hi\0", 3))}), &Is_Class<MessageStringPacketClass>,
       "Message_String {String=hi Size=3 Color=17}", -2, 0, "message string"},
      {"aux data of 10 bytes", 26, Cat({LE32({42}), {10, 0}, {0x01, 0x02, 0x03, 0x84, 5, 6, 7, 8, 9, 10}}),
       &Is_Class<AuxDataPacketClass>, "Aux_Data {GameID=42 Size=10 Flags=84030201}", -1, 0, "aux data"},
      {"player-variable aux data", 27, Cat({LE32({0}), {5, 0}, {0, 1, 0, 0, 0}}),
       &Is_Class<AuxDataPlayerVarPacketClass>, "PlayerVar_Aux_Data {GameID=0 Size=5 Flags=100}", -1, 0,
       "player var aux data"},
      // Shorter data than a flags word: only the bytes the data has.
      {"aux data of 2 bytes", 26, Cat({LE32({42}), {2, 0}, {0xAB, 0xCD}}), &Is_Class<AuxDataPacketClass>,
       "Aux_Data {GameID=42 Size=2 Flags=cdab}", -1, 0, "aux data"},
      {"empty aux data", 26, Cat({LE32({42}), {0, 0}}), &Is_Class<AuxDataPacketClass>,
       "Aux_Data {GameID=42 Size=0 Flags=0}", -1, 0, "aux data"},
  };
  for (const GoldenCase& c : cases) Expect_Golden(c);
}

TEST(AuxDataPacketTest, MessageStringBorrowsTheCallersText) {
  const char text[] = "abc";
  {
    // Size counts the closing zero, so "abc" gives 4. The payload is 2 bytes of size, 1 of color
    // and 4 of text, which makes 7.
    MessageStringPacketClass line(5, text);
    EXPECT_EQ(line.Size, 4);
    EXPECT_EQ(line.String, text);
    EXPECT_FALSE(line.Owns_String());
    EXPECT_EQ(line.Get_Payload_Size(), 7);
    const std::vector<uint8_t> bytes = Wire_Bytes(line);
    // The first two bytes are the whole length, 4 of header plus 7 of payload, and 0x1C is type
    // 28.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x0B, 0x00, 0x1C, 0x00, 4, 0, 5, 'a', 'b', 'c', 0}));
    std::unique_ptr<MessageStringPacketClass> back = Read_Back<MessageStringPacketClass>(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->Owns_String());
    EXPECT_NE(back->String, text);
    EXPECT_STREQ(back->String, "abc");
    EXPECT_EQ(back->Color, 5);
  }
  EXPECT_STREQ(text, "abc");  // the caller's text stays the caller's
  // A null text still travels as a lone zero with size 1, so the whole message is 4 + 2 + 1 + 1 =
  // 8 bytes.
  MessageStringPacketClass empty(1, nullptr);
  EXPECT_EQ(Wire_Bytes(empty), (std::vector<uint8_t>{0x08, 0x00, 0x1C, 0x00, 1, 0, 1, 0}));
}

// A received text without its zero still ends, and a text longer than one message cannot be sent.
TEST(AuxDataPacketTest, MessageStringTextsAlwaysEndAndOversizedOnesAreNotBuilt) {
  std::unique_ptr<MessageStringPacketClass> bare =
      Read_Back<MessageStringPacketClass>(Message_Bytes(28, Cat({{2, 0}, {3}, Text_Bytes("ok")})));
  ASSERT_NE(bare, nullptr);
  EXPECT_STREQ(bare->String, "ok");
  // The zero added in memory must not reach Size, or the message would grow when sent on.
  EXPECT_EQ(Wire_Bytes(*bare), Message_Bytes(28, Cat({{2, 0}, {3}, Text_Bytes("ok")})));

  const std::string huge(40000, 'x');
  ReportCapture reports;
  MessageStringPacketClass line(1, huge.c_str());
  // Size -1 marks a text refused in the constructor; building then yields no raw packet and leaves
  // a report.
  EXPECT_EQ(line.Size, -1);
  EXPECT_EQ(line.Build_Raw_Packet(), nullptr);
  EXPECT_GE(reports.Count(), 1u);
}

TEST(AuxDataPacketTest, LongGroupTextTravelsWholeAndDescribesShortened) {
  std::string text(200, 'g');
  // The odd letter sits beyond the 127 characters that Describe prints, so the comparison of the
  // whole text also proves the order of its tail.
  text[150] = 'h';
  const std::vector<uint8_t> bytes = Message_Bytes(29, Cat({{200, 0}, {1}, Text_Bytes(text)}));
  std::unique_ptr<GroupPacketClass> group = Read_Back<GroupPacketClass>(bytes);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(std::string(group->String.begin(), group->String.end()), text);
  EXPECT_EQ(Wire_Bytes(*group), bytes);
  char line[512];
  group->Describe(line, sizeof line);
  EXPECT_EQ(std::string(line), "Group_Action {String=" + std::string(127, 'g') + " Size=200 Type=1}");
}

TEST(AuxDataPacketTest, PlayerVarFormKeepsItsOwnTypeAndName) {
  std::unique_ptr<AuxDataPlayerVarPacketClass> vars =
      Read_Back<AuxDataPlayerVarPacketClass>(Message_Bytes(27, Cat({LE32({3}), {1, 0}, {9}})));
  ASSERT_NE(vars, nullptr);
  // Type, name and bytes are asked for through the base, so they hold only if the derived type's
  // overrides answer.
  AuxDataPacketClass& as_base = *vars;
  EXPECT_EQ(as_base.Get_Type(), 27);
  EXPECT_STREQ(as_base.Get_Name(), "PlayerVar_Aux_Data");
  EXPECT_EQ(Wire_Bytes(as_base)[2], 27);
  as_base.Channel = 6;
  std::unique_ptr<RawPacketClass> raw = as_base.Build_Raw_Packet();
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->Channel, 6);
}

}  // namespace
