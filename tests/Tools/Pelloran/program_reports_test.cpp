// Where the program's reports go: the readable line, the log with errors and warnings (debug lines only
// when asked for), repeats said once with their count, a grown log moved aside, at start and while
// reports keep coming, and the counts the report layer left out written before the log closes.

#include "Tools/Pelloran/program_reports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/kernel/kernel.h"
#include "tests/support/temp_folder.h"

namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(ProgramReports, HeaderAndMessageAreKeptApart) {
  const struct {
    const char* Report;
    const char* Line;
  } cases[] = {
      {"sound warning footsteps.cpp 54footsteps.ini: 1 sections", "sound warning footsteps.cpp 54: footsteps.ini: 1 sections"},
      {"  debug_manager.cpp 32LoginTask: accepting focus.", "debug_manager.cpp 32: LoginTask: accepting focus."},
      {" FAIL_IF charview.h 7ERROR: !View", "FAIL_IF charview.h 7: ERROR: !View"},
      {"Character Files  character_file.cpp 90 5 files", "Character Files  character_file.cpp 90:  5 files"},
      {"a report without a source", "a report without a source"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Readable_Report(c.Report), c.Line) << c.Report;
}

TEST(ProgramReports, TheLogHoldsErrorsAndWarningsAndDebugLinesOnlyWhenAsked) {
  TempFolder folder;
  // The log's folders do not exist yet.
  const std::string log = folder.File("state/tessival/pelloran.log");
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug);
    std::filesystem::remove(log);
    const DebugReportCallback before = Start_Program_Reports(debug, log);
    Debug_Say("net", "info", "conn.cpp", 12, "connected");
    for (int n = 0; n < 3; ++n) Debug_Warn("sound", "warning", "sound_system.cpp", 9, "no device");
    Debug_Error("ini", "error", "ini.cpp", 4, "bad line %d", 7);
    Stop_Program_Reports();
    Set_Debug_Report_Callback(before);
    const std::string text = Read_Text_File(log);
    EXPECT_EQ(Count(text, "warning: sound warning sound_system.cpp 9: no device\n"), 1u) << text;
    EXPECT_EQ(Count(text, "warning: (the line before came 2 times more)\n"), 1u) << text;
    EXPECT_EQ(Count(text, "error: ini error ini.cpp 4: bad line 7\n"), 1u) << text;
    EXPECT_EQ(Count(text, "debug: net info conn.cpp 12: connected\n"), debug ? 1u : 0u) << text;
  }
}

TEST(ProgramReports, AGrownLogIsMovedAsideAtStart) {
  TempFolder folder;
  const std::string log = folder.File("pelloran.log");
  folder.Write_Text("pelloran.log", std::string(size_t(1) << 20, 'x') + "end of the old log\n");
  const DebugReportCallback before = Start_Program_Reports(false, log);
  Debug_Error("ini", "error", "ini.cpp", 4, "fresh");
  Stop_Program_Reports();
  Set_Debug_Report_Callback(before);
  EXPECT_NE(Read_Text_File(log + ".1").find("end of the old log"), std::string::npos);
  const std::string text = Read_Text_File(log);
  EXPECT_NE(text.find("fresh"), std::string::npos);
  EXPECT_EQ(text.find("end of the old log"), std::string::npos);
}

// Long reports from fifty places, each place once an interval of the report layer's bound (so the layer
// hands every one on): the log never holds more than 1 MiB, the full one is moved aside whole, and the
// latest report is always in the log.
TEST(ProgramReports, TheLogStaysWithinItsBoundWhileReportsKeepComing) {
  TempFolder folder;
  const std::string log = folder.File("pelloran.log");
  constexpr std::uintmax_t LIMIT = std::uintmax_t(1) << 20;
  plat::Set_Manual_Clock(true, 1000);
  const DebugReportCallback before = Start_Program_Reports(false, log);
  const std::string long_text(1900, 'r');
  constexpr int PLACES = 50;
  constexpr int REPORTS = 1200;  // about 2.3 MiB of lines
  std::uintmax_t largest = 0;
  bool latest_in_log = true;
  // The lines go to standard error as well; not to the test's output.
  std::fflush(stderr);
  const int error_output = dup(STDERR_FILENO);
  const int nowhere = open("/dev/null", O_WRONLY);
  dup2(nowhere, STDERR_FILENO);
  for (int i = 0; i < REPORTS; ++i) {
    if (i > 0 && i % PLACES == 0) plat::Advance_Manual_Clock(DEBUG_REPORT_SITE_INTERVAL_MS);
    Debug_Error("load", "error", "big_loader.cpp", 1 + i % PLACES, "%s %d", long_text.c_str(), i);
    largest = std::max(largest, std::filesystem::file_size(log));
    if (i % 97 == 0) {
      const std::string text = Read_Text_File(log);
      const std::string end = " " + std::to_string(i) + "\n";
      latest_in_log = latest_in_log && text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }
  }
  Stop_Program_Reports();
  Set_Debug_Report_Callback(before);
  plat::Set_Manual_Clock(false);
  std::fflush(stderr);
  dup2(error_output, STDERR_FILENO);
  close(error_output);
  close(nowhere);
  EXPECT_LE(largest, LIMIT);
  EXPECT_TRUE(latest_in_log);
  const std::string current = Read_Text_File(log);
  const std::string moved = Read_Text_File(log + ".1");
  EXPECT_LE(moved.size(), LIMIT);
  EXPECT_GT(moved.size(), LIMIT - 4096) << "the moved log was full";
  // Both begin with a whole line (its date) and end with one.
  for (const std::string* text : {&current, &moved}) {
    ASSERT_FALSE(text->empty());
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text->front())));
    EXPECT_EQ(text->back(), '\n');
  }
  EXPECT_NE(current.find(" " + std::to_string(REPORTS - 1) + "\n"), std::string::npos);
}

TEST(ProgramReports, WhatTheReportLayerLeftOutIsWrittenBeforeTheLogCloses) {
  TempFolder folder;
  const std::string log = folder.File("pelloran.log");
  plat::Set_Manual_Clock(true, 1000);
  const DebugReportCallback before = Start_Program_Reports(false, log);
  for (int i = 0; i < DEBUG_REPORT_SITE_LIMIT + 5; ++i) Debug_Warn("UDP", "warning", "cordcon.cpp", 1083, "piece %d", i);
  Stop_Program_Reports();
  Set_Debug_Report_Callback(before);
  plat::Set_Manual_Clock(false);
  const std::string text = Read_Text_File(log);
  EXPECT_EQ(Count(text, "warning: UDP warning cordcon.cpp 1083: piece "), size_t(DEBUG_REPORT_SITE_LIMIT)) << text;
  EXPECT_EQ(Count(text, "warning: UDP warning cordcon.cpp 1083: (5 more reports from here were left out"), 1u) << text;
}

}  // namespace
