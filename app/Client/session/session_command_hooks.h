#pragma once
// What the typed commands and the developer keys of the session act on outside the session: the main
// view's debug switches, the camera manager's tilt following, the radar's name display, the chat
// panel's own commands and channel, the QA automation and a second client of the same program.
//
// Every entry is Optional: the area that owns the target fills its entry at the program's start-up
// (app/Client/client_hooks.cpp). A command or key whose entry is empty (or whose target the session
// does not have) answers "<what> is not available." in the chat window, reports the empty entry once
// in the log, and sends nothing.

#include <cstdint>

#include "Qflib/hook_census.h"

class CameraManagerClass;
class ClientObjectClass;
class ClientViewClass;
class INIClass;
class SectorSoundClass;
class SessionWindowClass;
class SpaceClientClass;

struct SessionCommandHooks {
  // ---- the main view (the view given is the session's main view) ----
  // Flips decoration rendering; the new state (true: decorations drawn).
  bool (*Main_View_Toggle_Decorations)(ClientViewClass* main_view) = nullptr;
  // Builds the object's collision mesh into the view's scene layer; false when it has none.
  bool (*Main_View_Show_Collision_Mesh)(ClientViewClass* main_view, ClientObjectClass* object) = nullptr;
  // The terrain writes its shore line as a picture into the file; false when it wrote nothing.
  bool (*Main_View_Capture_Shore)(ClientViewClass* main_view, const char* file_name) = nullptr;
  // The render mode 0 to 9.
  void (*Main_View_Set_Render_Mode)(ClientViewClass* main_view, int32_t mode) = nullptr;
  // Pauses or resumes the time of day; the new state (true: paused).
  bool (*Main_View_Toggle_Time_Of_Day)(ClientViewClass* main_view) = nullptr;
  // Flips the resource information display; the new state (true: shown).
  bool (*Main_View_Toggle_Resource_Info)(ClientViewClass* main_view) = nullptr;
  // Flips the view's second debug display.
  void (*Main_View_Toggle_Second_Debug)(ClientViewClass* main_view) = nullptr;
  // A view (the main or the secondary one) adds its own settings to the settings file's contents.
  void (*View_Save_Settings)(ClientViewClass* view, INIClass* settings) = nullptr;
  // The starbase view's debug action.
  void (*Starbase_View_Debug_Action)(ClientViewClass* starbase_view) = nullptr;
  // The bridge window's timed action at the time (ms of the client clock).
  void (*Bridge_Timed_Action)(SessionWindowClass* bridge, uint32_t now) = nullptr;
  // The sector's ambient sound lists what it plays into the chat window (debug messages).
  void (*Sector_Sound_Debug_Listing)(SectorSoundClass* sound, SpaceClientClass* client) = nullptr;

  // ---- cameras ----
  // Flips whether the chase camera follows the target's tilting; the new state.
  bool (*Camera_Toggle_Follow_Tilt)(CameraManagerClass* manager) = nullptr;

  // ---- the radar ----
  // Flips the radar's display of the names of objects under the mouse; false when the session has no
  // radar, else true with the new state in showing.
  bool (*Radar_Toggle_Names_Under_Mouse)(SpaceClientClass* client, bool* showing) = nullptr;

  // ---- the chat panel ----
  // The panel's current chat window takes a "/chat" line as its own command: true when it did.
  bool (*Chat_Window_Command)(SessionWindowClass* chat_panel, const char* text) = nullptr;
  // The private channel the panel monitors; null or empty when none.
  const char* (*Get_Private_Channel)(SessionWindowClass* chat_panel) = nullptr;
  // The panel's entry starts a reply to the last player who told us something.
  void (*Enter_Reply_Mode)(SessionWindowClass* chat_panel) = nullptr;
  // Flips the panel's debug display.
  void (*Toggle_Chat_Debug)(SessionWindowClass* chat_panel) = nullptr;
  // Whether a window of the panel's menu or option slot is open.
  bool (*Has_Chat_Child_Window)(SessionWindowClass* chat_panel) = nullptr;
  // Asks the panel for an option window (its panel state, 2 the quit screen) on its next update.
  void (*Set_Option_Panel_State)(SessionWindowClass* chat_panel, int32_t state) = nullptr;

  // ---- QA automation and a second client ----
  // Creates the QA automation brain for the session, or deletes it; the new state (true: enabled).
  bool (*Toggle_QA_Brain)(SpaceClientClass* client) = nullptr;
  // Starts or stops a QA script (QA_ANALYZE_SCRIPT, QA_MANUFACTURE_SCRIPT); the new state (true: running).
  bool (*Toggle_QA_Script)(SpaceClientClass* client, int32_t script) = nullptr;
  // Adds a second login task, in the initial state, to the program's kernel; false when not added.
  bool (*Start_Second_Client)(int32_t initial_state) = nullptr;
};

constexpr int32_t QA_ANALYZE_SCRIPT = 0;
constexpr int32_t QA_MANUFACTURE_SCRIPT = 1;
// The chat panel's option window that Escape asks for in space: the quit screen.
constexpr int32_t ESCAPE_PANEL_STATE = 2;

SessionCommandHooks Set_Session_Command_Hooks(const SessionCommandHooks& hooks);
const SessionCommandHooks& Get_Session_Command_Hooks();
// The table's slots for the start-up check: all Optional.
HookSlotTable Session_Command_Hook_Slots();
