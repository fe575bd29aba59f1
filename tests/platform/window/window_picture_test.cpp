// A window whose picture was lost (uncovered on a desktop that keeps no copy of it, shown, restored,
// resized) shows the 3D device's last frame again as soon as the pump takes the desktop's event,
// without the program drawing a frame: a screen that stands still draws none. In the middle of the
// device's frame as well, which goes on as it would have.

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/presented_picture.h"
#include "platform/window/window.h"
#include "tests/support/window_picture.h"

namespace {

using windowpicture::Pixels_Differing;

constexpr uint32_t COVER_COLOUR = 0xFF00FF;

LRESULT Ignore_Window_Messages(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Takes every waiting message, as the program's pump does.
void Pump_Messages() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// A shown main window with a 3D device on it (either swap effect) whose frame is four coloured
// quarters, so that a picture turned over or shifted differs from it.
class WindowPictureTest : public ::testing::TestWithParam<D3DSWAPEFFECT> {
 protected:
  void SetUp() override {
    plat::window::WindowConfig config;
    config.Windowed = true;
    Window = plat::window::Create_Main_Window(config, &Ignore_Window_Messages);
    ASSERT_NE(Window, nullptr);
    Sdl = windowpicture::Sdl_Window(Window);
    D3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(D3d, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = GetParam();
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    ASSERT_EQ(D3d->CreateDevice(0, D3DDEVTYPE_HAL, Window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &Device), D3D_OK);
    Draw_Quarters(0x00204060);
    ASSERT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    Pump_Messages();
    Presented = windowpicture::Shown(Sdl);
    ASSERT_EQ(Presented.size(), size_t(800 * 600));
  }
  void TearDown() override {
    if (Device != nullptr) Device->Release();
    if (D3d != nullptr) D3d->Release();
    plat::window::Close_Main_Window();
  }

  // A frame of four quarters, the top left one `corner`.
  void Draw_Quarters(D3DCOLOR corner) {
    Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00C08020, 1.0f, 0);
    const D3DRECT quarters[3] = {{0, 0, 400, 300}, {400, 300, 800, 600}, {0, 300, 400, 600}};
    Device->Clear(1, &quarters[0], D3DCLEAR_TARGET, corner, 1.0f, 0);
    Device->Clear(1, &quarters[1], D3DCLEAR_TARGET, 0x0030A050, 1.0f, 0);
    Device->Clear(1, &quarters[2], D3DCLEAR_TARGET, 0x00F0F0F0, 1.0f, 0);
  }

  // The window covered and its picture lost: what covered it shows until the window shows its own.
  void Cover() {
    windowpicture::Cover(Sdl, COVER_COLOUR);
    const std::vector<uint32_t> covered = windowpicture::Shown(Sdl);
    ASSERT_EQ(covered.size(), Presented.size());
    ASSERT_EQ(covered[300 * 800 + 400] & 0xFFFFFF, COVER_COLOUR) << "the window's drawable was overwritten";
  }

  HWND Window = nullptr;
  SDL_Window* Sdl = nullptr;
  IDirect3D8* D3d = nullptr;
  IDirect3DDevice8* Device = nullptr;
  std::vector<uint32_t> Presented;  // the window's picture after the present
};

// Each event after which the desktop leaves the window's picture to the program brings the last frame
// back at the next pump, the same to the pixel as the present put there; the window's picture is the
// device's kept frame.
TEST_P(WindowPictureTest, ALostPictureIsShownAgainAtTheNextPump) {
  std::vector<uint32_t> kept;
  int width = 0, height = 0;
  ASSERT_TRUE(plat::d3d8::Read_Presented_Picture(Window, kept, width, height));
  EXPECT_EQ(Pixels_Differing(Presented, kept), 0) << "the present put the frame in the window";
  struct Case {
    const char* What;
    SDL_WindowEventID Event;
  };
  for (const Case& c : {Case{"uncovered", SDL_WINDOWEVENT_EXPOSED}, Case{"shown", SDL_WINDOWEVENT_SHOWN},
                        Case{"restored", SDL_WINDOWEVENT_RESTORED}, Case{"resized", SDL_WINDOWEVENT_SIZE_CHANGED}}) {
    SCOPED_TRACE(c.What);
    Cover();
    ASSERT_TRUE(windowpicture::Push_Window_Event(Sdl, c.Event, 800, 600));
    Pump_Messages();
    EXPECT_EQ(Pixels_Differing(windowpicture::Shown(Sdl), Presented), 0);
  }
}

// Uncovered while the device is in the middle of a frame (a pump inside a long step): the window shows
// the frame presented before, not the one in the making, and the frame finished afterwards is the one
// finished without the uncovering, to the pixel, and is what the next present shows.
TEST_P(WindowPictureTest, UncoveredInTheMiddleOfAFrameShowsTheFrameBeforeAndKeepsTheNextOne) {
  auto frame = [&](bool uncovered_in_between) {
    std::vector<uint32_t> finished(800 * 600);
    EXPECT_EQ(Device->BeginScene(), D3D_OK);
    Draw_Quarters(0x00E01010);
    if (uncovered_in_between) {
      Cover();
      EXPECT_TRUE(windowpicture::Push_Window_Event(Sdl, SDL_WINDOWEVENT_EXPOSED));
      Pump_Messages();
      EXPECT_EQ(Pixels_Differing(windowpicture::Shown(Sdl), Presented), 0) << "the frame presented before";
    }
    const D3DRECT middle = {300, 200, 500, 400};
    Device->Clear(1, &middle, D3DCLEAR_TARGET, 0x001020E0, 1.0f, 0);
    EXPECT_EQ(Device->EndScene(), D3D_OK);
    EXPECT_TRUE(plat::d3d8::Read_Back_Buffer(Device, finished.data(), 800, 600));
    return finished;
  };
  const std::vector<uint32_t> without = frame(false);
  const std::vector<uint32_t> with = frame(true);
  EXPECT_EQ(Pixels_Differing(with, without), 0);
  ASSERT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  const std::vector<uint32_t> shown = windowpicture::Shown(Sdl);
  EXPECT_EQ(Pixels_Differing(shown, with), 0) << "the next present shows the new frame";
  EXPECT_EQ(shown[100 * 800 + 100] & 0xFFFFFF, 0xE01010u);
}

// A frame presented while the window is hidden does not reach it; when the window is shown again (the
// desktop's own event, through SDL), it shows that frame.
TEST_P(WindowPictureTest, AWindowShownAgainShowsTheFramePresentedWhileItWasHidden) {
  SDL_HideWindow(Sdl);
  Pump_Messages();
  Draw_Quarters(0x0010E010);
  ASSERT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  std::vector<uint32_t> kept;
  int width = 0, height = 0;
  ASSERT_TRUE(plat::d3d8::Read_Presented_Picture(Window, kept, width, height));
  ASSERT_EQ(kept[100 * 800 + 100] & 0xFFFFFF, 0x10E010u);
  Cover();
  SDL_ShowWindow(Sdl);
  Pump_Messages();
  EXPECT_EQ(Pixels_Differing(windowpicture::Shown(Sdl), kept), 0);
}

INSTANTIATE_TEST_SUITE_P(SwapEffects, WindowPictureTest,
                         ::testing::Values(D3DSWAPEFFECT_DISCARD, D3DSWAPEFFECT_FLIP, D3DSWAPEFFECT_COPY),
                         [](const ::testing::TestParamInfo<D3DSWAPEFFECT>& info) {
                           return info.param == D3DSWAPEFFECT_FLIP ? std::string("Flip")
                                  : info.param == D3DSWAPEFFECT_COPY ? std::string("Copy")
                                                                     : std::string("Discard");
                         });

// Full screen on a display whose own mode is not the device's 800 x 600 (the offscreen display's desktop
// is 1024 x 768), made as the program makes it: the window covers the display and shows the frame whole,
// fitted to it; the program's client area is the frame, and the mouse given at a place of the window
// reaches the program as the frame's pixel shown there.
class FullScreenPictureTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (Device != nullptr) Device->Release();
    if (D3d != nullptr) D3d->Release();
    plat::window::Close_Main_Window();
  }
  IDirect3D8* D3d = nullptr;
  IDirect3DDevice8* Device = nullptr;
};

// The first mouse message of the queue, other messages taken on the way; WM_NULL when there is none.
MSG Next_Mouse_Message() {
  MSG m{};
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
    if (m.message >= WM_MOUSEMOVE && m.message <= WM_MOUSEWHEEL) return m;
  return MSG{};
}

TEST_F(FullScreenPictureTest, TheFrameIsFittedToTheDisplayAndTheMouseIsGivenInItsPixels) {
  plat::window::WindowConfig config;
  config.Windowed = false;
  const HWND window = plat::window::Create_Main_Window(config, &Ignore_Window_Messages);
  ASSERT_NE(window, nullptr);
  SDL_Window* sdl = windowpicture::Sdl_Window(window);
  SDL_DisplayMode display{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &display), 0);
  if (display.w == 800 && display.h == 600) GTEST_SKIP() << "the display's own mode is the device's";
  D3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(D3d, nullptr);
  D3DPRESENT_PARAMETERS pp = windowpicture::Full_Screen_Presentation();
  ASSERT_EQ(D3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &Device), D3D_OK);
  // Four quarters, so that a picture cut, shifted or turned over differs.
  const D3DRECT quarters[3] = {{0, 0, 400, 300}, {400, 300, 800, 600}, {0, 300, 400, 600}};
  const D3DCOLOR colours[3] = {0x00204060, 0x0030A050, 0x00F0F0F0};
  ASSERT_EQ(Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00C08020, 1.0f, 0), D3D_OK);
  for (int n = 0; n < 3; ++n) Device->Clear(1, &quarters[n], D3DCLEAR_TARGET, colours[n], 1.0f, 0);
  ASSERT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  Pump_Messages();

  RECT client{};
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right, 800);
  EXPECT_EQ(client.bottom, 600);
  const std::vector<uint32_t> shown = windowpicture::Shown(sdl);
  ASSERT_EQ(shown.size(), size_t(display.w) * size_t(display.h)) << "the window covers the display in its own mode";
  const RECT place = plat::d3d8::Fitted_Picture(display.w, display.h, 800, 600);
  // Where the window shows the frame's pixel (x, y): the middle of its spread.
  auto window_x = [&](int x) { return int(place.left + (2 * x + 1) * (place.right - place.left) / 1600); };
  auto window_y = [&](int y) { return int(place.top + (2 * y + 1) * (place.bottom - place.top) / 1200); };
  struct Seen {
    int X, Y;
    uint32_t Rgb;
  };
  // Each quarter in its middle and at the frame's far corner that it holds.
  const Seen seen[] = {{200, 150, 0x204060}, {2, 2, 0x204060},     {600, 150, 0xC08020}, {797, 2, 0xC08020},
                       {600, 450, 0x30A050}, {797, 597, 0x30A050}, {200, 450, 0xF0F0F0}, {2, 597, 0xF0F0F0}};
  for (const Seen& p : seen) {
    const int wx = window_x(p.X), wy = window_y(p.Y);
    EXPECT_EQ(shown[size_t(wy) * size_t(display.w) + size_t(wx)] & 0xFFFFFF, p.Rgb)
        << "the frame's (" << p.X << ", " << p.Y << ") at the window's (" << wx << ", " << wy << ")";
  }

  // The mouse where the window shows a pixel of the frame reaches the program as that pixel.
  const POINT clicks[] = {{600, 450}, {0, 0}, {799, 599}, {123, 456}};
  for (const POINT& c : clicks) {
    ASSERT_TRUE(windowpicture::Push_Mouse_Event(sdl, SDL_MOUSEBUTTONDOWN, window_x(int(c.x)), window_y(int(c.y))));
    const MSG m = Next_Mouse_Message();
    EXPECT_EQ(m.message, WM_LBUTTONDOWN);
    EXPECT_EQ(GET_X_LPARAM(m.lParam), c.x) << "pressed at the window's (" << window_x(int(c.x)) << ", " << window_y(int(c.y)) << ")";
    EXPECT_EQ(GET_Y_LPARAM(m.lParam), c.y);
    ASSERT_TRUE(windowpicture::Push_Mouse_Event(sdl, SDL_MOUSEBUTTONUP, window_x(int(c.x)), window_y(int(c.y))));
    EXPECT_EQ(Next_Mouse_Message().message, WM_LBUTTONUP);
    POINT cursor{};
    ASSERT_TRUE(GetCursorPos(&cursor));
    ScreenToClient(window, &cursor);
    EXPECT_EQ(cursor.x, c.x);
    EXPECT_EQ(cursor.y, c.y);
  }
}

}  // namespace
