#pragma once
// Runs tests of the running test program (disabled ones too) in a child process and gives what the
// child printed, standard error with standard output, and how it ended (as pclose gives it), for tests
// about how a test program behaves when a test fails.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace owntests {

struct ChildRun {
  std::string Output;
  int Status = -1;  // -1: the child could not be started
};

// A child started and not yet waited for: its report goes to a file.
struct ChildStarted {
  FILE* Pipe = nullptr;
  std::string ReportFile;
};

// Starts the child on the tests of `filter` with `environment` ("NAME=value ..." or empty) added to its
// own, its report written to `report_file`; several may run at once. Finish waits for it.
inline ChildStarted Start_In_Child(const std::string& filter, const std::string& environment, const std::string& report_file) {
  const std::string command = (environment.empty() ? "" : "env " + environment + " ") + "/proc/" + std::to_string(getpid()) +
                              "/exe --gtest_also_run_disabled_tests --gtest_filter=" + filter + " > " + report_file + " 2>&1";
  return {popen(command.c_str(), "r"), report_file};
}

inline ChildRun Finish(ChildStarted& started) {
  ChildRun run;
  if (started.Pipe == nullptr) return run;
  run.Status = pclose(started.Pipe);
  started.Pipe = nullptr;
  if (FILE* report = std::fopen(started.ReportFile.c_str(), "rb")) {
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, report)) > 0;) run.Output.append(chunk, n);
    std::fclose(report);
  }
  return run;
}

inline ChildRun Run_In_Child(const std::string& filter) {
  const std::string command = "/proc/" + std::to_string(getpid()) +
                              "/exe --gtest_also_run_disabled_tests --gtest_filter=" + filter + " 2>&1";
  ChildRun run;
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return run;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, child)) > 0;) run.Output.append(chunk, n);
  run.Status = pclose(child);
  return run;
}

}  // namespace owntests
