// Shatter plane sets built from posed trees given as pivot lists.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/device/dx8hooks.h"
#include "engine/mesh/shatter.h"

namespace {

// A pivot: its parent and world transform. Planes here are z = height (normal +Z) unless tilted.
struct Pivot {
  int parent;
  Matrix3x4 transform;
};

Pivot At_Height(int parent, float z, float x = 0.0f) {
  Matrix3x4 m;
  m.Set_Translation(Vector3(x, 0, z));
  return {parent, m};
}

class TreeView : public ShatterTreeViewClass {
 public:
  explicit TreeView(std::vector<Pivot> pivots) : Pivots(std::move(pivots)) {}
  int Num_Pivots() const override { return int(Pivots.size()); }
  int Get_Parent_Index(int pivot) const override { return Pivots[size_t(pivot)].parent; }
  Matrix3x4 Get_Pivot_Transform(int pivot) const override { return Pivots[size_t(pivot)].transform; }
  std::vector<Pivot> Pivots;
};

std::map<std::string, std::vector<Pivot>>& Trees() {
  static std::map<std::string, std::vector<Pivot>> trees;
  return trees;
}

std::unique_ptr<ShatterTreeViewClass> From_Trees(const char* name) {
  auto it = Trees().find(name);
  if (it == Trees().end()) return nullptr;
  return std::make_unique<TreeView>(it->second);
}

std::vector<Pivot> Root_And(std::vector<Pivot> rest) {
  rest.insert(rest.begin(), Pivot{-1, Matrix3x4()});
  return rest;
}

}  // namespace

TEST(ShatterPlanes, ChildInFrontBecomesTheFrontSubtreeAndLeavesNumberDepthFirst) {
  // Pivot 1 at z = 0; pivot 2, its child, at z = 1 lies in front of it.
  const auto set = ShatterSystem::Build_Plane_Set(TreeView(Root_And({At_Height(0, 0), At_Height(1, 1)})));
  ASSERT_TRUE(set);
  EXPECT_EQ(set->Normal, Vector3(0, 0, 1));
  EXPECT_EQ(set->Distance, 0.0f);
  ASSERT_TRUE(set->Front);
  EXPECT_EQ(set->FrontLeaf, -1);
  EXPECT_EQ(set->Front->Distance, 1.0f);
  EXPECT_EQ(set->Front->FrontLeaf, 0);
  EXPECT_EQ(set->Front->BackLeaf, 1);
  EXPECT_FALSE(set->Back);
  EXPECT_EQ(set->BackLeaf, 2);
}

TEST(ShatterPlanes, SidesOfChildren) {
  struct Case {
    const char* name;
    std::vector<Pivot> pivots;  // after the root
    bool front, back;           // which sides of pivot 1's node are subtrees
    float kept_distance;        // the subtree's plane
  };
  const std::vector<Case> cases = {
      {"a child on the plane goes to the back", {At_Height(0, 0), At_Height(1, 0, 5.0f)}, false, true, 0.0f},
      {"of two children behind, the later one is kept",
       {At_Height(0, 0), At_Height(1, -1), At_Height(1, -2)}, false, true, -2.0f},
      {"a child of the root is no part of the set", {At_Height(0, 0), At_Height(0, 1)}, false, false, 0.0f},
      // Pivots 1 and 2 name each other as parents: only the later one counts as a child, so the
      // set ends after pivot 2 instead of looping.
      {"a parent loop ends at the later pivot", {At_Height(2, 1), At_Height(1, 2)}, true, false, 0.0f},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    const auto set = ShatterSystem::Build_Plane_Set(TreeView(Root_And(tc.pivots)));
    ASSERT_TRUE(set);
    EXPECT_EQ(bool(set->Front), tc.front);
    EXPECT_EQ(bool(set->Back), tc.back);
    if (set->Back) {
      EXPECT_EQ(set->Back->Distance, tc.kept_distance);
      EXPECT_FALSE(set->Back->Front || set->Back->Back) << "the sibling's plane is not in the set";
      EXPECT_EQ(set->FrontLeaf, 0);
      EXPECT_EQ(set->Back->FrontLeaf, 1);
      EXPECT_EQ(set->Back->BackLeaf, 2);
    }
    if (!tc.front && !tc.back) {
      EXPECT_EQ(set->FrontLeaf, 0);
      EXPECT_EQ(set->BackLeaf, 1);
    }
  }
}

TEST(ShatterPlanes, TiltedPivotGivesItsZAxisAndOriginAsPlane) {
  // Pivot 1 turned a quarter about X: its Z axis is world -Y; origin at (0, 3, 0).
  Matrix3x4 m(1, 0, 0, 0, 0, 0, -1, 3, 0, 1, 0, 0);
  const auto set = ShatterSystem::Build_Plane_Set(TreeView(Root_And({{0, m}})));
  ASSERT_TRUE(set);
  EXPECT_EQ(set->Normal, Vector3(0, -1, 0));
  EXPECT_EQ(set->Distance, -3.0f);
}

TEST(ShatterPlanes, PivotCountsOutsideTwoToThirtyOneGiveNoSet) {
  EXPECT_FALSE(ShatterSystem::Build_Plane_Set(TreeView({{-1, Matrix3x4()}})));
  std::vector<Pivot> chain = {{-1, Matrix3x4()}};
  for (int i = 1; i < 32; ++i) chain.push_back(At_Height(i - 1, float(i)));
  EXPECT_FALSE(ShatterSystem::Build_Plane_Set(TreeView(chain)));
  chain.pop_back();
  // 31 pivots: a chain of 30 planes, each child in front of its parent, 31 leaves.
  const auto set = ShatterSystem::Build_Plane_Set(TreeView(chain));
  ASSERT_TRUE(set);
  int depth = 0, last_leaf = -1;
  for (const ShatterPlaneClass* n = set.get(); n; n = n->Front.get()) {
    ++depth;
    last_leaf = std::max({last_leaf, n->FrontLeaf, n->BackLeaf});
  }
  EXPECT_EQ(depth, 30);
  EXPECT_EQ(last_leaf, 30);
}

TEST(ShatterPlanes, DeviceCreationBuildsOneSetPerNumberedTreeUntilTheFirstGap) {
  Trees() = {{"ShatterPlanes0", Root_And({At_Height(0, 0)})},
             {"ShatterPlanes1", {{-1, Matrix3x4()}}},  // too small: skipped, the search goes on
             {"ShatterPlanes2", Root_And({At_Height(0, 4), At_Height(1, 5)})},
             {"ShatterPlanes4", Root_And({At_Height(0, 0)})}};  // after the gap at 3: not read
  ShatterSystem::Set_Tree_Source(&From_Trees);
  ShatterSystem::Install_Hooks();
  DX8Hooks.Shatter_System_Init();
  ASSERT_EQ(ShatterSystem::Get_Plane_Set_Count(), 2);
  EXPECT_EQ(ShatterSystem::Peek_Plane_Set(0)->Distance, 0.0f);
  EXPECT_EQ(ShatterSystem::Peek_Plane_Set(1)->Distance, 4.0f);
  // Created again (a device reset), the sets are rebuilt, not added twice.
  DX8Hooks.Shatter_System_Init();
  EXPECT_EQ(ShatterSystem::Get_Plane_Set_Count(), 2);
  DX8Hooks.Shatter_System_Shutdown();
  EXPECT_EQ(ShatterSystem::Get_Plane_Set_Count(), 0);
  EXPECT_EQ(ShatterSystem::Peek_Plane_Set(0), nullptr);

  // Without a tree for 0, or without a source, nothing is built.
  Trees().erase("ShatterPlanes0");
  ShatterSystem::Init();
  EXPECT_EQ(ShatterSystem::Get_Plane_Set_Count(), 0);
  ShatterSystem::Set_Tree_Source(nullptr);
  ShatterSystem::Init();
  EXPECT_EQ(ShatterSystem::Get_Plane_Set_Count(), 0);
  ShatterSystem::Remove_Hooks();
  EXPECT_EQ(DX8Hooks.Shatter_System_Init, nullptr);
}
