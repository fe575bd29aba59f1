// Clicks made while a creator screen ignores its buttons for a moment of its own (the planet turning,
// the room flying in, the wait after a deletion) are not lost: the moment is kept, with its buttons
// dimmed, and the click is carried out when it ends. The clock is driven as a slower machine's would be.

#include <gtest/gtest.h>

#include "e2e_fixture.h"

namespace {

using e2e::CreatorEndToEnd;

class CreatorClicks : public CreatorEndToEnd {
 protected:
  // Moves to the command's gadget, presses and lets go, one frame apart, as soon as the step before is
  // done: whether or not the gadget takes clicks at that moment.
  void Click_At_Once(std::vector<Step>& s, const std::string& what, uint32_t command,
                     std::function<void()> check = nullptr) {
    Wait(s, what, nullptr, [this, what, command, check] {
      const e2e::ScreenPoint p = e2e::Command_Point(Current_Screen(), Manager(), command);
      ASSERT_TRUE(p.Found) << what << ": " << p.Why;
      Point = {p.X, p.Y};
      plat::window::Post_Mouse_Move(p.X, p.Y);
      if (check) check();
    });
    Wait(s, what + ": press", nullptr, [this] { plat::window::Post_Mouse_Button(1, true, Point.first, Point.second); });
    Wait(s, what + ": release", nullptr, [this] { plat::window::Post_Mouse_Button(1, false, Point.first, Point.second); });
  }
  // Waits the given program time from the moment the step before ended.
  void Wait_Ms(std::vector<Step>& s, const std::string& what, uint32_t ms) {
    auto since = std::make_shared<uint32_t>(0);
    Wait(s, what + ": start", nullptr, [since] { *since = plat::timeGetTime(); });
    Wait(s, what, [since, ms] { return plat::timeGetTime() - *since >= ms; });
  }
  // Two characters on file, in slots 1 and 3.
  void Store_Two_Characters() {
    Enable_Character_Files();
    e2e::StoredCharacter sample;
    ASSERT_TRUE(sample.Read(std::string(TESS_SAMPLE_DIR) + "/characters/Avatar1.dat"));
    std::filesystem::create_directories(Character_Folder());
    for (int slot : {0, 2}) {
      std::ofstream out(Avatar_File(slot), std::ios::binary);
      out.write(reinterpret_cast<const char*>(sample.Bytes.data()), std::streamsize(sample.Bytes.size()));
    }
  }
  void To_Selection(std::vector<Step>& s) {
    To_Class_Screen(s);
    Wait(s, "selection", [&] { return Settled(2) && Screen_As<EditAvatarSelectionInterface>() != nullptr; });
  }
  // Runs the script and says whether the class screen was reached, with the slot that was chosen.
  void Run_To_Class(std::vector<Step>& s, int& slot) {
    Wait(s, "class screen", [&] { return Settled(3); },
         [&] {
           slot = Task->Get_Current_Slot();
           Task->Quit();
         });
    Driver.Script = std::move(s);
    ASSERT_TRUE(Run_Creator());
    EXPECT_EQ(Driver.TimedOutAt, "") << Dump();
  }
};

// A second arrow click half a second after the first, while the planet still turns to the first
// class: the buttons stay dimmed through the turn, and the second step follows when it ends.
TEST_F(CreatorClicks, SecondArrowClickWhileThePlanetTurnsStepsOnAfterTheTurn) {
  std::vector<int> classes;  // the class shown, each time it changed
  std::vector<int> changed_at;
  int turn_started = 0;
  Driver.Every_Frame = [&] {
    auto* screen = Screen_As<ClassSelectInterface>();
    if (screen == nullptr || !Settled(3)) return;
    if (classes.empty() || classes.back() != screen->Get_Class()) {
      classes.push_back(screen->Get_Class());
      changed_at.push_back(Driver.Frames);
    }
  };
  std::vector<Step> s;
  To_Class_Screen(s);
  Click(s, "class: next", [&] { return Settled(3); }, ClassSelectInterface::COMMAND_NEXT);
  Wait(s, "turning", [&] { return Screen_As<ClassSelectInterface>()->Get_Turn_Left() > 0.0f; },
       [&] { turn_started = Driver.Frames; });
  Wait_Ms(s, "half a second", 500);
  Click_At_Once(s, "class: next again", ClassSelectInterface::COMMAND_NEXT, [&] {
    auto* screen = Screen_As<ClassSelectInterface>();
    EXPECT_GT(screen->Get_Turn_Left(), 0.0f) << "clicked while the planet turns";
    EXPECT_FALSE(screen->Peek_Button(ClassSelectInterface::COMMAND_NEXT)->Is_Enabled()) << "its buttons are dimmed";
  });
  Wait(s, "second turn done", [&] {
    auto* screen = Screen_As<ClassSelectInterface>();
    return screen->Get_Class() != 2 && screen->Get_Turn_Left() <= 0.0f && !screen->Is_Input_Deferred();
  }, [&] { Task->Quit(); });
  Driver.Script = std::move(s);
  ASSERT_TRUE(Run_Creator());
  EXPECT_EQ(Driver.TimedOutAt, "") << Dump();
  // 0, then 2 at the first click, then 3 once the first turn (one second, 50 frames) had ended.
  ASSERT_EQ(classes, (std::vector<int>{0, 2, 3}));
  EXPECT_GE(changed_at[2] - turn_started, 50) << "the turn is not cut short";
  EXPECT_LE(changed_at[2] - turn_started, 56) << "the click acts as soon as the turn ends";
}

// The selection reached from the introduction on a slow machine (a frame every 100 ms): "New
// Character" clicked while the room still flies in starts the new character once it has flown in.
TEST_F(CreatorClicks, NewCharacterClickedWhileTheRoomFliesInIsCarriedOut) {
  Store_Two_Characters();
  Driver.StepMs = 100;
  std::vector<Step> s;
  To_Selection(s);
  Wait_Ms(s, "a second into the fly-in", 1000);
  Click_At_Once(s, "selection: new character", AvatarSelectionInterface::COMMAND_FIRST_NAME + 1, [&] {
    auto* selection = Screen_As<EditAvatarSelectionInterface>();
    EXPECT_TRUE(selection->Is_Flying_In());
    EXPECT_FALSE(selection->Peek_Button(AvatarSelectionInterface::COMMAND_FIRST_NAME + 1)->Is_Enabled());
  });
  int slot = -1;
  Run_To_Class(s, slot);
  EXPECT_EQ(slot, 1);
}

// After a deletion the buttons stay dimmed while the figure goes and the slots are rebuilt (3.2 s and
// 1 s); "New Character" clicked two seconds in starts the new character when the wait is over.
TEST_F(CreatorClicks, NewCharacterClickedDuringTheDeletionWaitIsCarriedOut) {
  Store_Two_Characters();
  uint32_t yes_at = 0, acted_at = 0;
  Driver.Every_Frame = [&] {
    auto* selection = Screen_As<EditAvatarSelectionInterface>();
    if (acted_at == 0 && yes_at != 0 && selection != nullptr && selection->Is_Leaving()) acted_at = plat::timeGetTime();
  };
  std::vector<Step> s;
  To_Selection(s);
  Click(s, "selection: slot 1", nullptr, AvatarSelectionInterface::COMMAND_FIRST_NAME);
  Click(s, "selection: delete",
        [&] { return Screen_As<EditAvatarSelectionInterface>()->Is_Active_Avatar(); },
        AvatarSelectionInterface::COMMAND_DELETE);
  Key(s, "delete box: yes", [&] { return Box_Open(); }, VK_RETURN);
  Wait(s, "deleting", [&] { return !Box_Open(); }, [&] { yes_at = plat::timeGetTime(); });
  Wait_Ms(s, "two seconds later", 2000);
  Click_At_Once(s, "selection: new character", AvatarSelectionInterface::COMMAND_FIRST_NAME + 1, [&] {
    auto* selection = Screen_As<EditAvatarSelectionInterface>();
    EXPECT_GT(selection->Get_Delete_Timer(), 0.0f);
    EXPECT_FALSE(selection->Peek_Button(AvatarSelectionInterface::COMMAND_FIRST_NAME + 1)->Is_Enabled());
  });
  int slot = -1;
  Run_To_Class(s, slot);
  EXPECT_EQ(slot, 1);
  EXPECT_FALSE(e2e::File_Exists(Avatar_File(0))) << "the deleted character's file is gone";
  // The deletion's 3.2 s and the wait's 1 s pass first; the click acts within a few frames after.
  ASSERT_NE(acted_at, 0u);
  EXPECT_GE(acted_at - yes_at, 4200u);
  EXPECT_LE(acted_at - yes_at, 4300u);
}

}  // namespace
