/*
 * Checks the packets for notes, connection, tickets, greetings, player status and errors against
 * exact bytes, then reads them back to compare fields. Expected bytes are pieced together with
 * small helpers, so each variable or padded field can be seen separately. Byte order is not
 * uniform: many 32-bit numbers go high byte first, while a 64-bit number goes as its high 32-bit
 * half and then its low half, each low byte first. Ticket and error packets reach the session,
 * whereas the other four are reported and dropped.
 */
#include "app/Packets/pkglobal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packet_bytes.h"
#include "session_recorder.h"
#include "tests/support/record_bytes.h"
#include "tests/support/report_capture.h"

namespace {

// Cuts off the header so a test can compare the payload alone. The wire must hold at least
// PACKET_HEADER_SIZE bytes, as the iterator step has no check.
std::vector<uint8_t> Payload(const std::vector<uint8_t>& wire) {
  return std::vector<uint8_t>(wire.begin() + PACKET_HEADER_SIZE, wire.end());
}

// Builds the fixed 65-byte name field: "pilot" gets 60 zeros after it, and 64 characters leave
// room for exactly one. A name of 65 or more would come out without a terminating zero.
std::vector<uint8_t> Name_Field(const std::string& name) {
  std::vector<uint8_t> field(name.begin(), name.end());
  field.resize(65, 0);
  return field;
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

TEST(GlobalPacketTest, NoteIsByteExact) {
  GlobalNotePacketClass note(0x0102030405060708LL, -2);
  const std::vector<uint8_t> wire = Wire_Bytes(note);
  // The high half 0x01020304 comes first as 4, 3, 2, 1, then the low half as 8, 7, 6, 5. For -2
  // the high half is all 0xFF and the low half starts with 0xFE.
  EXPECT_EQ(wire, (std::vector<uint8_t>{20, 0, 103, 0, 4, 3, 2, 1, 8, 7, 6, 5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF,
                                        0xFF, 0xFF}));
  std::unique_ptr<GlobalNotePacketClass> back = Read_Back<GlobalNotePacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->FirstID, 0x0102030405060708LL);
  EXPECT_EQ(back->SecondID, -2);
  // The length 20 is used up by the header and the two IDs, so Unsent is not on the wire and reads
  // back as 0.
  EXPECT_EQ(back->Unsent, 0);
}

TEST(GlobalPacketTest, ConnectCarriesTwoCountedTexts) {
  GlobalConnectPacketClass empty("", "");
  const std::vector<uint8_t> wire = Wire_Bytes(empty);
  // Each empty text takes five bytes and starts with 1, not 0, because its terminating zero is
  // counted.
  EXPECT_EQ(Payload(wire), (std::vector<uint8_t>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0}));

  GlobalConnectPacketClass texts("ab", "c");
  std::unique_ptr<GlobalConnectPacketClass> back = Read_Back<GlobalConnectPacketClass>(Wire_Bytes(texts));
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->Get_First_Text(), "ab");
  EXPECT_STREQ(back->Get_Second_Text(), "c");
  // Two and one characters are added to the 10 bytes that two empty texts need.
  EXPECT_EQ(texts.Get_Payload_Size(), 2 + 1 + 10);
}

TEST(GlobalPacketTest, TicketCarriesTheRecord) {
  LoginTicketClass ticket(0xAABBCCDD);
  ticket.Grant = 42;
  GlobalTicketPacketClass message(999, ticket);
  const std::vector<uint8_t> wire = Wire_Bytes(message);
  // 60 is the header, a 4-byte status and the 52-byte ticket record. The status goes high byte
  // first: 0x03E7 is 999.
  std::vector<uint8_t> expected = {60, 0, 106, 0, 0, 0, 0x03, 0xE7};
  Append(expected, Written_Bytes(ticket, 64));
  EXPECT_EQ(wire, expected);
  std::unique_ptr<GlobalTicketPacketClass> back = Read_Back<GlobalTicketPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Status, 999);
  EXPECT_EQ(back->Ticket.FirstWord, 0xAABBCCDDu);
  EXPECT_EQ(back->Ticket.Get_Grant(), 42);

  SessionRecorder session;
  EXPECT_TRUE(back->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"ticket 999"});
  ReportCapture reports;
  // Without a session the packet still counts as consumed, but leaves a report instead of a call.
  EXPECT_TRUE(back->Process_Packet(nullptr));
  EXPECT_TRUE(reports.Has("task"));
}

TEST(GlobalPacketTest, HelloAndPlayerStatusAreByteExact) {
  const std::string name64(64, 'z');
  GlobalHelloPacketClass hello(1, 2, 3, name64.c_str(), 4, 5);
  const std::vector<uint8_t> wire = Wire_Bytes(hello);
  // 89 is 4 header bytes, three numbers of 4, the 65-byte name and two more numbers of 4.
  std::vector<uint8_t> expected = {89, 0, 110, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3};
  Append(expected, Name_Field(name64));  // 64 characters and the terminating zero fill the field
  Append(expected, {0, 0, 0, 4, 0, 0, 0, 5});
  EXPECT_EQ(wire, expected);
  EXPECT_EQ(hello.Get_Type(), 110);
  std::unique_ptr<GlobalHelloPacketClass> hello_back = Read_Back<GlobalHelloPacketClass>(wire);
  ASSERT_NE(hello_back, nullptr);
  EXPECT_EQ(std::string(hello_back->AccountName), name64);
  EXPECT_EQ(hello_back->Param5, 5);

  GlobalPlayerStatusPacketClass status(9, "pilot", 0x100000002LL, -1);
  const std::vector<uint8_t> status_wire = Wire_Bytes(status);
  // 85 is 4 header bytes, a 4-byte number, the 65-byte name, the 8-byte AccountID and a last
  // 4-byte number.
  std::vector<uint8_t> status_expected = {85, 0, 111, 0, 0, 0, 0, 9};
  Append(status_expected, Name_Field("pilot"));  // shorter names are padded with zeros
  // 0x100000002 splits into the halves 1 and 2, which go high half first; the closing 0xFF bytes
  // are Param2.
  Append(status_expected, {1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(status_wire, status_expected);
  std::unique_ptr<GlobalPlayerStatusPacketClass> status_back = Read_Back<GlobalPlayerStatusPacketClass>(status_wire);
  ASSERT_NE(status_back, nullptr);
  EXPECT_STREQ(status_back->AccountName, "pilot");
  EXPECT_EQ(status_back->AccountID, 0x100000002LL);
  EXPECT_EQ(status_back->Param2, -1);
}

TEST(GlobalPacketTest, ErrorCarriesItsText) {
  GlobalErrorPacketClass empty(0, 17, "");
  const std::vector<uint8_t> wire = Wire_Bytes(empty);
  // An empty error text is a single zero with no count before it, so the text runs up to its zero.
  EXPECT_EQ(wire, (std::vector<uint8_t>{13, 0, 112, 0, 0, 0, 0, 0, 0, 0, 0, 17, 0}));
  std::unique_ptr<GlobalErrorPacketClass> back = Read_Back<GlobalErrorPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ErrorCode, 17);
  EXPECT_EQ(back->ErrorText, "");

  GlobalErrorPacketClass text(5, 3, "Name taken");
  back = Read_Back<GlobalErrorPacketClass>(Wire_Bytes(text));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Param1, 5);
  EXPECT_EQ(back->ErrorText, "Name taken");
  SessionRecorder session;
  EXPECT_TRUE(back->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"error 3 Name taken"});

  // A payload that ends before the text gives an empty text.
  back = Read_Back<GlobalErrorPacketClass>(Message_Bytes(112, {0, 0, 0, 1, 0, 0, 0, 2}));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ErrorCode, 2);
  EXPECT_EQ(back->ErrorText, "");

  // A text without its zero: the rest of the payload is the text, with a report.
  ReportCapture reports;
  back = Read_Back<GlobalErrorPacketClass>(Message_Bytes(112, {0, 0, 0, 1, 0, 0, 0, 3, 'N', 'o', ' ', 'r', 'o', 'o', 'm'}));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ErrorCode, 3);
  EXPECT_EQ(back->ErrorText, "No room");
  EXPECT_GE(reports.Count(), 1u);
}

TEST(GlobalPacketTest, DescribeTextsAreTheDisplayNames) {
  LoginTicketClass ticket;
  GlobalNotePacketClass note(0, 0);
  GlobalConnectPacketClass connect("", "");
  GlobalTicketPacketClass ticket_message(0, ticket);
  GlobalHelloPacketClass hello(0, 0, 0, "", 0, 0);
  GlobalPlayerStatusPacketClass status(0, "", 0, 0);
  GlobalErrorPacketClass error(0, 0, "");
  // These descriptions show no field values, so the packets can be built from zeros and empty
  // texts.
  const std::pair<PacketClass*, const char*> cases[] = {
      {&note, "Note:"}, {&connect, "Global Connect"}, {&ticket_message, "Global Ticket"},
      {&hello, "Global Hello"}, {&status, "GlobalPlayerStatus"}, {&error, "Global Error"}};
  for (const auto& [packet, name] : cases) {
    char text[64];
    packet->Describe(text, sizeof text);
    EXPECT_STREQ(text, name);
  }
  // The server-to-server messages are dropped by the client.
  for (PacketClass* p : std::vector<PacketClass*>{&note, &connect, &hello, &status}) {
    ReportCapture reports;
    EXPECT_TRUE(p->Process_Packet(nullptr));
    EXPECT_TRUE(reports.Contains("clientstub.cpp"));
  }
}

TEST(GlobalPacketTest, OversizeConnectTextIsNotBuilt) {
  ReportCapture reports;
  // The constructor accepts the long text; it is Build_Raw_Packet that refuses by returning null.
  // Capture starts before both steps, so a report from either is counted.
  const std::string big(40000, 'x');
  GlobalConnectPacketClass connect(big.c_str(), "");
  EXPECT_EQ(connect.Build_Raw_Packet(), nullptr);
  EXPECT_GE(reports.Count(), 1u);
}

}  // namespace
