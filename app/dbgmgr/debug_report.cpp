/*
 * Formats each report into one bounded line and hands it to the registered callback, whose answer
 * Debug_Report_V returns. The variadic entry points, the assertion reports and the free text calls
 * all pass through that function, which formats nothing while no callback is set. Free text also
 * goes to standard error, callback or not. Timed sections sit on a stack shared by all callers and
 * print through Debug_Printf, so nested sections must be ended innermost first.
 */
#include "app/dbgmgr/debug_report.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/dbgmgr/program_clock.h"

namespace {

std::atomic<DebugReportCallback> ReportCallback{nullptr};

struct TimedSectionClass {
  char Name[80];
  uint32_t StartMs;
  uint32_t Reserved[2];
};

std::vector<TimedSectionClass>& Timed_Sections() {
  static std::vector<TimedSectionClass> stack;
  return stack;
}

// vsnprintf that never reports more than it wrote: the result is the length in the buffer,
// or a negative value when formatting failed.
int Bounded_Format(char* buffer, size_t size, const char* format, va_list args) {
  const int n = std::vsnprintf(buffer, size, format, args);
  if (n < 0) {
    // The buffer's contents after a failure cannot be relied on, so callers get an empty string.
    buffer[0] = '\0';
    return n;
  }
  // vsnprintf returns the length the whole text needed: with size 256 and a text of 300
  // characters, n is 300 and the result is 255.
  return n < static_cast<int>(size) ? n : static_cast<int>(size) - 1;
}

int Bounded_Format_Args(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = Bounded_Format(buffer, size, format, args);
  va_end(args);
  return n;
}

}  // namespace

DebugReportCallback Set_Debug_Report_Callback(DebugReportCallback callback) {
  return ReportCallback.exchange(callback);
}

int Debug_Report_V(int type, const char* category, const char* kind, const char* file, int line,
                   const char* format, va_list args) {
  // Loaded once, so that the pointer tested for null is the one called at the end, even if the
  // callback is exchanged in between.
  const DebugReportCallback callback = ReportCallback.load();
  if (callback == nullptr) return 0;

  char text[DEBUG_REPORT_MAX + 1];
  const int header = Bounded_Format_Args(text, sizeof(text), "%s %s %s %d", category ? category : "",
                                         kind ? kind : "", file ? file : "", line);
  // A header that fills the buffer leaves no room, so it goes out alone and the message is not
  // formatted.
  if (header >= 0 && header < DEBUG_REPORT_MAX) {
    char message[DEBUG_REPORT_MAX + 1];
    const int n = Bounded_Format(message, sizeof(message), format ? format : "", args);
    if (n > 0) {
      // After a header of 10 characters, at most DEBUG_REPORT_MAX - 10 of the message are kept, so
      // the terminator lands at worst on the last element of text.
      const size_t room = static_cast<size_t>(DEBUG_REPORT_MAX - header);
      const size_t take = static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room;
      std::memcpy(text + header, message, take);
      text[header + take] = '\0';
    }
  } else if (header < 0) {
    // The callback still runs when the header could not be formatted, with an empty text.
    text[0] = '\0';
  }
  return callback(type, text);
}

// A macro because va_start must stand in the variadic function itself. It expects parameters named
// category, kind, file, line and format, with format the last one before the dots.
#define TESS_REPORT_BODY(type)                                               \
  va_list args;                                                              \
  va_start(args, format);                                                    \
  const int r = Debug_Report_V(type, category, kind, file, line, format, args); \
  va_end(args);                                                              \
  return r

int Debug_Say(const char* category, const char* kind, const char* file, int line, const char* format, ...) {
  TESS_REPORT_BODY(DEBUG_REPORT_INFO);
}

int Debug_Warn(const char* category, const char* kind, const char* file, int line, const char* format, ...) {
  TESS_REPORT_BODY(DEBUG_REPORT_WARNING);
}

int Debug_Error(const char* category, const char* kind, const char* file, int line, const char* format, ...) {
  TESS_REPORT_BODY(DEBUG_REPORT_ERROR);
}

int Debug_Say_Level(const char* category, const char* kind, const char* file, int line, int /*level*/,
                    int /*channel*/, const char* format, ...) {
  TESS_REPORT_BODY(DEBUG_REPORT_INFO);
}

#undef TESS_REPORT_BODY

// Only reports: control comes back with the callback's answer, or 0 when none is set, so the
// caller must still deal with the bad value itself.
int G_Assert_Failed(const char* expression, const char* file, int line) {
  return Debug_Error("", "G_ASSERT", file, line, "ASSERTION FAILED: %s", expression);
}

int Fail_If_Reported(const char* condition, const char* file, int line) {
  return Debug_Error("", "FAIL_IF", file, line, "ERROR: %s", condition);
}

void Debug_Output(int type, const char* text) {
  if (text == nullptr) {
    G_Assert_Failed("buf", TESS_SOURCE_NAME, __LINE__);
    text = "";
  }
  switch (type) {
    // The text travels as an argument of "%s", so a percent sign in it is printed and not read as
    // a format.
    case DEBUG_REPORT_INFO: Debug_Say("", "", TESS_SOURCE_NAME, __LINE__, "%s", text); break;
    case DEBUG_REPORT_WARNING: Debug_Warn("", "", TESS_SOURCE_NAME, __LINE__, "%s", text); break;
    case DEBUG_REPORT_ERROR: Debug_Error("", "", TESS_SOURCE_NAME, __LINE__, "%s", text); break;
    default: break;
  }
  // The debugger's output is standard error here.
  std::fprintf(stderr, "%s\n", text);
}

void Debug_Print(const char* text) { Debug_Output(DEBUG_REPORT_INFO, text); }

int Debug_Printf(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  const int n = Bounded_Format(buffer, sizeof(buffer), format ? format : "", args);
  va_end(args);
  // After a formatting failure nothing is reported or echoed.
  if (n < 0) return n;
  Debug_Output(DEBUG_REPORT_INFO, buffer);
  return 0;
}

void Debug_Begin_Timed_Section(const char* name) {
  if (name == nullptr) {
    G_Assert_Failed("buf", TESS_SOURCE_NAME, __LINE__);
    name = "";
  }
  Debug_Printf("%s%s", name, "... ");
  TimedSectionClass record{};
  // A longer name is cut to its first 79 characters plus the terminator.
  std::snprintf(record.Name, sizeof(record.Name), "%s", name);
  record.StartMs = Get_Program_Time_Ms();
  Timed_Sections().push_back(record);
}

void Debug_End_Timed_Section(const char* result) {
  if (result == nullptr) {
    G_Assert_Failed("buf", TESS_SOURCE_NAME, __LINE__);
    result = "";
  }
  auto& stack = Timed_Sections();
  if (stack.empty()) {
    // Ending a section that was never begun is a caller error: report it and change nothing.
    G_Assert_Failed("Debug_Timed_Section_Depth() > 0", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  const TimedSectionClass record = stack.back();
  stack.pop_back();
  if (stack.empty()) stack.shrink_to_fit();
  // A section "Load" begun at 1200 and ended at 1450 with result "ok" prints "ok [done Load] (250
  // ms)".
  Debug_Printf("%s [done %s] (%u ms)", result, record.Name, Get_Program_Time_Ms() - record.StartMs);
}

int Debug_Timed_Section_Depth() { return static_cast<int>(Timed_Sections().size()); }
