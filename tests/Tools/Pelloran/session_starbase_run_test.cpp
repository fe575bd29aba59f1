// The starbase in the game session entered headless (tests/support/session_run.h), with the program's
// own starbase view and rooms: the sector server puts the player into the station's starbase, the
// lounge message describes its rooms, which the view builds from the sample set's models; a facility
// opened over the player trade window ends the trade at the server with action 22 at the view's next
// think; and the server's exit message brings the main view back. The job board and the trade window are
// the program's own.
// In the lounge the player walks in through the main deck's door, walks, meets another player (who
// walks where the server says, carries a name tag and a speech mark, and leaves), trades, asks for a
// trade through the popup and walks out through the door again; the picture of the room with the
// other player and the tag is taken through the program's screen shot.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Client/figures/avatar.h"
#include "app/Client/hud/pdaint.h"
#include "app/Client/hud/session_hud_area.h"
#include "app/Client/hud/ui_starbase.h"
#include "app/Client/hud/ui_talkt.h"
#include "app/Client/inventory/ui_trade.h"
#include "app/Packets/pktalktree.h"
#include "app/shared/auxdata/player_records.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/eff_o.h"
#include "app/Client/interface/chat_edit_stream.h"
#include "app/Client/social/chatgadg.h"
#include "app/Client/social/group_windows.h"
#include "app/Client/social/session_social_area.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/social/ui_jobs.h"
#include "app/Client/social/ui_ptrade.h"
#include "app/Client/session/starbase_info.h"
#include "app/Client/session/starbase_scene.h"
#include "app/Client/views/sbaseview.h"
#include "app/Packets/pkchatstream.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkfindmember.h"
#include "app/Packets/pkitem.h"
#include "app/Packets/pknavigation.h"
#include "app/Packets/pkstarbase.h"
#include "app/Packets/pktime.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/software_mouse.h"
#include "platform/window/window.h"
#include "app/input/input.h"
#include "app/Client/interface/small_controls.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/models/hanim.h"
#include "app/Client/interface/ui_mesh.h"
#include "tests/support/packet_wire.h"
#include "tests/support/figure_colours.h"
#include "tests/support/png_image.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_run.h"
#include "tests/support/session_scripts.h"
#include "tests/Tools/Pelloran/screen_probe.h"

using sessionscripts::Figure;
using sessionscripts::Lounge_Message;
using sessionscripts::Starbase_Set;
using sessionscripts::Trade;

namespace {

constexpr int32_t STATION_ID = 300;
// The player's own object of the sector's opening.
const int32_t OPENING_PLAYER = sessionpeer::OpeningOptions().PlayerID;
constexpr int32_t TRADE_PARTNER = 555;

constexpr int32_t ANCHOR_REQUEST = 4321;

class StarbaseSessionRun : public sessiontest::SessionRun {
 protected:
  // The sector's opening with the player's ship and the starbase, then the server's order to enter the
  // starbase; the lounge message and the rest of a run's entry follow it.
  static sessionpeer::Script Starbase_Entry() {
    sessionpeer::OpeningOptions o;
    o.WithLogin = false;
    o.WithLogoff = false;
    o.ShipID = o.PlayerID;  // in space the player's own object is its ship
    o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(10, 20, 30)));
    o.Objects.push_back(sessionpeer::Sample_Station(STATION_ID));
    sessionpeer::Script script = sessionpeer::Opening_Script(o);
    // The player's own figure as the server tells it on entry: the rooms show the player.
    script.push_back(Figure(o.PlayerID, "Ilsa", "Marr"));
    script.push_back(Starbase_Set(STATION_ID, 0));
    return script;
  }
  // Everything the client sent since the last call: the client sends a marker request, and the peer
  // reads up to it.
  std::vector<PacketClass*> Sent_Since() {
    SpaceClientClass* client = Space_Client();
    RequestSkillStringsPacketClass marker(client->Get_Player_ID(), ANCHOR_REQUEST);
    client->Send_Packet(&marker);
    Sector->Expect_Passing_Others(RequestSkillStringsPacketClass::TYPE, [](PacketClass& p) {
      return static_cast<RequestSkillStringsPacketClass&>(p).Request == ANCHOR_REQUEST;
    });
    EXPECT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    std::vector<PacketClass*> out;
    const auto& received = Sector->Get_Received();
    for (size_t i = Seen; i < received.size(); ++i) out.push_back(received[i].get());
    Seen = received.size();
    return out;
  }
  template <class Packet>
  static std::vector<Packet*> Of(const std::vector<PacketClass*>& sent) {
    std::vector<Packet*> out;
    for (PacketClass* p : sent)
      if (auto* m = dynamic_cast<Packet*>(p); m != nullptr && Type_Of(*p) == Packet::TYPE) out.push_back(m);
    return out;
  }
  static int Type_Of(PacketClass& p) {
    std::unique_ptr<RawPacketClass> raw = p.Build_Raw_Packet();
    return raw ? raw->Header.Type : -1;
  }
  size_t Seen = 0;
};

TEST_F(StarbaseSessionRun, EnteringBuildsTheRoomsAFacilityEndsTheTradeAndLeavingReturnsToSpace) {
  ASSERT_TRUE(Start_Session(false));
  ASSERT_TRUE(Enter_Game());
  sessionpeer::Script script = Starbase_Entry();
  script.push_back(Lounge_Message(STATION_ID));
  // The player the server later trades with is one the session knows.
  script.push_back(Figure(TRADE_PARTNER, "Oren", "Tal"));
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

  // The server opens a trade; the job board opens over it, and the next think ends the trade at the
  // server (once) and closes the trade window, the job board staying open.
  PlayerTradeInterface* trade = Trade_Window_Of(starbase);
  ASSERT_NE(trade, nullptr) << "the starbase view has the program's trade window";
  EXPECT_EQ(static_cast<InterfaceClass*>(trade), starbase->Peek_Trade_Window());
  sessionpeer::Add_To_Peer(*Sector, {Trade(TRADE_PARTNER, 0)});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(100);
  ASSERT_TRUE(trade->Is_Active()) << "the trade message opened the window";
  EXPECT_EQ(trade->Get_Partner(), TRADE_PARTNER);
  Sent_Since();
  starbase->Open_Facility(StarbaseViewClass::FACILITY_JOB_BOARD, 0);
  EXPECT_TRUE(starbase->Is_Facility_Open());
  JobBoardInterface* jobs = Job_Board_Of(starbase);
  ASSERT_NE(jobs, nullptr) << "the program's job board";
  EXPECT_TRUE(jobs->Is_Active());
  Simulate_Ms(100);
  const int32_t player = client->Get_Player_ID();
  int ended = 0;
  for (const ActionPacketClass* action : Of<ActionPacketClass>(Sent_Since()))
    if (action->Action == 22) {
      ++ended;
      EXPECT_EQ(action->GameID, player);
      EXPECT_EQ(action->Target, TRADE_PARTNER);
      EXPECT_EQ(action->OptionalVar, 0);
    }
  EXPECT_EQ(ended, 1) << "the trade ends once at the server";
  EXPECT_FALSE(trade->Is_Active());
  EXPECT_TRUE(jobs->Is_Active());
  starbase->Request_Reset();
  Simulate_Ms(100);
  EXPECT_FALSE(starbase->Is_Facility_Open());
  EXPECT_EQ(Job_Board_Of(starbase), nullptr) << "the job board went with the facility";

  // The server lets the player out into space: the main view is shown again.
  sessionpeer::Add_To_Peer(*Sector, {Starbase_Set(STATION_ID, 1)});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(200);
  client = Space_Client();
  ASSERT_NE(client, nullptr);
  EXPECT_FALSE(client->In_Starbase_View());
  EXPECT_EQ(client->Peek_Starbase_View(), nullptr);
  EXPECT_EQ(client->Peek_Current_View(), client->Peek_Main_View());
}

// The vendor's trade screen, opened by the talk window's trade action in the starbase, opens the PDA's
// cargo page it sells from: the screen lies where the terminals do, left of the page on the screen's
// right, neither covering the other (the screen checks of the shot), and its rows list the goods the
// server offers.
TEST_F(StarbaseSessionRun, TheVendorsTradeScreenOpensBesideTheCargoPage) {
  ASSERT_TRUE(Start_Session(false));
  ASSERT_TRUE(Enter_Game());
  sessionpeer::Script script = Starbase_Entry();
  script.push_back(Lounge_Message(STATION_ID));
  // The vendor's goods: two templates of the sample set's items, in the player's vendor inventory.
  const struct {
    int32_t Id;
    const char* Name;
    int32_t Stack;
    float Price;
  } goods[] = {{1001, "Pulse Laser", 1, 250.0f}, {1003, "Iron Ore", 20, 12.0f}};
  for (const auto& g : goods) script.push_back(sessionscripts::Item_Template(g.Id, g.Name, static_cast<int16_t>(g.Id), 20));
  script.push_back(sessionpeer::Player_Record_Update("the vendor's goods", [&goods](PlayerRecordClass& record) {
    for (int i = 0; i < 2; ++i) {
      ItemRecord* item = record.VendorInventory->Get_Element(i);
      item->ItemTemplateID->Set(goods[i].Id);
      item->StackCount->Set(goods[i].Stack);
      item->Price->Set(goods[i].Price);
    }
  }));
  sessionpeer::Add_To_Peer(*Sector, script);
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(500);
  SpaceClientClass* client = Space_Client();
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(client->In_Starbase_View());
  TalkTreeInterface* talk = As_Talk_Window(client->Peek_Talk_Window());
  ASSERT_NE(talk, nullptr);

  // The server's trade action opens the screen.
  Sector->Send_Raw(TalkTreeActionPacketClass::TYPE, [](RawPacketClass& raw) { raw.Write_Long(5); });
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  probe::FrameProbe texts;
  texts.Install();
  Driver.Every_Frame = [&texts] { texts.Next_Frame(); };
  Simulate_Ms(500);
  auto* vendor = dynamic_cast<VendorTradeInterface*>(talk->Peek_Trade_Screen());
  ASSERT_NE(vendor, nullptr) << "the program's trade screen";
  EXPECT_TRUE(vendor->Is_Active());
  EXPECT_EQ(vendor->Get_View(), client->Peek_Starbase_View());
  PDAInterface* pda = As_PDA(client->Peek_PDA());
  ASSERT_NE(pda, nullptr);
  EXPECT_TRUE(pda->Is_Page_Open(PDAInterface::PAGE_CARGO)) << "the screen opened the cargo page";
  for (const auto& g : goods) EXPECT_TRUE(probe::Was_Drawn(texts, g.Name)) << g.Name;
  // The player's credits stand beside their caption.
  EXPECT_TRUE(probe::Was_Drawn(texts, "Credits")) << "the credits' caption";
  Driver.Every_Frame = nullptr;
  texts.Remove();
  Screen_Shot("starbase_vendor_trade");
  // Resting on the buttons of both: the trade screen's and the cargo page's tooltips.
  const struct {
    InterfaceClass* Window;
    uint32_t Command;
    const char* Text;
  } tips[] = {{vendor, VendorTradeInterface::COMMAND_COMPARE, "Compare with what you have"},
              {vendor, VendorTradeInterface::COMMAND_SORT, "Sort by name"},
              {pda->Get_Page_Window(PDAInterface::PAGE_CARGO), 13, "Ship equipment"},
              {pda->Get_Page_Window(PDAInterface::PAGE_CARGO), 14, "Vault"},
              {pda->Get_Page_Window(PDAInterface::PAGE_CARGO), 15, "Close the cargo page"}};
  for (const auto& tip : tips) {
    ASSERT_NE(tip.Window, nullptr);
    EXPECT_EQ(Hover_Tool_Tip(tip.Window->Peek_Gadget_Of(tip.Command)), tip.Text) << tip.Command;
  }
  Mouse_Away();
}

// A line spoken in the starbase's lounge: the speech of the player's figure goes to the server first
// (a Chatstream of the line's records), then the spoken text as a Local chat message.
TEST_F(StarbaseSessionRun, ALineSpokenInTheLoungeSendsTheSpeechFirst) {
  ASSERT_TRUE(Start_Session(false));
  ASSERT_TRUE(Enter_Game());
  sessionpeer::Script script = Starbase_Entry();
  script.push_back(Lounge_Message(STATION_ID));
  // The player's figure, whose speech the line becomes.
  const int32_t figure = OPENING_PLAYER;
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

namespace {

constexpr int32_t OTHER_PLAYER = 777;

// Another player's update: heading, position, flags, room.
sessionpeer::ScriptMessage Avatar_Update(int32_t id, float x, float y, int32_t flags, int32_t room) {
  return sessionpeer::Send("avatar update", StarbaseAvatarUpdatePacketClass::TYPE, [=](RawPacketClass& raw) {
    raw.Write_Long(id);
    raw.Write_Float(0.0f);
    raw.Write_Float(x);
    raw.Write_Float(y);
    raw.Write_Float(0.0f);
    raw.Write_Long(flags);
    raw.Write_Long(room);
  });
}

sessionpeer::ScriptMessage Avatar_Room_Update(int32_t id, int32_t new_room, int32_t old_room) {
  return sessionpeer::Send("avatar room update", StarbaseAvatarRoomUpdatePacketClass::TYPE, [=](RawPacketClass& raw) {
    raw.Write_Long(id);
    raw.Write_Long(new_room);
    raw.Write_Long(old_room);
  });
}

// The figures' clothes: light yellow shirt and dark blue pants for the player, a green shirt and
// red pants for the other player, so that each part's colour can be told in the pictures.
const sessionscripts::Clothes ILSA_CLOTHES{Vector3(0.95f, 0.85f, 0.3f), Vector3(0.1f, 0.15f, 0.5f)};
const sessionscripts::Clothes KESSA_CLOTHES{Vector3(0.15f, 0.7f, 0.2f), Vector3(0.7f, 0.1f, 0.1f)};

// The lounge's runs.
class StarbaseRoomRun : public StarbaseSessionRun {};

Vector3 Position_Of(AvatarClass* avatar) { return avatar->Get_Stored_Transform().Get_Translation(); }

TEST_F(StarbaseRoomRun, ThePlayerWalksMeetsAnotherPlayerTradesAndLeavesTheLoungeByItsDoor) {
  ASSERT_TRUE(Start_Session(false));
  ASSERT_TRUE(Enter_Game());
  sessionpeer::Script script = Starbase_Entry();
  script.push_back(Lounge_Message(STATION_ID));
  script.push_back(Figure(OPENING_PLAYER, "Ilsa", "Marr", ILSA_CLOTHES));
  script.push_back(Figure(OTHER_PLAYER, "Kessa", "Vorn", KESSA_CLOTHES));
  sessionpeer::Add_To_Peer(*Sector, script);
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  // The ship lands in the hangar and the camera glides back to the player before the player moves on.
  Simulate_Ms(2000);
  SpaceClientClass* client = Space_Client();
  ASSERT_NE(client, nullptr);
  auto* starbase = dynamic_cast<StarbaseViewClass*>(client->Peek_Starbase_View());
  ASSERT_NE(starbase, nullptr);
  const int32_t player = client->Get_Player_ID();

  // Arriving from space in the hangar: the room change from nowhere (-1) into the hangar (0).
  {
    const auto changes = Of<StarbaseRoomChangePacketClass>(Sent_Since());
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.front()->AvatarID, player);
    EXPECT_EQ(changes.front()->NewRoom, 0);
    EXPECT_EQ(changes.front()->OldRoom, -1);
  }

  // Through the main deck into the lounge: the avatar comes in at the right door's entry bone, stands
  // on the floor, and the camera is the avatar's own camera.
  starbase->Request_Room(StarbaseViewClass::ROOM_MAIN_DECK);
  Simulate_Ms(100);
  starbase->Request_Room(StarbaseViewClass::ROOM_LOUNGE);
  Simulate_Ms(200);
  auto* lounge = dynamic_cast<StarbaseRoomInterface*>(starbase->Peek_Room_Window());
  ASSERT_NE(lounge, nullptr);
  ASSERT_TRUE(lounge->Is_Active());
  AvatarClass* own = client->Find_Avatar(player);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->Peek_Scene(), static_cast<SceneClass*>(starbase->Get_Room_Scene()));
  const Vector3 entered = Position_Of(own);
  EXPECT_NEAR(entered.x, -20.0f, 0.5f);
  EXPECT_NEAR(entered.y, -8.0f, 0.5f);
  EXPECT_GT(entered.z, -0.01f);
  EXPECT_LT(entered.z, 1.0f) << "snapped from the entry camera's height to the floor";
  // Placed in the room: it moves under its own motion and does not grow bored.
  EXPECT_TRUE(own->Is_Self_Driven());
  EXPECT_FALSE(own->Get_Idle_Accumulation());
  Matrix3x4 own_camera;
  own->Get_Camera_Transform(&own_camera);
  const Vector3 camera_at = starbase->Peek_Room_Camera()->Get_Transform().Get_Translation();
  EXPECT_NEAR((camera_at - own_camera.Get_Translation()).Length(), 0.0f, 0.01f);
  {
    const auto changes = Of<StarbaseAvatarChangePacketClass>(Sent_Since());
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back()->RoomType, StarbaseViewClass::ROOM_LOUNGE);
    EXPECT_EQ(changes.back()->ActionFlag & ~1, StarbaseRoomInterface::STATUS_FREE);
  }

  // Walking forward: the avatar moves along its heading (+X), and the server hears of it while it
  // walks, with 1 added to the status while the avatar runs.
  EXPECT_TRUE(lounge->Handle_Command(StarbaseRoomInterface::COMMAND_FORWARD_PRESS));
  Simulate_Ms(1000);
  EXPECT_TRUE(lounge->Handle_Command(StarbaseRoomInterface::COMMAND_FORWARD_PRESS + 1));
  Simulate_Ms(500);
  const Vector3 walked = Position_Of(own);
  EXPECT_GT(walked.x, entered.x + 2.0f);
  EXPECT_NEAR(walked.y, entered.y, 0.5f);
  {
    const auto changes = Of<StarbaseAvatarChangePacketClass>(Sent_Since());
    ASSERT_GE(changes.size(), 2u);
    EXPECT_GT(changes.back()->Position.X, changes.front()->Position.X);
    for (const auto* change : changes) {
      EXPECT_EQ(change->RoomType, StarbaseViewClass::ROOM_LOUNGE);
      EXPECT_EQ(change->ActionFlag, own->Is_Running() ? 1 : 0);
    }
  }

  // Another player appears where the server says, with a name tag, and walks to the next position.
  sessionpeer::Add_To_Peer(*Sector, {Avatar_Update(OTHER_PLAYER, 18.0f, 2.0f, 0, StarbaseViewClass::ROOM_LOUNGE)});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(200);
  const StarbaseAvatarRecord* other = lounge->Peek_Other_Avatar(OTHER_PLAYER);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other->NameText, nullptr);
  EXPECT_STREQ(other->NameText->Get_Text(), "Kessa Vorn");
  EXPECT_NE(other->Gadget, nullptr);
  auto* other_figure = static_cast<AvatarClass*>(other->Avatar);
  EXPECT_NEAR(Position_Of(other_figure).y, 2.0f, 0.5f);
  sessionpeer::Add_To_Peer(*Sector, {Avatar_Update(OTHER_PLAYER, 24.0f, 2.0f, 0, StarbaseViewClass::ROOM_LOUNGE)});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(3000);
  EXPECT_GT(Position_Of(other_figure).x, 21.0f);
  // The tag floats over the player's head, on the screen and unhidden.
  EXPECT_FALSE(other->NameText->Is_Hidden());
  const Vector3 tag = other->NameText->Get_Transform().Get_Translation();
  EXPECT_LT(std::fabs(tag.x), 320.0f);
  EXPECT_LT(std::fabs(tag.y), 240.0f);

  // The picture: the lounge seen from behind the player's avatar, the other player standing before
  // the wall, and the tag's blue letters just above their head.
  {
    const png::Image image = Settled_Shot("starbase_player", "starbase_player");
    ASSERT_GT(image.Width, 0);
    Check_Screen("starbase_player", image);
    Simulate_Ms(50);
    // Interface units (640 by 480 about the middle, y up) to the picture's pixels.
    auto pixel_x = [&](float x) { return int((x + 320.0f) * float(image.Width) / 640.0f); };
    auto pixel_y = [&](float y) { return int((240.0f - y) * float(image.Height) / 480.0f); };
    auto blue_letters = [&](int left, int top, int width, int height) {
      int count = 0;
      for (int y = std::max(0, top); y < std::min(image.Height, top + height); ++y)
        for (int x = std::max(0, left); x < std::min(image.Width, left + width); ++x) {
          const uint8_t* p = image.At(x, y);
          if (p[2] > 150 && p[2] > p[0] + 60 && p[2] > p[1] + 60) ++count;
        }
      return count;
    };
    const Vector3 tag_at = other->NameText->Get_Transform().Get_Translation();
    const int tag_x = pixel_x(tag_at.x), tag_y = pixel_y(tag_at.y);
    EXPECT_GT(blue_letters(tag_x - 10, tag_y - 15, 110, 30), 20) << "the tag at " << tag_x << "," << tag_y;
    // The wall above the player's own head, on the picture's right, has no such blue (left of the chat's
    // speaker picture in the top right corner).
    EXPECT_EQ(blue_letters(pixel_x(0.0f), 0, pixel_x(200.0f) - pixel_x(0.0f), image.Height / 4), 0);
    // The other player's body between the tag and the floor is not the wall's grey or the plug's red.
    Vector3 body = Position_Of(other_figure);
    body.z += 3.0f;
    Vector3 screen;
    Project_To_Screen(*starbase->Peek_Room_Camera(), body, screen);
    // Its shirt there shows the green it was given (not the wall's grey or the plug's red), and the
    // player's own figure in front shows its yellow shirt and blue pants.
    const int bx = pixel_x(screen.x * 640.0f), by = pixel_y(screen.y * -480.0f);
    EXPECT_EQ(figurecolours::Shows_Colour(image, bx - 5, by - 5, bx + 6, by + 6, KESSA_CLOTHES.Shirt), "")
        << "the other player's shirt at " << bx << "," << by;
    const int mx = image.Width / 2, my = image.Height / 2;
    EXPECT_EQ(figurecolours::Shows_Colour(image, mx - 20, my - 20, mx + 20, my + 20, ILSA_CLOTHES.Shirt), "")
        << "the player's shirt";
  }

  // A speech mark over the speaking player for two seconds.
  client->Highlight_Speaker("kessa vorn", 3);
  EXPECT_STREQ(other->NameText->Get_Text(), "\".....\"");
  Simulate_Ms(2500);
  EXPECT_STREQ(other->NameText->Get_Text(), "Kessa Vorn");

  // A trade opens and closes: the starbase's trade window with it, and the status goes to 8 and back to 0.
  PlayerTradeInterface* trade = Trade_Window_Of(starbase);
  ASSERT_NE(trade, nullptr);
  sessionpeer::Add_To_Peer(*Sector, {Trade(OTHER_PLAYER, 0)});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(100);
  EXPECT_TRUE(trade->Is_Active());
  EXPECT_EQ(trade->Get_Partner(), OTHER_PLAYER);
  EXPECT_EQ(lounge->Get_Status(), StarbaseRoomInterface::STATUS_TRADING);
  sessionpeer::Add_To_Peer(*Sector, {Trade(OTHER_PLAYER, 1)});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(100);
  EXPECT_FALSE(trade->Is_Active());
  EXPECT_EQ(lounge->Get_Status(), StarbaseRoomInterface::STATUS_FREE);
  {
    const auto changes = Of<StarbaseAvatarChangePacketClass>(Sent_Since());
    std::vector<int32_t> statuses;
    for (const auto* change : changes) statuses.push_back(change->ActionFlag & ~1);
    EXPECT_EQ(statuses, (std::vector<int32_t>{StarbaseRoomInterface::STATUS_TRADING, StarbaseRoomInterface::STATUS_FREE}));
  }

  // Clicking the player opens the popup; its Trade asks the server for a trade with that player.
  EXPECT_TRUE(lounge->Handle_Command(StarbaseRoomInterface::COMMAND_PLAYER + OTHER_PLAYER));
  InterfaceClass* popup = lounge->Peek_Interaction_Popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->Is_Active());
  EXPECT_FALSE(lounge->Handle_Command(StarbaseRoomInterface::COMMAND_FORWARD_PRESS)) << "refused while the popup is open";
  popup->Handle_Command(3);
  Simulate_Ms(100);
  EXPECT_FALSE(popup->Is_Active());
  {
    const auto actions = Of<ActionPacketClass>(Sent_Since());
    bool asked = false;
    for (const auto* action : actions) asked = asked || (action->Action == 20 && action->Target == OTHER_PLAYER);
    EXPECT_TRUE(asked);
  }

  // The other player goes to the main deck: removed once the walk has ended.
  sessionpeer::Add_To_Peer(*Sector, {Avatar_Room_Update(OTHER_PLAYER, StarbaseViewClass::ROOM_MAIN_DECK, StarbaseViewClass::ROOM_LOUNGE)});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(200);
  EXPECT_EQ(lounge->Peek_Other_Avatar(OTHER_PLAYER), nullptr);
  EXPECT_EQ(lounge->Get_Pending_Removal_Count(), 0u);

  // Mouse look: the right button held with the pointer in the middle walks straight ahead under the
  // walking cursor; at a tenth of the width the avatar stops and turns left under the low-left cursor.
  // The posted press reaches the room's look key through the session's input (the room's background
  // lies under the pointer and must let it pass).
  const int width = 800, height = 600;
  plat::window::Post_Mouse_Move(width / 2, height / 2);
  plat::window::Post_Mouse_Button(2, true, width / 2, height / 2);
  Simulate_Ms(20);
  ASSERT_TRUE(Input_Is_Key_Down(2));
  Simulate_Ms(300);
  EXPECT_TRUE(lounge->Get_Move_State(StarbaseRoomInterface::MOVE_LOOK));
  EXPECT_EQ(client->Peek_Software_Mouse()->Get_Cursor(), StarbaseRoomInterface::CURSOR_LOOK_AHEAD);
  EXPECT_NE(own->Get_Move_Flags() & AvatarClass::MOVE_FORWARD, 0);
  EXPECT_EQ(own->Get_Move_Flags() & (AvatarClass::TURN_LEFT | AvatarClass::TURN_RIGHT), 0);
  plat::window::Post_Mouse_Move(width / 10, height / 2);
  Simulate_Ms(100);
  EXPECT_EQ(client->Peek_Software_Mouse()->Get_Cursor(), StarbaseRoomInterface::CURSOR_LOOK_LOW_LEFT);
  EXPECT_EQ(own->Get_Move_Flags() & AvatarClass::MOVE_FORWARD, 0);
  EXPECT_NE(own->Get_Move_Flags() & AvatarClass::TURN_LEFT, 0);
  plat::window::Post_Mouse_Button(2, false, width / 10, height / 2);
  Simulate_Ms(100);  // the button is up: mouse look ends
  EXPECT_FALSE(lounge->Get_Move_State(StarbaseRoomInterface::MOVE_LOOK));
  EXPECT_EQ(own->Get_Move_Flags(), 0);

  // "/starbase reset" puts the player back at the room's safe spot.
  client->Handle_Command("/starbase reset");
  EXPECT_NEAR(Position_Of(own).x, 0.0f, 0.01f);
  EXPECT_NEAR(Position_Of(own).y, 0.0f, 0.01f);

  // Out through the right door: near its exit bone the status becomes 4, the room change from the
  // lounge to the main deck goes out and the view moves on.
  Matrix3x4 near_exit = own->Get_Stored_Transform();
  near_exit.Set_Translation(Vector3(-20.0f, -11.0f, near_exit.Get_Translation().z));
  own->Set_Transform(near_exit);
  Simulate_Ms(200);
  EXPECT_EQ(starbase->Get_Current_Room(), StarbaseViewClass::ROOM_MAIN_DECK);
  {
    const std::vector<PacketClass*> sent = Sent_Since();
    const auto changes = Of<StarbaseAvatarChangePacketClass>(sent);
    const auto rooms = Of<StarbaseRoomChangePacketClass>(sent);
    // The lounge's last word on the avatar is that it is moving; the main deck then has its own.
    const StarbaseAvatarChangePacketClass* leaving = nullptr;
    for (const StarbaseAvatarChangePacketClass* change : changes)
      if (change->RoomType == StarbaseViewClass::ROOM_LOUNGE) leaving = change;
    ASSERT_NE(leaving, nullptr);
    EXPECT_EQ(leaving->ActionFlag & ~1, StarbaseRoomInterface::STATUS_MOVING);
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0]->NewRoom, StarbaseViewClass::ROOM_MAIN_DECK);
    EXPECT_EQ(rooms[0]->OldRoom, StarbaseViewClass::ROOM_LOUNGE);
  }
  // The door offset carried into the next room: 0.9 of the avatar's offset from the exit bone.
  EXPECT_NEAR(starbase->Get_Bone_Offset().y, 0.9f * 3.0f, 0.2f);
  EXPECT_EQ(starbase->Get_Bone_Offset().z, 0.0f);
  // The main deck takes the avatar in at its left door (the lounge's), the offset kept, and stays: the
  // avatar is not near enough to that door's exit to walk straight back.
  auto* deck = dynamic_cast<StarbaseRoomInterface*>(starbase->Peek_Room_Window());
  ASSERT_NE(deck, nullptr);
  EXPECT_TRUE(deck->Is_Active());
  Simulate_Ms(200);
  EXPECT_EQ(starbase->Get_Current_Room(), StarbaseViewClass::ROOM_MAIN_DECK);
  EXPECT_NEAR(Position_Of(own).x, 0.0f, 0.5f);
  EXPECT_NEAR(Position_Of(own).y, 21.0f + 0.9f * 3.0f, 0.5f);
  EXPECT_TRUE(own->Is_Self_Driven());
}

}  // namespace

namespace {

constexpr int32_t BARKEEPER = 901;

// The lounge message with a character (no vendor) standing at the lounge's first character place.
sessionpeer::ScriptMessage Lounge_Message_With_Character() {
  return sessionpeer::Send("lounge with a character", LoungeNPCPacketClass::TYPE, [](RawPacketClass& raw) {
    raw.Write_Long(STATION_ID);
    raw.Write_Long(3);
    for (int32_t room : {0, 1, 2})
      for (int32_t x : {room, 0, 0, 0, 0, 0, 0}) raw.Write_Long(x);
    raw.Write_Long(0);
    raw.Write_Long(1);
    for (int32_t key : {2, 0, BARKEEPER, -1}) raw.Write_Long(key);  // the lounge, slot 0, no vendor
    AvatarDescClass desc;
    desc.Set_First_Name("Orla", false);
    std::snprintf(desc.avatar_last_name, sizeof desc.avatar_last_name, "%s", "Venn");
    raw.Write_Sub_Object(desc);
  });
}

class StarbaseLoungeRun : public StarbaseRoomRun {
 protected:
  // The player in the starbase's lounge, where the barkeeper stands at the first character place.
  void Enter_Lounge_With_Character() {
    ASSERT_TRUE(Start_Session(false));
    ASSERT_TRUE(Enter_Game());
    sessionpeer::Script script = Starbase_Entry();
    script.push_back(Lounge_Message_With_Character());
    script.push_back(Figure(OPENING_PLAYER, "Ilsa", "Marr"));
    sessionpeer::Add_To_Peer(*Sector, script);
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    // The ship lands in the hangar and the camera glides back to the player before the player moves on.
    Simulate_Ms(2000);
    client = Space_Client();
    ASSERT_NE(client, nullptr);
    starbase = dynamic_cast<StarbaseViewClass*>(client->Peek_Starbase_View());
    ASSERT_NE(starbase, nullptr);
    starbase->Request_Room(StarbaseViewClass::ROOM_MAIN_DECK);
    Simulate_Ms(100);
    starbase->Request_Room(StarbaseViewClass::ROOM_LOUNGE);
    Simulate_Ms(200);
    lounge = dynamic_cast<StarbaseRoomInterface*>(starbase->Peek_Room_Window());
    ASSERT_NE(lounge, nullptr);
  }
  SpaceClientClass* client = nullptr;
  StarbaseViewClass* starbase = nullptr;
  StarbaseRoomInterface* lounge = nullptr;
};

// A character in the lounge keeps the player five units away, and the conversation opened by clicking
// the character carries the character's name.
TEST_F(StarbaseLoungeRun, ACharacterKeepsThePlayerAtFiveUnitsAndIsNamedInTheConversation) {
  ASSERT_NO_FATAL_FAILURE(Enter_Lounge_With_Character());
  const StarbaseAvatarRecord* barkeeper = lounge->Peek_Character(0);
  ASSERT_NE(barkeeper, nullptr);
  ASSERT_NE(barkeeper->Avatar, nullptr);
  auto* character = static_cast<AvatarClass*>(barkeeper->Avatar);
  AvatarClass* own = client->Find_Avatar(client->Get_Player_ID());
  ASSERT_NE(own, nullptr);

  // Two units from the character: the next frame puts the player five units away, along the line
  // between them (the player stands on the floor, the character at its place's height).
  const Vector3 at = Position_Of(character);
  Matrix3x4 close = own->Get_Stored_Transform();
  close.Set_Translation(Vector3(at.x, at.y - 2.0f, close.Get_Translation().z));
  own->Set_Transform(close);
  own->Set_Stored_Transform(close);
  Simulate_Ms(20);
  const Vector3 pushed = Position_Of(own);
  EXPECT_NEAR((pushed - Position_Of(character)).Length(), StarbaseRoomInterface::CHARACTER_DISTANCE, 0.01f)
      << pushed.z << " " << Position_Of(character).z;
  EXPECT_NEAR(pushed.x, at.x, 0.05f);
  EXPECT_LT(pushed.y, at.y);

  // Clicking the character: the player faces it, the camera glides to the conversation, and the
  // conversation window opens naming the character.
  EXPECT_TRUE(lounge->Handle_Command(StarbaseRoomInterface::COMMAND_CHARACTER + 0));
  EXPECT_EQ(lounge->Get_Selected_Character(), 0);
  EXPECT_EQ(lounge->Get_Status(), StarbaseRoomInterface::STATUS_CHARACTER);
  Simulate_Ms(1500);
  EXPECT_TRUE(starbase->Is_Facility_Open());
  auto* talk = dynamic_cast<TalkTreeInterface*>(starbase->Peek_Conversation());
  ASSERT_NE(talk, nullptr);
  EXPECT_TRUE(talk->Is_Active());
  ASSERT_NE(talk->Get_NPC_Name(), nullptr);
  EXPECT_STREQ(talk->Get_NPC_Name(), "Orla Venn");
  EXPECT_TRUE(lounge->Is_Input_Suspended());
}

// The conversation with the barkeeper: opening it asks the server to talk to the character (its talk
// id); the server's first step of the conversation shows the character's words and two answers in the
// starbase's talk window; a click on the second answer sends its value to the server, the player's
// figure says it, and the window's answers are cleared until the server's next step.
TEST_F(StarbaseLoungeRun, AnAnswerChosenInTheConversationReachesTheServer) {
  ASSERT_NO_FATAL_FAILURE(Enter_Lounge_With_Character());
  const int32_t id = client->Get_Player_ID();
  Sent_Since();
  EXPECT_TRUE(lounge->Handle_Command(StarbaseRoomInterface::COMMAND_CHARACTER + 0));
  Simulate_Ms(1500);
  ASSERT_TRUE(starbase->Is_Facility_Open());
  {
    const auto talks = Of<StarbaseRequestPacketClass>(Sent_Since());
    ASSERT_EQ(talks.size(), 1u);
    EXPECT_EQ(talks[0]->PlayerID, id);
    EXPECT_EQ(talks[0]->Action, 4) << "talk to a character";
    EXPECT_EQ(talks[0]->StarbaseID, BARKEEPER) << "the character's talk id";
  }
  auto* talk = dynamic_cast<TalkTreeInterface*>(starbase->Peek_Conversation());
  ASSERT_NE(talk, nullptr);

  sessionpeer::Add_To_Peer(*Sector, {sessionscripts::Talk_Tree("Welcome to the Dawn lounge, traveller.",
                                                               {{12, "What is on tap tonight?"}, {31, "Any work going?"}})});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(200);
  ASSERT_TRUE(talk->Is_Active());
  ASSERT_EQ(talk->Get_Responses().size(), 2u) << "the starbase's window takes the conversation";
  TalkTreeInterface* space_talk = As_Talk_Window(client->Peek_Talk_Window());
  ASSERT_NE(space_talk, nullptr);
  EXPECT_TRUE(space_talk->Get_Responses().empty()) << "the space talk window is left alone";

  // The second answer, clicked where the window shows it.
  GadgetClass* answer = talk->Peek_Gadget_Of(2);
  ASSERT_NE(answer, nullptr);
  const e2e::ScreenPoint at = e2e::Command_Point(talk, starbase->Get_Gadget_Manager(), 2);
  ASSERT_TRUE(at.Found) << at.Why;
  Click_Pixel(at.X, at.Y, 200);
  const auto selections = Of<SelectTalkTreePacketClass>(Sent_Since());
  ASSERT_EQ(selections.size(), 1u);
  EXPECT_EQ(selections[0]->PlayerID, id);
  EXPECT_EQ(selections[0]->Selection, 31);
  EXPECT_FALSE(answer->Is_Enabled()) << "the answers wait for the server's next step";
  AvatarClass* own = client->Find_Avatar(id);
  ASSERT_NE(own, nullptr);
  char said[64] = {};
  ASSERT_TRUE(own->Get_Speech_Stream().Append_Text_To(said, sizeof said));
  // The reply as the window keeps it: each answer followed by a blank.
  EXPECT_EQ(std::string(said), "Any work going? ") << "the player's figure says the answer";
}

}  // namespace

namespace {

// The player enters the starbase from space with the ship of the opening; the hangar is shown.
class StarbaseHangarRun : public StarbaseRoomRun {
 protected:
  StarbaseRoomInterface* Enter_Hangar(bool rescued) {
    if (!Start_Session(false) || !Enter_Game()) return nullptr;
      sessionpeer::OpeningOptions o;
    o.WithLogin = false;
    o.WithLogoff = false;
    // The player's own object is the ship that the hangar shows.
    o.ShipID = o.PlayerID;
    o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(10, 20, 30)));
    o.Objects.push_back(sessionpeer::Sample_Station(STATION_ID));
    sessionpeer::Script script = sessionpeer::Opening_Script(o);
    script.push_back(Figure(o.PlayerID, "Ilsa", "Marr", ILSA_CLOTHES));
    sessionpeer::Add_To_Peer(*Sector, script);
    if (!Sector->Run()) return nullptr;
    Simulate_Ms(200);
    if (Space_Client() == nullptr) return nullptr;
    Space_Client()->Set_Rescue_Arrival(rescued);
    sessionpeer::Add_To_Peer(*Sector, {Starbase_Set(STATION_ID, 0), Lounge_Message(STATION_ID)});
    if (!Sector->Run()) return nullptr;
    Simulate_Ms(30);
    Starbase = dynamic_cast<StarbaseViewClass*>(Space_Client()->Peek_Starbase_View());
    return Starbase != nullptr ? dynamic_cast<StarbaseRoomInterface*>(Starbase->Peek_Room_Window()) : nullptr;
  }
  // The ship's place in the hangar while the ship stands or moves there.
  static float Ship_Height(StarbaseRoomInterface* hangar) {
    return hangar->Peek_Ship_Model()->Get_Transform().Get_Translation().z;
  }
  StarbaseViewClass* Starbase = nullptr;
};

// Arriving from space: the ship lands in the hangar, the player appears at a spawn point and the server
// hears of the arrival; clicking the ship leaves: the ship rises and the client asks the server to let
// the player out.
TEST_F(StarbaseHangarRun, TheShipLandsThePlayerStepsOutAndClickingTheShipLeaves) {
  StarbaseRoomInterface* hangar = Enter_Hangar(false);
  ASSERT_NE(hangar, nullptr);
  SpaceClientClass* client = Space_Client();
  ASSERT_EQ(Starbase->Get_Current_Room(), StarbaseViewClass::ROOM_HANGAR);
  ASSERT_NE(hangar->Peek_Room_Model(), nullptr);
  EXPECT_STREQ(hangar->Peek_Room_Model()->Get_Name(), "tsd01a");
  ASSERT_NE(hangar->Peek_Ship_Model(), nullptr);
  ASSERT_NE(hangar->Peek_Ship_Gadget(), nullptr);
  // The landing: the ship comes down onto its place in the hangar's scene while the player waits.
  Simulate_Ms(60);
  EXPECT_TRUE(hangar->Is_Arrival_Playing());
  EXPECT_EQ(hangar->Peek_Ship_Model()->Peek_Scene(), static_cast<SceneClass*>(Starbase->Get_Room_Scene()));
  const float landing = Ship_Height(hangar);
  EXPECT_GT(landing, 5.0f) << "above its place while landing";
  AvatarClass* own = client->Find_Avatar(client->Get_Player_ID());
  ASSERT_NE(own, nullptr);
  EXPECT_FALSE(hangar->Has_Control());
  // Landed, the player steps out and the camera glides back to the player.
  Simulate_Ms(3000);
  EXPECT_FALSE(hangar->Is_Arrival_Playing());
  EXPECT_NEAR(Ship_Height(hangar), 4.5f, 0.05f);
  EXPECT_TRUE(hangar->Has_Control());
  // The player stands at one of the five spawn points, and the server heard: from nowhere into the
  // hangar, then the position with status 64 (just placed).
  const Vector3 spawned = Position_Of(own);
  EXPECT_NEAR(spawned.y, 0.0f, 0.01f);
  EXPECT_NEAR(std::fmod(spawned.x + 20.0f, 4.0f), 0.0f, 0.01f);
  EXPECT_GE(spawned.x, -20.01f);
  EXPECT_LE(spawned.x, -3.99f);
  {
    const std::vector<PacketClass*> sent = Sent_Since();
    const auto rooms = Of<StarbaseRoomChangePacketClass>(sent);
    const auto changes = Of<StarbaseAvatarChangePacketClass>(sent);
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0]->NewRoom, StarbaseViewClass::ROOM_HANGAR);
    EXPECT_EQ(rooms[0]->OldRoom, -1);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.front()->ActionFlag & ~1, StarbaseRoomInterface::STATUS_PLACED);
    EXPECT_EQ(changes.front()->RoomType, StarbaseViewClass::ROOM_HANGAR);
  }

  // The pointer on the ship: "Exit Starbase" under the exit cursor; the click leaves.
  const int width = 800, height = 600;
  const Vector3 ship = hangar->Peek_Ship_Model()->Get_Transform().Get_Translation();
  Vector3 screen;
  Project_To_Screen(*Starbase->Peek_Room_Camera(), ship, screen);
  const int x = int((screen.x + 0.5f) * float(width)), y = int((screen.y + 0.5f) * float(height));
  {
    const png::Image image = Settled_Shot("starbase_hangar", "starbase_hangar");
    ASSERT_GT(image.Width, 0);
    Check_Screen("starbase_hangar", image);
    Simulate_Ms(50);
    // The ship's hull, lit by the hangar's lights, shows at least as bright as the hangar's blue-grey
    // floor below it (the median of a patch of each), and the player's figure stands in the middle, seen
    // from behind: the shirt and the pants in the colours the figure was given, lit by the hangar
    // (darker than the swatches, of their hues).
    auto at = [&](int px, int py) { return image.At(px * image.Width / width, py * image.Height / height); };
    auto median_luminance = [&](int cx, int cy) {
      std::vector<int> values;
      for (int dy = -10; dy <= 10; ++dy)
        for (int dx = -10; dx <= 10; ++dx) {
          const uint8_t* p = at(std::clamp(cx + dx, 0, width - 1), std::clamp(cy + dy, 0, height - 1));
          values.push_back((2126 * p[0] + 7152 * p[1] + 722 * p[2]) / 10000);
        }
      std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
      return values[values.size() / 2];
    };
    EXPECT_GE(median_luminance(x, y), median_luminance(x, y + 150)) << "the hull at " << x << "," << y << " lit as the floor";
    const uint8_t* floor = at(x, y + 150);
    EXPECT_GT(int(floor[2]), int(floor[0]) + 8) << "the floor";
    const auto px = [&](int v) { return v * image.Width / width; };
    const auto py = [&](int v) { return v * image.Height / height; };
    EXPECT_EQ(figurecolours::Shows_Colour(image, px(385), py(280), px(415), py(320), ILSA_CLOTHES.Shirt), "") << "the shirt";
    EXPECT_EQ(figurecolours::Shows_Colour(image, px(375), py(365), px(425), py(400), ILSA_CLOTHES.Pants), "") << "the pants";
  }
  ASSERT_GT(x, 0);
  ASSERT_LT(x, width);
  ASSERT_GT(y, 0);
  ASSERT_LT(y, height);
  plat::window::Post_Mouse_Move(x, y);
  Simulate_Ms(60);
  EXPECT_TRUE(hangar->Peek_Ship_Gadget()->Is_Enabled()) << "the ship at " << x << "," << y;
  EXPECT_EQ(client->Peek_Software_Mouse()->Get_Cursor(), StarbaseRoomInterface::CURSOR_EXIT);
  EXPECT_TRUE(Starbase->Is_Mouse_Text_Shown());
  plat::window::Post_Mouse_Button(1, true, x, y);
  Simulate_Ms(20);
  plat::window::Post_Mouse_Button(1, false, x, y);
  Simulate_Ms(20);
  EXPECT_TRUE(hangar->Is_Leaving());
  EXPECT_TRUE(hangar->Is_Room_Change_Pending());
  EXPECT_FALSE(hangar->Has_Control());
  {
    const std::vector<PacketClass*> sent = Sent_Since();
    const auto rooms = Of<StarbaseRoomChangePacketClass>(sent);
    const auto changes = Of<StarbaseAvatarChangePacketClass>(sent);
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0]->NewRoom, -1);
    EXPECT_EQ(rooms[0]->OldRoom, StarbaseViewClass::ROOM_HANGAR);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back()->ActionFlag & ~1, StarbaseRoomInterface::STATUS_MOVING);
  }
  // The ship rises; once the hangar's animation has ended the client asks the server to leave.
  Simulate_Ms(300);
  EXPECT_GT(Ship_Height(hangar), 6.0f);
  Simulate_Ms(1500);
  {
    const auto requests = Of<StarbaseRequestPacketClass>(Sent_Since());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]->Action, 1) << "leave";
    EXPECT_EQ(requests[0]->StarbaseID, STATION_ID);
  }
  EXPECT_EQ(Starbase->Get_Current_Room(), StarbaseViewClass::ROOM_NONE);
}

// A rescued player arrives by teleport: the hangar plays its teleport animation and the ship appears in
// the teleport effect, carried by a stand-in object at the ship's place.
TEST_F(StarbaseHangarRun, ARescuedPlayerArrivesByTeleport) {
  StarbaseRoomInterface* hangar = Enter_Hangar(true);
  ASSERT_NE(hangar, nullptr);
  SpaceClientClass* client = Space_Client();
  Simulate_Ms(60);
  ASSERT_TRUE(hangar->Is_Arrival_Playing());
  EXPECT_FALSE(client->Get_Rescue_Arrival()) << "the flag is taken";
  const UIAnimEntry* playing = hangar->Peek_Mesh()->Get_Blend().Peek(0);
  ASSERT_NE(playing, nullptr);
  ASSERT_NE(playing->Anim, nullptr);
  EXPECT_STREQ(playing->Anim->Get_Name(), "tsd01a.tsd01a-tele");
  const ClientObjectClass* ship = hangar->Peek_Teleport_Ship();
  ASSERT_NE(ship, nullptr);
  EXPECT_EQ(client->Find_Object(ship->Get_Game_ID()), ship);
  EXPECT_LT(ship->Get_Game_ID(), 0) << "a local object";
  EXPECT_EQ(ship->Peek_Render_Obj(), hangar->Peek_Ship_Model());
  EffectObjectClass* effect = client->Find_Effect(ship->Get_Game_ID() - 1);
  ASSERT_NE(effect, nullptr);
  // After the teleport the player steps out as after a landing.
  Simulate_Ms(3000);
  EXPECT_FALSE(hangar->Is_Arrival_Playing());
  EXPECT_TRUE(hangar->Has_Control());
}

}  // namespace
