/*
 * Checks the positional update messages by building payload bytes by hand, parsing them into
 * packets and comparing what comes back. The first test sends five message types through one table
 * of payloads, from parsing to the call that reaches a recording session. The remaining tests deal
 * mostly with the advanced update, whose velocity is worked out on reading and whose motion test
 * has a threshold, and with infinite or not-a-number floats, which are reported but do not stop
 * the packet. The expected bytes come from the payload builder, not from the packet classes, so a
 * reader and writer that share the same mistake still fail.
 */
#include "app/Packets/pkpositional.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "packet_bytes.h"
#include "payload_builder.h"
#include "sector_session_recorder.h"
#include "tests/support/report_capture.h"

namespace {

// The buffer starts zeroed, so the result is an empty string if Describe writes nothing. The text
// must fit in 768 bytes, because the searches below look for fields at the very end of the line.
std::string Motion_Text(PacketClass& packet) {
  char text[768] = {};
  packet.Describe(text, sizeof text);
  return text;
}

// An Advanced payload with the given orientation, speeds and imparted velocity; every other float 0.
std::vector<uint8_t> Advanced_Bytes(float qx, float qy, float qz, float qw, float current, float set,
                                    float imparted_x) {
  // The order of these calls is the wire order. The fields add up to 96 bytes: 8 for the two
  // leading words, 12 for the position, 16 for the quaternion, 28 for seven floats, 12 for the
  // imparted velocity, 12 for three floats and 8 for the last two words.
  return Message_Bytes(AdvancedPositionalUpdatePacketClass::TYPE, PayloadBuilder()
                                                                      .I32(9)
                                                                      .U32(1234)
                                                                      .Vec(1, 2, 3)
                                                                      .Quat(qx, qy, qz, qw)
                                                                      .F32(0.5f)   // Acceleration
                                                                      .F32(0.1f)   // DesiredY
                                                                      .F32(0.2f)   // DesiredZ
                                                                      .F32(current)
                                                                      .F32(set)
                                                                      .F32(0.3f)   // RotY
                                                                      .F32(0.4f)   // RotZ
                                                                      .Vec(imparted_x, 0, 0)
                                                                      .F32(0)
                                                                      .F32(0)
                                                                      .F32(0)
                                                                      .U32(77)
                                                                      .U32(100)
                                                                      .Bytes);
}

// For one sample of each type this follows the whole path: bytes to packet, packet back to the
// same bytes, then dispatch. Reliable delivery differs by type: the simple and component updates
// expect false, the planet, constant and formation updates true.
TEST(PositionalPacketTest, GoldenPayloadsReadRebuildAndReachTheSession) {
  struct Case {
    int16_t Type;
    std::vector<uint8_t> Payload;
    bool Reliable;
    const char* Call;
  };
  // Call is the full record expected from the session: a word for the handler that was reached,
  // then the packet's text. The sample values differ within a payload where possible, so that two
  // swapped fields show up in the text.
  const Case cases[] = {
      {SimplePositionalUpdatePacketClass::TYPE,
       PayloadBuilder().I32(3).U32(50).Vec(1, 2, 3).Quat(0, 0, 0, 1).Vec(4, 5, 6).Bytes, false,
       "simple Simple_Positional_Update {GameID=3 TimeStamp=50 Position={1.000000 2.000000 3.000000} "
       "Velocity={4.000000 5.000000 6.000000}}"},
      {PlanetPositionalUpdatePacketClass::TYPE,
       PayloadBuilder().I32(4).U32(60).Vec(1, 2, 3).I32(-1).F32(100).F32(0.5f).F32(0.001f).F32(1).F32(0.002f)
           .F32(0.25f).Bytes,
       true,
       "planet Planet_Positional_Update {GameID=4 TimeStamp=60 OrbitID=-1 OrbitDist=100.000000 OrbitAngle=0.500000 "
       "OrbitRate=0.001000 RotateAngle=1.000000 RotateRate=0.002000 TiltAngle=0.250000}"},
      {ConstantPositionalUpdatePacketClass::TYPE, PayloadBuilder().I32(5).Vec(7, 8, 9).Quat(0, 0, 0, 1).Bytes, true,
       "constant Constant_Positional_Update {GameID=5 Position={7.000000 8.000000 9.000000}}"},
      {FormationPositionalUpdatePacketClass::TYPE, PayloadBuilder().I32(6).I32(2).Vec(-1, 0, 1).Bytes, true,
       "formation FormationPositionalUpdate {GameID=6 LeaderID=2 Offset={-1.000000 0.000000 1.000000}}"},
      {ComponentPositionalUpdatePacketClass::TYPE,
       PayloadBuilder().I32(7).U32(70).Vec(1, 2, 3).Quat(0, 0, 0, 1).Vec(0, 0, 0).F32(0.5f).F32(2).I32(8).I32(-1)
           .Bytes,
       false,
       "component Component_Positional_Update GameID=7 TimeStamp=70 Position=1.000000 2.000000 3.000000 "
       "ImpartedDecay=0.500000 TractorSpeed=2.000000 TractorID=8 TractorEffectID=-1"},
  };
  // Payload sizes in the order of the cases, so a new case needs its size at the same place here.
  // The simple update, for example, is 4 + 4 + 12 + 16 + 12 = 48 bytes. This guards the hand-built
  // payloads themselves before the packet is compared with them.
  const int sizes[] = {48, 48, 32, 20, 64};
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Type);
    EXPECT_EQ(static_cast<int>(c.Payload.size()), sizes[i++]);
    const std::vector<uint8_t> bytes = Message_Bytes(c.Type, c.Payload);
    std::unique_ptr<PacketClass> packet = Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size()));
    // A failed assertion leaves the whole test, not just this round of the loop, since the packet
    // is dereferenced right below.
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->Get_Payload_Size(), static_cast<int>(c.Payload.size()));
    EXPECT_EQ(Wire_Bytes(*packet), bytes);
    EXPECT_EQ(packet->Is_Reliable(), c.Reliable);
    EXPECT_EQ(packet->Get_Channel(), -1);
    EXPECT_EQ(packet->Get_Priority(), 0);
    SectorSessionRecorder session;
    EXPECT_TRUE(packet->Process_Packet(&session));
    // Comparing the whole list also proves that the packet caused exactly one session call.
    EXPECT_EQ(session.Calls, std::vector<std::string>{c.Call});
  }
}

// Velocity is not in the payload: reading derives it from the orientation and CurrentSpeed. With
// the identity quaternion, forward is the X axis, so a speed of 10 gives exactly (10, 0, 0).
TEST(PositionalPacketTest, AdvancedVelocityFollowsTheOrientation) {
  std::unique_ptr<AdvancedPositionalUpdatePacketClass> ahead =
      Read_Back<AdvancedPositionalUpdatePacketClass>(Advanced_Bytes(0, 0, 0, 1, 10, 0, 0));
  ASSERT_NE(ahead, nullptr);
  EXPECT_EQ(ahead->Velocity.x, 10.0f);
  EXPECT_EQ(ahead->Velocity.y, 0.0f);
  EXPECT_EQ(ahead->Velocity.z, 0.0f);

  // A quaternion holds the sine and cosine of half the angle, so pi/4 here means a quarter turn
  // about Z. That turns forward from X to Y, and the speed of 10 becomes (0, 10, 0). The sine and
  // cosine are rounded, hence the tolerance in the checks.
  const float half = std::sin(static_cast<float>(M_PI) / 4.0f);
  std::unique_ptr<AdvancedPositionalUpdatePacketClass> turned =
      Read_Back<AdvancedPositionalUpdatePacketClass>(Advanced_Bytes(0, 0, half, std::cos(static_cast<float>(M_PI) / 4.0f), 10, 0, 0));
  ASSERT_NE(turned, nullptr);
  EXPECT_NEAR(turned->Velocity.x, 0.0f, 1e-5f);
  EXPECT_NEAR(turned->Velocity.y, 10.0f, 1e-5f);
  EXPECT_NEAR(turned->Velocity.z, 0.0f, 1e-5f);

  // The wire order differs from the member order; Velocity itself never travels.
  EXPECT_EQ(turned->Acceleration, 0.5f);
  EXPECT_EQ(turned->DesiredY, 0.1f);
  EXPECT_EQ(turned->DesiredZ, 0.2f);
  EXPECT_EQ(turned->CurrentSpeed, 10.0f);
  EXPECT_EQ(turned->RotY, 0.3f);
  EXPECT_EQ(turned->RotZ, 0.4f);
  EXPECT_EQ(turned->MovementID, 77u);
  EXPECT_EQ(turned->UpdatePeriod, 100u);
  // The rebuilt bytes must equal the input, which holds only if the derived velocity is left out
  // and the orientation is written back without being normalized into different bits.
  EXPECT_EQ(Wire_Bytes(*turned), Advanced_Bytes(0, 0, half, std::cos(static_cast<float>(M_PI) / 4.0f), 10, 0, 0));
  EXPECT_EQ(turned->Get_Payload_Size(), 96);
  EXPECT_FALSE(turned->Is_Reliable());

  // The orientation prints as its rotations about X, Y and Z; ImpartedVelocity closes with ')'.
  const std::string text = Motion_Text(*turned);
  EXPECT_NE(text.find("Orientation={0.000000 0.000000 1.570796}"), std::string::npos) << text;
  EXPECT_NE(text.find("ImpartedVelocity={0.000000 0.000000 0.000000) ImpartedSpin="), std::string::npos) << text;
  EXPECT_EQ(text.rfind("Advanced_Positional_Update {GameID=9 TimeStamp=1234 Position={1.000000 2.000000 3.000000}", 0),
            0u);
  EXPECT_NE(text.find("MovementID=77 UpdatePeriod=100}"), std::string::npos);
}

// Speeds count by magnitude, so a negative one also means moving, while the imparted velocity is
// compared by its squared length.
TEST(PositionalPacketTest, MovingMeansAboveOneHundredThousandth) {
  struct Case {
    float Current, Set, ImpartedX;
    bool Moving;
  };
  // For the imparted velocity, 0.001 squared is 0.000001, below the limit of 0.00001, but 0.01
  // squared is 0.0001, above it. In the last case both speeds are half the limit, and together
  // they still do not count as moving.
  const Case cases[] = {
      {0, 0, 0, false},       {0, 0, 0.001f, false},  // squared length a tenth of the limit
      {0, 0, 0.01f, true},    {0.00002f, 0, 0, true}, {-0.00002f, 0, 0, true},
      {0, -0.00002f, 0, true}, {0.000005f, 0.000005f, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Current << " " << c.Set << " " << c.ImpartedX);
    std::unique_ptr<AdvancedPositionalUpdatePacketClass> update =
        Read_Back<AdvancedPositionalUpdatePacketClass>(Advanced_Bytes(0, 0, 0, 1, c.Current, c.Set, c.ImpartedX));
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->Is_Moving(), c.Moving);
  }
}

// A bad float gives one report for each failed check, yet the packet is still returned and can be
// dispatched. Each block has its own capture, so the counts do not add up across the blocks.
TEST(PositionalPacketTest, InvalidFloatsAreReportedAndKept) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  {
    ReportCapture reports;
    const std::vector<uint8_t> bytes = Message_Bytes(
        SimplePositionalUpdatePacketClass::TYPE, PayloadBuilder().I32(3).U32(0).Vec(inf, 0, 0).Quat(0, 0, 0, 1).Vec(0, 0, 0).Bytes);
    std::unique_ptr<SimplePositionalUpdatePacketClass> simple = Read_Back<SimplePositionalUpdatePacketClass>(bytes);
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(reports.Count(), 1u);
    EXPECT_TRUE(reports.Has("Position.Is_Valid()"));
    SectorSessionRecorder session;
    EXPECT_TRUE(simple->Process_Packet(&session));
    EXPECT_EQ(session.Calls.size(), 1u);
  }
  {
    // Component runs the same checks: here the orientation and the velocity.
    ReportCapture reports;
    const std::vector<uint8_t> bytes =
        Message_Bytes(ComponentPositionalUpdatePacketClass::TYPE,
                      PayloadBuilder().I32(3).U32(0).Vec(0, 0, 0).Quat(nan, 0, 0, 1).Vec(0, -inf, 0).F32(0).F32(0).I32(0).I32(0).Bytes);
    EXPECT_NE(Read_Back<ComponentPositionalUpdatePacketClass>(bytes), nullptr);
    EXPECT_EQ(reports.Count(), 2u);
    EXPECT_TRUE(reports.Has("Orientation.Is_Valid()"));
    EXPECT_TRUE(reports.Has("Velocity.Is_Valid()"));
  }
  {
    // Advanced: an infinite current speed; the position and desired angles are not looked at.
    ReportCapture reports;
    // Two values are bad in this payload, but only the speed is expected in the reports.
    std::vector<uint8_t> bytes = Advanced_Bytes(0, 0, 0, 1, inf, 0, 0);
    // The offset is the 4-byte message header plus 8 bytes for GameID and TimeStamp. The four
    // bytes are little-endian, giving 0x7FFFFFFF: an exponent of all ones with a nonzero fraction.
    bytes[4 + 8] = 0xFF;  // Position.x becomes not-a-number
    bytes[4 + 9] = 0xFF;
    bytes[4 + 10] = 0xFF;
    bytes[4 + 11] = 0x7F;
    std::unique_ptr<AdvancedPositionalUpdatePacketClass> update = Read_Back<AdvancedPositionalUpdatePacketClass>(bytes);
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(reports.Count(), 1u);
    EXPECT_TRUE(reports.Has("QFMath::Is_Valid_Float(CurrentSpeed)"));
    // Comparing bytes works where comparing floats would not, since not-a-number is unequal even
    // to itself. It also shows that the bit pattern passes through unchanged.
    EXPECT_EQ(Wire_Bytes(*update), bytes);
  }
}

}  // namespace
