/*
 * Binds 18 named key actions for targeting, autofollow and firing, and turns each command into a
 * call on the link's target finder or a packet sent through the link. Add_Control_Keys and
 * Remove_Control_Keys walk the same name table, whose index is the command number that
 * Handle_Command later receives. The link pointer is the only state added here, so the player and
 * the current target are asked for anew when a command needs them.
 */
#include "app/Client/hud/ui_hot_keys.h"

#include "app/Client/hud/hud_session_link.h"
#include "app/Client/hud/target_find.h"
#include "app/Client/interface/control_keys.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pktime.h"
#include "base/report/debug_report.h"

// The position is the command number, so the order has to match the CMD_ values: entry 6 is
// "Target Group 1" for CMD_GROUP_1 and entry 11 is "Target Near Player" for CMD_NEAR_PLAYER.
// Moving a name would bind its key to another command.
const char* const HotKeysInterface::ACTION_NAMES[COMMAND_COUNT] = {
    "Autofollow",           "Fire All Weapons",     "Next Context Target",  "Prev Context Target",
    "Next Target",          "Prev Target",          "Target Group 1",       "Target Group 2",
    "Target Group 3",       "Target Group 4",       "Target Group 5",       "Target Near Player",
    "Target Near Attacker", "Target Near Enemy",    "Target Near Friendly", "Target Near Navigation",
    "Target Near Object",   "Target Self",
};

HotKeysInterface::HotKeysInterface(HudSessionLink* link) : InterfaceClass(static_cast<void*>(nullptr)), Link(link) {}

void HotKeysInterface::Add_Control_Keys(ControlKeysManager* manager) {
  if (manager == nullptr) return;
  for (uint32_t i = 0; i < COMMAND_COUNT; ++i) manager->Add_User_Keys(this, ACTION_NAMES[i], i, 0);
}

void HotKeysInterface::Remove_Control_Keys(ControlKeysManager* manager) {
  if (manager == nullptr) return;
  for (uint32_t i = 0; i < COMMAND_COUNT; ++i) manager->Remove_Restore_Keys(this, ACTION_NAMES[i], 0);
}

bool HotKeysInterface::Handle_Command(uint32_t command) {
  if (Link == nullptr) {
    Fail_If_Reported("!Client", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  TargetFindClass* finder = Link->Get_Target_Finder();
  if (finder == nullptr) {
    Fail_If_Reported("!targeting", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  // Tested after the link and the finder, so a missing finder is reported in other views too.
  if (!Link->Is_Main_View_Current()) return false;
  const int32_t player = Link->Get_Player_ID();
  switch (command) {
    case CMD_AUTOFOLLOW: {
      MovePacketClass move(player, MOVE_AUTOFOLLOW);
      Link->Send_Packet(move);
      return true;
    }
    case CMD_FIRE_ALL: {
      ActionPacketClass action(player, ACTION_FIRE_ALL, player, 0);
      Link->Send_Packet(action);
      return true;
    }
    case CMD_NEXT_CONTEXT: finder->Choose_Next_Same_Mode(Link->Get_Target()); return true;
    case CMD_PREV_CONTEXT: finder->Choose_Previous_Same_Mode(Link->Get_Target()); return true;
    case CMD_NEXT: finder->Choose_Next(Link->Get_Target()); return true;
    case CMD_PREV: finder->Choose_Previous(Link->Get_Target()); return true;
    case CMD_NEAR_PLAYER: finder->Choose_Nearest_Player(); return true;
    case CMD_NEAR_ATTACKER: finder->Choose_Nearest_Attacker(); return true;
    case CMD_NEAR_ENEMY: finder->Choose_Nearest_Hostile(); return true;
    case CMD_NEAR_FRIENDLY: finder->Choose_Nearest_Friendly(); return true;
    case CMD_NEAR_NAVIGATION: finder->Choose_Nearest_Nav_Point(); return true;
    case CMD_NEAR_OBJECT: finder->Choose_Nearest_Object(); return true;
    case CMD_SELF: finder->Choose_Self(); return true;
    default: break;
  }
  // The group rows share one range instead of five cases: command 8 gives 8 - 6 = 2, the third row
  // counted from 0.
  if (command >= CMD_GROUP_1 && command < CMD_GROUP_1 + 5) {
    finder->Get_Visible_Group_Member(static_cast<int>(command - CMD_GROUP_1));  // the finder chooses it
    return true;
  }
  return false;
}
