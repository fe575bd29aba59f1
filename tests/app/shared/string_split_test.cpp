/*
 * Checks the splitting of a text at a separator, for both a standard vector and the program's
 * growable vector as the target.
 */
#include "app/shared/string_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/report_capture.h"

namespace {

std::vector<std::string> Split(const char* source, const char* separator) {
  std::vector<StringClass> pieces;
  // Left in on purpose: the expected lists do not contain it, so each case also proves that old
  // pieces are cleared.
  pieces.emplace_back("stale");
  Split_String(pieces, source, separator);
  std::vector<std::string> out;
  for (const StringClass& p : pieces) out.emplace_back(p.Peek_Buffer());
  return out;
}

// An empty piece is kept at the start or between two separators, but not after a final one: "/a"
// gives two pieces and "a/" would give one. Matching goes from the left and resumes after the
// separator, so "a|||b" split at "||" leaves "|b".
TEST(SplitString, Cases) {
  using V = std::vector<std::string>;
  struct Case {
    const char* source;
    const char* separator;
    V expected;
  };
  const Case cases[] = {
      {"BoneA/BoneB", "/", V{"BoneA", "BoneB"}},
      {"/a", "/", V{"", "a"}},
      {"a//b", "/", V{"a", "", "b"}},
      {"a/b/", "/", V{"a", "b"}},
      {"whole", "/", V{"whole"}},
      {"", "/", V{}},
      {"/", "/", V{""}},
      {"a|b", "||", V{"a|b"}},
      {"a||b||c", "||", V{"a", "b", "c"}},
      {"a|||b", "||", V{"a", "|b"}},
      {"enemy|range|", "|", V{"enemy", "range"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.source, c.separator), c.expected) << c.source;
}

TEST(SplitString, IntoAGrowableVector) {
  GrowableVectorClass<StringClass> pieces;
  pieces.Add(StringClass("stale"));
  Split_String(pieces, "Hull/Wing//Engine/", "/");
  ASSERT_EQ(pieces.Count(), 4);
  EXPECT_STREQ(pieces[0].Peek_Buffer(), "Hull");
  EXPECT_STREQ(pieces[1].Peek_Buffer(), "Wing");
  EXPECT_STREQ(pieces[2].Peek_Buffer(), "");
  EXPECT_STREQ(pieces[3].Peek_Buffer(), "Engine");
  Split_String(pieces, "", "/");
  EXPECT_EQ(pieces.Count(), 0);
}

TEST(SplitString, EmptySeparatorIsReported) {
  ReportCapture reports;
  // Without a separator the whole source comes back as one piece.
  EXPECT_EQ(Split("abc", ""), std::vector<std::string>{"abc"});
  EXPECT_EQ(reports.Count(), 1u);
}

}  // namespace
