/*
 * Checks a set of named options of five types: their defaults, the values a player's file puts
 * over them, saving, and the one instance the program shares. The fixture points the global file
 * factories at a temporary folder, so Load and Save, which work from a player number, find their
 * file there. In the file each option is a section such as BOOL-000, numbered from zero within its
 * type, with a name and a value. Loading looks options up by type and name, so a section's number
 * only decides whether it is reached.
 */
#include "app/kernel/options.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <string>

#include "Qflib/ffactory.h"
#include "Qflib/ini.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// Reading and writing factories pointed at a folder of the test's own.
class OptionsTest : public ::testing::Test {
 protected:
  // The old directory and the old writer are kept before they are replaced, because both belong to
  // the whole process and TearDown has to put them back.
  void SetUp() override {
    ASSERT_TRUE(Dir.Made());
    PreviousRead = TheDiskFileFactory->Get_Sub_Directory();
    TheDiskFileFactory->Set_Sub_Directory((Dir.Root + "/").c_str());
    Writer.Set_Sub_Directory((Dir.Root + "/").c_str());
    PreviousWriter = TheWritingFileFactory;
    TheWritingFileFactory = &Writer;
  }
  void TearDown() override {
    // Writer is a member of the fixture, so the global pointer must be restored before the fixture
    // is destroyed.
    TheWritingFileFactory = PreviousWriter;
    TheDiskFileFactory->Set_Sub_Directory(PreviousRead.Peek_Buffer());
  }

  TempDir Dir{"options"};
  DiskFileFactoryClass Writer;
  FileFactoryClass* PreviousWriter = nullptr;
  StringClass PreviousRead;
};

TEST_F(OptionsTest, DefaultsWithoutAFile) {
  OptionsClass options;
  options.Load(1, ClientRenderSettings{});
  EXPECT_EQ(options.Get_Float("Sound_SFX"), 80.0f);
  EXPECT_EQ(options.Get_Float("Sound_Music"), 30.0f);
  EXPECT_TRUE(options.Get_Bool("Chat_Tell"));
  EXPECT_FALSE(options.Get_Bool("Channel_General"));
  EXPECT_EQ(options.Get_Int("Starmap_Label"), 3);
  EXPECT_EQ(options.Get_String("Channel_Label"), "Broadcast");
  // 0x41200002 is two float steps above 10.0 (0x41200000). EXPECT_FLOAT_EQ accepts four steps and
  // would not tell them apart, so the bits are compared.
  EXPECT_EQ(std::bit_cast<uint32_t>(options.Get_Float("Graphics_Gamma")), 0x41200002u);
  const OptionVector3 tell = options.Get_Vector3("Color_Tell");
  EXPECT_FLOAT_EQ(tell.x, 0.99f);
  EXPECT_FLOAT_EQ(tell.y, 0.33f);
  // 87 is 48 + 3 + 17 + 18 + 1, the counts by type that the save test expects. A new option
  // changes both places.
  EXPECT_EQ(options.Count_Bool() + options.Count_Int() + options.Count_Float() + options.Count_Vector3() +
                options.Count_String(),
            87);

  // Absent names and names of another type give the neutral value.
  EXPECT_FALSE(options.Get_Bool("Sound_SFX"));
  EXPECT_EQ(options.Get_Float("Chat_Tell"), 0.0f);
  EXPECT_EQ(options.Get_Int("Nothing"), 0);
  const OptionVector3 none = options.Get_Vector3("Nothing");
  EXPECT_EQ(none.x + none.y + none.z, 0.0f);
  EXPECT_EQ(options.Get_String("Nothing"), "");
  EXPECT_EQ(options.Find_Bool(nullptr), nullptr);
}

TEST_F(OptionsTest, GraphicsDefaultsFollowTheRenderSettings) {
  struct Case {
    ClientRenderSettings Settings;
    float SpacePoly, LandPoly, LandDetail, TextureSize;
  };
  // The expected values are percentages of a range. The polygon settings run from 8000 to 40000,
  // so 10000 gives 2000 / 32000 = 6.25 and 24000 gives 50. Land detail runs from 0 to 8, so 1
  // gives 12.5. Texture size is reversed over 0 to 3: 0 gives 100 and 1 gives two thirds of it.
  const Case cases[] = {
      {{10000, 10000, 1, 0}, 6.25f, 6.25f, 12.5f, 100.0f},
      {{40000, 8000, 8, 3}, 100.0f, 0.0f, 100.0f, 0.0f},
      {{8000, 24000, 0, 1}, 0.0f, 50.0f, 0.0f, 66.666664f},
  };
  for (const Case& c : cases) {
    OptionsClass options;
    options.Register_Options(c.Settings);
    EXPECT_FLOAT_EQ(options.Get_Float("Graphics_Space_Poly"), c.SpacePoly);
    EXPECT_FLOAT_EQ(options.Get_Float("Graphics_Land_Poly"), c.LandPoly);
    EXPECT_FLOAT_EQ(options.Get_Float("Graphics_Land_Detail"), c.LandDetail);
    EXPECT_NEAR(options.Get_Float("Graphics_Texture_Size"), c.TextureSize, 1e-4f);
  }
  // Static, so that the lambda can return it without a capture.
  static const ClientRenderSettings low{9000, 9000, 2, 2};
  Set_Render_Settings_Hook([] { return low; });
  EXPECT_EQ(Get_Client_Render_Settings().PolyBudget, 9000);
  // A null hook brings back the built-in settings. Without this the hook would stay set for later
  // tests in the process.
  Set_Render_Settings_Hook(nullptr);
  EXPECT_EQ(Get_Client_Render_Settings().PolyBudget, 10000);
}

TEST_F(OptionsTest, FileValuesGapsAndObsoleteNames) {
  // Sections of a type are read from 000 up to the first missing number, so BOOL-002 is not
  // reached without BOOL-001. INT-000 names a bool option, which is unknown among the ints: it is
  // reported and skipped, and reading goes on to INT-001.
  Dir.Put("player4_options.ini",
          "[BOOL-000]\nOptionName=Chat_Spam\nOptionValue=no\n"
          "[BOOL-002]\nOptionName=Chat_Tell\nOptionValue=no\n"
          "[INT-000]\nOptionName=Chat_Tell\nOptionValue=5\n"
          "[INT-001]\nOptionName=Starmap_Label\nOptionValue=7\n"
          "[FLOAT-000]\nOptionName=Sound_SFX\nOptionValue=55%\n"
          "[VECTOR3-000]\nOptionName=Color_OOC\nOptionValue=0.1,0.2\n"
          "[STRING-000]\nOptionName=Channel_Label\nOptionValue=Local\n"
          "[STRING-001]\nOptionName=Old_Thing\nOptionValue=x\n");
  ReportCapture reports;
  OptionsClass options;
  options.Load(4, ClientRenderSettings{});
  EXPECT_FALSE(options.Get_Bool("Chat_Spam"));
  EXPECT_TRUE(options.Get_Bool("Chat_Tell")) << "BOOL-002 lies past the gap";
  EXPECT_EQ(options.Get_Int("Starmap_Label"), 7);
  // The percent sign divides by 100, so "55%" gives 0.55 and not 55, although this option's
  // default is 80.
  EXPECT_FLOAT_EQ(options.Get_Float("Sound_SFX"), 0.55f) << "a percentage";
  const OptionVector3 ooc = options.Get_Vector3("Color_OOC");
  EXPECT_FLOAT_EQ(ooc.x, 0.1f);
  EXPECT_FLOAT_EQ(ooc.y, 0.2f);
  // The value has only two components, and the third comes out as 0.
  EXPECT_FLOAT_EQ(ooc.z, 0.0f);
  EXPECT_EQ(options.Get_String("Channel_Label"), "Local");
  EXPECT_TRUE(reports.Contains("Obsolete int option encountered"));
  EXPECT_TRUE(reports.Contains("Obsolete String option encountered"));
  // Just the two unknown names are reported. The gap, the percentage and the short vector pass
  // silently.
  EXPECT_EQ(reports.Count(), 2u);

  // Every Load starts again from the defaults.
  options.Load(5, ClientRenderSettings{});
  // Player 5 has no file, so a false here could only be left over from player 4.
  EXPECT_TRUE(options.Get_Bool("Chat_Spam"));
}

TEST_F(OptionsTest, SaveWritesEverySectionAndReadsBack) {
  // With no STRING-000 in the file, loading never reaches this section. It can survive only
  // because Save keeps what the file already holds.
  Dir.Put("player2_options.ini", "[STRING-005]\nOptionName=Kept\nOptionValue=yes\n");
  OptionsClass options;
  options.Load(2, ClientRenderSettings{});
  options.Find_Bool("Chat_Spam")->Value = false;
  options.Find_Int("Starmap_ShowCoords")->Value = -4;
  options.Find_Float("Sound_Music")->Value = 12.5f;
  OptionsClass::Set_Vector3_Value(options.Find_Vector3("Color_Debug"), 0.25f, 0.5f, 0.75f);
  options.Find_String("Channel_Label")->Value = "Guild";
  ASSERT_TRUE(options.Save());
  EXPECT_FALSE(std::filesystem::exists(Dir.P("player2_options.ini.tmp")));

  INIClass ini;
  ASSERT_TRUE(ini.Load_File("player2_options.ini"));
  // The number of options of each type. Numbering starts at zero, so with 48 bools BOOL-047 must
  // exist and BOOL-048 must not.
  const int expected[5] = {48, 3, 17, 18, 1};
  const char* const types[5] = {"BOOL", "INT", "FLOAT", "VECTOR3", "STRING"};
  for (int t = 0; t < 5; ++t) {
    char name[32];
    snprintf(name, sizeof(name), "%s-%03d", types[t], expected[t] - 1);
    EXPECT_NE(ini.Find_Section(name), nullptr) << name;
    snprintf(name, sizeof(name), "%s-%03d", types[t], expected[t]);
    EXPECT_EQ(ini.Find_Section(name), nullptr) << name;
  }
  EXPECT_NE(ini.Find_Section("STRING-005"), nullptr) << "sections past the written ones survive";
  EXPECT_STREQ(ini.Get_String("BOOL-000", "OptionName", "").Peek_Buffer(), "Chat_Tell");
  EXPECT_STREQ(ini.Get_String("BOOL-000", "OptionValue", "").Peek_Buffer(), "yes");
  // Vectors are written with six decimals, and this is the last of the 18 vector sections.
  EXPECT_STREQ(ini.Get_String("VECTOR3-017", "OptionValue", "").Peek_Buffer(), "0.250000,0.500000,0.750000");

  // A second object, so the changed values can only come from the file. Numbers such as 12.5 and
  // 0.75 are exact both in binary and in six decimals, which allows EXPECT_EQ.
  OptionsClass again;
  again.Load(2, ClientRenderSettings{});
  EXPECT_FALSE(again.Get_Bool("Chat_Spam"));
  EXPECT_EQ(again.Get_Int("Starmap_ShowCoords"), -4);
  EXPECT_EQ(again.Get_Float("Sound_Music"), 12.5f);
  EXPECT_EQ(again.Get_Vector3("Color_Debug").z, 0.75f);
  EXPECT_EQ(again.Get_String("Channel_Label"), "Guild");
}

TEST_F(OptionsTest, AFailedSaveKeepsTheOldFile) {
  const std::string old = "[FLOAT-000]\nOptionName=Sound_SFX\nOptionValue=10\n";
  Dir.Put("player3_options.ini", old);
  // A directory already holds the temporary's name, so opening a file there fails. Save must then
  // return false before it touches the real file.
  std::filesystem::create_directories(Dir.P("player3_options.ini.tmp"));  // the temporary cannot be made
  OptionsClass options;
  options.Load(3, ClientRenderSettings{});
  // Made after Load, so only what Save reports is captured.
  ReportCapture reports;
  EXPECT_FALSE(options.Save());
  EXPECT_TRUE(reports.Contains("could not be written"));
  EXPECT_EQ(Dir.Get("player3_options.ini"), old);
}

TEST_F(OptionsTest, TheProgramInstanceIsMadeAtStartUp) {
  // Get_Instance does not create anything. It returns null until Create_Instance has run.
  EXPECT_EQ(OptionsClass::Get_Instance(), nullptr);
  OptionsClass* options = OptionsClass::Create_Instance();
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(OptionsClass::Create_Instance(), options) << "one instance";
  // The defaults are in place without a Load.
  EXPECT_EQ(OptionsClass::Get_Instance()->Get_Float("Interface_Tooltip_Delay"), 50.0f);
  // Without this the check for null at the top would fail when the tests are repeated in one
  // process.
  OptionsClass::Destroy_Instance();
  EXPECT_EQ(OptionsClass::Get_Instance(), nullptr);
  EXPECT_EQ(OptionsClass::File_Name(4), "player4_options.ini");
}

}  // namespace
