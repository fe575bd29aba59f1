// The game session entered headless from the program's fast start (tests/support/session_run.h): the
// login task's ticket from the global server, the game task's join at the master server, its redirect
// and its login at the sector server, over TCP and over reliable UDP; then frames for 10,000 ms of the
// manual clock without sleeping; and a sector server that goes away sends the player back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Qflib/ini.h"
#include "app/Client/client_hooks.h"
#include "app/Client/views/mainview.h"
#include "app/Client/world/stars.h"
#include "app/input/input_dispatcher.h"
#include "app/Packets/pktime.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/motion/postate.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_run.h"

namespace {

class GameSessionRun : public sessiontest::SessionRun {
 protected:
  void Check_Opening(bool udp);
  void Check_Running_Sector(bool udp);
};

TEST_F(GameSessionRun, FastStartLogsInAtTheSectorServerOverTCP) {
  ReportCapture reports;
  ASSERT_TRUE(Start_Session(false));
  ASSERT_TRUE(Enter_Game());
  ClientTask* game = Game_Task();
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->Get_Login_Name(), "pilot");
  EXPECT_EQ(game->Get_Ticket().Get_Grant(), 4242u);
  ASSERT_NE(Space_Client(), nullptr);
  EXPECT_FALSE(Space_Client()->Is_Started());

  // Ten seconds of frames, the manual clock moved by the driver each cycle.
  const uint32_t before = plat::timeGetTime();
  const int frames = Simulate_Ms(10000);
  EXPECT_GE(plat::timeGetTime() - before, 10000u);
  EXPECT_GT(frames, 400);
  EXPECT_LE(frames, 500);
  EXPECT_EQ(Game_Task(), game);
  EXPECT_EQ(game->Get_Mode(), ClientTask::MODE_SECTOR);
  for (const std::string& r : Unexpected(reports)) ADD_FAILURE() << r;
  EXPECT_NE(Space_Client()->Peek_Main_View(), nullptr) << "the session made its main view";

  // The program's session is made with every one of its areas, and each window and view of the session
  // exists; every hook slot that is not a missing platform part's is filled.
  EXPECT_EQ(Absent_Areas_Among(Space_Client()->Get_Areas()), std::vector<const char*>{});
  EXPECT_EQ(Absent_Areas_Among(Program_Session_Areas()), std::vector<const char*>{});
  SpaceClientClass* client = Space_Client();
  const std::pair<const char*, const void*> parts[] = {
      {"chat panel", client->Peek_Chat_Panel()},       {"line display", client->Peek_Line_Display()},
      {"galaxy map", client->Peek_Galaxy_Map()},       {"cockpit object", client->Peek_Cockpit_Object()},
      {"cockpit window", client->Peek_PDA()},          {"bridge", client->Peek_Bridge()},
      {"hot keys", client->Peek_Hot_Keys_Window()},    {"talk window", client->Peek_Talk_Window()},
      {"menu view", client->Peek_Menu_View()},         {"verbs", client->Peek_Verb_Manager()},
      {"cameras", client->Peek_Camera_Manager()},      {"loading view", client->Peek_Loading_View()},
  };
  for (const auto& [name, part] : parts) EXPECT_NE(part, nullptr) << name;
  std::vector<std::string> empty;
  for (const char* slot : Empty_Client_Hook_Slots(true)) empty.push_back(slot);
  EXPECT_EQ(empty, std::vector<std::string>{});
}

// Counts the commands it is given.
class CountingCommand : public CommandReceiverClass {
 public:
  bool Execute(uint32_t value) override {
    Values.push_back(value);
    return true;
  }
  std::vector<uint32_t> Values;
};

TEST_F(GameSessionRun, APostedKeyReachesTheSpaceClient) {
  ASSERT_TRUE(Start_Session(false));
  ASSERT_TRUE(Enter_Game());
  ASSERT_NE(Space_Client(), nullptr);
  InputDispatcherClass* dispatcher = Space_Client()->Peek_Input_Dispatcher();
  ASSERT_NE(dispatcher, nullptr);
  INIClass keys;
  keys.Put_String("Keys", "Test", "F5");
  const InputEvent f5 = Read_Key_Binding(keys, "Keys", "Test");
  ASSERT_NE(f5.Code, 0);
  auto* command = new CountingCommand;
  ASSERT_TRUE(dispatcher->Register(f5, command, 77, uintptr_t(this)));
  plat::window::Post_Key((VK_F1 + 4), true);
  plat::window::Post_Key((VK_F1 + 4), false);
  Simulate_Ms(200);
  EXPECT_EQ(command->Values, (std::vector<uint32_t>{77}));
  dispatcher->Unregister(f5, uintptr_t(this));
  command->Release_Ref();
}

TEST_F(GameSessionRun, FastStartLogsInAtTheSectorServerOverReliableUDP) {
  ReportCapture reports;
  ASSERT_TRUE(Start_Session(true));
  ASSERT_TRUE(Enter_Game());
  ASSERT_NE(Space_Client(), nullptr);
  EXPECT_GT(Simulate_Ms(10000), 400);
  EXPECT_EQ(Game_Task()->Get_Mode(), ClientTask::MODE_SECTOR);
  for (const std::string& r : Unexpected(reports)) ADD_FAILURE() << r;
}

// The sector opening after the login: Start (answered by the client's time request), the player's
// ids, the sector's parameters, a player's ship and a starbase with their positions and replicated
// data, and the server's time. The client enters both objects with their trees and positional
// states and takes the clock correction; over reliable UDP as over TCP.
void GameSessionRun::Check_Opening(bool udp) {
  Expect_Report(" clientstub.cpp 257", "the stray time request the script sends after Start, which the client never processes");
  ASSERT_TRUE(Start_Session(udp));
  ASSERT_TRUE(Enter_Game());
  ReportCapture reports;
  sessionpeer::OpeningOptions o;
  o.WithLogin = false;
  o.WithLogoff = false;
  o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(10, 20, 30)));
  o.Objects.push_back(sessionpeer::Sample_Station(300));
  sessionpeer::Script script = sessionpeer::Opening_Script(o);
  // A message the client never processes (a time request of its own kind) right after Start: it is
  // reported once and the messages behind it in the same drain are processed.
  script.insert(script.begin() + 1, sessionpeer::Send("stray time request", RequestTimePacketClass::TYPE,
                                                      [](RawPacketClass& raw) { raw.Write_Long(5); }));
  sessionpeer::Add_To_Peer(*Sector, script);
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(2000);
  SpaceClientClass* client = Space_Client();
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(client->Is_Started());
  EXPECT_EQ(client->Get_Request_Player_ID(), o.PlayerID);
  EXPECT_EQ(client->Get_Player_ID(), o.PlayerID);
  EXPECT_EQ(client->Get_Second_Object_ID(), o.ShipID);

  ClientObjectClass* ship = client->Find_Object(o.ShipID);
  ASSERT_NE(ship, nullptr);
  EXPECT_EQ(ship->Get_Object_Kind(), 1);
  EXPECT_NE(ship->Peek_Render_Obj(), nullptr);
  EXPECT_EQ(ship->Get_Base_Asset_ID(), sessionpeer::SAMPLE_SHIP);
  auto* ship_data = dynamic_cast<ShipAuxData*>(ship->Peek_Aux_Data());
  ASSERT_NE(ship_data, nullptr);
  EXPECT_STREQ(ship_data->Name->Get(), "Dawn Runner");
  EXPECT_EQ(ship->Get_Positional_State().Get_Type(), PositionalStateClass::SIMPLE);
  const Vector3 at = ship->Get_Positional_State().Get_Position(client->Peek_Current_Time());
  EXPECT_FLOAT_EQ(at.x, 10.0f);
  EXPECT_FLOAT_EQ(at.y, 20.0f);
  EXPECT_FLOAT_EQ(at.z, 30.0f);

  ClientObjectClass* station = client->Find_Object(300);
  ASSERT_NE(station, nullptr);
  EXPECT_EQ(station->Get_Object_Kind(), 12);
  EXPECT_NE(station->Peek_Render_Obj(), nullptr);
  auto* station_data = dynamic_cast<StarbaseAuxData*>(station->Peek_Aux_Data());
  ASSERT_NE(station_data, nullptr);
  EXPECT_STREQ(station_data->Name->Get(), "Outpost Dawn");
  EXPECT_FLOAT_EQ(station->Get_Positional_State().Get_Position(client->Peek_Current_Time()).x, 2000.0f);

  // The sector's parameters loaded the sample sector's sky into the main view, and the objects joined
  // its world scene.
  auto* view = dynamic_cast<MainView*>(client->Peek_Main_View());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Get_Sector(), o.Sector);
  EXPECT_EQ(view->Get_Orbital_Manager()->Get_Orbital_Count(), 1);
  EXPECT_GT(view->Peek_Star_Field()->Get_Total_Stars(), 0);
  EXPECT_EQ(ship->Peek_Render_Obj()->Peek_Scene(), view->Get_World_Scene());

  // The server stamped its answer with the same program clock: the correction is what the clock
  // moved while the answer was on its way, and the drift filter starts again from it.
  EXPECT_LE(std::llabs(client->Get_Clock_Correction()), 1000);
  EXPECT_LE(client->Get_Drift_Sample_Count(), 0);
  EXPECT_EQ(Game_Task()->Get_Mode(), ClientTask::MODE_SECTOR);
  // The handlers of this opening report nothing; the stray message is reported once. (The session's
  // other areas still report what they do not handle yet.)
  int stray = 0;
  for (const std::string& r : reports.Texts()) {
    if (r.find("clientstub") != std::string::npos && r.find("ASSERTION FAILED: 0") != std::string::npos) ++stray;
    if (r.find("sclient_packets") != std::string::npos) ADD_FAILURE() << r;
  }
  EXPECT_EQ(stray, 1);
}

TEST_F(GameSessionRun, TheOpeningScriptEntersTheSectorsObjectsOverTCP) {
  Check_Opening(false);
}

TEST_F(GameSessionRun, TheOpeningScriptEntersTheSectorsObjectsOverReliableUDP) {
  Check_Opening(true);
}

// A running sector: effects, chat and dialog messages are taken without a report from the handlers; then
// the sector hands the player to another one: the world is emptied, the master server sends the client
// to the second sector server, which the client logs in at and which starts it again.
void GameSessionRun::Check_Running_Sector(bool udp) {
  Expect_Report(" sclient_packets_world.cpp 77", "the point effect is not made without the effect machinery, and its removal finds none");
  if (udp) {
    Expect_Report(" radar_system.cpp 239",
                  "the main view outlives the hand-off; over reliable UDP the second sector's avatar message and "
                  "the entry of the object it names come in different frames, and the radar of each frame between "
                  "finds no player's ship, as a server that names the player's object before sending it makes it");
  }
  ASSERT_TRUE(Start_Session(udp));
  ASSERT_TRUE(Enter_Game());
  ReportCapture reports;
  sessionpeer::OpeningOptions o;
  o.WithLogin = false;
  o.WithLogoff = false;
  o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(10, 20, 30)));
  sessionpeer::Script script = sessionpeer::Opening_Script(o);
  auto append = [&script](sessionpeer::Script part) {
    for (sessionpeer::ScriptMessage& m : part) script.push_back(std::move(m));
  };
  append(sessionpeer::Effect_Script(900));
  append(sessionpeer::Chat_Script("Dawn Runner"));
  append(sessionpeer::Dialog_Script());
  sessionpeer::Add_To_Peer(*Sector, script);
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(1000);
  SpaceClientClass* client = Space_Client();
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(client->Is_Started());
  ASSERT_NE(client->Find_Object(o.ShipID), nullptr);
  EXPECT_EQ(client->Find_Effect(900), nullptr);  // no effect stays after its removal
  // Until the program's start-up installs the effect machinery, the point effect is not made and its
  // removal finds nothing ("!effect"); nothing else is reported by the handlers.
  for (const std::string& r : reports.Texts())
    if (r.find("sclient_packets") != std::string::npos && r.find("!effect") == std::string::npos) ADD_FAILURE() << r;

  // The hand-off, and the second sector.
  netpeer::ScriptedPeer::Options server;
  server.Kernel = Kernel;
  server.Budget = 2000;
  server.ReliableUDP = udp;
  server.UdpClockStepMs = 0;
  netpeer::ScriptedPeer second(server);
  ASSERT_TRUE(second.Is_Listening());
  sessionpeer::Add_To_Peer(*Sector, sessionpeer::Handoff_Script(client->Get_Ticket()));
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(200);
  sessionpeer::OpeningOptions beta;
  beta.RedirectPort = second.Get_Port();
  sessionpeer::Add_To_Peer(*Master, sessionpeer::Master_Script(beta));
  ASSERT_TRUE(Master->Run()) << Master->Transcript_Text();
  second.Expect(LoginPacketClass::TYPE);
  ASSERT_TRUE(second.Run()) << second.Transcript_Text();
  client = Space_Client();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->Find_Object(o.ShipID), nullptr);  // the first sector's world is gone
  EXPECT_FALSE(client->Is_Started());
  second.Send_Raw(StartPacketClass::TYPE, [](RawPacketClass& raw) { raw.Write_Long(555); });
  // The second sector sends the player's own object it named, as the first did.
  sessionpeer::OpeningOptions gamma;
  gamma.PlayerID = 555;
  gamma.ShipID = 555;
  gamma.WithLogin = gamma.WithClientTime = gamma.WithLogoff = false;
  sessionpeer::Script rest = sessionpeer::Opening_Script(gamma);
  rest.erase(rest.begin());  // the start above
  sessionpeer::Add_To_Peer(second, rest);
  ASSERT_TRUE(second.Run()) << second.Transcript_Text();
  Simulate_Ms(500);
  client = Space_Client();
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(client->Is_Started());
  EXPECT_EQ(client->Get_Request_Player_ID(), 555);
  EXPECT_EQ(Game_Task()->Get_Mode(), ClientTask::MODE_SECTOR);
}

TEST_F(GameSessionRun, ARunningSectorsMessagesAndAHandOffToTheNextSectorOverTCP) {
  Check_Running_Sector(false);
}

TEST_F(GameSessionRun, ARunningSectorsMessagesAndAHandOffToTheNextSectorOverReliableUDP) {
  Check_Running_Sector(true);
}

TEST_F(GameSessionRun, ASectorServerClosingBeforeStartEndsTheGameTask) {
  ASSERT_TRUE(Start_Session(false));
  ASSERT_TRUE(Enter_Game());
  ClientTask* game = Game_Task();
  ASSERT_NE(game, nullptr);
  Sector->Close();
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(2000);
  EXPECT_FALSE(Kernel->Contains_Task(game));
}

}  // namespace
