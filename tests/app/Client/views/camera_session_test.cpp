// The cameras and the loading view as the program's view area makes them for a session:
// a camera-control message from the server turns into the dock action, the hand-off shows the loading
// screen and the start message takes it down.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/client_hooks.h"
#include "app/Client/interface/font_database.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/camera_manager.h"
#include "app/Client/views/loadingview.h"
#include "app/Client/world/client_object.h"
#include "app/Packets/pkhandoff.h"
#include "app/Packets/pkjobemote.h"
#include "app/Packets/pklifecycle.h"
#include "app/kernel/options.h"
#include "app/shared/motion/postate.h"
#include "tests/app/Client/session/session_test_connection.h"
#include "tests/app/Client/world/rs_fixtures.h"
#include "tests/support/report_capture.h"

namespace camsession {

int TaskToken = 0;

class SeamClient : public SpaceClientClass {
 public:
  SeamClient() : SpaceClientClass(nullptr, Program_Session_Areas()) {}
  using SpaceClientClass::CameraManager;
  using SpaceClientClass::LoadingView;
};

template <typename Packet>
std::unique_ptr<Packet> Make() {
  RawPacketClass raw(Packet::TYPE, 0);
  return std::make_unique<Packet>(raw);
}

class CameraSessionTest : public rstest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();  // the production install, with the cameras and the loading view
    PreviousViews = Get_Client_View_Hooks();
    Set_Client_View_Hooks(ClientViewHooks{});
    OptionsClass::Create_Instance(ClientRenderSettings{});
    Database = std::make_unique<FontDatabaseClass>();
    Folder.Write_Text("fc_default.ini", "");
    Folder.Write_Text("fc_map_load00.ini", "");
    Loader = std::make_unique<FontIniLoaderClass>(*Database);
    FontIniLoaderClass::Set_Instance(Loader.get());
    Write_Model("map_load00", {"Home_System", "Far_System"});
    Write_Model("map_select", {"select"});
    Write_Model("map_from", {"from"});
    for (const char* name : {"map_load00", "map_select", "map_from"}) Load_Model(name);

    Client = std::make_unique<SeamClient>();
    auto connection = std::make_unique<sessiontest::DescribingConnection>(&Sent);
    Connection = connection.get();
    Client->Install_Connection(std::move(connection));
    Client->Set_Player_ID(7);
    auto* ship = new ClientObjectClass(Client->Get_Object_Session(), 1, 7);
    Client->Add_Object(ship);
    Client->CameraManager = Client->Get_Areas().Views->Create_Camera_Manager(Client.get());
    Client->LoadingView = Client->Get_Areas().Views->Create_Loading_View(reinterpret_cast<ClientTask*>(&TaskToken));
    ASSERT_NE(Client->CameraManager, nullptr);
    ASSERT_NE(Client->LoadingView, nullptr);
    Sent.clear();
  }
  void TearDown() override {
    delete Client->CameraManager;
    delete Client->LoadingView;
    Client->CameraManager = nullptr;
    Client->LoadingView = nullptr;
    Client.reset();
    FontIniLoaderClass::Set_Instance(nullptr);
    Loader.reset();
    Database.reset();
    OptionsClass::Destroy_Instance();
    Set_Client_View_Hooks(PreviousViews);
    WorldTest::TearDown();
  }
  void Frame() { Client->CameraManager->Update(); }
  bool Loading() { return Client->LoadingView->Is_Loading(); }
  int32_t Camera_State() { return Client->CameraManager->Get_State(); }

  ClientViewHooks PreviousViews;
  std::unique_ptr<FontDatabaseClass> Database;
  std::unique_ptr<FontIniLoaderClass> Loader;
  std::unique_ptr<SeamClient> Client;
  std::vector<std::string> Sent;
  sessiontest::DescribingConnection* Connection = nullptr;
};

TEST_F(CameraSessionTest, DockMessageHandOffAndStart) {
  Frame();
  Frame();
  EXPECT_EQ(Camera_State(), CameraManagerClass::STATE_CHASE);
  EXPECT_FALSE(Client->CameraManager->Is_Engine_Override());

  // The server asks to dock; the dock camera is switched off, so the action goes at once, after the
  // plain loading screen is up.
  OptionsClass::Get_Instance()->Find_Bool("Camera_Dock")->Value = false;
  auto dock = Make<CameraControlPacketClass>();
  dock->Message = 5;
  dock->GameID = 400;
  EXPECT_TRUE(dock->Process_Packet(Client.get()));
  Frame();
  EXPECT_EQ(Sent, (std::vector<std::string>{"Action {GameID=7 Action=7 Target 400 OptionalVar 0}"}));
  EXPECT_TRUE(Loading());
  EXPECT_TRUE(static_cast<LoadingView*>(Client->LoadingView)->Is_Plain());
  EXPECT_EQ(Camera_State(), CameraManagerClass::STATE_HOLD);

  // The hand-off names the systems; the start message takes the screen down.
  auto handoff = Make<ServerHandoffPacketClass>();
  handoff->SourceSector = "Alpha";
  handoff->SourceSystem = "Home System";
  handoff->DestName = "Beta";
  handoff->DestSystem = "Far System";
  // Only the connected sector server may hand the session off, so it comes over the connection.
  Connection->Incoming.push_back(std::move(handoff));
  Client->Process_Packets();
  ASSERT_TRUE(Loading());
  auto* view = static_cast<LoadingView*>(Client->LoadingView);
  EXPECT_FALSE(view->Is_Plain());
  EXPECT_EQ(view->Peek_Dest_Marker()->Get_Container(), view->Peek_Map());
  EXPECT_EQ(Loader->Get_User_Count("fc_map_load00.ini"), 1);

  auto start = Make<StartPacketClass>();
  start->PlayerID = 7;
  EXPECT_TRUE(start->Process_Packet(Client.get()));
  EXPECT_FALSE(Loading());
  EXPECT_EQ(Loader->Get_User_Count("fc_map_load00.ini"), 0);
}

// The server's dock message runs the dock camera; the ship flies the camera's path and is handed back
// to its own motion when the sequence ends; the dock action goes once. Takeoff ends in its action after
// five seconds.
TEST_F(CameraSessionTest, DockAndTakeoffSequencesSendTheirActionsOnce) {
  ClientObjectClass* ship = Client->Find_Object(7);
  auto* station = new ClientObjectClass(Client->Get_Object_Session(), 10, 400);
  Client->Add_Object(station);
  Client->Set_Current_Time(50000);
  Frame();
  Frame();
  ASSERT_EQ(Camera_State(), CameraManagerClass::STATE_CHASE);
  PositionalStateClass* own = &ship->Get_Positional_State();

  auto dock = Make<CameraControlPacketClass>();
  dock->Message = 5;
  dock->GameID = 400;
  EXPECT_TRUE(dock->Process_Packet(Client.get()));
  Frame();  // the dock camera starts, finds no docking bone and asks to finish
  EXPECT_EQ(Camera_State(), CameraManagerClass::STATE_DOCK);
  EXPECT_TRUE(Client->CameraManager->Is_Engine_Override());
  EXPECT_EQ(ship->Get_Positional_State().Get_Type(), PositionalStateClass::CLIENT_SIDE_LINEAR);
  EXPECT_TRUE(Sent.empty());
  Frame();
  Frame();
  EXPECT_EQ(Sent, (std::vector<std::string>{"Action {GameID=7 Action=7 Target 400 OptionalVar 0}"}));
  EXPECT_EQ(&ship->Get_Positional_State(), own);
  Sent.clear();

  Client->CameraManager->Add_Request(CameraManagerClass::REQUEST_CHASE);
  Frame();
  Client->CameraManager->Add_Request(CameraManagerClass::REQUEST_TAKEOFF);
  Frame();
  ASSERT_EQ(Camera_State(), CameraManagerClass::STATE_TAKEOFF);
  Client->Set_Current_Time(Client->Peek_Current_Time() + 4999);
  Frame();
  EXPECT_TRUE(Sent.empty());
  Client->Set_Current_Time(Client->Peek_Current_Time() + 1);
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(Sent, (std::vector<std::string>{"Action {GameID=7 Action=27 Target 7 OptionalVar 0}"}));
  EXPECT_EQ(&ship->Get_Positional_State(), own);
}

// A new session has neither a dock nor a landing target: the end of either sequence sends nothing (each
// reported), where a target of 0 would have gone to the server as object 0.
TEST_F(CameraSessionTest, WithoutTargetsNeitherDockNorLandActionIsSent) {
  Frame();
  Frame();
  ASSERT_EQ(Camera_State(), CameraManagerClass::STATE_CHASE);
  ReportCapture reports;
  for (int request : {CameraManagerClass::REQUEST_DOCK_DONE, CameraManagerClass::REQUEST_LAND_DONE}) {
    Client->CameraManager->Add_Request(request);
    Frame();
  }
  EXPECT_EQ(Sent, std::vector<std::string>{});
  int refused = 0;
  for (const std::string& r : reports.Texts()) refused += r.find("id == -1") != std::string::npos ? 1 : 0;
  EXPECT_EQ(refused, 2);
}

}  // namespace camsession
