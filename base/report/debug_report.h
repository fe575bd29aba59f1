#pragma once
// Soft failure reports: the bottom of every library, depending on nothing else of ours.
//
// A report is one line, "<category> <kind> <file> <line>" followed at once by the message, at most
// 2048 characters, handed to the installed report callback. With no callback installed nothing is
// formatted. G_ASSERT reports a condition that should have held, FAIL_IF one that means an error;
// both return and the caller carries on with a neutral value.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

enum DebugReportType : int { DEBUG_REPORT_INFO = 0, DEBUG_REPORT_WARNING = 1, DEBUG_REPORT_ERROR = 2 };

using DebugReportCallback = int (*)(int type, const char* text);

constexpr int DEBUG_REPORT_MAX = 2048;

// Installs the callback and returns the previous one (null = none).
DebugReportCallback Set_Debug_Report_Callback(DebugReportCallback callback);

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
