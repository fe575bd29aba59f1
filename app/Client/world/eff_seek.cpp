/*
 * Flies a render object from a source point to a target point in the effect's duration, along a
 * straight line, a spiral or a random path. A position is worked out in a local frame whose x axis
 * runs from source to target, then carried into the world by Path_Frame. That frame and the
 * distance are taken anew on each update, so the path bends with a moving target and still ends on
 * it. The random kinds build their keys in the constructor, with x as a share of the distance, and
 * only evaluate them later. All of this divides by the duration, which is why the base class keeps
 * it finite and above zero.
 */
#include "app/Client/world/eff_seek.h"

#include <algorithm>
#include <cmath>

#include "Qflib/ini.h"
#include "Qflib/random.h"
#include "engine/math/tangent_curves.h"
#include "app/Client/world/eff_kinds.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

namespace {

// Runs before the base class stores the duration. Where an assertion lets execution go on, a bad
// value becomes 1 ms, so that the derived classes can divide by it.
uint32_t Finite_Duration(uint32_t duration) {
  G_ASSERT(duration != INFINITE_DURATION);
  G_ASSERT(duration != 0);
  return duration == INFINITE_DURATION || duration == 0 ? 1u : duration;
}

// Times a signed 32-bit number this gives an angle from -pi to pi: 0x40000000 becomes about
// 1.5708, a quarter turn.
constexpr float ANGLE_PER_STEP = 1.4629181e-9f;  // 2 pi / 2^32

// One generator is shared by all spline seekers, so the angles an effect gets depend on how many
// were drawn before it. The linear seekers have their own, so building one kind does not shift the
// sequence of the other.
PseudoDESRandomClass& Spline_Random() {
  static PseudoDESRandomClass generator(0, 0);
  return generator;
}

PseudoDESRandomClass& Linear_Random() {
  static PseudoDESRandomClass generator(0, 0);
  return generator;
}

// The floor also keeps ChangeTime usable as a divisor in Key_Plan: a key missing from the ini
// arrives here as 0 and is reported and raised to 100.
uint32_t At_Least_100(uint32_t ms, const char* report) {
  if (ms >= 100) return ms;
  Fail_If_Reported(report, TESS_SOURCE_NAME, __LINE__);
  return 100;
}

}  // namespace

SeekEffectClass::SeekEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time,
                                 uint32_t duration, uint32_t cycle_time, RenderObjClass* render_object)
    : BinaryRObjEffectClass(client, instance_id, start_time, Finite_Duration(duration), cycle_time, render_object) {
  // The source point is not to follow its object, so the path keeps its starting point while its
  // far end goes with the target.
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
  // The new value is stored before the hook runs, because whatever was derived from Duration, such
  // as a reciprocal or path keys, has to be worked out from the new one.
  BinaryRObjEffectClass::Set_Duration(ms);
  Duration_Changed();
}

Matrix3x4 SeekEffectClass::Path_Frame() const { return Build_Matrix_From_Direction(TargetPoint - SourcePoint, SourcePoint); }

void SeekEffectClass::On_Start() {
  BinaryRObjEffectClass::On_Start();
  // Puts the object at the source point, turned along the path, before the first update moves it.
  if (RenderObject.Peek() != nullptr) RenderObject.Peek()->Set_Transform(Path_Frame());
}

StraightSeekEffectClass::StraightSeekEffectClass(ClientObjectSessionInterface* client, int32_t instance_id,
                                                 uint32_t start_time, uint32_t duration, uint32_t cycle_time,
                                                 RenderObjClass* render_object)
    : SeekEffectClass(client, instance_id, start_time, duration, cycle_time, render_object),
      InvDuration(1.0f / float(Duration)) {}

void StraightSeekEffectClass::On_Update() {
  SeekEffectClass::On_Update();
  // The share of the flight that is over: 250 ms into a duration of 1000 gives 0.25, a quarter of
  // the way along the present line.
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
  // The whole angle turned in the flight, as SpinRate is in radians per millisecond: 2000 ms at
  // 0.0062832 gives about 12.57, two turns.
  const float c = float(Duration) * SpinRate;
  const float a = c * t;
  // The distance from the line is a parabola that is 0 at both ends and SpiralRadius halfway, so
  // the spiral leaves and arrives exactly on the points. A radius of 10 gives 7.5 at t = 0.25.
  const float e = 4.0f * SpiralRadius * (t - t * t);
  // The derivative of e by t, needed for the velocity below; with a radius of 10 it is 20 at t =
  // 0.25.
  const float slope = 4.0f * SpiralRadius * (1.0f - 2.0f * t);
  const float d = (TargetPoint - SourcePoint).Length();
  const Vector3 local_position(t * d, e * std::sin(a), e * std::cos(a));
  // The derivative of local_position by t, using the product rule on e and the angle. It only
  // serves as a direction to face, so it is not converted to units per millisecond. It must be
  // changed together with the position formula, or the object will not point along its path.
  const Vector3 local_velocity(d, c * e * std::cos(a) + slope * std::sin(a), slope * std::cos(a) - c * e * std::sin(a));
  const Matrix3x4 frame = Path_Frame();
  if (RenderObject.Peek() != nullptr)
    RenderObject.Peek()->Set_Transform(
        Build_Matrix_From_Direction(frame.Rotate_Vector(local_velocity), frame * local_position));
}

// ---------------------------------------------------------------- random seekers

RandomSeekEffectClass::RandomSeekEffectClass(ClientObjectSessionInterface* client, int32_t instance_id,
                                             uint32_t start_time, uint32_t duration, uint32_t cycle_time,
                                             RenderObjClass* render_object, uint32_t change_ms,
                                             float max_error_distance, bool one_change)
    : SeekEffectClass(client, instance_id, start_time, duration, cycle_time, render_object),
      ChangeTime(At_Least_100(change_ms, "ChangeTime < 100")),
      MaxErrorDist(max_error_distance) {
  // Written as a negated test so that a NaN is caught as well as a negative distance.
  if (!(MaxErrorDist >= 0.0f)) {
    Fail_If_Reported("MaxErrorDist < 0.0f", TESS_SOURCE_NAME, __LINE__);
    MaxErrorDist = 0.0f;
  }
  // Has to be set here, before the derived constructors call Build_Path, which reads it through
  // Key_Plan.
  Set_Flag(FLAG_ONE_CHANGE, one_change);
}

// Chooses the number of keys, both ends included, and how far the inner ones lie from the line. A
// duration of 5000 with a ChangeTime of 1000 gives 6 keys, four of them inner. The count is at
// least 3, so callers may divide by count - 1.
void RandomSeekEffectClass::Key_Plan(int& count, float& amplitude) const {
  amplitude = MaxErrorDist;
  // The product is taken in 64 bits because twice a large ChangeTime would not fit in 32.
  if (uint64_t(Duration) >= 2ull * ChangeTime) {
    // The cap of 65536 keys bounds the memory and time spent on a very long flight.
    count = int(std::min<uint32_t>(Duration / ChangeTime + 1, 1u << 16));
  } else {
    count = 3;
    // A flight too short for two changes gets one smaller swing: 1000 ms with a ChangeTime of 1000
    // halves the distance. At exactly twice ChangeTime the factor would be 1, so the two cases
    // meet without a jump.
    amplitude = MaxErrorDist * float(Duration) / (2.0f * float(ChangeTime));
  }
  if (Get_Flag(FLAG_ONE_CHANGE)) count = 3;
}

SplineRandomSeekEffectClass::SplineRandomSeekEffectClass(ClientObjectSessionInterface* client, int32_t instance_id,
                                                         uint32_t start_time, uint32_t duration, uint32_t cycle_time,
                                                         RenderObjClass* render_object, uint32_t change_ms,
                                                         float max_error_distance, bool one_change)
    : RandomSeekEffectClass(client, instance_id, start_time, duration, cycle_time, render_object, change_ms,
                            max_error_distance, one_change) {
  // The curve must exist before Build_Path, which clears it first and can therefore be run again.
  Path = std::make_unique<CatmullRomCurve3DClass>();
  Build_Path();
}

float SplineRandomSeekEffectClass::Next_Angle() { return float(int32_t(Spline_Random().Next())) * ANGLE_PER_STEP; }

void SplineRandomSeekEffectClass::Build_Path() {
  Path->Clear_Keys();
  int n = 0;
  float amplitude = 0.0f;
  Key_Plan(n, amplitude);
  // Keys are spread evenly in time and along the line: with 6 keys over 5000 ms, key 2 sits at x =
  // 0.4 and time 2000. The inner ones lie on a circle of radius amplitude around the line at a
  // random angle, while the end keys lie on the line itself.
  const float step = 1.0f / float(n - 1);
  Path->Add_Key(Vector3(0, 0, 0), 0.0f);
  for (int k = 1; k <= n - 2; ++k) {
    const float t = float(k) * step;
    const float angle = Next_Angle();
    Path->Add_Key(Vector3(t, amplitude * std::sin(angle), amplitude * std::cos(angle)), t * float(Duration));
  }
  Path->Add_Key(Vector3(1, 0, 0), float(Duration));
}

void SplineRandomSeekEffectClass::On_Update() {
  SeekEffectClass::On_Update();
  const float elapsed = float(Now() - StartTime);
  Vector3 q(0, 0, 0);
  Vector3 v(1, 0, 0);
  Path->Evaluate(elapsed, &q);
  static_cast<HermiteCurve3DClass*>(Path.get())->Evaluate_Derivative(elapsed, &v);
  const float d = (TargetPoint - SourcePoint).Length();
  // Only x is a share of the distance; y and z are already world lengths, so the swing is as wide
  // on a short path as on a long one. The derivative needs the same factor to stay parallel to the
  // path.
  q.x *= d;
  v.x *= d;
  const Matrix3x4 frame = Path_Frame();
  if (RenderObject.Peek() != nullptr)
    RenderObject.Peek()->Set_Transform(Build_Matrix_From_Direction(frame.Rotate_Vector(v), frame * q));
}

LinearRandomSeekEffectClass::LinearRandomSeekEffectClass(ClientObjectSessionInterface* client, int32_t instance_id,
                                                         uint32_t start_time, uint32_t duration, uint32_t cycle_time,
                                                         RenderObjClass* render_object, uint32_t change_ms,
                                                         uint32_t time_to_change_ms, float max_error_distance,
                                                         bool one_change)
    : RandomSeekEffectClass(client, instance_id, start_time, duration, cycle_time, render_object, change_ms,
                            max_error_distance, one_change),
      TimeToChange(At_Least_100(time_to_change_ms, "TimeToChange < 100")) {
  Path = std::make_unique<LinearCurve3DClass>();
  Build_Path();
}

float LinearRandomSeekEffectClass::Next_Angle() { return float(int32_t(Linear_Random().Next())) * ANGLE_PER_STEP; }

void LinearRandomSeekEffectClass::Build_Path() {
  Path->Clear_Keys();
  int n = 0;
  float amplitude = 0.0f;
  Key_Plan(n, amplitude);
  const float duration = float(Duration);
  // Worked out in floating point: more changes than fit would make the hold negative, not huge.
  const double hold = (double(Duration) - double(n) * double(TimeToChange)) / double(n - 1);
  if (hold >= 0.05) {
    const float a = float(TimeToChange) / duration;
    const float b = float(hold) / duration;
    Path->Add_Key(Vector3(0, 0, 0), 0.0f);
    float t = a;
    // Each inner offset gets two keys, at the start and end of its hold; in the example above at
    // 400 and 920, then 1320 and 1840. The last leg back to the line runs from 3680 to 5000. Since
    // x is the share of time in each key, forward speed stays even through holds and changes.
    for (int k = 1; k <= n - 2; ++k) {
      const float angle = Next_Angle();
      const float y = amplitude * std::sin(angle);
      const float z = amplitude * std::cos(angle);
      Path->Add_Key(Vector3(t, y, z), t * duration);
      t += b;
      Path->Add_Key(Vector3(t, y, z), t * duration);
      t += a;
    }
    Path->Add_Key(Vector3(1, 0, 0), duration);
    return;
  }
  // Reached when there is no time to hold: 1000 ms with 3 keys and a TimeToChange of 400 gives
  // -100. Each offset then gets a single key, evenly spaced, and the object is always on its way
  // to the next one.
  const float step = 1.0f / float(n - 1);
  Path->Add_Key(Vector3(0, 0, 0), 0.0f);
  for (int k = 1; k <= n - 2; ++k) {
    const float t = float(k) * step;
    const float angle = Next_Angle();
    Path->Add_Key(Vector3(t, amplitude * std::sin(angle), amplitude * std::cos(angle)), t * duration);
  }
  Path->Add_Key(Vector3(1, 0, 0), duration);
}

void LinearRandomSeekEffectClass::On_Update() {
  SeekEffectClass::On_Update();
  Vector3 q(0, 0, 0);
  Path->Evaluate(float(Now() - StartTime), &q);
  q.x *= (TargetPoint - SourcePoint).Length();
  // The object keeps facing along the source-target line, as the direction of straight pieces
  // would jump at each key. The point is computed before the translation is replaced, because the
  // product needs the frame still standing at the source.
  Matrix3x4 frame = Path_Frame();
  const Vector3 at = frame * q;
  frame.Set_Translation(at);
  if (RenderObject.Peek() != nullptr) RenderObject.Peek()->Set_Transform(frame);
}

namespace {

uint32_t Change_Ms(const EffectKindContext& c, const char* key) {
  // The upper bound of 4000000 s is 4000000000 ms, which still fits in 32 bits, and a negative
  // value would not convert to unsigned. The product is taken in double to avoid float rounding;
  // 1.5 becomes 1500.
  const float seconds = std::clamp(c.Ini.Get_Float(c.Section, key, 0.0f), 0.0f, 4000000.0f);
  return uint32_t(double(seconds) * 1000.0);
}

}  // namespace

EffectObjectClass* Build_Spline_Random_Seek_Effect(const EffectKindContext& c, RenderObjClass* robj) {
  // OneChange goes in as an argument and not as a later Set_Flag, because the path is built inside
  // the constructor. The flags set below do not affect the path.
  auto* effect = new SplineRandomSeekEffectClass(c.Client, c.InstanceID, c.StartTime, c.Duration, c.CycleTime, robj,
                                                 Change_Ms(c, "ChangeTime"), c.Ini.Get_Float(c.Section, "Distance", 0.0f),
                                                 c.Ini.Get_Bool(c.Section, "OneChange", false));
  effect->Set_Flag(BinaryRObjEffectClass::FLAG_UNARY_NEXT_LINK_TO_ROBJ,
                   c.Ini.Get_Bool(c.Section, "UnaryNextLinkToRObj", false));
  effect->Set_Flag(BinaryRObjEffectClass::FLAG_RESET_MAPPERS, c.Ini.Get_Bool(c.Section, "ResetMappers", false));
  return effect;
}

EffectObjectClass* Build_Linear_Random_Seek_Effect(const EffectKindContext& c, RenderObjClass* robj) {
  auto* effect = new LinearRandomSeekEffectClass(
      c.Client, c.InstanceID, c.StartTime, c.Duration, c.CycleTime, robj, Change_Ms(c, "ChangeTime"),
      Change_Ms(c, "TimeToChange"), c.Ini.Get_Float(c.Section, "Distance", 0.0f),
      c.Ini.Get_Bool(c.Section, "OneChange", false));
  effect->Set_Flag(BinaryRObjEffectClass::FLAG_UNARY_NEXT_LINK_TO_ROBJ,
                   c.Ini.Get_Bool(c.Section, "UnaryNextLinkToRObj", false));
  effect->Set_Flag(BinaryRObjEffectClass::FLAG_RESET_MAPPERS, c.Ini.Get_Bool(c.Section, "ResetMappers", false));
  return effect;
}

EffectObjectClass* Build_Straight_Seek_Effect(const EffectKindContext& c, RenderObjClass* robj) {
  auto* effect = new StraightSeekEffectClass(c.Client, c.InstanceID, c.StartTime, c.Duration, c.CycleTime, robj);
  effect->Set_Flag(BinaryRObjEffectClass::FLAG_UNARY_NEXT_LINK_TO_ROBJ,
                   c.Ini.Get_Bool(c.Section, "UnaryNextLinkToRObj", false));
  effect->Set_Flag(BinaryRObjEffectClass::FLAG_RESET_MAPPERS, c.Ini.Get_Bool(c.Section, "ResetMappers", false));
  return effect;
}

EffectObjectClass* Build_Spiral_Seek_Effect(const EffectKindContext& c, RenderObjClass* robj) {
  // The factor is 2 pi / 1000, so the ini gives the spin in turns per second and the effect
  // receives radians per millisecond.
  auto* effect = new SpiralSeekEffectClass(c.Client, c.InstanceID, c.StartTime, c.Duration, c.CycleTime, robj,
                                           c.Ini.Get_Float(c.Section, "SpiralRadius", 0.0f),
                                           c.Ini.Get_Float(c.Section, "SpiralSpinRate", 0.0f) * 0.0062831854f);
  effect->Set_Flag(BinaryRObjEffectClass::FLAG_UNARY_NEXT_LINK_TO_ROBJ,
                   c.Ini.Get_Bool(c.Section, "UnaryNextLinkToRObj", false));
  effect->Set_Flag(BinaryRObjEffectClass::FLAG_RESET_MAPPERS, c.Ini.Get_Bool(c.Section, "ResetMappers", false));
  return effect;
}
