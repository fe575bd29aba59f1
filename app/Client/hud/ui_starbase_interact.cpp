// The starbase room's interactions: the frame of an active room in its order, what lights up under the
// pointer, choosing a character, a terminal or another player, the popup's Chat and Trade, the doors
// that open for anyone near them and lead into the next room, arriving from space with the ship landing
// in the hangar and leaving by clicking the ship, and the messages that tell the server where the
// player stands and what the player is doing.

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "Qflib/random.h"
#include "app/Audio/sound_library.h"
#include "app/Client/figures/attached_postate.h"
#include "app/Client/figures/avatar.h"
#include "app/Client/hud/ui_starbase.h"
#include "app/Client/hud/ui_talkt.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/software_mouse.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/session_effects.h"
#include "app/Client/world/client_object.h"
#include "app/Client/session/starbase_info.h"
#include "app/Client/session/starbase_scene.h"
#include "app/Client/views/sbaseview.h"
#include "app/Client/views/sbaseview_hooks.h"
#include "app/Packets/pknavigation.h"
#include "app/Packets/pktime.h"
#include "app/input/input.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/math/sphere.h"
#include "engine/core/assetmgr.h"
#include "engine/models/animobj.h"
#include "engine/models/hanim.h"

namespace {

// Runs an active starbase room frame by frame and turns clicks into conversations, facility
// screens, trades, room changes and departures. Think calls the update steps in a fixed order, and
// they share the selection indexes, Status and a few transition flags. Choosing a character or
// terminal sets the selection and starts a camera glide; Update_Transitions opens the matching
// screen once the camera stands still, and Resume_Room_Input later clears the selection and glides
// back. Arrival and departure wait in the same way for the hangar animation. Messages to the
// server leave through Send_Avatar_Change and Send_Room_Change, and the avatar message stays
// silent once RoomChangePending is set.
float Length(const Vector3& v) { return v.Length(); }

constexpr int VK_RIGHT_BUTTON = 2;
// Compared with a character's Role in two ways: a role equal to it plays the booth animation, and
// roles up to and including it open a conversation.
constexpr uint32_t BOOTH_ONLY = 9;
// Index into the room record's Flags, used to pick the second set of hangar animations.
constexpr int FLAG_VARIANT_2 = 6;
constexpr int SOUND_ONCE = 2;
constexpr int8_t ACTION_TRADE_REQUEST = 20;
constexpr int32_t CHAT_SYSTEM = 13;
// Covers bits 1 to 5, so STATUS_MOVING, STATUS_TRADING, STATUS_TERMINAL and STATUS_CHARACTER count
// as busy, while the running bit (1) and STATUS_PLACED (64) do not. For example 33, a running
// player at a character, is busy, and 65 is not.
constexpr int32_t BUSY_FLAGS = 0x3e;
constexpr int SPAWN_POINTS = 5;
constexpr float DOOR_EXIT_DISTANCE = 5.0f;
// The part of the avatar's offset from the exit bone that is carried through a door into the next
// room.
constexpr float DOOR_OFFSET_SHARE = 0.9f;
constexpr float GADGET_ORDER_SECONDS = 0.5f;
constexpr float SEND_SECONDS = 0.5f;
constexpr int LEAVE_GLIDE_SECONDS = 6;
constexpr int TELEPORT_SHIP_KIND = 41;
constexpr int32_t TELEPORT_EFFECT = 782;

// The facilities: their mouse texts, icon models and the view's screen numbers.
struct Facility {
  const char* Name;
  const char* Icon;
  int32_t Screen;
};
// Indexed by a facility's FacilityType, so the order of the entries matters; FACILITY_BROWSER is
// the index of the "Intergalactic Net" entry.
const Facility FACILITIES[12] = {
    {"Refining", "ico_refinery", 5},      {"Analyze", "ico_analyze", 6},    {"Manufacturing", "ico_manufacture", 7},
    {"Jobs", "ico_jobs", 8},              {"Intergalactic Net", "ico_browser", 9}, {"Customize Ship", "ico_encyclo", -1},
    {"Training", "ico_encyclo", -1},      {"SolSec", "ico_encyclo", -1},    {"Bank", "ico_encyclo", -1},
    {"Bar", "ico_encyclo", -1},           {"Pool Table", "ico_encyclo", -1}, {"Dressing Room", "ico_encyclo", -1},
};
// The type is unsigned, so this one comparison covers the whole invalid range; a type of 12 or
// more gives null, which callers have to check.
const Facility* Facility_Of(uint32_t type) { return type < 12 ? &FACILITIES[type] : nullptr; }
constexpr uint32_t FACILITY_BROWSER = 4;

// Both bits have to be set. A gadget under the pointer but covered by another one does not count,
// and a null gadget gives false.
bool Topmost_Under_Pointer(const GadgetClass* gadget) {
  const uint32_t bits = GADGET_STATE_UNDER_MOUSE | GADGET_STATE_TOPMOST;
  return gadget != nullptr && (gadget->Get_State() & bits) == bits;
}

// Whether the room model's first animation (the hangar's landing or leaving) has played to its end; a
// model without one has nothing to wait for.
bool Room_Anim_Done(const UIMeshClass* mesh) { return mesh == nullptr || mesh->Is_Entry_At_End(0, false); }

// Plays the hangar animation once as the room model's first animation. The model shows what its
// animation list blends each frame, so the animation goes into that list (set on the model alone, it
// would be replaced by the resting pose at the next frame).
void Play_Room_Anim(UIMeshClass* mesh, const char* name) {
  if (mesh == nullptr) return;
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  // The lookup serves as an existence check, so a missing animation is reported here instead of
  // being added by name.
  HAnimClass* animation = assets != nullptr ? assets->Get_HAnim(name) : nullptr;
  if (animation == nullptr) {
    DEBUG_WARN("starbase", "the hangar animation %s is missing", name);
    return;
  }
  // Gives back the reference from the lookup; the list below is handed the name, not this pointer.
  animation->Release_Ref();
  mesh->Add_Animation(0, name, false, false, false, 0, -1);
  mesh->Update();
}

Vector3 Position_Of(RenderObjClass* model) { return model != nullptr ? model->Get_Transform().Get_Translation() : Vector3(0, 0, 0); }

// A waypoint at `at` whose x axis points at `target` (level), keeping the z axis of `frame`.
Matrix3x4 Facing(const Matrix3x4& frame, const Vector3& at, const Vector3& target) {
  const Vector3 z = frame.Get_Z_Vector();
  Vector3 x = target - at;
  // Takes out the part along z so the avatar turns without tilting. With z = (0, 0, 1) and a
  // target offset of (3, 4, 2), x becomes (3, 4, 0), then (0.6, 0.8, 0) after scaling, and y is
  // (-0.8, 0.6, 0).
  x = x - z * Vector3::Dot_Product(x, z);
  const float length = Length(x);
  Matrix3x4 out = frame;
  // A target at the same place, or straight above or below, gives no direction; the frame comes
  // back unchanged, which also avoids a division by zero.
  if (length <= 0.0f) return out;
  x = x * (1.0f / length);
  const Vector3 y = Vector3::Cross_Product(z, x);
  for (int row = 0; row < 3; ++row) {
    out[row].x = x[row];
    out[row].y = y[row];
    out[row].z = z[row];
  }
  out.Set_Translation(at);
  return out;
}


}  // namespace

// ---- helpers ----

void StarbaseRoomInterface::Sbase_Line(SourcePlace where, const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  // Text beyond 255 characters is cut off, and the line stays terminated.
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  Debug_Say("Sbase", "", where.File, where.Line, "%s\n", line);
}

// The cast is unchecked, so a record's Avatar has to be an AvatarClass or null. A null record or a
// null Avatar passes through as null, as with a booth slot that has no figure.
AvatarClass* StarbaseRoomInterface::Avatar_Of(const StarbaseAvatarRecord* record) {
  return record != nullptr ? static_cast<AvatarClass*>(record->Avatar) : nullptr;
}

AvatarClass* StarbaseRoomInterface::Own_Avatar() const { return Avatar_Of(OwnAvatar.get()); }

void StarbaseRoomInterface::Say_Own_Answer(const char* text) {
  AvatarClass* avatar = Own_Avatar();
  if (avatar == nullptr || text == nullptr || text[0] == '\0') return;
  avatar->Say_Text(text, true, false);
}

SpaceClientClass* StarbaseRoomInterface::Client() const { return View != nullptr ? View->Peek_Space_Client() : nullptr; }

// Falls back to the default picture when there is no client or no software mouse.
int StarbaseRoomInterface::Get_Cursor() const {
  SpaceClientClass* client = Client();
  return client != nullptr && client->Peek_Software_Mouse() != nullptr ? client->Peek_Software_Mouse()->Get_Cursor()
                                                                         : CURSOR_DEFAULT;
}

void StarbaseRoomInterface::Set_Cursor(int cursor) {
  SpaceClientClass* client = Client();
  if (client != nullptr && client->Peek_Software_Mouse() != nullptr) client->Peek_Software_Mouse()->Set_Cursor(cursor);
}

// Writes the "model.animation" name into the caller's buffer and returns that buffer. With prefix
// P and suffix "in" the result is "Pa.Pa-in", or "Pa2.Pa2-in" when the record's variant flag is
// set.
const char* StarbaseRoomInterface::Hangar_Anim(const char* suffix, char* out, size_t size) const {
  const char* prefix = Hangar_Prefix(Race);
  if (Record != nullptr && Record->Flags[FLAG_VARIANT_2])
    std::snprintf(out, size, "%sa2.%sa2-%s", prefix, prefix, suffix);
  else
    std::snprintf(out, size, "%sa.%sa-%s", prefix, prefix, suffix);
  return out;
}

bool StarbaseRoomInterface::In_Reach(const Vector3& own, const Vector3& other, float other_radius) const {
  // Distance between the two sphere surfaces, with overlap counted as 0. A door 15 away gives 15 -
  // 3 - 10 = 2 and is in reach; the limits between centres work out as 16 for doors, 11 for
  // terminals, 12 for persons and 106 for the ship.
  const float surface = std::max(0.0f, Length(other - own) - OWN_RADIUS - other_radius);
  return surface < REACH;
}

// ---- the frame ----

void StarbaseRoomInterface::Think() {
  // The countdown is in frames: set to 4, it starts the arrival on the fourth frame. Zero means no
  // arrival is waiting, and the test against 0 keeps it from going negative.
  if (RoomType == StarbaseViewClass::ROOM_HANGAR && ArrivalCountdown > 0 && --ArrivalCountdown == 0) Start_Arrival();
  Update_Ship();
  Update_Timers();
  if (Popup != nullptr && Popup->Is_Active()) Update_Interaction_Popup();
  Update_Movement_Input();
  Update_Highlights();
  Update_Leaving_Avatars();
  Update_Avatars();
  Push_Out_Of_Characters();
  Update_Camera();
  Update_Name_Tags();
  Update_Doors();
  MeshInterfaceClass::Think();
  Update_Transitions();
  Check_Door_Exits();
  if (View != nullptr && Get_Starbase_Facility_Hooks().Refresh_Attributes != nullptr)
    Get_Starbase_Facility_Hooks().Refresh_Attributes(View->Get_Client());
}

// ---- messages ----

void StarbaseRoomInterface::Send_Avatar_Change() {
  // Once a room change or departure is under way, no further position may be sent for the old
  // room. Callers therefore send their last status before they set this flag.
  if (RoomChangePending) return;
  SpaceClientClass* client = Client();
  AvatarClass* avatar = Own_Avatar();
  if (client != nullptr && avatar != nullptr) {
    const Matrix3x4& stored = avatar->Get_Stored_Transform();
    const Vector3 at = stored.Get_Translation();
    // The first matrix column is the avatar's x axis, so this is its heading about Z in radians;
    // an x axis of (0, 1) gives about 1.571.
    const float heading = std::atan2(stored[1].x, stored[0].x);
    // The status values leave bit 0 free, and it carries whether the avatar runs: STATUS_CHARACTER
    // while running is sent as 33.
    const int32_t flags = Status + (avatar->Is_Running() ? 1 : 0);
    StarbaseAvatarChangePacketClass change(client->Get_Player_ID(), RoomType < 0 ? -1 : RoomType, heading,
                                           StarbasePosition{at.x, at.y, at.z}, flags);
    client->Send_Packet(&change);
  }
  Refresh_Gadget_Order();
}

void StarbaseRoomInterface::Send_Room_Change(int32_t new_room, int32_t old_room) {
  SpaceClientClass* client = Client();
  if (client == nullptr) return;
  // Negative numbers all become -1, which stands for no room: arrival from space passes it as the
  // old room, and departure as the new one.
  StarbaseRoomChangePacketClass change(client->Get_Player_ID(), new_room < 0 ? -1 : new_room, old_room < 0 ? -1 : old_room);
  client->Send_Packet(&change);
  Sbase_Line(SourcePlace::Current(), "(%s) Changing room from %d to %d", Own_Name().c_str(), int(old_room), int(new_room));
}

void StarbaseRoomInterface::Set_Status(int32_t status) {
  // While a facility screen is open the player is still occupied, so a request to become free, as
  // when the trade window closes, is ignored.
  if (View != nullptr && View->Is_Facility_Open() && status == STATUS_FREE) return;
  Status = status;
  Send_Avatar_Change();
}

void StarbaseRoomInterface::Say_NPC_Text(const char* text) {
  // With no character selected the index is -1 and nothing is said; a slot without a figure also
  // stays silent.
  if (SelectedCharacter < 0 || SelectedCharacter >= CHARACTER_SLOTS) return;
  if (AvatarClass* character = Avatar_Of(Characters[SelectedCharacter].get())) character->Say_Text(text, true, false);
}

void StarbaseRoomInterface::Update_Timers() {
  const float elapsed = float(QF3D::Get_Frame_Time()) * 0.001f;
  // Handled before the early return below, so the gadget order keeps being refreshed while a
  // window is open or input is suspended.
  if (TagTimer > 0.0f) {
    TagTimer -= elapsed;
    if (TagTimer < 0.0f) {
      TagTimer = GADGET_ORDER_SECONDS;
      Refresh_Gadget_Order();
    }
  }
  if (InputSuspended || (View != nullptr && View->Any_Window_Active()) || (Popup != nullptr && Popup->Is_Active()))
    return;
  AvatarClass* avatar = Own_Avatar();
  if (avatar == nullptr) return;
  if (avatar->Get_Move_Flags() != 0) {
    // Zero has to pass this test, because it is the value that makes the first moving frame send.
    // From 0, a 30 ms frame gives -0.03, which sends and resets the timer to 0.5; the next message
    // follows 17 such frames later.
    if (SendTimer >= 0.0f) {
      SendTimer -= elapsed;
      if (SendTimer < 0.0f) {
        SendTimer = SEND_SECONDS;
        Send_Avatar_Change();
      }
    }
  } else {
    // Standing: the first frame of the next movement sends at once.
    SendTimer = 0.0f;
  }
}

// Gives the room's buttons a sort order by their distance from the own avatar, so it has to be
// repeated as the avatar or the other players move.
void StarbaseRoomInterface::Refresh_Gadget_Order() {
  AvatarClass* avatar = Own_Avatar();
  if (avatar == nullptr) return;
  const Vector3 own = avatar->Get_Stored_Transform().Get_Translation();
  auto order = [&](GadgetClass* gadget, RenderObjClass* model) {
    if (gadget == nullptr || model == nullptr) return;
    const float distance = Length(Position_Of(model) - own);
    // Keeps the order within 1 to 999 with fractions dropped: 0.4 becomes 1, 12.7 becomes 12 and
    // 5000 becomes 999.
    gadget->Set_Sort_Order(std::clamp(int(distance), 1, 999));
  };
  for (int door = 0; door < DOORS; ++door) order(DoorGadgets[door], DoorModels[door]);
  order(ShipGadget, ShipModel);
  for (int terminal = 0; terminal < TERMINALS; ++terminal) order(TerminalGadgets[terminal], TerminalModels[terminal]);
  for (const auto& character : Characters)
    if (character != nullptr && character->Gadget != nullptr)
      order(character->Gadget, static_cast<SubObjectButtonClass*>(character->Gadget)->Peek_Render_Object());
  for (const auto& [id, other] : Others)
    if (other != nullptr) order(other->Gadget, other->Avatar);
}

// ---- highlights ----

void StarbaseRoomInterface::Update_Highlights() {
  // The text is cleared first and set again below by whatever is under the pointer; without this
  // an old label would stay after the pointer moved away.
  if (View != nullptr) View->Hide_Mouse_Text();
  AvatarClass* avatar = Own_Avatar();
  auto cursor = [&](int number) {
    if (!Browser_In_Use()) Set_Cursor(number);
  };
  // Without control, during mouse look or without an avatar, the ship, terminals, characters and
  // other players all become unclickable, and the cursor is left as it is.
  if (!Has_Control() || MoveStates[MOVE_LOOK] || avatar == nullptr) {
    if (ShipGadget != nullptr) ShipGadget->Set_Enabled(false);
    for (GadgetClass* gadget : TerminalGadgets)
      if (gadget != nullptr) gadget->Set_Enabled(false);
    for (const auto& character : Characters)
      if (character != nullptr && character->Gadget != nullptr) character->Gadget->Set_Enabled(false);
    for (const auto& [id, other] : Others) {
      const StarbaseAvatarRecord* savatar = other.get();
      FAIL_IF(!savatar);
      if (savatar != nullptr && savatar->Gadget != nullptr) savatar->Gadget->Set_Enabled(false);
    }
    return;
  }
  const Vector3 own = avatar->Get_Stored_Transform().Get_Translation();
  for (int door = 0; door < DOORS; ++door) {
    // Doors get a cursor and a label but are not enabled or disabled here; the room change comes
    // from walking up to the exit bone in Check_Door_Exits.
    if (Topmost_Under_Pointer(DoorGadgets[door]) && In_Reach(own, Position_Of(DoorModels[door]), DOOR_RADIUS)) {
      cursor(CURSOR_EXIT);
      if (View != nullptr && Door(RoomType, door).Label != nullptr) View->Set_Mouse_Text(Door(RoomType, door).Label);
    }
  }
  if (ShipGadget != nullptr) {
    const bool on = Topmost_Under_Pointer(ShipGadget) && In_Reach(own, Position_Of(ShipModel), SHIP_RADIUS);
    ShipGadget->Set_Enabled(on);
    if (on) {
      cursor(CURSOR_EXIT);
      if (View != nullptr) View->Set_Mouse_Text("Exit Starbase");
    }
  }
  for (int terminal = 0; terminal < TERMINALS; ++terminal) {
    GadgetClass* gadget = TerminalGadgets[terminal];
    if (gadget == nullptr) continue;
    if (!Topmost_Under_Pointer(gadget) || !In_Reach(own, Position_Of(TerminalModels[terminal]), TERMINAL_RADIUS)) {
      gadget->Set_Enabled(false);
      continue;
    }
    // The terminal's index is also the key of its facility in the room record.
    const StarbaseFacilityClass* facility = Record != nullptr ? Record->Find_Facility(uint32_t(terminal)) : nullptr;
    FAIL_IF(!facility);
    if (facility == nullptr) {
      gadget->Set_Enabled(false);
      continue;
    }
    gadget->Set_Enabled(true);
    const Facility* kind = Facility_Of(facility->FacilityType);
    if (View != nullptr && kind != nullptr) View->Set_Mouse_Text(kind->Name);
    cursor(CURSOR_TERMINAL);
  }
  for (int slot = 0; slot < CHARACTER_SLOTS; ++slot) {
    StarbaseAvatarRecord* character = Characters[slot].get();
    if (character == nullptr || character->Gadget == nullptr) continue;
    RenderObjClass* model = static_cast<SubObjectButtonClass*>(character->Gadget)->Peek_Render_Object();
    if (!Topmost_Under_Pointer(character->Gadget) || model == nullptr || model->Is_Hidden() ||
        !In_Reach(own, Position_Of(model), PERSON_RADIUS)) {
      character->Gadget->Set_Enabled(false);
      continue;
    }
    character->Gadget->Set_Enabled(true);
    cursor(CURSOR_PERSON);
    // A slot without a figure is a booth, which gets a label because no name tag can identify it.
    if (character->Avatar == nullptr && View != nullptr) View->Set_Mouse_Text("Black Market");
  }
  for (const auto& [id, other] : Others) {
    const StarbaseAvatarRecord* savatar = other.get();
    FAIL_IF(!savatar);
    if (savatar == nullptr || other->Gadget == nullptr) continue;
    AvatarClass* figure = Avatar_Of(other.get());
    if (!Topmost_Under_Pointer(other->Gadget) || figure == nullptr ||
        !In_Reach(own, figure->Get_Stored_Transform().Get_Translation(), PERSON_RADIUS)) {
      other->Gadget->Set_Enabled(false);
      continue;
    }
    cursor(CURSOR_PERSON);
    // A player is also busy while still walking to a waypoint or while waiting to be removed, not
    // just by the flags. The person cursor shows either way, but a busy player's button stays
    // disabled.
    const bool busy = (other->Flags & BUSY_FLAGS) != 0 || figure->Get_Waypoint_Count() > 0 || Is_Pending_Removal(id);
    if (View != nullptr) View->Set_Mouse_Text(busy ? "Busy" : "");
    other->Gadget->Set_Enabled(!busy);
  }
}

// ---- selecting ----

void StarbaseRoomInterface::Select_Target(int kind, int32_t index) {
  // At most one kind of target is selected at a time, and Update_Transitions relies on that when
  // it chooses what to open.
  SelectedTerminal = SelectedCharacter = SelectedPlayer = -1;
  AvatarClass* avatar = Own_Avatar();
  if (kind == COMMAND_CHARACTER) {
    if (index >= 0 && index < CHARACTER_SLOTS && Characters[index] != nullptr) {
      SelectedCharacter = index;
      if (avatar != nullptr) avatar->Stop_All_Motion();
      Face_Character(index);
      const StarbaseNPCClass* npc = Record != nullptr ? Record->Find_NPC(uint32_t(index)) : nullptr;
      if (npc != nullptr && npc->Role == BOOTH_ONLY && View != nullptr) {
        RenderObjClass* booth = static_cast<SubObjectButtonClass*>(Characters[index]->Gadget)->Peek_Render_Object();
        View->Play_Scene_Anim(0, booth, "vb_blackmkt.vb_blackmkt-1", false, false);
        // Remembers that the booth was opened so that Resume_Room_Input can play the closing
        // animation.
        BoothOpen = true;
      }
      Status = STATUS_CHARACTER;
      Send_Avatar_Change();
    }
  } else if (kind == COMMAND_TERMINAL) {
    const StarbaseFacilityClass* facility =
        Record != nullptr && index >= 0 && index < TERMINALS ? Record->Find_Facility(uint32_t(index)) : nullptr;
    if (facility != nullptr && facility->FacilityType == FACILITY_BROWSER && Browser_In_Use()) {
      if (SpaceClientClass* client = Client())
        client->Add_Chat_Message(CHAT_SYSTEM, "Cannot activate web terminal while using the embedded browser feature");
      return;
    }
    SelectedTerminal = index;
    if (avatar != nullptr) avatar->Stop_All_Motion();
    Face_Terminal(index);
    char bone[32];
    // The bone is named after the terminal with two digits: terminal 3 uses "cam_terminal03".
    std::snprintf(bone, sizeof(bone), "cam_terminal%02d", int(index));
    if (View != nullptr) View->Set_Camera_Target_To_Bone(bone, 1, false, 0.0f);
    // The terminal's screen is not opened here; Update_Transitions does it when the camera has
    // stopped moving.
    CameraTransition = true;
    Status = STATUS_TERMINAL;
    Send_Avatar_Change();
  } else if (kind == COMMAND_PLAYER) {
    SelectedPlayer = index;
    if (Popup != nullptr) {
      if (View != nullptr) Popup->Set_View(View, false);
      Popup->Activate();
    }
  }
  if (!Browser_In_Use()) Set_Cursor(CURSOR_DEFAULT);
  if (View != nullptr) View->Hide_Mouse_Text();
}

// Turns both figures on the spot by giving each a waypoint at its own position that faces the
// other, then glides to the conversation camera. The slot is used as an index without a check, so
// the caller has to validate it.
void StarbaseRoomInterface::Face_Character(int slot) {
  AvatarClass* avatar = Own_Avatar();
  AvatarClass* character = Avatar_Of(Characters[slot].get());
  if (avatar == nullptr) return;
  if (character != nullptr) {
    const Vector3 at = character->Get_Stored_Transform().Get_Translation();
    const Vector3 own = avatar->Get_Stored_Transform().Get_Translation();
    character->Set_Waypoint(Facing(character->Get_Stored_Transform(), at, own));
    avatar->Set_Waypoint(Facing(avatar->Get_Stored_Transform(), own, at));
    Matrix3x4 camera;
    avatar->Get_Conversation_Camera(&camera, character);
    if (View != nullptr) View->Set_Camera_Target(camera, 1, true);
  }
  // Set for a booth without a figure too. No glide starts here in that case, so Update_Transitions
  // can go on to the conversation as soon as the camera is at rest.
  CameraTransition = true;
}

void StarbaseRoomInterface::Face_Terminal(int facility) {
  FAIL_IF(facility < 0 || facility >= MAX_FACILITY);
  if (facility < 0 || facility >= MAX_FACILITY) return;
  const int terminal = facility;
  AvatarClass* avatar = Own_Avatar();
  if (avatar == nullptr || TerminalGadgets[terminal] == nullptr) return;
  const Vector3 own = avatar->Get_Stored_Transform().Get_Translation();
  // The waypoint lies at the avatar's present position, so the avatar turns towards the terminal
  // without walking to it.
  avatar->Set_Waypoint(Facing(avatar->Get_Stored_Transform(), own, Position_Of(TerminalModels[terminal])));
}

// ---- the popup ----

void StarbaseRoomInterface::Update_Interaction_Popup() {
  if (View != nullptr && View->Any_Window_Active()) {
    Popup->Deactivate();
    return;
  }
  // The player is looked up again by id each frame, because the record may have been removed since
  // the popup opened.
  auto it = Others.find(SelectedPlayer);
  StarbaseAvatarRecord* player = it != Others.end() ? it->second.get() : nullptr;
  SpaceClientClass* client = Client();
  if (player == nullptr) {
    if (client != nullptr) client->Add_Chat_Message(CHAT_SYSTEM, "The player you are interacting with has left the area.");
    Popup->Deactivate();
    return;
  }
  AvatarClass* figure = Avatar_Of(player);
  if ((player->Flags & BUSY_FLAGS) != 0 || (figure != nullptr && figure->Get_Waypoint_Count() > 0)) {
    Popup->Deactivate();
    return;
  }
  const int32_t answer =
      Get_Starbase_Room_Hooks().Take_Popup_Answer != nullptr ? Get_Starbase_Room_Hooks().Take_Popup_Answer(Popup) : 0;
  // Zero means no choice yet, so the popup stays open. Answer 2 starts a chat and 3 asks for a
  // trade; other values simply close the popup.
  if (answer == 0) return;
  if (answer == 2 && client != nullptr && figure != nullptr) {
    const std::string name = figure->Desc.Get_Full_Name().Peek_Buffer();
    if (client->Peek_Chat_Panel() != nullptr) client->Peek_Chat_Panel()->Remember_Tell_Name(name.c_str());
    client->Talk_To_Target(true);
  } else if (answer == 3 && client != nullptr) {
    InterfaceClass* trade = View != nullptr ? View->Peek_Trade_Window() : nullptr;
    // No new trade is requested while a trade window is already active.
    if (trade == nullptr || !trade->Is_Active()) {
      ActionPacketClass request(client->Get_Player_ID(), ACTION_TRADE_REQUEST, player->AvatarID, 0);
      client->Send_Packet(&request);
    }
  }
  Popup->Deactivate();
  Stop_Own_Avatar();
  Clear_Move_States();
}

// ---- suspending ----

void StarbaseRoomInterface::Suspend_Room_Input() {
  ForwardToggle = false;
  // While this is set, Update_Timers sends no positions and Update_Transitions does nothing, so a
  // camera move or departure in progress is not acted on until input returns.
  InputSuspended = true;
  for (GadgetClass* gadget : TerminalGadgets)
    if (gadget != nullptr) gadget->Set_Enabled(false);
  for (const auto& character : Characters)
    if (character != nullptr && character->Gadget != nullptr) character->Gadget->Set_Enabled(false);
  if (!Browser_In_Use()) Set_Cursor(CURSOR_DEFAULT);
  if (View != nullptr) View->Hide_Mouse_Text();
}

void StarbaseRoomInterface::Resume_Room_Input() {
  // Makes a repeated call harmless: without it the camera would be sent gliding again and a free
  // status sent for a room that was never suspended.
  if (!InputSuspended) return;
  InputSuspended = false;
  CameraTransition = true;
  CameraReturning = true;
  AvatarClass* avatar = Own_Avatar();
  if (avatar != nullptr && View != nullptr) {
    Matrix3x4 camera;
    avatar->Get_Camera_Transform(&camera);
    View->Set_Camera_Target(camera, 1, true);
  }
  // Has to come before the selection is cleared below, because the selected slot is how the open
  // booth is found.
  if (BoothOpen && SelectedCharacter >= 0 && View != nullptr && Characters[SelectedCharacter] != nullptr &&
      Characters[SelectedCharacter]->Gadget != nullptr) {
    RenderObjClass* booth = static_cast<SubObjectButtonClass*>(Characters[SelectedCharacter]->Gadget)->Peek_Render_Object();
    View->Play_Scene_Anim(0, booth, "vb_blackmkt.vb_blackmkt-2", false, false);
    BoothOpen = false;
  }
  // Cleared before the returning camera stops. If the selection were kept, Update_Transitions
  // would take the end of this glide for an arrival at the target and open the same screen again.
  SelectedTerminal = SelectedCharacter = SelectedPlayer = -1;
  ForwardToggle = false;
  for (GadgetClass* gadget : TerminalGadgets)
    if (gadget != nullptr) gadget->Set_Enabled(true);
  for (const auto& character : Characters)
    if (character != nullptr && character->Gadget != nullptr) character->Gadget->Set_Enabled(true);
  // If a facility screen is still open, the current status is kept and nothing is sent.
  if (View == nullptr || !View->Is_Facility_Open()) {
    Status = STATUS_FREE;
    Send_Avatar_Change();
  }
  Stop_Own_Avatar();
  Clear_Move_States();
}

// ---- placing the avatar ----

void StarbaseRoomInterface::Place_Avatar_At(const char* bone, bool camera_cut, bool with_door_offset) {
  AvatarClass* avatar = Own_Avatar();
  if (avatar == nullptr || View == nullptr) return;
  // The avatar is taken out of whatever scene it is in before it joins this view's room scene.
  avatar->Remove();
  if (StarbaseSceneClass* scene = View->Get_Room_Scene()) {
    scene->Add_Render_Object(avatar);
    scene->Enable_Object_Lighting(avatar);
  }
  View->Place_At_Bone(avatar, bone, with_door_offset);
  // Messages, reach tests and door checks read the stored transform, so it has to follow the new
  // placement at once.
  avatar->Set_Stored_Transform(avatar->Get_Transform());
  Matrix3x4 camera;
  avatar->Get_Camera_Transform(&camera);
  if (camera_cut)
    View->Set_Camera_Transform(camera);
  else
    View->Set_Camera_Target(camera, 1, true);
  avatar->Enable_Update(AvatarClass::UPDATE_ON);
  avatar->Set_Idle_Accumulation(false);
  avatar->Set_Self_Driven(true);
  avatar->Show_Shadow(true);
  if (avatar->Peek_Body() != nullptr) avatar->Peek_Body()->Set_LOD_Bias(100.0f);
  avatar->Stop_All_Motion();
  Snap_To_Floor(avatar);
  avatar->Stop_All_Motion();
  Clear_Move_States();
  // Read from the button itself, so a right button already held when the avatar is placed
  // continues the mouse look without a new press.
  MoveStates[MOVE_LOOK] = Input_Is_Key_Down(VK_RIGHT_BUTTON);
  uint8_t keys[4] = {};
  // The keys held when the last door was passed, kept by the view so the avatar goes on walking in
  // the new room. The order forward, backward, left, right has to match Check_Door_Exits.
  View->Get_Bytes(keys);
  MoveStates[MOVE_FORWARD] = keys[0] != 0;
  MoveStates[MOVE_BACKWARD] = keys[1] != 0;
  MoveStates[MOVE_TURN_LEFT] = keys[2] != 0;
  MoveStates[MOVE_TURN_RIGHT] = keys[3] != 0;
  // Taken after the floor snap, so that a collision reset returns the avatar to this placement and
  // not to a spot from before it.
  LastSafePosition = avatar->Get_Stored_Transform().Get_Translation();
  // Placement without a door offset is a spawn and is reported as STATUS_PLACED without condition.
  // Coming through a door makes the player free and is reported unless a facility screen is open.
  if (!with_door_offset) {
    Status = STATUS_PLACED;
    Send_Avatar_Change();
  } else {
    Status = STATUS_FREE;
    if (!View->Is_Facility_Open()) Send_Avatar_Change();
  }
  SendTimer = 0.0f;
}

// ---- doors ----

void StarbaseRoomInterface::Update_Doors() {
  if (View == nullptr) return;
  AvatarClass* avatar = Own_Avatar();
  for (int door = 0; door < DOORS; ++door) {
    if (DoorGadgets[door] == nullptr || DoorModels[door] == nullptr) continue;
    const Vector3 at = Position_Of(DoorModels[door]);
    bool wanted = avatar != nullptr && In_Reach(avatar->Get_Stored_Transform().Get_Translation(), at, DOOR_RADIUS);
    for (const auto& [id, other] : Others) {
      AvatarClass* figure = Avatar_Of(other.get());
      if (!wanted && figure != nullptr) wanted = In_Reach(figure->Get_Stored_Transform().Get_Translation(), at, DOOR_RADIUS);
    }
    // Doors use scene animation slots 2 to 5, apart from slot 0, which the booth uses.
    const int slot = door + 2;
    // A door in motion is left to finish. DoorOpen is unchanged in that case, so a change of mind
    // during the movement is picked up in a later frame.
    if (wanted == DoorOpen[door] || !View->Is_Scene_Anim_Done(slot)) continue;
    char anim[64];
    const char letter = Race_Letter(Race);
    std::snprintf(anim, sizeof(anim), "%cbar06.%cbar06-1", letter, letter);
    // One animation serves both directions; the last argument is true for closing.
    View->Play_Scene_Anim(slot, DoorModels[door], anim, false, !wanted);
    SoundLibraryClass::Play_Sound(wanted ? Door_Open_Sound(Race) : Door_Close_Sound(Race), SOUND_ONCE);
    DoorOpen[door] = wanted;
  }
}

// Starts the change to the next room when the avatar comes within 5 units of a door's exit bone.
// RoomChangePending keeps it from starting again in the following frames.
void StarbaseRoomInterface::Check_Door_Exits() {
  AvatarClass* avatar = Own_Avatar();
  RenderObjClass* room = Peek_Room_Model();
  const StarbaseInfoClass* info = View != nullptr ? View->Peek_Room_Info() : nullptr;
  if (avatar == nullptr || room == nullptr || info == nullptr || RoomChangePending) return;
  for (int door = 0; door < DOORS; ++door) {
    const DoorInfo& d = Door(RoomType, door);
    if (d.DestinationKey < 0 || d.ExitCamera[0] == '\0') continue;
    // A door whose destination is not among this starbase's rooms never triggers.
    if (info->Find_Room(Starbase_Room_Type(d.DestinationKey)) == nullptr) continue;
    const int bone = Find_Room_Bone(room, d.ExitCamera);
    if (bone < 0) continue;
    const Vector3 exit = room->Get_Bone_Transform(bone).Get_Translation();
    const Vector3 own = avatar->Get_Stored_Transform().Get_Translation();
    const float dx = own.x - exit.x, dy = own.y - exit.y;
    // Measured in x and y alone, so the height of the camera bone above the floor does not matter.
    if (std::sqrt(dx * dx + dy * dy) >= DOOR_EXIT_DISTANCE) continue;
    Status = STATUS_MOVING;
    // Has to be sent before RoomChangePending is set below, since that flag silences
    // Send_Avatar_Change.
    Send_Avatar_Change();
    Send_Room_Change(d.DestinationRoom, RoomType);
    // Saved before Clear_Move_States wipes them, for the next room to pick up in Place_Avatar_At.
    const uint8_t keys[4] = {uint8_t(MoveStates[MOVE_FORWARD]), uint8_t(MoveStates[MOVE_BACKWARD]),
                             uint8_t(MoveStates[MOVE_TURN_LEFT]), uint8_t(MoveStates[MOVE_TURN_RIGHT])};
    View->Set_Bytes(keys);
    View->Request_Room(d.DestinationRoom);
    avatar->Stop_All_Motion();
    Clear_Move_States();
    RoomChangePending = true;
    // Keeps the avatar's sideways place in the doorway for the next room: standing 4 and -2 from
    // the bone stores (3.6, -1.8, 0).
    View->Set_Bone_Offset(Vector3(dx * DOOR_OFFSET_SHARE, dy * DOOR_OFFSET_SHARE, 0.0f));
    return;
  }
}

// ---- arrival, transitions, departure ----

void StarbaseRoomInterface::Update_Ship() {
  RenderObjClass* room = Peek_Room_Model();
  if (ShipModel == nullptr || room == nullptr) return;
  const int bone = Find_Room_Bone(room, "ship");
  if (bone >= 0) ShipModel->Set_Transform(room->Get_Bone_Transform(bone));
}

// Puts the ship into the room scene and starts the landing, or the teleport animation for a
// rescue. The avatar appears later, when Update_Transitions finds the animation finished.
void StarbaseRoomInterface::Start_Arrival() {
  RenderObjClass* room = Peek_Room_Model();
  SpaceClientClass* client = Client();
  if (ShipModel != nullptr && room != nullptr && View != nullptr && View->Get_Room_Scene() != nullptr) {
    // Positions the ship before it joins the scene, so it does not show at an old place.
    Update_Ship();
    ShipModel->Remove();
    View->Get_Room_Scene()->Add_Render_Object(ShipModel);
    View->Get_Room_Scene()->Enable_Object_Lighting(ShipModel);
  }
  char anim[64];
  const bool teleport = client != nullptr && client->Get_Rescue_Arrival();
  Hangar_Anim(teleport ? "tele" : "in", anim, sizeof(anim));
  if (teleport) Start_Teleport_Ship();
  SoundLibraryClass::Play_Sound(Dock_Sound(Race), SOUND_ONCE);
  if (room != nullptr) Play_Room_Anim(Peek_Mesh(), anim);
  // Update_Transitions returns early while input is suspended, so this has to be lifted for the
  // arrival to be able to finish.
  InputSuspended = false;
  ArrivalPlaying = true;
  // The rescue flag is used up by this arrival; left set, the next docking would play the teleport
  // again.
  if (client != nullptr) client->Set_Rescue_Arrival(false);
}

void StarbaseRoomInterface::Update_Transitions() {
  if (InputSuspended || View == nullptr) return;
  if (RoomType == StarbaseViewClass::ROOM_HANGAR && ArrivalPlaying) {
    // A room without a mesh counts as finished, so the arrival then completes at once.
    if (Room_Anim_Done(Peek_Mesh())) {
      char bone[16];
      std::snprintf(bone, sizeof(bone), "Spawn%02d", ProgramRandom.Get_Range(0, SPAWN_POINTS - 1));
      // Sent before the placement, which sends a position, so the server hears of the room before
      // it gets a place in it.
      Send_Room_Change(RoomType, -1);
      Place_Avatar_At(bone, false, false);
      if (AvatarClass* avatar = Own_Avatar()) avatar->Start_Teleport_Effect(2);
      ArrivalPlaying = false;
      CameraTransition = true;
      CameraReturning = true;
    } else {
      // Repeated each frame of the landing to hold the camera on the bone.
      View->Set_Camera_To_Bone("camera_3rd");
    }
  }
  // The end of a glide is handled once, and the selection tells what it was for: a character opens
  // the conversation, a terminal its screen, and no selection, as after a return or an arrival,
  // opens nothing.
  if (CameraTransition && !View->Is_Camera_Moving()) {
    CameraTransition = false;
    const StarbaseNPCClass* npc =
        SelectedCharacter >= 0 && Record != nullptr ? Record->Find_NPC(uint32_t(SelectedCharacter)) : nullptr;
    if (npc != nullptr && npc->Role <= BOOTH_ONLY) {
      View->Open_Facility(StarbaseViewClass::FACILITY_CONVERSATION, int32_t(npc->NPCId));
      // The conversation window names the character spoken to.
      if (auto* talk = dynamic_cast<TalkTreeInterface*>(View->Peek_Conversation()))
        talk->Set_NPC_Name(npc->AvatarDesc.Get_Full_Name().Peek_Buffer());
    } else if (SelectedTerminal >= 0) {
      const StarbaseFacilityClass* facility = Record != nullptr ? Record->Find_Facility(uint32_t(SelectedTerminal)) : nullptr;
      const Facility* kind = facility != nullptr ? Facility_Of(facility->FacilityType) : nullptr;
      FAIL_IF(!kind);
      if (kind != nullptr) View->Open_Facility(kind->Screen, 0);
    }
  }
  AvatarClass* avatar = Own_Avatar();
  // Leaving is requested when the avatar has no waypoint left and the take-off animation has
  // ended, and clearing the flag makes it a single request.
  if (WaitingForDeparture && avatar != nullptr && avatar->Get_Waypoint_Count() == 0 &&
      Room_Anim_Done(Peek_Mesh())) {
    View->Request_Leave();
    WaitingForDeparture = false;
  }
}

// Begins the departure after a click on the ship: camera glide, take-off animation, sound and
// messages. The view is not left here; Update_Transitions does that when the animation is over.
void StarbaseRoomInterface::Leave_Starbase() {
  AvatarClass* avatar = Own_Avatar();
  if (avatar == nullptr || avatar->Get_Waypoint_Count() > 0 || View == nullptr) return;
  if (!Browser_In_Use()) Set_Cursor(CURSOR_DEFAULT);
  View->Hide_Mouse_Text();
  View->Set_Camera_Target_To_Bone("camera_leave", LEAVE_GLIDE_SECONDS, false, 0.0f);
  RenderObjClass* room = Peek_Room_Model();
  char anim[64];
  Hangar_Anim("out", anim, sizeof(anim));
  if (room != nullptr && Peek_Mesh() != nullptr) {
    // Room_Anim_Done looks at entry 0, so the old entries have to go for the take-off to become
    // that entry.
    Peek_Mesh()->Clear_Animations();
    Play_Room_Anim(Peek_Mesh(), anim);
  }
  SoundLibraryClass::Play_Sound(Undock_Sound(Race), SOUND_ONCE);
  avatar->Start_Teleport_Effect(3);
  Status = STATUS_MOVING;
  // As with doors, the last status has to go out before RoomChangePending blocks it.
  Send_Avatar_Change();
  Send_Room_Change(-1, RoomType);
  RoomChangePending = true;
  CameraTransition = true;
  WaitingForDeparture = true;
  Leaving = true;
  avatar->Stop_All_Motion();
  Clear_Move_States();
  const uint8_t none[4] = {};
  // Clears the stored keys so that the next placement does not begin with the avatar walking.
  View->Set_Bytes(none);
}

// ---- the teleport ship of a rescue arrival ----

void StarbaseRoomInterface::Start_Teleport_Ship() {
  SpaceClientClass* client = Client();
  RenderObjClass* room = Peek_Room_Model();
  if (client == nullptr || room == nullptr || ShipModel == nullptr) return;
  Remove_Teleport_Ship();
  // A stand-in object at the room's "ship" bone that carries the ship model and the effect.
  auto* ship = new ClientObjectClass(client->Get_Object_Session(), TELEPORT_SHIP_KIND, client->Next_Proximity_ID());
  ship->Set_Positional_State(std::make_unique<AttachedPositionalStateClass>(room, nullptr, "ship"));
  ship->Set_Render_Obj(ShipModel, 0, 1.0f);
  SphereClass sphere;
  ShipModel->Get_Local_Bounding_Sphere(sphere);
  // The scale is the radius of the ship model's bounding sphere, so it follows the size of the
  // ship.
  ship->Set_Scale(sphere.Radius);
  // Added to the client before the effect is created, since the effect refers to the ship by its
  // game id.
  client->Add_Object(ship);
  TeleportShip = ship;
  TeleportClient = client;
  EffectObjectClass* effect = Create_Object_Effect(*client, TELEPORT_EFFECT, client->Next_Proximity_ID(),
                                                   ship->Get_Game_ID(), client->Get_Current_Time());
  FAIL_IF(!effect);
  if (effect != nullptr && View != nullptr) client->Add_Effect(effect, View->Get_Room_Scene(), View->Peek_Room_Camera());
}

void StarbaseRoomInterface::Remove_Teleport_Ship() {
  if (TeleportShip == nullptr) return;
  // The client the ship was added to (while the client itself goes away, the view no longer leads to
  // it, but its object table still holds the ship).
  SpaceClientClass* client = TeleportClient;
  const int32_t id = TeleportShip->Get_Game_ID();
  ClientObjectClass* removed = client != nullptr ? client->Remove_Object(id) : nullptr;
  if (removed != nullptr && removed != TeleportShip) client->Add_Object(removed);  // not ours: put back
  // The object is deleted just when the table handed back this very pointer; a null result means
  // the client no longer held it, and then it is not the room's to delete.
  if (removed == TeleportShip) delete TeleportShip;
  TeleportShip = nullptr;
  TeleportClient = nullptr;
}
