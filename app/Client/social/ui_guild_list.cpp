/*
 * Scrolls a list of text lines through nine text rows of a mesh. Names holds the whole list and
 * FirstShown the index of the line in the top row. Sync_First_Shown reads the slider and repaints
 * when that index has moved; Update calls it while the window is active. Activate empties the
 * list, so names have to be set after it, not before.
 */
#include "app/Client/social/ui_guild_list.h"

#include <cstdio>

#include "app/Client/interface/gd_slider.h"
#include "app/Client/social/ui_chat_panel.h"

namespace {
constexpr const char* TIP_SECTION = "UI_GUILD_LIST";
}  // namespace

std::string GuildListInterface::Line_Text(int line) {
  char name[32];
  std::snprintf(name, sizeof(name), "name%02d_TSI36a", line);
  return name;
}

GuildListInterface::GuildListInterface(ChatPanelInterface* panel) : SocialDialogBase(panel) {}

GuildListInterface::~GuildListInterface() {
  if (Is_Active()) {
    Set_Button_Enabled(COMMAND_EXIT, false);
    Set_Button_Enabled(COMMAND_CLOSE, false);
    InterfaceClass::Deactivate();
  }
  if (Slider != nullptr) Slider->Clear_Parts();
}

void GuildListInterface::Load_Layout() {
  const bool loaded = Load_Mesh("tsi36a", "fa_tsi36a.ini");
  if (loaded) {
    Add_Tip_Button(COMMAND_EXIT, "exit", TIP_SECTION, "EXIT");
    Add_Tip_Button(COMMAND_CLOSE, "button01", TIP_SECTION, "CLOSE");
  }
  Slider = Add_Model_Slider(COMMAND_SLIDER);
  if (loaded) Add_Background(true, Vector3(0, 0, 0));
}

void GuildListInterface::Set_View(ViewClass* view, bool activate) { Set_View_If_Changed(view, activate); }

bool GuildListInterface::Sync_First_Shown() {
  const int first = Slider_Line(Slider, int(Names.size()), LINE_COUNT);
  if (first == FirstShown) return false;
  FirstShown = first;
  Refresh_Lines();
  return true;
}

void GuildListInterface::Activate() {
  if (Is_Active()) return;
  ChatPanelBaseClass::Activate();
  Names.clear();
  // With -1 here, any slider line of 0 or more counts as a change, so the sync below blanks the
  // rows. Deactivate empties Names but leaves the old text in them.
  FirstShown = -1;
  if (Slider != nullptr) {
    Slider->Set_Range(0.0f, float(LINE_COUNT), true);
    Sync_First_Shown();
    Slider->Set_Value(0.0f, false);
  } else {
    Sync_First_Shown();
  }
  Set_Button_Enabled(COMMAND_EXIT, true);
  Set_Button_Enabled(COMMAND_CLOSE, true);
  Unhighlight(COMMAND_EXIT);
  Closed = 0;
}

void GuildListInterface::Deactivate() {
  if (!Is_Active()) return;
  Closed = 0;
  Set_Button_Enabled(COMMAND_EXIT, false);
  Set_Button_Enabled(COMMAND_CLOSE, false);
  Names.clear();
  InterfaceClass::Deactivate();
}

void GuildListInterface::Update() {
  if (!Is_Active()) return;
  Sync_First_Shown();
}

bool GuildListInterface::Handle_Command(uint32_t command) {
  if (command != COMMAND_EXIT && command != COMMAND_CLOSE) return false;
  Play(CLICK_SOUND);
  Closed = 1;
  return true;
}

void GuildListInterface::Set_Names(const std::vector<std::string>& names) {
  Names = names;
  // Forces the repaint: a new list can start at the same top line as the old one, and an unchanged
  // index would leave the old names standing.
  FirstShown = -1;
  if (Slider != nullptr) Slider->Set_Range(float(Names.size()), float(LINE_COUNT), true);
  Sync_First_Shown();
  Set_Button_Enabled(COMMAND_EXIT, true);
  Set_Button_Enabled(COMMAND_CLOSE, true);
}

void GuildListInterface::Add_Names(const std::vector<std::string>& names) {
  Names.insert(Names.end(), names.begin(), names.end());
  // Repaints without waiting for the slider, because a longer list need not move the top line.
  // Going from 4 names to 7 fills rows 4 to 6 while FirstShown stays 0.
  Refresh_Lines();
  if (Slider != nullptr) Slider->Set_Range(float(Names.size()), float(LINE_COUNT), true);
  Sync_First_Shown();
}

// Rows past either end of the list get an empty text, which wipes what they showed before.
void GuildListInterface::Refresh_Lines() {
  for (int i = 0; i < LINE_COUNT; ++i) {
    const int index = FirstShown + i;
    Show_Text(Line_Text(i), index >= 0 && index < int(Names.size()) ? Names[size_t(index)] : std::string());
  }
}
