// Layers drawn again only where they change: a layer whose calls come out as before is put back from
// its kept copy (colour and depth); one that changed in a part of the target is drawn again inside that
// part only, one that changed over most of it from the change on; and the pictures are the same as
// with the reuse off (every call held and drawn at the layer's end) and as with no layer at all
// (every call drawn as it comes).

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

#include "d3d8_test_util.h"

namespace d3d8_test {
namespace {

using Picture = std::vector<uint32_t>;
using Pictures = std::vector<Picture>;

// How a scene's frames are drawn: with the reuse on, with it off (the layer's calls are still held
// and drawn at its end), or with no layer (no Begin_Reused_Layer: every call drawn as it comes).
enum Way { REUSE_ON, REUSE_OFF, NO_LAYER };
constexpr Way kWays[3] = {REUSE_ON, REUSE_OFF, NO_LAYER};
const char* Way_Name(Way w) { return w == REUSE_ON ? "reuse on" : w == REUSE_OFF ? "reuse off" : "no layer"; }

// Every frame drawn with the reuse on and with it off against the same frame drawn with no layer:
// every pixel the same. On a difference the pixels that differ are printed frame by frame.
void Expect_Same_As_With_No_Layer(const std::array<Pictures, 3>& by_way) {
  const Pictures& plain = by_way[NO_LAYER];
  for (Way way : {REUSE_ON, REUSE_OFF}) {
    ASSERT_EQ(by_way[way].size(), plain.size()) << Way_Name(way);
    std::ostringstream apart;
    size_t frames_apart = 0;
    for (size_t n = 0; n < plain.size(); ++n) {
      ASSERT_EQ(by_way[way][n].size(), plain[n].size());
      size_t pixels = 0;
      for (size_t i = 0; i < plain[n].size(); ++i) pixels += by_way[way][n][i] != plain[n][i];
      apart << ' ' << pixels;
      frames_apart += pixels != 0;
    }
    EXPECT_EQ(frames_apart, 0u) << Way_Name(way) << ": pixels that differ from drawing with no layer, frame by frame:"
                                << apart.str();
  }
}

class GLLayerTest : public GLDeviceTest {
 protected:
  void SetUp() override {
    GLDeviceTest::SetUp();
    Tint = 0xFFFFC000;
    Tex = Texture(2, 2, D3DFMT_A8R8G8B8, {0xFF80FF80, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF80FF80});
    ASSERT_EQ(dev->CreateVertexBuffer(4 * sizeof(VtxCT), D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                                      D3DPOOL_MANAGED, &VB),
              D3D_OK);
    owned.push_back(VB);
    // The left half, in front (depth 0.3).
    Write_Vertices({{-1, 1, 0.3f, 0xFFFFFFFF, 0, 0}, {0, 1, 0.3f, 0xFFFFFFFF, 1, 0},
                    {-1, -1, 0.3f, 0xFFFFFFFF, 0, 1}, {0, -1, 0.3f, 0xFFFFFFFF, 1, 1}});
    ASSERT_EQ(dev->CreateIndexBuffer(6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &IB), D3D_OK);
    owned.push_back(IB);
    BYTE* p = nullptr;
    ASSERT_EQ(IB->Lock(0, 12, &p, 0), D3D_OK);
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(p, indices, sizeof(indices));
    IB->Unlock();
  }

  void Write_Vertices(const std::vector<VtxCT>& v) {
    BYTE* p = nullptr;
    ASSERT_EQ(VB->Lock(0, UINT(v.size() * sizeof(VtxCT)), &p, 0), D3D_OK);
    std::memcpy(p, v.data(), v.size() * sizeof(VtxCT));
    VB->Unlock();
  }

  // The layer: the whole target cleared, a textured quad from the buffers on the left, a quad in the
  // tint on the right.
  void Layer() {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF202020, 1.0f, 0);
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    dev->SetTexture(0, Tex);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetStreamSource(0, VB, sizeof(VtxCT));
    dev->SetIndices(IB, 0);
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    dev->SetTexture(0, nullptr);
    Quad(RightX0, -1, 1, 1, 0.3f, Tint);
  }

  // The layer in slot 0 begins and ends, unless the frames are drawn with no layer.
  void Begin_Layer() {
    if (Drawing != NO_LAYER) plat::d3d8::Begin_Reused_Layer(dev, 0);
  }
  void End_Layer() {
    if (Drawing != NO_LAYER) plat::d3d8::End_Reused_Layer(dev);
  }

  // One frame: the layer in slot 0, then a quad over the middle that the layer's depth hides where
  // the layer drew. The picture as it is then.
  std::vector<uint32_t> Frame(const std::function<void()>& inside = nullptr) {
    Begin_Layer();
    Layer();
    if (inside) inside();
    End_Layer();
    dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0xFF0000FF);
    Quad(-0.25f, -0.25f, 0.25f, 0.25f, 0.1f, 0xFFFF0000);  // in front of the layer
    return Read();
  }

  // A new device presenting with `effect` and the test's resources, its frames drawn `way`.
  void Fresh_Device(Way way, D3DSWAPEFFECT effect = D3DSWAPEFFECT_DISCARD) {
    TearDown();
    owned.clear();
    Effect = effect;
    SetUp();
    Drawing = way;
    plat::d3d8::Enable_Layer_Reuse(dev, way == REUSE_ON);
  }

  // `frames` frames of a scene drawn each way, each way on a new device (`prepare` makes what the
  // scene needs on it); frame(n) draws frame n and gives its picture. The reused layer's counts after
  // each frame drawn with the reuse on go to `counts`.
  std::array<Pictures, 3> Draw_Each_Way(int frames, const std::function<Picture(int)>& frame,
                                        std::vector<plat::d3d8::ReusedLayerCounts>* counts = nullptr,
                                        D3DSWAPEFFECT effect = D3DSWAPEFFECT_DISCARD,
                                        const std::function<void()>& prepare = nullptr) {
    std::array<Pictures, 3> by_way;
    for (Way way : kWays) {
      Fresh_Device(way, effect);
      if (prepare) prepare();
      for (int n = 0; n < frames; ++n) {
        by_way[way].push_back(frame(n));
        if (way == REUSE_ON && counts != nullptr) counts->push_back(Counts());
      }
    }
    return by_way;
  }

  // Resets the device with its parameters and puts back the states the tests draw with; what the
  // reset gave.
  HRESULT Reset_Device() {
    D3DPRESENT_PARAMETERS pp = Params();
    const HRESULT hr = dev->Reset(&pp);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    return hr;
  }

  plat::d3d8::ReusedLayerCounts Counts() { return plat::d3d8::Get_Reused_Layer_Counts(dev, 0); }

  IDirect3DTexture8* Tex = nullptr;
  IDirect3DVertexBuffer8* VB = nullptr;
  IDirect3DIndexBuffer8* IB = nullptr;
  D3DCOLOR Tint = 0xFFFFC000;
  float RightX0 = 0;  // where the layer's tinted quad starts
  Way Drawing = REUSE_ON;
};

// A small quad at the pixel rectangle [x, x + 8) x [24, 32), in front of the layer (depth 0.2): with
// screen-space vertices, or with vertices the transforms place there.
void Small_Quad(IDirect3DDevice8* dev, float x, bool screen) {
  const D3DCOLOR c = 0xFF00FF00;
  if (screen) {
    struct VtxS {
      float x, y, z, rhw;
      D3DCOLOR c;
    };
    const VtxS v[4] = {{x - 0.5f, 23.5f, 0.2f, 1, c}, {x + 7.5f, 23.5f, 0.2f, 1, c}, {x - 0.5f, 31.5f, 0.2f, 1, c},
                       {x + 7.5f, 31.5f, 0.2f, 1, c}};
    dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VtxS)), D3D_OK);
    return;
  }
  const float x0 = x / float(kW) * 2 - 1, x1 = (x + 8) / float(kW) * 2 - 1;
  const VtxC v[4] = {{x0, 0.25f, 0.2f, c}, {x1, 0.25f, 0.2f, c}, {x0, 0, 0.2f, c}, {x1, 0, 0.2f, c}};
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VtxC)), D3D_OK);
}

// Each change of what the layer draws makes it drawn again, with the change in the picture; while
// nothing changes it is put back. The same frames drawn with the reuse off and with no layer give the
// same pictures.
TEST_F(GLLayerTest, UnchangedLayerIsPutBackChangedLayerIsDrawnAndPicturesMatch) {
  struct Case {
    const char* What;
    std::function<void()> Change;
    bool Local;  // changes one of the two halves
  };
  const Case cases[] = {
      {"vertices in user memory", [this] { Tint = 0xFF00C0FF; }, true},
      {"texture pixels",
       [this] {
         D3DLOCKED_RECT r{};
         ASSERT_EQ(Tex->LockRect(0, &r, nullptr, 0), D3D_OK);
         static_cast<uint32_t*>(r.pBits)[0] = 0xFFFF00FF;
         Tex->UnlockRect(0);
       },
       true},
      {"vertex buffer bytes",
       [this] {
         Write_Vertices({{-1, 1, 0.3f, 0xFF4040FF, 0, 0}, {0, 1, 0.3f, 0xFFFFFFFF, 1, 0},
                         {-1, -1, 0.3f, 0xFFFFFFFF, 0, 1}, {0, -1, 0.3f, 0xFFFFFFFF, 1, 1}});
       },
       true},
      {"a transform",
       [this] {
         D3DMATRIX m = Identity();
         m._41 = 0.25f;
         dev->SetTransform(D3DTS_WORLD, &m);
       },
       false},
      {"a render state",
       [this] { dev->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<plat::d3d8::ReusedLayerCounts> counts;
    const std::array<Pictures, 3> pictures = Draw_Each_Way(
        6,
        [&](int frame) {
          if (frame == 3) c.Change();
          return Frame();
        },
        &counts);
    Expect_Same_As_With_No_Layer(pictures);
    EXPECT_NE(pictures[REUSE_ON][2], pictures[REUSE_ON][3]) << "the change shows";
    // The layer's three calls: drawn, drawn and kept, put back. Changed in one half: the changed call
    // drawn again inside that half (with its margin) only; changed all over: all three drawn (the kept
    // copy shows the calls before the change). Then put back again.
    ASSERT_EQ(counts.size(), 6u);
    for (int frame : {0, 1}) {
      EXPECT_EQ(counts[size_t(frame)].LastDrawn, 3u) << "frame " << frame;
      EXPECT_EQ(counts[size_t(frame)].LastReused, 0u) << "frame " << frame;
      EXPECT_EQ(counts[size_t(frame)].LastPixels, kW * kH) << "frame " << frame;
    }
    if (c.Local) {
      EXPECT_EQ(counts[3].LastDrawn, 1u);
      EXPECT_EQ(counts[3].LastReused, 2u);
      EXPECT_LE(counts[3].LastPixels, (kW / 2 + 3) * kH);
    } else {
      EXPECT_EQ(counts[3].LastDrawn, 3u);
      EXPECT_EQ(counts[3].LastReused, 0u);
      EXPECT_EQ(counts[3].LastPixels, kW * kH);
    }
    for (int frame : {2, 5}) {
      EXPECT_EQ(counts[size_t(frame)].LastDrawn, 0u) << "frame " << frame;
      EXPECT_EQ(counts[size_t(frame)].LastReused, 3u) << "frame " << frame;
      EXPECT_EQ(counts[size_t(frame)].LastPixels, 0u) << "frame " << frame;
    }
  }
}

// A change over most of the target: only the calls from the first change on are drawn, the kept
// beginning before it is put back.
TEST_F(GLLayerTest, OnlyTheCallsFromTheFirstChangeOnAreDrawn) {
  RightX0 = -1;  // the tinted quad covers the target
  std::vector<plat::d3d8::ReusedLayerCounts> counts;
  const std::array<Pictures, 3> pictures = Draw_Each_Way(
      6,
      [&](int frame) {
        // The last call of the layer (the quad on the right) changes every frame from the fourth on.
        if (frame >= 3) Tint = 0xFF000000u | uint32_t(0x30 * (frame - 2)) << 8;
        return Frame();
      },
      &counts);
  Expect_Same_As_With_No_Layer(pictures);
  std::vector<uint32_t> reused;
  for (int frame = 3; frame < 6; ++frame) {
    EXPECT_EQ(Chan(pictures[REUSE_ON][size_t(frame)][size_t(kH / 4) * kW + kW - 4], 8), 0x30 * (frame - 2))
        << "the new tint shows";
    reused.push_back(counts[size_t(frame)].LastReused);
  }
  // The clear and the textured quad are put back once the two came out the same twice.
  EXPECT_EQ(reused, (std::vector<uint32_t>{0, 2, 2}));
}

// A part that moves is drawn again where it was and where it is, together with what lies there; the
// rest of the layer is put back. The pictures are those of drawing without the reuse and with no
// layer, whether the part's vertices are in screen space or placed by the transforms.
TEST_F(GLLayerTest, APartThatMovesIsDrawnAgainOnlyWhereItWasAndIs) {
  for (bool screen : {false, true}) {
    SCOPED_TRACE(screen ? "screen-space vertices" : "transformed vertices");
    std::vector<plat::d3d8::ReusedLayerCounts> counts;
    const std::array<Pictures, 3> pictures = Draw_Each_Way(
        8,
        [&](int frame) {
          const float x = frame < 3 ? 8.0f : 8.0f + 4.0f * float(frame - 2);
          return Frame([&] { Small_Quad(dev, x, screen); });
        },
        &counts);
    Expect_Same_As_With_No_Layer(pictures);
    EXPECT_NE(pictures[REUSE_ON][3], pictures[REUSE_ON][4]) << "the part moves";
    // Moving by 4 pixels, an 8 by 8 quad: old and new place together 12 by 8, with the margins and a
    // pixel of rounding 18 by 14 at most. The clear and both halves under it are put back there from
    // the kept beginning; only the quad is drawn.
    for (size_t frame = 3; frame < counts.size(); ++frame) {
      EXPECT_EQ(counts[frame].LastDrawn, 1u) << "frame " << frame;
      EXPECT_EQ(counts[frame].LastReused, 3u) << "frame " << frame;
      EXPECT_GE(counts[frame].LastPixels, 12u * 8u) << "frame " << frame;
      EXPECT_LE(counts[frame].LastPixels, 18u * 14u) << "frame " << frame;
    }
  }
}

// The kept depth goes back with the colour: what is drawn after the layer is hidden behind it.
TEST_F(GLLayerTest, KeptLayerBringsItsDepthBack) {
  std::vector<plat::d3d8::ReusedLayerCounts> counts;
  const std::array<Pictures, 3> pictures = Draw_Each_Way(3, [&](int) { return Frame(); }, &counts);
  Expect_Same_As_With_No_Layer(pictures);
  ASSERT_EQ(counts.back().LastReused, 3u);
  const Picture& picture = pictures[REUSE_ON].back();
  // The blue quad at depth 0.5 lies behind the layer (0.3) everywhere: not a pixel of it shows; the
  // red one at 0.1 shows in the middle.
  for (uint32_t p : picture) EXPECT_FALSE(Near(p, 0x0000FF, 8)) << std::hex << p;
  EXPECT_TRUE(Near(picture[size_t(kH / 2) * kW + kW / 2], 0xFF0000, 0));
}

// Vertices written again under a draw the layer holds end the holding at once: what was held is done
// with (put back from the kept copy, as far as it stands for it) before the new bytes arrive, and the rest
// of the layer is drawn as it comes. A layer that does not start with a clear of the whole target is
// drawn as it comes and never kept. The pictures are those of drawing without the reuse and with no
// layer.
TEST_F(GLLayerTest, HoldingEndsBeforeChangedBytesAndPartClearedLayersAreDrawn) {
  struct Case {
    const char* What;
    std::function<void()> Inside;
    bool PartClear;
    uint32_t LastReused;  // in the third frame
  };
  const Case cases[] = {
      {"vertices rewritten under a held draw",
       [this] {
         Write_Vertices({{0, 1, 0.2f, 0xFF00FF00, 0, 0}, {1, 1, 0.2f, 0xFF00FF00, 1, 0},
                         {0, 0, 0.2f, 0xFF00FF00, 0, 1}, {1, 0, 0.2f, 0xFF00FF00, 1, 1}});
         dev->SetTexture(0, nullptr);
         dev->SetStreamSource(0, VB, sizeof(VtxCT));
         dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
         ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
         // As they were, for the next frame.
         Write_Vertices({{-1, 1, 0.3f, 0xFFFFFFFF, 0, 0}, {0, 1, 0.3f, 0xFFFFFFFF, 1, 0},
                         {-1, -1, 0.3f, 0xFFFFFFFF, 0, 1}, {0, -1, 0.3f, 0xFFFFFFFF, 1, 1}});
       },
       false, 3},
      {"a layer without the whole clear", nullptr, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<plat::d3d8::ReusedLayerCounts> counts;
    const std::array<Pictures, 3> pictures = Draw_Each_Way(
        3,
        [&](int) {
          if (c.PartClear) {
            D3DVIEWPORT8 vp{0, 0, kW, kH / 2, 0, 1};
            dev->SetViewport(&vp);
          }
          return Frame([&] {
            if (c.Inside) c.Inside();
          });
        },
        &counts);
    Expect_Same_As_With_No_Layer(pictures);
    EXPECT_EQ(counts.back().LastReused, c.LastReused);
  }
}

// A textured quad over clip-space x0..x1, the full height, at depth 0.5, with the bound texture.
void Textured_Strip(IDirect3DDevice8* dev, float x0, float x1, D3DCOLOR c = 0xFFFFFFFF) {
  const VtxCT v[4] = {{x0, 1, 0.5f, c, 0, 0}, {x1, 1, 0.5f, c, 1, 0}, {x0, -1, 0.5f, c, 0, 1}, {x1, -1, 0.5f, c, 1, 1}};
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VtxCT)), D3D_OK);
}

// Every pixel of a side x side level in one colour, through its lock.
void Fill_Locked(const D3DLOCKED_RECT& r, UINT side, D3DCOLOR c) {
  for (UINT y = 0; y < side; ++y)
    for (UINT x = 0; x < side; ++x) reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.pBits) + y * UINT(r.Pitch))[x] = c;
}
void Fill(IDirect3DTexture8* t, UINT side, D3DCOLOR c) {
  D3DLOCKED_RECT r{};
  ASSERT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
  Fill_Locked(r, side, c);
  ASSERT_EQ(t->UnlockRect(0), D3D_OK);
}
void Fill(IDirect3DCubeTexture8* t, UINT side, D3DCOLOR c) {
  for (UINT f = 0; f < 6; ++f) {
    D3DLOCKED_RECT r{};
    ASSERT_EQ(t->LockRect(D3DCUBEMAP_FACES(f), 0, &r, nullptr, 0), D3D_OK);
    Fill_Locked(r, side, c);
    ASSERT_EQ(t->UnlockRect(D3DCUBEMAP_FACES(f), 0), D3D_OK);
  }
}

// A quad over clip-space x0..x1, the full height, that samples the bound cube texture's +x face
// (through the camera-space normal).
void Cube_Strip(IDirect3DDevice8* dev, float x0, float x1) {
  const VtxNCT2 v[4] = {{x0, 1, .5f, 1, 0, 0, ~0u, 0, 0, 0, 0}, {x1, 1, .5f, 1, 0, 0, ~0u, 0, 0, 0, 0},
                        {x0, -1, .5f, 1, 0, 0, ~0u, 0, 0, 0, 0}, {x1, -1, .5f, 1, 0, 0, ~0u, 0, 0, 0, 0}};
  dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
  dev->SetVertexShader(0x252);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VtxNCT2)), D3D_OK);
  dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
}

// Scenes whose layers take a path of their own: the pictures drawn with the reuse on and off are
// those drawn with no layer, every pixel of every frame.
// - A flipping chain: the back buffer trades its picture with the front buffer's when it is first
//   drawn into after a present, which makes the front buffer's texture on the first such frame.
// - The first kept copy of a layer made between two of its draws (and again after a reset, which
//   drops the copies), with the draw after it changing neither its texture nor its program.
// - A texture's level limit changed between two draws of the layer that use it.
// - Screen-space vertices behind the eye (a negative rhw), whose triangle is drawn through infinity
//   outside the rectangle of its vertices, in a colour that changes every frame while the rest of
//   the layer stays.
// - A render target texture (2D, and a cube one through a face) that the layer draws into, then
//   gets new pixels (from system memory with UpdateTexture, through its lock, copied from a surface,
//   the front buffer), then samples: what the strip shows is the new pixels.
// - A reset inside the layer while a draw it holds keeps a resource of the default pool that the
//   application has released (a vertex buffer read, a render target texture drawn into and sampled):
//   the reset succeeds as it does with no layer.
// - A new vertex or index buffer of the default pool that a held draw reads before it was ever
//   written, then written through a lock opened after the draw or before it: the draw shows the bytes
//   it read (the zeros of a new buffer), not those written after it.
// - A depth texture sampled in the layer and written outside it (drawn into or cleared before the
//   layer), or at the layer's end and sampled in the next: the strip shows the depth as it is when
//   the strip is drawn.
// - A texture and a cube texture sampled by held draws, then written through their locks: the
//   strips show the pixels they had when they were drawn.
// - A managed vertex buffer locked read-only and for writing at once (either lock first), written
//   through the lock for writing and unlocked before the layer draws it: the strip shows each frame's
//   new bytes. A new buffer read by a held draw while it is locked read-only and for writing, then
//   written: as above, the draw shows the bytes it read.
TEST_F(GLLayerTest, ScenesDrawnWithTheReuseOnOrOffAreThoseDrawnWithNoLayer) {
  IDirect3DTexture8* mip = nullptr;
  // The render target textures drawn into, their system memory sources, the surface drawn into,
  // and the back buffer with its depth to go back to.
  constexpr UINT kSide = 16;
  IDirect3DTexture8 *drawn = nullptr, *source = nullptr;
  IDirect3DCubeTexture8 *drawn_cube = nullptr, *source_cube = nullptr;
  IDirect3DSurface8 *level = nullptr, *back = nullptr, *depth = nullptr;
  const auto make_drawn = [&](bool cube) {
    if (cube) {
      ASSERT_EQ(dev->CreateCubeTexture(kSide, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &drawn_cube),
                D3D_OK);
      owned.push_back(drawn_cube);
      ASSERT_EQ(dev->CreateCubeTexture(kSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &source_cube), D3D_OK);
      owned.push_back(source_cube);
      ASSERT_EQ(drawn_cube->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_X, 0, &level), D3D_OK);
    } else {
      ASSERT_EQ(dev->CreateTexture(kSide, kSide, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &drawn),
                D3D_OK);
      owned.push_back(drawn);
      ASSERT_EQ(dev->CreateTexture(kSide, kSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &source), D3D_OK);
      owned.push_back(source);
      ASSERT_EQ(drawn->GetSurfaceLevel(0, &level), D3D_OK);
    }
    owned.push_back(level);
    ASSERT_EQ(dev->GetRenderTarget(&back), D3D_OK);
    owned.push_back(back);
    ASSERT_EQ(dev->GetDepthStencilSurface(&depth), D3D_OK);
    owned.push_back(depth);
  };
  // Pixels of a frame's own for the texture drawn into.
  const auto new_pixels = [](int frame) { return 0xFF000000u | uint32_t(0x40 + 0x30 * (frame % 4)); };
  // The layer draws into the texture (into a face of the cube one), `write` gives it new pixels,
  // and the layer samples it.
  const auto draw_write_sample = [&](bool cube, const std::function<void()>& write) {
    Begin_Layer();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF202020, 1.0f, 0);
    dev->SetTexture(0, nullptr);
    EXPECT_EQ(dev->SetRenderTarget(level, nullptr), D3D_OK);
    Full(0xFF00FF00);
    EXPECT_EQ(dev->SetRenderTarget(back, depth), D3D_OK);
    write();
    if (cube) {
      dev->SetTexture(0, drawn_cube);
      Cube_Strip(dev, -0.5f, 0.5f);
    } else {
      dev->SetTexture(0, drawn);
      Textured_Strip(dev, -0.5f, 0.5f);
    }
    dev->SetTexture(0, nullptr);
    End_Layer();
    return Read();
  };
  // A layer whose calls `hold` keep resources of the default pool that they release, a reset inside it
  // (which succeeds), and a quad drawn after it on the back buffer the reset made.
  const auto reset_in_layer = [&](int frame, const std::function<void()>& hold) {
    Begin_Layer();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF202020, 1.0f, 0);
    dev->SetTexture(0, nullptr);
    hold();
    const HRESULT reset = Reset_Device();
    EXPECT_EQ(reset, D3D_OK) << Way_Name(Drawing) << ", frame " << frame << ": the reset gave 0x" << std::hex
                             << uint32_t(reset);
    End_Layer();
    Quad(0.25f, -1, 0.75f, 1, 0.5f, 0xFF0000FF);
    return Read();
  };
  // A depth texture with a colour render target texture of its size to draw into it with, its depth
  // a frame's own (written, or sampled, as grey), and the strip that samples it.
  IDirect3DTexture8 *depth_texture = nullptr, *depth_colour = nullptr;
  IDirect3DSurface8 *depth_level = nullptr, *depth_colour_level = nullptr;
  const auto make_depth_texture = [&] {
    ASSERT_EQ(dev->CreateTexture(kSide, kSide, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_DEFAULT, &depth_texture),
              D3D_OK);
    owned.push_back(depth_texture);
    ASSERT_EQ(dev->CreateTexture(kSide, kSide, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                 &depth_colour),
              D3D_OK);
    owned.push_back(depth_colour);
    ASSERT_EQ(depth_texture->GetSurfaceLevel(0, &depth_level), D3D_OK);
    owned.push_back(depth_level);
    ASSERT_EQ(depth_colour->GetSurfaceLevel(0, &depth_colour_level), D3D_OK);
    owned.push_back(depth_colour_level);
    ASSERT_EQ(dev->GetRenderTarget(&back), D3D_OK);
    owned.push_back(back);
    ASSERT_EQ(dev->GetDepthStencilSurface(&depth), D3D_OK);
    owned.push_back(depth);
  };
  const auto frame_depth = [](int frame) { return 0.2f + 0.1f * float(frame); };
  // The depth texture written with a frame's depth: by a draw (over the whole of it, whatever it
  // held), or by a clear.
  const auto write_depth = [&](int frame, bool clear) {
    EXPECT_EQ(dev->SetRenderTarget(depth_colour_level, depth_level), D3D_OK);
    if (clear) {
      EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, frame_depth(frame), 0), D3D_OK);
    } else {
      dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
      dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
      dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
      Full(0xFF000000, frame_depth(frame));
      dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
      dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    }
    EXPECT_EQ(dev->SetRenderTarget(back, depth), D3D_OK);
  };
  // A layer whose strip samples the depth texture; `at_end` writes it at the layer's end.
  const auto sample_depth = [&](const std::function<void()>& at_end) {
    Begin_Layer();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF202020, 1.0f, 0);
    dev->SetTexture(0, depth_texture);
    Textured_Strip(dev, -0.5f, 0.5f);
    dev->SetTexture(0, nullptr);
    if (at_end) at_end();
    End_Layer();
    return Read();
  };
  // The strip shows the depth of frame `frame` as grey.
  const auto shows_depth_of = [frame_depth](int frame) {
    return [=](const Picture& picture) {
      const uint32_t middle = picture[size_t(kH / 2) * kW + kW / 2];
      const uint32_t grey = uint32_t(std::lround(frame_depth(frame) * 255.0f));
      EXPECT_TRUE(Near(middle, grey << 16 | grey << 8 | grey, 2)) << std::hex << middle;
    };
  };
  // A layer whose held draw reads a new vertex buffer of the default pool (or, `indices`, a new index
  // buffer) never written yet, which is then written with a quad over the whole target through a lock
  // that opens after the draw (`open_before`: before it, and written after it; `read_only_too`: with a
  // read-only lock of the buffer opened first, which the one unlock ends as well): the draw is drawn
  // with the bytes it read, the zeros of a new buffer, which draw nothing.
  const auto write_after_held_read = [&](bool indices, bool open_before, bool read_only_too = false) {
    Begin_Layer();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF202020, 1.0f, 0);
    dev->SetTexture(0, nullptr);
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    EXPECT_EQ(dev->CreateVertexBuffer(4 * sizeof(VtxC), D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE,
                                      D3DPOOL_DEFAULT, &vb),
              D3D_OK);
    const VtxC quad[4] = {{-1, 1, .5f, 0xFFFF0000}, {1, 1, .5f, 0xFFFF0000}, {-1, -1, .5f, 0xFFFF0000},
                          {1, -1, .5f, 0xFFFF0000}};
    const uint16_t quad_indices[6] = {0, 1, 2, 2, 1, 3};
    BYTE* p = nullptr;
    if (indices) {
      EXPECT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
      if (p != nullptr) std::memcpy(p, quad, sizeof(quad));
      vb->Unlock();
      EXPECT_EQ(dev->CreateIndexBuffer(sizeof(quad_indices), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib),
                D3D_OK);
      dev->SetIndices(ib, 0);
    }
    if (open_before) {
      if (read_only_too) {
        BYTE* read = nullptr;
        EXPECT_EQ(indices ? ib->Lock(0, 0, &read, D3DLOCK_READONLY) : vb->Lock(0, 0, &read, D3DLOCK_READONLY), D3D_OK);
      }
      EXPECT_EQ(indices ? ib->Lock(0, 0, &p, 0) : vb->Lock(0, 0, &p, 0), D3D_OK);
    }
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    dev->SetStreamSource(0, vb, sizeof(VtxC));
    EXPECT_EQ(indices ? dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2)
                      : dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2),
              D3D_OK);
    if (!open_before) {
      EXPECT_EQ(indices ? ib->Lock(0, 0, &p, 0) : vb->Lock(0, 0, &p, 0), D3D_OK);
    }
    if (p != nullptr) {
      if (indices)
        std::memcpy(p, quad_indices, sizeof(quad_indices));
      else
        std::memcpy(p, quad, sizeof(quad));
    }
    EXPECT_EQ(indices ? ib->Unlock() : vb->Unlock(), D3D_OK);
    End_Layer();
    dev->SetStreamSource(0, nullptr, 0);
    dev->SetIndices(nullptr, 0);
    vb->Release();
    if (ib != nullptr) ib->Release();
    return Read();
  };
  // A managed vertex buffer with a strip over the middle, and the colour a frame writes into it.
  IDirect3DVertexBuffer8* strip = nullptr;
  const auto strip_colour = [](int frame) { return 0xFF000000u | uint32_t(0x40 + 0x30 * (frame % 4)); };
  const auto make_strip = [&] {
    ASSERT_EQ(dev->CreateVertexBuffer(4 * sizeof(VtxC), D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE,
                                      D3DPOOL_MANAGED, &strip),
              D3D_OK);
    owned.push_back(strip);
    BYTE* p = nullptr;
    ASSERT_EQ(strip->Lock(0, 0, &p, 0), D3D_OK);
    const VtxC red[4] = {{-.5f, 1, .5f, 0xFFFF0000}, {.5f, 1, .5f, 0xFFFF0000}, {-.5f, -1, .5f, 0xFFFF0000},
                         {.5f, -1, .5f, 0xFFFF0000}};
    std::memcpy(p, red, sizeof(red));
    ASSERT_EQ(strip->Unlock(), D3D_OK);
  };
  // The strip locked read-only and for writing at once (`read_only_first`: the read-only lock opened
  // first), written with a frame's colour through the lock for writing and unlocked (one unlock ends
  // both), then drawn in the layer.
  const auto write_under_two_locks = [&](int frame, bool read_only_first) {
    BYTE *read = nullptr, *write = nullptr;
    for (bool read_only : {read_only_first, !read_only_first})
      EXPECT_EQ(strip->Lock(0, 0, read_only ? &read : &write, read_only ? D3DLOCK_READONLY : 0), D3D_OK);
    if (write != nullptr)
      for (int v = 0; v < 4; ++v) {
        const D3DCOLOR c = strip_colour(frame);
        std::memcpy(write + v * sizeof(VtxC) + offsetof(VtxC, c), &c, sizeof(c));
      }
    EXPECT_EQ(strip->Unlock(), D3D_OK);
    Begin_Layer();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF202020, 1.0f, 0);
    dev->SetTexture(0, nullptr);
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    dev->SetStreamSource(0, strip, sizeof(VtxC));
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    dev->SetStreamSource(0, nullptr, 0);
    End_Layer();
    return Read();
  };
  // The strip shows the colour frame `frame` wrote.
  const auto strip_shows_colour_of = [strip_colour](int frame) {
    return [=](const Picture& picture) {
      const uint32_t middle = picture[size_t(kH / 2) * kW + kW / 2];
      EXPECT_TRUE(Near(middle, strip_colour(frame), 0)) << std::hex << middle;
    };
  };
  // What the eye sees: nothing but the layer's clear.
  const auto shows_only_the_clear = [](const Picture& picture) {
    size_t other = 0;
    for (uint32_t p : picture) other += !Near(p, 0x202020, 0);
    EXPECT_EQ(other, 0u) << "pixels not in the clear's colour";
  };
  // The strip that samples the texture shows the last frame's new pixels.
  const auto shows_new_pixels = [new_pixels](int frames) {
    return [=](const Picture& picture) {
      const uint32_t middle = picture[size_t(kH / 2) * kW + kW / 2];
      EXPECT_TRUE(Near(middle, new_pixels(frames - 1), 0)) << std::hex << middle;
    };
  };
  struct Scene {
    const char* What;
    D3DSWAPEFFECT Effect;
    int Frames;
    std::function<void()> Prepare;
    std::function<Picture(int)> Frame;
    std::function<void(const Picture&)> Looks = nullptr;  // what the eye sees in the last frame
  };
  const Scene scenes[] = {
      {"a flipping chain", D3DSWAPEFFECT_FLIP, 5, nullptr,
       [&](int) {
         Begin_Layer();
         dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF202020, 1.0f, 0);
         dev->SetTexture(0, Tex);
         Textured_Strip(dev, -1, 0);
         End_Layer();
         // After the layer, with the same texture and vertex format.
         Textured_Strip(dev, 0.25f, 0.75f, 0xFFFF8080);
         Picture picture = Read();
         EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
         return picture;
       }},
      {"the first kept copy made between two draws, and again after a reset", D3DSWAPEFFECT_DISCARD, 8, nullptr,
       [&](int frame) {
         if (frame == 4) {
           EXPECT_EQ(Reset_Device(), D3D_OK);
         }
         Begin_Layer();
         dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF202020, 1.0f, 0);
         dev->SetTexture(0, Tex);
         Textured_Strip(dev, -1, 0);
         // The same texture and vertex format, in a tint of its own every frame.
         Textured_Strip(dev, 0.25f, 0.75f, 0xFF000000u | uint32_t(0x20 * (frame % 7 + 1)) << 16 | 0x80);
         End_Layer();
         return Read();
       }},
      {"a texture's level limit changed inside the layer", D3DSWAPEFFECT_DISCARD, 5,
       [&] {
         // Two levels: red 4 x 4, blue 2 x 2.
         ASSERT_EQ(dev->CreateTexture(4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &mip), D3D_OK);
         owned.push_back(mip);
         for (UINT level = 0; level < 2; ++level) {
           D3DLOCKED_RECT r{};
           ASSERT_EQ(mip->LockRect(level, &r, nullptr, 0), D3D_OK);
           const UINT side = 4 >> level;
           for (UINT y = 0; y < side; ++y)
             for (UINT x = 0; x < side; ++x)
               reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.pBits) + y * UINT(r.Pitch))[x] =
                   level == 0 ? 0xFFFF0000u : 0xFF0000FFu;
           mip->UnlockRect(level);
         }
       },
       [&](int) {
         Begin_Layer();
         dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF202020, 1.0f, 0);
         dev->SetTexture(0, mip);
         mip->SetLOD(0);
         Textured_Strip(dev, -1, -0.25f);
         mip->SetLOD(1);
         Textured_Strip(dev, 0.25f, 1);
         End_Layer();
         return Read();
       },
       [](const Picture& picture) {
         // The left strip in the red level, the right one in the blue.
         const uint32_t left = picture[size_t(kH / 2) * kW + 4], right = picture[size_t(kH / 2) * kW + kW - 4];
         EXPECT_TRUE(Near(left, 0xFF0000, 0)) << std::hex << left;
         EXPECT_TRUE(Near(right, 0x0000FF, 0)) << std::hex << right;
       }},
      {"screen-space vertices behind the eye", D3DSWAPEFFECT_DISCARD, 6, nullptr,
       [&](int frame) {
         Begin_Layer();
         dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF202020, 1.0f, 0);
         dev->SetTexture(0, nullptr);
         // Two corners in front, one behind: what is drawn lies above the corners in front, up to
         // the target's edge.
         struct VtxS {
           float x, y, z, rhw;
           D3DCOLOR c;
         };
         const D3DCOLOR c = 0xFF000000u | uint32_t(0x40 + 0x30 * (frame % 4)) << 8;
         const VtxS v[3] = {{36, 40, 0.2f, 1, c}, {44, 40, 0.2f, 1, c}, {40, 44, 0.2f, -1, c}};
         dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
         EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(VtxS)), D3D_OK);
         // The rest of the layer stays as it was.
         dev->SetTexture(0, Tex);
         Textured_Strip(dev, -1, -0.5f);
         End_Layer();
         return Read();
       }},
      {"a render target texture drawn into, updated from system memory, then sampled", D3DSWAPEFFECT_DISCARD, 5,
       [&] { make_drawn(false); },
       [&](int frame) {
         return draw_write_sample(false, [&] {
           Fill(source, kSide, new_pixels(frame));
           EXPECT_EQ(dev->UpdateTexture(source, drawn), D3D_OK);
         });
       },
       shows_new_pixels(5)},
      {"a cube render target texture drawn into through a face, updated, then sampled", D3DSWAPEFFECT_DISCARD, 5,
       [&] { make_drawn(true); },
       [&](int frame) {
         return draw_write_sample(true, [&] {
           Fill(source_cube, kSide, new_pixels(frame));
           EXPECT_EQ(dev->UpdateTexture(source_cube, drawn_cube), D3D_OK);
         });
       },
       shows_new_pixels(5)},
      {"a render target texture drawn into, written through its lock, then sampled", D3DSWAPEFFECT_DISCARD, 5,
       [&] { make_drawn(false); },
       [&](int frame) { return draw_write_sample(false, [&] { Fill(drawn, kSide, new_pixels(frame)); }); },
       shows_new_pixels(5)},
      {"a render target texture drawn into, copied into, then sampled", D3DSWAPEFFECT_DISCARD, 5,
       [&] { make_drawn(false); },
       [&](int frame) {
         return draw_write_sample(false, [&] {
           Fill(source, kSide, new_pixels(frame));
           IDirect3DSurface8* from = nullptr;
           ASSERT_EQ(source->GetSurfaceLevel(0, &from), D3D_OK);
           EXPECT_EQ(dev->CopyRects(from, nullptr, 0, level, nullptr), D3D_OK);
           from->Release();
         });
       },
       shows_new_pixels(5)},
      {"a render target texture drawn into, given the front buffer, then sampled", D3DSWAPEFFECT_DISCARD, 5,
       [&] { make_drawn(false); },
       [&](int) {
         Picture picture = draw_write_sample(false, [&] { EXPECT_EQ(dev->GetFrontBuffer(level), D3D_OK); });
         EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
         return picture;
       }},
      {"a reset while a held draw keeps a released vertex buffer of the default pool", D3DSWAPEFFECT_DISCARD, 3,
       nullptr,
       [&](int frame) {
         return reset_in_layer(frame, [&] {
           IDirect3DVertexBuffer8* vb = nullptr;
           ASSERT_EQ(dev->CreateVertexBuffer(4 * sizeof(VtxC), D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE,
                                             D3DPOOL_DEFAULT, &vb),
                     D3D_OK);
           const VtxC v[4] = {{-1, 1, .5f, 0xFFFF0000}, {0, 1, .5f, 0xFFFF0000}, {-1, -1, .5f, 0xFFFF0000},
                              {0, -1, .5f, 0xFFFF0000}};
           BYTE* p = nullptr;
           EXPECT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
           if (p != nullptr) std::memcpy(p, v, sizeof(v));
           vb->Unlock();
           dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
           dev->SetStreamSource(0, vb, sizeof(VtxC));
           EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
           dev->SetStreamSource(0, nullptr, 0);
           vb->Release();
         });
       }},
      {"a reset while held calls keep a released render target texture they draw into and sample",
       D3DSWAPEFFECT_DISCARD, 3, nullptr,
       [&](int frame) {
         return reset_in_layer(frame, [&] {
           IDirect3DTexture8* texture = nullptr;
           IDirect3DSurface8 *into = nullptr, *to_back = nullptr, *to_depth = nullptr;
           ASSERT_EQ(dev->CreateTexture(kSide, kSide, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                        &texture),
                     D3D_OK);
           EXPECT_EQ(texture->GetSurfaceLevel(0, &into), D3D_OK);
           EXPECT_EQ(dev->GetRenderTarget(&to_back), D3D_OK);
           EXPECT_EQ(dev->GetDepthStencilSurface(&to_depth), D3D_OK);
           EXPECT_EQ(dev->SetRenderTarget(into, nullptr), D3D_OK);
           Full(0xFF00FF00);
           EXPECT_EQ(dev->SetRenderTarget(to_back, to_depth), D3D_OK);
           dev->SetTexture(0, texture);
           Textured_Strip(dev, -0.5f, 0.5f);
           dev->SetTexture(0, nullptr);
           for (IUnknown8* r : std::initializer_list<IUnknown8*>{into, to_back, to_depth, texture}) r->Release();
         });
       }},
      {"a new vertex buffer read by a held draw, then written through its lock", D3DSWAPEFFECT_DISCARD, 3, nullptr,
       [&](int) { return write_after_held_read(false, false); }, shows_only_the_clear},
      {"a new index buffer read by a held draw, then written through its lock", D3DSWAPEFFECT_DISCARD, 3, nullptr,
       [&](int) { return write_after_held_read(true, false); }, shows_only_the_clear},
      {"a new vertex buffer locked, read by a held draw, then written through the lock", D3DSWAPEFFECT_DISCARD, 3,
       nullptr, [&](int) { return write_after_held_read(false, true); }, shows_only_the_clear},
      {"a new index buffer locked, read by a held draw, then written through the lock", D3DSWAPEFFECT_DISCARD, 3,
       nullptr, [&](int) { return write_after_held_read(true, true); }, shows_only_the_clear},
      {"a depth texture drawn into before the layer, then sampled in it", D3DSWAPEFFECT_DISCARD, 6,
       make_depth_texture,
       [&](int frame) {
         write_depth(frame, false);
         return sample_depth(nullptr);
       },
       shows_depth_of(5)},
      {"a depth texture cleared before the layer, then sampled in it", D3DSWAPEFFECT_DISCARD, 6, make_depth_texture,
       [&](int frame) {
         write_depth(frame, true);
         return sample_depth(nullptr);
       },
       shows_depth_of(5)},
      {"a depth texture sampled in the layer, then drawn into at its end", D3DSWAPEFFECT_DISCARD, 6,
       make_depth_texture, [&](int frame) { return sample_depth([&] { write_depth(frame, false); }); },
       shows_depth_of(4)},
      {"a depth texture sampled in the layer, then cleared at its end", D3DSWAPEFFECT_DISCARD, 6, make_depth_texture,
       [&](int frame) { return sample_depth([&] { write_depth(frame, true); }); }, shows_depth_of(4)},
      {"a texture and a cube texture sampled by held draws, then written through their locks", D3DSWAPEFFECT_DISCARD,
       5,
       [&] {
         ASSERT_EQ(dev->CreateTexture(kSide, kSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &source), D3D_OK);
         owned.push_back(source);
         ASSERT_EQ(dev->CreateCubeTexture(kSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &source_cube), D3D_OK);
         owned.push_back(source_cube);
       },
       [&](int frame) {
         Begin_Layer();
         dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF202020, 1.0f, 0);
         dev->SetTexture(0, source);
         Textured_Strip(dev, -1, -0.5f);
         dev->SetTexture(0, source_cube);
         Cube_Strip(dev, 0.5f, 1);
         dev->SetTexture(0, nullptr);
         Fill(source, kSide, new_pixels(frame));
         Fill(source_cube, kSide, new_pixels(frame));
         End_Layer();
         return Read();
       },
       [&](const Picture& picture) {
         // Both strips show the pixels of the frame before the last.
         for (UINT x : {4u, kW - 4}) {
           const uint32_t at = picture[size_t(kH / 2) * kW + x];
           EXPECT_TRUE(Near(at, new_pixels(3), 0)) << "x " << x << ": " << std::hex << at;
         }
       }},
      {"a managed vertex buffer locked read-only, then for writing, written and unlocked before it is drawn",
       D3DSWAPEFFECT_DISCARD, 5, make_strip, [&](int frame) { return write_under_two_locks(frame, true); },
       strip_shows_colour_of(4)},
      {"a managed vertex buffer locked for writing, then read-only, written and unlocked before it is drawn",
       D3DSWAPEFFECT_DISCARD, 5, make_strip, [&](int frame) { return write_under_two_locks(frame, false); },
       strip_shows_colour_of(4)},
      {"a new vertex buffer locked read-only and for writing, read by a held draw, then written",
       D3DSWAPEFFECT_DISCARD, 3, nullptr, [&](int) { return write_after_held_read(false, true, true); },
       shows_only_the_clear},
  };
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.What);
    const std::array<Pictures, 3> pictures =
        Draw_Each_Way(scene.Frames, scene.Frame, nullptr, scene.Effect, scene.Prepare);
    Expect_Same_As_With_No_Layer(pictures);
    if (scene.Looks)
      for (Way way : kWays) {
        SCOPED_TRACE(Way_Name(way));
        scene.Looks(pictures[way].back());
      }
  }
}

// The device torn down while its layer holds calls that keep resources the application has let go
// of: a managed texture they sample, vertex and index buffers they read, and the back buffer they
// draw into (every held call keeps its target). The device released inside the layer, reset inside it
// (which drops the swap chain) and then released, or released while the application still holds what
// the held calls keep, which it releases afterwards: what the layer holds is drawn or let go before
// anything is cut loose from the device, so nothing is freed while it is being cut loose (a build
// with the address checker sees any such use), and the last release of each gives 0.
TEST_F(GLLayerTest, TearingDownInsideALayerFreesNothingWhileItIsCutLoose) {
  struct Kept {
    const char* What;
    bool Texture, Buffers;
  };
  const Kept kept[] = {{"the back buffer alone", false, false},
                       {"a texture", true, false},
                       {"vertex and index buffers", false, true},
                       {"a texture, vertex and index buffers", true, true}};
  enum Teardown { RELEASED, RESET_THEN_RELEASED, RELEASED_BEFORE_THE_APPLICATIONS_OWN };
  const char* const teardown_names[] = {"the device released inside the layer",
                                        "a reset inside the layer, then the device released",
                                        "the device released inside the layer, then what the application kept"};
  for (Way way : {REUSE_ON, REUSE_OFF})
    for (const Kept& k : kept)
      for (Teardown teardown : {RELEASED, RESET_THEN_RELEASED, RELEASED_BEFORE_THE_APPLICATIONS_OWN}) {
        SCOPED_TRACE(std::string(Way_Name(way)) + ", held calls keeping " + k.What + ", " + teardown_names[teardown]);
        Fresh_Device(way);
        // Two frames first: the slot keeps a copy of the target.
        Frame();
        Frame();
        std::vector<IUnknown8*> kept_by_application;
        Begin_Layer();
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF202020, 1.0f, 0);
        IDirect3DTexture8* texture = nullptr;
        if (k.Texture) {
          ASSERT_EQ(dev->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
          Fill(texture, 2, 0xFF80FF80);
          kept_by_application.push_back(texture);
        }
        dev->SetTexture(0, texture);
        dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        if (k.Buffers) {
          IDirect3DVertexBuffer8* vb = nullptr;
          IDirect3DIndexBuffer8* ib = nullptr;
          ASSERT_EQ(dev->CreateVertexBuffer(4 * sizeof(VtxCT), D3DUSAGE_WRITEONLY,
                                            D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPOOL_MANAGED, &vb),
                    D3D_OK);
          kept_by_application.push_back(vb);
          ASSERT_EQ(dev->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
          kept_by_application.push_back(ib);
          const VtxCT v[4] = {{-1, 1, .5f, ~0u, 0, 0}, {1, 1, .5f, ~0u, 1, 0}, {-1, -1, .5f, ~0u, 0, 1},
                              {1, -1, .5f, ~0u, 1, 1}};
          const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
          BYTE* p = nullptr;
          ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
          std::memcpy(p, v, sizeof(v));
          vb->Unlock();
          ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
          std::memcpy(p, indices, sizeof(indices));
          ib->Unlock();
          dev->SetStreamSource(0, vb, sizeof(VtxCT));
          dev->SetIndices(ib, 0);
          EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
          dev->SetStreamSource(0, nullptr, 0);
          dev->SetIndices(nullptr, 0);
        } else {
          Textured_Strip(dev, -1, 1);
        }
        dev->SetTexture(0, nullptr);
        if (teardown == RELEASED_BEFORE_THE_APPLICATIONS_OWN) {
          IDirect3DSurface8* back = nullptr;
          ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
          kept_by_application.push_back(back);
        } else {
          // Only the held calls keep them now.
          for (IUnknown8* r : kept_by_application) r->Release();
          kept_by_application.clear();
        }
        if (teardown == RESET_THEN_RELEASED) {
          EXPECT_EQ(Reset_Device(), D3D_OK);
        }
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
        for (IUnknown8* r : kept_by_application) EXPECT_EQ(r->Release(), 0u);
      }
}

}  // namespace
}  // namespace d3d8_test
