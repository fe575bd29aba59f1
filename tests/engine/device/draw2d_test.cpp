// The 2D renderer: coordinate mapping, quads and their winding, text layout, the draw itself on the
// recording device, and pixels on the OpenGL device.

#include "engine/device/draw2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "device_test_util.h"
#include "engine/device/font3d.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"

namespace {

// Two kinds of check run over Draw2DClass and Draw2DTextClass. On the recording device the tests
// read back vertices, indices, cursor positions and logged draw calls; on the OpenGL device they
// render and compare the pixels of the back buffer. Text uses a font painted here, from Picture
// through Grid_Glyphs to Make_Font, so glyph widths are known and positions can be worked out by
// hand. Screen resolution and bias are static in Draw2DClass and outlive a test, so each fixture
// sets the bias at the start and switches it off at the end.
SurfaceClass* Picture(unsigned w, unsigned h, bool (*solid)(unsigned, unsigned)) {
  SurfaceClass* s = new SurfaceClass(w, h, TF_A8R8G8B8);
  int pitch = 0;
  auto* bits = static_cast<uint8_t*>(s->Lock(&pitch));
  // A failed lock gives null bits, which skips the painting and leaves only the Unlock.
  for (unsigned y = 0; bits && y < h; ++y) {
    // The pitch is in bytes and may be larger than w * 4, so the row address is found in bytes
    // before the cast to pixels.
    auto* row = reinterpret_cast<uint32_t*>(bits + size_t(y) * pitch);
    // Empty pixels are white too and differ only in alpha, so a glyph's shape lies in the alpha
    // channel alone.
    for (unsigned x = 0; x < w; ++x) row[x] = solid(x, y) ? 0xFFFFFFFFu : 0x00FFFFFFu;
  }
  s->Unlock();
  return s;
}

// A grid font: every glyph's cell (16 x 16) holds a block 8 wide and 16 high, H one 11 wide.
bool Grid_Glyphs(unsigned x, unsigned y) {
  // The cell row gives the high four bits of the character code and the column the low four. H is
  // 72, so row 4, column 8: its cell starts at x 128, y 64, and columns 128 to 138 are solid.
  const int code = (y / 16) * 16 + x / 16;
  return x % 16 < (code == 'H' ? 11u : 8u);
}

// The local references to picture and data are dropped once the next object has been built from
// them. The caller receives the font with one reference and has to release it.
Font3DInstanceClass* Make_Font() {
  SurfaceClass* pic = Picture(256, 256, &Grid_Glyphs);
  Font3DDataClass* data = new Font3DDataClass("grid.tga", pic);
  pic->Release_Ref();
  Font3DInstanceClass* font = new Font3DInstanceClass(data);
  data->Release_Ref();
  return font;
}

class Draw2DTest : public devtest::RecordingDevice {
 protected:
  void SetUp() override {
    devtest::RecordingDevice::SetUp();
    Draw2DClass::Set_Screen_Bias(false);
    // Matches the 800x600 window the base fixture opens. It is set by hand here, whereas the pixel
    // fixture gets it through the Set_Screen_Rect hook.
    Draw2DClass::Set_Screen_Resolution(RECT{0, 0, 800, 600});
  }
  void TearDown() override {
    Draw2DClass::Set_Screen_Bias(false);
    devtest::RecordingDevice::TearDown();
  }
};

}  // namespace

TEST_F(Draw2DTest, CoordinateRangeAndScreenBias) {
  Draw2DClass d;
  d.Set_Coordinate_Range({0, 0, 800, 600});
  EXPECT_FLOAT_EQ(d.Convert_Vert({0, 0}).x, -1.0f);
  EXPECT_FLOAT_EQ(d.Convert_Vert({0, 0}).y, 1.0f);
  EXPECT_FLOAT_EQ(d.Convert_Vert({800, 600}).x, 1.0f);
  EXPECT_FLOAT_EQ(d.Convert_Vert({800, 600}).y, -1.0f);
  Draw2DClass::Set_Screen_Bias(true);
  // The bias was switched on after the range was set, so Reset comes before the next conversion. A
  // pixel is 2/800 wide in device coordinates, which makes the expected shift of 1/800 half a
  // pixel left, and 1/600 half a pixel up.
  d.Reset();
  EXPECT_FLOAT_EQ(d.Convert_Vert({0, 0}).x, -1.0f - 1.0f / 800.0f);
  EXPECT_FLOAT_EQ(d.Convert_Vert({0, 0}).y, 1.0f + 1.0f / 600.0f);
}

TEST_F(Draw2DTest, QuadsKeepTheirWindingOnScreen) {
  Draw2DClass d;
  d.Set_Coordinate_Range({0, 0, 800, 600});  // y downwards: scale product negative
  d.Add_Quad({10, 10, 20, 20}, 0xFF00FF00);
  d.Add_Quad({30, 10, 40, 20}, 0xFF00FF00);
  // Each quad has four vertices in the order top left, bottom left, top right, bottom right, which
  // the texture coordinates below confirm. The second quad's indices are the first's plus 4.
  const std::vector<uint16_t> down{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
  EXPECT_EQ(d.Peek_Indices(), down);
  EXPECT_FLOAT_EQ(d.Peek_UVs()[3].x, 1.0f);
  EXPECT_FLOAT_EQ(d.Peek_UVs()[1].y, 1.0f);
  Draw2DClass up;
  up.Set_Coordinate_Range({0, 600, 800, 0});  // y upwards
  up.Add_Quad({10, 10, 20, 20}, 0xFF00FF00);
  // With y upwards the mapping no longer mirrors, so both triangles swap two indices to keep
  // facing the same way on screen.
  const std::vector<uint16_t> flipped{1, 0, 2, 1, 2, 3};
  EXPECT_EQ(up.Peek_Indices(), flipped);
}

TEST_F(Draw2DTest, EnableAlphaSwitchesTheBlendFields) {
  Draw2DClass d;
  EXPECT_EQ(d.Get_Shader(), 0x000984B7u);
  d.Enable_Alpha(false);
  // Source field 1 and destination field 0 mean one and zero in the blend table further down: the
  // quad replaces what is behind it.
  EXPECT_EQ((d.Get_Shader() & Draw2DClass::SRC_BLEND_MASK) >> Draw2DClass::SRC_BLEND_SHIFT, 1u);
  EXPECT_EQ((d.Get_Shader() & Draw2DClass::DST_BLEND_MASK) >> Draw2DClass::DST_BLEND_SHIFT, 0u);
  d.Enable_Alpha(true);
  // Comparing the whole word shows that switching off and on again leaves no other bit changed.
  EXPECT_EQ(d.Get_Shader(), 0x000984B7u);
}

TEST_F(Draw2DTest, RenderDrawsEverythingEachTimeAndNothingWhenEmpty) {
  Draw2DClass d;
  d.Render();
  EXPECT_TRUE(devtest::All_Calls().empty());
  d.Add_Quad({0, 0, 10, 10}, 0xFFFFFFFF);
  d.Add_Quad({20, 0, 30, 10}, 0xFFFFFFFF);
  d.Render();
  // Rendering doesn't use up the geometry: a second call without a Reset draws the same two quads
  // again, and each call puts both into one draw.
  d.Render();
  const auto draws = devtest::Calls("DrawIndexedPrimitive");
  ASSERT_EQ(draws.size(), 2u);
  for (const auto& call : draws) {  // four triangles over eight vertices, wherever the buffer put them
    EXPECT_NE(call.find(", 8, "), std::string::npos) << call;
    // The polygon count is the last argument, so the end of the text is compared. A search for 4
    // anywhere could match another argument.
    EXPECT_EQ(call.substr(call.size() - 4), ", 4)") << call;
  }
  d.Set_Hidden(true);
  // The two draws from above are still in the log and would otherwise be counted against the
  // hidden object.
  devtest::Log()->Clear();
  d.Render();
  EXPECT_TRUE(devtest::Calls("DrawIndexedPrimitive").empty());
}

TEST_F(Draw2DTest, TextLinesWrappingClippingAndExtents) {
  Font3DInstanceClass* font = Make_Font();
  Draw2DTextClass text(font);
  // The font is still read below, so the text object has to hold a reference of its own.
  font->Release_Ref();
  text.Set_Coordinate_Range({0, 0, 800, 600});
  ASSERT_FLOAT_EQ(font->Char_Height(), 16.0f);
  // The glyph is 8 wide and the spacing adds 1.
  ASSERT_FLOAT_EQ(font->Char_Spacing('a'), 9.0f);
  ASSERT_FLOAT_EQ(font->Char_Spacing(' '), 6.0f);  // half of H (11) is 5, plus 1

  // A line feed starts the next line at the location, one character height lower.
  text.Set_Location({100, 50});
  text.Draw_Text("ab\ncd");
  EXPECT_FLOAT_EQ(text.Get_Cursor().x, 100.0f + 18.0f);
  EXPECT_FLOAT_EQ(text.Get_Cursor().y, 66.0f);
  // Four glyphs of four vertices each; the line feed adds none.
  EXPECT_EQ(text.Get_Vertex_Count(), 16u);
  EXPECT_FLOAT_EQ(text.Get_Draw_Extents().Left, 100.0f);
  EXPECT_FLOAT_EQ(text.Get_Draw_Extents().Bottom, 82.0f);
  // The second glyph starts at 109 and is 8 wide, so the extents end at 117, one short of the
  // cursor at 118, which includes the spacing.
  EXPECT_FLOAT_EQ(text.Get_Draw_Extents().Right, 100.0f + 9.0f + 8.0f);

  // Wrapping at 100: "aaaaaaa aaaaaaa" is 63 + 6 + 63 > 100, so the space goes and the word moves down.
  text.Reset();
  text.Set_Location({0, 0});
  text.Set_Wrapping_Width(100);
  text.Draw_Text("aaaaaaa aaaaaaa");
  EXPECT_FLOAT_EQ(text.Get_Cursor().y, 16.0f);
  EXPECT_FLOAT_EQ(text.Get_Cursor().x, 63.0f);
  EXPECT_EQ(text.Get_Vertex_Count(), 56u);  // fourteen glyphs, no space quad
  // A short word stays on the line.
  text.Reset();
  text.Set_Location({0, 0});
  text.Set_Wrapping_Width(100);
  text.Draw_Text("aa aa");
  EXPECT_FLOAT_EQ(text.Get_Cursor().y, 0.0f);
  // 18 + 6 + 18: the space counts towards the cursor here because the line didn't break at it.
  EXPECT_FLOAT_EQ(text.Get_Cursor().x, 42.0f);

  // Clipping: the glyph crossing the edge is not drawn, the cursor still advances.
  text.Reset();
  text.Set_Location({0, 0});
  text.Set_Clipping_Rect({0, 0, 20, 100});
  text.Draw_Text("aaa");
  // The third glyph would span 18 to 26 and cross the edge at 20, so only two quads remain. The
  // extents end at 9 + 8 = 17, without the clipped glyph.
  EXPECT_EQ(text.Get_Vertex_Count(), 8u);
  EXPECT_FLOAT_EQ(text.Get_Cursor().x, 27.0f);
  EXPECT_FLOAT_EQ(text.Get_Total_Extents().Right, 17.0f);
}

TEST_F(Draw2DTest, ZeroWidthCharactersAdvanceWithoutArea) {
  Font3DInstanceClass* font = Make_Font();
  Draw2DTextClass text(font);
  font->Release_Ref();
  const char16_t s[] = {0x00C1, 'a', 0};  // 193: above 128, no glyph
  text.Draw_Text(s);
  // The character without a glyph still gets its quad, so both characters have four vertices.
  ASSERT_EQ(text.Get_Vertex_Count(), 8u);
  const auto& v = text.Peek_Vertices();
  EXPECT_FLOAT_EQ(v[0].x, v[2].x);  // degenerate: no width
  // Width 0 plus the spacing of 1, then 9 for the a.
  EXPECT_FLOAT_EQ(text.Get_Cursor().x, 1.0f + 9.0f);
}

// ---- pixels on the OpenGL device --------------------------------------------------------------

namespace {

// What the shader subsystem does with the 2D words: depth off, lighting off, blending from the
// word's fields, the texture modulated by the vertex colour.
void Apply_2D_Shader(uint32_t shader) {
  // Both blend fields index this one table, so a field value must stay below 8.
  static const DWORD blend[8] = {D3DBLEND_ZERO, D3DBLEND_ONE, D3DBLEND_SRCALPHA, D3DBLEND_ONE,
                                 D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLEND_ONE, D3DBLEND_ONE};
  const DWORD src = blend[(shader & Draw2DClass::SRC_BLEND_MASK) >> Draw2DClass::SRC_BLEND_SHIFT];
  const DWORD dst = blend[(shader & Draw2DClass::DST_BLEND_MASK) >> Draw2DClass::DST_BLEND_SHIFT];
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZENABLE, D3DZB_FALSE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_LIGHTING, FALSE);
  // Without culling the pixels don't depend on the winding, which has its own test above.
  DX8Wrapper::Set_DX8_Render_State(D3DRS_CULLMODE, D3DCULL_NONE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ALPHABLENDENABLE, !(src == D3DBLEND_ONE && dst == D3DBLEND_ZERO));
  DX8Wrapper::Set_DX8_Render_State(D3DRS_SRCBLEND, src);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_DESTBLEND, dst);
  // Looks at the texture bound to stage 0 at this moment, so the texture must be set before the
  // shader is applied. Without one, the second argument alone is selected, the vertex colour.
  const bool textured = DX8Wrapper::Get_DX8_Texture(0) != nullptr;
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_COLOROP, textured ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_ALPHAOP, textured ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  // Point sampling keeps neighbouring texels from mixing, so glyph edges are sharp enough for
  // exact colour comparisons.
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
}

class Draw2DPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    DX8Hooks = DX8DeviceHooks{};
    DX8Hooks.Apply_Shader = &Apply_2D_Shader;
    // Has to be in place before Set_Device_Resolution, since the first pixel test expects the new
    // size to have reached Draw2DClass through it.
    DX8Hooks.Set_Screen_Rect = &Draw2DClass::Set_Screen_Resolution;
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ASSERT_TRUE(DX8Wrapper::Init(nullptr));
    ASSERT_TRUE(DX8Wrapper::Set_Device_Resolution(0, 320, 240, 32, 1));
    // Direct3D 8 puts pixel centres at whole coordinates. The half-pixel shift lines quad edges up
    // with pixel borders, which the exact comparisons below rely on.
    Draw2DClass::Set_Screen_Bias(true);
    DX8Wrapper::Begin_Scene();
    DX8Wrapper::Clear(true, true, {0.0f, 0.0f, 0.0f});
  }
  void TearDown() override {
    DX8Wrapper::End_Scene(true);
    Draw2DClass::Set_Screen_Bias(false);
    DX8Wrapper::Shutdown();
    DX8Hooks = DX8DeviceHooks{};
  }
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> px(320 * 240);
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value. If
    // the read fails, the pixels stay 0.
    EXPECT_TRUE(plat::d3d8::Read_Back_Buffer(DX8Wrapper::_Get_D3D_Device8(), px.data(), 320, 240));
    return px;
  }
};

}  // namespace

TEST_F(Draw2DPixels, AQuadCoversExactlyItsPixels) {
  EXPECT_FLOAT_EQ(Draw2DClass::Get_Screen_Resolution().Right, 320.0f);  // set by the wrapper
  Draw2DClass d;
  d.Set_Coordinate_Range({0, 0, 320, 240});
  d.Add_Quad({10, 20, 30, 25}, 0xFFFF0000);
  d.Render();
  const auto px = Pixels();
  auto at = [&](int x, int y) { return px[y * 320 + x] & 0xFFFFFF; };
  for (int y = 18; y < 28; ++y)
    for (int x = 8; x < 33; ++x) {
      // Left and top edges are included, right and bottom are not: 20 by 5 pixels. The loops go at
      // least two pixels beyond each side to catch a quad that is shifted or too large.
      const bool inside = x >= 10 && x < 30 && y >= 20 && y < 25;
      EXPECT_EQ(at(x, y), inside ? 0xFF0000u : 0u) << x << "," << y;
    }
}

TEST_F(Draw2DPixels, TextShowsTheGlyphsOfTheFont) {
  Font3DInstanceClass* font = Make_Font();
  Draw2DTextClass text(font);
  font->Release_Ref();
  text.Set_Coordinate_Range({0, 0, 320, 240});
  text.Set_Location({40, 100});
  // The white glyph multiplied by the vertex colour comes out green; around it alpha is 0 and the
  // black background stays.
  text.Draw_Text("H a", 0xFF00FF00);
  text.Render();
  const auto px = Pixels();
  auto at = [&](int x, int y) { return px[y * 320 + x] & 0xFFFFFF; };
  // H: 11 columns from x 40; then a gap of one (advance 12), the space (6), a: 8 columns from 58.
  for (int x = 40; x < 51; ++x) EXPECT_EQ(at(x, 108), 0x00FF00u) << x;
  EXPECT_EQ(at(39, 108), 0u);
  EXPECT_EQ(at(51, 108), 0u);
  // Lies within the space, which covers 52 to 57 and draws nothing.
  EXPECT_EQ(at(55, 108), 0u);
  for (int x = 58; x < 66; ++x) EXPECT_EQ(at(x, 108), 0x00FF00u) << x;
  EXPECT_EQ(at(66, 108), 0u);
  // Column 45 runs through the H, whose 16 rows are 100 to 115. The first and last row are tested
  // along with the row just outside each.
  EXPECT_EQ(at(45, 99), 0u);
  EXPECT_EQ(at(45, 100), 0x00FF00u);
  EXPECT_EQ(at(45, 115), 0x00FF00u);
  EXPECT_EQ(at(45, 116), 0u);
}
