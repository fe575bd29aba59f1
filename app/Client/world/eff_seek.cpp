#include "app/Client/world/eff_seek.h"

#include <cmath>

#include "Qflib/ini.h"
#include "app/Client/world/eff_kinds.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

namespace {

uint32_t Finite_Duration(uint32_t duration) {
  G_ASSERT(duration != INFINITE_DURATION);
  G_ASSERT(duration != 0);
  return duration == INFINITE_DURATION || duration == 0 ? 1u : duration;
}

}  // namespace

SeekEffectClass::SeekEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time,
                                 uint32_t duration, uint32_t cycle_time, RenderObjClass* render_object)
    : BinaryRObjEffectClass(client, instance_id, start_time, Finite_Duration(duration), cycle_time, render_object) {
  Flags &= ~FLAG_TRACK_SOURCE;
  Flags |= FLAG_TRACK_TARGET;
}

void SeekEffectClass::Get_Position(Vector3& out, const Vector3& /*camera_position*/) {
  out = RenderObject.Peek() != nullptr ? RenderObject.Peek()->Get_Transform().Get_Translation() : Vector3(0, 0, 0);
}

void SeekEffectClass::Set_Duration(uint32_t ms) {
  if (ms == INFINITE_DURATION || ms == 0) {
    Fail_If_Reported("duration == INFINITE_DURATION || duration == 0", TESS_SOURCE_NAME, __LINE__);
    ms = 1;
  }
  BinaryRObjEffectClass::Set_Duration(ms);
  Duration_Changed();
}

Matrix3x4 SeekEffectClass::Path_Frame() const { return Build_Matrix_From_Direction(TargetPoint - SourcePoint, SourcePoint); }

void SeekEffectClass::On_Start() {
  BinaryRObjEffectClass::On_Start();
  if (RenderObject.Peek() != nullptr) RenderObject.Peek()->Set_Transform(Path_Frame());
}

StraightSeekEffectClass::StraightSeekEffectClass(ClientObjectSessionInterface* client, int32_t instance_id,
                                                 uint32_t start_time, uint32_t duration, uint32_t cycle_time,
                                                 RenderObjClass* render_object)
    : SeekEffectClass(client, instance_id, start_time, duration, cycle_time, render_object),
      InvDuration(1.0f / float(Duration)) {}

void StraightSeekEffectClass::On_Update() {
  SeekEffectClass::On_Update();
  const float t = float(Now() - StartTime) * InvDuration;
  const Vector3 line = TargetPoint - SourcePoint;
  if (RenderObject.Peek() != nullptr)
    RenderObject.Peek()->Set_Transform(Build_Matrix_From_Direction(line, SourcePoint + line * t));
}

SpiralSeekEffectClass::SpiralSeekEffectClass(ClientObjectSessionInterface* client, int32_t instance_id,
                                             uint32_t start_time, uint32_t duration, uint32_t cycle_time,
                                             RenderObjClass* render_object, float spiral_radius, float spin_rate)
    : SeekEffectClass(client, instance_id, start_time, duration, cycle_time, render_object),
      InvDuration(1.0f / float(Duration)),
      SpiralRadius(spiral_radius),
      SpinRate(spin_rate) {}

void SpiralSeekEffectClass::On_Update() {
  SeekEffectClass::On_Update();
  const float t = float(Now() - StartTime) * InvDuration;
  const float c = float(Duration) * SpinRate;
  const float a = c * t;
  const float e = 4.0f * SpiralRadius * (t - t * t);
  const float slope = 4.0f * SpiralRadius * (1.0f - 2.0f * t);
  const float d = (TargetPoint - SourcePoint).Length();
  const Vector3 local_position(t * d, e * std::sin(a), e * std::cos(a));
  const Vector3 local_velocity(d, c * e * std::cos(a) + slope * std::sin(a), slope * std::cos(a) - c * e * std::sin(a));
  const Matrix3x4 frame = Path_Frame();
  if (RenderObject.Peek() != nullptr)
    RenderObject.Peek()->Set_Transform(
        Build_Matrix_From_Direction(frame.Rotate_Vector(local_velocity), frame * local_position));
}

EffectObjectClass* Build_Straight_Seek_Effect(const EffectKindContext& c, RenderObjClass* robj) {
  auto* effect = new StraightSeekEffectClass(c.Client, c.InstanceID, c.StartTime, c.Duration, c.CycleTime, robj);
  effect->Set_Flag(BinaryRObjEffectClass::FLAG_UNARY_NEXT_LINK_TO_ROBJ,
                   c.Ini.Get_Bool(c.Section, "UnaryNextLinkToRObj", false));
  effect->Set_Flag(BinaryRObjEffectClass::FLAG_RESET_MAPPERS, c.Ini.Get_Bool(c.Section, "ResetMappers", false));
  return effect;
}

EffectObjectClass* Build_Spiral_Seek_Effect(const EffectKindContext& c, RenderObjClass* robj) {
  auto* effect = new SpiralSeekEffectClass(c.Client, c.InstanceID, c.StartTime, c.Duration, c.CycleTime, robj,
                                           c.Ini.Get_Float(c.Section, "SpiralRadius", 0.0f),
                                           c.Ini.Get_Float(c.Section, "SpiralSpinRate", 0.0f) * 0.0062831854f);
  effect->Set_Flag(BinaryRObjEffectClass::FLAG_UNARY_NEXT_LINK_TO_ROBJ,
                   c.Ini.Get_Bool(c.Section, "UnaryNextLinkToRObj", false));
  effect->Set_Flag(BinaryRObjEffectClass::FLAG_RESET_MAPPERS, c.Ini.Get_Bool(c.Section, "ResetMappers", false));
  return effect;
}
