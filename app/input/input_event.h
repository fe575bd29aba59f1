#pragma once
// The input event: one key or mouse-button press or release, or one wheel step, as the input layer
// queues it. A key binding is an event with only the code and the flags set.

#include <cstdint>

// Codes beside the virtual-key codes (mouse buttons use theirs: 1 left, 2 right, 4 middle).
constexpr uint16_t INPUT_CODE_KEYPAD_ENTER = 256;
constexpr uint16_t INPUT_CODE_WHEEL_AWAY = 257;     // one wheel step away from the user
constexpr uint16_t INPUT_CODE_WHEEL_TOWARDS = 258;  // one wheel step towards the user
constexpr uint16_t INPUT_CODE_COUNT = 259;          // codes below this are tracked for key state

constexpr uint16_t INPUT_FLAG_SHIFT = 0x100;
constexpr uint16_t INPUT_FLAG_CONTROL = 0x200;
constexpr uint16_t INPUT_FLAG_ALT = 0x400;
constexpr uint16_t INPUT_FLAG_RELEASE = 0x1000;

struct InputEvent {
  uint16_t Code = 0;   // 0: no event
  uint16_t Flags = 0;  // INPUT_FLAG_*
  float X = 0.0f;      // mouse position as fractions of the client area (0 left/top, 1 right/bottom)
  float Y = 0.0f;
  uint32_t Time = 0;   // the window message's time
};
static_assert(sizeof(InputEvent) == 16, "key bindings and gadgets copy the event whole");
