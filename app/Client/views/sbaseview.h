#pragma once
// StarbaseViewClass: the view of a game session while the player is inside a starbase. It owns the room
// scene and its camera, a close-up scene for a terminal model, three view-model slots, six scene
// animations, a room camera that glides between transforms, the windows of the four rooms (built on
// first use through the room table) and the facility windows, the text that follows the pointer, the
// starbase's ambient sound and the frame-rate overlay.
//
// Room types: 0 hangar, 1 main deck, 2 bazaar, 3 lounge. Their records in the starbase description are
// filed under the keys 0, 1, 3, 2. Camera transforms handed to the view (or taken from a bone of the
// room model) have their rotation columns (c0, c1, c2) turned into (-c1, c2, -c0) before the camera uses
// them: a model frame looks along +X with +Z up, the camera looks down -Z with +Y up.

#include <cstdint>
#include <memory>
#include <string>

#include "app/Client/figures/charview.h"
#include "app/Client/session/session_areas.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

class AvatarClass;
class CameraClass;
class HAnimClass;
class RefCountedClass;
class InterfaceClass;
class LayerClass;
class LightClass;
class LoungeNPCPacketClass;
class RenderObjClass;
class SceneClass;
class SceneSettingsClass;
class SpaceClientClass;
class StarbaseInfoClass;
class StarbaseRoomClass;
class StarbaseSceneClass;
class StarbaseSoundClass;
class FontSys;

class StarbaseViewClass : public SessionStarbaseView {
 public:
  enum : int32_t { ROOM_NONE = -1, ROOM_HANGAR = 0, ROOM_MAIN_DECK = 1, ROOM_BAZAAR = 2, ROOM_LOUNGE = 3, ROOM_TYPES = 4 };
  enum : int32_t {
    FACILITY_REFINERY = 5,
    FACILITY_ANALYSIS = 6,
    FACILITY_MANUFACTURING = 7,
    FACILITY_JOB_BOARD = 8,
    FACILITY_STATION_BROWSER = 9,
    FACILITY_CONVERSATION = 11,
  };
  static constexpr int VIEW_SLOTS = 3;
  static constexpr int SCENE_ANIM_SLOTS = 6;
  static constexpr int GLIDE_DELAY_FRAMES = 3;
  // The view base's mode.
  static constexpr unsigned VIEW_MODE = 4;

  StarbaseViewClass(void* task, int32_t sound_argument);
  ~StarbaseViewClass() override;

  bool Init() override;
  void Render(bool clear) override;
  void Shutdown() override;
  void Think() override;
  // The current-view switch: on, the first think opens the hangar; off, the room is closed.
  void Set_Active(bool active) override;
  // ---- the session's operations ----
  CameraClass* Peek_Camera() override { return RoomCamera; }
  int32_t Get_Kind() override { return Get_Race_Index(); }
  void Refresh() override;
  int32_t Shown_Room() override;
  virtual StarbaseSceneClass* Get_Room_Scene() { return RoomScene; }

  // ---- view models: slot 0 in the interface scene, 1 the room model, 2 in the terminal scene ----
  bool Set_View_RObj(int slot, const char* model_name);
  void Remove_View_RObj(int slot);
  void Drop_View_RObj(int slot);
  void Put_View_RObj(int slot, RenderObjClass* model);
  RenderObjClass* Peek_View_RObj(int slot) const;
  void Show_Terminal_Model() { Set_View_RObj(2, "FE_COMP1"); }
  void Hide_Terminal_Model() { Remove_View_RObj(2); }
  // The scene drawn this frame in the room's place: the terminal scene while slot 2 holds a model.
  SceneClass* Peek_Drawn_Scene() const;

  // ---- the room camera ----
  // Without the offset flag the object takes the bone's whole transform; with it, it keeps its rotation
  // and takes the bone's position plus the carried door offset.
  void Place_At_Bone(AvatarClass* avatar, const char* bone, bool with_offset);
  void Set_Camera_To_Bone(const char* bone);
  void Set_Camera_Transform(const Matrix3x4& transform);
  void Set_Camera_Target(const Matrix3x4& transform, int seconds, bool start);
  void Set_Camera_Target_To_Bone(const char* bone, int seconds, bool keep_rotation, float height);
  bool Is_Camera_Moving() const { return CameraMoveTime != 0.0f; }
  bool Has_Camera_Moved() const { return CameraMoved; }
  CameraClass* Peek_Room_Camera() const { return RoomCamera; }
  const LayerClass& Get_Room_Layer() const { return *RoomLayer; }
  const LayerClass& Get_Interface_Layer() const { return *InterfaceLayer; }
  void Set_Bone_Offset(const Vector3& offset) { BoneOffset = offset; }
  const Vector3& Get_Bone_Offset() const { return BoneOffset; }

  // ---- scene animations, slots 0 to 5 ----
  bool Play_Scene_Anim(int slot, RenderObjClass* model, const char* anim_name, bool loop, bool reverse);
  void Clear_Scene_Anim(int slot);
  bool Is_Scene_Anim_Done(int slot) const;
  float Get_Scene_Anim_Frame(int slot) const;

  // ---- rooms ----
  void Request_Room(int32_t room) { RequestedRoom = room; }
  int32_t Get_Current_Room() const { return CurrentRoom; }
  int32_t Get_Previous_Room() const { return PreviousRoom; }
  InterfaceClass* Peek_Room_Window() const { return RoomWindow; }
  void Request_Leave() { LeaveRequested = true; }
  // The starbase description (from the lounge message), or null before the message.
  void Set_Room_Info(std::unique_ptr<StarbaseInfoClass> info);
  void Show_Lounge_NPCs(const LoungeNPCPacketClass& npcs) override;
  const StarbaseInfoClass* Peek_Room_Info() const { return RoomInfo.get(); }
  // The record of a room type (keys 0, 1, 3, 2 for room types 0 to 3), or null.
  StarbaseRoomClass* Find_Room_Record(int32_t room_type) const;
  // The starbase's race index (0 to 9). No message carries it, so it is 0 for every starbase.
  int32_t Get_Race_Index() const { return 0; }
  // The room model's name for the room type: the base name with the variant's suffix when that model
  // exists, else the base name.
  std::string Get_Room_Model_Name(int32_t room_type) const;

  // ---- facilities ----
  void Open_Facility(int32_t type, int32_t argument);
  void Close_Facility();
  void Request_Reset() { CloseRequested = true; }
  bool Is_Facility_Open() const;
  int32_t Get_Facility_Type() const { return FacilityType; }
  bool Any_Facility_Active() const;
  bool Any_Window_Active() const;
  InterfaceClass* Peek_Trade_Window() const { return TradeWindow; }
  // The conversation window once a conversation has opened it, else null.
  InterfaceClass* Peek_Conversation() const { return Conversation; }

  // ---- texts and fog ----
  void Set_Mouse_Text(const char* text);
  void Hide_Mouse_Text();
  bool Is_Mouse_Text_Shown() const;
  // A name text ("NPCText_SBASE" or "NameText_SBASE") added to the interface scene, one reference for
  // the holder; null when the font has no such text.
  FontSys* Create_Name_Text(bool npc);
  void Set_Room_Fog(const Vector3& color, float near_distance, float far_distance);
  void Clear_Room_Fog();
  bool Is_Room_Fog_On() const { return FogOn; }

  // ---- sounds ----
  void Load_Room_Sounds(int32_t room, RenderObjClass* room_model, const char* section);
  void Load_Tracked_Sounds(int32_t room, RenderObjClass* model, const char* section);
  // The ambience of the rooms (made through the starbase sound hooks), or null.
  StarbaseSoundClass* Peek_Sound() const { return StarbaseSound; }

  void Release_Extra();
  void Set_Bytes(const uint8_t bytes[4]);
  void Get_Bytes(uint8_t bytes[4]) const;
  float Get_Frame_Rate() const { return FrameRate; }
  // The frame's steps before drawing: the camera glide (after its delay) and the scene animations.
  void Advance_Frame(uint32_t frame_ms);
  // The smoothed frame rate takes in a frame of that length.
  void Update_Frame_Rate(uint32_t frame_ms);
  SpaceClientClass* Peek_Space_Client() const;
  // The polygon budget: the client's with the default graphics, else from the space detail option.
  int Get_Poly_Budget() const;
  // The overlay's text for a statistics display mode: 4 the memory report, 1 the frame rate, else none.
  std::string Overlay_Text(int32_t mode) const;

  // The rooms' room sound index (hangar 0, main hall 1, bazaar 2, NPC lounge 3) of a room type.
  static int32_t Sound_Room_Of(int32_t room_type);
  // The camera's turn of a model frame.
  static Matrix3x4 Camera_Frame(const Matrix3x4& transform);
  static float Ease_In_Out(float t);

 private:
  struct SceneAnim {
    RenderObjClass* Model = nullptr;
    HAnimClass* Anim = nullptr;
    int PendingStart = 0;
    float Frame = 0.0f;
    bool Reverse = false;
  };

  void Set_Room(int32_t room);
  // The overlay through the client's text drawer, which starts the next frame empty.
  void Draw_Overlay();
  // The answer to a group invitation, sent to the server; the dialog closes.
  void Answer_Group_Invite();
  void Advance_Camera(float seconds);
  void Advance_Scene_Anims(float seconds);
  void Release_Facility_Windows();
  SceneClass* Scene_Of_Slot(int slot) const;
  uint32_t Now() const;

  int32_t CurrentRoom = ROOM_NONE;
  int32_t RequestedRoom = ROOM_NONE;
  int32_t PreviousRoom = ROOM_NONE;
  int32_t FacilityType = -1;
  InterfaceClass* RoomWindow = nullptr;
  InterfaceClass* Facility = nullptr;
  std::unique_ptr<SceneSettingsClass> SceneSettings;
  CameraClass* RoomCamera = nullptr;
  StarbaseSceneClass* RoomScene = nullptr;
  CameraClass* TerminalCamera = nullptr;
  SceneClass* TerminalScene = nullptr;
  std::unique_ptr<LayerClass> InterfaceLayer;
  std::unique_ptr<LayerClass> RoomLayer;
  Matrix3x4 CameraFrom;
  Matrix3x4 CameraTo;
  float CameraMoveTime = 0.0f;
  float CameraMoveElapsed = 0.0f;
  RenderObjClass* ViewRObjs[VIEW_SLOTS] = {};
  SceneAnim SceneAnims[SCENE_ANIM_SLOTS];
  bool LeaveRequested = false;
  InterfaceClass* RoomWindows[ROOM_TYPES] = {};
  InterfaceClass* Refinery = nullptr;
  InterfaceClass* Analysis = nullptr;
  InterfaceClass* Manufacturing = nullptr;
  InterfaceClass* Conversation = nullptr;
  InterfaceClass* JobBoard = nullptr;
  InterfaceClass* StationBrowser = nullptr;
  InterfaceClass* TradeWindow = nullptr;
  bool CloseRequested = false;
  std::unique_ptr<StarbaseInfoClass> RoomInfo;
  FontSys* MouseText = nullptr;
  bool CameraMoved = false;
  RefCountedClass* Extra = nullptr;
  int CameraMoveDelay = 0;
  float FrameRate = 0.0f;
  LightClass* Lights[2] = {};
  Vector3 BoneOffset{0.0f, 0.0f, 0.0f};
  uint8_t Bytes[4] = {};
  StarbaseSoundClass* StarbaseSound = nullptr;
  bool FogOn = false;
  int32_t FacilitySlots[ROOM_TYPES] = {-1, -1, -1, -1};
};
