// The game session against a hostile sector server, over TCP and over reliable UDP: the player logs in
// through the screens, enters a sector with a ship and a station, and then the server sends every
// message type the program knows with a payload cut short, one of random bytes and one far longer
// than the message, a few messages of 32,000 bytes, well-formed messages out of turn (a second start,
// a creation of an object that exists, a removal of one that does not, a logoff confirmation nobody
// asked for, messages of the login and of the servers among themselves), and a flood of position
// updates. After each burst a good chat line must show within a few frames of the last byte's
// arrival; the session stays in its sector throughout; the warnings of the bad messages stay within the
// report layer's bound for each place that makes them; after the player logs off, the client objects
// and the interface windows are back to their counts. Run under AddressSanitizer and
// UndefinedBehaviorSanitizer by the sanitizer builds (their reports end the process).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/Client/interface/interface_view.h"
#include "app/Client/session/sclient.h"
#include "app/Client/social/chatint.h"
#include "app/Client/social/session_social_area.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/social/usermsg.h"
#include "app/Client/world/client_object.h"
#include "app/Common/tcpconn.h"
#include "app/Packets/pk_fields.h"
#include "app/Packets/pkauxdata.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkglobal.h"
#include "app/Packets/pkhandoff.h"
#include "app/Packets/pklifecycle.h"
#include "app/Packets/pkpositional.h"
#include "app/Packets/pkversion.h"
#include "app/qfudp/cordcon.h"
#include "libs/qfonline/wnet/tcpmgr.h"
#include "platform/kernel/kernel.h"
#include "tests/support/report_capture.h"
#include "tests/support/report_places.h"
#include "tests/support/session_run.h"

namespace hostilepeer {

constexpr int32_t PLAYER = 100;
constexpr int32_t OTHER_SHIP = 500;
constexpr int32_t STATION = 300;
// A good line shows within this many frames once the server's last byte has reached the client.
constexpr int FEW_FRAMES = 5;

class SessionHostilePeer : public sessiontest::SessionRun, public ::testing::WithParamInterface<bool> {
 protected:
  SessionHostilePeer() {
    Expect_Reports({" clientstub.cpp ", " sclient_packets", " sclient_chat.cpp ", " sclient_frame.cpp ", " pkpositional.cpp ",
                    " pk.cpp ", " pkfindmember.cpp ", " linear_buffer.cpp ", " client.cpp 287", " client_object.cpp 208",
                    " eff_create.cpp 104", " nlp.cpp 164", " co_player_relationship.cpp 164", " ui_talkt.cpp 542"},
                   "the peer's bad messages: types the client does not take, cut, overlong, with invalid numbers, "
                   "ids of nothing");
    Expect_Report(" radar_system.cpp 239",
                  "a random avatar message names a player object of an id the sector never sent: the radar finds "
                  "no player's ship until a good message names it again");
  }
  std::string Chat_History() {
    std::string text;
    SpaceClientClass* client = Space_Client();
    ChatPanelInterface* panel = client != nullptr ? As_Chat_Panel(client->Peek_Chat_Panel()) : nullptr;
    if (panel == nullptr || panel->Peek_Chat_Display() == nullptr) return text;
    UserMessageListClass* history = panel->Peek_Chat_Display()->Peek_History();
    for (int i = 0; i < history->Count(); ++i) text += history->Get_Line(i)->Text + "|";
    return text;
  }

  void Send_Chat(const std::string& text) {
    Sector->Send([text] {
      auto m = std::make_unique<ClientChatEventPacketClass>();
      m->EventType = 3;
      m->PlayerName = "Vex";
      m->ChannelName = "Sector_1";
      m->Text = text;
      return m;
    });
  }

  // True once everything the sector server sent has left it: the TCP socket's output is written, the
  // reliable-UDP connection holds nothing unacknowledged.
  bool Server_Drained() {
    if (netpeer::CordPeerConnection* udp = Sector->Peek_UDP_Connection()) {
      LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
      return udp->Peek_Cord() == nullptr || udp->Peek_Cord()->Queued_Message_Count() == 0;
    }
    TCPConnectionClass* tcp = Sector->Peek_Connection();
    if (tcp == nullptr) return true;
    tcp->Flush_Pending();
    TCPSocketClass* socket = tcp->Peek_Socket();
    if (socket != nullptr) socket->Flush();
    return tcp->Get_Pending_Bytes() == 0 && (socket == nullptr || socket->Get_Output_Length() == 0);
  }

  // One kernel cycle: one frame of the session.
  void Frame() {
    Kernel->Pump_Messages();
    Kernel->Run_One_Cycle();
  }

  // The script so far is run; frames go on until the server has sent everything; then the line must
  // show within a few frames. The frames it took, or -1.
  int Frames_Until_Line(const std::string& line) {
    Send_Chat(line);
    EXPECT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    for (int i = 0; i < 20000 && !Server_Drained(); ++i) Frame();
    EXPECT_TRUE(Server_Drained()) << "the server's messages never left";
    for (int frames = 0; frames <= 2000; ++frames) {
      if (Chat_History().find(line) != std::string::npos) return frames;
      Frame();
    }
    return -1;
  }

  // The session is alive and in its sector.
  void Expect_In_Sector(const char* after) {
    ClientTask* game = Game_Task();
    ASSERT_NE(game, nullptr) << "the session ended after " << after;
    EXPECT_EQ(game->Get_Mode(), ClientTask::MODE_SECTOR) << after;
    ASSERT_NE(Space_Client(), nullptr) << after;
    EXPECT_FALSE(Space_Client()->Peek_Connection()->Is_Finished()) << "the connection closed after " << after;
  }

  // The login screen after the session, as the login task comes back to it.
  void Expect_Back_On_The_Login_Screen() {
    Global->Accept_Next();
    Global->Expect(VersionRequestPacketClass::TYPE);
    Global->Send([] { return std::make_unique<VersionResponsePacketClass>(0); });
    ASSERT_TRUE(Global->Run()) << Global->Transcript_Text();
    ASSERT_TRUE(Wait_Until([this] {
      auto* screen = Login_Screen_As<LoginInterface>();
      return screen != nullptr && screen->Are_Buttons_On();
    })) << "back on the login screen";
    EXPECT_EQ(Game_Task(), nullptr) << "the game task is gone";
  }
};

// The messages' parse warnings ("packet warning": the factory's and a message's own read), once the
// counts left out are told: each place's reports stay within the report layer's bound for the time the
// bad messages took, at least one place met it, and what it left out was told.
constexpr const char* PARSE_WARNING = "packet warning ";
void Expect_Parse_Warnings_Bounded(const ReportCapture& reports, uint32_t run_ms) {
  Debug_Report_Tell_Left_Out();
  bool met = false;
  for (const auto& [place, t] : reportplaces::Tally_Places(reports.Texts(), PARSE_WARNING)) {
    EXPECT_LE(t.Handed, reportplaces::Most_Handed_In(run_ms)) << place << " in " << run_ms << " ms";
    if (t.Handed < DEBUG_REPORT_SITE_LIMIT) continue;
    met = true;
    EXPECT_GT(t.LeftOut, 0) << place << ": what was left out is told";
  }
  EXPECT_TRUE(met) << "no place reported for every bad message";
}

// Payload bytes of a message: random ones, or all 0xFF.
std::function<void(RawPacketClass&)> Random_Payload(std::mt19937& random, int length) {
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return [bytes](RawPacketClass& raw) { raw.Write(bytes.data(), static_cast<int>(bytes.size())); };
}

TEST_P(SessionHostilePeer, StaysInItsSectorAndKeepsPaceWithEveryBadMessage) {
  const bool udp = GetParam();
  // Every bad message is warned of; and one of them, over reliable UDP, shows the starbase without
  // its room's model, whose sound then reports the missing model every frame.
  RepeatedHeaders.insert(RepeatedHeaders.end(), {PARSE_WARNING, " FAIL_IF ambience.cpp "});
  ReportCapture reports;
  ASSERT_TRUE(Start_Session(udp));
  const int windows_before = InterfaceClass::Get_Live_Count();
  ASSERT_TRUE(Enter_Game_Through_Screens());
  sessionpeer::OpeningOptions o;
  o.WithLogin = false;
  o.WithLogoff = false;
  o.ShipID = o.PlayerID;
  o.Objects.push_back(sessionpeer::Sample_Ship(PLAYER, 1, "Dawn Runner"));
  o.Objects.push_back(sessionpeer::Sample_Ship(OTHER_SHIP, 0, "Kestrel", Vector3(300, 0, 0)));
  o.Objects.push_back(sessionpeer::Sample_Station(STATION));
  sessionpeer::Add_To_Peer(*Sector, sessionpeer::Opening_Script(o));
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(500);
  ASSERT_NE(Space_Client(), nullptr);
  ASSERT_GE(Frames_Until_Line("opening done"), 0);

  // 1. Every type the program knows: cut short, random, and far longer than the message (3,000 bytes
  // here; 32,000 for a few below). A hand-off is left out: a hand-off that reads moves the session on.
  std::mt19937 random(103);
  int sent = 0;
  const uint32_t bad_messages_from = plat::timeGetTime();
  for (int type = -1; type <= 32767; ++type) {
    if (!Is_Known_Packet_Type(type) || type == ServerHandoffPacketClass::TYPE) continue;
    const int16_t t = static_cast<int16_t>(type);
    Sector->Send_Raw(t, [](RawPacketClass& raw) { raw.Write_Short(7); });
    Sector->Send_Raw(t, Random_Payload(random, 1 + static_cast<int>(random() % 96)));
    Sector->Send_Raw(t, Random_Payload(random, udp ? 600 : 3000));
    sent += 3;
  }
  for (const int16_t t : {ClientChatEventPacketClass::TYPE, AuxDataPacketClass::TYPE, SimplePositionalUpdatePacketClass::TYPE})
    Sector->Send_Raw(t, [](RawPacketClass& raw) { raw.Write(std::vector<uint8_t>(32000, 0xFF).data(), 32000); });
  EXPECT_GT(sent, 600);
  const int after_types = Frames_Until_Line("after every type");
  EXPECT_GE(after_types, 0) << "the good line never showed";
  EXPECT_LE(after_types, FEW_FRAMES) << Chat_History();
  Expect_In_Sector("every type");

  // 2. Well-formed messages out of turn.
  for (int round = 0; round < 4; ++round) {
    Sector->Send_Raw(StartPacketClass::TYPE, [](RawPacketClass& raw) { raw.Write_Long(PLAYER); });
    Sector->Send_Raw(RemovePacketClass::TYPE, [](RawPacketClass& raw) { raw.Write_Long(9999); });
    Sector->Send_Raw(LogoffConfirmationPacketClass::TYPE, [](RawPacketClass&) {});
    Sector->Send([] { return std::make_unique<VersionResponsePacketClass>(0); });
    Sector->Send([] { return std::make_unique<GlobalErrorPacketClass>(0, 4, "Account closed."); });
    Sector->Send_Raw(ServerReadyPacketClass::TYPE, [](RawPacketClass&) {});
  }
  const int after_out_of_turn = Frames_Until_Line("after out of turn");
  EXPECT_GE(after_out_of_turn, 0);
  EXPECT_LE(after_out_of_turn, FEW_FRAMES);
  Expect_In_Sector("out of turn");

  // 3. A flood of position updates of the other ship.
  for (int i = 0; i < 2000; ++i)
    Sector->Send_Raw(SimplePositionalUpdatePacketClass::TYPE, [i](RawPacketClass& raw) {
      raw.Write_Long(OTHER_SHIP);
      Write_Unsigned(raw, static_cast<uint32_t>(i));
      Write_Vector3(raw, Vector3(300.0f + float(i % 50), 0, 0));
      Write_Quaternion(raw, Quaternion(0, 0, 0, 1));
      Write_Vector3(raw, Vector3(0, 0, 0));
    });
  const int after_flood = Frames_Until_Line("after the flood");
  EXPECT_GE(after_flood, 0);
  EXPECT_LE(after_flood, FEW_FRAMES);
  Expect_In_Sector("the flood");
  EXPECT_NE(Space_Client()->Find_Object(OTHER_SHIP), nullptr);
  Expect_Parse_Warnings_Bounded(reports, plat::timeGetTime() - bad_messages_from);

  // The player logs off: the session's objects and windows go with it.
  Space_Client()->Log_Off(SpaceClientClass::LOGOFF_LOGIN);
  Sector->Expect_Passing_Others(LogoffRequestPacketClass::TYPE);
  Sector->Send_Raw(LogoffConfirmationPacketClass::TYPE, [](RawPacketClass&) {});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(1000);
  Expect_Back_On_The_Login_Screen();
  EXPECT_EQ(ClientObjectClass::Get_Live_Count(), 0) << "the session's objects are all gone";
  LoginTaskClass* login = Login_Task();
  ASSERT_NE(login, nullptr);
  login->Quit();
  Simulate_Ms(100);
  EXPECT_TRUE(Kernel->Remove_Task(login));
  Simulate_Ms(100);
  EXPECT_EQ(InterfaceClass::Get_Live_Count(), windows_before) << "windows left over";
}

INSTANTIATE_TEST_SUITE_P(Transports, SessionHostilePeer, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return std::string(info.param ? "UDP" : "TCP"); });

}  // namespace hostilepeer
