// The scripted peer itself: a client connection in the same thread (its waiting connect pumps the peer),
// every kind of step, the transcript, and the ways a script fails.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Qflib/ini.h"
#include "app/Common/connect.h"
#include "app/Common/tcpconn.h"
#include "app/Packets/pkglobal.h"
#include "app/Packets/pkversion.h"
#include "platform/kernel/kernel.h"
#include "platform/window/window.h"
#include "tests/support/report_capture.h"
#include "tests/support/scripted_peer.h"

namespace {

using netpeer::ScriptedPeer;

class ScriptedPeerTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::Set_Manual_Clock(true, 1000); }
  void TearDown() override {
    plat::Set_Manual_Clock(false);
    // Serve_As puts the peer's port into the network settings. They are released after each test
    // so that the next one does not find the port of a peer that is gone.
    Release_Network_INI();
  }

  // The client: reads what arrives into Got, as Describe lines.
  void Client_Reads(ScriptedPeer& peer, TCPConnectionClass& client) {
    // The step refers to the client and to this fixture, so the client must live for as long as
    // the peer may run steps. Every call is counted, even one that reads nothing.
    peer.Set_Client_Step([this, &client] {
      ++ClientSteps;
      while (std::unique_ptr<PacketClass> packet = client.Get_Packet()) Got.push_back(netpeer::Describe(*packet));
    });
  }
  std::vector<std::string> Got;
  int ClientSteps = 0;
};

TEST_F(ScriptedPeerTest, AScriptRunsAgainstAClientInTheSameThread) {
  for (bool use_key : {true, false}) {
    SCOPED_TRACE(use_key ? "with the test key" : "without a key");
    // Both passes share one fixture, so lines from the first would otherwise be counted in the
    // second.
    Got.clear();
    ScriptedPeer::Options options;
    options.UseKey = use_key;
    ScriptedPeer peer(options);
    ASSERT_TRUE(peer.Is_Listening());
    peer.Serve_As("GlobalServer_Client");
    EXPECT_EQ(Get_Network_INI().Get_Int("GlobalServer_Client", "Port", 0), peer.Get_Port());

    TCPConnectionClass client("127.0.0.1", peer.Get_Port(), true);
    ASSERT_TRUE(client.Connect(true));
    Client_Reads(peer, client);
    VersionRequestPacketClass request(1, 0);
    ASSERT_TRUE(client.Send_Packet(&request));

    VersionResponsePacketClass split_message(2);
    std::unique_ptr<RawPacketClass> raw = split_message.Build_Raw_Packet();
    std::vector<uint8_t> bytes(PACKET_HEADER_SIZE);
    raw->Header.Encode(bytes.data());
    bytes.insert(bytes.end(), raw->Payload.Get_Buffer(), raw->Payload.Get_Buffer() + raw->Payload.Get_Size());

    // These calls queue the steps, and Run below carries them out. The request sent above is
    // already under way when the script starts by expecting it.
    peer.Expect(VersionRequestPacketClass::TYPE,
                [](PacketClass& p) { return static_cast<VersionRequestPacketClass&>(p).Major == 1; })
        .Send([] { return std::make_unique<VersionResponsePacketClass>(0); })
        .Send_Raw(GlobalErrorPacketClass::TYPE,
                  [](RawPacketClass& r) {
                    // Two longs of four bytes and "raw" with its terminating null make 12 bytes of
                    // payload. With the four-byte header that is the 16 in the transcript line
                    // "send raw 112 16".
                    r.Write_Long_Net(0);
                    r.Write_Long_Net(12);
                    r.Write_String("raw");
                  })
        .Send_Split(bytes, {1, 5})
        .Advance_Clock(250)
        .Run_Client(2)
        .Close();
    // The clock is manual, so the difference measured after Run comes from the script and not from
    // real time. The check asks for at least 250, which leaves room for other steps that move the
    // clock.
    const uint32_t before = plat::timeGetTime();
    EXPECT_TRUE(peer.Run()) << peer.Transcript_Text();
    EXPECT_TRUE(peer.Is_Done());
    EXPECT_GE(plat::timeGetTime() - before, 250u);

    // The split message is 8 bytes long. The cuts at offsets 1 and 5 give pieces of 1, 4 and 3
    // bytes, the first ending inside the header and the second inside the payload. The two "client
    // x1" lines belong to the split: the client gets a turn between pieces and must hold on to an
    // unfinished message.
    const std::vector<std::string> expected = {
        "connected",
        "recv VersionRequest { Major=1 Minor=0 }",
        "send VersionResponse { Status=0 }",
        "send raw 112 16",
        "send 1 bytes",
        "client x1",
        "send 4 bytes",
        "client x1",
        "send 3 bytes",
        "clock +250",
        "client x2",
        "close",
    };
    EXPECT_EQ(peer.Get_Transcript(), expected);
    ASSERT_EQ(peer.Get_Received().size(), 1u);
    // The client got every message whole, in order, and then sees the close.
    for (int i = 0; i < 3; ++i) {
      while (std::unique_ptr<PacketClass> packet = client.Get_Packet()) Got.push_back(netpeer::Describe(*packet));
    }
    // The three are the built response, the raw error and the split response; the pieces of the
    // last one must count as a single message.
    ASSERT_EQ(Got.size(), 3u);
    EXPECT_EQ(Got[0], "VersionResponse { Status=0 }");
    EXPECT_EQ(Got[2], "VersionResponse { Status=2 }");
    EXPECT_FALSE(client.Is_Connected());
    EXPECT_TRUE(client.Is_Finished());
  }
}

TEST_F(ScriptedPeerTest, WrongTypesSilentClientsAndStepsAfterTheCloseFail) {
  {
    ScriptedPeer peer;
    TCPConnectionClass client("127.0.0.1", peer.Get_Port(), true);
    ASSERT_TRUE(client.Connect(true));
    Client_Reads(peer, client);
    // The client sends type 105 where the script expects type 0. The response queued after it must
    // then not go out.
    GlobalTicketRequestPacketClass ticket(4);
    client.Send_Packet(&ticket);
    peer.Expect(VersionRequestPacketClass::TYPE).Send([] { return std::make_unique<VersionResponsePacketClass>(0); });
    EXPECT_FALSE(peer.Run());
    EXPECT_EQ(peer.Get_Failure(), "expected type 0, got 105");
    EXPECT_EQ(peer.Get_Transcript().back(), "failed: expected type 0, got 105");
    EXPECT_EQ(peer.Get_Transcript().size(), 3u);  // connected, the message, the failure: nothing sent
  }
  {
    ScriptedPeer::Options options;
    // The client sends nothing, so the wait ends after five turns, well defined and quick.
    options.Budget = 5;
    ScriptedPeer peer(options);
    TCPConnectionClass client("127.0.0.1", peer.Get_Port(), true);
    ASSERT_TRUE(client.Connect(true));
    Client_Reads(peer, client);
    peer.Expect(VersionRequestPacketClass::TYPE);
    EXPECT_FALSE(peer.Run());
    // The first 0 is the index of the step in the script, the second the type it was waiting for.
    EXPECT_EQ(peer.Get_Failure(), "step 0 (expect 0) waited too long");
    // The counter is not reset between these blocks, so it would also include client steps taken
    // in the one above.
    EXPECT_EQ(ClientSteps, 5);
  }
  {
    ScriptedPeer peer;
    TCPConnectionClass client("127.0.0.1", peer.Get_Port(), true);
    ASSERT_TRUE(client.Connect(true));
    Client_Reads(peer, client);
    peer.Close().Send([] { return std::make_unique<VersionResponsePacketClass>(0); });
    EXPECT_FALSE(peer.Run());
    EXPECT_EQ(peer.Get_Failure(), "send after the connection was closed");
    peer.Run_Kernel_Cycles(1);
  }
  {
    // The client goes away while the peer waits for a message.
    ScriptedPeer peer;
    auto client = std::make_unique<TCPConnectionClass>("127.0.0.1", peer.Get_Port(), true);
    ASSERT_TRUE(client->Connect(true));
    // The client is held by pointer so that its own step can destroy it while the peer waits. If
    // the step runs again, resetting an empty pointer does nothing.
    peer.Set_Client_Step([&client] { client.reset(); });
    peer.Expect(VersionRequestPacketClass::TYPE);
    EXPECT_FALSE(peer.Run());
    EXPECT_EQ(peer.Get_Failure(), "the client closed before type 0");
  }
  {
    // No kernel was given for kernel cycles.
    ScriptedPeer peer;
    // No client is created in this block, so the failure must be reported without a connection.
    peer.Run_Kernel_Cycles(2);
    EXPECT_FALSE(peer.Run());
    EXPECT_EQ(peer.Get_Failure(), "no kernel to run");
  }
}

LRESULT Recording_Procedure(HWND, UINT message, WPARAM wparam, LPARAM) {
  static_cast<void>(wparam);
  // For this one message wparam is the address of the caller's counter. The message number has to
  // be tested first, because other window messages carry other values there.
  if (message == WM_USER + 7) ++*reinterpret_cast<int*>(wparam);
  return 0;
}

TEST_F(ScriptedPeerTest, PostedWindowMessagesReachTheWindow) {
  plat::window::WindowConfig config;
  config.Windowed = true;
  config.Hidden = true;
  ASSERT_NE(plat::window::Create_Main_Window(config, &Recording_Procedure), nullptr);
  int seen = 0;
  ScriptedPeer peer;
  peer.Set_Client_Step([] {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  });
  // Posting leaves the message in the queue; the client step that follows takes it out and
  // dispatches it. The counter must stay alive until then. With no client connected, the
  // transcript has no "connected" line.
  peer.Post_Message(WM_USER + 7, reinterpret_cast<WPARAM>(&seen), 0).Run_Client(1);
  EXPECT_TRUE(peer.Run());
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(peer.Get_Transcript(), (std::vector<std::string>{"post " + std::to_string(WM_USER + 7), "client x1"}));
  plat::window::Close_Main_Window();
}

}  // namespace
