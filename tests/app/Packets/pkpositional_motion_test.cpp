// Received positional update messages become the motion of positional states.

#include <gtest/gtest.h>

#include <vector>

#include "app/Packets/pkpositional.h"
#include "app/shared/motion/motion_updates.h"
#include "app/shared/motion/postate.h"
#include "packet_bytes.h"
#include "payload_builder.h"

namespace {

// Follows one message all the way from payload to predicted position: Read_Back parses it,
// Advanced_Motion_Of converts it, and the state is built from the result. The payload must list
// its 24 words in exactly this order, because nothing in it names a field.
TEST(PositionalMotionTest, AnAdvancedMessageDrivesAShipState) {
  auto message = Read_Back<AdvancedPositionalUpdatePacketClass>(
      Message_Bytes(AdvancedPositionalUpdatePacketClass::TYPE, PayloadBuilder()
                                                                  .I32(9)
                                                                  .U32(1000)
                                                                  .Vec(1, 2, 3)
                                                                  .Quat(0, 0, 0, 1)
                                                                  .F32(0.0f)   // Acceleration
                                                                  .F32(0.0f)   // DesiredY
                                                                  .F32(0.0f)   // DesiredZ
                                                                  .F32(0.1f)   // CurrentSpeed
                                                                  .F32(0.1f)   // SetSpeed
                                                                  .F32(0.0f)   // RotY
                                                                  .F32(0.0f)   // RotZ
                                                                  .Vec(0, 0, 0)
                                                                  .F32(0)
                                                                  .F32(0)
                                                                  .F32(0)
                                                                  .U32(77)
                                                                  .U32(200)
                                                                  .Bytes));
  ASSERT_NE(message, nullptr);
  const AdvancedMotionUpdate motion = Advanced_Motion_Of(*message);
  EXPECT_EQ(motion.GameID, 9u);
  EXPECT_EQ(motion.MovementID, 77u);
  EXPECT_EQ(motion.UpdatePeriod, 200u);
  // No field of the payload holds this velocity. It comes from the speed of 0.1 turned by the
  // orientation, and the identity quaternion (0, 0, 0, 1) leaves the nose along x.
  EXPECT_FLOAT_EQ(motion.Velocity.x, 0.1f);
  EXPECT_TRUE(motion.Is_Moving());
  PlayerPositionalStateClass state(1000, motion);
  // The start time 1000 is also the message's own stamp, so 1300 is 300 later, or three steps of
  // 100. Each adds 0.1 * 100 = 10 to the starting x of 1, giving 31. The moment asked for lies
  // beyond 1000 + UpdatePeriod = 1200, and the ship still moves on at the same rate.
  EXPECT_EQ(state.MovementCount, 77u);
  // Ten units a step along the nose.
  EXPECT_FLOAT_EQ(state.Get_Position(1300).x, 31.0f);
}

// Uses different numbers for neighbouring fields, so reading two of them in the wrong order would
// change a checked value. Each kind has its own conversion function and its own layout.
TEST(PositionalMotionTest, EveryOtherKindCarriesItsFields) {
  auto planet = Read_Back<PlanetPositionalUpdatePacketClass>(Message_Bytes(
      PlanetPositionalUpdatePacketClass::TYPE,
      PayloadBuilder().I32(4).U32(60).Vec(1, 2, 3).I32(-1).F32(100).F32(0.5f).F32(0.001f).F32(1).F32(0.002f).F32(0.3f).Bytes));
  ASSERT_NE(planet, nullptr);
  const PlanetMotionUpdate orbit = Planet_Motion_Of(*planet);
  EXPECT_EQ(orbit.OrbitID, -1);
  EXPECT_EQ(orbit.OrbitDist, 100.0f);
  // TiltAngle is the last of the twelve words, so finding 0.3 here also shows that the fields
  // before it took up the right number of bytes.
  EXPECT_EQ(orbit.TiltAngle, 0.3f);
  PlanetPositionalStateClass planet_state(orbit, nullptr);
  // 60 is the time stamp in the message, so no time has passed and the received position must come
  // back exactly, without rounding.
  EXPECT_EQ(planet_state.Get_Position(60), Vector3(1, 2, 3));

  // The shortest layout, five words with no time stamp: GameID 5, LeaderID 6 and the offset from
  // the leader.
  auto formation = Read_Back<FormationPositionalUpdatePacketClass>(
      Message_Bytes(FormationPositionalUpdatePacketClass::TYPE, PayloadBuilder().I32(5).I32(6).Vec(7, 8, 9).Bytes));
  ASSERT_NE(formation, nullptr);
  EXPECT_EQ(Formation_Motion_Of(*formation).LeaderID, 6);
  EXPECT_EQ(Formation_Motion_Of(*formation).Offset, Vector3(7, 8, 9));

  auto component = Read_Back<ComponentPositionalUpdatePacketClass>(
      Message_Bytes(ComponentPositionalUpdatePacketClass::TYPE, PayloadBuilder()
                                                                   .I32(3)
                                                                   .U32(50)
                                                                   .Vec(1, 2, 3)
                                                                   .Quat(0, 0, 0, 1)
                                                                   .Vec(0.01f, 0, 0)
                                                                   .F32(5)
                                                                   .F32(0.25f)
                                                                   .I32(11)
                                                                   .I32(12)
                                                                   .Bytes));
  ASSERT_NE(component, nullptr);
  const ComponentMotionUpdate drift = Component_Motion_Of(*component);
  EXPECT_EQ(drift.TractorID, 11);
  EXPECT_EQ(drift.TractorEffectID, 12);
  ComponentPositionalStateClass drift_state(drift, nullptr);
  // A tenth of the velocity a step, shrinking by ImpartedDecay * 0.1 = 0.5 each step.
  EXPECT_FLOAT_EQ(drift_state.Get_Position(250).x, 1.0f + 0.001f + 0.0005f);
}

}  // namespace
