// The cockpit's windows from other areas as the start-up installs them: the bridge entries reach the
// session's own bridge window (its limits, its gesture order), the shortcut bar is the session's bars on
// the cockpit's view sorted with the cockpit, and the cargo windows are inventory windows of the kind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/client_hooks.h"
#include "app/Client/figures/charview.h"
#include "app/Client/hud/bridge_int.h"
#include "app/Client/hud/cockpit_hooks.h"
#include "app/Client/hud/hud_bars_hooks.h"
#include "app/Client/hud/ui_cpit.h"
#include "app/Client/hud/ui_scut.h"
#include "app/Client/hud/ui_talkt.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/hud/galaxy_map_hooks.h"
#include "app/Client/hud/galaxy_map_pip.h"
#include "app/Client/hud/pdaint.h"
#include "app/Client/hud/ui_starmap.h"
#include "app/Client/inventory/cockpit_inv_interface.h"
#include "app/Client/inventory/inv_interface.h"
#include "app/Client/inventory/ui_pda_inventory.h"
#include "app/Client/inventory/ui_trade.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/session_hooks.h"
#include "app/Client/views/mainview.h"
#include "app/Common/connect.h"
#include "app/Packets/pkcommand.h"
#include "app/input/input_event.h"
#include "tests/support/report_capture.h"

namespace {

// The turn and tilt messages the session sends, as "turn 0.5".
class SteerRecorder : public ConnectionClass {
 public:
  explicit SteerRecorder(std::vector<std::string>* sent) : Sent(sent) {}
  bool Send_Packet(PacketClass* packet) override {
    if (auto* steer = dynamic_cast<TurnPacketClass*>(packet)) Sent->push_back("turn " + std::to_string(steer->Intensity));
    if (auto* steer = dynamic_cast<TiltPacketClass*>(packet)) Sent->push_back("tilt " + std::to_string(steer->Intensity));
    return true;
  }
  bool Is_Connected() override { return true; }
  std::vector<std::string>* Sent;
};

class CockpitClient : public SpaceClientClass {
 public:
  CockpitClient() : SpaceClientClass(nullptr) { Install_Connection(std::make_unique<SteerRecorder>(&Sent)); }
  ~CockpitClient() override { Install_Connection(nullptr); }
  using SpaceClientClass::MainView;
  using SpaceClientClass::TalkWindow;
  using SpaceClientClass::GalaxyMap;
  using SpaceClientClass::PDAWindow;
  std::vector<std::string> Sent;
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
    EXPECT_NE(dynamic_cast<CockpitInvInterface*>(window), nullptr) << "the cockpit's own loot and harvest window";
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

TEST_F(CockpitWindows, TheMouseGadgetSteersThroughTheSessionsSteeringItKeeps) {
  ASSERT_NE(Get_Cockpit_Window_Hooks().Mouse_Steering_Event, nullptr);
  int task = 0;
  auto view = std::make_unique<MainView>(&task);
  auto gadget = std::make_unique<CockpitMouseGadgetClass>(0, 0, 640, 480, view.get());
  auto fire = [&](uint32_t flags, float x, float y) {
    InputEvent event;
    event.X = x;
    event.Y = y;
    return gadget->Fire_Event(event, x, y, flags);
  };

  // The right button held steers: the session sends the turn and the tilt, the gadget steers.
  EXPECT_TRUE(fire(GADGET_RIGHT_DOWN, 0.75f, 0.25f));
  EXPECT_EQ(Client->Sent, (std::vector<std::string>{"turn 0.500000", "tilt 0.500000"}));
  EXPECT_TRUE(gadget->Is_Steering());
  void* steering = gadget->Peek_Mouse_Steering();
  ASSERT_NE(steering, nullptr);

  // The same steering takes the release: both go back to zero and the gadget stops steering.
  Client->Sent.clear();
  EXPECT_TRUE(fire(GADGET_RIGHT_RELEASE, 0.75f, 0.25f));
  EXPECT_EQ(Client->Sent, (std::vector<std::string>{"turn 0.000000", "tilt 0.000000"}));
  EXPECT_FALSE(gadget->Is_Steering());
  EXPECT_EQ(gadget->Peek_Mouse_Steering(), steering);
  GadgetClass::Left_Sticky() = nullptr;
  GadgetClass::Right_Sticky() = nullptr;

  // A gadget on a view without a session takes nothing.
  CockpitViewClient = nullptr;
  MainView lone(&task);
  CockpitMouseGadgetClass alone(0, 0, 640, 480, &lone);
  InputEvent event;
  EXPECT_FALSE(alone.Fire_Event(event, 0.5f, 0.5f, GADGET_RIGHT_DOWN));
  EXPECT_EQ(alone.Peek_Mouse_Steering(), nullptr);
}

// The inventory windows read the NPC trade from the session's talk window: none while it talks
// without its trade screen, none without a session; without a cockpit no gadget takes a drop outside.
TEST_F(CockpitWindows, TheNPCTradeIsReadFromTheSessionsTalkWindow) {
  const InvWindowHooks& hooks = Get_Inv_Window_Hooks();
  ASSERT_NE(hooks.Is_NPC_Trade_Showing, nullptr);
  ASSERT_NE(hooks.Is_Outside_Drop_Gadget, nullptr);
  SessionWindowClass* window = Get_Session_Hud_Hooks().Create_Talk_Window(Client.get());
  ASSERT_NE(As_Talk_Window(window), nullptr);
  Client->TalkWindow = window;
  // A talk window that has never opened its trade screen compares two empty windows as its trade.
  ASSERT_TRUE(As_Talk_Window(window)->Is_Trade_Active());
  EXPECT_FALSE(hooks.Is_NPC_Trade_Showing(Client.get()));
  EXPECT_FALSE(hooks.Is_NPC_Trade_Showing(nullptr));
  EXPECT_FALSE(hooks.Is_Outside_Drop_Gadget(Client.get(), nullptr));
  Client->TalkWindow = nullptr;
  Get_Session_Hud_Hooks().Release_Window(window);
}

// The PDA's cargo, equipment and vault pages are the inventory windows, and its chair is the bridge's.
TEST_F(CockpitWindows, ThePDAsPagesAreTheInventoryWindowsAndItsChairTheBridges) {
  auto* pda = new PDAInterface(Client.get());
  pda->Load();
  EXPECT_NE(dynamic_cast<PDACargoInterface*>(pda->Get_Page_Window(PDAInterface::PAGE_CARGO)), nullptr);
  EXPECT_NE(dynamic_cast<PDAEquipInterface*>(pda->Get_Page_Window(PDAInterface::PAGE_EQUIPMENT)), nullptr);
  EXPECT_NE(dynamic_cast<VaultInterface*>(pda->Get_Page_Window(PDAInterface::PAGE_VAULT)), nullptr);
  pda->Release_Ref();

  const PDAHooks& hooks = Get_PDA_Hooks();
  ASSERT_NE(hooks.Set_Chair_State, nullptr);
  SessionWindowClass* window = Get_Session_Hud_Hooks().Create_Bridge_Window(Client.get());
  BridgeInterface* bridge = As_Bridge(window);
  ASSERT_NE(bridge, nullptr);
  // Without a scene the chair is at once where it was sent, and it does not move.
  hooks.Set_Chair_State(window, BridgeInterface::CHAIR_LEFT);
  EXPECT_EQ(bridge->Get_Current_State(), BridgeInterface::CHAIR_LEFT);
  EXPECT_EQ(bridge->Get_Camera_Bone(), BridgeInterface::Camera_Bone(BridgeInterface::CHAIR_LEFT));
  EXPECT_FALSE(hooks.Is_Chair_Moving(window));
  hooks.Set_Chair_State(nullptr, BridgeInterface::CHAIR_MAIN);
  EXPECT_FALSE(hooks.Is_Chair_Moving(nullptr));
  Get_Session_Hud_Hooks().Release_Window(window);
}

// The star map window's galaxy map picture is made over the session's client galaxy map, and its
// zoom and frame update reach that picture; without a galaxy map there is no picture.
TEST_F(CockpitWindows, TheStarMapsGalaxyPictureShowsTheSessionsGalaxyMap) {
  const StarmapScreenHooks& hooks = Get_Starmap_Screen_Hooks();
  ASSERT_NE(hooks.Create_Galaxy_Map_PIP, nullptr);
  EXPECT_EQ(hooks.Create_Galaxy_Map_PIP(Client.get(), nullptr), nullptr);
  SessionWindowClass* map = Get_Session_Hud_Hooks().Create_Galaxy_Map_Client(Client.get());
  ASSERT_NE(As_Client_Galaxy_Map(map), nullptr);
  Client->GalaxyMap = map;
  MapPIPClass* pip = hooks.Create_Galaxy_Map_PIP(Client.get(), nullptr);
  auto* galaxy = dynamic_cast<GalaxyMapPIPClass*>(pip);
  ASSERT_NE(galaxy, nullptr);
  EXPECT_EQ(galaxy->Peek_Map(), As_Client_Galaxy_Map(map));
  const float zoom = galaxy->Get_Current().Zoom;
  hooks.Zoom_Galaxy_Map_PIP(pip, 5.0f);
  EXPECT_NE(galaxy->Get_Current().Zoom, zoom);
  hooks.Update_Galaxy_Map_PIP(pip);
  delete pip;
  Client->GalaxyMap = nullptr;
  Get_Session_Hud_Hooks().Release_Window(map);
}

// The session's PDA is made on its main view with the inventory pages, and the session's window
// release takes it back (other windows still go to their own release).
TEST_F(CockpitWindows, TheSessionsPDAIsMadeOnItsMainViewAndReleasedByTheSession) {
  ASSERT_NE(Get_Session_Hud_Hooks().Create_PDA, nullptr);
  int task = 0;
  auto view = std::make_unique<MainView>(&task);
  Client->MainView = view.get();
  SessionWindowClass* window = Get_Session_Hud_Hooks().Create_PDA(Client.get());
  ASSERT_NE(window, nullptr);
  auto* pda = reinterpret_cast<PDAInterface*>(window);
  EXPECT_EQ(pda->Peek_Client(), Client.get());
  EXPECT_EQ(pda->Get_View(), static_cast<ViewClass*>(view.get()));
  EXPECT_NE(dynamic_cast<PDACargoInterface*>(pda->Get_Page_Window(PDAInterface::PAGE_CARGO)), nullptr);
  EXPECT_EQ(Get_Session_Hud_Hooks().Create_PDA(nullptr), nullptr);

  // The talk window's trade screen is the vendor window over this PDA; none without a PDA.
  HudSessionLink* link = Session_Hud_Link(Client.get());
  EXPECT_EQ(Get_Talk_Trade_Hooks().Create_Trade_Screen(link), nullptr);
  Client->PDAWindow = window;
  InterfaceClass* trade = Get_Talk_Trade_Hooks().Create_Trade_Screen(link);
  EXPECT_NE(dynamic_cast<VendorTradeInterface*>(trade), nullptr);
  if (trade != nullptr) trade->Release_Ref();
  EXPECT_EQ(Get_Talk_Trade_Hooks().Create_Trade_Screen(nullptr), nullptr);
  Client->PDAWindow = nullptr;
  Get_Session_Hud_Hooks().Release_Window(window);
  Client->MainView = nullptr;
}

}  // namespace
