/*
 * Keeps a window on the player's ignored names and turns presses into requests to the server.
 * IgnoreList holds the names in the order they came, Sorted is the copy shown on screen, and
 * TopLine and Selection are both indexes into Sorted. A press only sends a request; the lines
 * change when Set_List, Add_Name or Remove_Name is called, and all three go through Rebuild_Sorted
 * and Fill_Lines. While the window is active, Update follows the slider, marks lines and polls the
 * popup in which a name is typed.
 */
#include "app/Client/social/ui_playeropt.h"

#include <cstdio>

#include "app/Client/interface/gd_slider.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Packets/pkclientchat.h"
#include "base/report/debug_report.h"

namespace {
constexpr const char* TIP_SECTION = "UI_PLAYEROPT";
}  // namespace

std::string PlayerOptionInterface::Line_Text(int line) {
  char name[32];
  std::snprintf(name, sizeof(name), "name%02d_tsi27a", line);
  return name;
}

PlayerOptionInterface::PlayerOptionInterface(ChatPanelInterface* panel) : SocialDialogBase(panel) {}

PlayerOptionInterface::~PlayerOptionInterface() {
  Drop_Popup(Popup);
  if (Is_Active()) {
    Enable_Buttons(false);
    Sorted.clear();
    IgnoreList.clear();
    InterfaceClass::Deactivate();
  }
  if (Slider != nullptr) Slider->Clear_Parts();
}

void PlayerOptionInterface::Load_Layout() {
  const bool loaded = Load_Mesh("tsi27a", "fa_tsi27a.ini");
  if (loaded) {
    Add_Tip_Button(COMMAND_EXIT, "exit", TIP_SECTION, "exit");
    Add_Tip_Button(COMMAND_ADD, "button01", TIP_SECTION, "button01");
    Add_Tip_Button(COMMAND_REMOVE, "button02", TIP_SECTION, "button02");
    Add_Tip_Button(COMMAND_IGNORE_TARGET, "button03", TIP_SECTION, "button03");
    char name[16];
    for (int i = 0; i < LINE_COUNT; ++i) {
      std::snprintf(name, sizeof(name), "name%02d", i);
      Add_Tip_Button(COMMAND_LINE_FIRST + uint32_t(i), name, TIP_SECTION, name);
      Mark_Line_Button(COMMAND_LINE_FIRST + uint32_t(i));
    }
  }
  // Slider and popup are made whether or not the mesh loaded; only the buttons and the background
  // depend on it.
  Slider = Add_Model_Slider(COMMAND_SLIDER);
  Popup = Create_Text_Entry_Popup(Get_View(), 1, 20, true);
  if (Popup != nullptr) Popup->Set_Title("Ignore Player");
  if (loaded) Add_Background(false, Vector3(0, 0, 0));
}

void PlayerOptionInterface::Activate() {
  if (Is_Active()) return;
  ChatPanelBaseClass::Activate();
  Sorted.clear();
  IgnoreList.clear();
  // With -1 here Sync_Top_Line takes the slider's line as a change and calls Fill_Lines, which
  // blanks the names left from an earlier opening.
  TopLine = -1;
  if (Slider != nullptr) Slider->Set_Range(0.0f, float(LINE_COUNT), true);
  Sync_Top_Line();
  Send_Request(CHAT_REQUEST_LIST_IGNORES);
  Enable_Buttons(true);
  Unhighlight(COMMAND_EXIT);
}

void PlayerOptionInterface::Deactivate() {
  if (!Is_Active()) return;
  Enable_Buttons(false);
  Sorted.clear();
  IgnoreList.clear();
  InterfaceClass::Deactivate();
}

void PlayerOptionInterface::Set_View(ViewClass* view, bool activate) {
  if (view == Get_View()) return;
  // The popup is a window of its own and has to be moved to the new view as well.
  Move_Popup(Popup, view);
  ChatPanelBaseClass::Set_View(view, activate);
}

void PlayerOptionInterface::Sync_Top_Line() {
  const int top = Slider_Line(Slider, int(Sorted.size()), LINE_COUNT);
  // This runs on every update, so the lines are refilled only on a change. Rebuild_Sorted sets
  // TopLine to -1 to get past this test.
  if (top == TopLine) return;
  TopLine = top;
  Fill_Lines();
}

void PlayerOptionInterface::Update() {
  if (!Is_Active()) return;
  Sync_Top_Line();
  for (int i = 0; i < LINE_COUNT; ++i)
    Set_Text_Alt(Line_Text(i), (TopLine + i == Selection && Selection >= 0) || Is_Mouse_Over(COMMAND_LINE_FIRST + uint32_t(i)));
  std::string name;
  // The target can change at any time, so the button follows it on each update; the name itself is
  // not used here.
  Set_Button_Enabled(COMMAND_IGNORE_TARGET, Target_Name(name));
  Check_Popup();
}

bool PlayerOptionInterface::Handle_Command(uint32_t command) {
  switch (command) {
    case COMMAND_EXIT:
      Play(CLICK_SOUND);
      Deactivate();
      PendingClose = 1;
      return true;
    case COMMAND_ADD:
      Play(CLICK_SOUND);
      if (Popup != nullptr && Popup->Window() != nullptr) {
        if (Get_View() != nullptr && Popup->Window()->Get_View() != Get_View()) Popup->Window()->Set_View(Get_View(), false);
        Popup->Window()->Activate();
        Popup->Set_Text("");
      }
      // Check_Popup turns the buttons on again once the popup has its answer.
      Enable_Buttons(false);
      return true;
    case COMMAND_REMOVE:
      Play(CLICK_SOUND);
      Remove_Selected();
      return true;
    case COMMAND_IGNORE_TARGET:
      Play(CLICK_SOUND);
      Ignore_Target();
      return true;
    default:
      break;
  }
  if (command >= COMMAND_LINE_FIRST && command < COMMAND_LINE_FIRST + LINE_COUNT) {
    Play(TOGGLE_SOUND);
    // The command gives the line on screen and TopLine turns it into an index in Sorted: command 8
    // with TopLine 5 is index 7. A press on an empty line is taken but selects nothing.
    const int index = TopLine + int(command - COMMAND_LINE_FIRST);
    if (index >= 0 && index < int(Sorted.size())) {
      Selection = index;
      Set_Button_Enabled(COMMAND_REMOVE, true);
    }
    return true;
  }
  return false;
}

void PlayerOptionInterface::Set_List(const std::vector<std::string>& names) {
  IgnoreList = names;
  Rebuild_Sorted();
  Fill_Lines();
  Enable_Buttons(true);
}

void PlayerOptionInterface::Add_Name(const std::string& name) {
  IgnoreList.push_back(name);
  Rebuild_Sorted();
  Fill_Lines();
}

void PlayerOptionInterface::Remove_Name(const std::string& name) {
  // Only the first match goes, so a name listed twice stays once. An unknown name leaves the list
  // as it is, but the rebuild still clears the selection.
  for (auto it = IgnoreList.begin(); it != IgnoreList.end(); ++it) {
    if (*it == name) {
      IgnoreList.erase(it);
      break;
    }
  }
  Rebuild_Sorted();
  Fill_Lines();
}

// The slider needs the new range before Sync_Top_Line reads it. Selection is dropped because the
// old index may now stand for another name.
void PlayerOptionInterface::Rebuild_Sorted() {
  Sorted = Sorted_Copy(IgnoreList, [](const std::string& a, const std::string& b) { return a < b; });
  TopLine = -1;
  if (Slider != nullptr) Slider->Set_Range(float(Sorted.size()), float(LINE_COUNT), true);
  Sync_Top_Line();
  Selection = -1;
  Set_Button_Enabled(COMMAND_REMOVE, false);
}

void PlayerOptionInterface::Fill_Lines() {
  for (int i = 0; i < LINE_COUNT; ++i) {
    const int index = TopLine + i;
    const bool shown = index >= 0 && index < int(Sorted.size());
    Show_Text(Line_Text(i), shown ? Sorted[size_t(index)] : std::string());
    Set_Button_Enabled(COMMAND_LINE_FIRST + uint32_t(i), shown);
  }
}

void PlayerOptionInterface::Check_Popup() {
  if (!Popup_Active(Popup)) return;
  const int32_t result = Popup->Get_Result();
  if (result == TextEntryPopup::RESULT_OPEN) return;
  // The text is read before the popup closes. A confirmed but empty entry closes it without a
  // request.
  const std::string text = Popup->Get_Text();
  if (result == TextEntryPopup::RESULT_CONFIRMED && !text.empty()) Send_Request(CHAT_REQUEST_ADD_IGNORE, text);
  Popup->Window()->Deactivate();
  Enable_Buttons(true);
}

void PlayerOptionInterface::Enable_Buttons(bool on) {
  for (uint32_t command = COMMAND_EXIT; command <= COMMAND_IGNORE_TARGET; ++command) Set_Button_Enabled(command, on);
  // Lines past the list stay off.
  for (int i = 0; i < LINE_COUNT; ++i) {
    const int index = TopLine + i;
    Set_Button_Enabled(COMMAND_LINE_FIRST + uint32_t(i), on && index >= 0 && index < int(Sorted.size()));
  }
  // The loop above turned the remove button on with the rest, but it needs a selected name.
  if (on && Selection < 0) Set_Button_Enabled(COMMAND_REMOVE, false);
}

void PlayerOptionInterface::Remove_Selected() {
  if (Selection < 0 || Selection >= int(Sorted.size())) {
    Fail_If_Reported("Selection < 0 || Selection >= list_size", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // The name stays on screen until Remove_Name is called for it.
  Send_Request(CHAT_REQUEST_REMOVE_IGNORE, Sorted[size_t(Selection)]);
}

// Update uses this to switch the button and Ignore_Target to get the name to send. Without a link,
// or in the starbase view, there is no target and name is left untouched.
bool PlayerOptionInterface::Target_Name(std::string& name) {
  ChatSessionLink* link = Link();
  return link != nullptr && !link->In_Starbase_View() && link->Get_Player_Target_Name(name);
}

void PlayerOptionInterface::Ignore_Target() {
  std::string name;
  if (Target_Name(name)) Send_Request(CHAT_REQUEST_ADD_IGNORE, name);
}
