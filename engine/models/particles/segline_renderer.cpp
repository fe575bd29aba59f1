/*
 * Draws a polyline as a ribbon of triangles in camera space, chunk by chunk. Render moves the
 * points of a chunk into camera space. Build_Chunk subdivides them, has SegLineJoints::Build find
 * the corner rays and walks the two corner lists side by side into vertices and indices, which
 * Render copies to dynamic buffers and submits. The scroll offset and its time stamp are the only
 * members a draw changes; they advance once per Render, before the first chunk, so that all chunks
 * agree. The core's line object draws through a temporary renderer, with its scroll state copied
 * in and back out.
 */
#include "engine/models/particles/segline_renderer.h"

#include <algorithm>
#include <cmath>

#include "Qflib/random.h"
#include "engine/core/qf3d.h"
#include "engine/core/segline.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/texture.h"
#include "engine/math/matrix4.h"
#include "engine/math/random_vectors.h"
#include "engine/mesh/draw_submit.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/vertmat.h"
#include "engine/models/particles/segline_joints.h"
#include "platform/kernel/byte_order.h"

using SegLineJoints::CornerRecord;
using SegLineJoints::MAX_POINTS;

namespace {

// Wraps a texture offset into one repeat: 2.25 gives 0.25 and -0.25 gives 0.75. An infinite or NaN
// input gives 0; otherwise a NaN would stay in the running offset for good.
float Frac(float x) {
  const float f = x - std::floor(x);
  return std::isfinite(f) ? f : 0.0f;
}

}  // namespace

Q3DLinePropertiesStruct Q3DLinePropertiesStruct::Read(const uint8_t* bytes) {
  Q3DLinePropertiesStruct p;
  // Each field is read at a fixed byte offset rather than by copying the struct, so the result
  // does not depend on the host's byte order or struct padding.
  p.Flags = bytes::Get_LE32(bytes + 0);
  p.SubdivisionLevel = bytes::Get_LE32(bytes + 4);
  p.NoiseAmplitude = bytes::Get_LE_Float(bytes + 8);
  p.MergeAbortFactor = bytes::Get_LE_Float(bytes + 12);
  p.TextureTileFactor = bytes::Get_LE_Float(bytes + 16);
  p.UPerSec = bytes::Get_LE_Float(bytes + 20);
  p.VPerSec = bytes::Get_LE_Float(bytes + 24);
  return p;
}

void Q3DLinePropertiesStruct::Write(uint8_t* bytes) const {
  // The fields end at byte 28, so this clears bytes 28 to 63, which would otherwise keep whatever
  // the caller's buffer held.
  std::fill(bytes, bytes + SIZE, uint8_t(0));
  bytes::Put_LE32(bytes + 0, Flags);
  bytes::Put_LE32(bytes + 4, SubdivisionLevel);
  bytes::Put_LE_Float(bytes + 8, NoiseAmplitude);
  bytes::Put_LE_Float(bytes + 12, MergeAbortFactor);
  bytes::Put_LE_Float(bytes + 16, TextureTileFactor);
  bytes::Put_LE_Float(bytes + 20, UPerSec);
  bytes::Put_LE_Float(bytes + 24, VPerSec);
}

// The scroll clock starts at the current time; from zero, the first draw would scroll by the
// engine's whole running time.
SegmentedLineRendererClass::SegmentedLineRendererClass()
    : Shader(ShaderClass::Preset_Additive_Unlit.Get_Bits()), LastUsedSyncTime(QF3D::Get_Sync_Time()) {}

// Delegating to the default constructor leaves Texture null, so the assignment has no old texture
// to release and only adds its own reference.
SegmentedLineRendererClass::SegmentedLineRendererClass(const SegmentedLineRendererClass& other)
    : SegmentedLineRendererClass() {
  *this = other;
}

SegmentedLineRendererClass& SegmentedLineRendererClass::operator=(const SegmentedLineRendererClass& other) {
  if (this == &other) return *this;
  Set_Texture(other.Texture);
  Shader = other.Shader;
  Width = other.Width;
  Color = other.Color;
  Opacity = other.Opacity;
  SubdivisionLevel = other.SubdivisionLevel;
  NoiseAmplitude = other.NoiseAmplitude;
  MergeAbortFactor = other.MergeAbortFactor;
  TextureTileFactor = other.TextureTileFactor;
  // The time stamp is copied along with the offset, so the copy scrolls on in phase with its
  // source.
  LastUsedSyncTime = other.LastUsedSyncTime;
  UVOffset = other.UVOffset;
  UVOffsetDeltaPerMS = other.UVOffsetDeltaPerMS;
  Bits = other.Bits;
  return *this;
}

void SegmentedLineRendererClass::Init(const Q3DLinePropertiesStruct& props) {
  // Only these four bits are taken over. Flags of 0x02000005 set merging and no sorting, clear the
  // other two and, through the shift below, select mapping mode 2.
  for (uint32_t bit : {MERGE_INTERSECTIONS, FREEZE_RANDOM, DISABLE_SORTING, END_CAPS})
    Bits = (props.Flags & bit) ? Bits | bit : Bits & ~bit;
  Set_Texture_Mapping_Mode(props.Flags >> TEXTURE_MAP_MODE_SHIFT);
  Set_Subdivision_Level(props.SubdivisionLevel);
  NoiseAmplitude = props.NoiseAmplitude;
  MergeAbortFactor = props.MergeAbortFactor;
  Set_Texture_Tile_Factor(props.TextureTileFactor);
  // The record holds rates per second while the engine clock counts milliseconds, so 0.5 per
  // second becomes 0.0005.
  UVOffsetDeltaPerMS = Vector2(props.UPerSec * 0.001f, props.VPerSec * 0.001f);
}

void SegmentedLineRendererClass::Release_Texture() {
  if (Texture) Texture->Release_Ref();
  Texture = nullptr;
}

void SegmentedLineRendererClass::Set_Texture(TextureClass* texture) {
  // The new reference is taken before the old one is dropped: if the same texture is set again and
  // this object holds its last reference, the reverse order would destroy it.
  if (texture) texture->Add_Ref();
  Release_Texture();
  Texture = texture;
}

TextureClass* SegmentedLineRendererClass::Get_Texture() const {
  if (Texture) Texture->Add_Ref();
  return Texture;
}

void SegmentedLineRendererClass::Set_Texture_Tile_Factor(float factor) {
  // The comparisons are arranged so that a NaN fails both and becomes 0, as negative factors do.
  TextureTileFactor = factor > MAX_TILE_FACTOR ? MAX_TILE_FACTOR : (factor > 0.0f ? factor : 0.0f);
}

void SegmentedLineRendererClass::Set_Subdivision_Level(unsigned level) {
  SubdivisionLevel = std::min(level, MAX_SUBDIVISION_LEVEL);
}

void SegmentedLineRendererClass::Set_Texture_Mapping_Mode(uint32_t mode) {
  if (mode > TEXTURE_MAP_TILED) return;
  // The mask keeps the low 24 flag bits and replaces the top eight, which hold the mode.
  Bits = (Bits & ((1u << TEXTURE_MAP_MODE_SHIFT) - 1u)) | (mode << TEXTURE_MAP_MODE_SHIFT);
}

// MergeAbortFactor stays as it is because it counts half-widths and so follows the scaled width.
void SegmentedLineRendererClass::Scale(float factor) {
  Width *= factor;
  NoiseAmplitude *= factor;
}

void SegmentedLineRendererClass::Update_Scroll() {
  const uint32_t now = QF3D::Get_Sync_Time();
  // The unsigned subtraction stays right when the clock wraps: a stamp of 0xFFFFFFFB and a time of
  // 5 give 10 ms.
  const float dt = float(now - LastUsedSyncTime);
  UVOffset.x = Frac(UVOffset.x + dt * UVOffsetDeltaPerMS.x);
  UVOffset.y = Frac(UVOffset.y + dt * UVOffsetDeltaPerMS.y);
  LastUsedSyncTime = now;
}

// Splits every segment in half SubdivisionLevel times and writes (n - 1) * 2^level + 1 points in
// line order; three points at level 2 give nine. The given points keep their places and only
// midpoints are displaced. At level 0 the input is copied through and no random number is drawn.
void SegmentedLineRendererClass::Subdivide(const Vector3* points, const float* v, const Vector4* colors, unsigned n,
                                           Vector3* out_points, float* out_v, Vector4* out_colors,
                                           unsigned& out_count) const {
  struct Work {
    Vector3 A, B;
    float VA, VB;
    Vector4 CA, CB;
    float Noise;
    unsigned Depth;
  };
  const unsigned level = SubdivisionLevel;
  // Seeded alike on every call, so frozen noise repeats the same displacements from frame to
  // frame, and each chunk starts the sequence anew.
  PseudoDESRandomClass frozen(0, 0);
  BoxRandomVectorClass box(Vector3(1.0f, 1.0f, 1.0f));
  const bool freeze = (Bits & FREEZE_RANDOM) != 0;
  auto random = [&]() {
    Vector3 r;
    if (freeze) {
      // The draws are separate statements because their order, y then x then z, fixes the frozen
      // shape; swapping them would change every frozen line.
      const float y = float(int32_t(frozen.Next())) * RANDOM_VECTOR_DRAW_SCALE;
      const float x = float(int32_t(frozen.Next())) * RANDOM_VECTOR_DRAW_SCALE;
      const float z = float(int32_t(frozen.Next())) * RANDOM_VECTOR_DRAW_SCALE;
      r.Set(x, y, z);
    } else {
      box.Get_Vector(r);
    }
    return r;
  };

  // Each split pops one entry and pushes two, so depth-first work never holds more than level + 1
  // entries.
  Work stack[MAX_SUBDIVISION_LEVEL + 2];
  unsigned count = 0;
  for (unsigned j = 0; j + 1 < n; ++j) {
    unsigned top = 0;
    stack[top++] = Work{points[j], points[j + 1], v[j], v[j + 1], colors[j], colors[j + 1], NoiseAmplitude, 0};
    while (top > 0) {
      const Work w = stack[--top];
      if (w.Depth >= level) {
        // Only the start of a finished piece is written, since its end is the start of the next
        // piece; the last point of the line is added after the loop.
        out_points[count] = w.A;
        out_v[count] = w.VA;
        out_colors[count] = w.CA;
        ++count;
        continue;
      }
      // The midpoint is computed once and shared by both halves, which keeps the line unbroken.
      // The noise halves with each level: an amplitude of 8 displaces by a factor of 8 at the
      // first split, then 4, then 2.
      const Vector3 mid = (w.A + w.B) * 0.5f + random() * w.Noise;
      const float mid_v = (w.VA + w.VB) * 0.5f;
      const Vector4 mid_c = (w.CA + w.CB) * 0.5f;
      const float half = w.Noise * 0.5f;
      // The second half is pushed first so that the first half is popped next, which makes the
      // points come out from start to end.
      stack[top++] = Work{mid, w.B, mid_v, w.VB, mid_c, w.CB, half, w.Depth + 1};
      stack[top++] = Work{w.A, mid, w.VA, mid_v, w.CA, mid_c, half, w.Depth + 1};
    }
  }
  out_points[count] = points[n - 1];
  out_v[count] = v[n - 1];
  out_colors[count] = colors[n - 1];
  out_count = count + 1;
}

void SegmentedLineRendererClass::Build_Chunk(const Vector3* points, unsigned n, unsigned first,
                                             const Vector4* colors, ChunkGeometry& out) const {
  out.Vertices.clear();
  out.Indices.clear();
  // The upper limit protects the fixed arrays below: at level 3 a chunk has at most 17 points, and
  // 16 segments of 8 pieces make 129 points, exactly MAX_POINTS. A rejected call leaves the
  // geometry empty, which Render skips.
  if (n < 2 || n > Chunk_Size() || !points) return;

  const uint32_t mode = Bits >> TEXTURE_MAP_MODE_SHIFT;
  float along[MAX_POINTS];
  Vector4 tint[MAX_POINTS];
  const Vector4 plain(Color.x, Color.y, Color.z, Opacity);
  for (unsigned i = 0; i < n; ++i) {
    // Counting from the start of the whole line gives the point shared by two chunks the same
    // coordinate in both, so the texture runs on without a jump.
    along[i] = (mode == TEXTURE_MAP_ALONG || mode == TEXTURE_MAP_TILED) ? float(first + i) * TextureTileFactor : 0.0f;
    tint[i] = colors ? colors[i] : plain;
  }
  // Along the line both edges share one u and only v varies; in the other modes u runs from 0 at
  // the top edge to 1 at the bottom.
  const float across[2] = {0.0f, mode == TEXTURE_MAP_ALONG ? 0.0f : 1.0f};

  Vector3 sub_points[MAX_POINTS];
  float sub_v[MAX_POINTS];
  Vector4 sub_colors[MAX_POINTS];
  unsigned m = 0;
  Subdivide(points, along, tint, n, sub_points, sub_v, sub_colors, m);

  SegLineJoints::JointInput in;
  in.Points = sub_points;
  in.V = sub_v;
  in.Colors = sub_colors;
  in.Count = m;
  in.HalfWidth = Width * 0.5f;
  in.Merge = (Bits & MERGE_INTERSECTIONS) != 0;
  in.MergeAbortFactor = MergeAbortFactor;
  static SegLineJoints::JointsClass joints;  // main thread only, like all drawing
  SegLineJoints::Build(in, joints);
  const CornerRecord* lists[2] = {joints.Corners[SegLineJoints::TOP], joints.Corners[SegLineJoints::BOTTOM]};
  const unsigned length[2] = {joints.ListLength[SegLineJoints::TOP], joints.ListLength[SegLineJoints::BOTTOM]};
  if (length[0] == 0 || length[1] == 0) return;

  out.Vertices.reserve(length[0] + length[1]);
  auto emit = [&](unsigned edge, const CornerRecord& c, unsigned k) {
    const Vector3& d = c.Direction;
    // Drops a perpendicular from the point onto the corner's ray. Direction has unit length, so
    // the dot product is the distance along it, and the vertex gets a depth close to that of its
    // point.
    const Vector3 pos = d * Vector3::Dot_Product(d, sub_points[k]);
    VertexFormatXYZNDUV2 vtx{};
    vtx.x = pos.x;
    vtx.y = pos.y;
    vtx.z = pos.z;
    vtx.diffuse = Pack_Vertex_Color(c.Color);
    vtx.u1 = across[edge] + UVOffset.x;
    vtx.v1 = c.V + UVOffset.y;
    out.Vertices.push_back(vtx);
  };
  auto triangle = [&](unsigned a, unsigned b, unsigned c) {
    out.Indices.insert(out.Indices.end(), {uint16_t(a), uint16_t(b), uint16_t(c)});
  };

  unsigned ti = 1, bi = 1;
  emit(0, lists[0][ti], 0);
  emit(1, lists[1][bi], 0);
  unsigned t = 0, b = 1;
  unsigned tc = lists[0][ti].PointCount, bc = lists[1][bi].PointCount;
  // Passes over points that both current corners still cover, as neither edge moves there and no
  // triangle is needed. With counts 3 and 2 it skips one point and leaves 2 and 1, so at least one
  // edge is ready to advance.
  auto skip_shared = [&](unsigned& k) {
    const unsigned least = std::min(tc, bc);
    const unsigned c = least > 0 ? least - 1 : 0;
    tc -= c;
    bc -= c;
    k += c;
  };
  unsigned k = 0;
  skip_shared(k);
  while (!(ti == length[0] && tc == 1) && !(bi == length[1] && bc == 1) && k + 1 < m) {
    // The index the next emitted vertex will get; the triangles below name it before it exists.
    const unsigned x = unsigned(out.Vertices.size());
    // Both corners end at this point, so both edges advance and the ribbon gains a full quad of
    // two triangles.
    if (tc == 1 && bc == 1) {
      if (ti >= length[0] || bi >= length[1]) break;
      triangle(t, b, x);
      triangle(b, x + 1, x);
      ++ti;
      ++bi;
      tc = lists[0][ti].PointCount;
      bc = lists[1][bi].PointCount;
      emit(0, lists[0][ti], k + 1);
      emit(1, lists[1][bi], k + 1);
      t = x;
      // The top corner still covers the next point, so its vertex stays and only the bottom edge
      // advances, giving one triangle of a fan around the top vertex. The last branch mirrors this
      // for the bottom.
      b = x + 1;
    } else if (tc > 1) {
      if (bi >= length[1]) break;
      triangle(t, b, x);
      --tc;
      ++bi;
      bc = lists[1][bi].PointCount;
      emit(1, lists[1][bi], k + 1);
      b = x;
    } else {
      if (ti >= length[0]) break;
      triangle(t, b, x);
      --bc;
      ++ti;
      tc = lists[0][ti].PointCount;
      emit(0, lists[0][ti], k + 1);
      t = x;
    }
    ++k;
    skip_shared(k);
  }
}

void SegmentedLineRendererClass::Render(RenderContextClass& /*context*/, const Matrix3x4& transform, unsigned count,
                                        const Vector3* points, const SphereClass& /*bounds*/, const Vector4* colors) {
  if (count < 2 || !points) return;
  Matrix4 view;
  const bool view_identity = DX8Wrapper::Is_View_Identity();
  // The view must be fetched before it is set to identity below; it is both part of the point
  // transform and what is put back at the end.
  if (!view_identity) DX8Wrapper::Get_Transform(D3DTS_VIEW, view);
  DX8Wrapper::Set_World_Identity();
  DX8Wrapper::Set_View_Identity();
  Update_Scroll();

  Matrix4 combined;
  Matrix4::Multiply(view, transform, combined);
  const Matrix3x4 to_camera(combined.Row[0], combined.Row[1], combined.Row[2]);

  // A copy is adjusted, so the owner's Shader setting stays as it was.
  ShaderClass shader(Shader);
  shader.Set_Cull_Back_Faces(0);
  shader.Set_Primary_Gradient(ShaderClass::GRADIENT_MODULATE);
  shader.Set_Texturing(Texture ? 1 : 0);
  // Sorting is used only for ribbons that blend with what lies behind them; those with a zero
  // destination blend or an alpha test go to the plain dynamic buffers.
  const bool sorting = !(Bits & DISABLE_SORTING) && shader.Get_Dest_Blend() != ShaderClass::DSTBLEND_ZERO &&
                       shader.Get_Alpha_Test() == 0;
  const uint32_t buffer_type = sorting ? BUFFER_TYPE_DYNAMIC_SORTING : BUFFER_TYPE_DYNAMIC_DX8;

  const unsigned chunk = std::min(Chunk_Size(), count);
  Vector3 camera_points[MAX_POINTS];
  ChunkGeometry geometry;
  // Neighbouring chunks share one point, hence the step of chunk - 1. At level 3, 40 points make
  // chunks of points 0-16, 16-32 and 32-39. A chunk has at least two points, so the step is never
  // zero.
  for (unsigned s = 0; s + 1 < count; s += chunk - 1) {
    const unsigned n = std::min(count - s, chunk);
    Matrix3x4::Transform_Vector_Array(camera_points, points + s, to_camera, int(n));
    Build_Chunk(camera_points, n, s, colors ? colors + s : nullptr, geometry);
    if (geometry.Indices.empty()) continue;
    const unsigned vertex_count = unsigned(geometry.Vertices.size());
    const unsigned index_count = unsigned(geometry.Indices.size());
    // The 16-bit counts suffice: 129 points give at most 258 vertices and 128 steps at most 768
    // indices.
    VertexBufferLockClass vertices(buffer_type, SORTING_FVF, uint16_t(vertex_count));
    {
      VertexBufferLockClass::WriteLockClass lock(&vertices);
      if (VertexFormatXYZNDUV2* dst = lock.Get_Formatted_Vertex_Array())
        std::copy(geometry.Vertices.begin(), geometry.Vertices.end(), dst);
    }
    IndexBufferLockClass indices(buffer_type, uint16_t(index_count));
    {
      IndexBufferLockClass::WriteLockClass lock(&indices);
      if (unsigned short* dst = lock.Get_Index_Array()) std::copy(geometry.Indices.begin(), geometry.Indices.end(), dst);
    }
    DX8Wrapper::Set_Dynamic_Index_Buffer(indices, 0);
    DX8Wrapper::Set_Dynamic_Vertex_Buffer(vertices);
    VertexMaterialClass* material = VertexMaterialClass::Get_Preset(VertexMaterialClass::PRESET_VERTEX_COLOR);
    DX8Wrapper::Set_Material(material);
    DX8Wrapper::Set_Texture(0, Texture);
    DX8Wrapper::Set_Shader(shader.Get_Bits());
    Submit_Triangles(sorting, 0, index_count / 3, 0, vertex_count);
    if (material) material->Release_Ref();
  }

  if (view_identity)
    DX8Wrapper::Set_View_Identity();
  else
    DX8Wrapper::Set_Transform(D3DTS_VIEW, view);
}

// ---- the engine core's segmented-line object ---------------------------------------------------

namespace {

void Render_Line(RenderContextClass& context, const Matrix3x4& transform, unsigned count, const Vector3* points,
                 const SphereClass& bounds, SegLineRendererSettings& settings) {
  SegmentedLineRendererClass renderer;
  renderer.Set_Texture(settings.Texture);
  renderer.Shader = settings.Shader;
  renderer.Width = settings.Width;
  renderer.Color = settings.Color;
  renderer.Opacity = settings.Opacity;
  renderer.Set_Subdivision_Level(settings.SubdivisionLevel);
  renderer.NoiseAmplitude = settings.NoiseAmplitude;
  renderer.MergeAbortFactor = settings.MergeAbortFactor;
  renderer.Set_Texture_Tile_Factor(settings.TextureTileFactor);
  renderer.UVOffsetDeltaPerMS = settings.UVOffsetRate;
  renderer.UVOffset = settings.UVOffset;
  // Replaces the time set by the constructor; otherwise no time would have passed at the draw and
  // the texture would stand still.
  renderer.LastUsedSyncTime = settings.LastScrollTime;
  // Assigned whole, without the check of Set_Texture_Mapping_Mode; Build_Chunk treats an unknown
  // mode like mapping across.
  renderer.Bits = settings.Bits;
  renderer.Render(context, transform, count, points, bounds);
  // The renderer ends with this call, so the advanced scroll goes back to the settings for the
  // next draw.
  settings.UVOffset = renderer.UVOffset;
  settings.LastScrollTime = renderer.LastUsedSyncTime;
}

}  // namespace

void SegmentedLineRendererClass::Install_Hooks() { SegmentedLineClass::Render_Line = &Render_Line; }

void SegmentedLineRendererClass::Remove_Hooks() { SegmentedLineClass::Render_Line = nullptr; }
