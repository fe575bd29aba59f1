#pragma once
// The starbase rooms: StarbaseRoomInterface is the window of one room (hangar, main deck, bazaar,
// lounge) of the starbase view. Its interface model is the room model; building the room fills it, by the
// model's named bones, with the vendor booths and characters of the starbase description, the terminal
// monitors, the doors with their signs (or closed-door plugs), the bar, the tables and the animated
// decorations, and loads the room's sounds. Activating the room shows it in the view's room scene, places
// the camera, lights the room and switches on its fog; deactivating takes all of it out again.
//
// StarbaseAvatarRecord holds one avatar shown in a room: its model, its name text and its button.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/hud/mesh_interface.h"
#include "app/Client/views/starbase_lights.h"

class AvatarClass;
class FontSys;
class GadgetClass;
class RenderObjClass;
class StarbaseNPCClass;
class StarbaseRoomClass;
class StarbaseViewClass;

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
  static constexpr int CHARACTER_SLOTS = 14;
  // Command ids of the room's gadgets and keys.
  enum : uint32_t {
    COMMAND_SHIP = 1,
    COMMAND_CHARACTER = 2,   // + slot
    COMMAND_TERMINAL = 17,   // + terminal
    COMMAND_DOOR = 22,       // + door
    COMMAND_LOOK_PRESS = 43,
    COMMAND_LOOK_RELEASE = 44,
    COMMAND_BACKGROUND = 45,
  };
  static constexpr float OWN_TAG_COLOR[3] = {0.33f, 0.33f, 0.99f};

  // The room of the type (0 to 3) with its model of that name, drawn in the view's room layer.
  StarbaseRoomInterface(StarbaseViewClass* view, const LayerClass& room_layer, int32_t room_type, const char* model_name);
  ~StarbaseRoomInterface() override;

  // Fills the room model from the starbase description and the model's bones.
  virtual void Create_Room();
  void Activate() override;
  void Deactivate() override;
  // The room keeps drawing in the view's room layer; the interaction popup moves to the view too.
  void Set_View(ViewClass* view, bool activate) override;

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
};

// Fills the starbase view's room table with this window.
void Install_Starbase_Room_Hooks();
void Remove_Starbase_Room_Hooks();
