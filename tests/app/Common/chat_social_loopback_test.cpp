// Guild, group, chat, note, sub-part and decal messages over TCP on the loopback address: each message
// the server sends the client arrives equal, and each request the client sends reaches the server equal.
// The packet log of "-NET_DEBUG" shows a chat request without its text.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/ini.h"
#include "app/Common/connect.h"
#include "app/Common/tcpconn.h"
#include "app/Packets/pk_sub_parts.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkconfirm_cta_group.h"
#include "app/Packets/pkguild.h"
#include "app/Packets/pknote_decal.h"
#include "platform/kernel/kernel.h"
#include "tests/support/scripted_peer.h"

namespace {

using netpeer::ScriptedPeer;

// Gives header and payload as one run of bytes, so two packets can be compared without an equality
// operator on each class. The result is empty when the packet cannot be built, which is why a
// caller that goes on to index the bytes checks for that first.
std::vector<uint8_t> Social_Wire(PacketClass& packet) {
  std::unique_ptr<RawPacketClass> raw = packet.Build_Raw_Packet();
  if (!raw) return {};
  std::vector<uint8_t> bytes(PACKET_HEADER_SIZE);
  raw->Header.Encode(bytes.data());
  bytes.insert(bytes.end(), raw->Payload.Get_Buffer(), raw->Payload.Get_Buffer() + raw->Payload.Get_Size());
  return bytes;
}

// The messages the server sends the client, one of each type, with every field set.
std::vector<std::function<std::unique_ptr<PacketClass>()>> Server_Messages() {
  // Factories are kept instead of packets because each message is needed more than once: the peer
  // is given the factory for sending, and the test calls it again for a fresh packet to compare
  // with.
  std::vector<std::function<std::unique_ptr<PacketClass>()>> makers;
  makers.push_back([] {
    auto p = std::make_unique<GuildRecruitConfirmSectorPacket>();
    p->InviterName = "Ona";
    p->GuildName = "Drift";
    return p;
  });
  makers.push_back([] {
    auto p = std::make_unique<GuildSimpleSectorClientPacket>();
    p->Type = GUILD_ACTION_ASK_PROMOTE;
    p->OptionalParam = "Bo";
    return p;
  });
  makers.push_back([] {
    auto p = std::make_unique<GuildMessageSectorPacket>();
    p->MessageType = 4;
    p->OtherName = "Bo";
    p->GuildName = "Drift";
    return p;
  });
  makers.push_back([] {
    auto p = std::make_unique<GuildGMRenameConfirmSectorPacket>();
    p->OldGuildName = "Drift";
    p->NewGuildName = "Tide";
    return p;
  });
  makers.push_back([] {
    auto p = std::make_unique<CTAResponsePacketClass>();
    p->AvatarID = 77;
    p->RequestType = 15;
    p->Success = true;
    return p;
  });
  makers.push_back([] {
    auto p = std::make_unique<ConfirmedActionOfferPacketClass>();
    p->Type = 0;
    p->ID = 31;
    p->Message = "Accept the trade?";
    return p;
  });
  makers.push_back([] {
    auto p = std::make_unique<ConfirmedActionTimeoutPacketClass>();
    p->Type = 0;
    p->ID = 31;
    return p;
  });
  makers.push_back([] {
    auto p = std::make_unique<ClientChatListPacketClass>();
    p->ListType = CHAT_LIST_CHANNEL_MEMBERS;
    p->ChannelName = "ops";
    p->Names = {"Ona", "Bo"};
    p->Locations = {"Drift", "Tide"};
    return p;
  });
  makers.push_back([] {
    auto p = std::make_unique<ClientChatEventPacketClass>();
    p->EventType = 4;
    p->SecondCode = 1;
    p->PlayerName = "Ona";
    p->OtherName = "Bo";
    p->ChannelName = "Sector";
    p->Text = "hello";
    p->ExtraText = "x";
    p->AttachedData = {1, 0, 5, 0, 'h', 'e', 'l', 'l', 'o', 0};
    return p;
  });
  makers.push_back([] {
    auto p = std::make_unique<ClientChatErrorPacketClass>();
    p->Error = 3;
    p->Type = CHAT_REQUEST_ENTER_CHANNEL;
    p->ChannelName = "ops";
    return p;
  });
  makers.push_back([] {
    auto p = std::make_unique<DecalPacketClass>();
    p->GameID = 900;
    ShipDecalSlot slot;
    slot.slot_id = 2;
    slot.decal = 1001;
    slot.weights[1] = 0.25f;
    // One filled slot is followed by a default one, so the list is sent with two differing
    // entries.
    p->Decals = {slot, ShipDecalSlot()};
    return p;
  });
  makers.push_back([] {
    auto p = std::make_unique<NameDecalPacketClass>();
    p->GameID = 900;
    Copy_Name_Field(p->Name, NameDecalPacketClass::NAME_FIELD, "Kestrel");
    p->RGB[0] = 0.5f;
    p->RGB[1] = 1.0f;
    return p;
  });
  makers.push_back([] {
    auto p = std::make_unique<SubPartsPacket>();
    p->GameID = 900;
    p->SubParts = {{"~01", 12}, {"~02.~weap_01", 13}};
    return p;
  });
  makers.push_back([] {
    auto p = std::make_unique<NoteListPacketClass>();
    // Numbers 1 to 3 go with times 1700000001 to 1700000003, so a lost or swapped note changes the
    // bytes compared later.
    for (int i = 1; i <= 3; ++i) {
      NoteEntry note;
      note.Number = i;
      note.SentTime = 1700000000 + i;
      Copy_Name_Field(note.Sender, ACCOUNT_NAME_FIELD, "Ona");
      p->Notes.push_back(note);
    }
    return p;
  });
  makers.push_back([] {
    auto p = std::make_unique<NoteContentPacketClass>();
    p->SentTime = 1700000002;
    Copy_Name_Field(p->Sender, ACCOUNT_NAME_FIELD, "Ona");
    p->Text = "Meet at the gate.";
    return p;
  });
  return makers;
}

class ChatSocialLoopbackTest : public ::testing::Test {
 protected:
  // The clock is set by hand to 1000 for each test and handed back in TearDown, and the network
  // settings are released there so that none carry over to the next test.
  void SetUp() override { plat::Set_Manual_Clock(true, 1000); }
  void TearDown() override {
    plat::Set_Manual_Clock(false);
    Release_Network_INI();
  }
};

TEST_F(ChatSocialLoopbackTest, ServerMessagesArriveEqual) {
  const auto makers = Server_Messages();
  ScriptedPeer peer;
  TCPConnectionClass client("127.0.0.1", peer.Get_Port(), true);
  ASSERT_TRUE(client.Connect(true));
  std::vector<std::unique_ptr<PacketClass>> got;
  // The step empties the client on each turn. It captures by reference, so the client and the
  // result list must stay alive while the peer runs.
  peer.Set_Client_Step([&] {
    while (std::unique_ptr<PacketClass> packet = client.Get_Packet()) got.push_back(std::move(packet));
  });
  for (const auto& make : makers) peer.Send(make);
  peer.Run_Client(2);
  ASSERT_TRUE(peer.Run()) << peer.Transcript_Text();
  // Messages may still be on their way when the script ends, so up to four more drains follow. The
  // bound makes a missing message fail at the size check below instead of looping forever.
  for (int i = 0; i < 4 && got.size() < makers.size(); ++i) {
    while (std::unique_ptr<PacketClass> packet = client.Get_Packet()) got.push_back(std::move(packet));
  }
  ASSERT_EQ(got.size(), makers.size());
  // Arrival order must match sending order, since message i is compared with a fresh packet from
  // factory i. The wire bytes are compared first, then the peer's text description.
  for (size_t i = 0; i < makers.size(); ++i) {
    std::unique_ptr<PacketClass> sent = makers[i]();
    SCOPED_TRACE(netpeer::Describe(*sent));
    EXPECT_EQ(Social_Wire(*got[i]), Social_Wire(*sent));
    EXPECT_EQ(netpeer::Describe(*got[i]), netpeer::Describe(*sent));
  }
}

TEST_F(ChatSocialLoopbackTest, ClientRequestsReachTheServerEqual) {
  const std::vector<uint8_t> track = {1, 0, 3, 0, 'h', 'i', 0, 8, 0, 0, 0};
  // Supplies the two accessors that Set_Attached_Data is given to work with. It only points at the
  // bytes, so the vector must outlive it.
  struct Track {
    const std::vector<uint8_t>* Bytes;
    const uint8_t* Get_Data() const { return Bytes->data(); }
    int Get_Size() const { return static_cast<int>(Bytes->size()); }
  };
  ClientChatRequestPacketClass tell(CHAT_REQUEST_TELL, 41);
  tell.PlayerName = "Ona";
  tell.Text = "hi";
  tell.Set_Attached_Data(Track{&track});
  ConfirmedActionResponsePacketClass answer(41, 31, true);
  GuildLeaderAcceptClientPacket leader(41, "Drift", false);
  GuildRecruitAcceptClientPacket recruit(41, true);
  GuildSimpleClientSectorPacket rename(GUILD_ACTION_GM_RENAME, 41, "");
  CTARequestPacketClass cta(41, -1, 12);
  ClientChatPacketClass line(41, "hello all", CHAT_TO_LOCAL_AREA, nullptr);
  // The tell has to stay first: the check of its attached data further down reads received message
  // 0.
  std::vector<PacketClass*> requests = {&tell, &answer, &leader, &recruit, &rename, &cta, &line};

  ScriptedPeer peer;
  TCPConnectionClass client("127.0.0.1", peer.Get_Port(), true);
  ASSERT_TRUE(client.Connect(true));
  peer.Set_Client_Step([] {});
  // Each request is sent and its expectation queued in the same pass, so both lists have the same
  // order when Run works through them.
  for (PacketClass* request : requests) {
    ASSERT_TRUE(client.Send_Packet(request));
    const std::vector<uint8_t> wire = Social_Wire(*request);
    ASSERT_FALSE(wire.empty());
    // The type sits in header bytes 2 and 3, low byte first, after the two size bytes. Bytes 53, 0
    // there give 53. The check for an empty result above keeps the indexing within the header.
    const int16_t type = static_cast<int16_t>(wire[2] | wire[3] << 8);
    // The bytes are captured by value because the local vector is gone by the time Run calls the
    // predicate.
    peer.Expect(type, [wire](PacketClass& p) { return Social_Wire(p) == wire; });
  }
  ASSERT_TRUE(peer.Run()) << peer.Transcript_Text();
  ASSERT_EQ(peer.Get_Received().size(), requests.size());
  const auto* got_tell = dynamic_cast<const ClientChatRequestPacketClass*>(peer.Get_Received()[0].get());
  ASSERT_NE(got_tell, nullptr);
  // The size is asserted before the comparison, which reads track.size() bytes from the received
  // pointer.
  ASSERT_EQ(got_tell->Get_Attached_Size(), static_cast<int32_t>(track.size()));
  EXPECT_EQ(std::vector<uint8_t>(got_tell->Get_Attached_Data(), got_tell->Get_Attached_Data() + track.size()), track);
}

// The packet log rows of chat requests name the message and never carry its text: a request to enter
// a channel or to set its password carries the channel's password there.
TEST_F(ChatSocialLoopbackTest, PacketLogNeverShowsAChatPassword) {
  // An inner connection that accepts each send and delivers nothing, so the test depends on the
  // row formatting alone.
  class NullConnection : public ConnectionClass {
   public:
    bool Send_Raw_Packet(RawPacketClass*) override { return true; }
    bool Send_Packet(PacketClass*) override { return true; }
    std::unique_ptr<PacketClass> Get_Packet() override { return nullptr; }
  };
  LogConnectionClass log(std::make_unique<NullConnection>());
  for (int kind : {CHAT_REQUEST_ENTER_CHANNEL, CHAT_REQUEST_PASSWORD}) {
    ClientChatRequestPacketClass request(kind, 41);
    request.ChannelName = "ops";
    request.Text = "hunter2-secret";
    log.Format_Packet_Row(&request, "Sent");
    const std::string row = log.Get_Row_Text();
    // The exact match also rules out the channel name, since the row holds only the direction and
    // the class name. The search after it states the point of the test on its own, should the row
    // format change.
    EXPECT_EQ(row, "    Sent\tClientChatRequestPacketClass");
    EXPECT_EQ(row.find("hunter2"), std::string::npos);
  }
}

}  // namespace
