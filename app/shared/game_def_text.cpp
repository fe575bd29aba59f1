/*
 * Turns numeric game codes into texts for display, and some names back into codes, by way of
 * constant tables. Where a code is the index into its table, it is checked against the table's
 * range first, and a code outside it yields a fallback text or null. Sub-categories have gaps in
 * their numbers, so their table is searched row by row instead. Guild messages come out as
 * templates whose $...$ marks Substitute_Symbols can fill from a map of names and values. The
 * tables never change, so the functions share no mutable state and can be called in any order.
 */
#include "app/shared/game_def_text.h"

#include <cstring>
#include <iterator>

#include "base/report/debug_report.h"
#include "app/shared/strconv_lib.h"

namespace {

// Indexed by message type, so the order must match the GMSG_ values. With the size fixed at
// GMSG_MAX, an extra text fails to compile, but a missing one leaves a null pointer at the end.
// The symbols are used loosely: $GuildName$ stands where the rank goes in the promote and demote
// texts, and $OtherName$ where the amount goes in the registration fee text. A text that is just
// $OtherName$ is wholly supplied by the caller.
constexpr const char* GuildMessages[GMSG_MAX] = {
    "INVALID",
    "$OtherName$",
    "$OtherName$",
    "$OtherName$",
    "$OtherName$",
    "Guild : Internal error while processing that command.",
    "Guild : $OtherName$ is not a valid player name.",
    "Guild : $GuildName$ is not a valid guild name.",
    "Guild : You must be in a guild to issue this command.",
    "Guild : Not implemented yet.",
    "Guild : Invalid command.",
    "Guild : Usage /gc promote [player name] - If you do not specify a player name, you must have the player targetted.",
    "Guild : Usage /gc demote [player name] - If you do not specify a player name, you must have the player targetted.",
    "Guild : Usage /gc recruit <player name> - You must specify the player name.",
    "Guild : Usage /gc remove <player name> - You must specify the player name.",
    "Guild : Usage /gc stats <guild name> - You must specify the guild name.",
    "Guild : Usage /gc publicstats <on | off> - You must specify 'on' or 'off'.",
    "Guild : Usage /gc contributions <player name> - You must specify the name of a player in your guild.",
    "Guild : Usage /gc tag <player name> <tag string> - You must specify both the player name and the tag string.",
    "Guild : Usage /gmgc disband <guild name> - You must specify the name of the guild to disband.",
    "Guild : Usage /gmgc rename \"<guild name>\" \"<new guild name>\" - You must specify the old and new guild names, and the names must be wrapped in double-quotes.",
    "Guild : All group members must not already be part of other guilds.",
    "Guild : $OtherName$ is already a founder of another pending guild, unable to continue guild formation.",
    "Guild : The guild name '$GuildName$' violates the Terms of Service agreement and cannot be used. Please choose another name for your guild.",
    "Guild : That guild name is already in use. Please choose another.",
    "Guild : A guild of that name is already in the process of being created. Try again later.",
    "Guild : The guild registration fee of $OtherName$ credits has been deducted from your account.",
    "Guild : You no longer have enough credits to cover the guild registration fee! Guild creation aborted.",
    "Guild : Your guild registration fee has been refunded.",
    "Guild : You must be in a guild in order to recruit a member!",
    "Guild : You cannot recruit someone who is already in a guild.",
    "Guild : Your guild rank is not high enough to recruit members!",
    "Guild : The formation of $GuildName$ was aborted by $OtherName$!",
    "Guild : $OtherName$ has declined your invitation to join $GuildName$!",
    "Guild : $OtherName$ has been recruited into $GuildName$!",
    "Guild : You must be in the same guild as $OtherName$ to use this command.",
    "Guild : Your guild rank has been set to '$OtherName$!'",
    "Guild : You cannot promote yourself!",
    "Guild : Your guild rank is not high enough to promote $OtherName$!",
    "Guild : You have promoted $OtherName$ to '$GuildName$' status!",
    "Guild : You cannot demote yourself!",
    "Guild : $OtherName$ cannot be demoted any further!",
    "Guild : Your guild rank is not high enough to demote $OtherName$!",
    "Guild : You have demoted $OtherName$ to '$GuildName$' status!",
    "Guild : Your guild rank is not high enough to remove $OtherName$ from the guild!",
    "Guild : You have removed $OtherName$ from the guild!",
    "Guild : You have been removed from the guild by $OtherName$!",
    "Guild : You may not leave the guild, you must promote another officer to leader first!",
    "Guild : You have left $GuildName$!",
    "Guild : Your guild rank is not high enough to disband the guild!",
    "Guild : You have disbanded $GuildName$!",
    "Guild : Your guild has been disbanded!",
    "Guild : Your guild rank is not high enough to set the guild's message of the day!",
    "Guild : You have changed $GuildName$'s message of the day.",
    "Guild : The guild statistics of $GuildName$ are not available to non-members.",
    "Guild : Your guild rank is not high enough to make the guild's statistics publicly visible!",
    "Guild : $GuildName$'s statistics may now be seen by non-members.",
    "Guild : $GuildName$'s statistics may no longer be seen by non-memebers.",
    "Guild : Your guild rank is not high enough to see $OtherName$'s guild contributions!",
    "Guild : Your guild rank is not high enough to set $OtherName$'s guild tag!",
    "Guild : You have set $OtherName$'s guild tag.",
    "Guild : You have joined $GuildName$!",
    "Guild : Your admin level is not high enough to disband another guild!!",
    "Guild : Success! '$GuildName$' is no more!",
    "Guild : Your admin level is not high enough to rename another guild!!",
    "Guild : You have renamed '$OtherName$' to '$GuildName$'",
};

// The position is the reaction's number, since Get_Reaction_Text indexes with it.
constexpr const char* ReactionNames[MOB_REACTION_COUNT] = {"Attack", "Shun", "Friendly", "Adoration"};

// One row of the sub-category table. The keys are sparse (103 is followed by 110), so they cannot
// serve as indexes and both directions search the rows.
struct MfgSubCategoryStruct {
  const char* Name;
  int32_t Key;
};

// Key 211 has two names; lookups by key take the first. The closing row has no name.
constexpr MfgSubCategoryStruct _SubCategoryDef[] = {
    {"None", -1},
    {"Beam", 100},
    {"Projectile", 101},
    {"Missile", 102},
    {"Ammo", 103},
    {"Basic", 110},
    {"Drone", 111},
    {"Reactor", 120},
    {"Engine", 121},
    {"Shield", 122},
    {"Consumable X", 130},
    {"Software", 140},
    {"Electronics", 141},
    {"Computer", 142},
    {"Power Converter", 150},
    {"Power Coupling", 151},
    {"Power Core", 152},
    {"Generator", 153},
    {"Shielded Casing", 160},
    {"Engine Frame", 161},
    {"Drone Frame", 162},
    {"Mounts", 163},
    {"Firing Mechanism", 170},
    {"Ammo Feeder / Loader", 171},
    {"Optics", 172},
    {"Barrel / Launch Tube", 173},
    {"Slug / Rail", 180},
    {"Warhead", 181},
    {"Propellant", 182},
    {"Shell Casing", 183},
    {"Refined Optic Gems", 200},
    {"Refined Metals", 201},
    {"Refined Conductors", 202},
    {"Refined Alloys", 203},
    {"Refined Radioactives", 204},
    {"Refined Catalysts", 205},
    {"Refined Hydrocarbons", 206},
    {"Refined Silicates", 207},
    {"Refined Magnetics", 208},
    {"Refined Trade Gemstones", 209},
    {"Refined Gases", 210},
    {"Refined Engine COre Mtls", 211},
    {"Refined Engine Core Metals", 211},
    {nullptr, -1},
};

// The position is the mode's number, so a name put in the middle would shift the ones after it.
constexpr const char* ModeNames[] = {"None", "Manufacture", "Analyze", "Dismantle", "Refining"};

// The length comes from the list itself, so the compiler does not notice a missing name. Keep it
// in step with the MANUFACTURING_VALIDITY_ values, the last of which is used as an index here.
constexpr const char* ValidityNames[] = {
    "NoTarget",     "NotManufacturable", "RecipeNotKnown", "InsufficientCredits", "MissingComponents",
    "InsufficientCargo", "NotQualified", "TooDifficult",   "BadStackSize",        "Valid",
    "AttemptFailed", "AttemptSucceeded", "Invalid",
};

constexpr const char* DifficultyNames[NUM_MANUFACTURING_DIFFICULTY] = {
    "Invalid", "Automatic", "Easy", "Moderate", "Hard", "VeryHard", "Impossible"};

// Indexed by the upper 16 bits of a game action code: 2 is "Land", 4 is "Group".
constexpr const char* GameActionNames[] = {"NA",       "Scan",     "Land",     "Loot",     "Group",
                                           "Message",  "Trade",    "Tractor",  "Dock",     "Prospect",
                                           "Gate",     "Register", "Jumpstart", "Follow"};

// The text for one value of a code's lower 16 bits. It begins with a colon and a space because it
// is appended directly to the action's name.
struct GameActionReason {
  uint32_t Reason;
  const char* Text;
};
constexpr GameActionReason GameActionReasons[] = {
    {1, ": Player already in a group"}, {2, ": Too Far"}, {0xFFFF, ": Unavailable"}};

constexpr const char* SectorTypeNames[SECTOR_COUNT] = {"SectorSpace", "SectorPlanet", "SectorGasGiant"};

}  // namespace

// Returns the template itself, with its $...$ marks unfilled, or null for a type out of range. The
// pointer leads into the constant table: the caller must not free it, and needs a copy in a
// std::string to substitute symbols.
const char* Get_Guild_Message(int32_t message_type) {
  if (message_type < GMSG_INVALID) {
    FAIL_IF(message_type < GMSG_INVALID);
    return nullptr;
  }
  if (message_type >= GMSG_MAX) {
    FAIL_IF(message_type >= GMSG_MAX);
    return nullptr;
  }
  return GuildMessages[message_type];
}

// Replaces each $name$ with its value, working from left to right in place. With A set to "Bob",
// "Hi $A$!" has its marks at 3 and 5; the three characters become "Bob" and the search goes on
// from 6. Names are matched with their case.
bool Substitute_Symbols(std::string& text, const std::unordered_map<std::string, std::string>& symbols) {
  // Kept because replacements are made in place: if a lone mark turns up after some of them, the
  // caller gets the text back as it came in. "$A$ owes 5$" fails at the last mark and returns with
  // $A$ still in it.
  const std::string original = text;
  size_t position = 0;
  for (;;) {
    const size_t open = text.find('$', position);
    if (open == std::string::npos) return true;
    const size_t close = text.find('$', open + 1);
    if (close == std::string::npos) {
      Debug_Warn("SymbolSubstitution", "", TESS_SOURCE_NAME, __LINE__,
                 "Unmatched '%c' pair! Cannot perform string substitution on string \"%s\"", '$', text.c_str());
      text = original;
      return false;
    }
    const auto found = symbols.find(text.substr(open + 1, close - open - 1));
    // An unknown name is replaced with nothing, and this does not count as a failure. "$$" is
    // looked up as an empty name, so it is no way to write a dollar sign.
    const std::string value = found == symbols.end() ? std::string() : found->second;
    text.replace(open, close - open + 1, value);
    // Go on after the inserted value: a value is never searched again, so no value can make the
    // substitution run without end.
    position = open + value.size();
  }
}

// A number outside the table is reported and written as "BadReaction", so the caller still gets a
// text to show.
char* Get_Reaction_Text(char* buffer, int size, int32_t reaction) {
  if (reaction < 0) {
    FAIL_IF(reaction < 0);
    return Safe_String_Copy(buffer, size, "BadReaction");
  }
  if (reaction >= MOB_REACTION_COUNT) {
    FAIL_IF(reaction >= MOB_REACTION_COUNT);
    return Safe_String_Copy(buffer, size, "BadReaction");
  }
  return Safe_String_Copy(buffer, size, ReactionNames[reaction]);
}

// Finds the key of a name regardless of case. Go by the return value, not by the key: "None" is a
// real row whose key is -1. When no name matches, *key keeps its old value.
bool String_To_Mfg_Sub_Category(const char* buf, int32_t* key) {
  if (!buf) {
    FAIL_IF(!buf);
    return false;
  }
  size_t i = 0;
  // The test for a null name must come before the comparison, as the closing row has no text to
  // compare.
  for (; i < std::size(_SubCategoryDef) && _SubCategoryDef[i].Name != nullptr; ++i) {
    if (Compare_No_Case(_SubCategoryDef[i].Name, buf) == 0) {
      // A null key pointer gives false even when the name is found, so the function cannot be used
      // just to test a name.
      if (key) *key = _SubCategoryDef[i].Key;
      return key != nullptr;
    }
  }
  FAIL_IF(i >= sizeof(_SubCategoryDef) / sizeof(MfgSubCategoryStruct));
  return false;
}

// Writes the name of a key, or returns null for an unknown key, a null buffer, a negative size or
// a name that does not fit. Key -1 gives "None", because the search stops at the closing row
// before looking at its key.
char* Mfg_Sub_Category_To_String(char* buf, int size, int32_t key) {
  if (!buf) {
    FAIL_IF(!buf);
    return nullptr;
  }
  if (size < 0) {
    FAIL_IF(size < 0);
    return nullptr;
  }
  size_t i = 0;
  for (; i < std::size(_SubCategoryDef) && _SubCategoryDef[i].Name != nullptr; ++i) {
    if (_SubCategoryDef[i].Key != key) continue;
    const char* name = _SubCategoryDef[i].Name;
    // Strictly less, to leave room for the terminator: "Beam" needs a size of 5. A name that does
    // not fit is not cut; the buffer is left untouched.
    if (std::strlen(name) < static_cast<size_t>(size)) {
      std::memcpy(buf, name, std::strlen(name) + 1);
      return buf;
    }
    G_ASSERT(false);
    return nullptr;
  }
  FAIL_IF(i >= sizeof(_SubCategoryDef) / sizeof(MfgSubCategoryStruct));
  return nullptr;
}

// The range is checked first because the mode is used directly as an index. "error" is not among
// the mode names, so a bad mode cannot be mistaken for a real one.
char* Mfg_Mode_To_String(char* buf, int size, int32_t mode) {
  if (mode < MODE_MANUFACTURING || mode > MODE_DISMANTLE) {
    FAIL_IF(mode < MODE_MANUFACTURING || mode > MODE_DISMANTLE);
    return Fixed_Width_Copy(buf, size, "error");
  }
  return Fixed_Width_Copy(buf, size, ModeNames[mode]);
}

// Searches the same table that Mfg_Mode_To_String writes from, so a renamed mode changes in both
// directions at once.
bool String_To_Mfg_Mode(const char* text, int32_t* mode) { return Find_Name_No_Case(ModeNames, text, mode); }

// Both ends of the range are valid here: MANUFACTURING_VALIDITY_INVALID has a name of its own,
// while a number outside the range becomes "error".
char* Mfg_Validity_To_String(char* buf, int size, int32_t validity) {
  if (validity < MANUFACTURING_VALIDITY_NO_TARGET || validity > MANUFACTURING_VALIDITY_INVALID) {
    Fail_If_Reported(
        "validity < MANUFACTURING_VALIDITY_NO_TARGET || validity > MANUFACTURING_VALIDITY_ATTEMPT_SUCCEEDED",
        TESS_SOURCE_NAME, __LINE__);
    return Fixed_Width_Copy(buf, size, "error");
  }
  return Fixed_Width_Copy(buf, size, ValidityNames[validity]);
}

bool String_To_Mfg_Validity(const char* text, int32_t* validity) {
  return Find_Name_No_Case(ValidityNames, text, validity);
}

// The upper test is >= because NUM_MANUFACTURING_DIFFICULTY is the number of names, one past the
// last index. The mode and validity checks compare with a last valid value and use > instead.
char* Mfg_Difficulty_To_String(char* buf, int size, int32_t difficulty) {
  if (difficulty < MANUFACTURING_DIFFICULTY_INVALID || difficulty >= NUM_MANUFACTURING_DIFFICULTY) {
    FAIL_IF(difficulty < MANUFACTURING_DIFFICULTY_INVALID || difficulty >= NUM_MANUFACTURING_DIFFICULTY);
    return Fixed_Width_Copy(buf, size, "error");
  }
  return Fixed_Width_Copy(buf, size, DifficultyNames[difficulty]);
}

bool String_To_Mfg_Difficulty(const char* text, int32_t* difficulty) {
  return Find_Name_No_Case(DifficultyNames, text, difficulty);
}

// Splits the code into an action (upper 16 bits) and a reason (lower 16) and joins their texts:
// 0x00020002 gives "Land: Too Far". An action past the table gives "unknown", whatever the reason.
char* Get_Game_Action_Text(char* buffer, int size, uint32_t code) {
  if (buffer == nullptr || size <= 0) return buffer;
  const uint32_t action = code >> 16;
  const uint32_t reason = code & 0xFFFFu;
  if (action >= std::size(GameActionNames)) return Fixed_Width_Copy(buffer, size, "unknown");
  const char* name = GameActionNames[action];
  Fixed_Width_Copy(buffer, size, name);
  // Measured in the buffer and not in the table, since a small buffer may hold only part of the
  // name. This relies on the copy ending with a zero.
  const size_t length = std::strlen(buffer);
  // Reason 0 adds no text. The size test asks for at least one character beyond the terminator:
  // "Group" has length 5, so a size of 6 stops here and 7 goes on.
  if (reason == 0 || static_cast<size_t>(size) <= length + 1) return buffer;
  for (const GameActionReason& r : GameActionReasons) {
    if (r.Reason == reason) {
      // Starts on the terminator of the name, overwriting it, and passes only the space that is
      // left. A reason not in the table never gets here, and the action's name stands alone.
      Fixed_Width_Copy(buffer + length, size - static_cast<int>(length), r.Text);
      break;
    }
  }
  return buffer;
}

// Gives a text even for a number out of range, unlike Get_Guild_Message, so the result can be
// printed without a null test. The pointer is to constant text and must not be freed.
const char* Get_Sector_Type_Text(int32_t s) {
  if (s < SECTOR_SPACE || s >= SECTOR_COUNT) {
    FAIL_IF(s < SECTOR_SPACE || s >= SECTOR_COUNT);
    return "InvalidSectorType";
  }
  return SectorTypeNames[s];
}
