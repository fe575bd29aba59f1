/*
 * Maps a race and a profession to one template number, and that number to its name, with each
 * argument checked against its range first.
 */
#include "app/Common/chartemplate.h"

#include "app/dbgmgr/debug_report.h"

namespace {

constexpr const char* TemplateNames[NUM_CHAR_TEMPLATES] = {"Enforcer", "Tradesman", "Scout",
                                                           "Defender", "Seeker",    "Explorer",
                                                           "Warrior",  "Privateer", "Sentinel"};

}  // namespace

// Templates are numbered race by race, one per profession. A bad argument is reported and gives
// NUM_CHAR_TEMPLATES, one past the last template, which Get_Char_Template_Name refuses with null.
unsigned int Get_Char_Template(unsigned int race, unsigned int prof) {
  if (race >= NUMBER_PLAYER_RACES) {
    Fail_If_Reported("(unsigned int)race >= NUMBER_PLAYER_RACES", TESS_SOURCE_NAME, __LINE__);
    return NUM_CHAR_TEMPLATES;
  }
  if (prof >= MAX_PLAYER_PROFESSIONS) {
    Fail_If_Reported("(unsigned int)prof >= MAX_PLAYER_PROFESSIONS", TESS_SOURCE_NAME, __LINE__);
    return NUM_CHAR_TEMPLATES;
  }
  return race * MAX_PLAYER_PROFESSIONS + prof;
}

const char* Get_Char_Template_Name(unsigned int template_idx) {
  if (template_idx >= NUM_CHAR_TEMPLATES) {
    Fail_If_Reported("(unsigned int)template_idx >= NUM_CHAR_TEMPLATES", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  return TemplateNames[template_idx];
}
