#pragma once
// Key tables of the window layer (internal): SDL scan codes to virtual keys, virtual keys to the
// keyboard's scan codes, and the characters of a US layout.

#include <cstdint>

namespace plat::window {

struct KeyFromScancode {
  int Vk = 0;  // 0: a key the program does not know
  bool Extended = false;
};

// The virtual key of an SDL scan code; keypad keys give digits with Num Lock on and the
// navigation keys (not extended) with it off.
KeyFromScancode Key_From_Scancode(int sdl_scancode, bool num_lock);
// The keyboard scan code of a virtual key (0 when it has none).
uint32_t Scan_Code_Of(int vk);
// The character a key makes on a US layout, 0 for none. control: Control without Alt.
int Us_Character(int vk, bool shift, bool control, bool caps);

}  // namespace plat::window
