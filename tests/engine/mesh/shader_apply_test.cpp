// Applying shader words to the recording device: only changed fields reach the device, through the
// wrapper's caches; blend, alpha test, fog, both stages with their capability fallbacks, the stage 2
// path of the card that needs it, N-patch segments.

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/qf3d.h"
#include "engine/device/dx8wrapper.h"
#include "engine/mesh/shader.h"
#include "tests/engine/device/device_test_util.h"

using namespace devtest;

namespace {

// Builds the text the recording device logs for a render state call, so expected and actual calls
// can be compared as plain strings. Any change to the log's wording or number format has to be
// repeated here and in TSS. The longest result, with two ten-digit numbers, is 38 characters and
// fits the buffer.
std::string RS(D3DRENDERSTATETYPE state, DWORD value) {
  char text[64];
  std::snprintf(text, sizeof(text), "SetRenderState(%u, %u)", unsigned(state), unsigned(value));
  return text;
}

// Same as RS for a texture stage state; three ten-digit numbers make 56 characters, still below
// the 64 of the buffer.
std::string TSS(unsigned stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
  char text[64];
  std::snprintf(text, sizeof(text), "SetTextureStageState(%u, %u, %u)", stage, unsigned(state), unsigned(value));
  return text;
}

// Every device call of the log, as text.
std::vector<std::string> Device_Calls() {
  // Copies the texts, so a list stays valid after the log is cleared for the next step.
  std::vector<std::string> out;
  plat::d3d8::CallLog* log = Log();
  for (size_t i = 0; i < log->Count(); ++i) out.push_back(log->At(i).Text);
  return out;
}

// A device that supports every texture operation. Fields not set here keep their defaults; tests
// that need FogAllowed or Stage2Combine set those on the returned copy.
ShaderClass::DeviceTraits All_Caps() {
  ShaderClass::DeviceTraits traits;
  traits.TextureOpCaps = 0xFFFFFFFFu;
  traits.ModAlphaAddColor = true;
  return traits;
}

// Runs each test on a recording device with unknown caches and an empty log. State and Stage read
// what the wrapper believes the device holds, while the log shows what was really sent; the tests
// need both, because a value can reach the device without passing through the caches.
class ShaderApply : public RecordingDevice {
 protected:
  void SetUp() override {
    RecordingDevice::SetUp();
    // Every cached value unknown, so that what Apply writes is visible in the caches.
    DX8Wrapper::Invalidate_Cached_Render_States();
    DX8Wrapper::Set_Fog(false, 0);
    // Comes last, so that calls made during set-up don't count as output of Apply.
    Log()->Clear();
  }
  void TearDown() override {
    // The N-patch level belongs to the engine, not to the fixture, so a level raised by one test
    // would otherwise carry over into the next.
    QF3D::Set_NPatch_Level(1);
    RecordingDevice::TearDown();
  }
  // Returns CACHE_MARKER for a state that nobody has written through the wrapper since the
  // invalidation in SetUp, which is how tests prove that Apply left a state alone.
  static DWORD State(D3DRENDERSTATETYPE s) { return DX8Wrapper::Get_DX8_Render_State(s); }
  static DWORD Stage(unsigned stage, D3DTEXTURESTAGESTATETYPE s) {
    return DX8Wrapper::Get_DX8_Texture_Stage_State(stage, s);
  }
};

}  // namespace

TEST_F(ShaderApply, OpaquePresetFromADirtyStart) {
  // Set-up must leave the flag raised: with a lowered flag, Apply would send only the differences
  // from the word applied before, and the checks below would find markers instead of values.
  ASSERT_TRUE(ShaderClass::ShaderDirtyFlag);
  ShaderClass::Preset_Opaque.Apply(All_Caps());
  EXPECT_FALSE(ShaderClass::ShaderDirtyFlag);
  EXPECT_EQ(ShaderClass::LastAppliedShader, ShaderClass::Preset_Opaque.Get_Bits());
  EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
  // Blending off leaves the blend factors alone.
  EXPECT_EQ(State(D3DRS_SRCBLEND), DX8Wrapper::CACHE_MARKER);
  EXPECT_EQ(State(D3DRS_DESTBLEND), DX8Wrapper::CACHE_MARKER);
  EXPECT_EQ(State(D3DRS_ZFUNC), DWORD(D3DCMP_LESSEQUAL));
  EXPECT_EQ(State(D3DRS_ZWRITEENABLE), DWORD(TRUE));
  EXPECT_EQ(State(D3DRS_CULLMODE), DWORD(D3DCULL_CW));
  EXPECT_EQ(State(D3DRS_ALPHATESTENABLE), DWORD(FALSE));
  EXPECT_EQ(Stage(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
  EXPECT_EQ(Stage(0, D3DTSS_COLORARG1), D3DTA_TEXTURE);
  EXPECT_EQ(Stage(0, D3DTSS_COLORARG2), D3DTA_DIFFUSE);
  EXPECT_EQ(Stage(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_MODULATE));
  // The preset has no detail functions, so stage 1 is switched off explicitly; leaving it
  // unwritten would keep whatever operation an earlier shader had put there.
  EXPECT_EQ(Stage(1, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
  EXPECT_EQ(Stage(1, D3DTSS_ALPHAOP), DWORD(D3DTOP_DISABLE));
  // Nothing of stage 2 without the card path.
  EXPECT_EQ(Stage(2, D3DTSS_COLOROP), DX8Wrapper::CACHE_MARKER);
}

TEST_F(ShaderApply, UnchangedWordSendsNothingAndInvalidationSendsEveryGroupAgain) {
  ShaderClass::Preset_Alpha_Blend.Apply(All_Caps());
  const size_t first = Device_Calls().size();
  // Guards the last comparison of the test: if the first Apply sent nothing, a second count of
  // zero would match it and prove nothing.
  EXPECT_GT(first, 10u);
  Log()->Clear();
  ShaderClass::Preset_Alpha_Blend.Apply(All_Caps());
  EXPECT_TRUE(Device_Calls().empty());

  DX8Wrapper::Invalidate_Cached_Render_States();
  ShaderClass::Preset_Alpha_Blend.Apply(All_Caps());
  // Compares the number of calls only. After the invalidation neither the remembered word nor the
  // caches may suppress a call, so the same word costs as much as the first time.
  EXPECT_EQ(Device_Calls().size(), first);
}

// Each case starts from the opaque preset, changes one aspect and lists the exact calls that
// follow. The lists are compared as a whole, so an extra call, a missing one or a different order
// fails the case. For blending, both factors are expected before the enable switch.
TEST_F(ShaderApply, ChangedFieldsSendExactlyTheirStates) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(ShaderClass&);
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"depth write off", [](ShaderClass& s) { s.Set_Depth_Write(0); }, {RS(D3DRS_ZWRITEENABLE, 0)}},
      {"depth compare always", [](ShaderClass& s) { s.Set_Depth_Compare(ShaderClass::PASS_ALWAYS); },
       {RS(D3DRS_ZFUNC, D3DCMP_ALWAYS)}},
      {"two-sided", [](ShaderClass& s) { s.Set_Cull_Back_Faces(0); }, {RS(D3DRS_CULLMODE, D3DCULL_NONE)}},
      {"specular", [](ShaderClass& s) { s.Set_Specular(1); }, {RS(D3DRS_SPECULARENABLE, TRUE)}},
      {"alpha blend",
       [](ShaderClass& s) {
         s.Set_Src_Blend(ShaderClass::SRCBLEND_SRC_ALPHA);
         s.Set_Dest_Blend(ShaderClass::DSTBLEND_ONE_MINUS_SRC_ALPHA);
       },
       {RS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), RS(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),
        RS(D3DRS_ALPHABLENDENABLE, TRUE)}},
      {"no colour write: blends zero, one",
       [](ShaderClass& s) { s.Set_Color_Write(0); },
       {RS(D3DRS_SRCBLEND, D3DBLEND_ZERO), RS(D3DRS_DESTBLEND, D3DBLEND_ONE), RS(D3DRS_ALPHABLENDENABLE, TRUE)}},
      {"alpha test", [](ShaderClass& s) { s.Set_Alpha_Test(1); },
       {RS(D3DRS_ALPHAREF, 0x60), RS(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL), RS(D3DRS_ALPHATESTENABLE, TRUE)}},
      {"gradient add", [](ShaderClass& s) { s.Set_Primary_Gradient(ShaderClass::GRADIENT_ADD); },
       {TSS(0, D3DTSS_COLOROP, D3DTOP_ADD)}},
      {"detail colour add",
       [](ShaderClass& s) { s.Set_Detail_Color(ShaderClass::DETAILCOLOR_ADD); },
       {TSS(1, D3DTSS_COLOROP, D3DTOP_ADD), TSS(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2)}},
      {"destination blend codes past the table blend with zero",
       [](ShaderClass& s) {
         // Code 7 is the highest value the three-bit field can hold, so it survives the setter and
         // reaches the lookup in Apply, which has to answer with D3DBLEND_ZERO.
         s.Set_Src_Blend(ShaderClass::SRCBLEND_SRC_ALPHA);
         s.Set_Dest_Blend(7);
       },
       {RS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), RS(D3DRS_DESTBLEND, D3DBLEND_ZERO), RS(D3DRS_ALPHABLENDENABLE, TRUE)}},
      {"untextured",
       [](ShaderClass& s) { s.Set_Texturing(0); },
       {TSS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2), TSS(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes the baseline independent of the word the previous case left behind. The caches stay
    // valid here, which is why a case later sees only real changes.
    ShaderClass::ShaderDirtyFlag = true;
    ShaderClass::Preset_Opaque.Apply(All_Caps());
    // Drops the calls of the baseline; only the step from the preset to the changed word is
    // judged.
    Log()->Clear();
    ShaderClass changed = ShaderClass::Preset_Opaque;
    c.change(changed);
    changed.Apply(All_Caps());
    // States that are recomputed but keep their value must not show up. Gradient add, for
    // instance, lists only the colour operation of stage 0, because its arguments and alpha
    // operation already match the cache.
    EXPECT_EQ(Device_Calls(), c.expected);
  }
}

// The inverted source blend mirrors the test. 0x60 is 96 and 0x9F is 159, which is 255 - 96, so
// alpha >= 96 becomes alpha <= 159 on the inverted scale: a texel of alpha 200 passes the first,
// and its inverse, 55, passes the second.
TEST_F(ShaderApply, AlphaTestReferenceFollowsTheSourceBlend) {
  ShaderClass::Preset_Alpha_Test_Unlit.Apply(All_Caps());
  EXPECT_EQ(State(D3DRS_ALPHAREF), 0x60u);
  EXPECT_EQ(State(D3DRS_ALPHAFUNC), DWORD(D3DCMP_GREATEREQUAL));
  EXPECT_EQ(State(D3DRS_ALPHATESTENABLE), DWORD(TRUE));

  ShaderClass inverted = ShaderClass::Preset_Alpha_Test_Unlit;
  inverted.Set_Src_Blend(ShaderClass::SRCBLEND_ONE_MINUS_SRC_ALPHA);
  // Only the source blend differs from the word just applied and the alpha test bit is the same,
  // so this also proves that a new source blend alone makes Apply recompute the reference and the
  // compare function.
  inverted.Apply(All_Caps());
  EXPECT_EQ(State(D3DRS_ALPHAREF), 0x9Fu);
  EXPECT_EQ(State(D3DRS_ALPHAFUNC), DWORD(D3DCMP_LESSEQUAL));
}

// Fog is on only if the shader's mode, the scene and the device all agree; one refusal gives FALSE
// and leaves the colour unwritten. With fog on, the mode picks the colour: the scene's own, black
// for FOG_SCALE_FRAGMENT, white for FOG_WHITE.
TEST_F(ShaderApply, FogByModeSceneSwitchAndDevice) {
  struct Case {
    uint32_t mode;
    bool scene_fog;
    bool allowed;
    DWORD enable;
    DWORD color;  // CACHE_MARKER: not set
  };
  const Case cases[] = {
      {ShaderClass::FOG_DISABLE, true, true, FALSE, DX8Wrapper::CACHE_MARKER},
      {ShaderClass::FOG_ENABLE, true, true, TRUE, 0x123456},
      {ShaderClass::FOG_SCALE_FRAGMENT, true, true, TRUE, 0},
      {ShaderClass::FOG_WHITE, true, true, TRUE, 0xFFFFFF},
      {ShaderClass::FOG_SCALE_FRAGMENT, false, true, FALSE, DX8Wrapper::CACHE_MARKER},
      {ShaderClass::FOG_ENABLE, true, false, FALSE, DX8Wrapper::CACHE_MARKER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " scene " << c.scene_fog << " allowed " << c.allowed);
    // Without this, the colour written by the previous case would still be cached and the marker
    // could not show that this case wrote none.
    DX8Wrapper::Invalidate_Cached_Render_States();
    // Keeps the scene's switch and colour in the wrapper without writing the fog colour state: the
    // first case passes a colour here and still expects the marker.
    DX8Wrapper::Set_Fog(c.scene_fog, 0x123456);
    ShaderClass s = ShaderClass::Preset_Opaque;
    s.Set_Fog_Mode(c.mode);
    ShaderClass::DeviceTraits traits = All_Caps();
    traits.FogAllowed = c.allowed;
    s.Apply(traits);
    EXPECT_EQ(State(D3DRS_FOGENABLE), c.enable);
    EXPECT_EQ(State(D3DRS_FOGCOLOR), c.color);
  }
}

// Each row removes a capability or picks a detail code and gives the complete stage 1 set-up that
// must result. When the colour operation ends up disabled, the alpha operation is disabled with
// it, even in the untextured row, which asks for a detail alpha function.
TEST_F(ShaderApply, StageOneOperationsAndTheirFallbacks) {
  struct Case {
    const char* name;
    uint32_t texturing, detail_color, detail_alpha;
    uint32_t caps;
    bool mod_alpha_add_color;
    DWORD color_op, color_arg1, color_arg2, alpha_op;
  };
  const uint32_t all = 0xFFFFFFFFu;
  const Case cases[] = {
      {"addsmooth falls back to add", 1, 3, 0, all & ~D3DTEXOPCAPS_ADDSMOOTH, false, D3DTOP_ADD, D3DTA_TEXTURE,
       D3DTA_CURRENT, D3DTOP_SELECTARG2},
      {"addsmooth without add disables", 1, 3, 0, all & ~(D3DTEXOPCAPS_ADDSMOOTH | D3DTEXOPCAPS_ADD), false,
       D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE},
      {"modulate alpha add colour swaps its arguments", 1, 12, 0, all, true, D3DTOP_MODULATEALPHA_ADDCOLOR,
       D3DTA_CURRENT, D3DTA_TEXTURE, D3DTOP_SELECTARG2},
      {"modulate alpha add colour unsupported gives add", 1, 12, 0, all, false, D3DTOP_ADD, D3DTA_TEXTURE,
       D3DTA_CURRENT, D3DTOP_SELECTARG2},
      {"reverse subtract", 1, 6, 0, all, false, D3DTOP_SUBTRACT, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTOP_SELECTARG2},
      {"addsigned2x falls back to addsigned", 1, 10, 0, all & ~D3DTEXOPCAPS_ADDSIGNED2X, false, D3DTOP_ADDSIGNED,
       D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG2},
      {"alpha only: colour passes through", 1, 0, 2, all, false, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_CURRENT,
       D3DTOP_MODULATE},
      {"detail 13 disables", 1, 13, 0, all, false, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE},
      {"untextured stays disabled", 0, 4, 1, all, false, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT,
       D3DTOP_DISABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The capabilities are not part of the shader word, so rows that differ only in their traits,
    // such as the two with detail colour 12, would look unchanged without the raised flag.
    ShaderClass::ShaderDirtyFlag = true;
    ShaderClass s = ShaderClass::Preset_Opaque;
    s.Set_Texturing(c.texturing);
    s.Set_Detail_Color(c.detail_color);
    s.Set_Detail_Alpha(c.detail_alpha);
    ShaderClass::DeviceTraits traits;
    traits.TextureOpCaps = c.caps;
    traits.ModAlphaAddColor = c.mod_alpha_add_color;
    s.Apply(traits);
    EXPECT_EQ(Stage(1, D3DTSS_COLOROP), c.color_op);
    EXPECT_EQ(Stage(1, D3DTSS_COLORARG1), c.color_arg1);
    EXPECT_EQ(Stage(1, D3DTSS_COLORARG2), c.color_arg2);
    EXPECT_EQ(Stage(1, D3DTSS_ALPHAOP), c.alpha_op);
    // Holds for every row: swapping the colour arguments must not swap those of alpha.
    EXPECT_EQ(Stage(1, D3DTSS_ALPHAARG1), D3DTA_TEXTURE);
  }
}

TEST_F(ShaderApply, StageZeroBumpWithoutTheCapabilityUsesTheVertexColour) {
  ShaderClass s = ShaderClass::Preset_Opaque;
  s.Set_Primary_Gradient(ShaderClass::GRADIENT_BUMPENVMAP);
  ShaderClass::DeviceTraits traits;
  traits.TextureOpCaps = 0xFFFFFFFFu & ~D3DTEXOPCAPS_BUMPENVMAP;
  s.Apply(traits);
  // Selecting the first argument and pointing it at the diffuse colour keeps the texture out of
  // the result; a bump map holds offsets, which would be wrong if shown as colour.
  EXPECT_EQ(Stage(0, D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG1));
  EXPECT_EQ(Stage(0, D3DTSS_COLORARG1), D3DTA_DIFFUSE);
  EXPECT_EQ(Stage(0, D3DTSS_ALPHAARG1), D3DTA_DIFFUSE);
  s.Set_Primary_Gradient(ShaderClass::GRADIENT_BUMPENVMAP);
  // The word is the same as before and only the traits differ, so the flag has to force the second
  // Apply.
  ShaderClass::ShaderDirtyFlag = true;
  s.Apply(All_Caps());
  EXPECT_EQ(Stage(0, D3DTSS_COLOROP), DWORD(D3DTOP_BUMPENVMAP));
  EXPECT_EQ(Stage(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_DISABLE));
}

// Direct3D takes the segment count as a float whose bits are passed in a DWORD, hence the bit
// casts: 4.0f travels as 0x40800000. A shader without N-patches goes back to 1.0f although the
// engine level is still 4.
TEST_F(ShaderApply, NPatchSegmentsFollowTheEngineLevel) {
  QF3D::Set_NPatch_Level(4);
  ShaderClass::Preset_Opaque.Apply(All_Caps());
  Log()->Clear();
  ShaderClass s = ShaderClass::Preset_Opaque;
  s.Set_NPatches(1);
  s.Apply(All_Caps());
  EXPECT_EQ(Device_Calls(), std::vector<std::string>{RS(D3DRS_PATCHSEGMENTS, std::bit_cast<DWORD>(4.0f))});
  Log()->Clear();
  ShaderClass::Preset_Opaque.Apply(All_Caps());
  EXPECT_EQ(Device_Calls(), std::vector<std::string>{RS(D3DRS_PATCHSEGMENTS, std::bit_cast<DWORD>(1.0f))});
}

// With the detail stage in use, stage 0 passes the texture through, stage 1 multiplies in the
// detail and stage 2 applies the vertex colour last.
TEST_F(ShaderApply, CardPathCombinesTheVertexColourInStageTwoAndStaysDirty) {
  ShaderClass::DeviceTraits traits = All_Caps();
  traits.Stage2Combine = true;
  ShaderClass s = ShaderClass::Preset_Opaque;  // texture modulated by the vertex colour
  s.Set_Detail_Color(ShaderClass::DETAILCOLOR_SCALE);
  s.Apply(traits);
  EXPECT_EQ(Stage(0, D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG1));
  EXPECT_EQ(Stage(0, D3DTSS_COLORARG1), D3DTA_TEXTURE);
  EXPECT_EQ(Stage(1, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
  // Stage 2 has to be looked up in the log, since the caches know nothing about it; a search is
  // used because its calls sit among those of the other stages.
  const std::vector<std::string> stage2 = Calls("SetTextureStageState");
  // Stage 2 takes the modulate straight from the device, bypassing the caches.
  EXPECT_NE(std::find(stage2.begin(), stage2.end(), TSS(2, D3DTSS_COLOROP, D3DTOP_MODULATE)), stage2.end());
  EXPECT_NE(std::find(stage2.begin(), stage2.end(), TSS(2, D3DTSS_COLORARG2, D3DTA_DIFFUSE)), stage2.end());
  EXPECT_EQ(Stage(2, D3DTSS_COLOROP), DX8Wrapper::CACHE_MARKER);
  // The caches can't tell what stage 2 holds, so the word must not count as settled and the next
  // Apply has to go through everything again.
  EXPECT_TRUE(ShaderClass::ShaderDirtyFlag);

  // Without stage 1 in use the ordinary stage 0 is written and stage 2 reset.
  ShaderClass plain = ShaderClass::Preset_Opaque;
  Log()->Clear();
  plain.Apply(traits);
  EXPECT_EQ(Stage(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
  const std::vector<std::string> reset = Calls("SetTextureStageState");
  EXPECT_NE(std::find(reset.begin(), reset.end(), TSS(2, D3DTSS_COLOROP, D3DTOP_DISABLE)), reset.end());
  EXPECT_FALSE(ShaderClass::ShaderDirtyFlag);
}

TEST_F(ShaderApply, TheWrapperAppliesTheCurrentShaderThroughTheHook) {
  ShaderClass::Install_Hooks();
  DX8Wrapper::Set_Shader(ShaderClass::Preset_Additive.Get_Bits());
  // Set_Shader alone only records the word; this call reaches ShaderClass through the installed
  // hook.
  DX8Wrapper::Apply_Render_State_Changes();
  EXPECT_EQ(ShaderClass::LastAppliedShader, ShaderClass::Preset_Additive.Get_Bits());
  EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
  Log()->Clear();
  DX8Wrapper::Set_Shader(ShaderClass::Preset_Additive.Get_Bits());
  DX8Wrapper::Apply_Render_State_Changes();
  EXPECT_TRUE(Calls("SetRenderState").empty());
  // The fixture doesn't remove the hooks, so the test must. The checks above are all EXPECT, which
  // lets this line run even after a failure.
  ShaderClass::Remove_Hooks();
}

TEST_F(ShaderApply, EachSceneRenderPutsBackStatesWrittenOutsideTheShader) {
  ShaderClass::Preset_Opaque.Apply(All_Caps());
  // 2D drawing writes states of its own through the caches.
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZWRITEENABLE, FALSE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_CULLMODE, D3DCULL_NONE);
  // The next scene sets its fog (unchanged) before drawing with the same shader word.
  DX8Wrapper::Set_Fog(false, 0);
  Log()->Clear();
  // The word equals the last applied one, so without the Set_Fog call before it Apply would send
  // nothing and the states of the 2D drawing would stay. The caches then hold back everything
  // except the two states that differ.
  ShaderClass::Preset_Opaque.Apply(All_Caps());
  EXPECT_EQ(State(D3DRS_ZWRITEENABLE), DWORD(TRUE));
  EXPECT_EQ(State(D3DRS_CULLMODE), DWORD(D3DCULL_CW));
  EXPECT_EQ(Calls("SetRenderState"),
            (std::vector<std::string>{RS(D3DRS_ZWRITEENABLE, TRUE), RS(D3DRS_CULLMODE, D3DCULL_CW)}));
}
