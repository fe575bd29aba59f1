/*
 * Turns point arrays into camera-space triangles or squares and submits them in vertex batches.
 * Render drives a fixed chain: Gather packs the drawable points into scratch arrays, an optional
 * view transform moves them to camera space, Build_Geometry expands each into three or four
 * vertices, and the batches are drawn with the world and view transforms set to identity. Corner
 * offsets, texture coordinates and indices come from tables shared by the groups, so
 * Init_Shared_Tables must have run or Render draws nothing. The scratch arrays are shared too and
 * hold meaningful data only during one Render call.
 */
#include "engine/models/particles/point_batch.h"

#include <algorithm>
#include <vector>

#include "engine/core/qf3d.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/texture.h"
#include "engine/math/matrix4.h"
#include "engine/math/qfmath.h"
#include "engine/math/vector2.h"
#include "engine/mesh/draw_submit.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/vertmat.h"

namespace {

constexpr unsigned ORIENTATIONS = 256;
// Both index counts follow from MAX_VB_VERTICES: 1200 vertices make 400 triangles with 1200
// indices, or 300 squares with 6 indices each, 1800. Raising the batch size without these would
// let a draw run past the index buffers.
constexpr unsigned TRI_INDICES = 1200;
constexpr unsigned QUAD_INDICES = 1800;

// Shared by every group while the device exists.
struct SharedTables {
  // The first index is a point's uint8_t orientation, so 256 entries cover its whole range and the
  // lookups need no bounds check.
  Vector3 Triangle[ORIENTATIONS][3];
  Vector3 Square[ORIENTATIONS][4];
  // Indexed by the log2 of the frames per row; frames are stored row by row, so frame f starts at
  // pair 3f here and at 4f in SquareUV.
  std::vector<Vector2> TriangleUV[PointBatchClass::MAX_FRAME_LOG2 + 1];  // 3 pairs per frame
  std::vector<Vector2> SquareUV[PointBatchClass::MAX_FRAME_LOG2 + 1];    // 4 pairs per frame
  IndexBufferClass* Indices[2][2] = {};  // [sorting][squares]
  VertexMaterialClass* Material = nullptr;
  bool Ready = false;
};
SharedTables Tables;

// Corners of the one- and two-pixel triangles of mode 2, in pixels, at depth -1.
constexpr Vector3 SCREEN_TRIANGLE[2][3] = {{{0.5f, 0.0f, -1.0f}, {1.0f, 1.0f, -1.0f}, {0.0f, 1.0f, -1.0f}},
                                           {{1.0f, -0.5f, -1.0f}, {2.7f, 2.0f, -1.0f}, {-0.7f, 2.0f, -1.0f}}};
// Equilateral, with corners 2 from the centre and edges 1 from it, so a point's size is the radius
// of the inscribed circle. For the square below, the size is the side length.
constexpr Vector3 BASE_TRIANGLE[3] = {{0.0f, -2.0f, 0.0f}, {-1.732f, 1.0f, 0.0f}, {1.732f, 1.0f, 0.0f}};
constexpr Vector3 BASE_SQUARE[4] = {{-0.5f, 0.5f, 0.0f}, {-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}};

// Scratch arrays of the whole program, grown to the largest need and reused.
struct Scratch {
  // These are filled per drawn point, while VertexPositions, VertexUV and VertexColors below hold
  // three or four entries per point.
  std::vector<Vector3> Positions, CameraPositions;
  std::vector<Vector4> Colors;
  std::vector<float> Sizes;
  std::vector<uint8_t> Orientations, Frames;
  std::vector<Vector3> VertexPositions;
  std::vector<Vector2> VertexUV;
  std::vector<Vector4> VertexColors;
};
Scratch Work;

template <class T>
void Grow(std::vector<T>& v, size_t n) {
  // Doubling the need leaves headroom, so slowly rising counts seldom reallocate: a need of 100 in
  // an empty vector gives 200. The size is therefore not the number of valid entries, and callers
  // must carry their own count.
  if (v.size() < n) v.resize(n * 2);
}

template <class T>
void Assign(SharedArrayClass<T>*& slot, SharedArrayClass<T>* value) {
  // The new reference is taken before the old one is dropped, so assigning the array already in
  // the slot cannot destroy it.
  if (value) value->Add_Ref();
  if (slot) slot->Release_Ref();
  slot = value;
}

Vector3 Rotated(const Vector3& p, float c, float s) { return Vector3(p.x * c - p.y * s, p.x * s + p.y * c, p.z); }

// Returns a buffer whose reference passes to the shared tables, which release it in
// Free_Shared_Tables. Triangles use the plain sequence 0, 1, 2 and so on; square q uses vertices
// 4q to 4q+3 split along one diagonal, so square 1 gives 4, 5, 6, 6, 7, 4.
IndexBufferClass* Make_Indices(bool sorting, bool squares) {
  const unsigned count = squares ? QUAD_INDICES : TRI_INDICES;
  IndexBufferClass* ib = sorting ? static_cast<IndexBufferClass*>(new SortingIndexBufferClass(uint16_t(count)))
                                 : static_cast<IndexBufferClass*>(new DX8IndexBufferClass(uint16_t(count)));
  IndexBufferClass::WriteLockClass lock(ib);
  if (unsigned short* idx = lock.Get_Index_Array()) {
    if (!squares) {
      for (unsigned i = 0; i < count; ++i) idx[i] = uint16_t(i);
    } else {
      for (unsigned q = 0; q < count / 6; ++q) {
        const uint16_t b = uint16_t(4 * q);
        const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 3), b};
        std::copy(quad, quad + 6, idx + 6 * q);
      }
    }
  }
  return ib;
}

}  // namespace

// ---- shared tables ---------------------------------------------------------------------------

void PointBatchClass::Init_Shared_Tables() {
  // A repeated call first releases the buffers and material of the previous one, whose references
  // would otherwise be overwritten and lost.
  if (Tables.Ready) Free_Shared_Tables();
  // One orientation step is 360/256, about 1.4 degrees, so orientation 64 is a quarter turn.
  const float step = 6.2831855f / float(ORIENTATIONS);
  float angle = 0.0f;
  for (unsigned k = 0; k < ORIENTATIONS; ++k, angle += step) {
    const float c = QFMath::Fast_Cos(angle), s = QFMath::Fast_Sin(angle);
    for (int i = 0; i < 3; ++i) Tables.Triangle[k][i] = Rotated(BASE_TRIANGLE[i], c, s);
    for (int i = 0; i < 4; ++i) Tables.Square[k][i] = Rotated(BASE_SQUARE[i], c, s);
  }
  for (unsigned n = 0; n <= MAX_FRAME_LOG2; ++n) {
    const unsigned per_side = 1u << n;
    const float s = 1.0f / float(per_side);
    std::vector<Vector2>& tri = Tables.TriangleUV[n];
    std::vector<Vector2>& quad = Tables.SquareUV[n];
    tri.clear();
    quad.clear();
    float v = 0.0f;
    for (unsigned row = 0; row < per_side; ++row, v += s) {
      float u = 0.0f;
      for (unsigned col = 0; col < per_side; ++col, u += s) {
        // The pairs follow the corner order of BASE_TRIANGLE: apex, left, right. An equilateral
        // triangle as wide as the frame is 0.866 of that width high, so the image keeps its
        // proportions and the lowest strip of the frame is not used.
        tri.insert(tri.end(), {Vector2(u + s * 0.5f, v), Vector2(u, v + 0.866f * s), Vector2(u + s, v + 0.866f * s)});
        quad.insert(quad.end(), {Vector2(u, v), Vector2(u, v + s), Vector2(u + s, v + s), Vector2(u + s, v)});
      }
    }
  }
  for (int sorting = 0; sorting < 2; ++sorting)
    for (int squares = 0; squares < 2; ++squares) Tables.Indices[sorting][squares] = Make_Indices(sorting, squares);
  Tables.Material = VertexMaterialClass::Get_Preset(VertexMaterialClass::PRESET_VERTEX_COLOR);
  Tables.Ready = true;
}

void PointBatchClass::Free_Shared_Tables() {
  for (unsigned n = 0; n <= MAX_FRAME_LOG2; ++n) {
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<Vector2>().swap(Tables.TriangleUV[n]);
    std::vector<Vector2>().swap(Tables.SquareUV[n]);
  }
  for (auto& pair : Tables.Indices)
    for (IndexBufferClass*& ib : pair) {
      if (ib) ib->Release_Ref();
      ib = nullptr;
    }
  if (Tables.Material) Tables.Material->Release_Ref();
  Tables.Material = nullptr;
  Tables.Ready = false;
}

// Only stores the function pointers; the tables are built when the hook is called.
void PointBatchClass::Install_Hooks() {
  DX8Hooks.Point_Group_Init_Shared_Tables = &Init_Shared_Tables;
  DX8Hooks.Point_Group_Free_Shared_Tables = &Free_Shared_Tables;
}

void PointBatchClass::Remove_Hooks() {
  DX8Hooks.Point_Group_Init_Shared_Tables = nullptr;
  DX8Hooks.Point_Group_Free_Shared_Tables = nullptr;
}

// ---- settings -------------------------------------------------------------------------------

PointBatchClass::PointBatchClass() : Shader(ShaderClass::Preset_Additive_Unlit.Get_Bits()) {}

PointBatchClass::~PointBatchClass() {
  // The cast gives the null a pointer type, without which the template could not deduce its
  // element type.
  Assign(PointLoc, static_cast<SharedArrayClass<Vector3>*>(nullptr));
  Assign(PointDiffuse, static_cast<SharedArrayClass<Vector4>*>(nullptr));
  Assign(APT, static_cast<SharedArrayClass<uint32_t>*>(nullptr));
  Assign(PointSize, static_cast<SharedArrayClass<float>*>(nullptr));
  Assign(PointOrientation, static_cast<SharedArrayClass<uint8_t>*>(nullptr));
  Assign(PointFrame, static_cast<SharedArrayClass<uint8_t>*>(nullptr));
  Set_Texture(nullptr);
}

// The group keeps a reference to each array, not a copy, so values the owner changes later appear
// in the next Render. Each call replaces the whole set: an argument left at its default drops the
// array held before.
void PointBatchClass::Set_Arrays(SharedArrayClass<Vector3>* positions, SharedArrayClass<Vector4>* colors,
                                 SharedArrayClass<uint32_t>* remap, SharedArrayClass<float>* sizes,
                                 SharedArrayClass<uint8_t>* orientations, SharedArrayClass<uint8_t>* frames,
                                 int active_count, float vpxmin, float vpymin, float vpxmax, float vpymax) {
  Assign(PointLoc, positions);
  Assign(PointDiffuse, colors);
  Assign(APT, remap);
  Assign(PointSize, sizes);
  Assign(PointOrientation, orientations);
  Assign(PointFrame, frames);
  ActiveCount = active_count;
  // With a remap, a negative count is kept as it is, and Gather then finds no points.
  if (!APT && active_count < 0) ActiveCount = PointLoc ? int(PointLoc->Count) : 0;
  VPXMin = vpxmin;
  VPYMin = vpymin;
  VPXMax = vpxmax;
  VPYMax = vpymax;
}

void PointBatchClass::Set_Texture(TextureClass* texture) {
  if (texture) texture->Add_Ref();
  if (Texture) Texture->Release_Ref();
  Texture = texture;
}

void PointBatchClass::Set_Flag(unsigned bit, bool on) {
  // Masking keeps the shift within 32 bits; bit 32 therefore acts on bit 0.
  const uint32_t mask = 1u << (bit & 31u);
  Flags = on ? Flags | mask : Flags & ~mask;
}

void PointBatchClass::Set_Frame_Row_Column_Count_Log2(unsigned value) {
  // The low byte is taken first and then limited: 5 becomes 4, but 258 becomes 2. The limit keeps
  // the value a valid index into the texture coordinate tables.
  FrameRowColumnCountLog2 = std::min(value & 0xFFu, MAX_FRAME_LOG2);
}

// Counts from ActiveCount, before Gather skips entries outside the arrays, so it can exceed what
// is drawn.
int PointBatchClass::Get_Polygon_Count() const {
  switch (PointMode) {
    case TRIS:
    case SCREENSPACE: return ActiveCount;
    case QUADS: return ActiveCount * 2;
    default: return 0;
  }
}

// ---- drawing --------------------------------------------------------------------------------

unsigned PointBatchClass::Gather() {
  if (!PointLoc || ActiveCount <= 0) return 0;
  // An entry can be drawn only when every array that is present holds it.
  size_t limit = size_t(PointLoc->Count);
  if (PointDiffuse) limit = std::min(limit, size_t(PointDiffuse->Count));
  if (PointSize) limit = std::min(limit, size_t(PointSize->Count));
  if (PointOrientation) limit = std::min(limit, size_t(PointOrientation->Count));
  if (PointFrame) limit = std::min(limit, size_t(PointFrame->Count));
  size_t wanted = size_t(ActiveCount);
  // With a remap, the count is limited by the remap's length, since its entries are checked one by
  // one below. Without one, the index is the entry itself, so the shortest array sets the limit.
  if (APT) wanted = std::min(wanted, size_t(APT->Count));
  else wanted = std::min(wanted, limit);
  Grow(Work.Positions, wanted);
  if (PointDiffuse) Grow(Work.Colors, wanted);
  if (PointSize) Grow(Work.Sizes, wanted);
  if (PointOrientation) Grow(Work.Orientations, wanted);
  if (PointFrame) Grow(Work.Frames, wanted);
  unsigned n = 0;
  for (size_t i = 0; i < wanted; ++i) {
    const size_t e = APT ? APT->Array[i] : i;
    // Skipped entries leave no gap because n advances only for kept points: with 10 positions and
    // a remap of 2, 12, 5, entries 2 and 5 land in slots 0 and 1.
    if (e >= limit) continue;  // a remap entry past the arrays draws nothing
    Work.Positions[n] = PointLoc->Array[e];
    if (PointDiffuse) Work.Colors[n] = PointDiffuse->Array[e];
    if (PointSize) Work.Sizes[n] = PointSize->Array[e];
    if (PointOrientation) Work.Orientations[n] = PointOrientation->Array[e];
    if (PointFrame) Work.Frames[n] = PointFrame->Array[e];
    ++n;
  }
  return n;
}

// Expects camera-space positions, because corner offsets are added in x and y and the shapes face
// the camera only in that space. The per-point scratch arrays must still hold the result of Gather
// for the same count.
void PointBatchClass::Build_Geometry(unsigned count, const Vector3* positions) {
  const unsigned per = PointMode == QUADS ? 4 : 3;
  const size_t total = size_t(count) * per;
  Grow(Work.VertexPositions, total);
  Grow(Work.VertexUV, total);
  if (PointDiffuse) Grow(Work.VertexColors, total);

  float sx = 0.0f, sy = 0.0f;
  if (PointMode == SCREENSPACE) {
    int width = 0, height = 0, bits = 0;
    bool windowed = false;
    QF3D::Get_Render_Target_Resolution(width, height, bits, windowed);
    // View-plane units per pixel: a plane 2 units wide on an 800-pixel target gives 0.0025. The
    // corners add a depth of -1, so these are true pixel sizes for points at depth 0.
    if (width > 0) sx = (VPXMax - VPXMin) / float(width);
    if (height > 0) sy = (VPYMax - VPYMin) / float(height);
  }
  // There are 4^n frames for log2 value n, so the mask wraps a frame number into the grid: with n
  // = 2 it is 15, and frame 18 shows frame 2.
  const unsigned mask = (1u << (2 * FrameRowColumnCountLog2)) - 1u;
  const std::vector<Vector2>& uv_table =
      PointMode == QUADS ? Tables.SquareUV[FrameRowColumnCountLog2] : Tables.TriangleUV[FrameRowColumnCountLog2];

  for (unsigned i = 0; i < count; ++i) {
    const Vector3& p = positions[i];
    const float size = PointSize ? Work.Sizes[i] : DefaultPointSize;
    Vector3* out = &Work.VertexPositions[size_t(i) * per];
    if (PointMode == SCREENSPACE) {
      // Size is no scale in this mode; it only selects the larger triangle when above 1.
      const Vector3* corners = SCREEN_TRIANGLE[size > 1.0f ? 1 : 0];
      for (unsigned k = 0; k < 3; ++k) out[k] = p + Vector3(sx * corners[k].x, sy * corners[k].y, corners[k].z);
    } else {
      const uint8_t orientation = PointOrientation ? Work.Orientations[i] : DefaultPointOrientation;
      const Vector3* corners = PointMode == QUADS ? Tables.Square[orientation] : Tables.Triangle[orientation];
      for (unsigned k = 0; k < per; ++k) out[k] = p + corners[k] * size;
    }
    const unsigned frame = (PointFrame ? Work.Frames[i] : DefaultPointFrame) & mask;
    const size_t first_uv = size_t(frame) * per;
    for (unsigned k = 0; k < per; ++k)
      Work.VertexUV[size_t(i) * per + k] = first_uv + k < uv_table.size() ? uv_table[first_uv + k] : Vector2(0, 0);
    if (PointDiffuse)
      for (unsigned k = 0; k < per; ++k) Work.VertexColors[size_t(i) * per + k] = Work.Colors[i];
  }
}

void PointBatchClass::Render(RenderContextClass* /*context*/) {
  ShaderClass shader(Shader);
  // The triangle corners run clockwise and the square corners counter-clockwise, so culling back
  // faces would remove one of the two shapes.
  shader.Set_Cull_Back_Faces(0);
  Shader = shader.Get_Bits();
  if (ActiveCount == 0 || !Tables.Ready) return;

  const Vector4 plain(DefaultPointColor.x, DefaultPointColor.y, DefaultPointColor.z, DefaultPointAlpha);
  Set_Batch_Shading(shader, PointDiffuse != nullptr, plain, Texture != nullptr);
  // The member is what Set_Shader receives below, so it must be updated from the local copy before
  // drawing.
  Shader = shader.Get_Bits();

  const unsigned count = Gather();
  if (count == 0) return;

  Matrix4 view;
  const bool view_identity = DX8Wrapper::Is_View_Identity();
  if (!view_identity) DX8Wrapper::Get_Transform(D3DTS_VIEW, view);
  const Vector3* positions = Work.Positions.data();
  if (Flags & (1u << TRANSFORM)) {
    Grow(Work.CameraPositions, count);
    const Matrix3x4 to_camera(view.Row[0], view.Row[1], view.Row[2]);
    Matrix3x4::Transform_Vector_Array(Work.CameraPositions.data(), positions, to_camera, int(count));
    positions = Work.CameraPositions.data();
  }
  Build_Geometry(count, positions);

  // The vertices are already in camera space; leaving either transform in place would move them a
  // second time.
  DX8Wrapper::Set_World_Identity();
  DX8Wrapper::Set_View_Identity();
  DX8Wrapper::Set_Material(Tables.Material);
  DX8Wrapper::Set_Shader(Shader);
  DX8Wrapper::Set_Texture(0, Texture);

  // Sorting is for blended points without an alpha test. The same choice selects both the index
  // and the vertex buffer type, and the two must agree.
  const bool sorting = shader.Get_Dest_Blend() != ShaderClass::DSTBLEND_ZERO && shader.Get_Alpha_Test() == 0 &&
                       QF3D::Is_Sorting_Enabled();
  const bool squares = PointMode == QUADS;
  const unsigned per = squares ? 4 : 3;
  const unsigned per_polygon = squares ? 2 : 3;  // vertices per triangle drawn
  IndexBufferClass* indices = Tables.Indices[sorting][squares];
  const uint32_t buffer_type = sorting ? BUFFER_TYPE_DYNAMIC_SORTING : BUFFER_TYPE_DYNAMIC_DX8;
  const unsigned total = count * per;
  // 1200 divides by both 3 and 4, so no shape is split between batches. Each batch numbers its
  // vertices from 0, which lets all of them reuse the same indices. For example, 500 squares are
  // 2000 vertices, drawn as 1200 and then 800.
  for (unsigned first = 0; first < total; first += MAX_VB_VERTICES) {
    const unsigned batch = std::min(MAX_VB_VERTICES, total - first);
    VertexBufferLockClass vertices(buffer_type, SORTING_FVF, uint16_t(batch));
    {
      // The inner scope ends the write lock before the buffer is bound and drawn.
      VertexBufferLockClass::WriteLockClass lock(&vertices);
      VertexFormatXYZNDUV2* dst = lock.Get_Formatted_Vertex_Array();
      for (unsigned i = 0; dst && i < batch; ++i) {
        const unsigned v = first + i;
        const Vector3& p = Work.VertexPositions[v];
        dst[i].x = p.x;
        dst[i].y = p.y;
        dst[i].z = p.z;
        dst[i].diffuse = Pack_Vertex_Color(PointDiffuse ? Work.VertexColors[v] : plain);
        dst[i].u1 = Work.VertexUV[v].x;
        dst[i].v1 = Work.VertexUV[v].y;
      }
    }
    DX8Wrapper::Set_Index_Buffer(indices, 0);
    DX8Wrapper::Set_Dynamic_Vertex_Buffer(vertices);
    // A square has 4 vertices for 2 triangles, so 800 vertices give 400 triangles.
    Submit_Triangles(sorting, 0, batch / per_polygon, 0, batch);
  }

  // The caller's view is put back for later drawing; the world transform, material, shader and
  // texture stay as set here.
  if (view_identity)
    DX8Wrapper::Set_View_Identity();
  else
    DX8Wrapper::Set_Transform(D3DTS_VIEW, view);
}
