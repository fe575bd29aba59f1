// The creator and the game session on a machine whose disk is slow: the texture loader's thread waits
// before each picture it reads (the test's file factory over the program's holds each picture back for
// a few frames; the program is not changed). The session's screens are pictured as soon as they stand,
// their loads still waiting: none shows the missing-texture checker, and a texture whose load waits
// shows its thumbnail from the sample set's thumbnail store, which the program finds from its working
// folder. The creator reads its pictures at once on its own thread, so the slowed thread reads none.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Tools/Pelloran/front_end_screens.h"
#include "Tools/Pelloran/ui_edit_avatar_selection.h"
#include "app/Client/screens/ui_avatr.h"
#include "app/Client/screens/ui_class.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/device/texture.h"
#include "engine/device/textureloader.h"
#include "tests/Tools/Pelloran/e2e_fixture.h"
#include "tests/support/png_image.h"
#include "tests/support/screen_check.h"
#include "tests/support/session_run.h"
#include "tests/support/session_scripts.h"
#include "tests/support/slow_texture_files.h"

namespace {

// Every picture the loader's thread reads comes in this many frames after it was asked for (40 ms of
// the runs' clock): counted in frames, so every machine shows the same screens.
constexpr unsigned SLOW_READ_FRAMES = 2;

// A screen as it stood, and how many loads were unfinished when it was taken.
struct ScreenAsItStood {
  std::string Name;
  png::Image Shot;
  unsigned Waiting = 0;
};

// What each look must show: the screen, and no checker of the missing texture (the screens' own check
// allows 40 magenta pixels).
void Expect_No_Placeholder(const std::vector<ScreenAsItStood>& looks) {
  for (const ScreenAsItStood& look : looks) {
    SCOPED_TRACE(look.Name + " with " + std::to_string(look.Waiting) + " loads waiting");
    ASSERT_GT(look.Shot.Width, 0) << "no screen shot";
    EXPECT_LE(screencheck::Stand_In_Pixels(look.Shot), 40) << "the missing-texture checker shows";
  }
}

// What a run reads through: the program's files, slowed.
std::function<FileFactoryClass*(FileFactoryClass*)> Slow_Files(std::unique_ptr<SlowTextureFiles>& slow) {
  return [&slow](FileFactoryClass* program_files) {
    slow = std::make_unique<SlowTextureFiles>(program_files);
    slow->Pace(SLOW_READ_FRAMES);
    return slow.get();
  };
}

// ---- the creator ----

// The creator turns background loading off at its start: each picture is read at once on the program's
// own thread, when its texture is made or first used, so the loader's thread, slowed here, reads none.
// No screen waits for a picture or shows a thumbnail, and no texture is dropped for being unused (the
// inactivity sweep runs only while pictures load in the background): after the appearance screen has
// stood unused for four inactivation times, the class screen comes back without reading any of its
// pictures again.
class SlowLoaderThreadCreatorRun : public e2e::CreatorEndToEnd {
 protected:
  void SetUp() override {
    CreatorEndToEnd::SetUp();
    Wrap_Files = Slow_Files(Slow);
  }
  // Once `ready` holds, the screen as it stands.
  void Look_At(std::vector<Step>& s, const std::string& name, std::function<bool()> ready) {
    Wait(s, name, std::move(ready), [this, name] { Looks.push_back(Take(name)); });
  }
  ScreenAsItStood Take(const std::string& name) {
    ScreenAsItStood look;
    look.Name = name;
    look.Waiting = TextureLoader::Get_Unfinished_Job_Count();
    look.Shot = Take_Screen_Shot("slow_" + name, "slow_" + name);
    return look;
  }

  std::unique_ptr<SlowTextureFiles> Slow;
  std::vector<ScreenAsItStood> Looks;
};

TEST_F(SlowLoaderThreadCreatorRun, EveryScreenHasItsPicturesAtOnceAndKeepsThem) {
  Enable_Character_Files();
  // Long enough unused for the sweep to drop a texture, were it to run: four inactivation times.
  constexpr uint32_t IDLE_MS = 4 * TextureClass::FILE_INACTIVATION_MS;
  constexpr uint32_t IDLE_STEP_MS = 500;
  std::vector<Step> s;
  auto on_class = [&] { return Settled(3) && Screen_As<ClassSelectInterface>() != nullptr; };
  auto on_appearance = [&] { return Settled(4) && Screen_As<CreatorAvatarCreationInterface>() != nullptr; };

  Look_At(s, "01_front", [&] { return Settled(14); });
  To_Class_Screen(s);
  Look_At(s, "03_class", on_class);
  Click(s, "class: confirm", [&] { return !Screen_As<ClassSelectInterface>()->Is_Blocked(); },
        ClassSelectInterface::COMMAND_CONFIRM);
  Look_At(s, "04_appearance", on_appearance);
  // The appearance screen stands unused; the frames go by in longer steps meanwhile.
  uint32_t idle_from = 0;
  Wait(s, "appearance: left alone", nullptr, [&] {
    idle_from = QF3D::Get_Sync_Time();
    Driver.StepMs = IDLE_STEP_MS;
  });
  // What each of the two threads had read when the screen was left.
  size_t at_once_before_back = 0, slowed_before_back = 0;
  Click(s, "appearance: back",
        [&] {
          if (QF3D::Get_Sync_Time() - idle_from < IDLE_MS) return false;
          Driver.StepMs = 20;
          at_once_before_back = Slow->Read_At_Once().size();
          slowed_before_back = Slow->Slowed().size();
          return true;
        },
        AvatarCreationInterface::COMMAND_EXIT);
  Look_At(s, "05_class_again", on_class);
  Wait(s, "done", nullptr, [this] { Driver.Get_Kernel()->Set_Quit(); });
  Driver.Script = std::move(s);
  Driver.Budget = std::max(Driver.Budget, int(IDLE_MS / IDLE_STEP_MS) + 100);

  ReportCapture reports;
  Trace(reports);
  ASSERT_TRUE(Run_Creator());
  ASSERT_EQ(Driver.TimedOutAt, "") << Dump();
  EXPECT_FALSE(Slow->Hold_Timed_Out());

  EXPECT_EQ(Slow->Slowed(), std::vector<std::string>{}) << "the loader's thread read pictures";
  const std::vector<std::string> read = Slow->Read_At_Once();
  EXPECT_GT(read.size(), 10u) << "the program read its pictures itself";
  ASSERT_EQ(Looks.size(), 4u);
  Expect_No_Placeholder(Looks);
  for (const ScreenAsItStood& look : Looks) EXPECT_EQ(look.Waiting, 0u) << look.Name << ": pictures still to load";
  // Coming back after the wait read no picture again (the planet, the arrows, the figure's), on either
  // thread.
  const std::vector<std::string> slowed = Slow->Slowed();
  ASSERT_GE(read.size(), at_once_before_back);
  ASSERT_GE(slowed.size(), slowed_before_back);
  std::set<std::string> before(read.begin(), read.begin() + long(at_once_before_back));
  before.insert(slowed.begin(), slowed.begin() + long(slowed_before_back));
  std::vector<std::string> again;
  for (size_t i = at_once_before_back; i < read.size(); ++i)
    if (before.count(read[i]) != 0) again.push_back(read[i]);
  for (size_t i = slowed_before_back; i < slowed.size(); ++i)
    if (before.count(slowed[i]) != 0) again.push_back(slowed[i]);
  EXPECT_EQ(again, std::vector<std::string>{}) << "pictures read again after the wait";
}

// ---- the game session ----

class SlowLoaderThreadSessionRun : public sessiontest::SessionRun {
 protected:
  void SetUp() override {
    SessionRun::SetUp();
    Wrap_Files = Slow_Files(Slow);
  }
  static constexpr int32_t STATION = 300;
  // The session entered and its sector opened with the player's ship (and, when asked, another ship and
  // a station), `ms` of frames run after.
  void Open_Sector(bool with_others, uint32_t ms) {
    ASSERT_TRUE(Start_Session(false));
    ASSERT_TRUE(Enter_Game());
    sessionpeer::OpeningOptions o = sessionpeer::In_Space_Opening();
    if (with_others) {
      o.Objects.push_back(sessionpeer::Sample_Ship(500, 0, "Far Kestrel", Vector3(0, 400, 0)));
      o.Objects.push_back(sessionpeer::Sample_Station(STATION));
    }
    // The player's figure, as the server describes it on entry (the character window shows its name).
    sessionpeer::Script opening = sessionpeer::Opening_Script(o);
    opening.push_back(sessionscripts::Figure(o.PlayerID, "Ilsa", "Marr"));
    Send(opening, ms);
    ASSERT_NE(Space_Client(), nullptr);
  }
  void Send(const sessionpeer::Script& script, uint32_t ms) {
    sessionpeer::Add_To_Peer(*Sector, script);
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Simulate_Ms(ms);
  }
  // A key pressed and let go, a few frames for what it opens, then the screen as it stands.
  void Key_And_Look(int vk, const std::string& name) {
    Press_Key(vk);
    Simulate_Ms(100);
    Take(name);
  }
  void Take(const std::string& name) {
    ScreenAsItStood look;
    look.Name = name;
    look.Waiting = TextureLoader::Get_Unfinished_Job_Count();
    look.Shot = Shot_As_It_Stands(name);
    Looks.push_back(std::move(look));
  }

  std::unique_ptr<SlowTextureFiles> Slow;
  std::vector<ScreenAsItStood> Looks;
};

TEST_F(SlowLoaderThreadSessionRun, EveryScreenShowsThumbnailsWhileItsTexturesLoad) {
  ASSERT_NO_FATAL_FAILURE(Open_Sector(true, 100));
  Take("space");
  Key_And_Look('C', "character");
  Key_And_Look('B', "cargo");
  Key_And_Look(VK_F1 + 6, "nav_map");
  Press_Key(VK_F1 + 6);
  // The player's own figure as the server tells it, then the starbase order and its rooms.
  Send({sessionscripts::Figure(Space_Client()->Get_Player_ID(), "Ilsa", "Marr"), sessionscripts::Starbase_Set(STATION, 0),
        sessionscripts::Lounge_Message(STATION)},
       100);
  ASSERT_TRUE(Space_Client()->In_Starbase_View());
  Take("starbase");
  Settle_Textures();
  EXPECT_EQ(TextureLoader::Get_Unfinished_Job_Count(), 0u) << "every load landed";
  EXPECT_GT(Slow->Slowed().size(), 10u) << "the loader's thread read its pictures through the slow files";

  Expect_No_Placeholder(Looks);
  ASSERT_FALSE(Looks.empty());
  EXPECT_GE(Looks.front().Waiting, 1u) << "the space view was pictured while its textures loaded";
}

// The login task reads its screens' pictures at once (it turns background loading off when it takes the
// focus) and turns background loading on again for the game: through the login screens the slowed
// loader's thread reads no picture, and in the sector it reads the game's.
TEST_F(SlowLoaderThreadSessionRun, TheLoginReadsItsPicturesAtOnceAndTheGameInTheBackground) {
  ASSERT_TRUE(Start_Session(false));
  ScreensOptions screens;
  std::vector<std::string> seen;
  screens.On_Screen = [&](const std::string& screen) {
    seen.push_back(screen);
    EXPECT_EQ(Slow->Slowed(), std::vector<std::string>{}) << screen << ": the loader's thread read pictures";
    EXPECT_EQ(TextureLoader::Get_Unfinished_Job_Count(), 0u) << screen << ": pictures still to load";
  };
  ASSERT_TRUE(Enter_Game_Through_Screens(screens));
  EXPECT_EQ(seen.size(), 6u) << "the login's screens";
  EXPECT_GT(Slow->Read_At_Once().size(), 10u) << "the login read its pictures itself";

  sessionpeer::OpeningOptions o;
  o.WithLogin = false;
  o.WithLogoff = false;
  o.ShipID = o.PlayerID;
  o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner"));
  Send(sessionpeer::Opening_Script(o), 500);
  Settle_Textures();
  EXPECT_GT(Slow->Slowed().size(), 10u) << "the game's pictures were read by the loader's thread";
}

// A picture taken to be compared waits for every load, also the one the loader's thread is reading, which
// lies in neither of its queues meanwhile: the cockpit's bar, dropped and asked for again, is held at
// the loader's thread while nothing else loads, then let go, and the screen shot shows it loaded.
TEST_F(SlowLoaderThreadSessionRun, AScreenShotWaitsForTheLoadTheThreadReads) {
  ASSERT_NO_FATAL_FAILURE(Open_Sector(false, 500));
  Settle_Textures();
  ASSERT_EQ(TextureLoader::Get_Unfinished_Job_Count(), 0u);
  TextureClass* bar = QF3DAssetManager::Get_Instance()->Get_Texture("cpit_bar.tga");
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->Is_Initialized()) << "the cockpit shows its bar";

  Slow->Hold("cpit_bar");
  bar->Invalidate();
  // The frames ask for the bar again; the loader's thread reaches it when a busy machine lets it.
  for (int frame = 0; frame < 100 && !Slow->Wait_Until_Held(0); ++frame) Simulate_Ms(Driver.StepMs);
  ASSERT_TRUE(Slow->Wait_Until_Held(120000)) << "the bar is asked for again and read";
  EXPECT_EQ(TextureLoader::Get_Background_Queue_Count() + TextureLoader::Get_Finished_Queue_Count(), 0u)
      << "the job being read lies in neither queue";
  EXPECT_EQ(TextureLoader::Get_Unfinished_Job_Count(), 1u);
  EXPECT_FALSE(bar->Is_Initialized());

  Slow->Let_Go();
  Screen_Shot("space_bar_read_slowly");
  EXPECT_FALSE(Slow->Hold_Timed_Out());
  EXPECT_TRUE(bar->Is_Initialized()) << "the picture was taken before the bar's load landed";
  EXPECT_EQ(TextureLoader::Get_Unfinished_Job_Count(), 0u);
  bar->Release_Ref();
}

}  // namespace
