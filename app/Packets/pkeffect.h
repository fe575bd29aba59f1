#pragma once
// The server's audio-visual effects: on an object, at a point, from an object to another object, to
// another effect or to a point, the removal of an effect, and the colouring of an object's regions.
// The client only receives them; each is handed to its session operation.
//
// Fields as they lie in memory (little-endian, floats single precision, no padding). EffectID and the
// object ids are int32, TimeStamp uint32 (server time of the effect's start), Duration, EffectDescID,
// ArcHeight and ArcAngle (degrees) int16, OutsideTargetRadius uint8, Scale and Speedup float, vectors
// three floats. SourceLego is a C string (the chain of bone names of the piece the effect starts at,
// empty for the whole object).
//
//   type  8  Object_Effect        EffectID, TimeStamp, GameID, Duration, EffectDescID, Scale, HSVShift  32
//   type  9  Point_Effect         EffectID, TimeStamp, Location, Duration, EffectDescID, Scale, HSVShift 40
//   type 10  Object_To_Object_Effect   EffectID, TimeStamp, SourceGameID, SourceLego, TargetGameID,
//            Duration, EffectDescID, TargetOffset, ArcHeight, ArcAngle, OutsideTargetRadius, Scale,
//            HSVShift, Speedup                                                             57 + text + 1
//   type 11  Object_To_Effect_Effect   as type 10 without OutsideTargetRadius; TargetGameID names an
//            effect                                                                        56 + text + 1
//   type 12  Object_To_Point_Effect    EffectID, TimeStamp, SourceGameID, SourceLego, TargetPoint,
//            Duration, EffectDescID, Scale, HSVShift, Speedup                              48 + text + 1
//   type 13  Object_To_Object_Duration_Linked_Effect   as type 10 with DurationLinkedEffectDescID in
//            place of Duration                                                             57 + text + 1
//   type 14  Remove_Effect        EffectID                                                              4
//   type 16  Colorization         GameID, region count (int16), the regions (32 bytes each)    6 + 32 n
// A message whose payload ends early, or whose region count is negative or larger than the payload
// holds, is dropped with a report.
// Every class but Point_Effect answers Get_Channel with a channel member (not on the wire, -1 in a
// received message); all travel reliably at priority 0.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/shared/lego_identifier.h"
#include "app/packet_base/pk.h"
#include "engine/math/vector3.h"

class ObjectEffectPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 8;
  explicit ObjectEffectPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 32; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return Channel; }

  int32_t EffectID = 0;
  uint32_t TimeStamp = 0;
  int32_t GameID = 0;
  int16_t Duration = 0;
  int16_t EffectDescID = 0;
  float Scale = 0.0f;
  Vector3 HSVShift;
  int32_t Channel = -1;
};

class PointEffectPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 9;
  explicit PointEffectPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 40; }
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t EffectID = 0;
  uint32_t TimeStamp = 0;
  Vector3 Location;
  int16_t Duration = 0;
  int16_t EffectDescID = 0;
  float Scale = 0.0f;
  Vector3 HSVShift;
};

// What the effects that start at a piece of one object share: the leading fields up to SourceLego
// and the trailing Scale, HSVShift and Speedup. Each class writes its own fields between them.
class SourcedEffectPacketClass : public PacketClass {
 public:
  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  int32_t Get_Payload_Size() override;
  int32_t Get_Channel() override { return Channel; }

  int32_t EffectID = 0;
  uint32_t TimeStamp = 0;
  int32_t SourceGameID = 0;
  LegoIdentifier SourceLego;
  float Scale = 0.0f;
  Vector3 HSVShift;
  float Speedup = 0.0f;
  int32_t Channel = -1;

 protected:
  // Reads the leading fields.
  SourcedEffectPacketClass(int16_t type, RawPacketClass& raw);
  void Read_Trailing_Fields(RawPacketClass& raw);
  // The bytes of the class's own fields and their writer.
  virtual int32_t Get_Middle_Size() const = 0;
  virtual void Write_Middle(RawPacketClass& raw) const = 0;

 private:
  int16_t Type;
};

// From a piece of one object to another object, along an arc.
class ObjectToObjectEffectPacketClass : public SourcedEffectPacketClass {
 public:
  static constexpr int16_t TYPE = 10;
  explicit ObjectToObjectEffectPacketClass(RawPacketClass& raw);

  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t TargetGameID = 0;
  int16_t Duration = 0;
  int16_t EffectDescID = 0;
  Vector3 TargetOffset;
  int16_t ArcHeight = 0;
  int16_t ArcAngle = 0;
  uint8_t OutsideTargetRadius = 0;

 protected:
  int32_t Get_Middle_Size() const override { return 25; }
  void Write_Middle(RawPacketClass& raw) const override;
};

// As Object_To_Object_Effect, but the effect lasts as long as another effect description's does.
class ObjectToObjectDurationLinkedEffectPacketClass : public SourcedEffectPacketClass {
 public:
  static constexpr int16_t TYPE = 13;
  explicit ObjectToObjectDurationLinkedEffectPacketClass(RawPacketClass& raw);

  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t TargetGameID = 0;
  int16_t DurationLinkedEffectDescID = 0;
  int16_t EffectDescID = 0;
  Vector3 TargetOffset;
  int16_t ArcHeight = 0;
  int16_t ArcAngle = 0;
  uint8_t OutsideTargetRadius = 0;

 protected:
  int32_t Get_Middle_Size() const override { return 25; }
  void Write_Middle(RawPacketClass& raw) const override;
};

class ObjectToEffectEffectPacketClass : public SourcedEffectPacketClass {
 public:
  static constexpr int16_t TYPE = 11;
  explicit ObjectToEffectEffectPacketClass(RawPacketClass& raw);

  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Describe(char* buffer, int32_t size) override;

  int32_t TargetGameID = 0;  // the id of the effect that is the target
  int16_t Duration = 0;
  int16_t EffectDescID = 0;
  Vector3 TargetOffset;
  int16_t ArcHeight = 0;
  int16_t ArcAngle = 0;

 protected:
  int32_t Get_Middle_Size() const override { return 24; }
  void Write_Middle(RawPacketClass& raw) const override;
};

class ObjectToPointEffectPacketClass : public SourcedEffectPacketClass {
 public:
  static constexpr int16_t TYPE = 12;
  explicit ObjectToPointEffectPacketClass(RawPacketClass& raw);

  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Describe(char* buffer, int32_t size) override;

  Vector3 TargetPoint;
  int16_t Duration = 0;
  int16_t EffectDescID = 0;

 protected:
  int32_t Get_Middle_Size() const override { return 16; }
  void Write_Middle(RawPacketClass& raw) const override;
};

class RemoveEffectPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 14;
  explicit RemoveEffectPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 4; }
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return Channel; }

  int32_t EffectID = 0;
  int32_t Channel = -1;
};

// One coloured region of a model: its primary and its secondary material. A material code of 0 and up
// is a metal number; -1 and -2 select the glossy and the matte paint in the region's colour. The
// session hands the regions unchanged to the ship-material application of the object's model.
struct ColorizationRegionStruct {
  static constexpr int WIRE_SIZE = 32;
  int32_t PrimaryMaterial = 0;
  Vector3 PrimaryColor;
  int32_t SecondaryMaterial = 0;
  Vector3 SecondaryColor;
};

class ColorizationPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 16;
  explicit ColorizationPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  int32_t Get_Channel() override { return Channel; }

  int32_t GameID = 0;
  std::vector<ColorizationRegionStruct> Regions;
  int32_t Channel = -1;
};
