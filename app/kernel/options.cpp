/*
 * Keeps the player's options in five tables, one per value type, and moves them between built-in
 * defaults, memory and an ini file. Registering rebuilds the tables from defaults, some of them
 * computed from the render settings; loading does that first and then lays the file's values over
 * the matching names. Saving walks the tables in registration order, numbers the sections from
 * that order and swaps the finished file into place. The type numbers 0 to 4 tie together the
 * section names, the reading switch and the writing calls. Modules reach the tables through one
 * shared instance, which has to be created before it is asked for.
 */
#include "app/kernel/options.h"

#include <bit>
#include <cstdio>
#include <memory>

#include "Qflib/ffactory.h"
#include "Qflib/ini.h"
#include "Qflib/wwstring.h"
#include "base/report/debug_report.h"
#include "platform/kernel/files.h"

namespace {

RenderSettingsHook SettingsHook = nullptr;
std::unique_ptr<OptionsClass> Instance;

// The position is the type number used by the switch in Load and the put calls in Save. Reordering
// the names would make existing files read as other types.
constexpr const char* TYPE_NAMES[5] = {"BOOL", "INT", "FLOAT", "VECTOR3", "STRING"};

// Type 3 with index 7 gives "VECTOR3-007". Three digits are a minimum width, so index 1000 simply
// takes four. The type is not checked and must be 0 to 4.
std::string Section_Name(int type, int index) {
  char name[64];
  std::snprintf(name, sizeof(name), "%s-%03d", TYPE_NAMES[type], index);
  return name;
}

// The reported source line is the one in here whichever type was being read, so the word passed in
// is what tells the cases apart.
void Report_Obsolete(const char* what) {
  Debug_Say("Client Options", "", TESS_SOURCE_NAME, __LINE__, "Obsolete %s option encountered", what);
}

// The name of the file the writing factory would write for this name; empty when it has none.
std::string Written_Path(const char* name) {
  if (TheWritingFileFactory == nullptr) return {};
  FileClass* file = TheWritingFileFactory->Get_File(name);
  if (file == nullptr) return {};
  // The name is copied into the string before the file object goes back to its factory, so the
  // result does not depend on that object afterwards.
  std::string path = file->Get_Name();
  TheWritingFileFactory->Return_File(file);
  return path;
}

}  // namespace

// Handing back the previous hook lets a caller install one for a while and then restore what was
// there.
RenderSettingsHook Set_Render_Settings_Hook(RenderSettingsHook hook) {
  const RenderSettingsHook previous = SettingsHook;
  SettingsHook = hook;
  return previous;
}

RenderSettingsHook Get_Render_Settings_Hook() { return SettingsHook; }

HookSlotTable Options_Hook_Slots() {
  // Static storage keeps the slot array alive after the function returns.
  static constexpr std::array<HookSlot, 1> SLOTS = {
      TESS_HOOK_SLOT("Render settings hook", Get_Render_Settings_Hook(), Client),
  };
  return SLOTS;
}

ClientRenderSettings Get_Client_Render_Settings() {
  return SettingsHook != nullptr ? SettingsHook() : ClientRenderSettings{};
}

OptionsClass* OptionsClass::Get_Instance() { return Instance.get(); }

// The settings count only on the call that makes the instance; while it exists, later calls return
// it unchanged, with its loaded values. There is no lock around the test and the creation.
OptionsClass* OptionsClass::Create_Instance(const ClientRenderSettings& settings) {
  if (Instance == nullptr) {
    Instance = std::make_unique<OptionsClass>();
    Instance->Register_Options(settings);
  }
  return Instance.get();
}

// Record pointers from the Find methods die with the instance, and Get_Instance returns null until
// the next Create_Instance.
void OptionsClass::Destroy_Instance() { Instance.reset(); }

std::string OptionsClass::File_Name(int player) {
  char name[64];
  std::snprintf(name, sizeof(name), "player%d_%s", player, "options.ini");
  return name;
}

// The tables are emptied first because Add appends: registering twice without that would leave two
// records per name, with the index pointing at the second and Save writing both. Rebuilding also
// invalidates record pointers handed out earlier. The order of the Add calls decides the section
// numbers in a saved file.
void OptionsClass::Register_Options(const ClientRenderSettings& s) {
  Bools.Clear();
  Ints.Clear();
  Floats.Clear();
  Vectors.Clear();
  Strings.Clear();

  static const char* const chat[12] = {"Chat_Tell",      "Chat_NPC",        "Chat_Combat",        "Chat_Tips",
                                       "Chat_Status_IC", "Chat_Status_OOC", "Chat_Warnings",      "Chat_Errors_IC",
                                       "Chat_Errors_OOC", "Chat_Errors_System", "Chat_Spam",      "Chat_Attention"};
  for (const char* n : chat) Bools.Add({n, true});
  struct B {
    const char* Name;
    bool Value;
  };
  static const B bools[] = {
      {"Channel_Broadcast", true},  {"Channel_Local", true},        {"Channel_Guild", true},
      {"Channel_Group", true},      {"Channel_Private", true},      {"Channel_General", false},
      {"Channel_OOC", false},       {"Channel_Market", false},      {"Channel_Newbie", true},
      {"Channel_Ossimar", false},   {"Channel_Terran", false},      {"Channel_Kaldri", false},
      {"Channel_Explorers", false}, {"Channel_Warriors", false},    {"Channel_Traders", false},
      {"Channel_Sentinels", false}, {"Channel_Defenders", false},   {"Channel_Enforcers", false},
      {"Camera_Ship", true},        {"Camera_Warp", true},          {"Camera_Loot", true},
      {"Camera_Gate", true},        {"Camera_Land", true},          {"Camera_Dock", true},
      {"Graphics_Default", true},   {"Doppler_Enabled", true},      {"Interface_Attributes", false},
      {"Cpit_ThrottleAZLock", false}, {"Cpit_ThrottleArrowsLock", false}, {"Cpit_ThrottleClickLocks", true},
      {"Cpit_ThrottleRightMouse", true}, {"Starbase_Default_Run", true}, {"RestrictedStatus", false},
      {"Show_Self_Name", false},    {"Trade_Sort_By_Name", false},  {"Bridge_Mode", false},
  };
  for (const B& b : bools) Bools.Add({b.Name, b.Value});

  // The graphics defaults map the render settings onto percentages, in float arithmetic.
  const float space_poly = static_cast<float>(s.PolyBudget - 8000) * 100.0f * 0.00003125f;
  // The last factor is 1/32000, so a budget of 8000 maps to 0 and 40000 to 100. The default of
  // 10000 gives 2000 * 100 / 32000 = 6.25. Nothing clamps the result, so budgets outside that span
  // give values below 0 or above 100.
  const float land_poly = static_cast<float>(s.LandPolyBudget - 8000) * 100.0f * 0.00003125f;
  // Level 8 is 100 percent, so the default level 1 gives 12.5.
  const float land_detail = static_cast<float>(s.LandLOD) * 100.0f * 0.125f;
  // Runs downwards: a reduction of 0 gives 100, 1 gives about 66.7 and 3 gives about 0.
  const float texture_size = 100.0f - static_cast<float>(s.TextureReduction) * 100.0f * 0.33333334f;
  // The bit pattern is the float two steps above 10, about 10.0000019. Writing the bits fixes that
  // exact value without relying on how a decimal literal rounds.
  Floats.Add({"Graphics_Gamma", std::bit_cast<float>(0x41200002u)});
  Floats.Add({"Graphics_Land_Poly", land_poly});
  Floats.Add({"Graphics_Land_Detail", land_detail});
  Floats.Add({"Graphics_Space_Poly", space_poly});
  Floats.Add({"Graphics_Texture_Size", texture_size});
  Floats.Add({"Sound_Music", 30.0f});
  Floats.Add({"Sound_SFX", 80.0f});
  Floats.Add({"Sound_Dialog", 100.0f});
  Floats.Add({"Interface_Tooltip_Delay", 50.0f});
  Floats.Add({"Radar_Gutter_Opacity", 0.75f});
  Floats.Add({"Scanner_X_Pos", 246.0f});
  Floats.Add({"Scanner_Y_Pos", -161.0f});
  Floats.Add({"Starmap_MinFrame", 29.0f});
  Floats.Add({"Starmap_MaxFrame", 59.0f});
  Floats.Add({"Gutter_Icon_Min_Distance", 1000.0f});
  Floats.Add({"Gutter_Icon_Max_Distance", 6000.0f});
  Floats.Add({"Gutter_Icon_Min_Scale", 0.5f});

  Ints.Add({"Starmap_Label", 3});
  Ints.Add({"Starmap_ShowCoords", 0});
  Ints.Add({"Chat_Default_Channel", 0});

  struct V {
    const char* Name;
    float X, Y, Z;
  };
  static const V vectors[] = {
      {"Color_Context", 0.31f, 1.0f, 0.0f},      {"Color_OOC", 0.9f, 0.9f, 0.9f},
      {"Color_Broadcast", 1.0f, 0.6f, 0.0f},     {"Color_Tell", 0.99f, 0.33f, 0.99f},
      {"Color_Group", 0.99f, 0.99f, 0.33f},      {"Color_NPC", 0.31f, 1.0f, 0.0f},
      {"Color_Tip", 0.31f, 1.0f, 0.0f},          {"Color_Local", 1.0f, 0.6f, 0.0f},
      {"Color_Guild", 0.7f, 0.7f, 1.0f},         {"Color_Channel", 0.33f, 0.99f, 0.99f},
      {"Color_Echo", 0.9f, 0.9f, 0.9f},          {"Color_Error_Context", 0.99f, 0.33f, 0.33f},
      {"Color_Error_OOC", 0.9f, 0.9f, 0.9f},     {"Color_Error_System", 0.9f, 0.9f, 0.9f},
      {"Color_Combat", 0.9f, 0.9f, 0.9f},        {"Color_Warning", 0.99f, 0.33f, 0.33f},
      {"Color_Attention", 0.9f, 0.9f, 0.9f},     {"Color_Debug", 0.33f, 0.99f, 0.99f},
  };
  for (const V& v : vectors) Vectors.Add({v.Name, OptionVector3{v.X, v.Y, v.Z}});

  Strings.Add({"Channel_Label", "Broadcast"});
}

// Defaults come first so that an option absent from this player's file does not keep the value of
// the player loaded before. The player number is stored before the file is looked at, so a later
// Save goes to this player even when there was no file to read.
void OptionsClass::Load(int player, const ClientRenderSettings& settings) {
  Register_Options(settings);
  Player = player;
  const std::string file = File_Name(player);
  INIClass ini(file.c_str());
  if (ini.Section_Count() == 0) return;
  for (int type = 0; type < 5; ++type) {
    // There is no upper limit; the first missing number ends the type. With BOOL-000, BOOL-001 and
    // BOOL-003 in the file, the last is not read, and the INT sections start again from 0.
    for (int i = 0;; ++i) {
      const std::string section = Section_Name(type, i);
      if (ini.Find_Section(section.c_str()) == nullptr) break;
      // The option is matched by the stored name, not by the section number, so files stay
      // readable when the registration order changes. The local string must outlive the switch
      // because n points into its buffer.
      const StringClass name = ini.Get_String(section.c_str(), "OptionName", "");
      const char* n = name.Peek_Buffer();
      const char* s = section.c_str();
      switch (type) {
        case 0:
          // The fallback passed here is the neutral value of the type, not the registered default;
          // the other cases do the same.
          if (auto* r = Find_Bool(n)) r->Value = ini.Get_Bool(s, "OptionValue", false);
          else Report_Obsolete("bool");
          break;
        case 1:
          if (auto* r = Find_Int(n)) r->Value = ini.Get_Int(s, "OptionValue", 0);
          else Report_Obsolete("int");
          break;
        case 2:
          if (auto* r = Find_Float(n)) r->Value = ini.Get_Float(s, "OptionValue", 0.0f);
          else Report_Obsolete("float");
          break;
        case 3:
          if (auto* r = Find_Vector3(n)) r->Value = ini.Get_Vector3(s, "OptionValue", OptionVector3{});
          else Report_Obsolete("vec3");
          break;
        default:
          // The text is copied into the record within this one statement, while the string
          // returned by the ini object still exists.
          if (auto* r = Find_String(n)) r->Value = ini.Get_String(s, "OptionValue", "").Peek_Buffer();
          else Report_Obsolete("String");
          break;
      }
    }
  }
}

// Before any Load the player number is 0, so the options go to that player's file.
bool OptionsClass::Save() {
  const std::string file = File_Name(Player);
  INIClass ini(file.c_str());  // sections past the ones written now survive
  StringClass text;
  // The index passed in is the record's position in its table, so the numbering has no gaps, which
  // Load relies on because it stops at the first one.
  auto put = [&ini](int type, int index, const std::string& name, const char* value) {
    const std::string section = Section_Name(type, index);
    ini.Put_String(section.c_str(), "OptionName", name.c_str());
    ini.Put_String(section.c_str(), "OptionValue", value);
  };
  for (size_t i = 0; i < Bools.Records.size(); ++i)
    put(0, static_cast<int>(i), Bools.Records[i].Name, Bools.Records[i].Value ? "yes" : "no");
  for (size_t i = 0; i < Ints.Records.size(); ++i) {
    text.Format("%d", Ints.Records[i].Value);
    put(1, static_cast<int>(i), Ints.Records[i].Name, text.Peek_Buffer());
  }
  for (size_t i = 0; i < Floats.Records.size(); ++i) {
    // Six decimals are kept: -161 becomes "-161.000000", and finer differences are lost when the
    // file is read again.
    text.Format("%f", static_cast<double>(Floats.Records[i].Value));
    put(2, static_cast<int>(i), Floats.Records[i].Name, text.Peek_Buffer());
  }
  for (size_t i = 0; i < Vectors.Records.size(); ++i) {
    const OptionVector3& v = Vectors.Records[i].Value;
    text.Format("%f,%f,%f", static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z));
    put(3, static_cast<int>(i), Vectors.Records[i].Name, text.Peek_Buffer());
  }
  for (size_t i = 0; i < Strings.Records.size(); ++i)
    put(4, static_cast<int>(i), Strings.Records[i].Name, Strings.Records[i].Value.c_str());

  // A temporary file renamed into place: the old file stays whole until the new one is written.
  const std::string temp = file + ".tmp";
  // The ini object saves by plain file name, while the rename and delete below take the names
  // reported by the factory's file objects. Both are looked up before the save, so without a
  // factory it ends before anything is written.
  const std::string final_path = Written_Path(file.c_str());
  const std::string temp_path = Written_Path(temp.c_str());
  if (final_path.empty() || temp_path.empty()) {
    DEBUG_WARN("Client Options", "no writing file factory for %s", file.c_str());
    return false;
  }
  const int written = ini.Save(temp.c_str());
  // The rename is tried only after a save that reports a positive result, so an empty or failed
  // write cannot replace the old file.
  if (written <= 0 || !plat::Rename_File(temp_path, final_path)) {
    DEBUG_WARN("Client Options", "%s could not be written; the old file is kept", file.c_str());
    // Reached when either the write or the rename failed, so that the temporary file is not left
    // lying beside the old one.
    plat::Delete_File(temp_path);
    return false;
  }
  return true;
}

// The pointer leads into the table's vector and holds only until the options are registered or
// loaded again. Names are looked up per type: a FLOAT name is not found here.
OptionBoolRecord* OptionsClass::Find_Bool(const char* name) { return Bools.Find(name); }
OptionIntRecord* OptionsClass::Find_Int(const char* name) { return Ints.Find(name); }
OptionFloatRecord* OptionsClass::Find_Float(const char* name) { return Floats.Find(name); }
OptionVector3Record* OptionsClass::Find_Vector3(const char* name) { return Vectors.Find(name); }
OptionStringRecord* OptionsClass::Find_String(const char* name) { return Strings.Find(name); }

// An unknown name and a stored false look the same; Find_Bool tells them apart.
bool OptionsClass::Get_Bool(const char* name) {
  const auto* r = Find_Bool(name);
  return r != nullptr && r->Value;
}

int32_t OptionsClass::Get_Int(const char* name) {
  const auto* r = Find_Int(name);
  return r != nullptr ? r->Value : 0;
}

float OptionsClass::Get_Float(const char* name) {
  const auto* r = Find_Float(name);
  return r != nullptr ? r->Value : 0.0f;
}

OptionVector3 OptionsClass::Get_Vector3(const char* name) {
  const auto* r = Find_Vector3(name);
  return r != nullptr ? r->Value : OptionVector3{};
}

// Returns a copy, which stays valid when the tables are rebuilt.
std::string OptionsClass::Get_String(const char* name) {
  const auto* r = Find_String(name);
  return r != nullptr ? r->Value : std::string();
}

// Changes the record in memory only; a Save is needed to keep it. The components are stored
// without a range check.
void OptionsClass::Set_Vector3_Value(OptionVector3Record* record, float x, float y, float z) {
  if (REPORT_IF(record == nullptr)) return;
  record->Value = OptionVector3{x, y, z};
}
