// The projector scene: what a track's flags give it, projectors laid on visible targets only and
// never on their own caster, "-NOPROJECTORS", the manager's lists, the targets' passes, and the
// scene's tear-down.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "Qflib/cmdline.h"
#include "app/Client/world/proj_man.h"
#include "app/Client/world/projscen.h"
#include "engine/core/camera.h"
#include "engine/core/rinfo.h"
#include "engine/device/matpass.h"
#include "engine/math/boxtree_cull.h"
#include "engine/math/grid_cull.h"
#include "platform/kernel/files.h"
#include "rs_fixtures.h"

using rstest::WorldTest;

namespace {

// rs.ini lists 0..4, each showing the box model "SHIP01":
// 0 caster and receiver, 1 the same but stationary, 2 culled only, 3 a simple shadow, 4 no flags.
const char* const TABLE =
    "[0]\nRST_SHADOW_SOURCE=1\nRST_PROJECTION_TARGET=1\n"
    "[1]\nRST_SHADOW_SOURCE=1\nRST_PROJECTION_TARGET=1\nRST_HINT_STATIONARY=1\n"
    "[2]\nRST_USE_CULLING=1\n"
    "[3]\nRST_SHADOW_SOURCE=1\nRST_SIMPLE_SHADOW=1\n"
    "[4]\nRST_SIMPLE_SHADOW=0\n"
    "[0\\STATE0]\nTYPE=object\nOBJECT=SHIP01\nFILE=SHIP01.Q3D\nRS_STARTS_ENABLED=1\n"
    "[1\\STATE0]\nTYPE=object\nOBJECT=SHIP01\nFILE=SHIP01.Q3D\nRS_STARTS_ENABLED=1\n"
    "[2\\STATE0]\nTYPE=object\nOBJECT=SHIP01\nFILE=SHIP01.Q3D\nRS_STARTS_ENABLED=1\n"
    "[3\\STATE0]\nTYPE=object\nOBJECT=SHIP01\nFILE=SHIP01.Q3D\nRS_STARTS_ENABLED=1\n"
    "[4\\STATE0]\nTYPE=object\nOBJECT=SHIP01\nFILE=SHIP01.Q3D\nRS_STARTS_ENABLED=1\n";

// The fixture gives each test the table above, the model and blob picture its states name, and a
// camera. Tests make and release their own scenes, while tracks from Track() are held by the base
// fixture until its TearDown, so a track can still be read after its scene has gone.
class ProjectorScene : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Write_Model("SHIP01", {"HULL"});
    // The blob: an 8 x 8 grey picture, uncompressed, top-left origin.
    std::vector<uint8_t> blob(18, 0);
    // An 18-byte TGA header. Bytes 12 and 14 are the low bytes of width and height, so the zero
    // high bytes are right for sizes below 256. The 24 bits a pixel must agree with the 8 * 8 * 3
    // picture bytes appended below.
    blob[2] = 2;
    blob[12] = blob[14] = 8;
    blob[16] = 24;
    blob[17] = 0x20;
    blob.insert(blob.end(), 8 * 8 * 3, 0x40);
    Folder.Write_Bytes(ProjectorManagerClass::SHADOW_BLOB_TEXTURE, blob);
    Load_Table(TABLE);
    Camera = new CameraClass;
    // The eye is on +Z looking down at the origin, so objects near the origin are in view and
    // anything above z = 60 lies behind the camera.
    Look_From(Vector3(0, 0, 60));
  }
  void TearDown() override {
    Camera->Release_Ref();
    // The parsed command line is global, so a switch set by one test has to go before the next
    // test makes its scene.
    Free_Command_Line();
    WorldTest::TearDown();
  }
  void Look_From(const Vector3& eye) {
    Matrix3x4 m;
    m.Camera_Look_At(eye, Vector3(0, 0, 0), 0.0f);
    Camera->Set_Transform(m);
  }
  // A scene set up as the space scene sets up its base.
  static ProjectorSceneClass* Make_Scene() {
    // The scene is returned with its first reference, which the caller gives back with
    // Release_Ref.
    auto* scene = new ProjectorSceneClass;
    scene->Enable_Projectors();
    scene->Enable_Static_Culling();
    scene->Enable_Dynamic_Culling(Vector3(-1000, -1000, -1000), Vector3(1000, 1000, 1000), 100.0f);
    return scene;
  }
  // An unchecked downcast from the type the track stores. A null source stays null, so the result
  // may be compared with nullptr, but it must be checked before it is used on a track whose flags
  // ask for no shadow.
  static ShadowSourceClass* Source_Of(RenderStateTrackClass* track) {
    return static_cast<ShadowSourceClass*>(track->Peek_Shadow_Source());
  }
  static ProjectionTargetClass* Target_Of(RenderStateTrackClass* track) {
    return static_cast<ProjectionTargetClass*>(track->Peek_Projection_Target());
  }
  CameraClass* Camera = nullptr;
};

}  // namespace

// Adds one track per table list to a fully enabled scene and compares what the scene attached with
// the list's flags. The stationary flag alone moves a caster from the dynamic to the static side,
// both for its cull object and for its projector.
TEST_F(ProjectorScene, TrackFlagsDecideCullObjectShadowAndTarget) {
  ProjectorSceneClass* scene = Make_Scene();
  ProjectorManagerClass* manager = scene->Peek_Projector_Manager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(scene->Get_Scene_ID(), 0x10002);
  EXPECT_TRUE(manager->StaticProjectionEnabled);
  EXPECT_TRUE(manager->DynamicProjectionEnabled);
  struct Case {
    int list;
    bool shadow, target, stationary;
    // Null means that the list asks for no culling, shadow or target, so the track must end up in
    // no culling system.
    CullSystemClass* system;
  } cases[] = {
      {0, true, true, false, scene->Peek_Dynamic_Culling_System()},
      {1, true, true, true, scene->Peek_Static_Culling_System()},
      {2, false, false, false, scene->Peek_Dynamic_Culling_System()},
      {3, true, false, false, scene->Peek_Dynamic_Culling_System()},
      {4, false, false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    RenderStateTrackClass* track = Track(c.list);
    scene->Add_Render_Object(track);
    EXPECT_EQ(track->Peek_Shadow_Source() != nullptr, c.shadow);
    EXPECT_EQ(track->Peek_Projection_Target() != nullptr, c.target);
    if (c.system != nullptr) {
      ASSERT_NE(track->Peek_Culling_Object(), nullptr);
      EXPECT_EQ(track->Peek_Culling_Object()->Get_Culling_System(), c.system);
    } else {
      // Either outcome is accepted: no cull object at all, or one that was never put into a
      // system.
      EXPECT_TRUE(track->Peek_Culling_Object() == nullptr || track->Peek_Culling_Object()->Get_Culling_System() == nullptr);
    }
    if (c.target) {
      // The cull object has to lead back to the track's own target, since culling deals in cull
      // objects while projectors are laid on targets.
      EXPECT_EQ(Peek_Projection_Target_Of(track->Peek_Culling_Object()), Target_Of(track));
    }
    if (c.shadow) {
      TexProjectClass* projector = Source_Of(track)->Peek_Projection();
      // For list 1 "own" is the static list; for lists 0 and 3 it is the dynamic one. Checking the
      // other list as well catches a projector registered twice.
      const MultiLinkListClass& own = c.stationary ? manager->Peek_Static_Projector_List() : manager->Peek_Dynamic_Projector_List();
      const MultiLinkListClass& other = c.stationary ? manager->Peek_Dynamic_Projector_List() : manager->Peek_Static_Projector_List();
      EXPECT_TRUE(own.Is_In_List(projector));
      EXPECT_FALSE(other.Is_In_List(projector));
      EXPECT_FLOAT_EQ(projector->Get_Intensity(), 0.75f);
      EXPECT_TRUE(projector->Get_Flag(ProjectorManagerClass::FLAG_SHADOW));
      // Removing the track takes its projector and cull object out.
      scene->Remove_Render_Object(track);
      // The projector and the cull object are read after the removal, so both must outlive their
      // registration; the track goes on holding them.
      EXPECT_FALSE(own.Is_In_List(projector));
      EXPECT_EQ(projector->Get_Culling_System(), nullptr);
      EXPECT_EQ(track->Peek_Culling_Object()->Get_Culling_System(), nullptr);
    }
  }
  scene->Release_Ref();
}

// Enabling may come after the tracks. Each step then has to go over the objects already in the
// scene and give them what Add_Render_Object would have given them, again by their flags: list 0
// gets a shadow and a target, list 2 only culling.
TEST_F(ProjectorScene, TracksAddedEarlierAreSetUpWhenProjectorsComeOn) {
  auto* scene = new ProjectorSceneClass;
  RenderStateTrackClass* caster = Track(0);
  RenderStateTrackClass* plain = Track(2);
  scene->Add_Render_Object(caster);
  scene->Add_Render_Object(plain);
  EXPECT_EQ(caster->Peek_Shadow_Source(), nullptr);
  scene->Enable_Projectors();
  scene->Enable_Static_Culling();
  scene->Enable_Dynamic_Culling(Vector3(-10, -10, -10), Vector3(10, 10, 10), 1.0f);
  ASSERT_NE(caster->Peek_Shadow_Source(), nullptr);
  EXPECT_NE(caster->Peek_Projection_Target(), nullptr);
  EXPECT_EQ(caster->Peek_Culling_Object()->Get_Culling_System(), scene->Peek_Dynamic_Culling_System());
  EXPECT_EQ(plain->Peek_Culling_Object()->Get_Culling_System(), scene->Peek_Dynamic_Culling_System());
  EXPECT_EQ(plain->Peek_Shadow_Source(), nullptr);
  // A second enabling changes nothing.
  ProjectorManagerClass* manager = scene->Peek_Projector_Manager();
  // The same manager must stay, because the caster's projector is already registered in its lists.
  scene->Enable_Projectors();
  EXPECT_EQ(scene->Peek_Projector_Manager(), manager);
  scene->Release_Ref();
}

TEST_F(ProjectorScene, NoProjectorsSwitchStillCulls) {
  // Parsed before Make_Scene, since Enable_Projectors is called in there. The lower-case spelling
  // also shows that the switch is matched without regard to case.
  Parse_Command_Line("game.exe -noprojectors", nullptr);
  ProjectorSceneClass* scene = Make_Scene();
  EXPECT_EQ(scene->Peek_Projector_Manager(), nullptr);
  EXPECT_EQ(scene->Peek_Default_Shadow_Def(), nullptr);
  RenderStateTrackClass* a = Track(0);
  RenderStateTrackClass* b = Track(1);
  scene->Add_Render_Object(a);
  scene->Add_Render_Object(b);
  // List 0 asks for a shadow and a target, yet gets neither without a manager. Culling does not
  // depend on the manager, so both tracks still land in the system their stationary flag picks.
  EXPECT_EQ(a->Peek_Shadow_Source(), nullptr);
  EXPECT_EQ(a->Peek_Projection_Target(), nullptr);
  EXPECT_EQ(a->Peek_Culling_Object()->Get_Culling_System(), scene->Peek_Dynamic_Culling_System());
  EXPECT_EQ(b->Peek_Culling_Object()->Get_Culling_System(), scene->Peek_Static_Culling_System());
  scene->Update_Projectors(Camera);  // nothing to do, nothing to crash
  scene->Release_Ref();
  EXPECT_EQ(a->Peek_Culling_Object()->Get_Culling_System(), nullptr);
}

// Two overlapping casters shadow each other but not themselves; a target out of view and a faded
// projector get nothing; each projector is set up at most once a frame.
TEST_F(ProjectorScene, ProjectorsReachVisibleTargetsButNeverTheirCaster) {
  ProjectorSceneClass* scene = Make_Scene();
  ProjectorManagerClass* manager = scene->Peek_Projector_Manager();
  // The light falls straight down, so a caster's shadow reaches what lies below it along Z.
  manager->Set_Shadow_Direction(Vector3(0, 0, -1));
  RenderStateTrackClass* upper = Track(0);
  RenderStateTrackClass* lower = Track(0);
  RenderStateTrackClass* ground = Track(1);
  RenderStateTrackClass* far_away = Track(0);
  for (RenderStateTrackClass* t : {upper, lower, ground, far_away}) scene->Add_Render_Object(t);
  // The upper and lower boxes are only half a unit apart on each axis and overlap, so each lies in
  // the other's shadow volume. The ground is below both.
  upper->Set_Position(Vector3(0, 0, 0.5f));
  lower->Set_Position(Vector3(0.5f, 0, 0));
  ground->Set_Position(Vector3(0, 0, -2));
  far_away->Set_Position(Vector3(0, 0, 300));  // behind the camera
  scene->Update_Projectors(Camera);
  // Needs a receiver with a target and a caster with a source; lists 0 and 1 give both, so any two
  // of these tracks can be passed.
  auto holds = [](RenderStateTrackClass* receiver, RenderStateTrackClass* caster) {
    return Target_Of(receiver)->Peek_Projectors().Is_In_List(Source_Of(caster)->Peek_Projection());
  };
  EXPECT_TRUE(holds(lower, upper));
  EXPECT_TRUE(holds(upper, lower));
  EXPECT_TRUE(holds(ground, upper));
  for (RenderStateTrackClass* t : {upper, lower, ground, far_away}) EXPECT_FALSE(holds(t, t));
  EXPECT_FALSE(holds(far_away, upper));
  EXPECT_TRUE(Target_Of(far_away)->Peek_Projectors().Is_Empty()) << "out of view";
  const int setups = manager->Get_Setup_Count();
  // The upper and lower projectors each reach a visible target, which makes two. The ground casts
  // too, and may or may not add a third.
  EXPECT_GE(setups, 2);
  EXPECT_LE(setups, 3) << "at most once a frame per projector; the far one reaches no visible target";

  // Drawing pushes the passes and forgets the projectors; a faded projector is skipped next frame.
  for (RenderStateTrackClass* t : {upper, lower, ground, far_away}) {
    RenderContextClass context(*Camera);
    // Post_Render empties the target's list, so what the lists hold after the next update comes
    // from that frame alone.
    Target_Of(t)->Post_Render(context);
  }
  // Only the upper projector is faded. The lower one keeps its intensity, which shows that the
  // skipping is done per projector and not for the whole frame.
  Source_Of(upper)->Peek_Projection()->Set_Intensity(0.0f, true);
  scene->Update_Projectors(Camera);
  EXPECT_FALSE(holds(lower, upper));
  EXPECT_FALSE(holds(ground, upper));
  EXPECT_TRUE(holds(upper, lower));
  scene->Release_Ref();
}

TEST_F(ProjectorScene, ManagerListsRefuseDuplicatesAndStrangers) {
  ReportCapture reports;
  ProjectorManagerClass manager;
  auto* projector = new TexProjectClass;
  manager.Add_Static_Projector(projector);
  EXPECT_EQ(projector->Num_Refs(), 3);  // ours, the list's, the tree's
  manager.Add_Static_Projector(projector);
  EXPECT_TRUE(reports.Contains("!StaticProjectorList.Is_In_List(newprojector)"));
  // A refused duplicate must not take a reference, or the projector would never be freed after its
  // single removal.
  EXPECT_EQ(projector->Num_Refs(), 3);
  // The first report contains the text "newprojector" itself, so without this clearing the null
  // check further down would pass on the old report.
  reports.Clear();
  // The projector sits in the static system, so removal through the dynamic side is reported and
  // leaves the static list as it was.
  manager.Remove_Dynamic_Projector(projector);
  EXPECT_TRUE(reports.Contains("projector->Get_Culling_System() == DynamicProjectorCullingSystem"));
  EXPECT_TRUE(manager.Peek_Static_Projector_List().Is_In_List(projector));
  manager.Add_Dynamic_Projector(nullptr);
  EXPECT_TRUE(reports.Contains("newprojector"));
  manager.Remove_All_Projectors();
  // The list and the tree have both let go, from 3 references to 1, and the last one is released
  // by the test.
  EXPECT_EQ(projector->Num_Refs(), 1);
  EXPECT_EQ(projector->Get_Culling_System(), nullptr);
  projector->Release_Ref();
}

// The context takes at most 31 passes. With 33 projectors 31 are pushed and 2 only counted as
// rejected, and Post_Render must undo exactly that split, or the counts would be wrong for the
// next object drawn.
TEST_F(ProjectorScene, TargetsPushOnePassPerProjectorAndOnlyCountBeyondTheStack) {
  ProjectorSceneClass* scene = Make_Scene();
  RenderStateTrackClass* track = Track(0);
  scene->Add_Render_Object(track);
  ProjectionTargetClass* target = Target_Of(track);
  struct Case {
    int projectors;
    int drawn;
  } cases[] = {{3, 3}, {31, 31}, {33, 31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.projectors);
    std::vector<TexProjectClass*> made;
    for (int i = 0; i < c.projectors; ++i) {
      made.push_back(new TexProjectClass);
      EXPECT_TRUE(target->Add_Projector(made.back()));
    }
    // The refused second adding takes no reference either: the two counted next are the test's and
    // the target's.
    EXPECT_FALSE(target->Add_Projector(made.front())) << "once a frame";
    EXPECT_EQ(made.front()->Num_Refs(), 2);
    RenderContextClass context(*Camera);
    target->Pre_Render(context);
    EXPECT_EQ(context.Material_Pass_Count(), c.drawn);
    EXPECT_EQ(context.Rejected_Pass_Count(), c.projectors - c.drawn);
    // The first projector added has the first pass, so passes follow the order of adding.
    EXPECT_EQ(context.Peek_Material_Pass(0), made.front()->Peek_Material_Pass());
    target->Post_Render(context);
    EXPECT_EQ(context.Material_Pass_Count(), 0);
    EXPECT_EQ(context.Rejected_Pass_Count(), 0);
    EXPECT_TRUE(target->Peek_Projectors().Is_Empty());
    for (TexProjectClass* p : made) {
      EXPECT_EQ(p->Num_Refs(), 1);
      p->Release_Ref();
    }
  }
  scene->Release_Ref();
}

// A track that shows nothing, and no "shadow.tga" for a simple shadow: reports, no shadow laid
// anywhere, no crash.
TEST_F(ProjectorScene, BadInputGivesReportsAndNoShadow) {
  ReportCapture reports;
  std::filesystem::remove(Folder.File(ProjectorManagerClass::SHADOW_BLOB_TEXTURE));
  // The folder listing may be cached, so it is dropped for the removed picture to be really
  // missed.
  plat::Forget_Folder_Cache();
  Load_Table(std::string(TABLE) +
             "[5]\nRST_SHADOW_SOURCE=1\nRST_PROJECTION_TARGET=1\nRST_SIMPLE_SHADOW=1\n"
             "[5\\STATE0]\nTYPE=message\nMESSAGE=5\n");
  ProjectorSceneClass* scene = Make_Scene();
  ProjectorManagerClass* manager = scene->Peek_Projector_Manager();
  manager->Set_Shadow_Direction(Vector3(0, 0, -1));
  RenderStateTrackClass* empty = Track(5);
  ASSERT_EQ(empty->Peek_Wrapped_Object(), nullptr);
  RenderStateTrackClass* blob = Track(3);
  RenderStateTrackClass* ground = Track(1);
  for (RenderStateTrackClass* t : {empty, blob, ground}) scene->Add_Render_Object(t);
  // A source is made from the flags alone, even though the track shows no object to cast a shadow.
  ASSERT_NE(Source_Of(empty), nullptr);
  empty->Set_Position(Vector3(1, 2, 3));
  blob->Set_Position(Vector3(0, 0, 1));
  ground->Set_Position(Vector3(0, 0, -2));
  EXPECT_EQ(Source_Of(empty)->Peek_Render_Object(), nullptr);
  EXPECT_TRUE(reports.Contains("ShadowBlobTexture != NULL"));
  EXPECT_EQ(manager->Peek_Shadow_Blob_Texture(), nullptr);
  EXPECT_FALSE(Source_Of(blob)->Peek_Projection()->Has_Picture());
  scene->Update_Projectors(Camera);
  EXPECT_TRUE(Target_Of(ground)->Peek_Projectors().Is_Empty()) << "no picture, no shadow";
  EXPECT_TRUE(Target_Of(empty)->Peek_Projectors().Is_Empty());
  // The ground casts as well, but no other target lies below it, so its projector is not set up
  // either.
  EXPECT_EQ(manager->Get_Setup_Count(), 0);
  // Called directly because the update above passes this projector by; it has to cope with having
  // no object.
  Source_Of(empty)->Peek_Projection()->Pre_Render_Update(Camera->Get_Transform());
  scene->Release_Ref();
}

TEST_F(ProjectorScene, TearDownReleasesEachObjectOnceWhileTheSystemsExist) {
  // Never set up: the objects go, nothing else.
  {
    auto* scene = new ProjectorSceneClass;
    RenderStateTrackClass* kept = Track(0);
    const int before = kept->Num_Refs();
    scene->Add_Render_Object(kept);
    EXPECT_GT(kept->Num_Refs(), before);
    scene->Release_Ref();
    EXPECT_EQ(kept->Num_Refs(), 1);
    EXPECT_EQ(kept->Peek_Scene(), nullptr);
  }
  // A deriving class's removal is not called during the tear-down; the culling systems still
  // exist when the objects leave them.
  struct Derived : ProjectorSceneClass {
    void Remove_Render_Object(RenderObjClass* obj) override {
      // The counter lives outside the scene, so it can still be read once the scene is destroyed.
      ++*Calls;
      ProjectorSceneClass::Remove_Render_Object(obj);
    }
    int* Calls = nullptr;
  };
  int calls = 0;
  auto* derived = new Derived;
  derived->Calls = &calls;
  derived->Enable_Projectors();
  derived->Enable_Static_Culling();
  derived->Enable_Dynamic_Culling(Vector3(-1, -1, -1), Vector3(1, 1, 1), 1.0f);
  RenderStateTrackClass* kept = Track(1);
  derived->Add_Render_Object(kept);
  struct Watched : RenderStateTrackClass {
    using RenderStateTrackClass::RenderStateTrackClass;
    ~Watched() override { *Gone = true; }
    bool* Gone = nullptr;
  };
  bool gone = false;
  // Made without Track(), so the fixture holds no reference. After the Release_Ref below the scene
  // owns it alone, and its destructor runs during the tear-down, with its cull object still to
  // leave the dynamic system.
  auto* only_scene = new Watched(Table->Get(2));
  only_scene->Gone = &gone;
  derived->Add_Render_Object(only_scene);
  only_scene->Release_Ref();
  EXPECT_FALSE(gone);
  TexProjectClass* projector = Source_Of(kept)->Peek_Projection();
  derived->Release_Ref();
  EXPECT_TRUE(gone) << "referenced only by the scene";
  // By the time the base destructor lets the objects go, the Derived part is already destroyed, so
  // a virtual call no longer reaches the override.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(kept->Num_Refs(), 1);
  EXPECT_EQ(kept->Peek_Culling_Object()->Get_Culling_System(), nullptr);
  EXPECT_EQ(projector->Get_Culling_System(), nullptr);

  // The deleting form with bit 0 clear keeps the memory; with bit 0 set it gives it back.
  alignas(ProjectorSceneClass) unsigned char storage[sizeof(ProjectorSceneClass)];
  auto* placed = new (storage) ProjectorSceneClass;
  placed->Enable_Static_Culling();
  // The object lies in a local buffer that must not be given to the heap, so only the destructor
  // may run, and the returned address is still the buffer's.
  EXPECT_EQ(placed->Destroy(0), placed);
  auto* heap = new ProjectorSceneClass;
  heap->Enable_Projectors();
  // This frees the scene whatever its reference count, so no Release_Ref may follow.
  heap->Destroy(1);
}
