/*
 * Checks curves made of timed keys, linear and Hermite, with one-dimensional and three-dimensional
 * values. Keys stay sorted by time, and evaluation blends the two keys around the asked time,
 * holds the end keys outside them, or wraps round when a 1D curve loops. Hermite curves also carry
 * an in and an out tangent per key, which must stay matched to the keys through adding, removing,
 * assigning and loading. The later tests compare saved bytes with hand-built chunks, load them
 * back directly or through the persist factories, and feed in damaged data. Factory saves and
 * loads run between the matching begin and end calls of the save system, and a ReportCapture is
 * alive wherever bad indexes or damaged data are used.
 */
#include "engine/math/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Qflib/chunkio.h"
#include "Qflib/saveload.h"
#include "math_test_util.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/object_bytes.h"
#include "tests/support/report_capture.h"

TEST(Curve, KeysAreKeptInTimeOrder) {
  LinearCurve3DClass curve;
  // Add_Key returns the index where the key landed, not the new count. The key at time 0 therefore
  // also gives 0, because it pushes the key at time 2 up to index 1.
  EXPECT_EQ(curve.Add_Key(Vector3(2, 0, 0), 2.0f), 0);
  EXPECT_EQ(curve.Add_Key(Vector3(0, 0, 0), 0.0f), 0);
  EXPECT_EQ(curve.Add_Key(Vector3(1, 0, 0), 1.0f), 1);
  // A key at an existing key's time goes in front of it.
  EXPECT_EQ(curve.Add_Key(Vector3(9, 9, 9), 1.0f), 1);
  ASSERT_EQ(curve.Key_Count(), 4);
  const float times[] = {0.0f, 1.0f, 1.0f, 2.0f};
  const Vector3 points[] = {{0, 0, 0}, {9, 9, 9}, {1, 0, 0}, {2, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    Vector3 p;
    float t;
    curve.Get_Key(i, &p, &t);
    EXPECT_EQ(t, times[i]);
    EXPECT_EQ(p, points[i]);
  }
  // Set_Key replaces only the value. The key keeps its time, so the sorted order cannot be upset
  // this way.
  curve.Set_Key(1, Vector3(5, 5, 5));
  float t = -1.0f;
  curve.Get_Key(1, nullptr, &t);
  EXPECT_EQ(t, 1.0f);
  curve.Remove_Key(0);
  Vector3 p;
  curve.Get_Key(0, &p, nullptr);
  // Removing index 0 took out the key at time 0, so the key changed above has moved down from
  // index 1.
  EXPECT_EQ(p, Vector3(5, 5, 5));
  curve.Clear_Keys();
  EXPECT_EQ(curve.Key_Count(), 0);

  LinearCurve1DClass one;
  // 1D keys carry an extra integer beside value and time. It tells the two keys at time 2 apart
  // here: 8 was added last and so sits in front of 7.
  one.Add_Key(1.0f, 2.0f, 7);
  EXPECT_EQ(one.Add_Key(2.0f, 2.0f, 8), 0);
  uint32_t extra = 0;
  one.Get_Key(0, nullptr, nullptr, &extra);
  EXPECT_EQ(extra, 8u);
}

// The fraction between two keys scales the difference of their values, so 0.25 between 0 and 10
// gives 2.5. Times before the first key or after the last give that key's value unchanged, without
// extrapolating.
TEST(Curve, LinearEvaluation) {
  LinearCurve3DClass curve;
  curve.Add_Key(Vector3(0, 0, 0), 0.0f);
  curve.Add_Key(Vector3(10, 0, 0), 1.0f);
  struct Case {
    float t;
    Vector3 expected;
  } cases[] = {{0.5f, {5, 0, 0}}, {-1.0f, {0, 0, 0}}, {2.0f, {10, 0, 0}}, {0.0f, {0, 0, 0}}, {1.0f, {10, 0, 0}},
               {0.25f, {2.5f, 0, 0}}};
  curve.Set_Looping(true);  // not used by the linear 3D kind
  for (const Case& c : cases) {
    Vector3 p;
    curve.Evaluate(c.t, &p);
    EXPECT_EQ(p, c.expected) << c.t;
  }
}

// When looping, the stretch after the last key runs on to the first key's time plus one, here from
// 0.75 to 1.25. Time 0 counts as 1.0, halfway along that stretch, so the value is halfway from 1
// back to 0. At 0.9 the fraction is 0.15 / 0.5 = 0.3, which gives 0.7.
TEST(Curve, LoopingLinear1DWrapsOverAPeriodOfOne) {
  LinearCurve1DClass curve;
  curve.Add_Key(0.0f, 0.25f);
  curve.Add_Key(1.0f, 0.75f);
  struct Case {
    bool looping;
    float t, expected;
  } cases[] = {
      {true, 0.5f, 0.5f}, {true, 0.0f, 0.5f}, {true, 0.9f, 1.0f + (0.0f - 1.0f) * ((0.9f - 0.75f) / 0.5f)},
      {true, 0.75f, 1.0f}, {false, 0.0f, 0.0f}, {false, 0.9f, 1.0f}, {false, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    curve.Set_Looping(c.looping);
    float v = -1.0f;
    curve.Evaluate(c.t, &v);
    // The fraction for 0.9 is rounded, so this compare allows a few units in the last place where
    // the other tests ask for exact equality.
    EXPECT_FLOAT_EQ(v, c.expected) << c.looping << " " << c.t;
  }
}

TEST(Curve, HermiteSegments) {
  HermiteCurve3DClass curve;
  curve.Add_Key(Vector3(0, 0, 0), 0.0f);
  curve.Add_Key(Vector3(10, 4, 2), 1.0f);
  EXPECT_TRUE(curve.Are_Tangents_Dirty());
  Vector3 p;
  // Zero tangents ease in and out: the midpoint halfway.
  curve.Evaluate(0.5f, &p);
  EXPECT_EQ(p, Vector3(5, 2, 1));
  EXPECT_FALSE(curve.Are_Tangents_Dirty());

  // A tangent set by hand changes the shape at once; the ends stay on the keys.
  const Vector3 out0(0, 30, 0), in1(5, 0, -7);
  // The in tangent of the first key and the out tangent of the last belong to no segment of a
  // curve that does not loop. They get non-zero values so that using them by mistake would show in
  // the results.
  curve.Set_Tangents(0, Vector3(1, 1, 1), out0);
  curve.Set_Tangents(1, in1, Vector3(2, 2, 2));
  for (float s : {0.0f, 0.3f, 0.5f, 1.0f}) {
    curve.Evaluate(s, &p);
    const HermiteBasisStruct h = Hermite_Basis(s);
    // A segment is shaped by the out tangent of its first key and the in tangent of its second.
    // The keys lie at times 0 and 1, so the time is also the fraction given to the basis.
    const Vector3 expected = Vector3(0, 0, 0) * h.H0 + Vector3(10, 4, 2) * h.H1 + out0 * h.T0 + in1 * h.T1;
    EXPECT_EQ(p, expected) << s;
  }
  curve.Evaluate(0.0f, &p);
  EXPECT_EQ(p, Vector3(0, 0, 0));
  curve.Evaluate(1.0f, &p);
  EXPECT_EQ(p, Vector3(10, 4, 2));
  curve.Evaluate(-3.0f, &p);
  EXPECT_EQ(p, Vector3(0, 0, 0));
  curve.Evaluate(3.0f, &p);
  EXPECT_EQ(p, Vector3(10, 4, 2));
  Vector3 in, out;
  curve.Get_Tangents(0, &in, &out);
  EXPECT_EQ(in, Vector3(1, 1, 1));
  EXPECT_EQ(out, out0);

  // The derivative with respect to the fraction, at a time clamped to the keys.
  Vector3 d;
  curve.Evaluate_Derivative(0.25f, &d);
  const float s = 0.25f, s2 = s * s;
  // These factors are the derivatives of the basis polynomials. At 0.25 they are 1.125 for the
  // second key, 0.1875 for the out tangent and -0.3125 for the in tangent, giving (9.6875, 10.125,
  // 4.4375).
  EXPECT_EQ(d, Vector3(0, 0, 0) * (6.0f * s2 - 6.0f * s) + Vector3(10, 4, 2) * (6.0f * s - 6.0f * s2) +
                   out0 * (3.0f * s2 - 4.0f * s + 1.0f) + in1 * (3.0f * s2 - 2.0f * s));
  Vector3 d_end;
  curve.Evaluate_Derivative(7.0f, &d_end);
  curve.Evaluate_Derivative(1.0f, &d);
  // Time 7 is held at the last key, so it gives the slope there and not zero. At fraction 1 only
  // the in tangent's factor is left, which makes both results equal to in1.
  EXPECT_EQ(d_end, d);

  // Key changes keep one tangent record per key and mark the tangents dirty.
  EXPECT_EQ(curve.Add_Key(Vector3(1, 1, 1), 0.5f), 1);
  EXPECT_TRUE(curve.Are_Tangents_Dirty());
  curve.Get_Tangents(1, &in, &out);
  // The new key gets a zero tangent record of its own at index 1, and the record holding in1 moves
  // up to index 2 together with its key.
  EXPECT_EQ(in, Vector3(0, 0, 0));
  curve.Get_Tangents(2, &in, nullptr);
  EXPECT_EQ(in, in1);
  curve.Update_Tangents();
  // This test has not made the curve loop before, so asking for no looping leaves the tangents up
  // to date. Turning looping on marks them dirty.
  curve.Set_Looping(false);
  EXPECT_FALSE(curve.Are_Tangents_Dirty());
  curve.Set_Looping(true);
  EXPECT_TRUE(curve.Are_Tangents_Dirty());
  curve.Remove_Key(1);
  curve.Get_Tangents(1, &in, nullptr);
  EXPECT_EQ(in, in1);
}

TEST(Curve, Hermite1DLoopsAcrossTheWrap) {
  HermiteCurve1DClass curve;
  curve.Add_Key(0.0f, 0.25f);
  curve.Add_Key(1.0f, 0.75f);
  // Only the out tangent of the last key and the in tangent of the first are non-zero. Both act on
  // the wrap alone, so the middle of the inner segment is still exactly 0.5.
  curve.Set_Tangents(1, 0.0f, 2.0f);
  curve.Set_Tangents(0, -1.0f, 0.0f);
  float v;
  curve.Evaluate(0.5f, &v);
  EXPECT_EQ(v, 0.5f);
  curve.Evaluate(0.0f, &v);
  EXPECT_EQ(v, 0.0f);  // not looping: held at the first key
  curve.Set_Looping(true);
  curve.Evaluate(0.0f, &v);
  const HermiteBasisStruct h = Hermite_Basis(0.5f);
  // The wrap segment starts at the last key and ends at the first, so the values and tangents swap
  // places compared with the inner segment. Halfway, the sum is 0.5 + 0 + 0.25 + 0.125 = 0.875.
  EXPECT_EQ(v, 1.0f * h.H0 + 0.0f * h.H1 + 2.0f * h.T0 + -1.0f * h.T1);
}

TEST(Curve, EmptyCurvesAndBadIndexesGiveDefaults) {
  ReportCapture catcher;
  LinearCurve3DClass linear3;
  HermiteCurve3DClass hermite3;
  LinearCurve1DClass linear1;
  HermiteCurve1DClass hermite1;
  // Outputs are filled with 7 before the calls, so a call that left them untouched would not pass
  // for one that wrote the zero default.
  Vector3 p(7, 7, 7);
  linear3.Evaluate(0.5f, &p);
  EXPECT_EQ(p, Vector3(0, 0, 0));
  p = Vector3(7, 7, 7);
  hermite3.Evaluate(0.5f, &p);
  EXPECT_EQ(p, Vector3(0, 0, 0));
  p = Vector3(7, 7, 7);
  hermite3.Evaluate_Derivative(0.5f, &p);
  EXPECT_EQ(p, Vector3(0, 0, 0));
  float v = 7.0f;
  linear1.Evaluate(0.5f, &v);
  EXPECT_EQ(v, 0.0f);
  v = 7.0f;
  hermite1.Set_Looping(true);
  hermite1.Evaluate(0.5f, &v);
  EXPECT_EQ(v, 0.0f);

  float t = 7.0f;
  p = Vector3(7, 7, 7);
  linear3.Get_Key(0, &p, &t);
  EXPECT_EQ(p, Vector3(0, 0, 0));
  EXPECT_EQ(t, 0.0f);
  uint32_t extra = 7;
  linear1.Get_Key(-1, &v, &t, &extra);
  EXPECT_EQ(extra, 0u);
  // Changes through an index outside the keys must do nothing; in particular they must not create
  // a key or make the count negative.
  linear3.Set_Key(3, Vector3(1, 1, 1));
  linear3.Remove_Key(0);
  hermite3.Set_Tangents(0, Vector3(1, 1, 1), Vector3(1, 1, 1));
  hermite1.Remove_Key(5);
  EXPECT_EQ(linear3.Key_Count(), 0);
  EXPECT_EQ(hermite3.Key_Count(), 0);
  EXPECT_FALSE(catcher.Texts().empty());

  // One key: that key everywhere, looping or not.
  hermite1.Add_Key(3.0f, 0.5f);
  linear1.Add_Key(4.0f, 0.5f);
  linear1.Set_Looping(true);
  for (float time : {-2.0f, 0.5f, 0.7f, 9.0f}) {
    hermite1.Evaluate(time, &v);
    EXPECT_EQ(v, 3.0f);
    linear1.Evaluate(time, &v);
    EXPECT_EQ(v, 4.0f);
  }
  hermite3.Add_Key(Vector3(1, 2, 3), 4.0f);
  hermite3.Evaluate(0.0f, &p);
  EXPECT_EQ(p, Vector3(1, 2, 3));
  hermite3.Evaluate_Derivative(4.0f, &p);
  // With a single key there is no segment to take a slope from, so the derivative is zero even at
  // the key's own time.
  EXPECT_EQ(p, Vector3(0, 0, 0));
}

TEST(Curve, EqualKeyTimesDoNotDivideByZero) {
  // Keys are listed in the order they are added, which is not the stored order when times are
  // equal. The last case is stored as 6, 4, 2, and time 3 ends its first interval, at 4. At 1.5
  // the pair is 10 at 1 and 30 at 2, halfway between which is 20. Keys exactly one period apart
  // leave a wrap of zero length, and times inside it give the first key.
  struct Case {
    std::vector<std::pair<float, float>> keys;  // value, time
    bool looping;
    float t;
    float expected;
  } cases[] = {
      // A key added at an existing time goes in front: {10, 1} ends before {0, 1}.
      {{{0, 1}, {10, 1}}, false, 1.0f, 0.0f},
      {{{0, 1}, {10, 1}}, true, 1.0f, 0.0f},
      // Keys 0@0, 20@1, 10@1, 30@2: a time at the shared time ends the first interval.
      {{{0, 0}, {10, 1}, {20, 1}, {30, 2}}, false, 1.0f, 20.0f},
      {{{0, 0}, {10, 1}, {20, 1}, {30, 2}}, false, 1.5f, 20.0f},
      {{{0, 0}, {5, 1}}, true, -0.5f, 0.0f},               // looping over exactly one period
      {{{0, 0}, {5, 1}}, true, 1.5f, 0.0f},
      {{{2, 3}, {4, 3}, {6, 3}}, true, 3.0f, 4.0f},
  };
  for (const Case& c : cases) {
    LinearCurve1DClass linear;
    HermiteCurve1DClass hermite;
    for (auto [value, time] : c.keys) {
      linear.Add_Key(value, time);
      hermite.Add_Key(value, time);
    }
    linear.Set_Looping(c.looping);
    hermite.Set_Looping(c.looping);
    // Starting from NAN makes an evaluation that writes nothing fail both checks, since NAN equals
    // no number and is not finite.
    float a = NAN, b = NAN;
    linear.Evaluate(c.t, &a);
    hermite.Evaluate(c.t, &b);
    EXPECT_EQ(a, c.expected) << c.t;
    // Hermite results are only required to be finite here; their exact value at shared times is
    // not fixed by this test.
    EXPECT_TRUE(std::isfinite(b)) << c.t;
  }
  HermiteCurve3DClass curve;
  curve.Add_Key(Vector3(1, 1, 1), 2.0f);
  curve.Add_Key(Vector3(3, 3, 3), 2.0f);
  Vector3 p, d;
  curve.Evaluate(2.0f, &p);
  curve.Evaluate_Derivative(2.0f, &d);
  EXPECT_TRUE(p.Is_Valid());
  EXPECT_TRUE(d.Is_Valid());
}

TEST(Curve, CopyAssignmentCopiesLoopingAndKeys) {
  LinearCurve1DClass source;
  source.Add_Key(1.0f, 0.0f, 3);
  source.Add_Key(2.0f, 1.0f, 4);
  source.Set_Looping(true);
  HermiteCurve1DClass target;
  target.Add_Key(9.0f, 0.5f);
  // The cast selects the assignment of the common base, which lets a linear curve be copied into a
  // Hermite one. Looping and keys are taken over, while the target stays a Hermite curve with
  // tangents of its own.
  static_cast<Curve1DClass&>(target) = source;
  EXPECT_TRUE(target.Is_Looping());
  ASSERT_EQ(target.Key_Count(), 2);
  float v, t;
  uint32_t extra;
  target.Get_Key(1, &v, &t, &extra);
  EXPECT_EQ(v, 2.0f);
  EXPECT_EQ(t, 1.0f);
  EXPECT_EQ(extra, 4u);
  // The tangents follow the new keys.
  float in = 1.0f, out = 1.0f;
  target.Get_Tangents(1, &in, &out);
  EXPECT_EQ(in, 0.0f);
  target.Evaluate(0.5f, &v);
  // The target had one key before and has two now, so a tangent record for the second had to be
  // made. With zero tangents, halfway between 1 and 2 is 1.5.
  EXPECT_EQ(v, 1.5f);
}

TEST(Curve, SaveLinear1DLayout) {
  LinearCurve1DClass curve;
  curve.Add_Key(0.5f, 0.0f, 0xAABBCCDDu);
  curve.Add_Key(2.0f, 1.0f, 7);
  const std::vector<uint8_t> data = Save_Object(curve);

  std::vector<uint8_t> count, keys;
  Le32(count, 2);
  // A 1D key is stored as value, time, extra, four bytes each in little-endian order. Two keys
  // make the 24 bytes checked below.
  LeFloat(keys, 0.5f);
  LeFloat(keys, 0.0f);
  Le32(keys, 0xAABBCCDDu);
  LeFloat(keys, 2.0f);
  LeFloat(keys, 1.0f);
  Le32(keys, 7);
  const std::vector<uint8_t> params = Cat({Micro_Chunk(0, {0}), Micro_Chunk(1, count)});
  // One byte of looping flag and four of key count leave four bytes for the headers of the two
  // micro chunks.
  ASSERT_EQ(params.size(), 9u);
  ASSERT_EQ(keys.size(), 24u);
  EXPECT_EQ(data, Chunk(0x20657, Cat({Chunk(0x20655, params), Chunk(0x20656, keys)}), true));
}

TEST(Curve, SaveHermite3DLayout) {
  HermiteCurve3DClass curve;
  curve.Add_Key(Vector3(1, 2, 3), 0.5f);
  curve.Set_Tangents(0, Vector3(4, 5, 6), Vector3(7, 8, 9));
  curve.Set_Looping(true);
  std::vector<uint8_t> count, keys, tangents;
  Le32(count, 1);
  // A 3D key is stored as x, y, z, time and has no extra integer. The tangents go into a chunk of
  // their own, in before out for each key, placed after the chunk with the curve data and not
  // inside it.
  for (float f : {1.0f, 2.0f, 3.0f, 0.5f}) LeFloat(keys, f);
  for (float f : {4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f}) LeFloat(tangents, f);
  const std::vector<uint8_t> curve3d =
      Cat({Chunk(0x20651, Cat({Micro_Chunk(0, {1}), Micro_Chunk(1, count)})), Chunk(0x20652, keys)});
  EXPECT_EQ(Save_Object(curve), Cat({Chunk(0x20727, curve3d, true), Chunk(0x20728, tangents)}));
}

TEST(Curve, RoundTripsOfEveryKind) {
  LinearCurve3DClass linear3;
  HermiteCurve3DClass hermite3;
  for (auto* c : {static_cast<Curve3DClass*>(&linear3), static_cast<Curve3DClass*>(&hermite3)}) {
    c->Add_Key(Vector3(1, 2, 3), 0.0f);
    c->Add_Key(Vector3(-4, 5, 0.25f), 0.5f);
    c->Add_Key(Vector3(7, -8, 9), 2.0f);
    c->Set_Looping(true);
  }
  hermite3.Set_Tangents(1, Vector3(1, 0, 0), Vector3(0, 1, 0));
  LinearCurve1DClass linear1;
  HermiteCurve1DClass hermite1;
  for (auto* c : {static_cast<Curve1DClass*>(&linear1), static_cast<Curve1DClass*>(&hermite1)}) {
    c->Add_Key(1.0f, 0.1f, 11);
    c->Add_Key(-2.0f, 0.4f, 12);
    c->Add_Key(3.0f, 0.8f, 13);
  }
  hermite1.Set_Tangents(1, 0.5f, -0.5f);

  for (Curve3DClass* c : {static_cast<Curve3DClass*>(&linear3), static_cast<Curve3DClass*>(&hermite3)}) {
    // The copy must be of the same kind as the source, because the two kinds save under different
    // chunk ids.
    std::unique_ptr<Curve3DClass> copy(c == &linear3 ? static_cast<Curve3DClass*>(new LinearCurve3DClass)
                                                     : static_cast<Curve3DClass*>(new HermiteCurve3DClass));
    ASSERT_TRUE(Load_Object(*copy, Save_Object(*c)));
    EXPECT_TRUE(copy->Is_Looping());
    ASSERT_EQ(copy->Key_Count(), 3);
    // The keys lie at 0, 0.5 and 2, so these times cover both held ends, the inside of each
    // segment and a hit exactly on a key.
    for (float t : {-1.0f, 0.2f, 0.5f, 1.3f, 5.0f}) {
      Vector3 a, b;
      c->Evaluate(t, &a);
      copy->Evaluate(t, &b);
      EXPECT_EQ(a, b) << t;
    }
  }
  HermiteCurve3DClass h3;
  ASSERT_TRUE(Load_Object(h3, Save_Object(hermite3)));
  EXPECT_TRUE(h3.Are_Tangents_Dirty());  // the 3D kinds bring them up to date on first use
  Vector3 in, out;
  // Dirty does not mean lost: the hand-set tangents are already back as saved before any
  // evaluation.
  h3.Get_Tangents(1, &in, &out);
  EXPECT_EQ(in, Vector3(1, 0, 0));
  EXPECT_EQ(out, Vector3(0, 1, 0));

  LinearCurve1DClass l1;
  ASSERT_TRUE(Load_Object(l1, Save_Object(linear1)));
  HermiteCurve1DClass h1;
  ASSERT_TRUE(Load_Object(h1, Save_Object(hermite1)));
  EXPECT_FALSE(h1.Are_Tangents_Dirty());  // loaded 1D tangents count as up to date
  for (int i = 0; i < 3; ++i) {
    float v0, t0, v1, t1;
    uint32_t e0, e1;
    linear1.Get_Key(i, &v0, &t0, &e0);
    l1.Get_Key(i, &v1, &t1, &e1);
    EXPECT_EQ(v0, v1);
    EXPECT_EQ(t0, t1);
    EXPECT_EQ(e0, e1);
  }
  float a, b;
  h1.Get_Tangents(1, &a, &b);
  EXPECT_EQ(a, 0.5f);
  EXPECT_EQ(b, -0.5f);
  for (float t : {0.0f, 0.25f, 0.6f, 1.0f}) {
    hermite1.Evaluate(t, &a);
    h1.Evaluate(t, &b);
    EXPECT_EQ(a, b);
  }

  // Loading into a curve that had keys replaces them.
  LinearCurve1DClass busy;
  for (int i = 0; i < 20; ++i) busy.Add_Key(1.0f, static_cast<float>(i));
  // Loading must drop the old keys, not append to them. Twenty are there before and exactly the
  // three saved ones remain.
  ASSERT_TRUE(Load_Object(busy, Save_Object(linear1)));
  EXPECT_EQ(busy.Key_Count(), 3);
}

TEST(Curve, ThroughThePersistFactories) {
  struct Case {
    uint32_t factory_id;
    std::unique_ptr<PersistentObjectClass> object;
  };
  std::vector<Case> cases;
  cases.push_back({0x80100, std::make_unique<LinearCurve3DClass>()});
  cases.push_back({0x80101, std::make_unique<HermiteCurve3DClass>()});
  cases.push_back({0x80000, std::make_unique<LinearCurve1DClass>()});
  cases.push_back({0x80001, std::make_unique<HermiteCurve1DClass>()});
  for (Case& c : cases) {
    SCOPED_TRACE(c.factory_id);
    const PersistFactoryClass* factory = c.object->Get_Factory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->Chunk_ID(), c.factory_id);
    // The lookup by id must find the very same factory object that the curve itself reports, since
    // a load has nothing but the id to go by.
    EXPECT_EQ(Find_Persist_Factory(c.factory_id), factory);
    // Each object matches just one of these two casts, so it gets either a 3D key or a 1D key with
    // its extra integer.
    if (auto* c3 = dynamic_cast<Curve3DClass*>(c.object.get())) c3->Add_Key(Vector3(1, 2, 3), 0.5f);
    if (auto* c1 = dynamic_cast<Curve1DClass*>(c.object.get())) c1->Add_Key(4.0f, 0.5f, 6);

    MemoryFile file;
    {
      ChunkWriterClass writer(&file);
      SaveLoadSystemClass::Begin_Save();
      ASSERT_TRUE(writer.Begin_Chunk(factory->Chunk_ID()));
      ASSERT_TRUE(factory->Save(writer, c.object.get()));
      ASSERT_TRUE(writer.End_Chunk());
      SaveLoadSystemClass::End_Save();
    }
    // The framing: the identity chunk of 4 bytes, then the data chunk.
    ASSERT_GE(file.Data.size(), 8u + 12u + 8u);
    // The outer chunk's header takes bytes 0 to 7. The identity chunk follows with id 0x100100,
    // low byte first, its size of 4 at offset 12 and its contents at 16 to 19.
    EXPECT_EQ(file.Data[8], 0x00);
    EXPECT_EQ(file.Data[9], 0x01);
    EXPECT_EQ(file.Data[10], 0x10);
    EXPECT_EQ(file.Data[12], 4);
    // The data chunk begins right after those contents, at 8 + 8 + 4 = 20, with id 0x100101.
    EXPECT_EQ(file.Data[20], 0x01);
    EXPECT_EQ(file.Data[21], 0x01);
    EXPECT_EQ(file.Data[22], 0x10);

    SaveLoadSystemClass::Begin_Load();
    // Counted after Begin_Load, so that the rise by one checked below comes from this load alone.
    const int pairs = SaveLoadSystemClass::Get_Pointer_Pair_Count();
    // Writing left the position at the end of the file, so it has to go back to the start before
    // the reader opens a chunk.
    file.Pos = 0;
    ChunkReaderClass reader(&file);
    ASSERT_TRUE(reader.Open_Chunk());
    PersistFactoryClass* found = Find_Persist_Factory(reader.Cur_Chunk_ID());
    ASSERT_EQ(found, factory);
    std::unique_ptr<PersistentObjectClass> loaded(found->Load(reader));
    reader.Close_Chunk();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(SaveLoadSystemClass::Get_Pointer_Pair_Count(), pairs + 1);
    EXPECT_EQ(loaded->Get_Factory(), factory);
    if (auto* c3 = dynamic_cast<Curve3DClass*>(loaded.get())) {
      Vector3 p;
      c3->Get_Key(0, &p, nullptr);
      EXPECT_EQ(p, Vector3(1, 2, 3));
    }
    if (auto* c1 = dynamic_cast<Curve1DClass*>(loaded.get())) {
      uint32_t extra = 0;
      c1->Get_Key(0, nullptr, nullptr, &extra);
      EXPECT_EQ(extra, 6u);
    }
    // The object is unregistered while it is still alive and the load is still open; the
    // unique_ptr deletes it only at the end of the loop body.
    SaveLoadSystemClass::Unregister_Pointer(loaded.get());
    SaveLoadSystemClass::End_Load();
  }
}

TEST(Curve, DamagedDataIsReported) {
  HermiteCurve3DClass source;
  source.Add_Key(Vector3(1, 2, 3), 0.0f);
  source.Add_Key(Vector3(4, 5, 6), 1.0f);
  source.Set_Tangents(1, Vector3(1, 1, 1), Vector3(2, 2, 2));
  const std::vector<uint8_t> good = Save_Object(source);

  // Every cut of the data: no crash, never a success, a tangent record for every key read.
  for (size_t len = 0; len < good.size(); ++len) {
    ReportCapture catcher;
    // A fresh curve for each length keeps the keys of one cut from hiding a fault in the next. A
    // failed load may leave some keys behind, and the curve must still answer for those.
    HermiteCurve3DClass curve;
    EXPECT_FALSE(Load_Object(curve, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(len)))) << len;
    for (int i = 0; i < curve.Key_Count(); ++i) {
      Vector3 in;
      curve.Get_Tangents(i, &in, nullptr);
    }
    Vector3 p;
    curve.Evaluate(0.5f, &p);
  }

  // Builds a well-formed 1D curve whose promised key count is free to disagree with the number of
  // key records that follow.
  auto curve1d = [](uint32_t promised, const std::vector<uint8_t>& keys, bool looping = false) {
    std::vector<uint8_t> count;
    Le32(count, promised);
    return Chunk(
        0x20657,
        Cat({Chunk(0x20655, Cat({Micro_Chunk(0, {uint8_t(looping)}), Micro_Chunk(1, count)})), Chunk(0x20656, keys)}),
        true);
  };
  std::vector<uint8_t> two_keys;
  for (float f : {1.0f, 0.0f}) LeFloat(two_keys, f);
  Le32(two_keys, 0);
  for (float f : {2.0f, 1.0f}) LeFloat(two_keys, f);
  Le32(two_keys, 0);
  // Both records are whole, but the first has time 5 and the second time 1, which breaks the order
  // that Add_Key would have kept.
  std::vector<uint8_t> backwards;
  for (float f : {1.0f, 5.0f}) LeFloat(backwards, f);
  Le32(backwards, 0);
  for (float f : {2.0f, 1.0f}) LeFloat(backwards, f);
  Le32(backwards, 0);
  std::vector<uint8_t> nan_time;
  for (float f : {1.0f, NAN}) LeFloat(nan_time, f);
  Le32(nan_time, 0);

  // keys_after counts the records kept even when the load fails. A count too high stops at the two
  // whole records present, and keys with bad times are kept although the load reports failure.
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    int keys_after;
  } cases[] = {
      {"more keys promised than held", curve1d(3, two_keys), 2},
      {"a huge key count", curve1d(0xFFFFFFFFu, two_keys), 2},
      {"fewer keys promised than held", curve1d(1, two_keys), 1},
      {"times out of order", curve1d(2, backwards), 2},
      {"time not a number", curve1d(1, nan_time), 1},
      {"no curve chunk", Chunk(0x555, two_keys), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCapture catcher;
    LinearCurve1DClass curve;
    // The expected result hangs on this case's name, so renaming it in the table means changing it
    // here too. Converting to std::string compares the text; comparing the bare pointers would
    // compare addresses.
    if (std::string(c.name) != "fewer keys promised than held") {
      EXPECT_FALSE(Load_Object(curve, c.data));
    } else {
      // Reading fewer records than the chunk holds is no damage: the count decides.
      EXPECT_TRUE(Load_Object(curve, c.data));
    }
    EXPECT_EQ(curve.Key_Count(), c.keys_after);
    float v;
    // The value is not checked. The point is that a curve left with missing, unsorted or NAN-timed
    // keys can still be evaluated without crashing.
    curve.Evaluate(0.5f, &v);
  }
}
