/*
 * Exercises the dialog, broadcast, client ship, version request and transform change messages. A
 * table of golden payloads is handed to a shared checker, and the later tests look closer at the
 * texts: how they travel, how they are printed, and when a message is refused. The rule behind
 * them is that Size counts the bytes of the text, including any zero among them, and must agree
 * with it when the message is built.
 */
#include "app/Packets/pkdialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sector_golden.h"

namespace {

TEST(DialogPacketTest, GoldenMessagesReadBuildDescribeAndDispatch) {
  // Dialog and broadcast both begin with a two-byte Size, low byte first, but then differ. A
  // dialog puts its four-byte Type, low byte first, before the text; a broadcast puts a four-byte
  // number, high byte first, after it. The transform change carries two integers and ten floats:
  // three for position, four for orientation and three for velocity.
  const GoldenCase cases[] = {
      {"broadcast", 94, Cat({{5, 0}, Text_Bytes("hello"), {0, 0, 1, 0}}), &Is_Class<BroadcastPacketClass>,
       "Broadcast_Packet {String=hello Size=5}", -1, 0, nullptr},
      {"dialog", 93, Cat({{3, 0}, LE32({1}), Text_Bytes("Go?")}), &Is_Class<DialogPacketClass>,
       "Dialog_Packet {String=Go? Size=3 Type=1}", -2, 0, "dialog"},
      {"empty dialog", 93, Cat({{0, 0}, LE32({0})}), &Is_Class<DialogPacketClass>,
       "Dialog_Packet {String= Size=0 Type=0}", -2, 0, "dialog"},
      {"client ship", 67, LE32({4711}), &Is_Class<ClientShipPacketClass>, "Client_Ship {ShipID=4711}", -1, 0,
       "client ship"},
      {"version request", 65, {}, &Is_Class<RequestVersionPacketClass>, "Request_Version", -1, 127, nullptr},
      {"transform change", 63,
       Cat({LE32({3, 9}), LEF({1.5f, -2.0f, 0.25f, 0.0f, 0.0f, 0.0f, 1.0f, 10.0f, 0.0f, -10.0f})}),
       &Is_Class<RequestTransformChangePacketClass>,
       "Request_Transform_Change {PlayerID=3 GameID=9 Position={1.500000 -2.000000 0.250000} "
       "Orientation={0.000000 0.000000 0.000000 1.000000} Velocity={10.000000 0.000000 -10.000000}}",
       -1, 0, nullptr},
  };
  for (const GoldenCase& c : cases) Expect_Golden(c);
}

TEST(DialogPacketTest, VersionRequestIsTheHeaderAlone) {
  RequestVersionPacketClass request;
  std::unique_ptr<RawPacketClass> raw = request.Build_Raw_Packet();
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->Header.Size, 4);
  EXPECT_EQ(raw->Payload.Get_Size(), 0);
  // With no payload the size field counts just the header itself, 4, and 0x41 is type 65.
  EXPECT_EQ(Wire_Bytes(*raw), (std::vector<uint8_t>{0x04, 0x00, 0x41, 0x00}));
}

// Long texts and texts with a zero inside travel whole; the describe line shows 127 characters at
// most and stops at a zero.
TEST(DialogPacketTest, TextsTravelWholeAndDescribeShortened) {
  std::string long_text;
  for (int i = 0; i < 200; ++i) long_text += static_cast<char>('a' + i % 26);
  // The explicit length keeps the part after the zero; built from the literal alone, the string
  // would end at "top".
  const std::string with_zero("top\0secret", 10);
  struct Case {
    const char* Name;
    std::string Text;
    std::string Shown;
  } cases[] = {
      {"200 bytes", long_text, long_text.substr(0, 127)},
      {"zero inside", with_zero, "top"},
      {"ends with its zero", std::string("line\0", 5), "line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Size is cast to the packet's own 16-bit type and split by hand below, low byte first: 200
    // becomes 0xC8, 0x00.
    const int16_t size = static_cast<int16_t>(c.Text.size());
    const std::vector<uint8_t> payload =
        Cat({{static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8)}, LE32({2}), Text_Bytes(c.Text)});
    const std::vector<uint8_t> bytes = Message_Bytes(DialogPacketClass::TYPE, payload);
    std::unique_ptr<DialogPacketClass> dialog = Read_Back<DialogPacketClass>(bytes);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Size, size);
    EXPECT_EQ(std::string(dialog->String.begin(), dialog->String.end()), c.Text);
    // Get_Text stops at a zero but does not share the 127-character limit. The 200-byte text has a
    // Shown of exactly 127 and is expected whole, while "top" and "line" are shorter and expected
    // as shown.
    EXPECT_EQ(dialog->Get_Text(), c.Shown.size() < 127 ? c.Shown : c.Text);
    EXPECT_EQ(Wire_Bytes(*dialog), bytes);
    // Large enough for 127 characters plus the labels, so the shortening seen here comes from the
    // packet and not from this buffer.
    char text[512];
    dialog->Describe(text, sizeof text);
    EXPECT_EQ(std::string(text), "Dialog_Packet {String=" + c.Shown + " Size=" + std::to_string(size) + " Type=2}");

    const std::vector<uint8_t> broadcast_bytes = Message_Bytes(
        BroadcastPacketClass::TYPE,
        Cat({{static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8)}, Text_Bytes(c.Text), {0, 0, 0, 7}}));
    std::unique_ptr<BroadcastPacketClass> broadcast = Read_Back<BroadcastPacketClass>(broadcast_bytes);
    ASSERT_NE(broadcast, nullptr);
    EXPECT_EQ(broadcast->Param1, 7);
    EXPECT_EQ(Wire_Bytes(*broadcast), broadcast_bytes);
    broadcast->Describe(text, sizeof text);
    EXPECT_EQ(std::string(text), "Broadcast_Packet {String=" + c.Shown + " Size=" + std::to_string(size) + "}");
  }
}

// A message whose Size no longer matches its text is not built: the header would announce other bytes
// than those sent.
TEST(DialogPacketTest, SizeThatDisagreesWithTheTextIsNotBuilt) {
  std::unique_ptr<DialogPacketClass> dialog = Read_Back<DialogPacketClass>(Message_Bytes(93, Cat({{2, 0}, LE32({0}), {'o', 'k'}})));
  ASSERT_NE(dialog, nullptr);
  // The text stays "ok", two bytes long, while Size claims one byte too many and then a negative
  // length. The capture is renewed for both, so each refusal must file exactly one report.
  for (int16_t size : {int16_t(3), int16_t(-1)}) {
    dialog->Size = size;
    ReportCapture reports;
    EXPECT_EQ(dialog->Build_Raw_Packet(), nullptr);
    EXPECT_EQ(reports.Count(), 1u);
  }
}

}  // namespace
