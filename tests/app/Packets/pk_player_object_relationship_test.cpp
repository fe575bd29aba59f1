/*
 * Sends literal wire bytes through the packet factory and checks each resulting message from
 * several sides: its fields, the bytes it writes back, its describe line, and the session call
 * made by Process_Packet. The two list messages are also walked with their iterators, up to and
 * past the end, and one list is grown until it no longer fits a message.
 */
#include "app/Packets/pk_player_object_relationship.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "item_sound_recorder.h"
#include "packet_bytes.h"
#include "tests/support/report_capture.h"

namespace {

TEST(RelationshipPacketTest, RelationshipReadsBuildsAndDescribes) {
  // The object id is big-endian, 0x0102 = 258, while the reaction is little-endian; the last byte
  // is the attacking flag.
  const std::vector<uint8_t> wire = Message_Bytes(123, {0, 0, 0x01, 0x02, 2, 0, 0, 0, 1});
  std::unique_ptr<PlayerObjectRelationshipPacket> message = Read_Back<PlayerObjectRelationshipPacket>(wire);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->ObjectID, 0x102);
  EXPECT_EQ(message->Reaction, 2);
  EXPECT_TRUE(message->Get_Relationship().IsAttacking);
  // The size is 4 + 4 + 1 and leaves out the four header bytes.
  EXPECT_EQ(message->Get_Payload_Size(), 9);
  EXPECT_EQ(Wire_Bytes(*message), wire);
  // Transport values of a received message: the connection's default channel, priority -63.
  EXPECT_EQ(message->Get_Channel(), -1);
  EXPECT_EQ(message->Get_Priority(), -63);
  EXPECT_EQ(Describe_Line(*message), "Relationship {ObjectID=258, Reaction=Friendly, IsAttacking=true}");

  ItemSoundRecorder session;
  EXPECT_TRUE(message->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"relationship 258"});

  // An unknown reaction is carried, and named "BadReaction" after a report.
  std::unique_ptr<PlayerObjectRelationshipPacket> odd =
      Read_Back<PlayerObjectRelationshipPacket>(Message_Bytes(123, {0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 0}));
  ASSERT_NE(odd, nullptr);
  // Capturing starts only after the message was read, so the report checked below comes from
  // describing it.
  ReportCapture reports;
  EXPECT_EQ(Describe_Line(*odd), "Relationship {ObjectID=-1, Reaction=BadReaction, IsAttacking=false}");
  EXPECT_TRUE(reports.Contains("reaction >= MOB_REACTION_COUNT"));
}

TEST(RelationshipPacketTest, ReactionUpdatesWalkTheirEntriesAndReportPastTheEnd) {
  // A count of 2, then the entries (9, 3) and (-2, 0). Ids are big-endian, so FF FF FF FE is -2;
  // reactions are little-endian.
  const std::vector<uint8_t> wire =
      Message_Bytes(124, {0, 0, 0, 2, 0, 0, 0, 9, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0});
  std::unique_ptr<PlayerObjectReactionUpdatePacket> message = Read_Back<PlayerObjectReactionUpdatePacket>(wire);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->Get_Payload_Size(), 4 + 2 * 8);
  EXPECT_EQ(Wire_Bytes(*message), wire);
  EXPECT_EQ(Describe_Line(*message), "Reaction Updates [data not displayed]");

  std::unique_ptr<PlayerObjectReactionUpdatePacket::Iterator> it = message->Get_Iterator();
  std::vector<std::pair<int32_t, int32_t>> seen;
  for (; !it->Is_Done(); it->Next()) seen.emplace_back(it->Get_Current().ObjectID, it->Get_Current().Reaction);
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{9, 3}, {-2, 0}}));
  ReportCapture reports;
  const PlayerObjectReactionUpdatePacket::Entry past = it->Get_Current();
  EXPECT_EQ(past.ObjectID, -1);
  EXPECT_EQ(past.Reaction, 1);
  EXPECT_TRUE(reports.Has("Is_Done()"));

  // No entries: a count alone, and an iterator that is done at once.
  std::unique_ptr<PlayerObjectReactionUpdatePacket> empty =
      Read_Back<PlayerObjectReactionUpdatePacket>(Message_Bytes(124, {0, 0, 0, 0}));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Get_Payload_Size(), 4);
  EXPECT_TRUE(empty->Get_Iterator()->Is_Done());

  ItemSoundRecorder session;
  EXPECT_TRUE(message->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"reactions 2"});
}

TEST(RelationshipPacketTest, AttackerUpdatesWalkTheirIdsAndReportPastTheEnd) {
  // One flag byte comes first, then a big-endian count of 2 and the ids 0x1000 and 0x7FFFFFFF. The
  // flag holds for the whole list, not for single ids.
  const std::vector<uint8_t> wire = Message_Bytes(125, {1, 0, 0, 0, 2, 0, 0, 0x10, 0, 0x7F, 0xFF, 0xFF, 0xFF});
  std::unique_ptr<PlayerObjectIsAttackingUpdatePacket> message = Read_Back<PlayerObjectIsAttackingUpdatePacket>(wire);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->ObjectIDs, (std::vector<int32_t>{0x1000, 0x7FFFFFFF}));
  EXPECT_EQ(Wire_Bytes(*message), wire);
  EXPECT_EQ(Describe_Line(*message), "Attacker Updates. {Attacking=true} [data not displayed]");

  std::unique_ptr<PlayerObjectIsAttackingUpdatePacket::Iterator> it = message->Get_Iterator();
  std::vector<int32_t> seen;
  for (; !it->Is_Done(); it->Next()) seen.push_back(it->Get_Current());
  // The iterator must give the ids in the order in which they are stored.
  EXPECT_EQ(seen, message->ObjectIDs);
  it->Next();  // stepping past the end stays there
  ReportCapture reports;
  // -1 is the answer past the end, so a caller has to test Is_Done rather than rely on the id.
  EXPECT_EQ(it->Get_Current(), -1);
  EXPECT_TRUE(reports.Has("Is_Done()"));

  // An empty list still carries its flag and count, hence the size of 5.
  std::unique_ptr<PlayerObjectIsAttackingUpdatePacket> none =
      Read_Back<PlayerObjectIsAttackingUpdatePacket>(Message_Bytes(125, {0, 0, 0, 0, 0}));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->Get_Payload_Size(), 5);
  EXPECT_TRUE(none->Get_Iterator()->Is_Done());
  EXPECT_EQ(Describe_Line(*none), "Attacker Updates. {Attacking=false} [data not displayed]");

  ItemSoundRecorder session;
  EXPECT_TRUE(message->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"attackers 2"});
}

// A list longer than one message holds is not built.
TEST(RelationshipPacketTest, ListsTooLongForOneMessageAreNotBuilt) {
  std::unique_ptr<PlayerObjectReactionUpdatePacket> message =
      Read_Back<PlayerObjectReactionUpdatePacket>(Message_Bytes(124, {0, 0, 0, 0}));
  ASSERT_NE(message, nullptr);
  // With the four header bytes this comes to the 32760 checked below.
  message->Entries.resize(4094);  // 4 + 8 * 4094 = 32756 payload bytes: fits
  EXPECT_EQ(Wire_Bytes(*message).size(), 32760u);
  // One more entry makes 4 + 8 * 4095 = 32764 payload bytes, or 32768 with the header. That is a
  // size the factory refuses on reading, so building must give null and a report rather than a
  // message nobody can read.
  message->Entries.resize(4095);
  ReportCapture reports;
  EXPECT_EQ(message->Build_Raw_Packet(), nullptr);
  EXPECT_GE(reports.Count(), 1u);
}

TEST(RelationshipPacketTest, CockpitNoticesAreByteExact) {
  struct Case {
    std::vector<uint8_t> wire;
    const char* describe;
    const char* call;
  };
  // Byte order differs between the rows: 2A 00 00 00 is 42 little-endian, while 00 00 30 39 is
  // 12345 big-endian.
  const Case cases[] = {
      {Message_Bytes(97, {1, 0, 0, 0, 0, 0, 0, 0}), "Open_Interface {UIChange=1 UIType=0}", "open interface 0"},
      {Message_Bytes(85, {0x2A, 0, 0, 0, 3, 0, 0, 0}), "HullUpgrade {ShipID=42 HullUpgradeLevel=3}", "hull upgrade 3"},
      {Message_Bytes(126, {0, 0, 0x30, 0x39}), "Loot Hulk Permission {HulkGameID=12345}", "loot 12345"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.describe);
    std::unique_ptr<PacketClass> message = Packet_From_Bytes(c.wire.data(), static_cast<int>(c.wire.size()));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(Wire_Bytes(*message), c.wire);
    // The payload size is the wire size without the four header bytes.
    EXPECT_EQ(message->Get_Payload_Size(), static_cast<int32_t>(c.wire.size()) - 4);
    EXPECT_EQ(Describe_Line(*message), c.describe);
    EXPECT_EQ(message->Get_Channel(), -1);
    // These notices keep priority 0, unlike the -63 of a received relationship message.
    EXPECT_EQ(message->Get_Priority(), 0);
    // The recorder is new for each row, so the list must hold exactly that row's one call.
    ItemSoundRecorder session;
    EXPECT_TRUE(message->Process_Packet(&session));
    EXPECT_EQ(session.Calls, std::vector<std::string>{c.call});
  }
}

}  // namespace
