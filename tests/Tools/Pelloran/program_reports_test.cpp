// Where the program's reports go: the readable line, the log with errors and warnings (debug lines only
// when asked for), repeats said once with their count, a grown log moved aside, at start and while
// reports keep coming, and the counts the report layer left out written before the log closes; the log
// only in the user's own state folder. The log under faults, each in a process of its own: a log that
// cannot be moved aside, a full disk and a limit on file sizes, two creators writing one log, a link, a
// FIFO, a device or another user's file in the log's place, and a creator stopped while it holds the log.

#include "Tools/Pelloran/program_reports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
  // The folders made for the log are the user's alone.
  for (const char* made : {"state", "state/tessival"}) {
    struct stat st;
    ASSERT_EQ(stat(folder.File(made).c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
  }
}

// Puts environment variables back as they were, however the test ends.
class SavedEnvironment {
 public:
  explicit SavedEnvironment(std::vector<std::string> names) {
    for (std::string& name : names) {
      const char* value = std::getenv(name.c_str());
      Saved.push_back({std::move(name), value != nullptr, value != nullptr ? value : ""});
    }
  }
  ~SavedEnvironment() {
    for (const Variable& v : Saved) {
      if (v.Set) setenv(v.Name.c_str(), v.Value.c_str(), 1);
      else unsetenv(v.Name.c_str());
    }
  }
  SavedEnvironment(const SavedEnvironment&) = delete;
  SavedEnvironment& operator=(const SavedEnvironment&) = delete;

 private:
  struct Variable {
    std::string Name;
    bool Set;
    std::string Value;
  };
  std::vector<Variable> Saved;
};

// The log is in the user's own state folder: $XDG_STATE_HOME, else the home's, the home taken from $HOME
// or, without it, from the password database; never in a folder that other users share.
TEST(ProgramReports, TheLogLivesInTheUsersOwnStateFolder) {
  const SavedEnvironment saved({"XDG_STATE_HOME", "HOME"});
  const passwd* entry = getpwuid(geteuid());
  const std::string own_home = entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/'
                                   ? std::string(entry->pw_dir) + "/.local/state/tessival/pelloran.log"
                                   : std::string();
  const struct {
    const char* State;  // nullptr: not set
    const char* Home;
    std::string Log;
  } cases[] = {
      {"/x/state", "/h", "/x/state/tessival/pelloran.log"},
      {"state", "/h", "/h/.local/state/tessival/pelloran.log"},
      {nullptr, "/h", "/h/.local/state/tessival/pelloran.log"},
      {nullptr, nullptr, own_home},
      {"", "h", own_home},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("XDG_STATE_HOME=") + (c.State != nullptr ? c.State : "(unset)") +
                 " HOME=" + (c.Home != nullptr ? c.Home : "(unset)"));
    if (c.State != nullptr) setenv("XDG_STATE_HOME", c.State, 1);
    else unsetenv("XDG_STATE_HOME");
    if (c.Home != nullptr) setenv("HOME", c.Home, 1);
    else unsetenv("HOME");
    EXPECT_EQ(Default_Report_Log_Path(), c.Log);
    EXPECT_NE(Default_Report_Log_Path().rfind("/tmp/", 0), 0u);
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
// creator is a second process, and what a test mounts (a small disk) stays in the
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

// Each test line is the writer's letter, its number, and padding to one length. In the log a line is
// "YYYY-MM-DD HH:MM:SS error: " and the text: 101 bytes, which divides neither a disk's pages nor the
// limits below, so that a write that does not fit comes up short.
constexpr size_t LINE_TEXT = 73;
constexpr size_t LOG_LINE = 19 + 8 + LINE_TEXT + 1;
static_assert(4096 % LOG_LINE != 0 && LOG_BOUND % LOG_LINE != 0);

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
    const pid_t child = Start_Apart(folder.File("said"), false, [&] {
      Start_Program_Reports(false, log);
      if (c.Read_Only) {
        // Root may write in any folder: it gives up that power first.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct none[2] = {};
        const bool made = chmod(state.c_str(), 0555) == 0 && (!root || syscall(SYS_capset, &header, none) == 0);
        if (!made) _exit(CHILD_WITHOUT_MOUNTS);
      }
      Write_Numbered_Lines('a', LINES);
      Stop_Program_Reports();
    });
    const int status = Finish_Apart(child);
    chmod(state.c_str(), 0755);
    if (status == CHILD_WITHOUT_MOUNTS) {
      skipped = std::string(c.Fault) + ": the folder could not be made read-only";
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
// aside, which frees the old one's room, so the newest lines are kept whole rather than dropped. A limit
// on the size of files below the log's bound (ulimit -f) moves the log aside when it is met. The line
// that met either is taken back: the logs hold whole lines only.
TEST(ProgramReports, OnAFullDiskOrAtAFileSizeLimitTheLogMakesRoomForTheNewestLines) {
  // Standard error's file, whose lines are shorter than the log's, meets the limit only after the log.
  constexpr rlim_t SIZE_LIMIT = 200 * 1024;
  const struct {
    const char* Fault;
    bool Small_Disk;
    size_t Largest;  // the most either log can hold
  } cases[] = {{"a full disk", true, size_t(LOG_BOUND)}, {"a limit on file sizes", false, size_t(SIZE_LIMIT)}};
  std::string skipped;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fault);
    TempFolder folder;
    const std::string disk = folder.File("disk");
    std::filesystem::create_directories(disk);
    std::filesystem::create_directories(folder.File("kept"));
    constexpr int LINES = 25000;
    const pid_t child = Start_Apart(folder.File("said"), c.Small_Disk, [&] {
      if (c.Small_Disk && mount("tess-log-disk", disk.c_str(), "tmpfs", 0, "size=1200k") != 0)
        _exit(CHILD_WITHOUT_MOUNTS);
      const rlimit limit{SIZE_LIMIT, SIZE_LIMIT};
      if (!c.Small_Disk && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
      Start_Program_Reports(false, disk + "/pelloran.log");
      Write_Numbered_Lines('a', LINES);
      Stop_Program_Reports();
      // A small disk goes with the child; what it held is kept for the test.
      for (const char* name : {"pelloran.log", "pelloran.log.1"})
        std::filesystem::copy_file(disk + "/" + name, folder.File("kept/") + name);
    });
    const int status = Finish_Apart(child);
    if (status == CHILD_WITHOUT_MOUNTS) {
      skipped = "a small disk of the test's own needs mounts of its own";
      continue;
    }
    ASSERT_EQ(status, 0);
    const std::string current = Read_Text_File(folder.File("kept/pelloran.log"));
    const std::string moved = Read_Text_File(folder.File("kept/pelloran.log.1"));
    EXPECT_TRUE(Latest_Lines_Whole(moved + current, {{'a', LINES - 1}}));
    EXPECT_LE(current.size(), c.Largest);
    EXPECT_LE(moved.size(), c.Largest);
    const std::string warnings = Warnings(Read_Text_File(folder.File("said")));
    EXPECT_EQ(Count(warnings, "could not be written to the log"), 1u) << warnings;
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// A pipe whose ends are closed however the test ends.
struct LogTestPipe {
  int End[2] = {-1, -1};
  LogTestPipe() {
    if (pipe(End) != 0) End[0] = End[1] = -1;
  }
  ~LogTestPipe() {
    for (int end : End)
      if (end >= 0) close(end);
  }
  LogTestPipe(const LogTestPipe&) = delete;
  LogTestPipe& operator=(const LogTestPipe&) = delete;
};

// Two creators on one log, one writing a line for every `Every` of the other's: the bound holds for the
// file, each moves aside only a full log, and each follows the log to its new file when the other has
// moved it aside, so that neither loses more than the bound drops. The busy one keeps at most a few of
// the quiet one's turns ahead, however the machine shares its time between them: the latest lines of
// both are then the log's latest.
TEST(ProgramReports, TwoCreatorsOnOneLogKeepOneBoundAndEveryRecentLine) {
  const struct {
    const char* Pair;
    int Every;
  } cases[] = {{"as busy as each other", 1}, {"a busy one and a quiet one", 20}};
  constexpr int AHEAD = 100;  // turns the busy one may be ahead of the quiet one
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Pair);
    TempFolder folder;
    const std::string log = folder.File("pelloran.log");
    constexpr int BUSY = 20000;
    const int quiet_lines = BUSY / c.Every;
    LogTestPipe pace, back;
    ASSERT_GE(pace.End[0], 0);
    ASSERT_GE(back.End[0], 0);
    const pid_t busy = Start_Apart(folder.File("said-a"), false, [&] {
      close(pace.End[0]);
      close(back.End[1]);
      Start_Program_Reports(false, log);
      Write_Numbered_Lines('a', BUSY, [&](int n) {
        if (n % c.Every != c.Every - 1) return;
        char mark;
        if (write(pace.End[1], "+", 1) != 1 || (n / c.Every >= AHEAD && read(back.End[0], &mark, 1) != 1)) _exit(3);
      });
      Stop_Program_Reports();
    });
    const pid_t quiet = Start_Apart(folder.File("said-b"), false, [&] {
      close(pace.End[1]);
      close(back.End[0]);
      Start_Program_Reports(false, log);
      char mark;
      Write_Numbered_Lines('b', quiet_lines, [&](int) {
        if (read(pace.End[0], &mark, 1) != 1 || write(back.End[1], "+", 1) != 1) _exit(3);
      });
      Stop_Program_Reports();
    });
    // Only the children hold the pipes' ends, but for the quiet one's marks back, which may outlast the busy one.
    for (int* end : {&pace.End[0], &pace.End[1], &back.End[1]}) {
      close(*end);
      *end = -1;
    }
    EXPECT_EQ(Finish_Apart(busy), 0);
    EXPECT_EQ(Finish_Apart(quiet), 0);
    const std::string current = Read_Text_File(log);
    const std::string moved = Read_Text_File(log + ".1");
    EXPECT_LE(current.size(), size_t(LOG_BOUND));
    EXPECT_LE(moved.size(), size_t(LOG_BOUND));
    EXPECT_GT(moved.size(), size_t(LOG_BOUND) - LOG_LINE) << "only a full log is moved aside";
    EXPECT_TRUE(Latest_Lines_Whole(moved + current, {{'a', BUSY - 1}, {'b', quiet_lines - 1}}))
        << Warnings(Read_Text_File(folder.File("said-a"))) << Warnings(Read_Text_File(folder.File("said-b")));
  }
}

// A child process that is ended (killed if need be) and reaped however the test ends.
class LogTestChild {
 public:
  explicit LogTestChild(pid_t pid) : Pid(pid) {}
  ~LogTestChild() {
    if (Pid <= 0) return;
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
  }
  LogTestChild(const LogTestChild&) = delete;
  LogTestChild& operator=(const LogTestChild&) = delete;

  // True once the child has stopped itself.
  bool Stopped() {
    int status = 0;
    return Pid > 0 && waitpid(Pid, &status, WUNTRACED) == Pid && WIFSTOPPED(status);
  }
  void Resume() { kill(Pid, SIGCONT); }
  // The child's exit status, or 128 and the signal that ended it; HUNG when it had not ended within the
  // time given (a creator that blocks for ever), and it is killed.
  static constexpr int HUNG = -2;
  int Finish(int seconds = 120) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(Pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end) usleep(2000);
    if (done == 0) return HUNG;  // the destructor kills it
    Pid = -1;
    if (done < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t Pid;
};

// Waits for a child's mark on a pipe; false when none came within the time given.
bool Mark_Came(int from, int seconds) {
  pollfd wait_for{from, POLLIN, 0};
  char mark;
  return poll(&wait_for, 1, seconds * 1000) == 1 && read(from, &mark, 1) == 1;
}

// A user id that the password database does not know (another user's, to the program).
uid_t Unknown_User() {
  uid_t user = 61000;
  while (getpwuid(user) != nullptr) ++user;
  return user;
}

// A user whose home the environment does not give and the password database does not know has no log:
// that is said once, and the reports go to standard error; no folder that other users share takes it.
TEST(ProgramReports, AUserWithoutAStateFolderHasNoLogAndIsToldSoOnce) {
  TempFolder folder;
  const uid_t stranger = Unknown_User();
  constexpr int NOT_A_STRANGER = 78;
  LogTestChild child(Start_Apart(folder.File("said"), false, [&] {
    // Root becomes the stranger; another user is the stranger inside a user namespace of its own.
    const std::string map = std::to_string(stranger) + " " + std::to_string(geteuid()) + " 1";
    const bool became = geteuid() == 0 ? setresgid(stranger, stranger, stranger) == 0 &&
                                             setresuid(stranger, stranger, stranger) == 0
                                       : unshare(CLONE_NEWUSER) == 0 &&
                                             Write_Small_File("/proc/self/uid_map", map);
    if (!became || geteuid() != stranger) _exit(CHILD_WITHOUT_MOUNTS);
    unsetenv("HOME");
    unsetenv("XDG_STATE_HOME");
    const std::string log = Default_Report_Log_Path();
    if (!log.empty()) {
      std::fprintf(stderr, "the log went to %s\n", log.c_str());
      _exit(NOT_A_STRANGER);
    }
    Start_Program_Reports(false, log);
    for (int n = 0; n < 3; ++n) Debug_Error("ini", "error", "ini.cpp", 4, "bad line %d", n);
    Stop_Program_Reports();
  }));
  const int status = child.Finish();
  if (status == CHILD_WITHOUT_MOUNTS) GTEST_SKIP() << "the test cannot be a user the password database does not know";
  const std::string said = Read_Text_File(folder.File("said"));
  ASSERT_EQ(status, 0) << said;
  EXPECT_EQ(Count(Warnings(said), "there is no log"), 1u) << said;
  EXPECT_EQ(Count(said, "Pelloran: error: ini error ini.cpp 4: bad line "), 3u) << said;
}

// What the log's place may hold instead of the user's own log, put there before the creator starts or
// while it runs; beside it lies the victim, a file of 1.5 MB that the log's bound would empty, and the
// old log's name is taken by a folder, so that the log cannot be moved aside either.
struct LogStandIn {
  const char* Fault;
  const char* Said;  // how the program names it
  bool Needs_Root;
  bool Reader;  // a FIFO that has a reader
  std::function<bool(const std::string& at, const std::string& victim, uid_t stranger)> Place;
};

// The log's place holds a link, a FIFO, a device or another user's file: the program opens nothing
// through a link and waits for no FIFO, writes, moves and empties nothing but the user's own log, says
// once what it met, and the lines go to standard error only.
TEST(ProgramReports, ALinkAFifoADeviceOrAnotherUsersFileInTheLogsPlaceIsLeftAlone) {
  const bool root = geteuid() == 0;
  const std::vector<LogStandIn> stand_ins = {
      {"a symbolic link", "a symbolic link", false, false,
       [](const std::string& at, const std::string& victim, uid_t) {
         return symlink(victim.c_str(), at.c_str()) == 0;
       }},
      {"a hard link", "a file with 2 names (hard links)", false, false,
       [](const std::string& at, const std::string& victim, uid_t) { return link(victim.c_str(), at.c_str()) == 0; }},
      {"a FIFO", "a FIFO", false, false,
       [](const std::string& at, const std::string&, uid_t) { return mkfifo(at.c_str(), 0600) == 0; }},
      {"a FIFO with a reader", "a FIFO", false, true,
       [](const std::string& at, const std::string&, uid_t) { return mkfifo(at.c_str(), 0600) == 0; }},
      {"a device", "a device", true, false,
       [](const std::string& at, const std::string&, uid_t) {
         return mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
       }},
      {"another user's file", "another user's file", true, false,
       [](const std::string& at, const std::string& victim, uid_t stranger) {
         std::error_code failed;
         return std::filesystem::copy_file(victim, at, failed) && chown(at.c_str(), stranger, stranger) == 0;
       }},
  };
  const uid_t stranger = Unknown_User();
  std::string victim_text(1500000, 'v');
  victim_text += "the victim's end\n";
  std::string skipped;
  for (const LogStandIn& stand_in : stand_ins) {
    for (const bool while_running : {false, true}) {
      SCOPED_TRACE(std::string(stand_in.Fault) + (while_running ? ", put in while the creator runs" : ", at start"));
      if (stand_in.Needs_Root && !root) {
        skipped = std::string(stand_in.Fault) + " needs root to be made";
        continue;
      }
      TempFolder folder;
      const std::string state = folder.File("state");
      const std::string log = state + "/pelloran.log";
      std::filesystem::create_directories(state + "/pelloran.log.1");
      folder.Write_Text("victim", victim_text);
      const std::string victim = folder.File("victim");
      ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
      const std::string placed = while_running ? state + "/incoming" : log;
      ASSERT_TRUE(stand_in.Place(placed, victim, stranger));
      struct stat before;
      ASSERT_EQ(lstat(placed.c_str(), &before), 0);
      const int reader = stand_in.Reader ? open(placed.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
      ASSERT_EQ(reader >= 0, stand_in.Reader);
      LogTestChild child(Start_Apart(folder.File("said"), false, [&] {
        Start_Program_Reports(false, log);
        if (while_running) {
          Write_Numbered_Lines('a', 3);
          if (rename(placed.c_str(), log.c_str()) != 0) _exit(2);
        }
        Write_Numbered_Lines('b', 20);
        Stop_Program_Reports();
      }));
      const int status = child.Finish(60);
      std::string came_through;
      if (reader >= 0) {
        char buffer[4096];
        for (ssize_t n; (n = read(reader, buffer, sizeof(buffer))) > 0;) came_through.append(buffer, size_t(n));
        close(reader);
      }
      const std::string said = Read_Text_File(folder.File("said"));
      if (status == LogTestChild::HUNG) {
        ADD_FAILURE() << "the creator blocked";
        continue;
      }
      ASSERT_EQ(status, 0) << said;
      const std::string warnings = Warnings(said);
      EXPECT_EQ(Count(warnings, "not a plain file of the user's own"), 1u) << warnings;
      const std::string named = std::string(" is ") + stand_in.Said + ", not a plain file";
      EXPECT_NE(warnings.find(named), std::string::npos) << warnings;
      EXPECT_EQ(Count(said, "Pelloran: error: writer b line "), 20u);
      EXPECT_EQ(came_through, "") << "lines went into the FIFO";
      // What lies in the log's place is as it was, and so are the victim and its owner.
      struct stat after;
      ASSERT_EQ(lstat(log.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_uid, before.st_uid);
      EXPECT_EQ(after.st_size, before.st_size);
      struct stat victim_after;
      ASSERT_EQ(stat(victim.c_str(), &victim_after), 0);
      EXPECT_EQ(victim_after.st_uid, geteuid());
      EXPECT_EQ(victim_after.st_mode & 07777, 0600u);
      EXPECT_TRUE(Read_Text_File(victim) == victim_text) << "the victim now holds " << victim_after.st_size << " bytes";
      if (S_ISREG(before.st_mode)) {
        EXPECT_TRUE(Read_Text_File(log) == victim_text) << "the file in the log's place was written";
      }
    }
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// A holder of the log's folder lock: a creator's stand-in that takes the lock and stops itself inside
// its locked section; resumed, it does what a creator that had measured a full log would do next (with
// `move_aside`: moves the log aside) and lets go.
pid_t Start_Stopped_Holder(const TempFolder& folder, const std::string& state, bool move_aside) {
  return Start_Apart(folder.File("said-holder"), false, [&] {
    const int locked = open(state.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (locked < 0 || flock(locked, LOCK_EX) != 0) _exit(2);
    if (move_aside) {
      struct stat st;
      if (stat((state + "/pelloran.log").c_str(), &st) != 0 || st.st_size + long(LOG_LINE) <= LOG_BOUND) _exit(3);
    }
    raise(SIGSTOP);
    if (move_aside && rename((state + "/pelloran.log").c_str(), (state + "/pelloran.log.1").c_str()) != 0) _exit(4);
  });
}

// The program's own lines (not a writer's) taken out of a log's text.
std::string Writers_Lines(const std::string& text) {
  std::string kept;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size() - 1);
    const std::string line = text.substr(at, end - at + 1);
    if (line.find("writer ") != std::string::npos) kept += line;
    at = end + 1;
  }
  return kept;
}

// A creator stopped while it holds the log's lock costs another creator one short wait, not one on every
// line: the lines meanwhile go to standard error only, said once with what happens, and how many is said
// when the lock is had again (in the log too) or at the end. None goes into the log without the lock.
TEST(ProgramReports, ACreatorStoppedWhileItHoldsTheLogCostsOneShortWait) {
  constexpr int HELD = 200;  // lines written while the holder is stopped: a second each would be minutes
  const struct {
    const char* When;
    bool Resumed;  // the holder is resumed before the other's end
    int After;     // lines the other writes after that
  } cases[] = {{"the holder resumed before the other ends", true, 5},
               {"the holder stopped still at the end", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.When);
    TempFolder folder;
    const std::string state = folder.File("state");
    const std::string log = state + "/pelloran.log";
    std::filesystem::create_directories(state);
    LogTestChild holder(Start_Stopped_Holder(folder, state, false));
    ASSERT_TRUE(holder.Stopped());
    LogTestPipe ready, go;
    LogTestChild writer(Start_Apart(folder.File("said"), false, [&] {
      Start_Program_Reports(false, log);
      Write_Numbered_Lines('b', HELD + c.After, [&](int n) {
        if (n != HELD - 1) return;
        char mark;
        if (write(ready.End[1], "+", 1) != 1 || (c.Resumed && read(go.End[0], &mark, 1) != 1)) _exit(3);
      });
      Stop_Program_Reports();
    }));
    ASSERT_TRUE(Mark_Came(ready.End[0], 60)) << "the lines waited for the stopped holder";
    if (c.Resumed) {
      holder.Resume();
      ASSERT_EQ(holder.Finish(), 0);
      ASSERT_EQ(write(go.End[1], "+", 1), 1);
    }
    ASSERT_EQ(writer.Finish(), 0);
    const std::string said = Read_Text_File(folder.File("said"));
    const std::string warnings = Warnings(said);
    EXPECT_EQ(Count(warnings, "is held by another program"), 1u) << warnings;
    EXPECT_NE(warnings.find("lines go to standard error only"), std::string::npos) << warnings;
    const std::string told = std::to_string(HELD) + " lines went to standard error only, not to the log";
    EXPECT_EQ(Count(warnings, told), 1u) << warnings;
    EXPECT_EQ(Count(said, "Pelloran: error: writer b line "), size_t(HELD + c.After));
    const std::string text = std::filesystem::exists(log) ? Read_Text_File(log) : std::string();
    EXPECT_EQ(Count(text, "warning: " + told), c.Resumed ? 1u : 0u) << text;
    EXPECT_EQ(Count(text, "writer b line "), size_t(c.After)) << text;
    if (c.After > 0) {
      EXPECT_TRUE(Latest_Lines_Whole(Writers_Lines(text), {{'b', HELD + c.After - 1}}));
    }
  }
}

// A creator stopped after it measured the log full, just before it moves it aside: the other creator
// writes no line into the log meanwhile, so that, resumed, the holder moves aside the full log it
// measured, and nothing is lost beyond what the bound drops.
TEST(ProgramReports, ACreatorStoppedBeforeItsMoveAsideLosesNoLineBeyondTheBound) {
  TempFolder folder;
  const std::string state = folder.File("state");
  const std::string log = state + "/pelloran.log";
  std::filesystem::create_directories(state);
  constexpr int FULL = int(LOG_BOUND / long(LOG_LINE));  // one line more takes the log past its bound
  LogTestChild filler(Start_Apart(folder.File("said-filler"), false, [&] {
    Start_Program_Reports(false, log);
    Write_Numbered_Lines('a', FULL);
    Stop_Program_Reports();
  }));
  ASSERT_EQ(filler.Finish(), 0);
  ASSERT_EQ(std::filesystem::file_size(log), std::uintmax_t(FULL) * LOG_LINE);
  LogTestChild holder(Start_Stopped_Holder(folder, state, true));
  ASSERT_TRUE(holder.Stopped());
  constexpr int HELD = 2000, AFTER = 5;
  LogTestPipe ready, go;
  LogTestChild writer(Start_Apart(folder.File("said"), false, [&] {
    Start_Program_Reports(false, log);
    Write_Numbered_Lines('b', HELD + AFTER, [&](int n) {
      char mark;
      if (n == HELD - 1 && (write(ready.End[1], "+", 1) != 1 || read(go.End[0], &mark, 1) != 1)) _exit(3);
    });
    Stop_Program_Reports();
  }));
  ASSERT_TRUE(Mark_Came(ready.End[0], 120)) << "the lines waited for the stopped holder";
  holder.Resume();
  ASSERT_EQ(holder.Finish(), 0);
  ASSERT_EQ(write(go.End[1], "+", 1), 1);
  ASSERT_EQ(writer.Finish(), 0);
  const std::string moved = Read_Text_File(log + ".1");
  const std::string current = Read_Text_File(log);
  EXPECT_EQ(moved.size(), size_t(FULL) * LOG_LINE) << "the full log is the one moved aside";
  EXPECT_TRUE(Latest_Lines_Whole(Writers_Lines(moved + current), {{'a', FULL - 1}, {'b', HELD + AFTER - 1}}));
  EXPECT_EQ(Count(moved, "writer a line "), size_t(FULL));
  EXPECT_EQ(Count(current, "warning: " + std::to_string(HELD) + " lines went to standard error only"), 1u);
  EXPECT_EQ(Count(current, "writer b line "), size_t(AFTER));
}

}  // namespace
