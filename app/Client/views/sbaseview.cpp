/*
 * Runs the view of a starbase visit: it shows one room at a time, opens a facility window over it,
 * glides the camera and draws the frame. Other code mostly leaves requests in RequestedRoom,
 * CloseRequested and LeaveRequested, and Think carries them out; Render advances the camera and
 * the scene animations, then draws the room or terminal scene with the interface above it. Windows
 * and sounds come from hook tables whose entries may be null. The view holds counted references in
 * raw pointers, and Init has to run before a room or facility opens, because their windows are
 * built on its layers.
 */
#include "app/Client/views/sbaseview.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <utility>

#include "Qflib/refcount.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/starbase_info.h"
#include "app/Client/session/starbase_scene.h"
#include "app/Client/views/mainview.h"
#include "app/Client/views/sbaseview_hooks.h"
#include "app/Client/views/starbase_lights.h"
#include "app/Client/figures/avatar.h"
#include "app/Packets/pkstarbase.h"
#include "app/Packets/pktime.h"
#include "app/Audio/sound_library.h"
#include "app/Client/interface/dialog_box.h"
#include "Qflib/fastalloc.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/light.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/device/draw2d.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/texture.h"
#include "engine/models/hanim.h"
#include "engine/models/predlod.h"

namespace {

constexpr const char* FONT_FILE = "fa_sbase.ini";
// Room records: the flag bytes of the bar, the tables, variants 2 and 3 and fog; the values are the fog's
// near and far distances and its colour, each carried as the bits of a float.
constexpr int FLAG_VARIANT_2 = 6;
constexpr int FLAG_VARIANT_3 = 7;
// Starbase request action: talk to a character.
constexpr uint8_t STARBASE_TALK = 4;
// The group invitation's dialog and the actions of its two answers; a facility opened over the
// player trade window ends the trade.
constexpr const char* GROUP_INVITE_DIALOG = "GROUP_INVITE";
constexpr int8_t ACTION_GROUP_ACCEPT = 12;
constexpr int8_t ACTION_GROUP_DECLINE = 13;
constexpr int8_t ACTION_TRADE_CANCEL = 22;
// The share of the polygon budget the room may spend.
constexpr float ROOM_BUDGET_SHARE = 0.67f;
constexpr uint32_t OVERLAY_WHITE = 0xFFFFFFFFu;

double Megabytes(double bytes) { return bytes / (1024.0 * 1024.0); }

// The attribute makes the compiler check the arguments against the format: the format is parameter
// 2 and the values start at parameter 3.
void Append_Format(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append_Format(std::string& out, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had, so the count is capped at what
  // fits: a 600-character result appends 511 characters. A negative return, an encoding error,
  // appends nothing.
  if (n > 0) out.append(line, size_t(std::min(n, int(sizeof(line)) - 1)));
}

// Rows are room types and columns are race indices 0 to 2, with the last column shared by the
// races above 2. Get_Room_Model_Name may add a variant digit to these names.
const char* const ROOM_BASE_NAMES[StarbaseViewClass::ROOM_TYPES][4] = {
    {"tsd01a", "osd01a", "ksd01a", "tsd07a"},
    {"tbar01_h", "obar01_h", "kbar01_h", "nbar01_h"},
    {"tbar01_v", "obar01_v", "kbar01_v", "nbar01_v"},
    {"tbar01", "obar01", "kbar01", "nbar01"},
};

template <typename T>
void Release(T*& object) {
  // Gives up one reference and clears the pointer, so a second call on the same member does
  // nothing. Shutdown and the destructor both rely on that, since they go over many of the same
  // members.
  if (object != nullptr) object->Release_Ref();
  object = nullptr;
}

// A window the view owns is taken from the view before its reference goes.
void Release_Owned(InterfaceClass*& window) {
  if (window == nullptr) return;
  if (window->Get_View() != nullptr) window->Set_View(nullptr, false);
  window->Release_Ref();
  window = nullptr;
}

void Take_Out_Of_Scene(RenderObjClass* object) {
  // Asks the object for its scene instead of assuming one, as a light or model may have been put
  // in a scene elsewhere or in none at all.
  if (object != nullptr && object->Peek_Scene() != nullptr) object->Peek_Scene()->Remove_Render_Object(object);
}

CameraClass* Make_Camera(const Vector3& position, float hfov, float znear, float zfar) {
  auto* camera = new CameraClass();
  Matrix3x4 place;
  place.Set_Translation(position);
  camera->Set_Transform(place);
  const float aspect = 4.0f / 3.0f;
  // The view plane is given as tangents of the half angles. The room camera's 1.134464 radians
  // give a half width of about 0.637 and, at 4:3, a half height of about 0.478.
  const float half_width = std::tan(hfov * 0.5f);
  const float half_height = half_width / aspect;
  camera->Set_View_Plane(Vector2(-half_width, -half_height), Vector2(half_width, half_height));
  camera->Set_Clip_Planes(znear, zfar);
  return camera;
}

void Deactivate(InterfaceClass* window) {
  if (window != nullptr && window->Is_Active()) window->Deactivate();
}

}  // namespace

StarbaseViewClass::StarbaseViewClass(void* task, int32_t sound_argument) : SessionStarbaseView(task, VIEW_MODE) {
  // The sound object is an opaque pointer made and deleted through the hooks. Without a Create
  // hook it stays null, and the sound calls in this class test for that.
  if (Get_Starbase_Sound_Hooks().Create != nullptr) StarbaseSound = Get_Starbase_Sound_Hooks().Create(sound_argument);
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(FONT_FILE);
}

// After a Shutdown most of these members are already null and their releases do nothing; a view
// destroyed without one still gives back its windows and lights here. The font file loaded by the
// constructor is released here and not in Shutdown, so the two stay paired.
StarbaseViewClass::~StarbaseViewClass() {
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(FONT_FILE);
  RoomInfo.reset();
  for (LightClass*& light : Lights) Release(light);
  for (InterfaceClass*& window : RoomWindows) Release_Owned(window);
  Release_Facility_Windows();
  Release(RoomWindow);
  Release(Facility);
  Release_Owned(TradeWindow);
  if (StarbaseSound != nullptr && Get_Starbase_Sound_Hooks().Delete != nullptr) Get_Starbase_Sound_Hooks().Delete(StarbaseSound);
  StarbaseSound = nullptr;
}

// An unchecked cast: the client given to this view must be a SpaceClientClass or null. Callers
// test for null.
SpaceClientClass* StarbaseViewClass::Peek_Space_Client() const { return static_cast<SpaceClientClass*>(Get_Client()); }

uint32_t StarbaseViewClass::Now() const {
  SpaceClientClass* client = Peek_Space_Client();
  return client != nullptr ? client->Get_Current_Time() : QF3D::Get_Sync_Time();
}

bool StarbaseViewClass::Init() {
  // The base result is kept and returned at the end; the set-up below runs whether or not the base
  // succeeded.
  const bool result = ClientViewClass::Init();
  SceneSettings = std::make_unique<SceneSettingsClass>();
  RoomScene = new StarbaseSceneClass();
  RoomScene->Set_Ambient_Light(Vector3(0.5f, 0.5f, 0.5f));
  RoomCamera = Make_Camera(Vector3(0.0f, 0.0f, 100.0f), 1.134464f, 1.0f, 2000.0f);
  TerminalScene = new SceneClass();
  TerminalScene->Set_Ambient_Light(Vector3(1.0f, 1.0f, 1.0f));
  TerminalCamera = Make_Camera(Vector3(0.0f, 0.0f, 640.0f), 0.7853982f, 1.0f, 10000.0f);
  // The layers are made from the scenes and cameras, so those have to exist first. Open_Facility
  // and Set_Room dereference the layers without a test.
  InterfaceLayer = std::make_unique<LayerClass>(Get_Interface_Scene(), Get_Interface_Camera(), false, false);
  RoomLayer = std::make_unique<LayerClass>(RoomScene, RoomCamera, false, false);
  MouseText = new FontSys("MouseText_SBASE", nullptr, "");
  MouseText->Set_Hidden(true);
  if (Get_Interface_Scene() != nullptr) {
    // The text follows the mouse over every window: it belongs to the scene's front list.
    LocalInterfaceSort front(Get_Interface_Scene(), true);
    Get_Interface_Scene()->Add_Render_Object(MouseText);
  }
  if (Get_Starbase_Facility_Hooks().Create_Trade_Window != nullptr)
    TradeWindow = Get_Starbase_Facility_Hooks().Create_Trade_Window(this, Get_Client());
  if (TradeWindow != nullptr) TradeWindow->Set_View(this, false);
  // The lights start black and outside any scene, so they add nothing until they are given colours
  // and placed.
  for (LightClass*& light : Lights) {
    light = new LightClass(LightClass::DIRECTIONAL);
    light->Set_Ambient(Vector3(0, 0, 0));
    light->Set_Diffuse(Vector3(0, 0, 0));
    light->Set_Specular(Vector3(0, 0, 0));
  }
  return result;
}

void StarbaseViewClass::Shutdown() {
  ClientViewClass::Shutdown();
  // Windows are deactivated while the view, its scenes and its layers still exist, before their
  // references go.
  for (InterfaceClass* window : RoomWindows) Deactivate(window);
  // RoomWindow is a second reference to one of RoomWindows, taken by Set_Room. It is dropped on
  // its own, and the loop below then gives up the reference from the window's creation.
  Release(RoomWindow);
  for (InterfaceClass*& window : RoomWindows) Release_Owned(window);
  Release(RoomWindow);
  // RoomWindow is null by now, so Close_Facility skips the Facility_Changed hook and does not call
  // into a room window that has been released.
  Close_Facility();
  Release_Extra();
  SceneSettings.reset();
  for (LightClass*& light : Lights) {
    Take_Out_Of_Scene(light);
    Release(light);
  }
  // Models leave their scenes here, ahead of the release of the scenes further down.
  for (int slot = 0; slot < VIEW_SLOTS; ++slot) Remove_View_RObj(slot);
  for (int slot = 0; slot < SCENE_ANIM_SLOTS; ++slot) Clear_Scene_Anim(slot);
  Deactivate(TradeWindow);
  Release_Owned(TradeWindow);
  Take_Out_Of_Scene(MouseText);
  Release(MouseText);
  if (RoomScene != nullptr) RoomScene->Remove_All_Render_Objects();
  Release(RoomScene);
  Release(RoomCamera);
  Release(TerminalScene);
  Release(TerminalCamera);
  // The layers go last, after the room and facility windows that were built on them.
  InterfaceLayer.reset();
  RoomLayer.reset();
}

// ---- view models ----

SceneClass* StarbaseViewClass::Scene_Of_Slot(int slot) const {
  // Slot 0 belongs to the interface, slot 1 to the room model and slot 2 to the terminal. For
  // another slot there is no scene, and Set_View_RObj then holds the model without adding it
  // anywhere.
  switch (slot) {
    case 0:
      return const_cast<StarbaseViewClass*>(this)->Get_Interface_Scene();
    case 1:
      return RoomScene;
    case 2:
      return TerminalScene;
    default:
      return nullptr;
  }
}

bool StarbaseViewClass::Set_View_RObj(int slot, const char* model_name) {
  if (slot < 0 || slot >= VIEW_SLOTS) return false;
  // The old model goes before the new one is looked up, so a failed load leaves the slot empty and
  // not showing the previous model.
  Remove_View_RObj(slot);
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  RenderObjClass* model = assets != nullptr && model_name != nullptr ? assets->Create_Render_Obj(model_name) : nullptr;
  if (model == nullptr) {
    char what[32];
    std::snprintf(what, sizeof(what), "ViewRObjs[%d]", slot);
    G_Assert_Failed(what, TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  // The slot keeps the reference that came with the created model; Remove_View_RObj gives it back.
  ViewRObjs[slot] = model;
  if (SceneClass* scene = Scene_Of_Slot(slot)) scene->Add_Render_Object(model);
  return true;
}

void StarbaseViewClass::Remove_View_RObj(int slot) {
  if (slot < 0 || slot >= VIEW_SLOTS || ViewRObjs[slot] == nullptr) return;
  Take_Out_Of_Scene(ViewRObjs[slot]);
  Release(ViewRObjs[slot]);
}

// Gives up the slot's reference but leaves the model in whatever scene it is in, unlike
// Remove_View_RObj.
void StarbaseViewClass::Drop_View_RObj(int slot) {
  if (slot < 0 || slot >= VIEW_SLOTS) return;
  Release(ViewRObjs[slot]);
}

void StarbaseViewClass::Put_View_RObj(int slot, RenderObjClass* model) {
  if (slot < 0 || slot >= VIEW_SLOTS) return;
  // The new reference is taken before the old one is dropped, so putting a model back into its own
  // slot cannot destroy it. The model is not added to a scene here.
  if (model != nullptr) model->Add_Ref();
  Release(ViewRObjs[slot]);
  ViewRObjs[slot] = model;
}

RenderObjClass* StarbaseViewClass::Peek_View_RObj(int slot) const {
  return slot >= 0 && slot < VIEW_SLOTS ? ViewRObjs[slot] : nullptr;
}

SceneClass* StarbaseViewClass::Peek_Drawn_Scene() const {
  // Filling slot 2 is what switches the display from the room to the terminal, and emptying it
  // switches back; there is no separate flag.
  return ViewRObjs[2] != nullptr ? TerminalScene : static_cast<SceneClass*>(RoomScene);
}

// ---- the room camera ----

Matrix3x4 StarbaseViewClass::Camera_Frame(const Matrix3x4& m) {
  // Columns (c0, c1, c2) become (-c1, c2, -c0); the translation stays.
  Matrix3x4 out = m;
  // Turns a bone's frame into a camera's: for a camera that looks along its own -Z, the view runs
  // along the bone's X axis with the bone's Z axis up. The three columns are cycled and two are
  // negated, so a rotation stays a rotation and the picture is not mirrored.
  for (int row = 0; row < 3; ++row) {
    const float c0 = m[row].x, c1 = m[row].y, c2 = m[row].z;
    out[row].x = -c1;
    out[row].y = c2;
    out[row].z = -c0;
  }
  return out;
}

// A smooth curve from 0 to 1 with zero slope at both ends, so a glide starts and stops gently.
// Input outside 0 to 1 is clamped, and 0.5 maps to 0.5.
float StarbaseViewClass::Ease_In_Out(float t) {
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  return t * t * (3.0f - 2.0f * t);
}

void StarbaseViewClass::Place_At_Bone(AvatarClass* avatar, const char* bone, bool with_offset) {
  RenderObjClass* room = ViewRObjs[1];
  if (room == nullptr || avatar == nullptr) return;
  const int index = Find_Room_Bone(room, bone);
  // A bone that is not found falls back to the room's own transform, so the avatar is still
  // placed. The camera methods differ: they leave the camera alone when the bone is missing.
  const Matrix3x4 bone_transform = index >= 0 ? room->Get_Bone_Transform(index) : room->Get_Transform();
  Matrix3x4 place = bone_transform;
  // With the offset, the avatar keeps its own rotation and only moves to the bone's position plus
  // BoneOffset. Without it, the avatar takes the bone's position and rotation.
  if (with_offset) {
    place = avatar->Get_Transform();
    place.Set_Translation(bone_transform.Get_Translation() + BoneOffset);
  }
  // The avatar's own transform keeps its stored transform in step.
  avatar->Set_Transform(place);
}

void StarbaseViewClass::Set_Camera_Transform(const Matrix3x4& transform) {
  // CameraMoved marks a finished glide, and only Advance_Camera sets it; a direct cut clears it.
  CameraMoved = false;
  if (RoomCamera != nullptr) RoomCamera->Set_Transform(Camera_Frame(transform));
}

void StarbaseViewClass::Set_Camera_To_Bone(const char* bone) {
  RenderObjClass* room = ViewRObjs[1];
  if (room == nullptr) return;
  const int index = Find_Room_Bone(room, bone);
  if (index < 0) return;
  Set_Camera_Transform(room->Get_Bone_Transform(index));
}

void StarbaseViewClass::Set_Camera_Target(const Matrix3x4& transform, int seconds, bool start) {
  // The glide starts from where the camera stands now, even in the middle of an earlier glide, so
  // the picture does not jump back to an old starting point.
  if (RoomCamera != nullptr) CameraFrom = RoomCamera->Get_Transform();
  CameraTo = Camera_Frame(transform);
  CameraMoveTime = float(seconds);
  CameraMoved = false;
  // With start false, the elapsed time and the delay carry on from the glide already running; only
  // its end points and its length change.
  if (start) {
    CameraMoveElapsed = 0.0f;
    CameraMoveDelay = GLIDE_DELAY_FRAMES;
  }
}

void StarbaseViewClass::Set_Camera_Target_To_Bone(const char* bone, int seconds, bool keep_rotation, float height) {
  RenderObjClass* room = ViewRObjs[1];
  if (room == nullptr || RoomCamera == nullptr) return;
  const int index = Find_Room_Bone(room, bone);
  if (index < 0) return;
  const Matrix3x4& bone_transform = room->Get_Bone_Transform(index);
  CameraFrom = RoomCamera->Get_Transform();
  // Keeping the rotation makes this a pure slide to the bone's position; otherwise the camera also
  // turns into the bone's frame.
  if (keep_rotation) {
    CameraTo = CameraFrom;
    CameraTo.Set_Translation(bone_transform.Get_Translation());
  } else {
    CameraTo = Camera_Frame(bone_transform);
  }
  // The height is added along the world's Z axis after the target frame is chosen, so it does not
  // depend on how the bone is turned.
  if (height != 0.0f) {
    Vector3 at = CameraTo.Get_Translation();
    at.z += height;
    CameraTo.Set_Translation(at);
  }
  CameraMoveTime = float(seconds);
  CameraMoveElapsed = 0.0f;
  CameraMoved = false;
  CameraMoveDelay = GLIDE_DELAY_FRAMES;
}

void StarbaseViewClass::Advance_Camera(float seconds) {
  // A move time of zero stands for no glide. It is the resting state after a finished move, and a
  // request of zero seconds also ends up here without moving the camera.
  if (CameraMoveTime == 0.0f || RoomCamera == nullptr) return;
  CameraMoveElapsed += seconds;
  if (CameraMoveElapsed >= CameraMoveTime) {
    // The last step sets the target itself and not an interpolated frame, so the camera ends
    // exactly there even when a long frame overshoots the time.
    RoomCamera->Set_Transform(CameraTo);
    CameraMoveTime = 0.0f;
    CameraMoveElapsed = 0.0f;
    CameraMoved = true;
    return;
  }
  Matrix3x4 between;
  // One second into a four-second glide the time share is 0.25, which eases to 0.0625 * 2.5 =
  // 0.156, so the camera has covered about 16 percent of the way.
  Matrix3x4::Interpolate(CameraFrom, CameraTo, Ease_In_Out(CameraMoveElapsed / CameraMoveTime), between);
  RoomCamera->Set_Transform(between);
}

// ---- scene animations ----

bool StarbaseViewClass::Play_Scene_Anim(int slot, RenderObjClass* model, const char* anim_name, bool loop, bool reverse) {
  if (slot < 0 || slot >= SCENE_ANIM_SLOTS || model == nullptr || anim_name == nullptr) return false;
  // The slot is emptied before the animation is looked up, so it is also empty when the lookup
  // fails.
  Clear_Scene_Anim(slot);
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  HAnimClass* anim = assets != nullptr ? assets->Get_HAnim(anim_name) : nullptr;
  if (anim == nullptr) return false;
  SceneAnim& record = SceneAnims[slot];
  // The record holds its own reference to the model, next to the animation reference that came
  // from the asset manager. Clear_Scene_Anim releases both.
  model->Add_Ref();
  record.Model = model;
  record.Anim = anim;
  // The play mode waits in PendingStart until the next Advance_Scene_Anims applies it to the
  // model. Zero there means the animation has started.
  record.PendingStart = loop ? RenderObjClass::ANIM_MODE_LOOP : RenderObjClass::ANIM_MODE_ONCE;
  record.Reverse = reverse;
  record.Frame = 0.0f;
  return true;
}

void StarbaseViewClass::Clear_Scene_Anim(int slot) {
  if (slot < 0 || slot >= SCENE_ANIM_SLOTS) return;
  SceneAnim& record = SceneAnims[slot];
  // The model is reset only if this record really started its animation. While the start is still
  // pending the model may be playing something else, and that is left alone.
  if (record.Model != nullptr && record.Anim != nullptr && record.PendingStart == 0) record.Model->Set_Animation();
  Release(record.Model);
  Release(record.Anim);
  record = SceneAnim();
}

bool StarbaseViewClass::Is_Scene_Anim_Done(int slot) const {
  if (slot < 0 || slot >= SCENE_ANIM_SLOTS) return true;
  const SceneAnim& record = SceneAnims[slot];
  // An empty slot counts as done, so code waiting for an animation that failed to load does not
  // wait for ever.
  if (record.Anim == nullptr) return true;
  if (record.Reverse) return record.Frame <= 0.0f;
  // Frames count from zero: a 30-frame animation is done at frame 29 forwards and at frame 0 in
  // reverse. A looping one also reports done after its first pass, because its tracked frame stops
  // at the last.
  return record.Frame >= float(record.Anim->Get_Frame_Count() - 1);
}

float StarbaseViewClass::Get_Scene_Anim_Frame(int slot) const {
  return slot >= 0 && slot < SCENE_ANIM_SLOTS ? SceneAnims[slot].Frame : 0.0f;
}

void StarbaseViewClass::Advance_Scene_Anims(float seconds) {
  for (SceneAnim& record : SceneAnims) {
    if (record.Anim == nullptr || record.Model == nullptr) continue;
    const float last = float(record.Anim->Get_Frame_Count() - 1);
    // The first call only sets the starting frame and mode; that frame's time is not counted, so
    // the animation begins on its first pose, or on its last in reverse.
    if (record.PendingStart != 0) {
      record.Frame = record.Reverse ? last : 0.0f;
      record.Model->Set_Animation(record.Anim, record.Frame,
                                  record.Reverse ? int(RenderObjClass::ANIM_MODE_MANUAL) : record.PendingStart);
      record.PendingStart = 0;
      continue;
    }
    // At 30 frames a second, a drawn frame of 0.05 seconds moves the animation 1.5 frames.
    const float step = record.Anim->Get_Frame_Rate() * seconds;
    if (record.Reverse) {
      // Reverse play is done by hand: the model is in manual mode and is given its frame on every
      // call.
      record.Frame = std::max(0.0f, record.Frame - step);
      record.Model->Set_Animation(record.Anim, record.Frame, int(RenderObjClass::ANIM_MODE_MANUAL));
    } else {
      // Forwards, the model plays by itself in its own mode, and this number only follows along
      // for Is_Scene_Anim_Done and Get_Scene_Anim_Frame.
      record.Frame = std::min(last, record.Frame + step);
    }
  }
}

// ---- rooms ----

void StarbaseViewClass::Set_Room_Info(std::unique_ptr<StarbaseInfoClass> info) { RoomInfo = std::move(info); }

void StarbaseViewClass::Show_Lounge_NPCs(const LoungeNPCPacketClass& npcs) { Set_Room_Info(Create_Starbase_Info(npcs)); }

StarbaseRoomClass* StarbaseViewClass::Find_Room_Record(int32_t room_type) const {
  if (RoomInfo == nullptr || room_type < 0 || room_type >= ROOM_TYPES) return nullptr;
  // The description already files the rooms under the view's room types (message keys 2 and 3 swapped).
  return RoomInfo->Find_Room(uint32_t(room_type));
}

std::string StarbaseViewClass::Get_Room_Model_Name(int32_t room_type) const {
  if (room_type < 0 || room_type >= ROOM_TYPES) return std::string();
  const int32_t race = Get_Race_Index();
  // Race 1 in room type 1 gives "obar01_h", and "obar01_h2" when the variant 2 flag is set. A
  // negative race index uses column 0.
  const int column = race <= 2 ? int(race) : 3;
  const std::string base = ROOM_BASE_NAMES[room_type][column < 0 ? 0 : column];
  const StarbaseRoomClass* record = Find_Room_Record(room_type);
  const char* suffix = nullptr;
  // Variant 3 is tested first, so it wins when both flags are set.
  if (record != nullptr && record->Flags[FLAG_VARIANT_3])
    suffix = "3";
  else if (record != nullptr && record->Flags[FLAG_VARIANT_2])
    suffix = "2";
  if (suffix == nullptr) return base;
  const std::string name = base + suffix;
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  // Whether the variant exists is found out by creating it once and releasing it. If that fails
  // the plain model is used, so a missing variant does not leave the room without one.
  RenderObjClass* probe = assets != nullptr ? assets->Create_Render_Obj(name.c_str()) : nullptr;
  if (probe == nullptr) return base;
  probe->Release_Ref();
  return name;
}

int32_t StarbaseViewClass::Sound_Room_Of(int32_t room_type) {
  // The sound set's rooms: hangar, main hall, bazaar, NPC lounge, player lounge.
  return room_type >= 0 && room_type < ROOM_TYPES ? room_type : 0;
}

void StarbaseViewClass::Set_Room(int32_t room) {
  // Without a description only leaving is possible. RequestedRoom is not touched here, so Think
  // tries the same room again on each call until a description arrives.
  if (RoomInfo == nullptr && room != ROOM_NONE) return;
  Deactivate(RoomWindow);
  // The room left behind: the next room's doors tell where the player comes in.
  if (room != ROOM_NONE) PreviousRoom = CurrentRoom;
  CurrentRoom = room;
  if (room >= 0 && room < ROOM_TYPES) {
    // A room window is built on the first visit and kept until Shutdown, so coming back to the
    // room reuses it.
    if (RoomWindows[room] == nullptr && Get_Starbase_Room_Hooks().Create_Room_Window != nullptr) {
      const std::string model = Get_Room_Model_Name(room);
      RoomWindows[room] = Get_Starbase_Room_Hooks().Create_Room_Window(this, *RoomLayer, room, model.c_str());
      if (RoomWindows[room] != nullptr) RoomWindows[room]->Set_View(this, false);
    }
    InterfaceClass* window = RoomWindows[room];
    if (window == nullptr) {
      // A room that cannot be built: reported, and the view shows no room.
      DEBUG_WARN("starbase", "room %d could not be built", int(room));
      Release(RoomWindow);
    } else {
      // The reference is taken before the old one goes, so entering the room already shown does
      // not lose its window.
      window->Add_Ref();
      Release(RoomWindow);
      RoomWindow = window;
      window->Activate();
    }
  } else {
    Release(RoomWindow);
    // With no room there is nothing to listen to, so the listener and the room sounds are skipped.
    // Matching the request keeps Think from switching again.
    RequestedRoom = CurrentRoom;
    return;
  }
  if (RoomCamera != nullptr) {
    // The listener's frame: columns (c0, c1, c2) become (-c2, -c0, c1).
    const Matrix3x4& camera = RoomCamera->Get_Transform();
    // This undoes Camera_Frame: after a cut or glide to a bone, the listener gets the bone's own
    // axes back at the camera's position.
    Matrix3x4 listener = camera;
    for (int row = 0; row < 3; ++row) {
      listener[row].x = -camera[row].z;
      listener[row].y = -camera[row].x;
      listener[row].z = camera[row].y;
    }
    Set_Sound_Listener_Transform(listener);
  }
  if (StarbaseSound != nullptr && Get_Starbase_Sound_Hooks().Set_Room != nullptr)
    Get_Starbase_Sound_Hooks().Set_Room(StarbaseSound, Sound_Room_Of(CurrentRoom), Now());
  // Set_Room is also called directly, so the request is brought in line here; otherwise the next
  // Think would see a difference and switch back.
  RequestedRoom = CurrentRoom;
}

void StarbaseViewClass::Set_Active(bool active) {
  if (active) {
    // Entering only records the hangar as the wanted room, and the next Think builds and shows it.
    // Leaving takes effect at once.
    RequestedRoom = ROOM_HANGAR;
    PreviousRoom = CurrentRoom;
  } else {
    Set_Room(ROOM_NONE);
  }
}

// ---- facilities ----

void StarbaseViewClass::Release_Facility_Windows() {
  // The list holds the members' addresses so that Release_Owned can null them. The trade window is
  // not in it: it lives from Init to Shutdown and outlasts a closed facility.
  for (InterfaceClass** window : {&Refinery, &Analysis, &Manufacturing, &Conversation, &JobBoard, &StationBrowser}) {
    Deactivate(*window);
    Release_Owned(*window);
  }
}

void StarbaseViewClass::Open_Facility(int32_t type, int32_t argument) {
  // The open facility closes first, so at most one is open, and an unknown type below still leaves
  // the old one closed.
  Close_Facility();
  const StarbaseFacilityHooks& hooks = Get_Starbase_Facility_Hooks();
  InterfaceClass* window = nullptr;
  // Builds the window only when its slot is empty, so one that is already there is used again. A
  // missing hook leaves the slot null, which is reported after the switch.
  auto build = [&](InterfaceClass*& slot, auto create, auto... args) {
    if (slot == nullptr && create != nullptr) {
      slot = create(this, args...);
      if (slot != nullptr) slot->Set_View(this, false);
    }
    return slot;
  };
  switch (type) {
    case FACILITY_REFINERY:
      window = build(Refinery, hooks.Create_Refinery, *InterfaceLayer);
      break;
    case FACILITY_ANALYSIS:
      window = build(Analysis, hooks.Create_Analysis, *InterfaceLayer);
      break;
    case FACILITY_MANUFACTURING:
      window = build(Manufacturing, hooks.Create_Manufacturing, *InterfaceLayer);
      break;
    case FACILITY_JOB_BOARD:
      window = build(JobBoard, hooks.Create_Job_Board, Get_Client());
      break;
    case FACILITY_STATION_BROWSER:
      window = build(StationBrowser, hooks.Create_Station_Browser, Get_Client());
      break;
    case FACILITY_CONVERSATION: {
      window = build(Conversation, hooks.Create_Conversation, Get_Client());
      SpaceClientClass* client = Peek_Space_Client();
      // The talk request is sent whether or not a window could be built. This is the one case that
      // uses the argument.
      if (client != nullptr) {
        StarbaseRequestPacketClass request(client->Get_Player_ID(), STARBASE_TALK, argument);
        client->Send_Packet(&request);
      }
      break;
    }
    default:
      DEBUG_WARN("starbase", "unknown facility type %d", int(type));
      return;
  }
  if (window == nullptr) {
    DEBUG_WARN("starbase", "facility %d has no window", int(type));
    return;
  }
  if (!window->Is_Active()) window->Activate();
  // Facility is a second reference beside the one in the window's own slot; Close_Facility gives
  // back both.
  window->Add_Ref();
  Facility = window;
  FacilityType = type;
  if (RoomWindow != nullptr && Get_Starbase_Room_Hooks().Facility_Changed != nullptr)
    Get_Starbase_Room_Hooks().Facility_Changed(RoomWindow, true);
  if (PreviousRoom >= 0 && PreviousRoom < ROOM_TYPES) FacilitySlots[PreviousRoom] = type;
}

void StarbaseViewClass::Close_Facility() {
  // Cleared before the early return, so a close request made with nothing open cannot shut the
  // next facility as soon as it appears.
  CloseRequested = false;
  if (Facility == nullptr) return;
  Deactivate(Facility);
  Release(Facility);
  FacilityType = -1;
  // With the extra reference gone, this gives up the slots' own references, so the next opening
  // builds its window anew.
  Release_Facility_Windows();
  if (RoomWindow != nullptr && Get_Starbase_Room_Hooks().Facility_Changed != nullptr)
    Get_Starbase_Room_Hooks().Facility_Changed(RoomWindow, false);
}

bool StarbaseViewClass::Is_Facility_Open() const {
  // A close that is still waiting for Think already counts as closed.
  if (CloseRequested) return false;
  return Facility != nullptr && Facility->Is_Active();
}

bool StarbaseViewClass::Any_Facility_Active() const {
  // The conversation is left out on purpose of this test; Any_Window_Active adds it together with
  // the trade window.
  for (const InterfaceClass* window : {Refinery, Analysis, Manufacturing, JobBoard, StationBrowser})
    if (window != nullptr && window->Is_Active()) return true;
  return false;
}

bool StarbaseViewClass::Any_Window_Active() const {
  if (Any_Facility_Active()) return true;
  for (const InterfaceClass* window : {TradeWindow, Conversation})
    if (window != nullptr && window->Is_Active()) return true;
  return false;
}

// ---- texts, fog, sounds ----

void StarbaseViewClass::Set_Mouse_Text(const char* text) {
  if (MouseText == nullptr) return;
  // A null text is shown as an empty one, and setting a text also makes it visible.
  MouseText->Change_Text(text != nullptr ? text : "", 0);
  MouseText->Set_Hidden(false);
}

void StarbaseViewClass::Hide_Mouse_Text() {
  if (MouseText != nullptr) MouseText->Set_Hidden(true);
}

bool StarbaseViewClass::Is_Mouse_Text_Shown() const { return MouseText != nullptr && !MouseText->Is_Hidden(); }

FontSys* StarbaseViewClass::Create_Name_Text(bool npc) {
  // The view keeps no pointer to this text, so its reference belongs to the caller. Unlike the
  // mouse text, it is added without the front-list sort.
  auto* text = new FontSys(npc ? "NPCText_SBASE" : "NameText_SBASE", nullptr, "");
  if (Get_Interface_Scene() != nullptr) Get_Interface_Scene()->Add_Render_Object(text);
  return text;
}

void StarbaseViewClass::Set_Room_Fog(const Vector3& color, float near_distance, float far_distance) {
  FogOn = true;
  if (RoomScene == nullptr) return;
  RoomScene->Set_Fog_Color(color);
  RoomScene->Set_Fog_Range(near_distance, far_distance);
  RoomScene->Set_Fog_Enable(true);
}

void StarbaseViewClass::Clear_Room_Fog() {
  FogOn = false;
  if (RoomScene != nullptr) RoomScene->Set_Fog_Enable(false);
}

void StarbaseViewClass::Load_Room_Sounds(int32_t room, RenderObjClass* room_model, const char* section) {
  const StarbaseSoundHooks& hooks = Get_Starbase_Sound_Hooks();
  if (StarbaseSound == nullptr) return;
  if (hooks.Load_Room != nullptr) hooks.Load_Room(StarbaseSound, room, section);
  // The tracked sounds follow the room's own load. Load_Tracked_Sounds does this second step
  // alone, for a further model in a room whose sounds are loaded.
  if (hooks.Add_Tracked_Sounds != nullptr) hooks.Add_Tracked_Sounds(StarbaseSound, room, room_model, section);
}

void StarbaseViewClass::Load_Tracked_Sounds(int32_t room, RenderObjClass* model, const char* section) {
  const StarbaseSoundHooks& hooks = Get_Starbase_Sound_Hooks();
  if (StarbaseSound == nullptr || hooks.Add_Tracked_Sounds == nullptr) return;
  hooks.Add_Tracked_Sounds(StarbaseSound, room, model, section);
}

void StarbaseViewClass::Release_Extra() { Release(Extra); }

void StarbaseViewClass::Set_Bytes(const uint8_t bytes[4]) {
  for (int i = 0; i < 4; ++i) Bytes[i] = bytes[i];
}

void StarbaseViewClass::Get_Bytes(uint8_t bytes[4]) const {
  for (int i = 0; i < 4; ++i) bytes[i] = Bytes[i];
}

// ---- the frame ----

void StarbaseViewClass::Update_Frame_Rate(uint32_t frame_ms) {
  // A frame of no measurable length says nothing about the rate; it is left out of the average.
  if (frame_ms == 0) return;
  // A running average with a tenth of weight for the newest frame: at a rate of 60, one frame of
  // 50 ms (20 a second) gives 54 + 2 = 56.
  FrameRate = FrameRate * 0.9f + (1000.0f / float(frame_ms)) * 0.1f;
}

void StarbaseViewClass::Advance_Frame(uint32_t frame_ms) {
  // The delay counts drawn frames and not time, and the time of those frames is not added to the
  // glide. Scene animations do not wait for it.
  if (CameraMoveDelay > 0)
    --CameraMoveDelay;
  else
    Advance_Camera(float(frame_ms) * 0.001f);
  Advance_Scene_Anims(float(frame_ms) * 0.001f);
}

int StarbaseViewClass::Get_Poly_Budget() const {
  SpaceClientClass* client = Peek_Space_Client();
  // Without a client, the limit handed on is 10000.
  return Space_Poly_Budget(client != nullptr ? client->PolyBudget : 10000);
}

std::string StarbaseViewClass::Overlay_Text(int32_t mode) const {
  std::string text;
  if (mode == 4) {
    FastAllocatorClass& allocator = FastAllocatorClass::Get_Instance();
    const double reserved = double(allocator.Get_Reserved_Bytes());
    const double used = double(allocator.Get_Used_Bytes());
    const int count = allocator.Get_Allocation_Count();
    const int frame = allocator.Get_Frame_Alloc_Count();
    const int previous = allocator.Get_Prev_Frame_Alloc_Count();
    // The allocator has one count and one size, so both are printed again under Count, Mallocs and
    // FastAllocs. Heap is the reserved memory not in use, and Bal. is this frame's allocations
    // less the last frame's: 120 after 100 prints 20. The text has to fit the 511 characters
    // Append_Format can take in one call.
    Append_Format(text,
                  "Total: %3.3fMb\n\nCount: %d\nSize: %3.3fMb\nHeap: %3.3fMb\n\nMallocs: %d (%3.3fMb)\n"
                  "FastAllocs: %d (%3.3fMb)\n\nFrame: %d (%d)\nBal. %d\n\nTextures: %d (%3.3fMb)\n"
                  "Thumbs: %d (%3.3fMb)\nFrame: %d\n\nVBs: %d (%3.3fMb)\nIBs: %d (%3.3fMb)\n",
                  Megabytes(reserved), count, Megabytes(used), Megabytes(reserved - used), count, Megabytes(used),
                  count, Megabytes(used), frame, previous, frame - previous,
                  int(TextureClass::Get_Total_Texture_Count()), Megabytes(TextureClass::Get_Total_Texture_Memory()),
                  int(TextureClass::Get_Unloaded_Texture_Count()), Megabytes(TextureClass::Get_Unloaded_Texture_Memory()),
                  int(TextureClass::Get_Foreground_Load_Count()), int(VertexBufferClass::Get_Total_Buffer_Count()),
                  Megabytes(VertexBufferClass::Get_Total_Buffer_Bytes()), int(IndexBufferClass::Get_Total_Buffer_Count()),
                  Megabytes(IndexBufferClass::Get_Total_Buffer_Bytes()));
    // Our allocator keeps its figures by block size: each size that holds memory is one category.
    for (int k = 0; k < FastAllocatorClass::CLASS_COUNT; ++k) {
      const FastAllocatorClass::ClassStatsStruct stats = allocator.Get_Class_Stats(k);
      // Block sizes with nothing in use are left out to keep the list short.
      if (stats.UsedBytes == 0) continue;
      char name[32];
      std::snprintf(name, sizeof(name), "%u-byte blocks", unsigned(stats.ElementSize));
      Append_Format(text, "%s : %2.2fMb\n", name, Megabytes(double(stats.UsedBytes)));
    }
  } else if (mode == 1) {
    Append_Format(text, "Frame Rate = %4.0f\n", double(FrameRate));
  }
  return text;
}

void StarbaseViewClass::Draw_Overlay() {
  SpaceClientClass* client = Peek_Space_Client();
  Draw2DTextClass* drawer = client != nullptr ? client->Peek_Text_Renderer() : nullptr;
  if (drawer == nullptr) return;
  const int32_t mode = client->Get_Debug_Display_Mode();
  const std::string text = Overlay_Text(mode);
  if (!text.empty()) drawer->Draw_Text(text.c_str(), OVERLAY_WHITE);
  // The allocator's frame counters start again after the memory report.
  if (mode == 4) FastAllocatorClass::Get_Instance().Next_Frame();
  if (mode == 2) client->Draw_Sound_Samples(false);
  drawer->Render();
  drawer->Reset();
}

void StarbaseViewClass::Render(bool clear) {
  const uint32_t frame_ms = QF3D::Get_Frame_Time();
  // Camera and animations move before anything is drawn, so this frame already shows their new
  // state.
  Advance_Frame(frame_ms);

  QF3D::Begin_Render(clear, true, Vector3(0.0f, 0.0f, 0.0f));
  // Level of detail: what the room, the interface and the scene above it cost, held to the room's share.
  PredictiveLODOptimizerClass::Clear();
  if (RoomScene != nullptr && RoomCamera != nullptr) RoomScene->Visibility_Check(RoomCamera);
  if (Get_Interface_Scene() != nullptr && Get_Interface_Camera() != nullptr)
    Get_Interface_Scene()->Visibility_Check(Get_Interface_Camera());
  if (Get_Top_Scene() != nullptr && Get_Top_Camera() != nullptr) Get_Top_Scene()->Visibility_Check(Get_Top_Camera());
  // A budget of 10000 polygons leaves 6700 for the scenes checked above. The checks have to come
  // first, because the optimizer works on what they gathered.
  PredictiveLODOptimizerClass::Optimize_LODs(float(Get_Poly_Budget()) * ROOM_BUDGET_SHARE);

  SceneClass* scene = Peek_Drawn_Scene();
  CameraClass* camera = scene == TerminalScene ? TerminalCamera : RoomCamera;
  if (scene != nullptr && camera != nullptr) {
    // The terminal scene is checked only when it is the one drawn, and after the optimizer has
    // run, so it takes no part in the budget.
    if (scene == TerminalScene) scene->Visibility_Check(camera);
    QF3D::Render(scene, camera);
  }
  // The room's depths are cleared before the interface: the windows' faces lie far back in the interface
  // camera's depth and would otherwise fail the depth test wherever the room is nearer.
  DX8Wrapper::Clear(false, true, Vector3(0.0f, 0.0f, 0.0f), 1.0f, 0);
  // The interface pass as the view base draws it: its windows' sort list, then the texts above them.
  if (InterfaceSceneClass* interface = As_Interface_Scene(Get_Interface_Scene()); interface != nullptr && Get_Interface_Camera() != nullptr)
    interface->Render_With_PIP(Get_Interface_Camera());
  if (Get_Top_Scene() != nullptr && Get_Top_Camera() != nullptr) QF3D::Render(Get_Top_Scene(), Get_Top_Camera());
  // The average is updated before the overlay, so the printed rate includes this frame.
  Update_Frame_Rate(frame_ms);
  Draw_Overlay();
  QF3D::End_Render(true);
}

void StarbaseViewClass::Answer_Group_Invite() {
  // When there is no dialog box, or it is of another type, there is no answer to collect.
  auto* box = dynamic_cast<DialogBoxClass*>(Get_Dialog_Box());
  if (box == nullptr) return;
  const uint32_t answer = box->Take_Result(GROUP_INVITE_DIALOG);
  if (answer == 0) return;
  SpaceClientClass* client = Peek_Space_Client();
  // Answer 1 accepts and 2 declines. Another non-zero result sends nothing, but the dialog still
  // closes below.
  if (client != nullptr && (answer == 1 || answer == 2)) {
    const int32_t player = client->Get_Player_ID();
    ActionPacketClass action(player, answer == 1 ? ACTION_GROUP_ACCEPT : ACTION_GROUP_DECLINE, player, 0);
    client->Send_Packet(&action);
  }
  box->Close(GROUP_INVITE_DIALOG);
}

void StarbaseViewClass::Think() {
  ClientViewClass::Think();
  const StarbaseFacilityHooks& facilities = Get_Starbase_Facility_Hooks();
  // The answer is passed to the room before the close is looked at, because closing releases the
  // conversation window that holds it.
  if (FacilityType == FACILITY_CONVERSATION && Conversation != nullptr) {
    std::string answer;
    if (facilities.Conversation_Answer != nullptr && facilities.Conversation_Answer(Conversation, &answer) &&
        RoomWindow != nullptr && Get_Starbase_Room_Hooks().Take_Answer != nullptr)
      Get_Starbase_Room_Hooks().Take_Answer(RoomWindow, answer.c_str());
    if (facilities.Conversation_Wants_Close != nullptr && facilities.Conversation_Wants_Close(Conversation))
      Close_Facility();
  }
  // Closing comes before the room change, so the room that opened the facility is still the one
  // told that it has closed.
  if (CloseRequested) Close_Facility();
  if (RequestedRoom != CurrentRoom) Set_Room(RequestedRoom);
  if (LeaveRequested) {
    // The room is taken down before the client leaves the starbase, and the flag is cleared before
    // that call so that leaving is asked for once.
    Set_Room(ROOM_NONE);
    LeaveRequested = false;
    if (SpaceClientClass* client = Peek_Space_Client()) client->Leave_Starbase(true, 0, 0);
  }
  Answer_Group_Invite();
  if (StarbaseSound != nullptr && Get_Starbase_Sound_Hooks().Update != nullptr) {
    UIMeshClass* mesh = RoomWindow != nullptr && Get_Starbase_Room_Hooks().Peek_Room_Mesh != nullptr
                            ? Get_Starbase_Room_Hooks().Peek_Room_Mesh(RoomWindow)
                            : nullptr;
    // The mesh is null when no room is shown, and the update still runs with it.
    Get_Starbase_Sound_Hooks().Update(StarbaseSound, Now(), mesh);
  }
  // A facility and a player trade cannot stay open together: the partner is told of the
  // cancellation through the client and the trade window closes, even without a client to send it.
  // The partner is 0 when its hook is empty.
  if (Facility != nullptr && Facility->Is_Active() && TradeWindow != nullptr && TradeWindow->Is_Active()) {
    if (SpaceClientClass* client = Peek_Space_Client()) {
      const int32_t partner = facilities.Get_Trade_Partner != nullptr ? facilities.Get_Trade_Partner(TradeWindow) : 0;
      ActionPacketClass action(client->Get_Player_ID(), ACTION_TRADE_CANCEL, partner, 0);
      client->Send_Packet(&action);
    }
    TradeWindow->Deactivate();
  }
}
