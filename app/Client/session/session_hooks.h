#pragma once
// What the game session asks of the game areas built above it: the views and cameras, the world
// scene's effects, the HUD windows, the chat and social windows, the character screens and the
// scripted movies, and the ambient sound of a sector (the front end's ambience).
//
// Each area fills its table through its Set_*_Hooks (the program's start-up, app/Client/client_hooks.cpp,
// in its one ordered list); each setter returns the set it replaces, so a test can put it back. The
// session calls every entry through SESSION_HOOK (below): an entry left unset reports
// "session hook not set: <table>::<entry>" once per entry and gives the neutral result (null, false, 0,
// nothing done), so a session without an area still runs.
//
// The session's objects of those areas are opaque here: the views are ClientViewClass objects (each
// area derives its own), the windows are SessionWindowClass, the camera manager CameraManagerClass, the
// verb manager VerbManagerClass and effects EffectObjectClass; the area that builds one also deletes it
// through its table.

#include <cstdint>
#include <string>
#include <vector>

#include "Qflib/hook_census.h"
#include "engine/math/vector3.h"

class CameraClass;
class CameraManagerClass;
class ClientObjectClass;
class ClientTask;
class ClientViewClass;
class EffectObjectClass;
class InterfaceClass;
class SceneClass;
class SectorSoundClass;
class SessionWindowClass;
class SpaceClientClass;
class UIViewClass;
class VerbManagerClass;
class AvatarDescClass;

// ---- views and cameras ----
struct SessionViewHooks {
  // The views of the session, built for the owner task (not yet initialised; the session initialises,
  // shows and shuts them down).
  ClientViewClass* (*Create_Main_View)(ClientTask* task) = nullptr;
  ClientViewClass* (*Create_Loading_View)(ClientTask* task) = nullptr;
  ClientViewClass* (*Create_Starbase_View)(ClientTask* task, int32_t starbase_id) = nullptr;
  ClientViewClass* (*Create_Movie_View)(ClientTask* task) = nullptr;
  // Deletes a view of the four kinds above (shut down first by the session).
  void (*Delete_View)(ClientViewClass* view) = nullptr;

  // The loading view.
  bool (*Is_Loading_View_Active)(ClientViewClass* view) = nullptr;
  void (*Draw_Loading_View)(ClientViewClass* view) = nullptr;
  void (*Reset_Loading_View)(ClientViewClass* view) = nullptr;
  // The movie view: its movie has ended.
  bool (*Is_Movie_Finished)(ClientViewClass* view) = nullptr;

  // The main view.
  void (*Main_View_Add_Object)(ClientViewClass* view, ClientObjectClass* object) = nullptr;
  void (*Main_View_Remove_Object)(ClientViewClass* view, ClientObjectClass* object) = nullptr;
  ClientObjectClass* (*Main_View_Get_Target)(ClientViewClass* view) = nullptr;
  CameraClass* (*Main_View_Peek_Camera)(ClientViewClass* view) = nullptr;
  // The camera that the main view draws with (a reference added by the view).
  void (*Main_View_Set_Camera)(ClientViewClass* view, CameraClass* camera) = nullptr;
  SceneClass* (*Main_View_Peek_Scene)(ClientViewClass* view) = nullptr;
  void (*Main_View_Show_Cockpit_Windows)(ClientViewClass* view, bool show) = nullptr;
  void (*Main_View_Bridge_Layout)(ClientViewClass* view) = nullptr;
  // The two debris operations: the sector's debris mode and the debris scale.
  void (*Main_View_Set_Debris_Mode)(ClientViewClass* view, int32_t mode) = nullptr;
  void (*Main_View_Set_Debris_Scale)(ClientViewClass* view, float scale) = nullptr;
  // The per-frame flags back to their start (the normal-look flag set), and the scene layer refreshed.
  void (*Main_View_Reset_Frame_Flags)(ClientViewClass* view) = nullptr;
  void (*Main_View_Refresh_Layer)(ClientViewClass* view) = nullptr;
  // The session's client type changed.
  void (*Main_View_Client_Type_Changed)(ClientViewClass* view, int32_t old_type, int32_t new_type) = nullptr;
  void (*Main_View_Update_Cockpit)(ClientViewClass* view) = nullptr;
  // Clears the cockpit's waiting mark and pending state; false when the view has no cockpit.
  bool (*Main_View_Clear_Cockpit_Waiting)(ClientViewClass* view) = nullptr;
  void (*Main_View_Refresh_Galaxy)(ClientViewClass* view) = nullptr;
  void (*Main_View_Set_Backdrop)(ClientViewClass* view, int32_t base_asset) = nullptr;

  // The starbase view: its camera, its kind (the view's sub-type), the panel's refresh mark.
  CameraClass* (*Starbase_View_Peek_Camera)(ClientViewClass* view) = nullptr;
  int32_t (*Starbase_View_Get_Kind)(ClientViewClass* view) = nullptr;
  void (*Starbase_View_Refresh)(ClientViewClass* view) = nullptr;
  // The starbase view became the current view (true) or stopped being it (false).
  void (*Starbase_View_Set_Active)(ClientViewClass* view, bool active) = nullptr;

  // The camera manager of the session.
  CameraManagerClass* (*Create_Camera_Manager)(SpaceClientClass* client) = nullptr;
  void (*Delete_Camera_Manager)(CameraManagerClass* manager) = nullptr;
  void (*Camera_Add_Request)(CameraManagerClass* manager, int32_t request) = nullptr;
  void (*Camera_Update)(CameraManagerClass* manager) = nullptr;
  // The chase settings of a camera mode (angles in radians) and the first-person switch.
  void (*Camera_Set_Chase)(CameraManagerClass* manager, float heading, float distance, float tilt,
                           float elevation_offset, float fov, bool first_person) = nullptr;
  // 0 in no special state, 1 in the first (no music), 2 in the second (music type 4).
  int32_t (*Camera_Music_State)(CameraManagerClass* manager) = nullptr;
  // Connects (or disconnects) the camera-module signal to the session's bridge view.
  void (*Camera_Connect_Module_Signal)(CameraManagerClass* manager, SpaceClientClass* client, bool connect) = nullptr;
  // The camera manager's current camera state (the free chase camera is state 1).
  int32_t (*Camera_Get_State)(CameraManagerClass* manager) = nullptr;
  // The current camera controller wants the player's ship to show lit engines.
  bool (*Camera_Is_Engine_Override)(CameraManagerClass* manager) = nullptr;
};
SessionViewHooks Set_Session_View_Hooks(const SessionViewHooks& hooks);
const SessionViewHooks& Get_Session_View_Hooks();

// ---- the world scene's effects ----
// What a test-effect copy asks for (times in milliseconds of the client clock).
struct SessionTestEffect {
  int32_t DescriptorID = 0;
  int32_t Duration = 0;
  uint32_t StartTime = 0;
  float Scale = 1.0f;
  Vector3 HSVShift{0.0f, 0.0f, 0.0f};
  float Speedup = 1.0f;
  ClientObjectClass* Ship = nullptr;
  const char* Knob = "";
  Vector3 Point{0.0f, 0.0f, 0.0f};
  bool PlayerTarget = false;
};
struct SessionWorldHooks {
  int32_t (*Get_Effect_ID)(EffectObjectClass* effect) = nullptr;
  // The scene an effect draws in (a running effect adds itself at once) and the camera it follows.
  void (*Set_Effect_Scene)(EffectObjectClass* effect, SceneClass* scene) = nullptr;
  void (*Set_Effect_Camera)(EffectObjectClass* effect, CameraClass* camera) = nullptr;
  // One frame; false when the effect has finished.
  bool (*Update_Effect)(EffectObjectClass* effect) = nullptr;
  void (*Release_Effect)(EffectObjectClass* effect) = nullptr;
  // Ends the effect and the effects linked to it.
  void (*Stop_Effect)(EffectObjectClass* effect) = nullptr;
  // A looping sound effect (flag 0x80) with the id that follows the object, started at the time.
  EffectObjectClass* (*Create_Looping_Sound_Effect)(SpaceClientClass* client, int32_t effect_id, int32_t object_id,
                                                    const char* sound, uint32_t start_time) = nullptr;
  // The numbered effect of the client under the id, at the time, with the object as its source (no
  // target, scale 1, no offset); null when the number names no effect.
  EffectObjectClass* (*Create_Effect)(SpaceClientClass* client, int32_t effect_number, int32_t effect_id,
                                      int32_t source_id, uint32_t start_time) = nullptr;
  // One copy of a test effect played on the player's ship: an effect bound to one object hangs on the
  // ship; one between two ends runs from the ship (at the knob's mount when named) to the point, or
  // from the point to the ship with player_target. Null when the effect cannot be made.
  EffectObjectClass* (*Create_Test_Effect)(SpaceClientClass* client, const SessionTestEffect& request) = nullptr;
};
SessionWorldHooks Set_Session_World_Hooks(const SessionWorldHooks& hooks);
const SessionWorldHooks& Get_Session_World_Hooks();

// ---- the HUD: line display, cockpit windows, bridge, galaxy map ----
struct SessionHudHooks {
  SessionWindowClass* (*Create_Line_Display)(SpaceClientClass* client) = nullptr;
  SessionWindowClass* (*Create_Galaxy_Map_Client)(SpaceClientClass* client) = nullptr;
  SessionWindowClass* (*Create_Cockpit_Object)(SpaceClientClass* client) = nullptr;
  SessionWindowClass* (*Create_Cockpit_Window)(SpaceClientClass* client) = nullptr;
  SessionWindowClass* (*Create_Bridge_Window)(SpaceClientClass* client) = nullptr;
  SessionWindowClass* (*Create_Hot_Keys_Window)(SpaceClientClass* client) = nullptr;
  SessionWindowClass* (*Create_Talk_Window)(SpaceClientClass* client) = nullptr;
  // The PDA on the session's main view (made after the main view, laid out, not active); the session binds
  // it to the main or starbase view it shows, like the cockpit window.
  SessionWindowClass* (*Create_PDA)(SpaceClientClass* client) = nullptr;
  // The menu view (an interface view of its own with the five-option menu), initialised, its window made.
  SessionWindowClass* (*Create_Menu_View)(SpaceClientClass* client) = nullptr;
  // Any window of the session's HUD and social areas: activation, binding to a view's interface (null
  // unbinds), closing its pages, release.
  void (*Activate_Window)(SessionWindowClass* window) = nullptr;
  void (*Bind_Window)(SessionWindowClass* window, UIViewClass* view) = nullptr;
  void (*Close_Window_Pages)(SessionWindowClass* window) = nullptr;
  void (*Release_Window)(SessionWindowClass* window) = nullptr;

  // The line display: a text queued or pushed for milliseconds (0: no duration) in a style or line.
  void (*Queue_Message)(SessionWindowClass* line_display, const char* text, int32_t ms, const char* style) = nullptr;
  void (*Push_Message)(SessionWindowClass* line_display, const char* text, int32_t ms, const char* style) = nullptr;

  // The bridge window.
  bool (*Is_Bridge_Shown)(SessionWindowClass* bridge) = nullptr;
  void (*Update_Bridge)(SessionWindowClass* bridge, CameraClass* camera) = nullptr;
  void (*Set_Bridge_Description)(SessionWindowClass* bridge, const AvatarDescClass* description) = nullptr;

  // The global table of gutter colours.
  void (*Load_Gutter_Colors)(const char* file_name) = nullptr;
  void (*Release_Gutter_Colors)() = nullptr;
};
SessionHudHooks Set_Session_Hud_Hooks(const SessionHudHooks& hooks);
const SessionHudHooks& Get_Session_Hud_Hooks();

// ---- chat and social windows ----
struct SessionSocialHooks {
  SessionWindowClass* (*Create_Chat_Panel)(SpaceClientClass* client) = nullptr;
  // Adds a line in the colour to a chat window (the chat panel or a separate chat window).
  void (*Add_Chat_Line)(SessionWindowClass* chat_window, const char* text, const Vector3& color) = nullptr;
  // Closes the chat panel's first child window, or both.
  void (*Close_Chat_Child_Windows)(SessionWindowClass* chat_panel, bool both) = nullptr;
  void (*Show_Connection_Problem)(SessionWindowClass* chat_panel, bool show) = nullptr;
  // The message button of the chat panel.
  void (*Show_Message_Button)(SessionWindowClass* chat_panel, const char* text) = nullptr;
  void (*Hide_Message_Button)(SessionWindowClass* chat_panel) = nullptr;
  bool (*Is_Message_Button_Showing)(SessionWindowClass* chat_panel) = nullptr;
  // Starts a conversation in a chat window (1: with the target).
  void (*Talk)(SessionWindowClass* chat_window, int32_t with_target) = nullptr;
  // The guild window of the chat panel: open; the lines of a guild message of code 3 (its members, each
  // "name location") or code 2 (names for its guild list); and its look at the player's guild data,
  // which asks for the member list again when that data changed.
  bool (*Is_Guild_Window_Open)(SessionWindowClass* chat_panel) = nullptr;
  void (*Guild_Window_Lines)(SessionWindowClass* chat_panel, int32_t code, const std::vector<std::string>& lines) = nullptr;
  void (*Refresh_Guild_Window)(SessionWindowClass* chat_panel) = nullptr;

  VerbManagerClass* (*Create_Verb_Manager)(SpaceClientClass* client) = nullptr;
  void (*Delete_Verb_Manager)(VerbManagerClass* manager) = nullptr;
};
SessionSocialHooks Set_Session_Social_Hooks(const SessionSocialHooks& hooks);
const SessionSocialHooks& Get_Session_Social_Hooks();

// ---- character, skills and starbase screens ----
struct SessionCharacterHooks {
  // The starbase's speaker mark: the first avatar of that name shows the mark in the colour.
  void (*Mark_Starbase_Speaker)(ClientViewClass* starbase_view, const char* name, const Vector3& color) = nullptr;
};
SessionCharacterHooks Set_Session_Character_Hooks(const SessionCharacterHooks& hooks);
const SessionCharacterHooks& Get_Session_Character_Hooks();

// ---- scripted movies ----
struct SessionMovieHooks {
  ClientViewClass* (*Create_Scripted_Movie_View)(ClientTask* task, const char* script, SpaceClientClass* client) = nullptr;
  bool (*Is_Scripted_Movie_Finished)(ClientViewClass* view) = nullptr;
  void (*Delete_Scripted_Movie_View)(ClientViewClass* view) = nullptr;
  // A movie view (scripted or not) became the current view (true) or stopped being it (false).
  void (*Set_Movie_View_Active)(ClientViewClass* view, bool active) = nullptr;
};
SessionMovieHooks Set_Session_Movie_Hooks(const SessionMovieHooks& hooks);
const SessionMovieHooks& Get_Session_Movie_Hooks();

// ---- the ambient sound of a sector or starbase ----
struct SessionSoundHooks {
  SectorSoundClass* (*Create_Sector_Sound)(int32_t sector_id) = nullptr;
  void (*Delete_Sector_Sound)(SectorSoundClass* sound) = nullptr;
  // One frame at the session's current time with the listener's height.
  void (*Update_Sector_Sound)(SectorSoundClass* sound, uint32_t now, float elevation) = nullptr;
};
SessionSoundHooks Set_Session_Sound_Hooks(const SessionSoundHooks& hooks);
const SessionSoundHooks& Get_Session_Sound_Hooks();

// Reports an unset entry once ("session hook not set: <table>::<entry>").
void Report_Unset_Session_Hook(const char* table, const char* entry);

// The session's slots for the start-up check: every entry is Optional (the game areas are built later).
HookSlotTable Session_Hook_Slots();

// Calls an entry of one of the tables above, or reports it and gives the fallback:
//   SESSION_HOOK(View, Create_Main_View, nullptr, task)
//   SESSION_HOOK(Hud, Release_Window, (void)0, window)
#define SESSION_HOOK(table, entry, fallback, ...)                                       \
  (Get_Session_##table##_Hooks().entry != nullptr                                      \
       ? Get_Session_##table##_Hooks().entry(__VA_ARGS__)                              \
       : (Report_Unset_Session_Hook("Session" #table "Hooks", #entry), fallback))
