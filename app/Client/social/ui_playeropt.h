#pragma once
// The ignore list of the chat service: the names of the players whose chat the player ignores, seven
// lines at a time under a slider, sorted by the bytes of the names (upper-case letters first). The
// player adds a name by typing it, adds the current target, or removes the selected name. The server
// keeps the list: the window asks for it when it opens and changes it only by requests; the server's
// list and its ignore and unignore events update the window.

#include <cstdint>
#include <string>
#include <vector>

#include "app/Client/social/social_dialog.h"

class PlayerOptionInterface : public SocialDialogBase {
 public:
  enum : uint32_t {
    COMMAND_EXIT = 1,
    COMMAND_ADD = 2,
    COMMAND_REMOVE = 3,
    COMMAND_IGNORE_TARGET = 4,
    COMMAND_LINE_FIRST = 6,
    COMMAND_SLIDER = 14,
  };
  static constexpr int LINE_COUNT = 7;

  explicit PlayerOptionInterface(ChatPanelInterface* panel);

  void Load_Layout() override;
  void Activate() override;
  void Deactivate() override;
  void Set_View(ViewClass* view, bool activate) override;
  void Update() override;
  bool Handle_Command(uint32_t command) override;

  void Set_List(const std::vector<std::string>& names);
  void Add_Name(const std::string& name);
  void Remove_Name(const std::string& name);

  const std::vector<std::string>& Get_Shown() const { return Sorted; }
  int Get_Top_Line() const { return TopLine; }
  int Get_Selection() const { return Selection; }
  TextEntryPopup* Peek_Popup() const { return Popup; }
  GadgetSlider* Peek_Slider() const { return Slider; }
  static std::string Line_Text(int line);

 protected:
  ~PlayerOptionInterface() override;

 private:
  void Rebuild_Sorted();
  void Fill_Lines();
  void Sync_Top_Line();
  void Check_Popup();
  void Enable_Buttons(bool on);
  void Remove_Selected();
  void Ignore_Target();
  bool Target_Name(std::string& name);

  GadgetSlider* Slider = nullptr;
  int TopLine = 0;
  int Selection = -1;
  TextEntryPopup* Popup = nullptr;
  std::vector<std::string> Sorted;
  std::vector<std::string> IgnoreList;
};
