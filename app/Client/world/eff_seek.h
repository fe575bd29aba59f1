#pragma once
// Seek effects fly a render object from the source to the target in exactly the effect's duration:
// straight, or around the line on a spiral that widens and narrows again. The path is worked out
// every frame from the current end points, so a seeker follows a moving target.

#include "app/Client/world/eff_robj.h"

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
