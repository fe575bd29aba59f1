// D3DXAssembleShader: program text to token streams, and the reports of bad text.

#include <cstring>
#include <string>

#include "d3dx8_test_support.h"

namespace {

// Runs program text through D3DXAssembleShader and compares the result code, tokens and error text
// with fixed expectations. Assemble copies the returned buffers into a Result and releases them,
// so the tests work on plain values. Good programs are compared token by token, bad ones by the
// start of their error text. The last test hands assembled tokens to a recording device, which
// must accept them.
struct Result {
  HRESULT Hr;
  std::vector<uint32_t> Tokens;
  std::string Errors;
};

Result Assemble(const std::string& text, size_t len = std::string::npos) {
  Result r;
  // constants starts as a non-null dummy, so the null check after the call shows that the
  // assembler itself cleared it.
  LPD3DXBUFFER code = nullptr, errors = nullptr, constants = reinterpret_cast<LPD3DXBUFFER>(&r);
  r.Hr = D3DXAssembleShader(text.data(), UINT(len == std::string::npos ? text.size() : len), 0, &constants, &code,
                            &errors);
  EXPECT_EQ(constants, nullptr);
  if (code) {
    const auto* p = static_cast<const uint32_t*>(code->GetBufferPointer());
    r.Tokens.assign(p, p + code->GetBufferSize() / 4);
    // A count of zero shows that the caller held the only reference to the buffer.
    EXPECT_EQ(code->Release(), 0u);
  }
  if (errors) {
    r.Errors = static_cast<const char*>(errors->GetBufferPointer());
    errors->Release();
  }
  return r;
}

}  // namespace

// The bump pixel program of the shader library, as stored (tabs and blank lines included).
TEST(Assemble, PixelProgramTokens) {
  const std::string text =
      "ps.1.1\n\ntex\tt0\t\ntex\tt1\t\n\ndp3 t0, t0_bx2, v0_bx2\nmul t1.rgb, v1, t1\n"
      "mul_sat r1, t1, -t0\nmul_sat r0, t1, t0\nadd r0, r0, r1\nmad r0, t1, v0.a, r0\n";
  const Result r = Assemble(text);
  ASSERT_EQ(r.Hr, D3D_OK) << r.Errors;
  // Modifiers change single fields of an operand: .rgb turns the mask F of 0xB00F0001 into 7, _sat
  // turns 0x800F0001 into 0x801F0001, _bx2 and the minus sign turn 0xB0E40000 into 0xB4E40000 and
  // 0xB1E40000, and .a replaces the swizzle byte E4 with FF.
  const std::vector<uint32_t> want = {
      0xFFFF0101,
      0x42, 0xB00F0000,                          // tex t0
      0x42, 0xB00F0001,                          // tex t1
      0x08, 0xB00F0000, 0xB4E40000, 0x94E40000,  // dp3 t0, t0_bx2, v0_bx2
      0x05, 0xB0070001, 0x90E40001, 0xB0E40001,  // mul t1.rgb, v1, t1
      0x05, 0x801F0001, 0xB0E40001, 0xB1E40000,  // mul_sat r1, t1, -t0
      0x05, 0x801F0000, 0xB0E40001, 0xB0E40000,  // mul_sat r0, t1, t0
      0x02, 0x800F0000, 0x80E40000, 0x80E40001,  // add r0, r0, r1
      0x04, 0x800F0000, 0xB0E40001, 0x90FF0000, 0x80E40000,  // mad r0, t1, v0.a, r0
      0x0000FFFF,
  };
  EXPECT_EQ(r.Tokens, want);
}

TEST(Assemble, VertexProgramTokens) {
  const std::string text =
      "vs.1.1 // a comment\n"
      "; a whole-line comment\n"
      "dp4 oPos.x, v0, c1\n"
      "mov oD0, c[a0.x + 4].zyxw\n"
      "mov oT0.xy, v3\n"
      "rsq r1.w, -r1.x /* inline */\n"
      "m4x4 r0, v0, c[12]\n"
      "def c95, 1.0, 0.5, -2, 0\n";
  const Result r = Assemble(text);
  ASSERT_EQ(r.Hr, D3D_OK) << r.Errors;
  // A swizzle packs two bits per component, x first: .zyxw is 2 + (1 << 2) + (0 << 4) + (3 << 6) =
  // 0xC6. The 0x2000 in that token marks the a0.x addressing, and the low digits hold the offset
  // 4.
  const std::vector<uint32_t> want = {
      0xFFFE0101,
      0x09, 0xC0010000, 0x90E40000, 0xA0E40001,              // dp4 oPos.x, v0, c1
      0x01, 0xD00F0000, 0xA0C62004,                          // mov oD0, c[a0.x + 4].zyxw
      0x01, 0xE0030000, 0x90E40003,                          // mov oT0.xy, v3
      0x07, 0x80080001, 0x81000001,                          // rsq r1.w, -r1.x
      0x14, 0x800F0000, 0x90E40000, 0xA0E4000C,              // m4x4 r0, v0, c[12]
      0x51, 0xA00F005F, 0x3F800000, 0x3F000000, 0xC0000000, 0x00000000,  // def
      0x0000FFFF,
  };
  EXPECT_EQ(r.Tokens, want);
}

// The text length bounds what is read: a program cut before its last line.
TEST(Assemble, LengthBoundsTheText) {
  const std::string text = "ps.1.1\ntex t0\nbogus line";
  // find gives 14, the length of the first two lines. The bogus line still follows in memory, so
  // reading past the length would end in an error.
  const Result r = Assemble(text, text.find("bogus"));
  ASSERT_EQ(r.Hr, D3D_OK) << r.Errors;
  EXPECT_EQ(r.Tokens, (std::vector<uint32_t>{0xFFFF0101, 0x42, 0xB00F0000, 0x0000FFFF}));
}

TEST(Assemble, BadTextIsReportedWithItsLine) {
  struct Case {
    const char* Text;
    const char* Error;  // expected start of the error text
  };
  const Case cases[] = {
      {"", "(1) error: no version"},
      {"\n\nmov r0, v0\n", "(3) error: unknown version"},
      {"vs.2.0\n", "(1) error: unknown version"},
      {"vs.1.1\nfoo r0, v0\n", "(2) error: unknown instruction"},
      {"vs.1.1\ntex t0\n", "(2) error: unknown instruction"},
      {"ps.1.1\nrsq r0, v0\n", "(2) error: unknown instruction"},
      {"vs.1.1\nmov r0\n", "(2) error: mov takes 2 operands"},
      {"vs.1.1\nmov r12, v0\n", "(2) error: bad register"},
      {"ps.1.1\nmov r0, c8\n", "(2) error: bad register"},
      {"vs.1.1\nmov r0, t0\n", "(2) error: bad register"},
      {"vs.1.1\nmov r0.yx, v0\n", "(2) error: write mask out of order"},
      {"vs.1.1\nmov r0.q, v0\n", "(2) error: bad write mask"},
      {"vs.1.1\nmov v0, r0\n", "(2) error: \"v0\" cannot be written"},
      {"vs.1.1\nmov r0, oPos\n", "(2) error: \"oPos\" cannot be read"},
      {"vs.1.1\nmov r0, v0.xyzwx\n", "(2) error: bad swizzle"},
      {"vs.1.1\nmov r0, c[a1.x]\n", "(2) error: bad constant register"},
      {"vs.1.1\nmov r0, c[a0.x + 96]\n", "(2) error: bad constant offset"},
      {"vs.1.1\nmov_sat r0, v0\n", "(2) error: instruction modifiers are for pixel programs"},
      {"ps.1.1\nmov_x3 r0, v0\n", "(2) error: unknown instruction modifier"},
      {"ps.1.1\ndef c0, 1, 2, x, 4\n", "(2) error: bad number"},
      {"ps.1.1\ndef r0, 1, 2, 3, 4\n", "(2) error: def needs a constant register"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const Result r = Assemble(c.Text);
    EXPECT_EQ(r.Hr, D3DXERR_INVALIDDATA);
    EXPECT_TRUE(r.Tokens.empty());
    // rfind with position 0 matches only at the start, so the wording after the prefix is free.
    EXPECT_EQ(r.Errors.rfind(c.Error, 0), 0u) << r.Errors;
  }
  // No place for the result: a failed call.
  EXPECT_EQ(D3DXAssembleShader("vs.1.1\n", 7, 0, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  // A real output pointer here leaves the null text as the reason for the failure.
  LPD3DXBUFFER code = nullptr;
  EXPECT_EQ(D3DXAssembleShader(nullptr, 7, 0, nullptr, &code, nullptr), D3DERR_INVALIDCALL);
}

// The device takes what the assembler gives.
class AssembleDevice : public d3dx8_test::DeviceTest {};

TEST_F(AssembleDevice, DeviceTakesTheTokens) {
  const Result vs = Assemble("vs.1.1\ndp4 oPos.x, v0, c1\ndp4 oPos.y, v0, c2\ndp4 oPos.z, v0, c3\ndp4 oPos.w, v0, c4\n"
                             "mov oD0, v2\nmov oT0, v3\n");
  // Tokens are empty after a failed assembly, so the test must stop before their pointer reaches
  // the device.
  ASSERT_EQ(vs.Hr, D3D_OK) << vs.Errors;
  const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT3),
                        D3DVSD_REG(2, D3DVSDT_D3DCOLOR), D3DVSD_REG(3, D3DVSDT_FLOAT2), D3DVSD_END()};
  DWORD handle = 0;
  // No length is passed: the device has to find the end of the program from its end token.
  ASSERT_EQ(dev->CreateVertexShader(decl, vs.Tokens.data(), &handle, 0), D3D_OK);
  EXPECT_EQ(dev->DeleteVertexShader(handle), D3D_OK);
  const Result ps = Assemble("ps.1.1\ntex t0\nmov r0, t0\n");
  ASSERT_EQ(ps.Hr, D3D_OK) << ps.Errors;
  ASSERT_EQ(dev->CreatePixelShader(ps.Tokens.data(), &handle), D3D_OK);
  EXPECT_EQ(dev->DeletePixelShader(handle), D3D_OK);
}
