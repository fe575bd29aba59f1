/*
 * Runs the combined file factory against a temporary directory tree holding loose files and
 * archives. Construction scans a directory for archives; Get_File then prefers a loose file on the
 * disk factory's search path, falls back to the archives, and hands out an object that goes back
 * through Return_File. The fixture changes the process's working directory and the global disk
 * factory, so both are put back after each test.
 */
#include "app/shared/combo_ffactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/Qflib/mix_builder.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A working directory laid out as the program's: loose files below Data\Client and archives in
// Data\Mixfiles. The program's disk factory carries the search path during each test.
class ComboFactoryTest : public ::testing::Test, protected TempDir {
 protected:
  ComboFactoryTest() : TempDir("tess_combo") {}
  void SetUp() override {
    ASSERT_TRUE(Made());
    OldDir = fs::current_path();
    // The paths in the tests are relative, so the directory must change before anything is created
    // or looked up.
    fs::current_path(Root);
    fs::create_directories("Data/Mixfiles");
    // Entries are separated by semicolons and end in a backslash: the working directory, then
    // Client, then Ini.
    TheDiskFileFactory->Set_Sub_Directory(".\\;.\\Data\\Client\\;.\\Data\\Client\\Ini\\");
  }
  void TearDown() override {
    // The disk factory outlives the fixture; a search path left set would leak into later tests.
    TheDiskFileFactory->Set_Sub_Directory("");
    fs::current_path(OldDir);
  }
  bool Reported(const std::string& part) const { return Reports.Contains(part); }
  static std::string Read_All(FileClass* f) {
    if (f == nullptr || !f->Open(FileClass::READ)) return "<none>";
    std::string s(size_t(f->Size()), '\0');
    const int n = f->Read(s.data(), int(s.size()));
    s.resize(size_t(n > 0 ? n : 0));
    f->Close();
    return s;
  }

  fs::path OldDir;
  // Being a member, the capture already exists when a test builds its factory, so reports made
  // during construction are caught too.
  ReportCapture Reports;
};

TEST_F(ComboFactoryTest, LooseFilesWinAndArchivesSupplyTheRest) {
  mixtest::Write_File("Data/Mixfiles/A.MIX", mixtest::Build({{"Screen.ini", "archived screen"},
                                                             {"Art\\Rock.tga", "archived rock"},
                                                             {"Shared.txt", "from A"}}));
  mixtest::Write_File("Data/Mixfiles/b.mix", mixtest::Build({{"shared.TXT", "from b"}, {"only_b.dat", "b only"}}));
  mixtest::Write_File("Data/Mixfiles/notes.txt", {'x'});
  Put("Data/Client/Ini/screen.ini", "loose screen");

  ComboFileFactoryClass combo(".\\Data\\Mixfiles\\");
  // A.MIX and b.mix both count, whatever the case of the extension; notes.txt does not.
  EXPECT_EQ(combo.Archive_Count(), 2);

  struct Case {
    const char* name;
    const char* contents;
  };
  const Case cases[] = {
      {"screen.ini", "loose screen"},  // the loose file wins over the archived one
      {"SCREEN.INI", "loose screen"},
      {"art\\rock.tga", "archived rock"},
      {"ART\\ROCK.TGA", "archived rock"},
      {"only_b.dat", "b only"},
      {"shared.txt", "from A"},  // in two archives: the one listed first
  };
  for (const Case& c : cases) {
    FileClass* f = combo.Get_File(c.name);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_TRUE(f->Is_Available()) << c.name;
    EXPECT_EQ(Read_All(f), c.contents) << c.name;
    combo.Return_File(f);
  }
  // The name held by both archives is reported, but the second archive stays in use: only_b.dat
  // was served from it.
  EXPECT_TRUE(Reported("MixMap.find(temp_string) != MixMap.end()"));

  // Found nowhere: still a file object, and it is not available.
  FileClass* missing = combo.Get_File("missing.ini");
  // Callers must ask Is_Available, since a non-null pointer does not mean the file exists. Only a
  // null name gives null.
  ASSERT_NE(missing, nullptr);
  EXPECT_FALSE(missing->Is_Available());
  combo.Return_File(missing);
  EXPECT_EQ(combo.Get_File(nullptr), nullptr);

  // A loose file created later overrides the archive at once.
  Put("Data/Client/only_B.dat", "loose b");
  // The same name came from b.mix above, so the choice between disk and archive is made again on
  // each Get_File.
  FileClass* now_loose = combo.Get_File("only_b.dat");
  EXPECT_EQ(Read_All(now_loose), "loose b");
  combo.Return_File(now_loose);
}

TEST_F(ComboFactoryTest, DirectoryWithoutArchivesServesTheSearchPathAlone) {
  Put("Data/Client/a.ini", "a");
  fs::create_directories("Data/Mixfiles/folder.mix");  // a folder is no archive
  ComboFileFactoryClass combo(".\\Data\\Mixfiles\\");
  EXPECT_EQ(combo.Archive_Count(), 0);
  FileClass* f = combo.Get_File("A.INI");
  EXPECT_EQ(Read_All(f), "a");
  combo.Return_File(f);
  // A directory that does not exist is no error: no archives, no report, and loose files are still
  // found.
  ComboFileFactoryClass nowhere(".\\No\\Such\\Dir\\");
  EXPECT_EQ(nowhere.Archive_Count(), 0);
  FileClass* g = nowhere.Get_File("a.ini");
  EXPECT_TRUE(g->Is_Available());
  nowhere.Return_File(g);
  EXPECT_TRUE(Reports.Texts().empty());
}

TEST_F(ComboFactoryTest, BrokenArchivesAddNothing) {
  mixtest::Write_File("Data/Mixfiles/good.mix", mixtest::Build({{"x.ini", "x"}}));
  mixtest::Write_File("Data/Mixfiles/broken.mix", {'M', 'I', 'X', '1', 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0});
  ComboFileFactoryClass combo(".\\Data\\Mixfiles\\");
  // The broken archive is counted but supplies no names, so Archive_Count does not tell how many
  // archives are usable.
  EXPECT_EQ(combo.Archive_Count(), 2);
  EXPECT_EQ(combo.Find_Archive("x.ini"), combo.Find_Archive("X.INI"));
  ASSERT_NE(combo.Find_Archive("x.ini"), nullptr);
  EXPECT_TRUE(combo.Find_Archive("x.ini")->Is_Valid());
  FileClass* f = combo.Get_File("x.ini");
  EXPECT_EQ(Read_All(f), "x");
  combo.Return_File(f);
}

TEST_F(ComboFactoryTest, PathWithAFileNameStillBuildsAfterTheReport) {
  mixtest::Write_File("Data/Mixfiles/a.mix", mixtest::Build({{"y.ini", "y"}}));
  // Both the name and the extension part are reported, then dropped: the directory part alone is
  // scanned and a.mix is found.
  ComboFileFactoryClass combo(".\\Data\\Mixfiles\\name.ext");
  EXPECT_TRUE(Reported("!fname[0]"));
  EXPECT_TRUE(Reported("!ext[0]"));
  EXPECT_EQ(combo.Archive_Count(), 1);
  FileClass* f = combo.Get_File("Y.ini");
  EXPECT_EQ(Read_All(f), "y");
  combo.Return_File(f);

  Reports.Clear();
  combo.Add_Mix_File(nullptr);
  EXPECT_TRUE(Reported("!mix"));
}

}  // namespace
