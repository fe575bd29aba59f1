// Morph animations: poses of a raw pose animation blended by keys, read from chunks or built.

#include <gtest/gtest.h>

#include "anim_fixtures.h"
#include "engine/models/hmorph.h"
#include "tests/support/report_capture.h"

namespace {

using namespace animtest;

// "Skel.Poses": 5 pose frames; in pose k the Arm stands at x = 10 k, the Hand at y = k.
void Write_Poses(ChunkWriterClass& w) {
  Write_Raw(w, Raw_Header(0x30000, "Poses", "Skel", 5, 30),
            {{0x202, Raw_Channel(0, 4, 1, 0, 1, {0, 10, 20, 30, 40})},
             {0x202, Raw_Channel(0, 4, 1, 1, 2, {0, 1, 2, 3, 4})}});
}

class MorphAnim : public AnimAssets {};

TEST_F(MorphAnim, KeysBlendPoseFrames) {
  Load([](ChunkWriterClass& w) {
    Write_Poses(w);
    // Channel 0: keys (0, 0) and (10, 4); channel 1: the single key (0, 2). Arm follows 0, Hand 1.
    Write_Morph(w, Morph_Header("Face", "Skel", 10, 30.0f, 2),
                {{"Skel.Poses", {{0, 0}, {10, 4}}}, {"Skel.Poses", {{0, 2}}}}, {0, 0, 1, 0});
  });
  HAnimClass* anim = Anim("Skel.Face");
  ASSERT_NE(anim, nullptr);
  EXPECT_STREQ(anim->Get_Tree_Name(), "Skel");
  EXPECT_EQ(anim->Get_Frame_Count(), 10);
  struct Case {
    float frame;
    float arm_x;
  };
  const Case cases[] = {{5, 20}, {2.5f, 10}, {10, 40}, {12, 40}, {-1, 0}, {0, 0}};
  for (const Case& c : cases) {
    Vector3 t;
    anim->Get_Translation(t, 1, c.frame);
    EXPECT_FLOAT_EQ(t.x, c.arm_x) << c.frame;
    anim->Get_Translation(t, 2, c.frame);
    EXPECT_FLOAT_EQ(t.y, 2.0f) << c.frame;  // the single key holds everywhere
    EXPECT_TRUE(anim->Get_Visibility(3, c.frame));
  }
  HTreeClass tree = Skel_Copy();
  tree.Update_Pivots_Animated(Matrix3x4(), *anim, 5.0f);
  Expect_Near(tree.Get_Transform(2), Bind(1) * M::T(20, 0, 0) * Bind(2) * M::T(0, 2, 0), 1e-4, "hand");
}

TEST_F(MorphAnim, BuiltFromPoseAnimations) {
  Load([](ChunkWriterClass& w) {
    Write_Poses(w);
    Write_Raw(w, Raw_Header(0x30000, "Arm", "Skel", 2, 30), {{0x202, Raw_Channel(0, 1, 1, 0, 1, {5, 6})}});
    Write_Raw(w, Raw_Header(0x30000, "None", "Skel", 2, 30), {});
  });
  HAnimClass* poses[3] = {Assets->Get_HAnim("Skel.Poses"), Assets->Get_HAnim("Skel.Arm"),
                          Assets->Get_HAnim("Skel.None")};
  auto* morph = new HMorphAnimClass;
  ASSERT_EQ(morph->Create(3, poses), 0);
  // Pivot 1 moves in the first two: the last one wins; pivot 2 only in the first.
  EXPECT_EQ(morph->Get_Pivot_Channel(1), 1);
  EXPECT_EQ(morph->Get_Pivot_Channel(2), 0);
  EXPECT_EQ(morph->Get_Pivot_Channel(3), 0);
  EXPECT_EQ(morph->Get_Pivot_Count(), 4);
  morph->Add_Key(1, 0, 0);
  morph->Add_Key(1, 30, 1);
  EXPECT_EQ(morph->Get_Frame_Count(), 30);
  morph->Add_Key(1, 5, 1);  // out of order: the count stays
  EXPECT_EQ(morph->Get_Frame_Count(), 30);
  Vector3 t;
  morph->Get_Translation(t, 2, 3.0f);  // channel 0 has no keys: no motion
  EXPECT_EQ(t.y, 0.0f);
  morph->Clear_Keys();
  EXPECT_EQ(morph->Get_Frame_Count(), 0);
  morph->Add_Key(1, 0, 0);
  morph->Add_Key(1, 10, 1);
  morph->Get_Translation(t, 1, 5.0f);
  EXPECT_FLOAT_EQ(t.x, 5.5f);
  {
    ReportCapture reports;
    morph->Add_Key(7, 0, 0);  // no such channel
    EXPECT_GT(reports.Count(), 0u);
  }
  const int refs = poses[0]->Num_Refs();
  morph->Release_Ref();  // the morph gives back the references it took over
  EXPECT_EQ(Anim("Skel.Poses")->Num_Refs(), refs - 1);
  HMorphAnimClass empty;
  EXPECT_EQ(empty.Create(2, nullptr), 1);
}

TEST_F(MorphAnim, MalformedChunksAreRefusedOrMadeSafe) {
  ReportCapture reports;
  Load([](ChunkWriterClass& w) {
    Write_Poses(w);
    // Claims a million channels.
    Write_Morph(w, Morph_Header("Huge", "Skel", 10, 30.0f, 1000000), {{"Skel.Poses", {{0, 1}}}}, {});
    // One channel but three channel chunks, pivot channels beyond the channels and the pivots, and a
    // pose animation nobody has on the second.
    Write_Morph(w, Morph_Header("Extra", "Skel", 10, 30.0f, 2),
                {{"Skel.Poses", {{0, 3}}}, {"Skel.Missing", {{0, 1}}}, {"Skel.Poses", {{0, 4}}}},
                {0, 5, 1, 0, 1, 1, 1, 1});
    Write_Morph(w, Morph_Header("NoTree", "Nobody", 10, 30.0f, 1), {}, {});
  });
  EXPECT_EQ(Anim("Skel.Huge"), nullptr);
  EXPECT_EQ(Anim("Nobody.NoTree"), nullptr);
  auto* extra = static_cast<HMorphAnimClass*>(Anim("Skel.Extra"));
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->Get_Num_Channels(), 2);
  EXPECT_EQ(extra->Get_Pivot_Channel(1), 0);  // 5 names no channel
  EXPECT_EQ(extra->Get_Pivot_Channel(2), 1);
  EXPECT_EQ(extra->Peek_Pose(1), nullptr);
  Vector3 t;
  extra->Get_Translation(t, 1, 4.0f);
  EXPECT_FLOAT_EQ(t.x, 30.0f);
  extra->Get_Translation(t, 2, 4.0f);  // its pose animation is missing: no motion
  EXPECT_EQ(t.y, 0.0f);
  Quaternion q;
  extra->Get_Orientation(q, 2, 4.0f);
  EXPECT_EQ(q, Quaternion(0, 0, 0, 1));
  extra->Get_Translation(t, 40, 4.0f);
  EXPECT_EQ(t.x, 0.0f);
  EXPECT_TRUE(reports.Contains("do not fit the chunk"));
  EXPECT_TRUE(reports.Contains("no pose animation Skel.Missing"));
  EXPECT_TRUE(reports.Contains("beyond the 2 channels"));
  EXPECT_TRUE(reports.Contains("8 pivot channels for 4 pivots"));
}

TEST(MorphKeys, SearchFindsTheKeyAtOrBeforeTheFrame) {
  MorphKeyListClass keys;
  for (uint32_t f : {0u, 4u, 9u, 20u, 21u}) keys.Add({f, f * 2});
  const std::pair<float, int> cases[] = {{0, 0}, {3.9f, 0}, {4, 1}, {8, 1}, {9, 2}, {20.5f, 3}, {21, 4}, {99, 4}};
  for (const auto& [frame, key] : cases) {
    EXPECT_EQ(keys.Search_Key(frame), key) << frame;
    EXPECT_EQ(keys.Find_Key(frame), key) << frame;
  }
  // Backwards through the cache too.
  for (auto it = std::rbegin(cases); it != std::rend(cases); ++it) EXPECT_EQ(keys.Find_Key(it->first), it->second);
  uint32_t p0, p1;
  float t;
  keys.Get_Poses(6.5f, p0, p1, t);
  EXPECT_EQ(p0, 8u);
  EXPECT_EQ(p1, 18u);
  EXPECT_FLOAT_EQ(t, 0.5f);
  MorphKeyListClass late;  // a single key after frame 0
  late.Add({5, 3});
  late.Get_Poses(2.0f, p0, p1, t);
  EXPECT_EQ(p0, 3u);
  EXPECT_EQ(p1, 3u);
}

}  // namespace
