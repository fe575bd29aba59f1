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
#include <vector>

#include "Qflib/cmdline.h"
#include "app/dbgmgr/debug_manager.h"
#include "platform/kernel/files.h"

namespace {

constexpr long LOG_LIMIT = 1L << 20;  // the log's bound: past it, the log is moved aside and begun anew
constexpr int LOCK_WAIT_TRIES = 1000;  // a lock held that long (a millisecond a try) is held by a stopped holder

struct ReportSink {
  std::mutex Lock;
  int Log = -1;     // the log, open for appending
  int Folder = -1;  // the log's folder, locked while a line goes in (other creators may share the log)
  std::string LogPath;
  std::string LogName;  // the log's and the old log's names in its folder
  std::string OldName;
  bool Debug = false;
  // Each way the log can fail is said once on standard error.
  bool SaidOpen = false;
  bool SaidRefused = false;
  bool SaidMove = false;
  bool SaidWrite = false;
  bool SaidLock = false;
  // The folder's lock was waited for in vain: later lines only try it, and those that cannot have it go to
  // standard error only, counted, until it is had again.
  bool LockHeldElsewhere = false;
  long LinesNotLogged = 0;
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

void Say_Warning(const std::string& text) { std::fprintf(stderr, "Pelloran: warning: %s\n", text.c_str()); }

void Say_Once(bool& said, const std::string& text) {
  if (said) return;
  said = true;
  Say_Warning(text);
}

// Holds the lock on the log's folder that every creator writing this log takes while it looks at the
// log's size, moves it aside or adds a line, so that the bound holds for the file, whoever writes it.
// A lock that another process keeps for long (stopped or hung while it held it) is waited for once, a
// second at most; after that each line only tries it, until it is had again. Without the lock nothing
// goes into the log.
class LogFolderLock {
 public:
  explicit LogFolderLock(ReportSink& sink) : Folder(sink.Folder) {
    if (Folder < 0) return;
    const int tries = sink.LockHeldElsewhere ? 1 : LOCK_WAIT_TRIES;
    for (int attempt = 0; attempt < tries;) {
      if (::flock(Folder, LOCK_EX | LOCK_NB) == 0) {
        Held = true;
        sink.LockHeldElsewhere = false;
        return;
      }
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) break;
      if (++attempt < tries) ::usleep(1000);
    }
    sink.LockHeldElsewhere = true;
    Say_Once(sink.SaidLock, "the log " + sink.LogPath +
                                " is held by another program that does not let go of it (stopped?); until it "
                                "does, lines go to standard error only, and how many is said then");
  }
  ~LogFolderLock() {
    if (Held) ::flock(Folder, LOCK_UN);
  }
  LogFolderLock(const LogFolderLock&) = delete;
  LogFolderLock& operator=(const LogFolderLock&) = delete;

  bool Is_Held() const { return Held; }

 private:
  int Folder;
  bool Held = false;
};

void Close_Log(ReportSink& sink) {
  if (sink.Log >= 0) ::close(sink.Log);
  sink.Log = -1;
}

// Only a plain file of the user's own with no other name is written, moved aside or emptied: never what
// a link points at, a FIFO or a device, nor another user's file.
bool Is_Own_Plain_File(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid();
}

std::string What_It_Is(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (!S_ISREG(st.st_mode)) return "not a plain file";
  if (st.st_uid != ::geteuid()) return "another user's file";
  return "a file with " + std::to_string(st.st_nlink) + " names (hard links)";
}

void Refuse_Log(ReportSink& sink, const std::string& what) {
  Say_Once(sink.SaidRefused, "the log " + sink.LogPath + " is " + what +
                                 ", not a plain file of the user's own; it is left alone, and lines go to "
                                 "standard error only");
}

// Opens the log for appending, made when missing; the sink's lock and the folder's are held. Whatever
// lies under the log's name is looked at first, and the file opened is looked at again: opening follows
// no link and waits for no reader.
bool Open_Log(ReportSink& sink) {
  Close_Log(sink);
  if (sink.Folder < 0) return false;
  struct stat st;
  if (::fstatat(sink.Folder, sink.LogName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !Is_Own_Plain_File(st)) {
    Refuse_Log(sink, What_It_Is(st));
    return false;
  }
  const int log = ::openat(sink.Folder, sink.LogName.c_str(),
                           O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
  if (log < 0) {
    // Something was put in the log's place since it was looked at: a link or a FIFO without a reader.
    if (errno == ELOOP) Refuse_Log(sink, "a symbolic link");
    else if (errno == ENXIO) Refuse_Log(sink, "a FIFO");
    else Say_Once(sink.SaidOpen, "the log " + sink.LogPath + " cannot be written (" + std::strerror(errno) + ")");
    return false;
  }
  if (::fstat(log, &st) != 0) {
    Say_Once(sink.SaidOpen, "the log " + sink.LogPath + " cannot be written (" + std::strerror(errno) + ")");
    ::close(log);
    return false;
  }
  if (!Is_Own_Plain_File(st)) {
    ::close(log);
    Refuse_Log(sink, What_It_Is(st));
    return false;
  }
  sink.Log = log;
  return true;
}

// True while the open log is still a plain file of the user's own with one name, and that name is the
// log's: what may be moved aside or emptied.
bool Log_Is_Still_Under_Its_Name(const ReportSink& sink) {
  struct stat named, opened;
  return sink.Log >= 0 && ::fstat(sink.Log, &opened) == 0 && Is_Own_Plain_File(opened) &&
         ::fstatat(sink.Folder, sink.LogName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// The log as it is under its name now: another creator may have moved it aside since this one opened
// it, or the user removed it or put something else in its place. -1 when it cannot be had.
long Current_Log_Size(ReportSink& sink) {
  if (sink.Log >= 0 && !Log_Is_Still_Under_Its_Name(sink)) Close_Log(sink);
  if (sink.Log < 0 && !Open_Log(sink)) return -1;
  struct stat opened;
  if (::fstat(sink.Log, &opened) != 0) return -1;
  return static_cast<long>(opened.st_size);
}

// Moves the log aside to "<log>.1" (replacing the one before) and begins a new one. When it cannot be
// moved (the old one's name taken by a folder, or the folder made read-only), the log begins anew in
// place: its bound holds, and its lines are the ones the next move would have dropped. Only the file
// that was checked is moved or emptied; anything else in the log's place is not touched.
void Move_Log_Aside(ReportSink& sink) {
  if (!Log_Is_Still_Under_Its_Name(sink)) {
    Open_Log(sink);
    return;
  }
  if (::renameat(sink.Folder, sink.LogName.c_str(), sink.Folder, sink.OldName.c_str()) == 0) {
    Open_Log(sink);
    return;
  }
  Say_Once(sink.SaidMove, "the log " + sink.LogPath + " cannot be moved aside to " + sink.LogPath + ".1 (" +
                              std::strerror(errno) + "); it is begun anew in its place when full");
  if (!Log_Is_Still_Under_Its_Name(sink) || ::ftruncate(sink.Log, 0) != 0) Close_Log(sink);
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

// The log's line: the local date and time, the kind, the report.
std::string Log_Line(int type, const std::string& line) {
  char when[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) != nullptr) std::strftime(when, sizeof(when), "%Y-%m-%d %H:%M:%S", &local);
  return std::string(when) + " " + Kind_Name(type) + ": " + line + "\n";
}

// Adds a line to the log; the sink's lock and the folder's are held. A line that would take the log past
// its bound goes to a new log, the full one moved aside; so does a line that the log cannot take (its
// disk full, its size limited), when the log holds anything to move aside.
void Put_In_Log(ReportSink& sink, const std::string& text) {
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

// How many lines went to standard error only while another program held the log, said once the lock is
// had again (on standard error and in the log) or at the end (on standard error only).
std::string Lines_Not_Logged(const ReportSink& sink) {
  return std::to_string(sink.LinesNotLogged) + (sink.LinesNotLogged == 1 ? " line" : " lines") +
         " went to standard error only, not to the log " + sink.LogPath + ", while another program held it";
}

// Writes one line to standard error and to the log; the sink's lock is held. A line that cannot have
// the folder's lock goes to standard error only: written without it, it could move aside a log that
// the holder is about to move aside itself.
void Write_Line(ReportSink& sink, int type, const std::string& line) {
  std::fprintf(stderr, "Pelloran: %s: %s\n", Kind_Name(type), line.c_str());
  if (sink.LogPath.empty() || sink.Folder < 0) return;
  const std::string text = Log_Line(type, line);
  const LogFolderLock folder_lock(sink);
  if (!folder_lock.Is_Held()) {
    ++sink.LinesNotLogged;
    return;
  }
  if (sink.LinesNotLogged > 0) {
    const std::string told = Lines_Not_Logged(sink);
    sink.LinesNotLogged = 0;
    Say_Warning(told);
    Put_In_Log(sink, Log_Line(DEBUG_REPORT_WARNING, told));
  }
  Put_In_Log(sink, text);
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

// Makes the log's folder and those above it that are missing, each the user's alone.
void Make_Own_Folders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = slash == std::string::npos ? folder : folder.substr(0, slash);
    if (!part.empty()) ::mkdir(part.c_str(), 0700);
    if (slash == std::string::npos) break;
  }
}

}  // namespace

bool Debug_Output_Wanted() {
  const char* value = std::getenv("TESSIVAL_DEBUG");
  if (value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0) return true;
  return CommandLineClass().Find("-DEBUG") != nullptr;
}

std::string Default_Report_Log_Path() {
  const std::string state = plat::User_Xdg_Folder("XDG_STATE_HOME", ".local/state");
  return state.empty() ? std::string() : state + "/tessival/pelloran.log";
}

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
    sink.SaidOpen = sink.SaidRefused = sink.SaidMove = sink.SaidWrite = sink.SaidLock = false;
    sink.LockHeldElsewhere = false;
    sink.LinesNotLogged = 0;
    const size_t slash = log_path.find_last_of('/');
    sink.LogName = slash == std::string::npos ? log_path : log_path.substr(slash + 1);
    sink.OldName = sink.LogName + ".1";
    if (log_path.empty()) {
      Say_Warning("there is no log: the user has no state folder of its own ($XDG_STATE_HOME, $HOME or a home in "
                  "the password database); reports go to standard error only");
    } else {
      const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : log_path.substr(0, slash);
      if (slash != std::string::npos && slash > 0) Make_Own_Folders(folder);
      sink.Folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
      if (sink.Folder < 0) {
        Say_Once(sink.SaidOpen, "the log " + log_path + " cannot be written (its folder: " + std::strerror(errno) +
                                    "); reports go to standard error only");
      } else {
        // A log already past the bound is moved aside (the bound can change between versions).
        const LogFolderLock folder_lock(sink);
        if (folder_lock.Is_Held() && Current_Log_Size(sink) >= LOG_LIMIT) Move_Log_Aside(sink);
      }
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
  if (sink.LinesNotLogged > 0) {
    // The lock had again at the end says the count in the log too; else standard error has it alone.
    const LogFolderLock folder_lock(sink);
    const std::string told = Lines_Not_Logged(sink);
    sink.LinesNotLogged = 0;
    Say_Warning(told);
    if (folder_lock.Is_Held()) Put_In_Log(sink, Log_Line(DEBUG_REPORT_WARNING, told));
  }
  sink.Last.clear();
  sink.LastType = -1;
  Close_Log(sink);
  if (sink.Folder >= 0) ::close(sink.Folder);
  sink.Folder = -1;
  sink.LogPath.clear();
  Set_Debug_Output_Echo(sink.EchoBefore);
}
