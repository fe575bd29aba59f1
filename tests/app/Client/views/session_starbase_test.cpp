// The starbase view on a game session of the program's areas: entering a starbase makes and shows
// the view, the lounge message builds the rooms, the first think opens the hangar, and leaving switches
// back and deletes the view.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/client_hooks.h"
#include "app/Client/hud/ui_starbase.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/starbase_info.h"
#include "app/Client/views/sbaseview.h"
#include "app/Client/views/sbaseview_hooks.h"
#include "app/Packets/pkfindmember.h"
#include "engine/core/assetmgr.h"
#include "tests/app/Client/session/session_test_connection.h"
#include "tests/app/Packets/packet_bytes.h"

namespace {

void Put_Le32(std::vector<uint8_t>& to, int32_t value) {
  for (int i = 0; i < 4; ++i) to.push_back(uint8_t(uint32_t(value) >> (8 * i)));
}

// The lounge message of a starbase with the hangar, the main deck and the lounge (room values 0, 1, 2).
std::unique_ptr<LoungeNPCPacketClass> Three_Room_Lounge() {
  std::vector<uint8_t> payload;
  Put_Le32(payload, 31);
  Put_Le32(payload, 3);
  for (int32_t room : {0, 1, 2})
    for (int32_t x : {room, 0, 0, 0, 0, 0, 0}) Put_Le32(payload, x);
  Put_Le32(payload, 0);
  Put_Le32(payload, 0);
  return Read_Back<LoungeNPCPacketClass>(Message_Bytes(LoungeNPCPacketClass::TYPE, payload));
}

class StarbaseSessionClient : public SpaceClientClass {
 public:
  StarbaseSessionClient() : SpaceClientClass(nullptr, Program_Session_Areas()) {}
};

class SessionStarbase : public ::testing::Test {
 protected:
  void SetUp() override {
    PreviousRooms = Get_Starbase_Room_Hooks();
    Install_Starbase_Room_Hooks();
    Client = std::make_unique<StarbaseSessionClient>();
    Client->Install_Connection(std::make_unique<sessiontest::DescribingConnection>(&Sent));
    Client->Set_Player_ID(77);
  }
  void TearDown() override {
    Client.reset();
    Set_Starbase_Room_Hooks(PreviousRooms);
  }
  int32_t Shown_Room() { return Client->Peek_Starbase_View()->Shown_Room(); }
  QF3DAssetManager Assets;
  StarbaseRoomHooks PreviousRooms;
  std::unique_ptr<StarbaseSessionClient> Client;
  std::vector<std::string> Sent;
};

TEST_F(SessionStarbase, EntryLoungeMessageAndExitSwitchTheView) {
  Client->Enter_Starbase(false, 31);
  SessionStarbaseView* view = Client->Peek_Starbase_View();
  ASSERT_NE(view, nullptr);
  auto* starbase = dynamic_cast<StarbaseViewClass*>(view);
  ASSERT_NE(starbase, nullptr);
  EXPECT_TRUE(Client->In_Starbase_View());
  EXPECT_EQ(view->Peek_Camera(), starbase->Peek_Room_Camera());
  EXPECT_EQ(Shown_Room(), -1) << "no room window yet";

  // Before the lounge message the view has no rooms to open.
  view->Think();
  EXPECT_EQ(starbase->Get_Current_Room(), StarbaseViewClass::ROOM_NONE);

  auto lounge = Three_Room_Lounge();
  ASSERT_NE(lounge, nullptr);
  Client->On_Lounge_NPC(*lounge);
  ASSERT_NE(starbase->Peek_Room_Info(), nullptr);
  EXPECT_EQ(starbase->Peek_Room_Info()->Rooms.size(), 3u);
  ASSERT_NE(starbase->Find_Room_Record(StarbaseViewClass::ROOM_LOUNGE), nullptr);
  EXPECT_EQ(starbase->Find_Room_Record(StarbaseViewClass::ROOM_BAZAAR), nullptr);

  view->Think();
  EXPECT_EQ(starbase->Get_Current_Room(), StarbaseViewClass::ROOM_HANGAR);
  EXPECT_EQ(Shown_Room(), StarbaseViewClass::ROOM_HANGAR);
  auto* hangar = dynamic_cast<StarbaseRoomInterface*>(starbase->Peek_Room_Window());
  ASSERT_NE(hangar, nullptr);
  EXPECT_EQ(hangar->Get_Room_Type(), StarbaseViewClass::ROOM_HANGAR);

  starbase->Request_Room(StarbaseViewClass::ROOM_LOUNGE);
  view->Think();
  EXPECT_EQ(Shown_Room(), StarbaseViewClass::ROOM_LOUNGE);
  EXPECT_FALSE(hangar->Is_Active());

  Client->Leave_Starbase(false, 31, SpaceClientClass::CLIENT_TYPE_SPACE);
  EXPECT_EQ(Client->Peek_Starbase_View(), nullptr);
  EXPECT_FALSE(Client->In_Starbase_View());
}

// The group invitation's answer goes to the server from the starbase view's think: "yes" is action
// 12, "no" action 13, each naming the player twice; the dialog closes, and nothing goes without an
// answer.
TEST_F(SessionStarbase, AGroupInvitationIsAnsweredFromTheStarbase) {
  // The view finds its client through the game task, which this session has not: the client is given.
  static SpaceClientClass* given = nullptr;
  given = Client.get();
  const ClientViewHooks previous = Get_Client_View_Hooks();
  ClientViewHooks hooks = previous;
  hooks.Get_Client = [](void*) -> void* { return given; };
  Set_Client_View_Hooks(hooks);
  Client->Enter_Starbase(false, 31);
  Set_Client_View_Hooks(previous);
  auto* starbase = dynamic_cast<StarbaseViewClass*>(Client->Peek_Starbase_View());
  ASSERT_NE(starbase, nullptr);
  ASSERT_EQ(starbase->Peek_Space_Client(), Client.get());
  auto* box = dynamic_cast<DialogBoxClass*>(starbase->Get_Dialog_Box());
  ASSERT_NE(box, nullptr);
  struct Case {
    uint32_t Answer;
    const char* Sent;
  };
  for (const Case& c : {Case{1, "Action {GameID=77 Action=12 Target 77 OptionalVar 0}"},
                        Case{2, "Action {GameID=77 Action=13 Target 77 OptionalVar 0}"}}) {
    Sent.clear();
    box->Show("GROUP_INVITE", false, "Join the group?", 200, false, false);
    starbase->Think();
    EXPECT_TRUE(Sent.empty()) << Sent.front();
    box->Handle_Command(c.Answer);
    starbase->Think();
    ASSERT_EQ(Sent.size(), 1u) << c.Answer;
    EXPECT_EQ(Sent[0], c.Sent);
    EXPECT_FALSE(box->Is_Active());
    starbase->Think();  // taken once
    EXPECT_EQ(Sent.size(), 1u);
  }
  Client->Leave_Starbase(false, 31, SpaceClientClass::CLIENT_TYPE_SPACE);
}

}  // namespace
