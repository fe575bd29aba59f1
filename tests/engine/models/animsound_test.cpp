// Animated sounds: "q3danimsound.ini" read through the file factory, sounds of passed frames played
// through the sound library's player record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim_fixtures.h"
#include "app/Audio/sound_library.h"
#include "engine/models/animsound.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace animtest;

// One logged call. The position has meaning only for 3D sounds, since a 2D call carries no
// transform.
struct Played {
  std::string name;
  bool is_2d;
  Vector3 at;
};
// The player functions are plain functions with no object to write to, so the log is a shared
// static. SetUp empties it for each test.
std::vector<Played>& Log() {
  static std::vector<Played> log;
  return log;
}
SoundEffectClass* Play_3D(const char* name, const Matrix3x4& transform) {
  Log().push_back({name, false, transform.Get_Translation()});
  return nullptr;
}
SoundEffectClass* Play_2D(const char* name) {
  Log().push_back({name, true, {}});
  return nullptr;
}
// Registered by address, so it is a constant that outlives the tests.
const SoundPlayerRecord Record = {&Play_3D, &Play_2D};

// An animation that is only a name.
class NamedAnim : public HAnimClass {
 public:
  // A name too long for the field is cut to fit and still ends in a terminator.
  explicit NamedAnim(const char* name) { std::snprintf(Name, sizeof(Name), "%s", name); }
};

// Mixes good entries with odd ones: spaces around a name, a frame without a sound, too many
// fields, an empty field, and a section that has only a bone.
const char* const Ini_Text =
    "[human.walk]\r\n"
    "BoneName=HEAD\r\n"
    "1=12,FOOTSTEP\r\n"
    "2=30, CLANK ,2\r\n"
    "3=31,CLANK,1\r\n"
    "4=30\r\n"
    "5=1,2,3,4\r\n"
    "6=5,,HISS\r\n"
    "7=8,HUM\r\n"
    "[Only.Bone]\r\n"
    "BoneName=Neck\r\n";

class AnimSounds : public ::testing::Test {
 protected:
  void SetUp() override {
    // Lists are loaded once and then kept, so any left over from elsewhere must go, or this test's
    // file would not be read.
    AnimatedSoundManagerClass::Shutdown();
    Log().clear();
    Folder.Write_Text("sounds.ini", Ini_Text);
  }
  void TearDown() override {
    AnimatedSoundManagerClass::Shutdown();
    // The registered record is global as well. Clearing it lets each test start without a player.
    Register_Anim_Sound_Record<SoundPlayerRecord>(nullptr);
  }
  TempFolder Folder;
};

TEST_F(AnimSounds, SectionsGiveBonesAndSounds) {
  AnimatedSoundManagerClass::Initialize("sounds.ini");
  NamedAnim walk("HUMAN.WALK");
  NamedAnim other("HUMAN.RUN");
  NamedAnim bone_only("only.bone");
  EXPECT_STREQ(AnimatedSoundManagerClass::Get_Sound_Bone_Name(&walk), "HEAD");
  EXPECT_EQ(AnimatedSoundManagerClass::Get_Sound_Bone_Name(&other), nullptr);
  EXPECT_EQ(AnimatedSoundManagerClass::Get_Sound_Bone_Name(&bone_only), nullptr);  // no sounds: dropped
  EXPECT_EQ(AnimatedSoundManagerClass::Get_Sound_Bone_Name(nullptr), nullptr);
  const AnimSoundListClass* list = AnimatedSoundManagerClass::Peek_List("Human.Walk");
  ASSERT_NE(list, nullptr);
  // "30" and "1,2,3,4" are ignored; "5,,HISS" drops its empty piece.
  struct Want {
    int frame;
    const char* name;
    bool is_2d;
  };
  // The list keeps the order of the file, not of the frames: 5 and 8 stay behind 31.
  const Want want[] = {{12, "FOOTSTEP", false}, {30, "CLANK", true}, {31, "CLANK", false}, {5, "HISS", false},
                       {8, "HUM", false}};
  ASSERT_EQ(list->Sounds.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(list->Sounds[i].Frame, want[i].frame) << i;
    EXPECT_EQ(list->Sounds[i].SoundName, want[i].name) << i;
    EXPECT_EQ(list->Sounds[i].Is2D, want[i].is_2d) << i;
  }
  // Loaded once until shut down.
  EXPECT_EQ(AnimatedSoundManagerClass::List_Count(), 1);
  // A second call while lists are loaded changes nothing.
  AnimatedSoundManagerClass::Initialize("sounds.ini");
  EXPECT_EQ(AnimatedSoundManagerClass::List_Count(), 1);
  AnimatedSoundManagerClass::Shutdown();
  EXPECT_EQ(AnimatedSoundManagerClass::List_Count(), 0);
  // A file that is not there leaves no lists, and it does not count as loaded: the call after it
  // still reads the real file.
  AnimatedSoundManagerClass::Initialize("missing.ini");
  EXPECT_EQ(AnimatedSoundManagerClass::List_Count(), 0);
  AnimatedSoundManagerClass::Initialize("sounds.ini");
  EXPECT_EQ(AnimatedSoundManagerClass::List_Count(), 1);
}

TEST_F(AnimSounds, PassedFramesPlayOnceThroughTheRecord) {
  AnimatedSoundManagerClass::Initialize("sounds.ini");
  NamedAnim walk("Human.Walk");
  // The fourth value of each row is the translation, so sounds should be placed at (4, 5, 6).
  const Matrix3x4 at(1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6);
  // No player yet: nothing plays, the previous frame stays.
  EXPECT_EQ(AnimatedSoundManagerClass::Trigger_Sounds(&walk, 11.0f, 12.0f, &at), 11.0f);
  EXPECT_TRUE(Log().empty());
  Register_Anim_Sound_Record(&Record);

  EXPECT_EQ(AnimatedSoundManagerClass::Trigger_Sounds(&walk, 11.0f, 12.0f, &at), 12.0f);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].name, "FOOTSTEP");
  EXPECT_FALSE(Log()[0].is_2d);
  EXPECT_EQ(Log()[0].at, Vector3(4, 5, 6));
  // The start frame is excluded and the end frame included: 12 plays on the way from 11 to 12, but
  // not from 12 to 12.5. The result stays at 12, the frame passed in, because nothing played.
  EXPECT_EQ(AnimatedSoundManagerClass::Trigger_Sounds(&walk, 12.0f, 12.5f, &at), 12.0f);
  EXPECT_EQ(Log().size(), 1u);
  // Frames 5 and 8 in list order; the result is the last one played.
  Log().clear();
  EXPECT_EQ(AnimatedSoundManagerClass::Trigger_Sounds(&walk, 4.0f, 9.0f, &at), 8.0f);
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[0].name, "HISS");
  EXPECT_EQ(Log()[1].name, "HUM");
  Log().clear();
  // One step crosses both CLANK entries: frame 30 with a final 2 plays as 2D, frame 31 with a
  // final 1 as 3D.
  AnimatedSoundManagerClass::Trigger_Sounds(&walk, 29.0f, 31.0f, &at);
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_TRUE(Log()[0].is_2d);
  EXPECT_FALSE(Log()[1].is_2d);
}

TEST_F(AnimSounds, TheEngineHooksLoadAndFree) {
  Folder.Write_Text(AnimatedSoundManagerClass::DEFAULT_INI, Ini_Text);
  // Starts from an empty set of hooks, so those called below are the ones just installed.
  QF3DHooks = QF3DEngineHooks{};
  AnimatedSoundManagerClass::Install_Engine_Hooks();
  // A null name selects the default file, which is why the text was written under that name.
  QF3DHooks.Animated_Sound_Init(nullptr);
  EXPECT_EQ(AnimatedSoundManagerClass::List_Count(), 1);
  QF3DHooks.Animated_Sound_Shutdown();
  EXPECT_EQ(AnimatedSoundManagerClass::List_Count(), 0);
  // Removal sets the hook back to null, so the engine no longer calls into the sound manager.
  AnimatedSoundManagerClass::Remove_Engine_Hooks();
  EXPECT_EQ(QF3DHooks.Animated_Sound_Init, nullptr);
}

}  // namespace
