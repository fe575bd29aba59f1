/*
 * Exercises ThreadClass, the list of registered threads, the millisecond clock and the message
 * pump hook, with real threads wherever threading matters. LoopThread is the worker that several
 * tests drive: it publishes its progress in atomics, and the test thread polls them with
 * statewait::Wait_Until before it asserts. ReportCapture swaps the process-wide report callback
 * for the length of a scope, so a test can count the reports its calls caused. Captured texts, the
 * last handler call and the pump count have static lifetime, so they are reset before use, and
 * these tests must not run side by side in one process.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Qflib/message_pump.h"
#include "Qflib/stopwatch.h"
#include "Qflib/thread.h"
#include "base/report/debug_report.h"
#include "platform/kernel/kernel.h"
#include "tests/support/state_wait.h"

namespace {

using Clock = std::chrono::steady_clock;

long Ms_Since(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Collects the reports made while it exists.
class ReportCapture {
 public:
  ReportCapture() {
    std::lock_guard<std::mutex> lock(Mutex());
    // The store is shared by all captures, so a new one starts by emptying it. A capture opened
    // inside another would wipe the outer one's texts.
    Texts().clear();
    Previous = Set_Debug_Report_Callback(&Callback);
  }
  ~ReportCapture() { Set_Debug_Report_Callback(Previous); }

  // Returns a copy taken under the lock, so the caller can walk the texts while other threads go
  // on reporting.
  std::vector<std::string> Get() const {
    std::lock_guard<std::mutex> lock(Mutex());
    return Texts();
  }
  // Counts reports, not occurrences: a text that holds the part twice still counts once.
  int Count_Containing(const std::string& part) const {
    const std::vector<std::string> texts = Get();
    return static_cast<int>(std::count_if(texts.begin(), texts.end(),
                                          [&](const std::string& t) { return t.find(part) != std::string::npos; }));
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  // Static because the callback is a plain function pointer and gets no object to write to.
  static std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
  }
  // May run on whichever thread makes the report, hence the lock around the shared store.
  static int Callback(int, const char* text) {
    std::lock_guard<std::mutex> lock(Mutex());
    Texts().emplace_back(text);
    return 0;
  }
  DebugReportCallback Previous = nullptr;
};

// Niceness of the calling thread; on Linux PRIO_PROCESS accepts a single thread's id. A result of
// -1 is a valid niceness, so a failure shows only in errno, which has to be cleared first. A
// failed call gives 0.
int Own_Nice() {
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  return errno == 0 ? nice : 0;
}

// Works until asked to stop.
class LoopThread : public ThreadClass {
 public:
  explicit LoopThread(const char* name) : ThreadClass(name) {}
  // Stop has to run here and not just in the base class: by the time a base destructor runs, the
  // atomics that Thread_Function uses are already gone.
  ~LoopThread() override { Stop(); }

  std::atomic<int> Starts{0};
  std::atomic<int> Passes{0};
  // 1000 lies outside the niceness range of -20 to 19, so it marks that the work has not stored
  // its value yet.
  std::atomic<int> StartNice{1000};
  std::atomic<bool> StopItself{false};
  // Starts as true, so the test passes only if the work itself has stored false.
  std::atomic<bool> RunningAfterOwnStop{true};

 protected:
  void Thread_Function() override {
    ++Starts;
    StartNice = Own_Nice();
    while (Is_Running()) {
      ++Passes;
      if (StopItself) {
        // Called on the worker's own thread. The loop condition is read again after this pass, so
        // a stop that takes effect at once leaves Passes at 1.
        Stop();
        RunningAfterOwnStop = Is_Running();
      }
      Sleep_Ms(1);
    }
  }
};

// How long Stop is given in the tests that judge whether it waited: a Stop that waits out its time is
// told apart from one that returned at once however busy the machine is.
constexpr unsigned LONG_STOP_MS = 60000;

TEST(Thread, StopWithoutAThreadReturnsAtOnce) {
  ThreadClass idle("Idle thread");
  const auto start = Clock::now();
  idle.Stop(LONG_STOP_MS);
  EXPECT_LT(Ms_Since(start), long(LONG_STOP_MS));
  EXPECT_FALSE(idle.Is_Running());
  EXPECT_EQ(idle.Get_Thread_ID(), 0u);
  EXPECT_EQ(idle.Get_Priority(), 0);
}

TEST(Thread, RunsRegisteredAndStopsOnRequest) {
  LoopThread t("Worker under test");
  t.Execute();
  EXPECT_TRUE(t.Is_Running());
  // More than three passes show that the loop is really turning and was not merely entered.
  ASSERT_TRUE(statewait::Wait_Until([&] { return t.Passes > 3; }));

  const uint32_t id = t.Get_Thread_ID();
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, ThreadClass::Get_Current_Thread_ID());
  ThreadRecordStruct record{};
  // Polled, so the test does not depend on how early in the thread's start the record appears.
  // After Stop the record is looked up just once, because it must be gone by then.
  ASSERT_TRUE(statewait::Wait_Until([&] { return Find_Registered_Thread("Worker under test", record); }));
  EXPECT_EQ(record.ThreadID, id);
  EXPECT_EQ(record.Reserved, -1);
  EXPECT_EQ(record.Flag, 0);

  ReportCapture reports;
  t.Stop(LONG_STOP_MS);
  EXPECT_EQ(reports.Count_Containing("did not stop"), 0) << "the work saw the request within the stop's time";
  EXPECT_FALSE(t.Is_Running());
  EXPECT_EQ(t.Get_Thread_ID(), 0u);
  EXPECT_FALSE(Find_Registered_Thread("Worker under test", record));
  EXPECT_EQ(t.Starts, 1);
}

// The work ignores the stop request, so Stop(50) first runs out its 50 ms and reports, then keeps
// waiting. The releaser sees the report, sleeps 20 ms more and sets Release, so Stop can't return
// before 50 + 20 = 70 ms.
TEST(Thread, StopWaitsForALateThreadAndReportsIt) {
  class StubbornThread : public ThreadClass {
   public:
    StubbornThread() : ThreadClass("Stubborn thread") {}
    ~StubbornThread() override { Stop(); }
    std::atomic<bool> Release{false};
    std::atomic<bool> Ended{false};

   protected:
    void Thread_Function() override {
      while (!Release) Sleep_Ms(1);  // ignores the running flag
      Ended = true;
    }
  };

  // Declared before the thread and so destroyed after it: the capture is still in place when the
  // thread's destructor calls Stop.
  ReportCapture reports;
  StubbornThread t;
  t.Execute();
  const std::string late_text = "\"Stubborn thread\" did not stop within 50 ms";
  // Needs a thread of its own, since the test thread is blocked inside Stop. The result of the
  // wait is not looked at: if it gives up, Release is still set and Stop can end.
  std::thread releaser([&] {  // lets the work end once the delay has been reported
    statewait::Wait_Until([&] { return reports.Count_Containing(late_text) > 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    t.Release = true;
  });
  const auto start = Clock::now();
  t.Stop(50);
  const long waited = Ms_Since(start);
  releaser.join();

  EXPECT_TRUE(t.Ended.load());  // never killed: the work ran to its end
  EXPECT_GE(waited, 70);
  EXPECT_EQ(t.Get_Thread_ID(), 0u);
  EXPECT_EQ(reports.Count_Containing(late_text), 1);
}

TEST(Thread, CanBeExecutedAgainAfterItsWorkEnded) {
  class OnceThread : public ThreadClass {
   public:
    OnceThread() : ThreadClass("Once thread") {}
    ~OnceThread() override { Stop(); }
    std::atomic<int> Runs{0};

   protected:
    void Thread_Function() override { ++Runs; }
  };
  OnceThread t;
  t.Execute();
  // Both conditions are needed. An id of 0 alone could be seen before the work has run, and Runs
  // == 1 alone while the thread is still finishing, when a second Execute could count as one made
  // during a run.
  ASSERT_TRUE(statewait::Wait_Until([&] { return t.Runs == 1 && t.Get_Thread_ID() == 0; }));
  EXPECT_FALSE(t.Is_Running());  // the work has returned
  const auto start = Clock::now();
  t.Stop(LONG_STOP_MS);  // nothing left to wait for
  EXPECT_LT(Ms_Since(start), long(LONG_STOP_MS));
  t.Execute();
  ASSERT_TRUE(statewait::Wait_Until([&] { return t.Runs == 2; }));
  t.Stop();
}

TEST(Thread, ExecuteWhileRunningIsReportedAndIgnored) {
  ReportCapture reports;
  LoopThread t("Busy thread");
  t.Execute();
  // Makes sure the second Execute meets work that is under way.
  ASSERT_TRUE(statewait::Wait_Until([&] { return t.Starts == 1; }));
  t.Execute();
  EXPECT_EQ(reports.Count_Containing("executed while it runs"), 1);
  t.Stop();
  EXPECT_EQ(t.Starts, 1);
}

TEST(Thread, StopFromTheWorkItselfDoesNotWait) {
  LoopThread t("Self-stopping thread");
  // Set before Execute so that the very first pass sees it.
  t.StopItself = true;
  t.Execute();
  // The pass count rules out the moment before the work began, when the id may be 0 as well.
  ASSERT_TRUE(statewait::Wait_Until([&] { return t.Get_Thread_ID() == 0 && t.Passes > 0; }));
  EXPECT_FALSE(t.RunningAfterOwnStop.load());
  EXPECT_EQ(t.Passes, 1);
  t.Stop();
}

TEST(Thread, PriorityIsAppliedAtStartAndWhileRunning) {
  const int base = Own_Nice();
  LoopThread t("Priority thread");
  t.Set_Priority(-2);  // before Execute: applied when the thread starts
  EXPECT_EQ(t.Get_Priority(), -2);
  t.Execute();
  ASSERT_TRUE(statewait::Wait_Until([&] { return t.StartNice != 1000; }));
  // Each priority step below 0 adds 2 to the niceness, capped at 19, the highest Linux allows.
  // With a base of 0, -2 gives 4 and -3 gives 6; with a base of 17 both give 19.
  EXPECT_EQ(t.StartNice, std::min(base + 4, 19));

  // The second priority is lower than the first, so the niceness only rises, which Linux permits
  // without special rights.
  t.Set_Priority(-3);  // while running: applied at once
  errno = 0;
  const int now = getpriority(PRIO_PROCESS, static_cast<id_t>(t.Get_Thread_ID()));
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(now, std::min(base + 6, 19));
  t.Stop();
  EXPECT_EQ(t.Get_Priority(), -3);
  EXPECT_EQ(Own_Nice(), base);  // the caller is untouched
}

class ThrowingThread : public ThreadClass {
 public:
  explicit ThrowingThread(ThreadExceptionHandlerType handler) : ThreadClass("Throwing thread", handler) {}
  ~ThrowingThread() override { Stop(); }

 protected:
  void Thread_Function() override { throw std::runtime_error("boom"); }
};

// Filled by the handler and read by the test after Stop has returned, which is why the fields
// carry no lock.
struct HandlerCall {
  int Calls = 0;
  unsigned int Code = 0;
  std::string Name;
  std::string What;
  bool HasException = false;
};
HandlerCall LastHandlerCall;
int HandlerResult = THREAD_EXCEPTION_HANDLED;

// Copies the name and the text into strings, so the record does not depend on info after the call.
// HandlerResult lets the test choose the answer for each case.
int Record_Exception(unsigned int code, ThreadExceptionInfoStruct* info) {
  ++LastHandlerCall.Calls;
  LastHandlerCall.Code = code;
  LastHandlerCall.Name = info->ThreadName;
  LastHandlerCall.What = info->What;
  LastHandlerCall.HasException = static_cast<bool>(info->Exception);
  return HandlerResult;
}

TEST(Thread, ExceptionsOfTheWorkGoToTheHandlerOrAreReported) {
  // A handler that accepts the exception suppresses the report; one that declines is called and
  // the report follows too; without a handler there is just the report.
  const struct {
    ThreadExceptionHandlerType Handler;
    int Result;
    int ExpectedCalls;
    int ExpectedReports;
  } cases[] = {
      {&Record_Exception, THREAD_EXCEPTION_HANDLED, 1, 0},
      {&Record_Exception, THREAD_EXCEPTION_NOT_HANDLED, 1, 1},
      {nullptr, 0, 0, 1},
  };
  for (const auto& c : cases) {
    ReportCapture reports;
    LastHandlerCall = HandlerCall{};
    HandlerResult = c.Result;
    ThrowingThread t(c.Handler);
    t.Execute();
    t.Stop();  // the thread ended normally: nothing to wait for
    EXPECT_EQ(t.Get_Thread_ID(), 0u);
    EXPECT_EQ(LastHandlerCall.Calls, c.ExpectedCalls);
    if (c.ExpectedCalls > 0) {
      EXPECT_EQ(LastHandlerCall.Code, THREAD_EXCEPTION_CPP);
      EXPECT_EQ(LastHandlerCall.Name, "Throwing thread");
      EXPECT_EQ(LastHandlerCall.What, "boom");
      EXPECT_TRUE(LastHandlerCall.HasException);
    }
    EXPECT_EQ(reports.Count_Containing("\"Throwing thread\" ended by an exception: boom"), c.ExpectedReports);
  }
}

TEST(Thread, Names) {
  ThreadClass unnamed;
  EXPECT_STREQ(unnamed.Get_Name(), "No name");

  ReportCapture reports;
  const std::string long_name(80, 'x');
  ThreadClass named(long_name.c_str());
  // Of the 80 characters given, 66 are kept, and cutting the name makes exactly one report.
  EXPECT_EQ(std::string(named.Get_Name()), std::string(66, 'x'));
  EXPECT_EQ(reports.Get().size(), 1u);
}

TEST(ThreadList, RegisterUpdatesByNameAndUnregisterRemoves) {
  // The list belongs to the whole process and may already hold entries, so counts are compared
  // with this starting value.
  const int before = Get_Registered_Thread_Count();
  Register_Thread(5, "List test thread", 3);
  Register_Thread(9, "List test thread", 1);  // same name: only the id changes
  EXPECT_EQ(Get_Registered_Thread_Count(), before + 1);
  ThreadRecordStruct record{};
  ASSERT_TRUE(Find_Registered_Thread("List test thread", record));
  EXPECT_EQ(record.ThreadID, 9u);
  EXPECT_EQ(record.Flag, 3);
  EXPECT_EQ(record.Reserved, -1);

  Register_Thread(1, nullptr, 0);  // ignored
  Unregister_Thread(1, nullptr);
  EXPECT_EQ(Get_Registered_Thread_Count(), before + 1);

  Unregister_Thread(12345, "List test thread");  // the id is not compared
  EXPECT_FALSE(Find_Registered_Thread("List test thread", record));
  EXPECT_EQ(Get_Registered_Thread_Count(), before);

  const std::string long_name(200, 'n');
  Register_Thread(7, long_name.c_str(), 0);
  // The stored name is cut to 127 characters, yet the full 200-character name must still find the
  // record and later remove it.
  ASSERT_TRUE(Find_Registered_Thread(long_name.c_str(), record));
  EXPECT_EQ(std::string(record.Name), std::string(127, 'n'));
  Unregister_Thread(7, long_name.c_str());
  EXPECT_EQ(Get_Registered_Thread_Count(), before);
}

TEST(ThreadList, ManyThreadsChangeItAtOnce) {
  const int before = Get_Registered_Thread_Count();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      const std::string name = "List stress " + std::to_string(t);
      for (int i = 0; i < 2000; ++i) {
        Register_Thread(static_cast<uint32_t>(i), name.c_str(), 2);
        ThreadRecordStruct record{};
        // Each thread uses a name of its own, so between its Register and Unregister the record
        // must be there, whatever the other seven threads do to the list.
        if (!Find_Registered_Thread(name.c_str(), record)) ADD_FAILURE() << "record lost";
        Unregister_Thread(0, name.c_str());
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(Get_Registered_Thread_Count(), before);
}

// The unsigned difference stays right across the wrap: from 4294967000 it takes 296 ms to reach
// 2^32, and 300 more give 596.
TEST(MillisecondClock, ElapsedIsTakenModuloTheWrap) {
  const struct {
    uint32_t Start;
    uint32_t Now;
    uint32_t Expected;
  } cases[] = {
      {1000, 1500, 500}, {4294967000u, 300, 596}, {4294967295u, 0, 1}, {77, 77, 0}, {0, 4294967295u, 4294967295u},
  };
  for (const auto& c : cases) {
    plat::Set_Manual_Clock(true, c.Start);
    MillisecondClockClass clock;
    clock.Start();
    plat::Set_Manual_Clock(true, c.Now);
    EXPECT_EQ(clock.Elapsed(), c.Expected) << c.Start << " -> " << c.Now;
  }
  plat::Set_Manual_Clock(true, 4294967000u);
  Stopwatch_Start();
  plat::Advance_Manual_Clock(596);
  EXPECT_EQ(Stopwatch_Elapsed(), 596u);
  // Gives the real clock back; otherwise later tests in this process would run on the frozen one.
  plat::Set_Manual_Clock(false);
}

int PumpCalls = 0;
void Count_Pump() { ++PumpCalls; }

TEST(MessagePump, CallsTheInstalledStep) {
  PumpCalls = 0;
  // Installing null returns the earlier hook, which the last line puts back. The setter hands back
  // what it replaced, so the checks on its result also confirm what was installed.
  const PumpMessagesHook previous = Set_Pump_Messages_Hook(nullptr);
  Pump_Messages();  // no step installed: nothing happens
  EXPECT_EQ(Set_Pump_Messages_Hook(&Count_Pump), nullptr);
  Pump_Messages();
  Pump_Messages();
  EXPECT_EQ(PumpCalls, 2);
  EXPECT_EQ(Set_Pump_Messages_Hook(previous), &Count_Pump);
}

}  // namespace
