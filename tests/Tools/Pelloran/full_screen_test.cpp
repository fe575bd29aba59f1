// The creator in full screen on a display whose own mode is not the program's 800 x 600 (the offscreen
// display's desktop is 1024 x 768), through the program's own start-up: the window covers the display and
// shows the screen whole, scaled to it without a change of shape, and clicks given where the user sees a
// button act on that button.

#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>

#include "e2e_fixture.h"
#include "platform/d3d8/presented_picture.h"
#include "tests/support/window_picture.h"

namespace {

using e2e::CreatorEndToEnd;

class FullScreenCreator : public CreatorEndToEnd {
 protected:
  static SDL_Window* Main_Sdl_Window() { return windowpicture::Sdl_Window(plat::window::Get_Main_Window()); }

  // Where the display shows the picture's pixel (x, y): the middle of its spread, the picture fitted to
  // the whole display.
  static POINT Display_Point(const SDL_Rect& display, int x, int y) {
    const RECT place = plat::d3d8::Fitted_Picture(display.w, display.h, e2e::CLIENT_WIDTH, e2e::CLIENT_HEIGHT);
    return POINT{place.left + (2 * x + 1) * (place.right - place.left) / (2 * e2e::CLIENT_WIDTH),
                 place.top + (2 * y + 1) * (place.bottom - place.top) / (2 * e2e::CLIENT_HEIGHT)};
  }

  // Waits like Click, then gives the mouse where the display shows the command's button: moved there,
  // pressed and let go through SDL's queue as the desktop gives them, one frame apart.
  void Click_Where_Seen(std::vector<Step>& s, const std::string& what, std::function<bool()> ready, uint32_t command) {
    auto at = std::make_shared<POINT>();
    Wait(s, what, [this, ready, command] { return (!ready || ready()) && Clickable(command); },
         [this, at, command] {
           const e2e::ScreenPoint p = e2e::Command_Point(Current_Screen(), Manager(), command);
           *at = Display_Point(Display, p.X, p.Y);
           EXPECT_TRUE(windowpicture::Push_Mouse_Event(Main_Sdl_Window(), SDL_MOUSEMOTION, int(at->x), int(at->y)));
         });
    Wait(s, what + ": press", nullptr, [at] {
      EXPECT_TRUE(windowpicture::Push_Mouse_Event(Main_Sdl_Window(), SDL_MOUSEBUTTONDOWN, int(at->x), int(at->y)));
    });
    Wait(s, what + ": release", nullptr, [at] {
      EXPECT_TRUE(windowpicture::Push_Mouse_Event(Main_Sdl_Window(), SDL_MOUSEBUTTONUP, int(at->x), int(at->y)));
    });
  }

  SDL_Rect Display{};  // the display in its own mode
};

TEST_F(FullScreenCreator, TheWindowShowsTheWholeScreenScaledAndClicksActWhereTheButtonsAreSeen) {
  std::vector<uint32_t> shown, presented;
  int presented_width = 0, presented_height = 0, window_width = 0, window_height = 0;
  RECT client{};
  std::vector<Step> s;
  Wait(s, "front", [this] { return Settled(14) && Clickable(FrontInterface::COMMAND_NEXT); });
  for (int n = 0; n < 50; ++n) Wait(s, "front: rest", nullptr);
  Wait(s, "front: textures in", [] { return loaderstep::Textures_In(); }, [&] {
    const HWND window = plat::window::Get_Main_Window();
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    Display = SDL_Rect{0, 0, desktop.w, desktop.h};
    SDL_GetWindowSize(Main_Sdl_Window(), &window_width, &window_height);
    GetClientRect(window, &client);
    shown = windowpicture::Shown(Main_Sdl_Window());
    plat::d3d8::Read_Presented_Picture(window, presented, presented_width, presented_height);
  });
  Click_Where_Seen(s, "front: next", nullptr, FrontInterface::COMMAND_NEXT);
  Click_Where_Seen(s, "introduction: next",
                   [this] {
                     auto* intro = Screen_As<IntroductionInterface>();
                     return Settled(1) && intro != nullptr && !intro->Is_Busy();
                   },
                   IntroductionInterface::COMMAND_NEXT);
  Wait(s, "class screen", [this] { return Settled(3) && Screen_As<ClassSelectInterface>() != nullptr; },
       [this] { Task->Quit(); });
  Driver.Script = std::move(s);
  ASSERT_TRUE(Run_Program(""));
  ASSERT_EQ(Driver.TimedOutAt, "") << "the clicks given where the buttons are seen did not act\n" << Dump();

  if (Display.w == e2e::CLIENT_WIDTH && Display.h == e2e::CLIENT_HEIGHT) GTEST_SKIP() << "the display's own mode is 800 x 600";
  EXPECT_EQ(window_width, Display.w) << "the window covers the display in its own mode";
  EXPECT_EQ(window_height, Display.h);
  EXPECT_EQ(client.right, e2e::CLIENT_WIDTH) << "the program's client area is its picture";
  EXPECT_EQ(client.bottom, e2e::CLIENT_HEIGHT);
  ASSERT_EQ(presented_width, e2e::CLIENT_WIDTH);
  ASSERT_EQ(presented_height, e2e::CLIENT_HEIGHT);
  ASSERT_EQ(shown.size(), size_t(Display.w) * size_t(Display.h)) << "the window's picture has the display's size";
  // Every pixel of the display against the picture's pixel shown there (black around the picture): the
  // picture is whole, in its place and of its shape. The scaling blends neighbours where colours change.
  const RECT place = plat::d3d8::Fitted_Picture(Display.w, Display.h, e2e::CLIENT_WIDTH, e2e::CLIENT_HEIGHT);
  long long sum = 0;
  long long far_off = 0;
  for (int y = 0; y < Display.h; ++y) {
    for (int x = 0; x < Display.w; ++x) {
      uint32_t expected = 0;
      if (x >= place.left && x < place.right && y >= place.top && y < place.bottom) {
        const int px = int((x - place.left) * e2e::CLIENT_WIDTH / (place.right - place.left));
        const int py = int((y - place.top) * e2e::CLIENT_HEIGHT / (place.bottom - place.top));
        expected = presented[size_t(py) * e2e::CLIENT_WIDTH + size_t(px)];
      }
      const uint32_t got = shown[size_t(y) * size_t(Display.w) + size_t(x)];
      int worst = 0;
      for (int shift : {0, 8, 16}) {
        const int d = std::abs(int((got >> shift) & 0xFF) - int((expected >> shift) & 0xFF));
        sum += d;
        worst = std::max(worst, d);
      }
      far_off += worst > 48;
    }
  }
  const double pixels = double(Display.w) * Display.h;
  EXPECT_LE(double(sum) / (pixels * 3), 3.0) << "mean difference per channel";
  EXPECT_LE(double(far_off) / pixels, 0.03) << far_off << " pixels off by more than 48";
}

}  // namespace
