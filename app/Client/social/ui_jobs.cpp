/*
 * Runs a job board: records sent by the server are kept, sorted and shown as rows, and one can be
 * described or accepted. Add_Jobs fills Jobs, Sort_Jobs copies the current category into JobInfo,
 * and Refresh_Lines paints the rows from TopLine on. Selection is an index into JobInfo and
 * SelectedJob the id behind it, so a choice can be found again after a sort. Select_Line and
 * Accept_Job send a request and set Pending, which holds back every command but exit until
 * Show_Description, Accept_Reply or the timeout clears it. Deactivate has to come before
 * destruction.
 */
#include "app/Client/social/ui_jobs.h"

#include <algorithm>
#include <cstdio>

#include "app/Audio/sound_library.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/gd_slider.h"
#include "app/Client/views/sbaseview.h"
#include "app/Packets/pkjobemote.h"
#include "app/Packets/pkstarbase.h"
#include "app/input/input_event.h"
#include "base/report/debug_report.h"

namespace {

// Indexed by category number, so the order is fixed: Accept_Reply also relies on 1 being the trade
// jobs.
constexpr const char* CATEGORY_TITLES[3] = {"COMBAT JOBS", "TRADE JOBS", "EXPLORE JOBS"};
// Indexed by command number minus one. The order must match the command values from
// COMMAND_UNUSED_EXIT to COMMAND_ACCEPT.
constexpr const char* BUTTON_PARTS[] = {"exit", "exit_button", "button00", "button01", "button02", "name",
                                        "Level", "Sponsor", "Time", "Reward", "accept"};
// The same column order is used by the values in Refresh_Lines and the cases in Compare_Jobs; a
// change here has to be made in all three.
constexpr const char* COLUMNS[5] = {"Type", "Level", "Sponsor", "Time", "Reward"};

// Brings the result down to -1, 0 or 1, so Compare_Jobs can negate it for a reversed sort.
int Text_Compare(const std::string& a, const std::string& b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The format must hold exactly one %s. A result longer than 127 characters is cut, not refused.
std::string Format_Bounded(const char* format, const std::string& text) {
  char line[128];
  std::snprintf(line, sizeof(line), format, text.c_str());
  return line;
}

}  // namespace

std::string JobBoardInterface::Line_Text(const char* column, int line) {
  char name[48];
  std::snprintf(name, sizeof(name), "%s%02d_JNEWS00", column, line + 1);
  return name;
}

JobBoardInterface::JobBoardInterface(StarbaseViewClass* view, std::unique_ptr<GroupSessionLink> link)
    : SocialDialogBase(nullptr), Starbase(view), Session(std::move(link)) {
  Show_Details("", "", "");
}

JobBoardInterface::~JobBoardInterface() {
  // Only Deactivate tells the server that the board closed and hides the terminal model;
  // destruction does neither, so an open board is reported here.
  if (State != UI_CLOSED) Fail_If_Reported("State == UI_CLOSED", TESS_SOURCE_NAME, __LINE__);
  if (Is_Active()) InterfaceClass::Deactivate();
  if (Slider != nullptr) Slider->Clear_Parts();
  if (RewardPanel != nullptr) {
    if (RewardPanel->Is_Active()) RewardPanel->Deactivate();
    // The panel is taken off its view before this board gives up its reference.
    RewardPanel->Set_View(nullptr, false);
    RewardPanel->Release_Ref();
  }
}

void JobBoardInterface::Load_Layout() {
  const bool loaded = Load_Mesh("JNEWS00", "FA_JNEWS00.INI");
  if (loaded) {
    for (uint32_t command = COMMAND_UNUSED_EXIT; command <= COMMAND_ACCEPT; ++command) {
      const char* part = BUTTON_PARTS[command - 1];
      RenderObjClass* object = InterfaceMesh->Get_Sub_Object_By_Name(part);
      // A button whose part is not in the mesh is passed over, so a layout may lack some of them.
      // The object is looked up only for this test, and its reference is given back at once.
      if (object == nullptr) continue;
      object->Release_Ref();
      Add_Button(command, part, command == COMMAND_ACCEPT ? "Accept_JNEWS00" : nullptr);
    }
    for (int line = 0; line < LINE_COUNT; ++line) {
      char part[16];
      std::snprintf(part, sizeof(part), "name%02d", line + 1);
      Add_Button(COMMAND_LINE_FIRST + uint32_t(line), part, nullptr);
    }
  }
  Set_Button_Enabled(COMMAND_UNUSED_EXIT, false);
  Set_Button_Hidden(COMMAND_UNUSED_EXIT, true);
  InputEvent escape;
  escape.Code = 27;
  Add_Key(escape, COMMAND_EXIT);
  Slider = Add_Model_Slider(COMMAND_SLIDER);
  // The panel is kept until the destructor releases it. It stays null without a mesh or a session,
  // so each use tests it first.
  if (loaded && Session != nullptr) RewardPanel = Session->Create_Inventory_Panel(InterfaceMesh, "JNEWS00.C%02d", 1, 17);
  if (loaded) {
    if (RenderObjClass* tutorial = InterfaceMesh->Get_Sub_Object_By_Name("tutorial")) {
      tutorial->Set_Hidden(true);
      tutorial->Release_Ref();
    }
    Add_Background(false, Vector3(0, 0, 0));
  }
}

void JobBoardInterface::Set_View(ViewClass* view, bool activate) {
  if (view != Get_View()) ChatPanelBaseClass::Set_View(view, activate);
  // The reward panel is handed the view even when the board's own has not changed, and is not
  // activated here; Activate does that.
  if (RewardPanel != nullptr) RewardPanel->Set_View(view, false);
}

// Sets the range for count jobs, then reads the top line back, so TopLine agrees with the slider
// and the next Update sees no false scroll. Rows are not repainted here; callers do that.
void JobBoardInterface::Reset_Slider(size_t count) {
  if (Slider != nullptr) Slider->Set_Range(float(count), float(LINE_COUNT), true);
  TopLine = Slider_Line(Slider, int(count), LINE_COUNT);
}

void JobBoardInterface::Activate() {
  if (State != UI_CLOSED) return;
  State = UI_OPEN;
  Selection = -1;
  SelectedJob = 0;
  // No category is -1, so the Set_Category(0) at the end is not taken for a repeat and dropped.
  // Keys are not reset: the sort columns last till the next opening, though the direction does
  // not.
  Category = -1;
  Reverse = false;
  Pending = REQUEST_NONE;
  Reset_Slider(0);
  Show_Details("", "", "");
  Set_Button_Enabled(COMMAND_ACCEPT, false);
  Refresh_Lines();
  Update_Buttons();
  if (RewardPanel != nullptr) RewardPanel->Set_View(Get_View(), true);
  if (Starbase != nullptr) Starbase->Show_Terminal_Model();
  ChatPanelBaseClass::Activate();
  Refresh_Lines();
  // Emptied before the open request goes out, so the jobs sent in answer land in a fresh list.
  Jobs.clear();
  if (Session != nullptr) Session->Send_UI_Trigger(27);
  Send_Request(ACTION_OPEN, 0);
  Set_Category(0);
}

void JobBoardInterface::Deactivate() {
  if (State != UI_OPEN) return;
  // Closed first, so a second call returns at the test above and the close request goes out once
  // for each opening.
  State = UI_CLOSED;
  Pending = REQUEST_NONE;
  if (Starbase != nullptr) Starbase->Hide_Terminal_Model();
  Send_Request(ACTION_CLOSE, 0);
  if (RewardPanel != nullptr && RewardPanel->Is_Active()) RewardPanel->Deactivate();
  if (Is_Active()) InterfaceClass::Deactivate();
  if (Session != nullptr) Session->Send_UI_Trigger(28);
}

void JobBoardInterface::Update() {
  if (State != UI_OPEN) return;
  // A reply that never comes gives the board back after a while.
  if (Pending != REQUEST_NONE && Session != nullptr) {
    PendingTime -= Session->Frame_Seconds();
    if (PendingTime <= 0.0f) Pending = REQUEST_NONE;
  }
  // The slider is polled, not listened to: rows are repainted only in a frame where its top line
  // differs from the last one seen.
  const int top = Slider_Line(Slider, int(JobInfo.size()), LINE_COUNT);
  if (top != TopLine) {
    TopLine = top;
    Refresh_Lines();
  }
}

void JobBoardInterface::Send_Request(uint8_t action, int32_t id) {
  if (Session == nullptr) return;
  StarbaseRequestPacketClass request(Session->Get_Request_Player_ID(), action, id);
  Session->Send_Packet(&request);
}

bool JobBoardInterface::Handle_Command(uint32_t command) {
  // Closing is always possible; every other choice waits for the server's answer.
  if (command == COMMAND_EXIT) {
    if (Session != nullptr) Session->Play_Sound("INTERFACE_MenuSlide01C.wav");
    // With a starbase view the board does not close itself but asks the view for a reset; without
    // one it closes directly.
    if (Starbase != nullptr) Starbase->Request_Reset();
    else Deactivate();
    return true;
  }
  if (Pending != REQUEST_NONE) return false;
  if (command >= COMMAND_CATEGORY_FIRST && command < COMMAND_CATEGORY_FIRST + 3) {
    Set_Category(int32_t(command - COMMAND_CATEGORY_FIRST));
    return true;
  }
  if (command >= COMMAND_SORT_FIRST && command < COMMAND_SORT_FIRST + 5) {
    const int column = int(command - COMMAND_SORT_FIRST);
    // Choosing the leading column again flips the direction; another column moves to the front and
    // the older keys become tie-breakers. From keys 4, 2, 0, choosing 1 gives 1, 4, 2. A column
    // can end up in the keys twice, which does no harm: jobs that tied on it the first time tie
    // again.
    if (column == Keys[0]) {
      Reverse = !Reverse;
    } else {
      Keys[2] = Keys[1];
      Keys[1] = Keys[0];
      Keys[0] = column;
    }
    Sort_Jobs();
    return true;
  }
  if (command == COMMAND_ACCEPT) {
    Accept_Job();
    return true;
  }
  if (command >= COMMAND_LINE_FIRST && command < COMMAND_LINE_FIRST + LINE_COUNT) {
    Select_Line(int(command - COMMAND_LINE_FIRST));
    return true;
  }
  return false;
}

// The category must be 0, 1 or 2, since it indexes the titles unchecked. The list is rebuilt from
// the jobs already held; nothing is asked of the server.
void JobBoardInterface::Set_Category(int32_t category) {
  if (category == Category) return;
  Reset_Slider(0);
  Show_Details("", "", "");
  Set_Button_Enabled(COMMAND_ACCEPT, false);
  Refresh_Lines();
  Update_Buttons();
  Category = category;
  for (int32_t c = 0; c < 3; ++c) {
    GadgetClass* button = Peek_Gadget_Of(COMMAND_CATEGORY_FIRST + uint32_t(c));
    if (button == nullptr) continue;
    button->Set_State_Bits(0x800, c == category);
    if (c == category) button->Start_Flashing();
    else button->Stop_Flashing();
  }
  Show_Text("TITLE_JNEWS00", CATEGORY_TITLES[category]);
  Resort_Shown();
}

// Used when the number of listed jobs may have changed. Sort_Jobs paints with the old TopLine, so
// the rows are painted again once the slider has its new range. A change of sort column calls
// Sort_Jobs alone and so keeps the scroll position.
void JobBoardInterface::Resort_Shown() {
  Sort_Jobs();
  Reset_Slider(JobInfo.size());
  Refresh_Lines();
}

// Gives a negative, zero or positive result for one column. Reverse turns round columns 1 to 4;
// titles compare the same either way.
int JobBoardInterface::Compare_Jobs(const JobRecord& a, const JobRecord& b, int column) const {
  int c = 0;
  switch (column) {
    case 0: return Text_Compare(a.Title, b.Title);
    case 1:
      // Levels are decimal texts, so the shorter one is the smaller number and only equal lengths
      // are compared as text: "9" comes before "10", and "12" before "15".
      c = a.Level.size() != b.Level.size() ? (a.Level.size() < b.Level.size() ? -1 : 1) : Text_Compare(a.Level, b.Level);
      break;
    case 2: c = Text_Compare(a.Sponsor, b.Sponsor); break;
    case 3: c = Text_Compare(a.Time, b.Time); break;
    case 4: c = Text_Compare(a.Reward, b.Reward); break;
    default: return 0;
  }
  return Reverse ? -c : c;
}

// Rebuilds JobInfo from Jobs, so an index into JobInfo from before the call no longer holds. The
// keys are tried in turn until one tells two jobs apart.
void JobBoardInterface::Sort_Jobs() {
  std::vector<JobRecord> listed;
  for (const JobRecord& job : Jobs)
    if (job.Category == Category) listed.push_back(job);
  JobInfo = Sorted_Copy(listed, [this](const JobRecord& a, const JobRecord& b) {
    for (int key : Keys) {
      const int c = Compare_Jobs(a, b, key);
      if (c != 0) return c < 0;
    }
    // Jobs equal on every key must compare as not less, or the ordering would be invalid for a
    // sort.
    return false;
  });
  // Finds the selected job again by its id: if it was at index 5 and sorts to 2, Selection becomes
  // 2. If it is not in this category, the selection is dropped.
  if (SelectedJob > 0) {
    Selection = -1;
    for (size_t i = 0; i < JobInfo.size(); ++i)
      if (JobInfo[i].JobID == SelectedJob) Selection = int(i);
    if (Selection < 0) SelectedJob = 0;
  }
  Refresh_Lines();
}

void JobBoardInterface::Refresh_Lines() {
  for (int line = 0; line < LINE_COUNT; ++line) {
    const int index = TopLine + line;
    const bool filled = index >= 0 && index < int(JobInfo.size());
    // Stands in for rows past the end of the list, so they are painted blank by the same code.
    // Their line buttons are disabled below.
    const JobRecord empty;
    const JobRecord& job = filled ? JobInfo[size_t(index)] : empty;
    const std::string* values[5] = {&job.Title, &job.Level, &job.Sponsor, &job.Time, &job.Reward};
    for (int c = 0; c < 5; ++c) Show_Text(Line_Text(COLUMNS[c], line), *values[c]);
    Highlight_Line(line);
    Set_Button_Enabled(COMMAND_LINE_FIRST + uint32_t(line), filled);
  }
}

void JobBoardInterface::Highlight_Line(int line) {
  const int index = TopLine + line;
  // Selection counts from the start of the list, not the window, so the highlight moves with its
  // job as the list scrolls.
  const bool selected = index >= 0 && index < int(JobInfo.size()) && index == Selection;
  for (int c = 0; c < 5; ++c) Set_Text_Alt(Line_Text(COLUMNS[c], line), selected);
}

void JobBoardInterface::Update_Buttons() {
  Set_Button_Enabled(COMMAND_ACCEPT, Selection >= 0);
  Set_Button_Enabled(COMMAND_EXIT, true);
  Set_Button_Enabled(COMMAND_UNUSED_EXIT, false);
  Set_Button_Hidden(COMMAND_UNUSED_EXIT, true);
}

// Turns a row into a list index: row 2 with TopLine 4 is job 6. Rows without a job have disabled
// buttons, so an index out of range is reported and ignored.
void JobBoardInterface::Select_Line(int line) {
  const int index = TopLine + line;
  if (index >= int(JobInfo.size())) {
    Fail_If_Reported("index >= (int)JobInfo.size()", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (index < 0) {
    Fail_If_Reported("index < 0", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Selection = index;
  SelectedJob = JobInfo[size_t(index)].JobID;
  Refresh_Lines();
  Update_Buttons();
  Send_Request(ACTION_DESCRIBE, SelectedJob);
  // Blocks further choices, so the description that arrives belongs to the row still selected.
  // Update counts the time down.
  Pending = REQUEST_DESCRIPTION;
  PendingTime = REQUEST_TIMEOUT;
}

void JobBoardInterface::Accept_Job() {
  if (Selection < 0 || Selection >= int(JobInfo.size())) return;
  Send_Request(ACTION_ACCEPT, SelectedJob);
  Pending = REQUEST_ACCEPT;
  PendingTime = REQUEST_TIMEOUT;
}

// The title put here is more than display: Accept_Reply reads it back to name the job in its
// message.
void JobBoardInterface::Show_Details(const std::string& title, const std::string& text, const std::string& reward) {
  Show_Text("JOB_TITLE_JNEWS00", title.empty() ? " " : title);
  Show_Wrapped_Text("WRAP_DETAIL_JNEWS00", text.empty() ? " " : text);
  Show_Text("ITEM_NAME_JNEWS00", reward.empty() ? " " : reward);
}

void JobBoardInterface::Add_Jobs(const JobListPacketClass& packet) {
  for (const JobEntryClass& entry : packet.Jobs) {
    JobRecord job;
    job.Category = entry.Category;
    job.Title = entry.FirstText;
    // Written without padding, which the length test for levels in Compare_Jobs depends on.
    job.Level = std::to_string(entry.Number);
    job.Sponsor = entry.SecondText;
    job.Reward = entry.ThirdText;
    job.JobID = entry.JobID;
    static const char* const TIMES[3] = {"Short", "Medium", "Long"};
    // Durations 0, 1 and 2 become Short, Medium and Long; any other value leaves the column empty.
    job.Time = entry.Duration >= 0 && entry.Duration <= 2 ? TIMES[entry.Duration] : "";
    // A job sent again replaces the one listed under its id.
    auto listed = std::find_if(Jobs.begin(), Jobs.end(), [&](const JobRecord& j) { return j.JobID == job.JobID; });
    if (listed != Jobs.end()) *listed = job;
    else Jobs.push_back(job);
  }
  // Before the first category is set there is nothing to show, so the jobs are only stored.
  if (Category >= 0) Resort_Shown();
}

void JobBoardInterface::Show_Description(const JobDescriptionPacketClass& packet) {
  if (packet.StillAvail != 0) {
    const bool selected = Selection >= 0 && Selection < int(JobInfo.size());
    // The packet's title and text are used, but the reward comes from the selected row's record,
    // and is left empty if nothing is selected.
    Show_Details(packet.Title, packet.Description, selected ? JobInfo[size_t(Selection)].Reward : std::string());
    Set_Button_Enabled(COMMAND_ACCEPT, true);
  } else {
    Show_Details("Job no longer available",
                 "Sorry, this job has either just been taken by another player or has been retracted by the sponsor", "");
  }
  Pending = REQUEST_NONE;
}

// An id that is not listed removes nothing and only sorts and paints again. The selection is
// cleared only if it was this job.
void JobBoardInterface::Remove_Job(int32_t job_id) {
  auto listed = std::find_if(Jobs.begin(), Jobs.end(), [&](const JobRecord& j) { return j.JobID == job_id; });
  if (listed != Jobs.end()) {
    Jobs.erase(listed);
    if (job_id == SelectedJob) {
      Selection = -1;
      SelectedJob = 0;
    }
  }
  if (Category >= 0) Resort_Shown();
}

void JobBoardInterface::Accept_Reply(const JobAcceptReplyPacketClass& packet) {
  Pending = REQUEST_NONE;
  // Read before the switch, because each Show_Details below overwrites this text.
  const std::string title = Get_Shown_Text("JOB_TITLE_JNEWS00");
  switch (packet.AcceptStatus) {
    case JobAcceptReplyPacketClass::ACCEPTED:
      if (Category == 1)
        Show_Details("Acquiring Trade Job",
                     Format_Bounded("The (%s) mission will be added to your computer if you satisfy the cargo requirements of this mission", title),
                     "");
      else
        Show_Details("Job Accepted", Format_Bounded("The (%s) mission has been successfully added to your computer", title), "");
      break;
    case JobAcceptReplyPacketClass::NOT_AVAILABLE:
      Show_Details("Job no longer available",
                   Format_Bounded("The (%s) mission has either just been taken by another player or has been retracted by the sponsor", title),
                   "");
      break;
    case JobAcceptReplyPacketClass::TOO_MANY_MISSIONS:
      Show_Details("Cannot Accept another mission",
                   "You already have the maximum number of missions. Please complete them before requesting another job", "");
      break;
    case JobAcceptReplyPacketClass::MUST_WAIT: {
      char text[128];
      // Whole minutes, rounded down but never below 1: 150 seconds show as 2 and 40 seconds as 1.
      // The upper bound keeps the value within a signed 32-bit integer.
      std::snprintf(text, sizeof(text), "You have to wait another %d min before your computer is ready to accept another mission",
                    std::max<int32_t>(1, int32_t(std::min<uint32_t>(packet.SecondsRemaining / 60, 0x7fffffff))));
      Show_Details("Cannot Accept another mission now", text, "");
      break;
    }
    default: break;
  }
  // The reply names the job it answers: that one goes, whatever is selected now.
  if (packet.AcceptStatus == JobAcceptReplyPacketClass::ACCEPTED || packet.AcceptStatus == JobAcceptReplyPacketClass::NOT_AVAILABLE) {
    Remove_Job(packet.JobID);
    Selection = -1;
    SelectedJob = 0;
  }
  // Accept stays off after any answer, even one that keeps the selection, such as too many
  // missions; choosing a line turns it on again.
  Set_Button_Enabled(COMMAND_ACCEPT, false);
  if (Category >= 0) Resort_Shown();
}
