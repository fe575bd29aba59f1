// Decal generators and decal systems: ids, the slot table, which meshes lose which decal, and the
// mapper a generator prepares for a mesh.

#include <gtest/gtest.h>

#include <vector>

#include "core_test_util.h"
#include "engine/core/decal.h"
#include "engine/device/matpass.h"
#include "engine/device/texture.h"
#include "tests/support/report_capture.h"

namespace {

// A mesh stand-in that records the decals taken off it.
class DecalMesh : public coretest::TestObj {
 public:
  void Delete_Decal(uint32_t id) override { Deleted.push_back(id); }
  std::vector<uint32_t> Deleted;
};

TEST(DecalSystemBase, IdsCountAcrossEverySystem) {
  DecalSystemBaseClass a, b;
  const uint32_t first = a.Next_Decal_Id();
  EXPECT_EQ(b.Next_Decal_Id(), first + 1);
  DecalGeneratorClass* g = a.Begin_Decal();
  EXPECT_EQ(g->Get_Decal_ID(), first + 2);
  EXPECT_EQ(g->Peek_Decal_System(), &a);
  EXPECT_EQ(g->Get_Min_Facing(), 0.0f);
  EXPECT_FALSE(g->Is_Applied_To_Translucent_Meshes());
  ASSERT_NE(g->Get_Material(), nullptr);
  a.End_Decal(g);
  EXPECT_EQ(b.Next_Decal_Id(), first + 3);
}

class DecalSlots : public ::testing::Test {
 protected:
  DecalSlots() : System(3, Counts) {}
  // Stamps a decal into a slot on the given meshes.
  void Stamp(uint32_t row, uint32_t index, std::initializer_list<DecalMesh*> meshes) {
    System.Set_Current_Slot(row, index);
    DecalGeneratorClass* g = System.Begin_Decal();
    for (DecalMesh* m : meshes) g->Add_Mesh(m);
    System.End_Decal(g);
  }
  ~DecalSlots() override {
    a->Release_Ref();
    b->Release_Ref();
    c->Release_Ref();
  }

  static constexpr int Counts[3] = {3, 2, 6};
  DecalSystemClass System;
  DecalMesh* a = new DecalMesh;
  DecalMesh* b = new DecalMesh;
  DecalMesh* c = new DecalMesh;
};

TEST_F(DecalSlots, RemoveDecalTakesExactlyThatDecalOff) {
  System.Set_Current_Slot(2, 5);
  EXPECT_EQ(System.Next_Decal_Id(), 0x00020005u);
  Stamp(2, 5, {a, b, a});
  Stamp(2, 4, {c, a});
  const MultiLinkListClass* slot = System.Peek_Slot(0x00020005);
  ASSERT_NE(slot, nullptr);
  EXPECT_TRUE(slot->Contains(a) && slot->Contains(b) && !slot->Contains(c));
  System.Remove_Decal(2, 5);
  EXPECT_EQ(a->Deleted, std::vector<uint32_t>{0x00020005u});
  EXPECT_EQ(b->Deleted, std::vector<uint32_t>{0x00020005u});
  EXPECT_TRUE(c->Deleted.empty());
  EXPECT_TRUE(slot->Is_Empty());

  System.Remove_Decal_Row(2);
  EXPECT_EQ(a->Deleted, (std::vector<uint32_t>{0x00020005u, 0x00020004u}));
  EXPECT_EQ(c->Deleted, std::vector<uint32_t>{0x00020004u});
}

TEST_F(DecalSlots, ANewDecalInAnOccupiedSlotTakesTheOldOneOff) {
  Stamp(1, 1, {a});
  System.Set_Current_Slot(1, 1);
  DecalGeneratorClass* g = System.Begin_Decal();
  EXPECT_EQ(a->Deleted, std::vector<uint32_t>{0x00010001u});
  g->Add_Mesh(b);
  System.End_Decal(g);
  EXPECT_EQ(a->Deleted.size(), 1u);
  EXPECT_TRUE(System.Peek_Slot(0x00010001)->Contains(b));
  EXPECT_FALSE(System.Peek_Slot(0x00010001)->Contains(a));
}

TEST_F(DecalSlots, SlotsClampRemovalsCheckAndGoneMeshesLeave) {
  // Row 7, index 9 of a three-row table: the last entry of the last row.
  EXPECT_EQ(System.Peek_Slot(0x00070009), System.Peek_Slot(0x00020005));
  EXPECT_EQ(System.Peek_Slot(0x00010009), System.Peek_Slot(0x00010001));
  Stamp(0, 2, {a, b});
  System.Mesh_Removed(0x00000002, a);  // no decal call, just off the list
  EXPECT_TRUE(a->Deleted.empty());
  EXPECT_FALSE(System.Peek_Slot(2)->Contains(a));
  {
    ReportCapture reports;
    System.Remove_Decal(5, 0);
    System.Remove_Decal(0, 3);
    System.Remove_Decal_Row(3);
    EXPECT_EQ(reports.Count(), 3u);
  }
  DecalMesh* gone = new DecalMesh;
  Stamp(0, 0, {gone});
  gone->Release_Ref();
  EXPECT_TRUE(System.Peek_Slot(0)->Is_Empty());

  DecalSystemClass empty(0, nullptr);
  DecalGeneratorClass* g = empty.Begin_Decal();
  g->Add_Mesh(a);
  empty.End_Decal(g);
  EXPECT_EQ(empty.Peek_Slot(0), nullptr);
}

class DecalMapper : public coretest::RecordingEngine {};

// Mesh space to projector clip space, sized by the stage-0 texture.
TEST_F(DecalMapper, MeshTransformPreparesTheMapper) {
  DecalSystemBaseClass system;
  DecalGeneratorClass* g = system.Begin_Decal();
  g->Set_Ortho_Projection(-10, 10, -10, 10, 1, 100);
  Matrix3x4 mesh;
  mesh.Set_Translation(Vector3(0, 0, -5));
  g->Set_Mesh_Transform(mesh);
  Vector3 stq;
  g->Transform_Point(Vector3(10, -10, 0), stq);  // clip (1, -1): u = 2b, v = 2b
  EXPECT_NEAR(stq.x, 62.0f / 64.0f, 1e-5f);
  EXPECT_NEAR(stq.y, 62.0f / 64.0f, 1e-5f);
  EXPECT_NEAR(stq.z, 1.0f, 1e-6f);

  TextureClass* texture = new TextureClass(128, 128, TF_A8R8G8B8);
  g->Get_Material()->Set_Texture(texture, 0);
  texture->Release_Ref();
  g->Set_Mesh_Transform(mesh);
  g->Transform_Point(Vector3(10, -10, 0), stq);
  EXPECT_NEAR(stq.x, 126.0f / 128.0f, 1e-5f);

  // With texturing off the mapper keeps what it had.
  QF3D::Enable_Texturing(false);
  mesh.Set_Translation(Vector3(5, 0, -5));
  g->Set_Mesh_Transform(mesh);
  g->Transform_Point(Vector3(10, -10, 0), stq);
  EXPECT_NEAR(stq.x, 126.0f / 128.0f, 1e-5f);
  QF3D::Enable_Texturing(true);
  g->Set_Mesh_Transform(mesh);
  g->Transform_Point(Vector3(0, -10, 0), stq);  // world x 5: clip 0.5
  EXPECT_NEAR(stq.x, 1.5f * 63.0f / 128.0f, 1e-5f);
  system.End_Decal(g);
}

}  // namespace
