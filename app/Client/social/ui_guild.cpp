/*
 * Runs the guild window: a sorted, scrolling member list and buttons that send "/gc" chat
 * commands. Activate asks for the list, Set_Member_List takes the answer and Rebuild sorts it and
 * finds the selected member again. Commands that need text open a popup, note themselves in
 * PendingCommand and lock the buttons; Poll_Popups, run by Update, sends the command once the text
 * is confirmed and unlocks them. For a player without a guild the mesh stays hidden and only the
 * popup that creates one is shown. Enable_Buttons decides by rank and selection what can be
 * clicked.
 */
#include "app/Client/social/ui_guild.h"

#include <algorithm>
#include <cstdio>

#include "app/Client/interface/gd_slider.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/social/ui_guild_list.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

namespace {
constexpr const char* TIP_SECTION = "UI_GUILD";

struct GuildButtonRow {
  const char* Name;
  const char* Tip;
};
// Ids 1 to 13 in order.
constexpr GuildButtonRow BUTTONS[] = {
    {"EXIT", "EXIT"},       {"Recruit", "RECRUIT"},      {"Remove", "REMOVE"}, {"Promote", "PROMOTE"},
    {"Demote", "DEMOTE"},   {"Disband", "DISBAND"},      {"Tag", "TAG"},       {"Message", "MESSAGE"},
    {"Public", "MAKE_PUBLIC"}, {"Private", "MAKE_PRIVATE"}, {"Leave", "LEAVE"}, {"Contributions", "CONTRIBUTION"},
    {"ShowStats", "STATS"},
};
// These are command ids, that is, places in BUTTONS counted from 1: 2 is Recruit and 10 is
// Private. Both lists must follow if the order of BUTTONS changes.
constexpr uint32_t LEADER_ONLY[] = {2, 3, 4, 5, 6, 7, 8, 9, 10};
// Remove, Promote, Demote, Tag and Contributions act on the selected member.
constexpr uint32_t NEED_SELECTION[] = {3, 4, 5, 7, 12};
}  // namespace

std::string GuildInterface::Name_Text(int line) {
  char name[32];
  std::snprintf(name, sizeof(name), "name%02d_TSI35a", line);
  return name;
}

std::string GuildInterface::Location_Text(int line) {
  char name[32];
  std::snprintf(name, sizeof(name), "LOCATION%02d_TSI35a", line);
  return name;
}

GuildInterface::GuildInterface(ChatPanelInterface* panel) : SocialDialogBase(panel) {}

GuildInterface::~GuildInterface() {
  Drop_Popup(LongPopup);
  Drop_Popup(ShortPopup);
  if (ListWindow != nullptr) {
    ListWindow->Set_View(nullptr, false);
    ListWindow->Release_Ref();
    ListWindow = nullptr;
  }
  if (Is_Active()) {
    Enable_Buttons(false);
    Sorted.clear();
    MemberList.clear();
    InterfaceClass::Deactivate();
  }
  if (Slider != nullptr) Slider->Clear_Parts();
}

bool GuildInterface::In_Guild() {
  ChatSessionLink* link = Link();
  return link != nullptr && link->Is_In_Guild();
}

bool GuildInterface::Is_Leader() {
  ChatSessionLink* link = Link();
  return link != nullptr && link->Is_In_Guild() && link->Get_Guild_Rank() == LEADER_RANK;
}

void GuildInterface::Load_Layout() {
  const bool loaded = Load_Mesh("tsi35a", "fa_tsi35a.ini");
  if (loaded) {
    // Ids start at 1 and the table at 0, so id 2 takes BUTTONS[1], "Recruit".
    for (uint32_t id = COMMAND_EXIT; id <= COMMAND_STATS; ++id)
      Add_Tip_Button(id, BUTTONS[id - 1].Name, TIP_SECTION, BUTTONS[id - 1].Tip);
    char name[16];
    for (int i = 0; i < LINE_COUNT; ++i) {
      std::snprintf(name, sizeof(name), "NAME%02d", i);
      Add_Tip_Button(COMMAND_LINE_FIRST + uint32_t(i), name, nullptr, nullptr);
      Mark_Line_Button(COMMAND_LINE_FIRST + uint32_t(i));
    }
  }
  // The popups, the guild list and the slider hold the window's state: they are made with or without
  // the model.
  ListWindow = new GuildListInterface(Panel);
  ListWindow->Load_Layout();
  LongPopup = Create_Text_Entry_Popup(Get_View(), 2, 254, false);
  ShortPopup = Create_Text_Entry_Popup(Get_View(), 1, 20, true);
  Slider = Add_Model_Slider(COMMAND_SLIDER);
  if (loaded) Add_Background(true, Vector3(0, 0, 0));
}

// The popups and the list window are separate windows, so they have to be moved along to the new
// view. The list window is moved without opening it.
void GuildInterface::Set_View(ViewClass* view, bool activate) {
  if (view == Get_View()) return;
  Move_Popup(LongPopup, view);
  Move_Popup(ShortPopup, view);
  if (ListWindow != nullptr) ListWindow->Set_View(view, false);
  ChatPanelBaseClass::Set_View(view, activate);
}

// Opens in one of two ways. A guild member gets an empty list, which the requested answer fills
// later; anyone else gets the popup for a new guild, with the window's own mesh hidden.
void GuildInterface::Activate() {
  if (Is_Active()) return;
  ChatPanelBaseClass::Activate();
  Sorted.clear();
  MemberList.clear();
  Selection = -1;
  TopLine = -1;
  if (Slider != nullptr) Slider->Set_Range(0.0f, float(LINE_COUNT), true);
  Sync_Top_Line();
  SelectedName.clear();
  Unhighlight(COMMAND_EXIT);
  // Remembered so that Note_Guild_Data asks for the list again only when membership or rank really
  // changes.
  LastInGuild = In_Guild();
  LastRank = Link() != nullptr ? Link()->Get_Guild_Rank() : 0;
  if (In_Guild()) {
    Request_Guild_List();
    Enable_Buttons(true);
    return;
  }
  Open_Popup(LongPopup, "Create a new Guild");
  PendingCommand = PENDING_CREATE;
  Enable_Buttons(false);
  MeshHidden = true;
  if (InterfaceMesh != nullptr) InterfaceMesh->Set_Hidden(true);
}

void GuildInterface::Deactivate() {
  if (!Is_Active()) return;
  Enable_Buttons(false);
  Sorted.clear();
  MemberList.clear();
  InterfaceClass::Deactivate();
}

void GuildInterface::Open_Popup(TextEntryPopup* popup, const char* title) {
  if (popup == nullptr || popup->Window() == nullptr) return;
  popup->Set_Title(title);
  if (Get_View() != nullptr && popup->Window()->Get_View() != Get_View()) popup->Window()->Set_View(Get_View(), false);
  popup->Window()->Activate();
  popup->Set_Text("");
}

void GuildInterface::Close_List_Window() {
  if (ListWindow != nullptr && ListWindow->Is_Active()) ListWindow->Deactivate();
}

// Redraws only when the slider has moved to another top line. Code that changes the names without
// moving it must call Refresh_Lines itself.
void GuildInterface::Sync_Top_Line() {
  const int top = Slider_Line(Slider, int(Sorted.size()), LINE_COUNT);
  if (top == TopLine) return;
  TopLine = top;
  Refresh_Lines();
}

void GuildInterface::Update() {
  if (!Is_Active()) return;
  Sync_Top_Line();
  Highlight_Lines();
  Poll_Popups();
  // Poll_Popups closes the window after the create popup ends, so the state has to be tested again
  // before going on.
  if (!Is_Active()) return;
  if (In_Guild() && ListWindow != nullptr && ListWindow->Is_Active() &&
      (ListWindow->Get_Closed() == 1 || ListWindow->Get_Closed() == 2))
    ListWindow->Deactivate();
  // While a guild is being created the player is in none, and the test below would close the
  // window under the popup. The hidden mesh marks that case.
  if (MeshHidden) return;
  if (!In_Guild()) {
    Deactivate();
    PendingClose = 1;
  }
}

bool GuildInterface::Handle_Command(uint32_t command) {
  switch (command) {
    case COMMAND_EXIT:
      Play(CLICK_SOUND);
      Deactivate();
      PendingClose = 1;
      return true;
    case COMMAND_RECRUIT:
    case COMMAND_TAG:
      // Poll_Popups reads this later to know which command the text belongs to, so it must be set
      // before the popup is answered. The buttons, Exit included, stay disabled meanwhile, which
      // keeps a second command from replacing it.
      PendingCommand = command;
      Play(CLICK_SOUND);
      Open_Popup(ShortPopup, command == COMMAND_RECRUIT ? "Recuit Member" : "Set Member Tag");
      Enable_Buttons(false);
      return true;
    case COMMAND_MESSAGE:
    case COMMAND_STATS:
      PendingCommand = command;
      Play(CLICK_SOUND);
      Open_Popup(LongPopup, command == COMMAND_MESSAGE ? "Enter Guild Message" : "Enter Guild Name");
      Enable_Buttons(false);
      return true;
    case COMMAND_REMOVE:
    case COMMAND_PROMOTE:
    case COMMAND_DEMOTE:
    case COMMAND_CONTRIBUTIONS:
      Play(CLICK_SOUND);
      Member_Command(command);
      return true;
    case COMMAND_DISBAND:
      Play(CLICK_SOUND);
      Send_Command("/gc disband");
      return true;
    case COMMAND_PUBLIC:
      Play(CLICK_SOUND);
      Send_Command("/gc publicstats on");
      return true;
    case COMMAND_PRIVATE:
      Play(CLICK_SOUND);
      Send_Command("/gc publicstats off");
      return true;
    case COMMAND_LEAVE:
      Play(CLICK_SOUND);
      Send_Command("/gc leave");
      return true;
    default:
      break;
  }
  if (command >= COMMAND_LINE_FIRST && command < COMMAND_LINE_FIRST + LINE_COUNT) {
    Play(TOGGLE_SOUND);
    Select_Line(int(command - COMMAND_LINE_FIRST));
    return true;
  }
  return false;
}

// In "/gc tag %s %s" the first mark is at 8; putting in "Ann" moves the search on to 11, and the
// next mark is found at 12. Because the search resumes behind the inserted text, a "%s" typed by
// the player stays as it is. A pattern without marks is sent unchanged. Returns false, with
// nothing sent, when the finished command is too long.
bool GuildInterface::Send_Command(const char* pattern, const std::string& first, const std::string& second) {
  // The pattern's "%s" marks take the texts in turn; the texts themselves are never read as patterns.
  std::string command = pattern;
  const std::string* texts[] = {&first, &second};
  size_t at = 0;
  for (const std::string* text : texts) {
    at = command.find("%s", at);
    if (at == std::string::npos) break;
    command.replace(at, 2, *text);
    at += text->size();
  }
  if (command.size() > MAX_COMMAND) {
    Fail_If_Reported("a guild command longer than 255 characters is not sent", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  Send_Chat_Command(command);
  return true;
}

void GuildInterface::Request_Guild_List() { Send_Command("/gc list"); }

// Reacts to changed guild data while the window is open. A new rank changes which buttons are
// allowed and a new membership changes the list, so both are brought up to date.
void GuildInterface::Note_Guild_Data() {
  if (!Is_Active() || MeshHidden) return;
  const bool in_guild = In_Guild();
  const int32_t rank = Link() != nullptr ? Link()->Get_Guild_Rank() : 0;
  if (in_guild == LastInGuild && rank == LastRank) return;
  LastInGuild = in_guild;
  LastRank = rank;
  if (!in_guild) return;  // the window closes itself on its next update
  // With a popup open the buttons must stay locked; Poll_Popups enables them by the new rank when
  // it closes.
  if (!Popup_Active(ShortPopup) && !Popup_Active(LongPopup)) Enable_Buttons(true);
  Request_Guild_List();
}

// Takes the first two words, split at spaces or tabs, and drops the rest: " Ann  Luna x" gives the
// name "Ann" and the location "Luna". A line with one word gets an empty location, and an empty
// line gives an empty record.
GuildMemberRecord GuildInterface::Split_Member_Line(const std::string& line) {
  const std::string text = line.substr(0, MAX_COMMAND);
  GuildMemberRecord record;
  std::string* words[] = {&record.Name, &record.Location};
  size_t at = 0;
  for (std::string* word : words) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    const size_t start = at;
    while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
    *word = text.substr(start, at - start);
  }
  return record;
}

// Replaces the whole list. Rebuild redraws only if the top line moves, so the lines are refreshed
// afterwards to show new names in the same place.
void GuildInterface::Set_Member_List(const std::vector<std::string>& lines) {
  MemberList.clear();
  for (const std::string& line : lines) MemberList.push_back(Split_Member_Line(line));
  Rebuild();
  Enable_Buttons(true);
  Refresh_Lines();
}

void GuildInterface::Add_List_Names(const std::vector<std::string>& names) {
  if (ListWindow != nullptr && ListWindow->Is_Active()) ListWindow->Add_Names(names);
}

// Opens the list window if needed and replaces its names, whereas Add_List_Names adds to a window
// that is already open and otherwise drops the names.
void GuildInterface::Show_List_Names(const std::vector<std::string>& names) {
  if (ListWindow == nullptr) return;
  if (!ListWindow->Is_Active()) {
    if (Get_View() != nullptr && ListWindow->Get_View() != Get_View()) ListWindow->Set_View(Get_View(), true);
    else ListWindow->Activate();
  }
  ListWindow->Set_Names(names);
}

// The selection is kept by name, since an index means someone else once the list changes. With Ann
// and Cid listed and Cid selected, Selection is 1; when Bob joins it becomes 2. If the name is
// gone, the selection is dropped. Names compare by character code, so capitals come before small
// letters.
void GuildInterface::Rebuild() {
  Sorted = Sorted_Copy(MemberList, [](const GuildMemberRecord& a, const GuildMemberRecord& b) { return a.Name < b.Name; });
  Selection = -1;
  if (!SelectedName.empty()) {
    for (size_t i = 0; i < Sorted.size(); ++i) {
      if (Sorted[i].Name == SelectedName) {
        Selection = int(i);
        break;
      }
    }
    if (Selection < 0) SelectedName.clear();
  }
  // Keeps the top line within a list that has become shorter: with 10 members it is at most 9, and
  // with none it is -1.
  TopLine = std::min(TopLine, int(Sorted.size()) - 1);
  if (Slider != nullptr) Slider->Set_Range(float(Sorted.size()), float(LINE_COUNT), true);
  Sync_Top_Line();
  // Enable_Buttons, which Set_Member_List calls next, gives these back as far as rank and
  // selection allow.
  for (uint32_t command : {COMMAND_PROMOTE, COMMAND_DEMOTE, COMMAND_REMOVE, COMMAND_TAG, COMMAND_CONTRIBUTIONS})
    Set_Button_Enabled(command, false);
}

void GuildInterface::Refresh_Lines() {
  for (int i = 0; i < LINE_COUNT; ++i) {
    const int index = TopLine + i;
    const bool shown = index >= 0 && index < int(Sorted.size());
    // An unused line shows a space and its button is disabled, so it can't be selected.
    Show_Text(Name_Text(i), shown ? Sorted[size_t(index)].Name : std::string(" "));
    Show_Text(Location_Text(i), shown ? Sorted[size_t(index)].Location : std::string(" "));
    Set_Button_Enabled(COMMAND_LINE_FIRST + uint32_t(i), shown);
  }
}

void GuildInterface::Highlight_Lines() {
  for (int i = 0; i < LINE_COUNT; ++i) {
    const bool alt = (Selection >= 0 && TopLine + i == Selection) || Is_Mouse_Over(COMMAND_LINE_FIRST + uint32_t(i));
    Set_Text_Alt(Name_Text(i), alt);
    Set_Text_Alt(Location_Text(i), alt);
  }
}

// Turns the clicked line into an index into Sorted and remembers the name, by which Rebuild finds
// the member again. Contributions opens to everyone; the other member commands open to the leader
// only.
void GuildInterface::Select_Line(int line) {
  Selection = TopLine + line;
  if (Selection < 0 || Selection >= int(Sorted.size())) return;
  SelectedName = Sorted[size_t(Selection)].Name;
  if (Is_Leader())
    for (uint32_t command : {COMMAND_PROMOTE, COMMAND_DEMOTE, COMMAND_REMOVE, COMMAND_TAG}) Set_Button_Enabled(command, true);
  Set_Button_Enabled(COMMAND_CONTRIBUTIONS, true);
}

void GuildInterface::Member_Command(uint32_t command) {
  // Selection is -1 when nobody is selected, and it is used as an index below.
  if (Selection < 0 || Selection >= int(Sorted.size())) return;
  const std::string& name = Sorted[size_t(Selection)].Name;
  switch (command) {
    case COMMAND_REMOVE: Send_Command("/gc remove %s", name); break;
    case COMMAND_PROMOTE: Send_Command("/gc promote %s", name); break;
    case COMMAND_DEMOTE: Send_Command("/gc demote %s", name); break;
    case COMMAND_CONTRIBUTIONS:
      Send_Command("/gc contributions %s", name);
      Close_List_Window();
      break;
    default: break;
  }
}

// Sets every button the same way first and then takes away what rank and selection forbid, so the
// order of the steps matters. With `on` true, a plain member who has selected someone keeps Exit,
// Leave, Contributions and ShowStats; without a selection Contributions goes too. Tips are emptied
// only when `on` is false, so a button withheld for rank still has its tip.
void GuildInterface::Enable_Buttons(bool on) {
  for (uint32_t id = COMMAND_EXIT; id <= COMMAND_STATS; ++id) {
    Set_Button_Enabled(id, on);
    if (on) Set_Tip(id, TIP_SECTION, BUTTONS[id - 1].Tip);
    else if (GadgetClass* gadget = Peek_Gadget_Of(id)) gadget->Set_Tool_Tip_Text("");
  }
  for (int i = 0; i < LINE_COUNT; ++i) Set_Button_Enabled(COMMAND_LINE_FIRST + uint32_t(i), on);
  if (!Is_Leader())
    for (uint32_t id : LEADER_ONLY) Set_Button_Enabled(id, false);
  if (Selection < 0)
    for (uint32_t id : NEED_SELECTION) Set_Button_Enabled(id, false);
  Refresh_Lines();
}

// Handles the one popup that is open, the short one first. As long as it has no result nothing
// happens; a result other than confirmed closes it without sending anything.
void GuildInterface::Poll_Popups() {
  TextEntryPopup* popup = Popup_Active(ShortPopup) ? ShortPopup : Popup_Active(LongPopup) ? LongPopup : nullptr;
  if (popup == nullptr) return;
  const int32_t result = popup->Get_Result();
  if (result == TextEntryPopup::RESULT_OPEN) return;
  if (result == TextEntryPopup::RESULT_CONFIRMED) {
    const std::string text = popup->Get_Text();
    switch (PendingCommand) {
      case COMMAND_RECRUIT: Send_Command("/gc recruit %s", text); break;
      case COMMAND_TAG:
        // The member may have left the list meanwhile: then nothing is sent.
        if (Selection >= 0 && Selection < int(Sorted.size())) Send_Command("/gc tag %s %s", Sorted[size_t(Selection)].Name, text);
        break;
      case COMMAND_MESSAGE: Send_Command("/gc message %s", text); break;
      case COMMAND_STATS:
        Send_Command("/gc stats %s", text);
        Close_List_Window();
        break;
      case PENDING_CREATE: Send_Command("/gc create %s", text); break;
      default: break;
    }
  }
  popup->Window()->Deactivate();
  // Without a guild there is nothing to return to, so the window closes whether the name was
  // confirmed or not. After other commands the buttons locked by Handle_Command are released.
  if (PendingCommand == PENDING_CREATE) {
    Deactivate();
    PendingClose = 1;
  } else {
    Enable_Buttons(true);
  }
}
