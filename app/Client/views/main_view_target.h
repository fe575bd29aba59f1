#pragma once
// Keeps the target that the server reports for the player (the replicated values "TargetGameID",
// "TargetThreat", "TargetThreatSound" and "TargetThreatLevel" of the player's object) in step with the
// cockpit's target display, the radar and the chat panel's speaker picture. The main view runs it first
// in its think, every frame.
//
// The cockpit, the radar and the chat panel belong to the HUD and chat areas above the views, so they are
// reached through the hooks below (the client's install fills them; without the target display nothing
// happens, without the others their step is left out). The speaker picture is the session's chat panel's.

#include <cstdint>

#include "Qflib/hook_census.h"

class ClientClass;
class ClientObjectClass;
class ClientViewClass;
class SpaceClientClass;

struct MainViewTargetHooks {
  // The object the view's cockpit target display shows (null when it shows nothing); false when the view
  // has no cockpit or no target display.
  bool (*Get_Shown_Target)(ClientViewClass* view, ClientObjectClass** shown) = nullptr;
  // The target display shows the object (null: nothing) with the threat name, sound and level.
  void (*Show_Target)(ClientViewClass* view, ClientObjectClass* object, const char* threat, const char* sound,
                      int32_t level) = nullptr;
  // The radar's target (null: none).
  void (*Set_Radar_Target)(ClientViewClass* view, ClientObjectClass* object) = nullptr;
  // Marks the client's targeting data as handled (its pending flag cleared); false when the client has
  // no targeting data.
  bool (*Clear_Targeting_Pending)(SpaceClientClass* client) = nullptr;
};
// Returns the table it replaces.
MainViewTargetHooks Set_Main_View_Target_Hooks(const MainViewTargetHooks& hooks);
const MainViewTargetHooks& Get_Main_View_Target_Hooks();
HookSlotTable Main_View_Target_Hook_Slots();

// One frame of the synchronisation for the view and its client (either may be null: nothing happens).
void Main_View_Sync_Target(ClientViewClass* view, ClientClass* client);
