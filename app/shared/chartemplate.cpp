/*
 * Maps a race and profession pair to one template number and that number to its name, refusing
 * values out of range before any arithmetic or table access.
 */
#include "app/shared/chartemplate.h"

#include "base/report/debug_report.h"

namespace {

// The order must follow race * 3 + profession: race 2 with profession 1 gives 7, "Privateer".
constexpr const char* TemplateNames[NUM_CHAR_TEMPLATES] = {"Enforcer", "Tradesman", "Scout",
                                                           "Defender", "Seeker",    "Explorer",
                                                           "Warrior",  "Privateer", "Sentinel"};

}  // namespace

unsigned int Get_Char_Template(unsigned int race, unsigned int prof) {
  if (REPORT_IF((unsigned int)race >= NUMBER_PLAYER_RACES)) return NUM_CHAR_TEMPLATES;
  if (REPORT_IF((unsigned int)prof >= MAX_PLAYER_PROFESSIONS)) return NUM_CHAR_TEMPLATES;
  return race * MAX_PLAYER_PROFESSIONS + prof;
}

const char* Get_Char_Template_Name(unsigned int template_idx) {
  if (REPORT_IF((unsigned int)template_idx >= NUM_CHAR_TEMPLATES)) return nullptr;
  return TemplateNames[template_idx];
}
