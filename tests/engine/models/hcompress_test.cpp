// Compressed animations: time-coded and delta channels read from written chunks.

#include <gtest/gtest.h>

#include <cmath>

#include "anim_fixtures.h"
#include "engine/models/hcompress.h"
#include "tests/support/report_capture.h"

namespace {

using namespace animtest;

class CompressedAnim : public AnimAssets {};

TEST_F(CompressedAnim, TimeCodedKeysInterpolateHoldAndStep) {
  Load([](ChunkWriterClass& w) {
    Write_Compressed(w, Compressed_Header("Keys", "Skel", 30, 15, 0),
                     {// x: 0 at 0, 10 at 10, then steps to 0 at 20
                      {0x282, Timecoded_Channel(1, 0, 1, {{0, {0}}, {10, {10}}, {20, {0}, true}})},
                      // y: 0 at 10 ... 20 at 30 (the first key later than frame 0)
                      {0x282, Timecoded_Channel(1, 1, 1, {{10, {0}}, {30, {20}}})},
                      {0x283, Bit_Keys(2, 0, {{0, true}, {5, false}})}});
  });
  HAnimClass* anim = Anim("Skel.Keys");
  ASSERT_NE(anim, nullptr);
  EXPECT_FLOAT_EQ(anim->Get_Frame_Rate(), 15.0f);
  // 30 frames at 15 per second.
  EXPECT_FLOAT_EQ(anim->Get_Duration(), 2.0f);
  // The expected x and y at a frame. At 15, x still holds 10 because the key at 20 is a step,
  // while y is 20 * (15 - 10) / 20 = 5. Before the first key and after the last, the nearest key's
  // value holds.
  struct Case {
    float frame;
    float x;
    float y;
  };
  // Frame 10.5 blends keys 10 and 30 of y with t = 0.025 (the float frame, not the whole one).
  const Case cases[] = {{5, 5, 0},   {15, 10, 5}, {20, 0, 10},       {25, 0, 15}, {3, 3, 0},
                        {50, 0, 20}, {4, 4, 0},   {10.5f, 10, 0.5f}, {0, 0, 0},   {-3, 0, 0}};
  // The frames jump forward and back on purpose: the keys found for one query must not affect the
  // next.
  for (const Case& c : cases) {
    Vector3 t;
    anim->Get_Translation(t, 1, c.frame);
    EXPECT_FLOAT_EQ(t.x, c.x) << c.frame;
    EXPECT_FLOAT_EQ(t.y, c.y) << c.frame;
    EXPECT_EQ(t.z, 0.0f);
  }
  // The key at frame 5 hides the pivot, and this holds for the later frames, which have no key of
  // their own.
  for (int f = 0; f < 9; ++f) EXPECT_EQ(anim->Get_Visibility(2, float(f)), f < 5) << f;
  EXPECT_TRUE(anim->Get_Visibility(2, 0.0f));  // going back
  EXPECT_TRUE(anim->Has_Visibility_Channel(2));
  EXPECT_FALSE(anim->Has_Rotation_Channel(1));
}

TEST_F(CompressedAnim, TimeCodedQuaternionsPoseTheTree) {
  // Half of 40 degrees in radians, as a quaternion needs it.
  const double a40 = 40 * M_PI / 360.0;
  Load([a40](ChunkWriterClass& w) {
    Write_Compressed(w, Compressed_Header("Turn", "Skel", 11, 30, 0),
                     {{0x282, Timecoded_Channel(1, 6, 4,
                                                {{0, {0, 0, 0, 1}}, {10, {0, 0, float(std::sin(a40)), float(std::cos(a40))}}})},
                      {0x282, Timecoded_Channel(1, 2, 1, {{0, {0}}, {10, {4}}})}});
  });
  HAnimClass* anim = Anim("Skel.Turn");
  ASSERT_NE(anim, nullptr);
  HTreeClass tree = Skel_Copy();
  // Frame 5 is midway between the keys at 0 and 10, so z is 4 / 2 = 2 and the turn 40 / 2 = 20
  // degrees.
  tree.Update_Pivots_Animated(Matrix3x4(), *anim, 5.0f);
  const M arm = Bind(1) * M::T(0, 0, 2) * M::Rz(20);
  Expect_Near(tree.Get_Transform(1), arm, 2e-3, "arm");
  Expect_Near(tree.Get_Transform(3), arm * Bind(2) * Bind(3), 2e-3, "tip");
}

TEST_F(CompressedAnim, DeltaChannelsSumTheirSteps) {
  // Filter 8 is 1.0: deltas 1, 1, -1, then -8 (nibble 0x8); a second block of +2 steps.
  std::vector<int> first = {1, 1, -1, -8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // A block holds 16 steps and frame 0 is the start value, so two blocks cover 1 + 2 * 16 = 33
  // frames.
  std::vector<int> second(16, 2);
  Load([&](ChunkWriterClass& w) {
    Write_Compressed(w, Compressed_Header("Delta", "Skel", 33, 30, 1),
                     {{0x282, Delta_Channel(1, 0, 1, 33, 1.0f, {0}, {{{8, first}}, {{8, second}}})},
                      // Filter 16 + 120 (1 - sin 45 degrees) times scale 2.
                      {0x282, Delta_Channel(1, 1, 1, 2, 2.0f, {1}, {{{136, {3}}}})}});
  });
  HAnimClass* anim = Anim("Skel.Delta");
  ASSERT_NE(anim, nullptr);
  // Each frame adds delta * filter * scale to the one before; with both factors 1.0 the deltas add
  // up directly: 0, 1, 2, 1, then 1 - 8 = -7, which stays while the deltas are 0.
  const float expected[] = {0, 1, 2, 1, -7, -7};
  for (int f = 0; f < 6; ++f) {
    Vector3 t;
    anim->Get_Translation(t, 1, float(f));
    EXPECT_FLOAT_EQ(t.x, expected[f]) << f;
  }
  Vector3 t;
  // The first block ends at frame 16 with -7, and four steps of 2 bring frame 20 to 1.
  anim->Get_Translation(t, 1, 20.0f);  // block 2: frames 17 .. 20 add 2 each
  EXPECT_FLOAT_EQ(t.x, -7 + 4 * 2);
  // Fractional frames blend the summed values: halfway between 2 at frame 2 and 1 at frame 3.
  anim->Get_Translation(t, 1, 2.5f);
  EXPECT_FLOAT_EQ(t.x, 1.5f);
  anim->Get_Translation(t, 1, 500.0f);  // past the end: the last frame (32)
  EXPECT_FLOAT_EQ(t.x, -7 + 16 * 2);
  // Table entry 136 is 120 places into the sine part: 120 / 240 of 90 degrees is 45 degrees, so
  // the filter is about 0.2929. The single step of 3 at scale 2 then takes y from 1 to about
  // 2.757.
  const float filter = 1.0f - std::sin(120.0f * 0.0041666669f * 90.0f * 0.017453293f);
  anim->Get_Translation(t, 1, 1.0f);
  EXPECT_NEAR(t.y, 1 + filter * 2.0f * 3, 1e-6);
  EXPECT_NEAR(filter, 1 - std::sqrt(0.5), 1e-6);
}

TEST_F(CompressedAnim, DeltaQuaternionsGiveTheSameValuesInAnyOrder) {
  std::vector<std::vector<DeltaBlock>> blocks;
  // Three blocks give 48 steps, enough for the 44 that 45 frames need. Each of the four components
  // has its own filter, 5 to 8, and its own deltas from -7 to 7, so mixing up components or blocks
  // would change the result.
  for (int b = 0; b < 3; ++b) {
    std::vector<DeltaBlock> per;
    for (int k = 0; k < 4; ++k) {
      std::vector<int> d;
      for (int i = 0; i < 16; ++i) d.push_back(((i * 7 + k * 3 + b) % 15) - 7);
      per.push_back({uint8_t(5 + k), d});
    }
    blocks.push_back(per);
  }
  // A freshly loaded animation, asked the frames first, then frame 40.
  auto value_after = [&](const std::vector<float>& before) {
    // Loading afresh clears whatever the decoder kept from earlier queries, so only the frames in
    // before can influence the answer.
    Assets->Free_Assets();
    Load([&](ChunkWriterClass& w) {
      Write_Compressed(w, Compressed_Header("Spin", "Skel", 45, 30, 1),
                       {{0x282, Delta_Channel(2, 6, 4, 45, 0.5f, {0, 0, 0.1f, 0.99f}, blocks)}});
    });
    HAnimClass* anim = Anim("Skel.Spin");
    Quaternion q;
    for (float f : before) anim->Get_Orientation(q, 2, f);
    anim->Get_Orientation(q, 2, 40.0f);
    return q;
  };
  std::vector<float> in_order;
  for (int f = 0; f <= 39; ++f) in_order.push_back(float(f));
  // The reference value is decoded with no earlier query. The comparisons with it are exact, so
  // each path, forward, within the block or back, has to add the same floats in the same order.
  const Quaternion direct = value_after({});
  EXPECT_EQ(direct, value_after(in_order));
  EXPECT_EQ(direct, value_after({37.0f}));
  EXPECT_EQ(direct, value_after({44.0f, 3.0f, 41.0f, 39.0f}));
  // The decoded z is the start plus every step, summed in frame order (at a whole frame the blend
  // toward the next frame has weight 0).
  const float* table = DeltaChannelClass::Filter_Table();
  // Component z is k = 2, hence filter entry 7, which is 0.1. Step j lies in block (j - 1) / 16:
  // step 40 is entry 7 of block 2, with delta 57 % 15 - 7 = 5, and adds 0.1 * 0.5 * 5 = 0.25. The
  // check relies on the components coming back as decoded, not normalised.
  float z = 0.1f;
  for (int j = 1; j <= 40; ++j) {
    const int b = (j - 1) / 16;
    const int i = (j - 1) % 16;
    z += table[5 + 2] * 0.5f * float(((i * 7 + 2 * 3 + b) % 15) - 7);
  }
  EXPECT_NEAR(direct.z, z, 1e-5);
}

TEST(CompressedFilterTable, PowersOfTenThenTheSineCurve) {
  // Entries 0 to 15 are 10^(i - 8). From entry 16 on they are 1 - sin((i - 16) / 240 * 90
  // degrees), falling from 1 to about 0.00002 at entry 255.
  const float* t = DeltaChannelClass::Filter_Table();
  EXPECT_FLOAT_EQ(t[0], 1e-8f);
  EXPECT_FLOAT_EQ(t[8], 1.0f);
  EXPECT_FLOAT_EQ(t[15], 1e7f);
  EXPECT_FLOAT_EQ(t[16], 1.0f);
  EXPECT_NEAR(t[255], 1.0f - std::sin(239.0 / 240.0 * M_PI / 2), 1e-6);
}

// Each malformed file: whether it loads and whether pivot 1 keeps its x channel.
TEST_F(CompressedAnim, MalformedChunksAreRefusedOrDropped) {
  struct Case {
    const char* what;
    uint16_t flavor;
    RawChannel extra;
    bool loads;
  };
  Bytes tc_cut = Timecoded_Channel(1, 1, 1, {{0, {0}}, {5, {1}}});
  tc_cut.resize(tc_cut.size() - 2);
  // 40 frames take 39 steps, and at 16 steps a block two blocks are one short.
  Bytes delta_cut = Delta_Channel(1, 1, 1, 40, 1.0f, {0}, {{{8, {1}}}, {{8, {1}}}});  // needs 3 blocks
  const Case cases[] = {
      {"more keys than the chunk holds", 0, {0x282, Timecoded_Channel(1, 1, 1, {{0, {0}}, {5, {1}}}, 3)}, false},
      {"no keys", 0, {0x282, Timecoded_Channel(1, 1, 1, {}, 0)}, false},
      {"a key cut short", 0, {0x282, tc_cut}, false},
      {"five values per key", 0, {0x282, Timecoded_Channel(1, 1, 5, {{0, {1, 2, 3, 4, 5}}})}, false},
      {"a quaternion of one value", 0, {0x282, Timecoded_Channel(1, 6, 1, {{0, {1}}})}, true},
      {"a pivot beyond the tree", 0, {0x282, Timecoded_Channel(99, 1, 1, {{0, {1}}})}, true},
      {"bit keys beyond the chunk", 0, {0x283, Bit_Keys(1, 0, {{0, true}}, 1000)}, false},
      {"bit channel of pivot 99", 1, {0x283, Bit_Keys(99, 0, {{0, true}})}, true},
      {"delta blocks cut short", 1, {0x282, delta_cut}, false},
      {"delta channel without frames", 1, {0x282, Delta_Channel(1, 1, 1, 0, 1.0f, {0}, {})}, false},
      {"flavor 7 skips motion", 7, {0x282, Timecoded_Channel(1, 1, 1, {{0, {1}}})}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Assets->Free_Assets();
    ReportCapture reports;
    Load([&](ChunkWriterClass& w) {
      // The header's flavor decides how a motion chunk is read, so the good x channel has to be
      // written in the matching form: delta for flavor 1, time-coded otherwise.
      RawChannel x = c.flavor == 1 ? RawChannel{0x282, Delta_Channel(1, 0, 1, 2, 1.0f, {3}, {{{8, {1}}}})}
                                   : RawChannel{0x282, Timecoded_Channel(1, 0, 1, {{0, {3}}})};
      Write_Compressed(w, Compressed_Header("Bad", "Skel", 2, 30, c.flavor), {x, c.extra});
    });
    HAnimClass* anim = Anim("Skel.Bad");
    ASSERT_EQ(anim != nullptr, c.loads);
    if (anim) {
      // With flavor 7 the animation loads, but even the well-formed x channel is skipped.
      EXPECT_EQ(anim->Has_X_Channel(1), c.flavor != 7);
      EXPECT_FALSE(anim->Has_Y_Channel(1));
      EXPECT_FALSE(anim->Has_Rotation_Channel(1));
    }
  }
}

}  // namespace
