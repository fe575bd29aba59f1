// The predictive LOD optimizer over objects with written cost and value tables, and over HLODs a
// scene's visibility pass registers.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/camera.h"
#include "engine/core/scene.h"
#include "engine/models/predlod.h"
#include "hlod_fixtures.h"

using namespace hlodtest;

namespace {

constexpr float MAX_FLOAT = 3.4028235e38f;

// Levels 0..n-1 with the given costs and values (the value past the finest is -1).
class TableObj : public RenderObjClass {
 public:
  TableObj(std::vector<float> costs, std::vector<float> values, int level = 0)
      : Costs(std::move(costs)), Values(std::move(values)), Level(level) {
    Values.push_back(-1.0f);
  }
  void Render(RenderContextClass&) override {}
  float Get_Cost() const override { return Costs[size_t(Level)]; }
  float Get_Value() const override { return Values[size_t(Level)]; }
  float Get_Value_If_Finer() const override { return Values[size_t(Level) + 1]; }
  void Increment_LOD() override {
    if (Level + 1 < int(Costs.size())) ++Level;
  }
  void Decrement_LOD() override {
    if (Level > 0) --Level;
  }
  int Get_LOD_Level() const override { return Level; }

  std::vector<float> Costs, Values;
  int Level;
};

class PredLODTest : public ::testing::Test {
 protected:
  void TearDown() override { PredictiveLODOptimizerClass::Free(); }
};

TEST_F(PredLODTest, FinerWhereItBuysMostWithinTheBudget) {
  // a: levels cost 10, 100, 1000; b: 10, 60. b's finer level is worth more than a's.
  TableObj a({10, 100, 1000}, {MAX_FLOAT, 1.0f, 0.5f});
  TableObj b({10, 60}, {MAX_FLOAT, 2.0f});
  PredictiveLODOptimizerClass::Clear();
  PredictiveLODOptimizerClass::Add_Object(&a);
  PredictiveLODOptimizerClass::Add_Object(&b);
  EXPECT_EQ(PredictiveLODOptimizerClass::Get_Total_Cost(), 20.0f);
  EXPECT_EQ(a.Num_Refs(), 2);
  PredictiveLODOptimizerClass::Optimize_LODs(200.0f);
  // b to 60 (total 70), a to 100 (160), a to 1000 passes: a is taken back and the run ends.
  EXPECT_EQ(b.Level, 1);
  EXPECT_EQ(a.Level, 1);
  EXPECT_EQ(PredictiveLODOptimizerClass::Get_Object_Count(), 0);
  EXPECT_EQ(PredictiveLODOptimizerClass::Get_Total_Cost(), 0.0f);
  EXPECT_EQ(a.Num_Refs(), 1);
}

TEST_F(PredLODTest, OverBudgetObjectsComeDownByTheirLowestValue) {
  TableObj a({10, 100, 1000}, {MAX_FLOAT, 3.0f, 0.5f}, 2);
  TableObj b({10, 60}, {MAX_FLOAT, 2.0f}, 1);
  PredictiveLODOptimizerClass::Clear();
  PredictiveLODOptimizerClass::Add_Object(&a);
  PredictiveLODOptimizerClass::Add_Object(&b);
  PredictiveLODOptimizerClass::Optimize_LODs(150.0f);
  // a (0.5) drops to 100: total 160; b (2.0) drops next: 110; then refining b again (its finer level
  // is worth more than a's) passes the budget and is taken back.
  EXPECT_EQ(a.Level, 1);
  EXPECT_EQ(b.Level, 0);
}

TEST_F(PredLODTest, NothingToChange) {
  // At the finest levels within the budget.
  TableObj fine({10, 20}, {MAX_FLOAT, 1.0f}, 1);
  PredictiveLODOptimizerClass::Clear();
  PredictiveLODOptimizerClass::Add_Object(&fine);
  PredictiveLODOptimizerClass::Optimize_LODs(100.0f);
  EXPECT_EQ(fine.Level, 1);
  // At the lowest level the size allows and over the budget.
  TableObj low({50, 80}, {MAX_FLOAT, MAX_FLOAT}, 1);
  PredictiveLODOptimizerClass::Clear();
  PredictiveLODOptimizerClass::Add_Object(&low);
  PredictiveLODOptimizerClass::Optimize_LODs(10.0f);
  EXPECT_EQ(low.Level, 1);
  // Without registered objects the total stays until the next Clear.
  PredictiveLODOptimizerClass::Add_Cost(42.0f);
  PredictiveLODOptimizerClass::Optimize_LODs(10.0f);
  EXPECT_EQ(PredictiveLODOptimizerClass::Get_Total_Cost(), 42.0f);
  PredictiveLODOptimizerClass::Clear();
  EXPECT_EQ(PredictiveLODOptimizerClass::Get_Total_Cost(), 0.0f);
}

TEST_F(PredLODTest, TheRegistryGrowsByHundredsUntilFreed) {
  std::vector<TableObj*> objects;
  for (int i = 0; i < 250; ++i) objects.push_back(new TableObj({1, 2}, {MAX_FLOAT, 1.0f}));
  PredictiveLODOptimizerClass::Clear();
  for (int i = 0; i < 250; ++i) {
    PredictiveLODOptimizerClass::Add_Object(objects[size_t(i)]);
    if (i == 0) {
      EXPECT_EQ(PredictiveLODOptimizerClass::Get_Registry_Capacity(), 100);
    }
    if (i == 100) {
      EXPECT_EQ(PredictiveLODOptimizerClass::Get_Registry_Capacity(), 200);
    }
  }
  EXPECT_EQ(PredictiveLODOptimizerClass::Get_Registry_Capacity(), 300);
  PredictiveLODOptimizerClass::Optimize_LODs(1000.0f);
  for (TableObj* o : objects) EXPECT_EQ(o->Level, 1);
  EXPECT_EQ(PredictiveLODOptimizerClass::Get_Registry_Capacity(), 300);
  PredictiveLODOptimizerClass::Free();
  EXPECT_EQ(PredictiveLODOptimizerClass::Get_Registry_Capacity(), 0);
  for (TableObj* o : objects) o->Release_Ref();
}

// Two HLODs of the same model in a scene, one near and one far: the budget buys detail for the near
// one first.
class PredLODSceneTest : public ModelAssets {};

TEST_F(PredLODSceneTest, TheNearModelGetsTheDetail) {
  Add_Probe("Low", 10);
  Add_Probe("High", 400);
  ASSERT_TRUE(Load([](ChunkWriterClass& w) { Write_HLOD(w, "Two", "Skel", {{{{"Low", 0}}}, {{{"High", 0}}}}); }));
  HLODClass* near = Make<HLODClass>("Two");
  HLODClass* far = Make<HLODClass>("Two");
  near->Set_Position(Vector3(0, 0, -5));
  far->Set_Position(Vector3(0, 0, -50));
  SceneClass* scene = new SceneClass;
  scene->Add_Render_Object(near);
  scene->Add_Render_Object(far);
  CameraClass camera;
  struct Case {
    float budget;
    int near_level, far_level;
  };
  for (const Case& c : {Case{20.0f, 0, 0}, Case{500.0f, 1, 0}, Case{1000.0f, 1, 1}}) {
    near->Set_LOD_Level(0);
    far->Set_LOD_Level(0);
    PredictiveLODOptimizerClass::Clear();
    scene->Visibility_Check(&camera);
    EXPECT_EQ(PredictiveLODOptimizerClass::Get_Object_Count(), 2);
    PredictiveLODOptimizerClass::Optimize_LODs(c.budget);
    EXPECT_EQ(near->Get_LOD_Level(), c.near_level) << c.budget;
    EXPECT_EQ(far->Get_LOD_Level(), c.far_level) << c.budget;
  }
  scene->Remove_Render_Object(near);
  scene->Remove_Render_Object(far);
  scene->Release_Ref();
  near->Release_Ref();
  far->Release_Ref();
}

}  // namespace
