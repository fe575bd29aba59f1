// The box tree builder and the flat box tree: the built shape, queries against brute force, the
// 0x0090 chunk and the checks that keep a bad file from walking outside or around the arrays.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <set>
#include <vector>

#include "Qflib/chunkio.h"
#include "engine/math/colltest.h"
#include "engine/mesh/aabtree.h"
#include "engine/mesh/aabtree_builder.h"
#include "mesh_fixtures.h"
#include "platform/kernel/byte_order.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/report_capture.h"

namespace {

// A grid of n x n unit quads in the plane z = 0, two triangles each; surface type = triangle & 0xFF.
struct Grid {
  std::vector<Vector3> verts;
  std::vector<std::array<uint16_t, 3>> polys;
  std::vector<uint8_t> types;
  // Makes (n + 1)^2 vertices in rows and 2 * n * n triangles. Indices are 16 bits wide, so n may
  // be at most 255.
  explicit Grid(int n) {
    for (int y = 0; y <= n; ++y)
      for (int x = 0; x <= n; ++x) verts.emplace_back(float(x), float(y), 0.0f);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        // The corners of the cell are a and b in the lower row and c and d above them. For n = 2
        // and the cell x = 1, y = 1 they are 4, 5, 7 and 8.
        const uint16_t a = uint16_t(y * (n + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + n + 1), d = uint16_t(c + 1);
        // Both triangles run counter-clockwise seen from +z, so their normals point to +z. The
        // test of facing triangles depends on this.
        polys.push_back({a, b, d});
        polys.push_back({a, d, c});
      }
    for (size_t i = 0; i < polys.size(); ++i) types.push_back(uint8_t(i & 0xFF));
  }
  const uint16_t (*Polys() const)[3] { return reinterpret_cast<const uint16_t(*)[3]>(polys.data()); }
  // The view holds bare pointers into the grid's vectors, so the grid must outlive its use and
  // must not grow meanwhile.
  AABTreeMeshView View() const {
    return {int(polys.size()), Polys(), int(verts.size()), verts.data(), types.data()};
  }
};

// Every triangle in exactly one leaf, children inside their parent, corners inside their leaf.
void Check_Built(const AABBuildNodeClass* node, const Grid& g, std::multiset<int>& seen) {
  // A node is either inner, with both children and no triangles of its own, or a leaf that lists
  // triangles.
  if (node->Front || node->Back) {
    ASSERT_TRUE(node->Front && node->Back);
    EXPECT_TRUE(node->PolyIndices.empty());
    for (const AABBuildNodeClass* c : {node->Front.get(), node->Back.get()}) {
      for (int a = 0; a < 3; ++a) {
        EXPECT_LE(node->BoxMin[a], c->BoxMin[a]);
        EXPECT_GE(node->BoxMax[a], c->BoxMax[a]);
      }
      Check_Built(c, g, seen);
    }
    return;
  }
  for (int t : node->PolyIndices) {
    // A multiset keeps repeats, so the caller can tell a triangle listed twice from one listed
    // once.
    seen.insert(t);
    for (uint16_t v : g.polys[size_t(t)])
      for (int a = 0; a < 3; ++a) {
        EXPECT_LE(node->BoxMin[a], g.verts[v][a]);
        EXPECT_GE(node->BoxMax[a], g.verts[v][a]);
      }
  }
}

TEST(AABTreeBuilder, SmallSetsAndIdenticalTrianglesStayOneLeaf) {
  Grid g(1);
  AABTreeBuilderClass b;
  EXPECT_EQ(b.Build(2, g.Polys(), int(g.verts.size()), g.verts.data()), 1);
  // Twelve triangles are more than a leaf normally holds, but being identical they cannot be
  // separated by any split. The builder has to stop and keep them in one leaf.
  std::vector<std::array<uint16_t, 3>> same(12, {0, 1, 3});
  EXPECT_EQ(b.Build(12, reinterpret_cast<const uint16_t(*)[3]>(same.data()), 4, g.verts.data()), 1);
  EXPECT_EQ(b.Peek_Root()->PolyIndices.size(), 12u);
}

TEST(AABTreeBuilder, SplitsUntilLeavesAreSmallAndCoversEveryTriangle) {
  // Fixes the sequence of std::rand, so that a build drawing from it gives the same tree on each
  // run.
  std::srand(7);
  Grid g(8);
  AABTreeBuilderClass b;
  const int nodes = b.Build(int(g.polys.size()), g.Polys(), int(g.verts.size()), g.verts.data());
  EXPECT_GT(nodes, 1);
  EXPECT_EQ(nodes, b.Count_Nodes());
  std::multiset<int> seen;
  Check_Built(b.Peek_Root(), g, seen);
  // The grid has 8 * 8 * 2 = 128 triangles. 128 entries in total and 128 different ones together
  // mean that each triangle sits in exactly one leaf.
  EXPECT_EQ(seen.size(), g.polys.size());
  EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), g.polys.size());

  // Two far-apart clusters of ten triangles each part at the root.
  std::vector<Vector3> verts;
  std::vector<std::array<uint16_t, 3>> polys;
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 10; ++i) {
      // The clusters start at x = 0 and x = 1000, each about ten units wide, so a split between
      // them is the obvious choice.
      const float x = float(c * 1000 + i);
      const uint16_t base = uint16_t(verts.size());
      verts.insert(verts.end(), {Vector3(x, 0, 0), Vector3(x + 0.5f, 0, 0), Vector3(x, 0.5f, 0)});
      polys.push_back({base, uint16_t(base + 1), uint16_t(base + 2)});
    }
  // Uses the same builder again, so the new build must replace the old tree completely.
  b.Build(20, reinterpret_cast<const uint16_t(*)[3]>(polys.data()), int(verts.size()), verts.data());
  ASSERT_TRUE(b.Peek_Root()->Front && b.Peek_Root()->Back);
  // Walks the tree with its own stack. The pointers are borrowed from the builder, which must stay
  // alive and unchanged during the walk.
  std::vector<const AABBuildNodeClass*> stack{b.Peek_Root()};
  while (!stack.empty()) {
    const AABBuildNodeClass* n = stack.back();
    stack.pop_back();
    EXPECT_LE(n->PolyIndices.size(), 4u);
    if (n->Front) stack.push_back(n->Front.get());
    if (n->Back) stack.push_back(n->Back.get());
  }
}

TEST(AABTreeBuilder, TrianglesOutsideTheVerticesAreLeftOut) {
  ReportCapture reports;
  Grid g(1);
  // The second triangle names vertex 9 where only 4 exist. The first must keep its number 0, as
  // leaves refer to triangles by their place in the input.
  std::vector<std::array<uint16_t, 3>> polys = {{0, 1, 3}, {0, 3, 9}};
  AABTreeBuilderClass b;
  EXPECT_EQ(b.Build(2, reinterpret_cast<const uint16_t(*)[3]>(polys.data()), 4, g.verts.data()), 1);
  EXPECT_EQ(b.Peek_Root()->PolyIndices, std::vector<int>{0});
  EXPECT_GT(reports.Count(), 0u);
}

// The caller owns the reference returned and gives it back with Release_Ref. The grid must outlive
// the tree's queries, because the mesh view points into it.
AABTreeClass* Built_Tree(const Grid& g) {
  std::srand(3);
  AABTreeBuilderClass b;
  b.Build(int(g.polys.size()), g.Polys(), int(g.verts.size()), g.verts.data());
  // The builder is gone when this function returns, so the tree has to take over all it needs
  // here.
  AABTreeClass* tree = new AABTreeClass(b);
  tree->Set_Mesh(g.View());
  return tree;
}

// The same casts through the tree and through a one-leaf tree (the brute-force order).
TEST(AABTree, QueriesMatchAOneLeafTree) {
  Grid g(8);
  AABTreeClass* tree = Built_Tree(g);
  ASSERT_TRUE(tree->Is_Well_Formed());
  EXPECT_EQ(tree->Get_Poly_Count(), int(g.polys.size()));

  // A one-leaf tree over all triangles: the builder's single-leaf form over 4 or fewer, widened.
  AABTreeClass* brute = Built_Tree(g);
  {
    MemoryFile file;
    ChunkWriterClass w(&file);
    // The node count is at byte 0 and the triangle count at byte 4. The other bytes stay zero.
    uint8_t header[32] = {};
    bytes::Put_LE32(header, 1);
    bytes::Put_LE32(header + 4, uint32_t(g.polys.size()));
    w.Begin_Chunk(0x90);
    w.Begin_Chunk(0x91);
    w.Write(header, 32);
    w.End_Chunk();
    w.Begin_Chunk(0x92);
    // Lists the triangles in ascending order, so the single leaf visits them by number.
    for (uint32_t i = 0; i < g.polys.size(); ++i) {
      uint8_t b4[4];
      bytes::Put_LE32(b4, i);
      w.Write(b4, 4);
    }
    w.End_Chunk();
    uint8_t node[32] = {};
    // The box minimum stays at zero from the initializer, and the maximum (8, 8, 0) follows at
    // byte 12, so the node encloses the whole grid.
    bytes::Put_LE_Float(node + 12, 8), bytes::Put_LE_Float(node + 16, 8), bytes::Put_LE_Float(node + 20, 0);
    // The top bit marks the node as a leaf, and the remaining bits give its first entry in the
    // triangle list, here 0. The next word is the length of the run.
    bytes::Put_LE32(node + 24, 0x80000000u);
    bytes::Put_LE32(node + 28, uint32_t(g.polys.size()));
    w.Begin_Chunk(0x93);
    w.Write(node, 32);
    w.End_Chunk();
    w.End_Chunk();
    MemoryFile in(file.Data);
    ChunkReaderClass r(&in);
    // Load expects the tree chunk to be open already, so the reader has to enter 0x90 first.
    ASSERT_TRUE(r.Open_Chunk());
    ASSERT_EQ(brute->Load(r), 0);
    brute->Set_Mesh(g.View());
  }

  // In order: a ray straight down onto the grid, a slanting one that passes over many cells, and
  // two that pass beside the grid.
  struct Ray {
    Vector3 a, b;
  } rays[] = {{{2.3f, 3.7f, 5}, {2.3f, 3.7f, -5}}, {{0.6f, 0.2f, 1}, {7.3f, 6.1f, -1}}, {{-3, -3, 1}, {-3, -3, -1}},
              {{20, 20, 5}, {20, 20, -5}}};
  for (const Ray& ray : rays) {
    CastResult r1, r2;
    RayCastTestClass t1(LineSegmentClass(ray.a, ray.b), &r1, 0), t2(LineSegmentClass(ray.a, ray.b), &r2, 0);
    EXPECT_EQ(tree->Cast_Ray(t1), brute->Cast_Ray(t2));
    EXPECT_EQ(r1.Fraction, r2.Fraction);
    // The surface type is the triangle number & 0xFF, and with 128 triangles this names the exact
    // triangle. Equal types therefore mean that both trees hit the same one.
    EXPECT_EQ(r1.SurfaceType, r2.SurfaceType);
  }
  CastResult miss;
  RayCastTestClass away(LineSegmentClass(Vector3(20, 20, 5), Vector3(20, 20, -5)), &miss, 0);
  EXPECT_FALSE(tree->Cast_Ray(away));

  const OrientedBoxClass box(Vector3(4, 4, 0), Vector3(1.2f, 0.7f, 0.5f), Matrix3());
  std::vector<int> in_tree, in_brute;
  tree->Collect_Polys_In_Box(box, in_tree);
  brute->Collect_Polys_In_Box(box, in_brute);
  // The tree collects in the order it visits its leaves, while the one-leaf tree already gives
  // ascending numbers, so one list needs sorting.
  std::sort(in_tree.begin(), in_tree.end());
  EXPECT_EQ(in_tree, in_brute);
  EXPECT_FALSE(in_tree.empty());
  std::vector<int> facing;
  tree->Collect_Facing_Polys_In_Box(box, Vector3(0, 0, 1), facing);  // the grid faces +z
  EXPECT_TRUE(facing.empty());
  // A triangle counts as facing when its normal points against the given direction. Looking along
  // -z takes every triangle the box touches, and looking along +z takes none.
  tree->Collect_Facing_Polys_In_Box(box, Vector3(0, 0, -1), facing);
  EXPECT_EQ(facing.size(), in_tree.size());

  // The second box is centred at z = 3 with extents of 1, which leaves it clear of the plane z =
  // 0.
  OrientedBoxIntersectionTestClass hit(box, 0), clear(OrientedBoxClass(Vector3(4, 4, 3), Vector3(1, 1, 1), Matrix3()), 0);
  EXPECT_TRUE(tree->Intersect_OBBox(hit));
  EXPECT_FALSE(tree->Intersect_OBBox(clear));

  AABTreeClass copy(*tree);
  // Scaling must not reach the original. If the copy shared its nodes, both sides below would be
  // scaled alike and the comparison would fail.
  copy.Scale(2.0f);
  EXPECT_EQ(copy.Peek_Node(0).BoxMax[0], 2 * tree->Peek_Node(0).BoxMax[0]);
  tree->Release_Ref();
  brute->Release_Ref();
}

// A tree chunk from a built tree, with one node or count altered by the given function.
Bytes Tree_Chunk(const AABTreeClass& tree, const std::function<void(std::vector<uint8_t>&, uint32_t&, uint32_t&)>& alter) {
  std::vector<uint8_t> nodes(size_t(tree.Get_Node_Count()) * 32);
  for (int i = 0; i < tree.Get_Node_Count(); ++i) {
    const AABTreeNodeStruct& n = tree.Peek_Node(i);
    // A stored node takes 32 bytes: the minimum at 0, the maximum at 12, then the front child or
    // first triangle at 24 and the back child or triangle count at 28.
    uint8_t* p = &nodes[size_t(i) * 32];
    for (int a = 0; a < 3; ++a) {
      bytes::Put_LE_Float(p + 4 * a, n.BoxMin[a]);
      bytes::Put_LE_Float(p + 12 + 4 * a, n.BoxMax[a]);
    }
    bytes::Put_LE32(p + 24, n.FrontOrFirstPoly);
    bytes::Put_LE32(p + 28, n.BackOrPolyCount);
  }
  uint32_t node_count = uint32_t(tree.Get_Node_Count()), poly_count = uint32_t(tree.Get_Poly_Count());
  // Runs after the nodes are laid out but before the header is written. The list of triangles
  // below still follows the tree's own count, so a changed count disagrees with the chunk it
  // describes.
  alter(nodes, node_count, poly_count);
  MemoryFile file;
  ChunkWriterClass w(&file);
  uint8_t header[32] = {};
  bytes::Put_LE32(header, node_count);
  bytes::Put_LE32(header + 4, poly_count);
  w.Begin_Chunk(AABTreeClass::CHUNK_TREE);
  w.Begin_Chunk(AABTreeClass::CHUNK_HEADER);
  w.Write(header, 32);
  w.End_Chunk();
  w.Begin_Chunk(AABTreeClass::CHUNK_POLYINDICES);
  for (int i = 0; i < tree.Get_Poly_Count(); ++i) {
    uint8_t b4[4];
    bytes::Put_LE32(b4, tree.Peek_Poly_Index(i));
    w.Write(b4, 4);
  }
  w.End_Chunk();
  w.Begin_Chunk(AABTreeClass::CHUNK_NODES);
  w.Write(nodes.data(), uint32_t(nodes.size()));
  w.End_Chunk();
  w.End_Chunk();
  return file.Data;
}

int Load(AABTreeClass& tree, const Bytes& data) {
  MemoryFile in(data);
  ChunkReaderClass r(&in);
  // This is an EXPECT because the fatal ASSERT macros can only be used in functions that return
  // void.
  EXPECT_TRUE(r.Open_Chunk());
  return tree.Load(r);
}

TEST(AABTree, LoadReadsWhatWasBuiltAndRefusesBadTrees) {
  Grid g(6);
  AABTreeClass* built = Built_Tree(g);
  // The altered trees below need a root with children, as they overwrite its two child words.
  ASSERT_GT(built->Get_Node_Count(), 3);
  AABTreeClass loaded;
  ASSERT_EQ(Load(loaded, Tree_Chunk(*built, [](auto&, auto&, auto&) {})), 0);
  ASSERT_EQ(loaded.Get_Node_Count(), built->Get_Node_Count());
  for (int i = 0; i < loaded.Get_Node_Count(); ++i)
    EXPECT_EQ(std::memcmp(&loaded.Peek_Node(i), &built->Peek_Node(i), 32), 0);

  // Writes one word of a stored node: offset 24 is the front child or first triangle, 28 the back
  // child or count. On node 0, the root, offset 24 = 0 makes it its own child, and offset 28 =
  // 100000 points past the array. Writing 1 at offset 28 gives equal children as long as the front
  // child is node 1.
  auto set32 = [](std::vector<uint8_t>& nodes, int node, int offset, uint32_t v) {
    bytes::Put_LE32(&nodes[size_t(node) * 32 + size_t(offset)], v);
  };
  // For the leaf case, byte 27 is the top byte of the little-endian word at 24, so its 0x80 bit
  // picks out the leaves. The last two cases change only the header counts, which must match the
  // chunk sizes exactly.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&, uint32_t&, uint32_t&)> alter;
  } cases[] = {
      {"child loops to its parent", [&](auto& n, auto&, auto&) { set32(n, 0, 24, 0); }},
      {"child outside the nodes", [&](auto& n, auto&, auto&) { set32(n, 0, 28, 100000); }},
      {"both children the same", [&](auto& n, auto&, auto&) { set32(n, 0, 28, 1); }},
      {"leaf run past the list", [&](auto& n, auto&, auto&) {
         for (int i = 0; i < int(n.size() / 32); ++i)
           if (n[size_t(i) * 32 + 27] & 0x80) set32(n, i, 28, 100000);
       }},
      {"more nodes than the chunk holds", [&](auto&, auto& nodes, auto&) { nodes += 1; }},
      {"fewer triangles than the chunk holds", [&](auto&, auto&, auto& polys) { polys -= 1; }},
  };
  ReportCapture reports;
  for (const Case& c : cases) {
    AABTreeClass tree;
    // A refused tree returns 2 and is left without nodes, so no half-read structure can be queried
    // later.
    EXPECT_EQ(Load(tree, Tree_Chunk(*built, c.alter)), 2) << c.what;
    EXPECT_EQ(tree.Get_Node_Count(), 0) << c.what;
  }

  // A tree whose triangle numbers lie outside its mesh answers nothing.
  Grid small(1);
  // The tree numbers 6 * 6 * 2 = 72 triangles and the small mesh has 2. The ray does cross the
  // small mesh, so the false result comes from the mismatch and not from a miss.
  AABTreeClass wrong(*built);
  wrong.Set_Mesh(small.View());
  CastResult result;
  RayCastTestClass ray(LineSegmentClass(Vector3(0.5f, 0.2f, 1), Vector3(0.5f, 0.2f, -1)), &result, 0);
  EXPECT_FALSE(wrong.Cast_Ray(ray));
  built->Release_Ref();
}

}  // namespace

namespace {

// The closed cube of the fixtures with a built tree.
struct CubeTree {
  // The mesh and the index list are members because the tree is given pointers into both. The
  // destructor body releases the tree before these members are destroyed.
  meshtest::MeshFile m = meshtest::Cube();
  std::vector<std::array<uint16_t, 3>> polys;
  AABTreeClass* tree = nullptr;
  CubeTree() {
    // Narrows the indices to 16 bits, the form the builder takes. The pointer is fetched after the
    // loop, since push_back may move the storage.
    for (const auto& t : m.tris) polys.push_back({uint16_t(t[0]), uint16_t(t[1]), uint16_t(t[2])});
    const auto* p = reinterpret_cast<const uint16_t(*)[3]>(polys.data());
    std::srand(3);
    AABTreeBuilderClass b;
    b.Build(int(polys.size()), p, int(m.verts.size()), m.verts.data());
    tree = new AABTreeClass(b);
    tree->Set_Mesh({int(polys.size()), p, int(m.verts.size()), m.verts.data(), m.types.data()});
  }
  ~CubeTree() { tree->Release_Ref(); }
};

}  // namespace

TEST(AABTree, CountsAxisCrossingsOfTheClosedCube) {
  CubeTree c;
  ASSERT_GT(c.tree->Get_Node_Count(), 1);
  // The ray starts at p and runs along axis in the direction of sign, and axis1 and axis2 name the
  // other two. In the expected flags, 1 stands for a ray that meets an edge and 2 for a start on a
  // face. The point (0.3, 1, 0.1) does both and gives 3.
  struct Case {
    Vector3 p;
    int axis, axis1, axis2;
    float sign;
    int crossings;
    uint8_t flags;
  } cases[] = {
      {{0.3f, 0.2f, 0.1f}, 0, 1, 2, 1, 1, 0},      // inside, every direction once
      {{0.3f, 0.2f, 0.1f}, 0, 1, 2, -1, 1, 0},
      {{0.3f, 0.2f, 0.1f}, 1, 0, 2, 1, 1, 0},
      {{0.3f, 0.2f, 0.1f}, 1, 0, 2, -1, 1, 0},
      {{0.3f, 0.2f, 0.1f}, 2, 0, 1, 1, 1, 0},
      {{0.3f, 0.2f, 0.1f}, 2, 0, 1, -1, 1, 0},
      {{-3, 0.2f, 0.1f}, 0, 1, 2, 1, 2, 0},        // outside, through both faces
      {{3, 0.2f, 0.1f}, 0, 1, 2, 1, 0, 0},         // outside, pointing away
      {{0.3f, 5, 0.1f}, 0, 1, 2, 1, 0, 0},         // beside the cube
      {{0, 0.5f, 0.5f}, 0, 1, 2, 1, 1, 1},         // through the diagonal both face triangles share: once
      {{1, 0.2f, 0.1f}, 0, 1, 2, 1, 1, 2},         // on the +X face
      {{0.3f, 1, 0.1f}, 0, 1, 2, 1, 1, 3},         // on the +Y face, parallel; meets the +X face's edge
  };
  for (const Case& k : cases) {
    // Starts from zero for each case, so bits set by an earlier one cannot carry over.
    uint8_t flags = 0;
    EXPECT_EQ(c.tree->Count_Axis_Crossings(k.p, k.axis, k.axis1, k.axis2, k.sign, flags), k.crossings)
        << k.p.x << " " << k.p.y << " " << k.p.z << " axis " << k.axis << " sign " << k.sign;
    EXPECT_EQ(flags, k.flags) << k.p.x << " " << k.p.y << " " << k.p.z << " axis " << k.axis;
  }
}

TEST(AABTree, AxisCrossingsRefuseBadAxes) {
  CubeTree c;
  ReportCapture reports;
  // One axis above the range, one below it, and two sets that repeat an axis. The three must be
  // different and lie within 0 to 2.
  const int bad[][3] = {{3, 1, 2}, {0, 0, 2}, {-1, 1, 2}, {0, 1, 1}};
  for (const auto& a : bad) {
    uint8_t flags = 0;
    EXPECT_EQ(c.tree->Count_Axis_Crossings(Vector3(0, 0, 0), a[0], a[1], a[2], 1, flags), 0);
  }
  uint8_t flags = 0;
  // The sign has to be 1 or -1, so 0.5 is refused even though the axes are valid.
  EXPECT_EQ(c.tree->Count_Axis_Crossings(Vector3(0, 0, 0), 0, 1, 2, 0.5f, flags), 0);
  // Four bad sets of axes and one bad sign, with a single report for each.
  EXPECT_EQ(reports.Count(), 5u);
}
