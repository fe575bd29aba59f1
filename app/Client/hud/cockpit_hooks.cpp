/*
 * Holds the one table of functions through which the cockpit reaches windows built elsewhere, and
 * lists its entries for the start-up check.
 */
#include "app/Client/hud/cockpit_hooks.h"

#include <array>

namespace {

CockpitWindowHooks& Table() {
  static CockpitWindowHooks hooks;
  return hooks;
}

#define COCKPIT_SLOT(member) TESS_HOOK_MEMBER(CockpitWindowHooks, Get_Cockpit_Window_Hooks(), member, Client)
// The pieces come with the inventory windows, the character screens and the HUD around the cockpit.
constexpr std::array SLOTS = {
    COCKPIT_SLOT(Create_Cargo_Window), COCKPIT_SLOT(Create_Rescue_Dialog),   COCKPIT_SLOT(Set_Rescue_Details),
    COCKPIT_SLOT(Take_Rescue_Answer),  COCKPIT_SLOT(Create_Shortcut_Bar),    COCKPIT_SLOT(Create_Resource_Source),
    COCKPIT_SLOT(Get_Skill_Level),     COCKPIT_SLOT(Mouse_Steering_Event),
};
#undef COCKPIT_SLOT
// Stops the build when a member is added to CockpitWindowHooks but not to SLOTS.
static_assert(Every_Member_Listed<CockpitWindowHooks>(SLOTS));

}  // namespace

CockpitWindowHooks Set_Cockpit_Window_Hooks(const CockpitWindowHooks& hooks) {
  // Copied before the assignment, since Table() returns a reference; callers can pass the result
  // back to restore the former hooks.
  const CockpitWindowHooks previous = Table();
  Table() = hooks;
  return previous;
}

const CockpitWindowHooks& Get_Cockpit_Window_Hooks() { return Table(); }

HookSlotTable Cockpit_Window_Hook_Slots() { return SLOTS; }
