// The main window and its message queue: SDL events made into Windows-style messages.

#include "platform/window/window.h"

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/report/debug_report.h"
#include "platform/d3d8/presented_picture.h"
#include "platform/kernel/kernel.h"
#include "platform/window/drawn_message_box.h"
#include "platform/window/message_box_layout.h"
#include "platform/window/window_keys.h"

namespace {

struct WindowState {
  SDL_Window* Window = nullptr;
  HWND Handle = nullptr;
  WNDPROC Procedure = nullptr;
  bool SdlVideo = false;  // this module started SDL's video
  std::deque<MSG> Queue;
  bool QuitPending = false;
  int QuitCode = 0;
  bool Closing = false;  // WM_DESTROY queued by a close
  LONG LastTime = 0;
  DWORD LastPos = 0;
  BYTE Keys[256] = {};      // as the devices are now (GetAsyncKeyState): 0x80 down, 0x01 toggled
  BYTE SyncKeys[256] = {};  // as of the last message taken (GetKeyState)
  POINT Cursor = {0, 0};  // client pixels
  int ClientWidth = 0;
  int ClientHeight = 0;
  bool Minimised = false;
  bool Foreground = false;
  HWND Capture = nullptr;
  int CursorCount = 0;
  bool SwapButtons = false;
  plat::window::MessageBoxHook BoxHook = nullptr;
  plat::window::SystemBoxStandIn SystemBox = nullptr;
  plat::window::DrawnBoxTurnHook BoxTurn;
  plat::window::DrawnPointerSource PointerSource = nullptr;
  // While a box is up (BoxDepth > 0), the input given to the window is the box's: it waits in BoxInput
  // for the box to take, and never reaches the program's queue.
  int BoxDepth = 0;
  std::deque<MSG> BoxInput;
  // A box drawn in a window of its own: that window's id, and whether it was closed.
  Uint32 BoxWindowId = 0;
  bool BoxWindowClosed = false;
  unsigned WindowEvents = 0;  // window events seen (a drawn box shows itself again after one)
  // The main window's picture was lost (uncovered, shown, restored, resized): the pump shows the
  // device's last frame in it again, unless a drawn box is up in it (the box shows itself again).
  bool PictureLost = false;
  // The surface of the drawn box that is up (its window's picture is read through it).
  plat::window::DrawnBoxSurface* BoxSurface = nullptr;
  DWORD Style = WS_CAPTION | WS_SYSMENU;
  DWORD ExStyle = 0;
  // The display's ramp from before the first desktop ramp was set, given back at close.
  Uint16 SavedGamma[3][256] = {};
  bool GammaSaved = false;
  bool GammaChanged = false;
  WORD LastRamp[3][256] = {};
  bool HaveLastRamp = false;
};

WindowState& S() {
  static WindowState state;
  return state;
}

POINT Window_Origin() {
  POINT p = {0, 0};
  if (S().Window != nullptr) {
    int x = 0, y = 0;
    SDL_GetWindowPosition(S().Window, &x, &y);
    p.x = x;
    p.y = y;
  }
  return p;
}

POINT Cursor_Screen() {
  POINT o = Window_Origin();
  return POINT{S().Cursor.x + o.x, S().Cursor.y + o.y};
}

// The picture a full-screen device fits to the main window: where it lies in the window (the window's
// pixels) and its own size, in which the program's client area, its mouse positions and its cursor are
// given. Without one, the client area is the window itself.
struct FittedPicture {
  bool On = false;
  RECT Place{};
  int Width = 0;
  int Height = 0;
};

FittedPicture Fitted() {
  WindowState& s = S();
  FittedPicture f;
  if (s.Window == nullptr || !plat::d3d8::Fitted_Picture_Size(s.Handle, f.Width, f.Height)) return f;
  int width = 0, height = 0;
  SDL_GetWindowSize(s.Window, &width, &height);
  f.Place = plat::d3d8::Fitted_Picture(width, height, f.Width, f.Height);
  f.On = f.Place.right > f.Place.left && f.Place.bottom > f.Place.top;
  return f;
}

int64_t Floor_Div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// A position in the main window's pixels as a position in the client area (outside the picture it lies
// outside the client area too).
POINT Client_From_Window(int x, int y) {
  const FittedPicture f = Fitted();
  if (!f.On) return POINT{x, y};
  return POINT{LONG(Floor_Div(int64_t(x - f.Place.left) * f.Width, f.Place.right - f.Place.left)),
               LONG(Floor_Div(int64_t(y - f.Place.top) * f.Height, f.Place.bottom - f.Place.top))};
}

// A client position in the main window's pixels: the middle of where the client pixel is shown.
POINT Window_From_Client(POINT p) {
  const FittedPicture f = Fitted();
  if (!f.On) return p;
  return POINT{LONG(f.Place.left + Floor_Div((2 * int64_t(p.x) + 1) * (f.Place.right - f.Place.left), 2 * int64_t(f.Width))),
               LONG(f.Place.top + Floor_Div((2 * int64_t(p.y) + 1) * (f.Place.bottom - f.Place.top), 2 * int64_t(f.Height)))};
}

// Keys, characters and the mouse: what the user gives to the window.
bool Is_Input(UINT message) {
  return (message >= WM_KEYDOWN && message <= WM_SYSCHAR) || (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL) ||
         (message >= WM_NCLBUTTONDOWN && message <= WM_NCMBUTTONDBLCLK);
}

void Append(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = plat::timeGetTime();
  m.pt = Cursor_Screen();
  if (S().BoxDepth > 0 && Is_Input(message)) {
    S().BoxInput.push_back(m);
    return;
  }
  S().Queue.push_back(m);
}

bool Down(int vk) { return (S().Keys[vk & 0xFF] & 0x80) != 0; }

// Key-state operations work on one of the two tables.
struct KeyTable {
  BYTE* Keys;
  bool Down(int vk) const { return (Keys[vk & 0xFF] & 0x80) != 0; }
  void Set_Down(int vk, bool down) const {
    BYTE& k = Keys[vk & 0xFF];
    k = static_cast<BYTE>(down ? (k | 0x80) : (k & ~0x80));
  }
};

// Keeps the generic Shift, Control and Alt codes in step with their left and right keys.
void Update_Key_Table(BYTE* keys, int vk, bool down, bool extended, bool repeat) {
  const KeyTable t{keys};
  auto Set_Down = [&t](int v, bool d) { t.Set_Down(v, d); };
  auto Down = [&t](int v) { return t.Down(v); };
  if (down && !repeat && (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL)) keys[vk] ^= 0x01;
  switch (vk) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT: {
      const int side = vk == VK_SHIFT ? (extended ? VK_RSHIFT : VK_LSHIFT) : vk;
      Set_Down(side, down);
      Set_Down(VK_SHIFT, Down(VK_LSHIFT) || Down(VK_RSHIFT));
      return;
    }
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL: {
      const int side = vk == VK_CONTROL ? (extended ? VK_RCONTROL : VK_LCONTROL) : vk;
      Set_Down(side, down);
      Set_Down(VK_CONTROL, Down(VK_LCONTROL) || Down(VK_RCONTROL));
      return;
    }
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU: {
      const int side = vk == VK_MENU ? (extended ? VK_RMENU : VK_LMENU) : vk;
      Set_Down(side, down);
      Set_Down(VK_MENU, Down(VK_LMENU) || Down(VK_RMENU));
      return;
    }
    default:
      Set_Down(vk, down);
  }
}

void Update_Key_State(int vk, bool down, bool extended, bool repeat) {
  Update_Key_Table(S().Keys, vk, down, extended, repeat);
}

void Set_Down(int vk, bool down) { KeyTable{S().Keys}.Set_Down(vk, down); }

// A message being taken brings the synchronous key state up to it.
void Take_Key_State(const MSG& m) {
  BYTE* keys = S().SyncKeys;
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
      const uint32_t l = static_cast<uint32_t>(m.lParam);
      int vk = static_cast<int>(m.wParam & 0xFF);
      if (vk == VK_SHIFT) vk = ((l >> 16) & 0xFF) == plat::window::Scan_Code_Of(VK_RSHIFT) ? VK_RSHIFT : VK_LSHIFT;
      Update_Key_Table(keys, vk, down, (l & KF_EXTENDED_BIT) != 0,
                       down && (l & KF_REPEAT_BIT) != 0);
      return;
    }
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: KeyTable{keys}.Set_Down(VK_LBUTTON, true); return;
    case WM_LBUTTONUP: KeyTable{keys}.Set_Down(VK_LBUTTON, false); return;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: KeyTable{keys}.Set_Down(VK_RBUTTON, true); return;
    case WM_RBUTTONUP: KeyTable{keys}.Set_Down(VK_RBUTTON, false); return;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: KeyTable{keys}.Set_Down(VK_MBUTTON, true); return;
    case WM_MBUTTONUP: KeyTable{keys}.Set_Down(VK_MBUTTON, false); return;
    case WM_ACTIVATEAPP:
      if (m.wParam == 0)
        for (int i = 0; i < 256; ++i) keys[i] &= 0x01;
      return;
    default:
      return;
  }
}

void Queue_Key(int vk, bool down, bool repeat, bool extended) {
  const int generic = vk == VK_LSHIFT || vk == VK_RSHIFT     ? VK_SHIFT
                      : vk == VK_LCONTROL || vk == VK_RCONTROL ? VK_CONTROL
                      : vk == VK_LMENU || vk == VK_RMENU       ? VK_MENU
                                                               : vk;
  Update_Key_State(vk, down, extended, repeat);
  const bool alt = Down(VK_MENU) && !Down(VK_CONTROL);
  const bool system = alt || generic == VK_MENU || generic == VK_F10;
  const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  Append(S().Handle, message, static_cast<WPARAM>(generic),
         plat::window::Key_LParam(vk, down, repeat, extended, alt));
}

WPARAM Mouse_Key_Flags() {
  WPARAM f = 0;
  if (Down(VK_LBUTTON)) f |= MK_LBUTTON;
  if (Down(VK_RBUTTON)) f |= MK_RBUTTON;
  if (Down(VK_MBUTTON)) f |= MK_MBUTTON;
  if (Down(VK_SHIFT)) f |= MK_SHIFT;
  if (Down(VK_CONTROL)) f |= MK_CONTROL;
  return f;
}

void Queue_Button(int button, bool down, int x, int y, bool double_click) {
  static const int vks[4] = {0, VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
  static const UINT downs[4] = {0, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  if (button < 1 || button > 3) return;
  S().Cursor = POINT{x, y};
  Set_Down(vks[button], down);
  const UINT message = downs[button] + (down ? (double_click ? 2 : 0) : 1);
  Append(S().Handle, message, Mouse_Key_Flags(), MAKELPARAM(x, y));
}

void Queue_Wheel(int delta) {
  const POINT p = Cursor_Screen();
  const WPARAM w = (static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16) | Mouse_Key_Flags();
  Append(S().Handle, WM_MOUSEWHEEL, w, MAKELPARAM(p.x, p.y));
}

void Queue_Focus(bool active) {
  WindowState& s = S();
  s.Foreground = active;
  if (!active) {
    // Keys released while another window has the focus never send their key-up.
    for (BYTE& k : s.Keys) k &= 0x01;
  }
  Append(s.Handle, WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

// The closes of the program's window (the program told to end among them), as a box's wait on any
// thread sees them.
std::atomic<unsigned> Window_Closes{0};

void Queue_Close() {
  WindowState& s = S();
  if (s.Closing) return;
  s.Closing = true;
  Window_Closes.fetch_add(1);
  Append(s.Handle, WM_DESTROY, 0, 0);
  PostQuitMessage(0);
}

void Translate_Event(const SDL_Event& e) {
  WindowState& s = S();
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = e.type == SDL_KEYDOWN;
      const bool num_lock = (s.Keys[VK_NUMLOCK] & 0x01) != 0;
      const plat::window::KeyFromScancode k = plat::window::Key_From_Scancode(e.key.keysym.scancode, num_lock);
      if (k.Vk == 0) return;
      Queue_Key(k.Vk, down, down && e.key.repeat != 0, k.Extended);
      return;
    }
    case SDL_MOUSEMOTION: {
      // The program gets client positions; a box that owns the input is drawn in the pixels of the
      // window it is in and gets those.
      const POINT client = Client_From_Window(e.motion.x, e.motion.y);
      const bool box = s.BoxDepth > 0;
      s.Cursor = client;
      Append(s.Handle, WM_MOUSEMOVE, Mouse_Key_Flags(),
             box ? MAKELPARAM(e.motion.x, e.motion.y) : MAKELPARAM(client.x, client.y));
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int button = e.button.button == SDL_BUTTON_LEFT    ? 1
                         : e.button.button == SDL_BUTTON_RIGHT ? 2
                         : e.button.button == SDL_BUTTON_MIDDLE ? 3
                                                                 : 0;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      const POINT client = Client_From_Window(e.button.x, e.button.y);
      if (s.BoxDepth > 0) {
        Queue_Button(button, down, e.button.x, e.button.y, down && e.button.clicks == 2);
        s.Cursor = client;
      } else {
        Queue_Button(button, down, client.x, client.y, down && e.button.clicks == 2);
      }
      return;
    }
    case SDL_MOUSEWHEEL: {
      int steps = e.wheel.y;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
      if (steps != 0) Queue_Wheel(steps * WHEEL_DELTA);
      return;
    }
    case SDL_WINDOWEVENT:
      ++s.WindowEvents;
      if (s.BoxWindowId != 0 && e.window.windowID == s.BoxWindowId) {
        // The box's own window: its closing answers the box; the program's window state stays.
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) s.BoxWindowClosed = true;
        return;
      }
      switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
          s.PictureLost = true;
          return;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          Queue_Focus(true);
          return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          Queue_Focus(false);
          return;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          s.ClientWidth = e.window.data1;
          s.ClientHeight = e.window.data2;
          s.PictureLost = true;
          return;
        case SDL_WINDOWEVENT_MINIMIZED:
          s.Minimised = true;
          return;
        case SDL_WINDOWEVENT_RESTORED:
          s.Minimised = false;
          s.PictureLost = true;
          return;
        case SDL_WINDOWEVENT_CLOSE:
          Queue_Close();
          return;
        default:
          return;
      }
    case SDL_QUIT:
      if (s.BoxWindowId != 0 && s.Window == nullptr) {
        s.BoxWindowClosed = true;  // the box's window was the last one
        return;
      }
      Queue_Close();
      return;
    default:
      return;
  }
}

// A window's picture that was lost is shown again at once: a screen that stands still draws no frame
// that would bring it back, and a desktop without a compositor keeps no copy of a covered window. The
// device's last frame is the picture the window showed. A drawn box up in the window shows itself
// again instead (it counts the window's events).
void Show_Lost_Picture() {
  WindowState& s = S();
  if (!s.PictureLost) return;
  const bool box_in_window = s.BoxSurface != nullptr && s.BoxWindowId == 0;
  if (box_in_window || s.Window == nullptr) return;
  s.PictureLost = false;
  plat::d3d8::Show_Presented_Picture(s.Handle);
}

bool In_Filter(UINT message, UINT first, UINT last) {
  if (first == 0 && last == 0) return true;
  return message >= first && message <= last;
}

bool Matches(const MSG& m, HWND hwnd, UINT first, UINT last) {
  return (hwnd == nullptr || m.hwnd == hwnd) && In_Filter(m.message, first, last);
}

bool Real_Display() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
    return false;
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The message queue

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  WindowState& s = S();
  plat::window::Poll_Events();
  for (auto it = s.Queue.begin(); it != s.Queue.end(); ++it) {
    if (!Matches(*it, hwnd, first, last)) continue;
    if (msg != nullptr) *msg = *it;
    if (remove & PM_REMOVE) {
      s.LastTime = static_cast<LONG>(it->time);
      s.LastPos = (static_cast<DWORD>(static_cast<uint16_t>(it->pt.y)) << 16) | static_cast<uint16_t>(it->pt.x);
      Take_Key_State(*it);
      s.Queue.erase(it);
    }
    return TRUE;
  }
  if (s.QuitPending && In_Filter(WM_QUIT, first, last)) {
    if (msg != nullptr) {
      *msg = MSG{};
      msg->message = WM_QUIT;
      msg->wParam = static_cast<WPARAM>(s.QuitCode);
      msg->time = plat::timeGetTime();
      msg->pt = Cursor_Screen();
    }
    if (remove & PM_REMOVE) s.QuitPending = false;
    return TRUE;
  }
  return FALSE;
}

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT first, UINT last) {
  MSG local{};
  MSG* out = msg != nullptr ? msg : &local;
  for (;;) {
    if (PeekMessageA(out, hwnd, first, last, PM_REMOVE)) return out->message == WM_QUIT ? FALSE : TRUE;
    if (!S().SdlVideo) {
      // Nothing can arrive without a window: waiting would never end.
      DEBUG_WARN("window", "GetMessageA with an empty queue and no window");
      *out = MSG{};
      return -1;
    }
    SDL_WaitEventTimeout(nullptr, 10);
  }
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  BYTE state[256];
  std::memcpy(state, S().SyncKeys, sizeof(state));
  WORD ch = 0;
  const UINT vk = static_cast<UINT>(msg->wParam & 0xFF);
  if (ToAscii(vk, MapVirtualKeyA(vk, 0), state, &ch, 0) != 1) return FALSE;
  MSG c = *msg;
  c.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  c.wParam = ch;
  S().Queue.push_front(c);
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  WindowState& s = S();
  if (msg == nullptr || msg->hwnd == nullptr || msg->hwnd != s.Handle || s.Procedure == nullptr) return 0;
  return s.Procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_QUIT) {
    PostQuitMessage(static_cast<int>(wParam));
    return TRUE;
  }
  Append(hwnd, message, wParam, lParam);
  return TRUE;
}

void PostQuitMessage(int exit_code) {
  S().QuitPending = true;
  S().QuitCode = exit_code;
}

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }

LONG GetMessageTime() { return S().LastTime; }

DWORD GetMessagePos() { return S().LastPos; }

BOOL DestroyWindow(HWND hwnd) {
  WindowState& s = S();
  if (hwnd == nullptr || hwnd != s.Handle) return FALSE;
  if (s.Procedure != nullptr) s.Procedure(hwnd, WM_DESTROY, 0, 0);
  if (s.Window != nullptr) SDL_DestroyWindow(s.Window);
  s.Window = nullptr;
  s.Handle = nullptr;
  s.Procedure = nullptr;
  s.Foreground = false;
  s.Capture = nullptr;
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Keyboard

SHORT GetKeyState(int vk) {
  const BYTE k = S().SyncKeys[vk & 0xFF];
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int vk) { return static_cast<SHORT>((S().Keys[vk & 0xFF] & 0x80) ? 0x8000 : 0); }

int ToAscii(UINT vk, UINT, const BYTE* key_state, WORD* out, UINT) {
  if (key_state == nullptr || out == nullptr) return 0;
  const bool shift = ((key_state[VK_SHIFT] | key_state[VK_LSHIFT] | key_state[VK_RSHIFT]) & 0x80) != 0;
  const bool control = ((key_state[VK_CONTROL] | key_state[VK_LCONTROL] | key_state[VK_RCONTROL]) & 0x80) != 0;
  const bool alt = ((key_state[VK_MENU] | key_state[VK_LMENU] | key_state[VK_RMENU]) & 0x80) != 0;
  const bool caps = (key_state[VK_CAPITAL] & 0x01) != 0;
  const int c = plat::window::Us_Character(static_cast<int>(vk & 0xFF), shift, control && !alt, caps);
  if (c <= 0 || (control && alt)) return 0;
  *out = static_cast<WORD>(c);
  return 1;
}

UINT MapVirtualKeyA(UINT code, UINT map_type) {
  if (map_type == 0) return code < 256 ? plat::window::Scan_Code_Of(static_cast<int>(code)) : 0;
  if (map_type == 1) {
    for (int vk = 1; vk < 256; ++vk)
      if (plat::window::Scan_Code_Of(vk) == code && code != 0) return static_cast<UINT>(vk);
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Mouse and cursor

BOOL GetCursorPos(POINT* pt) {
  if (pt == nullptr) return FALSE;
  *pt = Cursor_Screen();
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  WindowState& s = S();
  const POINT o = Window_Origin();
  s.Cursor = POINT{x - o.x, y - o.y};
  if (s.Window != nullptr && s.Foreground) {
    const POINT at = Window_From_Client(s.Cursor);
    SDL_WarpMouseInWindow(s.Window, at.x, at.y);
  }
  return TRUE;
}

BOOL ScreenToClient(HWND, POINT* pt) {
  if (pt == nullptr) return FALSE;
  const POINT o = Window_Origin();
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

BOOL ClientToScreen(HWND, POINT* pt) {
  if (pt == nullptr) return FALSE;
  const POINT o = Window_Origin();
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  if (rect == nullptr) return FALSE;
  WindowState& s = S();
  *rect = RECT{0, 0, 0, 0};
  if (hwnd == nullptr || hwnd != s.Handle) return FALSE;
  if (!s.Minimised) {
    const FittedPicture f = Fitted();
    rect->right = f.On ? f.Width : s.ClientWidth;
    rect->bottom = f.On ? f.Height : s.ClientHeight;
  }
  return TRUE;
}

HWND GetForegroundWindow() { return S().Foreground ? S().Handle : nullptr; }

HWND SetCapture(HWND hwnd) {
  WindowState& s = S();
  const HWND previous = s.Capture;
  s.Capture = hwnd;
  if (s.Window != nullptr && hwnd != nullptr && s.Foreground) SDL_CaptureMouse(SDL_TRUE);
  return previous;
}

BOOL ReleaseCapture() {
  WindowState& s = S();
  s.Capture = nullptr;
  if (s.SdlVideo) SDL_CaptureMouse(SDL_FALSE);
  return TRUE;
}

HWND GetCapture() { return S().Capture; }

int ShowCursor(BOOL show) {
  WindowState& s = S();
  s.CursorCount += show ? 1 : -1;
  if (s.SdlVideo) SDL_ShowCursor(s.CursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return s.CursorCount;
}

namespace {
constexpr UINT DEFAULT_CARET_BLINK_MS = 530;
UINT& Caret_Blink_Ms() {
  static UINT ms = DEFAULT_CARET_BLINK_MS;
  return ms;
}
}  // namespace

UINT GetCaretBlinkTime() { return Caret_Blink_Ms(); }

int GetSystemMetrics(int index) {
  WindowState& s = S();
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
      SDL_DisplayMode mode;
      if (s.SdlVideo && SDL_GetDesktopDisplayMode(0, &mode) == 0) return index == SM_CXSCREEN ? mode.w : mode.h;
      return index == SM_CXSCREEN ? s.ClientWidth : s.ClientHeight;
    }
    case SM_SWAPBUTTON:
      return s.SwapButtons ? 1 : 0;
    default:
      return 0;
  }
}

LONG GetWindowLongA(HWND hwnd, int index) {
  WindowState& s = S();
  if (hwnd == nullptr || hwnd != s.Handle) return 0;
  if (index == GWL_STYLE) return static_cast<LONG>(s.Style);
  if (index == GWL_EXSTYLE) return static_cast<LONG>(s.ExStyle);
  return 0;
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
  WindowState& s = S();
  if (hwnd == nullptr || hwnd != s.Handle) return 0;
  if (index == GWL_EXSTYLE) {
    const DWORD previous = s.ExStyle;
    s.ExStyle = static_cast<DWORD>(value);
    return static_cast<LONG>(previous);
  }
  if (index != GWL_STYLE) return 0;
  const DWORD previous = s.Style;
  s.Style = static_cast<DWORD>(value);
  if (s.Window != nullptr) SDL_SetWindowBordered(s.Window, (s.Style & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
  return static_cast<LONG>(previous);
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) { return rect != nullptr ? TRUE : FALSE; }

HMENU GetMenu(HWND) { return nullptr; }

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  WindowState& s = S();
  if (hwnd == nullptr || hwnd != s.Handle) return FALSE;
  if (!(flags & SWP_NOSIZE)) {
    if (cx < 0 || cy < 0) return FALSE;
    if (s.Window != nullptr) SDL_SetWindowSize(s.Window, cx, cy);
    s.ClientWidth = cx;
    s.ClientHeight = cy;
  }
  if (s.Window != nullptr) {
    if (!(flags & SWP_NOMOVE)) SDL_SetWindowPosition(s.Window, x, y);
    if (!(flags & SWP_NOZORDER) && insert_after == HWND_TOPMOST) SDL_SetWindowAlwaysOnTop(s.Window, SDL_TRUE);
    if (flags & SWP_SHOWWINDOW) SDL_ShowWindow(s.Window);
  }
  return TRUE;
}

namespace {
// The one desktop window and its one device context: handles that point at nothing.
char Desktop_Marker;
char Desktop_Dc_Marker;
}  // namespace

HWND GetDesktopWindow() { return reinterpret_cast<HWND>(&Desktop_Marker); }

HDC GetDC(HWND hwnd) {
  if (hwnd != GetDesktopWindow() || S().Window == nullptr) return nullptr;
  return reinterpret_cast<HDC>(&Desktop_Dc_Marker);
}

int ReleaseDC(HWND hwnd, HDC dc) {
  return hwnd == GetDesktopWindow() && dc == reinterpret_cast<HDC>(&Desktop_Dc_Marker) ? 1 : 0;
}

BOOL SetDeviceGammaRamp(HDC dc, const void* ramp) {
  WindowState& s = S();
  if (dc != reinterpret_cast<HDC>(&Desktop_Dc_Marker) || ramp == nullptr || s.Window == nullptr) return FALSE;
  std::memcpy(s.LastRamp, ramp, sizeof(s.LastRamp));
  s.HaveLastRamp = true;
  if (!s.GammaSaved &&
      SDL_GetWindowGammaRamp(s.Window, s.SavedGamma[0], s.SavedGamma[1], s.SavedGamma[2]) == 0)
    s.GammaSaved = true;
  if (SDL_SetWindowGammaRamp(s.Window, s.LastRamp[0], s.LastRamp[1], s.LastRamp[2]) != 0) return FALSE;
  s.GammaChanged = true;
  return TRUE;
}

namespace {

// A message box owns the input while it is up: from its start to its end, what the user gives to the
// window (keys, characters, the mouse) goes to the box and never reaches the program, also what the
// desktop queued for the window while its own box was up. Input given before the box keeps its place.
// A key or button held when the box came up and let go meanwhile gets its release, so that the program
// does not take it for still held.
class BoxOwnsInput {
 public:
  BoxOwnsInput() {
    WindowState& s = S();
    plat::window::Poll_Events();
    std::memcpy(KeysBefore, s.Keys, sizeof(KeysBefore));
    CursorBefore = s.Cursor;
    OuterInput = std::exchange(s.BoxInput, {});
    ++s.BoxDepth;
  }
  ~BoxOwnsInput() {
    WindowState& s = S();
    plat::window::Poll_Events();
    s.BoxInput = std::move(OuterInput);
    --s.BoxDepth;
    for (int vk = 1; vk < 256; ++vk) {
      if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) continue;  // their left and right keys stand for them
      if (!(KeysBefore[vk] & 0x80) || (s.Keys[vk] & 0x80)) continue;
      if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON) {
        Queue_Button(vk == VK_LBUTTON ? 1 : vk == VK_RBUTTON ? 2 : 3, false, s.Cursor.x, s.Cursor.y, false);
      } else {
        Queue_Key(vk, false, false, vk == VK_RCONTROL || vk == VK_RMENU);
      }
    }
    // The program learns where the mouse went, without a click.
    if (s.Cursor.x != CursorBefore.x || s.Cursor.y != CursorBefore.y)
      Append(s.Handle, WM_MOUSEMOVE, Mouse_Key_Flags(), MAKELPARAM(s.Cursor.x, s.Cursor.y));
  }
  BoxOwnsInput(const BoxOwnsInput&) = delete;
  BoxOwnsInput& operator=(const BoxOwnsInput&) = delete;

 private:
  BYTE KeysBefore[256];
  POINT CursorBefore;
  std::deque<MSG> OuterInput;
};

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// A picture brought to another size, each pixel from the nearest one.
std::vector<uint32_t> Scaled_Picture(const std::vector<uint32_t>& argb, int width, int height, int to_width, int to_height) {
  if (width == to_width && height == to_height) return argb;
  std::vector<uint32_t> out;
  if (width <= 0 || height <= 0 || to_width <= 0 || to_height <= 0) return out;
  out.resize(size_t(to_width) * size_t(to_height));
  for (int y = 0; y < to_height; ++y)
    for (int x = 0; x < to_width; ++x)
      out[size_t(y) * size_t(to_width) + size_t(x)] =
          argb[size_t(y * height / to_height) * size_t(width) + size_t(x * width / to_width)];
  return out;
}

struct SdlWindowCloser {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};

// Draws the program's pointer over a picture of the window (width by height), its corner placed from
// the mouse (x, y) and its pixels scaled as the window shows the program's picture; blended by its alpha.
void Paint_Pointer(std::vector<uint32_t>& frame, int width, int height, const plat::window::DrawnPointer& pointer,
                   int x, int y, double scale) {
  if (pointer.Width <= 0 || pointer.Height <= 0 || !(scale > 0.0)) return;
  const int left = x + int(std::lround(pointer.Left * scale)), top = y + int(std::lround(pointer.Top * scale));
  const int shown_width = std::max(1, int(std::lround(pointer.Width * scale)));
  const int shown_height = std::max(1, int(std::lround(pointer.Height * scale)));
  for (int py = std::max(top, 0); py < std::min(top + shown_height, height); ++py)
    for (int px = std::max(left, 0); px < std::min(left + shown_width, width); ++px) {
      const int sx = std::min(int((px - left) / scale), pointer.Width - 1);
      const int sy = std::min(int((py - top) / scale), pointer.Height - 1);
      const uint32_t src = pointer.Argb[size_t(sy) * size_t(pointer.Width) + size_t(sx)];
      const uint32_t a = src >> 24;
      if (a == 0) continue;
      uint32_t& dst = frame[size_t(py) * size_t(width) + size_t(px)];
      uint32_t out = 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t c = ((src >> shift & 0xFF) * a + (dst >> shift & 0xFF) * (255 - a) + 127) / 255;
        out |= c << shift;
      }
      dst = out;
    }
}

// The box drawn by the window layer, in the main window when it is shown, else in a window of its own,
// until it is answered: a click on its button (pressed and released on it), Enter, Space or Escape
// (pressed and released while it is up), or the window closed. False when it could not be drawn (no
// window can be had, no OpenGL context on it, no font).
bool Run_Drawn_Box(const char* text, const char* caption) {
  WindowState& s = S();
  plat::window::DrawnBoxPainter painter;
  if (!painter.Open()) return false;
  bool video_here = false;
  if (!s.SdlVideo && SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      DEBUG_WARN("window", "no video for the message box: %s", SDL_GetError());
      return false;
    }
    video_here = true;
  }
  struct VideoEnd {
    bool Quit;
    ~VideoEnd() {
      if (Quit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
  } video_end{video_here};

  SDL_Window* window = s.Window;
  std::unique_ptr<SDL_Window, SdlWindowCloser> own;
  if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN) != 0) {
    int width = 0, height = 0;
    painter.Measure(text, caption, 800, 600, &width, &height);
    own.reset(SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               width + 2 * plat::window::DRAWN_BOX_MARGIN, height + 2 * plat::window::DRAWN_BOX_MARGIN,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN));
    if (own == nullptr) {
      DEBUG_WARN("window", "no window for the message box: %s", SDL_GetError());
      return false;
    }
    window = own.get();
  }
  struct BoxWindowMark {
    ~BoxWindowMark() {
      S().BoxWindowId = 0;
      S().BoxWindowClosed = false;
    }
  } box_window_mark;
  s.BoxWindowId = own != nullptr ? SDL_GetWindowID(own.get()) : 0;
  s.BoxWindowClosed = false;

  std::vector<uint32_t> presented;
  int presented_width = 0, presented_height = 0;
  if (own == nullptr) plat::d3d8::Read_Presented_Picture(s.Handle, presented, presented_width, presented_height);
  plat::window::DrawnBoxSurface surface(window);
  if (!surface.Is_Open()) {
    DEBUG_WARN("window", "the message box cannot draw in the window: %s", surface.Error.c_str());
    return false;
  }
  struct SurfaceMark {
    ~SurfaceMark() { S().BoxSurface = nullptr; }
  } surface_mark;
  s.BoxSurface = &surface;
  // Over the box in the program's window, the program's own pointer at the mouse; the desktop's cursor
  // elsewhere, or where the program has none.
  plat::window::DrawnPointer pointer;
  const bool own_pointer = own == nullptr && !presented.empty() && s.PointerSource != nullptr && s.PointerSource(pointer) &&
                           pointer.Width > 0 && pointer.Height > 0 &&
                           pointer.Argb.size() == size_t(pointer.Width) * size_t(pointer.Height);
  const int cursor_shown = SDL_ShowCursor(SDL_QUERY);
  SDL_ShowCursor(own_pointer ? SDL_DISABLE : SDL_ENABLE);
  // The mouse in the window's pixels, as the box's input gives it; where it is when the box comes up.
  POINT mouse{-1, -1};
  if (own_pointer && SDL_GetMouseFocus() == window) {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    mouse = POINT{x, y};
  }
  POINT drawn_mouse = mouse;

  // Behind the box, what the window shows: the 3D device's last frame where the window shows it (fitted
  // to a full-screen window with black around, else filling it), else what the window's buffer gives back.
  std::vector<uint32_t> backdrop, frame;
  int width = 0, height = 0;
  if (own == nullptr && !presented.empty()) {
    surface.Size(&width, &height);
    int fitted_width = 0, fitted_height = 0;
    const RECT place = plat::d3d8::Fitted_Picture_Size(s.Handle, fitted_width, fitted_height)
                           ? plat::d3d8::Fitted_Picture(width, height, presented_width, presented_height)
                           : RECT{0, 0, LONG(std::max(width, 0)), LONG(std::max(height, 0))};
    const int place_width = int(place.right - place.left), place_height = int(place.bottom - place.top);
    const std::vector<uint32_t> shown =
        Scaled_Picture(presented, presented_width, presented_height, place_width, place_height);
    backdrop.assign(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), 0xFF000000u);
    if (!shown.empty())
      for (int y = 0; y < place_height; ++y)
        std::copy_n(shown.begin() + std::ptrdiff_t(size_t(y) * size_t(place_width)), place_width,
                    backdrop.begin() + std::ptrdiff_t(size_t(place.top + y) * size_t(width) + size_t(place.left)));
  } else if (own != nullptr || !surface.Read(backdrop, &width, &height)) {
    backdrop.clear();
  }
  bool pressed = false;    // the left button went down on the button while the box was up
  int key_armed = 0;       // Enter, Space or Escape went down while the box was up
  bool answered = false;
  int laid_width = -1, laid_height = -1;
  bool drawn_pressed = false;
  bool need_draw = true;
  unsigned window_events = s.WindowEvents;
  const bool closing_before = s.Closing;  // a window closed before the box came up does not answer it
  while (!answered) {
    plat::window::Poll_Events();
    for (const MSG& m : s.BoxInput) {
      const int x = GET_X_LPARAM(m.lParam), y = GET_Y_LPARAM(m.lParam);
      if (m.message >= WM_MOUSEMOVE && m.message <= WM_MOUSEWHEEL && m.message != WM_MOUSEWHEEL) mouse = POINT{x, y};
      switch (m.message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
          pressed = Inside(painter.Button, x, y);
          break;
        case WM_LBUTTONUP:
          answered = answered || (pressed && Inside(painter.Button, x, y));
          pressed = false;
          break;
        case WM_KEYDOWN:
          if ((static_cast<uint32_t>(m.lParam) & KF_REPEAT_BIT) == 0 &&
              (m.wParam == WPARAM(VK_RETURN) || m.wParam == WPARAM(VK_SPACE) || m.wParam == WPARAM(VK_ESCAPE)))
            key_armed = int(m.wParam);
          break;
        case WM_KEYUP:
          answered = answered || (key_armed != 0 && m.wParam == WPARAM(key_armed));
          break;
        default:
          break;  // the box's, and of no use to it
      }
    }
    s.BoxInput.clear();
    if ((s.Closing && !closing_before) || s.BoxWindowClosed) answered = true;
    // An exposed, moved or changed window shows the box again.
    if (s.WindowEvents != window_events) need_draw = true;
    window_events = s.WindowEvents;
    if (answered) break;
    int now_width = 0, now_height = 0;
    surface.Size(&now_width, &now_height);
    if (now_width != laid_width || now_height != laid_height) {
      laid_width = now_width;
      laid_height = now_height;
      if (backdrop.size() != size_t(std::max(now_width, 0)) * size_t(std::max(now_height, 0))) backdrop.clear();
      painter.Lay_Out(text, caption, now_width, now_height);
      need_draw = true;
    }
    if (pressed != drawn_pressed) need_draw = true;
    if (own_pointer && (mouse.x != drawn_mouse.x || mouse.y != drawn_mouse.y)) need_draw = true;
    if (need_draw) {
      painter.Paint(backdrop, pressed, frame);
      if (own_pointer && mouse.x >= 0 && frame.size() == size_t(std::max(laid_width, 0)) * size_t(std::max(laid_height, 0))) {
        // The pointer's pixels as large as the window shows the program's picture.
        int fitted_width = 0, fitted_height = 0;
        const RECT place = plat::d3d8::Fitted_Picture_Size(s.Handle, fitted_width, fitted_height)
                               ? plat::d3d8::Fitted_Picture(laid_width, laid_height, presented_width, presented_height)
                               : RECT{0, 0, LONG(laid_width), LONG(laid_height)};
        const double scale = double(place.right - place.left) / double(presented_width);
        Paint_Pointer(frame, laid_width, laid_height, pointer, int(mouse.x), int(mouse.y), scale);
      }
      surface.Show(frame, laid_width, laid_height);
      drawn_pressed = pressed;
      drawn_mouse = mouse;
      need_draw = false;
    }
    if (s.BoxTurn) {
      plat::window::DrawnBoxPlace place;
      place.Box = painter.Box;
      place.Button = painter.Button;
      place.WindowWidth = laid_width;
      place.WindowHeight = laid_height;
      place.OwnWindow = own != nullptr;
      place.Title = SDL_GetWindowTitle(window);
      place.Lines = painter.Lines;
      s.BoxTurn(place);
    } else {
      SDL_WaitEventTimeout(nullptr, 250);
    }
  }
  SDL_ShowCursor(cursor_shown);
  // The box drew over the program's picture: once it is gone, the window shows that picture again.
  if (own == nullptr) s.PictureLost = true;
  return true;
}

// The desktop's box as it was answered: SDL's result, and its error when it did not show.
struct DesktopBoxAnswer {
  int Shown = -1;
  std::string Error;
  bool Split = false;   // the box ran in a process of its own, split off from the program
  bool Closed = false;  // the program's window was closed (or the program told to end) while it waited
};

// The wait of the window's thread for the desktop's box that a helper thread asks for.
struct DesktopBoxWait {
  std::mutex Lock;
  std::condition_variable Changed;
  bool Forked = false;    // the box's process was split off
  bool Answered = false;  // the box was answered (or did not show)
  int IdPipe[2] = {-1, -1};  // a process split off gives its id through it as it begins
  pid_t Box = 0;             // the box's process, once split off (0 while unknown)
  int BoxHandle = -1;        // its process handle, which never names another process once it is gone
};

// Set on a thread while it asks for the desktop's box, and the helper thread's wait.
thread_local bool Asking_For_Desktop_Box = false;
thread_local bool Desktop_Box_Was_Split = false;
thread_local DesktopBoxWait* Asking_Desktop_Box = nullptr;
// The program's process, as the box's process finds its parent.
std::atomic<pid_t> Box_Program{0};

// On X11, SDL's box runs in a process split off from the program (fork), which copies every lock as it
// stands: a lock of the X library held by the window's thread at that moment would stay held in the box's
// process, whose first connection would wait for it for ever. So the window's thread leaves the X library
// alone until the split is made, which this hook, run in the program after every split, reports, with
// the box's process as the program can end it: the last one split off (SDL may first try a program of
// the desktop's, which ends at once where there is none).
void Desktop_Box_Forking() {
  DesktopBoxWait* wait = Asking_Desktop_Box;
  if (wait != nullptr && pipe2(wait->IdPipe, O_CLOEXEC) != 0) wait->IdPipe[0] = wait->IdPipe[1] = -1;
}

void Desktop_Box_Forked() {
  if (Asking_For_Desktop_Box) Desktop_Box_Was_Split = true;
  DesktopBoxWait* wait = Asking_Desktop_Box;
  if (wait == nullptr) return;
  pid_t box = 0;
  if (wait->IdPipe[1] >= 0) {
    close(wait->IdPipe[1]);  // so that the read below ends should no process have been split off
    pid_t id = 0;
    ssize_t got = 0;
    do got = read(wait->IdPipe[0], &id, sizeof id);
    while (got < 0 && errno == EINTR);
    if (got == ssize_t(sizeof id) && id > 0) box = id;
    close(wait->IdPipe[0]);
    wait->IdPipe[0] = wait->IdPipe[1] = -1;
  }
  // Taken before this thread returns from the split: the process cannot have been waited for yet.
  const int handle = box > 0 ? int(syscall(SYS_pidfd_open, box, 0)) : -1;
  {
    const std::lock_guard<std::mutex> lock(wait->Lock);
    wait->Forked = true;
    if (box > 0) {
      wait->Box = box;
      if (wait->BoxHandle >= 0) close(wait->BoxHandle);
      wait->BoxHandle = handle;
    }
  }
  wait->Changed.notify_all();
}

void End_Desktop_Box_Process(int status, void*) { _exit(status); }

// Run in the box's process as it begins. That process runs SDL's box and nothing of the program's. When
// its connection to the display ends (its window killed, the X server gone) the X library calls exit(),
// whose exit-time work is the program's: it would wait for the program's threads, which this process
// does not have. So exit() ends it at once, by the handler registered last, which runs first. The
// program's signal handlers set flags that nothing here reads: signals take their default action, and
// the process ends with the program.
void Desktop_Box_Process_Begins() {
  if (!Asking_For_Desktop_Box) return;
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction now {};
    if (sig == SIGKILL || sig == SIGSTOP || sigaction(sig, nullptr, &now) != 0) continue;
    if (now.sa_handler != SIG_DFL) sigaction(sig, &default_action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  pthread_sigmask(SIG_SETMASK, &none, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != Box_Program.load()) _exit(1);  // the program ended before the line above
  if (DesktopBoxWait* wait = Asking_Desktop_Box; wait != nullptr && wait->IdPipe[1] >= 0) {
    const pid_t self = getpid();
    ssize_t put = 0;
    do put = write(wait->IdPipe[1], &self, sizeof self);
    while (put < 0 && errno == EINTR);
    close(wait->IdPipe[0]);
    close(wait->IdPipe[1]);
  }
  on_exit(&End_Desktop_Box_Process, nullptr);
}

DesktopBoxAnswer Ask_Sdl_Box(const char* caption, const char* text, SDL_Window* parent) {
  static const bool hooked = [] {
    pthread_atfork(&Desktop_Box_Forking, &Desktop_Box_Forked, &Desktop_Box_Process_Begins);
    return true;
  }();
  (void)hooked;
  Box_Program.store(getpid());
  DesktopBoxAnswer answer;
  Asking_For_Desktop_Box = true;
  Desktop_Box_Was_Split = false;
  answer.Shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, parent);
  Asking_For_Desktop_Box = false;
  answer.Split = Desktop_Box_Was_Split;
  if (answer.Shown != 0) answer.Error = SDL_GetError();
  return answer;
}

// Ends the box's process, unless it has ended; false when there is none that the program knows of.
bool End_Desktop_Box(DesktopBoxWait& wait) {
  const std::lock_guard<std::mutex> lock(wait.Lock);
  if (wait.Answered) return true;
  if (wait.BoxHandle >= 0)
    return syscall(SYS_pidfd_send_signal, wait.BoxHandle, SIGKILL, nullptr, 0) == 0 || errno == ESRCH;
  return wait.Box > 0 && kill(wait.Box, SIGKILL) == 0;
}

// Asks SDL's box on a helper thread and returns once the box's process is split off or the box is
// answered: the X library is left alone on the asking thread until then (see above), and a box that shows
// without a process of its own is waited for without the window's events. `answered_event`, when not 0, is
// pushed once the box is answered, so that a wait for the window's events ends at once.
std::thread Start_Asking_Desktop_Box(DesktopBoxWait& wait, DesktopBoxAnswer& answer, const char* caption,
                                     const char* text, SDL_Window* parent, Uint32 answered_event) {
  std::thread asker([&answer, &wait, caption, text, parent, answered_event] {
    Asking_Desktop_Box = &wait;
    answer = Ask_Sdl_Box(caption, text, parent);
    Asking_Desktop_Box = nullptr;
    {
      const std::lock_guard<std::mutex> lock(wait.Lock);
      wait.Answered = true;
    }
    wait.Changed.notify_all();
    if (answered_event != 0) {
      SDL_Event wake{};
      wake.type = answered_event;
      SDL_PushEvent(&wake);
    }
    // What SDL keeps for this thread (its error text among it) goes with the thread, not SDL's threads.
    SDL_TLSCleanup();
  });
  std::unique_lock<std::mutex> lock(wait.Lock);
  wait.Changed.wait(lock, [&wait] { return wait.Forked || wait.Answered; });
  return asker;
}

// The events of the window's thread taken while a box waits where no window of the program's is shown:
// a close comes among them (SDL turns SIGTERM into one, once its events are pumped). What the user gives
// meanwhile is the box's.
void Take_Events_While_The_Box_Waits() {
  WindowState& s = S();
  if (s.SdlVideo || s.BoxWindowId != 0) {
    plat::window::Poll_Events();
    s.BoxInput.clear();
    return;
  }
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;  // no handler of SDL's: a signal takes its own action
  SDL_PumpEvents();
  SDL_Event e;
  if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0) Queue_Close();
}

// The desktop's box where there is no shown window to keep: none, a hidden or minimised one, or a box
// asked for on a thread other than the window's. It is asked on a helper thread all the same, so that a
// close of the program (the program told to end among it) while it waits ends the box's process and the
// program goes on to its end as it would without the box; the wait ends when the box's process ends,
// however it ends. The window's thread takes its events meanwhile, as the close comes among them; another
// thread sees the close that the window's thread takes.
DesktopBoxAnswer Ask_Desktop_Box_Ending_With_The_Program(const char* caption, const char* text, SDL_Window* parent,
                                                         bool window_thread) {
  DesktopBoxWait wait;
  DesktopBoxAnswer answer;
  std::thread asker = Start_Asking_Desktop_Box(wait, answer, caption, text, parent, 0);
  const unsigned closes_before = Window_Closes.load();  // a close before the box came up does not end it
  bool ended = false;
  for (;;) {
    if (window_thread) Take_Events_While_The_Box_Waits();
    if (!ended && Window_Closes.load() != closes_before) ended = End_Desktop_Box(wait);
    std::unique_lock<std::mutex> lock(wait.Lock);
    if (wait.Changed.wait_for(lock, std::chrono::milliseconds(100), [&wait] { return wait.Answered; })) break;
  }
  asker.join();
  answer.Closed = ended;
  if (wait.BoxHandle >= 0) close(wait.BoxHandle);
  return answer;
}

// SDL's box runs a loop of its own until it is answered (on X11 it waits for its process), in which the
// program's window would get none of its events: covered by the box or by another window and uncovered,
// it would keep what covered it. So the box is asked on a helper thread, while this thread keeps taking
// the window's events, and a window whose picture was lost shows it again as in any pump. What the user
// gives to the window meanwhile is the box's. The window comes back as it was: the focus that the box
// takes does not minimise a full-screen window, and once the box is answered the window is restored, in
// the full-screen state it had, raised and given the focus again. The wait ends when the box's process
// ends, however it ends; the window closed meanwhile (the program told to end among it) ends the box's
// process, so that the program goes on to its end as it would without the box.
DesktopBoxAnswer Ask_Desktop_Box_Keeping_The_Window(const char* caption, const char* text) {
  WindowState& s = S();
  SDL_Window* window = s.Window;
  const Uint32 before = window != nullptr ? SDL_GetWindowFlags(window) : 0;
  if (window == nullptr || (before & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0)
    return Ask_Desktop_Box_Ending_With_The_Program(caption, text, window, true);
  static const Uint32 answered_event = [] {
    const Uint32 type = SDL_RegisterEvents(1);
    return type != static_cast<Uint32>(-1) ? type : static_cast<Uint32>(SDL_USEREVENT);
  }();
  // What SDL's box lets go of and takes back (held keys, the captured mouse, a hidden cursor) is let go
  // of here, on the window's thread, so that the helper finds nothing to change.
  const int cursor_shown = SDL_ShowCursor(SDL_QUERY);
  SDL_ShowCursor(SDL_ENABLE);
  SDL_CaptureMouse(SDL_FALSE);
  SDL_ResetKeyboard();
  SDL_SetHintWithPriority(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0", SDL_HINT_OVERRIDE);

  DesktopBoxWait wait;
  DesktopBoxAnswer answer;
  std::thread asker = Start_Asking_Desktop_Box(wait, answer, caption, text, window, answered_event);
  const auto answered = [&wait] {
    const std::lock_guard<std::mutex> lock(wait.Lock);
    return wait.Answered;
  };
  const bool closing_before = s.Closing;  // a window closed before the box came up does not end it
  bool ended = false;
  while (!answered()) {
    plat::window::Poll_Events();
    s.BoxInput.clear();  // the box's, and of no use to it
    if (!ended && s.Closing && !closing_before) ended = End_Desktop_Box(wait);
    SDL_WaitEventTimeout(nullptr, 250);
  }
  asker.join();
  answer.Closed = ended;
  if (wait.BoxHandle >= 0) close(wait.BoxHandle);
  plat::window::Poll_Events();  // the focus the box gave back, seen while it cannot minimise the window
  SDL_ResetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS);

  const Uint32 now = SDL_GetWindowFlags(window);
  if ((now & SDL_WINDOW_MINIMIZED) != 0) SDL_RestoreWindow(window);
  const Uint32 full_screen = before & SDL_WINDOW_FULLSCREEN_DESKTOP;
  if ((now & SDL_WINDOW_FULLSCREEN_DESKTOP) != full_screen) SDL_SetWindowFullscreen(window, full_screen);
  SDL_RaiseWindow(window);
  if ((before & SDL_WINDOW_MOUSE_CAPTURE) != 0) SDL_CaptureMouse(SDL_TRUE);
  SDL_ShowCursor(cursor_shown);
  return answer;
}

}  // namespace

int MessageBoxA(HWND, const char* text, const char* caption, UINT) {
  WindowState& s = S();
  text = text != nullptr ? text : "";
  caption = caption != nullptr ? caption : "";
  // The window, its queue and its events belong to the program's main thread: a box asked for on
  // another thread (an INI file read by a worker) neither draws in the window nor takes its input.
  const bool main_thread = gettid() == getpid();
  std::optional<BoxOwnsInput> owns_input;
  if (main_thread) owns_input.emplace();
  if (s.BoxHook != nullptr) {
    s.BoxHook(text, caption);
    return IDOK;
  }
  // Texts come in the ANSI code page (the fatal error's, a script command's from a data file), in
  // UTF-8 (a folder's name as the system gives it), or both in one. The drawn box reads each character
  // as Next_Box_Character does; the desktop's box and window titles read UTF-8 only, so every box is
  // handed the text as the drawn box reads it, in UTF-8, and shows the same characters.
  const std::string text8 = plat::window::Box_Text_As_Utf8(text);
  const std::string caption8 = plat::window::Box_Text_As_Utf8(caption);
  if (Real_Display() || s.SystemBox != nullptr) {
    // Wrapped to the window, so that the box, centred over it, stays inside it.
    int width = s.Window != nullptr ? s.ClientWidth : 0, height = s.Window != nullptr ? s.ClientHeight : 0;
    if (width < 320 || height < 240) width = height = 0;  // minimised or tiny: the program's own size
    const plat::window::MessageBoxLayout layout = plat::window::Lay_Out_Message_Box(text8.c_str(), width, height);
    DesktopBoxAnswer answer;
    if (s.SystemBox != nullptr) {
      answer.Shown = s.SystemBox(caption8.c_str(), layout.Text.c_str());
      answer.Error = "refused";
    } else if (main_thread) {
      answer = Ask_Desktop_Box_Keeping_The_Window(caption8.c_str(), layout.Text.c_str());
    } else {
      answer = Ask_Desktop_Box_Ending_With_The_Program(caption8.c_str(), layout.Text.c_str(), s.Window, false);
    }
    if (answer.Shown == 0 || answer.Closed) return IDOK;
    if (answer.Split) {
      DEBUG_WARN("window",
                 "the desktop's message box ended without an answer (%s): it is drawn in the program's window",
                 answer.Error.c_str());
    } else {
      DEBUG_WARN("window", "the desktop's message box did not show (%s): it is drawn in the program's window",
                 answer.Error.c_str());
    }
  }
  // Drawn by the program itself where a user can see it, or where a scripted run answers it.
  if (main_thread && (Real_Display() || s.BoxTurn) && Run_Drawn_Box(text8.c_str(), caption8.c_str())) return IDOK;
  // Nowhere to show it: the text must still reach someone.
  std::fprintf(stderr, "%s: %s\n", caption, text);
  return IDOK;
}

// ---------------------------------------------------------------------------------------------
// plat::window

namespace plat::window {

bool Windowed_From_Command_Line(const char* command_line) {
  if (command_line == nullptr) return false;
  const char* p = command_line;
  while (*p != '\0') {
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
    if (p - start == 2 && start[0] == '-' && (start[1] == 'W' || start[1] == 'w')) return true;
  }
  return false;
}

HWND Create_Main_Window(const WindowConfig& config, WNDPROC procedure) {
  WindowState& s = S();
  if (s.Window != nullptr) {
    DEBUG_WARN("window", "the main window exists already");
    return nullptr;
  }
  if (config.Width <= 0 || config.Height <= 0) {
    DEBUG_WARN("window", "window size %d by %d refused", config.Width, config.Height);
    return nullptr;
  }
  if (!s.SdlVideo) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      DEBUG_WARN("window", "no video: %s", SDL_GetError());
      return nullptr;
    }
    s.SdlVideo = true;
  }
  Uint32 flags = SDL_WINDOW_OPENGL | (config.Hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  // Full screen covers the display in its own mode, whatever modes it offers (the 3D device fits its
  // picture to it). The window is made as large as the display and over it, as SDL reports it, also
  // where no window manager would place it.
  SDL_Rect place{int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED), config.Width, config.Height};
  if (!config.Windowed) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) place = bounds;
  }
  const char* title = config.Title != nullptr ? config.Title : "";
  SDL_Window* w = SDL_CreateWindow(title, place.x, place.y, place.w, place.h, flags);
  if (w == nullptr) {
    DEBUG_WARN("window", "window without OpenGL (%s)", SDL_GetError());
    w = SDL_CreateWindow(title, place.x, place.y, place.w, place.h, flags & ~static_cast<Uint32>(SDL_WINDOW_OPENGL));
  }
  if (w == nullptr) {
    DEBUG_WARN("window", "cannot create the window: %s", SDL_GetError());
    return nullptr;
  }
  s.Window = w;
  s.Handle = static_cast<HWND>(static_cast<void*>(w));
  s.Style = WS_CAPTION | WS_SYSMENU;
  s.ExStyle = 0;
  s.GammaSaved = s.GammaChanged = s.HaveLastRamp = false;
  s.Procedure = procedure;
  s.Queue.clear();
  s.QuitPending = false;
  s.Closing = false;
  SDL_GetWindowSize(w, &s.ClientWidth, &s.ClientHeight);
  s.Minimised = false;
  s.PictureLost = false;
  s.Foreground = (SDL_GetWindowFlags(w) & SDL_WINDOW_INPUT_FOCUS) != 0;
  s.Cursor = POINT{s.ClientWidth / 2, s.ClientHeight / 2};
  std::memset(s.Keys, 0, sizeof(s.Keys));
  const SDL_Keymod mods = SDL_GetModState();
  if (mods & KMOD_CAPS) s.Keys[VK_CAPITAL] = 0x01;
  if (mods & KMOD_NUM) s.Keys[VK_NUMLOCK] = 0x01;
  std::memcpy(s.SyncKeys, s.Keys, sizeof(s.Keys));
  return s.Handle;
}

void Close_Main_Window() {
  WindowState& s = S();
  if (s.Window != nullptr && s.GammaChanged && s.GammaSaved)
    SDL_SetWindowGammaRamp(s.Window, s.SavedGamma[0], s.SavedGamma[1], s.SavedGamma[2]);
  s.GammaSaved = s.GammaChanged = s.HaveLastRamp = false;
  if (s.Window != nullptr) SDL_DestroyWindow(s.Window);
  s.Window = nullptr;
  s.Handle = nullptr;
  s.Procedure = nullptr;
  s.Queue.clear();
  s.QuitPending = false;
  s.Closing = false;
  s.PictureLost = false;
  s.Foreground = false;
  s.Capture = nullptr;
  s.CursorCount = 0;
  s.SwapButtons = false;
  s.LastTime = 0;
  s.LastPos = 0;
  std::memset(s.Keys, 0, sizeof(s.Keys));
  std::memset(s.SyncKeys, 0, sizeof(s.SyncKeys));
  if (s.SdlVideo) {
    SDL_ShowCursor(SDL_ENABLE);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    s.SdlVideo = false;
  }
}

HWND Get_Main_Window() { return S().Handle; }

void Poll_Events() {
  if (!S().SdlVideo && S().BoxWindowId == 0) return;  // no window of ours whose events could come
  SDL_Event e;
  while (SDL_PollEvent(&e)) Translate_Event(e);
  Show_Lost_Picture();
}

void Post_Key(int vk, bool down, bool repeat, bool extended) { Queue_Key(vk & 0xFF, down, down && repeat, extended); }

void Post_Mouse_Button(int button, bool down, int x, int y, bool double_click) {
  Queue_Button(button, down, x, y, down && double_click);
}

void Post_Wheel(int steps) { Queue_Wheel(steps * WHEEL_DELTA); }

void Post_Mouse_Move(int x, int y) {
  S().Cursor = POINT{x, y};
  Append(S().Handle, WM_MOUSEMOVE, Mouse_Key_Flags(), MAKELPARAM(x, y));
}

void Post_Focus(bool active) { Queue_Focus(active); }

void Post_Close() { Queue_Close(); }

void Set_Key_State(int vk, bool down, bool toggled) {
  for (BYTE* keys : {S().Keys, S().SyncKeys}) {
    Update_Key_Table(keys, vk & 0xFF, down, false, true);
    BYTE& k = keys[vk & 0xFF];
    k = static_cast<BYTE>(toggled ? (k | 0x01) : (k & ~0x01));
  }
}

void Set_Cursor_Client(int x, int y) { S().Cursor = POINT{x, y}; }

void Set_Swap_Buttons(bool swapped) { S().SwapButtons = swapped; }
void Set_Caret_Blink_Time(UINT ms) { Caret_Blink_Ms() = ms != 0 ? ms : DEFAULT_CARET_BLINK_MS; }

void Set_Client_Size(int width, int height) {
  S().ClientWidth = width < 0 ? 0 : width;
  S().ClientHeight = height < 0 ? 0 : height;
}

void Clear_Key_State() {
  std::memset(S().Keys, 0, sizeof(S().Keys));
  std::memset(S().SyncKeys, 0, sizeof(S().SyncKeys));
}

LPARAM Key_LParam(int vk, bool down, bool repeat, bool extended, bool alt_down) {
  uint32_t l = 1u | (Scan_Code_Of(vk & 0xFF) << 16);
  if (extended) l |= KF_EXTENDED_BIT;
  if (alt_down) l |= KF_ALTDOWN_BIT;
  if (!down || repeat) l |= KF_REPEAT_BIT;
  if (!down) l |= KF_UP_BIT;
  return static_cast<LPARAM>(l);  // the 32 bits, not sign-extended
}

bool Last_Desktop_Gamma_Ramp(WORD ramp[3][256]) {
  if (!S().HaveLastRamp || ramp == nullptr) return false;
  std::memcpy(ramp, S().LastRamp, sizeof(S().LastRamp));
  return true;
}

MessageBoxHook Set_Message_Box_Hook(MessageBoxHook hook) {
  const MessageBoxHook previous = S().BoxHook;
  S().BoxHook = hook;
  return previous;
}

SystemBoxStandIn Set_System_Box_Stand_In(SystemBoxStandIn stand_in) { return std::exchange(S().SystemBox, stand_in); }

DrawnBoxTurnHook Set_Drawn_Box_Turn_Hook(DrawnBoxTurnHook hook) { return std::exchange(S().BoxTurn, std::move(hook)); }

DrawnPointerSource Set_Drawn_Pointer_Source(DrawnPointerSource source) { return std::exchange(S().PointerSource, source); }

bool Read_Drawn_Box_Window(std::vector<uint32_t>& argb, int& width, int& height) {
  width = height = 0;
  argb.clear();
  return S().BoxSurface != nullptr && S().BoxSurface->Read(argb, &width, &height);
}

}  // namespace plat::window
