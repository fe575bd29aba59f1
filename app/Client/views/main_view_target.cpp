/*
 * Compares the target id in the player's replicated data with the object the cockpit shows and,
 * when they differ, brings the speaker picture, radar and target display into line. No last target
 * is stored here: the display itself, asked through Get_Shown_Target, is the state compared
 * against. Calls outside the session go through one hook table for the whole process.
 */
#include "app/Client/views/main_view_target.h"

#include <array>
#include <string>

#include "app/Client/session/client.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/delta_template.h"
#include "app/shared/auxdata/player_records.h"
#include "base/report/debug_report.h"

namespace {

MainViewTargetHooks Hooks;

#define TARGET_SLOT(member) TESS_HOOK_MEMBER(MainViewTargetHooks, Get_Main_View_Target_Hooks(), member, Client)
// The cockpit, radar and chat panel come with the HUD and chat areas; the view runs without them.
constexpr std::array SLOTS = {
    TARGET_SLOT(Get_Shown_Target), TARGET_SLOT(Show_Target), TARGET_SLOT(Set_Radar_Target),
    TARGET_SLOT(Clear_Targeting_Pending),
};
#undef TARGET_SLOT
// A hook added to MainViewTargetHooks needs its slot in the list above, or the build stops here.
static_assert(Every_Member_Listed<MainViewTargetHooks>(SLOTS));

// A threat text, or the empty text (reported under the name) when the player's data has none.
std::string Threat_Text(AuxRecordNode* data, const char* key, const char* report) {
  // The text is returned as a copy, so the caller does not depend on the record keeping it.
  if (auto* value = Find_Valid_Delta<DeltaStringClass>(data, key)) return value->Get();
  G_Assert_Failed(report, TESS_SOURCE_NAME, __LINE__);
  return std::string();
}

// An unset hook is skipped silently; a set hook with no space client, or one that returns false,
// is reported.
void Mark_Targeting_Handled(SpaceClientClass* space) {
  if (Hooks.Clear_Targeting_Pending == nullptr) return;
  if (space == nullptr || !Hooks.Clear_Targeting_Pending(space)) G_Assert_Failed("targeting", TESS_SOURCE_NAME, __LINE__);
}

}  // namespace

MainViewTargetHooks Set_Main_View_Target_Hooks(const MainViewTargetHooks& hooks) {
  // Handing back the old table lets a caller put it back later.
  MainViewTargetHooks previous = Hooks;
  Hooks = hooks;
  return previous;
}

const MainViewTargetHooks& Get_Main_View_Target_Hooks() { return Hooks; }

HookSlotTable Main_View_Target_Hook_Slots() { return SLOTS; }

void Main_View_Sync_Target(ClientViewClass* view, ClientClass* client) {
  if (view == nullptr || client == nullptr || Hooks.Get_Shown_Target == nullptr) return;
  ClientObjectClass* shown = nullptr;
  if (!Hooks.Get_Shown_Target(view, &shown)) return;
  // Zero stands for an empty display, so a server target of 0 matches it and nothing is done.
  const int32_t current_id = shown != nullptr ? shown->Get_Game_ID() : 0;

  ClientObjectClass* player = client->Get_Player_Object();
  AuxRecordNode* data = player != nullptr ? player->Peek_Aux_Data() : nullptr;
  if (data == nullptr) return;
  IntLeaf* target = Find_Valid_Delta<IntLeaf>(data, "TargetGameID");
  // The threat values are read only after the ids differ. While the display is empty, an id whose
  // object is not found yet keeps differing from 0, so the update is tried again each frame until
  // the object appears.
  if (target == nullptr || target->Get() == current_id) return;
  const int32_t target_id = target->Get();

  const std::string threat = Threat_Text(data, "TargetThreat", "threat_data_assessment");
  const std::string sound = Threat_Text(data, "TargetThreatSound", "threat_data_sound");
  // The level stays -1, the value also sent for no target, when the player's data has none.
  int32_t level = -1;
  if (IntLeaf* value = Find_Valid_Delta<IntLeaf>(data, "TargetThreatLevel")) level = value->Get();
  else G_Assert_Failed("threat_mob_level", TESS_SOURCE_NAME, __LINE__);

  SpaceClientClass* space = client->As_Space_Client();
  SessionChatPanel* chat_panel = space != nullptr ? space->Peek_Chat_Panel() : nullptr;
  ClientObjectClass* object = client->Find_Object(target_id);
  if (object != nullptr) {
    if (object != shown && chat_panel != nullptr) {
      if (object->Is_Player()) {
        // A picture already showing this speaker is not asked for again.
        if (chat_panel->Get_Speaker_ID() != target_id) chat_panel->Show_Speaker(target_id, true);
      } else {
        chat_panel->Hide_Speaker();
      }
    }
    Mark_Targeting_Handled(space);
    if (Hooks.Set_Radar_Target != nullptr) Hooks.Set_Radar_Target(view, object);
    // The text pointers belong to local strings, so they hold only for the length of this call.
    if (Hooks.Show_Target != nullptr) Hooks.Show_Target(view, object, threat.c_str(), sound.c_str(), level);
  } else {
    // With no object for the id, the picture, radar and display are all cleared, and the threat
    // texts read above go unused.
    if (chat_panel != nullptr) chat_panel->Hide_Speaker();
    Mark_Targeting_Handled(space);
    if (Hooks.Set_Radar_Target != nullptr) Hooks.Set_Radar_Target(view, nullptr);
    if (Hooks.Show_Target != nullptr) Hooks.Show_Target(view, nullptr, "", "", -1);
  }
}
