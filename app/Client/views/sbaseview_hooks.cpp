// The starbase view's tables toward its rooms, facilities and sounds, and the session's operations on it
// that reach its room window.

#include "app/Client/views/sbaseview_hooks.h"

#include <array>

#include "app/Client/interface/interface_view.h"
#include "app/Client/views/sbaseview.h"

namespace {

// Keeps three process-wide tables of function pointers, one each for the starbase's sounds, rooms
// and facilities, through which the view reaches code it does not link to directly. Each table
// sits in a function-local static, so it is built with null entries on first use, whichever source
// file asks first. The setters swap a whole table and hand back the old one, while the getters
// expose the live table. Callers must test an entry for null before calling it, as the session
// operations at the end do with the room table.
StarbaseSoundHooks& Sound_Hooks() {
  static StarbaseSoundHooks hooks;
  return hooks;
}

StarbaseRoomHooks& Room_Hooks() {
  static StarbaseRoomHooks hooks;
  return hooks;
}

StarbaseFacilityHooks& Facility_Hooks() {
  static StarbaseFacilityHooks hooks;
  return hooks;
}

}  // namespace

// Replaces every entry, not just the filled ones: a hook left null in the argument is cleared. To
// change one entry, copy the current table, edit the copy and pass that in.
StarbaseSoundHooks Set_Starbase_Sound_Hooks(const StarbaseSoundHooks& hooks) {
  // A copy, not a reference: the assignment below would overwrite a reference, and the caller
  // could no longer put the old table back.
  const StarbaseSoundHooks previous = Sound_Hooks();
  Sound_Hooks() = hooks;
  return previous;
}
// The reference follows later installs; copy the table to keep a snapshot.
const StarbaseSoundHooks& Get_Starbase_Sound_Hooks() { return Sound_Hooks(); }

StarbaseRoomHooks Set_Starbase_Room_Hooks(const StarbaseRoomHooks& hooks) {
  const StarbaseRoomHooks previous = Room_Hooks();
  Room_Hooks() = hooks;
  return previous;
}
const StarbaseRoomHooks& Get_Starbase_Room_Hooks() { return Room_Hooks(); }

StarbaseFacilityHooks Set_Starbase_Facility_Hooks(const StarbaseFacilityHooks& hooks) {
  const StarbaseFacilityHooks previous = Facility_Hooks();
  Facility_Hooks() = hooks;
  return previous;
}
const StarbaseFacilityHooks& Get_Starbase_Facility_Hooks() { return Facility_Hooks(); }

// The list is kept by hand: a hook added to one of the three structs stays out of the table until
// it gets a line here.
HookSlotTable Starbase_View_Hook_Slots() {
  // The array's length and element type are deduced, so a new entry needs no count changed. Being
  // static, it is built once and outlives the call.
  static const std::array slots = {
      TESS_HOOK_MEMBER(StarbaseSoundHooks, Get_Starbase_Sound_Hooks(), Create, Client),
      TESS_HOOK_MEMBER(StarbaseSoundHooks, Get_Starbase_Sound_Hooks(), Delete, Client),
      TESS_HOOK_MEMBER(StarbaseSoundHooks, Get_Starbase_Sound_Hooks(), Load_Room, Client),
      TESS_HOOK_MEMBER(StarbaseSoundHooks, Get_Starbase_Sound_Hooks(), Add_Tracked_Sounds, Client),
      TESS_HOOK_MEMBER(StarbaseSoundHooks, Get_Starbase_Sound_Hooks(), Set_Room, Client),
      TESS_HOOK_MEMBER(StarbaseSoundHooks, Get_Starbase_Sound_Hooks(), Update, Client),
      TESS_HOOK_MEMBER(StarbaseRoomHooks, Get_Starbase_Room_Hooks(), Create_Room_Window, Client),
      TESS_HOOK_MEMBER(StarbaseRoomHooks, Get_Starbase_Room_Hooks(), Peek_Room_Mesh, Client),
      TESS_HOOK_MEMBER(StarbaseRoomHooks, Get_Starbase_Room_Hooks(), Facility_Changed, Client),
      TESS_HOOK_MEMBER(StarbaseRoomHooks, Get_Starbase_Room_Hooks(), Take_Answer, Client),
      TESS_HOOK_MEMBER(StarbaseRoomHooks, Get_Starbase_Room_Hooks(), Create_Interaction_Popup, Client),
      TESS_HOOK_MEMBER(StarbaseRoomHooks, Get_Starbase_Room_Hooks(), Take_Popup_Answer, Client),
      TESS_HOOK_MEMBER(StarbaseRoomHooks, Get_Starbase_Room_Hooks(), Is_Chat_Entry_Active, Client),
      TESS_HOOK_MEMBER(StarbaseRoomHooks, Get_Starbase_Room_Hooks(), Reset_Room, Client),
      // The terminals' screens are filled by the start-up; the other facility windows belong to the
      // cockpit HUD, the trade and the character screens, which are built later.
      TESS_HOOK_MEMBER(StarbaseFacilityHooks, Get_Starbase_Facility_Hooks(), Create_Refinery, Client),
      TESS_HOOK_MEMBER(StarbaseFacilityHooks, Get_Starbase_Facility_Hooks(), Create_Analysis, Client),
      TESS_HOOK_MEMBER(StarbaseFacilityHooks, Get_Starbase_Facility_Hooks(), Create_Manufacturing, Client),
      TESS_HOOK_MEMBER(StarbaseFacilityHooks, Get_Starbase_Facility_Hooks(), Create_Job_Board, Client),
      TESS_HOOK_MEMBER(StarbaseFacilityHooks, Get_Starbase_Facility_Hooks(), Create_Station_Browser, Client),
      TESS_HOOK_MEMBER(StarbaseFacilityHooks, Get_Starbase_Facility_Hooks(), Create_Conversation, Client),
      TESS_HOOK_MEMBER(StarbaseFacilityHooks, Get_Starbase_Facility_Hooks(), Conversation_Answer, Client),
      TESS_HOOK_MEMBER(StarbaseFacilityHooks, Get_Starbase_Facility_Hooks(), Conversation_Wants_Close, Client),
      TESS_HOOK_MEMBER(StarbaseFacilityHooks, Get_Starbase_Facility_Hooks(), Create_Trade_Window, Client),
      TESS_HOOK_MEMBER(StarbaseFacilityHooks, Get_Starbase_Facility_Hooks(), Get_Trade_Partner, Client),
      TESS_HOOK_MEMBER(StarbaseFacilityHooks, Get_Starbase_Facility_Hooks(), Refresh_Attributes, Client),
  };
  return slots;
}

// "/starbase reset": the shown room puts the player back at its safe spot.
void StarbaseViewClass::Refresh() {
  InterfaceClass* room = Peek_Room_Window();
  // Does nothing without a window, with an inactive one or with an empty hook; the null test must
  // come before Is_Active.
  if (room != nullptr && room->Is_Active() && Get_Starbase_Room_Hooks().Reset_Room != nullptr)
    Get_Starbase_Room_Hooks().Reset_Room(room);
}

int32_t StarbaseViewClass::Shown_Room() {
  // An existing but inactive window also counts as no room: with CurrentRoom 2 and its window
  // inactive the result is -1, not 2. Room 0 is a real room, so compare with -1 rather than test
  // for zero.
  return Peek_Room_Window() != nullptr && Peek_Room_Window()->Is_Active() ? Get_Current_Room() : int32_t(-1);
}
