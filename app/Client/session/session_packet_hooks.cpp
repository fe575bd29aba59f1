/*
 * Keeps one table of function pointers through which the session's packet handlers reach the game
 * areas built above them. Start-up code swaps a filled table in with the setter, and callers then
 * read the live table through the getter. Beside it stands a compile-time list of the table's
 * entries, marked Client or Optional, which is handed out for the start-up check. Nothing here
 * locks, so the table has to be set while no other thread is using it.
 */
#include "app/Client/session/session_packet_hooks.h"

#include <array>

namespace {

// A function-local static is built on the first call, so code that runs during another file's
// static initialization can already use the table. Its entries begin as null through the struct's
// member initializers.
SessionPacketHooks& Packet_Table() {
  static SessionPacketHooks hooks;
  return hooks;
}

// The two slot macros differ only in the last argument; an entry moves to the Client form once
// start-up is bound to fill it.
#define TESS_PACKET_SLOT(entry) TESS_HOOK_MEMBER(SessionPacketHooks, Get_Session_Packet_Hooks(), entry, Optional)
// Filled by the client's start-up (the effects step).
#define TESS_PACKET_CLIENT_SLOT(entry) TESS_HOOK_MEMBER(SessionPacketHooks, Get_Session_Packet_Hooks(), entry, Client)
// The array's size is deduced from its rows. Rows follow the member order of SessionPacketHooks,
// which keeps the two easy to compare.
constexpr std::array PACKET_SLOTS = {
    TESS_PACKET_CLIENT_SLOT(Create_Effect),
    TESS_PACKET_CLIENT_SLOT(Get_Effect_Kind),
    TESS_PACKET_CLIENT_SLOT(Set_Effect_Source),
    TESS_PACKET_CLIENT_SLOT(Set_Effect_Transform),
    TESS_PACKET_CLIENT_SLOT(Set_Effect_Target_Object),
    TESS_PACKET_CLIENT_SLOT(Set_Effect_Target_Point),
    TESS_PACKET_CLIENT_SLOT(Set_Effect_Target_Offset),
    TESS_PACKET_CLIENT_SLOT(Set_Effect_Outside_Target_Radius),
    TESS_PACKET_CLIENT_SLOT(Get_Effect_Position),
    TESS_PACKET_CLIENT_SLOT(Get_Effect_Target_Point),
    TESS_PACKET_SLOT(Create_Text_Effect),
    TESS_PACKET_SLOT(Main_View_Peek_Top_Scene),
    TESS_PACKET_SLOT(Main_View_Show_Shield_Damage),
    TESS_PACKET_CLIENT_SLOT(Render_State),
    TESS_PACKET_SLOT(Main_View_Release_Backdrop),
    TESS_PACKET_SLOT(Main_View_Set_Sector),
    TESS_PACKET_SLOT(Main_View_Set_Planet_Sector),
    TESS_PACKET_SLOT(Main_View_Set_Gas_Giant_Sector),
    TESS_PACKET_SLOT(Start_Loading_View),
    TESS_PACKET_SLOT(Stop_Loading_View),
    TESS_PACKET_SLOT(Set_Super_Line),
    TESS_PACKET_SLOT(Clear_Lines),
    TESS_PACKET_SLOT(Channel_Event),
    TESS_PACKET_SLOT(Remember_Tell_Name),
    TESS_PACKET_SLOT(Show_Speaker_Avatar),
    TESS_PACKET_SLOT(Enter_Failed),
    TESS_PACKET_SLOT(Group_Signal),
    TESS_PACKET_SLOT(Galaxy_Map_Slot_Count),
    TESS_PACKET_SLOT(Galaxy_Map_Grow),
    TESS_PACKET_SLOT(Galaxy_Map_Holds),
    TESS_PACKET_SLOT(Galaxy_Map_Remove_Object),
    TESS_PACKET_SLOT(Galaxy_Map_Set_Bits),
    TESS_PACKET_SLOT(Galaxy_Map_Add),
    TESS_PACKET_SLOT(Starbase_Shown_Room),
    TESS_PACKET_SLOT(Starbase_Update_Avatar),
    TESS_PACKET_SLOT(Starbase_Move_Avatar_To_Room),
    TESS_PACKET_SLOT(Show_Lounge_NPCs),
    TESS_PACKET_SLOT(Set_Talk_Tree),
    TESS_PACKET_SLOT(Talk_Tree_Action),
    TESS_PACKET_SLOT(Set_Verbs),
    TESS_PACKET_SLOT(Update_Verbs),
    TESS_PACKET_CLIENT_SLOT(Set_Navigation),
    TESS_PACKET_CLIENT_SLOT(Remove_Navigation),
    TESS_PACKET_CLIENT_SLOT(Main_View_Set_Warp_Index),
    TESS_PACKET_SLOT(Main_View_Allow_Loot),
    TESS_PACKET_SLOT(Starbase_Has_Job_Board),
    TESS_PACKET_SLOT(Set_Job_List),
    TESS_PACKET_SLOT(Set_Job_Description),
    TESS_PACKET_SLOT(Delete_Job),
    TESS_PACKET_SLOT(Job_Accept_Reply),
    TESS_PACKET_SLOT(Show_Find_Results),
    TESS_PACKET_CLIENT_SLOT(Apply_Relationship),
    TESS_PACKET_CLIENT_SLOT(Apply_Reaction_Updates),
    TESS_PACKET_CLIENT_SLOT(Apply_Attacker_Updates),
    TESS_PACKET_SLOT(Main_View_Show_Incapacitance),
    TESS_PACKET_SLOT(Main_View_Open_Harvest_Window),
    TESS_PACKET_CLIENT_SLOT(Set_Click_Indicator),
    TESS_PACKET_SLOT(Group_CTA),
    TESS_PACKET_SLOT(Has_Trade_Window),
    TESS_PACKET_SLOT(Trade_Window),
    TESS_PACKET_SLOT(Starbase_Set_Interaction),
    TESS_PACKET_SLOT(Play_On_Channel),
    TESS_PACKET_SLOT(Queue_On_Channel),
    TESS_PACKET_SLOT(Stop_Channel),
    TESS_PACKET_SLOT(Clear_Queue),
    TESS_PACKET_SLOT(Guild_Window_Mode),
    TESS_PACKET_SLOT(Social_Add),
    TESS_PACKET_SLOT(Social_Remove),
    TESS_PACKET_SLOT(Social_Set_List),
    TESS_PACKET_SLOT(Guild_Roster_Refresh),
    TESS_PACKET_SLOT(Main_View_Show_Nebula),
};
#undef TESS_PACKET_SLOT
#undef TESS_PACKET_CLIENT_SLOT
// Stops the build when a member of the struct has no row above, so a new hook cannot be left out
// of the start-up check.
static_assert(Every_Member_Listed<SessionPacketHooks>(PACKET_SLOTS));

}  // namespace

// Replaces the whole table, so an entry left null in the argument also clears the one set before.
// To change a single hook, copy the current table, edit the copy and pass that; to undo, pass back
// the returned value.
SessionPacketHooks Set_Session_Packet_Hooks(const SessionPacketHooks& hooks) {
  // Copied by value before the assignment, since a reference would show the new hooks.
  const SessionPacketHooks previous = Packet_Table();
  Packet_Table() = hooks;
  return previous;
}
// Gives the live table, not a copy: a reference kept by a caller sees later calls of the setter.
const SessionPacketHooks& Get_Session_Packet_Hooks() { return Packet_Table(); }

HookSlotTable Session_Packet_Hook_Slots() { return PACKET_SLOTS; }
