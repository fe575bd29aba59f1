// The game task against the scripted peer as master server and as sector server, over real TCP on the
// loopback address through the program's own transports; the join limit, the hand-over results and the
// close wait against a connection of the test's own.

#include "app/Client/tasks/tsk_game.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Client/session/sclient.h"
#include "app/Common/connect.h"
#include "app/Common/net_transports.h"
#include "app/Packets/pkhandoff.h"
#include "app/Packets/pklifecycle.h"
#include "app/kernel/kernel.h"
#include "platform/kernel/kernel.h"
#include "tests/support/report_capture.h"
#include "tests/support/scripted_peer.h"

namespace {

using netpeer::ScriptedPeer;

// Builds the same ticket on each call, so a test can compare what arrives in a packet with a fresh
// copy. The two 32-bit halves of Grant differ, so a cut or swapped value would not match.
LoginTicketClass Test_Ticket() {
  LoginTicketClass ticket(1234);
  ticket.Grant = 0x1122334455667788LL;
  ticket.Sector = 9;
  return ticket;
}

// Gives each test a manual clock starting at 10000 ms, the real transports and a freshly released
// network INI. The hooks and the INI are shared by the whole process, so both are put back
// afterwards; otherwise a master name or port written by one test could reach the next.
class GameTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Set_Manual_Clock(true, 10000);
    // The old hooks are saved before the transports are installed, so that TearDown restores the
    // state from before the test.
    Previous = Set_Connection_Factory_Hooks(ConnectionFactoryHooks{});
    Install_Network_Transports();
    Release_Network_INI();
  }
  void TearDown() override {
    Set_Connection_Factory_Hooks(Previous);
    Release_Network_INI();
    plat::Set_Manual_Clock(false);
  }

  // The task started with the test ticket, outside any kernel's task list.
  std::unique_ptr<ClientTask> Start_Task(uint32_t master_address = 0) {
    // The ticket is a local that ends with this helper, so the pointer is good only during Start.
    // The kernel belongs to the fixture and outlives the task held by the test body.
    auto task = std::make_unique<ClientTask>("pilot", "secret", Absent_Session_Areas());
    const LoginTicketClass ticket = Test_Ticket();
    EXPECT_TRUE(task->Start(&Kernel, &ticket, master_address));
    return task;
  }

  KernelClass Kernel;
  ConnectionFactoryHooks Previous;
};

// The payload of a redirect to 127.0.0.1 at the port, both in network order.
std::function<void(RawPacketClass&)> Redirect_To(uint16_t port) {
  return [port](RawPacketClass& raw) {
    raw.Write_Long(0);
    raw.Write_Long_Net(0x7F000001);
    // The cast keeps the 16 bits: port 50000 (0xC350) is passed as -15536 and still goes out as C3
    // 50.
    raw.Write_Short_Net(static_cast<int16_t>(port));
  };
}

// Runs the whole path on one thread: each peer works through its script and calls the task's Run
// as its client step. The master must see the ticket before it sends the redirect, which carries
// the sector peer's real port; the sector must then see a login with the same grant.
TEST_F(GameTaskTest, JoinsTheMasterFollowsTheRedirectAndLogsInWithTheTicket) {
  ScriptedPeer master;
  ScriptedPeer sector;
  ASSERT_TRUE(master.Is_Listening());
  ASSERT_TRUE(sector.Is_Listening());
  master.Serve_As("MasterServer");
  std::unique_ptr<ClientTask> task = Start_Task();
  ASSERT_EQ(task->Get_Mode(), ClientTask::MODE_JOIN);
  // The steps capture a plain pointer because the unique_ptr keeps ownership, so neither peer may
  // run its script after the task is gone.
  ClientTask* running = task.get();
  master.Set_Client_Step([running] { running->Run(); });
  sector.Set_Client_Step([running] { running->Run(); });

  const LoginTicketClass expected = Test_Ticket();
  master
      .Expect(MasterJoinPacketClass::TYPE,
              [&](PacketClass& p) {
                const LoginTicketClass& t = static_cast<MasterJoinPacketClass&>(p).Ticket;
                return t.FirstWord == expected.FirstWord && t.Grant == expected.Grant && t.Sector == expected.Sector;
              })
      .Send_Raw(ClientRedirectPacketClass::TYPE, Redirect_To(sector.Get_Port()));
  EXPECT_TRUE(master.Run()) << master.Transcript_Text();
  // The join attempt is still counted at this point; carrying out the redirect sets the count back
  // to 0, as checked after the sector's script.
  EXPECT_EQ(task->Get_Redirect_Count(), 1);

  sector.Expect(LoginPacketClass::TYPE, [&](PacketClass& p) {
    auto& login = static_cast<LoginPacketClass&>(p);
    return login.Ticket.Grant == expected.Grant && login.GMName[0] == '\0' && login.Value == 0;
  });
  EXPECT_TRUE(sector.Run()) << sector.Transcript_Text();
  EXPECT_EQ(task->Get_Mode(), ClientTask::MODE_SECTOR);
  EXPECT_EQ(task->Get_Redirect_Count(), 0);
  EXPECT_NE(task->Peek_Master_Connection(), nullptr) << "the master connection stays for the next join";

  // A message of a type the program does not know is dropped with a report; the session stays.
  {
    ReportCapture reports;
    sector.Send_Raw(999, [](RawPacketClass& raw) { raw.Write_Long(7); }).Run_Client(3);
    EXPECT_TRUE(sector.Run()) << sector.Transcript_Text();
    EXPECT_GT(reports.Count(), 0u);
    EXPECT_EQ(task->Get_Mode(), ClientTask::MODE_SECTOR);
    EXPECT_FALSE(task->Is_Leaving());
  }

  // The sector server goes away before the Start message: back to the login front end.
  sector.Close();
  EXPECT_TRUE(sector.Run()) << sector.Transcript_Text();
  // The close travels over real TCP and may take several passes to show. The bound of 50 turns a
  // close that goes unnoticed into a failed check instead of an endless loop.
  for (int i = 0; i < 50 && !task->Is_Leaving(); ++i) task->Run();
  EXPECT_TRUE(task->Is_Leaving());
}

TEST_F(GameTaskTest, TheGalaxysMasterAddressIsJoinedAtThePortNetworkIniGives) {
  // "network.ini" names a host that does not exist: only the address handed in can reach the peer.
  ScriptedPeer master;
  ASSERT_TRUE(master.Is_Listening());
  // The "invalid" top-level domain is reserved and does not resolve, so a join that used the name
  // would fail. The port still has to come from this INI, since Start_Task is given only the
  // address.
  Get_Network_INI().Put_String("MasterServer", "Name", "no-such-master.invalid");
  Get_Network_INI().Put_Int("MasterServer", "Port", master.Get_Port());
  std::unique_ptr<ClientTask> task = Start_Task(0x7F000001);
  ClientTask* running = task.get();
  master.Set_Client_Step([running] { running->Run(); });
  const LoginTicketClass expected = Test_Ticket();
  master.Expect(MasterJoinPacketClass::TYPE, [&](PacketClass& p) {
    return static_cast<MasterJoinPacketClass&>(p).Ticket.Grant == expected.Grant;
  });
  EXPECT_TRUE(master.Run()) << master.Transcript_Text();
  // The script holds no redirect, so the task stays in the wait that follows a sent join.
  EXPECT_EQ(task->Get_Mode(), ClientTask::MODE_WAIT_FOR_REDIRECT);
  EXPECT_NE(task->Peek_Master_Connection(), nullptr);
}

// The count rises with each join attempt, not with redirects received. Fifty failed passes bring
// it to 50, which the check still allows; the 51st pass breaks the limit and the task leaves.
TEST_F(GameTaskTest, AMasterThatCannotBeReachedIsJoinedFiftyTimesThenTheTaskLeaves) {
  Set_Connection_Factory_Hooks(ConnectionFactoryHooks{});  // no transports: no connection can be made
  ReportCapture reports;
  std::unique_ptr<ClientTask> task = Start_Task();
  for (int i = 0; i < 50; ++i) task->Run();
  EXPECT_EQ(task->Get_Redirect_Count(), 50);
  EXPECT_EQ(task->Get_Mode(), ClientTask::MODE_JOIN) << "nothing sent, the join is tried again";
  EXPECT_FALSE(task->Is_Leaving());
  EXPECT_EQ(task->Peek_Master_Connection(), nullptr);
  EXPECT_TRUE(reports.Contains("Master_Connection"));
  task->Run();
  EXPECT_TRUE(task->Is_Leaving());
  EXPECT_TRUE(reports.Contains("RedirectCount <= 50"));
}

// The mode check only reports: a redirect during MODE_JOIN still switches to the sector and clears
// the count. The tests below use this as a short way into sector mode without a master.
TEST_F(GameTaskTest, RedirectOutsideItsWaitIsReportedAndCarriedOut) {
  Set_Connection_Factory_Hooks(ConnectionFactoryHooks{});
  std::unique_ptr<ClientTask> task = Start_Task();
  ReportCapture reports;
  task->Redirect(0x7F000001, 1);
  EXPECT_TRUE(reports.Contains("Mode == MODE_WAIT_FOR_REDIRECT"));
  EXPECT_EQ(task->Get_Mode(), ClientTask::MODE_SECTOR);
  EXPECT_EQ(task->Get_Redirect_Count(), 0);
}

// A message whose handler hands the session a result through the session's own operations.
class ResultPacket : public PacketClass {
 public:
  explicit ResultPacket(int kind) : Kind(kind) {}
  bool Process_Packet(PacketSessionClass* instance) override {
    // The static cast holds only while the session handling the packet is a ClientClass, as the
    // task's own client is.
    SpaceClientClass* client = static_cast<ClientClass*>(instance)->As_Space_Client();
    // Kind 4 means a hand-over here; other values go to Log_Off as its kind. The grant is changed
    // before the result is set, so the ticket is ready when the task acts on the result. Log-off
    // and confirmation happen in one message, so a single Run sees the finished result.
    if (Kind == 4) {
      client->Get_Ticket().Grant = 77;
      client->Set_Result(SpaceClientClass::RESULT_HANDOFF);
    } else {
      client->Log_Off(Kind);
      client->Confirm_Logoff();
    }
    return true;
  }
  int Kind;
};

// Stands in for the network with exactly one message. Get_Packet moves it out, which leaves the
// pointer null, so later calls report that nothing is waiting.
class OneMessageConnection : public ConnectionClass {
 public:
  explicit OneMessageConnection(int kind) : Message(std::make_unique<ResultPacket>(kind)) {}
  std::unique_ptr<PacketClass> Get_Packet() override { return std::move(Message); }
  std::unique_ptr<PacketClass> Message;
};

// The connection must be installed before Run, because a sector session without one makes the task
// leave. The grant of 77 set by the packet has to reach the task's own ticket, which the next join
// uses.
TEST_F(GameTaskTest, HandOffJoinsAgainWithTheSessionsTicket) {
  Set_Connection_Factory_Hooks(ConnectionFactoryHooks{});
  std::unique_ptr<ClientTask> task = Start_Task();
  task->Redirect(0x7F000001, 1);
  task->Get_Client()->Install_Connection(std::make_unique<OneMessageConnection>(4));
  task->Run();
  EXPECT_EQ(task->Get_Mode(), ClientTask::MODE_JOIN);
  EXPECT_EQ(task->Get_Ticket().Grant, 77);
}

TEST_F(GameTaskTest, DesktopLogoffWaitsForCloseAndEndsWithoutQueuedMessages) {
  Set_Connection_Factory_Hooks(ConnectionFactoryHooks{});
  std::unique_ptr<ClientTask> task = Start_Task();
  task->Redirect(0x7F000001, 1);
  task->Get_Client()->Install_Connection(std::make_unique<OneMessageConnection>(SpaceClientClass::LOGOFF_DESKTOP));
  task->Run();
  EXPECT_EQ(task->Get_Mode(), ClientTask::MODE_WAIT_FOR_CLOSE);
  // The clock stands still at 10000 ms, so the deadline is second 10 + 5 = 15. The next Run leaves
  // without time having moved, which shows that an empty queue ends the wait before the deadline.
  EXPECT_EQ(task->Get_Close_Deadline(), static_cast<time_t>(plat::timeGetTime() / 1000 + 5));
  EXPECT_FALSE(task->Is_Leaving());
  task->Run();
  EXPECT_TRUE(task->Is_Leaving()) << "no reliable message is queued";
}

// The picture number is the second modulo 7: 13 and 20 both give 6. The other set does not follow
// that cycle, as second 13 still gives its picture 00.
TEST(GameTaskStatics, SplashPicturesVersionAndBuild) {
  EXPECT_EQ(Splash::Picture_Name(0, 0), "install00a");
  EXPECT_EQ(Splash::Picture_Name(0, 13), "install06a");
  EXPECT_EQ(Splash::Picture_Name(0, 20), "install06a") << "repeats every 7 seconds";
  EXPECT_EQ(Splash::Picture_Name(1, 13), "starmap00a");
  EXPECT_EQ(Get_Client_Version().Major, 0);
  EXPECT_EQ(Get_Client_Version().Minor, 0);
  EXPECT_STREQ(Get_Build_Name(), "Release");
}

// Only the kernel is missing here. The refusal comes before a client is created, and a null
// password is held as an empty string.
TEST(GameTaskStatics, StartWithoutKernelOrTicketIsRefused) {
  ClientTask task("a", nullptr, Absent_Session_Areas());
  ReportCapture reports;
  const LoginTicketClass ticket;
  EXPECT_FALSE(task.Start(nullptr, &ticket, 0));
  EXPECT_TRUE(reports.Contains("kernel && ticket"));
  EXPECT_EQ(task.Get_Client(), nullptr);
  EXPECT_EQ(task.Get_Password(), "");
}

}  // namespace

namespace {

TEST_F(GameTaskTest, ASectorServerThatCannotBeReachedEndsTheSession) {
  Set_Connection_Factory_Hooks(ConnectionFactoryHooks{});
  std::unique_ptr<ClientTask> task = Start_Task();
  // Setting the wait mode first makes the redirect an expected one. With no transports the sector
  // cannot be connected, and the first Run already leaves.
  task->Set_Mode(ClientTask::MODE_WAIT_FOR_REDIRECT);
  task->Redirect(0x7F000001, 1);
  ASSERT_EQ(task->Get_Mode(), ClientTask::MODE_SECTOR);
  task->Run();
  EXPECT_TRUE(task->Is_Leaving()) << "back to the login front end, not waiting for ever";
}

}  // namespace
