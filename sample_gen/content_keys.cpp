// The game client's key definitions in the session archive: "control_keys.ini", one section per
// bindable command with its display text, its tab on the key-options screen and its default keys in
// the two built-in schemes, PSW (letters to fly: W/S, A/D, R/F) and SIM (the arrow keys as a stick:
// Up tilts down, Down tilts up). No key word is bound to two commands within a scheme: the control keys
// map every binding of a scheme into one table.

#include <cstdio>
#include <string>
#include <vector>

#include "sample_gen/ini_text.h"
#include "sample_gen/sample_content.h"

namespace {

struct KeyDefault {
  std::string Name;
  std::string Text;
  const char* Context;
  std::string Psw1, Psw2;
  std::string Sim1, Sim2;
};

constexpr const char* TARGETING = "Targeting";
constexpr const char* NAVIGATION = "Navigation";
constexpr const char* CAMERA = "Camera";
constexpr const char* ACTIVATION = "Activation";
constexpr const char* CHAT = "Chat";
constexpr const char* GENERAL = "General";

// A definition whose keys are the same in both schemes.
KeyDefault Same(const std::string& name, const std::string& text, const char* context, const std::string& key1,
                const std::string& key2 = "") {
  return {name, text, context, key1, key2, key1, key2};
}

std::vector<KeyDefault> Key_Defaults() {
  std::vector<KeyDefault> keys = {
      // Flying and walking.
      {"Move Forward", "Forward", NAVIGATION, "W", "Up", "W", "Keypad +"},
      {"Move Backward", "Backward", NAVIGATION, "S", "Down", "S", "Keypad -"},
      {"Turn Left", "Turn left", NAVIGATION, "A", "Left", "Left", "A"},
      {"Turn Right", "Turn right", NAVIGATION, "D", "Right", "Right", "D"},
      {"Tilt Up", "Tilt up", NAVIGATION, "R", "", "Down", ""},
      {"Tilt Down", "Tilt down", NAVIGATION, "F", "", "Up", ""},
      Same("Stop", "Stop", NAVIGATION, "Space", "X"),
      Same("Move Forward Toggle", "Cruise on/off", NAVIGATION, "Q"),
      Same("Move Forward Lock", "Lock forward", NAVIGATION, "$W"),
      Same("Move Backward Lock", "Lock backward", NAVIGATION, "$S"),
      Same("Warp", "Warp", NAVIGATION, "J"),
      Same("Avatar Run", "Run/walk", NAVIGATION, "Z"),
      Same("Autofollow", "Follow target", NAVIGATION, "Y"),
      Same("Toggle Auto Level", "Auto level", NAVIGATION, "\\"),
      // Targeting.
      Same("Next Target", "Next target", TARGETING, "Tab"),
      Same("Prev Target", "Previous target", TARGETING, "$Tab"),
      Same("Next Context Target", "Next in context", TARGETING, "^Tab"),
      Same("Prev Context Target", "Previous in context", TARGETING, "^$Tab"),
      Same("Target Near Player", "Nearest player", TARGETING, "P"),
      Same("Target Near Attacker", "Nearest attacker", TARGETING, "$E"),
      Same("Target Near Enemy", "Nearest enemy", TARGETING, "E"),
      Same("Target Near Friendly", "Nearest friendly", TARGETING, "T"),
      Same("Target Near Navigation", "Nearest nav point", TARGETING, "N"),
      Same("Target Near Object", "Nearest object", TARGETING, "O"),
      Same("Target Self", "Target self", TARGETING, "F10"),
  };
  // The group members shown in the group window's rows, with Shift and the function keys.
  for (int n = 1; n <= 5; ++n) {
    keys.push_back(Same("Target Group " + std::to_string(n), "Group member " + std::to_string(n), TARGETING,
                        "$F" + std::to_string(n)));
  }
  const std::vector<KeyDefault> more = {
      // The camera.
      Same("Restore Camera", "Restore camera", CAMERA, "Home"),
      Same("First Person", "First person", CAMERA, "End"),
      Same("Save Camera", "Save camera", CAMERA, "^Home"),
      Same("Next Camera", "Next camera", CAMERA, "]"),
      Same("Prev Camera", "Previous camera", CAMERA, "["),
      // Activation.
      Same("Fire All Weapons", "Fire all weapons", ACTIVATION, "G"),
      // Chat.
      Same("Channel Message", "Chat", CHAT, "Return", "Keypad Enter"),
      Same("Radio Message", "Radio", CHAT, "^R"),
      Same("Group Message", "Group", CHAT, "^G"),
      Same("Guild Message", "Guild", CHAT, "^U"),
      Same("Local Message", "Local", CHAT, "^L"),
      Same("Sector Message", "Sector", CHAT, "^E"),
      Same("Command Message", "Command", CHAT, "/"),
      Same("Target Message", "Tell target", CHAT, "^T"),
      Same("Reply Last Message", "Reply", CHAT, "Backspace"),
      Same("Reply Menu", "Reply menu", CHAT, "^Y"),
      Same("Target Position", "Say target position", CHAT, "$^P"),
      Same("Player Position", "Say own position", CHAT, "^P"),
      Same("Prev Ephemeral History", "Older messages", CHAT, "@PgUp"),
      Same("Next Ephemeral History", "Newer messages", CHAT, "@PgDn"),
      Same("Chat Page Up", "Chat page up", CHAT, "PgUp"),
      Same("Chat Page Down", "Chat page down", CHAT, "PgDn"),
      Same("Scroll Chat Up", "Chat line up", CHAT, "$PgUp"),
      Same("Scroll Chat Down", "Chat line down", CHAT, "$PgDn"),
      Same("Toggle Chat Window", "Chat window", CHAT, "F11"),
      // Windows and the rest.
      Same("Help", "Help", GENERAL, "F1"),
      Same("Character", "Character", GENERAL, "F2", "C"),
      Same("Equipment", "Equipment", GENERAL, "F3", "I"),
      Same("Cargo", "Cargo", GENERAL, "F4", "B"),
      Same("Vault", "Vault", GENERAL, "F5", "V"),
      Same("Missions", "Missions", GENERAL, "F6", "L"),
      Same("Nav Map", "Nav map", GENERAL, "F7", "M"),
      Same("Galaxy Map", "Galaxy map", GENERAL, "F8", "$M"),
      Same("Toggle Ping", "Connection", GENERAL, "F9"),
      {"Zoom Map In", "Zoom map in", GENERAL, "=", "Keypad +", "=", ""},
      {"Zoom Map Out", "Zoom map out", GENERAL, "-", "Keypad -", "-", ""},
      Same("Formation", "Formation", GENERAL, "^F"),
      Same("Screenshot", "Screenshot", GENERAL, "F12"),
      Same("Version", "Version", GENERAL, "^$V"),
  };
  keys.insert(keys.end(), more.begin(), more.end());
  // The shortcut bars' six slots on the digits (the bars add the same digits with Alt themselves).
  for (int n = 1; n <= 6; ++n) {
    char name[32], text[32];
    std::snprintf(name, sizeof name, "Use Slot %d", n);
    std::snprintf(text, sizeof text, "Shortcut %d", n);
    keys.push_back(Same(name, text, ACTIVATION, std::to_string(n)));
  }
  // The quick messages: sent with Ctrl and the digit, kept with Ctrl, Shift and the digit.
  for (int n = 1; n <= 9; ++n) {
    char name[40], text[40];
    std::snprintf(name, sizeof name, "Send Quick Message %d", n);
    std::snprintf(text, sizeof text, "Send quick message %d", n);
    std::string key(1, '^');
    key += std::to_string(n);
    keys.push_back(Same(name, text, CHAT, key));
    std::snprintf(name, sizeof name, "Save Quick Message %d", n);
    std::snprintf(text, sizeof text, "Keep quick message %d", n);
    keys.push_back(Same(name, text, CHAT, "^$" + std::to_string(n)));
  }
  return keys;
}

}  // namespace

void Add_Control_Keys_Content(SampleSet& set) {
  IniText ini;
  for (const KeyDefault& key : Key_Defaults()) {
    ini.Put(key.Name, "Text", key.Text).Put(key.Name, "Context", key.Context);
    const std::pair<const char*, const std::string*> values[] = {
        {"PSW_1", &key.Psw1}, {"PSW_2", &key.Psw2}, {"SIM_1", &key.Sim1}, {"SIM_2", &key.Sim2}};
    for (const auto& [entry, value] : values)
      if (!value->empty()) ini.Put(key.Name, entry, *value);
  }
  Add_Ini_File(set, "control_keys.ini", ini);
}
