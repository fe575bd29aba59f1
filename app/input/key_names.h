#pragma once
// The names of the keys as key-binding files write them ("Space", "Keypad Enter", "F1") and their
// key codes, both ways. Names are case-sensitive. Several names share a code; a code's name is the
// one its display uses ("R Shift" for 16, "Keypad 1" for 97). The table is built on first use and
// never changes afterwards.

#include <cstdint>

class StringClass;

// One key with its modifiers as an input event reports them (INPUT_FLAG_SHIFT, _CONTROL, _ALT).
struct KeyBinding {
  uint16_t Code = 0;  // 0: no key
  uint16_t Flags = 0;
};

// The code of the exact name; 0 for a name not in the table (or null, or empty).
uint16_t Get_Key_Code(const char* name);
// The name of the code; "" for a code that has none.
const char* Get_Key_Name(uint16_t code);
// "Ctrl-", "Alt-", "Shift-" (in this order, for the flags set) and the key's name, into text.
void Get_Key_Text(const KeyBinding& binding, StringClass& text);
