/*
 * Checks how the tutorial manager reads its step definitions, hands out a step's lines, reports a
 * finished step and records completion. The definitions are read during construction, so a test
 * writes the ini into its temporary folder first and starts its report capture before making the
 * manager. After that a step runs through Start, then Next_Line until it returns null, then
 * Take_Finished, which answers true once. Only the completion test changes the working folder,
 * because the completion file is written there.
 */
#include "app/Client/figures/tutorial_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace {

// Each section after the first breaks one rule: section 1 has no Speech1, section 2 reuses the
// step name of section 0, and section 4 follows a missing number.
const char* const Definitions =
    "[TUTORIAL-0]\n"
    "Step=WelcomePelloran\n"
    "Speech0=1492_00_300se.mp3\n"
    "Text0=Welcome, pilot.\n"
    "Speech1=1492_00_301se.mp3\n"
    "Text1=Choose a slot.\n"
    "SkipBlend=true\n"
    "[TUTORIAL-1]\n"
    "Step=Gaps\n"
    "Speech0=a.mp3\n"
    "Speech2=c.mp3\n"
    "[TUTORIAL-2]\n"
    "Step=WelcomePelloran\n"
    "Speech0=duplicate.mp3\n"
    "[TUTORIAL-4]\n"
    "Step=NeverRead\n"
    "Speech0=x.mp3\n";

// Runs a test in the temporary folder as the working folder.
class WorkingFolder {
 public:
  // The old folder is saved by the initialiser, before the body changes it. Cached folder lookups
  // are dropped after the change, as a relative path now means another place.
  explicit WorkingFolder(const TempFolder& folder) : Previous(std::filesystem::current_path()) {
    std::filesystem::current_path(folder.Get_Path());
    plat::Forget_Folder_Cache();
  }
  // Declared after the TempFolder, this object is destroyed first, so the process has left the
  // temporary folder before that folder's own clean-up.
  ~WorkingFolder() {
    std::filesystem::current_path(Previous);
    plat::Forget_Folder_Cache();
  }

 private:
  std::filesystem::path Previous;
};

TEST(TutorialManager, ReadsNumberedSectionsAndLinesUpToTheFirstGap) {
  TempFolder folder;
  folder.Write_Text("tutorialdef.ini", Definitions);
  ReportCapture reports;
  TutorialManagerClass manager;
  EXPECT_TRUE(reports.Has("Duplicate tutorial step definition encountered"));
  // Four sections give two steps: 0 and 1 count, 2 is a duplicate, and reading stops at the
  // missing 3 before it gets to 4.
  EXPECT_EQ(manager.Get_Step_Count(), 2);
  EXPECT_EQ(manager.Find_Step("NeverRead"), nullptr);  // section 3 is missing

  const auto* welcome = manager.Find_Step("WelcomePelloran");
  ASSERT_NE(welcome, nullptr);
  ASSERT_EQ(welcome->size(), 2u);  // the first definition is kept
  EXPECT_EQ((*welcome)[0].SpeechFile, "1492_00_300se.mp3");
  EXPECT_EQ((*welcome)[1].Text, "Choose a slot.");
  EXPECT_TRUE((*welcome)[1].SkipBlend);

  const auto* gaps = manager.Find_Step("Gaps");
  ASSERT_NE(gaps, nullptr);
  ASSERT_EQ(gaps->size(), 1u);
  EXPECT_EQ((*gaps)[0].Text, "");
  EXPECT_FALSE((*gaps)[0].SkipBlend);
}

TEST(TutorialManager, LinesRunOutOnceAndTheStepIsFinishedOnce) {
  TempFolder folder;
  folder.Write_Text("tutorialdef.ini", Definitions);
  TutorialManagerClass manager;
  manager.Start("WelcomePelloran");
  const TutorialManagerClass::LineClass* line = manager.Next_Line();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Text, "Welcome, pilot.");
  ASSERT_NE(manager.Next_Line(), nullptr);
  // Both lines are out, but the step counts as finished only when a further Next_Line finds
  // nothing left.
  EXPECT_FALSE(manager.Take_Finished("WelcomePelloran"));
  EXPECT_EQ(manager.Next_Line(), nullptr);
  EXPECT_EQ(manager.Next_Line(), nullptr);  // no current step any more
  // Asking with another name or with null leaves the finished mark in place; the matching name
  // takes it, so the second matching call fails.
  EXPECT_FALSE(manager.Take_Finished("Gaps"));
  EXPECT_FALSE(manager.Take_Finished(nullptr));
  EXPECT_TRUE(manager.Take_Finished("WelcomePelloran"));
  EXPECT_FALSE(manager.Take_Finished("WelcomePelloran"));

  // Stop ends a step without finishing it.
  manager.Start("Gaps");
  manager.Stop();
  EXPECT_EQ(manager.Next_Line(), nullptr);
  EXPECT_FALSE(manager.Take_Finished("Gaps"));
}

TEST(TutorialManager, UnknownStepsAndAMissingFile) {
  TempFolder folder;
  {
    ReportCapture reports;
    TutorialManagerClass empty;
    EXPECT_TRUE(reports.Has("tutorialdef.ini file not found"));
    EXPECT_EQ(empty.Get_Step_Count(), 0);
  }
  folder.Write_Text("tutorialdef.ini", Definitions);
  TutorialManagerClass manager;
  manager.Start("WelcomePelloran");
  ReportCapture reports;
  // An unknown name also drops the running step: Next_Line gives null although neither line of
  // WelcomePelloran had been handed out.
  manager.Start("Nobody");
  EXPECT_TRUE(reports.Has("Tutorial step Nobody not found!"));
  EXPECT_EQ(manager.Next_Line(), nullptr);
  manager.Start(nullptr);
  EXPECT_EQ(manager.Next_Line(), nullptr);
}

TEST(TutorialManager, CompletionIsAFileInTheWorkingFolder) {
  TempFolder folder;
  WorkingFolder working(folder);
  TutorialManagerClass manager;
  EXPECT_FALSE(manager.Is_Completed());
  ASSERT_TRUE(manager.Mark_Completed());
  EXPECT_TRUE(manager.Is_Completed());
  const std::vector<uint8_t> bytes = folder.Read_Bytes("tutorial.dat");
  // The text has 31 characters and is stored with its closing zero, which makes 32 bytes.
  ASSERT_EQ(bytes.size(), 32u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end() - 1), "Introductory Tutorial Completed");
  EXPECT_EQ(bytes.back(), 0);
  ASSERT_TRUE(manager.Mark_Completed());  // replaces the file
  EXPECT_EQ(folder.Read_Bytes("tutorial.dat").size(), 32u);

  TutorialManagerClass::Set_Instance(&manager);
  EXPECT_EQ(TutorialManagerClass::Get_Instance(), &manager);
  // The manager is a local, so the shared pointer is cleared before it goes out of scope.
  TutorialManagerClass::Set_Instance(nullptr);
  EXPECT_EQ(TutorialManagerClass::Get_Instance(), nullptr);
}

}  // namespace
