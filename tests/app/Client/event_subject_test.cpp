/*
 * Checks that a notification pass stays correct when an observer changes or destroys the subject
 * from inside its own callback. Each parameterized case can give the three observers an action,
 * sends the value 7 once and compares their shared log of calls and farewells with the expected
 * order. Two further tests cover a nested notification of a second subject and a subject with no
 * observers.
 */
#include "app/Client/event_subject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Logs a call as name:value, so data must point to an int. During is an optional action that runs
// after the entry is written.
struct Observer : EventObserverClass {
  std::string Name;
  std::vector<std::string>* Log;
  std::function<void()> During;
  Observer(std::string name, std::vector<std::string>* log) : Name(std::move(name)), Log(log) {}
  void On_Event(void* data) override {
    Log->push_back(Name + ":" + std::to_string(*static_cast<int*>(data)));
    if (During) {
      // Moved into a local before the call, so a nested Notify that reaches this observer again
      // finds no action to repeat; in NotifiesAgain this ends the recursion after a:8.
      auto during = std::move(During);
      during();
    }
  }
  void Subject_Destroyed(EventSubjectClass*) override { Log->push_back(Name + " gone"); }
};

struct NotifyCase {
  const char* Name;
  // Sets up what observers a, b and c do while they are called; subject may be reset to destroy it.
  std::function<void(std::unique_ptr<EventSubjectClass>&, Observer&, Observer&, Observer&)> Setup;
  std::vector<std::string> Log;
};

class EventSubjectNotify : public testing::TestWithParam<NotifyCase> {};

TEST_P(EventSubjectNotify, NotificationSurvivesWhatTheObserverDoes) {
  std::vector<std::string> log;
  // Locals die in reverse order: a subject still alive at the end says goodbye to these observers,
  // which then write to log, so both must outlive it.
  Observer a("a", &log), b("b", &log), c("c", &log);
  auto subject = std::make_unique<EventSubjectClass>();
  subject->Add_Observer(&a);
  subject->Add_Observer(&b);
  subject->Add_Observer(&c);
  GetParam().Setup(subject, a, b, c);
  int data = 7;
  // May dangle once Notify returns, so the checks below use just the log and a static counter.
  EventSubjectClass* raw = subject.get();
  raw->Notify(&data);
  EXPECT_EQ(log, GetParam().Log);
  EXPECT_EQ(EventSubjectClass::Notifications_In_Progress(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventSubjectNotify,
    testing::Values(
        NotifyCase{"Plain", [](auto&, Observer&, Observer&, Observer&) {}, {"a:7", "b:7", "c:7"}},
        NotifyCase{"DestroysTheSubject",
                   [](auto& s, Observer& a, Observer&, Observer&) { a.During = [&s] { s.reset(); }; },
                   {"a:7", "a gone", "b gone", "c gone"}},
        NotifyCase{"LastDestroysTheSubject",
                   [](auto& s, Observer&, Observer&, Observer& c) { c.During = [&s] { s.reset(); }; },
                   {"a:7", "b:7", "c:7", "a gone", "b gone", "c gone"}},
        NotifyCase{"RemovesItself",
                   [](auto& s, Observer&, Observer& b, Observer&) {
                     b.During = [&s, &b] { s->Remove_Observer(&b); };
                   },
                   {"a:7", "b:7", "c:7"}},
        NotifyCase{"RemovesTheNext",
                   [](auto& s, Observer& a, Observer& b, Observer&) {
                     // b is registered but not yet called, so its removal must take effect within
                     // the running pass.
                     a.During = [&s, &b] { s->Remove_Observer(&b); };
                   },
                   {"a:7", "c:7"}},
        NotifyCase{"AddsAnObserver",
                   [](auto& s, Observer& a, Observer& b, Observer&) {
                     // b is already registered, so it gets a second entry at the end, which the
                     // running pass still reaches: b:7 appears twice.
                     a.During = [&s, &b] { s->Add_Observer(&b); };
                   },
                   {"a:7", "b:7", "c:7", "b:7"}},
        NotifyCase{"NotifiesAgain",
                   [](auto& s, Observer& a, Observer&, Observer&) {
                     a.During = [&s] {
                       int inner = 8;
                       s->Notify(&inner);
                     };
                   },
                   {"a:7", "a:8", "b:8", "c:8", "b:7", "c:7"}},
        NotifyCase{"InnerNotificationDestroysTheSubject",
                   [](auto& s, Observer& a, Observer& b, Observer&) {
                     a.During = [&s] {
                       int inner = 8;
                       s->Notify(&inner);
                     };
                     // Runs two levels deep, at b:8. Neither level may go on afterwards, so c:8,
                     // b:7 and c:7 are absent.
                     b.During = [&s] { s.reset(); };
                   },
                   {"a:7", "a:8", "b:8", "a gone", "b gone", "c gone"}}),
    [](const testing::TestParamInfo<NotifyCase>& info) { return std::string(info.param.Name); });

TEST(EventSubject, NestedNotificationOfAnotherSubjectCompletes) {
  std::vector<std::string> log;
  // The observers outlive the subjects, which tell them of their end.
  Observer a("a", &log), b("b", &log), x("x", &log);
  EventSubjectClass first, second;
  first.Add_Observer(&a);
  first.Add_Observer(&b);
  second.Add_Observer(&x);
  // The inner pass must finish without ending the outer one: x:2 comes before b:1.
  a.During = [&second] {
    int inner = 2;
    second.Notify(&inner);
  };
  int data = 1;
  first.Notify(&data);
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "x:2", "b:1"}));
  EXPECT_EQ(EventSubjectClass::Notifications_In_Progress(), 0u);
}

TEST(EventSubject, EmptySubjectCallsNothing) {
  EventSubjectClass subject;
  int data = 0;
  subject.Notify(&data);
  EXPECT_FALSE(subject.Remove_Observer(nullptr));
  EXPECT_EQ(subject.Observer_Count(), 0u);
}

}  // namespace
