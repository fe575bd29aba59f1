/*
 * Checks the mapping from a race and a profession to a template index and name, for the nine valid
 * pairs and for arguments past the end. Range errors are observed through a debug report callback
 * that appends to one static list. A test therefore holds a CaptureScope while it calls, and
 * clears the list between cases.
 */
#include "app/Common/chartemplate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dbgmgr/debug_report.h"

namespace {

std::vector<std::string>& Reports() {
  static std::vector<std::string> texts;
  return texts;
}
int Capture(int, const char* text) {
  Reports().push_back(text ? text : "");
  return 0;
}

// The destructor puts the previous callback back, so a test that leaves early through an ASSERT
// restores it too.
struct CaptureScope {
  CaptureScope() : Previous(Set_Debug_Report_Callback(&Capture)) { Reports().clear(); }
  ~CaptureScope() { Set_Debug_Report_Callback(Previous); }
  // Only the end of a report is compared, so whatever precedes the expression does not matter.
  bool Has(const std::string& tail) const {
    for (const std::string& t : Reports())
      if (t.size() >= tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0) return true;
    return false;
  }
  DebugReportCallback Previous;
};

TEST(CharTemplate, EveryRaceAndProfessionHasItsNamedTemplate) {
  const char* expected[9] = {"Enforcer", "Tradesman", "Scout",   "Defender", "Seeker",
                             "Explorer", "Warrior",   "Privateer", "Sentinel"};
  for (unsigned race = 0; race < 3; ++race) {
    for (unsigned prof = 0; prof < 3; ++prof) {
      const unsigned index = Get_Char_Template(race, prof);
      // Race is the major index: race 1 with profession 2 gives 5, "Explorer".
      EXPECT_EQ(index, race * 3 + prof);
      ASSERT_NE(Get_Char_Template_Name(index), nullptr);
      EXPECT_STREQ(Get_Char_Template_Name(index), expected[race * 3 + prof]);
    }
  }
  EXPECT_EQ(Get_Char_Template(2, 1), 7u);
  EXPECT_STREQ(Get_Char_Template_Name(7), "Privateer");
}

TEST(CharTemplate, OutOfRangeIsReportedAndGivesNoTemplate) {
  CaptureScope capture;
  EXPECT_EQ(Get_Char_Template(3, 0), NUM_CHAR_TEMPLATES);
  EXPECT_TRUE(capture.Has("ERROR: (unsigned int)race >= NUMBER_PLAYER_RACES"));
  Reports().clear();
  // The cast turns -1 into the largest unsigned value, so the upper bound check catches it.
  const int negative_race = -1;
  EXPECT_EQ(Get_Char_Template(static_cast<unsigned>(negative_race), 0), NUM_CHAR_TEMPLATES);
  EXPECT_TRUE(capture.Has("ERROR: (unsigned int)race >= NUMBER_PLAYER_RACES"));
  Reports().clear();
  EXPECT_EQ(Get_Char_Template(0, 3), NUM_CHAR_TEMPLATES);
  EXPECT_TRUE(capture.Has("ERROR: (unsigned int)prof >= MAX_PLAYER_PROFESSIONS"));
  Reports().clear();
  EXPECT_EQ(Get_Char_Template_Name(9), nullptr);
  EXPECT_TRUE(capture.Has("ERROR: (unsigned int)template_idx >= NUM_CHAR_TEMPLATES"));
}

}  // namespace
