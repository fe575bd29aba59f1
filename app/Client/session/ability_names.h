#pragma once
// SkillAbilityNamesDatabase: the client's table of skill abilities, filled from a base and an override
// INI file ("cskill_ability_t.ini" and "cskill_ability_ex_t.ini") after the skill table. Activated
// abilities are keyed 0 to N-1 in "Activated Abilities" and passive ones N, N+1, ... in "Passive
// Abilities" (each list may continue in sections named by the list, a backslash and more); each
// ability's own section gives Skill (its skill's exact name), MinLevel (at least 1), Color ("r,g,b",
// default the "AbilityColors" colour "Level_<MinLevel>", else white), Cost and Desc. An ability that
// cannot be read is reported and leaves its index empty; lookups of it give the null record.

#include <string>
#include <vector>

class TextureClass;

struct SkillAbilityRecord {
  std::string Name;
  int Index = -1;
  int SkillIndex = -1;
  int MinLevel = 0;
  bool Activated = false;
  float Color[3] = {1.0f, 1.0f, 1.0f};
  float Cost = 0.0f;
  std::string Desc;
};

struct SkillAbilityList {
  std::vector<const SkillAbilityRecord*> Abilities;  // sorted by MinLevel, not owned
  int NumActivated = 0;
};

class SkillAbilityNamesDatabase {
 public:
  static void Load(const char* base_file, const char* override_file);
  static void Clear();

  static int Find_Ability(const char* name);
  static unsigned Ability_Count();
  static const SkillAbilityRecord& Get_Ability(unsigned index);
  static const SkillAbilityList& Get_Skill_Abilities(unsigned skill_index);
  // The icon of the ability's skill, one reference added; the colour (when asked) gets Color.
  static TextureClass* Get_Ability_Icon(unsigned index, float* color);
  static void Get_Ability_Tool_Tip(std::string& out, unsigned index, bool show_requirement, int level);
};
