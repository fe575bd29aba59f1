// The login task against a stand-in global server: the version request on connecting, the verdicts,
// the character list (server slots and local files in the free ones), errors that keep the user in the
// flow or stop it, the ticket and the hand-over to the game, a lost connection, and no transport at all.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Tools/Pelloran/creator_task.h"
#include "app/Client/figures/charview.h"
#include "app/Client/tasks/tsk_login.h"
#include "app/Client/screens/ui_shipcust.h"
#include "app/Common/connect.h"
#include "app/Packets/pkavatarlist.h"
#include "app/Packets/pkglobal.h"
#include "app/Packets/pkversion.h"
#include "tests/support/creator_run.h"

namespace {

using creatortest::CreatorRun;

struct FakeServer {
  std::vector<std::string> Sent;
  std::deque<std::unique_ptr<PacketClass>> Replies;
  bool Up = true;
  int Made = 0;
};
FakeServer* g_server = nullptr;

class FakeConnection : public ConnectionClass {
 public:
  bool Send_Packet(PacketClass* message) override {
    std::string what = "?";
    if (auto* m = dynamic_cast<VersionRequestPacketClass*>(message))
      what = "version " + std::to_string(m->Major) + "." + std::to_string(m->Minor);
    else if (auto* m = dynamic_cast<GlobalTicketRequestPacketClass*>(message))
      what = "ticket " + std::to_string(m->CharacterSlot);
    else if (auto* m = dynamic_cast<GlobalDeleteCharacterPacketClass*>(message))
      what = "delete " + std::to_string(m->CharacterSlot);
    else if (dynamic_cast<GlobalCreateCharacterPacketClass*>(message) != nullptr)
      what = "create";
    g_server->Sent.push_back(what);
    return true;
  }
  std::unique_ptr<PacketClass> Get_Packet() override {
    if (g_server->Replies.empty()) return nullptr;
    std::unique_ptr<PacketClass> next = std::move(g_server->Replies.front());
    g_server->Replies.pop_front();
    return next;
  }
  bool Is_Connected() override { return g_server->Up; }
};

class LoginServer : public CreatorRun {
 protected:
  LoginServer() {
    Expect_Report("ASSERTION FAILED: Network_INI.Is_Loaded()", "no network.ini: the fake server in the connection factory stands for every address");
    Expect_Reports({"ASSERTION FAILED: new_connection", " tsk_login.cpp 562"}, "a run without a transport gets no connection");
  }
  void SetUp() override {
    CreatorRun::SetUp();
    g_server = &Server;
  }
  void TearDown() override {
    Stop_App();  // a failed test's program stops while its connections still reach the fake server
    g_server = nullptr;
    CreatorRun::TearDown();
  }
  // The program as it starts, with the fake server in the connection factory in place of TCP (the
  // start-up installs the real transports).
  bool Start_App(const char* command_line = "-W") {
    if (!CreatorRun::Start_App(command_line)) return false;
    ConnectionFactoryHooks hooks;
    hooks.Create_TCP = [](const char*, int32_t, bool) -> std::unique_ptr<ConnectionClass> {
      ++g_server->Made;
      return std::make_unique<FakeConnection>();
    };
    Set_Connection_Factory_Hooks(hooks);
    return true;
  }
  FakeServer Server;
};

TEST_F(LoginServer, VersionListTicketAndHandOver) {
  ASSERT_TRUE(Start_App());
  {
    LoginTaskClass task(LoginTaskClass::STATE_CONNECTED);
    task.Run();
    EXPECT_TRUE(task.Is_Connected());
    EXPECT_EQ(Server.Sent, (std::vector<std::string>{"version 1.0"}));
    EXPECT_EQ(Server.Made, 1);

    // The list: slot 1 from the server, slot 3 from its local file, the galaxies copied.
    static int loaded_slot = -1;
    LocalCharacterFileHooks local;
    local.Load = [](int slot, CharacterInfoClass& info, AvatarDescClass&, ShipCustomizationClass&) {
      if (slot != 3) return false;
      loaded_slot = slot;
      info.avatar_id = -1;
      info.shard_id = -1;
      return true;
    };
    const LocalCharacterFileHooks previous_local = Set_Local_Character_File_Hooks(local);
    auto list = std::make_unique<AvatarListPacketClass>();
    list->Characters[1].avatar_id = 55;
    list->Characters[1].shard_id = 2;
    GalaxyEntryClass galaxy;
    galaxy.GalaxyID = 2;
    galaxy.Available = 1;
    galaxy.MasterAddress = 0xC0A80002;
    galaxy.Set_Name("Second");
    list->Galaxies.push_back(galaxy);
    Server.Replies.push_back(std::make_unique<VersionResponsePacketClass>(0));
    Server.Replies.push_back(std::move(list));
    // State 7 asks for the list; the request answers that the server sends it by itself, so the login
    // screen (1) comes next, and the replies are processed in the same cycle.
    task.Run();
    EXPECT_EQ(task.Get_State(), LoginTaskClass::STATE_LOGIN);
    EXPECT_TRUE(task.Is_Character_List_Received());
    EXPECT_EQ(task.Get_Reply_Status(), 1);
    EXPECT_TRUE(task.Is_Slot_Used(1));
    EXPECT_TRUE(task.Is_Registered_Character(1));
    EXPECT_TRUE(task.Is_Slot_Used(3));
    EXPECT_FALSE(task.Is_Registered_Character(3));
    EXPECT_EQ(loaded_slot, 3);
    ASSERT_EQ(task.Get_Galaxies().size(), 1u);
    EXPECT_STREQ(task.Get_Galaxies().front().Get_Name(), "Second");
    task.Set_State(LoginTaskClass::STATE_WAIT_LIST);
    task.Run();  // state 8 sees the list
    EXPECT_EQ(task.Get_State(), LoginTaskClass::STATE_SELECT);
    EXPECT_FALSE(task.Is_Character_List_Received());

    // Entering the galaxy of the server's character asks for its ticket.
    task.Set_Current_Slot(1);
    task.Enter_Selected_Galaxy();
    EXPECT_EQ(task.Get_State(), LoginTaskClass::STATE_PLAY);
    EXPECT_EQ(Server.Sent.back(), "ticket 1");

    // The ticket: the game starts with it; "-SECT" is not given, so the sector stays.
    static int started = 0;
    const LoginStartGameHook previous_start =
        Set_Login_Start_Game_Hook([](LoginTaskClass&, const LoginTicketClass& ticket, uint32_t master_address) {
          // The master server address of the character's galaxy goes with the ticket.
          started = ticket.Get_Grant() == 99 && master_address == 0xC0A80002 ? 1 : -1;
          return true;
        });
    task.Run();  // no ticket yet: waits
    EXPECT_EQ(started, 0);
    LoginTicketClass ticket;
    ticket.Grant = 99;
    Server.Replies.push_back(std::make_unique<GlobalTicketPacketClass>(0, ticket));
    task.Run();  // the reply arrives after this cycle's step
    task.Run();
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(task.Is_Yield_Allowed());
    Set_Login_Start_Game_Hook(previous_start);
    Set_Local_Character_File_Hooks(previous_local);
  }
  Stop_App();
}

TEST_F(LoginServer, RefusalsErrorsAndLostConnection) {
  ASSERT_TRUE(Start_App());
  {
    struct Case {
      std::function<std::unique_ptr<PacketClass>()> reply;
      int from, want;
      const char* what;
    };
    const Case cases[] = {
        {[] { return std::make_unique<VersionResponsePacketClass>(1); }, 7, 15, "client too old"},
        {[] { return std::make_unique<VersionResponsePacketClass>(2); }, 7, 15, "server too old"},
        {[] { return std::make_unique<GlobalErrorPacketClass>(0, 10, "That name is taken."); }, 8, 1,
         "a naming refusal goes back to the login"},
        {[] { return std::make_unique<GlobalErrorPacketClass>(0, 10, "That name is taken."); }, 5, 5,
         "a naming refusal on the galaxy screen stays"},
        {[] { return std::make_unique<GlobalErrorPacketClass>(0, 4, "Account closed."); }, 2, 15, "other errors stop"},
        {[] { return std::make_unique<GlobalTicketPacketClass>(1000, LoginTicketClass()); }, 16, 15,
         "not authorised"},
        {[] { return std::make_unique<GlobalTicketPacketClass>(1002, LoginTicketClass()); }, 16, 2,
         "a full galaxy goes back to the selection"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // The task connects in a state that allows it; the ticket cases then wait in state 16.
      LoginTaskClass task(c.from == 16 ? 5 : c.from);
      task.Run();
      EXPECT_TRUE(task.Is_Connected());
      if (c.from == 16) task.Set_State(16, true);
      Server.Replies.push_back(c.reply());
      task.Process_Replies();
      EXPECT_EQ(task.Get_State(), c.want);
    }

    // The current screen is offered every error first: the ship screen takes a refused ship name (no
    // box, the flow stays), and leaves the others to the task.
    {
      const struct {
        int kind, code, want_state;
        bool box;
      } offers[] = {{6, 17, LoginTaskClass::STATE_SHIP, false}, {0, 4, LoginTaskClass::STATE_ERROR, true}};
      // The game's ship screen on the game's view.
      const CharacterScreenFactory previous =
          Set_Character_Screen_Factory([](CharacterViewClass* view, int mode, const LayerClass& layer) -> InterfaceClass* {
            return mode == LoginTaskClass::STATE_SHIP ? new ShipCustomizeInterface(view, layer, false, false) : nullptr;
          });
      for (const auto& o : offers) {
        SCOPED_TRACE(o.code);
        ReportCapture reports;
        LoginTaskClass task(LoginTaskClass::STATE_SHIP);
        task.Run();
        EXPECT_NE(dynamic_cast<ShipCustomizeInterface*>(task.Peek_View()->Peek_Interface()), nullptr);
        Server.Replies.push_back(std::make_unique<GlobalErrorPacketClass>(o.kind, o.code, "Refused."));
        task.Process_Replies();
        EXPECT_EQ(task.Get_State(), o.want_state);
        EXPECT_EQ(task.Peek_View()->Get_Dialog_Box()->Is_Active(), o.box);
        EXPECT_EQ(task.Get_Server_Error_Code(), o.box ? o.code : 0);
        EXPECT_EQ(reports.Contains("BAD SHIP NAME"), !o.box);
      }
      Set_Character_Screen_Factory(previous);
    }

    // The connection drops: the box says so and the state stops.
    LoginTaskClass task(LoginTaskClass::STATE_SELECT);
    task.Run();
    Server.Up = false;
    task.Run();
    EXPECT_EQ(task.Get_State(), LoginTaskClass::STATE_ERROR);
    Server.Up = true;
  }
  Stop_App();
}

TEST_F(LoginServer, NoTransportReportsAndKeepsRunning) {
  ASSERT_TRUE(Start_App());
  Set_Connection_Factory_Hooks(ConnectionFactoryHooks{});
  {
    ReportCapture reports;
    LoginTaskClass task(LoginTaskClass::STATE_LOGIN);
    task.Run();
    EXPECT_FALSE(task.Is_Connected());
    EXPECT_TRUE(reports.Contains("GlobalConnection"));
    EXPECT_EQ(task.Get_State(), LoginTaskClass::STATE_LOGIN);
    // The creator's task never connects.
    reports.Clear();
    CreatorTaskClass creator;
    creator.Run();
    EXPECT_FALSE(creator.Is_Connected());
    EXPECT_FALSE(reports.Contains("GlobalConnection"));
  }
  Stop_App();
}

}  // namespace

namespace {

using creatortest::CreatorRun;

// Fast start: no screens; the list, a temporary character in slot 5 named from the login name (every
// character that is no letter becomes "X"), its approval, then the ticket request for its galaxy.
TEST_F(LoginServer, FastStartMakesATemporaryCharacter) {
  ASSERT_TRUE(Start_App("-W -FASTSTART -LOGIN me.test"));
  {
    LoginTaskClass task(LoginTaskClass::STATE_LOGIN);
    EXPECT_EQ(task.Get_State(), LoginTaskClass::STATE_FAST_START);
    EXPECT_EQ(task.Peek_View(), nullptr);
    EXPECT_EQ(task.Get_Login_Name(), "me.test");
    EXPECT_EQ(Server.Sent, (std::vector<std::string>{"version 1.0"}));
    auto list = [](bool with_character) {
      auto message = std::make_unique<AvatarListPacketClass>();
      GalaxyEntryClass galaxy;
      galaxy.GalaxyID = 7;
      galaxy.Available = 1;
      message->Galaxies.push_back(galaxy);
      if (with_character) {
        message->Characters[4].avatar_id = 9;
        message->Characters[4].shard_id = 7;
      }
      return message;
    };
    task.Run();  // step 1: asks for the list
    EXPECT_EQ(task.Get_Fast_Start_Step(), 2);
    Server.Replies.push_back(list(false));
    task.Run();  // the list arrives
    task.Run();  // step 2: the character is made
    EXPECT_EQ(task.Get_Fast_Start_Step(), 3);
    EXPECT_EQ(Server.Sent.back(), "create");
    EXPECT_EQ(task.Get_Current_Slot(), 4);
    Server.Replies.push_back(list(true));
    task.Run();  // the approving list arrives
    task.Run();  // step 3: approved, the galaxy is entered
    EXPECT_EQ(task.Get_State(), LoginTaskClass::STATE_PLAY);
    EXPECT_EQ(Server.Sent.back(), "ticket 4");
  }
  Stop_App();
}

// A fast start shows no box, so no one can take the OK that ends the error state: a server that cannot be
// reached ends the front end as the OK would (state 17, the task lets the kernel stop), with the error
// written as debug output, instead of leaving the program waiting in state 15 for good.
TEST_F(LoginServer, FastStartThatCannotReachTheServerQuits) {
  ASSERT_TRUE(Start_App("-W -FASTSTART -LOGIN me.test"));
  Server.Up = false;
  {
    ReportCapture reports;
    LoginTaskClass task(LoginTaskClass::STATE_LOGIN);
    EXPECT_EQ(task.Peek_View(), nullptr);
    EXPECT_EQ(task.Get_State(), LoginTaskClass::STATE_ERROR);
    EXPECT_TRUE(reports.Contains("Couldn't connect to the server, try again later."));
    task.Run();
    EXPECT_EQ(task.Get_State(), LoginTaskClass::STATE_QUIT);
    EXPECT_TRUE(task.Is_Yield_Allowed());
    EXPECT_FALSE(task.Is_Connected());
    EXPECT_TRUE(Server.Sent.empty());
  }
  Server.Up = true;
  Stop_App();
}

}  // namespace
