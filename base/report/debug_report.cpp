#include "base/report/debug_report.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<DebugReportCallback> ReportCallback{nullptr};

int Bounded_Format_Args(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = Debug_Format_V(buffer, size, format, args);
  va_end(args);
  return n;
}

}  // namespace

int Debug_Format_V(char* buffer, size_t size, const char* format, va_list args) {
  const int n = std::vsnprintf(buffer, size, format, args);
  if (n < 0) {
    buffer[0] = '\0';
    return n;
  }
  return n < static_cast<int>(size) ? n : static_cast<int>(size) - 1;
}

DebugReportCallback Set_Debug_Report_Callback(DebugReportCallback callback) {
  return ReportCallback.exchange(callback);
}

int Debug_Report_V(int type, const char* category, const char* kind, const char* file, int line,
                   const char* format, va_list args) {
  const DebugReportCallback callback = ReportCallback.load();
  if (callback == nullptr) return 0;

  char text[DEBUG_REPORT_MAX + 1];
  const int header = Bounded_Format_Args(text, sizeof(text), "%s %s %s %d", category ? category : "",
                                         kind ? kind : "", file ? file : "", line);
  if (header >= 0 && header < DEBUG_REPORT_MAX) {
    char message[DEBUG_REPORT_MAX + 1];
    const int n = Debug_Format_V(message, sizeof(message), format ? format : "", args);
    if (n > 0) {
      const size_t room = static_cast<size_t>(DEBUG_REPORT_MAX - header);
      const size_t take = static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room;
      std::memcpy(text + header, message, take);
      text[header + take] = '\0';
    }
  } else if (header < 0) {
    text[0] = '\0';
  }
  return callback(type, text);
}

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

int G_Assert_Failed(const char* expression, const char* file, int line) {
  return Debug_Error("", "G_ASSERT", file, line, "ASSERTION FAILED: %s", expression);
}

int Fail_If_Reported(const char* condition, const char* file, int line) {
  return Debug_Error("", "FAIL_IF", file, line, "ERROR: %s", condition);
}
