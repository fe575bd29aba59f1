/*
 * Checks three message families whose number formats differ: confirmed actions send integers high
 * byte first, CTA messages low byte first, and the group server messages use both orders. Objects
 * are filled in, their payload is compared with literal bytes, and the message is read back to be
 * described, rewritten or processed. Offers, timeouts and CTA responses end in a call on the
 * session recorder. The group server part also pins payload sizes, since these depend on the names
 * and list entries carried.
 */
#include "app/Packets/pkconfirm_cta_group.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "packet_bytes.h"
#include "social_session_recorder.h"
#include "tests/support/report_capture.h"

namespace {

TEST(ConfirmedActionPacketTest, OfferAndTimeoutReachTheSession) {
  ConfirmedActionOfferPacketClass offer;
  offer.Type = 1;
  offer.ID = 0x0A0B0C0D;
  offer.Message = "Join?";
  // Type and ID go out high byte first, but the text length before the message is two bytes with
  // the low one first: 5, 0. No terminator follows the text, so the reader depends on that length.
  EXPECT_EQ(Payload_Of(offer), (std::vector<uint8_t>{0, 0, 0, 1, 0x0A, 0x0B, 0x0C, 0x0D, 5, 0, 'J', 'o', 'i', 'n', '?'}));
  ConfirmedActionTimeoutPacketClass timeout;
  timeout.Type = 0;
  timeout.ID = 7;
  EXPECT_EQ(Payload_Of(timeout), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 7}));

  SocialSessionRecorder session;
  std::unique_ptr<PacketClass> offer_back = Read_Back<ConfirmedActionOfferPacketClass>(Wire_Bytes(offer));
  std::unique_ptr<PacketClass> timeout_back = Read_Back<ConfirmedActionTimeoutPacketClass>(Wire_Bytes(timeout));
  ASSERT_NE(offer_back, nullptr);
  ASSERT_NE(timeout_back, nullptr);
  EXPECT_TRUE(offer_back->Process_Packet(&session));
  EXPECT_TRUE(timeout_back->Process_Packet(&session));
  // The recorder stores an operation name followed by the packet's describe text. 0x0A0B0C0D
  // prints as 168496141, which would come out differently if reader and writer disagreed on byte
  // order.
  EXPECT_EQ(session.Calls, (std::vector<std::string>{"offer Confirmed Action Offer {Type=1 ID=168496141, Message=Join?}",
                                                     "timeout Confirmed Action Timeout {Type=0, ID=7}"}));
}

TEST(ConfirmedActionPacketTest, ResponseIsAFlagOnTheWire) {
  ConfirmedActionResponsePacketClass declined(3, 4, false);
  // The flag occupies a full four-byte integer, high byte first, so the 1 of an accepted answer is
  // the last byte.
  EXPECT_EQ(Payload_Of(declined), (std::vector<uint8_t>{0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0}));
  ConfirmedActionResponsePacketClass accepted(3, 4, true);
  EXPECT_EQ(Payload_Of(accepted), (std::vector<uint8_t>{0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 1}));

  struct Case {
    std::vector<uint8_t> response;
    bool accepted;
  };
  // Reading is not a plain nonzero test: 7 and 1 are accepted, while 0 and four 0xFF bytes, -1 as
  // a signed number, are not. The 7 is reduced to a flag, so it prints as 1.
  const Case cases[] = {{{0, 0, 0, 7}, true}, {{0, 0, 0, 1}, true}, {{0, 0, 0, 0}, false}, {{0xFF, 0xFF, 0xFF, 0xFF}, false}};
  for (const Case& c : cases) {
    std::vector<uint8_t> payload = {0, 0, 0, 3, 0, 0, 0, 4};
    payload.insert(payload.end(), c.response.begin(), c.response.end());
    std::unique_ptr<ConfirmedActionResponsePacketClass> back =
        Read_Back<ConfirmedActionResponsePacketClass>(Message_Bytes(178, payload));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Response, c.accepted);
    EXPECT_EQ(Describe_Text_Of(*back), std::string("Confirmed Action Response {AvatarID = 3, ID=4, Response=") +
                                           (c.accepted ? "1" : "0") + "}");
  }
}

TEST(CTAPacketTest, RequestAndResponse) {
  CTARequestPacketClass request(0x01020304, -1, 12);
  // Unlike the confirmed actions, the lowest byte comes first here: 0x01020304 becomes 4, 3, 2, 1.
  EXPECT_EQ(Payload_Of(request), (std::vector<uint8_t>{4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF, 12, 0, 0, 0}));
  EXPECT_EQ(Describe_Text_Of(request), "CTA_Request_Packet {AvatarID=16909060 TargetID=-1 RequestType=12}");
  std::unique_ptr<CTARequestPacketClass> request_back = Read_Back<CTARequestPacketClass>(Wire_Bytes(request));
  ASSERT_NE(request_back, nullptr);
  EXPECT_EQ(request_back->RequestType, 12);

  CTAResponsePacketClass response;
  response.AvatarID = 42;
  response.RequestType = 14;
  response.Success = true;
  EXPECT_EQ(Payload_Of(response), (std::vector<uint8_t>{42, 0, 0, 0, 14, 0, 0, 0, 1}));
  // The channel answers with AvatarID and has no bytes of its own in the payload, which is 4 + 4 +
  // 1 long. The copy read back below must therefore derive 42 again from what it received.
  EXPECT_EQ(response.Get_Channel(), 42);
  std::unique_ptr<CTAResponsePacketClass> back = Read_Back<CTAResponsePacketClass>(Wire_Bytes(response));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Get_Channel(), 42);
  EXPECT_EQ(Describe_Text_Of(*back), "CTA_Response_Packet {AvatarID=42 RequestType=14 Success=true}");
  SocialSessionRecorder session;
  EXPECT_TRUE(back->Process_Packet(&session));
  EXPECT_EQ(session.Calls.size(), 1u);

  // The requests the client sends are not handled when received.
  ReportCapture reports;
  EXPECT_TRUE(request_back->Process_Packet(&session));
  EXPECT_EQ(reports.Count(), 1u);
}

TEST(GroupServerPacketTest, SizesAndForms) {
  GroupServerCreatePacketClass empty;
  EXPECT_EQ(empty.Get_Payload_Size(), 11);
  EXPECT_EQ(Payload_Of(empty), std::vector<uint8_t>(11, 0));

  GroupServerCreatePacketClass create;
  create.GroupID = 5;
  create.FirstList = {{"Ona", 1, 2}};
  create.SecondList = {{"", -1, 3}, {"Bo", 4, 5}};
  create.Flag = 1;
  // The 11 bytes of an empty message, 18 for each of the three entries across both lists, and the
  // name lengths 3, 0 and 2 add up to 70. An entry with an empty name still costs its 18 bytes.
  EXPECT_EQ(create.Get_Payload_Size(), 11 + 18 * 3 + 3 + 0 + 2);
  const std::vector<uint8_t> wire = Wire_Bytes(create);
  // Skips the four header bytes and stops just after the first name, covering GroupID, the
  // one-byte count of the first list and the two-byte name length.
  const std::vector<uint8_t> head(wire.begin() + 4, wire.begin() + 20);
  EXPECT_EQ(head, (std::vector<uint8_t>{0, 0, 0, 0, 5, 0, 0, 0, 1, 3, 0, 'O', 'n', 'a', 0, 0}));
  std::unique_ptr<GroupServerCreatePacketClass> back = Read_Back<GroupServerCreatePacketClass>(wire);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->SecondList.size(), 2u);
  EXPECT_EQ(back->SecondList[1].Name, "Bo");
  EXPECT_EQ(back->SecondList[0].FirstID, -1);
  EXPECT_EQ(back->Flag, 1);
  EXPECT_EQ(Wire_Bytes(*back), wire);

  // A list longer than its one-byte count can announce is not built.
  GroupServerCreatePacketClass crowded;
  // One byte counts to 255 at most, so 256 is the smallest length that cannot be announced; cut to
  // a byte it would read as 0.
  crowded.FirstList.resize(256);
  ReportCapture reports;
  EXPECT_EQ(crowded.Build_Raw_Packet(), nullptr);
  EXPECT_GE(reports.Count(), 1u);

  GroupServerUpdatePacketClass update;
  EXPECT_EQ(update.Get_Payload_Size(), 31);
  GroupServerLoginPacketClass login;
  EXPECT_EQ(login.Get_Payload_Size(), 22);
  login.LoginValue = 0x01020304;
  login.LoginName = "gs";
  // LoginValue is sent high byte first, the name length low byte first. The empty form takes 22
  // bytes including that length, so the two letters of the name bring the payload to 24.
  EXPECT_EQ(Payload_Of(login), (std::vector<uint8_t>{1, 2, 3, 4, 2, 0, 'g', 's', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                      0, 0, 0}));
  GroupServerRequestPacketClass request;
  request.RequestCode = 1;
  request.RequestValue = 1;
  const std::vector<uint8_t> request_payload = Payload_Of(request);
  ASSERT_EQ(request_payload.size(), 24u);
  // Both members hold 1 so that the position of the 1 shows the byte order: RequestCode ends with
  // it, RequestValue begins with it.
  EXPECT_EQ(std::vector<uint8_t>(request_payload.begin(), request_payload.begin() + 8),
            (std::vector<uint8_t>{0, 0, 0, 1, 1, 0, 0, 0}));
  GroupServerResponsePacketClass response;
  EXPECT_EQ(Payload_Of(response).size(), 8u);

  for (PacketClass* p : std::vector<PacketClass*>{&login, &request, &response, &create, &update}) {
    // The temporary vector lives until the end of this full expression, so its data pointer is
    // valid during the call. The length is the payload size plus the four header bytes, which ties
    // Get_Payload_Size to the bytes really written.
    std::unique_ptr<PacketClass> read = Packet_From_Bytes(Wire_Bytes(*p).data(), p->Get_Payload_Size() + 4);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Wire_Bytes(*read), Wire_Bytes(*p));
  }
  EXPECT_EQ(Describe_Text_Of(login), "GroupServerLoginPacketClass");
  EXPECT_EQ(Describe_Text_Of(request), "GroupServerRequestPacketClass");
  EXPECT_EQ(Describe_Text_Of(response), "GroupServerResponsePacketClass");
  EXPECT_EQ(Describe_Text_Of(create), "GroupServerCreatePacketClass");
  EXPECT_EQ(Describe_Text_Of(update), "GroupServerUpdatePacketClass");
}

}  // namespace
