#pragma once
// Runs a test's body in a child process as a user that the password database does not know, with HOME
// and the XDG folders unset: a user with no home of its own anywhere. Root becomes such a user; another
// user becomes one inside a user namespace of its own, where the system allows those.

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "tests/support/report_capture.h"

// The child's exit status when it could not become the stranger: the test is skipped then.
constexpr int STRANGER_UNAVAILABLE = 77;

// A user id that the password database does not know.
inline uid_t Stranger_User_Id() {
  uid_t user = 61000;
  while (getpwuid(user) != nullptr) ++user;
  return user;
}

// Runs `body` as the stranger in a child process, its standard error going to the file `said`; the
// child's exit status is what `body` returns (128 and the signal when a signal ended it).
inline int Run_As_Stranger(const std::string& said, const std::function<int()>& body) {
  const uid_t stranger = Stranger_User_Id();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int error_output = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (error_output < 0 || dup2(error_output, STDERR_FILENO) < 0) _exit(2);
    bool became = false;
    if (geteuid() == 0) {
      became = setresgid(stranger, stranger, stranger) == 0 && setresuid(stranger, stranger, stranger) == 0;
    } else if (unshare(CLONE_NEWUSER) == 0) {
      const std::string map = std::to_string(stranger) + " " + std::to_string(geteuid()) + " 1";
      const int out = open("/proc/self/uid_map", O_WRONLY | O_CLOEXEC);
      became = out >= 0 && write(out, map.data(), map.size()) == ssize_t(map.size());
      if (out >= 0) close(out);
    }
    if (!became || geteuid() != stranger) _exit(STRANGER_UNAVAILABLE);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) unsetenv(name);
    const int result = body();
    std::fflush(nullptr);
    _exit(result);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// What a capture took, each report a line on standard error: the stranger's body tells the test there
// what the program reported.
inline void Say_Captured_Reports() {
  for (const std::string& text : ReportCapture::Texts()) std::fprintf(stderr, "%s\n", text.c_str());
}
