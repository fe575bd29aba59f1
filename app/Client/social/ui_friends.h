#pragma once
// The friends list of the chat service: seven lines of name and location ("offline" for a friend who is
// not on) under a slider, sorted by name or by status; buttons that add a friend by name, the current
// target or every group member, remove the selected friend or chat with them; two check boxes that
// choose who may see the player online. The list comes from the chat service: the window asks for it
// when it opens, the chat list fills it and the friend and unfriend events change single entries. Every
// change is a chat request to the server.

#include <cstdint>
#include <string>
#include <vector>

#include "app/Client/social/social_dialog.h"

struct FriendRecord {
  std::string Name;
  std::string Status;  // a location, or "offline"
};

// Whether the status reads "offline" in any case.
bool Is_Offline_Status(const std::string& status);

class FriendsInterface : public SocialDialogBase {
 public:
  enum : uint32_t {
    COMMAND_EXIT = 1,
    COMMAND_ADD = 2,
    COMMAND_REMOVE = 3,
    COMMAND_ADD_TARGET = 4,
    COMMAND_SEND_MESSAGE = 5,
    COMMAND_SORT_NAME = 6,
    COMMAND_SORT_STATUS = 7,
    COMMAND_ADD_GROUP = 8,
    COMMAND_EVERYBODY = 10,
    COMMAND_ONLY_FRIENDS = 11,
    COMMAND_LINE_FIRST = 13,
    COMMAND_SLIDER = 21,
  };
  enum { SORT_BY_NAME = 0, SORT_BY_STATUS = 1 };
  static constexpr int LINE_COUNT = 7;
  static constexpr const char* OPTION = "RestrictedStatus";

  explicit FriendsInterface(ChatPanelInterface* panel);

  void Load_Layout() override;
  void Activate() override;
  void Deactivate() override;
  void Set_View(ViewClass* view, bool activate) override;
  void Update() override;
  bool Handle_Command(uint32_t command) override;

  // The chat list of friends: false (reported) when the counts differ; the list is then unchanged.
  bool Set_List(const std::vector<std::string>& names, const std::vector<std::string>& locations);
  void Add_Friend_Entry(const std::string& name, const std::string& location);
  void Remove_Friend_Entry(const std::string& name);

  const std::vector<FriendRecord>& Get_Shown() const { return PlayersInfo; }
  const std::vector<FriendRecord>& Get_List() const { return FriendList; }
  int Get_Top_Line() const { return TopLine; }
  int Get_Selection() const { return Selection; }
  int Get_Sort_Mode() const { return SortMode; }
  bool Is_Restricted() const { return Restricted; }
  bool Is_Checked(uint32_t command) const { return command == COMMAND_EVERYBODY ? Checked[0] : Checked[1]; }
  TextEntryPopup* Peek_Popup() const { return Popup; }
  GadgetSlider* Peek_Slider() const { return Slider; }
  static std::string Name_Text(int line);
  static std::string Location_Text(int line);

 protected:
  ~FriendsInterface() override;

 private:
  void Rebuild();
  void Refresh_Lines();
  void Sync_Top_Line();
  void Highlight_Lines();
  void Poll_Popup();
  void Enable_Buttons(bool on);
  void Set_Checked(uint32_t command, bool on);
  void Remove_Friend();
  void Add_Target();
  void Add_Group();
  void Chat_With();
  bool Target_Name(std::string& name);

  GadgetSlider* Slider = nullptr;
  int TopLine = -1;
  int Selection = -1;
  int SortMode = SORT_BY_STATUS;
  bool Restricted = false;
  bool RefreshPending = false;
  TextEntryPopup* Popup = nullptr;
  std::vector<FriendRecord> PlayersInfo;
  std::vector<FriendRecord> FriendList;
  bool Checked[2] = {};
};
