// Distance LODs read from written chunks: the HLOD their prototype makes, and the distance LOD object
// itself stepping through its bands.

#include <gtest/gtest.h>

#include "engine/core/camera.h"
#include "engine/core/rinfo.h"
#include "engine/models/distlod.h"
#include "hlod_fixtures.h"
#include "tests/support/report_capture.h"

using namespace hlodtest;

namespace {

class DistLODTest : public ModelAssets {
 protected:
  void SetUp() override {
    ModelAssets::SetUp();
    Add_Probe("A", 100);
    Add_Probe("B", 20);
    Add_Probe("C", 5);
  }
  DistanceLODDefClass Def(const std::vector<DistLevel>& levels, uint32_t header_count = 0xFFFFFFFFu) {
    MemoryFile file;
    ChunkWriterClass w(&file);
    Write_DistLOD(w, "D", levels, header_count);
    MemoryFile in(file.Data);
    ChunkReaderClass reader(&in);
    EXPECT_TRUE(reader.Open_Chunk());
    DistanceLODDefClass def;
    Result = def.Load(reader);
    return def;
  }
  int Result = -1;
};

TEST_F(DistLODTest, ThePrototypeMakesAnHLODCoarsestFirst) {
  ASSERT_TRUE(Load([](ChunkWriterClass& w) { Write_DistLOD(w, "Rock", {{"A", 0, 10}, {"B", 10, 1000}}); }));
  RenderObjClass* o = Assets->Create_Render_Obj("Rock");
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->Class_ID(), RenderObjClass::CLASSID_HLOD);
  auto* h = static_cast<HLODClass*>(o);
  EXPECT_STREQ(h->Get_Name(), "Rock");
  ASSERT_EQ(h->Get_Lod_Count(), 2);
  EXPECT_STREQ(h->Peek_Lod_Model(0, 0)->Get_Name(), "B");
  EXPECT_STREQ(h->Peek_Lod_Model(1, 0)->Get_Name(), "A");
  EXPECT_EQ(h->Get_Lod_Model_Bone(1, 0), 0);
  EXPECT_EQ(h->Peek_Lod_Model(1, 0)->Get_Container(), h);
  EXPECT_EQ(h->Peek_Lod_Model(1, 0)->Num_Refs(), 1);  // the distance LOD's references are gone
  h->Release_Ref();
}

TEST_F(DistLODTest, HeaderAndLevelChecks) {
  ReportCapture reports;
  // Only the low 16 bits of the count count.
  DistanceLODDefClass def = Def({{"A", 0, 10}, {"B", 10, 20}}, 0x10002);
  EXPECT_EQ(Result, 0);
  EXPECT_EQ(def.Get_Level_Count(), 2);
  EXPECT_EQ(def.Get_Level(1).FarDistance, 20.0f);
  // Fewer levels than announced, or a count the chunk cannot hold.
  Def({{"A", 0, 10}}, 2);
  EXPECT_EQ(Result, 2);
  Def({{"A", 0, 10}}, 0xFFFF);
  EXPECT_EQ(Result, 2);
  // A level whose model cannot be made gives an empty HLOD level, and nothing breaks.
  ASSERT_TRUE(Load([](ChunkWriterClass& w) { Write_DistLOD(w, "Holes", {{"A", 0, 10}, {"Missing", 10, 20}}); }));
  HLODClass* h = Make<HLODClass>("Holes");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->Get_Lod_Model_Count(0), 0);
  CameraClass camera;
  RenderContextClass context(camera);
  h->Render(context);
  EXPECT_TRUE(Render_Log().empty());
  h->Set_LOD_Level(1);
  h->Render(context);
  EXPECT_EQ(Render_Log(), std::vector<std::string>{"A"});
  h->Release_Ref();
}

TEST_F(DistLODTest, OneBandPerFrame) {
  DistanceLODDefClass def = Def({{"A", 0, 10}, {"B", 10, 20}, {"C", 20, 1000}});
  auto* d = new DistanceLODClass(def);
  CameraClass camera;
  RenderContextClass context(camera);
  // The estimate is the largest distance plus 11/32 of the middle and 1/4 of the smallest.
  struct Step {
    Vector3 at;
    int level;
  };
  const Step steps[] = {
      {{0, 0, -5}, 0},  {{0, 0, -50}, 1}, {{0, 0, -50}, 2}, {{0, 0, -50}, 2},
      {{0, 0, -20}, 2},  // exactly at the near distance: no switch
      {{0, 0, -15}, 1}, {{8, 0, -8}, 1},  // 8 + 0.34375 * 8 = 10.75: inside level 1's band
      {{0, 0, -1}, 0},
  };
  for (const Step& s : steps) {
    d->Set_Position(s.at);
    d->Render(context);
    EXPECT_EQ(d->Get_Current_Level(), s.level) << s.at.x << " " << s.at.z;
  }
  d->Scale(2.0f);
  for (int i = 0; i < 3; ++i) {
    RenderObjClass* m = d->Get_Sub_Object(i);
    EXPECT_EQ(Probe(m)->Scaled, 2.0f);
    m->Release_Ref();
  }
  RenderObjClass* copy = d->Clone();
  EXPECT_EQ(copy->Get_Num_Sub_Objects(), 3);
  copy->Release_Ref();
  d->Release_Ref();
}

// A model with bones that records what is attached to it.
class BoneProbe : public ProbeObj {
 public:
  using ProbeObj::ProbeObj;
  RenderObjClass* Clone() const override { return new BoneProbe(*this); }
  using ProbeObj::Attach_To_Bone;
  bool Attach_To_Bone(RenderObjClass* object, int bone) override {
    Attached.push_back(std::string(object->Get_Name()) + "@" + std::to_string(bone));
    return true;
  }
  std::vector<std::string> Attached;
};

class BoneProbeProto : public PrototypeClass {
 public:
  explicit BoneProbeProto(std::string name) : Name(std::move(name)) {}
  const char* Get_Name() const override { return Name.c_str(); }
  RenderObjClass* Create() override { return new BoneProbe(Name, 1); }
  std::string Name;
};

TEST_F(DistLODTest, AttachingADistanceLODPairsTheLevels) {
  Assets->Add_Prototype(new BoneProbeProto("X0"));
  Assets->Add_Prototype(new BoneProbeProto("X1"));
  Assets->Add_Prototype(new BoneProbeProto("X2"));
  auto* three = new DistanceLODClass(Def({{"X0", 0, 1}, {"X1", 1, 2}, {"X2", 2, 3}}));
  auto* two = new DistanceLODClass(Def({{"A", 0, 1}, {"B", 1, 2}}));
  EXPECT_FALSE(three->Attach_To_Bone(two, 4));
  auto attached = [&](int level) {
    RenderObjClass* m = three->Get_Sub_Object(level);
    std::vector<std::string> list = static_cast<BoneProbe*>(m)->Attached;
    m->Release_Ref();
    return list;
  };
  EXPECT_EQ(attached(0), std::vector<std::string>{"A@4"});
  EXPECT_EQ(attached(1), std::vector<std::string>{"B@4"});
  EXPECT_EQ(attached(2), std::vector<std::string>{"B@4"});
  // Anything else goes to the finest level's model.
  ProbeObj* plain = new ProbeObj("P", 1);
  three->Attach_To_Bone(plain, 2);
  EXPECT_EQ(attached(0), (std::vector<std::string>{"A@4", "P@2"}));
  plain->Release_Ref();
  two->Release_Ref();
  three->Release_Ref();
}

}  // namespace
