/*
 * Rebuilds a cloud of particles around the camera for each drawn frame and hands it to a point
 * batch or a line batch. The constructor picks the batch and allocates the arrays at full size;
 * Render settles the distances, finds the lattice cells in view, fills the fade table and walks
 * the cells, writing camera-space positions and colours. Only the first Count entries belong to
 * the current frame. Set_Offset and the public settings feed the next Render.
 */
#include "app/Client/world/debris.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Qflib/profile.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/texture.h"
#include "engine/math/frustum.h"
#include "engine/mesh/line_batch.h"
#include "engine/mesh/shader.h"
#include "engine/models/particles/point_batch.h"

namespace {

// Each component lies in 0.25..0.75, so once scaled by Spacing a particle stays inside its own
// cell and off its borders.
constexpr std::array<Vector3, 8> JITTER = {Vector3(0.40f, 0.57f, 0.56f), Vector3(0.58f, 0.57f, 0.41f),
                                           Vector3(0.28f, 0.25f, 0.27f), Vector3(0.26f, 0.25f, 0.73f),
                                           Vector3(0.28f, 0.70f, 0.26f), Vector3(0.71f, 0.72f, 0.75f),
                                           Vector3(0.75f, 0.30f, 0.26f), Vector3(0.70f, 0.25f, 0.73f)};

// The permutation opens with a fixed run of sixteen values; the other 240 follow in the order
// k * 167 + 13 (mod 256) for k = 0, 1, 2, ..., leaving out the values of the opening run. 167 is odd,
// so that order visits every byte once, and the table is a permutation of 0..255.
constexpr std::array<uint8_t, 16> PERMUTATION_START = {24, 187, 93, 214, 29, 156, 208, 175,
                                                       221, 118, 12, 23, 199, 159, 14, 124};
constexpr std::array<uint8_t, 256> PERMUTATION = [] {
  std::array<uint8_t, 256> table{};
  bool used[256] = {};
  size_t n = 0;
  for (uint8_t v : PERMUTATION_START) {
    table[n++] = v;
    used[v] = true;
  }
  for (unsigned k = 0; k < 256; ++k) {
    const unsigned v = (k * 167u + 13u) & 0xFFu;
    if (!used[v]) {
      used[v] = true;
      table[n++] = uint8_t(v);
    }
  }
  return table;
}();

template <class T>
void Release(SharedArrayClass<T>*& array) {
  if (array != nullptr) array->Release_Ref();
  array = nullptr;
}

// A lattice index from a coordinate, kept inside the range of a 32-bit index.
int32_t Cell_Index(double value) {
  // The negated comparison sends NaN to the lower bound instead of into the cast, where it would
  // be undefined. Half the 32-bit range leaves the loop counters room to step without overflow.
  if (!(value > double(INT32_MIN / 2))) return INT32_MIN / 2;
  if (!(value < double(INT32_MAX / 2))) return INT32_MAX / 2;
  return int32_t(value);
}

}  // namespace

const std::array<Vector3, 8>& DebrisFieldClass::Jitter_Table() { return JITTER; }
const std::array<uint8_t, 256>& DebrisFieldClass::Permutation_Table() { return PERMUTATION; }

DebrisFieldClass::DebrisFieldClass(float spacing, float size, float min_dist, float max_dist, float red, float green,
                                   float blue, float alpha, bool additive, TextureClass* texture, float fade_in,
                                   float fade_out, uint32_t primitive, unsigned frame_log2, float blur_time)
    : Spacing(spacing),
      Size(size),
      MinDist(min_dist),
      MaxDist(max_dist),
      Red(red),
      Green(green),
      Blue(blue),
      Alpha(alpha),
      FadeIn(fade_in),
      FadeOut(fade_out),
      Additive(additive),
      BlurTime(blur_time),
      Primitive(primitive) {
  // Only one batch is made, and it decides which arrays exist: Frames for points, Tails and LineUs
  // for lines. An unknown primitive gets neither batch, so Render returns at once.
  switch (primitive) {
    case POINT_TRIANGLES:
    case POINT_QUADS:
      Points = std::make_unique<PointBatchClass>();
      if (texture != nullptr) Points->Set_Texture(texture);
      Points->Set_Frame_Row_Column_Count_Log2(frame_log2);
      Points->Set_Point_Mode(primitive == POINT_TRIANGLES ? PointBatchClass::TRIS : PointBatchClass::QUADS);
      Frames = new SharedArrayClass<uint8_t>(int(MAX_PARTICLES));
      break;
    case LINE_TETRAHEDRA:
    case LINE_PRISMS:
      Lines = std::make_unique<LineBatchClass>();
      if (texture != nullptr) Lines->Set_Texture(texture);
      Lines->Set_Line_Mode(primitive == LINE_TETRAHEDRA ? LineBatchClass::TETRAHEDRA : LineBatchClass::PRISMS);
      Tails = new SharedArrayClass<Vector3>(int(MAX_PARTICLES));
      LineUs = new SharedArrayClass<float>(int(MAX_PARTICLES));
      break;
    default:
      G_Assert_Failed("0", TESS_SOURCE_NAME, __LINE__);
      break;
  }
  Update_Shader();
  Positions = new SharedArrayClass<Vector3>(int(MAX_PARTICLES));
  Colors = new SharedArrayClass<Vector4>(int(MAX_PARTICLES));
  Set_Always_Visible(true);
}

DebrisFieldClass::DebrisFieldClass(const DebrisFieldClass& src, CloneTag)
    : RenderObjClass(src),
      Spacing(src.Spacing),
      Size(src.Size),
      MinDist(src.MinDist),
      MaxDist(src.MaxDist),
      Red(src.Red),
      Green(src.Green),
      Blue(src.Blue),
      Alpha(src.Alpha),
      FadeIn(src.FadeIn),
      FadeOut(src.FadeOut),
      Additive(src.Additive),
      BlendMode(src.BlendMode),
      Opacity(src.Opacity),
      Delta(src.Delta),
      BlurTime(src.BlurTime),
      Offset(src.Offset),
      Primitive(src.Primitive) {}

DebrisFieldClass::~DebrisFieldClass() {
  Release(Positions);
  Release(Colors);
  Release(Frames);
  Release(Tails);
  Release(TailColors);
  Release(LineUs);
}

RenderObjClass* DebrisFieldClass::Clone() const {
  G_Assert_Failed("0", TESS_SOURCE_NAME, __LINE__);
  return new DebrisFieldClass(*this, CloneTag{});
}

int DebrisFieldClass::Get_Num_Polys() const {
  if (Points != nullptr) return Points->Get_Polygon_Count();
  if (Lines != nullptr) return Lines->Get_Polygon_Count();
  return 0;
}

// TailColors exists only for line fields that are not additive, and Render tells the two cases
// apart by that pointer. Run this after changing Additive or BlendMode, or the batch keeps its old
// shader.
void DebrisFieldClass::Update_Shader() {
  uint32_t shader = ADDITIVE_SHADER;
  if (Additive) {
    Release(TailColors);
  } else {
    if (Lines != nullptr && TailColors == nullptr) TailColors = new SharedArrayClass<Vector4>(int(MAX_PARTICLES));
    shader = BlendMode >= 0 && BlendMode <= 2 ? BLEND_SHADERS[BlendMode] : DEFAULT_BLEND_SHADER;
  }
  if (Points != nullptr) Points->Set_Shader(shader);
  if (Lines != nullptr) Lines->Set_Shader(shader);
}

void DebrisFieldClass::Set_Offset(const Vector3& offset) {
  // A zero Offset counts as not yet set, so the first jump leaves Delta as it was. Going from x =
  // 10 to x = 12 moves the viewpoint by +2 within the lattice, hence the particles by -2, and
  // Delta.x becomes -2.
  if (Offset != Vector3()) Delta = Offset - offset;
  Offset = offset;
}

// Indexed by squared distance over squared MaxDist, which spares the cell walk a square root. The
// value climbs from MinDist until u reaches FadeOut, holds at Opacity, then falls from u = FadeIn
// to zero at MaxDist. With distances 90 and 900, FadeOut 0.01, FadeIn 0.505 and Opacity 1, entry
// 128 gives r = 0.5, u = 0.444, f = 1; entry 288 gives r = 0.75, u = 0.722, f = 0.56.
void DebrisFieldClass::Build_Fade_Table() {
  const float l = MinDist / MaxDist;
  for (int i = 0; i < FADE_TABLE_SIZE; ++i) {
    float f = 0.0f;
    // A near distance at or beyond the far one leaves no range to show particles in.
    if (l < 1.0f) {
      const float r = std::sqrt(float(i) / float(FADE_TABLE_SIZE));
      const float u = (r - l) / (1.0f - l);
      if (r < l) {
        f = 0.0f;
      } else if (u < FadeOut) {
        f = Opacity * u / FadeOut;
      } else if (u < FadeIn) {
        f = Opacity;
      } else {
        f = Opacity * (1.0f - u) / (1.0f - FadeIn);
      }
    }
    FadeTable[size_t(i)] = f;
  }
}

void DebrisFieldClass::Render(RenderContextClass& context) {
  ProfileScopeClass scope("DebrisFieldClass::Render");
  if (Points == nullptr && Lines == nullptr) return;

  // Translucent fields wait for the static sort list, which draws them later with deferral off.
  const uint32_t shader_bits = Points != nullptr ? Points->Get_Shader() : Lines->Get_Shader();
  const int sort_level = QF3D::Is_Sorting_Enabled() ? 0 : ShaderClass(shader_bits).Guess_Sort_Level();
  if (QF3D::Are_Static_Sort_Lists_Enabled() && sort_level != 0) {
    QF3D::Add_To_Static_Sort_List(this, unsigned(sort_level));
    return;
  }

  Count = 0;
  if (Points != nullptr) Points->Set_Point_Size(Size);
  if (Lines != nullptr) Lines->Set_Line_Size(Size);
  // Spacing is a divisor below, and the negated test also catches NaN. Setting the arrays with a
  // count of 0 replaces the previous frame's particles in the batch.
  if (!(Spacing > 0.0f) || !std::isfinite(Spacing) || !std::isfinite(Size) || !std::isfinite(MinDist) ||
      !std::isfinite(MaxDist)) {
    if (Points != nullptr) Points->Set_Arrays(Positions, Colors, nullptr, nullptr, Frames, Frames, 0);
    if (Lines != nullptr) Lines->Set_Arrays(Positions, Tails, Colors, TailColors, nullptr, nullptr, LineUs, 0);
    return;
  }

  CameraClass& camera = context.Camera;
  Matrix3x4 transform = camera.Get_Transform();
  // Shifting the eye rather than the lattice keeps the cell indexes, and so the hash, tied to the
  // same cells while the field drifts.
  transform.Set_Translation(transform.Get_Translation() + Offset);

  float znear = 0.0f, zfar = 0.0f;
  camera.Get_Clip_Planes(znear, zfar);
  // Distance from the eye to the side edge of the near plane, plus the particle size: with znear 1
  // and a 90 degree view, 1.414 + Size. The raised distances are stored in the settings, so they
  // outlast this frame and reach Save_Settings.
  const float m = znear / std::cos(camera.Get_Horizontal_FOV() * 0.5f) + Size;
  if (MinDist < m) {
    MinDist = m;
    if (MaxDist <= m) MaxDist = 1.1f * m;
  }

  Vector2 view_min, view_max;
  camera.Get_View_Plane(view_min, view_max);
  FrustumClass frustum;
  frustum.Init(transform, view_min, view_max, MinDist, MaxDist);

  int32_t lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    const float mn = frustum.BoundMin.*Vector3::Component[a];
    const float mx = frustum.BoundMax.*Vector3::Component[a];
    // The upper index is exclusive. With Spacing 200, bounds of -450..450 and Size near 0, lo is
    // -3 and hi is 3, so the cells covering -600 to 600 are walked.
    lo[a] = Cell_Index(std::floor((double(mn) - Size) / Spacing));
    hi[a] = Cell_Index(std::ceil((double(mx) + Size) / Spacing));
  }

  // Walking in camera space takes one transformed corner plus rotated steps instead of a matrix
  // product per cell, and the length of a position is its distance from the eye.
  Matrix3x4 to_camera;
  transform.Get_Orthogonal_Inverse(to_camera);
  const Vector3 first = to_camera * Vector3(float(lo[0]) * Spacing, float(lo[1]) * Spacing, float(lo[2]) * Spacing);
  const Vector3 step_x = to_camera.Rotate_Vector(Vector3(Spacing, 0.0f, 0.0f));
  const Vector3 step_y = to_camera.Rotate_Vector(Vector3(0.0f, Spacing, 0.0f));
  const Vector3 step_z = to_camera.Rotate_Vector(Vector3(0.0f, 0.0f, Spacing));
  std::array<Vector3, 8> jitter;
  for (size_t i = 0; i < jitter.size(); ++i) jitter[i] = to_camera.Rotate_Vector(JITTER[i] * Spacing);

  Build_Fade_Table();
  const float max_dist2 = MaxDist * MaxDist;
  const bool color_fade = Uses_Color_Fade();
  Vector3* positions = Positions->Array;
  Vector4* colors = Colors->Array;
  uint64_t walked = 0;
  bool full = false;

  Vector3 corner_x = first;
  for (int32_t x = lo[0]; x < hi[0] && !full; ++x, corner_x += step_x) {
    // Rows and columns count as cells too, so that an empty inner range cannot make the walk endless.
    if (++walked > MAX_CELLS_WALKED) break;
    Vector3 corner_y = corner_x;
    for (int32_t y = lo[1]; y < hi[1] && !full; ++y, corner_y += step_y) {
      if (++walked > MAX_CELLS_WALKED) break;
      Vector3 corner = corner_y;
      for (int32_t z = lo[2]; z < hi[2]; ++z, corner += step_z) {
        // Leaves just this row; walked stays above the limit, so the tests in the two outer loops
        // end the rest.
        if (++walked > MAX_CELLS_WALKED) break;
        // Depends on the cell alone, so a cell keeps its jitter and frame from one Render to the
        // next. Cell (5, 3, 1) has h = 7, so s = 7 and b = PERMUTATION[7] = 175.
        const uint32_t h = uint32_t(x) ^ uint32_t(y) ^ uint32_t(z);
        const uint32_t s = (h & 7u) ^ ((h >> 3) & 7u) ^ ((h >> 6) & 7u);
        const Vector3 w = corner + jitter[s];
        const float q = w.Length2() / max_dist2;
        if (!(q < 1.0f)) continue;
        const float f = FadeTable[std::min(size_t(q * float(FADE_TABLE_SIZE)), size_t(FADE_TABLE_SIZE - 1))];
        const Vector4 color = color_fade ? Vector4(f * Red, f * Green, f * Blue, Alpha) : Vector4(Red, Green, Blue, f * Alpha);
        const uint8_t b = PERMUTATION[(h & 0xFFu) ^ ((h >> 8) & 0xFFu) ^ ((h >> 16) & 0xFFu)];
        if (Frames != nullptr) (*Frames)[int(Count)] = b;
        if (LineUs != nullptr) (*LineUs)[int(Count)] = float(b) / 255.0f;
        positions[Count] = w;
        colors[Count] = color;
        // Tested after the increment, so the next write stays within arrays of MAX_PARTICLES
        // entries. Once full, the cells not yet walked are left out.
        if (++Count >= MaxParticles || Count >= MAX_PARTICLES) {
          full = true;
          break;
        }
      }
    }
  }

  // Without a device the frame's particles are made but there is nothing to draw them on.
  const bool device = DX8Wrapper::_Get_D3D_Device8() != nullptr;
  if (Lines != nullptr) {
    // Delta gives the direction only: the streak is BlurTime units long, however large the drift
    // step was.
    Vector3 v = to_camera.Rotate_Vector(Delta);
    v.Normalize();
    v *= BlurTime;
    Vector3* tails = Tails->Array;
    for (uint32_t i = 0; i < Count; ++i) {
      tails[i] = positions[i] + v;
      // Zero alpha makes the streak fade towards its tail; additive fields use the black default
      // instead, which adds no light.
      if (TailColors != nullptr) {
        const Vector4& c = colors[i];
        (*TailColors)[int(i)] = Vector4(c.x, c.y, c.z, 0.0f);
      }
    }
    if (TailColors == nullptr) Lines->Set_Default_Tail_Color(0.0f, 0.0f, 0.0f, 0.0f);
    Lines->Set_Arrays(Positions, Tails, Colors, TailColors, nullptr, nullptr, LineUs, int(Count));
    if (device) Lines->Render(&context);
  } else {
    Points->Set_Arrays(Positions, Colors, nullptr, nullptr, Frames, Frames, int(Count));
    if (device) Points->Render(&context);
  }
}
