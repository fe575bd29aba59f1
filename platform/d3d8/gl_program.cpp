// The fixed-function pipeline as generated GLSL: transforms with Direct3D's row vectors and 0..1
// depth, lights with material colour sources, fog, texture coordinate generation and matrices,
// the texture-stage colour and alpha operations, specular add and the alpha test.

#include "platform/d3d8/gl_program.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/d3d8/d3d8_device.h"

namespace plat::d3d8 {

size_t ProgramKeyHash::operator()(const ProgramKey& k) const {
  // Hashes the raw bytes of the key, padding included. Equal states therefore give equal hashes
  // only if the key was cleared before it was filled, as Build_Program_Key does.
  const auto* p = reinterpret_cast<const uint8_t*>(&k);
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < sizeof(k); ++i) h = (h ^ p[i]) * 1099511628211ull;
  return size_t(h);
}

// Compares the same bytes as the hash, so the two cannot disagree about which keys are equal.
bool operator==(const ProgramKey& a, const ProgramKey& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

void Build_Program_Key(const DeviceState& s, ProgramKey* k) {
  // Clearing does more than set defaults: padding bytes take part in hash and comparison, and
  // fields left at 0 let states that differ only in settings without effect share one program.
  std::memset(k, 0, sizeof(*k));
  const DWORD* rs = s.RS;
  // The one state value holds either a shader handle or an FVF code, and the fields below are
  // filled only for the latter.
  const bool programmable = DeviceImpl::Is_Shader_Handle(s.VertexShader);
  if (programmable) {
    k->VertexProgram = s.VertexShader;
  } else {
    const DWORD fvf = s.VertexShader;
    k->Pretransformed = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    k->HasNormal = (fvf & D3DFVF_NORMAL) != 0;
    k->HasDiffuse = (fvf & D3DFVF_DIFFUSE) != 0;
    k->HasSpecular = (fvf & D3DFVF_SPECULAR) != 0;
    k->TexCount = uint8_t(std::min<DWORD>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8));
    // Two bits for each coordinate set, starting at bit 16, give its size in a coded order: 0
    // means 2 values, 1 means 3, 2 means 4 and 3 means 1. Set 1 thus uses bits 18 and 19.
    static const uint8_t dims[4] = {2, 3, 4, 1};
    for (int i = 0; i < k->TexCount; ++i) k->TexDim[i] = dims[(fvf >> (16 + 2 * i)) & 3];
    // Pretransformed vertices arrive in screen space, where lighting has no meaning, so the state
    // is ignored for them.
    k->Lighting = rs[D3DRS_LIGHTING] && !k->Pretransformed;
    if (k->Lighting) {
      // Must choose the same lights in the same order as Compute_Groups, because the shader
      // generated from LightType[n] reads the uniforms in slot n. Only the type is in the key, so
      // moving or recolouring a light needs no new program.
      for (const auto& [index, slot] : s.Lights) {
        if (!slot.Enabled) continue;
        if (k->LightCount == 8) break;
        k->LightType[k->LightCount++] = uint8_t(slot.Light.Type);
      }
      // The result is 0 for the material, 1 for the vertex's diffuse colour and 2 for its specular
      // one. A source that the vertex format lacks falls back to the material, so the generated
      // text never names an undeclared attribute.
      auto resolve = [&](DWORD src) -> uint8_t {
        if (!rs[D3DRS_COLORVERTEX]) return 0;
        if (src == D3DMCS_COLOR1) return k->HasDiffuse ? 1 : 0;
        if (src == D3DMCS_COLOR2) return k->HasSpecular ? 2 : 0;
        return 0;
      };
      k->DiffuseSrc = resolve(rs[D3DRS_DIFFUSEMATERIALSOURCE]);
      k->AmbientSrc = resolve(rs[D3DRS_AMBIENTMATERIALSOURCE]);
      k->SpecularSrc = resolve(rs[D3DRS_SPECULARMATERIALSOURCE]);
      k->EmissiveSrc = resolve(rs[D3DRS_EMISSIVEMATERIALSOURCE]);
      k->LocalViewer = rs[D3DRS_LOCALVIEWER] != 0;
      k->Normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
    }
  }
  k->Specular = rs[D3DRS_SPECULARENABLE] != 0;
  if (rs[D3DRS_FOGENABLE]) {
    k->Fog = 1;
    // Fog computed per pixel takes precedence; the vertex mode is recorded only when there is no
    // table mode. Range fog concerns only the vertex path.
    k->FogTable = uint8_t(std::min<DWORD>(rs[D3DRS_FOGTABLEMODE], 3));
    k->FogVertex = k->FogTable ? 0 : uint8_t(std::min<DWORD>(rs[D3DRS_FOGVERTEXMODE], 3));
    k->RangeFog = !k->FogTable && rs[D3DRS_RANGEFOGENABLE] != 0;
  }
  if (rs[D3DRS_ALPHATESTENABLE]) {
    k->AlphaTest = 1;
    // Values outside the defined functions are brought to the nearest one, so 0 becomes
    // D3DCMP_NEVER.
    k->AlphaFunc = uint8_t(std::clamp<DWORD>(rs[D3DRS_ALPHAFUNC], D3DCMP_NEVER, D3DCMP_ALWAYS));
  }
  k->Flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  k->PixelProgram = s.PixelShader;
  for (int i = 0; i < 8; ++i) {
    const DWORD* t = s.TSS[i];
    const DWORD cop = t[D3DTSS_COLOROP];
    // The fixed-function cascade ends at the first stage that is disabled or has an unknown
    // operation; later stages do not count even if they are set.
    if (!k->PixelProgram && (cop <= D3DTOP_DISABLE || cop > D3DTOP_LERP)) break;
    // A pixel program does not use the operations of the stages, but the texture kinds of the
    // first four still shape its source. Nothing ends the loop early, so StageCount is then 4.
    if (k->PixelProgram && i >= 4) break;
    StageKey& st = k->Stage[i];
    if (!k->PixelProgram) {
      st.ColorOp = uint8_t(cop);
      // The low six bits hold the argument's source together with its complement and
      // alpha-replicate flags.
      st.ColorArg0 = uint8_t(t[D3DTSS_COLORARG0] & 0x3F);
      st.ColorArg1 = uint8_t(t[D3DTSS_COLORARG1] & 0x3F);
      st.ColorArg2 = uint8_t(t[D3DTSS_COLORARG2] & 0x3F);
      const DWORD aop = t[D3DTSS_ALPHAOP];
      // Anything outside the known range counts as disabled, which later passes on the alpha of
      // the previous stage.
      st.AlphaOp = uint8_t(aop >= D3DTOP_DISABLE && aop <= D3DTOP_LERP ? aop : D3DTOP_DISABLE);
      st.AlphaArg0 = uint8_t(t[D3DTSS_ALPHAARG0] & 0x3F);
      st.AlphaArg1 = uint8_t(t[D3DTSS_ALPHAARG1] & 0x3F);
      st.AlphaArg2 = uint8_t(t[D3DTSS_ALPHAARG2] & 0x3F);
      st.Result = (t[D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP ? 1 : 0;
      if (!s.Textures[i]) {
        // A stage without a texture selects its other argument where it would select the texture;
        // any other texture argument reads opaque white.
        auto is_tex = [](uint8_t a) { return (a & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
        // With SELECTARG1 on a missing texture and diffuse as the second argument, the stage
        // becomes SELECTARG2 and shows diffuse. The else matters: without it the next test could
        // swap the operation straight back when both arguments name the texture.
        if (st.ColorOp == D3DTOP_SELECTARG1 && is_tex(st.ColorArg1)) st.ColorOp = D3DTOP_SELECTARG2;
        else if (st.ColorOp == D3DTOP_SELECTARG2 && is_tex(st.ColorArg2)) st.ColorOp = D3DTOP_SELECTARG1;
        if (st.AlphaOp == D3DTOP_SELECTARG1 && is_tex(st.AlphaArg1)) st.AlphaOp = D3DTOP_SELECTARG2;
        else if (st.AlphaOp == D3DTOP_SELECTARG2 && is_tex(st.AlphaArg2)) st.AlphaOp = D3DTOP_SELECTARG1;
      }
    }
    if (s.Textures[i]) {
      // 1 stands for an ordinary texture and 2 for a cube map; 0, left from the clearing, means
      // that the stage samples nothing.
      st.TexKind = s.Textures[i]->GetType() == D3DRTYPE_CUBETEXTURE ? 2 : 1;
      const DWORD tci = t[D3DTSS_TEXCOORDINDEX];
      // The upper half picks how coordinates are generated and the lower half names the set:
      // 0x20001 gives Gen 2, the eye-space position, and Set 1.
      st.Gen = uint8_t(std::min<DWORD>(tci >> 16, 3));
      st.Set = uint8_t(std::min<DWORD>(tci & 0xFFFF, 7));
      const DWORD ttff = t[D3DTSS_TEXTURETRANSFORMFLAGS];
      // A count of 0 means no texture matrix. Flags of 0x103 give a count of 3 with projection;
      // projection needs a count, because the divisor is the last component counted.
      st.Count = uint8_t(std::min<DWORD>(ttff & 0xFF, 4));
      st.Projected = (ttff & D3DTTFF_PROJECTED) && st.Count > 0 ? 1 : 0;
    }
    k->StageCount = uint8_t(i + 1);
  }
}

namespace {

const char* Arg_Base(DWORD a, int stage) {
  switch (a & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: return "vD";
    // Before the first stage there is no current colour yet, so the diffuse colour stands in for
    // it.
    case D3DTA_CURRENT: return stage == 0 ? "vD" : "cur";
    case D3DTA_TEXTURE: return nullptr;  // the stage's texture value
    case D3DTA_TFACTOR: return "uTF";
    case D3DTA_SPECULAR: return "vS";
    case D3DTA_TEMP: return "tmp";
    default: return "vD";
  }
}

std::string Arg(DWORD a, int stage) {
  // The order of the modifiers matters: alpha is spread first and then inverted. Texture alpha
  // with both flags at stage 0 gives "(vec4(1.0) - tex0.aaaa)". The brackets let a swizzle be
  // added after it.
  const char* base = Arg_Base(a, stage);
  std::string v = base ? base : "tex" + std::to_string(stage);
  if (a & D3DTA_ALPHAREPLICATE) v = v + ".aaaa";
  if (a & D3DTA_COMPLEMENT) v = "(vec4(1.0) - " + v + ")";
  return v;
}

// Colour (.rgb) or alpha (.a) result of one stage operation.
std::string Op(DWORD op, const std::string& a0, const std::string& a1, const std::string& a2, const char* sw,
               int stage, const std::string& cur_before) {
  // The switch text sw is ".rgb" or ".a", and its second character tells the two apart. Results
  // are not bracketed, so they must be placed where operators around them cannot regroup them; the
  // caller puts them inside clamp(...).
  const std::string A0 = a0 + sw, A1 = a1 + sw, A2 = a2 + sw;
  const std::string tex = "tex" + std::to_string(stage);
  const bool rgb = sw[1] == 'r';
  switch (op) {
    case D3DTOP_SELECTARG1: return A1;
    case D3DTOP_SELECTARG2: return A2;
    case D3DTOP_MODULATE: return A1 + " * " + A2;
    case D3DTOP_MODULATE2X: return "2.0 * " + A1 + " * " + A2;
    case D3DTOP_MODULATE4X: return "4.0 * " + A1 + " * " + A2;
    case D3DTOP_ADD: return A1 + " + " + A2;
    case D3DTOP_ADDSIGNED: return A1 + " + " + A2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X: return "2.0 * (" + A1 + " + " + A2 + " - 0.5)";
    case D3DTOP_SUBTRACT: return A1 + " - " + A2;
    case D3DTOP_ADDSMOOTH: return A1 + " + " + A2 + " - " + A1 + " * " + A2;
    // mix(x, y, a) is x * (1 - a) + y * a, so the second argument comes first: at alpha 1 the
    // first argument shows alone.
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + A2 + ", " + A1 + ", vD.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + A2 + ", " + A1 + ", " + tex + ".a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + A2 + ", " + A1 + ", uTF.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return A1 + " + " + A2 + " * (1.0 - " + tex + ".a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + A2 + ", " + A1 + ", " + cur_before + ".a)";
    case D3DTOP_PREMODULATE: return A1;
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
      // The mixed operations join the colour of one argument with its alpha and are defined for
      // colour only; as an alpha operation they return the first argument.
      return rgb ? a1 + ".rgb + " + a1 + ".a * " + a2 + ".rgb" : A1;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
      return rgb ? a1 + ".rgb * " + a2 + ".rgb + vec3(" + a1 + ".a)" : A1;
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
      return rgb ? "(1.0 - " + a1 + ".a) * " + a2 + ".rgb + " + a1 + ".rgb" : A1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
      return rgb ? "(vec3(1.0) - " + a1 + ".rgb) * " + a2 + ".rgb + vec3(" + a1 + ".a)" : A1;
    case D3DTOP_DOTPRODUCT3: {
      // Arguments of 0..1 stand for -1..1, so 0.5 is subtracted and the product scaled by 4: two
      // vectors of (0.5, 0.5, 1.0) give 4 * 0.25 = 1. The outer brackets also serve as the
      // constructor's when "vec3" is put in front.
      const std::string d = "(4.0 * dot(" + a1 + ".rgb - vec3(0.5), " + a2 + ".rgb - vec3(0.5)))";
      return rgb ? "vec3" + d : d;
    }
    case D3DTOP_MULTIPLYADD: return A0 + " + " + A1 + " * " + A2;
    case D3DTOP_LERP: return "mix(" + A2 + ", " + A1 + ", " + A0 + ")";
    // Bump-environment operations are not offered by the capabilities; they pass the colour on.
    case D3DTOP_BUMPENVMAP:
    case D3DTOP_BUMPENVMAPLUMINANCE: return cur_before + sw;
    default: return cur_before + sw;
  }
}

const char* Compare_Expr(int func) {
  // The text refers to a local variable a that the fragment source declares just before it. Both
  // sides are whole numbers from 0 to 255, so the equality tests are exact.
  switch (func) {
    case D3DCMP_NEVER: return "false";
    case D3DCMP_LESS: return "a < uAR";
    case D3DCMP_EQUAL: return "a == uAR";
    case D3DCMP_LESSEQUAL: return "a <= uAR";
    case D3DCMP_GREATER: return "a > uAR";
    case D3DCMP_NOTEQUAL: return "a != uAR";
    case D3DCMP_GREATEREQUAL: return "a >= uAR";
    default: return "true";
  }
}

// Which varyings a fixed-function program pair needs: bit i for the coordinates of stage i,
// bit 8 the specular colour, bit 9 the fog value. Fewer varyings make rasterisation cheaper.
uint32_t Used_Varyings(const ProgramKey& k) {
  // Both shader stages take their declarations from this one result, which keeps their interfaces
  // the same. A varying declared on one side but not written by the other would break the program.
  uint32_t used = 0;
  for (int i = 0; i < k.StageCount; ++i) {
    const StageKey& st = k.Stage[i];
    // A vertex program writes coordinates by set, while the fixed-function shader writes one
    // finished varying for each stage.
    if (st.TexKind) used |= 1u << (k.VertexProgram ? st.Set : i);
    for (uint8_t a : {st.ColorArg0, st.ColorArg1, st.ColorArg2, st.AlphaArg0, st.AlphaArg1, st.AlphaArg2})
      if ((a & D3DTA_SELECTMASK) == D3DTA_SPECULAR) used |= 1u << 8;
  }
  if (k.Specular || k.PixelProgram || k.VertexProgram) used |= 1u << 8;
  // The translated pixel program may read any coordinate, so all eight are passed on.
  if (k.PixelProgram) used |= 0xFF;
  if (k.Fog) used |= 1u << 9;
  return used;
}

// Declarations of the varyings the vertex stage hands to the fragment stage.
std::string Varyings(const ProgramKey& k, const char* dir) {
  const uint32_t used = Used_Varyings(k);
  // The qualifier has to appear on both sides alike. Only the colours are flat; coordinates and
  // fog are interpolated as usual.
  const char* flat = k.Flat ? "flat " : "";
  std::string s;
  s += std::string(flat) + dir + " vec4 vD;\n";
  if (used & (1u << 8)) s += std::string(flat) + dir + " vec4 vS;\n";
  for (int i = 0; i < 8; ++i)
    if (used & (1u << i)) s += std::string(dir) + " vec4 vT" + std::to_string(i) + ";\n";
  if (used & (1u << 9)) s += std::string(dir) + " float vF;\n";
  return s;
}

std::string Fog_Factor(int mode, const std::string& d) {
  // The factor is the share of the pixel's own colour that remains: 1 is no fog. In uFogP, y is
  // the end, z the density and w the reciprocal of the range. With start 10, end 60 and d 35,
  // linear fog gives 25 * 0.02 = 0.5.
  switch (mode) {
    case D3DFOG_LINEAR: return "clamp((uFogP.y - " + d + ") * uFogP.w, 0.0, 1.0)";
    case D3DFOG_EXP: return "clamp(exp(-uFogP.z * " + d + "), 0.0, 1.0)";
    case D3DFOG_EXP2: return "clamp(exp(-(uFogP.z * " + d + ") * (uFogP.z * " + d + ")), 0.0, 1.0)";
    default: return "1.0";
  }
}

}  // namespace

bool Translate_Vertex_Program(const ShaderRecord& rec, const ProgramKey& key, std::string* out, std::string* error);
bool Translate_Pixel_Program(const ShaderRecord& rec, const ProgramKey& key, std::string* out, std::string* error);

bool Generate_Vertex_Source(const ProgramKey& k, const ShaderRecord* vs, std::string* out, std::string* error) {
  // A vertex program replaces the whole fixed-function path, so its source comes from the
  // translator, and everything below is for FVF vertices. On failure, error is set and the caller
  // must not use out.
  if (k.VertexProgram) {
    if (!vs || vs->Function.empty()) {
      *error = "vertex program without a function";
      return false;
    }
    return Translate_Vertex_Program(*vs, k, out, error);
  }
  std::string s = "#version 130\n";
  s += "in vec4 aPos;\n";
  if (k.HasNormal) s += "in vec3 aNormal;\n";
  if (k.HasDiffuse) s += "in vec4 aDiffuse;\n";
  if (k.HasSpecular) s += "in vec4 aSpecular;\n";
  for (int i = 0; i < k.TexCount; ++i) s += "in vec4 aTex" + std::to_string(i) + ";\n";
  // The uniforms are declared for all keys, used or not. Those the linker drops get location -1 in
  // Program_For.
  s += "uniform mat4 uWV;\nuniform mat4 uProj;\nuniform mat3 uNrm;\nuniform vec4 uVP;\nuniform vec4 uVPR;\n";
  s += "uniform mat4 uTM[8];\n";
  s += "uniform vec4 uMD, uMA, uMS, uME, uGA;\nuniform float uMP;\n";
  s += "uniform vec4 uLD[8], uLS[8], uLA[8], uLP[8], uLDir[8], uLAtt[8], uLSpot[8];\n";
  s += "uniform vec4 uFogP;\n";
  s += Varyings(k, "out");
  const uint32_t used = Used_Varyings(k);
  s += "void main() {\n  vec4 vS_;\n";
  if (k.Pretransformed) {
    // Screen-space vertices: pixel coordinates of the target, depth 0..1, reciprocal w.
    s += "  float w = aPos.w != 0.0 ? 1.0 / aPos.w : 1.0;\n";
    s += "  vec4 eye = vec4(aPos.xyz, 1.0);\n";
    // In a 640 wide viewport at 0, x = 319.5 gives 320 / 640 * 2 - 1 = 0, the centre. Multiplying
    // by w cancels GL's own division, yet keeps w for perspective-correct interpolation. The rows
    // already count from the top, so y is not negated.
    s += "  gl_Position = vec4(((aPos.x + 0.5 - uVPR.x) / uVPR.z * 2.0 - 1.0) * w,"
         " ((aPos.y + 0.5 - uVPR.y) / uVPR.w * 2.0 - 1.0) * w, (aPos.z * 2.0 - 1.0) * w, w);\n";
    s += "  vec3 N = vec3(0.0);\n";
  } else {
    s += "  vec4 eye = uWV * vec4(aPos.xyz, 1.0);\n";
    // The viewport terms are scaled by clip.w so that after the division they move the vertex by
    // half a pixel at any depth.
    s += "  vec4 clip = uProj * eye;\n";
    // Direct3D clip space to OpenGL's: rows from the top, depth 0..w to -w..w, pixel centres on
    // integer coordinates.
    s += "  gl_Position = vec4(clip.x + clip.w * uVP.x, -clip.y + clip.w * uVP.y, 2.0 * clip.z - clip.w, clip.w);\n";
    if (k.HasNormal) {
      s += "  vec3 N = uNrm * aNormal;\n";
      // A zero normal is left alone, since normalizing it would be undefined.
      if (k.Normalize) s += "  N = length(N) > 0.0 ? normalize(N) : N;\n";
    } else {
      s += "  vec3 N = vec3(0.0);\n";
    }
  }
  // A D3DCOLOR lies in memory as B, G, R, A, and the swizzle puts red first again. A missing
  // diffuse colour counts as opaque white and a missing specular one as zero.
  const std::string vd = k.HasDiffuse ? "aDiffuse.zyxw" : "vec4(1.0)";
  const std::string vsp = k.HasSpecular ? "aSpecular.zyxw" : "vec4(0.0)";
  if (k.Lighting) {
    auto src = [&](int which, const char* mat) -> std::string {
      if (which == 1) return vd;
      if (which == 2) return vsp;
      return mat;
    };
    s += "  vec4 cD = " + src(k.DiffuseSrc, "uMD") + ";\n";
    s += "  vec4 cA = " + src(k.AmbientSrc, "uMA") + ";\n";
    s += "  vec4 cS = " + src(k.SpecularSrc, "uMS") + ";\n";
    s += "  vec4 cE = " + src(k.EmissiveSrc, "uME") + ";\n";
    s += "  vec3 amb = vec3(0.0), dif = vec3(0.0), spc = vec3(0.0);\n";
    // V points towards the viewer, who sits at the origin of eye space looking along +z; without a
    // local viewer one fixed direction serves for all vertices.
    if (k.Specular)
      s += k.LocalViewer ? "  vec3 V = length(eye.xyz) > 0.0 ? -normalize(eye.xyz) : vec3(0.0, 0.0, -1.0);\n"
                         : "  vec3 V = vec3(0.0, 0.0, -1.0);\n";
    for (int i = 0; i < k.LightCount; ++i) {
      const std::string n = std::to_string(i);
      s += "  {\n    vec3 L; float att = 1.0;\n";
      // Compute_Groups has already turned directional lights around, so the stored vector points
      // to the light, and no distance applies.
      if (k.LightType[i] == D3DLIGHT_DIRECTIONAL) {
        s += "    L = uLDir[" + n + "].xyz;\n";
      } else {
        s += "    vec3 Lv = uLP[" + n + "].xyz - eye.xyz; float d = length(Lv);\n";
        s += "    L = d > 0.0 ? Lv / d : vec3(0.0, 0.0, -1.0);\n";
        s += "    float den = uLAtt[" + n + "].x + uLAtt[" + n + "].y * d + uLAtt[" + n + "].z * d * d;\n";
        // Nothing is lit beyond the range. Attenuation of (0, 0.1, 0) at distance 5 gives 1 / 0.5
        // = 2, as values above 1 are kept until the final clamp; a sum of zero counts as no
        // attenuation.
        s += "    att = d > uLAtt[" + n + "].w ? 0.0 : (den > 0.0 ? 1.0 / den : 1.0);\n";
        if (k.LightType[i] == D3DLIGHT_SPOT) {
          // L points to the light, so -L runs from the light to the vertex and is compared with
          // the axis of the cone. With ct 0.866, cp 0.707 and rho 0.787 the quotient is about 0.5,
          // which the falloff then serves as exponent. The lower bound on the divisor covers equal
          // cones.
          s += "    float rho = dot(-L, uLDir[" + n + "].xyz);\n";
          s += "    float ct = uLSpot[" + n + "].x, cp = uLSpot[" + n + "].y;\n";
          s += "    att *= rho > ct ? 1.0 : (rho <= cp ? 0.0 : pow(max((rho - cp) / max(ct - cp, 1e-6), 0.0), uLSpot[" +
               n + "].z));\n";
        }
      }
      // Ambient light reaches surfaces turned away as well, so it stands outside the test on ndl.
      s += "    amb += uLA[" + n + "].rgb * att;\n";
      s += "    float ndl = dot(N, L);\n";
      s += "    if (ndl > 0.0) {\n      dif += uLD[" + n + "].rgb * ndl * att;\n";
      if (k.Specular) {
        s += "      vec3 H = normalize(L + V); float ndh = dot(N, H);\n";
        s += "      if (ndh > 0.0) spc += uLS[" + n + "].rgb * (uMP > 0.0 ? pow(ndh, uMP) : 1.0) * att;\n";
      }
      s += "    }\n  }\n";
    }
    // Lights do not change transparency: alpha comes from the diffuse source alone.
    s += "  vD = clamp(vec4(cE.rgb + cA.rgb * (uGA.rgb + amb) + cD.rgb * dif, cD.a), 0.0, 1.0);\n";
    s += "  vS_ = clamp(vec4(cS.rgb * spc, " + vsp + ".a), 0.0, 1.0);\n";
  } else {
    s += "  vD = " + vd + ";\n  vS_ = " + vsp + ";\n";
  }
  // vS_ is always computed, but the output exists only when the fragment stage needs it, so the
  // assignment has to follow the same bit as the declaration.
  if (used & (1u << 8)) s += "  vS = vS_;\n";
  // Texture coordinates of each stage that samples a texture.
  bool need_refl = false;
  // The reflection vector is worked out once, and only if some textured stage asks for it.
  for (int i = 0; i < k.StageCount; ++i)
    if (k.Stage[i].TexKind && k.Stage[i].Gen == 3) need_refl = true;
  if (need_refl) {
    s += "  vec3 U = length(eye.xyz) > 0.0 ? normalize(eye.xyz) : vec3(0.0, 0.0, 1.0);\n";
    s += "  vec3 R = U - 2.0 * dot(N, U) * N;\n";
  }
  for (int i = 0; i < 8; ++i) {
    const std::string n = std::to_string(i);
    const StageKey& st = k.Stage[i];
    // Outputs that are declared but have no stage to fill them, as with a pixel program, still get
    // a defined value.
    if (i >= k.StageCount || !st.TexKind) {
      if (used & (1u << i)) s += "  vT" + n + " = vec4(0.0);\n";
      continue;
    }
    // Generated coordinates need eye-space data, which pretransformed vertices do not have, so
    // they get zero. A set that the vertex does not carry also reads zero instead of naming an
    // undeclared attribute.
    std::string in;
    if (k.Pretransformed && st.Gen) {
      in = "vec4(0.0)";
    } else if (st.Gen == 1) {
      in = "vec4(N, 1.0)";
    } else if (st.Gen == 2) {
      in = "vec4(eye.xyz, 1.0)";
    } else if (st.Gen == 3) {
      in = "vec4(R, 1.0)";
    } else if (st.Set < k.TexCount) {
      // Direct3D fills a coordinate set to four values with a 1 after the last one given.
      const std::string a = "aTex" + std::to_string(st.Set);
      // The 1 after the last value lets a matrix move the coordinates: for two values it is the
      // third component, so the third row of the Direct3D matrix holds the translation.
      switch (k.TexDim[st.Set]) {
        case 1: in = "vec4(" + a + ".x, 1.0, 0.0, 0.0)"; break;
        case 3: in = "vec4(" + a + ".xyz, 1.0)"; break;
        case 4: in = a; break;
        default: in = "vec4(" + a + ".xy, 1.0, 0.0)"; break;
      }
    } else {
      in = "vec4(0.0)";
    }
    if (st.Count) in = "uTM[" + n + "] * " + in;
    s += "  vT" + n + " = " + in + ";\n";
  }
  // Vertex fog.
  if (k.Fog && !k.FogTable) {
    // With fog on but neither mode set, the application supplies the factor itself in the specular
    // alpha; without that colour the vertex stays clear.
    if (k.FogVertex) {
      const std::string d = k.RangeFog ? "length(eye.xyz)" : "eye.z";
      s += "  vF = " + Fog_Factor(k.FogVertex, d) + ";\n";
    } else {
      s += "  vF = " + std::string(k.HasSpecular ? "aSpecular.w" : "1.0") + ";\n";
    }
  } else if (k.Fog && k.FogTable) {
    // For table fog the varying carries the distance, not the factor. The fragment source must
    // read it the same way, and it does so by testing FogTable.
    s += "  vF = " + std::string(k.Pretransformed ? "aPos.z" : "eye.z") + ";\n";
  }
  s += "}\n";
  *out = std::move(s);
  return true;
}

bool Generate_Fragment_Source(const ProgramKey& k, const ShaderRecord* ps, std::string* out, std::string* error) {
  std::string body;
  std::string head = "#version 130\n";
  head += Varyings(k, "in");
  head += "uniform vec4 uTF;\nuniform float uAR;\nuniform vec4 uFogC;\nuniform vec4 uFogP;\n";
  // The names match those Program_For looks up to assign the texture units, and the kind decides
  // the sampler type, which is why TexKind is part of the key.
  for (int i = 0; i < 8; ++i) {
    const StageKey& st = k.Stage[i];
    if (i < k.StageCount && st.TexKind)
      head += std::string("uniform ") + (st.TexKind == 2 ? "samplerCube" : "sampler2D") + " uT" + std::to_string(i) + ";\n";
  }
  // The coordinates a stage samples with.
  auto coord = [&](int i) -> std::string {
    const StageKey& st = k.Stage[i];
    const std::string v = "vT" + std::to_string(k.VertexProgram ? st.Set : i);
    const char* comp = "xyzw";
    if (st.TexKind == 2) {
      // The divisor is the last component counted: a count of 3 divides by z and 4 by w.
      // Build_Program_Key sets Projected only with a count above 0, so the index stays in range.
      if (st.Projected) return v + ".xyz / " + v + "." + comp[st.Count - 1];
      return v + ".xyz";
    }
    if (st.Projected) return v + ".xy / " + v + "." + comp[st.Count - 1];
    return v + ".xy";
  };
  if (k.PixelProgram) {
    if (!ps) {
      *error = "pixel program missing";
      return false;
    }
    // The translation is kept apart at first because the four texture reads must come before it in
    // main. A stage without a texture reads opaque white.
    std::string ps_body;
    if (!Translate_Pixel_Program(*ps, k, &ps_body, error)) return false;
    for (int i = 0; i < 4; ++i) {
      const std::string n = std::to_string(i);
      if (i < k.StageCount && k.Stage[i].TexKind)
        body += "  vec4 tex" + n + " = texture(uT" + n + ", " + coord(i) + ");\n";
      else
        body += "  vec4 tex" + n + " = vec4(1.0);\n";
    }
    head += "uniform vec4 uPC[8];\n";
    body += ps_body;
  } else {
    body += "  vec4 cur = vD;\n  vec4 tmp = vec4(0.0);\n";
    for (int i = 0; i < k.StageCount; ++i) {
      const StageKey& st = k.Stage[i];
      const std::string n = std::to_string(i);
      if (st.TexKind)
        body += "  vec4 tex" + n + " = texture(uT" + n + ", " + coord(i) + ");\n";
      else
        body += "  vec4 tex" + n + " = vec4(1.0);\n";
      // Keeps the value from before this stage for operations that pass it on or blend by its
      // alpha.
      body += "  vec4 prev" + n + " = " + std::string(i == 0 ? "vD" : "cur") + ";\n";
      const std::string prev = "prev" + n;
      const std::string c0 = Arg(st.ColorArg0, i), c1 = Arg(st.ColorArg1, i), c2 = Arg(st.ColorArg2, i);
      const std::string a0 = Arg(st.AlphaArg0, i), a1 = Arg(st.AlphaArg1, i), a2 = Arg(st.AlphaArg2, i);
      const std::string target = st.Result ? "tmp" : "cur";
      body += "  vec3 rgb" + n + " = clamp(" + Op(st.ColorOp, c0, c1, c2, ".rgb", i, prev) + ", 0.0, 1.0);\n";
      std::string alpha;
      // The dot product overrides whatever the alpha operation says, so that case is tested first.
      if (st.ColorOp == D3DTOP_DOTPRODUCT3)
        alpha = "rgb" + n + ".r";  // the dot product goes to every channel
      else if (st.AlphaOp == D3DTOP_DISABLE)
        alpha = prev + ".a";
      else
        alpha = "clamp(" + Op(st.AlphaOp, a0, a1, a2, ".a", i, prev) + ", 0.0, 1.0)";
      body += "  float alpha" + n + " = " + alpha + ";\n";
      // Colour and alpha are worked out separately and stored together, so both read cur and tmp
      // as the previous stage left them. A stage that writes tmp leaves cur alone for the next
      // one.
      body += "  " + target + " = vec4(rgb" + n + ", alpha" + n + ");\n";
    }
    if (k.StageCount == 0) body += "  cur = vD;\n";
  }
  // Specular is added after all the stages and before fog, so fog also covers highlights; alpha is
  // untouched.
  if (k.Specular) body += "  cur.rgb = min(cur.rgb + vS.rgb, vec3(1.0));\n";
  if (k.Fog) {
    if (k.FogTable)
      body += "  float f = " + Fog_Factor(k.FogTable, "vF") + ";\n";
    else
      body += "  float f = clamp(vF, 0.0, 1.0);\n";
    // A factor of 1 keeps the pixel's colour and 0 gives pure fog colour. Alpha is left out, so
    // fog does not affect the test below.
    body += "  cur.rgb = mix(uFogC.rgb, cur.rgb, f);\n";
  }
  if (k.AlphaTest) {
    // Brings alpha to whole steps like the reference value: 0.5 becomes floor(127.5 + 0.5) = 128.
    // Without the rounding, equality would hardly ever hold.
    body += "  float a = floor(clamp(cur.a, 0.0, 1.0) * 255.0 + 0.5);\n";
    body += std::string("  if (!(") + Compare_Expr(k.AlphaFunc) + ")) discard;\n";
  }
  body += "  gl_FragColor = cur;\n";
  *out = head + "void main() {\n" + body + "}\n";
  return true;
}

}  // namespace plat::d3d8
