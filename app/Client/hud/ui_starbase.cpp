/*
 * Builds one room of a starbase as a window around a room mesh, and puts it on and off screen. The
 * installed hooks let the starbase view create such a window, and Create_Room then fits booths,
 * terminals, doors, signs and the player's ship to it once, finding places by bone name. Activate
 * puts the room, figures, lights and fog into the view. Deactivate takes them out but keeps the
 * built models for the next visit, and the destructor releases them. Room type and race pick model
 * names from small tables, while the view's room record decides which fittings appear.
 */
#include "app/Client/hud/ui_starbase.h"

#include <cstdio>
#include <cstring>

#include "app/Client/figures/avatar.h"
#include "app/Client/figures/avatar_assets.h"
#include "app/Client/figures/attached_postate.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/figures/env_map_manager.h"
#include "app/Client/world/client_object.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/starbase_info.h"
#include "app/Client/session/starbase_scene.h"
#include "app/Client/views/sbaseview.h"
#include "app/Client/views/sbaseview_hooks.h"
#include "app/Packets/pknavigation.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/models/hanim.h"

namespace {

// Room record flags: bar, tables, variant 2, variant 3, fog. Its five values carry the fog's near and
// far distances and colour as the bits of floats.
constexpr int FLAG_BAR = 4;
constexpr int FLAG_TABLES = 5;
constexpr int FLAG_VARIANT_2 = 6;
constexpr int FLAG_VARIANT_3 = 7;
constexpr int FLAG_FOG = 8;
// The booth without a person.
constexpr uint32_t BOOTH_ONLY = 9;
// The room's buttons take left presses and releases. The background rectangle takes left clicks and the
// wheel over the room, so they end there. The right button is the room's mouse-look key: a gadget that
// took its press or release would turn the event into the gadget's command, and the look keys would
// never hear of it. Nor does the background take the held and resting button states, which come with
// every frame that has no input.
constexpr uint32_t ROOM_BUTTON_EVENTS = 5;
constexpr uint32_t BACKGROUND_EVENTS = GADGET_LEFT_PRESS | GADGET_LEFT_RELEASE | GADGET_WHEEL;
constexpr int BACKGROUND_SORT_ORDER = 1000;
constexpr uint32_t BUTTON_FLAGS_PLAIN = 0;
constexpr uint32_t BUTTON_FLAGS_PRESS_AND_DISABLED = 3;
// The environment map of the starbase's rooms.
constexpr int ROOM_ENV_MAP = 100000;
// The ship's level-of-detail bias in the hangar: always its finest.
constexpr float SHIP_LOD_BIAS = 100.0f;

// A button over a part of the room model (or over something standing in the room): the room camera
// picks it, whatever interface layer the window is given.
class RoomButtonGadget : public SubObjectButtonClass {
 public:
  RoomButtonGadget(RenderObjClass* object, const LayerClass& room_layer, uint32_t button_flags)
      : SubObjectButtonClass(object, room_layer, ROOM_BUTTON_EVENTS, button_flags) {
    Set_State_Bits(GADGET_STATE_NO_FLASH, true);
  }
  void Set_Layer(const LayerClass&) override {}
};

// The ship animation n of a model ("<name>.<name>-<n>"), posed at the fraction of its length, on the
// model and each of its parts.
void Pose_Ship_Anim(RenderObjClass* model, int n, float fraction) {
  // Catches null parts met in the recursion as well as a missing model.
  if (model == nullptr) return;
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  const char* name = model->Get_Name();
  if (assets != nullptr && name != nullptr && name[0] != '\0') {
    char anim_name[160];
    // The model's name is used twice: a model "abc" with n = 1 asks for the animation "abc.abc-1".
    std::snprintf(anim_name, sizeof(anim_name), "%s.%s-%d", name, name, n);
    if (HAnimClass* anim = assets->Get_HAnim(anim_name)) {
      // Frames count from 0, so the last one is the count less one: with 31 frames, fraction 1.0
      // gives frame 30 and 0.5 gives frame 15. Manual mode holds the model on that frame instead
      // of playing on.
      model->Set_Animation(anim, float(anim->Get_Frame_Count() - 1) * fraction, RenderObjClass::ANIM_MODE_MANUAL);
      anim->Release_Ref();
    }
  }
  // The parts are visited even when this model has no animation, because each part looks one up
  // under its own name.
  for (int i = 0; i < model->Get_Num_Sub_Objects(); ++i) {
    RenderObjClass* part = model->Get_Sub_Object(i);
    Pose_Ship_Anim(part, n, fraction);
    // Get_Sub_Object returns a counted reference, so it has to be given back after the recursive
    // call or the part would leak.
    if (part != nullptr) part->Release_Ref();
  }
}

// Reads the 32 bits as a float instead of converting the number: 1065353216 (0x3F800000) gives
// 1.0, where a cast would give about 1.07 billion. The copy through memcpy keeps this within the
// aliasing rules.
float Float_Bits(int32_t value) {
  float f;
  static_assert(sizeof(f) == sizeof(value));
  std::memcpy(&f, &value, sizeof(f));
  return f;
}

using Door = StarbaseRoomInterface::DoorInfo;
// The first index is the room type, the second the door slot. The two numbers in a row are
// separate numberings, first the key used for signs and the room lookup, then the room type: the
// lounge is key 2 but room 3, the bazaar key 3 but room 2, so they must not be mixed up. A null
// bone means there is no door in that slot, while a bone with -1 is a doorway that leads nowhere
// and gets a plug.
const Door DOOR_TABLE[4][4] = {
    {{"door_forward", 1, 1, "cam_door_fd_out", "cam_door_fd_in", "To Main Deck"},
     {nullptr, -1, -1, "", "", nullptr},
     {nullptr, -1, -1, "", "", nullptr},
     {nullptr, -1, -1, "", "", nullptr}},
    {{"door_forward", -1, -1, "cam_door_fd_out", "cam_door_fd_in", "To Player Hall"},
     {"door_left", 2, 3, "cam_door_lf_out", "cam_door_lf_in", "To Lounge"},
     {"door_back", 0, 0, "cam_door_bk_out", "cam_door_bk_in", "To Hangar"},
     {"door_right", 3, 2, "cam_door_rt_out", "cam_door_rt_in", "To Bazaar"}},
    {{"door_forward", -1, -1, "", "", nullptr},
     {"door_left", 1, 1, "cam_door_lf_out", "cam_door_lf_in", "To Main Deck"},
     {"door_back", -1, -1, "", "", nullptr},
     {"door_right", -1, -1, "", "", nullptr}},
    {{"door_forward", -1, -1, "", "", nullptr},
     {"door_left", -1, -1, "", "", nullptr},
     {"door_back", -1, -1, "", "", nullptr},
     {"door_right", 1, 1, "cam_door_rt_out", "cam_door_rt_in", "To Main Deck"}},
};
// Door returns this row for indexes out of range, so callers test its bone and never need a null
// check on the row itself.
const Door NO_DOOR = {nullptr, -1, -1, "", "", nullptr};

// Folds a race number onto the four columns of the name tables: 0 to 2 keep their own, anything
// above shares column 3, and negative values fall back to 0. Race 7 gives 3, race -1 gives 0.
int Race_Column(int32_t race) { return race >= 0 && race <= 2 ? int(race) : (race > 2 ? 3 : 0); }

// Takes the pointer by reference and clears it, so releasing the same member a second time does
// nothing.
template <typename T>
void Release(T*& object) {
  if (object != nullptr) object->Release_Ref();
  object = nullptr;
}

// An object that is in no scene is left alone, so this can follow an earlier removal.
void Take_Out(RenderObjClass* object) {
  if (object != nullptr && object->Peek_Scene() != nullptr) object->Peek_Scene()->Remove_Render_Object(object);
}

// Undoes Attach_To_Bone. Decorations are detached in Deactivate and again in the destructor; the
// container test makes the second call harmless.
void Detach(RenderObjClass* object) {
  if (object != nullptr && object->Get_Container() != nullptr) object->Get_Container()->Remove_Sub_Object(object);
}

}  // namespace

// ---- avatar records ----

StarbaseAvatarRecord::~StarbaseAvatarRecord() {
  // The figure leaves its scene or container before the record gives up its reference, so nothing
  // keeps drawing it on the record's behalf.
  if (Avatar != nullptr) {
    Avatar->Remove();
    Release(Avatar);
  }
  if (NameText != nullptr) {
    NameText->Remove();
    Release(NameText);
  }
  // The record owns its button. Drop_Record takes the button off the window first and then lets
  // this destroy it.
  if (Gadget != nullptr) {
    Destroy_Gadget(Gadget);
    Gadget = nullptr;
  }
}

// ---- names ----

char StarbaseRoomInterface::Race_Letter(int32_t race) {
  // The letter starts the names of the race's shared models: race 1 gives "o_monitor" for a
  // terminal and "obar06" for a door.
  static const char letters[4] = {'t', 'o', 'k', 'n'};
  return letters[Race_Column(race)];
}

// Stem for the hangar's plug and scene animation names: race 1 gives the plug "osd01B" and the
// animation "osd01a.osd01a-1".
const char* StarbaseRoomInterface::Hangar_Prefix(int32_t race) {
  static const char* const prefixes[4] = {"tsd01", "osd01", "ksd01", "tsd07"};
  return prefixes[Race_Column(race)];
}

// Rows are room types, columns the race columns. An unknown room type gives null, which makes
// Create_Room skip the decorations altogether.
const char* StarbaseRoomInterface::Room_Base_Name(int32_t room_type, int32_t race) {
  static const char* const names[4][4] = {
      {"tsd01a", "osd01a", "ksd01a", "tsd07a"},
      {"tbar01_h", "obar01_h", "kbar01_h", "nbar01_h"},
      {"tbar01_v", "obar01_v", "kbar01_v", "nbar01_v"},
      {"tbar01", "obar01", "kbar01", "nbar01"},
  };
  if (room_type < 0 || room_type > 3) return nullptr;
  return names[room_type][Race_Column(race)];
}

// Two signs change when the destination room is variant 3: race 1 with key 3 gets "sn_const", and
// races from 3 up with key 2 get "sn_casino". Other combinations fall through to the ordinary
// table. An unknown key gives null, for which Create_Model makes nothing, so the doorway has no
// sign.
const char* StarbaseRoomInterface::Door_Sign(int32_t destination_key, int32_t race, bool destination_variant_3) {
  static const char* const signs[5] = {"sn_hangar", "sn_maindeck", "sn_npclounge", "sn_merchants", "sn_lounge"};
  if (destination_key < 0 || destination_key > 4) return nullptr;
  if (destination_variant_3) {
    if (race == 1 && destination_key == 3) return "sn_const";
    if (race >= 3 && destination_key == 2) return "sn_casino";
  }
  return signs[destination_key];
}

// Ending of the closed-door model's name after the race letter and "bar": race 0 in room type 2
// gives "tbar08_V". Create_Room does not use the first entry, as the hangar's plug name is built
// from Hangar_Prefix.
const char* StarbaseRoomInterface::Plug_Suffix(int32_t room_type) {
  static const char* const suffixes[4] = {"B", "08_H", "08_V", "08"};
  return room_type >= 0 && room_type <= 3 ? suffixes[room_type] : nullptr;
}

// A kind outside 0 to 7 gives null; Create_Model passes that on and the character is set up
// without a booth.
const char* StarbaseRoomInterface::Booth_Model(int32_t booth_kind) {
  static const char* const booths[8] = {"VB_WEAPON", "VB_SYSTEM",   "VB_CORE",     "VB_CONSUMABLE",
                                        "VB_JUNK",   "VB_COMPONENT", "VB_RESOURCE", "VB_BLACKMKT"};
  return booth_kind >= 0 && booth_kind < 8 ? booths[booth_kind] : nullptr;
}

// Activate sends this number and Deactivate the one from Leave_Trigger. For room types 0 to 3 the
// leave number is the enter number plus one, such as 37 and 38 for room 1; unknown types share 39.
int32_t StarbaseRoomInterface::Enter_Trigger(int32_t room_type) {
  static const int32_t triggers[4] = {31, 37, 35, 33};
  return room_type >= 0 && room_type <= 3 ? triggers[room_type] : 39;
}

int32_t StarbaseRoomInterface::Leave_Trigger(int32_t room_type) {
  static const int32_t triggers[4] = {32, 38, 36, 34};
  return room_type >= 0 && room_type <= 3 ? triggers[room_type] : 39;
}

// The sound tables have three columns, so races above 2 fall back to the first one here, unlike
// Race_Column, which gives them a fourth.
const char* StarbaseRoomInterface::Dock_Sound(int32_t race) {
  static const char* const s[3] = {"terren_space_ship_dock_1.wav", "ossimar_space_ship_dock_1.wav",
                                   "kaldri_space_ship_dock_1.wav"};
  return s[race >= 0 && race <= 2 ? race : 0];
}

const char* StarbaseRoomInterface::Undock_Sound(int32_t race) {
  static const char* const s[3] = {"terren_space_ship_undock_1.wav", "ossimar_space_ship_undock_1.wav",
                                   "kaldri_space_ship_undock_1.wav"};
  return s[race >= 0 && race <= 2 ? race : 0];
}

const char* StarbaseRoomInterface::Door_Open_Sound(int32_t race) {
  static const char* const s[3] = {"terren_station_door_1.wav", "ossimar_station_door_1.wav", "kaldri_station_door_1.wav"};
  return s[race >= 0 && race <= 2 ? race : 0];
}

const char* StarbaseRoomInterface::Door_Close_Sound(int32_t race) {
  static const char* const s[3] = {"terran_station_door_close", "ossimar_station_door_close", "kaldri_station_door_close"};
  return s[race >= 0 && race <= 2 ? race : 0];
}

// The returned reference points into static data and stays valid for the life of the program.
const StarbaseRoomInterface::DoorInfo& StarbaseRoomInterface::Door(int32_t room_type, int door) {
  if (room_type < 0 || room_type > 3 || door < 0 || door >= DOORS) return NO_DOOR;
  return DOOR_TABLE[room_type][door];
}

// ---- the room ----

StarbaseRoomInterface::StarbaseRoomInterface(StarbaseViewClass* view, const LayerClass& room_layer, int32_t room_type,
                                             const char* model_name)
    : MeshInterfaceClass(new UIMeshClass(model_name != nullptr ? model_name : "", 1), view, room_layer),
      RoomType(room_type),
      View(view),
      ModelName(model_name != nullptr ? model_name : "") {
  // Without a view the record and race keep their defaults; the methods below test Record before
  // they read its flags.
  if (view != nullptr) {
    Record = view->Find_Room_Record(room_type);
    Race = view->Get_Race_Index();
  }
  // Comes after the record and race are fetched, because Get_Variant reads the record's flags and
  // would otherwise answer 1.
  Lights.Set_Light_Key(Race, RoomType, Get_Variant());
  // The right button held turns the view (press and release).
  InputEvent look;
  look.Code = 2;
  Add_Key(look, COMMAND_LOOK_PRESS);
  look.Flags = INPUT_FLAG_RELEASE;
  Add_Key(look, COMMAND_LOOK_RELEASE);
}

// Takes the room down from the outside in: first whatever is shown in the view, then popup,
// buttons and figures, and last the models that hung on the room's bones.
StarbaseRoomInterface::~StarbaseRoomInterface() {
  Remove_Teleport_Ship();
  // Deactivate walks the figures, props and decorations, so it has to run before any of them is
  // released below.
  if (Is_Active()) Deactivate();
  Clear_Other_Avatars();
  Pending.clear();
  Lights.Hide_Light_Markers();
  Lights.Remove_Lights();
  if (Popup != nullptr) {
    // The popup is taken off its view before this window drops its reference, so the view is not
    // left holding it.
    if (Popup->Get_View() != nullptr) Popup->Set_View(nullptr, false);
    Release(Popup);
  }
  if (RenderObjClass* room = Peek_Room_Model()) room->Set_Animation();
  Drop_Record(OwnAvatar);
  // The button works on the ship model, so it goes before the model is taken out and released.
  if (ShipGadget != nullptr) {
    Remove_Gadget(ShipGadget);
    ShipGadget = nullptr;
  }
  if (ShipModel != nullptr) {
    Take_Out(ShipModel);
    // The hangar borrowed the player's own ship model from space: while the player still flies it, it
    // goes back into the space scene, or the ship is missing there after the starbase is left.
    // The view has let go of its client by now: the client the ship was borrowed from answers. Only a
    // starbase that is left hands the ship back; a session that ends takes its views down with it.
    SpaceClientClass* client = ShipClient;
    // True once the client's starbase view is no longer the one this window belonged to. Both
    // pointers are cast to the shared base class so that they compare as the same type.
    const bool left = client != nullptr && static_cast<ClientViewClass*>(client->Peek_Starbase_View()) != static_cast<ClientViewClass*>(View);
    ClientObjectClass* player = left ? client->Get_Player_Object() : nullptr;
    // The ship is handed back only if the player object still uses this very model. If it has
    // another one by now, the borrowed model is simply released.
    if (player != nullptr && player->Peek_Render_Obj() == ShipModel && client->Peek_Main_View() != nullptr)
      client->Peek_Main_View()->Add_Object(player);
    Release(ShipModel);
  }
  for (auto& character : Characters) Drop_Record(character);
  // Iterates by reference so that Release clears the array entries themselves. Slots without a
  // live door are null, and both helpers accept that.
  for (RenderObjClass*& model : DoorModels) {
    Detach(model);
    Release(model);
  }
  for (RenderObjClass*& model : TerminalModels) {
    Detach(model);
    Release(model);
  }
  // Holds signs, door plugs, bar, tables and the vendor booths alike, since each was attached to a
  // bone and needs the same undoing.
  for (RenderObjClass*& prop : Props) {
    Detach(prop);
    Release(prop);
  }
  for (RenderObjClass*& decoration : Decorations) {
    Detach(decoration);
    // No null test is needed here: Create_Room stores a decoration only after its model was found.
    decoration->Set_Animation();
    Release(decoration);
  }
  Props.clear();
  Decorations.clear();
}

RenderObjClass* StarbaseRoomInterface::Peek_Room_Model() const {
  return Peek_Mesh() != nullptr ? Peek_Mesh()->Peek_Render_Obj() : nullptr;
}

// Variant 3 wins when both flags are set, and a room without a record counts as variant 1.
int StarbaseRoomInterface::Get_Variant() const {
  if (Record != nullptr && Record->Flags[FLAG_VARIANT_3]) return 3;
  if (Record != nullptr && Record->Flags[FLAG_VARIANT_2]) return 2;
  return 1;
}

// Notes the name before the lookup, so Requested also lists names that produced no model. The
// caller receives its own reference and must release it or keep it in one of the lists the
// destructor empties.
RenderObjClass* StarbaseRoomInterface::Create_Model(const char* name) {
  if (name == nullptr) return nullptr;
  Requested.emplace_back(name);
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  return assets != nullptr ? assets->Create_Render_Obj(name) : nullptr;
}

void StarbaseRoomInterface::Attach_Prop(const char* model_name, const char* bone) {
  RenderObjClass* room = Peek_Room_Model();
  // The bone is checked before the model is created, so a room that lacks the bone loads nothing
  // and leaves no loose model behind.
  if (Find_Room_Bone(room, bone) < 0) return;
  RenderObjClass* prop = Create_Model(model_name);
  if (prop == nullptr) return;
  room->Attach_To_Bone(prop, bone);
  // The list keeps the creation reference; Activate and Deactivate use it to show and hide the
  // prop.
  Props.push_back(prop);
}

// A null object gives no button, which lets callers pass the result of a failed Create_Model
// straight in. With record_owned the button belongs to an avatar record, which destroys it, and
// not to the window.
GadgetClass* StarbaseRoomInterface::Add_Room_Button(RenderObjClass* object, uint32_t button_flags, uint32_t command,
                                                    bool last_group, bool record_owned) {
  if (object == nullptr) return nullptr;
  auto* button = new RoomButtonGadget(object, View != nullptr ? View->Get_Room_Layer() : Get_Layer(), button_flags);
  if (last_group) button->Set_Last_Sort_Group(true);
  InterfaceClass::Add_Gadget(button, command, true, record_owned);
  return button;
}

void StarbaseRoomInterface::Drop_Record(std::unique_ptr<StarbaseAvatarRecord>& record) {
  if (record == nullptr) return;
  // The window must let go of the button before the reset, because the record's destructor
  // destroys it and the window would be left with a dead pointer.
  if (record->Gadget != nullptr) Remove_Gadget(record->Gadget);  // not this window's: left to the record
  record.reset();
}

void StarbaseRoomInterface::Create_Own_Avatar() {
  // The record exists from here on even if the figure or the name tag is missing, so users of it
  // test those members separately.
  OwnAvatar = std::make_unique<StarbaseAvatarRecord>();
  SpaceClientClass* client = View != nullptr ? View->Peek_Space_Client() : nullptr;
  if (client != nullptr) {
    OwnAvatar->AvatarID = client->Get_Player_ID();
    if (AvatarClass* avatar = client->Find_Avatar(client->Get_Player_ID())) {
      // The figure is the client's own, not a copy. The added reference pairs with the release in
      // the record's destructor.
      avatar->Add_Ref();
      OwnAvatar->Avatar = avatar;
    }
  }
  if (View != nullptr) OwnAvatar->NameText = View->Create_Name_Text(false);
  auto* avatar = static_cast<AvatarClass*>(OwnAvatar->Avatar);
  // The tag shows the avatar's name: without either there is nothing to show.
  if (avatar == nullptr) Fail_If_Reported("!Avatar", TESS_SOURCE_NAME, __LINE__);
  if (OwnAvatar->NameText == nullptr) Fail_If_Reported("!NameTag", TESS_SOURCE_NAME, __LINE__);
  // Tested again because the reports above may return, and the lines below use both pointers.
  if (avatar == nullptr || OwnAvatar->NameText == nullptr) return;
  OwnAvatar->NameText->Change_Text(avatar->Desc.Get_Full_Name().Peek_Buffer(), 0);
  OwnAvatar->NameText->Set_Color(Vector3(OWN_TAG_COLOR[0], OWN_TAG_COLOR[1], OWN_TAG_COLOR[2]));
}

// Sets up one slot from its bone: a booth if the character is a vendor, then either that booth as
// the button or a figure with a button of its own.
void StarbaseRoomInterface::Create_Character(int slot, const StarbaseNPCClass& npc, const char* bone) {
  RenderObjClass* room = Peek_Room_Model();
  auto record = std::make_unique<StarbaseAvatarRecord>();
  record->AvatarID = int32_t(npc.NPCId);
  // The slot is encoded in the command, so slot 3 sends COMMAND_CHARACTER + 3. Terminals and doors
  // number their commands the same way.
  const uint32_t command = COMMAND_CHARACTER + uint32_t(slot);
  RenderObjClass* booth = nullptr;
  if (npc.Get_Vendor_Type() >= 0) {
    // Create_Room calls this with the switch on. It goes off just for the booth and must be back
    // on before the figure is made.
    avatar_assets::Set_Avatar_Asset_Switch(false);
    booth = Create_Model(Booth_Model(npc.Get_Vendor_Type()));
    avatar_assets::Set_Avatar_Asset_Switch(true);
    if (booth != nullptr) {
      Make_Render_Obj_Unique(booth, false);
      room->Attach_To_Bone(booth, bone);
      // The booth is released through Props, not through the record, which holds at most the
      // button on it.
      Props.push_back(booth);
    }
  }
  // If the booth model is missing, the booth is null here and the record ends up with neither
  // figure nor button.
  if (npc.Role == BOOTH_ONLY) {
    // The booth itself is the button.
    record->Gadget = Add_Room_Button(booth, BUTTON_FLAGS_PLAIN, command, false, true);
  } else {
    SpaceClientClass* client = View != nullptr ? View->Peek_Space_Client() : nullptr;
    auto* avatar = new AvatarClass(npc.AvatarDesc, true, false, client != nullptr ? client->Peek_Env_Map_Manager() : nullptr);
    // The figure is placed where the bone is, not attached to it. It enters the scene on its own
    // in Activate and leaves it in Deactivate.
    avatar->Set_Transform(room->Get_Bone_Transform(Find_Room_Bone(room, bone)));
    avatar->Set_Stored_Transform(room->Get_Bone_Transform(Find_Room_Bone(room, bone)));
    avatar->Enable_Update(AvatarClass::UPDATE_ON);
    avatar->Show_Shadow(true);
    record->Avatar = avatar;
    record->Gadget = Add_Room_Button(avatar, BUTTON_FLAGS_PLAIN, command, true, true);
  }
  Characters[slot] = std::move(record);
}

// Borrows the model of the player's ship rather than making a second one, so the changes below act
// on the very object that is flown in space.
void StarbaseRoomInterface::Create_Ship() {
  SpaceClientClass* client = View != nullptr ? View->Peek_Space_Client() : nullptr;
  ClientObjectClass* player = client != nullptr ? client->Get_Player_Object() : nullptr;
  RenderObjClass* ship = player != nullptr ? player->Peek_Render_Obj() : nullptr;
  if (ship == nullptr) {
    DEBUG_WARN("starbase", "the player's ship has no model; the hangar shows none");
    return;
  }
  // The player object keeps its own reference; this one belongs to the window and is released in
  // the destructor.
  ship->Add_Ref();
  ShipModel = ship;
  ShipClient = client;
  Make_Render_Obj_Unique(ship, false);
  Set_LOD_To_Max_Recursive(ship);
  ship->Set_LOD_Bias(SHIP_LOD_BIAS);
  ship->Set_Hidden(false);
  // Fraction 1.0 sets the last frame of animation 1 on the ship and on each part that has such an
  // animation.
  Pose_Ship_Anim(ship, 1, 1.0f);
  ShipGadget = Add_Room_Button(ship, BUTTON_FLAGS_PRESS_AND_DISABLED, COMMAND_SHIP, true, false);
}

void StarbaseRoomInterface::Create_Room() {
  if (Built) return;
  // Set before the model test, so a missing room model is reported once and not tried again at
  // each Activate.
  Built = true;
  RenderObjClass* room = Peek_Room_Model();
  if (room == nullptr) {
    DEBUG_WARN("starbase", "the room model %s is missing; the room stays empty", ModelName.c_str());
    return;
  }
  LocalInterfaceSort sort(this);
  const StarbaseInfoClass* info = View != nullptr ? View->Peek_Room_Info() : nullptr;
  char bone[32];
  char name[64];

  // The background over the whole window, behind everything; the room model keeps its detail.
  Background = new RectGadgetClass(0, 0, 640, 480, BACKGROUND_EVENTS);
  Background->Set_Last_Sort_Group(true);
  Background->Set_Sort_Order(BACKGROUND_SORT_ORDER);
  InterfaceClass::Add_Gadget(Background, COMMAND_BACKGROUND);
  MeshInterfaceClass::Add_Gadget(Background);
  room->Set_Ignore_LOD_Cost(true);

  // The popup is optional: without the hook or a view it stays null, and Activate, Set_View and
  // the destructor test for that.
  if (Get_Starbase_Room_Hooks().Create_Interaction_Popup != nullptr && View != nullptr)
    Popup = Get_Starbase_Room_Hooks().Create_Interaction_Popup(View->Get_Client());

  Create_Own_Avatar();

  // Characters by their "avatarNN" bones: vendor booths and the people standing at them. The figures'
  // parts load with the avatar-asset switch on; the booths and everything after them with it off.
  for (int slot = 0; slot < CHARACTER_SLOTS && Record != nullptr; ++slot) {
    const StarbaseNPCClass* npc = Record->Find_NPC(uint32_t(slot));
    std::snprintf(bone, sizeof(bone), "avatar%02d", slot);
    // A slot without a character or without a bone is skipped and its entry stays null, so the
    // loops over Characters must test each entry.
    if (npc == nullptr || Find_Room_Bone(room, bone) < 0) continue;
    avatar_assets::Set_Avatar_Asset_Switch(true);
    Create_Character(slot, *npc, bone);
  }
  avatar_assets::Set_Avatar_Asset_Switch(false);

  // Terminals: the race's monitor at each "terminalNN" bone that has a facility.
  for (int terminal = 0; terminal < TERMINALS; ++terminal) {
    std::snprintf(bone, sizeof(bone), "terminal%02d", terminal);
    // A missing terminal does not end the loop, and the index stays equal to the bone's number:
    // "terminal02" is entry 2 even when "terminal01" is absent.
    if (Find_Room_Bone(room, bone) < 0) continue;
    if (Record == nullptr || Record->Find_Facility(uint32_t(terminal)) == nullptr) continue;
    std::snprintf(name, sizeof(name), "%c_monitor", Race_Letter(Race));
    RenderObjClass* monitor = Create_Model(name);
    if (monitor == nullptr) continue;
    Make_Render_Obj_Unique(monitor, false);
    room->Attach_To_Bone(monitor, bone);
    TerminalModels[terminal] = monitor;
    TerminalGadgets[terminal] =
        Add_Room_Button(monitor, BUTTON_FLAGS_PRESS_AND_DISABLED, COMMAND_TERMINAL + uint32_t(terminal), true, false);
  }

  // Doors: a live door with its sign, or a closed-door plug.
  for (int door = 0; door < DOORS; ++door) {
    const DoorInfo& d = Door(RoomType, door);
    if (d.Bone == nullptr || Find_Room_Bone(room, d.Bone) < 0) continue;
    // Null both for a door that leads nowhere (key -1) and for a destination this starbase does
    // not have. Either way the doorway is closed with a plug.
    const StarbaseRoomClass* destination =
        d.DestinationKey >= 0 && info != nullptr ? info->Find_Room(Starbase_Room_Type(d.DestinationKey)) : nullptr;
    if (destination != nullptr) {
      DoorLive[door] = true;
      std::snprintf(name, sizeof(name), "%cbar06", Race_Letter(Race));
      if (RenderObjClass* model = Create_Model(name)) {
        Make_Render_Obj_Unique(model, false);
        room->Attach_To_Bone(model, d.Bone);
        DoorModels[door] = model;
        DoorGadgets[door] =
            Add_Room_Button(model, BUTTON_FLAGS_PRESS_AND_DISABLED, COMMAND_DOOR + uint32_t(door), false, false);
        // The button exists whenever the model does, so the pointer needs no test. It starts out
        // disabled.
        DoorGadgets[door]->Set_Enabled(false);
      }
      // The sign follows the variant of the room behind the door, not of this one, and hangs there
      // even if the door model itself was not found.
      Attach_Prop(Door_Sign(d.DestinationKey, Race, destination->Flags[FLAG_VARIANT_3]), d.Bone);
    } else {
      // Plug_Suffix cannot be null in the second branch: for an unknown room type Door returns a
      // row without a bone, and the loop has already moved on.
      if (RoomType == StarbaseViewClass::ROOM_HANGAR)
        std::snprintf(name, sizeof(name), "%sB", Hangar_Prefix(Race));
      else
        std::snprintf(name, sizeof(name), "%cbar%s", Race_Letter(Race), Plug_Suffix(RoomType));
      Attach_Prop(name, d.Bone);
    }
  }

  if (RoomType == StarbaseViewClass::ROOM_HANGAR) Create_Ship();

  if (Record != nullptr && Record->Flags[FLAG_BAR]) {
    std::snprintf(name, sizeof(name), "%cbar05", Race_Letter(Race));
    Attach_Prop(name, "bar");
  }
  if (Record != nullptr && Record->Flags[FLAG_TABLES]) {
    std::snprintf(name, sizeof(name), "%cbar07", Race_Letter(Race));
    // Tables must be numbered without gaps, because the first missing bone ends the loop: with
    // "table00", "table01" and "table03", the last one gets no table.
    for (int n = 0;; ++n) {
      std::snprintf(bone, sizeof(bone), "table%02d", n);
      if (Find_Room_Bone(room, bone) < 0) break;
      Attach_Prop(name, bone);
    }
  }

  if (View != nullptr) View->Load_Room_Sounds(StarbaseViewClass::Sound_Room_Of(RoomType), room, ModelName.c_str());

  // Animated decorations "<base>_<n>md" (with the variant's digit after the base), from 1 to the first
  // missing number.
  const char* base = Room_Base_Name(RoomType, Race);
  // Variant 1 adds no digit. Room type 1 for race 0 gives "tbar01_h_1md" in variant 1 and
  // "tbar01_h2_1md" in variant 2, whose animation is "tbar01_h2_1md.tbar01_h2_1an".
  const int variant = Get_Variant();
  const std::string stem = std::string(base != nullptr ? base : "") + (variant == 1 ? "" : std::to_string(variant));
  for (int n = 1; base != nullptr; ++n) {
    std::snprintf(name, sizeof(name), "%s_%dmd", stem.c_str(), n);
    RenderObjClass* decoration = Create_Model(name);
    if (View != nullptr) View->Load_Tracked_Sounds(StarbaseViewClass::Sound_Room_Of(RoomType), decoration, ModelName.c_str());
    if (decoration == nullptr) break;
    Decorations.push_back(decoration);
    char anim[160];
    std::snprintf(anim, sizeof(anim), "%s_%dmd.%s_%dan", stem.c_str(), n, stem.c_str(), n);
    QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
    // A decoration whose animation is missing is still kept and simply stands still.
    if (HAnimClass* animation = assets != nullptr ? assets->Get_HAnim(anim) : nullptr) {
      decoration->Set_Animation(animation, 0.0f, RenderObjClass::ANIM_MODE_LOOP);
      animation->Release_Ref();
    }
  }
}

// Runs at each visit, while the fittings are built once. State that a former visit may have left
// behind is therefore reset here.
void StarbaseRoomInterface::Activate() {
  // Windows made through the hook are already built; this covers one that was constructed
  // directly.
  if (!Built) Create_Room();
  LocalInterfaceSort sort(this);
  MeshInterfaceClass::Activate();
  if (Popup != nullptr && View != nullptr) Popup->Set_View(View, false);
  RenderObjClass* room = Peek_Room_Model();
  if (View == nullptr) return;
  SpaceClientClass* client = View->Peek_Space_Client();
  if (client != nullptr && client->Peek_Env_Map_Manager() != nullptr)
    client->Peek_Env_Map_Manager()->Get_Env_Map(ROOM_ENV_MAP, false);
  // Slot 1 is the room's place in the view; Deactivate empties the same slot.
  View->Put_View_RObj(1, room);
  RoomChangePending = false;
  ForwardToggle = false;
  Leaving = false;
  SelectedTerminal = SelectedCharacter = SelectedPlayer = -1;
  for (bool& open : DoorOpen) open = false;
  Clear_Move_States();
  if (View->Get_Previous_Room() == StarbaseViewClass::ROOM_NONE) {
    // From space: the arrival starts a few frames after the room is shown.
    View->Set_Camera_To_Bone("camera_3rd");
    InputSuspended = true;
    ArrivalCountdown = ARRIVAL_FRAMES;
  } else {
    // From another room: through the door that leads back there, keeping the offset from its exit.
    for (int door = 0; door < DOORS; ++door) {
      const DoorInfo& d = Door(RoomType, door);
      // Finds the door by where it leads. Coming from the lounge (room 3) into the main deck,
      // door_left matches, so the player appears at that door's entry camera. Rows without an
      // entry camera hold an empty string and are passed over.
      if (d.DestinationRoom == View->Get_Previous_Room() && d.EntryCamera[0] != '\0') {
        // The camera is cut to the avatar's own camera transform.
        if (Own_Avatar() != nullptr) Place_Avatar_At(d.EntryCamera, true, true);
        break;
      }
    }
    CameraTransition = false;
    ArrivalPlaying = false;
    CameraReturning = false;
  }
  if (RoomType == StarbaseViewClass::ROOM_HANGAR && room != nullptr) {
    char anim[64];
    const char* prefix = Hangar_Prefix(Race);
    // For race 0 this gives "tsd01a2.tsd01a2-1" with the variant 2 flag and "tsd01a.tsd01a-1"
    // without it, so a hangar with just the variant 3 flag plays the ordinary animation.
    if (Record != nullptr && Record->Flags[FLAG_VARIANT_2])
      std::snprintf(anim, sizeof(anim), "%sa2.%sa2-1", prefix, prefix);
    else
      std::snprintf(anim, sizeof(anim), "%sa.%sa-1", prefix, prefix);
    View->Play_Scene_Anim(1, room, anim, true, false);
  }
  if (client != nullptr) client->Send_UI_Trigger(Enter_Trigger(RoomType));
  StarbaseSceneClass* scene = View->Get_Room_Scene();
  for (auto& character : Characters) {
    // Booths without a person have no figure, so they need neither a place in the scene nor a
    // name.
    if (character == nullptr || character->Avatar == nullptr || scene == nullptr) continue;
    scene->Add_Render_Object(character->Avatar);
    scene->Enable_Object_Lighting(character->Avatar);
    // Deactivate releases the name texts, so they are made anew at each visit. They start hidden.
    if (character->NameText == nullptr) {
      character->NameText = View->Create_Name_Text(true);
      auto* avatar = static_cast<AvatarClass*>(character->Avatar);
      character->NameText->Change_Text(avatar->Desc.Get_Full_Name().Peek_Buffer(), 0);
      character->NameText->Set_Hidden(true);
      character->NameText->Restart_Effects(2);
    }
  }
  Lights.Create_Lights(room, scene);
  // Props stay attached between visits and are just hidden, whereas decorations are detached in
  // Deactivate and have to be attached again below.
  for (RenderObjClass* prop : Props) prop->Set_Hidden(false);
  if (room != nullptr)
    for (RenderObjClass* decoration : Decorations) room->Attach_To_Bone(decoration, "root");
  if (Record != nullptr && Record->Flags[FLAG_FOG]) {
    // The record stores the floats' raw bits in integer fields, so each one goes through
    // Float_Bits; a plain conversion would give huge distances and colours.
    const Vector3 color(Float_Bits(Record->Values[2]), Float_Bits(Record->Values[3]), Float_Bits(Record->Values[4]));
    View->Set_Room_Fog(color, Float_Bits(Record->Values[0]), Float_Bits(Record->Values[1]));
  }
}

// Reverses Activate step by step. The built models, buttons and figures keep their references, so
// the room can be shown again without another Create_Room.
void StarbaseRoomInterface::Deactivate() {
  if (View != nullptr) {
    View->Clear_Room_Fog();
    for (int slot = 0; slot < StarbaseViewClass::SCENE_ANIM_SLOTS; ++slot) View->Clear_Scene_Anim(slot);
    View->Drop_View_RObj(1);
  }
  Lights.Remove_Lights();
  for (RenderObjClass* decoration : Decorations) Detach(decoration);
  for (RenderObjClass* prop : Props) prop->Set_Hidden(true);
  Pending.clear();
  for (auto& character : Characters) {
    if (character == nullptr) continue;
    // Just leaves the scene; the record still holds the figure for the next Activate.
    if (character->Avatar != nullptr) Take_Out(character->Avatar);
    if (character->NameText != nullptr) {
      character->NameText->Remove();
      Release(character->NameText);
    }
  }
  if (OwnAvatar != nullptr) {
    if (auto* avatar = static_cast<AvatarClass*>(OwnAvatar->Avatar)) {
      // The player's figure is shared with the client, so the room's settings, shadow and teleport
      // effect are taken off it before it leaves the scene.
      avatar->Set_Idle_Accumulation(true);
      avatar->Set_Self_Driven(false);
      avatar->Show_Shadow(false);
      avatar->Remove_Teleport_Effect();
      Take_Out(avatar);
    }
    if (OwnAvatar->NameText != nullptr) OwnAvatar->NameText->Set_Hidden(true);
  }
  if (View != nullptr) {
    View->Release_Extra();
    if (SpaceClientClass* client = View->Peek_Space_Client()) client->Send_UI_Trigger(Leave_Trigger(RoomType));
  }
  Clear_Move_States();
  MeshInterfaceClass::Deactivate();
  Clear_Other_Avatars();
  SpaceClientClass* client = Client();
  if (client != nullptr && client->Peek_Chat_Panel() != nullptr) client->Peek_Chat_Panel()->Close_Child_Windows(false);
}

// The popup has to follow the window to its new view, or it would stay with the old one. It is
// passed along without being activated.
void StarbaseRoomInterface::Set_View(ViewClass* view, bool activate) {
  InterfaceClass::Set_View(view, activate);
  if (Popup != nullptr) Popup->Set_View(view, false);
}

// ---- the view's room table ----

StarbaseRoomInterface* Shown_Starbase_Room(ClientViewClass* view) {
  // The cast gives null for a null view and for any view that is not a starbase, so callers may
  // pass whatever view is current. A room window that exists but is not active also gives null.
  auto* starbase = dynamic_cast<StarbaseViewClass*>(view);
  InterfaceClass* window = starbase != nullptr ? starbase->Peek_Room_Window() : nullptr;
  return window != nullptr && window->Is_Active() ? dynamic_cast<StarbaseRoomInterface*>(window) : nullptr;
}

void Install_Starbase_Room_Hooks() {
  // Starts from a copy of the current hooks, so those not set below, such as
  // Create_Interaction_Popup, stay as they were.
  StarbaseRoomHooks hooks = Get_Starbase_Room_Hooks();
  hooks.Create_Room_Window = [](StarbaseViewClass* view, const LayerClass& layer, int32_t room_type,
                                const char* model_name) -> InterfaceClass* {
    auto* room = new StarbaseRoomInterface(view, layer, room_type, model_name);
    // Building here means the fittings are loaded before the window is first activated.
    room->Create_Room();
    return room;
  };
  // The unchecked casts in these hooks rely on the window having come from Create_Room_Window
  // above.
  hooks.Peek_Room_Mesh = [](InterfaceClass* window) {
    return static_cast<StarbaseRoomInterface*>(window)->Peek_Mesh();
  };
  // A facility screen or the talk window over the room takes the room's input while it is open.
  hooks.Facility_Changed = [](InterfaceClass* window, bool open) {
    auto* room = static_cast<StarbaseRoomInterface*>(window);
    if (open)
      room->Suspend_Room_Input();
    else
      room->Resume_Room_Input();
  };
  // The player's figure says the answer chosen in the conversation.
  hooks.Take_Answer = [](InterfaceClass* window, const char* answer) {
    static_cast<StarbaseRoomInterface*>(window)->Say_Own_Answer(answer);
  };
  hooks.Reset_Room = [](InterfaceClass* window) { static_cast<StarbaseRoomInterface*>(window)->Reset_To_Safe_Spot(); };
  Set_Starbase_Room_Hooks(hooks);
}

void Remove_Starbase_Room_Hooks() {
  // Clears the whole set, including the hooks that Install_Starbase_Room_Hooks had left in place.
  Set_Starbase_Room_Hooks(StarbaseRoomHooks{});
}
