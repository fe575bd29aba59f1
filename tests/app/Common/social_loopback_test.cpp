// Job, emote, camera, incapacitance, avatar, chat, verb, talk-tree, member and lounge messages over
// TCP on the loopback address: what the peer sends arrives equal at the client, and the client's
// requests reach the peer equal.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/Common/connect.h"
#include "app/Common/tcpconn.h"
#include "app/Packets/pkchatstream.h"
#include "app/Packets/pkjobemote.h"
#include "app/Packets/pktalktree.h"
#include "app/Packets/pkverb.h"
#include "platform/kernel/kernel.h"
#include "tests/support/scripted_peer.h"

namespace social_loopback_test {

using netpeer::ScriptedPeer;

// Both tests compare this form: the packet is built again and its header and payload are joined as
// they would travel. A packet that cannot be built gives an empty vector, which no real message
// equals, since one has at least PACKET_HEADER_SIZE bytes.
std::vector<uint8_t> Wire_Of(PacketClass& packet) {
  std::unique_ptr<RawPacketClass> raw = packet.Build_Raw_Packet();
  if (!raw) return {};
  std::vector<uint8_t> bytes(PACKET_HEADER_SIZE);
  raw->Header.Encode(bytes.data());
  bytes.insert(bytes.end(), raw->Payload.Get_Buffer(), raw->Payload.Get_Buffer() + raw->Payload.Get_Size());
  return bytes;
}

// The golden form of a message, as kept in the message fuzz corpus.
std::vector<uint8_t> Golden(const char* name) {
  const std::filesystem::path path =
      std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "packets" / name;
  std::ifstream in(path, std::ios::binary);
  // A missing file is recorded as a failure but does not stop the function, which then returns no
  // bytes; the caller's size check ends the test.
  EXPECT_TRUE(in.good()) << path;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SocialLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::Set_Manual_Clock(true, 1000); }
  void TearDown() override {
    plat::Set_Manual_Clock(false);
    Release_Network_INI();
  }
};

TEST_F(SocialLoopbackTest, ServerMessagesArriveEqual) {
  const char* names[] = {"job_list",      "job_description",       "job_delete",          "job_accept_reply",
                         "notify_emote",  "camera_control",        "incapacitance_details", "rescue_confirmation",
                         "avatar_desc",   "message_chatstream",    "verb_list",           "verb_update",
                         "talk_tree",     "talk_tree_action",      "find_member",         "lounge_npc"};
  std::vector<std::vector<uint8_t>> sent;
  ScriptedPeer peer;
  // The last argument turns encryption on, so the bytes are ciphered on the socket and the
  // comparisons below see them after deciphering.
  TCPConnectionClass client("127.0.0.1", peer.Get_Port(), true);
  ASSERT_TRUE(client.Connect(true));
  std::vector<std::unique_ptr<PacketClass>> got;
  peer.Set_Client_Step([&] {
    while (std::unique_ptr<PacketClass> packet = client.Get_Packet()) got.push_back(std::move(packet));
  });
  for (const char* name : names) {
    std::vector<uint8_t> bytes = Golden(name);
    ASSERT_GE(bytes.size(), static_cast<size_t>(PACKET_HEADER_SIZE)) << name;
    sent.push_back(bytes);
    // The lambda holds its own copy of the bytes because it runs when the script does, after this
    // loop's local vector is gone.
    peer.Send([bytes] { return Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size())); });
  }
  peer.Run_Client(4);
  ASSERT_TRUE(peer.Run()) << peer.Transcript_Text();
  // The script can end while messages still wait in the socket. The tries are bounded, so a lost
  // message shows up as a wrong count below and not as a hang.
  for (int i = 0; i < 8 && got.size() < sent.size(); ++i) {
    while (std::unique_ptr<PacketClass> packet = client.Get_Packet()) got.push_back(std::move(packet));
  }
  // This has to stop the test on a mismatch, because the loop below indexes got by the positions
  // of sent.
  ASSERT_EQ(got.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(Wire_Of(*got[i]), sent[i]);
    EXPECT_EQ(got[i]->Connection, &client);
  }
}

TEST_F(SocialLoopbackTest, ClientRequestsReachThePeerEqual) {
  std::vector<uint8_t> chat = {1, 0, 3, 0, 'h', 'i', 0, 8, 0, 0, 0};
  std::vector<std::unique_ptr<PacketClass>> requests;
  requests.push_back(std::make_unique<TriggerEmotePacketClass>(0x01020304, 5));
  requests.push_back(std::make_unique<IncapacitanceDetailsRequestPacket>(11));
  requests.push_back(std::make_unique<IncapacitanceDistressBeaconPacket>(11, false));
  requests.push_back(std::make_unique<RequestRescuePacket>(12));
  requests.push_back(std::make_unique<ChatstreamPacketClass>(13, chat.data(), static_cast<int>(chat.size()), 3, "Ana"));
  // The same chat data again, now with a null name, so both forms of the message make the trip.
  requests.push_back(std::make_unique<ChatstreamPacketClass>(13, chat.data(), static_cast<int>(chat.size()), 0, nullptr));
  requests.push_back(std::make_unique<UseInventoryItemPacketClass>(13, 1, 7));
  requests.push_back(std::make_unique<VerbRequestPacketClass>(13, 40, 8 << 16));
  requests.push_back(std::make_unique<SelectTalkTreePacketClass>(13, 2));

  ScriptedPeer peer;
  TCPConnectionClass client("127.0.0.1", peer.Get_Port(), true);
  ASSERT_TRUE(client.Connect(true));
  // Nothing is checked on the client's side here; whatever arrives is read and dropped.
  peer.Set_Client_Step([&client] {
    while (client.Get_Packet()) {
    }
  });
  for (std::unique_ptr<PacketClass>& request : requests) {
    const std::vector<uint8_t> expected = Wire_Of(*request);
    // Also guards the reads of expected[2] and expected[3] below.
    ASSERT_FALSE(expected.empty());
    ASSERT_TRUE(client.Send_Packet(request.get()));
    // The type sits in header bytes 2 and 3, low byte first: 0x34 then 0x12 would give 0x1234.
    const int16_t type = static_cast<int16_t>(expected[2] | expected[3] << 8);
    // Expectations are queued in the order of the sends, which TCP keeps. Each one owns its copy
    // of the expected bytes, as it is checked only once the peer runs.
    peer.Expect(type, [expected](PacketClass& packet) { return Wire_Of(packet) == expected; });
  }
  EXPECT_TRUE(peer.Run()) << peer.Transcript_Text();
  EXPECT_TRUE(peer.Is_Done());
  EXPECT_EQ(peer.Get_Received().size(), requests.size());
}

}  // namespace social_loopback_test
