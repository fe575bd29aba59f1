// The class selection screen on a stand-in stage: the class steps and the closed classes, the planet's
// turn the shorter way, texts and statistic bars from the class file, the sample figures and narration,
// confirm and back, the quit box, and missing models.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Qflib/cmdline.h"
#include "app/Client/font_sys.h"
#include "app/Client/render_obj_gadget.h"
#include "app/Client/ui_class.h"
#include "tests/app/Client/screens_util.h"

namespace {

using namespace screentest;

// Any mode but CHARACTER_CLASS_SELECT gets null, so a test that opens the view in that mode finds
// its screen through Peek_Interface.
InterfaceClass* Class_Factory(CharacterViewClass* view, int mode, const LayerClass& layer) {
  return mode == CHARACTER_CLASS_SELECT ? new ClassSelectInterface(view, layer) : nullptr;
}

// Each name gives two planet bones, "Enforcer" and "Enforcer03", and one emblem,
// "Enforcer_emblem". The order is not the class number: Tradesman stands second here but is class
// 2 on the screen, so these names must not be indexed by class.
const char* const TEMPLATE_NAMES[] = {"Enforcer", "Tradesman", "Scout",     "Defender", "Seeker",
                                      "Explorer", "Warrior",   "Privateer", "Sentinel"};

// The class sections are keyed by race and then profession, not by class number. Class 2 therefore
// reads CLASS-01, which is race 0, profession 1.
std::string Class_File() {
  std::string ini = Screen_Text_File(
      "fe_class00", {"confirm_fe_class00", "back_fe_class00", "skill_fe_class00", "enforcer_fe_class00",
                     "tradesman_fe_class00", "title_fe_class00", "subtitle_fe_class00", "skill01_fe_class00",
                     "skill02_fe_class00", "skill03_fe_class00", "skill04_fe_class00"});
  // Terran warrior: three lines and two bars; Terran tradesman: one line, a bar with no model.
  ini += "[CLASS-00]\nInfo0=Hits hard\nInfo1=Wears plate\nInfo2=Likes doors\nStat0=3\nStat4=10\n";
  // Stat1=7 asks for the model fe_stats07, which SetUp does not register, so this class covers a
  // bar that has a value but nothing to show.
  ini += "[CLASS-01]\nInfo0=Counts coins\nStat1=7\n";
  return ini;
}

// Each test calls Open itself, so it can still change the previous state, the pick boxes or the
// asset manager before the screen is built.
class ClassScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Folder.Write_Text("fa_fe_class00.ini", Class_File().c_str());
    Assets->Add_Model("fe_class00", [] {
      return Parts_Model("fe_class00",
                         {"confirm", "exit", "shirt_style_lef", "shirt_style_rig", "detail", "enforcer", "tradesman",
                          "sentinel", "warrior", "defender", "explorer"},
                         {"stats01", "stats02", "stats03", "stats04", "stats05", "stats06", "stats07"});
    });
    // The emblems hang on the bones ending in "03", and Emblem() looks for them there. The plain
    // bones carry nothing.
    Assets->Add_Model("fe_class01", [] {
      std::vector<std::string> bones = {"CAMERA", "planet"};
      for (const char* name : TEMPLATE_NAMES) {
        bones.push_back(name);
        bones.push_back(std::string(name) + "03");
      }
      auto* planet = static_cast<StageModel*>(Parts_Model("fe_class01", {}, bones));
      for (const char* name : TEMPLATE_NAMES) {
        auto* emblem = new uitest::TestModel((std::string(name) + "_emblem").c_str());
        planet->Attach_To_Bone(emblem, planet->Get_Bone_Index((std::string(name) + "03").c_str()));
        // Drops the reference taken by new; from here the planet's attachment keeps the emblem
        // alive.
        emblem->Release_Ref();
      }
      return planet;
    });
    Assets->Add_Model("comp00a", [] { return new uitest::TestModel("comp00a"); });
    Assets->Add_Stage("FE_NAR_AGG");
    // A bar's model name is the statistic's value in two digits, so 3 gives fe_stats03 and 10
    // gives fe_stats10. The lambda copies the pointer because the loop variable is gone by the
    // time the model is asked for.
    for (const char* bar : {"fe_stats03", "fe_stats10"})
      Assets->Add_Model(bar, [bar] { return new uitest::TestModel(bar); });
  }
  // Null when the view has no interface or one of another type, which is why some tests assert on
  // it before going on.
  ClassSelectInterface* Screen() { return dynamic_cast<ClassSelectInterface*>(View->Peek_Interface()); }
  StageModel* Planet() { return dynamic_cast<StageModel*>(View->Peek_View_RObj(1)); }
  // Takes the first object on the bone, so it needs an open screen whose planet model was found
  // and a name that has an emblem.
  RenderObjClass* Emblem(const char* name) {
    StageModel* planet = Planet();
    const int bone = planet->Get_Bone_Index((std::string(name) + "03").c_str());
    return planet->Attached[bone].front();
  }
  // Command 5, the details button, is left out because it stays disabled even when the others are
  // on. The buttons must exist: without the fe_class00 model Peek_Button gives null.
  bool Buttons_On() {
    for (uint32_t command : {1u, 2u, 3u, 4u, 6u})
      if (!Screen()->Peek_Button(command)->Is_Enabled()) return false;
    return true;
  }
};

}  // namespace

TEST(ClassSteps, ClosedClassesAreSkippedUnlessTheSwitchIsGiven) {
  // Forwards from 0 and backwards from 0, without the switch: 1, 4 and 7 are never reached.
  std::vector<int> forward, backward;
  // Each result is the start of the next step. Nine classes less three closed ones make a round of
  // six, so the sixth step is back at 0.
  for (int n = 0, c = 0; n < 6; ++n) forward.push_back(c = ClassSelectInterface::Next_Class(c, true));
  for (int n = 0, c = 0; n < 6; ++n) backward.push_back(c = ClassSelectInterface::Next_Class(c, false));
  EXPECT_EQ(forward, (std::vector<int>{2, 3, 5, 6, 8, 0}));
  EXPECT_EQ(backward, (std::vector<int>{8, 6, 5, 3, 2, 0}));

  // The switch is read from the process-wide command line. It is freed right after the steps so
  // that later tests find the classes closed again.
  Parse_Command_Line("-noclassrestrictions", "@");
  std::vector<int> open;
  for (int n = 0, c = 0; n < 9; ++n) open.push_back(c = ClassSelectInterface::Next_Class(c, true));
  Free_Command_Line();
  EXPECT_EQ(open, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 0}));
}

// The target is the start plus the shorter signed difference and is not brought into 0..360. From
// 340 to 20 it is 380, so the angle can run straight from start to target without a jump at the
// seam. The difference loses its fraction towards zero.
TEST(ClassSteps, ThePlanetTurnsTheShorterWay) {
  struct Case {
    float start, angle, target;
  } cases[] = {
      {20, 340, -20},   // -40, not +320
      {340, 20, 380},   // +40
      {20, 220, -140},  // +200 is the longer way: -160
      {260, 100, 100},  // -160
      {100, 20.5f, 21},  // -79.5 cut to -79
      {0, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(ClassSelectInterface::Turn_Target(c.start, c.angle), c.target) << c.start << " -> " << c.angle;
}

TEST_F(ClassScreenTest, OpensOnTheDescriptionsClassWithTextsBarsFiguresAndNarration) {
  // Has to come before Open, since the screen decides on opening whether to queue the class's
  // narration.
  Task.Set_Previous(LoginTaskClass::STATE_LOGIN);
  Open(&Class_Factory, CHARACTER_CLASS_SELECT);
  ASSERT_NE(Screen(), nullptr);
  EXPECT_EQ(Screen()->Get_Class(), 0);
  EXPECT_FLOAT_EQ(Screen()->Get_Planet_Angle(), 20.0f);
  ASSERT_NE(Text("title_fe_class00"), nullptr);
  EXPECT_STREQ(Text("title_fe_class00")->Get_Text(), "Enforcer");
  EXPECT_STREQ(Text("subtitle_fe_class00")->Get_Text(), "Terran Warrior");
  EXPECT_STREQ(Text("skill01_fe_class00")->Get_Text(), "Hits hard");
  // CLASS-00 has Info0 to Info2 only, so the fourth line has no key to read.
  EXPECT_STREQ(Text("skill04_fe_class00")->Get_Text(), " ") << "a missing information key shows a blank";
  // Stat0 = 3 feeds bone stats01, Stat4 = 10 bone stats05; the others stay empty.
  for (int n = 0; n < ClassSelectInterface::STAT_COUNT; ++n) {
    RenderObjClass* bar = Screen()->Peek_Stat_Bar(n);
    if (n == 0 || n == 4) {
      ASSERT_NE(bar, nullptr) << n;
      EXPECT_STREQ(bar->Get_Name(), n == 0 ? "fe_stats03" : "fe_stats10");
    } else {
      EXPECT_EQ(bar, nullptr) << n;
    }
  }
  // The two sample figures of the Terran warrior stand on the stage.
  ASSERT_NE(View->Peek_Class_Avatar(0), nullptr);
  // With one argument the call gives the figure now on the stage; with three it names a figure by
  // race, profession and place. Comparing the two pointers shows which class's figures are
  // standing there.
  EXPECT_EQ(View->Peek_Class_Avatar(0), View->Peek_Class_Avatar(0, 0, 0));
  EXPECT_EQ(View->Peek_Class_Avatar(1), View->Peek_Class_Avatar(0, 0, 1));
  // The closed classes' emblems are hidden, the others shown.
  for (const char* name : TEMPLATE_NAMES) {
    // These three names belong to the closed classes 1, 4 and 7, which Next_Class steps over.
    const bool closed = std::string(name) == "Scout" || std::string(name) == "Privateer" || std::string(name) == "Seeker";
    EXPECT_EQ(Emblem(name)->Is_Hidden(), closed) << name;
  }
  // Coming from the introduction at class 0, the class's three lines are queued.
  const auto& lines = View->Get_Narrator_Lines();
  // Looks for one line instead of comparing the whole queue, because the view may already have
  // taken a line to play.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "1492_00_344se.mp3"), lines.end());
  Frame();
  EXPECT_TRUE(Buttons_On());
  EXPECT_TRUE(Screen()->Peek_Button(5)->Peek_Render_Object()->Is_Hidden()) << "details is always hidden";
  EXPECT_FALSE(Screen()->Peek_Button(5)->Is_Enabled());
}

TEST_F(ClassScreenTest, NextClassTurnsThePlanetFrameByFrameWithTheButtonsDim) {
  Open(&Class_Factory, CHARACTER_CLASS_SELECT);
  Frame();
  // Class 1 is closed, so the step goes from 0 to 2. That emblem lies at 340 degrees, and from 20
  // the shorter way is -40, giving the target -20.
  ASSERT_TRUE(Screen()->Handle_Command(ClassSelectInterface::COMMAND_NEXT));
  EXPECT_EQ(Screen()->Get_Class(), 2);
  EXPECT_FLOAT_EQ(Screen()->Get_Target_Angle(), -20.0f);
  EXPECT_EQ(View->Peek_Class_Avatar(0), nullptr) << "the figures leave while the planet turns";
  EXPECT_STREQ(Text("skill01_fe_class00")->Get_Text(), "Counts coins");
  EXPECT_EQ(Screen()->Peek_Stat_Bar(0), nullptr) << "the old bars are taken off";
  EXPECT_EQ(Screen()->Peek_Stat_Bar(1), nullptr) << "a bar without a model stays empty";

  float previous = 20.0f;
  int frames = 0;
  // The limit of 100 frames makes a turn that never ends fail at the count below instead of
  // hanging the test.
  while (Screen()->Get_Turn_Left() > 0.0f && frames < 100) {
    Frame(100);
    ++frames;
    // The frame that ends the turn is left out: by then the angle has been wrapped from -20 to
    // 340, which would break the one-way check, and the buttons are no longer bound to be dim.
    if (Screen()->Get_Turn_Left() > 0.0f) {
      EXPECT_FALSE(Buttons_On()) << "frame " << frames;
      EXPECT_FLOAT_EQ(Text("confirm_fe_class00")->Get_Alpha_Factor(), 0.33f);
      EXPECT_LE(Screen()->Get_Planet_Angle(), previous) << "turns one way only";
      EXPECT_GE(Screen()->Get_Planet_Angle(), -20.0f);
      previous = Screen()->Get_Planet_Angle();
    }
  }
  // Ten frames of 100 ms make the full second. One more is accepted because a tiny float remainder
  // may still be above zero after the tenth.
  EXPECT_TRUE(frames == 10 || frames == 11) << "1.0 s of turning in 100 ms frames: " << frames;
  EXPECT_FLOAT_EQ(Screen()->Get_Planet_Angle(), 340.0f) << "brought back into 0..360";
  EXPECT_EQ(View->Peek_Class_Avatar(0), View->Peek_Class_Avatar(0, 1, 0)) << "the tradesmen appear";
  // The class's three lines were queued as the turn ended; the view has taken the first to play.
  EXPECT_EQ(std::vector<std::string>(View->Get_Narrator_Lines().begin(), View->Get_Narrator_Lines().end()),
            (std::vector<std::string>{"1492_00_336se.mp3", "1492_00_337se.mp3"}));
  // The buttons come back in the frame after the one that ended the turn, so one more is run
  // before looking.
  Frame();
  EXPECT_TRUE(Buttons_On());
  EXPECT_FLOAT_EQ(Text("confirm_fe_class00")->Get_Alpha_Factor(), 1.0f);
  // The planet bone turned to the emblem (about Z by 340 degrees).
  StageModel* planet = Planet();
  const Matrix3x4& m = planet->Get_Bone_Transform(planet->Get_Bone_Index("planet"));
  // A turn about Z by an angle takes the X axis to (cos, sin, 0). The sine of 340 degrees is about
  // -0.342, while a turn the wrong way by 20 degrees would give +0.342.
  EXPECT_NEAR(m.Get_X_Vector().y, std::sin(340.0f * 3.14159265f / 180.0f), 1e-4f);
}

TEST_F(ClassScreenTest, EnterConfirmsAFreshDescriptionKeepingTheGenderEvenWhileTurning) {
  Open(&Class_Factory, CHARACTER_CLASS_SELECT);
  View->Get_Edit_Desc().gender = 1;
  // Planted so the test can tell that confirming replaces the hair with the class default, while
  // the gender set above survives.
  View->Get_Edit_Desc().hair_num = 5;
  Frame();
  // COMMAND_FIRST_CLASS + n chooses class n directly, without stepping through the ones between.
  Screen()->Handle_Command(ClassSelectInterface::COMMAND_FIRST_CLASS + 5);  // Kaldri warrior
  Frame();
  ASSERT_GT(Screen()->Get_Turn_Left(), 0.0f);
  // Enter goes through although the turn has not ended, unlike a click on the confirm button,
  // which is off during a turn.
  Press(13);
  ASSERT_EQ(Task.Steps, (std::vector<std::string>{"next"}));
  const AvatarDescClass want(2, 0, 1);
  EXPECT_EQ(View->Get_Edit_Desc().race, 2);
  EXPECT_EQ(View->Get_Edit_Desc().profession, 0);
  EXPECT_EQ(View->Get_Edit_Desc().gender, 1);
  EXPECT_EQ(View->Get_Edit_Desc().hair_num, want.hair_num) << "the rest comes from the class defaults";
}

TEST_F(ClassScreenTest, BackGoesToTheIntroductionOnlyWhenComingFromThere) {
  for (int previous : {int(LoginTaskClass::STATE_LOGIN), int(LoginTaskClass::STATE_APPEARANCE)}) {
    // The recorded steps outlive the view, so they are cleared for each pass to leave a single
    // entry to compare.
    Task.Steps.clear();
    Task.Set_Previous(previous);
    Open(&Class_Factory, CHARACTER_CLASS_SELECT);
    Frame();
    Screen()->Handle_Command(ClassSelectInterface::COMMAND_BACK);
    EXPECT_EQ(Task.Steps, (std::vector<std::string>{previous == 1 ? "state 1" : "back"})) << previous;
    if (previous == LoginTaskClass::STATE_APPEARANCE) {
      EXPECT_TRUE(View->Get_Narrator_Lines().empty()) << "back from the appearance: no class lines";
    }
    // The next pass opens a new view. The pointer is cleared so that nothing later uses or deletes
    // the old one.
    delete View;
    View = nullptr;
  }
}

TEST_F(ClassScreenTest, EscapeAsksToQuitAndCommandsWaitForTheAnswer) {
  Open(&Class_Factory, CHARACTER_CLASS_SELECT);
  Frame();
  Press(27);
  EXPECT_TRUE(View->Is_Quit_Box_Open());
  EXPECT_TRUE(Screen()->Is_Blocked());
  // While the box is open a command is refused with false and changes nothing, so the class below
  // is still 0.
  EXPECT_FALSE(Screen()->Handle_Command(ClassSelectInterface::COMMAND_NEXT));
  EXPECT_EQ(Screen()->Get_Class(), 0);
  ASSERT_NE(Box, nullptr);
  Box->Handle_Command(2);  // "No"
  // The answer takes effect in the next frame, which removes the box. The buttons are looked at
  // only after a further one.
  Frame();
  EXPECT_FALSE(View->Is_Quit_Box_Open());
  EXPECT_FALSE(Screen()->Is_Blocked());
  Frame();
  EXPECT_TRUE(Buttons_On());
  EXPECT_TRUE(Screen()->Handle_Command(ClassSelectInterface::COMMAND_NEXT));
  EXPECT_TRUE(Task.Steps.empty());
}

// The screen opens at the first class of the description's race and profession, a closed one too;
// a race and profession of no class open at class 0.
TEST_F(ClassScreenTest, ADescriptionOpensAtItsOwnClassEvenAClosedOne) {
  const struct {
    int race, profession, want;
  } cases[] = {{0, 2, 1} /* Terran explorer, closed */, {1, 1, 7} /* Ossimar tradesman, closed */,
               {2, 0, 5}, {7, 2, 0} /* no such race */};
  for (const auto& c : cases) {
    AvatarDescClass desc;
    desc.race = c.race;
    desc.profession = c.profession;
    Open(&Class_Factory, CHARACTER_CLASS_SELECT);
    // The description lives in the view, so it can be set only after Open. Setting the mode again
    // makes the screen start from the new description.
    View->Get_Edit_Desc() = desc;
    View->Set_Mode(CHARACTER_CLASS_SELECT);
    EXPECT_EQ(Screen()->Get_Class(), c.want) << c.race << "/" << c.profession;
    Frame();
    if (c.want == 1) {
      // Stepping on from a closed class skips the closed ones as usual.
      EXPECT_TRUE(Screen()->Handle_Command(ClassSelectInterface::COMMAND_NEXT));
      EXPECT_EQ(Screen()->Get_Class(), 2);
    }
    delete View;
    View = nullptr;
  }
}

TEST_F(ClassScreenTest, MissingModelsAreReportedAndTheScreenStillTurns) {
  // Destroys the old manager before the new one is built; a plain assignment would build the new
  // one while the old still lived.
  Assets->Assets.reset();
  Assets->Assets = std::make_unique<QF3DAssetManager>();
  // Clears what was reported so far, so the check below sees only what opening the screen reports.
  Reports.Clear();
  Open(&Class_Factory, CHARACTER_CLASS_SELECT);
  ASSERT_NE(Screen(), nullptr);
  EXPECT_TRUE(Reports.Contains("fe_class01"));
  EXPECT_EQ(Screen()->Peek_Button(1), nullptr);
  Screen()->Handle_Command(ClassSelectInterface::COMMAND_NEXT);
  // Sixty frames of 20 ms are 1.2 s, longer than the one-second turn. The screen keeps the angle
  // itself, so it ends at 340 even with no planet to turn.
  Frames(60, 20);
  EXPECT_FLOAT_EQ(Screen()->Get_Planet_Angle(), 340.0f);
  EXPECT_TRUE(Screen()->Handle_Command(ClassSelectInterface::COMMAND_CONFIRM));
  EXPECT_EQ(Task.Steps, (std::vector<std::string>{"next"}));
}

TEST_F(ClassScreenTest, ClicksThroughTheWindowChooseAClassAndConfirm) {
  // The two boxes do not overlap, so each click can hit only the part it names.
  Pick_Boxes()["tradesman"] = {0.10f, 0.10f, 0.20f, 0.20f};
  Pick_Boxes()["confirm"] = {0.80f, 0.80f, 0.95f, 0.95f};
  Open(&Class_Factory, CHARACTER_CLASS_SELECT);
  Frame();
  Click("tradesman");
  EXPECT_EQ(Screen()->Get_Class(), 2);
  EXPECT_GT(Screen()->Get_Turn_Left(), 0.0f);
  Click("confirm");
  EXPECT_TRUE(Task.Steps.empty()) << "the button is off while the planet turns";
  // Lets the turn run out; the same click that was ignored before is then accepted.
  Frames(60);
  Click("confirm");
  EXPECT_EQ(Task.Steps, (std::vector<std::string>{"next"}));
  EXPECT_EQ(View->Get_Edit_Desc().profession, 1);
}
