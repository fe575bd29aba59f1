#include "app/kernel/kernel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/dbgmgr/program_clock.h"
#include "app/input/input.h"
#include "platform/kernel/kernel.h"
#include "platform/window/window.h"
#include "tests/app/input/input_fixture.h"
#include "tests/support/report_capture.h"

namespace {

std::vector<std::string> Log;

// A task that logs its steps and runs an action of the test's choice in one of them.
class TestTask : public TaskClass {
 public:
  TestTask(std::string name, bool focus, int32_t interval = 0, bool delete_when_removed = false)
      : Name(std::move(name)), Focus(focus), Interval(interval), DeleteWhenRemoved(delete_when_removed) {}
  ~TestTask() override { Log.push_back(Name + ".deleted"); }

  bool Accept_Focus() override { return Focus; }
  bool Yield_Focus() override { return Yields; }
  int32_t Get_Interval() override { return Interval; }
  void Process_Input() override { Step("input", OnInput); }
  void Run() override { Step("run", OnRun); }
  void Render() override { Step("render", OnRender); }
  bool Shutdown() override {
    Log.push_back(Name + ".shutdown");
    return true;
  }
  bool Delete_When_Removed() override { return DeleteWhenRemoved; }

  std::string Name;
  bool Focus;
  int32_t Interval;
  bool DeleteWhenRemoved;
  bool Yields = true;
  std::function<void()> OnInput, OnRun, OnRender;

 private:
  void Step(const char* what, std::function<void()>& action) {
    Log.push_back(Name + "." + what);
    if (action) {
      auto a = action;  // the action may delete this task
      a();
    }
  }
};

class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log.clear();
    plat::Set_Manual_Clock(true, 100000);
    Reset_Program_Clock();
    Get_Program_Time_Ms();  // program time 0 from here
  }
  void TearDown() override {
    Set_Kernel_Engine_Hooks(KernelEngineHooks{});
    plat::Set_Manual_Clock(false);
  }
  static uint32_t Now() { return Get_Program_Time_Ms(); }
};

TEST_F(KernelTest, EmptyListNeitherSleepsNorKeepsRunning) {
  KernelClass kernel;
  EXPECT_EQ(KernelClass::Get_Instance(), &kernel);
  EXPECT_TRUE(kernel.Start());
  EXPECT_TRUE(kernel.Run_One_Cycle());
  EXPECT_EQ(Now(), 0u);
  EXPECT_FALSE(kernel.Keep_Running());
  EXPECT_EQ(kernel.Run(), 0);
  EXPECT_EQ(Now(), 0u);
}

TEST_F(KernelTest, SleepsUntilTheEarliestTaskIsDue) {
  KernelClass kernel;
  TestTask slow("slow", false, 500);
  kernel.Add_Task(&slow);
  kernel.Run_One_Cycle();
  EXPECT_EQ(Now(), 500u) << "a new task waits until the program time reaches its interval";
  EXPECT_EQ(slow.Get_Last_Run_Time(), 500u);
  plat::Advance_Manual_Clock(200);
  kernel.Run_One_Cycle();
  EXPECT_EQ(Now(), 1000u) << "slept 300 ms";
  EXPECT_EQ(slow.Get_Last_Run_Time(), 1000u);

  // Two tasks due in 10 and 50 ms: sleep 10, run only the first.
  TestTask a("a", false, 10), b("b", false, 50);
  kernel.Add_Task(&a);
  kernel.Add_Task(&b);
  kernel.Run_One_Cycle();  // new, and the program time is past their intervals: due at once
  EXPECT_EQ(Now(), 1000u);
  Log.clear();
  kernel.Run_One_Cycle();
  EXPECT_EQ(Now(), 1010u);
  EXPECT_EQ(Log, std::vector<std::string>{"a.run"});

  // The loop never spins: a second of cycles is 100 sleeps of 10 ms.
  int cycles = 0;
  while (Now() < 2010) {
    kernel.Run_One_Cycle();
    ++cycles;
  }
  EXPECT_EQ(cycles, 100);
  kernel.Remove_Task(&slow);
  kernel.Remove_Task(&a);
  kernel.Remove_Task(&b);
}

// A new task is due at once, once the program time is past its interval, however long the program has
// run: past 2^31 ms (24.8 days), up to the clock's wrap at 49.7 days, a signed difference of 32-bit times
// would put its last-run time of 0 in the future. Through the kernel's cycle as the program meets it: a
// task added beside one that keeps running (the reliable UDP's pump task, interval 100), a successor added
// by the focus task that hands over in its step (the game task, interval 500 while the kernel does not
// render), a task beside one that is not due; and 25 days on, a task kept in the list and one added again.
TEST_F(KernelTest, ANewTaskIsDueAtOnceHoweverLongTheProgramHasRun) {
  struct Case {
    const char* What;
    uint32_t ProgramMs;
  };
  constexpr uint32_t DAY_MS = 86400000u;
  for (const Case& c : {Case{"past 2^31 by one interval and a millisecond", 0x80000000u + 501u},
                        Case{"past 2^31 by a day", 0x80000000u + DAY_MS}, Case{"a minute before the wrap", 0u - 60000u},
                        Case{"a millisecond before the wrap", 0xFFFFFFFFu}}) {
    SCOPED_TRACE(c.What);
    Reset_Program_Clock();
    Get_Program_Time_Ms();
    plat::Advance_Manual_Clock(c.ProgramMs);
    ASSERT_EQ(Now(), c.ProgramMs);
    Log.clear();
    KernelClass kernel;

    // Beside a task that keeps running.
    TestTask old("old", false), pump("pump", false, 100);
    kernel.Add_Task(&old);
    kernel.Run_One_Cycle();
    kernel.Add_Task(&pump);
    Log.clear();
    kernel.Run_One_Cycle();
    EXPECT_EQ(Log, (std::vector<std::string>{"old.run", "pump.run"}));
    EXPECT_EQ(Now(), c.ProgramMs) << "no sleep";

    // Handed over to in the focus task's step: the successor runs in the same cycle.
    TestTask* login = new TestTask("login", true, 0, true);
    TestTask* game = new TestTask("game", true, 500, true);
    login->OnRun = [&] {
      kernel.Add_Task(game);
      kernel.Set_Focus_Task(game);
      kernel.Remove_Task(login);
    };
    kernel.Add_Task(login);
    Log.clear();
    kernel.Run_One_Cycle();
    EXPECT_EQ(Log, (std::vector<std::string>{"old.run", "login.input", "login.run", "login.shutdown", "login.deleted",
                                             "game.input", "game.run"}));
    kernel.Remove_Task(&old);
    kernel.Remove_Task(&pump);

    // Beside a task that is not due: no sleep before its first run.
    TestTask alone("alone", false, 500);
    kernel.Add_Task(&alone);
    Log.clear();
    kernel.Run_One_Cycle();
    EXPECT_EQ(Log, std::vector<std::string>{"alone.run"});
    EXPECT_EQ(Now(), c.ProgramMs) << "the cycle slept " << Now() - c.ProgramMs << " ms before a new task's first run";

    // Taken out, and added again 25 days later (the kernel held up that long): both tasks are due.
    kernel.Remove_Task(&alone);
    plat::Advance_Manual_Clock(25 * DAY_MS);
    kernel.Add_Task(&alone);
    Log.clear();
    const uint32_t back = Now();
    kernel.Run_One_Cycle();
    EXPECT_EQ(Log, (std::vector<std::string>{"game.input", "game.run", "alone.run"}));
    EXPECT_EQ(Now(), back) << "the cycle slept " << Now() - back << " ms before the task's run";

    // From then on, the interval counts from the last run.
    Log.clear();
    kernel.Run_One_Cycle();
    EXPECT_EQ(Log, (std::vector<std::string>{"game.input", "game.run", "alone.run"}));
    EXPECT_EQ(Now() - back, 500u) << "slept the interval";
    kernel.Remove_Task(game);
    kernel.Remove_Task(&alone);
  }
}

TEST_F(KernelTest, LaterTasksAreJudgedByTheTimeAfterEarlierSteps) {
  KernelClass kernel;
  TestTask slow("slow", false, 0), next("next", false, 30);
  slow.OnRun = [] { plat::Advance_Manual_Clock(40); };
  kernel.Add_Task(&slow);
  kernel.Add_Task(&next);
  kernel.Run_One_Cycle();
  EXPECT_EQ(next.Get_Last_Run_Time(), 40u) << "stamped after the slow step";
  kernel.Remove_Task(&slow);
  kernel.Remove_Task(&next);
}

TEST_F(KernelTest, FocusTaskGetsInputRunAndRenderOthersOnlyRun) {
  KernelClass kernel;
  int device_tests = 0;
  static bool device_usable;
  device_usable = true;
  KernelEngineHooks hooks;
  hooks.Check_Device = [] { return device_usable; };
  Set_Kernel_Engine_Hooks(hooks);
  TestTask front("front", true), back("back", false);
  kernel.Add_Task(&back);
  kernel.Add_Task(&front);
  kernel.Start();
  EXPECT_TRUE(front.Has_Focus());
  kernel.Run_One_Cycle();
  EXPECT_EQ(Log, (std::vector<std::string>{"back.run", "front.input", "front.run"})) << "rendering disabled";
  EXPECT_FALSE(kernel.Can_Render());

  kernel.Set_Rendering_Enabled(true);
  Log.clear();
  kernel.Run_One_Cycle();
  EXPECT_EQ(Log, (std::vector<std::string>{"back.run", "front.input", "front.run", "front.render"}));
  EXPECT_TRUE(kernel.Can_Render());
  device_usable = false;
  Log.clear();
  kernel.Run_One_Cycle();
  EXPECT_EQ(Log, (std::vector<std::string>{"back.run", "front.input", "front.run"})) << "device lost";
  EXPECT_FALSE(kernel.Is_Device_Ready());
  kernel.Set_Rendering_Enabled(false);
  device_usable = true;
  kernel.Run_One_Cycle();
  EXPECT_FALSE(kernel.Is_Device_Ready()) << "no test while rendering is off";
  (void)device_tests;
  kernel.Remove_Task(&front);
  kernel.Remove_Task(&back);
}

TEST_F(KernelTest, FocusTaskRemovingItselfIsDeletedAfterItsStep) {
  KernelClass kernel;
  TestTask* leaving = new TestTask("leaving", true, 0, true);
  TestTask after("after", false);
  leaving->OnInput = [&] { kernel.Remove_Task(leaving); };
  kernel.Add_Task(leaving);
  kernel.Add_Task(&after);
  kernel.Set_Rendering_Enabled(true);
  kernel.Run_One_Cycle();
  EXPECT_EQ(Log, (std::vector<std::string>{"leaving.input", "leaving.shutdown", "leaving.deleted", "after.run"}));
  EXPECT_EQ(kernel.Get_Task_Count(), 1);
  EXPECT_EQ(kernel.Get_Focus_Task(), nullptr);
  kernel.Remove_Task(&after);
}

TEST_F(KernelTest, TaskRemovedByAnotherIsDeletedAtOnceAndSkipped) {
  KernelClass kernel;
  TestTask first("first", false);
  TestTask* second = new TestTask("second", false, 0, true);
  TestTask third("third", false);
  first.OnRun = [&] { kernel.Remove_Task(second); };
  kernel.Add_Task(&first);
  kernel.Add_Task(second);
  kernel.Add_Task(&third);
  kernel.Run_One_Cycle();
  EXPECT_EQ(Log, (std::vector<std::string>{"first.run", "second.shutdown", "second.deleted", "third.run"}));
  kernel.Remove_Task(&first);
  kernel.Remove_Task(&third);
}

TEST_F(KernelTest, HandoverInBothOrders) {
  KernelClass kernel;
  // Login: add the successor, give it the focus, remove itself.
  TestTask* login = new TestTask("login", true, 0, true);
  TestTask* game = new TestTask("game", true, 0, true);
  login->OnRun = [&] {
    kernel.Add_Task(game);
    kernel.Set_Focus_Task(game);
    kernel.Remove_Task(login);
  };
  kernel.Add_Task(login);
  kernel.Run_One_Cycle();
  EXPECT_EQ(Log, (std::vector<std::string>{"login.input", "login.run", "login.shutdown", "login.deleted",
                                           "game.input", "game.run"}));
  EXPECT_EQ(kernel.Get_Focus_Task(), game);

  // Game: remove itself first, then add a new login task.
  Log.clear();
  TestTask* login2 = new TestTask("login2", true, 0, true);
  game->OnRun = [&] {
    kernel.Remove_Task(game);
    kernel.Add_Task(login2);
    kernel.Set_Focus_Task(login2);
  };
  kernel.Run_One_Cycle();
  EXPECT_EQ(Log, (std::vector<std::string>{"game.input", "game.run", "game.shutdown", "game.deleted",
                                           "login2.input", "login2.run"}));
  EXPECT_EQ(kernel.Get_Focus_Task(), login2);
  Log.clear();
  EXPECT_TRUE(kernel.Shutdown_All_Tasks());
  EXPECT_EQ(Log, (std::vector<std::string>{"login2.shutdown", "login2.deleted"}));
}

TEST_F(KernelTest, FocusMovesToTheNextAcceptingTask) {
  KernelClass kernel;
  TestTask a("a", true), plain("plain", false), b("b", true);
  kernel.Add_Task(&a);
  kernel.Add_Task(&plain);
  kernel.Add_Task(&b);
  EXPECT_EQ(kernel.Get_Focus_Task(), &a);
  InputEvent multiply;
  multiply.Code = VK_MULTIPLY;
  EXPECT_TRUE(kernel.Handle_Kernel_Input(multiply));
  EXPECT_EQ(kernel.Get_Focus_Task(), &b);
  EXPECT_TRUE(kernel.Handle_Kernel_Input(multiply));
  EXPECT_EQ(kernel.Get_Focus_Task(), &a);
  multiply.Flags = INPUT_FLAG_RELEASE;
  EXPECT_FALSE(kernel.Handle_Kernel_Input(multiply));

  // A focus task that refuses to yield keeps the focus through everything.
  a.Yields = false;
  EXPECT_FALSE(kernel.Set_Focus_Task(&b));
  EXPECT_FALSE(kernel.Remove_Task(&a));
  kernel.Next_Focus_Task();
  EXPECT_FALSE(kernel.Shutdown_All_Tasks());
  EXPECT_EQ(kernel.Get_Focus_Task(), &a);
  EXPECT_EQ(kernel.Get_Task_Count(), 3);
  a.Yields = true;

  // The only accepting task refusing again leaves no focus.
  b.Focus = false;
  a.Focus = false;
  kernel.Next_Focus_Task();
  EXPECT_EQ(kernel.Get_Focus_Task(), nullptr);
  EXPECT_FALSE(kernel.Set_Focus_Task(&plain));
  kernel.Remove_Task(&a);
  kernel.Remove_Task(&plain);
  kernel.Remove_Task(&b);
}

TEST_F(KernelTest, MisuseIsReportedAndHarmless) {
  ReportCapture reports;
  TestTask a("a", true), stranger("stranger", true);
  {
    KernelClass kernel;
    EXPECT_TRUE(kernel.Add_Task(&a));
    EXPECT_FALSE(kernel.Add_Task(&a));
    EXPECT_FALSE(kernel.Add_Task(nullptr));
    EXPECT_EQ(kernel.Get_Task_Count(), 1);
    EXPECT_TRUE(kernel.Remove_Task(&stranger));
    EXPECT_TRUE(kernel.Remove_Task(nullptr));
    EXPECT_FALSE(kernel.Set_Focus_Task(&stranger)) << "a focus task outside the list would never run";
    EXPECT_EQ(kernel.Get_Focus_Task(), &a);
    EXPECT_GE(reports.Count(), 5u);
    {
      ReportCapture second_reports;
      KernelClass second;
      EXPECT_TRUE(second_reports.Contains("Instance == nullptr"));
      EXPECT_EQ(KernelClass::Get_Instance(), &second);
    }
    EXPECT_EQ(a.Get_Kernel(), &kernel);
  }
  EXPECT_EQ(a.Get_Kernel(), nullptr) << "a destroyed kernel is not left behind in its tasks";
  EXPECT_FALSE(a.Has_Focus());
  EXPECT_EQ(KernelClass::Get_Instance(), nullptr);
}

TEST_F(KernelTest, ShutdownFromARunningTaskEndsTheCycle) {
  KernelClass kernel;
  TestTask* self = new TestTask("self", true, 0, true);
  TestTask keeper("keeper", false);
  TestTask later("later", false);
  self->OnRun = [&] { kernel.Shutdown_All_Tasks(); };
  kernel.Add_Task(&keeper);
  kernel.Add_Task(self);
  kernel.Add_Task(&later);
  kernel.Run_One_Cycle();
  EXPECT_EQ(Log, (std::vector<std::string>{"keeper.run", "self.input", "self.run", "keeper.shutdown",
                                           "later.shutdown", "self.shutdown", "self.deleted"}));
  EXPECT_FALSE(kernel.Keep_Running());
  EXPECT_EQ(keeper.Get_Kernel(), nullptr);
}

// A step left by an exception (a test program throws a fatal failure out of the step it happens in)
// ends as a step ends: no task is current afterwards, so the shut-down that follows shuts the task down
// and deletes it like any other; a task that removed itself before the throw is deleted, at the latest
// with the kernel.
TEST_F(KernelTest, AStepLeftByAnExceptionEndsAsAStep) {
  struct Thrown {};
  {
    KernelClass kernel;
    TestTask* failing = new TestTask("failing", true, 0, true);
    failing->OnRender = [] { throw Thrown{}; };
    kernel.Add_Task(failing);
    kernel.Set_Rendering_Enabled(true);
    EXPECT_THROW(kernel.Run_One_Cycle(), Thrown);
    EXPECT_EQ(kernel.Get_Current_Task(), nullptr);
    kernel.Shutdown_All_Tasks();
  }
  EXPECT_EQ(Log, (std::vector<std::string>{"failing.input", "failing.run", "failing.render", "failing.shutdown",
                                           "failing.deleted"}));
  Log.clear();
  {
    KernelClass kernel;
    TestTask* leaving = new TestTask("leaving", true, 0, true);
    leaving->OnRun = [&kernel, leaving] {
      kernel.Remove_Task(leaving);
      throw Thrown{};
    };
    kernel.Add_Task(leaving);
    EXPECT_THROW(kernel.Run_One_Cycle(), Thrown);
    EXPECT_EQ(kernel.Get_Current_Task(), nullptr);
  }
  EXPECT_EQ(Log, (std::vector<std::string>{"leaving.input", "leaving.run", "leaving.shutdown", "leaving.deleted"}));
}

TEST_F(KernelTest, EngineHooksAtStartAndShutdown) {
  static std::vector<std::string> calls;
  calls.clear();
  KernelEngineHooks hooks;
  hooks.Set_Load_On_Demand = [](bool on) { calls.push_back(on ? "demand on" : "demand off"); };
  hooks.Free_Unused_Assets = [] { calls.push_back("free"); };
  Set_Kernel_Engine_Hooks(hooks);
  KernelClass kernel;
  kernel.Start();
  kernel.Shutdown_All_Tasks();
  EXPECT_EQ(calls, (std::vector<std::string>{"demand on", "free"}));
}

// The whole loop driven by posted messages.
class KernelWindowTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    Window = Start_Input_On_Hidden_Window();
    ASSERT_NE(Window, nullptr);
  }
  void TearDown() override {
    Input_Shutdown();
    plat::window::Close_Main_Window();
    KernelTest::TearDown();
  }
  HWND Window = nullptr;
};

TEST_F(KernelWindowTest, EscapeWithoutFocusShutsEverythingDown) {
  KernelClass kernel;
  TestTask* owned = new TestTask("owned", false, 0, true);
  TestTask kept("kept", false, 100);
  kernel.Add_Task(owned);
  kernel.Add_Task(&kept);
  kernel.Start();
  plat::window::Post_Key(VK_ESCAPE, true);
  plat::window::Post_Key(VK_ESCAPE, false);
  EXPECT_EQ(kernel.Run(), 0);
  EXPECT_EQ(Log, (std::vector<std::string>{"owned.shutdown", "owned.deleted", "kept.shutdown"}));
  InputEvent e;
  ASSERT_TRUE(Input_Peek_Event(e)) << "the loop ended before the release was pumped";
  kernel.Pump_Messages();
  EXPECT_FALSE(Input_Peek_Event(e)) << "without focus the pump discards it";
}

TEST_F(KernelWindowTest, EventsWaitForTheFocusTaskAndQuitEndsTheLoop) {
  KernelClass kernel;
  TestTask front("front", true);
  std::vector<uint16_t> taken;
  front.OnInput = [&] {
    InputEvent e;
    while (Input_Peek_Event(e)) {
      Input_Get_Event(e);
      taken.push_back(e.Code);
    }
  };
  int runs = 0;
  front.OnRun = [&] {
    if (++runs == 2) plat::window::Post_Close();
  };
  kernel.Add_Task(&front);
  kernel.Start();
  plat::window::Post_Key(VK_ESCAPE, true);
  plat::window::Post_Mouse_Button(1, true, 10, 10);
  EXPECT_EQ(kernel.Run(), 0);
  EXPECT_TRUE(kernel.Is_Quitting());
  EXPECT_EQ(taken, (std::vector<uint16_t>{VK_ESCAPE, VK_LBUTTON})) << "Escape with focus is the task's";
  EXPECT_EQ(runs, 3) << "one more cycle after the quit message";
  kernel.Remove_Task(&front);
}

TEST_F(KernelWindowTest, KeypadMultiplyMovesTheFocusThroughThePump) {
  KernelClass kernel;
  TestTask a("a", true), b("b", true);
  kernel.Add_Task(&a);
  kernel.Add_Task(&b);
  plat::window::Post_Key(VK_MULTIPLY, true);
  kernel.Pump_Messages();
  EXPECT_EQ(kernel.Get_Focus_Task(), &b);
  InputEvent e;
  EXPECT_FALSE(Input_Peek_Event(e)) << "the kernel used it";
  plat::window::Post_Key(VK_MULTIPLY, false);
  kernel.Pump_Messages();
  EXPECT_TRUE(Input_Peek_Event(e)) << "a release stays for the focus task";
  kernel.Remove_Task(&a);
  kernel.Remove_Task(&b);
}

}  // namespace
