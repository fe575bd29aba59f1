#pragma once
// SkillNamesDatabase: the client's table of skills, filled from a base and an override INI file
// ("cskill_t.ini" and "cskill_ex_t.ini") read into one database, the override's keys replacing the
// base's. For every skill index (the index the player's replicated skill data and the skill messages
// use) it gives the name, icon, category, description, level texts, ranges and the highest level each
// starting template can reach.
//
//   [All Skills]   <index>=<skill name>, each name naming the skill's own section
//   [<skill name>] Icon (default "skill_.tga"), Category, Description, Selectable, Desc_1..Desc_9,
//                  Range ("1000, 1500, 2000": the range at level 0, 1, ...), and one key per starting
//                  template ("Enforcer", ...) with its highest level
//
// A skill's index is the number of its key in "All Skills", so that a key repeated by the override
// file keeps its index (matching the server's); a key that is not a free index in range is reported
// and the skill takes the first free index. Lookups out of range report and give neutral values.

#include <cstdint>
#include <string>

class TextureClass;

constexpr int MAX_SKILL_LEVEL = 9;
constexpr int NUM_CHAR_TEMPLATES = 9;

class SkillNamesDatabase {
 public:
  static void Load(const char* base_file, const char* override_file);
  static void Clear();

  static unsigned Max_Skill();
  // The first skill whose name equals the text ignoring case; -1 when none.
  static int Find_Skill(const char* text);
  // The skill of exactly this name; -1 when none.
  static int Lookup_Skill(const char* name);

  static const char* Get_Skill_Name(unsigned index);
  // Null when the skill has none.
  static const char* Get_Description(unsigned index);
  static const char* Get_Category(unsigned index);
  static const char* Get_Icon_Name(unsigned index);
  static bool Is_Selectable(unsigned index);
  // Levels 0 to MAX_SKILL_LEVEL + 1; never null.
  static const char* Get_Level_Description(unsigned index, unsigned level);
  static int Get_Range(unsigned index, unsigned level);
  static unsigned Get_Range_Count(unsigned index);
  // The skill's icon from the asset manager, one reference added for the caller; "skill_.tga" when
  // the skill has no icon or it cannot be had.
  static TextureClass* Get_Icon_Texture(unsigned index);
  static int Get_Max_Level(unsigned index, int char_tmpl);
};
