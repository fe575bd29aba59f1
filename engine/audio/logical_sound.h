#pragma once
// Logical sounds and logical listeners: inaudible events with a place and a hearing radius, and the
// game-logic ears that hear them. The sound scene runs the hearing test (Collect_Logical_Sounds); a
// listener whose radius-scaled range holds a sound that allows a notification sends event 4 (heard)
// to its handler with (listener, sound).
//
// A single-shot sound is heard once by each listener pass and then leaves the scene by itself; a
// lasting one is heard again once its notify delay has passed.
//
// Saved forms: a logical sound writes chunk 0x327045A (the base's two chunks) and chunk 0x3270459
// (1 radius, 2 single shot, 3 logical type, 5 position, 6 spare value, 7 notify delay ms, 8 last
// notify time); a listener chunk 0x3270543 (the base) and 0x3270542 (5 scale, 2 type mask, 4
// position). Loading reads only the second chunk: loaded logical objects keep a new id.

#include <cstdint>

#include "engine/audio/sound_scene_obj.h"

class LogicalSoundClass : public SoundSceneObjClass {
 public:
  static constexpr uint32_t CHUNKID_BASE = 0x327045A;
  static constexpr uint32_t CHUNKID_VARIABLES = 0x3270459;

  LogicalSoundClass() = default;

  const PersistFactoryClass* Get_Factory() const override;
  bool Save(ChunkWriterClass& writer) override;
  bool Load(ChunkReaderClass& reader) override;

  void Set_Position(const Vector3& position) override { Position = position; }
  Vector3 Get_Position() const override { return Position; }
  void Set_Transform(const Matrix3x4& transform) override { Position = transform.Get_Translation(); }
  Matrix3x4 Get_Transform() const override;
  void Add_To_Scene(bool start) override;
  void Remove_From_Scene() override;
  void Set_DropOff_Radius(float radius) override { DropOffRadius = radius; }
  float Get_DropOff_Radius() const override { return DropOffRadius; }

  bool Is_Single_Shot() const { return SingleShot; }
  void Set_Single_Shot(bool single) { SingleShot = single; }
  void Set_Logical_Type(int type) { LogicalType = type; }
  int Get_Logical_Type() const { return LogicalType; }
  // Seconds.
  float Get_Notify_Delay() const { return static_cast<float>(NotifyDelay) * 0.001f; }
  void Set_Notify_Delay(float seconds) { NotifyDelay = static_cast<int>(seconds * 1000.0f); }
  // A single-shot sound always allows; a lasting one once its delay has passed since the last.
  bool Allow_Notify(uint32_t now);
  int Get_Stamp() const { return Stamp; }
  void Set_Stamp(int stamp) { Stamp = stamp; }
  int Get_Spare_Value() const { return SpareValue; }
  void Set_Spare_Value(int value) { SpareValue = value; }
  uint32_t Get_Last_Notify_Time() const { return LastNotifyTime; }

 private:
  float DropOffRadius = 1.0f;
  bool SingleShot = false;
  int LogicalType = 0;
  Vector3 Position{0, 0, 0};
  int Stamp = 0;
  int SpareValue = 0;
  int NotifyDelay = 2000;
  uint32_t LastNotifyTime = 0;
};

class LogicalListenerClass : public SoundSceneObjClass {
 public:
  static constexpr uint32_t CHUNKID_BASE = 0x3270543;
  static constexpr uint32_t CHUNKID_VARIABLES = 0x3270542;

  LogicalListenerClass() = default;

  const PersistFactoryClass* Get_Factory() const override;
  bool Save(ChunkWriterClass& writer) override;
  bool Load(ChunkReaderClass& reader) override;

  void Set_Position(const Vector3& position) override { Position = position; }
  Vector3 Get_Position() const override { return Position; }
  void Set_Transform(const Matrix3x4& transform) override { Position = transform.Get_Translation(); }
  Matrix3x4 Get_Transform() const override;
  void Add_To_Scene(bool start) override;
  void Remove_From_Scene() override;
  float Get_DropOff_Radius() const override { return 1.0f; }

  void Set_Type_Mask(int mask) { TypeMask = mask; }
  int Get_Type_Mask() const { return TypeMask; }
  void Set_Scale(float scale) { Scale = scale; }
  float Get_Scale() const { return Scale; }
  float Get_Effective_Scale() const { return Global_Scale() * Scale; }
  int Get_Stamp() const { return Stamp; }
  void Set_Stamp(int stamp) { Stamp = stamp; }

  // The process-wide factor on every listener's scale (1.0).
  static float& Global_Scale();

 private:
  float Scale = 1.0f;
  int TypeMask = 0;
  Vector3 Position{0, 0, 0};
  int Stamp = 0;
};
