/*
 * Checks the messages that open and close a player's session and create, start and remove objects.
 * The login tests run on a manual clock, because building a login stamps the send time and reading
 * one stamps the arrival time. The remaining messages go through a table that compares their text,
 * bytes, transport settings and effect on the session. A message the client handles leaves one
 * recorded call and no report; one it does not expect leaves a report and no call.
 */
#include "app/Packets/pklifecycle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/dbgmgr/program_clock.h"
#include "packet_bytes.h"
#include "payload_builder.h"
#include "platform/kernel/kernel.h"
#include "sector_session_recorder.h"
#include "tests/support/record_bytes.h"
#include "tests/support/report_capture.h"

namespace {

// Passes the buffer's real size, so the packet can bound its text; the result ends at the first
// zero byte.
std::string Lifecycle_Text(PacketClass& packet) {
  char text[256] = {};
  packet.Describe(text, sizeof text);
  return text;
}

// Puts the clock and a ticket into a known state before each login test, so times can be compared
// as exact numbers.
class LoginPacketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order matters: the manual clock must be in force before the program clock is reset and
    // first read. That first read becomes time 0, so the 5000 does not show in the stamps.
    plat::Set_Manual_Clock(true, 5000);
    Reset_Program_Clock();
    Get_Program_Time_Ms();  // the program clock starts here at 0
    Ticket.FirstWord = 0x11223344;
    Ticket.Sector = 12;
  }
  // Hands the clock back, so that later tests in the same process do not run on a stopped clock.
  void TearDown() override { plat::Set_Manual_Clock(false); }

  // The 65 name bytes of the built message.
  std::vector<uint8_t> Name_Field(LoginPacketClass& login) {
    const std::vector<uint8_t> bytes = Wire_Bytes(login);
    // Header 4, ticket 52, send time 4, name 65 and value 4 make 129 bytes.
    EXPECT_EQ(bytes.size(), 4u + 52 + 4 + 65 + 4);
    // The expectation above does not stop the test, so a short message must leave here before the
    // iterators run past its end.
    if (bytes.size() < 129) return {};
    // The name starts after header, ticket and send time, at 4 + 52 + 4 = 60, and ends before 125.
    return std::vector<uint8_t>(bytes.begin() + 60, bytes.begin() + 125);
  }

  LoginTicketClass Ticket;
};

TEST_F(LoginPacketTest, NameFieldIsAlways65BytesAndZeroPadded) {
  {
    // The temporary string is gone after this statement, so the check also relies on the login
    // keeping its own copy. Of the 70 characters 64 are kept, and the last byte stays zero.
    LoginPacketClass login(Ticket, std::string(70, 'g').c_str(), 0);
    const std::vector<uint8_t> name = Name_Field(login);
    ASSERT_EQ(name.size(), 65u);
    EXPECT_EQ(std::string(name.begin(), name.begin() + 64), std::string(64, 'g'));
    EXPECT_EQ(name[64], 0);
  }
  {
    LoginPacketClass login(Ticket, "Ann", 0);
    std::vector<uint8_t> expected(65, 0);
    expected[0] = 'A';
    expected[1] = 'n';
    expected[2] = 'n';
    EXPECT_EQ(Name_Field(login), expected);
  }
  {
    // Without a name every byte of the field is zero, even in memory that held other bytes before:
    // nothing of memory travels.
    alignas(LoginPacketClass) unsigned char storage[sizeof(LoginPacketClass)];
    std::memset(storage, 0xAB, sizeof storage);
    // Constructed in place over the filled bytes, so a field the constructor or writer left out
    // would show up as 0xAB.
    LoginPacketClass* login = new (storage) LoginPacketClass(Ticket, nullptr, 0);
    EXPECT_EQ(Name_Field(*login), std::vector<uint8_t>(65, 0));
    // Placement new needs an explicit destructor call; the storage itself belongs to the stack and
    // must not be deleted.
    login->~LoginPacketClass();
  }
}

TEST_F(LoginPacketTest, BuildAndArrivalTakeTheProgramClock) {
  LoginPacketClass login(Ticket, "gm", 0x01020304);
  // Construction does not stamp the time. That happens when the message is built, here after the
  // clock has moved on to 250.
  EXPECT_EQ(login.TimeSent, 0u);
  // The combined value is zero only if all three words are.
  EXPECT_EQ(login.Reserved[0] | login.Reserved[1] | login.Reserved[2], 0u);
  plat::Advance_Manual_Clock(250);
  const std::vector<uint8_t> bytes = Wire_Bytes(login);
  EXPECT_EQ(login.TimeSent, 250u);
  ASSERT_EQ(bytes.size(), 129u);  // a payload of the ticket's 52 bytes and 73
  EXPECT_EQ(bytes[0], 129);
  EXPECT_EQ(bytes[2], 2);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 56), Written_Bytes(Ticket, 64));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 56, bytes.begin() + 60), (std::vector<uint8_t>{250, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 125, bytes.end()), (std::vector<uint8_t>{4, 3, 2, 1}));

  // Reading happens 40 ms after the build, so the arrival time is 290 while the sent time stays
  // 250.
  plat::Advance_Manual_Clock(40);
  std::unique_ptr<LoginPacketClass> back = Read_Back<LoginPacketClass>(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->TimeSent, 250u);
  EXPECT_EQ(back->TimeReceived, 290u);
  EXPECT_STREQ(back->GMName, "gm");
  EXPECT_EQ(back->Value, 0x01020304);
  EXPECT_EQ(back->Ticket.FirstWord, 0x11223344u);
  EXPECT_EQ(back->Ticket.Sector, 12u);
  EXPECT_EQ(Lifecycle_Text(*back), "Login {TimeSent=250 TimeReceived=290}");

  // A login made here is stamped anew at each build; one read from the wire rebuilds as it came.
  plat::Advance_Manual_Clock(10);
  // Called for its side effect: the clock now stands at 250 + 40 + 10 = 300, and building stamps
  // that into the message.
  Wire_Bytes(login);
  EXPECT_EQ(login.TimeSent, 300u);
  EXPECT_EQ(Wire_Bytes(*back), bytes);
}

TEST_F(LoginPacketTest, ReceivedNameWithoutZeroEndsAtTheField) {
  LoginPacketClass login(Ticket, std::string(64, 'q').c_str(), 0);
  std::vector<uint8_t> bytes = Wire_Bytes(login);
  // Overwrites the last byte of the name field, offset 124, which is the ending zero after 64
  // characters. The reader must then end the text itself, beyond the 65 bytes taken from the wire.
  bytes[60 + 64] = 'q';
  std::unique_ptr<LoginPacketClass> back = Read_Back<LoginPacketClass>(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::string(back->GMName), std::string(65, 'q'));
  EXPECT_EQ(Wire_Bytes(*back), bytes);
}

TEST(LifecyclePacketTest, ServerMessagesReadDescribeAndTransport) {
  // One row holds a message's payload and all that is expected of it, from its text to its closing
  // flag.
  struct Case {
    int16_t Type;
    std::vector<uint8_t> Payload;
    const char* Text;
    bool Close;
    const char* Call;  // null: never received by the client
  };
  // The two confirmations share their text and empty payload; they differ in type, closing flag
  // and session call. In the create row the type byte 0xFF is described as -1, so it is read as
  // signed.
  const Case cases[] = {
      {LogoffPacketClass::TYPE, PayloadBuilder().I32(17).Bytes, "Logoff {PlayerID=17}", true, nullptr},
      {CreatePacketClass::TYPE, PayloadBuilder().I32(30).F32(2).I16(-1).U8(0xFF).Vec(0.5f, 0, 1).Bytes,
       "Create {GameID=30 Scale=2.000000 BaseAsset=-1 Type=-1 HSV=0.500000 0.000000 1.000000}", false, "create"},
      {StartPacketClass::TYPE, PayloadBuilder().I32(17).Bytes, "Start {PlayerID=17}", false, "start"},
      {RemovePacketClass::TYPE, PayloadBuilder().I32(30).Bytes, "Remove {GameID=30}", true, "remove"},
      {LogoffRequestPacketClass::TYPE, PayloadBuilder().I32(17).Bytes, "Logoff Request {PlayerID=17}", false, nullptr},
      {LogoffConfirmationPacketClass::TYPE, {}, "Logoff Confirmation", false, "logoff_confirmation"},
      {LogoffConfirmationClosePacketClass::TYPE, {}, "Logoff Confirmation", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Type);
    const std::vector<uint8_t> bytes = Message_Bytes(c.Type, c.Payload);
    std::unique_ptr<PacketClass> packet = Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(Lifecycle_Text(*packet), c.Text);
    EXPECT_EQ(Wire_Bytes(*packet), bytes);
    // The closing flag lives on the raw packet, not in the compared bytes, so it has to be checked
    // separately.
    std::unique_ptr<RawPacketClass> raw = packet->Build_Raw_Packet();
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->Close_Channel, c.Close);
    EXPECT_EQ(raw->Channel, -1);
    EXPECT_EQ(raw->Priority, 0);
    EXPECT_TRUE(raw->Reliable);
    // Session and capture are new for each row, so calls and reports cannot carry over from the
    // row before.
    SectorSessionRecorder session;
    ReportCapture reports;
    EXPECT_TRUE(packet->Process_Packet(&session));
    if (c.Call != nullptr) {
      EXPECT_EQ(session.Calls, std::vector<std::string>{std::string(c.Call) + " " + c.Text});
      EXPECT_EQ(reports.Count(), 0u);
    } else {
      EXPECT_TRUE(session.Calls.empty());
      EXPECT_TRUE(reports.Contains("clientstub.cpp"));
    }
  }
  EXPECT_STREQ(Get_Packet_Class_Name(173), "LogoffConfirmationClosePacketClass");
}

TEST(LifecyclePacketTest, CreateAndRemoveAnswerTheirChannelMember) {
  std::unique_ptr<RemovePacketClass> remove =
      Read_Back<RemovePacketClass>(Message_Bytes(RemovePacketClass::TYPE, PayloadBuilder().I32(1).Bytes));
  ASSERT_NE(remove, nullptr);
  // Set after reading, to show that both the getter and the built raw packet follow the member's
  // current value.
  remove->Channel = 3;
  EXPECT_EQ(remove->Get_Channel(), 3);
  std::unique_ptr<RawPacketClass> raw = remove->Build_Raw_Packet();
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->Channel, 3);
}

TEST(LifecyclePacketTest, LogoffRequestDescribeIsBoundedByTheBuffer) {
  LogoffRequestPacketClass request(123456);
  // 123456 is 0x0001E240, sent with its low byte first.
  EXPECT_EQ(Wire_Bytes(request), (std::vector<uint8_t>{8, 0, 171, 0, 0x40, 0xE2, 0x01, 0x00}));
  char small[10];
  // Filled with a visible character, so the ending zero must come from Describe itself.
  std::memset(small, '#', sizeof small);
  // Ten bytes hold nine characters and the zero. The result counts what was stored, not the length
  // of the full text.
  EXPECT_EQ(request.Describe(small, sizeof small), 9);
  EXPECT_STREQ(small, "Logoff Re");
  std::unique_ptr<LogoffConfirmationClosePacketClass> close =
      Read_Back<LogoffConfirmationClosePacketClass>(Message_Bytes(173, {}));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->Describe(small, sizeof small), 9);
  EXPECT_STREQ(small, "Logoff Co");
}

}  // namespace
