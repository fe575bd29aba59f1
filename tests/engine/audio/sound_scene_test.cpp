// 3D and emulated sounds, logical sounds and listeners, and the sound scene's culling.

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/logical_sound.h"
#include "engine/audio/qfaudio.h"
#include "engine/audio/sound3d.h"
#include "engine/audio/sound_handle.h"
#include "engine/audio/sound_scene.h"
#include "platform/audio/sound_system.h"
#include "tests/engine/audio/audio_fixture.h"

namespace {

Matrix3x4 At(float x, float y, float z) {
  Matrix3x4 m;
  m.Set_Translation(Vector3(x, y, z));
  return m;
}

bool Same_Translation(const Matrix3x4& m, const Vector3& v) {
  const Vector3 t = m.Get_Translation();
  return t.x == v.x && t.y == v.y && t.z == v.z;
}

struct Hearing : SoundCallbackClass {
  std::vector<std::pair<SoundSceneObjClass*, SoundSceneObjClass*>> Heard;
  void On_Logical_Sound_Heard(SoundSceneObjClass* listener, SoundSceneObjClass* sound) override {
    Heard.push_back({listener, sound});
  }
};

class SceneTest : public AudioTest {
 protected:
  SoundSceneClass& Scene() { return *Manager->Get_Sound_Scene(); }
  // A placed sound of the file, not yet in the scene.
  Sound3DClass* Placed(const std::string& file, float x, float y, float radius) {
    SoundEffectClass* s = Manager->Create_3D_Sound(file.c_str());
    EXPECT_NE(s, nullptr);
    s->Set_Loop_Count(0);
    s->Set_Position(Vector3(x, y, 0));
    s->Set_DropOff_Radius(radius);
    return s->As_Sound3D();
  }
};

}  // namespace

TEST(Sound3DMath, ApproximateDistance) {
  EXPECT_FLOAT_EQ(Approximate_Distance(Vector3(0, 0, 0), Vector3(3, 4, 12)), 14.125f);
  EXPECT_FLOAT_EQ(Approximate_Distance(Vector3(1, 1, 1), Vector3(-2, -3, 13)), 14.125f);
}

TEST_F(SceneTest, CreateThreeDSoundPicksTheKindByTheData) {
  Start_Manager();
  Tone_File("mono.wav", 200);
  Tone_File("stereo.wav", 200, 2);
  struct Case {
    const char* File;
    int Kind;
    bool Emulated;
  } cases[] = {{"mono.wav", 2, false}, {"mono.wav", 4, true}, {"stereo.wav", 2, true}, {"missing.wav", 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    SoundEffectClass* s = Manager->Create_3D_Sound(c.File, c.Kind);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->As_Sound3D(), nullptr);
    EXPECT_EQ(s->As_PseudoSound3D() != nullptr, c.Emulated);
    EXPECT_EQ(s->Peek_Buffer() != nullptr, std::string(c.File) != "missing.wav");
    s->Release_Ref();
  }
}

// Radius 100, listener straight ahead: full volume at 80, two thirds at 90, unchanged at 120.
TEST_F(SceneTest, ThreeDVolumeFallsOverTheLastFifteenPercent) {
  Start_Manager();
  Tone_File("mono.wav", 500);
  struct Case {
    float Distance;
    float Volume;
  } cases[] = {{80, 0.8f}, {90, 0.8f * 2.0f / 3.0f}, {120, 0.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Distance);
    Sound3DClass* s = Manager->Create_3D_Sound("mono.wav")->As_Sound3D();
    ASSERT_NE(s, nullptr);
    s->Set_DropOff_Radius(100);
    s->Set_Volume(0.8f);
    s->Set_Runtime_Volume(0.3f);
    s->Set_Position(Vector3(c.Distance, 0, 0));
    s->Set_Listener_Transform(At(0, 0, 0));
    s->Update_Distance_Volume();
    EXPECT_NEAR(s->Get_Runtime_Volume(), c.Volume, 1e-5f);
    s->Release_Ref();
  }
}

// Emulated sounds: pan 127 straight to the listener's right (negative y), 63 behind, centred ahead;
// volume full inside the max-volume radius and half-way down half-way to the drop-off radius.
TEST_F(SceneTest, EmulatedSoundPansAndFadesItself) {
  Start_Manager();
  Tone_File("stereo.wav", 500, 2);
  struct Case {
    Vector3 Where;
    int Pan;
  } cases[] = {{{0, -10, 0}, 127}, {{-10, 0, 0}, 63}, {{10, 0, 0}, 63}, {{0, 10, 0}, 0}};
  for (const Case& c : cases) {
    PseudoSound3DClass* s = Manager->Create_3D_Sound("stereo.wav")->As_PseudoSound3D();
    ASSERT_NE(s, nullptr);
    s->Set_Culled(false);
    s->Allocate_Sample_Handle();
    ASSERT_TRUE(s->Has_Handle());
    s->Set_Position(c.Where);
    s->Set_Listener_Transform(At(0, 0, 0));
    s->Update_Pan();
    EXPECT_NEAR(s->Peek_Handle()->Get_Pan(), c.Pan, 1) << c.Where.x << "," << c.Where.y;
    s->Release_Ref();
  }
  // The sine table is read with a non-negative index for angles on the right.
  PseudoSound3DClass* s = Manager->Create_3D_Sound("stereo.wav")->As_PseudoSound3D();
  s->Set_Culled(false);
  s->Allocate_Sample_Handle();
  s->Set_Volume(1.0f);
  s->Set_DropOff_Radius(100);
  s->Set_Max_Vol_Radius(20);
  const int full = plat::audio::Sample_Volume(s->Get_Sample_Handle());
  s->Apply_Distance(10);
  EXPECT_EQ(plat::audio::Sample_Volume(s->Get_Sample_Handle()), full);
  s->Apply_Distance(60);
  EXPECT_NEAR(plat::audio::Sample_Volume(s->Get_Sample_Handle()), full / 2, 1);
  s->Apply_Distance(150);
  EXPECT_EQ(plat::audio::Sample_Volume(s->Get_Sample_Handle()), 0);
  s->Release_Ref();
}

// The owner never set the pitch bounds: the Doppler step moves the pitch, never to 0.
TEST_F(SceneTest, DopplerWithUnsetBoundsKeepsARate) {
  Start_Manager();
  Tone_File("mono.wav", 500);
  Sound3DClass::Set_Doppler_Switch(true);
  Sound3DClass* s = Manager->Create_3D_Sound("mono.wav")->As_Sound3D();
  s->Set_Culled(false);
  s->Allocate_Sample_Handle();
  ASSERT_TRUE(s->Has_Handle());
  s->VelocityScale = 1.0f;
  s->Set_Position(Vector3(50, 0, 0));
  s->Set_Listener_Transform(At(0, 0, 0));
  s->Set_Velocity(Vector3(-1, 0, 0), 100);  // coming closer
  EXPECT_GT(s->Get_Pitch_Factor(), 1.0f);
  EXPECT_LE(s->Get_Pitch_Factor(), 1.0f + 100 * 0.05f * 0.03003003f + 1e-5f);
  s->MaxPitchFactor = 1.05f;
  s->MinPitchFactor = 0.95f;
  for (int i = 0; i < 50; ++i) s->Set_Velocity(Vector3(-1, 0, 0), 100);
  EXPECT_FLOAT_EQ(s->Get_Pitch_Factor(), 1.05f);
  Sound3DClass::Set_Doppler_Switch(false);
  s->Release_Ref();
}

// Radius 50: added 49.9 units away it plays and is audible; at 50 it is culled and plays only when
// asked to start.
TEST_F(SceneTest, AddingDecidesAudibilityByTheRadius) {
  Start_Manager();
  Tone_File("mono.wav", 500);
  struct Case {
    float Distance;
    bool Start;
    bool Audible;
    bool Playing;
  } cases[] = {{49.9f, false, true, true}, {50.0f, false, false, false}, {50.0f, true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Distance);
    Sound3DClass* s = Placed("mono.wav", c.Distance, 0, 50);
    s->Add_To_Scene(c.Start);
    EXPECT_TRUE(s->Is_In_Scene());
    EXPECT_EQ(Scene().Is_Audible(s), c.Audible);
    EXPECT_EQ(s->Is_Culled(), !c.Audible);
    EXPECT_EQ(s->Is_Playing(), c.Playing);
    s->Remove_From_Scene();
    EXPECT_FALSE(s->Is_In_Scene());
    EXPECT_FALSE(s->Is_Playing());
    s->Release_Ref();
  }
  EXPECT_EQ(Scene().Get_Dynamic_Count(), 0);
}

// The frame update culls sounds that fell out of range and brings back those that came in.
TEST_F(SceneTest, FrameUpdateFollowsTheListener) {
  Start_Manager();
  Tone_File("mono.wav", 500);
  Sound3DClass* near_sound = Placed("mono.wav", 10, 0, 50);
  Sound3DClass* far_sound = Placed("mono.wav", 300, 0, 50);
  near_sound->Add_To_Scene(true);
  far_sound->Add_To_Scene(true);
  Manager->On_Frame_Update(16);
  EXPECT_TRUE(Scene().Is_Audible(near_sound));
  EXPECT_FALSE(Scene().Is_Audible(far_sound));
  EXPECT_GT(near_sound->Get_Runtime_Priority(), 0.5f);
  Scene().Set_Position(Vector3(290, 0, 0));
  Manager->On_Frame_Update(16);
  EXPECT_FALSE(Scene().Is_Audible(near_sound));
  EXPECT_TRUE(near_sound->Is_Culled());
  EXPECT_EQ(near_sound->Get_Runtime_Priority(), 0.0f);
  EXPECT_TRUE(Scene().Is_Audible(far_sound));
  EXPECT_FALSE(far_sound->Is_Culled());
  EXPECT_TRUE(Same_Translation(far_sound->Get_Listener_Transform(), Vector3(290, 0, 0)));
  // A moved sound's box follows it.
  far_sound->Set_Position(Vector3(0, 0, 0));
  Manager->On_Frame_Update(16);
  Manager->On_Frame_Update(16);
  EXPECT_FALSE(Scene().Is_Audible(far_sound));
  near_sound->Remove_From_Scene();
  far_sound->Remove_From_Scene();
  near_sound->Release_Ref();
  far_sound->Release_Ref();
}

// At 10 from the listener and 5 from the secondary listener a sound takes the secondary listener's
// transform.
TEST_F(SceneTest, NearerListenerWins) {
  Start_Manager();
  Tone_File("mono.wav", 500);
  auto* second = new SoundListenerClass;
  second->Set_Transform(At(15, 0, 0));
  Scene().Set_Secondary_Listener(second);
  Sound3DClass* s = Placed("mono.wav", 10, 0, 50);
  s->Add_To_Scene(true);
  Scene().On_Frame_Update(16);
  EXPECT_TRUE(Same_Translation(s->Get_Listener_Transform(), Vector3(15, 0, 0)));
  second->Set_Transform(At(-15, 0, 0));
  Scene().On_Frame_Update(16);
  EXPECT_TRUE(Same_Translation(s->Get_Listener_Transform(), Vector3(0, 0, 0)));
  Scene().Set_Secondary_Listener(nullptr);
  second->Release_Ref();
  s->Remove_From_Scene();
  s->Release_Ref();
}

TEST(LogicalSound, NotifyDelayAndSingleShot) {
  auto* lasting = new LogicalSoundClass;
  lasting->Set_Notify_Delay(1.5f);
  EXPECT_FLOAT_EQ(lasting->Get_Notify_Delay(), 1.5f);
  lasting->Set_Notify_Delay(2.0f);
  EXPECT_TRUE(lasting->Allow_Notify(10000));
  EXPECT_FALSE(lasting->Allow_Notify(12000));
  EXPECT_TRUE(lasting->Allow_Notify(12001));
  lasting->Set_Single_Shot(true);
  EXPECT_TRUE(lasting->Allow_Notify(12002));
  EXPECT_TRUE(lasting->Allow_Notify(12002));
  lasting->Release_Ref();
}

// A listener of scale 2 hears a sound of radius 10 at 20, not at 20.1.
TEST_F(SceneTest, ListenerScaleWidensHearing) {
  Start_Manager();
  for (float distance : {20.0f, 20.1f}) {
    Hearing hearing;
    auto* listener = new LogicalListenerClass;
    listener->Set_Scale(2.0f);
    listener->Set_Event_Handler(SoundSceneObjClass::EVENT_HEARD, &hearing);
    listener->Add_To_Scene(true);
    auto* sound = new LogicalSoundClass;
    sound->Set_DropOff_Radius(10);
    sound->Set_Single_Shot(true);
    sound->Set_Position(Vector3(distance, 0, 0));
    sound->Add_To_Scene(true);
    Scene().Collect_Logical_Sounds(4);
    EXPECT_EQ(hearing.Heard.size(), distance == 20.0f ? 1u : 0u) << distance;
    sound->Remove_From_Scene();
    listener->Remove_From_Scene();
    sound->Release_Ref();
    listener->Release_Ref();
  }
}

// Six listeners, at most four a call: 1-4, then 5, 6, 1, 2. A limit of -1 is 4.
TEST_F(SceneTest, LogicalListenersTakeTurns) {
  Start_Manager();
  std::vector<LogicalListenerClass*> listeners;
  for (int i = 0; i < 6; ++i) {
    listeners.push_back(new LogicalListenerClass);
    listeners.back()->Add_To_Scene(true);
  }
  auto order = [&] {
    std::vector<int> o;
    for (LogicalListenerClass* l : Scene().Peek_Logical_Listeners())
      o.push_back(int(std::find(listeners.begin(), listeners.end(), l) - listeners.begin()));
    return o;
  };
  Scene().Collect_Logical_Sounds(4);
  EXPECT_EQ(order(), (std::vector<int>{4, 5, 0, 1, 2, 3}));
  Scene().Collect_Logical_Sounds(-1);
  EXPECT_EQ(order(), (std::vector<int>{2, 3, 4, 5, 0, 1}));
  Scene().Collect_Logical_Sounds(9);
  EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  for (LogicalListenerClass* l : listeners) {
    l->Remove_From_Scene();
    l->Release_Ref();
  }
}

// Three listeners: a single-shot sound is heard by each in range and leaves the scene in that call;
// a lasting sound stays.
TEST_F(SceneTest, SingleShotSoundsLeaveOnceEveryListenerHadItsPass) {
  Start_Manager();
  Hearing hearing;
  std::vector<LogicalListenerClass*> listeners;
  for (float x : {0.0f, 5.0f, 500.0f}) {
    auto* l = new LogicalListenerClass;
    l->Set_Position(Vector3(x, 0, 0));
    l->Set_Event_Handler(SoundSceneObjClass::EVENT_HEARD, &hearing);
    l->Add_To_Scene(true);
    listeners.push_back(l);
  }
  auto* shot = new LogicalSoundClass;
  shot->Set_Single_Shot(true);
  shot->Set_DropOff_Radius(20);
  shot->Add_To_Scene(true);
  auto* lasting = new LogicalSoundClass;
  lasting->Set_DropOff_Radius(1);
  lasting->Set_Position(Vector3(500, 0, 0));
  lasting->Add_To_Scene(true);
  Advance(3000);  // a lasting sound waits out its delay from the start of the clock
  Scene().Collect_Logical_Sounds(4);
  EXPECT_EQ(hearing.Heard.size(), 3u);  // the shot twice, the lasting sound once
  EXPECT_FALSE(shot->Is_In_Scene());
  EXPECT_TRUE(lasting->Is_In_Scene());
  EXPECT_EQ(Scene().Get_Logical_Sound_Count(), 1);
  Scene().Flush();
  EXPECT_EQ(Scene().Get_Logical_Sound_Count(), 0);
  EXPECT_EQ(Scene().Get_Logical_Listener_Count(), 3);
  shot->Release_Ref();
  lasting->Release_Ref();
  for (LogicalListenerClass* l : listeners) {
    l->Remove_From_Scene();
    l->Release_Ref();
  }
}

// The reverb twin plays in the sound's place with its state and gives the sample back when released.
TEST_F(SceneTest, ReverbTwinPlaysInsteadOfTheSound) {
  Start_Manager();
  Tone_File("mono.wav", 2000);
  SoundEffectClass* s = Manager->Create_Sound_Effect("mono.wav");
  ASSERT_NE(s, nullptr);
  s->Set_Culled(false);
  s->Set_Volume(0.6f);
  ASSERT_TRUE(s->Play());
  ASSERT_TRUE(s->Has_Handle());
  SoundEffectClass* twin = s->Get_Reverb_Twin();
  ASSERT_NE(twin, nullptr);
  EXPECT_NE(twin->As_FilteredSound3D(), nullptr);
  EXPECT_EQ(s->Get_Reverb_Twin(), twin);
  EXPECT_FALSE(s->Has_Handle());
  EXPECT_TRUE(twin->Has_Handle());
  EXPECT_TRUE(twin->Is_Playing());
  EXPECT_EQ(twin->Peek_Buffer(), s->Peek_Buffer());
  Advance(500);
  Manager->On_Frame_Update(16);
  EXPECT_EQ(twin->Get_Play_Position(), s->Get_Play_Position());
  s->Release_Reverb_Twin();
  EXPECT_TRUE(s->Has_Handle());
  s->Stop();
  s->Release_Ref();
}
