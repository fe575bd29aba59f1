/*
 * Checks the conversation messages: a talk step with its possible responses, the action message
 * and the player's selection. Talk steps are built from texts and a response count that can be set
 * to disagree with the responses really present. This lets the tests try negative, full and
 * overlong counts and payloads that stop early. Steps and actions end as calls on a recording
 * session, while the selection starts from its constructor and is then read back.
 */
#include "app/Packets/pktalktree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "packet_bytes.h"
#include "interaction_session_recorder.h"
#include "tests/support/report_capture.h"

namespace talk_tree_test {

using namespace social_wire;

// The count is passed separately and not taken from the list, so a test can claim more or fewer
// responses than it sends.
std::vector<uint8_t> Talk_Payload(const std::string& say, const std::string& sound, uint8_t count,
                                  const std::vector<std::pair<int32_t, std::string>>& responses) {
  std::vector<uint8_t> payload;
  Put_Text(payload, say);
  Put_Text(payload, sound);
  payload.push_back(count);
  for (const auto& [value, text] : responses) {
    Put_LE32(payload, value);
    Put_Text(payload, text);
  }
  return payload;
}

TEST(TalkTreePacketTest, StepWithResponsesReadsAndWritesBack) {
  const std::vector<uint8_t> wire = Message_Bytes(
      TalkTreePacketClass::TYPE, Talk_Payload("Welcome aboard.", "npc_01.mp3", 2, {{10, "Thanks"}, {-1, "Leave"}}));
  std::unique_ptr<TalkTreePacketClass> back = Read_Back<TalkTreePacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->NPCSay, "Welcome aboard.");
  EXPECT_EQ(back->NPCSoundFileName, "npc_01.mp3");
  ASSERT_EQ(back->Responses.size(), 2u);
  EXPECT_EQ(back->Responses[0].Value, 10);
  EXPECT_EQ(back->Responses[0].Text, "Thanks");
  EXPECT_EQ(back->Responses[1].Value, -1);
  // The two texts have 15 and 10 characters, and 3 covers their closing zeros and the count byte.
  // A response adds its text plus 5: four bytes for the value and one for the closing zero. The
  // sum is 49.
  EXPECT_EQ(back->Get_Payload_Size(), 15 + 10 + 3 + (6 + 5) + (5 + 5));
  EXPECT_EQ(Wire_Bytes(*back), wire);
  EXPECT_EQ(Describe_Of(*back), "TalkTreePacket {NumResponses=2 NPCSay=Welcome aboard. NPCSoundFileNamenpc_01.mp3}");
  InteractionSessionRecorder session;
  EXPECT_TRUE(back->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"talk Welcome aboard."});
}

TEST(TalkTreePacketTest, EmptyTextsAndCounts) {
  // Empty texts travel as two zero bytes; no responses: the texts' lengths + 3.
  const std::vector<uint8_t> bare = Message_Bytes(TalkTreePacketClass::TYPE, {0, 0, 0});
  std::unique_ptr<TalkTreePacketClass> back = Read_Back<TalkTreePacketClass>(bare);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Get_Payload_Size(), 3);
  EXPECT_EQ(Wire_Bytes(*back), bare);
  EXPECT_EQ(Describe_Of(*back), "TalkTreePacket {NumResponses=0 NPCSay= NPCSoundFileName}");

  // A count byte of 128 or more is negative: nothing more is read.
  std::vector<uint8_t> negative = Talk_Payload("Hm", "", 0x80, {{1, "ignored"}});
  back = Read_Back<TalkTreePacketClass>(Message_Bytes(TalkTreePacketClass::TYPE, negative));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->NumResponses, -128);
  EXPECT_TRUE(back->Responses.empty());
  // NumResponses keeps the -128 it was read with, but the rebuilt message has a count of 0. The
  // count written therefore follows the list of responses, and the unread bytes are gone.
  EXPECT_EQ(Payload_Of(Wire_Bytes(*back)), Talk_Payload("Hm", "", 0, {}));

  // 127 responses come back whole.
  std::vector<std::pair<int32_t, std::string>> many;
  // 127 is the largest count a signed byte can hold. Values of three times the index differ from
  // the index itself, so the last one must be 126 * 3 = 378.
  for (int i = 0; i < 127; ++i) many.push_back({i * 3, "Answer " + std::to_string(i)});
  const std::vector<uint8_t> full = Message_Bytes(TalkTreePacketClass::TYPE, Talk_Payload("Choose", "", 127, many));
  back = Read_Back<TalkTreePacketClass>(full);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->Responses.size(), 127u);
  EXPECT_EQ(back->Responses[126].Value, 378);
  EXPECT_EQ(back->Responses[126].Text, "Answer 126");
  EXPECT_EQ(Wire_Bytes(*back), full);

  // More than 127 cannot travel in the signed count byte.
  back->Responses.push_back({1, "one too many"});
  ReportCapture reports;
  EXPECT_EQ(back->Build_Raw_Packet(), nullptr);
  EXPECT_GE(reports.Count(), 1u);
}

// The two ways of running out of bytes are treated differently: a missing text is accepted as
// empty, but a missing response value rejects the whole message.
TEST(TalkTreePacketTest, PayloadEndingBeforeATextGivesItEmpty) {
  // The response's text is missing altogether: it is empty.
  std::vector<uint8_t> payload = {'H', 'i', 0, 0, 1};
  Put_LE32(payload, 5);
  std::unique_ptr<TalkTreePacketClass> back = Read_Back<TalkTreePacketClass>(Message_Bytes(TalkTreePacketClass::TYPE, payload));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->Responses.size(), 1u);
  EXPECT_EQ(back->Responses[0].Value, 5);
  EXPECT_EQ(back->Responses[0].Text, "");

  // A count that the payload cannot back ends inside a response value: dropped.
  ReportCapture reports;
  // The count claims three responses and only one is there. The first reads as 1 and "a", and then
  // no bytes are left for the second value.
  const std::vector<uint8_t> short_wire = Message_Bytes(TalkTreePacketClass::TYPE, Talk_Payload("", "", 3, {{1, "a"}}));
  EXPECT_EQ(Packet_From_Bytes(short_wire.data(), static_cast<int>(short_wire.size())), nullptr);
  EXPECT_GE(reports.Count(), 1u);
}

TEST(TalkTreePacketTest, ActionAndSelection) {
  // The bytes 2 1 0 0 are little-endian for 0x0102, or 258. Having two different nonzero bytes
  // makes a wrong byte order visible.
  const std::vector<uint8_t> action_wire = Message_Bytes(TalkTreeActionPacketClass::TYPE, {2, 1, 0, 0});
  std::unique_ptr<TalkTreeActionPacketClass> action = Read_Back<TalkTreeActionPacketClass>(action_wire);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->Action, 258);
  EXPECT_EQ(Wire_Bytes(*action), action_wire);
  EXPECT_EQ(Describe_Of(*action), "TalkTreeActionPacket {Action=258}");
  InteractionSessionRecorder session;
  EXPECT_TRUE(action->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"talk action 258"});

  SelectTalkTreePacketClass select(0x0102, 4);
  const std::vector<uint8_t> wire = Wire_Bytes(select);
  // Nine bytes in total: the header of four, the player as a four-byte word and the selection as a
  // single byte. The type is 81.
  EXPECT_EQ(wire, (std::vector<uint8_t>{9, 0, 81, 0, 2, 1, 0, 0, 4}));
  EXPECT_EQ(Describe_Of(select), "SELECT_TALK_TREE {PlayerID=258 Selection=4}");
  std::unique_ptr<SelectTalkTreePacketClass> back = Read_Back<SelectTalkTreePacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Selection, 4);
  ReportCapture reports;
  // Reading back a selection and dispatching it needs no session. The call returns true and the
  // report names clientstub.cpp.
  EXPECT_TRUE(back->Process_Packet(nullptr));
  EXPECT_TRUE(reports.Contains("clientstub.cpp"));
}

}  // namespace talk_tree_test
