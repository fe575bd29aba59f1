/*
 * Checks how a personality is read from an INI file and how a manager numbers and serves such
 * files. Each test writes its files into a TempFolder first, then loads them by relative path or
 * lets a new manager find them. The manager counts the files when it is built, but reads one only
 * when its number is first asked for, and keeps the result.
 */
#include "app/shared/personality.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace {

// The gaps matter: there is no MOOD-1 and no BANIM-4. The animation numbers 300 and -4 lie outside
// 0 to 255 to exercise both limits.
const char* const FullPersonality =
    "[HEADER]\n"
    "Label=Calm Pilot\n"
    "Desc=Keeps still and speaks slowly\n"
    "Gender=Yes\n"
    "FidgetDelay=30\n"
    "SpeechDelay=4\n"
    "[MOOD-0]\n"
    "MoodName=Normal\n"
    "MoodNumber=0\n"
    "[MOOD-2]\n"
    "MoodName=Angry\n"
    "MoodNumber=2\n"
    "[BANIM-0]\n"
    "Tag=talk1\n"
    "AnimNumber=12\n"
    "[BANIM-1]\n"
    "Tag=BREATHE1\n"
    "AnimNumber=300\n"
    "[BANIM-2]\n"
    "Tag=bored\n"
    "AnimNumber=-4\n"
    "[BANIM-3]\n"
    "Tag=Breathe2\n"
    "AnimNumber=7\n"
    "[BANIM-5]\n"
    "Tag=never_read\n"
    "AnimNumber=1\n";

TEST(Personality, ReadsHeaderMoodsAndAnimations) {
  TempFolder folder;
  folder.Write_Text("personalities/Personality00.ini", FullPersonality);
  PersonalityClass p;
  ASSERT_TRUE(p.Load("personalities\\Personality00.ini"));
  // The name is the file name without its folder and extension.
  EXPECT_STREQ(p.Get_Name(), "Personality00");
  EXPECT_STREQ(p.Get_Label(), "Calm Pilot");
  EXPECT_STREQ(p.Get_Desc(), "Keeps still and speaks slowly");
  EXPECT_EQ(p.Get_Gender(), 1);
  EXPECT_EQ(p.Get_Fidget_Delay(), 30);
  EXPECT_EQ(p.Get_Speech_Delay(), 4);
  EXPECT_EQ(p.Get_Blink_Delay(), 60);  // default
  // The file gives two moods, yet four are counted, since moods left out still take a place. A gap
  // does not end the reading of moods as it does for animations.
  EXPECT_EQ(p.Get_Mood_Count(), 4);
  EXPECT_EQ(p.Find_Mood("ANGRY"), 2);
  EXPECT_EQ(p.Find_Mood("normal"), 0);
  EXPECT_EQ(p.Find_Mood("Happy"), -1);

  // Sections 0 to 3; section 5 is past the gap.
  ASSERT_EQ(p.Get_Anim_Count(), 4);
  const PersonalityAnim* breathe = p.Find_Anim("breathe1");
  ASSERT_NE(breathe, nullptr);
  EXPECT_EQ(breathe->AnimNumber, 255);  // 300 is held at 255
  EXPECT_EQ(p.Find_Anim("BORED")->AnimNumber, 0);
  EXPECT_EQ(p.Find_Anim("Talk1")->AnimNumber, 12);
  EXPECT_EQ(p.Find_Anim("breathe2")->AnimNumber, 7);
  EXPECT_EQ(p.Find_Anim("never_read"), nullptr);
  // A tag must match whole: this one is only the start of two tags that exist.
  EXPECT_EQ(p.Find_Anim("breathe"), nullptr);
  EXPECT_EQ(p.Find_Anim(""), nullptr);
  // Sorted by tag without regard to case.
  EXPECT_EQ(p.Get_Anims()[0].Tag, "bored");
  EXPECT_EQ(p.Get_Anims()[1].Tag, "BREATHE1");
  EXPECT_EQ(p.Get_Anims()[3].Tag, "talk1");
}

TEST(Personality, FileWithoutAnimationsOrMissing) {
  TempFolder folder;
  // Animations are read from section 0 upwards, so with BANIM-0 absent the reading ends before the
  // orphan.
  folder.Write_Text("plain.ini", "[HEADER]\nLabel=Plain\n[BANIM-1]\nTag=orphan\n");
  PersonalityClass p;
  ASSERT_TRUE(p.Load("plain.ini"));
  EXPECT_EQ(p.Get_Anim_Count(), 0);
  EXPECT_EQ(p.Find_Anim("orphan"), nullptr);
  // Values the file does not give keep their defaults.
  EXPECT_EQ(p.Get_Fidget_Delay(), 45);
  EXPECT_EQ(p.Get_Speech_Delay(), 3);
  EXPECT_EQ(p.Get_Gender(), 0);
  EXPECT_EQ(p.Find_Mood(""), 0);  // the moods not given are empty names of number 0

  PersonalityClass missing;
  EXPECT_FALSE(missing.Load("no_such_file.ini"));
  EXPECT_FALSE(missing.Load(nullptr));
}

// The speech delay is multiplied by shape counts: a file's value outside 0..MAX_SPEECH_DELAY is held
// at the nearer end, with a report (found by fuzzing: 2000000000 overflowed the talk animation's pick).
TEST(Personality, SpeechDelayIsHeldInRange) {
  struct Case {
    const char* value;
    int delay;
    bool reported;
  };
  for (const Case& c : {Case{"2000000000", PersonalityClass::MAX_SPEECH_DELAY, true}, Case{"-7", 0, true},
                        Case{"10000", 10000, false}, Case{"0", 0, false}}) {
    // The folder and the capture are new for each case, so a report from one value cannot count
    // for the next.
    TempFolder folder;
    folder.Write_Text("p.ini", std::string("[HEADER]\nSpeechDelay=") + c.value + "\n");
    ReportCapture reports;
    PersonalityClass p;
    ASSERT_TRUE(p.Load("p.ini"));
    EXPECT_EQ(p.Get_Speech_Delay(), c.delay) << c.value;
    EXPECT_EQ(reports.Contains("speech delay"), c.reported) << c.value;
  }
}

TEST(PersonalityManager, NumbersAreContiguousFromZero) {
  TempFolder folder;
  // Number 03 is left out, so the count ends at 3 and file 04 is not reached.
  for (const char* n : {"00", "01", "02", "04"})
    folder.Write_Text(std::string("personalities/Personality") + n + ".ini",
                      std::string("[HEADER]\nLabel=P") + n + "\n");
  PersonalityManagerClass manager;
  EXPECT_EQ(PersonalityManagerClass::Get_Instance(), &manager);
  ASSERT_EQ(manager.Get_Count(), 3);
  // The stored path is lower case with backslashes, though the file was written as
  // Personality01.ini.
  EXPECT_EQ(manager.Get_File(1)->Path, "personalities\\personality01.ini");
  EXPECT_EQ(manager.Get_File(1)->BaseName, "personality01");
  EXPECT_EQ(manager.Get_File(1)->Personality, nullptr);  // not read yet

  PersonalityClass* p2 = manager.Get_Personality(2);
  ASSERT_NE(p2, nullptr);
  EXPECT_STREQ(p2->Get_Label(), "P02");
  EXPECT_EQ(manager.Get_Personality(2), p2);  // kept
  // A number outside the count gives null; the fallback to number 0 below is only for a counted
  // file that cannot be read.
  EXPECT_EQ(manager.Get_Personality(3), nullptr);
  EXPECT_EQ(manager.Get_Personality(-1), nullptr);

  // A file gone since start-up: number 0 stands in.
  std::filesystem::remove(folder.File("personalities/Personality01.ini"));
  // Without this the lookup could still go by a folder listing from before the removal. Number 1
  // has not been read yet, so the request has to go to the disk.
  plat::Forget_Folder_Cache();
  PersonalityClass* p1 = manager.Get_Personality(1);
  ASSERT_NE(p1, nullptr);
  EXPECT_STREQ(p1->Get_Label(), "P00");

  // The analyser is there.
  int visemes[8];
  EXPECT_EQ(manager.Text_To_Visemes("three", visemes, 8), 3);
}

TEST(PersonalityManager, NoFilesNoPersonalities) {
  TempFolder folder;
  {
    PersonalityManagerClass manager;
    EXPECT_EQ(manager.Get_Count(), 0);
    // With no files there is no number 0 to fall back on either.
    EXPECT_EQ(manager.Get_Personality(0), nullptr);
  }
  // The manager was destroyed at the end of the block and must no longer be the instance.
  EXPECT_EQ(PersonalityManagerClass::Get_Instance(), nullptr);
}

TEST(PersonalityManager, FileExistsLooksOnDisk) {
  TempFolder folder;
  folder.Write_Text("here.dat", "x");
  EXPECT_TRUE(PersonalityManagerClass::File_Exists(folder.File("here.dat").c_str()));
  EXPECT_TRUE(PersonalityManagerClass::File_Exists(folder.File("HERE.DAT").c_str()));
  EXPECT_FALSE(PersonalityManagerClass::File_Exists(folder.File("gone.dat").c_str()));
  EXPECT_FALSE(PersonalityManagerClass::File_Exists(folder.Get_Path().c_str()));  // a folder
  EXPECT_FALSE(PersonalityManagerClass::File_Exists(nullptr));
}

}  // namespace
