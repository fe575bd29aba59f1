// The slot windows' gadgets on the HUD's shortcut bars: the set kept with a bar window places, finds and
// removes them, each gadget knows its bar and button and shows on the bar's proxy button, which keeps
// its tooltip up to date every frame; a shortcut gadget that goes leaves its place; once the window has
// gone the set is an empty, inactive one.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/Client/hud/ui_scut.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/slot_paging.h"
#include "app/Client/inventory/slot_render.h"
#include "app/Client/inventory/slot_shortcut_bars.h"
#include "app/Client/interface/interface_scene.h"
#include "tests/app/Client/hud/hud_bar_assets.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/support/report_capture.h"

namespace {

class QuietBarLink : public ShortcutBarLink {
 public:
  bool Is_Incapacitated() override { return false; }
  void Add_Chat_Message(int32_t, const char*) override {}
  void Play_Sound(const char*) override {}
  void Dispatch_Event(GadgetClass* target, InputEvent&, float, float, uint32_t flags) override {
    Targets.push_back(target);
    Flags.push_back(flags);
  }
  bool Is_Alt_Down() override { return false; }
  int Get_Drag_State() override { return -1; }
  GadgetClass* Get_Gadget_Under_Mouse() override { return nullptr; }
  std::vector<GadgetClass*> Targets;
  std::vector<uint32_t> Flags;
};

class SlotShortcutBarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Assets.Models["tsi01a_short"] = {"bttn_0_00", "bttn_0_01", "bttn_0_02", "bttn_1_00", "bttn_1_01", "bttn_1_02",
                                     "bank_0",    "bank_1",    "bank_0_0",  "bank_0_1",  "bank_1_0",  "bank_1_1"};
    Install_Slot_Shortcut_Bar_Hooks();
    Link = new QuietBarLink;
    Window = new ShortcutBarInterface(&View, LayerClass(View.Get_Interface_Scene(), nullptr, false, false), Link);
    Window->Load_Layout();
    Window->Set_View(&View, true);
  }
  void TearDown() override {
    for (SlotDataGadget* gadget : Gadgets) delete gadget;
    if (Window != nullptr) {
      Window->Set_View(nullptr, false);
      Window->Release_Ref();
    }
    Remove_Slot_Shortcut_Bar_Hooks();
  }
  SlotDataShortcutGadget* Make_Gadget() {
    ReportCapture quiet;  // a gadget without window and renderer reports so
    auto* gadget = new SlotDataShortcutGadget(nullptr, nullptr, LayerClass());
    Gadgets.push_back(gadget);
    return gadget;
  }
  GadgetClass* Shown_On(int bar, int button) const {
    auto* proxy = dynamic_cast<ProxyGadgetClass*>(Window->Peek_Bar(bar)->Peek_Button(button));
    return proxy != nullptr ? proxy->Peek_Target() : nullptr;
  }

  hudtest::HudBarAssets Assets;
  UITestView View;
  QuietBarLink* Link = nullptr;
  ShortcutBarInterface* Window = nullptr;
  std::vector<SlotDataGadget*> Gadgets;
};

TEST_F(SlotShortcutBarsTest, GadgetsArePlacedFoundAndShownOnTheProxyButtons) {
  SlotShortcutBars* set = SlotShortcutBars::Of(Window, nullptr);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(SlotShortcutBars::Of(Window, nullptr), set) << "one set per bar window";
  EXPECT_TRUE(set->Is_Active());
  SlotDataShortcutGadget* first = Make_Gadget();
  SlotDataShortcutGadget* second = Make_Gadget();
  SlotDataShortcutGadget* third = Make_Gadget();
  ASSERT_TRUE(set->Add_Gadget(first));
  ASSERT_TRUE(set->Add_Gadget_On_Bar(second, 1));
  ASSERT_TRUE(set->Add_Gadget_At(third, 0, 1, 2));
  const struct {
    SlotDataGadget* Gadget;
    int Bar, Group, Button;
  } places[] = {{first, 0, 0, 0}, {second, 1, 0, 0}, {third, 0, 1, 2}};
  for (const auto& p : places) {
    int bar = -1, group = -1, button = -1;
    ASSERT_TRUE(set->Find_Gadget(p.Gadget, &bar, &group, &button));
    EXPECT_EQ(bar, p.Bar);
    EXPECT_EQ(group, p.Group);
    EXPECT_EQ(button, p.Button);
    EXPECT_EQ(p.Gadget->Peek_Bar(), Window->Peek_Bar(p.Bar)) << "the gadget knows its bar";
    EXPECT_EQ(p.Gadget->Get_Bar_Button(), p.Button);
    EXPECT_TRUE(p.Gadget->Has_Shortcut_Owner());
  }
  EXPECT_EQ(Shown_On(0, 0), first);
  EXPECT_EQ(Shown_On(1, 0), second);
  EXPECT_EQ(Shown_On(0, 2), nullptr) << "the second bank is not shown";
  EXPECT_FALSE(set->Add_Gadget_On_Bar(Make_Gadget(), 2)) << "no third bar";

  // The slot key of the first place presses and releases the gadget itself, with its flag word.
  EXPECT_EQ(first->Get_Flag_Word(), SlotDataGadget::EVENT_MASK);
  EXPECT_TRUE(Window->Handle_Command(Window->Peek_Bar(0)->Get_Press_Base()));
  EXPECT_TRUE(Window->Handle_Command(Window->Peek_Bar(0)->Get_Release_Base()));
  ASSERT_EQ(Link->Targets.size(), 2u);
  EXPECT_EQ(Link->Targets[0], first);
  EXPECT_EQ(Link->Flags[0], (SlotDataGadget::EVENT_MASK & 1u) | 4096u);
  EXPECT_EQ(Link->Flags[1], (SlotDataGadget::EVENT_MASK & 4u) | 4096u);

  set->Remove_Gadget(second);
  EXPECT_EQ(Shown_On(1, 0), nullptr);
  EXPECT_EQ(second->Peek_Bar(), nullptr);
  EXPECT_FALSE(second->Has_Shortcut_Owner());
}

// A renderer that names its tooltip and counts its refreshes.
class TipRender : public SlotDataRender {
 public:
  const char* Get_Tool_Tip(std::string* text) override {
    if (text != nullptr) *text = "Ore";
    return "ITEM_TIP";
  }
  void Refresh(bool) override { ++Refreshes; }
  int Refreshes = 0;
};

// Each frame a bar's buttons tell the shortcuts they show of themselves: the shortcut's picture is kept
// fresh, and while the button's tooltip is on screen it shows the shortcut's.
TEST_F(SlotShortcutBarsTest, EachFrameTheButtonsNotifyTheShortcutsTheyShow) {
  SlotShortcutBars* set = SlotShortcutBars::Of(Window, nullptr);
  auto* render = new TipRender;
  SlotDataShortcutGadget* gadget = nullptr;
  {
    ReportCapture quiet;  // no window
    gadget = new SlotDataShortcutGadget(nullptr, render, LayerClass());
  }
  render->Release_Ref();
  Gadgets.push_back(gadget);
  ASSERT_TRUE(set->Add_Gadget(gadget));
  auto* button = dynamic_cast<ShortcutBarProxyGadget*>(Window->Peek_Bar(0)->Peek_Button(0));
  ASSERT_NE(button, nullptr);
  ASSERT_EQ(button->Peek_Target(), gadget);
  const std::string bar_tip = button->Get_Tool_Tip() != nullptr ? button->Get_Tool_Tip() : "";

  // Tooltip not on screen: the picture is refreshed, the button keeps the bar's own tooltip.
  const int before = render->Refreshes;
  Window->Think();
  EXPECT_EQ(render->Refreshes, before + 1);
  EXPECT_EQ(std::string(button->Get_Tool_Tip() != nullptr ? button->Get_Tool_Tip() : ""), bar_tip);

  // On screen: the shortcut's tooltip, from the slot tooltips' section.
  button->Set_State_Bits(GADGET_STATE_TOOLTIP_SHOWN, true);
  Window->Think();
  ASSERT_NE(button->Get_Tool_Tip(), nullptr);
  EXPECT_NE(std::string(button->Get_Tool_Tip()).find("GD_SLOT_DATA]:ITEM_TIP"), std::string::npos)
      << button->Get_Tool_Tip();

  // An empty button notifies nobody.
  auto* empty = dynamic_cast<ShortcutBarProxyGadget*>(Window->Peek_Bar(0)->Peek_Button(1));
  ASSERT_NE(empty, nullptr);
  empty->Notify_Target();
  EXPECT_EQ(empty->Peek_Target(), nullptr);
}

TEST_F(SlotShortcutBarsTest, AGadgetThatGoesLeavesItsPlace) {
  SlotShortcutBars* set = SlotShortcutBars::Of(Window, nullptr);
  SlotDataShortcutGadget* gadget = Make_Gadget();
  ASSERT_TRUE(set->Add_Gadget(gadget));
  ASSERT_EQ(Shown_On(0, 0), gadget);
  Gadgets.clear();
  delete gadget;
  EXPECT_EQ(Shown_On(0, 0), nullptr);
  EXPECT_EQ(Window->Peek_Bar(0)->Peek(0, 0), nullptr);
  EXPECT_EQ(Window->Peek_Bar(0)->Get_Bank_Count(0), 0);
}

TEST_F(SlotShortcutBarsTest, TheSetOutlivesItsWindowEmptyAndInactive) {
  SlotShortcutBars* set = SlotShortcutBars::Of(Window, nullptr);
  set->Add_Ref();  // as a shortcut set holds it
  SlotDataShortcutGadget* gadget = Make_Gadget();
  ASSERT_TRUE(set->Add_Gadget(gadget));
  Window->Set_View(nullptr, false);
  Window->Release_Ref();
  Window = nullptr;
  EXPECT_EQ(gadget->Peek_Bar(), nullptr) << "the bars let their gadgets go";
  EXPECT_FALSE(set->Is_Active());
  EXPECT_EQ(set->Peek_Window(), nullptr);
  EXPECT_FALSE(set->Add_Gadget(Make_Gadget()));
  int bar = 0, group = 0, button = 0;
  EXPECT_FALSE(set->Find_Gadget(gadget, &bar, &group, &button));
  set->Remove_Gadget(gadget);
  EXPECT_FALSE(gadget->Has_Shortcut_Owner());
  set->Release_Ref();
}

}  // namespace
