// The starbase view's tables and its entries of the session's seam.

#include "app/Client/views/sbaseview_hooks.h"

#include <array>

#include "app/Client/session/session_hooks.h"
#include "app/Client/session/session_packet_hooks.h"
#include "app/Client/views/sbaseview.h"

namespace {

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

StarbaseViewClass* Starbase_View_Of(ClientViewClass* view) { return static_cast<StarbaseViewClass*>(view); }

ClientViewClass* Create_View(ClientTask* task, int32_t sound_argument) {
  return new StarbaseViewClass(task, sound_argument);
}

}  // namespace

StarbaseSoundHooks Set_Starbase_Sound_Hooks(const StarbaseSoundHooks& hooks) {
  const StarbaseSoundHooks previous = Sound_Hooks();
  Sound_Hooks() = hooks;
  return previous;
}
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

HookSlotTable Starbase_View_Hook_Slots() {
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
      TESS_HOOK_MEMBER(StarbaseFacilityHooks, Get_Starbase_Facility_Hooks(), Create_Job_Board, Optional),
      TESS_HOOK_MEMBER(StarbaseFacilityHooks, Get_Starbase_Facility_Hooks(), Create_Station_Browser, Client),
      TESS_HOOK_MEMBER(StarbaseFacilityHooks, Get_Starbase_Facility_Hooks(), Create_Conversation, Optional),
      TESS_HOOK_MEMBER(StarbaseFacilityHooks, Get_Starbase_Facility_Hooks(), Conversation_Answer, Optional),
      TESS_HOOK_MEMBER(StarbaseFacilityHooks, Get_Starbase_Facility_Hooks(), Conversation_Wants_Close, Optional),
      TESS_HOOK_MEMBER(StarbaseFacilityHooks, Get_Starbase_Facility_Hooks(), Create_Trade_Window, Optional),
      TESS_HOOK_MEMBER(StarbaseFacilityHooks, Get_Starbase_Facility_Hooks(), Get_Trade_Partner, Optional),
      TESS_HOOK_MEMBER(StarbaseFacilityHooks, Get_Starbase_Facility_Hooks(), Refresh_Attributes, Optional),
  };
  return slots;
}

void Install_Starbase_View_Hooks() {
  SessionViewHooks views = Get_Session_View_Hooks();
  views.Create_Starbase_View = &Create_View;
  views.Starbase_View_Peek_Camera = [](ClientViewClass* view) { return Starbase_View_Of(view)->Peek_Room_Camera(); };
  views.Starbase_View_Get_Kind = [](ClientViewClass* view) { return Starbase_View_Of(view)->Get_Race_Index(); };
  // "/starbase reset": the shown room puts the player back at its safe spot.
  views.Starbase_View_Refresh = [](ClientViewClass* view) {
    InterfaceClass* room = Starbase_View_Of(view)->Peek_Room_Window();
    if (room != nullptr && room->Is_Active() && Get_Starbase_Room_Hooks().Reset_Room != nullptr)
      Get_Starbase_Room_Hooks().Reset_Room(room);
  };
  views.Starbase_View_Set_Active = [](ClientViewClass* view, bool active) { Starbase_View_Of(view)->Set_Active(active); };
  Set_Session_View_Hooks(views);

  SessionPacketHooks packets = Get_Session_Packet_Hooks();
  packets.Show_Lounge_NPCs = [](ClientViewClass* view, const LoungeNPCPacketClass& npcs) {
    Starbase_View_Of(view)->Show_Lounge_NPCs(npcs);
  };
  packets.Starbase_Shown_Room = [](ClientViewClass* view) {
    StarbaseViewClass* starbase = Starbase_View_Of(view);
    return starbase->Peek_Room_Window() != nullptr && starbase->Peek_Room_Window()->Is_Active()
               ? starbase->Get_Current_Room()
               : int32_t(-1);
  };
  Set_Session_Packet_Hooks(packets);
}

void Remove_Starbase_View_Hooks() {
  SessionViewHooks views = Get_Session_View_Hooks();
  views.Create_Starbase_View = nullptr;
  views.Starbase_View_Peek_Camera = nullptr;
  views.Starbase_View_Get_Kind = nullptr;
  views.Starbase_View_Refresh = nullptr;
  views.Starbase_View_Set_Active = nullptr;
  Set_Session_View_Hooks(views);
  SessionPacketHooks packets = Get_Session_Packet_Hooks();
  packets.Show_Lounge_NPCs = nullptr;
  packets.Starbase_Shown_Room = nullptr;
  Set_Session_Packet_Hooks(packets);
}
