/*
 * Checks the lookup functions that turn game codes into text and names back into codes, plus the
 * "$Name$" substitution used on guild messages. Functions given a buffer are tried with short
 * sizes, and each table is tried at its last entry and just beyond. What a bad code gives differs
 * by function: a fallback text, a null pointer or a false result, with or without a report. The
 * captures are cleared between groups so that counts refer to the calls just made.
 */
#include "app/shared/game_def_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/report_capture.h"

namespace {

TEST(GameDefinitionTexts, ChatErrorsAndReactions) {
  ReportCapture reports;
  char buffer[32];
  const char* expected[CHAT_ERROR_COUNT] = {"ok",           "unknown_error",  "invalid channel", "invalid parameter",
                                            "invalid person", "duplicate name", "not a member",   "already",
                                            "is ignored",   "is gagged",      "is banned",       "is system channel",
                                            "need password", "wrong password", "no permission",  "bad name",
                                            "no memory",    "yourself"};
  for (int32_t e = 0; e < CHAT_ERROR_COUNT; ++e) EXPECT_STREQ(Get_Chat_Error_Text(buffer, sizeof(buffer), e), expected[e]);
  EXPECT_EQ(reports.Count(), 0u);
  EXPECT_STREQ(Get_Chat_Error_Text(buffer, sizeof(buffer), 18), "bad chat error");
  // The check casts to size_t, so -1 turns into a huge value and fails the same upper bound as 18.
  EXPECT_STREQ(Get_Chat_Error_Text(buffer, sizeof(buffer), -1), "bad chat error");
  EXPECT_TRUE(reports.Has("ERROR: (size_t)error >= n"));
  // Size 4 leaves room for three letters and the closing zero.
  EXPECT_STREQ(Get_Chat_Error_Text(buffer, 4, 2), "inv");

  reports.Clear();
  EXPECT_STREQ(Get_Reaction_Text(buffer, sizeof(buffer), 0), "Attack");
  EXPECT_STREQ(Get_Reaction_Text(buffer, sizeof(buffer), 3), "Adoration");
  EXPECT_EQ(reports.Count(), 0u);
  EXPECT_STREQ(Get_Reaction_Text(buffer, sizeof(buffer), 4), "BadReaction");
  EXPECT_TRUE(reports.Has("ERROR: reaction >= MOB_REACTION_COUNT"));
  // The reaction is compared as a signed number, so each end of the range has its own report.
  EXPECT_STREQ(Get_Reaction_Text(buffer, sizeof(buffer), -1), "BadReaction");
  EXPECT_TRUE(reports.Has("ERROR: reaction < 0"));

  PlayerObjectRelationship relationship;
  EXPECT_EQ(relationship.Reaction, 1);
  EXPECT_FALSE(relationship.IsAttacking);
}

TEST(GameDefinitionTexts, GuildMessagesAndSymbols) {
  ReportCapture reports;
  EXPECT_STREQ(Get_Guild_Message(0), "INVALID");
  EXPECT_STREQ(Get_Guild_Message(20),
               "Guild : Usage /gmgc rename \"<guild name>\" \"<new guild name>\" - You must specify the old and new "
               "guild names, and the names must be wrapped in double-quotes.");
  EXPECT_STREQ(Get_Guild_Message(65), "Guild : You have renamed '$OtherName$' to '$GuildName$'");
  EXPECT_EQ(reports.Count(), 0u);
  // The messages run from 0 to 65. Outside that there is no fallback text, and a caller must test
  // for null before building a string from the result.
  EXPECT_EQ(Get_Guild_Message(66), nullptr);
  EXPECT_TRUE(reports.Has("ERROR: message_type >= GMSG_MAX"));
  EXPECT_EQ(Get_Guild_Message(-1), nullptr);
  EXPECT_TRUE(reports.Has("ERROR: message_type < GMSG_INVALID"));

  const std::unordered_map<std::string, std::string> symbols = {{"OtherName", "Vela"}, {"GuildName", "Lanterns"}};
  // Copied into a string because the substitution edits its argument in place.
  std::string text = Get_Guild_Message(34);
  EXPECT_TRUE(Substitute_Symbols(text, symbols));
  EXPECT_EQ(text, "Guild : Vela has been recruited into Lanterns!");

  text = "a $Unknown$ b";
  // An unknown name counts as success and is replaced by nothing, which leaves the two spaces
  // around it.
  EXPECT_TRUE(Substitute_Symbols(text, symbols));
  EXPECT_EQ(text, "a  b");

  // A single "$" fails and leaves the text as it was, after the first replacement too.
  reports.Clear();
  text = "$OtherName$ paid 5$";
  EXPECT_FALSE(Substitute_Symbols(text, symbols));
  EXPECT_EQ(text, "$OtherName$ paid 5$");
  EXPECT_EQ(reports.Count(), 1u);
  EXPECT_NE(reports.Texts()[0].find("Unmatched '$' pair! Cannot perform string substitution on string"),
            std::string::npos);

  // Values holding "$" are inserted as they are and never substituted again: the call ends.
  const std::unordered_map<std::string, std::string> looping = {{"A", "$A$"}, {"B", "x$"}};
  text = "<$A$|$B$>";
  EXPECT_TRUE(Substitute_Symbols(text, looping));
  EXPECT_EQ(text, "<$A$|x$>");
}

TEST(GameDefinitionTexts, ManufacturingSubCategories) {
  ReportCapture reports;
  struct Case {
    const char* name;
    int32_t key;
  };
  // -2 marks "not found" in this table, since -1 is the real key of "None". Names match without
  // regard to case, but only in full: "AMMO / LOADER" fails.
  const Case cases[] = {{"None", -1},           {"beam", 100},         {"AMMO / LOADER", -2},
                        {"Ammo Feeder / Loader", 171}, {"Refined Engine Core Metals", 211},
                        {"refined engine core mtls", 211}, {"Nothing", -2}};
  for (const Case& c : cases) {
    int32_t key = -2;
    EXPECT_EQ(String_To_Mfg_Sub_Category(c.name, &key), c.key != -2) << c.name;
    // A failed lookup must leave the key at its starting -2.
    EXPECT_EQ(key, c.key) << c.name;
  }
  EXPECT_EQ(reports.Count(), 0u);

  char buffer[32];
  // Two spellings lead to 211 but only one comes back, with exactly these capitals, so a name need
  // not survive the trip to a key and back.
  EXPECT_STREQ(Mfg_Sub_Category_To_String(buffer, sizeof(buffer), 211), "Refined Engine COre Mtls");
  EXPECT_STREQ(Mfg_Sub_Category_To_String(buffer, sizeof(buffer), -1), "None");
  // An unknown key gives null silently, while the misused buffers below also give null but are
  // reported.
  EXPECT_EQ(Mfg_Sub_Category_To_String(buffer, sizeof(buffer), 999), nullptr);
  EXPECT_EQ(reports.Count(), 0u);
  // A buffer no longer than the name: nothing written, reported.
  std::strcpy(buffer, "keep");
  // "Beam" needs five bytes with its zero, one more than the size given.
  EXPECT_EQ(Mfg_Sub_Category_To_String(buffer, 4, 100), nullptr);
  EXPECT_STREQ(buffer, "keep");
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: false"));
  EXPECT_EQ(Mfg_Sub_Category_To_String(nullptr, 10, 100), nullptr);
  EXPECT_TRUE(reports.Has("ERROR: !buf"));
  EXPECT_EQ(Mfg_Sub_Category_To_String(buffer, -1, 100), nullptr);
  EXPECT_TRUE(reports.Has("ERROR: size < 0"));
  EXPECT_FALSE(String_To_Mfg_Sub_Category(nullptr, nullptr));
}

TEST(GameDefinitionTexts, ManufacturingModesValidityDifficulty) {
  ReportCapture reports;
  char buffer[24];
  std::memset(buffer, 'x', sizeof(buffer));
  EXPECT_STREQ(Mfg_Mode_To_String(buffer, sizeof(buffer), 1), "Manufacture");
  // "Manufacture" fills indexes 0 to 10; the rest of the buffer is cleared to the end, not just
  // closed by one zero. The x fill makes that visible.
  for (size_t i = 11; i < sizeof(buffer); ++i) EXPECT_EQ(buffer[i], 0);
  EXPECT_STREQ(Mfg_Mode_To_String(buffer, sizeof(buffer), 3), "Dismantle");
  EXPECT_EQ(reports.Count(), 0u);
  for (int32_t bad : {0, 4, -1}) {
    EXPECT_STREQ(Mfg_Mode_To_String(buffer, sizeof(buffer), bad), "error") << bad;
  }
  EXPECT_TRUE(reports.Has("ERROR: mode < MODE_MANUFACTURING || mode > MODE_DISMANTLE"));

  int32_t value = -5;
  // The two directions cover different ranges: names give 4 and 0 here, while Mfg_Mode_To_String
  // above accepts 1 to 3 and answers "error" for both.
  EXPECT_TRUE(String_To_Mfg_Mode("refining", &value));
  EXPECT_EQ(value, 4);
  EXPECT_TRUE(String_To_Mfg_Mode("NONE", &value));
  EXPECT_EQ(value, 0);
  value = -5;
  EXPECT_FALSE(String_To_Mfg_Mode("Build", &value));
  // An unknown name leaves the output as it was.
  EXPECT_EQ(value, -5);

  reports.Clear();
  EXPECT_STREQ(Mfg_Validity_To_String(buffer, sizeof(buffer), 0), "NoTarget");
  EXPECT_STREQ(Mfg_Validity_To_String(buffer, sizeof(buffer), 12), "Invalid");
  EXPECT_EQ(reports.Count(), 0u);
  EXPECT_STREQ(Mfg_Validity_To_String(buffer, sizeof(buffer), 13), "error");
  EXPECT_EQ(reports.Count(), 1u);
  EXPECT_TRUE(String_To_Mfg_Validity("attemptsucceeded", &value));
  EXPECT_EQ(value, 11);

  reports.Clear();
  EXPECT_STREQ(Mfg_Difficulty_To_String(buffer, sizeof(buffer), 6), "Impossible");
  EXPECT_STREQ(Mfg_Difficulty_To_String(buffer, sizeof(buffer), 7), "error");
  EXPECT_TRUE(reports.Has(
      "ERROR: difficulty < MANUFACTURING_DIFFICULTY_INVALID || difficulty >= NUM_MANUFACTURING_DIFFICULTY"));
  EXPECT_TRUE(String_To_Mfg_Difficulty("veryhard", &value));
  EXPECT_EQ(value, 5);
  // A short buffer still ends with a zero.
  char small[4];
  // Three letters of the name fit in front of the zero.
  EXPECT_STREQ(Mfg_Difficulty_To_String(small, sizeof(small), 1), "Aut");
}

TEST(GameDefinitionTexts, GameActionsAndSectors) {
  struct Case {
    uint32_t code;
    int size;
    const char* text;
  };
  // The upper 16 bits choose the action and the lower 16 the reason: 0x20002 is action 2, "Land",
  // with reason 2, "Too Far". Reason 0, or one without a text such as 3 in 0x40003, gives the
  // action alone. An unknown action such as 0xE gives "unknown" whatever the reason. Sizes cut the
  // joined text, so 8 leaves "Land: T".
  const Case cases[] = {
      {0x20002, 40, "Land: Too Far"},
      {0x70000, 40, "Tractor"},
      {0xE0000, 40, "unknown"},
      {0xE0002, 40, "unknown"},
      {0x4FFFF, 40, "Group: Unavailable"},
      {0x40001, 40, "Group: Player already in a group"},
      {0x40003, 40, "Group"},
      {0x20002, 5, "Land"},
      {0x20002, 8, "Land: T"},
      {0x10000, 2, "S"},
  };
  for (const Case& c : cases) {
    char buffer[48];
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_STREQ(Get_Game_Action_Text(buffer, c.size, c.code), c.text) << std::hex << c.code << " " << c.size;
    EXPECT_EQ(buffer[c.size - 1], 0);
    // The byte just past the given size must keep its x. The buffer is 48 long and the largest
    // size 40, so this index stays inside it.
    EXPECT_EQ(buffer[c.size], 'x');
  }

  ReportCapture reports;
  EXPECT_STREQ(Get_Sector_Type_Text(0), "SectorSpace");
  EXPECT_STREQ(Get_Sector_Type_Text(2), "SectorGasGiant");
  EXPECT_EQ(reports.Count(), 0u);
  // The types run from 0 to 2; others are reported and get a fixed text, so the result can be
  // printed without a null test.
  EXPECT_STREQ(Get_Sector_Type_Text(3), "InvalidSectorType");
  EXPECT_TRUE(reports.Has("ERROR: s < SECTOR_SPACE || s >= SECTOR_COUNT"));
}

}  // namespace
