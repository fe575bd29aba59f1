/*
 * Checks the Catmull-Rom, cardinal and TCB curves, which work out an in and an out tangent at a
 * key from the keys around it. A test fills a curve through Add_Key and then either calls
 * Update_Tangents before reading Get_Tangents, or calls Evaluate, which refreshes stale tangents
 * by itself. Expected tangents are spelled out as formulas over the shared points P, so a change
 * of formula or of parameter defaults shows up here. The later tests save curves to byte vectors,
 * load them back, and cut those bytes short to see how loading fails.
 */
#include "engine/math/tangent_curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "math_test_util.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/object_bytes.h"
#include "tests/support/report_capture.h"

namespace {

// The points differ on all three axes, so a mixed-up component or neighbour changes the result.
// With key i at time i, the chord around key 1 is P[2] - P[0] = (6, 4, 2).
const Vector3 P[] = {{0, 0, 0}, {2, 4, 0}, {6, 4, 2}, {7, -1, 3}, {10, 0, 0}};

// Key i gets the time i, which makes the factors for uneven spacing equal to 1. The count must not
// exceed 5, the length of P.
template <class Curve>
void Add_Even_Keys(Curve& curve, int count = 5) {
  for (int i = 0; i < count; ++i) curve.Add_Key(P[i], static_cast<float>(i));
}

// Counts the tangent computations.
class CountingCatmullRomClass : public CatmullRomCurve3DClass {
 public:
  // Counts first and then runs the real computation, so the curve under test behaves as usual.
  // Evaluate must reach this through the virtual call for the count to mean anything.
  void Update_Tangents() override {
    ++Updates;
    CatmullRomCurve3DClass::Update_Tangents();
  }
  int Updates = 0;
};

}  // namespace

TEST(TangentCurves, CatmullRomThroughEvenlySpacedKeys) {
  CatmullRomCurve3DClass curve;
  Add_Even_Keys(curve);
  curve.Update_Tangents();
  Vector3 in, out;
  // An inner key takes half the chord between its neighbours, the same on both sides: key 1 gets
  // (6, 4, 2) * 0.5 = (3, 2, 1).
  for (int i = 1; i < 4; ++i) {
    curve.Get_Tangents(i, &in, &out);
    EXPECT_EQ(in, (P[i + 1] - P[i - 1]) * 0.5f) << i;
    EXPECT_EQ(out, (P[i + 1] - P[i - 1]) * 0.5f) << i;
  }
  // An open end has one neighbour and takes a quarter of that interval: (2, 4, 0) * 0.25 = (0.5,
  // 1, 0). The side that faces no segment is zero, not left unset.
  curve.Get_Tangents(0, &in, &out);
  EXPECT_EQ(in, Vector3(0, 0, 0));
  EXPECT_EQ(out, (P[1] - P[0]) * 0.25f);
  curve.Get_Tangents(4, &in, &out);
  EXPECT_EQ(in, (P[4] - P[3]) * 0.25f);
  EXPECT_EQ(out, Vector3(0, 0, 0));
  // The curve passes through its keys.
  for (int i = 0; i < 5; ++i) {
    Vector3 p;
    curve.Evaluate(static_cast<float>(i), &p);
    EXPECT_EQ(p, P[i]);
  }
}

TEST(TangentCurves, LoopingEndsShareOneTangent) {
  CatmullRomCurve3DClass curve;
  Add_Even_Keys(curve);
  curve.Set_Looping(true);
  curve.Update_Tangents();
  Vector3 in0, out0, in_last, out_last;
  curve.Get_Tangents(0, &in0, &out0);
  curve.Get_Tangents(4, &in_last, &out_last);
  // On a looping curve the first and last key count as one point, with keys 1 and 3 as neighbours:
  // ((2, 4, 0) - (7, -1, 3)) * 0.5 = (-2.5, 2.5, -1.5). The positions of keys 0 and 4 differ here
  // and do not enter the result.
  EXPECT_EQ(out0, (P[1] - P[3]) * 0.5f);
  EXPECT_EQ(in_last, out0);
  EXPECT_EQ(in0, Vector3(0, 0, 0));
  EXPECT_EQ(out_last, Vector3(0, 0, 0));

  CardinalCurve1DClass one;
  for (int i = 0; i < 4; ++i) one.Add_Key(P[i].y, static_cast<float>(i));
  one.Set_Looping(true);
  one.Set_Tightness(0, 0.25f);
  one.Update_Tangents();
  float in, out;
  one.Get_Tangents(0, &in, &out);
  EXPECT_EQ(out, (P[1].y - P[2].y) * (1.0f - 0.25f));
  one.Get_Tangents(3, &in, &out);
  EXPECT_EQ(in, (P[1].y - P[2].y) * (1.0f - 0.25f));
}

TEST(TangentCurves, UnevenTimesScaleTheTangents) {
  CatmullRomCurve3DClass curve;
  curve.Add_Key(P[0], 0.0f);
  curve.Add_Key(P[1], 1.0f);
  curve.Add_Key(P[2], 3.0f);
  curve.Update_Tangents();
  Vector3 in, out;
  curve.Get_Tangents(1, &in, &out);
  // Each side is scaled by its own interval against the mean of the two. The intervals are 1 and
  // 2, so the in side gets 2 * 1 / 3 and the out side 2 * 2 / 3. Half the chord is (3, 2, 1),
  // which makes in (2, 4/3, 2/3) and out (4, 8/3, 4/3).
  EXPECT_EQ(in, ((P[2] - P[0]) * 0.5f) * (2.0f * (1.0f - 0.0f) / (3.0f - 0.0f)));
  EXPECT_EQ(out, ((P[2] - P[0]) * 0.5f) * (2.0f * (3.0f - 1.0f) / (3.0f - 0.0f)));
  // The ends by the first and last intervals: S = 2 + 1.
  curve.Get_Tangents(0, nullptr, &out);
  // Key 0 scales its quarter chord (0.5, 1, 0) by 2 * 1 / 3, giving (1/3, 2/3, 0). A null pointer
  // for the side that is not wanted is accepted.
  EXPECT_EQ(out, ((P[1] - P[0]) * 0.25f) * (2.0f * (1.0f - 0.0f) / 3.0f));
  curve.Get_Tangents(2, &in, nullptr);
  EXPECT_EQ(in, ((P[2] - P[1]) * 0.25f) * (2.0f * (3.0f - 1.0f) / 3.0f));
}

TEST(TangentCurves, CardinalAndTCBAgainstCatmullRom) {
  CatmullRomCurve3DClass cr;
  CardinalCurve3DClass cardinal;
  TCBCurve3DClass tcb;
  Add_Even_Keys(cr);
  Add_Even_Keys(cardinal);
  Add_Even_Keys(tcb);
  // The default tightness 0.5 gives the factor 1 - 0.5, the same half chord that Catmull-Rom uses,
  // which is why the two are compared for equality below.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(cardinal.Get_Tightness(i), 0.5f);
  cr.Update_Tangents();
  cardinal.Update_Tangents();
  tcb.Update_Tangents();
  // The ends stay out of the comparison. With its three parameters at 0, the TCB end rule gives
  // 1/4 + 1/4 = 0.5 of the interval, where Catmull-Rom takes 0.25.
  for (int i = 1; i < 4; ++i) {
    Vector3 a_in, a_out, b_in, b_out, c_in, c_out;
    cr.Get_Tangents(i, &a_in, &a_out);
    cardinal.Get_Tangents(i, &b_in, &b_out);
    tcb.Get_Tangents(i, &c_in, &c_out);
    EXPECT_EQ(a_in, b_in);
    EXPECT_EQ(a_out, b_out);
    // TCB adds two separately weighted intervals instead of scaling one chord, so rounding may
    // differ and a small tolerance is needed.
    EXPECT_TRUE(Near3(a_in, c_in, 1e-6f));
    EXPECT_TRUE(Near3(a_out, c_out, 1e-6f));
  }
  // Tightness 1 flattens the inner keys.
  for (int i = 0; i < 5; ++i) cardinal.Set_Tightness(i, 1.0f);
  // Setting a parameter marks the tangents stale but does not recompute them, so Get_Tangents
  // needs the explicit update that follows.
  EXPECT_TRUE(cardinal.Are_Tangents_Dirty());
  cardinal.Update_Tangents();
  for (int i = 1; i < 4; ++i) {
    Vector3 in, out;
    cardinal.Get_Tangents(i, &in, &out);
    EXPECT_EQ(in, Vector3(0, 0, 0));
    EXPECT_EQ(out, Vector3(0, 0, 0));
  }
}

TEST(TangentCurves, TCBParametersShapeTheTangents) {
  TCBCurve3DClass curve;
  Add_Even_Keys(curve, 3);
  const float T = 0.2f, C = -0.4f, B = 0.6f;
  // Three different non-zero values keep a swapped sign or parameter from cancelling out. For key
  // 1 the in weights are 0.8 * 0.6 * 1.6 / 2 = 0.384 on the previous interval and 0.8 * 1.4 * 0.4
  // / 2 = 0.224 on the next.
  curve.Set_TCB(1, T, C, B);
  curve.Set_TCB(0, 0.5f, 0.1f, -0.3f);
  float t, c, b;
  curve.Get_TCB(1, &t, &c, &b);
  EXPECT_EQ(t, T);
  EXPECT_EQ(c, C);
  EXPECT_EQ(b, B);
  curve.Update_Tangents();
  const Vector3 prev = P[1] - P[0], next = P[2] - P[1];
  Vector3 in, out;
  curve.Get_Tangents(1, &in, &out);
  // Evenly spaced keys: the time scale is 1.
  EXPECT_EQ(in, prev * ((1.0f - T) * (1.0f + C) * (1.0f + B) / 2.0f) + next * ((1.0f - T) * (1.0f - C) * (1.0f - B) / 2.0f));
  // The weights are 0.096 on the next interval and 0.896 on the previous one, so out is (4, 0, 2)
  // * 0.096 + (2, 4, 0) * 0.896 = (2.176, 3.584, 0.192).
  EXPECT_EQ(out, next * ((1.0f - T) * (1.0f + C) * (1.0f - B) / 2.0f) + prev * ((1.0f - T) * (1.0f - C) * (1.0f + B) / 2.0f));
  // Both open ends use the parameters of key 0.
  const float T0 = 0.5f, C0 = 0.1f, B0 = -0.3f;
  curve.Get_Tangents(0, nullptr, &out);
  // The weight is 0.5 * 1.1 * 1.3 / 4 + 0.5 * 0.9 * 0.7 / 4 = 0.2575.
  EXPECT_EQ(out, (P[1] - P[0]) * ((1.0f - T0) * (1.0f + C0) * (1.0f - B0) / 4.0f +
                                  (1.0f - T0) * (1.0f - C0) * (1.0f + B0) / 4.0f));
  curve.Get_Tangents(2, &in, nullptr);
  // The continuity signs are swapped against the first key, so the weight is 0.14625 + 0.09625 =
  // 0.2425. Key 2 was given no parameters of its own, which shows that those of key 0 are used.
  EXPECT_EQ(in, (P[2] - P[1]) * ((1.0f - T0) * (1.0f - C0) * (1.0f - B0) / 4.0f +
                                 (1.0f - T0) * (1.0f + C0) * (1.0f + B0) / 4.0f));
}

TEST(TangentCurves, TangentsAreComputedOnlyAfterAChange) {
  CountingCatmullRomClass curve;
  Add_Even_Keys(curve);
  Vector3 p;
  curve.Evaluate(1.5f, &p);
  curve.Evaluate(2.5f, &p);
  // Adding keys only marks the tangents stale. The first Evaluate computes them once and the
  // second reuses them.
  EXPECT_EQ(curve.Updates, 1);
  curve.Set_Key(2, Vector3(100, 0, 0));
  curve.Evaluate(1.5f, &p);
  EXPECT_EQ(curve.Updates, 2);
  // The curve is already open, so the setter must leave the tangents valid, and the count stays at
  // 2.
  curve.Set_Looping(false);  // no change
  curve.Evaluate(1.5f, &p);
  EXPECT_EQ(curve.Updates, 2);

  CardinalCurve3DClass cardinal;
  Add_Even_Keys(cardinal);
  Vector3 before, after;
  cardinal.Evaluate(1.5f, &before);
  // Time 1.5 lies between keys 1 and 2, so the tangent of key 1 shapes the value there. Its factor
  // falls from 0.5 to 0.1, and the new value must show without an explicit update.
  cardinal.Set_Tightness(1, 0.9f);
  cardinal.Evaluate(1.5f, &after);
  EXPECT_NE(before, after);
}

TEST(TangentCurves, OneKeyAndSharedTimes) {
  CatmullRomCurve3DClass one;
  one.Add_Key(Vector3(1, 2, 3), 5.0f);
  // Before, at and after its time, a single key gives its own value.
  for (float t : {-1.0f, 5.0f, 9.0f}) {
    Vector3 p;
    one.Evaluate(t, &p);
    EXPECT_EQ(p, Vector3(1, 2, 3));
  }
  // The nines prove that Get_Tangents writes both zeros, rather than leaving its arguments
  // untouched.
  Vector3 in(9, 9, 9), out(9, 9, 9);
  one.Update_Tangents();
  one.Get_Tangents(0, &in, &out);
  EXPECT_EQ(in, Vector3(0, 0, 0));
  EXPECT_EQ(out, Vector3(0, 0, 0));

  // Every key at one time: no division by zero anywhere.
  TCBCurve3DClass tcb;
  CardinalCurve1DClass cardinal;
  for (int i = 0; i < 4; ++i) {
    tcb.Add_Key(P[i], 2.0f);
    cardinal.Add_Key(P[i].x, 2.0f);
  }
  // One curve loops and the other stays open, so both ways of treating the ends run with intervals
  // of length 0.
  tcb.Set_Looping(true);
  tcb.Update_Tangents();
  cardinal.Update_Tangents();
  for (int i = 0; i < 4; ++i) {
    tcb.Get_Tangents(i, &in, &out);
    EXPECT_TRUE(in.Is_Valid() && out.Is_Valid()) << i;
    float a, b;
    cardinal.Get_Tangents(i, &a, &b);
    EXPECT_TRUE(std::isfinite(a) && std::isfinite(b)) << i;
  }
  Vector3 p;
  tcb.Evaluate(2.0f, &p);
  EXPECT_TRUE(p.Is_Valid());
}

TEST(TangentCurves, ParameterRecordsFollowTheKeys) {
  CardinalCurve1DClass curve;
  EXPECT_EQ(curve.Add_Key(1.0f, 1.0f), 0);
  EXPECT_EQ(curve.Add_Key(2.0f, 2.0f), 1);
  curve.Set_Tightness(0, 0.1f);
  curve.Set_Tightness(1, 0.2f);
  // Add_Key sorts by time and returns the index it chose. Time 0 goes in front, so the older keys
  // move up by one and their tightness has to move with them: 0.1 is then found at index 1.
  EXPECT_EQ(curve.Add_Key(0.0f, 0.0f), 0);
  // Starts at a value no key has, so the 0 read back must have been written by Get_Key.
  uint32_t extra = 99;
  curve.Get_Key(0, nullptr, nullptr, &extra);
  EXPECT_EQ(extra, 0u);
  EXPECT_EQ(curve.Get_Tightness(0), 0.5f);
  EXPECT_EQ(curve.Get_Tightness(1), 0.1f);
  EXPECT_EQ(curve.Get_Tightness(2), 0.2f);
  // Removing the middle key must take out its own parameter record as well, which brings 0.2 down
  // from index 2 to 1.
  curve.Remove_Key(1);
  EXPECT_EQ(curve.Get_Tightness(1), 0.2f);
  curve.Clear_Keys();
  EXPECT_EQ(curve.Key_Count(), 0);

  TCBCurve3DClass tcb;
  Add_Even_Keys(tcb, 2);
  tcb.Set_TCB(1, 0.3f, 0.2f, 0.1f);
  // Time 0.5 falls between the two keys, so the new key gets index 1 with default parameters and
  // the key holding 0.3 moves to index 2.
  tcb.Add_Key(Vector3(0, 0, 0), 0.5f);
  float t, c, b;
  tcb.Get_TCB(2, &t, &c, &b);
  EXPECT_EQ(t, 0.3f);
  tcb.Get_TCB(1, &t, &c, &b);
  EXPECT_EQ(t, 0.0f);
}

TEST(TangentCurves, SavedLayouts) {
  CatmullRomCurve3DClass cr3;
  cr3.Add_Key(Vector3(1, 1, 1), 0.0f);
  const std::vector<uint8_t> data = Save_Object(cr3);
  // Chunk 0x20727 holding the whole Hermite layout, itself starting with chunk 0x20727.
  ASSERT_GE(data.size(), 16u);
  // A chunk header is 8 bytes, a little-endian id and then a size, so byte 8 is where the nested
  // chunk's own header starts. The size check above covers both headers.
  EXPECT_EQ(data[0] | (data[1] << 8) | (data[2] << 16), 0x20727);
  EXPECT_EQ(data[8] | (data[9] << 8) | (data[10] << 16), 0x20727);

  CardinalCurve1DClass card;
  card.Add_Key(3.0f, 0.0f);
  card.Add_Key(4.0f, 1.0f);
  card.Set_Tightness(1, 0.75f);
  // One float per key in key order, including the default 0.5 of the key that was never set. With
  // its header the expected chunk is 8 + 2 * 4 = 16 bytes.
  std::vector<uint8_t> tight;
  LeFloat(tight, 0.5f);
  LeFloat(tight, 0.75f);
  const std::vector<uint8_t> saved = Save_Object(card);
  const std::vector<uint8_t> tail = Chunk(0x207095A, tight);
  ASSERT_GT(saved.size(), tail.size());
  // Compares only the end of the data, which pins the tightness chunk as the last one written.
  EXPECT_EQ(std::vector<uint8_t>(saved.end() - static_cast<long>(tail.size()), saved.end()), tail);
  EXPECT_EQ(saved[0] | (saved[1] << 8) | (saved[2] << 16) | (saved[3] << 24), 0x2070959);
}

TEST(TangentCurves, RoundTrips) {
  CardinalCurve3DClass card3;
  TCBCurve3DClass tcb;
  CatmullRomCurve3DClass cr3;
  Add_Even_Keys(card3);
  Add_Even_Keys(tcb);
  Add_Even_Keys(cr3);
  card3.Set_Tightness(2, 0.1f);
  tcb.Set_TCB(3, 0.1f, 0.2f, 0.3f);
  tcb.Set_Looping(true);
  CatmullRomCurve1DClass cr1;
  CardinalCurve1DClass card1;
  for (int i = 0; i < 4; ++i) {
    cr1.Add_Key(P[i].y, 0.2f * static_cast<float>(i), static_cast<uint32_t>(i));
    card1.Add_Key(P[i].y, 0.2f * static_cast<float>(i));
  }
  card1.Set_Tightness(1, 0.9f);

  CardinalCurve3DClass card3b;
  TCBCurve3DClass tcbb;
  CatmullRomCurve3DClass cr3b;
  CatmullRomCurve1DClass cr1b;
  CardinalCurve1DClass card1b;
  // No curve had Update_Tangents called on it before being saved, so the up-to-date state expected
  // of the 1D curves below must come from saving or loading itself.
  ASSERT_TRUE(Load_Object(card3b, Save_Object(card3)));
  ASSERT_TRUE(Load_Object(tcbb, Save_Object(tcb)));
  ASSERT_TRUE(Load_Object(cr3b, Save_Object(cr3)));
  ASSERT_TRUE(Load_Object(cr1b, Save_Object(cr1)));
  ASSERT_TRUE(Load_Object(card1b, Save_Object(card1)));
  EXPECT_EQ(card3b.Get_Tightness(2), 0.1f);
  float t, c, b;
  tcbb.Get_TCB(3, &t, &c, &b);
  EXPECT_EQ(c, 0.2f);
  EXPECT_TRUE(tcbb.Is_Looping());
  EXPECT_EQ(card1b.Get_Tightness(1), 0.9f);
  EXPECT_FALSE(card1b.Are_Tangents_Dirty());
  EXPECT_FALSE(cr1b.Are_Tangents_Dirty());
  // Times between keys make the result depend on the tangents as well as on the key values. The
  // comparison is for equality, since floats stored as bytes lose nothing.
  for (float time : {0.3f, 1.7f, 3.2f}) {
    Vector3 x, y;
    card3.Evaluate(time, &x);
    card3b.Evaluate(time, &y);
    EXPECT_EQ(x, y);
    tcb.Evaluate(time, &x);
    tcbb.Evaluate(time, &y);
    EXPECT_EQ(x, y);
    cr3.Evaluate(time, &x);
    cr3b.Evaluate(time, &y);
    EXPECT_EQ(x, y);
  }
  for (float time : {0.1f, 0.35f, 0.55f}) {
    float x, y;
    cr1.Evaluate(time, &x);
    cr1b.Evaluate(time, &y);
    EXPECT_EQ(x, y);
    card1.Evaluate(time, &x);
    card1b.Evaluate(time, &y);
    EXPECT_EQ(x, y);
  }
  // Each id must lead to a registered factory, and the lines below tie each id to the class that
  // reports it. Saved data depends on these numbers staying the same.
  for (uint32_t id : {0x80102u, 0x80103u, 0x80104u, 0x80002u, 0x80003u}) EXPECT_NE(Find_Persist_Factory(id), nullptr) << id;
  EXPECT_EQ(cr3.Get_Factory()->Chunk_ID(), 0x80102u);
  EXPECT_EQ(card3.Get_Factory()->Chunk_ID(), 0x80103u);
  EXPECT_EQ(tcb.Get_Factory()->Chunk_ID(), 0x80104u);
  EXPECT_EQ(cr1.Get_Factory()->Chunk_ID(), 0x80002u);
  EXPECT_EQ(card1.Get_Factory()->Chunk_ID(), 0x80003u);
}

TEST(TangentCurves, MissingParametersTakeDefaults) {
  CardinalCurve3DClass card;
  Add_Even_Keys(card, 3);
  // Differs from the default, so finding 0.5 after the load shows that the default was filled in.
  card.Set_Tightness(0, 0.0f);
  std::vector<uint8_t> data = Save_Object(card);
  // Drop the tightness chunk (4 floats of 3 keys: 8 + 12 bytes at the end).
  data.resize(data.size() - 20);
  ReportCapture catcher;
  CardinalCurve3DClass loaded;
  // The load reports failure yet keeps the keys it has read, and every key still gets a valid
  // tightness.
  EXPECT_FALSE(Load_Object(loaded, data));
  ASSERT_EQ(loaded.Key_Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(loaded.Get_Tightness(i), 0.5f);
  EXPECT_FALSE(catcher.Texts().empty());

  // Every cut of a TCB curve: no crash, never a success.
  TCBCurve3DClass tcb;
  Add_Even_Keys(tcb, 3);
  const std::vector<uint8_t> good = Save_Object(tcb);
  // Stops one byte short of the full length, because the complete data would load.
  for (size_t len = 0; len < good.size(); ++len) {
    TCBCurve3DClass cut;
    EXPECT_FALSE(Load_Object(cut, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(len)))) << len;
    Vector3 p;
    // A failed load may leave some keys or none, and the curve must still be usable. The loop
    // below also asks for the parameters of each key left, so the records must match the key
    // count.
    cut.Evaluate(1.0f, &p);
    float t;
    for (int i = 0; i < cut.Key_Count(); ++i) cut.Get_TCB(i, &t, nullptr, nullptr);
  }
}
