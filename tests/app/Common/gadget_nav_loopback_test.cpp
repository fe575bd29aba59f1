// Gadget, message-line, starbase, warp, navigation and galaxy-map messages over TCP on the loopback
// address: what the peer sends arrives equal at the client, and what the client sends arrives equal
// at the peer.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Common/tcpconn.h"
#include "app/Packets/pkgadget.h"
#include "app/Packets/pkmessageline.h"
#include "app/Packets/pknavigation.h"
#include "app/shared/linear_buffer.h"
#include "platform/kernel/kernel.h"
#include "tests/support/scripted_peer.h"

namespace gadget_nav_loopback_test {

using netpeer::ScriptedPeer;

// Joins the encoded header and the payload so that two messages can be compared as plain bytes. A
// message that builds nothing gives an empty vector, which cannot equal anything made by Message,
// since that holds at least a header.
std::vector<uint8_t> Wire_Of(PacketClass& packet) {
  std::unique_ptr<RawPacketClass> raw = packet.Build_Raw_Packet();
  if (!raw) return {};
  std::vector<uint8_t> bytes(PACKET_HEADER_SIZE);
  raw->Header.Encode(bytes.data());
  bytes.insert(bytes.end(), raw->Payload.Get_Buffer(), raw->Payload.Get_Buffer() + raw->Payload.Get_Size());
  return bytes;
}

std::vector<uint8_t> Message(int16_t type, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> bytes(PACKET_HEADER_SIZE);
  PacketHeaderStruct header;
  header.Type = type;
  // Size counts the header as well as the payload, so a message with an empty payload still has a
  // nonzero size. The field is 16 bits wide, and the cast would cut a larger total.
  header.Size = static_cast<uint16_t>(payload.size() + PACKET_HEADER_SIZE);
  header.Encode(bytes.data());
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// Every message the server sends to the client in this group, in its wire form.
std::vector<std::vector<uint8_t>> Server_Messages() {
  // The order matters: the test below picks entries 1, 2, 4 and 9 by index and expects a certain
  // class at each, so a new message belongs at the end. In the type 144 entry the bytes 0, 0,
  // 0x80, 0x40 are the float 4.0, low byte first, read back as Position.Z, and the last four bytes
  // are the room, 3.
  return {
      Message(98, {6, 0, 17, 0, 0, 0, 'R', 'a', 'd', 'a', 'r', 0}),
      Message(31, {'H', 'i', 0, 'x', 0, 0x88, 0x13, 0, 0}),
      Message(32, {'N', 'o', 'w', 0, 0, 0x10, 0, 0, 0}),
      Message(33, {'S', 'u', 'p', 'e', 'r', 0}),
      Message(34, {}),
      Message(137, {1, 0, 0, 0, 4, 0, 0, 0, 'm', 'a', 'p', 0}),
      Message(139, {7, 0, 0, 0, 0, 0, 0x20, 0x40, 1, 3, 0, 0, 0, 1}),
      Message(140, {7, 0, 0, 0}),
      Message(142, {2, 0, 0, 0}),
      Message(144, {9, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40, 0, 0, 0x80, 0x40, 5, 0, 0, 0, 3, 0, 0,
                    0}),
      Message(146, {9, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0}),
  };
}

class GadgetNavLoopbackTest : public ::testing::Test {
 protected:
  // The clock is held at 1000 for each test and given back afterwards, so a later test does not
  // inherit stopped time.
  void SetUp() override { plat::Set_Manual_Clock(true, 1000); }
  void TearDown() override { plat::Set_Manual_Clock(false); }
};

TEST_F(GadgetNavLoopbackTest, ServerMessagesArriveEqual) {
  ScriptedPeer peer;
  TCPConnectionClass client("127.0.0.1", peer.Get_Port(), true);
  ASSERT_TRUE(client.Connect(true));
  std::vector<std::unique_ptr<PacketClass>> got;
  // One client step may find several messages waiting, so it reads until Get_Packet returns null.
  // The step refers to client and got, which must both live until the script has run.
  peer.Set_Client_Step([&] {
    while (std::unique_ptr<PacketClass> packet = client.Get_Packet()) got.push_back(std::move(packet));
  });
  const std::vector<std::vector<uint8_t>> sent = Server_Messages();
  for (const std::vector<uint8_t>& bytes : sent) {
    // Each step holds its own copy of the bytes and parses them when the script reaches it, not
    // here.
    peer.Send([bytes] { return Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size())); });
  }
  peer.Run_Client(3);
  ASSERT_TRUE(peer.Run()) << peer.Transcript_Text();
  // The script can end before the client has read everything. Up to 20 more rounds collect the
  // rest, and the bound turns a lost message into a failed count below instead of an endless loop.
  for (int i = 0; i < 20 && got.size() < sent.size(); ++i) {
    while (std::unique_ptr<PacketClass> packet = client.Get_Packet()) got.push_back(std::move(packet));
  }
  // This check is fatal because the loop below uses the indexes of sent on got.
  ASSERT_EQ(got.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i]->Connection, &client);
    EXPECT_EQ(Wire_Of(*got[i]), sent[i]);
  }
  // The identities survive the trip.
  EXPECT_NE(dynamic_cast<QueueMessageLinePacketClass*>(got[1].get()), nullptr);
  EXPECT_NE(dynamic_cast<PushMessageLinePacketClass*>(got[2].get()), nullptr);
  EXPECT_NE(dynamic_cast<ClearMessageLinePacketClass*>(got[4].get()), nullptr);
  // Equal bytes do not show that values landed in the right members, so two fields of this message
  // are read directly.
  auto* update = dynamic_cast<StarbaseAvatarUpdatePacketClass*>(got[9].get());
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(update->Position.Z, 4.0f);
  EXPECT_EQ(update->Room, 3);
}

TEST_F(GadgetNavLoopbackTest, ClientRequestsArriveEqual) {
  ScriptedPeer peer;
  TCPConnectionClass client("127.0.0.1", peer.Get_Port(), true);
  ASSERT_TRUE(client.Connect(true));
  // The script sends nothing to the client, so the result of Get_Packet is dropped.
  peer.Set_Client_Step([&] { client.Get_Packet(); });

  NavigationList route;
  route.Add(11);
  route.Add(12);
  LinearBuffer map_request(0, 16);
  // The length 8 takes in the terminating null after the seven characters.
  map_request.Write("sector?", 8);
  std::vector<std::unique_ptr<PacketClass>> requests;
  requests.push_back(std::make_unique<RequestGadgetPacketClass>(7, 16, "OK"));
  requests.push_back(std::make_unique<FirePacketClass>(7, -1));
  requests.push_back(std::make_unique<FireEquippedPacketClass>(7, 4));
  requests.push_back(std::make_unique<WarpPacketClass>(7, route));
  requests.push_back(std::make_unique<StarbaseAvatarChangePacketClass>(7, 2, 0.5f, StarbasePosition{1, 2, 3}, 1));
  requests.push_back(std::make_unique<StarbaseRoomChangePacketClass>(7, 4, 2));
  requests.push_back(std::make_unique<GalaxyMapRequestPacketClass>(map_request));
  for (std::unique_ptr<PacketClass>& request : requests) {
    ASSERT_TRUE(client.Send_Packet(request.get()));
    // The expected bytes come from the same object that was sent. The type is in header bytes 2
    // and 3, low byte first, and the peer's check rebuilds the received message and compares all
    // of it.
    const std::vector<uint8_t> expected = Wire_Of(*request);
    const int16_t type = static_cast<int16_t>(expected[2] | expected[3] << 8);
    peer.Expect(type, [expected](PacketClass& p) { return Wire_Of(p) == expected; });
  }
  ASSERT_TRUE(peer.Run()) << peer.Transcript_Text();
  // Received messages are in sending order, so the indexes below are those of requests: 2 is the
  // equipped fire, 3 the warp. Checking the count first keeps them in range.
  ASSERT_EQ(peer.Get_Received().size(), requests.size());
  auto* warp = dynamic_cast<WarpPacketClass*>(peer.Get_Received()[3].get());
  ASSERT_NE(warp, nullptr);
  EXPECT_EQ(warp->Route.Get_Ids(), (std::vector<int32_t>{11, 12}));
  auto* equipped = dynamic_cast<FireEquippedPacketClass*>(peer.Get_Received()[2].get());
  ASSERT_NE(equipped, nullptr);
  EXPECT_FALSE(equipped->Get_Fire_Flag());
}

}  // namespace gadget_nav_loopback_test
