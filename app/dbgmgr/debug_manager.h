#pragma once
// The debug manager: free text to the reports and to the debugger's output, and named, nested timed
// sections measured on the program clock.

#include "base/report/debug_report.h"

// Free text to the reports (type 0 info, 1 warning, 2 error) and to standard error. The report names the
// caller's place (an empty category and kind, then the caller's file and line), so that the report
// layer bounds each place that prints on its own.
void Debug_Output(int type, const char* buf, SourcePlace where = SourcePlace::Current());
// Whether Debug_Output also writes the text to standard error (on by default; a program whose report
// callback shows the texts switches it off). Returns the setting before.
bool Set_Debug_Output_Echo(bool on);
void Debug_Print(const char* buf, SourcePlace where = SourcePlace::Current());
// Debug_Printf(format, ...): formatted (at most 255 characters) and printed as by Debug_Print, from the
// caller's place; 0, or the formatter's negative result.
int Debug_Printf_At(SourcePlace where, const char* format, ...) __attribute__((format(printf, 2, 3)));
#define Debug_Printf(...) Debug_Printf_At(SourcePlace::Current(), __VA_ARGS__)

// Named, nested timed sections: "name... " at the start, "<result> [done <name>] (<n> ms)" at the end,
// each printed from the caller's place.
void Debug_Begin_Timed_Section(const char* name, SourcePlace where = SourcePlace::Current());
void Debug_End_Timed_Section(const char* result, SourcePlace where = SourcePlace::Current());
int Debug_Timed_Section_Depth();
