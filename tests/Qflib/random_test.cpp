#include "Qflib/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace {

TEST(PseudoDESHash, PublishedCheckValues) {
  // The check values published with the four-round mixing function (final right words).
  struct Case {
    uint32_t left, right, result;
  };
  const Case cases[] = {
      {1, 1, 0x509C0C23u},
      {1, 99, 0xA66CB41Au},
      {99, 1, 0x64300984u},
      {99, 99, 0x59BA89EBu},
  };
  for (const Case& c : cases) EXPECT_EQ(Pseudo_DES_Hash(c.left, c.right), c.result) << c.left << "," << c.right;
  static_assert(Pseudo_DES_Hash(1, 1) == 0x509C0C23u);
}

TEST(RandomClass, FirstValues) {
  struct Case {
    uint32_t seed;
    std::vector<int> values;
  };
  const Case cases[] = {
      {0, {12, 30469, 16649, 6471, 27301}},
      {12345, {30469, 16649, 6471, 27301, 1991}},  // 12345 is the state after one draw from 0
  };
  for (const Case& c : cases) {
    RandomClass r(c.seed);
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(r(), c.values[i]) << "seed " << c.seed << " #" << i;
  }
}

TEST(RandomClass, GetRange) {
  RandomClass r(0);
  EXPECT_EQ(r.Get_Range(5, 5), 5);
  EXPECT_EQ(r.Get_Seed(), 0u) << "an empty range draws nothing";

  // (7, 3): range 4, mask 7; the first draws of seed 0 are 12, 30469, ... → low 3 bits 4 → 3 + 4.
  EXPECT_EQ(r.Get_Range(7, 3), 7);

  RandomClass s(99);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int v = s.Get_Range(-3, 4);
    ASSERT_GE(v, -3);
    ASSERT_LE(v, 4);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 8u);
}

TEST(RandomClass, WideRangeTakesWidthFromLow15Bits) {
  // Range 32768 has no bit set among bits 0..14: the mask is 1, so only min and min + 1 come out.
  RandomClass r(7);
  for (int i = 0; i < 200; ++i) {
    const int v = r.Get_Range(0, 32768);
    ASSERT_TRUE(v == 0 || v == 1) << v;
  }
}

TEST(R250RandomClass, FirstValuesAndIndexes) {
  struct Case {
    uint32_t seed;
    std::vector<uint32_t> values;
  };
  const Case cases[] = {
      {0, {0x19FACA2Eu, 0xAD6EE4F0u, 0x1365CA6Du, 0x905C65DFu, 0x3D09E212u}},
      {1, {0x7998F9AAu, 0xF83482F1u, 0x4BDEBBEFu}},
  };
  for (const Case& c : cases) {
    R250RandomClass r(c.seed);
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(r.Next(), c.values[i]) << "seed " << c.seed << " #" << i;
  }

  R250RandomClass r(0);
  EXPECT_EQ(r.Get_Index1(), 0);
  EXPECT_EQ(r.Get_Index2(), 103);
  for (int i = 0; i < 250; ++i) r.Next();
  EXPECT_EQ(r.Get_Index1(), 0);
  EXPECT_EQ(r.Get_Index2(), 103);
}

TEST(R250RandomClass, GetRangeExtremes) {
  R250RandomClass r(3);
  EXPECT_EQ(r.Get_Range(INT_MIN, INT_MIN), INT_MIN);
  bool negative = false, positive = false;
  for (int i = 0; i < 64; ++i) {
    const int v = r.Get_Range(INT_MAX, INT_MIN);  // the whole range of int, in reverse order
    negative |= v < 0;
    positive |= v > 0;
  }
  EXPECT_TRUE(negative && positive);
  for (int i = 0; i < 500; ++i) {
    const int v = r.Get_Range(10, 12);
    ASSERT_GE(v, 10);
    ASSERT_LE(v, 12);
  }
}

TEST(PseudoDESRandomClass, SequenceDependsOnSeedAndCounterOnly) {
  PseudoDESRandomClass a(0, 0);
  const uint32_t expected00[] = {0x5B730B80u, 0x1146DD47u, 0x1A47FC4Fu, 0x7806D363u};
  for (uint32_t e : expected00) EXPECT_EQ(a.Next(), e);
  EXPECT_EQ(a.Get_Counter(), 4u);
  EXPECT_EQ(a.Get_Seed(), 0u);

  PseudoDESRandomClass b(7, 100), c(7, 100);
  const uint32_t expected7[] = {0x0966B055u, 0xA0410FCAu, 0xCF9675AEu};
  for (uint32_t e : expected7) {
    EXPECT_EQ(c.Next(), e);
    EXPECT_EQ(b.Next(), e);
  }
  EXPECT_EQ(b.Get_Counter(), 103u);
  EXPECT_EQ(b.Get_Seed(), 7u);

  // The counter wraps like any 32-bit word.
  PseudoDESRandomClass w(7, 0xFFFFFFFFu);
  w.Next();
  EXPECT_EQ(w.Get_Counter(), 0u);
}

TEST(TwisterRandomClass, FirstValues) {
  struct Case {
    uint32_t seed;
    std::vector<uint32_t> values;
  };
  const Case cases[] = {
      {4357, {3510405877u, 4290933890u, 2191955339u, 564929546u, 152112058u}},
      {4375, {478117769u, 576089864u, 3540060777u}},
      {0, {478117769u, 576089864u, 3540060777u}},  // 0 is replaced by 4375
      {1, {3796174982u, 4182529786u, 2180050607u}},
  };
  for (const Case& c : cases) {
    TwisterRandomClass t(c.seed);
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(t.Next(), c.values[i]) << "seed " << c.seed << " #" << i;
  }
}

TEST(TwisterRandomClass, RegeneratesAfter624Values) {
  TwisterRandomClass t(4357);
  for (int i = 0; i < 624; ++i) t.Next();
  EXPECT_EQ(t.Next(), 2222118351u);
  EXPECT_EQ(t.Next(), 4107301035u);
}

TEST(TwisterRandomClass, ZeroSeedEqualsReplacementAndDiffersFrom4357) {
  TwisterRandomClass zero(0), replacement(4375), shared(SHARED_TWISTER_SEED);
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    const uint32_t z = zero.Next();
    ASSERT_EQ(z, replacement.Next());
    differs |= z != shared.Next();
  }
  EXPECT_TRUE(differs);
}

TEST(TwisterRandomClass, FloatAndRange) {
  TwisterRandomClass t(4357);
  const double first = t.Get_Float();
  EXPECT_EQ(first, 3510405877.0 / 4294967296.0) << "kept in double precision";
  for (int i = 0; i < 20000; ++i) {
    const double f = t.Get_Float();
    ASSERT_GE(f, 0.0);
    ASSERT_LT(f, 1.0);
  }
  // The largest value the generator can give still maps below 1.
  EXPECT_LT(4294967295.0 * (1.0 / 4294967296.0), 1.0);

  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    const int v = t.Get_Range(1, 0);
    ASSERT_TRUE(v == 0 || v == 1);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 2u);
}

// The shared generators as the program starts, copied once before the first test runs: a repeated
// run of the tests (--gtest_repeat) finds the generators themselves already advanced.
struct SharedGeneratorStart {
  RandomClass Lcg;
  R250RandomClass R250;
  PseudoDESRandomClass Des;
  TwisterRandomClass Twisters[3];
};
std::optional<SharedGeneratorStart> StartOfProgram;

class SharedGeneratorSnapshot : public ::testing::Environment {
 public:
  void SetUp() override {
    if (StartOfProgram.has_value()) return;
    StartOfProgram.emplace(SharedGeneratorStart{ProgramRandom,
                                                ProgramR250Random,
                                                ProgramPseudoDESRandom,
                                                {TextureMapperTwister, ParticleTwister, CameraTwister}});
  }
};
::testing::Environment* const SnapshotEnvironment = ::testing::AddGlobalTestEnvironment(new SharedGeneratorSnapshot);

TEST(ProgramGenerators, StartFromTheirSeeds) {
  // Each shared twister draws the sequence of a twister newly made with the shared seed. The tests
  // in this program are the only users, so the copies taken before the first test are the start.
  ASSERT_TRUE(StartOfProgram.has_value());
  SharedGeneratorStart start = *StartOfProgram;
  for (TwisterRandomClass& g : start.Twisters) {
    TwisterRandomClass fresh(SHARED_TWISTER_SEED);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(g.Next(), fresh.Next());
  }
  RandomClass fresh_lcg(0);
  EXPECT_EQ(start.Lcg(), fresh_lcg());
  R250RandomClass fresh_r250(0);
  EXPECT_EQ(start.R250.Next(), fresh_r250.Next());
  PseudoDESRandomClass fresh_des(0, 0);
  EXPECT_EQ(start.Des.Next(), fresh_des.Next());
}

}  // namespace
