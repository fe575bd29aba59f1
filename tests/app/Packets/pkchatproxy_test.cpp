/*
 * Fixes the wire layout of the chat proxy messages and shows that the client only reports them
 * when they arrive. Sizes of empty messages come first, then filled fields compared byte by byte,
 * then a trip through the general packet reader for one message of each type. Strings carry a
 * 2-byte length and no closing zero, while name lists and data blocks carry a 4-byte count or
 * size.
 */
#include "app/Packets/pkchatproxy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "packet_bytes.h"
#include "social_session_recorder.h"
#include "tests/support/report_capture.h"

namespace {

TEST(ChatProxyPacketTest, EmptyMessagesHaveTheirFixedSizes) {
  ChatProxyRequestPacketClass request;
  EXPECT_EQ(request.RequestType, -1);
  EXPECT_EQ(request.Get_Payload_Size(), 26);
  // The request type comes second, after a 4-byte field, and its default of -1 fills four bytes
  // with FF.
  std::vector<uint8_t> expected = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  expected.resize(26, 0);
  EXPECT_EQ(Payload_Of(request), expected);

  ChatProxyResponsePacketClass response;
  EXPECT_EQ(Payload_Of(response).size(), 8u);
  ChatProxyLoginPacketClass login;
  EXPECT_EQ(login.Get_Payload_Size(), 34);
  ChatProxyResponseListPacketClass list;
  EXPECT_EQ(list.Get_Payload_Size(), 16);
  ChatProxyEventPacketClass event;
  // Two 4-byte numbers (name count and event type), five empty texts of 2 bytes and a 4-byte block
  // size make 22.
  EXPECT_EQ(event.Get_Payload_Size(), 22);
  ChatBasicRequestPacketClass basic;
  EXPECT_EQ(basic.Get_Payload_Size(), 8);
}

TEST(ChatProxyPacketTest, FieldsTravelInTableOrder) {
  ChatProxyLoginPacketClass login;
  login.LoginValue = 1;
  login.LoginName = "gw";
  // The code travels high byte first as 01 02 03 04, although LoginValue before it goes low byte
  // first. The 64-bit ids after it put their high half first, so FirstID 2 is four zeros and then
  // 02 00 00 00.
  login.LoginCode = 0x01020304;
  login.FirstID = 2;
  login.SecondID = -1;
  login.FirstNames = {"a"};
  login.SecondNames = {};
  EXPECT_EQ(Payload_Of(login), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 'g', 'w', 1, 2, 3, 4, 0, 0, 0, 0, 2, 0, 0, 0,
                                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 1,
                                                      0, 'a', 0, 0, 0, 0}));

  ChatProxyEventPacketClass event;
  event.Names = {"Ona"};
  event.EventType = 4;
  // Sets the last of the five texts; the four empty ones before it show as eight zero bytes
  // between the event type and "z".
  event.Texts[4] = "z";
  event.AttachedData = {7};
  EXPECT_EQ(Payload_Of(event), (std::vector<uint8_t>{1, 0, 0, 0, 3, 0, 'O', 'n', 'a', 4, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                      0, 0, 1, 0, 'z', 1, 0, 0, 0, 7}));

  ChatBasicRequestPacketClass basic;
  basic.RequestType = 2;
  basic.FirstText = "a";
  basic.SecondText = "bc";
  EXPECT_EQ(Payload_Of(basic), (std::vector<uint8_t>{2, 0, 0, 0, 1, 0, 'a', 2, 0, 'b', 'c'}));
}

TEST(ChatProxyPacketTest, EveryTypeReadsBackAndIsDroppedByTheClient) {
  ChatProxyLoginPacketClass login;
  login.FirstNames = {"a", "b"};
  login.SecondNames = {"c"};
  ChatProxyRequestPacketClass request;
  request.RequestType = 6;
  request.Texts[0] = "x";
  request.Names = {"n"};
  request.AttachedData = {1, 2, 3};
  ChatProxyResponsePacketClass response;
  response.ResponseCode = -3;
  ChatProxyResponseListPacketClass list;
  list.FirstText = "t";
  list.ListType = 2;
  // The empty name must survive as an entry of length 0, not vanish from the list.
  list.SecondNames = {"m", ""};
  ChatProxyEventPacketClass event;
  event.AttachedData = {4};
  ChatBasicRequestPacketClass basic;
  basic.SecondText = "s";
  // The pointers are borrowed from the locals above, which outlive the loop.
  const std::vector<std::pair<PacketClass*, std::string>> all = {
      {&basic, "ChatBasicRequestPacketClass"},       {&login, "ChatProxyLoginPacketClass"},
      {&request, "ChatProxyRequestPacketClass"},     {&response, "ChatProxyResponsePacketClass"},
      {&list, "ChatProxyResponseListPacketClass"}, {&event, "ChatProxyEventPacketClass"}};
  SocialSessionRecorder session;
  for (const auto& [message, name] : all) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> wire = Wire_Bytes(*message);
    // The class is picked from the type in the bytes alone, so the name check below proves that
    // the right one was made.
    std::unique_ptr<PacketClass> back = Packet_From_Bytes(wire.data(), static_cast<int>(wire.size()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Wire_Bytes(*back), wire);
    EXPECT_EQ(Describe_Text_Of(*back), name);
    EXPECT_EQ(Get_Packet_Class_Name(wire[2] | wire[3] << 8), name);
    // A new capture for each message keeps the count at one per message.
    ReportCapture reports;
    EXPECT_TRUE(back->Process_Packet(&session));
    EXPECT_EQ(reports.Count(), 1u);
  }
  EXPECT_TRUE(session.Calls.empty());

  // The loop sees only base pointers and compares bytes; reading the request as its own class lets
  // its fields be compared too.
  std::unique_ptr<ChatProxyRequestPacketClass> request_back =
      Read_Back<ChatProxyRequestPacketClass>(Wire_Bytes(request));
  ASSERT_NE(request_back, nullptr);
  EXPECT_EQ(request_back->AttachedData, request.AttachedData);
  EXPECT_EQ(request_back->Names, request.Names);
}

TEST(ChatProxyPacketTest, AnEmptyBlockStaysAbsent) {
  ChatProxyEventPacketClass event;
  std::unique_ptr<ChatProxyEventPacketClass> back = Read_Back<ChatProxyEventPacketClass>(Wire_Bytes(event));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->AttachedData.empty());
  // Zero capacity shows that no storage was set aside for a block of size 0.
  EXPECT_EQ(back->AttachedData.capacity(), 0u);
}

}  // namespace
