/*
 * Checks how objects pick a target, how the target's list of targeters follows, and how observers
 * hear of losses and gains. Targetable supplies a node, a list and a registry entry through
 * virtual getters, while Plain supplies none, so the same base calls run with and without them. A
 * node is linked into its target's list, so clearing from either end must undo both. The later
 * tests cover the update queue and the registry, which are reached through static calls and so
 * shared between tests, and the copying of names.
 */
#include "app/Client/interface/targeting_subject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/report_capture.h"

namespace {

// An object that brings targeting to life with a node and a list of its own.
class Targetable : public GClass {
 public:
  explicit Targetable(const char* name = nullptr) : Name(name) {}
  // Leaving has to happen in this destructor: its body still reaches the overridden getters and
  // live members, which a base destructor no longer does.
  ~Targetable() override { Leave_Targeting(); }
  TargetNode* Get_Target_Node() override { return &Node; }
  TargetingList* Get_Targeting_List() override { return &List; }
  RegistryNode* Get_Registry_Node() override { return &Registry; }
  const char* Get_Name_Text() const override { return Name; }
  TargetNode Node;
  TargetingList List;
  RegistryNode Registry;
  const char* Name;
};

// Like an interface: no node, no list.
class Plain : public GClass {};

struct Recorder : EventObserverClass {
  std::vector<std::string> Log;
  void On_Event(void* data) override {
    auto* note = static_cast<TargetNotification*>(data);
    Log.push_back(std::string(note->Kind == TargetNotification::LOST ? "lost " : "acquired ") +
                  (note->Target ? note->Target->Get_Name_Text() : "?"));
  }
  void Subject_Destroyed(EventSubjectClass*) override { Log.push_back("gone"); }
};

// Walks the nodes linked into t's list, so it counts who targets t, not what t targets.
int Targeter_Count(Targetable& t) {
  int n = 0;
  for (TargetNode* node = t.List.Head; node; node = node->Next) ++n;
  return n;
}

TEST(TargetingSubject, SetTargetTellsLossThenAcquisition) {
  Targetable hunter("hunter"), first("first"), second("second");
  Recorder rec;
  hunter.Get_Target_Subject()->Add_Observer(&rec);
  EXPECT_TRUE(hunter.Set_Target(&first));
  EXPECT_TRUE(hunter.Set_Target(&second));
  EXPECT_EQ(hunter.Get_Target(), &second);
  // The hunter has one node of its own, so taking the second target has to move it out of the
  // first one's list.
  EXPECT_EQ(Targeter_Count(first), 0);
  EXPECT_EQ(Targeter_Count(second), 1);
  EXPECT_TRUE(hunter.Set_Target(nullptr));
  EXPECT_TRUE(hunter.Set_Target(nullptr));  // nothing more to lose
  EXPECT_EQ(rec.Log, (std::vector<std::string>{"acquired first", "lost first", "acquired second", "lost second"}));
  EXPECT_EQ(Targeter_Count(second), 0);
  // rec is declared after hunter and destroyed before it, so it must be taken off while both still
  // exist.
  hunter.Get_Target_Subject()->Remove_Observer(&rec);
}

TEST(TargetingSubject, ForeignNodeIsNotTold) {
  Targetable owner("owner"), target("target");
  Recorder rec;
  owner.Get_Target_Subject()->Add_Observer(&rec);
  // This node isn't the one Get_Target_Node returns: it joins and leaves the target's list as
  // usual, but the observer's log stays empty.
  TargetNode extra;
  EXPECT_TRUE(owner.Set_Target(&target, &extra));
  EXPECT_EQ(Targeter_Count(target), 1);
  EXPECT_TRUE(owner.Set_Target(nullptr, &extra));
  EXPECT_TRUE(rec.Log.empty());
  EXPECT_EQ(Targeter_Count(target), 0);
  owner.Get_Target_Subject()->Remove_Observer(&rec);
}

TEST(TargetingSubject, ReleaseTargetersClearsEveryOneAndTheyHearIt) {
  Targetable a("a"), b("b"), prey("prey");
  Recorder rec;
  a.Get_Target_Subject()->Add_Observer(&rec);
  a.Set_Target(&prey);
  b.Set_Target(&prey);
  EXPECT_EQ(Targeter_Count(prey), 2);
  prey.Release_Targeters();
  EXPECT_EQ(Targeter_Count(prey), 0);
  EXPECT_EQ(a.Node.Target, nullptr);
  EXPECT_EQ(b.Node.Target, nullptr);
  // Only a is observed, so b's loss leaves no line here.
  EXPECT_EQ(rec.Log, (std::vector<std::string>{"acquired prey", "lost prey"}));
  a.Get_Target_Subject()->Remove_Observer(&rec);
}

TEST(TargetingSubject, DestroyedTargetLeavesNoDanglingNode) {
  Targetable hunter("hunter");
  {
    Targetable prey("prey");
    hunter.Set_Target(&prey);
  }
  EXPECT_EQ(hunter.Node.Target, nullptr);
  EXPECT_EQ(hunter.Node.List, nullptr);
}

TEST(TargetingSubject, ObjectWithoutNodeOrListReportsAndDoesNothing) {
  ReportCapture reports;
  Plain plain;
  Targetable hunter("hunter");
  plain.Release_Targeters();
  plain.Clear_Target();
  // Releasing and clearing stay silent without a node or list; the reports start with Get_Target.
  EXPECT_EQ(reports.Count(), 0u);
  EXPECT_EQ(plain.Get_Target(), nullptr);
  EXPECT_TRUE(reports.Contains("Get_Target_Node()"));
  EXPECT_FALSE(hunter.Set_Target(&plain));
  EXPECT_TRUE(reports.Contains("Get_Targeting_List() != NULL"));
  EXPECT_EQ(hunter.Node.Target, nullptr);
}

TEST(TargetingSubject, UpdateQueueHoldsEachObjectOnceAndForgetsTheDestroyed) {
  // The queue outlives a single test, so it is emptied first to make the size check count only the
  // objects made here.
  GClass::Update_Queue().clear();
  Plain kept;
  {
    Plain gone;
    gone.Queue_For_Update();
    kept.Queue_For_Update();
    kept.Queue_For_Update();
    EXPECT_EQ(GClass::Update_Queue().size(), 2u);
  }
  EXPECT_EQ(GClass::Update_Queue(), (std::vector<GClass*>{&kept}));
  GClass::Update_Queue().clear();
}

TEST(TargetingSubject, RegisterLinksAtTheHeadOnce) {
  Targetable a("a"), b("b");
  a.Register();
  b.Register();
  // Registering again moves a back to the head: b, a becomes a, b, and b's null Next shows that a
  // isn't linked twice.
  a.Register();
  EXPECT_EQ(GClass::Registry_Head(), &a.Registry);
  EXPECT_EQ(a.Registry.Next, &b.Registry);
  EXPECT_EQ(b.Registry.Next, nullptr);
}

TEST(TargetingSubject, MoveToFrontPutsAListedObjectFirstAndLeavesOthersOut) {
  Targetable a("a"), b("b"), c("c"), outside("outside");
  Plain window;
  c.Register();
  b.Register();
  a.Register();  // a, b, c
  auto order = [] {
    std::string names;
    for (RegistryNode* node = GClass::Registry_Head(); node != nullptr; node = node->Next)
      names += node->Object->Get_Name_Text();
    return names;
  };
  ASSERT_EQ(order(), "abc");
  c.Move_To_Front();
  EXPECT_EQ(order(), "cab") << "from the end";
  a.Move_To_Front();
  EXPECT_EQ(order(), "acb") << "from the middle";
  a.Move_To_Front();
  EXPECT_EQ(order(), "acb") << "already first";
  outside.Move_To_Front();
  window.Move_To_Front();
  EXPECT_EQ(order(), "acb") << "an object outside the list, or without a node, stays out";
  EXPECT_FALSE(outside.Registry.Linked);
  EXPECT_EQ(GClass::Registry_Head()->Prev, nullptr);
  EXPECT_EQ(b.Registry.Prev, &c.Registry);
  // Removes the head, then the tail, then the one left, from the order a, c, b.
  a.Registry.Unlink();
  b.Registry.Unlink();
  c.Registry.Unlink();
  EXPECT_EQ(GClass::Registry_Head(), nullptr);
}

TEST(TargetingSubject, NameIsCopiedTerminatedAndCut) {
  Targetable named("Gunnery"), unnamed;
  // Filled with x so that the terminator has to come from Get_Name: five bytes leave room for four
  // letters and the zero.
  char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
  EXPECT_TRUE(named.Get_Name(0, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "Gunn");
  EXPECT_FALSE(named.Get_Name(1, buffer, sizeof buffer));
  EXPECT_FALSE(unnamed.Get_Name(0, buffer, sizeof buffer));
  EXPECT_FALSE(named.Get_Name(0, buffer, 0));
}

}  // namespace
