/*
 * Checks the packets that move a client between servers: a redirect, its look-alike ready message,
 * a handoff with a ticket and texts, and a join that carries the ticket. Packets are read from
 * built payloads or made directly, then compared by fields, description and bytes written again.
 * Redirect and handoff must reach the session recorder, while ready and join must be reported and
 * dropped. The ticket is a 52-byte record whose expected bytes come from its own writer.
 */
#include "app/Packets/pkhandoff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packet_bytes.h"
#include "payload_builder.h"
#include "sector_session_recorder.h"
#include "tests/support/record_bytes.h"
#include "tests/support/report_capture.h"

namespace {

// The buffer starts zeroed, so the returned string is empty if Describe writes nothing.
std::string Handoff_Text(PacketClass& packet) {
  char text[256] = {};
  packet.Describe(text, sizeof text);
  return text;
}

// Sector 7, 10.0.0.1, port 5000: the address and port in network byte order.
const std::vector<uint8_t> Address_Payload = {7, 0, 0, 0, 0x0A, 0x00, 0x00, 0x01, 0x13, 0x88};

TEST(HandoffPacketTest, RedirectCarriesTheAddressInNetworkOrder) {
  const std::vector<uint8_t> bytes = Message_Bytes(ClientRedirectPacketClass::TYPE, Address_Payload);
  std::unique_ptr<ClientRedirectPacketClass> redirect = Read_Back<ClientRedirectPacketClass>(bytes);
  ASSERT_NE(redirect, nullptr);
  EXPECT_EQ(redirect->Sector, 7);  // kept, though the client ignores it
  // IP and Port are held as the network bytes read low byte first: 0A 00 00 01 becomes 0x0100000A
  // and 13 88 becomes 0x8813. The host getters swap them back, giving 0x1388, or 5000.
  EXPECT_EQ(redirect->IP, 0x0100000Au);
  EXPECT_EQ(redirect->Port, 0x8813u);
  EXPECT_EQ(redirect->Get_Host_IP(), 0x0A000001u);
  EXPECT_EQ(redirect->Get_Host_Port(), 5000u);
  EXPECT_EQ(Handoff_Text(*redirect), "Client_Redirect {IP=a000001 Port=5000}");
  EXPECT_EQ(Wire_Bytes(*redirect), bytes);

  SectorSessionRecorder session;
  EXPECT_TRUE(redirect->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"redirect Client_Redirect {IP=a000001 Port=5000}"});

  // Server_Ready has the same form and prints its members as held.
  const std::vector<uint8_t> ready_bytes = Message_Bytes(ServerReadyPacketClass::TYPE, Address_Payload);
  std::unique_ptr<PacketClass> ready = Packet_From_Bytes(ready_bytes.data(), static_cast<int>(ready_bytes.size()));
  ASSERT_NE(ready, nullptr);
  // An equal payload must not lead to the redirect class, since the type decides.
  EXPECT_EQ(dynamic_cast<ClientRedirectPacketClass*>(ready.get()), nullptr);
  // The held port 0x8813 is 34835, which prints as a signed 16-bit number: 34835 - 65536 = -30701.
  // The address is likewise unswapped and loses its leading zero.
  EXPECT_EQ(Handoff_Text(*ready), "Server_Ready {Sector=7 IP=100000a Port=-30701}");
  EXPECT_EQ(Wire_Bytes(*ready), ready_bytes);
  ReportCapture reports;
  EXPECT_TRUE(ready->Process_Packet(&session));
  EXPECT_TRUE(reports.Contains("clientstub.cpp"));
}

TEST(HandoffPacketTest, HandoffCarriesTicketAndFourTexts) {
  LoginTicketClass ticket(5);
  // The destination sector number in the description comes from the ticket, not from one of the
  // four texts.
  ticket.Sector = 1042;
  const std::vector<uint8_t> ticket_bytes = Written_Bytes(ticket, 64);
  const std::vector<uint8_t> empty =
      Message_Bytes(ServerHandoffPacketClass::TYPE, PayloadBuilder().Raw(ticket_bytes).Str16("").Str16("").Str16("").Str16("").Bytes);
  std::unique_ptr<ServerHandoffPacketClass> handoff = Read_Back<ServerHandoffPacketClass>(empty);
  ASSERT_NE(handoff, nullptr);
  // 52 ticket bytes plus four two-byte lengths; an empty text has no further bytes.
  EXPECT_EQ(handoff->Get_Payload_Size(), 60);
  EXPECT_EQ(Handoff_Text(*handoff),
            "Server_Handoff { Dest Sector=1042  Name=  System= --- Source Sector=  Source System=}");
  EXPECT_EQ(Wire_Bytes(*handoff), empty);

  const std::vector<uint8_t> named = Message_Bytes(
      ServerHandoffPacketClass::TYPE,
      PayloadBuilder().Raw(ticket_bytes).Str16("Drift").Str16("Vell").Str16("Harbor").Str16("Ossa").Bytes);
  handoff = Read_Back<ServerHandoffPacketClass>(named);
  ASSERT_NE(handoff, nullptr);
  EXPECT_EQ(handoff->SourceSector, "Drift");
  EXPECT_EQ(handoff->SourceSystem, "Vell");
  EXPECT_EQ(handoff->DestName, "Harbor");
  EXPECT_EQ(handoff->DestSystem, "Ossa");
  EXPECT_EQ(handoff->Ticket.FirstWord, 5u);
  // Each text adds its length plus 2, so "Drift" takes 7 bytes and "Harbor" takes 8.
  EXPECT_EQ(handoff->Get_Payload_Size(), 52 + 7 + 6 + 8 + 6);
  EXPECT_EQ(Wire_Bytes(*handoff), named);
  SectorSessionRecorder session;
  EXPECT_TRUE(handoff->Process_Packet(&session));
  EXPECT_EQ(session.Calls,
            std::vector<std::string>{"handoff Server_Handoff { Dest Sector=1042  Name=Harbor  System=Ossa --- Source "
                                     "Sector=Drift  Source System=Vell}"});
}

TEST(HandoffPacketTest, MasterJoinSendsTheTicket) {
  LoginTicketClass ticket(0xA1B2C3D4);
  ticket.Grant = 99;
  MasterJoinPacketClass join(ticket);
  const std::vector<uint8_t> bytes = Wire_Bytes(join);
  // 56 is the header plus the ticket, which leaves no room for Unsent; it therefore reads back as
  // 0.
  ASSERT_EQ(bytes.size(), 56u);
  EXPECT_EQ(bytes[0], 56);
  EXPECT_EQ(bytes[2], 49);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.end()), Written_Bytes(ticket, 64));
  EXPECT_EQ(Handoff_Text(join), "Master_Join");
  std::unique_ptr<MasterJoinPacketClass> back = Read_Back<MasterJoinPacketClass>(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Ticket.FirstWord, 0xA1B2C3D4u);
  EXPECT_EQ(back->Ticket.Grant, 99);
  EXPECT_EQ(back->Unsent, 0u);
  // The raw packet also carries delivery settings that the wire bytes don't show, so they are
  // checked here separately.
  std::unique_ptr<RawPacketClass> raw = back->Build_Raw_Packet();
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->Channel, -1);
  EXPECT_EQ(raw->Priority, 0);
  EXPECT_TRUE(raw->Reliable);
  EXPECT_FALSE(raw->Close_Channel);
  ReportCapture reports;
  SectorSessionRecorder session;
  EXPECT_TRUE(back->Process_Packet(&session));
  EXPECT_TRUE(reports.Contains("clientstub.cpp"));
  EXPECT_TRUE(session.Calls.empty());
}

}  // namespace
