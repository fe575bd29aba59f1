#pragma once
// The small scrolling list the guild window opens beside itself for the name lines of the server's
// guild messages: nine lines under a slider and two buttons that both mark it closed. The guild window
// fills it and, seeing it closed, deactivates it.

#include <cstdint>
#include <string>
#include <vector>

#include "app/Client/social/social_dialog.h"

class GuildListInterface : public SocialDialogBase {
 public:
  enum : uint32_t { COMMAND_EXIT = 1, COMMAND_CLOSE = 2, COMMAND_SLIDER = 14 };
  static constexpr int LINE_COUNT = 9;

  explicit GuildListInterface(ChatPanelInterface* panel);

  void Load_Layout() override;
  void Activate() override;
  void Deactivate() override;
  void Set_View(ViewClass* view, bool activate) override;
  void Update() override;
  bool Handle_Command(uint32_t command) override;

  void Set_Names(const std::vector<std::string>& names);
  void Add_Names(const std::vector<std::string>& names);
  // 0 while open, 1 once a button closed it.
  int32_t Get_Closed() const { return Closed; }
  const std::vector<std::string>& Get_Names() const { return Names; }
  int Get_First_Shown() const { return FirstShown; }
  GadgetSlider* Peek_Slider() const { return Slider; }
  static std::string Line_Text(int line);

 protected:
  ~GuildListInterface() override;

 private:
  void Refresh_Lines();
  bool Sync_First_Shown();

  GadgetSlider* Slider = nullptr;
  int FirstShown = -1;
  int32_t Closed = 0;
  std::vector<std::string> Names;
};
