#pragma once
// AABTreeClass: the culling tree of a mesh geometry: a binary tree of axis-aligned boxes over its
// triangles, stored flat (node 0 the root), so casts and box queries visit only the triangles of the
// leaves whose boxes they reach. Made by flattening a built tree or read from the mesh sub-chunk
// 0x0090 (header, 0x0092 triangle numbers, 0x0093 nodes). All queries work in the mesh's space.

#include <cstdint>
#include <vector>

#include "Qflib/refcount.h"
#include "engine/math/coltest.h"
#include "engine/math/tri.h"
#include "engine/math/vector3.h"

class AABTreeBuilderClass;
class ChunkReaderClass;

struct AABTreeNodeStruct {
  float BoxMin[3];
  float BoxMax[3];
  uint32_t FrontOrFirstPoly;  // bit 31 set: a leaf, the low bits its first entry of PolyIndices
  uint32_t BackOrPolyCount;   // inner node: the back child; leaf: its triangle count
};
static_assert(sizeof(AABTreeNodeStruct) == 32);

// What the tree reads of its mesh: triangles (three vertex indices each), positions and surface types.
struct AABTreeMeshView {
  int PolyCount = 0;
  const uint16_t (*Polys)[3] = nullptr;
  int VertexCount = 0;
  const Vector3* Vertices = nullptr;
  const uint8_t* SurfaceTypes = nullptr;
};

class AABTreeClass : public RefCountedClass {
 public:
  enum : uint32_t { CHUNK_TREE = 0x0090, CHUNK_HEADER = 0x0091, CHUNK_POLYINDICES = 0x0092, CHUNK_NODES = 0x0093 };
  static constexpr uint32_t LEAF_BIT = 0x80000000u;
  enum { LOAD_OK = 0, LOAD_ERROR = 2 };
  // Deepest node a loaded tree may have (the queries recurse).
  static constexpr int MAX_DEPTH = 1024;

  AABTreeClass() = default;
  explicit AABTreeClass(const AABTreeBuilderClass& builder);
  AABTreeClass(const AABTreeClass& that) : RefCountedClass() { *this = that; }
  AABTreeClass& operator=(const AABTreeClass& that);

  // Reads the sub-chunks of the open 0x0090 chunk. 0, or 2 with an empty tree when the header is
  // short, the counts disagree with the sub-chunks, or the nodes do not form a tree over the
  // triangle list (every child after its parent, every leaf run inside the list).
  int Load(ChunkReaderClass& reader);
  // Checks the arrays as Load does; a tree that fails is no tree.
  bool Is_Well_Formed() const;

  // Binds the tree to its mesh. Queries answer nothing (and the binding is reported) unless every
  // triangle number lies inside the mesh and every vertex index of those triangles too.
  void Set_Mesh(const AABTreeMeshView& mesh);
  bool Fits_Mesh() const;

  int Get_Node_Count() const { return int(Nodes.size()); }
  int Get_Poly_Count() const { return int(PolyIndices.size()); }
  const AABTreeNodeStruct& Peek_Node(int i) const { return Nodes[size_t(i)]; }
  uint32_t Peek_Poly_Index(int i) const { return PolyIndices[size_t(i)]; }

  void Scale(float s);

  bool Cast_Ray(RayCastTestClass& test) const;
  bool Cast_AABox(AlignedBoxSweepTestClass& test) const;
  bool Cast_OBBox(OrientedBoxSweepTestClass& test) const;
  bool Intersect_OBBox(OrientedBoxIntersectionTestClass& test) const;
  void Collect_Polys_In_Box(const OrientedBoxClass& box, std::vector<int>& out) const;
  void Collect_Facing_Polys_In_Box(const OrientedBoxClass& box, const Vector3& direction, std::vector<int>& out) const;

  // Flags of an axis crossing count.
  enum : uint8_t { CROSSING_ON_EDGE = 1, CROSSING_ON_SURFACE = 2 };
  // The number of triangles that the ray from point along axis (sign +1 or -1) crosses; axis1 and
  // axis2 are the two other axes. A ray through an edge or corner that triangles share counts once.
  // ORs CROSSING_ON_EDGE into flags when the ray met an edge or corner of a triangle it crosses,
  // CROSSING_ON_SURFACE when the point lies on a triangle. Axes that are not a permutation of 0, 1, 2
  // or a sign other than +-1 are reported and count nothing.
  int Count_Axis_Crossings(const Vector3& point, int axis, int axis1, int axis2, float sign, uint8_t& flags) const;
  // One triangle's part of that count (0 or 1): corners c, unit normal n (zero when degenerate),
  // plane n . p + d = 0. The brute-force count of the geometry uses the same rule.
  static int Triangle_Axis_Crossing(const Vector3 (&c)[3], const Vector3& n, float d, const Vector3& point,
                                    int axis, int axis1, int axis2, float sign, uint8_t& flags);
  static bool Valid_Axes(int axis, int axis1, int axis2, float sign);

 private:
  struct Tri {
    Vector3 Normal;
    Vector3 Corner[3];
    TriangleClass View() const { return TriangleClass(&Normal, &Corner[0], &Corner[1], &Corner[2]); }
  };
  Tri Triangle(uint32_t poly) const;
  bool Usable() const;
  template <class Reject, class Collide>
  bool Cast(int node, const Reject& reject, CastResult& result, const Collide& collide) const;
  void Collect(int node, const OrientedBoxClass& box, const Vector3* direction, std::vector<int>& out) const;
  int Count_Crossings(int node, const Vector3& point, int axis, int axis1, int axis2, float sign,
                      uint8_t& flags) const;

  std::vector<AABTreeNodeStruct> Nodes;
  std::vector<uint32_t> PolyIndices;
  AABTreeMeshView Mesh;
  bool MeshFits = false;
};
