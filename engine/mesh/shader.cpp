/*
 * Moves a material pass's render state between its packed word and a file's shader record, and
 * reads fog and sorting decisions off that word. Loading checks each record byte it uses against
 * its field's range before the setters mask it in. Fog mode and category both depend on the source
 * and destination blend codes, and the sort level follows from the category. The colour helpers at
 * the end stand alone and keep no state.
 */
#include "engine/mesh/shader.h"

#include "base/report/debug_report.h"

namespace {

// Direct3D 8 blend values.
enum : uint32_t {
  BLEND_ZERO = 1, BLEND_ONE = 2, BLEND_SRCCOLOR = 3, BLEND_INVSRCCOLOR = 4, BLEND_SRCALPHA = 5, BLEND_INVSRCALPHA = 6
};

// The field's value, reported when the record byte does not fit.
uint32_t Fit(uint8_t value, uint32_t limit, const char* field) {
  // The limit is one past the field's largest code. The value goes back unchanged and the setter
  // masks it: a destination blend of 9 is reported, then stored in three bits as 1, DSTBLEND_ONE.
  if (value >= limit) {
    DEBUG_WARN("Shader", "shader record field %s holds %u, wider than its field", field, unsigned(value));
  }
  return value;
}

}  // namespace

const uint32_t ShaderClass::SrcBlendTable[4] = {BLEND_ZERO, BLEND_ONE, BLEND_SRCALPHA, BLEND_INVSRCALPHA};
// The three-bit destination code can hold 6 and 7, past the end of this table, so it must be
// bounded before a lookup.
const uint32_t ShaderClass::DestBlendTable[6] = {BLEND_ZERO,        BLEND_ONE,      BLEND_SRCCOLOR,
                                                 BLEND_INVSRCCOLOR, BLEND_SRCALPHA, BLEND_INVSRCALPHA};

// 0x9441B reads as depth compare LEQUAL, depth and colour writes on, destination ZERO, gradient
// MODULATE, source ONE, texturing and back-face culling. The constexpr constructor makes the
// presets ready before any dynamic initialization.
const ShaderClass ShaderClass::Preset_Opaque(0x9441Bu);
const ShaderClass ShaderClass::Preset_Additive(0x94433u);
const ShaderClass ShaderClass::Preset_Bump_Env_Additive(0x494C33u);
const ShaderClass ShaderClass::Preset_Alpha_Blend(0x984B3u);
const ShaderClass ShaderClass::Preset_Multiply(0x90453u);
const ShaderClass ShaderClass::Preset_Opaque_Overlay(0x94017u);
const ShaderClass ShaderClass::Preset_Opaque_Unlit(0x94013u);
const ShaderClass ShaderClass::Preset_Additive_Overlay(0x94037u);
const ShaderClass ShaderClass::Preset_Alpha_Blend_Overlay(0x980B7u);
const ShaderClass ShaderClass::Preset_Additive_Unlit(0x94033u);
const ShaderClass ShaderClass::Preset_Alpha_Blend_Unlit(0x980B3u);
const ShaderClass ShaderClass::Preset_Opaque_Untextured(0x8441Bu);
const ShaderClass ShaderClass::Preset_Additive_Untextured(0x84433u);
const ShaderClass ShaderClass::Preset_Alpha_Blend_Untextured(0x884B3u);
const ShaderClass ShaderClass::Preset_Alpha_Test_Overlay(0xD4017u);
const ShaderClass ShaderClass::Preset_Alpha_Test_Unlit(0xD401Bu);
const ShaderClass ShaderClass::Preset_Alpha_Test_Blend_Overlay(0xD80B7u);
const ShaderClass ShaderClass::Preset_Alpha_Test_Blend_Unlit(0xD80BBu);
const ShaderClass ShaderClass::Preset_Screen_Overlay(0x94077u);
const ShaderClass ShaderClass::Preset_Screen_Unlit(0x94073u);
const ShaderClass ShaderClass::Preset_Multiply_Overlay(0x90057u);
const ShaderClass ShaderClass::Preset_Multiply_Unlit(0x90053u);

void ShaderClass::Init_From_Q3D_Shader(const Q3DShaderStruct& r) {
  Set_Depth_Compare(Fit(r.DepthCompare, 8, "depth compare"));
  Set_Depth_Write(Fit(r.DepthMask, 2, "depth mask"));
  // The record's colour mask and fog bytes are not read: colour writes go on, and fog stays off
  // until Enable_Fog runs.
  Set_Color_Write(1);
  Set_Dest_Blend(Fit(r.DestBlend, 8, "destination blend"));
  Set_Fog_Mode(FOG_DISABLE);
  Set_Primary_Gradient(Fit(r.PriGradient, 8, "primary gradient"));
  Set_Specular(Fit(r.SecGradient, 2, "secondary gradient"));
  Set_Src_Blend(Fit(r.SrcBlend, 4, "source blend"));
  Set_Texturing(Fit(r.Texturing, 2, "texturing"));
  Set_Alpha_Test(Fit(r.AlphaTest, 2, "alpha test"));
  Set_Detail_Color(Fit(r.DetailColorFunc, 16, "detail colour"));
  Set_Detail_Alpha(Fit(r.DetailAlphaFunc, 8, "detail alpha"));
}

void ShaderClass::To_Q3D_Shader(Q3DShaderStruct& r) const {
  // Gives defined values to the bytes not assigned below; the colour mask, fog, preset and pad
  // bytes stay 0.
  r = Q3DShaderStruct{3, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  r.DepthCompare = uint8_t(Get_Depth_Compare());
  r.DepthMask = uint8_t(Get_Depth_Write());
  r.DestBlend = uint8_t(Get_Dest_Blend());
  r.PriGradient = uint8_t(Get_Primary_Gradient());
  r.SecGradient = uint8_t(Get_Specular());
  r.SrcBlend = uint8_t(Get_Src_Blend());
  r.Texturing = uint8_t(Get_Texturing());
  r.AlphaTest = uint8_t(Get_Alpha_Test());
  r.PostDetailColorFunc = uint8_t(Get_Detail_Color());
  r.PostDetailAlphaFunc = uint8_t(Get_Detail_Alpha());
}

void ShaderClass::Enable_Fog(const char* /*source*/) {
  const uint32_t src = Get_Src_Blend();
  const uint32_t dst = Get_Dest_Blend();
  // A blend pair that matches none of the three tests leaves the fog mode as it was.
  if ((src == SRCBLEND_ONE && dst == DSTBLEND_ZERO) ||
      (src == SRCBLEND_SRC_ALPHA && dst == DSTBLEND_ONE_MINUS_SRC_ALPHA) ||
      (src == SRCBLEND_ONE_MINUS_SRC_ALPHA && dst == DSTBLEND_SRC_ALPHA)) {
    Set_Fog_Mode(FOG_ENABLE);
  } else if (src == SRCBLEND_ONE && (dst == DSTBLEND_ONE || dst == DSTBLEND_ONE_MINUS_SRC_COLOR)) {
    Set_Fog_Mode(FOG_SCALE_FRAGMENT);
  } else if (src == SRCBLEND_ZERO && dst == DSTBLEND_SRC_COLOR) {
    Set_Fog_Mode(FOG_WHITE);
  }
}

int ShaderClass::Get_Category() const {
  const uint32_t src = Get_Src_Blend();
  const uint32_t dst = Get_Dest_Blend();
  const bool alpha_test = Get_Alpha_Test() != 0;
  if (!alpha_test && dst == DSTBLEND_ZERO) return CATEGORY_OPAQUE;
  if (alpha_test && dst == DSTBLEND_ZERO) return CATEGORY_ALPHA_TEST;
  // An alpha-tested blend gets sort level 0 this way; the same blend without the test ends as
  // CATEGORY_OTHER, level 20.
  if (alpha_test && src == SRCBLEND_SRC_ALPHA && dst == DSTBLEND_ONE_MINUS_SRC_ALPHA) return CATEGORY_ALPHA_TEST;
  if (src == SRCBLEND_ONE && dst == DSTBLEND_ONE) return CATEGORY_ADDITIVE;
  if (src == SRCBLEND_ONE && dst == DSTBLEND_ONE_MINUS_SRC_COLOR) return CATEGORY_SCREEN;
  return CATEGORY_OTHER;
}

int ShaderClass::Guess_Sort_Level() const {
  switch (Get_Category()) {
    case CATEGORY_ADDITIVE: return 10;
    case CATEGORY_SCREEN: return 15;
    case CATEGORY_OTHER: return 20;
    default: return 0;
  }
}

void ShaderClass::Init_From_Legacy_Material(uint32_t attributes) {
  if (attributes & 1u) {
    // A blended surface that wrote depth would hide things behind it that are drawn later.
    Set_Depth_Write(0);
    Set_Src_Blend(SRCBLEND_SRC_ALPHA);
    Set_Dest_Blend(DSTBLEND_ONE_MINUS_SRC_ALPHA);
  }
}

Vector3 Q3D_Color_To_Vector3(const uint8_t c[3]) {
  constexpr float k = 1.0f / 255.0f;
  return Vector3(float(c[0]) * k, float(c[1]) * k, float(c[2]) * k);
}

void Q3D_Color_To_Vector4(const uint8_t c[4], float out[4]) {
  constexpr float k = 1.0f / 255.0f;
  for (int i = 0; i < 4; ++i) out[i] = float(c[i]) * k;
}

void Vector3_To_Q3D_Color(const Vector3& v, uint8_t out[4]) {
  // Truncated toward zero; components outside 0..1 are clamped so the byte cannot wrap.
  auto byte = [](float f) {
    const float s = f * 255.0f;
    // The negated test also sends NaN to 0, and both bounds come before the cast because
    // converting an out-of-range float to int is undefined. 0.5 gives 127.5, stored as 127.
    return uint8_t(!(s > 0.0f) ? 0 : s >= 255.0f ? 255 : int(s));
  };
  out[0] = byte(v.x);
  out[1] = byte(v.y);
  out[2] = byte(v.z);
  out[3] = 0;
}
