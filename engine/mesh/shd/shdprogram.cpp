// The shader library's programs, their wrappers and the lighting constants.

#include "engine/mesh/shd/shdprogram.h"

#include <cmath>
#include <cstring>

#include "base/report/debug_report.h"
#include "engine/core/lightenv.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8wrapper.h"
#include "platform/d3dx8/d3dx8.h"

// Holds the shader library's assembly texts, turns them into device programs and fills the
// lighting registers they read. A wrapper's Create assembles a text, hands the tokens to the
// device and keeps the handle until Release or the next Create. The vertex programs share position
// and lighting code, so they depend on the same registers: the transform, c0 and light constants
// must be set before drawing. The flag below is shared by all vertex wrappers and describes the
// latest creation attempt, so read it before creating another program.
bool ShdHardwareVertexShaders = false;

// Elements follow the input registers v0 to v3: 12 + 12 + 4 + 8 = 36 bytes. The longer declaration
// adds three 12-byte vectors for v4 to v6, giving 72. A vertex buffer's layout must match exactly.
const DWORD SHD_DECL_36[] = {0x20000000u, 0x40020000u, 0x40020001u, 0x40040002u, 0x40010003u, 0xFFFFFFFFu};
const DWORD SHD_DECL_72[] = {0x20000000u, 0x40020000u, 0x40020001u, 0x40040002u, 0x40010003u,
                             0x40020004u, 0x40020005u, 0x40020006u, 0xFFFFFFFFu};

// ---------------------------------------------------------------------------------------------
// Program texts. Inputs: v0 position, v1 normal, v2 colour, v3 coordinates, v4 tangent, v5
// binormal, v6 basis normal.

#define SHD_POSITION \
  "dp4 oPos.x, v0, c1\n" \
  "dp4 oPos.y, v0, c2\n" \
  "dp4 oPos.z, v0, c3\n" \
  "dp4 oPos.w, v0, c4\n" \
  "\n"

// r0.xyz = world normal, normalised; r1 = the four weighted light factors
// max(n . L_i, 0) x c[20+i].w; r2 = their colour sum x vertex colour x material diffuse + ambient.
#define SHD_LIGHTING \
  "dp3 r0.x, v1, c12\n" \
  "dp3 r0.y, v1, c13\n" \
  "dp3 r0.z, v1, c14\n" \
  "dp3 r0.w, r0, r0\n" \
  "rsq r0.w, r0.w\n" \
  "mul r0.xyz, r0, r0.w\n" \
  "\n" \
  "dp3 r1.x, r0, c16\n" \
  "dp3 r1.y, r0, c17\n" \
  "dp3 r1.z, r0, c18\n" \
  "dp3 r1.w, r0, c19\n" \
  "max r1, r1, c0.x\n" \
  "mul r1.x, r1.x, c20.w\n" \
  "mul r1.y, r1.y, c21.w\n" \
  "mul r1.z, r1.z, c22.w\n" \
  "mul r1.w, r1.w, c23.w\n" \
  "\n" \
  "mul r2, c20, r1.x\n" \
  "mad r2, c21, r1.y, r2\n" \
  "mad r2, c22, r1.z, r2\n" \
  "mad r2, c23, r1.w, r2\n" \
  "mul r2, r2, v2\n" \
  "mul r2, r2, c25\n" \
  "add r2, r2, c24\n" \
  "\n"

// r4.xyz = the light direction L in tangent space ((T, B, N) of the vertex in world space, each
// dotted with L), normalised and packed into 0..1, then scaled and biased by c27.x and c27.y.
#define SHD_TANGENT_LIGHT(L) \
  "dp3 r3.x, v4, c12\n" \
  "dp3 r3.y, v4, c13\n" \
  "dp3 r3.z, v4, c14\n" \
  "dp3 r4.x, r3, " L "\n" \
  "dp3 r3.x, v5, c12\n" \
  "dp3 r3.y, v5, c13\n" \
  "dp3 r3.z, v5, c14\n" \
  "dp3 r4.y, r3, " L "\n" \
  "dp3 r3.x, v6, c12\n" \
  "dp3 r3.y, v6, c13\n" \
  "dp3 r3.z, v6, c14\n" \
  "dp3 r4.z, r3, " L "\n" \
  "dp3 r4.w, r4, r4\n" \
  "rsq r4.w, r4.w\n" \
  "mul r4.xyz, r4, r4.w\n" \
  "add r4.xyz, r4, c0.y\n" \
  "mul r4.xyz, r4, c0.z\n" \
  "mul r4.xyz, r4, c27.x\n" \
  "add oD0.xyz, r4, c27.y\n" \
  "\n"

// Reads only v0 to v3, so the 36-byte declaration is enough; programs that use the tangent-light
// block also need v4 to v6.
const char* const ShdDiffuseVSText =
    "vs.1.1\n"
    "\n" SHD_POSITION SHD_LIGHTING
    "mov oD0, r2\n"
    "mov oT0, v3\n";

// The lit colour goes to oD1 because oD0.xyz carries the packed light direction. oD0.w holds what
// light 0 leaves unlit: with n . L = 0.75 and weight 1 it is 0.25.
const char* const ShdBumpDot3VSText =
    "vs.1.1\n"
    "\n" SHD_POSITION SHD_LIGHTING
    "mov oD1, r2\n"
    "\n" SHD_TANGENT_LIGHT("c16")
    "add oD0.w, c0.y, -r1.x\n"
    "mov oT0, v3\n"
    "mov oT1, v3\n";

// Negates light 0 only for the tangent-space direction; the lit colour and oD0.w still use the
// unnegated light.
const char* const ShdBumpDot3BackVSText =
    "vs.1.1\n"
    "\n" SHD_POSITION SHD_LIGHTING
    "mov oD1, r2\n"
    "\n" SHD_TANGENT_LIGHT("-c16")
    "add oD0.w, c0.y, -r1.x\n"
    "mov oT0, v3\n"
    "mov oT1, v3\n";

// oD0.w sums the unlit parts of lights 0 and 1, each times its weight. With weights 1 and factors
// 0.75 and 0.5 it is 0.25 + 0.5 = 0.75. A missing light has weight 0 and adds nothing, rather than
// a full 1.
const char* const ShdBumpVSText =
    "vs.1.1\n"
    "\n" SHD_POSITION SHD_LIGHTING
    "mov oD1, r2\n"
    "\n" SHD_TANGENT_LIGHT("c16")
    "add r5.x, c0.y, -r1.x\n"
    "add r5.y, c0.y, -r1.y\n"
    "mul r5.x, r5.x, c20.w\n"
    "mad oD0.w, r5.y, c21.w, r5.x\n"
    "mov oT0, v3\n"
    "mov oT1, v3\n";

// The texture projection is applied to the untransformed vertex position, so c30 to c33 must
// already include the step from object space.
const char* const ShdProjectedVSText =
    "vs.1.1\n"
    "\n" SHD_POSITION SHD_LIGHTING
    "mov oD1, r2\n"
    "\n" SHD_TANGENT_LIGHT("c16")
    "add oD0.w, c0.y, -r1.x\n"
    "dp4 oT0.x, v0, c30\n"
    "dp4 oT0.y, v0, c31\n"
    "dp4 oT0.z, v0, c32\n"
    "dp4 oT0.w, v0, c33\n";

// Builds the half vector from the directions to the eye and to light 0, then dots it with the
// world normal left in r0 by the lighting block. Three squarings raise the result to the 8th
// power: 0.9 becomes 0.81, 0.656, then about 0.43. The light weight is multiplied in before the
// squarings, so it is raised to that power too.
const char* const ShdSpecularVSText =
    "vs.1.1\n"
    "\n" SHD_POSITION SHD_LIGHTING
    "mov oD0, r2\n"
    "\n"
    "dp4 r5.x, v0, c12\n"
    "dp4 r5.y, v0, c13\n"
    "dp4 r5.z, v0, c14\n"
    "add r5.xyz, c28, -r5\n"
    "dp3 r5.w, r5, r5\n"
    "rsq r5.w, r5.w\n"
    "mul r5.xyz, r5, r5.w\n"
    "\n"
    "add r6.xyz, r5, c16\n"
    "dp3 r6.w, r6, r6\n"
    "rsq r6.w, r6.w\n"
    "mul r6.xyz, r6, r6.w\n"
    "\n"
    "dp3 r7.x, r6, r0\n"
    "max r7.x, r7.x, c0.x\n"
    "mul r7.x, r7.x, c20.w\n"
    "mul r7.x, r7.x, r7.x\n"
    "mul r7.x, r7.x, r7.x\n"
    "mul r7.x, r7.x, r7.x\n"
    "mul r8, c20, r7.x\n"
    "mul oD1, r8, c26\n"
    "mov oT0, v3\n";

// The _bx2 modifiers unpack 0..1 to -1..1 before the dot product. Of the two saturated products
// one is zero, so their sum is t1 times the absolute dot. With t1 = 0.8, dot = -0.5 and v0.a =
// 0.25 the result is 0.4 + 0.2 = 0.6.
const char* const ShdBumpPSText =
    "ps.1.1\n"
    "\n"
    "tex\tt0\t\n"
    "tex\tt1\t\n"
    "\n"
    "dp3 t0, t0_bx2, v0_bx2\n"
    "mul t1.rgb, v1, t1\n"
    "\n"
    "mul_sat r1, t1, -t0\n"
    "mul_sat r0, t1, t0\n"
    "add r0, r0, r1\n"
    "mad r0, t1, v0.a, r0\n";

const char* const ShdProjectedPSText =
    "ps.1.1\n"
    "\n"
    "tex\tt0\t\n"
    "mov r0,t0\n";

#undef SHD_POSITION
#undef SHD_LIGHTING
#undef SHD_TANGENT_LIGHT

ShdVertexShaderClass ShdDiffuseVS;
ShdVertexShaderClass ShdBumpDot3VS;
ShdVertexShaderClass ShdBumpDot3BackVS;
ShdVertexShaderClass ShdBumpVS;
ShdPixelShaderClass ShdBumpPS;
ShdVertexShaderClass ShdProjectedVS;
ShdPixelShaderClass ShdProjectedPS;
ShdVertexShaderClass ShdSpecularVS;

// ---------------------------------------------------------------------------------------------
// Wrappers.

namespace {

// The assembled tokens of a text (released by the caller), or null with the assembler's errors
// reported.
ID3DXBuffer* Assemble(const char* text) {
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* errors = nullptr;
  const HRESULT hr = D3DXAssembleShader(text, UINT(std::strlen(text)), 0, nullptr, &code, &errors);
  if (FAILED(hr)) {
    const char* what = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "no error text";
    // The message points into the errors buffer, so that buffer may be released only after this
    // report.
    DEBUG_WARN("shader", "program text does not assemble: %s", what);
    if (code) code->Release();
    code = nullptr;
  }
  if (errors) errors->Release();
  return code;
}

}  // namespace

// Drops the old program first, so calling it again after a device reset is fine and a failure
// leaves handle 0. If the text does not assemble, the hardware flag keeps its earlier value.
DWORD ShdVertexShaderClass::Create(const char* text, const DWORD* declaration) {
  Release();
  IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8();
  if (REPORT_IF(!device || !text || !declaration)) return 0;
  ID3DXBuffer* code = Assemble(text);
  if (!code) return 0;
  const DWORD* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
  ShdHardwareVertexShaders = true;
  if (FAILED(device->CreateVertexShader(declaration, tokens, &Handle, 0))) {
    Handle = 0;
    ShdHardwareVertexShaders = false;
    // Second try, for software processing, with the same tokens. If this fails too, the flag stays
    // false, so false alone does not prove that a program exists; check the handle.
    if (FAILED(device->CreateVertexShader(declaration, tokens, &Handle, D3DUSAGE_SOFTWAREPROCESSING))) {
      Handle = 0;
      DEBUG_WARN("shader", "the device refused the vertex program:\n%s", text);
    }
  }
  DX8Wrapper::Count_Device_Call();
  code->Release();
  return Handle;
}

void ShdVertexShaderClass::Release() {
  if (Handle == 0) return;
  IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8();
  if (device) {
    // Through the wrapper, so that its record of the current program stays true.
    DX8Wrapper::Set_Vertex_Shader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->DeleteVertexShader(Handle);
    DX8Wrapper::Count_Device_Call();
  }
  // Cleared even when there is no device, so a later Release does nothing.
  Handle = 0;
}

// Has no software retry, unlike the vertex version, and leaves the hardware flag alone.
DWORD ShdPixelShaderClass::Create(const char* text) {
  Release();
  IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8();
  if (REPORT_IF(!device || !text)) return 0;
  ID3DXBuffer* code = Assemble(text);
  if (!code) return 0;
  if (FAILED(device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &Handle))) {
    Handle = 0;
    DEBUG_WARN("shader", "the device refused the pixel program:\n%s", text);
  }
  DX8Wrapper::Count_Device_Call();
  code->Release();
  return Handle;
}

void ShdPixelShaderClass::Release() {
  if (Handle == 0) return;
  IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8();
  if (device) {
    // Unbinds through the wrapper before deleting, so neither the device nor the wrapper's record
    // still names the deleted handle.
    DX8Wrapper::Set_Pixel_Shader(0);
    device->DeletePixelShader(Handle);
    DX8Wrapper::Count_Device_Call();
  }
  Handle = 0;
}

// ---------------------------------------------------------------------------------------------
// Constants.

void Set_Shd_Constant(int reg, const Vector4& value) {
  const float v[4] = {value.x, value.y, value.z, value.w};
  DX8Wrapper::Set_Vertex_Shader_Constant(reg, v, 1);
}

void Set_Shd_Light_Constants(RenderContextClass& context, const Vector3& ambient, const Vector4& diffuse) {
  // Zero specular makes the highlight output of the specular program black.
  Set_Shd_Light_Constants(context, ambient, diffuse, Vector4(0.0f, 0.0f, 0.0f, 0.0f));
}

void Set_Shd_Light_Constants(RenderContextClass& context, const Vector3& ambient, const Vector4& diffuse,
                             const Vector4& specular) {
  // Without an environment these defaults make c24 the plain material ambient with w = 1; the
  // light registers keep what was last written.
  Vector3 a(1.0f, 1.0f, 1.0f);
  float w = 1.0f;
  if (const LightingEnvironmentClass* env = context.light_environment) {
    const int n = env->Get_Light_Count();
    // A slot past the lights keeps the direction of the slot before it; its colour is zero.
    Vector4 d(0.0f, 0.0f, 0.0f, 0.0f);
    if (n > 0) {
      a = env->Get_Equivalent_Ambient();
      // c24.w is added to the lit alpha. Zero leaves alpha to the weighted light sum, while the 1
      // kept on the other paths brings it to full.
      w = 0.0f;
      const int used = n < 4 ? n : 4;
      // All four slots are written so that no light from an earlier draw survives. With two
      // lights, c18 and c19 repeat the second direction while c22 and c23 are zero.
      for (int i = 0; i < 4; ++i) {
        Vector4 c(0.0f, 0.0f, 0.0f, 0.0f);
        if (i < used) {
          const auto& light = env->Get_Input_Light(i);
          d = Vector4(light.Direction, 1.0f);
          c = Vector4(light.Diffuse, 1.0f);
        }
        Set_Shd_Constant(SHD_C_LIGHT_DIRECTION + i, d);
        Set_Shd_Constant(SHD_C_LIGHT_COLOR + i, c);
      }
    } else {
      // No lights of its own: the device lights the wrapper holds.
      a = DX8Wrapper::Get_Ambient();
      for (int i = 0; i < 4; ++i) {
        Vector4 c(0.0f, 0.0f, 0.0f, 0.0f);
        // Slots are not compacted: device light i stays in slot i, and a disabled one gets zero
        // colour and weight.
        if (DX8Wrapper::Is_Light_Enabled(unsigned(i))) {
          const D3DLIGHT8& light = DX8Wrapper::Peek_Light(unsigned(i));
          // Direct3D stores the way a directional light travels, while the programs need the
          // direction towards it: (0, 0, -1) becomes (0, 0, 1).
          if (light.Type == D3DLIGHT_DIRECTIONAL)
            d = Vector4(-light.Direction.x, -light.Direction.y, -light.Direction.z, 0.0f);
          else
            d = Vector4(light.Position.x, light.Position.y, light.Position.z, 0.0f);
          const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
          // A zero-length vector is left as zero, which avoids dividing by zero.
          if (len > 0.0f) d = Vector4(d.x / len, d.y / len, d.z / len, 0.0f);
          c = Vector4(light.Diffuse.r, light.Diffuse.g, light.Diffuse.b, 1.0f);
        }
        Set_Shd_Constant(SHD_C_LIGHT_DIRECTION + i, d);
        Set_Shd_Constant(SHD_C_LIGHT_COLOR + i, c);
      }
    }
  }
  // Scene and material ambient multiply per component, so 0.5 and 0.6 give 0.3. These three
  // registers are written on every path.
  Set_Shd_Constant(SHD_C_AMBIENT, Vector4(a.x * ambient.x, a.y * ambient.y, a.z * ambient.z, w));
  Set_Shd_Constant(SHD_C_DIFFUSE, diffuse);
  Set_Shd_Constant(SHD_C_SPECULAR, specular);
}
