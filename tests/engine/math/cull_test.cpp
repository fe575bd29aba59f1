/*
 * Exercises the box tree and grid culling systems through their public calls, with small cullable
 * objects that carry an id. The usual path is to build objects, file them in a system, query it
 * and read the collection back as ids; the randomised tests compare those ids with a linear scan
 * that applies the box tests to the objects directly. A collection has to be reset before each new
 * query, because results are read from whatever the system has collected so far. Saving and
 * loading run against chunk data in memory, built by hand where exact bytes or damage matter. Node
 * and link pools are shared by the systems, so leak checks compare pool counts taken before and
 * after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "Qflib/chunkio.h"
#include "Qflib/profile.h"
#include "Qflib/ref_ptr.h"
#include "engine/math/boxtree_cull.h"
#include "engine/math/colltest.h"
#include "engine/math/cullsys.h"
#include "engine/math/grid_cull.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/report_capture.h"

namespace {

// The id lets results be compared as plain integers. The box is set in the constructor, before any
// system can hold the object, so this call never refiles anything.
class TestCullable : public Cullable {
 public:
  explicit TestCullable(int id, const AlignedBoxClass& box = AlignedBoxClass(Vector3(0, 0, 0), Vector3(1, 1, 1)))
      : Id(id) {
    Set_Cull_Box(box);
  }
  int Id;
};

using ObjPtr = RefPtr<TestCullable>;

// Extents are half sizes: centre 5 with extent 1 spans 4 to 6. Adopt takes over the reference a
// new object starts with, so the count is 1 until a system links the object, and the reference
// count checks build on that.
ObjPtr Make(int id, const Vector3& center, const Vector3& extent) {
  return ObjPtr::Adopt(new TestCullable(id, AlignedBoxClass(center, extent)));
}

// The collection as ids, in collection order.
std::vector<int> Collected(const CullSystemClass& sys) {
  std::vector<int> ids;
  for (Cullable* obj = sys.Get_First_Collected(); obj != nullptr; obj = sys.Get_Next_Collected(obj)) {
    // The cast holds only because the objects put into systems by these tests are TestCullable; a
    // plain Cullable must not be collected through this helper.
    ids.push_back(static_cast<TestCullable*>(obj)->Id);
    // The walk stops after 100001 ids, so a cyclic list ends in a failed comparison instead of a
    // hang.
    if (ids.size() > 100000) break;  // a loop in the collection
  }
  return ids;
}

// The order of a collection depends on how a system walks its nodes or cells, so comparisons with
// a linear scan go through this. The vector is taken by value and the caller's copy keeps its
// order.
std::vector<int> Sorted(std::vector<int> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// A camera at the origin looking down -Z with a 90 degree view, near 1, far 100.
FrustumClass Test_Frustum(const Vector3& position = Vector3(0, 0, 0)) {
  FrustumClass f;
  Matrix3x4 cam;
  // Only the translation column is written; the rotation stays as the matrix's constructor left
  // it.
  cam[0][3] = position.x;
  cam[1][3] = position.y;
  cam[2][3] = position.z;
  // The view plane reaches 1 to each side at distance 1, which is 45 degrees per side and 90 in
  // total. Both depths are negative because the view looks down -Z.
  f.Init(cam, {-1.0f, -1.0f}, {1.0f, 1.0f}, -1.0f, -100.0f);
  return f;
}

// Ids equal the position in the vector. A linear scan therefore yields ascending ids, which the
// comparisons with sorted query results and std::includes need.
std::vector<ObjPtr> Random_Objects(int count, unsigned seed, float spread, float max_extent) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> pos(-spread, spread);
  std::uniform_real_distribution<float> ext(0.0f, max_extent);
  std::vector<ObjPtr> objs;
  for (int i = 0; i < count; ++i) {
    // Every tenth object is a point (zero extent).
    const Vector3 e = (i % 10 == 9) ? Vector3(0, 0, 0) : Vector3(ext(gen), ext(gen), ext(gen));
    // The compiler may evaluate the calls to pos(gen) in any order, so one seed can give different
    // objects on different compilers. Expected answers are computed from the objects themselves
    // and follow along.
    objs.push_back(Make(i, Vector3(pos(gen), pos(gen), pos(gen)), e));
  }
  return objs;
}

// Every query kind, against the same brute-force answers.
struct QuerySet {
  std::vector<Vector3> Points;
  std::vector<AlignedBoxClass> Boxes;
  std::vector<OrientedBoxClass> OBoxes;
  std::vector<FrustumClass> Frustums;
};

// Makes 20 queries of each kind. Objects and queries drawn with the same spread cover the same
// region, so both hits and misses are to be expected.
QuerySet Random_Queries(unsigned seed, float spread) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> pos(-spread, spread);
  // Half sizes run from 0.5 to 0.3 of the spread: with a spread of 100, a query box is between 1
  // and 60 units wide on each axis.
  std::uniform_real_distribution<float> ext(0.5f, spread * 0.3f);
  std::uniform_real_distribution<float> angle(0.0f, 6.28f);
  QuerySet q;
  for (int i = 0; i < 20; ++i) {
    q.Points.emplace_back(pos(gen), pos(gen), pos(gen));
    q.Boxes.emplace_back(Vector3(pos(gen), pos(gen), pos(gen)), Vector3(ext(gen), ext(gen), ext(gen)));
    Matrix3x4 rot;
    rot.Rotate_Z(angle(gen));
    rot.Rotate_X(angle(gen));
    Matrix3 basis;
    // Copies the 3x3 rotation out of the 3x4 matrix, since the oriented box takes a basis without
    // translation; its centre is passed separately.
    for (int r = 0; r < 3; ++r) basis[r] = Vector3(rot[r][0], rot[r][1], rot[r][2]);
    q.OBoxes.emplace_back(Vector3(pos(gen), pos(gen), pos(gen)), Vector3(ext(gen), ext(gen), ext(gen)), basis);
    q.Frustums.push_back(Test_Frustum(Vector3(pos(gen), pos(gen), pos(gen))));
  }
  return q;
}

// Requires that sys holds exactly the objects in objs and that their ids ascend. An object missing
// from either side shows up as a difference in the id lists. The box tests are repeated on the
// current cull boxes, so the function can be called again after objects have moved.
template <class System>
void Expect_Queries_Match_Brute_Force(System& sys, const std::vector<ObjPtr>& objs, const QuerySet& q) {
  // Walks the objects in vector order and needs no sort, because their ids already ascend.
  auto brute = [&objs](auto test) {
    std::vector<int> ids;
    for (const ObjPtr& o : objs) {
      if (test(o->Get_Cull_Box())) ids.push_back(o->Id);
    }
    return ids;
  };
  auto run = [&sys](const auto& query) {
    // Without the reset, the hits of the previous query would still be in the collection and count
    // as wrong answers.
    sys.Reset_Collection();
    sys.Collect_Objects(query);
    std::vector<int> ids = Collected(sys);
    // A set drops repeats, so ids {4, 7, 7} give sizes 2 and 3 and the check fails. This matters
    // for systems that might reach one object by two routes.
    const std::set<int> unique(ids.begin(), ids.end());
    EXPECT_EQ(unique.size(), ids.size()) << "an object was collected twice";
    return Sorted(ids);
  };
  for (const Vector3& p : q.Points) {
    EXPECT_EQ(run(p), brute([&](const AlignedBoxClass& b) { return Box_Contains_Point(b, p); }));
  }
  for (const AlignedBoxClass& box : q.Boxes) {
    EXPECT_EQ(run(box), brute([&](const AlignedBoxClass& b) { return Boxes_Overlap(b, box); }));
  }
  for (const OrientedBoxClass& box : q.OBoxes) {
    EXPECT_EQ(run(box), brute([&](const AlignedBoxClass& b) { return CollisionTests::Intersection_Test(box, b); }));
  }
  // The plane-by-plane frustum test lets some boxes near the frustum's edges through although they lie
  // outside it; a query may leave out those that do not even touch the frustum's bounding box.
  for (const FrustumClass& f : q.Frustums) {
    // Turns the frustum's corner pair into centre and half size, the form the box tests take: a
    // minimum of -100 and a maximum of 0 become centre -50 and extent 50.
    const AlignedBoxClass bounds((f.BoundMin + f.BoundMax) * 0.5f, (f.BoundMax - f.BoundMin) * 0.5f);
    const std::vector<int> got = run(f);
    const std::vector<int> passing =
        brute([&](const AlignedBoxClass& b) { return CollisionTests::Overlap_Test(f, b) != OUTSIDE; });
    const std::vector<int> touching = brute([&](const AlignedBoxClass& b) {
      return CollisionTests::Overlap_Test(f, b) != OUTSIDE && Boxes_Overlap(b, bounds);
    });
    // The result is held between two lists. It may contain nothing that fails the plane test, and
    // it must contain everything that passes it and touches the bounds. A box that passes the
    // planes but lies outside the bounds may be in or out. std::includes needs ascending ranges,
    // which all three lists are.
    EXPECT_TRUE(std::includes(passing.begin(), passing.end(), got.begin(), got.end()));
    EXPECT_TRUE(std::includes(got.begin(), got.end(), touching.begin(), touching.end()));
  }
}

}  // namespace

// --- cullable objects and the base ------------------------------------------------------------------

TEST(Cullable, NewObjectHasUnitBoxAndNoSystem) {
  ObjPtr obj = ObjPtr::Adopt(new TestCullable(1));
  Cullable plain;
  EXPECT_EQ(plain.Get_Cull_Box(), AlignedBoxClass(Vector3(0, 0, 0), Vector3(1, 1, 1)));
  EXPECT_EQ(plain.Get_Culling_System(), nullptr);
  EXPECT_EQ(plain.Num_Refs(), 1);
  const AlignedBoxClass box(Vector3(5, 6, 7), Vector3(1, 2, 3));
  plain.Set_Cull_Box(box);
  EXPECT_EQ(plain.Get_Cull_Box(), box);
  EXPECT_EQ(plain.Get_Culling_System(), nullptr);
}

TEST(Cullable, CollectionListsObjectsNewestFirst) {
  CullSystemClass sys;
  ObjPtr a = Make(1, {}, {1, 1, 1}), b = Make(2, {}, {1, 1, 1}), c = Make(3, {}, {1, 1, 1});
  EXPECT_EQ(sys.Get_First_Collected(), nullptr);
  sys.Add_To_Collection(a.Peek());
  sys.Add_To_Collection(b.Peek());
  sys.Add_To_Collection(c.Peek());
  // Each addition goes to the head, so adding 1, 2, 3 reads back as 3, 2, 1. Several exact-order
  // checks further down depend on this.
  EXPECT_EQ(Collected(sys), (std::vector<int>{3, 2, 1}));
  // A null object has a null successor, so a caller need not test before asking for the next one.
  EXPECT_EQ(sys.Get_Next_Collected(nullptr), nullptr);
  sys.Reset_Collection();
  EXPECT_EQ(sys.Get_First_Collected(), nullptr);
}

TEST(Cullable, TemporaryBoxChangeDoesNotMoveTheObject) {
  GridCullSystemClass grid;
  ObjPtr obj = Make(1, Vector3(-90, -90, -90), Vector3(1, 1, 1));
  grid.Link_Object(obj.Peek());
  EXPECT_EQ(obj->Get_Culling_System(), &grid);
  // On each axis (-90 + 100) / 12.5 = 0.8, which truncates to 0, so the object is in the first
  // cell.
  const int cell = grid.Get_Object_Cell(obj.Peek());
  EXPECT_EQ(cell, 0);

  // The true argument marks the change as temporary: the object gets the new box, but its system
  // is not asked to refile it, and the cell goes out of step with the box until the next ordinary
  // change.
  obj->Set_Cull_Box(AlignedBoxClass(Vector3(90, 90, 90), Vector3(1, 1, 1)), true);
  EXPECT_EQ(grid.Get_Object_Cell(obj.Peek()), cell);
  // The same box again, now as an ordinary change. Refiling has to compare the box with the filed
  // cell and not with the previous box, which is identical here. (90 + 100) / 12.5 = 15.2 gives 15
  // on each axis, and 15 + 15 * 16 + 15 * 256 = 4095.
  obj->Set_Cull_Box(AlignedBoxClass(Vector3(90, 90, 90), Vector3(1, 1, 1)));
  EXPECT_EQ(grid.Get_Object_Cell(obj.Peek()), 4095);
  grid.Unlink_Object(obj.Peek());
}

TEST(Cullable, BoxChangeOfALinkedObjectIsProfiled) {
  // Adds up the calls of the entries with this name that the iterator visits. The iterator comes
  // from the profiler and has to be given back with Profile_Release_Iterator.
  auto calls = []() {
    int n = 0;
    ProfileIteratorClass* it = Profile_Get_Iterator();
    for (it->First(); !it->Is_Done(); it->Next()) {
      if (std::strcmp(it->Get_Current()->Get_Name(), "Cullable::Set_Cull_Box") == 0) n += it->Get_Current()->Get_Calls();
    }
    Profile_Release_Iterator(it);
    return n;
  };
  // The switch and the counters are global, so the test clears the counters on both sides and
  // turns profiling off before reading them.
  ProfilingEnabled = true;
  Profile_Reset();
  GridCullSystemClass grid;
  ObjPtr linked = Make(1, {0, 0, 0}, {1, 1, 1});
  ObjPtr loose = Make(2, {0, 0, 0}, {1, 1, 1});
  grid.Link_Object(linked.Peek());
  linked->Set_Cull_Box(AlignedBoxClass(Vector3(50, 0, 0), Vector3(1, 1, 1)));
  linked->Set_Cull_Box(AlignedBoxClass(Vector3(60, 0, 0), Vector3(1, 1, 1)), true);
  loose->Set_Cull_Box(AlignedBoxClass(Vector3(50, 0, 0), Vector3(1, 1, 1)));
  ProfilingEnabled = false;
  // Of the three box changes only the first is counted: the second is temporary, and the third is
  // on an object without a system, so neither does any refiling worth timing.
  EXPECT_EQ(calls(), 1);
  grid.Unlink_Object(linked.Peek());
  Profile_Reset();
}

// --- box tree ---------------------------------------------------------------------------------------

TEST(BoxTreeCull, AddAndRemoveCountReferences) {
  // The pools are static and may already be in use by other trees, so only the difference over the
  // test says anything.
  const int nodes_before = BoxTreeCullSystemClass::Get_Pool_Node_Count();
  const int links_before = BoxTreeCullSystemClass::Get_Pool_Link_Count();
  ObjPtr a = Make(1, Vector3(0, 0, 0), Vector3(1, 1, 1));
  ObjPtr b = Make(2, Vector3(5, 0, 0), Vector3(1, 1, 1));
  {
    BoxTreeCullSystemClass tree;
    // A tree without objects still has its root, so Get_Root can be used on a new tree and the
    // node count starts at 1.
    EXPECT_EQ(tree.Get_Node_Count(), 1);
    // Add_Object returns the object's reference count after the call: one reference held by the
    // ObjPtr and one by the tree.
    EXPECT_EQ(tree.Add_Object(a.Peek()), 2);
    EXPECT_EQ(tree.Add_Object(b.Peek()), 2);
    EXPECT_EQ(tree.Get_Object_Count(), 2);
    EXPECT_EQ(a->Get_Culling_System(), &tree);

    {
      ReportCapture catcher;
      BoxTreeCullSystemClass other;
      // The 2 returned here is the unchanged count, still made up of the ObjPtr and the first
      // tree. The return value alone does not tell a refusal from a success; the culling system
      // and the object count do.
      EXPECT_EQ(other.Add_Object(a.Peek()), 2);  // already in a system: left alone
      EXPECT_EQ(a->Get_Culling_System(), &tree);
      EXPECT_EQ(other.Get_Object_Count(), 0);
      EXPECT_FALSE(catcher.Texts().empty());
    }

    // The first object sets the empty root's box; the second grows it.
    EXPECT_EQ(tree.Get_Root()->Box, AlignedBoxClass(Vector3(2.5f, 0, 0), Vector3(3.5f, 1, 1)));
    tree.Remove_Object(a.Peek());
    EXPECT_EQ(a->Num_Refs(), 1);
    EXPECT_EQ(a->Get_Culling_System(), nullptr);
    EXPECT_EQ(tree.Get_Object_Count(), 1);
    tree.Remove_Object(a.Peek());  // not in the tree: nothing happens
    EXPECT_EQ(tree.Get_Object_Count(), 1);
  }
  // The destructor unlinked b and gave every node and link back.
  EXPECT_EQ(b->Num_Refs(), 1);
  EXPECT_EQ(b->Get_Culling_System(), nullptr);
  EXPECT_EQ(BoxTreeCullSystemClass::Get_Pool_Node_Count(), nodes_before);
  EXPECT_EQ(BoxTreeCullSystemClass::Get_Pool_Link_Count(), links_before);
}

TEST(BoxTreeCull, CoincidentCentresCannotBeSplit) {
  BoxTreeCullSystemClass tree;
  // The extents differ while the centres agree, so it is the shared centre alone that rules out a
  // split. Re_Partition has to recognise this and stop with one node.
  std::vector<ObjPtr> objs = {Make(1, {3, 3, 3}, {1, 1, 1}), Make(2, {3, 3, 3}, {2, 2, 2}),
                              Make(3, {3, 3, 3}, {0.5f, 3, 1})};
  for (ObjPtr& o : objs) tree.Add_Object(o.Peek());
  tree.Re_Partition();
  EXPECT_EQ(tree.Get_Node_Count(), 1);
  for (ObjPtr& o : objs) EXPECT_EQ(tree.Get_Object_Node(o.Peek()), tree.Get_Root());
  EXPECT_EQ(tree.Get_Object_Count(), 3);
}

TEST(BoxTreeCull, RePartitionHangsEveryObjectInALeaf) {
  BoxTreeCullSystemClass tree;
  std::vector<ObjPtr> objs = {Make(1, {0, 0, 0}, {1, 1, 1}), Make(2, {20, 0, 0}, {1, 2, 1}),
                              Make(3, {0, 20, 0}, {2, 1, 1}), Make(4, {0, 0, 20}, {1, 1, 3}),
                              Make(5, {20, 20, 20}, {0.5f, 0.5f, 0.5f})};
  for (ObjPtr& o : objs) tree.Add_Object(o.Peek());
  tree.Re_Partition();

  // After partitioning, inner nodes hold no objects of their own; the root gets some again only
  // when a later addition fits no child.
  EXPECT_EQ(tree.Get_Root()->ObjectList, nullptr);
  EXPECT_GT(tree.Get_Node_Count(), 1);
  for (ObjPtr& o : objs) {
    BoxTreeNodeStruct* node = tree.Get_Object_Node(o.Peek());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Front, nullptr);
    EXPECT_EQ(node->Back, nullptr);
    // The leaf's box is the bounds of its objects enlarged by 0.0001.
    Vector3 lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (Cullable* c = node->ObjectList; c != nullptr; c = static_cast<BoxTreeLinkClass*>(c->Get_Cull_Link())->NextObject) {
      const Vector3 cmin = c->Get_Cull_Box().Get_Min(), cmax = c->Get_Cull_Box().Get_Max();
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], cmin[a]);
        hi[a] = std::max(hi[a], cmax[a]);
      }
    }
    const Vector3 margin(0.0001f, 0.0001f, 0.0001f);
    // The margin is added to the half size, so it applies on both sides. A leaf holding only the
    // fifth object spans 19.5 to 20.5 and gets centre 20 and extent 0.5001.
    EXPECT_EQ(node->Box, AlignedBoxClass((lo + hi) * 0.5f, (hi - lo) * 0.5f + margin));
  }
  // Pre-order numbering: every node's index is its place in the table, the root first.
  for (int i = 0; i < tree.Get_Node_Count(); ++i) EXPECT_EQ(tree.Get_Node(i)->Index, i);
  EXPECT_EQ(tree.Get_Node(0), tree.Get_Root());
  // One past the last index gives null and does not read beyond the table.
  EXPECT_EQ(tree.Get_Node(tree.Get_Node_Count()), nullptr);
  EXPECT_EQ(tree.Get_Object_Count(), 5);
}

TEST(BoxTreeCull, LargeNewObjectHangsAtTheRootAndGrowsIt) {
  BoxTreeCullSystemClass tree;
  // Four unit boxes in a row on x, spanning -1 to 31 together, with gaps of 8 between neighbours.
  std::vector<ObjPtr> objs = {Make(1, {0, 0, 0}, {1, 1, 1}), Make(2, {10, 0, 0}, {1, 1, 1}),
                              Make(3, {20, 0, 0}, {1, 1, 1}), Make(4, {30, 0, 0}, {1, 1, 1})};
  for (ObjPtr& o : objs) tree.Add_Object(o.Peek());
  tree.Re_Partition();
  const AlignedBoxClass old_root = tree.Get_Root()->Box;

  // Spans -25 to 55 on x, wider than the whole row, so no child can hold it. It stays at the root,
  // whose box becomes the union of the two.
  ObjPtr big = Make(9, {15, 0, 0}, {40, 5, 5});
  tree.Add_Object(big.Peek());
  EXPECT_EQ(tree.Get_Object_Node(big.Peek()), tree.Get_Root());
  EXPECT_EQ(tree.Get_Root()->Box, Box_Union(old_root, big->Get_Cull_Box()));

  // A small object inside one leaf's box goes down to that leaf.
  ObjPtr small = Make(10, {30, 0, 0}, {0.5f, 0.5f, 0.5f});
  tree.Add_Object(small.Peek());
  // The object spans 29.5 to 30.5, inside the fourth box's 29 to 31, so the descent ends in the
  // leaf that holds the fourth object.
  EXPECT_EQ(tree.Get_Object_Node(small.Peek()), tree.Get_Object_Node(objs[3].Peek()));

  // Moving it out of every child takes it back to the root.
  small->Set_Cull_Box(AlignedBoxClass(Vector3(15, 0, 0), Vector3(20, 1, 1)));
  EXPECT_EQ(tree.Get_Object_Node(small.Peek()), tree.Get_Root());
  EXPECT_EQ(tree.Get_Object_Count(), 6);
}

TEST(BoxTreeCull, ObjectAddedAtANodeIndexKeepsTheBoxesAndShowsTheSubtreeShortcut) {
  BoxTreeCullSystemClass tree;
  std::vector<ObjPtr> objs = {Make(1, {0, 0, -10}, {1, 1, 1}), Make(2, {5, 0, -10}, {1, 1, 1}),
                              Make(3, {0, 5, -10}, {1, 1, 1})};
  for (ObjPtr& o : objs) tree.Add_Object(o.Peek());
  const AlignedBoxClass root_box = tree.Get_Root()->Box;
  // Far behind the camera, but filed at the root without a box test.
  ObjPtr stray = Make(4, {0, 0, 500}, {1, 1, 1});
  // The second argument is a node index, 0 being the root. This way of adding skips the fitting,
  // so a node's box no longer has to enclose its objects, and queries that trust the box can
  // return or miss such an object against its own box.
  tree.Add_Object(stray.Peek(), 0);
  EXPECT_EQ(tree.Get_Root()->Box, root_box);
  EXPECT_EQ(tree.Get_Object_Node(stray.Peek()), tree.Get_Root());

  // The frustum holds the root's box whole, so the objects are taken without a test of their own.
  tree.Reset_Collection();
  // The root's box spans -1 to 6 on x and y and -11 to -9 on z. At depth 9 the view reaches 9 to
  // each side, so the box is wholly inside and its contents are taken untested, including the
  // object at z 500.
  tree.Collect_Objects(Test_Frustum());
  // The order is compared unsorted here. As a collection lists its newest entry first, the root's
  // objects were visited from 4 down to 1.
  EXPECT_EQ(Collected(tree), (std::vector<int>{1, 2, 3, 4}));
  // The same for an axis-aligned box holding the root's box.
  tree.Reset_Collection();
  tree.Collect_Objects(AlignedBoxClass(Vector3(0, 0, -10), Vector3(50, 50, 50)));
  EXPECT_EQ(Sorted(Collected(tree)), (std::vector<int>{1, 2, 3, 4}));
  // A sphere gets no shortcut: the stray object is tested and left out.
  tree.Reset_Collection();
  // The stray object's nearest face is at z 499, 509 units from the sphere's centre, so a test of
  // its own box excludes it.
  tree.Collect_Objects(SphereClass(Vector3(0, 0, -10), 50.0f));
  EXPECT_EQ(Sorted(Collected(tree)), (std::vector<int>{1, 2, 3}));

  // An index outside the table is reported and the object placed from the root.
  ReportCapture catcher;
  ObjPtr other = Make(5, {0, 0, -10}, {0.5f, 0.5f, 0.5f});
  // The tree has a single node, so index 7 is out of range. The call must not fail: the object
  // still ends up in the tree.
  tree.Add_Object(other.Peek(), 7);
  EXPECT_EQ(tree.Get_Object_Node(other.Peek()), tree.Get_Root());
  EXPECT_FALSE(catcher.Texts().empty());
}

TEST(BoxTreeCull, QueriesMatchBruteForce) {
  std::vector<ObjPtr> objs = Random_Objects(400, 7, 100.0f, 6.0f);
  const QuerySet queries = Random_Queries(11, 100.0f);
  BoxTreeCullSystemClass tree;
  for (ObjPtr& o : objs) tree.Add_Object(o.Peek());
  Expect_Queries_Match_Brute_Force(tree, objs, queries);
  tree.Re_Partition();
  // Makes sure the partition really split the tree; otherwise the second round would repeat the
  // first one without testing the descent.
  EXPECT_GT(tree.Get_Node_Count(), 100);
  Expect_Queries_Match_Brute_Force(tree, objs, queries);
  // Spheres as well.
  for (const Vector3& p : queries.Points) {
    // The shared helper has no sphere queries because the grid tests use it too and query no
    // spheres, so they are compared here in the same manner.
    const SphereClass s(p, 15.0f);
    tree.Reset_Collection();
    tree.Collect_Objects(s);
    std::vector<int> expected;
    for (ObjPtr& o : objs) {
      if (CollisionTests::Overlap_Test(o->Get_Cull_Box(), s) != OUTSIDE) expected.push_back(o->Id);
    }
    EXPECT_EQ(Sorted(Collected(tree)), expected);
  }
  // Objects moved after the partition are still found.
  for (size_t i = 0; i < objs.size(); i += 3) {
    AlignedBoxClass box = objs[i]->Get_Cull_Box();
    // Sends every third object through the origin to half its distance, for example from x 80 to
    // -40, with its extent kept. The tree is not partitioned again, so refiling alone has to keep
    // the queries right.
    box.Center = box.Center * -0.5f;
    objs[i]->Set_Cull_Box(box);
  }
  Expect_Queries_Match_Brute_Force(tree, objs, queries);
}

TEST(BoxTreeCull, SaveWritesTheNodeChunks) {
  BoxTreeCullSystemClass tree;
  ObjPtr obj = Make(1, {1, 2, 3}, {4, 5, 6});
  tree.Add_Object(obj.Peek());
  // Four different bytes, so a wrong byte order in the saved value would show.
  tree.Get_Root()->UserData = 0xA1B2C3D4u;
  MemoryFile file;
  ChunkWriterClass writer(&file);
  ASSERT_TRUE(tree.Save(writer));

  std::vector<uint8_t> record;
  for (float f : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}) LeFloat(record, f);
  // The flags word after the six floats is 0 because the root has no children.
  Le32(record, 0);
  std::vector<uint8_t> user;
  Le32(user, 0xA1B2C3D4u);
  std::vector<uint8_t> version;
  Le32(version, 0x10000);
  // Spells out the whole file, so any change to the format fails here. The true argument is given
  // to the chunk whose content is itself made of chunks; 0x104 holds micro chunks and goes without
  // it. The node's box and flags are micro chunk 0, the user data micro chunk 1.
  const std::vector<uint8_t> expected = Cat({
      Chunk(0x1, version),
      Chunk(0x101, Cat({Chunk(0x104, Cat({Micro_Chunk(0, record), Micro_Chunk(1, user)})), Chunk(0x103, {})}), true),
  });
  EXPECT_EQ(file.Data, expected);
}

TEST(BoxTreeCull, SaveAndLoadReproduceTheTree) {
  std::vector<ObjPtr> objs = Random_Objects(60, 3, 50.0f, 3.0f);
  BoxTreeCullSystemClass tree;
  for (ObjPtr& o : objs) tree.Add_Object(o.Peek());
  tree.Re_Partition();
  // Gives every node a value of its own, so that nodes loaded in the wrong order are noticed even
  // if their boxes agree.
  for (int i = 0; i < tree.Get_Node_Count(); ++i) tree.Get_Node(i)->UserData = 1000u + static_cast<uint32_t>(i);
  MemoryFile file;
  ChunkWriterClass writer(&file);
  ASSERT_TRUE(tree.Save(writer));

  BoxTreeCullSystemClass loaded;
  // Writing left the position at the end of the data, so it has to go back to the start before
  // reading.
  file.Pos = 0;
  ChunkReaderClass reader(&file);
  ASSERT_TRUE(loaded.Load(reader));
  ASSERT_EQ(loaded.Get_Node_Count(), tree.Get_Node_Count());
  // Only the nodes are stored. Whoever loads a tree has to add the objects again.
  EXPECT_EQ(loaded.Get_Object_Count(), 0);
  for (int i = 0; i < tree.Get_Node_Count(); ++i) {
    const BoxTreeNodeStruct* a = tree.Get_Node(i);
    const BoxTreeNodeStruct* b = loaded.Get_Node(i);
    EXPECT_EQ(a->Box, b->Box);
    EXPECT_EQ(b->UserData, 1000u + static_cast<uint32_t>(i));
    // The two trees have separate nodes, so links are compared first for presence and then by
    // index, never by pointer.
    EXPECT_EQ(a->Front != nullptr, b->Front != nullptr);
    EXPECT_EQ(a->Back != nullptr, b->Back != nullptr);
    if (a->Front != nullptr) {
      EXPECT_EQ(a->Front->Index, b->Front->Index);
    }
    if (a->Back != nullptr) {
      EXPECT_EQ(a->Back->Index, b->Back->Index);
    }
    if (a->Parent != nullptr) {
      EXPECT_EQ(a->Parent->Index, b->Parent->Index);
    }
    EXPECT_EQ(b->ObjectList, nullptr);
  }
}

TEST(BoxTreeCull, LoadKeepsObjectsThatWereStillInTheTree) {
  BoxTreeCullSystemClass source;
  std::vector<ObjPtr> objs = Random_Objects(20, 5, 30.0f, 2.0f);
  for (ObjPtr& o : objs) source.Add_Object(o.Peek());
  source.Re_Partition();
  MemoryFile file;
  ChunkWriterClass writer(&file);
  ASSERT_TRUE(source.Save(writer));
  for (ObjPtr& o : objs) source.Remove_Object(o.Peek());

  BoxTreeCullSystemClass tree;
  ObjPtr kept = Make(99, {1, 1, 1}, {1, 1, 1});
  // The object is filed before Load replaces every node, so its old node is gone afterwards and it
  // has to be placed anew among the loaded ones.
  tree.Add_Object(kept.Peek());
  ReportCapture catcher;
  file.Pos = 0;
  ChunkReaderClass reader(&file);
  ASSERT_TRUE(tree.Load(reader));
  EXPECT_EQ(tree.Get_Object_Count(), 1);
  EXPECT_NE(tree.Get_Object_Node(kept.Peek()), nullptr);
  tree.Reset_Collection();
  // The point is the kept object's centre. Finding 99 and nothing else shows that the object is
  // reachable from the new root and that the saved tree's objects did not come along.
  tree.Collect_Objects(Vector3(1, 1, 1));
  EXPECT_EQ(Collected(tree), (std::vector<int>{99}));
}

TEST(BoxTreeCull, LoadAcceptsTheOldBoxChunk) {
  std::vector<uint8_t> version, root, front;
  Le32(version, 0x10000);
  for (float f : {0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 10.0f}) LeFloat(root, f);
  // Bit 0 of the flags announces a front child. The child is not nested in its parent's chunk but
  // follows it as the next 0x101 chunk, so the order of the chunks carries the shape of the tree.
  Le32(root, 1);  // a front child follows
  for (float f : {5.0f, 5.0f, 5.0f, 1.0f, 1.0f, 1.0f}) LeFloat(front, f);
  Le32(front, 0);
  MemoryFile file(
      Cat({Chunk(0x1, version), Chunk(0x101, Chunk(0x102, root), true), Chunk(0x101, Chunk(0x102, front), true)}));
  ChunkReaderClass reader(&file);
  BoxTreeCullSystemClass tree;
  ASSERT_TRUE(tree.Load(reader));
  ASSERT_EQ(tree.Get_Node_Count(), 2);
  EXPECT_EQ(tree.Get_Root()->Box, AlignedBoxClass(Vector3(0, 0, 0), Vector3(10, 10, 10)));
  ASSERT_NE(tree.Get_Root()->Front, nullptr);
  EXPECT_EQ(tree.Get_Root()->Back, nullptr);
  EXPECT_EQ(tree.Get_Root()->Front->Box, AlignedBoxClass(Vector3(5, 5, 5), Vector3(1, 1, 1)));
  EXPECT_EQ(tree.Get_Root()->Front->Parent, tree.Get_Root());
  // The older 0x102 record has the box and flags but no user data, which therefore reads as 0.
  EXPECT_EQ(tree.Get_Root()->UserData, 0u);
}

// A node record without children whose box has the centre and the extent on every axis.
std::vector<uint8_t> Root_Record(float center, float extent) {
  std::vector<uint8_t> record;
  for (float f : {center, center, center, extent, extent, extent}) LeFloat(record, f);
  Le32(record, 0);
  return record;
}

TEST(BoxTreeCull, ATreeThatSavedLoadsAgain) {
  // Boxes as far out as loading takes them, then objects placed in them and beyond: the boxes grow,
  // stay finite, and the tree saved afterwards loads again with the same boxes.
  std::vector<uint8_t> version;
  Le32(version, 0x10000);
  const float limit = BoxTreeCullSystemClass::NODE_COORDINATE_LIMIT;
  // The first two boxes have a corner exactly at the limit, (0 + limit) and (limit / 2 + limit /
  // 2); the third lies well inside and the last has no size at all. All of them have to be
  // accepted.
  for (const auto& [center, extent] : {std::pair{0.0f, limit}, std::pair{limit / 2, limit / 2},
                                       std::pair{-limit / 4, 1.0f}, std::pair{0.0f, 0.0f}}) {
    SCOPED_TRACE(center);
    MemoryFile file(Cat({Chunk(0x1, version), Chunk(0x101, Chunk(0x102, Root_Record(center, extent)), true)}));
    ChunkReaderClass reader(&file);
    BoxTreeCullSystemClass tree;
    ASSERT_TRUE(tree.Load(reader));
    // The far box reaches from -3/4 to -1/4 of the limit on x. Joined with the second root, which
    // spans 0 to the limit, it gives centre 1/8 and extent 7/8 of the limit, so the corner is
    // still at the limit and not past it.
    ObjPtr near = Make(1, {1, 2, 3}, {1, 1, 1}), far = Make(2, {-limit / 2, 0, limit / 2}, {limit / 4, 1, 1});
    tree.Add_Object(near.Peek());
    tree.Add_Object(far.Peek());
    MemoryFile saved;
    ChunkWriterClass writer(&saved);
    ASSERT_TRUE(tree.Save(writer));
    ReportCapture catcher;
    ChunkReaderClass again(&saved);
    // The rewind comes after the reader is made but before it reads anything.
    saved.Pos = 0;
    BoxTreeCullSystemClass loaded;
    EXPECT_TRUE(loaded.Load(again));
    // A successful load must also be a quiet one; a report here would mean the saved boxes were
    // found doubtful.
    EXPECT_TRUE(catcher.Texts().empty());
    EXPECT_EQ(loaded.Get_Root()->Box, tree.Get_Root()->Box);
  }
}

TEST(BoxTreeCull, BadDataLeavesASingleEmptyRoot) {
  // A good two-node file to damage.
  BoxTreeCullSystemClass source;
  ObjPtr a = Make(1, {0, 0, 0}, {1, 1, 1}), b = Make(2, {10, 0, 0}, {1, 1, 1}), c = Make(3, {20, 0, 0}, {1, 1, 1});
  for (Cullable* o : {static_cast<Cullable*>(a.Peek()), static_cast<Cullable*>(b.Peek()), static_cast<Cullable*>(c.Peek())}) {
    source.Add_Object(o);
  }
  source.Re_Partition();
  ASSERT_GT(source.Get_Node_Count(), 1);
  MemoryFile good;
  ChunkWriterClass writer(&good);
  ASSERT_TRUE(source.Save(writer));
  const std::vector<uint8_t>& bytes = good.Data;

  std::vector<uint8_t> wrong_version;
  Le32(wrong_version, 0x20000);
  std::vector<uint8_t> nan_record;
  for (float f : {0.0f, NAN, 0.0f, 1.0f, 1.0f, 1.0f}) LeFloat(nan_record, f);
  Le32(nan_record, 0);
  // 20 bytes are five of the six floats, so the box itself is incomplete, not just the flags.
  std::vector<uint8_t> short_record(nan_record.begin(), nan_record.begin() + 20);
  std::vector<uint8_t> version;
  Le32(version, 0x10000);
  std::vector<uint8_t> missing_child = bytes;
  // Cut the file after the root's node chunk: the root's flags promise children that never come.
  const uint32_t root_size = (missing_child[12 + 4] | (missing_child[12 + 5] << 8)) + 8u;
  missing_child.resize(12 + root_size);

  // Each entry breaks one stage of loading. Cases that keep the bytes from offset 12 on have good
  // nodes, so the version alone is to blame. The limit applies to the corner and not just to the
  // separate values: 6e29 + 6e29 = 1.2e30 is refused. A value such as 3e38 is finite, so a check
  // for infinity alone would let it pass.
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  } cases[] = {
      {"empty", {}},
      {"wrong version", Cat({Chunk(0x1, wrong_version), std::vector<uint8_t>(bytes.begin() + 12, bytes.end())})},
      {"first chunk not the version", std::vector<uint8_t>(bytes.begin() + 12, bytes.end())},
      {"version only", Chunk(0x1, version)},
      {"children missing", missing_child},
      {"box not a number", Cat({Chunk(0x1, version), Chunk(0x101, Chunk(0x102, nan_record), true)})},
      {"negative extent", Cat({Chunk(0x1, version), Chunk(0x101, Chunk(0x102, Root_Record(0, -1)), true)})},
      {"extent near the float limit", Cat({Chunk(0x1, version), Chunk(0x101, Chunk(0x102, Root_Record(0, 3e38f)), true)})},
      {"centre near the float limit",
       Cat({Chunk(0x1, version), Chunk(0x101, Chunk(0x102, Root_Record(-3e38f, 1)), true)})},
      {"corner past the limit", Cat({Chunk(0x1, version), Chunk(0x101, Chunk(0x102, Root_Record(6e29f, 6e29f)), true)})},
      {"short box", Cat({Chunk(0x1, version), Chunk(0x101, Chunk(0x104, Micro_Chunk(0, short_record)), true)})},
      {"node without box", Cat({Chunk(0x1, version), Chunk(0x101, Chunk(0x103, {}), true)})},
      {"other chunk in place of a node", Cat({Chunk(0x1, version), Chunk(0x555, version)})},
  };
  const int nodes_before = BoxTreeCullSystemClass::Get_Pool_Node_Count();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCapture catcher;
    BoxTreeCullSystemClass tree;
    ObjPtr obj = Make(7, {0, 0, 0}, {1, 1, 1});
    tree.Add_Object(obj.Peek());
    // The tree is filled and partitioned before the bad load, so that a failure has existing
    // contents to preserve.
    tree.Re_Partition();
    MemoryFile file(c.data);
    ChunkReaderClass reader(&file);
    EXPECT_FALSE(tree.Load(reader));
    // A failed load does not restore the old nodes. It leaves one root without children, which
    // drops the nodes read so far, and the objects are hung there again.
    EXPECT_EQ(tree.Get_Node_Count(), 1);
    EXPECT_EQ(tree.Get_Root()->Front, nullptr);
    EXPECT_EQ(tree.Get_Root()->Back, nullptr);
    EXPECT_FALSE(catcher.Texts().empty());
    // The object that was in the tree is still there.
    tree.Reset_Collection();
    tree.Collect_Objects(Vector3(0, 0, 0));
    EXPECT_EQ(Collected(tree), (std::vector<int>{7}));
  }
  // Nodes made before a load failed must have gone back to the pool as well.
  EXPECT_EQ(BoxTreeCullSystemClass::Get_Pool_Node_Count(), nodes_before);

  // Every cut of the good file loads whole or not at all.
  for (size_t len = 0; len < bytes.size(); ++len) {
    ReportCapture catcher;
    MemoryFile file(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(len)));
    ChunkReaderClass reader(&file);
    BoxTreeCullSystemClass tree;
    EXPECT_FALSE(tree.Load(reader)) << len;
    EXPECT_EQ(tree.Get_Node_Count(), 1);
  }
}

TEST(BoxTreeCull, DeepTreesNeedNoDeepStack) {
  // A chain of 20000 nodes, each the front child of the one before.
  constexpr int depth = 20000;
  std::vector<uint8_t> version;
  Le32(version, 0x10000);
  std::vector<uint8_t> data = Chunk(0x1, version);
  for (int i = 0; i < depth; ++i) {
    std::vector<uint8_t> record;
    // Extents fall from 20000 to 1, so each box lies inside its parent's and a small object can
    // descend the whole chain.
    const float e = static_cast<float>(depth - i);
    for (float f : {0.0f, 0.0f, 0.0f, e, e, e}) LeFloat(record, f);
    // Every node but the last announces a front child, which the next chunk supplies.
    Le32(record, i + 1 < depth ? 1u : 0u);
    const std::vector<uint8_t> node = Chunk(0x101, Chunk(0x102, record), true);
    data.insert(data.end(), node.begin(), node.end());
  }
  MemoryFile file(std::move(data));
  ChunkReaderClass reader(&file);
  BoxTreeCullSystemClass tree;
  ASSERT_TRUE(tree.Load(reader));
  EXPECT_EQ(tree.Get_Node_Count(), depth);
  ObjPtr obj = Make(1, {0, 0, 0}, {0.5f, 0.5f, 0.5f});
  tree.Add_Object(obj.Peek());
  // The object's extent of 0.5 still fits the last box, whose extent is 1, so it ends at index
  // 19999.
  EXPECT_EQ(tree.Get_Object_Node(obj.Peek())->Index, depth - 1);
  tree.Reset_Collection();
  // From z 5 the object lies between depths 4.5 and 5.5, past the near plane at 1. Loading,
  // adding, collecting, saving and the destructor all have to cope with 20000 levels, where one
  // stack frame per level could exhaust the stack.
  tree.Collect_Objects(Test_Frustum(Vector3(0, 0, 5)));
  EXPECT_EQ(Collected(tree), (std::vector<int>{1}));
  MemoryFile out;
  ChunkWriterClass writer(&out);
  EXPECT_TRUE(tree.Save(writer));
}

// --- grid -------------------------------------------------------------------------------------------

TEST(GridCull, DefaultGridHas4096Cells) {
  GridCullSystemClass grid;
  EXPECT_EQ(grid.Get_Origin(), Vector3(-100, -100, -100));
  // The region runs from -100 to 100 on each axis: 16 cells of 12.5 make 200, and 16 * 16 * 16 =
  // 4096 cells.
  EXPECT_EQ(grid.Get_Cell_Size(), Vector3(12.5f, 12.5f, 12.5f));
  EXPECT_EQ(grid.Get_Inv_Cell_Size(), Vector3(1.0f / 12.5f, 1.0f / 12.5f, 1.0f / 12.5f));
  for (int a = 0; a < 3; ++a) EXPECT_EQ(grid.Get_Cell_Count(a), 16);
  EXPECT_EQ(grid.Get_Total_Cell_Count(), 4096);
  EXPECT_EQ(grid.Get_Max_Object_Extent(), 15.0f);
  EXPECT_EQ(grid.Get_Cell_Limit(), 16384);
  EXPECT_EQ(grid.Get_Min_Cell_Size(), Vector3(10, 10, 10));
}

TEST(GridCull, RePartitionTable) {
  // The expected counts follow from halving an axis while the halves stay at least 10 wide: 100
  // becomes 50, 25, 12.5 and stops at 8 cells, as 6.25 would be too small. The flat y axis is
  // widened to 20 and makes 2 cells of 10. In the huge case 32 * 32 * 16 = 16384 reaches the cell
  // limit exactly, which is why z gets one halving less.
  struct Case {
    Vector3 min, max;
    Vector3 origin, cell_size;
    int nx, ny, nz;
  } cases[] = {
      // A region of zero size on y is widened by the minimum cell size on both sides.
      {{0, 0, 0}, {100, 0, 100}, {0, -10, 0}, {12.5f, 10, 12.5f}, 8, 2, 8},
      // Too small to split anywhere.
      {{0, 0, 0}, {15, 15, 15}, {0, 0, 0}, {15, 15, 15}, 1, 1, 1},
      // Huge: the count stops at the cell limit, x first, then y, then z.
      {{0, 0, 0}, {1.0e6f, 1.0e6f, 1.0e6f}, {0, 0, 0}, {31250, 31250, 62500}, 32, 32, 16},
      // Long on x only.
      {{0, 0, 0}, {80, 10, 10}, {0, 0, 0}, {10, 10, 10}, 8, 1, 1},
  };
  for (const Case& c : cases) {
    GridCullSystemClass grid;
    grid.Re_Partition(c.min, c.max, 5.0f);
    EXPECT_EQ(grid.Get_Origin(), c.origin);
    EXPECT_EQ(grid.Get_Cell_Size(), c.cell_size);
    EXPECT_EQ(grid.Get_Cell_Count(0), c.nx);
    EXPECT_EQ(grid.Get_Cell_Count(1), c.ny);
    EXPECT_EQ(grid.Get_Cell_Count(2), c.nz);
    EXPECT_EQ(grid.Get_Total_Cell_Count(), c.nx * c.ny * c.nz);
    EXPECT_EQ(grid.Get_Max_Object_Extent(), 5.0f);
  }
}

TEST(GridCull, PlacementRule) {
  GridCullSystemClass grid;
  // The expected index is x + 16 * y + 256 * z, and -1 stands for the list of objects outside the
  // cells. An object on a cell's lower edge belongs to that cell: (-87.5 + 100) / 12.5 = 1. An
  // extent of exactly 15 is still accepted. For -100.01 the quotient is -0.0008, which truncation
  // would turn into 0, so the range has to be checked before converting to an integer; the same
  // check has to turn away a value that is not a number.
  struct Case {
    Vector3 center, extent;
    int cell;
  } cases[] = {
      {{-100, -100, -100}, {1, 1, 1}, 0},
      {{-87.5f, -100, -100}, {1, 1, 1}, 1},
      {{-100, -87.5f, -100}, {1, 1, 1}, 16},
      {{-100, -100, -87.5f}, {1, 1, 1}, 256},
      {{99.9f, 99.9f, 99.9f}, {15, 15, 15}, 4095},
      {{0, 0, 0}, {20, 1, 1}, -1},              // larger than the maximum object extent
      {{0, 0, 0}, {1, 1, 15.5f}, -1},
      {{100, 100, 100}, {1, 1, 1}, -1},          // centre exactly on the region's maximum corner
      {{-100.01f, 0, 0}, {1, 1, 1}, -1},         // just below the minimum
      {{NAN, 0, 0}, {1, 1, 1}, -1},
  };
  for (const Case& c : cases) {
    ObjPtr obj = Make(1, c.center, c.extent);
    grid.Link_Object(obj.Peek());
    EXPECT_EQ(grid.Get_Object_Cell(obj.Peek()), c.cell) << c.center.x << " " << c.center.y << " " << c.center.z;
    grid.Unlink_Object(obj.Peek());
  }
  EXPECT_EQ(grid.Get_Object_Count(), 0);
}

TEST(GridCull, MovingWithinACellDoesNotRelink) {
  GridCullSystemClass grid;
  ObjPtr a = Make(1, {1, 1, 1}, {1, 1, 1}), b = Make(2, {2, 2, 2}, {1, 1, 1});
  EXPECT_EQ(grid.Link_Object(a.Peek()), 2);
  EXPECT_EQ(grid.Link_Object(b.Peek()), 2);
  // The centres 1, 2 and 3 give 8.08, 8.16 and 8.24 on each axis, so all of them fall into the
  // same cell.
  const int cell = grid.Get_Object_Cell(a.Peek());
  ASSERT_EQ(grid.Get_Object_Cell(b.Peek()), cell);
  ASSERT_EQ(grid.Peek_Cell(cell), b.Peek());

  a->Set_Cull_Box(AlignedBoxClass(Vector3(3, 3, 3), Vector3(1, 1, 1)));
  EXPECT_EQ(grid.Peek_Cell(cell), b.Peek());  // a was not moved to the head
  // New objects go to the head of a cell's list, so b before a shows that a kept its old place.
  // Relinking would have put a first.
  EXPECT_EQ(GridCullSystemClass::Next_In_Cell(b.Peek()), a.Peek());

  // Another cell, and back: the object goes to the head of the new list.
  a->Set_Cull_Box(AlignedBoxClass(Vector3(50, 3, 3), Vector3(1, 1, 1)));
  EXPECT_NE(grid.Get_Object_Cell(a.Peek()), cell);
  EXPECT_EQ(grid.Peek_Cell(cell), b.Peek());
  EXPECT_EQ(GridCullSystemClass::Next_In_Cell(b.Peek()), nullptr);
  a->Set_Cull_Box(AlignedBoxClass(Vector3(3, 3, 3), Vector3(1, 1, 1)));
  EXPECT_EQ(grid.Peek_Cell(cell), a.Peek());
  EXPECT_EQ(grid.Get_Object_Count(), 2);
}

TEST(GridCull, OverflowObjectsAreFoundByEveryQuery) {
  GridCullSystemClass grid;
  // Extent 20 is above the maximum of 15, so the object is in no cell although its centre is
  // inside the region.
  ObjPtr big = Make(1, {0, 0, -30}, {20, 20, 20});
  ObjPtr outside = Make(2, {0, 0, -500}, {1, 1, 1});
  grid.Link_Object(big.Peek());
  grid.Link_Object(outside.Peek());
  EXPECT_EQ(grid.Get_Object_Cell(big.Peek()), -1);
  EXPECT_EQ(grid.Get_Object_Cell(outside.Peek()), -1);

  grid.Reset_Collection();
  // The big box spans -20 to 20 on x and y and -50 to -10 on z, so the point is inside it, but far
  // from the cell of its centre.
  grid.Collect_Objects(Vector3(15, 15, -45));
  EXPECT_EQ(Collected(grid), (std::vector<int>{1}));
  grid.Reset_Collection();
  // The query spans -510 to -450 on z and touches no cell at all. It must still go through the
  // objects outside the cells before giving up.
  grid.Collect_Objects(AlignedBoxClass(Vector3(0, 0, -480), Vector3(30, 30, 30)));
  EXPECT_EQ(Collected(grid), (std::vector<int>{2}));
  grid.Reset_Collection();
  grid.Collect_Objects(OrientedBoxClass(AlignedBoxClass(Vector3(19, 0, -30), Vector3(1, 1, 1))));
  EXPECT_EQ(Collected(grid), (std::vector<int>{1}));
  grid.Reset_Collection();
  // The far plane is at 100, so the object at z -500 is tested and rejected while the big one is
  // in view.
  grid.Collect_Objects(Test_Frustum());
  EXPECT_EQ(Collected(grid), (std::vector<int>{1}));
}

TEST(GridCull, QueriesMatchBruteForce) {
  // Objects inside and outside the region, some larger than the maximum extent.
  std::vector<ObjPtr> objs = Random_Objects(500, 21, 130.0f, 18.0f);
  const QuerySet queries = Random_Queries(23, 130.0f);
  GridCullSystemClass grid;
  for (ObjPtr& o : objs) grid.Link_Object(o.Peek());
  EXPECT_EQ(grid.Get_Object_Count(), 500);
  Expect_Queries_Match_Brute_Force(grid, objs, queries);
  // A smaller region and a maximum extent of 4 push many objects out of the cells. They are
  // refiled by the call, and the answers must not change.
  grid.Re_Partition(Vector3(-50, -50, -50), Vector3(50, 50, 50), 4.0f);
  Expect_Queries_Match_Brute_Force(grid, objs, queries);
  for (size_t i = 0; i < objs.size(); i += 2) {
    AlignedBoxClass box = objs[i]->Get_Cull_Box();
    // Centres within 130 come to within 39, inside the region of 50 to each side, so small objects
    // that were outside the cells now move into them.
    box.Center = box.Center * 0.3f;
    objs[i]->Set_Cull_Box(box);
  }
  Expect_Queries_Match_Brute_Force(grid, objs, queries);
}

TEST(GridCull, DestructorUnlinksObjects) {
  const int links_before = GridCullSystemClass::Get_Pool_Link_Count();
  // The first object goes into a cell; the second, with extent 50, goes to the list outside the
  // cells. The destructor has to release both kinds.
  ObjPtr a = Make(1, {0, 0, 0}, {1, 1, 1}), b = Make(2, {0, 0, 0}, {50, 1, 1});
  {
    GridCullSystemClass grid;
    grid.Link_Object(a.Peek());
    grid.Link_Object(b.Peek());
    EXPECT_EQ(a->Num_Refs(), 2);
  }
  EXPECT_EQ(a->Num_Refs(), 1);
  EXPECT_EQ(b->Num_Refs(), 1);
  EXPECT_EQ(a->Get_Culling_System(), nullptr);
  EXPECT_EQ(GridCullSystemClass::Get_Pool_Link_Count(), links_before);
}

namespace {

// Thirteen 4-byte values, 52 bytes in all: three vectors, three counts and the maximum extent. The
// counts are signed so that the damaged cases can write negative ones.
std::vector<uint8_t> Grid_Record(const Vector3& min_cell, const Vector3& origin, const Vector3& cell, int32_t nx,
                                 int32_t ny, int32_t nz, float max_extent) {
  std::vector<uint8_t> r;
  for (const Vector3* v : {&min_cell, &origin, &cell}) {
    for (int a = 0; a < 3; ++a) LeFloat(r, (*v)[a]);
  }
  for (int32_t n : {nx, ny, nz}) Le32(r, static_cast<uint32_t>(n));
  LeFloat(r, max_extent);
  return r;
}

std::vector<uint8_t> Grid_File(const std::vector<uint8_t>& record, uint32_t version = 0x10000) {
  std::vector<uint8_t> v;
  Le32(v, version);
  return Cat({Chunk(0x1, v), Chunk(0x100, record)});
}

}  // namespace

TEST(GridCull, SaveWritesVersionAndRecord) {
  GridCullSystemClass grid;
  MemoryFile file;
  ChunkWriterClass writer(&file);
  ASSERT_TRUE(grid.Save(writer));
  EXPECT_EQ(file.Data, Grid_File(Grid_Record({10, 10, 10}, {-100, -100, -100}, {12.5f, 12.5f, 12.5f}, 16, 16, 16, 15)));
}

TEST(GridCull, LoadRestoresTheGridAndRefilesObjects) {
  GridCullSystemClass source;
  // Halving down to 10 gives 4, 8 and 16 cells, all 10 wide, which makes 512 cells. The three
  // counts differ, so mixed-up axes would show.
  source.Re_Partition(Vector3(0, 0, 0), Vector3(40, 80, 160), 3.0f);
  MemoryFile file;
  ChunkWriterClass writer(&file);
  ASSERT_TRUE(source.Save(writer));

  GridCullSystemClass grid;
  ObjPtr obj = Make(1, {5, 5, 5}, {1, 1, 1});
  grid.Link_Object(obj.Peek());
  const int cell_before = grid.Get_Object_Cell(obj.Peek());
  file.Pos = 0;
  ChunkReaderClass reader(&file);
  ASSERT_TRUE(grid.Load(reader));
  EXPECT_EQ(grid.Get_Origin(), source.Get_Origin());
  EXPECT_EQ(grid.Get_Cell_Size(), source.Get_Cell_Size());
  // The inverse is not part of the record, so Load has to work it out from the cell size. If it
  // kept the old one, objects would be filed in the wrong cells.
  EXPECT_EQ(grid.Get_Inv_Cell_Size(), source.Get_Inv_Cell_Size());
  EXPECT_EQ(grid.Get_Max_Object_Extent(), 3.0f);
  for (int a = 0; a < 3; ++a) EXPECT_EQ(grid.Get_Cell_Count(a), source.Get_Cell_Count(a));
  EXPECT_EQ(grid.Get_Total_Cell_Count(), source.Get_Total_Cell_Count());
  // The object at 5 was in cell 8 on each axis, as 105 / 12.5 = 8.4. In the loaded grid 5 / 10
  // gives 0, so it has to be filed again.
  EXPECT_NE(grid.Get_Object_Cell(obj.Peek()), cell_before);
  EXPECT_EQ(grid.Get_Object_Count(), 1);
  grid.Reset_Collection();
  grid.Collect_Objects(Vector3(5, 5, 5));
  EXPECT_EQ(Collected(grid), (std::vector<int>{1}));

  // The version's value is not compared.
  MemoryFile other(Grid_File(Grid_Record({10, 10, 10}, {0, 0, 0}, {5, 5, 5}, 2, 2, 2, 1), 0x12345));
  ChunkReaderClass other_reader(&other);
  EXPECT_TRUE(grid.Load(other_reader));
  EXPECT_EQ(grid.Get_Total_Cell_Count(), 8);
}

TEST(GridCull, DamagedDataLeavesTheGridUnchanged) {
  const Vector3 m(10, 10, 10), o(0, 0, 0), c(5, 5, 5);
  const std::vector<uint8_t> good = Grid_Record(m, o, c, 2, 2, 2, 1);
  // Apart from the missing or renamed chunks, each entry spoils one part of a good record. 65536 *
  // 65536 is 2 to the 32nd and would wrap to 0 in 32 bits, and -2 * -2 * 1 = 4 looks like a valid
  // total, so neither the product nor its sign can stand in for checking each count. The short
  // record lacks a single byte.
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  } cases[] = {
      {"empty", {}},
      {"too many cells", Grid_File(Grid_Record(m, o, c, 64, 64, 64, 1))},
      {"cell count product overflows", Grid_File(Grid_Record(m, o, c, 65536, 65536, 1, 1))},
      {"zero cells", Grid_File(Grid_Record(m, o, c, 0, 4, 4, 1))},
      {"negative cells", Grid_File(Grid_Record(m, o, c, -2, -2, 1, 1))},
      {"cell size zero", Grid_File(Grid_Record(m, o, {0, 5, 5}, 2, 2, 2, 1))},
      {"cell size negative", Grid_File(Grid_Record(m, o, {5, -5, 5}, 2, 2, 2, 1))},
      {"minimum cell size zero", Grid_File(Grid_Record({0, 10, 10}, o, c, 2, 2, 2, 1))},
      {"origin not a number", Grid_File(Grid_Record(m, {NAN, 0, 0}, c, 2, 2, 2, 1))},
      {"cell size infinite", Grid_File(Grid_Record(m, o, {INFINITY, 5, 5}, 2, 2, 2, 1))},
      {"extent not a number", Grid_File(Grid_Record(m, o, c, 2, 2, 2, NAN))},
      {"extent negative", Grid_File(Grid_Record(m, o, c, 2, 2, 2, -1))},
      {"record short", Grid_File(std::vector<uint8_t>(good.begin(), good.end() - 1))},
      {"version chunk missing", Chunk(0x100, good)},
      {"grid chunk missing", Chunk(0x1, {0, 0, 1, 0})},
      {"grid chunk with another id", Cat({Chunk(0x1, {0, 0, 1, 0}), Chunk(0x101, good)})},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    ReportCapture catcher;
    GridCullSystemClass grid;
    ObjPtr obj = Make(1, {20, 20, 20}, {1, 1, 1});
    grid.Link_Object(obj.Peek());
    const int cell = grid.Get_Object_Cell(obj.Peek());
    MemoryFile file(cs.data);
    ChunkReaderClass reader(&file);
    // Unlike the box tree, the grid keeps its old state when a load fails, so everything has to be
    // read and checked before the first member is changed.
    EXPECT_FALSE(grid.Load(reader));
    EXPECT_FALSE(catcher.Texts().empty());
    EXPECT_EQ(grid.Get_Total_Cell_Count(), 4096);
    EXPECT_EQ(grid.Get_Cell_Size(), Vector3(12.5f, 12.5f, 12.5f));
    // The object must not even have been refiled, and the query below shows that its cell's list
    // is still intact.
    EXPECT_EQ(grid.Get_Object_Cell(obj.Peek()), cell);
    grid.Reset_Collection();
    grid.Collect_Objects(Vector3(20, 20, 20));
    EXPECT_EQ(Collected(grid), (std::vector<int>{1}));
  }
}

TEST(CullPools, SystemsOnSeveralThreadsShareThePools) {
  const int nodes_before = BoxTreeCullSystemClass::Get_Pool_Node_Count();
  const int links_before = BoxTreeCullSystemClass::Get_Pool_Link_Count();
  const int grid_links_before = GridCullSystemClass::Get_Pool_Link_Count();
  // Each thread has its own objects and systems, so the pools are what the threads share. No
  // reference count or collection is touched by two threads.
  auto work = [](unsigned seed) {
    std::vector<ObjPtr> objs = Random_Objects(300, seed, 80.0f, 3.0f);
    // The systems are destroyed at the end of each round, which unlinks the remaining objects.
    // Without that, the next round's additions would be refused because the objects already had a
    // system.
    for (int round = 0; round < 5; ++round) {
      BoxTreeCullSystemClass tree;
      GridCullSystemClass grid;
      for (size_t i = 0; i < objs.size(); ++i) {
        if (i % 2 == 0) {
          tree.Add_Object(objs[i].Peek());
        } else {
          grid.Link_Object(objs[i].Peek());
        }
      }
      // Multiples of 4 are even, so these objects are all in the tree. Half of the tree's 150
      // objects are removed by hand and the other half is left to the destructor, which covers
      // both ways back to the pool.
      for (size_t i = 0; i < objs.size(); i += 4) tree.Remove_Object(objs[i].Peek());
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 4; ++t) threads.emplace_back(work, 100 + t);
  // The counts are read only after every thread has ended, since before that some nodes and links
  // would still be in use.
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(BoxTreeCullSystemClass::Get_Pool_Node_Count(), nodes_before);
  EXPECT_EQ(BoxTreeCullSystemClass::Get_Pool_Link_Count(), links_before);
  EXPECT_EQ(GridCullSystemClass::Get_Pool_Link_Count(), grid_links_before);
}
