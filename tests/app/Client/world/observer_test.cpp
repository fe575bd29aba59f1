/*
 * Checks two ways of telling others that an object is going away: observer lists, which call their
 * observers last first, and links chained into an object's watcher list, whose owners are told
 * from head to tail. The fakes append a line to a shared log for each call, so comparing one
 * vector checks who was called, in what order and how often. Lifetimes follow declaration order: a
 * list is destroyed before its observers, and link owners before the client with the watched
 * objects.
 */
#include "app/Client/world/observer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/report_capture.h"
#include "world_fakes.h"

using namespace worldtest;

namespace {

// Records its calls in a shared log; may leave the list when notified and, unless told to stay,
// when the subject goes.
class LogObserver : public ObserverClass {
 public:
  LogObserver(std::string name, std::vector<std::string>& log) : Name(std::move(name)), Log(log) {}
  void Notify(ObserverListClass& list, void* data) override {
    Log.push_back(Name + (data ? " notified" : " notified null"));
    // Deletes itself from the very list that is calling it, so the walk has to survive a removal.
    if (LeaveOnNotify) list.Delete(this);
  }
  void Subject_Destroyed(ObserverListClass& list) override {
    Log.push_back(Name + " released");
    // An observer is expected to take itself off the list here; with Stay set it does not, and the
    // list must drop it.
    if (!Stay) list.Delete(this);
  }
  std::string Name;
  std::vector<std::string>& Log;
  bool LeaveOnNotify = false;
  bool Stay = false;
};

// An owner of links that records which of its links fired.
class LinkOwner : public ObserverRootClass {
 public:
  explicit LinkOwner(std::vector<std::string>& log, std::string name = "owner") : Log(log), Name(std::move(name)) {}
  void Client_Object_Destroyed(ObjectObserverLinkClass* link) override {
    // The link is recognised by address alone, so a link that is not a member of this owner logs
    // as "other".
    Log.push_back(Name + (link == &First ? " first" : link == &Second ? " second" : " other"));
    // Runs after the log entry, so the call is on record even if the callback moves or deletes
    // links.
    if (OnCall) OnCall(link);
  }
  std::vector<std::string>& Log;
  std::string Name;
  ObjectObserverLinkClass First;
  ObjectObserverLinkClass Second;
  std::function<void(ObjectObserverLinkClass*)> OnCall;
};

}  // namespace

TEST(ObserverList, CapacityAndGrowthStep) {
  struct Case {
    int capacity;
    int allocated;
    int step;
  };
  // The steps fit a quarter of the capacity held between 2 and 16: 4 gives 1, raised to 2; 12
  // gives 3; 100 gives 25, cut to 16. A negative capacity counts as 0.
  for (const Case c : {Case{0, 0, 2}, Case{-5, 0, 2}, Case{4, 4, 2}, Case{12, 12, 3}, Case{40, 40, 10}, Case{100, 100, 16}}) {
    ObserverListClass list(c.capacity);
    EXPECT_EQ(list.Length(), c.allocated) << c.capacity;
    EXPECT_EQ(list.Count(), 0) << c.capacity;
    EXPECT_EQ(list.Growth_Step(), c.step) << c.capacity;
  }
  // An empty list grows by its step as observers come.
  std::vector<std::string> log;
  LogObserver a("a", log), b("b", log), c("c", log);
  ObserverListClass list(0);
  list.Add(&a);
  EXPECT_EQ(list.Length(), 2);
  list.Add(&b);
  list.Add(&c);
  // The third observer finds both places taken, so one more step of 2 makes 4.
  EXPECT_EQ(list.Length(), 4);
}

TEST(ObserverList, NotifiesLastFirstAndAnObserverMayLeave) {
  std::vector<std::string> log;
  LogObserver a("a", log), b("b", log), c("c", log);
  {
    // The inner block ends the list while the observers and the log still exist, so the releases
    // can be checked afterwards.
    ObserverListClass list(2);
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);
    // b sits in the middle, where leaving during the walk could make it skip a or call c twice.
    b.LeaveOnNotify = true;
    int data = 7;
    list.Notify(&data);
    EXPECT_EQ(log, (std::vector<std::string>{"c notified", "b notified", "a notified"}));
    EXPECT_EQ(list.Count(), 2);
    log.clear();
    list.Notify(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"c notified null", "a notified null"}));
    log.clear();
  }
  // Going away releases the rest, last first.
  EXPECT_EQ(log, (std::vector<std::string>{"c released", "a released"}));
}

TEST(ObserverList, AnObserverThatStaysIsReportedAndDroppedOnce) {
  ReportCapture reports;
  std::vector<std::string> log;
  LogObserver a("a", log), stuck("stuck", log);
  stuck.Stay = true;
  {
    ObserverListClass list(4);
    list.Add(&a);
    list.Add(&stuck);
    // The same observer is in the list twice, yet it is released once: both entries go after the
    // report, so the destructor neither calls it again nor loops forever.
    list.Add(&stuck);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"stuck released", "a released"}));
  EXPECT_TRUE(reports.Has("num > Observers.Count()"));
}

TEST(ObserverLink, AttachMovesBetweenObjectsAndNullDetaches) {
  FakeClient client;
  FakeObject* one = client.Add(1);
  FakeObject* two = client.Add(2);
  std::vector<std::string> log;
  LinkOwner owner(log);

  EXPECT_EQ(Attach_Observer_Link(&owner, &owner.First, one), one->Get_Watcher_List());
  EXPECT_EQ(owner.First.Peek_Owner(), &owner);
  EXPECT_EQ(one->Get_Watcher_List()->First_Link(), &owner.First);

  // No detach comes first: attaching must itself take the link out of the old list.
  EXPECT_EQ(Attach_Observer_Link(&owner, &owner.First, two), two->Get_Watcher_List());
  EXPECT_TRUE(one->Get_Watcher_List()->Is_Empty());
  EXPECT_EQ(two->Get_Watcher_List()->First_Link(), &owner.First);

  EXPECT_EQ(Attach_Observer_Link(&owner, &owner.First, nullptr), nullptr);
  EXPECT_TRUE(owner.First.Is_Free());
  EXPECT_TRUE(two->Get_Watcher_List()->Is_Empty());

  // Only the moved object's destruction would have told the owner: none did.
  client.Objects.clear();
  EXPECT_TRUE(log.empty());
}

TEST(ObserverLink, DestroyingALinkUnlinksIt) {
  FakeClient client;
  FakeObject* one = client.Add(1);
  std::vector<std::string> log;
  LinkOwner owner(log);
  {
    ObjectObserverLinkClass temporary;
    Attach_Observer_Link(&owner, &temporary, one);
    // New links go in at the head, so the temporary one is now behind First, and its destruction
    // has to mend First's connection.
    Attach_Observer_Link(&owner, &owner.First, one);
  }
  // The free one goes without a trace as well.
  { ObjectObserverLinkClass never_used; }
  one->Drop_Watchers();
  EXPECT_EQ(log, (std::vector<std::string>{"owner first"}));
}

TEST(WatcherList, DeletingTellsOwnersHeadToTailAndUnlinksEveryNode) {
  FakeClient client;
  FakeObject* object = client.Add(1);
  std::vector<std::string> log;
  LinkOwner a(log, "a"), b(log, "b");
  ObjectObserverLinkClass unowned;
  // Links go in at the head: the last attached is told first.
  Attach_Observer_Link(&a, &a.First, object);
  Attach_Observer_Link(&b, &b.Second, object);
  Attach_Observer_Link(&a, &a.Second, object);
  // Added directly to the list, this link has no owner to tell; the walk must pass over it and
  // still unlink it.
  object->Get_Watcher_List()->Add_Link(&unowned);
  object->Drop_Watchers();
  EXPECT_EQ(log, (std::vector<std::string>{"a second", "b second", "a first"}));
  for (const ObjectObserverLinkClass* link : {&a.First, &a.Second, &b.Second, &unowned}) EXPECT_TRUE(link->Is_Free());

  log.clear();
  FakeObject* empty = client.Add(2);
  empty->Get_Watcher_List();
  empty->Drop_Watchers();
  EXPECT_TRUE(log.empty());
}

TEST(WatcherList, AnOwnerMayDeleteOtherNodesOrAttachElsewhereDuringTheWalk) {
  FakeClient client;
  FakeObject* object = client.Add(1);
  FakeObject* other = client.Add(2);
  std::vector<std::string> log;
  LinkOwner first(log, "first"), second(log, "second"), third(log, "third");
  auto doomed = std::make_unique<ObjectObserverLinkClass>();
  Attach_Observer_Link(&third, &third.First, object);
  Attach_Observer_Link(&second, doomed.get(), object);
  Attach_Observer_Link(&first, &first.First, object);
  // The head's owner deletes the next node, and moves its own link to another object.
  first.OnCall = [&](ObjectObserverLinkClass* link) {
    // This is the node the walk would visit next. A next pointer saved before the call would now
    // point to freed memory. Its owner, second, is not told.
    doomed.reset();
    // The link being told joins another list, so following it after the call would lead the walk
    // into the other object's watchers.
    Attach_Observer_Link(&first, link, other);
  };
  object->Drop_Watchers();
  EXPECT_EQ(log, (std::vector<std::string>{"first first", "third first"}));
  // The moved link now watches the other object.
  log.clear();
  // Left in place, the callback would attach the link to the other object again while that
  // object's list is being dropped.
  first.OnCall = nullptr;
  other->Drop_Watchers();
  EXPECT_EQ(log, (std::vector<std::string>{"first first"}));
}
