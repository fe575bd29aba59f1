#pragma once
// The motion carried by the positional updates, as the motion code reads it, and the source of the
// other objects' motion (orbit centres, formation leaders, tractors) that the session provides.

#include <cstdint>

#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

class PositionalStateClass;

struct SimpleMotionUpdate {
  uint32_t GameID = 0;
  uint32_t TimeStamp = 0;
  Vector3 Position{0.0f, 0.0f, 0.0f};
  Quaternion Orientation;
  Vector3 Velocity{0.0f, 0.0f, 0.0f};
};

struct AdvancedMotionUpdate : SimpleMotionUpdate {
  float CurrentSpeed = 0.0f;
  float SetSpeed = 0.0f;
  float Acceleration = 0.0f;
  float RotY = 0.0f;
  float DesiredY = 0.0f;
  float RotZ = 0.0f;
  float DesiredZ = 0.0f;
  Vector3 ImpartedVelocity{0.0f, 0.0f, 0.0f};
  float ImpartedSpin = 0.0f;
  float ImpartedRoll = 0.0f;
  float ImpartedPitch = 0.0f;
  uint32_t MovementID = 0;
  uint32_t UpdatePeriod = 0;

  // Moving: either speed above 0.00001 in size, or the imparted velocity's squared length above it.
  bool Is_Moving() const;
};

struct ComponentMotionUpdate : SimpleMotionUpdate {
  float ImpartedDecay = 0.0f;
  float TractorSpeed = 0.0f;
  int32_t TractorID = 0;
  int32_t TractorEffectID = 0;
};

struct PlanetMotionUpdate {
  uint32_t GameID = 0;
  uint32_t TimeStamp = 0;
  Vector3 Position{0.0f, 0.0f, 0.0f};
  int32_t OrbitID = 0;
  float OrbitDist = 0.0f;
  float OrbitAngle = 0.0f;
  float OrbitRate = 0.0f;
  float RotateAngle = 0.0f;
  float RotateRate = 0.0f;
  float TiltAngle = 0.0f;
};

struct ConstantMotionUpdate {
  uint32_t GameID = 0;
  Vector3 Position{0.0f, 0.0f, 0.0f};
  Quaternion Orientation;
};

struct FormationMotionUpdate {
  uint32_t GameID = 0;
  int32_t LeaderID = 0;
  Vector3 Offset{0.0f, 0.0f, 0.0f};
};

// What the motion code asks of the session: another object's positional state by game id (null
// when there is no such object or it has no state) and the session's current time.
class MotionObjectSource {
 public:
  virtual ~MotionObjectSource() = default;
  virtual PositionalStateClass* Find_Object_State(uint32_t game_id) = 0;
  virtual uint32_t Get_Current_Time() = 0;
};

// t - from as a signed number of milliseconds, right across the wrap of the 32-bit clock.
inline int32_t Time_Diff(uint32_t t, uint32_t from) { return static_cast<int32_t>(t - from); }
inline bool Time_Before(uint32_t a, uint32_t b) { return Time_Diff(a, b) < 0; }

// The motion of a received positional update message: any message class with the fields named as
// above (GameID, TimeStamp, Position, ...). Server times must already be client times.
template <class Message>
SimpleMotionUpdate Simple_Motion_Of(const Message& m) {
  SimpleMotionUpdate u;
  u.GameID = static_cast<uint32_t>(m.GameID);
  u.TimeStamp = m.TimeStamp;
  u.Position = m.Position;
  u.Orientation = m.Orientation;
  u.Velocity = m.Velocity;
  return u;
}

template <class Message>
AdvancedMotionUpdate Advanced_Motion_Of(const Message& m) {
  AdvancedMotionUpdate u;
  static_cast<SimpleMotionUpdate&>(u) = Simple_Motion_Of(m);
  u.CurrentSpeed = m.CurrentSpeed;
  u.SetSpeed = m.SetSpeed;
  u.Acceleration = m.Acceleration;
  u.RotY = m.RotY;
  u.DesiredY = m.DesiredY;
  u.RotZ = m.RotZ;
  u.DesiredZ = m.DesiredZ;
  u.ImpartedVelocity = m.ImpartedVelocity;
  u.ImpartedSpin = m.ImpartedSpin;
  u.ImpartedRoll = m.ImpartedRoll;
  u.ImpartedPitch = m.ImpartedPitch;
  u.MovementID = m.MovementID;
  u.UpdatePeriod = m.UpdatePeriod;
  return u;
}

template <class Message>
ComponentMotionUpdate Component_Motion_Of(const Message& m) {
  ComponentMotionUpdate u;
  static_cast<SimpleMotionUpdate&>(u) = Simple_Motion_Of(m);
  u.ImpartedDecay = m.ImpartedDecay;
  u.TractorSpeed = m.TractorSpeed;
  u.TractorID = m.TractorID;
  u.TractorEffectID = m.TractorEffectID;
  return u;
}

template <class Message>
PlanetMotionUpdate Planet_Motion_Of(const Message& m) {
  PlanetMotionUpdate u;
  u.GameID = static_cast<uint32_t>(m.GameID);
  u.TimeStamp = m.TimeStamp;
  u.Position = m.Position;
  u.OrbitID = m.OrbitID;
  u.OrbitDist = m.OrbitDist;
  u.OrbitAngle = m.OrbitAngle;
  u.OrbitRate = m.OrbitRate;
  u.RotateAngle = m.RotateAngle;
  u.RotateRate = m.RotateRate;
  u.TiltAngle = m.TiltAngle;
  return u;
}

template <class Message>
ConstantMotionUpdate Constant_Motion_Of(const Message& m) {
  ConstantMotionUpdate u;
  u.GameID = static_cast<uint32_t>(m.GameID);
  u.Position = m.Position;
  u.Orientation = m.Orientation;
  return u;
}

template <class Message>
FormationMotionUpdate Formation_Motion_Of(const Message& m) {
  FormationMotionUpdate u;
  u.GameID = static_cast<uint32_t>(m.GameID);
  u.LeaderID = m.LeaderID;
  u.Offset = m.Offset;
  return u;
}
