#pragma once
// Empties the game session's skill and ability tables between tests. Kept apart from
// session_objects.h: the ability table's record class shares its name with a record of the player's
// replicated data, so the two headers cannot meet in one file.

#include "app/Client/session/ability_names.h"
#include "app/Client/session/skill_names.h"

namespace sessionpeer {

inline void Reset_Session_Tables() {
  SkillAbilityNamesDatabase::Clear();
  SkillNamesDatabase::Clear();
}

}  // namespace sessionpeer
