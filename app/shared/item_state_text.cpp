/*
 * Turns enumeration values and flag words into names and back, driven by constant tables. In the
 * plain name tables the position is the value; in the flag tables each name carries its own bits.
 * Printing writes into the caller's buffer and parsing reports success as a boolean. Values
 * outside a table are handled differently by type: a formation state falls back to its first name,
 * a guild rank gives null and a viewer target gives the empty text.
 */
#include "app/shared/item_state_text.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "app/shared/string_split.h"
#include "base/report/debug_report.h"
#include "app/shared/strconv_lib.h"

namespace {

// The zero entry is never printed, but it can be parsed: "none" counts as a match and adds no
// bits.
constexpr BitFlagName EffectGeneratorUsageNames[] = {
    {"none", 0}, {"activated", 1}, {"permanent", 2}, {"toggled", 4}};

// "enemy" shares 8 with "pointblank": the server builds its words from the same definitions, so a word
// with bit 8 prints both names and parsing "enemy" sets bit 8.
constexpr BitFlagName TargetGeneratorSummaryNames[] = {{"none", 0},      {"self", 1},    {"group", 2},
                                                       {"aoe", 4},       {"pointblank", 8}, {"friend", 16},
                                                       {"enemy", 8}};

constexpr BitFlagName GameActionValidityNames[] = {
    {"ok", 0},      {"range", 1},  {"energy", 2},  {"recycle", 4}, {"target", 8},  {"enemy", 16},
    {"friend", 32}, {"group", 64}, {"active", 128}, {"other", 256}, {"error", 512}};

// Indexed by FormationState, so the order must follow that enumeration.
constexpr const char* FormationStateNames[FORMATION_STATE_COUNT] = {"NotForming", "Joining", "InFormation",
                                                                    "Leader"};

// The position is the rank number, so inserting a name would renumber the ranks after it.
constexpr const char* _GuildRank[GUILD_RANK_COUNT] = {"INVALID", "Recruit", "Member", "Sergeant", "Officer",
                                                      "Leader"};

constexpr const char* ViewerTargetNames[VIEWER_TARGET_COUNT] = {"None", "3DSMAX", "OpenGLSimple", "OpenGLFull"};

constexpr const char* ItemStatePrefix = "ItemStateEnum:";

// A fixed set of characters, independent of the locale.
bool Is_Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int Hex_Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads "%x": blanks, an optional 0x, at least one hexadecimal digit; a number beyond 32 bits fails.
bool Scan_Hex(const char* p, uint32_t* out) {
  while (Is_Blank(*p)) ++p;
  // The prefix is skipped only when a digit follows it. In "0xg" the leading 0 is itself the
  // number and reading stops at the x.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && Hex_Digit(p[2]) >= 0) p += 2;
  if (Hex_Digit(*p) < 0) return false;
  // 64 bits leave room for one digit too many before the check: "100000000" fails at its ninth
  // digit. Text after the last digit is ignored.
  uint64_t v = 0;
  for (; Hex_Digit(*p) >= 0; ++p) {
    v = v * 16 + static_cast<uint64_t>(Hex_Digit(*p));
    if (v > 0xFFFFFFFFull) return false;
  }
  *out = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

const BitFlagTable EffectGeneratorUsageFlags = {"EffectGeneratorUsageBF", EffectGeneratorUsageNames,
                                                static_cast<int>(std::size(EffectGeneratorUsageNames))};
const BitFlagTable TargetGeneratorSummaryFlags = {"TargetGeneratorSummaryBF", TargetGeneratorSummaryNames,
                                                  static_cast<int>(std::size(TargetGeneratorSummaryNames))};
const BitFlagTable GameActionValidityFlags = {"GameActionValidityBitFlag", GameActionValidityNames,
                                              static_cast<int>(std::size(GameActionValidityNames))};

// With TargetGeneratorSummaryFlags, 10 gives "group|pointblank|enemy|", as both names of bit 8
// apply. Bits without a name are left out silently, so a word made only of those returns null.
char* Bit_Flags_To_String(char* buffer, int size, const BitFlagTable& table, uint32_t word) {
  std::string text;
  for (int i = 0; i < table.Count; ++i) {
    const BitFlagName& n = table.Names[i];
    // A zero value would pass the mask test for every word, so it is excluded first.
    if (n.Value != 0 && (word & n.Value) == n.Value) {
      text += n.Name;
      text += '|';
    }
  }
  if (text.empty()) return nullptr;
  return Safe_String_Copy(buffer, size, text.c_str());
}

// "activated|toggled" gives 1 + 4 = 5. Unknown pieces are passed over, so true does not mean that
// the whole text was understood.
bool String_To_Bit_Flags(const char* text, const BitFlagTable& table, uint32_t* word) {
  if (word == nullptr) return false;
  *word = 0;
  if (text == nullptr) return false;
  std::vector<StringClass> pieces;
  Split_String(pieces, text, "|");
  bool matched = false;
  for (const StringClass& piece : pieces) {
    for (int i = 0; i < table.Count; ++i) {
      if (Compare_No_Case(table.Names[i].Name, piece.Peek_Buffer()) == 0) {
        *word |= table.Names[i].Value;
        matched = true;
        break;
      }
    }
  }
  return matched;
}

const char* Item_State_Type_Name() { return "ItemStateEnum"; }

// The prefix has 14 characters, so state 31 gives "ItemStateEnum:1f", which needs a size of 17
// with the terminator. A value has at most 8 hexadecimal digits, which fit the local array.
char* Item_State_To_String(char* buffer, int size, uint32_t state) {
  char number[16];
  std::snprintf(number, sizeof(number), "%x", state);
  const char* str_enum = ItemStatePrefix;
  const size_t slen = std::strlen(number);
  // Size is tested before the buffer pointer, so a null buffer with a sufficient size returns null
  // without a report.
  if ((int)(slen + strlen(str_enum) + 1 ) > size) {
    FAIL_IF((int)(slen + strlen(str_enum) + 1 ) > size);
    return nullptr;
  }
  if (buffer == nullptr) return nullptr;
  std::snprintf(buffer, static_cast<size_t>(size), "%s%s", str_enum, number);
  return buffer;
}

// The prefix must match exactly, including case. Scan_Hex stores only on success, so the state
// stays 0 after a failure.
bool String_To_Item_State(const char* text, uint32_t* state) {
  if (state == nullptr) return false;
  *state = 0;
  if (text == nullptr) return false;
  const size_t prefix = std::strlen(ItemStatePrefix);
  if (std::strncmp(text, ItemStatePrefix, prefix) != 0) return false;
  return Scan_Hex(text + prefix, state);
}

// The longest text is four times "-2147483648" and three commas, 47 characters, which fits the
// local array. Null levels give the empty text.
char* Skill_Level_Availability_To_String(char* buffer, int size, const int32_t* levels) {
  if (levels == nullptr) return Safe_String_Copy(buffer, size, "");
  char tmp[64];
  std::snprintf(tmp, sizeof(tmp), "%d,%d,%d,%d", levels[0], levels[1], levels[2], levels[3]);
  G_ASSERT((int)strlen(tmp) < size);
  return Safe_String_Copy(buffer, size, tmp);
}

// The numbers are collected locally and copied at the end, so a failure at the fourth leaves the
// caller's array unchanged.
bool String_To_Skill_Level_Availability(const char* text, int32_t* levels) {
  if (text == nullptr || levels == nullptr) return false;
  // Each number reads like "%d"; a comma must follow each of the first three.
  int32_t values[4];
  const char* p = text;
  for (int i = 0; i < 4; ++i) {
    // The comma must follow the digits directly: "1 ,2,3,4" fails, while blanks after a comma are
    // accepted. Text after the fourth number is ignored.
    if (i > 0) {
      if (*p != ',') return false;
      ++p;
    }
    // The conversion does not tell where it stopped, so the lines below step over the same blanks,
    // sign and digits to reach the next comma.
    if (!String_To_Int(p, &values[i])) return false;
    while (Is_Blank(*p)) ++p;
    if (*p == '+' || *p == '-') ++p;
    while (*p >= '0' && *p <= '9') ++p;
  }
  std::memcpy(levels, values, sizeof(values));
  return true;
}

const char* Formation_State_Type_Name() { return "FormationState"; }

// An unknown state prints like state 0, so parsing the text back does not restore the original
// value.
char* Formation_State_To_String(char* buffer, int size, int32_t state) {
  const bool known = state >= 0 && state < FORMATION_STATE_COUNT;
  return Safe_String_Copy(buffer, size, FormationStateNames[known ? state : FORMATION_NOT_FORMING]);
}

bool String_To_Formation_State(const char* text, int32_t* state) {
  return Find_Name_No_Case(FormationStateNames, text, state);
}

const char* Guild_Rank_Type_Name() { return "GuildRankType"; }

// Each bad argument returns before the copy, so the table is never indexed outside its range.
char* Guild_Rank_To_String(char* buf, int size, int32_t index) {
  if (!buf) {
    FAIL_IF(!buf);
    return nullptr;
  }
  if (index < 0) {
    FAIL_IF(index < 0);
    return nullptr;
  }
  if (index >= (int32_t)(sizeof(_GuildRank) / sizeof(_GuildRank[0]))) {
    Fail_If_Reported("index >= sizeof(_GuildRank) / sizeof(_GuildRank[0])", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  return Safe_String_Copy(buf, size, _GuildRank[index]);
}

// "INVALID" is a name like the others and parses as 0 with true, while "officer" fails because of
// its case. The index is written only on a match.
bool String_To_Guild_Rank(const char* text, int32_t* index) {
  if (text == nullptr || index == nullptr) return false;
  for (int32_t i = 0; i < GUILD_RANK_COUNT; ++i) {
    if (std::strcmp(_GuildRank[i], text) == 0) {
      *index = i;
      return true;
    }
  }
  return false;
}

char* Viewer_Target_To_String(char* buffer, int size, int32_t target) {
  // Used for the report and again to choose the text, so an outside value never indexes the table.
  const bool inside = target >= 0 && target < VIEWER_TARGET_COUNT;
  FAIL_IF(!inside);
  return Fixed_Width_Copy(buffer, size, inside ? ViewerTargetNames[target] : "");
}

bool String_To_Viewer_Target(const char* text, int32_t* target) { return Find_Name_No_Case(ViewerTargetNames, text, target); }
