#pragma once
// The game session run in-process, headless, against scripted peers on the loopback address: the
// creator's run (hidden window, registry store, manual clock, driver task, fresh folders) started as
// the program starts with "-FASTSTART -LOGIN <account>", so that the login task's fast start gets a
// ticket from the global server and enters the game through the installed start-game hook; the game
// task then joins the master server, follows its redirect and logs in at the sector server.
//
//   class MyTest : public sessiontest::SessionRun {};
//   TEST_F(MyTest, X) {
//     ASSERT_TRUE(Start_Session(false));        // true: master and sector over reliable UDP
//     ASSERT_TRUE(Enter_Game());                // fast start, join, redirect, login
//     Sector->Send_Raw(...)...; Sector->Run();  // the session's own script
//     Simulate_Ms(10000);
//     Stop_Session();
//   }
//
// The peers: Global (GlobalServer_Client, always TCP), Master (MasterServer) and Sector, named by the
// "network.ini" written into the run's folder. Each pumps the application's kernel while its script
// waits. The session's hooks toward areas not built yet hold recording stand-ins
// (session_hook_fakes.h). The probe reads the game task and its space client.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/session/sclient.h"
#include "app/Client/tasks/tsk_game.h"
#include "app/Client/tasks/tsk_login.h"
#include "app/Common/connect.h"
#include "app/Common/net_transports.h"
#include "app/Common/udpconn.h"
#include "app/qfudp/cordcon.h"
#include "tests/support/creator_run.h"
#include "tests/support/session_hook_fakes.h"
#include "tests/support/session_peer.h"

namespace sessiontest {

class SessionRun : public creatortest::CreatorRun {
 protected:
  void SetUp() override {
    CreatorRun::SetUp();
    Reset_Flow_Allowances();
    Shutdown_Reliable_UDP();
    Release_Network_INI();
  }
  void TearDown() override {
    Stop_Session();
    Shutdown_Reliable_UDP();
    Release_Network_INI();
    CreatorRun::TearDown();
  }

  // Brings the program up with the fast start and makes the three peers; false when start-up failed.
  bool Start_Session(bool udp, const std::string& account = "pilot") {
    Udp = udp;
    const std::string command_line = "-W -NOAUDIO -FASTSTART -LOGIN " + account + (udp ? " -PROTOCOL UDP" : "");
    if (!Start_App(command_line.c_str())) return false;
    Started = true;
    Fakes = std::make_unique<SessionHookFakes>();
    Previous = Set_Connection_Factory_Hooks(ConnectionFactoryHooks{});
    Install_Network_Transports();
    Kernel = PelloranApplication::Instance().Get_Kernel();
    Kernel->Add_Task(&Driver);
    netpeer::ScriptedPeer::Options global;
    global.Kernel = Kernel;
    global.Budget = 2000;
    Global = std::make_unique<netpeer::ScriptedPeer>(global);
    netpeer::ScriptedPeer::Options server = global;
    server.ReliableUDP = udp;
    // The clock is the driver's: the peers move it only by the kernel cycles they run.
    server.UdpClockStepMs = 0;
    Master = std::make_unique<netpeer::ScriptedPeer>(server);
    Sector = std::make_unique<netpeer::ScriptedPeer>(server);
    if (!Global->Is_Listening() || !Master->Is_Listening() || !Sector->Is_Listening()) return false;
    return sessionpeer::Write_Network_Ini(Folder.Get_Path(), {{"GlobalServer_Client", Global->Get_Port()},
                                                              {"MasterServer", Master->Get_Port()},
                                                              {"ChatServer", Global->Get_Port()}});
  }

  // The fast start from the login task to the sector server's login. False (with the transcripts)
  // when a peer's script failed or the game task did not reach its sector.
  bool Enter_Game(const sessionpeer::LoginOptions& login = {}) {
    Login = new LoginTaskClass(LoginTaskClass::STATE_LOGIN);
    if (Login->Get_State() != LoginTaskClass::STATE_FAST_START) {
      ADD_FAILURE() << "no fast start (it happens once a process; run the test on its own)";
      delete Login;
      Login = nullptr;
      return false;
    }
    Kernel->Add_Task(Login);
    Kernel->Set_Focus_Task(Login);
    sessionpeer::Add_To_Peer(*Global, sessionpeer::Login_Script(login));
    if (!Global->Run()) return ADD_FAILURE() << Global->Transcript_Text(), false;
    sessionpeer::OpeningOptions master;
    master.RedirectPort = Sector->Get_Port();
    master.Sector = login.Sector;
    sessionpeer::Add_To_Peer(*Master, sessionpeer::Master_Script(master));
    if (!Master->Run()) return ADD_FAILURE() << Master->Transcript_Text(), false;
    Sector->Expect(LoginPacketClass::TYPE);
    if (!Sector->Run()) return ADD_FAILURE() << Sector->Transcript_Text(), false;
    ClientTask* game = Game_Task();
    if (game == nullptr || game->Get_Mode() != ClientTask::MODE_SECTOR) return ADD_FAILURE() << "the game task is not in its sector", false;
    return true;
  }

  // Runs kernel cycles until `ms` of the manual clock have passed (the driver moves it each cycle;
  // nothing sleeps); the number of frames run.
  int Simulate_Ms(uint32_t ms) {
    const int before = Driver.Frames;
    const uint32_t start = plat::timeGetTime();
    while (plat::timeGetTime() - start < ms && Kernel->Contains_Task(&Driver)) {
      Kernel->Pump_Messages();
      Kernel->Run_One_Cycle();
    }
    return Driver.Frames - before;
  }

  void Stop_Session() {
    if (!Started) return;
    Started = false;
    if (Kernel != nullptr) Kernel->Remove_Task(&Driver);
    Sector.reset();
    Master.reset();
    Global.reset();
    Fakes.reset();
    Stop_App();
    Set_Connection_Factory_Hooks(Previous);
    Kernel = nullptr;
  }

  // The reports of a run that are not what a session without its later areas makes: debug lines, the
  // input layer's and the TCP manager's traces. The session's change of view registers the software
  // mouse outside any interface ("CurrentInterface"), which the session core has yet to mend.
  static std::vector<std::string> Unexpected(const ReportCapture& reports) {
    static const char* const allowed[] = {"debug_manager", "win32_handlers", "log tcpmgr", "ASSERTION FAILED: CurrentInterface"};
    std::vector<std::string> out;
    for (const std::string& text : reports.Texts()) {
      bool ok = false;
      for (const char* part : allowed) ok = ok || text.find(part) != std::string::npos;
      if (!ok) out.push_back(text);
    }
    return out;
  }

  // ---- probe ----
  ClientTask* Game_Task() const {
    return Kernel != nullptr ? dynamic_cast<ClientTask*>(Kernel->Get_Focus_Task()) : nullptr;
  }
  SpaceClientClass* Space_Client() const {
    ClientTask* game = Game_Task();
    return game != nullptr ? game->Get_Client() : nullptr;
  }

  bool Udp = false;
  bool Started = false;
  KernelClass* Kernel = nullptr;
  LoginTaskClass* Login = nullptr;
  std::unique_ptr<netpeer::ScriptedPeer> Global, Master, Sector;
  // The session's hooks toward the areas not built yet record their calls.
  std::unique_ptr<SessionHookFakes> Fakes;
  ConnectionFactoryHooks Previous;
};

}  // namespace sessiontest
