#include "app/shared/lipsync_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> Visemes(const char* text, int max_count = 64) {
  static const LipSyncTextClass analyser;
  std::vector<int> out(static_cast<size_t>(max_count > 0 ? max_count : 1), -7);
  const int count = analyser.Text_To_Visemes(text, out.data(), max_count);
  out.resize(static_cast<size_t>(count));
  return out;
}

struct VisemeCase {
  const char* Text;
  std::vector<int> Expected;
};

TEST(LipSyncText, RulesAndDictionaryGiveTheMouthShapes) {
  const VisemeCase cases[] = {
      {"", {}},
      {"three", {10, 6, 1}},          // "thr", then "ee", never "th"
      {"bmp", {9}},                   // repeated shapes are written once
      {"x", {12, 14}},
      {"a b", {0, 11, 9}},            // the blank gives 11
      {"d d", {11}},                  // ... which is dropped after an 11
      {"to", {11, 3}},                // o at the end of the text
      {"tea", {11, 1}},               // "ea" from the dictionary
      {"church", {8, 5, 6, 8}},       // "ch", u, r, "ch"
      {"fix", {7, 2, 12, 14}},
      {"six", {5, 2}},                // the dictionary's "six"
      {"quit", {4, 2, 11}},
      {"joe", {8, 4}},                // o followed by e
      {"shoes", {8, 4, 14}},          // "sh", o before e, s at the end
      {"1-2", {11}},
      {"boat", {9, 3, 11}},           // "oa" from the dictionary
      {"aisle", {0, 1, 14, 10, 1}},   // a before i and s; e at the end of the text
  };
  for (const VisemeCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(Visemes(c.Text), c.Expected);
  }
}

TEST(LipSyncText, CaseDoesNotMatter) {
  EXPECT_EQ(Visemes("Hello There, THREE Ships"), Visemes("hello there, three ships"));
  EXPECT_FALSE(Visemes("Hello There").empty());
}

TEST(LipSyncText, StopsAtTheMaximum) {
  EXPECT_EQ(Visemes("three", 1), std::vector<int>{10});
  EXPECT_EQ(Visemes("three", 2), (std::vector<int>{10, 6}));
  EXPECT_TRUE(Visemes("three", 0).empty());
}

TEST(LipSyncText, LongTextIsCutAndNeverOverruns) {
  const std::string text(5000, 'o');
  const std::vector<int> out = Visemes(text.c_str(), 4096);
  // "oo" pairs all give 4, written once; the 1023rd character is a lone o at the end.
  EXPECT_EQ(out, (std::vector<int>{4, 3}));
  const std::string tail = std::string(1022, ' ') + "tch";
  EXPECT_EQ(Visemes(tail.c_str()), (std::vector<int>{11}));  // only the "t" fits within 1023 characters
}

}  // namespace
