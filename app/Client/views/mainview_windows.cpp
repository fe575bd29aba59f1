/*
 * Stores the program's window hook table and swaps it as a whole. Table() owns the storage, the
 * setter overwrites all entries at once and hands back the old table so that a caller can restore
 * it, and the getter gives a reference through which later swaps also show.
 */
#include "app/Client/views/mainview_windows.h"

#include <array>

namespace {

MainViewWindowHooks& Table() {
  // Built on the first call, so code running during another source file's static initialisation
  // already finds a table of null entries.
  static MainViewWindowHooks hooks;
  return hooks;
}

// Filled by the HUD's and the social area's installs.
constexpr std::array SLOTS = {
    TESS_HOOK_MEMBER(MainViewWindowHooks, Get_Main_View_Window_Hooks(), Create_Frame_Stats, Client),
    TESS_HOOK_MEMBER(MainViewWindowHooks, Get_Main_View_Window_Hooks(), Create_UI_Test, Client),
    TESS_HOOK_MEMBER(MainViewWindowHooks, Get_Main_View_Window_Hooks(), Create_Cockpit, Client),
    TESS_HOOK_MEMBER(MainViewWindowHooks, Get_Main_View_Window_Hooks(), Create_Buff_Display, Client),
    TESS_HOOK_MEMBER(MainViewWindowHooks, Get_Main_View_Window_Hooks(), Create_Group_Window, Client),
    TESS_HOOK_MEMBER(MainViewWindowHooks, Get_Main_View_Window_Hooks(), Create_Trade_Window, Client),
    TESS_HOOK_MEMBER(MainViewWindowHooks, Get_Main_View_Window_Hooks(), Update_Cockpit, Client),
    TESS_HOOK_MEMBER(MainViewWindowHooks, Get_Main_View_Window_Hooks(), Clear_Cockpit_Waiting, Client),
    TESS_HOOK_MEMBER(MainViewWindowHooks, Get_Main_View_Window_Hooks(), Peek_Cockpit_Shortcut_Bar, Client),
    TESS_HOOK_MEMBER(MainViewWindowHooks, Get_Main_View_Window_Hooks(), Create_Radar, Client),
    TESS_HOOK_MEMBER(MainViewWindowHooks, Get_Main_View_Window_Hooks(), Create_Gutter_Radar, Client),
    TESS_HOOK_MEMBER(MainViewWindowHooks, Get_Main_View_Window_Hooks(), Delete_Radar, Client),
    TESS_HOOK_MEMBER(MainViewWindowHooks, Get_Main_View_Window_Hooks(), Delete_Gutter_Radar, Client),
    TESS_HOOK_MEMBER(MainViewWindowHooks, Get_Main_View_Window_Hooks(), Update_Radar, Client),
    TESS_HOOK_MEMBER(MainViewWindowHooks, Get_Main_View_Window_Hooks(), Bridge_Layout, Client),
};
// Breaks the build when a hook is added to the struct but not listed in SLOTS.
static_assert(Every_Member_Listed<MainViewWindowHooks>(SLOTS));

}  // namespace

MainViewWindowHooks Set_Main_View_Window_Hooks(const MainViewWindowHooks& hooks) {
  // Copied by value before the assignment, because Table() returns a reference to the storage
  // being overwritten.
  const MainViewWindowHooks previous = Table();
  Table() = hooks;
  return previous;
}

const MainViewWindowHooks& Get_Main_View_Window_Hooks() { return Table(); }

HookSlotTable Main_View_Window_Hook_Slots() { return SLOTS; }
