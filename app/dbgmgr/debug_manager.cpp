/*
 * Sends free text to the report functions and, while Echo is set, to standard error, and times
 * nested sections with a stack. Debug_Print, Debug_Printf_At and both section calls all end in
 * Debug_Output and hand on the caller's place unchanged. A begin pushes the name and start time
 * and an end pops the newest record, so sections close in the reverse order of their opening. Echo
 * is atomic; the section stack is one plain vector shared by all callers.
 */
#include "app/dbgmgr/debug_manager.h"

#include <atomic>
#include <cstdio>
#include <vector>

#include "app/dbgmgr/program_clock.h"

namespace {

struct TimedSectionClass {
  char Name[80];
  uint32_t StartMs;
  uint32_t Reserved[2];
};

std::vector<TimedSectionClass>& Timed_Sections() {
  static std::vector<TimedSectionClass> stack;
  return stack;
}

// A null text is reported (as "buf") and then treated as empty.
const char* Text_Or_Empty(const char* buf) {
  G_ASSERT(buf);
  return buf != nullptr ? buf : "";
}

}  // namespace

namespace {
std::atomic<bool> Echo{true};
}  // namespace

bool Set_Debug_Output_Echo(bool on) { return Echo.exchange(on); }

void Debug_Output(int type, const char* buf, SourcePlace where) {
  const char* text = Text_Or_Empty(buf);
  // A type outside these three sends no report, yet its text can still go to standard error below.
  switch (type) {
    case DEBUG_REPORT_INFO: Debug_Say("", "", where.File, where.Line, "%s", text); break;
    case DEBUG_REPORT_WARNING: Debug_Warn("", "", where.File, where.Line, "%s", text); break;
    case DEBUG_REPORT_ERROR: Debug_Error("", "", where.File, where.Line, "%s", text); break;
    default: break;
  }
  // The debugger's output is standard error here.
  if (Echo.load()) std::fprintf(stderr, "%s\n", text);
}

void Debug_Print(const char* buf, SourcePlace where) { Debug_Output(DEBUG_REPORT_INFO, buf, where); }

int Debug_Printf_At(SourcePlace where, const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  const int n = Debug_Format_V(buffer, sizeof(buffer), format ? format : "", args);
  va_end(args);
  if (n < 0) return n;
  Debug_Output(DEBUG_REPORT_INFO, buffer, where);
  return 0;
}

void Debug_Begin_Timed_Section(const char* name, SourcePlace where) {
  name = Text_Or_Empty(name);
  // Printed before the clock is read, so the time spent reporting the start is not counted in the
  // section.
  Debug_Printf_At(where, "%s%s", name, "... ");
  TimedSectionClass record{};
  std::snprintf(record.Name, sizeof(record.Name), "%s", name);
  record.StartMs = Get_Program_Time_Ms();
  Timed_Sections().push_back(record);
}

void Debug_End_Timed_Section(const char* result, SourcePlace where) {
  result = Text_Or_Empty(result);
  auto& stack = Timed_Sections();
  // Ending a section that was never begun is a caller error: report it and change nothing.
  G_ASSERT(Debug_Timed_Section_Depth() > 0);
  if (stack.empty()) return;
  // Copied, because pop_back destroys the element that a reference would name.
  const TimedSectionClass record = stack.back();
  stack.pop_back();
  if (stack.empty()) stack.shrink_to_fit();
  Debug_Printf_At(where, "%s [done %s] (%u ms)", result, record.Name, Get_Program_Time_Ms() - record.StartMs);
}

int Debug_Timed_Section_Depth() { return static_cast<int>(Timed_Sections().size()); }
