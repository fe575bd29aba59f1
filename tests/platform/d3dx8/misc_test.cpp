// Vertex sizes, error texts, matrix and vector helpers.

#include <cstring>

#include "d3dx8_test_support.h"

TEST(FVF, VertexSizes) {
  struct Case {
    DWORD FVF;
    UINT Size;
  };
  const Case cases[] = {
      {0x252, 44},  // position, normal, diffuse, two coordinate pairs
      {0x202, 28},  // position, two coordinate pairs
      {0x112, 32},  // position, normal, one pair
      {0x152, 36},  // position, normal, diffuse, one pair
      {0x052, 28},  // position, normal, diffuse
      {0x042, 16},  // position, diffuse
      {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1, 32},
      {D3DFVF_XYZB1, 16},
      {D3DFVF_XYZB5 | D3DFVF_LASTBETA_UBYTE4, 32},
      {D3DFVF_XYZ | D3DFVF_PSIZE, 16},
      {D3DFVF_XYZ | D3DFVF_TEX3 | D3DFVF_TEXCOORDSIZE1(0) | D3DFVF_TEXCOORDSIZE3(1) | D3DFVF_TEXCOORDSIZE4(2), 12 + 4 + 12 + 16},
      {D3DFVF_XYZ | D3DFVF_TEX8, 12 + 64},
      {0, 0},
      {D3DFVF_XYZ | (9u << D3DFVF_TEXCOUNT_SHIFT), 0},  // more than eight sets: not a format
  };
  for (const Case& c : cases) EXPECT_EQ(D3DXGetFVFVertexSize(c.FVF), c.Size) << std::hex << c.FVF;
}

TEST(ErrorString, NamesAndUnknownCodes) {
  char buf[256];
  struct Case {
    HRESULT Code;
    const char* Text;
  };
  const Case cases[] = {
      {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
      {static_cast<HRESULT>(0x8876017Cu), "D3DERR_OUTOFVIDEOMEMORY"},
      {static_cast<HRESULT>(0x8876086Au), "D3DERR_NOTAVAILABLE"},
      {static_cast<HRESULT>(0x88760869u), "D3DERR_DEVICENOTRESET"},
      {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA"},
      {D3D_OK, "D3D_OK"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {static_cast<HRESULT>(0x80001234u), "Unknown error 0x80001234"},
  };
  for (const Case& c : cases) {
    std::memset(buf, 'x', sizeof(buf));
    ASSERT_EQ(D3DXGetErrorStringA(c.Code, buf, sizeof(buf)), D3D_OK);
    EXPECT_STREQ(buf, c.Text);
  }
  // Cut to fit, always terminated; nothing written past the given length.
  char small[8];
  std::memset(small, 'x', sizeof(small));
  ASSERT_EQ(D3DXGetErrorStringA(D3DERR_INVALIDCALL, small, 5), D3D_OK);
  EXPECT_STREQ(small, "D3DE");
  EXPECT_EQ(small[5], 'x');
  EXPECT_EQ(D3DXGetErrorStringA(D3DERR_INVALIDCALL, nullptr, 10), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXGetErrorStringA(D3DERR_INVALIDCALL, small, 0), D3DERR_INVALIDCALL);
}

namespace {

D3DXMATRIX From(const float (&v)[16]) {
  D3DXMATRIX m;
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = v[i];
  return m;
}

void Expect_Matrix(const D3DXMATRIX& m, const float (&v)[16]) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i / 4][i % 4], v[i]) << "element " << i;
}

}  // namespace

TEST(Matrix, MultiplyIsRowMajorAtimesB) {
  const float a[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const float b[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1};  // scale then translate
  const float ab[16] = {6, 14, 24, 4, 18, 34, 52, 8, 30, 54, 80, 12, 42, 74, 108, 16};
  const float ba[16] = {2, 4, 6, 8, 15, 18, 21, 24, 36, 40, 44, 48, 51, 58, 65, 72};
  D3DXMATRIX A = From(a), B = From(b), out;
  EXPECT_EQ(D3DXMatrixMultiply(&out, &A, &B), &out);
  Expect_Matrix(out, ab);
  D3DXMatrixMultiply(&out, &B, &A);
  Expect_Matrix(out, ba);
  // The result may be written over either input.
  D3DXMATRIX A2 = A;
  D3DXMatrixMultiply(&A2, &A2, &B);
  Expect_Matrix(A2, ab);
  D3DXMATRIX B2 = B;
  D3DXMatrixMultiply(&B2, &A, &B2);
  Expect_Matrix(B2, ab);
}

TEST(Matrix, TransposeAndScaling) {
  const float a[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const float at[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
  D3DXMATRIX A = From(a), out;
  EXPECT_EQ(D3DXMatrixTranspose(&out, &A), &out);
  Expect_Matrix(out, at);
  D3DXMatrixTranspose(&A, &A);
  Expect_Matrix(A, at);
  D3DXMATRIX s = From(a);
  EXPECT_EQ(D3DXMatrixScaling(&s, 2, -3, 0.5f), &s);
  const float sv[16] = {2, 0, 0, 0, 0, -3, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1};
  Expect_Matrix(s, sv);
}

TEST(Matrix, Vec3TransformUsesWOne) {
  // A view-like matrix: rotation about y by 90 degrees (x -> -z), then translation (1, 2, 3),
  // and a last column that makes w depend on z.
  const float m[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0.5f, 1, 2, 3, 1};
  const D3DXMATRIX M = From(m);
  const D3DXVECTOR3 v(2, 5, 4);
  D3DXVECTOR4 out;
  EXPECT_EQ(D3DXVec3Transform(&out, &v, &M), &out);
  EXPECT_EQ(out.x, 4 + 1.0f);
  EXPECT_EQ(out.y, 5 + 2.0f);
  EXPECT_EQ(out.z, -2 + 3.0f);
  EXPECT_EQ(out.w, 4 * 0.5f + 1.0f);
}
