#pragma once
// The player's client options: 87 named values of five types with built-in defaults, kept per
// player in "player<n>_options.ini". Modules read a value by name; the options screens change a
// record through Find_* and save. One instance serves the program (Create_Instance at start-up,
// before the first reader).
//
// File: one section per option, "<TYPE>-<nnn>" numbered from 0 per type (a gap ends the type's
// list on reading), keys "OptionName" and "OptionValue" (BOOL "yes"/"no", INT decimal, FLOAT "%f",
// VECTOR3 "%f,%f,%f", STRING the text). Names in the file that match no option of their type are
// reported as obsolete and skipped. Saving writes a temporary file and renames it into place, so
// a failed save leaves the old file whole.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Qflib/hook_census.h"

// The client's render settings (from the registry values "PolyBudget", "LandPolyBudget",
// "LandLOD" and "TextureReduction"); four graphics defaults are computed from them.
struct ClientRenderSettings {
  int PolyBudget = 10000;
  int LandPolyBudget = 10000;
  int LandLOD = 1;
  int TextureReduction = 0;
};
// Filled by the client's install with the game session's registry reading; without it the defaults
// above.
using RenderSettingsHook = ClientRenderSettings (*)();
RenderSettingsHook Set_Render_Settings_Hook(RenderSettingsHook hook);
RenderSettingsHook Get_Render_Settings_Hook();
// The options' slots for the start-up check (Qflib/hook_census.h).
HookSlotTable Options_Hook_Slots();
ClientRenderSettings Get_Client_Render_Settings();

struct OptionVector3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct OptionBoolRecord {
  std::string Name;
  bool Value;
};
struct OptionIntRecord {
  std::string Name;
  int32_t Value;
};
struct OptionFloatRecord {
  std::string Name;
  float Value;
};
struct OptionVector3Record {
  std::string Name;
  OptionVector3 Value;
};
struct OptionStringRecord {
  std::string Name;
  std::string Value;
};

class OptionsClass {
 public:
  OptionsClass() = default;
  OptionsClass(const OptionsClass&) = delete;
  OptionsClass& operator=(const OptionsClass&) = delete;

  // The program's instance: made (with every default registered) by Create_Instance.
  static OptionsClass* Get_Instance();
  static OptionsClass* Create_Instance(const ClientRenderSettings& settings = Get_Client_Render_Settings());
  static void Destroy_Instance();

  // Every option back to its default (the records are made anew).
  void Register_Options(const ClientRenderSettings& settings);
  // Defaults, then the player's file over them.
  void Load(int player, const ClientRenderSettings& settings);
  // Writes every option to the player's file of the last Load; false (reported, old file kept)
  // when it cannot be written.
  bool Save();
  int Get_Player() const { return Player; }
  // "player<n>_options.ini".
  static std::string File_Name(int player);

  OptionBoolRecord* Find_Bool(const char* name);
  OptionIntRecord* Find_Int(const char* name);
  OptionFloatRecord* Find_Float(const char* name);
  OptionVector3Record* Find_Vector3(const char* name);
  OptionStringRecord* Find_String(const char* name);

  // The value, or the neutral value of the type for a name that no option of that type has.
  bool Get_Bool(const char* name);
  int32_t Get_Int(const char* name);
  float Get_Float(const char* name);
  OptionVector3 Get_Vector3(const char* name);
  std::string Get_String(const char* name);
  static void Set_Vector3_Value(OptionVector3Record* record, float x, float y, float z);

  int Count_Bool() const { return static_cast<int>(Bools.Records.size()); }
  int Count_Int() const { return static_cast<int>(Ints.Records.size()); }
  int Count_Float() const { return static_cast<int>(Floats.Records.size()); }
  int Count_Vector3() const { return static_cast<int>(Vectors.Records.size()); }
  int Count_String() const { return static_cast<int>(Strings.Records.size()); }

 private:
  // Records in registration order (the order of the saved sections) with an index by name.
  template <class Record>
  struct Table {
    std::vector<Record> Records;
    std::unordered_map<std::string, size_t> Index;
    void Clear() {
      Records.clear();
      Index.clear();
    }
    void Add(Record r) {
      Index[r.Name] = Records.size();
      Records.push_back(std::move(r));
    }
    Record* Find(const char* name) {
      if (name == nullptr) return nullptr;
      const auto it = Index.find(name);
      return it == Index.end() ? nullptr : &Records[it->second];
    }
  };

  Table<OptionBoolRecord> Bools;
  Table<OptionIntRecord> Ints;
  Table<OptionFloatRecord> Floats;
  Table<OptionVector3Record> Vectors;
  Table<OptionStringRecord> Strings;
  int Player = 0;
};
