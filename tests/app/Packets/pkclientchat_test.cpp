/*
 * Covers the chat line a client sends, the wider chat request with its attached block, and the
 * list, event and error messages that come back. Outgoing texts and blocks are borrowed from the
 * caller until the bytes are built, while received ones are copies, and tests on both sides hold
 * that line. The describe text gets its own checks, since it cuts long lines and leaves out what a
 * request says. The last test hands received messages to a recording session and shows which of
 * them reach it.
 */
#include "app/Packets/pkclientchat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "packet_bytes.h"
#include "social_session_recorder.h"
#include "tests/support/report_capture.h"

namespace {

// A serialised object as a chat request attaches it (a lip-sync track answers the same two calls).
struct AttachedBytes {
  // The message takes a pointer to these bytes, so the object must outlive the building of the
  // message and the vector must not be resized meanwhile.
  std::vector<uint8_t> Bytes;
  // An empty object answers with null and size 0, the same pair that clears an attachment.
  const uint8_t* Get_Data() const { return Bytes.empty() ? nullptr : Bytes.data(); }
  int Get_Size() const { return static_cast<int>(Bytes.size()); }
};

TEST(ClientChatPacketTest, ChatLineIsByteExact) {
  ClientChatPacketClass line(0x01020304, "hi", CHAT_TO_LOCAL_AREA, nullptr);
  // 4 for the game id, 1 for the type, 2 for the text size, 3 for "hi" with its zero and 2 for the
  // target size make 12.
  EXPECT_EQ(line.Get_Payload_Size(), 12);
  EXPECT_EQ(line.Size, 3);
  EXPECT_EQ(Payload_Of(line), (std::vector<uint8_t>{4, 3, 2, 1, 3, 3, 0, 'h', 'i', 0, 0, 0}));
  EXPECT_EQ(line.Get_Channel(), -2);
  EXPECT_EQ(Describe_Text_Of(line), "Client_Chat {GameID=16909060 Type=To_Local_Area String=hi Size=3 Target=(null)}");

  ClientChatPacketClass tell(7, "yo", CHAT_TO_TARGET, "Ona");
  const std::vector<uint8_t> wire = Wire_Bytes(tell);
  // With a target, the size 4 counts the zero after "Ona"; without one, as above, the message ends
  // in two zero bytes.
  EXPECT_EQ(std::vector<uint8_t>(wire.begin() + 4, wire.end()),
            (std::vector<uint8_t>{7, 0, 0, 0, 0, 3, 0, 'y', 'o', 0, 4, 0, 'O', 'n', 'a', 0}));
  std::unique_ptr<ClientChatPacketClass> back = Read_Back<ClientChatPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->String, "yo");
  EXPECT_STREQ(back->Target, "Ona");
  EXPECT_EQ(back->TargetSize, 4);
  EXPECT_EQ(Describe_Text_Of(*back), "Client_Chat {GameID=7 Type=To_Target String=yo Size=3 Target=Ona}");
}

TEST(ClientChatPacketTest, SendingBorrowsAndReceivingOwns) {
  char text[] = "abc";
  char target[] = "Bo";
  ClientChatPacketClass line(1, text, CHAT_TO_GROUP, target);
  EXPECT_EQ(line.String, text);
  EXPECT_EQ(line.Target, target);
  text[0] = 'x';  // the message sends what the caller's text holds when it is built
  const std::vector<uint8_t> wire = Wire_Bytes(line);
  // Byte 11 is the first letter of the text: 4 of header, 4 of game id, 1 of type and 2 of size
  // come before it.
  EXPECT_EQ(wire[11], 'x');

  std::vector<uint8_t> bytes = wire;
  std::unique_ptr<ClientChatPacketClass> back = Read_Back<ClientChatPacketClass>(bytes);
  ASSERT_NE(back, nullptr);
  const uint8_t* first = bytes.data();
  const uint8_t* last = bytes.data() + bytes.size();
  // The text must lie outside the buffer it was read from.
  EXPECT_FALSE(reinterpret_cast<const uint8_t*>(back->String) >= first &&
               reinterpret_cast<const uint8_t*>(back->String) < last);
  // Wiping the buffer and giving up its storage means that a message still pointing into it could
  // not pass the two comparisons below.
  std::fill(bytes.begin(), bytes.end(), 0);
  bytes.clear();
  bytes.shrink_to_fit();
  EXPECT_STREQ(back->String, "xbc");
  EXPECT_STREQ(back->Target, "Bo");
}

TEST(ClientChatPacketTest, DescribeCutsTheTextAndNamesTheScope) {
  const std::string long_text(200, 'w');
  ClientChatPacketClass line(1, long_text.c_str(), CHAT_TO_ENTIRE_SECTOR, nullptr);
  // 127 of the 200 letters are printed, but Size stays 201, the full length with its zero.
  EXPECT_EQ(Describe_Text_Of(line, 1024),
            "Client_Chat {GameID=1 Type=To_Entire_Sector String=" + std::string(127, 'w') + " Size=201 Target=(null)}");
  struct Case {
    uint8_t type;
    const char* name;
  };
  // The first five values have names; 5, just past them, and 255, the largest a byte can hold,
  // both fall back to "Unknown".
  const Case cases[] = {{0, "To_Target"}, {1, "To_Group"}, {2, "To_Guild"}, {3, "To_Local_Area"},
                        {4, "To_Entire_Sector"}, {5, "Unknown"}, {255, "Unknown"}};
  for (const Case& c : cases) {
    ClientChatPacketClass scoped(1, "", c.type, nullptr);
    // The space after the name makes the match cover the whole word and not just its start. The
    // cast to int prints the type as a number, since a uint8_t would be streamed as a character.
    EXPECT_NE(Describe_Text_Of(scoped).find(std::string("Type=") + c.name + " "), std::string::npos) << int(c.type);
  }
  // Cut at the caller's buffer.
  EXPECT_EQ(Describe_Text_Of(line, 12), "Client_Chat");
}

// A received text is used as it came: without its zero it is still shown only up to its own bytes,
// and it travels on unchanged.
TEST(ClientChatPacketTest, ReceivedTextWithoutItsZeroStaysInItsBytes) {
  const std::vector<uint8_t> bytes = Message_Bytes(47, {1, 0, 0, 0, 3, 2, 0, 'h', 'i', 2, 0, 'B', 'o'});
  std::unique_ptr<ClientChatPacketClass> back = Read_Back<ClientChatPacketClass>(bytes);
  ASSERT_NE(back, nullptr);
  // Size keeps the 2 that was received and does not count a zero; that is why writing the message
  // again gives the same bytes.
  EXPECT_EQ(back->Size, 2);
  EXPECT_EQ(Describe_Text_Of(*back), "Client_Chat {GameID=1 Type=To_Local_Area String=hi Size=2 Target=Bo}");
  EXPECT_EQ(Wire_Bytes(*back), bytes);

  // No text and no target at all.
  std::unique_ptr<ClientChatPacketClass> empty = Read_Back<ClientChatPacketClass>(Message_Bytes(47, {1, 0, 0, 0, 1, 0, 0, 0, 0}));
  ASSERT_NE(empty, nullptr);
  // Size 0 leaves the text null. Describing must allow for that: the missing text prints as
  // nothing, the missing target as "(null)".
  EXPECT_EQ(empty->String, nullptr);
  EXPECT_EQ(Describe_Text_Of(*empty), "Client_Chat {GameID=1 Type=To_Group String= Size=0 Target=(null)}");
}

TEST(ClientChatPacketTest, RequestCarriesItsStringsAndABorrowedBlock) {
  ClientChatRequestPacketClass plain(CHAT_REQUEST_LIST_FRIENDS, 9);
  // An empty request takes 18 bytes: player id (4), type (4), three empty strings of 2 bytes each
  // and a block size of 0 (4).
  EXPECT_EQ(Payload_Of(plain), (std::vector<uint8_t>{9, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  AttachedBytes track{{1, 2, 3, 4, 5}};
  ClientChatRequestPacketClass tell(CHAT_REQUEST_TELL, 9);
  tell.PlayerName = "Ona";
  tell.Text = "hello";
  tell.Set_Attached_Data(track);
  // Attaching does not copy: the message holds the very pointer that the track gave.
  EXPECT_EQ(tell.Get_Attached_Data(), track.Bytes.data());
  // The 12 is the player id, the type and the block size. "Ona" takes 2 + 3, the empty channel
  // name 2, "hello" 2 + 5 and the block its 5 bytes.
  EXPECT_EQ(tell.Get_Payload_Size(), 12 + 5 + 2 + 7 + 5);
  const std::vector<uint8_t> wire = Wire_Bytes(tell);
  // The block goes last, after its 4-byte size.
  EXPECT_EQ(std::vector<uint8_t>(wire.end() - 9, wire.end()), (std::vector<uint8_t>{5, 0, 0, 0, 1, 2, 3, 4, 5}));

  std::unique_ptr<ClientChatRequestPacketClass> back = Read_Back<ClientChatRequestPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->PlayerID, 9);
  EXPECT_EQ(back->Type, CHAT_REQUEST_TELL);
  EXPECT_EQ(back->PlayerName, "Ona");
  EXPECT_EQ(back->ChannelName, "");
  EXPECT_EQ(back->Text, "hello");
  ASSERT_EQ(back->Get_Attached_Size(), 5);
  EXPECT_NE(back->Get_Attached_Data(), track.Bytes.data());  // a copy of its own
  EXPECT_EQ(std::memcmp(back->Get_Attached_Data(), track.Bytes.data(), 5), 0);
  EXPECT_EQ(Wire_Bytes(*back), wire);

  // Clearing the attachment leaves a block size of 0.
  tell.Set_Attached_Block(nullptr, 0);
  EXPECT_EQ(tell.Get_Payload_Size(), 12 + 5 + 2 + 7);
}

TEST(ClientChatPacketTest, RequestDescribeNeverShowsItsText) {
  // The text of a request can be a password, so the describe text is the bare class name for each
  // of these kinds, and the channel name is left out as well.
  for (int kind : {CHAT_REQUEST_ENTER_CHANNEL, CHAT_REQUEST_PASSWORD, CHAT_REQUEST_CHANNEL_SAY}) {
    ClientChatRequestPacketClass request(kind, 1);
    request.ChannelName = "ops";
    request.Text = "s3cret-pass";
    EXPECT_EQ(Describe_Text_Of(request), "ClientChatRequestPacketClass");
  }
}

TEST(ClientChatPacketTest, ListEventAndErrorReachTheSession) {
  ClientChatListPacketClass empty_list;
  empty_list.ListType = CHAT_LIST_FRIENDS;
  // The list type (4), an empty channel name (2) and two list counts (4 each) make 14 bytes.
  EXPECT_EQ(Payload_Of(empty_list), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  ClientChatListPacketClass list;
  list.ListType = CHAT_LIST_CHANNEL_MEMBERS;
  list.ChannelName = "ops";
  list.Names = {"Ona", "Bo"};
  // One location for two names: each list carries its own count, so the lengths need not match.
  list.Locations = {"Drift"};
  ClientChatEventPacketClass event;
  event.EventType = 3;
  event.PlayerName = "Ona";
  event.ChannelName = "Sector";
  event.Text = "hi";
  event.AttachedData = {9, 8};
  ClientChatErrorPacketClass error;
  // An error message starts out as error 1 with type -1, so a success has to be set explicitly, as
  // is done below.
  EXPECT_EQ(error.Error, 1);
  EXPECT_EQ(error.Type, -1);
  error.Error = 0;
  error.Type = CHAT_REQUEST_ENTER_CHANNEL;
  error.ChannelName = "ops";
  // "Ona" takes 5 bytes, "Sector" 8 and "hi" 4, each with its 2-byte length. Of the three 2s, one
  // is the attached bytes 9 and 8, and the others are strings left empty.
  EXPECT_EQ(event.Get_Payload_Size(), 12 + 5 + 2 + 8 + 4 + 2 + 2);
  // The two numbers take 8, "ops" 5, and two empty strings 2 each.
  EXPECT_EQ(error.Get_Payload_Size(), 8 + 2 + 5 + 2);

  SocialSessionRecorder session;
  std::unique_ptr<ClientChatListPacketClass> list_back = Read_Back<ClientChatListPacketClass>(Wire_Bytes(list));
  std::unique_ptr<ClientChatEventPacketClass> event_back = Read_Back<ClientChatEventPacketClass>(Wire_Bytes(event));
  std::unique_ptr<ClientChatErrorPacketClass> error_back = Read_Back<ClientChatErrorPacketClass>(Wire_Bytes(error));
  ASSERT_NE(list_back, nullptr);
  ASSERT_NE(event_back, nullptr);
  ASSERT_NE(error_back, nullptr);
  EXPECT_EQ(list_back->Names, list.Names);
  EXPECT_EQ(list_back->Locations, list.Locations);
  EXPECT_EQ(event_back->AttachedData, event.AttachedData);
  EXPECT_EQ(event_back->Text, "hi");
  EXPECT_EQ(error_back->Type, CHAT_REQUEST_ENTER_CHANNEL);
  EXPECT_EQ(error_back->Error, 0);
  // The session notes calls in the order they come, so this order must match the expected list
  // below.
  for (PacketClass* p : std::vector<PacketClass*>{list_back.get(), event_back.get(), error_back.get()})
    EXPECT_TRUE(p->Process_Packet(&session));
  EXPECT_EQ(session.Calls, (std::vector<std::string>{"chat list ClientChatListPacketClass",
                                                     "chat event ClientChatEventPacketClass",
                                                     "chat error ClientChatErrorPacketClass"}));

  // The client's own requests are not handled when received.
  ClientChatPacketClass line(1, "x", 3, nullptr);
  ClientChatRequestPacketClass request(0, 1);
  for (PacketClass* p : std::vector<PacketClass*>{&line, &request}) {
    // Each message gets its own capture, so each must report once. The session is passed in as
    // well, yet the result is still true.
    ReportCapture reports;
    EXPECT_TRUE(p->Process_Packet(&session));
    EXPECT_EQ(reports.Count(), 1u);
  }
}

}  // namespace
