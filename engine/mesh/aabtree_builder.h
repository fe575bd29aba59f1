#pragma once
// AABTreeBuilderClass: builds the axis-aligned box tree over a mesh's triangles. The triangle set is
// split recursively by axis planes chosen among random candidates by a volume-times-count cost,
// small sets (4 triangles or fewer, or sets no candidate separates) become leaves, the boxes are
// computed bottom-up and the nodes numbered in pre-order (front subtree before back subtree).

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector3.h"

class AABBuildNodeClass {
 public:
  int Index = 0;
  Vector3 BoxMin;
  Vector3 BoxMax;
  std::unique_ptr<AABBuildNodeClass> Front;
  std::unique_ptr<AABBuildNodeClass> Back;
  std::vector<int> PolyIndices;  // leaves only
};

class AABTreeBuilderClass {
 public:
  // Triangle classes against a split plane.
  enum { FRONT = 1, BACK = 2, ON = 4, SPANNING = 8 };
  static constexpr int MAX_LEAF_POLYS = 4;
  static constexpr int MAX_CANDIDATES = 50;

  struct SplitPlaneStruct {
    int Axis = 0;
    float Value = 0.0f;
  };
  struct SplitChoiceStruct {
    float Cost = 3.4028235e38f;
    int FrontCount = 0;
    int BackCount = 0;
    Vector3 BMin, BMax, FMin, FMax;
    SplitPlaneStruct Plane;
  };

  AABTreeBuilderClass() = default;
  AABTreeBuilderClass(const AABTreeBuilderClass&) = delete;
  AABTreeBuilderClass& operator=(const AABTreeBuilderClass&) = delete;

  void Reset();
  // Returns the node count. Triangles naming a vertex outside the array are reported and left out
  // of every leaf (their corners would be read outside the positions).
  int Build(int poly_count, const uint16_t (*polys)[3], int vertex_count, const Vector3* verts);
  int Count_Nodes() const;
  int Poly_Count() const { return PolyCount; }
  const AABBuildNodeClass* Peek_Root() const { return Root.get(); }

  int Classify_Poly(const SplitPlaneStruct& plane, int poly) const;

 private:
  void Build_Node(AABBuildNodeClass* node, std::vector<int> list);
  SplitChoiceStruct Choose_Split_Plane(const std::vector<int>& list) const;
  SplitChoiceStruct Score_Split_Plane(const SplitPlaneStruct& plane, const std::vector<int>& list) const;
  // The triangles of list in front of best's plane and those behind it, each in list order.
  void Partition_Polys(const std::vector<int>& list, const SplitChoiceStruct& best, std::vector<int>& front,
                       std::vector<int>& back) const;
  void Compute_Bounds(AABBuildNodeClass* node) const;
  int Assign_Indices(AABBuildNodeClass* node, int index) const;
  void Extend_Box_By_Poly(int poly, Vector3& min, Vector3& max) const;

  std::unique_ptr<AABBuildNodeClass> Root;
  int PolyCount = 0;
  std::vector<uint16_t> Polys;  // 3 per triangle
  int VertexCount = 0;
  std::vector<Vector3> Verts;
};
