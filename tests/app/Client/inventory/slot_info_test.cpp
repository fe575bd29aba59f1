// The slot information window and a slot window's shortcut set: the window toggles on the same slot,
// moves to another, stays closed without content, opens beside the pointer toward the middle of the
// screen and is the only one open; a usable slot newly listed gets one shortcut, once.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "app/Client/inventory/slot_info.h"
#include "app/input/input.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/app/input/input_fixture.h"
#include "tests/app/Client/inventory/slot_window_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/shown_target_view.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace slottest;

// Shows content for the slots in Showable.
class PickyInfoWindow : public SlotInfoInterface {
 public:
  PickyInfoWindow(SpaceClientClass* client, std::vector<int32_t> showable)
      : SlotInfoInterface(client, "ITEM_EXAMINATION_MAIN"), Showable(std::move(showable)) {}
  bool Build_Content() override {
    for (int32_t s : Showable)
      if (s == Current_Slot) return true;
    return false;
  }
  std::vector<int32_t> Showable;
};

class InfoWindows : public SlotWindows {
 protected:
  void SetUp() override {
    SlotWindows::SetUp();
    View = std::make_unique<UITestView>();
    Hwnd = Start_Input_On_Hidden_Window();
    ASSERT_NE(Hwnd, nullptr);
    plat::window::Set_Client_Size(640, 480);
    Pump();
  }
  void TearDown() override {
    for (SlotInfoInterface* window : Windows) {
      window->Set_View(nullptr, false);
      window->Release_Ref();
    }
    View.reset();
    Input_Shutdown();
    plat::window::Close_Main_Window();
    SlotWindows::TearDown();
  }
  void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  // The pointer moved as the player moves it: a posted message, in client pixels.
  void Move_Mouse(float x, float y) {
    plat::window::Post_Mouse_Move(static_cast<int>(x * 640.0f), static_cast<int>(y * 480.0f));
    Pump();
  }
  PickyInfoWindow* Make(std::vector<int32_t> showable) {
    auto* window = new PickyInfoWindow(&Client, std::move(showable));
    Windows.push_back(window);
    return window;
  }

  std::unique_ptr<UITestView> View;
  std::vector<SlotInfoInterface*> Windows;
  HWND Hwnd = nullptr;
};

TEST_F(InfoWindows, TheSameSlotTogglesAnotherMovesAndNoContentStaysClosed) {
  PickyInfoWindow* info = Make({1, 2});
  EXPECT_TRUE(info->Show_Slot(View.get(), 1, true, true));
  EXPECT_TRUE(info->Is_Active());
  EXPECT_EQ(SlotInfoInterface::Peek_Active(), info);
  EXPECT_TRUE(info->Show_Slot(View.get(), 2, false, true));  // another slot: moved, still open
  EXPECT_TRUE(info->Is_Active());
  EXPECT_EQ(info->Get_Current_Slot(), 2);
  EXPECT_FALSE(info->Show_Slot(View.get(), 2, true, true));  // the same again: closed
  EXPECT_FALSE(info->Is_Active());
  EXPECT_EQ(SlotInfoInterface::Peek_Active(), nullptr);
  EXPECT_FALSE(info->Show_Slot(View.get(), 5, true, true));  // nothing to show
  EXPECT_FALSE(info->Is_Active());
  EXPECT_FALSE(info->Show_Slot(View.get(), -1, true, true));
}

TEST_F(InfoWindows, OnlyOneIsOpenAndItOpensBesideThePointer) {
  PickyInfoWindow* item = Make({3});
  PickyInfoWindow* skill = Make({3});
  ASSERT_TRUE(skill->Show_Slot(View.get(), 3, true, true));
  ASSERT_TRUE(item->Show_Slot(View.get(), 3, true, false));
  EXPECT_FALSE(skill->Is_Active());
  EXPECT_TRUE(item->Is_Active());
  EXPECT_EQ(SlotInfoInterface::Peek_Active(), item);

  struct Case {
    float X, Y;    // the pointer in screen fractions
    float Sx, Sy;  // which way the centre lies from the pointer
  };
  const Case cases[] = {{0.75f, 0.25f, -1, -1}, {0.25f, 0.25f, 1, -1}, {0.25f, 0.75f, 1, 1}, {0.75f, 0.75f, -1, 1}};
  for (const Case& c : cases) {
    item->Set_View(nullptr, false);
    Move_Mouse(c.X, c.Y);
    ASSERT_TRUE(item->Show_Slot(View.get(), 3, true, false));
    const Vector2 size = item->Peek_Main_Window()->Get_Size();
    const Vector2 centre = item->Get_Window_Center();
    // In the top right quarter the window's top right corner is at the pointer, and so on.
    EXPECT_FLOAT_EQ(centre.x, c.X * 640.0f - 320.0f + c.Sx * size.x * 0.5f) << c.X << "," << c.Y;
    EXPECT_FLOAT_EQ(centre.y, 240.0f - c.Y * 480.0f + c.Sy * size.y * 0.5f) << c.X << "," << c.Y;
  }
}

// ---- the shortcut set ----

// Bars that take every gadget at the next free button of a bar and hold it until it goes.
class Bars : public ShortcutBarSet, public ShortcutOwnerInterface {
 public:
  explicit Bars(SpaceClientClass* client) : Client(client) {}
  bool Is_Active() const override { return true; }
  SpaceClientClass* Get_Client() const override { return Client; }
  bool Add_Gadget_At(SlotDataGadget* gadget, int bar, int group, int button) override {
    Places[gadget] = {bar, group, button};
    gadget->Set_Shortcut_Owner(this);
    return true;
  }
  bool Add_Gadget_On_Bar(SlotDataGadget* gadget, int bar) override { return Add_Gadget_At(gadget, bar, 0, Next++); }
  bool Add_Gadget(SlotDataGadget* gadget) override { return Add_Gadget_On_Bar(gadget, 3); }
  bool Find_Gadget(SlotDataGadget* gadget, int* bar, int* group, int* button) const override {
    auto it = Places.find(gadget);
    if (it == Places.end()) return false;
    *bar = it->second[0];
    *group = it->second[1];
    *button = it->second[2];
    return true;
  }
  void Remove_Gadget(SlotDataGadget* gadget) override {
    Places.erase(gadget);
    gadget->Clear_Shortcut_Owner();
  }
  void Remove_Gadget(SlotDataShortcutGadget* gadget) override { Remove_Gadget(static_cast<SlotDataGadget*>(gadget)); }

  SpaceClientClass* Client;
  std::map<SlotDataGadget*, std::array<int, 3>> Places;
  int Next = 0;
};

Bars* TheBars = nullptr;

class ShortcutSets : public SlotWindows {
 protected:
  void SetUp() override {
    SlotWindows::SetUp();
    Client.Get_Ticket().FirstWord = 12345;
    TheBars = new Bars(&Client);
    SlotWindowHooks hooks = Get_Slot_Window_Hooks();
    hooks.Peek_Shortcut_Bars = [](ViewClass*) -> ShortcutBarSet* { return TheBars; };
    Set_Slot_Window_Hooks(hooks);
    Main = std::make_unique<viewtest::ShownTargetView>(&Client);
    Client.Set_Main_View(Main->Get());
    Client.Add_Template(invtest::Template(500).Category(1).Texts("Laser", "", ""));
    Client.Add_Template(invtest::Template(501).Category(1).Texts("Cannon", "", ""));
  }
  void TearDown() override {
    if (Window != nullptr) Window->Set_View(nullptr, false);
    Client.Set_Main_View(nullptr);
    Main.reset();
    SlotWindows::TearDown();
    TheBars->Release_Ref();
    TheBars = nullptr;
  }
  // A cargo window of four buttons whose slots may all become shortcuts.
  CargoWindow* Open_With_Shortcuts() {
    CargoWindow* window = Open(4, 0);
    window->Shortcuts = true;
    window->Create_Shortcut_UI();
    window->Set_View(Main->Get(), false);
    return window;
  }
  size_t On_Bars() const { return TheBars->Places.size(); }

  TempFolder Folder;
  std::unique_ptr<viewtest::ShownTargetView> Main;
};

TEST_F(ShortcutSets, ANewlyUsableSlotGetsOneShortcutOnce) {
  Send_Cargo({500}, {1});
  CargoWindow* window = Open_With_Shortcuts();
  SlotDataShortcutInterface* set = window->Peek_Shortcut_UI();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->Peek_Bars(), TheBars);
  ASSERT_EQ(On_Bars(), 1u);
  EXPECT_EQ(set->Get_Gadgets()[0]->Get_Slot(), 0);
  EXPECT_EQ(Sounds, std::vector<std::string>{"shortcut_created_sn_1.wav"});

  // A second weapon comes: one more shortcut, for it alone.
  Ship->Peek_Aux_Data()->Clear_Changed();
  Send_Cargo({500, 501}, {1, 1});
  window->Think();
  ASSERT_EQ(On_Bars(), 2u);
  EXPECT_EQ(set->Get_Gadgets()[1]->Get_Slot(), 1);

  // The player takes it off the bar; a change of contents does not bring it back.
  TheBars->Remove_Gadget(set->Get_Gadgets()[1]);
  Ship->Peek_Aux_Data()->Clear_Changed();
  Server.Inventory->Cargo->Get_Element(0)->StackCount->Value = 2;
  ASSERT_TRUE(invtest::Send_Update({Server.Inventory->Cargo->Get_Element(0)->StackCount}, Ship->Peek_Aux_Data()));
  window->Think();
  EXPECT_EQ(On_Bars(), 1u);
  EXPECT_EQ(set->Get_Accepted_Slots(), (std::set<int32_t>{0, 1}));

  // The places are saved when the window leaves the view: slot 0's key on bar 0.
  window->Set_View(nullptr, false);
  EXPECT_EQ(set->Peek_Bars(), nullptr);
  const std::vector<uint8_t> bytes = Folder.Read_Bytes("shortcut.ini");
  const std::string saved(bytes.begin(), bytes.end());
  EXPECT_NE(saved.find("0_Key=<0/>"), std::string::npos) << saved;
}

TEST_F(ShortcutSets, SavedShortcutsComeBackAndTheFirstSynchronisationAddsNone) {
  Folder.Write_Text("shortcut.ini", "[12345_SHIP_CARGO]\nNum=1\n0_Bar=2\n0_Group=1\n0_Button=4\n0_Key=<1/>\nShortcutBeenCreated=yes\n");
  Send_Cargo({500, 501}, {1, 1});
  CargoWindow* window = Open_With_Shortcuts();
  SlotDataShortcutInterface* set = window->Peek_Shortcut_UI();
  ASSERT_EQ(On_Bars(), 1u);  // the saved one, and no new one for slot 0
  SlotDataGadget* restored = set->Get_Gadgets()[0];
  EXPECT_EQ(restored->Get_Slot(), 1);
  EXPECT_EQ(TheBars->Places[restored], (std::array<int, 3>{2, 1, 4}));
  EXPECT_TRUE(Sounds.empty());
  EXPECT_EQ(set->Get_State(), ShortcutGadgetInterface::STATE_RESTORED);
}

}  // namespace
