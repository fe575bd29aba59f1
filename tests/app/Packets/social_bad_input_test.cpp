// Received job, emote, camera, incapacitance, avatar, chat, verb, talk-tree, member and lounge
// messages that are cut short or carry counts and sizes the payload cannot back: each is dropped with
// a report, before anything is allocated from the count.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "packet_bytes.h"
#include "interaction_session_recorder.h"
#include "tests/support/record_bytes.h"
#include "tests/support/report_capture.h"

namespace social_bad_input_test {

using namespace social_wire;

// One valid message, with the point from which cutting it no longer drops it.
struct Sample {
  std::string Name;
  std::vector<uint8_t> Wire;
  // Cuts from this payload offset on leave part of the last text, which the reader takes as the
  // text (with a report); 0 when every cut drops the message.
  size_t CutTextFrom = 0;
};

// Serializes an avatar with only its first name set here. Each call returns a fresh vector, so
// tests may trim or overwrite their copy.
std::vector<uint8_t> Avatar_Bytes() {
  AvatarDescClass avatar;
  avatar.Set_First_Name("Ilse", false);
  return Written_Bytes(avatar, 1024);
}

// A sample must decode and build again to the same bytes, and must hold no spare bytes at its end,
// or a cut that removes only those would pass unreported. Pass last_text just when the payload
// ends in a text that has no size field before it.
std::vector<Sample> Samples() {
  std::vector<Sample> samples;
  auto add = [&samples](const std::string& name, int16_t type, const std::vector<uint8_t>& payload,
                        const std::string& last_text = "") {
    // The length taken off leaves out the closing zero, so the offset lies one byte into the text.
    // For "OK" the payload is 3 bytes and 3 - 2 = 1: cut 0 drops the message, while cuts 1 and 2
    // still give "O" and "OK".
    samples.push_back({name, Message_Bytes(type, payload), last_text.empty() ? 0 : payload.size() - last_text.size()});
  };
  std::vector<uint8_t> jobs;
  // One job: the count, four 32-bit values, then three texts that each end in a zero.
  Put_LE32(jobs, 1);
  for (int i = 0; i < 4; ++i) Put_LE32(jobs, i);
  Put_Text(jobs, "a");
  Put_Text(jobs, "b");
  Put_Text(jobs, "c");
  add("job list", 133, jobs, "c");
  std::vector<uint8_t> description = {1, 0, 0, 0, 1};
  Put_Text(description, "T");
  Put_Text(description, "Desc");
  add("job description", 134, description, "Desc");
  add("job delete", 135, {1, 2, 3, 4});
  add("job accept reply", 136, std::vector<uint8_t>(12, 1));
  add("trigger emote", 147, {0, 0, 0, 1, 2, 0, 0, 0});
  add("notify emote", 148, {0, 0, 0, 1, 2, 0, 0, 0});
  add("camera control", 132, {0, 0, 0, 1, 0, 0, 0, 2});
  add("details request", 127, {0, 0, 0, 1});
  add("distress beacon", 128, {0, 0, 0, 1, 0});
  add("request rescue", 129, {0, 0, 0, 1});
  std::vector<uint8_t> details;
  Put_Text(details, "Ilse");
  Put_Bytes(details, Avatar_Bytes());
  for (int i = 0; i < 7; ++i) Put_Text(details, "L" + std::to_string(i));
  add("incapacitance details", 130, details, "L6");
  std::vector<uint8_t> confirmation;
  Put_Text(confirmation, "OK");
  add("rescue confirmation", 131, confirmation, "OK");
  std::vector<uint8_t> avatar = {1, 0, 0, 0};
  Put_Bytes(avatar, Avatar_Bytes());
  add("avatar description", 92, avatar);
  add("message chatstream", 91, {4, 0, 1, 2, 0, 0, 0, 1, 0, 0, 0});
  // Both blocks carry a 16-bit size, 4 and then 3, and the second size counts the zero after "Ab".
  // A cut inside the name contradicts its size and drops the message, so no last text is passed.
  add("chatstream", 90, {1, 0, 0, 0, 2, 4, 0, 1, 0, 0, 0, 3, 0, 'A', 'b', 0});
  add("use inventory item", 89, {1, 0, 0, 0, 2, 3});
  add("verb request", 86, std::vector<uint8_t>(12, 2));
  // The count of 2 has its high byte first here, unlike the job count above; the two 4-byte verbs
  // follow.
  add("verb list", 87, {0, 0, 0, 1, 0, 0, 0, 2, 1, 0, 0, 0, 2, 0, 0, 0});
  add("verb update", 88, {0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0});
  std::vector<uint8_t> talk;
  Put_Text(talk, "Say");
  Put_Text(talk, "s.mp3");
  // This byte follows both texts, so a text is not the last field and every cut must drop the
  // message.
  talk.push_back(0);
  add("talk tree", 80, talk);
  add("talk tree action", 82, {1, 0, 0, 0});
  add("select talk tree", 81, {1, 0, 0, 0, 2});
  std::vector<uint8_t> members;
  Put_LE32(members, 1);
  for (int i = 0; i < 4; ++i) Put_BE32(members, i);
  add("find member", 79, members);
  // Three counts of 1 follow the first value: one for a 28-byte record, one for a 16-byte record,
  // and one for an avatar made of 16 key bytes and its description.
  std::vector<uint8_t> lounge = {9, 0, 0, 0, 1, 0, 0, 0};
  Put_Bytes(lounge, std::vector<uint8_t>(28, 5));
  Put_LE32(lounge, 1);
  Put_Bytes(lounge, std::vector<uint8_t>(16, 6));
  Put_LE32(lounge, 1);
  Put_Bytes(lounge, std::vector<uint8_t>(16, 7));
  Put_Bytes(lounge, Avatar_Bytes());
  add("lounge", 78, lounge);
  return samples;
}

// Checks the round trip of each whole message first, then each shorter payload. A report is
// required for every cut, even where the message survives with a shortened last text.
TEST(SocialBadInputTest, EveryCutPayloadIsDroppedWithAReport) {
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.Name);
    const std::vector<uint8_t>& wire = sample.Wire;
    const int16_t type = static_cast<int16_t>(wire[2] | wire[3] << 8);
    const std::vector<uint8_t> payload(wire.begin() + PACKET_HEADER_SIZE, wire.end());
    {
      std::unique_ptr<PacketClass> whole = Packet_From_Bytes(wire.data(), static_cast<int>(wire.size()));
      ASSERT_NE(whole, nullptr);
      EXPECT_EQ(Wire_Bytes(*whole), wire);
    }
    for (size_t cut = 0; cut < payload.size(); ++cut) {
      // Made anew for each cut, so that a report from an earlier cut cannot satisfy this one.
      ReportCapture reports;
      const std::vector<uint8_t> bytes =
          Message_Bytes(type, std::vector<uint8_t>(payload.begin(), payload.begin() + static_cast<long>(cut)));
      std::unique_ptr<PacketClass> packet = Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size()));
      EXPECT_GE(reports.Count(), 1u) << "cut to " << cut;
      // Zero means that the sample has no such text; without the first test, each of its cuts
      // would be expected to survive.
      if (sample.CutTextFrom != 0 && cut >= sample.CutTextFrom) {
        // Part of the last text came: it is the text, and the message builds again with its zero.
        ASSERT_NE(packet, nullptr) << "cut to " << cut;
        // The rebuilt message is one byte longer because the closing zero is put back: "OK" cut to
        // its two letters is sent with 2 payload bytes and builds with 3.
        EXPECT_EQ(Wire_Bytes(*packet).size(), bytes.size() + 1);
      } else {
        EXPECT_EQ(packet, nullptr) << "cut to " << cut;
      }
    }
  }
}

// A payload whose counts or sizes do not match its bytes; the name appears in the trace of a
// failure.
struct BadCase {
  const char* Name;
  int16_t Type;
  std::vector<uint8_t> Payload;
};

// Joins the parts in order, so that a case can mix literal bytes, runs of one value and pieces of
// an avatar.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const std::vector<uint8_t>& part : parts) Put_Bytes(all, part);
  return all;
}

// Besides huge and negative values, the cases hold near misses. "Two jobs announced, one sent"
// gives a count of 2, then 16 bytes and three empty texts, which is one complete job. In the
// lounge cases that open with 12 zero bytes, those are the first value and two counts of 0, so the
// next 4 bytes are read as the avatar count.
TEST(SocialBadInputTest, CountsAndSizesBeyondThePayloadAreRefused) {
  const std::vector<uint8_t> avatar = Avatar_Bytes();
  // Sixteen bytes serve as one complete member entry, or as the key that stands before a lounge
  // avatar.
  const std::vector<uint8_t> keys(16, 1);
  const BadCase cases[] = {
      {"job count negative", 133, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"job count huge", 133, {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3}},
      {"two jobs announced, one sent", 133, Concat({{2, 0, 0, 0}, std::vector<uint8_t>(16, 0), {0, 0, 0}})},
      {"job without its texts", 133, Concat({{1, 0, 0, 0}, std::vector<uint8_t>(16, 0), {0, 0}})},
      {"job description without texts", 134, {1, 0, 0, 0, 1}},
      {"job description without its description", 134, {1, 0, 0, 0, 1, 'T', 0}},
      {"details with a short avatar", 130, Concat({{'N', 0}, std::vector<uint8_t>(avatar.begin(), avatar.end() - 1)})},
      {"details without the lines", 130, Concat({{'N', 0}, avatar, {'C', 0}})},
      {"avatar description short", 92, Concat({{1, 0, 0, 0}, std::vector<uint8_t>(avatar.begin(), avatar.begin() + 200)})},
      {"chat line size negative", 91, {0xFF, 0xFF, 1, 0, 0, 0, 0, 'x'}},
      {"chat line size beyond the payload", 91, {0xFF, 0x7F, 1, 0, 0, 0, 0, 'x', 'y'}},
      {"chat size negative", 90, {1, 0, 0, 0, 1, 0xFE, 0xFF, 0, 0}},
      {"chat size beyond the payload", 90, {1, 0, 0, 0, 1, 9, 0, 1, 2, 3}},
      {"target size negative", 90, {1, 0, 0, 0, 1, 0, 0, 0xFF, 0xFF, 'a', 0}},
      {"target size beyond the payload", 90, {1, 0, 0, 0, 1, 0, 0, 0x00, 0x40, 'a', 0}},
      {"verb count huge", 87, {0, 0, 0, 1, 0x7F, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}},
      {"verb count one past the verbs", 87, {0, 0, 0, 1, 0, 0, 0, 2, 1, 0, 0, 0}},
      {"drop count huge", 88, {0, 0, 0, 1, 0x40, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"add count huge", 88, {0, 0, 0, 1, 0, 0, 0, 0, 0x40, 0, 0, 0, 1, 0, 0, 0}},
      {"update without its add count", 88, {0, 0, 0, 1, 0, 0, 0, 0}},
      {"talk tree response value cut", 80, {0, 0, 1, 1, 0}},
      {"member count huge", 79, {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}},
      {"two members announced, one sent", 79, Concat({{2, 0, 0, 0}, keys})},
      {"lounge data count negative", 78, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"lounge data count huge", 78, Concat({{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}, std::vector<uint8_t>(36, 0)})},
      {"lounge key count huge", 78, Concat({{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10}, std::vector<uint8_t>(20, 0)})},
      {"lounge avatar count huge", 78, Concat({std::vector<uint8_t>(12, 0), {0xFF, 0xFF, 0xFF, 0x7F}, keys, avatar})},
      {"lounge avatar cut", 78,
       Concat({std::vector<uint8_t>(12, 0), {1, 0, 0, 0}, keys, std::vector<uint8_t>(avatar.begin(), avatar.end() - 1)})},
      {"lounge without its avatar count", 78, std::vector<uint8_t>(12, 0)},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A capture per case, so that each refusal has to bring its own report.
    ReportCapture reports;
    const std::vector<uint8_t> bytes = Message_Bytes(c.Type, c.Payload);
    EXPECT_EQ(Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size())), nullptr);
    EXPECT_GE(reports.Count(), 1u);
  }
}

TEST(SocialBadInputTest, TextsWithoutTheirZeroAreEnded) {
  // A chat target whose block holds no zero: the name is the block, with a zero added and a report.
  ReportCapture reports;
  // The block size is 3 and holds just the letters "Ana".
  std::unique_ptr<ChatstreamPacketClass> chat = Read_Back<ChatstreamPacketClass>(
      Message_Bytes(ChatstreamPacketClass::TYPE, {1, 0, 0, 0, 1, 0, 0, 3, 0, 'A', 'n', 'a'}));
  ASSERT_NE(chat, nullptr);
  EXPECT_STREQ(chat->TargetName, "Ana");
  // The size counts the added zero: three letters and one more byte.
  EXPECT_EQ(chat->Get_Target_Size(), 4);
  EXPECT_GE(reports.Count(), 1u);

  // A target block with bytes after its zero: the name ends at the zero.
  chat = Read_Back<ChatstreamPacketClass>(
      Message_Bytes(ChatstreamPacketClass::TYPE, {1, 0, 0, 0, 1, 0, 0, 5, 0, 'B', 0, 'x', 'y', 'z'}));
  // Stops the test before a null message is dereferenced below.
  ASSERT_NE(chat, nullptr);
  EXPECT_STREQ(chat->TargetName, "B");

  // Avatar names in the received record always end inside their field.
  std::vector<uint8_t> avatar = Avatar_Bytes();
  // Fills the start of the record with letters, so that no zero is left there to end the name.
  for (int i = 0; i < 40; ++i) avatar[static_cast<size_t>(i)] = 'W';
  std::unique_ptr<AvatarDescPacketClass> desc =
      Read_Back<AvatarDescPacketClass>(Message_Bytes(AvatarDescPacketClass::TYPE, Concat({{0, 0, 0, 0}, avatar})));
  ASSERT_NE(desc, nullptr);
  // Only 19 of the 40 letters come out, so the name is ended by its field and does not run on into
  // the bytes behind it.
  EXPECT_EQ(Describe_Of(*desc), "Avatar Description {GameID=0 AvatarName=" + std::string(19, 'W') + "}");
}

}  // namespace social_bad_input_test
