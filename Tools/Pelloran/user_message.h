#pragma once
// Telling the user what went wrong and what they can do, in the program's message box (the box of the
// fatal-error path: the desktop's box, or, where that does not show, one drawn in the program's window;
// without a display it goes to standard error and never waits). The text is also reported as a
// warning from the caller's place, so it lands in the log.

#include <source_location>
#include <string>

// The box's caption: the program's window title.
void Tell_User(const std::string& text, std::source_location where = std::source_location::current());
