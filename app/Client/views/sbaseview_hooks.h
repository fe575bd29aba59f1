#pragma once
// What the starbase view reaches through tables: the starbase's ambient sound (the front-end ambience's
// StarbaseSoundClass), the room windows (the HUD's starbase room interface) and the facility windows of
// other areas. The program's start-up fills them (app/Client/client_hooks.cpp); an empty entry gives the
// neutral result, so a view without an area still runs.

#include <cstdint>
#include <string>

#include "Qflib/hook_census.h"

class InterfaceClass;
class LayerClass;
class RenderObjClass;
class StarbaseSoundClass;
class StarbaseViewClass;
class UIMeshClass;

struct StarbaseSoundHooks {
  StarbaseSoundClass* (*Create)(int32_t sound_argument) = nullptr;
  void (*Delete)(StarbaseSoundClass* sound) = nullptr;
  // Rooms 0 to 4; a null section name is the room's own section.
  void (*Load_Room)(StarbaseSoundClass* sound, int32_t room, const char* section) = nullptr;
  void (*Add_Tracked_Sounds)(StarbaseSoundClass* sound, int32_t room, RenderObjClass* object, const char* section) = nullptr;
  void (*Set_Room)(StarbaseSoundClass* sound, int32_t room, uint32_t now) = nullptr;
  // One frame; the mesh's bones carry the room's tracked sounds.
  void (*Update)(StarbaseSoundClass* sound, uint32_t now, UIMeshClass* room_mesh) = nullptr;
};
StarbaseSoundHooks Set_Starbase_Sound_Hooks(const StarbaseSoundHooks& hooks);
const StarbaseSoundHooks& Get_Starbase_Sound_Hooks();

struct StarbaseRoomHooks {
  // The window of a room type (0 to 3) of the view, drawn in the layer, its room model of that name; one
  // reference for the caller. Null when the room cannot be built.
  InterfaceClass* (*Create_Room_Window)(StarbaseViewClass* view, const LayerClass& layer, int32_t room_type,
                                        const char* model_name) = nullptr;
  // The room model of a room window (its interface mesh), or null.
  UIMeshClass* (*Peek_Room_Mesh)(InterfaceClass* room_window) = nullptr;
  // A facility window opened (true) or closed (false) over the room.
  void (*Facility_Changed)(InterfaceClass* room_window, bool open) = nullptr;
  // The answer chosen in the conversation window, handed to the room (the player's figure says it).
  void (*Take_Answer)(InterfaceClass* room_window, const char* answer) = nullptr;
  // The room's interaction popup (Chat, Trade, Cancel) of the client, built and held once; one reference
  // for the caller.
  InterfaceClass* (*Create_Interaction_Popup)(void* client) = nullptr;
  // The popup's answer since the last call (0 none, 1 Cancel, 2 Chat, 3 Trade).
  int32_t (*Take_Popup_Answer)(InterfaceClass* popup) = nullptr;
  // Whether the client's chat panel is taking typed text.
  bool (*Is_Chat_Entry_Active)(void* client) = nullptr;
  // "/starbase reset": the room window puts the player back at its safe spot.
  void (*Reset_Room)(InterfaceClass* room_window) = nullptr;
};
StarbaseRoomHooks Set_Starbase_Room_Hooks(const StarbaseRoomHooks& hooks);
const StarbaseRoomHooks& Get_Starbase_Room_Hooks();

// Windows built by later areas (each one reference for the caller); all may stay empty.
struct StarbaseFacilityHooks {
  // Refinery, analysis and manufacturing screens, drawn in the view's interface layer.
  InterfaceClass* (*Create_Refinery)(StarbaseViewClass* view, const LayerClass& layer) = nullptr;
  InterfaceClass* (*Create_Analysis)(StarbaseViewClass* view, const LayerClass& layer) = nullptr;
  InterfaceClass* (*Create_Manufacturing)(StarbaseViewClass* view, const LayerClass& layer) = nullptr;
  // Job board and station browser, windows of the client with the view as their owner.
  InterfaceClass* (*Create_Job_Board)(StarbaseViewClass* view, void* client) = nullptr;
  InterfaceClass* (*Create_Station_Browser)(StarbaseViewClass* view, void* client) = nullptr;
  // The conversation window (handed the client's current conversation).
  InterfaceClass* (*Create_Conversation)(StarbaseViewClass* view, void* client) = nullptr;
  // The answer chosen in the conversation window since the last call, taken out of it (false when none);
  // whether it asks to close.
  bool (*Conversation_Answer)(InterfaceClass* conversation, std::string* answer) = nullptr;
  bool (*Conversation_Wants_Close)(InterfaceClass* conversation) = nullptr;
  // The player trade window and the id of its trade partner.
  InterfaceClass* (*Create_Trade_Window)(StarbaseViewClass* view, void* client) = nullptr;
  int32_t (*Get_Trade_Partner)(InterfaceClass* trade_window) = nullptr;
  // The attribute window's refresh.
  void (*Refresh_Attributes)(void* client) = nullptr;
};
StarbaseFacilityHooks Set_Starbase_Facility_Hooks(const StarbaseFacilityHooks& hooks);
const StarbaseFacilityHooks& Get_Starbase_Facility_Hooks();

// The slots for the start-up check: the client's install fills them all.
HookSlotTable Starbase_View_Hook_Slots();

