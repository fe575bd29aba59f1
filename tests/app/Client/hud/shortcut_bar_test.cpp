// The shortcut bars: twelve places in two bars of two banks, placed by the first free place (shown bank
// first, then the lower bank, then the lower bar); Alt shows the other bank of both bars; a slot key
// sends a synthetic press and release to the shortcut, refused while incapacitated; a shortcut dragged
// out leaves its place when the drag is dropped.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/hud/ui_scut.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/software_mouse.h"
#include "app/Client/interface/ui_mesh.h"
#include "hud_bar_assets.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/support/report_capture.h"

namespace {

// Stands in for a real shortcut and remembers where it was placed. Leaving a bar clears Bar but
// not Button, so Bar alone tells whether the shortcut sits in a place.
class FakeShortcut : public ShortcutBarGadget {
 public:
  explicit FakeShortcut(int id) : Id(id), Gadget(std::make_unique<RectGadgetClass>(0, 0, 10, 10, 0xFF)) {}
  GadgetClass* As_Gadget() override { return Gadget.get(); }
  void Joined_Bar(ShortcutBarClass* bar, int button) override {
    Bar = bar;
    Button = button;
  }
  void Left_Bar(ShortcutBarClass*) override { Bar = nullptr; }
  void Get_Event_Position(float& x, float& y) override {
    x = 0.25f;
    y = 0.75f;
  }
  uint32_t Get_Flag_Word() override { return 5; }
  int Id;
  std::unique_ptr<RectGadgetClass> Gadget;
  ShortcutBarClass* Bar = nullptr;
  int Button = -1;
};

struct Dispatched {
  GadgetClass* Target;
  uint32_t Flags;
  int MouseLocks = -1;  // the software mouse's input lock count while the event is handled
};

// The window takes the link over, so it holds pointers into the fixture: a test changes the flags
// or reads the logs there without asking the link. Apart from Mouse, the pointers are used without
// a check and must be set before the window makes its first call.
class FakeBarLink : public ShortcutBarLink {
 public:
  bool Is_Incapacitated() override { return *Incapacitated; }
  void Add_Chat_Message(int32_t type, const char* text) override { Chat->push_back(std::to_string(type) + ":" + text); }
  void Play_Sound(const char* name) override { Sounds->push_back(name); }
  void Dispatch_Event(GadgetClass* target, InputEvent&, float, float, uint32_t flags) override {
    // The lock count is read during the event, as it may be different again once the call returns.
    // -1 sets a missing mouse apart from an unlocked one.
    Events->push_back({target, flags, Mouse != nullptr ? Mouse->Get_Input_Lock_Count() : -1});
  }
  SoftwareMouseClass* Get_Software_Mouse() override { return Mouse; }
  bool Is_Alt_Down() override { return *Alt; }
  int Get_Drag_State() override { return *Drag; }
  GadgetClass* Get_Gadget_Under_Mouse() override { return nullptr; }
  bool* Incapacitated = nullptr;
  bool* Alt = nullptr;
  int* Drag = nullptr;
  std::vector<std::string>* Chat = nullptr;
  std::vector<std::string>* Sounds = nullptr;
  std::vector<Dispatched>* Events = nullptr;
  SoftwareMouseClass* Mouse = nullptr;
};

// What the proxy buttons show, by button gadget.
std::map<GadgetClass*, ShortcutBarGadget*>& Shown() {
  // Static because the button hooks have no captures. It is keyed by address, so SetUp empties it:
  // a new button may lie where one of an earlier test was.
  static std::map<GadgetClass*, ShortcutBarGadget*> shown;
  return shown;
}

class ShortcutBars : public ::testing::Test {
 protected:
  void SetUp() override {
    // The parts have to be there before the window loads its layout. The first number in a name is
    // the bar; bank_0 and bank_1 are the bank buttons, and the names with two numbers after bank
    // are the marks.
    Assets.Models["tsi01a_short"] = {"bttn_0_00", "bttn_0_01", "bttn_0_02", "bttn_1_00", "bttn_1_01", "bttn_1_02",
                                     "bank_0",    "bank_1",    "bank_0_0",  "bank_0_1",  "bank_1_0",  "bank_1_1"};
    ShortcutBarButtonHooks hooks;
    hooks.Create_Button = [](RenderObjClass* part, const LayerClass& layer, ShortcutBarClass*, int) -> GadgetClass* {
      return new SubObjectButtonClass(part, layer, 0x55, 4);
    };
    hooks.Show_Shortcut = [](GadgetClass* button, ShortcutBarGadget* shortcut) { Shown()[button] = shortcut; };
    // Set before the window is made, as its buttons are created through these hooks.
    Previous = Set_Shortcut_Bar_Button_Hooks(hooks);
    Shown().clear();
    auto* link = new FakeBarLink;
    link->Incapacitated = &Incapacitated;
    link->Alt = &Alt;
    link->Drag = &Drag;
    link->Chat = &Chat;
    link->Sounds = &Sounds;
    link->Events = &Events;
    Window = new ShortcutBarInterface(&View, LayerClass(View.Get_Interface_Scene(), nullptr, false, false), link);
    Window->Load_Layout();
    Window->Set_View(&View, true);
    // One shortcut more than the twelve places, for the test of full bars.
    for (int i = 0; i < 13; ++i) Shortcuts.push_back(std::make_unique<FakeShortcut>(i));
  }
  // The window is released while the test's hooks are still installed. The shortcuts are members
  // and outlive it, so it never holds a dead one.
  void TearDown() override {
    Window->Set_View(nullptr, false);
    Window->Release_Ref();
    Set_Shortcut_Bar_Button_Hooks(Previous);
  }
  ShortcutBarClass& Bar(int i) { return *Window->Peek_Bar(i); }
  // Whether the model's bank mark of that bar and bank is hidden.
  bool Mark_Hidden(int bar, int bank) {
    const std::string name = "bank_" + std::to_string(bar) + "_" + std::to_string(bank);
    // Adopt takes over the reference that the search hands back, without adding another.
    const auto mark = RefPtr<RenderObjClass>::Adopt(Window->Peek_Mesh()->Find_Sub_Object(name.c_str()));
    // A mark missing from the model counts as hidden, so a check for a visible mark fails when the
    // part is not there.
    return !mark || mark->Is_Hidden();
  }

  hudtest::HudBarAssets Assets;
  UITestView View;
  ShortcutBarInterface* Window = nullptr;
  ShortcutBarButtonHooks Previous;
  std::vector<std::unique_ptr<FakeShortcut>> Shortcuts;
  bool Incapacitated = false, Alt = false;
  // The tests use 1 for a drag still going on and 2 for one that was dropped.
  int Drag = -1;
  std::vector<std::string> Chat, Sounds;
  std::vector<Dispatched> Events;
  ReportCapture Reports;
};

TEST_F(ShortcutBars, CommandIdsRunFromTwo) {
  // Each bar takes seven ids in a row: three presses, three releases and the bank button. Bar 0
  // has 2 to 4, 5 to 7 and 8, and bar 1 goes on with 9 to 11, 12 to 14 and 15.
  EXPECT_EQ(Bar(0).Get_Press_Base(), 2u);
  EXPECT_EQ(Bar(0).Get_Release_Base(), 5u);
  EXPECT_EQ(Bar(0).Get_Bank_ID(), 8u);
  EXPECT_EQ(Bar(1).Get_Press_Base(), 9u);
  EXPECT_EQ(Bar(1).Get_Release_Base(), 12u);
  EXPECT_EQ(Bar(1).Get_Bank_ID(), 15u);
}

TEST_F(ShortcutBars, TwelvePlacesFillInOrderAndTheThirteenthChangesNothing) {
  std::vector<std::tuple<int, int, int>> places;
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(Window->Place_Shortcut(Shortcuts[i].get())) << i;
    int bar = -1, bank = -1, button = -1;
    ASSERT_TRUE(Window->Find_Shortcut(Shortcuts[i].get(), &bar, &bank, &button));
    places.emplace_back(bar, bank, button);
  }
  // The shown bank of bar 0, then bar 1's, then the second banks.
  EXPECT_EQ(places[0], std::make_tuple(0, 0, 0));
  // In this order place i is bank i / 6, bar (i % 6) / 3 and button i % 3. Place 9 gives bank 1,
  // bar 1, button 0.
  EXPECT_EQ(places[2], std::make_tuple(0, 0, 2));
  EXPECT_EQ(places[3], std::make_tuple(1, 0, 0));
  EXPECT_EQ(places[6], std::make_tuple(0, 1, 0));
  EXPECT_EQ(places[9], std::make_tuple(1, 1, 0));
  // Full bars answer bank 2 and button 3, the values the placing order compares.
  for (int b = 0; b < 2; ++b) {
    int full_bank = -1, full_button = -1;
    EXPECT_FALSE(Bar(b).Find_First_Available(full_bank, full_button)) << b;
    // Both values are one past the last valid index, so a full bar compares higher than one that
    // still has room.
    EXPECT_EQ(std::make_pair(full_bank, full_button), std::make_pair(2, 3)) << b;
  }
  EXPECT_FALSE(Window->Place_Shortcut(Shortcuts[12].get()));
  // The refused shortcut is not told of a bar, and nobody was pushed out to make room for it.
  EXPECT_EQ(Shortcuts[12]->Bar, nullptr);
  for (int i = 0; i < 12; ++i) EXPECT_NE(Shortcuts[i]->Bar, nullptr);
  int bar = 0, bank = 0, button = 0;
  EXPECT_FALSE(Window->Find_Shortcut(Shortcuts[12].get(), &bar, &bank, &button));
}

TEST_F(ShortcutBars, EmptyBanksKeepTheBankButtonOffAndBankZero) {
  EXPECT_FALSE(Bar(0).Is_Bank_Button_Enabled());
  // With nothing on the bar both a valid bank and a negative one leave bank 0 shown.
  Bar(0).Set_Bank(1);
  EXPECT_EQ(Bar(0).Get_Shown_Bank(), 0);
  Bar(0).Set_Bank(-3);
  EXPECT_EQ(Bar(0).Get_Shown_Bank(), 0);
  ASSERT_TRUE(Window->Add_To_Bar(Shortcuts[0].get(), 0));
  EXPECT_TRUE(Bar(0).Is_Bank_Button_Enabled());
  // The command does what a click on the bank button would: one shortcut on the bar is enough to
  // let it switch.
  Bar(0).Handle_Command(Bar(0).Get_Bank_ID());
  EXPECT_EQ(Bar(0).Get_Shown_Bank(), 1);
  EXPECT_EQ(Sounds.back(), "bank_toggle_a_sn_1.wav");
  // Bars are numbered 0 and 1, so 2 is refused and reported.
  EXPECT_FALSE(Window->Add_To_Bar(Shortcuts[1].get(), 2));
  EXPECT_TRUE(Reports.Has("bar >= NUM_SHORTCUT_BARS"));
}

TEST_F(ShortcutBars, HoldingAltShowsTheOtherBankOfBothBars) {
  // The numbers are bar, bank and button. Both shortcuts lie in bank 1, out of sight while bank 0
  // is shown.
  Window->Set_Shortcut_At(Shortcuts[0].get(), 0, 1, 0);
  Window->Set_Shortcut_At(Shortcuts[1].get(), 1, 1, 2);
  // Both bank marks start hidden; a bank button then shows the mark of the bank it switched to only.
  for (int b = 0; b < 2; ++b) EXPECT_TRUE(Mark_Hidden(b, 0) && Mark_Hidden(b, 1)) << b;
  Alt = true;
  // The key is looked at in Think, so a change of Alt has no effect before the next call.
  Window->Think();
  EXPECT_EQ(Bar(0).Get_Shown_Bank(), 1);
  EXPECT_EQ(Bar(1).Get_Shown_Bank(), 1);
  for (int b = 0; b < 2; ++b) EXPECT_TRUE(Mark_Hidden(b, 0) && !Mark_Hidden(b, 1)) << b;
  EXPECT_EQ(Shown()[Bar(0).Peek_Button(0)], Shortcuts[0].get());
  EXPECT_EQ(Shown()[Bar(1).Peek_Button(2)], Shortcuts[1].get());
  Alt = false;
  Window->Think();
  EXPECT_EQ(Bar(0).Get_Shown_Bank(), 0);
  // After the way back the mark of bank 0 is visible, unlike at the start, because a switch has
  // now taken place.
  for (int b = 0; b < 2; ++b) EXPECT_TRUE(!Mark_Hidden(b, 0) && Mark_Hidden(b, 1)) << b;
  // Place 0 of bank 0 is empty, so the button has to be cleared and not left with what the other
  // bank showed.
  EXPECT_EQ(Shown()[Bar(0).Peek_Button(0)], nullptr);
}

TEST_F(ShortcutBars, ASlotKeyPressesAndReleasesTheShortcut) {
  Window->Set_Shortcut_At(Shortcuts[0].get(), 0, 0, 1);
  // A release without a press is not the bar's.
  EXPECT_FALSE(Window->Handle_Command(6));
  EXPECT_TRUE(Window->Handle_Command(3));
  EXPECT_TRUE(Bar(0).Is_Pressed(1));
  EXPECT_TRUE(Window->Handle_Command(3));  // already pressed: taken, nothing more
  EXPECT_TRUE(Window->Handle_Command(6));
  ASSERT_EQ(Events.size(), 2u);
  EXPECT_EQ(Events[0].Target, Shortcuts[0]->As_Gadget());
  // Press and release share the bit 4096; the press adds 1 and the release 4.
  EXPECT_EQ(Events[0].Flags, 1u | 4096u);
  EXPECT_EQ(Events[1].Flags, 4u | 4096u);
  // An empty place takes the key and does nothing.
  EXPECT_TRUE(Window->Handle_Command(2));
  EXPECT_EQ(Events.size(), 2u);
}

TEST_F(ShortcutBars, TheMouseInputIsLockedOnlyWhileASyntheticEventIsHandled) {
  Window->Set_Shortcut_At(Shortcuts[0].get(), 0, 0, 0);
  SoftwareMouseClass mouse;
  // The cast holds because SetUp made this very link for the window.
  static_cast<FakeBarLink*>(Window->Peek_Link())->Mouse = &mouse;
  EXPECT_TRUE(Window->Handle_Command(2));
  EXPECT_TRUE(Window->Handle_Command(5));
  ASSERT_EQ(Events.size(), 2u);
  EXPECT_EQ(Events[0].MouseLocks, 1) << "press";
  EXPECT_EQ(Events[1].MouseLocks, 1) << "release";
  EXPECT_EQ(mouse.Get_Input_Lock_Count(), 0) << "given back after each event";
  EXPECT_FALSE(Reports.Has("mouse"));
  // Without a software mouse the event still goes out, and the missing mouse is reported.
  static_cast<FakeBarLink*>(Window->Peek_Link())->Mouse = nullptr;
  // The slot can be pressed again only because 5 released it above; a slot still held would send
  // nothing.
  EXPECT_TRUE(Window->Handle_Command(2));
  EXPECT_EQ(Events.size(), 3u);
  EXPECT_TRUE(Reports.Has("mouse"));
}

TEST_F(ShortcutBars, AnAnimationEndingOnTheModelShowsTheBankAgain) {
  Window->Set_Shortcut_At(Shortcuts[0].get(), 1, 0, 2);
  GadgetClass* button = Bar(1).Peek_Button(2);
  ASSERT_NE(button, nullptr);
  // Changes only the test's own map. The bar still holds the shortcut, so if it appears again the
  // bar has shown it anew.
  Shown()[button] = nullptr;  // the proxy lost what it showed
  Window->Peek_Mesh()->Notify(UIMeshNotification{nullptr, UIMeshAnimClass::CODE_FRAME, 4});
  EXPECT_EQ(Shown()[button], nullptr) << "a frame of an animation changes nothing";
  Window->Peek_Mesh()->Notify(UIMeshNotification{nullptr, UIMeshAnimClass::CODE_FINISHED, -1});
  EXPECT_EQ(Shown()[button], Shortcuts[0].get());
}

TEST_F(ShortcutBars, ASlotKeyWhileIncapacitatedIsRefused) {
  Window->Set_Shortcut_At(Shortcuts[0].get(), 1, 0, 0);
  Incapacitated = true;
  // 9 is the first press id of bar 1. True says that the key belongs to the bar, not that the
  // shortcut ran.
  EXPECT_TRUE(Window->Handle_Command(9));
  EXPECT_TRUE(Events.empty());
  EXPECT_EQ(Chat, std::vector<std::string>{"11:Cannot perform action while incapacitated."});
  // The slot is not marked as pressed, so no release is owed for it.
  EXPECT_FALSE(Bar(1).Is_Pressed(0));
}

TEST_F(ShortcutBars, AShortcutDraggedOutLeavesWhenTheDragIsDropped) {
  Window->Set_Shortcut_At(Shortcuts[0].get(), 0, 0, 2);
  // Names the shortcut that the drag belongs to; Think then follows the drag state on its behalf.
  Bar(0).Set_Active_Shortcut(Shortcuts[0].get());
  Drag = 1;  // still being dragged
  Window->Think();
  EXPECT_EQ(Bar(0).Peek(0, 2), Shortcuts[0].get());
  // The place is emptied by the first Think that sees the drop, not by the drag itself.
  Drag = 2;
  Window->Think();
  EXPECT_EQ(Bar(0).Peek(0, 2), nullptr);
  EXPECT_EQ(Shortcuts[0]->Bar, nullptr);
  EXPECT_EQ(Shown()[Bar(0).Peek_Button(2)], nullptr);
  // The bank's count goes down with the removal, so the bank counts as empty again.
  EXPECT_EQ(Bar(0).Get_Bank_Count(0), 0);
}

TEST_F(ShortcutBars, RemovingEmptiesEveryPlaceThatHoldsTheShortcut) {
  Window->Set_Shortcut_At(Shortcuts[0].get(), 0, 0, 0);
  // The same shortcut may sit in several places at once, here in both bars and in different banks.
  Window->Set_Shortcut_At(Shortcuts[0].get(), 1, 1, 1);
  // One call clears both places. The second call below finds nothing left and says so with false.
  EXPECT_TRUE(Window->Remove_Shortcut(Shortcuts[0].get()));
  EXPECT_EQ(Bar(0).Peek(0, 0), nullptr);
  EXPECT_EQ(Bar(1).Peek(1, 1), nullptr);
  EXPECT_FALSE(Window->Remove_Shortcut(Shortcuts[0].get()));
  // 7 lies beyond the two banks and three buttons of a bar, so the call is refused and reported.
  EXPECT_FALSE(Bar(0).Set_Shortcut(Shortcuts[1].get(), 7, 0, false));
  EXPECT_TRUE(Reports.Has("bttn_idx == FIRST_AVAIL"));
}

}  // namespace
