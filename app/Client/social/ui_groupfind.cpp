/*
 * Lists players from the server's find-member message and targets the one whose line is clicked.
 * Set_Players turns the message into Players, kept in the order received; Sort copies them without
 * the player's own entry into Shown, and Refresh_Lines writes the eight entries from TopLine on
 * into the window's texts. The slider decides TopLine: Sync_Top_Line compares the two on each
 * update and redraws only when they differ. Code that changes Shown therefore sets TopLine to -1
 * first, to force a redraw.
 */
#include "app/Client/social/ui_groupfind.h"

#include <cstdio>

#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/gd_slider.h"
#include "app/Client/social/group_link.h"
#include "app/Packets/pkfindmember.h"
#include "base/report/debug_report.h"

namespace {
constexpr const char* TIP_SECTION = "UI_GROUPFIND";
// Indexed by race, then profession, so both must be within 0 to 2; Race_Profession sees to that
// before it reads the table.
constexpr const char* RACE_PROFESSION[3][3] = {{"Ter/Enf", "Ter/Tra", "Ter/Sct"},
                                               {"Oss/Def", "Oss/Skr", "Oss/Exp"},
                                               {"Kal/War", "Kal/Pvt", "Kal/Sen"}};
}  // namespace

std::string GroupFindInterface::Line_Text(const char* column, int line) {
  char name[48];
  std::snprintf(name, sizeof(name), "%s%02d_opt01", column, line + 1);
  return name;
}

std::string GroupFindInterface::Race_Profession(int32_t race, int32_t profession) {
  if (race < 0 || race > 2) {
    Fail_If_Reported("race >= NUMBER_PLAYER_RACES", TESS_SOURCE_NAME, __LINE__);
    race = 0;
  }
  if (profession < 0 || profession > 2) {
    Fail_If_Reported("prof >= MAX_PLAYER_PROFESSIONS", TESS_SOURCE_NAME, __LINE__);
    profession = 0;
  }
  return RACE_PROFESSION[race][profession];
}

GroupFindInterface::GroupFindInterface(ChatPanelInterface* panel, GroupSessionLink* link)
    : SocialDialogBase(panel), Session(link) {}

GroupFindInterface::~GroupFindInterface() {
  if (Is_Active()) InterfaceClass::Deactivate();
  if (Slider != nullptr) Slider->Clear_Parts();
}

void GroupFindInterface::Load_Layout() {
  const bool loaded = Load_Mesh("tsi25a", "fa_tsi25a.ini");
  if (loaded) {
    Add_Tip_Button(COMMAND_EXIT, "exit", TIP_SECTION, "exit");
    Add_Tip_Button(COMMAND_SORT_NAME, "name", TIP_SECTION, "name");
    Add_Tip_Button(COMMAND_SORT_RACE, "rc", TIP_SECTION, "rc");
    Add_Tip_Button(COMMAND_SORT_LEVEL, "level", TIP_SECTION, "level");
    // The three sort commands are consecutive ids in the order of SortMode, which Handle_Command
    // relies on when it subtracts COMMAND_SORT_NAME: COMMAND_SORT_LEVEL, 4, less 2 gives
    // SORT_LEVEL, 2.
    for (uint32_t command = COMMAND_SORT_NAME; command <= COMMAND_SORT_LEVEL; ++command) Mark_Line_Button(command);
    for (int line = 0; line < LINE_COUNT; ++line) {
      char part[16];
      std::snprintf(part, sizeof(part), "name%02d", line + 1);
      Add_Tip_Button(COMMAND_LINE_FIRST + uint32_t(line), part, "UI_FIND_LEAVE", "CLICK_TARGET");
      Mark_Line_Button(COMMAND_LINE_FIRST + uint32_t(line));
    }
  }
  // The slider is asked for even when the mesh did not load; the code that uses it still checks
  // for null.
  Slider = Add_Model_Slider(COMMAND_SLIDER);
  if (loaded) Add_Background(true, Vector3(0, 0, 0));
}

void GroupFindInterface::Set_View(ViewClass* view, bool activate) { Set_View_If_Changed(view, activate); }

// Opens with an empty list, whatever was shown before; the entries come later through Set_Players.
// The slider is reset before Sync_Top_Line reads it.
void GroupFindInterface::Activate() {
  if (Is_Active()) return;
  ChatPanelBaseClass::Activate();
  Players.clear();
  Shown.clear();
  TopLine = -1;
  if (Slider != nullptr) Slider->Set_Range(0.0f, float(LINE_COUNT), true);
  Sync_Top_Line();
  Unhighlight(COMMAND_EXIT);
}

void GroupFindInterface::Deactivate() {
  if (!Is_Active()) return;
  Players.clear();
  Shown.clear();
  InterfaceClass::Deactivate();
}

bool GroupFindInterface::Sync_Top_Line() {
  const int top = Slider_Line(Slider, int(Shown.size()), LINE_COUNT);
  if (top == TopLine) return false;
  TopLine = top;
  Refresh_Lines();
  return true;
}

// Lights all three columns of the line under the mouse together, then follows the slider.
void GroupFindInterface::Update() {
  if (!Is_Active()) return;
  for (int line = 0; line < LINE_COUNT; ++line) {
    const bool over = Is_Mouse_Over(COMMAND_LINE_FIRST + uint32_t(line));
    for (const char* column : {"name", "rc", "level"}) Set_Text_Alt(Line_Text(column, line), over);
  }
  Sync_Top_Line();
}

bool GroupFindInterface::Handle_Command(uint32_t command) {
  if (command == COMMAND_EXIT) {
    Play(CLICK_SOUND);
    Deactivate();
    return true;
  }
  if (command >= COMMAND_SORT_NAME && command <= COMMAND_SORT_LEVEL) {
    Play(TOGGLE_SOUND);
    Sort(int32_t(command - COMMAND_SORT_NAME));
    return true;
  }
  if (command >= COMMAND_LINE_FIRST && command < COMMAND_LINE_FIRST + LINE_COUNT) {
    Play(TOGGLE_SOUND);
    Target_Line(int(command - COMMAND_LINE_FIRST));
    return true;
  }
  return false;
}

void GroupFindInterface::Set_Players(const FindMemberPacketClass& packet) {
  if (Session == nullptr) return;
  Players.clear();
  // The list holds what was read; a count that disagrees with it is the message's own report.
  for (const FindMemberPacketClass::MemberEntry& entry : packet.PlayerList) {
    GroupFindRecord record;
    record.GameID = entry[0];
    record.Level = entry[1];
    const std::string name = Session->Get_Object_Name(record.GameID);
    // An empty name from the session still needs a readable line; the entry can be targeted all
    // the same, since that goes by GameID.
    record.Name = name.empty() ? "Anonymous" : name;
    record.RaceProfession = Race_Profession(entry[2], entry[3]);
    Players.push_back(record);
  }
  Sort(SORT_LEVEL);
}

// Starts from Players and not from Shown, so the result doesn't depend on earlier sorts. Any mode
// other than name or race and profession sorts by level.
void GroupFindInterface::Sort(int32_t mode) {
  const int32_t self = Session != nullptr ? Session->Get_Player_ID() : 0;
  std::vector<GroupFindRecord> others;
  for (const GroupFindRecord& record : Players)
    if (record.GameID != self) others.push_back(record);
  // Orders are ascending, with ties settled by the other columns. By level, a 10 "Kal/War" comes
  // before a 12 "Ter/Enf", and two players of level 10 are ordered by race and profession, then by
  // name.
  auto key = [mode](const GroupFindRecord& a, const GroupFindRecord& b) {
    if (mode == SORT_NAME) return a.Name < b.Name;
    if (mode == SORT_RACE_PROFESSION) {
      if (a.RaceProfession != b.RaceProfession) return a.RaceProfession < b.RaceProfession;
      if (a.Level != b.Level) return a.Level < b.Level;
      return a.Name < b.Name;
    }
    if (a.Level != b.Level) return a.Level < b.Level;
    if (a.RaceProfession != b.RaceProfession) return a.RaceProfession < b.RaceProfession;
    return a.Name < b.Name;
  };
  Shown = Sorted_Copy(others, key);
  TopLine = -1;
  if (Slider != nullptr) Slider->Set_Range(float(Shown.size()), float(LINE_COUNT), true);
  Sync_Top_Line();
}

void GroupFindInterface::Refresh_Lines() {
  for (int line = 0; line < LINE_COUNT; ++line) {
    const int index = TopLine + line;
    const bool filled = index >= 0 && index < int(Shown.size());
    Show_Text(Line_Text("name", line), filled ? Shown[size_t(index)].Name : std::string());
    Show_Text(Line_Text("rc", line), filled ? Shown[size_t(index)].RaceProfession : std::string());
    Show_Text(Line_Text("level", line), filled ? std::to_string(Shown[size_t(index)].Level) : std::string());
    // An empty line can't be clicked, so Target_Line normally gets an offset that has an entry.
    Set_Button_Enabled(COMMAND_LINE_FIRST + uint32_t(line), filled);
  }
}

// The offset counts from the top visible line: with TopLine 3, a click on the third line (offset
// 2) means Shown[5]. An index outside the list is reported and nothing is targeted.
void GroupFindInterface::Target_Line(int offset) {
  const int index = TopLine + offset;
  if (index >= int(Shown.size())) {
    Fail_If_Reported("index >= (int)PlayersInfo.size()", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (index < 0) {
    Fail_If_Reported("index < 0", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  const GroupFindRecord& record = Shown[size_t(index)];
  if (record.GameID == 0) return;
  if (Session == nullptr) {
    Fail_If_Reported("sclient", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (!Session->Target_Object(record.GameID)) Fail_If_Reported("!targeting", TESS_SOURCE_NAME, __LINE__);
}
