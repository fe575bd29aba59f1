/*
 * Turns posed pivot trees into binary trees of cutting planes and holds them in one static list.
 * Init asks the tree source for numbered names until one is missing, and a recursive builder makes
 * a node for each pivot it reaches, numbering the sides without a child as cells. Init and
 * Shutdown are called through the device layer's hooks, so the source has to be set before the
 * device is created.
 */
#include "engine/mesh/shatter.h"

#include <cstdio>

#include "base/report/debug_report.h"
#include "engine/device/dx8hooks.h"

namespace {

std::unique_ptr<ShatterPlaneClass> Build_Node(const ShatterTreeViewClass& tree, int pivot, int& leaf_counter) {
  auto node = std::make_unique<ShatterPlaneClass>();
  const Matrix3x4 m = tree.Get_Pivot_Transform(pivot);
  node->Normal = m.Get_Z_Vector();
  // Normal (0, 0, 1) through (5, 2, 3) gives 3: a point at z = 4 is in front, one at exactly z = 3
  // is behind.
  node->Distance = Vector3::Dot_Product(node->Normal, m.Get_Translation());
  // Only pivots after this one can be its children, which keeps a malformed tree from looping.
  int front = -1, back = -1;
  for (int j = pivot + 1; j < tree.Num_Pivots(); ++j) {
    if (tree.Get_Parent_Index(j) != pivot) continue;
    (node->Is_In_Front(tree.Get_Pivot_Transform(j).Get_Translation()) ? front : back) = j;
  }
  if (front >= 0) {
    // The counter is passed by reference, so the whole front subtree takes its numbers before the
    // back side gets any.
    node->Front = Build_Node(tree, front, leaf_counter);
  } else {
    node->FrontLeaf = leaf_counter++;
  }
  if (back >= 0) {
    node->Back = Build_Node(tree, back, leaf_counter);
  } else {
    node->BackLeaf = leaf_counter++;
  }
  return node;
}

}  // namespace

std::unique_ptr<ShatterPlaneClass> ShatterSystem::Build_Plane_Set(const ShatterTreeViewClass& tree) {
  const int pivots = tree.Num_Pivots();
  if (pivots < MIN_PIVOTS || pivots > MAX_PIVOTS) return nullptr;
  int leaf_counter = 0;
  return Build_Node(tree, 1, leaf_counter);
}

void ShatterSystem::Init() {
  PlaneSets.clear();
  if (!Source) return;
  for (int k = 0;; ++k) {
    char name[32];
    std::snprintf(name, sizeof(name), "ShatterPlanes%d", k);
    const std::unique_ptr<ShatterTreeViewClass> tree = Source(name);
    if (!tree) break;
    if (auto set = Build_Plane_Set(*tree)) {
      // A refused tree takes no slot: without a set from ShatterPlanes1, ShatterPlanes2 becomes
      // set 1.
      PlaneSets.push_back(std::move(set));
    } else {
      DEBUG_WARN("Shatter", "%s has %d pivots; a plane set needs %d to %d", name, tree->Num_Pivots(), MIN_PIVOTS,
                 MAX_PIVOTS);
    }
  }
}

void ShatterSystem::Shutdown() { PlaneSets.clear(); }

void ShatterSystem::Install_Hooks() {
  DX8Hooks.Shatter_System_Init = &Init;
  DX8Hooks.Shatter_System_Shutdown = &Shutdown;
}

void ShatterSystem::Remove_Hooks() {
  DX8Hooks.Shatter_System_Init = nullptr;
  DX8Hooks.Shatter_System_Shutdown = nullptr;
}
