/*
 * Turns a lounge message into rooms that own their facilities and NPC slots, and sets up the light
 * and colours of a set from an INI file. Rooms are built first, because each facility or NPC
 * record is filed under a room that must already be stored. The lookups hand out plain pointers to
 * objects the maps keep owning. Loading settings puts the defaults in place and then lays the
 * groups of keys over them in a fixed order, each light placement starting from where the previous
 * one left the light.
 */
#include "app/Client/session/starbase_info.h"

#include <cmath>
#include <cstring>

#include "Qflib/ini.h"
#include "app/Packets/pkfindmember.h"
#include "base/report/debug_report.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/quaternion.h"

namespace {

constexpr const char* STARBASE_INFO = "Starbase Info";

void Report_Duplicate(const char* text, SourcePlace where = SourcePlace::Current()) {
  Debug_Say(STARBASE_INFO, "info", where.File, where.Line, "%s", text);
}

// Assembles the number byte by byte, so the result does not depend on the machine's byte order.
// The bytes 2C 01 00 00 (hex) give 300.
int32_t LE32(const uint8_t* b) {
  return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

// The room of a record's room value, reported when the value or the room is missing.
StarbaseRoomClass* Room_Of(std::unordered_map<uint32_t, std::unique_ptr<StarbaseRoomClass>>& rooms,
                           int32_t room_value) {
  const uint32_t room_type = Starbase_Room_Type(room_value);
  if (room_type == StarbaseRoomClass::NOT_ACTIVE) {
    Fail_If_Reported("room_type == StarbaseRoomClass::NOT_ACTIVE", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  const auto it = rooms.find(room_type);
  StarbaseRoomClass* room = it == rooms.end() ? nullptr : it->second.get();
  FAIL_IF(room == 0);
  return room;
}

}  // namespace

uint32_t Starbase_Room_Type(int32_t message_value) {
  static constexpr uint32_t TYPES[5] = {0, 1, 3, 2, 4};
  // The range test comes before the lookup, so a negative or too large value never indexes the
  // table.
  return (message_value >= 0 && message_value <= 4) ? TYPES[message_value] : StarbaseRoomClass::NOT_ACTIVE;
}

uint32_t Starbase_Facility_Type(int32_t message_value) {
  switch (message_value) {
    case 0: case 1: case 2: case 3: case 4: case 8: return uint32_t(message_value);
    case 5: return 6;
    case 6: return 5;
    default: return StarbaseFacilityClass::INVALID;
  }
}

// The index is the internal type, so a message value has to pass through Starbase_Facility_Type
// first: message value 5 becomes 6 and reads "Training". INVALID lies past the end of the table
// and gives null.
const char* Starbase_Facility_Text(uint32_t facility_type) {
  static constexpr const char* TEXTS[] = {"Refining",    "Analyze", "Manufacturing", "Jobs",
                                          "Intergalactic Net", "Customize Ship", "Training", "SolSec",
                                          "Bank",        "Bar",     "Pool Table",    "Dressing Room"};
  return facility_type < std::size(TEXTS) ? TEXTS[facility_type] : nullptr;
}

StarbaseFacilityClass* StarbaseRoomClass::Find_Facility(uint32_t number) const {
  const auto it = Facilities.find(number);
  return it == Facilities.end() ? nullptr : it->second.get();
}

StarbaseNPCClass* StarbaseRoomClass::Find_NPC(uint32_t slot) const {
  const auto it = NPCs.find(slot);
  return it == NPCs.end() ? nullptr : it->second.get();
}

StarbaseRoomClass* StarbaseInfoClass::Find_Room(uint32_t room_type) const {
  const auto it = Rooms.find(room_type);
  return it == Rooms.end() ? nullptr : it->second.get();
}

// Makes three passes over the message: rooms, then facilities, then NPCs. The result is never
// null; if every record is refused it holds the starbase id and no rooms.
std::unique_ptr<StarbaseInfoClass> Create_Starbase_Info(const LoungeNPCPacketClass& packet) {
  std::unordered_map<uint32_t, std::unique_ptr<StarbaseRoomClass>> rooms;
  for (const LoungeDataEntry& entry : packet.DataEntries) {
    const uint32_t room_type = Starbase_Room_Type(entry.Keys[0]);
    // Skipping a room here also costs it its contents: facility and NPC records with the same room
    // value are turned down by Room_Of.
    if (room_type == StarbaseRoomClass::NOT_ACTIVE) {
      Fail_If_Reported("room_type == StarbaseRoomClass::NOT_ACTIVE", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    auto room = std::make_unique<StarbaseRoomClass>();
    room->RoomType = room_type;
    // Bit 0 of the flag word goes to Flags[0], bit 8 to Flags[8], and higher bits are ignored. A
    // word of 5 sets Flags[0] and Flags[2].
    for (int bit = 0; bit < StarbaseRoomClass::NUM_FLAGS; ++bit) {
      room->Flags[bit] = (uint32_t(entry.Keys[1]) >> bit & 1u) != 0;
    }
    room->Values[0] = entry.Keys[2];
    room->Values[1] = entry.Keys[3];
    // Byte offsets 0, 4 and 8 of the data fill Values[2], Values[3] and Values[4].
    for (int i = 0; i < 3; ++i) room->Values[2 + i] = LE32(entry.Data + 4 * i);
    // No two valid room values share a room type, so a hit here means that the message repeats a
    // room value. The finished second room is dropped and the stored one stays untouched.
    if (rooms.count(room_type)) {
      Report_Duplicate("Duplicate room type definition encountered");
      continue;
    }
    rooms.emplace(room_type, std::move(room));
  }
  for (const LoungeKeyEntry& entry : packet.KeyEntries) {
    // The type is checked before the room, so a record with both wrong is reported for its type
    // only.
    const uint32_t facility_type = Starbase_Facility_Type(entry.Keys[2]);
    if (facility_type == StarbaseFacilityClass::INVALID) {
      Fail_If_Reported("facility_type == StarbaseFacilityClass::INVALID", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    StarbaseRoomClass* room = Room_Of(rooms, entry.Keys[0]);
    if (room == nullptr) continue;
    const uint32_t number = uint32_t(entry.Keys[1]);
    if (room->Facilities.count(number)) {
      Report_Duplicate("Duplicate facility type definition encountered");
      continue;
    }
    auto facility = std::make_unique<StarbaseFacilityClass>();
    facility->FacilityNumber = number;
    facility->FacilityType = facility_type;
    room->Facilities.emplace(number, std::move(facility));
  }
  for (const LoungeAvatarEntry& entry : packet.AvatarEntries) {
    const int32_t vendor_kind = entry.Keys[3];
    // Vendor kinds move up by 2, which leaves role 0 for an NPC that is no vendor. Kind 3 becomes
    // role 5, and Get_Vendor_Type turns it back into 3; kind 8 or -1 becomes role 0 and the NPC is
    // still kept.
    const uint32_t role = (vendor_kind >= 0 && vendor_kind <= 7) ? uint32_t(vendor_kind) + 2 : 0u;
    StarbaseRoomClass* room = Room_Of(rooms, entry.Keys[0]);
    if (room == nullptr) continue;
    const uint32_t slot = uint32_t(entry.Keys[1]);
    if (room->NPCs.count(slot)) {
      Report_Duplicate("Duplicate npc slot definition encountered");
      continue;
    }
    auto npc = std::make_unique<StarbaseNPCClass>();
    npc->SlotNumber = slot;
    npc->NPCId = uint32_t(entry.Keys[2]);
    npc->Role = role;
    npc->AvatarDesc = entry.AvatarDesc;
    room->NPCs.emplace(slot, std::move(npc));
  }
  auto info = std::make_unique<StarbaseInfoClass>();
  info->StarbaseId = uint32_t(packet.Param1);
  info->Rooms = std::move(rooms);
  return info;
}

// ---- Scene settings ----------------------------------------------------------------------------------

SceneSettingsClass::SceneSettingsClass() : SceneLight(new LightClass(LightClass::POINT)) {}

// Gives back the one reference taken in the constructor, so a pointer from Peek_Light must not be
// relied on after this unless its user holds a reference too.
SceneSettingsClass::~SceneSettingsClass() { SceneLight->Release_Ref(); }

namespace {

// The values of a group of keys, when all of them are present.
template <size_t N>
bool Read_Group(const INIClass& ini, const char* const (&keys)[N], float (&values)[N]) {
  // All keys are looked up before the first value is written, so an incomplete group leaves the
  // output as it was. Looking for the entry also tells a missing key from one that is set to 0.
  for (size_t i = 0; i < N; ++i) {
    if (ini.Find_Entry("Settings", keys[i]) == nullptr) return false;
  }
  for (size_t i = 0; i < N; ++i) values[i] = ini.Get_Float("Settings", keys[i], 0.0f);
  return true;
}

}  // namespace

bool SceneSettingsClass::Load(const char* file_name, const Vector3& target) {
  INIClass ini;
  if (file_name == nullptr || !ini.Load_File(file_name) || !ini.Is_Loaded()) return false;

  LightClass& light = *SceneLight;
  // The defaults are set again on each load, so a group missing from this file does not keep the
  // values of the file loaded before.
  light.Set_Intensity(1.0f);
  light.Set_Always_Visible(true);
  light.Enable_Far_Attenuation(false);
  light.Set_Far_Attenuation_Range(1000000.0f, 1000000.0f);
  light.Set_Ambient({0.0f, 0.0f, 0.0f});
  light.Set_Diffuse({1.0f, 1.0f, 1.0f});
  light.Set_Specular({1.0f, 1.0f, 1.0f});
  BackgroundColor = {0.0f, 0.0f, 0.0f};
  AmbientColor = {0.33f, 0.33f, 0.33f};
  // Seen from a target at the origin, this places the light about 5831 units away, the distance
  // the rotation group keeps unless the distance group changes it.
  light.Set_Transform(Matrix3x4(Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3(0.0f, 5000.0f, 3000.0f)));

  float v3[3];
  float v4[4];
  float v5[5];
  if (Read_Group(ini, {"AmbientLightR", "AmbientLightG", "AmbientLightB"}, v3)) AmbientColor = {v3[0], v3[1], v3[2]};
  if (Read_Group(ini, {"SceneLightR", "SceneLightG", "SceneLightB"}, v3)) {
    light.Set_Diffuse({v3[0], v3[1], v3[2]});
    light.Set_Specular({v3[0], v3[1], v3[2]});
  }
  if (Read_Group(ini, {"SceneLightX", "SceneLightY", "SceneLightZ", "SceneLightW"}, v4)) {
    // The distance is measured before the transform is replaced, since the new position is the
    // target plus the rotated z axis times that distance.
    const Vector3 from = light.Get_Position() - target;
    const float d = std::sqrt(from.x * from.x + from.y * from.y + from.z * from.z);
    Matrix3x4 rotation(Quaternion(v4[0], v4[1], v4[2], v4[3]), Vector3(0.0f, 0.0f, 0.0f));
    const Vector3 axis = rotation.Get_Z_Vector();
    rotation.Set_Translation(target + axis * d);
    light.Set_Transform(rotation);
  }
  if (Read_Group(ini, {"SceneLightDistance", "SceneLightIntensity", "SceneLightAttenStart", "SceneLightAttenEnd",
                       "SceneLightAttenOn"},
                 v5)) {
    light.Set_Intensity(v5[1]);
    light.Set_Far_Attenuation_Range(v5[2], v5[3]);
    // Attenuation is on only when the key reads as the integer 1. The same key is listed in the
    // group as well, so leaving it out disables the whole group.
    light.Enable_Far_Attenuation(ini.Get_Int("Settings", "SceneLightAttenOn", 0) == 1);
    // Measured from the target, so that a set lit around an object off the origin keeps its light
    // at the given distance from that object.
    const Vector3 from = light.Get_Position() - target;
    const float length = std::sqrt(from.x * from.x + from.y * from.y + from.z * from.z);
    // A light sitting exactly on the target has no direction; the zero vector avoids a division by
    // zero and leaves the light at the target.
    const Vector3 direction = length > 0.0f ? from * (1.0f / length) : Vector3(0.0f, 0.0f, 0.0f);
    // With the target at (10, 0, 0), the light at (10, 0, 50) and a distance of 20, the direction
    // is (0, 0, 1) and the light ends at (10, 0, 20).
    light.Set_Position(target + direction * v5[0]);
  }
  if (Read_Group(ini, {"BackgroundR", "BackgroundG", "BackgroundB"}, v3)) BackgroundColor = {v3[0], v3[1], v3[2]};
  return true;
}
