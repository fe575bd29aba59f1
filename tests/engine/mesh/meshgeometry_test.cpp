// Mesh geometry: the geometry-only reader of the mesh chunk (header, names, flags, counts and
// indices checked), normals, bounds, scaling with its box tree, queries and skin deformation.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "Qflib/chunkio.h"
#include "engine/mesh/aabtree.h"
#include "engine/mesh/aabtree_builder.h"
#include "engine/mesh/meshgeometry.h"
#include "mesh_fixtures.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/report_capture.h"

using meshtest::Load;
using meshtest::Mesh_Bytes;
using meshtest::MeshFile;

namespace {

TEST(MeshGeometry, ReadsTheCubeWithNameBoundsAndTypes) {
  MeshGeometryClass g;
  ASSERT_EQ(Load(g, Mesh_Bytes(meshtest::Cube())), 0);
  EXPECT_STREQ(g.Get_Name(), "Crate.Box");
  EXPECT_EQ(g.Get_Polygon_Count(), 12);
  EXPECT_EQ(g.Get_Vertex_Count(), 8);
  EXPECT_EQ(g.Get_Surface_Types()[11], 21);
  EXPECT_EQ(g.Get_Polygon_Array()[1][2], 1);
  Vector3 c;
  float r;
  g.Get_Bounding_Sphere(c, r);
  EXPECT_EQ(r, 1.7f);
  EXPECT_EQ(g.Peek_Cull_Tree(), nullptr);

  MeshFile alone = meshtest::Cube();
  alone.container = "";
  MeshGeometryClass a;
  ASSERT_EQ(Load(a, Mesh_Bytes(alone)), 0);
  EXPECT_STREQ(a.Get_Name(), "Box");
}

TEST(MeshGeometry, FlagsFromVersionAndAttributes) {
  struct Case {
    uint32_t version, attributes, flags;
  } cases[] = {
      {0x40002, 0x00022000u, MeshGeometryClass::SKIN | MeshGeometryClass::TWO_SIDED},
      {0x40000, 0x00020000u, 0},  // geometry types need a version above 0x40000
      {0x40002, 0x00010000u, MeshGeometryClass::ALIGNED},
      {0x40002, 0x00060000u, MeshGeometryClass::ORIENTED},
      {0x40002, 0x00030000u, 0},
  };
  for (const Case& c : cases) {
    MeshFile m = meshtest::Cube();
    m.version = c.version;
    m.attributes = c.attributes;
    MeshGeometryClass g;
    ASSERT_EQ(Load(g, Mesh_Bytes(m)), 0);
    EXPECT_EQ(g.Get_Flags() & 0xFFF0u, c.flags) << std::hex << c.attributes;
  }
}

TEST(MeshGeometry, BadFilesFailWithCodeTwo) {
  ReportCapture reports;
  struct Case {
    const char* what;
    std::function<void(MeshFile&)> alter;
  } cases[] = {
      {"triangle names a vertex past the end", [](MeshFile& m) { m.tris[3][1] = 8; }},
      {"vertex index beyond 16 bits", [](MeshFile& m) { m.tris[3][1] = 65536 + 1; }},
      {"short vertex chunk", [](MeshFile& m) { m.verts.pop_back(); m.vertex_count = 8; }},
      {"short triangle chunk", [](MeshFile& m) { m.poly_count = 13; }},
      {"counts beyond the chunk", [](MeshFile& m) { m.vertex_count = 60000; }},
      {"huge triangle count", [](MeshFile& m) { m.poly_count = 0x7FFFFFFF; }},
      {"shade index past the end", [](MeshFile& m) { m.shade = {0, 1, 2, 3, 4, 5, 6, 99}; }},
      {"short influences", [](MeshFile& m) { m.bones = {0, 0, 0}; }},
  };
  for (const Case& c : cases) {
    MeshFile m = meshtest::Cube();
    c.alter(m);
    MeshGeometryClass g;
    EXPECT_EQ(Load(g, Mesh_Bytes(m)), 2) << c.what;
  }
  // No header first.
  MemoryFile file;
  ChunkWriterClass w(&file);
  w.Begin_Chunk(0);
  meshtest::Write_Vectors(w, 0x02, {Vector3()});
  w.End_Chunk();
  MeshGeometryClass g;
  EXPECT_EQ(Load(g, file.Data), 2);
}

TEST(MeshGeometry, OldSkinsRaiseTheirBoneLinks) {
  MeshFile m = meshtest::Cube();
  m.version = 0x20000;
  m.bones = {0, 1, 2, 3, 0, 1, 2, 3};
  MeshGeometryClass g;
  ASSERT_EQ(Load(g, Mesh_Bytes(m)), 0);
  EXPECT_TRUE(g.Get_Flag(MeshGeometryClass::SKIN));
  EXPECT_EQ(g.Get_Bone_Links()[0], 1);
  EXPECT_EQ(g.Get_Bone_Links()[7], 4);
  m.version = 0x30000;
  MeshGeometryClass now;
  ASSERT_EQ(Load(now, Mesh_Bytes(m)), 0);
  EXPECT_EQ(now.Get_Bone_Links()[0], 0);
}

TEST(MeshGeometry, BoundsNormalsAndShadeIndices) {
  MeshGeometryClass g;
  ASSERT_EQ(Load(g, Mesh_Bytes(meshtest::Cube())), 0);
  g.Compute_Bounds(nullptr);
  Vector3 c;
  float r;
  g.Get_Bounding_Sphere(c, r);
  EXPECT_EQ(r, float(std::sqrt(3.0f) * 1.00001f));

  // Corner 0 and corner 7 share a shade index: both get the same smoothed normal.
  MeshFile m = meshtest::Cube();
  m.shade = {0, 1, 2, 3, 4, 5, 6, 0};
  MeshGeometryClass s;
  ASSERT_EQ(Load(s, Mesh_Bytes(m)), 0);
  std::vector<Vector3> normals(8);
  s.Compute_Vertex_Normals(normals.data());
  EXPECT_EQ(normals[7].x, normals[0].x);
  EXPECT_EQ(normals[7].z, normals[0].z);
  EXPECT_NEAR(normals[1].Length(), 1.0f, 1e-5f);
}

TEST(MeshGeometry, CollisionMeshesGetATreeAndScalingKeepsItRight) {
  MeshFile m = meshtest::Cube();
  m.attributes = 0x10;  // a collision type bit
  MeshGeometryClass g;
  ASSERT_EQ(Load(g, Mesh_Bytes(m)), 0);
  ASSERT_NE(g.Peek_Cull_Tree(), nullptr);
  const AABTreeClass* before = g.Peek_Cull_Tree();
  const float root_max = before->Peek_Node(0).BoxMax[0];

  MeshGeometryClass copy(g);
  copy.Make_Array_Unique();
  copy.Scale(Vector3(2, 2, 2));
  EXPECT_FALSE(copy.Get_Flag(MeshGeometryClass::DIRTY_VNORMALS));
  EXPECT_EQ(copy.Peek_Cull_Tree()->Peek_Node(0).BoxMax[0], 2 * root_max);
  EXPECT_EQ(g.Get_Vertex_Array()[7].x, 1.0f);  // the master keeps its positions

  copy.Scale(Vector3(1, 2, 1));
  EXPECT_TRUE(copy.Get_Flag(MeshGeometryClass::DIRTY_VNORMALS));
  ASSERT_NE(copy.Peek_Cull_Tree(), nullptr);

  // A ray down through the top face hits it, with the tree and without.
  for (MeshGeometryClass* mesh : {&g, static_cast<MeshGeometryClass*>(nullptr)}) {
    MeshGeometryClass plain;
    ASSERT_EQ(Load(plain, Mesh_Bytes(meshtest::Cube())), 0);
    MeshGeometryClass& target = mesh ? *mesh : plain;
    CastResult result;
    RayCastTestClass ray(LineSegmentClass(Vector3(0.2f, 0.3f, 3), Vector3(0.2f, 0.3f, 0)), &result, 0);
    EXPECT_TRUE(target.Cast_Ray(ray));
    EXPECT_NEAR(result.Fraction, 2.0f / 3.0f, 1e-5f);
    EXPECT_TRUE(result.SurfaceType == 12 || result.SurfaceType == 13);
    std::vector<int> polys;
    target.Get_Polys_In_Box_Facing(OrientedBoxClass(Vector3(0, 0, 1), Vector3(0.5f, 0.5f, 0.1f), Matrix3()),
                                   Vector3(0, 0, -1), polys);
    EXPECT_EQ(polys.size(), 2u);  // the two top triangles
  }
}

TEST(MeshGeometry, StoredTreeMustFitTheMesh) {
  ReportCapture reports;
  // A tree over two triangles stored in a mesh of one.
  MeshFile m;
  m.verts = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)};
  m.tris = {{0, 1, 2}};
  MeshGeometryClass g;
  EXPECT_EQ(Load(g, Mesh_Bytes(m,
                               [](ChunkWriterClass& w) {
                                 static const Vector3 v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
                                 static const uint16_t p[2][3] = {{0, 1, 2}, {2, 1, 0}};
                                 AABTreeBuilderClass b;
                                 b.Build(2, p, 3, v);
                                 meshtest::Write_Box_Tree(w, AABTreeClass(b));
                               })),
            2);
}

// A stand-in tree: pivot transforms by index.
struct Bones {
  std::vector<Matrix3x4> m;
  int Num_Pivots() const { return int(m.size()); }
  const Matrix3x4& Get_Transform(int i) const { return m[size_t(i)]; }
};

TEST(MeshGeometry, SkinDeformation) {
  MeshFile file = meshtest::Cube();
  file.bones = {0, 0, 0, 0, 1, 1, 1, 5};  // the last link lies outside the tree
  file.normals.assign(8, Vector3(0, 0, 1));
  MeshGeometryClass g;
  ASSERT_EQ(Load(g, Mesh_Bytes(file)), 0);
  Bones identity{{Matrix3x4(), Matrix3x4()}};
  std::vector<Vector3> pos(8), nrm(8);
  ReportCapture reports;
  g.Get_Deformed_Vertices(pos.data(), nrm.data(), identity);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(pos[size_t(i)].x, g.Get_Vertex_Array()[i].x);
    EXPECT_EQ(nrm[size_t(i)].z, 1.0f);
  }
  EXPECT_GT(reports.Count(), 0u);

  Matrix3x4 twice(2, 0, 0, 5, 0, 2, 0, 0, 0, 0, 2, 0);
  Bones scaled{{Matrix3x4(), twice}};
  g.Get_Deformed_Vertices(pos.data(), nrm.data(), scaled);
  EXPECT_EQ(pos[4].x, 2 * g.Get_Vertex_Array()[4].x + 5);
  EXPECT_EQ(nrm[4].z, 2.0f);  // not renormalised
  EXPECT_EQ(nrm[0].z, 1.0f);

  // Into the model's own positions: the same result.
  MeshGeometryClass own(g);
  own.Make_Array_Unique();
  own.Get_Deformed_Vertices(const_cast<Vector3*>(own.Get_Vertex_Array()), scaled);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(own.Get_Vertex_Array()[i].x, pos[size_t(i)].x);
}

}  // namespace

namespace {

// The fixture cube loaded, without a tree or with a built one.
void Load_Cube(MeshGeometryClass& g, bool tree) {
  ASSERT_EQ(Load(g, Mesh_Bytes(meshtest::Cube())), 0);
  if (tree) g.Generate_Culling_Tree();
  ASSERT_EQ(g.Peek_Cull_Tree() != nullptr, tree);
}

}  // namespace

TEST(MeshGeometry, ContainsByCrossingParity) {
  struct Case {
    Vector3 p;
    bool inside;
  } cases[] = {
      {{0.3f, 0.2f, 0.1f}, true},    {{0, 0, 0}, true},           {{0.5f, 0.5f, 0.5f}, true},  // on face diagonals
      {{1, 0.2f, 0.1f}, true},       {{-0.4f, -1, 0.3f}, true},   {{1, 1, 1}, true},           // on the surface
      {{2, 0.2f, 0.1f}, false},      {{3, 0.5f, 0.5f}, false},    {{0.2f, -5, 9}, false},
  };
  for (bool tree : {false, true}) {
    MeshGeometryClass g;
    Load_Cube(g, tree);
    for (const Case& c : cases)
      EXPECT_EQ(g.Contains(c.p), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z << " tree " << tree;
  }
  MeshGeometryClass empty;
  EXPECT_FALSE(empty.Contains(Vector3(0.5f, 0.5f, 0.5f)));
}

// A small box swept in world space toward the placed cube's -X face: quarter turns and a general
// rotation give the same hit, the normal and contact point in world space, and the caller's test
// is left as it was.
TEST(MeshGeometry, BoxSweepThroughTheMeshTransform) {
  struct Case {
    const char* name;
    float angle;
    float fraction;  // the box's half-width along the mesh's x is 0.25, or 0.25 * sqrt(2) at 45 degrees
  } cases[] = {{"none", 0, 0.4375f}, {"90", 1.5707964f, 0.4375f}, {"180", 3.1415927f, 0.4375f},
               {"270", 4.712389f, 0.4375f}, {"45", 0.7853982f, (2.0f - 0.25f * 1.4142135f) / 4.0f}};
  for (bool tree : {false, true}) {
    MeshGeometryClass g;
    Load_Cube(g, tree);
    for (const Case& c : cases) {
      Matrix3x4 m;
      m.Set_Translation(Vector3(10, -4, 2));
      m.Rotate_Z(c.angle);
      // Snap the quarter turns to exact values, as placed objects carry them.
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k)
          if (std::fabs(m[r][k] - std::round(m[r][k])) < 1e-6f) m[r][k] = std::round(m[r][k]);
      CastResult result;
      result.ComputeContactPoint = true;
      const Vector3 start = m * Vector3(-3, 0, 0);
      AlignedBoxSweepTestClass test(AlignedBoxClass(start, Vector3(0.25f, 0.25f, 0.25f)),
                                    m.Rotate_Vector(Vector3(4, 0, 0)), &result, 1);
      const Vector3 centre = test.Box.Center;
      ASSERT_TRUE(g.Cast_AABox(test, m)) << c.name << " tree " << tree;
      EXPECT_NEAR(result.Fraction, c.fraction, 1e-4f) << c.name;
      const Vector3 n = m.Rotate_Vector(Vector3(-1, 0, 0));
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(result.Normal[a], n[a], 1e-4f) << c.name << " tree " << tree;
      if (c.angle == 0.7853982f) {
        // Only the oriented sweep gives a contact point; it comes back in world space.
        const Vector3 local = m.Inverse_Rotate_Vector(result.ContactPoint - m.Get_Translation());
        EXPECT_NEAR(local.x, -1.0f, 1e-3f) << c.name << " tree " << tree;
        EXPECT_LE(std::fabs(local.y), 0.36f) << c.name;
      }
      EXPECT_TRUE(result.SurfaceType == 18 || result.SurfaceType == 19) << c.name;
      EXPECT_EQ(test.Box.Center.x, centre.x);
      EXPECT_EQ(test.Box.Center.y, centre.y);

      // Moving away hits nothing and leaves the result alone.
      CastResult miss;
      AlignedBoxSweepTestClass away(AlignedBoxClass(start, Vector3(0.25f, 0.25f, 0.25f)),
                                    m.Rotate_Vector(Vector3(-4, 0, 0)), &miss, 1);
      EXPECT_FALSE(g.Cast_AABox(away, m)) << c.name;
      EXPECT_EQ(miss.Fraction, 1.0f);
      EXPECT_EQ(miss.Normal.x, 0.0f);
    }
  }
}

TEST(MeshGeometry, PolysInBoxTakeTheDeformedPositions) {
  MeshGeometryClass g;
  Load_Cube(g, true);
  std::vector<Vector3> moved(g.Get_Vertex_Array(), g.Get_Vertex_Array() + g.Get_Vertex_Count());
  for (Vector3& v : moved) v = v + Vector3(10, 0, 0);
  const Matrix3 identity;
  std::vector<int> out;
  g.Get_Polys_In_Box_Deformed(OrientedBoxClass(Vector3(11, 0.1f, 0.2f), Vector3(0.1f, 0.1f, 0.1f), identity), out,
                              moved.data());
  EXPECT_EQ(out, (std::vector<int>{10, 11}));
  out.clear();
  // Where the bind pose has the face the deformed mesh has nothing, tree or not.
  g.Get_Polys_In_Box_Deformed(OrientedBoxClass(Vector3(1, 0.1f, 0.2f), Vector3(0.1f, 0.1f, 0.1f), identity), out,
                              moved.data());
  EXPECT_TRUE(out.empty());
  ReportCapture reports;
  g.Get_Polys_In_Box_Deformed(OrientedBoxClass(Vector3(1, 0, 0), Vector3(1, 1, 1), identity), out, nullptr);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(reports.Count(), 1u);
}
