#pragma once
// The members of the private channel the player monitors, seven lines under a slider in the bytes'
// order, and for the channel's operators the buttons that gag, ungag, ban, kick a member or make a
// member an owner. The window asks the server for the members when it opens; the server's list and the
// channel's enter, exit and kick events keep it current.

#include <cstdint>
#include <string>
#include <vector>

#include "app/Client/social/social_dialog.h"

class ChannelMemberListInterface : public SocialDialogBase {
 public:
  enum : uint32_t {
    COMMAND_EXIT = 1,
    COMMAND_GAG = 2,
    COMMAND_UNGAG = 3,
    COMMAND_BAN = 4,
    COMMAND_KICK = 5,
    COMMAND_OWNER = 6,
    COMMAND_CLOSE = 7,
    COMMAND_LINE_FIRST = 9,
    COMMAND_SLIDER = 17,
  };
  static constexpr int LINE_COUNT = 7;

  explicit ChannelMemberListInterface(ChatPanelInterface* panel);

  void Load_Layout() override;
  void Activate() override;
  void Deactivate() override;
  void Update() override;
  bool Handle_Command(uint32_t command) override;

  void Set_Members(const std::vector<std::string>& names);
  void Add_Member(const std::string& name);
  void Remove_Member(const std::string& name);

  const std::vector<std::string>& Get_Shown() const { return Sorted; }
  int Get_Top_Line() const { return TopLine; }
  int Get_Selection() const { return Selection; }
  GadgetSlider* Peek_Slider() const { return Slider; }
  static std::string Line_Text(int line);

 protected:
  ~ChannelMemberListInterface() override;

 private:
  void Rebuild_Sorted();
  void Fill_Lines();
  void Sync_Top_Line();
  void Select_Line(int line);
  void Do_Admin(uint32_t command);
  void Enable_Buttons(bool on);
  void Enable_Admin(bool on);

  GadgetSlider* Slider = nullptr;
  int TopLine = -1;
  int Selection = -1;
  std::vector<std::string> Sorted;
  std::vector<std::string> Members;
};
