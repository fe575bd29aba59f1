// The fonts and texts of the build's sample set, read through the archive the program reads.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Qflib/ffactory.h"
#include "Qflib/mixfile.h"
#include "app/Client/interface/font32bit.h"
#include "app/Client/interface/font_database.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/split_string.h"
#include "tests/support/report_capture.h"

namespace {

// Puts the sample archive in place of the global file factory for the length of a test, so the
// font classes read their files from it without being told.
class SampleFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = std::string(TESS_SAMPLE_DIR) + "/Data/Mixfiles/";
    // GTEST_SKIP leaves SetUp at once, with Mix still null and nothing replaced.
    if (!std::filesystem::exists(folder + "SAMPLE.MIX")) GTEST_SKIP() << "no sample set in " << TESS_SAMPLE_DIR;
    Disk.Set_Sub_Directory(folder.c_str());
    Mix = std::make_unique<MixArchiveFactoryClass>("SAMPLE.MIX", &Disk);
    Previous = TheFileFactory;
    TheFileFactory = Mix.get();
    // A fixed display size, so the font setup chosen does not depend on the machine running the
    // test.
    PreviousDisplay = Set_Font_Display_Size_Hook([](int& w, int& h) {
      w = 800;
      h = 600;
    });
  }
  void TearDown() override {
    // TearDown runs after a skip too, and then there is nothing to restore. Otherwise the global
    // pointer must be put back before Mix is destroyed.
    if (Mix == nullptr) return;
    TheFileFactory = Previous;
    Set_Font_Display_Size_Hook(PreviousDisplay);
  }
  // Declared before Mix, and so destroyed after it, because the archive factory was given a
  // pointer to this one.
  DiskFileFactoryClass Disk;
  std::unique_ptr<MixArchiveFactoryClass> Mix;
  FileFactoryClass* Previous = nullptr;
  FontDisplaySizeType PreviousDisplay = nullptr;
};

TEST_F(SampleFonts, SetupsColoursEntriesAndGridFonts) {
  ReportCapture reports;
  FontDatabaseClass db;
  // Of the two setups, 800 x 600 selects the one with index 1.
  EXPECT_EQ(db.Get_Setup_Count(), 2);
  EXPECT_EQ(db.Get_Chosen_Setup(), 1);
  EXPECT_NE(db.Find_Color("WHITE"), nullptr);
  EXPECT_NE(db.Find_Color("BLACK"), nullptr);
  EXPECT_GT(db.Get_Effect_Count(), 0);
  for (const char* id : {"space6", "space8", "space12", "title"}) {
    float scale = 0.0f;
    Font32BitClass* font = db.Find_Font(id, &scale);
    ASSERT_NE(font, nullptr) << id;
    EXPECT_TRUE(font->Has_Glyphs()) << id;
    // Grid fonts: every printable ASCII character has a glyph, and the blank a width of its own
    // beyond the spacing, so that words stand apart.
    for (int c = 33; c <= 126; ++c) EXPECT_GT(font->Get_Char_Width(static_cast<unsigned char>(c)), font->Get_Spacing()) << id << " " << c;
    EXPECT_GT(font->Get_Char_Width(' '), font->Get_Spacing()) << id;
    EXPECT_GE(font->Get_Char_Height(), 12) << id;
  }
  // The loader is built on the database before the entries are looked up by name.
  FontIniLoaderClass loader(db);
  ASSERT_NE(db.Find_Entry("DebugFont"), nullptr);
  ASSERT_NE(db.Find_Entry("TOOLTIP_FONT"), nullptr);
  EXPECT_EQ(db.Find_Entry("DebugFont")->String, "Text");
  // The sentence is too long for a width of 100, so it must break, and no line may be wider than
  // that.
  SplitStringClass split(db.Find_Font("space6"), "The quick brown fox jumps over the lazy dog", 100.0f, -1);
  EXPECT_GT(split.Get_Line_Count(), 1);
  EXPECT_LE(split.Get_Widest_Width(), 100.0f);
  // The message is evaluated only if the check fails, so the first text is not touched when there
  // are no reports.
  EXPECT_EQ(reports.Count(), 0u) << reports.Texts()[0];
}

}  // namespace
