// A sector opening over TCP on the loopback address: the scripted peer plays the server's side (the
// redirect, the start, creates, positional updates, effects, a removal and the logoff confirmation)
// and the client's requests (Master_Join, Login, Logoff Request) reach the peer byte for byte.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Common/connect.h"
#include "app/Common/tcpconn.h"
#include "app/Packets/pkhandoff.h"
#include "app/Packets/pklifecycle.h"
#include "platform/kernel/kernel.h"
#include "tests/app/Packets/payload_builder.h"
#include "tests/app/Packets/sector_session_recorder.h"
#include "tests/support/packet_wire.h"
#include "tests/support/scripted_peer.h"

namespace {

using netpeer::ScriptedPeer;

// A whole message of that type and payload.
std::vector<uint8_t> Sector_Message(int16_t type, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> bytes(PACKET_HEADER_SIZE);
  PacketHeaderStruct header;
  header.Type = type;
  // The size covers header and payload together, so the logoff confirmation, which has no payload,
  // is sent as a header alone.
  header.Size = static_cast<uint16_t>(payload.size() + PACKET_HEADER_SIZE);
  header.Encode(bytes.data());
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// What the server sends, in order, as whole messages.
std::vector<std::vector<uint8_t>> Server_Opening() {
  // The test relies on this order: the first entry answers the join, the last answers the logoff
  // request, and those between follow the login. The redirect carries its address and port high
  // byte first: 0x7F, 0, 0, 1 is 7f000001, and 0x13, 0x88 is 5000. Objects 500 to 502 are created
  // before the updates that name them, and 502 is removed near the end.
  return {
      Sector_Message(ClientRedirectPacketClass::TYPE, {7, 0, 0, 0, 0x7F, 0x00, 0x00, 0x01, 0x13, 0x88}),
      Sector_Message(StartPacketClass::TYPE, PayloadBuilder().I32(500).Bytes),
      Sector_Message(CreatePacketClass::TYPE, PayloadBuilder().I32(500).F32(1).I16(12).U8(1).Vec(0, 0, 0).Bytes),
      Sector_Message(CreatePacketClass::TYPE, PayloadBuilder().I32(501).F32(3).I16(-1).U8(3).Vec(0.5f, 0, 0).Bytes),
      Sector_Message(CreatePacketClass::TYPE, PayloadBuilder().I32(502).F32(1).I16(40).U8(4).Vec(0, 0, 0).Bytes),
      Sector_Message(AdvancedPositionalUpdatePacketClass::TYPE,
                    PayloadBuilder().I32(500).U32(1000).Vec(1, 2, 3).Quat(0, 0, 0, 1).F32(0).F32(0).F32(0).F32(0.25f)
                        .F32(0.25f).F32(0).F32(0).Vec(0, 0, 0).F32(0).F32(0).F32(0).U32(1).U32(100).Bytes),
      Sector_Message(PlanetPositionalUpdatePacketClass::TYPE,
                    PayloadBuilder().I32(501).U32(1000).Vec(0, 0, 0).I32(-1).F32(0).F32(0).F32(0).F32(0).F32(0.001f)
                        .F32(0.1f).Bytes),
      Sector_Message(ConstantPositionalUpdatePacketClass::TYPE, PayloadBuilder().I32(502).Vec(5, 0, 0).Quat(0, 0, 0, 1).Bytes),
      Sector_Message(SimplePositionalUpdatePacketClass::TYPE,
                    PayloadBuilder().I32(502).U32(1010).Vec(5, 0, 0).Quat(0, 0, 0, 1).Vec(0.01f, 0, 0).Bytes),
      Sector_Message(FormationPositionalUpdatePacketClass::TYPE, PayloadBuilder().I32(503).I32(500).Vec(-10, 0, 0).Bytes),
      Sector_Message(ComponentPositionalUpdatePacketClass::TYPE,
                    PayloadBuilder().I32(502).U32(1020).Vec(5, 0, 0).Quat(0, 0, 0, 1).Vec(0, 0, 0).F32(0.9f).F32(1)
                        .I32(500).I32(-1).Bytes),
      Sector_Message(ObjectEffectPacketClass::TYPE,
                    PayloadBuilder().I32(1).U32(1030).I32(500).I16(20).I16(3).F32(1).Vec(0, 0, 0).Bytes),
      Sector_Message(ObjectToObjectEffectPacketClass::TYPE,
                    PayloadBuilder().I32(2).U32(1030).I32(500).Str("hull/gun01").I32(501).I16(20).I16(4).Vec(0, 0, 0)
                        .I16(10).I16(30).U8(0).F32(1).Vec(0, 0, 0).F32(1).Bytes),
      Sector_Message(ColorizationPacketClass::TYPE,
                    PayloadBuilder().I32(500).I16(1).I32(-1).Vec(1, 0, 0).I32(2).Vec(0, 0, 1).Bytes),
      Sector_Message(SetTargetPacketClass::TYPE, PayloadBuilder().I32(501).I32(500).Bytes),
      Sector_Message(RemoveEffectPacketClass::TYPE, PayloadBuilder().I32(1).Bytes),
      Sector_Message(RemovePacketClass::TYPE, PayloadBuilder().I32(502).Bytes),
      Sector_Message(LogoffConfirmationPacketClass::TYPE, {}),
  };
}

class SectorSessionLoopbackTest : public ::testing::Test {
 protected:
  // A standing clock lets messages that carry a time stamp be built twice with equal bytes.
  void SetUp() override { plat::Set_Manual_Clock(true, 1000); }
  void TearDown() override {
    plat::Set_Manual_Clock(false);
    Release_Network_INI();
  }
};

// The script runs as an exchange: join, redirect, login, the body of the opening, logoff request,
// confirmation, close. The client's step supplies the logoff request in the middle, so both sides
// have to make progress for the script to finish.
TEST_F(SectorSessionLoopbackTest, SectorOpeningArrivesWholeAndInOrder) {
  ScriptedPeer peer;
  ASSERT_TRUE(peer.Is_Listening());
  TCPConnectionClass client("127.0.0.1", peer.Get_Port(), true);
  ASSERT_TRUE(client.Connect(true));

  std::vector<std::vector<uint8_t>> got;
  SectorSessionRecorder session;

  LoginTicketClass ticket(0x5150);
  // Grant is given a value of its own so that the check at the end can tell that the ticket
  // travelled inside the login.
  ticket.Grant = 77;
  ticket.Sector = 9;
  MasterJoinPacketClass join(ticket);
  LoginPacketClass login(ticket, "Warden", 0);
  LogoffRequestPacketClass logoff(500);
  const std::vector<uint8_t> join_bytes = Wire_Bytes(join);
  const std::vector<uint8_t> login_bytes = Wire_Bytes(login);  // the manual clock stands still: same stamp
  const std::vector<uint8_t> logoff_bytes = Wire_Bytes(logoff);
  // Both requests go out before the script starts. The peer takes them one at a time, so the login
  // waits while the redirect is being sent.
  ASSERT_TRUE(client.Send_Packet(&join));
  ASSERT_TRUE(client.Send_Packet(&login));

  // Makes a check that keeps its own copy of the expected bytes, builds the received message again
  // and compares the two.
  auto arrives_as = [](const std::vector<uint8_t>& sent) {
    return [sent](PacketClass& p) { return Wire_Bytes(p) == sent; };
  };
  const std::vector<std::vector<uint8_t>> opening = Server_Opening();
  peer.Expect(MasterJoinPacketClass::TYPE, arrives_as(join_bytes))
      .Send([&] { return Packet_From_Bytes(opening[0].data(), static_cast<int>(opening[0].size())); })
      .Expect(LoginPacketClass::TYPE, arrives_as(login_bytes));
  // Sends entries 1 to 16 of the 18; the first and the last have their own places in the script.
  // The index is captured by value because the loop is over when the steps run, while opening is
  // captured by reference and must outlive Run.
  for (size_t i = 1; i < opening.size() - 1; ++i)
    peer.Send([&, i] { return Packet_From_Bytes(opening[i].data(), static_cast<int>(opening[i].size())); });
  // These client turns come before the logoff is expected, giving the client the chance to read
  // the removal and answer it. The two later turns let it read the confirmation before the
  // connection closes.
  peer.Run_Client(2)
      .Expect(LogoffRequestPacketClass::TYPE, arrives_as(logoff_bytes))
      .Send([&] { return Packet_From_Bytes(opening.back().data(), static_cast<int>(opening.back().size())); })
      .Run_Client(2)
      .Close();
  // The client's side: every message that arrives, as bytes and as the session saw it; it asks to
  // leave once it has seen the removal.
  peer.Set_Client_Step([&] {
    while (std::unique_ptr<PacketClass> packet = client.Get_Packet()) {
      got.push_back(Wire_Bytes(*packet));
      EXPECT_TRUE(packet->Process_Packet(&session));
      // The opening holds one removal, so one logoff request goes out, which makes three messages
      // received by the peer in all.
      if (dynamic_cast<RemovePacketClass*>(packet.get()) != nullptr) client.Send_Packet(&logoff);
    }
  });
  EXPECT_TRUE(peer.Run()) << peer.Transcript_Text();

  // There is no extra reading after Run in this test, so the client must have taken in the whole
  // opening during the script. The comparison covers order, count and content at once.
  EXPECT_EQ(got, opening);
  ASSERT_EQ(session.Calls.size(), opening.size());
  const std::vector<std::string> first_words = {"redirect", "start", "create", "create", "create", "advanced",
                                                "planet", "constant", "simple", "formation", "component",
                                                "object_effect", "o2o_effect", "colorization", "set_target",
                                                "remove_effect", "remove", "logoff_confirmation"};
  // Compares each call up to its first space. A call without a space is compared whole, since
  // substr then runs to the end.
  for (size_t i = 0; i < first_words.size(); ++i)
    EXPECT_EQ(session.Calls[i].substr(0, session.Calls[i].find(' ')), first_words[i]) << session.Calls[i];
  EXPECT_EQ(session.Calls[0], "redirect Client_Redirect {IP=7f000001 Port=5000}");

  // What the peer received decodes to the client's fields.
  ASSERT_EQ(peer.Get_Received().size(), 3u);
  // Index 1 is the login, the second message the script expected. The cast is checked before its
  // fields are read.
  auto* login_back = dynamic_cast<LoginPacketClass*>(peer.Get_Received()[1].get());
  ASSERT_NE(login_back, nullptr);
  EXPECT_STREQ(login_back->GMName, "Warden");
  // The stamp must be the client's own, carried over the wire. As the clock stands still, building
  // the login again does not change it.
  EXPECT_EQ(login_back->TimeSent, login.TimeSent);
  EXPECT_EQ(login_back->Ticket.Grant, 77);
}

}  // namespace
