/*
 * Builds the client's skill table from INI text and answers lookups by index or name. Load merges
 * both files, places one record per "All Skills" entry at its index, then builds the name map; the
 * getters go through one checked lookup that reports a bad index and lets them return a neutral
 * value. The records and the map are shared by the whole program without a lock, so loading and
 * clearing must not overlap with lookups. Text pointers handed out point into the records and die
 * with them on Clear or the next successful Load.
 */
#include "app/Client/session/skill_names.h"

#include <strings.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Qflib/ini.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"

namespace {

// The position here is the char_tmpl number given to Get_Max_Level, and the text is the INI key:
// "Scout" fills MaxLevel[2]. Reordering the names would shift the limits to other templates.
constexpr const char* TEMPLATE_NAMES[NUM_CHAR_TEMPLATES] = {"Enforcer", "Tradesman", "Scout",     "Defender", "Seeker",
                                                            "Explorer", "Warrior",   "Privateer", "Sentinel"};
constexpr const char* DEFAULT_ICON = "skill_.tga";
constexpr const char* SKILL_ERROR = "?Skill Error?";

// One skill as read from its section. An unset optional means the text was empty, which the
// getters turn into null.
struct SkillNameRecord {
  std::string Name;
  std::optional<std::string> Icon;
  std::optional<std::string> Category;
  std::optional<std::string> Description;
  bool Selectable = false;
  std::array<int, NUM_CHAR_TEMPLATES> MaxLevel{};
  std::vector<int> Ranges;
  // Slots 0 to 10: 0 for a skill not yet learned, 1 to 9 for the Desc_ keys, and 10 for the text
  // past the highest level.
  std::array<std::string, MAX_SKILL_LEVEL + 2> LevelDesc;
};

// The position in the vector is the skill index. NameIndex maps a name back to that position, so
// the two must change together.
std::vector<std::unique_ptr<SkillNameRecord>> _AllSkills;
std::unordered_map<std::string, int> NameIndex;

// A max_length of 0 means no limit; a longer text is cut, not refused.
std::optional<std::string> Optional_Text(const INIClass& ini, const char* section, const char* key, const char* def,
                                         int max_length) {
  std::string value = ini.Get_String(section, key, def).Peek_Buffer();
  if (max_length > 0 && value.size() > size_t(max_length)) value.resize(size_t(max_length));
  if (value.empty()) return std::nullopt;
  return value;
}

// "1000, 1500,2000": a number as atoi reads it, then on to the next comma and the next digit.
std::vector<int> Parse_Ranges(const std::string& text) {
  // The position in the result is the level. "1000, 1500,2000" gives 1000, 1500 and 2000 for
  // levels 0 to 2, while "1,,2" gives only two values because the empty field is skipped. Empty
  // text gives an empty list.
  std::vector<int> ranges;
  size_t at = 0;
  while (at < text.size()) {
    ranges.push_back(std::atoi(text.c_str() + at));
    at = text.find(',', at);
    if (at == std::string::npos) break;
    while (at < text.size() && (text[at] < '0' || text[at] > '9')) ++at;
  }
  return ranges;
}

std::unique_ptr<SkillNameRecord> Read_Skill(const INIClass& ini, const char* name) {
  auto record = std::make_unique<SkillNameRecord>();
  record->Name = name;
  record->Icon = Optional_Text(ini, name, "Icon", DEFAULT_ICON, 254);
  record->Category = Optional_Text(ini, name, "Category", "", 0);
  record->Description = Optional_Text(ini, name, "Description", "", 0);
  record->Selectable = ini.Get_Bool(name, "Selectable", false);
  record->LevelDesc[0] = "You do not have this skill yet";
  for (int level = 1; level <= MAX_SKILL_LEVEL; ++level) {
    const std::string key = "Desc_" + std::to_string(level);
    record->LevelDesc[size_t(level)] =
        ini.Get_String(name, key.c_str(), "Skill level description not available.").Peek_Buffer();
  }
  // The loop above stops at level 9, so this fills the one slot left.
  record->LevelDesc[MAX_SKILL_LEVEL + 1] = "You have achieved the highest level for this skill.";
  record->Ranges = Parse_Ranges(ini.Get_String(name, "Range", "").Peek_Buffer());
  for (int t = 0; t < NUM_CHAR_TEMPLATES; ++t) {
    int max = ini.Get_Int(name, TEMPLATE_NAMES[t], 0);
    if (max < 0) {
      FAIL_IF(max < 0);
      max = 0;
    }
    record->MaxLevel[size_t(t)] = max;
  }
  return record;
}

// The index a key names: a decimal number without sign; -1 otherwise.
long Key_Index(const char* key) {
  if (key == nullptr || *key == 0) return -1;
  long value = 0;
  for (const char* p = key; *p; ++p) {
    if (*p < '0' || *p > '9') return -1;
    value = value * 10 + (*p - '0');
    // Tested after each digit, so value never grows past 10000009 and cannot overflow a 32-bit
    // long.
    if (value > 1000000) return -1;
  }
  return value;
}

// The common gate for the index getters. A -1 from a failed name search turns into a huge unsigned
// number here and is caught by the size test.
const SkillNameRecord* Record(unsigned index) {
  if (index >= _AllSkills.size() || !_AllSkills[index]) {
    Fail_If_Reported("index >= _AllSkills.size()", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  return _AllSkills[index].get();
}

}  // namespace

void SkillNamesDatabase::Load(const char* base_file, const char* override_file) {
  INIClass ini;
  // The base must be read first for the override's keys to win. Either file name may be null.
  if (base_file) ini.Load_File(base_file);
  if (override_file) ini.Load_File(override_file);
  if (!ini.Is_Loaded()) {
    FAIL_IF(!ini.Is_Loaded());
    return;
  }
  const INISectionClass* section = ini.Find_Section("All Skills");
  if (section == nullptr) {
    Fail_If_Reported("0 == section", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  const int entrycount = section->Get_Entry_Count();
  if (entrycount == 0) {
    FAIL_IF(entrycount == 0);
    return;
  }
  // Reached only after the checks above, so a load that fails them leaves the earlier records in
  // place.
  _AllSkills.clear();
  _AllSkills.resize(size_t(entrycount));
  // Keys that name a free index in range first; the others then take the free places in order.
  std::vector<const INIEntryClass*> misplaced;
  for (const INIEntryClass* entry = section->First_Entry(); entry; entry = entry->Next_Entry()) {
    const long skill_index = Key_Index(entry->Get_Key());
    // With three entries keyed 0, 5 and 1, the key 5 is out of range and waits; it then gets place
    // 2 in the second pass. A key whose place is already taken waits too.
    if (skill_index < 0 || skill_index >= entrycount || _AllSkills[size_t(skill_index)]) {
      misplaced.push_back(entry);
      continue;
    }
    _AllSkills[size_t(skill_index)] = Read_Skill(ini, entry->Get_Value());
  }
  size_t free_place = 0;
  // There are as many waiting entries as empty places, so the search for a free place ends inside
  // the vector.
  for (const INIEntryClass* entry : misplaced) {
    while (_AllSkills[free_place]) ++free_place;
    const long skill_index = Key_Index(entry->Get_Key());
    const long skill_index_2 = long(free_place);
    // Cannot hold for a waiting entry, whose key is no number, out of range or already taken; this
    // is where such a key is reported.
    G_ASSERT(skill_index == skill_index_2);
    _AllSkills[free_place] = Read_Skill(ini, entry->Get_Value());
  }
  // Every place is filled by now, so no null test is needed. When two skills share a name the
  // higher index overwrites the lower, whereas Find_Skill returns the lower.
  for (size_t i = 0; i < _AllSkills.size(); ++i) NameIndex[_AllSkills[i]->Name] = int(i);
}

void SkillNamesDatabase::Clear() {
  _AllSkills.clear();
  NameIndex.clear();
}

unsigned SkillNamesDatabase::Max_Skill() { return unsigned(_AllSkills.size()); }

// Scans the records in index order, as the map is keyed by exact spelling and cannot serve a
// search that ignores case.
int SkillNamesDatabase::Find_Skill(const char* text) {
  if (text == nullptr) return -1;
  for (size_t i = 0; i < _AllSkills.size(); ++i) {
    if (_AllSkills[i] && strcasecmp(_AllSkills[i]->Name.c_str(), text) == 0) return int(i);
  }
  return -1;
}

int SkillNamesDatabase::Lookup_Skill(const char* name) {
  if (name == nullptr) return -1;
  const auto it = NameIndex.find(name);
  return it == NameIndex.end() ? -1 : it->second;
}

const char* SkillNamesDatabase::Get_Skill_Name(unsigned index) {
  const SkillNameRecord* r = Record(index);
  return r ? r->Name.c_str() : SKILL_ERROR;
}

// Two different failures: a bad index gives the error text, a skill without a description gives
// null. Callers must test for null; category and icon name work alike.
const char* SkillNamesDatabase::Get_Description(unsigned index) {
  const SkillNameRecord* r = Record(index);
  if (!r) return SKILL_ERROR;
  return r->Description ? r->Description->c_str() : nullptr;
}

const char* SkillNamesDatabase::Get_Category(unsigned index) {
  const SkillNameRecord* r = Record(index);
  if (!r) return SKILL_ERROR;
  return r->Category ? r->Category->c_str() : nullptr;
}

const char* SkillNamesDatabase::Get_Icon_Name(unsigned index) {
  const SkillNameRecord* r = Record(index);
  if (!r) return SKILL_ERROR;
  return r->Icon ? r->Icon->c_str() : nullptr;
}

bool SkillNamesDatabase::Is_Selectable(unsigned index) {
  const SkillNameRecord* r = Record(index);
  return r && r->Selectable;
}

const char* SkillNamesDatabase::Get_Level_Description(unsigned index, unsigned level) {
  const SkillNameRecord* r = Record(index);
  if (!r) return SKILL_ERROR;
  // MAX_SKILL_LEVEL + 1, which is 10, is still valid and gives the closing text.
  if (level > MAX_SKILL_LEVEL + 1) {
    Fail_If_Reported("level > MAX_SKILL_LEVEL+1", TESS_SOURCE_NAME, __LINE__);
    return "Invalid Skill Level";
  }
  return r->LevelDesc[level].c_str();
}

int SkillNamesDatabase::Get_Range(unsigned index, unsigned level) {
  const SkillNameRecord* r = Record(index);
  if (!r) return 0;
  const size_t idx = level;
  // The limit is the number of values in this skill's Range key, not MAX_SKILL_LEVEL: with three
  // values, level 3 is reported and gives 0.
  if (idx >= r->Ranges.size()) {
    Fail_If_Reported("idx >= Ranges.size()", TESS_SOURCE_NAME, __LINE__);
    return 0;
  }
  return r->Ranges[idx];
}

unsigned SkillNamesDatabase::Get_Range_Count(unsigned index) {
  const SkillNameRecord* r = Record(index);
  return r ? unsigned(r->Ranges.size()) : 0u;
}

TextureClass* SkillNamesDatabase::Get_Icon_Texture(unsigned index) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (assets == nullptr) {
    Fail_If_Reported("!QF3DAssetManager::Get_Instance()", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  const SkillNameRecord* r = Record(index);
  // A bad index still asks the asset manager for a texture, under the error text as its name,
  // rather than returning null at once.
  if (!r) return assets->Get_Texture(SKILL_ERROR, 1, TF_UNKNOWN, true);
  TextureClass* texture = r->Icon ? assets->Get_Texture(r->Icon->c_str(), 1, TF_UNKNOWN, true) : nullptr;
  return texture ? texture : assets->Get_Texture(DEFAULT_ICON, 1, TF_UNKNOWN, true);
}

int SkillNamesDatabase::Get_Max_Level(unsigned index, int char_tmpl) {
  const SkillNameRecord* r = Record(index);
  if (!r) return 0;
  // The cast turns a negative template number into a large one, so a single comparison covers both
  // ends.
  if ((unsigned)char_tmpl >= NUM_CHAR_TEMPLATES) {
    Fail_If_Reported("(unsigned) char_tmpl >= NUM_CHAR_TEMPLATES", TESS_SOURCE_NAME, __LINE__);
    return 0;
  }
  return r->MaxLevel[size_t(char_tmpl)];
}
