#pragma once
// Positional states: the motion of one object at any client time. Each kind of positional update
// makes or updates a state of its kind; all but the constant kind keep their motion as a chain of
// state nodes. Remote ships play back behind the client time by a delay that follows their update
// period; the player's own ship predicts its steering and blends to the server's answer.
//
// The client-side kinds (a straight path, a curve, a transform set every frame) wrap the object's
// server-driven state so that its updates keep arriving while they play.

#include <cstdint>

#include "app/shared/motion/extrap.h"
#include "app/shared/motion/motion_updates.h"
#include "engine/math/curve.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

class PositionalStateClass {
 public:
  enum {
    NONE = 0,
    CONSTANT = 1,
    SIMPLE = 3,
    PLAYER_CONTROLLED = 4,
    PLANET = 5,
    ADVANCED = 8,
    COMPONENT = 11,
    CLIENT_SIDE_LINEAR = 12,
    CLIENT_SIDE_CURVE = 13,
    CLIENT_SIDE_PROCEDURAL = 14,
    ATTACHED = 15,
  };

  PositionalStateClass() = default;
  virtual ~PositionalStateClass() = default;
  PositionalStateClass(const PositionalStateClass&) = delete;
  PositionalStateClass& operator=(const PositionalStateClass&) = delete;

  virtual int Get_Type() { return NONE; }
  virtual Matrix3x4 Get_Transform(uint32_t time) = 0;
  virtual Vector3 Get_Position(uint32_t time) = 0;
  virtual Vector3 Get_Velocity(uint32_t time) = 0;
  virtual Vector3 Get_Rotation_Rate(uint32_t time) = 0;
  virtual Vector3 Get_Desired_Rotation(uint32_t /*time*/) { return {0.0f, 0.0f, 0.0f}; }
  virtual Vector3 Peek_Position(uint32_t time) { return Get_Position(time); }
  virtual Matrix3x4 Peek_Transform(uint32_t time) { return Get_Transform(time); }
  virtual void Set_Inner_State(PositionalStateClass* /*state*/) {}
  virtual PositionalStateClass* Get_Inner_State() { return nullptr; }
  virtual bool Has_Inner_State() { return false; }
};

// Switches toggled by the session's debug keys; all on at start.
extern bool Hermite_Interpolation;
extern bool Packet_Delivery;
extern bool Delayed_Playback;
extern bool Waggle_Suppression;
extern bool Waggle_Static_Lerp;
// The round trip of the client time exchange; steering predictions span it.
extern uint32_t Last_Round_Trip_Time;

class ConstantPositionalStateClass : public PositionalStateClass {
 public:
  explicit ConstantPositionalStateClass(const ConstantMotionUpdate& update);
  void Receive_Constant_Update(const ConstantMotionUpdate& update);
  int Get_Type() override { return CONSTANT; }
  Matrix3x4 Get_Transform(uint32_t) override { return Transform; }
  Vector3 Get_Position(uint32_t) override { return Position; }
  Vector3 Get_Velocity(uint32_t) override { return {0.0f, 0.0f, 0.0f}; }
  Vector3 Get_Rotation_Rate(uint32_t) override { return {0.0f, 0.0f, 0.0f}; }

  Matrix3x4 Transform;
  Vector3 Position;
};

// A state that keeps its motion as a node chain. Transforms are built only from valid values: a
// node that yields an infinity or NaN is reported and the last valid transform stands.
class ExtrapolatedPositionalStateClass : public PositionalStateClass {
 public:
  explicit ExtrapolatedPositionalStateClass(StateNode* node = nullptr) : Node(node) {}
  ~ExtrapolatedPositionalStateClass() override { delete Node; }
  Matrix3x4 Get_Transform(uint32_t time) override;
  Vector3 Get_Position(uint32_t time) override;
  Vector3 Get_Velocity(uint32_t time) override;
  Vector3 Get_Rotation_Rate(uint32_t time) override;
  Vector3 Get_Desired_Rotation(uint32_t time) override;
  Vector3 Peek_Position(uint32_t time) override;
  Matrix3x4 Peek_Transform(uint32_t time) override;

  StateNode* Node;

 protected:
  void Advance_Node(uint32_t time) {
    if (Node) Node = Node->Advance(time);
  }
  Matrix3x4 Valid_Transform(const Vector3& position, const Quaternion& orientation);
  Vector3 Valid_Position(const Vector3& position);

  Matrix3x4 LastTransform;
  Vector3 LastPosition{0.0f, 0.0f, 0.0f};
};

class SimplePositionalStateClass : public ExtrapolatedPositionalStateClass {
 public:
  explicit SimplePositionalStateClass(const SimpleMotionUpdate& update);
  void Receive_Simple_Update(const SimpleMotionUpdate& update);
  int Get_Type() override { return SIMPLE; }
};

class PlanetPositionalStateClass : public ExtrapolatedPositionalStateClass {
 public:
  PlanetPositionalStateClass(const PlanetMotionUpdate& update, MotionObjectSource* source);
  void Receive_Planet_Update(const PlanetMotionUpdate& update);
  int Get_Type() override { return PLANET; }

  MotionObjectSource* Source;
};

class ComponentPositionalStateClass : public ExtrapolatedPositionalStateClass {
 public:
  ComponentPositionalStateClass(const ComponentMotionUpdate& update, MotionObjectSource* source);
  void Receive_Component_Update(const ComponentMotionUpdate& update);
  int Get_Type() override { return COMPONENT; }

  MotionObjectSource* Source;
  int32_t TractorID;
  int32_t TractorEffectID;
};

class AdvancedPositionalStateClass : public ExtrapolatedPositionalStateClass {
 public:
  AdvancedPositionalStateClass(uint32_t time, const AdvancedMotionUpdate& update);
  AdvancedPositionalStateClass(MotionObjectSource* source, const FormationMotionUpdate& update);
  int Get_Type() override { return ADVANCED; }

  // Slots 2 to 5, 7 and 8 play back at time minus the playback delay.
  Matrix3x4 Get_Transform(uint32_t time) override;
  Vector3 Get_Position(uint32_t time) override;
  Vector3 Get_Velocity(uint32_t time) override;
  Vector3 Get_Rotation_Rate(uint32_t time) override;
  Vector3 Peek_Position(uint32_t time) override;
  Matrix3x4 Peek_Transform(uint32_t time) override;

  virtual void Blend_To_Update(uint32_t time, const AdvancedMotionUpdate& update);
  virtual StateNode* Blend_To_Update_Over(uint32_t time, const AdvancedMotionUpdate& update, uint32_t duration);
  virtual uint32_t Get_Playback_Delay(uint32_t time);

  // Returns 0 (nothing is handed back).
  int Receive_Advanced_Update(uint32_t time, const AdvancedMotionUpdate& update);
  virtual void Receive_Formation_Update(MotionObjectSource* source, const FormationMotionUpdate& update);

  uint32_t RampStartTime = 0;
  uint32_t RampStartDelay = 0;
  uint32_t RampEndTime = 0;
  uint32_t RampEndDelay = 0;
  bool NearHermite = false;

 protected:
  // The delay on the ramp at time, whatever the playback switch says.
  uint32_t Ramp_Delay(uint32_t time) const;
  bool Hermite_Test(StateNode* node, StateNode* end, uint32_t start, uint32_t end_time) const;
};

// Reads the ship's steering values by member name ("MaxTurnRate", "MaxTiltRate", "MaxSpeed",
// "MinSpeed", "Acceleration", all per second, and "AutoLevel"); false for a missing or invalid one.
class SteeringValueSource {
 public:
  virtual ~SteeringValueSource() = default;
  virtual bool Get_Float(const char* name, float* value) = 0;
  virtual bool Get_Bool(const char* name, bool* value) = 0;
};

class PlayerPositionalStateClass : public AdvancedPositionalStateClass {
 public:
  PlayerPositionalStateClass(uint32_t time, const AdvancedMotionUpdate& update);
  PlayerPositionalStateClass(MotionObjectSource* source, const FormationMotionUpdate& update);
  int Get_Type() override { return PLAYER_CONTROLLED; }

  StateNode* Blend_To_Update_Over(uint32_t time, const AdvancedMotionUpdate& update, uint32_t duration) override;
  uint32_t Get_Playback_Delay(uint32_t) override { return 0; }
  void Receive_Advanced_Update(const AdvancedMotionUpdate& update, uint32_t time);
  void Receive_Formation_Update(MotionObjectSource* source, const FormationMotionUpdate& update) override;

  // Applies the steering inputs given (null = not given) and returns the movement count, or 0 when
  // nothing was applied.
  uint32_t Set_Steering(SteeringValueSource* aux, uint32_t time, const float* turn, const float* tilt,
                        const int* move, bool full_speed);
  void Stop_Steering(SteeringValueSource* aux, uint32_t time, bool stop_turn, bool stop_tilt);

  uint32_t MovementCount = 0;
  bool InputsPending = false;
  AdvancedStateNode* Predicted = nullptr;  // in the chain, not owned

 private:
  void Blend_To_Prediction(uint32_t time, AdvancedStateNode* prediction);
};

// ---------------------------------------------------------------------------------------------
// Client-side kinds

class LinearPathPositionalStateClass : public PositionalStateClass {
 public:
  LinearPathPositionalStateClass(float sx, float sy, float sz, float ex, float ey, float ez, float speed,
                                 uint32_t start_time, PositionalStateClass* inner);
  int Get_Type() override { return CLIENT_SIDE_LINEAR; }
  Matrix3x4 Get_Transform(uint32_t time) override;
  Vector3 Get_Position(uint32_t time) override;
  Vector3 Get_Velocity(uint32_t) override { return Direction * Speed; }
  Vector3 Get_Rotation_Rate(uint32_t) override { return {0.0f, 0.0f, 0.0f}; }
  bool Has_Inner_State() override { return true; }
  PositionalStateClass* Get_Inner_State() override { return Inner; }
  void Set_Inner_State(PositionalStateClass* state) override { Inner = state; }

  Vector3 Start;
  Vector3 End;
  float Speed;
  uint32_t StartTime;
  PositionalStateClass* Inner;
  Vector3 Direction;
};

class CurvePositionalStateClass : public PositionalStateClass {
 public:
  CurvePositionalStateClass(uint32_t start_time, uint32_t end_time, float sux, float suy, float suz, float eux,
                            float euy, float euz, PositionalStateClass* inner);
  ~CurvePositionalStateClass() override { delete Path; }
  int Get_Type() override { return CLIENT_SIDE_CURVE; }
  Matrix3x4 Get_Transform(uint32_t time) override;
  Vector3 Get_Position(uint32_t time) override;
  Vector3 Get_Velocity(uint32_t time) override;
  Vector3 Get_Rotation_Rate(uint32_t) override { return {0.0f, 0.0f, 0.0f}; }
  bool Has_Inner_State() override { return true; }
  PositionalStateClass* Get_Inner_State() override { return Inner; }
  void Set_Inner_State(PositionalStateClass* state) override { Inner = state; }
  virtual HermiteCurve3DClass* Get_Curve() { return Path; }

  HermiteCurve3DClass* Path;
  uint32_t StartTime;
  uint32_t EndTime;
  Vector3 StartUp;
  Vector3 EndUp;
  PositionalStateClass* Inner;
  float TimeScale;

 private:
  float Curve_Time(uint32_t time) const;
};

class ProceduralPositionalStateClass : public PositionalStateClass {
 public:
  ProceduralPositionalStateClass(uint32_t time, const Matrix3x4& transform, PositionalStateClass* inner);
  int Get_Type() override { return CLIENT_SIDE_PROCEDURAL; }
  Matrix3x4 Get_Transform(uint32_t) override { return CurrentTransform; }
  Vector3 Get_Position(uint32_t) override { return CurrentTransform.Get_Translation(); }
  Vector3 Get_Velocity(uint32_t) override;
  Vector3 Get_Rotation_Rate(uint32_t) override;
  bool Has_Inner_State() override { return true; }
  PositionalStateClass* Get_Inner_State() override { return Inner; }
  void Set_Inner_State(PositionalStateClass* state) override { Inner = state; }
  virtual void Set_Procedural_Transform(uint32_t time, const Matrix3x4& transform);

  PositionalStateClass* Inner;
  uint32_t CurrentTime;
  uint32_t PreviousTime;
  Matrix3x4 CurrentTransform;
  Matrix3x4 PreviousTransform;
};
