/*
 * Pins the wire bytes, printed text and processing of the move, turn, tilt, target and debug
 * commands. Requests start as objects, are written and compared with literal bytes, then read back
 * and described or written again, so writer and reader are checked separately as well as together.
 * The set-target message starts from received bytes and ends in a call on the session recorder.
 * Processing one of the requests leaves the recorder untouched and files a report instead.
 */
#include "app/Packets/pkcommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packet_bytes.h"
#include "payload_builder.h"
#include "sector_session_recorder.h"
#include "tests/support/report_capture.h"

namespace {

std::string Describe_Of(PacketClass& packet) {
  char text[256] = {};
  packet.Describe(text, sizeof text);
  return text;
}

TEST(CommandPacketTest, MoveAndTurnAreByteExact) {
  MovePacketClass move(0x01020304, MOVE_STOP);
  const std::vector<uint8_t> move_bytes = Wire_Bytes(move);
  // The first two bytes give the whole message size, low byte first: 4 of header, 4 of GameID and
  // 1 of MoveType make 9. The type 0x13 follows, then GameID from its lowest byte up and MOVE_STOP
  // as the single byte 3.
  EXPECT_EQ(move_bytes, (std::vector<uint8_t>{0x09, 0x00, 0x13, 0x00, 0x04, 0x03, 0x02, 0x01, 0x03}));
  std::unique_ptr<MovePacketClass> move_back = Read_Back<MovePacketClass>(move_bytes);
  ASSERT_NE(move_back, nullptr);
  EXPECT_EQ(move_back->GameID, 0x01020304);
  EXPECT_EQ(move_back->MoveType, MOVE_STOP);
  EXPECT_EQ(Describe_Of(*move_back), "Move {GameID=16909060 MoveType=Stop}");

  TurnPacketClass turn(7, -1.0f);
  const std::vector<uint8_t> turn_bytes = Wire_Bytes(turn);
  // -1.0f has the bit pattern 0xBF800000 and goes out low byte first, so the sign sits in the last
  // byte.
  EXPECT_EQ(turn_bytes, (std::vector<uint8_t>{0x0C, 0x00, 0x11, 0x00, 7, 0, 0, 0, 0x00, 0x00, 0x80, 0xBF}));
  std::unique_ptr<TurnPacketClass> turn_back = Read_Back<TurnPacketClass>(turn_bytes);
  ASSERT_NE(turn_back, nullptr);
  EXPECT_EQ(turn_back->Intensity, -1.0f);
  EXPECT_EQ(Describe_Of(*turn_back), "Turn {GameID=7 Intensity=-1.000000}");
}

TEST(CommandPacketTest, EachRequestReadsBackWithItsTextAndTransportValues) {
  struct Case {
    PacketClass* Packet;
    std::vector<uint8_t> Wire;
    const char* Text;
    int32_t Priority;
  };
  TiltPacketClass tilt(3, 0.5f);
  RequestTargetPacketClass target(4, 9);
  RequestTargetTargetPacketClass target_target(5, -1);
  DebugPacketClass debug(6, 24, 77);
  TurnPacketClass turn(2, 1.0f);
  const Case cases[] = {
      {&tilt, {0x0C, 0, 18, 0, 3, 0, 0, 0, 0x00, 0x00, 0x00, 0x3F}, "Tilt {GameID=3 Intensity=0.500000}", 127},
      {&target, {0x0C, 0, 22, 0, 4, 0, 0, 0, 9, 0, 0, 0}, "Request_Target {GameID=4 TargetID=9}", 127},
      {&target_target,
       {0x0C, 0, 23, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
       "Request_Target_Target {GameID=5 TargetID=-1}",
       127},
      {&debug,
       {0x10, 0, 25, 0, 6, 0, 0, 0, 24, 0, 0, 0, 77, 0, 0, 0},
       "Debug {GameID=6 Command=Kill_Server UserData=77}",
       0},
      {&turn, {0x0C, 0, 17, 0, 2, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F}, "Turn {GameID=2 Intensity=1.000000}", 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(Wire_Bytes(*c.Packet), c.Wire);
    // No class is named here, so the type number in the header has to select it; the describe text
    // below shows which class came out.
    std::unique_ptr<PacketClass> back = Packet_From_Bytes(c.Wire.data(), static_cast<int>(c.Wire.size()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Describe_Of(*back), c.Text);
    EXPECT_EQ(Wire_Bytes(*back), c.Wire);
    std::unique_ptr<RawPacketClass> raw = back->Build_Raw_Packet();
    ASSERT_NE(raw, nullptr);
    // Priority, channel and flags are not among the wire bytes; they come from the class that was
    // read. Debug has priority 0 where the other requests in the table have 127.
    EXPECT_EQ(raw->Priority, c.Priority);
    EXPECT_EQ(raw->Channel, -1);
    EXPECT_TRUE(raw->Reliable);
    EXPECT_FALSE(raw->Close_Channel);
  }
}

TEST(CommandPacketTest, NamesOutsideTheTablesPrintUnknown) {
  MovePacketClass move(1, 11);
  EXPECT_EQ(Describe_Of(move), "Move {GameID=1 MoveType=Autolevel toggle}");
  move.MoveType = 12;
  EXPECT_EQ(Describe_Of(move), "Move {GameID=1 MoveType=unknown}");
  move.MoveType = 255;
  EXPECT_EQ(Describe_Of(move), "Move {GameID=1 MoveType=unknown}");

  DebugPacketClass first(0, 0, 0);
  DebugPacketClass last(0, 34, 0);
  EXPECT_EQ(Describe_Of(first), "Debug {GameID=0 Command=Create_Ship UserData=0}");
  EXPECT_EQ(Describe_Of(last), "Debug {GameID=0 Command=Set_super_client UserData=0}");
  // Command labels run from 0 to 34, so 35 and -1 are the nearest values outside on either side.
  // The capture sits inside the loop so that a report for 35 cannot satisfy the check for -1.
  for (int32_t command : {35, -1}) {
    ReportCapture reports;
    DebugPacketClass debug(1, command, 2);
    EXPECT_EQ(Describe_Of(debug), "Debug {GameID=1 Command=unknown UserData=2}");
    EXPECT_TRUE(reports.Has("DebugIdx >= 0 && DebugIdx < label_count"));
  }
}

TEST(CommandPacketTest, SetTargetReadsTargetFirstAndReachesTheSession) {
  // TargetID precedes GameID here, the reverse of the requests above. The printed line leaves
  // GameID out, so only the member checks and the rebuilt bytes would expose a swap.
  const std::vector<uint8_t> bytes = Message_Bytes(SetTargetPacketClass::TYPE, PayloadBuilder().I32(42).I32(-1).Bytes);
  std::unique_ptr<SetTargetPacketClass> set = Read_Back<SetTargetPacketClass>(bytes);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->TargetID, 42);
  EXPECT_EQ(set->GameID, -1);
  EXPECT_EQ(Describe_Of(*set), "Set_Target {TargetID=42}");
  EXPECT_EQ(Wire_Bytes(*set), bytes);
  EXPECT_EQ(set->Get_Priority(), 0);

  SectorSessionRecorder session;
  EXPECT_TRUE(set->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"set_target Set_Target {TargetID=42}"});
  ReportCapture reports;
  EXPECT_TRUE(set->Process_Packet(nullptr));
  EXPECT_TRUE(reports.Has("!instance"));
}

TEST(CommandPacketTest, RequestsReachingTheClientAreDropped) {
  TurnPacketClass turn(1, 0.0f);
  TiltPacketClass tilt(1, 0.0f);
  MovePacketClass move(1, 0);
  RequestTargetPacketClass target(1, 2);
  RequestTargetTargetPacketClass target_target(1, 2);
  DebugPacketClass debug(1, 2, 3);
  SectorSessionRecorder session;
  for (PacketClass* p : std::vector<PacketClass*>{&turn, &tilt, &move, &target, &target_target, &debug}) {
    // A fresh capture per packet makes the count of one apply to that packet alone. The call
    // returns true although the request goes nowhere.
    ReportCapture reports;
    EXPECT_TRUE(p->Process_Packet(&session));
    EXPECT_EQ(reports.Count(), 1u);
    EXPECT_TRUE(reports.Contains("clientstub.cpp"));
  }
  EXPECT_TRUE(session.Calls.empty());
}

}  // namespace
