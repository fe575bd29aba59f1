// The star map in the game session entered headless (tests/support/session_run.h): a PDA made for the
// session's client on its main view opens the star map screen once the (absent) bridge lets it; from
// then on the main view's radar step feeds the map's picture every frame with the objects the sector
// server entered. The player's ship and the nav points get their icons in the map's scene, the visited
// station its own icon and the unvisited buoy "m_unknown"; the label of each named object follows its
// icon, and the program's screen shot shows each label's letters beside its icon; closing the page stops
// the feeding. The program's screen shot of the screen is kept.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/pdaint.h"
#include "app/Client/hud/radar_label.h"
#include "app/Client/hud/radar_system.h"
#include "app/Client/hud/starmap_data.h"
#include "app/Client/hud/starmap_pip.h"
#include "app/Client/hud/ui_starmap.h"
#include "app/Client/views/camctrl_cinematic.h"
#include "app/Client/views/mainview.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pknavigation.h"
#include "app/shared/auxdata/object_trees.h"
#include "engine/core/qf3d.h"
#include "app/Client/interface/font_sys.h"
#include "tests/support/png_image.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_run.h"
#include "tests/support/starmap_labels.h"
#include "tests/support/text_ink.h"
#include "sample_gen/sample_content.h"

namespace starmapsession {

constexpr int32_t STATION = 300;
constexpr int32_t BUOY = 301;
constexpr int32_t OTHER_SHIP = 500;
constexpr int32_t BEACON = 501;  // a player whose rescue beacon is on

sessionpeer::ScriptMessage Send_Navigation(int32_t id, bool visited) {
  return sessionpeer::Send("navigation", NavigationPacketClass::TYPE, [=](RawPacketClass& raw) {
    raw.Write_Long(id);
    raw.Write_Float(1000.0f);
    raw.Write_Byte(visited ? 1 : 0);
    raw.Write_Long(1);
    raw.Write_Byte(0);
  });
}

class StarmapSessionRun : public sessiontest::SessionRun {};

TEST_F(StarmapSessionRun, TheOpenStarMapIsFedByTheMainViewsRadar) {
  ASSERT_TRUE(Start_Session(false));
  ASSERT_TRUE(Enter_Game());
  sessionpeer::OpeningOptions o;
  o.WithLogin = false;
  o.WithLogoff = false;
  o.ShipID = o.PlayerID;
  o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(0, 0, 0)));
  o.Objects.push_back(sessionpeer::Sample_Ship(OTHER_SHIP, 1, "Far Kestrel", Vector3(600, 300, 0)));
  sessionpeer::SessionObject beacon_ship = sessionpeer::Sample_Ship(BEACON, 1, "Vex Beacon", Vector3(900, -450, 0));
  beacon_ship.Fill = [fill = beacon_ship.Fill](AuxRecordNode& tree) {
    fill(tree);
    if (auto* data = dynamic_cast<ShipAuxData*>(&tree)) data->IsRescueBeaconActive->Set(true);
  };
  o.Objects.push_back(beacon_ship);
  o.Objects.push_back(sessionpeer::Sample_Station(STATION, "Outpost Dawn", Vector3(2000, 0, 0)));
  o.Objects.push_back(sessionpeer::Sample_Station(BUOY, "Quiet Buoy", Vector3(-1500, -800, 0)));
  sessionpeer::Add_To_Peer(*Sector, sessionpeer::Opening_Script(o));
  sessionpeer::Add_To_Peer(*Sector, {Send_Navigation(STATION, true), Send_Navigation(BUOY, false),
                                     sessionpeer::Player_Record_Update("sector name", [](PlayerRecordClass& record) { record.SectorName->Set("Dawn Reach"); })});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(1000);

  SpaceClientClass* client = Space_Client();
  ASSERT_NE(client, nullptr);
  auto* view = dynamic_cast<MainView*>(client->Peek_Main_View());
  ASSERT_NE(view, nullptr);
  ClientObjectClass* ship = client->Find_Object(o.ShipID);
  ClientObjectClass* other = client->Find_Object(OTHER_SHIP);
  ClientObjectClass* station = client->Find_Object(STATION);
  ClientObjectClass* buoy = client->Find_Object(BUOY);
  ASSERT_TRUE(ship && other && station && buoy);
  ASSERT_NE(DataBinder::Get_Navigation_Data(station, false), nullptr) << "the server's navigation message arrived";
  EXPECT_FALSE(DataBinder::Has_Data(ship, DataBinder::KIND_STARMAP)) << "no map shown yet";

  EXPECT_NE(client->Peek_PDA(), nullptr) << "the session makes its own PDA at its start";
  PDAInterface* pda = new PDAInterface(client);
  ASSERT_TRUE(pda->Load()) << "the sample set holds the PDA";
  pda->Set_View(view, true);
  ASSERT_TRUE(pda->Handle_Command(PDAInterface::COMMAND_MAP));
  ASSERT_GT(Simulate_Ms(100), 0);
  StarmapInterface* screen = pda->Peek_Starmap();
  ASSERT_TRUE(pda->Is_Page_Open(PDAInterface::PAGE_STARMAP)) << "no bridge: the page opens at the next update";
  StarmapPIPClass* map = screen->Get_Starmap_PIP(true);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(StarmapInterface::Find_Shown_Starmap_PIP(client), map);
  Simulate_Ms(600);

  for (ClientObjectClass* shown : {ship, other, station, buoy}) {
    StarmapDataClass* sdata = DataBinder::Get_Starmap_Data(shown, false);
    ASSERT_NE(sdata, nullptr) << shown->Get_Game_ID();
    EXPECT_EQ(sdata->Peek_Icon_Scene(), map->Peek_Scene()) << shown->Get_Game_ID();
  }
  EXPECT_STREQ(DataBinder::Get_Starmap_Data(station, false)->Get_Icon_Name(), "m_sbase");
  EXPECT_STREQ(DataBinder::Get_Starmap_Data(buoy, false)->Get_Icon_Name(), StarmapDataClass::UNKNOWN_ICON);
  EXPECT_STREQ(DataBinder::Get_Starmap_Data(ship, false)->Get_Icon_Name(), "m_pc");
  // The map spans every nav point and the ship, and is centred on the ship.
  EXPECT_TRUE(map->Are_Extents_Valid());
  EXPECT_LE(map->Get_Min_X(), -1500.0f);
  EXPECT_GE(map->Get_Max_X(), 2000.0f);
  EXPECT_EQ(map->Get_Locked_ID(), o.ShipID);
  EXPECT_NEAR(DataBinder::Get_Starmap_Data(ship, false)->Get_Icon_X(), 0.5f, 0.02f);
  // Whole, the map shows as much as its extents span, about the ship: the station, farther right of the
  // ship than the buoy is left of it, lies beyond the map's right edge, to be reached by a drag.
  EXPECT_GT(DataBinder::Get_Starmap_Data(station, false)->Get_Icon_X(), 1.0f);
  // Label mode 3: every named object with star-map data has a label that follows its icon: the players'
  // ships by their owners' names, the nav points by theirs; each of its own kind.
  EXPECT_EQ(map->Get_Label_Mode(), 3);
  const std::map<int32_t, std::pair<std::string, int>> names = {
      {o.ShipID, {"Dawn Runner", RadarLabelClass::KIND_PLAYER}},
      {OTHER_SHIP, {"Far Kestrel", RadarLabelClass::KIND_PLAYER}},
      {BEACON, {"Vex Beacon", RadarLabelClass::KIND_JUMPSTART}},
      {STATION, {"Outpost Dawn", RadarLabelClass::KIND_OBJECT}},
      {BUOY, {"Quiet Buoy", RadarLabelClass::KIND_OBJECT}}};
  std::map<int32_t, std::pair<std::string, int>> labelled;
  for (const auto& label : map->Get_Labels()) labelled[label->Get_Tracked_ID()] = {label->Peek_Text()->Get_Text(), label->Get_Kind()};
  EXPECT_EQ(labelled, names);
  // The rescue beacon's label blinks (its letters fade in over and over, twice a second): the picture is
  // judged in a frame that draws it near full strength.
  png::Image shot = Screen_Shot("starmap_session");
  const auto beacon_strength = [&] {
    for (const auto& label : map->Get_Labels())
      if (label->Get_Tracked_ID() == BEACON)
        if (const probe::DrawnText* drawn = textink::Drawn_Of(Screens.Frame_On_Screen(), label->Peek_Text())) return drawn->Alpha;
    return 0.0f;
  };
  for (int frame = 0; frame < 60 && beacon_strength() < 0.9f; ++frame) {
    Simulate_Ms(Driver.StepMs);
    shot = Screen_Shot("starmap_session");
  }
  ASSERT_GE(beacon_strength(), 0.9f) << "the beacon's label drawn near full strength";
  // What the picture shows (800 x 600; the map's rectangle from its layout, 150..650 across, 118..370
  // down): the ship's icon at the map's centre in the player's cyan, the unvisited buoy's ring lower
  // left with its name beside it, the map's dark blue elsewhere.
  ASSERT_EQ(shot.Width, 800);
  ASSERT_EQ(shot.Height, 600);
  const float map_left = (STARMAP_LEFT + 320.0f) * 1.25f, map_top = (240.0f - STARMAP_TOP) * 1.25f;
  const float map_width = (STARMAP_RIGHT - STARMAP_LEFT) * 1.25f, map_height = (STARMAP_TOP - STARMAP_BOTTOM) * 1.25f;
  const uint8_t* centre = shot.At(int(map_left + map_width / 2), int(map_top + map_height / 2));
  EXPECT_LT(centre[0], 80);
  EXPECT_GT(centre[1], 120);
  EXPECT_GT(centre[2], 120);
  StarmapDataClass* bdata = DataBinder::Get_Starmap_Data(buoy, false);
  const int bx = int(map_left + map_width * bdata->Get_Icon_X()), by = int(map_top + map_height * bdata->Get_Icon_Y());
  int ring = 0;
  for (int dy = -6; dy <= 6; ++dy)
    for (int dx = -6; dx <= 6; ++dx) ring = std::max(ring, int(shot.At(bx + dx, by + dy)[0]));
  EXPECT_GT(ring, 120) << "the buoy's ring near " << bx << "," << by;
  // Each label on the drawn map shows its name beside its icon, of each kind the label mode makes here:
  // the players' ships, the beacon's and the buoy's (the station lies beyond the map's right edge, since
  // the map is centred on the player's ship).
  EXPECT_EQ(starmaplabels::Expect_Labels_Beside_Icons(shot, Screens.Frame_On_Screen(), *map, "starmap_session", client),
            (std::set<int>{RadarLabelClass::KIND_PLAYER, RadarLabelClass::KIND_OBJECT, RadarLabelClass::KIND_JUMPSTART}));
  const uint8_t* empty = shot.At(560, 330);
  EXPECT_LT(int(empty[0]) + empty[1], 20);
  EXPECT_GT(empty[2], 30);
  // The sector's name on its strip in the toolbar, in white letters (the strip spans x -39..171 and
  // y 154..172 in layout units: pixels 351..613 and 85..108).
  ASSERT_NE(screen->Peek_Sector_Text(), nullptr);
  EXPECT_STREQ(screen->Peek_Sector_Text()->Get_Text(), "Dawn Reach");
  int sector_ink = 0;
  for (int y = 87; y < 106; ++y)
    for (int x = 353; x < 611; ++x) sector_ink += shot.At(x, y)[0] > 180 && shot.At(x, y)[1] > 180 && shot.At(x, y)[2] > 180;
  EXPECT_GT(sector_ink, 40) << "the sector's name";
  // The toolbar's seven buttons in the row above the map, each showing its light symbol on its dark blue
  // face: the six from the map's left edge in steps of 26 units, the close button at its right end.
  const float row = (240.0f - (STARMAP_TOP + 17.5f)) * 1.25f;
  for (const float x : {STARMAP_LEFT + 13, STARMAP_LEFT + 39, STARMAP_LEFT + 65, STARMAP_LEFT + 91, STARMAP_LEFT + 117, STARMAP_LEFT + 143,
                        STARMAP_RIGHT - 13}) {
    const int cx = int((x + 320.0f) * 1.25f);
    int symbol = 0;
    for (int y = int(row) - 11; y <= int(row) + 11; ++y)
      for (int px = cx - 11; px <= cx + 11; ++px) symbol += shot.At(px, y)[0] > 170 && shot.At(px, y)[1] > 180 && shot.At(px, y)[2] > 220;
    EXPECT_GT(symbol, 12) << "the symbol of the toolbar's button at x " << x;
  }
  // The destination's text shows whole, centred on its strip at the window's bottom (the strip, which
  // clips it, spans about y 375 to 393): the letters' upper and lower halves, nothing under the strip.
  ASSERT_NE(screen->Peek_Destination_Text(), nullptr);
  screen->Peek_Destination_Text()->Change_Text("Dest: Far Kestrel", 1);
  Simulate_Ms(100);
  const png::Image dest = Screen_Shot("starmap_destination");
  const auto white_in = [&dest](int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 340; x < 425; ++x) n += dest.At(x, y)[0] > 180 && dest.At(x, y)[1] > 180 && dest.At(x, y)[2] > 180;
    return n;
  };
  EXPECT_GT(white_in(375, 384), 30) << "the letters' upper half";
  EXPECT_GT(white_in(384, 393), 30) << "the letters' lower half";
  EXPECT_EQ(white_in(393, 397), 0) << "nothing under the strip";

  // A click on the map targets through the cockpit's requester: the server is asked for the object.
  const RadarConsumerHooks& radar_hooks = Get_Radar_Consumer_Hooks();
  ASSERT_NE(radar_hooks.Choose_Target, nullptr);
  const int32_t player = client->Get_Player_ID();
  Sector->Expect_Passing_Others(RequestTargetPacketClass::TYPE, [player](PacketClass& packet) {
    auto* request = dynamic_cast<TargetRequestPacketClass*>(&packet);
    return request != nullptr && request->GameID == player && request->TargetID == STATION;
  });
  EXPECT_TRUE(radar_hooks.Choose_Target(client, station));
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();

  // The warp camera follows the main view's radar's warp route: its current entry, and whether it is
  // the last one.
  const CinematicCameraHooks& camera_hooks = Get_Cinematic_Camera_Hooks();
  ASSERT_NE(camera_hooks.Get_Route_Waypoint, nullptr);
  RadarSystemClass* radar = RadarSystemClass::Find_For_Client(client);
  ASSERT_NE(radar, nullptr);
  bool last = true;
  EXPECT_EQ(camera_hooks.Get_Route_Waypoint(client, &last), -1) << "no warp route yet";
  EXPECT_FALSE(last);
  radar->Get_Warp_Path().Ids() = {BUOY, STATION};
  ASSERT_TRUE(radar->Set_Warp_Index(0));
  EXPECT_EQ(camera_hooks.Get_Route_Waypoint(client, &last), BUOY);
  EXPECT_FALSE(last);
  ASSERT_TRUE(radar->Set_Warp_Index(1));
  EXPECT_EQ(camera_hooks.Get_Route_Waypoint(client, &last), STATION);
  EXPECT_TRUE(last);
  radar->Get_Warp_Path().Clear();

  // The page closes: the map is no longer fed (its icons leave with the picture's scene unchanged).
  ASSERT_TRUE(pda->Handle_Command(PDAInterface::COMMAND_MAP));
  EXPECT_FALSE(pda->Is_Page_Open(PDAInterface::PAGE_STARMAP));
  EXPECT_EQ(StarmapInterface::Find_Shown_Starmap_PIP(client), nullptr);
  pda->Set_View(nullptr, false);
  pda->Release_Ref();
  Simulate_Ms(100);
}

}  // namespace starmapsession
