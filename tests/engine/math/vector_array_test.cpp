/*
 * Checks the power-of-two helpers and the functions that clamp, normalize, copy, gather and
 * transform whole arrays. The tests cover counts of zero and below, source and destination being
 * the same array, and elements past the count, which are preset to marker values so that a stray
 * write shows. Transforms are compared with hand-worked points first and then with the
 * single-point product M * p.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/math/matrix3x4.h"
#include "engine/math/matrix4.h"
#include "engine/math/vector_array.h"
#include "math_test_util.h"

namespace {

TEST(PowerOfTwo, NextPowerAndExponent) {
  // An exact power is returned as it is and other values round up, so 513 gives 1024. Zero gives
  // 1, the smallest power.
  const int next_in[] = {0, 1, 2, 3, 4, 5, 513, 1024, 1025, 1 << 30};
  const int next_out[] = {1, 1, 2, 4, 4, 8, 1024, 1024, 2048, 1 << 30};
  for (size_t i = 0; i < std::size(next_in); ++i) EXPECT_EQ(Next_Power_Of_Two(next_in[i]), next_out[i]) << next_in[i];
  const uint32_t exp_in[] = {0, 1, 2, 3, 4, 5, 0x80000000u, 0x80000001u};
  // The exponent rounds up too: 5 needs 8 = 2^3, so it gives 3. One above 2^31 gives 32, which no
  // longer works as a shift count for a 32-bit value.
  const int exp_out[] = {0, 0, 1, 2, 2, 3, 31, 32};
  for (size_t i = 0; i < std::size(exp_in); ++i) EXPECT_EQ(Power_Of_Two_Exponent(exp_in[i]), exp_out[i]) << exp_in[i];
  EXPECT_EQ(Next_Power_Of_Two(-5), 1);
  EXPECT_EQ(Next_Power_Of_Two((1 << 30) + 1), 0);  // does not fit an int
}

TEST(VectorArrays, ClampInPlaceAndApart) {
  // One component below the range, one inside, one above and one exactly on the upper bound.
  const Vector4 in(-0.5f, 0.5f, 1.5f, 1.0f);
  Vector4 apart[2];
  const Vector4 src[2] = {in, in};
  Clamp_Vector4_Array(apart, src, 0.0f, 1.0f, 2);
  Vector4 same[2] = {in, in};
  Clamp_Vector4_Array(same, same, 0.0f, 1.0f, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(apart[i], Vector4(0, 0.5f, 1, 1));
    EXPECT_EQ(same[i], Vector4(0, 0.5f, 1, 1));
  }
}

TEST(VectorArrays, NormalizeMinMaxClearScale) {
  Vector3 v[3] = {{0, 0, 0}, {3, 0, 4}, {0, -2, 0}};
  // The zero vector has no direction and must stay zero instead of being divided by its length.
  // (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
  Normalize_Vector3_Array(v, 3);
  EXPECT_EQ(v[0], Vector3(0, 0, 0));
  EXPECT_TRUE(Near3(v[1], {0.6f, 0, 0.8f}, 1e-7f));
  EXPECT_TRUE(Near3(v[2], {0, -1, 0}, 1e-7f));

  const Vector3 pts[3] = {{1, 5, -2}, {-3, 0, 4}, {2, 2, 2}};
  Vector3 lo(9, 9, 9), hi(9, 9, 9);
  Min_Max_Vector3_Array(pts, lo, hi, 0);
  EXPECT_EQ(lo, Vector3(9, 9, 9));
  EXPECT_EQ(hi, Vector3(9, 9, 9));
  // The bounds must start from the points and not from the old contents: keeping the 9 in hi would
  // hide the true maximum (2, 5, 4).
  Min_Max_Vector3_Array(pts, lo, hi, 3);
  EXPECT_EQ(lo, Vector3(-3, 0, -2));
  EXPECT_EQ(hi, Vector3(2, 5, 4));

  Vector3 c[2] = {{1, 2, 3}, {4, 5, 6}};
  Clear_Vector3_Array(c, -1);
  EXPECT_EQ(c[0], Vector3(1, 2, 3));
  Clear_Vector3_Array(c, 2);
  EXPECT_EQ(c[1], Vector3(0, 0, 0));

  float f[3] = {1, 2, 3};
  Scale_Offset_Float_Array(f, 2.0f, 0.5f, 3);
  // Scales first and then adds the offset: 1 * 2 + 0.5 = 2.5. The other order would give 3.
  EXPECT_EQ(f[0], 2.5f);
  EXPECT_EQ(f[2], 6.5f);
}

TEST(VectorArrays, BuildCopyAndGather) {
  const Vector3 col[2] = {{1, 2, 3}, {4, 5, 6}};
  const float alpha[2] = {0.25f, 0.75f};
  Vector4 out[2];
  Build_Vector4_Array(out, col, alpha, 2);
  EXPECT_EQ(out[1], Vector4(4, 5, 6, 0.75f));
  Build_Vector4_Array(out, col, 1.0f, 2);
  EXPECT_EQ(out[0], Vector4(1, 2, 3, 1));
  Build_Vector4_Array(out, Vector3(7, 8, 9), alpha, 2);
  EXPECT_EQ(out[0], Vector4(7, 8, 9, 0.25f));
  Vector4 copy[2];
  Copy_Vector4_Array(copy, out, 2);
  EXPECT_EQ(copy[1], out[1]);

  // The indices are out of order and use 2 twice, so the bytes come out as 30, 10, 30, 20. The
  // return value is the number gathered, 0 for a negative count.
  const int index[4] = {2, 0, 2, 1};
  const uint8_t bytes[3] = {10, 20, 30};
  uint8_t gb[4] = {};
  EXPECT_EQ(Gather_Byte_Array(gb, bytes, index, 4), 4);
  EXPECT_EQ(gb[0], 30);
  EXPECT_EQ(gb[3], 20);
  EXPECT_EQ(Gather_Byte_Array(gb, bytes, index, 0), 0);
  EXPECT_EQ(Gather_Byte_Array(gb, bytes, index, -3), 0);
  const uint32_t words[3] = {100, 200, 300};
  uint32_t gw[4] = {};
  Gather_Int_Array(gw, words, index, 4);
  EXPECT_EQ(gw[2], 300u);
  const Vector3 v3[3] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
  Vector3 g3[4];
  Gather_Vector3_Array(g3, v3, index, 4);
  EXPECT_EQ(g3[1], v3[0]);
  const Vector4 v4[3] = {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}};
  Vector4 g4[4];
  Gather_Vector4_Array(g4, v4, index, 4);
  EXPECT_EQ(g4[3], v4[1]);
}

TEST(VectorArrays, TransformInPlaceAndHomogeneous) {
  Matrix3x4 m = Matrix3x4::Rot_Z_90;
  // The rotation is applied before the translation: (0, 1, 0) turns to (-1, 0, 0) and then moves
  // to (0, 2, 3).
  m.Set_Translation({1, 2, 3});
  std::vector<Vector3> v = {{1, 0, 0}, {0, 1, 0}, {2, 3, 4}};
  Matrix3x4::Transform_Vector_Array(v.data(), v.data(), m, 3);
  EXPECT_EQ(v[0], Vector3(1, 3, 3));
  EXPECT_EQ(v[1], Vector3(0, 2, 3));
  EXPECT_EQ(v[2], Vector3(-2, 4, 7));

  Matrix4 p(m);
  // This bottom row makes w the negated z of the source point. (1, 0, 5) gives x, y, z = (1, 3, 8)
  // and w = -5, with no division by w.
  p[3] = Vector4(0, 0, -1, 0);
  const Vector3 src[1] = {{1, 0, 5}};
  Vector4 dst[1];
  Matrix4::Transform_Vector_Array(dst, src, p, 1);
  EXPECT_EQ(dst[0], Vector4(1, 3, 8, -5));
}

// Arrays apart, of lengths around the widths the compiler may take points in, and overlapping:
// each point exactly as M * p gives it (the same sums in the same order, so bit for bit).
TEST(VectorArrays, TransformGivesExactlyMTimesPForAnyLengthAndOverlap) {
  Matrix3x4 m;
  m.Rotate_Z(0.7f);
  m.Rotate_X(-1.3f);
  m.Set_Translation({10.5f, -3.25f, 7.0f});
  std::vector<Vector3> points;
  for (int i = 0; i < 40; ++i) points.emplace_back(0.37f * float(i) - 5.0f, 1.0f / float(i + 1), float(i * i) * 0.01f);
  for (int count : {0, 1, 2, 3, 4, 5, 7, 8, 9, 31, 40}) {
    // The 99s past the count show whether a transform that handles several points at once writes
    // beyond its end.
    std::vector<Vector3> out(points.size(), Vector3(99, 99, 99));
    Matrix3x4::Transform_Vector_Array(out.data(), points.data(), m, count);
    for (int i = 0; i < int(points.size()); ++i) {
      EXPECT_EQ(out[size_t(i)], i < count ? m * points[size_t(i)] : Vector3(99, 99, 99)) << count << " " << i;
    }
  }
  // In place, and one point behind the source within one array: every point read before it is
  // overwritten.
  std::vector<Vector3> in_place(points);
  Matrix3x4::Transform_Vector_Array(in_place.data(), in_place.data(), m, 40);
  std::vector<Vector3> behind(points);
  // The count is 39 because the source starts at the second of 40 points. Result i comes from
  // point i + 1, so going from the front reads each point before it is overwritten.
  Matrix3x4::Transform_Vector_Array(behind.data(), behind.data() + 1, m, 39);
  for (size_t i = 0; i < 39; ++i) {
    EXPECT_EQ(in_place[i], m * points[i]) << i;
    EXPECT_EQ(behind[i], m * points[i + 1]) << i;
  }
}

}  // namespace
