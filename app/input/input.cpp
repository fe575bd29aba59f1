/*
 * Joins window messages to the program's input state. Input_Init builds the queue, then the
 * keyboard and mouse handlers, and installs the hooks; Input_Shutdown takes these down again.
 * Messages reach other code through the callback list, while key events added to
 * KeyStateEventQueueClass have their flags settled before the ring stores them for
 * Input_Peek_Event and Input_Get_Event. All of this shares the one state object returned by S(),
 * whose pointers are null until Input_Init runs, which is why the query functions test them first.
 */
#include "app/input/input.h"

#include <cstring>
#include <memory>
#include <vector>

#include "Qflib/ini.h"
#include "Qflib/message_pump.h"
#include "base/report/debug_report.h"
#include "app/input/slist.h"
#include "app/input/win32_handlers.h"

// ---------------------------------------------------------------------------------------------
// Queues

bool InputEventQueueClass::Add_Event(const InputEvent& event) {
  const int next = (Write + 1) % CAPACITY;
  // One slot stays empty so that Read == Write can only mean an empty ring: with Read 0 and Write
  // 254, next is 0 and the event is refused.
  if (next == Read) return false;
  Events[Write] = event;
  Write = next;
  return true;
}

bool InputEventQueueClass::Peek_Event(InputEvent& out) const {
  if (Read == Write) {
    out = InputEvent{};
    return false;
  }
  out = Events[Read];
  return true;
}

bool InputEventQueueClass::Get_Event(InputEvent& out) {
  if (!Peek_Event(out)) return false;
  Read = (Read + 1) % CAPACITY;
  return true;
}

// Adding CAPACITY keeps the sum from going negative once Write has wrapped: Write 3 and Read 250
// give 3 - 250 + 255 = 8 events.
int InputEventQueueClass::Get_Count() const { return (Write - Read + CAPACITY) % CAPACITY; }

// Moves only the indices; presses remembered by KeyStateEventQueueClass stay remembered.
void InputEventQueueClass::Clear() { Read = Write = 0; }

// Ties a release or repeat to its press by rewriting the flags. If A is pressed with Shift and
// Shift is let go first, the release of A is still queued with INPUT_FLAG_SHIFT.
bool KeyStateEventQueueClass::Add_Event(const InputEvent& event) {
  InputEvent e = event;
  if (e.Code < INPUT_CODE_COUNT) {
    uint32_t& state = KeyState[e.Code];
    const bool release = (e.Flags & INPUT_FLAG_RELEASE) != 0;
    // Bit 0x10000 marks a held code, which tells a press without flags (0x10000) from no press
    // (0). A release with no remembered press passes unchanged.
    if ((state & 0x10000) == 0) {
      if (!release) state = 0x10000u | e.Flags;
    } else if (release) {
      e.Flags = static_cast<uint16_t>((state & 0xFFFF) | INPUT_FLAG_RELEASE);
      state = 0;
    } else {
      e.Flags = static_cast<uint16_t>(state & 0xFFFF);  // an auto-repeat keeps its press's flags
    }
  }
  // The key state is already updated here, so a release dropped by a full ring still ends its
  // press.
  return InputEventQueueClass::Add_Event(e);
}

// ---------------------------------------------------------------------------------------------
// Module state

namespace {

struct CallbackEntry {
  UINT Message;
  InputCallback Callback;
};

struct InputState {
  bool Started = false;
  HWND Window = nullptr;
  std::unique_ptr<KeyStateEventQueueClass> Queue;
  std::unique_ptr<KeyboardHandlerClass> Keyboard;
  std::unique_ptr<MouseHandlerClass> Mouse;
  SListClass<CallbackEntry> Callbacks;  // newest first
  int KeyRepeatCount = 0;
  PumpMessagesHook PreviousPump = nullptr;
  INIMessageBoxHookType PreviousBox = nullptr;
};

InputState& S() {
  static InputState state;
  return state;
}

// One step of the message loop for the base library: everything waiting, up to the quit message,
// which stays pending for whoever runs the main loop.
void Pump_Window_Messages() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // PM_REMOVE has taken the message off the queue, so it is posted again with the same exit
      // code. Returning at once keeps this loop from fetching it again without end.
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

void Window_Message_Box(const char* text, const char* caption) {
  MessageBoxA(S().Window, text, caption, MB_OK | MB_ICONERROR);
}

}  // namespace

void Input_Init(HWND window) {
  InputState& s = S();
  if (s.Started) {
    DEBUG_WARN("input", "Input_Init while started; the input layer starts again");
    // Without this, the hooks saved further down would be this layer's own, and the ones installed
    // before it would be lost.
    Input_Shutdown();
  }
  INIClass ini("..\\data\\input.ini");
  char settings[260] = "";
  ini.Get_String("INPUT", "SETTINGS", "", settings, sizeof(settings));
  if (settings[0] != '\0' && ini.Find_Section(settings) == nullptr)
    DEBUG_WARN("input", "input.ini: settings section [%s] is missing; the window's handlers are used", settings);

  s.Window = window;
  // Made before the handlers, because the window's handlers are given its raw pointer.
  s.Queue = std::make_unique<KeyStateEventQueueClass>();
  while (CallbackEntry* e = s.Callbacks.Remove_Head()) delete e;
  if (ini.Get_Bool(settings, "DIRECTX_KEYBOARD", false))
    s.Keyboard = std::make_unique<KeyboardHandlerClass>();
  else
    s.Keyboard = std::make_unique<Win32KeyboardHandlerClass>(s.Queue.get());
  if (ini.Get_Bool(settings, "DIRECTX_MOUSE", false))
    s.Mouse = std::make_unique<MouseHandlerClass>();
  else
    s.Mouse = std::make_unique<Win32MouseHandlerClass>(s.Queue.get());
  (void)ini.Get_Bool(settings, "DIRECTX_JOYSTICK", false);  // read, no effect

  // Must come after the callback list is emptied above. That step drops whatever was registered
  // earlier, so other code has to register after Input_Init.
  Input_Register_Callback(WM_DESTROY, &Input_Quit_On_Destroy);
  // The layer counts as the first user of key repeat. A later on call makes 2, and its matching
  // off call returns to 1 and leaves repeat running.
  s.KeyRepeatCount = 1;
  s.Keyboard->Set_Key_Repeat(true);
  s.PreviousPump = Set_Pump_Messages_Hook(&Pump_Window_Messages);
  s.PreviousBox = Set_INI_Message_Box_Hook(&Window_Message_Box);
  s.Started = true;
}

void Input_Shutdown() {
  InputState& s = S();
  if (!s.Started) return;
  Input_Unregister_Callback(WM_DESTROY, &Input_Quit_On_Destroy);
  // The handlers go before the queue, since they may hold a raw pointer to it.
  s.Keyboard.reset();
  s.Mouse.reset();
  s.Queue.reset();
  Set_Pump_Messages_Hook(s.PreviousPump);
  Set_INI_Message_Box_Hook(s.PreviousBox);
  s.Window = nullptr;
  s.KeyRepeatCount = 0;
  s.Started = false;
}

bool Input_Is_Started() { return S().Started; }
HWND Input_Get_Window() { return S().Window; }
KeyStateEventQueueClass* Input_Get_Queue() { return S().Queue.get(); }

void Input_Register_Callback(UINT message, InputCallback callback) {
  if (callback == nullptr) return;
  S().Callbacks.Add_Head(new CallbackEntry{message, callback});
}

// Removes one entry per call, the newest match, so a callback registered twice must be
// unregistered twice.
void Input_Unregister_Callback(UINT message, InputCallback callback) {
  auto& list = S().Callbacks;
  for (SListNodeStruct* n = list.First_Node(); n != nullptr; n = n->Next) {
    CallbackEntry* e = SListClass<CallbackEntry>::Item_Of(n);
    if (e->Message == message && e->Callback == callback) {
      list.Remove(e);
      delete e;
      return;
    }
  }
}

int32_t Input_Call_Callbacks(UINT message, WPARAM wParam, LPARAM lParam) {
  // A callback may register or unregister others while it runs: call those of this moment.
  InputCallback matching[16];
  // Allocates only past 16 matches: with 18, the array holds the newest 16 and this holds the last
  // 2, which keeps the calling order.
  std::vector<InputCallback> more;
  int n = 0;
  for (SListNodeStruct* node = S().Callbacks.First_Node(); node != nullptr; node = node->Next) {
    const CallbackEntry* e = SListClass<CallbackEntry>::Item_Of(node);
    if (e->Message != message) continue;
    if (n < 16)
      matching[n++] = e->Callback;
    else
      more.push_back(e->Callback);
  }
  // Each call overwrites the result, so answers of 0 from the newest callback and -1 from the
  // oldest give -1. A callback unregistered during this pass is still called if it was copied
  // above.
  int32_t result = -1;
  for (int i = 0; i < n; ++i) result = matching[i](message, wParam, lParam);
  for (InputCallback cb : more) result = cb(message, wParam, lParam);
  return result;
}

// The -1 reads the same as no match, so the window procedure carries on with its own handling of
// the message.
int32_t Input_Quit_On_Destroy(UINT, WPARAM, LPARAM) {
  PostQuitMessage(0);
  return -1;
}

bool Input_Peek_Event(InputEvent& out) {
  if (S().Queue == nullptr) {
    out = InputEvent{};
    return false;
  }
  return S().Queue->Peek_Event(out);
}

void Input_Get_Event(InputEvent& out) {
  if (S().Queue == nullptr || !S().Queue->Get_Event(out)) {
    DEBUG_WARN("input", "Input_Get_Event with no event waiting");
    // Get_Event has already cleared the output of an empty queue; this also covers the case of no
    // queue at all.
    out = InputEvent{};
  }
}

char Input_Translate_Key(const InputEvent& event) {
  if (event.Flags & INPUT_FLAG_RELEASE) return 0;
  BYTE state[256] = {};
  // The high bit marks a key as down in the array ToAscii reads. Building the array from the event
  // gives the character meant at the press, whatever keys are held by now.
  if (event.Flags & INPUT_FLAG_SHIFT) state[VK_SHIFT] = 0x80;
  if (event.Flags & INPUT_FLAG_CONTROL) state[VK_CONTROL] = 0x80;
  if (event.Flags & INPUT_FLAG_ALT) state[VK_MENU] = 0x80;
  const UINT vk = event.Code & 0xFF;
  WORD out = 0;
  // ToAscii returns 1 for exactly one character. No translation, a dead key or a pair of
  // characters all end as 0.
  if (ToAscii(vk, MapVirtualKeyA(vk, 0), state, &out, 0) != 1) return 0;
  return static_cast<char>(out);
}

// Counts users, so calls must come in on and off pairs. The result is the handler's previous
// setting, except for the early false returns.
bool Input_Set_Key_Repeat(bool on) {
  InputState& s = S();
  if (s.Keyboard == nullptr) return false;
  if (on) {
    ++s.KeyRepeatCount;
    return s.Keyboard->Set_Key_Repeat(true);
  }
  --s.KeyRepeatCount;
  if (s.KeyRepeatCount > 0) return false;  // another user still wants it
  FAIL_IF(s.KeyRepeatCount < 0);
  s.KeyRepeatCount = 0;
  return s.Keyboard->Set_Key_Repeat(false);
}

int Input_Get_Key_Repeat_Count() { return S().KeyRepeatCount; }

bool Input_Is_Key_Down(int vk, bool require_modifiers) {
  return S().Keyboard != nullptr && S().Keyboard->Is_Key_Down(vk, require_modifiers);
}

void Input_Get_Mouse_Position(float& x, float& y) {
  x = 0.0f;  // the placeholder mouse leaves them as they are
  y = 0.0f;
  if (S().Mouse != nullptr) S().Mouse->Get_Position(x, y);
}

float Input_Get_Mouse_X() {
  float x, y;
  Input_Get_Mouse_Position(x, y);
  return x;
}

float Input_Get_Mouse_Y() {
  float x, y;
  Input_Get_Mouse_Position(x, y);
  return y;
}

void Input_Set_Mouse_Position(float x, float y) {
  if (S().Mouse != nullptr) S().Mouse->Set_Position(x, y);
}

void Input_Center_Mouse() { Input_Set_Mouse_Position(0.5f, 0.5f); }

void Input_Clamp_Mouse() {
  // Clamping only with the focus leaves the pointer free while another window is in front.
  if (Input_Has_Focus() && S().Mouse != nullptr) S().Mouse->Clamp_To_Client();
}

// The null test matters: GetForegroundWindow can itself return null, which would otherwise equal
// an unset window.
bool Input_Has_Focus() { return S().Window != nullptr && GetForegroundWindow() == S().Window; }
