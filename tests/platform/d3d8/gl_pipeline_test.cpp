// Fixed-function features through the OpenGL backend: small scenes read back and compared with
// pixels computed here.

#include <algorithm>
#include <bit>
#include <cstring>

#include "d3d8_test_util.h"

namespace d3d8_test {
namespace {

// Draws small scenes through a Direct3D 8 device, reads single pixels back and compares them with
// colours worked out on the CPU. Expected colours are computed as fractions in F4, often taken
// apart from the input by Unpack, and Pack turns them back into a D3DCOLOR for the comparison.
// Plain copies of a colour are compared exactly, while lit, fogged or blended results get a small
// tolerance. Device state persists from one loop pass to the next, so a test with a case table
// sets again whatever its cases vary before it draws.
struct F4 {
  float a, r, g, b;
};
// Divides by 255, not 256, so that 0xFF becomes exactly 1.0; 0x80 becomes 0.502, slightly above a
// half, which shows up in the expected values below.
F4 Unpack(D3DCOLOR c) {
  return {float(c >> 24) / 255.0f, float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
          float(c & 0xFF) / 255.0f};
}
// Clamping comes before rounding, so sums above 1 saturate and negative differences become 0
// instead of spilling into the neighbouring channel. Halves round up: 0.5 * 255 = 127.5 gives 128,
// that is 0x80.
uint32_t Pack(F4 f) {
  auto q = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return (q(f.a) << 24) | (q(f.r) << 16) | (q(f.g) << 8) | q(f.b);
}
// Render states take a DWORD, and the float ones expect the bit pattern of the float. 1.0f has to
// arrive as 0x3F800000; a numeric conversion would pass the integer 1, which reads back as a tiny
// fraction.
DWORD FBits(float f) { return std::bit_cast<DWORD>(f); }

// --- Culling: Direct3D's clockwise front faces survive the change of conventions. -----------

TEST_F(GLDeviceTest, CullModesRemoveTheRightWinding) {
  struct Case {
    DWORD cull;
    bool clockwise;
    // The cull mode names the winding that is removed, so D3DCULL_CCW keeps the clockwise triangle
    // and D3DCULL_CW keeps the other.
    bool drawn;
  } cases[] = {{D3DCULL_NONE, true, true},  {D3DCULL_NONE, false, true}, {D3DCULL_CCW, true, true},
               {D3DCULL_CCW, false, false}, {D3DCULL_CW, true, false},   {D3DCULL_CW, false, true}};
  for (const Case& c : cases) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    dev->SetRenderState(D3DRS_CULLMODE, c.cull);
    // Top-left, top-right, bottom-left: clockwise on the screen.
    VtxC v[3] = {{-1, 1, 0.5f, 0xFFFFFFFF}, {1, 1, 0.5f, 0xFFFFFFFF}, {-1, -1, 0.5f, 0xFFFFFFFF}};
    // Swapping two corners reverses the winding but leaves the covered area alone, so the same
    // pixel can be tested for both windings.
    if (!c.clockwise) std::swap(v[1], v[2]);
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(VtxC)), D3D_OK);
    // Pixel (8, 8) lies well inside the upper left half that the triangle covers. The comparison
    // yields a bool that must equal the expectation, so a culled triangle has to leave the cleared
    // black.
    EXPECT_EQ(Near(At(8, 8), 0xFFFFFF, 0), c.drawn) << "cull " << c.cull << " clockwise " << c.clockwise;
  }
}

// --- Depth: test, write, bias, 0..1 depth range. -------------------------------------------

TEST_F(GLDeviceTest, DepthFunctionsCompareAgainstTheStoredDepth) {
  // Each case draws green at depth z over a red quad stored at 0.5. The new depth is the left
  // operand: LESS with 0.3 passes because 0.3 < 0.5, and the two cases at exactly 0.5 separate
  // LESS from LESSEQUAL.
  struct Case {
    DWORD func;
    float z;
    bool drawn;
  } cases[] = {{D3DCMP_LESS, 0.3f, true},     {D3DCMP_LESS, 0.7f, false},       {D3DCMP_GREATER, 0.7f, true},
               {D3DCMP_LESSEQUAL, 0.5f, true}, {D3DCMP_LESS, 0.5f, false},       {D3DCMP_ALWAYS, 0.9f, true},
               {D3DCMP_NEVER, 0.1f, false},    {D3DCMP_GREATEREQUAL, 0.2f, false}};
  dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  for (const Case& c : cases) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // The function of the previous case is still set here. After the NEVER case, for instance, the
    // red base quad would be rejected and the depth would stay at the cleared 1.0, so ALWAYS is
    // needed to lay down 0.5.
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    Full(0xFFFF0000, 0.5f);
    dev->SetRenderState(D3DRS_ZFUNC, c.func);
    Full(0xFF00FF00, c.z);
    EXPECT_TRUE(Near(At(32, 32), c.drawn ? 0x00FF00 : 0xFF0000, 0)) << "func " << c.func << " z " << c.z;
  }
}

// The red quad is nearer than the green one. Had its 0.2 been stored, the green quad would fail
// with 0.6 < 0.2 and the pixel would stay red.
TEST_F(GLDeviceTest, DepthWriteOffKeepsTheOldDepth) {
  dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  Full(0xFFFF0000, 0.2f);  // drawn, depth stays 1
  dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  Full(0xFF00FF00, 0.6f);  // passes against 1
  EXPECT_TRUE(Near(At(32, 32), 0x00FF00, 0));
}

TEST_F(GLDeviceTest, DepthBiasLetsCoplanarGeometryWin) {
  dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  Full(0xFFFF0000, 0.5f);
  Full(0xFF00FF00, 0.5f);  // same depth, LESS fails
  // The rejected green quad changes neither colour nor depth, so the biased quad below still
  // competes with the red one at 0.5.
  EXPECT_TRUE(Near(At(32, 32), 0xFF0000, 0));
  // A higher bias pulls geometry towards the viewer. The blue quad has the same 0.5 as the stored
  // depth and gets through LESS only because the bias makes its depth a little smaller.
  dev->SetRenderState(D3DRS_ZBIAS, 8);
  Full(0xFF0000FF, 0.5f);
  EXPECT_TRUE(Near(At(32, 32), 0x0000FF, 0));
}

// Stored depth is MinZ + z * (MaxZ - MinZ), here 0.5 + 0.1 * z. If clip depth were read in
// OpenGL's default range of -1..1, 0.4 would first become 0.7 and be stored as 0.57, and the first
// quad would fail against 0.55.
TEST_F(GLDeviceTest, ViewportDepthRangeMapsClipDepth) {
  dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  // The clear value is a final depth and does not pass through the viewport range, so 0.55 can be
  // compared directly with the mapped depths.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 0.55f, 0);
  D3DVIEWPORT8 vp{0, 0, kW, kH, 0.5f, 0.6f};
  ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
  Full(0xFF00FF00, 0.4f);  // stored depth 0.54 < 0.55: drawn
  EXPECT_TRUE(Near(At(32, 32), 0x00FF00, 0));
  Full(0xFFFF0000, 0.6f);  // 0.56 > 0.54: not drawn
  EXPECT_TRUE(Near(At(32, 32), 0x00FF00, 0));
}

// --- Stencil, colour write mask, blending, alpha test. --------------------------------------

TEST_F(GLDeviceTest, StencilMarksAndMasksPixels) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
  dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  // REPLACE writes the reference value, so pixels covered by the next quad hold 1 while the others
  // keep the 0 from the clear.
  dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
  dev->SetRenderState(D3DRS_STENCILREF, 1);
  // With colour writes off the marking quad touches only the stencil. Otherwise its white would
  // already be in the left half before the real draw.
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  Quad(-1, -1, 0, 1, 0.5f, 0xFFFFFFFF);  // left half marked
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  // The reference is still 1, so EQUAL lets the full-size quad through only where the first quad
  // marked: column 10 is in the left half and turns green, column 50 is not and stays black.
  dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  Full(0xFF00FF00);
  EXPECT_TRUE(Near(At(10, 32), 0x00FF00, 0));
  EXPECT_TRUE(Near(At(50, 32), 0x000000, 0));
}

TEST_F(GLDeviceTest, ColourWriteEnableMasksChannels) {
  // The clear leaves 0x20 in each colour channel, a value that neither a written white (0xFF) nor
  // a wrongly zeroed channel would show. Green is masked and must keep it.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00202020, 1.0f, 0);
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_BLUE);
  Full(0xFFFFFFFF);
  EXPECT_TRUE(Near(At(32, 32), 0xFF20FF, 0));
}

TEST_F(GLDeviceTest, BlendFactorsAndOperations) {
  // The channels differ from each other and from alpha, so a swapped channel or factor changes the
  // result. For SRCALPHA/INVSRCALPHA, red is 0xC0 * 0.502 + 0x40 * 0.498 = 128, and the whole
  // pixel is 0x804048.
  const D3DCOLOR dst = 0x00406080, src = 0x80C02010;
  struct Case {
    DWORD sb, db, op;
  } cases[] = {{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD},
               {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD},
               {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD},
               {D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR, D3DBLENDOP_ADD},
               {D3DBLEND_ZERO, D3DBLEND_ONE, D3DBLENDOP_ADD},
               {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT},
               {D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD}};
  const F4 s = Unpack(src), d = Unpack(dst);
  // Gives the factor for one channel, with sc and dc as that channel's source and destination. The
  // alpha factors take the source alpha whichever channel is being computed.
  auto factor = [&](DWORD b, float sc, float dc) -> float {
    switch (b) {
      case D3DBLEND_ZERO: return 0;
      case D3DBLEND_ONE: return 1;
      case D3DBLEND_SRCCOLOR: return sc;
      case D3DBLEND_INVSRCCOLOR: return 1 - sc;
      case D3DBLEND_SRCALPHA: return s.a;
      case D3DBLEND_INVSRCALPHA: return 1 - s.a;
      default: return dc;
    }
  };
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  for (const Case& c : cases) {
    // Blending reads what is already in the target, so the destination has to be restored for each
    // case or the results would pile up.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, dst, 1.0f, 0);
    dev->SetRenderState(D3DRS_SRCBLEND, c.sb);
    dev->SetRenderState(D3DRS_DESTBLEND, c.db);
    dev->SetRenderState(D3DRS_BLENDOP, c.op);
    Full(src);
    DWORD sb = c.sb, db = c.db;
    // D3DBLEND_BOTHSRCALPHA as source factor sets both factors and overrides the destination one.
    // The D3DBLEND_ZERO in that case must therefore have no effect, and the result must equal the
    // first case.
    if (sb == D3DBLEND_BOTHSRCALPHA) {
      sb = D3DBLEND_SRCALPHA;
      db = D3DBLEND_INVSRCALPHA;
    }
    auto ch = [&](float sc, float dc) {
      const float a = sc * factor(sb, sc, dc), b = dc * factor(db, sc, dc);
      // REVSUBTRACT is destination minus source. Red gives 0x40 - 0xC0, which Pack clamps to 0;
      // green gives 0x60 - 0x20 = 0x40 and blue 0x80 - 0x10 = 0x70. In the ONE/ONE addition red
      // reaches 256 and saturates at 0xFF instead.
      return c.op == D3DBLENDOP_REVSUBTRACT ? b - a : a + b;
    };
    const uint32_t want = Pack({1, ch(s.r, d.r), ch(s.g, d.g), ch(s.b, d.b)});
    EXPECT_TRUE(Near(At(32, 32), want, 2)) << "blend " << c.sb << "/" << c.db << " got " << std::hex << At(32, 32)
                                           << " want " << want;
  }
}

// The fragment's alpha is the left operand and the reference the right one: 0x80 >= 0x60 passes
// and 0x80 >= 0x9F does not. The EQUAL and NOTEQUAL cases need 0x80 to reach the test exactly, so
// any rounding on the way that turns it into 0x7F or 0x81 breaks them.
TEST_F(GLDeviceTest, AlphaTestComparesWithTheReference) {
  struct Case {
    DWORD ref, func;
    bool drawn;
  } cases[] = {{0x60, D3DCMP_GREATEREQUAL, true}, {0x9F, D3DCMP_GREATEREQUAL, false},
               {0x9F, D3DCMP_LESSEQUAL, true},    {0x80, D3DCMP_EQUAL, true},
               {0x80, D3DCMP_NOTEQUAL, false},    {0x00, D3DCMP_NEVER, false}};
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  for (const Case& c : cases) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    dev->SetRenderState(D3DRS_ALPHAREF, c.ref);
    dev->SetRenderState(D3DRS_ALPHAFUNC, c.func);
    Full(0x80FFFFFF);
    EXPECT_EQ(Near(At(32, 32), 0xFFFFFF, 0), c.drawn) << "ref " << c.ref << " func " << c.func;
  }
}

// --- Transforms. ----------------------------------------------------------------------------

TEST_F(GLDeviceTest, WorldViewProjectionPlaceGeometry) {
  // A small quad at x = 2.5, z = 5 seen through a 90-degree perspective lands at x = 0.5 in clip
  // space, that is column 48; the view moves the camera up by 2.5, so it sits at y = -0.5, row 48.
  const D3DMATRIX proj = Perspective(3.14159265f / 2, 1.0f, 1.0f, 100.0f);
  D3DMATRIX world = Identity(), view = Identity();
  // Direct3D multiplies row vectors from the left, so a translation sits in the fourth row: _41,
  // _42 and _43 are the x, y and z offsets.
  world._41 = 2.5f;
  world._43 = 5.0f;
  view._42 = -2.5f;
  dev->SetTransform(D3DTS_PROJECTION, &proj);
  dev->SetTransform(D3DTS_WORLD, &world);
  dev->SetTransform(D3DTS_VIEW, &view);
  D3DMATRIX back;
  ASSERT_EQ(dev->GetTransform(D3DTS_PROJECTION, &back), D3D_OK);
  // The matrix must come back in Direct3D's form, where _34 = 1 copies z into w. A conversion made
  // for OpenGL must not show through GetTransform.
  EXPECT_EQ(back._34, 1.0f);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  Quad(-0.3f, -0.3f, 0.3f, 0.3f, 0.0f, 0xFFFFFFFF);
  auto px = Read();
  EXPECT_TRUE(Near(px[48 * kW + 48], 0xFFFFFF, 0));
  // Row 16 is the mirror image of row 48, where the quad would land if y were flipped.
  EXPECT_TRUE(Near(px[16 * kW + 48], 0x000000, 0));
  // The middle is where the quad would stay if the world and view offsets were lost.
  EXPECT_TRUE(Near(px[32 * kW + 32], 0x000000, 0));
  // The half width of 0.3 shrinks to 0.3 / 5 = 0.06 in clip space, about two pixels, so column 40
  // must stay black. It would be covered if the quad came out too large.
  EXPECT_TRUE(Near(px[48 * kW + 40], 0x000000, 0));
}

// --- Lighting. --------------------------------------------------------------------------------

struct LightCase {
  // Printed when a check fails, to tell which light setup it was.
  const char* name;
  D3DLIGHT8 light;
  float nx, ny, nz;
  float intensity;  // diffuse factor expected at the centre (N.L times attenuation and spot)
};

TEST_F(GLDeviceTest, LightsScaleTheMaterialDiffuse) {
  const float r2 = 0.70710678f;
  // The value-initialised light leaves ambient and specular at zero, so only the diffuse term
  // reaches the pixel.
  auto dir = [](float x, float y, float z) {
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1, 1, 1, 1};
    l.Direction = {x, y, z};
    return l;
  };
  // Attenuation divides by a0 + a1 * distance. The quad is at z = 0.5 and the light at -1.5, hence
  // distance 2: a0 = 0 and a1 = 1 give 1 / 2, and a range of 1 does not reach the quad at all.
  auto point = [](float z, float a0, float a1, float range) {
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_POINT;
    l.Diffuse = {1, 1, 1, 1};
    l.Position = {0, 0, z};
    l.Range = range;
    l.Attenuation0 = a0;
    l.Attenuation1 = a1;
    return l;
  };
  // Theta and Phi are the full angles of the inner and outer cone in radians. The quad lies on the
  // cone's axis, so dz = 1 puts it in the fully lit inner cone and dz = -1 puts it behind the
  // light, outside the outer one.
  auto spot = [](float dz, float theta, float phi) {
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_SPOT;
    l.Diffuse = {1, 1, 1, 1};
    l.Position = {0, 0, -1.5f};
    l.Direction = {0, 0, dz};
    l.Range = 100;
    l.Attenuation0 = 1;
    l.Theta = theta;
    l.Phi = phi;
    l.Falloff = 1;
    return l;
  };
  const LightCase cases[] = {
      {"head-on directional", dir(0, 0, 1), 0, 0, -1, 1.0f},
      {"directional at 45 degrees", dir(0, -r2, r2), 0, 0, -1, r2},
      {"directional from behind", dir(0, 0, -1), 0, 0, -1, 0.0f},
      {"point light, constant attenuation", point(-1.5f, 1, 0, 10), 0, 0, -1, 1.0f},
      {"point light, linear attenuation", point(-1.5f, 0, 1, 10), 0, 0, -1, 0.5f},  // distance 2
      {"point light out of range", point(-1.5f, 1, 0, 1), 0, 0, -1, 0.0f},
      {"spot light inside the cone", spot(1, 0.5f, 1.0f), 0, 0, -1, 1.0f},
      {"spot light turned away", spot(-1, 0.5f, 1.0f), 0, 0, -1, 0.0f},
  };
  // Three different diffuse values reveal swapped channels, and zero ambient, specular and
  // emissive leave the light's diffuse as the sole contribution. At 45 degrees the result is 0.707
  // times the material, or 0x9048B4.
  const D3DMATERIAL8 mat{{0.8f, 0.4f, 1.0f, 1.0f}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
  dev->SetMaterial(&mat);
  dev->SetRenderState(D3DRS_LIGHTING, TRUE);
  // Makes lighting take the material's diffuse. The vertices are black, so the quad would go dark
  // if the vertex colour were used by mistake.
  dev->SetRenderState(D3DRS_COLORVERTEX, FALSE);
  for (const LightCase& c : cases) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    ASSERT_EQ(dev->SetLight(0, &c.light), D3D_OK) << c.name;
    dev->LightEnable(0, TRUE);
    // Lighting is computed at the vertices and interpolated. A tiny quad keeps the corners' angles
    // and distances practically equal to those at the centre, for which the intensities were
    // worked out, and it still covers pixel (32, 32).
    const float s = 0.02f;
    const VtxNC v[4] = {{-s, s, 0.5f, c.nx, c.ny, c.nz, 0xFF000000}, {s, s, 0.5f, c.nx, c.ny, c.nz, 0xFF000000},
                        {-s, -s, 0.5f, c.nx, c.ny, c.nz, 0xFF000000}, {s, -s, 0.5f, c.nx, c.ny, c.nz, 0xFF000000}};
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VtxNC)), D3D_OK);
    const uint32_t want = Pack({1, 0.8f * c.intensity, 0.4f * c.intensity, 1.0f * c.intensity});
    EXPECT_TRUE(Near(At(32, 32), want, 3)) << c.name << " got " << std::hex << At(32, 32) << " want " << want;
  }
}

// Normals turn with the world and the view. A quad whose normal is +X, turned a quarter about Z by its
// world, faces +Y: a light shining down -Y lights it, one shining up does not. Turned by the view
// instead, light and normal turn together: a light shining down -X lights it, one shining along +X
// does not.
TEST_F(GLDeviceTest, NormalsTurnWithTheWorldAndTheView) {
  const D3DMATERIAL8 mat{{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
  dev->SetMaterial(&mat);
  dev->SetRenderState(D3DRS_LIGHTING, TRUE);
  dev->SetRenderState(D3DRS_COLORVERTEX, FALSE);
  const D3DMATRIX identity = Identity();
  D3DMATRIX quarter = Identity();  // row vectors: x -> y, y -> -x
  // The first row is the image of +X, so the normal (1, 0, 0) becomes (0, 1, 0).
  quarter._11 = 0, quarter._12 = 1, quarter._21 = -1, quarter._22 = 0;
  struct Case {
    const char* name;
    // Tells which of the two matrices holds the quarter turn; the other one is the identity.
    bool in_view;
    D3DVECTOR direction;
    bool lit;
  };
  // Only the view turns the light. In the third case light -X becomes -Y and the normal +X becomes
  // +Y, so they face each other; if the light were left unturned, it would meet the normal at a
  // right angle and the quad would be black.
  const Case cases[] = {{"world, light down -Y", false, {0, -1, 0}, true},
                        {"world, light up +Y", false, {0, 1, 0}, false},
                        {"view, light down -X", true, {-1, 0, 0}, true},
                        {"view, light along +X", true, {1, 0, 0}, false}};
  for (const Case& c : cases) {
    dev->SetTransform(D3DTS_WORLD, c.in_view ? &identity : &quarter);
    dev->SetTransform(D3DTS_VIEW, c.in_view ? &quarter : &identity);
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1, 1, 1, 1};
    l.Direction = c.direction;
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    ASSERT_EQ(dev->SetLight(0, &l), D3D_OK);
    dev->LightEnable(0, TRUE);
    // A small quad around the view axis: the quarter turn about Z keeps it there.
    const float s = 0.02f;
    // The normals point along +X although the quad itself faces the viewer. Lighting goes by the
    // normal alone and culling by the winding, so the quad stays visible whichever way its normal
    // is turned.
    const VtxNC v[4] = {{-s, s, 0.5f, 1, 0, 0, 0xFF000000}, {s, s, 0.5f, 1, 0, 0, 0xFF000000},
                        {-s, -s, 0.5f, 1, 0, 0, 0xFF000000}, {s, -s, 0.5f, 1, 0, 0, 0xFF000000}};
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VtxNC)), D3D_OK);
    EXPECT_TRUE(Near(At(32, 32), c.lit ? 0xFFFFFFFFu : 0xFF000000u, 3)) << c.name << " got " << std::hex << At(32, 32);
  }
  dev->SetTransform(D3DTS_WORLD, &identity);
  dev->SetTransform(D3DTS_VIEW, &identity);
}

TEST_F(GLDeviceTest, MaterialSourcesAmbientEmissiveAndSpecular) {
  D3DLIGHT8 l{};
  l.Type = D3DLIGHT_DIRECTIONAL;
  // Light and material colours are listed red, green, blue, alpha, while the expected F4 values
  // below start with alpha.
  l.Diffuse = {0.5f, 0.5f, 0.5f, 1};
  l.Specular = {0.25f, 0.25f, 0.25f, 1};
  l.Ambient = {0.2f, 0.2f, 0.2f, 1};
  l.Direction = {0, 0, 1};
  dev->SetLight(0, &l);
  dev->LightEnable(0, TRUE);
  // The order is diffuse, ambient, specular, emissive, power. Specular is only red and emissive
  // only blue, so each term can be recognised in the result by its channel.
  const D3DMATERIAL8 mat{{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 0, 0, 1}, {0, 0, 0.25f, 1}, 10.0f};
  dev->SetMaterial(&mat);
  dev->SetRenderState(D3DRS_LIGHTING, TRUE);
  dev->SetRenderState(D3DRS_AMBIENT, 0x00404040);  // 0.25
  // With a non-local viewer the direction to the eye is the same for each vertex. Normal, light
  // and eye then line up over the whole quad, the highlight is 1 to the power of 10 = 1, and the
  // specular term is a flat 0.25 in red; a local viewer would dim it towards the corners.
  dev->SetRenderState(D3DRS_LOCALVIEWER, FALSE);
  struct Case {
    DWORD colorvertex, diffuse_src, specular_enable;
    // The ambient part is 0.5 * (0.25 + 0.2) = 0.225 in each channel. The first case adds 0.5 of
    // diffuse throughout and 0.25 of emissive in blue, giving 0.725, 0.725, 0.975; the second gets
    // the diffuse in green only.
    F4 want;
  } cases[] = {
      // emissive + ambient * (global + light ambient) + diffuse * light
      {FALSE, D3DMCS_MATERIAL, FALSE, {1, 0.5f * 0.45f + 0.5f, 0.5f * 0.45f + 0.5f, 0.25f + 0.5f * 0.45f + 0.5f}},
      // the vertex colour (green) as diffuse source
      {TRUE, D3DMCS_COLOR1, FALSE, {1, 0.225f, 0.225f + 0.5f, 0.25f + 0.225f}},
      // specular highlight added after texturing: material specular (red) times light specular
      {FALSE, D3DMCS_MATERIAL, TRUE, {1, 0.725f + 0.25f, 0.725f, 0.975f}},
  };
  for (const Case& c : cases) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    dev->SetRenderState(D3DRS_COLORVERTEX, c.colorvertex);
    dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, c.diffuse_src);
    dev->SetRenderState(D3DRS_SPECULARENABLE, c.specular_enable);
    // The green vertex colour is present in each case but may count only when D3DRS_COLORVERTEX is
    // on and the diffuse source is D3DMCS_COLOR1.
    const VtxNC v[4] = {{-1, 1, 0.5f, 0, 0, -1, 0xFF00FF00}, {1, 1, 0.5f, 0, 0, -1, 0xFF00FF00},
                        {-1, -1, 0.5f, 0, 0, -1, 0xFF00FF00}, {1, -1, 0.5f, 0, 0, -1, 0xFF00FF00}};
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VtxNC)), D3D_OK);
    const uint32_t want = Pack(c.want);
    EXPECT_TRUE(Near(At(32, 32), want, 3)) << "case " << c.colorvertex << c.diffuse_src << c.specular_enable
                                           << " got " << std::hex << At(32, 32) << " want " << want;
  }
}

// --- Fog. -------------------------------------------------------------------------------------

TEST_F(GLDeviceTest, LinearFogBlendsTowardsTheFogColour) {
  dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
  dev->SetRenderState(D3DRS_FOGCOLOR, 0x000000FF);
  // With start 0 and end 1 the share of the original colour is (end - z) / (end - start) = 1 - z.
  dev->SetRenderState(D3DRS_FOGSTART, FBits(0.0f));
  dev->SetRenderState(D3DRS_FOGEND, FBits(1.0f));
  struct Case {
    // The quad has one depth throughout, so fog computed per vertex and fog computed per pixel
    // from the table mode follow the same formula. Each case turns one mode on and the other off.
    DWORD table, vertex;
    float z;
  } cases[] = {{D3DFOG_NONE, D3DFOG_LINEAR, 0.25f}, {D3DFOG_NONE, D3DFOG_LINEAR, 0.75f}, {D3DFOG_LINEAR, D3DFOG_NONE, 0.5f}};
  for (const Case& c : cases) {
    dev->SetRenderState(D3DRS_FOGTABLEMODE, c.table);
    dev->SetRenderState(D3DRS_FOGVERTEXMODE, c.vertex);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    Full(0xFFFF0000, c.z);
    const float f = 1.0f - c.z;
    // Red fades by f while the blue fog colour comes in by 1 - f: at z = 0.25 the pixel is 0.75
    // red and 0.25 blue, or 0xBF0040.
    const uint32_t want = Pack({1, f, 0, 1 - f});
    EXPECT_TRUE(Near(At(32, 32), want, 3)) << "z " << c.z << " got " << std::hex << At(32, 32);
  }
}

// --- Texture stages. ----------------------------------------------------------------------------

struct StageCase {
  const char* name;
  DWORD op, arg1, arg2;
  // Receives texture, diffuse and texture factor as fractions. It is a plain function pointer, so
  // the lambdas in the table cannot capture anything and must work from these arguments. The alpha
  // they return carries no meaning: several put 0 there.
  F4 (*expect)(F4 t, F4 d, F4 f);
};

// Stage results saturate to 0..1. Adding the test's texture and diffuse colours, blue 0x40 + 0x60
// stays 0xA0, while red 0xC0 + 0xFF is cut to 1.
F4 Clamp4(F4 c) { return {std::clamp(c.a, 0.f, 1.f), std::clamp(c.r, 0.f, 1.f), std::clamp(c.g, 0.f, 1.f), std::clamp(c.b, 0.f, 1.f)}; }

TEST_F(GLDeviceTest, ColourOperationsOfOneStage) {
  // The three alphas differ so that the blend operations can be told apart: blending by the
  // texture's, the diffuse colour's or the factor's alpha gives a blue of 0x48, 0x50 or 0x58.
  const D3DCOLOR tex = 0xC0C08040, dif = 0x80FF8060, fac = 0x40204080;
  const StageCase cases[] = {
      {"MODULATE", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](F4 t, F4 d, F4) { return F4{0, t.r * d.r, t.g * d.g, t.b * d.b}; }},
      {"MODULATE2X", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](F4 t, F4 d, F4) { return Clamp4({0, 2 * t.r * d.r, 2 * t.g * d.g, 2 * t.b * d.b}); }},
      {"ADD", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](F4 t, F4 d, F4) { return Clamp4({0, t.r + d.r, t.g + d.g, t.b + d.b}); }},
      {"ADDSIGNED", D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](F4 t, F4 d, F4) { return Clamp4({0, t.r + d.r - .5f, t.g + d.g - .5f, t.b + d.b - .5f}); }},
      {"SUBTRACT", D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](F4 t, F4 d, F4) { return Clamp4({0, t.r - d.r, t.g - d.g, t.b - d.b}); }},
      {"ADDSMOOTH", D3DTOP_ADDSMOOTH, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](F4 t, F4 d, F4) { return Clamp4({0, t.r + d.r - t.r * d.r, t.g + d.g - t.g * d.g, t.b + d.b - t.b * d.b}); }},
      {"SELECTARG1 TFACTOR", D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, [](F4, F4, F4 f) { return f; }},
      {"SELECTARG2 DIFFUSE", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](F4, F4 d, F4) { return d; }},
      {"BLENDTEXTUREALPHA", D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](F4 t, F4 d, F4) { return F4{0, t.r * t.a + d.r * (1 - t.a), t.g * t.a + d.g * (1 - t.a), t.b * t.a + d.b * (1 - t.a)}; }},
      {"BLENDDIFFUSEALPHA", D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](F4 t, F4 d, F4) { return F4{0, t.r * d.a + d.r * (1 - d.a), t.g * d.a + d.g * (1 - d.a), t.b * d.a + d.b * (1 - d.a)}; }},
      {"MODULATEALPHA_ADDCOLOR", D3DTOP_MODULATEALPHA_ADDCOLOR, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](F4 t, F4 d, F4) { return Clamp4({0, t.r + t.a * d.r, t.g + t.a * d.g, t.b + t.a * d.b}); }},
      {"DOTPRODUCT3", D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](F4 t, F4 d, F4) {
         // Both arguments are expanded from 0..1 to -1..1 before the dot product. That is 2 * (x -
         // 0.5) on either side, hence the factor 4. Here the sum is about 0.157, times 4 is 0.629,
         // so all three channels read 0xA0.
         const float v = std::clamp(4 * ((t.r - .5f) * (d.r - .5f) + (t.g - .5f) * (d.g - .5f) + (t.b - .5f) * (d.b - .5f)), 0.f, 1.f);
         return F4{0, v, v, v}; }},
      {"MODULATE of the complement", D3DTOP_MODULATE, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, [](F4 t, F4 d, F4) { return F4{0, (1 - t.r) * d.r, (1 - t.g) * d.g, (1 - t.b) * d.b}; }},
      {"SELECTARG1 of the replicated alpha", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE, [](F4 t, F4, F4) { return F4{0, t.a, t.a, t.a}; }},
      {"MODULATE4X", D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](F4 t, F4 d, F4) { return Clamp4({0, 4 * t.r * d.r, 4 * t.g * d.g, 4 * t.b * d.b}); }},
      {"ADDSIGNED2X", D3DTOP_ADDSIGNED2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](F4 t, F4 d, F4) { return Clamp4({0, 2 * (t.r + d.r - .5f), 2 * (t.g + d.g - .5f), 2 * (t.b + d.b - .5f)}); }},
      {"BLENDFACTORALPHA", D3DTOP_BLENDFACTORALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](F4 t, F4 d, F4 f) { return F4{0, t.r * f.a + d.r * (1 - f.a), t.g * f.a + d.g * (1 - f.a), t.b * f.a + d.b * (1 - f.a)}; }},
      {"MODULATEINVALPHA_ADDCOLOR", D3DTOP_MODULATEINVALPHA_ADDCOLOR, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](F4 t, F4 d, F4) { return Clamp4({0, t.r + (1 - t.a) * d.r, t.g + (1 - t.a) * d.g, t.b + (1 - t.a) * d.b}); }},
      {"MULTIPLYADD with the factor as third argument", D3DTOP_MULTIPLYADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](F4 t, F4 d, F4 f) { return Clamp4({0, f.r + t.r * d.r, f.g + t.g * d.g, f.b + t.b * d.b}); }},
      {"LERP by the factor", D3DTOP_LERP, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](F4 t, F4 d, F4 f) { return F4{0, f.r * t.r + (1 - f.r) * d.r, f.g * t.g + (1 - f.g) * d.g, f.b * t.b + (1 - f.b) * d.b}; }},
  };
  // The four texels are equal, so neither the coordinates nor the filter can influence the result.
  IDirect3DTexture8* t = Texture(2, 2, D3DFMT_A8R8G8B8, std::vector<uint32_t>(4, tex));
  dev->SetTexture(0, t);
  dev->SetRenderState(D3DRS_TEXTUREFACTOR, fac);
  dev->SetTextureStageState(0, D3DTSS_COLORARG0, D3DTA_TFACTOR);  // the third argument of MULTIPLYADD and LERP
  for (const StageCase& c : cases) {
    dev->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    Textured_Quad(dif);
    const uint32_t want = Pack(c.expect(Unpack(tex), Unpack(dif), Unpack(fac)));
    EXPECT_TRUE(Near(At(32, 32), want, 2)) << c.name << " got " << std::hex << At(32, 32) << " want " << want;
  }
}

TEST_F(GLDeviceTest, AlphaOperationsAndSecondStage) {
  // Stage 0 passes the diffuse colour on with alpha 0.753. Stage 1 mixes white over it by that
  // alpha and multiplies the alphas, 0x40 * 0xC0 / 0xFF = 0x30, so the expected pixel is
  // 0x30C8D0E0.
  const D3DCOLOR tex = 0x40FFFFFF, dif = 0xC0204080;
  // This grey is bound to stage 0 but not selected there; it would show up if the stage read its
  // texture anyway.
  IDirect3DTexture8* t0 = Texture(2, 2, D3DFMT_A8R8G8B8, std::vector<uint32_t>(4, 0xFF808080));
  IDirect3DTexture8* t1 = Texture(2, 2, D3DFMT_A8R8G8B8, std::vector<uint32_t>(4, tex));
  dev->SetTexture(0, t0);
  dev->SetTexture(1, t1);
  // Stage 0: the diffuse colour and alpha; stage 1: the texture blended over it by the current
  // alpha, alpha modulated.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  // The weight is the alpha that comes out of stage 0, not the alpha of stage 1's own texture:
  // argument 1 times alpha plus argument 2 times (1 - alpha).
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_BLENDCURRENTALPHA);
  dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  dev->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
  // Stage 1 reads coordinate set 1 by default; this makes it share set 0 with the first stage.
  dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  Textured_Quad(dif);
  const F4 d = Unpack(dif), x = Unpack(tex);
  const uint32_t want = Pack({x.a * d.a, x.r * d.a + d.r * (1 - d.a), x.g * d.a + d.g * (1 - d.a), x.b * d.a + d.b * (1 - d.a)});
  EXPECT_TRUE(Near(At(32, 32), want, 2, true)) << std::hex << At(32, 32) << " want " << want;
  // A disabled stage 1 ends the cascade: stage 0 alone.
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  Textured_Quad(dif);
  // The alpha operation of stage 1 is still set to MODULATE, but disabling the colour operation
  // must stop it as well. The pixel therefore keeps the diffuse alpha 0xC0 and does not drop to
  // 0x30.
  EXPECT_TRUE(Near(At(32, 32), dif, 1, true));
}

// --- Texture coordinates: indices, generators and matrices. --------------------------------------

class TexCoordTest : public GLDeviceTest {
 protected:
  // The base set-up has to come first, since the texture and the stage state below need its
  // device.
  void SetUp() override {
    GLDeviceTest::SetUp();
    // 2 x 2: red, green / blue, white.
    quad = Texture(2, 2, D3DFMT_A8R8G8B8, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    dev->SetTexture(0, quad);
    // Shows the texel unmodified. The tests can then look for one of four pure colours, and a
    // coordinate only has to fall in the right half of each axis.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  }
  IDirect3DTexture8* quad = nullptr;
};

TEST_F(TexCoordTest, CoordinateIndexPicksTheSet) {
  // Set 0 runs 0..1, set 1 is fixed in the white texel.
  const VtxNCT2 v[4] = {{-1, 1, .5f, 0, 0, -1, ~0u, 0, 0, .75f, .75f}, {1, 1, .5f, 0, 0, -1, ~0u, 1, 0, .75f, .75f},
                        {-1, -1, .5f, 0, 0, -1, ~0u, 0, 1, .75f, .75f}, {1, -1, .5f, 0, 0, -1, ~0u, 1, 1, .75f, .75f}};
  dev->SetVertexShader(0x252);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VtxNCT2));
  EXPECT_TRUE(Near(At(10, 10), 0xFF0000, 0));
  EXPECT_TRUE(Near(At(50, 10), 0x00FF00, 0));
  EXPECT_TRUE(Near(At(10, 50), 0x0000FF, 0));
  // Set 1 is (0.75, 0.75) at each vertex, so the top left pixel changes from red to white only if
  // the stage really switched sets.
  dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VtxNCT2));
  EXPECT_TRUE(Near(At(10, 10), 0xFFFFFF, 0));
}

TEST_F(TexCoordTest, Count2MatrixOffsetsCoordinates) {
  D3DMATRIX m = Identity();
  m._31 = 0.5f;  // coordinate pairs enter as (u, v, 1, 0): the third row is the offset
  dev->SetTransform(D3DTS_TEXTURE0, &m);
  // The matrix takes effect through this flag; by default a stage leaves its coordinates
  // untransformed.
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  Textured_Quad();
  EXPECT_TRUE(Near(At(10, 10), 0x00FF00, 0));  // u 0.16 + 0.5 -> right column
  EXPECT_TRUE(Near(At(50, 10), 0xFF0000, 0));  // u 0.78 + 0.5 wraps to 0.28
}

TEST_F(TexCoordTest, CameraSpaceNormalThroughMatrix) {
  D3DMATRIX m{};
  // Maps a normal to u = 0.5 * nx + 0.5 and v = 0.5 - 0.5 * ny. The normal (0.5, 0.5) becomes
  // (0.75, 0.25), the green texel at the top right; the sign on y is needed because v runs
  // downwards.
  m._11 = 0.5f;
  m._22 = -0.5f;
  m._41 = 0.5f;  // camera-space vectors enter as (x, y, z, 1): the fourth row is the offset
  m._42 = 0.5f;
  dev->SetTransform(D3DTS_TEXTURE0, &m);
  dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  struct Case {
    float nx, ny;
    uint32_t want;
  } cases[] = {{0.5f, 0.5f, 0x00FF00}, {-0.5f, -0.5f, 0x0000FF}, {0.5f, -0.5f, 0xFFFFFF}, {-0.5f, 0.5f, 0xFF0000}};
  for (const Case& c : cases) {
    // Completes the normal to unit length, so that normalising it would not shift the coordinates.
    // With 0.5 and 0.5 it is -0.707, and the minus sign turns it towards the viewer.
    const float nz = -std::sqrt(1 - c.nx * c.nx - c.ny * c.ny);
    // The vertices' own coordinates are 0, which is the red texel. The three cases that expect
    // another colour would fail if the generated coordinates were ignored.
    const VtxNCT2 v[4] = {{-1, 1, .5f, c.nx, c.ny, nz, ~0u, 0, 0, 0, 0}, {1, 1, .5f, c.nx, c.ny, nz, ~0u, 0, 0, 0, 0},
                          {-1, -1, .5f, c.nx, c.ny, nz, ~0u, 0, 0, 0, 0}, {1, -1, .5f, c.nx, c.ny, nz, ~0u, 0, 0, 0, 0}};
    dev->SetVertexShader(0x252);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VtxNCT2));
    EXPECT_TRUE(Near(At(32, 32), c.want, 0)) << c.nx << "," << c.ny << " got " << std::hex << At(32, 32);
  }
}

TEST_F(TexCoordTest, ProjectedCameraSpacePosition) {
  // (x, y, z, 1) -> (0.5x + 0.5z, -0.5y + 0.5z, z), divided by the third: screen-space mapping.
  D3DMATRIX m{};
  m._11 = 0.5f;
  m._31 = 0.5f;
  m._22 = -0.5f;
  m._32 = 0.5f;
  m._33 = 1.0f;
  dev->SetTransform(D3DTS_TEXTURE0, &m);
  dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
  // PROJECTED divides by the last of the three coordinates. For x = 0.25, y = 0.25, z = 0.5 the
  // matrix gives (0.375, 0.125, 0.5), and the division gives (0.75, 0.25).
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
  Full(0xFFFFFFFF, 0.5f);  // camera z 0.5: u = x + 0.5, v = 0.5 - y
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  auto px = Read();
  EXPECT_TRUE(Near(px[24 * kW + 40], 0x00FF00, 0));  // x 0.27, y 0.27 -> (0.77, 0.23)
  EXPECT_TRUE(Near(px[40 * kW + 24], 0x0000FF, 0));  // x -0.23, y -0.27 -> (0.27, 0.77)
}

TEST_F(TexCoordTest, CameraSpaceReflectionVector) {
  // The same mapping as for normals: u = 0.5 * x + 0.5 and v = 0.5 - 0.5 * y, applied here to the
  // reflected vector E - 2 * (E.N) * N.
  D3DMATRIX m{};
  m._11 = 0.5f;
  m._22 = -0.5f;
  m._41 = 0.5f;
  m._42 = 0.5f;
  dev->SetTransform(D3DTS_TEXTURE0, &m);
  dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  // Eye direction (0, 0, 1) at the centre, normal (0.48, -0.36, -0.8): R = (0.768, -0.576, -0.28)
  // -> (0.88, 0.79): the white texel.
  const float s = 0.05f;
  // The quad is small because the eye direction changes with the position. Near the middle it
  // stays close to the (0, 0, 1) for which the expected texel was worked out.
  const VtxNCT2 v[4] = {{-s, s, .5f, .48f, -.36f, -.8f, ~0u, 0, 0, 0, 0}, {s, s, .5f, .48f, -.36f, -.8f, ~0u, 0, 0, 0, 0},
                        {-s, -s, .5f, .48f, -.36f, -.8f, ~0u, 0, 0, 0, 0}, {s, -s, .5f, .48f, -.36f, -.8f, ~0u, 0, 0, 0, 0}};
  dev->SetVertexShader(0x252);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VtxNCT2));
  EXPECT_TRUE(Near(At(32, 32), 0xFFFFFF, 0)) << std::hex << At(32, 32);
}

TEST_F(GLDeviceTest, CubeTextureSampledByTheNormal) {
  IDirect3DCubeTexture8* cube = nullptr;
  ASSERT_EQ(dev->CreateCubeTexture(4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
  owned.push_back(cube);
  // Colours, faces and the normals further down share one order: +X, -X, +Y, -Y, +Z, -Z. Changing
  // one of the lists means changing the others.
  const D3DCOLOR face_colour[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
  for (UINT f = 0; f < 6; ++f) {
    D3DLOCKED_RECT lr;
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(f), 0, &lr, nullptr, 0), D3D_OK);
    // Pitch counts bytes and may be larger than four texels, so the row is found on a byte pointer
    // before the cast to 32-bit texels.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = face_colour[f];
    ASSERT_EQ(cube->UnlockRect(D3DCUBEMAP_FACES(f), 0), D3D_OK);
  }
  dev->SetTexture(0, cube);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // A cube lookup uses all three components of the generated normal as its direction, so no
  // texture matrix is needed.
  dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
  // The normal (0, 0, 1) points away from the viewer, yet its quad is still drawn: culling looks
  // at the winding of the corners, which is the same for each face.
  const float normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int f = 0; f < 6; ++f) {
    const float* n = normals[f];
    const VtxNCT2 v[4] = {{-1, 1, .5f, n[0], n[1], n[2], ~0u, 0, 0, 0, 0}, {1, 1, .5f, n[0], n[1], n[2], ~0u, 0, 0, 0, 0},
                          {-1, -1, .5f, n[0], n[1], n[2], ~0u, 0, 0, 0, 0}, {1, -1, .5f, n[0], n[1], n[2], ~0u, 0, 0, 0, 0}};
    dev->SetVertexShader(0x252);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VtxNCT2));
    EXPECT_TRUE(Near(At(32, 32), face_colour[f], 0)) << "face " << f << " got " << std::hex << At(32, 32);
  }
}

// --- Buffers: indexed and non-indexed lists and strips from vertex buffers. ---------------------

TEST_F(GLDeviceTest, IndexedAndPlainDrawsFromBuffers) {
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(8 * sizeof(VtxC), D3DUSAGE_WRITEONLY, 0x42, D3DPOOL_MANAGED, &vb), D3D_OK);
  ASSERT_EQ(dev->CreateIndexBuffer(12 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  owned.push_back(vb);
  owned.push_back(ib);
  BYTE* p = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
  // Vertices 0..3: left half (red); 4..7: right half (green).
  const VtxC v[8] = {{-1, 1, .5f, 0xFFFF0000}, {0, 1, .5f, 0xFFFF0000}, {-1, -1, .5f, 0xFFFF0000}, {0, -1, .5f, 0xFFFF0000},
                     {0, 1, .5f, 0xFF00FF00},  {1, 1, .5f, 0xFF00FF00}, {0, -1, .5f, 0xFF00FF00},  {1, -1, .5f, 0xFF00FF00}};
  std::memcpy(p, v, sizeof(v));
  ASSERT_EQ(vb->Unlock(), D3D_OK);
  ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
  // Two triangles, 0-1-2 and 2-1-3, both clockwise, make up one half of the target. The buffer has
  // room for 12 indices, but only these six are filled in.
  const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(p, idx, sizeof(idx));
  ASSERT_EQ(ib->Unlock(), D3D_OK);
  dev->SetVertexShader(0x42);
  dev->SetStreamSource(0, vb, sizeof(VtxC));
  dev->SetIndices(ib, 4);  // base vertex 4: the same indices name the green half
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
  EXPECT_TRUE(Near(At(50, 32), 0x00FF00, 0));
  // Black on the left shows that the base vertex was applied: without it the indices would name
  // vertices 0..3 and paint the red half.
  EXPECT_TRUE(Near(At(10, 32), 0x000000, 0));
  // The base vertex belongs to indexed draws only. This strip starts at vertex 0 although 4 is
  // still set, and so draws the red half.
  ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  EXPECT_TRUE(Near(At(10, 32), 0xFF0000, 0));
  // An index past the buffer's vertices is refused before anything is drawn.
  dev->SetIndices(ib, 5);
  // The largest index is 3, and 5 + 3 = 8 lies just past the last vertex, 7.
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);
  // A strip of two triangles needs four vertices, here 6..9, but the buffer ends at 7.
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 6, 2), D3DERR_INVALIDCALL);
  // Four triangles need 12 indices; starting at 4 they would run to index 15 in a buffer that ends
  // at 11.
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 4, 4), D3DERR_INVALIDCALL);
}

TEST_F(GLDeviceTest, DiscardAndNoOverwriteLocksUploadTheirRanges) {
  IDirect3DVertexBuffer8* vb = nullptr;
  // The discard and no-overwrite lock flags are meant for buffers created as dynamic.
  ASSERT_EQ(dev->CreateVertexBuffer(8 * sizeof(VtxC), D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0x42, D3DPOOL_DEFAULT, &vb),
            D3D_OK);
  owned.push_back(vb);
  // Writes a full-size quad of one colour into four vertices starting at first. The lambda returns
  // nothing because ASSERT_EQ needs that, and a failed assertion leaves only the lambda, not the
  // test.
  auto fill = [&](UINT first, D3DCOLOR c, DWORD flags) {
    BYTE* p = nullptr;
    // Lock takes its offset and size in bytes, and the returned pointer already stands at the
    // offset.
    ASSERT_EQ(vb->Lock(first * sizeof(VtxC), 4 * sizeof(VtxC), &p, flags), D3D_OK);
    const VtxC v[4] = {{-1, 1, .5f, c}, {1, 1, .5f, c}, {-1, -1, .5f, c}, {1, -1, .5f, c}};
    std::memcpy(p, v, sizeof(v));
    ASSERT_EQ(vb->Unlock(), D3D_OK);
  };
  dev->SetVertexShader(0x42);
  dev->SetStreamSource(0, vb, sizeof(VtxC));
  fill(0, 0xFFFF0000, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK);
  dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  EXPECT_TRUE(Near(At(32, 32), 0xFF0000, 0));
  // NOOVERWRITE promises not to touch data that earlier draws may still be reading, which holds
  // because vertices 4..7 have not been used yet.
  fill(4, 0xFF00FF00, D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK);
  dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2);
  // Green appears only if the upload went to the locked range: the first half of the buffer still
  // holds the red quad.
  EXPECT_TRUE(Near(At(32, 32), 0x00FF00, 0));
  // Discarding gives up the old contents, so the vertices drawn next must be written again, as
  // they are here.
  fill(0, 0xFF0000FF, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK);
  dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  EXPECT_TRUE(Near(At(32, 32), 0x0000FF, 0));
}

TEST_F(GLDeviceTest, ThirtyTwoBitIndicesAndIndexedUserMemory) {
  const VtxC v[4] = {{-1, 1, .5f, 0xFFFF0000}, {1, 1, .5f, 0xFFFF0000}, {-1, -1, .5f, 0xFFFF0000}, {1, -1, .5f, 0xFFFF0000}};
  const uint32_t idx32[6] = {0, 1, 2, 2, 1, 3};
  const uint16_t idx16[6] = {0, 1, 2, 2, 1, 3};
  dev->SetVertexShader(0x42);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  // Vertices and indices come straight from the caller's arrays, with no buffer bound.
  ASSERT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, idx16, D3DFMT_INDEX16, v, sizeof(VtxC)), D3D_OK);
  EXPECT_TRUE(Near(At(32, 32), 0xFF0000, 0));
  // An index outside the vertices handed over is refused.
  EXPECT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 2, idx16, D3DFMT_INDEX16, v, sizeof(VtxC)),
            D3DERR_INVALIDCALL);
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(sizeof(v), 0, 0x42, D3DPOOL_MANAGED, &vb), D3D_OK);
  ASSERT_EQ(dev->CreateIndexBuffer(sizeof(idx32), 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib), D3D_OK);
  owned.push_back(vb);
  owned.push_back(ib);
  BYTE* p = nullptr;
  vb->Lock(0, 0, &p, 0);
  for (int i = 0; i < 4; ++i) {
    // The buffer gets a green copy of the red vertices, so that the last check cannot pass on the
    // pixels left by the first draw.
    VtxC g = v[i];
    g.c = 0xFF00FF00;
    std::memcpy(p + i * sizeof(VtxC), &g, sizeof(g));
  }
  vb->Unlock();
  ib->Lock(0, 0, &p, 0);
  std::memcpy(p, idx32, sizeof(idx32));
  ib->Unlock();
  // In Direct3D a draw from user memory resets stream 0 and the index buffer, so both are bound
  // after it.
  dev->SetStreamSource(0, vb, sizeof(VtxC));
  dev->SetIndices(ib, 0);
  ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
  EXPECT_TRUE(Near(At(32, 32), 0x00FF00, 0));
}

TEST_F(GLDeviceTest, ExponentialFogModes) {
  dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
  dev->SetRenderState(D3DRS_FOGCOLOR, 0x00000000);
  dev->SetRenderState(D3DRS_FOGDENSITY, FBits(2.0f));
  for (DWORD mode : {DWORD(D3DFOG_EXP), DWORD(D3DFOG_EXP2)}) {
    dev->SetRenderState(D3DRS_FOGVERTEXMODE, mode);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    Full(0xFFFFFFFF, 0.25f);  // camera depth 0.25: density x depth = 0.5
    // EXP is e to the minus (density * depth), EXP2 squares that product first: e^-0.5 = 0.607 and
    // e^-0.25 = 0.779. White fading into black fog leaves a grey of that level, 0x9B or 0xC7.
    const float f = mode == D3DFOG_EXP ? std::exp(-0.5f) : std::exp(-0.25f);
    EXPECT_TRUE(Near(At(32, 32), Pack({1, f, f, f}), 3)) << "mode " << mode << " got " << std::hex << At(32, 32);
  }
}

TEST_F(GLDeviceTest, FlatShadingTakesTheFirstVertex) {
  dev->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  // The three corners differ in colour, so the pixel names the vertex that was used. Direct3D
  // takes the first one, red; OpenGL's default is the last one, which would give blue.
  const VtxC v[3] = {{-1, 1, .5f, 0xFFFF0000}, {1, 1, .5f, 0xFF00FF00}, {-1, -1, .5f, 0xFF0000FF}};
  dev->SetVertexShader(0x42);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(VtxC));
  EXPECT_TRUE(Near(At(20, 20), 0xFF0000, 0));
}

}  // namespace
}  // namespace d3d8_test
