// The starbase in the game session entered headless (tests/support/session_run.h), with the program's
// own starbase view and rooms: the sector server puts the player into the station's starbase, the
// lounge message describes its rooms, which the view builds from the sample set's models; a facility
// opened over the player trade window ends the trade at the server with action 22 at the view's next
// think; and the server's exit message brings the main view back. The facility windows belong to
// areas built later, so the job board and the trade window are plain stand-ins here.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/figures/avatar.h"
#include "app/Client/hud/ui_starbase.h"
#include "app/Client/interface/chat_edit_stream.h"
#include "app/Client/social/chatgadg.h"
#include "app/Client/social/social_hooks.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/session/starbase_info.h"
#include "app/Client/views/sbaseview.h"
#include "app/Client/views/sbaseview_hooks.h"
#include "app/Packets/pkchatstream.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkfindmember.h"
#include "app/Packets/pkstarbase.h"
#include "app/Packets/pktime.h"
#include "tests/support/packet_wire.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_run.h"

namespace {

constexpr int32_t STATION_ID = 300;
constexpr int32_t TRADE_PARTNER = 555;

// A facility or trade window that notes when it opens and closes.
class NotingWindow : public InterfaceClass {
 public:
  NotingWindow(ViewClass* view, std::string name) : InterfaceClass(view), Name(std::move(name)) {}
  void Activate() override {
    Order().push_back(Name + "+");
    InterfaceClass::Activate();
  }
  void Deactivate() override {
    if (Is_Active()) Order().push_back(Name + "-");
    InterfaceClass::Deactivate();
  }
  static std::vector<std::string>& Order() {
    static std::vector<std::string> order;
    return order;
  }
  std::string Name;
};

class StarbaseSessionRun : public sessiontest::SessionRun {
 protected:
  void SetUp() override {
    SessionRun::SetUp();
    NotingWindow::Order().clear();
  }
  void TearDown() override {
    SessionRun::TearDown();
    Set_Starbase_Facility_Hooks(PreviousFacilities);
  }
  // The job board and the trade window stand in for the windows of later areas.
  void Give_Facility_Windows() {
    StarbaseFacilityHooks hooks = Get_Starbase_Facility_Hooks();
    PreviousFacilities = hooks;
    hooks.Create_Job_Board = [](StarbaseViewClass* view, void*) -> InterfaceClass* { return new NotingWindow(view, "jobs"); };
    hooks.Create_Trade_Window = [](StarbaseViewClass* view, void*) -> InterfaceClass* {
      return new NotingWindow(view, "trade");
    };
    hooks.Get_Trade_Partner = [](InterfaceClass*) { return TRADE_PARTNER; };
    Set_Starbase_Facility_Hooks(hooks);
  }
  StarbaseFacilityHooks PreviousFacilities = Get_Starbase_Facility_Hooks();
};

// The starbase message: enter (action 0) or leave into space (action 1, exit mode 0).
sessionpeer::ScriptMessage Starbase_Set(uint8_t action) {
  return sessionpeer::Send(action == 0 ? "enter the starbase" : "leave the starbase", StarbaseSetPacketClass::TYPE,
                           [action](RawPacketClass& raw) {
                             raw.Write_Long(STATION_ID);
                             raw.Write_Byte(action);
                             raw.Write_Byte(0);
                           });
}

// The lounge message of a starbase with the hangar, the main deck and the lounge (room values 0, 1, 2).
sessionpeer::ScriptMessage Lounge_Message() {
  return sessionpeer::Send("lounge", LoungeNPCPacketClass::TYPE, [](RawPacketClass& raw) {
    raw.Write_Long(STATION_ID);
    raw.Write_Long(3);
    for (int32_t room : {0, 1, 2})
      for (int32_t x : {room, 0, 0, 0, 0, 0, 0}) raw.Write_Long(x);
    raw.Write_Long(0);
    raw.Write_Long(0);
  });
}

TEST_F(StarbaseSessionRun, EnteringBuildsTheRoomsAFacilityEndsTheTradeAndLeavingReturnsToSpace) {
  ASSERT_TRUE(Start_Session(false));
  ASSERT_TRUE(Enter_Game());
  Give_Facility_Windows();
  sessionpeer::OpeningOptions o;
  o.WithLogin = false;
  o.WithLogoff = false;
  o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(10, 20, 30)));
  o.Objects.push_back(sessionpeer::Sample_Station(STATION_ID));
  sessionpeer::Script script = sessionpeer::Opening_Script(o);
  script.push_back(Starbase_Set(0));
  script.push_back(Lounge_Message());
  sessionpeer::Add_To_Peer(*Sector, script);
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(500);

  // The session shows the starbase view; its first think opened the hangar.
  SpaceClientClass* client = Space_Client();
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(client->In_Starbase_View());
  auto* starbase = dynamic_cast<StarbaseViewClass*>(client->Peek_Starbase_View());
  ASSERT_NE(starbase, nullptr);
  EXPECT_EQ(client->Peek_Current_View(), starbase);
  ASSERT_NE(starbase->Peek_Room_Info(), nullptr);
  EXPECT_EQ(starbase->Peek_Room_Info()->Rooms.size(), 3u);
  EXPECT_EQ(starbase->Get_Current_Room(), StarbaseViewClass::ROOM_HANGAR);

  // The lounge is built from the sample set's bar: its model, its lights.
  starbase->Request_Room(StarbaseViewClass::ROOM_LOUNGE);
  Simulate_Ms(100);
  auto* lounge = dynamic_cast<StarbaseRoomInterface*>(starbase->Peek_Room_Window());
  ASSERT_NE(lounge, nullptr);
  EXPECT_TRUE(lounge->Is_Active());
  ASSERT_NE(lounge->Peek_Room_Model(), nullptr);
  EXPECT_STREQ(lounge->Peek_Room_Model()->Get_Name(), "tbar01");
  EXPECT_EQ(lounge->Get_Lights().Get_Lights().size(), 2u);

  // A trade is open; the job board opens over it, and the next think ends the trade at the server.
  InterfaceClass* trade = starbase->Peek_Trade_Window();
  ASSERT_NE(trade, nullptr);
  trade->Activate();
  starbase->Open_Facility(StarbaseViewClass::FACILITY_JOB_BOARD, 0);
  EXPECT_TRUE(starbase->Is_Facility_Open());
  Simulate_Ms(100);
  const int32_t player = client->Get_Player_ID();
  // The session's other messages (its claims at the start, the chat panel's requests) pass by.
  Sector->Expect_Passing_Others(ActionPacketClass::TYPE, [player](PacketClass& packet) {
    auto& action = static_cast<ActionPacketClass&>(packet);
    return action.GameID == player && action.Action == 22 && action.Target == TRADE_PARTNER && action.OptionalVar == 0;
  });
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  EXPECT_FALSE(trade->Is_Active());
  starbase->Request_Reset();
  Simulate_Ms(100);
  EXPECT_FALSE(starbase->Is_Facility_Open());
  EXPECT_EQ(NotingWindow::Order(), (std::vector<std::string>{"trade+", "jobs+", "trade-", "jobs-"}));

  // The server lets the player out into space: the main view is shown again.
  sessionpeer::Add_To_Peer(*Sector, {Starbase_Set(1)});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(200);
  client = Space_Client();
  ASSERT_NE(client, nullptr);
  EXPECT_FALSE(client->In_Starbase_View());
  EXPECT_EQ(client->Peek_Starbase_View(), nullptr);
  EXPECT_EQ(client->Peek_Current_View(), client->Peek_Main_View());
}

// A line spoken in the starbase's lounge: the speech of the player's figure goes to the server first
// (a Chatstream of the line's records), then the spoken text as a Local chat message.
TEST_F(StarbaseSessionRun, ALineSpokenInTheLoungeSendsTheSpeechFirst) {
  ASSERT_TRUE(Start_Session(false));
  ASSERT_TRUE(Enter_Game());
  Give_Facility_Windows();
  sessionpeer::OpeningOptions o;
  o.WithLogin = false;
  o.WithLogoff = false;
  o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(10, 20, 30)));
  o.Objects.push_back(sessionpeer::Sample_Station(STATION_ID));
  sessionpeer::Script script = sessionpeer::Opening_Script(o);
  script.push_back(Starbase_Set(0));
  script.push_back(Lounge_Message());
  // The player's figure, whose speech the line becomes.
  const int32_t figure = o.PlayerID;
  script.push_back(sessionpeer::Send_Message("the player's figure", [figure] {
    return sessionpeer::Built<AvatarDescPacketClass>([figure](AvatarDescPacketClass& m) { m.GameID = figure; });
  }));
  sessionpeer::Add_To_Peer(*Sector, script);
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(500);
  SpaceClientClass* client = Space_Client();
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(client->In_Starbase_View());
  ASSERT_NE(client->Find_Avatar(client->Get_Player_ID()), nullptr);
  auto* starbase = dynamic_cast<StarbaseViewClass*>(client->Peek_Starbase_View());
  ASSERT_NE(starbase, nullptr);
  starbase->Request_Room(StarbaseViewClass::ROOM_LOUNGE);
  Simulate_Ms(100);
  ChatPanelInterface* panel = As_Chat_Panel(client->Peek_Chat_Panel());
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(panel->Peek_Entry(), nullptr);

  panel->Set_Destination(1);
  client->Talk_To_Target(true);
  Simulate_Ms(50);
  ASSERT_TRUE(panel->Peek_Entry()->Is_Typing());
  const std::string text = "hello there";
  for (char c : text) {
    creatortest::Press(c == ' ' ? 0x20 : c - 'a' + 'A');
    Simulate_Ms(20);
  }
  ASSERT_STREQ(panel->Peek_Entry()->Peek_Text(), text.c_str());
  creatortest::Press(VK_RETURN);
  Simulate_Ms(50);

  // The speech: the figure's parse of the line (its words as text records, then the end record).
  const int32_t player = client->Get_Player_ID();
  AvatarClass* own_figure = client->Find_Avatar(player);
  own_figure->Parse_Speech(text.c_str());
  const ChatEditStreamClass speech = own_figure->Get_Speech_Stream();
  char spoken[64] = {};
  ASSERT_TRUE(speech.Append_Text_To(spoken, sizeof spoken));
  ASSERT_EQ(std::string(spoken), text);
  ChatstreamPacketClass stream(player, speech.Get_Data(), speech.Get_Size(), 1, nullptr);
  ClientChatPacketClass chat(player, text.c_str(), 3, nullptr);
  const std::vector<uint8_t> stream_bytes = Wire_Bytes(stream), chat_bytes = Wire_Bytes(chat);
  std::vector<uint8_t> got_stream, got_chat;
  // The session's other messages before the line (its claims, the chat panel's requests) pass by.
  Sector->Expect_Passing_Others(ChatstreamPacketClass::TYPE, [&got_stream](PacketClass& p) {
    got_stream = Wire_Bytes(p);
    return true;
  });
  Sector->Expect(ClientChatPacketClass::TYPE, [&got_chat](PacketClass& p) {
    got_chat = Wire_Bytes(p);
    return true;
  });
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  EXPECT_EQ(got_stream, stream_bytes);
  EXPECT_EQ(got_chat, chat_bytes);
}

}  // namespace
