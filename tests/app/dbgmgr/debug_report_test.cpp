#include "app/dbgmgr/debug_manager.h"

#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/dbgmgr/program_clock.h"
#include "app/dbgmgr/wnd_file.h"
#include "platform/kernel/files.h"
#include "platform/kernel/kernel.h"
#include "tests/support/report_places.h"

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

// ---- the bound on what one place reports ----

// A report of cordcon.cpp line 853 of the given type, its text naming the piece.
void Piece_Report(int type, int piece) {
  if (type == DEBUG_REPORT_ERROR) {
    Debug_Error("UDP", "warning", "cordcon.cpp", 853, "piece %d", piece);
  } else {
    Debug_Warn("UDP", "warning", "cordcon.cpp", 853, "piece %d", piece);
  }
}

// The reports a run makes, on the manual clock (which the bound reads while it runs).
class ReportBoundTest : public DebugReportTest {
 protected:
  void SetUp() override {
    plat::Set_Manual_Clock(true, 5000);
    DebugReportTest::SetUp();
  }
  void TearDown() override {
    DebugReportTest::TearDown();
    plat::Set_Manual_Clock(false);
  }
  static int Count_Of(const std::string& part) {
    int n = 0;
    for (const Report& r : Reports) n += r.text.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
  static std::string Left_Out_Note(const std::string& header, int count) {
    return header + "(" + std::to_string(count) + " more reports from here were left out: at most " +
           std::to_string(DEBUG_REPORT_SITE_LIMIT) + " go out in " +
           std::to_string(DEBUG_REPORT_SITE_INTERVAL_MS / 1000) + " s)";
  }
};

TEST_F(ReportBoundTest, RepeatsOfOnePlaceAreBoundedAndWhatWasLeftOutIsToldOnce) {
  // One place with a text that changes each time (as a peer's numbers do), and its neighbours: the same
  // line of another file and another line of the same file, which are places of their own.
  const int made = 3 * DEBUG_REPORT_SITE_LIMIT;
  for (int i = 0; i < made; ++i) {
    // The later ones are errors: the count is told with the highest type among what was left out.
    Piece_Report(i < made - 10 ? DEBUG_REPORT_WARNING : DEBUG_REPORT_ERROR, i);
    if (i % 50 == 0) {
      Debug_Warn("UDP", "warning", "cordmgr.cpp", 853, "other file %d", i);
      Debug_Warn("UDP", "warning", "cordcon.cpp", 854, "other line %d", i);
    }
  }
  EXPECT_EQ(Count_Of("cordcon.cpp 853"), DEBUG_REPORT_SITE_LIMIT);
  EXPECT_EQ(Count_Of("cordmgr.cpp 853"), made / 50);
  EXPECT_EQ(Count_Of("cordcon.cpp 854"), made / 50);
  EXPECT_EQ(Count_Of("left out"), 0) << "nothing is told before the interval is over";
  // The first ones went out whole, in order.
  EXPECT_EQ(Reports[0].text, "UDP warning cordcon.cpp 853piece 0");

  // Until the interval is over, the place stays bounded; then its next report tells what was left out.
  plat::Advance_Manual_Clock(DEBUG_REPORT_SITE_INTERVAL_MS - 1);
  Piece_Report(DEBUG_REPORT_WARNING, made);
  EXPECT_EQ(Count_Of("cordcon.cpp 853"), DEBUG_REPORT_SITE_LIMIT);
  plat::Advance_Manual_Clock(1);
  Reports.clear();
  Piece_Report(DEBUG_REPORT_WARNING, made + 1);
  ASSERT_EQ(Reports.size(), 2u);
  EXPECT_EQ(Reports[0].text, Left_Out_Note("UDP warning cordcon.cpp 853", made - DEBUG_REPORT_SITE_LIMIT + 1));
  EXPECT_EQ(Reports[0].type, DEBUG_REPORT_ERROR);
  EXPECT_EQ(Reports[1].text, "UDP warning cordcon.cpp 853piece " + std::to_string(made + 1));
  // A fresh interval: the place has its whole bound again, and the count was told once.
  for (int i = 1; i < DEBUG_REPORT_SITE_LIMIT; ++i)
    Piece_Report(DEBUG_REPORT_WARNING, i);
  plat::Advance_Manual_Clock(DEBUG_REPORT_SITE_INTERVAL_MS);
  Piece_Report(DEBUG_REPORT_WARNING, 0);
  EXPECT_EQ(Count_Of("cordcon.cpp 853"), DEBUG_REPORT_SITE_LIMIT + 2);
  EXPECT_EQ(Count_Of("left out"), 1);
}

TEST_F(ReportBoundTest, ACountLeftOutIsToldByAnyLaterReportWhenAskedAndWhenTheCallbackIsReplaced) {
  const auto flood = [](int count) {
    for (int i = 0; i < count; ++i) Debug_Say("UDP", "info", "cordmgr.cpp", 593, "Packet failed validation (%d)", i);
  };
  // The place falls silent once its interval is over: the next report of any place tells its count first.
  flood(DEBUG_REPORT_SITE_LIMIT + 7);
  plat::Advance_Manual_Clock(DEBUG_REPORT_SITE_INTERVAL_MS);
  Reports.clear();
  Debug_Warn("ini", "warning", "ini.cpp", 4, "bad line");
  ASSERT_EQ(Reports.size(), 2u);
  EXPECT_EQ(Reports[0].text, Left_Out_Note("UDP info cordmgr.cpp 593", 7));
  EXPECT_EQ(Reports[0].type, DEBUG_REPORT_INFO);
  EXPECT_EQ(Reports[1].text, "ini warning ini.cpp 4bad line");

  // Asked for (as a program does before it closes its reports), the count is told at once; the place
  // stays bounded until its interval is over.
  flood(DEBUG_REPORT_SITE_LIMIT + 3);
  Reports.clear();
  Debug_Report_Tell_Left_Out();
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_EQ(Reports[0].text, Left_Out_Note("UDP info cordmgr.cpp 593", 3));
  flood(2);
  EXPECT_EQ(Reports.size(), 1u);

  // A new callback: the count so far goes to the one it replaces, and the bound starts afresh.
  Reports.clear();
  std::vector<Report> told;
  static std::vector<Report>* other = nullptr;
  other = &told;
  const DebugReportCallback mine = Set_Debug_Report_Callback([](int type, const char* text) {
    other->push_back({type, text});
    return 0;
  });
  EXPECT_EQ(mine, &Capture);
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_EQ(Reports[0].text, Left_Out_Note("UDP info cordmgr.cpp 593", 2));
  flood(DEBUG_REPORT_SITE_LIMIT);
  EXPECT_EQ(told.size(), size_t(DEBUG_REPORT_SITE_LIMIT));
  Set_Debug_Report_Callback(&Capture);
}

// The debug output reports from its caller's place, a place of the caller's own file and line: each
// place that prints is bounded on its own, and no place's prints take the others' share.
TEST_F(ReportBoundTest, TheDebugOutputReportsFromEachCallersPlace) {
  const bool echo = Set_Debug_Output_Echo(false);
  // Each printer prints from one line of its own and gives that line; the timed sections print twice.
  struct Printer {
    const char* What;
    int (*Print)(int);
    int Reports;
  };
  const Printer printers[] = {
      {"Debug_Print", [](int) { Debug_Print("print"); return __LINE__; }, 1},
      {"Debug_Printf", [](int i) { Debug_Printf("printf %d", i); return __LINE__; }, 1},
      {"Debug_Output", [](int) { Debug_Output(DEBUG_REPORT_WARNING, "output"); return __LINE__; }, 1},
      {"timed section", [](int) { Debug_Begin_Timed_Section("a"); Debug_End_Timed_Section("done"); return __LINE__; }, 2},
  };
  std::vector<std::pair<std::string, const Printer*>> places;
  for (const Printer& printer : printers) {
    int line = 0;
    for (int i = 0; i < DEBUG_REPORT_SITE_LIMIT / printer.Reports; ++i) line = printer.Print(i);
    places.emplace_back("debug_report_test.cpp " + std::to_string(line), &printer);
  }
  Debug_Report_Tell_Left_Out();
  Set_Debug_Output_Echo(echo);
  std::vector<std::string> texts;
  for (const Report& r : Reports) texts.push_back(r.text);
  const auto tally = reportplaces::Tally_Places(texts);
  EXPECT_EQ(tally.size(), places.size());
  for (const auto& [place, printer] : places) {
    SCOPED_TRACE(printer->What);
    ASSERT_EQ(tally.count(place), 1u) << place << " is named";
    EXPECT_EQ(tally.at(place).Handed, DEBUG_REPORT_SITE_LIMIT);
    EXPECT_EQ(tally.at(place).LeftOut, 0);
  }
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], "  " + places[0].first + "print") << "an empty category and kind, then the caller's place";
}

TEST_F(ReportBoundTest, ManyPlacesReportingAtOnceAllGetThrough) {
  // More places than a run of the program is likely to see in one interval, in a handful of files.
  const char* const files[] = {"a.cpp", "b.cpp", "cordcon.cpp", "a_longer_name_of_a_source_file_that_fills_its_room.cpp"};
  for (int round = 0; round < 2; ++round)
    for (const char* file : files)
      for (int line = 1; line <= 150; ++line) Debug_Error("x", "y", file, line, "once");
  EXPECT_EQ(Reports.size(), 2u * 4u * 150u);
  EXPECT_EQ(Count_Of("left out"), 0);
}

TEST_F(ReportBoundTest, ReportsFromManyThreadsAtOnePlaceAreBoundedAndCountedThread) {
  static std::mutex lock;
  static std::vector<Report> seen;
  seen.clear();
  const DebugReportCallback before = Set_Debug_Report_Callback([](int type, const char* text) {
    std::lock_guard<std::mutex> hold(lock);
    seen.push_back({type, text});
    return 0;
  });
  constexpr int THREADS = 6;
  constexpr int EACH = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < EACH; ++i) {
        Debug_Warn("UDP", "warning", "cordcon.cpp", 1004, "thread %d piece %d", t, i);
        Debug_Warn("UDP", "warning", "thread_own.cpp", t + 1, "piece %d", i);
      }
    });
  for (std::thread& thread : threads) thread.join();
  Debug_Report_Tell_Left_Out();
  Set_Debug_Report_Callback(before);
  std::vector<std::string> texts;
  for (const Report& r : seen) texts.push_back(r.text);
  const auto places = reportplaces::Tally_Places(texts);
  ASSERT_EQ(places.size(), size_t(1 + THREADS));
  int handed = 0, told = 0;
  for (const auto& [place, t] : places) {
    EXPECT_EQ(t.Handed, DEBUG_REPORT_SITE_LIMIT) << place;
    EXPECT_EQ(t.Handed + t.LeftOut, place == "cordcon.cpp 1004" ? THREADS * EACH : EACH) << place;
    handed += t.Handed;
    told += t.LeftOut;
  }
  int notes = 0;
  for (const std::string& text : texts) notes += reportplaces::Left_Out_Count(text) > 0 ? 1 : 0;
  EXPECT_EQ(notes, 1 + THREADS) << "each place's count is told once";
  EXPECT_EQ(handed + told, 2 * THREADS * EACH) << "every report was handed on or counted";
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
