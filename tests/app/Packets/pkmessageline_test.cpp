/*
 * Checks the messages that put lines of text on screen, replace them with a super line or clear
 * them. Bytes are read into packets, written back, described and handed to a session that turns
 * each callback into a string. Queued and pushed lines share a base class and a payload form, so
 * the message type alone decides which callback runs. The last tests cover the limits: long texts
 * in the describe line and a payload that breaks off early.
 */
#include "app/Packets/pkmessageline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Packets/packet_session.h"
#include "gadget_nav_bytes.h"
#include "tests/support/report_capture.h"

namespace messageline_test {

using namespace gnbytes;

// Stands in for the session. Each callback turns its message into text at once, so no packet has
// to stay alive, and the order of entries is the order of processing.
struct LineRecorder : PacketSessionClass {
  void On_Queue_Message_Line(const QueueMessageLinePacketClass& m) override {
    Calls.push_back("queue " + m.String + " " + m.Ephemeral_Type + " " + std::to_string(m.TimeMS));
  }
  void On_Push_Message_Line(const PushMessageLinePacketClass& m) override {
    Calls.push_back("push " + m.String + " " + m.Ephemeral_Type + " " + std::to_string(m.TimeMS));
  }
  void On_Super_Line(const SuperLinePacketClass& m) override { Calls.push_back("super " + m.String); }
  void On_Clear_Message_Line(const ClearMessageLinePacketClass&) override { Calls.push_back("clear"); }
  std::vector<std::string> Calls;
};

// "Hi" and "x", each with its ending zero, then 5000 (0x1388) with the low byte first: 3 + 2 + 4 =
// 9 bytes.
const std::vector<uint8_t> HI_LINE = {0x48, 0x69, 0x00, 0x78, 0x00, 0x88, 0x13, 0x00, 0x00};

TEST(MessageLinePacketTest, QueuedAndPushedLinesShareOneForm) {
  struct Case {
    int16_t type;
    const char* name;
    const char* call;
  };
  // Both rows use the same payload, so any difference in name or callback must come from the type.
  const Case cases[] = {{31, "QueueMessage", "queue Hi x 5000"}, {32, "PushMessage", "push Hi x 5000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = Message_Bytes(c.type, HI_LINE);
    // Reading as the shared base accepts either type, which lets one loop body serve both.
    std::unique_ptr<EphemeralMessageLinePacketClass> line = Read_Back<EphemeralMessageLinePacketClass>(bytes);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Get_Type(), c.type);
    EXPECT_STREQ(line->Get_Name(), c.name);
    EXPECT_EQ(line->String, "Hi");
    EXPECT_EQ(line->Ephemeral_Type, "x");
    EXPECT_EQ(line->TimeMS, 5000);
    EXPECT_EQ(line->Get_Payload_Size(), 9);
    EXPECT_EQ(line->Get_Channel(), -2);
    EXPECT_EQ(Wire_Bytes(*line), bytes);
    EXPECT_EQ(Describe_Of(*line), std::string(c.name) + " {String=Hi Ephemeral_Type=x TimeMS=5000}");
    LineRecorder session;
    EXPECT_TRUE(line->Process_Packet(&session));
    EXPECT_EQ(session.Calls, std::vector<std::string>{c.call});
  }
  EXPECT_NE(Read_Back<QueueMessageLinePacketClass>(Message_Bytes(31, HI_LINE)), nullptr);
  // The bytes are a valid pushed line but not a queued one, so asking for the wrong class gives
  // null.
  EXPECT_EQ(Read_Back<QueueMessageLinePacketClass>(Message_Bytes(32, HI_LINE)), nullptr);
  EXPECT_NE(Read_Back<PushMessageLinePacketClass>(Message_Bytes(32, HI_LINE)), nullptr);
}

TEST(MessageLinePacketTest, SuperLineAndClearCommand) {
  // An empty super line is not an empty payload: the ending zero still travels.
  const std::vector<uint8_t> empty_super = Message_Bytes(33, {0x00});
  std::unique_ptr<SuperLinePacketClass> super = Read_Back<SuperLinePacketClass>(empty_super);
  ASSERT_NE(super, nullptr);
  EXPECT_EQ(super->String, "");
  EXPECT_EQ(Wire_Bytes(*super), empty_super);
  EXPECT_EQ(Describe_Of(*super), "SuperLine {String=}");

  // The clear command is the header alone: size 4, which counts the header itself, and type 0x22,
  // which is 34.
  const std::vector<uint8_t> clear_bytes = {0x04, 0x00, 0x22, 0x00};
  std::unique_ptr<ClearMessageLinePacketClass> clear = Read_Back<ClearMessageLinePacketClass>(clear_bytes);
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(Wire_Bytes(*clear), clear_bytes);
  EXPECT_EQ(Describe_Of(*clear), "ClearMessageLine {}");

  std::vector<uint8_t> payload;
  Put_Text(payload, "Sector secured");
  // Replaces the empty super line, so the session below receives one with visible text.
  super = Read_Back<SuperLinePacketClass>(Message_Bytes(33, payload));
  ASSERT_NE(super, nullptr);
  LineRecorder session;
  EXPECT_TRUE(super->Process_Packet(&session));
  EXPECT_TRUE(clear->Process_Packet(&session));
  EXPECT_EQ(session.Calls, (std::vector<std::string>{"super Sector secured", "clear"}));
}

TEST(MessageLinePacketTest, DescribeCutsEachTextTo127Characters) {
  std::vector<uint8_t> payload;
  // Both texts are over the limit, the second by just three characters, and each must be cut
  // separately.
  Put_Text(payload, std::string(150, 's'));
  Put_Text(payload, std::string(130, 'k'));
  Put32(payload, 1);
  std::unique_ptr<PushMessageLinePacketClass> line = Read_Back<PushMessageLinePacketClass>(Message_Bytes(32, payload));
  ASSERT_NE(line, nullptr);
  // The larger buffer leaves room for two texts of 127 characters, so the cut seen here is the
  // limit per text and not the buffer's end.
  EXPECT_EQ(Describe_Of(*line, 1024), "PushMessage {String=" + std::string(127, 's') + " Ephemeral_Type=" +
                                          std::string(127, 'k') + " TimeMS=1}");
  // A short buffer holds what fits, ended.
  EXPECT_EQ(Describe_Of(*line, 12), "PushMessage");
}

TEST(MessageLinePacketTest, KindWithoutItsZeroTakesTheRestAndTheMessageIsDropped) {
  // The second text has no ending zero and no time follows it.
  const std::vector<uint8_t> payload = {'H', 'i', 0, 'x', 'y'};
  ReportCapture reports;
  PacketHeaderStruct header;
  header.Type = 31;
  // The header's size counts its own four bytes, so five bytes of payload give 9.
  header.Size = static_cast<uint16_t>(payload.size() + 4);
  RawPacketClass raw(header, payload.data(), static_cast<int>(payload.size()));
  // Constructed directly, so the partly read line can be inspected: the second text runs to the
  // end of the payload, which leaves nothing for the time and marks the read as failed.
  QueueMessageLinePacketClass line(raw);
  EXPECT_EQ(line.String, "Hi");
  EXPECT_EQ(line.Ephemeral_Type, "xy");
  EXPECT_EQ(line.TimeMS, 0);
  EXPECT_TRUE(raw.Read_Failed());
  // The same bytes sent through the factory give null, so a half-read line does not reach a
  // session this way.
  EXPECT_EQ(Read_Any(Message_Bytes(31, payload)), nullptr);
  EXPECT_GE(reports.Count(), 1u);
}

}  // namespace messageline_test
