/*
 * Keeps a polyline's points and drawing settings and hands them to a renderer installed through
 * static function pointers. The setters clamp their input and, where the bounds depend on it, drop
 * the cached volumes; the local box is built from points, width and noise, and the sphere from the
 * box. The subdivision level sets the polygon count, from which cost and value for the
 * level-of-detail optimizer follow. Registration stores the screen size that those values use, so
 * it has to come before they are read. Ray casts work on the segments in world space and ignore
 * subdivision and noise.
 */
#include "engine/core/segline.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/core/qf3d.h"
#include "engine/device/texture.h"
#include "engine/math/aabox.h"
#include "engine/math/castresult.h"
#include "engine/math/coltest.h"
#include "engine/math/sphere.h"

void (*SegmentedLineClass::Render_Line)(RenderContextClass&, const Matrix3x4&, unsigned, const Vector3*,
                                        const SphereClass&, SegLineRendererSettings&) = nullptr;
unsigned (*SegmentedLineClass::Guess_Sort_Level)(uint32_t shader) = nullptr;
void (*SegmentedLineClass::Add_To_LOD_Optimizer)(RenderObjClass* object) = nullptr;

namespace {

// The closest points of two segments a + s (b - a) and c + t (d - c), s and t in [0, 1].
void Closest_Points(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, float& s, float& t) {
  const Vector3 d1 = b - a, d2 = d - c, r = a - c;
  const float aa = Vector3::Dot_Product(d1, d1), ee = Vector3::Dot_Product(d2, d2);
  const float f = Vector3::Dot_Product(d2, r);
  // These are squared lengths, so anything up to about 1e-6 long is treated as a point; that keeps
  // the divisions below away from zero.
  if (aa <= 1e-12f && ee <= 1e-12f) {
    s = t = 0.0f;
    return;
  }
  if (aa <= 1e-12f) {
    s = 0.0f;
    t = std::clamp(f / ee, 0.0f, 1.0f);
    return;
  }
  const float cc = Vector3::Dot_Product(d1, r);
  if (ee <= 1e-12f) {
    t = 0.0f;
    s = std::clamp(-cc / aa, 0.0f, 1.0f);
    return;
  }
  const float bb = Vector3::Dot_Product(d1, d2);
  const float denom = aa * ee - bb * bb;
  // The denominator nears zero when the segments are parallel; no single closest pair exists then,
  // and s = 0 is taken as the start.
  s = denom > 1e-12f ? std::clamp((bb * f - cc * ee) / denom, 0.0f, 1.0f) : 0.0f;
  // The best t for this s may fall outside the second segment; it is then put on the nearer end
  // and s is worked out again for that end. For (0,0,0)-(10,0,0) and (4,3,0)-(4,1,0), s is 160 /
  // 400 = 0.4 and t is 6 / 4 = 1.5, so t becomes 1 and s is 40 / 100 = 0.4.
  t = (bb * s + f) / ee;
  if (t < 0.0f) {
    t = 0.0f;
    s = std::clamp(-cc / aa, 0.0f, 1.0f);
  } else if (t > 1.0f) {
    t = 1.0f;
    s = std::clamp((bb - cc) / aa, 0.0f, 1.0f);
  }
}

}  // namespace

// Starting from the current clock keeps the time before the line existed out of its texture
// scroll.
SegmentedLineClass::SegmentedLineClass() { Settings.LastScrollTime = QF3D::Get_Sync_Time(); }

SegmentedLineClass::SegmentedLineClass(const SegmentedLineClass& src)
    : RenderObjClass(), MaxSubdivisionLevels(src.MaxSubdivisionLevels), ScreenSize(src.ScreenSize),
      PointLocations(src.PointLocations), Settings(src.Settings) {
  // Copying the settings copied only the pointer; the copy needs its own reference because its
  // destructor releases one.
  if (Settings.Texture) Settings.Texture->Add_Ref();
}

SegmentedLineClass::~SegmentedLineClass() {
  if (Settings.Texture) Settings.Texture->Release_Ref();
}

// ---- points -----------------------------------------------------------------------------------

void SegmentedLineClass::Set_Points(unsigned count, const Vector3* points) {
  // Fewer than two points, or null, leaves the old line in place, so this cannot be used to empty
  // it. The array must not be this object's own Peek_Points, as that storage is cleared before the
  // copy.
  if (count <= 1 || !points) return;
  // Swapping with an empty vector frees the old block, which clear would keep, so a long line made
  // short does not hold on to its memory.
  if (PointLocations.capacity() >= 4) std::vector<Vector3>().swap(PointLocations);
  PointLocations.clear();
  PointLocations.reserve(count);
  PointLocations.assign(points, points + count);
  Invalidate_Cached_Bounding_Volumes();
}

void SegmentedLineClass::Set_Point_Location(unsigned index, const Vector3& point) {
  if (index < PointLocations.size()) PointLocations[index] = point;
  Invalidate_Cached_Bounding_Volumes();
}

void SegmentedLineClass::Add_Point(const Vector3& point) {
  if (PointLocations.size() == PointLocations.capacity()) {
    const size_t cap = PointLocations.capacity();
    // Grows by a quarter but by at least 4: capacity 0 becomes 4, 8 becomes 12 and 40 becomes 50.
    PointLocations.reserve(std::max(cap + cap / 4, cap + 4));
  }
  PointLocations.push_back(point);
}

void SegmentedLineClass::Delete_Point(unsigned index) {
  if (index >= PointLocations.size()) return;
  PointLocations.erase(PointLocations.begin() + index);
  // Memory is given back only when under a quarter is in use: a capacity of 40 is kept at 10
  // points and shrinks at 9.
  if (PointLocations.size() < PointLocations.capacity() / 4) PointLocations.shrink_to_fit();
}

// ---- settings ---------------------------------------------------------------------------------

void SegmentedLineClass::Set_Texture(TextureClass* texture) {
  // Setting the same texture again leaves its count alone. Null is allowed and just drops the held
  // reference.
  if (texture == Settings.Texture) return;
  if (texture) texture->Add_Ref();
  if (Settings.Texture) Settings.Texture->Release_Ref();
  Settings.Texture = texture;
}

TextureClass* SegmentedLineClass::Get_Texture() const {
  // The caller gets a reference of its own and must release it.
  if (Settings.Texture) Settings.Texture->Add_Ref();
  return Settings.Texture;
}

void SegmentedLineClass::Set_Width(float width) {
  Settings.Width = width < 0.0f ? 0.0f : width;
  Invalidate_Cached_Bounding_Volumes();
}

void SegmentedLineClass::Set_Noise_Amplitude(float amplitude) {
  Settings.NoiseAmplitude = std::fabs(amplitude);
  Invalidate_Cached_Bounding_Volumes();
}

void SegmentedLineClass::Set_Subdivision_Levels(unsigned levels) {
  // The current level is not lowered here; Register_With_LOD_Optimizer brings it under the new
  // maximum.
  MaxSubdivisionLevels = std::min(levels, MAX_SUBDIVISION_LEVELS);
  Invalidate_Cached_Bounding_Volumes();
}

void SegmentedLineClass::Set_Texture_Tile_Factor(float factor) {
  // Limits the factor to 0 to 16; a NaN fails both comparisons and gives 0.
  Settings.TextureTileFactor = factor > 16.0f ? 16.0f : (factor > 0.0f ? factor : 0.0f);
}

void SegmentedLineClass::Set_UV_Offset_Rate(const Vector2& per_second) {
  // Callers speak in seconds, the settings in milliseconds: 0.5 is stored as 0.0005, and the
  // getter multiplies it back.
  Settings.UVOffsetRate = Vector2(per_second.x * 0.001f, per_second.y * 0.001f);
}

Vector2 SegmentedLineClass::Get_UV_Offset_Rate() const {
  return Vector2(Settings.UVOffsetRate.x * 1000.0f, Settings.UVOffsetRate.y * 1000.0f);
}

void SegmentedLineClass::Set_Texture_Mapping_Mode(unsigned mode) {
  // The mode fills the top byte and the flags below are kept: mode 2 gives 0x02000000. Higher bits
  // of the mode are dropped, so 0x102 also acts as 2.
  Settings.Bits = (Settings.Bits & 0x00FFFFFFu) | ((mode & 0xFFu) << SegLineRendererSettings::TEXTURE_MAP_MODE_SHIFT);
}

void SegmentedLineClass::Set_Merge_Intersections(bool on) {
  Settings.Bits = on ? Settings.Bits | SegLineRendererSettings::MERGE_INTERSECTIONS
                     : Settings.Bits & ~uint32_t(SegLineRendererSettings::MERGE_INTERSECTIONS);
}

void SegmentedLineClass::Set_Freeze_Random(bool on) {
  Settings.Bits = on ? Settings.Bits | SegLineRendererSettings::FREEZE_RANDOM
                     : Settings.Bits & ~uint32_t(SegLineRendererSettings::FREEZE_RANDOM);
}

// ---- drawing and bounds -----------------------------------------------------------------------

int SegmentedLineClass::Get_Num_Polys() const {
  if (PointLocations.size() < 2) return 0;
  // Each level doubles the pieces of a segment, and each piece is two triangles: 5 points at level
  // 3 give 8 * 2 * 4 = 64.
  return int((1u << Settings.SubdivisionLevel) * 2u * unsigned(PointLocations.size() - 1));
}

void SegmentedLineClass::Render(RenderContextClass& context) {
  if (!Is_Shown()) return;
  if (!QF3D::Is_Sorting_Enabled()) {
    const unsigned level = Guess_Sort_Level ? Guess_Sort_Level(Settings.Shader) : 0;
    // A line with a sort level is queued instead of drawn; with the static lists off it is drawn
    // at once, whatever its level.
    if (level != 0 && QF3D::Are_Static_Sort_Lists_Enabled()) {
      QF3D::Add_To_Static_Sort_List(this, level);
      return;
    }
  }
  if (PointLocations.size() < 2 || !Render_Line) return;
  SphereClass bounds;
  Get_Local_Bounding_Sphere(bounds);
  // The settings go in by reference because the renderer keeps its scroll state in them.
  Render_Line(context, Get_Transform(), unsigned(PointLocations.size()), PointLocations.data(), bounds, Settings);
}

void SegmentedLineClass::Get_Local_Bounding_Box(AlignedBoxClass& box) const {
  if (PointLocations.size() < 2) {
    box = AlignedBoxClass(Vector3(0, 0, 0), Vector3(1, 1, 1));
    return;
  }
  const float w = Settings.Width / 2.0f;
  Vector3 lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
  auto grow = [&](const Vector3& p, float r) {
    lo = Vector3(std::min(lo.x, p.x - r), std::min(lo.y, p.y - r), std::min(lo.z, p.z - r));
    hi = Vector3(std::max(hi.x, p.x + r), std::max(hi.y, p.y + r), std::max(hi.z, p.z + r));
  };
  for (const Vector3& p : PointLocations) grow(p, w);
  // Testing the maximum and not the current level keeps the box the same while the optimizer
  // changes detail, so those changes need not drop cached bounds. For (0,0,0)-(10,0,0), width 2
  // and amplitude 3, the ends reach x -1 to 11, and the midpoint with radius 1 + 6 = 7 widens that
  // to -2 to 12, giving centre (5,0,0) and extent 7 on each axis.
  if (MaxSubdivisionLevels > 0)
    for (size_t i = 1; i < PointLocations.size(); ++i)
      grow((PointLocations[i - 1] + PointLocations[i]) * 0.5f, w + 2.0f * Settings.NoiseAmplitude);
  box = AlignedBoxClass((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

void SegmentedLineClass::Get_Local_Bounding_Sphere(SphereClass& sphere) const {
  AlignedBoxClass box;
  Get_Local_Bounding_Box(box);
  // The radius is the half diagonal, so the sphere reaches the box's corners.
  sphere = SphereClass(box.Center, box.Extent.Length());
}

// ---- level of detail ----------------------------------------------------------------------------

void SegmentedLineClass::Register_With_LOD_Optimizer(CameraClass* camera) {
  // Without a camera the last screen size stays in use.
  if (camera) ScreenSize = Get_Screen_Size(*camera);
  Settings.SubdivisionLevel = std::min(Settings.SubdivisionLevel, MaxSubdivisionLevels);
  if (MaxSubdivisionLevels > 0) {
    if (Add_To_LOD_Optimizer) Add_To_LOD_Optimizer(this);
  } else {
    RenderObjClass::Register_With_LOD_Optimizer(camera);
  }
}

void SegmentedLineClass::Increment_LOD() {
  Settings.SubdivisionLevel = std::min(Settings.SubdivisionLevel + 1, MaxSubdivisionLevels);
}

void SegmentedLineClass::Decrement_LOD() {
  if (Settings.SubdivisionLevel > 0) --Settings.SubdivisionLevel;
}

float SegmentedLineClass::Get_Value() const {
  // The largest float marks a line that has no coarser level to drop to.
  if (Settings.SubdivisionLevel == 0) return 3.4028235e38f;
  const float p = float(Get_Num_Polys());
  const float cost = Get_Cost();
  if (p <= 0.0f || cost <= 0.0f) return 3.4028235e38f;
  return (1.0f - 0.5f / (p * p)) * ScreenSize / cost;
}

float SegmentedLineClass::Get_Value_If_Finer() const {
  if (Settings.SubdivisionLevel >= MaxSubdivisionLevels) return -1.0f;
  const float x = 2.0f * float(Get_Num_Polys());
  if (x <= 0.0f) return -1.0f;
  // One level finer has twice the polygons, so this equals what Get_Value returns after
  // Increment_LOD. One segment at level 1 has 4 polygons, giving x = 8 and (1 - 0.5 / 64) *
  // ScreenSize / 8.
  return (1.0f - 0.5f / (x * x)) * ScreenSize / x;
}

void SegmentedLineClass::Set_LOD_Level(int level) {
  // Clamping while still signed turns a negative level into 0 instead of a huge unsigned number.
  Settings.SubdivisionLevel = unsigned(std::clamp(level, 0, int(MaxSubdivisionLevels)));
}

// ---- casts --------------------------------------------------------------------------------------

bool SegmentedLineClass::Cast_Ray(RayCastTestClass& test) {
  if ((uint32_t(Get_Collision_Type()) & test.CollisionType) == 0) return false;
  if (PointLocations.size() < 2 || !test.Result) return false;
  const Matrix3x4& m = Get_Transform();
  for (size_t i = 1; i < PointLocations.size(); ++i) {
    const Vector3 a = m * PointLocations[i - 1], b = m * PointLocations[i];
    // Closest points of the two segments (not of their infinite lines, which would find the line
    // beyond its ends).
    float s = 0.0f, f = 0.0f;
    Closest_Points(a, b, test.Ray.Start, test.Ray.End, s, f);
    const Vector3 on_line = a + (b - a) * s;
    const Vector3 on_ray = test.Ray.Start + (test.Ray.End - test.Ray.Start) * f;
    // f is the fraction of the ray at its closest approach to the segment, so 0.4 on a ray 100
    // long is 40 along. It must be below the fraction already stored, which keeps a nearer hit
    // found earlier on another object.
    if ((on_line - on_ray).Length() <= Settings.Width && f >= 0.0f && f < test.Result->Fraction) {
      test.Result->Fraction = f;
      test.Result->SurfaceType = SURFACE_TYPE;
      test.CollidedObject = this;
      return true;
    }
  }
  return false;
}
