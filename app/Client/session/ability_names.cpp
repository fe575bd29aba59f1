/*
 * Reads the skill abilities from one or two INI files into tables and answers lookups by name, by
 * index and by skill. Load fills three shared tables: the records themselves, a list per skill
 * that points into them, and an index by name. SkillNamesDatabase has to be loaded first, because
 * Load takes the number of skills from it and finds each ability's skill there by name. Entries
 * that cannot be used are reported and leave a gap, so the numbers of the others do not shift.
 */
#include "app/Client/session/ability_names.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "Qflib/ini.h"
#include "app/Client/session/skill_names.h"
#include "app/shared/kv_triplet.h"
#include "base/report/debug_report.h"

namespace {

constexpr size_t MAX_READ_TEXT = 4094;
constexpr size_t TOOL_TIP_LINE = 40;

// Owns the records, at the position of their index; a skipped entry stays null. Each record has
// its own heap block, so the raw pointers in _SkillAbilities stay valid when this vector grows for
// the passive abilities.
std::vector<std::unique_ptr<SkillAbilityRecord>> _AllAbilities;
std::vector<SkillAbilityList> _SkillAbilities;
// If a name occurs twice, the later index wins.
std::unordered_map<std::string, int> NameIndex;

// Stands in for an ability that does not exist, so that Get_Ability can return a reference in
// every case.
const SkillAbilityRecord& Null_Record() {
  static const SkillAbilityRecord null_record = [] {
    SkillAbilityRecord r;
    r.Name = "null";
    return r;
  }();
  return null_record;
}

std::string Read_Text(const INIClass& ini, const char* section, const char* key) {
  std::string text = ini.Get_String(section, key, "").Peek_Buffer();
  if (text.size() > MAX_READ_TEXT) text.resize(MAX_READ_TEXT);
  return text;
}

// Writes the colour only when all three numbers are read; otherwise it stays as it was, which lets
// calls be layered from general to specific.
void Read_Color(const INIClass& ini, const char* section, const char* key, float color[3]) {
  const std::string text = ini.Get_String(section, key, "").Peek_Buffer();
  float c[3];
  if (std::sscanf(text.c_str(), "%f,%f,%f", &c[0], &c[1], &c[2]) == 3) std::copy(c, c + 3, color);
}

// Keys are numbered across both sections: if the activated list holds 0 to 9, the passive list
// must begin at 10. running_index carries the count from one call to the next and advances past
// skipped entries as well.
void Read_Ability_List(const INIClass& ini, const char* list_section, bool activated, int& running_index) {
  KVTripletList items;
  KV_Read_Sections(items, &ini, list_section);
  const int end_index = running_index + items.Count();
  if (_AllAbilities.size() < size_t(end_index)) _AllAbilities.resize(size_t(end_index));
  for (; running_index < end_index; ++running_index) {
    const int index = running_index;
    const KVTriplet* item = items.Find(std::to_string(index).c_str());
    if (NULL == item) {
      FAIL_IF(NULL == item);
      continue;
    }
    const char* name = item->Value;
    const std::string skill_name = Read_Text(ini, name, "Skill");
    if (skill_name.empty()) {
      FAIL_IF(skill_name.empty());
      continue;
    }
    const int level = ini.Get_Int(name, "MinLevel", 0);
    // A missing MinLevel reads as 0 and is refused here too.
    if (level < 1) {
      FAIL_IF(level < 1);
      continue;
    }
    auto record = std::make_unique<SkillAbilityRecord>();
    const std::string level_key = "Level_" + std::to_string(level);
    Read_Color(ini, "AbilityColors", level_key.c_str(), record->Color);
    // The ability's own colour comes second and so replaces the one for its level.
    Read_Color(ini, name, "Color", record->Color);
    // Through unsigned, a negative result becomes a huge number (-1 gives 4294967295), so the one
    // comparison below catches it as well.
    const size_t skill_index = size_t(unsigned(SkillNamesDatabase::Lookup_Skill(skill_name.c_str())));
    if (skill_index >= _SkillAbilities.size()) {
      FAIL_IF(skill_index >= _SkillAbilities.size());
      continue;
    }
    record->Name = name;
    record->Index = index;
    record->SkillIndex = int(skill_index);
    record->MinLevel = level;
    record->Activated = activated;
    record->Cost = ini.Get_Float(name, "Cost", 0.0f);
    record->Desc = Read_Text(ini, name, "Desc");
    SkillAbilityList& list = _SkillAbilities[skill_index];
    // The pointer stays right after the move below, which passes on ownership but leaves the
    // record where it is.
    list.Abilities.push_back(record.get());
    if (activated) ++list.NumActivated;
    NameIndex[record->Name] = index;
    _AllAbilities[size_t(index)] = std::move(record);
  }
}

// Lines of at most max characters, broken at blanks; a newline, the two characters "\n" or a carriage
// return with a newline end a line. A word longer than a line is cut.
std::vector<std::string> Split_Lines(const std::string& text, size_t max) {
  std::vector<std::string> lines;
  std::string line;
  std::string word;
  auto flush_word = [&] {
    while (!word.empty()) {
      // Room left on the line, counting the blank before the word. With max 40 and 35 characters,
      // 4 remain. The comparison keeps the unsigned subtraction from wrapping when the line is
      // full.
      const size_t room = line.empty() ? max : (line.size() + 1 < max ? max - line.size() - 1 : 0);
      if (word.size() <= room) {
        if (!line.empty()) line += ' ';
        line += word;
        word.clear();
      } else if (line.empty()) {
        // Reached only on an empty line, so a long word first gets a line of its own: 90
        // characters at max 40 give 40, 40 and a rest of 10.
        lines.push_back(word.substr(0, max));
        word.erase(0, max);
      } else {
        lines.push_back(line);
        line.clear();
      }
    }
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool escaped_newline = c == '\\' && i + 1 < text.size() && text[i + 1] == 'n';
    if (c == '\n' || escaped_newline || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      // Skips the second character of a two-character line end.
      if (c != '\n') ++i;
      flush_word();
      // Added even when empty, so blank lines in the text survive.
      lines.push_back(line);
      line.clear();
    } else if (c == ' ') {
      // With no word collected this does nothing, so several blanks in a row become one.
      flush_word();
    } else {
      word += c;
    }
  }
  flush_word();
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

void SkillAbilityNamesDatabase::Load(const char* base_file, const char* override_file) {
  INIClass ini;
  if (base_file) ini.Load_File(base_file);
  // Read into the same INIClass after the base file, so both files are seen as one set of
  // sections.
  if (override_file) ini.Load_File(override_file);
  // Returns before any table is touched.
  if (!ini.Is_Loaded()) {
    FAIL_IF(!ini.Is_Loaded());
    return;
  }
  // One more than the highest skill number, so that number is itself a valid index.
  _SkillAbilities.assign(size_t(SkillNamesDatabase::Max_Skill()) + 1, SkillAbilityList{});
  int running_index = 0;
  Read_Ability_List(ini, "Activated Abilities", true, running_index);
  Read_Ability_List(ini, "Passive Abilities", false, running_index);
  for (SkillAbilityList& list : _SkillAbilities) {
    // The stable sort keeps activated abilities ahead of passive ones of the same level, because
    // they were added first.
    std::stable_sort(list.Abilities.begin(), list.Abilities.end(),
                     [](const SkillAbilityRecord* a, const SkillAbilityRecord* b) { return a->MinLevel < b->MinLevel; });
  }
}

// Ends the life of all records, so references and pointers obtained from the lookups must not be
// used afterwards.
void SkillAbilityNamesDatabase::Clear() {
  _AllAbilities.clear();
  _SkillAbilities.clear();
  NameIndex.clear();
}

int SkillAbilityNamesDatabase::Find_Ability(const char* name) {
  // Tested first because the lookup builds a std::string from the pointer.
  if (name == nullptr) return -1;
  const auto it = NameIndex.find(name);
  return it == NameIndex.end() ? -1 : it->second;
}

// Counts gaps too, so it is the upper bound for indexes, not the number of usable abilities.
unsigned SkillAbilityNamesDatabase::Ability_Count() { return unsigned(_AllAbilities.size()); }

// An index past the end gives the null record quietly; a gap left by a skipped entry is reported
// first.
const SkillAbilityRecord& SkillAbilityNamesDatabase::Get_Ability(unsigned index) {
  if (index >= _AllAbilities.size()) return Null_Record();
  const SkillAbilityRecord* ability = _AllAbilities[index].get();
  if (!ability) {
    FAIL_IF(!ability);
    return Null_Record();
  }
  return *ability;
}

const SkillAbilityList& SkillAbilityNamesDatabase::Get_Skill_Abilities(unsigned skill_index) {
  static const SkillAbilityList empty;
  return skill_index < _SkillAbilities.size() ? _SkillAbilities[skill_index] : empty;
}

TextureClass* SkillAbilityNamesDatabase::Get_Ability_Icon(unsigned index, float* color) {
  const size_t ability_idx = index;
  if (ability_idx >= _AllAbilities.size()) {
    FAIL_IF(ability_idx >= _AllAbilities.size());
    return nullptr;
  }
  const SkillAbilityRecord& record = Get_Ability(index);
  // The caller's array needs room for three floats; null means the colour is not wanted.
  if (color) std::copy(record.Color, record.Color + 3, color);
  return SkillNamesDatabase::Get_Icon_Texture(unsigned(record.SkillIndex));
}

void SkillAbilityNamesDatabase::Get_Ability_Tool_Tip(std::string& out, unsigned index, bool show_requirement,
                                                     int level) {
  const size_t ability_idx = index;
  if (ability_idx >= _AllAbilities.size()) {
    FAIL_IF(ability_idx >= _AllAbilities.size());
    out = "Error: Invalid skill index.";
    return;
  }
  const SkillAbilityRecord& record = Get_Ability(index);
  // The range is never asked for below the level the ability needs: MinLevel 5 and level 0 use 5.
  const int range_level = std::max(record.MinLevel, level);
  const int range = SkillNamesDatabase::Get_Range(unsigned(record.SkillIndex), unsigned(range_level));
  char buffer[128];
  // The cost loses its fraction, and the range is shown in thousands: 2500 becomes "2.50k units".
  std::snprintf(buffer, sizeof buffer, "\n\nEnergy cost: %d\nRange: %0.2fk units\n\n", int(record.Cost),
                double(float(range) * 0.001f));
  out = record.Name + buffer;
  for (const std::string& line : Split_Lines(record.Desc, TOOL_TIP_LINE)) out += line + "\n";
  if (show_requirement) {
    std::snprintf(buffer, sizeof buffer, "\nRequires Level %d Skill Upgrade", record.MinLevel);
    out += buffer;
  }
}
