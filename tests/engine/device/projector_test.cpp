// Projectors and their projective mappers: projection matrices and volumes, the texture matrix
// derived from a clip transform, what each mode sends to the device, and chained inner mappers.

#include <gtest/gtest.h>

#include <cmath>

#include "device_test_util.h"
#include "engine/device/matrixmapper.h"
#include "engine/device/projector.h"

namespace {

constexpr float PI = 3.1415927f;

// Compares each component on its own; a tolerance of 0 asks for equal values.
void Expect_Vec(const Vector3& got, const Vector3& want, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(Projector, PerspectiveMatrixHasItsNearPlaneFixed) {
  for (float znear : {0.5f, 1.0f, 30.0f}) {
    ProjectorClass p;
    p.Set_Perspective_Projection(PI / 2, PI / 3, znear, 100.0f);
    const Matrix4& m = p.Get_Projection();
    // The matrix terms are -(f + n) / (f - n) and -2fn / (f - n) with f = 100 and n = 0.1: -100.1
    // / 99.9 and -20 / 99.9. They come out the same for all three znear values, so znear does not
    // reach the matrix.
    EXPECT_NEAR(m[2][2], -100.1f / 99.9f, 1e-6f);
    EXPECT_NEAR(m[2][3], -20.0f / 99.9f, 1e-6f);
    EXPECT_NEAR(m[0][0], 1.0f, 1e-6f);
    EXPECT_NEAR(m[1][1], 1.0f / std::tan(PI / 6), 1e-5f);
    // This row makes clip w equal to -z, the distance in front of the projector.
    EXPECT_EQ(m[3][2], -1.0f);
    EXPECT_EQ(m[3][3], 0.0f);
    EXPECT_EQ(p.Peek_Mapper()->Get_Type(), MatrixTextureMapperClass::PERSPECTIVE_PROJECTION);
  }
}

// The box around the perspective volume reaches exactly to the far plane's corners, stays finite at
// a right angle and the right way out beyond it.
TEST(Projector, PerspectiveVolumeHoldsTheFrustumAndNoMore) {
  struct Case {
    float hfov, vfov;
  };
  // The second case straddles a right angle, just under it across and just over it down; the third
  // is well beyond it. Half the angle stays below a quarter turn, so its tangent stays finite and
  // positive.
  for (const Case& c : {Case{PI / 2, PI / 4}, Case{1.5707f, 1.5709f}, Case{2.0f, 0.3f}}) {
    ProjectorClass p;
    p.Set_Perspective_Projection(c.hfov, c.vfov, 1.0f, 100.0f);
    const AlignedBoxClass& box = p.Get_Local_Bounding_Box();
    // Unlike the matrix, the box does use the given near distance: z runs from -1 to -100, which
    // gives the centre -50.5 and the half depth 49.5.
    Expect_Vec(box.Center, Vector3(0, 0, -50.5f));
    const float half_w = 100.0f * std::tan(c.hfov / 2), half_h = 100.0f * std::tan(c.vfov / 2);
    Expect_Vec(box.Extent, Vector3(half_w, half_h, 49.5f), 1e-2f);
    EXPECT_GT(box.Extent.x, 0.0f);
    EXPECT_TRUE(std::isfinite(box.Extent.x) && std::isfinite(box.Extent.y));
    // A far corner, through the projection, lands on the clip square's corner.
    const Vector4 clip = p.Get_Projection() * Vector4(half_w, half_h, -100.0f, 1.0f);
    EXPECT_NEAR(clip.x / clip.w, 1.0f, 1e-3f);
    EXPECT_NEAR(clip.y / clip.w, 1.0f, 1e-3f);
  }
}

TEST(Projector, OrthoVolumeAndWorldBox) {
  ProjectorClass p;
  p.Set_Ortho_Projection(-10, 10, -10, 10, 1, 1000);
  EXPECT_EQ(p.Peek_Mapper()->Get_Type(), MatrixTextureMapperClass::ORTHO_PROJECTION);
  Expect_Vec(p.Get_Local_Bounding_Box().Center, Vector3(0, 0, -500.5f));
  Expect_Vec(p.Get_Local_Bounding_Box().Extent, Vector3(10, 10, 499.5f));
  const Matrix4& m = p.Get_Projection();
  EXPECT_NEAR(m[0][0], 0.1f, 1e-7f);
  // Depth again uses a near plane of 0.1 and not the 1 passed in: -2 / (1000 - 0.1), and -(1000 +
  // 0.1) / 999.9 for the offset. The box above does start at 1.
  EXPECT_NEAR(m[2][2], -2.0f / 999.9f, 1e-7f);
  EXPECT_NEAR(m[2][3], -1000.1f / 999.9f, 1e-6f);

  // Turned a quarter about Z and moved: the world box follows; the extent stays.
  Matrix3x4 t;
  t.Rotate_Z(PI / 2);
  t.Set_Translation(Vector3(5, 6, 7));
  p.Set_Ortho_Projection(0, 4, -2, 2, 1, 11);
  p.Set_Transform(t);
  const OrientedBoxClass& w = p.Get_Bounding_Volume();
  // The quarter turn takes (2, 0, -6) to (0, 2, -6), and the translation (5, 6, 7) makes that (5,
  // 8, 1). The extent is measured along the box's own axes, so turning does not change it.
  Expect_Vec(w.Center, Vector3(5, 8, 1));  // local centre (2, 0, -6)
  Expect_Vec(w.Extent, Vector3(2, 2, 5));
  Expect_Vec(w.Get_Axis(0), Vector3(0, 1, 0));
}

TEST(MatrixMapper, TextureMatrixFromTheClipTransform) {
  MatrixTextureMapperClass m(0);
  m.Set_Texture_Transform(Matrix4(), 64.0f);
  // For a size of 64 the scale is (64 - 2) / (2 * 64) = 0.484375. U is b * (x + w) and V is b * (w
  // - y), so V runs down while clip Y runs up, and the far edge lands on 62 / 64.
  const float b = 62.0f / 128.0f;
  Vector3 stq;
  m.Transform_Point(Vector3(-1, 1, 0), stq);
  Expect_Vec(stq, Vector3(0, 0, 1), 1e-6f);
  m.Transform_Point(Vector3(1, -1, 0), stq);
  Expect_Vec(stq, Vector3(2 * b, 2 * b, 1), 1e-6f);
  EXPECT_NEAR(2 * b, 0.96875f, 1e-7f);
  // Row 2 maps clip depth -1..1 to 0..1, or 1..0 with the flag.
  EXPECT_EQ(m.Peek_Texture_Matrix()[2], Vector4(0, 0, 0.5f, 0.5f));
  // The flag is set before the transform because row 2 is worked out in Set_Texture_Transform.
  // With it the row is half of clip row 3 minus half of clip row 2, here (0, 0, -1, 0.5).
  m.Set_Flags(MatrixTextureMapperClass::INVERT_DEPTH_GRADIENT);
  Matrix4 clip;
  clip[2] = Vector4(0, 0, 2, 0);
  m.Set_Texture_Transform(clip, 64.0f);
  EXPECT_EQ(m.Peek_Texture_Matrix()[2], Vector4(0, 0, -1.0f, 0.5f));
  // The projector axis in source space, normalised.
  Expect_Vec(m.Get_View_Direction(), Vector3(0, 0, -1), 1e-6f);
  // A depth row without x, y and z has no direction. The result must be a plain zero vector, not
  // the outcome of dividing by a zero length.
  clip[2] = Vector4(0, 0, 0, 1);
  m.Set_Texture_Transform(clip, 64.0f);
  Expect_Vec(m.Get_View_Direction(), Vector3(0, 0, 0), 0.0f);
}

class MatrixMapperDevice : public devtest::RecordingDevice {};
using devtest::Device_Texture_Matrix;

TEST_F(MatrixMapperDevice, EachModeSendsItsRowsSourceAndFlags) {
  MatrixTextureMapperClass m(1);
  Matrix4 clip;
  // The rows differ from one another so that a swapped or missing row shows up in the comparison
  // below.
  clip[0] = Vector4(1, 2, 3, 4);
  clip[1] = Vector4(5, 6, 7, 8);
  clip[2] = Vector4(0, 3, 4, 9);
  clip[3] = Vector4(0, 0, -1, 0);
  m.Set_Texture_Transform(clip, 130.0f);
  const Matrix4& t = m.Peek_Texture_Matrix();
  m.Set_Gradient_U_Coord(0.25f);
  struct Case {
    MatrixTextureMapperClass::MappingType type;
    Matrix4 rows;
    DWORD source, flags;
  };
  // Perspective repeats the w row as row 2, because a projected transform with three coordinates
  // divides by the third. Both gradients keep U constant at 0.25. The normal gradient takes V from
  // clip row 2, negated and normalised: (0, 3, 4) has length 5, giving (0, -0.6, -0.8).
  const Case cases[] = {
      {MatrixTextureMapperClass::ORTHO_PROJECTION, t, D3DTSS_TCI_CAMERASPACEPOSITION, D3DTTFF_COUNT2},
      {MatrixTextureMapperClass::PERSPECTIVE_PROJECTION, Matrix4(t[0], t[1], t[3], t[3]),
       D3DTSS_TCI_CAMERASPACEPOSITION, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED},
      {MatrixTextureMapperClass::DEPTH_GRADIENT, Matrix4({0, 0, 0, 0.25f}, t[2], {0, 0, 1, 0}, {0, 0, 0, 1}),
       D3DTSS_TCI_CAMERASPACEPOSITION, D3DTTFF_COUNT2},
      {MatrixTextureMapperClass::NORMAL_GRADIENT, Matrix4({0, 0, 0, 0.25f}, {0, -0.6f, -0.8f, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}),
       D3DTSS_TCI_CAMERASPACENORMAL, D3DTTFF_COUNT2},
  };
  for (const Case& c : cases) {
    m.Set_Type(c.type);
    // The 5 must not show up in the coordinate index: the expected value is the generated source
    // alone, with its low bits zero.
    m.Apply(5);
    const Matrix4 got = Device_Texture_Matrix(1);
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[r][k], c.rows[r][k], 1e-5f) << c.type << " " << r << "," << k;
    EXPECT_EQ(DX8Wrapper::Get_DX8_Texture_Stage_State(1, D3DTSS_TEXCOORDINDEX), c.source);
    EXPECT_EQ(DX8Wrapper::Get_DX8_Texture_Stage_State(1, D3DTSS_TEXTURETRANSFORMFLAGS), c.flags);
  }
}

// An inner scroll and scale move the projected picture in its own UV space.
TEST_F(MatrixMapperDevice, ChainedInnerMapperActsAfterTheDivide) {
  TextureMapperClass::Set_Sync_Time(0);
  auto* inner = new LinearOffsetTextureMapperClass(Vector2(0, 0), Vector2(0.25f, 0.5f), false, Vector2(2, 3), 0);
  ChainedMatrixTextureMapperClass chained(inner, 0);
  // The chained mapper holds its own reference, so the inner one lives on and the pointer stays
  // usable.
  inner->Release_Ref();
  Matrix4 clip;  // a perspective-like clip transform: w = -z
  clip[3] = Vector4(0, 0, -1, 0);
  chained.Set_Texture_Transform(clip, 64.0f);
  chained.Set_Type(MatrixTextureMapperClass::PERSPECTIVE_PROJECTION);

  const Vector3 p(0.5f, -0.25f, -2.0f);
  Vector3 plain;
  chained.Transform_Point(p, plain);
  // Here w is 2, so u = 0.484375 * (0.5 + 2) / 2 = 0.60546875 and v = 0.484375 * (2 + 0.25) / 2 =
  // 0.544921875.
  const float u = plain.x / plain.z, v = plain.y / plain.z;
  Matrix4 m;
  chained.Calculate_Texture_Matrix(m);
  const Vector4 h = m * Vector4(p.x, p.y, p.z, 1.0f);
  // Scale and offset must act on the divided coordinates: 2 * 0.60546875 + 0.25 = 1.4609375.
  // Inside the matrix the offset therefore has to be multiplied by the w row, or the divide would
  // shrink it.
  EXPECT_NEAR(h.x / h.w, 2 * u + 0.25f, 1e-5f);
  EXPECT_NEAR(h.y / h.w, 3 * v + 0.5f, 1e-5f);

  chained.Apply(0);
  const Matrix4 sent = Device_Texture_Matrix(0);
  EXPECT_NEAR(sent[0][0], m[0][0], 1e-6f);
  EXPECT_NEAR(sent[0][2], m[0][2], 1e-6f);
  // As in plain perspective mode, the third row sent is the w row of the combined matrix.
  EXPECT_NEAR(sent[2][2], m[3][2], 1e-6f);
  // The plain matrix is back after the apply.
  Vector3 again;
  chained.Transform_Point(p, again);
  Expect_Vec(again, plain, 0.0f);

  TextureMapperClass* copy = chained.Clone();
  auto* chained_copy = static_cast<ChainedMatrixTextureMapperClass*>(copy);
  ASSERT_NE(chained_copy->Peek_Inner(), nullptr);
  // The clone has an inner mapper of its own, so the two chains do not share one.
  EXPECT_NE(chained_copy->Peek_Inner(), chained.Peek_Inner());
  EXPECT_EQ(chained_copy->Peek_Inner()->Mapper_ID(), 1u);
  copy->Release_Ref();

  // A null inner mapper is allowed; the combined matrix is then exactly the plain texture matrix.
  ChainedMatrixTextureMapperClass alone(nullptr, 0);
  alone.Set_Texture_Transform(clip, 64.0f);
  alone.Calculate_Texture_Matrix(m);
  EXPECT_EQ(m, alone.Peek_Texture_Matrix());
}

}  // namespace
