#pragma once
// The group window of the player's group in space: a row per member (name, hull and shield bars, buttons
// to target the member, call for help on them, assist them and, for the leader, remove them, and a place
// where the member's symbol-chat icon shows for five seconds), the group buttons (call for help, leave or
// disband) and the formation panel: the current formation drawn as a small model and the formation
// commands of the leader (Slot Back, Pipe, Block, break) and of the members (form up, leave formation).
//
// Everything it shows comes from the player's group record; everything it does goes to the server as
// call-to-arms requests, actions and target-of-target requests. The session's handlers call
// Show_Symbol, Close_Formation_Panel, Flash_Formation_Button and Flash_Member_Assist.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/Client/social/group_link.h"
#include "app/Client/social/social_dialog.h"
#include "app/Client/social/ui_group_formation.h"

class GadgetClass;
class PowerBarsClass;
class RenderObjClass;
class SubObjectButtonClass;
class SymbolChatInterface;

class GroupInterface : public SocialDialogBase {
 public:
  enum : uint32_t {
    COMMAND_FORMATION = 1,
    COMMAND_HELP = 2,
    COMMAND_LEAVE_GROUP = 3,
    COMMAND_FORM_UP = 4,
    COMMAND_LEAVE_FORMATION = 5,
    COMMAND_BREAK = 6,
    COMMAND_SLOT_BACK = 7,
    COMMAND_PIPE = 8,
    COMMAND_BLOCK = 9,
    COMMAND_INFO = 11,     // 11 to 15: target the member of that row
    COMMAND_MENU = 17,     // 17 to 21: the symbol chat popup
    COMMAND_CONTEXT = 23,  // 23 to 27: act on the row's symbol
    COMMAND_CALL = 29,     // 29 to 33: call for help on the member
    COMMAND_BOOT = 35,     // 35 to 39: remove the member (leader)
    COMMAND_ASSIST = 41,   // 41 to 45: assist the member
    COMMAND_FORMATION_KEY = 47,
  };
  static constexpr int MAX_VISIBLE_GROUP_MEMBERS = 5;
  static constexpr float SYMBOL_SECONDS = 5.0f;
  static constexpr float FLASH_SECONDS = 15.0f;
  static constexpr uint32_t FLASH_BIT = 0x800;

  // One member row of the window.
  struct GroupMemberClass {
    std::string Name;
    int32_t GameID = 0;
    int32_t Position = -1;
    bool Present = true;
    bool Context = false;
    float AssistFlashTime = 0.0f;
    float SymbolTime = 0.0f;
    std::string Symbol;
    std::string ShownName;
    // The row's frame model on the window's bone "group%02d", its bars, its buttons and the symbol's
    // icon (none without the window's model). The window owns them.
    RenderObjClass* Frame = nullptr;
    RenderObjClass* Icon = nullptr;
    PowerBarsClass* Bars = nullptr;
    SubObjectButtonClass* Info = nullptr;
    SubObjectButtonClass* Menu = nullptr;
    SubObjectButtonClass* ContextButton = nullptr;
    SubObjectButtonClass* Help = nullptr;
    SubObjectButtonClass* Boot = nullptr;
    SubObjectButtonClass* Assist = nullptr;
  };
  static constexpr const char* FRAME_MODEL = "tsi03a_frame";
  // The sort levels of the row frame's bars from its "main" part: in front of it while the member's
  // object is known, behind it otherwise.
  enum : int { BAR_PRESENT_OFFSET = -2, BAR_ABSENT_OFFSET = 2 };
  static constexpr int NAME_SORT_LEVEL = 15;

  // The link is owned by the window.
  GroupInterface(void* owner, std::unique_ptr<GroupSessionLink> link);

  void Load_Layout() override;
  void Update() override;
  bool Handle_Command(uint32_t command) override;
  void Set_View(ViewClass* view, bool activate) override;
  // The user's keys of "Formation" send the formation key's command.
  void Add_Control_Keys(ControlKeysManager* manager) override;
  void Remove_Control_Keys(ControlKeysManager* manager) override;

  // A symbol from the group channel: shown on the row of the speaker for five seconds. Only symbols of
  // "symbolchatdef.ini" are shown.
  void Show_Symbol(const char* symbol, const char* sender, int clickable);
  void Close_Formation_Panel();
  void Flash_Formation_Button(bool on);
  void Flash_Member_Assist(int32_t game_id);
  // The symbols rows may show (the symbol chat's assets once laid out).
  void Allow_Symbols(const std::vector<std::string>& assets);

  const std::vector<GroupMemberClass>& Get_Rows() const { return Rows; }
  bool Is_Panel_Open() const { return PanelOpen; }
  float Get_Flash_Time() const { return FlashTime; }
  bool Is_Formation_Flashing() const { return FlashTime > 0.0f; }
  const FormationDisplayClass& Get_Formation() const { return Formation; }
  // The group sound played by the last change of the rows ("" none).
  const std::string& Get_Last_Group_Sound() const { return LastGroupSound; }
  SymbolChatInterface* Peek_Symbol_Chat() const { return SymbolChatUI; }
  GroupSessionLink* Peek_Group_Link() const { return Session.get(); }
  static std::string Name_Text(int row);

 protected:
  ~GroupInterface() override;

 private:
  void Refresh_Members(const GroupState& state);
  void Add_Member(const std::string& name, int32_t game_id, int32_t position);
  void On_First_Member();
  void On_Group_Empty();
  void Show_Formation_Panel(bool open);
  void Refresh_Formation();
  void Rebuild_Rows();
  void Answer_Invitation();
  void Send_CTA(int32_t target, int32_t request);
  void Send_Action(int32_t action, int32_t target);
  void Send_Target_Target(int32_t target);
  void Send_Symbol(const std::string& symbol, bool clickable);
  // The row's model parts and gadgets: made anew on the bone of its index, or dropped.
  void Build_Row(GroupMemberClass& row, int index);
  void Drop_Row(GroupMemberClass& row);
  void Set_Frame_Present(GroupMemberClass& row, bool present);
  void Set_Symbol(GroupMemberClass& row, const std::string& symbol, float seconds, int index);
  void Drop_Symbol(GroupMemberClass& row);
  SubObjectButtonClass* Add_Row_Button(RenderObjClass* frame, const char* part, uint32_t mask, uint32_t command,
                                       const char* section, const char* tip, bool unique);
  // Runs the change with the window's gadgets out of input while it is active, so that gadgets made
  // during it are taken in afterwards.
  template <class Change>
  void With_Gadgets_Out(Change change);
  void Set_Flashing(uint32_t command, bool on);
  bool Right_Click() const;
  void Click();

  std::unique_ptr<GroupSessionLink> Session;
  SymbolChatInterface* SymbolChatUI = nullptr;
  std::vector<GroupMemberClass> Rows;
  FormationDisplayClass Formation;
  std::set<std::string> AllowedSymbols;
  float FlashTime = 0.0f;
  bool PanelOpen = false;
  std::string LastGroupSound;
};
