#pragma once
// Motion state nodes: where an object is, how it is turned and how it moves, at any client time.
//
// Leaf kinds: a straight line (LinearStateNode), an orbit about another object (OrbitStateNode), a
// slot in a leader's frame (FormationStateNode) and the stepped kinds, which run a motion stepper on
// the 100 ms grid that the server uses too (AdvancedStateNode, ComponentStateNode). Blend kinds own
// the node they leave and the node they reach; Advance past a blend's end hands back its end node
// and deletes the blend with its start node.
//
// Units: time in client ms (unsigned, differences signed), speeds per ms, rates in radians per ms;
// the steppers work per 100 ms step. Everything is single precision without fused multiply-add so
// that client and server step alike.

#include <cstdint>

#include "app/shared/motion/motion_updates.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

class StateNode {
 public:
  StateNode() = default;
  virtual ~StateNode() = default;
  StateNode(const StateNode&) = delete;
  StateNode& operator=(const StateNode&) = delete;

  virtual Vector3 Get_Position(uint32_t time);
  virtual Quaternion Get_Orientation(uint32_t time);
  virtual Vector3 Get_Velocity(uint32_t time);
  virtual float Get_Speed(uint32_t time);
  virtual Vector3 Get_Rotation_Rate(uint32_t time);
  virtual Vector3 Get_Desired_Rotation() { return {0.0f, 0.0f, 0.0f}; }
  // Each output may be null (not wanted). peek leaves the node's forward caches as they are.
  virtual void Get_State(uint32_t /*time*/, Vector3* /*position*/, Quaternion* /*orientation*/,
                         Vector3* /*velocity*/, float* /*speed*/, Vector3* /*rotrate*/, bool /*peek*/) {}
  // Steering; each value is optional and per ms. Kinds without steering report the call.
  virtual void Set_Motion(uint32_t time, const float* speed, const float* acceleration, const float* turn_rate,
                          const float* tilt_rate);
  virtual void End_Tilt(uint32_t time, float level_rate);
  // The node that stands for this one from time on (a finished blend hands over its end node and
  // deletes itself). The holder replaces its pointer with the result.
  virtual StateNode* Advance(uint32_t /*time*/) { return this; }
};

// Linear motion from a simple update.
class LinearStateNode : public StateNode {
 public:
  explicit LinearStateNode(const SimpleMotionUpdate& update);
  void Get_State(uint32_t time, Vector3* position, Quaternion* orientation, Vector3* velocity, float* speed,
                 Vector3* rotrate, bool peek) override;

  uint32_t TimeStamp;
  Vector3 Position;
  Quaternion Orientation;
  Vector3 Velocity;
};

// A counter-clockwise orbit about world Z around another object, spinning about its tilted Z axis.
class OrbitStateNode : public StateNode {
 public:
  OrbitStateNode(MotionObjectSource* source, const PlanetMotionUpdate& update);
  void Get_State(uint32_t time, Vector3* position, Quaternion* orientation, Vector3* velocity, float* speed,
                 Vector3* rotrate, bool peek) override;

  uint32_t TimeStamp;
  MotionObjectSource* Source;
  Vector3 Fallback;  // the last position found with the centre present
  uint32_t OrbitID;
  float OrbitDist;
  float OrbitAngle;
  float OrbitRate;
  float RotateAngle;
  float RotateRate;
  float TiltAngle;
};

// A fixed offset in a leader's frame.
class FormationStateNode : public StateNode {
 public:
  FormationStateNode(MotionObjectSource* source, const FormationMotionUpdate& update);
  void Get_State(uint32_t time, Vector3* position, Quaternion* orientation, Vector3* velocity, float* speed,
                 Vector3* rotrate, bool peek) override;
  void Set_Motion(uint32_t, const float*, const float*, const float*, const float*) override {}
  void End_Tilt(uint32_t, float) override {}

  MotionObjectSource* Source;
  uint32_t LeaderID;
  Vector3 Offset;
  Matrix3x4 Fallback;
};

// Blends position, velocity, speed and rotation rate linearly and orientation by Slerp between two
// nodes evaluated at the same time.
class BlendStateNode : public StateNode {
 public:
  // Takes ownership of both nodes.
  BlendStateNode(StateNode* start, StateNode* end, uint32_t start_time, uint32_t end_time);
  ~BlendStateNode() override;
  Vector3 Get_Desired_Rotation() override;
  void Get_State(uint32_t time, Vector3* position, Quaternion* orientation, Vector3* velocity, float* speed,
                 Vector3* rotrate, bool peek) override;
  void Set_Motion(uint32_t time, const float* speed, const float* acceleration, const float* turn_rate,
                  const float* tilt_rate) override;
  void End_Tilt(uint32_t time, float level_rate) override;
  StateNode* Advance(uint32_t time) override;

  StateNode* StartState;
  StateNode* EndState;
  uint32_t StartTime;
  uint32_t EndTime;
};

// One sample of a node: what a cached blend interpolates.
struct MotionSample {
  Vector3 Position{0.0f, 0.0f, 0.0f};
  Vector3 Velocity{0.0f, 0.0f, 0.0f};
  Quaternion Orientation;
  float Speed = 0.0f;
  Vector3 RotationRate{0.0f, 0.0f, 0.0f};
};

// A blend along the straight line between a sample of the start node at the start time and one of
// the end node at the end time.
class CachedBlendStateNode : public BlendStateNode {
 public:
  CachedBlendStateNode(StateNode* start, StateNode* end, uint32_t start_time, uint32_t end_time);
  void Get_State(uint32_t time, Vector3* position, Quaternion* orientation, Vector3* velocity, float* speed,
                 Vector3* rotrate, bool peek) override;
  void Set_Motion(uint32_t time, const float* speed, const float* acceleration, const float* turn_rate,
                  const float* tilt_rate) override;
  void End_Tilt(uint32_t time, float level_rate) override;

  MotionSample StartSample;
  MotionSample EndSample;

 private:
  void Resample(uint32_t time);
};

// A cubic hermite curve from the start node's position and velocity to the end node's, facing along
// the direction of motion.
class HermiteStateNode : public StateNode {
 public:
  HermiteStateNode(StateNode* start, StateNode* end, uint32_t start_time, uint32_t end_time);
  ~HermiteStateNode() override;
  Vector3 Get_Desired_Rotation() override;
  void Get_State(uint32_t time, Vector3* position, Quaternion* orientation, Vector3* velocity, float* speed,
                 Vector3* rotrate, bool peek) override;
  void Set_Motion(uint32_t time, const float* speed, const float* acceleration, const float* turn_rate,
                  const float* tilt_rate) override;
  StateNode* Advance(uint32_t time) override;

  StateNode* StartState;
  Vector3 StartPosition;
  Vector3 StartTangent;
  uint32_t StartTime;
  StateNode* EndState;
  Vector3 Chord;
  Vector3 EndTangent;
  uint32_t EndTime;
  Matrix3x4 Facing;
  bool Reversing = false;
  bool Frozen = false;

 private:
  void Curve(uint32_t time, Vector3* position, Vector3* velocity) const;
};

// ---------------------------------------------------------------------------------------------
// Steppers

class MotionStepper {
 public:
  explicit MotionStepper(uint32_t time) : Time(time) {}
  virtual ~MotionStepper() = default;
  MotionStepper& operator=(const MotionStepper&) = delete;

  virtual void Advance_To(uint32_t time) {
    while (Time_Before(Time, time)) Step();
  }
  virtual void Step() {}
  virtual MotionStepper* Clone() const = 0;
  virtual Matrix3x4 Get_Transform() = 0;
  virtual Vector3 Get_Velocity() = 0;
  virtual float Get_Speed() = 0;
  virtual Vector3 Get_Rotation_Rate() { return {0.0f, 0.0f, 0.0f}; }
  virtual Vector3 Get_Desired_Rotation() { return {0.0f, 0.0f, 0.0f}; }

  uint32_t Time;

 protected:
  MotionStepper(const MotionStepper&) = default;
};

// A ship: flies along its nose (local X) at a speed that accelerates towards a set speed, turns
// about world Z towards a desired heading, tilts towards a desired tilt (never past 70 degrees), and
// carries imparted velocity, spin, roll and pitch that die off.
class AdvancedMotionStepper : public MotionStepper {
 public:
  static constexpr float TILT_LIMIT = 1.2217305f;

  explicit AdvancedMotionStepper(const AdvancedMotionUpdate& update);
  void Advance_To(uint32_t time) override;
  void Step() override;
  // One step backward. Callers step back only in steady motion (Can_Step_Back).
  void Step_Back();
  // Steady motion without an acceleration or an imparted velocity, and no imparted spin, roll or
  // pitch whose decay is zero (which a backward step would divide by).
  bool Can_Step_Back() const;
  MotionStepper* Clone() const override { return new AdvancedMotionStepper(*this); }
  Matrix3x4 Get_Transform() override;
  Vector3 Get_Velocity() override;
  float Get_Speed() override { return Speed; }
  Vector3 Get_Rotation_Rate() override { return {0.0f, TiltRate, TurnRate}; }
  Vector3 Get_Desired_Rotation() override { return {0.0f, DesiredTilt, DesiredHeading}; }

  Matrix3x4 Transform;
  float Speed = 0.0f;
  float SetSpeed = 0.0f;
  bool Accelerating = false;
  float Acceleration = 0.0f;
  bool Turning = false;
  float Heading = 0.0f;
  float TurnRate = 0.0f;
  float DesiredHeading = 0.0f;
  bool Tilting = false;
  float Tilt = 0.0f;
  float TiltRate = 0.0f;
  float DesiredTilt = 0.0f;
  bool Imparting = false;
  Vector3 ImpartedVelocity{0.0f, 0.0f, 0.0f};
  float Decay = 0.0f;
  bool Spinning = false;
  float Spin = 0.0f;
  float SpinDecay = 0.0f;
  bool Rolling = false;
  float Roll = 0.0f;
  float RollDecay = 0.0f;
  bool Pitching = false;
  float Pitch = 0.0f;
  float PitchDecay = 0.0f;

 private:
  AdvancedMotionStepper(const AdvancedMotionStepper&) = default;
};

// A component: drifts with a velocity that shrinks by a factor each step, pulled by a tractor.
class ComponentMotionStepper : public MotionStepper {
 public:
  ComponentMotionStepper(MotionObjectSource* source, const ComponentMotionUpdate& update);
  void Step() override;
  MotionStepper* Clone() const override { return new ComponentMotionStepper(*this); }
  Matrix3x4 Get_Transform() override { return Transform; }
  Vector3 Get_Velocity() override;
  float Get_Speed() override { return Get_Velocity().Length(); }

  Matrix3x4 Transform;
  Vector3 Velocity;
  float VelocityFactor;
  float TractorSpeed;
  uint32_t TractorID;
  MotionObjectSource* Source;

 private:
  ComponentMotionStepper(const ComponentMotionStepper&) = default;
};

// A node that owns a stepper and answers between two grid steps by interpolating them.
class SteppedStateNode : public StateNode {
 public:
  // Takes ownership of the stepper.
  explicit SteppedStateNode(MotionStepper* current);
  ~SteppedStateNode() override;
  Vector3 Get_Desired_Rotation() override;
  void Get_State(uint32_t time, Vector3* position, Quaternion* orientation, Vector3* velocity, float* speed,
                 Vector3* rotrate, bool peek) override;

  MotionStepper* Current;
  MotionStepper* Next = nullptr;
  MotionStepper* PeekCurrent = nullptr;
  MotionStepper* PeekNext = nullptr;

 protected:
  // The grid time at or before time on the stepper's grid.
  static uint32_t Grid_Time(const MotionStepper& stepper, uint32_t time);
};

class AdvancedStateNode : public SteppedStateNode {
 public:
  explicit AdvancedStateNode(const AdvancedMotionUpdate& update);
  // A new node whose stepper is a clone of this one's live stepper.
  AdvancedStateNode* Copy() const;
  void Set_Motion(uint32_t time, const float* speed, const float* acceleration, const float* turn_rate,
                  const float* tilt_rate) override;
  void End_Tilt(uint32_t time, float level_rate) override;

 private:
  explicit AdvancedStateNode(MotionStepper* current) : SteppedStateNode(current) {}
  AdvancedMotionStepper* Stepper() const { return static_cast<AdvancedMotionStepper*>(Current); }
};

class ComponentStateNode : public SteppedStateNode {
 public:
  ComponentStateNode(MotionObjectSource* source, const ComponentMotionUpdate& update);
};

// Orientation blend: Slerp at s when any component differs by 0.0001 or more, else a unchanged.
Quaternion Blend_Orientation(const Quaternion& a, const Quaternion& b, float s);
