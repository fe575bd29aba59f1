/*
 * Checks the member search result and the lounge list message, both of which carry counted lists.
 * Payloads are assembled by hand with the count ahead of its entries, read into a packet, compared
 * member by member and rebuilt to the same bytes. In the member list the count is low byte first
 * and the entries high byte first; the lounge lists use low byte first for counts and keys. Both
 * messages are finally processed against a session recorder.
 */
#include "app/Packets/pkfindmember.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "packet_bytes.h"
#include "interaction_session_recorder.h"
#include "tests/support/record_bytes.h"
#include "tests/support/report_capture.h"

namespace find_member_test {

using namespace social_wire;

TEST(FindMemberPacketTest, MembersAreNetworkOrderBlocks) {
  std::vector<uint8_t> payload;
  Put_LE32(payload, 2);
  // Eight values make two entries of four. The second mixes -1, 0x01020304 and 0, so a wrong byte
  // order or a shifted member would show.
  for (int32_t v : {1, 2, 3, 4, -1, 0x01020304, 0, 7}) Put_BE32(payload, v);
  EXPECT_EQ(std::vector<uint8_t>(payload.begin(), payload.begin() + 8), (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 1}));
  const std::vector<uint8_t> wire = Message_Bytes(FindMemberPacketClass::TYPE, payload);
  std::unique_ptr<FindMemberPacketClass> back = Read_Back<FindMemberPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->NumPlayers, 2);
  ASSERT_EQ(back->PlayerList.size(), 2u);
  EXPECT_EQ(back->PlayerList.back(), (FindMemberPacketClass::MemberEntry{-1, 0x01020304, 0, 7}));
  // Four bytes of count plus two entries of 16 bytes make 36.
  EXPECT_EQ(back->Get_Payload_Size(), 4 + 32);
  EXPECT_EQ(back->Get_Priority(), -127);
  EXPECT_EQ(Wire_Bytes(*back), wire);
  EXPECT_EQ(Describe_Of(*back), "FindMember {NumPlayers=2}");
  InteractionSessionRecorder session;
  EXPECT_TRUE(back->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"members 2"});

  back = Read_Back<FindMemberPacketClass>(Message_Bytes(FindMemberPacketClass::TYPE, {0, 0, 0, 0}));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Get_Payload_Size(), 4);
  EXPECT_EQ(Describe_Of(*back), "FindMember {NumPlayers=0}");
}

TEST(FindMemberPacketTest, NegativeCountReadsNothingAndIsReportedOnRelease) {
  // Declared before the packet and still alive when the packet is released below, since the report
  // is filed only then.
  ReportCapture reports;
  const std::vector<uint8_t> wire = Message_Bytes(FindMemberPacketClass::TYPE, {0xFF, 0xFF, 0xFF, 0xFF});
  std::unique_ptr<FindMemberPacketClass> back = Read_Back<FindMemberPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->NumPlayers, -1);
  EXPECT_TRUE(back->PlayerList.empty());
  // The count is written back as it was received, -1, and not replaced by the length of the empty
  // list.
  EXPECT_EQ(Wire_Bytes(*back), wire);
  EXPECT_EQ(reports.Count(), 0u);
  // Destroying the packet compares NumPlayers with the list size; -1 against 0 fails and files the
  // report. Reading and rebuilding must stay silent until then.
  back.reset();
  EXPECT_TRUE(reports.Has("NumPlayers == (int)PlayerList.size()"));
  EXPECT_TRUE(reports.Contains("pkfindmember"));
}

TEST(FindMemberPacketTest, LoungeListsAreSizedToTheirCounts) {
  // Three empty lists: 16 bytes.
  std::vector<uint8_t> empty;
  Put_LE32(empty, -9);
  Put_Bytes(empty, std::vector<uint8_t>(12, 0));
  std::unique_ptr<LoungeNPCPacketClass> back =
      Read_Back<LoungeNPCPacketClass>(Message_Bytes(LoungeNPCPacketClass::TYPE, empty));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Param1, -9);
  EXPECT_EQ(back->Get_Payload_Size(), 16);
  EXPECT_EQ(back->Get_Priority(), -127);
  EXPECT_EQ(Describe_Of(*back), "LoungeNPC");

  // One avatar entry: 16 + 16 + 239 = 271 bytes.
  AvatarDescClass avatar;
  avatar.Set_First_Name("Tamsin", false);
  avatar.gender = 1;
  std::vector<uint8_t> one;
  // Param1 comes first, then the counts of data, key and avatar entries. The first two lists are
  // empty, so their counts stand directly before the avatar count of 1.
  Put_LE32(one, 1);
  Put_LE32(one, 0);
  Put_LE32(one, 0);
  Put_LE32(one, 1);
  for (int32_t key : {5, 6, 7, 0x01020304}) Put_LE32(one, key);
  Put_Bytes(one, Written_Bytes(avatar, 1024));
  // Makes sure the avatar record really took 239 bytes before the packet's own size is tested: 16
  // for Param1 and the counts, 16 for four keys, 239 for the record.
  ASSERT_EQ(one.size(), 271u);
  const std::vector<uint8_t> one_wire = Message_Bytes(LoungeNPCPacketClass::TYPE, one);
  back = Read_Back<LoungeNPCPacketClass>(one_wire);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->AvatarEntries.size(), 1u);
  EXPECT_EQ(back->AvatarEntries[0].Keys[3], 0x01020304);
  EXPECT_STREQ(back->AvatarEntries[0].AvatarDesc.avatar_first_name, "Tamsin");
  EXPECT_EQ(back->AvatarEntries[0].AvatarDesc.gender, 1);
  EXPECT_EQ(back->Get_Payload_Size(), 271);
  EXPECT_EQ(Wire_Bytes(*back), one_wire);

  // Every kind of entry, in table order.
  std::vector<uint8_t> all;
  Put_LE32(all, 3);
  Put_LE32(all, 2);
  // Values depend on the entry number so that mixed-up entries show: in entry 1, key 2 is 1 * 10 +
  // 2 = 12 and the last data byte is 1 * 12 + 11 = 23.
  for (int e = 0; e < 2; ++e) {
    for (int k = 0; k < 4; ++k) Put_LE32(all, e * 10 + k);
    for (int d = 0; d < 12; ++d) all.push_back(static_cast<uint8_t>(e * 12 + d));
  }
  Put_LE32(all, 1);
  for (int32_t key : {-1, -2, -3, -4}) Put_LE32(all, key);
  // The avatar count is sent even when it is 0; a count stands right before its own entries, not
  // in a common block at the front.
  Put_LE32(all, 0);
  const std::vector<uint8_t> all_wire = Message_Bytes(LoungeNPCPacketClass::TYPE, all);
  back = Read_Back<LoungeNPCPacketClass>(all_wire);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->DataEntries.size(), 2u);
  EXPECT_EQ(back->DataEntries[1].Keys[2], 12);
  EXPECT_EQ(back->DataEntries[1].Data[11], 23);
  ASSERT_EQ(back->KeyEntries.size(), 1u);
  EXPECT_EQ(back->KeyEntries[0].Keys[3], -4);
  // Param1 and three counts take 16 bytes, two data entries 28 each for keys and data, and one key
  // entry 16, which makes 88.
  EXPECT_EQ(back->Get_Payload_Size(), 16 + 2 * 28 + 16);
  EXPECT_EQ(Wire_Bytes(*back), all_wire);

  InteractionSessionRecorder session;
  EXPECT_TRUE(back->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"lounge 0"});
}

}  // namespace find_member_test
