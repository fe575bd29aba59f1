// The space client's small services to packet handlers, views and windows: the main view kept in step
// with the object table, the character models by player id, steering of the player's own ship,
// entering and leaving starbases, the sector's backdrop and sound, the cockpit modes, targets, groups
// and a few state queries.

#include <cmath>

#include "app/Client/figures/avatar.h"
#include "app/Client/figures/charview.h"
#include "app/Client/figures/env_map_manager.h"
#include "app/Client/session/sclient.h"
#include "Qflib/task.h"
#include "app/Client/world/client_object.h"
#include "app/Audio/music_manager.h"
#include "app/Packets/pksound_skill.h"
#include "app/Packets/pkstarbase.h"
#include "app/Packets/pktime.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/motion/postate.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"

namespace {

// Turn and Tilt treat an intensity below this as a released control. With 0.00005 they stop the
// axis; with 0.0001 or -0.3 they steer, since the sign is dropped before the comparison.
constexpr float STEERING_DEAD_ZONE = 0.0001f;
constexpr int32_t TALK_ACTION = 2;
constexpr uint8_t STARBASE_ENTER = 0;
constexpr uint8_t STARBASE_LEAVE = 1;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Objects and views

void SpaceClientClass::Add_Object(ClientObjectClass* object) {
  // The table takes the object first, so the view is never told of one the client has not been
  // given. Without a main view the object goes to the table alone.
  ClientClass::Add_Object(object);
  if (object != nullptr && MainView != nullptr)
    MainView->Add_Object(object);
}

// The base class takes the object out of the table and hands back its pointer, which the view
// still needs to drop its own entry. An unknown id gives null, and the view is left alone.
ClientObjectClass* SpaceClientClass::Remove_Object(int32_t game_id) {
  ClientObjectClass* object = ClientClass::Remove_Object(game_id);
  if (object != nullptr && MainView != nullptr)
    MainView->Remove_Object(object);
  return object;
}

// The null test matters: with no view at all both pointers are null and would compare equal, which
// would count as being in a starbase. A true answer therefore also tells callers that StarbaseView
// can be used.
bool SpaceClientClass::In_Starbase_View() const { return CurrentView != nullptr && CurrentView == StarbaseView; }

bool SpaceClientClass::Has_Input_Focus() const { return OwnerTask != nullptr && OwnerTask->Has_Focus(); }

void SpaceClientClass::Refresh_Starbase() {
  if (In_Starbase_View()) StarbaseView->Refresh();
}

void SpaceClientClass::Set_Listener_Camera(CameraClass* camera) {
  // The client holds one reference on the listener camera. Setting the same camera again must not
  // touch the count, and the new camera gains its reference before the old one loses its own.
  if (camera == ListenerCamera) return;
  if (camera != nullptr) camera->Add_Ref();
  if (ListenerCamera != nullptr) ListenerCamera->Release_Ref();
  ListenerCamera = camera;
}

// Null means "back to the chat panel", so a window that closes can pass null here.
void SpaceClientClass::Set_Chat_Window(SessionChatWindow* window) { ChatWindow = window != nullptr ? window : ChatPanel; }

void SpaceClientClass::Set_Debug_Mode(bool on) {
  ClientClass::Set_Debug_Mode(on);
  Add_Chat_Message_Format(17, "Debug mode turned %s.", on ? "ON" : "OFF");
}

void SpaceClientClass::Mark_Started() {
  // The flag falls before the view is checked, so the client counts as started even when the
  // missing main view is reported. A view that cannot clear its cockpit wait is reported as well.
  NotStarted = false;
  if (REPORT_IF(!MainView)) return;
  if (!MainView->Clear_Cockpit_Waiting())
    Fail_If_Reported("!cockpit", TESS_SOURCE_NAME, __LINE__);
}

// ---------------------------------------------------------------------------------------------
// Character models

void SpaceClientClass::Release_Avatar(AvatarClass* avatar) {
  // Takes the model out of use and gives up the client's reference. The map entry stays, so
  // callers must erase or overwrite it themselves.
  if (avatar == nullptr) return;
  avatar->Remove();
  avatar->Release_Ref();
}

// A new description replaces the whole model instead of changing it: the old one is released and a
// fresh, unbuilt one takes its place under the same id.
void SpaceClientClass::Set_Avatar_Description(int32_t player_id, const AvatarDescClass& description) {
  auto it = Avatars.find(player_id);
  if (it != Avatars.end()) {
    Release_Avatar(it->second);
    Avatars.erase(it);
  }
  // The geometry is built when the model is first looked up.
  Avatars[player_id] = new AvatarClass(description, false, false, EnvMapManager);
  // The bridge is handed the address of the description inside the new model, as the one it had
  // before belonged to the model just released.
  if (player_id == Get_Player_ID() && Bridge != nullptr)
    Bridge->Set_Description(&Avatars[player_id]->Desc);
}

void SpaceClientClass::Remove_Avatar(int32_t player_id) {
  auto it = Avatars.find(player_id);
  if (it == Avatars.end()) return;
  Release_Avatar(it->second);
  Avatars.erase(it);
}

// Builds on first use: a model made by Set_Avatar_Description gets its geometry and then its
// clothing materials here, and later calls return it as it is. Null means that no description has
// been set for this player.
AvatarClass* SpaceClientClass::Find_Avatar(int32_t player_id) {
  auto it = Avatars.find(player_id);
  if (it == Avatars.end()) return nullptr;
  AvatarClass* avatar = it->second;
  if (!avatar->Is_Built()) {
    avatar->Build();
    avatar->Update_Clothing_Materials(EnvMapManager);
  }
  return avatar;
}

// The figure keeps its head ready for speech itself (its head height follows every rebuild), so a
// talking model is the built model.
AvatarClass* SpaceClientClass::Find_Talking_Avatar(int32_t player_id) { return Find_Avatar(player_id); }

// Unlike Find_Avatar this does not build the model. The pointer leads into the model, so do not
// keep it across Set_Avatar_Description or Remove_Avatar for the same player.
const AvatarDescClass* SpaceClientClass::Get_Avatar_Description(int32_t player_id) {
  auto it = Avatars.find(player_id);
  return it == Avatars.end() ? nullptr : &it->second->Desc;
}

// ---------------------------------------------------------------------------------------------
// Steering of the player's own ship

PlayerPositionalStateClass* SpaceClientClass::Player_Steering_State() {
  // The steering methods below all start here and do nothing on null, which means no ship yet or a
  // ship whose motion is not player-controlled. That type test is what makes the static_cast
  // valid.
  ClientObjectClass* player = Get_Player_Object();
  if (player == nullptr) return nullptr;
  PositionalStateClass& state = player->Get_Positional_State();
  if (state.Get_Type() != PositionalStateClass::PLAYER_CONTROLLED) return nullptr;
  return static_cast<PlayerPositionalStateClass*>(&state);
}

// Steers one axis: the null pointers leave tilt and movement out of the call, and the stop flags
// (true, false) release the turn but not the tilt. Tilt is the mirror image.
void SpaceClientClass::Turn(float intensity) {
  PlayerPositionalStateClass* state = Player_Steering_State();
  if (state == nullptr) return;
  if (std::fabs(intensity) >= STEERING_DEAD_ZONE)
    state->Set_Steering(this, Get_Current_Time(), &intensity, nullptr, nullptr, false);
  else
    state->Stop_Steering(this, Get_Current_Time(), true, false);
}

void SpaceClientClass::Tilt(float intensity) {
  PlayerPositionalStateClass* state = Player_Steering_State();
  if (state == nullptr) return;
  if (std::fabs(intensity) >= STEERING_DEAD_ZONE)
    state->Set_Steering(this, Get_Current_Time(), nullptr, &intensity, nullptr, false);
  else
    state->Stop_Steering(this, Get_Current_Time(), false, true);
}

// There is no dead zone here: a zero is passed on as a steering value and does not become a stop.
// Stop_Turn_And_Tilt is the call that releases both axes.
void SpaceClientClass::Turn_And_Tilt(float turn, float tilt) {
  PlayerPositionalStateClass* state = Player_Steering_State();
  if (state != nullptr) state->Set_Steering(this, Get_Current_Time(), &turn, &tilt, nullptr, false);
}

void SpaceClientClass::Stop_Turn_And_Tilt() {
  PlayerPositionalStateClass* state = Player_Steering_State();
  if (state != nullptr) state->Stop_Steering(this, Get_Current_Time(), true, true);
}

void SpaceClientClass::Move(int32_t direction, int32_t value) {
  PlayerPositionalStateClass* state = Player_Steering_State();
  if (state == nullptr) return;
  // Set_Steering takes addresses, so the direction needs a local to point to. Any value other than
  // 0 becomes true.
  const int move = direction;
  state->Set_Steering(this, Get_Current_Time(), nullptr, nullptr, &move, value != 0);
}

// ---------------------------------------------------------------------------------------------
// Starbases and sectors

void SpaceClientClass::Enter_Starbase(bool request, int32_t starbase_id) {
  // Entering takes two calls. With request set, a packet asks for it and nothing changes here; the
  // call without request does the entering. Both do nothing while a starbase view exists.
  if (request) {
    if (StarbaseView != nullptr) return;
    StarbaseRequestPacketClass packet(Get_Request_Player_ID(), STARBASE_ENTER, starbase_id);
    Send_Packet(&packet);
    return;
  }
  if (StarbaseView != nullptr) return;
  // Both steering axes are released before the view changes, so a turn in progress does not carry
  // on during the stay.
  Stop_Turn_And_Tilt();
  StarbaseID = starbase_id;
  if (MusicManager != nullptr) MusicManager->Stop_Music(starbase_id);
  Replace_Sector_Sound(starbase_id);
  StarbaseView = Areas.Views->Create_Starbase_View(Owner, starbase_id);
  if (StarbaseView == nullptr) return;
  StarbaseView->Init();
  Set_Client_Type(CLIENT_TYPE_STARBASE);
}

void SpaceClientClass::Leave_Starbase(bool request, int32_t starbase_id, int32_t next_client_type) {
  if (request) {
    if (StarbaseView == nullptr) return;
    if (LoadingView != nullptr) LoadingView->Reset();
    // A request names the starbase the client is in, from StarbaseID; the two id and type
    // arguments count only in the call that does the leaving.
    StarbaseRequestPacketClass packet(Get_Request_Player_ID(), STARBASE_LEAVE, StarbaseID);
    Send_Packet(&packet);
    return;
  }
  // A leave for another starbase than the current one is ignored.
  if (StarbaseView == nullptr || starbase_id != StarbaseID) return;
  Set_Client_Type(next_client_type);
  SessionStarbaseView* view = StarbaseView;
  // The member is cleared and the current view dropped before the view is shut down and deleted,
  // so that In_Starbase_View and Refresh_Starbase cannot reach a dying view.
  StarbaseView = nullptr;
  if (CurrentView == view) Set_Current_View(nullptr);
  view->Shutdown();
  delete view;
  StarbaseID = 0;
}

void SpaceClientClass::Replace_Sector_Sound(int32_t id) {
  // The client owns the sector sound. The old one goes before the new one is made, so two never
  // exist together; deleting null on the first call is harmless.
  delete SectorSound;
  SectorSound = Areas.Sound->Create_Sector_Sound(id);
}

void SpaceClientClass::Set_Sector_Number(int32_t sector_number) {
  if (MusicManager != nullptr) MusicManager->Stop_Music(sector_number);
  Replace_Sector_Sound(sector_number);
}

void SpaceClientClass::Set_Backdrop_Asset(int32_t base_asset) {
  // The asset is kept because Reapply_Backdrop_Asset asks for the environment map again from it
  // and the current Overbright, without being given either.
  BackdropAsset = base_asset;
  if (MainView != nullptr) MainView->Set_Backdrop(base_asset);
  Reapply_Backdrop_Asset();
}

void SpaceClientClass::Reapply_Backdrop_Asset() {
  if (EnvMapManager != nullptr) EnvMapManager->Get_Env_Map(BackdropAsset, Overbright);
}

void SpaceClientClass::Apply_Cockpit_Mode(int32_t mode) {
  // The mode is remembered even without a main view. Bridge mode overrides it for the layout;
  // otherwise mode 0 shows the cockpit windows and other modes hide them.
  CockpitMode = mode;
  if (MainView == nullptr) return;
  if (BridgeMode)
    MainView->Bridge_Layout();
  else
    MainView->Show_Cockpit_Windows(mode == 0);
}

void SpaceClientClass::Enter_Cockpit_Mode() { Apply_Cockpit_Mode(0); }

void SpaceClientClass::Enter_Resource_Mode() { Apply_Cockpit_Mode(1); }

// ---------------------------------------------------------------------------------------------
// Targets, groups and queries

ClientObjectClass* SpaceClientClass::Get_Target() {
  if (MainView == nullptr) return nullptr;
  return MainView->Get_Target();
}

// A missing ship or missing flag counts as not incapacitated.
bool SpaceClientClass::Is_Incapacitated() {
  ClientObjectClass* player = Get_Player_Object();
  BoolLeaf* flag = player != nullptr ? Find_Valid_Delta<BoolLeaf>(player->Peek_Aux_Data(), "IsIncapacitated") : nullptr;
  return flag != nullptr && flag->Get();
}

// In space and without tell, the target decides: a player opens the chat with Talk(true), while
// anything else gets a talk action sent to the server. In a starbase, or with tell set, no target
// is needed and the chat gets Talk(false).
void SpaceClientClass::Talk_To_Target(bool tell) {
  SessionChatWindow* chat = ChatWindow != nullptr ? ChatWindow : ChatPanel;
  if (!In_Starbase_View() && !tell) {
    ClientObjectClass* target = Get_Target();
    if (REPORT_IF(!target)) return;
    if (!target->Is_Player()) {
      ActionPacketClass packet(Get_Player_ID(), TALK_ACTION, target->Get_Game_ID(), 0);
      Send_Packet(&packet);
    } else if (chat != nullptr) {
      chat->Talk(true);
    }
    return;
  }
  if (chat != nullptr) chat->Talk(false);
}

// A valid group record is not enough, since its member slots may be empty: the player is grouped
// once one slot holds a name. With the names "", "" and "Ann" the third slot settles it.
bool SpaceClientClass::Is_Grouped() {
  auto* group = Find_Delta<GroupInfoRecord>(PlayerData.get(), "GroupInfo");
  if (group == nullptr || !group->Is_Valid() || group->Members == nullptr) return false;
  for (int i = 0; i < group->Members->Get_Count(); ++i) {
    const GroupMemberRecord* member = group->Members->Get_Element(i);
    if (member != nullptr && member->Name != nullptr && member->Name->Get()[0] != '\0') return true;
  }
  return false;
}

// The answer is the leader flag itself, so a member who does not lead the group gets false, just
// like a player without a group record.
bool SpaceClientClass::Group_Info_Is_Set() {
  auto* group = Find_Delta<GroupInfoRecord>(PlayerData.get(), "GroupInfo");
  if (group == nullptr || !group->Is_Valid() || group->IsGroupLeader == nullptr) return false;
  return group->IsGroupLeader->Get();
}

bool SpaceClientClass::Any_Object_Marked() {
  for (const ClientObjectClass* object : Peek_Object_List().Values())
    if (object != nullptr && object->Get_Relationship().IsAttacking) return true;
  return false;
}

ClientObjectClass* SpaceClientClass::Get_Manufacture_Object() {
  // Id 0 stands for no lab, so it is not looked up.
  return ManufactureLabID == 0 ? nullptr : Find_Object(ManufactureLabID);
}

void SpaceClientClass::Send_UI_Trigger(int32_t action) {
  // Triggers are sent only while this value in the player's data is above 0; a missing value keeps
  // them off.
  auto* triggers = Find_Valid_Delta<IntLeaf>(PlayerData.get(), "ClientSendUITriggers");
  if (triggers == nullptr || triggers->Get() <= 0) return;
  UITriggerPacketClass packet(Get_Player_ID(), action);
  Send_Packet(&packet);
}
