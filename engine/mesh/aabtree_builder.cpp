/*
 * Turns a triangle list into a binary tree of boxes in successive passes over the same nodes.
 * Build copies the mesh, Build_Node splits the list from the root down, Compute_Bounds fills the
 * boxes from the leaves up and Assign_Indices numbers the result. Choose_Split_Plane scores planes
 * by counting sides and Partition_Polys then classifies again for the winner, so both must use one
 * rule for the side of a triangle. Candidates come from std::rand, so the shape of the tree
 * depends on that generator's state.
 */
#include "engine/mesh/aabtree_builder.h"

#include <algorithm>
#include <cstdlib>

#include "base/report/debug_report.h"

namespace {

constexpr float PLANE_TOLERANCE = 0.001f;
constexpr float BACK_BOX_MARGIN = 0.0001f;
constexpr float HUGE_COST = 3.4028235e38f;

float Volume(const Vector3& min, const Vector3& max) {
  return (max.x - min.x) * (max.y - min.y) * (max.z - min.z);
}

float Axis_Value(const Vector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

void Grow(Vector3& min, Vector3& max, const Vector3& p) {
  min.Set(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
  max.Set(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
}

}  // namespace

void AABTreeBuilderClass::Reset() {
  Root.reset();
  Polys.clear();
  Verts.clear();
  PolyCount = 0;
  VertexCount = 0;
}

// Triangles keep their mesh numbers even when some are left out, because leaves store positions in
// the full copied list. Negative counts act as zero, and an empty mesh still gets a root, an empty
// leaf, so the result is then 1.
int AABTreeBuilderClass::Build(int poly_count, const uint16_t (*polys)[3], int vertex_count, const Vector3* verts) {
  Reset();
  PolyCount = std::max(poly_count, 0);
  VertexCount = std::max(vertex_count, 0);
  Polys.resize(size_t(PolyCount) * 3);
  for (int i = 0; i < PolyCount; ++i)
    for (int k = 0; k < 3; ++k) Polys[size_t(i) * 3 + size_t(k)] = polys[i][k];
  Verts.assign(verts, verts + VertexCount);

  std::vector<int> list;
  list.reserve(size_t(PolyCount));
  for (int i = 0; i < PolyCount; ++i) {
    const uint16_t* p = &Polys[size_t(i) * 3];
    if (REPORT_IF(p[0] >= VertexCount || p[1] >= VertexCount || p[2] >= VertexCount)) continue;
    list.push_back(i);
  }
  Root = std::make_unique<AABBuildNodeClass>();
  Build_Node(Root.get(), std::move(list));
  Compute_Bounds(Root.get());
  return Assign_Indices(Root.get(), 0);
}

int AABTreeBuilderClass::Count_Nodes() const {
  if (!Root) return 0;
  int count = 0;
  std::vector<const AABBuildNodeClass*> stack{Root.get()};
  while (!stack.empty()) {
    const AABBuildNodeClass* n = stack.back();
    stack.pop_back();
    ++count;
    if (n->Front) stack.push_back(n->Front.get());
    if (n->Back) stack.push_back(n->Back.get());
  }
  return count;
}

// The recursion ends because a split is taken only when both sides hold a triangle, so a child's
// list is shorter than its parent's.
void AABTreeBuilderClass::Build_Node(AABBuildNodeClass* node, std::vector<int> list) {
  const int n = int(list.size());
  if (n <= MAX_LEAF_POLYS) {
    node->PolyIndices = std::move(list);
    return;
  }
  const SplitChoiceStruct best = Choose_Split_Plane(list);
  // If no candidate wins, best keeps its initial counts of 0 and 0, which cannot add up to n here,
  // and the set stays one leaf however large it is.
  if (best.FrontCount + best.BackCount != n) {
    node->PolyIndices = std::move(list);
    return;
  }
  std::vector<int> front, back;
  Partition_Polys(list, best, front, back);
  // Frees the parent's list before descending, so a deep branch does not keep one copy per level.
  list = {};
  if (!front.empty()) {
    node->Front = std::make_unique<AABBuildNodeClass>();
    Build_Node(node->Front.get(), std::move(front));
  }
  if (!back.empty()) {
    node->Back = std::make_unique<AABBuildNodeClass>();
    Build_Node(node->Back.get(), std::move(back));
  }
}

void AABTreeBuilderClass::Partition_Polys(const std::vector<int>& list, const SplitChoiceStruct& best,
                                          std::vector<int>& front, std::vector<int>& back) const {
  front.reserve(size_t(best.FrontCount));
  back.reserve(size_t(best.BackCount));
  // ON and SPANNING triangles go to the front, the same rule by which Score_Split_Plane counts.
  for (int t : list) (Classify_Poly(best.Plane, t) == BACK ? back : front).push_back(t);
}

AABTreeBuilderClass::SplitChoiceStruct AABTreeBuilderClass::Choose_Split_Plane(const std::vector<int>& list) const {
  const int n = int(list.size());
  SplitChoiceStruct best;
  const int tries = std::min(n, MAX_CANDIDATES);
  for (int i = 0; i < tries; ++i) {
    // Draws may repeat a triangle. The list must not be empty, which Build_Node ensures by making
    // small sets leaves first.
    const int t = list[size_t(std::rand() % n)];
    const int corner = Polys[size_t(t) * 3 + size_t(std::rand() % 3)];
    SplitPlaneStruct plane;
    plane.Axis = std::rand() % 3;
    plane.Value = Axis_Value(Verts[size_t(corner)], plane.Axis);
    const SplitChoiceStruct score = Score_Split_Plane(plane, list);
    if (score.Cost < best.Cost) best = score;
  }
  return best;
}

AABTreeBuilderClass::SplitChoiceStruct AABTreeBuilderClass::Score_Split_Plane(const SplitPlaneStruct& plane,
                                                                              const std::vector<int>& list) const {
  SplitChoiceStruct s;
  s.Plane = plane;
  s.FMin = s.BMin = Vector3(100000, 100000, 100000);
  s.FMax = s.BMax = Vector3(-100000, -100000, -100000);
  for (int t : list) {
    if (Classify_Poly(plane, t) == BACK) {
      ++s.BackCount;
      Extend_Box_By_Poly(t, s.BMin, s.BMax);
    } else {
      ++s.FrontCount;
      Extend_Box_By_Poly(t, s.FMin, s.FMax);
    }
  }
  // The margin enters only the cost, since Compute_Bounds works out the stored boxes afresh. It
  // gives a flat back set some volume: a 10 x 10 x 0 box becomes 0.0002 thick.
  s.BMin.Set(s.BMin.x - BACK_BOX_MARGIN, s.BMin.y - BACK_BOX_MARGIN, s.BMin.z - BACK_BOX_MARGIN);
  s.BMax.Set(s.BMax.x + BACK_BOX_MARGIN, s.BMax.y + BACK_BOX_MARGIN, s.BMax.z + BACK_BOX_MARGIN);
  if (s.FrontCount == 0 || s.BackCount == 0) {
    // This equals the starting cost, so the strict comparison in Choose_Split_Plane cannot pick a
    // one-sided plane.
    s.Cost = HUGE_COST;
  } else {
    s.Cost = Volume(s.FMin, s.FMax) * float(s.FrontCount) + Volume(s.BMin, s.BMax) * float(s.BackCount);
  }
  return s;
}

// Corners within the tolerance count for neither side. Against a plane at 5, corners at 3, 4 and
// 5.0005 give BACK, while 3, 4 and 5.002 give SPANNING.
int AABTreeBuilderClass::Classify_Poly(const SplitPlaneStruct& plane, int poly) const {
  bool above = false, below = false;
  for (int k = 0; k < 3; ++k) {
    const float d = Axis_Value(Verts[Polys[size_t(poly) * 3 + size_t(k)]], plane.Axis) - plane.Value;
    if (d > PLANE_TOLERANCE) above = true;
    if (d < -PLANE_TOLERANCE) below = true;
  }
  if (above && below) return SPANNING;
  if (above) return FRONT;
  if (below) return BACK;
  return ON;
}

void AABTreeBuilderClass::Compute_Bounds(AABBuildNodeClass* node) const {
  if (node->Front) Compute_Bounds(node->Front.get());
  if (node->Back) Compute_Bounds(node->Back.get());
  // Starts inverted so that the first point sets both corners; an empty root leaf keeps this
  // inverted box.
  node->BoxMin = Vector3(HUGE_COST, HUGE_COST, HUGE_COST);
  node->BoxMax = Vector3(-HUGE_COST, -HUGE_COST, -HUGE_COST);
  for (int t : node->PolyIndices) Extend_Box_By_Poly(t, node->BoxMin, node->BoxMax);
  for (const AABBuildNodeClass* child : {node->Front.get(), node->Back.get()}) {
    if (!child) continue;
    Grow(node->BoxMin, node->BoxMax, child->BoxMin);
    Grow(node->BoxMin, node->BoxMax, child->BoxMax);
  }
}

// Takes the next free number and returns the one after its subtree. A root with two leaves gets 0,
// 1 and 2 and returns 3, which is why Build can use the result as the node count.
int AABTreeBuilderClass::Assign_Indices(AABBuildNodeClass* node, int index) const {
  node->Index = index++;
  if (node->Front) index = Assign_Indices(node->Front.get(), index);
  if (node->Back) index = Assign_Indices(node->Back.get(), index);
  return index;
}

void AABTreeBuilderClass::Extend_Box_By_Poly(int poly, Vector3& min, Vector3& max) const {
  for (int k = 0; k < 3; ++k) Grow(min, max, Verts[Polys[size_t(poly) * 3 + size_t(k)]]);
}
