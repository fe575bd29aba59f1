#pragma once
// The character screens over small models for their tests: the attributes page "TSI12B" with its ten row
// bones, the skill row "TSI12D" with its dots, boxes and icons, the upgrade panel "TSI12C", the summary
// "TSI12A" with its experience bars, the skill information rows, and a player whose record the test sends
// as the server sends it. The skill and ability tables come from small INI files; every message sent is
// kept as wire bytes (TestClient::Sent) and every interface sound played is noted (slottest::Sounds).

#include <unistd.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/character/ui_skill_info.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/inventory/skill_data.h"
#include "app/Client/session/ability_names.h"
#include "app/Client/session/skill_names.h"
#include "app/shared/auxdata/delta_template.h"
#include "app/shared/auxdata/delta_values.h"
#include "tests/app/Client/inventory/slot_window_fixture.h"
#include "tests/support/packet_wire.h"

namespace chartest {

// A model with named parts, each a sub-object, and bones.
inline slottest::WindowModel* Model_With(const std::string& name, const std::vector<std::string>& parts,
                                         const std::vector<std::string>& bones = {}) {
  auto* model = new slottest::WindowModel(name);
  for (const std::string& p : parts) {
    auto* part = new uitest::TestModel(p);
    model->Add_Sub_Object(part);
    part->Release_Ref();
  }
  float y = 100;
  for (const std::string& b : bones) model->Add_Bone(b, Vector3(0, y -= 20, 0));
  return model;
}

inline std::vector<uint8_t> Le(std::initializer_list<int32_t> words) {
  std::vector<uint8_t> out;
  for (int32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(w) >> (8 * i)));
  return out;
}

class CharacterScreens : public slottest::SlotWindows {
 protected:
  void SetUp() override {
    SlotWindows::SetUp();
    Fonts = std::make_unique<FontManagerClass>();
    FontManagerClass::Set_Instance(Fonts.get());
    SlotWindowHooks hooks = Get_Slot_Window_Hooks();
    hooks.Create_Skill_Info_Window = &Create_Skill_Info_Window;
    Set_Slot_Window_Hooks(hooks);
    std::vector<std::string> rows;
    for (int i = 0; i < 10; ++i) rows.push_back("FILL_BONE0" + std::to_string(i));
    rows.push_back("CHAR_ATTRIB");
    rows.push_back("slider_00_min");
    rows.push_back("slider_00_max");
    rows.push_back("slider_01_min");
    rows.push_back("slider_01_max");
    Add_Model("TSI12B", [rows] { return Model_With("TSI12B", {"MINUS", "PLUS_00", "new_frame"}, rows); });
    std::vector<std::string> row_parts = {"HIGHLIGHT00", "HIGHLIGHT01", "DARKEN00", "DARKEN01", "UP00"};
    for (int i = 0; i < 11; ++i) row_parts.push_back((i < 10 ? "DOT00_0" : "DOT00_") + std::to_string(i));
    for (int i = 0; i < 7; ++i) {
      row_parts.push_back("SKILL_BOX0" + std::to_string(i));
      row_parts.push_back("ICON_BOX0" + std::to_string(i));
    }
    Add_Model("TSI12D", [row_parts] { return Model_With("TSI12D", row_parts, {"DESC00"}); });
    Add_Model("TSI12C", [] { return Model_With("TSI12C", {"EXIT", "UPGRADE"}); });
    Add_Model("TSI12A", [] { return Model_With("TSI12A", {"combat_bar", "trade_bar", "explore_bar", "PICTURE"}); });
    Add_Model("tsi01a_right", [] { return Model_With("tsi01a_right", {"SKILL"}); });
    Add_Model("tsi01a_circle", [] { return Model_With("tsi01a_circle", {"ICON"}); });
    Players.Attach_As_Root();
  }
  void TearDown() override {
    SkillAbilityNamesDatabase::Clear();
    SkillNamesDatabase::Clear();
    for (const std::string& path : Paths) std::remove(path.c_str());
    FontManagerClass::Set_Instance(nullptr);
    Fonts.reset();
    SlotWindows::TearDown();
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + "char86_" + std::to_string(::getpid()) + "_" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      std::fputs(text.c_str(), f);
      std::fclose(f);
    }
    Paths.push_back(path);
    return path;
  }
  void Load_Tables(const std::string& skills, const std::string& abilities) {
    SkillAbilityNamesDatabase::Clear();
    SkillNamesDatabase::Clear();
    SkillNamesDatabase::Load(Write("cskill_t.ini", skills).c_str(), nullptr);
    SkillAbilityNamesDatabase::Load(Write("cskill_ability_t.ini", abilities).c_str(), nullptr);
  }
  // A listed skill (automatic, state 2) at a level.
  void Send_Skill(int skill, int32_t level, int32_t state = 2, int32_t flags = 0, int32_t quest = 9, int32_t max = 11) {
    SkillLevelAvailabilityStruct a;
    a.Levels[0] = state;
    a.Levels[1] = flags;
    SkillRecord* record = Players.RPGInfo->Skills->Get_Element(skill);
    record->Availability->Value = a;
    record->Level->Value = level;
    record->QuestOnlyLevels->Value = quest;
    record->MaxSkillLevels->Value = max;
    ASSERT_TRUE(invtest::Send_Update({record->Availability, record->Level, record->QuestOnlyLevels, record->MaxSkillLevels}, Client.Record()));
  }
  void Send(const std::vector<DeltaClass*>& nodes) { ASSERT_TRUE(invtest::Send_Update(nodes, Client.Record())); }

  std::unique_ptr<FontManagerClass> Fonts;
  std::vector<std::string> Paths;
  PlayerRecordClass Players;
};

}  // namespace chartest
