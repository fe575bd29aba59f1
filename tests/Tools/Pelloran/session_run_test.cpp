// The game session entered headless from the program's fast start (tests/support/session_run.h): the
// login task's ticket from the global server, the game task's join at the master server, its redirect
// and its login at the sector server, over TCP and over reliable UDP; then frames for 10,000 ms of the
// manual clock without sleeping; and a sector server that goes away sends the player back.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Qflib/ini.h"
#include "app/input/input_dispatcher.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_run.h"

namespace {

class GameSessionRun : public sessiontest::SessionRun {};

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
  EXPECT_NE(std::find(Fakes->Calls().begin(), Fakes->Calls().end(), "Create_Main_View"), Fakes->Calls().end());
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
  command->Add_Ref();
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

// The sector opening after the login reaches the space client's packet loop over the sector
// connection. Until the client's packet handlers are built, Start and the creations reach the session's
// defaults, which say so.
TEST_F(GameSessionRun, TheOpeningScriptReachesTheSpaceClient) {
  ASSERT_TRUE(Start_Session(false));
  ASSERT_TRUE(Enter_Game());
  ReportCapture reports;
  sessionpeer::OpeningOptions o;
  o.WithLogin = false;
  o.WithClientTime = false;
  o.WithLogoff = false;
  o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner"));
  o.Objects.push_back(sessionpeer::Sample_Station(300));
  sessionpeer::Add_To_Peer(*Sector, sessionpeer::Opening_Script(o));
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(500);
  EXPECT_TRUE(reports.Contains("start reached a session that does not handle it"));
  EXPECT_TRUE(reports.Contains("create reached a session that does not handle it"));
  EXPECT_EQ(Game_Task()->Get_Mode(), ClientTask::MODE_SECTOR);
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
