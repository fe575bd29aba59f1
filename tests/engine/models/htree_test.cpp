// Hierarchy trees: the 0x100 chunk with and without the generated root, the checks on counts and
// parents, bone lookup, the bind pose, bone control, scaling and the proportion-scaled copy.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Qflib/chunkio.h"
#include "engine/models/htree.h"
#include "htree_fixtures.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/report_capture.h"

using treetest::Pivot;

namespace {

// A header_count of -1 writes the true number of pivots; other values let the header disagree with
// the records that follow it.
Bytes Tree_File(uint32_t version, const std::vector<Pivot>& pivots, int header_count = -1, bool with_pivots = true) {
  MemoryFile file;
  ChunkWriterClass w(&file);
  treetest::Write_Tree(w, version, "Skel", pivots, header_count, with_pivots);
  return file.Data;
}

// HTreeClass::Load expects the reader to be inside the 0x100 chunk already, so that chunk is
// opened here and closed after the result is taken. The result is 0 for a loaded tree and 1 for a
// refused one.
int Load(HTreeClass& tree, const Bytes& data) {
  MemoryFile file(data);
  ChunkReaderClass r(&file);
  EXPECT_TRUE(r.Open_Chunk());
  const int result = tree.Load(r);
  r.Close_Chunk();
  return result;
}

void Expect_Near(const Vector3& a, const Vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// The generated root takes index 0, so stored parents move up by one: B's parent 0 becomes 1, and
// A, which had none, now hangs from the root at 0.
TEST(HTree, OldFilesGetTheGeneratedRoot) {
  HTreeClass tree;
  ASSERT_EQ(Load(tree, Tree_File(0x20000, {{"A", 0xFFFFFFFFu}, {"B", 0}})), 0);
  ASSERT_EQ(tree.Num_Pivots(), 3);
  EXPECT_STREQ(tree.Get_Name(), "Skel");
  EXPECT_STREQ(tree.Get_Bone_Name(0), "RootTransform");
  EXPECT_STREQ(tree.Get_Bone_Name(2), "B");
  EXPECT_EQ(tree.Get_Parent_Index(1), 0);
  EXPECT_EQ(tree.Get_Parent_Index(2), 1);
  EXPECT_EQ(tree.Get_Bone_Index("roottransform"), 0);
  EXPECT_EQ(tree.Get_Bone_Index("b"), 2);
  // An unknown name gives 0, the same index as the root, so the result alone cannot tell a miss
  // from the root.
  EXPECT_EQ(tree.Get_Bone_Index("nothing"), 0);

  HTreeClass current;
  ASSERT_EQ(Load(current, Tree_File(0x30000, {{"A", 0xFFFFFFFFu}, {"B", 0}})), 0);
  ASSERT_EQ(current.Num_Pivots(), 2);
  EXPECT_STREQ(current.Get_Bone_Name(0), "A");
  EXPECT_EQ(current.Get_Parent_Index(1), 0);
}

// A pivot's parent must have a lower index than the pivot, and only pivot 0 may and must go
// without one. A refusal also drops the records that were good: in the first case A is valid, yet
// no pivot is left.
TEST(HTree, BadFilesFailWithAnEmptyTree) {
  ReportCapture reports;
  struct Case {
    const char* what;
    Bytes data;
  } cases[] = {
      {"parent after its pivot", Tree_File(0x30000, {{"A", 0xFFFFFFFFu}, {"B", 2}, {"C", 1}})},
      {"parent is itself", Tree_File(0x30000, {{"A", 0xFFFFFFFFu}, {"B", 1}})},
      {"parent outside the tree", Tree_File(0x30000, {{"A", 0xFFFFFFFFu}, {"B", 70000}})},
      {"second pivot without parent", Tree_File(0x30000, {{"A", 0xFFFFFFFFu}, {"B", 0xFFFFFFFFu}})},
      {"root with a parent", Tree_File(0x30000, {{"A", 0}, {"B", 0}})},
      {"more pivots than records", Tree_File(0x30000, {{"A", 0xFFFFFFFFu}}, 2)},
      {"count beyond the chunk", Tree_File(0x30000, {{"A", 0xFFFFFFFFu}}, 0x7FFFFFFF)},
  };
  for (const Case& c : cases) {
    HTreeClass tree;
    EXPECT_EQ(Load(tree, c.data), 1) << c.what;
    EXPECT_EQ(tree.Num_Pivots(), 0) << c.what;
  }

  // A header that is not 0x101, and a 0x100 chunk with nothing in it.
  MemoryFile file;
  ChunkWriterClass w(&file);
  w.Begin_Chunk(0x100);
  w.Begin_Chunk(0x102);
  w.Write("x", 1);
  w.End_Chunk();
  w.End_Chunk();
  w.Begin_Chunk(0x100);
  w.End_Chunk();
  MemoryFile in(file.Data);
  ChunkReaderClass r(&in);
  // Both chunks are read with one reader. Wherever the failed Load stopped, Close_Chunk must leave
  // the reader at the next 0x100 chunk, or the second round could not open it.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(r.Open_Chunk());
    HTreeClass tree;
    EXPECT_EQ(tree.Load(r), 1);
    r.Close_Chunk();
  }
}

TEST(HTree, UnterminatedNamesAreCut) {
  ReportCapture reports;
  HTreeClass tree;
  // The name has 20 letters and its field 16 bytes, so the field is filled without a terminator.
  // The loader keeps 15 letters, A to O, and ends the string itself.
  ASSERT_EQ(Load(tree, Tree_File(0x30000, {{"ABCDEFGHIJKLMNOPQRST", 0xFFFFFFFFu}})), 0);
  EXPECT_STREQ(tree.Get_Bone_Name(0), "ABCDEFGHIJKLMNO");
}

// The header alone sets the number of pivots. Without records they add no offset of their own, so
// pivot 1 lands exactly on the root's translation.
TEST(HTree, HeaderWithoutPivotsLoadsAndPosesFromTheRoot) {
  HTreeClass tree;
  ASSERT_EQ(Load(tree, Tree_File(0x30000, {{"A", 0xFFFFFFFFu}, {"B", 0}}, -1, false)), 0);
  ASSERT_EQ(tree.Num_Pivots(), 2);
  Matrix3x4 root;
  root.Set_Translation(Vector3(1, 2, 3));
  tree.Update_Pivots(root);
  Expect_Near(tree.Get_Transform(1).Get_Translation(), Vector3(1, 2, 3));
}

// Root, then A at (0, 0, 1) turned 90 degrees about z, then B at (1, 0, 0) under A.
std::vector<Pivot> Arm() {
  // A quaternion stores the sine and cosine of half the angle; for 90 degrees both are those of 45
  // degrees, sqrt(0.5).
  const float s = std::sqrt(0.5f);
  // The two hands share parent and offset and differ only in the leading space of the name, which
  // the proportion-scaled copy treats differently.
  return {{"Root", 0xFFFFFFFFu}, {"A", 0, {0, 0, 1}, {0, 0, s, s}}, {" LEFTHAND", 1, {1, 0, 0}},
          {"LEFTHAND", 1, {1, 0, 0}}};
}

TEST(HTree, BindPoseAndEvaluatePivot) {
  HTreeClass tree;
  ASSERT_EQ(Load(tree, Tree_File(0x30000, Arm())), 0);
  Matrix3x4 object;
  object.Set_Translation(Vector3(10, 0, 0));
  tree.Update_Pivots(object);
  // B's offset (1, 0, 0) is turned to (0, 1, 0) by A, then A's (0, 0, 1) and the object's (10, 0,
  // 0) are added.
  Expect_Near(tree.Get_Transform(2).Get_Translation(), Vector3(10, 1, 1));  // x of A is world y
  Matrix3x4 out;
  ASSERT_TRUE(tree.Evaluate_Pivot(2, object, out));
  Expect_Near(out.Get_Translation(), Vector3(10, 1, 1));
  ReportCapture reports;
  // The tree has pivots 0 to 3. An index outside that range returns false, and out is reset to a
  // default matrix instead of keeping the earlier result.
  EXPECT_FALSE(tree.Evaluate_Pivot(4, object, out));
  EXPECT_EQ(out, Matrix3x4());
  EXPECT_FALSE(tree.Evaluate_Pivot(-1, object, out));
}

TEST(HTree, BoneControlInObjectAndWorldSpace) {
  HTreeClass tree;
  ASSERT_EQ(Load(tree, Tree_File(0x30000, Arm())), 0);
  Matrix3x4 move;
  move.Set_Translation(Vector3(0, 0, 5));
  tree.Take_Bone_Control(2);
  // With true the matrix is applied along world axes: the bind position (0, 1, 1) plus (0, 0, 5)
  // gives (0, 1, 6). It shows in the transforms after the next Update_Pivots.
  tree.Set_Controlled_Bone_Transform(2, move, true);
  tree.Update_Pivots(Matrix3x4());
  Expect_Near(tree.Get_Transform(2).Get_Translation(), Vector3(0, 1, 6));

  Matrix3x4 local;
  local.Set_Translation(Vector3(1, 0, 0));
  // With false the same bone is moved along its own axes, which A has turned, so one unit of x
  // raises world y from 1 to 2. The new matrix replaces the earlier one, and z is back at 1.
  tree.Set_Controlled_Bone_Transform(2, local, false);
  tree.Update_Pivots(Matrix3x4());
  Expect_Near(tree.Get_Transform(2).Get_Translation(), Vector3(0, 2, 1));  // pivot's x is world y
  EXPECT_TRUE(tree.Is_Bone_Controlled(2));
  // Once control is released, the matrix set before no longer counts and the bone returns to its
  // bind position.
  tree.Release_Bone_Control(2);
  tree.Update_Pivots(Matrix3x4());
  Expect_Near(tree.Get_Transform(2).Get_Translation(), Vector3(0, 1, 1));
}

TEST(HTree, CopyAndScale) {
  HTreeClass tree;
  ASSERT_EQ(Load(tree, Tree_File(0x30000, Arm())), 0);
  HTreeClass copy(tree);
  tree.Scale(1.0f);
  EXPECT_EQ(tree.Get_Scale_Factor(), 1.0f);
  tree.Scale(2.0f);
  // Scaling changes the tree in place and the factors multiply: 2 times 2 gives 4, and A's height
  // goes from 1 to 4.
  tree.Scale(2.0f);
  EXPECT_EQ(tree.Get_Scale_Factor(), 4.0f);
  Expect_Near(tree.Peek_Pivot(1).BaseTransform.Get_Translation(), Vector3(0, 0, 4));
  // The copy is its own: parents point into its own array, and the master's scale is not shared.
  EXPECT_EQ(copy.Get_Scale_Factor(), 1.0f);
  EXPECT_EQ(copy.Peek_Pivot(2).Parent, &copy.Peek_Pivot(1));
  Expect_Near(copy.Peek_Pivot(1).BaseTransform.Get_Translation(), Vector3(0, 0, 1));
}

TEST(HTree, CloneScaledStretchesByBodyProportions) {
  HTreeClass tree;
  ASSERT_EQ(Load(tree, Tree_File(0x30000, Arm())), 0);
  tree.Update_Pivots(Matrix3x4());
  // Factors of one must reproduce the bind pose. The clone belongs to the caller, who deletes it.
  HTreeClass* same = HTreeClass::Clone_Scaled(tree, Vector3(1, 1, 1));
  for (int i = 0; i < 4; ++i) {
    Expect_Near(same->Peek_Pivot(i).BaseTransform.Get_Translation(), tree.Peek_Pivot(i).BaseTransform.Get_Translation());
  }
  delete same;
  HTreeClass* stretched = HTreeClass::Clone_Scaled(tree, Vector3(1, 2, 3));
  // Both hands lie one unit along world y from A; A's x axis is world y.
  Expect_Near(stretched->Peek_Pivot(2).BaseTransform.Get_Translation(), Vector3(3, 0, 0));
  Expect_Near(stretched->Peek_Pivot(3).BaseTransform.Get_Translation(), Vector3(2, 0, 0));
  delete stretched;
}

TEST(HTree, DefaultTree) {
  HTreeClass tree;
  tree.Init_Default();
  ASSERT_EQ(tree.Num_Pivots(), 1);
  EXPECT_STREQ(tree.Get_Bone_Name(0), "RootTransform");
  EXPECT_STREQ(tree.Get_Name(), "");
  ReportCapture reports;
  // The only pivot is 0, so index 3 is out of range and yields an empty name and parent 0.
  EXPECT_STREQ(tree.Get_Bone_Name(3), "");
  EXPECT_EQ(tree.Get_Parent_Index(3), 0);
}

}  // namespace
