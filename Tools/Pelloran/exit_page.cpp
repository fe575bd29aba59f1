/*
 * Remembers the web page chosen on the end screen and opens it through the desktop's opener as the
 * program ends. The address rests in one static string between the choice and the launch.
 * Launching checks the address, starts the opener as a child process and polls for its exit status
 * until a deadline.
 */
#include "Tools/Pelloran/exit_page.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/Client/interface/web_pages.h"
#include "base/report/debug_report.h"
#include "platform/kernel/kernel.h"

extern char** environ;

namespace {
std::string& Page() {
  static std::string page;
  return page;
}
}  // namespace

// Null clears the page, and an empty page makes Launch_Exit_Page do nothing.
void Set_Exit_Page(const char* address) { Page() = address != nullptr ? address : ""; }

const std::string& Get_Exit_Page() { return Page(); }

int Exit_Page_Wait_Ms() {
  const char* setting = std::getenv("TESS_EXIT_PAGE_WAIT_MS");
  bool valid = true;
  const int ms = plat::Wait_Ms_From(setting, EXIT_PAGE_WAIT_MS, &valid);
  if (!valid)
    DEBUG_WARN("Creator", "TESS_EXIT_PAGE_WAIT_MS=\"%s\" is not a number of milliseconds from 1 to %d; the page's "
               "opener is given %d ms", setting, plat::WAIT_SETTING_MAX_MS, EXIT_PAGE_WAIT_MS);
  return ms;
}

bool Launch_Exit_Page(const std::string& address) {
  if (address.empty()) return false;
  if (address[0] == '-') {
    DEBUG_WARN("Creator", "refused to open \"%s\": it reads as an option", address.c_str());
    return false;
  }
  // The bytes are read as unsigned: as a signed char, 0xC3 would be -61 and count as a control
  // character.
  for (unsigned char c : address)
    if (c < 0x20 || c == 0x7F) {
      DEBUG_WARN("Creator", "refused to open a page address with control characters");
      return false;
    }
  if (!WebBrowserPagesClass::Is_Allowed_Address(address.c_str())) {
    DEBUG_WARN("Creator", "refused to open \"%s\": not one of the program's own pages", address.c_str());
    return false;
  }
  // The argument array needs writable char pointers, so both strings are copied into locals.
  std::string program = "xdg-open";
  std::string argument = address;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns the error number itself instead of setting errno.
  const int started = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (started != 0) {
    DEBUG_WARN("Creator", "could not start xdg-open (error %d)", started);
    return false;
  }
  // The opener ends once it has handed the page on, unless it runs the browser itself until the browser
  // closes (as it does without a desktop). The program ends anyway: it waits for the opener's answer a
  // while, then leaves it running.
  int status = 0;
  const int wait_ms = Exit_Page_Wait_Ms();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    // WNOHANG makes waitpid return 0 while the opener still runs. An interrupted call is tried
    // again; another error means no exit status can be had.
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) break;
    if (ended < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= until) {
      DEBUG_WARN("Creator", "xdg-open is still busy with \"%s\" after %d ms; the program ends without waiting for it",
                 address.c_str(), wait_ms);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // An opener ended by a signal counts as failed too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    DEBUG_WARN("Creator", "xdg-open could not open \"%s\"", address.c_str());
    return false;
  }
  return true;
}
