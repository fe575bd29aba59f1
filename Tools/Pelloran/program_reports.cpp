#include "Tools/Pelloran/program_reports.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "Qflib/cmdline.h"
#include "app/dbgmgr/debug_manager.h"
#include "platform/kernel/files.h"

namespace {

constexpr long LOG_LIMIT = 1L << 20;  // the log's bound: past it, the log is moved aside and begun anew

struct ReportSink {
  std::mutex Lock;
  int Log = -1;     // the log, open for appending
  int Folder = -1;  // the log's folder, locked while a line goes in (other creators may share the log)
  std::string LogPath;
  bool Debug = false;
  // Each way the log can fail is said once on standard error.
  bool SaidOpen = false;
  bool SaidMove = false;
  bool SaidWrite = false;
  bool SaidLock = false;
  // The last line written and how often it came again since.
  std::string Last;
  int LastType = -1;
  int Repeats = 0;
  bool EchoBefore = true;  // the debug manager's own echo, given back at the end
};

ReportSink& Sink() {
  static ReportSink sink;
  return sink;
}

const char* Kind_Name(int type) {
  switch (type) {
    case DEBUG_REPORT_ERROR: return "error";
    case DEBUG_REPORT_WARNING: return "warning";
    default: return "debug";
  }
}

void Say_Once(bool& said, const std::string& text) {
  if (said) return;
  said = true;
  std::fprintf(stderr, "Pelloran: warning: %s\n", text.c_str());
}

// Holds the lock on the log's folder that every creator writing this log takes while it looks at the
// log's size, moves it aside or adds a line, so that the bound holds for the file, whoever writes it.
// A lock that another process keeps for long (stopped while it held it) is waited for a second at most;
// the line then goes in without it.
class LogFolderLock {
 public:
  explicit LogFolderLock(ReportSink& sink) : Folder(sink.Folder) {
    if (Folder < 0) return;
    for (int attempt = 0; attempt < 1000; ++attempt) {
      if (::flock(Folder, LOCK_EX | LOCK_NB) == 0) {
        Held = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      ::usleep(1000);
    }
    Say_Once(sink.SaidLock, "the log " + sink.LogPath + " is held by another program; lines go in without waiting for it");
  }
  ~LogFolderLock() {
    if (Held) ::flock(Folder, LOCK_UN);
  }
  LogFolderLock(const LogFolderLock&) = delete;
  LogFolderLock& operator=(const LogFolderLock&) = delete;

 private:
  int Folder;
  bool Held = false;
};

void Close_Log(ReportSink& sink) {
  if (sink.Log >= 0) ::close(sink.Log);
  sink.Log = -1;
}

// Opens the log for appending, made when missing; the sink's lock and the folder's are held.
bool Open_Log(ReportSink& sink) {
  Close_Log(sink);
  sink.Log = ::open(sink.LogPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (sink.Log < 0) {
    Say_Once(sink.SaidOpen, "the log " + sink.LogPath + " cannot be written (" + std::strerror(errno) + ")");
    return false;
  }
  return true;
}

// The log as it is under its name now: another creator may have moved it aside since this one opened
// it, or the user removed it. -1 when it cannot be had.
long Current_Log_Size(ReportSink& sink) {
  struct stat named, opened;
  if (sink.Log >= 0 && (::stat(sink.LogPath.c_str(), &named) != 0 || ::fstat(sink.Log, &opened) != 0 ||
                        named.st_dev != opened.st_dev || named.st_ino != opened.st_ino))
    Close_Log(sink);
  if (sink.Log < 0 && !Open_Log(sink)) return -1;
  if (::fstat(sink.Log, &opened) != 0) return -1;
  return static_cast<long>(opened.st_size);
}

// Moves the log aside to "<log>.1" (replacing the one before) and begins a new one. When it cannot be
// moved (the old one's name taken by a folder, or the folder made read-only), the log begins anew in
// place: its bound holds, and its lines are the ones the next move would have dropped.
void Move_Log_Aside(ReportSink& sink) {
  const std::string moved = sink.LogPath + ".1";
  if (std::rename(sink.LogPath.c_str(), moved.c_str()) == 0) {
    Open_Log(sink);
    return;
  }
  Say_Once(sink.SaidMove, "the log " + sink.LogPath + " cannot be moved aside to " + moved + " (" +
                              std::strerror(errno) + "); it is begun anew in its place when full");
  if (::ftruncate(sink.Log, 0) != 0) Close_Log(sink);
}

// Adds the line whole at the log's end, or nothing: a write that comes up short (a full disk, a limit
// on the file's size) is taken back. errno tells why it failed.
bool Append_Line(int log, const std::string& text) {
  struct stat st;
  if (::fstat(log, &st) != 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(log, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const int cause = n < 0 ? errno : ENOSPC;
    if (done > 0 && ::ftruncate(log, st.st_size) != 0) {
      // The piece cannot be taken back; it is at least ended, so that the next line starts whole.
      const ssize_t ended = ::write(log, "\n", 1);
      static_cast<void>(ended);
    }
    errno = cause;
    return false;
  }
  return true;
}

// Writes one line to standard error and to the log; the sink's lock is held. A line that would take the
// log past its bound goes to a new log, the full one moved aside; so does a line that the log cannot
// take (its disk full, its size limited), when the log holds anything to move aside.
void Write_Line(ReportSink& sink, int type, const std::string& line) {
  std::fprintf(stderr, "Pelloran: %s: %s\n", Kind_Name(type), line.c_str());
  if (sink.LogPath.empty()) return;
  char when[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) != nullptr) std::strftime(when, sizeof(when), "%Y-%m-%d %H:%M:%S", &local);
  const std::string text = std::string(when) + " " + Kind_Name(type) + ": " + line + "\n";
  const LogFolderLock folder_lock(sink);
  const long size = Current_Log_Size(sink);
  if (size < 0) return;
  if (size > 0 && size + static_cast<long>(text.size()) > LOG_LIMIT) {
    Move_Log_Aside(sink);
    if (sink.Log < 0) return;
  }
  if (Append_Line(sink.Log, text)) return;
  Say_Once(sink.SaidWrite, "a line could not be written to the log " + sink.LogPath + " (" + std::strerror(errno) +
                               "); the log is moved aside to make room, and lines that still do not fit go "
                               "to standard error only");
  if (Current_Log_Size(sink) <= 0) return;
  Move_Log_Aside(sink);
  if (sink.Log >= 0) Append_Line(sink.Log, text);
}

void Flush_Repeats(ReportSink& sink) {
  if (sink.Repeats == 0) return;
  Write_Line(sink, sink.LastType, "(the line before came " + std::to_string(sink.Repeats) + " times more)");
  sink.Repeats = 0;
}

int Program_Report(int type, const char* text) {
  ReportSink& sink = Sink();
  std::lock_guard<std::mutex> lock(sink.Lock);
  if (type < DEBUG_REPORT_WARNING && !sink.Debug) return 0;
  const std::string line = Readable_Report(text);
  if (line == sink.Last && type == sink.LastType) {
    ++sink.Repeats;
    return 0;
  }
  Flush_Repeats(sink);
  sink.Last = line;
  sink.LastType = type;
  Write_Line(sink, type, line);
  return 0;
}

std::string State_Folder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return state;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && home[0] == '/' ? home : "/tmp") + "/.local/state";
}

}  // namespace

bool Debug_Output_Wanted() {
  const char* value = std::getenv("TESSIVAL_DEBUG");
  if (value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0) return true;
  return CommandLineClass().Find("-DEBUG") != nullptr;
}

std::string Default_Report_Log_Path() { return State_Folder() + "/tessival/pelloran.log"; }

std::string Readable_Report(const char* text) {
  std::string line = text != nullptr ? text : "";
  // The header ends with the source file's name and the line number; the message follows at once.
  for (const char* suffix : {".cpp ", ".h "}) {
    const size_t at = line.find(suffix);
    if (at == std::string::npos) continue;
    size_t end = at + std::strlen(suffix);
    const size_t digits = end;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
    if (end == digits) continue;
    line.insert(end, ": ");
    break;
  }
  // Reports without a category or kind start with blanks.
  const size_t first = line.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : line.substr(first);
}

DebugReportCallback Start_Program_Reports(bool debug, const std::string& log_path) {
  ReportSink& sink = Sink();
  {
    std::lock_guard<std::mutex> lock(sink.Lock);
    sink.Debug = debug;
    Close_Log(sink);
    if (sink.Folder >= 0) ::close(sink.Folder);
    sink.Folder = -1;
    sink.LogPath = log_path;
    sink.SaidOpen = sink.SaidMove = sink.SaidWrite = sink.SaidLock = false;
    if (!log_path.empty()) {
      const size_t slash = log_path.find_last_of('/');
      const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : log_path.substr(0, slash);
      if (slash != std::string::npos && slash > 0) plat::Create_Folders(folder);
      sink.Folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      // A log already past the bound is moved aside (the bound can change between versions).
      const LogFolderLock folder_lock(sink);
      if (Current_Log_Size(sink) >= LOG_LIMIT) Move_Log_Aside(sink);
    }
  }
  // A limit on the size of files (ulimit -f) would end the program at the first write past it; the
  // write fails instead, and the log is moved aside as when its disk is full.
  std::signal(SIGXFSZ, SIG_IGN);
  // The debug manager's own copy on standard error would say every debug line twice, or against the
  // user's wish: the lines come here as reports.
  const bool echo = Set_Debug_Output_Echo(false);
  {
    std::lock_guard<std::mutex> lock(sink.Lock);
    sink.EchoBefore = echo;
  }
  return Set_Debug_Report_Callback(&Program_Report);
}

void Stop_Program_Reports() {
  // What the reports' bound left out so far is said before the log closes.
  Debug_Report_Tell_Left_Out();
  ReportSink& sink = Sink();
  std::lock_guard<std::mutex> lock(sink.Lock);
  Flush_Repeats(sink);
  sink.Last.clear();
  sink.LastType = -1;
  Close_Log(sink);
  if (sink.Folder >= 0) ::close(sink.Folder);
  sink.Folder = -1;
  sink.LogPath.clear();
  Set_Debug_Output_Echo(sink.EchoBefore);
}
