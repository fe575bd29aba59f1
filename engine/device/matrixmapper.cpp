/*
 * Builds texture matrices that project a picture through a clip-space transform and loads them for
 * the stage in the form the mapping type needs. Set_Texture_Transform has to run before Apply or
 * Transform_Point, since both read the rows it derives. The chained variant multiplies an inner
 * mapper's matrix in and then reuses the base class's Apply.
 */
#include "engine/device/matrixmapper.h"

#include "engine/device/dx8wrapper.h"
#include "engine/math/qfmath.h"

void MatrixTextureMapperClass::Set_Texture_Transform(const Matrix4& view_to_clip, float texture_size) {
  ViewToClip = view_to_clip;
  Update_Texture_Transform(texture_size);
}

void MatrixTextureMapperClass::Update_Texture_Transform(float s) {
  const Matrix4& m = ViewToClip;
  // For 128 texels b is 126 / 256 = 0.492, so u ends at 0.984, which is texel 126. The size must
  // not be zero.
  const float b = (s - 2.0f) * 0.5f / s;
  // Adding the w row before scaling gives (x + w) * b, which becomes (x/w + 1) * b after the
  // divide. The next row subtracts y instead, which turns the picture's top to v = 0.
  TextureMatrix[0] = (m[0] + m[3]) * b;
  TextureMatrix[1] = (m[3] - m[1]) * b;
  TextureMatrix[2] = ((Flags & INVERT_DEPTH_GRADIENT) ? (m[3] - m[2]) : (m[2] + m[3])) * 0.5f;
  TextureMatrix[3] = m[3];
  ViewDirection = -Vector3(m[2][0], m[2][1], m[2][2]);
  const float len2 = ViewDirection.Length2();
  // A zero depth row leaves the direction zero, so no inverse root of zero is taken.
  if (len2 != 0.0f) ViewDirection = ViewDirection * Fast_Inv_Sqrt(len2);
}

void MatrixTextureMapperClass::Transform_Point(const Vector3& p, Vector3& out) const {
  const Vector4 h(p.x, p.y, p.z, 1.0f);
  auto dot = [&](const Vector4& r) { return r.x * h.x + r.y * h.y + r.z * h.z + r.w * h.w; };
  // The result is not yet divided: the caller divides s and t by the third component.
  out = Vector3(dot(TextureMatrix[0]), dot(TextureMatrix[1]), dot(TextureMatrix[3]));
}

void MatrixTextureMapperClass::Apply(unsigned /*uv_index*/) {
  Matrix4 m;
  switch (Mode) {
    case PERSPECTIVE_PROJECTION:
      m[0] = TextureMatrix[0];
      m[1] = TextureMatrix[1];
      // The projected flag divides by the last of the three coordinates, so the w row has to stand
      // third.
      m[2] = TextureMatrix[3];
      m[3] = TextureMatrix[3];
      Apply_Matrix(m, D3DTSS_TCI_CAMERASPACEPOSITION, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
      break;
    case DEPTH_GRADIENT:
      m[0] = Vector4(0.0f, 0.0f, 0.0f, GradientU);
      m[1] = TextureMatrix[2];
      Apply_Matrix(m, D3DTSS_TCI_CAMERASPACEPOSITION, D3DTTFF_COUNT2);
      break;
    case NORMAL_GRADIENT:
      m[0] = Vector4(0.0f, 0.0f, 0.0f, GradientU);
      m[1] = Vector4(ViewDirection.x, ViewDirection.y, ViewDirection.z, 0.0f);
      Apply_Matrix(m, D3DTSS_TCI_CAMERASPACENORMAL, D3DTTFF_COUNT2);
      break;
    default:
      Apply_Matrix(TextureMatrix, D3DTSS_TCI_CAMERASPACEPOSITION, D3DTTFF_COUNT2);
      break;
  }
}

// ---------------------------------------------------------------------------------------------

ChainedMatrixTextureMapperClass::ChainedMatrixTextureMapperClass(TextureMapperClass* inner, unsigned stage)
    : MatrixTextureMapperClass(stage), Inner(inner) {
  if (Inner) Inner->Add_Ref();
}

// The copy gets its own clone of the inner mapper and takes over that reference, where the
// constructor above shares the mapper it is given.
ChainedMatrixTextureMapperClass::ChainedMatrixTextureMapperClass(const ChainedMatrixTextureMapperClass& src)
    : MatrixTextureMapperClass(src), Inner(src.Inner ? src.Inner->Clone() : nullptr) {}

ChainedMatrixTextureMapperClass::~ChainedMatrixTextureMapperClass() {
  if (Inner) Inner->Release_Ref();
}

void ChainedMatrixTextureMapperClass::Calculate_Texture_Matrix(Matrix4& m) {
  if (!Inner) {
    m = TextureMatrix;
    return;
  }
  // The w row fills rows 2 and 3, the same layout the perspective case of Apply loads.
  const Matrix4 x(TextureMatrix[0], TextureMatrix[1], TextureMatrix[3], TextureMatrix[3]);
  Matrix4 inner;
  Inner->Calculate_Texture_Matrix(inner);
  Matrix4::Multiply(inner, x, m);
}

void ChainedMatrixTextureMapperClass::Apply(unsigned uv_index) {
  if (!Inner) {
    MatrixTextureMapperClass::Apply(uv_index);
    return;
  }
  // The base Apply reads the TextureMatrix member, so the combined matrix is put there for the
  // call. Without restoring it, the next Apply would work the inner matrix in a second time.
  const Matrix4 saved = TextureMatrix;
  Calculate_Texture_Matrix(TextureMatrix);
  MatrixTextureMapperClass::Apply(uv_index);
  TextureMatrix = saved;
}
