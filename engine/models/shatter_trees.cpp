/*
 * Looks up a hierarchy tree by name and wraps a copy of it in a view that is posed once on
 * construction and only read afterwards.
 */
#include "engine/models/shatter_trees.h"

#include "engine/core/assetmgr.h"
#include "engine/math/matrix3x4.h"
#include "engine/mesh/shatter.h"
#include "engine/models/htree.h"

namespace {

// A private copy of the tree, posed once under the identity.
class PosedTreeView : public ShatterTreeViewClass {
 public:
  explicit PosedTreeView(const HTreeClass& tree) : Tree(tree) { Tree.Update_Pivots(Matrix3x4::Identity); }
  int Num_Pivots() const override { return Tree.Num_Pivots(); }
  // The tree answers 0 for a pivot without a parent; the view answers -1.
  int Get_Parent_Index(int pivot) const override {
    // The range test comes first so that Peek_Pivot is not called with a bad index. Without the
    // parent test, a root's 0 would read as a child of pivot 0.
    if (pivot < 0 || pivot >= Tree.Num_Pivots() || Tree.Peek_Pivot(pivot).Parent == nullptr) return -1;
    return Tree.Get_Parent_Index(pivot);
  }
  Matrix3x4 Get_Pivot_Transform(int pivot) const override {
    // The -1 that Get_Parent_Index gives for a root yields the identity here, so a root's parent
    // transform needs no special case.
    return pivot >= 0 && pivot < Tree.Num_Pivots() ? Tree.Get_Transform(pivot) : Matrix3x4::Identity;
  }

 private:
  HTreeClass Tree;
};

}  // namespace

std::unique_ptr<ShatterTreeViewClass> Find_Shatter_Tree(const char* name) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (assets == nullptr || name == nullptr) return nullptr;
  const HTreeClass* tree = assets->Get_HTree(name);
  if (tree == nullptr) return nullptr;
  // Each call copies and poses the tree anew, and the caller owns the result.
  return std::make_unique<PosedTreeView>(*tree);
}

void Install_Shatter_Tree_Source() { ShatterSystem::Set_Tree_Source(&Find_Shatter_Tree); }

void Remove_Shatter_Tree_Source() {
  if (ShatterSystem::Get_Tree_Source() == &Find_Shatter_Tree) ShatterSystem::Set_Tree_Source(nullptr);
}
