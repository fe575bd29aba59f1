#include "Tools/Pelloran/exit_page.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "app/Client/web_pages.h"
#include "base/report/debug_report.h"

extern char** environ;

namespace {
std::string& Page() {
  static std::string page;
  return page;
}
}  // namespace

void Set_Exit_Page(const char* address) { Page() = address != nullptr ? address : ""; }

const std::string& Get_Exit_Page() { return Page(); }

bool Launch_Exit_Page(const std::string& address) {
  if (address.empty()) return false;
  if (address[0] == '-') {
    DEBUG_WARN("Creator", "refused to open \"%s\": it reads as an option", address.c_str());
    return false;
  }
  for (unsigned char c : address)
    if (c < 0x20 || c == 0x7F) {
      DEBUG_WARN("Creator", "refused to open a page address with control characters");
      return false;
    }
  if (!WebBrowserPagesClass::Is_Allowed_Address(address.c_str())) {
    DEBUG_WARN("Creator", "refused to open \"%s\": not one of the program's own pages", address.c_str());
    return false;
  }
  std::string program = "xdg-open";
  std::string argument = address;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (started != 0) {
    DEBUG_WARN("Creator", "could not start xdg-open (error %d)", started);
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    DEBUG_WARN("Creator", "xdg-open could not open \"%s\"", address.c_str());
    return false;
  }
  return true;
}
