// The PDA, its star map screen and the connection window on the headless OpenGL device: pages opened
// after the chair turns, the screen's frame options, wheel and held zoom keys, sector and destination
// texts, the connection figures, and the pictures of the star map screen and the connection window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "app/Client/hud/bridge_int.h"
#include "app/Client/hud/nav_list_line_draw.h"
#include "app/Client/hud/navigation_data.h"
#include "app/Client/hud/radar_label.h"
#include "app/Client/hud/session_hud_area.h"
#include "app/Client/hud/starmap_data.h"
#include "app/Client/hud/starmap_pip.h"
#include "app/Client/hud/ui_ping.h"
#include "app/Client/interface/dynamesh_draw.h"
#include "app/Client/interface/dynawin.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/figures/charview.h"
#include "app/Common/connect.h"
#include "app/input/input_event.h"
#include "app/shared/combo_ffactory.h"
#include "app/shared/auxdata/delta_template.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/vertmat.h"
#include "starmap_fixture.h"

namespace {

using starmaptest::HookLog;
using starmaptest::PLAYER_ID;

class PDAPages : public starmaptest::StarmapTest {
 protected:
  void SetUp() override {
    StarmapTest::SetUp();
    Write_Icons();
    Write_Window_Models();
    Add(1, PLAYER_ID, {0, 0, 0});
    PDA = new PDAInterface(Client.get());
    PDA->Load();
    PDA->Set_View(&View, false);
    HookLog::Clear();
  }
  void TearDown() override {
    PDA->Release_Ref();
    Client->Bridge = nullptr;
    if (Bridge != nullptr) Bridge->Release_From_Session();
    if (BridgeScene != nullptr) BridgeScene->Release_Ref();
    Client->StarbaseView = nullptr;
    Client->CurrentView = nullptr;
    Starbase.reset();
    StarmapTest::TearDown();
  }
  // The session in the program's starbase view, or in space.
  void Enter_Starbase(bool in) {
    if (!Starbase) Starbase.reset(Client->Get_Areas().Views->Create_Starbase_View(nullptr, 31));
    Client->StarbaseView = in ? Starbase.get() : nullptr;
    Client->CurrentView = in ? Starbase.get() : nullptr;
  }
  // The session's bridge (the HUD's), shown on its model: the chair turns with the model's animations.
  BridgeInterface* Show_Bridge() {
    Write_Model("t_i_bridge", {"cam_main", "cam_left", "cam_right", "cam_front", "main_chair"});
    Load_Model("t_i_bridge");
    Bridge = Client->Get_Areas().Hud->Create_Bridge(Client.get());
    BridgeInterface* bridge = As_Bridge(Bridge);
    bridge->Set_Pilot(0, 1);
    BridgeScene = new SceneClass;
    bridge->Set_Scene(BridgeScene);
    Client->Bridge = Bridge;
    return bridge;
  }
  // The chair's turn animation has ended.
  static void Finish_Turn(BridgeInterface* bridge) {
    bridge->On_Mesh_Event(bridge->Get_Mesh(), UIMeshNotification{nullptr, UIMeshAnimClass::CODE_FINISHED, -1});
  }
  PDAInterface* PDA = nullptr;
  std::unique_ptr<SessionStarbaseView> Starbase;
  SessionBridge* Bridge = nullptr;
  SceneClass* BridgeScene = nullptr;
};

TEST_F(PDAPages, APageOpensOnceTheChairHasTurned) {
  BridgeInterface* bridge = Show_Bridge();
  ASSERT_EQ(bridge->Get_Current_State(), BridgeInterface::CHAIR_MAIN);
  ReportCapture reports;  // the test model has no turn animations
  ASSERT_TRUE(PDA->Open_Page(PDAInterface::PAGE_STARMAP));
  EXPECT_EQ(HookLog::Triggers(), std::vector<int32_t>{19});
  EXPECT_EQ(bridge->Get_Target_State(), 3);
  EXPECT_FALSE(PDA->Is_Page_Open(PDAInterface::PAGE_STARMAP));
  // While the chair turns, the page waits, and no other page can be scheduled.
  PDA->Think();
  EXPECT_FALSE(PDA->Is_Page_Open(PDAInterface::PAGE_STARMAP));
  EXPECT_FALSE(PDA->Open_Page(PDAInterface::PAGE_CHARACTER));
  Finish_Turn(bridge);
  PDA->Think();
  EXPECT_TRUE(PDA->Is_Page_Open(PDAInterface::PAGE_STARMAP));
  EXPECT_EQ(PDA->Peek_Pending_Page(), nullptr);
  // Opening it again: already open, nothing scheduled.
  EXPECT_FALSE(PDA->Open_Page(PDAInterface::PAGE_STARMAP));

  // Page 0 closes page 4 (its trigger 20, the chair left to page 0's turn).
  HookLog::Clear();
  ASSERT_TRUE(PDA->Open_Page(PDAInterface::PAGE_CARGO));
  EXPECT_EQ(HookLog::Triggers(), (std::vector<int32_t>{20, 0}));
  EXPECT_EQ(bridge->Get_Target_State(), 1);
  Finish_Turn(bridge);
  PDA->Think();
  EXPECT_FALSE(PDA->Is_Page_Open(PDAInterface::PAGE_STARMAP));
  EXPECT_TRUE(PDA->Is_Page_Open(PDAInterface::PAGE_CARGO));
  // Page 1 keeps page 0 open and leaves the chair where it is.
  HookLog::Clear();
  ASSERT_TRUE(PDA->Open_Page(PDAInterface::PAGE_EQUIPMENT));
  PDA->Think();
  EXPECT_TRUE(PDA->Is_Page_Open(PDAInterface::PAGE_CARGO));
  EXPECT_TRUE(PDA->Is_Page_Open(PDAInterface::PAGE_EQUIPMENT));
  EXPECT_EQ(bridge->Get_Target_State(), 1);
  EXPECT_EQ(bridge->Get_Current_State(), 1);
  // Closing page 0 closes 1 too and brings the chair back.
  HookLog::Clear();
  EXPECT_TRUE(PDA->Close_Page(PDAInterface::PAGE_CARGO, true));
  EXPECT_EQ(HookLog::Triggers(), (std::vector<int32_t>{1, 16}));
  EXPECT_EQ(bridge->Get_Target_State(), BridgeInterface::CHAIR_MAIN);
  EXPECT_FALSE(PDA->Any_Page_Open());
}

// Without a bridge scene the chair is at once where it is sent: the page opens on the next think.
TEST_F(PDAPages, WithTheBridgeNotShownThePageOpensAtOnce) {
  BridgeInterface* bridge = Show_Bridge();
  bridge->Set_Scene(nullptr);
  ASSERT_TRUE(PDA->Open_Page(PDAInterface::PAGE_STARMAP));
  EXPECT_EQ(bridge->Get_Current_State(), 3);
  PDA->Think();
  EXPECT_TRUE(PDA->Is_Page_Open(PDAInterface::PAGE_STARMAP));
}

TEST_F(PDAPages, EquipmentOpensCargoFirstAndVaultNeedsAStarbase) {
  EXPECT_TRUE(PDA->Handle_Command(PDAInterface::COMMAND_EQUIPMENT));
  EXPECT_EQ(PDA->Peek_Opened_Cargo_Interface(), PDA->Get_Page_Window(PDAInterface::PAGE_EQUIPMENT));
  PDA->Think();  // the cargo page, then the equipment page is scheduled
  EXPECT_TRUE(PDA->Is_Page_Open(PDAInterface::PAGE_CARGO));
  EXPECT_FALSE(PDA->Is_Page_Open(PDAInterface::PAGE_EQUIPMENT));
  PDA->Think();
  EXPECT_TRUE(PDA->Is_Page_Open(PDAInterface::PAGE_EQUIPMENT));
  EXPECT_EQ(HookLog::Sounds(), std::vector<std::string>{PDAInterface::OTHER_SOUND});

  HookLog::Clear();
  EXPECT_TRUE(PDA->Handle_Command(PDAInterface::COMMAND_VAULT));
  EXPECT_TRUE(HookLog::Sounds().empty()) << "no vault outside a starbase, and no sound";
  EXPECT_TRUE(HookLog::Triggers().empty());

  Enter_Starbase(true);
  EXPECT_TRUE(PDA->Handle_Command(PDAInterface::COMMAND_MAP));
  EXPECT_TRUE(HookLog::Sounds().empty()) << "the map button does nothing in a starbase";
  EXPECT_FALSE(PDA->Is_Page_Open(PDAInterface::PAGE_STARMAP));
  EXPECT_TRUE(PDA->Handle_Command(PDAInterface::COMMAND_NAV_MAP));
  PDA->Think();
  EXPECT_FALSE(PDA->Is_Page_Open(PDAInterface::PAGE_STARMAP));
  Enter_Starbase(false);

  // The map keys choose the map and toggle the screen.
  HookLog::Clear();
  EXPECT_TRUE(PDA->Handle_Command(PDAInterface::COMMAND_NAV_MAP));
  PDA->Think();
  EXPECT_TRUE(PDA->Is_Page_Open(PDAInterface::PAGE_STARMAP));
  EXPECT_TRUE(PDA->Handle_Command(PDAInterface::COMMAND_NAV_MAP));
  EXPECT_FALSE(PDA->Is_Page_Open(PDAInterface::PAGE_STARMAP));
  EXPECT_TRUE(PDA->Handle_Command(PDAInterface::COMMAND_MAP));
  EXPECT_EQ(HookLog::Sounds().back(), PDAInterface::OPEN_SOUND);
}

TEST_F(PDAPages, PagesOutsideTheRangeAreRefused) {
  ReportCapture reports;
  for (int page : {-1, 5, 1000}) {
    EXPECT_EQ(PDA->Get_Page_Window(page), nullptr);
    EXPECT_FALSE(PDA->Open_Page(page));
    EXPECT_FALSE(PDA->Close_Page(page, true));
  }
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: false"));
  EXPECT_FALSE(PDA->Handle_Command(99));
  int32_t items = -1, slots = -1;
  PDA->Count_Items(3, &items, &slots);
  EXPECT_EQ(items, 0);
  EXPECT_EQ(slots, 0);
  PDA->Count_Items(3, nullptr, &slots);
  EXPECT_TRUE(reports.Has("ERROR: !num_items"));
}

TEST(StarmapFrames, OptionsAreClampedAndSwapped) {
  const struct {
    float Min, Max, WantMin, WantMax;
  } rows[] = {{70, 59, 29, 59}, {50, 40, 40, 50}, {-1, 100, 29, 59}, {10, 20, 10, 20}, {std::nanf(""), 30, 29, 30}};
  for (const auto& r : rows) {
    float lo = r.Min, hi = r.Max;
    StarmapInterface::Clamp_Frames(lo, hi);
    EXPECT_EQ(lo, r.WantMin) << r.Min << " " << r.Max;
    EXPECT_EQ(hi, r.WantMax) << r.Min << " " << r.Max;
  }
}

class StarmapScreen : public PDAPages {
 protected:
  void SetUp() override {
    PDAPages::SetUp();
    Screen = PDA->Peek_Starmap();
    ASSERT_NE(Screen, nullptr);
    ASSERT_TRUE(PDA->Open_Page(PDAInterface::PAGE_STARMAP));
    PDA->Think();
    ASSERT_TRUE(Screen->Is_Active());
    Map = Screen->Get_Starmap_PIP(true);
    ASSERT_NE(Map, nullptr);
  }
  StarmapInterface* Screen = nullptr;
  StarmapPIPClass* Map = nullptr;
};

TEST_F(StarmapScreen, WheelZoomsOneFrameAndHeldKeysUntilReleased) {
  ClientObjectClass* gate = Add(11, 70, {1000, 500, 0}, 20.0f);
  DataBinder::Get_Navigation_Data(gate, true);
  ASSERT_TRUE(Map->Compute_Extents());
  Tick(100);
  Screen->Think();
  const float start = Map->Get_Scale();
  EXPECT_TRUE(Screen->Handle_Wheel(INPUT_CODE_WHEEL_AWAY));
  Tick(100);
  Screen->Think();
  EXPECT_FLOAT_EQ(Map->Get_Scale(), start * 1.2f) << "100 ms: 0.1, scale x (1 + 0.2)";
  Tick(100);
  Screen->Think();
  EXPECT_FLOAT_EQ(Map->Get_Scale(), start * 1.2f) << "the wheel zooms one frame only";
  EXPECT_TRUE(Screen->Handle_Command(StarmapInterface::COMMAND_ZOOM_IN));
  for (int i = 0; i < 3; ++i) {
    Tick(100);
    Screen->Think();
  }
  EXPECT_NEAR(Map->Get_Scale(), start * 1.2f * 1.2f * 1.2f * 1.2f, 1e-4f);
  EXPECT_TRUE(Screen->Handle_Command(StarmapInterface::COMMAND_ZOOM_IN_END));
  const float held = Map->Get_Scale();
  Tick(100);
  Screen->Think();
  EXPECT_FLOAT_EQ(Map->Get_Scale(), held);
  EXPECT_FALSE(Screen->Handle_Wheel('A'));
}

TEST_F(StarmapScreen, SectorChangeResetsTheExtentsOnceAndTheWindowGrows) {
  Client->PlayerData->SectorName->Set("Far Reach");
  Client->PlayerData->Clear_Changed();
  ASSERT_TRUE(Map->Compute_Extents());
  Screen->Think();
  EXPECT_TRUE(Map->Are_Extents_Valid());
  Client->PlayerData->SectorName->Set("Near Reach");
  Tick(16);
  Screen->Think();
  EXPECT_FALSE(Map->Are_Extents_Valid());
  ASSERT_NE(Screen->Peek_Sector_Text(), nullptr);
  EXPECT_STREQ(Screen->Peek_Sector_Text()->Get_Text(), "Near Reach");
  Client->PlayerData->Clear_Changed();
  ASSERT_TRUE(Map->Compute_Extents());
  Screen->Think();
  EXPECT_TRUE(Map->Are_Extents_Valid());
  // The large window grows from the small frame to the large one at a frame each 15 ms.
  EXPECT_TRUE(Screen->Is_Large());
  EXPECT_LT(Screen->Get_Current_Frame(), Screen->Get_Max_Frame());
  for (int i = 0; i < 40; ++i) {
    Tick(30);
    Screen->Think();
  }
  EXPECT_FLOAT_EQ(Screen->Get_Current_Frame(), Screen->Get_Max_Frame());
  HookLog::Clear();
  EXPECT_TRUE(Screen->Handle_Command(StarmapInterface::COMMAND_RESIZE));
  EXPECT_EQ(HookLog::Triggers(), std::vector<int32_t>{22});
  EXPECT_FALSE(Screen->Is_Large());
  EXPECT_FALSE(Screen->Peek_Resize_Up()->Is_Hidden());
  EXPECT_TRUE(Screen->Peek_Resize_Down()->Is_Hidden());
}

TEST_F(StarmapScreen, DestinationTextFollowsTheIdNotTheName) {
  ClientObjectClass* gate = Add(11, 70, {1000, 500, 0}, 20.0f);
  DataBinder::Get_Navigation_Data(gate, true);
  NavListBuilderClass warp(Client.get());
  NavListBuilderClass target(Client.get());
  warp.Ids() = {70};
  warp.Clear();
  warp.Ids() = {70};
  Map->Begin_Frame(nullptr);
  Map->End_Frame(nullptr, target, warp);
  Screen->Think();
  ASSERT_NE(Screen->Peek_Destination_Text(), nullptr);
  EXPECT_EQ(Screen->Get_Last_Destination(), 70);
  const std::string first = Screen->Peek_Destination_Text()->Get_Text();
  EXPECT_EQ(first.rfind("Dest: ", 0), 0u) << first;
  Screen->Peek_Destination_Text()->Change_Text("kept", 0);
  Screen->Think();
  EXPECT_STREQ(Screen->Peek_Destination_Text()->Get_Text(), "kept");
  EXPECT_FALSE(Screen->Update_Destination());
}

TEST_F(StarmapScreen, ExitClosesThePageAndTheGalaxyMapIsRefusedWithoutItsPicture) {
  ReportCapture reports;
  EXPECT_FALSE(Screen->Show_Map(StarmapInterface::MAP_GALAXY));
  EXPECT_TRUE(reports.Has("ERROR: !GalaxyMapPIP"));
  EXPECT_TRUE(Screen->Is_Showing(StarmapInterface::MAP_STAR));
  EXPECT_FALSE(Screen->Show_Map(7));
  EXPECT_TRUE(Screen->Handle_Command(StarmapInterface::COMMAND_EXIT));
  EXPECT_FALSE(PDA->Is_Page_Open(PDAInterface::PAGE_STARMAP));
  EXPECT_EQ(Screen->Get_Starmap_PIP(true), nullptr);
  EXPECT_NE(Screen->Get_Starmap_PIP(false), nullptr);
}

TEST_F(StarmapScreen, PictureOfTheMapWithIconsRouteAndLabels) {
  ClientObjectClass* gate = Add(11, 70, {1000, 500, 0}, 20.0f);
  ClientObjectClass* station = Add(12, 71, {-600, -300, 0}, 30.0f);
  for (ClientObjectClass* o : {gate, station}) DataBinder::Get_Navigation_Data(o, true)->PlayerHasVisited = true;
  RadarSystemClass radar(Client.get());
  NavListBuilderClass& warp = radar.Get_Warp_Path();
  warp.Clear();
  warp.Ids() = {71, 70};
  {
    LocalInterfaceSort sort(&View, true);
    for (int i = 0; i < 3; ++i) {
      Tick(16);
      radar.Update(nullptr, Map, nullptr);
      Screen->Think();
      PDA->Think();
    }
  }
  EXPECT_EQ(Map->Peek_Warp_Path()->Shown_Count(), 2);
  Draw("starmap_screen_glow");
  // The map is centred on the player's ship (cyan, the player's radar colour) in the middle of the
  // frame (120..520 across, 100..400 down); the station's icon (yellow) lower left; the warp route's
  // first line in red between them; the gate lies off the map to the upper right.
  StarmapDataClass* pdata = DataBinder::Get_Starmap_Data(Client->Get_Player_Object(), false);
  StarmapDataClass* sdata = DataBinder::Get_Starmap_Data(station, false);
  StarmapDataClass* gdata = DataBinder::Get_Starmap_Data(gate, false);
  ASSERT_TRUE(pdata && sdata && gdata);
  EXPECT_NEAR(pdata->Get_Icon_X(), 0.5f, 0.01f);
  EXPECT_NEAR(pdata->Get_Icon_Y(), 0.5f, 0.01f);
  EXPECT_GT(gdata->Get_Icon_X(), 1.0f);
  const auto screen = [](StarmapDataClass* d) {
    return std::pair{int(120.0f + 400.0f * d->Get_Icon_X()), int(100.0f + 300.0f * d->Get_Icon_Y())};
  };
  const auto [px, py] = screen(pdata);
  const auto [sx, sy] = screen(sdata);
  const pixels::Rgb player_px = Picture.At(px, py), station_px = Picture.At(sx, sy);
  EXPECT_LT(player_px.r, 60) << px << "," << py;
  EXPECT_GT(player_px.g, 180);
  EXPECT_GT(player_px.b, 180);
  EXPECT_GT(station_px.r, 150) << sx << "," << sy;
  EXPECT_GT(station_px.g, 150);
  EXPECT_LT(station_px.b, 60);
  // Half way along the first line: the reddest pixel of a small neighbourhood is red over the backdrop.
  int red = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const pixels::Rgb p = Picture.At((px + sx) / 2 + dx, (py + sy) / 2 + dy);
      red = std::max(red, p.r - p.g);
    }
  EXPECT_GT(red, 40);
  // The backdrop: dark blue.
  const pixels::Rgb backdrop = Picture.At(450, 350);
  EXPECT_GT(backdrop.b, 30);
  EXPECT_LT(backdrop.r + backdrop.g, 10);
  // Outside the window: nothing.
  pixels::Expect(Picture.At(10, 470), {0, 0, 0}, "outside the window");
  // The label of each icon on the map stays in the frame the map's scene drew, the station's in the
  // lower left as the ship's in the middle: the scene's camera, which looks at the map's world, does not
  // judge the labels, which stand in the picture's layout (the gate's, off the map, is left to its clip).
  std::set<int32_t> labelled;
  for (const auto& label : Map->Get_Labels()) {
    labelled.insert(label->Get_Tracked_ID());
    ASSERT_TRUE(label->Is_Shown()) << label->Get_Tracked_ID();
    if (label->Get_Tracked_ID() == 70) continue;
    EXPECT_TRUE(label->Peek_Text()->Is_Visible_In_Tree())
        << "the label of " << label->Get_Tracked_ID() << " was left out of the frame";
  }
  EXPECT_EQ(labelled, (std::set<int32_t>{PLAYER_ID, 70, 71}));
}

// A connection that answers fixed figures.
class FiguresConnection : public ConnectionClass {
 public:
  bool Get_Link_Statistics(float* sent, float* received, float* f3, float* f4, float* f5, float* f6, int32_t* count) override {
    if (!Answer) return false;
    *sent = Send;
    *received = Receive;
    *f3 = RoundTrip;
    *f4 = 1;
    *f5 = 1;
    *f6 = Loss;
    *count = 0;
    return true;
  }
  static inline bool Answer = true;
  static inline float Send = 300, Receive = 700, RoundTrip = 120, Loss = 0;
};

TEST(PingFigures, ColourByRoundTripAndEfficiencyByLoss) {
  const struct {
    float RoundTrip;
    Vector3 Colour;
  } colours[] = {{0, {0, 1, 0}},   {199.9f, {0, 1, 0}}, {200, {1, 1, 0}},
                 {500, {1, 1, 0}}, {500.1f, {1, 0, 0}}, {1e9f, {1, 0, 0}}};
  for (const auto& c : colours) {
    const Vector3 got = PingInterface::Color_For_Round_Trip(c.RoundTrip);
    EXPECT_EQ(got.x, c.Colour.x) << c.RoundTrip;
    EXPECT_EQ(got.y, c.Colour.y) << c.RoundTrip;
    EXPECT_EQ(got.z, c.Colour.z) << c.RoundTrip;
  }
  const struct {
    float Loss;
    int Efficiency;
  } losses[] = {{0, 100}, {30.9f, 70}, {130, 0}, {std::nanf(""), 100}, {1e20f, 0}};
  for (const auto& l : losses) EXPECT_EQ(PingInterface::Efficiency_For_Loss(l.Loss), l.Efficiency) << l.Loss;
}

class PingWindow : public starmaptest::StarmapTest {
 protected:
  void SetUp() override {
    StarmapTest::SetUp();
    Write_Window_Models();
    FiguresConnection::Answer = true;
    FiguresConnection::Send = 300, FiguresConnection::Receive = 700, FiguresConnection::RoundTrip = 120,
    FiguresConnection::Loss = 0;
    Client->Install_Connection(std::make_unique<FiguresConnection>());
    Ping = new PingInterface(Client.get());
    ASSERT_TRUE(Ping->Load_Layout());
    Ping->Set_View(&View, false);
  }
  void TearDown() override {
    Ping->Release_Ref();
    StarmapTest::TearDown();
  }
  PingInterface* Ping = nullptr;
};

TEST_F(PingWindow, ReadsOnceASecondAndShowsTheDetailRows) {
  FiguresConnection::Loss = 130.0f;
  FiguresConnection::RoundTrip = 600.0f;
  Ping->Activate();
  EXPECT_STREQ(Ping->Peek_Efficiency_Text()->Get_Text(), "0");
  EXPECT_EQ(Ping->Peek_Efficiency_Text()->Get_Alt_Font_Index(), 1);
  EXPECT_EQ(Ping->Get_Button_Color().x, 1.0f);
  EXPECT_EQ(Ping->Get_Button_Color().y, 0.0f);
  Ping->Handle_Command(PingInterface::COMMAND_BUTTON);
  EXPECT_TRUE(Ping->Is_Detail_Shown());
  EXPECT_STREQ(Ping->Peek_Row_Text(0)->Get_Text(), "Latency : 600");
  EXPECT_STREQ(Ping->Peek_Row_Text(1)->Get_Text(), "Data Vol : 1000");
  EXPECT_EQ(Ping->Peek_Row_Text(1)->Get_Alt_Font_Index(), 0) << "exactly 1000 is not above";
  EXPECT_STREQ(Ping->Peek_Row_Text(2)->Get_Text(), "Efficiency : -30");

  // The figures change; the window reads them only after a second of frame time.
  FiguresConnection::Loss = 30.9f;
  FiguresConnection::Send = 301.0f;
  Tick(600);
  Ping->Think();
  EXPECT_STREQ(Ping->Peek_Efficiency_Text()->Get_Text(), "0");
  Tick(600);
  Ping->Think();
  EXPECT_STREQ(Ping->Peek_Efficiency_Text()->Get_Text(), "70");
  EXPECT_EQ(Ping->Peek_Efficiency_Text()->Get_Alt_Font_Index(), 1);
  EXPECT_EQ(Ping->Peek_Row_Text(1)->Get_Alt_Font_Index(), 1);

  // No statistics: the window keeps what it shows.
  FiguresConnection::Answer = false;
  FiguresConnection::Loss = 0.0f;
  Tick(1100);
  Ping->Think();
  EXPECT_STREQ(Ping->Peek_Efficiency_Text()->Get_Text(), "70");
  EXPECT_EQ(Ping->Get_Seconds_Since_Refresh(), 0.0f);
  EXPECT_FALSE(Ping->Handle_Command(PingInterface::COMMAND_BUTTON)) << "the owner sees the click too";
  EXPECT_FALSE(Ping->Is_Detail_Shown());
  Ping->Deactivate();
}

TEST_F(PingWindow, PictureOfTheGreenButton) {
  FiguresConnection::RoundTrip = 120.0f;
  {
    LocalInterfaceSort sort(&View, true);
    Ping->Activate();
  }
  Draw("ping_window_glow");
  // The button "color" (14 units square at (-305, 210)) glows green: pixel (15, 30).
  const pixels::Rgb button = Picture.At(15, 30);
  EXPECT_GT(button.g, 150) << button.r << "," << button.g << "," << button.b;
  EXPECT_LT(button.r, 80);
  EXPECT_LT(button.b, 80);
  Ping->Deactivate();
}

}  // namespace

namespace {

TEST_F(PDAPages, PictureOfThePDAAndItsConnectionWindow) {
  {
    LocalInterfaceSort sort(&View, true);
    PDA->Activate();
  }
  EXPECT_TRUE(PDA->Handle_Command(PDAInterface::COMMAND_TOGGLE_PING));
  ASSERT_TRUE(PDA->Peek_Ping()->Is_Active());
  Draw("pda_glow");
  // The PDA's body (grey, centred at (250, -200)) and its three buttons (light grey) at the lower
  // right; the connection window's panel at the upper left.
  const pixels::Rgb body = Picture.At(550, 425), map_button = Picture.At(530, 440), ship_button = Picture.At(610, 440);
  pixels::Expect(body, {40, 40, 40}, "the PDA's body between its buttons");
  pixels::Expect(map_button, {200, 200, 200}, "MAP_BUT");
  pixels::Expect(ship_button, {200, 200, 200}, "SHIP_BUT");
  pixels::Expect(Picture.At(50, 30), {40, 40, 40}, "the connection window's panel");
  pixels::Expect(Picture.At(320, 240), {0, 0, 0}, "nothing in the middle");
  EXPECT_TRUE(PDA->Handle_Command(PDAInterface::COMMAND_TOGGLE_PING));
  EXPECT_FALSE(PDA->Peek_Ping()->Is_Active());
  PDA->Deactivate();
}

}  // namespace

namespace {

class BareScreen : public starmaptest::StarmapTest {};

TEST_F(BareScreen, AWindowModelWithoutFrameOrBonesShowsNoMap) {
  Write_Icons();
  // The window's model without "frame" and without the corner bones.
  Write_Glow_Model("tsi26a", {Glow_Part("EXIT", 0, 0, 10, 10, {200, 0, 0})});
  Add(1, PLAYER_ID, {0, 0, 0});
  ReportCapture reports;
  PDAInterface* pda = new PDAInterface(Client.get());
  pda->Load();
  EXPECT_TRUE(reports.Has("ERROR: !Viewport"));
  pda->Set_View(&View, false);
  ASSERT_TRUE(pda->Open_Page(PDAInterface::PAGE_STARMAP));
  pda->Think();
  EXPECT_TRUE(pda->Is_Page_Open(PDAInterface::PAGE_STARMAP));
  EXPECT_EQ(pda->Peek_Starmap()->Get_Starmap_PIP(true), nullptr) << "no map without its rectangle";
  EXPECT_EQ(StarmapInterface::Find_Shown_Starmap_PIP(Client.get()), nullptr);
  Tick(16);
  pda->Peek_Starmap()->Think();
  EXPECT_TRUE(pda->Close_Page(PDAInterface::PAGE_STARMAP, true));
  pda->Release_Ref();
}

}  // namespace

namespace {

struct Chosen {
  static ClientObjectClass*& Object() {
    static ClientObjectClass* object = nullptr;
    return object;
  }
};

TEST_F(StarmapScreen, TheObjectUnderTheMouseIsFoundLockedAndTargeted) {
  ClientObjectClass* gate = Add(11, 70, {1000, 500, 0}, 20.0f);
  ClientObjectClass* station = Add(12, 71, {-600, -300, 0}, 30.0f);
  for (ClientObjectClass* o : {gate, station}) DataBinder::Get_Navigation_Data(o, true)->PlayerHasVisited = true;
  RadarSystemClass radar(Client.get());
  radar.Update(nullptr, Map, nullptr);
  StarmapDataClass* sdata = DataBinder::Get_Starmap_Data(station, false);
  ASSERT_NE(sdata, nullptr);
  // The mouse onto the station's icon: its point in the picture as a screen fraction.
  const float sx = (Map->Get_Left() + 320.0f + sdata->Get_Icon_X() * Map->Get_Width()) / 640.0f;
  const float sy = (240.0f - Map->Get_Top() + sdata->Get_Icon_Y() * Map->Get_Height()) / 480.0f;
  ASSERT_TRUE(Map->Peek_Viewport_Gadget()->Hit_Test(sx, sy));
  radar.Update(nullptr, Map, nullptr);
  radar.Update(nullptr, Map, nullptr);
  EXPECT_EQ(radar.Get_Mouse_Over(), station);
  EXPECT_EQ(Map->Peek_Mouse_Object(), station);
  EXPECT_TRUE(Map->Has_Mouse_Object());
  ASSERT_NE(Map->Peek_Mouse_Label()->Peek_Text(), nullptr);
  EXPECT_EQ(Map->Peek_Mouse_Label()->Get_Tracked_ID(), 71);
  EXPECT_TRUE(Map->Lock_On_Mouse_Object());
  EXPECT_EQ(Map->Get_Locked_ID(), 71);

  // Targeting goes to the session's target requester, with its click.
  ReportCapture reports;
  EXPECT_FALSE(Map->Target_Mouse_Object()) << "no requester";
  EXPECT_TRUE(reports.Has("ERROR: !targeting"));
  RadarConsumerHooks hooks = Get_Radar_Consumer_Hooks();
  hooks.Choose_Target = [](SpaceClientClass*, ClientObjectClass* object) {
    Chosen::Object() = object;
    return true;
  };
  Set_Radar_Consumer_Hooks(hooks);
  HookLog::Clear();
  EXPECT_TRUE(Map->Target_Mouse_Object());
  EXPECT_EQ(Chosen::Object(), station);
  EXPECT_EQ(HookLog::Sounds(), std::vector<std::string>{StarmapPIPClass::TARGET_SOUND});
}

}  // namespace

namespace {

// The PDA, the star map screen and the connection window from the sample set's models and texts, in
// the sample fonts, as a player sees them.
class SampleStarmap : public starmaptest::StarmapTest {
 protected:
  void SetUp() override {
    StarmapTest::SetUp();
    const std::string folder = std::string(TESS_SAMPLE_DIR) + "/Data/Mixfiles/";
    if (!std::filesystem::exists(folder + "SESSION.MIX")) GTEST_SKIP() << "no sample set in " << TESS_SAMPLE_DIR;
    Files = std::make_unique<ComboFileFactoryClass>(folder.c_str());
    Previous = TheFileFactory;
    TheFileFactory = Files.get();
    PreviousDisplay = Set_Font_Display_Size_Hook([](int& w, int& h) {
      w = starmaptest::SHOT_WIDTH;
      h = starmaptest::SHOT_HEIGHT;
    });
    Install_Dynamic_Mesh_Draw_Hooks();
    Set_Dynamic_Window_File(nullptr);  // the window styles are read again, from the sample set
    // The fonts read the sample set's font files.
    FontManagerClass::Set_Instance(nullptr);
    Fonts.reset();
    FontIniLoaderClass::Set_Instance(nullptr);
    Loader.reset();
    FontDatabaseClass::Set_Instance(nullptr);
    Database = std::make_unique<FontDatabaseClass>();
    FontDatabaseClass::Set_Instance(Database.get());
    Loader = std::make_unique<FontIniLoaderClass>(*Database);
    FontIniLoaderClass::Set_Instance(Loader.get());
    Fonts = std::make_unique<FontManagerClass>();
    FontManagerClass::Set_Instance(Fonts.get());
    for (const char* model : {"m_npc", "m_pc", "m_cap", "m_planet", "m_item", "m_misile", "m_nebula", "m_gate", "m_sbase", "m_build",
                              "m_dead", "m_mine", "m_resrce", "m_drone", "m_deco", "m_unknown", "tsi26a", "TSI14A", "TSI05C",
                              "dw_frame", "dw_panel", "dw_frame-x64", "dw_frame-y32", "dw_frame-x32", "dw_frame-y16"})
      ASSERT_TRUE(Assets->Load_3D_Assets((std::string(model) + ".q3d").c_str())) << model;
    Add(1, PLAYER_ID, {0, 0, 0});
    PDA = new PDAInterface(Client.get());
    PDA->Load();
    PDA->Set_View(&View, false);
  }
  void TearDown() override {
    if (PDA != nullptr) PDA->Release_Ref();
    if (Files != nullptr) {
      Remove_Dynamic_Mesh_Draw_Hooks();
      Set_Dynamic_Window_File(nullptr);
      Set_Font_Display_Size_Hook(PreviousDisplay);
    }
    StarmapTest::TearDown();
    if (Files != nullptr) TheFileFactory = Previous;
  }
  static bool Near(const pixels::Rgb& c, const pixels::Rgb& want) {
    return std::abs(c.r - want.r) <= 40 && std::abs(c.g - want.g) <= 40 && std::abs(c.b - want.b) <= 40;
  }
  // Pixels of a box in screen pixels (left, top, width, height) within 40 of the colour.
  int Count_Near(int x0, int y0, int w, int h, pixels::Rgb colour) const {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) n += Near(Picture.At(x, y), colour) ? 1 : 0;
    return n;
  }
  // A text is readable letters inside its box: some pixels of its colour, far from all of them.
  void Expect_Letters(const char* what, int x0, int y0, int w, int h, pixels::Rgb colour, int at_least = 15) const {
    const int inside = Count_Near(x0, y0, w, h, colour);
    EXPECT_GE(inside, at_least) << what << ": no letters";
    EXPECT_LT(inside, w * h / 2) << what << ": a solid block";
  }

  std::unique_ptr<ComboFileFactoryClass> Files;
  FileFactoryClass* Previous = nullptr;
  FontDisplaySizeType PreviousDisplay = nullptr;
  PDAInterface* PDA = nullptr;
};

TEST_F(SampleStarmap, PicturesOfTheStarMapScreenThePDAAndTheConnectionWindow) {
  {
    LocalInterfaceSort sort(&View, true);
    PDA->Activate();
  }
  EXPECT_TRUE(PDA->Handle_Command(PDAInterface::COMMAND_TOGGLE_PING));
  ASSERT_TRUE(PDA->Peek_Ping()->Is_Active());
  Draw("pda");
  // The PDA's body at the bottom, right of the middle, with its three blue buttons; the connection window's panel at the
  // upper left with its white button and the efficiency "100" in white letters inside the panel.
  const pixels::Rgb panel{30, 34, 44}, button{90, 140, 220}, white{255, 255, 255};
  pixels::Expect(Picture.At(450, 338), panel, "the PDA's body above its buttons");
  for (int x : {420, 450, 480}) pixels::Expect(Picture.At(x, 350), button, ("a PDA button at " + std::to_string(x)).c_str());
  pixels::Expect(Picture.At(15, 30), white, "the connection button");
  pixels::Expect(Picture.At(34, 22), panel, "the connection panel");
  Expect_Letters("the efficiency", 30, 18, 64, 24, white);
  EXPECT_EQ(Count_Near(95, 10, 40, 40, white), 0) << "nothing of the figure right of the panel";
  EXPECT_EQ(Count_Near(30, 43, 64, 8, white), 0) << "nothing of the figure under the panel";
  pixels::Expect(Picture.At(320, 240), {0, 0, 0}, "nothing in the middle");
  PDA->Peek_Ping()->Handle_Command(PingInterface::COMMAND_BUTTON);
  EXPECT_TRUE(PDA->Peek_Ping()->Is_Detail_Shown());
  Draw("ping_window");
  // The detail window at the upper left: its header, then "Latency", "Data Vol" and "Efficiency" each
  // on a line of its own, one under the other inside the window.
  {
    PingInterface* ping = PDA->Peek_Ping();
    float previous = 1e9f;
    for (int row = 0; row < PingInterface::ROWS; ++row) {
      const float y = ping->Peek_Row_Text(row)->Get_Position().y;
      EXPECT_LE(y, previous - 12.0f) << "row " << row << " lies under the one before";
      previous = y;
    }
    Expect_Letters("the header", 10, 72, 130, 16, white);
    for (int row = 0; row < PingInterface::ROWS; ++row) {
      Expect_Letters(("detail row " + std::to_string(row)).c_str(), 10, 103 + 19 * row, 130, 16, white);
    }
  }

  ASSERT_TRUE(PDA->Open_Page(PDAInterface::PAGE_STARMAP));
  StarmapInterface* screen = PDA->Peek_Starmap();
  ClientObjectClass* station = Add(12, 71, {-600, -300, 0}, 30.0f);
  DataBinder::Get_Navigation_Data(station, true)->PlayerHasVisited = true;
  RadarSystemClass radar(Client.get());
  {
    LocalInterfaceSort sort(&View, true);
    for (int i = 0; i < 3; ++i) {
      Tick(16);
      PDA->Think();
      if (StarmapPIPClass* map = screen->Get_Starmap_PIP(true)) radar.Update(nullptr, map, nullptr);
      screen->Think();
    }
  }
  ASSERT_TRUE(screen->Is_Active());
  Draw("starmap_screen", 6);
  // The map's dark blue backdrop inside its frame (x 120..520, y 94..296 of the 640 x 480 picture), the
  // player's ship (cyan) in its middle with its label in letters at its right, the PDA still at the
  // lower right.
  const pixels::Rgb backdrop = Picture.At(200, 250);
  EXPECT_GT(backdrop.b, 30);
  EXPECT_LT(backdrop.r + backdrop.g, 10);
  StarmapDataClass* pdata = DataBinder::Get_Starmap_Data(Client->Get_Player_Object(), false);
  ASSERT_NE(pdata, nullptr);
  EXPECT_NEAR(pdata->Get_Icon_X(), 0.5f, 0.01f);
  EXPECT_NEAR(pdata->Get_Icon_Y(), 0.5f, 0.01f);
  // The window is still growing to its large size: the map's middle lies a little below the large
  // map's (y 195).
  const pixels::Rgb ship = Picture.At(320, 211);
  EXPECT_GT(ship.g, 180) << ship.r << "," << ship.g << "," << ship.b;
  EXPECT_GT(ship.b, 180);
  EXPECT_LT(ship.r, 80);
  // The ship's label "Unknown" beside it, in letters as large as the window's own texts: the light
  // pixels right of the icon span a word's width and a line's height.
  int label = 0, left = 640, right = -1, top = 480, bottom = -1;
  for (int y = 204; y < 241; ++y)
    for (int x = 318; x < 420; ++x) {
      const pixels::Rgb c = Picture.At(x, y);
      if (!(c.r > 120 && c.g > 120 && c.b > 120)) continue;
      ++label;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  EXPECT_GT(label, 40) << "the ship's label";
  EXPECT_GE(right - left, 40) << "the label's width";
  EXPECT_GE(bottom - top, 8) << "the label's height";
  EXPECT_LT(label, (right - left + 1) * (bottom - top + 1) / 2) << "the ship's label is letters";
  // The screen lies above the chat menu, the target display and the PDA, which stay in sight.
  pixels::Expect(Picture.At(420, 350), button, "the PDA's map button under the star map");

  // The help window of the map: its lines laid out one under the other.
  screen->Handle_Command(StarmapInterface::COMMAND_QUESTION);
  ASSERT_NE(screen->Peek_Help_Text(0, 0), nullptr);
  float previous = 1e9f;
  for (int line = 0; line < 9 && screen->Peek_Help_Text(0, line) != nullptr; ++line) {
    const float y = screen->Peek_Help_Text(0, line)->Get_Position().y;
    EXPECT_LE(y, previous - 8.0f) << "help line " << line << " lies under the one before";
    previous = y;
  }
  Draw("starmap_help");
}

}  // namespace
