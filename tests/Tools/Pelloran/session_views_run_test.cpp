// The main view and the cinematic cameras in the game session entered headless (tests/support/
// session_run.h) on the generated sample sector: the sector's kind switched from space to a planet and
// on to a gas giant by the server; the planet-landing camera over the sample land; the takeoff's
// search for a free way out against a wall that refuses some of its tries; and the land action that
// reaches the sector server once.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Qflib/random.h"
#include "app/Client/figures/env_map_manager.h"
#include "app/Client/views/camctrl_cinematic.h"
#include "app/Client/views/camera_manager.h"
#include "app/Client/views/mainview.h"
#include "app/Client/world/backint.h"
#include "app/Client/world/debrsint.h"
#include "app/Client/world/heightmap.h"
#include "app/Client/world/zltscene.h"
#include "app/Packets/pkjobemote.h"
#include "app/kernel/options.h"
#include "app/Packets/pktime.h"
#include "app/shared/motion/postate.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/math/castresult.h"
#include "engine/math/coltest.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_run.h"

namespace viewsrun {

constexpr int32_t PLAYER = 100;
constexpr int32_t STATION = 300;

class SessionViewsRun : public sessiontest::SessionRun {
 protected:
  // Enters the sample sector of the kind (SECTOR_SPACE, SECTOR_PLANET, SECTOR_GAS_GIANT) with the
  // player's ship at a point and the station; false with a failure when the session did not start.
  bool Open(int32_t kind, const Vector3& ship_at) {
    if (!Start_Session(false) || !Enter_Game()) return false;
    sessionpeer::OpeningOptions o;
    o.WithLogin = false;
    o.WithLogoff = false;
    o.PlayerID = PLAYER;
    o.ShipID = PLAYER;  // the player's own object is its ship, the one the server sends
    o.ClientType = kind;
    o.Backdrop = -1;  // the kind's own backdrop
    o.Objects.push_back(sessionpeer::Sample_Ship(PLAYER, 1, "Dawn Runner", ship_at));
    o.Objects.push_back(sessionpeer::Sample_Station(STATION));
    sessionpeer::Add_To_Peer(*Sector, sessionpeer::Opening_Script(o));
    if (!Sector->Run()) return ADD_FAILURE() << Sector->Transcript_Text(), false;
    Simulate_Ms(500);
    if (Space_Client() == nullptr || !Space_Client()->Is_Started()) return ADD_FAILURE() << "the session did not start", false;
    return true;
  }
  // The server switches the sector's kind: the client type, then the parameters.
  bool Switch_To(int32_t kind) {
    sessionpeer::OpeningOptions o;
    o.ClientType = kind;
    o.Backdrop = -1;
    sessionpeer::Add_To_Peer(*Sector, sessionpeer::Sector_Script(o));
    if (!Sector->Run()) return ADD_FAILURE() << Sector->Transcript_Text(), false;
    Simulate_Ms(300);
    return true;
  }
  void Camera_Message(int32_t message, int32_t game_id) {
    Sector->Send([message, game_id] {
      return sessionpeer::Built<CameraControlPacketClass>([message, game_id](CameraControlPacketClass& m) {
        m.Message = message;
        m.GameID = game_id;
      });
    });
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  }

  MainView* View() const { return dynamic_cast<MainView*>(Space_Client()->Peek_Main_View()); }
  CameraManagerClass* Cameras() const { return dynamic_cast<CameraManagerClass*>(Space_Client()->Peek_Camera_Manager()); }
  int Camera_State() const { return Cameras()->Get_State(); }
  void Request(int request) { Space_Client()->Peek_Camera_Manager()->Add_Request(request); }
  ClientObjectClass* Ship() const { return Space_Client()->Get_Player_Object(); }
  std::string Backdrop_Name() const {
    RenderObjClass* shown = View()->Peek_Background()->Peek_Shown();
    return shown != nullptr ? shown->Get_Name() : "";
  }
  // The messages of the type the client sent that the peer has not read yet.
  std::vector<std::unique_ptr<PacketClass>> Drain(int16_t type) {
    std::vector<std::unique_ptr<PacketClass>> out;
    while (std::unique_ptr<PacketClass> p = Sector->Peek_Connection()->Get_Packet()) {
      std::unique_ptr<RawPacketClass> raw = p->Build_Raw_Packet();
      if (raw != nullptr && raw->Header.Type == type) out.push_back(std::move(p));
    }
    return out;
  }
};

// ---- the sector's kinds ----

// Space, then the planet of the sector (its land in the world scene, its heights kept by the session,
// the debris field off, the planet's sky), then the gas giant (its winds, the land out of the world,
// the debris field back). Each switch is the client type followed by the parameters.
TEST_F(SessionViewsRun, TheServerSwitchesSpacePlanetAndGasGiant) {
  ASSERT_TRUE(Open(SECTOR_SPACE, Vector3(0, 0, 0)));
  SpaceClientClass* client = Space_Client();
  MainView* view = View();
  ASSERT_NE(view, nullptr);
  ReportCapture reports;
  EXPECT_EQ(client->Get_Client_Type(), MainView::MODE_SPACE);
  EXPECT_EQ(client->Peek_Current_View(), view);
  EXPECT_EQ(view->Peek_Land(), nullptr);
  EXPECT_EQ(Backdrop_Name(), "bk_space");
  EXPECT_TRUE(view->Peek_Debris_Interface()->Is_Active());
  EXPECT_FALSE(view->Get_World_Scene()->Get_Fog_Enable()) << "no fog in space";

  ASSERT_TRUE(Switch_To(SECTOR_PLANET));
  EXPECT_EQ(client->Get_Client_Type(), MainView::MODE_PLANET);
  EXPECT_EQ(client->Peek_Current_View(), view);
  LandClass* land = view->Peek_Land();
  ASSERT_NE(land, nullptr) << "the parameters found the session on the planet";
  EXPECT_EQ(land->Peek_Scene(), view->Get_World_Scene());
  EXPECT_EQ(client->Peek_Height_Map(), land->Peek_Height_Map());
  EXPECT_NEAR(land->Peek_Height_Map()->Get_Height(0, 0), 1200.0f, 30.0f) << "the sample hill";
  EXPECT_EQ(Backdrop_Name(), "bk_planet");
  EXPECT_FALSE(view->Peek_Debris_Interface()->Is_Active());
  EXPECT_TRUE(view->Get_World_Scene()->Get_Fog_Enable()) << "planet frames fog the world";

  ASSERT_TRUE(Switch_To(SECTOR_GAS_GIANT));
  EXPECT_EQ(client->Get_Client_Type(), MainView::MODE_GAS_GIANT);
  EXPECT_EQ(client->Peek_Current_View(), view);
  EXPECT_FLOAT_EQ(view->Get_Wind().x, 0.02f * 3600.0f);
  EXPECT_FLOAT_EQ(view->Get_Wind().y, 0.01f * 3600.0f);
  EXPECT_FLOAT_EQ(view->Get_Wind().z, 0.0f);
  EXPECT_EQ(view->Peek_Land()->Peek_Scene(), nullptr) << "the world scene was emptied on leaving the planet";
  EXPECT_EQ(Backdrop_Name(), "bk_gas");
  EXPECT_TRUE(view->Peek_Debris_Interface()->Is_Active());

  ASSERT_TRUE(Switch_To(SECTOR_SPACE));
  EXPECT_EQ(client->Get_Client_Type(), MainView::MODE_SPACE);
  EXPECT_FALSE(view->Get_World_Scene()->Get_Fog_Enable()) << "back in space, the world has no fog";
  for (const std::string& r : reports.Texts())
    if (r.find("mainview") != std::string::npos || r.find("sclient_packets") != std::string::npos) ADD_FAILURE() << r;
}

// The environment maps follow the backdrop at every texture size the player picks: each time the
// player's graphics options are applied (as the options screen applies them) and the server then sends
// the sector's parameters with its backdrop, every base of the sample's maps is composed anew with the
// backdrop's reflection, both read at the texture detail of then, and nothing is reported.
TEST_F(SessionViewsRun, TheEnvironmentMapsFollowTheBackdropAtEveryTextureSize) {
  ASSERT_TRUE(Open(SECTOR_SPACE, Vector3(0, 0, 0)));
  EnvironmentMapManagerClass* maps = Space_Client()->Peek_Env_Map_Manager();
  ASSERT_NE(maps, nullptr);
  ASSERT_GT(maps->Base_Count(), 0) << "the sample's maps";
  OptionsClass* options = OptionsClass::Get_Instance();
  ASSERT_NE(options, nullptr);
  ASSERT_NE(options->Find_Bool("Graphics_Default"), nullptr);
  ASSERT_NE(options->Find_Float("Graphics_Texture_Size"), nullptr);
  options->Find_Bool("Graphics_Default")->Value = false;
  ReportCapture reports;
  // The texture size option, and the detail it gives (the options give no more than 2).
  for (const auto& [size, detail] : std::vector<std::pair<float, int>>{{100, 0}, {50, 1}, {0, 2}, {100, 0}}) {
    SCOPED_TRACE("texture size " + std::to_string(int(size)));
    options->Find_Float("Graphics_Texture_Size")->Value = size;
    View()->Read_Graphics_Options();
    View()->Apply_Graphics_Options();
    ASSERT_EQ(QF3D::Get_Texture_Reduction(), detail);
    ASSERT_TRUE(Switch_To(SECTOR_SPACE));
    EXPECT_EQ(maps->Last_Composed_Count(), maps->Base_Count());
  }
  EXPECT_FALSE(reports.Contains("reflection_desc.Width * 2 != base_desc.Width"));
  QF3D::Set_Texture_Reduction(0);
}

// ---- the cinematic cameras over the sample land ----

// The server's planet-landing message: the ship comes down its curve for four seconds while the
// camera watches from a random point near it, raised to 100 above the ground under it; then the
// chase camera, and the ship back on the server's motion.
TEST_F(SessionViewsRun, PlanetLandingKeepsTheCameraAboveTheSampleLand) {
  // On the hill's flank, a little above the ground: most camera points near it are under the hill.
  ASSERT_TRUE(Open(SECTOR_PLANET, Vector3(2000, 1000, 1150)));
  const HeightMapClass* ground = Space_Client()->Peek_Height_Map();
  ASSERT_NE(ground, nullptr);
  ASSERT_EQ(Camera_State(), CameraManagerClass::STATE_CHASE);
  ClientObjectClass* ship = Ship();
  ASSERT_NE(ship, nullptr);
  const Vector3 s = ship->Get_Position();
  ASSERT_GT(s.z, ground->Get_Height(s.x, s.y));

  // The camera's point, drawn as the controller draws it.
  CameraTwister = TwisterRandomClass(SHARED_TWISTER_SEED);
  TwisterRandomClass draws = CameraTwister;
  Vector3 eye = s;
  eye.x += (static_cast<float>(draws.Get_Float()) - 0.5f) * 500.0f;
  eye.y += (static_cast<float>(draws.Get_Float()) - 0.5f) * 500.0f;
  eye.z += (static_cast<float>(draws.Get_Float()) - 0.5f) * 500.0f;
  const float lowest = ground->Get_Height(eye.x, eye.y) + 100.0f;
  ASSERT_LT(eye.z, lowest) << "the drawn point lies under the hill, so this run shows the raise";

  Camera_Message(1, PLAYER);
  Simulate_Ms(100);
  ASSERT_EQ(Camera_State(), CameraManagerClass::STATE_PLANET_LAND);
  auto* landing = dynamic_cast<PlanetLandCameraControllerClass*>(Cameras()->Peek_Controller(CameraManagerClass::STATE_PLANET_LAND));
  ASSERT_NE(landing, nullptr);
  EXPECT_FLOAT_EQ(landing->Module->Eye.x, eye.x);
  EXPECT_FLOAT_EQ(landing->Module->Eye.y, eye.y);
  EXPECT_FLOAT_EQ(landing->Module->Eye.z, lowest) << "raised to 100 above the ground under the camera";
  EXPECT_GE(landing->Module->Eye.z - ground->Get_Height(landing->Module->Eye.x, landing->Module->Eye.y), 100.0f - 0.01f);
  EXPECT_NE(ground->Get_Height(eye.x, eye.y), ground->Get_Height(s.x, s.y)) << "the ground under the camera, not the ship";
  EXPECT_EQ(ship->Get_Positional_State().Get_Type(), PositionalStateClass::CLIENT_SIDE_CURVE);

  Simulate_Ms(4500);
  EXPECT_EQ(Camera_State(), CameraManagerClass::STATE_CHASE);
  EXPECT_EQ(ship->Get_Positional_State().Get_Type(), PositionalStateClass::SIMPLE) << "the server's motion again";
  EXPECT_NEAR((ship->Get_Position() - s).Length(), 0.0f, 0.5f);
}

// A solid model across the whole sector whose box refuses the first `Refusals` climb-out sweeps of the
// takeoff (the long ones); every other sweep passes.
class RefusingWall : public RenderObjClass {
 public:
  const char* Get_Name() const override { return "wall"; }
  int Class_ID() const override { return CLASSID_MESH; }
  void Render(RenderContextClass&) override {}
  bool Intersect_AABox(AlignedBoxIntersectionTestClass&) override { return true; }
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override {
    box = AlignedBoxClass(Vector3(0, 0, 0), Vector3(1e6f, 1e6f, 1e6f));
  }
  bool Cast_OBBox(OrientedBoxSweepTestClass& test) override {
    if (test.Move.Length() < 1e5f) return false;
    ++ClimbSweeps;
    if (Refusals <= 0) return false;
    --Refusals;
    test.Result->Fraction = 0.25f;
    return true;
  }
  int Refusals = 0;
  int ClimbSweeps = 0;
};

// The takeoff tries up to ten directions 30 to 60 degrees up, each swept from the hover point 5000
// out; it takes the first free one, or climbs straight up when all ten are blocked. A request for the
// chase camera then cuts the sequence short and the ship is back on the server's motion.
TEST_F(SessionViewsRun, TakeoffSearchesTenDirectionsThenClimbsStraightUp) {
  ASSERT_TRUE(Open(SECTOR_PLANET, Vector3(2000, 1000, 1150)));
  ASSERT_EQ(Camera_State(), CameraManagerClass::STATE_CHASE);
  ClientObjectClass* ship = Ship();
  ASSERT_NE(ship, nullptr);
  auto* wall = new RefusingWall;
  View()->Get_World_Scene()->Add_Render_Object(wall);
  auto* takeoff = dynamic_cast<TakeoffCameraControllerClass*>(Cameras()->Peek_Controller(CameraManagerClass::STATE_TAKEOFF));
  ASSERT_NE(takeoff, nullptr);

  for (const int blocked : {0, 3, 9, 10}) {
    SCOPED_TRACE(blocked);
    wall->Refusals = blocked;
    wall->ClimbSweeps = 0;
    const float heading = ship->Get_Transform(false).Get_Z_Rotation();
    CameraTwister = TwisterRandomClass(SHARED_TWISTER_SEED + uint32_t(blocked));
    TwisterRandomClass draws = CameraTwister;
    const float rise = 100.0f + static_cast<float>(draws.Get_Float()) * 500.0f;
    Vector3 way(0, 0, 1);
    for (int i = 0; i < 10; ++i) {
      const float pitch = (static_cast<float>(draws.Get_Float()) * 30.0f + 30.0f) * 0.017453292f;
      const float yaw = (static_cast<float>(draws.Get_Float()) * 315.0f + 45.0f) * 0.017453292f + heading;
      if (i == blocked) way = Vector3(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch));
    }

    Request(CameraManagerClass::REQUEST_TAKEOFF);
    Simulate_Ms(60);
    ASSERT_EQ(Camera_State(), CameraManagerClass::STATE_TAKEOFF);
    EXPECT_EQ(wall->ClimbSweeps, std::min(blocked + 1, 10));
    EXPECT_NEAR(takeoff->Hover.z - takeoff->StartPos.z, rise, 0.01f);
    const Vector3 expected = takeoff->Hover + way * 5000.0f;
    EXPECT_NEAR((takeoff->Escape - expected).Length(), 0.0f, 0.5f);
    EXPECT_EQ(ship->Get_Positional_State().Get_Type(), PositionalStateClass::CLIENT_SIDE_PROCEDURAL);

    Request(CameraManagerClass::REQUEST_CHASE);
    Simulate_Ms(60);
    ASSERT_EQ(Camera_State(), CameraManagerClass::STATE_CHASE);
    EXPECT_EQ(ship->Get_Positional_State().Get_Type(), PositionalStateClass::SIMPLE);
  }
  wall->Remove();
  wall->Release_Ref();
}

// ---- the land action ----

// Landing on the station: the landing camera runs its four seconds, then the land action goes to the
// sector server once, with the player's id and the station's, and the landing target is spent.
TEST_F(SessionViewsRun, TheLandActionReachesTheServerOnce) {
  ASSERT_TRUE(Open(SECTOR_SPACE, Vector3(1000, 0, 0)));
  ASSERT_EQ(Camera_State(), CameraManagerClass::STATE_CHASE);
  EXPECT_EQ(Space_Client()->Camera_Target(CameraManagerClass::TARGET_LAND), -1) << "no landing target yet";
  Space_Client()->Camera_Target(CameraManagerClass::TARGET_LAND) = STATION;
  Request(CameraManagerClass::REQUEST_LAND);
  Simulate_Ms(100);
  ASSERT_EQ(Camera_State(), CameraManagerClass::STATE_LAND);
  EXPECT_TRUE(Drain(ActionPacketClass::TYPE).empty()) << "nothing before the sequence ends";

  Sector->Expect(ActionPacketClass::TYPE, [](PacketClass& p) {
    auto* action = dynamic_cast<ActionPacketClass*>(&p);
    return action != nullptr && action->GameID == PLAYER && action->Action == CameraManagerClass::ACTION_LAND &&
           action->Target == STATION && action->OptionalVar == 0;
  });
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  EXPECT_EQ(Camera_State(), CameraManagerClass::STATE_HOLD);
  EXPECT_EQ(Space_Client()->Camera_Target(CameraManagerClass::TARGET_LAND), -1);
  Simulate_Ms(2000);
  EXPECT_TRUE(Drain(ActionPacketClass::TYPE).empty()) << "the action goes once";
}

}  // namespace viewsrun
