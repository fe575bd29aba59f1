#pragma once
// The web page the program opens once it has shut down (chosen on the end screen).

#include <string>

void Set_Exit_Page(const char* address);
const std::string& Get_Exit_Page();

// Opens the page with the desktop's opener ("xdg-open", found on PATH), the address as its one argument:
// no shell sees it. Nothing happens for an empty page. An address that could be taken for an option (it
// starts with "-"), that holds control characters or that is not one of the program's own web pages is
// refused with a report. False when nothing was started or the opener failed; the opener's exit status is
// waited for Exit_Page_Wait_Ms() at most (an opener that runs the browser until it closes is left running,
// with a report, and counts as started).
bool Launch_Exit_Page(const std::string& address);

// That wait: EXIT_PAGE_WAIT_MS, or the milliseconds the setting TESS_EXIT_PAGE_WAIT_MS gives (1 to
// 600,000), for a machine where the opener starts slowly (the test runs give it a minute, so that on a
// busy machine their opener's answer is not given up on). A setting that is no such number is reported
// and the 3,000 ms kept. Read at each call.
constexpr int EXIT_PAGE_WAIT_MS = 3000;
int Exit_Page_Wait_Ms();
