/*
 * Checks the conversions between numbers and text for flag words, item states, skill levels and
 * small enumerations, in both directions. The converters differ in how they fail: some return null
 * and leave the buffer alone, some fall back to a default name, and some write a cut or empty
 * text. The tests pin down which does what, along with whether an output variable is overwritten
 * on failure. A ReportCapture is created before the calls whose reports, or silence, are checked.
 */
#include "app/shared/item_state_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/report_capture.h"

namespace {

std::string Flags_Text(const BitFlagTable& table, uint32_t word, int size = 128) {
  char buffer[128];
  std::strcpy(buffer, "untouched");
  const char* r = Bit_Flags_To_String(buffer, size, table, word);
  return r ? std::string(r) : std::string("<none:") + buffer + ">";
}

TEST(BitFlagTexts, ToText) {
  struct Case {
    const BitFlagTable* table;
    uint32_t word;
    const char* text;
  };
  // Each matching name is followed by a bar, including the last one. 17 is 16 + 1 and gives range
  // and enemy. In the target table the single bit 8 has two names, and both are printed. A word
  // with no named bit gives null.
  const Case cases[] = {
      {&EffectGeneratorUsageFlags, 3, "activated|permanent|"},
      {&EffectGeneratorUsageFlags, 4, "toggled|"},
      {&EffectGeneratorUsageFlags, 0, "<none:untouched>"},
      {&EffectGeneratorUsageFlags, 8, "<none:untouched>"},
      {&GameActionValidityFlags, 0, "<none:untouched>"},
      {&GameActionValidityFlags, 17, "range|enemy|"},
      {&GameActionValidityFlags, 0x3FF, "range|energy|recycle|target|enemy|friend|group|active|other|error|"},
      {&TargetGeneratorSummaryFlags, 8, "pointblank|enemy|"},
      {&TargetGeneratorSummaryFlags, 16 | 1, "self|friend|"},
      {&TargetGeneratorSummaryFlags, 32, "<none:untouched>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Flags_Text(*c.table, c.word), c.text) << c.table->TypeName << " " << c.word;
  // Size 8 leaves room for seven characters and the terminator.
  EXPECT_EQ(Flags_Text(EffectGeneratorUsageFlags, 3, 8), "activat");
  EXPECT_STREQ(EffectGeneratorUsageFlags.TypeName, "EffectGeneratorUsageBF");
  EXPECT_STREQ(TargetGeneratorSummaryFlags.TypeName, "TargetGeneratorSummaryBF");
  EXPECT_STREQ(GameActionValidityFlags.TypeName, "GameActionValidityBitFlag");
}

TEST(BitFlagTexts, FromText) {
  struct Case {
    const BitFlagTable* table;
    const char* text;
    bool matched;
    uint32_t word;
  };
  // Case is ignored, the final bar is optional, and an unknown name is skipped as long as another
  // one matches: activated and toggled give 1 + 4 = 5. The name ok matches with value 0, so the
  // return value is what tells it from a failure.
  const Case cases[] = {
      {&GameActionValidityFlags, "ENEMY|Range", true, 17},
      {&GameActionValidityFlags, "range|enemy|", true, 17},
      {&GameActionValidityFlags, "ok", true, 0},
      {&GameActionValidityFlags, "bogus|", false, 0},
      {&GameActionValidityFlags, "", false, 0},
      {&EffectGeneratorUsageFlags, "activated|junk|toggled", true, 5},
      {&TargetGeneratorSummaryFlags, "enemy", true, 8},
      {&TargetGeneratorSummaryFlags, "Enemy|self", true, 9},
  };
  for (const Case& c : cases) {
    // A non-zero start shows that the word is set to 0 even when nothing matches.
    uint32_t word = 0xDEAD;
    EXPECT_EQ(String_To_Bit_Flags(c.text, *c.table, &word), c.matched) << c.text;
    EXPECT_EQ(word, c.word) << c.text;
  }
}

TEST(ItemStateTexts, HexadecimalState) {
  ReportCapture reports;
  char buffer[32];
  EXPECT_STREQ(Item_State_To_String(buffer, sizeof(buffer), 0x1A2B), "ItemStateEnum:1a2b");
  // The prefix takes 14 characters and the digits 4, so 19 bytes with the terminator is the exact
  // fit. At 18 the call fails before it writes anything.
  EXPECT_STREQ(Item_State_To_String(buffer, 19, 0x1A2B), "ItemStateEnum:1a2b");
  std::strcpy(buffer, "keep");
  EXPECT_EQ(Item_State_To_String(buffer, 18, 0x1A2B), nullptr);
  EXPECT_STREQ(buffer, "keep");
  EXPECT_TRUE(reports.Has("ERROR: (int)(slen + strlen(str_enum) + 1 ) > size"));

  struct Case {
    const char* text;
    bool ok;
    uint32_t value;
  };
  // The prefix must match in case, but the digits may be upper case or start with 0x. At least one
  // digit is needed, and 100000000 is refused because it takes 33 bits.
  const Case cases[] = {
      {"ItemStateEnum:1a2b", true, 0x1A2B}, {"ItemStateEnum:FFFFFFFF", true, 0xFFFFFFFFu},
      {"ItemStateEnum:0x10", true, 0x10},   {"ItemStateEnum:", false, 0},
      {"itemstateenum:5", false, 0},        {"ItemStateEnum:zz", false, 0},
      {"ItemStateEnum:100000000", false, 0},
  };
  for (const Case& c : cases) {
    // Starting from 77 shows that a refused text still sets the value to 0.
    uint32_t v = 77;
    EXPECT_EQ(String_To_Item_State(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  EXPECT_STREQ(Item_State_Type_Name(), "ItemStateEnum");
}

TEST(ItemStateTexts, SkillLevelAvailability) {
  ReportCapture reports;
  const int32_t levels[4] = {1, -2, 30, 400};
  char buffer[32];
  EXPECT_STREQ(Skill_Level_Availability_To_String(buffer, sizeof(buffer), levels), "1,-2,30,400");
  EXPECT_EQ(reports.Count(), 0u);
  // Five characters and the terminator fill the six bytes. The cut text is still returned, along
  // with a report.
  EXPECT_STREQ(Skill_Level_Availability_To_String(buffer, 6, levels), "1,-2,");
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: (int)strlen(tmp) < size"));

  int32_t out[4] = {9, 9, 9, 9};
  EXPECT_TRUE(String_To_Skill_Level_Availability("5, 6,-7,8", out));
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[1], 6);
  EXPECT_EQ(out[2], -7);
  EXPECT_EQ(out[3], 8);
  // Three numbers or the wrong separator are refused, and the first element keeps its 9 even
  // though a 1 could be read for it.
  int32_t keep[4] = {9, 9, 9, 9};
  EXPECT_FALSE(String_To_Skill_Level_Availability("1,2,3", keep));
  EXPECT_FALSE(String_To_Skill_Level_Availability("1;2;3;4", keep));
  EXPECT_EQ(keep[0], 9);
}

TEST(ItemStateTexts, Enumerations) {
  ReportCapture reports;
  char buffer[16];
  EXPECT_STREQ(Formation_State_To_String(buffer, sizeof(buffer), 2), "InFormation");
  // Values outside the table fall back to NotForming, and the report count further down shows that
  // this happens silently.
  EXPECT_STREQ(Formation_State_To_String(buffer, sizeof(buffer), 7), "NotForming");
  EXPECT_STREQ(Formation_State_To_String(buffer, sizeof(buffer), -1), "NotForming");
  int32_t v = -1;
  EXPECT_TRUE(String_To_Formation_State("leader", &v));
  EXPECT_EQ(v, 3);
  EXPECT_FALSE(String_To_Formation_State("Follower", &v));
  EXPECT_STREQ(Formation_State_Type_Name(), "FormationState");

  EXPECT_STREQ(Guild_Rank_To_String(buffer, sizeof(buffer), 3), "Sergeant");
  EXPECT_EQ(reports.Count(), 0u);
  std::strcpy(buffer, "keep");
  // Unlike the formation state, a guild rank out of range gives null and a report, and the buffer
  // keeps its old text.
  EXPECT_EQ(Guild_Rank_To_String(buffer, sizeof(buffer), 6), nullptr);
  EXPECT_TRUE(reports.Has("ERROR: index >= sizeof(_GuildRank) / sizeof(_GuildRank[0])"));
  EXPECT_EQ(Guild_Rank_To_String(buffer, sizeof(buffer), -1), nullptr);
  EXPECT_TRUE(reports.Has("ERROR: index < 0"));
  EXPECT_EQ(Guild_Rank_To_String(nullptr, 8, 1), nullptr);
  EXPECT_TRUE(reports.Has("ERROR: !buf"));
  EXPECT_STREQ(buffer, "keep");
  EXPECT_TRUE(String_To_Guild_Rank("Officer", &v));
  EXPECT_EQ(v, 4);
  v = -1;
  // Guild ranks are matched with case, and a failed lookup leaves the output variable as it was.
  EXPECT_FALSE(String_To_Guild_Rank("officer", &v));
  EXPECT_EQ(v, -1);
  EXPECT_STREQ(Guild_Rank_Type_Name(), "GuildRankType");

  reports.Clear();
  // The text needs only 13 bytes with its terminator, so the filler shows that the last byte of
  // the buffer is cleared too.
  std::memset(buffer, 'x', sizeof(buffer));
  EXPECT_STREQ(Viewer_Target_To_String(buffer, sizeof(buffer), 2), "OpenGLSimple");
  EXPECT_EQ(buffer[15], 0);
  EXPECT_TRUE(String_To_Viewer_Target("3dsmax", &v));
  EXPECT_EQ(v, 1);
  EXPECT_EQ(reports.Count(), 0u);
  // An unknown viewer target gives an empty text instead of null, with one report.
  EXPECT_STREQ(Viewer_Target_To_String(buffer, sizeof(buffer), 4), "");
  EXPECT_EQ(reports.Count(), 1u);
}

}  // namespace
