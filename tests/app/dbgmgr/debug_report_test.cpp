#include "app/dbgmgr/debug_manager.h"

#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/dbgmgr/program_clock.h"
#include "app/dbgmgr/wnd_file.h"
#include "platform/kernel/files.h"
#include "platform/kernel/kernel.h"

namespace {

struct Report {
  int type;
  std::string text;
};
std::vector<Report> Reports;
int Return_Value = 0;

int Capture(int type, const char* text) {
  Reports.push_back({type, text});
  return Return_Value;
}

class DebugReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reports.clear();
    Return_Value = 0;
    Previous = Set_Debug_Report_Callback(&Capture);
  }
  void TearDown() override { Set_Debug_Report_Callback(Previous); }
  DebugReportCallback Previous = nullptr;
};

TEST(DebugReportNoCallback, FormatsNothingAndReturnsZero) {
  const DebugReportCallback old = Set_Debug_Report_Callback(nullptr);
  EXPECT_EQ(Debug_Error("cat", "kind", "file", 1, "%s", "x"), 0);
  Set_Debug_Report_Callback(old);
}

TEST_F(DebugReportTest, HeaderIsFollowedAtOnceByTheMessage) {
  Return_Value = 7;
  EXPECT_EQ(Debug_Say("net", "info", "conn.cpp", 12, "value=%d", 5), 7);
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_EQ(Reports[0].type, DEBUG_REPORT_INFO);
  EXPECT_EQ(Reports[0].text, "net info conn.cpp 12value=5");
}

TEST_F(DebugReportTest, AssertAndFailIfReportOnlyWhenTheConditionFails) {
  int drag = 0;
  FAIL_IF(!drag);
  const int line = __LINE__ - 1;
  G_ASSERT(drag == 0);  // holds: no report
  FAIL_IF(drag != 0);   // false: no report
  G_ASSERT(drag == 1);
  const int line2 = __LINE__ - 1;
  ASSERT_EQ(Reports.size(), 2u);
  EXPECT_EQ(Reports[0].type, DEBUG_REPORT_ERROR);
  EXPECT_EQ(Reports[0].text, " FAIL_IF debug_report_test.cpp " + std::to_string(line) + "ERROR: !drag");
  EXPECT_EQ(Reports[1].text,
            " G_ASSERT debug_report_test.cpp " + std::to_string(line2) + "ASSERTION FAILED: drag == 1");
}

TEST_F(DebugReportTest, ReportIfReportsOnceAndGivesTheConditionBack) {
  int evaluations = 0;
  int limit = 3;
  const auto over = [&](int count) {
    ++evaluations;
    return count > limit;
  };
  EXPECT_FALSE(REPORT_IF(over(2)));  // false: no report
  EXPECT_EQ(evaluations, 1);
  EXPECT_TRUE(Reports.empty());

  EXPECT_TRUE(REPORT_IF(over(5)));
  const int line = __LINE__ - 1;
  EXPECT_EQ(evaluations, 2);
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_EQ(Reports[0].type, DEBUG_REPORT_ERROR);
  EXPECT_EQ(Reports[0].text, " FAIL_IF debug_report_test.cpp " + std::to_string(line) + "ERROR: over(5)");

  // Any value that converts to bool; the text is the condition as written.
  const char* name = nullptr;
  if (REPORT_IF(!name)) limit = 0;
  EXPECT_EQ(limit, 0);
  ASSERT_EQ(Reports.size(), 2u);
  EXPECT_NE(Reports[1].text.find("ERROR: !name"), std::string::npos);
}

TEST_F(DebugReportTest, ModuleWarningsCarryTheirCategory) {
  DEBUG_WARN("chunk", "chunk 0x%X refused", 0x42u);
  const int line = __LINE__ - 1;
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_EQ(Reports[0].type, DEBUG_REPORT_WARNING);
  EXPECT_EQ(Reports[0].text, "chunk warning debug_report_test.cpp " + std::to_string(line) + "chunk 0x42 refused");
}

TEST_F(DebugReportTest, LongMessagesAreCutToTheReportSize) {
  const std::string long_text(5000, 'x');
  Debug_Warn("c", "k", "f", 3, "%s", long_text.c_str());
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_EQ(Reports[0].type, DEBUG_REPORT_WARNING);
  EXPECT_EQ(Reports[0].text.size(), static_cast<size_t>(DEBUG_REPORT_MAX));
  EXPECT_EQ(Reports[0].text.substr(0, 7), "c k f 3");

  // A header that does not fit is reported cut, without the message.
  Reports.clear();
  Debug_Warn(long_text.c_str(), "k", "f", 3, "%s", "message");
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_EQ(Reports[0].text, long_text.substr(0, DEBUG_REPORT_MAX));
}

TEST_F(DebugReportTest, LevelAndChannelAreIgnored) {
  Debug_Say_Level("a", "b", "c", 4, 3, 9, "m%d", 1);
  Debug_Say("a", "b", "c", 4, "m%d", 1);
  ASSERT_EQ(Reports.size(), 2u);
  EXPECT_EQ(Reports[0].text, Reports[1].text);
  EXPECT_EQ(Reports[0].type, Reports[1].type);
}

TEST_F(DebugReportTest, PrintfCutsAt255Characters) {
  const std::string text(300, 'y');
  EXPECT_EQ(Debug_Printf("%s", text.c_str()), 0);
  ASSERT_EQ(Reports.size(), 1u);
  const std::string& r = Reports[0].text;
  EXPECT_EQ(r.substr(r.size() - 255), text.substr(0, 255));
  EXPECT_NE(r[r.size() - 256], 'y');
}

TEST_F(DebugReportTest, NestedTimedSectionsEndInnermostFirst) {
  plat::Set_Manual_Clock(true, 1000);
  Reset_Program_Clock();
  Get_Program_Time_Ms();
  Debug_Begin_Timed_Section("outer");
  plat::Advance_Manual_Clock(10);
  Debug_Begin_Timed_Section("inner");
  plat::Advance_Manual_Clock(5);
  Debug_End_Timed_Section("done");
  plat::Advance_Manual_Clock(20);
  Debug_End_Timed_Section("finished");
  plat::Set_Manual_Clock(false);
  ASSERT_EQ(Reports.size(), 4u);
  EXPECT_NE(Reports[0].text.find("outer... "), std::string::npos);
  EXPECT_NE(Reports[1].text.find("inner... "), std::string::npos);
  EXPECT_NE(Reports[2].text.find("done [done inner] (5 ms)"), std::string::npos);
  EXPECT_NE(Reports[3].text.find("finished [done outer] (35 ms)"), std::string::npos);
  EXPECT_EQ(Debug_Timed_Section_Depth(), 0);

  Reports.clear();
  Debug_End_Timed_Section("nothing open");  // reported, not fatal
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_NE(Reports[0].text.find("G_ASSERT"), std::string::npos);
}

TEST(ProgramClock, StartsAtZeroAndWrapsCleanly) {
  plat::Set_Manual_Clock(true, 4294967000u);
  Reset_Program_Clock();
  EXPECT_EQ(Get_Program_Time_Ms(), 0u);
  plat::Advance_Manual_Clock(250);
  EXPECT_EQ(Get_Program_Time_Ms(), 250u);
  plat::Advance_Manual_Clock(346);  // the system clock wrapped to 300
  EXPECT_EQ(plat::timeGetTime(), 300u);
  EXPECT_EQ(Get_Program_Time_Ms(), 596u);
  plat::Set_Manual_Clock(false);
}

TEST_F(DebugReportTest, WndFileReportsMisuse) {
  const std::string path = ::testing::TempDir() + "wnd_file_test_" + std::to_string(::getpid()) + ".bin";
  {
    WndFileClass f;
    ASSERT_TRUE(f.Open(path.c_str(), true));
    const char data[32] = {1, 2, 3};
    EXPECT_EQ(f.Write(data, sizeof(data)), 32u);
    EXPECT_TRUE(f.Close());
    EXPECT_TRUE(Reports.empty());

    EXPECT_EQ(f.Write(data, sizeof(data)), 0u);
    EXPECT_FALSE(Reports.empty());

    Reports.clear();
    EXPECT_FALSE(f.Close());
    ASSERT_EQ(Reports.size(), 3u);
    EXPECT_NE(Reports[0].text.find("Currently_Open == true"), std::string::npos);
    EXPECT_NE(Reports[1].text.find("File_Stream_Ptr != NULL"), std::string::npos);
    EXPECT_NE(Reports[2].text.find("ASSERTION FAILED: false"), std::string::npos);
  }
  WndFileClass g;
  EXPECT_FALSE(g.Open("/nonexistent-dir/x/y.bin", true));
  EXPECT_FALSE(g.Is_Open());
  const std::string long_name(300, 'a');
  EXPECT_FALSE(g.Open(long_name.c_str(), true));
  std::remove(path.c_str());
}

TEST_F(DebugReportTest, WndFileFindsNamesAsTheProgramWritesThem) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(::testing::TempDir()) / "WndFileNames";
  fs::remove_all(folder);
  fs::create_directories(folder / "Data");
  { std::ofstream(folder / "Data" / "Tutorial.DAT", std::ios::binary) << "old"; }
  plat::Forget_Folder_Cache();

  // Backslashes and another case reach the file that is there, for writing and for reading.
  const std::string name = folder.string() + "\\data\\tutorial.dat";
  WndFileClass f;
  ASSERT_TRUE(f.Open(name.c_str(), true));
  EXPECT_EQ(f.Write("new!", 4), 4u);
  EXPECT_TRUE(f.Close());
  WndFileClass g;
  ASSERT_TRUE(g.Open((folder.string() + "/DATA/TUTORIAL.dat").c_str(), false));
  EXPECT_TRUE(g.Close());
  EXPECT_TRUE(Reports.empty());

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder / "Data")) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Tutorial.DAT"});
  std::ifstream in(folder / "Data" / "Tutorial.DAT", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new!");
  fs::remove_all(folder);
}

}  // namespace
