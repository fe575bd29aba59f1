#pragma once
// Object motion from the server: a constant pose, a simple pose with velocity, the steering state of a
// moving ship, a planet's orbit, a slot in a formation, and a component's pose with its tractor data.
// The client only receives them; each is handed to its session operation, and the positional states
// are made from them.
//
// Fields as they lie in memory (little-endian, floats single precision, no padding). GameID, LeaderID,
// OrbitID, TractorID and TractorEffectID are int32; TimeStamp (server time), MovementID and
// UpdatePeriod uint32; Position, Velocity, Offset and ImpartedVelocity three floats; Orientation a
// quaternion (x, y, z, w); every other field a float.
//
//   type  7  Simple_Positional_Update     GameID, TimeStamp, Position, Orientation, Velocity        48
//   type 58  Advanced_Positional_Update   GameID, TimeStamp, Position, Orientation, Acceleration,
//            DesiredY, DesiredZ, CurrentSpeed, SetSpeed, RotY, RotZ, ImpartedVelocity, ImpartedSpin,
//            ImpartedRoll, ImpartedPitch, MovementID, UpdatePeriod                               96
//   type 59  Planet_Positional_Update     GameID, TimeStamp, Position, OrbitID, OrbitDist, OrbitAngle,
//            OrbitRate, RotateAngle, RotateRate, TiltAngle                                        48
//   type 60  Constant_Positional_Update   GameID, Position, Orientation                             32
//   type 61  FormationPositionalUpdate    GameID, LeaderID, Offset                                  20
//   type 66  Component_Positional_Update  the Simple fields, then ImpartedDecay, TractorSpeed,
//            TractorID, TractorEffectID                                                            64
// Speeds are in units per millisecond, rates in radians per millisecond.
// Simple, Advanced and Component travel unreliably; Constant and Planet reliably. Simple, Advanced,
// Component and Constant answer Get_Channel and Get_Priority with members kept beside their fields
// (not on the wire; -1 and 0 in a received message).
// Values that are infinite or not a number are reported on arrival and kept: the message still reaches
// the session. A payload that ends early drops the message with a report.

#include <cstdint>
#include <memory>

#include "app/packet_base/pk.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

// What Simple, Advanced and Component share: the leading members and the transport values.
class MovingPositionalUpdatePacketClass : public PacketClass {
 public:
  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  int32_t Get_Channel() override { return Channel; }
  int32_t Get_Priority() override { return Priority; }
  bool Is_Reliable() override { return false; }
  // The message's type number, which Build_Raw_Packet writes.
  virtual int16_t Get_Type() = 0;

  int32_t GameID = 0;
  uint32_t TimeStamp = 0;
  Vector3 Position;
  Quaternion Orientation;
  Vector3 Velocity;
  int32_t Channel = -1;
  int32_t Priority = 0;

 protected:
  MovingPositionalUpdatePacketClass() = default;
  virtual void Write_Fields(RawPacketClass& raw) = 0;
};

class SimplePositionalUpdatePacketClass : public MovingPositionalUpdatePacketClass {
 public:
  static constexpr int16_t TYPE = 7;
  // Reads the fields and reports a Position, Orientation or Velocity that is not a finite number.
  explicit SimplePositionalUpdatePacketClass(RawPacketClass& raw);

  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 48; }
  int32_t Describe(char* buffer, int32_t size) override;
  int16_t Get_Type() override { return TYPE; }

 protected:
  void Write_Fields(RawPacketClass& raw) override;
};

class AdvancedPositionalUpdatePacketClass : public MovingPositionalUpdatePacketClass {
 public:
  static constexpr int16_t TYPE = 58;
  // Reads the fields, computes Velocity (the forward axis, +X, turned by Orientation and scaled by
  // CurrentSpeed) and reports steering values that are not finite numbers.
  explicit AdvancedPositionalUpdatePacketClass(RawPacketClass& raw);

  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 96; }
  int32_t Describe(char* buffer, int32_t size) override;
  int16_t Get_Type() override { return TYPE; }

  // True when either speed's size or the squared length of ImpartedVelocity is above 0.00001.
  bool Is_Moving() const;

  float CurrentSpeed = 0.0f;
  float SetSpeed = 0.0f;
  float Acceleration = 0.0f;
  float RotY = 0.0f;
  float DesiredY = 0.0f;
  float RotZ = 0.0f;
  float DesiredZ = 0.0f;
  Vector3 ImpartedVelocity;
  float ImpartedSpin = 0.0f;
  float ImpartedRoll = 0.0f;
  float ImpartedPitch = 0.0f;
  uint32_t MovementID = 0;
  uint32_t UpdatePeriod = 0;

 protected:
  void Write_Fields(RawPacketClass& raw) override;
};

class ComponentPositionalUpdatePacketClass : public SimplePositionalUpdatePacketClass {
 public:
  static constexpr int16_t TYPE = 66;
  explicit ComponentPositionalUpdatePacketClass(RawPacketClass& raw);

  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 64; }
  int32_t Describe(char* buffer, int32_t size) override;
  int16_t Get_Type() override { return TYPE; }

  float ImpartedDecay = 0.0f;
  float TractorSpeed = 0.0f;
  int32_t TractorID = 0;
  int32_t TractorEffectID = 0;

 protected:
  void Write_Fields(RawPacketClass& raw) override;
};

class PlanetPositionalUpdatePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 59;
  explicit PlanetPositionalUpdatePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 48; }
  int32_t Describe(char* buffer, int32_t size) override;
  virtual int16_t Get_Type() { return TYPE; }

  int32_t GameID = 0;
  uint32_t TimeStamp = 0;
  Vector3 Position;
  int32_t OrbitID = 0;
  float OrbitDist = 0.0f;
  float OrbitAngle = 0.0f;
  float OrbitRate = 0.0f;
  float RotateAngle = 0.0f;
  float RotateRate = 0.0f;
  float TiltAngle = 0.0f;
};

class ConstantPositionalUpdatePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 60;
  explicit ConstantPositionalUpdatePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 32; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return Channel; }
  int32_t Get_Priority() override { return Priority; }
  virtual int16_t Get_Type() { return TYPE; }

  int32_t GameID = 0;
  Vector3 Position;
  Quaternion Orientation;
  int32_t Channel = -1;
  int32_t Priority = 0;
};

// An object's place as an offset from the leader of its formation.
class FormationPositionalUpdatePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 61;
  explicit FormationPositionalUpdatePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 20; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t GameID = 0;
  int32_t LeaderID = 0;
  Vector3 Offset;
};
