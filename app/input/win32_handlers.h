#pragma once
// The keyboard and mouse handlers of the window: they listen to the window's messages through the
// input layer's callbacks and queue input events, and answer where the mouse is and whether a key
// is down. Positions are relative to the client area of the input layer's window; a client area of
// no width or height (a minimised window) gives position 0 instead of a division by zero.

#include "app/input/input.h"

class Win32MouseHandlerClass : public MouseHandlerClass {
 public:
  // One at a time: a second one is reported and replaces the first as the instance.
  explicit Win32MouseHandlerClass(InputEventQueueClass* queue);
  ~Win32MouseHandlerClass() override;

  void Enable() override;
  void Disable() override;
  void Get_Position_Pixels(int& x, int& y) override;
  void Get_Position(float& x, float& y) override;
  void Set_Position_Pixels(int x, int y) override;
  void Set_Position(float x, float y) override;
  void Clamp_To_Client() override;

  static int32_t Message_Callback(UINT message, WPARAM wParam, LPARAM lParam);
  static int32_t Activate_App(UINT message, WPARAM wParam, LPARAM lParam);
  static int32_t Move_Callback(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Queue_Button(uint16_t code, bool release);

  InputEventQueueClass* Queue;
  bool CursorShown = false;
  int32_t WheelAccumulator = 0;
  bool Enabled = false;
};

class Win32KeyboardHandlerClass : public KeyboardHandlerClass {
 public:
  explicit Win32KeyboardHandlerClass(InputEventQueueClass* queue);
  ~Win32KeyboardHandlerClass() override;

  void Enable() override;
  void Disable() override;
  bool Is_Key_Down(int vk, bool require_modifiers) override;
  bool Set_Key_Repeat(bool on) override;

  static int32_t Key_Callback(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  [[maybe_unused]] InputEventQueueClass* Queue;  // the key callback is static and reaches the queue itself
  bool Repeat = true;
  bool Enabled = false;
};
