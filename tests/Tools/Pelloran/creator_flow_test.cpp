// The creator driven in-process on the generated sample set by posted keys and the manual clock: the
// front screen, the introduction, the quit question and the end screen with its countdown; the way on
// from the introduction with and without stored characters; the window closed in the middle.

#include <sys/stat.h>

#include <fstream>

#include "Tools/Pelloran/front_end_screens.h"
#include "Tools/Pelloran/introduction.h"
#include "app/Client/font_manager.h"
#include "app/Client/font_sys.h"
#include "creator_flow_util.h"

namespace {

using creatortest::CreatorRun;
using creatortest::Press;
using creatortest::Step;

// Front, Enter; introduction once its buttons are live, Escape; the quit box, Return; the end screen,
// Enter: the program ends with no page and nothing saved.
TEST_F(CreatorRun, KeyboardFrontIntroductionQuitBoxEnd) {
  Enable_Character_Files();
  std::vector<int> states;
  Driver.Every_Frame = [&] {
    if (Task != nullptr && (states.empty() || states.back() != Task->Get_State())) states.push_back(Task->Get_State());
  };
  bool intro_refused_early = false;
  Driver.Script = {
      {"front", [&] { return Settled(14) && Screen_As<FrontInterface>() != nullptr; }, [] { Press(VK_RETURN); }},
      {"introduction", [&] { return Settled(1) && Screen_As<IntroductionInterface>() != nullptr; },
       [&] { intro_refused_early = Screen_As<IntroductionInterface>()->Is_Busy(); }},
      {"introduction live", [&] { return !Screen_As<IntroductionInterface>()->Is_Busy(); }, [] { Press(VK_ESCAPE); }},
      {"quit box", [&] { return Box_Open(); }, [] { Press(VK_RETURN); }},
      {"end", [&] { return Settled(0) && Screen_As<EndInterface>() != nullptr; }, nullptr},
      {"countdown shown", [&] { return Screen_As<EndInterface>()->Get_Elapsed() >= 0.0f; }, [] { Press(VK_RETURN); }},
  };
  ASSERT_TRUE(Run_Creator());
  EXPECT_EQ(Driver.TimedOutAt, "");
  EXPECT_EQ(Final_State, 17);
  EXPECT_EQ(states, (std::vector<int>{14, 1, 0, 17}));
  // The run has no figures, so no narrator can walk on: the screen counts that as arrived and is live at
  // once instead of waiting for good.
  EXPECT_FALSE(intro_refused_early);
  EXPECT_EQ(Get_Exit_Page(), "");
  struct stat info;
  EXPECT_NE(stat((Character_Folder() + "Avatar1.dat").c_str(), &info), 0) << "nothing was saved";
}

// Going on from the introduction loads the character files: with one stored character the flow goes to
// the selection, with none to the class choice.
TEST_F(CreatorRun, IntroductionGoesOnBySlotsInUse) {
  struct Case {
    bool stored;
    int want;
  };
  for (const Case c : {Case{false, 3}, Case{true, 2}}) {
    SCOPED_TRACE(c.stored ? "one stored character" : "no characters");
    Enable_Character_Files();
    std::remove((Character_Folder() + "Avatar1.dat").c_str());
    if (c.stored) {
      ASSERT_EQ(system(("mkdir -p '" + Character_Folder() + "' && cp '" + std::string(TESS_SAMPLE_DIR) +
                        "/characters/Avatar1.dat' '" + Character_Folder() + "'")
                           .c_str()),
                0);
    }
    Driver.Script = {
        {"front", [&] { return Settled(14); }, [] { Press(VK_RETURN); }},
        {"introduction live",
         [&] {
           auto* intro = Screen_As<IntroductionInterface>();
           return Settled(1) && intro != nullptr && !intro->Is_Busy();
         },
         [] { Press(VK_RETURN); }},
        {"next", [&] { return Settled(c.want); }, [&] { Task->Quit(); }},
    };
    Driver.Next = 0;
    Driver.Waited = 0;
    ASSERT_TRUE(Run_Creator());
    EXPECT_EQ(Driver.TimedOutAt, "");
    EXPECT_EQ(Final_State, 17);
  }
}

// The end screen quits by itself: half a second at most per frame, the text counting down to 0.
TEST_F(CreatorRun, EndScreenCountdownRunsOut) {
  int end_frames = 0;
  Driver.Every_Frame = [&] {
    if (Task == nullptr || !Settled(0)) return;
    ++end_frames;
    Driver.StepMs = 2000;  // a long frame still counts half a second
  };
  Driver.Budget = 200;
  Driver.Script = {
      {"front", [&] { return Settled(14); }, [] { Press(VK_ESCAPE); }},
      {"quit box", [&] { return Box_Open(); }, [] { Press(VK_RETURN); }},
      {"end", [&] { return Settled(0); }, nullptr},
      {"never", [] { return false; }, nullptr},
  };
  ASSERT_TRUE(Run_Creator());
  EXPECT_EQ(Driver.TimedOutAt, "");
  EXPECT_EQ(Final_State, 17);
  // Elapsed -1, then 0 on the first end frame and 0.5 for each frame after: 61 frames show the end
  // screen, the 62nd passes 30 and quits.
  EXPECT_EQ(end_frames, 61);
  EXPECT_EQ(Get_Exit_Page(), "");
}

// Closing the window in the middle of the flow ends the run cleanly: every task shut down, no page.
TEST_F(CreatorRun, WindowClosedOnTheIntroduction) {
  Driver.Script = {
      {"front", [&] { return Settled(14); }, [] { Press(VK_RETURN); }},
      {"introduction", [&] { return Settled(1); }, [] { plat::window::Post_Close(); }},
  };
  ASSERT_TRUE(Run_Creator());
  EXPECT_EQ(Driver.TimedOutAt, "");
  EXPECT_EQ(Final_State, 1);
  EXPECT_EQ(Get_Exit_Page(), "");
}

}  // namespace
