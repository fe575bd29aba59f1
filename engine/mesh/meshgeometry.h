#pragma once
// MeshGeometryClass: the geometric half of a mesh model: name, flags, triangles, positions, normals,
// bounds and an optional box tree, with the queries the mesh object, decals and collision ask of
// it. The arrays are shared between copies of a model until a copy asks for private positions and
// normals. Load_Q3D is the geometry-only reader of the Q3D mesh chunk (0x0000).

#include <cstdint>
#include <string>
#include <vector>

#include "Qflib/refcount.h"
#include "engine/math/coltest.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

class AABTreeClass;
class ChunkReaderClass;

// A reference-counted array shared between model copies; the last release frees it.
template <class T>
class MeshSharedArrayClass {
 public:
  static MeshSharedArrayClass* Create(size_t count) { return new MeshSharedArrayClass(count); }
  void Add_Ref() { ++RefCount; }
  void Release_Ref() {
    if (--RefCount == 0) delete this;
  }
  int Num_Refs() const { return RefCount; }
  T* Get_Array() { return Elements.data(); }
  const T* Get_Array() const { return Elements.data(); }
  size_t Get_Count() const { return Elements.size(); }

 private:
  explicit MeshSharedArrayClass(size_t count) : Elements(count) {}
  int RefCount = 1;
  std::vector<T> Elements;
};

struct TriIndex {
  uint16_t I, J, K;
  uint16_t operator[](int k) const { return k == 0 ? I : k == 1 ? J : K; }
};
static_assert(sizeof(TriIndex) == 6);

class MeshGeometryClass : public RefCountedClass {
 public:
  enum : uint32_t {
    DIRTY_BOUNDS = 0x1,
    DIRTY_PLANES = 0x2,
    DIRTY_VNORMALS = 0x4,
    SORT = 0x10,
    TWO_SIDED = 0x100,
    ALIGNED = 0x200,
    SKIN = 0x400,
    ORIENTED = 0x800,
    PRELIT_VERTEX = 0x2000,
    PRELIT_LIGHTMAP_MULTI_PASS = 0x4000,
    PRELIT_LIGHTMAP_MULTI_TEXTURE = 0x8000,
    ALLOW_NPATCHES = 0x10000,
  };
  // Chunk ids of the mesh family that the geometry reads.
  enum : uint32_t {
    CHUNK_MESH = 0x0000,
    CHUNK_VERTICES = 0x0002,
    CHUNK_VERTEX_NORMALS = 0x0003,
    CHUNK_VERTEX_NORMALS2 = 0x0004,
    CHUNK_USER_TEXT = 0x000C,
    CHUNK_VERTEX_INFLUENCES = 0x000E,
    CHUNK_HEADER = 0x001F,
    CHUNK_TRIANGLES = 0x0020,
    CHUNK_VERTEX_SHADE_INDICES = 0x0022,
    CHUNK_AABTREE = 0x0090,
  };
  static constexpr uint32_t HEADER_SIZE = 116;
  static constexpr uint32_t TRIANGLE_SIZE = 32;
  static constexpr uint32_t INFLUENCE_SIZE = 8;
  // Vertex indices are 16-bit: more vertices cannot be addressed.
  static constexpr int MAX_VERTICES = 65536;
  enum { LOAD_OK = 0, LOAD_ERROR = 2 };

  // What the header record gives (the full reader of mesh models shares it).
  struct HeaderStruct {
    uint32_t Version = 0;
    uint32_t Attributes = 0;
    char MeshName[16] = {};
    char ContainerName[16] = {};
    uint32_t PolyCount = 0;
    uint32_t VertexCount = 0;
    uint32_t MaterialCount = 0;
    int8_t SortLevel = 0;
    Vector3 BoxMin, BoxMax, SphCenter;
    float SphRadius = 0.0f;
  };
  static bool Parse_Header(const uint8_t (&raw)[HEADER_SIZE], HeaderStruct& out);

  MeshGeometryClass();
  MeshGeometryClass(const MeshGeometryClass& that);
  MeshGeometryClass& operator=(const MeshGeometryClass& that);
  ~MeshGeometryClass() override;

  void Reset(int poly_count, int vertex_count);
  virtual int Load_Q3D(ChunkReaderClass& reader);

  const char* Get_Name() const;
  void Set_Name(const char* name);
  const char* Get_User_Text() const;
  uint32_t Get_Flags() const { return Flags; }
  bool Get_Flag(uint32_t flag) const { return (Flags & flag) != 0; }
  void Set_Flag(uint32_t flag, bool on) { Flags = on ? (Flags | flag) : (Flags & ~flag); }
  int Get_Sort_Level() const { return SortLevel; }
  uint32_t Get_Attributes() const { return Attributes; }
  int Get_Polygon_Count() const { return PolyCount; }
  int Get_Vertex_Count() const { return VertexCount; }

  const TriIndex* Get_Polygon_Array() const { return Polys ? Polys->Get_Array() : nullptr; }
  const Vector3* Get_Vertex_Array() const { return Vertices ? Vertices->Get_Array() : nullptr; }
  const uint8_t* Get_Surface_Types() const { return SurfaceTypes ? SurfaceTypes->Get_Array() : nullptr; }
  const uint16_t* Get_Bone_Links() const { return BoneLinks ? BoneLinks->Get_Array() : nullptr; }
  const uint32_t* Get_Shade_Indices() const { return ShadeIndices ? ShadeIndices->Get_Array() : nullptr; }
  const Vector3* Get_Vertex_Normal_Array();
  const Vector3* Peek_Vertex_Normal_Array() const { return VertexNormals ? VertexNormals->Get_Array() : nullptr; }
  const AABTreeClass* Peek_Cull_Tree() const { return CullTree; }

  void Get_Bounding_Box(AlignedBoxClass& box) const;
  void Get_Bounding_Sphere(Vector3& center, float& radius) const;
  const Vector4* Get_Plane_Array();
  const Vector4* Peek_Plane_Array();
  // The plane of one triangle as normal . A = distance; (0, 0, 1), 0 for a zero-area triangle.
  void Compute_Plane(int poly, Vector3& normal, float& distance) const;
  virtual void Compute_Plane_Equations(Vector4* out);
  virtual void Compute_Vertex_Normals(Vector3* out);
  virtual void Compute_Bounds(const Vector3* vertices);

  void Make_Array_Unique();
  void Scale(const Vector3& s);
  void Generate_Culling_Tree();

  void Get_Polys_Facing(const Vector3& direction, std::vector<int>& out);
  void Get_Polys_In_Box(const OrientedBoxClass& box, std::vector<int>& out);
  void Get_Polys_In_Box_Facing(const OrientedBoxClass& box, const Vector3& direction, std::vector<int>& out);
  // Every triangle, with its corners taken from vertices (VertexCount deformed positions), that the
  // box intersects; the tree is not used. A null array is reported and gives nothing.
  void Get_Polys_In_Box_Deformed(const OrientedBoxClass& box, std::vector<int>& out, const Vector3* vertices);
  bool Cast_Ray(RayCastTestClass& test);
  // Sweeps in the mesh's own space; the result's surface type is that of the last triangle that
  // improved it.
  bool Cast_AABox(AlignedBoxSweepTestClass& test);
  bool Cast_OBBox(OrientedBoxSweepTestClass& test);
  // A sweep given in world space against the mesh placed by the rigid transform m; a hit's normal
  // and contact point come back in world space.
  bool Cast_AABox(AlignedBoxSweepTestClass& test, const Matrix3x4& m);
  bool Intersect_Box(OrientedBoxIntersectionTestClass& test);
  // Whether the point (in the mesh's space) lies inside the closed surface or on it; by the parity
  // of the crossings along the six axis directions, with directions that graze an edge weighed less.
  bool Contains(const Vector3& point);

  // Skin deformation: each vertex moved by the world transform of the tree pivot its bone link
  // names. Any tree with Num_Pivots() and Get_Transform(index) serves. Vertices whose link lies
  // outside the tree keep their bind pose (reported once per call). dst may be the model's own array.
  template <class Tree>
  void Get_Deformed_Vertices(Vector3* dst, const Tree& tree) const;
  template <class Tree>
  void Get_Deformed_Vertices(Vector3* dst, Vector3* dst_normals, const Tree& tree) const;

 protected:
  // The sub-chunks both readers share: 0x0002-0x0004, 0x000C, 0x000E, 0x0020, 0x0022, 0x0090.
  // Returns -1 when the id is none of them, else 0 or 2.
  int Read_Geometry_Chunk(ChunkReaderClass& reader, uint32_t id);
  // Reads the header chunk and sizes the model; 0 or 2. mesh_length bounds the counts.
  int Read_Header(ChunkReaderClass& reader, uint32_t mesh_length, HeaderStruct& header);
  // After the sub-chunks: the bone rule of old files, and a built tree for collision meshes. False
  // when a stored tree names triangles or vertices the mesh does not have.
  bool Finish_Geometry(const HeaderStruct& header);
  void Bind_Tree();
  int Count_Axis_Crossings(const Vector3& point, int axis, float sign, uint8_t& flags);
  template <class Collide>
  bool Cast_Triangles(CastResult& result, const Collide& collide);
  void Deform(Vector3* dst, Vector3* dst_normals, const Matrix3x4* bones, int bone_count) const;

  MeshSharedArrayClass<char>* Name = nullptr;
  MeshSharedArrayClass<char>* UserText = nullptr;
  uint32_t Flags = 0;
  int8_t SortLevel = 0;
  uint32_t Attributes = 0;
  int PolyCount = 0;
  int VertexCount = 0;
  MeshSharedArrayClass<TriIndex>* Polys = nullptr;
  MeshSharedArrayClass<Vector3>* Vertices = nullptr;
  MeshSharedArrayClass<Vector3>* VertexNormals = nullptr;
  MeshSharedArrayClass<uint32_t>* ShadeIndices = nullptr;
  MeshSharedArrayClass<uint16_t>* BoneLinks = nullptr;
  MeshSharedArrayClass<uint8_t>* SurfaceTypes = nullptr;
  Vector3 BoxMin{0, 0, 0};
  Vector3 BoxMax{1, 1, 1};
  Vector3 SphereCenter{0, 0, 0};
  float SphereRadius = 1.0f;
  AABTreeClass* CullTree = nullptr;

 private:
  void Release_All();
};

template <class Tree>
void MeshGeometryClass::Get_Deformed_Vertices(Vector3* dst, const Tree& tree) const {
  std::vector<Matrix3x4> bones(size_t(tree.Num_Pivots() > 0 ? tree.Num_Pivots() : 0));
  for (size_t i = 0; i < bones.size(); ++i) bones[i] = tree.Get_Transform(int(i));
  Deform(dst, nullptr, bones.data(), int(bones.size()));
}

template <class Tree>
void MeshGeometryClass::Get_Deformed_Vertices(Vector3* dst, Vector3* dst_normals, const Tree& tree) const {
  std::vector<Matrix3x4> bones(size_t(tree.Num_Pivots() > 0 ? tree.Num_Pivots() : 0));
  for (size_t i = 0; i < bones.size(); ++i) bones[i] = tree.Get_Transform(int(i));
  Deform(dst, dst_normals, bones.data(), int(bones.size()));
}
