#pragma once
// The input layer: between the window's messages and everything that reacts to keys and the mouse.
//
// - Callbacks by window-message number: the window procedure hands every message to
//   Input_Call_Callbacks first; the newest registration for a message runs first and the result is
//   that of the oldest one called; -1 when none matched (the procedure then goes on itself).
// - One queue of input events (a ring of 255 slots holding at most 254 events; a new event is
//   dropped when it is full). A release, and every auto-repeat, carries the flags of the press that
//   started it. The kernel's pump and the focus task take events one at a time.
// - Questions about the keyboard and the mouse, answered by the handlers that Input_Init makes.
// - A key event made into a character (US layout), and a count of who wants key auto-repeat.
//
// Start-up reads "..\data\input.ini" (section "INPUT", key "SETTINGS" naming a section whose
// booleans "DIRECTX_KEYBOARD" and "DIRECTX_MOUSE" choose the placeholder handlers instead of the
// window's; "DIRECTX_JOYSTICK" has no effect). Input_Init also installs the window's pump step and
// message box as the base library's hooks; Input_Shutdown restores the ones before.
//
// Main thread only.

#include <cstdint>

#include "app/input/input_event.h"
#include "platform/window/window.h"

class InputEventQueueClass {
 public:
  static constexpr int CAPACITY = 255;

  InputEventQueueClass() = default;
  virtual ~InputEventQueueClass() = default;
  InputEventQueueClass(const InputEventQueueClass&) = delete;
  InputEventQueueClass& operator=(const InputEventQueueClass&) = delete;

  // Appends the event; false (and the event dropped) when the ring is full.
  virtual bool Add_Event(const InputEvent& event);
  // The oldest event without taking it; false and a cleared event when empty.
  bool Peek_Event(InputEvent& out) const;
  // Takes the oldest event; false and a cleared event when empty.
  bool Get_Event(InputEvent& out);
  int Get_Count() const;
  void Clear();

 private:
  InputEvent Events[CAPACITY] = {};
  int Read = 0;
  int Write = 0;
};

// The program's queue: remembers each code's press so that its release and repeats carry its flags.
class KeyStateEventQueueClass : public InputEventQueueClass {
 public:
  bool Add_Event(const InputEvent& event) override;
  // 0 when no press of the code is remembered, else 0x10000 plus the press's flags.
  uint32_t Get_Key_State(uint16_t code) const { return code < INPUT_CODE_COUNT ? KeyState[code] : 0; }

 private:
  uint32_t KeyState[INPUT_CODE_COUNT] = {};
};

class KeyboardHandlerClass {
 public:
  virtual ~KeyboardHandlerClass() = default;
  virtual void Enable() {}
  virtual void Disable() {}
  virtual bool Is_Key_Down(int /*vk*/, bool /*require_modifiers*/) { return false; }
  // Returns the previous setting.
  virtual bool Set_Key_Repeat(bool /*on*/) { return false; }
};

class MouseHandlerClass {
 public:
  virtual ~MouseHandlerClass() = default;
  virtual void Enable() {}
  virtual void Disable() {}
  virtual void Get_Position_Pixels(int& /*x*/, int& /*y*/) {}
  virtual void Get_Position(float& /*x*/, float& /*y*/) {}
  virtual void Set_Position_Pixels(int /*x*/, int /*y*/) {}
  virtual void Set_Position(float /*x*/, float /*y*/) {}
  virtual void Clamp_To_Client() {}
};

using InputCallback = int32_t (*)(UINT message, WPARAM wParam, LPARAM lParam);

void Input_Init(HWND window);
void Input_Shutdown();
bool Input_Is_Started();
HWND Input_Get_Window();
KeyStateEventQueueClass* Input_Get_Queue();

void Input_Register_Callback(UINT message, InputCallback callback);
void Input_Unregister_Callback(UINT message, InputCallback callback);
int32_t Input_Call_Callbacks(UINT message, WPARAM wParam, LPARAM lParam);
// Registered for WM_DESTROY: posts the quit message; returns -1.
int32_t Input_Quit_On_Destroy(UINT message, WPARAM wParam, LPARAM lParam);

bool Input_Peek_Event(InputEvent& out);
// Takes the oldest event (a cleared event, reported, when there is none).
void Input_Get_Event(InputEvent& out);
// The character of a press (US layout, Shift/Control/Alt from the flags only); 0 for none.
char Input_Translate_Key(const InputEvent& event);
bool Input_Set_Key_Repeat(bool on);
int Input_Get_Key_Repeat_Count();

bool Input_Is_Key_Down(int vk, bool require_modifiers = false);
float Input_Get_Mouse_X();
float Input_Get_Mouse_Y();
void Input_Get_Mouse_Position(float& x, float& y);
void Input_Set_Mouse_Position(float x, float y);
void Input_Center_Mouse();
void Input_Clamp_Mouse();
bool Input_Has_Focus();
