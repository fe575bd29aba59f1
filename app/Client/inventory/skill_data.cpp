/*
 * Reads the player's skills and skill abilities from the replicated player record and turns the
 * skills into a slot list. Both peeks are attached to the same record, and Clear_Slots attaches
 * them again so that later reads follow the client's current one. Rebuild_Slots takes each skill's
 * availability through the skill peek and fills the two maps between skill numbers and list
 * positions. Skill points and power-up times bypass the peeks and are looked up by path from
 * Data_Root.
 */
#include "app/Client/inventory/skill_data.h"

#include "app/Client/session/sclient.h"
#include "app/Client/session/skill_names.h"
#include "app/shared/auxdata/delta_template.h"
#include "app/shared/auxdata/delta_time.h"
#include "app/shared/auxdata/player_records.h"
#include "base/report/debug_report.h"

namespace {
using IntNode = DeltaTemplateClass<int32_t>;
const SkillLevelAvailabilityStruct ZeroAvailability{};
}  // namespace

// ---- readers ----

SkillDataPeek::SkillDataPeek(SpaceClientClass* client)
    : SlotRecordPeek("RPGInfo.Skills",
                     {"Level", "Value", "RecycleTime", "LastActivation", "Availability", "QuestOnlyLevels", "MaxSkillLevels"},
                     "!dskill"),
      Client(client) {}

// The Field enum follows the order of the names given to SlotRecordPeek in the constructor:
// "QuestOnlyLevels" is the sixth name and its enum value is 5. A new field has to go into both at
// the same position.
int32_t SkillDataPeek::Get_Level(int32_t skill) {
  IntNode* node = Peek_Typed<IntNode>(skill, FIELD_LEVEL);
  return node != nullptr ? node->Get() : Missing<int32_t>(0);
}

int64_t SkillDataPeek::Get_Recycle_Time(int32_t skill) {
  IntNode* node = Peek_Typed<IntNode>(skill, FIELD_RECYCLE_TIME);
  return node != nullptr ? static_cast<int64_t>(node->Get()) : Missing<int64_t>(0);
}

int64_t SkillDataPeek::Get_Last_Activation(int32_t skill) {
  DeltaTimeClass* node = Peek_Typed<DeltaTimeClass>(skill, FIELD_LAST_ACTIVATION);
  return node != nullptr ? node->Get_Time() : Missing<int64_t>(0);
}

// The result points at the node's own value, not at a copy, so it should be used at once and not
// kept across changes of the record.
const SkillLevelAvailabilityStruct* SkillDataPeek::Peek_Availability(int32_t skill) {
  auto* node = Peek_Typed<DeltaTemplateClass<SkillLevelAvailabilityStruct>>(skill, FIELD_AVAILABILITY);
  return node != nullptr ? &node->Get() : Missing(&ZeroAvailability);
}

int32_t SkillDataPeek::Get_Quest_Only_Levels(int32_t skill) {
  IntNode* node = Peek_Typed<IntNode>(skill, FIELD_QUEST_ONLY_LEVELS);
  return node != nullptr ? node->Get() : Missing<int32_t>(0);
}

int32_t SkillDataPeek::Get_Max_Skill_Levels(int32_t skill) {
  IntNode* node = Peek_Typed<IntNode>(skill, FIELD_MAX_SKILL_LEVELS);
  return node != nullptr ? node->Get() : Missing<int32_t>(0);
}

SkillAbilityDataPeek::SkillAbilityDataPeek(SpaceClientClass* client)
    : SlotRecordPeek("RPGInfo.SkillAbilities", {"HasAbility", "Usage", "Targets", "Range", "Radius", "Validity"}, "!dskill"),
      Client(client) {}

uint32_t SkillAbilityDataPeek::Get_Targets(int32_t ability) {
  auto* node = Peek_Typed<DeltaTemplateClass<TargetGeneratorSummaryBF>>(ability, FIELD_TARGETS);
  return node != nullptr ? static_cast<uint32_t>(node->Get()) : Missing<uint32_t>(0);
}

int32_t SkillAbilityDataPeek::Get_Range(int32_t ability) {
  IntNode* node = Peek_Typed<IntNode>(ability, FIELD_RANGE);
  return node != nullptr ? node->Get() : Missing<int32_t>(0);
}

uint32_t SkillAbilityDataPeek::Get_Validity(int32_t ability) {
  auto* node = Peek_Typed<DeltaTemplateClass<GameActionValidityBitFlag>>(ability, FIELD_VALIDITY);
  return node != nullptr ? static_cast<uint32_t>(node->Get()) : Missing<uint32_t>(0);
}

// ---- SkillData ----

SkillData::SkillData(SpaceClientClass* client) : SlotDataClass(client), Skills(client), Abilities(client) {
  DeltaContainerClass* record = client != nullptr ? client->Peek_Player_Record() : nullptr;
  Skills.Attach(record);
  Abilities.Attach(record);
}

SkillData::~SkillData() {
  Skills.Detach();
  Abilities.Detach();
}

// Further level entries have no say in whether the skill is listed.
int32_t SkillData::Availability_Value(const SkillLevelAvailabilityStruct& availability) { return availability.Levels[0]; }

bool SkillData::Has_Changed() { return Skills.Has_Changed() || Abilities.Has_Changed(); }

DeltaContainerClass* SkillData::Find_Data() { return Client != nullptr ? Client->Peek_Player_Record() : nullptr; }

// The peeks are attached again first, because the next Rebuild_Slots reads availability through
// them and must see the client's current record.
void SkillData::Clear_Slots() {
  DeltaContainerClass* record = Find_Data();
  Skills.Attach(record);
  Abilities.Attach(record);
  SlotDataClass::Clear_Slots();
}

bool SkillData::Rebuild_Slots() {
  // A list with at least one skill is left alone. If no skill qualified, for example because every
  // availability was missing and read as zero, the list is still empty and the next call tries
  // again.
  if (!PositionToSlot.empty()) return false;
  // An attempt that listed nothing leaves SlotToPosition full of -1 entries; without this clear
  // the next attempt would append to them and shift every index.
  SlotToPosition.clear();
  PositionToSlot.clear();
  const unsigned count = SkillNamesDatabase::Max_Skill();
  if (count == 0) Fail_If_Reported("num_skills = SkillNamesDatabase::Max_Skill()", TESS_SOURCE_NAME, __LINE__);
  for (unsigned s = 0; s < count; ++s) {
    const int32_t value = Availability_Value(*Skills.Peek_Availability(static_cast<int32_t>(s)));
    // SlotToPosition gets an entry for every skill, PositionToSlot just for listed ones.
    // Availabilities 0, 5, 1, 7 give SlotToPosition {-1, 0, -1, 1} and PositionToSlot {1, 3}.
    if (value == 0 || value == 1) {
      SlotToPosition.push_back(-1);
    } else {
      SlotToPosition.push_back(static_cast<int32_t>(PositionToSlot.size()));
      PositionToSlot.push_back(static_cast<int32_t>(s));
    }
  }
  return true;
}

int32_t SkillData::Get_Int(const char* name) {
  if (Data_Root == nullptr) {
    Fail_If_Reported("!Peek_Aux_Data()", TESS_SOURCE_NAME, __LINE__);
    return 0;
  }
  IntNode* node = Find_Valid_Delta<IntNode>(Data_Root, name);
  if (node == nullptr) {
    Fail_If_Reported("!int_ptr", TESS_SOURCE_NAME, __LINE__);
    return 0;
  }
  return node->Get();
}

int32_t SkillData::Get_Skill_Points() { return Get_Int("RPGInfo.SkillPoints"); }

int32_t SkillData::Get_Skill_Powerup_Ability_Number() { return Get_Int("RPGInfo.SkillPowerupAbilityNumber"); }

// The output is zeroed before the checks, so a caller that ignores the return value still gets a
// defined 0 on failure.
bool SkillData::Get_Time(const char* name, int32_t* out) {
  *out = 0;
  if (Data_Root == nullptr) {
    Fail_If_Reported("!Peek_Aux_Data()", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  DeltaTimeClass* node = Find_Valid_Delta<DeltaTimeClass>(Data_Root, name);
  if (node == nullptr) {
    Fail_If_Reported("!time_ptr", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  *out = Duration_To_Int32(node->Get_Time());
  return true;
}

float SkillData::Get_Skill_Powerup_Progress() {
  if (Client == nullptr) {
    Fail_If_Reported("!Get_Client()", TESS_SOURCE_NAME, __LINE__);
    return 0.0f;
  }
  int32_t start = 0;
  int32_t end = 0;
  Get_Time("RPGInfo.SkillPowerupStart", &start);
  Get_Time("RPGInfo.SkillPowerupEnd", &end);
  const uint32_t now = Client->Peek_Current_Time();
  const uint32_t ustart = static_cast<uint32_t>(start);
  const uint32_t uend = static_cast<uint32_t>(end);
  // Yields 0 up to and including the start and again from the end onwards. If start equals end, as
  // when both reads fail and leave 0, one of the two tests must hold, so the division below never
  // sees a zero span.
  if (Client_Time_Until(end, now) <= 0 || Client_Time_Until(start, now) >= 0) return 0.0f;
  // Unsigned subtraction stays right when the clock wraps: start 4294967040 and now 256 give 512.
  // With start 1000, end 5000 and now 2000 the result is 1000 / 4000 = 0.25.
  return static_cast<float>(now - ustart) / static_cast<float>(uend - ustart);
}
