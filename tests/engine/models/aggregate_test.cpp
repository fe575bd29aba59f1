// Aggregates read from written chunks: the base model with its parts on bones, the level flag,
// writing back, parts loaded on demand by bare name through the file factory, and the live-object
// comparison.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Qflib/ffactory.h"
#include "engine/models/aggregate.h"
#include "hlod_fixtures.h"
#include "tests/support/report_capture.h"

using namespace hlodtest;

namespace {

// Serves files from memory and records every name asked for.
class MemoryFactory : public FileFactoryClass {
 public:
  // Existence is a flag set by the factory, apart from the contents, so a missing file can be
  // handed out as an object that reports itself unavailable.
  class File : public treetest::OpenableFile {
   public:
    using treetest::OpenableFile::OpenableFile;
    bool Is_Available(bool) override { return Exists; }
    bool Exists = false;
  };
  // The name is recorded before the lookup, so Asked also holds names that no file answers to. An
  // unknown name yields an empty File with Exists false, not null. Checking count first keeps
  // operator[] from adding an entry to Files, which would make the name look present the next
  // time.
  FileClass* Get_File(const char* name) override {
    Asked.push_back(name);
    auto* f = new File(Files.count(name) ? Files[name] : Bytes());
    f->Exists = Files.count(name) != 0;
    return f;
  }
  // Get_File makes a new object on each call; its ownership ends here.
  void Return_File(FileClass* file) override { delete file; }
  std::map<std::string, Bytes> Files;
  std::vector<std::string> Asked;
};

class AggregateTest : public ModelAssets {
 protected:
  void SetUp() override {
    ModelAssets::SetUp();
    Add_Probe("Body", 10);
    Add_Probe("Hat", 4);
    Add_Probe("Boot", 2);
    ASSERT_TRUE(Load([](ChunkWriterClass& w) { Write_HLOD(w, "Man", "Skel", {{{{"Body", 0}}}, {{{"Body", 1}}}}); }));
    // The global will point at a member of this fixture, so TearDown has to put the old pointer
    // back before the fixture is destroyed.
    Previous = TheFileFactory;
    TheFileFactory = &Factory;
  }
  void TearDown() override {
    TheFileFactory = Previous;
    ModelAssets::TearDown();
  }
  MemoryFactory Factory;
  FileFactoryClass* Previous = nullptr;
};

// Three bad references have three outcomes: a part on an unknown bone moves to the root, a part
// without a prototype is dropped (three written, two counted), and an unknown base model makes
// creation return null.
TEST_F(AggregateTest, PartsHangOnTheBaseModelsBones) {
  ReportCapture reports;
  ASSERT_TRUE(Load([](ChunkWriterClass& w) {
    Write_Aggregate(w, "Hatted", "Man", {{"Hat", "Hand"}, {"Boot", "NoSuchBone"}, {"Nobody", "Arm"}}, false);
    // The last two arguments add a class-info chunk with flag 1, which must come back as parts
    // that follow the level.
    Write_Aggregate(w, "Follower", "Man", {{"Hat", "Tip"}}, true, 1);
    Write_Aggregate(w, "Floating", "NoBase", {{"Hat", "Tip"}}, true);
  }));
  RenderObjClass* o = Assets->Create_Render_Obj("Hatted");
  ASSERT_NE(o, nullptr);
  auto* h = static_cast<HLODClass*>(o);
  EXPECT_STREQ(h->Get_Name(), "Hatted");
  EXPECT_STREQ(h->Get_Base_Model_Name(), "Man");
  ASSERT_EQ(h->Get_Aggregate_Count(), 2);
  EXPECT_STREQ(h->Peek_Aggregate(0)->Get_Name(), "Hat");
  EXPECT_EQ(h->Get_Aggregate_Bone(0), 2);
  EXPECT_EQ(h->Get_Aggregate_Bone(1), 0);  // a bone the tree does not hold: the root
  // Without a class-info chunk: class id 25 and the parts at their own level.
  EXPECT_FALSE(h->Get_Aggregates_Follow_LOD());
  o->Release_Ref();
  auto* follower = static_cast<HLODClass*>(Assets->Create_Render_Obj("Follower"));
  ASSERT_NE(follower, nullptr);
  EXPECT_TRUE(follower->Get_Aggregates_Follow_LOD());
  follower->Release_Ref();
  EXPECT_EQ(Assets->Create_Render_Obj("Floating"), nullptr);
}

TEST_F(AggregateTest, SaveAndLoadAgree) {
  AggregateDefClass def;
  def.Set_Name("Saved");
  def.Set_Base_Model_Name("Man");
  def.Set_Flags(1);
  AggregateSubObjectStruct record{};
  std::strcpy(record.SubObjectName, "Hat");
  std::strcpy(record.BoneName, "Hand");
  def.Add_Subobject(record);
  // The same record goes in twice: duplicates are kept, hence the two records expected after
  // loading.
  def.Add_Subobject(record);
  MemoryFile file;
  ChunkWriterClass w(&file);
  ASSERT_EQ(def.Save(w), 0);
  MemoryFile in(file.Data);
  ChunkReaderClass reader(&in);
  ASSERT_TRUE(reader.Open_Chunk());
  AggregateDefClass back;
  ASSERT_EQ(back.Load(reader), 0);
  EXPECT_STREQ(back.Get_Name(), "Saved");
  EXPECT_EQ(back.Get_Version(), 0x10003u);
  EXPECT_STREQ(back.Get_Base_Model_Name(), "Man");
  EXPECT_EQ(back.Get_Class_ID(), 25u);
  EXPECT_EQ(back.Get_Flags(), 1u);
  // Records added alone are counted in the file.
  ASSERT_EQ(back.Get_Record_Count(), 2);
  EXPECT_EQ(back.Get_Subobject_Count(), 2u);
  EXPECT_STREQ(back.Get_Record(1).BoneName, "Hand");
  // A failing write reports 3.
  for (int limit : {0, 10, 40, 120}) {
    // The growing limits break the save off at different points, and each must give the same code.
    MemoryFile out;
    out.WriteLimit = limit;
    ChunkWriterClass bad(&out);
    EXPECT_EQ(def.Save(bad), 3) << limit;
  }
}

TEST_F(AggregateTest, ShortChunksFail) {
  ReportCapture reports;
  struct Case {
    const char* what;
    uint32_t id;
    Bytes payload;
  };
  // This payload has its full 36 bytes, so what fails is the missing records and not the size; the
  // 35-byte case is one byte short. Byte 32 is the low byte of the little-endian count.
  Bytes info(36, 0);
  info[32] = 3;  // three records announced, none there
  const Case cases[] = {{"short header", 0x601, Bytes(19, 0)},
                        {"short info", 0x602, Bytes(35, 0)},
                        {"records missing", 0x602, info},
                        {"short class info", 0x604, Bytes(19, 0)}};
  for (const Case& c : cases) {
    MemoryFile file;
    ChunkWriterClass w(&file);
    w.Begin_Chunk(0x600);
    Chunk(w, c.id, c.payload);
    w.End_Chunk();
    MemoryFile in(file.Data);
    ChunkReaderClass reader(&in);
    ASSERT_TRUE(reader.Open_Chunk());
    AggregateDefClass def;
    EXPECT_EQ(def.Load(reader), 2) << c.what;
  }
}

TEST_F(AggregateTest, PartsLoadByBareNameThroughTheFileFactory) {
  ReportCapture reports;
  // "Cape" has no prototype, but "Cape.q3d" holds one.
  MemoryFile cape;
  {
    ChunkWriterClass w(&cape);
    Write_HModel(w, 0x30000, "Cape", "Skel", {});
  }
  Factory.Files["Cape.q3d"] = cape.Data;
  ASSERT_TRUE(Load([](ChunkWriterClass& w) {
    Write_Aggregate(w, "Caped", "Man",
                    {{"Cape", "Arm"}, {"../../secret", "Arm"}, {"C:\\x", "Arm"}, {"sub/dir", "Arm"}, {"Absent", "Arm"}},
                    false);
  }));
  // Forgets names asked for while loading, so that the checks below see the requests of the
  // creation alone.
  Factory.Asked.clear();
  auto* h = static_cast<HLODClass*>(Assets->Create_Render_Obj("Caped"));
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->Get_Aggregate_Count(), 1);
  EXPECT_STREQ(h->Peek_Aggregate(0)->Get_Name(), "Cape");
  // No name holding a path reached the file factory.
  for (const std::string& asked : Factory.Asked) {
    EXPECT_EQ(asked.find('/'), std::string::npos) << asked;
    EXPECT_EQ(asked.find(':'), std::string::npos) << asked;
    // Looked for apart from the slash: cutting off the directories and asking for "secret.q3d"
    // would pass the two checks above.
    EXPECT_EQ(asked.find("secret"), std::string::npos) << asked;
  }
  // Without this, the loop above would also pass if nothing had been asked for.
  EXPECT_NE(std::find(Factory.Asked.begin(), Factory.Asked.end(), "Cape.q3d"), Factory.Asked.end());
  h->Release_Ref();
}

TEST_F(AggregateTest, TheLiveObjectsExtraPartsAreListed) {
  HLODClass* base = Make<HLODClass>("Man");
  HLODClass* live = Make<HLODClass>("Man");
  RenderObjClass* hat = Assets->Create_Render_Obj("Hat");
  RenderObjClass* boot = Assets->Create_Render_Obj("Boot");
  live->Attach_To_Bone(hat, "Hand");
  live->Attach_To_Bone(boot, "Tip");
  base->Attach_To_Bone(boot, "Tip");  // the base instance has the boot already
  AggregateDefClass def;
  def.Build_Subobject_List(*base, *live);
  ASSERT_EQ(def.Get_Record_Count(), 1);
  EXPECT_STREQ(def.Get_Record(0).SubObjectName, "Hat");
  EXPECT_STREQ(def.Get_Record(0).BoneName, "Hand");
  EXPECT_EQ(def.Get_Subobject_Count(), 1u);
  // The test itself hung one part on the base, the boot. A count of two means Build_Subobject_List
  // also attaches the missing hat there, so it changes its first argument.
  EXPECT_EQ(base->Get_Aggregate_Count(), 2);
  // The walk from the root by name along bones.
  const char names[3][32] = {"Man", "Hat", ""};
  const char bones[3][32] = {"", "Hand", ""};
  // Names and bones are matched by index: entry 1 asks for "Hat" on "Hand". The object found
  // carries a reference of its own, released apart from the one the test holds on the hat.
  RenderObjClass* found = def.Find_Subobject(*live, names, bones, 3);
  EXPECT_EQ(found, hat);
  if (found) found->Release_Ref();
  const char wrong[3][32] = {"", "Tip", ""};
  EXPECT_EQ(def.Find_Subobject(*live, names, wrong, 3), nullptr);  // the hat is not on Tip
  hat->Release_Ref();
  boot->Release_Ref();
  base->Release_Ref();
  live->Release_Ref();
}

}  // namespace
