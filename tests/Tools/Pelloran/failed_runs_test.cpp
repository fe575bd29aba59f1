// A run that fails stops its program on the way out, so the next run in the same process starts as
// the first one did. A fatal failure inside a step of the driver is thrown out of the kernel's loop
// (tests/support/fatal_failure_ends_test.cpp); a failure in the test while the program is up ends the
// test before its own stop; a text probe of a failed test leaves the draw hook's list with it. An
// exception that is not an assertion (a std::runtime_error) fails its test the same way, with or without
// a program: the test's TearDown runs and the tests after it run. A run whose program reported past the
// report layer's bound at some place fails its check of the reports, however short it was; so does a run
// that made a G_ASSERT or FAIL_IF report it does not name, also one a test's own capture took. Each case runs a failing run and a
// passing one after it in a child program (the first has to fail, which no test of this program may
// do), and reads its report.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Qflib/cmdline.h"
#include "app/dbgmgr/debug_manager.h"
#include "app/Client/interface/font_sys.h"
#include "e2e_fixture.h"
#include "tests/support/own_tests_child.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_run.h"

namespace {

// ---- the runs of the child program (not run on their own) ----

// What a run finds left over from an earlier one in the process: its window, its kernel, its command
// line, the started hook of a program run.
std::vector<std::string> Leftovers() {
  std::vector<std::string> found;
  if (plat::window::Get_Main_Window() != nullptr) found.push_back("the main window");
  if (KernelClass::Get_Instance() != nullptr) found.push_back("a kernel");
  if (PelloranApplication::Instance().Get_Kernel() != nullptr) found.push_back("the application's kernel");
  if (CommandLineClass().Find("-W") != nullptr) found.push_back("the command line");
  const PelloranApplication::StartedHook hook = PelloranApplication::Set_Started_Hook(nullptr);
  if (hook != nullptr) found.push_back("the started hook");
  PelloranApplication::Set_Started_Hook(hook);
  return found;
}

// Each fixture of the child's runs says when its TearDown has run, so that the report shows it.
void Say_Torn_Down() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::printf("torn down: %s.%s\n", test->test_suite_name(), test->name());
}

class FailedCreatorRun : public e2e::CreatorEndToEnd {
 protected:
  void TearDown() override {
    e2e::CreatorEndToEnd::TearDown();
    Say_Torn_Down();
  }
  void Expect_A_Clean_Start() {
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    EXPECT_EQ(Running(), nullptr) << "a program run";
  }
  // Waits for the front screen, then does `act`.
  void Front_Then(std::function<void()> act) {
    Driver.Script = {{"front", [this] { return Settled(14); }, std::move(act)}};
  }
};

// The failing runs come first: the child runs its tests in this order.
TEST_F(FailedCreatorRun, DISABLED_FailsInAStep) {
  Front_Then([] { ASSERT_TRUE(false) << "the creator step's own failure"; });
  Run_Creator();
}

TEST_F(FailedCreatorRun, DISABLED_FailsInAProgramStep) {
  Front_Then([] { ASSERT_TRUE(false) << "the program step's own failure"; });
  Run_Program();
}

TEST_F(FailedCreatorRun, DISABLED_FailsBeforeTheTask) {
  Before_Task = [] { ASSERT_TRUE(false) << "the start's own failure"; };
  Front_Then([this] { Task->Quit(); });
  Run_Creator();
}

// The program's own step fails: a text the creator task draws ends the test.
TEST_F(FailedCreatorRun, DISABLED_FailsInTheCreatorsDrawing) {
  struct DrawHook {
    FontSys::DrawHookType Previous = nullptr;
    ~DrawHook() { FontSys::Set_Draw_Hook(Previous); }
  } hook;
  Before_Task = [&hook] {
    hook.Previous = FontSys::Set_Draw_Hook(
        [](FontSys&, const Matrix3x4&) { ASSERT_TRUE(false) << "the creator's drawing's own failure"; });
  };
  // The introduction's texts.
  Driver.Script = {{"front", [this] { return Settled(14); }, [] { creatortest::Press(VK_RETURN); }},
                   {"introduction", [this] { return Settled(1); }, [this] { Task->Quit(); }}};
  Run_Creator();
}

// An exception that is not an assertion, thrown out of a step of the creator's run and of the
// program's run.
TEST_F(FailedCreatorRun, DISABLED_ThrowsInAStep) {
  Front_Then([] { throw std::runtime_error("the creator step's own exception"); });
  Run_Creator();
}

TEST_F(FailedCreatorRun, DISABLED_ThrowsInAProgramStep) {
  Front_Then([] { throw std::runtime_error("the program step's own exception"); });
  Run_Program();
}

TEST_F(FailedCreatorRun, DISABLED_FailsWhileTheProgramIsUp) {
  ASSERT_TRUE(Start_App());
  ASSERT_TRUE(false) << "the test's own failure while the program is up";
  Stop_App();
}

// One place of the run prints once more than the bound lets through in a minute.
void Print_Past_The_Bound() {
  for (int i = 0; i <= DEBUG_REPORT_SITE_LIMIT; ++i) Debug_Printf("the run's own line %d", i);
}

TEST_F(FailedCreatorRun, DISABLED_LeavesReportsOut) {
  ReportCapture reports;
  Before_Task = [] { Print_Past_The_Bound(); };
  Front_Then([this] { Task->Quit(); });
  ASSERT_TRUE(Run_Creator());
  EXPECT_EQ(e2e::Unexpected(reports), std::vector<std::string>{});
}

// A step reports an assertion the run names and one it does not: the run fails on the second alone, told
// with its kind, file, line and text.
TEST_F(FailedCreatorRun, DISABLED_ReportsAnAssertion) {
  Expect_Report("the creator step's named condition", "the run names it");
  Front_Then([this] {
    G_ASSERT(!"the creator step's named condition");
    G_ASSERT(!"the creator step's own assertion");
    Task->Quit();
  });
  ASSERT_TRUE(Run_Creator());
}

TEST_F(FailedCreatorRun, DISABLED_Runs) {
  Expect_A_Clean_Start();
  ReportCapture reports;
  Front_Then([this] { Task->Quit(); });
  ASSERT_TRUE(Run_Creator());
  EXPECT_EQ(Driver.TimedOutAt, "") << Dump();
  EXPECT_EQ(Final_State, 17);
  EXPECT_EQ(e2e::Unexpected(reports), std::vector<std::string>{});
}

TEST_F(FailedCreatorRun, DISABLED_RunsTheProgram) {
  Expect_A_Clean_Start();
  ReportCapture reports;
  Front_Then([this] { Task->Quit(); });
  ASSERT_TRUE(Run_Program());
  EXPECT_EQ(Driver.TimedOutAt, "") << Dump();
  EXPECT_EQ(Final_State, 17);
  EXPECT_EQ(e2e::Unexpected(reports), std::vector<std::string>{});
}

class FailedSessionRun : public sessiontest::SessionRun {
 protected:
  void TearDown() override {
    sessiontest::SessionRun::TearDown();
    Say_Torn_Down();
  }
};

TEST_F(FailedSessionRun, DISABLED_FailsInAStep) {
  ASSERT_TRUE(Start_Session(false));
  // A test's own look at the texts, as the session tests take one.
  probe::FrameProbe texts;
  texts.Install();
  Driver.Every_Frame = [&texts] { texts.Next_Frame(); };
  Driver.Script = {{"fail", nullptr, [] { ASSERT_TRUE(false) << "the session step's own failure"; }}};
  Simulate_Ms(1000);
  texts.Remove();
}

// The test takes the reports with a capture of its own: the run still sees the FAIL_IF and fails on it.
TEST_F(FailedSessionRun, DISABLED_ReportsAFailIfToACapture) {
  ReportCapture reports;
  ASSERT_TRUE(Start_Session(false));
  const bool the_session_steps_own_condition = true;
  Driver.Script = {{"report", nullptr, [&] { FAIL_IF(the_session_steps_own_condition); }}};
  Simulate_Ms(100);
  EXPECT_TRUE(reports.Has("ERROR: the_session_steps_own_condition"));
}

TEST_F(FailedSessionRun, DISABLED_ThrowsInAStep) {
  ASSERT_TRUE(Start_Session(false));
  Driver.Script = {{"throw", nullptr, [] { throw std::runtime_error("the session step's own exception"); }}};
  Simulate_Ms(1000);
}

TEST_F(FailedSessionRun, DISABLED_LeavesReportsOut) {
  ReportCapture reports;
  ASSERT_TRUE(Start_Session(false));
  Print_Past_The_Bound();
  Simulate_Ms(100);
}

TEST_F(FailedSessionRun, DISABLED_EntersTheGame) {
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  ASSERT_TRUE(Start_Session(false));
  ASSERT_TRUE(Enter_Game());
  sessionpeer::Add_To_Peer(*Sector, sessionpeer::Opening_Script(sessionpeer::In_Space_Opening()));
  ASSERT_TRUE(Sector->Run());
  Simulate_Ms(1000);
  ClientTask* game = Game_Task();
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->Get_Mode(), ClientTask::MODE_SECTOR);
  EXPECT_FALSE(Screens.Frame_On_Screen().empty()) << "the sector's texts are drawn";
}

// A test with no program at all.
class FailedPlainTest : public ::testing::Test {
 protected:
  void TearDown() override { Say_Torn_Down(); }
};

TEST_F(FailedPlainTest, DISABLED_Throws) { throw std::runtime_error("the plain test's own exception"); }

TEST_F(FailedPlainTest, DISABLED_Passes) { EXPECT_EQ(Leftovers(), std::vector<std::string>{}); }

// ---- the pairs ----

struct FailedThenPassing {
  const char* Name;
  const char* Failing;  // the failing run, with the one failure it reports
  const char* Failure;
  const char* Passing;  // the run after it
};

const FailedThenPassing PAIRS[] = {
    {"CreatorStep", "FailedCreatorRun.DISABLED_FailsInAStep", "the creator step's own failure",
     "FailedCreatorRun.DISABLED_Runs"},
    {"ProgramStep", "FailedCreatorRun.DISABLED_FailsInAProgramStep", "the program step's own failure",
     "FailedCreatorRun.DISABLED_RunsTheProgram"},
    {"BeforeTheTask", "FailedCreatorRun.DISABLED_FailsBeforeTheTask", "the start's own failure",
     "FailedCreatorRun.DISABLED_Runs"},
    {"CreatorDrawing", "FailedCreatorRun.DISABLED_FailsInTheCreatorsDrawing", "the creator's drawing's own failure",
     "FailedCreatorRun.DISABLED_Runs"},
    {"ProgramUp", "FailedCreatorRun.DISABLED_FailsWhileTheProgramIsUp", "the test's own failure while the program is up",
     "FailedCreatorRun.DISABLED_Runs"},
    {"SessionStep", "FailedSessionRun.DISABLED_FailsInAStep", "the session step's own failure",
     "FailedSessionRun.DISABLED_EntersTheGame"},
    {"CreatorStepException", "FailedCreatorRun.DISABLED_ThrowsInAStep", "the creator step's own exception",
     "FailedCreatorRun.DISABLED_Runs"},
    {"ProgramStepException", "FailedCreatorRun.DISABLED_ThrowsInAProgramStep", "the program step's own exception",
     "FailedCreatorRun.DISABLED_RunsTheProgram"},
    {"SessionStepException", "FailedSessionRun.DISABLED_ThrowsInAStep", "the session step's own exception",
     "FailedSessionRun.DISABLED_EntersTheGame"},
    {"NoProgramException", "FailedPlainTest.DISABLED_Throws", "the plain test's own exception",
     "FailedPlainTest.DISABLED_Passes"},
    {"CreatorReportsLeftOut", "FailedCreatorRun.DISABLED_LeavesReportsOut", "more reports from here were left out",
     "FailedCreatorRun.DISABLED_Runs"},
    {"SessionReportsLeftOut", "FailedSessionRun.DISABLED_LeavesReportsOut", "the report layer left reports out",
     "FailedSessionRun.DISABLED_EntersTheGame"},
    {"CreatorAssertion", "FailedCreatorRun.DISABLED_ReportsAnAssertion",
     "the run reported G_ASSERT at failed_runs_test.cpp:", "FailedCreatorRun.DISABLED_Runs"},
    {"SessionFailIfToACapture", "FailedSessionRun.DISABLED_ReportsAFailIfToACapture",
     "the run reported FAIL_IF at failed_runs_test.cpp:", "FailedSessionRun.DISABLED_EntersTheGame"},
};

void PrintTo(const FailedThenPassing& c, std::ostream* out) { *out << c.Name; }

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

class AFailedRun : public ::testing::TestWithParam<FailedThenPassing> {};

TEST_P(AFailedRun, LeavesTheNextRunAsTheFirstFoundIt) {
  const FailedThenPassing& c = GetParam();
  const owntests::ChildRun child = owntests::Run_In_Child(std::string(c.Failing) + ":" + c.Passing);
  ASSERT_NE(child.Status, -1);
  const std::string& output = child.Output;
  const int status = child.Status;
  ASSERT_TRUE(WIFEXITED(status)) << output;  // ended, not crashed
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // The failing run reports its one failure and ends; the run after it passes.
  EXPECT_NE(output.find(std::string("[  FAILED  ] ") + c.Failing), std::string::npos);
  EXPECT_EQ(Occurrences(output, c.Failure), 1u);
  EXPECT_EQ(Occurrences(output, ": Failure\n"), 1u) << "no other failure in the child";
  EXPECT_NE(output.find(std::string("torn down: ") + c.Failing), std::string::npos) << "the failing run's TearDown ran";
  EXPECT_NE(output.find(std::string("[       OK ] ") + c.Passing), std::string::npos);
  EXPECT_NE(output.find("1 FAILED TEST"), std::string::npos);
  EXPECT_EQ(output.find("no window"), std::string::npos);
  if (HasFailure()) std::printf("the child's report:\n%s", output.c_str());
}

INSTANTIATE_TEST_SUITE_P(Pairs, AFailedRun, ::testing::ValuesIn(PAIRS),
                         [](const ::testing::TestParamInfo<FailedThenPassing>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
