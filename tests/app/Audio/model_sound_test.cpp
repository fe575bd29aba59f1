// Model sound triggers: sets read from a scene's INI section, frame windows, loops, per-animation
// copies, bone following and the speed pitch.

#include <gtest/gtest.h>

#include <string>

#include "Qflib/ini.h"
#include "app/Audio/model_sound.h"
#include "app/Audio/sound_library.h"
#include "engine/audio/audio_hooks.h"
#include "engine/audio/delayed_release.h"
#include "engine/audio/qfaudio.h"
#include "engine/audio/sound_effect.h"
#include "tests/app/Audio/fake_model.h"
#include "tests/engine/audio/audio_fixture.h"

namespace {


class ModelSoundTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    Install_Fake_Model_Hooks("engine", 4);
    Tone_File("hum.wav", 20000);
    Folder.Write_Text("sounds.ini", "[Hum]\nSoundFilename=hum.wav\n[Door]\nSoundFilename=hum.wav\n");
    SoundLibraryClass::Init();
    Folder.Write_Text("scene.ini",
                      "[Scene]\n0=door\n1=hum\n2=nameless\n"
                      "[Scene\\door]\nName=Door\nTime=2.0\nDuration=1.5\nAnim=3, 7\nTime7=1\n"
                      "[Scene\\hum]\nName=Hum\nBone=engine\nPitchSpeed=0.5\nPitchChange=2000\nPlaybackRate=22050\n"
                      "[Scene\\nameless]\nBone=engine\n");
    Ini = std::make_unique<INIClass>("scene.ini");
  }
  void TearDown() override {
    Ini.reset();
    SoundLibraryClass::Shutdown();
    Reset_Delayed_Release_For_Test();
    Set_Sound_Render_Obj_Hooks(nullptr);
    AudioTest::TearDown();
  }
  std::unique_ptr<INIClass> Ini;
};

}  // namespace

// Time 2.0 and Duration 1.5 at 15 frames per second: on from frame 30 to frame 52; animation 7 has
// its own start time; a sound without a time loops.
TEST_F(ModelSoundTest, FrameWindowsByAnimation) {
  FakeModel model;
  {
    ModelSoundSetClass set(*Ini, "Scene");
    ASSERT_NE(set.Find_List(3), nullptr);
    ASSERT_NE(set.Find_List(7), nullptr);
    ASSERT_NE(set.Find_List(1), nullptr);
    EXPECT_EQ(set.Find_List(7)->Sounds.front()->StartFrame, 15);
    MeshSoundClass& door = *set.Find_List(3)->Sounds.front();
    EXPECT_EQ(door.StartFrame, 30);
    EXPECT_EQ(door.EndFrame, 52);
    EXPECT_FALSE(door.Loop);
    EXPECT_TRUE(set.Find_List(1)->Sounds.front()->Loop);
    set.Attach_Anim(3, 0, As_Obj(model));
    EXPECT_EQ(model.Refs, 1);
    struct Step {
      int Frame;
      bool Playing;
    } steps[] = {{29, false}, {30, true}, {52, true}, {53, false}, {10, false}};
    for (const Step& s : steps) {
      set.Set_Frame(3, s.Frame);
      set.Update_All(1.0f);
      EXPECT_EQ(door.Peek_Sound()->Is_Playing(), s.Playing) << s.Frame;
    }
    set.Clear_Anim(3);
    EXPECT_EQ(model.Refs, 0);
  }
}

// A bone moving 1.5 units per elapsed unit with PitchSpeed 0.5 and PitchChange 2000 over 22050 Hz
// plays at 24050 Hz; the sound follows the bone.
TEST_F(ModelSoundTest, BoneSpeedRaisesThePitch) {
  FakeModel model;
  ModelSoundSetClass set(*Ini, "Scene");
  MeshSoundClass& hum = *set.Find_List(1)->Sounds.front();
  set.Attach_Anim(1, 0, As_Obj(model));
  ASSERT_NE(hum.Peek_Sound(), nullptr);
  set.Update_All(1.0f);
  EXPECT_TRUE(hum.Is_Active());
  EXPECT_TRUE(hum.Peek_Sound()->Is_In_Scene());
  SoundLibraryClass::Get_Audio()->On_Frame_Update(16);
  ASSERT_TRUE(hum.Peek_Sound()->Has_Handle());
  model.Bone.Set_Translation(Vector3(3.0f, 0, 0));
  set.Update_All(2.0f);
  EXPECT_EQ(hum.Peek_Sound()->Get_Position().x, 3.0f);
  EXPECT_NEAR(hum.Peek_Sound()->Get_Playback_Rate(), 24050, 2);
}

// The debug line: nothing while the sound's mono flag is off; formatted and cut after 255 characters.
TEST(MeshSoundDebugPrint, WritesOnlyWhenEnabledAndCutsLongLines) {
  EXPECT_EQ(MeshSound_Debug_Print(false, 45, 17, " %s:%s ", "hum", "nobone"), "");
  EXPECT_EQ(MeshSound_Debug_Print(true, 45, 18, " %s(%d<%d<%d)", "off", 30, 12, -1), " off(30<12<-1)");
  const std::string long_name(400, 'x');
  EXPECT_EQ(MeshSound_Debug_Print(true, 45, 17, "%s", long_name.c_str()), std::string(255, 'x'));
}
