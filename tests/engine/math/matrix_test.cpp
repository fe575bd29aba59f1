/*
 * Tests the math library from scalar helpers and lookup tables up to vectors, matrices and
 * quaternion blends. Results are checked against the standard math functions, hand-worked values
 * or a second route through the library, such as building a constant rotation from an angle. Exact
 * comparison is used where two routes must agree to the bit or where the values have no rounding,
 * and a tolerance elsewhere. Tests that read the sine and arc cosine tables need QFMath::Init to
 * have run, which the fixture sees to.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "engine/math/matrix3.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/matrix4.h"
#include "engine/math/qfmath.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"
#include "math_test_util.h"
#include "platform/kernel/kernel.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Init runs once before the first test of this suite, since the tables are only read afterwards.
// There is no matching Shutdown; the tables keep their contents even after one.
class MathLib : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { QFMath::Init(); }
};

// ---- scalar helpers ----

TEST(FastInvSqrt, MatchesInverseSquareRootToFloatPrecision) {
  struct Case {
    float x, expected;
  } cases[] = {{4.0f, 0.5f}, {1.0f, 1.0f}, {0.25f, 2.0f}, {100.0f, 0.1f}, {2.0f, 0.70710677f}, {1e-6f, 1000.0f}};
  for (const Case& c : cases) {
    // The tolerance is relative: for x = 1e-6 the result 1000 may be off by 0.0004, while for x =
    // 100 the result 0.1 may be off by only 4e-8.
    EXPECT_NEAR(Fast_Inv_Sqrt(c.x), c.expected, c.expected * 4e-7f) << c.x;
  }
  // Multiplying by 3.7 crosses 40 powers of ten in about 70 steps. The reference is computed in
  // double so that its own rounding is negligible beside the 4e-7 allowed.
  for (float x = 1e-20f; x < 1e20f; x *= 3.7f) {
    const double exact = 1.0 / std::sqrt(static_cast<double>(x));
    ASSERT_NEAR(Fast_Inv_Sqrt(x), exact, exact * 4e-7) << x;
  }
}

TEST(IsValidFloat, RejectsInfinitiesAndNaNsOnly) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(QFMath::Is_Valid_Float(inf));
  EXPECT_FALSE(QFMath::Is_Valid_Float(-inf));
  EXPECT_FALSE(QFMath::Is_Valid_Float(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FALSE(QFMath::Is_Valid_Float(std::bit_cast<float>(0xFF800001u)));  // a negative signalling NaN
  // All exponent and mantissa bits are set and the sign is clear, so the check can't depend on one
  // particular NaN pattern.
  EXPECT_FALSE(QFMath::Is_Valid_Float(std::bit_cast<float>(0x7FFFFFFFu)));
  EXPECT_TRUE(QFMath::Is_Valid_Float(0.0f));
  EXPECT_TRUE(QFMath::Is_Valid_Float(-0.0f));
  EXPECT_TRUE(QFMath::Is_Valid_Float(std::numeric_limits<float>::denorm_min()));
  EXPECT_TRUE(QFMath::Is_Valid_Float(std::numeric_limits<float>::max()));
  EXPECT_FALSE(Vector3(1.0f, inf, 0.0f).Is_Valid());
  Matrix3x4 m;
  EXPECT_TRUE(m.Is_Valid());
  // One bad element is enough to make the matrix invalid, and the translation column counts as
  // well as the rotation.
  m[2][3] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(m.Is_Valid());
}

TEST(RandomFloat, CoversBothEndsInStepsOf4095ths) {
  // A fixed seed makes the run repeatable.
  plat::Srand(1);
  bool saw_zero = false, saw_one = false;
  // The loop ends as soon as both ends have been seen. With 4096 equally likely values, 200000
  // draws would give about 49 hits for each end, so the limit leaves ample room.
  for (int i = 0; i < 200000 && !(saw_zero && saw_one); ++i) {
    const float f = QFMath::Random_Float();
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 1.0f);
    // Each result has to be k / 4095 for a whole k from 0 to 4095; scaling back must therefore
    // land on an integer, apart from rounding.
    const float steps = f * 4095.0f;
    ASSERT_NEAR(steps, std::round(steps), 1e-3f);
    saw_zero |= f == 0.0f;
    saw_one |= f == 1.0f;
  }
  EXPECT_TRUE(saw_zero);
  EXPECT_TRUE(saw_one);
}

TEST_F(MathLib, TablesHoldArcCosineAndSine) {
  // Entry i holds the arc cosine of (i - 512) / 512: entry 0 is for -1, entry 768 for 0.5. The
  // last entry is for 511 / 512, so the table has no entry for 1 itself.
  EXPECT_FLOAT_EQ(QFMath::FastAcosTable[0], kPi);
  EXPECT_FLOAT_EQ(QFMath::FastAcosTable[512], std::acos(0.0f));
  EXPECT_FLOAT_EQ(QFMath::FastAcosTable[768], std::acos(0.5f));
  EXPECT_FLOAT_EQ(QFMath::FastAcosTable[1023], std::acos(511.0f / 512.0f));
  // Entry i holds the sine of i / 1024 of a full turn, so entry 128 is an eighth of a turn, or pi
  // / 4.
  EXPECT_FLOAT_EQ(QFMath::FastSinTable[0], 0.0f);
  EXPECT_FLOAT_EQ(QFMath::FastSinTable[256], 1.0f);
  // The sine of a float pi is a tiny nonzero number. EXPECT_FLOAT_EQ measures in units in the last
  // place and would reject it against 0, hence the absolute tolerance.
  EXPECT_NEAR(QFMath::FastSinTable[512], 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(QFMath::FastSinTable[768], -1.0f);
  EXPECT_FLOAT_EQ(QFMath::FastSinTable[128], std::sin(kPi / 4.0f));
}

TEST_F(MathLib, FastSineFollowsTheSineForAnyAngle) {
  // The range covers more than three turns each way, so wrapping of negative angles is tested too.
  // The step is about 2.2 table entries, which puts most angles between entries; taking the
  // nearest entry could be off by 0.003, so 1e-5 demands interpolation.
  for (float a = -20.0f; a <= 20.0f; a += 0.0137f) {
    ASSERT_NEAR(QFMath::Fast_Sin(a), std::sin(a), 1e-5f) << a;
    ASSERT_NEAR(QFMath::Fast_Cos(a), std::cos(a), 1e-5f) << a;
  }
  // Exactly on a table entry the table value is returned; a whole turn later the same entry.
  EXPECT_EQ(QFMath::Fast_Sin(256.0f / 162.97466f), QFMath::FastSinTable[256]);
  // Far beyond float precision of the angle the answer is still a sine value, not garbage.
  const float huge = QFMath::Fast_Sin(1.0e12f);
  EXPECT_TRUE(huge >= -1.0f && huge <= 1.0f);
  EXPECT_TRUE(std::isnan(QFMath::Fast_Sin(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(QFMath::Fast_Sin(std::numeric_limits<float>::infinity())));
}

// The hooks below capture nothing, so they report through these globals. The test resets the
// counters itself so that repeated runs start from 0.
int g_table_inits = 0;
int g_table_shutdowns = 0;
bool g_tables_empty_at_init = false;

TEST(MathStartup, StartsTheLookupTablesFirstAndReleasesThemAtShutdown) {
  g_table_inits = 0;
  g_table_shutdowns = 0;
  // From here on Init and Shutdown call these two hooks in place of whatever was set before.
  QFMath::Set_Lookup_Table_Manager(
      [] {
        ++g_table_inits;
        g_tables_empty_at_init = QFMath::FastSinTable[256] == 0.0f;
      },
      [] { ++g_table_shutdowns; });
  // The built value of this entry is 1. Clearing it lets the hook tell whether it runs before the
  // sine table is filled.
  QFMath::FastSinTable[256] = 0.0f;
  QFMath::Init();
  EXPECT_EQ(g_table_inits, 1);
  EXPECT_TRUE(g_tables_empty_at_init);
  EXPECT_EQ(QFMath::FastSinTable[256], 1.0f);
  EXPECT_TRUE(QFMath::Is_Initialized());
  QFMath::Shutdown();
  EXPECT_EQ(g_table_shutdowns, 1);
  EXPECT_EQ(QFMath::FastSinTable[256], 1.0f);  // the tables stay
  // With null hooks Shutdown has nothing to call, so the count stays at 1 after the second one.
  QFMath::Set_Lookup_Table_Manager(nullptr, nullptr);
  QFMath::Shutdown();
  EXPECT_EQ(g_table_shutdowns, 1);
}

// ---- vectors ----

TEST(Vector3Ops, NormalizeScalesToUnitAndKeepsZero) {
  // The length is 5, so the result is (3/5, 0, 4/5).
  Vector3 v(3.0f, 0.0f, 4.0f);
  v.Normalize();
  EXPECT_TRUE(Near3(v, Vector3(0.6f, 0.0f, 0.8f), 1e-7f));
  Vector3 z;
  // A zero vector has no direction; dividing by its length would give NaNs, so it has to come back
  // unchanged.
  z.Normalize();
  EXPECT_EQ(z, Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(Vector3::Cross_Product({1, 0, 0}, {0, 1, 0}), Vector3(0, 0, 1));
  EXPECT_EQ(Vector3::Dot_Product({1, 2, 3}, {4, -5, 6}), 12.0f);
}

// ---- constant transforms ----

TEST(Matrix3x4Constants, AreQuarterTurnsAboutTheirAxes) {
  struct Case {
    const Matrix3x4* m;
    int axis;
    int quarters;
  } cases[] = {{&Matrix3x4::Rot_X_90, 0, 1}, {&Matrix3x4::Rot_X_180, 0, 2}, {&Matrix3x4::Rot_X_270, 0, 3},
               {&Matrix3x4::Rot_Y_90, 1, 1}, {&Matrix3x4::Rot_Y_180, 1, 2}, {&Matrix3x4::Rot_Y_270, 1, 3},
               {&Matrix3x4::Rot_Z_90, 2, 1}, {&Matrix3x4::Rot_Z_180, 2, 2}, {&Matrix3x4::Rot_Z_270, 2, 3}};
  for (const Case& c : cases) {
    Matrix3x4 built;
    const float a = static_cast<float>(c.quarters) * kPi / 2.0f;
    if (c.axis == 0) built.Rotate_X(a);
    if (c.axis == 1) built.Rotate_Y(a);
    if (c.axis == 2) built.Rotate_Z(a);
    // A float quarter turn isn't exactly pi / 2, so the built matrix has tiny residues where the
    // constant has exact zeros.
    EXPECT_TRUE(NearM(built, *c.m, 1e-6f)) << "axis " << c.axis << " quarters " << c.quarters;
    EXPECT_TRUE(c.m->Is_Orthonormal());
  }
  EXPECT_EQ(Matrix3x4::Identity, Matrix3x4());
  // Rot_Z_90 turns +X onto +Y (right-handed).
  EXPECT_EQ(Matrix3x4::Rot_Z_90.Rotate_Vector({1, 0, 0}), Vector3(0, 1, 0));
  EXPECT_EQ(Matrix3x4::Rot_X_90.Rotate_Vector({0, 1, 0}), Vector3(0, 0, 1));
  EXPECT_EQ(Matrix3x4::Rot_Y_90.Rotate_Vector({0, 0, 1}), Vector3(1, 0, 0));
}

// ---- Matrix3x4 operations ----

Matrix3x4 Sample_Transform(float yaw, float pitch, float roll, const Vector3& t) {
  // Each Rotate call turns about the matrix's own axis, so the translation set first survives. The
  // combined rotation is yaw * pitch * roll, which means a vector is rolled first and yawed last.
  Matrix3x4 m;
  m.Set_Translation(t);
  m.Rotate_Z(yaw);
  m.Rotate_Y(pitch);
  m.Rotate_X(roll);
  return m;
}

TEST(Matrix3x4Ops, MultiplyAppliesTheRightOperandFirstAndAllowsAliasing) {
  const Matrix3x4 a = Sample_Transform(0.3f, -0.7f, 1.1f, {1, 2, 3});
  const Matrix3x4 b = Sample_Transform(-1.2f, 0.4f, 0.2f, {-4, 5, 0.5f});
  Matrix3x4 ab;
  Matrix3x4::Multiply(a, b, ab);
  const Vector3 p(0.25f, -3.0f, 7.0f);
  EXPECT_TRUE(Near3(ab * p, a * (b * p), 1e-4f));

  // The output may be either operand. An implementation that wrote rows while still reading them
  // would spoil the result, and in a different way for each side, so both are tried.
  Matrix3x4 out_a = a;
  Matrix3x4::Multiply(out_a, b, out_a);
  EXPECT_EQ(out_a, ab);
  Matrix3x4 out_b = b;
  Matrix3x4::Multiply(a, out_b, out_b);
  EXPECT_EQ(out_b, ab);
  EXPECT_EQ(a * b, ab);
}

TEST(Matrix3x4Ops, OrthogonalInverseUndoesARigidTransform) {
  const Matrix3x4 m = Sample_Transform(0.9f, 0.2f, -0.4f, {10, -20, 5});
  Matrix3x4 inv;
  m.Get_Inverse(inv);
  EXPECT_TRUE(NearM(inv * m, Matrix3x4::Identity, 1e-5f));
  Matrix3x4 self = m;
  // Here the output is the object itself. For a rigid transform this must equal the result of
  // Get_Inverse exactly, not just closely.
  self.Get_Orthogonal_Inverse(self);
  EXPECT_EQ(self, inv);
}

TEST(Matrix3x4Ops, RotationAnglesAreReadBack) {
  Matrix3x4 z;
  z.Rotate_Z(0.6f);
  EXPECT_NEAR(z.Get_Z_Rotation(), 0.6f, 1e-6f);
  Matrix3x4 x;
  x.Rotate_X(-1.3f);
  EXPECT_NEAR(x.Get_X_Rotation(), -1.3f, 1e-6f);
  Matrix3x4 y;
  y.Rotate_Y(0.4f);
  EXPECT_NEAR(y.Get_Y_Rotation(), 0.4f, 1e-6f);
}

TEST(Matrix3x4Ops, RotateKeepsTranslationAndTurnsAboutLocalAxis) {
  Matrix3x4 m = Matrix3x4::Rot_Z_90;
  m.Set_Translation({1, 2, 3});
  m.Rotate_X(kPi / 2.0f);  // local X is world Y: local Y (world -X) turns toward local Z (world Z)
  EXPECT_TRUE(Near3(m.Get_Translation(), {1, 2, 3}, 0.0f));
  EXPECT_TRUE(Near3(m.Get_Y_Vector(), {0, 0, 1}, 1e-6f));
  EXPECT_TRUE(Near3(m.Get_X_Vector(), {0, 1, 0}, 1e-6f));
}

TEST(Matrix3x4Ops, CameraLookAtPointsMinusZAtTheTarget) {
  const Vector3 eye(1, 2, 3);
  // The last target is directly above the eye, where there is no horizontal direction to level the
  // camera by; the checks on right and up skip it.
  const Vector3 targets[] = {{10, 2, 3}, {1, 9, 3}, {-5, -5, 8}, {4, 6, -1}, {1, 2, 100}};
  for (const Vector3& target : targets) {
    Matrix3x4 cam;
    cam.Camera_Look_At(eye, target, 0.0f);
    Vector3 dir = target - eye;
    dir.Normalize();
    EXPECT_TRUE(Near3(-cam.Get_Z_Vector(), dir, 1e-5f));
    EXPECT_TRUE(Near3(cam.Get_Translation(), eye, 0.0f));
    EXPECT_TRUE(cam.Is_Orthonormal());
    if (target.x != eye.x || target.y != eye.y) {
      EXPECT_NEAR(cam.Get_X_Vector().z, 0.0f, 1e-6f) << "camera right stays horizontal";
      EXPECT_GE(cam.Get_Y_Vector().z, 0.0f) << "camera up has no downward tilt";
    }
  }
  // Straight up: yaw (0, 1), looking along +Z, up along -X.
  Matrix3x4 up;
  up.Camera_Look_At(eye, {1, 2, 10}, 0.0f);
  EXPECT_TRUE(Near3(up.Get_Z_Vector(), {0, 0, -1}, 1e-6f));
  EXPECT_TRUE(Near3(up.Get_Y_Vector(), {-1, 0, 0}, 1e-6f));
  // Target at the eye: the base orientation turned only by the roll.
  Matrix3x4 same;
  same.Camera_Look_At(eye, eye, 0.0f);
  // The values are listed by rows, with the eye (1, 2, 3) in every fourth place. Read by columns,
  // Z is (-1, 0, 0) and Y is (0, 0, 1), so the base camera looks along +X with +Z up.
  EXPECT_TRUE(NearM(same, Matrix3x4(0, 0, -1, 1, -1, 0, 0, 2, 0, 1, 0, 3), 0.0f));
  Matrix3x4 rolled;
  rolled.Camera_Look_At(eye, eye, 0.5f);
  Matrix3x4 expected(0, 0, -1, 1, -1, 0, 0, 2, 0, 1, 0, 3);
  // The camera looks along its -Z, so a positive roll about the view direction is a negative turn
  // about local Z.
  expected.Rotate_Z(-0.5f);
  EXPECT_TRUE(NearM(rolled, expected, 1e-6f));
}

TEST(Matrix3x4Ops, ObjectLookAtPointsPlusXAtTheTarget) {
  const Vector3 pos(-1, 0, 2);
  const Vector3 targets[] = {{5, 0, 2}, {-1, 4, 2}, {3, -3, 7}, {0, 1, -5}};
  for (const Vector3& target : targets) {
    Matrix3x4 m;
    m.Object_Look_At(pos, target, 0.0f);
    Vector3 dir = target - pos;
    dir.Normalize();
    EXPECT_TRUE(Near3(m.Get_X_Vector(), dir, 1e-5f));
    // Without roll, Y stays horizontal and Z leans upward. This holds for these targets because
    // none is straight above or below the position.
    EXPECT_NEAR(m.Get_Y_Vector().z, 0.0f, 1e-6f);
    EXPECT_GT(m.Get_Z_Vector().z, 0.0f);
  }
  Matrix3x4 rolled;
  // The target lies along +X, so there is no yaw or pitch, and the quarter roll alone carries Y
  // from (0, 1, 0) to (0, 0, 1).
  rolled.Object_Look_At(pos, {5, 0, 2}, kPi / 2.0f);
  EXPECT_TRUE(Near3(rolled.Get_Y_Vector(), {0, 0, 1}, 1e-6f));
}

TEST(Matrix3x4Ops, TransformsBoxes) {
  Matrix3x4 m = Matrix3x4::Rot_Z_90;
  m.Set_Translation({10, 0, -1});
  Vector3 c, e;
  // The centre is transformed as a point: (1, 0, 0) turns to (0, 1, 0) and moves to (10, 1, -1).
  // The extents use the absolute values of the rotation, so (1, 2, 3) becomes (2, 1, 3) with no
  // negative sizes.
  m.Transform_AABox({1, 0, 0}, {1, 2, 3}, &c, &e);
  EXPECT_TRUE(Near3(c, {10, 1, -1}, 0.0f));
  EXPECT_TRUE(Near3(e, {2, 1, 3}, 0.0f));
  Vector3 lo, hi;
  // This is the same box given by its corners, so the answer is the centre above plus and minus
  // the extents: x is 10 - 2 = 8 to 10 + 2 = 12.
  m.Transform_Min_Max_AABox({0, -2, -3}, {2, 2, 3}, &lo, &hi);
  EXPECT_TRUE(Near3(lo, {8, 0, -4}, 0.0f));
  EXPECT_TRUE(Near3(hi, {12, 2, 2}, 0.0f));
}

TEST(Matrix3x4Ops, OrthonormalCheckAndRepair) {
  // Each row has unit length, but row 1 is the negative of row 0. Their dot product is -1, so a
  // check that only looked for large positive values would accept this matrix.
  const Matrix3x4 flipped(1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0);
  EXPECT_FALSE(flipped.Is_Orthonormal());
  EXPECT_TRUE(Sample_Transform(1, 2, 3, {4, 5, 6}).Is_Orthonormal());
  // The squared length of row 0 is about 1.002, so the check's tolerance has to be tighter than
  // that.
  EXPECT_FALSE(Matrix3x4(1.001f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0).Is_Orthonormal());

  // Rows 0 and 1 are parallel, so no third axis can be derived from them. The repair falls back to
  // the full identity, which also drops the translation (5, 6, 7).
  Matrix3x4 parallel(1, 0, 0, 5, 2, 0, 0, 6, 0, 0, 1, 7);
  parallel.Re_Orthogonalize();
  EXPECT_EQ(parallel, Matrix3x4::Identity);

  Matrix3x4 skewed(1.1f, 0.05f, 0, 5, 0.1f, 0.9f, 0.02f, 6, 0, 0, 3, 7);
  skewed.Re_Orthogonalize();
  EXPECT_TRUE(skewed.Is_Orthonormal());
  EXPECT_TRUE(Near3(skewed.Get_Translation(), {5, 6, 7}, 0.0f));
  // Row 0 keeps its direction and is only scaled to unit length; the other rows are fitted to it.
  // Unlike the parallel case, the translation survives.
  EXPECT_TRUE(Near3(skewed.Row[0].XYZ(), Vector3(1.1f, 0.05f, 0) / Vector3(1.1f, 0.05f, 0).Length(), 1e-6f));
}

TEST(Matrix3x4Ops, QuaternionRoundTrip) {
  const Quaternion qs[] = {
      {0, 0, 0, 1},
      {0.5f, 0.5f, 0.5f, 0.5f},
      {1, 0, 0, 0},  // half turns: the trace is not positive
      {0, 1, 0, 0},
      {0, 0, 1, 0},
      {0.70710677f, 0, 0, 0.70710677f},
      {0.1f, -0.3f, 0.9f, 0.2f},
      {-0.6f, 0.6f, 0.1f, 0.5f},
  };
  for (Quaternion q : qs) {
    q.Normalize();
    const Matrix3x4 m = Build_Matrix3D_From_Quaternion(q);
    EXPECT_TRUE(m.Is_Orthonormal());
    EXPECT_TRUE(Near3(m.Get_Translation(), {0, 0, 0}, 0.0f));
    Quaternion back = Build_Quaternion_From_Matrix3x4(m);
    // Both q and -q give the same matrix, so the way back may return either sign. The signs have
    // to be matched before comparing.
    back.Match_Hemisphere(q);
    EXPECT_TRUE(NearQ(back, q, 1e-5f));
  }
  // The rotation of a quarter turn about Z matches the constant.
  EXPECT_TRUE(NearM(Build_Matrix3D_From_Quaternion({0, 0, 0.70710677f, 0.70710677f}), Matrix3x4::Rot_Z_90, 1e-6f));
  // Set_Rotation keeps the translation.
  Matrix3x4 t(1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6);
  t.Set_Rotation({0, 0, 0.70710677f, 0.70710677f});
  EXPECT_TRUE(Near3(t.Get_Translation(), {4, 5, 6}, 0.0f));
}

TEST(Matrix3x4Ops, InterpolateBlendsTranslationAndRotation) {
  Matrix3x4 a;
  Matrix3x4 b = Matrix3x4::Rot_Z_90;
  b.Set_Translation({4, 0, 2});
  Matrix3x4 out;
  // The rotation must follow the arc to 45 degrees. Averaging the matrix elements instead would
  // give an X column of (0.5, 0.5, 0), which is no longer unit length.
  Matrix3x4::Interpolate(a, b, 0.5f, out);
  Matrix3x4 expected;
  expected.Rotate_Z(kPi / 4.0f);
  expected.Set_Translation({2, 0, 1});
  EXPECT_TRUE(NearM(out, expected, 1e-6f));
}

TEST(Matrix3x4Ops, BuildFromDirection) {
  const Matrix3x4 h = Build_Matrix_From_Direction({3, 4, 0}, {1, 1, 1});
  EXPECT_TRUE(Near3(h.Get_X_Vector(), {0.6f, 0.8f, 0}, 1e-7f));
  EXPECT_TRUE(Near3(h.Get_Y_Vector(), {-0.8f, 0.6f, 0}, 1e-7f));
  EXPECT_TRUE(Near3(h.Get_Z_Vector(), {0, 0, 1}, 1e-6f));
  EXPECT_TRUE(Near3(h.Get_Translation(), {1, 1, 1}, 0.0f));
  // Vertical: the Y and Z columns degenerate to zero.
  const Matrix3x4 v = Build_Matrix_From_Direction({0, 0, 2}, {0, 0, 0});
  EXPECT_TRUE(Near3(v.Get_X_Vector(), {0, 0, 1}, 1e-7f));
  EXPECT_TRUE(Near3(v.Get_Y_Vector(), {0, 0, 0}, 0.0f));
  EXPECT_TRUE(Near3(v.Get_Z_Vector(), {0, 0, 0}, 0.0f));
  // A sloping direction leaves Y and Z with the length of the horizontal part.
  const Matrix3x4 s = Build_Matrix_From_Direction({0, 3, 4}, {0, 0, 0});
  // The direction (0, 3, 4) has length 5 and a horizontal part of 3, giving 3 / 5 = 0.6. The
  // result is therefore not orthonormal for sloping directions, and a transpose won't invert it.
  EXPECT_NEAR(s.Get_Y_Vector().Length(), 0.6f, 1e-6f);
  EXPECT_NEAR(s.Get_Z_Vector().Length(), 0.6f, 1e-6f);
}

TEST(Matrix3Ops, RotationPartAndProductWithATransform) {
  const Matrix3x4 m = Sample_Transform(0.3f, 0.2f, 0.1f, {7, 8, 9});
  const Matrix3 r(m);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r[i], m[i].XYZ());
  Matrix3 s;
  EXPECT_EQ(&s.Set(m), &s);
  EXPECT_EQ(s, r);
  const Matrix3 basis(Matrix3x4::Rot_X_90);
  Matrix3 out;
  // Only the rotation of the transform takes part: its translation (7, 8, 9) must not show up in
  // the product.
  Matrix3::Multiply(m, basis, out);
  const Vector3 v(1, -2, 0.5f);
  EXPECT_TRUE(Near3(out * v, m.Rotate_Vector(basis * v), 1e-5f));
}

// ---- Matrix4 ----

TEST(Matrix4Ops, ProductsAndBitwiseInequality) {
  const Matrix3x4 b = Sample_Transform(0.5f, -0.1f, 0.8f, {1, -2, 3});
  // The last row is not (0, 0, 0, 1), so a product that assumed an affine left operand would come
  // out wrong.
  Matrix4 a({1, 2, 0, 1}, {0, 1, 0, 2}, {0.5f, 0, 1, 0}, {0, 0, -1, 0});
  Matrix4 via_3x4, via_4x4;
  Matrix4::Multiply(a, b, via_3x4);
  Matrix4::Multiply(a, Matrix4(b), via_4x4);
  // Since != compares bits, the 3x4 overload must give exactly what the full 4x4 product gives,
  // not merely something close.
  EXPECT_FALSE(via_3x4 != via_4x4);
  Matrix4 self = a;
  Matrix4::Multiply(self, self, self);
  Matrix4 sq;
  Matrix4::Multiply(a, a, sq);
  EXPECT_TRUE(self == sq);

  Matrix4 p, q;
  EXPECT_FALSE(p != q);
  q[1][2] = -0.0f;  // equal in value, different in bits
  EXPECT_TRUE(p != q);
  p[3][3] = q[3][3] = std::numeric_limits<float>::quiet_NaN();
  q[1][2] = 0.0f;
  EXPECT_FALSE(p != q);  // the same NaN bits are not a difference
}

// ---- quaternion blends ----

Quaternion Axis_Angle(Vector3 axis, float a) {
  // The axis may have any length; without this step the result would not be a unit quaternion. A
  // zero axis stays zero and leaves only the w part.
  axis.Normalize();
  const float s = std::sin(a / 2.0f);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(a / 2.0f)};
}

TEST(QuaternionBlend, SlerpFollowsTheArc) {
  const Quaternion p = Axis_Angle({0, 0, 1}, 0.0f);
  const Quaternion q = Axis_Angle({0, 0, 1}, 1.5f);
  for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
    EXPECT_TRUE(NearQ(Slerp(p, q, t), Axis_Angle({0, 0, 1}, 1.5f * t), 1e-6f)) << t;
  }
}

TEST(QuaternionBlend, SlerpOfTheOtherHemisphereGivesTheSameBits) {
  const Quaternion p = Axis_Angle({1, 2, 3}, 0.7f);
  const Quaternion q = Axis_Angle({-1, 0, 2}, 2.1f);
  for (float t : {0.0f, 0.3f, 0.9f}) {
    const Quaternion a = Slerp(p, q, t);
    // Negating q flips the sign of the dot product but not the rotation, so the blend must end up
    // with identical inputs. Comparing bits also tells 0 from -0, which == would miss.
    const Quaternion b = Slerp(p, -q, t);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(std::bit_cast<uint32_t>(a[i]), std::bit_cast<uint32_t>(b[i]));
  }
}

TEST(QuaternionBlend, NearlyEqualPairsBlendLinearly) {
  // The dot product rounds to exactly 1 - 1e-9 in float, i.e. 1: the linear blend, exactly.
  const Quaternion p(0, 0, 0, 1);
  const Quaternion q(1e-5f, 0, 0, 1);
  // If this pair were not within the linear range, the exact comparisons below would be testing
  // the wrong path.
  ASSERT_LT(1.0f - Quaternion::Dot_Product(p, q), SLERP_EPSILON);
  const float t = 0.3f;
  // The comparison is exact, so this formula must keep the same form as the blend; an equivalent
  // one such as p + t * (q - p) could differ in the last bit.
  const Quaternion expected((1.0f - t) * p.x + t * q.x, (1.0f - t) * p.y + t * q.y, (1.0f - t) * p.z + t * q.z,
                            (1.0f - t) * p.w + t * q.w);
  EXPECT_EQ(Slerp(p, q, t), expected);
  EXPECT_EQ(Fast_Slerp(p, q, t), expected);
}

TEST_F(MathLib, FastSlerpMatchesSlerpOnTableAndExactPaths) {
  // Dot products 0.98 (exact arc cosine), 0.5 (table entries 768 and 769), 0.1 and negative ones.
  const float dots[] = {0.98f, 0.5f, 0.1f, -0.5f, -0.9f, 0.0f};
  const Quaternion p(0, 0, 0, 1);
  for (float c : dots) {
    // This builds a unit quaternion whose dot product with p is c: for c = 0.5 it is about (0.866,
    // 0, 0, 0.5).
    const Quaternion q(std::sqrt(1.0f - c * c), 0, 0, c);
    for (float t : {0.1f, 0.5f, 0.8f}) {
      EXPECT_TRUE(NearQ(Fast_Slerp(p, q, t), Slerp(p, q, t), 2e-5f)) << c << " " << t;
    }
  }
  // At dot 0.5 the angle comes from table entry 768 (u = 256, no fraction): a unit result.
  const Quaternion q(std::sqrt(0.75f), 0, 0, 0.5f);
  const Quaternion mid = Fast_Slerp(p, q, 0.5f);
  EXPECT_NEAR(mid.Length2(), 1.0f, 1e-5f);
}

TEST(QuaternionBlend, PreparedSlerpUsesItsOwnThreshold) {
  // The cases place the switch to the linear blend between 0.998 and 0.99905. It goes by the size
  // of the dot product: -0.9995 is linear too, but with the flip set.
  struct Case {
    float dot;
    bool linear;
  } cases[] = {{0.9995f, true}, {0.99905f, true}, {0.998f, false}, {-0.9995f, true}, {0.3f, false},
               {-0.2f, false}};
  const Quaternion p(0, 0, 0, 1);
  for (const Case& c : cases) {
    const Quaternion q(std::sqrt(1.0f - c.dot * c.dot), 0, 0, c.dot);
    SlerpPrepStruct info;
    // The preparation depends on the pair but not on t, so one result serves the whole loop. It
    // must come from the same p and q that are passed to Slerp_Prepared.
    Prepare_Slerp(p, q, info);
    EXPECT_EQ(info.linear, c.linear) << c.dot;
    EXPECT_EQ(info.flip, c.dot < 0.0f) << c.dot;
    if (c.linear) {
      EXPECT_EQ(info.theta, 0.0f);
      EXPECT_EQ(info.sin_theta, 0.0f);
    }
    for (float t : {0.0f, 0.4f, 1.0f}) {
      // The wider tolerance for linear cases allows for Slerp still following the arc where the
      // prepared blend is already linear.
      EXPECT_TRUE(NearQ(Slerp_Prepared(p, q, t, info), Slerp(p, q, t), c.linear ? 1e-3f : 1e-6f)) << c.dot;
    }
  }
}

TEST(QuaternionOps, NormalizeAndMatchHemisphere) {
  Quaternion q(0, 0, 3, 4);
  q.Normalize();
  EXPECT_TRUE(NearQ(q, {0, 0, 0.6f, 0.8f}, 1e-7f));
  Quaternion zero(0, 0, 0, 0);
  zero.Normalize();
  EXPECT_EQ(zero, Quaternion(0, 0, 0, 0));
  // The dot product with q is 0.6 * 0.6 - 0.8 * 0.8 = -0.28, which is negative, so all four parts
  // change sign. For b below it is 1, so b stays as it is.
  Quaternion a(0, 0, 0.6f, -0.8f);
  EXPECT_EQ(&a.Match_Hemisphere(q), &a);
  EXPECT_EQ(a, Quaternion(-0.0f, -0.0f, -0.6f, 0.8f));
  Quaternion b(0, 0, 0.6f, 0.8f);
  b.Match_Hemisphere(q);
  EXPECT_EQ(b, Quaternion(0, 0, 0.6f, 0.8f));
}

TEST(QuaternionOps, Trackball) {
  // Neither a drag that ends where it began nor a ball of size 0 defines a rotation; both give the
  // identity instead of dividing by zero.
  EXPECT_EQ(Build_Trackball_Quaternion(0.2f, 0.3f, 0.2f, 0.3f, 1.0f), Quaternion(0, 0, 0, 1));
  EXPECT_EQ(Build_Trackball_Quaternion(0.2f, 0.3f, 0.4f, 0.3f, 0.0f), Quaternion(0, 0, 0, 1));
  // Inside the rim the points lie on the ball; the rotation carries the lifted point 1 onto point 0.
  const Quaternion q = Build_Trackball_Quaternion(0.0f, 0.0f, 0.3f, 0.0f, 1.0f);
  EXPECT_NEAR(q.Length2(), 1.0f, 1e-6f);
  const Vector3 p0(0, 0, 1), p1(0.3f, 0, std::sqrt(1.0f - 0.09f));
  EXPECT_TRUE(Near3(Build_Matrix3D_From_Quaternion(q).Rotate_Vector(p1), p0, 1e-5f));
  // Beyond the rim the hyperbolic sheet is used: z = (r * 0.70710677)^2 / d = 0.5 / 1 here.
  const Quaternion rim = Build_Trackball_Quaternion(1.0f, 0.0f, 0.0f, 1.0f, 1.0f);
  // Chord sqrt(2) gives a quarter turn about p1 x p0 = (0.5, 0.5, -1).
  const float k = 0.70710677f / std::sqrt(1.5f);
  // The axis (0.5, 0.5, -1) has length sqrt(1.5), so k scales it to sin(45 degrees), the
  // half-angle sine of a quarter turn; w is the matching cosine.
  EXPECT_TRUE(NearQ(rim, {0.5f * k, 0.5f * k, -k, 0.70710677f}, 1e-6f));
  // A drag longer than the ball's diameter is clamped to half a turn.
  const Quaternion far = Build_Trackball_Quaternion(2.0f, 0.0f, 0.0f, 2.0f, 1.0f);
  // The chord is sqrt(8), about 2.83, and half of it exceeds 1, where the arc sine is undefined.
  // Clamped to 1 it gives a half turn, whose w is cos(90 degrees) = 0.
  EXPECT_NEAR(far.w, 0.0f, 1e-6f);
  EXPECT_NEAR(far.Length2(), 1.0f, 1e-6f);
}

}  // namespace
