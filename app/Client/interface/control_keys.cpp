/*
 * Loads the bindable actions with two default key sets from one INI file and each player's own
 * keys from another, then tells which command a key press stands for. Definitions and defaults are
 * shared by the whole program and loaded when the first manager is built. Each manager, filed
 * under its client, holds a working key set, a copy of the last saved one and a lookup map built
 * from the working set. A press goes through that map to a definition, and from the definition's
 * name to the id a module has claimed. Saving writes the working set, rebuilds the map, tells the
 * receivers and only then renews the saved copy.
 */
#include "app/Client/interface/control_keys.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Qflib/ini.h"
#include "Qflib/wwstring.h"
#include "app/Client/interface/signal_map.h"
#include "base/report/debug_report.h"
#include "app/input/input_dispatcher.h"

namespace {

constexpr const char* CONTROL_KEYS_FILE = "control_keys.ini";
constexpr const char* KEYMAP_FILE = "keymap.ini";
constexpr size_t MAX_TEXT = 255;

constexpr const char* CONTEXT_NAMES[KeyDefinition::CONTEXT_COUNT] = {"Targeting", "Navigation", "Camera",
                                                                     "Activation", "Chat", "General"};

// KeyDefinitions owns the definitions; the rows of every key set and the managers' lookup maps
// hold plain pointers to them. Definitions must therefore not be removed while a key set is in
// use. Each one is a separate heap object, so growth of the table does not move it.
struct Tables {
  std::unordered_map<std::string, std::unique_ptr<KeyDefinition>> KeyDefinitions;
  unsigned NumKeyDefs = 0;
  KeySet DefaultPSW;
  KeySet DefaultSIM;
  KeySet DefaultPlayer;  // the keys of the player named by "User" in "Default"
  std::unordered_map<std::string, KeyIDRef> KeyIDs;
  std::unordered_map<void*, std::unique_ptr<ControlKeysManager>> Instances;
  std::unique_ptr<SignalMap> Signals;
  ControlKeysManager::PlayerIdHook PlayerId = nullptr;
};

Tables& Key_Tables() {
  static Tables tables;
  return tables;
}

const std::string& Empty_String() {
  static const std::string empty;
  return empty;
}

std::string Cut(const char* text, size_t limit) {
  if (text == nullptr) return {};
  const size_t n = std::min(std::strlen(text), limit);
  return std::string(text, n);
}

KeyBinding To_Binding(const InputEvent& event) { return KeyBinding{event.Code, event.Flags}; }

// Packs the modifier flags above the key code, so that two bindings share a word only when both
// parts are equal: code 0x41 with flags 2 gives 0x00020041.
uint32_t Key_Word(uint16_t code, uint16_t flags) { return (static_cast<uint32_t>(flags) << 16) | code; }

// Copies a whole key set; the source must hold a row for every definition.
void Copy_Key_Set(const KeySet& from, KeySet* to) {
  if (REPORT_IF(!to)) return;
  if (REPORT_IF(from.size() != Key_Tables().NumKeyDefs)) return;
  if (to->size() != from.size()) {
    // A size difference is expected only for a set that has never been filled.
    G_ASSERT(to->empty());
    to->resize(from.size());
  }
  *to = from;
}

// Fills the key set of a player from "keymap.ini". Without an identifier it is the default player's set,
// named by "User" in "Default".
void Load_User_Keys(KeySet* keys, const char* identifier) {
  if (REPORT_IF(!keys)) return;
  Tables& t = Key_Tables();
  INIClass ini(KEYMAP_FILE);
  const bool default_set = identifier == nullptr;
  std::string section_name;
  if (default_set) {
    const char* user = ini.Get_Value("Default", "User");
    if (user != nullptr && std::strlen(user) > ControlKeysManager::MAX_IDENTIFIER) {
      // No player identifier is that long: the entry names nobody.
      DEBUG_WARN("keys", "keymap.ini: the default player \"%.40s\" is not a player identifier", user);
      user = nullptr;
    }
    section_name = user != nullptr ? user : "";
  } else {
    section_name = identifier;
  }
  INISectionClass* section = section_name.empty() ? nullptr : ini.Find_Section(section_name.c_str());
  // The fallback has two steps: a player without a section gets the default player's set, and the
  // default player without one gets the PSW defaults. The default player's set must therefore be
  // loaded before any named player's.
  if (section == nullptr) {
    Copy_Key_Set(default_set ? t.DefaultPSW : t.DefaultPlayer, keys);
    return;
  }
  // A section replaces the defaults as a whole. An action it does not mention ends up without a
  // key, but its row still points to its definition.
  keys->assign(t.NumKeyDefs, KeyMapping{});
  for (auto& [name, def] : t.KeyDefinitions)
    if (def->Index >= 0 && static_cast<size_t>(def->Index) < keys->size()) (*keys)[def->Index].DefPtr = def.get();

  for (INIEntryClass* entry = section->First_Entry(); entry != nullptr; entry = entry->Next_Entry()) {
    const char* key = entry->Get_Key();
    // Entries are named by set number and definition. In "2_Move_Left" the split is at the first
    // underscore, so the name found is "Move_Left" with its own underscore intact.
    const char* key_ptr = std::strchr(key, '_');
    if (key_ptr == nullptr) {
      FAIL_IF(!key_ptr);
      continue;
    }
    ++key_ptr;
    if (REPORT_IF(!*key_ptr)) continue;
    char* end = nullptr;
    const long number = std::strtol(key, &end, 10);
    // The file counts sets from 1, the array from 0: "2_" gives 1, and "0_" gives -1, which is
    // refused below. Without leading digits the first set is meant. The clamp keeps a huge number
    // from wrapping into a valid set when it is narrowed to int.
    const int set = end == key ? 0 : static_cast<int>(std::clamp(number, -1L, 1000L)) - 1;
    const auto def_it = t.KeyDefinitions.find(key_ptr);
    if (REPORT_IF(def_it == t.KeyDefinitions.end())) continue;
    const KeyDefinition* def = def_it->second.get();
    // The cast turns a negative index into a huge one, so this one test covers both ends.
    if (REPORT_IF(static_cast<size_t>(def->Get_Index()) >= keys->size())) continue;
    if (REPORT_IF(set < 0)) continue;
    // Only sets 1 and 2 exist; a larger number names none and is left alone.
    if (REPORT_IF(set >= ControlKeysManager::NUM_MAPPING_SETS)) continue;
    (*keys)[def->Index].Binding[set] = To_Binding(Read_Key_Binding(ini, section_name.c_str(), key));
  }
}

void Write_User_Keys(const KeySet* keys, const std::string& identifier) {
  if (REPORT_IF(!keys)) return;
  if (REPORT_IF(identifier.empty())) return;
  INIClass ini(KEYMAP_FILE);
  // The file was read in first, so the other players' sections are written back with it. Emptying
  // this player's section keeps bindings he has given up from returning at the next load.
  ini.Clear(identifier.c_str());
  // Whoever saves last becomes the default player, whose keys are given to players without a
  // section once the definitions are loaded again.
  ini.Put_String("Default", "User", identifier.c_str());
  for (const KeyMapping& row : *keys) {
    if (row.DefPtr == nullptr) continue;
    for (int set = 0; set < ControlKeysManager::NUM_MAPPING_SETS; ++set) {
      // Empty slots need no entry, since loading takes a missing one as unbound.
      if (row.Binding[set].Code == 0) continue;
      char entry[300];
      std::snprintf(entry, sizeof(entry), "%d_%s", set + 1, row.DefPtr->Name.c_str());
      Write_Key_Binding(ini, identifier.c_str(), entry, To_Key_Event(row.Binding[set]));
    }
  }
  if (ini.Save(KEYMAP_FILE) == 0) DEBUG_WARN("keys", "keymap.ini could not be written");
}

void Load_Key_Definitions() {
  Tables& t = Key_Tables();
  // A count of 0 stands for "not loaded"; only Shutdown brings it back to 0.
  if (REPORT_IF(t.NumKeyDefs != 0)) return;
  INIClass ini(CONTROL_KEYS_FILE);
  size_t count = 0;
  // Counts every section, including those skipped later, so this is an upper limit. With 5
  // sections of which 2 are skipped, the sets start with 5 rows and are cut to 3 at the end.
  for (INISectionClass* s = ini.First_Section(); s != nullptr; s = s->Next_Section()) ++count;
  t.DefaultPSW.assign(count, KeyMapping{});
  t.DefaultSIM.assign(count, KeyMapping{});
  t.KeyDefinitions.clear();

  for (INISectionClass* s = ini.First_Section(); s != nullptr; s = s->Next_Section()) {
    if (REPORT_IF(t.NumKeyDefs >= t.DefaultPSW.size())) break;
    if (REPORT_IF(t.NumKeyDefs >= t.DefaultSIM.size())) break;
    const char* section_name = s->Get_Name();
    if (REPORT_IF(!section_name || !*section_name)) break;
    if (section_name[0] == '-') continue;
    const INIEntryClass* text_entry = s->Find_Entry("Text");
    const std::string text_str = Cut(text_entry != nullptr ? text_entry->Get_Value() : nullptr, MAX_TEXT);
    if (text_str.empty()) {
      FAIL_IF(!text_str[0]);
      continue;
    }
    if (t.KeyDefinitions.count(section_name) != 0) {
      // Rows of the first definition point at it: a second section of the name is left out.
      DEBUG_WARN("keys", "control_keys.ini: section [%s] appears twice; the first one is kept", section_name);
      continue;
    }
    const INIEntryClass* context_entry = s->Find_Entry("Context");
    int context = KeyDefinition::GENERAL;
    bool context_found = false;
    if (context_entry != nullptr)
      for (int c = 0; c < KeyDefinition::CONTEXT_COUNT; ++c)
        if (std::strcmp(context_entry->Get_Value(), CONTEXT_NAMES[c]) == 0) {
          context = c;
          context_found = true;
        }
    // A missing or unknown context is reported, but the definition is kept and filed under
    // GENERAL.
    if (!context_found) {
      char what[400];
      std::snprintf(what, sizeof(what), "control_keys.ini [%.255s]: Context is not valid", section_name);
      G_Assert_Failed(what, TESS_SOURCE_NAME, __LINE__);
    }
    const INIEntryClass* key_entry = s->Find_Entry("KEY");
    auto def = std::make_unique<KeyDefinition>();
    def->Name = section_name;
    def->Text = text_str;
    def->Key = Cut(key_entry != nullptr ? key_entry->Get_Value() : nullptr, MAX_TEXT);
    def->Context = context;
    // The index is also the definition's row number in every key set. The counter moves on only
    // after a definition is accepted, so skipped sections leave no gaps.
    def->Index = static_cast<int>(t.NumKeyDefs);
    KeyMapping& psw = t.DefaultPSW[t.NumKeyDefs];
    KeyMapping& sim = t.DefaultSIM[t.NumKeyDefs];
    psw.DefPtr = def.get();
    sim.DefPtr = def.get();
    // A definition that brings its own KEY text gets no default keys; its rows stay in both sets
    // with empty bindings.
    if (def->Key.empty()) {
      psw.Binding[0] = To_Binding(Read_Key_Binding(ini, section_name, "PSW_1"));
      psw.Binding[1] = To_Binding(Read_Key_Binding(ini, section_name, "PSW_2"));
      sim.Binding[0] = To_Binding(Read_Key_Binding(ini, section_name, "SIM_1"));
      sim.Binding[1] = To_Binding(Read_Key_Binding(ini, section_name, "SIM_2"));
    }
    t.KeyDefinitions.emplace(def->Name, std::move(def));
    ++t.NumKeyDefs;
  }
  // The sets must have their final size before the default player is loaded, because Copy_Key_Set
  // refuses a source whose row count differs from NumKeyDefs.
  t.DefaultPSW.resize(t.NumKeyDefs);
  t.DefaultSIM.resize(t.NumKeyDefs);
  t.DefaultPlayer.clear();
  Load_User_Keys(&t.DefaultPlayer, nullptr);
}

}  // namespace

// ---- rows ----

void KeyMapping::Get_Set_Text(int set, StringClass& text) const {
  if (set < 0 || set >= NUM_MAPPING_SETS) {
    text = "";
    return;
  }
  Get_Key_Text(Binding[set], text);
}

const std::string& KeyMapping::Get_Text() const {
  // The result is a reference, so a row without a definition has to return a string that outlives
  // the call; the shared empty one serves for that.
  if (REPORT_IF(!DefPtr)) return Empty_String();
  return DefPtr->Text;
}

const std::string& KeyMapping::Get_Key_Label() const {
  if (REPORT_IF(!DefPtr)) return Empty_String();
  return DefPtr->Key;
}

// ---- program-wide ----

void ControlKeysManager::Set_Player_Id_Hook(PlayerIdHook hook) { Key_Tables().PlayerId = hook; }
ControlKeysManager::PlayerIdHook ControlKeysManager::Get_Player_Id_Hook() { return Key_Tables().PlayerId; }

// Destroys the managers before the definitions their rows point to. With the count back at 0, the
// next manager loads both files afresh. The player id hook stays set.
void ControlKeysManager::Shutdown() {
  Tables& t = Key_Tables();
  t.Instances.clear();
  t.KeyIDs.clear();
  t.DefaultPSW.clear();
  t.DefaultSIM.clear();
  t.DefaultPlayer.clear();
  t.KeyDefinitions.clear();
  t.NumKeyDefs = 0;
  t.Signals.reset();
}

bool ControlKeysManager::Add_Instance(void* client) {
  if (REPORT_IF(!client)) return false;
  Tables& t = Key_Tables();
  const auto manager_it = t.Instances.find(client);
  if (REPORT_IF(manager_it != t.Instances.end())) return false;
  // Filed first so that the manager is found while it loads.
  auto& slot = t.Instances[client];
  // The constructor may load the shared tables, but it works through a slot reference that an
  // unordered_map keeps valid even when it grows.
  slot = std::make_unique<ControlKeysManager>(client);
  return true;
}

// Destroys the manager, and with it any row pointers handed out by List_Key_Definitions.
void ControlKeysManager::Remove_Instance(void* client) { Key_Tables().Instances.erase(client); }

// Unlike Find_Instance, this reports a client without a manager, so it suits places where one must
// exist.
bool ControlKeysManager::Check_Instance(void* client) {
  const auto manager_it = Key_Tables().Instances.find(client);
  return !REPORT_IF(manager_it == Key_Tables().Instances.end());
}

ControlKeysManager* ControlKeysManager::Find_Instance(void* client) {
  const auto it = Key_Tables().Instances.find(client);
  return it != Key_Tables().Instances.end() ? it->second.get() : nullptr;
}

// Ties a definition to the command id of one module, for all managers alike. An id of -1 is
// refused because the lookup returns that value for "no command".
bool ControlKeysManager::Claim_Key(const char* module_name, const char* key_name, int key_id) {
  Tables& t = Key_Tables();
  if (key_name == nullptr || t.KeyDefinitions.count(key_name) == 0) {
    Fail_If_Reported("!ControlKeysManager::_Does_Key_Exist(key_name)", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (REPORT_IF(key_id == -1)) return false;
  // The lookup creates the entry if there is none; an empty module name marks it as still free.
  KeyIDRef& key_id_ref = t.KeyIDs[key_name];
  if (REPORT_IF(!key_id_ref.ModuleName.empty())) return false;
  key_id_ref.KeyID = key_id;
  key_id_ref.ModuleName = module_name != nullptr ? module_name : "";
  return true;
}

int ControlKeysManager::Get_Key_Command(void* client, const char* module_name, const InputEvent& event) {
  ControlKeysManager* keys_manager = Find_Instance(client);
  if (REPORT_IF(!keys_manager)) return -1;
  return keys_manager->Find_Key_Command(module_name, event);
}

// Created on first use and destroyed by Shutdown, so the pointer should not be kept beyond that.
SignalMap* ControlKeysManager::Get_Signal_Map() {
  Tables& t = Key_Tables();
  if (t.Signals == nullptr) t.Signals = std::make_unique<SignalMap>();
  return t.Signals.get();
}

unsigned ControlKeysManager::Get_Num_Key_Defs() { return Key_Tables().NumKeyDefs; }

const KeyDefinition* ControlKeysManager::Find_Definition(const char* name) {
  if (name == nullptr) return nullptr;
  const auto it = Key_Tables().KeyDefinitions.find(name);
  return it != Key_Tables().KeyDefinitions.end() ? it->second.get() : nullptr;
}

const KeySet& ControlKeysManager::Get_Default_PSW() { return Key_Tables().DefaultPSW; }
const KeySet& ControlKeysManager::Get_Default_SIM() { return Key_Tables().DefaultSIM; }

// ---- per manager ----

ControlKeysManager::ControlKeysManager(void* client) : Client(client) {
  Tables& t = Key_Tables();
  if (t.NumKeyDefs == 0) {
    G_ASSERT(t.DefaultPSW.empty());
    G_ASSERT(t.DefaultSIM.empty());
    Load_Key_Definitions();
  } else {
    G_ASSERT(!t.DefaultPSW.empty());
    G_ASSERT(!t.DefaultSIM.empty());
  }
  // Without a hook the player number is 0, so the keys are read from and saved to the section "0".
  const uint64_t player = t.PlayerId != nullptr ? t.PlayerId(client) : 0;
  Identifier = std::to_string(player);
  Load_User_Keys(&UserKeys, Identifier.c_str());
  Build_User_Keys_Map();
  // What was just loaded is the first state that Undo_Changes can return to.
  Copy_Key_Set(UserKeys, &RestoreKeys);
}

void ControlKeysManager::Build_User_Keys_Map() {
  UserKeysMap.clear();
  for (const KeyMapping& row : UserKeys) {
    for (const KeyBinding& binding : row.Binding) {
      if (binding.Code == 0) continue;
      const uint32_t event = Key_Word(binding.Code, binding.Flags);
      // A key with its modifiers may stand for one action only; Assign_Key keeps this true by
      // clearing the earlier holder.
      G_ASSERT(UserKeysMap.find(event) == UserKeysMap.end());
      UserKeysMap[event] = row.DefPtr;
    }
  }
}

int ControlKeysManager::Find_Key_Command(const char* module_name, const InputEvent& event) const {
  // The flags are part of the word, so modifiers must match exactly: a key bound with flags 0 is
  // not found when the event carries flags 2.
  const auto it = UserKeysMap.find(Key_Word(event.Code, event.Flags));
  if (it == UserKeysMap.end()) return -1;
  if (REPORT_IF(!it->second)) return -1;
  const auto ref = Key_Tables().KeyIDs.find(it->second->Name);
  if (ref == Key_Tables().KeyIDs.end()) return -1;
  // A key claimed by another module counts as no command here, so several modules can be asked
  // about the same event and only the owner gets the id.
  if (module_name == nullptr || ref->second.ModuleName != module_name) return -1;
  return ref->second.KeyID;
}

namespace {

// Hands each bound key of the definition's row in the set (with the modifier bits added) to the action;
// the number handed, or -1 for a null key list or a name without a definition.
template <class Action>
int For_Each_Row_Key(const KeySet& keys, const InterfaceClass* keylist, const char* key_name, uint16_t modifier_bits,
                     Action action) {
  if (REPORT_IF(!keylist)) return -1;
  const auto def_it = Key_Tables().KeyDefinitions.find(key_name != nullptr ? key_name : "");
  if (REPORT_IF(def_it == Key_Tables().KeyDefinitions.end())) return -1;
  const KeyDefinition* def = def_it->second.get();
  if (REPORT_IF(!def)) return -1;
  if (REPORT_IF(static_cast<size_t>(def->Get_Index()) >= keys.size())) return -1;
  // A result of 0 is no error: the action exists but has no key bound.
  int count = 0;
  for (const KeyBinding& binding : keys[def->Index].Binding) {
    if (binding.Code == 0) continue;
    InputEvent key = To_Key_Event(binding);
    // The bits are added to a copy, so the row keeps its binding: flags 1 with modifier bits 4
    // reach the action as 5.
    key.Flags = static_cast<uint16_t>(key.Flags | modifier_bits);
    action(key);
    ++count;
  }
  return count;
}

}  // namespace

int ControlKeysManager::Add_User_Keys(InterfaceClass* keylist, const char* key_name, uint32_t command_id,
                                      uint16_t modifier_bits) {
  return For_Each_Row_Key(UserKeys, keylist, key_name, modifier_bits,
                          [&](const InputEvent& key) { keylist->Add_Key(key, command_id); });
}

// Works from RestoreKeys because the working set may have been edited since the keys were added.
// Pass the same modifier bits as when adding, so that the same key events are built.
int ControlKeysManager::Remove_Restore_Keys(InterfaceClass* keylist, const char* key_name, uint16_t modifier_bits) {
  return For_Each_Row_Key(RestoreKeys, keylist, key_name, modifier_bits,
                          [&](const InputEvent& key) { keylist->Remove_Key(key); });
}

// The pointers lead into UserKeys itself, which is what Assign_Key requires of its row; the caller
// does not own them.
void ControlKeysManager::List_Key_Definitions(std::vector<KeyMapping*>& rows, int context) {
  rows.clear();
  for (KeyMapping& row : UserKeys)
    if (row.DefPtr != nullptr && row.DefPtr->Context == context) rows.push_back(&row);
}

// Puts a key into one slot of a row. Without force, a key held by another row is left there and
// that row is returned, so that the caller can ask first; with force the other row loses it. Null
// means success, but also a refused set or row. The lookup map is left alone, so presses follow
// the change only once the keys are saved.
KeyMapping* ControlKeysManager::Assign_Key(KeyMapping* row, int set, const KeyBinding& binding, bool force) {
  // The cast makes a negative set a very large number, so it is refused too.
  if (REPORT_IF((unsigned int)set >= NUM_MAPPING_SETS)) return nullptr;
  // The row must be one of the working set's.
  const bool own_row = row != nullptr && !UserKeys.empty() && row >= UserKeys.data() &&
                       row < UserKeys.data() + UserKeys.size();
  if (REPORT_IF(!own_row)) return nullptr;
  // Clearing a slot has to be handled before the search, since a binding with code 0 would match
  // the empty slots of other rows and look like a conflict.
  if (binding.Code == 0) {
    row->Binding[set] = KeyBinding{};
    return nullptr;
  }
  for (KeyMapping& other : UserKeys) {
    for (KeyBinding& held : other.Binding) {
      if (held.Code != binding.Code || held.Flags != binding.Flags) continue;
      if (!force && &other != row) return &other;
      // Also reached for the row's own slots: a key moved from its first set to its second is
      // taken out of the first, so it is never held twice.
      held = KeyBinding{};
    }
  }
  row->Binding[set] = binding;
  return nullptr;
}

void ControlKeysManager::Save_User_Keys() {
  // The file is written and the map rebuilt before the signal, so receivers already see the new
  // keys in both the working set and the lookup.
  Write_User_Keys(&UserKeys, Identifier);
  Build_User_Keys_Map();
  // Receivers still find the bindings they installed in RestoreKeys.
  KeysSavedEvent event{this};
  Get_Signal_Map()->Emit<ControlKeysManager>(this, &event);
  // Must come after the signal: Remove_Restore_Keys reads this copy, and renewing it earlier would
  // leave receivers unable to take out their old keys.
  Copy_Key_Set(UserKeys, &RestoreKeys);
}

// Returns the working set to its state at the last save, or at loading if nothing has been saved
// since.
void ControlKeysManager::Undo_Changes() { Copy_Key_Set(RestoreKeys, &UserKeys); }

// Replaces the working set with the PSW defaults and lets the lookup follow at once. Nothing is
// written and RestoreKeys is kept, so receivers can still remove the keys they installed.
void ControlKeysManager::Use_Default_Set_A() {
  Copy_Key_Set(Key_Tables().DefaultPSW, &UserKeys);
  Build_User_Keys_Map();
}

// Does the same with the SIM defaults; the file changes only when Save_User_Keys is called.
void ControlKeysManager::Use_Default_Set_B() {
  Copy_Key_Set(Key_Tables().DefaultSIM, &UserKeys);
  Build_User_Keys_Map();
}
