// The space client's services: the main view kept in step with the object table, starbase orders and
// requests, the steering dead zone, talking to a target, cockpit modes, the backdrop, group and trigger
// queries on the player record, and the reports of a session without its views.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/figures/charview.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/Common/connect.h"
#include "app/packet_base/pk.h"
#include "app/shared/avatar_desc.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/linear_buffer.h"
#include "app/shared/motion/postate.h"
#include "engine/core/camera.h"
#include "session_test_connection.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_area_doubles.h"

namespace {

// One log shared by the doubles below, in call order, so a test can check sequence across view,
// sound, chat and bridge. It outlives each fixture: SetUp empties it, and destructors that run in
// TearDown still write to it.
std::vector<std::string>& Service_Calls() {
  static std::vector<std::string> calls;
  return calls;
}

// What the view double answers as the current target. SetUp resets it so that no test starts with
// an object of the previous one.
ClientObjectClass* Target = nullptr;

// The main view as far as the services reach it.
class ServicesMainView : public sessiontest::NullMainView {
 public:
  void Add_Object(ClientObjectClass* o) override { Service_Calls().push_back("view add " + std::to_string(o->Get_Game_ID())); }
  void Remove_Object(ClientObjectClass* o) override {
    Service_Calls().push_back("view remove " + std::to_string(o->Get_Game_ID()));
  }
  ClientObjectClass* Get_Target() override { return Target; }
  void Show_Cockpit_Windows(bool show) override {
    Service_Calls().push_back(std::string("cockpit windows ") + (show ? "shown" : "hidden"));
  }
  void Bridge_Layout() override { Service_Calls().push_back("bridge layout"); }
  void Set_Backdrop(int32_t asset) override { Service_Calls().push_back("backdrop " + std::to_string(asset)); }
};

// A starbase view the session deletes itself.
class ServicesStarbaseView : public sessiontest::NullStarbaseView {
 public:
  // Logging from the destructor is how a test sees when the session lets go of the view.
  ~ServicesStarbaseView() override { Service_Calls().push_back("delete view"); }
  void Refresh() override { Service_Calls().push_back("starbase refresh"); }
};

class ServicesViews : public sessiontest::NullViewArea {
 public:
  // The new view passes to the caller as a raw pointer; the id is logged so a test can tell which
  // starbase it was built for.
  SessionStarbaseView* Create_Starbase_View(ClientTask*, int32_t id) override {
    Service_Calls().push_back("starbase view " + std::to_string(id));
    return new ServicesStarbaseView;
  }
};

// A sector sound the session deletes itself.
class ServicesSectorSound : public sessiontest::NullSectorSound {
 public:
  ~ServicesSectorSound() override { Service_Calls().push_back("sound deleted"); }
};

class ServicesSound : public sessiontest::NullSoundArea {
 public:
  SessionSectorSound* Create_Sector_Sound(int32_t id) override {
    Service_Calls().push_back("sound " + std::to_string(id));
    return new ServicesSectorSound;
  }
};

class ServicesChatPanel : public sessiontest::NullChatPanel {
 public:
  // The flag is logged as 1 or 0 because the session passes on the opposite of what it was given;
  // the talk test depends on seeing that.
  void Talk(bool with_target) override { Service_Calls().push_back(std::string("talk ") + (with_target ? "1" : "0")); }
  void Add_Chat_Line(const char* text, const Vector3&) override { Service_Calls().push_back(std::string("chat ") + text); }
};

class ServicesBridge : public sessiontest::NullBridge {
 public:
  void Set_Description(const AvatarDescClass* description) override {
    Service_Calls().push_back(std::string("bridge ") + (description != nullptr ? "description" : "none"));
  }
};

// Makes base members public so the fixture can plug in its doubles and tests can read or replace
// the session's state.
class ServicesTestClient : public SpaceClientClass {
 public:
  explicit ServicesTestClient(const SessionAreas& areas) : SpaceClientClass(nullptr, areas) {}
  using SpaceClientClass::ChatPanel;
  using SpaceClientClass::Bridge;
  using SpaceClientClass::ChatWindow;
  using SpaceClientClass::MainView;
  using SpaceClientClass::PlayerData;
  using SpaceClientClass::SectorSound;
};

class SessionServices : public ::testing::Test {
 protected:
  // The connection goes in before the player ids, since taking the id already sends something. The
  // ids differ on purpose: an expected packet then shows which one it carries, 78 in starbase
  // requests, 77 in actions and UI triggers.
  void SetUp() override {
    Service_Calls().clear();
    Target = nullptr;
    Client = std::make_unique<ServicesTestClient>(
        sessiontest::SessionAreasOf(&Views, nullptr, nullptr, nullptr, &Sound));
    // The connection writes each packet as text into Sent, so it holds a pointer to a fixture
    // member.
    Client->Install_Connection(std::make_unique<sessiontest::DescribingConnection>(&Sent));
    Client->Set_Player_ID(77);
    Client->Set_Request_Player_ID(78);
    Sent.clear();  // what taking the player id sent
    Client->MainView = &Main;
    Client->ChatPanel = &Panel;
    // Both chat pointers lead to the same double, so the log can't tell which of them the session
    // used.
    Client->ChatWindow = &Panel;
  }
  // The doubles are fixture members, not heap objects, so they are detached before the client
  // goes. The client is reset here because Sent is declared after it and would otherwise be
  // destroyed first, while the connection still points to it.
  void TearDown() override {
    Client->MainView = nullptr;
    Client->ChatPanel = nullptr;
    Client->ChatWindow = nullptr;
    Client->Bridge = nullptr;
    // The session deletes its sector sound only when it shuts down.
    delete Client->SectorSound;
    // Cleared after the delete so the client is not left with a dangling pointer when it is
    // destroyed.
    Client->SectorSound = nullptr;
    Client.reset();
  }
  // Hands the object to the client's table and returns it for further setup. The main view is
  // already plugged in, so each call also logs a "view add" line; tests that compare the whole log
  // clear it afterwards.
  ClientObjectClass* Add(int kind, int32_t id) {
    auto* object = new ClientObjectClass(Client->Get_Object_Session(), kind, id);
    Client->Add_Object(object);
    return object;
  }

  ServicesViews Views;
  ServicesSound Sound;
  ServicesMainView Main;
  ServicesChatPanel Panel;
  ServicesBridge Bridge;
  std::unique_ptr<ServicesTestClient> Client;
  std::vector<std::string> Sent;
};

TEST_F(SessionServices, TheMainViewFollowsTheObjectTable) {
  Add(0, 5);
  EXPECT_EQ(Client->Find_Object(5) != nullptr, true);
  ClientObjectClass* removed = Client->Remove_Object(5);
  ASSERT_NE(removed, nullptr);
  // A removed object belongs to the caller again. The second removal finds nothing, returns null
  // and must not reach the view, hence only two log entries.
  delete removed;
  EXPECT_EQ(Client->Remove_Object(5), nullptr);
  EXPECT_EQ(Service_Calls(), (std::vector<std::string>{"view add 5", "view remove 5"}));
}

TEST_F(SessionServices, StarbaseOrdersEnterOnceAndLeaveOnlyTheirOwnStarbase) {
  // With false as first argument the call is an order carried out at once; with true it only asks
  // the server by packet.
  Client->Enter_Starbase(false, 31);
  Client->Enter_Starbase(false, 32);  // a second order changes nothing
  EXPECT_EQ(Client->Get_Starbase_ID(), 31);
  ASSERT_NE(Client->Peek_Starbase_View(), nullptr);
  EXPECT_EQ(Client->Get_Client_Type(), SpaceClientClass::CLIENT_TYPE_STARBASE);
  EXPECT_TRUE(Client->In_Starbase_View());

  // An order to leave must name the current starbase: 99 is not 31, so view and id stay.
  Client->Leave_Starbase(false, 99, SpaceClientClass::CLIENT_TYPE_SPACE);  // another starbase
  EXPECT_NE(Client->Peek_Starbase_View(), nullptr);
  EXPECT_EQ(Client->Get_Starbase_ID(), 31);

  // Requests inside: leaving asks for the current starbase; entering asks nothing.
  Client->Enter_Starbase(true, 40);
  Client->Leave_Starbase(true, 0, 0);
  // The single packet proves both halves: entering 40 from inside sent nothing, and leaving
  // replaced the passed 0 with 31.
  EXPECT_EQ(Sent, std::vector<std::string>{"Starbase_Request {PlayerID=78 StarbaseID=31 Action=1}"});

  Client->Leave_Starbase(false, 31, SpaceClientClass::CLIENT_TYPE_SPACE);
  EXPECT_EQ(Client->Peek_Starbase_View(), nullptr);
  EXPECT_EQ(Client->Get_Starbase_ID(), 0);
  EXPECT_FALSE(Client->In_Starbase_View());
  // Other calls, such as a refresh, are filtered out. "sound deleted" would pass the "sound "
  // prefix, so this also shows that the sector sound survives leaving the starbase.
  const std::vector<std::string> expected = {"sound 31", "starbase view 31", "delete view"};
  std::vector<std::string> seen;
  for (const std::string& c : Service_Calls())
    if (c.rfind("sound ", 0) == 0 || c.rfind("starbase view", 0) == 0 || c == "delete view") seen.push_back(c);
  EXPECT_EQ(seen, expected);

  // Outside, an entry request goes out.
  Sent.clear();
  // The same call that was silent inside now sends, with the id asked for and Action=0 instead of
  // 1.
  Client->Enter_Starbase(true, 40);
  EXPECT_EQ(Sent, std::vector<std::string>{"Starbase_Request {PlayerID=78 StarbaseID=40 Action=0}"});
}

TEST_F(SessionServices, TurningBelowTheDeadZoneStopsAndAtItSteers) {
  // Id 77 matches the player id set in SetUp, which makes this the object that steering acts on.
  ClientObjectClass* player = Add(1, 77);
  player->Set_Positional_State(std::make_unique<PlayerPositionalStateClass>(0u, AdvancedMotionUpdate{}));
  auto& state = static_cast<PlayerPositionalStateClass&>(player->Get_Positional_State());
  // The ship has no turn rate value, so a turn applies nothing while a stop always counts one input.
  Client->Turn(0.0001f);
  // 0.0001 is the first value that steers; a count still at 0 shows it was not taken as a stop.
  EXPECT_EQ(state.MovementCount, 0u);
  Client->Turn(0.00009f);
  EXPECT_EQ(state.MovementCount, 1u);
  // The size of the value decides, not its sign, so a small negative turn stops as well.
  Client->Turn(-0.00009f);
  EXPECT_EQ(state.MovementCount, 2u);
  Client->Tilt(0.0f);
  EXPECT_EQ(state.MovementCount, 3u);
  Client->Stop_Turn_And_Tilt();
  // Stopping both axes counts one input for each: 3 + 2 = 5.
  EXPECT_EQ(state.MovementCount, 5u);
  EXPECT_TRUE(state.InputsPending);

  // Another kind of state is not steered.
  player->Set_Positional_State(nullptr);
  // Passing means returning quietly without a player state. The reference taken above belongs to
  // the replaced state and must not be read from here on.
  Client->Turn(0.0f);
  Client->Stop_Turn_And_Tilt();
}

TEST_F(SessionServices, TalkingToATargetAsksTheServerOrTheChatWindow) {
  ClientObjectClass* npc = Add(0, 12);
  ClientObjectClass* pilot = Add(1, 13);
  Service_Calls().clear();
  Target = npc;
  Client->Talk_To_Target(false);
  // A target of kind 0 goes to the server as an action, sent in the name of player 77.
  EXPECT_EQ(Sent, std::vector<std::string>{"Action {GameID=77 Action=2 Target 12 OptionalVar 0}"});
  Target = pilot;
  Client->Talk_To_Target(false);
  Client->Talk_To_Target(true);
  // A target of kind 1 goes to the chat double, with the flag turned round: false arrives as 1,
  // true as 0. Sent keeps its one earlier packet.
  EXPECT_EQ(Service_Calls(), (std::vector<std::string>{"talk 1", "talk 0"}));
  EXPECT_EQ(Sent.size(), 1u);

  Target = nullptr;
  // The capture has to exist before the call whose report it should catch.
  ReportCapture reports;
  Client->Talk_To_Target(false);
  EXPECT_TRUE(reports.Has("!target"));
}

TEST_F(SessionServices, CockpitModesFollowTheBridgeFlag) {
  Client->BridgeMode = false;
  Client->Enter_Resource_Mode();
  EXPECT_EQ(Client->Get_Cockpit_Mode(), 1);
  Client->Enter_Cockpit_Mode();
  EXPECT_EQ(Client->Get_Cockpit_Mode(), 0);
  Client->BridgeMode = true;
  Client->Enter_Resource_Mode();
  Client->Set_Backdrop_Asset(311);
  EXPECT_EQ(Client->Get_Backdrop_Asset(), 311);
  // The third entry is the point: with the bridge flag set, entering resource mode lays out the
  // bridge instead of hiding the cockpit windows.
  EXPECT_EQ(Service_Calls(), (std::vector<std::string>{"cockpit windows hidden", "cockpit windows shown", "bridge layout",
                                               "backdrop 311"}));
}

TEST_F(SessionServices, GroupAndTriggerQueriesReadThePlayerRecord) {
  // Without a player record the queries answer false and a trigger is dropped rather than sent.
  EXPECT_FALSE(Client->Is_Grouped());
  EXPECT_FALSE(Client->Group_Info_Is_Set());
  Client->Send_UI_Trigger(4);
  EXPECT_TRUE(Sent.empty());

  Client->PlayerData = std::make_unique<PlayerRecordClass>();
  PlayerRecordClass& record = *Client->PlayerData;
  record.Attach_As_Root();
  EXPECT_FALSE(Client->Is_Grouped());
  // Values as the server's updates bring them.
  auto arrive = [](DeltaClass* node, std::vector<uint8_t> bytes) {
    LinearBuffer buffer(bytes.data(), static_cast<int>(bytes.size()), 16, true);
    // A failed ASSERT leaves only this lambda, not the test, so later expectations would still
    // run.
    ASSERT_TRUE(node->Read_All(buffer, nullptr));
  };
  arrive(record.GroupInfo->IsGroupLeader, {1});
  EXPECT_TRUE(Client->Group_Info_Is_Set());
  // A leader flag alone makes the group info count as set, but nobody is grouped until a member
  // has a name.
  EXPECT_FALSE(Client->Is_Grouped());
  // The first byte is the length of the name, 4 for "Wing". Using element 3 shows that a name
  // beyond the first slot is enough.
  arrive(record.GroupInfo->Members->Get_Element(3)->Name, {4, 'W', 'i', 'n', 'g'});
  arrive(record.ClientSendUITriggers, {1, 0, 0, 0});
  EXPECT_TRUE(Client->Group_Info_Is_Set());
  EXPECT_TRUE(Client->Is_Grouped());
  Client->Send_UI_Trigger(4);
  EXPECT_EQ(Sent, std::vector<std::string>{"UITrigger {ID=77 Action=4 }"});
}

TEST_F(SessionServices, ManufactureObjectMarksAndDebugMode) {
  EXPECT_EQ(Client->Get_Manufacture_Object(), nullptr);
  ClientObjectClass* lab = Add(39, 60);
  Client->Set_Manufacture_Lab_ID(60);
  EXPECT_EQ(Client->Get_Manufacture_Object(), lab);
  Client->Set_Manufacture_Lab_ID(61);
  // The lab is looked up by id in the object table, so an id without an object gives null.
  EXPECT_EQ(Client->Get_Manufacture_Object(), nullptr);

  EXPECT_FALSE(Client->Any_Object_Marked());
  PlayerObjectRelationship attacking;
  attacking.IsAttacking = true;
  lab->Set_Relationship(attacking);
  EXPECT_TRUE(Client->Any_Object_Marked());

  // Drops the "view add 60" entry so that only the chat lines remain.
  Service_Calls().clear();
  Client->Set_Debug_Mode(true);
  Client->Set_Debug_Mode(false);
  EXPECT_EQ(Service_Calls(), (std::vector<std::string>{"chat Debug mode turned ON.", "chat Debug mode turned OFF."}));
}

TEST_F(SessionServices, CharacterModelsAreKeptByPlayerIdAndTheOwnOneGoesToTheBridge) {
  Client->Bridge = &Bridge;
  AvatarDescClass first;
  AvatarDescClass second;
  second.gender = 1;
  Client->Set_Avatar_Description(105, first);  // 105 and 5 share a bucket of 100
  Client->Set_Avatar_Description(5, second);
  ASSERT_NE(Client->Get_Avatar_Description(105), nullptr);
  ASSERT_NE(Client->Get_Avatar_Description(5), nullptr);
  EXPECT_EQ(Client->Get_Avatar_Description(5)->gender, 1);
  // Both entries keep their own gender, so sharing a bucket does not mix them up.
  EXPECT_EQ(Client->Get_Avatar_Description(105)->gender, 0);
  Client->Set_Avatar_Description(5, first);  // replaced
  EXPECT_EQ(Client->Get_Avatar_Description(5)->gender, 0);
  EXPECT_TRUE(Service_Calls().empty()) << "only the player's own model goes to the bridge";
  Client->Set_Avatar_Description(77, second);
  EXPECT_EQ(Service_Calls(), std::vector<std::string>{"bridge description"});

  Client->Remove_Avatar(5);
  // Removing an absent avatar must do no harm; the neighbour 105 in the same bucket has to survive
  // as well.
  Client->Remove_Avatar(5);
  EXPECT_EQ(Client->Get_Avatar_Description(5), nullptr);
  EXPECT_EQ(Client->Find_Avatar(5), nullptr);
  EXPECT_EQ(Client->Find_Talking_Avatar(6), nullptr);
  EXPECT_NE(Client->Get_Avatar_Description(105), nullptr);
  Client->Bridge = nullptr;
}

TEST_F(SessionServices, TheListenerCameraIsCountedAndTheSectorSoundRebuilt) {
  CameraClass* first = new CameraClass();
  CameraClass* second = new CameraClass();
  Client->Set_Listener_Camera(first);
  // One reference is the test's own from creation, the other the client's. Replacing or clearing
  // the camera must give back exactly the client's one.
  EXPECT_EQ(first->Num_Refs(), 2);
  Client->Set_Listener_Camera(second);
  EXPECT_EQ(first->Num_Refs(), 1);
  EXPECT_EQ(second->Num_Refs(), 2);
  Client->Set_Listener_Camera(nullptr);
  EXPECT_EQ(second->Num_Refs(), 1);
  EXPECT_EQ(Client->Peek_Listener_Camera(), nullptr);
  // Gives up the test's own references, the last ones left.
  first->Release_Ref();
  second->Release_Ref();

  Client->Set_Sector_Number(12);
  Client->Set_Sector_Number(13);
  // The old sound is deleted before the new one is created, so two sector sounds never exist
  // together.
  EXPECT_EQ(Service_Calls(), (std::vector<std::string>{"sound 12", "sound deleted", "sound 13"}));
  Client->Refresh_Starbase();  // outside a starbase: nothing
  EXPECT_EQ(Service_Calls().size(), 3u);
}

TEST_F(SessionServices, StartingWithoutAViewOrCockpitIsReported) {
  ReportCapture reports;
  Client->Mark_Started();
  // The missing cockpit is reported, yet the session still counts as started.
  EXPECT_TRUE(Client->Is_Started());
  EXPECT_TRUE(reports.Has("!cockpit"));
  // With no view at all a different report is expected, so the earlier one in the same capture
  // can't satisfy the check.
  Client->MainView = nullptr;
  Client->Mark_Started();
  EXPECT_TRUE(reports.Has("!MainView"));
}

}  // namespace
