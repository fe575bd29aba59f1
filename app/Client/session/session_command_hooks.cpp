/*
 * Keeps one table of function pointers for the whole program, through which session commands reach
 * targets elsewhere. The setter swaps the entire table and hands back the old contents, the getter
 * exposes the live table, and a compile-time slot list describes its entries to the start-up
 * check.
 */
#include "app/Client/session/session_command_hooks.h"

#include <array>

namespace {

// Built on first call, so it can be used during static initialization; until a set, each entry is
// null.
SessionCommandHooks& Table() {
  static SessionCommandHooks hooks;
  return hooks;
}

#define COMMAND_SLOT(entry) TESS_HOOK_MEMBER(SessionCommandHooks, Get_Session_Command_Hooks(), entry, Optional)
constexpr std::array SLOTS = {
    COMMAND_SLOT(Main_View_Toggle_Decorations), COMMAND_SLOT(Main_View_Show_Collision_Mesh),
    COMMAND_SLOT(Main_View_Capture_Shore),      COMMAND_SLOT(Main_View_Set_Render_Mode),
    COMMAND_SLOT(Main_View_Toggle_Time_Of_Day), COMMAND_SLOT(Main_View_Toggle_Resource_Info),
    COMMAND_SLOT(Main_View_Toggle_Second_Debug), COMMAND_SLOT(View_Save_Settings),
    COMMAND_SLOT(Starbase_View_Debug_Action),   COMMAND_SLOT(Bridge_Timed_Action),
    COMMAND_SLOT(Sector_Sound_Debug_Listing),
    COMMAND_SLOT(Camera_Toggle_Follow_Tilt),    COMMAND_SLOT(Radar_Toggle_Names_Under_Mouse),
    COMMAND_SLOT(Chat_Window_Command),          COMMAND_SLOT(Get_Private_Channel),
    COMMAND_SLOT(Enter_Reply_Mode),             COMMAND_SLOT(Toggle_Chat_Debug),
    COMMAND_SLOT(Has_Chat_Child_Window),        COMMAND_SLOT(Set_Option_Panel_State),
    COMMAND_SLOT(Toggle_QA_Brain),              COMMAND_SLOT(Toggle_QA_Script),
    COMMAND_SLOT(Start_Second_Client),
};
#undef COMMAND_SLOT
// Stops the build when a hook is added to the struct without a slot above.
static_assert(Every_Member_Listed<SessionCommandHooks>(SLOTS));

}  // namespace

SessionCommandHooks Set_Session_Command_Hooks(const SessionCommandHooks& hooks) {
  // Copied before the overwrite, so a caller can restore the earlier table by setting it again.
  const SessionCommandHooks previous = Table();
  Table() = hooks;
  return previous;
}

const SessionCommandHooks& Get_Session_Command_Hooks() { return Table(); }

HookSlotTable Session_Command_Hook_Slots() { return SLOTS; }
