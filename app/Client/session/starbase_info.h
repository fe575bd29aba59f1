#pragma once
// The starbase the player has docked at, built from the lounge message, and the scene settings of a
// set (background, ambient and one scene light) read from a small INI file.
//
// Lounge message records (the message's key values, int32 each):
//   data entries    rooms: Keys {room value, flag word, value 1, value 2}, the 12 data bytes values
//                   3 to 5 (int32 LE)
//   key entries     facilities: Keys {room value, facility number, facility type, unused}
//   avatar entries  NPC slots: Keys {room value, slot number, NPC id, vendor kind}, the appearance
//   Param1          the starbase id
// Room values 0 to 4 are stored under the internal room types 0, 1, 3, 2, 4 (2 and 3 swapped);
// facility types 0 to 4 and 8 keep their number, 5 and 6 are swapped, all others are refused. A bad
// record is reported and skipped; of two records for one room, facility or slot the first wins.
//
// Scene settings, section "Settings"; each group applies only when all its keys are present:
//   AmbientLightR/G/B; SceneLightR/G/B (diffuse and specular); SceneLightX/Y/Z/W (the light's
//   rotation, keeping its distance from the target along the rotation's z axis);
//   SceneLightDistance/Intensity/AttenStart/AttenEnd/AttenOn (the light moved to that distance from the
//   target along its current direction); BackgroundR/G/B.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "Qflib/refcount.h"
#include "app/shared/avatar_desc.h"
#include "engine/core/light.h"
#include "engine/math/vector3.h"

class LoungeNPCPacketClass;

class StarbaseFacilityClass {
 public:
  static constexpr uint32_t INVALID = 0xFFFFFFFFu;
  uint32_t FacilityNumber = 0;
  uint32_t FacilityType = INVALID;
  uint32_t Reserved = 0;
};

class StarbaseNPCClass {
 public:
  // The vendor kind 0 to 7 (role 2 to 9), else -1.
  int Get_Vendor_Type() const { return (Role >= 2 && Role <= 9) ? int(Role) - 2 : -1; }
  uint32_t SlotNumber = 0;
  uint32_t NPCId = 0;
  uint32_t Role = 0;
  AvatarDescClass AvatarDesc;
};

class StarbaseRoomClass {
 public:
  static constexpr uint32_t NOT_ACTIVE = 0xFFFFFFFFu;
  static constexpr int NUM_FLAGS = 9;
  static constexpr int NUM_VALUES = 5;

  StarbaseFacilityClass* Find_Facility(uint32_t number) const;
  StarbaseNPCClass* Find_NPC(uint32_t slot) const;

  uint32_t RoomType = NOT_ACTIVE;
  bool Flags[NUM_FLAGS] = {};
  int32_t Values[NUM_VALUES] = {};
  std::unordered_map<uint32_t, std::unique_ptr<StarbaseFacilityClass>> Facilities;
  std::unordered_map<uint32_t, std::unique_ptr<StarbaseNPCClass>> NPCs;
};

class StarbaseInfoClass {
 public:
  // The room of an internal room type, or null.
  StarbaseRoomClass* Find_Room(uint32_t room_type) const;

  uint32_t StarbaseId = 0;
  std::unordered_map<uint32_t, std::unique_ptr<StarbaseRoomClass>> Rooms;
};

// The internal room type of a message room value; NOT_ACTIVE outside 0 to 4.
uint32_t Starbase_Room_Type(int32_t message_value);
// The internal facility type of a message facility type; INVALID when not valid.
uint32_t Starbase_Facility_Type(int32_t message_value);
// The text shown over a terminal of an internal facility type; null for unknown types.
const char* Starbase_Facility_Text(uint32_t facility_type);

std::unique_ptr<StarbaseInfoClass> Create_Starbase_Info(const LoungeNPCPacketClass& packet);

class SceneSettingsClass {
 public:
  SceneSettingsClass();
  SceneSettingsClass(const SceneSettingsClass&) = delete;
  SceneSettingsClass& operator=(const SceneSettingsClass&) = delete;
  ~SceneSettingsClass();

  // False when the file does not load (nothing changed); otherwise starts from the defaults.
  bool Load(const char* file_name, const Vector3& target);

  LightClass* Peek_Light() const { return SceneLight; }
  const Vector3& Get_Background_Color() const { return BackgroundColor; }
  const Vector3& Get_Ambient_Color() const { return AmbientColor; }

 private:
  LightClass* SceneLight;  // one reference held
  Vector3 BackgroundColor{0.0f, 0.0f, 0.0f};
  Vector3 AmbientColor{0.0f, 0.0f, 0.0f};
};
