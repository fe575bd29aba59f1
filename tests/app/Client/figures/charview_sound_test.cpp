// The character view's sounds on OpenAL Soft's null output: the front-end music by its name, looping,
// stopped at shut-down; and the narrator's lines spoken one after the other as dialog speech.

#include <gtest/gtest.h>

#include "app/Audio/sound_library.h"
#include "app/Client/figures/charview.h"
#include "engine/audio/qfaudio.h"
#include "engine/audio/sound_scene.h"
#include "engine/core/camera.h"
#include "engine/audio/sound_effect.h"
#include "engine/math/qfmath.h"
#include "tests/app/Client/figures/charview_util.h"
#include "tests/engine/audio/audio_fixture.h"

namespace {

// Checks the view's music and narrator against the sound library while the test moves time by
// hand. Generated tones stand in for the recordings, and a sounds.ini entry maps fe_music.mp3 to
// theme.wav. Frame advances the audio first, then the view's clock, and then renders, which is
// when queued lines move on. The library is started before a view exists and shut down after the
// view is deleted.
class CharViewSoundTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    if (!QFMath::Is_Initialized()) QFMath::Init();
    Tone_File("theme.wav", 2000);
    Tone_File("line1.wav", 300);
    Tone_File("line2.wav", 300);
    Folder.Write_Text("sounds.ini", "[fe_music.mp3]\nSoundFilename=theme.wav\n");
    SoundLibraryClass::Init();
    ASSERT_NE(SoundLibraryClass::Get_Audio(), nullptr);
    Assets = std::make_unique<charviewtest::CharViewAssets>();
  }
  void TearDown() override {
    // View is still null if a test ended before creating one, and deleting null does nothing.
    delete View;
    Assets.reset();
    SoundLibraryClass::Shutdown();
    AudioTest::TearDown();
  }
  void Frame(uint32_t ms) {
    Advance(ms);
    charviewtest::CharViewAssets::Frame(ms);
    View->Render(true);
  }

  std::unique_ptr<charviewtest::CharViewAssets> Assets;
  CharacterViewClass* View = nullptr;
};

TEST_F(CharViewSoundTest, FrontEndMusicLoopsUntilShutdown) {
  View = new CharacterViewClass(nullptr, 14, Assets->Figures);
  SoundEffectClass* music = View->Peek_Music();
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->Get_Loop_Count(), 0);
  EXPECT_TRUE(music->Is_Playing());
  // The extra reference keeps the effect alive through Shutdown, so it can still be asked whether
  // it plays after the view has dropped it.
  music->Add_Ref();
  View->Shutdown();
  EXPECT_EQ(View->Peek_Music(), nullptr);
  EXPECT_FALSE(music->Is_Playing());
  music->Release_Ref();
}

TEST_F(CharViewSoundTest, NarratorLinesAreSpokenOneAfterTheOther) {
  View = new CharacterViewClass(nullptr, 1, Assets->Figures);
  View->Queue_Narrator_Line("line1.wav");
  View->Queue_Narrator_Line("line2.wav");
  Frame(20);
  ASSERT_TRUE(SoundLibraryClass::Is_Dialog_Playing());
  EXPECT_STREQ(SoundLibraryClass::Peek_Dialog()->Get_Filename(), "line1.wav");
  // A line leaves the queue when it starts, so of the two queued lines one is left.
  EXPECT_EQ(View->Get_Narrator_Lines().size(), 1u);
  Frame(100);
  EXPECT_EQ(View->Get_Narrator_Lines().size(), 1u) << "waits while the first line plays";
  // Bounded at 40 frames of 50 ms, 2000 ms in all: if the queue never moves on, the check below
  // fails instead of the test hanging.
  for (int i = 0; i < 40 && View->Get_Narrator_Lines().size() == 1u; ++i) Frame(50);
  EXPECT_TRUE(View->Get_Narrator_Lines().empty());
  ASSERT_TRUE(SoundLibraryClass::Is_Dialog_Playing());
  EXPECT_STREQ(SoundLibraryClass::Peek_Dialog()->Get_Filename(), "line2.wav");
  View->Queue_Narrator_Line("line1.wav");
  View->Clear_Narrator_Queue();
  EXPECT_FALSE(SoundLibraryClass::Is_Dialog_Playing()) << "clearing the queue stops the speech";
  EXPECT_TRUE(View->Get_Narrator_Lines().empty());
}

TEST_F(CharViewSoundTest, TheListenerFollowsTheMainCamera) {
  Assets->Add_Stage("FE01C");
  View = new CharacterViewClass(nullptr, 2, Assets->Figures);
  View->Set_View_RObj(1, "FE01C");
  View->Set_Camera_Offsets(Vector3(0, 0, 4), Vector3(0, 30, 0), 45.0f);
  // The listener takes the camera's place at the start of a frame, the camera its bone's later in it.
  Frame(20);
  Frame(20);
  const Matrix3x4 listener = SoundLibraryClass::Get_Audio()->Get_Sound_Scene()->Get_Transform();
  const Matrix3x4& camera = View->Peek_Main_Camera()->Get_Transform();
  for (int row = 0; row < 3; ++row) {
    EXPECT_NEAR(listener[row].x, camera[row].x, 1e-5f) << row;
    EXPECT_NEAR(listener[row].y, camera[row].y, 1e-5f) << row;
    EXPECT_NEAR(listener[row].z, camera[row].z, 1e-5f) << row;
    // w holds the translation, whose larger values carry more rounding error than the rotation
    // parts.
    EXPECT_NEAR(listener[row].w, camera[row].w, 1e-4f) << row;
  }
  // Two untouched identity matrices would pass the comparison above, so this proves that the
  // camera really moved.
  EXPECT_NE(camera, Matrix3x4::Identity);
}

}  // namespace
