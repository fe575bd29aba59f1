#pragma once
// The small group window the chat panel opens from "Find / Leave": look for a group (or stop), open the
// list of players looking for one, leave or disband the group, and two group flags (invitations
// accepted, loot split automatically). Shows the player's group record; every change goes to the server
// as an option or action message. Every change of the record sets all buttons again, so a leader who
// becomes a plain member loses Disband and the loot box.

#include <cstdint>
#include <memory>
#include <string>

#include "app/Client/social/social_dialog.h"

class GroupFindInterface;
class GroupSessionLink;
class ToggleButtonClass;

class GroupOptionInterface : public SocialDialogBase {
 public:
  enum : uint32_t {
    COMMAND_EXIT = 1,
    COMMAND_LOOKING = 2,
    COMMAND_FIND = 3,
    COMMAND_LEAVE = 4,
    COMMAND_DISBAND = 5,
    COMMAND_INVITES = 7,
    COMMAND_AUTO_SPLIT = 8,
    COMMAND_UNUSED_FIRST = 9,  // 9 to 11: never used
  };

  // The link is owned by the window; the finder shares it.
  GroupOptionInterface(ChatPanelInterface* panel, std::unique_ptr<GroupSessionLink> link);

  void Load_Layout() override;
  void Activate() override;
  void Deactivate() override;
  void Update() override;
  bool Handle_Command(uint32_t command) override;
  void Set_View(ViewClass* view, bool activate) override;
  ChatPanelBaseClass* As_Group_Option() override { return this; }

  GroupFindInterface* Peek_Finder() const { return Finder; }
  bool Is_Looking() const { return Looking; }
  bool Is_Checked(uint32_t command) const;

 protected:
  ~GroupOptionInterface() override;

 private:
  void Update_Buttons();
  void Update_Toggles();
  void Set_Checked(uint32_t command, bool on);
  void Send_Option(int32_t type, bool value);
  void Send_Action(int32_t action);

  std::unique_ptr<GroupSessionLink> Session;
  GroupFindInterface* Finder = nullptr;
  bool Looking = false;
  int32_t LastPlayerID = 0;
  bool Checked[12] = {};
};
