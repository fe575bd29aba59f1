/*
 * Writes small ini files into a folder of the test's own, loads them through the skill, ability
 * and action icon loaders, and checks the tables, texts and icons that come out. Abilities refer
 * to skills by name, so tests that check loaded abilities fill the skill table first. Much of the
 * input is deliberately bad, and a ReportCapture made before the load lets the test check both the
 * fallback value and the condition that was reported. The tables are shared by the whole process,
 * so the fixture empties them after each test. The last test feeds prefixes of a stored seed to
 * the fuzz entry for these tables.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Client/session/ability_names.h"
#include "app/Client/session/action_icons.h"
#include "app/Client/session/skill_names.h"
#include "engine/core/assetmgr.h"
#include "engine/device/texture.h"
#include "tests/support/report_capture.h"

namespace {

// TearDown runs before the members are destroyed, so the tables let go of their textures while
// Assets still exists.
class SkillTables : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep apart tests that run at the same time in separate
    // processes; otherwise one test's TearDown could delete another's files.
    Folder = std::filesystem::temp_directory_path() /
             ("tess_skill_tables_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(Folder);
  }
  void TearDown() override {
    // The tables outlive the fixture object, so anything left here would be seen by the next test.
    SkillAbilityNamesDatabase::Clear();
    SkillNamesDatabase::Clear();
    Free_Action_Icons();
    // Free_Action_Icons keeps the vector's length and leaves null entries behind, so the vector
    // has to be emptied separately.
    ActionIcons.clear();
    std::filesystem::remove_all(Folder);
  }
  // Returns the path as a temporary string. Callers may pass its c_str() straight into a Load
  // call, because the temporary lives until that whole statement ends; they must not store the
  // pointer.
  std::string Write(const char* name, const std::string& text) {
    const std::filesystem::path path = Folder / name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a loader opens it.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // Ten skills "S0".."S9", S3 with an icon and ranges, S5 with its own texts.
  std::string Base_Skills() {
    std::string text = "[All Skills]\n";
    for (int i = 0; i < 10; ++i) text += std::to_string(i) + "=S" + std::to_string(i) + "\n";
    // The space after the first comma checks that range values are read with blanks around them.
    // The negative Sentinel value is there to be refused.
    text += "[S3]\nIcon=s3.tga\nRange=1000, 1500,2000\nScout=4\nSentinel=-2\nDesc_2=Second\nCategory=Combat\n";
    text += "[S5]\nDescription=Five\nSelectable=yes\n";
    return text;
  }

  std::filesystem::path Folder;
  QF3DAssetManager Assets;
};

TEST_F(SkillTables, SkillsMergeTheOverrideAndKeepTheirIndices) {
  ReportCapture reports;
  const std::string base = Write("cskill_t.ini", Base_Skills());
  // The override repeats key 3 for S3 and adds key 10, so the merged list has 11 skills. Its S3
  // section holds only Scout, so the icon, ranges and category must still come from the base file.
  const std::string over = Write("cskill_ex_t.ini", "[All Skills]\n3=S3\n10=Extra\n[S3]\nScout=6\n");
  SkillNamesDatabase::Load(base.c_str(), over.c_str());
  ASSERT_EQ(SkillNamesDatabase::Max_Skill(), 11u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(SkillNamesDatabase::Lookup_Skill(("S" + std::to_string(i)).c_str()), i);
  EXPECT_EQ(SkillNamesDatabase::Lookup_Skill("Extra"), 10);
  // This condition is reported when a list key differs from the skill's position; here the merged
  // keys 0 to 10 match their positions.
  EXPECT_FALSE(reports.Has("skill_index == skill_index_2"));

  EXPECT_EQ(SkillNamesDatabase::Get_Max_Level(3, 2), 6);  // override key
  EXPECT_EQ(SkillNamesDatabase::Get_Max_Level(3, 8), 0);  // -2 reported
  EXPECT_TRUE(reports.Has("max < 0"));
  EXPECT_EQ(SkillNamesDatabase::Get_Range_Count(3), 3u);
  // The level is a zero-based index into the Range list: level 0 gives 1000, level 1 gives 1500
  // and level 2 gives 2000.
  for (unsigned level = 0; level < 3; ++level) EXPECT_EQ(SkillNamesDatabase::Get_Range(3, level), 1000 + 500 * int(level));
  EXPECT_STREQ(SkillNamesDatabase::Get_Category(3), "Combat");
  EXPECT_EQ(SkillNamesDatabase::Get_Category(4), nullptr);
  EXPECT_STREQ(SkillNamesDatabase::Get_Description(5), "Five");
  EXPECT_TRUE(SkillNamesDatabase::Is_Selectable(5));

  struct LevelCase {
    unsigned level;
    const char* text;
  };
  // Walks the edges of the level range: not learned, a level with its own Desc_2, a valid level
  // without a text, one past the last level, and beyond that, which is also reported.
  for (const LevelCase& c : {LevelCase{0, "You do not have this skill yet"}, LevelCase{2, "Second"},
                             LevelCase{9, "Skill level description not available."},
                             LevelCase{10, "You have achieved the highest level for this skill."},
                             LevelCase{11, "Invalid Skill Level"}}) {
    EXPECT_STREQ(SkillNamesDatabase::Get_Level_Description(3, c.level), c.text) << c.level;
  }
  EXPECT_TRUE(reports.Has("level > MAX_SKILL_LEVEL+1"));

  // Emptied so that the reports checked below can only come from the lookups that follow.
  reports.Clear();
  EXPECT_EQ(SkillNamesDatabase::Get_Range(4, 0), 0);
  EXPECT_TRUE(reports.Has("idx >= Ranges.size()"));
  // This is what a failed lookup's -1 becomes once converted to unsigned; the name falls back to a
  // printable text.
  EXPECT_STREQ(SkillNamesDatabase::Get_Skill_Name(unsigned(-1)), "?Skill Error?");
  // 9 is past the last character template, so the answer is 0 with a report; template 8 above was
  // still valid.
  EXPECT_EQ(SkillNamesDatabase::Get_Max_Level(3, 9), 0);
  EXPECT_TRUE(reports.Has("index >= _AllSkills.size()"));
  EXPECT_TRUE(reports.Has("(unsigned) char_tmpl >= NUM_CHAR_TEMPLATES"));
}

TEST_F(SkillTables, SkillLookupsAndIcons) {
  SkillNamesDatabase::Load(Write("a.ini", Base_Skills()).c_str(), nullptr);
  // Find_Skill ignores case while Lookup_Skill needs the exact spelling, so "s3" is found by the
  // first and gives -1 from the second.
  EXPECT_EQ(SkillNamesDatabase::Find_Skill("s3"), 3);
  EXPECT_EQ(SkillNamesDatabase::Lookup_Skill("s3"), -1);
  EXPECT_EQ(SkillNamesDatabase::Find_Skill("nothing"), -1);

  // S4 has no Icon key, so both the name and the texture fall back to the default icon.
  EXPECT_STREQ(SkillNamesDatabase::Get_Icon_Name(4), "skill_.tga");
  TextureClass* icon = SkillNamesDatabase::Get_Icon_Texture(4);
  ASSERT_NE(icon, nullptr);
  EXPECT_STREQ(icon->Get_Texture_Name().Peek_Buffer(), "skill_.tga");
  // Get_Icon_Texture hands its caller a reference, which must be released here.
  icon->Release_Ref();
  icon = SkillNamesDatabase::Get_Icon_Texture(3);
  ASSERT_NE(icon, nullptr);
  EXPECT_STREQ(icon->Get_Texture_Name().Peek_Buffer(), "s3.tga");
  icon->Release_Ref();
}

TEST_F(SkillTables, MisnumberedSkillsAreReportedAndStillLoad) {
  ReportCapture reports;
  // The position in the list decides the index, not the key: B has key 7 but becomes skill 1, and
  // C with the key x becomes skill 2. The mismatch is only reported.
  SkillNamesDatabase::Load(Write("a.ini", "[All Skills]\n0=A\n7=B\nx=C\n").c_str(), nullptr);
  ASSERT_EQ(SkillNamesDatabase::Max_Skill(), 3u);
  EXPECT_EQ(SkillNamesDatabase::Lookup_Skill("A"), 0);
  EXPECT_EQ(SkillNamesDatabase::Lookup_Skill("B"), 1);
  EXPECT_EQ(SkillNamesDatabase::Lookup_Skill("C"), 2);
  EXPECT_TRUE(reports.Has("skill_index == skill_index_2"));
}

TEST_F(SkillTables, MissingOrEmptyFilesLeaveEmptyTables) {
  struct Case {
    std::string text;
    const char* report;
  };
  // An empty text stands for a file that is never written; the other case is a readable file
  // without the expected sections.
  for (const Case& c : {Case{"", "!ini.Is_Loaded()"}, Case{"[Other]\na=b\n", "0 == section"}}) {
    // Made anew for each case, so a report from the first cannot satisfy the second.
    ReportCapture reports;
    const std::string file = c.text.empty() ? (Folder / "missing.ini").string() : Write("x.ini", c.text);
    SkillNamesDatabase::Load(file.c_str(), (Folder / "missing_ex.ini").string().c_str());
    EXPECT_EQ(SkillNamesDatabase::Max_Skill(), 0u);
    EXPECT_TRUE(reports.Has(c.report)) << c.text;
    SkillAbilityNamesDatabase::Load(file.c_str(), nullptr);
    EXPECT_EQ(SkillAbilityNamesDatabase::Ability_Count(), 0u);
    Load_Action_Icons(file.c_str());
    EXPECT_TRUE(ActionIcons.empty());
  }
}

TEST_F(SkillTables, AbilitiesLoadByListAndMinimumLevel) {
  SkillNamesDatabase::Load(Write("s.ini", Base_Skills()).c_str(), nullptr);
  // Passive keys continue after the two activated ones, so Calm has key 2. Level_3 offers a colour
  // that Blast, with MinLevel 3, overrides with its own. The doubled backslash puts a literal
  // backslash and n into the file, which the tool tip turns into a line break.
  const std::string base = Write("cskill_ability_t.ini",
                                 "[Activated Abilities]\n0=Shot\n1=Blast\n"
                                 "[Passive Abilities]\n2=Calm\n0=Lost\n3=Zero\n"
                                 "[AbilityColors]\nLevel_3=0.5,0.25,0\n"
                                 "[Shot]\nSkill=S3\nMinLevel=5\nCost=12.9\nDesc=Fires a long burst\\nat the target\n"
                                 "[Blast]\nSkill=S3\nMinLevel=3\nColor=0,1,0\n"
                                 "[Calm]\nSkill=S3\nMinLevel=1\n"
                                 "[Zero]\nSkill=S3\nMinLevel=0\n");
  ReportCapture reports;
  // The override moves Calm from S3 to S5, which is why S3's list below holds just Shot and Blast.
  SkillAbilityNamesDatabase::Load(base.c_str(), Write("ex.ini", "[Calm]\nSkill=S5\n").c_str());
  EXPECT_EQ(SkillAbilityNamesDatabase::Find_Ability("Shot"), 0);
  EXPECT_EQ(SkillAbilityNamesDatabase::Find_Ability("Blast"), 1);
  EXPECT_EQ(SkillAbilityNamesDatabase::Find_Ability("Lost"), -1);
  // Three passive entries keyed from 2: key 0 is not found (index 4 stays empty), and "Zero" with
  // MinLevel 0 is refused (index 3 stays empty).
  EXPECT_TRUE(reports.Has("NULL == item"));
  EXPECT_TRUE(reports.Has("level < 1"));
  // Counts slots, not loaded abilities: two activated and three passive entries make five, though
  // slots 3 and 4 are empty.
  EXPECT_EQ(SkillAbilityNamesDatabase::Ability_Count(), 5u);
  EXPECT_EQ(SkillAbilityNamesDatabase::Find_Ability("Zero"), -1);
  const SkillAbilityRecord& calm = SkillAbilityNamesDatabase::Get_Ability(2);
  EXPECT_EQ(calm.SkillIndex, 5);
  EXPECT_FALSE(calm.Activated);
  EXPECT_EQ(calm.Color[0], 1.0f);

  const SkillAbilityRecord& blast = SkillAbilityNamesDatabase::Get_Ability(1);
  // Blast's own colour (0, 1, 0) wins over the Level_3 colour (0.5, 0.25, 0).
  EXPECT_EQ(blast.Color[1], 1.0f);
  EXPECT_EQ(blast.Color[0], 0.0f);
  // The nines cannot be a real result, so the check below proves that the call wrote the colour.
  float color[3] = {9, 9, 9};
  TextureClass* icon = SkillAbilityNamesDatabase::Get_Ability_Icon(0, color);
  ASSERT_NE(icon, nullptr);
  icon->Release_Ref();
  EXPECT_EQ(color[0], 1.0f);  // Level_5 has no colour: white

  const SkillAbilityList& list = SkillAbilityNamesDatabase::Get_Skill_Abilities(3);
  ASSERT_EQ(list.Abilities.size(), 2u);
  EXPECT_EQ(list.Abilities[0]->Name, "Blast");  // level 3 before 5
  EXPECT_EQ(list.NumActivated, 2);
  // A skill index out of range gives an empty list that can still be read.
  EXPECT_TRUE(SkillAbilityNamesDatabase::Get_Skill_Abilities(99).Abilities.empty());

  reports.Clear();
  // An empty slot yields a placeholder record named "null" and a report, so callers always get a
  // reference they can read.
  EXPECT_EQ(SkillAbilityNamesDatabase::Get_Ability(3).Name, "null");
  EXPECT_TRUE(reports.Has("!ability"));
  EXPECT_EQ(SkillAbilityNamesDatabase::Get_Ability(99).Index, -1);

  std::string tip;
  // The true flag asks for the closing line about the required level; the calls with false leave
  // it out. The cost 12.9 is cut to 12, not rounded.
  SkillAbilityNamesDatabase::Get_Ability_Tool_Tip(tip, 0, true, 0);
  // Level 0 with MinLevel 5: the range at level 5, which S3 lacks (0, reported).
  EXPECT_EQ(tip, "Shot\n\nEnergy cost: 12\nRange: 0.00k units\n\nFires a long burst\nat the target\n"
                 "\nRequires Level 5 Skill Upgrade");
  SkillAbilityNamesDatabase::Get_Ability_Tool_Tip(tip, 1, false, 1);
  EXPECT_EQ(tip, "Blast\n\nEnergy cost: 0\nRange: 0.00k units\n\n");
  SkillAbilityNamesDatabase::Get_Ability_Tool_Tip(tip, 99, false, 1);
  EXPECT_EQ(tip, "Error: Invalid skill index.");
}

TEST_F(SkillTables, AbilityRangeFollowsTheLevelAndLongDescriptionsWrap) {
  SkillNamesDatabase::Load(Write("s.ini", "[All Skills]\n0=R\n[R]\nRange=0,100,200,1500,4000,5000\n").c_str(), nullptr);
  SkillAbilityNamesDatabase::Load(
      Write("a.ini", "[Activated Abilities]\n0=A\n[A]\nSkill=R\nMinLevel=3\n"
                     "Desc=one two three four five six seven eight nine ten eleven\n")
          .c_str(),
      nullptr);
  std::string tip;
  SkillAbilityNamesDatabase::Get_Ability_Tool_Tip(tip, 0, false, 0);
  // Level 0 is below MinLevel 3, so the range shown is that of level 3: 1500, printed as 1.50k.
  // The first description line has 39 characters; " nine" would make it 44, so it moves to the
  // next line.
  EXPECT_EQ(tip, "A\n\nEnergy cost: 0\nRange: 1.50k units\n\none two three four five six seven eight\nnine ten eleven\n");
  // Level 5 is above the minimum and is used itself, giving 5000.
  SkillAbilityNamesDatabase::Get_Ability_Tool_Tip(tip, 0, false, 5);
  EXPECT_NE(tip.find("Range: 5.00k units"), std::string::npos);
}

TEST_F(SkillTables, ActionIconsLoadUpToTheFirstMissingNumberAndFreeCleanly) {
  ReportCapture reports;
  Load_Action_Icons(Write("action.ini",
                          "[Action0000]\nTexture=act0.tga\nToolTip=Fire\nUserData=7\nGroup=300\n"
                          "[Action0001]\nToolTip=Nothing\n[Action0003]\nToolTip=Never\n")
                        .c_str());
  // Section 0002 is absent, so loading stops there and Action0003 is not reached.
  ASSERT_EQ(ActionIcons.size(), 2u);
  // The group is kept in eight bits: 300 - 256 = 44. The value is reported but the icon still
  // loads.
  EXPECT_EQ(ActionIcons[0]->Group, 44);
  EXPECT_TRUE(reports.Has("(group >= 0) && (group < 256)"));
  EXPECT_EQ(ActionIcons[0]->UserData, 7);
  EXPECT_EQ(ActionIcons[0]->ToolTip, "Fire");
  ASSERT_NE(ActionIcons[0]->Texture, nullptr);
  EXPECT_EQ(ActionIcons[1]->Texture, nullptr);
  EXPECT_EQ(ActionIcons[1]->Group, 0);

  TextureClass* texture = ActionIcons[0]->Texture;
  // The test's own reference keeps the texture alive through the free, so its count can still be
  // read afterwards.
  texture->Add_Ref();
  const int held = texture->Num_Refs();
  Free_Action_Icons();
  // Exactly one reference is dropped, the one the icon held.
  EXPECT_EQ(texture->Num_Refs(), held - 1);
  ASSERT_EQ(ActionIcons.size(), 2u);
  EXPECT_EQ(ActionIcons[0], nullptr);  // no dangling entries
  Free_Action_Icons();                  // a second free deletes nothing twice
  texture->Release_Ref();
}

}  // namespace

extern "C" int Tess_Fuzz_Session_Tables(const uint8_t* data, size_t size);

namespace {

TEST(SessionTablesFuzz, EntryRunsOverItsSeedAndItsCuts) {
  ReportCapture reports;
  std::ifstream in(std::string(TESS_TEST_DATA) + "/../../fuzz/corpus/session_tables/seed_0", std::ios::binary);
  // The extra parentheses round the first argument keep this from being parsed as a function
  // declaration.
  const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A seed file that cannot be opened reads as empty, and the loop would then pass after a single
  // empty input.
  ASSERT_FALSE(seed.empty());
  // Prefixes of 0, 7, 14 and so on bytes end in the middle of lines, keys and values.
  for (size_t cut = 0; cut <= seed.size(); cut += 7) {
    EXPECT_EQ(Tess_Fuzz_Session_Tables(reinterpret_cast<const uint8_t*>(seed.data()), cut), 0);
  }
}

}  // namespace
