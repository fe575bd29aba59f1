// The render-object base: flags, transform and cached bounds, sub-objects, dependencies, picking and
// persistence as name and transform.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Qflib/chunkio.h"
#include "Qflib/saveload.h"
#include "tests/support/chunk_buffer.h"
#include "core_test_util.h"
#include "engine/core/scene.h"
#include "platform/kernel/byte_order.h"
#include "tests/support/report_capture.h"

using coretest::TestObj;

// Exercises RenderObjClass through TestObj: flag bits, transforms with world bounds worked out on
// demand, sub-object trees, picking and saving. Objects are reference counted; the creator, a
// container, a scene and a lookup by name each hold one reference, and the tests release what they
// took. The saving tests write an object into a chunk file in memory and read it back through
// RenderObjPersistFactory, which makes a new object by name through the Create_Render_Obj hook and
// then applies the stored transform. That hook table is global, so the tests that fill it reset it
// at both ends.
TEST(RenderObj, NewObjectDefaults) {
  TestObj* obj = new TestObj;
  EXPECT_FALSE(obj->Is_Visible());
  EXPECT_FALSE(obj->Is_Hidden());
  EXPECT_FALSE(obj->Is_Hidden_By_Animation());
  EXPECT_EQ(obj->Get_Collision_Type(), 1);
  EXPECT_FALSE(obj->Is_Translucent());
  EXPECT_EQ(obj->Get_Flags(), 0x601u);
  EXPECT_EQ(obj->Num_Refs(), 1);
  // The identity flag is off until a transform has been set, even on a fresh object; setting the
  // identity matrix is what turns it on.
  EXPECT_FALSE(obj->Is_Transform_Identity());
  EXPECT_FLOAT_EQ(obj->Get_Size_Factor(), 1.0f);
  obj->Release_Ref();

  // The base's own answers, through a class that replaces nothing but Render.
  struct Bare : RenderObjClass {
    void Render(RenderContextClass&) override {}
  } bare;
  EXPECT_STREQ(bare.Get_Name(), "UNNAMED");
  EXPECT_EQ(bare.Class_ID(), -1);
  EXPECT_FLOAT_EQ(bare.Get_Cost(), 0.000001f);
  // One level of detail fills one cost but two values, so the values array is one longer: the
  // largest float first, then -1.
  float values[2], costs[1];
  bare.Fill_LOD_Tables(1.0f, values, costs);
  EXPECT_EQ(values[0], 3.4028235e38f);
  EXPECT_EQ(values[1], -1.0f);
  // The persistence interface is the object's own address, so a save names it by one id.
  EXPECT_EQ(static_cast<void*>(static_cast<PersistentObjectClass*>(&bare)), static_cast<void*>(&bare));
}

TEST(RenderObj, CollisionTypeAndFlagSetters) {
  // Bit 0 is always added and bits above the low eight are dropped: 6 becomes 7, and 0x1FE loses
  // its top bit and gains bit 0 to become 0xFF.
  const struct {
    int mask;
    int expected;
  } cases[] = {{0, 1}, {6, 7}, {1, 1}, {0xFF, 0xFF}, {0x1FE, 0xFF}};
  TestObj obj;
  for (const auto& c : cases) {
    obj.Set_Collision_Type(c.mask);
    EXPECT_EQ(obj.Get_Collision_Type(), c.expected) << c.mask;
  }
  obj.Set_Hidden(true);
  EXPECT_TRUE(obj.Is_Hidden());
  EXPECT_FALSE(obj.Is_Shown());
  obj.Set_Hidden(false);
  obj.Set_Visible(true);
  EXPECT_TRUE(obj.Is_Visible_In_Tree());
  // Being hidden by animation is a separate bit from Set_Hidden, and it is enough on its own to
  // take a visible object out of the tree.
  obj.Set_Hidden_By_Animation(true);
  EXPECT_FALSE(obj.Is_Visible_In_Tree());
}

TEST(RenderObj, TransformIdentityAndCachedBounds) {
  TestObj obj;
  obj.Set_Transform(Matrix3x4::Identity);
  EXPECT_TRUE(obj.Is_Transform_Identity());
  // Even a shift of 0.0001 clears the identity flag, so the setter checks again each time and does
  // not treat tiny offsets as zero.
  obj.Set_Position(Vector3(0.0001f, 0, 0));
  EXPECT_FALSE(obj.Is_Transform_Identity());

  obj.Set_Position(Vector3(10, 20, 30));
  // Writing the field directly does not mark the cached bounds as stale. It works here because
  // Set_Position has just done so and nothing has asked for the bounds since.
  obj.Radius = 2.0f;
  obj.LocalBoundQueries = 0;
  const SphereClass& s = obj.Get_Bounding_Sphere();
  EXPECT_EQ(obj.LocalBoundQueries, 1);
  EXPECT_EQ(s.Center, Vector3(10, 20, 30));
  EXPECT_FLOAT_EQ(s.Radius, 2.0f);
  obj.Get_Bounding_Sphere();
  obj.Get_Bounding_Box();
  // The first request filled the cache; asking for the sphere again and then for the box adds no
  // further local query.
  EXPECT_EQ(obj.LocalBoundQueries, 1);
  EXPECT_EQ(obj.Get_Bounding_Box().Center, Vector3(10, 20, 30));

  // A rotation turns the box's extent with it.
  Matrix3x4 m;
  m.Rotate_Z(1.5707964f);
  TestObj wide;
  wide.Set_Transform(m);
  // A quarter turn about Z swaps the X and Y extents, so the 1.0 seen here is the local box's Y
  // extent.
  EXPECT_NEAR(wide.Get_Bounding_Box().Extent.x, 1.0f, 1e-5f);

  // Copy keeps flags and transform, in no scene, with one reference.
  obj.Set_Hidden(true);
  TestObj copy(obj);
  EXPECT_TRUE(copy.Is_Hidden());
  EXPECT_EQ(copy.Get_Position(), Vector3(10, 20, 30));
  EXPECT_EQ(copy.Num_Refs(), 1);
  EXPECT_EQ(copy.Peek_Scene(), nullptr);
}

TEST(RenderObj, RemoveAndContainers) {
  TestObj* lone = new TestObj;
  // Remove reports false when the object is in neither a container nor a scene.
  EXPECT_FALSE(lone->Remove());

  TestObj* top = new TestObj("top");
  top->Add_Sub_Object(lone);
  EXPECT_TRUE(lone->Remove());
  EXPECT_EQ(top->Get_Num_Sub_Objects(), 0);
  EXPECT_EQ(lone->Get_Container(), nullptr);

  // A sub-object's transform is refreshed through the top-most container when one is marked.
  TestObj* mid = new TestObj("mid");
  top->Add_Sub_Object(mid);
  mid->Add_Sub_Object(lone);
  lone->Refresh_Transform();
  EXPECT_EQ(top->SubTransformRefreshes, 0);
  // The mark sits on the middle object, yet refreshing its child finds it on the way up and then
  // asks the top of the chain to do the work.
  mid->Set_Flag_Bits(RenderObjClass::SUBOBJS_NEED_TRANSFORM);
  lone->Refresh_Transform();
  EXPECT_EQ(top->SubTransformRefreshes, 1);
  EXPECT_EQ(mid->SubTransformRefreshes, 0);

  lone->Release_Ref();
  mid->Release_Ref();
  top->Release_Ref();
}

TEST(RenderObj, SubObjectByNameAndFlags) {
  TestObj parent("ship");
  TestObj* gun = new TestObj("turret.gun");
  TestObj* body = new TestObj("GUNBODY");
  parent.Add_Sub_Object(gun);
  parent.Add_Sub_Object(body);

  RenderObjClass* found = parent.Get_Sub_Object_By_Name("gunbody");
  EXPECT_EQ(found, body);
  // A lookup by name returns a reference that the caller has to release.
  found->Release_Ref();
  // Finds "turret.gun" by the part after its dot, ignoring case.
  found = parent.Get_Sub_Object_By_Name("GUN");
  EXPECT_EQ(found, gun);
  EXPECT_EQ(gun->Num_Refs(), 3);  // creator, parent, finder
  found->Release_Ref();
  EXPECT_EQ(parent.Get_Sub_Object_By_Name("cannon"), nullptr);
  EXPECT_EQ(body->Num_Refs(), 2);

  gun->Set_Collision_Type(6);
  body->Set_Translucent(true);
  // The parent gathers bits from its children: collision bits 6 from the gun with the ever-present
  // bit 0 make 7, and the translucent flag comes from the body.
  parent.Collect_Sub_Object_Flags();
  EXPECT_EQ(parent.Get_Collision_Type(), 7);
  EXPECT_TRUE(parent.Is_Translucent());
  gun->Release_Ref();
  body->Release_Ref();
}

TEST(RenderObj, DependenciesCompareTreeWithWholeName) {
  QF3DHooks = QF3DEngineHooks{};
  // The tree pointer is really a pointer to the name's characters, which the hook casts back. It
  // must not be dereferenced as an HTreeClass.
  QF3DHooks.Get_HTree_Name = [](const HTreeClass* tree) { return reinterpret_cast<const char*>(tree); };
  TestObj obj("ship.lod1");
  obj.Tree = reinterpret_cast<const HTreeClass*>("ship");
  GrowableVectorClass<StringClass> list;
  EXPECT_TRUE(obj.List_Dependencies(list, true));
  // The tree name "ship" is compared with the whole name "ship.lod1". They differ, so the tree's
  // file is listed as well, although cutting the object's name at the dot gives the same file;
  // hence two equal entries.
  ASSERT_EQ(list.Count(), 2);
  EXPECT_STREQ(list[0].Peek_Buffer(), "ship.q3d");
  EXPECT_STREQ(list[1].Peek_Buffer(), "ship.q3d");

  GrowableVectorClass<StringClass> textures;
  EXPECT_FALSE(obj.List_Textures(textures, true));
  QF3DHooks = QF3DEngineHooks{};
}

TEST(RenderObj, SpherePicking) {
  TestObj obj;
  obj.Set_Position(Vector3(10, 0, 0));
  const Vector3 start(0, 0, 0), dir(1, 0, 0);
  Vector3 normal;
  // The query holds addresses, so the start, direction and normal must outlive it. The normal is
  // an output, written through its pointer.
  IntersectionQueryClass query{&start, &dir, &normal, 100.0f};
  IntersectionResultClass result;
  EXPECT_TRUE(obj.Intersect_Sphere(query, result));
  // The sphere has radius 1 and its centre is 10 away, so the ray enters at 10 - 1 = 9 and the
  // normal there points back along -X.
  EXPECT_FLOAT_EQ(result.Range, 9.0f);
  EXPECT_EQ(result.Intersection, Vector3(9, 0, 0));
  EXPECT_EQ(normal, Vector3(-1, 0, 0));

  query.MaxDistance = 5.0f;
  EXPECT_FALSE(obj.Intersect_Sphere(query, result));
  EXPECT_TRUE(result.Intersects);  // the sphere is on the ray, only too far

  const Vector3 up(0, 1, 0);
  // This query has no place for a normal, and its ray along +Y passes the sphere by.
  IntersectionQueryClass miss{&start, &up, nullptr, 100.0f};
  EXPECT_FALSE(obj.Intersect_Sphere_Coarse(miss, result));

  // The full test asks the object's own ray cast.
  query.MaxDistance = 20.0f;
  // The sphere at range 9 is within the reach of 20, but a sphere hit alone is not enough while
  // the object's own cast finds nothing.
  EXPECT_FALSE(obj.Intersect(query, result));
  obj.Blocks = true;
  EXPECT_TRUE(obj.Intersect(query, result));
  // The point comes from the object's cast and not from the sphere's surface at X = 9.
  EXPECT_EQ(result.Intersection, Vector3(10, 0, 0));
  EXPECT_EQ(result.IntersectedRenderObject, &obj);
  EXPECT_EQ(result.IntersectionType, IntersectionResultClass::GENERIC);
}

namespace {

// Wraps the factory's output in a chunk carrying the factory's id, the same nesting that
// Load_Object opens. Begin_Save and End_Save enclose the whole write, so each call is a save of
// its own.
Bytes Save_Object(RenderObjClass* obj) {
  MemoryFile file;
  ChunkWriterClass writer(&file);
  SaveLoadSystemClass::Begin_Save();
  EXPECT_TRUE(writer.Begin_Chunk(RenderObjClass::PERSIST_FACTORY_ID));
  EXPECT_TRUE(RenderObjPersistFactory.Save(writer, obj));
  EXPECT_TRUE(writer.End_Chunk());
  SaveLoadSystemClass::End_Save();
  return file.Data;
}

// Leaves Begin_Load and End_Load to the caller, who can then look up saved ids while the load is
// still open. A refused load gives null, which dynamic_cast passes through, and a loaded object is
// the caller's to release.
RenderObjClass* Load_Object(const Bytes& data) {
  MemoryFile file(data);
  ChunkReaderClass reader(&file);
  EXPECT_TRUE(reader.Open_Chunk());
  PersistentObjectClass* loaded = RenderObjPersistFactory.Load(reader);
  reader.Close_Chunk();
  return dynamic_cast<RenderObjClass*>(loaded);
}

std::string Created;

// Notes every request, including those that fail. "missing" is the one name it cannot make, so
// "NULL" comes out as an ordinary TestObj with that name.
RenderObjClass* Create_By_Name(const char* name) {
  Created += std::string(name) + ";";
  if (std::strcmp(name, "missing") == 0) return nullptr;
  return new TestObj(name);
}

}  // namespace

TEST(RenderObj, PersistsNameTransformAndSaveId) {
  QF3DHooks = QF3DEngineHooks{};
  QF3DHooks.Create_Render_Obj = &Create_By_Name;
  SaveLoadSystemClass::Reset();

  TestObj* obj = new TestObj("crate");
  Matrix3x4 m;
  m.Rotate_X(0.5f);
  m.Set_Translation(Vector3(1, 2, 3));
  obj->Set_Transform(m);
  const Bytes saved = Save_Object(obj);

  // The id is the save's own small number, not the object's address.
  const Bytes expected_head = Cat({Le32(0x10000), Le32(uint32_t(saved.size() - 8) | 0x80000000u), Le32(0x555040)});
  ASSERT_GT(saved.size(), 24u);
  EXPECT_TRUE(std::equal(expected_head.begin(), expected_head.end(), saved.begin()));
  // Two chunk headers of 8 bytes fill offsets 0 to 15. The first micro-chunk therefore has its
  // number at 16, its length at 17 and its 4-byte id from 18.
  EXPECT_EQ(saved[16], 0);  // micro-chunk 0
  EXPECT_EQ(saved[17], 4);
  const uint32_t saved_id = bytes::Get_LE32(&saved[18]);
  EXPECT_EQ(saved_id, 1u);

  SaveLoadSystemClass::Begin_Load();
  Created.clear();
  RenderObjClass* loaded = Load_Object(saved);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Created, "crate;");
  EXPECT_STREQ(loaded->Get_Name(), "crate");
  EXPECT_EQ(loaded->Get_Transform(), m);
  // Resolves the old id to the new object while the load is still open, which is how other loaded
  // data would find it.
  EXPECT_EQ(SaveLoadSystemClass::Find_Pointer(saved_id), static_cast<void*>(loaded));
  EXPECT_TRUE(SaveLoadSystemClass::End_Load());

  loaded->Release_Ref();
  obj->Release_Ref();
  QF3DHooks = QF3DEngineHooks{};
}

TEST(RenderObj, LoadFallsBackToNullObject) {
  QF3DHooks = QF3DEngineHooks{};
  QF3DHooks.Create_Render_Obj = &Create_By_Name;
  SaveLoadSystemClass::Reset();
  // Three rows of four floats; the last float in each row is the translation, giving (5, 6, 7).
  const Bytes matrix = Floats({1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7});
  // The names are an empty string, no bytes at all, and one that the creator cannot make. The last
  // leads to two requests, "missing" and then "NULL", and in every case the stored transform is
  // still applied to the substitute.
  const struct {
    Bytes name;
    const char* created;
  } cases[] = {{Bytes{0}, "NULL;"}, {Bytes{}, "NULL;"}, {Bytes{'m', 'i', 's', 's', 'i', 'n', 'g', 0}, "missing;NULL;"}};
  int id = 100;
  // Each case uses a fresh saved id, 101 to 103, so no two loads register the same one.
  for (const auto& c : cases) {
    const Bytes data = Chunk(0x10000, Chunk(0x555040, Cat({Micro_Chunk(0, Le32(uint32_t(++id))), Micro_Chunk(1, c.name),
                                                           Micro_Chunk(2, matrix)})),
                             true);
    SaveLoadSystemClass::Begin_Load();
    Created.clear();
    RenderObjClass* obj = Load_Object(data);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(Created, c.created);
    EXPECT_STREQ(obj->Get_Name(), "NULL");
    EXPECT_EQ(obj->Get_Position(), Vector3(5, 6, 7));
    SaveLoadSystemClass::End_Load();
    obj->Release_Ref();
  }
  QF3DHooks = QF3DEngineHooks{};
}

TEST(RenderObj, LoadRefusesMalformedAndKeepsLongNames) {
  QF3DHooks = QF3DEngineHooks{};
  QF3DHooks.Create_Render_Obj = &Create_By_Name;
  SaveLoadSystemClass::Reset();
  {
    // A transform of the wrong size: nothing is created.
    ReportCapture reports;
    const Bytes data =
        Chunk(0x10000, Chunk(0x555040, Cat({Micro_Chunk(0, Le32(7)), Micro_Chunk(2, Floats({1, 2, 3}))})), true);
    Created.clear();
    EXPECT_EQ(Load_Object(data), nullptr);
    EXPECT_EQ(Created, "");
    EXPECT_TRUE(reports.Contains("transform"));
  }
  // A name of 200 characters (more than the old 64-byte buffer) comes back whole.
  const std::string long_name(200, 'x');
  Bytes name(long_name.begin(), long_name.end());
  name.push_back(0);
  // With its closing zero the name takes 201 bytes, which still fits a micro-chunk's one-byte
  // length. There is no transform micro-chunk here, and the object loads all the same.
  const Bytes data = Chunk(0x10000, Chunk(0x555040, Cat({Micro_Chunk(0, Le32(9)), Micro_Chunk(1, name)})), true);
  SaveLoadSystemClass::Begin_Load();
  RenderObjClass* obj = Load_Object(data);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(std::string(obj->Get_Name()), long_name);
  SaveLoadSystemClass::End_Load();
  obj->Release_Ref();
  QF3DHooks = QF3DEngineHooks{};
}

TEST(RenderObj, AddAndRemoveThroughTheScene) {
  SceneClass* scene = new SceneClass;
  TestObj* obj = new TestObj;
  obj->Add(scene);
  EXPECT_EQ(obj->Peek_Scene(), scene);
  EXPECT_TRUE(obj->Is_In_Scene());
  // The scene holds its own reference beside the creator's, and Remove gives it back.
  EXPECT_EQ(obj->Num_Refs(), 2);
  SceneClass* got = obj->Get_Scene();
  // Get_Scene adds a reference that the caller must release, whereas Peek_Scene does not. The
  // count of 2 is the creator's and this one, so the object itself holds none on its scene.
  EXPECT_EQ(scene->Num_Refs(), 2);
  got->Release_Ref();
  EXPECT_TRUE(obj->Remove());
  EXPECT_EQ(obj->Peek_Scene(), nullptr);
  EXPECT_EQ(obj->Num_Refs(), 1);
  obj->Release_Ref();
  scene->Release_Ref();
}
