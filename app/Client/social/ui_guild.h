#pragma once
// The player's guild window: seven lines of guild members (name and location) under a slider, sorted by
// name, and thirteen buttons that manage the guild. Every action is a "/gc" command sent as a chat line;
// the server's guild messages come back through the session, which hands the member lines and the name
// lines to this window. A player in no guild sees only the popup that asks for a new guild's name.

#include <cstdint>
#include <string>
#include <vector>

#include "app/Client/social/social_dialog.h"

class GuildListInterface;

struct GuildMemberRecord {
  std::string Name;
  std::string Location;
};

class GuildInterface : public SocialDialogBase {
 public:
  enum : uint32_t {
    COMMAND_EXIT = 1,
    COMMAND_RECRUIT = 2,
    COMMAND_REMOVE = 3,
    COMMAND_PROMOTE = 4,
    COMMAND_DEMOTE = 5,
    COMMAND_DISBAND = 6,
    COMMAND_TAG = 7,
    COMMAND_MESSAGE = 8,
    COMMAND_PUBLIC = 9,
    COMMAND_PRIVATE = 10,
    COMMAND_LEAVE = 11,
    COMMAND_CONTRIBUTIONS = 12,
    COMMAND_STATS = 13,
    COMMAND_LINE_FIRST = 15,
    COMMAND_SLIDER = 23,
    PENDING_CREATE = 24,
  };
  static constexpr int LINE_COUNT = 7;
  static constexpr int LEADER_RANK = 5;
  // A command holds at most this many characters; longer input is refused.
  static constexpr size_t MAX_COMMAND = 255;

  explicit GuildInterface(ChatPanelInterface* panel);

  void Load_Layout() override;
  void Activate() override;
  void Deactivate() override;
  void Set_View(ViewClass* view, bool activate) override;
  void Update() override;
  bool Handle_Command(uint32_t command) override;

  void Request_Guild_List();
  // The session's look at the player's guild data: when membership or rank changed since the last look,
  // the buttons follow the new rank and the member list is asked for again.
  void Note_Guild_Data();
  // The member lines of a guild message (each "name location ...").
  void Set_Member_List(const std::vector<std::string>& lines);
  // Name lines for the guild list window: appended while it is open, else shown afresh.
  void Add_List_Names(const std::vector<std::string>& names);
  void Show_List_Names(const std::vector<std::string>& names);
  static GuildMemberRecord Split_Member_Line(const std::string& line);

  const std::vector<GuildMemberRecord>& Get_Shown() const { return Sorted; }
  int Get_Top_Line() const { return TopLine; }
  int Get_Selection() const { return Selection; }
  const std::string& Get_Selected_Name() const { return SelectedName; }
  uint32_t Get_Pending_Command() const { return PendingCommand; }
  bool Is_Mesh_Hidden() const { return MeshHidden; }
  GuildListInterface* Peek_List_Window() const { return ListWindow; }
  TextEntryPopup* Peek_Long_Popup() const { return LongPopup; }
  TextEntryPopup* Peek_Short_Popup() const { return ShortPopup; }
  GadgetSlider* Peek_Slider() const { return Slider; }
  static std::string Name_Text(int line);
  static std::string Location_Text(int line);

 protected:
  ~GuildInterface() override;

 private:
  bool Is_Leader();
  bool In_Guild();
  void Rebuild();
  void Refresh_Lines();
  void Sync_Top_Line();
  void Highlight_Lines();
  void Poll_Popups();
  void Select_Line(int line);
  void Member_Command(uint32_t command);
  void Enable_Buttons(bool on);
  void Open_Popup(TextEntryPopup* popup, const char* title);
  void Close_List_Window();
  // Sends the command made of the pattern and the texts; a command over MAX_COMMAND characters is
  // reported and not sent.
  bool Send_Command(const char* pattern, const std::string& first = {}, const std::string& second = {});

  GadgetSlider* Slider = nullptr;
  int TopLine = 0;
  int Selection = -1;
  std::string SelectedName;
  GuildListInterface* ListWindow = nullptr;
  TextEntryPopup* LongPopup = nullptr;
  TextEntryPopup* ShortPopup = nullptr;
  uint32_t PendingCommand = 0;
  bool MeshHidden = false;
  bool LastInGuild = false;
  int32_t LastRank = 0;
  std::vector<GuildMemberRecord> Sorted;
  std::vector<GuildMemberRecord> MemberList;
};
