#pragma once
// Typing through the window: key messages posted to a hidden window become the input layer's events,
// which the tests hand to typed fields. Strings type their letters, digits, blanks and a few marks with
// Shift where the US layout needs it; "\b" is Backspace.

#include <cctype>
#include <string>
#include <vector>

#include "tests/app/input/input_fixture.h"

class EditKeysTest : public InputFixture {
 protected:
  // Posts a press and release of the key (with Shift or Control held around it) and returns the events.
  std::vector<InputEvent> Press(int vk, bool shift = false, bool control = false) {
    if (shift) plat::window::Post_Key(VK_SHIFT, true);
    if (control) plat::window::Post_Key(VK_CONTROL, true);
    plat::window::Post_Key(vk, true);
    plat::window::Post_Key(vk, false);
    if (control) plat::window::Post_Key(VK_CONTROL, false);
    if (shift) plat::window::Post_Key(VK_SHIFT, false);
    Pump();
    return Events();
  }
  // The events of typing the text.
  std::vector<InputEvent> Type(const std::string& text) {
    std::vector<InputEvent> all;
    for (char c : text) {
      std::vector<InputEvent> e;
      if (c >= 'a' && c <= 'z') e = Press(std::toupper(static_cast<unsigned char>(c)));
      else if (c >= 'A' && c <= 'Z') e = Press(c, true);
      else if (c >= '0' && c <= '9') e = Press(c);
      else if (c == ' ') e = Press(VK_SPACE);
      else if (c == '-') e = Press(VK_OEM_MINUS);
      else if (c == '@') e = Press('2', true);
      else if (c == '!') e = Press('1', true);
      else if (c == '\b') e = Press(VK_BACK);
      else ADD_FAILURE() << "no key for " << c;
      all.insert(all.end(), e.begin(), e.end());
    }
    return all;
  }
};
