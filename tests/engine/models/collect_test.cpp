// Collections read from written chunks: members made by name, placeholders, points, bounds, and
// malformed name and placeholder chunks.

#include <gtest/gtest.h>

#include "engine/core/camera.h"
#include "engine/core/rinfo.h"
#include "engine/core/scene.h"
#include "engine/models/collect.h"
#include "engine/models/hmdldef.h"
#include "hlod_fixtures.h"
#include "tests/support/report_capture.h"

using namespace hlodtest;

namespace {

// Nine floats for the axes, one axis after another, then the position (5, 6, 7).
const std::vector<float> IDENTITY_AT_567 = {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7};

class CollectionTest : public ModelAssets {
 protected:
  // The numbers are the polygon counts the tests add up. The final argument is the size: 2 for
  // Barrel, and 0 for Dot so that it has no extent.
  void SetUp() override {
    ModelAssets::SetUp();
    Add_Probe("Crate", 12);
    Add_Probe("Barrel", 30, RenderObjClass::CLASSID_MESH, 2.0f);
    Add_Probe("Dot", 1, RenderObjClass::CLASSID_MESH, 0.0f);
  }
  // Wraps body in one collection chunk and makes the object by the name "Pile", so the header
  // written in body must carry that name. Loading is expected to succeed even when the content is
  // malformed; a null result means that no prototype came of it. The caller releases the object.
  CollectionClass* Load_Collection(const std::function<void(ChunkWriterClass&)>& body) {
    EXPECT_TRUE(Load([&](ChunkWriterClass& w) {
      w.Begin_Chunk(0x420);
      body(w);
      w.End_Chunk();
    }));
    return Make<CollectionClass>("Pile");
  }
};

TEST_F(CollectionTest, MembersPlaceholdersAndPoints) {
  CollectionClass* c = Load_Collection([](ChunkWriterClass& w) {
    Chunk(w, 0x421, Collection_Header("Pile", 2));
    Chunk(w, 0x422, Object_Name("Crate"));
    Chunk(w, 0x423, Placeholder("Door", IDENTITY_AT_567));
    Chunk(w, 0x422, Object_Name("Barrel"));
    Chunk(w, 0x423, Placeholder("", {0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0}));
    Chunk(w, 0x440, Floats({1, 2, 3, 4, 5, 6}));
  });
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Class_ID(), 23);
  // Members and placeholders are interleaved in the file but counted apart, each kind in file
  // order.
  ASSERT_EQ(c->Get_Num_Sub_Objects(), 2);
  // Crate's 12 and Barrel's 30.
  EXPECT_EQ(c->Get_Num_Polys(), 42);
  ASSERT_EQ(c->Get_Placeholder_Count(), 2);
  PlaceholderClass p;
  ASSERT_TRUE(c->Get_Placeholder(0, p));
  EXPECT_STREQ(p.Name.Peek_Buffer(), "Door");
  EXPECT_TRUE(p.Transform == Matrix3x4(1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7));
  ASSERT_TRUE(c->Get_Placeholder(1, p));
  EXPECT_TRUE(p.Name.Is_Empty());
  // The floats are columns: the first axis (0, 1, 0) is the first column.
  EXPECT_EQ(p.Transform[1][0], 1.0f);
  EXPECT_EQ(p.Transform[0][1], -1.0f);
  // Shows that a failed call leaves the output as it was.
  p.Name = "untouched";
  EXPECT_FALSE(c->Get_Placeholder(2, p));
  EXPECT_STREQ(p.Name.Peek_Buffer(), "untouched");
  // The two counts differ: the collection's own points are not reported through the general query.
  // Six floats make two points, and the second ends in z = 6.
  EXPECT_EQ(c->Get_Num_Points(), 0);
  EXPECT_EQ(c->Get_Point_Count(), 2);
  Vector3 point;
  c->Get_Point(1, point);
  EXPECT_EQ(point.z, 6.0f);
  // Members move with the collection and are drawn in order.
  c->Set_Position(Vector3(0, 0, -3));
  CameraClass camera;
  RenderContextClass context(camera);
  c->Render(context);
  EXPECT_EQ(Render_Log(), (std::vector<std::string>{"Crate", "Barrel"}));
  // This reference keeps the barrel alive after it is taken out, until the release below.
  RenderObjClass* barrel = c->Get_Sub_Object(1);
  EXPECT_EQ(barrel->Get_Transform().Get_Translation().z, -3.0f);
  // A member taken out stays where it was drawn.
  SceneClass* scene = new SceneClass;
  scene->Add_Render_Object(c);
  // The collection is in a scene at this point, so removing a member also tells the member that it
  // has left, which the probe counts.
  EXPECT_TRUE(c->Remove_Sub_Object(barrel));
  EXPECT_EQ(Probe(barrel)->Removed, 1);
  EXPECT_EQ(barrel->Get_Container(), nullptr);
  EXPECT_EQ(barrel->Get_Transform().Get_Translation().z, -3.0f);
  EXPECT_FALSE(c->Remove_Sub_Object(barrel));
  EXPECT_EQ(c->Get_Num_Sub_Objects(), 1);
  barrel->Release_Ref();
  scene->Remove_Render_Object(c);
  scene->Release_Ref();
  RenderObjClass* copy = c->Clone();
  // The copy takes the points and the members as they are now: one is left after the removal.
  EXPECT_EQ(static_cast<CollectionClass*>(copy)->Get_Point_Count(), 2);
  EXPECT_EQ(copy->Get_Num_Sub_Objects(), 1);
  copy->Release_Ref();
  c->Release_Ref();
}

TEST_F(CollectionTest, Bounds) {
  CollectionClass* c = Load_Collection([](ChunkWriterClass& w) {
    Chunk(w, 0x421, Collection_Header("Pile", 2));
    Chunk(w, 0x422, Object_Name("Crate"));
    Chunk(w, 0x422, Object_Name("Barrel"));
  });
  // Placed far from the origin so that bounds computed in world space would show up as a center
  // near 100.
  c->Set_Position(Vector3(100, 0, 0));
  c->Refresh_Local_Bounds();
  AlignedBoxClass box;
  c->Get_Local_Bounding_Box(box);
  // Both members sit at the collection's origin: the larger one bounds them, in the collection's space.
  EXPECT_NEAR(box.Center.x, 0.0f, 1e-5f);
  // Barrel's size is 2.
  EXPECT_NEAR(box.Extent.x, 2.0f, 1e-5f);
  // Refreshing the bounds must not move the collection.
  EXPECT_EQ(c->Get_Position().x, 100.0f);
  c->Release_Ref();

  // Members without extent leave no inverted box: the box is the one around the sphere.
  CollectionClass* dots = Load_Collection([](ChunkWriterClass& w) {
    Chunk(w, 0x421, Collection_Header("Pile", 1));
    Chunk(w, 0x422, Object_Name("Dot"));
  });
  dots->Get_Local_Bounding_Box(box);
  EXPECT_TRUE(std::isfinite(box.Extent.x));
  EXPECT_GE(box.Extent.x, 0.0f);
  dots->Release_Ref();
}

TEST_F(CollectionTest, MalformedChunks) {
  ReportCapture reports;
  // Without a header first, no prototype.
  EXPECT_EQ(Load_Collection([](ChunkWriterClass& w) { Chunk(w, 0x422, Object_Name("Crate")); }), nullptr);
  // 31 zero bytes are not accepted as a header, so again no prototype is made.
  EXPECT_EQ(Load_Collection([](ChunkWriterClass& w) { Chunk(w, 0x421, Bytes(31, 0)); }), nullptr);
  CollectionClass* c = Load_Collection([](ChunkWriterClass& w) {
    // The count in the header is far above the members that follow. It must not decide how many
    // there are or how much is set aside for them.
    Chunk(w, 0x421, Collection_Header("Pile", 0x7FFFFFFF));
    Chunk(w, 0x422, Bytes{'C', 'r', 'a', 't', 'e'});  // no terminator
    Chunk(w, 0x422, Bytes{});
    Chunk(w, 0x422, Object_Name("Nobody"));
    Chunk(w, 0x422, Object_Name("Crate"));
    Chunk(w, 0x423, Placeholder("Long", IDENTITY_AT_567, 200));  // name length past the chunk
    Chunk(w, 0x423, Bytes(40, 0));                               // shorter than the record
    Chunk(w, 0x423, Placeholder("Ok", IDENTITY_AT_567));
  });
  ASSERT_NE(c, nullptr);
  // Of the four name chunks only the last gives a member: the unterminated "Crate" is dropped, not
  // read as far as it goes, and the empty and unknown names add nothing.
  EXPECT_EQ(c->Get_Num_Sub_Objects(), 1);
  // The two broken placeholders are skipped one by one, and reading goes on to the good one, which
  // therefore gets index 0.
  ASSERT_EQ(c->Get_Placeholder_Count(), 1);
  PlaceholderClass p;
  ASSERT_TRUE(c->Get_Placeholder(0, p));
  EXPECT_STREQ(p.Name.Peek_Buffer(), "Ok");
  c->Release_Ref();
}

}  // namespace
