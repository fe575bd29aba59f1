// The sound library: sounds.ini, the weighted file choice, shifts and spacing, the dialog queue, the
// volume fades, footsteps and the sound channels.

#include <gtest/gtest.h>

#include <string>

#include "app/Audio/footsteps.h"
#include "app/Audio/sound_library.h"
#include "app/kernel/options.h"
#include "engine/audio/qfaudio.h"
#include "engine/audio/sound3d.h"
#include "engine/audio/sound_effect.h"
#include "tests/engine/audio/audio_fixture.h"
#include "tests/support/report_capture.h"

namespace {

// Each test writes its tone files, then calls Start, which writes sounds.ini before Init so that
// the library finds it. Time moves only when a test asks for it, through Frame or a bare Advance,
// which lets the tests check exact gaps and remaining lengths.
class LibraryTest : public AudioTest {
 protected:
  void TearDown() override {
    SoundLibraryClass::Shutdown();
    // Get_Defaults refers to state outside the fixture. Assigning a fresh Defaults keeps values
    // such as the Default_Volume of 0.5 read in one test out of the next.
    SoundLibraryClass::Get_Defaults() = SoundLibraryClass::Defaults();
    OptionsClass::Destroy_Instance();
    AudioTest::TearDown();
  }
  void Start(const std::string& ini) {
    Folder.Write_Text("sounds.ini", ini);
    SoundLibraryClass::Init();
  }
  QFAudioClass& Audio() { return *SoundLibraryClass::Get_Audio(); }
  // The clock moves by ms, but the audio manager is told of 16 ms whatever ms is, so one call can
  // jump past the end of a sound. Update_Dialog comes last so that it sees which sounds have ended
  // before it picks the next line.
  void Frame(uint32_t ms) {
    Advance(ms);
    Audio().On_Frame_Update(16);
    SoundLibraryClass::Update_Dialog();
  }
};

}  // namespace

TEST_F(LibraryTest, NamesDefaultsAndBadSections) {
  Tone_File("roll.wav", 100);
  // The two names are 64 characters long and differ in case and in their last character. The
  // second section is expected to collide with the first, so names count by their first 63
  // characters, without case.
  const std::string long_a = std::string(63, 'a') + "x";
  const std::string long_b = std::string(63, 'A') + "y";
  ReportCapture reports;
  // The order of the sections matters: the roll section stands before SOUND_DEFAULTS and After
  // behind it, which shows that defaults apply only to sections read later.
  Start("[Roll_Select02b.wav]\nSoundFilename=roll.wav\n"
        "[SOUND_DEFAULTS]\nDefault_Volume=0.5\nDefault_MaxInstances=2\n"
        "[After]\nSoundFilename=roll.wav\n"
        "[sound_defaults]\nSoundFilename=roll.wav\n"
        "[" + long_a + "]\nSoundFilename=roll.wav\nSoundVolume=0.3\n"
        "[" + long_b + "]\nSoundFilename=roll.wav\nSoundVolume=0.4\n"
        "[Empty]\nSoundLoopCount=1\n"
        "[Weights]\nSoundLoopCount=1\n[Weights\\Files]\nroll.wav=0\nother.wav=-2\n"
        "[Doppler]\nSoundFilename=roll.wav\nSoundMinDopplerShift=1.5\nSoundMaxDopplerShift=0.5\n");
  SoundDefinitionClass* roll = SoundLibraryClass::Find_Definition("rOLL_sELECT02B.WAV");
  ASSERT_NE(roll, nullptr);
  EXPECT_EQ(roll->Volume, 0.8f);  // defaults after it do not reach back
  EXPECT_EQ(roll->MaxInstances, 4);
  ASSERT_NE(SoundLibraryClass::Find_Definition("after"), nullptr);
  EXPECT_EQ(SoundLibraryClass::Find_Definition("after")->Volume, 0.5f);
  EXPECT_EQ(SoundLibraryClass::Find_Definition("after")->MaxInstances, 2);
  // The defaults section is recognised by its exact case, while the lookup ignores case, so the
  // upper-case name finds the lower-case section.
  EXPECT_NE(SoundLibraryClass::Find_Definition("SOUND_DEFAULTS"), nullptr);  // lower case: a definition
  SoundDefinitionClass* cut = SoundLibraryClass::Find_Definition(long_b.c_str());
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->Volume, 0.3f);  // the first of the two stays
  EXPECT_TRUE(reports.Contains("second section"));
  // Both definitions play roll.wav, so sharing a file does not put them in one group.
  EXPECT_NE(roll->Group, cut->Group);
  // Neither section leaves a file to play: Empty names none, and the entries of Weights have the
  // weights 0 and -2.
  EXPECT_EQ(SoundLibraryClass::Play_Sound("Empty", 1), nullptr);
  EXPECT_EQ(SoundLibraryClass::Play_Sound("Weights", 1), nullptr);
  EXPECT_TRUE(reports.Contains("weight 0"));
  EXPECT_TRUE(reports.Contains("no SoundFilename"));
  // The section gives the limits the wrong way round, 1.5 and 0.5. Only their order after loading
  // is checked, not their values.
  EXPECT_LE(SoundLibraryClass::Find_Definition("Doppler")->MinDopplerShift,
            SoundLibraryClass::Find_Definition("Doppler")->MaxDopplerShift);
  EXPECT_EQ(SoundLibraryClass::Play_Sound("not there", 1), nullptr);
}

TEST_F(LibraryTest, MissingIniLeavesNoSounds) {
  ReportCapture reports;
  // Init is called directly because Start would write a sounds.ini.
  SoundLibraryClass::Init();
  EXPECT_EQ(SoundLibraryClass::Get_Definition_Count(), 0);
  EXPECT_EQ(SoundLibraryClass::Play_Sound("anything", 1), nullptr);
  EXPECT_TRUE(reports.Contains("sounds.ini"));
}

TEST_F(LibraryTest, WeightedChoiceAndSilence) {
  Tone_File("a.wav", 50);
  Tone_File("b.wav", 50);
  // The NULL entry takes a share of the weight like a file, but picking it gives a null name,
  // meaning silence.
  Start("[Pick]\nSoundLoopCount=1\n[Pick\\Files]\na.wav=3\nb.wav=1\n[Maybe]\nSoundLoopCount=1\n[Maybe\\Files]\na.wav=1\nNULL=1\n");
  SoundDefinitionClass* pick = SoundLibraryClass::Find_Definition("Pick");
  SoundDefinitionClass* maybe = SoundLibraryClass::Find_Definition("Maybe");
  ASSERT_NE(pick, nullptr);
  EXPECT_EQ(pick->TotalWeight, 4);
  int first = 0;
  int silent = 0;
  const int n = 4000;
  for (int i = 0; i < n; ++i) {
    const char* f = pick->Pick_File();
    ASSERT_NE(f, nullptr);
    if (std::string(f) == "a.wav") ++first;
    if (maybe->Pick_File() == nullptr) ++silent;
  }
  // Over 4000 draws the standard deviation of the share is about 0.007 here and 0.008 for the
  // silent one, so a tolerance of 0.04 is at least five deviations wide and a chance failure is
  // very unlikely.
  EXPECT_NEAR(double(first) / n, 0.75, 0.04);
  EXPECT_NEAR(double(silent) / n, 0.5, 0.04);
}

// Volume 0.8 shifted down by up to 0.2 and up by up to 0.1; a second request within 0.5 s is refused.
TEST_F(LibraryTest, ShiftsAndSpacing) {
  Tone_File("a.wav", 50);
  Start("[Shift]\nSoundFilename=a.wav\nSoundVolume=0.8\nSoundMinVolumeShift=0.2\nSoundMaxVolumeShift=0.1\n"
        "[Spaced]\nSoundFilename=a.wav\nSoundSecsBetweenCalls=0.5\n");
  for (int i = 0; i < 50; ++i) {
    SoundEffectClass* s = SoundLibraryClass::Play_Sound("Shift", 0);
    ASSERT_NE(s, nullptr);
    EXPECT_GE(s->Get_Runtime_Volume(), 0.6f - 1e-6f);
    EXPECT_LE(s->Get_Runtime_Volume(), 0.9f + 1e-6f);
    // The section sets no instance limit, so the built-in default of 4 applies.
    EXPECT_EQ(s->Get_Instance_Limit(), 4);
    s->Release_Ref();
  }
  SoundEffectClass* s = SoundLibraryClass::Play_Sound("Spaced", 0);
  ASSERT_NE(s, nullptr);
  s->Release_Ref();
  Advance(400);
  EXPECT_EQ(SoundLibraryClass::Play_Sound("Spaced", 0), nullptr);
  // This makes exactly 500 ms since the sound that played, and the limit itself is enough. The
  // refused request at 400 ms must not restart the wait, or this one would come only 100 ms after
  // it.
  Advance(100);
  s = SoundLibraryClass::Play_Sound("Spaced", 0);
  EXPECT_NE(s, nullptr);
  if (s != nullptr) s->Release_Ref();
}

// Mode 2 gives null but the sound plays to its end; a 3D request places the sound in the scene.
TEST_F(LibraryTest, ModesAndThreeDSounds) {
  Tone_File("a.wav", 300);
  Start("[Click]\nSoundFilename=a.wav\n[Hum]\nSoundFilename=a.wav\nSoundDropOffRadius=50\nSoundMaxVolRadius=10\n");
  EXPECT_EQ(SoundLibraryClass::Play_Sound("Click", 2), nullptr);
  ASSERT_EQ(Audio().Get_Playlist_Count(0), 1);
  // Mode 2 hands out no pointer, so the sound is taken from the play list. The test holds no
  // reference and uses the pointer only while the 300 ms sound is still running.
  SoundEffectClass* playing = Audio().Get_Playlist_Entry(0, 0);
  EXPECT_TRUE(playing->Is_Playing());
  Frame(200);
  EXPECT_TRUE(playing->Is_Playing());
  Frame(200);
  Frame(16);  // the finished sound is let go on the next frame
  EXPECT_EQ(Audio().Get_Playlist_Count(0), 0);

  Matrix3x4 at;
  at.Set_Translation(Vector3(5, 0, 0));
  // The last argument scales both radii: 50 becomes 100 and 10 becomes 20.
  SoundEffectClass* hum = SoundLibraryClass::Play_3D_Sound("Hum", at, 1, 2.0f);
  ASSERT_NE(hum, nullptr);
  ASSERT_NE(hum->As_Sound3D(), nullptr);
  EXPECT_TRUE(hum->Is_In_Scene());
  EXPECT_EQ(hum->Get_DropOff_Radius(), 100.0f);
  EXPECT_EQ(hum->As_Sound3D()->Get_Max_Vol_Radius(), 20.0f);
  EXPECT_FALSE(hum->As_Sound3D()->Is_Doppler_Enabled());
  hum->Remove_From_Scene();
  hum->Release_Ref();
}

// Equal priority: a second line with 5 s left is dropped, with 1.5 s left it follows; a third of
// higher priority replaces the queued one; a line above the playing one interrupts it.
TEST_F(LibraryTest, DialogQueueHoldsOneLine) {
  Tone_File("one.wav", 6000);
  Tone_File("two.wav", 1000);
  Tone_File("three.wav", 1000);
  Tone_File("urgent.wav", 1000);
  Start("[One]\nSoundFilename=one.wav\nSoundType=2\nSoundPriority=0.8\n"
        "[Two]\nSoundFilename=two.wav\nSoundType=2\nSoundPriority=0.5\n"
        "[Three]\nSoundFilename=three.wav\nSoundType=2\nSoundPriority=0.7\n"
        "[Urgent]\nSoundFilename=urgent.wav\nSoundType=2\nSoundPriority=0.9\n");
  SoundEffectClass* one = SoundLibraryClass::Play_Sound("One", 1);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->Get_Type(), 2);
  EXPECT_EQ(SoundLibraryClass::Play_Sound("One", 1), nullptr);  // the same line is not started twice
  Frame(1000);
  // Play_Sound gives null both for a dropped line and for a queued one; only Peek_Next_Dialog_Name
  // tells them apart.
  EXPECT_EQ(SoundLibraryClass::Play_Sound("Two", 1), nullptr);
  EXPECT_EQ(SoundLibraryClass::Peek_Next_Dialog_Name(), nullptr);
  // 4500 ms of the 6000 ms line have now passed, which leaves the 1.5 s at which a line may queue.
  Frame(3500);
  EXPECT_EQ(SoundLibraryClass::Play_Sound("Two", 1), nullptr);
  ASSERT_NE(SoundLibraryClass::Peek_Next_Dialog_Name(), nullptr);
  EXPECT_STREQ(SoundLibraryClass::Peek_Next_Dialog_Name(), "Two");
  EXPECT_EQ(SoundLibraryClass::Play_Sound("Three", 1), nullptr);
  EXPECT_STREQ(SoundLibraryClass::Peek_Next_Dialog_Name(), "Three");
  // The total is now 6100 ms, so the first line has ended and Update_Dialog, inside Frame, has
  // started the queued one.
  Frame(1600);
  ASSERT_NE(SoundLibraryClass::Peek_Dialog(), nullptr);
  EXPECT_STREQ(SoundLibraryClass::Peek_Dialog()->Get_Filename(), "three.wav");
  EXPECT_EQ(SoundLibraryClass::Peek_Next_Dialog_Name(), nullptr);
  // Priority 0.9 is above the 0.7 of the line now playing, so this one starts at once and is
  // returned instead of queued.
  SoundEffectClass* urgent = SoundLibraryClass::Play_Sound("Urgent", 1);
  ASSERT_NE(urgent, nullptr);
  EXPECT_EQ(SoundLibraryClass::Peek_Dialog(), urgent);
  one->Release_Ref();
  urgent->Release_Ref();
  SoundLibraryClass::Stop_Dialog();
  EXPECT_FALSE(SoundLibraryClass::Is_Dialog_Playing());
  // This call takes a file name, not a section name, yet the sound still becomes the current
  // dialog.
  SoundEffectClass* line = Play_Dialog_Sound("two.wav", 2);
  EXPECT_NE(line, nullptr);
  EXPECT_EQ(line, SoundLibraryClass::Peek_Dialog());
}

// "Sound_Music" from 30 to 80 reaches 0.8 in five updates.
TEST_F(LibraryTest, VolumesFadeTowardsTheOptions) {
  Start("");
  OptionsClass* options = OptionsClass::Create_Instance();
  options->Find_Float("Sound_Music")->Value = 30.0f;
  // Apply_Volumes sets the volume in one step, which gives the fade a known start; Update then
  // moves it by 0.1 a call.
  SoundLibraryClass::Apply_Volumes();
  EXPECT_NEAR(Audio().Get_Music_Volume(), 0.3f, 1e-6f);
  options->Find_Float("Sound_Music")->Value = 80.0f;
  for (float expected : {0.4f, 0.5f, 0.6f, 0.7f, 0.8f}) {
    SoundLibraryClass::Update();
    EXPECT_NEAR(Audio().Get_Music_Volume(), expected, 1e-5f);
  }
}

TEST_F(LibraryTest, FootstepsFallBackToTheFirstSurface) {
  Tone_File("step.wav", 50);
  std::string steps = "[Dirt]\nSoundWalking=Step\nSoundRunning=Step\n[Metal]\nSoundRunning=Step\n";
  // With Dirt and Metal this makes 34 sections. Types 0 to 31 are kept, S31 being the last, and
  // S32 and S33 cause the report.
  for (int i = 2; i < 34; ++i) steps += "[S" + std::to_string(i) + "]\nSoundWalking=Other\n";
  Folder.Write_Text("footsteps.ini", steps);
  ReportCapture reports;
  Start("[Step]\nSoundFilename=step.wav\n");
  EXPECT_TRUE(reports.Contains("past the 32 surface types"));
  EXPECT_STREQ(Get_Footstep_Name(31, false), "Other");
  EXPECT_EQ(Get_Footstep_Name(1, false), nullptr);
  Matrix3x4 at;
  // Type 1 exists but has no walking sound, 40 is too high and -3 is negative; all three fall back
  // to the step of type 0.
  for (int type : {1, 40, -3}) {
    Play_Walking_Footstep(type, at);
    EXPECT_EQ(Audio().Get_Playlist_Count(0), 1) << type;
    // Emptying the list makes the count of 1 hold for each type by itself.
    Audio().Flush_Playlist();
  }
}

TEST_F(LibraryTest, ChannelsPlayTheirQueuesInTurn) {
  Tone_File("a.wav", 300);
  Start("[A]\nSoundFilename=a.wav\n[B]\nSoundFilename=a.wav\n");
  SoundManagerClass channels;
  EXPECT_EQ(channels.Queue_Sound("A", 2), 1);
  // Queue_Sound returns the place in the queue, counted from 1, and does not check the name, so an
  // unknown one still takes a place until its turn comes.
  EXPECT_EQ(channels.Queue_Sound("Missing", 2), 2);
  EXPECT_EQ(channels.Queue_Sound("B", 2), 3);
  channels.Update();
  SoundEffectClass* first = channels.Peek_Channel(2);
  ASSERT_NE(first, nullptr);
  Frame(400);
  channels.Update();  // the first ended: the missing name is dropped
  EXPECT_EQ(channels.Peek_Channel(2), nullptr);
  // An update handles one name at a time: the previous call used up the missing one and left the
  // channel empty, and this one starts B.
  channels.Update();
  ASSERT_NE(channels.Peek_Channel(2), nullptr);
  EXPECT_EQ(channels.Get_Queue_Length(2), 0);
  // A sound played at once cuts the current one off and leaves the queue alone.
  channels.Queue_Sound("A", 2);
  SoundEffectClass* cut = channels.Peek_Channel(2);
  // The extra reference keeps the sound alive after the channel lets it go, so that it can still
  // be asked whether it plays.
  cut->Add_Ref();
  EXPECT_NE(channels.Play_On_Channel("B", 2), nullptr);
  EXPECT_FALSE(cut->Is_Playing());
  cut->Release_Ref();
  EXPECT_EQ(channels.Get_Queue_Length(2), 1);
  ReportCapture reports;
  // A refused request gives 0, which no queued sound can get. Channels 16, -1 and -5 are out of
  // range, and the four calls make four reports.
  EXPECT_EQ(channels.Queue_Sound("A", 16), 0);
  EXPECT_EQ(channels.Play_On_Channel("A", -1), nullptr);
  channels.Clear_Queue(-1);
  channels.Stop_Channel(-5);
  EXPECT_EQ(reports.Count(), 4u);
}
