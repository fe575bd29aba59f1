/*
 * Moves a window's shortcuts between two forms: records in Restore, which mirror one INI section,
 * and live gadgets in ShortcutGadgets, which sit on the attached bars. Restore_Gadgets turns
 * records into gadgets, and Update_Restore turns gadgets back into records and saves the file.
 * Get_State looks only at the bars and at whether Restore is empty, so leftover records mean that
 * a restore is still due. Bars have to be attached before anything is restored or added, and
 * Detach has to run before destruction if the current places are to be saved.
 */
#include "app/Client/inventory/shortcut_gadgets.h"

#include <cstdio>

#include "Qflib/ini.h"
#include "Qflib/wwstring.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/slot_interface.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "base/report/debug_report.h"

namespace {

// Index 3 with "Bar" gives "3_Bar". The longest int, its underscore and "Button" need 19 bytes
// with the terminator, so the buffer has room to spare; a much longer field name would be cut by
// snprintf.
std::string Record_Key(int index, const char* what) {
  char key[32];
  std::snprintf(key, sizeof(key), "%d_%s", index, what);
  return key;
}

}  // namespace

std::string Sanitize_Shortcut_Text(const std::string& text) {
  std::string out = text;
  // The cast matters where char is signed: a byte such as 0xE9 would compare as -23, fall below
  // 0x20 and be blanked, which would ruin non-ASCII names. Each control character becomes one
  // blank, so the length stays the same.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

std::vector<ShortcutRestoreRecord> Read_Shortcut_Section(const INIClass& ini, const char* section, bool* been_created) {
  std::vector<ShortcutRestoreRecord> records;
  if (been_created != nullptr) *been_created = ini.Get_Bool(section, "ShortcutBeenCreated", false);
  int count = ini.Get_Int(section, "Num", 0);
  if (count > MAX_SHORTCUT_RECORDS) {
    Fail_If_Reported("Num > MAX_SHORTCUT_RECORDS", TESS_SOURCE_NAME, __LINE__);
    count = MAX_SHORTCUT_RECORDS;
  }
  // A negative Num runs no pass and gives an empty list. A skipped record doesn't stop the loop:
  // with Num 3 and a bad record 1, records 0 and 2 are returned, and the next write numbers them 0
  // and 1.
  for (int i = 0; i < count; ++i) {
    ShortcutRestoreRecord record;
    // The default of -1 makes a missing key look like a negative place, so the checks below catch
    // both cases.
    record.Bar = ini.Get_Int(section, Record_Key(i, "Bar").c_str(), -1);
    record.Group = ini.Get_Int(section, Record_Key(i, "Group").c_str(), -1);
    record.Button = ini.Get_Int(section, Record_Key(i, "Button").c_str(), -1);
    if (record.Bar < 0) {
      Fail_If_Reported("bar < 0", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    if (record.Group < 0) {
      Fail_If_Reported("group < 0", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    if (record.Button < 0) {
      Fail_If_Reported("button < 0", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    StringClass key;
    ini.Get_String(key, section, Record_Key(i, "Key").c_str(), "");
    // A std::string must not be built from a null pointer, hence the test of the buffer.
    record.Key = key.Peek_Buffer() != nullptr ? key.Peek_Buffer() : "";
    records.push_back(std::move(record));
  }
  return records;
}

void Write_Shortcut_Section(INIClass& ini, const char* section, const std::string& name,
                            const std::vector<ShortcutRestoreRecord>& records, bool been_created) {
  // Clearing first removes records with higher numbers from an earlier write. Going from five
  // records to three would otherwise leave the 3_ and 4_ keys behind.
  ini.Clear(section);
  if (!name.empty()) ini.Put_String(section, "Name", Sanitize_Shortcut_Text(name).c_str());
  int i = 0;
  for (const ShortcutRestoreRecord& record : records) {
    ini.Put_Int(section, Record_Key(i, "Bar").c_str(), record.Bar);
    ini.Put_Int(section, Record_Key(i, "Group").c_str(), record.Group);
    ini.Put_Int(section, Record_Key(i, "Button").c_str(), record.Button);
    ini.Put_String(section, Record_Key(i, "Key").c_str(), Sanitize_Shortcut_Text(record.Key).c_str());
    ++i;
  }
  ini.Put_Int(section, "Num", i);
  ini.Put_Bool(section, "ShortcutBeenCreated", been_created);
}

// ---- the set ----

ShortcutGadgetInterface::ShortcutGadgetInterface(const char* name, SpaceClientClass* client) {
  // Without a client there is no player id to build the section from, so the set stays empty and
  // nothing is loaded.
  if (client == nullptr) {
    Fail_If_Reported("!sclient", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Section = std::to_string(static_cast<uint64_t>(client->Get_Ticket().FirstWord)) + "_" + (name != nullptr ? name : "");
  Take_Name_From(client);
  Load();
}

// Nothing is saved here. The derived part is already gone, so Get_Key would resolve to the base
// version, which returns false, and the gadgets would yield no records.
ShortcutGadgetInterface::~ShortcutGadgetInterface() {
  Destroy_Gadgets();
  if (ShortcutUI != nullptr) ShortcutUI->Release_Ref();
}

// Name keeps its old value when there is no player object or no text; Attach and Detach try again
// while it is empty.
void ShortcutGadgetInterface::Take_Name_From(SpaceClientClass* client) {
  if (client == nullptr) return;
  if (ClientObjectClass* player = client->Get_Player_Object()) {
    StringClass display;
    player->Get_Display_Name(display);
    if (display.Peek_Buffer() != nullptr) Name = display.Peek_Buffer();
  }
}

void ShortcutGadgetInterface::Load() {
  if (!Restore.empty()) {
    Fail_If_Reported("!Restore.empty()", TESS_SOURCE_NAME, __LINE__);
    Restore.clear();
  }
  INIClass ini(FILE_NAME);
  Restore = Read_Shortcut_Section(ini, Section.c_str(), &ShortcutBeenCreated);
}

void ShortcutGadgetInterface::Save() {
  // The whole file is read before the section is replaced, so the sections of other players and
  // windows survive the save.
  INIClass ini(FILE_NAME);
  Write_Shortcut_Section(ini, Section.c_str(), Name, Restore, ShortcutBeenCreated);
  if (ini.Save(FILE_NAME) == 0) DEBUG_WARN("shortcuts", "%s could not be written", FILE_NAME);
}

void ShortcutGadgetInterface::Destroy_Gadgets() {
  while (!ShortcutGadgets.empty()) {
    // The entry leaves the vector before the gadget is destroyed, so the list doesn't hold a
    // pointer to a dead gadget.
    SlotDataGadget* gadget = ShortcutGadgets.back();
    ShortcutGadgets.pop_back();
    if (gadget != nullptr) Destroy_Gadget(gadget);
  }
}

void ShortcutGadgetInterface::Attach(ShortcutBarSet* bars) {
  if (ShortcutUI != nullptr) {
    // The order matters: Update_Restore asks the old bars where each gadget sits, so it must run
    // before the gadgets are destroyed and the bars released.
    Update_Restore();
    Destroy_Gadgets();
    ShortcutUI->Release_Ref();
    ShortcutUI = nullptr;
  }
  if (bars == nullptr) return;
  // This reference is held until the next Attach, Detach or the destructor gives it back.
  bars->Add_Ref();
  ShortcutUI = bars;
  if (Name.empty()) {
    if (bars->Get_Client() == nullptr) Fail_If_Reported("!client", TESS_SOURCE_NAME, __LINE__);
    else Take_Name_From(bars->Get_Client());
  }
}

void ShortcutGadgetInterface::Detach() {
  // The name is fetched first because Update_Restore writes it to the file, and the bars are still
  // needed to reach the client.
  if (Name.empty() && ShortcutUI != nullptr) Take_Name_From(ShortcutUI->Get_Client());
  Update_Restore();
  Destroy_Gadgets();
  if (ShortcutUI != nullptr) ShortcutUI->Release_Ref();
  ShortcutUI = nullptr;
}

int ShortcutGadgetInterface::Get_State() const {
  if (ShortcutUI == nullptr || !ShortcutUI->Is_Active()) return STATE_NONE;
  return Restore.empty() ? STATE_RESTORED : STATE_NOT_RESTORED;
}

bool ShortcutGadgetInterface::Restore_Gadgets() {
  // Passing this check also guarantees that ShortcutUI is not null in the loop below.
  if (Get_State() != STATE_NOT_RESTORED) {
    Fail_If_Reported("Get_State() != STATE_NOT_RESTORED", TESS_SOURCE_NAME, __LINE__);
    return true;
  }
  bool restored = false;
  for (const ShortcutRestoreRecord& record : Restore) {
    SlotDataGadget* gadget = Create_Gadget_From_Key(record.Key.c_str());
    if (gadget != nullptr) {
      if (ShortcutUI->Add_Gadget_At(gadget, record.Bar, record.Group, record.Button)) {
        ShortcutGadgets.push_back(gadget);
        restored = true;
      } else {
        G_Assert_Failed("added", TESS_SOURCE_NAME, __LINE__);
        Destroy_Gadget(gadget);
      }
    } else if (restored) {
      G_Assert_Failed("!restored", TESS_SOURCE_NAME, __LINE__);
    }
  }
  // When no gadget could be placed the records stay, so the state remains STATE_NOT_RESTORED and
  // the call can be repeated later.
  if (!restored) return false;
  Restore.clear();
  return true;
}

SlotDataGadget* ShortcutGadgetInterface::Add_Shortcut(int32_t slot, ShortcutBarButton* button) {
  if (ShortcutUI == nullptr) {
    Fail_If_Reported("!ShortcutUI", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  SlotDataGadget* gadget = Create_Gadget(slot);
  if (gadget == nullptr) return nullptr;
  bool placed = false;
  // A given button is the sole candidate, with no fallback to another place. Without one, the
  // default bar is tried first and then whatever place the bars offer.
  if (button != nullptr) placed = button->Take_Gadget(gadget);
  else placed = ShortcutUI->Add_Gadget_On_Bar(gadget, Get_Default_Bar()) || ShortcutUI->Add_Gadget(gadget);
  if (!placed) {
    Destroy_Gadget(gadget);
    return nullptr;
  }
  // The sound is held back while saved records still wait to be restored.
  if (Restore.empty()) Play_Slot_Sound("shortcut_created_sn_1.wav");
  ShortcutGadgets.push_back(gadget);
  ShortcutBeenCreated = true;
  return gadget;
}

bool ShortcutGadgetInterface::Remove_Shortcut(size_t index) {
  if (index >= ShortcutGadgets.size()) {
    Fail_If_Reported("(unsigned)scut >= ShortcutGadgets.size()", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  SlotDataGadget* gadget = ShortcutGadgets[index];
  // Erased before the null check, so an empty entry is dropped as well. Later gadgets move down by
  // one index.
  ShortcutGadgets.erase(ShortcutGadgets.begin() + static_cast<std::ptrdiff_t>(index));
  if (gadget == nullptr) {
    Fail_If_Reported("!scut_gadg", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  Destroy_Gadget(gadget);
  return true;
}

// Attach and Detach destroy the gadgets right after this call, since the records now stand for
// them.
void ShortcutGadgetInterface::Update_Restore() {
  // Walking from the back keeps the remaining indices valid while entries are erased.
  for (size_t i = ShortcutGadgets.size(); i-- > 0;) {
    SlotDataGadget* gadget = ShortcutGadgets[i];
    if (gadget == nullptr) {
      Fail_If_Reported("!scut_gadg", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    // A gadget held by either mouse button may have left its place for the moment, so lacking an
    // owner doesn't condemn it.
    const bool dragged = GadgetClass::Left_Sticky() == gadget || GadgetClass::Right_Sticky() == gadget;
    if (!gadget->Has_Shortcut_Owner() && !dragged) {
      ShortcutGadgets.erase(ShortcutGadgets.begin() + static_cast<std::ptrdiff_t>(i));
      Destroy_Gadget(gadget);
    }
  }
  // Records not yet put back (the bars came and went before a restore succeeded) are kept after the
  // places of the gadgets, so that leaving the bars early loses no saved shortcut.
  std::vector<ShortcutRestoreRecord> pending = std::move(Restore);
  // A moved-from vector has an unspecified content, so it is emptied explicitly before being
  // filled again.
  Restore.clear();
  for (SlotDataGadget* gadget : ShortcutGadgets) {
    if (gadget == nullptr) {
      Fail_If_Reported("!gadget", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    ShortcutRestoreRecord record;
    const bool found = ShortcutUI != nullptr && ShortcutUI->Find_Gadget(gadget, &record.Bar, &record.Group, &record.Button);
    if (!found) {
      Fail_If_Reported("!found", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    if (Get_Key(gadget, record.Key)) Restore.push_back(std::move(record));
  }
  for (ShortcutRestoreRecord& record : pending) Restore.push_back(std::move(record));
  Save();
}
