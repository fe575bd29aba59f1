// The 2D sound: play states, loops on its own clock, fades, pause and resume, volume and pan.

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/audio_hooks.h"
#include "engine/audio/qfaudio.h"
#include "engine/audio/sound_buffer.h"
#include "engine/audio/sound_effect.h"
#include "engine/audio/sound_handle.h"
#include "platform/audio/sound_system.h"
#include "tests/engine/audio/audio_fixture.h"

namespace {

// Plays one 2D sound at a time through the manager and checks its state, its events and the
// platform sample behind it. Time moves only when a test calls Advance or, for fades, when the
// frame-step hook returns FrameStep. The sound catches up with that time in
// Manager->On_Frame_Update or in a direct Update_Play_Position. Each test gets its sound from
// Sound(), which also starts the manager, and gives that reference back with Release_Ref at the
// end.
uint32_t FrameStep = 0;
uint32_t Frame_Step() { return FrameStep; }

// Logs events in the order they arrive, 1 for started and 2 for ended, so a single vector compare
// checks both order and count.
struct Ends : SoundCallbackClass {
  std::vector<int> Events;
  void On_Sound_Started(SoundSceneObjClass*) override { Events.push_back(1); }
  void On_Sound_Ended(SoundSceneObjClass*) override { Events.push_back(2); }
};

class SoundEffectTest : public AudioTest {
 protected:
  // The caller owns the returned reference. The check is an EXPECT because gtest's ASSERT macros
  // need a function that returns void.
  SoundEffectClass* Sound(int ms) {
    Start_Manager();
    SoundEffectClass* s = Manager->Create_Sound_Effect(Tone_File("tone.wav", ms).c_str());
    EXPECT_NE(s, nullptr);
    return s;
  }
};

}  // namespace

// A 2000 ms sound of 3 passes, started at 0: at 4500 ms it is 500 ms into its third pass; at 6100 ms
// it has ended and said so.
TEST_F(SoundEffectTest, FiniteLoopsEndOnTheSoundsOwnClock) {
  SoundEffectClass* s = Sound(2000);
  EXPECT_EQ(s->Get_Duration(), 2000);
  Ends ends;
  // The mask 3 is 1 | 2, the started and ended events.
  s->Set_Event_Handler(3, &ends);
  s->Set_Loop_Count(3);
  ASSERT_TRUE(s->Play());
  EXPECT_TRUE(s->Is_Playing());
  EXPECT_TRUE(s->Has_Handle());
  EXPECT_EQ(Manager->Get_Playlist_Count(0), 1);
  Advance(4500);
  Manager->On_Frame_Update(16);
  // 4500 ms is two whole passes of 2000 with 500 over. Two of the three passes are used up, and
  // the one now playing still counts as left.
  EXPECT_EQ(s->Get_Play_Position(), 500);
  EXPECT_EQ(s->Get_Loops_Left(), 1);
  EXPECT_TRUE(s->Is_Playing());
  // The clock is now at 6100 ms, past the 3 x 2000 = 6000 ms the sound lasts.
  Advance(1600);
  Manager->On_Frame_Update(16);
  EXPECT_EQ(s->Get_State(), SoundEffectClass::STATE_STOPPED);
  EXPECT_FALSE(s->Has_Handle());
  EXPECT_EQ(ends.Events, (std::vector<int>{1, 2}));
  EXPECT_EQ(Manager->Get_Finished_Count(), 1);
  // The next update releases the finished sound's play-list reference.
  EXPECT_EQ(s->Num_Refs(), 2);
  Manager->On_Frame_Update(16);
  EXPECT_EQ(Manager->Get_Playlist_Count(0), 0);
  EXPECT_EQ(s->Num_Refs(), 1);
  s->Release_Ref();
}

TEST_F(SoundEffectTest, ForeverNeverEndsByItself) {
  SoundEffectClass* s = Sound(100);
  // A loop count of 0 means endless. The loop below runs 20 x 777 = 15540 ms, more than 155 passes
  // of this 100 ms sound.
  s->Set_Loop_Count(0);
  s->Play();
  for (int i = 0; i < 20; ++i) {
    Advance(777);
    Manager->On_Frame_Update(16);
  }
  EXPECT_TRUE(s->Is_Playing());
  EXPECT_EQ(s->Get_Play_Position(), 0);  // its position is never advanced by the frame update
  s->Stop();
  s->Release_Ref();
}

TEST_F(SoundEffectTest, FadeInFollowsTheFrameStep) {
  // The frame updates in this test pass 0, so the 250 ms that moves the fade can only come from
  // this hook.
  Set_Audio_Frame_Step_Hook(Frame_Step);
  FrameStep = 250;
  SoundEffectClass* s = Sound(2000);
  s->Set_Volume(0.8f);
  // Fade_In starts the sound itself; no Play call is needed. The runtime volume begins at 0 and
  // climbs to the set volume of 0.8.
  s->Fade_In(1000);
  EXPECT_TRUE(s->Is_Playing());
  EXPECT_FLOAT_EQ(s->Get_Runtime_Volume(), 0.0f);
  Manager->On_Frame_Update(0);
  // After one 250 ms step, 750 of the 1000 ms are left, a share of 0.75, so the volume is 0.8 x
  // 0.25 = 0.2.
  EXPECT_FLOAT_EQ(s->Get_Runtime_Volume(), 0.8f * (1.0f - 0.75f));
  for (int i = 0; i < 3; ++i) Manager->On_Frame_Update(0);
  EXPECT_FLOAT_EQ(s->Get_Runtime_Volume(), 0.8f);
  EXPECT_EQ(s->Get_Fade_Mode(), SoundEffectClass::FADE_NONE);

  // One step of 250 is half of this fade, giving 0.8 x 0.5 = 0.4; the second step completes it.
  s->Fade_Out(500);
  Manager->On_Frame_Update(0);
  EXPECT_FLOAT_EQ(s->Get_Runtime_Volume(), 0.4f);
  Manager->On_Frame_Update(0);
  EXPECT_EQ(s->Get_State(), SoundEffectClass::STATE_STOPPED);  // the end of a fade-out stops it
  s->Release_Ref();
}

TEST_F(SoundEffectTest, PauseAndResumeKeepThePosition) {
  SoundEffectClass* s = Sound(5000);
  s->Play();
  Advance(1200);
  ASSERT_TRUE(s->Pause());
  EXPECT_FALSE(s->Has_Handle());
  EXPECT_FALSE(s->Pause());
  // This wait is as long as the whole sound. Were paused time counted, the position after Resume
  // could not still be 1200.
  Advance(5000);
  ASSERT_TRUE(s->Resume());
  EXPECT_FALSE(s->Resume());
  EXPECT_TRUE(s->Has_Handle());
  s->Update_Play_Position();
  EXPECT_EQ(s->Get_Play_Position(), 1200);
  Advance(100);
  s->Update_Play_Position();
  EXPECT_EQ(s->Get_Play_Position(), 1300);
  // Seeking past the end is ignored.
  s->Seek(5000);
  s->Update_Play_Position();
  EXPECT_EQ(s->Get_Play_Position(), 1300);
  // A seek inside the sound shows in the position at once, without an update.
  s->Seek(4000);
  EXPECT_EQ(s->Get_Play_Position(), 4000);
  EXPECT_TRUE(s->Stop());
  EXPECT_FALSE(s->Stop());
  s->Release_Ref();
}

TEST_F(SoundEffectTest, VolumePanAndPitchReachTheSample) {
  SoundEffectClass* s = Sound(1000);
  Manager->Set_Sound_Effects_Volume(0.5f);
  s->Play();
  ASSERT_TRUE(s->Has_Handle());
  const int32_t sample = s->Get_Sample_Handle();
  s->Set_Volume(1.5f);  // clamped
  // The product is 63.5, and the sample gets it cut down to 63, not rounded up.
  EXPECT_EQ(plat::audio::Sample_Volume(sample), 63);  // 1.0 x 0.5 x 127
  s->Set_Pan(0.0f);
  EXPECT_EQ(plat::audio::Sample_Pan(sample), 0);
  EXPECT_FLOAT_EQ(s->Get_Pan(), 0.0f);
  s->Set_Pitch_Factor(1.5f);
  // 1.5 times the tone's own rate of 22050.
  EXPECT_EQ(plat::audio::Sample_Playback_Rate(sample), 33075);
  // Slot 0 of the sample's user data points back to the sound that owns it, and must be cleared
  // when the sample is given up.
  EXPECT_EQ(plat::audio::Sample_User_Data(sample, 0), reinterpret_cast<intptr_t>(s));
  Manager->Set_Sound_Effects_Volume(1.0f);  // sounds of the type follow
  EXPECT_EQ(plat::audio::Sample_Volume(sample), 127);
  s->Set_Priority(7.0f);
  EXPECT_FLOAT_EQ(s->Get_Priority(), 1.0f);
  s->Stop();
  EXPECT_EQ(plat::audio::Sample_User_Data(sample, 0), 0);  // freed
  s->Release_Ref();
}

TEST_F(SoundEffectTest, CullingFreesAndTakesTheSample) {
  SoundEffectClass* s = Sound(1000);
  s->Play();
  ASSERT_TRUE(s->Has_Handle());
  SoundHandleClass* handle = s->Peek_Handle();
  s->Set_Culled(true);  // unchanged (sounds start culled): the handle stays
  EXPECT_EQ(s->Peek_Handle(), handle);
  // The sound already has a handle, so this takes no new one.
  s->Set_Culled(false);
  EXPECT_EQ(s->Peek_Handle(), handle);
  s->Set_Culled(true);
  EXPECT_FALSE(s->Has_Handle());
  // The sound gets a sample again without a second Play, because culling takes the sample but does
  // not stop the sound.
  s->Set_Culled(false);
  EXPECT_TRUE(s->Has_Handle());
  s->Stop();
  s->Release_Ref();
}

TEST_F(SoundEffectTest, NewSoundsPausedWaitForResumeAll) {
  SoundEffectClass* s = Sound(1000);
  Manager->Set_New_Sounds_Paused(true);
  // Play succeeds even though the sound goes straight to paused and holds no sample yet.
  ASSERT_TRUE(s->Play());
  EXPECT_EQ(s->Get_State(), SoundEffectClass::STATE_PAUSED);
  EXPECT_FALSE(s->Has_Handle());
  Manager->Resume_All_Sounds();
  EXPECT_TRUE(s->Is_Playing());
  EXPECT_TRUE(s->Has_Handle());
  s->Stop();
  s->Release_Ref();
}

TEST_F(SoundEffectTest, NewBufferWhilePlaying) {
  SoundEffectClass* s = Sound(1000);
  s->Play();
  SoundBufferClass* other = Manager->Get_Sound_Buffer(Tone_File("other.wav", 500).c_str(), false);
  ASSERT_NE(other, nullptr);
  s->Set_Buffer(other);
  // The test drops its own reference straight after the hand-over; the checks below read the new
  // buffer through the sound.
  other->Release_Ref();
  EXPECT_TRUE(s->Is_Playing());
  EXPECT_EQ(s->Get_Duration(), 500);
  EXPECT_STREQ(s->Get_Filename(), "other.wav");
  s->Stop();
  s->Release_Ref();
}
