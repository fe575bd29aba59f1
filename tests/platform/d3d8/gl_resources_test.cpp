// Formats, locks and surface operations through the OpenGL backend.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <cstring>
#include <set>
#include <thread>

#include "d3d8_test_util.h"
#include "platform/d3d8/d3d8_formats.h"

namespace d3d8_test {
namespace {

using plat::d3d8::Convert_To_ARGB;
using plat::d3d8::Decode_DXT;

// Draws a texture over the whole target with point sampling, colour and alpha of the texture.
void Show(IDirect3DDevice8* dev, IDirect3DBaseTexture8* t) {
  // This only binds the texture and sets stage 0; the caller must draw afterwards, as the tests do
  // with Textured_Quad(). The states stay set on the device for later draws.
  dev->SetTexture(0, t);
  // Stage 0 multiplies the texture by the diffuse colour by default. Selecting the first argument
  // keeps the vertex colour out, so the pixels can be compared with the texels themselves.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  // Point sampling gives whole texels. A linear filter would blend neighbours, and a pixel could
  // then match no single texel.
  dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
}

TEST_F(GLDeviceTest, TextureFormatsSampleAsTheirPixels) {
  // Four texels of distinct colour and alpha; what the card samples must equal what the CPU reads
  // from the stored bytes (the 16-bit formats lose precision on the way in, not on the way out).
  const std::vector<uint32_t> src = {0xFF20C040, 0x80FF8000, 0x40102030, 0x00FFFFFF};
  const D3DFORMAT formats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                               D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8,     D3DFMT_L8, D3DFMT_A8L8};
  for (D3DFORMAT f : formats) {
    // The helper converts the ARGB source into format f, so src itself is not what the test
    // compares with: R5G6B5, for example, keeps no alpha and fewer bits per channel.
    IDirect3DTexture8* t = Texture(2, 2, f, src);
    ASSERT_NE(t, nullptr);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t want[4];
    // The expected values come from the bytes that were really stored, expanded with the row pitch
    // the lock reported. This must happen before UnlockRect, while pBits is still valid.
    ASSERT_TRUE(Convert_To_ARGB(f, static_cast<uint8_t*>(lr.pBits), UINT(lr.Pitch), 2, 2, want));
    t->UnlockRect(0);
    Show(dev, t);
    Textured_Quad();
    auto px = Read();
    // The 2 x 2 texture stretched over the target gives texels 32 pixels wide, so 16 and 48 fall
    // in the middle of each half, away from the edges. The order matches src: the top row first,
    // left to right.
    const uint32_t got[4] = {px[16 * kW + 16], px[16 * kW + 48], px[48 * kW + 16], px[48 * kW + 48]};
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(Near(got[i], want[i], 1, true)) << "format " << f << " texel " << i << " got " << std::hex << got[i]
                                                  << " want " << want[i];
  }
}

// A 4 x 4 DXT image: one block.
std::vector<uint8_t> Dxt_Block(D3DFORMAT f) {
  std::vector<uint8_t> b;
  if (f == D3DFMT_DXT3) {
    // The high nibble is i and the low nibble 15 - i, which gives 0x0F, 0x1E, 0x2D up to 0x78. Two
    // texels share a byte, so the sixteen texels take the sixteen different 4-bit alphas once
    // each.
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(0x10 * i + 0x0F - i));  // explicit 4-bit alphas
  } else if (f == D3DFMT_DXT5) {
    // The first endpoint is greater than the second, which selects the mode with six interpolated
    // alphas. The other six bytes hold sixteen 3-bit indices.
    const uint8_t a[8] = {255, 0, 0x88, 0xC6, 0xFA, 0x05, 0x39, 0x77};  // endpoints and 3-bit indices
    b.insert(b.end(), a, a + 8);
  }
  // The endpoints are little-endian: 0xF800, then 0x001F. The first is the greater, so DXT1 uses
  // four opaque colours. Each index byte is one row, lowest two bits first: 0xE4 is 0, 1, 2, 3;
  // 0x1B is 3, 2, 1, 0; 0x4E is 2, 3, 0, 1; 0xB1 is 1, 0, 3, 2.
  const uint8_t c[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x1B, 0x4E, 0xB1};  // red / blue, mixed indices
  // The colour half comes after the alpha half in DXT3 and DXT5, so those blocks are 16 bytes
  // long; DXT1 has the colour half alone, 8 bytes.
  b.insert(b.end(), c, c + 8);
  return b;
}

TEST(Dxt, DecodesEndpointsAndInterpolants) {
  // Red 0xF800 and blue 0x001F; indices 0, 1, 2, 3 in the first row.
  const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
  uint32_t px[16];
  // 0xE4 is 11 10 01 00 in binary and is read from the low end, so texels 0 to 3 take indices 0 to
  // 3. Two thirds of 255 is 170 (0xAA) and one third is 85 (0x55).
  Decode_DXT(D3DFMT_DXT1, block, sizeof(block), 4, 4, px);
  EXPECT_EQ(px[0], 0xFFFF0000u);  // index 0
  EXPECT_EQ(px[1], 0xFF0000FFu);  // index 1
  EXPECT_EQ(px[2], 0xFFAA0055u);  // two thirds red
  EXPECT_EQ(px[3], 0xFF5500AAu);  // two thirds blue
  // With the endpoints swapped (c0 <= c1) index 3 is transparent black.
  const uint8_t three[8] = {0x1F, 0x00, 0x00, 0xF8, 0xC0, 0, 0, 0};
  // The index byte 0xC0 sets only the top two bits, so texel 3 alone has index 3 and texels 0 to 2
  // have index 0.
  Decode_DXT(D3DFMT_DXT1, three, sizeof(three), 4, 4, px);
  EXPECT_EQ(px[3], 0x00000000u);
  // DXT5 alpha: 255 and 0 interpolate in sevenths, rounded: index 2 is 219, index 7 is 36.
  const uint8_t five[16] = {255, 0, 0x02 | (0x07 << 3), 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
  // The third byte is 0x02 | 0x38 = 0x3A: its low three bits give texel 0 index 2, the next three
  // give texel 1 index 7. Index 2 is 6 * 255 / 7 = 218.57, index 7 is 255 / 7 = 36.43.
  Decode_DXT(D3DFMT_DXT5, five, sizeof(five), 4, 4, px);
  EXPECT_EQ(px[0] >> 24, 219u);
  EXPECT_EQ(px[1] >> 24, 36u);
  // A short input decodes the missing blocks as transparent black instead of reading past it.
  Decode_DXT(D3DFMT_DXT5, five, 8, 4, 4, px);
  // Eight bytes are only half a DXT5 block, so no whole block is there. The call before left
  // opaque red in this texel, so a zero shows that the decoder wrote the output and did not just
  // leave it alone.
  EXPECT_EQ(px[5], 0u);
}

// The same blocks are checked on both upload paths, as compressed data and decoded on the CPU
// first. Both are compared with Decode_DXT, whose own values the test above pins down.
TEST_F(GLDeviceTest, DxtTexturesMatchTheDecoderWithAndWithoutTheCard) {
  for (bool cpu : {false, true}) {
    // The switch is set before the textures of this pass are created, so creation and upload both
    // run under it.
    plat::d3d8::Force_CPU_DXT_Decode(cpu);
    for (D3DFORMAT f : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
      IDirect3DTexture8* t = nullptr;
      ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, f, D3DPOOL_MANAGED, &t), D3D_OK);
      // The texture goes into the fixture's list and is not released here; a Release in this test
      // as well would be one too many.
      owned.push_back(t);
      const std::vector<uint8_t> block = Dxt_Block(f);
      D3DLOCKED_RECT lr;
      ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
      // The pitch of a compressed level counts a row of blocks, not of pixels: 8 bytes for DXT1,
      // 16 for the others at this width. As the image is one block high, a single memcpy fills it.
      ASSERT_EQ(size_t(lr.Pitch), block.size());  // one row of blocks
      std::memcpy(lr.pBits, block.data(), block.size());
      ASSERT_EQ(t->UnlockRect(0), D3D_OK);
      uint32_t want[16];
      Decode_DXT(f, block.data(), block.size(), 4, 4, want);
      Show(dev, t);
      Textured_Quad();
      auto px = Read();
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          // Each texel covers 16 x 16 pixels and is read near its middle: texel (3, 1) is the
          // pixel at column 56, row 24.
          const uint32_t got = px[size_t(y * 16 + 8) * kW + x * 16 + 8];
          // The tolerance of 8 leaves room for cards that round the interpolated colours
          // differently from the CPU decoder. Alpha is compared too, as DXT3 and DXT5 differ from
          // DXT1 mainly there.
          EXPECT_TRUE(Near(got, want[y * 4 + x], 8, true))
              << "format " << f << " cpu " << cpu << " texel " << x << "," << y << " got " << std::hex << got
              << " want " << want[y * 4 + x];
        }
    }
  }
  // The switch is not part of the device, so a new device would not reset it. It has to be put
  // back for the tests that run later.
  plat::d3d8::Force_CPU_DXT_Decode(false);
}

TEST_F(GLDeviceTest, RenderTargetTexturesReadBackThroughLocks) {
  const D3DFORMAT formats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4};
  IDirect3DSurface8* back = nullptr;
  // This call adds a reference. The surface is kept to switch back to after each format and is
  // released once, after the loop.
  ASSERT_EQ(dev->GetRenderTarget(&back), D3D_OK);
  for (D3DFORMAT f : formats) {
    IDirect3DTexture8* rt = nullptr;
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, f, D3DPOOL_DEFAULT, &rt), D3D_OK);
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(rt->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(dev->SetRenderTarget(level, nullptr), D3D_OK);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
    D3DVIEWPORT8 vp;
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 16u);  // a new target resets the viewport
    // In clip space y runs upwards, so 0 to 1 is the upper half of the target, which is rows 0 to
    // 7 of the locked image.
    Quad(-1, 0, 1, 1, 0.5f, 0xFFF08040);  // top half
    D3DLOCKED_RECT lr;
    ASSERT_EQ(level->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<uint32_t> px(256);
    ASSERT_TRUE(Convert_To_ARGB(f, static_cast<uint8_t*>(lr.pBits), UINT(lr.Pitch), 16, 16, px.data()));
    level->UnlockRect();
    // The tolerance follows the step of the coarsest channel: four bits step by 255 / 15 = 17,
    // five bits by 255 / 31, a little over 8. The 8-bit formats need only 1 for rounding.
    const int tol = (f == D3DFMT_A4R4G4B4) ? 17 : (f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8) ? 1 : 8;
    // Row 2 lies in the quad and row 12 below it. Checking both shows that the clear and the draw
    // arrived, and that the rows are not upside down.
    EXPECT_TRUE(Near(px[2 * 16 + 3], 0xF08040, tol)) << "format " << f << std::hex << " " << px[2 * 16 + 3];
    EXPECT_TRUE(Near(px[12 * 16 + 3], 0x102030, tol)) << "format " << f << std::hex << " " << px[12 * 16 + 3];
    // The texture then samples what was rendered.
    dev->SetRenderTarget(back, nullptr);
    // The back buffer is the target again by now. In OpenGL, sampling a texture while drawing into
    // it gives undefined results, so the order matters.
    Show(dev, rt);
    Textured_Quad();
    EXPECT_TRUE(Near(At(32, 8), 0xF08040, tol));
    // Unbound before the releases, so that the device no longer refers to the texture when the
    // test gives up its own references.
    dev->SetTexture(0, nullptr);
    level->Release();
    rt->Release();
  }
  back->Release();
}

TEST_F(GLDeviceTest, DepthTexturesTakeDepthAndSampleIt) {
  // A projector's pair: a colour render-target texture and a depth texture of the same size, bound
  // through their level surfaces; what the depth test keeps, and the depth written, read back.
  IDirect3DSurface8 *back = nullptr, *back_depth = nullptr;
  ASSERT_EQ(dev->GetRenderTarget(&back), D3D_OK);
  // Both surfaces are fetched, as the loop replaces target and depth together and must put both
  // back.
  ASSERT_EQ(dev->GetDepthStencilSurface(&back_depth), D3D_OK);
  for (D3DFORMAT f : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8}) {
    IDirect3DTexture8 *color = nullptr, *depth = nullptr;
    ASSERT_EQ(dev->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &color), D3D_OK);
    ASSERT_EQ(dev->CreateTexture(32, 32, 1, D3DUSAGE_DEPTHSTENCIL, f, D3DPOOL_DEFAULT, &depth), D3D_OK);
    IDirect3DSurface8 *cs = nullptr, *ds = nullptr;
    ASSERT_EQ(color->GetSurfaceLevel(0, &cs), D3D_OK);
    ASSERT_EQ(depth->GetSurfaceLevel(0, &ds), D3D_OK);
    ASSERT_EQ(dev->SetRenderTarget(cs, ds), D3D_OK);
    dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    // Depth is cleared to the farthest value, 1.0, so the first quad passes LESSEQUAL wherever it
    // is drawn.
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    Quad(-1, -1, 0, 1, 0.25f, 0xFFFF0000);  // left half near
    // On the left 0.75 is compared with the stored 0.25 and fails, so red stays. On the right it
    // is compared with 1.0, passes, and writes its own depth.
    Quad(-1, -1, 1, 1, 0.75f, 0xFF00FF00);  // everything farther: only the right half shows it
    D3DLOCKED_RECT lr;
    ASSERT_EQ(cs->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Pitch is in bytes, so the row offset is added before the cast to pixels. Row 16 is the
    // middle of the 32; columns 8 and 24 lie in the left and right halves.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(lr.pBits) + 16 * lr.Pitch);
    EXPECT_TRUE(Near(row[8], 0xFF0000, 0)) << "format " << f << std::hex << " " << row[8];
    EXPECT_TRUE(Near(row[24], 0x00FF00, 0)) << "format " << f << std::hex << " " << row[24];
    cs->UnlockRect();
    // Sampled, the depth texture gives the stored depth as grey: 0.25 left, 0.75 right.
    ASSERT_EQ(dev->SetRenderTarget(back, back_depth), D3D_OK);
    // The sampled quad must cover the back buffer whatever its depth surface holds, so the depth
    // test is switched off for it.
    dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    Show(dev, depth);
    Textured_Quad();
    // 0.25 * 255 is 63.75, which rounds to 0x40, and 0.75 * 255 is 191.25, which rounds to 0xBF. A
    // tolerance of 2 covers the 16-bit depth format as well.
    EXPECT_TRUE(Near(At(16, 32), 0x404040, 2)) << "format " << f << std::hex << " " << At(16, 32);
    EXPECT_TRUE(Near(At(48, 32), 0xBFBFBF, 2)) << "format " << f << std::hex << " " << At(48, 32);
    dev->SetTexture(0, nullptr);
    cs->Release();
    ds->Release();
    color->Release();
    depth->Release();
  }
  back->Release();
  back_depth->Release();
}

// Names of the card objects that exist now, by kind (the device's context is current).
struct CardObjects {
  // Names are kept, not just counts, so a test can ask either for the very same objects or only
  // for equal numbers of them.
  std::set<GLuint> Textures, Buffers, Renderbuffers, Framebuffers;
};
CardObjects Live_Card_Objects() {
  CardObjects o;
  // Only names below 2048 are probed. The glIs calls answer for the current context, so another
  // context made current in between would make two snapshots incomparable.
  for (GLuint i = 1; i < 2048; ++i) {
    if (glIsTexture(i)) o.Textures.insert(i);
    if (glIsBuffer(i)) o.Buffers.insert(i);
    if (glIsRenderbuffer(i)) o.Renderbuffers.insert(i);
    if (glIsFramebuffer(i)) o.Framebuffers.insert(i);
  }
  return o;
}

TEST(GLSharedContext, DevicesWithoutAWindowTakeTurnsOnOneCleanContext) {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS pp = Windowed_Params(kW, kH, D3DFMT_X8R8G8B8, D3DFMT_D24S8);
  IDirect3DDevice8 *first = nullptr, *second = nullptr, *third = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &first), D3D_OK);
  // The context is current right after the device is created, so this is the moment to note it for
  // the comparisons below.
  const SDL_GLContext shared = SDL_GL_GetCurrentContext();
  // The snapshot already holds whatever creating a device makes. The third device is counted at
  // the same point of its life, so the numbers can be compared.
  const CardObjects fresh = Live_Card_Objects();
  // The first device leaves all it can behind: states, a bound texture and stream, vertex arrays in
  // use, and resources its caller still holds.
  const VtxCT v[4] = {{-1, 1, .5f, 0xFFFFFFFF, 0, 0}, {1, 1, .5f, 0xFFFFFFFF, 1, 0},
                      {-1, -1, .5f, 0xFFFFFFFF, 0, 1}, {1, -1, .5f, 0xFFFFFFFF, 1, 1}};
  IDirect3DTexture8* tex = nullptr;
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(first->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  ASSERT_EQ(first->CreateVertexBuffer(sizeof(v), 0, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
  BYTE* p = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
  std::memcpy(p, v, sizeof(v));
  vb->Unlock();
  first->SetTexture(0, tex);
  first->SetStreamSource(0, vb, sizeof(VtxCT));
  first->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  first->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // Zero for both blend factors turns each drawn pixel black, and the write mask 1 further down
  // lets only red through. If either state leaked, the third device could not show its colour at
  // the end.
  first->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  first->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  first->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  first->SetRenderState(D3DRS_COLORWRITEENABLE, 1);
  ASSERT_EQ(first->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  // While the first holds the shared context, another device gets one of its own.
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &second), D3D_OK);
  // The second device has just been created, so its context is the current one; it must differ
  // from the one the first device still holds.
  EXPECT_NE(SDL_GL_GetCurrentContext(), shared);
  EXPECT_EQ(second->Release(), 0u);
  // The count reaches zero while the test still holds the texture and the vertex buffer, so
  // resources do not keep their device alive here.
  EXPECT_EQ(first->Release(), 0u);
  // The next device takes the shared context over and finds it as new: nothing bound or enabled,
  // no object left of the first device.
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &third), D3D_OK);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), shared);
  // The card is asked directly, before the third device has set any state or drawn, since its own
  // calls could hide what the first one left.
  for (GLenum cap : {GL_BLEND, GL_STENCIL_TEST, GL_DEPTH_TEST, GL_CULL_FACE, GL_SCISSOR_TEST})
    EXPECT_FALSE(glIsEnabled(cap)) << std::hex << cap;
  for (GLuint i = 0; i < 16; ++i) {
    // Starting from 1 makes a failed query count as enabled, because OpenGL leaves the output
    // alone on an error.
    GLint on = 1;
    glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
    EXPECT_EQ(on, 0) << "array " << i;
  }
  const CardObjects now = Live_Card_Objects();
  // Only the sizes are compared here: the objects of the new device may carry other names than
  // those of the first.
  EXPECT_EQ(now.Textures.size(), fresh.Textures.size());
  EXPECT_EQ(now.Buffers.size(), fresh.Buffers.size());
  EXPECT_EQ(now.Renderbuffers.size(), fresh.Renderbuffers.size());
  EXPECT_EQ(now.Framebuffers.size(), fresh.Framebuffers.size());
  // This device does not come from the fixture, so the test sets what it needs itself. Lighting is
  // on by default and would replace the vertex colours.
  third->SetRenderState(D3DRS_LIGHTING, FALSE);
  third->SetRenderState(D3DRS_ZENABLE, FALSE);
  third->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  const VtxC q[4] = {{-1, 1, .5f, 0xFF30A050}, {1, 1, .5f, 0xFF30A050}, {-1, -1, .5f, 0xFF30A050},
                     {1, -1, .5f, 0xFF30A050}};
  third->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  ASSERT_EQ(third->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(VtxC)), D3D_OK);
  std::vector<uint32_t> px(kW * kH);
  ASSERT_TRUE(plat::d3d8::Read_Back_Buffer(third, px.data(), kW, kH));
  // The back buffer format has no alpha, so the top byte is masked off.
  EXPECT_EQ(px[32 * kW + 32] & 0xFFFFFF, 0x30A050u);
  EXPECT_EQ(third->Release(), 0u);
  // The first device is long gone at this point. Releasing a resource after its device must still
  // work and must not reach for card objects that no longer exist.
  tex->Release();
  vb->Release();
  d3d->Release();
}

TEST(GLSharedContext, ADeviceOnAnotherThreadTakesTheContextOver) {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS pp = Windowed_Params(kW, kH, D3DFMT_X8R8G8B8);
  IDirect3DDevice8* dev = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  // An OpenGL context can be current on only one thread at a time, so this release has to let go
  // of it here before the other thread can take it.
  EXPECT_EQ(dev->Release(), 0u);
  uint32_t pixel = 0;
  // Both results start with values that fail the checks, so a thread that stops early is noticed.
  // They are checked on the main thread after join, which also makes reading them there free of
  // races.
  HRESULT made = E_FAIL;
  std::thread other([&] {
    IDirect3DDevice8* d = nullptr;
    // CreateDevice takes the parameters through a non-const pointer and may fill them in, so the
    // thread works on its own copy.
    D3DPRESENT_PARAMETERS p = pp;
    made = d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &d);
    if (FAILED(made)) return;
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00C08040, 1.0f, 0);
    std::vector<uint32_t> px(kW * kH);
    if (plat::d3d8::Read_Back_Buffer(d, px.data(), kW, kH)) pixel = px[0] & 0xFFFFFF;
    d->Release();
    SDL_TLSCleanup();  // SDL frees its per-thread data itself only on the threads it started
  });
  other.join();
  EXPECT_EQ(made, D3D_OK);
  EXPECT_EQ(pixel, 0xC08040u);
  d3d->Release();
}

TEST_F(GLDeviceTest, ReleasedResourcesLeaveNoCardObjectsBehind) {
  IDirect3DSurface8* back = nullptr;
  IDirect3DSurface8* depth = nullptr;
  ASSERT_EQ(dev->GetRenderTarget(&back), D3D_OK);
  ASSERT_EQ(dev->GetDepthStencilSurface(&depth), D3D_OK);
  // Some objects are made only at the first draw. Without this one they would be counted as left
  // behind by round 0.
  Full(0xFF000000);  // the device's own objects for its back buffer exist before the count starts
  const CardObjects before = Live_Card_Objects();
  const VtxC v[4] = {{-1, 1, .5f, 0xFF00FF00}, {1, 1, .5f, 0xFF00FF00}, {-1, -1, .5f, 0xFF00FF00},
                     {1, -1, .5f, 0xFF00FF00}};
  const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
  // The second round shows that creating the same resources again also ends at the same set of
  // names.
  for (int round = 0; round < 2; ++round) {
    IDirect3DTexture8 *tex = nullptr, *target_tex = nullptr;
    IDirect3DCubeTexture8* cube = nullptr;
    IDirect3DSurface8 *rt = nullptr, *ds = nullptr, *level = nullptr;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    // Zero levels asks for the full chain, 16, 8, 4, 2, 1, so the texture is released with several
    // levels.
    ASSERT_EQ(dev->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
    ASSERT_EQ(dev->CreateCubeTexture(8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target_tex),
              D3D_OK);
    ASSERT_EQ(target_tex->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(dev->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, FALSE, &rt), D3D_OK);
    ASSERT_EQ(dev->CreateDepthStencilSurface(16, 16, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &ds), D3D_OK);
    ASSERT_EQ(dev->CreateVertexBuffer(sizeof(v), 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &vb), D3D_OK);
    ASSERT_EQ(dev->CreateIndexBuffer(sizeof(idx), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    BYTE* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
    std::memcpy(p, v, sizeof(v));
    vb->Unlock();
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    std::memcpy(p, idx, sizeof(idx));
    ib->Unlock();
    // Every resource in use on the card: both textures bound, buffers drawn from, both kinds of
    // render target drawn into with the depth surface.
    dev->SetTexture(0, tex);
    dev->SetTexture(1, cube);
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    dev->SetStreamSource(0, vb, sizeof(VtxC));
    dev->SetIndices(ib, 0);
    // The two targets take different paths: a plain render target surface and the level of a
    // texture. Both share one depth surface of the same size.
    for (IDirect3DSurface8* target : {rt, level}) {
      ASSERT_EQ(dev->SetRenderTarget(target, ds), D3D_OK);
      ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
      // The arguments are lowest index 0, four vertices, first index 0 and two triangles, which
      // uses the six indices of idx.
      ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    }
    // The device's own surfaces go back first and the other bindings are cleared, so the releases
    // below give up the last use of each resource.
    ASSERT_EQ(dev->SetRenderTarget(back, depth), D3D_OK);
    dev->SetTexture(0, nullptr);
    dev->SetTexture(1, nullptr);
    dev->SetStreamSource(0, nullptr, 0);
    dev->SetIndices(nullptr, 0);
    const CardObjects in_use = Live_Card_Objects();
    // These checks prove that the resources really reached the card. If nothing had been created
    // there, the comparison after the releases would pass without testing anything.
    EXPECT_GT(in_use.Textures.size(), before.Textures.size());
    EXPECT_GT(in_use.Buffers.size(), before.Buffers.size());
    EXPECT_GT(in_use.Renderbuffers.size(), before.Renderbuffers.size());
    EXPECT_GT(in_use.Framebuffers.size(), before.Framebuffers.size());
    // The list type is spelled out because the pointers have different types and share only the
    // base IUnknown8.
    for (IUnknown8* r : std::initializer_list<IUnknown8*>{tex, cube, level, target_tex, rt, ds, vb, ib})
      r->Release();
    const CardObjects after = Live_Card_Objects();
    // Whole sets are compared, so a leaked object that replaced an older one is found even though
    // the number is the same.
    EXPECT_EQ(after.Textures, before.Textures) << "round " << round;
    EXPECT_EQ(after.Buffers, before.Buffers) << "round " << round;
    EXPECT_EQ(after.Renderbuffers, before.Renderbuffers) << "round " << round;
    EXPECT_EQ(after.Framebuffers, before.Framebuffers) << "round " << round;
  }
  depth->Release();
  back->Release();
}

TEST_F(GLDeviceTest, CopyRectsAndUpdateTexture) {
  IDirect3DSurface8 *a = nullptr, *b = nullptr;
  ASSERT_EQ(dev->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &a), D3D_OK);
  ASSERT_EQ(dev->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &b), D3D_OK);
  owned.push_back(a);
  owned.push_back(b);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(a->LockRect(&lr, nullptr, 0), D3D_OK);
  // Each pixel holds its own position, y * 8 + x, so a copied value tells where it came from.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = uint32_t(y * 8 + x);
  a->UnlockRect();
  // Right and bottom are exclusive: columns 2 to 4 and rows 1 to 2, three by two pixels. Placed at
  // (4, 5) they fill columns 4 to 6 and rows 5 to 6.
  const RECT r{2, 1, 5, 3};
  const POINT p{4, 5};
  ASSERT_EQ(dev->CopyRects(a, &r, 1, b, &p), D3D_OK);
  ASSERT_EQ(b->LockRect(&lr, &r, D3DLOCK_READONLY), D3D_OK);  // a locked rectangle starts at its corner
  b->UnlockRect();
  ASSERT_EQ(b->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // The lambda reads lr by reference, so it is valid only while the whole surface is locked.
  auto at = [&](int x, int y) { return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x]; };
  // The first and last copied pixels are checked: (2, 1) holds 10 and (4, 2) holds 20. The two
  // after them lie just outside the copy and must still have the zeros of a new surface.
  EXPECT_EQ(at(4, 5), 1u * 8 + 2);
  EXPECT_EQ(at(6, 6), 2u * 8 + 4);
  EXPECT_EQ(at(7, 6), 0u);
  EXPECT_EQ(at(3, 5), 0u);
  b->UnlockRect();
  // A rectangle that leaves the destination, or mixed formats, copy nothing.
  const POINT far{6, 6};
  // Three columns from x = 6 end at 9, past the width of 8, while the two rows end exactly at 8.
  // The call is refused as a whole, not clipped.
  EXPECT_EQ(dev->CopyRects(a, &r, 1, b, &far), D3DERR_INVALIDCALL);
  IDirect3DSurface8* c16 = nullptr;
  ASSERT_EQ(dev->CreateImageSurface(8, 8, D3DFMT_R5G6B5, &c16), D3D_OK);
  owned.push_back(c16);
  // No rectangles means the whole surface. The sizes agree, so the format is the only reason to
  // refuse.
  EXPECT_EQ(dev->CopyRects(a, nullptr, 0, c16, nullptr), D3DERR_INVALIDCALL);

  // UpdateTexture: a system-memory texture with three levels into a default-pool one of two.
  IDirect3DTexture8 *sys = nullptr, *vid = nullptr;
  ASSERT_EQ(dev->CreateTexture(8, 8, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys), D3D_OK);
  ASSERT_EQ(dev->CreateTexture(4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &vid), D3D_OK);
  owned.push_back(sys);
  owned.push_back(vid);
  // Each level gets its own blue: 0x40 for 8 x 8, 0x80 for 4 x 4, 0xC0 for 2 x 2. The colour
  // sampled later thus names the source level, and levels are paired by size, not by number.
  for (UINT l = 0; l < 3; ++l) {
    ASSERT_EQ(sys->LockRect(l, &lr, nullptr, 0), D3D_OK);
    const UINT n = 8 >> l;
    for (UINT y = 0; y < n; ++y)
      for (UINT x = 0; x < n; ++x) reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = 0xFF000000u | (l + 1) * 0x40;
    sys->UnlockRect(l);
  }
  ASSERT_EQ(dev->UpdateTexture(sys, vid), D3D_OK);
  Show(dev, vid);
  Textured_Quad();
  EXPECT_TRUE(Near(At(32, 32), 0x000080, 0));  // level 1 of the source became level 0
}

TEST_F(GLDeviceTest, FrontBufferHoldsThePresentedFrame) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00406080, 1.0f, 0);
  ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // This differs from the presented colour, so a front buffer read from the current back buffer
  // would fail the checks.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FFFFFF, 1.0f, 0);  // not presented
  // The front buffer is read as the whole screen, so the receiving surface has the size of the
  // display mode, not of the window.
  D3DDISPLAYMODE mode;
  ASSERT_EQ(dev->GetDisplayMode(&mode), D3D_OK);
  IDirect3DSurface8* front = nullptr;
  ASSERT_EQ(dev->CreateImageSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, &front), D3D_OK);
  owned.push_back(front);
  ASSERT_EQ(dev->GetFrontBuffer(front), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(front->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  auto at = [&](int x, int y) { return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x]; };
  // The frame was cleared with alpha 0, yet the front buffer is expected to read as opaque.
  EXPECT_EQ(at(0, 0), 0xFF406080u);
  EXPECT_EQ(at(kW - 1, kH - 1), 0xFF406080u);
  EXPECT_EQ(at(kW, 0) & 0xFFFFFF, 0u);  // outside the window
  front->UnlockRect();
  // The back buffer as a surface reads what was drawn since.
  IDirect3DSurface8* back = nullptr;
  ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  ASSERT_EQ(back->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // The same lambda now reads the back buffer, since lr was filled again by the lock above, pitch
  // included.
  EXPECT_EQ(at(3, 3) & 0xFFFFFF, 0xFFFFFFu);
  back->UnlockRect();
  back->Release();
}

TEST_F(GLDeviceTest, LocksCheckTheirArguments) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(dev->CreateTexture(16, 16, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &t), D3D_OK);
  owned.push_back(t);
  // The chain of 16 x 16 runs 16, 8, 4, 2, 1, which is five levels, so index 5 is the first one
  // out of range.
  EXPECT_EQ(t->GetLevelCount(), 5u);
  D3DSURFACE_DESC d;
  ASSERT_EQ(t->GetLevelDesc(4, &d), D3D_OK);
  EXPECT_EQ(d.Width, 1u);
  EXPECT_EQ(d.Size, 8u);  // one block even below 4 x 4
  D3DLOCKED_RECT lr;
  EXPECT_EQ(t->LockRect(5, &lr, nullptr, 0), D3DERR_INVALIDCALL);
  // A failed lock must clear the pointer, so a caller that ignores the result does not write
  // through an old one.
  EXPECT_EQ(lr.pBits, nullptr);
  const RECT off_block{1, 0, 4, 4};
  // The left edge 1 is not on a block boundary. The next rectangle is aligned, since 20 is a
  // multiple of 4, and fails only because it passes the width of 16.
  EXPECT_EQ(t->LockRect(0, &lr, &off_block, 0), D3DERR_INVALIDCALL);
  const RECT outside{0, 0, 20, 4};
  EXPECT_EQ(t->LockRect(0, &lr, &outside, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
  EXPECT_EQ(t->UnlockRect(0), D3D_OK);
  EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
  owned.push_back(vb);
  BYTE* p = nullptr;
  // 60 + 8 is 68, past the 64 bytes of the buffer. The second call starts beyond the end, which is
  // refused even with a size of 0. As neither lock succeeded, Unlock has nothing to undo and fails
  // too.
  EXPECT_EQ(vb->Lock(60, 8, &p, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(vb->Lock(65, 0, &p, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
}

TEST_F(GLDeviceTest, LockedMemoryStaysValidWhileAnotherThreadWritesIt) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(dev->CreateTexture(32, 32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  owned.push_back(t);
  const UINT levels = t->GetLevelCount();
  std::vector<D3DLOCKED_RECT> locks(levels);
  // The levels are all locked at once, so the pointer of one must stay valid while the others are
  // locked.
  for (UINT l = 0; l < levels; ++l) ASSERT_EQ(t->LockRect(l, &locks[l], nullptr, 0), D3D_OK);
  // The thread only writes through the pointers and makes no device calls, so it does not need the
  // OpenGL context, which stays with the main thread.
  std::thread writer([&] {
    for (UINT l = 0; l < levels; ++l) {
      const UINT n = 32 >> l;
      for (UINT y = 0; y < n; ++y)
        for (UINT x = 0; x < n; ++x)
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locks[l].pBits) + y * locks[l].Pitch)[x] = 0xFF00FF00u;
    }
  });
  // The writes must be finished before the unlocks, after which the pointers may no longer be
  // used.
  writer.join();
  for (UINT l = 0; l < levels; ++l) ASSERT_EQ(t->UnlockRect(l), D3D_OK);
  Show(dev, t);
  Textured_Quad();
  EXPECT_TRUE(Near(At(32, 32), 0x00FF00, 0));
}

}  // namespace
}  // namespace d3d8_test

namespace d3d8_test {
namespace {

TEST_F(GLDeviceTest, OneTextureOnTwoStagesWithTheirOwnAddressing) {
  // 2 x 2: black, white / white, black, sampled on row 0 at u 1.2..1.3 by both stages: wrapped it
  // reads texel 0 (black), clamped texel 1 (white). Stage 1 subtracts stage 0 from its own texel,
  // so only different addressing on the two stages gives white.
  IDirect3DTexture8* t = Texture(2, 2, D3DFMT_A8R8G8B8, {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000});
  dev->SetTexture(0, t);
  // OpenGL keeps addressing modes in the texture object unless sampler objects are used, so one
  // texture on two stages is the case where one stage could overwrite the other's mode.
  dev->SetTexture(1, t);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SUBTRACT);
  dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  // The vertices carry a single set of coordinates, while stage 1 reads set 1 by default.
  dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  dev->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  // Wrapped, u 1.2 to 1.3 becomes 0.2 to 0.3, times two texels 0.4 to 0.6, which is texel 0. v
  // reaches 0.4, or 0.8 of a texel, and so stays on row 0.
  const VtxCT v[4] = {{-1, 1, .5f, ~0u, 1.2f, 0}, {1, 1, .5f, ~0u, 1.3f, 0}, {-1, -1, .5f, ~0u, 1.2f, 0.4f},
                      {1, -1, .5f, ~0u, 1.3f, 0.4f}};
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VtxCT)), D3D_OK);
  EXPECT_TRUE(Near(At(32, 32), 0xFFFFFF, 0)) << std::hex << At(32, 32);  // white - black
  // Only the addressing of stage 1 changes, so this also checks that a change between two draws
  // with the same texture reaches the card.
  dev->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VtxCT)), D3D_OK);
  EXPECT_TRUE(Near(At(32, 32), 0x000000, 0)) << std::hex << At(32, 32);  // black - black
}

TEST_F(GLDeviceTest, ClearRectanglesStayInsideTheViewport) {
  // The whole target is cleared before the viewport shrinks, because a later clear would reach
  // only its left half.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  D3DVIEWPORT8 vp{0, 0, 32, 64, 0, 1};
  dev->SetViewport(&vp);
  // Corners are x1, y1, x2, y2 with the far ones exclusive, so pixel (8, 8) stays black. The
  // second rectangle spans columns 24 to 47 and is cut at 32 by the viewport.
  const D3DRECT rects[2] = {{4, 4, 8, 8}, {24, 40, 48, 44}};
  ASSERT_EQ(dev->Clear(2, rects, D3DCLEAR_TARGET, 0x00FFFFFF, 1.0f, 0), D3D_OK);
  auto px = Read();
  EXPECT_TRUE(Near(px[4 * kW + 4], 0xFFFFFF, 0));
  EXPECT_TRUE(Near(px[8 * kW + 8], 0, 0));
  EXPECT_TRUE(Near(px[41 * kW + 31], 0xFFFFFF, 0));
  EXPECT_TRUE(Near(px[41 * kW + 32], 0, 0));  // outside the viewport
  // A count without a list of rectangles is an error and is not taken as a clear of everything.
  EXPECT_EQ(dev->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d8_test

namespace d3d8_test {

// Presenting keeps the frame in a texture of the backend's own; the stage textures the program set stay
// bound for the frames after it, without being set again.
TEST_F(GLDeviceTest, StageTexturesStayBoundAcrossPresents) {
  IDirect3DTexture8* t = Texture(2, 2, D3DFMT_A8R8G8B8, {0xFF20C040, 0xFF20C040, 0xFF20C040, 0xFF20C040});
  ASSERT_NE(t, nullptr);
  // Called once, before the loop: setting the texture again in each frame would hide a binding
  // lost in Present.
  Show(dev, t);
  for (int frame = 0; frame < 3; ++frame) {
    // Magenta differs from the texture, so a quad that was not drawn shows up as well as one drawn
    // with the wrong texture.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FF00FF, 1.0f, 0);
    Textured_Quad();
    EXPECT_TRUE(Near(At(32, 32), 0xFF20C040, 1)) << "frame " << frame << " got " << std::hex << At(32, 32);
    // Present ends each pass, so frame 0 checks the plain case and frames 1 and 2 check the
    // binding after a Present.
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }
}

}  // namespace d3d8_test
