/*
 * Keeps a tree of bounding boxes over a mesh's triangles and answers casts, box intersections,
 * triangle collection and axis-ray crossing counts with it. The tree comes from a builder or from
 * chunks, as a flat node array with the root at 0 and a list of triangle indices that the leaves
 * slice up. Load checks the structure of the tree and Set_Mesh checks its triangle indices against
 * the mesh, so Set_Mesh has to follow Load before queries are made. The queries start at the root,
 * drop nodes whose boxes cannot matter and test the triangles of the leaves that remain. They do
 * nothing unless Usable holds.
 */
#include "engine/mesh/aabtree.h"

#include <cmath>
#include <cstring>

#include "Qflib/chunkio.h"
#include "base/report/debug_report.h"
#include "engine/math/colltest.h"
#include "engine/math/overlap.h"
#include "engine/math/qfmath.h"
#include "engine/mesh/aabtree_builder.h"
#include "platform/kernel/byte_order.h"

namespace {

constexpr uint32_t HEADER_SIZE = 32;
constexpr uint32_t NODE_SIZE = 32;

// The flag shares a word with the leaf's first index, so a leaf's index must be masked with
// ~LEAF_BIT before use.
bool Is_Leaf(const AABTreeNodeStruct& n) { return (n.FrontOrFirstPoly & AABTreeClass::LEAF_BIT) != 0; }

// Node boxes disjoint from [min, max] on some axis.
bool Disjoint(const AABTreeNodeStruct& n, const Vector3& min, const Vector3& max) {
  for (int a = 0; a < 3; ++a) {
    // Strict comparisons: boxes that merely touch are not disjoint, which also keeps the flat
    // boxes of axis-aligned triangles reachable.
    if (min[a] > n.BoxMax[a] || max[a] < n.BoxMin[a]) return true;
  }
  return false;
}

AlignedBoxClass Node_Box(const AABTreeNodeStruct& n) {
  // Converts corners to centre and half size: 2 to 6 on an axis becomes centre 4, extent 2.
  return AlignedBoxClass(Vector3((n.BoxMin[0] + n.BoxMax[0]) * 0.5f, (n.BoxMin[1] + n.BoxMax[1]) * 0.5f,
                                 (n.BoxMin[2] + n.BoxMax[2]) * 0.5f),
                         Vector3((n.BoxMax[0] - n.BoxMin[0]) * 0.5f, (n.BoxMax[1] - n.BoxMin[1]) * 0.5f,
                                 (n.BoxMax[2] - n.BoxMin[2]) * 0.5f));
}

// Flattens the builder's nodes at their pre-order indices.
void Flatten(const AABBuildNodeClass* b, std::vector<AABTreeNodeStruct>& nodes, std::vector<uint32_t>& polys) {
  // This reference stays valid through the recursion because nodes has its full size beforehand;
  // only polys grows.
  AABTreeNodeStruct& n = nodes[size_t(b->Index)];
  for (int a = 0; a < 3; ++a) {
    n.BoxMin[a] = b->BoxMin[a];
    n.BoxMax[a] = b->BoxMax[a];
  }
  // A node counts as inner only with both children; otherwise it becomes a leaf.
  if (b->Front && b->Back) {
    n.FrontOrFirstPoly = uint32_t(b->Front->Index);
    n.BackOrPolyCount = uint32_t(b->Back->Index);
    Flatten(b->Front.get(), nodes, polys);
    Flatten(b->Back.get(), nodes, polys);
  } else {
    // Taken before the indices are appended: with 5 entries present and 3 to add, the leaf records
    // first 5 and count 3, covering entries 5 to 7.
    n.FrontOrFirstPoly = uint32_t(polys.size()) | AABTreeClass::LEAF_BIT;
    n.BackOrPolyCount = uint32_t(b->PolyIndices.size());
    for (int t : b->PolyIndices) polys.push_back(uint32_t(t));
  }
}

}  // namespace

AABTreeClass::AABTreeClass(const AABTreeBuilderClass& builder) {
  const AABBuildNodeClass* root = builder.Peek_Root();
  if (!root) return;
  // Sized in full up front, since Flatten writes each node at its own index rather than appending.
  Nodes.assign(size_t(builder.Count_Nodes()), AABTreeNodeStruct{});
  PolyIndices.reserve(size_t(builder.Poly_Count()));
  Flatten(root, Nodes, PolyIndices);
}

AABTreeClass& AABTreeClass::operator=(const AABTreeClass& that) {
  if (this != &that) {
    Nodes = that.Nodes;
    PolyIndices = that.PolyIndices;
    Mesh = that.Mesh;
    // Copied along with the mesh and the indices, because the flag holds only for that pair.
    MeshFits = that.MeshFits;
  }
  return *this;
}

int AABTreeClass::Load(ChunkReaderClass& reader) {
  // The old tree is emptied first, so each failing return leaves an empty one and the queries
  // answer nothing.
  Nodes.clear();
  PolyIndices.clear();
  uint8_t header[HEADER_SIZE];
  if (!reader.Open_Chunk()) return LOAD_ERROR;
  const bool good = reader.Read(header, HEADER_SIZE) == HEADER_SIZE;
  // Closed before the result is looked at, so the reader is back at the outer level on failure
  // too.
  reader.Close_Chunk();
  if (!good) {
    DEBUG_WARN("AABTree", "box tree header is short");
    return LOAD_ERROR;
  }
  const uint32_t node_count = bytes::Get_LE32(header);
  const uint32_t poly_count = bytes::Get_LE32(header + 4);
  bool have_nodes = false, have_polys = false, bad = false;
  // The two chunks may come in either order and other ids are passed over. Setting bad still lets
  // the open chunk be closed before the loop ends.
  while (!bad && reader.Open_Chunk()) {
    const uint32_t id = reader.Cur_Chunk_ID();
    const uint32_t length = reader.Cur_Chunk_Length();
    if (id == CHUNK_POLYINDICES) {
      // The counts are only believed when the chunk holds exactly that many records.
      if (length / 4 != poly_count || length % 4 != 0) {
        bad = true;
      } else {
        std::vector<uint8_t> raw(length);
        bad = length > 0 && reader.Read(raw.data(), length) != length;
        PolyIndices.resize(poly_count);
        for (uint32_t i = 0; i < poly_count && !bad; ++i) PolyIndices[i] = bytes::Get_LE32(&raw[size_t(i) * 4]);
        have_polys = true;
      }
    } else if (id == CHUNK_NODES) {
      if (length / NODE_SIZE != node_count || length % NODE_SIZE != 0) {
        bad = true;
      } else {
        std::vector<uint8_t> raw(length);
        bad = length > 0 && reader.Read(raw.data(), length) != length;
        Nodes.resize(node_count);
        for (uint32_t i = 0; i < node_count && !bad; ++i) {
          const uint8_t* p = &raw[size_t(i) * NODE_SIZE];
          AABTreeNodeStruct& n = Nodes[i];
          // A node record holds three floats of minimum at byte 0, three of maximum at byte 12,
          // then the two index words at 24 and 28.
          for (int a = 0; a < 3; ++a) {
            n.BoxMin[a] = bytes::Get_LE_Float(p + 4 * a);
            n.BoxMax[a] = bytes::Get_LE_Float(p + 12 + 4 * a);
          }
          n.FrontOrFirstPoly = bytes::Get_LE32(p + 24);
          n.BackOrPolyCount = bytes::Get_LE32(p + 28);
        }
        have_nodes = true;
      }
    }
    reader.Close_Chunk();
  }
  // The structure is checked only after the loop, since leaf ranges need the index list and the
  // node list together.
  if (bad || !have_nodes || !have_polys || !Is_Well_Formed()) {
    DEBUG_WARN("AABTree", "box tree of %u nodes over %u triangles does not match its chunks", node_count, poly_count);
    Nodes.clear();
    PolyIndices.clear();
    return LOAD_ERROR;
  }
  return LOAD_OK;
}

bool AABTreeClass::Is_Well_Formed() const {
  if (Nodes.empty()) return PolyIndices.empty();
  const uint64_t count = Nodes.size();
  // Children come after their parent and each node but the root is some node's child exactly once:
  // a walk then visits every node at most once and cannot cycle. The depth is bounded as well, since
  // the queries recurse.
  std::vector<uint32_t> parents(Nodes.size(), 0);
  std::vector<uint16_t> depth(Nodes.size(), 0);
  for (uint64_t i = 0; i < count; ++i) {
    const AABTreeNodeStruct& n = Nodes[i];
    // Parents precede their children, so all possible parents of node i have been visited by now
    // and its count is final. A count of 0 means the node is unreachable, 2 or more that it is
    // shared.
    if (i > 0 && parents[i] != 1) return false;
    if (Is_Leaf(n)) {
      // Held in 64 bits so that adding the count cannot wrap around and pass the range test.
      const uint64_t first = n.FrontOrFirstPoly & ~LEAF_BIT;
      if (first + n.BackOrPolyCount > PolyIndices.size()) return false;
      continue;
    }
    const uint32_t front = n.FrontOrFirstPoly, back = n.BackOrPolyCount;
    if (front <= i || back <= i || front >= count || back >= count || front == back) return false;
    // The root has depth 0 and a parent's depth is set before its children are reached, so one
    // forward pass is enough.
    if (depth[i] + 1 > MAX_DEPTH) return false;
    for (uint32_t c : {front, back}) {
      ++parents[c];
      depth[c] = uint16_t(depth[i] + 1);
    }
  }
  return true;
}

// Checks all triangles the tree names, and all their corners, so that Triangle can index the mesh
// without tests of its own.
bool AABTreeClass::Fits_Mesh() const {
  if (!Mesh.Polys || !Mesh.Vertices) return false;
  for (uint32_t t : PolyIndices) {
    if (t >= uint32_t(Mesh.PolyCount)) return false;
    for (int k = 0; k < 3; ++k)
      if (Mesh.Polys[t][k] >= Mesh.VertexCount) return false;
  }
  return true;
}

void AABTreeClass::Set_Mesh(const AABTreeMeshView& mesh) {
  Mesh = mesh;
  // Checked once here and not per query, so the mesh's counts and triangle indices must stay as
  // they are while the tree is queried.
  MeshFits = Fits_Mesh();
  REPORT_IF(!Nodes.empty() && !MeshFits);
}

bool AABTreeClass::Usable() const { return !Nodes.empty() && MeshFits; }

// Changes the boxes alone; the mesh vertices have to be scaled to match by the caller. The factor
// must be positive, since a negative one would swap minimum and maximum.
void AABTreeClass::Scale(float s) {
  for (AABTreeNodeStruct& n : Nodes) {
    for (int a = 0; a < 3; ++a) {
      n.BoxMin[a] *= s;
      n.BoxMax[a] *= s;
    }
  }
}

AABTreeClass::Tri AABTreeClass::Triangle(uint32_t poly) const {
  Tri t;
  for (int k = 0; k < 3; ++k) t.Corner[k] = Mesh.Vertices[Mesh.Polys[poly][k]];
  const Vector3 e1 = t.Corner[1] - t.Corner[0];
  const Vector3 e2 = t.Corner[2] - t.Corner[0];
  Vector3 n = Vector3::Cross_Product(e1, e2);
  const float len2 = Vector3::Dot_Product(n, n);
  // A triangle without area keeps a zero normal instead of going through the inverse square root
  // of zero.
  if (len2 != 0.0f) n = n * Fast_Inv_Sqrt(len2);
  t.Normal = n;
  return t;
}

template <class Reject, class Collide>
bool AABTreeClass::Cast(int index, const Reject& reject, CastResult& result, const Collide& collide) const {
  const AABTreeNodeStruct& n = Nodes[size_t(index)];
  if (reject(n)) return false;
  if (!Is_Leaf(n)) {
    // Both halves are walked without short-circuiting: after a hit in the front half, the back
    // half may still hold a nearer one.
    const bool front = Cast(int(n.FrontOrFirstPoly), reject, result, collide);
    const bool back = Cast(int(n.BackOrPolyCount), reject, result, collide);
    return front || back;
  }
  const uint32_t first = n.FrontOrFirstPoly & ~LEAF_BIT;
  int hit = -1;
  for (uint32_t i = 0; i < n.BackOrPolyCount; ++i) {
    const uint32_t poly = PolyIndices[first + i];
    const Tri t = Triangle(poly);
    // Keeps the last triangle that collide accepted, so the surface type is looked up once after
    // the loop.
    if (collide(t.View())) hit = int(poly);
    if (result.StartInside) return true;
  }
  if (hit < 0) return false;
  // Surface types are optional; a mesh without them reports 0.
  result.SurfaceType = Mesh.SurfaceTypes ? Mesh.SurfaceTypes[hit] : 0;
  return true;
}

bool AABTreeClass::Cast_Ray(RayCastTestClass& test) const {
  if (!test.Result || !Usable()) return false;
  CastResult& result = *test.Result;
  const auto reject = [&](const AABTreeNodeStruct& n) {
    return CollisionTests::Overlap_Test(Node_Box(n), test.Ray) == OUTSIDE;
  };
  return Cast(0, reject, result, [&](const TriangleClass& tri) {
    return CollisionTests::Collide(test.Ray, tri, result);
  });
}

bool AABTreeClass::Cast_AABox(AlignedBoxSweepTestClass& test) const {
  if (!test.Result || !Usable()) return false;
  CastResult& result = *test.Result;
  // The node boxes are held against the bounds of the whole move, so SweepMin and SweepMax must
  // enclose the box from start to end or triangles would be missed.
  const auto reject = [&](const AABTreeNodeStruct& n) { return Disjoint(n, test.SweepMin, test.SweepMax); };
  return Cast(0, reject, result, [&](const TriangleClass& tri) {
    return CollisionTests::Collide(test.Box, test.Move, tri, result);
  });
}

bool AABTreeClass::Cast_OBBox(OrientedBoxSweepTestClass& test) const {
  if (!test.Result || !Usable()) return false;
  CastResult& result = *test.Result;
  const auto reject = [&](const AABTreeNodeStruct& n) { return Disjoint(n, test.SweepMin, test.SweepMax); };
  return Cast(0, reject, result, [&](const TriangleClass& tri) {
    return CollisionTests::Collide(test.Box, test.Move, tri, Vector3(0, 0, 0), result);
  });
}

namespace {

// The axis-aligned bounds of an oriented box.
void OBBox_Bounds(const OrientedBoxClass& box, Vector3& min, Vector3& max) {
  Vector3 e;
  for (int r = 0; r < 3; ++r) {
    // Each world axis collects the box's extents weighted by the absolute basis entries. Turned 45
    // degrees about z, extents of 1 and 1 reach about 0.707 + 0.707 = 1.414 along x.
    e[r] = std::fabs(box.Basis[r][0]) * box.Extent.x + std::fabs(box.Basis[r][1]) * box.Extent.y +
           std::fabs(box.Basis[r][2]) * box.Extent.z;
  }
  min = box.Center - e;
  max = box.Center + e;
}

}  // namespace

bool AABTreeClass::Intersect_OBBox(OrientedBoxIntersectionTestClass& test) const {
  if (!Usable()) return false;
  Vector3 min, max;
  OBBox_Bounds(test.Box, min, max);
  // An explicit stack serves here because the first touching triangle ends the search and no
  // results have to be combined from the children.
  std::vector<int> stack{0};
  while (!stack.empty()) {
    const AABTreeNodeStruct& n = Nodes[size_t(stack.back())];
    stack.pop_back();
    if (Disjoint(n, min, max)) continue;
    if (!Is_Leaf(n)) {
      // The back child is pushed first so that the front child is popped first.
      stack.push_back(int(n.BackOrPolyCount));
      stack.push_back(int(n.FrontOrFirstPoly));
      continue;
    }
    const uint32_t first = n.FrontOrFirstPoly & ~LEAF_BIT;
    for (uint32_t i = 0; i < n.BackOrPolyCount; ++i) {
      const Tri t = Triangle(PolyIndices[first + i]);
      if (CollisionTests::Intersection_Test(test.Box, t.View())) return true;
    }
  }
  return false;
}

void AABTreeClass::Collect(int index, const OrientedBoxClass& box, const Vector3* direction,
                           std::vector<int>& out) const {
  const AABTreeNodeStruct& n = Nodes[size_t(index)];
  // Tests the oriented box itself against the node, which rejects more nodes than its axis-aligned
  // bounds would.
  if (!CollisionTests::Intersection_Test(box, Node_Box(n))) return;
  if (!Is_Leaf(n)) {
    Collect(int(n.FrontOrFirstPoly), box, direction, out);
    Collect(int(n.BackOrPolyCount), box, direction, out);
    return;
  }
  const uint32_t first = n.FrontOrFirstPoly & ~LEAF_BIT;
  for (uint32_t i = 0; i < n.BackOrPolyCount; ++i) {
    const uint32_t poly = PolyIndices[first + i];
    const Tri t = Triangle(poly);
    // Keeps triangles that face against the direction: normal (0,0,1) and direction (0,0,-1) give
    // -1. Edge-on triangles, and those with a zero normal, give 0 and are skipped.
    if (direction && Vector3::Dot_Product(t.Normal, *direction) >= 0.0f) continue;
    if (CollisionTests::Intersection_Test(box, t.View())) out.push_back(int(poly));
  }
}

// Matches are appended; out is not cleared first.
void AABTreeClass::Collect_Polys_In_Box(const OrientedBoxClass& box, std::vector<int>& out) const {
  if (Usable()) Collect(0, box, nullptr, out);
}

void AABTreeClass::Collect_Facing_Polys_In_Box(const OrientedBoxClass& box, const Vector3& direction,
                                               std::vector<int>& out) const {
  if (Usable()) Collect(0, box, &direction, out);
}

bool AABTreeClass::Valid_Axes(int axis, int axis1, int axis2, float sign) {
  const auto in_range = [](int a) { return a >= 0 && a < 3; };
  if (!in_range(axis) || !in_range(axis1) || !in_range(axis2)) return false;
  // The axes must be a permutation of 0, 1 and 2: one for the ray and two for the plane it is
  // projected on.
  if (axis == axis1 || axis == axis2 || axis1 == axis2) return false;
  return sign == 1.0f || sign == -1.0f;
}

int AABTreeClass::Triangle_Axis_Crossing(const Vector3 (&c)[3], const Vector3& n, float d, const Vector3& point,
                                         int axis, int axis1, int axis2, float sign, uint8_t& flags) {
  // The triangle and the point projected on (axis1, axis2). Edge value k is positive when the point
  // lies on the inner side of edge k once the winding is made positive; zero puts it on the edge.
  const auto edge_value = [&](const Vector3& a, const Vector3& b) {
    return (point[axis2] - a[axis2]) * (b[axis1] - a[axis1]) - (point[axis1] - a[axis1]) * (b[axis2] - a[axis2]);
  };
  const Vector3 e1 = c[1] - c[0], e2 = c[2] - c[0];
  // Twice the signed area of the projected triangle; its sign tells which way round the corners
  // run in the projection.
  const float winding = e1[axis1] * e2[axis2] - e1[axis2] * e2[axis1];
  const float e = Vector3::Dot_Product(n, point) + d;
  const float m = n[axis];
  if (winding == 0.0f) {
    // Seen edge-on from the ray: never crossed; the point may lie on it.
    bool on_line = true;
    for (int k = 0; k < 3; ++k) on_line = on_line && edge_value(c[k], c[(k + 1) % 3]) == 0.0f;
    if (on_line && m == 0.0f) {
      const TriangleClass tri(&n, &c[0], &c[1], &c[2]);
      if (tri.Contains_Point(point)) flags |= CROSSING_ON_SURFACE;
    }
    return 0;
  }
  // Multiplying by w makes a clockwise triangle behave like a counter-clockwise one, so inside is
  // non-negative for all three edges.
  const float w = winding > 0.0f ? 1.0f : -1.0f;
  bool edge = false, owned = true;
  for (int k = 0; k < 3; ++k) {
    const Vector3& a = c[k];
    const Vector3& b = c[(k + 1) % 3];
    const float v = edge_value(a, b) * w;
    if (v < 0.0f) return 0;
    if (v == 0.0f) {
      // A point on an edge belongs to one of the two triangles that share it, so a ray through a
      // shared edge or corner is one crossing: the edge is kept by the triangle that runs it in the
      // chosen half of the directions.
      edge = true;
      const float dx = (b[axis1] - a[axis1]) * w, dy = (b[axis2] - a[axis2]) * w;
      // Where the triangles lie on opposite sides of the shared edge, they run it in opposite
      // directions. From (0,0) to (0,4) dy is 4 and the edge is owned; the neighbour runs it back
      // with dy = -4 and is not, so the two add up to one crossing.
      if (!(dy > 0.0f || (dy == 0.0f && dx > 0.0f))) owned = false;
    }
  }
  // Negative when the plane lies ahead along the ray. For the plane z = 5 with normal (0,0,1) and
  // a point at z = 2, e is -3: sign 1 gives -3, a crossing, and sign -1 gives 3, none. Zero means
  // the point lies in the plane, which counts as a crossing.
  const float s = e * sign * m;
  const bool crossed = s < 0.0f || (s == 0.0f && m != 0.0f);
  if (!crossed) return 0;
  // The flags are set before ownership decides the count, so a triangle that gives up its edge
  // still reports it.
  if (s == 0.0f) flags |= CROSSING_ON_SURFACE;
  if (edge) flags |= CROSSING_ON_EDGE;
  return owned ? 1 : 0;
}

int AABTreeClass::Count_Crossings(int index, const Vector3& point, int axis, int axis1, int axis2, float sign,
                                  uint8_t& flags) const {
  const AABTreeNodeStruct& n = Nodes[size_t(index)];
  for (int a : {axis1, axis2}) {
    // Points exactly on the box boundary go on, so crossings on an edge are not lost.
    if (point[a] < n.BoxMin[a] || point[a] > n.BoxMax[a]) return 0;
  }
  // Drops boxes wholly behind the start: for sign 1, a point at 5 and a box that ends at 3. Boxes
  // ahead stay at any distance, as the ray has no end.
  if (sign > 0.0f ? point[axis] > n.BoxMax[axis] : point[axis] < n.BoxMin[axis]) return 0;
  if (!Is_Leaf(n)) {
    // Counts add up while flags only gather bits, so the caller clears flags before the query.
    return Count_Crossings(int(n.FrontOrFirstPoly), point, axis, axis1, axis2, sign, flags) +
           Count_Crossings(int(n.BackOrPolyCount), point, axis, axis1, axis2, sign, flags);
  }
  const uint32_t first = n.FrontOrFirstPoly & ~LEAF_BIT;
  int count = 0;
  for (uint32_t i = 0; i < n.BackOrPolyCount; ++i) {
    const Tri t = Triangle(PolyIndices[first + i]);
    // Chosen so that dot(normal, p) + d is zero for points in the triangle's plane.
    const float d = -Vector3::Dot_Product(t.Normal, t.Corner[0]);
    count += Triangle_Axis_Crossing(t.Corner, t.Normal, d, point, axis, axis1, axis2, sign, flags);
  }
  return count;
}

int AABTreeClass::Count_Axis_Crossings(const Vector3& point, int axis, int axis1, int axis2, float sign,
                                       uint8_t& flags) const {
  // The axes are used as indices further down, so they are checked before the walk. Zero is also
  // the answer for bad axes or an unusable tree, not just for a ray that meets nothing.
  if (REPORT_IF(!Valid_Axes(axis, axis1, axis2, sign))) return 0;
  if (!Usable()) return 0;
  return Count_Crossings(0, point, axis, axis1, axis2, sign, flags);
}
