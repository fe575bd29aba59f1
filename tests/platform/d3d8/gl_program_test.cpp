// Vertex and pixel programs given as token streams, translated for the card.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <set>

#include "d3d8_test_util.h"
#include "tests/support/report_capture.h"

namespace d3d8_test {
namespace {

// Parameter tokens: register type in bits 28..30, bit 31 set.
constexpr DWORD Dst(DWORD type, DWORD num, DWORD mask = 0xF) { return 0x80000000u | (type << 28) | (mask << 16) | num; }
constexpr DWORD Src(DWORD type, DWORD num, DWORD mod = 0, DWORD swz = 0xE4) {
  return 0x80000000u | (type << 28) | (mod << 24) | (swz << 16) | num;
}
constexpr DWORD TEMP = 0, INPUT = 1, CONST = 2, TEX = 3, RASTOUT = 4, ATTROUT = 5, TEXOUT = 6;

struct VtxP {
  float x, y, z;
  D3DCOLOR c;
  float u, v;
};

TEST_F(GLDeviceTest, VertexAndPixelProgramsDraw) {
  const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_D3DCOLOR),
                        D3DVSD_REG(2, D3DVSDT_FLOAT2), D3DVSD_END()};
  // m4x4 oPos, v0, c0 / mul oD0, v1, c4 / mov oT0, v2
  const DWORD vs[] = {D3DVS_VERSION(1, 1),
                      20, Dst(RASTOUT, 0), Src(INPUT, 0), Src(CONST, 0),
                      5, Dst(ATTROUT, 0), Src(INPUT, 1), Src(CONST, 4),
                      1, Dst(TEXOUT, 0), Src(INPUT, 2),
                      0x0000FFFF};
  // tex t0 / mad_sat r0, t0_bx2, c0, v0   (_bx2 is source modifier 4, _sat the result bit 20)
  const DWORD ps[] = {D3DPS_VERSION(1, 1),
                      66, Dst(TEX, 0),
                      4, Dst(TEMP, 0) | (1u << 20), Src(TEX, 0, 4), Src(CONST, 0), Src(INPUT, 0),
                      0x0000FFFF};
  DWORD vh = 0, ph = 0;
  ASSERT_EQ(dev->CreateVertexShader(decl, vs, &vh, 0), D3D_OK);
  ASSERT_EQ(dev->CreatePixelShader(ps, &ph), D3D_OK);
  const float rows[5][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}};
  ASSERT_EQ(dev->SetVertexShaderConstant(0, rows, 5), D3D_OK);
  const float pc[4] = {0.5f, 0.25f, 0.0f, 0.0f};
  ASSERT_EQ(dev->SetPixelShaderConstant(0, pc, 1), D3D_OK);
  // Texel 0xC0 per channel: _bx2 gives 0.5059; times c0 plus half the vertex colour.
  IDirect3DTexture8* t = Texture(2, 2, D3DFMT_A8R8G8B8, std::vector<uint32_t>(4, 0xFFC0C0C0));
  dev->SetTexture(0, t);
  ASSERT_EQ(dev->SetVertexShader(vh), D3D_OK);
  ASSERT_EQ(dev->SetPixelShader(ph), D3D_OK);
  const D3DCOLOR col = 0xFF808080;
  const VtxP v[4] = {{-1, 1, .5f, col, 0, 0}, {1, 1, .5f, col, 1, 0}, {-1, -1, .5f, col, 0, 1}, {1, -1, .5f, col, 1, 1}};
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VtxP)), D3D_OK);
  const float bx2 = 2.0f * (192.0f / 255.0f) - 1.0f, vert = (128.0f / 255.0f) * 0.5f;
  auto q = [](float f) { return uint32_t(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
  const uint32_t want = (q(bx2 * 0.5f + vert) << 16) | (q(bx2 * 0.25f + vert) << 8) | q(vert);
  EXPECT_TRUE(Near(At(32, 32), want, 2)) << std::hex << At(32, 32) << " want " << want;
  dev->SetPixelShader(0);
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  dev->DeleteVertexShader(vh);
  dev->DeletePixelShader(ph);
}

TEST_F(GLDeviceTest, UntranslatableProgramDrawsNothing) {
  const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
  const DWORD vs[] = {D3DVS_VERSION(1, 1), 0x0000004Bu /* an instruction the translator does not know */,
                      Dst(RASTOUT, 0), Src(INPUT, 0), 0x0000FFFF};
  DWORD vh = 0;
  ASSERT_EQ(dev->CreateVertexShader(decl, vs, &vh, 0), D3D_OK);
  dev->SetVertexShader(vh);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00102030, 1.0f, 0);
  const float v[4][3] = {{-1, 1, .5f}, {1, 1, .5f}, {-1, -1, .5f}, {1, -1, .5f}};
  ReportCapture reports;
  EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, 12), D3D_OK);
  EXPECT_TRUE(Near(At(32, 32), 0x102030, 0));
  // The reason goes to the program's report hook, once: the failed key is not tried again.
  EXPECT_TRUE(reports.Contains("3D device warning")) << (reports.Count() ? reports.Texts()[0] : "");
  EXPECT_TRUE(reports.Contains("program not built"));
  const size_t after_first = reports.Count();
  EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, 12), D3D_OK);
  EXPECT_EQ(reports.Count(), after_first);
}

// The names of the card's program objects that exist now (the device's context is current).
std::set<GLuint> Live_Programs() {
  std::set<GLuint> ids;
  for (GLuint i = 1; i < 4096; ++i)
    if (glIsProgram(i)) ids.insert(i);
  return ids;
}

TEST_F(GLDeviceTest, DeletedProgramsTakeTheirCardProgramsWithThem) {
  const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_D3DCOLOR),
                        D3DVSD_END()};
  // m4x4 oPos, v0, c0 / mov oD0, v1
  const DWORD vs[] = {D3DVS_VERSION(1, 1), 20, Dst(RASTOUT, 0), Src(INPUT, 0), Src(CONST, 0),
                      1, Dst(ATTROUT, 0), Src(INPUT, 1), 0x0000FFFF};
  const float rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  ASSERT_EQ(dev->SetVertexShaderConstant(0, rows, 4), D3D_OK);
  Full(0xFF000000);  // the fixed-function program exists before the count starts
  const std::set<GLuint> before = Live_Programs();
  const VtxC v[4] = {{-1, 1, .5f, 0xFF00FF00}, {1, 1, .5f, 0xFF00FF00}, {-1, -1, .5f, 0xFF00FF00},
                     {1, -1, .5f, 0xFF00FF00}};
  for (int round = 0; round < 3; ++round) {
    DWORD vh = 0;
    ASSERT_EQ(dev->CreateVertexShader(decl, vs, &vh, 0), D3D_OK);
    ASSERT_EQ(dev->SetVertexShader(vh), D3D_OK);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VtxC)), D3D_OK);
    EXPECT_TRUE(Near(At(32, 32), 0x00FF00, 0)) << std::hex << At(32, 32);
    EXPECT_GT(Live_Programs().size(), before.size()) << "round " << round;
    // Deleted while still in use: the next draw builds what it needs again.
    ASSERT_EQ(dev->DeleteVertexShader(vh), D3D_OK);
    Full(0xFF0000FF);
    EXPECT_TRUE(Near(At(32, 32), 0x0000FF, 0)) << std::hex << At(32, 32);
    EXPECT_EQ(Live_Programs(), before) << "round " << round;
  }
}

}  // namespace
}  // namespace d3d8_test
