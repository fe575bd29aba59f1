/*
 * Checks the effect that draws an extra material pass over an object by adding it to the object's
 * render hook and taking it off again at the end. The first group builds effects directly on a
 * fake model with a known box and one particle emitter, then steps the clock and looks at the
 * hook, the emitter and the projection matrices. The second group creates effects from effect.ini,
 * where a swatch model supplies the pass, and checks when effects share its material and when a
 * default pass stands in. Texture mappers sit on the material, which is why sharing matters.
 */
#include "app/Client/world/eff_pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/Client/world/client_object.h"
#include "app/Client/world/client_render_hook.h"
#include "engine/core/camera.h"
#include "engine/device/matpass.h"
#include "engine/device/matrixmapper.h"
#include "engine/device/texture.h"
#include "engine/math/aabox.h"
#include "engine/mesh/vertmat.h"
#include "engine/models/particles/particle_emitter.h"
#include "rs_fixtures.h"
#include "tests/engine/models/particle_fixtures.h"
#include "world_fakes.h"

using namespace worldtest;

namespace {

class PassClient : public ClientObjectSessionInterface {
 public:
  ClientObjectInterface* Find_Object(int32_t game_id) override { return Table.Find_Object(game_id); }
  bool Remove_Object(int32_t game_id) override { return Table.Remove_Object(game_id); }
  uint32_t Get_Client_Time() const override { return Table.Time; }
  RenderStateListTableClass* Get_Render_State_Table() override { return nullptr; }
  bool Is_Overbright_On() const override { return false; }
  uint32_t Get_Frame_Elapsed_Ms() const override { return 16; }
  int32_t Get_Player_Game_ID() const override { return -1; }
  bool Get_Sector_Bounds(Vector3&, Vector3&) const override { return false; }
  FakeClient Table;
};

// An object model with a box of extents (10, 20, 30), the client's render hook, and sub-objects.
class HookedRObj : public RecordingRObj {
 public:
  // The hook is installed here so that Hook can cast without a check. RecordingRObj by itself has
  // none, which the test for a missing hook relies on.
  HookedRObj() { Set_Render_Hook(new ClientRenderHookClass()); }
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override { box = AlignedBoxClass({0, 0, 0}, {10, 20, 30}); }
  ClientRenderHookClass* Hook() const { return static_cast<ClientRenderHookClass*>(Get_Render_Hook()); }
};

ParticleEmitterClass* Make_Emitter() {
  return new ParticleEmitterClass(20.0f, 1, nullptr, Vector3(0, 0, 0), nullptr, 0.0f, 0.0f,
                                  parttest::Colors(Vector3(1, 1, 1)), parttest::Scalar(1.0f), parttest::Scalar(0.25f),
                                  parttest::Scalar(0.0f), 0.0f, parttest::Scalar(0.0f), parttest::Scalar(0.0f),
                                  Vector3(0, 0, 0), 1.0f, nullptr, ShaderClass::Preset_Additive, 0, 0, 0,
                                  Q3DLinePropertiesStruct{});
}

// One model with one emitter, registered as object 4, and one pass that all effects of a test are
// built on. The fixture keeps its own reference to each and gives them up in TearDown.
struct PassEffects : ::testing::Test {
  PassClient Client;
  CameraClass* Camera = new CameraClass();
  HookedRObj* Model = new HookedRObj();
  ParticleEmitterClass* Emitter = Make_Emitter();
  MaterialPassClass* Pass = new MaterialPassClass();

  void SetUp() override {
    Model->Subs.push_back(Emitter);
    Client.Table.Add(4, 0, Model);
    auto* material = new VertexMaterialClass();
    Pass->Set_Material(material);
    // The pass holds its own reference to the material, so the local one is given up at once and
    // the material lives as long as the pass.
    material->Release_Ref();
  }
  void TearDown() override {
    // The table lets go of its objects first, while the model they refer to is still held by the
    // fixture.
    Client.Table.Objects.clear();
    Pass->Release_Ref();
    Emitter->Release_Ref();
    Model->Release_Ref();
    Camera->Release_Ref();
  }
  // The flags are set before the source object and before any Process. The stage arguments decide
  // which of the two texture stages gets a projection mapper, and the caller has to call Destroy
  // on the result.
  PassEffectClass* Make(uint32_t flags, bool stage0 = false, bool stage1 = false) {
    auto* effect = new PassEffectClass(&Client, 1, 0, 1000, 0, Pass, stage0, stage1);
    effect->Set_Flag(flags, true);
    effect->Set_Camera(Camera);
    effect->Set_Source_Object_ID(4);
    return effect;
  }
};

}  // namespace

TEST_F(PassEffects, ThePassHidesTheObjectAndPausesItsEmittersWhileRunning) {
  PassEffectClass* effect = Make(PassEffectClass::FLAG_HIDE_BASE_MESH);
  EXPECT_TRUE(effect->Process());
  ASSERT_EQ(Model->Hook()->Pass_Count(), 1u);
  EXPECT_EQ(Model->Hook()->Peek_Front()->Pass, Pass);
  EXPECT_TRUE(Model->Hook()->Peek_Front()->HideBaseMesh);
  Client.Table.Time = 16;
  // The first Process starts the effect and adds the pass; the emitters are checked after a second
  // one, in a frame where the effect is already running. At 1000 ms the end must undo both, or the
  // object would stay hidden and its emitter silent.
  EXPECT_TRUE(effect->Process());
  EXPECT_TRUE(Emitter->Is_Suspended());
  Client.Table.Time = 1000;
  EXPECT_FALSE(effect->Process());
  EXPECT_EQ(Model->Hook()->Pass_Count(), 0u);
  EXPECT_FALSE(Emitter->Is_Suspended());
  effect->Destroy();

  // Without hiding the object stays drawn and its emitters run on.
  Client.Table.Time = 0;
  PassEffectClass* shown = Make(0);
  shown->Process();
  Client.Table.Time = 16;
  shown->Process();
  EXPECT_FALSE(Model->Hook()->Peek_Front()->HideBaseMesh);
  EXPECT_FALSE(Emitter->Is_Suspended());
  // Destroyed while running, it takes its pass off the hook.
  shown->Destroy();
  EXPECT_EQ(Model->Hook()->Pass_Count(), 0u);
}

// The first two diagonal entries are 1 over the projected half size. Along Z the row uses the y
// extent for the width, 20 * 0.5 = 10, and the x extent for the height, 10 * 0.25 = 2.5. Along Y
// the sizes are 10 and 30. A world scale of 4 gives half of it, 2, so 0.5. The cylinder around X
// takes the radius of the box across that axis, the root of 20 * 20 + 30 * 30 = 1300. A zero scale
// must give 0 and not a division by zero.
TEST_F(PassEffects, ProjectedStagesGetAnOrthographicBoxSizedByTheirScale) {
  struct Case {
    const char* what;
    uint32_t flags;
    float scale[2];
    float m00, m11;
  } cases[] = {
      {"box scale 2 and 4 along Z", PassEffectClass::FLAG_STAGE0_BOX_SCALE | PassEffectClass::FLAG_STAGE0_AXIS_Z,
       {0.5f, 0.25f}, 1.0f / 10.0f, 1.0f / 2.5f},
      {"box along Y", PassEffectClass::FLAG_STAGE0_BOX_SCALE | PassEffectClass::FLAG_STAGE0_AXIS_Y, {1.0f, 1.0f},
       1.0f / 10.0f, 1.0f / 30.0f},
      {"world scale 4", PassEffectClass::FLAG_STAGE0_WORLD_SCALE, {4.0f, 1.0f}, 0.5f, 0.5f},
      {"cylinder around X", 0, {1.0f, 1.0f}, 1.0f / std::sqrt(1300.0f), 1.0f / std::sqrt(1300.0f)},
      {"a zero scale projects nothing", PassEffectClass::FLAG_STAGE0_BOX_SCALE, {0.0f, 0.0f}, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    PassEffectClass* effect = Make(c.flags, true, false);
    effect->Set_Projection_Scale(c.scale, 0);
    EXPECT_NE(effect->Peek_Mapper(0), nullptr);
    EXPECT_EQ(effect->Peek_Mapper(1), nullptr);
    Client.Table.Time = 0;
    effect->Process();
    const Matrix4& m = effect->Get_Projection(0);
    EXPECT_NEAR(m[0][0], c.m00, 1e-6f) << c.what;
    EXPECT_NEAR(m[1][1], c.m11, 1e-6f) << c.what;
    // The depth entries don't depend on the scale. They are those of an orthographic projection
    // from 0.1 to 1: -2 / 0.9 and -1.1 / 0.9.
    EXPECT_FLOAT_EQ(m[2][2], -2.2222223f) << c.what;
    EXPECT_FLOAT_EQ(m[2][3], -1.2222222f) << c.what;
    effect->Destroy();
  }
  ReportCapture reports;
  PassEffectClass* effect = Make(0, true, true);
  const float scale[2] = {1.0f, 1.0f};
  // Stages are numbered 0 and 1, so 2 is the first index out of range and has to be refused with a
  // report.
  effect->Set_Projection_Scale(scale, 2);
  EXPECT_TRUE(reports.Contains("stage > 1"));
  // A projected stage without a texture is reported and left as it was.
  Client.Table.Time = 0;
  effect->Process();
  Client.Table.Time = 16;
  effect->Process();
  EXPECT_TRUE(reports.Contains("!texture"));
  // The mappers sit on the pass's material.
  auto* material = static_cast<VertexMaterialClass*>(Pass->Peek_Material());
  EXPECT_EQ(material->Peek_Mapper(0), effect->Peek_Mapper(0));
  EXPECT_EQ(material->Peek_Mapper(1), effect->Peek_Mapper(1));
  effect->Destroy();
}

TEST_F(PassEffects, AnObjectWithoutARenderHookIsReported) {
  auto* plain = new RecordingRObj();
  Client.Table.Add(5, 0, plain);
  // The table keeps its own reference to the model, so the local one can go.
  plain->Release_Ref();
  ReportCapture reports;
  auto* effect = new PassEffectClass(&Client, 1, 0, 1000, 0, Pass, false, false);
  effect->Set_Camera(Camera);
  effect->Set_Source_Object_ID(5);
  effect->Process();
  EXPECT_TRUE(reports.Contains("!rend_hook"));
  effect->Destroy();
}

// ---- creation from "effect.ini" ----

namespace {

// The default pass's shader word as a pass keeps it (with the fog the shader module derives).
uint32_t Default_Shader_Word() {
  // Comparing with DEFAULT_SHADER directly would miss what Set_Shader changes in the word, so a
  // probe pass takes the same path as the effect's pass.
  MaterialPassClass probe;
  probe.Set_Shader(PassEffectClass::DEFAULT_SHADER);
  return probe.Peek_Shader();
}

class PassCreation : public rstest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // Runs after the base class has set up its folder, so no definition from an earlier test
    // answers for the files written here.
    Reset_Effect_Definitions();
  }
  void TearDown() override {
    Reset_Effect_Definitions();
    WorldTest::TearDown();
  }
  // A single-mesh file "<name>.Q3D" with a texture.
  void Write_Swatch(const std::string& name) {
    Q3DMesh mesh = Make_Box({0, 0, 0}, {1, 1, 1});
    mesh.Name = name;
    mesh.Textures = {"shimmer.tga"};
    mesh.Shaders = {Q3DShader::Alpha_Blend(true)};
    mesh.Materials = {Q3DVertexMaterial{}};
    ByteVector bytes;
    std::string error;
    // A failed ASSERT leaves just this helper; the test itself goes on without the file and fails
    // later, at the checks on the swatch.
    ASSERT_TRUE(Encode_Mesh(mesh, bytes, &error)) << error;
    Folder.Write_Bytes(name + ".q3d", bytes);
  }
  PassEffectClass* Make(int32_t number) {
    EffectObjectClass* effect = Create_Effect(number, 1, 1000, 0, &Client, 1.0f, Vector3(0, 0, 0), 1.0f, -1, false);
    auto* pass = dynamic_cast<PassEffectClass*>(effect);
    // An effect of another class is destroyed here, because the caller gets nullptr and could not
    // free it.
    if (pass == nullptr && effect != nullptr) effect->Destroy();
    return pass;
  }
  PassClient Client;
};

}  // namespace

TEST_F(PassCreation, TheSwatchGivesThePassOrTheDefaultStandsIn) {
  Write_Swatch("SHIMMER");
  Folder.Write_Text("effect.ini",
                    "[EFFECT-1]\nEffectClass=PassEffect\nSwatch=SHIMMER\n"
                    "[EFFECT-2]\nEffectClass=PassEffect\nSwatch=SHIMMER\nResetMappers=yes\nHideBaseMesh=yes\n"
                    "[EFFECT-3]\nEffectClass=PassEffect\nSwatch=SHIMMER\nProjection1Axis=Z\nProjection1BoxScale=2,4\n"
                    "[EFFECT-4]\nEffectClass=PassEffect\n"
                    "[EFFECT-5]\nEffectClass=PassEffect\nSwatch=NOSUCH\n");
  // The first swatch is loaded from its file on demand, and later ones come from the same model.
  PassEffectClass* shared = Make(1);
  ASSERT_NE(shared, nullptr);
  MaterialPassClass* pass = shared->Peek_Pass();
  ASSERT_NE(pass->Peek_Texture(0), nullptr);
  EXPECT_STREQ(static_cast<TextureClass*>(pass->Peek_Texture(0))->Get_Texture_Name().Peek_Buffer(), "shimmer.tga");
  EXPECT_FALSE(pass->Is_Enabled_On_Translucent_Meshes());
  PassEffectClass* shared_too = Make(1);
  ASSERT_NE(shared_too, nullptr);
  // Without projection or ResetMappers both share the swatch's vertex material.
  EXPECT_EQ(shared->Peek_Pass()->Peek_Material(), shared_too->Peek_Pass()->Peek_Material());
  PassEffectClass* own = Make(2);
  ASSERT_NE(own, nullptr);
  // ResetMappers, like the projection of effect 3, changes mappers on the material. On a shared
  // one the change would show up in effect 1 as well, so these effects need a material of their
  // own.
  EXPECT_NE(own->Peek_Pass()->Peek_Material(), shared->Peek_Pass()->Peek_Material());
  EXPECT_TRUE(own->Get_Flag(PassEffectClass::FLAG_HIDE_BASE_MESH));
  EXPECT_TRUE(own->Get_Flag(PassEffectClass::FLAG_RESET_MAPPERS));
  PassEffectClass* projected = Make(3);
  ASSERT_NE(projected, nullptr);
  EXPECT_NE(projected->Peek_Pass()->Peek_Material(), shared->Peek_Pass()->Peek_Material());
  EXPECT_EQ(projected->Peek_Mapper(0), nullptr);
  EXPECT_NE(projected->Peek_Mapper(1), nullptr);
  EXPECT_TRUE(projected->Get_Flag(PassEffectClass::FLAG_STAGE1_AXIS_Z));
  EXPECT_TRUE(projected->Get_Flag(PassEffectClass::FLAG_STAGE1_BOX_SCALE));
  // All four are kept alive until here, so the unequal material pointers above belong to objects
  // that exist at the same time and can't be one address used twice.
  for (PassEffectClass* e : {shared, shared_too, own, projected}) e->Destroy();

  struct Case {
    int32_t number;
    const char* report;
  } cases[] = {
      {4, "No Swatch specified in effect.ini for PassEffect 4"},
      {5, "Could not create swatch NOSUCH from file NOSUCH.q3d for PassEffect 5"},
  };
  // With no usable swatch the effect is still created: the cause is reported and the default pass
  // takes over, recognisable by its shader word and by being enabled on translucent meshes, unlike
  // the swatch's pass above.
  for (const Case& c : cases) {
    ReportCapture reports;
    PassEffectClass* fallback = Make(c.number);
    ASSERT_NE(fallback, nullptr) << c.number;
    EXPECT_TRUE(reports.Contains(c.report)) << c.report;
    EXPECT_EQ(fallback->Peek_Pass()->Peek_Shader(), Default_Shader_Word());
    EXPECT_TRUE(fallback->Peek_Pass()->Is_Enabled_On_Translucent_Meshes());
    fallback->Destroy();
  }
}

TEST_F(PassCreation, ASwatchThatIsNoMeshIsReported) {
  Write_Model("HULL", {"A", "B"});
  Folder.Write_Text("effect.ini", "[EFFECT-6]\nEffectClass=PassEffect\nSwatch=HULL\n");
  // The model is loaded beforehand, so the swatch is found by name and fails on its kind: it
  // consists of the parts A and B and is no single mesh to take a pass from.
  Load_Model("HULL");
  ReportCapture reports;
  PassEffectClass* effect = Make(6);
  ASSERT_NE(effect, nullptr);
  EXPECT_TRUE(reports.Contains("Swatch HULL for PassEffect 6 is not a mesh!"));
  EXPECT_EQ(effect->Peek_Pass()->Peek_Shader(), Default_Shader_Word());
  effect->Destroy();
}
