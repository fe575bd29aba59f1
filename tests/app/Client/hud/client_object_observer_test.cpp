// Observers of client objects: one list at most, the hook before the observer forgets the dying object, and
// nothing left behind when either side goes first.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/Client/hud/client_object_observer.h"
#include "tests/app/Client/world/world_fakes.h"
#include "tests/support/report_capture.h"

namespace {

using worldtest::FakeClient;
using worldtest::FakeObject;

// Records which object it watched when the hook ran.
class RecordingObserver : public ClientObjectObserverClass {
 public:
  int On_Client_Object_Destroyed() override {
    Seen.push_back(Peek_Object());
    return 0;
  }
  std::vector<ClientObjectInterface*> Seen;
};

int Links_In(FakeObject* object) {
  int count = 0;
  for (auto* link = object->Get_Watcher_List()->First_Link(); link != nullptr;
       link = static_cast<ObjectObserverLinkClass*>(link->Get_Next()))
    ++count;
  return count;
}

class ObservedWindow : public ObservedObjectOwner {
 public:
  void Set_Observed_Object(ClientObjectInterface* object) override {
    Calls.push_back(object);
  }
  std::vector<ClientObjectInterface*> Calls;
};

}  // namespace

TEST(ClientObjectObserver, StandsInOneListAtMostAndObservingTheSameObjectAgainKeepsOneNode) {
  FakeClient client;
  FakeObject* one = client.Add(1);
  FakeObject* two = client.Add(2);
  RecordingObserver a, b;
  a.Observe(one);
  b.Observe(one);
  EXPECT_EQ(Links_In(one), 2);
  a.Observe(one);  // unlinked and linked again at the head
  EXPECT_EQ(Links_In(one), 2);
  EXPECT_EQ(one->Get_Watcher_List()->First_Link(), &a.Peek_Link());
  a.Observe(two);
  EXPECT_EQ(Links_In(one), 1);
  EXPECT_EQ(Links_In(two), 1);
  EXPECT_EQ(a.Peek_Object(), two);
  a.Observe(nullptr);
  EXPECT_FALSE(a.Is_Watching());
  EXPECT_EQ(Links_In(two), 0);
}

TEST(ClientObjectObserver, TheHookSeesTheDyingObjectThenTheObserverIsIdle) {
  FakeClient client;
  FakeObject* ship = client.Add(7);
  RecordingObserver first, second;
  first.Observe(ship);
  second.Observe(ship);
  ASSERT_TRUE(client.Remove_Object(7));
  EXPECT_EQ(first.Seen, std::vector<ClientObjectInterface*>{ship});
  EXPECT_EQ(second.Seen, std::vector<ClientObjectInterface*>{ship});
  EXPECT_FALSE(first.Is_Watching());
  EXPECT_FALSE(first.Peek_Link().Is_Linked());
  EXPECT_FALSE(second.Peek_Link().Is_Linked());
}

TEST(ClientObjectObserver, ADestroyedObserverLeavesNoNodeAndAnIdleOneTouchesNoList) {
  FakeClient client;
  FakeObject* ship = client.Add(3);
  auto gone = std::make_unique<RecordingObserver>();
  RecordingObserver stays;
  gone->Observe(ship);
  stays.Observe(ship);
  gone.reset();  // its node leaves the list without a hook call
  EXPECT_EQ(Links_In(ship), 1);
  { RecordingObserver idle; }
  // The object's death reaches only the observer still there (AddressSanitizer sees no stale node).
  ASSERT_TRUE(client.Remove_Object(3));
  EXPECT_EQ(stays.Seen.size(), 1u);
}

TEST(ClientObjectObserver, AnEmbeddedObserverTellsItsWindowToShowNoObject) {
  FakeClient client;
  FakeObject* target = client.Add(9);
  ObservedWindow window;
  OwnerForwardingObserverClass observer(&window);
  observer.Observe(target);
  ASSERT_TRUE(client.Remove_Object(9));
  EXPECT_EQ(window.Calls, std::vector<ClientObjectInterface*>{nullptr});
  EXPECT_FALSE(observer.Is_Watching());
  ReportCapture reports;
  EXPECT_EQ(Observer_Forward_Destroyed_To_Owner(nullptr), 0);
  EXPECT_TRUE(reports.Contains("!owner"));
}
