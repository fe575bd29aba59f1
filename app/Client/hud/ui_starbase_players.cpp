// The other players in a starbase room and the name tags: players appear where the server first says,
// walk along the positions it sends, and leave after their walk (or at the latest 15 seconds after their
// leave message) or with a teleport effect; every avatar's tag follows its head on the screen, grows and
// shrinks with distance, fades behind walls and briefly shows a speech mark when its player chats.

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/Client/figures/avatar.h"
#include "app/Client/hud/ui_starbase.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/small_controls.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/starbase_scene.h"
#include "app/Client/views/sbaseview.h"
#include "app/kernel/options.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/player_records.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"

namespace {

float Length(const Vector3& v) { return v.Length(); }

// These two bits are tested in the flags that come with an avatar update; the other bits are only
// stored in the record.
constexpr int32_t FLAG_RUNNING = 0x01;
constexpr int32_t FLAG_TELEPORTED = 0x40;
constexpr int TELEPORT_ARRIVING = 2;
constexpr int TELEPORT_LEAVING = 3;
// Tag scale is this distance divided by the distance from camera to head, so a tag has its normal
// size at 25 units, reaches the cap of 2 at 12.5 units and falls to the lower limit of 0.5 at 50
// units.
constexpr float TAG_SCALE_DISTANCE = 25.0f;
constexpr float TAG_MAX_SCALE = 2.0f;
constexpr float TAG_MIN_SCALE = 0.5f;
constexpr float TAG_AWAY = 3000.0f;
constexpr const char* SPEECH_MARK = "\".....\"";


// A copy: the description makes the full name afresh on each call.
std::string Name_Of(AvatarClass* avatar) { return avatar != nullptr ? avatar->Desc.Get_Full_Name().Peek_Buffer() : ""; }

}  // namespace

// Builds a rotation about the vertical z axis plus a translation. The heading is in radians: 0
// leaves the axes as they are, and a quarter turn points the avatar's x axis along the world's y
// axis.
Matrix3x4 StarbaseRoomInterface::Heading_Transform(float heading, const Vector3& position) {
  Matrix3x4 m;
  const float c = std::cos(heading), s = std::sin(heading);
  m[0].x = c, m[0].y = -s, m[0].z = 0.0f;
  m[1].x = s, m[1].y = c, m[1].z = 0.0f;
  m[2].x = 0.0f, m[2].y = 0.0f, m[2].z = 1.0f;
  m.Set_Translation(position);
  return m;
}

std::string StarbaseRoomInterface::Own_Name() const { return Name_Of(Own_Avatar()); }

// The caller gets a borrowed pointer, or null for an unknown player. It must not be kept across
// frames, because Update_Leaving_Avatars may remove the record.
const StarbaseAvatarRecord* StarbaseRoomInterface::Peek_Other_Avatar(int32_t player_id) const {
  auto it = Others.find(player_id);
  return it != Others.end() ? it->second.get() : nullptr;
}

bool StarbaseRoomInterface::Is_Pending_Removal(int32_t player_id) const {
  return std::any_of(Pending.begin(), Pending.end(), [&](const PendingRemoval& p) { return p.PlayerID == player_id; });
}

// Looks through at most the first five members of the player's group record. A missing client,
// group or member entry counts as "not a member", so callers need no checks of their own.
bool StarbaseRoomInterface::Is_Group_Member(int32_t player_id) const {
  SpaceClientClass* client = Client();
  if (client == nullptr || !client->Is_Grouped()) return false;
  auto* group = Find_Delta<GroupInfoRecord>(client->Peek_Player_Record(), "GroupInfo");
  if (group == nullptr || !group->Is_Valid() || group->Members == nullptr) return false;
  for (int i = 0; i < group->Members->Get_Count() && i < 5; ++i) {
    const GroupMemberRecord* member = group->Members->Get_Element(i);
    if (member != nullptr && member->GameID != nullptr && member->GameID->Get() == player_id) return true;
  }
  return false;
}

// ---- updates from the server ----

void StarbaseRoomInterface::Avatar_Changed(int32_t player_id, float heading, const Vector3& position, int32_t flags) {
  SpaceClientClass* client = Client();
  // A player waiting in Pending gets no more updates, otherwise a late message would give a
  // leaving avatar new waypoints or add it again. The local player is skipped too, since that
  // avatar is kept apart from Others.
  if (Is_Pending_Removal(player_id) || (client != nullptr && player_id == client->Get_Player_ID())) return;
  const Matrix3x4 transform = Heading_Transform(heading, position);
  auto it = Others.find(player_id);
  if (it != Others.end() && it->second != nullptr && it->second->Avatar != nullptr) {
    Move_Other_Avatar(*it->second, transform, flags);
  } else if (client != nullptr && client->Get_Avatar_Description(player_id) != nullptr) {
    // With no description at hand nothing is added; the next update for this player tries again.
    Add_Other_Avatar(player_id, transform, flags);
  }
}

// The position is queued as a waypoint, not set, so the avatar walks to it from where it stands.
// The flags take effect at once, also for waypoints that are still waiting.
void StarbaseRoomInterface::Move_Other_Avatar(StarbaseAvatarRecord& record, const Matrix3x4& transform, int32_t flags) {
  AvatarClass* avatar = Avatar_Of(&record);
  if (avatar == nullptr) return;
  avatar->Add_Waypoint(transform);
  record.Flags = flags;
  avatar->Set_Running((flags & FLAG_RUNNING) != 0);
}

// Builds the whole record before it goes into Others: avatar, placement, tag, then the clickable
// button. Set_Name_Tag needs both Avatar and NameText filled in, which fixes the order of those
// steps.
void StarbaseRoomInterface::Add_Other_Avatar(int32_t player_id, const Matrix3x4& transform, int32_t flags) {
  SpaceClientClass* client = Client();
  AvatarClass* avatar = client != nullptr ? client->Find_Avatar(player_id) : nullptr;
  if (avatar == nullptr) return;
  LocalInterfaceSort sort(this);
  const bool was_active = Is_Active();
  // The interface is taken down while its gadgets change and brought back at the end. Both returns
  // for a missing avatar come earlier, so no path leaves it switched off.
  if (was_active) MeshInterfaceClass::Deactivate();
  auto record = std::make_unique<StarbaseAvatarRecord>();
  record->AvatarID = player_id;
  // The record stores the bare pointer, so it takes a reference of its own first.
  avatar->Add_Ref();
  record->Avatar = avatar;
  // A new avatar is put straight on its spot; only later updates make it walk.
  avatar->Set_Transform(transform);
  avatar->Set_Stored_Transform(transform);
  avatar->Show_Shadow(true);
  avatar->Enable_Update(AvatarClass::UPDATE_ON);
  if (avatar->Peek_Body() != nullptr) avatar->Peek_Body()->Set_LOD_Bias(1.0f);
  record->Flags = flags;
  avatar->Set_Running((flags & FLAG_RUNNING) != 0);
  if (View != nullptr) record->NameText = View->Create_Name_Text(false);
  Set_Name_Tag(*record);
  // The button's command number carries the player: COMMAND_PLAYER plus the player id.
  record->Gadget = Add_Room_Button(avatar, 0, COMMAND_PLAYER + uint32_t(player_id), true, true);
  // The reference is taken before the move below and stays good after it, because moving the
  // unique_ptr does not move the record itself.
  StarbaseAvatarRecord& added = *record;
  Others[player_id] = std::move(record);
  if (View != nullptr && View->Get_Room_Scene() != nullptr) {
    View->Get_Room_Scene()->Add_Render_Object(avatar);
    View->Get_Room_Scene()->Enable_Object_Lighting(avatar);
  }
  if ((flags & FLAG_TELEPORTED) != 0) avatar->Start_Teleport_Effect(TELEPORT_ARRIVING);
  Sbase_Line(SourcePlace::Current(), "(%s) Adding avatar %s in room %d", Own_Name().c_str(), Name_Of(Avatar_Of(&added)).c_str(), int(RoomType));
  if (was_active) MeshInterfaceClass::Activate();
}

// Only notes the departure; Update_Leaving_Avatars does the removal in a later frame. An id
// without a record may be queued as well, and its entry is simply thrown away there.
void StarbaseRoomInterface::Queue_Avatar_Removal(int32_t player_id, int32_t new_room) {
  Pending.push_back({player_id, 0.0f});
  // A player who goes to another room just walks the remaining waypoints; only -1 leads to the
  // teleport effect.
  if (new_room != -1) return;
  // Left the starbase: the avatar vanishes with its teleport effect.
  auto it = Others.find(player_id);
  if (AvatarClass* avatar = it != Others.end() ? Avatar_Of(it->second.get()) : nullptr) {
    avatar->Remove_Teleport_Effect();
    avatar->Start_Teleport_Effect(TELEPORT_LEAVING);
  }
}

// Ages each queued departure and removes the avatar once nothing holds it back. The frame time is
// in milliseconds, so a frame of 20 adds 0.02 to the age.
void StarbaseRoomInterface::Update_Leaving_Avatars() {
  const float elapsed = float(QF3D::Get_Frame_Time()) * 0.001f;
  for (auto it = Pending.begin(); it != Pending.end();) {
    it->Age += elapsed;
    auto found = Others.find(it->PlayerID);
    AvatarClass* avatar = found != Others.end() ? Avatar_Of(found->second.get()) : nullptr;
    if (avatar != nullptr) {
      // The time limit ends only the wait for waypoints. A running teleport effect keeps the
      // avatar whatever its age.
      const bool walking = avatar->Get_Waypoint_Count() > 0 && it->Age <= LEAVING_WALK_SECONDS;
      if (walking || avatar->Peek_Teleport_Effect() != nullptr) {
        ++it;
        continue;
      }
      // This erases the entry that "found" points to, so "found" must not be used afterwards.
      // Pending is not touched by it, which keeps "it" valid.
      Remove_Other_Avatar(it->PlayerID);
    } else if (found != Others.end()) {
      Remove_Other_Avatar(it->PlayerID);
    }
    // The loop header does not advance: erase returns the next entry here, and the waiting case
    // above steps on by itself.
    it = Pending.erase(it);
  }
}

// Takes a player out at once, with the interface down while the record's parts go. The log line
// comes before Drop_Record because it still reads the avatar's name.
void StarbaseRoomInterface::Remove_Other_Avatar(int32_t player_id) {
  auto it = Others.find(player_id);
  if (it == Others.end()) return;
  const bool was_active = Is_Active();
  if (was_active) MeshInterfaceClass::Deactivate();
  if (it->second != nullptr) {
    AvatarClass* avatar = Avatar_Of(it->second.get());
    Sbase_Line(SourcePlace::Current(), "(%s) Removing avatar %s from room %d", Own_Name().c_str(), Name_Of(avatar).c_str(), int(RoomType));
    if (avatar != nullptr) avatar->Remove_Teleport_Effect();
    Drop_Record(it->second);
  }
  Others.erase(it);
  if (was_active) MeshInterfaceClass::Activate();
}

// Empties the room without waiting for walks or effects. Entries in Pending stay, and
// Update_Leaving_Avatars discards them when it finds no record.
void StarbaseRoomInterface::Clear_Other_Avatars() {
  for (auto& [id, record] : Others) {
    const StarbaseAvatarRecord* savatar = record.get();
    FAIL_IF(!savatar);
    if (savatar == nullptr) continue;
    AvatarClass* avatar = Avatar_Of(record.get());
    Sbase_Line(SourcePlace::Current(), "(%s) Clearing avatar %s from room %d", Own_Name().c_str(), Name_Of(avatar).c_str(), int(RoomType));
    if (avatar != nullptr) {
      avatar->Clear_Waypoints();
      avatar->Stop_All_Motion();
    }
    Drop_Record(record);
  }
  // The map is emptied only after the loop, since erasing entries inside it would break the
  // iteration.
  Others.clear();
}

// ---- the avatars' frame ----

void StarbaseRoomInterface::Update_Avatars() {
  // The animation step comes first, then the position is corrected: back into the room, then onto
  // the floor. The room limit is left out while waypoints remain, so it does not interfere with a
  // walk along them.
  if (AvatarClass* avatar = Own_Avatar()) {
    avatar->Update_Animation();
    if (avatar->Get_Waypoint_Count() == 0) Keep_Avatar_In_Room();
    Snap_To_Floor(avatar);
  }
  // These characters are animated but neither kept in the room nor snapped to the floor.
  for (const auto& character : Characters)
    if (AvatarClass* avatar = Avatar_Of(character.get())) avatar->Update_Animation();
  for (const auto& [id, record] : Others) {
    if (AvatarClass* avatar = Avatar_Of(record.get())) {
      avatar->Update_Animation();
      Snap_To_Floor(avatar);
    }
  }
}

// ---- name tags ----

void StarbaseRoomInterface::Update_Name_Tags() {
  AvatarClass* own = Own_Avatar();
  OptionsClass* options = OptionsClass::Get_Instance();
  // The own tag is opt-in: without an options object it stays hidden.
  const bool show_self = options != nullptr && options->Get_Bool("Show_Self_Name");
  if (OwnAvatar != nullptr && OwnAvatar->NameText != nullptr) {
    if (show_self && own != nullptr && !own->Is_Body_Hidden()) {
      OwnAvatar->NameText->Set_Hidden(false);
      Place_Name_Tag(*OwnAvatar);
    } else {
      OwnAvatar->NameText->Set_Hidden(true);
    }
  }
  for (const auto& character : Characters)
    if (character != nullptr && character->Avatar != nullptr) Place_Name_Tag(*character);
  const float elapsed = float(QF3D::Get_Frame_Time()) * 0.001f;
  for (auto& [id, record] : Others) {
    const StarbaseAvatarRecord* savatar = record.get();
    FAIL_IF(!savatar);
    if (savatar == nullptr) continue;
    Place_Name_Tag(*record);
    if (record->SpeechMarkerTime > 0.0f) {
      record->SpeechMarkerTime -= elapsed;
      if (record->SpeechMarkerTime < 0.0f) {
        record->SpeechMarkerTime = 0.0f;
        if (record->NameText != nullptr) {
          record->NameText->Change_Text(Name_Of(Avatar_Of(record.get())).c_str(), 0);
          record->NameText->Set_Effect_Hold(false);
        }
      }
    }
    // The colour is set again only when no speech mark is running, so the chat's colour lasts as
    // long as the mark. Looking up the group on each pass lets the colour follow players who join
    // or leave it.
    if (record->SpeechMarkerTime <= 0.0f && record->NameText != nullptr) {
      const float* colour = Is_Group_Member(id) ? GROUP_TAG_COLOR : OWN_TAG_COLOR;
      record->NameText->Set_Color(Vector3(colour[0], colour[1], colour[2]));
    }
  }
}

// Carries the point above the avatar's head from the world to the screen, then sets the tag's size
// and visibility from the distance and the line of sight. Hidden tags keep their place in the
// record, so this can be called every frame.
void StarbaseRoomInterface::Place_Name_Tag(StarbaseAvatarRecord& record) {
  AvatarClass* avatar = Avatar_Of(&record);
  FontSys* tag = record.NameText;
  if (avatar == nullptr || tag == nullptr || View == nullptr) return;
  if (View->Any_Facility_Active()) {
    tag->Set_Hidden(true);
    return;
  }
  CameraClass* camera = View->Peek_Room_Camera();
  if (camera == nullptr) return;
  // Index 0 counts as "bone not found"; the avatar's own position then stands in for the bone.
  const int bone = avatar->Get_Bone_Index("ROOTTRANSFORM");
  Vector3 head = bone > 0 ? avatar->Get_Bone_Transform(bone).Get_Translation() : avatar->Get_Transform().Get_Translation();
  head.z += avatar->Get_Head_Height(true) + 1.0f;
  Vector3 screen;
  Project_To_Screen(*camera, head, screen);
  Matrix3x4 place = tag->Get_Transform();
  // A point with z of 0 or more gets no screen position: its tag is parked at 3000, far outside
  // the 640 by 480 area. Otherwise (0.25, 0.5) becomes (160, -240), with y turned over.
  if (screen.z >= 0.0f)
    place.Set_Translation(Vector3(TAG_AWAY, TAG_AWAY, 0.0f));
  else
    place.Set_Translation(Vector3(screen.x * 640.0f, screen.y * -480.0f, 0.0f));
  tag->Set_Transform(place);
  const Vector3 eye = camera->Get_Transform().Get_Translation();
  const float distance = Length(head - eye);
  // At distance 10 the quotient 2.5 is cut to 2; at 50 it is 0.5 and still shown; at 60 it is
  // about 0.42 and the tag goes. The test for 0 avoids a division by zero.
  const float scale = distance > 0.0f ? std::min(TAG_SCALE_DISTANCE / distance, TAG_MAX_SCALE) : TAG_MAX_SCALE;
  tag->Set_Glyph_Scale(scale);
  tag->Set_Effect_Hold(false);
  // The line test runs only for tags that are large enough. Effects restart only from phase 2 here
  // and only from phase 1 below, so a tag in phase 0 is left to run on.
  if (scale >= TAG_MIN_SCALE && !Is_Line_Blocked(eye, head)) {
    tag->Set_Hidden(false);
    if (tag->Get_Phase() == 2) tag->Restart_Effects(0);
  } else if (tag->Get_Phase() == 1) {
    tag->Restart_Effects(2);
  }
}

// Fills in the name but leaves the tag hidden, with its effects at 2. Place_Name_Tag shows it once
// it has a position and a clear view.
void StarbaseRoomInterface::Set_Name_Tag(StarbaseAvatarRecord& record) {
  AvatarClass* avatar = Avatar_Of(&record);
  if (avatar == nullptr) {
    Fail_If_Reported("!Avatar", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (record.NameText == nullptr) {
    Fail_If_Reported("!NameTag", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  record.NameText->Change_Text(Name_Of(avatar).c_str(), 0);
  record.NameText->Set_Hidden(true);
  record.NameText->Restart_Effects(2);
}

// Finds the speaker by name, ignoring case, and stops at the first match. Only Others is searched,
// so the local player's own chat gives no mark.
void StarbaseRoomInterface::Show_Speech_Marker(const char* name, const Vector3& color) {
  if (name == nullptr) return;
  for (auto& [id, record] : Others) {
    const StarbaseAvatarRecord* savatar = record.get();
    FAIL_IF(!savatar);
    if (savatar == nullptr) continue;
    AvatarClass* avatar = Avatar_Of(record.get());
    if (avatar == nullptr || strcasecmp(Name_Of(avatar).c_str(), name) != 0) continue;
    // Another line of chat sets the time back to its full length; times do not add up.
    record->SpeechMarkerTime = SPEECH_MARK_SECONDS;
    if (record->NameText != nullptr) {
      record->NameText->Change_Text(SPEECH_MARK, 0);
      record->NameText->Set_Color(color);
      record->NameText->Set_Effect_Hold(true);
    }
    return;
  }
}
