/*
 * Shows the player's friends in a scrolling, sortable list and turns clicks into chat requests.
 * FriendList keeps the entries as they arrived, and Rebuild makes PlayersInfo, the sorted copy
 * that the lines, TopLine and Selection index into. Adding and removing only send requests; the
 * list itself changes through Set_List, Add_Friend_Entry and Remove_Friend_Entry. Update drives
 * the rest while the window is active: scrolling, highlights, the name popup and the buttons that
 * depend on a target or a group.
 */
#include "app/Client/social/ui_friends.h"

#include <strings.h>

#include <cstdio>

#include "app/Client/hud/gd_toggle.h"
#include "app/Client/interface/gd_slider.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Packets/pkclientchat.h"
#include "base/report/debug_report.h"

namespace {
constexpr const char* TIP_SECTION = "UI_FRIENDS";
constexpr const char* FRIEND_SECTION = "UI_FRIEND";
constexpr int32_t REFUSAL_TYPE = 11;
constexpr float DIM = 0.5f;

struct FriendButtonRow {
  uint32_t Command;
  const char* Name;
  const char* FriendKey;  // the tooltip of "UI_FRIEND" that replaces the first one
};
// The command numbers must agree with the COMMAND_ constants that Handle_Command switches on. Rows
// with a null last field keep the tooltip they were first given.
constexpr FriendButtonRow BUTTONS[] = {
    {1, "exit", nullptr},        {2, "add", "ADD_PLAYER"},       {3, "remove", "REMOVE_PLAYER"}, {4, "add_target", "ADD_TARGET"},
    {5, "send_message", "CHAT_WITH"}, {6, "name", nullptr},      {7, "status", nullptr},         {8, "add_group", "ADD_GROUP"},
};

// Status order, mended: offline friends after every online one, then by location, then by name. (By the
// bytes alone "Offline" would come before "Sol".)
bool Sorts_Before_By_Status(const FriendRecord& a, const FriendRecord& b) {
  const bool a_off = Is_Offline_Status(a.Status), b_off = Is_Offline_Status(b.Status);
  // When just one of the two is offline, the online one wins. Zed in "Sol", Ann in "Offline" and
  // Bob in "Sol" therefore come out as Bob, Zed, Ann.
  if (a_off != b_off) return !a_off;
  if (a.Status != b.Status) return a.Status < b.Status;
  return a.Name < b.Name;
}
}  // namespace

// Letter case is ignored but the whole text must match, so the " " written to unused lines does
// not count as offline.
bool Is_Offline_Status(const std::string& status) { return strcasecmp(status.c_str(), "offline") == 0; }

std::string FriendsInterface::Name_Text(int line) {
  char name[32];
  std::snprintf(name, sizeof(name), "name%02d_TSI28A", line);
  return name;
}

std::string FriendsInterface::Location_Text(int line) {
  char name[32];
  std::snprintf(name, sizeof(name), "LOCATION%02d_TSI28A", line);
  return name;
}

FriendsInterface::FriendsInterface(ChatPanelInterface* panel) : SocialDialogBase(panel) {
  if (ChatSessionLink* link = Link()) Restricted = link->Get_Bool_Option(OPTION, false);
}

// The clean-up of Deactivate is repeated here because the base destructor can no longer reach this
// class's override. The slider lets go of its parts now, before the base destructor drops the
// model.
FriendsInterface::~FriendsInterface() {
  Drop_Popup(Popup);
  if (Is_Active()) {
    Enable_Buttons(false);
    PlayersInfo.clear();
    FriendList.clear();
    InterfaceClass::Deactivate();
  }
  if (Slider != nullptr) Slider->Clear_Parts();
  // The player's choice of who sees them online outlives the window.
  if (ChatSessionLink* link = Link()) {
    if (link->Get_Bool_Option(OPTION, Restricted) != Restricted) {
      link->Set_Bool_Option(OPTION, Restricted);
      link->Save_Options();
    }
  }
}

// A failed model skips only the gadgets that need its parts. The slider, the popup and the check
// state are still set up, so the other methods can run without a model.
void FriendsInterface::Load_Layout() {
  const bool loaded = Load_Mesh("tsi28a", "fa_tsi28a.ini");
  if (loaded) {
    for (const FriendButtonRow& row : BUTTONS) Add_Tip_Button(row.Command, row.Name, TIP_SECTION, row.Name);
    char name[16];
    for (int i = 0; i < LINE_COUNT; ++i) {
      std::snprintf(name, sizeof(name), "name%02d", i);
      // Line i sends COMMAND_LINE_FIRST + i, and Handle_Command subtracts the same base to get the
      // line back.
      Add_Tip_Button(COMMAND_LINE_FIRST + uint32_t(i), name, nullptr, nullptr);
      Mark_Line_Button(COMMAND_LINE_FIRST + uint32_t(i));
    }
    Add_Toggle(COMMAND_EVERYBODY, "check00", nullptr);
    Add_Toggle(COMMAND_ONLY_FRIENDS, "check01", nullptr);
  }
  Set_Checked(COMMAND_EVERYBODY, !Restricted);
  Set_Checked(COMMAND_ONLY_FRIENDS, Restricted);
  Slider = Add_Model_Slider(COMMAND_SLIDER);
  Popup = Create_Text_Entry_Popup(Get_View(), 1, 20, true);
  if (Popup != nullptr) Popup->Set_Title("Friend Player");
  if (loaded) {
    // Runs after the buttons exist and overrides the first tooltip of five of the eight rows.
    for (const FriendButtonRow& row : BUTTONS)
      if (row.FriendKey != nullptr) Set_Tip(row.Command, FRIEND_SECTION, row.FriendKey);
    Add_Background(true, Vector3(0, 0, 0));
  }
}

void FriendsInterface::Activate() {
  if (Is_Active()) return;
  ChatPanelBaseClass::Activate();
  PlayersInfo.clear();
  FriendList.clear();
  // -1 is no row of the list, so any row the slider gives counts as a change and Sync_Top_Line
  // redraws the lines, blank until the requested list arrives.
  TopLine = -1;
  if (Slider != nullptr) Slider->Set_Range(0.0f, float(LINE_COUNT), true);
  Sync_Top_Line();
  Send_Request(CHAT_REQUEST_LIST_FRIENDS);
  Enable_Buttons(true);
  Unhighlight(COMMAND_EXIT);
}

void FriendsInterface::Deactivate() {
  if (!Is_Active()) return;
  Enable_Buttons(false);
  PlayersInfo.clear();
  FriendList.clear();
  InterfaceClass::Deactivate();
}

void FriendsInterface::Set_View(ViewClass* view, bool activate) {
  if (view == Get_View()) return;
  // Get_View still returns the old view until the base call below, so both the popup move and the
  // test for a real move must come first. The request itself waits for the next Update.
  Move_Popup(Popup, view);
  // A window moved from one view to another asks for the list again; its first placement already asks.
  if (Get_View() != nullptr && view != nullptr) RefreshPending = true;
  ChatPanelBaseClass::Set_View(view, activate);
}

// Redraws only when the top row has changed, which keeps the call in each Update cheap. Code that
// changes the list without moving the slider must set TopLine to -1 or call Refresh_Lines.
void FriendsInterface::Sync_Top_Line() {
  const int top = Slider_Line(Slider, int(PlayersInfo.size()), LINE_COUNT);
  if (top == TopLine) return;
  TopLine = top;
  Refresh_Lines();
}

void FriendsInterface::Update() {
  if (!Is_Active()) return;
  if (RefreshPending) {
    RefreshPending = false;
    Send_Request(CHAT_REQUEST_LIST_FRIENDS);
  }
  Sync_Top_Line();
  Highlight_Lines();
  Poll_Popup();
  ChatSessionLink* link = Link();
  std::string name;
  // These two follow Poll_Popup because its Enable_Buttons(true) switches them on whether or not
  // there is a target or a group.
  Set_Button_Enabled(COMMAND_ADD_TARGET, link != nullptr && Target_Name(name));
  Set_Button_Enabled(COMMAND_ADD_GROUP, link != nullptr && link->Is_Grouped());
}

bool FriendsInterface::Handle_Command(uint32_t command) {
  switch (command) {
    case COMMAND_EXIT:
      Play(CLICK_SOUND);
      Deactivate();
      // Deactivate only hides the window and empties the lists; this flag is what lets the owner
      // release it.
      PendingClose = 1;
      return true;
    case COMMAND_ADD:
      Play(CLICK_SOUND);
      if (Popup != nullptr && Popup->Window() != nullptr) {
        if (Get_View() != nullptr && Popup->Window()->Get_View() != Get_View()) Popup->Window()->Set_View(Get_View(), false);
        Popup->Window()->Activate();
        Popup->Set_Text("");
      }
      // The window's own buttons go off while a name is being typed, and Poll_Popup switches them
      // on again once the popup has a result.
      Enable_Buttons(false);
      return true;
    case COMMAND_REMOVE:
      Play(CLICK_SOUND);
      Remove_Friend();
      return true;
    case COMMAND_ADD_TARGET:
      Play(CLICK_SOUND);
      Add_Target();
      return true;
    case COMMAND_SEND_MESSAGE:
      Play(CLICK_SOUND);
      Chat_With();
      return true;
    case COMMAND_SORT_NAME:
    case COMMAND_SORT_STATUS:
      Play(TOGGLE_SOUND);
      SortMode = command == COMMAND_SORT_NAME ? SORT_BY_NAME : SORT_BY_STATUS;
      Rebuild();
      Refresh_Lines();
      return true;
    case COMMAND_ADD_GROUP:
      Play(TOGGLE_SOUND);
      Add_Group();
      return true;
    case COMMAND_EVERYBODY:
      Play(TOGGLE_SOUND);
      Set_Checked(COMMAND_EVERYBODY, true);
      Set_Checked(COMMAND_ONLY_FRIENDS, false);
      // The two boxes act as a pair with exactly one checked. Clicking the box that is already on
      // checks it again but sends no request.
      if (Restricted) {
        Restricted = false;
        Send_Request(29);
      }
      return true;
    case COMMAND_ONLY_FRIENDS:
      Play(TOGGLE_SOUND);
      Set_Checked(COMMAND_EVERYBODY, false);
      Set_Checked(COMMAND_ONLY_FRIENDS, true);
      if (!Restricted) {
        Restricted = true;
        Send_Request(28);
      }
      return true;
    default:
      break;
  }
  if (command >= COMMAND_LINE_FIRST && command < COMMAND_LINE_FIRST + LINE_COUNT) {
    Play(TOGGLE_SOUND);
    // With TopLine at 5, the third line button has offset 2 and means entry 7 of PlayersInfo. A
    // click past the end of the list counts as handled and keeps the selection.
    const int index = TopLine + int(command - COMMAND_LINE_FIRST);
    if (index < 0 || index >= int(PlayersInfo.size())) return true;
    GadgetClass* button = Peek_Gadget_Of(command);
    // A double click opens the chat only on the row already selected; on another row it just
    // selects.
    if (index == Selection && button != nullptr && button->Is_Double_Clicked()) {
      Chat_With();
      return true;
    }
    Selection = index;
    Set_Button_Enabled(COMMAND_REMOVE, true);
    Set_Button_Enabled(COMMAND_SEND_MESSAGE, true);
    return true;
  }
  return false;
}

// The two lists are parallel, with entry i of each describing one friend. Lists of unequal length
// are refused before FriendList is touched, so the old list stays.
bool FriendsInterface::Set_List(const std::vector<std::string>& names, const std::vector<std::string>& locations) {
  if (names.size() != locations.size()) {
    Fail_If_Reported("player_list_size != location_list_size", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  FriendList.clear();
  for (size_t i = 0; i < names.size(); ++i) FriendList.push_back({names[i], locations[i]});
  Rebuild();
  Refresh_Lines();
  Enable_Buttons(true);
  return true;
}

void FriendsInterface::Add_Friend_Entry(const std::string& name, const std::string& location) {
  FriendList.push_back({name, location});
  Rebuild();
  Refresh_Lines();
}

// Removes the first entry whose name matches exactly, including case. An unknown name leaves the
// list alone, but the rebuild still clears the selection.
void FriendsInterface::Remove_Friend_Entry(const std::string& name) {
  for (auto it = FriendList.begin(); it != FriendList.end(); ++it) {
    if (it->Name == name) {
      FriendList.erase(it);
      break;
    }
  }
  Rebuild();
  Refresh_Lines();
}

void FriendsInterface::Rebuild() {
  if (SortMode == SORT_BY_NAME) {
    // Names compare by byte value, so capitals sort before small letters: "Zed" comes before
    // "adam".
    PlayersInfo = Sorted_Copy(FriendList, [](const FriendRecord& a, const FriendRecord& b) { return a.Name < b.Name; });
  } else {
    PlayersInfo = Sorted_Copy(FriendList, Sorts_Before_By_Status);
  }
  TopLine = -1;
  // The range has to follow the new list size before Sync_Top_Line reads the slider's position.
  if (Slider != nullptr) Slider->Set_Range(float(PlayersInfo.size()), float(LINE_COUNT), true);
  Sync_Top_Line();
  // Selection is a position in PlayersInfo and may point at another friend after sorting, so it is
  // dropped along with the two buttons that act on it.
  Selection = -1;
  Set_Button_Enabled(COMMAND_REMOVE, false);
  Set_Button_Enabled(COMMAND_SEND_MESSAGE, false);
}

void FriendsInterface::Refresh_Lines() {
  for (int i = 0; i < LINE_COUNT; ++i) {
    const int index = TopLine + i;
    const uint32_t button = COMMAND_LINE_FIRST + uint32_t(i);
    if (index >= 0 && index < int(PlayersInfo.size())) {
      const FriendRecord& record = PlayersInfo[size_t(index)];
      Show_Text(Name_Text(i), record.Name);
      Show_Text(Location_Text(i), record.Status);
      Set_Button_Enabled(button, true);
      // Online friends' names carry the underscore mark, offline ones are dimmed without it.
      const bool offline = Is_Offline_Status(record.Status);
      const float intensity = offline ? DIM : 1.0f;
      Set_Text_Intensity(Name_Text(i), intensity);
      Set_Text_Intensity(Location_Text(i), intensity);
      Set_Text_Underline(Name_Text(i), !offline);
    } else {
      Show_Text(Name_Text(i), " ");
      Show_Text(Location_Text(i), " ");
      Set_Button_Enabled(button, false);
    }
  }
}

void FriendsInterface::Highlight_Lines() {
  for (int i = 0; i < LINE_COUNT; ++i) {
    const int index = TopLine + i;
    const bool selected = index >= 0 && index == Selection;
    const bool name_alt = selected || Is_Mouse_Over(COMMAND_LINE_FIRST + uint32_t(i));
    const bool offline = Is_Offline_Status(Get_Shown_Text(Location_Text(i)));
    Set_Text_Alt(Name_Text(i), name_alt);
    Set_Text_Alt(Location_Text(i), selected);
    // Pointing at an offline friend brightens the name to 1.0 while the location stays at 0.5;
    // selecting the row brightens both.
    Set_Text_Intensity(Name_Text(i), name_alt || !offline ? 1.0f : DIM);
    Set_Text_Intensity(Location_Text(i), selected || !offline ? 1.0f : DIM);
  }
}

void FriendsInterface::Poll_Popup() {
  if (!Popup_Active(Popup)) return;
  const int32_t result = Popup->Get_Result();
  if (result == TextEntryPopup::RESULT_OPEN) return;
  const std::string text = Popup->Get_Text();
  // An empty name sends nothing, yet the popup still closes, as it does for any result other than
  // open.
  if (result == TextEntryPopup::RESULT_CONFIRMED && !text.empty()) Send_Request(CHAT_REQUEST_ADD_FRIEND, text);
  Popup->Window()->Deactivate();
  Enable_Buttons(true);
}

void FriendsInterface::Enable_Buttons(bool on) {
  // Relies on the commands from COMMAND_EXIT to COMMAND_ADD_GROUP being consecutive numbers.
  for (uint32_t command = COMMAND_EXIT; command <= COMMAND_ADD_GROUP; ++command) Set_Button_Enabled(command, on);
  // Lines past the list stay off.
  for (int i = 0; i < LINE_COUNT; ++i) {
    const int index = TopLine + i;
    Set_Button_Enabled(COMMAND_LINE_FIRST + uint32_t(i), on && index >= 0 && index < int(PlayersInfo.size()));
  }
  if (on && Selection < 0) {
    Set_Button_Enabled(COMMAND_REMOVE, false);
    Set_Button_Enabled(COMMAND_SEND_MESSAGE, false);
  }
}

void FriendsInterface::Set_Checked(uint32_t command, bool on) {
  // The state is kept here even when the model gave no toggle; the cast then yields null and only
  // the drawing is skipped.
  Checked[command == COMMAND_EVERYBODY ? 0 : 1] = on;
  if (auto* toggle = dynamic_cast<ToggleButtonClass*>(Peek_Gadget_Of(command))) toggle->Set_Checked(on);
}

void FriendsInterface::Remove_Friend() {
  // Activate and Deactivate empty PlayersInfo without resetting Selection, so the index is checked
  // against the current size as well as against -1.
  if (Selection < 0 || Selection >= int(PlayersInfo.size())) {
    Fail_If_Reported("Selection < 0 || Selection >= list_size", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Send_Request(CHAT_REQUEST_REMOVE_FRIEND, PlayersInfo[size_t(Selection)].Name);
}

// Serves as the test for enabling the button in Update and as the source of the name in
// Add_Target, so both follow the same conditions.
bool FriendsInterface::Target_Name(std::string& name) {
  ChatSessionLink* link = Link();
  return link != nullptr && !link->In_Starbase_View() && link->Get_Player_Target_Name(name);
}

void FriendsInterface::Add_Target() {
  std::string name;
  if (Target_Name(name)) Send_Request(CHAT_REQUEST_ADD_FRIEND, name);
}

void FriendsInterface::Add_Group() {
  ChatSessionLink* link = Link();
  if (link == nullptr) return;
  // Sends one request per member with a name, without checking who is already on the list.
  for (const std::string& name : link->Get_Group_Member_Names())
    if (!name.empty()) Send_Request(CHAT_REQUEST_ADD_FRIEND, name);
}

void FriendsInterface::Chat_With() {
  if (Selection < 0 || Selection >= int(PlayersInfo.size())) {
    Fail_If_Reported("Selection < 0 || Selection >= (int)PlayersInfo.size()", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  ChatSessionLink* link = Link();
  if (link == nullptr) {
    Fail_If_Reported("!sclient", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (Panel == nullptr) {
    Fail_If_Reported("!cpanel", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  const FriendRecord& record = PlayersInfo[size_t(Selection)];
  // Goes by the status last received for the list. An offline friend gets the player a chat line
  // instead of an opened conversation.
  if (Is_Offline_Status(record.Status)) {
    link->Add_Chat_Message(REFUSAL_TYPE, "Friend not online.");
    return;
  }
  // Talk_To_Target is given no name, so the chosen friend is handed to the panel first.
  Panel->Add_Reply_Name(record.Name.c_str());
  link->Talk_To_Target(true);
}
