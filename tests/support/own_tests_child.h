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
