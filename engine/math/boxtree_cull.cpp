/*
 * Keeps objects in a binary tree of axis-aligned boxes and collects those that meet a point, box,
 * oriented box, frustum or sphere. An object is in the list of one node at a time, chained through
 * its link, and inner nodes hold objects as well as leaves. Adding and updating walk down from the
 * root without making nodes; Re_Partition builds a new tree by splitting, and Load reads one from
 * chunks. Queries skip a node and all below it when its box is missed, so a box must cover what
 * lies under it. Walks use explicit stacks, so a deep tree does not use up the call stack.
 */
#include "engine/math/boxtree_cull.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "base/report/debug_report.h"
#include "engine/math/aaplane.h"
#include "engine/math/colltest.h"
#include "platform/kernel/byte_order.h"
#include "platform/kernel/kernel.h"

namespace {

// One pool for all trees, made on first use. The tree's constructor calls it, so the pool is
// complete before the tree is and is destroyed after it.
CullPoolClass<BoxTreeNodeStruct>& Node_Pool() {
  static CullPoolClass<BoxTreeNodeStruct> pool;
  return pool;
}

CullPoolClass<BoxTreeLinkClass>& Link_Pool() {
  static CullPoolClass<BoxTreeLinkClass> pool;
  return pool;
}

// Split candidates drawn at random per node, at most.
constexpr int MAX_RANDOM_SPLIT_CANDIDATES = 300;
// Added to every extent of a child made by a split.
constexpr float SPLIT_BOX_MARGIN = 0.0001f;

// Extents are half sizes, hence the factor of 8: an extent of (1, 2, 3) is a box of 2 x 4 x 6,
// volume 48. A flat box has volume 0.
float Box_Volume(const AlignedBoxClass& box) { return 8.0f * box.Extent.x * box.Extent.y * box.Extent.z; }

// The candidate plane of a box: 0 x = c.x + e.x; 1 x = c.x - e.x; 2 y = c.y + e.y; ... 5 z = c.z - e.z.
AAPlaneClass Box_Plane(const AlignedBoxClass& box, int which) {
  // which / 2 picks the axis and the low bit the face. For which = 3, a centre y of 5 and an
  // extent y of 2, the plane is y = 3.
  const int axis = which / 2;
  const float d = (which & 1) == 0 ? box.Center[axis] + box.Extent[axis] : box.Center[axis] - box.Extent[axis];
  return AAPlaneClass(axis, d);
}

// Only the centre decides, so a box that straddles the plane still goes to one side, and a centre
// on the plane goes to the back. Scoring and splitting both use this test, so the division that
// was scored is the one that is made.
bool Goes_Front(const AAPlaneClass& plane, const AlignedBoxClass& box) {
  return Classify_Point(plane, box.Center) == OUTSIDE;
}

// Grows a box around whatever is added. Min and Max mean nothing until Widened is set, and Count
// is kept by the caller, not by Add.
struct SideBoundsStruct {
  int Count = 0;
  bool Widened = false;
  Vector3 Min;
  Vector3 Max;

  // The first box is copied rather than merged; merging it with the initial corners could pull the
  // bounds towards a place where no object is.
  void Add(const Vector3& lo, const Vector3& hi) {
    if (!Widened) {
      Min = lo;
      Max = hi;
      Widened = true;
      return;
    }
    Min.Set(std::min(Min.x, lo.x), std::min(Min.y, lo.y), std::min(Min.z, lo.z));
    Max.Set(std::max(Max.x, hi.x), std::max(Max.y, hi.y), std::max(Max.z, hi.z));
  }
  float Volume() const { return Widened ? (Max.x - Min.x) * (Max.y - Min.y) * (Max.z - Min.z) : 0.0f; }
};

// All three extents must be exactly zero. A flat or line-shaped box still widens its side.
bool Is_Zero_Extent(const AlignedBoxClass& box) {
  return box.Extent.x == 0.0f && box.Extent.y == 0.0f && box.Extent.z == 0.0f;
}

// Front count * front volume + back count * back volume; the largest float when a side is empty.
// Boxes of zero extent are counted but do not widen their side.
float Score_Plane(const AAPlaneClass& plane, const std::vector<AlignedBoxClass>& boxes) {
  SideBoundsStruct front, back;
  for (const AlignedBoxClass& box : boxes) {
    SideBoundsStruct& side = Goes_Front(plane, box) ? front : back;
    ++side.Count;
    if (!Is_Zero_Extent(box)) side.Add(box.Get_Min(), box.Get_Max());
  }
  // FLT_MAX marks a plane that separates nothing. Split_Node looks for scores strictly below it,
  // so such a plane is not chosen.
  if (front.Count == 0 || back.Count == 0) return FLT_MAX;
  // Lower is better: it favours small, tight sides and few objects in the larger one. Two boxes
  // within a volume of 10 in front and three within 4 behind score 2 * 10 + 3 * 4 = 32.
  return static_cast<float>(front.Count) * front.Volume() + static_cast<float>(back.Count) * back.Volume();
}

}  // namespace

// --- construction -----------------------------------------------------------------------------------

BoxTreeCullSystemClass::BoxTreeCullSystemClass() {
  // The pools must outlive every tree, also trees that are static objects themselves.
  static_cast<void>(Link_Pool());
  // The root exists from here until the destructor, even with no objects, so insertion and the
  // queries use it without a null test.
  RootNode = Node_Pool().Allocate();
  Rebuild_Node_Table();
}

BoxTreeCullSystemClass::~BoxTreeCullSystemClass() {
  // The objects are first gathered in a vector and released afterwards, so no list is walked while
  // its links are being given back. It also empties the node lists, which Free_Tree asserts.
  for (Cullable* obj : Detach_All_Objects()) Release_From_System(obj, Get_Link(obj), Link_Pool());
  Free_Tree(RootNode);
  RootNode = nullptr;
}

// The pools are shared, so these two counts cover all trees together, not one.
int BoxTreeCullSystemClass::Get_Pool_Node_Count() { return Node_Pool().Get_Live_Count(); }
int BoxTreeCullSystemClass::Get_Pool_Link_Count() { return Link_Pool().Get_Live_Count(); }

// Indices are those of the last Rebuild_Node_Table. Re_Partition and Load number the nodes anew,
// so an index kept from before may then name another node.
BoxTreeNodeStruct* BoxTreeCullSystemClass::Get_Node(int index) const {
  if (index < 0 || index >= NodeCount) return nullptr;
  return NodeTable[static_cast<size_t>(index)];
}

BoxTreeLinkClass* BoxTreeCullSystemClass::Get_Link(const Cullable* obj) const {
  return Link_In_System<BoxTreeLinkClass>(this, obj);
}

BoxTreeNodeStruct* BoxTreeCullSystemClass::Get_Object_Node(const Cullable* obj) const {
  BoxTreeLinkClass* link = Get_Link(obj);
  return link != nullptr ? link->Node : nullptr;
}

// --- objects ----------------------------------------------------------------------------------------

int BoxTreeCullSystemClass::Add_Object(Cullable* obj, int node_index) {
  // Returns 0 for null. An object that already has a link, to this or another system, is left
  // where it is, and its present reference count is returned.
  if (obj == nullptr) return 0;
  if (obj->Get_Cull_Link() != nullptr) {
    Debug_Warn("BoxTreeCull", "Add_Object", TESS_SOURCE_NAME, __LINE__,
               "object is already in a cull system; not added again");
    return obj->Num_Refs();
  }
  // The lambda is the placement step: it puts the object into a node once it has its link.
  return Attach_To_System(this, obj, Link_Pool(), ObjectCount, [&](Cullable* o) {
    if (node_index == -1) {
      Insert_From_Root(o);
    } else if (BoxTreeNodeStruct* node = Get_Node(node_index)) {
      // The node's box is not widened here, so the caller has to name a node whose box covers the
      // object; otherwise a query may pass the node by and miss it.
      Link_Into_Node(o, node);
    } else {
      Debug_Warn("BoxTreeCull", "Add_Object", TESS_SOURCE_NAME, __LINE__,
                 "node index %d is not in the tree (%d nodes); object placed from the root", node_index, NodeCount);
      Insert_From_Root(o);
    }
  });
}

// Leaves the boxes of the node and its parents as they are. They may be larger than needed
// afterwards, which costs queries time but no results.
void BoxTreeCullSystemClass::Remove_Object(Cullable* obj) {
  BoxTreeLinkClass* link = Get_Link(obj);
  if (link == nullptr) {
    // No link in this tree is accepted for null or for an object in no system at all; an object
    // that belongs to another system trips the assertion.
    G_ASSERT(obj == nullptr || obj->Get_Cull_Link() == nullptr);
    return;
  }
  // Unlinking needs the link and the object's place in the list, so it comes before the release
  // gives the link up.
  Unlink_From_Node(obj);
  --ObjectCount;
  Release_From_System(obj, link, Link_Pool());
}

// To be called after an object's cull box has changed, since the tree does not notice that by
// itself. The object starts over from the root; ObjectCount and its link stay the same.
void BoxTreeCullSystemClass::Update_Culling(Cullable* obj) {
  if (Get_Link(obj) == nullptr) return;
  Unlink_From_Node(obj);
  Insert_From_Root(obj);
}

// Puts the object at the head of the list, so the last one added is met first. It overwrites both
// link fields, so the object must already have a link and must not be in another node's list.
void BoxTreeCullSystemClass::Link_Into_Node(Cullable* obj, BoxTreeNodeStruct* node) {
  BoxTreeLinkClass* link = Get_Link(obj);
  link->Node = node;
  link->NextObject = node->ObjectList;
  node->ObjectList = obj;
}

void BoxTreeCullSystemClass::Unlink_From_Node(Cullable* obj) {
  BoxTreeLinkClass* link = Get_Link(obj);
  BoxTreeNodeStruct* node = link->Node;
  if (node != nullptr) {
    // Walks the address of each next pointer instead of the objects, so the head of the list needs
    // no case of its own. The time grows with the length of the node's list.
    Cullable** at = &node->ObjectList;
    while (*at != nullptr && *at != obj) at = &Get_Link(*at)->NextObject;
    if (*at == obj) *at = link->NextObject;
  }
  link->Node = nullptr;
  link->NextObject = nullptr;
}

// Goes down as long as a child's box holds the whole object, so an object lying across two
// children stays in their parent. Just the box of the node where it ends is changed.
void BoxTreeCullSystemClass::Insert_From_Root(Cullable* obj) {
  const AlignedBoxClass& box = obj->Get_Cull_Box();
  BoxTreeNodeStruct* p = RootNode;
  for (;;) {
    BoxTreeNodeStruct* a = p->Front;
    BoxTreeNodeStruct* b = p->Back;
    // a the larger child, b the smaller: the smaller one is tried first.
    if (a != nullptr && b != nullptr && Box_Volume(b->Box) > Box_Volume(a->Box)) std::swap(a, b);
    if (b != nullptr && Box_Contains_Box(b->Box, box)) {
      p = b;
    } else if (a != nullptr && Box_Contains_Box(a->Box, box)) {
      p = a;
    } else {
      break;
    }
  }
  Link_Into_Node(obj, p);
  // After linking, a null NextObject means the list was empty before. In a leaf the old box then
  // covers nothing and is replaced: for an object from x = 100 to 102, a union with an unused box
  // at 0 would stretch the node from 0 to 102.
  const bool alone = Get_Link(obj)->NextObject == nullptr && p->Front == nullptr && p->Back == nullptr;
  p->Box = alone ? box : Box_Union(p->Box, box);
}

// Empties the lists but keeps the nodes, the objects' links and ObjectCount, so the caller can
// link the objects again without attaching them anew.
std::vector<Cullable*> BoxTreeCullSystemClass::Detach_All_Objects() {
  std::vector<Cullable*> objects;
  std::vector<BoxTreeNodeStruct*> stack;
  if (RootNode != nullptr) stack.push_back(RootNode);
  while (!stack.empty()) {
    BoxTreeNodeStruct* node = stack.back();
    stack.pop_back();
    for (Cullable* obj = node->ObjectList; obj != nullptr;) {
      BoxTreeLinkClass* link = Get_Link(obj);
      // Read before the link is cleared, or the rest of the list would be lost.
      Cullable* next = link->NextObject;
      link->Node = nullptr;
      link->NextObject = nullptr;
      objects.push_back(obj);
      obj = next;
    }
    node->ObjectList = nullptr;
    if (node->Back != nullptr) stack.push_back(node->Back);
    if (node->Front != nullptr) stack.push_back(node->Front);
  }
  return objects;
}

// --- tree -------------------------------------------------------------------------------------------

void BoxTreeCullSystemClass::Free_Tree(BoxTreeNodeStruct* node) {
  std::vector<BoxTreeNodeStruct*> stack;
  if (node != nullptr) stack.push_back(node);
  while (!stack.empty()) {
    BoxTreeNodeStruct* n = stack.back();
    stack.pop_back();
    // Objects still listed would keep a link to a freed node, so they must be detached first.
    G_ASSERT(n->ObjectList == nullptr);
    if (n->Front != nullptr) stack.push_back(n->Front);
    if (n->Back != nullptr) stack.push_back(n->Back);
    // Freed last, after both child pointers have been read from it.
    Node_Pool().Free(n);
  }
}

// Numbers a node before its children and the front subtree before the back one. A root whose front
// child has two children gives root 0, front 1, its children 2 and 3, and back 4. Save and
// Load_Tree use the same order. Must run after nodes are added or removed.
void BoxTreeCullSystemClass::Rebuild_Node_Table() {
  NodeTable.clear();
  std::vector<BoxTreeNodeStruct*> stack;
  if (RootNode != nullptr) stack.push_back(RootNode);
  while (!stack.empty()) {
    BoxTreeNodeStruct* node = stack.back();
    stack.pop_back();
    node->Index = static_cast<int32_t>(NodeTable.size());
    NodeTable.push_back(node);
    if (node->Back != nullptr) stack.push_back(node->Back);
    if (node->Front != nullptr) stack.push_back(node->Front);
  }
  NodeCount = static_cast<int32_t>(NodeTable.size());
}

// Collects all objects in one new root, frees the old nodes and splits the root again, which also
// tightens boxes that updates and removals left too large. The UserData of the old nodes is not
// carried over.
void BoxTreeCullSystemClass::Re_Partition() {
  std::vector<Cullable*> objects = Detach_All_Objects();
  BoxTreeNodeStruct* root = Node_Pool().Allocate();
  for (Cullable* obj : objects) {
    Link_Into_Node(obj, root);
    const bool alone = Get_Link(obj)->NextObject == nullptr;
    // The first object sets the root's box and the later ones extend it.
    root->Box = alone ? obj->Get_Cull_Box() : Box_Union(root->Box, obj->Get_Cull_Box());
  }
  Free_Tree(RootNode);
  RootNode = root;
  Split_Node(RootNode);
  Rebuild_Node_Table();
}

// Splits until a node has two objects or fewer, or no plane divides them. Both sides of a chosen
// plane get at least one object, so each child has fewer than its node and the loop ends.
void BoxTreeCullSystemClass::Split_Node(BoxTreeNodeStruct* start) {
  std::vector<BoxTreeNodeStruct*> todo{start};
  std::vector<Cullable*> objects;
  std::vector<AlignedBoxClass> boxes;
  while (!todo.empty()) {
    BoxTreeNodeStruct* node = todo.back();
    todo.pop_back();

    objects.clear();
    // A copy of the list is needed because linking an object into a child overwrites its
    // NextObject.
    for (Cullable* obj = node->ObjectList; obj != nullptr; obj = Get_Link(obj)->NextObject) objects.push_back(obj);
    if (objects.size() <= 2) continue;
    boxes.clear();
    for (Cullable* obj : objects) boxes.push_back(obj->Get_Cull_Box());
    const int count = static_cast<int>(boxes.size());

    float best_score = FLT_MAX;
    AAPlaneClass best_plane;
    // Each score looks at all the boxes, so the number of tries is capped. For 1000 objects, 300
    // tries make 300000 box tests, where all 6000 face planes would make 6000000. Draws may
    // repeat.
    const int tries = std::min(count, MAX_RANDOM_SPLIT_CANDIDATES);
    for (int i = 0; i < tries; ++i) {
      const int box_index = plat::Rand() % count;
      const int which = plat::Rand() % 6;
      const AAPlaneClass plane = Box_Plane(boxes[static_cast<size_t>(box_index)], which);
      const float score = Score_Plane(plane, boxes);
      if (score < best_score) {
        best_score = score;
        best_plane = plane;
      }
    }
    // The random draws may have hit only planes with all objects on one side. Then the six planes
    // of each box are tried in turn, so a node is left whole only if none of them divides it.
    if (!(best_score < FLT_MAX)) {
      for (const AlignedBoxClass& box : boxes) {
        for (int which = 0; which < 6; ++which) {
          const AAPlaneClass plane = Box_Plane(box, which);
          const float score = Score_Plane(plane, boxes);
          if (score < best_score) {
            best_score = score;
            best_plane = plane;
          }
        }
      }
    }
    if (!(best_score < FLT_MAX)) continue;  // no plane separates the objects: the node keeps them

    BoxTreeNodeStruct* front = Node_Pool().Allocate();
    BoxTreeNodeStruct* back = Node_Pool().Allocate();
    front->Parent = node;
    back->Parent = node;
    node->Front = front;
    node->Back = back;
    // The node's objects are all relinked into the children below; a head left here would make
    // them show up in two lists.
    node->ObjectList = nullptr;

    // Each child's box holds every object that goes to it (an object of zero extent as its centre),
    // so that no query misses an object by stopping at its node's box.
    SideBoundsStruct front_bounds, back_bounds;
    for (Cullable* obj : objects) {
      const AlignedBoxClass& box = obj->Get_Cull_Box();
      const bool to_front = Goes_Front(best_plane, box);
      Link_Into_Node(obj, to_front ? front : back);
      (to_front ? front_bounds : back_bounds).Add(box.Get_Min(), box.Get_Max());
    }
    // The margin makes up for rounding when corners are turned into centre and extent, and gives
    // flat boxes some thickness. Bounds from 2 to 6 become centre 4 and extent 2.0001. Both sides
    // have an object, so their Min and Max are set.
    const Vector3 margin(SPLIT_BOX_MARGIN, SPLIT_BOX_MARGIN, SPLIT_BOX_MARGIN);
    front->Box = AlignedBoxClass((front_bounds.Min + front_bounds.Max) * 0.5f,
                                 (front_bounds.Max - front_bounds.Min) * 0.5f + margin);
    back->Box = AlignedBoxClass((back_bounds.Min + back_bounds.Max) * 0.5f,
                                (back_bounds.Max - back_bounds.Min) * 0.5f + margin);

    todo.push_back(back);
    todo.push_back(front);  // the front child is split first
  }
}

// --- queries ----------------------------------------------------------------------------------------

void BoxTreeCullSystemClass::Add_Subtree(BoxTreeNodeStruct* start) {
  std::vector<BoxTreeNodeStruct*> stack{start};
  while (!stack.empty()) {
    BoxTreeNodeStruct* node = stack.back();
    stack.pop_back();
    for (Cullable* obj = node->ObjectList; obj != nullptr; obj = Get_Link(obj)->NextObject) Add_To_Collection(obj);
    if (node->Back != nullptr) stack.push_back(node->Back);
    if (node->Front != nullptr) stack.push_back(node->Front);
  }
}

// Each query searches a node's back child before its front child.
void BoxTreeCullSystemClass::Collect_Objects(const Vector3& point) {
  std::vector<BoxTreeNodeStruct*> stack{RootNode};
  while (!stack.empty()) {
    BoxTreeNodeStruct* node = stack.back();
    stack.pop_back();
    // Drops the node together with its subtree, whose boxes are not looked at.
    if (!Box_Contains_Point(node->Box, point)) continue;
    for (Cullable* obj = node->ObjectList; obj != nullptr; obj = Get_Link(obj)->NextObject) {
      if (Box_Contains_Point(obj->Get_Cull_Box(), point)) Add_To_Collection(obj);
    }
    // Front is pushed first so that back is popped first. The other queries rely on the same
    // order.
    if (node->Front != nullptr) stack.push_back(node->Front);
    if (node->Back != nullptr) stack.push_back(node->Back);
  }
}

void BoxTreeCullSystemClass::Collect_Objects(const AlignedBoxClass& box) {
  std::vector<BoxTreeNodeStruct*> stack{RootNode};
  while (!stack.empty()) {
    BoxTreeNodeStruct* node = stack.back();
    stack.pop_back();
    if (!Boxes_Overlap(node->Box, box)) continue;
    // A query box from 0 to 100 takes in a node from 10 to 20 whole, so the objects below it need
    // no test of their own.
    if (Box_Contains_Box(box, node->Box)) {
      Add_Subtree(node);
      continue;
    }
    for (Cullable* obj = node->ObjectList; obj != nullptr; obj = Get_Link(obj)->NextObject) {
      if (Boxes_Overlap(obj->Get_Cull_Box(), box)) Add_To_Collection(obj);
    }
    if (node->Front != nullptr) stack.push_back(node->Front);
    if (node->Back != nullptr) stack.push_back(node->Back);
  }
}

void BoxTreeCullSystemClass::Collect_Objects(const OrientedBoxClass& box) {
  std::vector<BoxTreeNodeStruct*> stack{RootNode};
  while (!stack.empty()) {
    BoxTreeNodeStruct* node = stack.back();
    stack.pop_back();
    // There is no shortcut for a node wholly inside the oriented box; objects in each node that is
    // reached are tested one by one.
    if (!CollisionTests::Intersection_Test(box, node->Box)) continue;
    for (Cullable* obj = node->ObjectList; obj != nullptr; obj = Get_Link(obj)->NextObject) {
      if (CollisionTests::Intersection_Test(box, obj->Get_Cull_Box())) Add_To_Collection(obj);
    }
    if (node->Front != nullptr) stack.push_back(node->Front);
    if (node->Back != nullptr) stack.push_back(node->Back);
  }
}

void BoxTreeCullSystemClass::Collect_Objects(const FrustumClass& frustum) {
  // One bit per frustum plane, set once a node lies wholly on the inner side of that plane. With
  // six planes the full mask is 63.
  constexpr int ALL_PLANES = (1 << FrustumClass::PLANE_COUNT) - 1;
  // Each node waits with the mask of its parent, so planes already settled are not tested again
  // further down. This counts on a child's box lying within its parent's. The root starts with
  // none settled.
  std::vector<std::pair<BoxTreeNodeStruct*, int>> stack{{RootNode, 0}};
  while (!stack.empty()) {
    auto [node, mask] = stack.back();
    stack.pop_back();
    bool outside = false;
    for (int i = 0; i < FrustumClass::PLANE_COUNT && !outside; ++i) {
      if ((mask & (1 << i)) != 0) continue;
      const int side = Classify_Box_Against_Plane(frustum.Planes[i], node->Box);
      // Being outside one plane is enough to drop the subtree. A box cut by the plane sets no bit,
      // so the children test that plane again.
      if (side == OUTSIDE) outside = true;
      if (side == INSIDE) mask |= 1 << i;
    }
    if (outside) continue;
    // Inside all planes, so the whole subtree is visible and is taken without further tests.
    if (mask == ALL_PLANES) {
      Add_Subtree(node);
      continue;
    }
    for (Cullable* obj = node->ObjectList; obj != nullptr; obj = Get_Link(obj)->NextObject) {
      // Objects are tested against the whole frustum; the mask only spares work on nodes.
      if (CollisionTests::Overlap_Test(frustum, obj->Get_Cull_Box()) != OUTSIDE) Add_To_Collection(obj);
    }
    if (node->Front != nullptr) stack.emplace_back(node->Front, mask);
    if (node->Back != nullptr) stack.emplace_back(node->Back, mask);
  }
}

void BoxTreeCullSystemClass::Collect_Objects(const SphereClass& sphere) {
  std::vector<BoxTreeNodeStruct*> stack{RootNode};
  while (!stack.empty()) {
    BoxTreeNodeStruct* node = stack.back();
    stack.pop_back();
    // Anything but OUTSIDE counts, so a node or object that the sphere merely overlaps is kept.
    if (CollisionTests::Overlap_Test(node->Box, sphere) == OUTSIDE) continue;
    for (Cullable* obj = node->ObjectList; obj != nullptr; obj = Get_Link(obj)->NextObject) {
      if (CollisionTests::Overlap_Test(obj->Get_Cull_Box(), sphere) != OUTSIDE) Add_To_Collection(obj);
    }
    if (node->Front != nullptr) stack.push_back(node->Front);
    if (node->Back != nullptr) stack.push_back(node->Back);
  }
}

// --- saving and loading -----------------------------------------------------------------------------

bool BoxTreeCullSystemClass::Save(ChunkWriterClass& csave) {
  bool ok = true;
  uint8_t word[4];
  bytes::Put_LE32(word, BOXTREE_VERSION);
  ok &= csave.Begin_Chunk(CHUNKID_VERSION);
  ok &= csave.Write(word, 4) == 4;
  ok &= csave.End_Chunk();

  std::vector<BoxTreeNodeStruct*> stack{RootNode};
  while (!stack.empty() && ok) {
    BoxTreeNodeStruct* node = stack.back();
    stack.pop_back();
    uint8_t record[NODE_RECORD_SIZE];
    // Six floats in bytes 0 to 23 and the child flags in bytes 24 to 27, all little-endian.
    const float values[6] = {node->Box.Center.x, node->Box.Center.y, node->Box.Center.z,
                             node->Box.Extent.x, node->Box.Extent.y, node->Box.Extent.z};
    for (int i = 0; i < 6; ++i) bytes::Put_LE_Float(record + 4 * i, values[i]);
    // The flags are all the file says about the tree's shape. With nodes written parent first and
    // front before back, they are enough for Load_Tree to put each node in its place.
    bytes::Put_LE32(record + 24,
                    (node->Front != nullptr ? NODE_HAS_FRONT : 0u) | (node->Back != nullptr ? NODE_HAS_BACK : 0u));
    bytes::Put_LE32(word, node->UserData);

    ok &= csave.Begin_Chunk(CHUNKID_NODE);
    ok &= csave.Begin_Chunk(CHUNKID_NODE_INFO);
    ok &= csave.Begin_Micro_Chunk(MICROCHUNKID_NODE_BOX);
    ok &= csave.Write(record, NODE_RECORD_SIZE) == NODE_RECORD_SIZE;
    ok &= csave.End_Micro_Chunk();
    ok &= csave.Begin_Micro_Chunk(MICROCHUNKID_USER_DATA);
    ok &= csave.Write(word, 4) == 4;
    ok &= csave.End_Micro_Chunk();
    ok &= csave.End_Chunk();
    ok &= csave.Begin_Chunk(CHUNKID_NODE_CONTENTS);
    ok &= Save_Node_Contents(node, csave);
    ok &= csave.End_Chunk();
    ok &= csave.End_Chunk();

    if (node->Back != nullptr) stack.push_back(node->Back);
    if (node->Front != nullptr) stack.push_back(node->Front);
  }
  return ok;
}

// Replaces the nodes but keeps objects that were already in the tree: they are detached, and
// placed again by their boxes once the new tree stands. After a failed load the tree is a single
// empty root, and those objects go into it.
bool BoxTreeCullSystemClass::Load(ChunkReaderClass& cload) {
  std::vector<Cullable*> kept = Detach_All_Objects();
  Free_Tree(RootNode);
  RootNode = Node_Pool().Allocate();
  const bool ok = Load_Tree(cload);
  if (!ok) {
    Free_Tree(RootNode);
    RootNode = Node_Pool().Allocate();
  }
  Rebuild_Node_Table();
  if (!kept.empty()) {
    Debug_Warn("BoxTreeCull", "Load", TESS_SOURCE_NAME, __LINE__,
               "%d objects were still in the tree; placed again in the loaded tree", static_cast<int>(kept.size()));
  }
  // The objects still have their links and are still counted, so they are only placed, not
  // attached. This makes no nodes, so the table built above stays right.
  for (Cullable* obj : kept) Insert_From_Root(obj);
  return ok;
}

bool BoxTreeCullSystemClass::Load_Tree(ChunkReaderClass& cload) {
  if (!cload.Open_Chunk()) {
    Debug_Warn("BoxTreeCull", "Load", TESS_SOURCE_NAME, __LINE__, "no box tree data");
    return false;
  }
  uint8_t word[4];
  // The tests stop at the first that fails, so word is decoded only after all four bytes were
  // read. The chunk is closed either way.
  const bool have_version =
      cload.Cur_Chunk_ID() == CHUNKID_VERSION && cload.Read(word, 4) == 4 && bytes::Get_LE32(word) == BOXTREE_VERSION;
  cload.Close_Chunk();
  if (!have_version) {
    Debug_Warn("BoxTreeCull", "Load", TESS_SOURCE_NAME, __LINE__, "box tree data without version 0x10000 ignored");
    return false;
  }

  // A child that the flags of its parent have announced but that has not been read yet.
  struct PendingChild {
    BoxTreeNodeStruct* Parent;
    bool Front;
  };
  std::vector<PendingChild> pending;
  // The stack gives back the last entry first, so back is pushed before front. For a root with two
  // children the next chunk is read as the front one, and its whole subtree follows before the
  // back one.
  auto add_children = [&pending](BoxTreeNodeStruct* node, uint32_t flags) {
    if ((flags & NODE_HAS_BACK) != 0) pending.push_back({node, false});
    if ((flags & NODE_HAS_FRONT) != 0) pending.push_back({node, true});  // the front subtree comes first
  };

  uint32_t flags = 0;
  if (!Load_Node(cload, RootNode, flags)) return false;
  add_children(RootNode, flags);
  while (!pending.empty()) {
    const PendingChild child = pending.back();
    pending.pop_back();
    BoxTreeNodeStruct* node = Node_Pool().Allocate();
    // The new node is tied to its parent before it is read, so if reading fails, Load can free it
    // along with the rest of the tree.
    node->Parent = child.Parent;
    (child.Front ? child.Parent->Front : child.Parent->Back) = node;
    if (!Load_Node(cload, node, flags)) return false;
    add_children(node, flags);
  }
  return true;
}

// Reads one node chunk. flags is set whenever it returns true, because a node without a box record
// is refused, so the caller does not go on with the flags of an earlier node.
bool BoxTreeCullSystemClass::Load_Node(ChunkReaderClass& cload, BoxTreeNodeStruct* node, uint32_t& flags) {
  if (!cload.Open_Chunk()) {
    Debug_Warn("BoxTreeCull", "Load", TESS_SOURCE_NAME, __LINE__, "box tree data ends before its last node");
    return false;
  }
  if (cload.Cur_Chunk_ID() != CHUNKID_NODE) {
    Debug_Warn("BoxTreeCull", "Load", TESS_SOURCE_NAME, __LINE__, "chunk 0x%X found where a node was expected",
               cload.Cur_Chunk_ID());
    cload.Close_Chunk();
    return false;
  }

  uint8_t record[NODE_RECORD_SIZE];
  bool have_box = false;
  bool ok = true;
  // Parts may come in any order, and ones with an unknown ID are passed over by closing them. A
  // failure ends the loop, but the open chunks are still closed.
  while (ok && cload.Open_Chunk()) {
    switch (cload.Cur_Chunk_ID()) {
      case CHUNKID_NODE_INFO:
        while (ok && cload.Open_Micro_Chunk()) {
          if (cload.Cur_Micro_Chunk_ID() == MICROCHUNKID_NODE_BOX) {
            // The length must match exactly before the record is read; a box record of another
            // size makes the node damaged.
            ok = cload.Cur_Micro_Chunk_Length() == NODE_RECORD_SIZE && cload.Read(record, NODE_RECORD_SIZE) == NODE_RECORD_SIZE;
            have_box = ok;
          } else if (cload.Cur_Micro_Chunk_ID() == MICROCHUNKID_USER_DATA) {
            uint8_t word[4];
            ok = cload.Cur_Micro_Chunk_Length() == 4 && cload.Read(word, 4) == 4;
            if (ok) node->UserData = bytes::Get_LE32(word);
          }
          cload.Close_Micro_Chunk();
        }
        break;
      // The same record directly in a chunk of its own, without micro chunks around it and without
      // user data.
      case CHUNKID_NODE_BOX_OLD:
        ok = cload.Read(record, NODE_RECORD_SIZE) == NODE_RECORD_SIZE;
        have_box = ok;
        break;
      case CHUNKID_NODE_CONTENTS:
        // Runs while the node is being read, and the box is stored only after the loop, so
        // Load_Node_Contents must not count on node->Box.
        ok = Load_Node_Contents(node, cload);
        break;
      default:
        break;
    }
    cload.Close_Chunk();
  }
  cload.Close_Chunk();

  if (ok && have_box) {
    float values[6];
    for (int i = 0; i < 6; ++i) {
      values[i] = bytes::Get_LE_Float(record + 4 * i);
      // Tested before the ranges, because comparisons with a NaN are false and it would pass both
      // limits below.
      if (!std::isfinite(values[i])) ok = false;
    }
    for (int axis = 0; ok && axis < 3; ++axis) {
      const double center = values[axis];
      const double extent = values[3 + axis];
      // The absolute centre plus the extent is how far the farther face lies from 0: centre -900
      // and extent 200 reach 1100. The sum is taken in double so that large floats cannot overflow
      // in it.
      if (REPORT_IF(extent < 0.0) || REPORT_IF(std::fabs(center) + extent > double(NODE_COORDINATE_LIMIT))) {
        DEBUG_WARN("BoxTreeCull", "node box centre %g, extent %g on axis %d is out of range", center, extent, axis);
        ok = false;
      }
    }
    node->Box = AlignedBoxClass(Vector3(values[0], values[1], values[2]), Vector3(values[3], values[4], values[5]));
    flags = bytes::Get_LE32(record + 24);
  }
  if (!ok || !have_box) {
    Debug_Warn("BoxTreeCull", "Load", TESS_SOURCE_NAME, __LINE__, "damaged box tree node; the tree is not loaded");
    return false;
  }
  return true;
}
