/*
 * Checks a chain of names written with slashes between them, and the split that tells how one
 * chain relates to another. Chains are built both by parsing text and name by name, so the two
 * ways can be compared.
 */
#include "app/shared/lego_identifier.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/report_capture.h"

namespace {

// Skips the parser, so a name goes in exactly as given; an empty list gives a chain without names.
LegoIdentifier Chain(std::initializer_list<const char*> names) {
  LegoIdentifier id;
  for (const char* n : names) id.Push_Back(n);
  return id;
}

// A slash ends a name, so "A/" holds one name and "/A" two, the first of them empty. "/" prints
// the same as the empty text, and only the count of 1 tells them apart.
TEST(LegoIdentifier, ParsesAndPrintsTheTextForm) {
  const struct {
    const char* text;
    int count;
    const char* printed;
  } cases[] = {{"A/B/C", 3, "A/B/C"}, {"A/", 1, "A"}, {"", 0, ""}, {"A//B", 3, "A//B"}, {"/A", 2, "/A"}, {"/", 1, ""}};
  for (const auto& c : cases) {
    LegoIdentifier id(c.text);
    EXPECT_EQ(id.Get_Count(), c.count) << c.text;
    EXPECT_STREQ(id.To_String().Peek_Buffer(), c.printed) << c.text;
  }
  LegoIdentifier id("A/B");
  // Set replaces the old chain instead of appending to it.
  id.Set("X");
  EXPECT_EQ(id.Get_Count(), 1);
  EXPECT_STREQ(id.Get_Name(0).Peek_Buffer(), "X");
  EXPECT_TRUE(LegoIdentifier().Is_Invalid());
}

TEST(LegoIdentifier, EqualityIsOrderedAndCaseSensitive) {
  EXPECT_TRUE(LegoIdentifier("A/B") == Chain({"A", "B"}));
  EXPECT_FALSE(LegoIdentifier("A/B") == LegoIdentifier("B/A"));
  EXPECT_FALSE(LegoIdentifier("A/B") == LegoIdentifier("A/b"));
  EXPECT_FALSE(LegoIdentifier("A") == LegoIdentifier("A/B"));
}

TEST(LegoIdentifier, PopFrontOnAnEmptyChainReports) {
  ReportCapture reports;
  LegoIdentifier id;
  EXPECT_STREQ(id.Pop_Front().Peek_Buffer(), "");
  EXPECT_TRUE(reports.Contains("!BoneNameChain.size()"));
  LegoIdentifier two("A/B");
  EXPECT_STREQ(two.Pop_Front().Peek_Buffer(), "A");
  EXPECT_STREQ(two.To_String().Peek_Buffer(), "B");
}

// Prefix holds the leading names both chains share, Bone the next name of b, and Rest what
// follows. With X against X/M/N that is "X", "M" and "N". When a is not wholly the start of b they
// are unrelated, though Prefix may still be filled, as for X/Y against X.
TEST(LegoIdentifierSplit, TellsChildrenDescendantsAndStrangers) {
  const struct {
    LegoIdentifier a, b;
    int32_t status;
    const char* prefix;
    const char* bone;
    const char* rest;
  } cases[] = {
      {Chain({}), Chain({"X"}), SPLIT_CHILD, "", "X", ""},
      {Chain({}), Chain({"X", "Y"}), SPLIT_DESCENDANT, "", "X", "Y"},
      {Chain({"X"}), Chain({"X"}), SPLIT_SAME, "X", "", ""},
      {Chain({"X", "Y"}), Chain({"X"}), SPLIT_UNRELATED, "X", "", ""},
      {Chain({"X"}), Chain({"Z", "Y"}), SPLIT_UNRELATED, "", "", ""},
      {Chain({"X"}), Chain({"X", "M", "N"}), SPLIT_DESCENDANT, "X", "M", "N"},
      {Chain({"X"}), Chain({"X", "M"}), SPLIT_CHILD, "X", "M", ""},
  };
  for (const auto& c : cases) {
    LegoIdentifierSplit split(c.a, c.b);
    EXPECT_EQ(split.Status, c.status) << c.b.To_String().Peek_Buffer();
    EXPECT_STREQ(split.Prefix.To_String().Peek_Buffer(), c.prefix);
    EXPECT_STREQ(split.Bone.Peek_Buffer(), c.bone);
    EXPECT_STREQ(split.Rest.To_String().Peek_Buffer(), c.rest);
    // Equal chains count as invalid too, since there is no bone to step down to.
    EXPECT_EQ(split.Is_Invalid(), c.status == SPLIT_UNRELATED || c.status == SPLIT_SAME);
  }
}

}  // namespace
