// Animation combos: weights, pivot weight maps, the entry pool and the tree posed by a combo.

#include <gtest/gtest.h>

#include <cmath>

#include "anim_fixtures.h"
#include "engine/models/hcombo.h"
#include "tests/support/report_capture.h"

namespace {

using namespace animtest;

// "Skel.Slide": Arm at x = frame, turned 20 degrees; "Skel.Lift": Arm at z = 2 frame, turned 60
// degrees, Hand hidden at every frame; Tip moves in neither.
class Combo : public AnimAssets {
 protected:
  void SetUp() override {
    AnimAssets::SetUp();
    const double a = 20 * M_PI / 360.0;
    const double b = 60 * M_PI / 360.0;
    Load([a, b](ChunkWriterClass& w) {
      Write_Raw(w, Raw_Header(0x30000, "Slide", "Skel", 4, 30),
                {{0x202, Raw_Channel(0, 3, 1, 0, 1, {0, 1, 2, 3})},
                 {0x202, Raw_Channel(0, 3, 4, 6, 1,
                                     {0, 0, float(std::sin(a)), float(std::cos(a)), 0, 0, float(std::sin(a)),
                                      float(std::cos(a)), 0, 0, float(std::sin(a)), float(std::cos(a)), 0, 0,
                                      float(std::sin(a)), float(std::cos(a))})}});
      Write_Raw(w, Raw_Header(0x30000, "Lift", "Skel", 4, 30),
                {{0x202, Raw_Channel(0, 3, 1, 2, 1, {0, 2, 4, 6})},
                 {0x202, Raw_Channel(0, 0, 4, 6, 1, {0, 0, float(std::sin(b)), float(std::cos(b))})},
                 {0x203, Raw_Bits(0, 3, 0, 2, 0, {0x00})}});
    });
    Slide = Anim("Skel.Slide");
    Lift = Anim("Skel.Lift");
    ASSERT_NE(Slide, nullptr);
    ASSERT_NE(Lift, nullptr);
  }
  HAnimClass* Slide = nullptr;
  HAnimClass* Lift = nullptr;
};

TEST_F(Combo, OneEntryPosesLikeTheAnimationAlone) {
  HAnimComboClass combo(1);
  combo.Set_Motion(0, Slide);
  combo.Set_Frame(0, 2.0f);
  HTreeClass a = Skel_Copy();
  HTreeClass b = Skel_Copy();
  a.Update_Pivots_Combo(Matrix3x4(), combo);
  b.Update_Pivots_Animated(Matrix3x4(), *Slide, 2.0f);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.Get_Transform(i), b.Get_Transform(i)) << i;
}

TEST_F(Combo, HalfWeightsAverageTranslationsAndSlerpRotations) {
  HAnimComboClass combo(2);
  combo.Set_Motion(0, Slide);
  combo.Set_Motion(1, Lift);
  combo.Set_Frame(0, 2.0f);
  combo.Set_Frame(1, 1.0f);
  combo.Set_Weight(0, 0.5f);
  combo.Set_Weight(1, 0.5f);
  HTreeClass tree = Skel_Copy();
  tree.Update_Pivots_Combo(Matrix3x4(), combo);
  // Lift's rotation key covers frame 0 only: at frame 1 it gives the identity, so the blend is
  // halfway between 20 degrees and none.
  const M arm = Bind(1) * M::T(1, 0, 1) * M::Rz(10);
  Expect_Near(tree.Get_Transform(1), arm, 2e-3, "arm");
  Expect_Near(tree.Get_Transform(3), arm * Bind(2) * Bind(3), 2e-3, "tip");
  EXPECT_TRUE(tree.Get_Visibility(2));  // Slide shows the hand
}

TEST_F(Combo, PivotMapsSelectPivotsButVisibilityStillCounts) {
  HAnimComboClass combo(2);
  combo.Set_Motion(0, Slide);
  combo.Set_Motion(1, Lift);
  combo.Set_Frame(0, 3.0f);
  combo.Set_Frame(1, 3.0f);
  auto* none = new PivotWeightMapClass(4, 0.0f);  // Slide weighs nothing anywhere
  auto* all = new PivotWeightMapClass(4, 1.0f);
  combo.Set_Pivot_Weight_Map(0, none);
  combo.Set_Pivot_Weight_Map(1, all);
  none->Release_Ref();
  all->Release_Ref();
  HTreeClass tree = Skel_Copy();
  tree.Update_Pivots_Combo(Matrix3x4(), combo);
  Expect_Near(tree.Get_Transform(1), Bind(1) * M::T(0, 0, 6), 2e-3, "arm from Lift alone");
  EXPECT_TRUE(tree.Get_Visibility(2));  // Slide shows it, whatever its weight
  // A map made for a shorter tree weighs the pivots it lacks 0.
  auto* shorter = new PivotWeightMapClass(2, 1.0f);
  combo.Set_Pivot_Weight_Map(1, shorter);
  shorter->Release_Ref();
  combo.Set_Weight(0, 0.0f);
  tree.Update_Pivots_Combo(Matrix3x4(), combo);
  Expect_Near(tree.Get_Transform(1), Bind(1) * M::T(0, 0, 6), 2e-3, "arm");
  Expect_Near(tree.Get_Transform(2), Bind(1) * M::T(0, 0, 6) * Bind(2), 2e-3, "hand at its bind offset");
}

TEST_F(Combo, NormalizingWeights) {
  HAnimComboClass combo(3);
  combo.Set_Motion(0, Slide);
  combo.Set_Motion(1, Lift);
  combo.Set_Weight(0, 3.0f);
  combo.Set_Weight(1, 1.0f);
  combo.Set_Weight(2, 5.0f);  // no animation: takes no part
  EXPECT_TRUE(combo.Normalize_Weights());
  EXPECT_FLOAT_EQ(combo.Get_Weight(0), 0.75f);
  EXPECT_FLOAT_EQ(combo.Get_Weight(1), 0.25f);
  EXPECT_FLOAT_EQ(combo.Get_Weight(2), 5.0f);
  combo.Set_Weight(0, 0.50004f);
  combo.Set_Weight(1, 0.5f);
  EXPECT_TRUE(combo.Normalize_Weights());
  EXPECT_FLOAT_EQ(combo.Get_Weight(0), 0.50004f);  // within 0.0001 of 1: left alone

  // One with a map and one without: refused, nothing changes.
  auto* map = new PivotWeightMapClass(4, 2.0f);
  combo.Set_Pivot_Weight_Map(0, map);
  combo.Set_Weight(0, 3.0f);
  EXPECT_FALSE(combo.Normalize_Weights());
  EXPECT_FLOAT_EQ(combo.Get_Weight(0), 3.0f);
  EXPECT_FLOAT_EQ(map->Get(1), 2.0f);

  // Both with maps: per pivot, the root left alone; a shared map is scaled once per entry.
  auto* other = new PivotWeightMapClass(4, 2.0f);
  combo.Set_Pivot_Weight_Map(1, other);
  combo.Set_Weight(0, 1.0f);
  combo.Set_Weight(1, 1.0f);
  EXPECT_TRUE(combo.Normalize_Weights());
  EXPECT_FLOAT_EQ(map->Get(0), 2.0f);
  for (int i = 1; i < 4; ++i) {
    EXPECT_FLOAT_EQ(map->Get(i), 0.5f) << i;
    EXPECT_FLOAT_EQ(other->Get(i), 0.5f) << i;
  }
  combo.Set_Pivot_Weight_Map(1, map);
  EXPECT_TRUE(combo.Normalize_Weights());  // sum 1 per pivot: unchanged
  EXPECT_FLOAT_EQ(map->Get(1), 0.5f);
  map->Set(1, 1.0f);  // sum 2 at pivot 1: the shared map is halved twice
  EXPECT_TRUE(combo.Normalize_Weights());
  EXPECT_FLOAT_EQ(map->Get(1), 0.25f);
  map->Release_Ref();
  other->Release_Ref();
}

TEST_F(Combo, PivotMapsFromAnimationsAndBoneNames) {
  HAnimComboDataClass entry;
  entry.Build_Pivot_Map();
  EXPECT_EQ(entry.Peek_Pivot_Weights(), nullptr);
  entry.Set_Motion(Lift);
  entry.Build_Pivot_Map();
  ASSERT_NE(entry.Peek_Pivot_Weights(), nullptr);
  const float expected[] = {0, 1, 1, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(entry.Peek_Pivot_Weights()->Get(i), expected[i]) << i;

  NamedPivotWeightMapClass named;
  named.Add_Bone_Weight("HAND", 0.2f);
  named.Add_Bone_Weight("hand", 0.7f);
  named.Add_Bone_Weight("Elbow", 0.0f);
  named.Build_For_Tree(*Assets->Get_HTree("Skel"));
  const float weights[] = {1.0f, 1.0f, 0.2f, 1.0f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(named.Get(i), weights[i]) << i;
}

TEST_F(Combo, EntriesComeFromThePoolAndExternalOnesStayTheCallers) {
  const int refs = Slide->Num_Refs();
  HAnimComboDataClass external;
  external.Set_Motion(Slide);
  auto* map = new PivotWeightMapClass(4);
  external.Set_Pivot_Weights(map);
  {
    HAnimComboClass combo(3);
    const int free_before = HAnimComboClass::Pool_Free_Count();
    EXPECT_GE(HAnimComboClass::Pool_Total_Count(), 256);
    combo.Set_Motion(1, Slide);
    combo.Add(&external);
    EXPECT_EQ(combo.Get_Num_Anims(), 4);
    EXPECT_EQ(Slide->Num_Refs(), refs + 2);
    combo.Clear();
    EXPECT_EQ(combo.Get_Num_Anims(), 0);
    EXPECT_EQ(HAnimComboClass::Pool_Free_Count(), free_before + 3);
    EXPECT_EQ(Slide->Num_Refs(), refs + 1);  // the external entry keeps its animation ...
    EXPECT_EQ(map->Num_Refs(), 2);           // ... and its map
    HAnimComboClass again(1);
    EXPECT_EQ(again.Peek_Motion(0), nullptr);  // a recycled entry starts empty
    EXPECT_EQ(again.Get_Weight(0), 1.0f);
    EXPECT_TRUE(again.Remove(again.Peek_Entry(0)));
    EXPECT_FALSE(again.Remove(&external));
  }
  map->Release_Ref();
  // Copy takes references.
  HAnimComboDataClass copy;
  external.Frame = 2.5f;
  copy.Copy(&external);
  EXPECT_EQ(copy.Peek_Motion(), Slide);
  EXPECT_EQ(copy.Frame, 2.5f);
  EXPECT_EQ(Slide->Num_Refs(), refs + 2);
  copy.Copy(nullptr);
  EXPECT_EQ(copy.Peek_Motion(), nullptr);
  EXPECT_EQ(copy.Weight, 1.0f);
  // Indices outside the combo are reported.
  ReportCapture reports;
  HAnimComboClass combo(1);
  combo.Set_Frame(4, 1.0f);
  EXPECT_EQ(combo.Get_Frame(-1), 0.0f);
  EXPECT_EQ(reports.Count(), 2u);
  combo.Set_Frame(0, 3.0f);
  combo.Set_Frame(0, 4.0f);
  EXPECT_EQ(combo.Get_Prev_Frame(0), 3.0f);
}

}  // namespace
