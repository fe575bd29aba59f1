// The cockpit's windows from other areas as the start-up installs them: the bridge entries reach the
// session's own bridge window (its limits, its gesture order), the shortcut bar is the session's bars on
// the cockpit's view sorted with the cockpit, and the cargo windows are inventory windows of the kind.
#include <gtest/gtest.h>

#include <memory>

#include "app/Client/client_hooks.h"
#include "app/Client/figures/charview.h"
#include "app/Client/hud/bridge_int.h"
#include "app/Client/hud/cockpit_hooks.h"
#include "app/Client/hud/hud_bars_hooks.h"
#include "app/Client/hud/ui_scut.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/inventory/inv_interface.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/session_hooks.h"
#include "app/Client/views/mainview.h"
#include "tests/support/report_capture.h"

namespace {

class CockpitClient : public SpaceClientClass {
 public:
  CockpitClient() : SpaceClientClass(nullptr) {}
  using SpaceClientClass::MainView;
};

CockpitClient* CockpitViewClient = nullptr;

class CockpitWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    Install_Client_Engine_Hooks();
    OldViewHooks = Get_Client_View_Hooks();
    ClientViewHooks view_hooks = OldViewHooks;
    view_hooks.Get_Client = [](void*) -> void* { return CockpitViewClient; };
    Set_Client_View_Hooks(view_hooks);
    Client = std::make_unique<CockpitClient>();
    CockpitViewClient = Client.get();
  }
  void TearDown() override {
    Client.reset();
    CockpitViewClient = nullptr;
    Set_Client_View_Hooks(OldViewHooks);
    Remove_Client_Engine_Hooks();
  }
  ClientViewHooks OldViewHooks;
  std::unique_ptr<CockpitClient> Client;
  ReportCapture Reports;
};

TEST_F(CockpitWindows, BridgeEntriesReachTheSessionsBridge) {
  const CockpitWindowHooks& hooks = Get_Cockpit_Window_Hooks();
  ASSERT_NE(hooks.Bridge_Set_Heading, nullptr);
  SessionWindowClass* window = Get_Session_Hud_Hooks().Create_Bridge_Window(Client.get());
  BridgeInterface* bridge = As_Bridge(window);
  ASSERT_NE(bridge, nullptr);

  // Not shown without a scene; the look is the bridge's, within its own limits.
  EXPECT_FALSE(hooks.Bridge_Is_Active(window));
  hooks.Bridge_Set_Heading(window, 1.0f);
  hooks.Bridge_Set_Tilt(window, -1.0f);
  float heading = 9.0f, tilt = 9.0f;
  hooks.Bridge_Get_Look(window, &heading, &tilt);
  EXPECT_FLOAT_EQ(heading, 0.25f);
  EXPECT_FLOAT_EQ(tilt, -0.2f);

  // The gestures go to the pilot in the bridge's order: a loss of control is not cut by a warp.
  struct Step {
    void (*Entry)(SessionWindowClass*);
    int Kind;
  };
  const Step steps[] = {{hooks.Bridge_Start_Warp, BridgeInterface::GESTURE_START_WARP},
                        {hooks.Bridge_Stop_Hard, BridgeInterface::GESTURE_STOP_HARD},
                        {hooks.Bridge_Lose_Control, BridgeInterface::GESTURE_LOSE_CONTROL},
                        {hooks.Bridge_Start_Warp, BridgeInterface::GESTURE_LOSE_CONTROL}};
  for (const Step& step : steps) {
    step.Entry(window);
    EXPECT_EQ(bridge->Get_Gesture_Kind(), step.Kind);
  }

  // Another window or none is no bridge: nothing happens and the look reads zero.
  hooks.Bridge_Start_Warp(nullptr);
  EXPECT_FALSE(hooks.Bridge_Is_Active(nullptr));
  hooks.Bridge_Get_Look(nullptr, &heading, &tilt);
  EXPECT_EQ(heading, 0.0f);
  EXPECT_EQ(tilt, 0.0f);
  Get_Session_Hud_Hooks().Release_Window(window);
}

TEST_F(CockpitWindows, TheShortcutBarIsTheSessionsBarsSortedWithTheCockpit) {
  const CockpitWindowHooks& hooks = Get_Cockpit_Window_Hooks();
  ASSERT_NE(hooks.Create_Shortcut_Bar, nullptr);
  int task = 0;
  auto view = std::make_unique<MainView>(&task);
  ASSERT_EQ(view->Peek_Client(), Client.get());
  Client->MainView = view.get();
  LayerClass layer(view->Get_Interface_Scene(), nullptr, false, false);
  auto* cockpit = new InterfaceClass(static_cast<ViewClass*>(view.get()));

  InterfaceClass* window = hooks.Create_Shortcut_Bar(view.get(), layer, cockpit);
  auto* bars = dynamic_cast<ShortcutBarInterface*>(window);
  ASSERT_NE(bars, nullptr);
  EXPECT_EQ(bars->Get_Sort_Owner(), cockpit->Get_Sort_Owner());
  for (int i = 0; i < ShortcutBarInterface::NUM_SHORTCUT_BARS; ++i) EXPECT_NE(bars->Peek_Bar(i), nullptr);
  EXPECT_EQ(hooks.Create_Shortcut_Bar(nullptr, layer, cockpit), nullptr);

  window->Release_Ref();
  cockpit->Release_Ref();
  Client->MainView = nullptr;
}

TEST_F(CockpitWindows, CargoWindowsAreInventoryWindowsOfTheKind) {
  const CockpitWindowHooks& hooks = Get_Cockpit_Window_Hooks();
  ASSERT_NE(hooks.Create_Cargo_Window, nullptr);
  for (int32_t type : {int32_t(InvInterface::HULK_CARGO), int32_t(InvInterface::HARVEST_CARGO)}) {
    InterfaceClass* window = hooks.Create_Cargo_Window(nullptr, Client.get(), type);
    auto* inventory = dynamic_cast<InvInterface*>(window);
    ASSERT_NE(inventory, nullptr) << type;
    EXPECT_EQ(inventory->Get_Window_Kind(), type);
    InvInterface::KindInfo info{};
    ASSERT_TRUE(InvInterface::Get_Kind_Info(type, info));
    EXPECT_EQ(inventory->Get_Inv_Type(), info.Inventory);
    window->Release_Ref();
  }
  // Another kind, or no session, makes no window.
  EXPECT_EQ(hooks.Create_Cargo_Window(nullptr, Client.get(), InvInterface::SHIP_CARGO), nullptr);
  EXPECT_EQ(hooks.Create_Cargo_Window(nullptr, nullptr, InvInterface::HULK_CARGO), nullptr);
}

}  // namespace
