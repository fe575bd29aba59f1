// The music manager: themes from music.ini, random lists without repeats across builds, levels,
// silent gaps, type switches, combat loops, stargate single plays, sector themes and -NOMUSIC.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Qflib/cmdline.h"
#include "app/Audio/music_manager.h"
#include "app/Audio/sound_library.h"
#include "engine/audio/qfaudio.h"
#include "engine/audio/sound_effect.h"
#include "tests/engine/audio/audio_fixture.h"
#include "tests/support/report_capture.h"

namespace {

class MusicTest : public AudioTest {
 protected:
  void TearDown() override {
    Music.reset();
    SoundLibraryClass::Shutdown();
    AudioTest::TearDown();
  }
  void Start(const std::string& ini) {
    if (!ini.empty()) Folder.Write_Text("music.ini", ini);
    for (const char* f : {"a.mp3", "b.mp3", "c.mp3", "fight.mp3", "gate.mp3", "sector.mp3", "high.mp3"})
      Tone_File(f, 1000);
    Folder.Write_Text("sounds.ini", "[x]\nSoundFilename=a.mp3\n");
    SoundLibraryClass::Init();
    Music = std::make_unique<MusicManagerClass>();
  }
  // One frame of the session: the request, then the audio manager's step.
  int Step(int type, int level = 0, uint32_t ms = 100) {
    const int r = Music->Play_Music_Type(type, level, MusicManagerClass::TERRAN, MusicManagerClass::OTHER);
    Advance(ms);
    SoundLibraryClass::Get_Audio()->On_Frame_Update(uint32_t(ms));
    return r;
  }
  std::string Playing(int type) {
    const char* name = Music->Get_List(type).Peek_Music() != nullptr ? Music->Get_List(type).Peek_Music()->Get_Filename() : nullptr;
    return name != nullptr ? name : "";
  }
  std::unique_ptr<MusicManagerClass> Music;
};

const char* THEMES =
    "[Global]\nSilenceMin=5\nSilenceMax=5\nWanderFadeIn=0\nWanderFadeOut=0.5\n"
    "[MusicTheme-000]\nType=wander\nComponentCount=1\nComponent-00=a.mp3\n"
    "[MusicTheme-001]\nType=Wander\nRace=terran\nComponentCount=1\nComponent-00=b.mp3\n"
    "[MusicTheme-002]\nType=WANDER\nRace=Martian\nComponentCount=1\nComponent-00=c.mp3\n"
    "[MusicTheme-003]\nType=Wander\nRace=Kaldri\nComponentCount=1\nComponent-00=b.mp3\n"
    "[MusicTheme-004]\nType=Wander\nLevelAvailable=10\nComponentCount=1\nComponent-00=high.mp3\n"
    "[MusicTheme-005]\nType=Combat\nComponentCount=1\nComponent-00=fight.mp3\n"
    "[MusicTheme-006]\nType=Stargate\nComponentCount=1\nComponent-00=gate.mp3\n"
    "[MusicTheme-007]\nType=Wander\nSector=12\nComponentCount=1\nComponent-00=sector.mp3\nLoopCount=2\n";

}  // namespace

TEST_F(MusicTest, ThemesByRaceTypeAndLevel) {
  Start(THEMES);
  Step(MusicManagerClass::WANDER);
  // Terran and OTHER (Martian counts as OTHER) themes of wander; the kaldri one is left out.
  EXPECT_EQ(Music->Get_Theme_Count(MusicManagerClass::WANDER), 5);
  EXPECT_EQ(Music->Get_Theme_Count(MusicManagerClass::COMBAT), 1);
  EXPECT_EQ(Music->Get_Fade_In(MusicManagerClass::WANDER), 0);
  EXPECT_EQ(Music->Get_Fade_Out(MusicManagerClass::WANDER), 500);
  EXPECT_EQ(Music->Get_Fade_In(MusicManagerClass::COMBAT), 6000);
  EXPECT_EQ(Music->Get_Silence_Min(), 5000);
  // Level 0: the level-10 theme and the sector theme are not queued.
  EXPECT_EQ(Music->Get_List(MusicManagerClass::WANDER).Get_Queue_Length(), 3);
}

// The first theme starts 5 s after the load; each ended theme is followed by exactly 5 s of silence;
// the build after the queue ran out never starts with the theme queued last before.
TEST_F(MusicTest, ListsPlayInTurnWithSilence) {
  Start(THEMES);
  std::vector<std::string> order;
  std::string last;
  int silent_steps = 0;
  for (int i = 0; i < 400 && order.size() < 6; ++i) {
    Step(MusicManagerClass::WANDER, 0, 100);
    const std::string now = Playing(MusicManagerClass::WANDER);
    if (!now.empty() && now != last) order.push_back(now);
    if (now.empty() && !order.empty()) ++silent_steps;
    last = now;
  }
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(std::set<std::string>(order.begin(), order.begin() + 3).size(), 3u);
  EXPECT_NE(order[3], order[2]);
  EXPECT_GE(silent_steps, 3 * 49);
}

TEST_F(MusicTest, SwitchingTypesFadesAndCombatLoops) {
  Start(THEMES);
  for (int i = 0; i < 60; ++i) Step(MusicManagerClass::WANDER);
  const std::string wander = Playing(MusicManagerClass::WANDER);
  ASSERT_FALSE(wander.empty());
  SoundEffectClass* old = Music->Get_List(MusicManagerClass::WANDER).Peek_Music();
  old->Add_Ref();
  Step(MusicManagerClass::COMBAT);
  EXPECT_EQ(old->Get_Fade_Mode(), SoundEffectClass::FADE_OUT);
  old->Release_Ref();
  for (int i = 0; i < 40; ++i) Step(MusicManagerClass::COMBAT);
  SoundEffectClass* fight = Music->Get_List(MusicManagerClass::COMBAT).Peek_Music();
  ASSERT_NE(fight, nullptr);
  EXPECT_EQ(fight->Get_Loop_Count(), 0);
  EXPECT_EQ(Music->Get_Current_Component_Name(), std::string("fight.mp3"));
}

TEST_F(MusicTest, StargatePlaysOnceAndSectorThemesTakeOver) {
  Start(THEMES);
  int played = 0;
  for (int i = 0; i < 200; ++i) {
    Step(MusicManagerClass::STARGATE, 0, 200);
    if (Playing(MusicManagerClass::STARGATE) == "gate.mp3") ++played;
  }
  EXPECT_GT(played, 0);
  EXPECT_LT(played, 8);  // one pass of a 1 s theme, then silence for as long as the type lasts
  Music->Stop_Music(12);
  for (int i = 0; i < 5; ++i) Step(MusicManagerClass::WANDER);
  EXPECT_EQ(Playing(MusicManagerClass::WANDER), "sector.mp3");
  Music->Play_Theme_By_Number(1);
  ASSERT_NE(Music->Peek_Special_Music(), nullptr);
  EXPECT_EQ(Step(MusicManagerClass::WANDER), 1);
}

TEST_F(MusicTest, MissingIniAndNoMusicStaySilent) {
  ReportCapture reports;
  Start("");
  for (int i = 0; i < 80; ++i) Step(MusicManagerClass::WANDER);
  EXPECT_TRUE(reports.Contains("music.ini"));
  EXPECT_EQ(Music->Get_Theme_Count(MusicManagerClass::WANDER), 0);
  EXPECT_EQ(SoundLibraryClass::Get_Audio()->Get_Playlist_Count(0), 0);
  Music.reset();

  Folder.Write_Text("music.ini", THEMES);
  Parse_Command_Line("game.exe -nomusic", nullptr);
  Music = std::make_unique<MusicManagerClass>();
  for (int i = 0; i < 80; ++i) Step(i < 40 ? MusicManagerClass::WANDER : MusicManagerClass::COMBAT);
  EXPECT_EQ(Music->Get_Current_Music_Type(), MusicManagerClass::COMBAT);
  EXPECT_EQ(SoundLibraryClass::Get_Audio()->Get_Playlist_Count(0), 0);
}
