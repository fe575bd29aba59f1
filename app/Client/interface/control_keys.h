#pragma once
// ControlKeysManager: the player's bindings of the game client's commands.
//
// - Key definitions, one per bindable command, read once from "control_keys.ini": display text, context
//   (the tab of the key-options screen), an optional fixed key label, and default bindings in the two
//   built-in schemes PSW and SIM.
// - Claims: which module (by name, such as "sclient") handles which definition under which command id.
// - One manager per game client (per player), holding that player's bindings from "keymap.ini" under the
//   player's identifier, with a working set the options screen edits and the set last installed.
//
// Every definition carries two bindings (mapping sets 0 and 1: primary and alternate key). Saving the
// working set writes "keymap.ini" and announces KeysSavedEvent on the manager's own signal map, so screens
// can reinstall their keys.
//
// The player identifier of a client comes from a hook until the game client exists. Main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Client/interface/interface_view.h"
#include "app/input/input_event.h"
#include "app/input/key_names.h"

class InterfaceClass;
class SignalMap;
class StringClass;

struct KeyDefinition {
  enum ContextType { TARGETING = 0, NAVIGATION, CAMERA, ACTIVATION, CHAT, GENERAL, CONTEXT_COUNT };

  std::string Name;  // the section name; the key of every table
  std::string Text;  // shown for the command
  std::string Key;   // fixed key label; when set the definition has no default bindings
  int Context = GENERAL;
  int Index = 0;     // position among the definitions, in file order

  int Get_Index() const { return Index; }
};

// An event with only code and flags of the binding.
inline InputEvent To_Key_Event(const KeyBinding& binding) {
  InputEvent event;
  event.Code = binding.Code;
  event.Flags = binding.Flags;
  return event;
}

struct KeyMapping {
  static constexpr int NUM_MAPPING_SETS = 2;

  const KeyDefinition* DefPtr = nullptr;
  KeyBinding Binding[NUM_MAPPING_SETS];

  // The binding of the set as display text (empty for an unbound one or a set out of range).
  void Get_Set_Text(int set, StringClass& text) const;
  const std::string& Get_Text() const;
  const std::string& Get_Key_Label() const;
};
using KeySet = std::vector<KeyMapping>;

struct KeyIDRef {
  int KeyID = -1;
  std::string ModuleName;  // empty: not claimed
};

class ControlKeysManager {
 public:
  static constexpr int NUM_MAPPING_SETS = KeyMapping::NUM_MAPPING_SETS;
  static constexpr size_t MAX_IDENTIFIER = 23;  // characters of a player identifier in "keymap.ini"

  // ---- program-wide ----
  // The client's 64-bit player identifier (the game client answers it); without a hook every client is 0.
  // The game task's hook install fills it (the player number of the session's ticket).
  using PlayerIdHook = uint64_t (*)(void* client);
  static void Set_Player_Id_Hook(PlayerIdHook hook);
  static PlayerIdHook Get_Player_Id_Hook();
  // Drops every manager, definition, claim and default set (the program's end; tests start afresh).
  static void Shutdown();

  static bool Add_Instance(void* client);
  // Drops the client's manager (a session that ends); nothing for a client without one.
  static void Remove_Instance(void* client);
  static bool Check_Instance(void* client);
  static ControlKeysManager* Find_Instance(void* client);
  static bool Claim_Key(const char* module_name, const char* key_name, int key_id);
  static int Get_Key_Command(void* client, const char* module_name, const InputEvent& event);
  static SignalMap* Get_Signal_Map();

  // Read-outs of the program-wide tables.
  static unsigned Get_Num_Key_Defs();
  static const KeyDefinition* Find_Definition(const char* name);
  static const KeySet& Get_Default_PSW();
  static const KeySet& Get_Default_SIM();
  // A definition's display name, and the text of its fixed key (empty when the player may bind it).
  static const std::string& Definition_Of(const KeyMapping* row) { return row->Get_Text(); }
  static const std::string& Definition_Text_Of(const KeyMapping* row) { return row->Get_Key_Label(); }

  // ---- per manager ----
  explicit ControlKeysManager(void* client);
  ControlKeysManager(const ControlKeysManager&) = delete;
  ControlKeysManager& operator=(const ControlKeysManager&) = delete;

  int Find_Key_Command(const char* module_name, const InputEvent& event) const;
  int Add_User_Keys(InterfaceClass* keylist, const char* key_name, uint32_t command_id, uint16_t modifier_bits);
  int Remove_Restore_Keys(InterfaceClass* keylist, const char* key_name, uint16_t modifier_bits);
  void List_Key_Definitions(std::vector<KeyMapping*>& rows, int context);
  KeyMapping* Assign_Key(KeyMapping* row, int set, const KeyBinding& binding, bool force);
  void Save_User_Keys();
  void Undo_Changes();
  void Use_Default_Set_A();
  void Use_Default_Set_B();

  const KeySet& Get_User_Keys() const { return UserKeys; }
  const KeySet& Get_Restore_Keys() const { return RestoreKeys; }
  const std::string& Get_Identifier() const { return Identifier; }
  void* Get_Client() const { return Client; }

 private:
  void Build_User_Keys_Map();

  void* Client;
  std::unordered_map<uint32_t, const KeyDefinition*> UserKeysMap;  // modifier word x 65536 + code
  KeySet UserKeys;
  KeySet RestoreKeys;
  std::string Identifier;
};
