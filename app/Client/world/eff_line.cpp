/*
 * Draws a beam between two points that the binary base class keeps up to date. Every update copies
 * those points, pulls them in by the offsets, shortens the beam while it grows or shrinks, moves
 * the player's end if the beam would cut the near plane, and writes the result to the line's two
 * points. The builder at the end checks the asset and passes the section's values to the
 * constructor. The line is put in the scene on start and taken out on stop, and the player flags
 * must follow the object IDs for the bending to work.
 */
#include "app/Client/world/eff_line.h"

#include <algorithm>
#include <cmath>

#include "Qflib/ini.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/eff_kinds.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/scene.h"
#include "engine/core/segline.h"
#include "engine/math/lineseg.h"

#define EFFECT_ERROR(...) Debug_Error("A/V Effects", "error", TESS_SOURCE_NAME, __LINE__, __VA_ARGS__)

namespace {

// Seconds of the file to milliseconds, truncated toward zero; negative counts as 0.
uint32_t File_Ms(float seconds) {
  const double ms = std::trunc(static_cast<double>(seconds) * 1000.0);
  if (!(ms > 0.0)) return 0;
  // Ends one below 0xFFFFFFFF, which the class uses as NO_TIME.
  if (ms >= 4294967294.0) return 0xFFFFFFFEu;
  return static_cast<uint32_t>(ms);
}

// The quadratic and linear coefficients of a curve from 0 at 0 to 1 at `ms`.
void Curve(uint32_t ms, float accel, float& a, float& b) {
  const float r = std::clamp(accel, 0.0f, 1.0f);
  const float t = static_cast<float>(ms);
  // The two coefficients make a*x*x + b*x reach r + (1 - r) = 1 at x = ms. For 1000 ms and accel
  // 0.5, halfway gives 0.125 + 0.25 = 0.375, where a linear curve has 0.5. A time of 0 would
  // divide by zero; the constructor turns it into NO_TIME and skips the call.
  a = r / (t * t);
  b = (1.0f - r) / t;
}

}  // namespace

LineEffectClass::LineEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time,
                                 uint32_t duration, uint32_t cycle_time, SegmentedLineClass* line, float start_offset,
                                 float end_offset, uint32_t grow_ms, uint32_t shrink_ms, float grow_accel,
                                 float shrink_accel)
    : BinaryEffectClass(client, instance_id, start_time, duration, cycle_time),
      StartOffset(start_offset),
      EndOffset(end_offset),
      GrowTime(grow_ms != 0 ? grow_ms : NO_TIME),
      ShrinkTime(shrink_ms != 0 ? shrink_ms : NO_TIME),
      Line(line) {
  if (line != nullptr) {
    // With the identity transform the points can be given in world coordinates, as On_Update does;
    // the two points made here are the ones it moves.
    line->Set_Transform(Matrix3x4());
    const Vector3 points[2] = {Vector3(0, 0, 0), Vector3(0, 0, 0)};
    line->Set_Points(2, points);
  }
  if (GrowTime != NO_TIME) Curve(GrowTime, grow_accel, GrowA, GrowB);
  if (ShrinkTime != NO_TIME) Curve(ShrinkTime, shrink_accel, ShrinkA, ShrinkB);
  Flags |= FLAG_TRACK_SOURCE | FLAG_TRACK_TARGET;
}

// Destroy calls On_Stop just for a running effect, so a line still in a scene is taken out here
// too.
LineEffectClass::~LineEffectClass() {
  if (Line.Peek() != nullptr && Line.Peek()->Peek_Scene() != nullptr) Line.Peek()->Remove();
}

// Nothing is clamped: t has to lie between 0 and GrowTime for a share of 0 to 1, which
// Apply_Grow_And_Shrink sees to.
float LineEffectClass::Grow_Fraction(uint32_t t) const {
  const float x = static_cast<float>(t);
  return x * (x * GrowA + GrowB);
}

float LineEffectClass::Shrink_Fraction(uint32_t t) const {
  const float x = static_cast<float>(t);
  return x * (x * ShrinkA + ShrinkB);
}

// Measures against the full stretch between source and target, not the ends as drawn after offsets
// and growth.
void LineEffectClass::Get_Position(Vector3& out, const Vector3& camera_position) {
  out = LineSegmentClass(SourcePoint, TargetPoint).Find_Point_Closest_To(camera_position);
}

// Both flags are worked out again, so that an end set earlier is judged by the current player ID
// as well.
void LineEffectClass::Set_Source_Object_ID(int32_t id) {
  BinaryEffectClass::Set_Source_Object_ID(id);
  const int32_t player = Client != nullptr ? Client->Get_Player_Game_ID() : -1;
  Set_Flag(FLAG_SOURCE_IS_PLAYER, id == player);
  Set_Flag(FLAG_TARGET_IS_PLAYER, TargetObject != nullptr && TargetObject->Get_Game_ID() == player);
}

void LineEffectClass::Set_Target_Object_ID(int32_t id) {
  BinaryEffectClass::Set_Target_Object_ID(id);
  const int32_t player = Client != nullptr ? Client->Get_Player_Game_ID() : -1;
  Set_Flag(FLAG_TARGET_IS_PLAYER, id == player);
  Set_Flag(FLAG_SOURCE_IS_PLAYER, SourceObject != nullptr && SourceObject->Get_Game_ID() == player);
}

void LineEffectClass::On_Start() {
  BinaryEffectClass::On_Start();
  SegmentedLineClass* line = Line.Peek();
  // The line is added just when it is in no scene, so a repeated start does not add it twice.
  if (line != nullptr && Scene.Peek() != nullptr && line->Peek_Scene() == nullptr) Scene.Peek()->Add_Render_Object(line);
}

void LineEffectClass::On_Stop() {
  SegmentedLineClass* line = Line.Peek();
  if (line != nullptr && line->Peek_Scene() != nullptr) line->Remove();
}

// Works on copies, so SourcePoint and TargetPoint stay unshortened for the next update and for
// Get_Position. Bending comes last because it must judge the ends that will be drawn.
void LineEffectClass::On_Update() {
  BinaryEffectClass::On_Update();
  Vector3 start = SourcePoint;
  Vector3 end = TargetPoint;
  Apply_Offsets(start, end);
  Apply_Grow_And_Shrink(start, end);
  Bend_At_Near_Plane(start, end);
  if (SegmentedLineClass* line = Line.Peek()) {
    line->Set_Point_Location(0, start);
    line->Set_Point_Location(1, end);
  }
}

void LineEffectClass::Apply_Offsets(Vector3& start, Vector3& end) const {
  if (StartOffset == 0.0f && EndOffset == 0.0f) return;
  Vector3 u = end - start;
  // If both ends coincide, u stays zero and the offsets move nothing. Otherwise positive offsets
  // pull inward: StartOffset 0.5 on an object of scale 10 moves the start 5 units toward the end.
  if (u.Length2() > 0.0f) u.Normalize();
  if (StartOffset != 0.0f && SourceObject != nullptr) start += u * (StartOffset * SourceObject->Get_Scale());
  if (EndOffset != 0.0f && TargetObject != nullptr) end -= u * (EndOffset * TargetObject->Get_Scale());
}

void LineEffectClass::Apply_Grow_And_Shrink(Vector3& start, Vector3& end) const {
  const uint32_t now = Now();
  // Before the start time the unsigned subtraction below would wrap to a huge elapsed time.
  if (!Effect_Time_Has_Come(now, StartTime)) return;
  const uint32_t elapsed = now - StartTime;
  if (GrowTime != NO_TIME && elapsed < GrowTime) {
    const float d = Grow_Fraction(elapsed);
    if (Get_Flag(FLAG_INVERT_GROW)) start = end + (start - end) * d;
    else end = start + (end - start) * d;
    return;
  }
  // Shrinking is counted back from the end, so it needs a finite duration longer than the shrink
  // time.
  if (ShrinkTime == NO_TIME || Duration == INFINITE_DURATION || ShrinkTime >= Duration) return;
  if (elapsed <= Duration - ShrinkTime) return;
  // With Duration 3000 and ShrinkTime 1000, an elapsed 2500 is 500 ms into the curve; if linear,
  // the start has then moved halfway to the end.
  const float d = Shrink_Fraction(elapsed + ShrinkTime - Duration);
  if (Get_Flag(FLAG_INVERT_SHRINK)) end = end + (start - end) * d;
  else start = start + (end - start) * d;
}

void LineEffectClass::Bend_At_Near_Plane(Vector3& start, Vector3& end) {
  const bool source_is_player = Get_Flag(FLAG_SOURCE_IS_PLAYER);
  if (!source_is_player && !Get_Flag(FLAG_TARGET_IS_PLAYER)) return;
  CameraClass* camera = Camera.Peek();
  if (camera == nullptr) {
    FAIL_IF(!camera);
    return;
  }
  const Matrix3x4& view = camera->Get_View_Matrix();
  const Vector3 s = view * start;
  const Vector3 e = view * end;
  float near_clip = 0.0f;
  float far_clip = 0.0f;
  camera->Get_Clip_Planes(near_clip, far_clip);
  // Signed distances from the near plane, which lies at z = -near_clip in view space. Equal signs
  // mean that both ends are on one side and the beam does not cross.
  const float sn = s.z + near_clip;
  const float en = e.z + near_clip;
  if (sn * en > 0.0f) return;

  Vector2 plane_min;
  Vector2 plane_max;
  camera->Get_View_Plane(plane_min, plane_max);
  const float vx = plane_max.x * near_clip;
  const float vy = plane_max.y * near_clip;
  float margin = 0.0f;
  if (SegmentedLineClass* line = Line.Peek()) margin = line->Get_Width() + line->Get_Noise_Amplitude();
  const Vector3 d = e - s;
  const float dx = std::sqrt(d.x * d.x + d.z * d.z);
  const float dy = std::sqrt(d.y * d.y + d.z * d.z);
  // The flatter the beam meets the plane, the wider its cross-section there. With d.x = 4 and d.z
  // = 3, kx is 3 / 5 = 0.6, so a margin of 0.6 widens the window by 1.
  const float kx = dx != 0.0f ? std::fabs(d.z) / dx : std::fabs(d.z);
  const float ky = dy != 0.0f ? std::fabs(d.z) / dy : std::fabs(d.z);
  // A beam lying in the near plane itself has no crossing to move: nothing to bend.
  if (kx == 0.0f || ky == 0.0f) return;
  const float big_x = margin / kx + vx;
  const float big_y = margin / ky + vy;
  if (big_x == 0.0f || big_y == 0.0f) return;

  // Dividing by the widened window turns it into the square from -1 to 1 on both axes.
  const float sx = s.x / big_x, sy = s.y / big_y;
  const float ex = e.x / big_x, ey = e.y / big_y;
  float cx = sx, cy = sy;
  if (std::fabs(sn - en) >= 0.001f) {
    // The crossing's share of the way from start to end: distances 2 and -6 give 2 / 8 = 0.25.
    const float f = sn / (sn - en);
    cx = sx + f * (ex - sx);
    cy = sy + f * (ey - sy);
  }
  if (std::fabs(cx) >= 1.0f || std::fabs(cy) >= 1.0f) return;
  const float largest = std::max(std::fabs(cx), std::fabs(cy));
  // A crossing in the very centre of the view has no nearest edge to be pushed to.
  if (largest == 0.0f) return;
  // Pushes the crossing outward until its larger coordinate is 1, the edge of the window: (0.5,
  // 0.25) gets k = 2 and moves to (1, 0.5).
  const float k = 1.0f / largest;
  const float shift_x = cx * (k - 1.0f);
  const float shift_y = cy * (k - 1.0f);
  // The end that is moved lies off the near plane (the other end is on the far side of it), unless
  // both touch it: then there is no lever to move it by.
  const float lever = source_is_player ? en : sn;
  if (lever == 0.0f) return;
  // Moving one end shifts the crossing by just a part of that move, so the move is enlarged to
  // make up for it. With distances 2 and -6 and the start being moved, the factor is 8 / 6.
  const float g = std::fabs((sn - en) / lever);
  // The z part stays 0, so the moved end keeps its distance from the near plane and the crossing
  // its share f.
  const Vector3 move_view(shift_x * g * big_x, shift_y * g * big_y, 0.0f);
  const Vector3 move = camera->Get_Transform().Rotate_Vector(move_view);
  if (source_is_player) start += move;
  else end += move;
}

// ---------------------------------------------------------------- builder

EffectObjectClass* Build_Line_Effect(const EffectKindContext& c, RenderObjClass* robj) {
  auto* line = dynamic_cast<SegmentedLineClass*>(robj);
  // The cast gives null for a null robj as well, which keeps Class_ID from being called on it. The
  // class ID then demands a plain segmented line.
  if (line == nullptr || robj->Class_ID() != RenderObjClass::CLASSID_SEGLINE) {
    EFFECT_ERROR("Non-line base asset for line effect %d", c.EffectNumber);
    G_ASSERT(0);
    EFFECT_ERROR("Failed to create effect %d", c.EffectNumber);
    return nullptr;
  }
  line->Set_UV_Offset_Rate(line->Get_UV_Offset_Rate() * c.SpeedUp);
  const float start_offset = c.Ini.Get_Float(c.Section, "StartOffset", 0.0f) * c.RenderScale;
  const float end_offset = c.Ini.Get_Float(c.Section, "EndOffset", 0.0f) * c.RenderScale;
  const uint32_t grow = File_Ms(c.Ini.Get_Float(c.Section, "GrowTime", 0.0f));
  const uint32_t shrink = File_Ms(c.Ini.Get_Float(c.Section, "ShrinkTime", 0.0f));
  auto* effect = new LineEffectClass(c.Client, c.InstanceID, c.StartTime, c.Duration, c.CycleTime, line, start_offset,
                                     end_offset, grow, shrink, c.Ini.Get_Float(c.Section, "GrowAccelFactor", 0.0f),
                                     c.Ini.Get_Float(c.Section, "ShrinkAccelFactor", 0.0f));
  effect->Set_Flag(LineEffectClass::FLAG_INVERT_GROW, c.Ini.Get_Bool(c.Section, "InvertGrow", false));
  effect->Set_Flag(LineEffectClass::FLAG_INVERT_SHRINK, c.Ini.Get_Bool(c.Section, "InvertShrink", false));
  return effect;
}
