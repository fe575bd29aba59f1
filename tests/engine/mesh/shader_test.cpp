// The packed shader word: presets, the Q3D shader record in both directions, fog and sort levels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/mesh/shader.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/report_capture.h"

namespace {

// The record's leading bytes as given, the rest zero (an empty list gives an all-zero record).
Q3DShaderStruct Record(std::initializer_list<uint8_t> bytes) {
  // Zeroes the whole record first, so bytes beyond the list have a known value.
  Q3DShaderStruct r{};
  EXPECT_LE(bytes.size(), sizeof(r));
  // The check above doesn't stop the function, so the length is clamped as well to keep an
  // oversized list from writing past the record.
  std::copy_n(bytes.begin(), std::min(bytes.size(), sizeof(r)), reinterpret_cast<uint8_t*>(&r));
  return r;
}

// Exposes all bytes of the record, so comparisons also cover those that no getter reports.
Bytes As_Bytes(const Q3DShaderStruct& r) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
  return Bytes(p, p + sizeof(r));
}

TEST(Shader, DefaultWordAndItsRecord) {
  ShaderClass s;
  // The fields add up as depth compare 3, depth write 0x8, colour write 0x10, gradient 0x400,
  // source blend 0x4000 and culling 0x80000.
  EXPECT_EQ(s.Get_Bits(), 0x0008441Bu);
  EXPECT_EQ(s, ShaderClass::Preset_Opaque_Untextured);
  Q3DShaderStruct r;
  // A non-zero fill reveals any byte that To_Q3D_Shader fails to write; all sixteen must be set.
  std::memset(&r, 0xEE, sizeof(r));
  s.To_Q3D_Shader(r);
  EXPECT_EQ(As_Bytes(r), (Bytes{3, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  ShaderClass back;
  back.Init_From_Q3D_Shader(r);
  EXPECT_EQ(back.Get_Bits(), 0x0008441Bu);
}

TEST(Shader, ReadingARecordKeepsWhatTheRecordDoesNotCarry) {
  ShaderClass s;
  s.Init_From_Q3D_Shader(Record({}));
  EXPECT_EQ(s.Get_Bits(), 0x80010u);  // NEVER, no depth write, colour write, ZERO/ZERO, culling kept

  // Colour mask and fog bytes are not read; N-patches and the free top bits stay.
  ShaderClass t(0xF8020000u | ShaderClass::DEFAULT_BITS);
  // Starts from a non-zero fog mode, so the 0 expected below proves that reading clears it; the 7
  // in byte 4 of the record must not get through either.
  t.Set_Fog_Mode(2);
  t.Init_From_Q3D_Shader(Record({3, 1, 0, 0, 7, 1, 0, 1}));
  EXPECT_EQ(t.Get_Color_Write(), 1u);
  EXPECT_EQ(t.Get_Fog_Mode(), 0u);
  EXPECT_EQ(t.Get_NPatches(), 1u);
  EXPECT_EQ(t.Get_Bits() & 0xF8000000u, 0xF8000000u);
  EXPECT_EQ(t.Get_Cull_Back_Faces(), 1u);
}

TEST(Shader, DetailFunctionsAreReadFromNineTenAndWrittenToThirteenFourteen) {
  ShaderClass s;
  // Bytes 9 and 10 hold 12 and 3 while bytes 13 and 14 hold 4 and 2, so the getters show which
  // pair was read.
  s.Init_From_Q3D_Shader(Record({3, 0, 1, 5, 1, 3, 1, 2, 1, 12, 3, 9, 1, 4, 2, 0}));
  EXPECT_EQ(s.Get_Depth_Compare(), 3u);
  EXPECT_EQ(s.Get_Depth_Write(), 0u);
  EXPECT_EQ(s.Get_Dest_Blend(), 5u);
  EXPECT_EQ(s.Get_Primary_Gradient(), 3u);
  EXPECT_EQ(s.Get_Specular(), 1u);
  EXPECT_EQ(s.Get_Src_Blend(), 2u);
  EXPECT_EQ(s.Get_Texturing(), 1u);
  EXPECT_EQ(s.Get_Alpha_Test(), 1u);
  EXPECT_EQ(s.Get_Detail_Color(), 12u);
  EXPECT_EQ(s.Get_Detail_Alpha(), 3u);

  Q3DShaderStruct out;
  s.To_Q3D_Shader(out);
  EXPECT_EQ(As_Bytes(out), (Bytes{3, 0, 0, 5, 0, 3, 1, 2, 1, 0, 0, 0, 1, 12, 3, 0}));
  ShaderClass again;
  again.Init_From_Q3D_Shader(out);
  EXPECT_EQ(again.Get_Detail_Color(), 0u);  // the round trip loses them
  // Apart from the detail fields, the round trip keeps the word intact.
  EXPECT_EQ(again.Get_Bits(), s.Get_Bits() & ~0x0FF00000u);
}

TEST(Shader, WideRecordBytesAreReportedAndStayInTheirField) {
  // Has to exist before the record is read in order to catch the reports.
  ReportCapture capture;
  ShaderClass s;
  s.Init_From_Q3D_Shader(Record({0xFF, 0xFF, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFF}));
  EXPECT_EQ(s.Get_Bits() & 0xF8000000u, 0u);  // nothing spills into the free bits
  // The detail alpha field has three bits, so 0xFF is cut to 7.
  EXPECT_EQ(s.Get_Detail_Alpha(), 7u);
  EXPECT_GT(capture.Count(), 0u);
}

TEST(Shader, SettersReplaceOnlyTheirField) {
  ShaderClass s(0xFFFFFFFFu);
  s.Set_Dest_Blend(0);
  // The destination blend sits in bits 5 to 7, so clearing it removes 0xE0 and nothing else.
  EXPECT_EQ(s.Get_Bits(), 0xFFFFFF1Fu);
  // Four bits remain of 0x1F, giving 15, which the field already holds; the word therefore stays
  // the same.
  s.Set_Detail_Color(0x1F);  // too wide: only the field's bits
  EXPECT_EQ(s.Get_Bits(), 0xFFFFFF1Fu);
}

// Pins category and sort level together, since a higher level is not implied by a higher category:
// the alpha-tested presets are category 1 yet share level 0 with the opaque one.
TEST(Shader, PresetsCategoriesAndSortLevels) {
  struct Case {
    const ShaderClass& shader;
    int category, level;
  } cases[] = {
      {ShaderClass::Preset_Opaque, 0, 0},       {ShaderClass::Preset_Additive, 2, 10},
      {ShaderClass::Preset_Screen_Unlit, 3, 15}, {ShaderClass::Preset_Multiply, 4, 20},
      {ShaderClass::Preset_Alpha_Blend, 4, 20}, {ShaderClass::Preset_Alpha_Test_Blend_Unlit, 1, 0},
      {ShaderClass::Preset_Alpha_Test_Unlit, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.shader.Get_Category(), c.category) << std::hex << c.shader.Get_Bits();
    EXPECT_EQ(c.shader.Guess_Sort_Level(), c.level) << std::hex << c.shader.Get_Bits();
  }
  EXPECT_EQ(ShaderClass::Preset_Bump_Env_Additive.Get_Primary_Gradient(), 3u);
  EXPECT_EQ(ShaderClass::Preset_Bump_Env_Additive.Get_Detail_Color(), 4u);
  EXPECT_EQ(ShaderClass::Preset_Alpha_Blend_Overlay.Get_Depth_Compare(), 7u);
}

TEST(Shader, FogFollowsTheBlend) {
  struct Case {
    uint32_t src, dst, fog;
  } cases[] = {{1, 0, 1}, {2, 5, 1}, {3, 4, 1}, {1, 1, 2}, {1, 3, 2}, {0, 2, 3}, {2, 1, 3}, {0, 0, 3}};
  for (const Case& c : cases) {
    ShaderClass s;
    // Pairs such as 2/1 and 0/0 have no fog rule and must still show this 3 afterwards.
    s.Set_Fog_Mode(3);  // unchanged pairs keep it
    s.Set_Src_Blend(c.src);
    s.Set_Dest_Blend(c.dst);
    s.Enable_Fog("test");
    EXPECT_EQ(s.Get_Fog_Mode(), c.fog) << c.src << "/" << c.dst;
  }
  // In the table, 0/2 expects the same 3 it started with; the preset repeats that blend from its
  // own fog mode.
  ShaderClass m = ShaderClass::Preset_Multiply;
  m.Enable_Fog("test");
  EXPECT_EQ(m.Get_Fog_Mode(), 3u);
}

TEST(Shader, LegacyMaterialAttributes) {
  ShaderClass s;
  s.Init_From_Legacy_Material(0);
  EXPECT_EQ(s.Get_Bits(), ShaderClass::DEFAULT_BITS);
  s.Init_From_Legacy_Material(1);
  // Attribute 1 selects blending and turns depth write off with it, so that a see-through surface
  // doesn't hide what is drawn behind it later.
  EXPECT_EQ(s.Get_Depth_Write(), 0u);
  EXPECT_EQ(s.Get_Src_Blend(), 2u);
  EXPECT_EQ(s.Get_Dest_Blend(), 5u);
}

TEST(Shader, ColourBytes) {
  const uint8_t c[4] = {0, 51, 255, 128};
  const Vector3 v = Q3D_Color_To_Vector3(c);
  // Bytes are divided by 255: 51 / 255 = 0.2.
  EXPECT_FLOAT_EQ(v.y, 0.2f);
  EXPECT_FLOAT_EQ(v.z, 1.0f);
  float f[4];
  Q3D_Color_To_Vector4(c, f);
  EXPECT_NEAR(f[3], 0.50196f, 1e-5f);
  uint8_t out[4] = {9, 9, 9, 9};
  // Scaling truncates and clamps: 0.999 * 255 = 254.7 gives 254, 0.5 gives 127, and 2.0 stops at
  // 255. The fourth byte is overwritten with 0.
  Vector3_To_Q3D_Color(Vector3(0.999f, 0.5f, 2.0f), out);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{254, 127, 255, 0}));
  // Negative values and NaN must become 0 before the conversion, because casting them to an
  // unsigned byte is undefined in C++.
  Vector3_To_Q3D_Color(Vector3(-1.0f, 0.0f, std::nanf("")), out);
  EXPECT_EQ(Bytes(out, out + 3), (Bytes{0, 0, 0}));
}

}  // namespace
