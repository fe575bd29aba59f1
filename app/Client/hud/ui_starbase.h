#pragma once
// The starbase rooms: StarbaseRoomInterface is the window of one room (hangar, main deck, bazaar,
// lounge) of the starbase view. Its interface model is the room model; building the room fills it, by the
// model's named bones, with the vendor booths and characters of the starbase description, the terminal
// monitors, the doors with their signs (or closed-door plugs), the bar, the tables and the animated
// decorations, and loads the room's sounds. Activating the room shows it in the view's room scene, places
// the camera, lights the room and switches on its fog; deactivating takes all of it out again.
//
// While active, the room runs the player's avatar each frame (ui_starbase_move.cpp: keys and mouse look,
// the following camera, walls, floor and characters), its interactions (ui_starbase_interact.cpp:
// highlights, characters, terminals, the popup, doors and door exits, arrival and departure, and the
// position, room and status messages) and the other players with every avatar's name tag
// (ui_starbase_players.cpp).
//
// StarbaseAvatarRecord holds one avatar shown in a room: its model, its name text and its button.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Client/hud/mesh_interface.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"
#include "app/Client/views/starbase_lights.h"
#include "base/report/debug_report.h"

class AvatarClass;
class ClientObjectClass;
class ControlKeysManager;
class FontSys;
class GadgetClass;
class RenderObjClass;
class StarbaseNPCClass;
class StarbaseRoomClass;
class ClientViewClass;
class StarbaseViewClass;
class SpaceClientClass;

struct StarbaseAvatarRecord {
  StarbaseAvatarRecord() = default;
  StarbaseAvatarRecord(const StarbaseAvatarRecord&) = delete;
  StarbaseAvatarRecord& operator=(const StarbaseAvatarRecord&) = delete;
  // Takes the avatar and the name text out of their scenes and drops the references; destroys the
  // gadget (the record owns it; a gadget list that shows it must not).
  ~StarbaseAvatarRecord();

  int32_t AvatarID = 0;
  RenderObjClass* Avatar = nullptr;  // one reference
  FontSys* NameText = nullptr;       // one reference, or null
  GadgetClass* Gadget = nullptr;     // owned, or null
  int32_t Flags = 0;                 // from the server
  int32_t Reserved = 0;
  float SpeechMarkerTime = 0.0f;     // seconds
};

class StarbaseRoomInterface : public MeshInterfaceClass {
 public:
  static constexpr int DOORS = 4;
  static constexpr int TERMINALS = 4;
  static constexpr int MAX_FACILITY = TERMINALS;
  static constexpr int CHARACTER_SLOTS = 14;
  // Command ids of the room's gadgets and keys.
  enum : uint32_t {
    COMMAND_SHIP = 1,
    COMMAND_CHARACTER = 2,   // + slot
    COMMAND_TERMINAL = 17,   // + terminal
    COMMAND_DOOR = 22,       // + door
    COMMAND_FIRST_PERSON = 27,
    COMMAND_RUN = 28,
    COMMAND_FORWARD_TOGGLE = 29,
    COMMAND_RESTORE_CAMERA = 30,
    COMMAND_BACKWARD_PRESS = 31,
    COMMAND_FORWARD_PRESS = 33,
    COMMAND_TURN_LEFT_PRESS = 35,
    COMMAND_TURN_RIGHT_PRESS = 37,
    COMMAND_TILT_DOWN_PRESS = 39,
    COMMAND_TILT_UP_PRESS = 41,
    COMMAND_LOOK_PRESS = 43,
    COMMAND_LOOK_RELEASE = 44,
    COMMAND_BACKGROUND = 45,
    COMMAND_PLAYER = 100,    // + player id
  };
  // The status flags sent with the position: what the player is doing.
  enum : int32_t {
    STATUS_FREE = 0,
    STATUS_MOVING = 4,
    STATUS_TRADING = 8,
    STATUS_TERMINAL = 16,
    STATUS_CHARACTER = 32,
    STATUS_PLACED = 64,
  };
  // The movement states, set and cleared by the keys and the right mouse button.
  enum MoveState { MOVE_FORWARD = 0, MOVE_BACKWARD, MOVE_TURN_LEFT, MOVE_TURN_RIGHT, MOVE_TILT_UP, MOVE_TILT_DOWN, MOVE_LOOK, MOVE_STATES };
  // Cursor pictures of the room.
  enum : int {
    CURSOR_DEFAULT = 2,
    CURSOR_PERSON = 5,
    CURSOR_TERMINAL = 6,
    CURSOR_EXIT = 7,
    CURSOR_LOOK_LOW_LEFT = 15,
    CURSOR_LOOK_HIGH_LEFT = 17,
    CURSOR_LOOK_AHEAD = 18,
    CURSOR_LOOK_HIGH_RIGHT = 19,
    CURSOR_LOOK_LOW_RIGHT = 21,
    CURSOR_OTHERS = 22,  // this and above belong to others and are left alone
  };
  static constexpr float OWN_TAG_COLOR[3] = {0.33f, 0.33f, 0.99f};
  static constexpr float GROUP_TAG_COLOR[3] = {0.66f, 0.0f, 0.66f};
  // Reach: the surface distance below which two spheres touch, and the spheres' radii.
  static constexpr float REACH = 3.0f;
  static constexpr float OWN_RADIUS = 3.0f;
  static constexpr float DOOR_RADIUS = 10.0f;
  static constexpr float SHIP_RADIUS = 100.0f;
  static constexpr float TERMINAL_RADIUS = 5.0f;
  static constexpr float PERSON_RADIUS = 6.0f;
  // The own avatar keeps this far from the characters.
  static constexpr float CHARACTER_DISTANCE = 5.0f;
  static constexpr int ROOM_COLLISION_STEPS = 10;
  // Another player who left is removed after the walk ends, at the latest after this many seconds.
  static constexpr float LEAVING_WALK_SECONDS = 15.0f;
  static constexpr float SPEECH_MARK_SECONDS = 2.0f;
  static constexpr int ARRIVAL_FRAMES = 4;

  // The room of the type (0 to 3) with its model of that name, drawn in the view's room layer.
  StarbaseRoomInterface(StarbaseViewClass* view, const LayerClass& room_layer, int32_t room_type, const char* model_name);
  ~StarbaseRoomInterface() override;

  // Fills the room model from the starbase description and the model's bones.
  virtual void Create_Room();
  void Activate() override;
  void Deactivate() override;
  // The room keeps drawing in the view's room layer; the interaction popup moves to the view too.
  void Set_View(ViewClass* view, bool activate) override;
  // The frame of an active room: arrival, ship, timers, popup, movement, highlights, other players,
  // avatars, camera, name tags, doors, the model's animations, camera transitions, door exits.
  void Think() override;
  bool Handle_Command(uint32_t command) override;
  void Add_Control_Keys(ControlKeysManager* manager) override;
  void Remove_Control_Keys(ControlKeysManager* manager) override;
  // A facility screen or the talk window opens over the room, and closes again.
  virtual void Suspend_Room_Input();
  virtual void Resume_Room_Input();

  // ---- the own avatar: movement, camera, messages ----
  void Reset_To_Safe_Spot();
  // The trade window opened (8) or closed (0).
  void Set_Status(int32_t status);
  void Say_NPC_Text(const char* text);
  void Send_Avatar_Change();
  void Send_Room_Change(int32_t new_room, int32_t old_room);
  // Places the own avatar at the room bone: with a camera cut or a glide, with the carried door offset
  // (a door) or without (a spawn point).
  void Place_Avatar_At(const char* bone, bool camera_cut, bool with_door_offset);
  // The own avatar out of the characters' way (each character keeps it at CHARACTER_DISTANCE).
  static Vector3 Push_Out(const Vector3& own, const Vector3& character, float distance);
  // The transform of a heading (radians about Z) at a position.
  static Matrix3x4 Heading_Transform(float heading, const Vector3& position);
  // One frame's room collision of an avatar after its move: its collision step against the room model,
  // repeated while it moves the avatar, at most ROOM_COLLISION_STEPS times. Within the steps the position
  // at the frame's start becomes the safe spot once it lies more than 1.0 from the last one; when the
  // steps run out the avatar goes back to the safe spot (and the answer is true).
  static bool Keep_In_Room(AvatarClass* avatar, RenderObjClass* room, Vector3& safe_spot);
  // The first-person camera kept out of the walls: a box swept from above the avatar's head to the
  // camera; where it hits, the camera goes halfway between its last place (the cache) and the hit,
  // otherwise it stays at its last place. The cache takes the result.
  static Matrix3x4 Keep_Camera_In_Room(AvatarClass* avatar, RenderObjClass* room, const Matrix3x4& camera,
                                       Matrix3x4& cache);

  // ---- other players ----
  void Avatar_Changed(int32_t player_id, float heading, const Vector3& position, int32_t flags);
  void Queue_Avatar_Removal(int32_t player_id, int32_t new_room);
  void Show_Speech_Marker(const char* name, const Vector3& color);
  const StarbaseAvatarRecord* Peek_Other_Avatar(int32_t player_id) const;
  size_t Get_Other_Avatar_Count() const { return Others.size(); }
  size_t Get_Pending_Removal_Count() const { return Pending.size(); }
  bool Is_Group_Member(int32_t player_id) const;

  // ---- what the room is doing, for the view and tests ----
  int32_t Get_Status() const { return Status; }
  bool Get_Move_State(int state) const { return state >= 0 && state < MOVE_STATES && MoveStates[state]; }
  bool Is_Input_Suspended() const { return InputSuspended; }
  bool Is_Arrival_Playing() const { return ArrivalPlaying; }
  bool Is_Camera_Transition_Running() const { return CameraTransition; }
  bool Is_Room_Change_Pending() const { return RoomChangePending; }
  bool Is_Leaving() const { return Leaving; }
  int Get_Arrival_Countdown() const { return ArrivalCountdown; }
  float Get_Send_Timer() const { return SendTimer; }
  const Vector3& Get_Last_Safe_Position() const { return LastSafePosition; }
  int32_t Get_Selected_Terminal() const { return SelectedTerminal; }
  int32_t Get_Selected_Character() const { return SelectedCharacter; }
  int32_t Get_Selected_Player() const { return SelectedPlayer; }
  bool Is_Door_Open(int door) const { return door >= 0 && door < DOORS && DoorOpen[door]; }
  bool Has_Control() const;

  int32_t Get_Room_Type() const { return RoomType; }
  RenderObjClass* Peek_Room_Model() const;
  // The room variant: 3 or 2 by the record's flags, else 1.
  int Get_Variant() const;
  StarbaseRoomLightsClass& Get_Lights() { return Lights; }

  // What the room holds, for the view and its tests.
  RenderObjClass* Peek_Door_Model(int door) const { return door >= 0 && door < DOORS ? DoorModels[door] : nullptr; }
  RenderObjClass* Peek_Terminal_Model(int terminal) const {
    return terminal >= 0 && terminal < TERMINALS ? TerminalModels[terminal] : nullptr;
  }
  const std::vector<RenderObjClass*>& Get_Props() const { return Props; }
  const std::vector<RenderObjClass*>& Get_Decorations() const { return Decorations; }
  const StarbaseAvatarRecord* Peek_Character(int slot) const {
    return slot >= 0 && slot < CHARACTER_SLOTS ? Characters[slot].get() : nullptr;
  }
  const StarbaseAvatarRecord* Peek_Own_Avatar() const { return OwnAvatar.get(); }
  InterfaceClass* Peek_Interaction_Popup() const { return Popup; }
  // The hangar's ship: the player's own ship model, and its button.
  RenderObjClass* Peek_Ship_Model() const { return ShipModel; }
  GadgetClass* Peek_Ship_Gadget() const { return ShipGadget; }
  // The stand-in that carries the ship and its effect during a rescue arrival's teleport, or null.
  const ClientObjectClass* Peek_Teleport_Ship() const { return TeleportShip; }
  GadgetClass* Peek_Door_Gadget(int door) const { return door >= 0 && door < DOORS ? DoorGadgets[door] : nullptr; }
  GadgetClass* Peek_Terminal_Gadget(int terminal) const {
    return terminal >= 0 && terminal < TERMINALS ? TerminalGadgets[terminal] : nullptr;
  }
  GadgetClass* Peek_Background_Gadget() const { return Background; }
  // The model names the room asked for, in order (a test looks at what a room made of its names).
  const std::vector<std::string>& Get_Requested_Models() const { return Requested; }

  // ---- names ----
  static char Race_Letter(int32_t race);
  static const char* Hangar_Prefix(int32_t race);
  static const char* Room_Base_Name(int32_t room_type, int32_t race);
  // The sign over a door leading to the room record key (0 to 4), by race and the destination's variant.
  static const char* Door_Sign(int32_t destination_key, int32_t race, bool destination_variant_3);
  static const char* Plug_Suffix(int32_t room_type);
  static const char* Booth_Model(int32_t booth_kind);
  static int32_t Enter_Trigger(int32_t room_type);
  static int32_t Leave_Trigger(int32_t room_type);
  // The sounds of the room by race (3 to 9 use race 0's).
  static const char* Dock_Sound(int32_t race);
  static const char* Undock_Sound(int32_t race);
  static const char* Door_Open_Sound(int32_t race);
  static const char* Door_Close_Sound(int32_t race);

  struct DoorInfo {
    const char* Bone;
    int32_t DestinationKey;   // -1 none
    int32_t DestinationRoom;  // -1 none
    const char* ExitCamera;
    const char* EntryCamera;
    const char* Label;
  };
  static const DoorInfo& Door(int32_t room_type, int door);

 private:
  RenderObjClass* Create_Model(const char* name);
  void Attach_Prop(const char* model_name, const char* bone);
  // A button over a part of the room, picked as the room camera sees it; owned by this window unless
  // a record owns it.
  GadgetClass* Add_Room_Button(RenderObjClass* object, uint32_t button_flags, uint32_t command, bool last_group,
                               bool record_owned);
  void Create_Own_Avatar();
  void Create_Character(int slot, const StarbaseNPCClass& npc, const char* bone);
  void Create_Ship();
  // Takes the record's gadget off this window and deletes the record (which destroys the gadget).
  void Drop_Record(std::unique_ptr<StarbaseAvatarRecord>& record);
  AvatarClass* Own_Avatar() const;
 public:
  // The player's figure says the text (an answer chosen in a conversation); nothing without the figure.
  void Say_Own_Answer(const char* text);

 private:
  static AvatarClass* Avatar_Of(const StarbaseAvatarRecord* record);
  SpaceClientClass* Client() const;
  RenderObjClass* Bone_Model() const;
  const char* Hangar_Anim(const char* suffix, char* out, size_t size) const;
  void Set_Cursor(int cursor);
  int Get_Cursor() const;
  bool Browser_In_Use() const { return false; }
  void Clear_Move_States();
  void Stop_Own_Avatar();

  // movement and camera
  void Update_Movement_Input();
  void Update_Camera();
  Matrix3x4 First_Person_Camera(const Matrix3x4& camera);
  bool Is_Line_Blocked(const Vector3& from, const Vector3& to) const;
  void Keep_Avatar_In_Room();
  void Snap_To_Floor(AvatarClass* avatar);
  void Push_Out_Of_Characters();
  // interactions
  void Update_Arrival_Countdown();
  void Start_Arrival();
  void Update_Ship();
  void Update_Timers();
  void Update_Interaction_Popup();
  void Update_Highlights();
  void Refresh_Gadget_Order();
  void Update_Doors();
  void Update_Transitions();
  void Check_Door_Exits();
  void Select_Target(int kind, int32_t index);
  void Face_Character(int slot);
  void Face_Terminal(int terminal);
  void Leave_Starbase();
  void Start_Teleport_Ship();
  void Remove_Teleport_Ship();
  bool In_Reach(const Vector3& own, const Vector3& other, float other_radius) const;
  // other players and name tags
  void Add_Other_Avatar(int32_t player_id, const Matrix3x4& transform, int32_t flags);
  void Move_Other_Avatar(StarbaseAvatarRecord& record, const Matrix3x4& transform, int32_t flags);
  void Remove_Other_Avatar(int32_t player_id);
  void Clear_Other_Avatars();
  void Update_Leaving_Avatars();
  void Update_Avatars();
  void Update_Name_Tags();
  void Place_Name_Tag(StarbaseAvatarRecord& record);
  void Set_Name_Tag(StarbaseAvatarRecord& record);
  bool Is_Pending_Removal(int32_t player_id) const;
  std::string Own_Name() const;
  // A debug line of the rooms' module ("Sbase"), reported from the caller's place.
  static void Sbase_Line(SourcePlace where, const char* format, ...) __attribute__((format(printf, 2, 3)));

  int32_t RoomType;
  StarbaseViewClass* View;
  StarbaseRoomClass* Record = nullptr;
  std::string ModelName;
  int32_t Race = 0;
  RenderObjClass* TerminalModels[TERMINALS] = {};
  GadgetClass* TerminalGadgets[TERMINALS] = {};
  RenderObjClass* DoorModels[DOORS] = {};
  GadgetClass* DoorGadgets[DOORS] = {};
  GadgetClass* Background = nullptr;
  InterfaceClass* Popup = nullptr;  // one reference
  std::unique_ptr<StarbaseAvatarRecord> OwnAvatar;
  RenderObjClass* ShipModel = nullptr;  // one reference
  GadgetClass* ShipGadget = nullptr;
  bool DoorLive[DOORS] = {};
  std::unique_ptr<StarbaseAvatarRecord> Characters[CHARACTER_SLOTS];
  std::vector<RenderObjClass*> Props;        // one reference each
  std::vector<RenderObjClass*> Decorations;  // one reference each
  std::vector<std::string> Requested;
  StarbaseRoomLightsClass Lights;
  bool Built = false;

  int32_t SelectedTerminal = -1;
  int32_t SelectedCharacter = -1;
  int32_t SelectedPlayer = -1;
  int32_t Status = STATUS_FREE;
  std::unordered_map<int32_t, std::unique_ptr<StarbaseAvatarRecord>> Others;
  struct PendingRemoval {
    int32_t PlayerID;
    float Age;
  };
  std::vector<PendingRemoval> Pending;
  bool DoorOpen[DOORS] = {};
  // The stand-in of a rescue arrival, in the object table of the client it was added to; the room
  // deletes it only when it takes it out of that table (an object the client dropped is the client's).
  ClientObjectClass* TeleportShip = nullptr;
  SpaceClientClass* TeleportClient = nullptr;
  // The session whose player's ship model the hangar shows (it goes back to that session's space scene).
  SpaceClientClass* ShipClient = nullptr;
  int ArrivalCountdown = 0;
  bool BoothOpen = false;
  bool CameraReturning = false;
  bool Leaving = false;
  bool ForwardToggle = false;
  // Counts down between position messages while the avatar moves; it starts at 0 (not below), so the
  // first movement in a room is sent at once.
  float SendTimer = 0.0f;
  float TagTimer = 0.5f;
  Matrix3x4 FirstPersonCache;
  Vector3 LastSafePosition{0.0f, 0.0f, 0.0f};
  bool CameraTransition = false;
  bool InputSuspended = false;
  bool ArrivalPlaying = false;
  bool WaitingForDeparture = false;
  bool MoveStates[MOVE_STATES] = {};
  bool RoomChangePending = false;
};

// Fills the starbase view's room table with this window.
void Install_Starbase_Room_Hooks();
// The active room window of a starbase view, or null.
StarbaseRoomInterface* Shown_Starbase_Room(ClientViewClass* view);
void Remove_Starbase_Room_Hooks();
