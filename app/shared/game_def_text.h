#pragma once
// Texts of the codes that the server and the client exchange: guild messages and their symbol
// substitution, mob reactions, manufacturing sub-categories, modes, validity results and difficulties,
// game actions with their refusal reasons, and sector types. The chat events and chat errors are the
// chat service's own numberings (chat_defs.h, included here).
//
// Text functions write into the caller's buffer, either with Safe_String_Copy or as a fixed-width
// copy (Fixed_Width_Copy: the text, then zero bytes to the end of the buffer); both always end with a
// zero. Bad codes are reported with FAIL_IF.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "app/shared/chat_defs.h"

// ---- Guild messages ----
constexpr int32_t GMSG_INVALID = 0;
constexpr int32_t GMSG_MAX = 66;
// The message's text with its "$OtherName$" and "$GuildName$" placeholders, or null after a report.
const char* Get_Guild_Message(int32_t message_type);

// Replaces each "$name$" span of the text by the symbol's value (the empty text when the map has
// none). Inserted values are not searched again, so a value holding "$" is kept as it is. A "$"
// without a partner is logged under "SymbolSubstitution"; the text is then restored and the result
// is false.
bool Substitute_Symbols(std::string& text, const std::unordered_map<std::string, std::string>& symbols);

// ---- Mob reactions ----
constexpr int32_t MOB_REACTION_COUNT = 4;
char* Get_Reaction_Text(char* buffer, int size, int32_t reaction);  // "BadReaction" when unknown

struct PlayerObjectRelationship {
  int32_t Reaction = 1;
  bool IsAttacking = false;
};

// ---- Manufacturing ----
// Sub-category name (case-blind) to key; an unknown name does not parse.
bool String_To_Mfg_Sub_Category(const char* buf, int32_t* key);
// The first name of the key, copied whole when it is shorter than the buffer; null when nothing was
// written (unknown key, or a buffer too small, which is reported).
char* Mfg_Sub_Category_To_String(char* buf, int size, int32_t key);

constexpr int32_t MODE_NONE = 0;
constexpr int32_t MODE_MANUFACTURING = 1;
constexpr int32_t MODE_ANALYZE = 2;
constexpr int32_t MODE_DISMANTLE = 3;
constexpr int32_t MODE_REFINING = 4;
// Modes 1 to 3 print their name; any other prints "error" after a report.
char* Mfg_Mode_To_String(char* buf, int size, int32_t mode);
bool String_To_Mfg_Mode(const char* text, int32_t* mode);  // names of modes 0 to 4

constexpr int32_t MANUFACTURING_VALIDITY_NO_TARGET = 0;
constexpr int32_t MANUFACTURING_VALIDITY_ATTEMPT_SUCCEEDED = 11;
constexpr int32_t MANUFACTURING_VALIDITY_INVALID = 12;
char* Mfg_Validity_To_String(char* buf, int size, int32_t validity);  // 0 to 12, else "error"
bool String_To_Mfg_Validity(const char* text, int32_t* validity);

constexpr int32_t MANUFACTURING_DIFFICULTY_INVALID = 0;
constexpr int32_t NUM_MANUFACTURING_DIFFICULTY = 7;
char* Mfg_Difficulty_To_String(char* buf, int size, int32_t difficulty);  // 0 to 6, else "error"
bool String_To_Mfg_Difficulty(const char* text, int32_t* difficulty);

// ---- Game actions ----
// The action of the high 16 bits ("unknown" when none), followed by the reason of the low 16 bits
// when it is not zero, it has one, and the buffer has room after the name.
char* Get_Game_Action_Text(char* buffer, int size, uint32_t code);

// ---- Sector types ----
constexpr int32_t SECTOR_SPACE = 0;
constexpr int32_t SECTOR_PLANET = 1;
constexpr int32_t SECTOR_GAS_GIANT = 2;
constexpr int32_t SECTOR_COUNT = 3;
const char* Get_Sector_Type_Text(int32_t s);  // "InvalidSectorType" when unknown
