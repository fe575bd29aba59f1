/*
 * Runs the small group options window and the player finder that belongs to it. Buttons and check
 * boxes are set from the session's group record by Update_Buttons and Update_Toggles, on opening
 * and again on updates while the record's State is above 1. Clicks go the other way:
 * Handle_Command sends an option or action packet through Session. The finder uses the same
 * Session by plain pointer, so this window must let go of it before Session is destroyed.
 */
#include "app/Client/social/ui_groupopt.h"

#include "app/Client/hud/gd_toggle.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/social/group_link.h"
#include "app/Client/social/ui_groupfind.h"
#include "app/Packets/pktime.h"
#include "base/report/debug_report.h"

namespace {
constexpr const char* TIP_SECTION = "UI_FIND_LEAVE";
constexpr const char* LOOKING_LABEL = "LOOKING_opt00";
constexpr const char* FIND_LABEL = "FIND_opt00";
}  // namespace

GroupOptionInterface::GroupOptionInterface(ChatPanelInterface* panel, std::unique_ptr<GroupSessionLink> link)
    : SocialDialogBase(panel), Session(std::move(link)) {
  // Session has been filled by the initialiser list at this point, so the pointer handed over is
  // the final one.
  Finder = new GroupFindInterface(panel, Session.get());
}

// The finder is closed, taken out of its view and released in the body, because the Session member
// it points to is destroyed right after it.
GroupOptionInterface::~GroupOptionInterface() {
  if (Is_Active()) {
    Finder->Deactivate();
    InterfaceClass::Deactivate();
  }
  Finder->Set_View(nullptr, false);
  Finder->Release_Ref();
}

void GroupOptionInterface::Load_Layout() {
  if (!Load_Mesh("tsi24a", "fa_tsi24a.ini")) return;
  Finder->Load_Layout();
  // The finder joins the view without being activated; it opens only through COMMAND_FIND.
  Finder->Set_View(Get_View(), false);
  struct Button {
    uint32_t Command;
    const char* Part;
    const char* Label;
    const char* Tip;
  };
  for (const Button& b : {Button{COMMAND_EXIT, "exit", nullptr, "EXIT"}, Button{COMMAND_LOOKING, "looking", LOOKING_LABEL, "LOOK_FOR_GROUP"},
                          Button{COMMAND_FIND, "find", FIND_LABEL, "AVAILABLE_RECRUITS"},
                          Button{COMMAND_LEAVE, "leave", "LEAVE_opt00", "LEAVE_GROUP"},
                          Button{COMMAND_DISBAND, "disband", "DISBAND_opt00", "DISBAND_GROUP"}}) {
    Add_Button(b.Command, b.Part, b.Label, TIP_SECTION, b.Tip);
    // Leave and Disband start disabled until Update_Buttons has seen the group record.
    Set_Button_Enabled(b.Command, b.Command != COMMAND_LEAVE && b.Command != COMMAND_DISBAND);
  }
  struct Box {
    uint32_t Command;
    const char* Part;
    const char* Label;
  };
  for (const Box& b : {Box{COMMAND_INVITES, "invites_check", "INVITES_opt00"}, Box{COMMAND_AUTO_SPLIT, "non combat_chec", "AUTO_SPLIT_opt00"},
                       Box{9, "question mark_c", "LOOTING_opt00"}, Box{10, "auto split_chec", nullptr},
                       Box{11, "looting_check", nullptr}}) {
    Add_Toggle(b.Command, b.Part, b.Label);
    // Only the invitations box can be used from the start. Update_Buttons enables the auto split
    // box for a leader and hides boxes 9 to 11.
    Set_Button_Enabled(b.Command, b.Command == COMMAND_INVITES);
  }
  Add_Background(false, Vector3(0, 0, 0));
}

void GroupOptionInterface::Set_View(ViewClass* view, bool activate) {
  if (view == Get_View()) return;
  ChatPanelBaseClass::Set_View(view, activate);
  Finder->Set_View(view, false);
}

// Setting LastPlayerID to 0 makes the next Update treat the player as new and take the id over
// again.
void GroupOptionInterface::Activate() {
  if (Is_Active()) return;
  Update_Buttons();
  ChatPanelBaseClass::Activate();
  LastPlayerID = 0;
  Update_Toggles();
}

void GroupOptionInterface::Deactivate() {
  if (!Is_Active()) return;
  Finder->Deactivate();
  InterfaceClass::Deactivate();
}

bool GroupOptionInterface::Is_Checked(uint32_t command) const { return command < 12 && Checked[command]; }

// `command` indexes Checked without a test, unlike in Is_Checked, so it must be below 12; the
// callers pass 7 and 8. The flag is kept even when there is no check box to show it.
void GroupOptionInterface::Set_Checked(uint32_t command, bool on) {
  Checked[command] = on;
  if (auto* box = dynamic_cast<ToggleButtonClass*>(Peek_Gadget_Of(command))) box->Set_Checked(on);
}

void GroupOptionInterface::Update_Buttons() {
  // Every state is set from the record each time, so a change of leader takes effect both ways.
  const bool grouped = Session != nullptr && Session->Is_Grouped();
  // Outside a group this is false whatever the session says of leadership. So a player alone gets
  // Looking, a plain member gets Leave, and a leader gets Disband and auto split.
  const bool leader = grouped && Session->Is_Group_Leader();
  if (Session == nullptr) Fail_If_Reported("!sclient", TESS_SOURCE_NAME, __LINE__);
  Set_Button_Enabled(COMMAND_LOOKING, !grouped);
  Set_Button_Enabled(COMMAND_LEAVE, grouped && !leader);
  Set_Button_Enabled(COMMAND_DISBAND, leader);
  Set_Button_Enabled(COMMAND_AUTO_SPLIT, leader);
  for (uint32_t command : {10u, 11u, 9u}) {
    Set_Button_Enabled(command, false);
    Set_Button_Hidden(command, true);
  }
}

// Takes the record as the truth: it overwrites Looking and both flags, including values a click
// has just set here. When State is 0 the window keeps what it shows.
void GroupOptionInterface::Update_Toggles() {
  if (Session == nullptr) {
    Fail_If_Reported("!sclient", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  GroupState state;
  if (!Session->Get_Group(state)) {
    Fail_If_Reported("!sclient->AuxData", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (state.State == 0) return;
  Looking = state.LookingForGroup;
  Show_Text(LOOKING_LABEL, Looking ? "Stop Looking" : "Look for new Group");
  Set_Checked(COMMAND_INVITES, state.AllowGroupInvite);
  Set_Checked(COMMAND_AUTO_SPLIT, state.ForceAutoSplit);
}

void GroupOptionInterface::Update() {
  if (Session == nullptr) {
    Fail_If_Reported("!sclient", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  GroupState state;
  if (Session->Get_Group(state) && state.State > 1) {
    Update_Buttons();
    Update_Toggles();
  }
  const int32_t player = Session->Get_Player_ID();
  // A changed player id closes the finder, whose list was fetched for the earlier player. The id
  // is remembered only once its object exists, so the test repeats until then.
  if (player != 0 && Session->Object_Exists(player) && player != LastPlayerID) {
    Finder->Deactivate();
    LastPlayerID = player;
  }
  // The finder can be closed by its own exit button, by a new player id or by COMMAND_FIND, and
  // none of these resets the label. It is put back here for all of them.
  if (!Finder->Is_Active()) {
    Show_Text(FIND_LABEL, "Available Recruits");
    Set_Tip(COMMAND_FIND, TIP_SECTION, "AVAILABLE_RECRUITS");
  }
}

// The flag travels as 1 or 0. The types used in this window are 0 for looking, 1 for invitations
// and 3 for auto split.
void GroupOptionInterface::Send_Option(int32_t type, bool value) {
  if (Session == nullptr) return;
  OptionPacketClass packet(Session->Get_Player_ID(), type, value ? 1 : 0);
  Session->Send_Packet(&packet);
}

// The player's own id is passed twice, so these actions carry no other target.
void GroupOptionInterface::Send_Action(int32_t action) {
  if (Session == nullptr) return;
  ActionPacketClass packet(Session->Get_Player_ID(), int8_t(action), Session->Get_Player_ID(), 0);
  Session->Send_Packet(&packet);
}

bool GroupOptionInterface::Handle_Command(uint32_t command) {
  auto sound = [this](const char* name) {
    if (Session != nullptr) Session->Play_Sound(name);
  };
  switch (command) {
    case COMMAND_EXIT:
      sound(CLICK_SOUND);
      Deactivate();
      PendingClose = 1;
      return true;
    case COMMAND_LOOKING:
      sound(CLICK_SOUND);
      // The label and tip change at once, without waiting for the server; Update_Toggles later
      // sets Looking from the record.
      Looking = !Looking;
      Send_Option(0, Looking);
      Show_Text(LOOKING_LABEL, Looking ? "Stop Looking" : "Look for new Group");
      Set_Tip(COMMAND_LOOKING, TIP_SECTION, Looking ? "STOP_LOOKING" : "LOOK_FOR_GROUP");
      return true;
    case COMMAND_FIND:
      sound(CLICK_SOUND);
      if (Finder->Is_Active()) {
        Finder->Deactivate();
      } else {
        // Activate empties the finder, so it opens without lines and fills when the server's list
        // reaches Set_Players.
        Send_Action(17);
        Finder->Activate();
        Show_Text(FIND_LABEL, "Close List");
        Set_Tip(COMMAND_FIND, TIP_SECTION, "CLOSE_LIST");
      }
      return true;
    case COMMAND_LEAVE:
      sound(CLICK_SOUND);
      Send_Action(15);
      return true;
    case COMMAND_DISBAND:
      sound(CLICK_SOUND);
      Send_Action(14);
      return true;
    case COMMAND_INVITES:
    case COMMAND_AUTO_SPLIT: {
      sound(TOGGLE_SOUND);
      auto* box = dynamic_cast<ToggleButtonClass*>(Peek_Gadget_Of(command));
      // With a check box its own state counts. Without one the remembered flag is flipped, so the
      // command still works when the model has no such part.
      const bool on = box != nullptr ? box->Is_Checked() : !Checked[command];
      Checked[command] = on;
      Send_Option(command == COMMAND_INVITES ? 1 : 3, on);
      return true;
    }
    default: return false;
  }
}
