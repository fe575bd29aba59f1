/*
 * Tests the messages that carry a chat edit stream, a run of typed records, together with an
 * avatar description and an inventory use message. Helpers build one sample stream, which the
 * tests walk for its plain text, wrap in messages and compare after reading back. A message being
 * sent points at the caller's stream and target, while a received one holds its own copies. The
 * text walk also feeds the describe text, so its rules for cuts and broken records matter there
 * too.
 */
#include "app/Packets/pkchatstream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "packet_bytes.h"
#include "interaction_session_recorder.h"
#include "tests/support/record_bytes.h"
#include "tests/support/report_capture.h"

namespace chat_stream_test {

using namespace social_wire;

// A chat edit stream record: type, attribute, length of the payload with its zero, payload, zero.
void Put_Record(std::vector<uint8_t>& to, uint8_t type, uint8_t attribute, const std::string& text) {
  to.push_back(type);
  to.push_back(attribute);
  // "Hi " gets length 4 with its zero, making a record of 8 bytes. An empty text gets length 0 and
  // no payload at all, not even a zero, so its record is just the 4-byte header.
  const int n = text.empty() ? 0 : static_cast<int>(text.size()) + 1;
  Put_LE16(to, static_cast<int16_t>(n));
  if (n > 0) Put_Text(to, text);
}

// "Hi " (text), a gesture, "there" (text), the end record, and a text after the end.
std::vector<uint8_t> Sample_Stream() {
  std::vector<uint8_t> stream;
  Put_Record(stream, 1, 2, "Hi ");
  Put_Record(stream, 2, 5, "wave");
  // An empty record of type 0 in the middle must neither add text nor end the walk.
  Put_Record(stream, 0, 1, "");
  Put_Record(stream, 1, 0, "there");
  Put_Record(stream, 8, 0, "");
  // Must not show up in any text taken from the stream, though its bytes still travel with it.
  Put_Record(stream, 1, 0, "unseen");
  return stream;
}

TEST(ChatStreamPacketTest, PlainTextJoinsTheTextRecordsUpToTheEnd) {
  const std::vector<uint8_t> stream = Sample_Stream();
  char text[64];
  Get_Chat_Stream_Text(stream.data(), static_cast<int>(stream.size()), text, sizeof text);
  EXPECT_STREQ(text, "Hi there");
  // Cut to the room given; a record running past the bytes ends the walk.
  Get_Chat_Stream_Text(stream.data(), static_cast<int>(stream.size()), text, 5);
  // Room for 5 means four characters and the zero.
  EXPECT_STREQ(text, "Hi t");
  // Six bytes hold the first record's header and just two of its four payload bytes. The record is
  // dropped whole, so not even "Hi" comes out.
  Get_Chat_Stream_Text(stream.data(), 6, text, sizeof text);
  EXPECT_STREQ(text, "");
  // A null stream gives an empty text even when the size claims 10 bytes.
  Get_Chat_Stream_Text(nullptr, 10, text, sizeof text);
  EXPECT_STREQ(text, "");
  // A text payload without its zero stops at its record.
  const std::vector<uint8_t> unterminated = {1, 0, 3, 0, 'a', 'b', 'c', 1, 0, 2, 0, 'd', 0};
  // The first record gives its full three bytes and the second stops at its zero, so the pieces
  // join as "abcd" with no zero between them.
  Get_Chat_Stream_Text(unterminated.data(), static_cast<int>(unterminated.size()), text, sizeof text);
  EXPECT_STREQ(text, "abcd");
}

TEST(ChatStreamPacketTest, ChatstreamWithAndWithoutTarget) {
  const std::vector<uint8_t> stream = Sample_Stream();
  ChatstreamPacketClass plain(0x11223344, stream.data(), static_cast<int>(stream.size()), 4, nullptr);
  // The 9 bytes besides the stream are the game id (4), the type (1), the chat size (2) and the
  // target size (2).
  EXPECT_EQ(plain.Get_Payload_Size(), static_cast<int>(stream.size()) + 9);
  EXPECT_EQ(plain.Get_Channel(), -2);
  std::vector<uint8_t> expected = {0x44, 0x33, 0x22, 0x11, 4};
  Put_LE16(expected, static_cast<int16_t>(stream.size()));
  Put_Bytes(expected, stream);
  // A target size of 0 stands for no target; it is read back as a null pointer and not as an empty
  // name.
  Put_Bytes(expected, {0, 0});
  const std::vector<uint8_t> wire = Wire_Bytes(plain);
  EXPECT_EQ(Payload_Of(wire), expected);
  EXPECT_EQ(Describe_Of(plain),
            "Chatstream {GameID=287454020 Type=4 ChatSize=" + std::to_string(stream.size()) +
                " ChatString=Hi there TargetName=(null)}");
  std::unique_ptr<ChatstreamPacketClass> back = Read_Back<ChatstreamPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->TargetName, nullptr);
  EXPECT_EQ(back->ChatSize, static_cast<int>(stream.size()));
  EXPECT_EQ(std::vector<uint8_t>(back->ChatString, back->ChatString + back->ChatSize), stream);
  EXPECT_EQ(Wire_Bytes(*back), wire);

  // A three-letter target travels as four bytes, the last one zero.
  ChatstreamPacketClass tell(5, stream.data(), static_cast<int>(stream.size()), 1, "Ana");
  // The target adds its three letters and the zero to the same 9 fixed bytes.
  EXPECT_EQ(tell.Get_Payload_Size(), static_cast<int>(stream.size()) + 4 + 9);
  const std::vector<uint8_t> tell_wire = Wire_Bytes(tell);
  // The last six bytes are the target size, 4 with the zero counted, and then the name.
  EXPECT_EQ(std::vector<uint8_t>(tell_wire.end() - 6, tell_wire.end()), (std::vector<uint8_t>{4, 0, 'A', 'n', 'a', 0}));
  back = Read_Back<ChatstreamPacketClass>(tell_wire);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->TargetName, nullptr);
  EXPECT_STREQ(back->TargetName, "Ana");
  EXPECT_EQ(Wire_Bytes(*back), tell_wire);
  EXPECT_EQ(Describe_Of(*back), "Chatstream {GameID=5 Type=1 ChatSize=" + std::to_string(stream.size()) +
                                    " ChatString=Hi there TargetName=Ana}");

  // An empty chat carries no chat bytes and describes an empty text.
  ChatstreamPacketClass empty(1, nullptr, 0, 0, nullptr);
  const std::vector<uint8_t> empty_wire = Wire_Bytes(empty);
  // The length 13 is the 4-byte header and the 9 fixed bytes; type 90 follows it.
  EXPECT_EQ(empty_wire, (std::vector<uint8_t>{13, 0, 90, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  back = Read_Back<ChatstreamPacketClass>(empty_wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Describe_Of(*back), "Chatstream {GameID=1 Type=0 ChatSize=0 ChatString= TargetName=(null)}");

  ReportCapture reports;
  // No session is needed: the call ends in a report that names clientstub.cpp and still returns
  // true.
  EXPECT_TRUE(back->Process_Packet(nullptr));
  EXPECT_TRUE(reports.Contains("clientstub.cpp"));
}

TEST(ChatStreamPacketTest, SendingBorrowsTheCallersBytes) {
  std::vector<uint8_t> stream = Sample_Stream();
  std::string target = "Bo";
  ChatstreamPacketClass message(9, stream.data(), static_cast<int>(stream.size()), 2, target.c_str());
  // The message keeps the caller's pointers, so the stream and the target must stay alive and in
  // place until the raw packet has been built.
  EXPECT_EQ(message.ChatString, stream.data());
  EXPECT_EQ(message.TargetName, target.c_str());
  // What the caller changes before the raw packet is built is what travels.
  target[0] = 'J';
  // The bytes are made here, after the change, so the target travels as "Jo".
  std::unique_ptr<ChatstreamPacketClass> back = Read_Back<ChatstreamPacketClass>(Wire_Bytes(message));
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->TargetName, "Jo");
  // The received message owns copies.
  EXPECT_NE(back->ChatString, stream.data());
  EXPECT_NE(back->TargetName, target.c_str());
}

TEST(ChatStreamPacketTest, MessageChatstreamReadsItsLine) {
  const std::vector<uint8_t> stream = Sample_Stream();
  std::vector<uint8_t> payload;
  // Builds the payload by hand: stream size (2), color (1), ship id (4, low byte first), then the
  // stream. The first three make the 7 extra bytes checked below.
  Put_LE16(payload, static_cast<int16_t>(stream.size()));
  payload.push_back(3);
  Put_LE32(payload, -7);
  Put_Bytes(payload, stream);
  const std::vector<uint8_t> wire = Message_Bytes(MessageChatstreamPacketClass::TYPE, payload);
  std::unique_ptr<MessageChatstreamPacketClass> back = Read_Back<MessageChatstreamPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Color, 3);
  EXPECT_EQ(back->ShipID, -7);
  EXPECT_EQ(back->ChatString, stream);
  EXPECT_EQ(back->Get_Payload_Size(), static_cast<int>(stream.size()) + 7);
  EXPECT_EQ(back->Get_Channel(), -2);
  EXPECT_EQ(Wire_Bytes(*back), wire);
  EXPECT_EQ(Describe_Of(*back), "Message_String {Chatsize=" + std::to_string(stream.size()) +
                                    " ChatString=Hi there ShipID=-7 Color=3}");
  InteractionSessionRecorder session;
  EXPECT_TRUE(back->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"chat -7"});

  // Only the 7 fixed bytes: size 0, color 1 and ship id 2. The chat is then empty and the describe
  // text prints nothing for it.
  back = Read_Back<MessageChatstreamPacketClass>(Message_Bytes(MessageChatstreamPacketClass::TYPE, {0, 0, 1, 2, 0, 0, 0}));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->ChatString.empty());
  EXPECT_EQ(Describe_Of(*back), "Message_String {Chatsize=0 ChatString= ShipID=2 Color=1}");

  // A line longer than 511 characters is cut in the describe text.
  std::vector<uint8_t> long_stream;
  Put_Record(long_stream, 1, 0, std::string(600, 'x'));
  std::vector<uint8_t> long_payload;
  Put_LE16(long_payload, static_cast<int16_t>(long_stream.size()));
  // Five zeros fill the color and the ship id, so that the describe text must end in ShipID=0.
  Put_Bytes(long_payload, {0, 0, 0, 0, 0});
  Put_Bytes(long_payload, long_stream);
  back = Read_Back<MessageChatstreamPacketClass>(Message_Bytes(MessageChatstreamPacketClass::TYPE, long_payload));
  ASSERT_NE(back, nullptr);
  // The buffer of 2048 is larger than the whole line, so the cut at 511 comes from the message and
  // not from the room given.
  const std::string text = Describe_Of(*back, 2048);
  EXPECT_NE(text.find(" ChatString=" + std::string(511, 'x') + " ShipID=0"), std::string::npos) << text;
}

TEST(ChatStreamPacketTest, AvatarDescriptionIs243Bytes) {
  AvatarDescClass avatar;
  avatar.Set_First_Name("Oren", false);
  avatar.race = 2;
  std::vector<uint8_t> payload;
  Put_LE32(payload, 0x01020304);
  Put_Bytes(payload, Written_Bytes(avatar, 1024));
  // 4 bytes of game id and 239 of avatar description.
  ASSERT_EQ(payload.size(), 243u);
  EXPECT_EQ(std::vector<uint8_t>(payload.begin(), payload.begin() + 4), (std::vector<uint8_t>{4, 3, 2, 1}));
  const std::vector<uint8_t> wire = Message_Bytes(AvatarDescPacketClass::TYPE, payload);
  std::unique_ptr<AvatarDescPacketClass> back = Read_Back<AvatarDescPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GameID, 0x01020304);
  EXPECT_EQ(back->AvatarDesc.race, 2);
  EXPECT_EQ(back->Get_Payload_Size(), 243);
  EXPECT_EQ(back->Get_Channel(), -1);
  // Writing the read message again must give the same bytes, which covers the avatar fields not
  // compared by name.
  EXPECT_EQ(Wire_Bytes(*back), wire);
  EXPECT_EQ(Describe_Of(*back), "Avatar Description {GameID=16909060 AvatarName=Oren}");
  InteractionSessionRecorder session;
  EXPECT_TRUE(back->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"avatar 16909060"});

  // A name that fills its field without a zero prints no byte past the field.
  std::memset(back->AvatarDesc.avatar_first_name, 'N', AVATAR_NAME_LENGTH);
  // The last name gets another letter, so an L in the output would show that printing ran on into
  // it.
  std::memset(back->AvatarDesc.avatar_last_name, 'L', AVATAR_NAME_LENGTH);
  EXPECT_EQ(Describe_Of(*back), "Avatar Description {GameID=16909060 AvatarName=" + std::string(20, 'N') + "}");
}

TEST(ChatStreamPacketTest, UseInventoryItem) {
  UseInventoryItemPacketClass use(-3, 2, 250);
  const std::vector<uint8_t> wire = Wire_Bytes(use);
  // The game id -3 travels as FD FF FF FF. The length 10 is the 4-byte header plus 4 + 1 + 1
  // bytes.
  EXPECT_EQ(wire, (std::vector<uint8_t>{10, 0, 89, 0, 0xFD, 0xFF, 0xFF, 0xFF, 2, 250}));
  EXPECT_EQ(use.Get_Priority(), 127);
  std::unique_ptr<RawPacketClass> raw = use.Build_Raw_Packet();
  ASSERT_NE(raw, nullptr);
  // The priority has to be passed on to the raw packet, not just be known to the message.
  EXPECT_EQ(raw->Priority, 127);
  std::unique_ptr<UseInventoryItemPacketClass> back = Read_Back<UseInventoryItemPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  // 250 must come back as an unsigned byte; read as a signed one it would be -6.
  EXPECT_EQ(back->Slot, 250);
  EXPECT_EQ(Describe_Of(*back), "Use inventory item {GameID=-3 Inventory=2 Slot=250}");
}

}  // namespace chat_stream_test
