/*
 * Checks the mapping from race and profession to a template index and from that index to a name,
 * over the full 3 by 3 grid and just outside it. The index is race * 3 + prof, so the order of the
 * names is part of the contract.
 */
#include "app/shared/chartemplate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/report_capture.h"

namespace {

TEST(CharTemplate, EveryRaceAndProfessionHasItsNamedTemplate) {
  const char* expected[9] = {"Enforcer", "Tradesman", "Scout",   "Defender", "Seeker",
                             "Explorer", "Warrior",   "Privateer", "Sentinel"};
  for (unsigned race = 0; race < 3; ++race) {
    for (unsigned prof = 0; prof < 3; ++prof) {
      const unsigned index = Get_Char_Template(race, prof);
      EXPECT_EQ(index, race * 3 + prof);
      ASSERT_NE(Get_Char_Template_Name(index), nullptr);
      EXPECT_STREQ(Get_Char_Template_Name(index), expected[race * 3 + prof]);
    }
  }
  EXPECT_EQ(Get_Char_Template(2, 1), 7u);
  EXPECT_STREQ(Get_Char_Template_Name(7), "Privateer");
}

TEST(CharTemplate, OutOfRangeIsReportedAndGivesNoTemplate) {
  ReportCapture capture;
  // NUM_CHAR_TEMPLATES is the "no template" result: valid indexes run from 0 to 8, so callers must
  // test for it before using the index.
  EXPECT_EQ(Get_Char_Template(3, 0), NUM_CHAR_TEMPLATES);
  EXPECT_TRUE(capture.Has("ERROR: (unsigned int)race >= NUMBER_PLAYER_RACES"));
  capture.Clear();
  const int negative_race = -1;
  // Cast to unsigned, -1 becomes the largest value, so the single upper bound check also catches
  // negative races.
  EXPECT_EQ(Get_Char_Template(static_cast<unsigned>(negative_race), 0), NUM_CHAR_TEMPLATES);
  EXPECT_TRUE(capture.Has("ERROR: (unsigned int)race >= NUMBER_PLAYER_RACES"));
  capture.Clear();
  EXPECT_EQ(Get_Char_Template(0, 3), NUM_CHAR_TEMPLATES);
  EXPECT_TRUE(capture.Has("ERROR: (unsigned int)prof >= MAX_PLAYER_PROFESSIONS"));
  capture.Clear();
  EXPECT_EQ(Get_Char_Template_Name(9), nullptr);
  EXPECT_TRUE(capture.Has("ERROR: (unsigned int)template_idx >= NUM_CHAR_TEMPLATES"));
}

}  // namespace
