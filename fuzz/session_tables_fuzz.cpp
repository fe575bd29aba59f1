// Fuzz entry for the session's INI tables: the input is written to a file and loaded as the skill
// table, the ability table and the action icons; every skill and ability is then looked up (names,
// texts, ranges, levels, tooltips) and the tables are freed.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client_session. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Session_Tables.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/Client/session/ability_names.h"
#include "app/Client/session/action_icons.h"
#include "app/Client/session/skill_names.h"
#include "engine/core/assetmgr.h"

extern "C" int Tess_Fuzz_Session_Tables(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tess_session_tables_fuzz_" + std::to_string(::getpid()) + ".ini"))
          .string();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  QF3DAssetManager assets;
  SkillNamesDatabase::Load(path.c_str(), nullptr);
  SkillAbilityNamesDatabase::Load(path.c_str(), path.c_str());
  Load_Action_Icons(path.c_str());
  for (unsigned i = 0; i < SkillNamesDatabase::Max_Skill(); ++i) {
    (void)SkillNamesDatabase::Get_Skill_Name(i);
    (void)SkillNamesDatabase::Get_Level_Description(i, 10);
    (void)SkillNamesDatabase::Get_Range(i, 3);
    (void)SkillNamesDatabase::Get_Max_Level(i, 2);
  }
  for (unsigned i = 0; i < SkillAbilityNamesDatabase::Ability_Count(); ++i) {
    std::string tip;
    SkillAbilityNamesDatabase::Get_Ability_Tool_Tip(tip, i, true, 2);
  }
  Free_Action_Icons();
  SkillAbilityNamesDatabase::Clear();
  SkillNamesDatabase::Clear();
  std::remove(path.c_str());
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Session_Tables(data, size); }
#endif
