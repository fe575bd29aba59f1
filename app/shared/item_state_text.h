#pragma once
// Text forms of shared enumerations and bit-flag words: the type name, a to-text and a from-text
// operation each (caller's buffer and size in; boolean out for parsing, the output unchanged when the
// text does not parse unless said otherwise).

#include <cstdint>

// ---- Bit-flag words ----
struct BitFlagName {
  const char* Name;
  uint32_t Value;
};

struct BitFlagTable {
  const char* TypeName;
  const BitFlagName* Names;
  int Count;
};

extern const BitFlagTable EffectGeneratorUsageFlags;    // "EffectGeneratorUsageBF"
extern const BitFlagTable TargetGeneratorSummaryFlags;  // "TargetGeneratorSummaryBF"
extern const BitFlagTable GameActionValidityFlags;      // "GameActionValidityBitFlag"

// Every non-zero name whose bits are all set in the word, in table order, each followed by "|"
// (3 as "EffectGeneratorUsageBF" gives "activated|permanent|"). Null, with nothing written, when no
// name applies.
char* Bit_Flags_To_String(char* buffer, int size, const BitFlagTable& table, uint32_t word);
// The word is set to 0 first; the text is split at "|" and every piece equal to a name (ignoring
// case) adds that name's bits. True when at least one piece matched.
bool String_To_Bit_Flags(const char* text, const BitFlagTable& table, uint32_t* word);

// ---- Item state ----
const char* Item_State_Type_Name();  // "ItemStateEnum"
// "ItemStateEnum:" and the value in hexadecimal; null, with a report and nothing written, when that
// does not fit the buffer.
char* Item_State_To_String(char* buffer, int size, uint32_t state);
// The value is set to 0 first; "ItemStateEnum:%x" must convert one number.
bool String_To_Item_State(const char* text, uint32_t* state);

// ---- Skill level availability: four 32-bit integers ----
char* Skill_Level_Availability_To_String(char* buffer, int size, const int32_t* levels);  // "%d,%d,%d,%d"
bool String_To_Skill_Level_Availability(const char* text, int32_t* levels);  // all four must convert

// ---- Formation state ----
enum FormationState : int32_t {
  FORMATION_NOT_FORMING = 0,
  FORMATION_JOINING = 1,
  FORMATION_IN_FORMATION = 2,
  FORMATION_LEADER = 3,
  FORMATION_STATE_COUNT = 4
};
const char* Formation_State_Type_Name();  // "FormationState"
char* Formation_State_To_String(char* buffer, int size, int32_t state);  // "NotForming" when unknown
bool String_To_Formation_State(const char* text, int32_t* state);       // ignoring case

// ---- Guild rank ----
constexpr int32_t GUILD_RANK_COUNT = 6;
const char* Guild_Rank_Type_Name();  // "GuildRankType"
// Null, with a report and nothing written, for a null buffer or an index outside 0 .. 5.
char* Guild_Rank_To_String(char* buf, int size, int32_t index);
bool String_To_Guild_Rank(const char* text, int32_t* index);  // exact, case-sensitive name

// ---- Model viewer target: "None", "3DSMAX", "OpenGLSimple", "OpenGLFull" ----
constexpr int32_t VIEWER_TARGET_COUNT = 4;
// A fixed-width copy of the name; a value outside the table is reported and gives the empty text.
char* Viewer_Target_To_String(char* buffer, int size, int32_t target);
bool String_To_Viewer_Target(const char* text, int32_t* target);  // ignoring case
