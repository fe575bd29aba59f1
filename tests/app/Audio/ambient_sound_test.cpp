// The ambient sound manager: loops while a channel is current, random sounds on their delays with
// random pans or at a position, tracked sounds on bones, fades when switching, bad channels.

#include <gtest/gtest.h>

#include <string>

#include "app/Audio/ambient_sound.h"
#include "app/Audio/sound_library.h"
#include "engine/audio/audio_hooks.h"
#include "engine/audio/delayed_release.h"
#include "engine/audio/qfaudio.h"
#include "engine/audio/sound3d.h"
#include "engine/audio/sound_effect.h"
#include "engine/audio/sound_scene.h"
#include "tests/app/Audio/fake_model.h"
#include "tests/engine/audio/audio_fixture.h"
#include "tests/support/report_capture.h"

namespace {


class AmbientTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    Install_Fake_Model_Hooks("mast", 2);
    Tone_File("loop.wav", 2000);
    Tone_File("blip.wav", 100);
    Folder.Write_Text("sounds.ini",
                      "[Loop]\nSoundFilename=loop.wav\nSoundLoopCount=0\n[Blip]\nSoundFilename=blip.wav\n"
                      "[Hum]\nSoundFilename=loop.wav\nSoundLoopCount=0\n");
    SoundLibraryClass::Init();
  }
  void TearDown() override {
    SoundLibraryClass::Shutdown();
    Set_Sound_Render_Obj_Hooks(nullptr);
    AudioTest::TearDown();
  }
  QFAudioClass& Audio() { return *SoundLibraryClass::Get_Audio(); }
};

}  // namespace

// MinDelay = MaxDelay = 5000: first 5 s after the switch, then every 5 s; pans 0.8..0.2 as 0.2..0.8.
TEST_F(AmbientTest, RandomSoundsRecurOnTheirDelay) {
  AmbientSoundManagerClass ambient(2);
  ambient.Add_Random_Sound(1, "Blip", 5000, 5000, 0.8f, 0.2f, false);
  const AmbientRandomSound* r = ambient.Peek_Random_Sound(1, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->MinPan, 0.2f);
  EXPECT_EQ(r->MaxPan, 0.8f);
  ambient.Set_Channel(1, 0, 1000);
  std::vector<int> plays;
  for (int now = 1000; now <= 16000; now += 100) {
    const int before = Audio().Get_Playlist_Count(0);
    ambient.Update(now);
    if (Audio().Get_Playlist_Count(0) > before) plays.push_back(now);
    if (ambient.Get_Active_Count() > 0 && ambient.Peek_Active(ambient.Get_Active_Count() - 1) != nullptr) {
      const float pan = ambient.Peek_Active(ambient.Get_Active_Count() - 1)->Get_Pan();
      EXPECT_GE(pan, 0.19f);
      EXPECT_LE(pan, 0.81f);
    }
    Advance(100);
    Audio().On_Frame_Update(100);
  }
  EXPECT_EQ(plays, (std::vector<int>{6000, 11000, 16000}));
}

// Switching with a 500 ms fade fades the old loops while the new ones start; the same channel again
// restarts its loops.
TEST_F(AmbientTest, SwitchingChannelsFadesTheOldAtmosphere) {
  AmbientSoundManagerClass ambient(2);
  ambient.Add_Looping_Sound(0, "Loop");
  ambient.Add_Looping_Sound(1, "Hum");
  ambient.Add_Looping_Sound(1, "Missing");
  ambient.Set_Channel(0, 0, 0);
  ASSERT_EQ(ambient.Get_Active_Count(), 1);
  SoundEffectClass* old = ambient.Peek_Active(0);
  old->Add_Ref();
  ambient.Set_Channel(1, 500, 0);
  EXPECT_EQ(old->Get_Fade_Mode(), SoundEffectClass::FADE_OUT);
  EXPECT_EQ(ambient.Get_Active_Count(), 2);  // the hum and a null entry for the missing name
  EXPECT_TRUE(ambient.Peek_Active(0)->Is_Playing());
  EXPECT_EQ(ambient.Peek_Active(1), nullptr);
  old->Release_Ref();
  SoundEffectClass* hum = ambient.Peek_Active(0);
  hum->Add_Ref();
  ambient.Set_Channel(1, 0, 0);
  EXPECT_FALSE(hum->Is_Playing());
  EXPECT_NE(ambient.Peek_Active(0), hum);
  hum->Release_Ref();
}

// Tracked sounds follow a bone; the root bone adds nothing; fixed-position sounds play in 3D only
// through Update_At.
TEST_F(AmbientTest, TrackedAndPlacedSounds) {
  FakeModel ship;
  ship.Bone.Set_Translation(Vector3(3, 4, 5));
  {
    AmbientSoundManagerClass ambient(1);
    ambient.Add_Tracked_Looping_Sound(0, "Hum", As_Obj(ship), "mast");
    ambient.Add_Tracked_Looping_Sound(0, "Hum", As_Obj(ship), "root");
    ambient.Add_Tracked_Random_Sound(0, "Blip", 100, 100, As_Obj(ship), "mast");
    ambient.Add_Random_Sound(0, "Blip", 100, 100, 0.5f, 0.5f, true);
    EXPECT_EQ(ambient.Get_Tracked_Count(0), 2);
    EXPECT_EQ(ship.Refs, 2);
    ambient.Set_Channel(0, 0, 0);
    EXPECT_EQ(Audio().Get_Sound_Scene()->Get_Dynamic_Count(), 1);
    ambient.Update(100);  // the placed sound plays panned in 2D; the tracked random one waits
    ASSERT_EQ(ambient.Get_Active_Count(), 1);
    EXPECT_EQ(ambient.Peek_Active(0)->As_Sound3D(), nullptr);
    Matrix3x4 at;
    at.Set_Translation(Vector3(1, 1, 1));
    ambient.Update_At(200, at);
    ASSERT_EQ(ambient.Get_Active_Count(), 3);
    EXPECT_NE(ambient.Peek_Active(1)->As_Sound3D(), nullptr);
    EXPECT_EQ(ambient.Peek_Active(2)->Get_Position().y, 4.0f);
  }
  EXPECT_EQ(Audio().Get_Sound_Scene()->Get_Dynamic_Count(), 0);
  Reset_Delayed_Release_For_Test();  // the scene's proxies, and the sounds they hold, go now
  Audio().On_Frame_Update(16);       // and the stopped sounds leave the play list
  EXPECT_EQ(ship.Refs, 0);
}

TEST_F(AmbientTest, BadChannelsAndDelaysAreReported) {
  ReportCapture reports;
  AmbientSoundManagerClass ambient(2);
  ambient.Add_Looping_Sound(2, "Loop");
  ambient.Add_Looping_Sound(-1, "Loop");
  ambient.Set_Channel(5, 0, 0);
  ambient.Allocate_Channels(3);
  EXPECT_EQ(reports.Count(), 4u);
  ambient.Add_Random_Sound(0, "Blip", 900, 100, 0.5f, 0.5f, false);
  EXPECT_EQ(ambient.Peek_Random_Sound(0, 0)->MinDelay, 100);
  EXPECT_TRUE(reports.Contains("exchanged"));
  EXPECT_EQ(ambient.Get_Current_Channel(), -1);
  ambient.Update(1000);
  ambient.Stop_All();
  EXPECT_EQ(ambient.Get_Num_Channels(), 0);
}
