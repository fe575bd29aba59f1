#pragma once
// The fixed-function render state of one material pass, packed into one 32-bit word, and its
// 16-byte record in Q3D files. Shaders are passed and stored by value; two are equal exactly when
// their words are equal.

#include <cstdint>

#include "engine/math/vector3.h"

// The shader record of Q3D chunks: one unsigned byte a field.
struct Q3DShaderStruct {
  uint8_t DepthCompare;
  uint8_t DepthMask;
  uint8_t ColorMask;
  uint8_t DestBlend;
  uint8_t FogFunc;
  uint8_t PriGradient;
  uint8_t SecGradient;
  uint8_t SrcBlend;
  uint8_t Texturing;
  uint8_t DetailColorFunc;
  uint8_t DetailAlphaFunc;
  uint8_t Preset;
  uint8_t AlphaTest;
  uint8_t PostDetailColorFunc;
  uint8_t PostDetailAlphaFunc;
  uint8_t Pad;
};
static_assert(sizeof(Q3DShaderStruct) == 16);

class ShaderClass {
 public:
  enum DepthCompareType : uint32_t {
    PASS_NEVER = 0, PASS_LESS, PASS_EQUAL, PASS_LEQUAL, PASS_GREATER, PASS_NOTEQUAL, PASS_GEQUAL, PASS_ALWAYS
  };
  enum SrcBlendType : uint32_t { SRCBLEND_ZERO = 0, SRCBLEND_ONE, SRCBLEND_SRC_ALPHA, SRCBLEND_ONE_MINUS_SRC_ALPHA };
  enum DestBlendType : uint32_t {
    DSTBLEND_ZERO = 0, DSTBLEND_ONE, DSTBLEND_SRC_COLOR, DSTBLEND_ONE_MINUS_SRC_COLOR, DSTBLEND_SRC_ALPHA,
    DSTBLEND_ONE_MINUS_SRC_ALPHA
  };
  enum FogType : uint32_t { FOG_DISABLE = 0, FOG_ENABLE, FOG_SCALE_FRAGMENT, FOG_WHITE };
  enum PriGradientType : uint32_t {
    GRADIENT_DISABLE = 0, GRADIENT_MODULATE, GRADIENT_ADD, GRADIENT_BUMPENVMAP, GRADIENT_BUMPENVMAPLUMINANCE,
    GRADIENT_MODULATE2X
  };
  enum DetailColorType : uint32_t {
    DETAILCOLOR_DISABLE = 0, DETAILCOLOR_DETAIL, DETAILCOLOR_SCALE, DETAILCOLOR_INVSCALE, DETAILCOLOR_ADD,
    DETAILCOLOR_SUB, DETAILCOLOR_SUBR, DETAILCOLOR_BLEND, DETAILCOLOR_DETAILBLEND, DETAILCOLOR_ADDSIGNED,
    DETAILCOLOR_ADDSIGNED2X, DETAILCOLOR_SCALE2X, DETAILCOLOR_MODALPHAADDCOLOR
  };
  enum DetailAlphaType : uint32_t { DETAILALPHA_DISABLE = 0, DETAILALPHA_DETAIL, DETAILALPHA_SCALE, DETAILALPHA_INVSCALE };

  // Blend categories of Get_Category.
  enum { CATEGORY_OPAQUE = 0, CATEGORY_ALPHA_TEST = 1, CATEGORY_ADDITIVE = 2, CATEGORY_SCREEN = 3, CATEGORY_OTHER = 4 };

  static constexpr uint32_t DEFAULT_BITS = 0x0008441Bu;

  constexpr ShaderClass() = default;
  constexpr explicit ShaderClass(uint32_t bits) : ShaderBits(bits) {}

  constexpr bool operator==(const ShaderClass& other) const { return ShaderBits == other.ShaderBits; }
  constexpr bool operator!=(const ShaderClass& other) const { return ShaderBits != other.ShaderBits; }

  constexpr uint32_t Get_Bits() const { return ShaderBits; }

#define TESS_SHADER_FIELD(Name, shift, width)                                                        \
  constexpr uint32_t Get_##Name() const { return (ShaderBits >> (shift)) & ((1u << (width)) - 1u); } \
  constexpr void Set_##Name(uint32_t value) {                                                        \
    const uint32_t mask = ((1u << (width)) - 1u) << (shift);                                         \
    ShaderBits = (ShaderBits & ~mask) | ((value << (shift)) & mask);                                 \
  }
  TESS_SHADER_FIELD(Depth_Compare, 0, 3)
  TESS_SHADER_FIELD(Depth_Write, 3, 1)
  TESS_SHADER_FIELD(Color_Write, 4, 1)
  TESS_SHADER_FIELD(Dest_Blend, 5, 3)
  TESS_SHADER_FIELD(Fog_Mode, 8, 2)
  TESS_SHADER_FIELD(Primary_Gradient, 10, 3)
  TESS_SHADER_FIELD(Specular, 13, 1)
  TESS_SHADER_FIELD(Src_Blend, 14, 2)
  TESS_SHADER_FIELD(Texturing, 16, 1)
  TESS_SHADER_FIELD(NPatches, 17, 1)
  TESS_SHADER_FIELD(Alpha_Test, 18, 1)
  TESS_SHADER_FIELD(Cull_Back_Faces, 19, 1)
  TESS_SHADER_FIELD(Detail_Color, 20, 4)
  TESS_SHADER_FIELD(Detail_Alpha, 24, 3)
#undef TESS_SHADER_FIELD

  // Updates the word from a record; bits the record does not carry keep their values. Record bytes
  // wider than their field keep only the field's low bits, and a report says so.
  void Init_From_Q3D_Shader(const Q3DShaderStruct& record);
  // Fills all 16 bytes; the detail functions go to the post-detail bytes 13 and 14.
  void To_Q3D_Shader(Q3DShaderStruct& record) const;
  // Chooses the fog mode that suits the blend; the caller's name is for diagnostics only.
  void Enable_Fog(const char* source);
  int Get_Category() const;
  int Guess_Sort_Level() const;
  // Attribute bit 0 of a legacy material record makes the shader alpha-blended.
  void Init_From_Legacy_Material(uint32_t attributes);

  static const ShaderClass Preset_Opaque;
  static const ShaderClass Preset_Additive;
  static const ShaderClass Preset_Bump_Env_Additive;
  static const ShaderClass Preset_Alpha_Blend;
  static const ShaderClass Preset_Multiply;
  static const ShaderClass Preset_Opaque_Overlay;
  static const ShaderClass Preset_Opaque_Unlit;
  static const ShaderClass Preset_Additive_Overlay;
  static const ShaderClass Preset_Alpha_Blend_Overlay;
  static const ShaderClass Preset_Additive_Unlit;
  static const ShaderClass Preset_Alpha_Blend_Unlit;
  static const ShaderClass Preset_Opaque_Untextured;
  static const ShaderClass Preset_Additive_Untextured;
  static const ShaderClass Preset_Alpha_Blend_Untextured;
  static const ShaderClass Preset_Alpha_Test_Overlay;
  static const ShaderClass Preset_Alpha_Test_Unlit;
  static const ShaderClass Preset_Alpha_Test_Blend_Overlay;
  static const ShaderClass Preset_Alpha_Test_Blend_Unlit;
  static const ShaderClass Preset_Screen_Overlay;
  static const ShaderClass Preset_Screen_Unlit;
  static const ShaderClass Preset_Multiply_Overlay;
  static const ShaderClass Preset_Multiply_Unlit;

  // Sends the render and texture-stage states of the fields that changed since the word applied
  // last (all of them while ShaderDirtyFlag is set), each through the device layer's value caches.
  void Apply() const;
  // What Apply reads of the device: the texture-operation capability bits, MODULATEALPHA_ADDCOLOR
  // support, whether fog may be used, and whether the card needs vertex colours combined in stage 2.
  struct DeviceTraits {
    uint32_t TextureOpCaps = 0;
    bool ModAlphaAddColor = false;
    bool FogAllowed = true;
    bool Stage2Combine = false;
  };
  static DeviceTraits Current_Device_Traits();
  void Apply(const DeviceTraits& traits) const;
  // What the shader module does for the libraries below it: the device layer's shader apply (Apply),
  // the material pass's fog step (Enable_Fog), and for spheres, rings and segmented lines the
  // conversion of a file's shader record, the fog on load and the static sort level (Guess_Sort_Level).
  static void Install_Hooks();
  static void Remove_Hooks();

  // The word applied last, and the flag that makes the next Apply send every state (set at device
  // creation and reset, when the scene changes fog, and by the stage 2 path). The flag is the
  // device layer's own, so that its shader change bit follows it too.
  static uint32_t LastAppliedShader;
  static bool& ShaderDirtyFlag;
  // The cull mode of CullBackFaces.
  static uint32_t CullModeValue;

  // Direct3D blend values by blend code.
  static const uint32_t SrcBlendTable[4];
  static const uint32_t DestBlendTable[6];

 private:
  uint32_t ShaderBits = DEFAULT_BITS;
};

// Colour bytes of Q3D records to and from floats (byte / 255; component * 255 truncated).
Vector3 Q3D_Color_To_Vector3(const uint8_t color[3]);
void Q3D_Color_To_Vector4(const uint8_t color[4], float out[4]);
void Vector3_To_Q3D_Color(const Vector3& v, uint8_t out[4]);
