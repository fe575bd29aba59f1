// Where the program's reports go: the readable line, the log with errors and warnings (debug lines only
// when asked for), repeats said once with their count, a grown log moved aside, at start and while
// reports keep coming, and the counts the report layer left out written before the log closes. The log
// under faults, each in a process of its own: a log that cannot be moved aside, a full disk, and two
// creators writing one log.

#include "Tools/Pelloran/program_reports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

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

// The faults below are met in child processes: the program's log belongs to its process, a second
// creator is a second process, and what a test mounts (a small disk, a read-only folder) stays in the
// child's own mount table and is gone with it.

constexpr long LOG_BOUND = 1L << 20;
constexpr int CHILD_WITHOUT_MOUNTS = 77;  // the child could not have a mount table of its own

bool Write_Small_File(const char* file, const std::string& text) {
  const int out = open(file, O_WRONLY | O_CLOEXEC);
  const bool written = out >= 0 && write(out, text.data(), text.size()) == ssize_t(text.size());
  if (out >= 0) close(out);
  return written;
}

// Gives the calling process a mount table of its own: root's own, or for another user one inside a user
// namespace of its own (where the system allows those), in which the user is root and keeps its files.
bool Own_Mount_Table() {
  if (geteuid() != 0) {
    const std::string user = std::to_string(geteuid()), group = std::to_string(getegid());
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !Write_Small_File("/proc/self/setgroups", "deny") ||
        !Write_Small_File("/proc/self/uid_map", "0 " + user + " 1") ||
        !Write_Small_File("/proc/self/gid_map", "0 " + group + " 1"))
      return false;
  } else if (unshare(CLONE_NEWNS) != 0) {
    return false;
  }
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A child process that runs the body with its standard error going to the file `said`; with own
// mounts it first takes a mount table of its own.
pid_t Start_Apart(const std::string& said, bool own_mounts, const std::function<void()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int error_output = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (error_output < 0 || dup2(error_output, STDERR_FILENO) < 0) _exit(2);
  if (own_mounts && !Own_Mount_Table()) _exit(CHILD_WITHOUT_MOUNTS);
  body();
  std::fflush(nullptr);
  _exit(0);
}

// The child's exit status, or 128 and the signal that ended it.
int Finish_Apart(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The program's warnings among what a child wrote to standard error (the log's lines come there too).
std::string Warnings(const std::string& said) {
  std::string warnings;
  for (size_t at = said.find("Pelloran: warning: "); at != std::string::npos; at = said.find("Pelloran: warning: ", at + 1))
    warnings += said.substr(at, said.find('\n', at) - at + 1);
  return warnings;
}

// Each test line is the writer's letter, its number, and padding to one length.
constexpr size_t LINE_TEXT = 100;
// In the log a line is "YYYY-MM-DD HH:MM:SS error: " and the text.
constexpr size_t LOG_LINE = 19 + 8 + LINE_TEXT + 1;

std::string Numbered_Line(char writer, int number) {
  char head[40];
  std::snprintf(head, sizeof(head), "writer %c line %06d ", writer, number);
  std::string text = head;
  text.resize(LINE_TEXT, 'p');
  return text;
}

// Hands numbered lines to the program's report callback itself: the report layer's bound on one place
// would otherwise thin out the many lines these tests write. `after_each` runs after every line.
void Write_Numbered_Lines(char writer, int count, const std::function<void(int)>& after_each = nullptr) {
  const DebugReportCallback program = Set_Debug_Report_Callback(nullptr);
  Set_Debug_Report_Callback(program);
  for (int n = 0; n < count; ++n) {
    program(DEBUG_REPORT_ERROR, Numbered_Line(writer, n).c_str());
    if (after_each) after_each(n);
  }
}

// What the logs (the one moved aside, then the current one) hold must be whole lines, and each writer's
// lines must run without a gap up to its last one: only the oldest lines may be missing, as the bound
// drops them.
::testing::AssertionResult Latest_Lines_Whole(const std::string& text, const std::map<char, int>& last_of) {
  if (!text.empty() && text.back() != '\n') return ::testing::AssertionFailure() << "the last line is cut";
  std::map<char, std::vector<int>> numbers;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at + 1);
    at = end + 1;
    const size_t writer = line.find("writer ");
    if (line.size() != LOG_LINE || writer == std::string::npos || writer + 7 >= line.size())
      return ::testing::AssertionFailure() << "a line that is not whole: " << line.substr(0, 80);
    const char who = line[writer + 7];
    const int number = std::atoi(line.c_str() + writer + 14);
    if (line.compare(line.size() - 1 - LINE_TEXT, LINE_TEXT, Numbered_Line(who, number)) != 0)
      return ::testing::AssertionFailure() << "a line that is not whole: " << line.substr(0, 80);
    numbers[who].push_back(number);
  }
  for (const auto& [who, last] : last_of) {
    const std::vector<int>& kept = numbers[who];
    if (kept.empty() || kept.back() != last)
      return ::testing::AssertionFailure() << "writer " << who << "'s last line " << last << " is not in the log; "
                                           << kept.size() << " of its lines are";
    for (size_t n = 1; n < kept.size(); ++n)
      if (kept[n] != kept[n - 1] + 1)
        return ::testing::AssertionFailure() << "writer " << who << "'s lines " << kept[n - 1] + 1 << " to "
                                             << kept[n] - 1 << " are lost";
  }
  return ::testing::AssertionSuccess();
}

// A log that cannot be moved aside, its old one's name taken by a folder or its folder made read-only
// after start: the log keeps its bound by beginning anew in its place, that is said once, and the
// program carries on with every line since whole.
TEST(ProgramReports, ALogThatCannotBeMovedAsideKeepsItsBoundAndSaysSoOnce) {
  const bool root = geteuid() == 0;
  const struct {
    const char* Fault;
    bool Folder_As_Old_Log;
    bool Read_Only;
  } cases[] = {{"the old log's name is a folder", true, false}, {"the folder is made read-only after start", false, true}};
  std::string skipped;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fault);
    TempFolder folder;
    const std::string state = folder.File("state");
    const std::string log = state + "/pelloran.log";
    std::filesystem::create_directories(state);
    if (c.Folder_As_Old_Log) folder.Write_Text("state/pelloran.log.1/kept", "kept");
    constexpr int LINES = 25000;  // about 3.2 MiB
    const pid_t child = Start_Apart(folder.File("said"), c.Read_Only && root, [&] {
      Start_Program_Reports(false, log);
      if (c.Read_Only) {
        // Root may write in any folder; a read-only mount of it binds root too.
        const bool made = root ? mount(state.c_str(), state.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                                     mount(nullptr, state.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0
                               : chmod(state.c_str(), 0555) == 0;
        if (!made) _exit(CHILD_WITHOUT_MOUNTS);
      }
      Write_Numbered_Lines('a', LINES);
      Stop_Program_Reports();
    });
    const int status = Finish_Apart(child);
    chmod(state.c_str(), 0755);
    if (status == CHILD_WITHOUT_MOUNTS) {
      skipped = std::string(c.Fault) + ": root can make a read-only folder only with mounts of its own";
      continue;
    }
    ASSERT_EQ(status, 0);
    const std::string warnings = Warnings(Read_Text_File(folder.File("said")));
    EXPECT_EQ(Count(warnings, "cannot be moved aside"), 1u) << warnings;
    EXPECT_LE(std::filesystem::file_size(log), std::uintmax_t(LOG_BOUND));
    EXPECT_TRUE(Latest_Lines_Whole(Read_Text_File(log), {{'a', LINES - 1}}));
    EXPECT_EQ(std::filesystem::exists(state + "/pelloran.log.1/kept"), c.Folder_As_Old_Log);
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// A disk of 1.2 MB holds the full log and part of the next: a line that does not fit moves the log
// aside, which frees the old one's room, so the newest lines are kept whole rather than dropped.
TEST(ProgramReports, OnAFullDiskTheLogMakesRoomForTheNewestLines) {
  TempFolder folder;
  const std::string disk = folder.File("disk");
  std::filesystem::create_directories(disk);
  std::filesystem::create_directories(folder.File("kept"));
  constexpr int LINES = 25000;
  const pid_t child = Start_Apart(folder.File("said"), true, [&] {
    if (mount("tess-log-disk", disk.c_str(), "tmpfs", 0, "size=1200k") != 0) _exit(CHILD_WITHOUT_MOUNTS);
    Start_Program_Reports(false, disk + "/pelloran.log");
    Write_Numbered_Lines('a', LINES);
    Stop_Program_Reports();
    // The disk goes with the child; what it held is kept for the test.
    for (const char* name : {"pelloran.log", "pelloran.log.1"})
      std::filesystem::copy_file(disk + "/" + name, folder.File("kept/") + name);
  });
  const int status = Finish_Apart(child);
  if (status == CHILD_WITHOUT_MOUNTS) GTEST_SKIP() << "a small disk of the test's own needs mounts of its own";
  ASSERT_EQ(status, 0);
  const std::string current = Read_Text_File(folder.File("kept/pelloran.log"));
  const std::string moved = Read_Text_File(folder.File("kept/pelloran.log.1"));
  EXPECT_TRUE(Latest_Lines_Whole(moved + current, {{'a', LINES - 1}}));
  EXPECT_LE(current.size(), size_t(LOG_BOUND));
  EXPECT_LE(moved.size(), size_t(LOG_BOUND));
  const std::string warnings = Warnings(Read_Text_File(folder.File("said")));
  EXPECT_EQ(Count(warnings, "could not be written to the log"), 1u) << warnings;
}

// Two creators on one log, one writing a line for every `Every` of the other's: the bound holds for the
// file, each moves aside only a full log, and each follows the log to its new file when the other has
// moved it aside, so that neither loses more than the bound drops.
TEST(ProgramReports, TwoCreatorsOnOneLogKeepOneBoundAndEveryRecentLine) {
  const struct {
    const char* Pair;
    int Every;
  } cases[] = {{"as busy as each other", 1}, {"a busy one and a quiet one", 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Pair);
    TempFolder folder;
    const std::string log = folder.File("pelloran.log");
    constexpr int BUSY = 20000;
    const int quiet_lines = BUSY / c.Every;
    int pace[2];
    ASSERT_EQ(pipe(pace), 0);
    const pid_t busy = Start_Apart(folder.File("said-a"), false, [&] {
      close(pace[0]);
      Start_Program_Reports(false, log);
      Write_Numbered_Lines('a', BUSY, [&](int n) {
        if (n % c.Every == c.Every - 1 && write(pace[1], "+", 1) != 1) _exit(3);
      });
      Stop_Program_Reports();
    });
    const pid_t quiet = Start_Apart(folder.File("said-b"), false, [&] {
      close(pace[1]);
      Start_Program_Reports(false, log);
      char mark;
      Write_Numbered_Lines('b', quiet_lines, [&](int) {
        if (read(pace[0], &mark, 1) != 1) _exit(3);
      });
      Stop_Program_Reports();
    });
    close(pace[0]);
    close(pace[1]);
    EXPECT_EQ(Finish_Apart(busy), 0);
    EXPECT_EQ(Finish_Apart(quiet), 0);
    const std::string current = Read_Text_File(log);
    const std::string moved = Read_Text_File(log + ".1");
    EXPECT_LE(current.size(), size_t(LOG_BOUND));
    EXPECT_LE(moved.size(), size_t(LOG_BOUND));
    EXPECT_GT(moved.size(), size_t(LOG_BOUND) - LOG_LINE) << "only a full log is moved aside";
    EXPECT_TRUE(Latest_Lines_Whole(moved + current, {{'a', BUSY - 1}, {'b', quiet_lines - 1}}));
  }
}

}  // namespace
