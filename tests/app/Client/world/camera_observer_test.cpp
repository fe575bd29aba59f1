/*
 * Checks observers that are told the camera's position each step: a table that owns them and drops
 * those that answer false, and an observer that keeps the bounding sphere of a watched object. The
 * sphere observer is tied to its object by a link in the object's watcher list. Either side may go
 * first, and the tests cover both orders.
 */
#include "app/Client/world/camera_observer.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/report_capture.h"
#include "world_fakes.h"

using namespace worldtest;

namespace {

// Counts its steps and stays in the table for a given number of them.
class CountingObserver : public CameraPositionObserverClass {
 public:
  // Log and gone are kept as references, so they must outlive the observer. Gone lets a test see
  // the destruction without touching the deleted observer.
  CountingObserver(WorldClientInterface* client, int32_t id, int keep, std::vector<int>& log, bool& gone)
      : CameraPositionObserverClass(client, id), Keep(keep), Log(log), Gone(gone) {}
  ~CountingObserver() override { Gone = true; }
  // Logs the id and the position as one number: id -1 at x = 1 gives -99. Keep is compared before
  // it is lowered, so 0 answers false at once and 1 answers true once and then false.
  bool Update_Camera_Position(const Vector3& position) override {
    Log.push_back(Get_ID() * 100 + int(position.x));
    return Keep-- > 0;
  }
  int Keep;
  std::vector<int>& Log;
  bool& Gone;
};

struct SphereObserver : ::testing::Test {
  FakeClient Client;
  RecordingRObj* Model = new RecordingRObj("station");
  RecordingRObj* Tower = new RecordingRObj("tower");
  FakeObject* Station = nullptr;

  // The tower is a part of the model with a smaller sphere at another place, so radius 5 or 50
  // tells which of the two was measured.
  void SetUp() override {
    Model->Set_Local_Sphere(SphereClass({0, 0, 0}, 50.0f));
    Model->Set_Transform(Translation(100, 0, 0));
    Tower->Set_Local_Sphere(SphereClass({0, 0, 0}, 5.0f));
    Tower->Set_Transform(Translation(100, 0, 40));
    Model->Subs.push_back(Tower);
    Station = Client.Add(77, 0, Model);
  }
  // The objects go first, since the station holds a reference to the model; then the test gives
  // back its own.
  void TearDown() override {
    Client.Objects.clear();
    Model->Release_Ref();
    Tower->Release_Ref();
  }
};

}  // namespace

TEST(CameraObserverTable, ThoseThatAnswerFalseAreRemovedAndDestroyed) {
  std::vector<int> log;
  bool plain_gone = false, once_gone = false, kept_gone = false;
  {
    // The inner block ends the table's life before the last check, which shows that the table
    // destroys the observers still in it.
    CameraObserverTableClass table;
    auto* plain = new CountingObserver(nullptr, -1, 0, log, plain_gone);
    auto* once = new CountingObserver(nullptr, -2, 1, log, once_gone);
    auto* kept = new CountingObserver(nullptr, -3, 100, log, kept_gone);
    EXPECT_TRUE(table.Add(plain));
    EXPECT_TRUE(table.Add(once));
    EXPECT_TRUE(table.Add(kept));
    // The same observer is refused a second time, so it is stepped and destroyed only once.
    EXPECT_FALSE(table.Add(kept));
    EXPECT_EQ(table.Find(-2), once);

    table.Update_Camera_Position(Vector3(1, 0, 0));
    EXPECT_TRUE(plain_gone);
    EXPECT_FALSE(once_gone);
    EXPECT_EQ(table.Count(), 2);
    table.Update_Camera_Position(Vector3(2, 0, 0));
    EXPECT_TRUE(once_gone);
    EXPECT_EQ(table.Find(-3), kept);
    // First round: -99, -199, -299. In the second, plain is gone and -198 and -298 remain. The
    // answer that removes an observer still comes from a logged step.
    EXPECT_EQ(log, (std::vector<int>{-99, -199, -299, -198, -298}));
  }
  EXPECT_TRUE(kept_gone);

  // The base observer answers false and is no sphere observer.
  CameraPositionObserverClass base(nullptr, 5);
  EXPECT_FALSE(base.Update_Camera_Position(Vector3(0, 0, 0)));
  EXPECT_EQ(base.As_Object_Sphere_Observer(), nullptr);
}

TEST_F(SphereObserver, FollowsTheWatchedObjectsModelOrNamedPart) {
  ObjectSphereObserverClass observer(&Client, -4);
  EXPECT_EQ(observer.As_Object_Sphere_Observer(), &observer);
  observer.Set_Object(77);
  EXPECT_EQ(observer.Peek_Object(), Station);
  EXPECT_EQ(observer.Get_Sphere().Radius, 50.0f);
  EXPECT_EQ(observer.Get_Sphere().Center.x, 100.0f);

  observer.Set_Sub_Object_Name("tower");
  EXPECT_EQ(observer.Get_Sphere().Radius, 5.0f);
  EXPECT_EQ(observer.Get_Sphere().Center.z, 40.0f);
  // A part the model does not have: the whole model.
  observer.Set_Sub_Object_Name("antenna");
  EXPECT_EQ(observer.Get_Sphere().Radius, 50.0f);

  Model->Set_Transform(Translation(300, 0, 0));
  EXPECT_TRUE(observer.Update_Camera_Position(Vector3(0, 0, 0)));
  // The model moved from 100 to 300 after the object was set, and the step of the camera picks up
  // the new place.
  EXPECT_EQ(observer.Get_Sphere().Center.x, 300.0f);
  EXPECT_EQ(Model->Num_Refs(), 2);  // the test's and the object's: the observer keeps none
}

TEST_F(SphereObserver, AnUnknownObjectLeavesTheLinkFreeAndTheSphereAlone) {
  ObjectSphereObserverClass observer(&Client, -5);
  // A sphere set by hand shows that an unknown id leaves it as it was instead of clearing it.
  observer.Set_Sphere(SphereClass({1, 2, 3}, 4.0f));
  observer.Set_Object(12345);
  EXPECT_EQ(observer.Peek_Object(), nullptr);
  EXPECT_TRUE(observer.Peek_Object_Link().Is_Free());
  EXPECT_EQ(observer.Get_Sphere().Radius, 4.0f);

  // Watching one object, then an unknown one, lets go of the first.
  observer.Set_Object(77);
  EXPECT_FALSE(observer.Peek_Object_Link().Is_Free());
  observer.Set_Object(12345);
  EXPECT_TRUE(observer.Peek_Object_Link().Is_Free());
  EXPECT_TRUE(Station->Get_Watcher_List()->Is_Empty());
}

TEST_F(SphereObserver, TheWatchedObjectsDestructionKeepsTheLastSphere) {
  ObjectSphereObserverClass observer(&Client, -6);
  observer.Set_Object(77);
  // Another link is none of the observer's business.
  ObjectObserverLinkClass stranger;
  // The observer has to compare the link with its own; if it let go on any call, it would lose the
  // station here.
  observer.Client_Object_Destroyed(&stranger);
  EXPECT_EQ(observer.Peek_Object(), Station);

  Client.Remove_Object(77);
  EXPECT_EQ(observer.Peek_Object(), nullptr);
  // Still true without an object, so a table would keep this observer, with the last sphere at x =
  // 100.
  EXPECT_TRUE(observer.Update_Camera_Position(Vector3(0, 0, 0)));
  EXPECT_EQ(observer.Get_Sphere().Radius, 50.0f);
  EXPECT_EQ(observer.Get_Sphere().Center.x, 100.0f);
}

TEST_F(SphereObserver, DestroyingTheObserverLeavesTheObjectsListAndTheTable) {
  CameraObserverTableClass table;
  auto* observer = new ObjectSphereObserverClass(&Client, -7);
  observer->Set_Object(77);
  observer->Set_Sub_Object_Name("tower");
  ASSERT_TRUE(table.Add(observer));
  // Deleted directly and not by the table, so the destructor has to take the observer out of both
  // lists. If it stayed in the table, the table would destroy it again at the end of the test.
  delete observer;
  EXPECT_EQ(table.Count(), 0);
  EXPECT_TRUE(Station->Get_Watcher_List()->Is_Empty());
}
