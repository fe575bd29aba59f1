// The audio manager: start-up and settings, devices, the buffer cache, the sample pools and their
// stealing rules, exclusive channels, play lists, background music and shut-down.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Qflib/cmdline.h"
#include "Qflib/registry.h"
#include "engine/audio/delayed_release.h"
#include "engine/audio/qfaudio.h"
#include "engine/audio/sound_buffer.h"
#include "engine/audio/sound_effect.h"
#include "platform/audio/sound_system.h"
#include "tests/engine/audio/audio_fixture.h"
#include "tests/support/report_capture.h"

namespace {

// Drives an audio manager through its public calls and checks what it decides: which settings it
// takes, which sound holds a sample, which one owns a channel and how many references are left.
// Settings have to be written before Start_Manager, because Initialize reads them; a sound file
// only has to exist before the sound naming it is created. In the stealing tests Fill_Pool first
// makes the 2D samples busy, further sounds then compete by type, priority and runtime priority,
// and Drop gives the samples back.
class QFAudioTest : public AudioTest {
 protected:
  // Sound effects that each hold one of the 2D samples.
  std::vector<SoundEffectClass*> Fill_Pool(float priority, int group = -1) {
    std::vector<SoundEffectClass*> sounds;
    const std::string file = Tone_File("fill.wav", 1000);
    for (int i = 0; i < Manager->Get_2D_Sample_Count(); ++i) {
      SoundEffectClass* s = Manager->Create_Sound_Effect(file.c_str());
      s->Set_Priority(priority);
      // With 16 samples these run from 0.10 to 0.25, all different, so sounds[0] is the one clear
      // loser when a sample must be taken from equal priorities.
      s->Set_Runtime_Priority(0.1f + 0.01f * i);
      s->Set_Group(group);
      // Well above the pool size, so that the limit on instances cannot refuse a sample before the
      // pool is full.
      s->Set_Instance_Limit(100);
      s->Play();
      EXPECT_TRUE(s->Has_Handle());
      sounds.push_back(s);
    }
    return sounds;
  }
  void Drop(std::vector<SoundEffectClass*>& sounds) {
    // Stop comes before Release_Ref because the play list holds a reference of its own: releasing
    // alone would leave the sound playing on its sample.
    for (SoundEffectClass* s : sounds) {
      s->Stop();
      s->Release_Ref();
    }
    // The pointers may be dead after the release, so the caller's vector is emptied as well.
    sounds.clear();
  }
};

}  // namespace

TEST_F(QFAudioTest, StartsWithDefaultsOnTheNullOutput) {
  QFAudioClass& audio = Start_Manager();
  EXPECT_FALSE(audio.Is_Disabled());
  EXPECT_NE(audio.Get_Driver(), nullptr);
  EXPECT_EQ(audio.Get_2D_Sample_Count(), 16);
  EXPECT_EQ(audio.Get_3D_Sample_Count(), 16);
  EXPECT_EQ(audio.Get_Playback_Rate(), 44100);
  EXPECT_EQ(audio.Get_Bits(), 16);
  EXPECT_TRUE(audio.Is_Stereo());
  // The only provider, and the first listed when none has a preferred name.
  EXPECT_EQ(audio.Get_Provider_Count(), 1);
  EXPECT_STREQ(audio.Get_3D_Provider_Name(), "OpenAL Soft");
  EXPECT_EQ(audio.Find_3D_Device(1), -1);
  EXPECT_FLOAT_EQ(audio.Get_Effects_Level(), 0.0f);
  EXPECT_EQ(audio.Get_Reverb_Filter(), 1);
  // Default volumes from the built-in defaults: 31, 43, 50, 100 percent.
  EXPECT_FLOAT_EQ(audio.Get_Music_Volume(), 0.31f);
  EXPECT_FLOAT_EQ(audio.Get_Sound_Effects_Volume(), 0.43f);
  EXPECT_FLOAT_EQ(audio.Get_Dialog_Volume(), 0.5f);
  EXPECT_FLOAT_EQ(audio.Get_Cinematic_Volume(), 1.0f);
  // Nothing has changed the effects volume yet, so the saved value equals it.
  EXPECT_FLOAT_EQ(audio.Get_Saved_Sound_Volume(), 0.43f);
  EXPECT_EQ(QFAudioClass::Get_Instance(), &audio);
  // Destroyed here rather than in TearDown so that the cleared instance pointer can be seen; the
  // later reset of an empty pointer does nothing.
  Manager.reset();
  EXPECT_EQ(QFAudioClass::Get_Instance(), nullptr);
}

TEST_F(QFAudioTest, VolumesFromTheIniAndTheRegistryAreClamped) {
  Folder.Write_Text("QFAudio.ini", "[Default Volume]\nSOUND_VOLUME=150\nMUSIC_VOLUME=-20\n");
  // The key holds no sound or music volume, which leaves those two to the INI file.
  Registry("\"dialog volume\"=dword:000000fa\n\"speaker type\"=dword:00000002\n");
  QFAudioClass& audio = Start_Manager();
  EXPECT_FLOAT_EQ(audio.Get_Sound_Effects_Volume(), 1.0f);  // INI 150 -> 100 %
  EXPECT_FLOAT_EQ(audio.Get_Music_Volume(), 0.0f);          // INI -20 -> 0 %
  EXPECT_FLOAT_EQ(audio.Get_Dialog_Volume(), 1.0f);         // registry 250 % -> 1.0
}

TEST_F(QFAudioTest, SettingsKeyAndEnableFlags) {
  // Hex 5622 is 22050. The device name is stored in another case than the provider's own, and the
  // provider's spelling is what comes back.
  Registry("\"stereo\"=dword:00000000\n\"hertz\"=dword:00005622\n\"sound enabled\"=dword:00000000\n"
           "\"device name\"=\"openal SOFT\"\n");
  QFAudioClass& audio = Start_Manager();
  EXPECT_FALSE(audio.Is_Stereo());
  EXPECT_EQ(audio.Get_Playback_Rate(), 22050);
  EXPECT_STREQ(audio.Get_3D_Provider_Name(), "OpenAL Soft");
  // "sound enabled" set to 0 turns off type 1. The sound made below has that type from its
  // creation, without a Set_Type call.
  EXPECT_FALSE(audio.Is_Type_Enabled(1));
  // A disabled type gets no sample; the sound still runs on its clock.
  SoundEffectClass* s = audio.Create_Sound_Effect(Tone_File("a.wav", 500).c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->Play());
  EXPECT_FALSE(s->Has_Handle());
  s->Stop();
  s->Release_Ref();
}

// With a read-only registry a missing key is not created and cannot be opened.
TEST_F(QFAudioTest, MissingSettingsKeyOpensNoDevice) {
  RegistryClass::Set_Read_Only(true);
  // Start_Manager is not used, as it names the sound key, which SetUp has already put in the
  // store.
  Manager = std::make_unique<QFAudioClass>();
  Manager->Initialize("Software\\Nobody\\Here");
  // The flag is static and the fixture does not reset it, so it is put back at once; left on, it
  // would reach the tests that follow.
  RegistryClass::Set_Read_Only(false);
  EXPECT_EQ(Manager->Get_Driver(), nullptr);
  // Having no device is not the same as being disabled: a disabled manager returns null from
  // Create_Sound_Effect, this one still makes sounds.
  EXPECT_EQ(Manager->Get_2D_Sample_Count(), 0);
  SoundEffectClass* s = Manager->Create_Sound_Effect(Tone_File("a.wav", 500).c_str());
  ASSERT_NE(s, nullptr);  // sounds are made, and stay silent
  EXPECT_TRUE(s->Play());
  EXPECT_FALSE(s->Has_Handle());
  s->Stop();
  s->Release_Ref();
}

TEST_F(QFAudioTest, RefusedRatesAreHalvedAndBadSettingsReported) {
  QFAudioClass& audio = Start_Manager();
  // The output takes at most 192000 Hz: 300000 is refused, 150000 opens on the second try.
  EXPECT_EQ(audio.Open_2D_Device(true, 16, 300000), 1);
  EXPECT_EQ(audio.Get_Playback_Rate(), 150000);
  EXPECT_EQ(audio.Get_2D_Sample_Count(), 16);
  // Capturing starts only now, so the message found must come from the bad settings and not from
  // the refused rate above.
  ReportCapture reports;
  // Bad settings do not make the call fail: it still returns 1, and the rate of -5 is replaced by
  // the default 44100.
  EXPECT_EQ(audio.Open_2D_Device(true, 12, -5), 1);
  EXPECT_TRUE(reports.Contains("out of range"));
  EXPECT_EQ(audio.Get_Playback_Rate(), 44100);
}

TEST_F(QFAudioTest, NoAudioSwitchWinsOverTheRegistry) {
  // This replaces the whole store written by SetUp, so the sound key is listed again for
  // Initialize to open.
  Folder.Write_Text("registry.ini", "[SOFTWARE\\Quillfen\\QFAudio]\n\"Disabled\"=dword:00000000\n[" +
                                        std::string(SOUND_KEY) + "]\n");
  // The switch must be parsed before the manager starts, because the answer is worked out once and
  // then remembered until Reset_Disabled_Check_For_Test.
  Parse_Command_Line("-noaudio", "@");
  QFAudioClass& audio = Start_Manager();
  EXPECT_TRUE(audio.Is_Disabled());
  EXPECT_EQ(audio.Get_Driver(), nullptr);
  EXPECT_EQ(audio.Create_Sound_Effect(Tone_File("a.wav", 100).c_str()), nullptr);
  // With the switch gone, the next check can only be answered from the remembered decision.
  Free_Command_Line();
  EXPECT_TRUE(audio.Is_Disabled());  // decided once for the process
}

TEST_F(QFAudioTest, RegistryCanDisable) {
  Folder.Write_Text("registry.ini", "[SOFTWARE\\Quillfen\\QFAudio]\n\"Disabled\"=dword:00000001\n");
  EXPECT_TRUE(Start_Manager().Is_Disabled());
  // This temporary manager is never initialised: the answer is there after construction.
  EXPECT_TRUE(QFAudioClass(true).Is_Disabled());
}

TEST_F(QFAudioTest, CacheSharesBuffersByNameWithoutCase) {
  QFAudioClass& audio = Start_Manager();
  Tone_File("Shared.wav", 200);
  SoundBufferClass* a = audio.Get_Sound_Buffer("Shared.wav", false);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Num_Refs(), 2);  // the cache's and the caller's
  SoundBufferClass* b = audio.Get_Sound_Buffer("SHARED.WAV", false);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->Num_Refs(), 3);
  EXPECT_EQ(audio.Get_Cache_Count(), 1);
  // a and b are one object, so this takes the count from 3 to 2. Flushing then drops the cache's
  // reference and leaves 1, the one held through a.
  b->Release_Ref();
  audio.Flush_Cache();
  EXPECT_EQ(audio.Get_Cache_Count(), 0);
  EXPECT_EQ(a->Num_Refs(), 1);
  a->Release_Ref();
  EXPECT_EQ(audio.Find_Cached_Buffer("Shared.wav"), nullptr);
}

TEST_F(QFAudioTest, LargeFilesStreamFor2DOnly) {
  QFAudioClass& audio = Start_Manager();
  // 12478 mono frames of 2 bytes are 24956 bytes, and the 44-byte header makes 25000, enough for a
  // 2D buffer to be streamed.
  Folder.Write_Text("big.wav", wavetest::Pcm16_Wave(1, 22050, wavetest::Sine(12478, 1, 22050, 300.0)));
  ASSERT_EQ(Folder.Read_Bytes("big.wav").size(), 25000u);
  SoundBufferClass* flat = audio.Get_Sound_Buffer("big.wav", false);
  ASSERT_NE(flat, nullptr);
  EXPECT_TRUE(flat->Is_Streaming());
  flat->Release_Ref();
  // Without the flush the second request would find the streamed buffer under the same name.
  audio.Flush_Cache();
  SoundBufferClass* whole = audio.Get_Sound_Buffer("big.wav", true);
  ASSERT_NE(whole, nullptr);
  EXPECT_FALSE(whole->Is_Streaming());
  whole->Release_Ref();
}

TEST_F(QFAudioTest, MissingAndBadFiles) {
  QFAudioClass& audio = Start_Manager();
  EXPECT_EQ(audio.Create_Sound_Effect("missing.wav"), nullptr);
  EXPECT_EQ(audio.Create_Sound_Effect(nullptr), nullptr);
  // A file that exists but is empty is treated differently from a missing one, which gives no
  // sound at all.
  Folder.Write_Text("empty.wav", "");
  SoundEffectClass* s = audio.Create_Sound_Effect("empty.wav");
  ASSERT_NE(s, nullptr);  // a sound without a buffer: it plays silently
  EXPECT_EQ(s->Peek_Buffer(), nullptr);
  EXPECT_EQ(audio.Get_Cache_Count(), 0);
  EXPECT_TRUE(s->Play());
  EXPECT_FALSE(s->Has_Handle());
  s->Stop();
  s->Release_Ref();

  ReportCapture reports;
  // Format 0x11 is IMA ADPCM, here with 4 bits and a block size of 0, from which no length can be
  // worked out. The failure shows as a report and a duration of 0, not as a failed Play.
  Folder.Write_Text("bad.wav", wavetest::Wave(0x11, 1, 22050, 4, 0, std::string(100, 'x')));
  s = audio.Create_Sound_Effect("bad.wav");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->Play());
  EXPECT_TRUE(reports.Contains("ADPCM block size 0"));
  EXPECT_EQ(s->Get_Duration(), 0);
  s->Stop();
  s->Release_Ref();
}

TEST_F(QFAudioTest, MusicAlwaysStealsFromSoundEffects) {
  QFAudioClass& audio = Start_Manager();
  std::vector<SoundEffectClass*> sounds = Fill_Pool(0.5f);
  SoundEffectClass* low = audio.Create_Sound_Effect(Tone_File("low.wav", 100).c_str());
  low->Set_Priority(0.4f);
  low->Play();
  EXPECT_FALSE(low->Has_Handle());  // nothing below 0.4 to take from

  SoundEffectClass* music = audio.Create_Sound_Effect(Tone_File("music.wav", 100).c_str());
  // Only the type is changed. The priority stays as created, so it is being music that wins the
  // sample.
  music->Set_Type(0);
  music->Play();
  EXPECT_TRUE(music->Has_Handle());
  EXPECT_FALSE(sounds[0]->Has_Handle());  // the lowest runtime priority among the lowest priority
  for (size_t i = 1; i < sounds.size(); ++i) EXPECT_TRUE(sounds[i]->Has_Handle());
  // The pool was filled in order, so sounds[0] held sample 0 and the music took over that very
  // one. Valid indices are 0 to 15; others give null.
  EXPECT_EQ(audio.Get_Sample_Owner(0), music);
  EXPECT_EQ(audio.Get_Sample_Owner(-1), nullptr);
  EXPECT_EQ(audio.Get_Sample_Owner(16), nullptr);
  for (SoundEffectClass* s : {low, music}) {
    s->Stop();
    s->Release_Ref();
  }
  Drop(sounds);
}

TEST_F(QFAudioTest, GroupLimitTakesFromTheQuietestInstance) {
  QFAudioClass& audio = Start_Manager();
  const std::string file = Tone_File("g.wav", 500);
  std::vector<SoundEffectClass*> group;
  // No instance limit is set, so the default applies. These four take only 4 of the 16 samples,
  // hence the fifth is refused by the group limit and not for want of a free sample.
  for (int i = 0; i < 4; ++i) {
    SoundEffectClass* s = audio.Create_Sound_Effect(file.c_str());
    s->Set_Group(7);
    s->Set_Runtime_Priority(0.2f + 0.1f * i);
    s->Play();
    ASSERT_TRUE(s->Has_Handle());
    group.push_back(s);
  }
  SoundEffectClass* fifth = audio.Create_Sound_Effect(file.c_str());
  fifth->Set_Group(7);
  fifth->Set_Runtime_Priority(0.1f);  // quieter than all four: gets none
  fifth->Play();
  EXPECT_FALSE(fifth->Has_Handle());
  fifth->Set_Runtime_Priority(0.25f);
  // The sound is already playing silently, so it asks again for a sample instead of being started
  // anew.
  fifth->Allocate_Sample_Handle();
  EXPECT_TRUE(fifth->Has_Handle());
  EXPECT_FALSE(group[0]->Has_Handle());  // runtime priority 0.2, the lowest below 0.25
  group.push_back(fifth);
  for (SoundEffectClass* s : group) {
    s->Stop();
    s->Release_Ref();
  }
}

TEST_F(QFAudioTest, FreedSampleGoesToTheHighestPriorityWaiting) {
  QFAudioClass& audio = Start_Manager();
  // At 0.9 the pool is above both waiting sounds, so neither can steal and both must wait for a
  // sample to be freed.
  std::vector<SoundEffectClass*> sounds = Fill_Pool(0.9f);
  SoundEffectClass* waiting[2];
  const float priorities[2] = {0.3f, 0.6f};
  for (int i = 0; i < 2; ++i) {
    waiting[i] = audio.Create_Sound_Effect(Tone_File("w.wav", 3000).c_str());
    waiting[i]->Set_Priority(priorities[i]);
    waiting[i]->Set_Culled(false);
    waiting[i]->Play();
    EXPECT_FALSE(waiting[i]->Has_Handle());
  }
  sounds[3]->Stop();
  audio.On_Frame_Update(16);
  EXPECT_TRUE(waiting[1]->Has_Handle());  // one per update, the higher priority first
  EXPECT_FALSE(waiting[0]->Has_Handle());
  for (SoundEffectClass* s : waiting) {
    s->Stop();
    s->Release_Ref();
  }
  Drop(sounds);
}

TEST_F(QFAudioTest, ExclusiveChannels) {
  QFAudioClass& audio = Start_Manager();
  const std::string file = Tone_File("c.wav", 500);
  SoundEffectClass* holder = audio.Create_Sound_Effect(file.c_str());
  SoundEffectClass* newcomer = audio.Create_Sound_Effect(file.c_str());
  holder->Set_Priority(0.8f);
  holder->Set_Exclusive_Channel(5);
  newcomer->Set_Exclusive_Channel(5);
  ASSERT_TRUE(holder->Play());
  EXPECT_EQ(audio.Peek_Channel(5), holder);
  newcomer->Set_Priority(0.5f);
  // Losing the channel makes Play return false, whereas a sound that merely gets no sample plays
  // on silently and returns true.
  EXPECT_FALSE(newcomer->Play());
  // Equal priority is enough to take the channel: 0.8 against 0.8 succeeds where 0.5 failed.
  newcomer->Set_Priority(0.8f);
  EXPECT_TRUE(newcomer->Play());
  EXPECT_EQ(audio.Peek_Channel(5), newcomer);
  EXPECT_FALSE(holder->Is_Playing());
  EXPECT_EQ(holder->Num_Refs(), 2);  // its own and the play list's, the channel's released once
  // Claiming a channel one holds restarts the sound.
  EXPECT_TRUE(newcomer->Play());
  EXPECT_EQ(audio.Peek_Channel(5), newcomer);
  EXPECT_FALSE(audio.Claim_Channel(newcomer, 0));
  EXPECT_FALSE(audio.Claim_Channel(newcomer, 101));
  newcomer->Stop();
  EXPECT_EQ(audio.Peek_Channel(5), nullptr);
  // Stopping frees the channel at once, but the play list lets go of stopped sounds only in the
  // update, which brings both counts down to 1.
  audio.On_Frame_Update(16);
  EXPECT_EQ(holder->Num_Refs(), 1);
  EXPECT_EQ(newcomer->Num_Refs(), 1);
  holder->Release_Ref();
  newcomer->Release_Ref();
}

TEST_F(QFAudioTest, EndCallbacksAndPlaylists) {
  QFAudioClass& audio = Start_Manager();
  // Static so that the callback can reach it without a capture. It outlives the test, hence the
  // clear before use.
  static std::vector<SoundEffectClass*> ended;
  ended.clear();
  audio.Add_End_Callback([](SoundEffectClass* s, void*) { ended.push_back(s); }, nullptr);
  SoundEffectClass* a = audio.Create_Sound_Effect(Tone_File("a.wav", 300).c_str());
  SoundEffectClass* forever = audio.Create_Sound_Effect(Tone_File("b.wav", 300).c_str());
  forever->Set_Loop_Count(0);
  a->Play();
  forever->Play();
  a->Release_Ref();  // the play list keeps it
  forever->Release_Ref();
  EXPECT_EQ(audio.Get_Playlist_Count(0), 2);
  audio.Flush_Playlist();
  EXPECT_EQ(audio.Get_Playlist_Count(0), 0);
  // The test gave up its references above, so the sounds may be gone: only addresses are compared.
  EXPECT_EQ(ended, (std::vector<SoundEffectClass*>{a}));  // a sound looping forever has no end
}

TEST_F(QFAudioTest, BackgroundMusicStreamsAnMp3) {
  Folder.Write_Text("music.mp3", wavetest::Read_File(std::string(TESS_TEST_DATA) + "/audio/tone_1s_stereo.mp3"));
  QFAudioClass& audio = Start_Manager();
  audio.Set_Background_Music("music.mp3");  // 8776 bytes: played whole
  SoundEffectClass* music = audio.Peek_Background_Music();
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->Get_Type(), 0);
  EXPECT_EQ(music->Get_Loop_Count(), 0);
  EXPECT_TRUE(music->Is_Playing());
  EXPECT_TRUE(music->Has_Handle());
  EXPECT_NEAR(music->Get_Duration(), 1000, 80);  // the decoded length, from the sample
  audio.Set_Background_Music(nullptr);
  EXPECT_EQ(audio.Peek_Background_Music(), nullptr);

  // A long file plays streamed, read through the manager's file callbacks.
  std::string big = wavetest::Read_File(std::string(TESS_TEST_DATA) + "/audio/tone_1s_stereo.mp3");
  // MP3 data is a run of frames, so three copies in a row play as one file of about 3000 ms. At 3
  // x 8776 = 26328 bytes it is long enough to be streamed.
  std::string three = big + big + big;
  Folder.Write_Text("long.mp3", three);
  audio.Set_Background_Music("long.mp3");
  music = audio.Peek_Background_Music();
  ASSERT_NE(music, nullptr);
  ASSERT_TRUE(music->Peek_Buffer()->Is_Streaming());
  EXPECT_TRUE(music->Has_Handle());
  EXPECT_GT(music->Get_Duration(), 2500);
  EXPECT_NE(plat::audio::Stream_Status(music->Get_Sample_Handle()), 0);
}

TEST_F(QFAudioTest, ShutDownJoinsTheReleaseThreadAndReleasesEverything) {
  // Starts from a fresh worker state, whatever earlier tests left behind.
  Reset_Delayed_Release_For_Test();
  QFAudioClass& audio = Start_Manager();
  SoundEffectClass* s = audio.Create_Sound_Effect(Tone_File("a.wav", 300).c_str());
  // Get_Buffer adds a reference, unlike Peek_Buffer, and this keeps the buffer alive past the
  // manager for the final count.
  SoundBufferClass* buffer = s->Get_Buffer();
  s->Play();
  s->Release_Ref();
  audio.Set_Background_Music(Tone_File("m.wav", 300).c_str());
  // At least the cache's, the sound's and ours.
  EXPECT_GE(buffer->Num_Refs(), 3);
  Manager.reset();
  EXPECT_FALSE(Is_Delayed_Release_Running());
  EXPECT_EQ(Delayed_Release_Count(), 0);
  EXPECT_EQ(buffer->Num_Refs(), 1);  // only ours is left
  buffer->Release_Ref();
  // Shutting down stops delayed release for good, so the state is reset for later tests.
  Reset_Delayed_Release_For_Test();
}
