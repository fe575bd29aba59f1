#include "Tools/Pelloran/program_reports.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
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
  std::FILE* Log = nullptr;
  std::string LogPath;
  long LogBytes = 0;  // what the log holds
  bool Debug = false;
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

// Opens the log for appending, first moving aside one that would pass the bound with `adding` bytes
// more (the one before is kept as "<log>.1"); the sink's lock is held.
void Open_Log(ReportSink& sink, long adding) {
  const char* path = sink.LogPath.c_str();
  struct stat st;
  if (::stat(path, &st) == 0 && st.st_size > 0 && st.st_size + adding > LOG_LIMIT)
    std::rename(path, (sink.LogPath + ".1").c_str());
  sink.Log = std::fopen(path, "a");
  sink.LogBytes = 0;
  if (sink.Log == nullptr) {
    std::fprintf(stderr, "Pelloran: warning: the log %s cannot be written (%s)\n", path, std::strerror(errno));
    return;
  }
  if (::fstat(fileno(sink.Log), &st) == 0) sink.LogBytes = static_cast<long>(st.st_size);
}

// Writes one line to standard error and to the log; the sink's lock is held. A line that would take the
// log past its bound goes to a new log, the full one moved aside.
void Write_Line(ReportSink& sink, int type, const std::string& line) {
  std::fprintf(stderr, "Pelloran: %s: %s\n", Kind_Name(type), line.c_str());
  if (sink.Log == nullptr) return;
  char when[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) != nullptr) std::strftime(when, sizeof(when), "%Y-%m-%d %H:%M:%S", &local);
  char head[64];
  const int head_length = std::snprintf(head, sizeof(head), "%s %s: ", when, Kind_Name(type));
  const long length = static_cast<long>(head_length > 0 ? head_length : 0) + static_cast<long>(line.size()) + 1;
  if (sink.LogBytes > 0 && sink.LogBytes + length > LOG_LIMIT) {
    std::fclose(sink.Log);
    Open_Log(sink, length);
    if (sink.Log == nullptr) return;
  }
  if (std::fprintf(sink.Log, "%s%s\n", head, line.c_str()) > 0) sink.LogBytes += length;
  std::fflush(sink.Log);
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
    if (sink.Log != nullptr) std::fclose(sink.Log);
    sink.Log = nullptr;
    sink.LogPath = log_path;
    if (!log_path.empty()) {
      const size_t slash = log_path.find_last_of('/');
      if (slash != std::string::npos && slash > 0) plat::Create_Folders(log_path.substr(0, slash));
      // A log already past the bound is moved aside (the bound can change between versions).
      Open_Log(sink, 1);
    }
  }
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
  if (sink.Log != nullptr) std::fclose(sink.Log);
  sink.Log = nullptr;
  Set_Debug_Output_Echo(sink.EchoBefore);
}
