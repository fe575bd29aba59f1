// The radar in the game session entered headless (tests/support/session_run.h): the main view made by
// the program's start-up runs the radar system and the gutter radar every frame over the objects that the
// sector server enters. The gutter gets every object in range but the player's own ship (the star map is
// not built, so it gets nothing); the target and the object under the mouse hold highlights 2 and 1; the
// server's warp index moves along the warp route and one past its end empties it; and the target that
// the server removes is cleared while its data still exists.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/gutter_data.h"
#include "app/Client/hud/gutter_radar.h"
#include "app/Client/hud/radar_data.h"
#include "app/Client/hud/radar_system.h"
#include "app/Client/hud/target_reticle.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/views/mainview.h"
#include "app/Client/views/mainview_windows.h"
#include "app/Packets/pklifecycle.h"
#include "app/Packets/pknavigation.h"
#include "app/input/input.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/device/font3d.h"
#include "tests/support/png_image.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_run.h"
#include "tests/support/session_scripts.h"

namespace radarsession {

constexpr int32_t NEAR_SHIP = 500;
constexpr int32_t OTHER_SHIP = 501;
constexpr int32_t STATION = 300;

sessionpeer::ScriptMessage Send_Warp_Index(int32_t index) {
  return sessionpeer::Send("warp index", WarpIndexPacketClass::TYPE, [=](RawPacketClass& raw) { raw.Write_Long(index); });
}

sessionpeer::ScriptMessage Send_Remove_Object(int32_t game_id) {
  return sessionpeer::Send("remove object", RemovePacketClass::TYPE, [=](RawPacketClass& raw) { raw.Write_Long(game_id); });
}

class RadarSessionRun : public sessiontest::SessionRun {
 protected:
  void Send(const sessionpeer::Script& script, uint32_t ms = 200) {
    sessionpeer::Add_To_Peer(*Sector, script);
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Simulate_Ms(ms);
  }
  // Runs the session's own frames; the main view's frame steps the radar after the target sync.
  void Radar_Frame() { ASSERT_GT(Simulate_Ms(50), 0) << "no frame ran"; }
  // The program's own screen shot of the last frame, checked, kept as a PNG when TESS_PICTURES_DIR names a folder.
  void Keep_Screen(const std::string& name) { Check_Screen(name, Settled_Shot(name, name)); }
  static int32_t Highlight(ClientObjectClass* object) {
    RadarDataClass* rdata = object != nullptr ? DataBinder::Get_Radar_Data(object, false) : nullptr;
    return rdata != nullptr ? rdata->Get_Highlight() : -1;
  }
};

TEST_F(RadarSessionRun, AFrameFeedsTheGutterKeepsHighlightsFollowsTheWarpIndexAndDropsADyingTarget) {
  ASSERT_TRUE(Start_Session(false));
  ASSERT_TRUE(Enter_Game());
  sessionpeer::OpeningOptions o;
  o.WithLogin = false;
  o.WithLogoff = false;
  // In space the player's own object is its ship.
  o.ShipID = o.PlayerID;
  o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(0, 0, 0)));
  o.Objects.push_back(sessionpeer::Sample_Ship(NEAR_SHIP, 0, "Near Kestrel", Vector3(300, 0, 100)));
  o.Objects.push_back(sessionpeer::Sample_Ship(OTHER_SHIP, 0, "Far Kestrel", Vector3(0, 400, 0)));
  o.Objects.push_back(sessionpeer::Sample_Station(STATION));
  sessionpeer::Add_To_Peer(*Sector, sessionpeer::Opening_Script(o));
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(1000);
  Radar_Frame();

  SpaceClientClass* client = Space_Client();
  ASSERT_NE(client, nullptr);
  auto* view = dynamic_cast<MainView*>(client->Peek_Main_View());
  ASSERT_NE(view, nullptr);
  auto* radar = static_cast<RadarSystemClass*>(view->Peek_Windows().Radar);
  auto* gutter = static_cast<GutterRadarClass*>(view->Peek_Windows().GutterRadar);
  ASSERT_NE(radar, nullptr) << "the start-up's main-view entries make the radar";
  ASSERT_NE(gutter, nullptr);
  ClientObjectClass* ship = client->Find_Object(o.ShipID);
  ClientObjectClass* near_ship = client->Find_Object(NEAR_SHIP);
  ClientObjectClass* other_ship = client->Find_Object(OTHER_SHIP);
  ClientObjectClass* station = client->Find_Object(STATION);
  ASSERT_TRUE(ship && near_ship && other_ship && station);

  // What the gutter and the star map get: every object in range but the player's ship; no star map.
  EXPECT_EQ(radar->Get_Shown_Count(), 3);
  for (ClientObjectClass* shown : {near_ship, other_ship, station}) {
    GutterDataClass* gdata = DataBinder::Get<GutterDataClass>(shown, false);
    ASSERT_NE(gdata, nullptr) << shown->Get_Game_ID();
    EXPECT_NE(gdata->Peek_Icon_Scene(), nullptr) << "its icon is on the interface";
  }
  EXPECT_FALSE(DataBinder::Has<GutterDataClass>(ship));
  for (ClientObjectClass* object : {ship, near_ship, other_ship, station})
    EXPECT_FALSE(DataBinder::Has_Data(object, DataBinder::KIND_STARMAP));

  // One target (2) and one object under the mouse (1); targeting the mouse-over object leaves none at 1.
  radar->Set_Mouse_Over(other_ship);
  radar->Set_Target(near_ship);
  EXPECT_EQ(Highlight(near_ship), 2);
  EXPECT_EQ(Highlight(other_ship), 1);
  EXPECT_EQ(Highlight(station), 0);
  radar->Set_Target(other_ship);
  EXPECT_EQ(Highlight(other_ship), 2);
  EXPECT_EQ(Highlight(near_ship), 0);
  EXPECT_EQ(radar->Get_Mouse_Over(), nullptr);
  Radar_Frame();
  EXPECT_EQ(gutter->Peek_Target_Reticle()->Peek_Target(), other_ship) << "the target's reticle follows";
  EXPECT_EQ(Highlight(other_ship), 2);

  // The picture of that frame, with the mouse-over reticle on the station.
  // The frame finds what is under the mouse itself: the mouse goes onto the station's icon (the near
  // ship sits off the line to the station so that their icons do not overlap).
  GutterDataClass* station_data = DataBinder::Get<GutterDataClass>(station, false);
  ASSERT_NE(station_data, nullptr);
  Input_Set_Mouse_Position(station_data->Get_Icon_X(), station_data->Get_Icon_Y());
  Radar_Frame();
  EXPECT_EQ(radar->Get_Mouse_Over(), station);
  EXPECT_EQ(gutter->Peek_Mouse_Reticle()->Peek_Target(), station);
  Simulate_Ms(100);
  Keep_Screen("radar_session");
  // What the picture shows: the target's name on the border, the station's name under the mouse and
  // its distance (2000 units) under that; the object merely in range has no label.
  FontSys* distance = gutter->Peek_Mouse_Reticle()->Peek_Distance_Text();
  ASSERT_NE(distance, nullptr);
  EXPECT_STREQ(distance->Get_Text(), "2.00k");
  EXPECT_NE(distance->Peek_Scene(), nullptr);
  GutterDataClass* target_data = DataBinder::Get<GutterDataClass>(other_ship, false);
  ASSERT_NE(target_data->Peek_Name_Label(), nullptr);
  EXPECT_STREQ(target_data->Peek_Name_Label()->Get_Text(), "Far Kestrel (Combat Lvl 12)");
  EXPECT_NE(target_data->Peek_Name_Label()->Peek_Scene(), nullptr) << "the target's label stays on the border";
  // A new level arrives after the label was made: the label takes it, as the target display does.
  Send({sessionscripts::Ship_Update(OTHER_SHIP, [](ShipAuxData& data) {
    data.Name->Set("Far Kestrel");
    data.CombatLevel->Set(14);
  })});
  Radar_Frame();
  EXPECT_STREQ(target_data->Peek_Name_Label()->Get_Text(), "Far Kestrel (Combat Lvl 14)");
  EXPECT_FALSE(target_data->Is_On_Screen());
  EXPECT_NEAR(target_data->Get_Icon_X(), 0.009375f, 1e-5f);
  GutterDataClass* plain = DataBinder::Get<GutterDataClass>(near_ship, false);
  EXPECT_TRUE(plain->Peek_Name_Label() == nullptr || plain->Peek_Name_Label()->Peek_Scene() == nullptr);

  // The server walks the committed warp route; an index past its end empties it.
  ReportCapture reports;
  radar->Get_Warp_Path().Ids() = {STATION, NEAR_SHIP};
  Send({Send_Warp_Index(1)});
  EXPECT_EQ(radar->Get_Warp_Path().Get_Current_ID(), NEAR_SHIP);
  Send({Send_Warp_Index(2)});
  EXPECT_TRUE(radar->Get_Warp_Path().Ids().empty());
  EXPECT_FALSE(reports.Contains("!radar")) << "the view's radar took the index";

  // The server removes the target: the radar drops it before the object's data goes.
  ASSERT_NE(DataBinder::Get_Radar_Data(other_ship, false), nullptr);
  Send({Send_Remove_Object(OTHER_SHIP)});
  EXPECT_EQ(client->Find_Object(OTHER_SHIP), nullptr);
  EXPECT_EQ(radar->Get_Target(), nullptr);
  Radar_Frame();
  EXPECT_EQ(gutter->Peek_Target_Reticle()->Peek_Target(), nullptr) << "the next frame's reticle has none";
  EXPECT_EQ(radar->Get_Shown_Count(), 2);
}

}  // namespace radarsession

namespace radarsession {

// Ships ahead at the distances the radar shows them, from 200 to 1370 units, are drawn lit: each covers
// pixels of the hull's lit blue-grey where the camera projects it, and the player's own ship before
// the chase camera is lit too.
TEST_F(RadarSessionRun, ShipsAheadAreLitAndCoverPixelsAtTheDistancesTheRadarShows) {
  ASSERT_TRUE(Start_Session(false));
  ASSERT_TRUE(Enter_Game());
  sessionpeer::OpeningOptions o;
  o.WithLogin = false;
  o.WithLogoff = false;
  o.ShipID = o.PlayerID;
  o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(0, 0, 0)));
  // Ahead along the player's nose (+X), spread to both sides and up and down so that none hides
  // another.
  const float distances[] = {200, 350, 500, 650, 800, 950, 1100, 1250, 1370};
  std::vector<int32_t> ids;
  for (size_t i = 0; i < std::size(distances); ++i) {
    const float d = distances[i];
    const float side = (i % 2 == 0 ? 1.0f : -1.0f) * d * 0.3f, up = (i % 3 == 0 ? 0.12f : -0.12f) * d;
    ids.push_back(int32_t(600 + i));
    o.Objects.push_back(sessionpeer::Sample_Ship(ids.back(), 0, "Kestrel", Vector3(d, side, up)));
  }
  sessionpeer::Add_To_Peer(*Sector, sessionpeer::Opening_Script(o));
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(1000);
  SpaceClientClass* client = Space_Client();
  ASSERT_NE(client, nullptr);
  auto* view = dynamic_cast<MainView*>(client->Peek_Main_View());
  ASSERT_NE(view, nullptr);
  const png::Image shot = Screen_Shot("ships_ahead");
  ASSERT_GT(shot.Width, 0);
  auto lit_hull = [](const uint8_t* p) {
    return p[0] > 70 && p[2] >= p[0] && p[2] > 90 && p[2] < 235 && std::abs(int(p[0]) - int(p[1])) < 30;
  };
  auto count_around = [&](int cx, int cy, int r) {
    int n = 0;
    for (int y = std::max(0, cy - r); y <= std::min(shot.Height - 1, cy + r); ++y)
      for (int x = std::max(0, cx - r); x <= std::min(shot.Width - 1, cx + r); ++x) n += lit_hull(shot.At(x, y)) ? 1 : 0;
    return n;
  };
  CameraClass* camera = view->Get_Camera();
  ASSERT_NE(camera, nullptr);
  auto pixel_of = [&](const Vector3& world, int& x, int& y) {
    Vector3 ndc;
    if (camera->Project(ndc, world) != CameraClass::INSIDE_FRUSTUM) return false;
    Vector2 view_min, view_max;
    camera->Get_Viewport(view_min, view_max);
    x = int((view_min.x + (ndc.x + 1.0f) * 0.5f * (view_max.x - view_min.x)) * float(shot.Width));
    y = int((view_min.y + (1.0f - ndc.y) * 0.5f * (view_max.y - view_min.y)) * float(shot.Height));
    return true;
  };
  auto* radar = static_cast<RadarSystemClass*>(view->Peek_Windows().Radar);
  ASSERT_NE(radar, nullptr);
  EXPECT_EQ(radar->Get_Shown_Count(), int(ids.size())) << "the radar shows every ship";
  for (size_t i = 0; i < ids.size(); ++i) {
    ClientObjectClass* ship = client->Find_Object(ids[i]);
    ASSERT_NE(ship, nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(pixel_of(ship->Get_Position(), x, y)) << "ship at " << distances[i] << " in front of the camera";
    // Clear of the player's own ship in the middle of the screen, whose hull would count too.
    ASSERT_TRUE(std::abs(x - shot.Width / 2) > shot.Width / 10 || std::abs(y - shot.Height / 2) > shot.Height / 12)
        << "the ship at " << distances[i] << " lies behind the player's ship, at " << x << "," << y;
    EXPECT_GE(count_around(x, y, 6), 6) << "the ship at " << distances[i] << " units, around " << x << "," << y;
  }
  // The player's own ship, between the camera and the reticle: the chase camera looks down onto it from
  // behind, so its hull reaches from its middle down to its stern, which the camera's light meets.
  int x = 0, y = 0;
  ASSERT_TRUE(pixel_of(client->Find_Object(o.ShipID)->Get_Position(), x, y));
  EXPECT_GT(count_around(x, y, 100), 3000) << "the player's ship is lit";

  // The statistics display (mode 1) writes its lines down the screen's left, the budget line last in
  // red above the chat window, in the session's debug font.
  ASSERT_NE(client->Peek_Debug_Font(), nullptr);
  ASSERT_NE(client->Peek_Debug_Font()->Peek_Texture(), nullptr) << "the debug font \"font_med10.tga\" loaded";
  ASSERT_TRUE(client->Handle_Command("/fps"));
  Simulate_Ms(100);  // frames drawn in the statistics mode (the shot settles the font's texture)
  const png::Image statistics = Screen_Shot("statistics");
  ASSERT_TRUE(client->Handle_Command("/fps"));
  int red = 0;
  for (int py = statistics.Height / 4; py < statistics.Height * 2 / 3; ++py)
    for (int px = 0; px < statistics.Width / 2; ++px) {
      const uint8_t* p = statistics.At(px, py);
      red += p[0] > 150 && p[1] < 80 && p[2] < 80 ? 1 : 0;
    }
  EXPECT_GT(red, 40) << "the budget line's letters";
}

}  // namespace radarsession
