/*
 * Turns an SDL scan code into a Windows virtual key, a virtual key into a set-1 scan code, and a
 * virtual key with its modifiers into a US-layout character. The virtual key links the three
 * lookups: what the first one yields can be handed to the other two. They work on constant tables
 * and keep no state, so Num Lock, Shift, Control and Caps Lock come in as arguments and the calls
 * may come in any order. Each lookup answers 0 for a key it does not know.
 */
#include "platform/window/window_keys.h"

#include <SDL.h>

#include "platform/window/window.h"

namespace plat::window {

// Tries the runs of consecutive SDL scan codes first, then the table for the rest. A code found
// nowhere leaves k at its defaults, Vk 0 and not extended.
KeyFromScancode Key_From_Scancode(int sc, bool num_lock) {
  KeyFromScancode k;
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    k.Vk = 'A' + (sc - SDL_SCANCODE_A);
    return k;
  }
  // SDL places 0 after 9, so this run stops at 9 and the 0 key has a table row; counting on from
  // '1' would turn it into ':'.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
    k.Vk = '1' + (sc - SDL_SCANCODE_1);
    return k;
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) {
    k.Vk = VK_F1 + (sc - SDL_SCANCODE_F1);
    return k;
  }
  // Keypad digits and the decimal point: digit codes under Num Lock, else navigation keys.
  static const int kp_nav[11] = {VK_END,  VK_DOWN, VK_NEXT, VK_LEFT,   VK_CLEAR, VK_RIGHT,
                                 VK_HOME, VK_UP,   VK_PRIOR, VK_INSERT, VK_DELETE};
  // Both arrays follow SDL's keypad order, 1 to 9, then 0, then the period. Keypad 0 is index 9:
  // 0x60 with Num Lock on, VK_INSERT with it off.
  static const int kp_num[11] = {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x60, VK_DECIMAL};
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_PERIOD) {
    const int i = sc - SDL_SCANCODE_KP_1;
    // Extended stays false, which tells keypad Home from the separate Home key, whose table row
    // sets it.
    k.Vk = num_lock ? kp_num[i] : kp_nav[i];
    return k;
  }
  struct Entry {
    int Sc;
    int Vk;
    bool Ext;
  };
  // Ext tells the two Enter keys apart: both give VK_RETURN, but only the keypad's is extended.
  // Modifier keys give their left or right code here, not VK_SHIFT, VK_CONTROL or VK_MENU.
  static const Entry table[] = {
      {SDL_SCANCODE_0, '0', false},
      {SDL_SCANCODE_RETURN, VK_RETURN, false},
      {SDL_SCANCODE_ESCAPE, VK_ESCAPE, false},
      {SDL_SCANCODE_BACKSPACE, VK_BACK, false},
      {SDL_SCANCODE_TAB, VK_TAB, false},
      {SDL_SCANCODE_SPACE, VK_SPACE, false},
      {SDL_SCANCODE_MINUS, VK_OEM_MINUS, false},
      {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, false},
      {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, false},
      {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, false},
      {SDL_SCANCODE_BACKSLASH, VK_OEM_5, false},
      {SDL_SCANCODE_NONUSHASH, VK_OEM_5, false},
      {SDL_SCANCODE_SEMICOLON, VK_OEM_1, false},
      {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, false},
      {SDL_SCANCODE_GRAVE, VK_OEM_3, false},
      {SDL_SCANCODE_COMMA, VK_OEM_COMMA, false},
      {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, false},
      {SDL_SCANCODE_SLASH, VK_OEM_2, false},
      {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, false},
      {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, true},
      {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, false},
      {SDL_SCANCODE_PAUSE, VK_PAUSE, false},
      {SDL_SCANCODE_INSERT, VK_INSERT, true},
      {SDL_SCANCODE_HOME, VK_HOME, true},
      {SDL_SCANCODE_PAGEUP, VK_PRIOR, true},
      {SDL_SCANCODE_DELETE, VK_DELETE, true},
      {SDL_SCANCODE_END, VK_END, true},
      {SDL_SCANCODE_PAGEDOWN, VK_NEXT, true},
      {SDL_SCANCODE_RIGHT, VK_RIGHT, true},
      {SDL_SCANCODE_LEFT, VK_LEFT, true},
      {SDL_SCANCODE_DOWN, VK_DOWN, true},
      {SDL_SCANCODE_UP, VK_UP, true},
      {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, true},
      {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, true},
      {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, false},
      {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, false},
      {SDL_SCANCODE_KP_PLUS, VK_ADD, false},
      {SDL_SCANCODE_KP_ENTER, VK_RETURN, true},
      {SDL_SCANCODE_APPLICATION, VK_APPS, true},
      {SDL_SCANCODE_LCTRL, VK_LCONTROL, false},
      {SDL_SCANCODE_LSHIFT, VK_LSHIFT, false},
      {SDL_SCANCODE_LALT, VK_LMENU, false},
      {SDL_SCANCODE_LGUI, VK_LWIN, true},
      {SDL_SCANCODE_RCTRL, VK_RCONTROL, true},
      {SDL_SCANCODE_RSHIFT, VK_RSHIFT, false},
      {SDL_SCANCODE_RALT, VK_RMENU, true},
      {SDL_SCANCODE_RGUI, VK_RWIN, true},
  };
  for (const Entry& e : table) {
    if (e.Sc == sc) {
      k.Vk = e.Vk;
      k.Extended = e.Ext;
      return k;
    }
  }
  return k;
}

// Several keys may share a code: left and right Control both give 29 and need the extended flag to
// differ, while right Shift has its own 54. Letters must come as capitals: 'a' is 0x61, the
// virtual key of keypad 1, and would give 79.
uint32_t Scan_Code_Of(int vk) {
  // Set-1 scan codes; the keypad's digits share theirs with its navigation keys.
  static const uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (vk >= 'A' && vk <= 'Z') return letters[vk - 'A'];
  if (vk >= '1' && vk <= '9') return static_cast<uint32_t>(2 + (vk - '1'));
  if (vk == '0') return 11;
  // Only F1 to F10 are consecutive, 59 to 68; F11 and F12 are 87 and 88 and wait for the switch.
  if (vk >= VK_F1 && vk <= VK_F1 + 9) return static_cast<uint32_t>(59 + (vk - VK_F1));
  static const uint8_t numpad[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
  if (vk >= 0x60 && vk <= 0x69) return numpad[vk - 0x60];
  switch (vk) {
    case VK_ESCAPE: return 1;
    case VK_OEM_MINUS: return 12;
    case VK_OEM_PLUS: return 13;
    case VK_BACK: return 14;
    case VK_TAB: return 15;
    case VK_OEM_4: return 26;
    case VK_OEM_6: return 27;
    case VK_RETURN: return 28;
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: return 29;
    case VK_OEM_1: return 39;
    case VK_OEM_7: return 40;
    case VK_OEM_3: return 41;
    case VK_SHIFT: case VK_LSHIFT: return 42;
    case VK_OEM_5: return 43;
    case VK_OEM_COMMA: return 51;
    case VK_OEM_PERIOD: return 52;
    case VK_OEM_2: case VK_DIVIDE: return 53;
    case VK_RSHIFT: return 54;
    case VK_MULTIPLY: case VK_SNAPSHOT: return 55;
    case VK_MENU: case VK_LMENU: case VK_RMENU: return 56;
    case VK_SPACE: return 57;
    case VK_CAPITAL: return 58;
    case VK_NUMLOCK: case VK_PAUSE: return 69;
    case VK_SCROLL: return 70;
    case VK_HOME: return 71;
    case VK_UP: return 72;
    case VK_PRIOR: return 73;
    case VK_SUBTRACT: return 74;
    case VK_LEFT: return 75;
    case VK_CLEAR: return 76;
    case VK_RIGHT: return 77;
    case VK_ADD: return 78;
    case VK_END: return 79;
    case VK_DOWN: return 80;
    case VK_NEXT: return 81;
    case VK_INSERT: return 82;
    case VK_DELETE: case VK_DECIMAL: return 83;
    case VK_F1 + 10: return 87;
    case VK_F12: return 88;
    case VK_LWIN: return 91;
    case VK_RWIN: return 92;
    case VK_APPS: return 93;
    default: return 0;
  }
}

// Letters are settled first, then everything with Control down, so the code after the Control
// switch can take Control as up.
int Us_Character(int vk, bool shift, bool control, bool caps) {
  if (vk >= 'A' && vk <= 'Z') {
    // Control wins over Shift and Caps Lock: A gives 1, Z gives 26.
    if (control) return vk - 'A' + 1;
    // Shift and Caps Lock cancel out: either one alone gives the capital, both together the small
    // letter.
    return (shift != caps) ? vk : vk - 'A' + 'a';
  }
  // Returns for every remaining key, so Control with a digit or Tab makes no character instead of
  // falling through to the plain one.
  if (control) {
    switch (vk) {
      case VK_OEM_4: return 27;
      case VK_OEM_5: return 28;
      case VK_OEM_6: return 29;
      case VK_RETURN: return 10;
      case VK_BACK: return 127;
      case VK_SPACE: return ' ';
      default: return 0;
    }
  }
  // The string is indexed by the digit, from 0: Shift with '2' picks '@'. Caps Lock affects
  // letters only.
  if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : vk;
  if (vk >= 0x60 && vk <= 0x69) return '0' + (vk - 0x60);
  struct Oem {
    int Vk;
    char Plain;
    char Shifted;
  };
  static const Oem oem[] = {{VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'},  {VK_OEM_COMMA, ',', '<'},
                            {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
                            {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},     {VK_OEM_5, '\\', '|'},
                            {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'}};
  for (const Oem& o : oem)
    if (o.Vk == vk) return shift ? o.Shifted : o.Plain;
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    default: return 0;
  }
}

}  // namespace plat::window
