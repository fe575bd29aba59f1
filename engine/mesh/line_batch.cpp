/*
 * Turns pairs of points into small solids and draws them through dynamic index and vertex buffers.
 * The setters keep references and defaults only; Render reads the arrays afresh at each call, so
 * changed contents show at the next draw. Render first settles which elements can be drawn, then
 * sets the device state, fills and submits one pair of buffers per chunk, and last puts the view
 * back. The triangle tables and the order in which Render writes vertices depend on each other and
 * must change together.
 */
#include "engine/mesh/line_batch.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/qf3d.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/texture.h"
#include "engine/math/matrix4.h"
#include "engine/mesh/draw_submit.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/vertmat.h"

namespace {

// The new reference is added before the old one is released, so giving a slot the array it already
// holds cannot drop that array's count to zero in between.
template <class T>
void Assign(SharedArrayClass<T>*& slot, SharedArrayClass<T>* value) {
  if (value) value->Add_Ref();
  if (slot) slot->Release_Ref();
  slot = value;
}

// The cross-section: unit vectors at 90, 210 and 330 degrees in the x-y plane.
struct CrossSection {
  Vector3 D[3];
  CrossSection() {
    const float angles[3] = {1.5707964f, 3.6651917f, 5.759587f};
    // The corners come out near (0, 1), (-0.87, -0.5) and (0.87, -0.5), counter-clockwise seen
    // from +z. The winding in the tables below relies on this order.
    for (int k = 0; k < 3; ++k) D[k] = Vector3(std::cos(angles[k]), std::sin(angles[k]), 0.0f);
  }
};
const CrossSection Section;

// Vertex 0 is the tip at the line's end point and 1 to 3 are the corners round its start: three
// sides, then the base.
constexpr uint16_t TETRAHEDRON[4][3] = {{0, 2, 1}, {0, 3, 2}, {0, 1, 3}, {1, 2, 3}};
// Vertices 0 to 2 ring the start and 3 to 5 the end, with k and k + 3 on the same edge. The first
// and last rows are the caps, wound to face opposite ways; the six between are two per side.
constexpr uint16_t PRISM[8][3] = {{0, 1, 2}, {0, 3, 1}, {1, 3, 4}, {1, 4, 5}, {1, 5, 2}, {0, 2, 5}, {0, 5, 3}, {3, 5, 4}};

}  // namespace

LineBatchClass::LineBatchClass() : Shader(ShaderClass::Preset_Additive_Unlit.Get_Bits()) {}

LineBatchClass::~LineBatchClass() {
  Set_Arrays(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  Set_Texture(nullptr);
}

void LineBatchClass::Set_Arrays(SharedArrayClass<Vector3>* start_points, SharedArrayClass<Vector3>* end_points,
                                SharedArrayClass<Vector4>* colors, SharedArrayClass<Vector4>* tail_colors,
                                SharedArrayClass<uint32_t>* remap, SharedArrayClass<float>* sizes,
                                SharedArrayClass<float>* u_coords, int count) {
  Assign(StartPoints, start_points);
  Assign(EndPoints, end_points);
  Assign(Colors, colors);
  Assign(TailColors, tail_colors);
  Assign(Remap, remap);
  Assign(Sizes, sizes);
  Assign(UCoords, u_coords);
  // Remap already holds the new array here. Without one, a count of -1 and 500 start points give
  // 500; with one, a negative count is kept and Render draws nothing.
  if (!Remap && count < 0) count = StartPoints ? int(StartPoints->Count) : 0;
  LineCount = count;
}

void LineBatchClass::Set_Flag(unsigned bit, bool on) {
  // The bit number wraps at 32 to keep the shift defined: 33 acts on bit 1.
  const uint32_t mask = 1u << (bit & 31u);
  Options = on ? Options | mask : Options & ~mask;
}

void LineBatchClass::Set_Texture(TextureClass* texture) {
  if (texture) texture->Add_Ref();
  if (Texture) Texture->Release_Ref();
  Texture = texture;
}

TextureClass* LineBatchClass::Get_Texture() const {
  if (Texture) Texture->Add_Ref();
  return Texture;
}

// Goes by LineCount alone, so Render may draw fewer: 10 prisms count as 80 even when a short array
// or a remap entry out of range drops some of them.
int LineBatchClass::Get_Polygon_Count() const {
  if (LineMode == TETRAHEDRA) return 4 * LineCount;
  if (LineMode == PRISMS) return 8 * LineCount;
  return 0;
}

void LineBatchClass::Render(RenderContextClass* /*context*/) {
  if (LineCount <= 0 || !StartPoints || !EndPoints || LineMode > PRISMS) return;

  // The elements drawn: each must lie within every array that is present.
  size_t limit = std::min(size_t(StartPoints->Count), size_t(EndPoints->Count));
  if (Colors) limit = std::min(limit, size_t(Colors->Count));
  if (TailColors) limit = std::min(limit, size_t(TailColors->Count));
  if (Sizes) limit = std::min(limit, size_t(Sizes->Count));
  if (UCoords) limit = std::min(limit, size_t(UCoords->Count));
  size_t wanted = size_t(LineCount);
  // With a remap the count is of remap entries, and each entry is checked against limit below. For
  // 100 points, 80 sizes and a count of 90, limit is 80 and so is wanted; with a remap of {5, 85,
  // 7} wanted is 3, and elements 5 and 7 are drawn.
  wanted = Remap ? std::min(wanted, size_t(Remap->Count)) : std::min(wanted, limit);
  static std::vector<uint32_t> elements;  // reused from frame to frame
  elements.clear();
  for (size_t i = 0; i < wanted; ++i) {
    const size_t e = Remap ? Remap->Array[i] : i;
    if (e < limit) elements.push_back(uint32_t(e));
  }
  if (elements.empty()) return;

  ShaderClass shader(Shader);
  shader.Set_Cull_Back_Faces(1);
  const Vector4 head_default(DefaultColor.x, DefaultColor.y, DefaultColor.z, DefaultAlpha);
  Set_Batch_Shading(shader, Colors != nullptr, head_default, Texture != nullptr);
  VertexMaterialClass* material = VertexMaterialClass::Get_Preset(VertexMaterialClass::PRESET_VERTEX_COLOR);
  DX8Wrapper::Set_Material(material);
  DX8Wrapper::Set_Shader(shader.Get_Bits());
  DX8Wrapper::Set_Texture(0, Texture);
  // One decision picks the type of both buffers and the path in Submit_Triangles, which keeps them
  // in step.
  const bool sorting = shader.Get_Dest_Blend() != ShaderClass::DSTBLEND_ZERO && shader.Get_Alpha_Test() == 0 &&
                       QF3D::Is_Sorting_Enabled();
  const uint32_t buffer_type = sorting ? BUFFER_TYPE_DYNAMIC_SORTING : BUFFER_TYPE_DYNAMIC_DX8;

  Matrix4 view;
  // The view is saved because the branch for camera-space lines overwrites it.
  const bool view_identity = DX8Wrapper::Is_View_Identity();
  if (!view_identity) DX8Wrapper::Get_Transform(D3DTS_VIEW, view);
  DX8Wrapper::Set_World_Identity();
  Vector3 dirs[3] = {Section.D[0], Section.D[1], Section.D[2]};
  if (Options & (1u << TRANSFORM)) {
    // World-space lines: the camera's x-y plane in world space is the view rotation turned back.
    for (Vector3& d : dirs) {
      const Vector3 c = d;
      // This multiplies by the transpose of the view's rotation, which is its inverse. For c = (1,
      // 0, 0) it gives the first row of the view, the camera's x axis in world space.
      d = Vector3(view[0].x * c.x + view[1].x * c.y + view[2].x * c.z,
                  view[0].y * c.x + view[1].y * c.y + view[2].y * c.z,
                  view[0].z * c.x + view[1].z * c.y + view[2].z * c.z);
    }
  } else {
    // Without the option the points count as camera-space positions already, and the cross-section
    // stays in the x-y plane.
    DX8Wrapper::Set_View_Identity();
  }

  const bool prisms = LineMode == PRISMS;
  const unsigned per_line = prisms ? 6 : 4;
  const unsigned tris_per_line = prisms ? 8 : 4;
  // 5000 lines go out as 2048, 2048 and 904. A full chunk of prisms needs 49152 indices and 12288
  // vertices, both within the uint16_t casts below.
  for (size_t first = 0; first < elements.size(); first += MAX_LINES_PER_DRAW) {
    const unsigned lines = unsigned(std::min<size_t>(MAX_LINES_PER_DRAW, elements.size() - first));
    const unsigned triangles = lines * tris_per_line;
    const unsigned vertex_count = lines * per_line;
    IndexBufferLockClass indices(buffer_type, uint16_t(triangles * 3));
    {
      IndexBufferLockClass::WriteLockClass lock(&indices);
      unsigned short* out = lock.Get_Index_Array();
      for (unsigned j = 0; out && j < lines; ++j) {
        // Indices count from the start of the chunk: entry 4 of prism 2 becomes 2 * 6 + 4 = 16.
        const unsigned b = j * per_line;
        for (unsigned t = 0; t < tris_per_line; ++t)
          for (int k = 0; k < 3; ++k) *out++ = uint16_t(b + (prisms ? PRISM[t][k] : TETRAHEDRON[t][k]));
      }
    }
    VertexBufferLockClass vertices(buffer_type, SORTING_FVF, uint16_t(vertex_count));
    {
      VertexBufferLockClass::WriteLockClass lock(&vertices);
      VertexFormatXYZNDUV2* out = lock.Get_Formatted_Vertex_Array();
      auto put = [&out](const Vector3& p, uint32_t color, float u, float v) {
        out->x = p.x;
        out->y = p.y;
        out->z = p.z;
        out->diffuse = color;
        out->u1 = u;
        out->v1 = v;
        ++out;
      };
      for (unsigned j = 0; out && j < lines; ++j) {
        const uint32_t e = elements[first + j];
        const float size = Sizes ? Sizes->Array[e] : LineSize;
        const uint32_t head = Pack_Vertex_Color(Colors ? Colors->Array[e] : head_default);
        const uint32_t tail = Pack_Vertex_Color(TailColors ? TailColors->Array[e] : DefaultTailColor);
        const float u = UCoords ? UCoords->Array[e] : DefaultU;
        const Vector3& s = StartPoints->Array[e];
        const Vector3& t = EndPoints->Array[e];
        if (!prisms) {
          // The tip has to come first, as TETRAHEDRON expects. Texture V runs from 0 at the start
          // to 1 at the end.
          put(t, tail, u, 1.0f);
          for (const Vector3& d : dirs) put(s + d * size, head, u, 0.0f);
        } else {
          for (const Vector3& d : dirs) put(s + d * size, head, u, 0.0f);
          for (const Vector3& d : dirs) put(t + d * size, tail, u, 1.0f);
        }
      }
    }
    DX8Wrapper::Set_Dynamic_Index_Buffer(indices, 0);
    DX8Wrapper::Set_Dynamic_Vertex_Buffer(vertices);
    Submit_Triangles(sorting, 0, triangles, 0, vertex_count);
  }
  if (material) material->Release_Ref();

  // Only the view is put back; the world transform stays at identity.
  if (view_identity)
    DX8Wrapper::Set_View_Identity();
  else
    DX8Wrapper::Set_Transform(D3DTS_VIEW, view);
}
