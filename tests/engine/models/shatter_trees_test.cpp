// The shatter system's trees: looked up in the asset manager by name and posed in their bind pose.

#include <gtest/gtest.h>

#include "Qflib/chunkio.h"
#include "engine/core/assetmgr.h"
#include "engine/core/assetsub.h"
#include "engine/math/qfmath.h"
#include "engine/mesh/shatter.h"
#include "engine/models/htree.h"
#include "engine/models/shatter_trees.h"
#include "htree_fixtures.h"
#include "tests/support/chunk_buffer.h"

namespace {

TEST(ShatterTrees, NamedTreesArePosedForThePlaneSets) {
  if (!QFMath::Is_Initialized()) QFMath::Init();
  const AssetTypeHooks saved = AssetHooks;
  HTreeClass::Install_Asset_Hooks();
  MemoryFile file;
  ChunkWriterClass w(&file);
  treetest::Pivot root{"RootTransform", 0xFFFFFFFFu}, first{"First", 0}, second{"Second", 1};
  first.t[2] = 2.0f;
  second.t[0] = 1.0f;
  treetest::Write_Tree(w, 0x30000, "ShatterPlanes0", {root, first, second});
  treetest::OpenableFile in(file.Data);
  {
    QF3DAssetManager assets;
    assets.Load_3D_Assets(in);

    std::unique_ptr<ShatterTreeViewClass> view = Find_Shatter_Tree("ShatterPlanes0");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Num_Pivots(), 3);
    EXPECT_EQ(view->Get_Parent_Index(2), 1);
    EXPECT_EQ(view->Get_Parent_Index(0), -1);
    // World transforms: each pivot under its parent.
    const Vector3 p = view->Get_Pivot_Transform(2).Get_Translation();
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.z, 2.0f);
    EXPECT_EQ(Find_Shatter_Tree("ShatterPlanes1"), nullptr);

    // Installed as the source, the tree becomes the first plane set.
    const ShatterSystem::TreeSource before = ShatterSystem::Get_Tree_Source();
    Install_Shatter_Tree_Source();
    ShatterSystem::Init();
    EXPECT_EQ(ShatterSystem::Get_Plane_Set_Count(), 1);
    ShatterSystem::Shutdown();
    Remove_Shatter_Tree_Source();
    EXPECT_EQ(ShatterSystem::Get_Tree_Source(), before);
  }
  EXPECT_EQ(Find_Shatter_Tree("ShatterPlanes0"), nullptr);  // no asset manager
  HTreeClass::Remove_Asset_Hooks();
  AssetHooks = saved;
}

}  // namespace
