/*
 * Checks the table of key names in both directions, from name to 16-bit code and from code to
 * name, and the text built for a key with its modifiers. The two directions are not inverse:
 * several names may share a code, and such a code gives back a single name. "L Shift" gives 16,
 * for example, but 16 gives "R Shift".
 */
#include "app/input/key_names.h"

#include <gtest/gtest.h>

#include "Qflib/wwstring.h"
#include "app/input/input_event.h"

namespace {

TEST(KeyNames, NamesGiveTheirOwnCodes) {
  struct Case {
    const char* Name;
    uint16_t Code;
  };
  // "Keypad Enter" has code 256, which does not fit in a byte, so codes must stay 16 bits wide.
  const Case cases[] = {
      {" ", 0},          {"0", 48},           {"9", 57},          {"A", 65},          {"Z", 90},
      {"\\", 220},       {"Backspace", 8},    {"Caps", 20},       {",", 188},         {"Del", 46},
      {"Ext Del", 46},   {"Ext Down", 98},    {"Ext End", 97},    {"Ext Home", 103},  {"Ext Ins", 45},
      {"Ext Left", 100}, {"Ext PgDn", 99},    {"Ext PgUp", 105},  {"Ext Right", 102}, {"Ext Up", 104},
      {"End", 35},       {"=", 187},          {"Esc", 27},        {"F1", 112},        {"F10", 121},
      {"F12", 123},      {"F2", 113},         {"F9", 120},        {"`", 192},         {"Home", 36},
      {"Ins", 45},       {"Keypad 0", 96},    {"Keypad 9", 105},  {"Keypad *", 106},  {"Keypad Enter", 256},
      {"Keypad -", 109}, {"Keypad .", 110},   {"Keypad +", 107},  {"Keypad /", 111},  {"L Alt", 18},
      {"[", 219},        {"L Ctrl", 17},      {"Left", 37},       {"L Mouse", 1},     {"L Shift", 16},
      {"-", 189},        {"M Mouse", 4},      {"Num Lock", 144},  {"Pause", 19},      {".", 190},
      {"PgDn", 34},      {"PgUp", 33},        {"Prnt Scrn", 44},  {"R Alt", 18},      {"]", 221},
      {"R Ctrl", 17},    {"Return", 13},      {"Right", 39},      {"R Mouse", 2},     {"R Shift", 16},
      {"Scroll Lock", 145}, {"Semicolon", 186}, {"/", 191},       {"Space", 32},      {"'", 222},
      {"Tab", 9},        {"Up", 38},          {"Down", 40},       {"L Win", 91},      {"R Win", 92},
      {"Menu", 93},
  };
  for (const Case& c : cases) EXPECT_EQ(Get_Key_Code(c.Name), c.Code) << c.Name;
}

TEST(KeyNames, UnknownNamesAreNoKey) {
  // A name has to match whole and in case: "space" and "Keypad Enter " with its trailing blank
  // both fail. The result 0 is also the code of " ", so 0 alone does not tell an unknown name from
  // that one.
  for (const char* name : {"space", "", "Keypad Enter ", "F13", "ext del"}) EXPECT_EQ(Get_Key_Code(name), 0) << name;
  EXPECT_EQ(Get_Key_Code(nullptr), 0);
}

TEST(KeyNames, SharedCodesShowTheLastName) {
  struct Case {
    uint16_t Code;
    const char* Name;
  };
  // The codes without a name, 300 and 255, must give an empty string and not null, since
  // EXPECT_STREQ tells the two apart.
  const Case cases[] = {{16, "R Shift"}, {17, "R Ctrl"},  {18, "R Alt"},     {45, "Ins"},
                        {46, "Ext Del"}, {97, "Keypad 1"}, {103, "Keypad 7"}, {105, "Keypad 9"},
                        {256, "Keypad Enter"}, {0, " "},   {300, ""},         {255, ""}};
  for (const Case& c : cases) EXPECT_STREQ(Get_Key_Name(c.Code), c.Name) << c.Code;
}

TEST(KeyNames, TextOfABinding) {
  struct Case {
    uint16_t Code;
    uint16_t Flags;
    const char* Text;
  };
  // Modifiers come out in the order Ctrl, Alt, Shift, whatever order the flags are combined in. A
  // code without a name leaves the bare prefix, as 300 with Alt gives "Alt-".
  const Case cases[] = {{65, 0x0700, "Ctrl-Alt-Shift-A"},
                        {65, INPUT_FLAG_SHIFT | INPUT_FLAG_CONTROL, "Ctrl-Shift-A"},
                        {0, 0, " "},
                        {300, INPUT_FLAG_ALT, "Alt-"},
                        {112, 0, "F1"}};
  // The same string serves every case and starts filled, so a call that appended to the old text
  // would fail at the first case.
  StringClass text = "old";
  for (const Case& c : cases) {
    Get_Key_Text(KeyBinding{c.Code, c.Flags}, text);
    EXPECT_STREQ(text.Peek_Buffer(), c.Text);
  }
}

}  // namespace
