// Every test program ends a test at its first fatal failure, also one that happens inside a helper
// (tests/support/fatal_failure_ends_test.cpp). The check runs this program again on a test that is
// left out of normal runs and fails inside a helper.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "tests/support/own_tests_child.h"

namespace {

void Helper_That_Fails() { ASSERT_TRUE(false) << "the helper's own failure"; }

void Helper_That_Fails_On_Another_Thread() {
  std::thread other([] { ASSERT_TRUE(false) << "the other thread's failure"; });
  other.join();
}

// Not run on its own: FatalFailures.EndTheTestOnItsThreadOnly runs it in a child program.
TEST(FatalFailures, DISABLED_InHelpersAndOnAnotherThread) {
  Helper_That_Fails_On_Another_Thread();
  std::printf("after the other thread\n");
  std::fflush(stdout);
  Helper_That_Fails();
  std::printf("went on after the helper\n");
  std::fflush(stdout);
}

TEST(FatalFailures, EndTheTestOnItsThreadOnly) {
  const owntests::ChildRun child = owntests::Run_In_Child("FatalFailures.DISABLED_InHelpersAndOnAnotherThread");
  ASSERT_NE(child.Status, -1);
  const std::string& output = child.Output;
  const int status = child.Status;
  ASSERT_TRUE(WIFEXITED(status)) << output;  // ended, not crashed
  EXPECT_NE(WEXITSTATUS(status), 0) << output;
  // A failure on another thread is recorded and the test goes on; the helper's own ends it, reported
  // once, without a report of an exception.
  EXPECT_NE(output.find("the other thread's failure"), std::string::npos) << output;
  EXPECT_NE(output.find("after the other thread"), std::string::npos) << output;
  EXPECT_NE(output.find("the helper's own failure"), std::string::npos) << output;
  EXPECT_EQ(output.find("went on after the helper"), std::string::npos) << output;
  EXPECT_EQ(output.find("exception"), std::string::npos) << output;
  EXPECT_NE(output.find("[  FAILED  ] FatalFailures.DISABLED_InHelpersAndOnAnotherThread"), std::string::npos) << output;
}

}  // namespace
