#pragma once
// Soft failure reports: the bottom of every library, depending on nothing else of ours.
//
// A report is one line, "<category> <kind> <file> <line>" followed at once by the message, at most
// 2048 characters, handed to the installed report callback. With no callback installed nothing is
// formatted. G_ASSERT reports a condition that should have held, FAIL_IF one that means an error;
// both return and the caller carries on with a neutral value.
//
// What one place in the code reports is bounded in time, whatever the callback does with it: of the
// reports made at one site (its source file and line, whatever the text), at most
// DEBUG_REPORT_SITE_LIMIT reach the callback in DEBUG_REPORT_SITE_INTERVAL_MS, counted from the first
// of them. The rest are left out (not even formatted) and counted; once the interval is over the count
// is reported once, under the site's own header and with the highest type among what was left out:
// "<header>(<n> more reports from here were left out: at most <limit> go out in <s> s)". It comes with
// the site's next report or the next report of any site, or at once when the callback is replaced (to
// the one replaced) or the counts are asked for (Debug_Report_Tell_Left_Out). So what a peer or a file
// can make the program report for each thing it sends stays under two lines a second for each place.
// The intervals are read on the monotonic clock, or on the clock the program sets
// (Set_Debug_Report_Clock: the kernel sets its manual clock while that runs). Reports may come from
// any thread; with no callback installed a report costs a load and a test.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

enum DebugReportType : int { DEBUG_REPORT_INFO = 0, DEBUG_REPORT_WARNING = 1, DEBUG_REPORT_ERROR = 2 };

using DebugReportCallback = int (*)(int type, const char* text);

constexpr int DEBUG_REPORT_MAX = 2048;
// The bound of one site: what a normal run reports from one place, a burst at start-up or typing with
// the input traced, stays within it.
constexpr int DEBUG_REPORT_SITE_LIMIT = 100;
constexpr uint32_t DEBUG_REPORT_SITE_INTERVAL_MS = 60000;

// Installs the callback and returns the previous one (null = none). The counts left out so far are
// reported to the callback that was installed, and the bound starts afresh for the new one.
DebugReportCallback Set_Debug_Report_Callback(DebugReportCallback callback);

// Reports now, to the installed callback, every count of reports left out so far (a program that ends
// its reports calls it before it closes them); the sites' intervals go on.
void Debug_Report_Tell_Left_Out();

// Milliseconds that wrap modulo 2^32; null = the monotonic clock. A clock set back starts the intervals
// it finds afresh.
using DebugReportClock = uint32_t (*)();
// The clock the bound's intervals are read on; returns the one before.
DebugReportClock Set_Debug_Report_Clock(DebugReportClock clock);

int Debug_Say(const char* category, const char* kind, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int Debug_Warn(const char* category, const char* kind, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int Debug_Error(const char* category, const char* kind, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int Debug_Say_Level(const char* category, const char* kind, const char* file, int line, int level, int channel,
                    const char* format, ...) __attribute__((format(printf, 7, 8)));
int Debug_Report_V(int type, const char* category, const char* kind, const char* file, int line,
                   const char* format, va_list args);

// The reports behind the macros below; also callable with a text of the caller's choice.
int G_Assert_Failed(const char* expression, const char* file, int line);
int Fail_If_Reported(const char* condition, const char* file, int line);

// vsnprintf that never claims more than it wrote: the length in the buffer (cut to size - 1), or the
// formatter's negative result, with an empty buffer, when formatting failed. size must be at least 1.
int Debug_Format_V(char* buffer, size_t size, const char* format, va_list args);

#if defined(__FILE_NAME__)
#define TESS_SOURCE_NAME __FILE_NAME__
#else
#define TESS_SOURCE_NAME __FILE__
#endif

// A source file's name without its folders, as TESS_SOURCE_NAME gives it.
constexpr const char* Source_File_Name(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

// A place in the source: a file's name (without its folders, as TESS_SOURCE_NAME gives it) and a line.
// As a defaulted argument (SourcePlace where = SourcePlace::Current()) it is the place of the call, so a
// helper that reports for its callers names their place: each caller is then a site of its own, with a
// bound of its own, and the reports say where they came from. (The compilers' built-ins, which every
// compiler the code is built with has.)
struct SourcePlace {
  const char* File = "";
  int Line = 0;
  static constexpr SourcePlace Current(const char* path = __builtin_FILE(), int line = __builtin_LINE()) {
    return SourcePlace{Source_File_Name(path), line};
  }
};

// Reports when the condition is false; evaluates it exactly once.
#define G_ASSERT(cond)                                               \
  do {                                                               \
    if (!(cond)) G_Assert_Failed(#cond, TESS_SOURCE_NAME, __LINE__); \
  } while (0)

// Reports when the condition is true; evaluates it exactly once.
#define FAIL_IF(cond)                                                \
  do {                                                               \
    if (cond) Fail_If_Reported(#cond, TESS_SOURCE_NAME, __LINE__);   \
  } while (0)

// A warning of a module: category names the module ("ini", "chunk", "3D device"), the rest is printf-style.
#define DEBUG_WARN(category, ...) Debug_Warn(category, "warning", TESS_SOURCE_NAME, __LINE__, __VA_ARGS__)

// Reports the condition's own text when it is true and gives it back, evaluated exactly once:
//   if (REPORT_IF(count > limit)) return false;
#define REPORT_IF(cond) Report_If(static_cast<bool>(cond), #cond, TESS_SOURCE_NAME, __LINE__)

inline bool Report_If(bool failed, const char* condition, const char* file, int line) {
  if (failed) Fail_If_Reported(condition, file, line);
  return failed;
}
