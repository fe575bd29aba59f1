// The asset manager: prototypes by name, the built-in null object, load on demand through the reading
// factory, the first of a name keeps it, textures shared by lower-cased name, trees and animations
// through the sub-managers (with stand-in kinds), metal maps and the asset log.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "asset_test_util.h"
#include "core_test_util.h"
#include "engine/core/assetmgr.h"
#include "engine/core/assetsub.h"
#include "engine/core/boxobj.h"
#include "engine/core/nullobj.h"
#include "engine/device/texture.h"
#include "tests/support/report_capture.h"

using assettest::MemFactory;
using assettest::Q3DWriter;

namespace {

// Stand-in trees and animations: a chunk's bytes are the name.
struct FakeTree {
  std::string Name;
};
// Load_Anim hands this out with one reference, and Anim_Release deletes it once Refs falls to
// zero, so a reference that is never given back shows up in LiveAnims.
struct FakeAnim {
  std::string Name;
  int Refs = 1;
};
// Raised by Load_Tree and lowered by Delete_Tree. A test that makes a FakeTree itself must raise
// it by hand, because TearDown expects both counters to be back at zero.
int LiveTrees = 0;
int LiveAnims = 0;

// The string is sized from the chunk length before the read, so no terminator has to be stored in
// the file, and an empty chunk gives an empty string.
std::string Chunk_Text(ChunkReaderClass& reader) {
  std::string s(reader.Cur_Chunk_Length(), '\0');
  reader.Read(s.data(), uint32_t(s.size()));
  return s;
}

// FakeTree and FakeAnim are unrelated to HTreeClass and HAnimClass. The casts hold only while the
// objects are handled through these hooks, so nothing in a test may use them as the real classes.
void Install_Fake_Kinds() {
  AssetHooks = AssetTypeHooks{};
  AssetHooks.Load_Tree = [](ChunkReaderClass& r) {
    std::string n = Chunk_Text(r);
    // An empty chunk stands for a tree that fails to load. It returns before the counter is
    // raised, so the failure leaves LiveTrees balanced.
    if (n.empty()) return static_cast<HTreeClass*>(nullptr);
    ++LiveTrees;
    return reinterpret_cast<HTreeClass*>(new FakeTree{n});
  };
  AssetHooks.Delete_Tree = [](HTreeClass* t) {
    --LiveTrees;
    delete reinterpret_cast<FakeTree*>(t);
  };
  AssetHooks.Tree_Name = [](const HTreeClass* t) { return reinterpret_cast<const FakeTree*>(t)->Name.c_str(); };
  // The first argument is ignored, so chunks 0x200 and 0x280 both give the same kind of fake.
  AssetHooks.Load_Anim = [](uint32_t, ChunkReaderClass& r) {
    ++LiveAnims;
    return reinterpret_cast<HAnimClass*>(new FakeAnim{Chunk_Text(r)});
  };
  AssetHooks.Anim_Name = [](const HAnimClass* a) { return reinterpret_cast<const FakeAnim*>(a)->Name.c_str(); };
  AssetHooks.Anim_Add_Ref = [](HAnimClass* a) { ++reinterpret_cast<FakeAnim*>(a)->Refs; };
  AssetHooks.Anim_Release = [](HAnimClass* a) {
    auto* f = reinterpret_cast<FakeAnim*>(a);
    if (--f->Refs == 0) {
      --LiveAnims;
      delete f;
    }
  };
}

class AssetManagerTest : public ::testing::Test {
 protected:
  // The order matters: both hook tables are reset before the manager is built, because the manager
  // fills QF3DHooks itself and a later reset would wipe its entries.
  void SetUp() override {
    coretest::Ensure_Math();
    QF3DHooks = QF3DEngineHooks{};
    Install_Fake_Kinds();
    AssetLogClass::Clear();
    AssetLogClass::Enable(true);
    Manager = new QF3DAssetManager;
  }
  // The manager goes first, while the fake hooks are still installed, since its trees and
  // animations are deleted through them. Only then can the counters prove that nothing leaked.
  void TearDown() override {
    delete Manager;
    EXPECT_EQ(LiveTrees, 0);
    EXPECT_EQ(LiveAnims, 0);
    AssetHooks = AssetTypeHooks{};
    AssetLogClass::Enable(false);
    AssetLogClass::Clear();
  }
  QF3DAssetManager* Manager = nullptr;
};

}  // namespace

TEST_F(AssetManagerTest, NullIsAlwaysThereAndFillsTheEngineHooks) {
  // The lookup ignores case, yet the object reports the one spelling "NULL" whichever way it was
  // asked for.
  for (const char* name : {"NULL", "null", "Null"}) {
    RenderObjClass* obj = Manager->Create_Render_Obj(name);
    ASSERT_NE(obj, nullptr) << name;
    EXPECT_EQ(obj->Class_ID(), RenderObjClass::CLASSID_NULL);
    EXPECT_STREQ(obj->Get_Name(), "NULL");
    obj->Set_Position(Vector3(1, 2, 3));
    // The sphere has a fixed radius of 0.1 and follows the object, so its centre equals the
    // position set above.
    EXPECT_FLOAT_EQ(obj->Get_Bounding_Sphere().Radius, 0.1f);
    EXPECT_EQ(obj->Get_Bounding_Sphere().Center, Vector3(1, 2, 3));
    RenderObjClass* clone = obj->Clone();
    // Clone does not carry the position over: the copy starts at the origin although the source
    // stands at (1, 2, 3).
    EXPECT_EQ(clone->Get_Position(), Vector3(0, 0, 0));
    EXPECT_STREQ(clone->Get_Name(), "NULL");
    clone->Release_Ref();
    obj->Release_Ref();
  }
  EXPECT_TRUE(Manager->Has_Render_Obj("nUlL"));
  // The built-in null object is found by name but is not counted among the loaded prototypes.
  EXPECT_EQ(Manager->Num_Prototypes(), 0);
  // The engine reaches the manager through its hooks while the manager lives.
  ASSERT_NE(QF3DHooks.Create_Render_Obj, nullptr);
  RenderObjClass* via_hook = QF3DHooks.Create_Render_Obj("NULL");
  ASSERT_NE(via_hook, nullptr);
  via_hook->Release_Ref();
  Manager->Remove_Prototype("NULL");  // not supported: stays
  EXPECT_TRUE(Manager->Has_Render_Obj("NULL"));
}

TEST_F(AssetManagerTest, LoadsNullAndBoxChunksAndTheFirstOfANameKeepsIt) {
  MemFactory factory;
  Q3DWriter w;
  // Used twice: as the colour of the box, and as a three-byte payload for the short 0x750 record,
  // where Null writes 48 bytes.
  const uint8_t red[3] = {255, 0, 0};
  w.Null("marker");
  w.Box("crate", 0x10, red, Vector3(0, 0, 1), Vector3(1, 2, 3));
  w.Null("CRATE");  // same name in other letters: discarded
  w.Raw_Chunk(0x9999, nullptr, 0);  // unknown kind: skipped with a report
  w.Raw_Chunk(0x750, red, 3);       // short record: refused
  factory.Files["set.q3d"] = w.Data();
  {
    ReportCapture reports;
    // The load succeeds as a whole although three of its five chunks are rejected; a bad chunk is
    // reported and the ones after it are still read.
    ASSERT_TRUE(Manager->Load_3D_Assets("set.q3d"));
    EXPECT_FALSE(ReportCapture::Texts().empty());
  }
  EXPECT_EQ(Manager->Num_Prototypes(), 2);
  RenderObjClass* marker = Manager->Create_Render_Obj("MARKER");
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->Class_ID(), RenderObjClass::CLASSID_NULL);
  // The stored spelling is kept: asking for "MARKER" finds the prototype, and the object carries
  // the name from the file.
  EXPECT_STREQ(marker->Get_Name(), "marker");
  marker->Release_Ref();
  RenderObjClass* crate = Manager->Create_Render_Obj("crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->Class_ID(), RenderObjClass::CLASSID_AABOX);
  crate->Release_Ref();
  EXPECT_EQ(Manager->Skipped_Chunks().at(0x9999), 1);
  EXPECT_EQ(Manager->Skipped_Chunks().at(0x750), 2);  // the duplicate and the short one

  // The iterator walks the prototypes in load order.
  RenderObjIterator* it = Manager->Create_Render_Obj_Iterator();
  std::vector<std::string> names;
  for (it->First(); !it->Is_Done(); it->Next()) names.push_back(it->Current_Item_Name());
  // Once the walk is done there is no current item, and the class query answers -1 instead of
  // reading past the end.
  EXPECT_EQ(it->Current_Item_Class_ID(), -1);
  Manager->Release_Iterator(it);
  EXPECT_EQ(names, (std::vector<std::string>{"marker", "crate"}));

  Manager->Remove_Prototype("Crate");
  EXPECT_FALSE(Manager->Has_Render_Obj("crate"));
  Manager->Free_Assets();
  EXPECT_FALSE(Manager->Has_Render_Obj("marker"));
  EXPECT_EQ(Manager->Create_Render_Obj("marker"), nullptr);
  // Has_Render_Obj missed the same name just before, yet the count is 1: only the failed creation
  // is logged. The log, too, ignores case.
  EXPECT_EQ(AssetLogClass::Get_Count(AssetLogClass::MISSING_ROBJ, "Marker"), 1);
  // The manager loads again after Free_Assets.
  EXPECT_TRUE(Manager->Load_3D_Assets("set.q3d"));
  EXPECT_TRUE(Manager->Has_Render_Obj("marker"));
}

TEST_F(AssetManagerTest, LoadOnDemandBuildsFileNamesFromTheAskedName) {
  MemFactory factory;
  Q3DWriter ship;
  ship.Null("ship.lod1");
  // The length is passed explicitly, so the terminating zero of the literal stays out of the chunk
  // and the tree is named exactly "ship".
  ship.Raw_Chunk(0x100, reinterpret_cast<const uint8_t*>("ship"), 4);
  factory.Files["..\\ship.q3d"] = ship.Data();  // only found by the second try
  Q3DWriter turn;
  // For an animation the file name comes from the part after the dot: "ship.turn" leads to
  // turn.q3d. For a render object it comes from the part before it: "ship.lod1" leads to ship.q3d.
  turn.Raw_Chunk(0x200, reinterpret_cast<const uint8_t*>("ship.turn"), 9);
  factory.Files["turn.q3d"] = turn.Data();

  // Off: nothing is asked for.
  EXPECT_EQ(Manager->Create_Render_Obj("ship.lod1"), nullptr);
  EXPECT_TRUE(factory.Asked.empty());

  Manager->Set_Load_On_Demand(true);
  RenderObjClass* obj = Manager->Create_Render_Obj("ship.lod1");
  ASSERT_NE(obj, nullptr);
  obj->Release_Ref();
  // The plain name is tried first and the parent folder second. MemFactory notes a name even when
  // it has no such file, so the failed first try is visible here.
  EXPECT_EQ(factory.Asked, (std::vector<std::string>{"ship.q3d", "..\\ship.q3d"}));
  EXPECT_EQ(AssetLogClass::Get_Count(AssetLogClass::LOAD_ON_DEMAND_ROBJ, "SHIP.LOD1"), 1);
  // The tree came with the same file.
  HTreeClass* tree = Manager->Get_HTree("SHIP");
  ASSERT_NE(tree, nullptr);
  EXPECT_STREQ(QF3DHooks.Get_HTree_Name(tree), "ship");

  // Cleared before each step, so that the next comparison sees only the names asked for by the
  // call under test.
  factory.Asked.clear();
  HAnimClass* anim = Manager->Get_HAnim("ship.turn");
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(factory.Asked, (std::vector<std::string>{"turn.q3d"}));
  // Get_HAnim gives the caller a reference of its own. Without this release the fake would outlive
  // the manager and TearDown would find LiveAnims at 1.
  AssetHooks.Anim_Release(anim);

  // A failed animation is remembered: the next asks never touch the factory.
  factory.Asked.clear();
  EXPECT_EQ(Manager->Get_HAnim("ship.wave"), nullptr);
  EXPECT_EQ(factory.Asked, (std::vector<std::string>{"wave.q3d", "..\\wave.q3d"}));
  factory.Asked.clear();
  EXPECT_EQ(Manager->Get_HAnim("ship.wave"), nullptr);
  EXPECT_TRUE(factory.Asked.empty());
  // Two asks but one log entry: the second is answered from the missing set without being logged
  // again.
  EXPECT_EQ(AssetLogClass::Get_Count(AssetLogClass::MISSING_HANIM, "ship.wave"), 1);
  // A name without '.' gives no animation file.
  EXPECT_EQ(Manager->Get_HAnim("nodot"), nullptr);
  EXPECT_TRUE(factory.Asked.empty());

  // Trees have no missing set: each miss loads again.
  EXPECT_EQ(Manager->Get_HTree("hull"), nullptr);
  EXPECT_EQ(Manager->Get_HTree("hull"), nullptr);
  // Only the plain name is counted, as the list also holds other tries. Both calls reached the
  // factory, and both are logged below.
  EXPECT_EQ(std::count(factory.Asked.begin(), factory.Asked.end(), "hull.q3d"), 2);
  EXPECT_EQ(AssetLogClass::Get_Count(AssetLogClass::MISSING_HTREE, "hull"), 2);

  // Names too long for a file name are not loaded.
  factory.Asked.clear();
  EXPECT_EQ(Manager->Create_Render_Obj(std::string(300, 'a').c_str()), nullptr);
  EXPECT_TRUE(factory.Asked.empty());

  // Names that would reach into another folder are not loaded.
  for (const char* name : {"..\\..\\secret", "sub/dir.lod", "c:ship"}) EXPECT_EQ(Manager->Create_Render_Obj(name), nullptr);
  // Here the separator stands behind the dot, because that is the part an animation's file name is
  // built from.
  for (const char* name : {"ship.a/b", "ship.\\up"}) EXPECT_EQ(Manager->Get_HAnim(name), nullptr);
  EXPECT_EQ(Manager->Get_HTree("trees\\hull"), nullptr);
  EXPECT_TRUE(factory.Asked.empty());
}

TEST_F(AssetManagerTest, AnimationsAndTreesKeepTheFirstOfAName) {
  MemFactory factory;
  Q3DWriter w;
  w.Raw_Chunk(0x200, reinterpret_cast<const uint8_t*>("a.run"), 5);
  // This chunk has another id and other letters, but it still collides with "a.run", since both
  // ids feed the same animation table.
  w.Raw_Chunk(0x280, reinterpret_cast<const uint8_t*>("A.RUN"), 5);
  w.Raw_Chunk(0x100, reinterpret_cast<const uint8_t*>("Ship"), 4);
  w.Raw_Chunk(0x100, reinterpret_cast<const uint8_t*>("SHIP"), 4);
  factory.Files["anims.q3d"] = w.Data();
  ASSERT_TRUE(Manager->Load_3D_Assets("anims.q3d"));
  EXPECT_EQ(Manager->Anim_Manager().Count(), 1);
  // The rejected duplicates must also have been freed by the managers: the hooks counted them when
  // they were loaded, and TearDown expects zero.
  EXPECT_EQ(Manager->Tree_Manager().Num_Trees(), 1);
  EXPECT_NE(Manager->Get_HTree("ship"), nullptr);
  EXPECT_EQ(Manager->Tree_Manager().Get_Tree_By_Index(-1), nullptr);
  // With one tree the only valid index is 0, so -1 and 1 test both sides of the range.
  EXPECT_EQ(Manager->Tree_Manager().Get_Tree_By_Index(1), nullptr);
  AssetIterator* it = Manager->Create_HAnim_Iterator();
  it->First();
  ASSERT_FALSE(it->Is_Done());
  EXPECT_STREQ(it->Current_Item_Name(), "a.run");
  Manager->Release_Iterator(it);
  Manager->Anim_Manager().Register_Missing("X.Y");
  Manager->Free_Assets();
  EXPECT_EQ(Manager->Anim_Manager().Count(), 0);
  EXPECT_TRUE(Manager->Anim_Manager().Is_Missing("x.y"));  // the missing set stays
}

TEST_F(AssetManagerTest, TheTreeManagerRefusesTreesBeyondItsCapacity) {
  HTreeManagerClass& trees = Manager->Tree_Manager();
  for (int i = 0; i < HTreeManagerClass::MAX_TREES; ++i) {
    // These trees bypass Load_Tree, so the counter is raised here to match the decrement in
    // Delete_Tree.
    ++LiveTrees;
    ASSERT_TRUE(trees.Add_Tree(reinterpret_cast<HTreeClass*>(new FakeTree{"t" + std::to_string(i)})));
  }
  ReportCapture reports;
  ++LiveTrees;
  // Add_Tree takes ownership even when it refuses. Nothing here deletes the extra tree, so
  // LiveTrees returns to zero only if the manager does.
  EXPECT_FALSE(trees.Add_Tree(reinterpret_cast<HTreeClass*>(new FakeTree{"one.too.many"})));
  EXPECT_EQ(trees.Num_Trees(), HTreeManagerClass::MAX_TREES);
  EXPECT_EQ(trees.Get_Tree("one.too.many"), nullptr);
  EXPECT_FALSE(ReportCapture::Texts().empty());
}

TEST_F(AssetManagerTest, TexturesAreSharedByLowerCasedName) {
  EXPECT_EQ(Manager->Get_Texture(""), nullptr);
  EXPECT_EQ(Manager->Get_Texture(nullptr), nullptr);
  EXPECT_EQ(Manager->Num_Textures(), 0);
  TextureClass* a = Manager->Get_Texture("Hull.TGA");
  TextureClass* b = Manager->Get_Texture("hull.tga");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->Num_Refs(), 3);  // the table and two callers
  // The texture module's lookup by name goes to the table too.
  TextureClass* c = QF3DAssetManager::Get_Instance()->Get_Texture("HULL.tga");
  EXPECT_EQ(c, a);
  c->Release_Ref();
  b->Release_Ref();
  // The caller's reference is dropped at once, but the table keeps its own. This is the one
  // texture still counted after "hull.tga" is removed.
  TextureClass* bump = Manager->Get_Texture("bump.tga", 0, TF_U8V8);
  bump->Release_Ref();

  // Removing gives up the table's reference only; a texture the table does not hold keeps all of
  // its references.
  TextureClass* stranger = new TextureClass("hull.tga");
  {
    ReportCapture reports;
    Manager->Remove_Texture(stranger);
    EXPECT_FALSE(ReportCapture::Texts().empty());
  }
  EXPECT_EQ(stranger->Num_Refs(), 1);
  stranger->Release_Ref();
  Manager->Remove_Texture(a);
  EXPECT_EQ(a->Num_Refs(), 1);  // the caller's
  Manager->Remove_Texture(a);   // a second time: no longer in the table, nothing released
  EXPECT_EQ(a->Num_Refs(), 1);
  a->Release_Ref();
  EXPECT_EQ(Manager->Num_Textures(), 1);
  Manager->Release_All_Textures();
  EXPECT_EQ(Manager->Num_Textures(), 0);
}

TEST_F(AssetManagerTest, ReleaseUnusedTexturesTakesEveryUnheldTextureInBatches) {
  TextureClass* held = Manager->Get_Texture("held.tga");
  // Releasing at once leaves only the table's reference, which is what makes a texture unused.
  // With the held one that makes 301 entries.
  for (int i = 0; i < 300; ++i) Manager->Get_Texture(("t" + std::to_string(i) + ".tga").c_str())->Release_Ref();
  EXPECT_EQ(Manager->Num_Textures(), 301);
  Manager->Free_Unused_Assets();
  EXPECT_EQ(Manager->Num_Textures(), 1);
  // One reference belongs to the table and one to this test, so the texture was neither dropped
  // nor released by the sweep.
  EXPECT_EQ(held->Num_Refs(), 2);
  held->Release_Ref();
}

TEST_F(AssetManagerTest, MetalMapsFromMetalsIni) {
  MemFactory factory;
  // Colour parts are limited to 0..255 and divided by 255: 510 gives 1, -20 gives 0 and 128 gives
  // about 0.502. Shininess 300 is limited to 127. There is no Metal02, so the count ends at 2 and
  // Metal03 is not reached.
  const std::string ini =
      "[Metal00]\nAmbientColor=510,-20,128\nShininess=300\n[Metal01]\nDiffuseColor=0,0,0\n[Metal03]\n";
  factory.Files["metals.ini"] = Bytes(ini.begin(), ini.end());
  Manager->Load_Metal_Maps();
  MetalMapManagerClass* metals = Manager->Peek_Metal_Map_Manager();
  ASSERT_NE(metals, nullptr);
  EXPECT_EQ(metals->Metal_Count(), 2);
  const MetalParams& m0 = metals->Get_Params(0);
  EXPECT_FLOAT_EQ(m0.Ambient[0], 1.0f);
  EXPECT_FLOAT_EQ(m0.Ambient[1], 0.0f);
  EXPECT_NEAR(m0.Ambient[2], 0.5019608f, 1e-6f);
  EXPECT_FLOAT_EQ(m0.Diffuse[0], 1.0f);  // default 255
  EXPECT_FLOAT_EQ(m0.Shininess, 127.0f);
  EXPECT_FLOAT_EQ(metals->Get_Params(1).Diffuse[1], 0.0f);
  EXPECT_EQ(metals->Get_Metal_Map(-1), nullptr);
  EXPECT_EQ(metals->Get_Metal_Map(2), nullptr);
  // The maps are in the texture table under their names; a second call adds nothing.
  EXPECT_EQ(Manager->Num_Textures(), 2);
  Manager->Load_Metal_Maps();
  EXPECT_EQ(Manager->Num_Textures(), 2);
  TextureClass* t = Manager->Get_Texture("!M01.TGA");
  TextureClass* m1 = metals->Get_Metal_Map(1);
  // The table and the metal manager share one texture object. Both calls added a reference for the
  // caller, so both are released.
  EXPECT_EQ(t, m1);
  t->Release_Ref();
  m1->Release_Ref();
}

TEST(AssetLog, LoadOnDemandTablesCountOnlyWhenEnabled) {
  // The log is static and this test has no fixture, so it clears the counts and sets the switch
  // itself, and clears again at the end for the tests that follow.
  AssetLogClass::Clear();
  AssetLogClass::Enable(false);
  AssetLogClass::Log_Asset_Name(AssetLogClass::LOAD_ON_DEMAND_ROBJ, "Ship");
  AssetLogClass::Log_Asset_Name(AssetLogClass::MISSING_ROBJ, "Ship");
  AssetLogClass::Log_Asset_Name(AssetLogClass::MISSING_ROBJ, "SHIP");
  EXPECT_EQ(AssetLogClass::Get_Count(AssetLogClass::LOAD_ON_DEMAND_ROBJ, "ship"), 0);
  // Missing assets are counted even while the log is disabled, and "Ship" and "SHIP" fall into one
  // entry.
  EXPECT_EQ(AssetLogClass::Get_Count(AssetLogClass::MISSING_ROBJ, "ship"), 2);
  EXPECT_STREQ(AssetLogClass::Table_Label(AssetLogClass::MISSING_HTREE), "MISSING_HTREE");
  AssetLogClass::Clear();
}
