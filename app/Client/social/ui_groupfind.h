#pragma once
// The list of players the server reports as looking for a group: name, race and profession, level, eight
// lines under a slider, sortable by each column (every sort starts again from the server's order, so
// equal lines keep it); clicking a line makes that player the target. Opened and owned by the group
// options window; the server's find-member message fills it while it is open.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/social/social_dialog.h"

class FindMemberPacketClass;
class GroupSessionLink;

struct GroupFindRecord {
  std::string Name;
  std::string RaceProfession;
  int32_t Level = 0;
  int32_t GameID = 0;
};

class GroupFindInterface : public SocialDialogBase {
 public:
  enum : uint32_t { COMMAND_EXIT = 1, COMMAND_SORT_NAME = 2, COMMAND_SORT_RACE = 3, COMMAND_SORT_LEVEL = 4,
                    COMMAND_LINE_FIRST = 6, COMMAND_SLIDER = 15 };
  enum SortMode : int32_t { SORT_NAME = 0, SORT_RACE_PROFESSION = 1, SORT_LEVEL = 2 };
  static constexpr int LINE_COUNT = 8;

  // The link is the options window's (not owned; may be null).
  GroupFindInterface(ChatPanelInterface* panel, GroupSessionLink* link);

  void Load_Layout() override;
  void Activate() override;
  void Deactivate() override;
  void Update() override;
  bool Handle_Command(uint32_t command) override;
  void Set_View(ViewClass* view, bool activate) override;

  void Set_Players(const FindMemberPacketClass& packet);
  void Sort(int32_t mode);

  // "Ter/Enf" ... "Kal/Sen"; a race or profession out of range is reported and taken as 0.
  static std::string Race_Profession(int32_t race, int32_t profession);
  const std::vector<GroupFindRecord>& Get_Players() const { return Players; }
  const std::vector<GroupFindRecord>& Get_Shown() const { return Shown; }
  int Get_Top_Line() const { return TopLine; }
  static std::string Line_Text(const char* column, int line);

 protected:
  ~GroupFindInterface() override;

 private:
  void Refresh_Lines();
  bool Sync_Top_Line();
  void Target_Line(int offset);

  GroupSessionLink* Session;
  GadgetSlider* Slider = nullptr;
  int TopLine = 0;
  std::vector<GroupFindRecord> Players;
  std::vector<GroupFindRecord> Shown;
};
