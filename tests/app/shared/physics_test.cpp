#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "app/shared/physics/px.h"
#include "app/shared/physics/px_objects.h"
#include "tests/support/report_capture.h"

namespace physics_test {

// Records what it is told: the pairs (this, other) of entries minus exits.
struct Event {
  const PxBox* Self;
  const PxBox* Other;
  bool Enter;
  bool operator==(const Event&) const = default;
};

struct Log {
  std::vector<Event> Events;
};

class RecordingBox : public PxBox {
 public:
  explicit RecordingBox(Log* log, uint32_t type = 1, uint32_t match = 1, uint32_t mask = 1) : PxBox(nullptr), L(log) {
    Set_Type(type);
    Set_Interest(match, mask);
  }
  void On_Enter(PxBox* b) override { L->Events.push_back({this, b, true}); }
  void On_Exit(PxBox* b) override { L->Events.push_back({this, b, false}); }
  Log* L;
};

Vector3 V(float x, float y, float z) { return {x, y, z}; }

void Place(PxBox& b, float x0, float x1, float y0 = 0, float y1 = 1, float z0 = 0, float z1 = 1) {
  b.Set_Corners(V(x0, y0, z0), V(x1, y1, z1));
}

TEST(PxList, TouchingBoxesOverlapOnInsertAndOnMove) {
  Log log;
  PxList list;
  RecordingBox a(&log), b(&log);
  Place(a, 0, 1);
  Place(b, 1, 2);  // b's low X equals a's high X
  list.Insert(&a);
  list.Insert(&b);
  EXPECT_EQ(log.Events, (std::vector<Event>{{&b, &a, true}, {&a, &b, true}}));
  log.Events.clear();
  b.Set_Corners(V(1.5f, 0, 0), V(2, 1, 1));
  EXPECT_EQ(log.Events, (std::vector<Event>{{&b, &a, false}, {&a, &b, false}}));
  log.Events.clear();
  b.Set_Corners(V(1, 0, 0), V(2, 1, 1));
  EXPECT_EQ(log.Events, (std::vector<Event>{{&b, &a, true}, {&a, &b, true}}));
  log.Events.clear();
  list.Remove(&b);
  EXPECT_EQ(log.Events, (std::vector<Event>{{&b, &a, false}, {&a, &b, false}}));
  list.Remove(&a);
}

TEST(PxList, AFarMoveTellsEachBoxAtMostOnce) {
  Log log;
  PxList list;
  RecordingBox mover(&log), other(&log);
  Place(mover, 0, 1, 0, 1, 0, 1);
  Place(other, 5, 6, 5, 6, 5, 6);
  list.Insert(&mover);
  list.Insert(&other);
  // Past the other box on every axis without ever overlapping it at either end.
  mover.Set_Corners(V(10, 10, 10), V(11, 11, 11));
  EXPECT_TRUE(log.Events.empty());
  mover.Set_Corners(V(0, 0, 0), V(1, 1, 1));
  EXPECT_TRUE(log.Events.empty());
  // Into it on all three axes at once: one entry each way.
  mover.Set_Corners(V(5.5f, 5.5f, 5.5f), V(7, 7, 7));
  EXPECT_EQ(log.Events, (std::vector<Event>{{&mover, &other, true}, {&other, &mover, true}}));
  log.Events.clear();
  mover.Set_Corners(V(-3, -3, -3), V(-2, -2, -2));
  EXPECT_EQ(log.Events, (std::vector<Event>{{&mover, &other, false}, {&other, &mover, false}}));
  list.Remove(&mover);
  list.Remove(&other);
}

TEST(PxList, InterestBitsDecideWhoIsTold) {
  Log log;
  PxList list;
  RecordingBox deaf(&log, 1, 0xFFFFFFFFu, 0);  // the defaults: interested in nothing
  RecordingBox listener(&log, 2, 4, 4);        // interested in boxes with bit 4
  RecordingBox typed(&log, 4, 0xFFFFFFFFu, 0);
  for (RecordingBox* b : {&deaf, &listener, &typed}) {
    Place(*b, 0, 1);
    list.Insert(b);
  }
  EXPECT_EQ(log.Events, (std::vector<Event>{{&listener, &typed, true}}));
  log.Events.clear();
  // Changing the type tells exactly the overlapping boxes whose interest changes.
  deaf.Set_Type(4 | 1);
  EXPECT_EQ(log.Events, (std::vector<Event>{{&listener, &deaf, true}}));
  log.Events.clear();
  typed.Set_Type(8);
  EXPECT_EQ(log.Events, (std::vector<Event>{{&listener, &typed, false}}));
  log.Events.clear();
  // Widening the listener's interest tells it about the boxes it now wants.
  listener.Set_Interest(0, 0);
  std::vector<Event> expected = {{&listener, &typed, true}};
  EXPECT_EQ(log.Events, expected);
  for (RecordingBox* b : {&deaf, &listener, &typed}) list.Remove(b);
}

TEST(PxList, BadCallsReportAndChangeNothing) {
  ReportCapture reports;
  Log log;
  PxList list, other_list;
  RecordingBox a(&log);
  Place(a, 0, 1);
  list.Insert(&a);
  other_list.Remove(&a);
  EXPECT_TRUE(reports.Has("box->List != this"));
  EXPECT_EQ(a.List, &list);
  list.Insert(&a);
  EXPECT_TRUE(reports.Has("box->List != nullptr"));
  list.Insert(nullptr);
  // Low above high on an axis: reported and swapped.
  a.Set_Corners(V(2, 0, 0), V(1, 1, 1));
  EXPECT_TRUE(reports.Contains("swapped"));
  EXPECT_EQ(a.Get_Low().x, 1.0f);
  EXPECT_EQ(a.Get_High().x, 2.0f);
  // Not a number: refused whole.
  a.Set_Corners(V(0, std::numeric_limits<float>::quiet_NaN(), 0), V(1, 1, 1));
  EXPECT_TRUE(reports.Contains("bad_low"));
  EXPECT_EQ(a.Get_Low().x, 1.0f);
  list.Remove(&a);
  EXPECT_EQ(a.List, nullptr);
}

TEST(PxList, DestroyingAFilledListRemovesItsBoxesWithTheirReports) {
  ReportCapture reports;
  Log log;
  RecordingBox a(&log), b(&log);
  Place(a, 0, 1);
  Place(b, 0, 1);
  {
    PxList list;
    list.Insert(&a);
    list.Insert(&b);
    log.Events.clear();
  }
  EXPECT_TRUE(reports.Has("!Is_Empty()"));
  EXPECT_EQ(log.Events.size(), 2u);
  EXPECT_EQ(a.List, nullptr);
  EXPECT_EQ(b.List, nullptr);
}

// Many boxes moved at random: the pairs told must always be the pairs that overlap.
TEST(PxList, ReportsFollowTheTrueOverlapsUnderRandomMoves) {
  Log log;
  PxList list;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(0.0f, 20.0f), size(0.0f, 4.0f);
  std::vector<std::unique_ptr<RecordingBox>> boxes;
  auto random_place = [&](PxBox& b) {
    const Vector3 lo(std::floor(pos(rng)), std::floor(pos(rng)), std::floor(pos(rng)));
    b.Set_Corners(lo, lo + V(std::floor(size(rng)), std::floor(size(rng)), std::floor(size(rng))));
  };
  for (int i = 0; i < 40; ++i) {
    boxes.push_back(std::make_unique<RecordingBox>(&log));
    random_place(*boxes.back());
    list.Insert(boxes.back().get());
  }
  std::set<std::pair<const PxBox*, const PxBox*>> told;
  auto apply = [&] {
    for (const Event& e : log.Events) {
      auto key = std::make_pair(e.Self, e.Other);
      if (e.Enter) {
        EXPECT_TRUE(told.insert(key).second);
      } else {
        EXPECT_EQ(told.erase(key), 1u);
      }
    }
    log.Events.clear();
  };
  for (int round = 0; round < 300; ++round) {
    apply();
    std::set<std::pair<const PxBox*, const PxBox*>> truth;
    for (auto& a : boxes)
      for (auto& b : boxes)
        if (a != b && a->Overlaps(*b)) truth.insert({a.get(), b.get()});
    ASSERT_EQ(told, truth) << round;
    random_place(*boxes[rng() % boxes.size()]);
  }
  for (auto& b : boxes) list.Remove(b.get());
}

// ---------------------------------------------------------------------------------------------
// Box lists

TEST(PxBoxList, KeepsOverlappingBoxesInAddressOrderOnce) {
  ReportCapture reports;
  PxOwner owner(nullptr);
  PxBox pool[3] = {PxBox(nullptr), PxBox(nullptr), PxBox(nullptr)};
  PxBox* low = &pool[0];
  PxBox* mid = &pool[1];
  PxBox* high = &pool[2];
  PxBoxList list(&owner);
  list.On_Enter(high);
  list.On_Enter(low);
  list.On_Enter(mid);
  EXPECT_EQ(list.Boxes, (std::vector<PxBox*>{low, mid, high}));
  list.On_Enter(mid);
  EXPECT_TRUE(reports.Has("(it != Boxes.end()) && (*it == box)"));
  EXPECT_EQ(list.Boxes.size(), 3u);
  list.On_Exit(mid);
  list.On_Exit(mid);
  EXPECT_TRUE(reports.Has("(it == Boxes.end()) || (*it != box)"));
  EXPECT_EQ(list.Boxes, (std::vector<PxBox*>{low, high}));

  // A copy made from a prototype takes its settings but none of its boxes.
  list.Set_Type(6);
  list.Set_Interest(2, 3);
  PxBoxList copy(&owner, list);
  EXPECT_TRUE(copy.Boxes.empty());
  EXPECT_EQ(copy.Get_Type(), 6u);
  EXPECT_EQ(copy.Get_Match(), 2u);
  EXPECT_EQ(copy.Get_Mask(), 3u);
}

TEST(PxBoxList, DestroyingItLeavesTheListedBoxesAlone) {
  PxOwner owner(nullptr);
  Log log;
  RecordingBox listed(&log);
  Place(listed, 3, 4);
  {
    PxBoxList list(&owner);
    list.On_Enter(&listed);
  }
  EXPECT_TRUE(log.Events.empty());
  EXPECT_EQ(listed.Get_Low().x, 3.0f);
  EXPECT_EQ(listed.Get_Type(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Process list

struct CountingNode : PxProcessNode {
  std::function<void()> Work;
  int Runs = 0;
  void Process() override {
    ++Runs;
    if (Work) Work();
  }
};

TEST(PxProcessList, RunsEachLinkedNodeOnceEvenWhenNodesLeave) {
  ReportCapture reports;
  PxProcessList list;
  CountingNode a, b, c;
  list.Add(&a);
  list.Add(&b);
  list.Add(&c);
  list.Add(&b);
  EXPECT_TRUE(reports.Has("node->Next || node->Prev"));
  a.Work = [&] { list.Remove(&b); };  // a removes the next node
  c.Work = [&] {
    list.Remove(&c);  // c leaves during its own step and joins again at the tail
    list.Add(&c);
  };
  list.Process_All();
  EXPECT_EQ(a.Runs, 1);
  EXPECT_EQ(b.Runs, 0);
  EXPECT_EQ(c.Runs, 1);
  list.Remove(&b);
  EXPECT_TRUE(reports.Has("node->Next == 0 || node->Prev == 0"));
  list.Remove(&a);
  list.Remove(&c);
  EXPECT_TRUE(list.Is_Empty());
}

// ---------------------------------------------------------------------------------------------
// Proximity objects and collision

struct Impulse {
  const ProximityObject* Other;
  Vector3 J;
};

class Body : public ProximityObject {
 public:
  Body(Vector3 p, float radius, float mass) : Pos(p), Mass(mass) { CollisionRadius = radius; }
  Vector3 Get_Position() override { return Pos; }
  Vector3 Get_Velocity() override { return Vel; }
  float Get_Mass() override { return Mass; }
  float Get_Fixed_Impulse() override { return Fixed; }
  PxCollisionModel* Get_Collision_Model() override { return Model; }
  bool Apply_Impulse(ProximityObject* other, const Vector3& j, const Vector3&, uint8_t) override {
    Impulses.push_back({other, j});
    return true;
  }
  void On_Collision() override { ++Collisions; }

  Vector3 Pos;
  Vector3 Vel{0, 0, 0};
  float Mass;
  float Fixed = 0;
  PxCollisionModel* Model = nullptr;
  std::vector<Impulse> Impulses;
  int Collisions = 0;
};

// A model that touches whatever is tested against it, with the normal +X in its own frame.
struct SolidModel : PxCollisionModel {
  bool Cast_OBBox(OrientedBoxSweepTestClass& test) override {
    ++Casts;
    test.Result->Normal = V(1, 0, 0);
    return true;
  }
  bool Intersect_OBBox(OrientedBoxIntersectionTestClass&) override {
    ++Intersects;
    return true;
  }
  int Casts = 0;
  int Intersects = 0;
};

TEST(PxCollision, SphereTestAndModelsDecideContact) {
  ReportCapture reports;
  SolidModel model;
  Body a(V(0, 0, 0), 1, 1), b(V(2, 0, 0), 1, 1);
  // No model on either side: never a contact, however close.
  EXPECT_FALSE(PxCollision(&a, &b).Process());
  EXPECT_TRUE(reports.Has("!(aobj_coll_rep || bobj_coll_rep)"));
  // Spheres that just touch go on to the detailed test.
  b.Model = &model;
  EXPECT_TRUE(PxCollision(&a, &b).Intersect());
  EXPECT_EQ(model.Casts, 1);
  b.Pos = V(2.001f, 0, 0);
  EXPECT_FALSE(PxCollision(&a, &b).Intersect());
  EXPECT_EQ(model.Casts, 1);
  // Only B has a model: the normal is B's, turned into the world and negated.
  b.Pos = V(1, 0, 0);
  PxCollision only_b(&a, &b);
  ASSERT_TRUE(only_b.Intersect());
  EXPECT_EQ(only_b.Normal.x, -1.0f);
  // Only A has a model: not negated. Both: the normal is reset to +X and both boxes are tested.
  b.Model = nullptr;
  a.Model = &model;
  PxCollision only_a(&a, &b);
  ASSERT_TRUE(only_a.Intersect());
  EXPECT_EQ(only_a.Normal.x, 1.0f);
  b.Model = &model;
  EXPECT_TRUE(PxCollision(&a, &b).Intersect());
  EXPECT_EQ(model.Intersects, 2);
}

TEST(PxCollision, ImpulsesFollowMassesAndClosingSpeed) {
  struct Case {
    const char* what;
    float ma, mb, va, vb, fixed_a, fixed_b, penetration;
    float ja, jb;  // the X parts of the impulses given to A and B (0 = none)
  };
  // j = ((0.25 + 0.25) / 2 + 1) * (ma mb / (ma + mb)) * c, the normal +X from A to B.
  const Case cases[] = {
      {"closing", 2, 2, 1, 0, 0, 0, 0, -1.25f, 1.25f},
      {"separating", 2, 2, -1, 0, 0, 0, 0, 0, 0},
      {"separating with penetration: capped at 0.25 then halved", 2, 2, -1, 0, 0, 0, 0.5f, -0.15625f, 0.15625f},
      {"neither has mass", 0, 0, 1, 0, 0, 0, 0, 0, 0},
      {"immovable B pushes A by its fixed impulse", 2, 0, 1, 0, 0, 3, 0, -3, 0},
      {"immovable A pushes B", 0, 2, 0, 0, 3, 0, 0, 0, 3},
  };
  for (const Case& c : cases) {
    Body a(V(0, 0, 0), 1, c.ma), b(V(1, 0, 0), 1, c.mb);
    a.Vel = V(c.va, 0, 0);
    b.Vel = V(c.vb, 0, 0);
    a.Fixed = c.fixed_a;
    b.Fixed = c.fixed_b;
    PxCollision rec(&a, &b);
    rec.Penetration = c.penetration;
    rec.Respond();
    const float ja = a.Impulses.empty() ? 0.0f : a.Impulses[0].J.x;
    const float jb = b.Impulses.empty() ? 0.0f : b.Impulses[0].J.x;
    EXPECT_FLOAT_EQ(ja, c.ja) << c.what;
    EXPECT_FLOAT_EQ(jb, c.jb) << c.what;
    EXPECT_EQ(a.Collisions, a.Impulses.empty() ? 0 : 1) << c.what;
  }
}

TEST(PxWrapper, CollisionBoxesJoinTheCurrentProcessListAndEachPairRunsOnce) {
  ReportCapture reports;
  PxList list;
  PxProcessList process;
  PxProcessStack::Push(&process);
  SolidModel model;
  Body a(V(0, 0, 0), 2, 1), b(V(1, 0, 0), 2, 1);
  a.Model = &model;
  a.Vel = V(1, 0, 0);
  EXPECT_EQ(a.Wrapper->Collision->Get_Type(), 21u);
  EXPECT_EQ(a.Wrapper->Collision->Get_Match(), 13u);
  EXPECT_EQ(a.Wrapper->Collision->Get_Mask(), 5u);
  EXPECT_EQ(a.Wrapper->Marker->Get_Type(), 19u);
  for (Body* body : {&a, &b}) {
    body->BoundsExtent = V(1, 1, 1);
    PxWrapper* w = body->Wrapper;
    // A collision box a unit wide each way, of a kind (bit 8) that the other one wants.
    delete w->Collision;
    w->Collision = new PxCollisionBox(w->Owner, &_Collision_Callback, V(1, 1, 1));
    w->Collision->Set_Type(21 | 8);
    w->Collision->Set_Interest(13, 5);
    w->Collision->Add_Interest(8, 0);
    w->Update_Corners();
    w->Add_To_List(&list, true);
  }
  EXPECT_TRUE(a.Wrapper->Collision->Is_In_Process_List());
  EXPECT_TRUE(b.Wrapper->Collision->Is_In_Process_List());
  // Each owner list names both objects whose collision boxes overlap it.
  EXPECT_EQ(a.Wrapper->OwnerList->Owners.size(), 2u);
  process.Process_All();
  // Both boxes ran the callback but the pair was processed once: one impulse each.
  EXPECT_EQ(a.Impulses.size(), 1u);
  EXPECT_EQ(b.Impulses.size(), 1u);
  // Apart again: both leave the process list.
  b.Pos = V(10, 0, 0);
  b.Wrapper->Update_Corners();
  EXPECT_FALSE(a.Wrapper->Collision->Is_In_Process_List());
  EXPECT_TRUE(process.Is_Empty());
  EXPECT_EQ(a.Wrapper->OwnerList->Owners.size(), 1u);
  a.Wrapper->Remove_From_List();
  b.Wrapper->Remove_From_List();
  PxProcessStack::Pop();
  EXPECT_EQ(reports.Count(), 0u);
}

TEST(PxWrapper, AnObjectDestroyedInAListIsTakenOutFirst) {
  ReportCapture reports;
  PxList list;
  {
    Body a(V(0, 0, 0), 1, 1);
    a.Wrapper->Add_To_List(&list, true);
  }
  EXPECT_TRUE(reports.Contains("in_list"));
  EXPECT_TRUE(list.Is_Empty());
}

}  // namespace physics_test
