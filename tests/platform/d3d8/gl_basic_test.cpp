/*
 * Checks the basic drawing path of the Direct3D 8 device by drawing known colours and comparing
 * the pixels read back. Tests on the GLDeviceTest fixture get a new 64 x 64 device each, so they
 * leave their states as they are. Tests of windows, swap effects and full screen create their own
 * device and expect its last Release to give 0. FittedPicture checks rectangle arithmetic and
 * needs no device. Pixels read back are indexed from the top row, as y * width + x.
 */
#include <cstring>

#include "d3d8_test_util.h"
#include "platform/d3d8/presented_picture.h"

namespace d3d8_test {
namespace {

TEST_F(GLDeviceTest, ClearFillsTheViewportWithTheColour) {
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00336699, 1.0f, 0), D3D_OK);
  // Near leaves alpha out here, so a tolerance of 0 asks for exact red, green and blue whatever
  // the top byte holds.
  EXPECT_TRUE(Near(At(0, 0), 0x336699, 0));
  EXPECT_TRUE(Near(At(63, 63), 0x336699, 0));
  // A smaller viewport limits the clear.
  D3DVIEWPORT8 vp{16, 8, 16, 16, 0, 1};
  ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FF0000, 1.0f, 0), D3D_OK);
  // One read serves all four checks; At would read the whole back buffer again for each pixel.
  auto px = Read();
  EXPECT_TRUE(Near(px[8 * kW + 16], 0xFF0000, 0));   // top-left corner of the viewport
  EXPECT_TRUE(Near(px[7 * kW + 16], 0x336699, 0));   // the row above it
  // The viewport covers columns 16..31 and rows 8..23, so this is its last pixel, and the one
  // below must keep the first clear's colour.
  EXPECT_TRUE(Near(px[23 * kW + 31], 0xFF0000, 0));
  EXPECT_TRUE(Near(px[24 * kW + 31], 0x336699, 0));
}

// Clip-space y points up while rows are counted from the top, so y 0..1 covers rows 0..31. A
// picture read upside down would fail both checks.
TEST_F(GLDeviceTest, QuadInUpperHalfLandsInTopRows) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  Quad(-1, 0, 1, 1, 0.5f, 0xFF00FF00);
  auto px = Read();
  EXPECT_TRUE(Near(px[2 * kW + 10], 0x00FF00, 0));
  EXPECT_TRUE(Near(px[60 * kW + 10], 0x000000, 0));
}

}  // namespace
}  // namespace d3d8_test

namespace d3d8_test {
namespace {

// Takes the device through the loss cycle: Present reports the loss, Reset brings the device back
// with a different size and depth format, and drawing works again.
TEST_F(GLDeviceTest, DrawsAgainAfterLossAndReset) {
  IDirect3DTexture8* t = Texture(2, 2, D3DFMT_A8R8G8B8, std::vector<uint32_t>(4, 0xFF00FF00));
  plat::d3d8::Force_Device_State(dev, plat::d3d8::LossState::Lost);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  // Direct3D accepts a Reset only once a lost device has become ready for it, so the state is
  // moved on by hand first.
  plat::d3d8::Force_Device_State(dev, plat::d3d8::LossState::NotReset);
  D3DPRESENT_PARAMETERS pp = Windowed_Params(32, 32, D3DFMT_X8R8G8B8, D3DFMT_D16);
  ASSERT_EQ(dev->Reset(&pp), D3D_OK);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
  // Reset returns the render states to their defaults, which undoes what SetUp chose, lighting
  // among them.
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0),
            D3DERR_INVALIDCALL);  // the new depth buffer has no stencil
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  dev->SetTexture(0, t);  // the managed texture kept its pixels
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  Textured_Quad();
  std::vector<uint32_t> px(32 * 32);
  ASSERT_TRUE(plat::d3d8::Read_Back_Buffer(dev, px.data(), 32, 32));
  // The back buffer is now 32 pixels wide, so the index uses 32 and not kW; this is a pixel at the
  // middle of the quad.
  EXPECT_TRUE(Near(px[16 * 32 + 16], 0x00FF00, 0));
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

}  // namespace
}  // namespace d3d8_test

#include <SDL2/SDL.h>

namespace d3d8_test {
namespace {

// The field order must match D3DFVF_XYZRHW | D3DFVF_DIFFUSE, because the draw reads these records
// as raw memory with sizeof(VtxRhw) as the stride.
struct VtxRhw {
  float x, y, z, rhw;
  D3DCOLOR c;
};

TEST_F(GLDeviceTest, ScreenSpaceVerticesHitTheirPixels) {
  // Pixel centres sit on integer coordinates: a rectangle from 7.5 to 15.5 covers pixels 8..15.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  const VtxRhw v[4] = {{7.5f, 3.5f, 0.5f, 1, 0xFFFFFFFF}, {15.5f, 3.5f, 0.5f, 1, 0xFFFFFFFF},
                       {7.5f, 11.5f, 0.5f, 1, 0xFFFFFFFF}, {15.5f, 11.5f, 0.5f, 1, 0xFFFFFFFF}};
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VtxRhw)), D3D_OK);
  auto px = Read();
  // The first two checks are opposite corners of the rectangle, (8, 4) and (15, 11). The other
  // four lie one pixel outside it, on the left, above, below and on the right, so a shift by a
  // whole pixel in any direction fails.
  EXPECT_TRUE(Near(px[4 * kW + 8], 0xFFFFFF, 0));
  EXPECT_TRUE(Near(px[11 * kW + 15], 0xFFFFFF, 0));
  EXPECT_TRUE(Near(px[4 * kW + 7], 0, 0));
  EXPECT_TRUE(Near(px[3 * kW + 8], 0, 0));
  EXPECT_TRUE(Near(px[12 * kW + 15], 0, 0));
  EXPECT_TRUE(Near(px[11 * kW + 16], 0, 0));
}

TEST_F(GLDeviceTest, MipLevelsAreSampledWhenMinified) {
  IDirect3DTexture8* t = nullptr;
  // Zero levels asks for the full chain, 64 down to 1, which makes seven levels and matches the
  // seven colours below.
  ASSERT_EQ(dev->CreateTexture(64, 64, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  // Handed over at once, so that TearDown releases the texture even if a later ASSERT leaves the
  // test early.
  owned.push_back(t);
  const D3DCOLOR level_colour[7] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFFFFFF};
  for (UINT l = 0; l < t->GetLevelCount(); ++l) {
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(l, &lr, nullptr, 0), D3D_OK);
    const UINT n = 64 >> l;
    // Rows are found through Pitch, since a locked row may be longer than its n pixels.
    for (UINT y = 0; y < n; ++y)
      for (UINT x = 0; x < n; ++x) reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = level_colour[l];
    ASSERT_EQ(t->UnlockRect(l), D3D_OK);
  }
  dev->SetTexture(0, t);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // Point filtering between levels picks a single level instead of blending two, so the result is
  // one pure colour.
  dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
  // 64 texels over 16 pixels: level 2.
  Quad(-1, 0.5f, -0.5f, 1, 0.5f, 0);
  // The quad spans a quarter of clip space each way, 64 / 4 = 16 pixels. Four texels then fall on
  // each pixel, and log2(4) = 2 selects the blue level; (8, 8) is the quad's middle.
  const VtxCT v[4] = {{-1, 1, .5f, ~0u, 0, 0}, {-0.5f, 1, .5f, ~0u, 1, 0}, {-1, 0.5f, .5f, ~0u, 0, 1}, {-0.5f, 0.5f, .5f, ~0u, 1, 1}};
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VtxCT)), D3D_OK);
  EXPECT_TRUE(Near(At(8, 8), 0x0000FF, 0)) << std::hex << At(8, 8);
  // Without a mip filter only the top level is used.
  dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
  // The depth test is off in SetUp, so the same quad at the same depth simply replaces the one
  // before.
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VtxCT)), D3D_OK);
  EXPECT_TRUE(Near(At(8, 8), 0xFF0000, 0)) << std::hex << At(8, 8);
}

TEST(GLWindowHandle, DeviceDrawsIntoTheGivenSdlWindow) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  SDL_Window* win = SDL_CreateWindow("t", 0, 0, 40, 30, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(win, nullptr);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS pp{};
  // No depth buffer is asked for either, which is why the depth clear further down must be
  // refused.
  pp.Windowed = TRUE;  // width and height 0: the window's client size
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  IDirect3DDevice8* dev = nullptr;
  const HWND hwnd = plat::d3d8::Window_Handle_From_SDL(win);
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  // CreateDevice writes the size it chose back into pp, here that of the window.
  EXPECT_EQ(pp.BackBufferWidth, 40u);
  EXPECT_EQ(pp.BackBufferHeight, 30u);
  EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00123456, 1.0f, 0), D3D_OK);
  EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);  // no depth buffer asked
  std::vector<uint32_t> px(40 * 30);
  ASSERT_TRUE(plat::d3d8::Read_Back_Buffer(dev, px.data(), 40, 30));
  EXPECT_EQ(px[0] & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // The device goes before the window it draws into, and the window before SDL's video.
  EXPECT_EQ(dev->Release(), 0u);
  d3d->Release();
  SDL_DestroyWindow(win);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace d3d8_test

namespace d3d8_test {
namespace {

TEST(GLSwapEffects, CopyAndDiscardKeepTheBackBufferFlipTradesIt) {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  for (D3DSWAPEFFECT effect : {D3DSWAPEFFECT_COPY, D3DSWAPEFFECT_DISCARD, D3DSWAPEFFECT_FLIP}) {
    // The back buffer has 16-bit colour, so the test uses only channels at zero or full strength,
    // which survive the conversion exactly.
    D3DPRESENT_PARAMETERS pp = Windowed_Params(16, 16, D3DFMT_R5G6B5, D3DFMT_UNKNOWN, effect);
    IDirect3DDevice8* dev = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
    std::vector<uint32_t> px(16 * 16);
    // Two frames of different colours tell the buffers apart. After the second Present blue is in
    // front; a back buffer that was kept is blue too, while one that was traded holds the red of
    // the first frame.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FF0000, 1.0f, 0);
    dev->Present(nullptr, nullptr, nullptr, nullptr);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x000000FF, 1.0f, 0);
    dev->Present(nullptr, nullptr, nullptr, nullptr);
    // The front buffer holds the last frame either way.
    D3DDISPLAYMODE mode;
    // The image surface for GetFrontBuffer is given the size of the display, not of the 16 x 16
    // back buffer.
    dev->GetDisplayMode(&mode);
    IDirect3DSurface8* front = nullptr;
    ASSERT_EQ(dev->CreateImageSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, &front), D3D_OK);
    ASSERT_EQ(dev->GetFrontBuffer(front), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(front->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<uint32_t*>(lr.pBits)[0], 0xFF0000FFu) << "effect " << effect;
    front->UnlockRect();
    front->Release();
    // Copying and discarding keep the back buffer's picture; flipping leaves the frame before in it.
    ASSERT_TRUE(plat::d3d8::Read_Back_Buffer(dev, px.data(), 16, 16));
    const uint32_t kept = effect == D3DSWAPEFFECT_FLIP ? 0xFF0000u : 0x0000FFu;
    EXPECT_EQ(px[0] & 0xFFFFFF, kept) << "effect " << effect;
    // Presenting again without drawing shows what the back buffer holds, and the front buffer keeps
    // it while the next frame is drawn.
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x0000FF00, 1.0f, 0);
    ASSERT_EQ(dev->CreateImageSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, &front), D3D_OK);
    ASSERT_EQ(dev->GetFrontBuffer(front), D3D_OK);
    ASSERT_EQ(front->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The third Present traded the flipping buffers once more, so red is in front again, while
    // copy and discard still show blue. Green was cleared but never presented, so it must not
    // appear.
    EXPECT_EQ(static_cast<uint32_t*>(lr.pBits)[0], 0xFF000000u | kept) << "effect " << effect;
    front->UnlockRect();
    front->Release();
    // Each effect has a device of its own, and a count of 0 shows that nothing still holds on to
    // it before the next is made.
    EXPECT_EQ(dev->Release(), 0u);
  }
  d3d->Release();
}

TEST(GLGamma, RampReachesTheDisplayOnlyInFullScreen) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  SDL_Window* win = SDL_CreateWindow("t", 0, 0, 800, 600, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(win, nullptr);
  D3DGAMMARAMP dark;
  // The ramp ends at 255 * 64 = 16320, about a quarter of the full 65535, so it is far from a
  // neutral ramp and still fits a WORD.
  for (int i = 0; i < 256; ++i) dark.red[i] = dark.green[i] = dark.blue[i] = WORD(i * 64);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  const HWND hwnd = plat::d3d8::Window_Handle_From_SDL(win);
  IDirect3DDevice8* dev = nullptr;
  // Windowed: kept and given back, not applied.
  D3DPRESENT_PARAMETERS pp = Windowed_Params(800, 600, D3DFMT_X8R8G8B8);
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  ASSERT_EQ(dev->SetGammaRamp(D3DSGR_NO_CALIBRATION, &dark), D3D_OK);
  D3DGAMMARAMP back;
  dev->GetGammaRamp(&back);
  EXPECT_EQ(std::memcmp(&back, &dark, sizeof(dark)), 0);
  EXPECT_FALSE(plat::d3d8::Gamma_On_Display(dev));
  // Reset into full screen: the kept ramp goes on the display; back to windowed, it comes off.
  D3DPRESENT_PARAMETERS full = pp;
  full.Windowed = FALSE;
  full.SwapEffect = D3DSWAPEFFECT_FLIP;
  ASSERT_EQ(dev->Reset(&full), D3D_OK);
  // SetGammaRamp is not called again: the ramp set while windowed has to outlive the Reset.
  EXPECT_TRUE(plat::d3d8::Gamma_On_Display(dev));
  // Reset gets a copy, so pp keeps the windowed settings that the full-screen case below starts
  // from.
  D3DPRESENT_PARAMETERS windowed = pp;
  ASSERT_EQ(dev->Reset(&windowed), D3D_OK);
  EXPECT_FALSE(plat::d3d8::Gamma_On_Display(dev));
  // Coming off the display does not lose the ramp; the device still gives it back unchanged.
  dev->GetGammaRamp(&back);
  EXPECT_EQ(std::memcmp(&back, &dark, sizeof(dark)), 0);
  EXPECT_EQ(dev->Release(), 0u);
  // Created in full screen: applied at once.
  full = pp;
  full.Windowed = FALSE;
  full.SwapEffect = D3DSWAPEFFECT_FLIP;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &full, &dev), D3D_OK);
  // A new device starts without a ramp on the display, so the one set on the released device must
  // not carry over.
  EXPECT_FALSE(plat::d3d8::Gamma_On_Display(dev));
  ASSERT_EQ(dev->SetGammaRamp(D3DSGR_NO_CALIBRATION, &dark), D3D_OK);
  EXPECT_TRUE(plat::d3d8::Gamma_On_Display(dev));
  EXPECT_EQ(dev->Release(), 0u);
  d3d->Release();
  SDL_DestroyWindow(win);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Full screen shows the back buffer fitted to the display: the side that limits it is filled and the
// other keeps the picture's shape, centred.
TEST(FittedPicture, KeepsThePicturesShapeCentredInTheArea) {
  struct Case {
    int Width, Height, PictureWidth, PictureHeight;
    RECT Place;
  };
  // Places are left, top, right, bottom, the last two exclusive. On 1920 x 1080 the height is the
  // limit: the width becomes 1080 * 800 / 600 = 1440, which leaves (1920 - 1440) / 2 = 240 on each
  // side. On 1280 x 1024 the width is the limit: the height becomes 960, with 32 above and below.
  const Case cases[] = {
      {1024, 768, 800, 600, {0, 0, 1024, 768}},     // the same shape: all of it
      {800, 600, 800, 600, {0, 0, 800, 600}},       // the same size
      {1920, 1080, 800, 600, {240, 0, 1680, 1080}},  // wider: black left and right
      {1366, 768, 800, 600, {171, 0, 1195, 768}},
      {1280, 1024, 800, 600, {0, 32, 1280, 992}},    // taller: black above and below
      {640, 480, 0, 0, {0, 0, 640, 480}},            // no picture: the whole area
      {0, 0, 800, 600, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const RECT r = plat::d3d8::Fitted_Picture(c.Width, c.Height, c.PictureWidth, c.PictureHeight);
    EXPECT_EQ(r.left, c.Place.left) << c.Width << " x " << c.Height;
    EXPECT_EQ(r.top, c.Place.top) << c.Width << " x " << c.Height;
    EXPECT_EQ(r.right, c.Place.right) << c.Width << " x " << c.Height;
    EXPECT_EQ(r.bottom, c.Place.bottom) << c.Width << " x " << c.Height;
  }
}

TEST(GLFrontBuffer, WindowClientAreaLandsAtTheWindowsPlace) {
  // The screen-shot path: an image surface of the display's size, then the window's rectangle of it.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  SDL_Window* win = SDL_CreateWindow("t", 30, 20, 40, 30, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(win, nullptr);
  int wx = 0, wy = 0;
  // The position is read back because a window system need not honour the one asked for.
  SDL_GetWindowPosition(win, &wx, &wy);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  // A back buffer half the window's size: the window shows it stretched.
  D3DPRESENT_PARAMETERS pp = Windowed_Params(20, 15, D3DFMT_X8R8G8B8);
  IDirect3DDevice8* dev = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, plat::d3d8::Window_Handle_From_SDL(win),
                              D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev),
            D3D_OK);
  // The halves meet at column 10 of the back buffer, which is column 20 of the window once
  // everything is doubled.
  const D3DRECT left{0, 0, 10, 15}, right{10, 0, 20, 15};
  dev->Clear(1, &left, D3DCLEAR_TARGET, 0x00FF0000, 1.0f, 0);
  dev->Clear(1, &right, D3DCLEAR_TARGET, 0x0000FF00, 1.0f, 0);
  ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x000000FF, 1.0f, 0);  // the next frame is not shown yet
  D3DDISPLAYMODE mode;
  ASSERT_EQ(dev->GetDisplayMode(&mode), D3D_OK);
  // The whole window must lie on the display, or the rectangle locked below would reach outside
  // the surface.
  ASSERT_GE(mode.Width, UINT(wx + 40));
  ASSERT_GE(mode.Height, UINT(wy + 30));
  IDirect3DSurface8* front = nullptr;
  ASSERT_EQ(dev->CreateImageSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, &front), D3D_OK);
  ASSERT_EQ(dev->GetFrontBuffer(front), D3D_OK);
  D3DLOCKED_RECT lr;
  const RECT window{wx, wy, wx + 40, wy + 30};
  ASSERT_EQ(front->LockRect(&lr, &window, D3DLOCK_READONLY), D3D_OK);
  // Reads relative to whatever was locked last, as lr is captured by reference: window coordinates
  // under the first lock, screen coordinates under the second, which covers the whole surface.
  auto at = [&](int x, int y) {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch)[x];
  };
  EXPECT_EQ(at(0, 0), 0xFFFF0000u);
  // Columns 19 and 20 lie on either side of the seam, so exact colours there show that stretching
  // did not blend the halves.
  EXPECT_EQ(at(19, 29), 0xFFFF0000u);
  EXPECT_EQ(at(20, 0), 0xFF00FF00u);
  EXPECT_EQ(at(39, 29), 0xFF00FF00u);
  front->UnlockRect();
  // Outside the window: nothing of the frame.
  ASSERT_EQ(front->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // A window at the left edge of the display has no column beside it to check.
  if (wx > 0) {
    EXPECT_EQ(at(wx - 1, wy), 0u);
  }
  EXPECT_EQ(at(wx + 40, wy), 0u);
  EXPECT_EQ(at(wx, wy + 30), 0u);
  front->UnlockRect();
  front->Release();
  EXPECT_EQ(dev->Release(), 0u);
  d3d->Release();
  SDL_DestroyWindow(win);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace d3d8_test
