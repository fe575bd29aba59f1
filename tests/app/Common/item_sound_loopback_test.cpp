// Relationship, cockpit, manufacturing, sound, damage, item and trade messages over TCP on the
// loopback address, against the scripted peer: what the server sends arrives byte for byte and
// reaches the session; what the client sends reaches the peer byte for byte.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Common/connect.h"
#include "app/Common/tcpconn.h"
#include "app/Packets/pk_player_object_relationship.h"
#include "app/Packets/pkitem.h"
#include "app/Packets/pkmanufacture.h"
#include "app/Packets/pksound_skill.h"
#include "platform/kernel/kernel.h"
#include "tests/app/Packets/item_sound_recorder.h"
#include "tests/support/packet_wire.h"
#include "tests/support/scripted_peer.h"

namespace {

using netpeer::ScriptedPeer;


// Puts the message together from three parts: fixed leading bytes, the record that ItemInfoClass
// writes itself, and a fixed tail. Letting the class write the middle keeps its layout out of this
// test. The leading 0, 0, 1, 0 is 256 with the high byte first, the number the session reports as
// "item base 256".
std::vector<uint8_t> Loopback_Item_Base() {
  ItemInfoClass info;
  info.Set_From_Text("2:5^1:Laser^9:2.5");
  LinearBuffer record(0, 64);
  info.Write(record);
  std::vector<uint8_t> payload = {0, 0, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
  payload.insert(payload.end(), record.Get_Buffer(), record.Get_Buffer() + record.Get_Size());
  // The strings carry a two-byte length, low byte first: 5 before "Laser", 3 before "red", and a
  // last length of 0 for an empty one. Changing a text means changing its length too.
  const std::vector<uint8_t> tail = {0, 10, 0, 11, 0, 2, 0, 0, 3, 0xE8, 0, 0, 0, 20, 0, 0, 0, 1, 0x0F, 0, 0, 0,
                                     5, 0, 'L', 'a', 's', 'e', 'r', 3, 0, 'r', 'e', 'd', 0, 0};
  payload.insert(payload.end(), tail.begin(), tail.end());
  return Message_Bytes(35, payload);
}

class ItemSoundLoopbackTest : public netpeer::LoopbackTest {};

TEST_F(ItemSoundLoopbackTest, ServerMessagesArriveEqualAndReachTheSession) {
  struct Sent {
    std::vector<uint8_t> wire;
    const char* call;  // the session operation's record; null for a type the client only drops
  };
  // The number in a call comes from the payload, as 0, 0, 1, 2 gives 258 in the first row. Byte
  // order differs between types: 126 carries 12345 as 0, 0, 0x30, 0x39, while 100 carries it as
  // 0x39, 0x30, 0, 0 after its first byte.
  const std::vector<Sent> sent = {
      {Message_Bytes(123, {0, 0, 1, 2, 2, 0, 0, 0, 1}), "relationship 258"},
      {Message_Bytes(124, {0, 0, 0, 2, 0, 0, 0, 9, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0}), "reactions 2"},
      {Message_Bytes(125, {1, 0, 0, 0, 1, 0, 0, 0x10, 0}), "attackers 1"},
      {Message_Bytes(97, {0, 0, 0, 0, 0, 0, 0, 0}), "open interface 0"},
      {Message_Bytes(85, {42, 0, 0, 0, 3, 0, 0, 0}), "hull upgrade 3"},
      {Message_Bytes(126, {0, 0, 0x30, 0x39}), "loot 12345"},
      {Message_Bytes(119, {0, 0, 0x10, 0x01}), "manufacture set 4097"},
      {Message_Bytes(101, {5, 0, 0, 0, 'B', 'o', 'o', 'm', 0, 3, 0, 0, 0, 1}), "sound Boom 3"},
      {Message_Bytes(102, {2, 0, 0, 0, 0, 0, 0, 0}), "sound command 2"},
      {Message_Bytes(100, {1, 0x39, 0x30, 0, 0}), "click indicator 12345"},
      {Message_Bytes(95, {0, 0, 0x48, 0x41, 2, 0, 0, 0, 10, 0, 0, 0, 11, 0, 0, 0}), "damage 11"},
      {Message_Bytes(36, {7, 0, 0, 0, 0x2C, 1, 0, 0, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0x80, 0xBF, 0, 0, 0, 0}),
       "base asset 7"},
      {Loopback_Item_Base(), "item base 256"},
      {Message_Bytes(30, {16, 0, 0, 0, 0}), "trade 16"},
      // Between servers only: it passes the client's connection unchanged, and the client drops it.
      {Message_Bytes(117, {0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 4}), nullptr},
  };

  ScriptedPeer peer;
  TCPConnectionClass client("127.0.0.1", peer.Get_Port(), true);
  ASSERT_TRUE(client.Connect(true));
  std::vector<std::unique_ptr<PacketClass>> got;
  peer.Set_Client_Step([&] {
    while (std::unique_ptr<PacketClass> packet = client.Get_Packet()) got.push_back(std::move(packet));
  });
  for (const Sent& s : sent) {
    // The step owns a copy of the bytes, as it runs later, inside peer.Run.
    const std::vector<uint8_t> wire = s.wire;
    peer.Send([wire] { return Packet_From_Bytes(wire.data(), static_cast<int>(wire.size())); });
  }
  peer.Run_Client(2);
  ASSERT_TRUE(peer.Run()) << peer.Transcript_Text();
  // Messages not yet read when the script ends are collected here. Eight rounds at most, so a
  // missing message fails the count below rather than hanging the test.
  for (int i = 0; i < 8 && got.size() < sent.size(); ++i) {
    while (std::unique_ptr<PacketClass> packet = client.Get_Packet()) got.push_back(std::move(packet));
  }

  ASSERT_EQ(got.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(Describe_Line(*got[i]));
    EXPECT_EQ(got[i]->Connection, &client);
    EXPECT_EQ(Wire_Bytes(*got[i]), sent[i].wire);
    // A row without a call is finished once its bytes have matched; it is not handed to a session.
    if (sent[i].call == nullptr) continue;
    // A new recorder for each message means Calls must hold exactly one entry, so a message that
    // reached the session twice, or through another operation as well, would fail.
    ItemSoundRecorder session;
    EXPECT_TRUE(got[i]->Process_Packet(&session));
    EXPECT_EQ(session.Calls, std::vector<std::string>{sent[i].call});
  }
}

TEST_F(ItemSoundLoopbackTest, ClientRequestsReachThePeerEqual) {
  MissionForfeitPacketClass forfeit(7, 258);
  MissionDismissPacketClass dismiss(7, 9);
  ManufactureCategoryRequestPacketClass category_request(7, 1);
  ManufactureCategoryPacketClass category(7, 301);
  ManufactureSetItemPacketClass set_item(7, 1);
  RefinerySetItemPacketClass refinery(7, 1);
  ManufactureActionPacketClass action(7, 0);
  // The complaint is deliberately null. The peer reads it back as the text "Error", which the last
  // check of this test expects.
  PetitionStuckPacketClass petition(5, 6, "Stuck", nullptr, "Ayla");
  UITriggerPacketClass trigger(4, 1);
  SkillPacketClass skill(77, 1, 12);
  AbilityPacketClass ability(77, 0, 3);
  ItemStatesPacketClass state(5, 2, 7, 3, 1);
  InventoryPacketClass move(9, 2, 0, 3, 4, -1);
  // This message is parsed from bytes instead of being constructed, and they are the same bytes as
  // the type 117 row of the test above. The null check must come before slot.get() goes into the
  // list.
  const std::vector<uint8_t> slot_wire = Message_Bytes(117, {0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 4});
  std::unique_ptr<PacketClass> slot = Packet_From_Bytes(slot_wire.data(), static_cast<int>(slot_wire.size()));
  ASSERT_NE(slot, nullptr);
  // The list does not own the messages; they are locals of this test and outlive the script. The
  // order is fixed by the last check, which takes the petition from index 7.
  const std::vector<PacketClass*> requests = {&forfeit, &dismiss, &category_request, &category, &set_item,
                                              &refinery, &action, &petition, &trigger, &skill,
                                              &ability, &state, &move, slot.get()};

  ScriptedPeer peer;
  TCPConnectionClass client("127.0.0.1", peer.Get_Port(), true);
  ASSERT_TRUE(client.Connect(true));
  peer.Set_Client_Step([] {});
  for (PacketClass* request : requests) {
    const std::vector<uint8_t> wire = Wire_Bytes(*request);
    // Ensures that bytes 2 and 3, read below for the type, exist, and that the message is longer
    // than its four-byte header.
    ASSERT_GT(wire.size(), 4u);
    ASSERT_TRUE(client.Send_Packet(request));
    const int16_t type = static_cast<int16_t>(wire[2] | wire[3] << 8);
    // The check works on the message as the peer parsed it: built again, it must give the bytes
    // taken from the client's object.
    peer.Expect(type, [wire](PacketClass& p) { return Wire_Bytes(p) == wire; });
  }
  EXPECT_TRUE(peer.Run()) << peer.Transcript_Text();
  ASSERT_EQ(peer.Get_Received().size(), requests.size());
  EXPECT_EQ(netpeer::Describe(*peer.Get_Received()[7]),
            "PetitionStuck {GameID=5 Category=6 Subject = Stuck Complaint = Error PlayerList = Ayla}");
}

}  // namespace
