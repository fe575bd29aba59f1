#pragma once
// Seek effects fly a render object from the source to the target in exactly the effect's duration:
// straight, around the line on a spiral that widens and narrows again, or along a random path (a
// smooth curve, or straight pieces with holds) whose points come from each kind's own generator. The path is worked out
// every frame from the current end points, so a seeker follows a moving target.

#include <memory>

#include "app/Client/world/eff_robj.h"
#include "engine/math/curve.h"

class SeekEffectClass : public BinaryRObjEffectClass {
 public:
  // An endless or zero duration is reported and made 1 ms.
  SeekEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time, uint32_t duration,
                  uint32_t cycle_time, RenderObjClass* render_object);

  void Get_Position(Vector3& out, const Vector3& camera_position) override;
  void Set_Duration(uint32_t ms) override;

 protected:
  void On_Start() override;
  virtual void Duration_Changed() {}
  // The direction transform at SourcePoint facing TargetPoint.
  Matrix3x4 Path_Frame() const;
};

class StraightSeekEffectClass : public SeekEffectClass {
 public:
  StraightSeekEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time,
                          uint32_t duration, uint32_t cycle_time, RenderObjClass* render_object);

 protected:
  void On_Update() override;
  void Duration_Changed() override { InvDuration = 1.0f / float(Duration); }

  float InvDuration;
};

class SpiralSeekEffectClass : public SeekEffectClass {
 public:
  // spin_rate in radians per millisecond.
  SpiralSeekEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time,
                        uint32_t duration, uint32_t cycle_time, RenderObjClass* render_object, float spiral_radius,
                        float spin_rate);

 protected:
  void On_Update() override;
  void Duration_Changed() override { InvDuration = 1.0f / float(Duration); }

  float InvDuration;
  float SpiralRadius;
  float SpinRate;
};

// The two random kinds: a path of keys in the path frame (x from 0 at the source to 1 at the target,
// y and z sideways in world units; times in milliseconds since the start).
class RandomSeekEffectClass : public SeekEffectClass {
 public:
  static constexpr uint32_t FLAG_ONE_CHANGE = 1u << 15;

  RandomSeekEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time,
                        uint32_t duration, uint32_t cycle_time, RenderObjClass* render_object, uint32_t change_ms,
                        float max_error_distance, bool one_change);
  const Curve3DClass& Get_Path() const { return *Path; }

 protected:
  void Duration_Changed() override { Build_Path(); }
  virtual void Build_Path() = 0;
  // The number of keys and the wander amplitude.
  void Key_Plan(int& count, float& amplitude) const;
  // A fresh angle from the kind's generator.
  virtual float Next_Angle() = 0;

  uint32_t ChangeTime;
  float MaxErrorDist;
  std::unique_ptr<Curve3DClass> Path;
};

class SplineRandomSeekEffectClass : public RandomSeekEffectClass {
 public:
  SplineRandomSeekEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time,
                              uint32_t duration, uint32_t cycle_time, RenderObjClass* render_object,
                              uint32_t change_ms, float max_error_distance, bool one_change);

 protected:
  void On_Update() override;
  void Build_Path() override;
  float Next_Angle() override;
};

class LinearRandomSeekEffectClass : public RandomSeekEffectClass {
 public:
  LinearRandomSeekEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time,
                              uint32_t duration, uint32_t cycle_time, RenderObjClass* render_object,
                              uint32_t change_ms, uint32_t time_to_change_ms, float max_error_distance,
                              bool one_change);

 protected:
  void On_Update() override;
  void Build_Path() override;
  float Next_Angle() override;

  uint32_t TimeToChange;
};
