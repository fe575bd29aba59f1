#pragma once
// Catches the batches that renderers hand to the sorting renderer (through the device layer's
// sorting hook) and copies their vertices, indices and render state as they were at the hand-over,
// for tests of what the renderers write into the shared software buffers.

#include <cstdint>
#include <vector>

#include "engine/device/dx8hooks.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/matrix4.h"

namespace sortcapture {

struct Batch {
  std::vector<VertexFormatXYZNDUV2> Vertices;  // the batch's vertex range
  std::vector<uint16_t> Indices;               // its triangles, relative to the range
  unsigned Polygons = 0;
  uint32_t Shader = 0;
  Matrix4 World, View;
};

inline std::vector<Batch>& Batches() {
  static std::vector<Batch> batches;
  return batches;
}

// Whether the batches' indices are in the shared dynamic index buffer (off for renderers that
// draw from index buffers of their own).
inline bool& Dynamic_Indices() {
  static bool on = true;
  return on;
}

// The hook: while a reservation is alive the shared write positions are its first elements.
inline void Capture(unsigned start_index, unsigned polygon_count, unsigned min_vertex_index, unsigned vertex_count) {
  Batch b;
  auto* vb = static_cast<SortingVertexBufferClass*>(VertexBufferLockClass::Peek_Shared_Buffer(BUFFER_TYPE_DYNAMIC_SORTING));
  auto* ib = static_cast<SortingIndexBufferClass*>(IndexBufferLockClass::Peek_Shared_Buffer(BUFFER_TYPE_DYNAMIC_SORTING));
  if (vb) {
    const VertexFormatXYZNDUV2* v = vb->Get_Sorting_Vertex_Buffer() +
                                    VertexBufferLockClass::Get_Write_Position(BUFFER_TYPE_DYNAMIC_SORTING) +
                                    min_vertex_index;
    b.Vertices.assign(v, v + vertex_count);
  }
  if (ib && Dynamic_Indices()) {
    const uint16_t* i = ib->Get_Sorting_Index_Buffer() +
                        IndexBufferLockClass::Get_Write_Position(BUFFER_TYPE_DYNAMIC_SORTING) + start_index;
    b.Indices.assign(i, i + size_t(polygon_count) * 3);
  }
  b.Polygons = polygon_count;
  b.Shader = DX8Wrapper::Get_Shader();
  DX8Wrapper::Get_Transform(D3DTS_WORLD, b.World);
  DX8Wrapper::Get_Transform(D3DTS_VIEW, b.View);
  Batches().push_back(std::move(b));
}

// Installs the hook for its lifetime, with an empty list of batches.
class Scope {
 public:
  explicit Scope(bool dynamic_indices = true) : Old(DX8Hooks.Sorting_Insert_Triangles) {
    Batches().clear();
    Dynamic_Indices() = dynamic_indices;
    DX8Hooks.Sorting_Insert_Triangles = &Capture;
  }
  ~Scope() { DX8Hooks.Sorting_Insert_Triangles = Old; }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  decltype(DX8Hooks.Sorting_Insert_Triangles) Old;
};

}  // namespace sortcapture
