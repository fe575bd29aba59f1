// Sound states on OpenAL Soft's null output (played once, looped, handed on, released with or without
// stopping) and effect-pass states (the description file, the shader table, the pass and override
// flags pushed around the wrapped object's drawing).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Audio/sound_library.h"
#include "app/Client/client_hooks.h"
#include "app/Client/figures/client_assetmgr.h"
#include "app/Client/world/rs.h"
#include "app/Client/world/rs_pass.h"
#include "app/Client/world/rs_sound.h"
#include "app/Client/world/rs_track.h"
#include "app/kernel/options.h"
#include "engine/audio/qfaudio.h"
#include "engine/audio/sound_effect.h"
#include "engine/core/assetsub.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/device/matpass.h"
#include "engine/device/texture.h"
#include "engine/math/qfmath.h"
#include "engine/mesh/vertmat.h"
#include "rs_fixtures.h"
#include "tests/engine/audio/audio_fixture.h"
#include "tests/support/report_capture.h"

namespace {

// Exercises two kinds of render state from ini text to their effect. The sound tests build a track
// with Make_Track(), activate states by id and step time with Frame(), which moves the audio
// clock, the sound library, the engine clock and the track together; they then look at the sound
// held by the track's own copy of the state. The effect-pass tests load description files, compare
// the resulting pass, material and shader, and finally draw a probe model that records what the
// render context holds at that moment.
class SoundStates : public AudioTest {
 protected:
  // The tone and sounds.ini are written before the sound library starts, and the hooks and asset
  // manager are in place by then too. Keep this order when adding a step.
  void SetUp() override {
    AudioTest::SetUp();
    if (!QFMath::Is_Initialized()) QFMath::Init();
    Install_Client_Engine_Hooks();
    Assets = std::make_unique<ZLTAssetManager>();
    Tone_File("hum.wav", 300);
    Folder.Write_Text("sounds.ini", "[Hum]\nSoundFilename=hum.wav\n");
    SoundLibraryClass::Init();
    // Both calls pass the same time, so no time lies between the last two syncs when the first
    // Frame() runs.
    QF3D::Sync(Now);
    QF3D::Sync(Now);
  }
  // The track goes before the table whose list it was built over, and both go before the library
  // and the assets. Track is still null if a test stops before Make_Track().
  void TearDown() override {
    if (Track != nullptr) Track->Release_Ref();
    Table.reset();
    SoundLibraryClass::Shutdown();
    OptionsClass::Destroy_Instance();
    Assets.reset();
    Remove_Client_Engine_Hooks();
    AudioTest::TearDown();
  }
  // A track over a list that shows the null object (state 0) and holds the given states.
  RenderStateTrackClass* Make_Track(const std::string& states) {
    // State 0 is taken here, so the sections passed in must number from STATE1 without a gap; a
    // gap would end the list early.
    Folder.Write_Text("rs.ini", "[0\\STATE0]\nTYPE=object\nOBJECT=NULL\nRS_STARTS_ENABLED=1\n" + states);
    Table = std::make_unique<RenderStateListTableClass>();
    Table->Load("rs.ini");
    // TearDown() gives back this one reference. A second call in the same test would overwrite the
    // pointer and lose the first track.
    Track = new RenderStateTrackClass(Table->Get(0));
    return Track;
  }
  // Needs Make_Track() first. The track is updated last, so its states see the audio and the clock
  // already moved on by ms.
  void Frame(uint32_t ms) {
    Advance(ms);
    Now += ms;
    SoundLibraryClass::Get_Audio()->On_Frame_Update(ms);
    QF3D::Sync(Now);
    Track->On_Frame_Update();
  }
  // Looks only among copies already made, so it gives null for a state that has not been activated
  // yet.
  RenderStateSoundClass* Sound_State(int id) {
    return dynamic_cast<RenderStateSoundClass*>(Track->Get_Render_State_List().Find_Instanced_State(id));
  }

  std::unique_ptr<ZLTAssetManager> Assets;
  std::unique_ptr<RenderStateListTableClass> Table;
  RenderStateTrackClass* Track = nullptr;
  uint32_t Now = 200000;
};

}  // namespace

TEST_F(SoundStates, ASoundPlayedOnceLeavesAndIsReplayedFromTheStart) {
  Make_Track("[0\\STATE1]\nTYPE=sound\nSOUND=Hum\nRS_DONT_LOOP_SOUND=1\n");
  // The state read from the file never plays.
  EXPECT_FALSE(Table->Get(0)->Find_State(1)->Load_Data());
  // The prototype is marked silent and refuses to load its sound; the track's copy, checked below,
  // has the mark off and can play.
  EXPECT_NE(Table->Get(0)->Find_State(1)->Get_Flags() & RS_SOUND_SILENT, 0u);

  Track->Activate_State(1);
  RenderStateSoundClass* state = Sound_State(1);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->Get_Flags() & RS_SOUND_SILENT, 0u);
  SoundEffectClass* sound = state->Peek_Sound();
  ASSERT_NE(sound, nullptr);
  // A count of 1 means one play and 0, as in the looped test, means no end. RS_DONT_LOOP_SOUND
  // makes the difference.
  EXPECT_EQ(sound->Get_Loop_Count(), 1);
  // Activation fetches the sound but does not start it. The first frame does, which is why the
  // transform set below already counts when it begins.
  EXPECT_FALSE(state->Is_Started());
  Matrix3x4 place;
  place.Set_Translation(Vector3(7, 0, 0));
  Track->Set_Transform(place);
  Frame(16);
  EXPECT_TRUE(state->Is_Started());
  EXPECT_TRUE(sound->Is_Playing());
  EXPECT_EQ(sound->Get_Transform().Get_Translation(), Vector3(7, 0, 0)) << "placed at the object";
  // At most 1.5 s of frames, so a sound that never ended would fail the next check and not hang
  // the test.
  for (int i = 0; i < 30 && Track->Is_State_Enabled(1); ++i) Frame(50);
  EXPECT_FALSE(Track->Is_State_Enabled(1)) << "finished and left the active states";
  EXPECT_EQ(state->Peek_Sound(), sound) << "it keeps its finished sound";

  Track->Activate_State(1);
  EXPECT_EQ(state->Peek_Sound(), sound) << "the same sound, rewound";
  // Holding on to the finished sound is what makes this replay possible: activation sets it back
  // to position 0, and the next frame starts it.
  EXPECT_EQ(sound->Get_Play_Position(), 0);
  Frame(16);
  EXPECT_TRUE(sound->Is_Playing());
}

TEST_F(SoundStates, LoopedAndUnknownSounds) {
  Make_Track("[0\\STATE1]\nTYPE=sound\nSOUND=Hum\n[0\\STATE2]\nTYPE=sound\nSOUND=NoSuchSound\n[0\\STATE3]\nTYPE=sound\n");
  ReportCapture reports;
  for (int id : {1, 2, 3}) Track->Activate_State(id);
  ASSERT_NE(Sound_State(1)->Peek_Sound(), nullptr);
  EXPECT_EQ(Sound_State(1)->Peek_Sound()->Get_Loop_Count(), 0);
  EXPECT_EQ(Sound_State(2)->Peek_Sound(), nullptr);
  EXPECT_FALSE(Sound_State(2)->Load_Data());
  EXPECT_EQ(Sound_State(3)->Peek_Sound(), nullptr);
  // Twenty frames make one second, and the looped sound must still be playing after it.
  for (int i = 0; i < 20; ++i) Frame(50);
  EXPECT_TRUE(Sound_State(1)->Peek_Sound()->Is_Playing()) << "looped";
  // States 2 and 3 have no sound, and that alone does not switch them off.
  for (int id : {1, 2, 3}) EXPECT_TRUE(Track->Is_State_Enabled(id));
  SoundEffectClass* sound = Sound_State(1)->Peek_Sound();
  // Deactivating makes the state drop its sound, so the test takes its own reference to be able to
  // ask the sound afterwards whether it plays.
  sound->Add_Ref();
  Track->Deactivate_State(1);
  EXPECT_EQ(Sound_State(1)->Peek_Sound(), nullptr);
  EXPECT_FALSE(sound->Is_Playing()) << "stopped when released";
  sound->Release_Ref();
}

// A sound that hands on cannot be switched off by id; when it ends, its linked state is switched off
// and on again and the sound state stays on, without a sound.
TEST_F(SoundStates, ASoundThatHandsOnStaysUntilItEnds) {
  Make_Track("[0\\STATE1]\nTYPE=sound\nSOUND=Hum\nRS_ACTIVATE_NEXT=1\nLINK=2\n[0\\STATE2]\nTYPE=link\n");
  Track->Activate_State(1);
  RenderStateSoundClass* state = Sound_State(1);
  ASSERT_NE(state->Peek_Sound(), nullptr);
  // RS_ACTIVATE_NEXT gives a single play even without RS_DONT_LOOP_SOUND; a looped sound would
  // have no end at which to hand on.
  EXPECT_EQ(state->Peek_Sound()->Get_Loop_Count(), 1);
  Frame(16);
  Track->Deactivate_State(1);
  EXPECT_TRUE(Track->Is_State_Enabled(1));
  EXPECT_NE(state->Peek_Sound(), nullptr);
  EXPECT_FALSE(Track->Is_State_Enabled(2)) << "its link chain goes off all the same";
  // Waits for the state to let go of its sound, since this state stays enabled and
  // Is_State_Enabled() would not show the end.
  for (int i = 0; i < 30 && state->Peek_Sound() != nullptr; ++i) Frame(50);
  EXPECT_EQ(state->Peek_Sound(), nullptr);
  EXPECT_TRUE(Track->Is_State_Enabled(1));
  EXPECT_TRUE(Track->Is_State_Enabled(2)) << "the end switched the link on again";
  // In the play-once test the state had left the active ones, so activating it again worked. Here
  // it is still enabled, and only a restart fetches the sound anew.
  Track->Activate_State(1);
  EXPECT_EQ(state->Peek_Sound(), nullptr) << "an enabled state is not activated again by id";
  Track->Restart_State(1, 0);
  EXPECT_NE(state->Peek_Sound(), nullptr) << "a restart plays it again";
}

TEST_F(SoundStates, ASoundReleasedWithoutStoppingPlaysToItsEnd) {
  // The two flags work together: the first lets the sound outlive its state, the second gives it
  // an end to reach.
  Make_Track("[0\\STATE1]\nTYPE=sound\nSOUND=Hum\nRS_DONT_STOP_SOUND=1\nRS_DONT_LOOP_SOUND=1\n");
  Track->Activate_State(1);
  Frame(16);
  SoundEffectClass* sound = Sound_State(1)->Peek_Sound();
  ASSERT_NE(sound, nullptr);
  sound->Add_Ref();
  Track->Deactivate_State(1);
  EXPECT_FALSE(Track->Is_State_Enabled(1));
  EXPECT_EQ(Sound_State(1)->Peek_Sound(), nullptr);
  // Time is moved by hand without Frame(), leaving the track out, so what is seen is the sound
  // running on by itself.
  Advance(50);
  SoundLibraryClass::Get_Audio()->On_Frame_Update(50);
  EXPECT_TRUE(sound->Is_Playing());
  // Adds 500 ms to the 66 ms already played, by which time the tone must have ended.
  for (int i = 0; i < 10; ++i) {
    Advance(50);
    SoundLibraryClass::Get_Audio()->On_Frame_Update(50);
  }
  EXPECT_FALSE(sound->Is_Playing());
  sound->Release_Ref();
}

// ---------------------------------------------------------------------------------------------
// Effect passes.

namespace {

// A model that notes what the render context holds while it is drawn.
class Probe : public RenderObjClass {
 public:
  RenderObjClass* Clone() const override { return new Probe; }
  const char* Get_Name() const override { return "PROBE"; }
  void Render(RenderContextClass& context) override {
    // Read during the draw because the passes and flags are pushed just before it and popped right
    // after.
    Passes = context.Material_Pass_Count();
    Overrides = context.Current_Override_Flags();
    ++Draws;
  }
  // Static, so the test can read the results without knowing which Probe object the track created.
  // They keep their values between draws.
  static inline int Passes = 0;
  static inline uint32_t Overrides = 0;
  static inline int Draws = 0;
};

class ProbePrototype : public PrototypeClass {
 public:
  // Must match the OBJECT key of the section that wants a probe, since the model is asked for by
  // this name.
  const char* Get_Name() const override { return "PROBE"; }
  int Get_Class_ID() const override { return RenderObjClass::CLASSID_UNKNOWN; }
  RenderObjClass* Create() override { return new Probe; }
};

class EffectPasses : public rstest::WorldTest {
 protected:
  void Pass_File(const std::string& name, const std::string& keys) {
    Folder.Write_Text(name, "[Effect_Pass_Description]\n" + keys);
  }
  // Gives null both for an id without a state and for a state of another type. On an instance list
  // the lookup also makes the copy.
  RenderStateEffectPassClass* Pass_State(RenderStateListClass* list, int id) {
    return dynamic_cast<RenderStateEffectPassClass*>(list->Find_State(id));
  }
};

}  // namespace

TEST_F(EffectPasses, TheDescriptionFileDecidesWhetherAStateIsMade) {
  // Two-sided without hidden draws a report but does not reject the file: state 0 is still made.
  Pass_File("screen.ini", "EFFECT_PASS_TYPE=screen\nTWO_SIDED=1\nHIDDEN=0\nSHADER=3\n");
  Pass_File("env.ini", "EFFECT_PASS_TYPE=Environment\nHIDDEN=yes\nSHADER=9\n");
  Pass_File("axial.ini", "EFFECT_PASS_TYPE=Axial\nCYCLE_TIME=2\n");
  Pass_File("silhouette.ini", "EFFECT_PASS_TYPE=SILHOUETTE\n");
  Pass_File("odd.ini", "EFFECT_PASS_TYPE=Sideways\n");
  Pass_File("plain.ini", "TEXTURE=glow.tga\n");
  ReportCapture reports;
  RenderStateListTableClass& table = Load_Table(
      "[0\\STATE0]\nTYPE=effect_pass\nFILE=screen.ini\n"
      "[0\\STATE1]\nTYPE=effect_pass\nFILE=env.ini\n"
      "[0\\STATE2]\nTYPE=effect_pass\nFILE=axial.ini\n"
      "[0\\STATE3]\nTYPE=effect_pass\nFILE=silhouette.ini\n"
      "[0\\STATE4]\nTYPE=effect_pass\nFILE=odd.ini\n"
      "[0\\STATE5]\nTYPE=effect_pass\nFILE=plain.ini\n"
      "[0\\STATE6]\nTYPE=effect_pass\nFILE=nothing-here.ini\n");
  RenderStateListClass* list = table.Get(0);
  EXPECT_TRUE(reports.Contains("RenderStateEffectPassClass::Two-sided is set, and hidden is not."));
  EXPECT_TRUE(reports.Contains("Sideways"));
  EXPECT_TRUE(reports.Contains("nothing-here.ini"));
  // In order: an axial type, a silhouette type, an unknown type, no type at all, and a file that
  // does not exist.
  for (int id : {2, 3, 4, 5, 6}) EXPECT_EQ(list->Find_State(id), nullptr) << id;

  RenderStateEffectPassClass* screen = Pass_State(list, 0);
  RenderStateEffectPassClass* env = Pass_State(list, 1);
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(env, nullptr);
  EXPECT_TRUE(screen->Is_Two_Sided());
  EXPECT_FALSE(screen->Is_Hidden());
  EXPECT_FALSE(env->Is_Two_Sided());
  EXPECT_TRUE(env->Is_Hidden());
  auto* screen_material = dynamic_cast<VertexMaterialClass*>(screen->Peek_Pass()->Peek_Material());
  auto* env_material = dynamic_cast<VertexMaterialClass*>(env->Peek_Pass()->Peek_Material());
  ASSERT_NE(screen_material, nullptr);
  ASSERT_NE(env_material, nullptr);
  EXPECT_EQ(screen_material->Peek_Mapper(0), nullptr);
  EXPECT_NE(env_material->Peek_Mapper(0), nullptr) << "the environment mapper";

  // The shader table: what a pass given that packed state holds; numbers off the table give that of 0.
  auto shader_of = [](uint32_t packed) {
    MaterialPassClass pass;
    pass.Set_Shader(packed);
    return pass.Peek_Shader();
  };
  EXPECT_EQ(screen->Peek_Pass()->Peek_Shader(), shader_of(0xD401B));
  // SHADER=9 is past the seven entries and falls back to entry 0, while SHADER=3 above picks entry
  // 3.
  EXPECT_EQ(env->Peek_Pass()->Peek_Shader(), shader_of(0x8441B));
  // The SHADER key is an index into this order, so moving an entry would change the look of
  // existing description files.
  const uint32_t table_values[] = {0x8441B, 0x94033, 0x980B3, 0xD401B, 0xD80BB, 0x94073, 0x90053};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(RenderStateEffectPassClass::Shader_For(i), table_values[i]) << i;
  // Takes both edges, -1 just below the table and 7 just above it, along with numbers further out.
  for (int i : {-1, 7, 9, 1000}) EXPECT_EQ(RenderStateEffectPassClass::Shader_For(i), 0x8441Bu) << i;

  // An instance has its own pass over a copy of the material, with the same shader.
  RenderStateListClass instance(list);
  RenderStateEffectPassClass* copy = Pass_State(&instance, 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->Peek_Pass(), env->Peek_Pass());
  // A separate material keeps a change made for one instance from reaching the prototype.
  EXPECT_NE(copy->Peek_Pass()->Peek_Material(), env->Peek_Pass()->Peek_Material());
  EXPECT_EQ(copy->Peek_Pass()->Peek_Shader(), env->Peek_Pass()->Peek_Shader());
  EXPECT_TRUE(copy->Is_Hidden());
}

TEST_F(EffectPasses, TheTextureIsClamped) {
  Pass_File("glow.ini", "EFFECT_PASS_TYPE=Screen\nTEXTURE=glow.tga\n");
  RenderStateListTableClass& table = Load_Table("[0\\STATE0]\nTYPE=effect_pass\nFILE=glow.ini\n");
  RenderStateEffectPassClass* state = Pass_State(table.Get(0), 0);
  ASSERT_NE(state, nullptr);
  // This test writes no glow.tga, yet the pass must hold a texture object whose address modes can
  // be read.
  auto* texture = dynamic_cast<TextureClass*>(state->Peek_Pass()->Peek_Texture(0));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->Get_U_Addr_Mode(), TextureClass::ADDRESS_CLAMP);
  EXPECT_EQ(texture->Get_V_Addr_Mode(), TextureClass::ADDRESS_CLAMP);
}

// Active passes are pushed with their override flags around the object's drawing, in activation
// order, and popped after it.
TEST_F(EffectPasses, PassesStackAroundTheWrappedObject) {
  // The prototype has to be registered before the track is made, because state 0 starts enabled
  // and asks for PROBE.
  Assets->Add_Prototype(new ProbePrototype);
  Pass_File("two.ini", "EFFECT_PASS_TYPE=Screen\nTWO_SIDED=1\nHIDDEN=1\n");
  Pass_File("hide.ini", "EFFECT_PASS_TYPE=Screen\nHIDDEN=1\n");
  Pass_File("both.ini", "EFFECT_PASS_TYPE=Screen\nTWO_SIDED=1\n");
  Pass_File("axial.ini", "EFFECT_PASS_TYPE=Axial\n");
  Load_Table(
      "[0\\STATE0]\nTYPE=object\nOBJECT=PROBE\nRS_STARTS_ENABLED=1\n"
      "[0\\STATE1]\nTYPE=effect_pass\nFILE=both.ini\n"
      "[0\\STATE2]\nTYPE=effect_pass\nFILE=hide.ini\n"
      "[0\\STATE3]\nTYPE=effect_pass\nFILE=axial.ini\n"
      "[0\\STATE4]\nTYPE=effect_pass\nFILE=two.ini\n");
  RenderStateTrackClass* track = Track();
  CameraClass* camera = new CameraClass;
  RenderContextClass context(*camera);
  // Two-sided alone gives 1 and hidden alone gives 6. State 4 has both keys and gives 7 with one
  // pass; states 1 and 2 together reach the same 7 (1 | 6) with two passes.
  struct Case {
    std::vector<int> on;
    int passes;
    uint32_t overrides;
  } cases[] = {
      {{}, 0, 0},
      {{1}, 1, 1},
      {{2}, 1, 6},
      {{4}, 1, 7},
      {{1, 2}, 2, 7},
      {{3}, 0, 0},  // an Axial pass makes no state: nothing to switch on
  };
  for (const Case& c : cases) {
    // The track is shared by the cases, so each begins by switching off what the one before left
    // on.
    for (int id : {1, 2, 3, 4}) track->Deactivate_State(id);
    for (int id : c.on) track->Activate_State(id);
    // Passes and Overrides would still hold the previous case's values if nothing were drawn; a
    // count of exactly 1 shows they are fresh.
    Probe::Draws = 0;
    track->Render(context);
    EXPECT_EQ(Probe::Draws, 1);
    EXPECT_EQ(Probe::Passes, c.passes);
    EXPECT_EQ(Probe::Overrides, c.overrides);
    EXPECT_EQ(context.Material_Pass_Count(), 0) << "popped after drawing";
    EXPECT_EQ(context.Override_Flags_Level(), 0);
  }
  // A hidden object is not drawn, and nothing is pushed.
  track->Peek_Wrapped_Object()->Set_Hidden(true);
  Probe::Draws = 0;
  track->Render(context);
  EXPECT_EQ(Probe::Draws, 0);
  camera->Release_Ref();
}
