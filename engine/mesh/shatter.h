#pragma once
// ShatterSystem: the sets of cutting planes for breaking meshes into fragments. Each set is
// authored as a hierarchy tree named "ShatterPlanes0", "ShatterPlanes1", ... whose pivots stand for
// planes (the plane through the pivot's origin, normal to its Z axis); the system turns each tree
// into a space partition of planes whose leaves number the fragment cells, depth first, front
// before back. The sets are built when the device is created and freed when it is released.
//
// Hierarchy trees belong to a later module, which supplies them through Set_Tree_Source as a posed
// view (ShatterTreeViewClass); without a source no set is built.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

// One node of a plane set: a point P is in front when Normal . P > Distance. A side is either a
// subtree or a leaf with its number (-1 on the side that has a subtree).
class ShatterPlaneClass {
 public:
  Vector3 Normal{0, 0, 1};
  float Distance = 0.0f;
  std::unique_ptr<ShatterPlaneClass> Front;
  std::unique_ptr<ShatterPlaneClass> Back;
  int32_t FrontLeaf = -1;
  int32_t BackLeaf = -1;

  bool Is_In_Front(const Vector3& p) const { return Vector3::Dot_Product(Normal, p) > Distance; }
};

// A hierarchy tree as the plane sets read it: posed with the identity as its root transform, so
// that every pivot has its world transform.
class ShatterTreeViewClass {
 public:
  virtual ~ShatterTreeViewClass() = default;
  virtual int Num_Pivots() const = 0;
  // The pivot's parent (-1 for the root).
  virtual int Get_Parent_Index(int pivot) const = 0;
  virtual Matrix3x4 Get_Pivot_Transform(int pivot) const = 0;
};

class ShatterSystem {
 public:
  // A tree is taken with 2 to 31 pivots (pivot 0, the root, carries no plane).
  static constexpr int MIN_PIVOTS = 2;
  static constexpr int MAX_PIVOTS = 31;

  // The posed tree of a name, or null when no tree has that name.
  using TreeSource = std::unique_ptr<ShatterTreeViewClass> (*)(const char* name);
  static void Set_Tree_Source(TreeSource source) { Source = source; }
  static TreeSource Get_Tree_Source() { return Source; }

  // Device creation: builds a set from every tree "ShatterPlanes%d" for 0, 1, 2, ... up to the
  // first number without a tree; trees of the wrong size are skipped.
  static void Init();
  // Device release: deletes every set.
  static void Shutdown();

  // The set of one tree: the node of pivot 1 with its subtrees; null when the pivot count is
  // outside 2..31. A pivot's children are the pivots after it whose parent it is; of several on
  // one side of its plane, the last one becomes that side's subtree and the others are left out.
  static std::unique_ptr<ShatterPlaneClass> Build_Plane_Set(const ShatterTreeViewClass& tree);

  static int Get_Plane_Set_Count() { return int(PlaneSets.size()); }
  static const ShatterPlaneClass* Peek_Plane_Set(int index) {
    return index >= 0 && index < Get_Plane_Set_Count() ? PlaneSets[size_t(index)].get() : nullptr;
  }

  // Fills the device layer's creation and release entries with Init and Shutdown; Remove clears them.
  static void Install_Hooks();
  static void Remove_Hooks();

 private:
  static inline TreeSource Source = nullptr;
  static inline std::vector<std::unique_ptr<ShatterPlaneClass>> PlaneSets;
};
