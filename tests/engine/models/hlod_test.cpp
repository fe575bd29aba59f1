// Hierarchy-model and HLOD definitions read from written chunks, and the HLODs the asset manager
// makes of them: levels, pivots, animation, level tables, aggregates, placeholders, bounds and the
// faults of bad input (missing models, pivots outside the tree, definitions without levels).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/boxobj.h"
#include "engine/core/camera.h"
#include "engine/core/rinfo.h"
#include "engine/core/scene.h"
#include "engine/math/obbox.h"
#include "engine/models/hmdldef.h"
#include "hlod_fixtures.h"
#include "tests/support/report_capture.h"

using namespace hlodtest;

namespace {

constexpr float MAX_FLOAT = 3.4028235e38f;

Bytes Write(const std::function<void(ChunkWriterClass&)>& body) {
  MemoryFile file;
  ChunkWriterClass w(&file);
  body(w);
  return file.Data;
}

// Loads the first top-level chunk of the bytes into the definition.
template <class Def>
int Load_Def(Def& def, const Bytes& data) {
  MemoryFile file(data);
  ChunkReaderClass reader(&file);
  EXPECT_TRUE(reader.Open_Chunk());
  const int result = def.Load(reader);
  reader.Close_Chunk();
  return result;
}

void Expect_Translation(const Matrix3x4& m, const Vector3& want, const char* what) {
  const Vector3 t = m.Get_Translation();
  EXPECT_NEAR(t.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(t.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(t.z, want.z, 1e-4f) << what;
}

// ------------------------------------------------------------------ hierarchy model definition

TEST(HModelDef, NodesPivotsAndPoints) {
  struct Case {
    const char* what;
    uint32_t version;
    uint16_t pivot;
    int want;
  };
  const Case cases[] = {{"current version keeps the pivot", 0x30000, 3, 3},
                        {"old version counts the generated root", 0x20000, 3, 4},
                        {"old version's no-pivot is the root", 0x20000, 0xFFFF, 0}};
  for (const Case& c : cases) {
    HierarchyModelDefClass def;
    ASSERT_EQ(Load_Def(def, Write([&](ChunkWriterClass& w) {
                Write_HModel(w, c.version, "BODY", "Skel", {{0x302, "HEAD", c.pivot}});
              })),
              0)
        << c.what;
    ASSERT_EQ(def.Get_Node_Count(), 1) << c.what;
    EXPECT_STREQ(def.Get_Node(0).RenderObjName, "BODY.HEAD") << c.what;
    EXPECT_EQ(def.Get_Node(0).PivotIdx, c.want) << c.what;
    EXPECT_STREQ(def.Get_Name(), "BODY");
    EXPECT_STREQ(def.Get_Hierarchy_Name(), "Skel");
  }

  HierarchyModelDefClass def;
  // The three node ids fill the records alike, in file order; a 30-byte point list holds two points.
  ASSERT_EQ(Load_Def(def, Write([](ChunkWriterClass& w) {
              Write_HModel(w, 0x30000, "M", "Skel", {{0x304, "C", 1}, {0x302, "A", 2}, {0x303, "B", 3}}, -1,
                           {1, 2, 3, 4, 5, 6, 7.0f});
            })),
            0);
  ASSERT_EQ(def.Get_Node_Count(), 3);
  EXPECT_STREQ(def.Get_Node(0).RenderObjName, "M.C");
  EXPECT_STREQ(def.Get_Node(1).RenderObjName, "M.A");
  EXPECT_STREQ(def.Get_Node(2).RenderObjName, "M.B");
  ASSERT_NE(def.Peek_Points(), nullptr);
  ASSERT_EQ(def.Peek_Points()->Count(), 2);
  EXPECT_EQ(def.Peek_Points()->Get(1).z, 6.0f);
}

TEST(HModelDef, BadChunks) {
  ReportCapture reports;
  HierarchyModelDefClass def;
  // An empty chunk is an empty definition.
  EXPECT_EQ(Load_Def(def, Write([](ChunkWriterClass& w) {
              w.Begin_Chunk(0x300);
              w.End_Chunk();
            })),
            0);
  EXPECT_EQ(def.Get_Node_Count(), 0);
  // A short header, or a header of another id.
  EXPECT_EQ(Load_Def(def, Write([](ChunkWriterClass& w) {
              w.Begin_Chunk(0x300);
              Chunk(w, 0x301, Bytes(39, 0));
              w.End_Chunk();
            })),
            1);
  EXPECT_EQ(Load_Def(def, Write([](ChunkWriterClass& w) {
              w.Begin_Chunk(0x300);
              Chunk(w, 0x302, Bytes(40, 0));
              w.End_Chunk();
            })),
            1);
  // A short node.
  Bytes short_node = Write([](ChunkWriterClass& w) { Write_HModel(w, 0x30000, "M", "Skel", {{0x302, "A", 1}}); });
  // Cut the node record by one byte, the sizes of the model chunk and of the node chunk (after the
  // 8 + 48 bytes of the two chunk headers and the header record) adjusted.
  short_node.pop_back();
  short_node[4] -= 1;
  short_node[8 + 48 + 4] -= 1;
  EXPECT_EQ(Load_Def(def, short_node), 1);
  // More nodes than the header announces: the extra ones are left out (the array is not overrun).
  ASSERT_EQ(Load_Def(def, Write([](ChunkWriterClass& w) {
              Write_HModel(w, 0x30000, "M", "Skel", {{0x302, "A", 1}, {0x302, "B", 2}, {0x302, "C", 3}}, 1);
            })),
            0);
  ASSERT_EQ(def.Get_Node_Count(), 1);
  EXPECT_STREQ(def.Get_Node(0).RenderObjName, "M.A");
}

// ------------------------------------------------------------------ HLOD definition

TEST(HLODDef, LevelsAggregatesAndPlaceholders) {
  HLODDefClass def;
  const std::string long15(15, 'n'), long31(31, 'm');
  ASSERT_EQ(Load_Def(def, Write([&](ChunkWriterClass& w) {
              Write_HLOD(w, long15 + "XYZ", long15 + "T", {{{{"Low", 0}}, 100.0f}, {{{long31 + "cut", 2}, {"Hi", 1}}}},
                         [](ChunkWriterClass& w) {
                           Write_Array(w, 0x705, {{{"First", 1}}});
                           Write_Array(w, 0x705, {{{"Hat", 3}, {"Cape", 2}}});
                           Write_Array(w, 0x706, {{{"P1", 1}, {"P2", 2}}});
                           Write_Array(w, 0x706, {{{"Only", 3}}});
                           Chunk(w, 0x777, Bytes(5, 1));
                         });
            })),
            0);
  EXPECT_EQ(def.Get_Name(), long15);
  EXPECT_EQ(def.Get_Hierarchy_Name(), long15);
  ASSERT_EQ(def.Get_Level_Count(), 2);
  EXPECT_EQ(def.Get_Level(0).MaxScreenSize, 100.0f);
  EXPECT_EQ(def.Get_Level(1).MaxScreenSize, MAX_FLOAT);
  ASSERT_EQ(def.Get_Level(1).Model_Count(), 2);
  EXPECT_EQ(def.Get_Level(1).ModelNames[0], long31);
  EXPECT_EQ(def.Get_Level(1).BoneIndices[0], 2);
  // The second aggregate array and the second placeholder list replace the first.
  ASSERT_EQ(def.Get_Aggregates().Model_Count(), 2);
  EXPECT_EQ(def.Get_Aggregates().ModelNames[0], "Hat");
  ASSERT_NE(def.Peek_Placeholders(), nullptr);
  ASSERT_EQ(def.Peek_Placeholders()->Count(), 1);
  EXPECT_STREQ(def.Peek_Placeholders()->Get(0).Name, "Only");
  EXPECT_EQ(def.Peek_Placeholders()->Get(0).Pivot, 3u);

  // A placeholder array of count 0 is an empty list, not none.
  ASSERT_EQ(Load_Def(def, Write([](ChunkWriterClass& w) {
              Write_HLOD(w, "H", "Skel", {{{{"A", 0}}}}, [](ChunkWriterClass& w) { Write_Array(w, 0x706, {}); });
            })),
            0);
  ASSERT_NE(def.Peek_Placeholders(), nullptr);
  EXPECT_EQ(def.Peek_Placeholders()->Count(), 0);
}

TEST(HLODDef, BadChunks) {
  ReportCapture reports;
  struct Case {
    const char* what;
    Bytes data;
    int result;
    int levels;
  };
  const Case cases[] = {
      {"no levels", Write([](ChunkWriterClass& w) { Write_HLOD(w, "H", "Skel", {}); }), 0, 0},
      {"aggregates before the last level",
       Write([](ChunkWriterClass& w) {
         w.Begin_Chunk(0x700);
         Write_HLOD_Header(w, "H", "Skel", 2);
         Write_Array(w, 0x702, {{{"A", 0}}});
         Write_Array(w, 0x705, {{{"B", 0}}});
         Write_Array(w, 0x702, {{{"C", 0}}});
         w.End_Chunk();
       }),
       2, -1},
      {"fewer levels than announced", Write([](ChunkWriterClass& w) { Write_HLOD(w, "H", "Skel", {{{{"A", 0}}}}, nullptr, 2); }),
       2, -1},
      {"a level count the chunk cannot hold",
       Write([](ChunkWriterClass& w) { Write_HLOD(w, "H", "Skel", {{{{"A", 0}}}}, nullptr, 0x7FFFFFFF); }), 2, -1},
      {"short header",
       Write([](ChunkWriterClass& w) {
         w.Begin_Chunk(0x700);
         Chunk(w, 0x701, Bytes(39, 0));
         w.End_Chunk();
       }),
       2, -1},
      {"a level announcing more entries than it holds keeps what it read",
       Write([](ChunkWriterClass& w) {
         Array a{{{"A", 0}, {"B", 1}}};
         a.header_count = 0x7FFFFFFF;
         Write_HLOD(w, "H", "Skel", {a});
       }),
       0, 1},
  };
  for (const Case& c : cases) {
    HLODDefClass def;
    EXPECT_EQ(Load_Def(def, c.data), c.result) << c.what;
    if (c.levels >= 0) {
      EXPECT_EQ(def.Get_Level_Count(), c.levels) << c.what;
    }
  }
  HLODDefClass def;
  Array a{{{"A", 0}, {"B", 1}}};
  a.header_count = 0x7FFFFFFF;
  ASSERT_EQ(Load_Def(def, Write([&](ChunkWriterClass& w) { Write_HLOD(w, "H", "Skel", {a}); })), 0);
  EXPECT_EQ(def.Get_Level(0).Model_Count(), 2);
}

// ------------------------------------------------------------------ HLODs from the asset manager

class HLODTest : public ModelAssets {
 protected:
  void SetUp() override {
    ModelAssets::SetUp();
    Add_Probe("Low", 10);
    Add_Probe("MidA", 50);
    Add_Probe("MidB", 50);
    Add_Probe("High", 400);
    Add_Probe("Hat", 7);
    Add_Probe("Spark", 3, RenderObjClass::CLASSID_PARTICLEEMITTER);
  }
  // "Three": Low on the root; MidA on Arm and MidB on Hand; High on Tip; Hat on Hand as aggregate.
  HLODClass* Three(const std::function<void(ChunkWriterClass&)>& extra = nullptr) {
    EXPECT_TRUE(Load([&](ChunkWriterClass& w) {
      Write_HLOD(w, "Three", "Skel", {{{{"Low", 0}}}, {{{"MidA", 1}, {"MidB", 2}}}, {{{"High", 3}}}},
                 extra ? extra : [](ChunkWriterClass& w) { Write_Array(w, 0x705, {{{"Hat", 2}}}); });
    }));
    return Make<HLODClass>("Three");
  }
  CameraClass Camera;
};

TEST_F(HLODTest, LevelsArePiecedFromTheDefinition) {
  HLODClass* h = Three();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->Class_ID(), 25);
  EXPECT_STREQ(h->Get_Name(), "Three");
  ASSERT_EQ(h->Get_Lod_Count(), 3);
  EXPECT_EQ(h->Get_Lod_Model_Count(1), 2);
  EXPECT_STREQ(h->Peek_Lod_Model(1, 1)->Get_Name(), "MidB");
  EXPECT_EQ(h->Get_Lod_Model_Bone(1, 1), 2);
  EXPECT_EQ(h->Get_Aggregate_Count(), 1);
  EXPECT_EQ(h->Get_Aggregate_Bone(0), 2);
  EXPECT_EQ(h->Get_Num_Sub_Objects(), 5);
  EXPECT_EQ(h->Get_Num_Sub_Objects_On_Bone(2), 2);
  RenderObjClass* hat = h->Get_Bone_Sub_Object(1, 2);
  EXPECT_STREQ(hat->Get_Name(), "Hat");
  EXPECT_EQ(h->Get_Sub_Object_Bone(hat), 2);
  EXPECT_EQ(hat->Get_Container(), h);
  hat->Release_Ref();
  // Out-of-range accessors give the neutral answers.
  EXPECT_EQ(h->Peek_Lod_Model(3, 0), nullptr);
  EXPECT_EQ(h->Peek_Lod_Model(0, 1), nullptr);
  EXPECT_EQ(h->Get_Lod_Model_Count(-1), 0);
  EXPECT_EQ(h->Get_Max_Screen_Size(7), MAX_FLOAT);
  EXPECT_EQ(h->Peek_Aggregate(1), nullptr);
  EXPECT_EQ(h->Get_Aggregate_Bone(-1), 0);
  // A new HLOD starts at its coarsest level; the tables follow the polygon counts.
  EXPECT_EQ(h->Get_LOD_Level(), 0);
  EXPECT_FLOAT_EQ(h->Get_Base_Cost(1), 100.0f);
  EXPECT_FLOAT_EQ(h->Get_Value_Factor(1), 1.0f - 0.5f / 10000.0f);
  EXPECT_FLOAT_EQ(h->Get_Cost(), 10.0f);
  EXPECT_EQ(h->Get_Num_Polys(), 17);  // Low and the hat
  h->Set_LOD_Level(99);
  EXPECT_EQ(h->Get_LOD_Level(), 2);
  EXPECT_EQ(h->Get_Value_If_Finer(), -1.0f);
  h->Set_LOD_Level(-3);
  EXPECT_EQ(h->Get_LOD_Level(), 0);
  h->Release_Ref();
}

TEST_F(HLODTest, ModelsRideTheirPivotsAndFollowTheAnimation) {
  ASSERT_TRUE(Load([](ChunkWriterClass& w) {
    animtest::Write_Raw(w, animtest::Raw_Header(0x30000, "Slide", "Skel", 2, 10),
                        {{0x202, animtest::Raw_Channel(0, 1, 1, 0, 1, {1, 6})}});
  }));
  HLODClass* h = Three();
  h->Set_LOD_Level(2);
  h->Set_Position(Vector3(0, 0, 10));
  RenderContextClass context(Camera);
  h->Render(context);
  RenderObjClass* mid_b = h->Peek_Lod_Model(1, 1);
  // Hand is Arm (1, 0, 0) plus (0, 2, 0): every level's models follow, not only the drawn one.
  Expect_Translation(mid_b->Get_Transform(), Vector3(1, 2, 10), "bind pose");
  HAnimClass* slide = Assets->Get_HAnim("Skel.Slide");
  ASSERT_NE(slide, nullptr);
  h->Set_Animation(slide, 1.0f, AnimatedHierarchyClass::PLAY_MANUAL);
  slide->Release_Ref();
  h->Render(context);
  // The channel's 6 comes on top of Arm's bind offset of 1.
  Expect_Translation(mid_b->Get_Transform(), Vector3(7, 2, 10), "frame 1 moves Arm");
  Expect_Translation(h->Peek_Aggregate(0)->Get_Transform(), Vector3(7, 2, 10), "the aggregate on Hand");
  h->Release_Ref();
}

TEST_F(HLODTest, RenderDrawsTheCurrentLevelAndTheAggregates) {
  HLODClass* h = Three();
  RenderContextClass context(Camera);
  h->Set_LOD_Level(1);
  h->Render(context);
  EXPECT_EQ(Render_Log(), (std::vector<std::string>{"MidA", "MidB", "Hat"}));
  // Aggregates follow the HLOD's level only under the flag.
  EXPECT_EQ(Probe(h->Peek_Aggregate(0))->LastLevel, -1);
  h->Set_Aggregates_Follow_LOD(true);
  h->Render(context);
  EXPECT_EQ(Probe(h->Peek_Aggregate(0))->LastLevel, 1);
  // Hidden: nothing drawn, nothing registered (aggregates included).
  Render_Log().clear();
  h->Set_Hidden(true);
  h->Render(context);
  PredictiveLODOptimizerClass::Clear();
  h->Register_With_LOD_Optimizer(&Camera);
  EXPECT_TRUE(Render_Log().empty());
  EXPECT_EQ(PredictiveLODOptimizerClass::Get_Object_Count(), 0);
  EXPECT_EQ(PredictiveLODOptimizerClass::Get_Total_Cost(), 0.0f);
  h->Set_Hidden(false);
  // The shadow projector's pass draws the finest level.
  SpecialRenderContextClass special(Camera, 1);
  h->Render_Special_Pass(special);
  h->Release_Ref();
}

TEST_F(HLODTest, LevelTablesBySize) {
  HLODClass* h = Three();
  float values[4], costs[3];
  // Every level allows the size: level 0 is the least; finer levels are valued by size / cost.
  EXPECT_EQ(h->Fill_LOD_Tables(50.0f, values, costs), 0);
  EXPECT_EQ(values[0], MAX_FLOAT);
  EXPECT_FLOAT_EQ(values[1], (1.0f - 0.5f / 10000.0f) * 50.0f / 100.0f);
  EXPECT_FLOAT_EQ(values[2], (1.0f - 0.5f / 160000.0f) * 50.0f / 400.0f);
  EXPECT_EQ(values[3], -1.0f);
  EXPECT_EQ(costs[2], 400.0f);
  // Above the limits of every level: the finest is the least and every value but the last is max.
  for (int i = 0; i < 3; ++i) h->Set_Max_Screen_Size(i, 1.5f);
  EXPECT_EQ(h->Get_LOD_Level(), 0);
  EXPECT_EQ(h->Fill_LOD_Tables(2.0f, values, costs), 2);
  EXPECT_EQ(values[0], MAX_FLOAT);
  EXPECT_EQ(values[1], MAX_FLOAT);
  EXPECT_EQ(values[2], MAX_FLOAT);
  EXPECT_EQ(values[3], -1.0f);
  // Level 0's limit below 1: the HLOD is raised to level 1 at once.
  h->Set_Max_Screen_Size(0, 0.5f);
  EXPECT_EQ(h->Get_LOD_Level(), 1);
  // A level of hidden models costs next to nothing and is worth nothing.
  h->Peek_Lod_Model(2, 0)->Set_Hidden(true);
  h->Compute_LOD_Factors();
  EXPECT_FLOAT_EQ(h->Get_Base_Cost(2), 1.0e-6f);
  EXPECT_EQ(h->Get_Value_Factor(2), 0.0f);
  // The bias is never negative and goes to the aggregates.
  h->Set_LOD_Bias(-2.0f);
  EXPECT_EQ(h->Get_LOD_Bias(), 0.0f);
  EXPECT_EQ(Probe(h->Peek_Aggregate(0))->Bias, 0.0f);
  h->Release_Ref();
}

TEST_F(HLODTest, SceneNoticesFollowTheLevel) {
  HLODClass* h = Three();
  SceneClass* scene = new SceneClass;
  scene->Add_Render_Object(h);
  ProbeObj* low = Probe(h->Peek_Lod_Model(0, 0));
  ProbeObj* high = Probe(h->Peek_Lod_Model(2, 0));
  ProbeObj* hat = Probe(h->Peek_Aggregate(0));
  EXPECT_EQ(low->Added, 1);
  EXPECT_EQ(high->Added, 0);
  EXPECT_EQ(hat->Added, 1);
  h->Set_LOD_Level(2);
  EXPECT_EQ(low->Removed, 1);
  EXPECT_EQ(high->Added, 1);
  // Removing a model of another level tells no scene; removing an aggregate does.
  low->Add_Ref();
  EXPECT_TRUE(h->Remove_Sub_Object(low));
  EXPECT_EQ(low->Removed, 1);
  EXPECT_EQ(low->Get_Container(), nullptr);
  low->Release_Ref();
  hat->Add_Ref();
  EXPECT_TRUE(h->Remove_Sub_Object(hat));
  EXPECT_EQ(hat->Removed, 1);
  hat->Release_Ref();
  EXPECT_FALSE(h->Remove_Sub_Object(nullptr));
  EXPECT_EQ(h->Get_Num_Sub_Objects(), 3);
  scene->Remove_Render_Object(h);
  EXPECT_EQ(high->Removed, 1);
  scene->Release_Ref();
  h->Release_Ref();
}

TEST_F(HLODTest, AttachingChecksThePivot) {
  HLODClass* h = Three();
  ProbeObj* extra = new ProbeObj("Extra", 1);
  EXPECT_FALSE(h->Attach_To_Bone(extra, 4));
  EXPECT_FALSE(h->Attach_To_Bone(extra, -1));
  EXPECT_EQ(h->Get_Aggregate_Count(), 1);
  // A bone name the tree does not hold attaches at the root.
  EXPECT_TRUE(h->Attach_To_Bone(extra, "NoSuchBone"));
  EXPECT_EQ(h->Get_Aggregate_Bone(1), 0);
  EXPECT_FALSE(h->Add_Lod_Model(3, extra, 0));
  EXPECT_FALSE(h->Add_Lod_Model(0, extra, 9));
  EXPECT_TRUE(h->Add_Lod_Model(0, extra, 1));
  EXPECT_EQ(h->Get_Lod_Model_Count(0), 2);
  extra->Release_Ref();
  h->Release_Ref();
}

TEST_F(HLODTest, NullLevel) {
  HLODClass* h = Three();
  h->Set_LOD_Level(1);
  EXPECT_FALSE(h->Has_Null_Level());
  h->Set_Null_Level(true);
  EXPECT_TRUE(h->Has_Null_Level());
  EXPECT_EQ(h->Get_Lod_Count(), 4);
  EXPECT_STREQ(h->Peek_Lod_Model(2, 0)->Get_Name(), "MidA");
  EXPECT_EQ(h->Get_LOD_Level(), 1);  // keeps its number
  h->Set_Null_Level(false);
  EXPECT_FALSE(h->Has_Null_Level());
  EXPECT_EQ(h->Get_Lod_Count(), 3);
  EXPECT_STREQ(h->Peek_Lod_Model(0, 0)->Get_Name(), "Low");
  h->Release_Ref();

  // An HLOD whose only level is the null level keeps one, emptied, level when it is taken away.
  RenderObjClass* null_object = Assets->Create_Render_Obj("NULL");
  HLODClass* single = new HLODClass("Single", &null_object, 1);
  null_object->Release_Ref();
  ASSERT_TRUE(single->Has_Null_Level());
  single->Set_Null_Level(false);
  EXPECT_EQ(single->Get_Lod_Count(), 1);
  EXPECT_EQ(single->Get_Lod_Model_Count(0), 0);
  EXPECT_EQ(single->Get_Current_LOD(), nullptr);
  RenderContextClass context(Camera);
  single->Render(context);
  EXPECT_EQ(single->Get_Num_Polys(), 0);
  single->Release_Ref();
}

TEST_F(HLODTest, MissingModelsEmptyDefinitionsAndBadPivotsAreLeftOut) {
  ReportCapture reports;
  ASSERT_TRUE(Load([](ChunkWriterClass& w) {
    Write_HLOD(w, "Gaps", "Skel", {{{{"Nobody", 0}, {"Low", 9}}}, {{{"High", 3}, {"Ghost", 1}}}},
               [](ChunkWriterClass& w) {
                 Write_Array(w, 0x705, {{{"Nothing", 0}, {"Hat", 77}}});
                 Write_Array(w, 0x706, {{{"Bad", 99}, {"Good", 3}}});
               });
    Write_HLOD(w, "Empty", "NoTree", {});
    // Models made of themselves, directly or through another.
    Write_HLOD(w, "Loop", "Skel", {{{{"Loop", 0}, {"Low", 0}, {"Pong", 1}}}});
    Write_HLOD(w, "Pong", "Skel", {{{{"Loop", 0}}}});
  }));
  HLODClass* loop = Make<HLODClass>("Loop");
  ASSERT_NE(loop, nullptr);
  ASSERT_EQ(loop->Get_Lod_Model_Count(0), 2);
  EXPECT_STREQ(loop->Peek_Lod_Model(0, 0)->Get_Name(), "Low");
  EXPECT_EQ(static_cast<HLODClass*>(loop->Peek_Lod_Model(0, 1))->Get_Lod_Model_Count(0), 0);
  loop->Release_Ref();
  HLODClass* gaps = Make<HLODClass>("Gaps");
  ASSERT_NE(gaps, nullptr);
  EXPECT_EQ(gaps->Get_Lod_Model_Count(0), 0);
  EXPECT_EQ(gaps->Get_Lod_Model_Count(1), 1);
  EXPECT_EQ(gaps->Get_Aggregate_Count(), 0);
  PlaceholderClass p;
  EXPECT_FALSE(gaps->Get_Placeholder(0, p));
  EXPECT_TRUE(p.Name.Is_Empty());
  gaps->Set_Position(Vector3(0, 0, 5));
  ASSERT_TRUE(gaps->Get_Placeholder(1, p));
  EXPECT_STREQ(p.Name.Peek_Buffer(), "Good");
  Expect_Translation(p.Transform, Vector3(1, 2, 8), "Tip in world space");
  EXPECT_FALSE(gaps->Get_Placeholder(2, p));
  RenderContextClass context(Camera);
  gaps->Render(context);
  EXPECT_EQ(Render_Log(), std::vector<std::string>());  // level 0 is empty
  gaps->Release_Ref();

  // A definition without levels gives one empty level on the default tree.
  HLODClass* empty = Make<HLODClass>("Empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Get_Lod_Count(), 1);
  EXPECT_EQ(empty->Get_Num_Bones(), 1);
  empty->Render(context);
  EXPECT_FLOAT_EQ(empty->Get_Cost(), 1.0e-6f);
  EXPECT_EQ(empty->Get_Value_If_Finer(), -1.0f);
  AlignedBoxClass box;
  empty->Get_Local_Bounding_Box(box);
  EXPECT_EQ(box.Extent.x, 0.0f);
  empty->Register_With_LOD_Optimizer(&Camera);
  EXPECT_EQ(empty->Get_Placeholder_Count(), 0);
  EXPECT_FALSE(empty->Get_Placeholder(0, p));
  EXPECT_TRUE(p.Name.Is_Empty());
  EXPECT_TRUE(p.Transform == Matrix3x4::Identity);
  empty->Release_Ref();
}

TEST_F(HLODTest, CloneCopiesLevelsAndAggregates) {
  HLODClass* h = Three();
  h->Set_Aggregates_Follow_LOD(true);
  h->Set_LOD_Bias(2.0f);
  HLODClass* copy = static_cast<HLODClass*>(h->Clone());
  ASSERT_EQ(copy->Get_Lod_Count(), 3);
  EXPECT_NE(copy->Peek_Lod_Model(2, 0), h->Peek_Lod_Model(2, 0));
  EXPECT_EQ(copy->Peek_Lod_Model(2, 0)->Get_Container(), copy);
  EXPECT_EQ(copy->Get_Aggregate_Count(), 1);
  EXPECT_TRUE(copy->Get_Aggregates_Follow_LOD());
  EXPECT_EQ(copy->Get_LOD_Bias(), 2.0f);
  h->Release_Ref();
  EXPECT_STREQ(copy->Peek_Lod_Model(1, 0)->Get_Name(), "MidA");
  copy->Scale(2.0f);
  EXPECT_EQ(Probe(copy->Peek_Lod_Model(1, 0))->Scaled, 2.0f);
  copy->Release_Ref();
}

TEST_F(HLODTest, BoundsFromTheBoxModelOrFromEverySubObject) {
  // Without a box: the bind-pose union of every level and the aggregates (unit boxes on pivots).
  HLODClass* h = Three();
  AlignedBoxClass box;
  h->Get_Local_Bounding_Box(box);
  // Pivots: root (0,0,0), Arm (1,0,0), Hand (1,2,0), Tip (1,2,3): the unit boxes span -1..2, -1..3, -1..4.
  EXPECT_NEAR(box.Center.x, 0.5f, 1e-4f);
  EXPECT_NEAR(box.Extent.y, 2.0f, 1e-4f);
  EXPECT_NEAR(box.Extent.z, 2.5f, 1e-4f);
  EXPECT_EQ(h->Get_Box_Model_Index(), -1);
  h->Release_Ref();

  // Oriented boxes named BOUNDINGBOX (any case, after a prefix and a dot) in the finest level.
  struct Case {
    const char* name;
    bool finest;
    bool taken;
  };
  const Case cases[] = {{"M.BOUNDINGBOX", true, true},
                        {"boundingbox", true, true},
                        {"BOUNDINGBOX2", true, false},
                        {"M.BOUNDINGBOX", false, false}};
  for (const Case& c : cases) {
    auto* obox = new OBBoxRenderObjClass(OrientedBoxClass(Vector3(0, 0, 0), Vector3(4, 5, 6), Matrix3()));
    obox->Set_Name(c.name);
    RenderObjClass* low = Assets->Create_Render_Obj("Low");
    RenderObjClass* high = Assets->Create_Render_Obj("High");
    RenderObjClass* list[2] = {low, high};
    HLODClass* boxed = new HLODClass("Boxed", list, 2);
    ASSERT_TRUE(boxed->Add_Lod_Model(c.finest ? 1 : 0, obox, 0));
    boxed->Refresh_Local_Bounds();
    EXPECT_EQ(boxed->Get_Box_Model_Index() >= 0, c.taken) << c.name;
    if (c.taken) {
      boxed->Set_Position(Vector3(10, 0, 0));
      EXPECT_NEAR(boxed->Get_Bounding_Box().Extent.z, 6.0f, 1e-4f) << c.name;
      EXPECT_NEAR(boxed->Get_Bounding_Box().Center.x, 10.0f, 1e-4f) << c.name;
      EXPECT_NEAR(boxed->Get_Bounding_Sphere().Radius, Vector3(4, 5, 6).Length(), 1e-3f) << c.name;
    }
    obox->Release_Ref();
    low->Release_Ref();
    high->Release_Ref();
    boxed->Release_Ref();
  }
}

TEST_F(HLODTest, HierarchyModelsMakeOneLevelHLODs) {
  ReportCapture reports;
  Add_Probe("BODY.HEAD", 12);
  Add_Probe("BODY.ARM", 8);
  ASSERT_TRUE(Load([](ChunkWriterClass& w) {
    Write_HModel(w, 0x30000, "BODY", "Skel", {{0x302, "HEAD", 3}, {0x302, "GONE", 1}, {0x303, "ARM", 1}, {0x302, "ARM", 40}},
                 -1, {1, 2, 3});
  }));
  HLODClass* body = Make<HLODClass>("BODY");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->Get_Lod_Count(), 1);
  ASSERT_EQ(body->Get_Lod_Model_Count(0), 2);
  EXPECT_EQ(body->Get_Lod_Model_Bone(0, 0), 3);
  EXPECT_STREQ(body->Peek_Lod_Model(0, 1)->Get_Name(), "BODY.ARM");
  EXPECT_EQ(body->Get_Num_Points(), 0);  // the point list stays with the definition
  // One level: the cost goes to the optimizer's total without a registration.
  PredictiveLODOptimizerClass::Clear();
  body->Register_With_LOD_Optimizer(&Camera);
  EXPECT_EQ(PredictiveLODOptimizerClass::Get_Object_Count(), 0);
  EXPECT_FLOAT_EQ(PredictiveLODOptimizerClass::Get_Total_Cost(), 20.0f);
  body->Release_Ref();
}

}  // namespace

namespace {

TEST_F(HLODTest, AModelInsideAModelFollowsItsPivot) {
  HLODClass* three = Three();
  three->Release_Ref();
  ASSERT_TRUE(Load([](ChunkWriterClass& w) { Write_HLOD(w, "Outer", "Skel", {{{{"Three", 1}}}}); }));
  HLODClass* outer = Make<HLODClass>("Outer");
  auto* inner = static_cast<HLODClass*>(outer->Peek_Lod_Model(0, 0));
  ASSERT_EQ(inner->Class_ID(), 25);
  outer->Set_Position(Vector3(0, 0, 10));
  RenderContextClass context(Camera);
  outer->Render(context);
  EXPECT_EQ(Render_Log(), (std::vector<std::string>{"Low", "Hat"}));
  // Inner Hand sits on outer Arm: (1, 0, 0) + (1, 2, 0).
  Expect_Translation(inner->Peek_Aggregate(0)->Get_Transform(), Vector3(2, 2, 10), "hat on the inner hand");
  outer->Release_Ref();
}

}  // namespace

namespace {

TEST_F(HLODTest, AFailedChunkLeavesTheNextOneReadable) {
  ReportCapture reports;
  Load([](ChunkWriterClass& w) {
    w.Begin_Chunk(0x700);
    Write_HLOD_Header(w, "Bad", "Skel", 2);
    Write_Array(w, 0x702, {{{"Low", 0}}});
    Write_Array(w, 0x705, {{{"Hat", 0}}});
    w.End_Chunk();
    Write_HLOD(w, "Good", "Skel", {{{{"Low", 0}}}});
  });
  EXPECT_EQ(Assets->Create_Render_Obj("Bad"), nullptr);
  RenderObjClass* good = Assets->Create_Render_Obj("Good");
  ASSERT_NE(good, nullptr);
  good->Release_Ref();
}

}  // namespace
