// ShaderClass::Apply: the packed shader word as render states and texture-stage states. Only the
// fields that changed since the word applied last are computed, and every state goes through the
// device layer's value caches, so an unchanged value never reaches the device.

#include <bit>

#include "engine/core/qf3d.h"
#include "engine/core/segline.h"
#include "engine/core/simple_draw.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/matpass.h"
#include "engine/mesh/shader.h"

// Means something only while ShaderDirtyFlag is clear; Apply updates the two together before it
// sends any state.
uint32_t ShaderClass::LastAppliedShader = 0;
// constinit binds the reference at compile time, so code running during static initialization can
// already use the flag.
constinit bool& ShaderClass::ShaderDirtyFlag = DX8Wrapper::Shader_Full_Apply_Flag();
// Not part of the shader word, so a new value alone sends nothing: it reaches the device at the
// next Apply that gets to the cull state, after a dirty flag or a suitable change of fields.
uint32_t ShaderClass::CullModeValue = D3DCULL_CW;

namespace {

// Field masks of the packed word.
constexpr uint32_t MASK_BLEND = 0x4C0F0;  // ColorWrite, DestBlend, SrcBlend, AlphaTest
// These masks must agree with the shifts and widths in the class: two bits at 8 give 0x300, three
// bits at 10 give 0x1C00. Depth compare, depth write, specular and culling have no mask here;
// their bits are what is left over for the end of Apply.
constexpr uint32_t MASK_FOG = 0x300;
constexpr uint32_t MASK_PRIGRADIENT = 0x1C00;
constexpr uint32_t MASK_TEXTURING = 0x10000;
constexpr uint32_t MASK_NPATCHES = 0x20000;
constexpr uint32_t MASK_DETAILCOLOR = 0xF00000;
constexpr uint32_t MASK_DETAILALPHA = 0x7000000;
constexpr uint32_t MASK_STAGE0 = MASK_PRIGRADIENT | MASK_TEXTURING;
constexpr uint32_t MASK_STAGE1 = MASK_TEXTURING | MASK_DETAILCOLOR | MASK_DETAILALPHA;

// The operation and two arguments of a stage's colour half and alpha half, built completely before
// anything is written so that Apply can still inspect or alter them.
struct StageStates {
  DWORD ColorOp, ColorArg1, ColorArg2, AlphaOp, AlphaArg1, AlphaArg2;
};

StageStates Stage0_States(const ShaderClass& s, uint32_t caps) {
  auto has = [caps](DWORD cap) { return (caps & cap) != 0; };
  if (!s.Get_Texturing()) {
    if (s.Get_Primary_Gradient() == ShaderClass::GRADIENT_DISABLE)
      return {D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT};
    // Without a texture, every gradient other than DISABLE comes down to the plain vertex colour.
    return {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE};
  }
  const StageStates modulate{D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE,
                             D3DTA_DIFFUSE};
  // Fallback for cards without the bump operation. Apply recognizes it by SELECTARG1 with a
  // DIFFUSE first argument, so the two places must change together.
  const StageStates diffuse_only{D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE,
                                 D3DTA_DIFFUSE};
  StageStates st = modulate;
  switch (s.Get_Primary_Gradient()) {
    case ShaderClass::GRADIENT_DISABLE:
      return {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT};
    case ShaderClass::GRADIENT_ADD:
      // Without the capability the colour stays modulated; the alpha half is modulated either way.
      if (has(D3DTEXOPCAPS_ADD)) st.ColorOp = D3DTOP_ADD;
      return st;
    case ShaderClass::GRADIENT_BUMPENVMAP:
      if (!has(D3DTEXOPCAPS_BUMPENVMAP)) return diffuse_only;
      // Direct3D uses this stage's texture to shift the texture coordinates of the next stage, so
      // the stage produces no alpha of its own.
      return {D3DTOP_BUMPENVMAP, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT};
    case ShaderClass::GRADIENT_BUMPENVMAPLUMINANCE:
      if (!has(D3DTEXOPCAPS_BUMPENVMAPLUMINANCE)) return diffuse_only;
      return {D3DTOP_BUMPENVMAPLUMINANCE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, D3DTA_TEXTURE,
              D3DTA_CURRENT};
    case ShaderClass::GRADIENT_MODULATE2X:
      if (has(D3DTEXOPCAPS_MODULATE2X)) st.ColorOp = D3DTOP_MODULATE2X;
      return st;
    default:  // MODULATE, and 6 and 7 as MODULATE
      return st;
  }
}

StageStates Stage1_States(const ShaderClass& s, const ShaderClass::DeviceTraits& traits) {
  StageStates st{D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT};
  if (!s.Get_Texturing()) return st;
  const uint32_t caps = traits.TextureOpCaps;
  auto op_if = [caps](DWORD cap, DWORD op, DWORD otherwise) { return (caps & cap) ? op : otherwise; };
  // Shared last resorts for the richer operations below: a missing capability steps down to a
  // simpler operation and finally to a disabled half.
  const DWORD add_or_disable = op_if(D3DTEXOPCAPS_ADD, D3DTOP_ADD, D3DTOP_DISABLE);
  const DWORD modulate_or_disable = op_if(D3DTEXOPCAPS_MODULATE, D3DTOP_MODULATE, D3DTOP_DISABLE);
  switch (s.Get_Detail_Color()) {
    case 1: st.ColorOp = op_if(D3DTEXOPCAPS_SELECTARG1, D3DTOP_SELECTARG1, D3DTOP_DISABLE); break;
    case 2: st.ColorOp = modulate_or_disable; break;
    case 3: st.ColorOp = op_if(D3DTEXOPCAPS_ADDSMOOTH, D3DTOP_ADDSMOOTH, add_or_disable); break;
    case 4: st.ColorOp = add_or_disable; break;
    case 5: st.ColorOp = op_if(D3DTEXOPCAPS_SUBTRACT, D3DTOP_SUBTRACT, D3DTOP_DISABLE); break;
    case 6:
      // D3DTOP_SUBTRACT is first argument minus second. Code 5 therefore gives texture minus
      // current, and swapping the arguments here gives current minus texture.
      if (caps & D3DTEXOPCAPS_SUBTRACT) {
        st.ColorOp = D3DTOP_SUBTRACT;
        st.ColorArg1 = D3DTA_CURRENT;
        st.ColorArg2 = D3DTA_TEXTURE;
      }
      break;
    case 7: st.ColorOp = op_if(D3DTEXOPCAPS_BLENDTEXTUREALPHA, D3DTOP_BLENDTEXTUREALPHA, D3DTOP_DISABLE); break;
    case 8: st.ColorOp = op_if(D3DTEXOPCAPS_BLENDCURRENTALPHA, D3DTOP_BLENDCURRENTALPHA, D3DTOP_DISABLE); break;
    case 9: st.ColorOp = op_if(D3DTEXOPCAPS_ADDSIGNED, D3DTOP_ADDSIGNED, add_or_disable); break;
    case 10:
      st.ColorOp = op_if(D3DTEXOPCAPS_ADDSIGNED2X, D3DTOP_ADDSIGNED2X,
                         op_if(D3DTEXOPCAPS_ADDSIGNED, D3DTOP_ADDSIGNED, add_or_disable));
      break;
    case 11: st.ColorOp = op_if(D3DTEXOPCAPS_MODULATE2X, D3DTOP_MODULATE2X, modulate_or_disable); break;
    case 12:
      // The operation computes Arg1 colour + Arg1 alpha * Arg2 colour, so the current value has to
      // come first for its alpha to scale the texture. The fallback adds the texture unscaled.
      if (traits.ModAlphaAddColor) {
        st.ColorOp = D3DTOP_MODULATEALPHA_ADDCOLOR;
        st.ColorArg1 = D3DTA_CURRENT;
        st.ColorArg2 = D3DTA_TEXTURE;
      } else {
        st.ColorOp = add_or_disable;
      }
      break;
    default: break;  // 0 and 13..15
  }
  switch (s.Get_Detail_Alpha()) {
    case 1: st.AlphaOp = op_if(D3DTEXOPCAPS_SELECTARG1, D3DTOP_SELECTARG1, D3DTOP_DISABLE); break;
    case 2: st.AlphaOp = modulate_or_disable; break;
    case 3: st.AlphaOp = op_if(D3DTEXOPCAPS_ADDSMOOTH, D3DTOP_ADDSMOOTH, D3DTOP_DISABLE); break;
    default: break;
  }
  // Never half disabled: a disabled half passes the current value through.
  if (st.ColorOp == D3DTOP_DISABLE && st.AlphaOp != D3DTOP_DISABLE) {
    // A disabled colour operation ends the stage cascade in Direct3D, which would lose the alpha
    // result too.
    st.ColorOp = D3DTOP_SELECTARG2;
    st.ColorArg2 = D3DTA_CURRENT;
  } else if (st.ColorOp != D3DTOP_DISABLE && st.AlphaOp == D3DTOP_DISABLE) {
    // Preset_Bump_Env_Additive comes through here: detail colour 4 gives ADD where supported,
    // detail alpha 0 gives DISABLE, and the alpha of the stage before is then kept.
    st.AlphaOp = D3DTOP_SELECTARG2;
    st.AlphaArg2 = D3DTA_CURRENT;
  }
  return st;
}

void Write_Stage(unsigned stage, const StageStates& st) {
  DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_COLOROP, st.ColorOp);
  DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_COLORARG1, st.ColorArg1);
  DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_COLORARG2, st.ColorArg2);
  DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_ALPHAOP, st.AlphaOp);
  DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_ALPHAARG1, st.AlphaArg1);
  DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_ALPHAARG2, st.AlphaArg2);
}

// Stage 2 of the vertex-colour path bypasses the caches: these go to the device every time.
void Direct_Stage2(D3DTEXTURESTAGESTATETYPE state, DWORD value) {
  IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8();
  if (!device) return;
  device->SetTextureStageState(2, state, value);
  DX8Wrapper::Count_Device_Call();
}

void Direct_Stage2_No_Texture() {
  IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8();
  if (!device) return;
  device->SetTexture(2, nullptr);
  DX8Wrapper::Count_Device_Call();
}

// D3DRS_PATCHSEGMENTS expects a float's bit pattern in a DWORD: 1.0f is passed as 0x3F800000, not
// as the integer 1.
DWORD Float_Bits(float f) { return std::bit_cast<DWORD>(f); }

}  // namespace

ShaderClass::DeviceTraits ShaderClass::Current_Device_Traits() {
  DeviceTraits traits;
  // With no caps the defaults hold: no optional texture operations, so the fallbacks apply, fog
  // allowed, and the ordinary stage layout.
  if (const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps()) {
    traits.TextureOpCaps = caps->Get_DX8_Caps().TextureOpCaps;
    traits.ModAlphaAddColor = caps->Support_ModAlphaAddClr();
    traits.FogAllowed = caps->Is_Fog_Allowed();
    traits.Stage2Combine =
        caps->Get_Vendor() == DX8CapsClass::VENDOR_3DFX && caps->Get_Device() == DX8CapsClass::VOODOO_3;
  }
  return traits;
}

void ShaderClass::Apply() const { Apply(Current_Device_Traits()); }

void ShaderClass::Apply(const DeviceTraits& traits) const {
  uint32_t diff;
  if (ShaderDirtyFlag) {
    // Includes bits that belong to no mask, so a full apply cannot leave early and reaches the
    // depth and cull states at the end.
    diff = 0xFFFFFFFFu;
  } else {
    // Going from Preset_Opaque to Preset_Additive gives 0x9441B ^ 0x94433 = 0x28. The blend block
    // takes 0x20, the destination bit; 0x08, depth write, remains, so fog and both stages are
    // skipped and the closing states are sent.
    diff = ShaderBits ^ LastAppliedShader;
    if (diff == 0) return;
  }
  // Cleared before any state is sent because the stage 2 path below sets it again; clearing it at
  // the end would undo that.
  ShaderDirtyFlag = false;
  LastAppliedShader = ShaderBits;

  uint32_t stage0_fields = MASK_STAGE0;
  uint32_t stage1_fields = MASK_STAGE1;
  // On this card the layout of each stage depends on the other, so a change in either group must
  // rewrite both. It also makes write0 and write1 equal, which the changes to st1 below rely on to
  // reach the device.
  if (traits.Stage2Combine) stage0_fields = stage1_fields = MASK_STAGE0 | MASK_STAGE1;

  if (diff & MASK_BLEND) {
    // Source ZERO with destination ONE keeps the target's colour, which is how colour writes are
    // turned off while depth can still be written.
    DWORD src = D3DBLEND_ZERO;
    DWORD dst = D3DBLEND_ONE;
    if (Get_Color_Write()) {
      src = SrcBlendTable[Get_Src_Blend()];
      // Destination codes 6 and 7 have no table entry and are treated as ZERO.
      dst = DestBlendTable[Get_Dest_Blend() < 6 ? Get_Dest_Blend() : 0];
    }
    // ONE and ZERO simply replace the target, so blending can be off. The old factors may then
    // stay on the device, since this block sends new ones whenever it enables blending.
    const bool blend = !(src == D3DBLEND_ONE && dst == D3DBLEND_ZERO);
    if (blend) {
      DX8Wrapper::Set_DX8_Render_State(D3DRS_SRCBLEND, src);
      DX8Wrapper::Set_DX8_Render_State(D3DRS_DESTBLEND, dst);
    }
    DX8Wrapper::Set_DX8_Render_State(D3DRS_ALPHABLENDENABLE, blend ? TRUE : FALSE);
    if (Get_Alpha_Test()) {
      // With an inverted source factor, low alpha is the opaque end, so the test is mirrored: 0x9F
      // is 255 - 0x60, and alpha <= 159 accepts the same coverage as 255 - alpha >= 96.
      if (src == D3DBLEND_INVSRCALPHA) {
        DX8Wrapper::Set_DX8_Render_State(D3DRS_ALPHAREF, 0x9F);
        DX8Wrapper::Set_DX8_Render_State(D3DRS_ALPHAFUNC, D3DCMP_LESSEQUAL);
      } else {
        DX8Wrapper::Set_DX8_Render_State(D3DRS_ALPHAREF, 0x60);
        DX8Wrapper::Set_DX8_Render_State(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
      }
      DX8Wrapper::Set_DX8_Render_State(D3DRS_ALPHATESTENABLE, TRUE);
    } else {
      DX8Wrapper::Set_DX8_Render_State(D3DRS_ALPHATESTENABLE, FALSE);
    }
    diff &= ~MASK_BLEND;
    if (diff == 0) return;
  }

  if (diff & MASK_FOG) {
    // The scene's fog switch and colour are outside the shader word, so changing them shows up
    // here only if the fog field differs or ShaderDirtyFlag is set.
    if (!traits.FogAllowed || !DX8Wrapper::Get_Fog_Enable() || Get_Fog_Mode() == FOG_DISABLE) {
      DX8Wrapper::Set_DX8_Render_State(D3DRS_FOGENABLE, FALSE);
    } else {
      DWORD color = DX8Wrapper::Get_Fog_Color();
      // Full fog should leave the background as it is: black adds nothing in an additive or screen
      // blend, and white changes nothing in a multiply.
      if (Get_Fog_Mode() == FOG_SCALE_FRAGMENT) color = 0;
      else if (Get_Fog_Mode() == FOG_WHITE) color = 0xFFFFFF;
      DX8Wrapper::Set_DX8_Render_State(D3DRS_FOGENABLE, TRUE);
      DX8Wrapper::Set_DX8_Render_State(D3DRS_FOGCOLOR, color);
    }
    diff &= ~MASK_FOG;
    if (diff == 0) return;
  }

  // Both stages are computed whenever either is written: the stage 0 path of the card needs stage 1.
  const bool write0 = (diff & stage0_fields) != 0;
  const bool write1 = (diff & stage1_fields) != 0;
  StageStates st0 = Stage0_States(*this, traits.TextureOpCaps);
  StageStates st1 = Stage1_States(*this, traits);
  // Set when stage 2 does not hold the vertex-colour step, so that what an earlier shader put
  // there is replaced after stage 1 is written.
  bool stage2_reset = false;

  if (write0) {
    const bool stage1_used = st1.ColorOp != D3DTOP_DISABLE || st1.AlphaOp != D3DTOP_DISABLE;
    if (traits.Stage2Combine && st0.ColorArg2 == D3DTA_DIFFUSE && stage1_used) {
      if (st0.ColorOp == D3DTOP_SELECTARG1 && st0.ColorArg1 == D3DTA_DIFFUSE) {
        DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
        DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        // Stage 0 would only have passed the vertex colour on, so stage 1 takes it straight from
        // DIFFUSE.
        if (st1.ColorArg2 == D3DTA_CURRENT) st1.ColorArg2 = D3DTA_DIFFUSE;
        st1.AlphaArg2 = D3DTA_DIFFUSE;
        stage2_reset = true;
      } else {
        // The vertex-colour step moves behind the detail step. With gradient MODULATE and detail
        // SCALE, stage 0 passes texture T, stage 1 makes T * D, and stage 2 multiplies by vertex
        // colour V for T * D * V.
        const DWORD arg = Get_Texturing() ? D3DTA_TEXTURE : D3DTA_CURRENT;
        DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_COLORARG1, arg);
        DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_ALPHAARG1, arg);
        Direct_Stage2(D3DTSS_COLOROP, st0.ColorOp);
        Direct_Stage2(D3DTSS_COLORARG1, D3DTA_CURRENT);
        Direct_Stage2(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        Direct_Stage2(D3DTSS_ALPHAOP, st0.AlphaOp);
        Direct_Stage2(D3DTSS_ALPHAARG1, D3DTA_CURRENT);
        Direct_Stage2(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        Direct_Stage2(D3DTSS_TEXCOORDINDEX, 0);
        Direct_Stage2_No_Texture();
        // Stage 2 was written outside the caches, so the next Apply must be a full one, even for
        // the same word; that pass either writes stage 2 again or resets it.
        ShaderDirtyFlag = true;
      }
    } else {
      Write_Stage(0, st0);
      stage2_reset = true;
    }
    // The texturing bit is left for the stage 1 block, which runs whenever that bit is set.
    diff &= ~MASK_PRIGRADIENT;
  }

  if (write1) {
    st1.AlphaArg1 = D3DTA_TEXTURE;
    Write_Stage(1, st1);
    diff &= ~(MASK_TEXTURING | MASK_DETAILCOLOR | MASK_DETAILALPHA);
  }

  if (traits.Stage2Combine && stage2_reset) {
    // An active stage 1 needs stage 2 to hand its result on unchanged; otherwise stage 2 is turned
    // off.
    if (st1.ColorOp != D3DTOP_DISABLE && st1.AlphaOp != D3DTOP_DISABLE) {
      Direct_Stage2(D3DTSS_COLOROP, D3DTOP_SELECTARG1);
      Direct_Stage2(D3DTSS_COLORARG1, D3DTA_CURRENT);
      Direct_Stage2(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      Direct_Stage2(D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    } else {
      Direct_Stage2(D3DTSS_COLOROP, D3DTOP_DISABLE);
      Direct_Stage2(D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    Direct_Stage2(D3DTSS_TEXCOORDINDEX, 0);
    Direct_Stage2_No_Texture();
  }

  // Whatever is left concerns specular, depth, culling or patches. They are sent as a group, and
  // the caches drop those that did not change.
  if (diff == 0) return;
  DX8Wrapper::Set_DX8_Render_State(D3DRS_SPECULARENABLE, Get_Specular());
  // The class counts comparisons from 0 and Direct3D from 1: PASS_LEQUAL is 3, D3DCMP_LESSEQUAL is
  // 4.
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZFUNC, Get_Depth_Compare() + 1);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZWRITEENABLE, Get_Depth_Write());
  DX8Wrapper::Set_DX8_Render_State(D3DRS_CULLMODE, Get_Cull_Back_Faces() ? CullModeValue : DWORD(D3DCULL_NONE));
  if (diff & MASK_NPATCHES) {
    // One segment means no subdivision. The level comes from a global setting, so a new level is
    // picked up only when this bit changes or on a full apply.
    const float segments = Get_NPatches() ? float(QF3D::Get_NPatch_Level()) : 1.0f;
    DX8Wrapper::Set_DX8_Render_State(D3DRS_PATCHSEGMENTS, Float_Bits(segments));
  }
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ALPHATESTENABLE, Get_Alpha_Test());
}

namespace {

// Hooks pass the bare word, so the libraries that call them need not know ShaderClass.
void Apply_Shader_Hook(uint32_t bits) { ShaderClass(bits).Apply(); }

// A shader record of a model file, 16 bytes, read byte by byte into a default shader.
uint32_t Convert_Record(const uint8_t* record) {
  // Reading single bytes puts no alignment demand on the record, but all 16 must be readable.
  const Q3DShaderStruct r{record[0], record[1], record[2],  record[3],  record[4],  record[5],  record[6],  record[7],
                          record[8], record[9], record[10], record[11], record[12], record[13], record[14], record[15]};
  // The record has no culling or patch field, so those come from the default word: culling on,
  // patches off.
  ShaderClass shader;
  shader.Init_From_Q3D_Shader(r);
  return shader.Get_Bits();
}

uint32_t Enable_Fog_Hook(uint32_t bits, const char* caller) {
  // Works on a copy; the caller has to store the returned word for the fog mode to take effect.
  ShaderClass shader(bits);
  shader.Enable_Fog(caller);
  return shader.Get_Bits();
}

int Sort_Level(uint32_t bits) { return ShaderClass(bits).Guess_Sort_Level(); }
// Same result as Sort_Level with the return type this hook needs; levels run from 0 to 20, so the
// cast loses nothing.
unsigned Line_Sort_Level(uint32_t bits) { return unsigned(ShaderClass(bits).Guess_Sort_Level()); }

}  // namespace

// Overwrites whatever the hooks held. Both fog hooks share one function, so passes and loaded
// objects choose fog by the same rule.
void ShaderClass::Install_Hooks() {
  DX8Hooks.Apply_Shader = &Apply_Shader_Hook;
  MaterialPassClass::Set_Enable_Fog_Function(&Enable_Fog_Hook);
  Convert_Q3D_Shader_Record = &Convert_Record;
  Enable_Shader_Fog = &Enable_Fog_Hook;
  Guess_Shader_Sort_Level = &Sort_Level;
  SegmentedLineClass::Guess_Sort_Level = &Line_Sort_Level;
}

// Must clear the same six hooks that Install_Hooks sets; a hook added there needs its line here.
// Earlier values are not restored.
void ShaderClass::Remove_Hooks() {
  DX8Hooks.Apply_Shader = nullptr;
  MaterialPassClass::Set_Enable_Fog_Function(nullptr);
  Convert_Q3D_Shader_Record = nullptr;
  Enable_Shader_Fog = nullptr;
  Guess_Shader_Sort_Level = nullptr;
  SegmentedLineClass::Guess_Sort_Level = nullptr;
}
