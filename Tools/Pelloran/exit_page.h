#pragma once
// The web page the program opens once it has shut down (chosen on the end screen).

#include <string>

void Set_Exit_Page(const char* address);
const std::string& Get_Exit_Page();

// Opens the page with the desktop's opener ("xdg-open", found on PATH), the address as its one argument:
// no shell sees it. Nothing happens for an empty page. An address that could be taken for an option (it
// starts with "-"), that holds control characters or that is not one of the program's own web pages is
// refused with a report. False when nothing was started or the opener failed; the opener's exit status is
// waited for EXIT_PAGE_WAIT_MS at most (an opener that runs the browser until it closes is left running,
// with a report, and counts as started).
constexpr int EXIT_PAGE_WAIT_MS = 3000;
bool Launch_Exit_Page(const std::string& address);
