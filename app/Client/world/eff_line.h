#pragma once
// The line effect: a beam between a source and a target drawn as a segmented line (a laser, a tractor
// beam, a mining ray). Its ends follow the objects every frame, are pulled in from the objects' centres
// by offsets proportional to their size, grow from one end at the start and shrink at the end along
// adjustable curves, and, when one end is the player's own ship, are bent so that the beam does not
// cut through the near clipping plane in front of the camera.

#include "Qflib/ref_ptr.h"
#include "app/Client/world/eff_o.h"

class SegmentedLineClass;

class LineEffectClass : public BinaryEffectClass {
 public:
  static constexpr uint32_t FLAG_INVERT_GROW = 1u << 13;
  static constexpr uint32_t FLAG_INVERT_SHRINK = 1u << 14;
  static constexpr uint32_t FLAG_SOURCE_IS_PLAYER = 1u << 15;
  static constexpr uint32_t FLAG_TARGET_IS_PLAYER = 1u << 16;
  // GrowTime or ShrinkTime when the beam does not grow or shrink.
  static constexpr uint32_t NO_TIME = 0xFFFFFFFFu;

  // Takes a reference to the line and gives it the identity transform and two points at the origin.
  // A grow or shrink time of 0 means none; the accelerations are clamped to 0..1 (0 linear, 1 a curve
  // that starts slowly).
  LineEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time, uint32_t duration,
                  uint32_t cycle_time, SegmentedLineClass* line, float start_offset, float end_offset,
                  uint32_t grow_ms, uint32_t shrink_ms, float grow_accel, float shrink_accel);
  ~LineEffectClass() override;

  // The point of the beam nearest to the camera (where its sound sits).
  void Get_Position(Vector3& out, const Vector3& camera_position) override;
  void Set_Source_Object_ID(int32_t id) override;
  using BinaryEffectClass::Set_Source_Object_ID;
  void Set_Target_Object_ID(int32_t id) override;

  SegmentedLineClass* Peek_Line() const { return Line.Peek(); }
  uint32_t Get_Grow_Time() const { return GrowTime; }
  uint32_t Get_Shrink_Time() const { return ShrinkTime; }
  float Get_Start_Offset() const { return StartOffset; }
  float Get_End_Offset() const { return EndOffset; }
  // The share of the beam grown (or shrunk) after t milliseconds of the curve.
  float Grow_Fraction(uint32_t t) const;
  float Shrink_Fraction(uint32_t t) const;

 protected:
  void On_Start() override;
  void On_Update() override;
  void On_Stop() override;

  void Apply_Offsets(Vector3& start, Vector3& end) const;
  void Apply_Grow_And_Shrink(Vector3& start, Vector3& end) const;
  // Bends the player's end so that the beam does not pass through the near plane inside the view.
  void Bend_At_Near_Plane(Vector3& start, Vector3& end);

  float StartOffset;
  float EndOffset;
  uint32_t GrowTime = NO_TIME;
  uint32_t ShrinkTime = NO_TIME;
  float GrowA = 0.0f;
  float ShrinkA = 0.0f;
  float GrowB = 0.0f;
  float ShrinkB = 0.0f;
  RefPtr<SegmentedLineClass> Line;
};
