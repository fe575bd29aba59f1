// The login task against the scripted peer as its global server, over real TCP on the loopback address
// with the key exchange and the ciphered stream, through the program's own transports: fast start from
// the version check to the ticket, and the replies and a cut connection that stop the flow.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Tools/Pelloran/pelloran_app.h"
#include "app/Client/figures/charview.h"
#include "app/Client/tasks/tsk_login.h"
#include "app/Common/connect.h"
#include "app/Common/net_transports.h"
#include "app/Packets/pkavatarlist.h"
#include "app/Packets/pkglobal.h"
#include "app/Packets/pkversion.h"
#include "tests/support/creator_run.h"
#include "tests/support/scripted_peer.h"

namespace {

using creatortest::CreatorRun;
using netpeer::ScriptedPeer;

class LoginOverTCP : public CreatorRun {
 protected:
  void SetUp() override {
    CreatorRun::SetUp();
    Previous = Set_Connection_Factory_Hooks(ConnectionFactoryHooks{});
    Install_Network_Transports();
    Release_Network_INI();
  }
  void TearDown() override {
    // A test that failed while the program was up stops it here first, with the transports and the
    // network settings it ran with; they go back after it (the program's shut-down takes its own hooks
    // out, which would otherwise overwrite the ones put back).
    Stop_App();
    Set_Connection_Factory_Hooks(Previous);
    Release_Network_INI();
    CreatorRun::TearDown();
  }
  ConnectionFactoryHooks Previous;
};

std::unique_ptr<PacketClass> Character_List(bool with_character) {
  auto list = std::make_unique<AvatarListPacketClass>();
  GalaxyEntryClass galaxy;
  galaxy.GalaxyID = 7;
  galaxy.Available = 1;
  galaxy.MasterAddress = 0x0A000107;
  galaxy.Set_Name("Seventh");
  list->Galaxies.push_back(galaxy);
  if (with_character) {
    list->Characters[4].avatar_id = 31;
    list->Characters[4].shard_id = 7;
  }
  return list;
}

LoginTicketClass g_started_ticket;
int g_starts = 0;

// The game starts with the master server address of the character's galaxy.
bool Record_Start(LoginTaskClass&, const LoginTicketClass& ticket, uint32_t master_address) {
  g_started_ticket = ticket;
  ++g_starts;
  return master_address == 0x0A000107;
}

TEST_F(LoginOverTCP, FastStartRunsFromTheVersionCheckToThePeersTicket) {
  ASSERT_TRUE(Start_App("-W -FASTSTART -LOGIN me.test"));
  {
    KernelClass* kernel = PelloranApplication::Instance().Get_Kernel();
    ScriptedPeer::Options options;
    options.Kernel = kernel;
    ScriptedPeer peer(options);
    peer.Serve_As("GlobalServer_Client");
    g_starts = 0;
    const LoginStartGameHook previous_start = Set_Login_Start_Game_Hook(&Record_Start);

    // The task connects while it is made: its waiting connect pumps the peer through the exchange.
    auto* task = new LoginTaskClass(LoginTaskClass::STATE_LOGIN);
    if (task->Get_State() != LoginTaskClass::STATE_FAST_START) {
      delete task;
      Set_Login_Start_Game_Hook(previous_start);
      Stop_App();
      GTEST_SKIP() << "fast start happens once a process; run this test on its own";
    }
    ASSERT_TRUE(task->Is_Connected());
    ASSERT_NE(dynamic_cast<TCPConnectionClass*>(task->Peek_Connection()), nullptr);
    kernel->Add_Task(task);
    kernel->Set_Focus_Task(task);

    LoginTicketClass ticket;
    ticket.Grant = 4242;
    ticket.Sector = 12;
    peer.Expect(VersionRequestPacketClass::TYPE)
        .Send([] { return std::make_unique<VersionResponsePacketClass>(0); })
        .Send([] { return Character_List(false); })
        .Expect(GlobalCreateCharacterPacketClass::TYPE,
                [](PacketClass& p) {
                  auto& create = static_cast<GlobalCreateCharacterPacketClass&>(p);
                  return create.CharacterSlot == 4 && create.GalaxyID == 7 && create.SkipTutorial == 1 &&
                         std::string(create.AccountName) == "me.test";
                })
        .Send([] { return Character_List(true); })
        .Expect(GlobalTicketRequestPacketClass::TYPE,
                [](PacketClass& p) { return static_cast<GlobalTicketRequestPacketClass&>(p).CharacterSlot == 4; })
        .Send([ticket] { return std::make_unique<GlobalTicketPacketClass>(0, ticket); })
        .Run_Kernel_Cycles(3);
    EXPECT_TRUE(peer.Run()) << peer.Transcript_Text();

    // 0 gets 1 and 107, 109 gets 107, 105 gets 106.
    const std::vector<std::string>& lines = peer.Get_Transcript();
    ASSERT_EQ(lines.size(), 9u) << peer.Transcript_Text();
    EXPECT_EQ(lines[0], "connected");
    EXPECT_EQ(lines[1], "recv VersionRequest { Major=1 Minor=0 }");
    EXPECT_EQ(lines[2], "send VersionResponse { Status=0 }");
    EXPECT_EQ(lines[3], "send Avatar List");
    EXPECT_EQ(lines[4], "recv Global Create Character");
    EXPECT_EQ(lines[5], "send Avatar List");
    EXPECT_EQ(lines[6], "recv Global Ticket Request");
    EXPECT_EQ(lines[7], "send Global Ticket");
    EXPECT_EQ(lines[8], "kernel x3");

    // The game was started with the peer's ticket, and the task left the kernel.
    EXPECT_EQ(g_starts, 1);
    EXPECT_EQ(g_started_ticket.Get_Grant(), 4242u);
    EXPECT_EQ(g_started_ticket.Sector, 12u);
    EXPECT_FALSE(kernel->Contains_Task(task));
    Set_Login_Start_Game_Hook(previous_start);
  }
  Stop_App();
}

// With "-PROTOCOL TCP" the task connects without waiting, a step each cycle, behind its "Connecting to
// server..." box; the peer answers between the cycles.
TEST_F(LoginOverTCP, APollingConnectGoesOnUntilTheExchangeHasEnded) {
  ASSERT_TRUE(Start_App("-W -PROTOCOL TCP"));
  {
    ScriptedPeer peer;
    peer.Serve_As("GlobalServer_Client");
    LoginTaskClass task(LoginTaskClass::STATE_CONNECTED);
    task.Run();  // the connect starts
    EXPECT_FALSE(task.Is_Connected());
    EXPECT_NE(task.Get_State(), LoginTaskClass::STATE_ERROR);
    ASSERT_NE(task.Peek_Connection(), nullptr);
    peer.Set_Client_Step([&task] { task.Run(); });
    peer.Expect(VersionRequestPacketClass::TYPE).Send([] { return std::make_unique<VersionResponsePacketClass>(0); });
    EXPECT_TRUE(peer.Run()) << peer.Transcript_Text();
    EXPECT_TRUE(task.Is_Connected());
    EXPECT_EQ(task.Get_State(), LoginTaskClass::STATE_LOGIN);

    // Nobody at the address: the attempt ends and the flow stops with its box.
    Release_Network_INI();
    Get_Network_INI().Put_String("GlobalServer_Client", "Name", "127.0.0.1");
    Get_Network_INI().Put_Int("GlobalServer_Client", "Port", 1);
    LoginTaskClass refused(LoginTaskClass::STATE_CONNECTED);
    for (int i = 0; i < 5 && refused.Get_State() != LoginTaskClass::STATE_ERROR; ++i) refused.Run();
    EXPECT_EQ(refused.Get_State(), LoginTaskClass::STATE_ERROR);
    EXPECT_FALSE(refused.Is_Connected());
  }
  Stop_App();
}

TEST_F(LoginOverTCP, RefusalsErrorsAndACutMessageStopTheFlow) {
  ASSERT_TRUE(Start_App());
  {
    // The task's own flow, without its screens: the login screen connects anew when it is made (its
    // boxes and their answers are run in the session's login-screen and peer-fault runs).
    const CharacterScreenFactory screens = Set_Character_Screen_Factory(nullptr);
    VersionResponsePacketClass cut(0);
    std::unique_ptr<RawPacketClass> raw = cut.Build_Raw_Packet();
    std::vector<uint8_t> bytes(PACKET_HEADER_SIZE);
    raw->Header.Encode(bytes.data());
    bytes.insert(bytes.end(), raw->Payload.Get_Buffer(), raw->Payload.Get_Buffer() + raw->Payload.Get_Size());
    bytes.resize(6);  // the header and two of its four payload bytes

    struct Case {
      const char* What;
      std::function<void(ScriptedPeer&)> Script;
    };
    const Case cases[] = {
        {"the client is too old (status 1)",
         [](ScriptedPeer& p) { p.Send([] { return std::make_unique<VersionResponsePacketClass>(1); }); }},
        {"an error that stops (112, code 4)",
         [](ScriptedPeer& p) { p.Send([] { return std::make_unique<GlobalErrorPacketClass>(0, 4, "Account closed."); }); }},
        {"the peer closes in the middle of a message", [bytes](ScriptedPeer& p) { p.Send_Bytes(bytes).Close(); }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.What);
      ScriptedPeer peer;
      peer.Serve_As("GlobalServer_Client");
      LoginTaskClass task(LoginTaskClass::STATE_CONNECTED);
      task.Run();  // connects, pumping the peer through the exchange, and asks for the version check
      ASSERT_TRUE(task.Is_Connected());
      peer.Set_Client_Step([&task] { task.Run(); });
      peer.Expect(VersionRequestPacketClass::TYPE);
      c.Script(peer);
      peer.Run_Client(3);
      EXPECT_TRUE(peer.Run()) << peer.Transcript_Text();
      EXPECT_EQ(task.Get_State(), LoginTaskClass::STATE_ERROR);
      EXPECT_FALSE(task.Is_Character_List_Received());
    }
    Set_Character_Screen_Factory(screens);
  }
  Stop_App();
}

}  // namespace
