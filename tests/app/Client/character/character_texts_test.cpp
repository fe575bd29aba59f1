// The rules behind the character screens' texts: the upgrade panel's title, colour and requirement
// lines, a skill row's level dots and tooltip, the missions' order and timers, and the faction list's
// order and standing bars.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/character/character_texts.h"

namespace {

// Feeds plain values to the functions behind the character screens and checks the exact texts,
// pictures, sizes and orders they give back, without windows, models or player records. The tests
// share no state, so they can run in any order. The upgrade panel's tests fill a SkillUpgradeInput
// and read everything from the one SkillUpgradeTexts that Build_Skill_Upgrade_Texts returns; the
// others call one function per rule.
TEST(SkillUpgradeTexts, TitleAndColourFollowCategoryAndLevel) {
  struct Case {
    const char* Category;
    int Level;
    std::string Title;
    float R, G, B;
  };
  // Combat, Trade and Explore choose a colour and a rank word by level. Levels 1 and 12 have no
  // word, which leaves the space in front of the name. Any other category, none, or "combat" in
  // lower case falls back to "Level N" and the common colour.
  const Case cases[] = {{"Combat", 4, "Expert Gunnery", 0.5f, 1.0f, 0.5f},
                        {"Combat", 1, " Gunnery", 0.5f, 1.0f, 0.5f},
                        {"Trade", 9, "Awesome Gunnery", 0.75f, 0.25f, 1.0f},
                        {"Explore", 12, " Gunnery", 0.2f, 0.5f, 1.0f},
                        {"Social", 3, "Gunnery Level 3", 0.0f, 1.0f, 1.0f},
                        {nullptr, 3, "Gunnery Level 3", 0.0f, 1.0f, 1.0f},
                        {"combat", 2, "Gunnery Level 2", 0.0f, 1.0f, 1.0f}};
  for (const Case& c : cases) {
    SkillUpgradeInput in;
    in.Name = "Gunnery";
    in.Category = c.Category;
    in.Level = c.Level;
    // Above every level in the table, so no case reaches the mission-only limit.
    in.Quest_Only_Levels = 20;
    const SkillUpgradeTexts t = Build_Skill_Upgrade_Texts(in);
    EXPECT_EQ(t.Title, c.Title) << (c.Category ? c.Category : "none") << " " << c.Level;
    EXPECT_EQ(t.Colour[0], c.R);
    EXPECT_EQ(t.Colour[1], c.G);
    EXPECT_EQ(t.Colour[2], c.B);
  }
}

TEST(SkillUpgradeTexts, RequirementCostAndButtonByAvailability) {
  struct Case {
    int State, Flags, Level;
    std::string Requires, Costs;
    bool Allowed;
  };
  // Several flags can be set at once and the first match decides: 0x18 contains 0x10, yet gives
  // the combat line, and 0x03 contains 0x02, yet gives the level line. State 3, or a level that
  // has reached the mission-only limit of 5, asks for a mission and shows no cost.
  const Case cases[] = {{4, 0x00, 2, " ", "Upgrade costs 7 skill points", true},
                        {4, 0x18, 2, "Requires combat level 6", "Upgrade costs 7 skill points", false},
                        {4, 0x10, 2, "Requires trade level 6", "Upgrade costs 7 skill points", false},
                        {4, 0x20, 2, "Requires explore level 6", "Upgrade costs 7 skill points", false},
                        {4, 0x03, 2, "Upgrade requires level 6", "Upgrade costs 7 skill points", false},
                        {4, 0x02, 2, "Insufficient skill points", "Upgrade costs 7 skill points", false},
                        {4, 0x40, 2, "Maximum Level Attained", " ", false},
                        {3, 0x00, 2, "Mission required to enable skill", " ", false},
                        {4, 0x00, 5, "Mission required to enable skill", " ", false}};
  for (const Case& c : cases) {
    SkillUpgradeInput in;
    in.Name = "Gunnery";
    in.State = c.State, in.Flags = c.Flags, in.Level = c.Level;
    // The 11 points would cover the cost of 7, yet flag 0x02 still gives "Insufficient skill
    // points": the verdict comes from the flags, not from comparing these numbers.
    in.Needed_Level = 6, in.Cost = 7, in.Quest_Only_Levels = 5, in.Skill_Points = 11;
    const SkillUpgradeTexts t = Build_Skill_Upgrade_Texts(in);
    EXPECT_EQ(t.Requires, c.Requires) << c.State << "/" << c.Flags << "/" << c.Level;
    EXPECT_EQ(t.Costs, c.Costs) << c.State << "/" << c.Flags;
    EXPECT_EQ(t.Upgrade_Allowed, c.Allowed) << c.State << "/" << c.Flags;
    EXPECT_EQ(t.Points, "Skill points available: 11");
  }
}

TEST(SkillUpgradeTexts, LongNamesAreKeptWhole) {
  SkillUpgradeInput in;
  // Long enough to show a cut if the title were ever built in a short fixed buffer.
  in.Name = std::string(120, 'n');
  in.Category = "Combat";
  in.Level = 7;
  EXPECT_EQ(Build_Skill_Upgrade_Texts(in).Title, "Master " + in.Name);
  in.Category = nullptr;
  EXPECT_EQ(Build_Skill_Upgrade_Texts(in).Title, in.Name + " Level 7");
}

TEST(SkillRow, DotsByLevelQuestAndMaximum) {
  std::vector<std::string> shown;
  for (int i = 0; i < 11; ++i) {
    // Level 3, mission-only from 5, maximum 7: dots 0 to 2 are learned, 3 and 4 open, 5 and 6 need
    // a mission, and from 7 on there is no picture.
    const char* t = Skill_Dot_Texture(i, 3, 5, 7);
    shown.push_back(t != nullptr ? t : "hidden");
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"IF_DOT01.tga", "IF_DOT01.tga", "IF_DOT01.tga", "IF_DOT00.tga", "IF_DOT00.tga", "IF_DOT02.tga",
                                             "IF_DOT02.tga", "hidden", "hidden", "hidden", "hidden"}));
  // Levels gained past the mission-only levels use the fourth picture.
  EXPECT_STREQ(Skill_Dot_Texture(6, 8, 5, 9), "IF_DOT03.tga");
}

TEST(SkillRow, ToolTipNamesKindAndWrapsTheDescription) {
  // Level 0 reads "Unavailable", and a null description leaves its place empty.
  EXPECT_EQ(Skill_Row_Tool_Tip(0, 0, nullptr), "Unavailable Passive Skill\n\n\nClick for description");
  const std::string tip = Skill_Row_Tool_Tip(2, 3, "Aim the forward guns more precisely at targets that move fast across the sky");
  EXPECT_EQ(tip.rfind("Level 2 Activated Skill\n\n", 0), 0u) << tip;
  EXPECT_NE(tip.find("\n\nClick for description"), std::string::npos);
  // Every description line holds at most 40 characters.
  size_t start = std::string("Level 2 Activated Skill\n\n").size();
  // This finds the second newline of the blank line, which is where start lands after the last
  // description line, so the loop stops there.
  const size_t end = tip.find("\nClick for description");
  while (start < end) {
    const size_t nl = tip.find('\n', start);
    EXPECT_LE(nl - start, 40u) << tip.substr(start, nl - start);
    start = nl + 1;
  }
}

TEST(Missions, TimersShowSecondsThenHoursAndMinutes) {
  struct Case {
    int64_t Ms;
    const char* Text;
  };
  // Times are cut, not rounded: 59999 ms is 59 seconds. From 60000 ms on the text is hours and
  // minutes, so 3725000 ms, 62 minutes and 5 seconds, reads "1:02". Zero and less give a single
  // space.
  for (const Case& c : {Case{59999, "59 secs"}, Case{60000, "0:01"}, Case{(62 * 60 + 5) * 1000, "1:02"}, Case{1000, "1 secs"},
                        Case{0, " "}, Case{-5000, " "}})
    EXPECT_EQ(Mission_Time_Text(c.Ms), c.Text) << c.Ms;
  bool above = false;
  EXPECT_EQ(Clamp_Mission_Time(int64_t(1) << 40, &above), 2147483647);
  EXPECT_TRUE(above);
  EXPECT_EQ(Clamp_Mission_Time(-(int64_t(1) << 40), &above), -2147483647 - 1);
  // The flag was still true from the first call, so this shows that it is written on each call and
  // not merely raised.
  EXPECT_FALSE(above);
}

TEST(Missions, NewestStartFirstEqualStartsKeepTheirOrderUnnamedLeftOut) {
  // The result holds indexes into the input, not start times: 50 is at 0, the two 30s at 2 and 3,
  // 20 at 4 and 10 at 1.
  EXPECT_EQ(Sort_Missions({50, 10, 30, 30, 20}, {true, true, true, true, true}), (std::vector<int>{0, 2, 3, 4, 1}));
  EXPECT_EQ(Sort_Missions({50, 10, 30}, {true, false, true}), (std::vector<int>{0, 2}));
}

TEST(Factions, BarsOfAReaction) {
  struct Case {
    float Reaction, Love, Hate;
  };
  // A bar is the reaction over 10000, held at 1, so 20000 does not overrun it. A reaction of
  // exactly 0 shows a sliver of 0.05 on both sides.
  for (const Case& c : {Case{5000, 0.5f, 0.0f}, Case{-2500, 0.0f, 0.25f}, Case{0, 0.05f, 0.05f}, Case{20000, 1.0f, 0.0f},
                        Case{-20000, 0.0f, 1.0f}}) {
    // Starting at -1, which no case expects, makes an output that was left unwritten fail.
    float love = -1, hate = -1;
    Faction_Bars(c.Reaction, &love, &hate);
    EXPECT_FLOAT_EQ(love, c.Love) << c.Reaction;
    EXPECT_FLOAT_EQ(hate, c.Hate) << c.Reaction;
  }
}

TEST(Factions, OrderListsEveryFactionRepeatedOrHighOrdersIncluded) {
  // The input gives each faction's order and the result lists faction indexes: order 0 belongs to
  // faction 1, order 1 to faction 2, order 3 to faction 0.
  EXPECT_EQ(Faction_Order({3, 0, 1}), (std::vector<int>{1, 2, 0}));
  // A repeated order keeps both, in array order; an order above 20 comes last instead of being lost.
  EXPECT_EQ(Faction_Order({2, 25, 2, 0}), (std::vector<int>{3, 0, 2, 1}));
}

}  // namespace
