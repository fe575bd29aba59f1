#pragma once
// The skill flavour of slot data: its slots are skill numbers of the player's "RPGInfo.Skills", listed
// once (a skill whose availability is 0 or 1 is left out) and then only announced as changes of
// contents; it also reads "RPGInfo.SkillAbilities", the skill points and the current skill power-up.
// Its data root is always the player's record; it observes no client object.

#include <cstdint>

#include "app/Client/inventory/slot_data.h"
#include "app/Client/inventory/slot_record_peek.h"

struct SkillLevelAvailabilityStruct;

class SkillDataPeek : public SlotRecordPeek {
 public:
  enum Field : int {
    FIELD_LEVEL = 0,
    FIELD_VALUE,
    FIELD_RECYCLE_TIME,
    FIELD_LAST_ACTIVATION,
    FIELD_AVAILABILITY,
    FIELD_QUEST_ONLY_LEVELS,
    FIELD_MAX_SKILL_LEVELS,
    FIELD_COUNT
  };

  explicit SkillDataPeek(SpaceClientClass* client);

  bool Has_Skill_Changed(int32_t skill) const { return Has_Record_Changed(skill); }
  DeltaContainerClass* Peek_Skill(int32_t skill) { return Peek_Slot(skill); }

  int32_t Get_Level(int32_t skill);
  int64_t Get_Recycle_Time(int32_t skill);
  int64_t Get_Last_Activation(int32_t skill);
  // Never null: a shared zero value when missing.
  const SkillLevelAvailabilityStruct* Peek_Availability(int32_t skill);
  int32_t Get_Quest_Only_Levels(int32_t skill);
  int32_t Get_Max_Skill_Levels(int32_t skill);
  SpaceClientClass* Get_Client() const { return Client; }

 private:
  SpaceClientClass* Client;
};

class SkillAbilityDataPeek : public SlotRecordPeek {
 public:
  enum Field : int { FIELD_HAS_ABILITY = 0, FIELD_USAGE, FIELD_TARGETS, FIELD_RANGE, FIELD_RADIUS, FIELD_VALIDITY, FIELD_COUNT };

  explicit SkillAbilityDataPeek(SpaceClientClass* client);

  DeltaContainerClass* Peek_Ability(int32_t ability) { return Peek_Slot(ability); }
  uint32_t Get_Targets(int32_t ability);
  int32_t Get_Range(int32_t ability);
  uint32_t Get_Validity(int32_t ability);
  SpaceClientClass* Get_Client() const { return Client; }

 private:
  SpaceClientClass* Client;
};

class SkillData : public SlotDataClass {
 public:
  explicit SkillData(SpaceClientClass* client);
  ~SkillData() override;

  SkillData* As_Skill_Data() override { return this; }
  bool Has_Changed() override;
  DeltaContainerClass* Find_Data() override;
  bool Rebuild_Slots() override;
  void Clear_Slots() override;

  int32_t Get_Skill_Points();
  int32_t Get_Skill_Powerup_Ability_Number();
  // 0 to 1 between "RPGInfo.SkillPowerupStart" and "RPGInfo.SkillPowerupEnd" by the client clock.
  float Get_Skill_Powerup_Progress();

  SkillDataPeek& Get_Skill_Peek() { return Skills; }
  SkillAbilityDataPeek& Get_Ability_Peek() { return Abilities; }

  // The availability value that decides whether a skill is listed (its first level entry).
  static int32_t Availability_Value(const SkillLevelAvailabilityStruct& availability);

 private:
  int32_t Get_Int(const char* name);
  bool Get_Time(const char* name, int32_t* out);

  SkillDataPeek Skills;
  SkillAbilityDataPeek Abilities;
};
