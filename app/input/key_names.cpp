/*
 * Maps key names to key codes and back through two hash maps that one run of Build fills. Each
 * lookup reaches them through Table(), which builds them on the first call; afterwards they are
 * only read, so lookups need no lock. The order of the Add calls is part of the data, since it
 * decides which name a shared code is shown with. Get_Key_Text puts the modifier prefixes in front
 * of the name that Get_Key_Name finds.
 */
#include "app/input/key_names.h"

#include <mutex>
#include <string>
#include <unordered_map>

#include "Qflib/wwstring.h"
#include "app/input/input_event.h"

namespace {

// Codes holds each spelling, Names one per code, so a round trip can change the spelling: "Ext
// End" gives 97, and 97 gives "Keypad 1".
struct KeyNameTable {
  std::unordered_map<std::string, uint16_t> Codes;
  std::unordered_map<uint16_t, std::string> Names;

  void Add(uint16_t code, const char* name) {
    Codes[name] = code;
    Names[code] = name;  // the last name added for a code is its display name
  }

  // In this order: where names share a code, the later one names it.
  void Build() {
    Codes.clear();
    Names.clear();
    static const char* const digits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    static const char* const keypad[10] = {"Keypad 0", "Keypad 1", "Keypad 2", "Keypad 3", "Keypad 4",
                                           "Keypad 5", "Keypad 6", "Keypad 7", "Keypad 8", "Keypad 9"};
    // Gives code 0 a visible name, so an empty binding is shown as a space rather than as no text.
    Add(0, " ");
    for (int i = 0; i < 10; ++i) Add(static_cast<uint16_t>(48 + i), digits[i]);
    Add(65, "A");
    Add(66, "B");
    Add(220, "\\");
    Add(8, "Backspace");
    Add(67, "C");
    Add(20, "Caps");
    Add(188, ",");
    Add(68, "D");
    Add(46, "Del");
    Add(40, "Down");
    Add(69, "E");
    Add(46, "Ext Del");
    Add(98, "Ext Down");
    Add(97, "Ext End");
    Add(103, "Ext Home");
    Add(45, "Ext Ins");
    Add(100, "Ext Left");
    Add(99, "Ext PgDn");
    Add(105, "Ext PgUp");
    Add(102, "Ext Right");
    Add(104, "Ext Up");
    Add(35, "End");
    Add(187, "=");
    Add(27, "Esc");
    Add(70, "F");
    Add(112, "F1");
    Add(121, "F10");
    Add(122, "F11");
    Add(123, "F12");
    static const char* const f2_to_f9[8] = {"F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9"};
    for (int i = 0; i < 8; ++i) Add(static_cast<uint16_t>(113 + i), f2_to_f9[i]);
    Add(71, "G");
    Add(192, "`");
    Add(72, "H");
    Add(36, "Home");
    Add(73, "I");
    Add(45, "Ins");
    Add(74, "J");
    Add(75, "K");
    // Must stay after the "Ext" names: codes 97 to 105 have both, and these are the ones to
    // display.
    for (int i = 0; i < 10; ++i) Add(static_cast<uint16_t>(96 + i), keypad[i]);
    Add(106, "Keypad *");
    Add(INPUT_CODE_KEYPAD_ENTER, "Keypad Enter");
    Add(109, "Keypad -");
    Add(110, "Keypad .");
    Add(107, "Keypad +");
    Add(107, "Keypad +");
    Add(111, "Keypad /");
    Add(76, "L");
    Add(18, "L Alt");
    Add(219, "[");
    Add(17, "L Ctrl");
    Add(37, "Left");
    Add(1, "L Mouse");
    Add(16, "L Shift");
    Add(77, "M");
    Add(189, "-");
    Add(4, "M Mouse");
    Add(78, "N");
    Add(144, "Num Lock");
    Add(79, "O");
    Add(80, "P");
    Add(19, "Pause");
    Add(190, ".");
    Add(34, "PgDn");
    Add(33, "PgUp");
    Add(44, "Prnt Scrn");
    Add(81, "Q");
    Add(82, "R");
    Add(18, "R Alt");
    Add(221, "]");
    Add(17, "R Ctrl");
    Add(13, "Return");
    Add(39, "Right");
    Add(2, "R Mouse");
    Add(16, "R Shift");
    Add(83, "S");
    Add(145, "Scroll Lock");
    Add(186, "Semicolon");
    Add(191, "/");
    Add(32, "Space");
    Add(222, "'");
    Add(84, "T");
    Add(9, "Tab");
    Add(85, "U");
    Add(38, "Up");
    static const char* const v_to_z[5] = {"V", "W", "X", "Y", "Z"};
    for (int i = 0; i < 5; ++i) Add(static_cast<uint16_t>(86 + i), v_to_z[i]);
    Add(91, "L Win");
    Add(92, "R Win");
    Add(93, "Menu");
  }
};

const KeyNameTable& Table() {
  static KeyNameTable table;
  static std::once_flag built;
  // Threads that arrive during the first build wait here until it is finished, so none sees a
  // half-filled table.
  std::call_once(built, [] { table.Build(); });
  return table;
}

}  // namespace

uint16_t Get_Key_Code(const char* name) {
  // The null test has to come before the lookup, which makes a std::string of the name.
  if (name == nullptr || name[0] == '\0') return 0;
  const KeyNameTable& t = Table();
  const auto it = t.Codes.find(name);
  return it == t.Codes.end() ? 0 : it->second;
}

// The pointer leads into the table's own string: it stays valid while the table lives, and the
// caller must not free it.
const char* Get_Key_Name(uint16_t code) {
  const KeyNameTable& t = Table();
  const auto it = t.Names.find(code);
  return it == t.Names.end() ? "" : it->second.c_str();
}

// Code 65 with flags 0x300 gives "Ctrl-Shift-A". The release flag adds nothing to the text.
void Get_Key_Text(const KeyBinding& binding, StringClass& text) {
  text = "";
  if (binding.Flags & INPUT_FLAG_CONTROL) text += "Ctrl-";
  if (binding.Flags & INPUT_FLAG_ALT) text += "Alt-";
  if (binding.Flags & INPUT_FLAG_SHIFT) text += "Shift-";
  text += Get_Key_Name(binding.Code);
}
