#pragma once
// The texts and values the character screens compute from the player's data, kept apart from the windows
// so that each rule can be checked on its own: the skill upgrade panel's title, colour and requirement
// lines, a skill row's level dots and tooltip, the missions' sort order, timers and stage lines, and the
// faction list's order and standing bars.

#include <cstdint>
#include <string>
#include <vector>

// ---- skills ----

// The word before a skill's name at a level: none for 0, 1 and anything outside 0..9.
const char* Skill_Level_Prefix(int32_t level);

struct SkillUpgradeInput {
  std::string Name;
  const char* Category = nullptr;  // null: none
  int32_t Level = 0;
  int32_t State = 0;   // availability state: 0 not found, 1 not available, 2 automatic, 3 quest only, 4 trainable
  int32_t Flags = 0;   // availability flags
  int32_t Needed_Level = 0;  // availability level
  int32_t Cost = 0;
  int32_t Quest_Only_Levels = 0;
  int32_t Skill_Points = 0;
};
struct SkillUpgradeTexts {
  std::string Title;
  float Colour[3] = {0, 1, 1};
  bool Mission_Needed = false;
  bool Max_Level = false;   // flag 0x40: the next-level text is the "already attained" line
  std::string Requires;
  std::string Points;
  std::string Costs;
  bool Upgrade_Allowed = false;
};
SkillUpgradeTexts Build_Skill_Upgrade_Texts(const SkillUpgradeInput& in);
constexpr const char* MAX_LEVEL_DETAIL = "You have already atained the maximum level for this skill";

// The picture of level dot `dot` of a skill row, or null when the dot is hidden.
const char* Skill_Dot_Texture(int dot, int32_t level, int32_t quest_levels, int32_t max_levels);
// A skill row's tooltip: the level description of the dot under the pointer (hover_dot >= 0), else the
// summary with the description split into lines of at most 40 characters.
std::string Skill_Row_Tool_Tip(int32_t level, int ability_count, const char* description);

// ---- missions ----

// "59 secs", "0:01" (hours and minutes), " " once the time has run out.
std::string Mission_Time_Text(int64_t remaining_ms);
// An end time held in 32 bits: clamped to the signed range (true when it was above).
int32_t Clamp_Mission_Time(int64_t time, bool* above);
// The indices of the missions listed (non-empty names), newest start first; equal starts keep their order.
std::vector<int> Sort_Missions(const std::vector<int32_t>& start_times, const std::vector<bool>& named);

// ---- factions ----

// The liking and hatred bars of a reaction.
void Faction_Bars(float reaction, float* love, float* hate);
// The visiting order of the faction array: by "Order", items of the same order in array order.
std::vector<int> Faction_Order(const std::vector<int32_t>& orders);
