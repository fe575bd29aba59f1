// The character selection screen on a stand-in room, frame by frame: the fly-in and fly-out, walking a
// figure forward and back, the slot information, continue, cancel, the delete box with its teleport and
// timers, missing animations, and characters whose description is out of range.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/Client/font_sys.h"
#include "app/Client/render_obj_gadget.h"
#include "app/Client/ui_avsel.h"
#include "app/Packets/pkavatarlist.h"
#include "tests/app/Client/screens_util.h"

namespace {

using namespace screentest;
using Screen_t = AvatarSelectionInterface;

// Returns null for any mode other than character selection, so these tests follow a change of
// screen through the recorded steps of the task and not through a next screen.
InterfaceClass* Selection_Factory(CharacterViewClass* view, int mode, const LayerClass& layer) {
  return mode == CHARACTER_SELECTION ? new AvatarSelectionInterface(view, layer) : nullptr;
}

// The names listed here are the ones the tests later look up through Text and Shown. The location
// has the WRAP prefix and is split into numbered lines, which Shown joins again.
std::string Selection_File() {
  return Screen_Text_File("FE12B",
                          {"fe12_Name_00", "fe12_Name_01", "fe12_Name_02", "fe12_Name_03", "fe12_Name_04", "fe12_Delete",
                           "fe12_confirm", "fe12_exit", "fe12_Race_Title", "fe12_Prof_Title", "fe12_Level_Title",
                           "fe12_Server_Title", "WRAP_fe12_Location_Title"},
                          "Width=200\n");
}

// The first name is cut to its buffer, and the last name is emptied so that the name on the button
// is the first name alone.
AvatarDescClass Named(int race, int profession, int gender, const char* first) {
  AvatarDescClass desc(race, profession, gender);
  std::snprintf(desc.avatar_first_name, sizeof(desc.avatar_first_name), "%s", first);
  desc.avatar_last_name[0] = '\0';
  return desc;
}

// Opens the screen on a prepared task and advances it frame by frame. Nothing moves unless a test
// calls Frame, directly or through helpers such as Until, so states in the middle of a walk can be
// checked without racing a clock.
class SelectionTest : public ScreenTest {
 protected:
  // The base set-up runs first because the folder used here belongs to it. The text file and
  // models must be in place before a test calls Open.
  void SetUp() override {
    ScreenTest::SetUp();
    Folder.Write_Text("FA_FE12B.ini", Selection_File().c_str());
    Add_Selection_Models();
  }
  // Looks up the current screen on each call and gives null when it is of another class, so no
  // test holds a pointer across a change of screen.
  Screen_t* Screen() { return dynamic_cast<Screen_t*>(View->Peek_Interface()); }
  StandInFigure* Figure(int slot) { return StandInFigures::As(Screen()->Peek_Slot_Avatar(slot)); }
  // Frames until the condition holds (at most a budget of frames); the number of frames taken.
  template <typename F>
  int Until(F done, int budget = 300) {
    // The condition is tested before the first frame, so a state already reached costs no frames
    // and returns 0. The budget turns a stalled screen into a failed check instead of an endless
    // loop; the test then carries on.
    int frames = 0;
    while (!done() && frames < budget) {
      Frame();
      ++frames;
    }
    EXPECT_TRUE(done()) << "still waiting after " << budget << " frames";
    return frames;
  }
  // Idle means that commands are accepted again: the fly-in and both walks are over and nothing
  // blocks the screen.
  bool Idle() {
    Screen_t* s = Screen();
    return s != nullptr && !s->Is_Flying_In() && !s->Is_Walking_In() && !s->Is_Walking_Back() && !s->Is_Blocked();
  }
  bool Enabled(uint32_t command) { return Screen()->Peek_Button(command)->Is_Enabled(); }
  // A wrapped text (its name begins with W) is read line by line, the lines joined by a blank.
  std::string Shown(const char* text) {
    if (Text(text) == nullptr) return "(none)";
    if (text[0] != 'W') return Text(text)->Get_Text();
    std::string all;
    // Lines are named by adding "_0", "_1" and so on to the text's name. The first name not found
    // ends the loop, so the numbering must have no gaps.
    for (int i = 0;; ++i) {
      FontSys* line = Text((std::string(text) + "_" + std::to_string(i)).c_str());
      if (line == nullptr) break;
      if (!all.empty()) all += ' ';
      all += line->Get_Text();
    }
    return all;
  }
  // Opens on the two characters of slots 1 and 3 and waits for the fly-in.
  void Open_With_Two() {
    // The two characters differ in race, profession and gender, so a text taken from the wrong
    // slot shows up. The levels 3 and 4 set below add up to the 7 that the screen displays.
    Task.Fill_Slot(1, Named(2, 1, 0, "Brask"));
    Task.Get_Character_Info(1).exp_combat = 3;
    Task.Get_Character_Info(1).exp_trade = 4;
    std::snprintf(Task.Get_Character_Info(1).sector_name, 81, "%s", "Vell Reach");
    Task.Fill_Slot(3, Named(1, 2, 1, "Ilo"));
    Open(&Selection_Factory, CHARACTER_SELECTION);
    Until([&] { return Idle(); });
  }
  void Select(int slot) {
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(Screen()->Handle_Command(uint32_t(Screen_t::COMMAND_FIRST_NAME + slot)));
    Until([&] { return Idle(); });
  }
};

}  // namespace

TEST_F(SelectionTest, WithEveryslotEmptyTheButtonsWaitForTheFlyInAndAnEmptySlotStartsANewCharacter) {
  Open(&Selection_Factory, CHARACTER_SELECTION);
  ASSERT_NE(Screen(), nullptr);
  for (int slot = 0; slot < 5; ++slot) {
    // Empty slots show this text and have no figure, which is why the loop checks both.
    EXPECT_EQ(Shown(("fe12_Name_0" + std::to_string(slot)).c_str()), "New Character");
    EXPECT_EQ(Screen()->Peek_Slot_Avatar(slot), nullptr);
  }
  // Flying in (0.3 s): every button is off and commands are refused.
  EXPECT_TRUE(Screen()->Is_Flying_In());
  EXPECT_FALSE(Enabled(Screen_t::COMMAND_CANCEL));
  // A refused command returns false. This differs from the delete wait further down, where
  // commands return true but have no effect.
  EXPECT_FALSE(Screen()->Handle_Command(Screen_t::COMMAND_FIRST_NAME));
  const int frames = Until([&] { return !Screen()->Is_Flying_In(); });
  // The range allows for rounding around 15 frames: the delete timer's 3.2 s over about 160 frames
  // gives 0.02 s a frame, and 0.3 s / 0.02 s = 15.
  EXPECT_GE(frames, 10);
  EXPECT_LE(frames, 17);
  EXPECT_TRUE(Enabled(Screen_t::COMMAND_CANCEL));
  EXPECT_TRUE(Enabled(Screen_t::COMMAND_FIRST_NAME + 4));
  EXPECT_FALSE(Enabled(Screen_t::COMMAND_DELETE)) << "nothing to delete";
  EXPECT_FALSE(Enabled(Screen_t::COMMAND_CONTINUE)) << "nothing selected";
  // A disabled entry is also dimmed, so its text is drawn at about a third of full strength.
  EXPECT_FLOAT_EQ(Text("fe12_confirm")->Get_Alpha_Factor(), 0.33f);

  Press(13);  // Enter without a selection does nothing
  EXPECT_TRUE(Task.Steps.empty());
  ASSERT_TRUE(Screen()->Handle_Command(Screen_t::COMMAND_FIRST_NAME + 2));
  EXPECT_TRUE(Screen()->Is_Leaving()) << "an empty slot flies out at once";
  // The slot is recorded when it is chosen, while the step "next" only follows once the fly-out
  // has ended.
  EXPECT_EQ(Task.Get_Current_Slot(), 2);
  Until([&] { return !Task.Steps.empty(); });
  EXPECT_EQ(Task.Steps, (std::vector<std::string>{"next"}));
}

TEST_F(SelectionTest, ASelectedFigureWalksForwardGreetsAndShowsItsCharacter) {
  Open_With_Two();
  EXPECT_EQ(Shown("fe12_Name_01"), "Brask");
  EXPECT_EQ(Shown("fe12_Name_00"), "New Character");
  ASSERT_NE(Figure(1), nullptr);
  ASSERT_NE(Figure(3), nullptr);
  EXPECT_EQ(Figure(1)->Desc.race, 2);

  ASSERT_TRUE(Screen()->Handle_Command(Screen_t::COMMAND_FIRST_SLOT + 1));  // a click on the figure
  EXPECT_TRUE(Screen()->Is_Walking_In());
  EXPECT_FALSE(Enabled(Screen_t::COMMAND_CANCEL)) << "buttons off during the walk";
  EXPECT_FALSE(Screen()->Handle_Command(Screen_t::COMMAND_FIRST_NAME + 3)) << "refused while walking";
  // The texts belong to the chosen slot from the start of the walk, not from its end.
  EXPECT_EQ(Shown("fe12_Race_Title"), "Race: Kaldri");
  EXPECT_EQ(Shown("fe12_Prof_Title"), "Class: Privateer");
  // The level is the sum of combat 3 and trade 4.
  EXPECT_EQ(Shown("fe12_Level_Title"), "Level: 7");
  EXPECT_EQ(Shown("WRAP_fe12_Location_Title"), "Location: Vell Reach");
  Until([&] { return Idle(); });
  EXPECT_TRUE(Screen()->Is_Active_Avatar());
  // The whole list is compared, so the greeting has to be spoken exactly once and with nothing
  // before it.
  EXPECT_EQ(Figure(1)->Said, (std::vector<std::string>{"/happy at your service i"}));
  EXPECT_TRUE(Enabled(Screen_t::COMMAND_DELETE));
  EXPECT_TRUE(Enabled(Screen_t::COMMAND_CONTINUE));

  // The same slot again: only the click and "/normal".
  ASSERT_TRUE(Screen()->Handle_Command(Screen_t::COMMAND_FIRST_NAME + 1));
  // Choosing the active figure again must not send it back, or a second click would undo the
  // first.
  EXPECT_FALSE(Screen()->Is_Walking_Back());
  EXPECT_EQ(Figure(1)->Said.back(), "/normal");

  // Another used slot: the first walks back, then the other walks forward and greets.
  ASSERT_TRUE(Screen()->Handle_Command(Screen_t::COMMAND_FIRST_NAME + 3));
  EXPECT_TRUE(Screen()->Is_Walking_Back());
  // Waiting for the walk forward first shows that the second figure starts only after the first
  // has gone back.
  Until([&] { return Screen()->Is_Walking_In(); });
  Until([&] { return Idle(); });
  EXPECT_EQ(Figure(3)->Said, (std::vector<std::string>{"/happy at your service i"}));
  EXPECT_EQ(Shown("fe12_Race_Title"), "Race: Ossimar");

  // Continue edits the character: its records go to the view.
  Press(13);
  EXPECT_EQ(Task.Steps, (std::vector<std::string>{"next"}));
  EXPECT_EQ(Task.Get_Current_Slot(), 3);
  // The edited description must be that of slot 3, the last one chosen, and not of slot 1.
  EXPECT_STREQ(View->Get_Edit_Desc().avatar_first_name, "Ilo");
}

TEST_F(SelectionTest, ACharacterOnAGalaxyEntersItAndCancelWalksBackThenFliesOut) {
  AvatarListPacketClass list;  // the server's list: the character and its galaxy
  GalaxyEntryClass galaxy;
  galaxy.Set_Name("Orrin Deep");
  // The galaxy's number matches the character's shard_id below. That match supplies the name in
  // the title and makes continue record "galaxy" where a character without one gives "next".
  galaxy.GalaxyID = 4;
  list.Galaxies.push_back(galaxy);
  list.Characters[0].avatar_id = 77;
  list.Characters[0].shard_id = 4;
  list.AvatarDescs[0] = Named(0, 0, 0, "Rook");
  Task.On_Character_List(list);
  Task.Set_Character_List_Received(false);
  Open(&Selection_Factory, CHARACTER_SELECTION);
  Until([&] { return Idle(); });
  Select(0);
  EXPECT_EQ(Shown("fe12_Server_Title"), "Galaxy: Orrin Deep");
  Screen()->Handle_Command(Screen_t::COMMAND_CONTINUE);
  EXPECT_EQ(Task.Steps, (std::vector<std::string>{"galaxy"}));

  // Clears the recorded "galaxy" so that the checks below see only what cancel causes.
  Task.Steps.clear();
  Screen()->Handle_Command(Screen_t::COMMAND_CANCEL);  // an active figure only walks back
  EXPECT_TRUE(Screen()->Is_Walking_Back());
  // The selection is gone as soon as the walk back starts, before the figure has arrived.
  EXPECT_EQ(Screen()->Get_Selected(), -1);
  Until([&] { return Idle(); });
  EXPECT_TRUE(Task.Steps.empty());
  // With no active figure left, the same command now leaves the screen.
  Screen()->Handle_Command(Screen_t::COMMAND_CANCEL);
  EXPECT_TRUE(Screen()->Is_Leaving());
  Until([&] { return !Task.Steps.empty(); });
  EXPECT_EQ(Task.Steps, (std::vector<std::string>{"back"}));
}

TEST_F(SelectionTest, DeleteTeleportsTheFigureOutAndTheDoomedSlotIsNeverChosenAgain) {
  Open_With_Two();
  Select(1);
  ASSERT_TRUE(Screen()->Handle_Command(Screen_t::COMMAND_DELETE));
  EXPECT_EQ(Figure(1)->Said.back(), "/angry please no i");
  EXPECT_TRUE(Screen()->Is_Delete_Box_Open());
  ASSERT_NE(Box, nullptr);
  EXPECT_TRUE(Box->Is_Active());
  // Buttons are brought up to date during a frame, so the open box shows on them only after one
  // has passed.
  Frame();
  EXPECT_FALSE(Enabled(Screen_t::COMMAND_CANCEL)) << "buttons off under the box";
  Box->Handle_Command(1);  // "Yes"
  Frame();
  StandInFigure* doomed = Figure(1);
  ASSERT_NE(doomed, nullptr);
  // The slot lets go of its figure when the deletion completes, but the loop below still reads it
  // afterwards. This reference keeps it alive and is given back by the Release_Ref further down.
  doomed->Add_Ref();
  EXPECT_EQ(doomed->Said.back(), "you'll pay for this i");
  EXPECT_EQ(doomed->Teleports, 1);
  EXPECT_EQ(doomed->TeleportEffect, 1);
  EXPECT_EQ(Screen()->Get_Pending_Delete(), 1);
  EXPECT_EQ(Screen()->Get_Selected(), -1) << "the slot being deleted is not selectable";
  EXPECT_TRUE(Screen()->Is_Walking_Back());

  // The walk back (0.23 s) ends long before the 3.2 s timer: the doomed figure must not come forward.
  float hidden_at = -1.0f;
  int frames = 0;
  // Ends when the pending slot returns to -1; the limit of 400 frames is well above the expected
  // 160.
  while (Screen()->Get_Pending_Delete() >= 0 && frames < 400) {
    // Both the doomed slot and the other character are tried on every frame. The commands count as
    // handled, yet neither figure may start to walk.
    EXPECT_TRUE(Screen()->Handle_Command(Screen_t::COMMAND_FIRST_NAME + 1)) << "swallowed";
    EXPECT_TRUE(Screen()->Handle_Command(Screen_t::COMMAND_FIRST_SLOT + 3)) << "swallowed";
    EXPECT_FALSE(Screen()->Is_Walking_In()) << "frame " << frames;
    Frame();
    ++frames;
    // Keeps the timer's value from the first frame in which the figure is hidden; -1 stands for
    // not seen yet.
    if (hidden_at < 0.0f && doomed->Is_Hidden()) hidden_at = Screen()->Get_Delete_Timer();
    // The frame just run may have completed the deletion, so the state is asked again before the
    // button is checked.
    if (Screen()->Get_Pending_Delete() >= 0) {
      EXPECT_FALSE(Enabled(Screen_t::COMMAND_CANCEL));
    }
  }
  // 3.2 s at 0.02 s a frame is 160 frames; the range leaves room for rounding in the summed time.
  EXPECT_GE(frames, 159);
  EXPECT_LE(frames, 162);
  EXPECT_GT(hidden_at, 0.6f) << "hidden once less than 0.7 s is left";
  EXPECT_LT(hidden_at, 0.7f);
  EXPECT_EQ(Screen()->Get_Selected(), -1);
  EXPECT_NE(std::find(Task.Steps.begin(), Task.Steps.end(), "delete 1"), Task.Steps.end());
  EXPECT_FALSE(Task.Is_Slot_Used(1));
  EXPECT_EQ(Screen()->Peek_Slot_Avatar(1), nullptr);
  EXPECT_EQ(Shown("fe12_Name_01"), "New Character");
  // Only slot 1 is emptied; rebuilding the figures must not lose slot 3.
  EXPECT_NE(Screen()->Peek_Slot_Avatar(3), nullptr) << "the other character stays";
  doomed->Release_Ref();

  // Then a one-second wait, still swallowing commands; afterwards the screen is live again.
  EXPECT_GT(Screen()->Get_Wait_Timer(), 0.9f);
  Until([&] { return Screen()->Get_Wait_Timer() == 0.0f; });
  // The timer reaches zero in one frame, and one more is given for the buttons to come back on.
  Frame();
  EXPECT_TRUE(Enabled(Screen_t::COMMAND_CANCEL));
  EXPECT_FALSE(Enabled(Screen_t::COMMAND_DELETE));
  // Repeated frames and swallowed commands must not have sent the deletion a second time.
  EXPECT_EQ(std::count(Task.Steps.begin(), Task.Steps.end(), "delete 1"), 1);
}

TEST_F(SelectionTest, RefusingTheDeleteBoxKeepsTheCharacter) {
  Open_With_Two();
  Select(3);
  Screen()->Handle_Command(Screen_t::COMMAND_DELETE);
  Box->Handle_Command(2);  // "No"
  Frame();
  // Refusing the box gives a different line from confirming it, and the timer that leads to the
  // deletion is never started.
  EXPECT_EQ(Figure(3)->Said.back(), "/happy yeah i");
  EXPECT_FALSE(Screen()->Is_Delete_Box_Open());
  EXPECT_EQ(Screen()->Get_Delete_Timer(), 0.0f);
  Frame();
  EXPECT_TRUE(Enabled(Screen_t::COMMAND_DELETE));
  EXPECT_TRUE(Task.Is_Slot_Used(3));
  EXPECT_TRUE(Task.Steps.empty());
}

TEST_F(SelectionTest, WithoutTheFlyInOrTheWalksTheScreenNeverStalls) {
  // The old manager is destroyed before the new one is constructed. With the assignment alone,
  // both would exist for a moment.
  Assets->Assets.reset();
  Assets->Assets = std::make_unique<QF3DAssetManager>();
  Assets->Add_Model("FE12B", [] {
    return Parts_Model("FE12B", {"name00", "name01", "name02", "name03", "name04", "delete", "continue", "cancel"}, {});
  });
  // Supplies only the camera and the first figure's place, without any animation, so the fly-in
  // and walks have nothing to play.
  Assets->Add_Model("FE01C", [] { return Parts_Model("FE01C", {}, {"CAMERA", "DUDE00"}); });
  Task.Fill_Slot(0, Named(0, 0, 0, "Rook"));
  // Drops the reports from preparing the models, so the check below sees only those made on
  // opening.
  Reports.Clear();
  Open(&Selection_Factory, CHARACTER_SELECTION);
  EXPECT_TRUE(Reports.Contains("FE01C.FE01C-1"));
  EXPECT_FALSE(Screen()->Is_Flying_In());
  Frame();
  EXPECT_TRUE(Enabled(Screen_t::COMMAND_CANCEL)) << "live at once";
  // A slot whose walk is missing is selected in place and can be continued.
  ASSERT_TRUE(Screen()->Handle_Command(Screen_t::COMMAND_FIRST_NAME));
  // With no walk to play, the slot counts as selected within the same command and its texts are
  // already shown.
  EXPECT_FALSE(Screen()->Is_Walking_In());
  EXPECT_EQ(Shown("fe12_Race_Title"), "Race: Terran");
  // An empty slot leaves without its fly-out on the next frame.
  ASSERT_TRUE(Screen()->Handle_Command(Screen_t::COMMAND_FIRST_NAME + 4));
  Frames(2);
  EXPECT_EQ(Task.Steps, (std::vector<std::string>{"next"}));
}

TEST_F(SelectionTest, CharactersOutOfRangeAreShownAsThePinnedFallback) {
  // Five fields are spoiled together, while the name stays valid so that it can be followed to the
  // editor.
  AvatarDescClass bad = Named(0, 1, 0, "Odd");
  bad.race = 7;
  bad.gender = 5;
  bad.profession = -3;
  bad.body_type = 99;
  bad.hair_num = -4;
  Task.Fill_Slot(2, bad);
  Reports.Clear();
  Open(&Selection_Factory, CHARACTER_SELECTION);
  EXPECT_TRUE(Reports.Contains("out of range"));
  // An assertion rather than an expectation, because calling back() on an empty container is
  // undefined.
  ASSERT_FALSE(Figures().Made.empty());
  const AvatarDescClass& made = Figures().Made.back();
  EXPECT_EQ(made.race, 0);
  EXPECT_EQ(made.gender, 0);
  EXPECT_EQ(made.profession, 0);
  EXPECT_EQ(made.body_type, 0);
  EXPECT_EQ(made.hair_num, 0);
  Until([&] { return Idle(); });
  Select(2);
  EXPECT_EQ(Shown("fe12_Race_Title"), "Race: Terran");
  // Profession -3 becomes 0, whose title is "Enforcer".
  EXPECT_EQ(Shown("fe12_Prof_Title"), "Class: Enforcer");
  Screen()->Handle_Command(Screen_t::COMMAND_CONTINUE);
  EXPECT_EQ(View->Get_Edit_Desc().race, 0) << "the editor gets the fallback too";
  EXPECT_EQ(View->Get_Edit_Desc().body_type, 0);
  // Only the numbers are replaced; the name passes through unchanged.
  EXPECT_STREQ(View->Get_Edit_Desc().avatar_first_name, "Odd");
}

TEST_F(SelectionTest, EscapeAsksToQuitAndNoGivesTheScreenBack) {
  Open_With_Two();
  Press(27);
  EXPECT_TRUE(View->Is_Quit_Box_Open());
  // While the quit box is open, the screen behind it refuses its commands.
  EXPECT_FALSE(Screen()->Handle_Command(Screen_t::COMMAND_FIRST_NAME + 1));
  Box->Handle_Command(2);
  Frames(2);
  EXPECT_TRUE(Idle());
  EXPECT_TRUE(Enabled(Screen_t::COMMAND_CANCEL));
  // Refusing to quit leaves no trace: no step forward or back was recorded.
  EXPECT_TRUE(Task.Steps.empty());
}

TEST_F(SelectionTest, ClicksSelectAndTheFigureUnderThePointerGlowsAboveTheBottomStrip) {
  // The boxes hold left, top, right and bottom as fractions of the screen, so the figure's box
  // spans 0.40 to 0.60 across and 0.20 to 0.95 down.
  Pick_Boxes()["name01"] = {0.05f, 0.10f, 0.25f, 0.15f};
  Pick_Boxes()["figure"] = {0.40f, 0.20f, 0.60f, 0.95f};
  Open_With_Two();
  Click("name01");
  Until([&] { return Idle(); });
  EXPECT_EQ(Screen()->Get_Selected(), 1);
  EXPECT_EQ(Figure(1)->Said, (std::vector<std::string>{"/happy at your service i"}));

  Move(0.5f, 0.5f);
  EXPECT_EQ(Screen()->Get_Last_Hovered(), 3) << "the other figure, not the selected one";
  // This point is still inside the figure's box, since 0.9 is less than 0.95. The -1 therefore
  // comes from the strip and not from missing the figure.
  Move(0.5f, 0.9f);
  EXPECT_EQ(Screen()->Get_Last_Hovered(), -1) << "the bottom strip highlights nothing";
  // Here the height is fine but 0.9 lies to the right of the box, so this is a plain miss.
  Move(0.9f, 0.5f);
  EXPECT_EQ(Screen()->Get_Last_Hovered(), -1);
}
