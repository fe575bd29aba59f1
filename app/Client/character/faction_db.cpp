/*
 * Keeps one shared table of faction texts for a counted set of users, and a window that shows one
 * record of it. The first Load fills the table and the last matching Release empties it; lookups
 * hand out copies, so a text outlives the table. The window claims its text file and model texts
 * when built, needs Init for its gadgets, and is opened by Show_Faction, which writes both texts
 * before it activates.
 */
#include "app/Client/character/faction_db.h"

#include <unordered_map>

#include "Qflib/ini.h"
#include "app/Client/character/character_common.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/ui_mesh.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

namespace {

struct FactionRecordText {
  std::string Name;
  std::string Description;
};

std::unordered_map<std::string, FactionRecordText>& Factions() {
  static std::unordered_map<std::string, FactionRecordText> table;
  return table;
}
int& Users() {
  static int users = 0;
  return users;
}

constexpr const char* PANEL_MODEL = "TSI30B";
constexpr const char* PANEL_TEXTS = "fa_tsi30a.ini";

}  // namespace

void FactionDatabase::Read(const INIClass& ini) {
  for (INISectionClass* section = ini.First_Section(); section != nullptr; section = section->Next_Section()) {
    const char* key = section->Get_Name();
    if (key == nullptr) continue;
    // Operator[] finds or creates the record, so a key read a second time has its texts
    // overwritten and Get_Count does not grow.
    FactionRecordText& record = Factions()[key];
    record.Name = ini.Get_String(key, "Name", key).Peek_Buffer();
    record.Description = ini.Get_String(key, "Description", key).Peek_Buffer();
  }
}

void FactionDatabase::Load() {
  // The old count decides: 0 reads the file, 1 or more just adds a user. The count rises even if
  // the file yields no sections, so every Load needs its Release.
  if (Users()++ > 0) return;
  INIClass ini;
  ini.Load_File(FILE_NAME);
  Read(ini);
}

void FactionDatabase::Release() {
  // An unmatched Release stops here. At -1 the next Load would bring the count to 0, and its own
  // Release would then return without clearing.
  if (Users() <= 0) return;
  if (--Users() == 0) Factions().clear();
}

void FactionDatabase::Clear() {
  Factions().clear();
  Users() = 0;
}

int FactionDatabase::Get_User_Count() { return Users(); }
size_t FactionDatabase::Get_Count() { return Factions().size(); }

std::string FactionDatabase::Get_Name(const char* key) {
  // A std::string cannot be built from null, so a null key is looked up, and handed back, as empty
  // text.
  const std::string k = key != nullptr ? key : "";
  auto it = Factions().find(k);
  if (it == Factions().end()) {
    CHAR_REPORT("it == _Factions.end()");
    return k;
  }
  return it->second.Name;
}

bool FactionDatabase::Knows(const char* key) { return key != nullptr && Factions().count(key) != 0; }

std::string FactionDatabase::Get_Description(const char* key) {
  const std::string k = key != nullptr ? key : "";
  auto it = Factions().find(k);
  if (it == Factions().end()) {
    CHAR_REPORT("it == _Factions.end()");
    return k;
  }
  return it->second.Description;
}

// ---- the detail panel ----

FactionPanelInterface::FactionPanelInterface(SpaceClientClass* client)
    : MeshInterfaceClass(new UIMeshClass(PANEL_MODEL, 1), static_cast<void*>(client)) {
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(PANEL_TEXTS);
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance(); fonts != nullptr && Peek_Model() != nullptr)
    fonts->Add_Render_Object_Texts(Peek_Model());
}

FactionPanelInterface::~FactionPanelInterface() {
  // Runs while the mesh still exists, and undoes the constructor's steps in reverse order.
  if (Is_Active()) Deactivate();
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance(); fonts != nullptr && Peek_Model() != nullptr)
    fonts->Remove_Render_Object_Texts(Peek_Model());
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(PANEL_TEXTS);
}

RenderObjClass* FactionPanelInterface::Peek_Model() const { return Peek_Mesh() != nullptr ? Peek_Mesh()->Peek_Render_Obj() : nullptr; }

void FactionPanelInterface::Init() {
  RenderObjClass* model = Peek_Model();
  if (model == nullptr) {
    CHAR_REPORT("!InterfaceMesh");
    return;
  }
  auto* exit = new SubObjectButtonClass(model, "EXIT01", Get_Layer(), 85, 3);
  InterfaceClass::Add_Gadget(exit, COMMAND_EXIT);
  MeshInterfaceClass::Add_Gadget(exit);
  if (charscreens::Text_Set(model) == nullptr) G_Assert_Failed("WrapGroup", TESS_SOURCE_NAME, __LINE__);
  auto* back = new UIBackGadgetClass(model);
  InterfaceClass::Add_Gadget(back, COMMAND_BACKGROUND);
  back->Set_Sort_Order(UIBackGadgetClass::SORT_ORDER);
}

bool FactionPanelInterface::Handle_Command(uint32_t command) {
  if (command != COMMAND_EXIT) return false;
  charscreens::Play("Roll_Select02b.wav");
  Deactivate();
  return true;
}

void FactionPanelInterface::Show_Faction(const char* key) {
  RenderObjClass* model = Peek_Model();
  // Without a text set the window still opens, with its texts left as they were.
  if (charscreens::Text_Set(model) != nullptr) {
    charscreens::Replace_Wrapped(model, "WRAP_NAME_TSI30B", FactionDatabase::Get_Name(key).c_str());
    charscreens::Replace_Wrapped(model, "WRAP_DESC_TSI30B", FactionDatabase::Get_Description(key).c_str());
  }
  Activate();
}
