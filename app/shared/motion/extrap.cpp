/*
 * Computes where a moving object is, how it faces and how fast it moves at a given time, from a
 * motion update. Leaf nodes answer by formula or follow another object; stepped nodes simulate in
 * steps of 100 time units and interpolate between two grid points; blend and curve nodes own two
 * nodes and lead from the first to the second. A caller passes null for what it does not want, and
 * sets peek to make stepped nodes work on clones. Advance may delete the node it is called on, so
 * its result must replace the caller's pointer.
 */
#include "app/shared/motion/extrap.h"

#include <algorithm>
#include <cmath>

#include "app/shared/motion/postate.h"
#include "base/report/debug_report.h"
#include "engine/math/qfmath.h"

namespace {

float Lerp(float a, float b, float s) { return a + s * (b - a); }
Vector3 Lerp(const Vector3& a, const Vector3& b, float s) { return a + (b - a) * s; }

// Rotations of a transform's rotation part, written out so that every build steps alike.
void Rotate_World_Z(Matrix3x4& m, float a) {
  const float c = std::cos(a);
  const float s = std::sin(a);
  // Columns 0 to 2 alone are turned, so the translation in column 3 stays. Mixing rows 0 and 1
  // turns about the world's z axis; the two local rotations mix columns instead.
  for (int j = 0; j < 3; ++j) {
    const float x = m[0][j];
    const float y = m[1][j];
    m[0][j] = x * c - y * s;
    m[1][j] = x * s + y * c;
  }
}

void Rotate_Local_X(Matrix3x4& m, float a) {
  const float c = std::cos(a);
  const float s = std::sin(a);
  for (int i = 0; i < 3; ++i) {
    const float c1 = m[i][1];
    const float c2 = m[i][2];
    m[i][1] = c * c1 + s * c2;
    m[i][2] = c * c2 - s * c1;
  }
}

// From level, a positive angle a makes m[2][0] equal to -sin(a), so the nose dips. The stepper's
// Tilt follows this sign: positive is nose down.
void Rotate_Local_Y(Matrix3x4& m, float a) {
  const float c = std::cos(a);
  const float s = std::sin(a);
  for (int i = 0; i < 3; ++i) {
    const float c0 = m[i][0];
    const float c2 = m[i][2];
    m[i][0] = c * c0 - s * c2;
    m[i][2] = c * c2 + s * c0;
  }
}

Vector3 Nose(const Matrix3x4& m) { return m.Get_X_Vector(); }

bool Any_Component_At_Least(const Vector3& v, float limit) {
  return std::fabs(v.x) >= limit || std::fabs(v.y) >= limit || std::fabs(v.z) >= limit;
}

}  // namespace

Quaternion Blend_Orientation(const Quaternion& a, const Quaternion& b, float s) {
  for (int i = 0; i < 4; ++i) {
    if (std::fabs(a[i] - b[i]) >= 0.0001f) return Slerp(a, b, s);
  }
  return a;
}

// ---------------------------------------------------------------------------------------------
// StateNode

Vector3 StateNode::Get_Position(uint32_t time) {
  // The short getters ask Get_State for one value and pass peek as false, so asking a stepped node
  // moves its Current stepper.
  Vector3 v(0.0f, 0.0f, 0.0f);
  Get_State(time, &v, nullptr, nullptr, nullptr, nullptr, false);
  return v;
}

Quaternion StateNode::Get_Orientation(uint32_t time) {
  Quaternion q;
  Get_State(time, nullptr, &q, nullptr, nullptr, nullptr, false);
  return q;
}

Vector3 StateNode::Get_Velocity(uint32_t time) {
  Vector3 v(0.0f, 0.0f, 0.0f);
  Get_State(time, nullptr, nullptr, &v, nullptr, nullptr, false);
  return v;
}

float StateNode::Get_Speed(uint32_t time) {
  float s = 0.0f;
  Get_State(time, nullptr, nullptr, nullptr, &s, nullptr, false);
  return s;
}

Vector3 StateNode::Get_Rotation_Rate(uint32_t time) {
  Vector3 v(0.0f, 0.0f, 0.0f);
  Get_State(time, nullptr, nullptr, nullptr, nullptr, &v, false);
  return v;
}

void StateNode::Set_Motion(uint32_t, const float*, const float*, const float*, const float*) {
  G_ASSERT(0);
  Debug_Say("motion", "debug", TESS_SOURCE_NAME, __LINE__, "Bad function call! StateNode::Set_Motion()");
}

void StateNode::End_Tilt(uint32_t, float) {
  G_ASSERT(0);
  Debug_Say("motion", "debug", TESS_SOURCE_NAME, __LINE__, "Bad function call! StateNode::End_Tilt()");
}

// ---------------------------------------------------------------------------------------------
// Leaf kinds

LinearStateNode::LinearStateNode(const SimpleMotionUpdate& update)
    : TimeStamp(update.TimeStamp),
      Position(update.Position),
      Orientation(update.Orientation),
      Velocity(update.Velocity) {}

void LinearStateNode::Get_State(uint32_t time, Vector3* position, Quaternion* orientation, Vector3* velocity,
                                float* speed, Vector3* rotrate, bool) {
  // Velocity is per time unit: 0.02 along x after 500 units gives an offset of 10. A time before
  // TimeStamp makes d negative and runs the line backwards.
  const float d = static_cast<float>(Time_Diff(time, TimeStamp));
  if (position) *position = Position + Velocity * d;
  if (orientation) *orientation = Orientation;
  if (velocity) *velocity = Velocity;
  if (speed) *speed = Velocity.Length();
  if (rotrate) *rotrate = Vector3(0.0f, 0.0f, 0.0f);
}

OrbitStateNode::OrbitStateNode(MotionObjectSource* source, const PlanetMotionUpdate& update)
    : TimeStamp(update.TimeStamp),
      Source(source),
      Fallback(update.Position),
      OrbitID(static_cast<uint32_t>(update.OrbitID)),
      OrbitDist(update.OrbitDist),
      OrbitAngle(update.OrbitAngle),
      OrbitRate(update.OrbitRate),
      RotateAngle(update.RotateAngle),
      RotateRate(update.RotateRate),
      TiltAngle(update.TiltAngle) {}

void OrbitStateNode::Get_State(uint32_t time, Vector3* position, Quaternion* orientation, Vector3* velocity,
                               float* speed, Vector3* rotrate, bool peek) {
  const float d = static_cast<float>(Time_Diff(time, TimeStamp));
  Vector3 centre(0.0f, 0.0f, 0.0f);
  Vector3 pos = Fallback;
  if (position || orientation || velocity) {
    // The centre is looked up anew per call, since it may move or be gone. When it is not found,
    // the last position kept in Fallback is used; a peeking call does not change that position.
    PositionalStateClass* c = (OrbitID != 0 && Source != nullptr) ? Source->Find_Object_State(OrbitID) : nullptr;
    if (c != nullptr) {
      centre = c->Peek_Position(time);
      const float a = d * OrbitRate + OrbitAngle;
      // With OrbitAngle 0, OrbitRate 0.001 and OrbitDist 1000, d = 0 puts the object at centre +
      // (1000, 0, 0); the velocity below is then (0, 1, 0) and the speed 1.
      pos = centre + Vector3(std::cos(a), std::sin(a), 0.0f) * OrbitDist;
      if (!peek) Fallback = pos;
    }
  }
  if (position) *position = pos;
  if (orientation) {
    Matrix3x4 m;
    m.Rotate_X(TiltAngle);
    m.Rotate_Z(d * RotateRate + RotateAngle);
    *orientation = Build_Quaternion_From_Matrix3x4(m);
  }
  if (velocity) *velocity = Vector3(-(pos.y - centre.y), pos.x - centre.x, 0.0f) * OrbitRate;
  if (speed) *speed = OrbitRate * OrbitDist;
  if (rotrate) *rotrate = Vector3(0.0f, 0.0f, 0.0f);
}

FormationStateNode::FormationStateNode(MotionObjectSource* source, const FormationMotionUpdate& update)
    : Source(source), LeaderID(static_cast<uint32_t>(update.LeaderID)), Offset(update.Offset) {}

void FormationStateNode::Get_State(uint32_t time, Vector3* position, Quaternion* orientation, Vector3* velocity,
                                   float* speed, Vector3* rotrate, bool peek) {
  PositionalStateClass* leader = Source != nullptr ? Source->Find_Object_State(LeaderID) : nullptr;
  if (leader == nullptr) {
    if (position) *position = Fallback.Get_Translation();
    if (orientation) *orientation = Build_Quaternion_From_Matrix3x4(Fallback);
    if (velocity) *velocity = Vector3(0.0f, 0.0f, 0.0f);
    if (speed) *speed = 0.0f;
    if (rotrate) *rotrate = Vector3(0.0f, 0.0f, 0.0f);
    return;
  }
  if (position || orientation) {
    // The follower takes the leader's orientation, and Offset is turned by it, so an offset along
    // x stays ahead of the leader's nose as the leader turns.
    const Matrix3x4 m = peek ? leader->Peek_Transform(time) : leader->Get_Transform(time);
    if (position) *position = m * Offset;
    if (orientation) *orientation = Build_Quaternion_From_Matrix3x4(m);
  }
  if (velocity || speed) {
    const Vector3 v = leader->Get_Velocity(Source->Get_Current_Time());
    if (velocity) *velocity = v;
    if (speed) *speed = v.Length2();
  }
  if (rotrate) *rotrate = leader->Get_Rotation_Rate(Source->Get_Current_Time());
}

// ---------------------------------------------------------------------------------------------
// Blends

BlendStateNode::BlendStateNode(StateNode* start, StateNode* end, uint32_t start_time, uint32_t end_time)
    : StartState(start), EndState(end), StartTime(start_time), EndTime(end_time) {}

BlendStateNode::~BlendStateNode() {
  delete StartState;
  delete EndState;
}

Vector3 BlendStateNode::Get_Desired_Rotation() {
  if (EndState) return EndState->Get_Desired_Rotation();
  if (StartState) return StartState->Get_Desired_Rotation();
  return {0.0f, 0.0f, 0.0f};
}

void BlendStateNode::Get_State(uint32_t time, Vector3* position, Quaternion* orientation, Vector3* velocity,
                               float* speed, Vector3* rotrate, bool peek) {
  if (Time_Diff(time, StartTime) <= 0) {
    G_ASSERT(StartState);
    if (StartState) StartState->Get_State(time, position, orientation, velocity, speed, rotrate, peek);
    return;
  }
  if (Time_Diff(time, EndTime) >= 0) {
    G_ASSERT(EndState);
    if (EndState) EndState->Get_State(time, position, orientation, velocity, speed, rotrate, peek);
    return;
  }
  // With a node missing inside the interval, the outputs stay as the caller set them.
  if (!StartState || !EndState) return;
  MotionSample a, b;
  auto want = [](auto* out, auto* sample) { return out ? sample : nullptr; };
  StartState->Get_State(time, want(position, &a.Position), want(orientation, &a.Orientation),
                        want(velocity, &a.Velocity), want(speed, &a.Speed), want(rotrate, &a.RotationRate), peek);
  EndState->Get_State(time, want(position, &b.Position), want(orientation, &b.Orientation),
                      want(velocity, &b.Velocity), want(speed, &b.Speed), want(rotrate, &b.RotationRate), peek);
  // StartTime 1000, EndTime 1400 and time 1100 give s = 0.25. The early returns leave only times
  // strictly inside the interval, so the divisor is positive.
  const float s = static_cast<float>(Time_Diff(time, StartTime)) / static_cast<float>(Time_Diff(EndTime, StartTime));
  if (position) *position = Lerp(a.Position, b.Position, s);
  if (orientation) *orientation = Blend_Orientation(a.Orientation, b.Orientation, s);
  if (velocity) *velocity = Lerp(a.Velocity, b.Velocity, s);
  if (speed) *speed = Lerp(a.Speed, b.Speed, s);
  if (rotrate) *rotrate = Lerp(a.RotationRate, b.RotationRate, s);
}

void BlendStateNode::Set_Motion(uint32_t time, const float* speed, const float* acceleration,
                                const float* turn_rate, const float* tilt_rate) {
  G_ASSERT(StartState && EndState);
  if (StartState) StartState->Set_Motion(time, speed, acceleration, turn_rate, tilt_rate);
  if (EndState) EndState->Set_Motion(time, speed, acceleration, turn_rate, tilt_rate);
}

void BlendStateNode::End_Tilt(uint32_t time, float level_rate) {
  G_ASSERT(StartState && EndState);
  if (StartState) StartState->End_Tilt(time, level_rate);
  if (EndState) EndState->End_Tilt(time, level_rate);
}

// Before the end, a start node that is itself a finished blend is replaced by its own end node.
// After the end the blend removes itself: EndState is cleared first, or the destructor would
// delete the node being returned. That node is not advanced in the same call.
StateNode* BlendStateNode::Advance(uint32_t time) {
  if (Time_Before(time, EndTime)) {
    if (StartState) StartState = StartState->Advance(time);
    return this;
  }
  StateNode* end = EndState;
  EndState = nullptr;
  delete this;
  return end;
}

namespace {
void Sample(StateNode* node, uint32_t time, MotionSample* out) {
  node->Get_State(time, &out->Position, &out->Orientation, &out->Velocity, &out->Speed, &out->RotationRate, true);
}
}  // namespace

CachedBlendStateNode::CachedBlendStateNode(StateNode* start, StateNode* end, uint32_t start_time,
                                           uint32_t end_time)
    : BlendStateNode(start, end, start_time, end_time) {
  // At the two end times Get_State asks the real nodes and not the samples, so it can be used here
  // to fill them.
  Sample(this, StartTime, &StartSample);
  Sample(this, EndTime, &EndSample);
}

void CachedBlendStateNode::Get_State(uint32_t time, Vector3* position, Quaternion* orientation, Vector3* velocity,
                                     float* speed, Vector3* rotrate, bool peek) {
  // Between the ends the stored samples are blended and the nodes are not asked. A plain blend
  // samples both nodes at the asked time; this one leads straight from the start's state at
  // StartTime to the end's state at EndTime.
  if (Time_Diff(time, StartTime) <= 0 || Time_Diff(time, EndTime) >= 0) {
    BlendStateNode::Get_State(time, position, orientation, velocity, speed, rotrate, peek);
    return;
  }
  const float s = static_cast<float>(Time_Diff(time, StartTime)) / static_cast<float>(Time_Diff(EndTime, StartTime));
  if (position) *position = Lerp(StartSample.Position, EndSample.Position, s);
  if (orientation) *orientation = Blend_Orientation(StartSample.Orientation, EndSample.Orientation, s);
  if (velocity) *velocity = Lerp(StartSample.Velocity, EndSample.Velocity, s);
  if (speed) *speed = Lerp(StartSample.Speed, EndSample.Speed, s);
  if (rotrate) *rotrate = Lerp(StartSample.RotationRate, EndSample.RotationRate, s);
}

void CachedBlendStateNode::Resample(uint32_t time) {
  // This must read the blend with the old StartTime. Had StartTime been moved first, Get_State
  // would answer from the start node and the progress of the blend would be lost. The end is
  // sampled again because its node's motion has just been changed.
  MotionSample start;
  Sample(this, time, &start);
  StartSample = start;
  if (EndState) Sample(EndState, EndTime, &EndSample);
  StartTime = time;
}

void CachedBlendStateNode::Set_Motion(uint32_t time, const float* speed, const float* acceleration,
                                      const float* turn_rate, const float* tilt_rate) {
  BlendStateNode::Set_Motion(time, speed, acceleration, turn_rate, tilt_rate);
  Resample(time);
}

void CachedBlendStateNode::End_Tilt(uint32_t time, float level_rate) {
  BlendStateNode::End_Tilt(time, level_rate);
  Resample(time);
}

HermiteStateNode::HermiteStateNode(StateNode* start, StateNode* end, uint32_t start_time, uint32_t end_time)
    : StartState(start), StartTime(start_time), EndState(end), EndTime(end_time) {
  G_ASSERT(StartState && EndState);
  G_ASSERT(Time_Diff(EndTime, StartTime) >= 0);
  Vector3 p0(0.0f, 0.0f, 0.0f), vel0(0.0f, 0.0f, 0.0f), p1(0.0f, 0.0f, 0.0f), vel1(0.0f, 0.0f, 0.0f);
  Quaternion q0;
  float spd0 = 0.0f, spd1 = 0.0f;
  if (StartState) StartState->Get_State(StartTime, &p0, &q0, &vel0, &spd0, nullptr, true);
  if (EndState) EndState->Get_State(EndTime, &p1, nullptr, &vel1, &spd1, nullptr, true);
  // Tangents are velocities scaled by the duration, because the curve parameter runs from 0 to 1:
  // a velocity of 0.02 over 500 time units becomes a tangent of 10.
  const float t = static_cast<float>(Time_Diff(EndTime, StartTime));
  StartPosition = p0;
  StartTangent = vel0 * t;
  Facing = Matrix3x4(q0, p0);
  const float end_speed = spd1;
  const float start_speed = spd0;
  // One Reversing flag serves the whole curve, so the speeds at its ends must not have opposite
  // signs; zero passes with either sign.
  G_ASSERT(end_speed * start_speed >= 0.0f);
  Reversing = spd1 < 0.0f;
  Chord = p1 - p0;
  EndTangent = vel1 * t;
  Frozen = false;
}

HermiteStateNode::~HermiteStateNode() {
  delete StartState;
  delete EndState;
}

Vector3 HermiteStateNode::Get_Desired_Rotation() {
  if (EndState) return EndState->Get_Desired_Rotation();
  if (StartState) return StartState->Get_Desired_Rotation();
  return {0.0f, 0.0f, 0.0f};
}

void HermiteStateNode::Curve(uint32_t time, Vector3* position, Vector3* velocity) const {
  G_ASSERT(Time_Diff(time, StartTime) >= 0 && Time_Diff(time, EndTime) <= 0);
  const float t = static_cast<float>(Time_Diff(EndTime, StartTime));
  const float s = t > 0.0f ? static_cast<float>(Time_Diff(time, StartTime)) / t : 0.0f;
  const float s2 = s * s;
  const float s3 = s2 * s;
  if (position) {
    // Weights of a cubic Hermite curve; using Chord leaves the start position with 1 - h01. At s =
    // 0.5 they are h01 = 0.5, h10 = 0.125 and h11 = -0.125: the middle of the chord plus an eighth
    // of the difference of the tangents.
    const float h01 = 3.0f * s2 - 2.0f * s3;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h11 = s3 - s2;
    *position = StartPosition + Chord * h01 + StartTangent * h10 + EndTangent * h11;
  }
  if (velocity) {
    // Dividing the derivative by the duration gives a velocity per time unit again: the start
    // velocity at s = 0, the end velocity at s = 1.
    const float inv = t > 0.0f ? 1.0f / t : 0.0f;
    *velocity = (StartTangent * (3.0f * s2 - 4.0f * s + 1.0f) + Chord * (6.0f * s - 6.0f * s2) +
                 EndTangent * (3.0f * s2 - 2.0f * s)) *
                inv;
  }
}

void HermiteStateNode::Get_State(uint32_t time, Vector3* position, Quaternion* orientation, Vector3* velocity,
                                 float* speed, Vector3* rotrate, bool peek) {
  // Once Set_Motion has frozen the curve, the start node's state at StartTime is the answer,
  // whatever time is asked.
  if (Frozen) time = StartTime;
  if (Time_Diff(time, StartTime) <= 0) {
    G_ASSERT(StartState);
    if (StartState) StartState->Get_State(time, position, orientation, velocity, speed, rotrate, peek);
    return;
  }
  if (Time_Diff(time, EndTime) >= 0) {
    G_ASSERT(EndState);
    if (EndState) EndState->Get_State(time, position, orientation, velocity, speed, rotrate, peek);
    return;
  }
  Vector3 pos, vel;
  Curve(time, &pos, &vel);
  if (position) *position = pos;
  if (velocity) *velocity = vel;
  if (orientation) {
    // A reversing object looks away from its velocity. When the velocity is too small to give a
    // direction, Facing keeps the heading of the last call, or of the start node at first. Facing
    // is therefore state that a peeking call changes too.
    const Vector3 aim = Reversing ? pos - vel : pos + vel;
    if (vel.Length2() > 0.0001f) Facing.Object_Look_At(pos, aim, 0.0f);
    *orientation = Build_Quaternion_From_Matrix3x4(Facing);
  }
  if (speed) *speed = Reversing ? -vel.Length() : vel.Length();
  if (rotrate) {
    const float s = static_cast<float>(Time_Diff(time, StartTime)) / static_cast<float>(Time_Diff(EndTime, StartTime));
    const Vector3 a = StartState ? StartState->Get_Rotation_Rate(time) : Vector3(0.0f, 0.0f, 0.0f);
    const Vector3 b = EndState ? EndState->Get_Rotation_Rate(time) : Vector3(0.0f, 0.0f, 0.0f);
    *rotrate = Lerp(a, b, s);
  }
}

void HermiteStateNode::Set_Motion(uint32_t time, const float* speed, const float* acceleration,
                                  const float* turn_rate, const float* tilt_rate) {
  if (StartState) StartState->Set_Motion(time, speed, acceleration, turn_rate, tilt_rate);
  if (EndState) EndState->Set_Motion(time, speed, acceleration, turn_rate, tilt_rate);
  Vector3 p0(0.0f, 0.0f, 0.0f), vel0(0.0f, 0.0f, 0.0f), p1(0.0f, 0.0f, 0.0f), vel1(0.0f, 0.0f, 0.0f);
  float spd0 = 0.0f, spd1 = 0.0f;
  // Reads the curve before StartTime, StartPosition and the tangents are replaced, as it is
  // computed from them. The new duration is the time that remains: set at 1200 with EndTime 1500,
  // both tangents are scaled by 300.
  Get_State(time, &p0, nullptr, &vel0, &spd0, nullptr, true);
  StartTime = time;
  const float t = static_cast<float>(Time_Diff(EndTime, StartTime));
  StartPosition = p0;
  StartTangent = vel0 * t;
  if (EndState) EndState->Get_State(EndTime, &p1, nullptr, &vel1, &spd1, nullptr, true);
  const float start_speed = spd0;
  const float end_speed = spd1;
  G_ASSERT(start_speed * end_speed >= 0.0f);
  Chord = p1 - p0;
  EndTangent = vel1 * t;
  Frozen = true;
}

StateNode* HermiteStateNode::Advance(uint32_t time) {
  if (Time_Before(time, EndTime)) {
    if (StartState) StartState = StartState->Advance(time);
    return this;
  }
  StateNode* end = EndState;
  EndState = nullptr;
  delete this;
  return end;
}

// ---------------------------------------------------------------------------------------------
// Steppers

AdvancedMotionStepper::AdvancedMotionStepper(const AdvancedMotionUpdate& u)
    : MotionStepper(u.TimeStamp), Transform(u.Orientation, u.Position) {
  // The stepper counts in steps of 100 time units, so rates are multiplied by 100 and
  // accelerations by 100 * 100. A speed of 0.02 becomes 2 per step. SteppedStateNode::Get_State
  // multiplies by 0.01 to turn results back.
  Speed = u.CurrentSpeed * 100.0f;
  SetSpeed = u.SetSpeed * 100.0f;
  Accelerating = true;
  if (std::fabs(SetSpeed - Speed) < 0.0001f) {
    Acceleration = 0.0f;
    Accelerating = false;
  } else {
    Acceleration = SetSpeed > Speed ? u.Acceleration * 10000.0f : -(u.Acceleration * 10000.0f);
  }
  ImpartedVelocity = u.ImpartedVelocity * 100.0f;
  if (Any_Component_At_Least(ImpartedVelocity, 1e-6f)) {
    // Multiplying by about 0.933 per step halves the imparted velocity in ten steps, or 1000 time
    // units. The square of it, used for roll and pitch, halves in five.
    Decay = std::pow(0.5f, 0.1f);
    Imparting = true;
  }
  Spin = u.ImpartedSpin * 100.0f;
  if (std::fabs(Spin) > 1e-6f) {
    Spinning = true;
    SpinDecay = Decay;
  }
  Roll = u.ImpartedRoll * 100.0f;
  if (std::fabs(Roll) > 1e-6f) {
    Rolling = true;
    RollDecay = Decay * Decay;
  }
  Pitch = u.ImpartedPitch * 100.0f;
  if (std::fabs(Pitch) > 1e-6f) {
    Pitching = true;
    PitchDecay = Decay * Decay;
  }
  // Rounding can push the matrix element just beyond 1, where acos gives no number; hence the
  // clamp. acos also gives no sign, so a raised nose (Transform[2][0] above zero) makes the tilt
  // negative.
  Tilt = std::acos(std::clamp(Transform[2][2], -1.0f, 1.0f));
  if (Transform[2][0] > 0.0f) Tilt = -Tilt;
  TiltRate = u.RotY * 100.0f;
  Tilting = std::fabs(TiltRate) > 1e-6f;
  DesiredTilt = u.DesiredY;
  if (std::fabs(u.DesiredY) > 3.1415927f) DesiredTilt = TiltRate >= 0.0f ? 3.1415927f : -3.1415927f;
  TurnRate = u.RotZ * 100.0f;
  Heading = Transform.Get_Z_Rotation();
  Turning = std::fabs(TurnRate) > 1e-6f;
  DesiredHeading = u.DesiredZ;
  // Past this size just the magnitude of DesiredZ counts and the sign follows TurnRate, so that
  // the target lies in the direction of the turn: 1000 with a negative TurnRate becomes -1000.
  if (std::fabs(u.DesiredZ) > 9.42477822303772f) {
    DesiredHeading = TurnRate >= 0.0f ? std::fabs(u.DesiredZ) : -std::fabs(u.DesiredZ);
  }
}

void AdvancedMotionStepper::Step() {
  // Moves along the nose with the facing and speed from before this step, and changes them
  // afterwards. Step_Back depends on this order.
  Vector3 t = Transform.Get_Translation();
  t += Nose(Transform) * Speed;
  Transform.Set_Translation(t);
  if (Accelerating) {
    Speed += Acceleration;
    // Speed is cut to SetSpeed once it passes: 9 with an Acceleration of 2 and SetSpeed 10 becomes
    // 11, then 10. Acceleration stays set, so later steps are cut again.
    if (Acceleration > 0.0f && Speed >= SetSpeed) Speed = SetSpeed;
    if (Acceleration <= 0.0f && Speed <= SetSpeed) Speed = SetSpeed;
  }
  if (Imparting) {
    ImpartedVelocity *= Decay;
    if (Any_Component_At_Least(ImpartedVelocity, 1e-6f)) {
      Transform.Set_Translation(Transform.Get_Translation() + ImpartedVelocity);
    } else {
      Imparting = false;
    }
  }
  if (Turning) {
    const float left = DesiredHeading - Heading;
    // The last part of a turn is cut to what is left. Heading 0, DesiredHeading 0.25 and TurnRate
    // 0.1 give turns of 0.1, 0.1 and 0.05; on the next step nothing is left and Turning ends.
    if (std::fabs(TurnRate) > std::fabs(left)) TurnRate = left;
    if (std::fabs(TurnRate) < 1e-6f) Turning = false;
  }
  if (Spinning) {
    Spin *= SpinDecay;
    if (std::fabs(Spin) < 1e-6f) Spinning = false;
  }
  if (Turning || Spinning) {
    const float a = Spin + TurnRate;
    Rotate_World_Z(Transform, a);
    Heading += a;
  }
  if (Rolling) {
    // A positive roll raises Transform[2][1] from level, and the subtracted share of it then
    // pushes Roll back, on top of the damping.
    Roll = Roll * RollDecay - Transform[2][1] * (1.0f / 2048.0f);
    Rotate_Local_X(Transform, Roll);
    if (std::fabs(Roll) < 1e-6f) Rolling = false;
  }
  if (Pitching) {
    Pitch *= PitchDecay;
    Rotate_Local_Y(Transform, Pitch);
    if (std::fabs(Pitch) < 1e-6f) Pitching = false;
  }
  if (Tilting) {
    const float d = DesiredTilt - Tilt;
    // The tilt goes on while its rate points to DesiredTilt, with the last step cut to the
    // remainder. Otherwise the rate becomes 0 and Tilting ends below.
    if (d * TiltRate >= 0.0f && std::fabs(d) >= 1e-6f) {
      if (std::fabs(d) < std::fabs(TiltRate)) TiltRate = d;
    } else {
      TiltRate = 0.0f;
    }
    // Beyond TILT_LIMIT a rate that leads back to level is let through, and one that leads further
    // out becomes 0. Within the limit the rate is clamped so that Tilt can reach the limit but not
    // cross it.
    if (std::fabs(Tilt) > TILT_LIMIT) {
      if (TiltRate * Tilt > 0.0f) TiltRate = 0.0f;
    } else {
      TiltRate = std::clamp(TiltRate, -TILT_LIMIT - Tilt, TILT_LIMIT - Tilt);
    }
    if (std::fabs(TiltRate) > 1e-6f) {
      Rotate_Local_Y(Transform, TiltRate);
      Tilt += TiltRate;
    } else {
      Tilting = false;
    }
  }
  Time += 100;
}

bool AdvancedMotionStepper::Can_Step_Back() const {
  // Acceleration stays set after Speed has been cut to SetSpeed, and such a step does not tell
  // what speed it began with, so an accelerating stepper is not run backwards.
  if (ImpartedVelocity.Length2() > 1e-6f || std::fabs(Acceleration) > 1e-6f) return false;
  if (std::fabs(Speed) < 1e-6f || std::fabs(SetSpeed) < 1e-6f) return false;
  // An imparted spin, roll or pitch without imparted velocity has a zero decay: undoing its step
  // would divide by it.
  if ((Spinning && SpinDecay == 0.0f) || (Roll != 0.0f && RollDecay == 0.0f) ||
      (Pitch != 0.0f && PitchDecay == 0.0f)) {
    return false;
  }
  return true;
}

void AdvancedMotionStepper::Step_Back() {
  // Rotations are undone before the translation, which needs the nose and the speed that the step
  // began with. Where Step damps a value and then applies it, the value is first taken off the
  // transform and then divided by its decay.
  Time -= 100;
  if (Tilting) {
    Rotate_Local_Y(Transform, -TiltRate);
    Tilt -= TiltRate;
  }
  if (Roll != 0.0f && RollDecay != 0.0f) {
    Rotate_Local_X(Transform, -Roll);
    // Step read Transform[2][1] before rolling, so the rotation has to be undone before this term
    // is added back.
    Roll = (Roll + Transform[2][1] * (1.0f / 2048.0f)) / RollDecay;
  }
  if (Pitch != 0.0f && PitchDecay != 0.0f) {
    Rotate_Local_Y(Transform, -Pitch);
    Pitch /= PitchDecay;
  }
  if (Turning || Spinning) {
    const float a = Spin + TurnRate;
    Rotate_World_Z(Transform, -a);
    Heading -= a;
    if (Spinning && SpinDecay != 0.0f) Spin /= SpinDecay;
  }
  if (Imparting) {
    Transform.Set_Translation(Transform.Get_Translation() - ImpartedVelocity);
    if (Decay != 0.0f) ImpartedVelocity *= 1.0f / Decay;
  }
  if (Accelerating) Speed -= Acceleration;
  Transform.Set_Translation(Transform.Get_Translation() - Nose(Transform) * Speed);
}

// Works in whole steps, so a time off the stepper's grid is overshot on the way forward;
// SteppedStateNode passes grid times. If stepping back is refused, the stepper stays at its later
// time without a report.
void AdvancedMotionStepper::Advance_To(uint32_t time) {
  if (Time_Before(Time, time)) {
    while (Time_Before(Time, time)) Step();
  } else if (Time_Before(time, Time) && Can_Step_Back()) {
    while (Time_Before(time, Time)) Step_Back();
  }
}

Matrix3x4 AdvancedMotionStepper::Get_Transform() {
  // Many small rotations let rounding pull the axes out of square, so the stored transform itself
  // is put right before use.
  if (!Transform.Is_Orthogonal()) Transform.Re_Orthogonalize();
  return Transform;
}

Vector3 AdvancedMotionStepper::Get_Velocity() { return Nose(Transform) * Speed + ImpartedVelocity; }

// The update values are scaled by 0.1 here: a Velocity of 10 moves the object 1 per step of 100
// time units, and an ImpartedDecay of 9 keeps 0.9 of the velocity per step.
ComponentMotionStepper::ComponentMotionStepper(MotionObjectSource* source, const ComponentMotionUpdate& u)
    : MotionStepper(u.TimeStamp),
      Transform(u.Orientation, u.Position),
      Velocity(u.Velocity * 0.1f),
      VelocityFactor(u.ImpartedDecay * 0.1f),
      TractorSpeed(u.TractorSpeed * 0.1f),
      TractorID(static_cast<uint32_t>(u.TractorID)),
      Source(source) {}

Vector3 ComponentMotionStepper::Get_Velocity() {
  Vector3 v = Velocity;
  PositionalStateClass* tractor = Source != nullptr ? Source->Find_Object_State(TractorID) : nullptr;
  if (tractor != nullptr) {
    const Vector3 pos = Transform.Get_Translation();
    const Vector3 target = tractor->Peek_Position(Time);
    // Two equal positions give no direction to look along, so the pull is left out.
    if ((target - pos).Length2() > 0.0f) {
      Matrix3x4 look;
      look.Camera_Look_At(pos, target, 0.0f);
      v += look.Rotate_Vector(Vector3(0.0f, 0.0f, -TractorSpeed));
    }
  }
  return v;
}

void ComponentMotionStepper::Step() {
  // The pull is worked out anew per step and not stored in Velocity, so VelocityFactor damps the
  // object's own motion alone.
  Transform.Set_Translation(Transform.Get_Translation() + Get_Velocity());
  Velocity *= VelocityFactor;
  Time += 100;
}

// ---------------------------------------------------------------------------------------------
// Stepped nodes

SteppedStateNode::SteppedStateNode(MotionStepper* current) : Current(current) {}

SteppedStateNode::~SteppedStateNode() {
  delete Current;
  delete Next;
  delete PeekCurrent;
  delete PeekNext;
}

Vector3 SteppedStateNode::Get_Desired_Rotation() {
  if (Next) return Next->Get_Desired_Rotation();
  if (Current) return Current->Get_Desired_Rotation();
  return {0.0f, 0.0f, 0.0f};
}

uint32_t SteppedStateNode::Grid_Time(const MotionStepper& stepper, uint32_t time) {
  const int32_t d = Time_Diff(time, stepper.Time);
  // In C++ % keeps the sign of d, so 100 is added to get 0 to 99 for earlier times too. With a
  // stepper at 1000, time 1230 gives 1200, and 950 gives d = -50, c = 50 and 900.
  const int32_t c = ((d % 100) + 100) % 100;
  return time - static_cast<uint32_t>(c);
}

void SteppedStateNode::Get_State(uint32_t time, Vector3* position, Quaternion* orientation, Vector3* velocity,
                                 float* speed, Vector3* rotrate, bool peek) {
  if (Current == nullptr) return;
  MotionStepper* q = Current;
  MotionStepper** next = &Next;
  if (peek) {
    // A peek runs on clones so that Current stays put. Since a stepper may refuse to step back, an
    // earlier time starts from a fresh clone.
    if (PeekCurrent == nullptr || Time_Before(time, PeekCurrent->Time)) {
      delete PeekCurrent;
      PeekCurrent = Current->Clone();
    }
    q = PeekCurrent;
    next = &PeekNext;
  }
  const uint32_t grid = Grid_Time(*q, time);
  const uint32_t c = time - grid;
  if (c == 0) {
    q->Advance_To(time);
    const Matrix3x4 m = q->Get_Transform();
    if (position) {
      *position = m.Get_Translation();
      G_ASSERT(position->Is_Valid());
    }
    if (orientation) {
      *orientation = Build_Quaternion_From_Matrix3x4(m);
      G_ASSERT(orientation->Is_Valid());
    }
    if (velocity) {
      *velocity = q->Get_Velocity() * 0.01f;
      G_ASSERT(velocity->Is_Valid());
    }
    if (speed) {
      *speed = q->Get_Speed() * 0.01f;
      G_ASSERT(QFMath::Is_Valid_Float(*speed));
    }
    if (rotrate) {
      *rotrate = q->Get_Rotation_Rate() * 0.01f;
      G_ASSERT(rotrate->Is_Valid());
    }
    return;
  }
  q->Advance_To(grid);
  const uint32_t next_time = grid + 100;
  // The stepper one grid point ahead is kept, so further questions within the same 100 time units
  // need no new steps. With Current at 1000 and time 1230, q steps to 1200, *next to 1300, and f
  // is 0.3.
  if (*next == nullptr || (*next)->Time != next_time) {
    delete *next;
    *next = q->Clone();
    (*next)->Advance_To(next_time);
  }
  MotionStepper* n = *next;
  const float f = static_cast<float>(c) * 0.01f;
  const Matrix3x4 mq = q->Get_Transform();
  const Matrix3x4 mn = n->Get_Transform();
  if (position) {
    *position = Lerp(mq.Get_Translation(), mn.Get_Translation(), f);
    G_ASSERT(position->Is_Valid());
  }
  if (orientation) {
    *orientation = Blend_Orientation(Build_Quaternion_From_Matrix3x4(mq), Build_Quaternion_From_Matrix3x4(mn), f);
    G_ASSERT(orientation->Is_Valid());
  }
  if (velocity) {
    *velocity = Lerp(q->Get_Velocity(), n->Get_Velocity(), f) * 0.01f;
    G_ASSERT(velocity->Is_Valid());
  }
  if (speed) {
    *speed = Lerp(q->Get_Speed(), n->Get_Speed(), f) * 0.01f;
    G_ASSERT(QFMath::Is_Valid_Float(*speed));
  }
  if (rotrate) {
    *rotrate = Lerp(q->Get_Rotation_Rate(), n->Get_Rotation_Rate(), f) * 0.01f;
    G_ASSERT(rotrate->Is_Valid());
  }
}

AdvancedStateNode::AdvancedStateNode(const AdvancedMotionUpdate& update)
    : SteppedStateNode(new AdvancedMotionStepper(update)) {
  G_ASSERT(Current);
}

// The copy gets a clone of Current alone, not the look-ahead or peek steppers.
AdvancedStateNode* AdvancedStateNode::Copy() const { return new AdvancedStateNode(Current->Clone()); }

void AdvancedStateNode::Set_Motion(uint32_t time, const float* speed, const float* acceleration,
                                   const float* turn_rate, const float* tilt_rate) {
  AdvancedMotionStepper* s = Stepper();
  // Brings the stepper to the grid point at or before the time first, since the new rates apply to
  // the steps from there on.
  s->Advance_To(Grid_Time(*s, time));
  // Either value without the other is ignored. The acceleration is taken as a magnitude; its sign
  // comes from the side on which SetSpeed lies.
  if (speed && acceleration) {
    s->SetSpeed = *speed * 100.0f;
    s->Accelerating = true;
    const float d = s->SetSpeed - s->Speed;
    if (std::fabs(d) < 0.0001f) {
      s->Acceleration = 0.0f;
      s->Accelerating = false;
    } else if (d > 0.0f) {
      s->Acceleration = *acceleration * 10000.0f;
    } else {
      s->Acceleration = -*acceleration * 10000.0f;
    }
  }
  if (turn_rate) {
    s->TurnRate = *turn_rate * 100.0f;
    // Puts the target far off in the direction of the rate, so that the turn is not soon cut
    // short. A rate of 0 also sets Turning, and the next Step clears it.
    s->DesiredHeading = s->TurnRate >= 0.0f ? 1000.0f : -1000.0f;
    s->Turning = true;
  }
  if (tilt_rate) {
    s->TiltRate = *tilt_rate * 100.0f;
    s->Tilting = true;
    s->DesiredTilt = s->TiltRate >= 0.0f ? AdvancedMotionStepper::TILT_LIMIT : -AdvancedMotionStepper::TILT_LIMIT;
  }
}

void AdvancedStateNode::End_Tilt(uint32_t time, float level_rate) {
  AdvancedMotionStepper* s = Stepper();
  s->Advance_To(Grid_Time(*s, time));
  // With a positive level_rate the sign leads Tilt back to 0. Tilt 0.25 and level_rate 0.001 give
  // -0.1 per step, and Step cuts the third tilt to -0.05 to end level.
  s->TiltRate = (s->Tilt >= 0.0f ? -level_rate : level_rate) * 100.0f;
  s->DesiredTilt = 0.0f;
  s->Tilting = true;
}

ComponentStateNode::ComponentStateNode(MotionObjectSource* source, const ComponentMotionUpdate& update)
    : SteppedStateNode(new ComponentMotionStepper(source, update)) {}

bool AdvancedMotionUpdate::Is_Moving() const {
  // Turning, tilting, spin, roll and pitch are not counted, so an object that turns on the spot is
  // not moving by this test. A SetSpeed counts even before the object has gathered speed.
  return std::fabs(CurrentSpeed) > 0.00001f || std::fabs(SetSpeed) > 0.00001f ||
         ImpartedVelocity.Length2() > 0.00001f;
}
