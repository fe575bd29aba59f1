// The cockpit and the PDA with the windows of the program's other areas: the cockpit's warp and
// incapacitation reach the session's own bridge (in the bridge's gesture order), the shortcut bar is the
// session's bars on the cockpit's view sorted with the cockpit, the cargo windows are inventory windows
// of the kind, the PDA (the session's cockpit window) has the inventory windows as pages and the bridge's
// chair, its Options button opens and closes the chat panel's options, and the cockpit shares the
// session's target chooser.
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
#include "app/Client/hud/session_hud_area.h"
#include "app/Client/hud/ui_starmap.h"
#include "app/Client/inventory/cockpit_inv_interface.h"
#include "app/Client/inventory/inv_interface.h"
#include "app/Client/inventory/ui_pda_inventory.h"
#include "app/Client/inventory/ui_trade.h"
#include "app/Client/session/sclient.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/views/mainview.h"
#include "app/Client/world/client_object.h"
#include "app/Common/connect.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pkjobemote.h"
#include "app/input/input_event.h"
#include "app/shared/auxdata/player_records.h"
#include "tests/support/program_chat_panel.h"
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
  CockpitClient() : SpaceClientClass(nullptr, Program_Session_Areas()) {
    Install_Connection(std::make_unique<SteerRecorder>(&Sent));
  }
  ~CockpitClient() override { Install_Connection(nullptr); }
  using SpaceClientClass::Bridge;
  using SpaceClientClass::ChatPanel;
  using SpaceClientClass::MainView;
  using SpaceClientClass::TalkWindow;
  using SpaceClientClass::GalaxyMap;
  using SpaceClientClass::CockpitObject;
  using SpaceClientClass::CockpitWindow;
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

// The main view's cockpit (built by its initialisation, as the start-up installs it) moves the session's
// bridge, the HUD's: the ship's warp starts the warp gesture and its end a hard stop, and the server's
// incapacitation details a loss of control, which a warp does not cut.
TEST_F(CockpitWindows, TheCockpitsWarpAndIncapacitationReachTheSessionsBridge) {
  int task = 0;
  auto view = std::make_unique<MainView>(&task);
  Client->MainView = view.get();
  view->Init();
  CockpitInterface* cockpit = Find_Cockpit(Client.get());
  ASSERT_NE(cockpit, nullptr);
  cockpit->Activate();
  Client->Bridge = Client->Get_Areas().Hud->Create_Bridge(Client.get());
  BridgeInterface* bridge = As_Bridge(Client->Bridge);
  ASSERT_NE(bridge, nullptr);
  Client->Set_Client_Type(SpaceClientClass::CLIENT_TYPE_SPACE);
  Client->Set_Player_ID(7);
  auto* ship = new ClientObjectClass(Client->Get_Object_Session(), 1, 7);
  Client->Add_Object(ship);
  auto warp = [&](int32_t state) {
    ship->Peek_Aux_Data()->Clear_Changed();
    IntLeaf* leaf = Find_Delta<IntLeaf>(ship->Peek_Aux_Data(), "PrivateWarpState");
    ASSERT_NE(leaf, nullptr);
    leaf->Set(state);
    leaf->Set_Changed(leaf);
    cockpit->Update();
  };

  EXPECT_EQ(bridge->Get_Gesture_Kind(), BridgeInterface::GESTURE_IDLE);
  warp(2);
  EXPECT_EQ(bridge->Get_Gesture_Kind(), BridgeInterface::GESTURE_START_WARP);
  warp(3);
  EXPECT_EQ(bridge->Get_Gesture_Kind(), BridgeInterface::GESTURE_STOP_HARD);
  RawPacketClass empty(IncapacitanceDetailsPacket::TYPE, 0);
  Client->On_Incapacitance_Details(IncapacitanceDetailsPacket(empty));
  EXPECT_EQ(bridge->Get_Gesture_Kind(), BridgeInterface::GESTURE_LOSE_CONTROL);
  warp(2);
  EXPECT_EQ(bridge->Get_Gesture_Kind(), BridgeInterface::GESTURE_LOSE_CONTROL) << "a loss of control is not cut";

  // Without a bridge the cockpit runs on.
  Client->Bridge->Release_From_Session();
  Client->Bridge = nullptr;
  warp(3);
  Client->On_Incapacitance_Details(IncapacitanceDetailsPacket(empty));
  cockpit->Deactivate();
  Client->MainView = nullptr;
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
  SessionTalkWindow* window = Client->Get_Areas().Hud->Create_Talk_Window(Client.get());
  ASSERT_NE(As_Talk_Window(window), nullptr);
  Client->TalkWindow = window;
  // A talk window that has never opened its trade screen compares two empty windows as its trade.
  ASSERT_TRUE(As_Talk_Window(window)->Is_Trade_Active());
  EXPECT_FALSE(hooks.Is_NPC_Trade_Showing(Client.get()));
  EXPECT_FALSE(hooks.Is_NPC_Trade_Showing(nullptr));
  EXPECT_FALSE(hooks.Is_Outside_Drop_Gadget(Client.get(), nullptr));
  Client->TalkWindow = nullptr;
  window->Release_From_Session();
}

// The PDA's cargo, equipment and vault pages are the inventory windows, and its chair is the bridge's.
TEST_F(CockpitWindows, ThePDAsPagesAreTheInventoryWindowsAndItsChairTheBridges) {
  auto* pda = new PDAInterface(Client.get());
  pda->Load();
  EXPECT_NE(dynamic_cast<PDACargoInterface*>(pda->Get_Page_Window(PDAInterface::PAGE_CARGO)), nullptr);
  EXPECT_NE(dynamic_cast<PDAEquipInterface*>(pda->Get_Page_Window(PDAInterface::PAGE_EQUIPMENT)), nullptr);
  EXPECT_NE(dynamic_cast<VaultInterface*>(pda->Get_Page_Window(PDAInterface::PAGE_VAULT)), nullptr);
  pda->Release_Ref();

  // The PDA's chair is the session's bridge's: without a scene it is at once where a page sends it.
  Client->Bridge = Client->Get_Areas().Hud->Create_Bridge(Client.get());
  BridgeInterface* bridge = As_Bridge(Client->Bridge);
  ASSERT_NE(bridge, nullptr);
  pda = new PDAInterface(Client.get());
  pda->Load();
  ASSERT_TRUE(pda->Open_Page(PDAInterface::PAGE_CARGO));
  EXPECT_EQ(bridge->Get_Current_State(), BridgeInterface::CHAIR_LEFT);
  EXPECT_EQ(bridge->Get_Target_State(), BridgeInterface::CHAIR_LEFT) << "it does not move";
  EXPECT_EQ(bridge->Get_Camera_Bone(), BridgeInterface::Camera_Bone(BridgeInterface::CHAIR_LEFT));
  pda->Release_Ref();
  // Without a bridge a page is scheduled all the same.
  Client->Bridge->Release_From_Session();
  Client->Bridge = nullptr;
  pda = new PDAInterface(Client.get());
  pda->Load();
  EXPECT_TRUE(pda->Open_Page(PDAInterface::PAGE_CARGO));
  EXPECT_EQ(pda->Peek_Pending_Page(), pda->Get_Page_Window(PDAInterface::PAGE_CARGO));
  pda->Release_Ref();
}

// The PDA's Options button opens the chat panel's main options, or closes the option window that is
// open; opening a PDA page closes it too. A session without a chat panel takes the button all the same.
TEST_F(CockpitWindows, ThePDAsOptionsButtonOpensAndClosesTheChatPanelsOptions) {
  chattest::ProgramChatPanel chat(Client.get());
  ChatPanelInterface* panel = chat.Panel();
  ASSERT_NE(panel, nullptr);
  Client->ChatPanel = chat.Get();
  auto* pda = new PDAInterface(Client.get());
  pda->Load();

  EXPECT_TRUE(pda->Handle_Command(PDAInterface::COMMAND_OPTIONS));
  EXPECT_EQ(panel->Get_Panel_State(), 1);
  panel->Update(0.0f);  // the panel opens the window it was asked for
  ASSERT_NE(panel->Peek_Option_Window(), nullptr) << "the main options";
  EXPECT_TRUE(chat.Get()->Is_Option_Window_Open());
  EXPECT_TRUE(pda->Handle_Command(PDAInterface::COMMAND_OPTIONS));
  EXPECT_FALSE(chat.Get()->Is_Option_Window_Open());
  EXPECT_EQ(panel->Get_Panel_State(), 0) << "closing asks for nothing";

  EXPECT_TRUE(pda->Handle_Command(PDAInterface::COMMAND_OPTIONS));
  panel->Update(0.0f);
  ASSERT_TRUE(chat.Get()->Is_Option_Window_Open());
  EXPECT_TRUE(pda->Handle_Command(PDAInterface::COMMAND_EQUIPMENT));
  EXPECT_FALSE(chat.Get()->Is_Option_Window_Open()) << "a page opened closes the options";
  pda->Close_All_Pages();

  Client->ChatPanel = nullptr;
  EXPECT_TRUE(pda->Handle_Command(PDAInterface::COMMAND_OPTIONS));
  pda->Release_Ref();
}

// The star map window's galaxy map picture is made over the session's client galaxy map, and its
// zoom and frame update reach that picture; without a galaxy map there is no picture.
TEST_F(CockpitWindows, TheStarMapsGalaxyPictureShowsTheSessionsGalaxyMap) {
  const StarmapScreenHooks& hooks = Get_Starmap_Screen_Hooks();
  ASSERT_NE(hooks.Create_Galaxy_Map_PIP, nullptr);
  EXPECT_EQ(hooks.Create_Galaxy_Map_PIP(Client.get(), nullptr), nullptr);
  SessionGalaxyMap* map = Client->Get_Areas().Hud->Create_Galaxy_Map(Client.get());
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
  map->Release_From_Session();
}

// The session's cockpit window (the HUD area's) is the PDA with the inventory pages, laid out and on no
// view until the session attaches it; the view it is attached to shows it, and detached it is on none.
TEST_F(CockpitWindows, TheSessionsCockpitWindowIsThePDAOnTheViewItIsAttachedTo) {
  int task = 0;
  auto view = std::make_unique<MainView>(&task);
  Client->MainView = view.get();
  view->Init();  // its interface scene
  SessionHudArea* hud = Client->Get_Areas().Hud;
  SessionWindow* window = hud->Create_Cockpit_Window(Client.get());
  PDAInterface* pda = As_PDA(window);
  ASSERT_NE(pda, nullptr);
  EXPECT_EQ(pda->Peek_Client(), Client.get());
  EXPECT_EQ(pda->Get_View(), nullptr);
  EXPECT_NE(dynamic_cast<PDACargoInterface*>(pda->Get_Page_Window(PDAInterface::PAGE_CARGO)), nullptr);
  EXPECT_EQ(hud->Create_Cockpit_Window(nullptr), nullptr);
  window->Attach_To_View(view.get());
  EXPECT_EQ(pda->Get_View(), static_cast<ViewClass*>(view.get()));
  EXPECT_TRUE(pda->Is_Active());
  window->Attach_To_View(nullptr);
  EXPECT_EQ(pda->Get_View(), nullptr);
  EXPECT_FALSE(pda->Is_Active());

  // The talk window's trade screen is the vendor window over this PDA; none without a PDA.
  HudSessionLink* link = Session_Hud_Link(Client.get());
  EXPECT_EQ(Get_Talk_Trade_Hooks().Create_Trade_Screen(link), nullptr);
  Client->CockpitWindow = window;
  ASSERT_EQ(Client->Peek_PDA(), window);
  InterfaceClass* trade = Get_Talk_Trade_Hooks().Create_Trade_Screen(link);
  EXPECT_NE(dynamic_cast<VendorTradeInterface*>(trade), nullptr);
  if (trade != nullptr) trade->Release_Ref();
  EXPECT_EQ(Get_Talk_Trade_Hooks().Create_Trade_Screen(nullptr), nullptr);
  Client->CockpitWindow = nullptr;
  window->Release_From_Session();
  Client->MainView = nullptr;
}

// The session's small cockpit object is the target chooser: the main view's cockpit built after it
// shares it, and a cockpit of a session without one has a chooser of its own.
TEST_F(CockpitWindows, TheMainViewsCockpitSharesTheSessionsTargetChooser) {
  SessionHudArea* hud = Client->Get_Areas().Hud;
  EXPECT_EQ(hud->Create_Cockpit_Object(nullptr), nullptr);
  EXPECT_EQ(Session_Target_Finder(Client.get()), nullptr);
  int task = 0;
  {
    MainView lone(&task);
    Client->MainView = &lone;
    lone.Init();
    CockpitInterface* cockpit = Find_Cockpit(Client.get());
    ASSERT_NE(cockpit, nullptr);
    EXPECT_NE(cockpit->Peek_Target_Finder(), nullptr) << "a chooser of its own";
    Client->MainView = nullptr;
  }

  Client->CockpitObject = hud->Create_Cockpit_Object(Client.get());
  const std::shared_ptr<RequestTargetFinder> finder = Session_Target_Finder(Client.get());
  ASSERT_NE(finder, nullptr);
  {
    MainView view(&task);
    Client->MainView = &view;
    view.Init();
    CockpitInterface* cockpit = Find_Cockpit(Client.get());
    ASSERT_NE(cockpit, nullptr);
    EXPECT_EQ(cockpit->Peek_Target_Finder(), finder.get());
    // The session lets go of its object first; the cockpit keeps the chooser it shares.
    Client->CockpitObject->Release_From_Session();
    Client->CockpitObject = nullptr;
    EXPECT_EQ(Session_Target_Finder(Client.get()), nullptr);
    EXPECT_EQ(cockpit->Peek_Target_Finder(), finder.get());
    Client->MainView = nullptr;
  }
}

}  // namespace
