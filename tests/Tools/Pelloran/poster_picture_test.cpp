// The poster's picture: where the desktop folder comes from, and the JPEG written there, read back by
// an independent decoder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Tools/Pelloran/poster_picture.h"
#include "engine/core/qf3d.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/device/dx8hooks.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/qfmath.h"
#include "tests/support/report_capture.h"
#include "tests/Tools/Pelloran/jpeg_size_util.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wrapper_call_log.h"

namespace {

// Sets an environment variable for the test's life.
class ScopedEnv {
 public:
  // A null value unsets the variable for the object's life instead of setting it.
  ScopedEnv(const char* name, const char* value) : Name(name) {
    if (const char* old = std::getenv(name)) {
      Had = true;
      // Copied into a string at once, because the setenv or unsetenv below may change or free what
      // getenv returned.
      Old = old;
    }
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    // Had tells a variable that was set but empty, which gets its empty value back, from one that
    // was not set, which is removed again.
    if (Had)
      setenv(Name.c_str(), Old.c_str(), 1);
    else
      unsetenv(Name.c_str());
  }

 private:
  std::string Name, Old;
  bool Had = false;
};

// Swaps the program that Desktop_Folder asks, through the reference that Desktop_Folder_Program
// returns, and puts the old one back at the end of the scope.
class ScopedProgram {
 public:
  explicit ScopedProgram(const std::string& program) : Old(Desktop_Folder_Program()) {
    Desktop_Folder_Program() = program;
  }
  ~ScopedProgram() { Desktop_Folder_Program() = Old; }

 private:
  std::string Old;
};

// A stand-in for the desktop directory program: prints its argument list's first entry and a path.
std::string Fake_Program(const TempDir& dir, const std::string& printed, int status) {
  // Counts over the whole process, so the scripts built for one table of cases do not overwrite
  // each other.
  static int count = 0;
  const std::string path = dir.P("fake-user-dir" + std::to_string(++count));
  // The script exits with 3 unless its first argument is DESKTOP, and otherwise prints the given
  // text and exits with the given status. The temporary stream closes at the end of the statement,
  // so the script is complete and no longer open for writing when it is run.
  std::ofstream(path) << "#!/bin/sh\n[ \"$1\" = DESKTOP ] || exit 3\nprintf '%s\\n' '" << printed << "'\nexit "
                      << status << "\n";
  chmod(path.c_str(), 0755);
  return path;
}

TEST(DesktopFolder, FromTheDesktopDirectoryElseHomeDesktopElseAReport) {
  TempDir dir("desktop");
  ASSERT_TRUE(dir.Made());
  ScopedEnv home("HOME", dir.P("home").c_str());
  // Each fallback case has one cause: the failing program still prints an absolute path, and the
  // relative answer comes with status 0. The first case also requires the trailing slash to be
  // dropped.
  struct Case {
    const char* what;
    std::string program;
    std::string expect;
  } cases[] = {
      {"named and made", Fake_Program(dir, dir.P("named/Schreibtisch/"), 0), dir.P("named/Schreibtisch")},
      {"program fails", Fake_Program(dir, dir.P("ignored"), 1), dir.P("home/Desktop")},
      {"relative answer", Fake_Program(dir, "Desktop", 0), dir.P("home/Desktop")},
      {"no such program", dir.P("missing-program"), dir.P("home/Desktop")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedProgram program(c.program);
    ReportCapture reports;
    EXPECT_EQ(Desktop_Folder(), c.expect);
    // The folder must exist once the call returns, not just be named.
    EXPECT_TRUE(std::filesystem::is_directory(c.expect));
    // Falling back to the home's Desktop is no fault, so it goes unreported.
    EXPECT_EQ(reports.Count(), 0u);
  }
}

TEST(DesktopFolder, NoHomeOrABlockedPathGivesAReportAndNoFolder) {
  TempDir dir("desktop");
  // With no program to ask, HOME is the only source left in both halves of the test.
  ScopedProgram program(dir.P("missing-program"));
  {
    ScopedEnv home("HOME", nullptr);
    ReportCapture reports;
    EXPECT_EQ(Desktop_Folder(), "");
    EXPECT_EQ(reports.Count(), 1u);
  }
  // A plain file under the folder's name keeps the directory from being made there.
  dir.Put("home/Desktop", "a file where the folder should be");
  ScopedEnv home("HOME", dir.P("home").c_str());
  ReportCapture reports;
  EXPECT_EQ(Desktop_Folder(), "");
  EXPECT_EQ(reports.Count(), 1u);
}

// The engine on the recording device, 800 by 600.
class PosterPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFMath::Is_Initialized()) QFMath::Init();
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
    // Set ahead of Init, so that the device comes from the recorder; TearDown puts the real
    // function back only after Shutdown.
    DX8Wrapper::Set_Direct3D_Create_Function(&wrapper_log::Create_Recording);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, 800, 600, 32, 1), 0);
  }
  void TearDown() override {
    QF3D::Shutdown();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
  }
};

TEST_F(PosterPicture, TwoSavesWriteTwoNumberedJpegsThatDecodeAt800x600) {
  if (!Have_Djpeg()) GTEST_SKIP() << "djpeg is not installed";
  TempDir dir("poster");
  ReportCapture reports;
  const std::string first = Save_Poster_Picture(dir.Root);
  const std::string second = Save_Poster_Picture(dir.Root);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  const std::string a = std::filesystem::path(first).filename().string();
  const std::string b = std::filesystem::path(second).filename().string();
  // Six letters, two digits and four for the extension make 12; the substr and stoi calls below
  // rely on this length.
  ASSERT_EQ(a.size(), 12u);  // PosterNN.jpg
  ASSERT_EQ(b.size(), 12u);
  EXPECT_EQ(a.substr(0, 6), "Poster");
  // Compared with each other, not with a fixed number: Poster07.jpg then Poster08.jpg passes, as 7
  // + 1 = 8.
  EXPECT_EQ(std::stoi(b.substr(6, 2)), std::stoi(a.substr(6, 2)) + 1);
  EXPECT_EQ(Decoded_Size(first), "800x600");
  EXPECT_EQ(Decoded_Size(second), "800x600");
  // Nothing else was left in the folder.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Root)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2);
  EXPECT_EQ(reports.Count(), 0u);
}

TEST_F(PosterPicture, AFolderThatCannotBeWrittenGivesAReportAndNoFile) {
  TempDir dir("poster");
  struct Case {
    const char* what;
    std::string folder;
    bool needs_user;  // permissions do not hold back the super-user
  } cases[] = {{"vanished", dir.P("gone"), false}, {"read-only", dir.P("locked"), true}, {"none", "", false}};
  std::filesystem::create_directories(dir.P("locked"));
  // Mode 0555 still allows listing and entering the folder, but creating no file in it.
  chmod(dir.P("locked").c_str(), 0555);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_user && geteuid() == 0) continue;
    ReportCapture reports;
    EXPECT_EQ(Save_Poster_Picture(c.folder), "");
    // An empty folder name is what Desktop_Folder returns after making its own report, so saving
    // adds no second one.
    EXPECT_EQ(reports.Count(), c.folder.empty() ? 0u : 1u);
  }
  chmod(dir.P("locked").c_str(), 0755);
  EXPECT_TRUE(std::filesystem::is_empty(dir.P("locked")));
}

}  // namespace
