// The desktop's own message box, as a user at a real display meets it: an X server of the test's own
// (Xvfb) with a window manager (openbox), the program's window showing a frame of its 3D device, and
// SDL's box over it. While the box waits, the window keeps its picture: a window that covers it and goes,
// or the box dragged away, leaves the program's picture behind, not a copy of what was over it. Once the
// box is answered, the window is as it was: shown, not minimised, full screen if it was, with the focus.
//
// A helper thread plays the user on a connection of its own to the X server (the box blocks the thread
// that asks for it); it finds the box by its title, covers and uncovers the window, drags the box and
// answers it with Return, waiting each time for the state it judges.

#include <SDL.h>
#include <pthread.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/window/drawn_message_box.h"
#include "platform/window/window.h"
#include "tests/support/report_capture.h"
#include "tests/support/window_picture.h"

// Last: the X library's macros (None, Bool, True...) reach nothing of ours.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "tests/support/own_desktop.h"

namespace {

constexpr const char* BOX_CAPTION = "Tessival box on the desktop";
constexpr unsigned long FRAME_RGB = 0x206080;   // the program's frame, one colour throughout
constexpr unsigned long COVER_RGB = 0xFF00FF;   // the window put over it

using own_desktop::OwnDesktop;
using own_desktop::ScopedEnv;
using own_desktop::Spawn;
using own_desktop::STATE_WAIT;
using own_desktop::Wait_For;

LRESULT Ignore_Desktop_Box_Messages(HWND, UINT, WPARAM, LPARAM) { return 0; }

struct ScreenRect {
  int X = 0, Y = 0, W = 0, H = 0;
};

// The user's connections: a window that goes while it is looked at (the box answered) is no fault on
// them. Errors on the program's own connection go to the handler that was there before.
struct UserConnections {
  std::mutex Lock;
  std::vector<Display*> Open;
  XErrorHandler Earlier = nullptr;
};
UserConnections& Users() {
  static UserConnections users;
  return users;
}
int Ignore_Users_Errors(Display* d, XErrorEvent* e) {
  XErrorHandler earlier = nullptr;
  {
    const std::lock_guard<std::mutex> lock(Users().Lock);
    if (std::find(Users().Open.begin(), Users().Open.end(), d) != Users().Open.end()) return 0;
    earlier = Users().Earlier;
  }
  return earlier != nullptr ? earlier(d, e) : 0;
}

// The user at the display, on a connection of the test's own.
class DesktopUser {
 public:
  explicit DesktopUser(const std::string& display) : D(XOpenDisplay(display.c_str())) {
    const std::lock_guard<std::mutex> lock(Users().Lock);
    if (D != nullptr) Users().Open.push_back(D);
  }
  ~DesktopUser() {
    if (D == nullptr) return;
    XCloseDisplay(D);
    const std::lock_guard<std::mutex> lock(Users().Lock);
    Users().Open.erase(std::remove(Users().Open.begin(), Users().Open.end(), D), Users().Open.end());
  }
  bool Connected() const { return D != nullptr; }

  // The screen's pixels in the rectangle (0xRRGGBB, top row first); empty when they cannot be read.
  std::vector<uint32_t> Pixels(const ScreenRect& r) {
    std::vector<uint32_t> rgb;
    XImage* image = XGetImage(D, DefaultRootWindow(D), r.X, r.Y, unsigned(r.W), unsigned(r.H), AllPlanes, ZPixmap);
    if (image == nullptr) return rgb;
    rgb.reserve(size_t(r.W) * size_t(r.H));
    for (int y = 0; y < r.H; ++y)
      for (int x = 0; x < r.W; ++x) rgb.push_back(uint32_t(XGetPixel(image, x, y) & 0xFFFFFF));
    XDestroyImage(image);
    return rgb;
  }

  // Where a window lies on the screen.
  ScreenRect Place(Window w) {
    XWindowAttributes a{};
    ScreenRect r;
    Window child = None;
    if (XGetWindowAttributes(D, w, &a) == 0) return r;
    XTranslateCoordinates(D, w, DefaultRootWindow(D), 0, 0, &r.X, &r.Y, &child);
    r.W = a.width;
    r.H = a.height;
    return r;
  }

  // Pixels of the rectangle (without the part inside `except`) that differ from `rgb`, as the screen
  // shows them; -1 when they cannot be read.
  long Differing(const ScreenRect& r, unsigned long rgb, const ScreenRect& except = {}) {
    XImage* image = XGetImage(D, DefaultRootWindow(D), r.X, r.Y, unsigned(r.W), unsigned(r.H), AllPlanes, ZPixmap);
    if (image == nullptr) return -1;
    long n = 0;
    for (int y = 0; y < r.H; ++y)
      for (int x = 0; x < r.W; ++x) {
        const int sx = r.X + x, sy = r.Y + y;
        if (sx >= except.X && sx < except.X + except.W && sy >= except.Y && sy < except.Y + except.H) continue;
        n += (XGetPixel(image, x, y) & 0xFFFFFF) != rgb;
      }
    XDestroyImage(image);
    return n;
  }

  // The viewable window whose title is `title`; None while there is none.
  Window Find(const char* title) { return Find_Below(DefaultRootWindow(D), title); }

  // A plain window over the rectangle, kept out of the window manager's hands, until Uncover.
  Window Cover(const ScreenRect& r, unsigned long rgb) {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = rgb;
    const Window w = XCreateWindow(D, DefaultRootWindow(D), r.X, r.Y, unsigned(r.W), unsigned(r.H), 0, CopyFromParent,
                                   InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(D, w);
    XSync(D, False);
    return w;
  }
  void Uncover(Window w) {
    XDestroyWindow(D, w);
    XSync(D, False);
  }

  // Drags the box: the window manager moves it, with its frame, as a user's drag would.
  void Move(Window w, int x, int y) {
    XMoveWindow(D, w, x, y);
    XSync(D, False);
  }

  // Return pressed and let go over the box.
  void Press_Return(Window w) {
    XKeyEvent k{};
    k.display = D;
    k.window = w;
    k.root = DefaultRootWindow(D);
    k.subwindow = None;
    k.time = CurrentTime;
    k.same_screen = True;
    k.keycode = XKeysymToKeycode(D, XK_Return);
    for (int type : {KeyPress, KeyRelease}) {
      k.type = type;
      XEvent e{};
      e.xkey = k;
      XSendEvent(D, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
    XSync(D, False);
  }

  // The client that made the window is cut off from the X server, as `xkill` or a desktop's "force quit"
  // does: its windows go, and its connection ends.
  void Kill_Client(Window w) {
    XKillClient(D, w);
    XSync(D, False);
  }

  // The user minimises the window, as the window manager's button or key does.
  void Iconify(Window w) {
    XIconifyWindow(D, w, DefaultScreen(D));
    XSync(D, False);
  }
  bool Is_Full_Screen(Window w) { return Has_State(w, "_NET_WM_STATE_FULLSCREEN"); }
  // Minimised, as the window manager keeps it (IconicState in WM_STATE).
  bool Is_Iconic(Window w) {
    const Atom wm_state = XInternAtom(D, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const bool iconic = XGetWindowProperty(D, w, wm_state, 0, 2, False, wm_state, &type, &format, &count, &left,
                                           &data) == Success &&
                        data != nullptr && format == 32 && count >= 1 &&
                        reinterpret_cast<const long*>(data)[0] == IconicState;
    if (data != nullptr) XFree(data);
    return iconic;
  }

  // Returns once the window manager has handled every request that reached the server before: it answers
  // a request for a new window's frame extents only after those.
  bool Window_Manager_Caught_Up() {
    const Window probe = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, 10, 10, 0, 0, 0);
    const Atom request = XInternAtom(D, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom extents = XInternAtom(D, "_NET_FRAME_EXTENTS", False);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = probe;
    e.xclient.message_type = request;
    e.xclient.format = 32;
    XSendEvent(D, DefaultRootWindow(D), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(D, False);
    const bool answered = Wait_For([&] {
      Atom type = None;
      int format = 0;
      unsigned long count = 0, left = 0;
      unsigned char* data = nullptr;
      const bool has = XGetWindowProperty(D, probe, extents, 0, 4, False, AnyPropertyType, &type, &format, &count,
                                          &left, &data) == Success &&
                       count == 4;
      if (data != nullptr) XFree(data);
      return has;
    });
    XDestroyWindow(D, probe);
    XSync(D, False);
    return answered;
  }

  // The top-level window (the window manager's frame) holding `w`.
  Window Top_Level(Window w) {
    for (;;) {
      Window root = None, parent = None, *children = nullptr;
      unsigned count = 0;
      if (XQueryTree(D, w, &root, &parent, &children, &count) == 0) return w;
      if (children != nullptr) XFree(children);
      if (parent == root || parent == None) return w;
      w = parent;
    }
  }

 private:
  bool Has_State(Window w, const char* state) {
    const Atom wanted = XInternAtom(D, state, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    bool has = false;
    if (XGetWindowProperty(D, w, XInternAtom(D, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type, &format, &count,
                           &left, &data) == Success &&
        data != nullptr && format == 32)
      for (unsigned long i = 0; i < count; ++i) has = has || reinterpret_cast<const Atom*>(data)[i] == wanted;
    if (data != nullptr) XFree(data);
    return has;
  }
  // The window's title as its bytes (in UTF-8 or Latin-1, whichever it was given in).
  std::string Title(Window w) {
    std::string title;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(D, w, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format, &count, &left, &data) ==
            Success &&
        data != nullptr && format == 8)
      title.assign(reinterpret_cast<const char*>(data), count);
    if (data != nullptr) XFree(data);
    return title;
  }
  Window Find_Below(Window w, const char* title) {
    XWindowAttributes a{};
    if (Title(w) == title && XGetWindowAttributes(D, w, &a) != 0 && a.map_state == IsViewable) return w;
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(D, w, &root, &parent, &children, &count) == 0) return None;
    Window found = None;
    for (unsigned i = 0; i < count && found == None; ++i) found = Find_Below(children[i], title);
    if (children != nullptr) XFree(children);
    return found;
  }
  Display* D;
};

ScreenRect Overlap(const ScreenRect& a, const ScreenRect& b) {
  const int x0 = std::max(a.X, b.X), y0 = std::max(a.Y, b.Y);
  const int x1 = std::min(a.X + a.W, b.X + b.W), y1 = std::min(a.Y + a.H, b.Y + b.H);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// The split of the box's process from this one, as the user's thread waits for it. A split copies the
// memory allocator's locks as they stand, and the allocator of the address-checking builds takes none of
// its own locks around a split: one that the user's thread held at that moment, while it looked for the
// box's process, would stay held in the box's process, whose first allocation of that size would wait
// for it for ever. So the user's thread keeps still, allocating nothing, until the split is made.
struct BoxSplit {
  std::mutex Lock;
  std::condition_variable Made;
  bool Awaited = false;
  bool UserWaits = false;  // the user's thread is at its wait, and allocates nothing until it ends
  bool Seen = false;
};
BoxSplit& Box_Split() {
  static BoxSplit split;
  return split;
}
void Note_Box_Split() {
  BoxSplit& split = Box_Split();
  {
    const std::lock_guard<std::mutex> lock(split.Lock);
    if (split.Awaited) split.Seen = true;
  }
  split.Made.notify_all();
}
// Called before the box is asked for; the next split of the program counts.
void Await_Box_Split() {
  static const bool hooked = pthread_atfork(nullptr, &Note_Box_Split, nullptr) == 0;
  (void)hooked;
  const std::lock_guard<std::mutex> lock(Box_Split().Lock);
  Box_Split().Awaited = true;
  Box_Split().UserWaits = false;
  Box_Split().Seen = false;
}
// Until the user's thread is at its wait: only then may the box be asked for.
void Wait_Until_The_User_Waits() {
  BoxSplit& split = Box_Split();
  std::unique_lock<std::mutex> lock(split.Lock);
  split.Made.wait(lock, [&split] { return split.UserWaits; });
}
// Waits for the split (at most STATE_WAIT: a box that does not split is found missing below).
void Wait_For_Box_Split() {
  BoxSplit& split = Box_Split();
  std::unique_lock<std::mutex> lock(split.Lock);
  split.UserWaits = true;
  split.Made.notify_all();
  split.Made.wait_for(lock, STATE_WAIT, [&split] { return split.Seen; });
  split.Awaited = false;
}

// The processes of this program besides the desktop's own: the box's, once it is split off.
std::vector<pid_t> Box_Processes(const OwnDesktop& desktop) {
  std::vector<pid_t> found;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream children(task.path() / "children");
    pid_t pid = 0;
    while (children >> pid)
      if (!desktop.Owns(pid)) found.push_back(pid);
  }
  return found;
}

// A box that never showed cannot be answered: its processes are ended, so that the test ends.
void End_Box_Processes(const OwnDesktop& desktop) {
  for (const pid_t pid : Box_Processes(desktop)) kill(pid, SIGKILL);
}

// Should the desktop's box not come, the box drawn in the window instead is answered at once (Return), and
// `drawn` says it came. The caller takes the hook back with Set_Drawn_Box_Turn_Hook(nullptr).
void Answer_A_Drawn_Box_At_Once(bool& drawn) {
  plat::window::Set_Drawn_Box_Turn_Hook([&drawn](const plat::window::DrawnBoxPlace&) {
    drawn = true;
    plat::window::Post_Key(VK_RETURN, true);
    plat::window::Post_Key(VK_RETURN, false);
  });
}

// What the user did while the box was up, and what the screen showed; empty when all went well.
std::vector<std::string> Play_The_User(const OwnDesktop& desktop, Window program_window) {
  // The box's process is split off from the program, with the locks of the X library as they stand:
  // the user's connection waits for it, as a user's own program would be no part of this one.
  Wait_For_Box_Split();
  if (!Wait_For([&] { return !Box_Processes(desktop).empty(); })) return {"no process of the box's came"};
  std::vector<std::string> faults;
  DesktopUser user(desktop.Name);
  if (!user.Connected()) {
    End_Box_Processes(desktop);
    return {"no connection to the display"};
  }
  Window box = None;
  if (!Wait_For([&] { return (box = user.Find(BOX_CAPTION)) != None; })) {
    End_Box_Processes(desktop);
    return {"the desktop's box never showed"};
  }
  const ScreenRect window = user.Place(program_window);
  const ScreenRect box_place = user.Place(user.Top_Level(box));

  // Another window over the program's, beside the box, and gone again.
  const ScreenRect covered{window.X + 16, window.Y + 16, 200, 120};
  if (Overlap(covered, box_place).W != 0) faults.push_back("the box lies over the place to cover");
  const Window cover = user.Cover(covered, COVER_RGB);
  if (!Wait_For([&] { return user.Differing(covered, COVER_RGB) == 0; })) faults.push_back("the cover never showed");
  user.Uncover(cover);
  if (!Wait_For([&] { return user.Differing(covered, FRAME_RGB) == 0; }))
    faults.push_back("uncovered, the window kept what covered it: " + std::to_string(user.Differing(covered, FRAME_RGB)) +
                     " of " + std::to_string(covered.W * covered.H) + " pixels");

  // The box dragged down and to the right: where it was, the program's picture comes back.
  const Window box_frame = user.Top_Level(box);
  user.Move(box, box_place.X + 120, box_place.Y + 90);
  ScreenRect moved;
  if (!Wait_For([&] {
        moved = user.Place(box_frame);
        return moved.X != box_place.X || moved.Y != box_place.Y;
      }))
    faults.push_back("the box could not be dragged");
  const ScreenRect left_behind = Overlap(box_place, window);
  if (!Wait_For([&] { return user.Differing(left_behind, FRAME_RGB, moved) == 0; }))
    faults.push_back("dragged, the box left a copy of itself: " +
                     std::to_string(user.Differing(left_behind, FRAME_RGB, moved)) + " pixels");

  user.Press_Return(box);
  if (!Wait_For([&] { return user.Find(BOX_CAPTION) == None; })) {
    faults.push_back("Return did not answer the box");
    End_Box_Processes(desktop);
  }
  return faults;
}

// The program's window and its connection as the X server knows them; a null connection when SDL does
// not say.
struct ProgramOnX {
  Display* Connection = nullptr;
  Window Id = None;
};
ProgramOnX On_X(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, info.info.x11.window};
}

// Pumps the window's events until it is shown, not minimised, has the focus and is full screen or not as
// asked; false when it does not come to that.
bool Window_Comes_Back(SDL_Window* window, bool full_screen) {
  return Wait_For([&] {
    plat::window::Poll_Events();
    const Uint32 f = SDL_GetWindowFlags(window);
    return (f & SDL_WINDOW_SHOWN) != 0 && (f & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0 &&
           (f & SDL_WINDOW_INPUT_FOCUS) != 0 && ((f & SDL_WINDOW_FULLSCREEN) != 0) == full_screen;
  });
}

TEST(DesktopBoxThread, TheWindowKeepsItsPictureWhileTheBoxWaitsAndComesBackAsItWas) {
  OwnDesktop desktop;
  std::string error;
  ASSERT_TRUE(desktop.Start(error)) << error;
  // SDL minimises a full-screen window that loses the focus when its mode is not the desktop's; the
  // test's display has one mode only, so the rule is asked for as such a display would have it.
  const ScopedEnv minimise_on_focus_loss("SDL_VIDEO_MINIMIZE_ON_FOCUS_LOSS", "1");
  struct Case {
    const char* What;
    bool Windowed;
  };
  for (const Case& c : {Case{"windowed", true}, Case{"full screen", false}}) {
    SCOPED_TRACE(c.What);
    plat::window::WindowConfig config;
    config.Windowed = c.Windowed;
    const HWND hwnd = plat::window::Create_Main_Window(config, &Ignore_Desktop_Box_Messages);
    ASSERT_NE(hwnd, nullptr);
    SDL_Window* window = static_cast<SDL_Window*>(static_cast<void*>(hwnd));
    Users().Earlier = XSetErrorHandler(&Ignore_Users_Errors);
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    // Whatever ends the case, the next one (or the next test) finds no window and no device of this one.
    struct CaseEnd {
      IDirect3D8*& D3d;
      IDirect3DDevice8*& Device;
      ~CaseEnd() {
        if (Device != nullptr) Device->Release();
        if (D3d != nullptr) D3d->Release();
        XSetErrorHandler(Users().Earlier);
        plat::window::Close_Main_Window();
      }
    } case_end{d3d, device};
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // The device as the program makes it: full screen on a full-screen window.
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = c.Windowed ? TRUE : FALSE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (!c.Windowed) {
      pp.BackBufferWidth = 800;
      pp.BackBufferHeight = 600;
    }
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
    // The window up, with the focus, and its frame on the screen before the box comes.
    ASSERT_TRUE(Window_Comes_Back(window, !c.Windowed)) << "the window never came up";
    DesktopUser user(desktop.Name);
    const ProgramOnX on_x = On_X(window);
    ASSERT_NE(on_x.Connection, nullptr);
    const Window x_window = on_x.Id;
    ASSERT_TRUE(Wait_For([&] {
      device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR(FRAME_RGB), 1.0f, 0);
      device->Present(nullptr, nullptr, nullptr, nullptr);
      plat::window::Poll_Events();
      const ScreenRect place = user.Place(x_window);
      return place.W > 0 && user.Differing(place, FRAME_RGB) == 0;
    })) << "the frame never showed";

    std::vector<std::string> faults;
    Await_Box_Split();
    std::thread player([&faults, &desktop, x_window] { faults = Play_The_User(desktop, x_window); });
    Wait_Until_The_User_Waits();
    // Should the desktop's box fail, the box drawn in the window instead is answered at once.
    bool drawn = false;
    Answer_A_Drawn_Box_At_Once(drawn);
    MessageBoxA(hwnd, "The character could not be saved.", BOX_CAPTION, MB_OK | MB_ICONERROR);
    plat::window::Set_Drawn_Box_Turn_Hook(nullptr);
    player.join();
    EXPECT_FALSE(drawn) << "the desktop's box failed and the box was drawn in the window";
    for (const std::string& f : faults) ADD_FAILURE() << f;

    // The window manager has done what was asked of it meanwhile (a minimising among it), and the
    // window is as it was.
    XSync(on_x.Connection, False);
    EXPECT_TRUE(user.Window_Manager_Caught_Up());
    EXPECT_TRUE(Window_Comes_Back(window, !c.Windowed))
        << "flags after the box: " << std::hex << SDL_GetWindowFlags(window);
  }
}

// The program's full-screen window and device on a display of the test's own, let go however the test
// ends: before the display's X server goes, whose connection's loss would end the program, and with the
// box's stand-in and hook as they were, so that the tests after it in the program (the window pictures)
// find it as the first test did.
struct WideWindowEnd {
  IDirect3D8* D3d = nullptr;
  IDirect3DDevice8* Device = nullptr;
  std::optional<plat::window::SystemBoxStandIn> StandIn;
  WideWindowEnd() = default;
  WideWindowEnd(const WideWindowEnd&) = delete;
  WideWindowEnd& operator=(const WideWindowEnd&) = delete;
  ~WideWindowEnd() {
    plat::window::Set_Drawn_Box_Turn_Hook(nullptr);
    if (StandIn) plat::window::Set_System_Box_Stand_In(*StandIn);
    if (Device != nullptr) Device->Release();
    if (D3d != nullptr) D3d->Release();
    plat::window::Close_Main_Window();
  }
};

// 800x600 fitted to 1280x720 is 960x720, 160 pixels in.
constexpr ScreenRect WIDE_SCREEN{0, 0, 1280, 720};
constexpr int WIDE_LEFT = 160, WIDE_RIGHT = 1120;

// Four parts of distinct colours, split off the middle so that a picture stretched, shifted or cut differs
// inside too; fitted to the wide screen, the split lies at (400, 180).
const D3DRECT WIDE_PARTS[4] = {{0, 0, 200, 150}, {200, 0, 800, 150}, {0, 150, 200, 600}, {200, 150, 800, 600}};
const uint32_t WIDE_COLOURS[4] = {0xC08020, 0x204060, 0x30A050, 0xF0F0F0};
constexpr int WIDE_SPLIT_X = 400, WIDE_SPLIT_Y = 180;
constexpr int WIDE_SEAM = 2;  // how far the scaling blends the parts where they meet

// The wide screen's pixel (x, y) showing the fitted frame at `share` of its brightness (256: all of it).
uint32_t Wide_Expected(int x, int y, int share) {
  if (x < WIDE_LEFT || x >= WIDE_RIGHT) return 0;
  const uint32_t c = WIDE_COLOURS[(y >= WIDE_SPLIT_Y ? 2 : 0) + (x >= WIDE_SPLIT_X ? 1 : 0)];
  uint32_t out = 0;
  for (int shift : {16, 8, 0}) out |= (((c >> shift) & 0xFF) * uint32_t(share) / 256) << shift;
  return out;
}

// Pixels of the screen (outside `skip`, and farther than `seam` from where the parts meet, which the
// scaling blends) that are not the fitted frame at `share` of its brightness; empty when there are none.
std::string Wide_Screen_Faults(DesktopUser& user, int share, const RECT& skip = {}, int seam = 0) {
  const std::vector<uint32_t> px = user.Pixels(WIDE_SCREEN);
  if (px.size() != size_t(WIDE_SCREEN.W) * size_t(WIDE_SCREEN.H)) return "the screen could not be read";
  long wrong = 0;
  std::string first;
  for (int y = 0; y < WIDE_SCREEN.H; ++y)
    for (int x = 0; x < WIDE_SCREEN.W; ++x) {
      if (x >= skip.left && x < skip.right && y >= skip.top && y < skip.bottom) continue;
      if (x >= WIDE_LEFT && x < WIDE_RIGHT && (std::abs(x - WIDE_SPLIT_X) <= seam || std::abs(y - WIDE_SPLIT_Y) <= seam))
        continue;
      const uint32_t want = Wide_Expected(x, y, share);
      const uint32_t got = px[size_t(y) * size_t(WIDE_SCREEN.W) + size_t(x)];
      if (got == want) continue;
      if (wrong++ == 0) {
        char line[96];
        std::snprintf(line, sizeof line, " (first at %d,%d: %06X, not %06X)", x, y, got, want);
        first = line;
      }
    }
  return wrong == 0 ? std::string() : std::to_string(wrong) + " pixels differ" + first;
}

// The bars and the parts' middles show the fitted frame (the device may blend where the parts meet).
bool Wide_Frame_Shown(DesktopUser& user) {
  const std::vector<uint32_t> px = user.Pixels(WIDE_SCREEN);
  if (px.size() != size_t(WIDE_SCREEN.W) * size_t(WIDE_SCREEN.H)) return false;
  for (const auto& [x, y] : {std::pair{80, 360}, std::pair{1200, 360}, std::pair{280, 90}, std::pair{760, 90},
                             std::pair{280, 450}, std::pair{760, 450}})
    if (px[size_t(y) * size_t(WIDE_SCREEN.W) + size_t(x)] != Wide_Expected(x, y, 256)) return false;
  return true;
}

void Draw_Wide_Frame(IDirect3DDevice8* device) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  for (int n = 0; n < 4; ++n) device->Clear(1, &WIDE_PARTS[n], D3DCLEAR_TARGET, D3DCOLOR(WIDE_COLOURS[n]), 1.0f, 0);
}

// The program's window made full screen with its device, as the program makes them, up and with the focus.
void Open_Wide_Full_Screen(WideWindowEnd& end, HWND& hwnd, SDL_Window*& window) {
  plat::window::WindowConfig config;
  config.Windowed = false;
  hwnd = plat::window::Create_Main_Window(config, &Ignore_Desktop_Box_Messages);
  ASSERT_NE(hwnd, nullptr);
  window = static_cast<SDL_Window*>(static_cast<void*>(hwnd));
  end.D3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(end.D3d, nullptr);
  D3DPRESENT_PARAMETERS pp = windowpicture::Full_Screen_Presentation();
  ASSERT_EQ(end.D3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &end.Device), D3D_OK);
  ASSERT_TRUE(Window_Comes_Back(window, true)) << "the window never came up";
}

// A 4:3 frame on a wide display, full screen: the window shows it fitted, with black bars at the sides.
// The box drawn in the window (the desktop's refused) keeps that picture behind it, only darker: the
// frame's parts where they were, the bars black.
int Refuse_Desktop_Box(const char*, const char*) { return -1; }

TEST(DrawnBoxOnWideDisplay, TheBackdropLiesWhereTheWindowShowedTheFrame) {
  OwnDesktop desktop;
  std::string error;
  ASSERT_TRUE(desktop.Start(error, "1280x720x24")) << error;
  WideWindowEnd end;
  end.StandIn = plat::window::Set_System_Box_Stand_In(&Refuse_Desktop_Box);
  HWND hwnd = nullptr;
  SDL_Window* window = nullptr;
  Open_Wide_Full_Screen(end, hwnd, window);
  DesktopUser user(desktop.Name);
  const ProgramOnX on_x = On_X(window);
  ASSERT_NE(on_x.Connection, nullptr);
  ASSERT_EQ(user.Place(on_x.Id).W, WIDE_SCREEN.W);
  ASSERT_EQ(user.Place(on_x.Id).H, WIDE_SCREEN.H);
  const bool frame_shown = Wait_For([&] {
    Draw_Wide_Frame(end.Device);
    end.Device->Present(nullptr, nullptr, nullptr, nullptr);
    plat::window::Poll_Events();
    return Wide_Frame_Shown(user);
  });
  ASSERT_TRUE(frame_shown) << "the fitted frame never showed";

  // While the box is up: every pixel outside it is the frame's, darkened, at its fitted place.
  bool drawn = false;
  std::string fault;
  plat::window::Set_Drawn_Box_Turn_Hook([&](const plat::window::DrawnBoxPlace& place) {
    if (!drawn) {
      drawn = true;
      EXPECT_EQ(place.WindowWidth, WIDE_SCREEN.W);
      EXPECT_EQ(place.WindowHeight, WIDE_SCREEN.H);
      Wait_For([&] { return (fault = Wide_Screen_Faults(user, plat::window::DRAWN_BOX_BACKDROP_SHARE, place.Box)).empty(); });
    }
    plat::window::Post_Key(VK_RETURN, true);
    plat::window::Post_Key(VK_RETURN, false);
  });
  MessageBoxA(hwnd, "The character could not be saved.", BOX_CAPTION, MB_OK | MB_ICONERROR);
  plat::window::Set_Drawn_Box_Turn_Hook(nullptr);
  EXPECT_TRUE(drawn) << "the box was not drawn in the window";
  EXPECT_EQ(fault, "") << "behind the box";
}

// The bars beside the fitted frame are black whatever the window held there before (a window put over it
// and gone where nothing keeps the window's picture, the frames before): filled at each present, and each
// time the window shows the kept frame again.
TEST(FittedFrameOnWideDisplay, TheBarsAreBlackWhateverTheWindowHeldThere) {
  OwnDesktop desktop;
  std::string error;
  ASSERT_TRUE(desktop.Start(error, "1280x720x24")) << error;
  WideWindowEnd end;
  HWND hwnd = nullptr;
  SDL_Window* window = nullptr;
  Open_Wide_Full_Screen(end, hwnd, window);
  DesktopUser user(desktop.Name);
  // One colour in the window's buffers (covered twice, so that buffers traded at each swap both hold it),
  // until the screen shows it.
  auto fill_window = [&] {
    return Wait_For([&] {
      for (int n = 0; n < 2; ++n) windowpicture::Cover(window, COVER_RGB);
      const std::vector<uint32_t> px = user.Pixels(WIDE_SCREEN);
      return px.size() == size_t(WIDE_SCREEN.W) * size_t(WIDE_SCREEN.H) &&
             std::all_of(px.begin(), px.end(), [](uint32_t p) { return p == COVER_RGB; });
    });
  };

  ASSERT_TRUE(fill_window()) << "the window never showed what was put in it";
  Draw_Wide_Frame(end.Device);
  ASSERT_EQ(end.Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  plat::window::Poll_Events();
  std::string fault;
  EXPECT_TRUE(Wait_For([&] { return (fault = Wide_Screen_Faults(user, 256, {}, WIDE_SEAM)).empty(); })) << "presented: " << fault;

  ASSERT_TRUE(fill_window()) << "the window never showed what was put in it";
  ASSERT_TRUE(windowpicture::Push_Window_Event(window, SDL_WINDOWEVENT_EXPOSED));
  plat::window::Poll_Events();
  EXPECT_TRUE(Wait_For([&] { return (fault = Wide_Screen_Faults(user, 256, {}, WIDE_SEAM)).empty(); }))
      << "uncovered, the kept frame shown again: " << fault;
}

// A windowed device on a window placed on the desktop, reset to full screen: the window goes over the
// whole display, at its corner and of its size, and shows the frame fitted to it; the program's client
// area stays the frame's. Also where no window manager places the window for it.
TEST(FittedFrameOnWideDisplay, AWindowedDeviceResetToFullScreenCoversTheDisplay) {
  for (const bool window_manager : {false, true}) {
    SCOPED_TRACE(window_manager ? "with a window manager" : "without a window manager");
    OwnDesktop desktop;
    std::string error;
    ASSERT_TRUE(desktop.Start(error, "1280x720x24", window_manager)) << error;
    WideWindowEnd end;
    plat::window::WindowConfig config;
    config.Windowed = true;
    const HWND hwnd = plat::window::Create_Main_Window(config, &Ignore_Desktop_Box_Messages);
    ASSERT_NE(hwnd, nullptr);
    SDL_Window* window = static_cast<SDL_Window*>(static_cast<void*>(hwnd));
    SDL_SetWindowPosition(window, 60, 40);
    end.D3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(end.D3d, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    ASSERT_EQ(end.D3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &end.Device), D3D_OK);
    DesktopUser user(desktop.Name);
    const ProgramOnX on_x = On_X(window);
    ASSERT_NE(on_x.Connection, nullptr);
    ASSERT_TRUE(Wait_For([&] {
      plat::window::Poll_Events();
      const ScreenRect place = user.Place(on_x.Id);
      return place.W == 800 && place.H == 600 && place.X != 0;
    })) << "the window never stood on the desktop";

    D3DPRESENT_PARAMETERS full = windowpicture::Full_Screen_Presentation();
    ASSERT_EQ(end.Device->Reset(&full), D3D_OK);
    std::string fault;
    const bool covers = Wait_For([&] {
      Draw_Wide_Frame(end.Device);
      end.Device->Present(nullptr, nullptr, nullptr, nullptr);
      plat::window::Poll_Events();
      const ScreenRect place = user.Place(on_x.Id);
      fault = "the window at (" + std::to_string(place.X) + ", " + std::to_string(place.Y) + "), " +
              std::to_string(place.W) + "x" + std::to_string(place.H);
      if (place.X != 0 || place.Y != 0 || place.W != WIDE_SCREEN.W || place.H != WIDE_SCREEN.H) return false;
      fault = Wide_Screen_Faults(user, 256, {}, WIDE_SEAM);
      return fault.empty();
    });
    EXPECT_TRUE(covers) << fault;
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
    RECT client{};
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    EXPECT_EQ(client.right, 800) << "the program's client area is the frame";
    EXPECT_EQ(client.bottom, 600);
  }
}

// Exit-time work as the program has it: a thread of the program's own (the creator's texture loader) told
// to stop, and waited for until it says it has finished. A process split off from the program has no such
// thread: run there, this work waits for ever.
class ThreadJoinedAtExit {
 public:
  ThreadJoinedAtExit()
      : Worker([this] {
          std::unique_lock<std::mutex> lock(Lock);
          Changed.wait(lock, [this] { return Stopping; });
          Finished = true;
          Changed.notify_all();
        }) {}
  ~ThreadJoinedAtExit() {
    {
      std::unique_lock<std::mutex> lock(Lock);
      Stopping = true;
      Changed.notify_all();
      Changed.wait(lock, [this] { return Finished; });
    }
    Worker.join();
  }
  ThreadJoinedAtExit(const ThreadJoinedAtExit&) = delete;
  ThreadJoinedAtExit& operator=(const ThreadJoinedAtExit&) = delete;

 private:
  std::mutex Lock;
  std::condition_variable Changed;
  bool Stopping = false;
  bool Finished = false;
  std::thread Worker;
};
void Have_Exit_Work_That_Waits_For_A_Thread() {
  static ThreadJoinedAtExit work;
  (void)work;
}

// Pumps the window's events until it is up (shown, neither hidden nor minimised).
bool Window_Is_Up(SDL_Window* window) {
  return Wait_For([&] {
    plat::window::Poll_Events();
    const Uint32 f = SDL_GetWindowFlags(window);
    return (f & SDL_WINDOW_SHOWN) != 0 && (f & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
  });
}

// The program's main window at the test's display, and whatever ends the case, gone with it.
class BoxTestWindow {
 public:
  explicit BoxTestWindow(bool windowed, bool hidden = false) {
    plat::window::WindowConfig config;
    config.Windowed = windowed;
    config.Hidden = hidden;
    Handle = plat::window::Create_Main_Window(config, &Ignore_Desktop_Box_Messages);
    Users().Earlier = XSetErrorHandler(&Ignore_Users_Errors);
  }
  ~BoxTestWindow() {
    plat::window::Set_Drawn_Box_Turn_Hook(nullptr);
    XSetErrorHandler(Users().Earlier);
    plat::window::Close_Main_Window();
  }
  BoxTestWindow(const BoxTestWindow&) = delete;
  BoxTestWindow& operator=(const BoxTestWindow&) = delete;
  SDL_Window* Sdl() const { return static_cast<SDL_Window*>(static_cast<void*>(Handle)); }
  HWND Handle = nullptr;
};

// SIGTERM to this program, as a session's end or a user's "end this program" sends it, once SDL has taken
// the signal to turn it into a close (a default action would end the test program instead).
bool Send_Sigterm_To_This_Program() {
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  if (now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN) return false;
  kill(getpid(), SIGTERM);
  return true;
}

// The messages that reach the program's queue within a state wait, until `last` among them.
std::vector<MSG> Messages_Until(UINT last) {
  std::vector<MSG> got;
  Wait_For([&] {
    MSG m{};
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      got.push_back(m);
      if (m.message == last) return true;
    }
    return false;
  });
  return got;
}
bool Holds(const std::vector<MSG>& messages, UINT message, WPARAM w = WPARAM(-1)) {
  return std::any_of(messages.begin(), messages.end(), [&](const MSG& m) {
    return m.message == message && (w == WPARAM(-1) || m.wParam == w);
  });
}

// The user's side of a box ended from outside, on a thread of its own: once the box's process is split
// off and its box shows, the box's window is killed (`kill_window`) or the program is given SIGTERM; the
// box's process must then end (`stayed` says it did not). What went wrong is added to `faults`.
void End_The_Box_From_Outside(OwnDesktop& desktop, bool kill_window, const char* stayed, std::vector<std::string>& faults) {
  Wait_For_Box_Split();
  if (!Wait_For([&] { return !Box_Processes(desktop).empty(); })) return faults.push_back("no process of the box's came");
  {
    DesktopUser user(desktop.Name);
    Window box = None;
    if (!user.Connected() || !Wait_For([&] { return (box = user.Find(BOX_CAPTION)) != None; })) {
      faults.push_back("the desktop's box never showed");
      return End_Box_Processes(desktop);
    }
    if (kill_window) {
      user.Kill_Client(box);
    } else if (!Send_Sigterm_To_This_Program()) {
      faults.push_back("SIGTERM is not taken by SDL: it would end the test program, or nothing");
      return End_Box_Processes(desktop);
    }
  }
  if (!Wait_For([&] { return Box_Processes(desktop).empty(); })) {
    faults.push_back(stayed);
    End_Box_Processes(desktop);
  }
}

// The box ended from outside, at an X server with and without a window manager. Its own window killed (a
// desktop's "force quit", `xkill`): its process, whose connection ends, ends, and the program's wait with
// it; the box that was not answered is drawn in the window instead, and said once in the log. The
// program told to end (SIGTERM) while the box waits: the box's process is ended and the program goes on
// to its close, as without a box. Either way the window takes input again. The program has exit-time
// work that the box's process must never run: it would wait there for ever.
TEST(DesktopBoxThread, TheBoxEndedFromOutsideEndsTheWaitAndTheWindowTakesInputAgain) {
  Have_Exit_Work_That_Waits_For_A_Thread();
  enum class End { KillTheBoxsWindow, Sigterm };
  struct Case {
    const char* What;
    bool WindowManager;
    End How;
  };
  for (const Case& c : {Case{"box's window killed, openbox", true, End::KillTheBoxsWindow},
                        Case{"box's window killed, no window manager", false, End::KillTheBoxsWindow},
                        Case{"SIGTERM, openbox", true, End::Sigterm},
                        Case{"SIGTERM, no window manager", false, End::Sigterm}}) {
    SCOPED_TRACE(c.What);
    OwnDesktop desktop;
    std::string error;
    ASSERT_TRUE(desktop.Start(error, "1024x768x24", c.WindowManager)) << error;
    BoxTestWindow window(true);
    ASSERT_NE(window.Handle, nullptr);
    ASSERT_TRUE(Window_Is_Up(window.Sdl())) << "the window never came up";
    const ProgramOnX on_x = On_X(window.Sdl());
    ASSERT_NE(on_x.Connection, nullptr);
    ReportCapture reports;

    std::vector<std::string> faults;
    Await_Box_Split();
    std::thread player([&] {
      End_The_Box_From_Outside(desktop, c.How == End::KillTheBoxsWindow, "the box's process stayed", faults);
    });
    Wait_Until_The_User_Waits();
    bool drawn = false;
    Answer_A_Drawn_Box_At_Once(drawn);
    EXPECT_EQ(MessageBoxA(window.Handle, "The character could not be saved.", BOX_CAPTION, MB_OK | MB_ICONERROR), IDOK);
    plat::window::Set_Drawn_Box_Turn_Hook(nullptr);
    player.join();
    for (const std::string& f : faults) ADD_FAILURE() << f;
    EXPECT_TRUE(Box_Processes(desktop).empty()) << "a process of the box's is left";

    size_t said = 0;
    for (const std::string& t : ReportCapture::Texts()) said += t.find("ended without an answer") != std::string::npos;
    if (c.How == End::KillTheBoxsWindow) {
      EXPECT_TRUE(drawn) << "the box that was not answered is drawn in the window";
      EXPECT_EQ(said, 1u) << "said once in the log";
    } else {
      EXPECT_FALSE(drawn) << "a program told to end shows the box no more";
      EXPECT_EQ(said, 0u);
      const std::vector<MSG> closing = Messages_Until(WM_QUIT);
      EXPECT_TRUE(Holds(closing, WM_DESTROY) && Holds(closing, WM_QUIT)) << "the program goes on to its close";
    }
    // The window takes input again: a key given to it reaches the program.
    DesktopUser user(desktop.Name);
    user.Press_Return(on_x.Id);
    EXPECT_TRUE(Holds(Messages_Until(WM_KEYUP), WM_KEYDOWN, WPARAM(VK_RETURN))) << "the window takes no input";
  }
}

// Until the box's process is split off from this one (see BoxSplit); false when none is.
bool Box_Split_Seen() {
  BoxSplit& split = Box_Split();
  std::unique_lock<std::mutex> lock(split.Lock);
  return split.Made.wait_for(lock, STATE_WAIT, [&split] { return split.Seen; });
}

// SIGTERM while the desktop's box waits where no shown window of the program's is kept: the window hidden
// (a box asked for before it shows, the fatal error's among them), or a box asked for on a worker thread
// while the window's thread goes on with its events. The box's process is ended and the program goes on
// to its close, as it would without the box.
TEST(DesktopBoxThread, SigtermWhileABoxWaitsWithoutAShownWindowEndsTheProgram) {
  Have_Exit_Work_That_Waits_For_A_Thread();
  struct Case {
    const char* What;
    bool Hidden;
    bool Worker;
  };
  for (const Case& c : {Case{"the window hidden", true, false}, Case{"a worker thread's box", false, true}}) {
    SCOPED_TRACE(c.What);
    OwnDesktop desktop;
    std::string error;
    ASSERT_TRUE(desktop.Start(error)) << error;
    BoxTestWindow window(true, c.Hidden);
    ASSERT_NE(window.Handle, nullptr);
    if (!c.Hidden) {
      ASSERT_TRUE(Window_Is_Up(window.Sdl())) << "the window never came up";
    }

    std::vector<std::string> faults;
    Await_Box_Split();
    std::thread player([&] { End_The_Box_From_Outside(desktop, false, "the box's process stayed after SIGTERM", faults); });
    Wait_Until_The_User_Waits();
    bool drawn = false;
    Answer_A_Drawn_Box_At_Once(drawn);
    std::vector<MSG> closing;
    if (c.Worker) {
      std::atomic<bool> returned{false};
      std::thread worker([&returned] {
        MessageBoxA(nullptr, "The texture list could not be read.", BOX_CAPTION, MB_OK | MB_ICONERROR);
        returned = true;
      });
      // The window's thread leaves the X library alone while the box's process is split off, then goes
      // on with its events as the program's loop does; the close comes among them.
      Box_Split_Seen();
      const bool ended = Wait_For([&] {
        MSG m{};
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) closing.push_back(m);
        return returned.load();
      });
      if (!ended) {
        ADD_FAILURE() << "the worker's box still waits after SIGTERM";
        End_Box_Processes(desktop);
      }
      worker.join();
    } else {
      EXPECT_EQ(MessageBoxA(window.Handle, "The data could not be found.", BOX_CAPTION, MB_OK | MB_ICONERROR), IDOK);
    }
    plat::window::Set_Drawn_Box_Turn_Hook(nullptr);
    player.join();
    for (const std::string& f : faults) ADD_FAILURE() << f;
    EXPECT_TRUE(Box_Processes(desktop).empty()) << "a process of the box's is left";
    EXPECT_FALSE(drawn) << "a program told to end shows the box no more";
    if (!Holds(closing, WM_QUIT)) {
      const std::vector<MSG> rest = Messages_Until(WM_QUIT);
      closing.insert(closing.end(), rest.begin(), rest.end());
    }
    EXPECT_TRUE(Holds(closing, WM_DESTROY) && Holds(closing, WM_QUIT)) << "the program goes on to its close";
  }
}

// The program itself, split off by the test below into a process of its own: its window at the test's
// display, and the desktop's box over it. It ends with its X connection.
TEST(DesktopBoxProgramThread, AsksForTheBoxWhenItsTestRunsIt) {
  if (std::getenv("TESS_DESKTOP_BOX_PROGRAM") == nullptr) GTEST_SKIP() << "run by TheXServerEndingLeavesNoBoxBehind";
  Have_Exit_Work_That_Waits_For_A_Thread();
  BoxTestWindow window(true);
  ASSERT_NE(window.Handle, nullptr);
  ASSERT_TRUE(Window_Is_Up(window.Sdl()));
  MessageBoxA(window.Handle, "The character could not be saved.", BOX_CAPTION, MB_OK | MB_ICONERROR);
}

// The processes that `pid`'s threads started.
std::vector<pid_t> Children_Of(pid_t pid) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream children(task.path() / "children");
    pid_t child = 0;
    while (children >> child) found.push_back(child);
  }
  return found;
}

// Waits for the child `pid` to end; true once it has ended (or is no child of this process).
bool Child_Ends(pid_t pid) {
  return Wait_For([pid] {
    const pid_t r = waitpid(pid, nullptr, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

// The X server ends while the box is up (the user logs out), with and without a window manager. The
// program ends with its connection, and no process of the box's is left behind. The test takes in what
// the program leaves behind (a subreaper), so that it sees, and ends, a box's process that outlives it.
TEST(DesktopBoxThread, TheXServerEndingLeavesNoBoxBehind) {
  struct Subreaper {
    Subreaper() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~Subreaper() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
  } subreaper;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  for (const bool window_manager : {true, false}) {
    SCOPED_TRACE(window_manager ? "openbox" : "no window manager");
    OwnDesktop desktop;
    std::string error;
    ASSERT_TRUE(desktop.Start(error, "1024x768x24", window_manager)) << error;
    pid_t program = -1;
    std::vector<pid_t> boxes;
    // Whatever ends the case, what it started ends too.
    struct CaseEnd {
      pid_t& Program;
      std::vector<pid_t>& Boxes;
      ~CaseEnd() {
        for (const pid_t pid : Boxes) kill(pid, SIGKILL);
        if (Program > 0) kill(Program, SIGKILL);
        for (const pid_t pid : Boxes) waitpid(pid, nullptr, 0);
        if (Program > 0) waitpid(Program, nullptr, 0);
      }
    } case_end{program, boxes};
    {
      const ScopedEnv program_mode("TESS_DESKTOP_BOX_PROGRAM", "1");
      program = Spawn({self, "--gtest_filter=DesktopBoxProgramThread.*"});
    }
    ASSERT_GT(program, 0);
    {
      // A window that goes while the user looks at it is no fault.
      struct UserErrors {
        UserErrors() { Users().Earlier = XSetErrorHandler(&Ignore_Users_Errors); }
        ~UserErrors() { XSetErrorHandler(Users().Earlier); }
      } user_errors;
      DesktopUser user(desktop.Name);
      ASSERT_TRUE(user.Connected());
      ASSERT_TRUE(Wait_For([&] { return user.Find(BOX_CAPTION) != None; })) << "the program's box never showed";
      ASSERT_TRUE(Wait_For([&] { return !(boxes = Children_Of(program)).empty(); })) << "no process of the box's";
    }  // the user's connection goes before the server
    desktop.End_Server();
    ASSERT_TRUE(Child_Ends(program)) << "the program did not end with its X connection";
    program = -1;
    for (const pid_t box : boxes) {
      std::ifstream stat("/proc/" + std::to_string(box) + "/stat");
      std::string line;
      std::getline(stat, line);
      // Its id, name, state and parent.
      size_t cut = line.find(')');
      for (int field = 0; field < 2 && cut != std::string::npos; ++field) cut = line.find(' ', cut + 1);
      EXPECT_TRUE(Child_Ends(box)) << "the box's process was left behind: " << line.substr(0, cut);
    }
  }
}

// The program's full-screen window minimised by the user while the box waits comes back as it was once
// the box is answered: shown, full screen, with the focus.
TEST(DesktopBoxThread, TheWindowMinimisedWhileTheBoxWaitsComesBackFullScreen) {
  OwnDesktop desktop;
  std::string error;
  ASSERT_TRUE(desktop.Start(error)) << error;
  const ScopedEnv minimise_on_focus_loss("SDL_VIDEO_MINIMIZE_ON_FOCUS_LOSS", "1");
  BoxTestWindow window(false);
  ASSERT_NE(window.Handle, nullptr);
  ASSERT_TRUE(Window_Comes_Back(window.Sdl(), true)) << "the window never came up";
  const ProgramOnX on_x = On_X(window.Sdl());
  ASSERT_NE(on_x.Connection, nullptr);
  std::vector<std::string> faults;
  Await_Box_Split();
  std::thread player([&] {
    Wait_For_Box_Split();
    if (!Wait_For([&] { return !Box_Processes(desktop).empty(); }))
      return faults.push_back("no process of the box's came");
    DesktopUser user(desktop.Name);
    Window box = None;
    if (!user.Connected() || !Wait_For([&] { return (box = user.Find(BOX_CAPTION)) != None; })) {
      faults.push_back("the desktop's box never showed");
      return End_Box_Processes(desktop);
    }
    user.Iconify(on_x.Id);
    if (!Wait_For([&] { return user.Is_Iconic(on_x.Id); })) faults.push_back("the window could not be minimised");
    user.Press_Return(box);
    if (!Wait_For([&] { return user.Find(BOX_CAPTION) == None; })) {
      faults.push_back("Return did not answer the box");
      End_Box_Processes(desktop);
    }
  });
  Wait_Until_The_User_Waits();
  bool drawn = false;
  Answer_A_Drawn_Box_At_Once(drawn);
  MessageBoxA(window.Handle, "The character could not be saved.", BOX_CAPTION, MB_OK | MB_ICONERROR);
  plat::window::Set_Drawn_Box_Turn_Hook(nullptr);
  player.join();
  EXPECT_FALSE(drawn) << "the desktop's box failed and the box was drawn in the window";
  for (const std::string& f : faults) ADD_FAILURE() << f;
  XSync(on_x.Connection, False);
  DesktopUser user(desktop.Name);
  EXPECT_TRUE(user.Window_Manager_Caught_Up());
  EXPECT_TRUE(Window_Comes_Back(window.Sdl(), true)) << "flags after the box: " << std::hex
                                                     << SDL_GetWindowFlags(window.Sdl());
  EXPECT_TRUE(user.Is_Full_Screen(on_x.Id)) << "the window manager shows the window full screen";
}

}  // namespace
