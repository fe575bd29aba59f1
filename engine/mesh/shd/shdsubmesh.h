#pragma once
// ShdSubMeshClass: one sub-mesh of a shader mesh: triangle geometry with the extra per-vertex
// arrays the shader programs read (coordinate sets, colours, tangent frame) and the shader
// implementation that draws it. Sub-meshes are shared between copies of a shader mesh; each mesh
// instance has its own render nodes (shdrenderer.h).

#include <cstdint>

#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/mesh/meshgeometry.h"
#include "engine/mesh/shd/shdimpl.h"

class ShdSubMeshClass : public MeshGeometryClass {
 public:
  static constexpr int MAX_UV_SETS = 8;

  ShdSubMeshClass() = default;
  ShdSubMeshClass(const ShdSubMeshClass&) = delete;
  ShdSubMeshClass& operator=(const ShdSubMeshClass&) = delete;
  ~ShdSubMeshClass() override;

  // Replaces the geometry: triangles, positions and normals (null normals are computed when
  // asked for). Triangles whose indices reach past the vertices are refused: false, nothing kept.
  bool Set_Geometry(int poly_count, int vertex_count, const TriIndex* polys, const Vector3* positions,
                    const Vector3* normals);
  // Per-vertex arrays of Get_Vertex_Count() elements each; null removes the array.
  void Set_UV(int set, const Vector2* uv);
  void Set_Colors(const uint32_t* colors);
  void Set_Tangents(const Vector3* tangents);
  void Set_Binormals(const Vector3* binormals);
  void Set_Basis_Normals(const Vector3* basis_normals);
  // Takes a reference to the implementation (null clears it).
  void Set_Impl(ShdImplClass* impl);

  ShdImplClass* Peek_Impl() const { return Impl; }
  const Vector2* Get_UV_Array(int set) const;
  const uint32_t* Get_Color_Array() const { return Colors ? Colors->Get_Array() : nullptr; }
  const Vector3* Get_Tangent_Array() const { return Tangents ? Tangents->Get_Array() : nullptr; }
  const Vector3* Get_Binormal_Array() const { return Binormals ? Binormals->Get_Array() : nullptr; }
  const Vector3* Get_Basis_Normal_Array() const { return BasisNormals ? BasisNormals->Get_Array() : nullptr; }

  // The arrays a render node fills its vertices from (normals recomputed when out of date).
  ShdVertexSource Get_Vertex_Source();

 protected:
  template <class T>
  static void Replace(MeshSharedArrayClass<T>*& slot, const T* data, int count);

  MeshSharedArrayClass<Vector2>* UV[MAX_UV_SETS] = {};
  MeshSharedArrayClass<uint32_t>* Colors = nullptr;
  MeshSharedArrayClass<Vector3>* Tangents = nullptr;
  MeshSharedArrayClass<Vector3>* Binormals = nullptr;
  MeshSharedArrayClass<Vector3>* BasisNormals = nullptr;
  ShdImplClass* Impl = nullptr;
};
