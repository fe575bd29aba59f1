/*
 * Checks how FontDatabaseClass turns one INI section into a TextEntryClass, and how
 * FontIniLoaderClass files and removes whole INI files of such entries. The parsing tests pass
 * their lines through Read, which writes them to a file, opens it and reads section "S" into a
 * fresh entry. The loader tests write their own files and follow the entries in the shared
 * Database as users load and release them. Problems in the data do not fail a read but arrive as
 * report text, which Reports collects for the tests to search.
 */
#include <gtest/gtest.h>

#include <string>

#include "Qflib/ini.h"
#include "app/Client/interface/font_database.h"
#include "app/Client/interface/font_ini_loader.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace {

class ScreenTextTest : public ::testing::Test {
 protected:
  // The entry read from one section "[S]" of a file holding the given lines (and a template "T").
  TextEntryClass Read(const std::string& lines) {
    // Each call overwrites the same file, so one test can call Read repeatedly.
    Folder.Write_Text("entry.ini", lines);
    INIClass ini("entry.ini");
    // A fresh entry each time: keys absent from the lines show their defaults, not values from an
    // earlier Read.
    TextEntryClass entry;
    Database.Read_Entry(ini, "S", entry);
    return entry;
  }
  TempFolder Folder;
  ReportCapture Reports;
  // Belongs to the fixture while loaders are locals of the tests, so it can still be queried after
  // a loader is destroyed.
  FontDatabaseClass Database;
};

TEST_F(ScreenTextTest, StringKeysJoinWithBlanks) {
  struct Case {
    const char* Lines;
    const char* Text;
  };
  // String0 replaces the text so far, and a higher index appends a blank and its value. That
  // explains the leading blank when only String1 exists, and the single blank across a gap such as
  // 0 to 5. An empty value adds nothing, not even its blank. Templates are read before the
  // section's own keys: T gives "A B", then String2=C makes "A B C", while String0=X discards both
  // words.
  const Case cases[] = {
      {"[S]\nString0=Hello\nString1=world\n", "Hello world"},
      {"[S]\nString1=world\n", " world"},
      {"[S]\nString0=A\nString5=B\n", "A B"},
      {"[S]\nString0=A\nString11=B\n", "A"},
      {"[S]\nString0=A\nString1=\nString2=C\n", "A C"},
      {"[T]\nString0=A\nString1=B\n[S]\nTemplate0=T\nString2=C\n", "A B C"},
      {"[T]\nString0=A\nString1=B\n[S]\nTemplate0=T\nString0=X\n", "X"},
      {"[S]\nString0=caf\xe9 \x80 100\n", "caf\xe9 \x80 100"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.Lines).String, c.Text) << c.Lines;
}

TEST_F(ScreenTextTest, JustifyAndEffectWords) {
  // Words are split at commas only. An empty word keeps its place, so ",x" puts x in slot 1.
  TextEntryClass e = Read("[S]\nJustify=TOP,LEFT\nEffectOn=in\nEffectOff=a,b,c,d,e\nMouseOver=,x\n");
  EXPECT_EQ(e.Justify[0], 1);
  EXPECT_EQ(e.Justify[1], 3);
  EXPECT_EQ(e.EffectOn[0], "in");
  EXPECT_EQ(e.EffectOn[1], "");
  EXPECT_EQ(e.EffectOn[3], "");
  EXPECT_EQ(e.EffectOff[3], "d");  // a fifth word has no room and is reported
  EXPECT_TRUE(Reports.Contains("more than 4 words"));
  EXPECT_EQ(e.MouseOver[0], "");
  EXPECT_EQ(e.MouseOver[1], "x");
  e = Read("[S]\nJustify=BOTTOM, RIGHT\n");
  EXPECT_EQ(e.Justify[0], 2);
  EXPECT_EQ(e.Justify[1], 0);  // the blank belongs to the word
}

TEST_F(ScreenTextTest, DefaultsAndTypedKeys) {
  TextEntryClass e = Read(
      "[S]\nStringID=W_title\nRenderObj=FE01B\nAttach=BANNER\nFontType=title\nColor=GOLD\nBlendType=additive\n"
      "Offset=0.25,-0.5\nWidth=320\nRotate90=yes\nSoundOnID=on.wav\nSoundOnVol=0.5\n");
  EXPECT_EQ(e.StringID, "W_title");
  // Wrapping is decided from StringID, and the last check of this test shows that a name starting
  // with a small w does not count.
  EXPECT_TRUE(e.Is_Wrapped());
  EXPECT_EQ(e.RenderObj, "FE01B");
  EXPECT_EQ(e.Attach, "BANNER");
  EXPECT_EQ(e.FontType, "title");
  EXPECT_EQ(e.AltFontType, "space6");
  EXPECT_EQ(e.Color, "GOLD");
  EXPECT_EQ(e.AltColor, "BLACK");
  EXPECT_EQ(e.BlendType, 2);
  // Exact comparison works because 0.25 and -0.5 have exact binary forms.
  EXPECT_EQ(e.Offset.x, 0.25f);
  EXPECT_EQ(e.Offset.y, -0.5f);
  EXPECT_EQ(e.Width, 320.0f);
  EXPECT_TRUE(e.Rotate90);
  EXPECT_FALSE(e.Underline);
  EXPECT_EQ(e.SoundOnID, "on.wav");
  EXPECT_EQ(e.SoundOnVol, 0.5f);
  EXPECT_EQ(e.SoundOnDur, -1.0f);
  EXPECT_EQ(e.TriggerTime, 1.0f);
  EXPECT_EQ(e.Spacing, 1.0f);
  // No Justify key was given: 1 and 3 are the defaults, the same pair that TOP,LEFT yields.
  EXPECT_EQ(e.Justify[0], 1);
  EXPECT_EQ(e.Justify[1], 3);
  EXPECT_FALSE(Read("[S]\nStringID=wrap_lower\n").Is_Wrapped());
}

TEST_F(ScreenTextTest, SelfReferencingTemplatesEnd) {
  // S reads T, whose Template0 leads back to S and is refused, so T adds "T" and RED. Template1=S
  // is refused as well, then String1 appends " s".
  const TextEntryClass e = Read("[T]\nTemplate0=S\nString0=T\nColor=RED\n[S]\nTemplate0=T\nTemplate1=S\nString1=s\n");
  EXPECT_EQ(e.String, "T s");
  EXPECT_EQ(e.Color, "RED");
  EXPECT_TRUE(Reports.Contains("leads back to itself"));
}

TEST_F(ScreenTextTest, TemplateFanOutIsBounded) {
  // Each of ten levels names the next ten times: 10^10 reads unless bounded.
  std::string lines;
  // The chain has no loop, so the self-reference check cannot stop it and a limit on the number of
  // reads has to.
  for (int level = 0; level < 10; ++level) {
    lines += "[L" + std::to_string(level) + "]\n";
    for (int t = 0; t < 10; ++t) lines += "Template" + std::to_string(t) + "=L" + std::to_string(level + 1) + "\n";
  }
  lines += "[L10]\nString0=deep\n[S]\nTemplate0=L0\n";
  // The bound cuts off repeats without losing the entry. L10 sets String0, which replaces, so
  // reading it many times still leaves one "deep".
  EXPECT_EQ(Read(lines).String, "deep");
  EXPECT_TRUE(Reports.Contains("template reads"));
}

TEST_F(ScreenTextTest, LoaderCountsUsersByLowerCasedName) {
  Folder.Write_Text("fa_fe01a.ini", "[STR-0]\nStringID=LABEL\nString0=Hi\n[WRAP-3]\nStringID=WRAP_Text\n");
  FontIniLoaderClass loader(Database);
  // Both spellings must reach one record, or each would count a single user and the releases below
  // would not pair up.
  loader.Load_Ini("FA_FE01A.INI");
  loader.Load_Ini("fa_fe01a.ini");
  EXPECT_EQ(loader.Get_User_Count("Fa_Fe01a.ini"), 2);
  ASSERT_NE(Database.Find_Entry("LABEL"), nullptr);
  EXPECT_EQ(Database.Find_Entry("LABEL")->String, "Hi");
  EXPECT_NE(Database.Find_Entry("WRAP_Text"), nullptr);
  // One of two users leaves, so the entries stay until the second release.
  loader.Release_Ini("fa_fe01a.ini");
  EXPECT_NE(Database.Find_Entry("LABEL"), nullptr);
  loader.Release_Ini("FA_FE01A.ini");
  EXPECT_EQ(Database.Find_Entry("LABEL"), nullptr);
  EXPECT_EQ(Database.Find_Entry("WRAP_Text"), nullptr);
  // An unknown name, a null name and an empty name must all pass without effect.
  loader.Release_Ini("never.ini");
  loader.Release_Ini(nullptr);
  loader.Load_Ini("");
  EXPECT_EQ(Database.Get_Entry_Count(), 0);
}

TEST_F(ScreenTextTest, MissingFileCountsAUserAndAddsNothing) {
  FontIniLoaderClass loader(Database);
  loader.Load_Ini("absent.ini");
  // The user is counted although nothing was loaded, so callers can pair Load_Ini with Release_Ini
  // without knowing whether the file exists.
  EXPECT_EQ(loader.Get_User_Count("absent.ini"), 1);
  EXPECT_EQ(Database.Get_Entry_Count(), 0);
}

TEST_F(ScreenTextTest, ReleasingAFileLeavesAnotherFilesEntryOfTheSameId) {
  Folder.Write_Text("a.ini", "[STR-0]\nStringID=BUTTON_NEXT\nString0=from a\n[STR-1]\nStringID=ONLY_A\n");
  Folder.Write_Text("b.ini", "[STR-0]\nStringID=BUTTON_NEXT\nString0=from b\n[STR-1]\nStringID=ONLY_B\n");
  FontIniLoaderClass loader(Database);
  loader.Load_Ini("a.ini");
  loader.Load_Ini("b.ini");
  // The first file to file an id keeps it; the later duplicate is reported and dropped.
  EXPECT_TRUE(Reports.Contains("already filed by a.ini"));
  EXPECT_EQ(Database.Find_Entry("BUTTON_NEXT")->String, "from a");
  // Release has to go by which file filed an entry. Going by id alone would take away BUTTON_NEXT,
  // which belongs to a.ini.
  loader.Release_Ini("b.ini");
  ASSERT_NE(Database.Find_Entry("BUTTON_NEXT"), nullptr);
  EXPECT_EQ(Database.Find_Entry("BUTTON_NEXT")->String, "from a");
  EXPECT_NE(Database.Find_Entry("ONLY_A"), nullptr);
  EXPECT_EQ(Database.Find_Entry("ONLY_B"), nullptr);
}

TEST_F(ScreenTextTest, DefaultFileLivesWithTheLoader) {
  Folder.Write_Text("fc_default.ini", "[STR-0]\nStringID=DebugFont\n[STR-1]\nStringID=TOOLTIP_FONT\n");
  Folder.Write_Text("s.ini", "[STR-0]\nStringID=SCREEN\n");
  {
    // The constructor itself loads fc_default.ini, with no Load_Ini call.
    FontIniLoaderClass loader(Database);
    EXPECT_NE(Database.Find_Entry("DebugFont"), nullptr);
    loader.Load_Ini("s.ini");
    // Two users are left unreleased on purpose: the destructor must remove the entries whatever
    // the count.
    loader.Load_Ini("s.ini");
  }
  EXPECT_EQ(Database.Get_Entry_Count(), 0);
}

}  // namespace
