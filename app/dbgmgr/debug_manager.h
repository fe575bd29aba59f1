#pragma once
// The debug manager: free text to the reports and to the debugger's output, and named, nested timed
// sections measured on the program clock.

#include "base/report/debug_report.h"

// Free text to the reports (type 0 info, 1 warning, 2 error) and to standard error.
void Debug_Output(int type, const char* buf);
// Whether Debug_Output also writes the text to standard error (on by default; a program whose report
// callback shows the texts switches it off). Returns the setting before.
bool Set_Debug_Output_Echo(bool on);
void Debug_Print(const char* buf);
int Debug_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Named, nested timed sections: "name... " at the start, "<result> [done <name>] (<n> ms)" at the end.
void Debug_Begin_Timed_Section(const char* name);
void Debug_End_Timed_Section(const char* result);
int Debug_Timed_Section_Depth();
