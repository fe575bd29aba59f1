/*
 * Builds FontDatabaseClass from small ini files and checks which set-up, fonts, colours and
 * effects it ends up with. A test writes its text into the temporary folder, changes the pretend
 * display size if 800 x 600 does not suit it, and then constructs the database, in that order,
 * since the results are read straight from the new object. The display size and the font pictures
 * come through two hooks that the fixture installs and puts back. Faults in the ini text do not
 * stop the reading; they show up as report texts, which the tests capture and search.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/Client/interface/font32bit.h"
#include "app/Client/interface/font_database.h"
#include "font_test_util.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace {

// The display hook is a plain function pointer and cannot carry state, so the pretend size sits in
// globals that a test changes before it makes a database.
int DisplayWidth = 800;
int DisplayHeight = 600;
void Test_Display(int& width, int& height) {
  width = DisplayWidth;
  height = DisplayHeight;
}

// Every picture name gives a small strip font, except names holding "missing".
bool Test_Loader(const char* filename, FontImage& image) {
  if (std::string(filename).find("missing") != std::string::npos) return false;
  image = Make_Strip_Image(6, [](int) { return 3; });
  return true;
}

class FontDatabaseTest : public ::testing::Test {
 protected:
  FontDatabaseTest()
      : PreviousDisplay(Set_Font_Display_Size_Hook(&Test_Display)), PreviousLoader(Set_Font_Image_Loader(&Test_Loader)) {
    // These globals outlive a single test: SetupChosenForTheDisplay leaves 320 x 200 behind, and
    // the tests that rely on set-up 1 need 800 x 600 again.
    DisplayWidth = 800;
    DisplayHeight = 600;
  }
  // Hooks left in place would hand the pretend size and the strip fonts to later tests.
  ~FontDatabaseTest() override {
    Set_Font_Display_Size_Hook(PreviousDisplay);
    Set_Font_Image_Loader(PreviousLoader);
  }
  TempFolder Folder;
  ReportCapture Reports;
  FontDisplaySizeType PreviousDisplay;
  FontImageLoaderType PreviousLoader;
};

// At the default 800 x 600 the middle set-up is taken, which is why the lookups below expect
// title.tga and a scale of 1.5 for space6. Its third slot has an id but no font name.
const char* const THREE_SETUPS =
    "[INIT-0]\r\nResWidth=640\r\nResHeight=480\r\nFont0=small.tga\r\nFontID0=space6\r\n"
    "[INIT-1]\r\nResWidth=800\r\nResHeight=600\r\nFont0=med.tga\r\nFontID0=space6\r\nScale0=1.5\r\n"
    "Font1=title.tga\r\nFontID1=title\r\nScale1=2\r\nSpacing1=3\r\nFontID2=empty\r\n"
    "[INIT-2]\r\nResWidth=1024\r\nResHeight=768\r\nFont0=large.tga\r\nFontID0=space6\r\n";

// Section numbers need not be consecutive, but the search gives up after a long gap. INIT-7 is
// found although six numbers before it are absent; before INIT-12 eleven are absent, so that
// set-up is not counted.
TEST_F(FontDatabaseTest, NumberedSectionsAllowGapsOfNine) {
  Folder.Write_Text("fontsys.ini", "[INIT-0]\nResWidth=1\n[INIT-7]\nResWidth=2\n");
  EXPECT_EQ(FontDatabaseClass().Get_Setup_Count(), 2);
  Folder.Write_Text("fontsys.ini", "[INIT-0]\nResWidth=1\n[INIT-12]\nResWidth=2\n");
  EXPECT_EQ(FontDatabaseClass().Get_Setup_Count(), 1);
}

// A set-up fits when neither its width nor its height exceeds the display, and the largest fitting
// one is taken. At 1024 x 700 the 1024 x 768 set-up is too tall, so set-up 1 is chosen. At 320 x
// 200 nothing fits: set-up 0 is used all the same, with a report.
TEST_F(FontDatabaseTest, SetupChosenForTheDisplay) {
  Folder.Write_Text("fontsys.ini", THREE_SETUPS);
  struct Case {
    int Width, Height, Chosen;
    bool Reported;
  };
  const Case cases[] = {{800, 600, 1, false}, {1280, 1024, 2, false}, {1024, 700, 1, false}, {640, 480, 0, false},
                        {320, 200, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
    DisplayWidth = c.Width;
    DisplayHeight = c.Height;
    // Without this, a report from an earlier case could be counted against the present one.
    Reports.Clear();
    FontDatabaseClass db;
    EXPECT_EQ(db.Get_Chosen_Setup(), c.Chosen);
    EXPECT_EQ(Reports.Contains("no font set-up fits"), c.Reported);
    EXPECT_NE(db.Find_Font("space6"), nullptr);
  }
}

TEST_F(FontDatabaseTest, NoSetupAtAllIsReportedAndGivesNoFont) {
  FontDatabaseClass db;
  EXPECT_EQ(db.Get_Chosen_Setup(), -1);
  EXPECT_TRUE(Reports.Contains("holds no font set-up"));
  float scale = 0.0f;
  // The scale starts at 0 so that the 1.0 below proves it is written even when the result is null.
  EXPECT_EQ(db.Find_Font("space6", &scale), nullptr);
  EXPECT_EQ(scale, 1.0f);
}

TEST_F(FontDatabaseTest, FindFontMatchesExactlyAndPassesOverEmptySlots) {
  Folder.Write_Text("fontsys.ini", THREE_SETUPS);
  FontDatabaseClass db;
  float scale = 0.0f;
  Font32BitClass* title = db.Find_Font("title", &scale);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(scale, 2.0f);
  EXPECT_STREQ(title->Get_Name(), "title.tga");
  EXPECT_EQ(title->Get_Spacing(), 3);
  EXPECT_EQ(db.Find_Font("Title", &scale), db.Get_Slot(0).Font);  // letter case differs: slot 0
  // The fallback gives slot 0's font with a scale of 1, not the slot's own 1.5, which comes back
  // once its id space6 is matched.
  EXPECT_EQ(scale, 1.0f);
  EXPECT_EQ(db.Find_Font("empty", &scale), db.Get_Slot(0).Font);  // an id without a font name
  EXPECT_EQ(scale, 1.0f);
  db.Find_Font("space6", &scale);
  EXPECT_EQ(scale, 1.5f);
}

// Keys are merged one by one, not slot by slot: slot 1 takes its font name from INIT-0 and its id
// from BASE. The 800 in BASE is not passed on, so ResWidth stays 0.
TEST_F(FontDatabaseTest, TemplatesGiveFontsButNeverTheResolution) {
  Folder.Write_Text("fontsys.ini",
                    "[BASE]\nResWidth=800\nFont0=base.tga\nFontID0=space6\nFont1=other.tga\nFontID1=other\n"
                    "[INIT-0]\nTemplate0=BASE\nFont1=own.tga\n");
  FontDatabaseClass db;
  ASSERT_EQ(db.Get_Setup_Count(), 1);
  const FontSetupClass& setup = db.Get_Setup(0);
  EXPECT_EQ(setup.ResWidth, 0);
  EXPECT_EQ(setup.FontName[0], "base.tga");
  EXPECT_EQ(setup.FontName[1], "own.tga");
  EXPECT_EQ(setup.FontID[1], "other");
}

// A and B name each other and INIT-0 names itself. The loop is reported and reading goes on:
// Template1 still brings a.tga from A and, one step further, b.tga from B.
TEST_F(FontDatabaseTest, SelfReferencingTemplatesAreReportedAndEnd) {
  Folder.Write_Text("fontsys.ini",
                    "[A]\nTemplate0=B\nFont0=a.tga\n[B]\nTemplate0=A\nFont1=b.tga\n"
                    "[INIT-0]\nTemplate0=INIT-0\nTemplate1=A\nFontID0=space6\n");
  FontDatabaseClass db;
  ASSERT_EQ(db.Get_Setup_Count(), 1);
  EXPECT_EQ(db.Get_Setup(0).FontName[0], "a.tga");
  EXPECT_EQ(db.Get_Setup(0).FontName[1], "b.tga");
  EXPECT_TRUE(Reports.Contains("leads back to itself"));
}

// Ids clash, not section numbers: fontart.ini starts again at COLOR-0 without harm to BLUE. Its
// GOLD and "in" lose because fontcode.ini comes first.
TEST_F(FontDatabaseTest, ColoursAndEffectsFirstDefinitionStays) {
  Folder.Write_Text("fontcode.ini",
                    "[COLOR-0]\nColorID=GOLD\nRGB=255,200,0\n[COLOR-1]\nColorID=GOLD\nRGB=1,1,1\n"
                    "[EFFECT-0]\nEffectID=in\nEffectType=pulse\nDirection=Top\nSpeed=2.5\nOffset=1,-2\n");
  Folder.Write_Text("fontart.ini",
                    "[COLOR-0]\nColorID=GOLD\nRGB=9,9,9\n[COLOR-3]\nColorID=BLUE\nRGB=0,0,255\n"
                    "[EFFECT-0]\nEffectID=in\nEffectType=FADE\n[EFFECT-1]\nEffectID=odd\nEffectType=SPIN\n");
  FontDatabaseClass db;
  const TextColorClass* gold = db.Find_Color("GOLD");
  ASSERT_NE(gold, nullptr);
  EXPECT_EQ(gold->Red, 255);
  EXPECT_EQ(gold->Green, 200);
  EXPECT_EQ(gold->Blue, 0);
  EXPECT_NE(db.Find_Color("BLUE"), nullptr);
  EXPECT_EQ(db.Find_Color("gold"), nullptr);
  const TextEffectClass* in = db.Find_Effect("in");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->EffectType, 1);
  EXPECT_EQ(in->Direction, 1);
  EXPECT_EQ(in->Speed, 2.5f);
  EXPECT_EQ(in->Offset.x, 1.0f);
  EXPECT_EQ(in->Offset.y, -2.0f);
  // An unknown word such as SPIN does not discard the effect; it is kept with type 0.
  EXPECT_EQ(db.Find_Effect("odd")->EffectType, 0);
  int duplicates = 0;
  for (const std::string& t : Reports.Texts()) duplicates += t.find("ASSERTION") != std::string::npos ? 1 : 0;
  EXPECT_EQ(duplicates, 3);  // GOLD twice, "in" once
}

// Whole words are compared without regard to case, so LETTER is 6 although RANDLETTER, which ends
// in it, is 5. Nothing is trimmed: the leading space makes " RIGHT" unknown, and unknown, empty
// and null words give 0.
TEST(FontDatabaseTables, WordsToNumbers) {
  struct Case {
    int (*Parse)(const char*);
    const char* Word;
    int Number;
  };
  const Case cases[] = {
      {&FontDatabaseClass::Parse_Effect_Type, "pulse", 1},       {&FontDatabaseClass::Parse_Effect_Type, "RANDLETTER", 5},
      {&FontDatabaseClass::Parse_Effect_Type, "LETTER", 6},      {&FontDatabaseClass::Parse_Effect_Type, "Scroll_Revert", 17},
      {&FontDatabaseClass::Parse_Effect_Type, "STRETCH", 20},    {&FontDatabaseClass::Parse_Effect_Type, "", 0},
      {&FontDatabaseClass::Parse_Direction, "Top", 1},           {&FontDatabaseClass::Parse_Direction, "UP", 1},
      {&FontDatabaseClass::Parse_Direction, "bottom", 2},        {&FontDatabaseClass::Parse_Direction, "RANDOM", 5},
      {&FontDatabaseClass::Parse_Direction, " RIGHT", 0},        {&FontDatabaseClass::Parse_Blend_Type, "alpha_test", 6},
      {&FontDatabaseClass::Parse_Blend_Type, "OPAQUE", 5},       {&FontDatabaseClass::Parse_Blend_Type, nullptr, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Parse(c.Word), c.Number) << (c.Word ? c.Word : "(null)");
}

}  // namespace
