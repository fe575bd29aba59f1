/*
 * Checks the verb request, the verb list and the verb update on the wire, in their Describe texts
 * and on their way to a session. Verbs travel as 32-bit numbers that pack an action and a reason,
 * and the receiving packets hold them in ordered sets. Reading can therefore drop duplicates and
 * change the order, so a rebuilt message need not equal the one received. Ids and counts are
 * big-endian while verbs are little-endian, and the expected bytes depend on that split.
 */
#include "app/Packets/pkverb.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "packet_bytes.h"
#include "interaction_session_recorder.h"
#include "tests/support/report_capture.h"

namespace verb_test {

using namespace social_wire;

// The action takes the high 16 bits and the reason the low ones: Verb(8) is 524288, and Verb(4, 2)
// is 0x00040002.
constexpr int32_t Verb(int32_t action, int32_t reason = 0) { return action << 16 | reason; }

// The count is passed separately from the verbs, so a test can announce a number that differs from
// what follows.
std::vector<uint8_t> Verb_List_Payload(int32_t game_id, int32_t count, const std::vector<int32_t>& verbs) {
  std::vector<uint8_t> payload;
  Put_BE32(payload, game_id);
  Put_BE32(payload, count);
  for (int32_t verb : verbs) Put_LE32(payload, verb);
  return payload;
}

TEST(VerbPacketTest, RequestKeepsEachFieldsByteOrder) {
  VerbRequestPacketClass request(0x01020304, -2, Verb(8));
  const std::vector<uint8_t> wire = Wire_Bytes(request);
  // Both ids are big-endian, so -2 ends in FE, but the action 0x00080000 is little-endian and puts
  // its 8 in the third byte.
  EXPECT_EQ(wire, (std::vector<uint8_t>{16, 0, 86, 0, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 8, 0}));
  EXPECT_EQ(request.Get_Type(), 86);
  EXPECT_EQ(Describe_Of(request), "VerbRequest { SubjectID=16909060 ObjectID=-2 Action=524288}");
  std::unique_ptr<VerbRequestPacketClass> back = Read_Back<VerbRequestPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Action, Verb(8));
  ReportCapture reports;
  EXPECT_TRUE(back->Process_Packet(nullptr));
  EXPECT_TRUE(reports.Contains("clientstub.cpp"));
}

TEST(VerbPacketTest, ListIsASortedSet) {
  // Descending, with one verb twice: held once, sent back ascending with a count one less.
  const std::vector<uint8_t> wire = Message_Bytes(
      VerbListPacketClass::TYPE, Verb_List_Payload(9, 4, {Verb(8), Verb(1), Verb(8), Verb(4, 2)}));
  std::unique_ptr<VerbListPacketClass> back = Read_Back<VerbListPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Verbs, (std::set<int32_t>{Verb(1), Verb(4, 2), Verb(8)}));
  // Three verbs remain of the four received, so the size is 12 bytes of verbs plus 8 for the id
  // and the count.
  EXPECT_EQ(back->Get_Payload_Size(), 4 * 3 + 8);
  EXPECT_EQ(Payload_Of(Wire_Bytes(*back)), Verb_List_Payload(9, 3, {Verb(1), Verb(4, 2), Verb(8)}));
  // A space follows each verb's text and another precedes the brace, hence the two at the end. A
  // reason of 0 adds nothing, while reason 2 adds ": Too Far".
  EXPECT_EQ(Describe_Of(*back), "VerbList { GameID=9 Verbs=Scan Group: Too Far Dock  }");

  // Signed order: a verb with the high bit set sorts first; an unlisted action reads "unknown".
  back = Read_Back<VerbListPacketClass>(
      Message_Bytes(VerbListPacketClass::TYPE, Verb_List_Payload(1, 2, {Verb(2), static_cast<int32_t>(0x80000000u)})));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(*back->Verbs.begin(), static_cast<int32_t>(0x80000000u));
  EXPECT_EQ(Describe_Of(*back), "VerbList { GameID=1 Verbs=unknown Land  }");

  InteractionSessionRecorder session;
  EXPECT_TRUE(back->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"verbs 2"});
}

TEST(VerbPacketTest, EmptyAndNonPositiveCountsReadNoVerbs) {
  // The last value is the smallest 32-bit integer, written as a subtraction because 2147483648
  // does not fit an int literal. Rebuilding sends a count of 0 in place of a negative one.
  for (int32_t count : {0, -1, -2147483647 - 1}) {
    SCOPED_TRACE(count);
    // The verb that follows a count of 0 or less is ignored.
    std::unique_ptr<VerbListPacketClass> back =
        Read_Back<VerbListPacketClass>(Message_Bytes(VerbListPacketClass::TYPE, Verb_List_Payload(3, count, {Verb(1)})));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->Verbs.empty());
    EXPECT_EQ(back->Get_Payload_Size(), 8);
    EXPECT_EQ(Payload_Of(Wire_Bytes(*back)), Verb_List_Payload(3, 0, {}));
    EXPECT_EQ(Describe_Of(*back), "VerbList { GameID=3 Verbs= }");
  }
}

TEST(VerbPacketTest, UpdateReadsDropsThenAdds) {
  // The order is the id, the drop count, the drops, the add count, the adds. The second count's
  // position depends on the first, so a misread drop count would shift everything after it.
  std::vector<uint8_t> payload;
  Put_BE32(payload, 12);
  Put_BE32(payload, 2);
  Put_LE32(payload, Verb(6));
  Put_LE32(payload, Verb(3));
  Put_BE32(payload, 1);
  Put_LE32(payload, Verb(13, 0xFFFF));
  const std::vector<uint8_t> wire = Message_Bytes(VerbUpdatePacketClass::TYPE, payload);
  std::unique_ptr<VerbUpdatePacketClass> back = Read_Back<VerbUpdatePacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Drops, (std::set<int32_t>{Verb(3), Verb(6)}));
  EXPECT_EQ(back->Adds, (std::set<int32_t>{Verb(13, 0xFFFF)}));
  // Three verbs of 4 bytes, plus the id and two counts: 24.
  EXPECT_EQ(back->Get_Payload_Size(), 4 * 3 + 12);
  EXPECT_EQ(Describe_Of(*back), "VerbUpdate { GameID=12 Drops=Loot Trade  Adds=Follow: Unavailable  }");
  // Sent back, the drops come out ascending.
  std::vector<uint8_t> expected;
  Put_BE32(expected, 12);
  Put_BE32(expected, 2);
  Put_LE32(expected, Verb(3));
  Put_LE32(expected, Verb(6));
  Put_BE32(expected, 1);
  Put_LE32(expected, Verb(13, 0xFFFF));
  EXPECT_EQ(Payload_Of(Wire_Bytes(*back)), expected);
  InteractionSessionRecorder session;
  EXPECT_TRUE(back->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"verb update 2 1"});

  // No drops and no adds: 12 bytes.
  back = Read_Back<VerbUpdatePacketClass>(Message_Bytes(VerbUpdatePacketClass::TYPE, std::vector<uint8_t>(12, 0)));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Get_Payload_Size(), 12);
  EXPECT_EQ(Describe_Of(*back), "VerbUpdate { GameID=0 Drops= Adds= }");
}

}  // namespace verb_test
