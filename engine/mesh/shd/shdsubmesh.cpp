// The shader sub-mesh's arrays.

#include "engine/mesh/shd/shdsubmesh.h"

#include <algorithm>

#include "base/report/debug_report.h"

// Keeps the optional per-vertex arrays and the shader implementation beside the base class's
// triangles, and hands the arrays out as one set of pointers. The array setters all go through
// Replace, which releases the old array and then copies the caller's data, or leaves the slot null
// for null data or a count of zero. They copy as many elements as the current vertex count, so
// Set_Geometry has to come first.
template <class T>
void ShdSubMeshClass::Replace(MeshSharedArrayClass<T>*& slot, const T* data, int count) {
  if (slot) slot->Release_Ref();
  slot = nullptr;
  if (!data || count <= 0) return;
  slot = MeshSharedArrayClass<T>::Create(size_t(count));
  std::copy(data, data + count, slot->Get_Array());
}

ShdSubMeshClass::~ShdSubMeshClass() {
  Set_Impl(nullptr);
  for (auto*& uv : UV) Replace<Vector2>(uv, nullptr, 0);
  Replace<uint32_t>(Colors, nullptr, 0);
  Replace<Vector3>(Tangents, nullptr, 0);
  Replace<Vector3>(Binormals, nullptr, 0);
  Replace<Vector3>(BasisNormals, nullptr, 0);
}

bool ShdSubMeshClass::Set_Geometry(int poly_count, int vertex_count, const TriIndex* polys, const Vector3* positions,
                                   const Vector3* normals) {
  if (REPORT_IF(poly_count < 0 || vertex_count < 0 || vertex_count > MAX_VERTICES)) return false;
  if (poly_count > 0 && (!polys || !positions)) return false;
  // All indices are checked before Reset, so a refused call leaves the old geometry untouched.
  // With 4 vertices, index 3 passes and index 4 is refused.
  for (int i = 0; i < poly_count; ++i)
    for (int k = 0; k < 3; ++k)
      if (REPORT_IF(polys[i][k] >= vertex_count)) return false;
  Reset(poly_count, vertex_count);
  // Null positions are accepted when there are no triangles, so this return has to come before the
  // copies.
  if (!Polys) return true;
  std::copy(polys, polys + poly_count, Polys->Get_Array());
  std::copy(positions, positions + vertex_count, Vertices->Get_Array());
  if (normals) std::copy(normals, normals + vertex_count, VertexNormals->Get_Array());
  else Set_Flag(DIRTY_VNORMALS, true);
  Set_Flag(DIRTY_PLANES | DIRTY_BOUNDS, true);
  return true;
}

void ShdSubMeshClass::Set_UV(int set, const Vector2* uv) {
  if (REPORT_IF(set < 0 || set >= MAX_UV_SETS)) return;
  Replace(UV[set], uv, Get_Vertex_Count());
}

void ShdSubMeshClass::Set_Colors(const uint32_t* colors) { Replace(Colors, colors, Get_Vertex_Count()); }
void ShdSubMeshClass::Set_Tangents(const Vector3* v) { Replace(Tangents, v, Get_Vertex_Count()); }
void ShdSubMeshClass::Set_Binormals(const Vector3* v) { Replace(Binormals, v, Get_Vertex_Count()); }
void ShdSubMeshClass::Set_Basis_Normals(const Vector3* v) { Replace(BasisNormals, v, Get_Vertex_Count()); }

void ShdSubMeshClass::Set_Impl(ShdImplClass* impl) {
  // Adding before releasing keeps the object alive when the same implementation is set again and
  // this sub-mesh holds its last reference.
  if (impl) impl->Add_Ref();
  if (Impl) Impl->Release_Ref();
  Impl = impl;
}

const Vector2* ShdSubMeshClass::Get_UV_Array(int set) const {
  if (set < 0 || set >= MAX_UV_SETS || !UV[set]) return nullptr;
  return UV[set]->Get_Array();
}

ShdVertexSource ShdSubMeshClass::Get_Vertex_Source() {
  ShdVertexSource s;
  // The pointers still belong to the sub-mesh and go stale once an array is replaced; arrays that
  // were not set come out null.
  s.Positions = Get_Vertex_Array();
  s.Normals = Get_Vertex_Normal_Array();
  for (int i = 0; i < MAX_UV_SETS; ++i) s.UV[i] = Get_UV_Array(i);
  s.Colors = Get_Color_Array();
  s.Tangents = Get_Tangent_Array();
  s.Binormals = Get_Binormal_Array();
  s.BasisNormals = Get_Basis_Normal_Array();
  return s;
}
