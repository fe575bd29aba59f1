// The scripted peer as a reliable-UDP server: the same script gives the same transcript and the same
// messages over TCP, over the reliable UDP, and over the reliable UDP through a relay that loses,
// repeats and reorders datagrams.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Common/tcpconn.h"
#include "app/Common/udpconn.h"
#include "app/Packets/pkglobal.h"
#include "app/Packets/pkversion.h"
#include "platform/kernel/kernel.h"
#include "tests/support/scripted_peer.h"

namespace {

using netpeer::ScriptedPeer;

// What one run leaves behind, so that runs over different transports can be compared field by
// field. Got holds a description of each message the client read, in the order it came; the three
// counters stay zero when the peer has no relay.
struct PeerRun {
  std::vector<std::string> Transcript;
  std::vector<std::string> Got;
  bool Passed = false;
  bool ClientClosed = false;
  int Dropped = 0;
  int Duplicated = 0;
  int Held = 0;
};

// Runs the script with a client of the given kind against a peer of the given options.
PeerRun Run_Script(ScriptedPeer::Options options, bool udp) {
  PeerRun run;
  ScriptedPeer peer(options);
  std::unique_ptr<ConnectionClass> client;
  if (udp) {
    client = std::make_unique<UDPConnectionClass>("127.0.0.1", peer.Get_Port(), true);
    bool connected = false;
    // Connects in steps rather than waiting, because the peer runs in this same thread and needs
    // its turn between them. The loop's own advances end the attempt after 3000 steps of 10 ms, 30
    // seconds on the manual clock.
    for (int i = 0; i < 3000 && !connected; ++i) {
      connected = client->Connect(false);
      peer.Pump();
      plat::Advance_Manual_Clock(10);
    }
    EXPECT_TRUE(connected);
    EXPECT_TRUE(client->Is_Connected());
  } else {
    client = std::make_unique<TCPConnectionClass>("127.0.0.1", peer.Get_Port(), true);
    EXPECT_TRUE(client->Connect(true));
  }
  ConnectionClass* reader = client.get();
  // The step reads until nothing is waiting. It holds a reference to run and a plain pointer to
  // the client, so it may be called only while both are alive in this function.
  peer.Set_Client_Step([&run, reader] {
    while (std::unique_ptr<PacketClass> packet = reader->Get_Packet()) run.Got.push_back(netpeer::Describe(*packet));
  });
  VersionRequestPacketClass request(1, 0);
  EXPECT_TRUE(client->Send_Packet(&request));
  LoginTicketClass ticket;
  ticket.Grant = 77;
  // Three messages go out before the close, the ticket last; the read loop below and the callers'
  // checks rely on that count and order.
  peer.Expect(VersionRequestPacketClass::TYPE)
      .Send([] { return std::make_unique<VersionResponsePacketClass>(0); })
      .Send_Raw(GlobalErrorPacketClass::TYPE,
                [](RawPacketClass& r) {
                  r.Write_Long_Net(0);
                  r.Write_Long_Net(12);
                  r.Write_String("raw");
                })
      .Send([ticket] { return std::make_unique<GlobalTicketPacketClass>(0, ticket); })
      .Run_Client(2)
      .Close();
  run.Passed = peer.Run();
  EXPECT_TRUE(run.Passed) << peer.Transcript_Text();
  // The client reads on until everything came and it sees the close.
  for (int i = 0; i < 3000 && (run.Got.size() < 3 || client->Is_Connected()); ++i) {
    while (std::unique_ptr<PacketClass> packet = client->Get_Packet()) run.Got.push_back(netpeer::Describe(*packet));
    // Messages and the close can still be on their way when the script ends, so the peer and the
    // clock keep moving until both have come. 3000 turns of 20 ms bound this at 60 seconds.
    peer.Pump();
    plat::Advance_Manual_Clock(20);
  }
  run.ClientClosed = !client->Is_Connected();
  run.Transcript = peer.Get_Transcript();
  if (const netpeer::LossyRelay* relay = peer.Peek_Relay()) {
    run.Dropped = relay->Get_Dropped();
    run.Duplicated = relay->Get_Duplicated();
    run.Held = relay->Get_Held();
  }
  return run;
}

class UDPPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock becomes manual before a manager can start, and the manager and flow allowances are
    // reset because they outlive a single test.
    plat::Set_Manual_Clock(true, 1000);
    Reset_Flow_Allowances();
    Shutdown_Reliable_UDP();
  }
  void TearDown() override {
    // The manager goes first, so that no connection of it sees the clock jump back to real time.
    Shutdown_Reliable_UDP();
    plat::Set_Manual_Clock(false);
  }
};

TEST_F(UDPPeerTest, TheScriptGivesTheTCPTranscriptOverReliableUDPAndThroughALossyRelay) {
  const PeerRun tcp = Run_Script(ScriptedPeer::Options(), false);
  // The TCP run is the yardstick for all the others, so the test stops here if it failed.
  ASSERT_TRUE(tcp.Passed);
  ASSERT_EQ(tcp.Got.size(), 3u);
  EXPECT_EQ(tcp.Got[0], "VersionResponse { Status=0 }");
  EXPECT_TRUE(tcp.ClientClosed);

  ScriptedPeer::Options udp_options;
  udp_options.ReliableUDP = true;
  const PeerRun udp = Run_Script(udp_options, true);
  EXPECT_EQ(udp.Transcript, tcp.Transcript);
  EXPECT_EQ(udp.Got, tcp.Got);
  EXPECT_TRUE(udp.ClientClosed);

  for (const uint32_t seed : {1u, 7u, 2026u}) {
    SCOPED_TRACE("relay seed " + std::to_string(seed));
    ScriptedPeer::Options lossy = udp_options;
    lossy.Relay = true;
    lossy.RelaySeed = seed;
    lossy.Budget = 3000;
    const PeerRun relayed = Run_Script(lossy, true);
    EXPECT_EQ(relayed.Transcript, tcp.Transcript);
    EXPECT_EQ(relayed.Got, tcp.Got);
    EXPECT_TRUE(relayed.ClientClosed);
    // The next seed starts with a fresh manager, with no connections left from this run.
    Shutdown_Reliable_UDP();
  }
}

TEST_F(UDPPeerTest, TheRelayLosesRepeatsAndHoldsBackByItsSeed) {
  // Summed over the seeds, since one short run may by chance pass without a loss, a repeat or a
  // hold; each kind has to occur only once in the three runs.
  int dropped = 0, duplicated = 0, held = 0;
  for (const uint32_t seed : {99u, 3u, 11u}) {
    SCOPED_TRACE("relay seed " + std::to_string(seed));
    ScriptedPeer::Options options;
    options.ReliableUDP = true;
    options.Relay = true;
    options.RelaySeed = seed;
    options.RelayOdds = netpeer::LossyRelay::Odds{20, 20, 20};
    options.Budget = 5000;
    const PeerRun run = Run_Script(options, true);
    EXPECT_TRUE(run.Passed);
    // Whatever the relay did, the messages came whole and in order, and the close came through.
    ASSERT_EQ(run.Got.size(), 3u);
    // The ticket was sent third, so finding it at index 2 shows that the order held.
    EXPECT_EQ(run.Got[2], "Global Ticket");
    EXPECT_TRUE(run.ClientClosed);
    dropped += run.Dropped;
    duplicated += run.Duplicated;
    held += run.Held;
    Shutdown_Reliable_UDP();
  }
  EXPECT_GT(dropped, 0);
  EXPECT_GT(duplicated, 0);
  EXPECT_GT(held, 0);
}

}  // namespace
