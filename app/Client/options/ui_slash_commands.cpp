/*
 * Lists the slash commands from an INI file in a fixed set of lines with a slider, and shows the
 * description of the one clicked. Load_Layout builds the gadgets and reads the entries. From then
 * on the slider holds the scroll position: Update turns its value into TopLine, refills the lines
 * when that changes and marks the selected one. Activate sets the slider's range from the entry
 * count, so the entries must be loaded before it.
 */
#include "app/Client/options/ui_slash_commands.h"

#include <algorithm>
#include <cstdio>

#include "Qflib/ini.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/gd_slider.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

std::vector<SlashCommandEntry> Read_Slash_Commands(const INIClass& ini) {
  std::vector<SlashCommandEntry> entries;
  char section[32];
  // Sections must be numbered without gaps from SLASH-000. With 000, 001 and 003 present, reading
  // stops at 002 and two entries result.
  for (int n = 0;; ++n) {
    std::snprintf(section, sizeof(section), "SLASH-%03d", n);
    if (ini.Find_Section(section) == nullptr) break;
    SlashCommandEntry entry;
    entry.Command = ini.Get_String(section, "Command", "Undefined").Peek_Buffer();
    entry.Desc = ini.Get_String(section, "Desc", "No Description available").Peek_Buffer();
    entries.push_back(std::move(entry));
  }
  return entries;
}

SlashCommandListInterface::~SlashCommandListInterface() {
  // A virtual call from a destructor still reaches this class's Deactivate here; from the base
  // destructor it no longer would.
  if (Is_Active()) Deactivate();
  if (Slider != nullptr) Slider->Clear_Parts();
}

std::string SlashCommandListInterface::Line_Name(int i) {
  char name[24];
  std::snprintf(name, sizeof(name), "name%02d_tsi29a", i);
  return name;
}

void SlashCommandListInterface::Load_Layout() {
  Load_Mesh("tsi29a", "fa_tsi29a.ini");
  Add_Button(1, "exit", nullptr, TIP_SECTION);
  Add_Button(2, "add", nullptr, TIP_SECTION);
  char name[16];
  for (int i = 0; i < LINE_COUNT; ++i) {
    if (InterfaceMesh == nullptr) break;
    std::snprintf(name, sizeof(name), "name%02d", i);
    Add_Button(4 + static_cast<uint32_t>(i), name, Line_Name(i).c_str());
  }
  // The slider is created even without a model, because Activate, Scroll_To and Update use it
  // without a null check.
  Slider = Add_Slider(12);
  if (InterfaceMesh != nullptr && InterfaceMesh->Get_Bone_Index("slider_00_min") != 0) Slider->Setup(InterfaceMesh, false, 0);
  if (InterfaceMesh != nullptr) Add_Background(false, Vector3(0, 0, 0));
  Load_Commands();
}

void SlashCommandListInterface::Load_Commands() {
  // Cleared first, so a failed load leaves an empty list and not the previous entries.
  Entries.clear();
  INIClass ini(FILE_NAME);
  if (!ini.Is_Loaded()) {
    DEBUG_WARN("slash_commands", "%s is missing or empty: the command list is empty", FILE_NAME);
    return;
  }
  Entries = Read_Slash_Commands(ini);
}

int SlashCommandListInterface::Get_Max_Top_Line() const {
  // The size becomes an int before the subtraction, so a list shorter than the window gives a
  // negative number that max turns into 0, not a huge unsigned one.
  return std::max(0, static_cast<int>(Entries.size()) - LINE_COUNT);
}

void SlashCommandListInterface::Activate() {
  if (Is_Active()) return;
  OptionDialogBase::Activate();
  // No clamped slider value equals -1, so an Update that ran before TopLine is set below would
  // refill the lines.
  TopLine = -1;
  Slider->Set_Range(static_cast<float>(Entries.size()), static_cast<float>(LINE_COUNT), true);
  TopLine = std::clamp(static_cast<int>(Slider->Get_Value()), 0, Get_Max_Top_Line());
  Fill_Lines();
  for (uint32_t c : {1u, 2u})
    if (GadgetClass* b = Peek_Gadget_Of(c)) b->Set_Enabled(true);
}

void SlashCommandListInterface::Deactivate() {
  if (!Is_Active()) return;
  for (uint32_t c : {1u, 2u})
    if (GadgetClass* b = Peek_Gadget_Of(c)) b->Set_Enabled(false);
  OptionDialogBase::Deactivate();
}

void SlashCommandListInterface::Scroll_To(int top) {
  // The position goes through the slider, because Update takes TopLine from there and would undo a
  // direct change.
  Slider->Set_Value(static_cast<float>(std::clamp(top, 0, Get_Max_Top_Line())), true);
  Update();
}

void SlashCommandListInterface::Fill_Lines() {
  for (int i = 0; i < LINE_COUNT; ++i) {
    const size_t index = static_cast<size_t>(TopLine + i);
    // Lines past the last entry are blanked, so no text from an earlier position remains.
    Show_Text(Line_Name(i).c_str(), index < Entries.size() ? Entries[index].Command : std::string());
  }
}

void SlashCommandListInterface::Think() {
  OptionDialogBase::Think();
  Update();
}

void SlashCommandListInterface::Update() {
  const int value = std::clamp(static_cast<int>(Slider->Get_Value()), 0, Get_Max_Top_Line());
  if (value != TopLine) {
    TopLine = value;
    Fill_Lines();
  }
  for (int i = 0; i < LINE_COUNT; ++i) {
    Highlighted[i] = Selection >= 0 && TopLine + i == Selection;
    if (FontSys* text = Find_Text(Line_Name(i).c_str())) text->Use_Alt_Font(Highlighted[i] ? 1 : 0);
  }
}

bool SlashCommandListInterface::Handle_Command(uint32_t command) {
  if (command == 1 || command == 2) {
    Click();
    Close_Self();
    return true;
  }
  if (command >= 4 && command <= 10) {
    Services->Play_Sound(TOGGLE_SOUND);
    // With TopLine 3, command 6 is the third line and selects entry 5.
    Selection = TopLine + static_cast<int>(command) - 4;
    // A click on a blank line past the last entry leaves the description as it was.
    if (Selection >= 0 && static_cast<size_t>(Selection) < Entries.size()) {
      const std::string& desc = Entries[static_cast<size_t>(Selection)].Desc;
      Note_Text("WRAP_DESC_TSI29A", desc);
      if (InterfaceMesh != nullptr) {
        if (FontManagerClass* fonts = FontManagerClass::Get_Instance())
          if (TextSetClass* set = fonts->Find_Text_Set(InterfaceMesh)) set->Replace_String("WRAP_DESC_TSI29A", desc.c_str());
      }
    }
    Update();
    return true;
  }
  return false;
}
