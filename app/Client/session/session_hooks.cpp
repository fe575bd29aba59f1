/*
 * Holds seven tables of function pointers, one static object each, behind a setter that swaps a
 * whole table and a getter that returns the live one. A call through SESSION_HOOK reads the
 * getter, tests the entry for null, then either calls it or passes its name to the reporting
 * function here. The second half lists the entries again as compile-time rows, checks each list
 * against its struct, and joins the lists into the one table that Session_Hook_Slots hands out. A
 * setter must have run before its area's entries can do anything; until then they are null.
 */
#include "app/Client/session/session_hooks.h"

#include <array>
#include <set>
#include <string>

#include "base/report/debug_report.h"

namespace {

// The table is a local static, so it exists from the first call on, even when that call comes from
// another file's static initialiser. It starts with each entry null through the struct's default
// member values. The same holds for the six functions that follow. They are private to this file,
// so other code changes a table only through its setter.
SessionViewHooks& View_Table() {
  static SessionViewHooks hooks;
  return hooks;
}

SessionWorldHooks& World_Table() {
  static SessionWorldHooks hooks;
  return hooks;
}

SessionHudHooks& Hud_Table() {
  static SessionHudHooks hooks;
  return hooks;
}

SessionSocialHooks& Social_Table() {
  static SessionSocialHooks hooks;
  return hooks;
}

SessionCharacterHooks& Character_Table() {
  static SessionCharacterHooks hooks;
  return hooks;
}

SessionMovieHooks& Movie_Table() {
  static SessionMovieHooks hooks;
  return hooks;
}

SessionSoundHooks& Sound_Table() {
  static SessionSoundHooks hooks;
  return hooks;
}

}  // namespace

// Replaces the complete table and merges nothing: an entry left null in the argument becomes null
// here, even if it was set before. To change one entry, copy the result of Get_Session_View_Hooks,
// alter the copy and pass that in. The other six setters work the same way.
SessionViewHooks Set_Session_View_Hooks(const SessionViewHooks& hooks) {
  // The copy has to be taken before the assignment below, which overwrites the old entries.
  // Returned by value, it stays intact through later calls, so passing it back to this setter
  // restores the earlier state.
  const SessionViewHooks previous = View_Table();
  View_Table() = hooks;
  return previous;
}
// Gives a reference to the live table, not a snapshot: a later Set_Session_View_Hooks shows
// through a reference that was kept. SESSION_HOOK calls this twice for one set entry, once to test
// the pointer and once to call it, so the table must not be replaced between the two.
const SessionViewHooks& Get_Session_View_Hooks() { return View_Table(); }

// Only the pointers are exchanged. Effects made through the old entries are not touched, so
// whoever swaps the table while effects exist must make sure the new entries can update and
// release them.
SessionWorldHooks Set_Session_World_Hooks(const SessionWorldHooks& hooks) {
  const SessionWorldHooks previous = World_Table();
  World_Table() = hooks;
  return previous;
}
const SessionWorldHooks& Get_Session_World_Hooks() { return World_Table(); }

// The window entries form a set: a window made by one of the Create entries is later passed to
// Bind_Window, Release_Window and the like from the same table. Install them together, since a
// partly filled argument clears the rest.
SessionHudHooks Set_Session_Hud_Hooks(const SessionHudHooks& hooks) {
  const SessionHudHooks previous = Hud_Table();
  Hud_Table() = hooks;
  return previous;
}
const SessionHudHooks& Get_Session_Hud_Hooks() { return Hud_Table(); }

SessionSocialHooks Set_Session_Social_Hooks(const SessionSocialHooks& hooks) {
  const SessionSocialHooks previous = Social_Table();
  Social_Table() = hooks;
  return previous;
}
const SessionSocialHooks& Get_Session_Social_Hooks() { return Social_Table(); }

SessionCharacterHooks Set_Session_Character_Hooks(const SessionCharacterHooks& hooks) {
  const SessionCharacterHooks previous = Character_Table();
  Character_Table() = hooks;
  return previous;
}
const SessionCharacterHooks& Get_Session_Character_Hooks() { return Character_Table(); }

SessionMovieHooks Set_Session_Movie_Hooks(const SessionMovieHooks& hooks) {
  const SessionMovieHooks previous = Movie_Table();
  Movie_Table() = hooks;
  return previous;
}
const SessionMovieHooks& Get_Session_Movie_Hooks() { return Movie_Table(); }

SessionSoundHooks Set_Session_Sound_Hooks(const SessionSoundHooks& hooks) {
  const SessionSoundHooks previous = Sound_Table();
  Sound_Table() = hooks;
  return previous;
}
const SessionSoundHooks& Get_Session_Sound_Hooks() { return Sound_Table(); }

// Reached from SESSION_HOOK's null branch, before the macro yields its fallback. Both names must
// be non-null, because they are turned into std::string; the macro passes string literals.
void Report_Unset_Session_Hook(const char* table, const char* entry) {
  // Once per entry: a session without the area calls the entry every frame.
  static std::set<std::string> reported;
  // For SESSION_HOOK(View, Create_Main_View, nullptr, task) the key is
  // "SessionViewHooks::Create_Main_View". With the table name in it, entries of the same name in
  // two tables are reported separately.
  const std::string key = std::string(table) + "::" + entry;
  // insert gives false in second when the key is already there, so one call both tests and records
  // it. Keys are never removed: an entry that is set and later cleared again stays silent for the
  // rest of the run.
  if (!reported.insert(key).second) return;
  DEBUG_WARN("session", "session hook not set: %s", key.c_str());
}

namespace {

// One row for each entry of SessionViewHooks, 39 in all; the array's length is deduced from the
// rows. The array is constexpr while the getter is not, so a row cannot hold an entry's present
// value, which is known only once the program runs.
constexpr std::array VIEW_SLOTS = {
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Create_Main_View, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Create_Loading_View, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Create_Starbase_View, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Create_Movie_View, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Delete_View, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Is_Loading_View_Active, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Draw_Loading_View, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Reset_Loading_View, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Is_Movie_Finished, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Main_View_Add_Object, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Main_View_Remove_Object, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Main_View_Get_Target, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Main_View_Peek_Camera, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Main_View_Set_Camera, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Main_View_Peek_Scene, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Main_View_Show_Cockpit_Windows, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Main_View_Bridge_Layout, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Main_View_Set_Debris_Mode, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Main_View_Set_Debris_Scale, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Main_View_Reset_Frame_Flags, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Main_View_Refresh_Layer, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Main_View_Client_Type_Changed, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Main_View_Update_Cockpit, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Main_View_Clear_Cockpit_Waiting, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Main_View_Refresh_Galaxy, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Main_View_Set_Backdrop, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Starbase_View_Peek_Camera, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Starbase_View_Get_Kind, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Starbase_View_Refresh, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Starbase_View_Set_Active, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Create_Camera_Manager, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Delete_Camera_Manager, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Camera_Add_Request, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Camera_Update, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Camera_Set_Chase, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Camera_Music_State, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Camera_Connect_Module_Signal, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Camera_Get_State, Optional),
    TESS_HOOK_MEMBER(SessionViewHooks, Get_Session_View_Hooks(), Camera_Is_Engine_Override, Optional),
};
// Checked while compiling, so a failed check stops the build here. When an entry is added to
// SessionViewHooks or renamed, change its row above in the same step. Each list below has the same
// guard.
static_assert(Every_Member_Listed<SessionViewHooks>(VIEW_SLOTS));

// All nine rows are marked Client, unlike the view rows, which are all Optional. The mark belongs
// to the row alone: SESSION_HOOK does not look at it and treats a null entry of either kind alike.
constexpr std::array WORLD_SLOTS = {
    TESS_HOOK_MEMBER(SessionWorldHooks, Get_Session_World_Hooks(), Get_Effect_ID, Client),
    TESS_HOOK_MEMBER(SessionWorldHooks, Get_Session_World_Hooks(), Set_Effect_Scene, Client),
    TESS_HOOK_MEMBER(SessionWorldHooks, Get_Session_World_Hooks(), Set_Effect_Camera, Client),
    TESS_HOOK_MEMBER(SessionWorldHooks, Get_Session_World_Hooks(), Update_Effect, Client),
    TESS_HOOK_MEMBER(SessionWorldHooks, Get_Session_World_Hooks(), Release_Effect, Client),
    TESS_HOOK_MEMBER(SessionWorldHooks, Get_Session_World_Hooks(), Stop_Effect, Client),
    TESS_HOOK_MEMBER(SessionWorldHooks, Get_Session_World_Hooks(), Create_Looping_Sound_Effect, Client),
    TESS_HOOK_MEMBER(SessionWorldHooks, Get_Session_World_Hooks(), Create_Effect, Client),
    TESS_HOOK_MEMBER(SessionWorldHooks, Get_Session_World_Hooks(), Create_Test_Effect, Client),
};
static_assert(Every_Member_Listed<SessionWorldHooks>(WORLD_SLOTS));

// The marks are mixed here: the two gutter colour entries, which work on a global table and not on
// a window, are Client, and the other eighteen are Optional.
constexpr std::array HUD_SLOTS = {
    TESS_HOOK_MEMBER(SessionHudHooks, Get_Session_Hud_Hooks(), Create_Line_Display, Optional),
    TESS_HOOK_MEMBER(SessionHudHooks, Get_Session_Hud_Hooks(), Create_Galaxy_Map_Client, Optional),
    TESS_HOOK_MEMBER(SessionHudHooks, Get_Session_Hud_Hooks(), Create_Cockpit_Object, Optional),
    TESS_HOOK_MEMBER(SessionHudHooks, Get_Session_Hud_Hooks(), Create_Cockpit_Window, Optional),
    TESS_HOOK_MEMBER(SessionHudHooks, Get_Session_Hud_Hooks(), Create_Bridge_Window, Optional),
    TESS_HOOK_MEMBER(SessionHudHooks, Get_Session_Hud_Hooks(), Create_Hot_Keys_Window, Optional),
    TESS_HOOK_MEMBER(SessionHudHooks, Get_Session_Hud_Hooks(), Create_Talk_Window, Optional),
    TESS_HOOK_MEMBER(SessionHudHooks, Get_Session_Hud_Hooks(), Create_PDA, Optional),
    TESS_HOOK_MEMBER(SessionHudHooks, Get_Session_Hud_Hooks(), Create_Menu_View, Optional),
    TESS_HOOK_MEMBER(SessionHudHooks, Get_Session_Hud_Hooks(), Activate_Window, Optional),
    TESS_HOOK_MEMBER(SessionHudHooks, Get_Session_Hud_Hooks(), Bind_Window, Optional),
    TESS_HOOK_MEMBER(SessionHudHooks, Get_Session_Hud_Hooks(), Close_Window_Pages, Optional),
    TESS_HOOK_MEMBER(SessionHudHooks, Get_Session_Hud_Hooks(), Release_Window, Optional),
    TESS_HOOK_MEMBER(SessionHudHooks, Get_Session_Hud_Hooks(), Queue_Message, Optional),
    TESS_HOOK_MEMBER(SessionHudHooks, Get_Session_Hud_Hooks(), Push_Message, Optional),
    TESS_HOOK_MEMBER(SessionHudHooks, Get_Session_Hud_Hooks(), Is_Bridge_Shown, Optional),
    TESS_HOOK_MEMBER(SessionHudHooks, Get_Session_Hud_Hooks(), Update_Bridge, Optional),
    TESS_HOOK_MEMBER(SessionHudHooks, Get_Session_Hud_Hooks(), Set_Bridge_Description, Optional),
    TESS_HOOK_MEMBER(SessionHudHooks, Get_Session_Hud_Hooks(), Load_Gutter_Colors, Client),
    TESS_HOOK_MEMBER(SessionHudHooks, Get_Session_Hud_Hooks(), Release_Gutter_Colors, Client),
};
static_assert(Every_Member_Listed<SessionHudHooks>(HUD_SLOTS));

constexpr std::array SOCIAL_SLOTS = {
    TESS_HOOK_MEMBER(SessionSocialHooks, Get_Session_Social_Hooks(), Create_Chat_Panel, Optional),
    TESS_HOOK_MEMBER(SessionSocialHooks, Get_Session_Social_Hooks(), Add_Chat_Line, Optional),
    TESS_HOOK_MEMBER(SessionSocialHooks, Get_Session_Social_Hooks(), Close_Chat_Child_Windows, Optional),
    TESS_HOOK_MEMBER(SessionSocialHooks, Get_Session_Social_Hooks(), Show_Connection_Problem, Optional),
    TESS_HOOK_MEMBER(SessionSocialHooks, Get_Session_Social_Hooks(), Show_Message_Button, Optional),
    TESS_HOOK_MEMBER(SessionSocialHooks, Get_Session_Social_Hooks(), Hide_Message_Button, Optional),
    TESS_HOOK_MEMBER(SessionSocialHooks, Get_Session_Social_Hooks(), Is_Message_Button_Showing, Optional),
    TESS_HOOK_MEMBER(SessionSocialHooks, Get_Session_Social_Hooks(), Talk, Optional),
    TESS_HOOK_MEMBER(SessionSocialHooks, Get_Session_Social_Hooks(), Is_Guild_Window_Open, Optional),
    TESS_HOOK_MEMBER(SessionSocialHooks, Get_Session_Social_Hooks(), Guild_Window_Lines, Optional),
    TESS_HOOK_MEMBER(SessionSocialHooks, Get_Session_Social_Hooks(), Refresh_Guild_Window, Optional),
    TESS_HOOK_MEMBER(SessionSocialHooks, Get_Session_Social_Hooks(), Create_Verb_Manager, Optional),
    TESS_HOOK_MEMBER(SessionSocialHooks, Get_Session_Social_Hooks(), Delete_Verb_Manager, Optional),
};
static_assert(Every_Member_Listed<SessionSocialHooks>(SOCIAL_SLOTS));

// A single row still makes an array, of length 1, so this list can be checked and joined like the
// longer ones.
constexpr std::array CHARACTER_SLOTS = {
    TESS_HOOK_MEMBER(SessionCharacterHooks, Get_Session_Character_Hooks(), Mark_Starbase_Speaker, Optional),
};
static_assert(Every_Member_Listed<SessionCharacterHooks>(CHARACTER_SLOTS));

constexpr std::array MOVIE_SLOTS = {
    TESS_HOOK_MEMBER(SessionMovieHooks, Get_Session_Movie_Hooks(), Create_Scripted_Movie_View, Optional),
    TESS_HOOK_MEMBER(SessionMovieHooks, Get_Session_Movie_Hooks(), Is_Scripted_Movie_Finished, Optional),
    TESS_HOOK_MEMBER(SessionMovieHooks, Get_Session_Movie_Hooks(), Delete_Scripted_Movie_View, Optional),
    TESS_HOOK_MEMBER(SessionMovieHooks, Get_Session_Movie_Hooks(), Set_Movie_View_Active, Optional),
};
static_assert(Every_Member_Listed<SessionMovieHooks>(MOVIE_SLOTS));

constexpr std::array SOUND_SLOTS = {
    TESS_HOOK_MEMBER(SessionSoundHooks, Get_Session_Sound_Hooks(), Create_Sector_Sound, Optional),
    TESS_HOOK_MEMBER(SessionSoundHooks, Get_Session_Sound_Hooks(), Delete_Sector_Sound, Optional),
    TESS_HOOK_MEMBER(SessionSoundHooks, Get_Session_Sound_Hooks(), Update_Sector_Sound, Optional),
};
static_assert(Every_Member_Listed<SessionSoundHooks>(SOUND_SLOTS));

// Must follow the seven lists, whose values it needs while compiling. They hold 39 + 9 + 20 + 13 +
// 1 + 4 + 3 = 89 rows. A list for a new table has to be added to this call as well: its own
// static_assert looks only at that list and would not notice that it is absent here.
constexpr auto SLOTS = Join_Hook_Slots(VIEW_SLOTS, WORLD_SLOTS, HUD_SLOTS, SOCIAL_SLOTS, CHARACTER_SLOTS, MOVIE_SLOTS, SOUND_SLOTS);

}  // namespace

// SLOTS has static storage, so it lasts as long as the program, and a result that refers to it
// stays valid after the return. The set of rows is fixed at compile time and does not depend on
// which setters have run.
HookSlotTable Session_Hook_Slots() { return SLOTS; }
