// The recording backend: the factory's answers, the call log, resources in CPU memory, checks of
// the device calls, device loss and reset.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/d3d8/d3d8.h"

namespace {

using plat::d3d8::CallLog;
using plat::d3d8::Get_Call_Log;

// Gives a test its own recording factory in d3d, while dev stays null until Make or a direct
// CreateDevice call fills it. TearDown releases the device first and the factory last. A test that
// releases dev itself must also set it to null, or TearDown would release it a second time.
class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d = plat::d3d8::Create_Recording_Direct3D8();
    ASSERT_NE(d3d, nullptr);
  }
  void TearDown() override {
    if (dev) dev->Release();
    d3d->Release();
  }
  // Builds presentation parameters for a device with a D24S8 depth buffer and one back buffer, and
  // stores the new device in dev. It doesn't release a device already held there, so a test that
  // calls it again has to release the old one first.
  HRESULT Make(BOOL windowed, UINT w = 800, UINT h = 600, D3DFORMAT bb = D3DFMT_X8R8G8B8) {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = w;
    pp.BackBufferHeight = h;
    pp.BackBufferFormat = bb;
    pp.BackBufferCount = 1;
    pp.SwapEffect = windowed ? D3DSWAPEFFECT_DISCARD : D3DSWAPEFFECT_FLIP;
    pp.Windowed = windowed;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    // Copied before the call because CreateDevice can write into the struct it is given, such as a
    // resolved back buffer format. params therefore keeps the values as requested, ready for Reset
    // or for a modified second attempt.
    params = pp;
    return d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &pp, &dev);
  }
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
  D3DPRESENT_PARAMETERS params{};
};

TEST_F(Recording, AdapterIdentityModesAndCapabilities) {
  EXPECT_EQ(d3d->GetAdapterCount(), 1u);
  D3DADAPTER_IDENTIFIER8 id;
  ASSERT_EQ(d3d->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &id), D3D_OK);
  // No vendor the engine knows (so no driver workaround), and a driver name not starting with "3".
  for (DWORD known : {0x10DEu, 0x12D2u, 0x14AFu, 0x1002u, 0x8086u, 0x5333u, 0x104Au, 0x102Bu, 0x109Du, 0x1142u,
                      0x121Au, 0x104Cu, 0x3D3Du})
    EXPECT_NE(id.VendorId, known);
  EXPECT_NE(id.Driver[0], '3');
  // With one adapter, index 1 is the first one out of range.
  EXPECT_EQ(d3d->GetAdapterIdentifier(1, 0, &id), D3DERR_INVALIDCALL);

  bool m32 = false, m16 = false;
  // Looks for 800x600 in both colour depths. The full-screen devices made by later tests ask for
  // these same modes, so losing one here would break their creation too.
  for (UINT i = 0; i < d3d->GetAdapterModeCount(0); ++i) {
    D3DDISPLAYMODE m;
    ASSERT_EQ(d3d->EnumAdapterModes(0, i, &m), D3D_OK);
    if (m.Width == 800 && m.Height == 600) {
      // The flags accumulate with |= because the two formats are separate entries in the mode
      // list; a plain assignment would let a later entry of the same size clear what an earlier
      // one had set.
      m32 |= m.Format == D3DFMT_X8R8G8B8;
      m16 |= m.Format == D3DFMT_R5G6B5;
    }
  }
  EXPECT_TRUE(m32);
  EXPECT_TRUE(m16);
  D3DDISPLAYMODE desk;
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desk), D3D_OK);
  EXPECT_EQ(desk.Format, D3DFMT_X8R8G8B8);

  D3DCAPS8 caps;
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  // The bits that must be off count as much as those that must be on: they settle which paths a
  // caller choosing by capability may take.
  EXPECT_FALSE(caps.DevCaps & D3DDEVCAPS_NPATCHES);
  EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP);
  EXPECT_TRUE(caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3);
  EXPECT_TRUE(caps.TextureOpCaps & D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR);
  EXPECT_FALSE(caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP);
  EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_ZBIAS);
  EXPECT_TRUE(caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA);
  EXPECT_GE(caps.MaxSimultaneousTextures, 2u);
  EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(1, 1));
  EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(1, 1));
}

TEST_F(Recording, FormatChecksAndDepthMatching) {
  // One question to CheckDeviceFormat and whether it should succeed. Only success or failure is
  // compared, so the table doesn't fix which error code a refusal returns.
  struct Case {
    DWORD usage;
    D3DRESOURCETYPE type;
    D3DFORMAT format;
    bool ok;
  } cases[] = {
      {0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},  {0, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4, true},  {0, D3DRTYPE_TEXTURE, D3DFMT_A8, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_L8, true},        {0, D3DRTYPE_TEXTURE, D3DFMT_A8L8, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_V8U8, true},      {0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_DXT5, true},      {0, D3DRTYPE_TEXTURE, D3DFMT_P8, false},
      {0, D3DRTYPE_TEXTURE, D3DFMT_L6V5U5, false},   {0, D3DRTYPE_TEXTURE, D3DFMT_R8G8B8, false},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, true},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, true},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_DXT1, false},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_L8, false},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, true},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, true},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32, false},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D15S1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format)), c.ok)
        << "format " << c.format << " usage " << c.usage;
  EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8), D3D_OK);
  EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_D16), D3D_OK);
  // Colour formats as in the first match above, so the D32 depth format is what turns the answer
  // into a refusal.
  EXPECT_NE(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D32), D3D_OK);
}

// Runs 11 formats, 3 usages and 2 texture types, 66 combinations, through both CheckDeviceFormat
// and the matching create call, and requires the two to agree on success. A format added to only
// one side of the backend shows up here.
TEST_F(Recording, TextureCreationAgreesWithTheFormatCheck) {
  // Whatever the format check allows as a texture, texture creation makes, and nothing else:
  // among them depth textures (2D, default pool) for the depth formats the device has.
  ASSERT_EQ(Make(TRUE), D3D_OK);
  const D3DFORMAT formats[] = {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_L8,    D3DFMT_DXT1, D3DFMT_R8G8B8, D3DFMT_D16,
                               D3DFMT_D24S8,    D3DFMT_D24X8,  D3DFMT_D32,   D3DFMT_D15S1, D3DFMT_D24X4S4};
  const DWORD usages[] = {0, D3DUSAGE_RENDERTARGET, D3DUSAGE_DEPTHSTENCIL};
  int depth_textures = 0;
  for (D3DFORMAT f : formats)
    for (DWORD usage : usages)
      for (D3DRESOURCETYPE type : {D3DRTYPE_TEXTURE, D3DRTYPE_CUBETEXTURE}) {
        const bool allowed = SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, usage, type, f));
        // Render targets and depth textures have to live in the default pool. Asking for them in
        // the managed pool would make creation fail because of the pool, which would hide what the
        // format check is being compared with.
        const D3DPOOL pool = usage ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
        HRESULT made;
        if (type == D3DRTYPE_TEXTURE) {
          IDirect3DTexture8* t = nullptr;
          made = dev->CreateTexture(16, 16, 1, usage, f, pool, &t);
          // The pointer starts as null and is tested, since a refused creation leaves nothing to
          // release.
          if (t) t->Release();
        } else {
          IDirect3DCubeTexture8* t = nullptr;
          made = dev->CreateCubeTexture(16, 1, usage, f, pool, &t);
          if (t) t->Release();
        }
        EXPECT_EQ(SUCCEEDED(made), allowed) << "format " << f << " usage " << usage << " type " << type;
        // Counts over both texture types, so a cube depth texture that was wrongly allowed would
        // push the total above 3. The count also catches a backend in which check and creation
        // agree only because both refuse depth formats.
        if (allowed && usage == D3DUSAGE_DEPTHSTENCIL) ++depth_textures;
      }
  EXPECT_EQ(depth_textures, 3);  // D16, D24S8, D24X8 as 2D textures
  // A depth texture outside the default pool, or without the depth usage, is refused.
  IDirect3DTexture8* t = nullptr;
  EXPECT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D16, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->CreateTexture(16, 16, 1, 0, D3DFMT_D16, D3DPOOL_DEFAULT, &t), D3DERR_INVALIDCALL);
  EXPECT_EQ(t, nullptr);
}

// Takes a depth texture through its whole use: its level surface is described, refused as a colour
// target, bound as the depth buffer, cleared, and then the texture itself is set on a stage.
TEST_F(Recording, DepthTextureLevelIsADepthStencilSurface) {
  ASSERT_EQ(Make(TRUE), D3D_OK);
  IDirect3DTexture8 *color = nullptr, *depth = nullptr;
  ASSERT_EQ(dev->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &color), D3D_OK);
  ASSERT_EQ(dev->CreateTexture(64, 64, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_DEFAULT, &depth), D3D_OK);
  IDirect3DSurface8 *cs = nullptr, *ds = nullptr;
  // GetSurfaceLevel hands out a reference of its own, so cs and ds are released separately from
  // the textures they belong to.
  ASSERT_EQ(color->GetSurfaceLevel(0, &cs), D3D_OK);
  ASSERT_EQ(depth->GetSurfaceLevel(0, &ds), D3D_OK);
  D3DSURFACE_DESC desc;
  ASSERT_EQ(ds->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Format, D3DFMT_D24S8);
  EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_DEPTHSTENCIL));
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  D3DLOCKED_RECT lr;
  EXPECT_EQ(ds->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);  // depth is not readable
  EXPECT_EQ(dev->SetRenderTarget(ds, nullptr), D3DERR_INVALIDCALL);  // not a colour target
  // The first argument is acceptable here, as the next call shows, so the refusal comes from using
  // the colour surface in the depth position.
  EXPECT_EQ(dev->SetRenderTarget(cs, cs), D3DERR_INVALIDCALL);       // not a depth surface
  ASSERT_EQ(dev->SetRenderTarget(cs, ds), D3D_OK);
  IDirect3DSurface8* got = nullptr;
  ASSERT_EQ(dev->GetDepthStencilSurface(&got), D3D_OK);
  // Compares pointers, not descriptions: the device must return the very surface that was bound.
  // The getter adds a reference, which is released right after.
  EXPECT_EQ(got, ds);
  got->Release();
  EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0), D3D_OK);  // D24S8 has stencil
  // The texture is accepted on stage 0 even while its level is still the current depth buffer.
  EXPECT_EQ(dev->SetTexture(0, depth), D3D_OK);
  dev->SetTexture(0, nullptr);
  IDirect3DSurface8* back = nullptr;
  ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  // Puts the back buffer in place again, without a depth surface, so that cs and ds are no longer
  // the device's targets when the test gives up its references.
  dev->SetRenderTarget(back, nullptr);
  back->Release();
  cs->Release();
  ds->Release();
  color->Release();
  depth->Release();
}

TEST_F(Recording, DepthFormatSearchSkipsWhatTheDeviceLacks) {
  // The engine tries these in order and takes the first that both checks allow: D32 is not there.
  const D3DFORMAT order[] = {D3DFMT_D32, D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D24X4S4, D3DFMT_D16, D3DFMT_D15S1};
  D3DFORMAT found = D3DFMT_UNKNOWN;
  for (D3DFORMAT f : order) {
    if (SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                         f)) &&
        SUCCEEDED(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, f))) {
      found = f;
      // Stops at the first match. Without it, an acceptable format further down the list could
      // overwrite D24S8.
      break;
    }
  }
  EXPECT_EQ(found, D3DFMT_D24S8);
  // What the checks refuse cannot be made either.
  ASSERT_EQ(Make(TRUE), D3D_OK);
  IDirect3DSurface8* s = nullptr;
  EXPECT_EQ(dev->CreateDepthStencilSurface(64, 64, D3DFMT_D32, D3DMULTISAMPLE_NONE, &s), D3DERR_INVALIDCALL);
  EXPECT_EQ(s, nullptr);
  // Starts from the parameters that were just accepted and changes only the depth format. The
  // result goes into a separate pointer, because writing to dev would lose the device already held
  // there.
  D3DPRESENT_PARAMETERS pp = params;
  pp.AutoDepthStencilFormat = D3DFMT_D32;
  IDirect3DDevice8* other = nullptr;
  EXPECT_NE(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &pp, &other), D3D_OK);
  EXPECT_EQ(other, nullptr);
}

TEST_F(Recording, DeviceCreationChecksItsParameters) {
  EXPECT_EQ(Make(FALSE, 800, 600, D3DFMT_R5G6B5), D3D_OK);
  // The device has to go before the next Make overwrites the pointer, and the null lets the check
  // below prove that a failed creation stores nothing.
  dev->Release();
  dev = nullptr;
  EXPECT_EQ(Make(FALSE, 801, 600), D3DERR_NOTAVAILABLE);  // no such full-screen mode
  EXPECT_EQ(dev, nullptr);
  EXPECT_EQ(Make(TRUE, 800, 600, D3DFMT_P8), D3DERR_INVALIDCALL);
  // Filled by hand instead of through Make, since this part needs the struct back to see what
  // CreateDevice wrote. Width, height and buffer count are never set by the test.
  D3DPRESENT_PARAMETERS pp{};
  pp.Windowed = TRUE;
  pp.BackBufferFormat = D3DFMT_UNKNOWN;  // the desktop's format
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_X8R8G8B8;  // not a depth format
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &pp, &dev), D3DERR_INVALIDCALL);
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  // CreateDevice replaces the unknown format in the caller's struct with the one it settled on,
  // here that of the desktop mode.
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
}

// Makes a known series of device calls and compares the log with it entry by entry. Calls on the
// texture itself, GetLevelCount and Release, have no entry in the expected list, so logging them
// would break the count.
TEST_F(Recording, LogsEveryCallWithItsArguments) {
  ASSERT_EQ(Make(TRUE), D3D_OK);
  CallLog* log = Get_Call_Log(dev);
  ASSERT_NE(log, nullptr);
  // Empties the log after device creation, so that index 0 is the CreateTexture call below.
  log->Clear();
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(dev->CreateTexture(64, 32, 0, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &t), D3D_OK);
  // Zero levels asks for the full mip chain. From 64x32 the larger side goes 64, 32, 16, 8, 4, 2,
  // 1, which makes 7 levels.
  EXPECT_EQ(t->GetLevelCount(), 7u);
  dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
  dev->SetTexture(0, t);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00112233, 1.0f, 0);
  dev->SetTexture(0, nullptr);
  t->Release();

  // A log entry as name and raw 32-bit arguments. Pointers such as the output texture or the
  // rectangle list are left out, and floats appear as their bits: the depth 1.0f in Clear is
  // 0x3F800000.
  struct Want {
    const char* name;
    std::vector<uint32_t> args;
  } want[] = {
      {"CreateTexture", {64, 32, 0, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED}},
      {"SetRenderState", {D3DRS_ZENABLE, 1}},
      {"SetRenderState", {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}},
      {"SetTextureStageState", {1, D3DTSS_COLOROP, D3DTOP_MODULATE2X}},
      {"SetTexture", {0, 0 /* id, checked below */}},
      {"Clear", {0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00112233, 0x3F800000, 0}},
      {"SetTexture", {0, 0}},
  };
  // Fatal on a mismatch, because the loop reads the log by the indices of the expected list. The
  // argument count is asserted for the same reason before Args is read.
  ASSERT_EQ(log->Count(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    const auto& c = log->At(i);
    EXPECT_STREQ(c.Name, want[i].name) << i;
    ASSERT_EQ(c.ArgCount, want[i].args.size()) << i;
    for (size_t a = 0; a < want[i].args.size(); ++a) {
      // Entry 4 sets the real texture, whose id the test can't know beforehand, so that argument
      // is skipped here and only required to be nonzero afterwards. Entry 6 sets null and must log
      // 0.
      if (!(i == 4 && a == 1)) {
        EXPECT_EQ(c.Args[a], want[i].args[a]) << c.Text;
      }
    }
  }
  EXPECT_NE(log->At(4).Args[1], 0u);  // the texture is logged by its id
  EXPECT_EQ(std::string(log->At(1).Text), "SetRenderState(7, 1)");
}

// Checks that buffers keep what is written to them, then builds up the draw state one piece at a
// time, so that each missing or out-of-range piece is refused on its own.
TEST_F(Recording, ResourcesLiveInMemoryAndDrawsAreChecked) {
  ASSERT_EQ(Make(TRUE), D3D_OK);
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  // Room for exactly four vertices at a stride of 44, 176 bytes in all. The range checks further
  // down depend on there being no slack.
  ASSERT_EQ(dev->CreateVertexBuffer(4 * 44, D3DUSAGE_WRITEONLY, 0x252, D3DPOOL_MANAGED, &vb), D3D_OK);
  ASSERT_EQ(dev->CreateIndexBuffer(6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  BYTE* p = nullptr;
  // An offset and size of zero lock the whole buffer.
  ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
  const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(p, idx, sizeof(idx));
  ib->Unlock();
  // Offset and size are in bytes, so this window covers the 16-bit indices 1 and 2 of the array,
  // which hold the values 1 and 2. Reading them back works even though the buffer was created
  // write-only.
  ASSERT_EQ(ib->Lock(2, 4, &p, D3DLOCK_READONLY), D3D_OK);
  uint16_t back[2];
  std::memcpy(back, p, 4);
  ib->Unlock();
  EXPECT_EQ(back[0], 1);
  EXPECT_EQ(back[1], 2);
  D3DVERTEXBUFFER_DESC vd;
  ASSERT_EQ(vb->GetDesc(&vd), D3D_OK);
  EXPECT_EQ(vd.FVF, 0x252u);
  EXPECT_EQ(vd.Size, 176u);

  dev->SetVertexShader(0x252);
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);  // no stream
  dev->SetStreamSource(0, vb, 44);
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);  // no indices
  dev->SetIndices(ib, 0);
  // Two listed triangles need 6 indices and the buffer has 6; four vertices of 44 bytes fill the
  // 176 bytes exactly. This is the largest draw of its kind that fits.
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
  // A strip of 5 triangles needs 5 + 2 = 7 indices, one more than the buffer holds.
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 4, 0, 5), D3DERR_INVALIDCALL);  // past the indices
  // A base vertex of 1 shifts the range to vertices 1 to 4. The last one would end at byte 220 of
  // a 176-byte buffer, so the draw that passed before must now fail.
  dev->SetIndices(ib, 1);
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);  // past the vertices
  EXPECT_EQ(dev->SetStreamSource(0, vb, 300), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->SetRenderState(D3DRENDERSTATETYPE(300), 1), D3DERR_INVALIDCALL);
  // Texture stages run from 0 to 7, so 8 is the first invalid one.
  EXPECT_EQ(dev->SetTextureStageState(8, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);
  // Unbinds both buffers so that the device no longer uses them when the test drops its
  // references.
  dev->SetStreamSource(0, nullptr, 0);
  dev->SetIndices(nullptr, 0);
  vb->Release();
  ib->Release();
}

// Reads states straight after creation, with no setter called in between, so the values come from
// the device's own initialisation. Depth testing starts enabled because Make asks for an automatic
// depth buffer.
TEST_F(Recording, StatesStartAtTheirDefaults) {
  ASSERT_EQ(Make(TRUE), D3D_OK);
  struct Case {
    D3DRENDERSTATETYPE rs;
    DWORD value;
  } cases[] = {{D3DRS_ZENABLE, D3DZB_TRUE},   {D3DRS_CULLMODE, D3DCULL_CCW},     {D3DRS_LIGHTING, TRUE},
               {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},  {D3DRS_COLORWRITEENABLE, 0xF},
               {D3DRS_TEXTUREFACTOR, ~0u},     {D3DRS_FOGEND, 0x3F800000},       {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1}};
  for (const Case& c : cases) {
    DWORD v = 0;
    ASSERT_EQ(dev->GetRenderState(c.rs, &v), D3D_OK);
    EXPECT_EQ(v, c.value) << "state " << c.rs;
  }
  DWORD v = 0;
  dev->GetTextureStageState(0, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, DWORD(D3DTOP_MODULATE));
  dev->GetTextureStageState(1, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, DWORD(D3DTOP_DISABLE));
  // Each stage starts out using the coordinate set with its own number; stage 3 is read because a
  // default of plain zero would pass unnoticed on stage 0.
  dev->GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &v);
  EXPECT_EQ(v, 3u);
  D3DVIEWPORT8 vp;
  dev->GetViewport(&vp);
  // The initial viewport takes its width from the back buffer that Make requested.
  EXPECT_EQ(vp.Width, 800u);
  EXPECT_EQ(vp.MaxZ, 1.0f);
}

// Walks a full-screen device through loss, the wait for a reset, and recovery. The order matters:
// Reset succeeds only once the focus is back and the default-pool texture has been released.
TEST_F(Recording, LossAndReset) {
  ASSERT_EQ(Make(FALSE), D3D_OK);
  IDirect3DTexture8 *managed = nullptr, *def = nullptr;
  ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
  ASSERT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &def), D3D_OK);
  // Moves a state away from its default, so that the check after Reset can tell whether the states
  // were really restored.
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);

  // The full-screen window loses the focus: lost, presents fail, reset is refused.
  plat::d3d8::Notify_Focus(dev, false);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(dev->Reset(&params), D3DERR_DEVICELOST);
  EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);  // drawing is ignored, not failed
  // Back in focus: can be reset, once the default-pool resources are gone.
  plat::d3d8::Notify_Focus(dev, true);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // The focus is back, but def still occupies the default pool. Releasing it is the only change
  // before the same call succeeds.
  EXPECT_EQ(dev->Reset(&params), D3DERR_INVALIDCALL);
  def->Release();
  ASSERT_EQ(dev->Reset(&params), D3D_OK);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  DWORD v = 0;
  dev->GetRenderState(D3DRS_LIGHTING, &v);
  EXPECT_EQ(v, DWORD(TRUE));  // states back to their defaults
  D3DLOCKED_RECT lr;
  EXPECT_EQ(managed->LockRect(0, &lr, nullptr, 0), D3D_OK);  // managed resources survive
  managed->UnlockRect(0);
  managed->Release();
  // The test hook reaches the same states.
  plat::d3d8::Force_Device_State(dev, plat::d3d8::LossState::NotReset);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ASSERT_EQ(dev->Reset(&params), D3D_OK);
}

// Covers the life of shader handles and the limits of the constant registers. SetVertexShader
// takes both handles and vertex format codes, which is why the handle's low bit matters.
TEST_F(Recording, ProgramsAreAcceptedAndChecked) {
  ASSERT_EQ(Make(TRUE), D3D_OK);
  const DWORD decl[] = {0x20000000, 0x40020000, 0x40020001, 0x40040002, 0x40010003, 0xFFFFFFFF};
  const DWORD vs[] = {D3DVS_VERSION(1, 1), 0x00000001, 0xC00F0000, 0x90E40000, 0x0000FFFF};  // mov oPos, v0
  DWORD vh = 0;
  ASSERT_EQ(dev->CreateVertexShader(decl, vs, &vh, 0), D3D_OK);
  EXPECT_EQ(vh & 1, 1u);  // never mistaken for a vertex format
  EXPECT_EQ(dev->SetVertexShader(vh), D3D_OK);
  // A pixel shader version at the head of the code is enough for CreateVertexShader to refuse it.
  const DWORD bad[] = {D3DPS_VERSION(1, 1), 0x0000FFFF};
  EXPECT_EQ(dev->CreateVertexShader(decl, bad, &vh, 0), D3DERR_INVALIDCALL);
  const DWORD ps[] = {D3DPS_VERSION(1, 1), 0x00000001, 0x800F0000, 0x90E40000, 0x0000FFFF};  // mov r0, v0
  DWORD ph = 0;
  ASSERT_EQ(dev->CreatePixelShader(ps, &ph), D3D_OK);
  EXPECT_EQ(dev->SetPixelShader(ph), D3D_OK);
  EXPECT_EQ(dev->SetPixelShader(vh), D3DERR_INVALIDCALL);
  // The shader is deleted while it is still the current one, and the device must then report 0 as
  // current. cur starts at 1, so the 0 has to come from the getter.
  EXPECT_EQ(dev->DeletePixelShader(ph), D3D_OK);
  DWORD cur = 1;
  dev->GetPixelShader(&cur);
  EXPECT_EQ(cur, 0u);
  const float c[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // There are 96 vertex constants, 0 to 95. Two registers from 94 end exactly at the last one,
  // while two from 95 would need a register 96.
  EXPECT_EQ(dev->SetVertexShaderConstant(94, c, 2), D3D_OK);
  EXPECT_EQ(dev->SetVertexShaderConstant(95, c, 2), D3DERR_INVALIDCALL);
  // Pixel shaders have 8 constants, 0 to 7, so a second register after 7 doesn't exist.
  EXPECT_EQ(dev->SetPixelShaderConstant(7, c, 2), D3DERR_INVALIDCALL);
}

TEST_F(Recording, DeclarationSkipsWidenTheVertexWithoutLoadingARegister) {
  ASSERT_EQ(Make(TRUE), D3D_OK);
  // Position (12 bytes), two skipped DWORDs, colour: 24 bytes a vertex.
  const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_SKIP(2),
                        D3DVSD_REG(1, D3DVSDT_D3DCOLOR), D3DVSD_END()};
  const DWORD vs[] = {D3DVS_VERSION(1, 1), 0x00000001, 0xC00F0000, 0x90E40000, 0x0000FFFF};  // mov oPos, v0
  DWORD vh = 0;
  ASSERT_EQ(dev->CreateVertexShader(decl, vs, &vh, 0), D3D_OK);
  ASSERT_EQ(dev->SetVertexShader(vh), D3D_OK);
  IDirect3DVertexBuffer8* vb = nullptr;
  // Exactly one triangle at 24 bytes a vertex, 72 bytes. The format code is 0 because the layout
  // comes from the shader's declaration.
  ASSERT_EQ(dev->CreateVertexBuffer(3 * 24, 0, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
  struct Case {
    UINT stride, prims;
    HRESULT want;
  };
  // At stride 23 the last vertex would still end inside the buffer, at 46 + 24 = 70, so the
  // refusal comes from a vertex wider than its stride. At stride 28 it would end at 56 + 24 = 80,
  // past the 72 bytes. If the skip were not counted, a vertex would be 16 bytes and both draws
  // would pass.
  const Case cases[] = {{24, 1, D3D_OK}, {23, 1, D3DERR_INVALIDCALL}, {28, 1, D3DERR_INVALIDCALL}};
  for (const Case& c : cases) {
    // Setting the stream accepts all three strides; the fit with the declaration is judged only
    // when drawing.
    ASSERT_EQ(dev->SetStreamSource(0, vb, c.stride), D3D_OK);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, c.prims), c.want) << "stride " << c.stride;
  }
  dev->SetStreamSource(0, nullptr, 0);
  vb->Release();
  EXPECT_EQ(dev->DeleteVertexShader(vh), D3D_OK);
}

TEST_F(Recording, ResourcesOutliveTheirDevice) {
  ASSERT_EQ(Make(TRUE), D3D_OK);
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  dev->SetTexture(0, t);
  // The device's count reaches zero although the test still holds a texture, so a living resource
  // doesn't keep its device alive. dev is then cleared to keep TearDown from releasing it again.
  EXPECT_EQ(dev->Release(), 0u);
  dev = nullptr;
  D3DLOCKED_RECT lr;
  EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  // Writes through the pointer, so the test touches the texture's memory after the device is gone.
  static_cast<uint32_t*>(lr.pBits)[0] = 1;
  EXPECT_EQ(t->UnlockRect(0), D3D_OK);
  IDirect3DDevice8* owner = nullptr;
  EXPECT_EQ(t->GetDevice(&owner), D3DERR_INVALIDCALL);
  // A count of zero shows that having been set on stage 0 left no reference behind when the device
  // went away.
  EXPECT_EQ(t->Release(), 0u);
}

TEST_F(Recording, GammaRampIsKept) {
  ASSERT_EQ(Make(FALSE), D3D_OK);
  D3DGAMMARAMP r;
  // A falling ramp, from 65535 at index 0 to 65535 - 255 * 257 = 0 at index 255, so that a getter
  // returning an ordinary rising ramp would be caught.
  for (int i = 0; i < 256; ++i) r.red[i] = r.green[i] = r.blue[i] = WORD(65535 - i * 257);
  ASSERT_EQ(dev->SetGammaRamp(D3DSGR_NO_CALIBRATION, &r), D3D_OK);
  D3DGAMMARAMP back;
  dev->GetGammaRamp(&back);
  EXPECT_EQ(std::memcmp(&r, &back, sizeof(r)), 0);
}

}  // namespace
