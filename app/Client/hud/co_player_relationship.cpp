/*
 * Keeps a table of named colour sets read from an ini file and picks one for an object by how it
 * stands to the player. Picks go through a per-standing cache that is filled on first use and has
 * to be dropped whenever the table changes. The server messages alter only the relationship stored
 * on the object; colours are chosen afresh at each query, so a change shows at the next one. A
 * query made before the file is loaded reports the missing section and caches grey until the load
 * drops it.
 */
#include "app/Client/hud/co_player_relationship.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "Qflib/ini.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/Packets/pk_player_object_relationship.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/player_records.h"
#include "base/report/debug_report.h"

namespace {

std::map<std::string, RelationshipColors>& Color_Table() {
  static std::map<std::string, RelationshipColors> table;
  return table;
}

// The values index both STANDING_SECTIONS and the cache, so a new standing goes before
// STANDING_COUNT and its section name at the same position.
enum Standing { NEUTRAL, ATTACKING, GROUP, PLAYER, KOS, SHUN, FRIENDLY, ADORE, STANDING_COUNT };
constexpr const char* STANDING_SECTIONS[STANDING_COUNT] = {"Neutral", "Attacking", "Group", "Player",
                                                           "KOS",     "Shun",      "Friendly", "Adore"};

// Each standing's record as first looked up; dropped when the table is cleared or reloaded, so a new
// game's file takes effect.
std::optional<RelationshipColors>& Standing_Cache(int standing) {
  static std::optional<RelationshipColors> cache[STANDING_COUNT];
  return cache[standing];
}

void Drop_Standing_Cache() {
  for (int i = 0; i < STANDING_COUNT; ++i) Standing_Cache(i).reset();
}

RelationshipColors Fallback_Colors() {
  const ColorPair grey{RELATIONSHIP_GREY, RELATIONSHIP_GREY};
  return {grey, grey, grey, grey};
}

// "r,g,b"; false (and grey) for text that is not three finite numbers. Components are held to 0..1.
bool Parse_Color(const char* text, Vector3& color) {
  float r = 0, g = 0, b = 0;
  char extra = 0;
  // The trailing %c catches leftovers: "1,0,0 x" gives 4 and is refused, while "1,0,0" followed by
  // blanks still gives 3.
  const int n = std::sscanf(text, "%f,%f,%f %c", &r, &g, &b, &extra);
  // %f also accepts "nan" and "inf"; a NaN would slip through the clamp below, as both of its
  // comparisons are false.
  if (n != 3 || !std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b)) {
    color = RELATIONSHIP_GREY;
    return false;
  }
  // For example, "1.5,-0.2,0.5" becomes 1, 0, 0.5 and still counts as readable.
  auto unit = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
  color = Vector3(unit(r), unit(g), unit(b));
  return true;
}

ColorPair Read_Pair(const INISectionClass& section, const char* name) {
  ColorPair pair{RELATIONSHIP_GREY, RELATIONSHIP_GREY};
  const INIEntryClass* color_1_entry = section.Find_Entry((std::string(name) + "1").c_str());
  if (REPORT_IF(!color_1_entry)) return pair;
  const INIEntryClass* color_2_entry = section.Find_Entry((std::string(name) + "2").c_str());
  if (color_2_entry == nullptr) color_2_entry = color_1_entry;
  // Both texts are parsed before the check, so one bad text greys only its own half of the pair.
  const bool color_1_result = Parse_Color(color_1_entry->Get_Value(), pair.Color1);
  const bool color_2_result = Parse_Color(color_2_entry->Get_Value(), pair.Color2);
  G_ASSERT(color_1_result && color_2_result);
  return pair;
}

RelationshipColors Standing_Colors(int standing) {
  std::optional<RelationshipColors>& cached = Standing_Cache(standing);
  // The grey fallback is cached too, so a missing section is reported once per standing, not at
  // every query.
  if (!cached) cached = Find_Relationship_Colors(STANDING_SECTIONS[standing]);
  return *cached;
}

ClientObjectClass* Find_Client_Object(SpaceClientClass* client, int32_t id) {
  return client != nullptr ? client->Find_Object(id) : nullptr;
}

}  // namespace

void Load_Relationship_Colors(const char* file_name) {
  // A failed load returns before the cache is dropped, which is right because the table has not
  // changed either.
  INIClass ini;
  if (file_name == nullptr || !ini.Load_File(file_name)) {
    Fail_If_Reported("!ini.Load(filename.c_str())", TESS_SOURCE_NAME, __LINE__);
    Debug_Error("Relationship", "error", TESS_SOURCE_NAME, __LINE__, "Failed to load gutter color ini (%s)",
                file_name != nullptr ? file_name : "");
    return;
  }
  // Sections are merged into the table: a name that the new file lacks keeps its earlier colours
  // unless Clear_Relationship_Colors ran first.
  for (const INISectionClass* section = ini.First_Section(); section != nullptr; section = section->Next_Section()) {
    RelationshipColors colors;
    colors.Target = Read_Pair(*section, "Target");
    colors.Mouse = Read_Pair(*section, "Mouse");
    colors.NotTarget = Read_Pair(*section, "NotTarget");
    colors.JumpStart = Read_Pair(*section, "JumpStart");
    Color_Table()[section->Get_Name()] = colors;
  }
  Drop_Standing_Cache();
}

void Clear_Relationship_Colors() {
  Color_Table().clear();
  Drop_Standing_Cache();
}

RelationshipColors Find_Relationship_Colors(const char* name) {
  // Uses find, not operator[], so that asking for an unknown name does not add an entry to the
  // table.
  auto found = Color_Table().find(name != nullptr ? name : "");
  if (found != Color_Table().end()) return found->second;
  Debug_Error("Relationship", "error", TESS_SOURCE_NAME, __LINE__, "Failed to lookup gutter color %s",
              name != nullptr ? name : "");
  return Fallback_Colors();
}

bool Is_Neutral_Kind(const ClientObjectClass* object) {
  if (object == nullptr) return true;
  switch (object->Get_Object_Kind()) {
    case 0: case 1: case 2: case 11: case 12: case 28: case 33:
      return false;
    default:
      return true;
  }
}

bool Is_Rescue_Beacon_Active(ClientObjectClass* object) {
  if (object == nullptr || !object->Is_Ship()) return false;
  AuxRecordNode* aux_data = object->Peek_Aux_Data();
  if (REPORT_IF(!aux_data)) return false;
  auto* beacon = Find_Delta<BoolLeaf>(aux_data, "IsRescueBeaconActive");
  // A record without the flag counts as a beacon that is off.
  return beacon != nullptr && beacon->Get();
}

// Walks the player's own group record and matches by game ID; empty slots and members without an
// ID are passed over.
bool Is_Group_Member(SpaceClientClass* client, ClientObjectClass* object) {
  if (object == nullptr || !object->Is_Player()) return false;
  PlayerRecordClass* aux_data = client != nullptr ? client->Peek_Player_Record() : nullptr;
  if (REPORT_IF(!aux_data)) return false;
  auto* group_data = Find_Delta<GroupInfoRecord>(aux_data, "GroupInfo");
  if (REPORT_IF(!group_data || !group_data->Is_Valid() || group_data->Members == nullptr)) return false;
  for (int i = 0; i < group_data->Members->Get_Count(); ++i) {
    const GroupMemberRecord* member = group_data->Members->Get_Element(i);
    if (member != nullptr && member->GameID != nullptr && member->GameID->Get() == object->Get_Game_ID()) return true;
  }
  return false;
}

// The order of the tests decides. A group member who is attacking shows Attacking, and one who is
// not shows Group even with reaction 0, which would otherwise give KOS.
RelationshipColors Get_Relationship_Colors(SpaceClientClass* client, ClientObjectClass* object) {
  if (object == nullptr || Is_Neutral_Kind(object)) return Standing_Colors(NEUTRAL);
  const PlayerObjectRelationship& relationship = object->Get_Relationship();
  if (relationship.IsAttacking) return Standing_Colors(ATTACKING);
  if (Is_Group_Member(client, object)) return Standing_Colors(GROUP);
  if (object->Is_Player()) return Standing_Colors(PLAYER);
  switch (relationship.Reaction) {
    case 0: return Standing_Colors(KOS);
    case 1: return Standing_Colors(SHUN);
    case 2: return Standing_Colors(FRIENDLY);
    case 3: return Standing_Colors(ADORE);
    default:
      // A reaction outside 0 to 3 asserts and, if execution goes on, takes the Shun colours.
      G_ASSERT(0);
      return Standing_Colors(SHUN);
  }
}

// Replaces the whole relationship, both reaction and attacking flag, whereas the two list messages
// below change one field each.
void Apply_Relationship_Packet(SpaceClientClass* client, const PlayerObjectRelationshipPacket& message) {
  ClientObjectClass* object = Find_Client_Object(client, message.ObjectID);
  if (REPORT_IF(!object)) return;
  object->Set_Relationship(message.Get_Relationship());
}

void Apply_Reaction_Updates(SpaceClientClass* client, const PlayerObjectReactionUpdatePacket& message) {
  for (auto it = message.Get_Iterator(); !it->Is_Done(); it->Next()) {
    const PlayerObjectReactionUpdatePacket::Entry entry = it->Get_Current();
    ClientObjectClass* object = Find_Client_Object(client, entry.ObjectID);
    // An object the client does not know (yet) is skipped; the others still take their update.
    if (REPORT_IF(!object)) continue;
    // Works on a copy and stores it back whole, so the attacking flag survives a reaction update.
    PlayerObjectRelationship relationship = object->Get_Relationship();
    relationship.Reaction = entry.Reaction;
    object->Set_Relationship(relationship);
  }
}

void Apply_Attacker_Updates(SpaceClientClass* client, const PlayerObjectIsAttackingUpdatePacket& message) {
  for (auto it = message.Get_Iterator(); !it->Is_Done(); it->Next()) {
    ClientObjectClass* object = Find_Client_Object(client, it->Get_Current());
    if (REPORT_IF(!object)) continue;
    PlayerObjectRelationship relationship = object->Get_Relationship();
    // One flag serves the whole list: each object named starts or stops attacking together, and
    // its reaction is kept.
    relationship.IsAttacking = message.Attacking != 0;
    object->Set_Relationship(relationship);
  }
}
