// The avatar figure built from the generated sample set: its tree and attachments, missing and
// out-of-range parts, morphs on bones and meshes, and the appearance setters.

#include "app/Client/figures/avatar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/Client/figures/avatar_assets.h"
#include "app/Client/figures/avatar_figures.h"
#include "app/Client/figures/charview_figure.h"
#include "app/Client/figures/client_assetmgr.h"
#include "app/Client/figures/client_mesh_hooks.h"
#include "app/Client/figures/env_map_manager.h"
#include "avatar_test_util.h"
#include "engine/core/nullobj.h"
#include "engine/core/qf3d.h"
#include "engine/core/scene.h"
#include "engine/device/mapper.h"
#include "engine/device/texture.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/meshmatdesc.h"
#include "engine/mesh/vertmat.h"
#include "engine/models/hmorph.h"

namespace {

using avatartest::SampleWorld;

// A figure held by one reference for the test's life.
struct Figure {
  explicit Figure(AvatarClass* a) : Avatar(a) {}
  ~Figure() {
    if (Avatar) Avatar->Release_Ref();
  }
  AvatarClass* operator->() const { return Avatar; }
  AvatarClass* Avatar;
};

// The sub-object (reference released) of the name, or null.
RenderObjClass* Find(RenderObjClass* model, const char* name) {
  if (model == nullptr) return nullptr;
  RenderObjClass* sub = model->Get_Sub_Object_By_Name(name);
  if (sub) sub->Release_Ref();
  return sub;
}

int Bone_Of(RenderObjClass* model, RenderObjClass* sub) { return model->Get_Sub_Object_Bone(sub); }

Vector3 Diffuse(RenderObjClass* mesh, int material) {
  MaterialInfoClass* info = mesh->Get_Material_Info();
  Vector3 c = info->Peek_Vertex_Material(material)->Get_Diffuse();
  info->Release_Ref();
  return c;
}

void Expect_Color(const Vector3& a, const Vector3& b) {
  EXPECT_FLOAT_EQ(a.x, b.x);
  EXPECT_FLOAT_EQ(a.y, b.y);
  EXPECT_FLOAT_EQ(a.z, b.z);
}

class Avatar : public SampleWorld {};

TEST_F(Avatar, PlayerFigureHasItsBodyHeadAttachmentsAndHelpersOnTheirBones) {
  // male terran explorer: hair 02, no beard, goggles 01, no ears (avatardef.ini of the sample set)
  AvatarDescClass desc = Player(0, 0, 2);
  desc.beard_num = 1;
  Figure a(new AvatarClass(desc, true, true, nullptr));
  RenderObjClass* body = a->Peek_Body();
  ASSERT_NE(body, nullptr);
  EXPECT_STREQ(a->Get_Name(), body->Get_Name());
  EXPECT_EQ(std::string(body->Get_Name()), "AMTBODY02" + std::string(desc.pants_type == 0 ? "00" : desc.pants_type == 1 ? "01" : "02"));
  EXPECT_EQ(a->Get_Num_Sub_Objects(), 1);

  RenderObjClass* head = a->Peek_Head();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(Bone_Of(body, head), body->Get_Bone_Index("K_HEAD"));
  ASSERT_NE(a->Peek_Collision(), nullptr);
  EXPECT_EQ(Bone_Of(body, a->Peek_Collision()), body->Get_Bone_Index("skel_reference"));
  EXPECT_EQ(a->Peek_Shadow(), nullptr);
  a->Show_Shadow(true);
  ASSERT_NE(a->Peek_Shadow(), nullptr);
  EXPECT_EQ(Bone_Of(body, a->Peek_Shadow()), body->Get_Bone_Index("skel_reference"));
  a->Show_Shadow(false);
  EXPECT_EQ(a->Peek_Shadow(), nullptr);

  // Hair, goggles and beard are merged into the shown head on the bones they have in their own
  // models; the head keeps its own meshes; no ears.
  for (const char* part : {"HAIR0", "GOGGLE0", "BEARD0", "HEAD0", "HEAD1", "LEYE010", "REYE010"}) {
    EXPECT_NE(Find(head, part), nullptr) << part;
  }
  EXPECT_EQ(Find(head, "EAR0"), nullptr);
  EXPECT_EQ(a->Peek_Attachment_Source(AvatarClass::ATTACH_EAR), nullptr);
  RenderObjClass* goggles = a->Peek_Attachment_Source(AvatarClass::ATTACH_GOGGLE);
  ASSERT_NE(goggles, nullptr);
  EXPECT_EQ(Bone_Of(head, Find(head, "GOGGLE0")), Bone_Of(goggles, Find(goggles, "GOGGLE0")));
  EXPECT_EQ(Bone_Of(head, Find(head, "BEARD0")), head->Get_Bone_Index("JAW"));
  // The shown head is a copy: its meshes are not the source's.
  EXPECT_NE(Find(head, "HAIR0"), Find(a->Peek_Head_Source(), "HAIR0"));

  ASSERT_NE(a->Peek_Head_Anim(), nullptr);
  EXPECT_EQ(a->Peek_Head_Anim()->Get_Num_Channels(), 3);
  EXPECT_NEAR(a->Get_Head_Height(false), 5.3f, 1e-4f);
  EXPECT_NEAR(a->Get_Head_Height(true), 6.3f, 1e-4f);
  EXPECT_TRUE(a->Is_Built());
  // A complete description builds without a single report (the first idle animation included).
  EXPECT_EQ(Reports.Count(), 0u) << (Reports.Count() ? ReportCapture::Texts()[0] : "");

  // Releasing the sources takes the merged meshes out of the head source; the figure stays.
  a->Release_Morph_Sources();
  EXPECT_EQ(a->Peek_Head_Source(), nullptr);
  EXPECT_EQ(a->Peek_Body_Source(), nullptr);
  EXPECT_NE(Find(a->Peek_Head(), "HAIR0"), nullptr);
  Reports.Clear();
  a->Set_Hair(1, true);
  EXPECT_TRUE(Reports.Has("!HeadSource"));
  EXPECT_EQ(a->Desc.hair_num, 1);
  EXPECT_EQ(a->Peek_Head(), head);
}

TEST_F(Avatar, MorphSourcesGoUnlessAPlayerFigureKeepsThem) {
  AvatarDescClass desc = Player(1, 1, 0);
  Figure kept(new AvatarClass(desc, true, true, nullptr));
  EXPECT_TRUE(kept->Has_Morph_Sources());
  EXPECT_NE(kept->Peek_Body_Source(), nullptr);
  Figure dropped(new AvatarClass(desc, true, false, nullptr));
  EXPECT_FALSE(dropped->Has_Morph_Sources());
  EXPECT_EQ(dropped->Peek_Head_Source(), nullptr);
  // A figure made without building builds later and drops its sources then.
  Figure later(new AvatarClass(desc, false, true, nullptr));
  EXPECT_FALSE(later->Is_Built());
  EXPECT_EQ(later->Peek_Body(), nullptr);
  EXPECT_EQ(later->Get_LOD_Count(), 1);
  later->Build();
  EXPECT_TRUE(later->Is_Built());
  EXPECT_NE(later->Peek_Head(), nullptr);
  EXPECT_FALSE(later->Has_Morph_Sources());
}

TEST_F(Avatar, UniqueWeaponHangsByGenderAlsoAfterABodyChange) {
  // The sample set has no weapons: file the collision box under the weapon names.
  for (const char* name : {"AMTWEAPLEG01", "AFTWEAPARM01", "AMTWEAPHIP02", "AFTWEAPHIP02", "aWEAPBAK03"}) {
    RenderObjClass* stand_in = Assets->Create_Render_Obj("avcollision");
    ASSERT_NE(stand_in, nullptr);
    Assets->Add_Prototype(new CachedPrototypeClass(stand_in, name));
    stand_in->Release_Ref();
  }
  struct Case {
    int gender;
    const char* unique_bone;
  };
  for (const Case& c : {Case{0, "WEAPON01"}, Case{1, "WEAPON04"}}) {
    AvatarDescClass desc = Player(c.gender, 0, 0);
    desc.weapon_unique_num = 1;
    desc.weapon_hip_num = 2;
    desc.weapon_back_num = 3;
    Figure a(new AvatarClass(desc, true, true, nullptr));
    for (int round = 0; round < 2; ++round) {
      RenderObjClass* body = a->Peek_Body();
      ASSERT_NE(body, nullptr);
      const int bones[3] = {body->Get_Bone_Index(c.unique_bone), body->Get_Bone_Index("WEAPON02"), body->Get_Bone_Index("WEAPON03")};
      for (int type = 0; type < AvatarClass::WEAPON_COUNT; ++type) {
        ASSERT_NE(a->Peek_Weapon(type), nullptr) << c.gender << " " << type;
        EXPECT_NE(bones[type], 0);
        EXPECT_EQ(Bone_Of(body, a->Peek_Weapon(type)), bones[type]) << c.gender << " " << type << " round " << round;
      }
      EXPECT_EQ(Bone_Of(body, a->Peek_Head()), body->Get_Bone_Index("K_HEAD"));
      a->Build_Body(1, 2, true);  // every part moves over to the new body
    }
    EXPECT_EQ(a->Desc.body_type, 1);
    // In a scene, a new body is in it with the figure; leaving the scene takes it along.
    SceneClass* scene = new SceneClass;
    scene->Add_Render_Object(a.Avatar);
    a->Build_Body(0, 0, false);
    EXPECT_EQ(a->Peek_Body()->Peek_Scene(), scene);
    RenderObjClass* body = a->Peek_Body();
    scene->Remove_Render_Object(a.Avatar);
    EXPECT_EQ(body->Peek_Scene(), nullptr);
    scene->Release_Ref();
    a->Build_Body(1, 2, false);
    EXPECT_STREQ(a->Peek_Body()->Get_Name(), c.gender == 0 ? "AMTBODY0102" : "AFTBODY0102");
  }
  // A weapon the set does not hold is only a note, and the slot stays empty.
  AvatarDescClass desc = Player(0, 1, 0);
  desc.weapon_hip_num = 7;
  Reports.Clear();
  Figure a(new AvatarClass(desc, true, true, nullptr));
  EXPECT_EQ(a->Peek_Weapon(AvatarClass::WEAPON_HIP), nullptr);
  EXPECT_TRUE(Reports.Contains("Avatar asset file does not exists AMOWEAPHIP07"));
  EXPECT_NE(a->Peek_Body(), nullptr);
}

TEST_F(Avatar, BadDescriptionsGiveAReportAndAFigureWithoutTheMissingPiece) {
  struct Case {
    const char* what;
    int gender, race, body, head;
    const char* report;
    bool has_body, has_head;
  };
  const Case cases[] = {
      {"gender out of range", 2, 0, 0, 0, "No body for gender 2 and race 0", false, false},
      {"negative race", 0, -1, 0, 0, "No body for gender 0 and race -1", false, false},
      {"body number not in the set", 0, 0, 42, 0, "Error loading up the body asset AMTBODY4200", false, false},
      {"negative body number", 1, 2, -3, 0, "Error loading up the body asset AFKBODY-300", false, false},
      {"head number not in the set", 1, 2, 0, 9, "Error loading up the head asset AFKHEAD09", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AvatarDescClass desc = Player(0, 0, 0);
    desc.gender = c.gender;
    desc.race = c.race;
    desc.body_type = int8_t(c.body);
    desc.head_type = int8_t(c.head);
    Reports.Clear();
    Figure a(new AvatarClass(desc, true, true, nullptr));
    EXPECT_TRUE(Reports.Contains(c.report));
    EXPECT_EQ(a->Peek_Body() != nullptr, c.has_body);
    EXPECT_EQ(a->Peek_Head() != nullptr, c.has_head);
    EXPECT_TRUE(a->Is_Built());
    // Everything that needs the missing pieces is refused quietly or with a report, never a crash.
    a->Set_Hair(1, true);
    a->Set_Eye_Color(Vector3(1, 0, 0));
    a->Set_Head_Texture(1);
    a->Set_Tattoo_Offset(Vector3(0.1f, 0.1f, 2.0f));
    a->Update_Body_Morph(false, 3);
    a->Update_Head_Morph(false, 3);
    a->Show_Shadow(true);
    a->Set_LOD_Level(3);
    a->Set_Transform(Matrix3x4::Identity);
    EXPECT_EQ(a->Is_Hidden(), false);
  }
  // A gender without a head skeleton: no face animation, reported.
  AvatarDescClass desc = Player(0, 0, 0);
  desc.gender = 7;
  Reports.Clear();
  Figure a(new AvatarClass(desc, true, true, nullptr));
  EXPECT_EQ(a->Peek_Head_Anim(), nullptr);
  EXPECT_TRUE(Reports.Contains("Missing required Anim files for Avatar head"));
}

TEST_F(Avatar, NonPlayerFigureUsesTheNumberedPartsAndSkipsThePlayerSteps) {
  AvatarDescClass desc = Player(0, 0, 0);
  desc.avatar_type = AVATAR_TYPE_NAMED;
  desc.body_type = 1;
  desc.head_type = 1;
  desc.hair_num = 1;
  desc.weapon_unique_num = 1;
  desc.eye_color = Vector3(1, 0, 0);
  Figure a(new AvatarClass(desc, true, true, nullptr));
  ASSERT_NE(a->Peek_Body(), nullptr);
  EXPECT_STREQ(a->Peek_Body()->Get_Name(), "ANPCBODY001");
  ASSERT_NE(a->Peek_Head(), nullptr);
  EXPECT_EQ(Find(a->Peek_Head(), "HAIR0"), nullptr);
  EXPECT_EQ(a->Peek_Attachment_Source(AvatarClass::ATTACH_HAIR), nullptr);
  EXPECT_EQ(a->Peek_Weapon(AvatarClass::WEAPON_UNIQUE), nullptr);
  EXPECT_NE(Diffuse(Find(a->Peek_Head(), "LEYE010"), 1).x, 1.0f);
  // Non-player figures never keep their sources.
  EXPECT_FALSE(a->Has_Morph_Sources());
}

TEST_F(Avatar, AvatarSettingIsOnOnlyAroundTheFiguresOwnLoads) {
  for (bool before : {false, true}) {
    QF3D::Enable_Overbright_Modify_On_Load(before);
    Assets->Free_Assets();
    Figure a(new AvatarClass(Player(0, 0, 0), true, true, nullptr));
    EXPECT_EQ(QF3D::Is_Overbright_Modify_On_Load_Enabled(), before);
    // Body meshes were loaded with the setting: their modulating shaders doubled.
    auto* shirt = static_cast<MeshClass*>(Find(a->Peek_Body(), "SHIRT0"));
    ASSERT_NE(shirt, nullptr);
    EXPECT_EQ(shirt->Peek_Model()->Get_Single_Shader(0).Get_Primary_Gradient(), ShaderClass::GRADIENT_MODULATE2X);
    // The collision box is not one of the figure's parts.
    RenderObjClass* box = Find(a->Peek_Collision(), "avcollision");
    if (box == nullptr) box = a->Peek_Collision();
    if (!before && avatar_assets::Is_Mesh(box)) {
      EXPECT_NE(static_cast<MeshClass*>(box)->Peek_Model()->Get_Single_Shader(0).Get_Primary_Gradient(),
                ShaderClass::GRADIENT_MODULATE2X);
    }
  }
}

// ---------------------------------------------------------------- morphs

TEST_F(Avatar, WeightsAreNormalisedChecked_AndKeptWhenTheyCannotBe) {
  Figure a(new AvatarClass(Player(0, 0, 0), true, true, nullptr));
  struct Case {
    const char* what;
    float in[5];
    float stored[5];
    bool asserts;
  };
  const float inf = INFINITY;
  const Case cases[] = {
      {"sum above 1", {0.5f, 0, 0.25f, 0.25f, 0.25f}, {0.4f, 0, 0.2f, 0.2f, 0.2f}, false},
      {"all zero keeps the last", {0, 0, 0, 0, 0}, {0.4f, 0, 0.2f, 0.2f, 0.2f}, false},
      {"out of range still used", {1.5f, 0.5f, 0, 0, 0}, {0.75f, 0.25f, 0, 0, 0}, true},
      {"infinite keeps the last", {inf, 0, 0, 0, 0}, {0.75f, 0.25f, 0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reports.Clear();
    a->Update_Body_Morph(true, 0);
    a->Set_Body_Weights(c.in);
    EXPECT_TRUE(a->Is_Body_Morph_Dirty());
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(a->Desc.body_weight[i], c.stored[i]) << i;
    EXPECT_EQ(Reports.Contains("weights[i]>=0.0f && weights[i]<=1.0f"), c.asserts);
  }
  // Head weights alike.
  const float head[5] = {0, 2, 0, 0, 2};
  a->Set_Head_Weights(head);
  EXPECT_FLOAT_EQ(a->Desc.head_weight[1], 0.5f);
  EXPECT_FLOAT_EQ(a->Desc.head_weight[4], 0.5f);
  EXPECT_TRUE(a->Is_Head_Morph_Dirty());
}

TEST_F(Avatar, MorphBlendClosesAQuarterOfTheGapEveryStep) {
  Figure a(new AvatarClass(Player(0, 0, 0), true, true, nullptr));
  const float target[5] = {0, 1, 0, 0, 0};
  a->Set_Body_Weights(target);
  a->Update_Body_Morph(false, 2);
  EXPECT_FLOAT_EQ(a->Get_Current_Body_Weights()[1], 1.0f * (1.0f - std::pow(0.75f, 2.0f)));
  EXPECT_FLOAT_EQ(a->Get_Current_Body_Weights()[0], std::pow(0.75f, 2.0f));
  EXPECT_TRUE(a->Is_Body_Morph_Dirty());
  // Frame time runs the whole 0.05-second steps it holds and keeps the rest.
  a->Advance_Morphs(0.04f);
  EXPECT_FLOAT_EQ(a->Get_Current_Body_Weights()[1], 0.4375f);
  a->Advance_Morphs(0.07f);  // two steps
  const float w = 1.0f * (1.0f - std::pow(0.75f, 2.0f)) + 0.4375f * std::pow(0.75f, 2.0f);
  EXPECT_NEAR(a->Get_Current_Body_Weights()[1], w, 1e-5f);
  for (int i = 0; i < 60 && a->Is_Body_Morph_Dirty(); ++i) a->Advance_Morphs(0.05f);
  EXPECT_FALSE(a->Is_Body_Morph_Dirty());
  EXPECT_EQ(a->Get_Current_Body_Weights()[1], 1.0f);
  // Without sources nothing blends any more.
  a->Release_Morph_Sources();
  const float plain[5] = {1, 0, 0, 0, 0};
  a->Set_Body_Weights(plain);
  a->Advance_Morphs(1.0f);
  EXPECT_EQ(a->Get_Current_Body_Weights()[1], 1.0f);
}

TEST_F(Avatar, BodyMorphScalesTheSkeletonAndTheClothingMeshes) {
  Figure a(new AvatarClass(Player(0, 0, 0), true, true, nullptr));
  RenderObjClass* body = a->Peek_Body();
  const Vector3 arm_before = body->Get_Bone_Transform("LEFTUPPERARM").Get_Translation();
  const float height_before = a->Get_Head_Height(false);
  auto* source_shirt = static_cast<MeshClass*>(Find(a->Peek_Body_Source(), "SHIRT0"));
  ASSERT_NE(source_shirt, nullptr);

  // All of morph 4 ("tall_skinny" of the male terran morph section).
  const Vector3 s = a->Desc.Get_Body_Morph_Scale(4);
  ASSERT_NE(s.x, 1.0f);
  const float weights[5] = {0, 0, 0, 0, 1};
  a->Set_Body_Weights(weights);
  a->Update_Body_Morph(true, 0);
  EXPECT_FALSE(a->Is_Body_Morph_Dirty());
  // The tree's offsets take (s.z, s.x, s.y): heights by s.y, sideways offsets by s.x.
  EXPECT_NEAR(a->Get_Head_Height(false), height_before * s.y, 1e-4f);
  const Vector3 arm = body->Get_Bone_Transform("LEFTUPPERARM").Get_Translation();
  EXPECT_NEAR(arm.y, arm_before.y * s.x, 1e-4f);
  EXPECT_NEAR(arm.z, arm_before.z * s.y, 1e-4f);
  // The meshes are the source's vertices scaled by (s.y, s.z, s.x); the source is untouched.
  auto* shirt = static_cast<MeshClass*>(Find(body, "SHIRT0"));
  const MeshDataClass* from = source_shirt->Peek_Model();
  const MeshDataClass* to = shirt->Peek_Model();
  ASSERT_NE(from, to);
  ASSERT_EQ(from->Get_Vertex_Count(), to->Get_Vertex_Count());
  for (int v = 0; v < from->Get_Vertex_Count(); v += 7) {
    const Vector3 p = from->Get_Vertex_Array()[v], q = to->Get_Vertex_Array()[v];
    EXPECT_FLOAT_EQ(q.x, p.x * s.y);
    EXPECT_FLOAT_EQ(q.y, p.y * s.z);
    EXPECT_FLOAT_EQ(q.z, p.z * s.x);
  }
  // Back to the plain shape: from the source again, not scaled on top of the last shape.
  const float plain[5] = {1, 0, 0, 0, 0};
  a->Set_Body_Weights(plain);
  a->Update_Body_Morph(true, 0);
  EXPECT_NEAR(a->Get_Head_Height(false), height_before, 1e-4f);
  for (int v = 0; v < from->Get_Vertex_Count(); v += 7) {
    EXPECT_FLOAT_EQ(shirt->Peek_Model()->Get_Vertex_Array()[v].z, from->Get_Vertex_Array()[v].z);
  }
}

// The weights are shares: the body pad's centre, (0.5, 0, 0, 0, 0), keeps the figure its own size,
// and weights that do not add up to 1 scale as their proportions do.
TEST_F(Avatar, MorphWeightsAreSharesOfTheShapes) {
  Figure a(new AvatarClass(Player(0, 0, 0), true, true, nullptr));
  const float height = a->Get_Head_Height(false);
  const Vector3 s = a->Desc.Get_Body_Morph_Scale(4);
  const struct {
    float Weights[5];
    float Height;
  } cases[] = {
      {{0.5f, 0, 0, 0, 0}, height},
      {{0.25f, 0, 0, 0, 0.25f}, height * (1.0f + s.y) / 2.0f},
      {{0, 0, 0, 0, 0.5f}, height * s.y},
  };
  for (const auto& c : cases) {
    a->Set_Body_Weights(c.Weights);
    a->Update_Body_Morph(true, 0);
    EXPECT_NEAR(a->Get_Head_Height(false), c.Height, 1e-4f) << c.Weights[0] << " " << c.Weights[4];
  }
}

TEST_F(Avatar, BadScalesLeaveTheFigureAsItWas) {
  Figure a(new AvatarClass(Player(0, 0, 0), true, true, nullptr));
  const float height = a->Get_Head_Height(false);
  // Stored as (-9, 10, 0, 0, 0): the sum of the scales has negative components.
  const float weights[5] = {-0.9f, 1.0f, 0, 0, 0};
  Reports.Clear();
  a->Set_Body_Weights(weights);
  a->Update_Body_Morph(true, 0);
  EXPECT_TRUE(Reports.Contains("Encountered bad scale values"));
  EXPECT_FLOAT_EQ(a->Get_Head_Height(false), height);
  a->Set_Head_Weights(weights);
  a->Update_Head_Morph(true, 0);
  EXPECT_TRUE(Reports.Contains("Encountered bad head scale values"));
}

TEST_F(Avatar, HeadMorphScalesEveryHeadMeshAndTheHeadTree) {
  Figure a(new AvatarClass(Player(1, 2, 1), true, true, nullptr));
  const Vector3 s = a->Desc.Get_Head_Morph_Scale(2);
  const float weights[5] = {0, 0, 1, 0, 0};
  a->Set_Head_Weights(weights);
  a->Update_Head_Morph(true, 0);
  RenderObjClass* head = a->Peek_Head();
  RenderObjClass* source = a->Peek_Head_Source();
  for (const char* name : {"HEAD0", "HAIR0", "LEYE010"}) {
    SCOPED_TRACE(name);
    auto* from = static_cast<MeshClass*>(Find(source, name));
    auto* to = static_cast<MeshClass*>(Find(head, name));
    ASSERT_TRUE(from && to);
    const Vector3 p = from->Peek_Model()->Get_Vertex_Array()[3], q = to->Peek_Model()->Get_Vertex_Array()[3];
    EXPECT_FLOAT_EQ(q.x, p.x * s.x);
    EXPECT_FLOAT_EQ(q.y, p.y * s.y);
    EXPECT_FLOAT_EQ(q.z, p.z * s.z);
  }
  const Vector3 brow = source->Get_Bone_Transform("BROW").Get_Translation();
  const Vector3 head_bone = source->Get_Bone_Transform("HEAD").Get_Translation();
  const Vector3 shown = head->Get_Bone_Transform("BROW").Get_Translation() - head->Get_Bone_Transform("HEAD").Get_Translation();
  // The shown head hangs on the body, so compare lengths of the offset from HEAD to BROW.
  const Vector3 d = brow - head_bone;
  const Vector3 scaled(d.x * s.x, d.y * s.y, d.z * s.z);
  EXPECT_NEAR(shown.Length(), scaled.Length(), 1e-4f);
}

// ---------------------------------------------------------------- colours and textures

TEST_F(Avatar, HairColourFollowsIntoTheBeardAndTheNextHead) {
  AvatarDescClass desc = Player(0, 1, 0);
  desc.hair_num = 1;
  desc.beard_num = 1;
  Figure a(new AvatarClass(desc, true, true, nullptr));
  RenderObjClass* head = a->Peek_Head();
  const Vector3 red(0.9f, 0.1f, 0.1f);
  a->Set_Hair_Color(red, false);
  Expect_Color(a->Desc.hair_color, red);
  Expect_Color(a->Desc.beard_color, red);
  Expect_Color(Diffuse(Find(a->Peek_Head_Source(), "HAIR0"), 0), red);
  Expect_Color(Diffuse(Find(a->Peek_Head_Source(), "BEARD0"), 0), red);
  // Not rebuilt: the shown head keeps its hair until the next rebuild.
  EXPECT_EQ(a->Peek_Head(), head);
  EXPECT_NE(Diffuse(Find(head, "HAIR0"), 0).y, red.y);
  const Vector3 grey(0.5f, 0.5f, 0.5f);
  a->Set_Beard_Color(grey, true);
  Expect_Color(Diffuse(Find(a->Peek_Head(), "HAIR0"), 0), red);
  Expect_Color(Diffuse(Find(a->Peek_Head(), "BEARD0"), 0), grey);
  // A new hair model merged in takes the stored colour.
  a->Set_Hair(2, true);
  Expect_Color(Diffuse(Find(a->Peek_Head(), "HAIR0"), 0), red);
  EXPECT_EQ(a->Desc.hair_num, 2);
  // Changing the head type merges the attachments again; the beard takes the hair colour.
  a->Set_Head_Type(0);
  Expect_Color(Diffuse(Find(a->Peek_Head(), "BEARD0"), 0), red);
  Expect_Color(a->Desc.beard_color, red);
  // The prototypes the asset manager holds are untouched.
  RenderObjClass* fresh = Assets->Create_Render_Obj("AMOHAIR02");
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(Diffuse(Find(fresh, "HAIR0"), 0).y, red.y);
  fresh->Release_Ref();
}

TEST_F(Avatar, EyeColourGoesOnTheIrisOfBothEyesOfEveryNewHead) {
  Figure a(new AvatarClass(Player(1, 0, 2), true, true, nullptr));
  const Vector3 green(0.1f, 0.8f, 0.2f);
  a->Set_Eye_Color(green);
  for (const char* eye : {"LEYE010", "REYE010"}) Expect_Color(Diffuse(Find(a->Peek_Head(), eye), 1), green);
  EXPECT_NE(Diffuse(Find(a->Peek_Head(), "LEYE010"), 0).y, green.y);
  a->Set_Goggles(0, true);
  Expect_Color(Diffuse(Find(a->Peek_Head(), "REYE010"), 1), green);
}

TEST_F(Avatar, ColourAndMetalSettersStoreOnlyTheirParts) {
  Figure a(new AvatarClass(Player(0, 0, 0), true, true, nullptr));
  const AvatarDescClass before = a->Desc;
  a->Set_Color(5, Vector3(1, 0, 1));
  a->Set_Color(-1, Vector3(1, 0, 1));
  a->Set_Metal(0, 2);
  a->Set_Metal(5, 2);
  Expect_Color(a->Desc.skin_color, before.skin_color);
  Expect_Color(a->Desc.pants_secondary_color, before.pants_secondary_color);
  EXPECT_EQ(a->Desc.shirt_primary_metal, before.shirt_primary_metal);
  EXPECT_EQ(a->Desc.pants_secondary_metal, before.pants_secondary_metal);
  const Vector3 c(0.2f, 0.3f, 0.4f);
  for (int part = 0; part < 5; ++part) a->Set_Color(part, c * float(part + 1) * 0.2f);
  Expect_Color(a->Desc.skin_color, c * 0.2f);
  Expect_Color(a->Desc.shirt_primary_color, c * 0.4f);
  Expect_Color(a->Desc.shirt_secondary_color, c * 0.6f);
  Expect_Color(a->Desc.pants_primary_color, c * 0.8f);
  Expect_Color(a->Desc.pants_secondary_color, c * 1.0f);
  for (int part = 1; part <= 4; ++part) a->Set_Metal(part, part - 2);
  EXPECT_EQ(a->Desc.shirt_primary_metal, -1);
  EXPECT_EQ(a->Desc.shirt_secondary_metal, 0);
  EXPECT_EQ(a->Desc.pants_primary_metal, 1);
  EXPECT_EQ(a->Desc.pants_secondary_metal, 2);
}

TEST_F(Avatar, FaceAndTattooTexturesAndTheTattooPlacement) {
  Figure a(new AvatarClass(Player(0, 2, 0), true, true, nullptr));
  auto texture_of = [&](int stage) -> std::string {
    auto* skull = static_cast<MeshClass*>(Find(a->Peek_Head(), "HEAD0"));
    TextureClass* t = skull->Peek_Model()->Peek_Current_Material_Desc()->Peek_Texture(0, 0, stage);
    return t ? t->Get_Texture_Name().Peek_Buffer() : "";
  };
  a->Set_Head_Texture(2);
  EXPECT_EQ(a->Desc.head_texture_num, 2);
  EXPECT_EQ(texture_of(0), "amkfacetex02.tga");
  // A face the set does not hold changes nothing.
  a->Set_Head_Texture(9);
  EXPECT_EQ(a->Desc.head_texture_num, 2);
  EXPECT_EQ(texture_of(0), "amkfacetex02.tga");

  a->Set_Tattoo(3);
  EXPECT_EQ(a->Desc.tattoo_texture_num, 3);
  EXPECT_EQ(texture_of(1), "atattoo03.tga");
  a->Set_Tattoo(12);
  EXPECT_EQ(a->Desc.tattoo_texture_num, 3);

  struct Case {
    float z, scale;
  };
  for (const Case& c : {Case{0.1f, 0.5f}, Case{20.0f, 16.0f}, Case{2.0f, 2.0f}}) {
    const Vector3 offset(0.25f, -0.5f, c.z);
    a->Set_Tattoo_Offset(offset);
    Expect_Color(a->Desc.tattoo_offset, offset);
    RenderObjClass* skull = Find(a->Peek_Head(), "HEAD0");
    MaterialInfoClass* info = skull->Get_Material_Info();
    auto* mapper = dynamic_cast<LinearOffsetTextureMapperClass*>(info->Peek_Vertex_Material(0)->Peek_Mapper(1));
    info->Release_Ref();
    ASSERT_NE(mapper, nullptr);
    EXPECT_FLOAT_EQ(mapper->Get_Scale().x, c.scale);
    EXPECT_FLOAT_EQ(mapper->Get_Current_Offset().x, 0.5f - c.scale * 0.25f);
    EXPECT_FLOAT_EQ(mapper->Get_Current_Offset().y, 0.5f + c.scale * 0.5f);
  }
  // The head rebuild applies all of it again.
  a->Set_Ears(1, true);
  EXPECT_EQ(texture_of(0), "amkfacetex02.tga");
  EXPECT_EQ(texture_of(1), "atattoo03.tga");
}

TEST_F(Avatar, ClothingColoursAndMetalsGoOnBodyAndHead) {
  // The painter reaches mesh models through the client mesh hooks.
  const ClientMeshHooks saved = Get_Client_Mesh_Hooks();
  ClientMeshHooks hooks;
  hooks.Peek_Material_Desc = [](RenderObjClass* mesh) -> MeshMaterialDescClass* {
    MeshDataClass* model = static_cast<MeshClass*>(mesh)->Peek_Model();
    return model ? model->Peek_Current_Material_Desc() : nullptr;
  };
  hooks.Make_Model_Unique = [](RenderObjClass* mesh) { static_cast<MeshClass*>(mesh)->Make_Private_Copy(false); };
  Set_Client_Mesh_Hooks(hooks);
  EnvironmentMapManagerClass env;
  const Vector3 skin(0.8f, 0.6f, 0.4f), shirt(0.9f, 0.1f, 0.1f), pants(0.1f, 0.1f, 0.9f);
  for (int type : {int(AVATAR_TYPE_PLAYER), int(AVATAR_TYPE_NAMED)}) {
    SCOPED_TRACE(type);
    AvatarDescClass desc = Player(0, 1, 1);
    desc.avatar_type = type;
    desc.body_type = 1;
    desc.head_type = 1;
    Figure a(new AvatarClass(desc, true, true, nullptr));
    a->Set_Color(0, skin);
    a->Set_Color(1, shirt);
    a->Set_Color(3, pants);
    a->Set_Metal(1, -1);
    a->Set_Metal(3, -1);
    a->Set_Metal(4, 1);  // a metal paints white under its reflection
    a->Update_Clothing_Materials(nullptr);  // no manager: nothing happens
    EXPECT_NE(Diffuse(Find(a->Peek_Body(), "SHIRT0"), 0).x, shirt.x);
    MaterialInfoClass* shirt_info = Find(a->Peek_Body(), "SHIRT0")->Get_Material_Info();
    const int refs = shirt_info->Num_Refs();
    a->Update_Clothing_Materials(&env);
    EXPECT_EQ(shirt_info->Num_Refs(), refs);  // the painter gives back what it takes
    shirt_info->Release_Ref();
    Expect_Color(Diffuse(Find(a->Peek_Body(), "SHIRT0"), 0), shirt);   // "~s1" of the shirt
    Expect_Color(Diffuse(Find(a->Peek_Body(), "PANT1"), 0), pants);    // "~s1" of the pants
    Expect_Color(Diffuse(Find(a->Peek_Body(), "ARM1"), 0), skin);      // "~sk"
    Expect_Color(Diffuse(Find(a->Peek_Body(), "PANT2"), 0), Vector3(0.25f, 0.25f, 0.25f));  // "~s2", metal
    Expect_Color(Diffuse(Find(a->Peek_Head(), "HEAD0"), 0), skin);
  }
  Set_Client_Mesh_Hooks(saved);
}

TEST_F(Avatar, LevelOfDetailRequestsAreHeldToWhatTheModelsHave) {
  Figure a(new AvatarClass(Player(0, 0, 0), true, true, nullptr));
  const int count = a->Get_LOD_Count();
  a->Set_LOD_Level(7);
  EXPECT_EQ(a->Get_LOD_Level(), count - 1);
  a->Set_LOD_Level(-1);
  EXPECT_EQ(a->Get_LOD_Level(), count - 1);
  a->Set_Hidden(true);
  EXPECT_TRUE(a->Is_Hidden());
  EXPECT_TRUE(a->Peek_Head()->Is_Hidden());
  a->Set_Hidden(false);
  EXPECT_FALSE(a->Is_Hidden());
}

}  // namespace

// The character view's figure services make and drive avatars; other objects are left alone.
TEST_F(Avatar, FigureServicesMakeAndDriveAvatars) {
  CharacterFigureServices& figures = Avatar_Figures();
  RenderObjClass* figure = figures.Create(Player(1, 1, 0), true, false, nullptr);
  ASSERT_NE(figure, nullptr);
  auto* avatar = dynamic_cast<AvatarClass*>(figure);
  ASSERT_NE(avatar, nullptr);
  ASSERT_NE(avatar->Peek_Body(), nullptr);
  EXPECT_GT(figures.Get_Height(figure), 0.0f);
  figures.Set_Motion(figure, true, true, true);
  figures.Enable_Update(figure, AvatarClass::UPDATE_ON);
  figures.Update(figure);
  figures.Start_Teleport(figure, 2);
  EXPECT_EQ(avatar->Get_Teleport_State(), 2);
  figures.End_Teleport(figure);
  EXPECT_EQ(avatar->Get_Teleport_State(), 0);
  figures.Set_Avatar_Asset_Load(true);
  EXPECT_TRUE(QF3D::Is_Overbright_Modify_On_Load_Enabled());
  figures.Set_Avatar_Asset_Load(false);

  // Not an avatar: nothing happens, and it never holds a walk-off up.
  NullRenderObjClass other;
  figures.Say_Text(&other, "hello", false, false);
  EXPECT_TRUE(figures.Has_Picked_Idle(&other));
  EXPECT_EQ(figures.Get_Height(&other), 0.0f);

  figure->Release_Ref();
}
