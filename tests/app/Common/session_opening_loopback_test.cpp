// The game session's opening as the scripted peer plays it (tests/support/session_peer.h): every
// message of the script decodes into the class of its type and travels unchanged over TCP and over
// reliable UDP; a client that answers the time request and asks to leave gets its time and the
// logoff confirmation; a peer that closes in the middle ends the run cleanly. And "network.ini" as the
// fixture writes it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Common/connect.h"
#include "app/Common/tcpconn.h"
#include "app/Common/udpconn.h"
#include "app/qfudp/cordcon.h"
#include "app/shared/auxdata/aux_data.h"
#include "platform/kernel/kernel.h"
#include "tests/support/session_peer.h"
#include "tests/support/temp_folder.h"

namespace {

using netpeer::ScriptedPeer;
using sessionpeer::OpeningOptions;
using sessionpeer::Script;

OpeningOptions Two_Objects() {
  OpeningOptions o;
  o.RedirectPort = 5005;
  o.Sector = 1;
  o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(10, 20, 30)));
  o.Objects.push_back(sessionpeer::Sample_Station(300));
  // The test's client sends no login of its own.
  o.WithLogin = false;
  return o;
}

class SessionOpeningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Set_Manual_Clock(true, 1000);
    Reset_Flow_Allowances();
    Shutdown_Reliable_UDP();
  }
  void TearDown() override {
    Shutdown_Reliable_UDP();
    Release_Network_INI();
    plat::Set_Manual_Clock(false);
  }
};

// Every message the peer sends decodes into its class with the values the script meant, and builds
// again into the same bytes.
TEST_F(SessionOpeningTest, EveryScriptMessageDecodesIntoItsClass) {
  OpeningOptions options = Two_Objects();
  options.WithLogin = true;
  Script script = sessionpeer::Login_Script(sessionpeer::LoginOptions());
  for (sessionpeer::ScriptMessage& m : sessionpeer::Master_Script(options)) script.push_back(std::move(m));
  for (sessionpeer::ScriptMessage& m : sessionpeer::Opening_Script(options)) script.push_back(std::move(m));
  std::vector<std::string> sent, expected;
  for (const sessionpeer::ScriptMessage& m : script) {
    if (m.FromClient) {
      expected.push_back(m.What);
      continue;
    }
    sent.push_back(m.What);
    const std::vector<uint8_t> bytes = sessionpeer::Entry_Bytes(m);
    std::unique_ptr<PacketClass> packet = Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_NE(packet, nullptr) << m.What;
    std::unique_ptr<RawPacketClass> again = packet->Build_Raw_Packet();
    ASSERT_NE(again, nullptr) << m.What;
    EXPECT_EQ(Wire_Bytes(*again), bytes) << m.What;
    EXPECT_EQ(again->Header.Type, m.Type) << m.What;
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"version response", "character list", "character list with the new one",
                                            "ticket", "redirect", "start", "avatar", "ship", "client type", "server parameters",
                                            "create 100", "position 100", "aux data 100", "group record",
                                            "create 101", "position 101", "aux data 101", "create 300", "position 300",
                                            "aux data 300", "client time", "logoff confirmation"}));
  EXPECT_EQ(expected, (std::vector<std::string>{"version request", "create character", "ticket request", "master join", "login",
                                                "time request", "logoff request"}));

  auto decoded = [&](const std::string& what) {
    for (const sessionpeer::ScriptMessage& m : script) {
      if (m.What != what) continue;
      const std::vector<uint8_t> bytes = sessionpeer::Entry_Bytes(m);
      return Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size()));
    }
    return std::unique_ptr<PacketClass>();
  };
  auto ticket = decoded("ticket");
  auto* t = dynamic_cast<GlobalTicketPacketClass*>(ticket.get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Ticket.Get_Grant(), 4242u);
  auto list = decoded("character list with the new one");
  auto* l = dynamic_cast<AvatarListPacketClass*>(list.get());
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->Characters[CHARACTER_SLOT_COUNT - 1].avatar_id, 31);
  auto redirect = decoded("redirect");
  auto* r = dynamic_cast<ClientRedirectPacketClass*>(redirect.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Get_Host_IP(), 0x7F000001u);
  EXPECT_EQ(r->Get_Host_Port(), 5005);
  EXPECT_EQ(r->Sector, 1);
  auto params = decoded("server parameters");
  auto* p = dynamic_cast<ServerParametersPacketClass*>(params.get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->BackdropBaseAsset, sessionpeer::SAMPLE_SKY_SPACE);
  EXPECT_EQ(p->SectorNum, 1u);
  EXPECT_LT(p->XMin, p->XMax);
  auto create = decoded("create 101");
  auto* c = dynamic_cast<CreatePacketClass*>(create.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GameID, 101);
  EXPECT_EQ(c->Type, 1);
  EXPECT_EQ(c->BaseAsset, sessionpeer::SAMPLE_SHIP);
  EXPECT_FLOAT_EQ(c->Scale, 1.0f);
  auto position = decoded("position 101");
  auto* at = dynamic_cast<SimplePositionalUpdatePacketClass*>(position.get());
  ASSERT_NE(at, nullptr);
  EXPECT_FLOAT_EQ(at->Position.z, 30.0f);

  // The replicated data reaches a tree of the object's kind whole.
  for (const auto& [what, kind, id, name] : {std::tuple{"aux data 101", 1, 101, "Dawn Runner"}, std::tuple{"aux data 300", 12, 300, "Outpost Dawn"}}) {
    auto aux = decoded(what);
    auto* a = dynamic_cast<AuxDataPacketClass*>(aux.get());
    ASSERT_NE(a, nullptr) << what;
    EXPECT_EQ(a->GameID, id);
    std::unique_ptr<AuxRecordNode> tree = Create_Aux_Data(kind, static_cast<uint32_t>(id));
    ASSERT_NE(tree, nullptr);
    std::vector<uint8_t> data = a->Data;
    LinearBuffer in(data.data(), static_cast<int>(data.size()), 16, false);
    ASSERT_TRUE(Apply_Aux_Data(tree.get(), in, nullptr)) << what;
    auto* named = Find_Delta<DeltaStringClass>(tree.get(), "Name");
    ASSERT_NE(named, nullptr) << what;
    EXPECT_STREQ(named->Get(), name) << what;
  }
}

struct OpeningRun {
  bool Passed = false;
  std::vector<std::string> Transcript;
  std::vector<std::vector<uint8_t>> Got;  // every message the client read, as it came
  uint32_t ClientSent = 0;                // the time stamp the client's request carried
  uint32_t TimeBack = 0;                  // the client's stamp as the time message returned it
  bool ClientClosed = false;
};

// The client's side: reads everything, asks for the time on Start and for leave once its time came.
OpeningRun Run_Opening(bool udp, const Script& script, size_t wanted) {
  OpeningRun run;
  ScriptedPeer::Options options;
  options.ReliableUDP = udp;
  options.Budget = 2000;
  // The peer tells a message's type by building it again, which stamps a time request anew: with the
  // clock standing still while the script runs, the stamp it answers is the client's.
  options.UdpClockStepMs = 0;
  ScriptedPeer peer(options);
  EXPECT_TRUE(peer.Is_Listening());
  std::unique_ptr<ConnectionClass> client;
  if (udp) {
    client = std::make_unique<UDPConnectionClass>("127.0.0.1", peer.Get_Port(), true);
    bool connected = false;
    for (int i = 0; i < 3000 && !connected; ++i) {
      connected = client->Connect(false);
      peer.Pump();
      plat::Advance_Manual_Clock(10);
    }
    EXPECT_TRUE(connected);
  } else {
    client = std::make_unique<TCPConnectionClass>("127.0.0.1", peer.Get_Port(), true);
    EXPECT_TRUE(client->Connect(true));
  }
  ConnectionClass* reader = client.get();
  auto read = [&run, reader] {
    while (std::unique_ptr<PacketClass> packet = reader->Get_Packet()) {
      run.Got.push_back(Wire_Bytes(*packet));
      if (dynamic_cast<StartPacketClass*>(packet.get()) != nullptr) {
        RequestTimePacketClass request;
        reader->Send_Packet(&request);
        run.ClientSent = request.TimeSent;
      }
      if (auto* time = dynamic_cast<SetClientTimePacketClass*>(packet.get())) {
        run.TimeBack = time->ClientSent;
        LogoffRequestPacketClass leave(100);
        reader->Send_Packet(&leave);
      }
    }
  };
  peer.Set_Client_Step(read);
  sessionpeer::Add_To_Peer(peer, script);
  run.Passed = peer.Run();
  EXPECT_TRUE(run.Passed) << peer.Transcript_Text();
  for (int i = 0; i < 3000 && run.Got.size() < wanted; ++i) {
    read();
    peer.Pump();
    plat::Advance_Manual_Clock(20);
  }
  run.Transcript = peer.Get_Transcript();
  run.ClientClosed = !client->Is_Connected();
  return run;
}

TEST_F(SessionOpeningTest, TheOpeningTravelsUnchangedOverTCPAndReliableUDP) {
  const Script script = sessionpeer::Opening_Script(Two_Objects());
  std::vector<std::vector<uint8_t>> sent;
  for (const sessionpeer::ScriptMessage& m : script)
    if (!m.FromClient) sent.push_back(sessionpeer::Entry_Bytes(m));

  const OpeningRun tcp = Run_Opening(false, script, sent.size());
  ASSERT_TRUE(tcp.Passed);
  ASSERT_EQ(tcp.Got.size(), sent.size());
  // The client time message is written when it is sent; all else is the script's bytes.
  for (size_t i = 0; i < sent.size(); ++i) {
    if (i + 2 == sent.size()) continue;
    EXPECT_EQ(tcp.Got[i], sent[i]) << "message " << i;
  }
  EXPECT_EQ(tcp.TimeBack, tcp.ClientSent);

  const OpeningRun udp = Run_Opening(true, sessionpeer::Opening_Script(Two_Objects()), sent.size());
  ASSERT_TRUE(udp.Passed);
  EXPECT_EQ(udp.Got.size(), tcp.Got.size());
  for (size_t i = 0; i + 2 < sent.size() && i < udp.Got.size(); ++i) EXPECT_EQ(udp.Got[i], sent[i]) << "message " << i;
  EXPECT_EQ(udp.TimeBack, udp.ClientSent);
  // The peer saw the same exchange on both transports, apart from the time stamps.
  auto exchange = [](const std::vector<std::string>& transcript) {
    std::vector<std::string> lines;
    for (const std::string& line : transcript)
      if ((line.rfind("send", 0) == 0 || line.rfind("recv", 0) == 0) && line.find("Time") == std::string::npos) lines.push_back(line);
    return lines;
  };
  EXPECT_EQ(exchange(udp.Transcript), exchange(tcp.Transcript));
  EXPECT_GE(exchange(tcp.Transcript).size(), 14u);
}

// A peer that closes in the middle of the opening: the script ends, the client sees the close and
// what came before it, and nothing waits for ever.
TEST_F(SessionOpeningTest, APeerClosingMidOpeningEndsTheRunCleanly) {
  for (bool udp : {false, true}) {
    SCOPED_TRACE(udp ? "reliable UDP" : "TCP");
    OpeningOptions o = Two_Objects();
    o.WithClientTime = false;
    o.WithLogoff = false;
    Script script = sessionpeer::Opening_Script(o);
    script.resize(2);  // start, avatar
    ScriptedPeer::Options options;
    options.ReliableUDP = udp;
    ScriptedPeer peer(options);
    std::unique_ptr<ConnectionClass> client;
    if (udp) {
      client = std::make_unique<UDPConnectionClass>("127.0.0.1", peer.Get_Port(), true);
      for (int i = 0; i < 3000 && !client->Connect(false); ++i) {
        peer.Pump();
        plat::Advance_Manual_Clock(10);
      }
    } else {
      client = std::make_unique<TCPConnectionClass>("127.0.0.1", peer.Get_Port(), true);
      ASSERT_TRUE(client->Connect(true));
    }
    std::vector<std::string> got;
    peer.Set_Client_Step([&] {
      while (std::unique_ptr<PacketClass> packet = client->Get_Packet()) got.push_back(netpeer::Describe(*packet));
    });
    sessionpeer::Add_To_Peer(peer, script);
    peer.Run_Client(1).Close();
    ASSERT_TRUE(peer.Run()) << peer.Transcript_Text();
    for (int i = 0; i < 3000 && client->Is_Connected(); ++i) {
      while (std::unique_ptr<PacketClass> packet = client->Get_Packet()) got.push_back(netpeer::Describe(*packet));
      peer.Pump();
      plat::Advance_Manual_Clock(20);
    }
    EXPECT_FALSE(client->Is_Connected());
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "Start {PlayerID=100}");
    EXPECT_EQ(got[1], "Client_Avatar {AvatarID=100}");
    if (udp) Shutdown_Reliable_UDP();
  }
}

TEST_F(SessionOpeningTest, NetworkIniNamesThePeerForEveryServer) {
  TempFolder folder;
  Get_Network_INI().Put_String("MasterServer", "Port", "1");  // settings read before
  ASSERT_TRUE(sessionpeer::Write_Network_Ini(folder.Get_Path(), 4567));
  for (const char* server : {"MasterServer", "GlobalServer_Client", "ChatServer"}) {
    EXPECT_STREQ(Get_Network_INI().Get_String(server, "Name", "").Peek_Buffer(), "127.0.0.1") << server;
    EXPECT_EQ(Get_Network_INI().Get_Int(server, "Port", 0), 4567) << server;
  }
  EXPECT_EQ(Get_Network_Log_Path(), folder.Get_Path() + "/glog");
}

}  // namespace
