/*
 * Checks a shared table that hands out one lasting copy for each distinct text.
 * PermanentStringTableInit objects are counted as users: the table is up while at least one lives,
 * and interning then works on it. So a test makes a user before it interns, and a ReportCapture
 * before that to catch reports from the start.
 */
#include "app/shared/perm_string_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/report_capture.h"

namespace {

TEST(PermanentStringTable, HashAndBucketCount) {
  EXPECT_EQ(PermanentStringTable::Hash(""), 0u);
  // One byte 'a' (97): h = 97; h += 97 << 10 -> 99425; h ^= h >> 6 -> 99425 ^ 1553.
  EXPECT_EQ(PermanentStringTable::Hash("a"), 99425u ^ 1553u);
  // Bytes above 127 count as negative values.
  uint32_t h = static_cast<uint32_t>(-1);
  h += h << 10;
  // With 32-bit wrap-around, 0xFFFFFFFF became 0xFFFFFBFF in the line above and becomes 0xFC000410
  // here.
  h ^= h >> 6;
  EXPECT_EQ(PermanentStringTable::Hash("\xff"), h);

  PermanentStringTableInit user;
  EXPECT_EQ(PermanentStringTable::Get_Bucket_Count(), 1511u);
}

TEST(PermanentStringTable, InternGivesOneCopyPerText) {
  ReportCapture reports;
  PermanentStringTableInit user;
  std::string text = "Ship.Engine.Speed";
  const char* a = PermanentStringTable::Intern(text.c_str());
  const char* b = PermanentStringTable::Intern("Ship.Engine.Speed");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, text.c_str());
  EXPECT_STREQ(a, "Ship.Engine.Speed");
  const char* upper = PermanentStringTable::Intern("SHIP.ENGINE.SPEED");
  EXPECT_NE(upper, a);
  EXPECT_STREQ(upper, "SHIP.ENGINE.SPEED");
  const char* empty = PermanentStringTable::Intern("");
  EXPECT_EQ(PermanentStringTable::Intern(""), empty);
  EXPECT_STREQ(empty, "");
  // Many texts share buckets; each keeps its own copy.
  for (int i = 0; i < 5000; ++i) {
    // 5000 keys over 1511 buckets average more than three a bucket, so a match must compare the
    // text.
    const std::string name = "key" + std::to_string(i);
    const char* p = PermanentStringTable::Intern(name.c_str());
    ASSERT_STREQ(p, name.c_str());
    ASSERT_EQ(PermanentStringTable::Intern(name.c_str()), p);
  }
  EXPECT_EQ(reports.Count(), 0u);
}

TEST(PermanentStringTable, LifetimeFollowsTheUsers) {
  ReportCapture reports;
  // Another user may already live in this process, so the checks on a table that is down run only
  // from a base of 0.
  const int32_t base = PermanentStringTable::Get_User_Count();
  auto first = std::make_unique<PermanentStringTableInit>();
  auto second = std::make_unique<PermanentStringTableInit>();
  const char* kept = PermanentStringTable::Intern("kept across users");
  // One user is left, so pointers handed out earlier must stay valid.
  first.reset();
  EXPECT_TRUE(PermanentStringTable::Is_Up());
  EXPECT_STREQ(kept, "kept across users");
  EXPECT_EQ(PermanentStringTable::Intern("kept across users"), kept);
  second.reset();
  EXPECT_EQ(PermanentStringTable::Get_User_Count(), base);
  if (base == 0) {
    EXPECT_FALSE(PermanentStringTable::Is_Up());
    EXPECT_EQ(PermanentStringTable::Get_Bucket_Count(), 0u);
    // Down: the caller's own pointer comes back, reported.
    const char own[] = "not copied";
    EXPECT_EQ(PermanentStringTable::Intern(own), own);
    EXPECT_TRUE(reports.Has("ASSERTION FAILED: s_Table != 0"));
  }
}

}  // namespace
