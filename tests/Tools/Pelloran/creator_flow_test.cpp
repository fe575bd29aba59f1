// The creator driven in-process on the generated sample set by posted keys and the manual clock: the
// front screen, the introduction, the quit question and the end screen with its countdown; the way on
// from the introduction with and without stored characters; the window closed in the middle.

#include <sys/stat.h>

#include <fstream>

#include "Tools/Pelloran/front_end_screens.h"
#include "Tools/Pelloran/ui_introduction.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/font_manager.h"
#include "engine/core/qf3d.h"
#include "app/Client/interface/font_sys.h"
#include "tests/support/creator_run.h"
#include "tests/support/report_places.h"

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
  bool narrator = false;
  Driver.Script = {
      {"front", [&] { return Settled(14) && Screen_As<FrontInterface>() != nullptr; }, [] { Press(VK_RETURN); }},
      {"introduction", [&] { return Settled(1) && Screen_As<IntroductionInterface>() != nullptr; },
       [&] {
         intro_refused_early = Screen_As<IntroductionInterface>()->Is_Busy();
         narrator = View()->Peek_Narrator() != nullptr;
       }},
      {"introduction live", [&] { return !Screen_As<IntroductionInterface>()->Is_Busy(); }, [] { Press(VK_ESCAPE); }},
      {"quit box", [&] { return Box_Open(); }, [] { Press(VK_RETURN); }},
      {"end", [&] { return Settled(0) && Screen_As<EndInterface>() != nullptr; }, nullptr},
      {"countdown shown", [&] { return Screen_As<EndInterface>()->Get_Elapsed() >= 0.0f; }, [] { Press(VK_RETURN); }},
  };
  ReportCapture reports;
  ASSERT_TRUE(Run_Creator());
  // Nothing goes wrong quietly. Allowed: the debug lines, the input layer's traces, and what a build
  // without the model loaders reports (models and screens that could not be made); none of them so
  // often that the report layer leaves some out (the counts asked for first).
  Debug_Report_Tell_Left_Out();
  for (const std::string& text : reportplaces::Not_Allowed(reports.Texts(), {"win32_handlers", "loader yet", "no model \"",
                                                                            "no screen model", "ViewRObjs[type]", "footsteps.ini"}))
    ADD_FAILURE() << text;
  EXPECT_EQ(Driver.TimedOutAt, "");
  EXPECT_EQ(Final_State, 17);
  EXPECT_EQ(states, (std::vector<int>{14, 1, 0, 17}));
  // The buttons wait for the narrator to walk on; a run that could make no narrator counts it as arrived
  // and is live at once instead of waiting for good.
  EXPECT_EQ(intro_refused_early, narrator);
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
  };
  Driver.Budget = 200;
  Driver.StepMs = 2000;  // a long frame still counts half a second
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

namespace {

using creatortest::CreatorRun;
using creatortest::Press;

// Scroll Lock writes a shot when it is let go; stray switches, a missing response file and the website
// button leave the flow as it is, and the page waits for the program's end.
TEST_F(CreatorRun, ShotSwitchesAndWebsitePage) {
  Driver.Script = {
      {"front", [&] { return Settled(14); }, [] { Press(VK_SCROLL); }},
      {"shot", [&] { return access("ScreenShot01.tga", F_OK) == 0; }, [] { Press(VK_ESCAPE); }},
      {"quit box", [&] { return Box_Open(); }, [] { Press(VK_RETURN); }},
      {"end", [&] { return Settled(0) && Screen_As<EndInterface>() != nullptr; },
       [&] { Screen_As<EndInterface>()->Handle_Command(5); }},
  };
  ASSERT_TRUE(Run_Creator("-BOGUS @no_such_response_file.txt -W"));
  EXPECT_EQ(Driver.TimedOutAt, "");
  EXPECT_EQ(Final_State, 17);
  EXPECT_EQ(Get_Exit_Page(), EndInterface::PAGES[4]);
  EXPECT_NE(access("ScreenShot02.tga", F_OK), 0) << "one shot for one release";
}

// With a box open over a screen the view still thinks once a cycle: the end screen's countdown moves by
// one frame step a cycle under the box, not two.
TEST_F(CreatorRun, OpenBoxDoesNotDoubleTheScreensPace) {
  float before = -1.0f;
  std::vector<std::pair<float, float>> steps;  // countdown step, frame step
  Driver.StepMs = 100;
  Driver.Script = {
      {"front", [&] { return Settled(14); }, [] { Press(VK_ESCAPE); }},
      {"quit box", [&] { return Box_Open(); }, [] { Press(VK_RETURN); }},
      {"end", [&] { return Settled(0) && Screen_As<EndInterface>()->Get_Elapsed() >= 0.0f; },
       [&] {
         auto* box = dynamic_cast<DialogBoxClass*>(View()->Get_Dialog_Box());
         ASSERT_NE(box, nullptr);
         box->Show("YES_NO", false, "A box over the end screen", 320, false, false);
       }},
      {"box up", [&] { return Box_Open(); }, [&] { before = Screen_As<EndInterface>()->Get_Elapsed(); }},
      {"eight frames",
       [&] {
         const float now = Screen_As<EndInterface>()->Get_Elapsed();
         steps.emplace_back(now - before, std::min(float(QF3D::Get_Frame_Time()) / 1000.0f, 0.5f));
         before = now;
         return steps.size() >= 8;
       },
       [&] { Task->Quit(); }},
  };
  ASSERT_TRUE(Run_Creator());
  EXPECT_EQ(Driver.TimedOutAt, "");
  ASSERT_EQ(steps.size(), 8u);
  // A cycle's screen update uses the frame step of the render before it (the previous cycle's).
  for (size_t n = 1; n < steps.size(); ++n) EXPECT_NEAR(steps[n].first, steps[n - 1].second, 1e-4f) << n;
}

// Full screen: losing the focus stops the rendering and slows the task to 500 ms; regaining it resumes.
// Windowed, the focus changes nothing.
TEST_F(CreatorRun, FocusChangesRenderingOnlyInFullScreen) {
  for (const char* command_line : {"", "-W"}) {
    SCOPED_TRACE(command_line);
    const bool windowed = command_line[0] != '\0';
    std::vector<int> intervals;
    Driver.Next = 0;
    Driver.Frames = 0;
    Driver.Script = {
        {"front", [&] { return Settled(14); }, [] { plat::window::Post_Focus(false); }},
        {"away", [] { return true; }, nullptr},
        {"measured", [] { return true; },
         [&] {
           intervals.push_back(Task->Get_Interval());
           plat::window::Post_Focus(true);
         }},
        {"back", [] { return true; }, nullptr},
        {"rendering again", [&] { return Task->Get_Interval() == 0; },
         [&] {
           intervals.push_back(Task->Get_Interval());
           Task->Quit();
         }},
    };
    ASSERT_TRUE(Run_Creator(command_line));
    EXPECT_EQ(Driver.TimedOutAt, "");
    EXPECT_EQ(intervals, (std::vector<int>{windowed ? 0 : 500, 0}));
    EXPECT_LT(Driver.Frames, 40) << "the device came back within a few frames";
  }
}

}  // namespace

#include "app/Client/figures/charview_figure.h"
#include "engine/core/assetmgr.h"
#include "tests/app/Client/figures/charview_util.h"

namespace {

using creatortest::CreatorRun;
using creatortest::Press;

// With a narrator that walks on and off: the buttons wait for it to stand on the stage, and going on waits
// until it has walked off (its last gesture ended).
TEST_F(CreatorRun, IntroductionWaitsForTheNarrator) {
  charviewtest::StandInFigures figures;
  Figures = &figures;  // in place of the avatars
  Before_Task = [&] {
    QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
    assets->Add_Prototype(new uitest::FunctionProto("FE_NARRATOR01", [] {
      auto* stage = new charviewtest::StageModel;
      stage->Add_Bone("NARRATOR", Vector3(0, 0, 0));
      stage->Add_Bone("platform", Vector3(0, 0, 0));
      return stage;
    }));
  };
  charviewtest::StandInFigure* narrator = nullptr;
  int busy_frames = 0;
  int waited_for_walk_off = 0;
  bool walked_off = false;
  Driver.Script = {
      {"front", [&] { return Settled(14); }, [] { Press(VK_RETURN); }},
      {"introduction", [&] { return Settled(1) && Screen_As<IntroductionInterface>() != nullptr; },
       [&] { narrator = charviewtest::StandInFigures::As(View()->Peek_Narrator()); }},
      {"narrator on stage",
       [&] {
         if (!Screen_As<IntroductionInterface>()->Is_Busy()) return true;
         ++busy_frames;
         return false;
       },
       [] { Press(VK_RETURN); }},
      {"walking off",
       [&] {
         walked_off = narrator != nullptr && !narrator->Said.empty() && narrator->Said.back().rfind("/walk_off", 0) == 0;
         return walked_off;
       },
       nullptr},
      {"still on the introduction while the narrator walks",
       [&] {
         EXPECT_TRUE(Settled(1));
         return ++waited_for_walk_off >= 20;
       },
       [&] { narrator->Idle = true; }},
      {"class selection", [&] { return Settled(3); }, [&] { Task->Quit(); }},
  };
  const bool ran = Run_Creator();
  ASSERT_TRUE(ran);
  EXPECT_EQ(Driver.TimedOutAt, "");
  ASSERT_NE(narrator, nullptr) << "the narrator was made";
  EXPECT_GE(busy_frames, 3) << "the buttons waited for the narrator to appear";
  EXPECT_TRUE(walked_off);
}

}  // namespace
