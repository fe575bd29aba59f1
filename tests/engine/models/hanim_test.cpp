// Raw animations read from written chunks, and the tree posed by one or two of them.

#include <gtest/gtest.h>

#include <cmath>

#include "anim_fixtures.h"
#include "engine/models/hanim.h"
#include "engine/models/htree.h"
#include "tests/support/report_capture.h"

namespace {

using namespace animtest;

// Rz(10 k degrees) as x, y, z, w.
std::vector<float> Quats(int frames, double step_degrees) {
  // A quaternion holds the sine and cosine of half the angle, hence the division by 360 instead of
  // 180: for k = 3 and a step of 10 degrees, a is 15 degrees in radians and the rotation is 30
  // degrees.
  std::vector<float> q;
  for (int k = 0; k < frames; ++k) {
    const double a = k * step_degrees * M_PI / 360.0;
    q.insert(q.end(), {0.0f, 0.0f, float(std::sin(a)), float(std::cos(a))});
  }
  return q;
}

// Each value equals its frame number, so a sampled translation tells directly which keys were used
// and how they were blended.
std::vector<float> Ramp(int frames) {
  std::vector<float> v;
  for (int k = 0; k < frames; ++k) v.push_back(float(k));
  return v;
}

// "Skel.Wave": 10 frames; Arm slides along x by the frame number and turns 10 degrees per frame about
// z; Hand is hidden at frames 1 and 3.
void Write_Wave(ChunkWriterClass& w, uint32_t version = 0x30000, uint16_t arm = 1, uint16_t hand = 2) {
  // Raw_Channel takes first frame, last frame, values per frame, type and pivot; type 0 is x and
  // type 6 the quaternion. The bits 0x05 are read from the lowest up, so frames 0 and 2 are
  // visible and 1 and 3 hidden; the 1 before them is the answer outside frames 0 to 3. The version
  // and pivot parameters let a test write the same motion with the older pivot numbering.
  Write_Raw(w, Raw_Header(version, "Wave", "Skel", 10, 30),
            {{0x202, Raw_Channel(0, 9, 1, 0, arm, Ramp(10))},
             {0x202, Raw_Channel(0, 9, 4, 6, arm, Quats(10, 10))},
             {0x203, Raw_Bits(0, 3, 0, hand, 1, {0x05})}});
}

class RawAnim : public AnimAssets {};

TEST_F(RawAnim, PosesTheTreeAtWholeAndFractionalFrames) {
  Load([](ChunkWriterClass& w) { Write_Wave(w); });
  HAnimClass* wave = Anim("Skel.Wave");
  ASSERT_NE(wave, nullptr);
  EXPECT_STREQ(wave->Get_Tree_Name(), "Skel");
  EXPECT_EQ(wave->Get_Frame_Count(), 10);
  // The duration counts all 10 frames, not the 9 steps between them, which fits the blend from the
  // last frame back to the first.
  EXPECT_FLOAT_EQ(wave->Get_Duration(), 10.0f / 30.0f);
  // This is the pivot count of the tree, although only pivots 1 and 2 have channels.
  EXPECT_EQ(wave->Get_Pivot_Count(), 4);

  const M root = M::T(0, 0, 5) * M::Rz(30);
  Matrix3x4 root_m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) root_m[i][j] = float(root.m[i][j]);

  // The x offset and turn the arm should have at a frame. At 9.5 keys 9 and 0 are mixed evenly: x
  // is (9 + 0) / 2 = 4.5 and the turn (90 + 0) / 2 = 45 degrees.
  struct Case {
    float frame;
    double x;
    double degrees;
  };
  // 3.5 takes key 3 and blends halfway to 4; 9.5 blends the last frame toward the first.
  const Case cases[] = {{3.0f, 3, 30}, {3.5f, 3.5, 35}, {9.5f, 4.5, 45}, {0.25f, 0.25, 2.5}};
  HTreeClass tree = Skel_Copy();
  for (const Case& c : cases) {
    tree.Update_Pivots_Animated(root_m, *wave, c.frame);
    // The order matters: the slide happens in the bind frame and the turn comes after it, so the
    // arm moves along the unturned axis. Hand and tip have no motion of their own and only add
    // their bind offsets.
    const M arm = root * Bind(1) * M::T(c.x, 0, 0) * M::Rz(c.degrees);
    const std::string what = "frame " + std::to_string(c.frame);
    Expect_Near(tree.Get_Transform(1), arm, 2e-3, what + " arm");
    Expect_Near(tree.Get_Transform(2), arm * Bind(2), 2e-3, what + " hand");
    Expect_Near(tree.Get_Transform(3), arm * Bind(2) * Bind(3), 2e-3, what + " tip");
    // The animated form of Evaluate_Pivot gives the same without touching the pose.
    Matrix3x4 tip;
    ASSERT_TRUE(tree.Evaluate_Pivot(wave, 3, c.frame, root_m, tip));
    Expect_Near(tip, arm * Bind(2) * Bind(3), 2e-3, what + " evaluated tip");
  }
}

TEST_F(RawAnim, VisibilityBitsAndChannelRanges) {
  Load([](ChunkWriterClass& w) {
    Write_Wave(w);
    // X covering frames 5..7 only, and a quaternion covering frame 4 only.
    Write_Raw(w, Raw_Header(0x30000, "Part", "Skel", 10, 30),
              {{0x202, Raw_Channel(5, 7, 1, 0, 3, {50, 60, 70})},
               {0x202, Raw_Channel(4, 4, 4, 6, 3, {0, 0, S, S})}});
  });
  HAnimClass* wave = Anim("Skel.Wave");
  ASSERT_NE(wave, nullptr);
  // Frames 0 to 3 come from the bits; frames 4 and 5 lie past the channel and take its default,
  // visible.
  const bool expected[] = {true, false, true, false, true, true};
  for (int f = 0; f < 6; ++f) EXPECT_EQ(wave->Get_Visibility(2, float(f)), expected[f]) << f;
  EXPECT_TRUE(wave->Get_Visibility(1, 1.0f));  // no bit channel

  HAnimClass* part = Anim("Skel.Part");
  ASSERT_NE(part, nullptr);
  Vector3 t;
  // Frame 2 lies before the channel's first frame, so the translation is zero, not the first key
  // held. At frame 6 the key index is 6 - 5 = 1, which gives 60.
  part->Get_Translation(t, 3, 2.0f);
  EXPECT_EQ(t.x, 0.0f);
  part->Get_Translation(t, 3, 6.0f);
  EXPECT_EQ(t.x, 60.0f);
  Quaternion q;
  // A rotation channel outside its range gives the identity in the same way. The comparisons are
  // exact, so a whole frame must return its key unchanged.
  part->Get_Orientation(q, 3, 2.0f);
  EXPECT_EQ(q, Quaternion(0, 0, 0, 1));
  part->Get_Orientation(q, 3, 4.0f);
  EXPECT_EQ(q, Quaternion(0, 0, S, S));
  EXPECT_TRUE(part->Has_X_Channel(3));
  EXPECT_FALSE(part->Has_Y_Channel(3));
  EXPECT_FALSE(part->Has_Pivot_Motion(1));
  // Pivots outside the animation do not move.
  part->Get_Translation(t, 99, 6.0f);
  EXPECT_EQ(t.x, 0.0f);
  EXPECT_TRUE(part->Get_Visibility(-1, 0.0f));
}

TEST_F(RawAnim, OldFilesCountPivotsWithoutTheRoot) {
  // File pivot 0 is tree pivot 1.
  Load([](ChunkWriterClass& w) { Write_Wave(w, 0x20000, 0, 1); });
  // Loading has to add one to the stored pivots: arm 0 becomes tree pivot 1 and hand 1 becomes
  // tree pivot 2, while the root gets no channel.
  HAnimClass* wave = Anim("Skel.Wave");
  ASSERT_NE(wave, nullptr);
  EXPECT_TRUE(wave->Has_X_Channel(1));
  EXPECT_FALSE(wave->Has_X_Channel(0));
  EXPECT_FALSE(wave->Get_Visibility(2, 1.0f));
}

TEST_F(RawAnim, BlendsMixTranslationsRotationsAndVisibility) {
  Load([](ChunkWriterClass& w) { Write_Wave(w); });
  HTreeClass tree = Skel_Copy();
  HAnimClass* wave = Anim("Skel.Wave");
  ASSERT_NE(wave, nullptr);
  // Blend with itself at different frames: p = 0 gives the first, p = 1 the second.
  tree.Update_Pivots_Blended(Matrix3x4(), *wave, 2.0f, *wave, 5.0f, 0.0f);
  Expect_Near(tree.Get_Transform(1), Bind(1) * M::T(2, 0, 0) * M::Rz(20), 2e-3, "p = 0");
  tree.Update_Pivots_Blended(Matrix3x4(), *wave, 2.0f, *wave, 5.0f, 1.0f);
  Expect_Near(tree.Get_Transform(1), Bind(1) * M::T(5, 0, 0) * M::Rz(50), 2e-3, "p = 1");
  // Halfway between frames 2 and 6 the slide is 2 + 0.5 * (6 - 2) = 4 and the turn 20 + 0.5 * (60
  // - 20) = 40 degrees.
  tree.Update_Pivots_Blended(Matrix3x4(), *wave, 2.0f, *wave, 6.0f, 0.5f);
  Expect_Near(tree.Get_Transform(1), Bind(1) * M::T(4, 0, 0) * M::Rz(40), 2e-3, "p = 0.5");
  // Frame 1 hides the hand, frame 2 shows it: either shows it in a blend.
  tree.Update_Pivots_Blended(Matrix3x4(), *wave, 1.0f, *wave, 2.0f, 0.0f);
  // Visibility ignores the blend weight: with p = 0 the second animation adds no motion, yet it
  // still shows the hand. Only when both hide it, as at frames 1 and 3, is it hidden.
  EXPECT_TRUE(tree.Get_Visibility(2));
  tree.Update_Pivots_Blended(Matrix3x4(), *wave, 1.0f, *wave, 3.0f, 0.5f);
  EXPECT_FALSE(tree.Get_Visibility(2));
}

// An animation made for one tree poses another, with pivots matched by index. Pivots 2 and 3 have
// no counterpart in the animation, so they must follow the arm by their own bind offsets.
TEST_F(RawAnim, PivotsBeyondTheAnimationKeepTheirBindOffsets) {
  Load([](ChunkWriterClass& w) {
    treetest::Write_Tree(w, 0x30000, "Two", {{"Root", 0xFFFFFFFFu}, {"Arm", 0, {1, 0, 0}}});
    Write_Raw(w, Raw_Header(0x30000, "Slide", "Two", 4, 30), {{0x202, Raw_Channel(0, 3, 1, 0, 1, {7, 7, 7, 7})}});
  });
  HAnimClass* slide = Anim("Two.Slide");
  ASSERT_NE(slide, nullptr);
  HTreeClass tree = Skel_Copy();  // four pivots; the animation covers two
  tree.Update_Pivots_Animated(Matrix3x4(), *slide, 1.0f);
  const M arm = Bind(1) * M::T(7, 0, 0);
  Expect_Near(tree.Get_Transform(1), arm, 1e-5, "arm");
  Expect_Near(tree.Get_Transform(2), arm * Bind(2), 1e-5, "hand");
  Expect_Near(tree.Get_Transform(3), arm * Bind(2) * Bind(3), 1e-5, "tip");
}

TEST_F(RawAnim, ScaledTreesScaleTheAnimatedTranslations) {
  Load([](ChunkWriterClass& w) { Write_Wave(w); });
  HTreeClass tree = Skel_Copy();
  tree.Scale(2.0f);
  tree.Update_Pivots_Animated(Matrix3x4(), *Anim("Skel.Wave"), 3.0f);
  // Both the bind offset (1 to 2) and the animated slide (3 to 6) are doubled; the rotation of 30
  // degrees is not affected.
  Expect_Near(tree.Get_Transform(1), M::T(2, 0, 0) * M::T(6, 0, 0) * M::Rz(30), 2e-3, "arm");
}

TEST_F(RawAnim, ControlledPivotsEndWithTheirControl) {
  Load([](ChunkWriterClass& w) { Write_Wave(w); });
  HTreeClass tree = Skel_Copy();
  // Control is taken before the transform is set. The controlled matrix multiplies after the
  // hand's bind offset, so the 4 along z is measured in the hand's own frame, which the animated
  // arm still carries along.
  tree.Take_Bone_Control(2);
  tree.Set_Controlled_Bone_Transform(2, Matrix3x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 4), false);
  tree.Update_Pivots_Animated(Matrix3x4(), *Anim("Skel.Wave"), 1.0f);  // frame 1 hides the hand ...
  EXPECT_TRUE(tree.Get_Visibility(2));                                 // ... but control shows it
  Expect_Near(tree.Get_Transform(2), Bind(1) * M::T(1, 0, 0) * M::Rz(10) * Bind(2) * M::T(0, 0, 4), 2e-3, "hand");
}

// Each malformed file: whether the animation loads, and whether pivot 1 still has its X channel.
TEST_F(RawAnim, MalformedChunksAreRefusedOrDropped) {
  struct Case {
    const char* what;
    std::function<void(ChunkWriterClass&)> write;
    bool loads;
    bool has_x;
  };
  // Puts a good x channel on pivot 1 ahead of the channels under test, so a case can tell a
  // dropped channel from a refused file. The returned function holds its own copy of them, because
  // it runs later, in the loop.
  auto with = [](std::vector<RawChannel> extra) {
    return [extra](ChunkWriterClass& w) {
      std::vector<RawChannel> channels = {{0x202, Raw_Channel(0, 1, 1, 0, 1, {1, 2})}};
      channels.insert(channels.end(), extra.begin(), extra.end());
      Write_Raw(w, Raw_Header(0x30000, "Bad", "Skel", 2, 30), channels);
    };
  };
  Bytes cut = Raw_Channel(0, 9, 1, 1, 1, Ramp(10));
  // The header still promises ten values, but the last float is gone.
  cut.resize(cut.size() - 4);
  Bytes longer = Raw_Channel(0, 1, 1, 1, 1, {1, 2});
  longer.insert(longer.end(), 9, 0xAB);
  // Frames 0 to 20 need 21 bits, which round up to 3 bytes.
  Bytes bits_cut = Raw_Bits(0, 20, 0, 1, 1, {0xFF, 0xFF});  // needs 3 bytes
  const Case cases[] = {
      {"well formed", with({}), true, true},
      {"a channel cut short", with({{0x202, cut}}), false, false},
      {"bytes after the data", with({{0x202, longer}}), true, true},
      {"last frame before the first", with({{0x202, Raw_Channel(5, 4, 1, 1, 1, {1})}}), false, false},
      {"five values per frame", with({{0x202, Raw_Channel(0, 0, 5, 1, 1, {1, 2, 3, 4, 5})}}), false, false},
      {"a quaternion of one value", with({{0x202, Raw_Channel(0, 1, 1, 6, 1, {1, 2})}}), true, true},
      {"an x channel of four values", with({{0x202, Raw_Channel(0, 0, 4, 1, 2, {1, 2, 3, 4})}}), true, true},
      {"a pivot beyond the tree", with({{0x202, Raw_Channel(0, 1, 1, 1, 40, {1, 2})}}), true, true},
      {"an unused type", with({{0x202, Raw_Channel(0, 1, 1, 9, 1, {1, 2})}}), true, true},
      {"a bit channel cut short", with({{0x203, bits_cut}}), false, false},
      {"a header chunk of another id",
       [](ChunkWriterClass& w) {
         w.Begin_Chunk(0x200);
         Chunk(w, 0x202, Raw_Header(0x30000, "Bad", "Skel", 2, 30));
         w.End_Chunk();
       },
       false, false},
      {"a tree nobody has",
       [](ChunkWriterClass& w) { Write_Raw(w, Raw_Header(0x30000, "Bad", "Nobody", 2, 30), {}); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case uses the name Skel.Bad, so an animation left from the case before could answer
    // the lookup in place of the new one.
    Assets->Free_Assets();
    ReportCapture reports;
    Load(c.write);
    HAnimClass* anim = Anim("Skel.Bad");
    ASSERT_EQ(anim != nullptr, c.loads);
    if (anim) {
      EXPECT_EQ(anim->Has_X_Channel(1), c.has_x);
      // The one-value quaternion aims at pivot 1 and the four-value channel, of type 1, at y of
      // pivot 2. Neither may leave a channel behind, although the animation itself loads.
      EXPECT_FALSE(anim->Has_Rotation_Channel(1));
      EXPECT_FALSE(anim->Has_Y_Channel(2));
    }
  }
}

TEST_F(RawAnim, TheStoreSharesAnimationsByFullName) {
  Load([](ChunkWriterClass& w) {
    Write_Wave(w);
    Write_Raw(w, Raw_Header(0x30000, "Wave", "Skel", 3, 30), {});  // the same name again: dropped
  });
  // The lookup ignores case. Ten frames rather than three show that the first animation of a name
  // wins.
  HAnimClass* a = Assets->Get_HAnim("skel.wave");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Get_Frame_Count(), 10);
  // One reference belongs to the store and one to this caller, who has to release it.
  EXPECT_EQ(a->Num_Refs(), 2);
  a->Release_Ref();
  EXPECT_EQ(Assets->Anim_Manager().Count(), 1);
}

TEST(RawAnimKeys, KeyIndexRoundsTowardTheWholePart) {
  // A fractional frame is cut to its key, NaN gives key 0, and huge values stop at 2^30 in either
  // direction, which keeps the conversion to int within range.
  EXPECT_EQ(Frame_To_Key(3.9f), 3);
  EXPECT_EQ(Frame_To_Key(std::nanf("")), 0);
  EXPECT_EQ(Frame_To_Key(1e20f), 1 << 30);
  EXPECT_EQ(Clamp_Frame(-1e20f), -1073741824.0f);
}

}  // namespace
