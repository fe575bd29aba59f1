#pragma once
// Dynamic meshes: render objects whose triangles are built at run time, vertex by vertex, by the
// code that owns them (text glyph quads, screen bitmaps, flat rectangles, interface widgets).
//
// A vertex is given a position, texture coordinates and colours, then End_Vertex finishes it; from
// the third vertex of a strip on, every vertex closes a triangle. Textures and vertex materials may
// be switched between vertices: the mesh keeps one for the pass until the first switch, then one per
// polygon (textures) or per vertex (materials). The geometry lives in a DynamicMeshModelClass sized
// for a capacity fixed at creation (or by Resize); only what was emitted is drawn.
//
// The capacity is a hard limit: a vertex or triangle past it is refused with a report and nothing
// is written (End_Vertex answers false). Vertex indices are 16-bit, so at most 65535 vertices.
//
// Drawing streams the emitted vertices and triangles into the device layer's shared dynamic
// buffers every frame and draws them pass by pass in runs of equal textures, material and shader,
// every state going through the device layer's caches; a model marked SORT goes to the sorting
// renderer while sorting is on, and a mesh with a non-zero sort level is queued on the static sort
// list. Vertex normals are computed from the emitted triangles whenever the geometry changed, so
// lit dynamic meshes shade. Main thread only.

#include <cstdint>

#include "engine/core/rendobj.h"
#include "engine/math/vector2.h"
#include "engine/math/vector4.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/meshgeometry.h"
#include "engine/mesh/meshmatdesc.h"
#include "engine/mesh/shader.h"

class TextureClass;
class VertexMaterialClass;

class DynamicMeshModelClass : public MeshGeometryClass {
 public:
  // Capacities below 0 are taken as 0; more than 65535 vertices are cut to 65535 (reported).
  DynamicMeshModelClass(int max_polys, int max_verts);
  // The geometry as any geometry copy (arrays shared), a new material info copied from the
  // source's, and a material description whose materials and textures point into the new info.
  DynamicMeshModelClass(const DynamicMeshModelClass& src);
  DynamicMeshModelClass& operator=(const DynamicMeshModelClass&) = delete;
  ~DynamicMeshModelClass() override;

  static constexpr int MAX_VERTICES = 65535;

  // Empties the model keeping its capacity: zeroed arrays, a one-pass description, a new empty
  // material info, no emitted polygon or vertex, SORT cleared.
  void Reset();

  int Get_Emitted_Polygon_Count() const { return EmittedPolyCount; }
  int Get_Emitted_Vertex_Count() const { return EmittedVertexCount; }
  void Set_Emitted_Counts(int polys, int verts);

  MeshMaterialDescClass* Peek_Material_Desc() const { return MatDesc; }
  MaterialInfoClass* Peek_Material_Info() const { return MatInfo; }
  // Replaces the material info (reference counted); null is refused.
  void Set_Material_Info(MaterialInfoClass* info);

  // Writable arrays for the mesh that builds the model (null without capacity).
  TriIndex* Polygon_Array() { return Polys ? Polys->Get_Array() : nullptr; }
  Vector3* Vertex_Array() { return Vertices ? Vertices->Get_Array() : nullptr; }
  // The arrays are written in place: copies sharing them would change too, so the writer makes
  // them its own first.
  void Make_Geometry_Unique();

  // Bounds, plane equations and vertex normals over the emitted part only.
  void Compute_Bounds(const Vector3* vertices) override;
  void Compute_Plane_Equations_Emitted(Vector4* out);
  void Compute_Vertex_Normals_Emitted(Vector3* out);
  // The vertex normals, recomputed over the emitted triangles when the geometry changed.
  const Vector3* Get_Emitted_Vertex_Normals();

  // Streams the emitted part into the shared dynamic buffers and draws it (see the file comment).
  // The world transform must be current.
  void Render();

 private:
  // Runs work with the counts set to the emitted ones, then puts the capacities back.
  template <class Work>
  void Over_Emitted_Part(Work work);

  int EmittedPolyCount = 0;
  int EmittedVertexCount = 0;
  MeshMaterialDescClass* MatDesc = nullptr;
  MaterialInfoClass* MatInfo = nullptr;
};

class DynamicMeshClass : public RenderObjClass {
 public:
  static constexpr int MAX_PASSES = MeshMaterialDescClass::MAX_PASSES;

  DynamicMeshClass(int max_polys, int max_verts);
  DynamicMeshClass(const DynamicMeshClass& src);
  DynamicMeshClass& operator=(const DynamicMeshClass&) = delete;
  ~DynamicMeshClass() override;

  RenderObjClass* Clone() const override { return new DynamicMeshClass(*this); }
  int Class_ID() const override { return CLASSID_DYNAMESH; }
  int Get_Num_Polys() const override { return PolyIndex; }
  void Render(RenderContextClass& context) override;
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override;
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override;
  // With a reference added.
  MaterialInfoClass* Get_Material_Info() override;
  int Get_Sort_Level() const override { return SortLevel; }
  // A non-zero level takes the mesh off the sorting renderer (SORT cleared).
  void Set_Sort_Level(int level) override;

  MaterialInfoClass* Peek_Material_Info() const { return Model->Peek_Material_Info(); }
  void Set_Material_Info(MaterialInfoClass* info) { Model->Set_Material_Info(info); }
  DynamicMeshModelClass* Peek_Model() const { return Model; }
  int Get_Num_Vertices() const { return VertexIndex; }
  int Get_Max_Polys() const { return Model->Get_Polygon_Count(); }
  int Get_Max_Vertices() const { return Model->Get_Vertex_Count(); }

  // Empties the mesh keeping its capacity; colours, strip state and sort level stay.
  virtual void Reset();
  // Reset with a new capacity; texture and material selections are dropped, colours kept.
  void Resize(int max_polys, int max_verts);

  // The current vertex: position, texture coordinates, then End_Vertex. Past the capacity these do
  // nothing and End_Vertex answers false.
  virtual bool Location(float x, float y, float z);
  void Set_UV(float u, float v);
  bool End_Vertex();
  void Begin_Tri_Strip() { StripVertexCount = 0; }
  void End_Tri_Strip() { StripVertexCount = 0; }

  // Any emitted vertex; an index outside the emitted ones is reported and ignored (Get_Vertex then
  // answers the origin).
  virtual void Move_Vertex(int index, float x, float y, float z);
  void Get_Vertex(int index, float& x, float& y, float& z) const;

  // Colour array 0 is the diffuse colour drawn; array 1 is kept for callers. RGBA in 0..1.
  void Set_Color(const Vector4& color, int array = 0);
  void Set_Vertex_Color(int vertex, const Vector4& color, int array = 0);
  const Vector4& Get_Color(int array = 0) const { return CurrentColor[array & 1]; }

  // The texture (stage 0) or vertex material of the polygons or vertices from now on; the index in
  // the material info, -1 for null or a pass outside 0..3 (reported). Without no_search an equal
  // element already listed is reused.
  int Set_Texture(TextureClass* texture, bool no_search = false, int pass = 0);
  int Set_Vertex_Material(VertexMaterialClass* material, bool no_search = false, int pass = 0);
  void Set_Shader(ShaderClass shader, int pass = 0);
  void Set_Pass_Count(int passes);

  // Whether the triangle a strip vertex closes is written with its last two corners swapped.
  virtual bool Flip_Winding() const { return (StripVertexCount & 1) == 0; }

  // Has the engine core's screen meshes (2D bitmaps) drawn as dynamic meshes; Remove restores
  // their own drawing and frees the scratch mesh.
  static void Install_Hooks();
  static void Remove_Hooks();

 protected:
  // Whether another vertex fits (reported once per overflow when not).
  bool Vertex_Fits() const;
  uint32_t Packed(int array) const;
  void Use_Color_Array(int array);
  void Keep_Color_Arrays();

  DynamicMeshModelClass* Model = nullptr;
  int PolyIndex = 0;
  int VertexIndex = 0;
  int StripVertexCount = 0;
  int SortLevel = 0;
  int MaterialIndex[MAX_PASSES] = {-1, -1, -1, -1};
  bool PerVertexMaterial[MAX_PASSES] = {};
  int TextureIndex[MAX_PASSES] = {-1, -1, -1, -1};
  bool PerPolyTexture[MAX_PASSES] = {};
  Vector4 CurrentColor[2] = {Vector4(1, 1, 1, 1), Vector4(1, 1, 1, 1)};
  bool ColorArrayUsed[2] = {};
};
