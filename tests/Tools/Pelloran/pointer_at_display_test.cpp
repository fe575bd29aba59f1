// The pointer as a user at a real display sees it. The program hides the desktop's cursor over its
// window and draws its own, so an X picture of the screen (which never holds the desktop's cursor)
// shows exactly the pointer the user has. The whole program runs on an X server of the test's own,
// windowed and full screen, with and without a window manager; the test puts the pointer at two places
// on several screens and looks for the cursor's picture there, and for its absence where it was.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/own_desktop.h"
#include "tests/support/temp_folder.h"

// Last: the X library's macros (None, Bool, True...) reach nothing of ours.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

using own_desktop::OwnDesktop;
using own_desktop::Wait_For;

constexpr int PICTURE_WIDTH = 800, PICTURE_HEIGHT = 600;
// The front end's cursor is the gold arrow, its tip at the hot spot; the picture is 32 pixels of the
// program's 800 by 600 picture at most on either side.
constexpr int CURSOR_SIZE = 32;

// Where the program's picture lies on the X screen.
struct PictureRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  // A point of the 800 by 600 picture on the screen.
  int Screen_X(int x) const { return X + x * Width / PICTURE_WIDTH; }
  int Screen_Y(int y) const { return Y + y * Height / PICTURE_HEIGHT; }
  double Scale() const { return double(Width) / PICTURE_WIDTH; }
};

// Windows come and go while the test looks for the program's (a window manager's, the program's first
// ones): a request about one that has just gone fails, which is no fault of the test's.
int Pass_Over_X_Error(Display*, XErrorEvent*) { return 0; }

class PointerUser {
 public:
  explicit PointerUser(const std::string& display)
      : D(XOpenDisplay(display.c_str())), PreviousHandler(XSetErrorHandler(&Pass_Over_X_Error)) {}
  ~PointerUser() {
    if (D != nullptr) XCloseDisplay(D);
    XSetErrorHandler(PreviousHandler);
  }
  PointerUser(const PointerUser&) = delete;
  PointerUser& operator=(const PointerUser&) = delete;
  bool Connected() const { return D != nullptr; }

  // The program's window (its class is the program's name), shown.
  Window Find_Program_Window() {
    Window found = 0;
    Search(DefaultRootWindow(D), found);
    return found;
  }
  // Where the window shows on the screen.
  bool Window_Rect(Window w, PictureRect& rect) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(D, w, &a) == 0) return false;
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(D, w, DefaultRootWindow(D), 0, 0, &x, &y, &child);
    rect = {x, y, a.width, a.height};
    return true;
  }
  void Move_To(int x, int y) {
    XWarpPointer(D, 0, DefaultRootWindow(D), 0, 0, 0, 0, x, y);
    XSync(D, False);
  }
  void Click_At(int x, int y) {
    Move_To(x, y);
    XTestFakeButtonEvent(D, 1, True, 0);
    XTestFakeButtonEvent(D, 1, False, 0);
    XSync(D, False);
  }
  // The screen's pixels in a rectangle (clipped to the screen), 0xRRGGBB, top row first.
  std::vector<uint32_t> Pixels(int x, int y, int width, int height) {
    const int sw = DisplayWidth(D, DefaultScreen(D)), sh = DisplayHeight(D, DefaultScreen(D));
    x = std::clamp(x, 0, sw - 1);
    y = std::clamp(y, 0, sh - 1);
    width = std::min(width, sw - x);
    height = std::min(height, sh - y);
    std::vector<uint32_t> out;
    XImage* image = XGetImage(D, DefaultRootWindow(D), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image == nullptr) return out;
    out.reserve(size_t(width) * size_t(height));
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col) {
        const unsigned long p = XGetPixel(image, col, row);
        const uint32_t r = uint32_t((p & image->red_mask) * 255 / image->red_mask);
        const uint32_t g = uint32_t((p & image->green_mask) * 255 / image->green_mask);
        const uint32_t b = uint32_t((p & image->blue_mask) * 255 / image->blue_mask);
        out.push_back(r << 16 | g << 8 | b);
      }
    XDestroyImage(image);
    return out;
  }

 private:
  void Search(Window w, Window& found) {
    if (found != 0) return;
    XClassHint hint{};
    if (XGetClassHint(D, w, &hint) != 0) {
      const bool program = hint.res_class != nullptr && std::string(hint.res_class) == "Pelloran";
      if (hint.res_name != nullptr) XFree(hint.res_name);
      if (hint.res_class != nullptr) XFree(hint.res_class);
      XWindowAttributes a{};
      if (program && XGetWindowAttributes(D, w, &a) != 0 && a.map_state == IsViewable) {
        found = w;
        return;
      }
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(D, w, &root, &parent, &children, &count) == 0) return;
    for (unsigned i = 0; i < count; ++i) Search(children[i], found);
    if (children != nullptr) XFree(children);
  }

  Display* D;
  XErrorHandler PreviousHandler;
};

// The cursor's gold (250, 200, 80), as the arrow's fill shows over any screen.
bool Is_Cursor_Gold(uint32_t rgb) {
  const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
  return r >= 215 && g >= 160 && g <= 230 && b <= 130;
}

// The gold pixels in the square that the cursor takes below and right of a screen point.
int Cursor_Pixels_At(PointerUser& user, const PictureRect& picture, int x, int y) {
  const int size = int(CURSOR_SIZE * picture.Scale()) + 4;
  const std::vector<uint32_t> pixels = user.Pixels(x - 2, y - 2, size, size);
  return int(std::count_if(pixels.begin(), pixels.end(), Is_Cursor_Gold));
}

// The front screen's Next button (blue) where the picture shows it, once the front screen is up.
bool Front_Screen_Shown(PointerUser& user, const PictureRect& picture) {
  const std::vector<uint32_t> next = user.Pixels(picture.Screen_X(560), picture.Screen_Y(515), 4, 4);
  return !next.empty() && std::all_of(next.begin(), next.end(), [](uint32_t rgb) {
    return (rgb & 0xFF) > 90 && (rgb & 0xFF) > (rgb >> 16 & 0xFF) + 40;
  });
}

struct DisplayCase {
  const char* Name;
  const char* Screen;
  bool WindowManager;
  bool FullScreen;
};

// Clicks at a screen point until the screen has gone on (a screen ignores its buttons for a moment after
// it comes, as the introduction does while it is busy), as a user clicks again; false when it never did.
bool Click_Until(PointerUser& user, int x, int y, const std::function<bool()>& gone_on) {
  const auto end = std::chrono::steady_clock::now() + own_desktop::STATE_WAIT * 3;
  while (std::chrono::steady_clock::now() < end) {
    user.Click_At(x, y);
    if (Wait_For(gone_on, std::chrono::seconds(2))) return true;
  }
  return false;
}

// Puts the pointer at a point of the picture and waits for the cursor's picture there; then requires
// none where the pointer was before.
void Expect_Cursor_Follows(PointerUser& user, const PictureRect& picture, int x, int y, int before_x, int before_y,
                           const char* screen) {
  SCOPED_TRACE(screen);
  const int sx = picture.Screen_X(x), sy = picture.Screen_Y(y);
  user.Move_To(sx, sy);
  // The arrow's fill is some 150 of its 32 by 32 pixels.
  const int enough = int(80 * picture.Scale() * picture.Scale());
  int at = 0;
  EXPECT_TRUE(Wait_For([&] { return (at = Cursor_Pixels_At(user, picture, sx, sy)) >= enough; }))
      << "the cursor is drawn at the pointer (" << sx << ", " << sy << "): " << at << " of its pixels there";
  const int left = Cursor_Pixels_At(user, picture, picture.Screen_X(before_x), picture.Screen_Y(before_y));
  EXPECT_LT(left, enough / 4) << "no cursor is left where the pointer was";
}

TEST(PointerAtDisplay, TheCursorIsDrawnWhereThePointerIsOnEveryScreen) {
  const DisplayCase cases[] = {
      {"windowed, no window manager", "1024x768x24", false, false},
      {"windowed, openbox", "1024x768x24", true, false},
      {"full screen, no window manager", "1280x1024x24", false, true},
      {"full screen, openbox", "1024x768x24", true, true},
  };
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(c.Name);
    OwnDesktop desktop;
    std::string error;
    ASSERT_TRUE(desktop.Start(error, c.Screen, c.WindowManager)) << error;
    TempFolder folder;
    ASSERT_EQ(symlink(TESS_SAMPLE_DIR "/Data", folder.File("Data").c_str()), 0);
    std::vector<std::string> env = {"HOME=" + folder.File("home"), "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",
                                    "XDG_STATE_HOME=", "ALSOFT_DRIVERS=null", "SDL_VIDEODRIVER=x11"};
    std::vector<std::string> args = {TESS_PELLORAN, "-NOAUDIO"};
    if (!c.FullScreen) args.push_back("-W");
    struct ProgramRun {
      pid_t Pid;
      ~ProgramRun() { own_desktop::Stop(Pid); }
    } program{own_desktop::Spawn(args, -1, env, folder.Get_Path())};
    ASSERT_GT(program.Pid, 0);

    PointerUser user(desktop.Name);
    ASSERT_TRUE(user.Connected());
    Window window = 0;
    ASSERT_TRUE(Wait_For([&] { return (window = user.Find_Program_Window()) != 0; }, std::chrono::seconds(60)))
        << "the program's window never showed";
    // The window manager may still move the window it framed: its place is read again until the front
    // screen shows there.
    PictureRect area, picture;
    const auto place = [&] {
      if (!user.Window_Rect(window, area)) return false;
      // Full screen shows the picture fitted to the display, its shape kept, black around it.
      picture = area;
      if (c.FullScreen) {
        const double scale = std::min(double(area.Width) / PICTURE_WIDTH, double(area.Height) / PICTURE_HEIGHT);
        picture.Width = int(PICTURE_WIDTH * scale);
        picture.Height = int(PICTURE_HEIGHT * scale);
        picture.X = area.X + (area.Width - picture.Width) / 2;
        picture.Y = area.Y + (area.Height - picture.Height) / 2;
      }
      return Front_Screen_Shown(user, picture);
    };
    ASSERT_TRUE(Wait_For(place, std::chrono::seconds(60)))
        << "the front screen never showed in the window at (" << area.X << ", " << area.Y << "), " << area.Width
        << " by " << area.Height;

    Expect_Cursor_Follows(user, picture, 400, 300, 200, 420, "the front screen");
    Expect_Cursor_Follows(user, picture, 200, 420, 400, 300, "the front screen");
    // Next: the introduction (its figure on a red stage), then its Next: the choice of class (a planet).
    ASSERT_TRUE(Click_Until(user, picture.Screen_X(600), picture.Screen_Y(525), [&] { return !Front_Screen_Shown(user, picture); }))
        << "Next left the front screen";
    user.Move_To(picture.Screen_X(50), picture.Screen_Y(50));
    Expect_Cursor_Follows(user, picture, 300, 250, 50, 50, "the screen after the front screen");
    Expect_Cursor_Follows(user, picture, 500, 350, 300, 250, "the screen after the front screen");
    const auto corner = [&] { return user.Pixels(picture.Screen_X(150), picture.Screen_Y(250), 40, 40); };
    const std::vector<uint32_t> introduction = corner();
    ASSERT_TRUE(Click_Until(user, picture.Screen_X(676), picture.Screen_Y(570), [&] { return corner() != introduction; }))
        << "Next went on to the next screen";
    user.Move_To(picture.Screen_X(500), picture.Screen_Y(350));
    Expect_Cursor_Follows(user, picture, 250, 300, 500, 350, "the screen after that");
    Expect_Cursor_Follows(user, picture, 650, 150, 250, 300, "the screen after that");
  }
}

}  // namespace
