#pragma once
// Telling the user what went wrong and what they can do, in the program's message box (the box of the
// fatal-error path: the desktop's box, or, where that does not show, one drawn in the program's window;
// without a display it goes to standard error and never waits). The text is also reported as a
// warning from the caller's place, so it lands in the log.

#include <string>

#include "base/report/debug_report.h"

// The box's caption: the program's window title.
void Tell_User(const std::string& text, SourcePlace where = SourcePlace::Current());
