/*
 * Turns an object's replicated aux data into what the player reads: its name with a title or rank,
 * its combat level and its guild label with a colour. Values are looked up by key at each call and
 * nothing is cached here, so callers poll the change tests to learn when a text needs rebuilding.
 * The guild methods build on each other: the rank decides whether there is a label or colour, then
 * the comparison with the local player's guild decides how much is shown.
 */
#include <cstring>

#include "app/Client/world/client_object.h"
#include "app/shared/item_state_text.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/object_trees.h"
#include "base/report/debug_report.h"

namespace {

// A string member that exists and holds a value (a member of another type is reported by the lookup).
const char* Held_Text(AuxRecordNode* tree, const char* key) {
  // Null stands for no tree, no such member or no value held, so callers need one test. A held but
  // empty text comes back as a non-null "".
  if (tree == nullptr) return nullptr;
  DeltaStringClass* text = Find_Delta<DeltaStringClass>(tree, key);
  return (text != nullptr && text->Is_Valid()) ? text->Get() : nullptr;
}

// Works on the untyped node, so it serves string members and the guild rank alike.
bool Member_Changed(AuxRecordNode* tree, const char* key) {
  if (tree == nullptr) return false;
  DeltaLookupClass* lookup = tree->Get_Lookup();
  DeltaClass* node = lookup != nullptr ? lookup->Find(AuxNameClass(key)) : nullptr;
  return node != nullptr && node->Is_Changed();
}

// OwnGuildOnly hides the colour from players outside the ship's guild.
struct GuildColour {
  Vector3 Colour;
  bool OwnGuildOnly;
};
// By guild rank 1 .. 5.
const GuildColour GUILD_COLOURS[5] = {
    {Vector3(0.66f, 0.0f, 0.0f), true},   {Vector3(0.66f, 0.0f, 0.66f), true},
    {Vector3(0.31f, 1.0f, 0.0f), false},  {Vector3(0.66f, 0.0f, 0.66f), true},
    {Vector3(1.0f, 1.0f, 1.0f), true},
};

}  // namespace

void ClientObjectClass::Get_Name(StringClass& name) {
  const char* first = Kind == 1 ? "Owner" : "Name";
  const char* second = Kind == 1 ? "Name" : "Owner";
  const char* text = Held_Text(AuxData.get(), first);
  // The second key is tried only when the first holds no value; a held empty text still counts as
  // the name.
  if (text == nullptr) text = Held_Text(AuxData.get(), second);
  name = text != nullptr ? text : "Unknown";
}

void ClientObjectClass::Get_Display_Name(StringClass& name) {
  StringClass plain;
  Get_Name(plain);
  const char* prefix = Held_Text(AuxData.get(), "Title");
  // Unlike the plain name, an empty title counts as missing and lets the rank step in. Title ""
  // with rank "Ensign" and name "Rook" gives "Ensign Rook".
  if (prefix == nullptr || *prefix == '\0') prefix = Held_Text(AuxData.get(), "Rank");
  if (prefix != nullptr && *prefix != '\0') {
    name = prefix;
    name += " ";
    name += plain;
  } else {
    name = plain;
  }
}

bool ClientObjectClass::Update_Display_Name(StringClass& name) {
  // These are the keys that Get_Display_Name reads; a new source there must be added here too. The
  // first changed key is enough, as the whole name is rebuilt.
  for (const char* key : {"Owner", "Name", "Rank", "Title"}) {
    if (Member_Changed(AuxData.get(), key)) {
      Get_Display_Name(name);
      return true;
    }
  }
  return false;
}

bool ClientObjectClass::Get_Combat_Level(int32_t& level) {
  IntLeaf* combat = AuxData ? Find_Valid_Delta<IntLeaf>(AuxData.get(), "CombatLevel") : nullptr;
  if (combat == nullptr) return false;
  level = combat->Get();
  return true;
}

void ClientObjectClass::Get_Combat_Level_Text(StringClass& text) {
  // Without a level from the server there is nothing to tell: a made-up "0" would contradict the
  // level the target display shows.
  int32_t level = 0;
  if (!Get_Combat_Level(level)) {
    text = "";
    return;
  }
  text.Format(" (Combat Lvl %d)", level);
}

bool ClientObjectClass::Is_Rescue_Beacon_Active() {
  // The kind test comes first, so objects that are no ships get a quiet false and only a ship
  // without aux data is reported.
  if (!Is_Ship()) return false;
  if (!AuxData) {
    FAIL_IF(!AuxData);
    return false;
  }
  auto* beacon = Find_Delta<DeltaTemplateClass<bool>>(AuxData.get(), "IsRescueBeaconActive");
  return beacon != nullptr && beacon->Get();
}

bool ClientObjectClass::Has_Guild_Rank() {
  if (!Is_Ship()) return false;
  if (!AuxData) {
    FAIL_IF(!AuxData);
    return false;
  }
  return Find_Valid_Delta<DeltaTemplateClass<GuildRankType>>(AuxData.get(), "GuildRank") != nullptr;
}

int32_t ClientObjectClass::Get_Guild_Rank() {
  if (!Is_Ship()) return 0;
  if (!AuxData) {
    FAIL_IF(!AuxData);
    return 0;
  }
  // Does not ask whether the member holds a value, which Has_Guild_Rank does.
  auto* rank = Find_Delta<DeltaTemplateClass<GuildRankType>>(AuxData.get(), "GuildRank");
  return rank != nullptr ? static_cast<int32_t>(rank->Get()) : 0;
}

bool ClientObjectClass::Is_In_Local_Players_Guild() {
  if (!Is_Ship() || Client == nullptr || !AuxData) return false;
  auto* player = dynamic_cast<ClientObjectClass*>(Client->Find_Object(Client->Get_Player_Game_ID()));
  // The local player's object may be absent from the world table; then nobody counts as a guild
  // mate.
  if (player == nullptr) return false;
  const char* own = Held_Text(player->AuxData.get(), "GuildName");
  const char* theirs = Held_Text(AuxData.get(), "GuildName");
  return own != nullptr && theirs != nullptr && std::strcmp(own, theirs) == 0;
}

void ClientObjectClass::Get_Guild_Label(StringClass& label) {
  // Cleared first, so each early return leaves an empty label instead of the caller's old text.
  label = "";
  if (!Is_Ship()) return;
  if (!AuxData) {
    FAIL_IF(!AuxData);
    return;
  }
  int32_t rank = Get_Guild_Rank();
  if (rank == 0) return;
  const char* guild = Held_Text(AuxData.get(), "GuildName");
  label = "[";
  label += guild != nullptr ? guild : "";
  if (Is_In_Local_Players_Guild()) {
    char rank_name[32] = "";
    // The range is checked before the conversion; a rank without a name leaves just "[Guild]".
    if (rank > 0 && rank < GUILD_RANK_COUNT && Guild_Rank_To_String(rank_name, sizeof(rank_name), rank) != nullptr) {
      label += " ";
      label += rank_name;
    }
  }
  label += "]";
}

bool ClientObjectClass::Guild_Label_Changed() {
  return Member_Changed(AuxData.get(), "GuildName") || Member_Changed(AuxData.get(), "GuildRank");
}

bool ClientObjectClass::Get_Guild_Label_Colour(Vector3& colour) {
  if (!Is_Ship()) return false;
  if (!AuxData) {
    FAIL_IF(!AuxData);
    return false;
  }
  int32_t rank = Get_Guild_Rank();
  if (rank < 1 || rank > 5) return false;
  // Ranks start at 1 and the table at 0: rank 3 reads entry 2, the one colour shown to players of
  // other guilds too.
  const GuildColour& entry = GUILD_COLOURS[rank - 1];
  if (entry.OwnGuildOnly && !Is_In_Local_Players_Guild()) return false;
  colour = entry.Colour;
  return true;
}
