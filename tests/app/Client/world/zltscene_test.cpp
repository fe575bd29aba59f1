// The space scene: its side lists by name and class, the land, the land's projectors, planet phases,
// cloud colours and the camera sweep.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "Qflib/cmdline.h"
#include "app/Client/world/proj_man.h"
#include "app/Client/world/zltscene.h"
#include "engine/core/camera.h"
#include "engine/device/mapper.h"
#include "engine/device/texture.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/meshdata.h"
#include "engine/mesh/meshmatdesc.h"
#include "engine/mesh/vertmat.h"
#include "engine/models/particles/particle_buffer.h"
#include "engine/models/particles/particle_emitter.h"
#include "engine/mesh/shader.h"
#include "rs_fixtures.h"
#include "tests/engine/models/particle_fixtures.h"

using rstest::WorldTest;

namespace {

// An object of any class and name that records the sweep's calls.
class SceneObj : public RenderObjClass {
 public:
  SceneObj(std::string name, int id) : Name(std::move(name)), Id(id) {}
  const char* Get_Name() const override { return Name.c_str(); }
  int Class_ID() const override { return Id; }
  void Render(RenderContextClass& /*context*/) override {}
  bool Intersect_AABox(AlignedBoxIntersectionTestClass& test) override {
    // Returning Near lets a test decide whether the object passes the sweep's bounds check,
    // whatever its real box is.
    ++Intersects;
    EXPECT_EQ(test.CollisionType, 16u);
    return Near;
  }
  bool Cast_OBBox(OrientedBoxSweepTestClass& test) override {
    ++Casts;
    EXPECT_EQ(test.CollisionType, 16u);
    // Reporting no hit keeps one object's cast from influencing the others, so the Casts counters
    // show just the choice of candidates.
    return false;
  }
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override { box = Local; }

  std::string Name;
  int Id;
  bool Near = true;
  int Intersects = 0;
  int Casts = 0;
  AlignedBoxClass Local{Vector3(0, 0, 0), Vector3(1, 1, 1)};
};

// Copies the list from front to back into a vector of borrowed pointers; no references are added,
// so the result must not outlive the list's objects.
std::vector<RenderObjClass*> Items(const MultiLinkListClass& list) {
  std::vector<RenderObjClass*> items;
  for (MultiListIteratorClass it(list); !it.Is_Done(); it.Next()) items.push_back(static_cast<RenderObjClass*>(it.Get_Obj()));
  return items;
}

// What the land was given by the scene.
std::vector<TexProjectClass*> LandProjectors;
// Kept apart from LandProjectors because an empty vector alone cannot tell a clear with nothing
// added from no call at all.
int LandClears = 0;

// Installs land hooks that write to the globals above in place of a real land object. The hooks
// and the command line are process-wide, so both are put back after each test. A test releases its
// own scene; the fixture releases the objects made through Obj.
class SpaceScene : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    LandProjectors.clear();
    LandClears = 0;
    SpaceSceneLandHooks hooks;
    hooks.Clear_Projectors = [](RenderObjClass*) {
      ++LandClears;
      LandProjectors.clear();
    };
    hooks.Add_Projector = [](RenderObjClass*, TexProjectClass* p) { LandProjectors.push_back(p); };
    Set_Space_Scene_Land_Hooks(hooks);
  }
  void TearDown() override {
    // Drops the creation reference of each object. Tests release their scene before this point, so
    // these are normally the last references.
    for (SceneObj* o : Objects) o->Release_Ref();
    Set_Space_Scene_Land_Hooks(SpaceSceneLandHooks{});
    Free_Command_Line();
    WorldTest::TearDown();
  }
  // The returned pointer is borrowed: Objects keeps the creation reference. Objects also keeps
  // creation order, which lets a test find an object by its position.
  SceneObj* Obj(const std::string& name, int id) {
    Objects.push_back(new SceneObj(name, id));
    return Objects.back();
  }
  std::vector<SceneObj*> Objects;
};

}  // namespace

TEST_F(SpaceScene, SideListsFollowNameAndClass) {
  Write_Model("SHIP01", {"HULL"});
  // State 0 wraps the model written above and state 1 is a message without a model; they become
  // the solid and the empty track further down.
  Load_Table(
      "[0\\STATE0]\nTYPE=object\nOBJECT=SHIP01\nFILE=SHIP01.Q3D\nRS_STARTS_ENABLED=1\n"
      "[1\\STATE0]\nTYPE=message\nMESSAGE=1\n");
  auto* scene = new ZLTSceneClass;
  ASSERT_NE(scene->Peek_Projector_Manager(), nullptr);
  ASSERT_NE(scene->Peek_Static_Culling_System(), nullptr);
  ASSERT_NE(scene->Peek_Dynamic_Culling_System(), nullptr);
  enum Where { NONE, PLANETS, CLOUDS, COLLIDERS };
  // The name is looked at before the class: "plt" with class 25 is a planet, while "hull" with the
  // same class is a collider. Prefixes match in either case and must be complete, so "cloud"
  // misses "clouds" and falls back to its class, and "planet01" does not match "plt".
  struct Case {
    const char* name;
    int id;
    Where where;
  } cases[] = {
      {"PLT_Moon01", 0, PLANETS},       {"planet01", 15, NONE},        {"plt", 25, PLANETS},
      {"clouds_low", 15, CLOUDS},       {"CLOUDSmesh", 0, CLOUDS},     {"cloud", 0, COLLIDERS},
      {"hull", 25, COLLIDERS},          {"", 0, COLLIDERS},            {"pl", 15, NONE},
      {"glare", 32, NONE},
  };
  // The objects land in Objects in table order. Entry 7, the one with the empty name, is the last
  // collider added, which is why the newest-first check below looks for it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObj* o = Obj(c.name, c.id);
    scene->Add_Render_Object(o);
    scene->Add_Render_Object(o);  // a second add changes nothing
    EXPECT_EQ(scene->Peek_Planets().Contains(o), c.where == PLANETS);
    EXPECT_EQ(scene->Peek_Clouds().Contains(o), c.where == CLOUDS);
    EXPECT_EQ(scene->Peek_Colliders().Contains(o), c.where == COLLIDERS);
    // An object on no side list has 2 references, one here and one in the scene; a listed one has
    // 3. A second add that took references again would push these counts up.
    EXPECT_EQ(o->Num_Refs(), c.where == NONE ? 2 : 3) << "ours, the scene's and one side list's";
  }
  // Newest first.
  EXPECT_EQ(Items(scene->Peek_Colliders()).front(), Objects[7]);
  // Tracks: a solid model counts; one wrapping nothing does not.
  RenderStateTrackClass* ship = Track(0);
  RenderStateTrackClass* empty = Track(1);
  scene->Add_Render_Object(ship);
  scene->Add_Render_Object(empty);
  EXPECT_TRUE(scene->Peek_Colliders().Contains(ship));
  EXPECT_FALSE(scene->Peek_Colliders().Contains(empty));

  // Removal has to give back both the scene's and the side list's reference, which leaves just the
  // fixture's.
  for (SceneObj* o : Objects) scene->Remove_Render_Object(o);
  for (SceneObj* o : Objects) EXPECT_EQ(o->Num_Refs(), 1);
  // The colliders are not checked for being empty here, because the ship track was never removed
  // and is still among them.
  EXPECT_TRUE(scene->Peek_Planets().Is_Empty());
  EXPECT_TRUE(scene->Peek_Clouds().Is_Empty());
  scene->Release_Ref();
}

TEST_F(SpaceScene, TheLandSlotAndItsProjectors) {
  // Must exist before the mismatched removal below, whose report it captures.
  ReportCapture reports;
  auto* scene = new ZLTSceneClass;
  CameraClass* camera = new CameraClass;
  // No land: only the base's update.
  scene->Update_Projectors(camera);
  EXPECT_EQ(LandClears, 0);

  SceneObj* first = Obj("land", 35);
  SceneObj* second = Obj("land2", 35);
  scene->Add_Render_Object(first);
  EXPECT_EQ(scene->Peek_Land(), first);
  EXPECT_EQ(first->Num_Refs(), 4);  // ours, scene, colliders, land
  // The slot holds one land, so the newcomer displaces the first, whose count falls from 4 to 3.
  // The first stays in the scene and in the colliders.
  scene->Add_Render_Object(second);
  EXPECT_EQ(scene->Peek_Land(), second);
  EXPECT_EQ(first->Num_Refs(), 3) << "still a collider";

  // Two projectors in the manager reach the land, dynamic first.
  auto* a = new TexProjectClass;
  auto* b = new TexProjectClass;
  scene->Peek_Projector_Manager()->Add_Static_Projector(a);
  scene->Peek_Projector_Manager()->Add_Dynamic_Projector(b);
  scene->Update_Projectors(camera);
  // One update clears the land once and then hands over the whole set. The static projector was
  // added to the manager first, yet the dynamic one arrives first.
  EXPECT_EQ(LandClears, 1);
  ASSERT_EQ(LandProjectors.size(), 2u);
  EXPECT_EQ(LandProjectors[0], b);
  EXPECT_EQ(LandProjectors[1], a);

  // Removing a land that is not the scene's: reported, the land reference goes all the same.
  scene->Remove_Render_Object(first);
  EXPECT_TRUE(reports.Contains("Land"));
  EXPECT_EQ(scene->Peek_Land(), nullptr);
  // The first object's land reference went when the second took the slot; this removal gives back
  // the scene's and the collider list's, so 3 becomes 1.
  EXPECT_EQ(first->Num_Refs(), 1);
  // The second is still in the scene and the colliders but has lost the slot, so its count is 3
  // and no longer 4.
  EXPECT_EQ(second->Num_Refs(), 3);
  scene->Remove_All_Render_Objects();
  EXPECT_EQ(second->Num_Refs(), 1);
  EXPECT_TRUE(scene->Peek_Colliders().Is_Empty());
  // Gives back the test's own references. LandProjectors still holds the bare pointers, which are
  // not followed again.
  a->Release_Ref();
  b->Release_Ref();
  camera->Release_Ref();
  scene->Release_Ref();
}

TEST_F(SpaceScene, NoProjectorsLeavesTheLandWithout) {
  // Has to be parsed before the scene is constructed, since the scene is expected to have no
  // projector manager right from the start.
  Parse_Command_Line("game.exe -NOPROJECTORS", nullptr);
  auto* scene = new ZLTSceneClass;
  EXPECT_EQ(scene->Peek_Projector_Manager(), nullptr);
  scene->Add_Render_Object(Obj("land", 35));
  CameraClass* camera = new CameraClass;
  // With a land present but no manager, the update must cope with the null pointer and leave the
  // land's hooks uncalled.
  scene->Update_Projectors(camera);
  EXPECT_EQ(LandClears, 0);
  camera->Release_Ref();
  scene->Release_Ref();
}

TEST_F(SpaceScene, SweepTestsTheLandAlways) {
  auto* scene = new ZLTSceneClass;
  SceneObj* land = Obj("land", 35);
  SceneObj* near = Obj("near", 0);
  SceneObj* far = Obj("far", 0);
  SceneObj* passed = Obj("passed", 0);  // overlaps the bounds, but its box is far from the end box
  // Both fail the bounds check, but only the land is still expected to be cast against, which
  // shows that it bypasses that check.
  far->Near = false;
  land->Near = false;
  // This box covers x from 99 to 101, while the end box below covers 1 to 2. The object still
  // answers yes to the bounds check, so only the comparison with the end box can drop it.
  passed->Local = AlignedBoxClass(Vector3(100, 0, 0), Vector3(1, 1, 1));
  for (SceneObj* o : {land, near, far, passed}) scene->Add_Render_Object(o);
  const OrientedBoxClass start(Vector3(0, 0, 0), Vector3(0.5f, 0.5f, 0.5f), Matrix3());
  const OrientedBoxClass end(Vector3(1.5f, 0, 0), Vector3(0.5f, 0.5f, 0.5f), Matrix3());
  // The last four numbers are the expected casts. The land gets 1 in each row, even as the ignored
  // object. The near object gets 1 unless it is ignored, and the far one 0 because its bounds
  // check fails. The passed one gets 1 only with test_all set, which skips the comparison with the
  // end box.
  struct Case {
    bool test_all;
    RenderObjClass* ignore;
    int land, near, far, passed;
  } cases[] = {
      {true, nullptr, 1, 1, 0, 1},
      {false, nullptr, 1, 1, 0, 0},
      {true, land, 1, 1, 0, 1},
      {false, land, 1, 1, 0, 0},
      {true, near, 1, 0, 0, 1},
      {false, near, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.test_all << (c.ignore ? static_cast<SceneObj*>(c.ignore)->Name : "-"));
    // The objects are shared by all rows, so the counters start again from zero for each sweep.
    for (SceneObj* o : {land, near, far, passed}) o->Casts = 0;
    CastResult result;
    scene->Sweep_Camera_Box(start, end, Vector3(1.5f, 0, 0), result, c.ignore, c.test_all);
    EXPECT_EQ(land->Casts, c.land);
    EXPECT_EQ(near->Casts, c.near);
    EXPECT_EQ(far->Casts, c.far);
    EXPECT_EQ(passed->Casts, c.passed);
  }
  scene->Release_Ref();
}

TEST_F(SpaceScene, PlanetPhasesSetTheDayNightMappers) {
  // A planet model: a globe with the day/night texture and a ring with another texture.
  Q3DModel model;
  model.Name = "PLT_MOON01";
  model.Tree = Q3DTree("PLT_MOON01");
  Q3DMesh globe = Make_Box({0, 0, 0}, {2, 2, 2});
  globe.Name = "GLOBE";
  globe.Container = "PLT_MOON01";
  // The name of this texture, and not the mesh name, is what marks the globe for the day/night
  // phase; the ring's texture lacks the marker and serves as the control.
  globe.Textures = {"PLT_DN_MOON.tga"};
  Q3DMesh ring = Make_Box({0, 0, 0}, {3, 3, 0.1f});
  ring.Name = "RING";
  ring.Container = "PLT_MOON01";
  ring.Textures = {"ring.tga"};
  model.Add_Part(globe);
  model.Add_Part(ring);
  ByteVector bytes;
  std::string error;
  ASSERT_TRUE(Encode_Model(model, bytes, &error)) << error;
  Folder.Write_Bytes("PLT_MOON01.Q3D", bytes);
  Load_Model("PLT_MOON01");
  RenderObjClass* planet = Assets->Create_Render_Obj("PLT_MOON01");
  ASSERT_NE(planet, nullptr);
  ASSERT_EQ(planet->Get_Num_Sub_Objects(), 2);

  // Each mesh gets a material of its own with a scrolling linear-offset mapper on stage 0.
  std::vector<LinearOffsetTextureMapperClass*> mappers;
  for (int i = 0; i < 2; ++i) {
    RenderObjClass* sub = planet->Get_Sub_Object(i);
    ASSERT_EQ(sub->Class_ID(), RenderObjClass::CLASSID_MESH);
    MeshMaterialDescClass* desc = static_cast<MeshClass*>(sub)->Peek_Model()->Peek_Current_Material_Desc();
    auto* material = new VertexMaterialClass;
    // Starts with a scroll rate of 0.5 along x and a zero offset, so both a phase being set and
    // the scrolling being stopped show up in the offset.
    auto* mapper = new LinearOffsetTextureMapperClass(Vector2(0.5f, 0.0f), Vector2(0, 0), false, Vector2(1, 1), 0);
    material->Set_Mapper(mapper, 0);
    desc->Set_Single_Material(material, 0);
    material->Release_Ref();
    mappers.push_back(mapper);
    // The vector keeps a borrowed pointer; the material's reference keeps the mapper alive, and so
    // the planet has to outlive every use of it.
    mapper->Release_Ref();
    sub->Release_Ref();
  }
  // Finds the mapper that belongs to the globe by reading the texture name of sub-object 0, so the
  // test does not rely on the order in which the model's parts were created. The name is lowered
  // first to make the match independent of case. Both the texture and the sub-object come with a
  // reference that is released here.
  auto globe_offset = [&] {
    TextureClass* t = nullptr;
    RenderObjClass* sub = planet->Get_Sub_Object(0);
    t = static_cast<MeshClass*>(sub)->Peek_Model()->Peek_Current_Material_Desc()->Get_Single_Texture(0, 0);
    std::string name = t->Get_Texture_Name().Peek_Buffer();
    for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    const bool is_globe = name.find("plt_dn") != std::string::npos;
    t->Release_Ref();
    sub->Release_Ref();
    return is_globe ? mappers[0] : mappers[1];
  };
  LinearOffsetTextureMapperClass* day_night = globe_offset();
  LinearOffsetTextureMapperClass* other = day_night == mappers[0] ? mappers[1] : mappers[0];

  // The phase goes straight into the x offset; y stays at 0 and the ring's mapper is not touched.
  Set_Planet_Phase(planet, 0.25f);
  EXPECT_FLOAT_EQ(day_night->Get_Current_Offset().x, 0.25f);
  EXPECT_FLOAT_EQ(day_night->Get_Current_Offset().y, 0.0f);
  EXPECT_FLOAT_EQ(other->Get_Current_Offset().x, 0.0f);
  // It no longer scrolls.
  Matrix4 m;
  // Moves the clock forward and asks for a matrix, as the offset is brought up to date there; the
  // matrix itself is not examined. A mapper that still had its rate of 0.5 would have left 0.25.
  TextureMapperClass::Set_Sync_Time(5000);
  day_night->Calculate_Texture_Matrix(m);
  EXPECT_FLOAT_EQ(day_night->Get_Current_Offset().x, 0.25f);

  // From the light: towards the camera gives 1 (a = 0), away from it 0.5; a quarter turn either way
  // (the turn's sense is read from z).
  struct Case {
    // The planet is at the origin and the camera at x = 10, so the angle is measured from the x
    // axis. The phase is 1 minus the share of a full turn: 90 degrees gives 1 - 0.25 = 0.75, 180
    // gives 0.5, and the opposite quarter counts as 270 and gives 0.25.
    Vector3 light;
    float phase;
  } cases[] = {
      {Vector3(1, 0, 0), 1.0f},
      {Vector3(-1, 0, 0), 0.5f},
      {Vector3(0, 1, 0), 0.75f},
      {Vector3(0, -1, 0), 0.25f},
  };
  planet->Set_Position(Vector3(0, 0, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    Set_Planet_Phase_From_Light(planet, c.light, Vector3(10, 0, 0));
    EXPECT_NEAR(day_night->Get_Current_Offset().x, c.phase, 1e-3f);
  }
  // Null objects and names without the prefix are left alone.
  Set_Planet_Phase(nullptr, 0.1f);
  Set_Planet_Phase_From_Light(nullptr, Vector3(0, 0, 1), Vector3(0, 0, 10));
  // The model was created under a matching name, but the scene goes by the name the object has
  // when it is added, so after this it is not a planet.
  planet->Set_Name("planet01");
  auto* scene = new ZLTSceneClass;
  scene->Add_Render_Object(planet);
  EXPECT_FALSE(scene->Peek_Planets().Contains(planet));
  scene->Release_Ref();
  planet->Release_Ref();
}

TEST_F(SpaceScene, CloudColourKeysEndBlack) {
  parttest::Clock(0, 0);
  // Builds emitters that differ only in their colour track. The name set at the end puts them on
  // the scene's cloud list, which is how Set_Cloud_Color reaches them.
  auto make = [](ParticleVectorTrack colors) {
    auto* emitter = new ParticleEmitterClass(
        10.0f, 1, nullptr, Vector3(0, 0, 1), nullptr, 0.0f, 0.0f, std::move(colors), parttest::Scalar(1.0f),
        parttest::Scalar(0.25f), parttest::Scalar(0.0f), 0.0f, parttest::Scalar(0.0f), parttest::Scalar(0.0f),
        Vector3(0, 0, 0), 5.0f, nullptr, ShaderClass::Preset_Additive, 0, 0, 0, Q3DLinePropertiesStruct{});
    emitter->Set_Name("clouds_low");
    return emitter;
  };
  // Three white keys at 0.2, 0.5 and 1.0. Because the last one is white too, finding black there
  // later proves that it was written and not merely left alone.
  ParticleEmitterClass* keyed =
      make(parttest::Colors(Vector3(1, 1, 1), Vector3(0, 0, 0), {0.2f, 0.5f, 1.0f},
                            {Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(1, 1, 1)}));
  // Has a start colour but no keys, the case in which there is no last key to turn black.
  ParticleEmitterClass* bare = make(parttest::Colors(Vector3(0.5f, 0.5f, 0.5f)));
  auto* scene = new ZLTSceneClass;
  scene->Add_Render_Object(keyed);
  scene->Add_Render_Object(bare);
  // Both emitters must be on the list, otherwise the check that the bare one is unchanged would
  // pass without testing anything.
  ASSERT_EQ(Items(scene->Peek_Clouds()).size(), 2u);
  scene->Set_Cloud_Color(Vector3(0.2f, 0.3f, 0.4f));
  ParticleVectorTrack keys;
  // Reads the track back from the particle buffer, where the colour change takes effect. The same
  // variable is filled again for the bare emitter, so its key count of 0 also shows that the
  // earlier three keys were replaced.
  keyed->Peek_Particle_Buffer()->Get_Color_Keys(keys);
  ASSERT_EQ(keys.Key_Count(), 3u);
  EXPECT_EQ(keys.Values[0], Vector3(0.2f, 0.3f, 0.4f));
  EXPECT_EQ(keys.Values[1], Vector3(0.2f, 0.3f, 0.4f));
  EXPECT_EQ(keys.Values[2], Vector3(0, 0, 0));
  EXPECT_EQ(keys.Start, Vector3(1, 1, 1)) << "the start colour stays";
  bare->Peek_Particle_Buffer()->Get_Color_Keys(keys);
  EXPECT_EQ(keys.Key_Count(), 0u);
  EXPECT_EQ(keys.Start, Vector3(0.5f, 0.5f, 0.5f)) << "nothing written without keys";
  scene->Release_Ref();
  keyed->Release_Ref();
  bare->Release_Ref();
}
