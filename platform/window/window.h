#pragma once
// The program's main window and its Windows-style message queue, on Linux.
//
// This header is the whole contract between the program and its window. Nothing here includes SDL.
// One main window at a time: an SDL window of 800 by 600, or full screen, created with OpenGL so that
// the 3D device draws into it (its HWND is what plat::d3d8::Window_Handle_From_SDL makes of the SDL
// window). Full screen, the window covers the display in the display's own mode and a full-screen 3D
// device shows its picture fitted to it (presented_picture.h); the program's client area is then that
// picture: GetClientRect gives its size, and mouse positions, the cursor and its warping are in its
// pixels, wherever it lies in the window. Window events become Windows messages in one queue on the main thread:
//   focus gained / lost     WM_ACTIVATEAPP, wParam 1 / 0
//   key down / up           WM_KEYDOWN / WM_KEYUP (WM_SYSKEYDOWN / WM_SYSKEYUP while Alt is down
//                           and for Alt and F10), wParam the virtual-key code, lParam: repeat count
//                           1 (bits 0-15), scan code (16-23), extended key (24), Alt down (29,
//                           system keys), previous state down (30: a repeat, or any key-up),
//                           key-up (31). Keypad keys give the digit codes with Num Lock on and the
//                           navigation codes (not extended) with it off; the separate navigation
//                           keys, right Ctrl and Alt, keypad Enter and "/" are extended.
//   mouse move, buttons     WM_MOUSEMOVE, WM_xBUTTONDOWN/UP/DBLCLK: wParam MK_ flags, lParam the
//                           client position (x low word, y high word, signed; while a box owns
//                           the input, the position in the window it is drawn in)
//   wheel                   WM_MOUSEWHEEL: high word of wParam +120 a step away from the user,
//                           -120 a step towards; lParam the screen position
//   close                   WM_DESTROY, then WM_QUIT (GetMessageA returns 0)
//   uncovered, shown,       no message: the pump shows the 3D device's last presented frame in the
//   restored, resized       window again at once (a screen that stands still draws no frame that
//                           would), and so does the end of a box drawn in the window; a drawn box
//                           that is up shows itself again
// Every message carries its time (timeGetTime, the manual clock in tests) and the cursor's screen
// position. TranslateMessage adds WM_CHAR (US layout) after a key-down, ahead of later messages.
// Key state: GetAsyncKeyState follows the keys and buttons as their events arrive; GetKeyState as of
// the last message taken from the queue (so a handler sees the state its message was made in).
//
// Headless use: with SDL_VIDEODRIVER=offscreen the window exists but shows nothing. Tests drive the
// program by posting messages (PostMessageA, plat::window::Post_Key, Post_Mouse_Button...) and by
// setting key state and cursor directly. Message boxes go to the installed hook, else to SDL's
// box when a real display is up; when that box cannot be shown, the box is drawn in the program's
// window (see MessageBoxA). Without a display a user sees, a box goes to standard error unless a
// scripted run answers the drawn box (Set_Drawn_Box_Turn_Hook); boxes never wait in tests.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/win_types.h"

typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef int16_t SHORT;
typedef LRESULT (*WNDPROC)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

// Message numbers.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_USER = 0x0400;
constexpr int WHEEL_DELTA = 120;

// Mouse-message key flags (wParam).
constexpr WPARAM MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008,
                 MK_MBUTTON = 0x0010;

// Virtual-key codes used by name; letters and digits are their capital ASCII codes.
constexpr int VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04, VK_BACK = 0x08, VK_TAB = 0x09,
              VK_CLEAR = 0x0C, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
              VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21,
              VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
              VK_DOWN = 0x28, VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_LWIN = 0x5B,
              VK_RWIN = 0x5C, VK_APPS = 0x5D, VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B,
              VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F10 = 0x79,
              VK_F12 = 0x7B, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91, VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1,
              VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5, VK_OEM_1 = 0xBA,
              VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE,
              VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD,
              VK_OEM_7 = 0xDE;

// Key-message lParam bits.
constexpr uint32_t KF_EXTENDED_BIT = 1u << 24, KF_ALTDOWN_BIT = 1u << 29, KF_REPEAT_BIT = 1u << 30,
                   KF_UP_BIT = 1u << 31;

constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_SWAPBUTTON = 23;
constexpr UINT PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001;
constexpr UINT MB_OK = 0x0000, MB_ICONERROR = 0x0010;
constexpr int IDOK = 1;

constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr SHORT GET_X_LPARAM(LPARAM v) { return static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(v))); }
constexpr SHORT GET_Y_LPARAM(LPARAM v) { return static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(v))); }
constexpr SHORT GET_WHEEL_DELTA_WPARAM(WPARAM v) { return static_cast<SHORT>(HIWORD(v)); }
constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>((static_cast<uint32_t>(hi & 0xFFFF) << 16) | static_cast<uint32_t>(lo & 0xFFFF));
}

// ---------------------------------------------------------------------------------------------
// The message queue (as on Windows; hwnd arguments name the main window or are null for any).
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);  // true when a message waits (first/last 0: any); PM_REMOVE takes it
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT first, UINT last);  // takes the next message (waits for one); 0 for WM_QUIT
BOOL TranslateMessage(const MSG* msg);         // a key-down that makes a character queues WM_CHAR / WM_SYSCHAR next
LRESULT DispatchMessageA(const MSG* msg);      // calls the window procedure; 0 when the message has no window
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);  // appends a message (time and cursor now)
void PostQuitMessage(int exit_code);           // WM_QUIT once the queue is otherwise empty (posting twice gives one)
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);  // default handling: 0
LONG GetMessageTime();                          // time of the last message taken by GetMessageA/PeekMessageA(PM_REMOVE)
DWORD GetMessagePos();                          // its cursor position in screen pixels: x low word, y high word
BOOL DestroyWindow(HWND hwnd);                  // sends WM_DESTROY to the procedure, then closes the window

// Keyboard.
SHORT GetKeyState(int vk);       // as of the last message taken: bit 15 down; bit 0 toggled (Caps Lock, Num Lock, Scroll Lock)
SHORT GetAsyncKeyState(int vk);  // bit 15: down now
int ToAscii(UINT vk, UINT scan, const BYTE* key_state, WORD* out, UINT flags);  // US layout from the state's Shift, Control, Caps bits; 1 when one character was made, else 0
UINT MapVirtualKeyA(UINT code, UINT map_type);  // type 0: virtual key to scan code; 1: scan code to virtual key; 0 when none

// Mouse and cursor.
BOOL GetCursorPos(POINT* pt);             // screen pixels
BOOL SetCursorPos(int x, int y);          // screen pixels; warps the pointer when the window has the focus
BOOL ScreenToClient(HWND hwnd, POINT* pt);
BOOL ClientToScreen(HWND hwnd, POINT* pt);
BOOL GetClientRect(HWND hwnd, RECT* rect);  // (0, 0, width, height); a fitted picture's size; a minimised window gives 0 by 0
HWND GetForegroundWindow();               // the main window while it has the input focus, else null
HWND SetCapture(HWND hwnd);               // grabs the pointer for the window; returns the previous capture
BOOL ReleaseCapture();
HWND GetCapture();
int ShowCursor(BOOL show);                // display counter as on Windows: visible while >= 0
int GetSystemMetrics(int index);          // screen size; SM_SWAPBUTTON (Set_Swap_Buttons)
UINT GetCaretBlinkTime();                 // milliseconds between caret blinks (530 unless Set_Caret_Blink_Time)

// Message boxes: never wait in tests (see the header comment). The text and caption may hold ANSI
// (Windows-1252) and UTF-8 characters, also both in one: the box drawn by the window layer reads them
// as Next_Box_Character does (message_box_layout.h), and SDL's box and the title of a box's own window
// get them in UTF-8 as read so, so that every box shows the same characters. SDL's box gets the text
// wrapped to fit the window (message_box_layout.h); the hook and standard error get it as given. When
// SDL's box does not show (a display without the fonts its box needs, say), the window layer draws the
// box itself: over the program's window, darkened, the caption, the text wrapped to the window and an
// OK button, answered by a click on the button, Enter, Space or Escape, or by closing the window (which
// then closes as asked). Without a shown main window it is drawn in a window of its own. It is drawn
// through an OpenGL context of its own, so that a 3D device drawing into the window, also one in the
// middle of a frame, finds its context and state as it left them. Returns IDOK.
// The desktop's box (SDL's) is asked on a helper thread while the calling thread keeps taking the main
// window's events, so that the window shows its picture again when it is uncovered or the box is dragged
// over it; the focus the box takes does not minimise a full-screen window, and once it is answered the
// window is as it was: restored, in the full-screen state it had, raised, with the focus.
// A box owns the input while it is up, whichever shows it: what the user gives to the window meanwhile
// (keys, characters, the mouse) is the box's and never reaches the program; a key or button held when
// the box came up and let go meanwhile gets its release, and a mouse that moved its last position.
int MessageBoxA(HWND hwnd, const char* text, const char* caption, UINT type);

// Window style and placement. The main window starts with the style of its creation, WS_CAPTION |
// WS_SYSMENU. A style with the whole of WS_CAPTION gives the window its desktop frame; any other
// (WS_POPUP among them) a bare one. The frame is drawn by the desktop outside the window's area, so
// AdjustWindowRectEx leaves a rectangle as it is and the window's size is its client size.
struct HMENU__;
typedef HMENU__* HMENU;
struct HDC__;
typedef HDC__* HDC;
constexpr int GWL_STYLE = -16, GWL_EXSTYLE = -20;
constexpr DWORD WS_POPUP = 0x80000000u, WS_CHILD = 0x40000000u, WS_CLIPCHILDREN = 0x02000000u,
                WS_CAPTION = 0x00C00000u, WS_SYSMENU = 0x00080000u, WS_MINIMIZEBOX = 0x00020000u;
constexpr UINT SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_SHOWWINDOW = 0x0040,
               SWP_NOCOPYBITS = 0x0100;
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t{-1});
LONG GetWindowLongA(HWND hwnd, int index);              // GWL_STYLE or GWL_EXSTYLE of the main window; 0 otherwise
LONG SetWindowLongA(HWND hwnd, int index, LONG value);  // sets it and returns the one before (0 for other windows)
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD ex_style);
HMENU GetMenu(HWND hwnd);                               // null: the program's windows have no menus
// Moves (unless SWP_NOMOVE; screen pixels) and sizes (unless SWP_NOSIZE) the main window, keeps it above
// other windows after HWND_TOPMOST, shows it with SWP_SHOWWINDOW. FALSE for any other window.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);

// The desktop's device context, for its gamma ramp: the display the main window is on. GetDC of the
// desktop window gives null without a main window. The ramp (red, green, blue, 256 entries each) goes
// through SDL; the display's own ramp comes back when the main window closes.
HWND GetDesktopWindow();
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
BOOL SetDeviceGammaRamp(HDC dc, const void* ramp);      // FALSE when the display refuses it

namespace plat::window {

struct WindowConfig {
  int Width = 800;
  int Height = 600;
  bool Windowed = false;  // "-W"; full screen, the window is the display's size
  const char* Title = "Tessival";
  bool Hidden = false;    // create without showing (scripted runs)
};

// True when the command line holds "-W" (any case).
bool Windowed_From_Command_Line(const char* command_line);

// Creates the main window (one at a time; null when SDL's video or the window fails, reported) and
// the message queue. The procedure receives every dispatched message.
HWND Create_Main_Window(const WindowConfig& config, WNDPROC procedure);
// Destroys the window without messages and empties the queue (quit pending cleared too).
void Close_Main_Window();
HWND Get_Main_Window();

// Test and scripting API: messages and state as the window would make them.
void Post_Key(int vk, bool down, bool repeat = false, bool extended = false);  // key message with the lParam bits; updates key state
void Post_Mouse_Button(int button, bool down, int x, int y, bool double_click = false);  // button 1 left, 2 right, 3 middle; client pixels
void Post_Wheel(int steps);                  // WM_MOUSEWHEEL of steps * 120
void Post_Mouse_Move(int x, int y);           // client pixels; moves the cursor
void Post_Focus(bool active);                 // WM_ACTIVATEAPP; sets the foreground state
void Post_Close();                            // as the user closing the window: WM_DESTROY, then WM_QUIT
void Set_Key_State(int vk, bool down, bool toggled = false);  // both the current and the message-time state
void Set_Cursor_Client(int x, int y);         // places the cursor without a message
void Set_Swap_Buttons(bool swapped);
void Set_Caret_Blink_Time(UINT ms);           // 0 restores the default of 530
void Set_Client_Size(int width, int height);  // as a resize (0 by 0 as a minimised window)
void Clear_Key_State();
// lParam of a key message as the window makes it for that key and transition.
LPARAM Key_LParam(int vk, bool down, bool repeat, bool extended, bool alt_down);
// Pumps SDL's events into the queue now (PeekMessageA does it too).
void Poll_Events();

// The ramp last handed to SetDeviceGammaRamp since the main window was created (red, green, blue);
// false when none was.
bool Last_Desktop_Gamma_Ramp(WORD ramp[3][256]);

using MessageBoxHook = void (*)(const char* text, const char* caption);
// Takes every message box (null: SDL's box or standard error); returns the previous hook. Input given
// while the hook runs is the box's, as while any box is up.
MessageBoxHook Set_Message_Box_Hook(MessageBoxHook hook);

// Stands in for SDL's box (tests: a box that fails, or one the desktop showed while input piled up),
// handed what SDL's box is handed: returns 0 when the box was shown and answered, else negative.
// Null: SDL's own, tried only on a real display. Returns the previous one.
using SystemBoxStandIn = int (*)(const char* caption, const char* text);
SystemBoxStandIn Set_System_Box_Stand_In(SystemBoxStandIn stand_in);

// A box drawn by the window layer, as a scripted run sees it: where it lies in the window it is drawn
// in (pixels of that window), where its button is, and its text's lines as drawn.
struct DrawnBoxPlace {
  RECT Box{};
  RECT Button{};
  int WindowWidth = 0;
  int WindowHeight = 0;
  bool OwnWindow = false;  // drawn in a window of its own: no main window was shown
  std::string Title;       // the title the desktop has for the window it is drawn in (UTF-8)
  std::vector<std::string> Lines;
};
using DrawnBoxTurnHook = std::function<void(const DrawnBoxPlace& place)>;
// Called on every turn of a drawn box's wait, once the box is in the window: a scripted run posts its
// clicks and keys there (they go to the box, as a user's would) and reads the window's picture. With
// it set, a box is drawn also where no user could see it (offscreen), and no turn waits for events.
// Returns the previous hook.
DrawnBoxTurnHook Set_Drawn_Box_Turn_Hook(DrawnBoxTurnHook hook);
// While a drawn box is up: the picture its window shows (0xAARRGGBB, top row first); false otherwise.
bool Read_Drawn_Box_Window(std::vector<uint32_t>& argb, int& width, int& height);

// The pointer that the program draws, which a box drawn in the program's window draws over itself at
// the mouse while it waits (the program's frames stand still meanwhile). The picture is in pixels of
// the program's picture (the 3D device's back buffer), 0xAARRGGBB, top row first; Left and Top place
// its corner from the mouse (the hot spot, negated).
struct DrawnPointer {
  std::vector<uint32_t> Argb;
  int Width = 0, Height = 0;
  int Left = 0, Top = 0;
};
// Gives the program's pointer as it stands; false when none shows. Without a source, or without a
// pointer, the desktop's own cursor shows over the box. Returns the previous source.
using DrawnPointerSource = bool (*)(DrawnPointer& pointer);
DrawnPointerSource Set_Drawn_Pointer_Source(DrawnPointerSource source);

}  // namespace plat::window
