// Where the program's reports go: the readable line, the log with errors and warnings (debug lines only
// when asked for), repeats said once with their count, a grown log moved aside.

#include "Tools/Pelloran/program_reports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

}  // namespace
