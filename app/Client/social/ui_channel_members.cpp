/*
 * Shows a channel's members as a sorted, scrolling list of name buttons, and turns a picked name
 * plus an admin button into a chat request. Set_Members, Add_Member and Remove_Member edit
 * Members, which keeps arrival order; Rebuild_Sorted then derives the shown copy, resets the
 * scroll position and drops the selection. TopLine and Selection index Sorted, not Members, so an
 * index means nothing after a rebuild. Scrolling is polled: Update compares the slider's line with
 * TopLine and refills the lines when it moved.
 */
#include "app/Client/social/ui_channel_members.h"

#include <cstdio>

#include "app/Client/interface/gd_slider.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Packets/pkclientchat.h"

namespace {
constexpr const char* TIP_SECTION = "UI_RADIO_ADMIN";
constexpr const char* BUTTONS[] = {"EXIT", "BUTTON01", "BUTTON02", "BUTTON03", "BUTTON04", "BUTTON05", "BUTTON06"};
}  // namespace

std::string ChannelMemberListInterface::Line_Text(int line) {
  char name[32];
  std::snprintf(name, sizeof(name), "name%02d_Cht05", line);
  return name;
}

ChannelMemberListInterface::ChannelMemberListInterface(ChatPanelInterface* panel) : SocialDialogBase(panel) {}

ChannelMemberListInterface::~ChannelMemberListInterface() {
  if (Is_Active()) Deactivate();
  if (Slider != nullptr) Slider->Clear_Parts();
}

void ChannelMemberListInterface::Load_Layout() {
  const bool loaded = Load_Mesh("cht05", "cht05.ini");
  if (loaded) {
    // Commands 1 to 7 pair with BUTTONS by position, so the table must follow the enum: BUTTON01
    // is COMMAND_GAG (2) and BUTTON06 is COMMAND_CLOSE (7).
    for (uint32_t i = 0; i < 7; ++i) Add_Tip_Button(COMMAND_EXIT + i, BUTTONS[i], TIP_SECTION, BUTTONS[i]);
    char name[16];
    for (int i = 0; i < LINE_COUNT; ++i) {
      std::snprintf(name, sizeof(name), "NAME%02d", i);
      Add_Tip_Button(COMMAND_LINE_FIRST + uint32_t(i), name, nullptr, nullptr);
      Mark_Line_Button(COMMAND_LINE_FIRST + uint32_t(i));
    }
  }
  Slider = Add_Model_Slider(COMMAND_SLIDER);
  if (loaded) Add_Background(true, Vector3(0, 0, 0));
}

void ChannelMemberListInterface::Activate() {
  ChatPanelBaseClass::Activate();
  Sorted.clear();
  Members.clear();
  if (Slider != nullptr) Slider->Set_Range(0.0f, float(LINE_COUNT), true);
  // A top line of -1 makes Sync_Top_Line see a change, so the lines are blanked even when the
  // slider has not moved.
  TopLine = -1;
  Sync_Top_Line();
  Send_Request(CHAT_REQUEST_CHANNEL_MEMBERS, {}, Panel != nullptr ? Panel->Get_Channel_Name() : std::string());
  Enable_Buttons(true);
  Unhighlight(COMMAND_EXIT);
}

void ChannelMemberListInterface::Deactivate() {
  Enable_Buttons(false);
  Sorted.clear();
  Members.clear();
  InterfaceClass::Deactivate();
}

void ChannelMemberListInterface::Sync_Top_Line() {
  const int top = Slider_Line(Slider, int(Sorted.size()), LINE_COUNT);
  if (top == TopLine) return;
  TopLine = top;
  Fill_Lines();
}

void ChannelMemberListInterface::Update() {
  if (!Is_Active()) return;
  Sync_Top_Line();
  for (int i = 0; i < LINE_COUNT; ++i)
    Set_Text_Alt(Line_Text(i), (Selection >= 0 && TopLine + i == Selection) || Is_Mouse_Over(COMMAND_LINE_FIRST + uint32_t(i)));
}

bool ChannelMemberListInterface::Handle_Command(uint32_t command) {
  if (command == COMMAND_EXIT || command == COMMAND_CLOSE) {
    Play(CLICK_SOUND);
    Close_Self();
    return true;
  }
  if (command >= COMMAND_GAG && command <= COMMAND_OWNER) {
    Play(CLICK_SOUND);
    Do_Admin(command);
    return true;
  }
  if (command >= COMMAND_LINE_FIRST && command < COMMAND_LINE_FIRST + LINE_COUNT) {
    Play(TOGGLE_SOUND);
    Select_Line(int(command - COMMAND_LINE_FIRST));
    return true;
  }
  return false;
}

void ChannelMemberListInterface::Set_Members(const std::vector<std::string>& names) {
  Members = names;
  Rebuild_Sorted();
  Enable_Buttons(true);
  Fill_Lines();
}

void ChannelMemberListInterface::Add_Member(const std::string& name) {
  Members.push_back(name);
  Rebuild_Sorted();
  Fill_Lines();
}

void ChannelMemberListInterface::Remove_Member(const std::string& name) {
  // One entry goes per call, so a name that was added twice stays listed once.
  for (auto it = Members.begin(); it != Members.end(); ++it) {
    if (*it == name) {
      Members.erase(it);
      break;
    }
  }
  Rebuild_Sorted();
  Fill_Lines();
}

void ChannelMemberListInterface::Rebuild_Sorted() {
  Sorted = Sorted_Copy(Members, [](const std::string& a, const std::string& b) { return a < b; });
  TopLine = -1;
  if (Slider != nullptr) Slider->Set_Range(float(Sorted.size()), float(LINE_COUNT), true);
  Sync_Top_Line();
  // The old index could now point at another member, so an admin command must wait for a new pick.
  Selection = -1;
  Enable_Admin(false);
}

void ChannelMemberListInterface::Fill_Lines() {
  for (int i = 0; i < LINE_COUNT; ++i) {
    const int index = TopLine + i;
    const bool shown = index >= 0 && index < int(Sorted.size());
    Show_Text(Line_Text(i), shown ? Sorted[size_t(index)] : std::string(" "));
    Set_Button_Enabled(COMMAND_LINE_FIRST + uint32_t(i), shown);
  }
}

void ChannelMemberListInterface::Select_Line(int line) {
  const int index = TopLine + line;
  if (index < 0 || index >= int(Sorted.size())) return;
  // The index is absolute, so the highlight follows the name while the list scrolls. Players who
  // are not operators can pick a line too, but the admin buttons stay off.
  Selection = index;
  if (Panel != nullptr && Panel->Is_Channel_Operator()) Enable_Admin(true);
}

void ChannelMemberListInterface::Do_Admin(uint32_t command) {
  if (Selection < 0 || Selection >= int(Sorted.size())) return;
  // Same order as COMMAND_GAG to COMMAND_OWNER: COMMAND_BAN (4) less COMMAND_GAG (2) gives entry
  // 2.
  static constexpr int32_t KINDS[] = {CHAT_REQUEST_GAG, CHAT_REQUEST_UNGAG, CHAT_REQUEST_BAN, CHAT_REQUEST_KICK,
                                      CHAT_REQUEST_ADD_OWNER};
  Send_Request(KINDS[command - COMMAND_GAG], Sorted[size_t(Selection)], Panel != nullptr ? Panel->Get_Channel_Name() : std::string());
}

void ChannelMemberListInterface::Enable_Admin(bool on) {
  for (uint32_t command = COMMAND_GAG; command <= COMMAND_OWNER; ++command) Set_Button_Enabled(command, on);
}

void ChannelMemberListInterface::Enable_Buttons(bool on) {
  // This range takes in the admin commands as well, hence the last step that turns them off again
  // while nobody is selected.
  for (uint32_t command = COMMAND_EXIT; command <= COMMAND_CLOSE; ++command) Set_Button_Enabled(command, on);
  // Lines past the list stay off.
  for (int i = 0; i < LINE_COUNT; ++i) {
    const int index = TopLine + i;
    Set_Button_Enabled(COMMAND_LINE_FIRST + uint32_t(i), on && index >= 0 && index < int(Sorted.size()));
  }
  if (Selection < 0) Enable_Admin(false);
}
