// Trees through the asset manager's store: a written file and the build's sample set.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Qflib/chunkio.h"
#include "Qflib/ffactory.h"
#include "Qflib/mixfile.h"
#include "engine/core/assetmgr.h"
#include "engine/core/assetsub.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/math/qfmath.h"
#include "engine/models/hanim.h"
#include "engine/models/htree.h"
#include "htree_fixtures.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/report_capture.h"

namespace {

// The hook tables are globals shared by the whole test program, so SetUp empties both before it
// installs the tree loader, and TearDown removes the loaders and empties the tables again.
// Animation hooks are installed only by the test that needs them, but are removed here for both.
class TreeAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    AssetHooks = AssetTypeHooks{};
    QF3DHooks = QF3DEngineHooks{};
    HTreeClass::Install_Asset_Hooks();
  }
  void TearDown() override {
    HTreeClass::Remove_Asset_Hooks();
    HAnimClass::Remove_Asset_Hooks();
    AssetHooks = AssetTypeHooks{};
    QF3DHooks = QF3DEngineHooks{};
  }
};

TEST_F(TreeAssets, TheStoreKeepsOneTreePerNameAndRefusesBadOnes) {
  MemoryFile file;
  ChunkWriterClass w(&file);
  treetest::Write_Tree(w, 0x20000, "Skel", {{"A", 0xFFFFFFFFu}, {"B", 0}});
  treetest::Write_Tree(w, 0x30000, "SKEL", {{"Other", 0xFFFFFFFFu}});        // same name: discarded
  // B is pivot 1 of a tree with two pivots, so parent 5 names nothing and the whole tree is
  // refused.
  treetest::Write_Tree(w, 0x30000, "Broken", {{"A", 0xFFFFFFFFu}, {"B", 5}});  // bad parent
  treetest::OpenableFile in(file.Data);
  ReportCapture reports;
  QF3DAssetManager assets;
  assets.Load_3D_Assets(in);
  HTreeClass* tree = assets.Get_HTree("skel");
  ASSERT_NE(tree, nullptr);
  // Two written pivots plus the root generated for version 0x20000. The discarded SKEL has one
  // pivot and no generated root, so the 3 also proves that the first tree stayed.
  EXPECT_EQ(tree->Num_Pivots(), 3);
  EXPECT_STREQ(QF3DHooks.Get_HTree_Name(tree), "Skel");
  EXPECT_EQ(assets.Get_HTree("Broken"), nullptr);
  EXPECT_EQ(assets.Tree_Manager().Num_Trees(), 1);
}

TEST_F(TreeAssets, TheSampleSetTreesAndAnimationsLoad) {
  const std::string folder = std::string(TESS_SAMPLE_DIR) + "/Data/Mixfiles/";
  if (!std::filesystem::exists(folder + "SAMPLE.MIX")) GTEST_SKIP() << "no sample set in " << TESS_SAMPLE_DIR;
  DiskFileFactoryClass disk;
  disk.Set_Sub_Directory(folder.c_str());
  MixArchiveFactoryClass mix("SAMPLE.MIX", &disk);
  GrowableVectorClass<StringClass> names;
  ASSERT_TRUE(mix.Read_Names(names));
  FileFactoryClass* previous = TheFileFactory;
  TheFileFactory = &mix;
  QFMath::Init();
  HAnimClass::Install_Asset_Hooks();
  auto load_all = [&](QF3DAssetManager& assets) {
    for (int i = 0; i < names.Count(); ++i) {
      std::string name = names[i].Peek_Buffer();
      // The length is checked first because size() - 4 would wrap around for a shorter name. The
      // ending is compared in lower case, so "A.Q3D" is loaded too.
      if (name.size() < 4 || Asset_Lower(name.substr(name.size() - 4).c_str()) != ".q3d") continue;
      EXPECT_TRUE(assets.Load_3D_Assets(name.c_str())) << name;
    }
  };
  {
    ReportCapture reports;  // the kinds no loader reads yet report themselves
    QF3DAssetManager assets;
    load_all(assets);
    // Chunks without a loader are counted by id, so a zero here means that no tree chunk was
    // passed over.
    EXPECT_EQ(assets.Skipped_Chunks().count(QF3DAssetManager::CHUNK_HTREE), 0u);
    EXPECT_GT(assets.Tree_Manager().Num_Trees(), 0);
    for (int i = 0; i < assets.Tree_Manager().Num_Trees(); ++i) {
      HTreeClass* tree = assets.Tree_Manager().Get_Tree_By_Index(i);
      ASSERT_NE(tree, nullptr);
      EXPECT_GT(tree->Num_Pivots(), 0) << tree->Get_Name();
      tree->Update_Pivots(Matrix3x4());
    }
  }
  {
    // Animations name trees kept in files of their own, read on demand (those trees are then met a
    // second time and skipped as held already).
    ReportCapture reports;
    QF3DAssetManager assets;
    // This has to be set before the loading starts, because an animation may come up before the
    // file that holds its tree.
    assets.Set_Load_On_Demand(true);
    load_all(assets);
    for (uint32_t id : {QF3DAssetManager::CHUNK_ANIM_RAW, QF3DAssetManager::CHUNK_ANIM_COMPRESSED,
                        QF3DAssetManager::CHUNK_ANIM_MORPH})
      EXPECT_EQ(assets.Skipped_Chunks().count(id), 0u) << id;
    EXPECT_GT(assets.Anim_Manager().Count(), 0);
    for (int i = 0; i < assets.Anim_Manager().Count(); ++i) {
      HAnimClass* anim = assets.Anim_Manager().Peek_By_Index(i);
      HTreeClass* master = assets.Get_HTree(anim->Get_Tree_Name());
      ASSERT_NE(master, nullptr) << anim->Get_Name();
      // The animation poses a copy, which leaves the manager's master tree as it was loaded.
      HTreeClass tree(*master);
      // The cast comes before the division to keep the half: 11 frames are sampled at 5.5, between
      // two frames.
      tree.Update_Pivots_Animated(Matrix3x4(), *anim, float(anim->Get_Frame_Count()) / 2);
    }
  }
  // mix is a local of this test, so the global must not go on pointing at it.
  TheFileFactory = previous;
}

}  // namespace
