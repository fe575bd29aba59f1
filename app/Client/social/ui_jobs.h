#pragma once
// The job terminal of a starbase: the jobs the server offers in three categories ("COMBAT JOBS", "TRADE
// JOBS", "EXPLORE JOBS"), ten lines under a slider, sortable by title, level, sponsor, time and reward
// (a second press on the first key reverses the other columns); choosing a line asks the server for the
// job's description, the accept button asks for the job. Requests are starbase requests 6 (open), 7
// (describe), 8 (accept) and 9 (close); the server's job list, description, delete and accept reply
// messages come through the session.
//
// While the server has not answered a request the board takes no other choice; closing always works,
// and a request that stays unanswered for REQUEST_TIMEOUT seconds is given up.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/social/group_link.h"
#include "app/Client/social/social_dialog.h"

class JobAcceptReplyPacketClass;
class JobDescriptionPacketClass;
class JobListPacketClass;
class StarbaseViewClass;

struct JobRecord {
  int32_t Category = 0;
  std::string Title;
  std::string Level;
  std::string Sponsor;
  std::string Time;
  std::string Reward;
  int32_t JobID = 0;
};

class JobBoardInterface : public SocialDialogBase {
 public:
  enum : uint32_t {
    COMMAND_UNUSED_EXIT = 1,
    COMMAND_EXIT = 2,
    COMMAND_CATEGORY_FIRST = 3,  // 3 to 5
    COMMAND_SORT_FIRST = 6,      // 6 to 10: title, level, sponsor, time, reward
    COMMAND_ACCEPT = 11,
    COMMAND_LINE_FIRST = 13,     // 13 to 22
    COMMAND_SLIDER = 23,
  };
  enum : int32_t { UI_CLOSED = 0, UI_OPEN = 1 };
  enum : int32_t { REQUEST_NONE = 0, REQUEST_DESCRIPTION = 2, REQUEST_ACCEPT = 3 };
  enum : uint8_t { ACTION_OPEN = 6, ACTION_DESCRIBE = 7, ACTION_ACCEPT = 8, ACTION_CLOSE = 9 };
  static constexpr int LINE_COUNT = 10;
  static constexpr float REQUEST_TIMEOUT = 10.0f;

  // The view may be null (no terminal model, no reset).
  JobBoardInterface(StarbaseViewClass* view, std::unique_ptr<GroupSessionLink> link);

  void Load_Layout() override;
  void Activate() override;
  void Deactivate() override;
  void Update() override;
  bool Handle_Command(uint32_t command) override;
  void Set_View(ViewClass* view, bool activate) override;

  void Add_Jobs(const JobListPacketClass& packet);
  void Show_Description(const JobDescriptionPacketClass& packet);
  void Remove_Job(int32_t job_id);
  void Accept_Reply(const JobAcceptReplyPacketClass& packet);

  // Three-way comparison of two jobs by a column, as the board's reverse flag says.
  int Compare_Jobs(const JobRecord& a, const JobRecord& b, int column) const;

  int32_t Get_State() const { return State; }
  int32_t Get_Category() const { return Category; }
  int32_t Get_Pending() const { return Pending; }
  int Get_Selection() const { return Selection; }
  int32_t Get_Selected_Job() const { return SelectedJob; }
  bool Is_Reversed() const { return Reverse; }
  const std::vector<JobRecord>& Get_Shown() const { return JobInfo; }
  const std::vector<JobRecord>& Get_Jobs() const { return Jobs; }
  int Get_Top_Line() const { return TopLine; }
  StarbaseViewClass* Peek_Starbase_View() const { return Starbase; }
  static std::string Line_Text(const char* column, int line);

 protected:
  ~JobBoardInterface() override;

 private:
  void Set_Category(int32_t category);
  void Sort_Jobs();
  void Refresh_Lines();
  // The line's five texts use the alternate font exactly when the line shows the selected job.
  void Highlight_Line(int line);
  void Update_Buttons();
  void Select_Line(int line);
  void Accept_Job();
  void Show_Details(const std::string& title, const std::string& text, const std::string& reward);
  void Send_Request(uint8_t action, int32_t id);
  void Reset_Slider(size_t count);
  void Resort_Shown();

  StarbaseViewClass* Starbase;
  std::unique_ptr<GroupSessionLink> Session;
  GadgetSlider* Slider = nullptr;
  InterfaceClass* RewardPanel = nullptr;
  int TopLine = 0;
  int32_t State = UI_CLOSED;
  int32_t Pending = REQUEST_NONE;
  float PendingTime = 0.0f;
  int Selection = -1;
  int32_t SelectedJob = 0;
  int32_t Category = -1;
  bool Reverse = false;
  int Keys[3] = {0, 1, 2};
  std::vector<JobRecord> JobInfo;
  std::vector<JobRecord> Jobs;
};
