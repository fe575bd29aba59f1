// The buff bar: icons follow the ship's buff array (added, replaced, extended with a flash and a sound,
// removed), leave when their time is up, show their details when clicked, and the frame shows only
// while an icon does. The buff table is filled here: the game ships no file for it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/Client/hud/ui_buff.h"
#include "app/Client/interface/ui_mesh.h"
#include "hud_bar_assets.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/support/report_capture.h"

namespace {

// Feeds the bar from the fixture through pointers, so a test changes the buffs, the clock and the
// tool tip state between frames.
class FakeBuffLink : public BuffBarLink {
 public:
  // The elements are copied out before the flags are cleared, so the bar sees each change in
  // exactly one read and the next frame finds nothing new.
  bool Read_Buffs(bool& changed, std::vector<BuffElement>& elements) override {
    changed = *Changed;
    elements = *Elements;
    *Changed = false;
    for (BuffElement& e : *Elements) e.Changed = false;
    return true;
  }
  // The test's clock has 64 bits and is cut to 32 here: a Now of 2^32 + 1000 is read as 1000.
  uint32_t Get_Client_Time() override { return static_cast<uint32_t>(*Now); }
  void Play_Sound(const char* name) override { Sounds->push_back(name); }
  RenderObjClass* Create_Icon(const char* model) override {
    return QF3DAssetManager::Get_Instance()->Create_Render_Obj(model);
  }
  bool Is_Tool_Tip_Shown() override { return *TipShown; }
  void Show_Tool_Tip_Now() override { ++*TipsShownNow; }
  bool* Changed = nullptr;
  std::vector<BuffElement>* Elements = nullptr;
  int64_t* Now = nullptr;
  std::vector<std::string>* Sounds = nullptr;
  bool* TipShown = nullptr;
  int* TipsShownNow = nullptr;
};

class BuffBar : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> parts = {"frame"};
    // The part names run from buff00 to buff14, with a leading zero below 10, one for each of the
    // 15 elements.
    for (int i = 0; i < 15; ++i) parts.push_back("buff" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    Assets.Models["TSI02A"] = parts;
    Assets.Plain = {"icon_shield", "icon_slow"};
    // The table is shared by the whole process, so it is emptied before filling and again in
    // TearDown; entries would otherwise reach other tests.
    BuffTable::Clear();
    BuffTable::Add({"Shielded", "icon_shield", "Shield Boost", "Shields take half damage.", true});
    BuffTable::Add({"Slowed", "icon_slow", "Slowed", "Engines at half power.", false});
    Elements.resize(15);
    auto* link = new FakeBuffLink;
    link->Changed = &Changed;
    link->Elements = &Elements;
    link->Now = &Now;
    link->Sounds = &Sounds;
    link->TipShown = &TipShown;
    link->TipsShownNow = &TipsShownNow;
    Bar = new BuffInterface(&View, LayerClass(View.Get_Interface_Scene(), nullptr, false, false), link);
    Bar->Set_View(&View, true);
  }
  void TearDown() override {
    // The bar is taken out of the view before its reference is given up, while the view, a fixture
    // member, still exists.
    Bar->Set_View(nullptr, false);
    Bar->Release_Ref();
    BuffTable::Clear();
  }
  // Writes one element and raises the array's flag, which the next frame's read clears. An empty
  // name empties the place.
  void Set(int slot, const char* name, int64_t removal) {
    Elements[slot] = BuffElement{true, name, removal};
    Changed = true;
  }
  // The clock moves before the bar thinks, so a buff set to end at Now + 1000 has 984 ms left in
  // the default next frame.
  void Frame(int64_t ms = 16) {
    Now += ms;
    Bar->Think();
  }
  // An empty place gives an empty string, so a name can be compared without checking for an icon
  // first.
  std::string Name(int slot) const {
    BuffIconGadgetClass* icon = Bar->Peek_Slot(slot);
    return icon != nullptr ? icon->Get_Info().Name : "";
  }

  hudtest::HudBarAssets Assets;
  UITestView View;
  BuffInterface* Bar = nullptr;
  bool Changed = false;
  std::vector<BuffElement> Elements;
  int64_t Now = 10000;
  std::vector<std::string> Sounds;
  bool TipShown = false;
  int TipsShownNow = 0;
  ReportCapture Reports;
};

TEST_F(BuffBar, IconsFollowTheArrayAndTheFrameShowsWithThem) {
  Frame();
  EXPECT_FALSE(Bar->Is_Frame_Shown());
  Set(3, "Shielded", Now + 60000);
  Frame();
  EXPECT_EQ(Name(3), "Shielded");
  EXPECT_STREQ(Bar->Peek_Slot(3)->Get_Tool_Tip(), "Shield Boost");
  EXPECT_TRUE(Bar->Peek_Slot(3)->Is_Flashing());
  EXPECT_EQ(Sounds, std::vector<std::string>{"click1c.wav"});
  EXPECT_TRUE(Bar->Is_Frame_Shown());
  // Another buff in the same place replaces it, with the cost sound for a harmful one.
  Set(3, "Slowed", Now + 60000);
  Frame();
  EXPECT_EQ(Name(3), "Slowed");
  EXPECT_EQ(Sounds.back(), "cost.wav");
  Set(3, "", 0);
  Frame();
  EXPECT_EQ(Bar->Peek_Slot(3), nullptr);
  EXPECT_FALSE(Bar->Is_Frame_Shown());
}

TEST_F(BuffBar, AnExtendedBuffFlashesAnUnchangedOrShortenedOneDoesNot) {
  Set(0, "Shielded", Now + 60000);
  Frame();
  // A new icon flashes as well, so that flash has to end before the test can tell whether a later
  // change starts another.
  Frame(2000);  // the flash is over
  EXPECT_FALSE(Bar->Peek_Slot(0)->Is_Flashing());
  Sounds.clear();
  const int64_t removal = Bar->Peek_Slot(0)->Get_Removal_Time();
  // The same end time and one a second earlier are both marked as changed, yet only a later end
  // counts as an extension.
  for (int64_t time : {removal, removal - 1000}) {
    Set(0, "Shielded", time);
    Frame();
    EXPECT_FALSE(Bar->Peek_Slot(0)->Is_Flashing());
  }
  EXPECT_TRUE(Sounds.empty());
  // Whichever of the two earlier times the icon kept, this one is at least 30 seconds later.
  Set(0, "Shielded", removal + 30000);
  Frame();
  EXPECT_TRUE(Bar->Peek_Slot(0)->Is_Flashing());
  EXPECT_EQ(Sounds, std::vector<std::string>{"click1c.wav"});
}

TEST_F(BuffBar, ClickingShowsTheDetailsUntilTheTipCloses) {
  Set(1, "Slowed", Now + 60000);
  Frame();
  BuffIconGadgetClass* icon = Bar->Peek_Slot(1);
  InputEvent event;
  // The press alone is not enough for the checks: the bar's next frame puts up the details and
  // asks for the tip.
  icon->Fire_Event(event, 0, 0, GADGET_LEFT_PRESS);
  Frame();
  EXPECT_STREQ(icon->Get_Tool_Tip(), "Engines at half power.");
  EXPECT_EQ(TipsShownNow, 1);
  // The tip was not yet up in the frame of the click and the details stayed. They give way to the
  // title only after the tip has been seen open and then closed.
  TipShown = true;
  Frame();
  EXPECT_STREQ(icon->Get_Tool_Tip(), "Engines at half power.");
  TipShown = false;
  Frame();
  EXPECT_STREQ(icon->Get_Tool_Tip(), "Slowed");
}

TEST_F(BuffBar, ExpiredIconsGoWithTheFrameInTheSameFrame) {
  Set(0, "Shielded", Now + 1000);
  Set(5, "Slowed", Now + 3000);
  Frame();
  // The clock goes 10016, 11516, 13016 against end times of 11000 and 13000, so each long frame
  // passes one of them.
  Frame(1500);
  EXPECT_EQ(Bar->Peek_Slot(0), nullptr);
  EXPECT_TRUE(Bar->Is_Frame_Shown());
  Frame(1500);
  EXPECT_EQ(Bar->Peek_Slot(5), nullptr);
  EXPECT_FALSE(Bar->Is_Frame_Shown());
}

// The two refusals differ: one name has no table entry, the other buff ended 5 ms before it was
// set. Each is reported, and neither plays a sound.
TEST_F(BuffBar, ABuffTheTableDoesNotHoldOrThatHasEndedShowsNothing) {
  Set(2, "Unknown", Now + 5000);
  Set(4, "Shielded", Now - 5);
  Frame();
  EXPECT_EQ(Bar->Peek_Slot(2), nullptr);
  EXPECT_EQ(Bar->Peek_Slot(4), nullptr);
  EXPECT_TRUE(Reports.Has("!buffinfo"));
  EXPECT_TRUE(Reports.Has("buffremovaltime < now"));
  EXPECT_TRUE(Sounds.empty());
}

// The client's 32-bit clock wraps during the buff: the icon shows and goes at its time, whether its
// removal time is kept past 2^32 or in the clock's own 32 bits.
TEST_F(BuffBar, AnIconLastsItsTimeAcrossTheWrapOfTheClientsClock) {
  // Both values have the same low 32 bits. Compared as plain numbers, 2000 would lie far before
  // the clock's reading just below 2^32, and the buff would count as ended.
  for (const int64_t removal : {(1LL << 32) + 2000, 2000LL}) {
    SCOPED_TRACE(removal);
    // After Frame(1) the clock is 2000 ms before the wrap and the buff has 4000 ms left.
    // Frame(3000) leads to 2^32 + 1000 with 1000 ms left, and Frame(1000) lands exactly on the end
    // time, which already removes the icon.
    Now = (1LL << 32) - 2001;
    Set(0, "Shielded", removal);
    Frame(1);
    ASSERT_EQ(Name(0), "Shielded");
    Frame(3000);  // past the wrap, a second before the end
    EXPECT_EQ(Name(0), "Shielded");
    Frame(1000);
    EXPECT_EQ(Bar->Peek_Slot(0), nullptr);
  }
  EXPECT_FALSE(Reports.Has("buffremovaltime < now"));
}

TEST(BuffIcon, BlinksInItsLastThirtySeconds) {
  hudtest::HudBarAssets assets;
  assets.Plain = {"icon"};
  RenderObjClass* object = assets.Create_Render_Obj("icon");
  BuffIconGadgetClass icon(BuffInfo{"b", "icon", "B", "", true}, 100000, object, LayerClass());
  object->Release_Ref();
  icon.Flash();
  // Step takes the clock in milliseconds and the frame's length in seconds. Half a second gives
  // 0.5, so the flash runs for one second.
  icon.Step(0, 0.5f);
  EXPECT_FLOAT_EQ(icon.Get_State_Value(), 0.5f);  // half way through the flash
  icon.Step(0, 0.6f);
  // The steps now add up to 1.2 seconds, past the flash, and with 100 seconds left the icon stays
  // at full value.
  icon.Step(0, 0.1f);
  EXPECT_FLOAT_EQ(icon.Get_State_Value(), 1.0f);  // plenty of time left
  float lowest = 1.0f;
  for (int i = 0; i < 60; ++i) {
    // At 90000 the icon has 10 of its 100 seconds left, inside the blinking time. The clock stands
    // still while 60 steps of 0.05 add up to 3 seconds, enough for the value to drop below 0.2 at
    // least once.
    icon.Step(90000, 0.05f);
    lowest = std::min(lowest, icon.Get_State_Value());
  }
  EXPECT_LT(lowest, 0.2f);
}

}  // namespace
