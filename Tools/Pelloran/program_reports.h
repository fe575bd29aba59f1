#pragma once
// Where the creator's reports go, as a Linux user looks for them: errors and warnings to standard
// error and to the log file "tessival/pelloran.log" under the user's own state folder ($XDG_STATE_HOME,
// else ~/.local/state, the home taken from $HOME or else from the password database; a user with none
// of these has no log, and standard error says so); debug output (the information reports) as well only
// when it is asked for, with the switch "-DEBUG" or the environment variable TESSIVAL_DEBUG set to
// anything but "" or "0". Folders made for the log are the user's alone.
//
// A line on standard error is "Pelloran: <kind>: <report>"; in the log the local date and time come
// first. The log holds at most 1 MiB: a line that would take it past that, at start or while the
// program runs, goes to a new log, the full one moved to "pelloran.log.1" (one old log is kept). The
// bound is the file's, whoever writes it: creators that share the log take turns (a lock on its
// folder), measure the file itself and follow it to the new one when another has moved it aside. A
// line goes in whole or not at all. A line the log cannot take (its disk full, a limit on the size of
// files) moves the log aside to make room; a log that cannot be moved aside (the name taken, the folder
// made read-only) begins anew in its place. Each such failure is said once on standard error, and the
// program carries on. The log is only ever a plain file of the user's own with no other name: a link,
// a FIFO, a device or another user's file in its place is left alone, said once, and the lines go to
// standard error only. A creator that keeps the lock (stopped while it held it) is waited for once, a
// second at most; until it lets go, lines go to standard error only, never into the log without the
// lock, and how many is said when it lets go or at the end. The same report repeated at once is written
// once, followed by how often it came; how many reports one place in the code makes is bounded by the
// report layer (base/report/debug_report.h). Reports may come from any thread.

#include <string>

#include "base/report/debug_report.h"

// True when debug output was asked for (the switch or the environment variable).
bool Debug_Output_Wanted();
// "<state folder>/tessival/pelloran.log", or empty when the user has no state folder of its own.
std::string Default_Report_Log_Path();

// Installs the program's report callback; the log is opened for appending (its folders made as
// needed). A log that cannot be opened, or an empty path, is said once on standard error; the reports
// still go there.
// A limit on the size of files no longer ends the program (SIGXFSZ is ignored: such a write fails).
// Returns the callback that was installed before.
DebugReportCallback Start_Program_Reports(bool debug, const std::string& log_path);
// Writes out the counts the report layer left out and a pending repeat count, closes the log and gives
// the debug manager its own echo back; the callback stays installed (standard error only) until another
// is installed.
void Stop_Program_Reports();

// A report's line for people: its header ("category kind file line") and message kept apart by ": ".
std::string Readable_Report(const char* text);
