#include "app/Client/world/client_lego.h"

#include <gtest/gtest.h>

#include "app/Client/world/lego_bone_map.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"
#include "lego_fakes.h"

using legotest::BonedRObj;

namespace {

// Asset 10 carries knobs A (bone 1, at x 4) and B (bone 2, at x 10); asset 11 carries C (bone 1).
const char* const LEGO_INI =
    "[BASE-10]\nRadius=2.5\nRadiusAdjust=-0.5\n"
    "[BASE-10/Mount00]\nBoneName=A\nBoneIndex=1\n"
    "[BASE-10/Mount01]\nBoneName=B\nBoneIndex=2\n"
    "[BASE-11]\nRadius=1\n[BASE-11/Mount00]\nBoneName=C\nBoneIndex=1\n"
    // gaps, repeats and bad indexes
    "[BASE-20]\n[BASE-20/Mount00]\nBoneName=X\nBoneIndex=3\n[BASE-20/Mount01]\nBoneName=Y\nBoneIndex=4\n"
    "[BASE-20/Mount03]\nBoneName=Z\nBoneIndex=5\n"
    "[BASE-21]\n[BASE-21/Mount00]\nBoneName=X\nBoneIndex=3\n[BASE-21/Mount01]\nBoneName=X\nBoneIndex=7\n"
    "[BASE-22]\n[BASE-22/Mount00]\nBoneName=X\nBoneIndex=3\n[BASE-22/Mount01]\nBoneName=Y\n"
    "[BASE-22/Mount02]\nBoneName=Z\nBoneIndex=9\n"
    "[BASE-23]\n[BASE-23/Mount00]\nBoneIndex=2\n";

struct LegoTest : ::testing::Test {
  TempFolder Folder;
  std::vector<BonedRObj*> Models;
  void SetUp() override {
    Folder.Write_Text("cbasset.ini", LEGO_INI);
    Shutdown_Lego_Bone_Maps();
    Init_Lego_Bone_Maps("cbasset.ini");
  }
  void TearDown() override {
    for (BonedRObj* m : Models) m->Release_Ref();
    Shutdown_Lego_Bone_Maps();
  }
  BonedRObj* Model(std::vector<std::string> bones, std::vector<float> xs = {}) {
    Models.push_back(new BonedRObj(std::move(bones), std::move(xs)));
    return Models.back();
  }
  LegoRef Piece(const char* place, int asset, BonedRObj* model) {
    return Create_Lego(LegoIdentifier(place), 1, asset, model);
  }
  static ClientLegoImpl* Impl(const LegoRef& p) { return static_cast<ClientLegoImpl*>(p.Peek()); }
};

}  // namespace

TEST_F(LegoTest, BoneMapsReadMountsUpToTheFirstGapOrBadIndex) {
  ReportCapture reports;
  RefPtr<LegoBoneMap> a = Get_Lego_Bone_Map(10);
  EXPECT_FLOAT_EQ(a->Get_Radius(), 2.0f);
  EXPECT_EQ(a->Mount_Count(), 2);
  EXPECT_EQ(a->Find_Mount("B")->BoneIndex, 2);
  EXPECT_EQ(Get_Lego_Bone_Map(10).Peek(), a.Peek());  // built once and shared

  struct Case {
    int asset;
    std::vector<std::pair<const char*, int>> mounts;
    bool reported;
  } cases[] = {
      {20, {{"X", 3}, {"Y", 4}}, false},           // Mount03 after a gap is never read
      {21, {{"X", 7}}, false},                     // the later section with the same name wins
      {22, {{"X", 3}}, true},                      // an absent BoneIndex ends the list
      {23, {{"", 2}}, false},                      // an empty name is kept
      {99, {}, false},                             // no section: defaults
  };
  for (const Case& c : cases) {
    reports.Clear();
    RefPtr<LegoBoneMap> map = Get_Lego_Bone_Map(c.asset);
    EXPECT_EQ(map->Mount_Count(), int(c.mounts.size())) << c.asset;
    for (auto& [name, index] : c.mounts) {
      ASSERT_TRUE(map->Find_Mount(name)) << c.asset << " " << name;
      EXPECT_EQ(map->Find_Mount(name)->BoneIndex, index);
    }
    EXPECT_EQ(reports.Has("bone_index <= 0") || reports.Has("index < 1"), c.reported) << c.asset;
  }
  EXPECT_FLOAT_EQ(Get_Lego_Bone_Map(99)->Get_Radius(), 1.0f);

  // Without a table every map is empty with radius 0, and a held map outlives the shutdown.
  Shutdown_Lego_Bone_Maps();
  EXPECT_EQ(a->Mount_Count(), 2);
  reports.Clear();
  EXPECT_FLOAT_EQ(Get_Lego_Bone_Map(10)->Get_Radius(), 0.0f);
  EXPECT_GT(reports.Count(), 0u);
}

TEST_F(LegoTest, PiecesArrivingInAnyOrderWaitAndAreAdopted) {
  BonedRObj* root_model = Model({"A", "B"}, {4, 10});
  LegoRef root = Create_Lego(LegoIdentifier(), 1, 10, root_model);
  LegoRef ab = Piece("A/C", 11, Model({"C"}));
  root->Add(ab);
  EXPECT_EQ(Impl(root)->Orphan_Count("A"), 1u);
  EXPECT_EQ(root->Find(LegoIdentifier("A/C")).Peek(), ab.Peek());

  LegoRef a = Piece("A", 11, Model({"C"}));
  root->Add(a);
  EXPECT_EQ(Impl(root)->Orphan_Count("A"), 0u);
  EXPECT_EQ(Impl(a)->Child_Count(), 1u);
  EXPECT_EQ(root->Find(LegoIdentifier("A/C")).Peek(), ab.Peek());
  EXPECT_EQ(root_model->Hung.count(Models[2]), 1u);  // A's model hangs on bone 1 of the root
  EXPECT_EQ(root_model->Hung[Models[2]], 1);
  EXPECT_NE(Impl(ab)->Peek_Parent(), nullptr);

  // Removing A leaves A/C waiting at the root; a new A adopts it.
  LegoRef removed = root->Remove(LegoIdentifier("A"));
  EXPECT_EQ(removed.Peek(), a.Peek());
  EXPECT_EQ(Impl(root)->Orphan_Count("A"), 1u);
  EXPECT_EQ(root_model->Hung.count(Models[2]), 0u);
  EXPECT_EQ(Impl(ab)->Peek_Parent(), nullptr);
  LegoRef a2 = Piece("A", 11, Model({"C"}));
  root->Add(a2);
  EXPECT_EQ(Impl(a2)->Child_Count(), 1u);

  // A replacement takes over the descendants of the piece it replaces.
  LegoRef a3 = Piece("A", 11, Model({"C"}));
  root->Add(a3);
  EXPECT_EQ(Impl(a2)->Child_Count(), 0u);
  EXPECT_EQ(Impl(a3)->Child_Count(), 1u);
  EXPECT_EQ(root->Find(LegoIdentifier("A")).Peek(), a3.Peek());

  std::vector<LegoRef> all;
  root->Take_All(all);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].Peek(), ab.Peek());  // descendants before the child
  EXPECT_EQ(all[1].Peek(), a3.Peek());
}

TEST_F(LegoTest, FindAndTransformsReportOutsideIdentifiers) {
  ReportCapture reports;
  BonedRObj* root_model = Model({"A", "B", "Q"}, {4, 10, 7});
  LegoRef root = Create_Lego(LegoIdentifier(), 1, 10, root_model);
  LegoRef a = Piece("A", 11, Model({"C"}));
  root->Add(a);
  EXPECT_FALSE(root->Find(LegoIdentifier()));
  EXPECT_EQ(reports.Count(), 0u);
  EXPECT_FALSE(a->Find(LegoIdentifier("A")));  // its own identifier
  EXPECT_TRUE(reports.Has("split.Is_Invalid()"));
  reports.Clear();
  EXPECT_FALSE(a->Find(LegoIdentifier("B/C")));  // outside the piece
  EXPECT_TRUE(reports.Has("split.Is_Invalid()"));

  // A bone the map does not list: the child is kept and found, not hung, and its place is the bone by name.
  LegoRef q = Piece("Q", 11, Model({"C"}));
  root->Add(q);
  EXPECT_EQ(root->Find(LegoIdentifier("Q")).Peek(), q.Peek());
  EXPECT_EQ(root_model->Hung.count(Models[2]), 0u);
  EXPECT_FLOAT_EQ(root->Get_Transform(LegoIdentifier("Q")).Get_Translation().x, 7.0f);
  EXPECT_FLOAT_EQ(root->Get_Transform(LegoIdentifier("B")).Get_Translation().x, 10.0f);

  // Unknown asset ids build nothing.
  reports.Clear();
  EXPECT_FALSE(Create_Lego(LegoIdentifier("A"), 1, -1, nullptr));
  EXPECT_TRUE(reports.Has("base_asset_id < 0"));
  std::vector<LegoRef> rest;
  root->Take_All(rest);
}

TEST_F(LegoTest, RadiusCoversChildrenAndScaleReachesEveryPieceOnce) {
  BonedRObj* root_model = Model({"A", "B"}, {4, 10});
  LegoRef root = Create_Lego(LegoIdentifier(), 1, 10, root_model);
  EXPECT_FLOAT_EQ(root->Get_Radius(), 2.0f);
  LegoRef a = Piece("A", 11, Model({"C"}));
  root->Add(a);
  EXPECT_FLOAT_EQ(root->Get_Radius(), 5.0f);  // 4 to the knob + 1
  LegoRef b = Piece("B", 11, Model({"C"}, {3}));
  root->Add(b);
  EXPECT_FLOAT_EQ(root->Get_Radius(), 11.0f);
  LegoRef b_child = Piece("B/C", 11, Model({"C"}));
  root->Add(b_child);
  EXPECT_FLOAT_EQ(b->Get_Radius(), 4.0f);  // the child's radius propagates upward
  EXPECT_FLOAT_EQ(root->Get_Radius(), 14.0f);
  root->Remove(LegoIdentifier("B"));
  EXPECT_FLOAT_EQ(root->Get_Radius(), 5.0f);  // a removed child no longer counts

  root->Set_Scale(1.0f);
  EXPECT_FLOAT_EQ(a->Get_Scale(), 1.0f);
  root->Set_Scale(2.0f);
  EXPECT_FLOAT_EQ(a->Get_Scale(), 2.0f);
  std::vector<LegoRef> rest;
  root->Take_All(rest);
}

TEST_F(LegoTest, NewAssetRehangsChildrenOnTheNewKnobs) {
  BonedRObj* first = Model({"A", "B"}, {4, 10});
  BonedRObj* second = Model({"B", "A"}, {1, 2});
  LegoRef root = Create_Lego(LegoIdentifier(), 1, 10, first);
  LegoRef a = Piece("A", 11, Model({"C"}));
  root->Add(a);
  root->Set_Asset(10, second);
  EXPECT_EQ(first->Hung.size(), 0u);
  EXPECT_EQ(second->Hung.size(), 1u);
  // A new asset on a child re-sets the parent's knob bone.
  first->Log.clear();
  second->Log.clear();
  a->Set_Asset(11, Models[2]);
  EXPECT_EQ(second->Log, (std::vector<std::string>{"release 1", "take 1", "set 1"}));
  std::vector<LegoRef> rest;
  root->Take_All(rest);
}
