/*
 * Turns the window's mouse and keyboard messages into input events and answers direct questions
 * about the cursor and keys. The callbacks are static, so they find their handler, queue and
 * repeat setting through the file-level variables that the constructors fill before enabling the
 * callbacks. Mouse buttons and wheel steps go through Queue_Button, while Key_Callback builds its
 * event itself. Queued events carry the time and position of the message being handled; the
 * position methods ask for the cursor as it is now.
 */
#include "app/input/win32_handlers.h"

#include <initializer_list>

#include "base/report/debug_report.h"

namespace {

Win32MouseHandlerClass* Mouse = nullptr;
Win32KeyboardHandlerClass* Keyboard = nullptr;
// Copies of the active keyboard handler's queue and repeat setting, for the static Key_Callback. A
// change to the handler's own Repeat has to be repeated here, as Set_Key_Repeat does.
InputEventQueueClass* KeyboardQueue = nullptr;
bool KeyboardRepeat = true;
// Indexed by virtual-key code, so an index must be below 256; Key_Callback drops larger codes
// before it looks here.
BYTE KeyClass[256];  // 1 letters, 2 keypad navigation keys, 0 the rest
bool KeyClassBuilt = false;

void Build_Key_Class() {
  if (KeyClassBuilt) return;
  for (int i = 0; i < 256; ++i) KeyClass[i] = 0;
  for (int i = 'A'; i <= 'Z'; ++i) KeyClass[i] = 1;
  // This range is the eight codes 33 to 40: page up and down, end, home and the four arrows.
  // Insert and delete lie outside it and are added singly.
  for (int i = VK_PRIOR; i <= VK_DOWN; ++i) KeyClass[i] = 2;
  KeyClass[VK_INSERT] = 2;
  KeyClass[VK_DELETE] = 2;
  KeyClassBuilt = true;
}

// The client size; false for a client area of no width or height.
bool Client_Size(int& width, int& height) {
  // The rectangle starts zeroed, so a failed call counts as an empty client area.
  RECT r{};
  GetClientRect(Input_Get_Window(), &r);
  width = r.right - r.left;
  height = r.bottom - r.top;
  return width > 0 && height > 0;
}

// The position of the message being handled, as fractions of the client area.
void Message_Position(float& x, float& y) {
  const DWORD pos = GetMessagePos();
  // The message position is in screen coordinates, which are negative on a monitor left of or
  // above the primary one, so the halves must be extracted as signed values.
  POINT p = {GET_X_LPARAM(static_cast<LPARAM>(pos)), GET_Y_LPARAM(static_cast<LPARAM>(pos))};
  ScreenToClient(Input_Get_Window(), &p);
  int w = 0, h = 0;
  if (!Client_Size(w, h)) {
    x = y = 0.0f;
    return;
  }
  // The fraction is not clamped: a press on the window's frame or title bar can give a value below
  // 0 or above 1. With a width of 800, x 400 gives 0.5.
  x = static_cast<float>(p.x) / static_cast<float>(w);
  y = static_cast<float>(p.y) / static_cast<float>(h);
}

// GetKeyState follows the messages this thread has taken from its queue, so modifiers match the
// message being handled even when it is handled late.
bool Key_Down_Now(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

uint16_t Modifier_Flags() {
  uint16_t f = 0;
  if (Key_Down_Now(VK_SHIFT)) f |= INPUT_FLAG_SHIFT;
  if (Key_Down_Now(VK_CONTROL)) f |= INPUT_FLAG_CONTROL;
  if (Key_Down_Now(VK_MENU)) f |= INPUT_FLAG_ALT;
  return f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Mouse

Win32MouseHandlerClass::Win32MouseHandlerClass(InputEventQueueClass* queue) : Queue(queue) {
  G_ASSERT(Mouse == nullptr);
  Mouse = this;
  Enable();
  // ShowCursor changes a counter instead of setting a state, and the cursor is visible while the
  // counter is 0 or more. CursorShown records which call came last, so that Activate_App makes one
  // call per change.
  const int count = ShowCursor(FALSE);
  Debug_Say("input", "", TESS_SOURCE_NAME, __LINE__, "ShowCursor(FALSE) returned %d\n", count);
  CursorShown = false;
}

Win32MouseHandlerClass::~Win32MouseHandlerClass() {
  Disable();
  // A handler that has been replaced must not clear its successor's pointer.
  if (Mouse == this) Mouse = nullptr;
}

void Win32MouseHandlerClass::Enable() {
  if (Enabled) return;
  // The range runs from the left button press through the wheel message. Mouse movement lies just
  // below it and is not registered, so moving the mouse does not reset the wheel accumulator.
  for (UINT m = WM_LBUTTONDOWN; m <= WM_MOUSEWHEEL; ++m) Input_Register_Callback(m, &Message_Callback);
  for (UINT m = WM_NCLBUTTONDOWN; m <= WM_NCMBUTTONDBLCLK; ++m) Input_Register_Callback(m, &Message_Callback);
  Input_Register_Callback(WM_MOVE, &Move_Callback);
  Input_Register_Callback(WM_ACTIVATEAPP, &Activate_App);
  Enabled = true;
}

void Win32MouseHandlerClass::Disable() {
  if (!Enabled) return;
  for (UINT m = WM_LBUTTONDOWN; m <= WM_MOUSEWHEEL; ++m) Input_Unregister_Callback(m, &Message_Callback);
  for (UINT m = WM_NCLBUTTONDOWN; m <= WM_NCMBUTTONDBLCLK; ++m) Input_Unregister_Callback(m, &Message_Callback);
  Input_Unregister_Callback(WM_MOVE, &Move_Callback);
  Input_Unregister_Callback(WM_ACTIVATEAPP, &Activate_App);
  Enabled = false;
}

// The result may be negative or larger than the client area, since the cursor can be outside the
// window.
void Win32MouseHandlerClass::Get_Position_Pixels(int& x, int& y) {
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(Input_Get_Window(), &p);
  x = p.x;
  y = p.y;
}

void Win32MouseHandlerClass::Get_Position(float& x, float& y) {
  int px = 0, py = 0, w = 0, h = 0;
  Get_Position_Pixels(px, py);
  if (!Client_Size(w, h)) {
    x = y = 0.0f;
    return;
  }
  x = static_cast<float>(px) / static_cast<float>(w);
  y = static_cast<float>(py) / static_cast<float>(h);
}

void Win32MouseHandlerClass::Set_Position_Pixels(int x, int y) {
  POINT p = {x, y};
  ClientToScreen(Input_Get_Window(), &p);
  SetCursorPos(p.x, p.y);
}

void Win32MouseHandlerClass::Set_Position(float fx, float fy) {
  RECT r{};
  GetClientRect(Input_Get_Window(), &r);
  const int x = static_cast<int>(static_cast<float>(r.right - r.left) * fx + static_cast<float>(r.left));
  // The conversion drops the fraction: 0.5 of a height of 767 is 383.5 and gives 383.
  const int y = static_cast<int>(static_cast<float>(r.bottom - r.top) * fy + static_cast<float>(r.top));
  Set_Position_Pixels(x, y);
}

void Win32MouseHandlerClass::Clamp_To_Client() {
  RECT r{};
  GetClientRect(Input_Get_Window(), &r);
  int x = 0, y = 0;
  Get_Position_Pixels(x, y);
  bool moved = false;
  if (x < r.left) x = r.left, moved = true;
  if (x > r.right) x = r.right, moved = true;
  if (y < r.top) y = r.top, moved = true;
  if (y > r.bottom) y = r.bottom, moved = true;
  // The cursor is set only when a coordinate had to change, so a cursor already inside is left
  // alone.
  if (moved) Set_Position_Pixels(x, y);
}

// Also used for wheel steps, which have no release. Several events queued from one message share
// its time and position.
void Win32MouseHandlerClass::Queue_Button(uint16_t code, bool release) {
  InputEvent e;
  e.Code = code;
  e.Time = static_cast<uint32_t>(GetMessageTime());
  Message_Position(e.X, e.Y);
  e.Flags = Modifier_Flags();
  if (release) e.Flags |= INPUT_FLAG_RELEASE;
  if (Queue != nullptr) Queue->Add_Event(e);  // a full queue drops it
}

int32_t Win32MouseHandlerClass::Message_Callback(UINT message, WPARAM wParam, LPARAM) {
  Win32MouseHandlerClass* self = Mouse;
  if (self == nullptr) return -1;
  if (message == WM_MOUSEWHEEL) {
    // The delta is signed and may be smaller than one step of WHEEL_DELTA (120), so parts are
    // summed: three deltas of 40 make one event at the third. A delta of 300 makes two events and
    // leaves 60 for the next message.
    self->WheelAccumulator += GET_WHEEL_DELTA_WPARAM(wParam);
    while (self->WheelAccumulator >= WHEEL_DELTA) {
      self->WheelAccumulator -= WHEEL_DELTA;
      self->Queue_Button(INPUT_CODE_WHEEL_AWAY, false);
    }
    while (self->WheelAccumulator <= -WHEEL_DELTA) {
      self->WheelAccumulator += WHEEL_DELTA;
      self->Queue_Button(INPUT_CODE_WHEEL_TOWARDS, false);
    }
    return 0;
  }
  // Any other message handled here discards a partial wheel step, so it cannot add to a later
  // scroll.
  self->WheelAccumulator = 0;
  // Client and non-client button messages run in the same order: down, up, double click; left,
  // right, middle.
  int index = -1;
  if (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK) index = static_cast<int>(message - WM_LBUTTONDOWN);
  if (message >= WM_NCLBUTTONDOWN && message <= WM_NCMBUTTONDBLCLK) index = static_cast<int>(message - WM_NCLBUTTONDOWN);
  if (index < 0) return -1;
  static const uint16_t codes[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
  // For a right button release the index is 4: 4 / 3 = 1 picks the right button and 4 % 3 = 1 the
  // release.
  const uint16_t code = codes[index / 3];
  switch (index % 3) {
    case 0: self->Queue_Button(code, false); break;
    case 1: self->Queue_Button(code, true); break;
    default:  // a double click is a press and a release
      // Windows sends the double click in place of the second press, so without this event the
      // second click would have no press.
      self->Queue_Button(code, false);
      self->Queue_Button(code, true);
  }
  return 0;
}

// Nothing to update when the window moves: positions are converted with the window's current place
// each time they are needed.
int32_t Win32MouseHandlerClass::Move_Callback(UINT, WPARAM, LPARAM) { return -1; }

// A nonzero wParam means that the application is being activated. Capture then brings mouse
// messages to the window even with the cursor outside it; on deactivation the capture and the
// hidden cursor are both given up, so other programs can use the mouse.
int32_t Win32MouseHandlerClass::Activate_App(UINT, WPARAM wParam, LPARAM) {
  Win32MouseHandlerClass* self = Mouse;
  if (self == nullptr) return -1;
  if (wParam != 0) {
    Debug_Say("input", "", TESS_SOURCE_NAME, __LINE__, "Win32MouseHandlerClass: capturing mouse input.\n");
    SetCapture(Input_Get_Window());
    if (self->CursorShown) {
      const int count = ShowCursor(FALSE);
      Debug_Say("input", "", TESS_SOURCE_NAME, __LINE__, "ShowCursor(FALSE)2 returned %d\n", count);
      self->CursorShown = false;
    }
  } else {
    Debug_Say("input", "", TESS_SOURCE_NAME, __LINE__, "Win32MouseHandlerClass: releasing mouse input.\n");
    ReleaseCapture();
    if (!self->CursorShown) {
      const int count = ShowCursor(TRUE);
      Debug_Say("input", "", TESS_SOURCE_NAME, __LINE__, "ShowCursor(TRUE) returned %d\n", count);
      self->CursorShown = true;
    }
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Keyboard

Win32KeyboardHandlerClass::Win32KeyboardHandlerClass(InputEventQueueClass* queue) : Queue(queue) {
  // The class table and the file-level pointers must be ready before Enable, because Key_Callback
  // reads them.
  Build_Key_Class();
  Keyboard = this;
  KeyboardQueue = queue;
  KeyboardRepeat = Repeat;
  Enable();
}

Win32KeyboardHandlerClass::~Win32KeyboardHandlerClass() {
  Disable();
  // Only the active handler clears the shared pointers; a replaced one leaves its successor's in
  // place.
  if (Keyboard == this) {
    Keyboard = nullptr;
    KeyboardQueue = nullptr;
  }
}

void Win32KeyboardHandlerClass::Enable() {
  if (Enabled) return;
  // The system key messages are needed as well: Windows sends them instead of the plain ones for
  // keys pressed with Alt, and for F10.
  for (UINT m : {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP}) Input_Register_Callback(m, &Key_Callback);
  Enabled = true;
}

void Win32KeyboardHandlerClass::Disable() {
  if (!Enabled) return;
  for (UINT m : {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP}) Input_Unregister_Callback(m, &Key_Callback);
  Enabled = false;
}

bool Win32KeyboardHandlerClass::Is_Key_Down(int vk, bool require_modifiers) {
  // GetAsyncKeyState reports the physical buttons. With the buttons swapped in the system
  // settings, a question about the logical left button must ask for the physical right one.
  if ((vk == VK_LBUTTON || vk == VK_RBUTTON) && GetSystemMetrics(SM_SWAPBUTTON) == 1)
    vk = vk == VK_LBUTTON ? VK_RBUTTON : VK_LBUTTON;
  // The lowest bit only tells of a press since an earlier call, so it is masked out; what remains
  // says whether the key is down now.
  if ((GetAsyncKeyState(vk) & ~1) == 0) return false;
  if (require_modifiers)
    return GetAsyncKeyState(VK_SHIFT) != 0 && GetAsyncKeyState(VK_CONTROL) != 0 && GetAsyncKeyState(VK_MENU) != 0;
  return true;
}

// Returns the previous setting so that a caller can restore it. On a handler that is not the
// active one, the change stays in its own field.
bool Win32KeyboardHandlerClass::Set_Key_Repeat(bool on) {
  const bool previous = Repeat;
  Repeat = on;
  if (Keyboard == this) KeyboardRepeat = on;
  return previous;
}

// The repeat setting selects between two translations. With repeat on, auto-repeated presses are
// queued, the code stays the virtual key, and Caps Lock counts as Shift for letters. With repeat
// off, held keys give one press, Caps Lock is ignored, and keypad keys get codes of their own.
int32_t Win32KeyboardHandlerClass::Key_Callback(UINT message, WPARAM wParam, LPARAM lParam) {
  if (Keyboard == nullptr) return -1;
  const uint32_t data = static_cast<uint32_t>(lParam);
  const bool key_up = message == WM_KEYUP || message == WM_SYSKEYUP;
  if (wParam > 0xFF) {
    DEBUG_WARN("input", "key message 0x%x with virtual key 0x%lx dropped", message, static_cast<unsigned long>(wParam));
    return 0;
  }
  // The message says whether the key went up; a transition bit that disagrees is reported and the
  // message number wins.
  if (((data >> 31) & 1u) != (key_up ? 1u : 0u))
    DEBUG_WARN("input", "key message 0x%x with transition bit %u", message, (data >> 31) & 1u);
  const int vk = static_cast<int>(wParam);
  const bool repeat = KeyboardRepeat;
  // Releases are exempt because Windows marks the key as previously down on them too; without the
  // key_up test they would be lost.
  if (!repeat && !key_up && (data & KF_REPEAT_BIT) != 0) return 0;  // auto-repeat while repeat is off
  if (vk == VK_LWIN || vk == VK_RWIN) {
    Debug_Say("input", "", TESS_SOURCE_NAME, __LINE__, "Ignore (%4x, %4x)", static_cast<unsigned>(vk), data);
    return 0;
  }
  InputEvent e;
  e.Time = static_cast<uint32_t>(GetMessageTime());
  Message_Position(e.X, e.Y);
  const bool shift = Key_Down_Now(VK_SHIFT);
  const bool control = Key_Down_Now(VK_CONTROL);
  const bool alt = Key_Down_Now(VK_MENU);
  const bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0 && KeyClass[vk] == 1;
  const bool keypad = (GetKeyState(VK_NUMLOCK) & 1) != 0 && KeyClass[vk] == 2;
  const bool extended = (data & KF_EXTENDED_BIT) != 0;
  uint16_t flags = 0;
  // Caps Lock and Shift do not cancel out: a letter with both still carries the Shift flag.
  if (shift || (caps && repeat)) flags |= INPUT_FLAG_SHIFT;
  if (control) flags |= INPUT_FLAG_CONTROL;
  if (alt) flags |= INPUT_FLAG_ALT;
  if (key_up) flags |= INPUT_FLAG_RELEASE;
  uint16_t code = static_cast<uint16_t>(vk);
  if (!repeat) {
    if (extended) {
      // Windows sends the same virtual key for both Enter keys, and the extended bit marks the
      // keypad's. Code 256 lies just above the virtual-key range, so it cannot collide with
      // another key.
      if (vk == VK_RETURN) code = INPUT_CODE_KEYPAD_ENTER;
    } else {
      // With Num Lock off the keypad sends navigation keys without the extended bit, while the
      // separate navigation keys have it set. Keypad 7 arrives as VK_HOME and becomes 103, the
      // code it has with Num Lock on; the separate Home key stays 36.
      switch (vk) {
        case VK_CLEAR: code = 101; break;
        case VK_PRIOR: code = 105; break;
        case VK_NEXT: code = 99; break;
        case VK_END: code = 97; break;
        case VK_HOME: code = 103; break;
        case VK_LEFT: code = 100; break;
        case VK_UP: code = 104; break;
        case VK_RIGHT: code = 102; break;
        case VK_DOWN: code = 98; break;
        case VK_INSERT: code = 96; break;
        case VK_DELETE: code = 110; break;
        default: break;
      }
      // With Num Lock on, a keypad key sends a navigation code only while Shift is held, and
      // Windows reports Shift as up for that moment, so the flag is put back here.
      if (keypad) flags |= INPUT_FLAG_SHIFT;
    }
  }
  e.Code = code;
  e.Flags = flags;
  if (KeyboardQueue != nullptr) KeyboardQueue->Add_Event(e);
  // The S letter shows the flag as queued, including Shift added for Caps Lock or the keypad; C
  // and A show the keys themselves.
  Debug_Say("input", "", TESS_SOURCE_NAME, __LINE__, "(%4x, %4x, %4x) => (%4x %4x) :  %c%c%c%c%c%c ", message,
            static_cast<unsigned>(vk), data, code, flags, control ? 'C' : '-', alt ? 'A' : '-',
            (flags & INPUT_FLAG_SHIFT) ? 'S' : '-', caps ? 'U' : '-', keypad ? 'N' : '-', extended ? 'E' : '-');
  return 0;
}
