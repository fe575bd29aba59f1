// The slash commands and the key commands of the space client: what each sends (its fields), the
// answers in the chat window, the fall-through of the commands in their order, and the refusals of
// bad input, which send nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/ini.h"
#include "app/Client/figures/charview.h"
#include "app/Client/interface/control_keys.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/Common/connect.h"
#include "app/Common/tcpconn.h"
#include "app/packet_base/pk.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/avatar_desc.h"
#include "app/shared/linear_buffer.h"
#include "app/Packets/pkauxdata.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pkjobemote.h"
#include "app/Packets/pklifecycle.h"
#include "app/Packets/pkstarbase.h"
#include "app/Packets/pktime.h"
#include "app/input/input_event.h"
#include "app/kernel/options.h"
#include "app/shared/motion/postate.h"
#include "tests/support/aux_update_writer.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/session_area_doubles.h"
#include "tests/support/temp_folder.h"

namespace slashtest {

// The fields of each message the session sends, as one line.
class FieldConnection : public ConnectionClass {
 public:
  // The list is borrowed, so whoever makes the connection must keep the list alive for as long as
  // the session may still send.
  explicit FieldConnection(std::vector<std::string>* sent) : Sent(sent) {}
  // Nothing leaves the process: the packet is only read, turned into one line of text and appended
  // to the list. The result is true for each packet, so the session under test sees every send as
  // a success and no failure path is exercised through this class.
  bool Send_Packet(PacketClass* p) override {
    // snprintf cuts a longer line at 599 characters and still ends it, so a very long chat text
    // would show up in a test as a shortened line and not as an overrun.
    char line[600];
    // The first cast that fits decides the form of the line. If a packet class is derived from
    // another one in this chain, its branch has to stand before its base's branch, or the base
    // would take it.
    if (auto* c = dynamic_cast<ClientChatRequestPacketClass*>(p)) {
      // Empty fields keep their labels, so a test can tell "left empty" from "not looked at":
      // "/chat all everyone" gives "target= channel= text=everyone". The " +speech" tail appears
      // only when the request has attached bytes.
      std::snprintf(line, sizeof line, "chatrequest %d player=%d target=%s channel=%s text=%s%s", c->Type, c->PlayerID,
                    c->PlayerName.c_str(), c->ChannelName.c_str(), c->Text.c_str(),
                    c->Get_Attached_Size() > 0 ? " +speech" : "");
    } else if (auto* c = dynamic_cast<ClientChatPacketClass*>(p)) {
      // The text may be null here, and a null pointer given to %s is undefined behaviour, so it is
      // written as an empty string.
      std::snprintf(line, sizeof line, "chat %d id=%d %s", c->Type, c->GameID, c->String != nullptr ? c->String : "");
    } else if (auto* e = dynamic_cast<TriggerEmotePacketClass*>(p)) {
      std::snprintf(line, sizeof line, "emote id=%d %d", e->GameID, e->Emote);
    } else if (auto* a = dynamic_cast<ActionPacketClass*>(p)) {
      std::snprintf(line, sizeof line, "action id=%d %d target=%d", a->GameID, a->Action, a->Target);
    } else if (auto* d = dynamic_cast<DebugPacketClass*>(p)) {
      std::snprintf(line, sizeof line, "debug id=%d %d %d", d->GameID, d->Command, d->UserData);
    } else if (auto* m = dynamic_cast<MovePacketClass*>(p)) {
      std::snprintf(line, sizeof line, "move id=%d %d", m->GameID, m->MoveType);
    } else if (auto* l = dynamic_cast<LogoffRequestPacketClass*>(p)) {
      std::snprintf(line, sizeof line, "logoff %d", l->PlayerID);
    } else if (auto* b = dynamic_cast<IncapacitanceDistressBeaconPacket*>(p)) {
      std::snprintf(line, sizeof line, "beacon id=%d %d", b->GameID, b->On ? 1 : 0);
    } else if (auto* r = dynamic_cast<RequestRescuePacket*>(p)) {
      std::snprintf(line, sizeof line, "rescue id=%d", r->GameID);
    } else if (auto* q = dynamic_cast<ModeRequestPacketClass*>(p)) {
      std::snprintf(line, sizeof line, "mode id=%d %d", q->PlayerID, q->Mode);
    } else if (dynamic_cast<RequestTimePacketClass*>(p) != nullptr) {
      // Only the kind is written, so an expected "request time" proves that the request went out
      // and says nothing about what it carries.
      std::snprintf(line, sizeof line, "request time");
    } else {
      // A packet without a branch of its own still leaves a line, in its own wording. That is what
      // lets the "sends nothing" checks catch a message nobody expected.
      p->Describe(line, sizeof line);
    }
    Sent->push_back(line);
    return true;
  }
  bool Is_Connected() override { return true; }
  // Operations 0 and 1 read the fixed values 120 and 80, 2 stores the given value, and 3 is
  // accepted without touching it; anything else is refused. "/latency get send" therefore prints
  // 120, and "/latency set send = 40" leaves 40 in SendLatency.
  bool Latency_Control(int32_t operation, uint32_t* value) override {
    if (operation == 0) *value = 120;
    if (operation == 1) *value = 80;
    if (operation == 2) SendLatency = *value;
    return operation >= 0 && operation <= 3;
  }
  uint32_t SendLatency = 0;

 private:
  std::vector<std::string>* Sent;
};

std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}
// Only chat lines add a colour; the bracketed entries and the camera's lines add none. An index
// here matches the same index in Lines() only when a command produced chat lines alone.
std::vector<Vector3>& Line_Colors() {
  static std::vector<Vector3> colors;
  return colors;
}
// Borrowed and global: a test that points it at a local object has to set it back to null before
// that object goes out of scope.
ClientObjectClass* TargetObject = nullptr;

// A switch of the stand-in targets: flipped, and its new state given back.
std::map<std::string, bool>& Flags() {
  static std::map<std::string, bool> flags;
  return flags;
}
// try_emplace puts the start value in only the first time, and then the value is negated, so
// `start` is the state before the first flip. Flip("deco", true) gives false and then true, which
// reads as "off" and then "on"; Flip("tilt", false) gives true first.
bool Flip(const char* name, bool start) {
  auto it = Flags().try_emplace(name, start).first;
  it->second = !it->second;
  return it->second;
}

// The chat panel: its lines, and its own commands and private channel.
class SlashPanel : public sessiontest::NullChatPanel {
 public:
  void Add_Chat_Line(const char* text, const Vector3& color) override {
    Lines().push_back(text);
    Line_Colors().push_back(color);
  }
  // Claims one exact text and leaves every other "/chat" line to the session. The row "/chat
  // window-own" is taken with no line and no message, which shows that the panel is asked and that
  // its answer ends the search.
  bool Chat_Window_Command(const char* text) override { return std::string(text) == "/chat window-own"; }
  std::string Get_Private_Channel() override { return PrivateChannel; }
  void Enter_Reply_Mode() override { Lines().push_back("[reply mode]"); }
  void Toggle_Debug() override { Lines().push_back("[chat debug]"); }
  // Empty by default, which makes "/rad" answer that no private channel is monitored. Tests that
  // want the text sent put a name such as "Wing7" here first.
  std::string PrivateChannel;
};

// A separate chat window, for a session without a chat panel.
class SlashChatWindow : public SessionChatWindow {
 public:
  void Attach_To_View(UIViewClass*) override {}
  void Release_From_Session() override {}
  // Writes to the same lists as the panel, so the expectations read alike whichever of the two
  // windows a session has.
  void Add_Chat_Line(const char* text, const Vector3& color) override {
    Lines().push_back(text);
    Line_Colors().push_back(color);
  }
  void Talk(bool) override {}
};

// The main view: its target, and the developer switches and settings.
class SlashMainView : public sessiontest::NullMainView {
 public:
  ClientObjectClass* Get_Target() override { return TargetObject; }
  bool Toggle_Decorations() override { return Flip("deco", true); }
  // The mesh counts as created only for the object with id 5, the target made by the slash-row
  // test. The entry is written before the result is given, so a call with another id is still
  // seen.
  bool Show_Collision_Mesh(ClientObjectClass* object) override {
    Lines().push_back("[colmesh " + std::to_string(object->Get_Game_ID()) + "]");
    return object->Get_Game_ID() == 5;
  }
  // No file is written; the name is recorded and ShoreWritten decides the result, so both the
  // success line and the failure line can be tested without a disk error.
  bool Capture_Shore(const char* file) override {
    Lines().push_back(std::string("[shore ") + file + "]");
    return ShoreWritten;
  }
  void Set_Render_Mode(int32_t mode) override { Lines().push_back("[render " + std::to_string(mode) + "]"); }
  bool Toggle_Time_Of_Day() override { return Flip("time", false); }
  bool Toggle_Resource_Info() override { return Flip("resources", false); }
  void Toggle_Second_Debug() override { Lines().push_back("[second debug]"); }
  // Adds a key that the settings test reads back from "settings.ini". Finding it there proves that
  // the view was asked before the file was saved.
  void Save_Settings(INIClass& ini) override { ini.Put_Int("Views", "Main", 1); }
  bool ShoreWritten = true;
};

// The camera manager: the chase settings it is given, and the tilt following.
class SlashCamera : public sessiontest::NullCameraManager {
 public:
  // The angles are rounded to thousandths so that they can be compared as text: an elevation of
  // minus a quarter turn, -1.5708, becomes "eo=-1571". The first three values are ignored.
  void Set_Chase(float, float, float, float elevation, float fov, bool first) override {
    Lines().push_back("chase eo=" + std::to_string(std::lround(elevation * 1000)) +
                      " fov=" + std::to_string(std::lround(fov * 1000)) + (first ? " first" : ""));
  }
  bool Toggle_Follow_Tilt() override { return Flip("tilt", false); }
};

// The radar's names under the mouse.
class SlashHud : public sessiontest::NullHudArea {
 public:
  // Two answers: the result says that there is a radar to ask, and *showing gives the new state of
  // the name display.
  bool Toggle_Radar_Names(SpaceClientClass*, bool* showing) override {
    *showing = Flip("names", false);
    return true;
  }
};

// The 3D movie viewer, a plain view the test deletes.
class SlashMovies : public sessiontest::NullMovieArea {
 public:
  SessionMovieView* Create_Movie_View(ClientTask*, SpaceClientClass*) override {
    return new sessiontest::NullMovieView(nullptr);
  }
};

// The developer tools: the QA brain and scripts and a second client.
class SlashTools : public sessiontest::NullToolsArea {
 public:
  // The gate for the QA rows. While it says true the brain and script calls below are reached; a
  // test further down overrides only this method to close it.
  bool Has_QA_Tools() override { return true; }
  bool Toggle_QA_Brain(SpaceClientClass*) override { return Flip("brain", false); }
  bool Toggle_QA_Script(SpaceClientClass*, int32_t script) override {
    Lines().push_back("[qa " + std::to_string(script) + "]");
    return true;
  }
  bool Start_Second_Client(int32_t state) override {
    Lines().push_back("[second client " + std::to_string(state) + "]");
    return true;
  }
};

class CommandClient : public SpaceClientClass {
 public:
  // Without an argument the session has no areas at all, which the tests of missing targets rely
  // on. The fixture passes its own set.
  explicit CommandClient(const SessionAreas& areas = Absent_Session_Areas()) : SpaceClientClass(nullptr, areas) {}
  using SpaceClientClass::Bridge;
  using SpaceClientClass::CameraManager;
  using SpaceClientClass::ChatPanel;
  using SpaceClientClass::ChatWindow;
  using SpaceClientClass::ClientType;
  using SpaceClientClass::CurrentView;
  using SpaceClientClass::MainView;
  using SpaceClientClass::SecondaryView;
};

// A session with a chat panel and a camera manager, and the HUD, movie and developer-tool areas above.
class SlashCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    Lines().clear();
    Line_Colors().clear();
    Flags().clear();
    TargetObject = nullptr;
    // The options are one shared instance. They are made before the session and destroyed after
    // it, so the session finds them during its whole life.
    OptionsClass::Create_Instance(ClientRenderSettings{});
    // The position in the list selects the area: the HUD is second, the movies fourth and the
    // tools sixth. A null leaves that area out.
    Client = std::make_unique<CommandClient>(sessiontest::SessionAreasOf(nullptr, &Hud, nullptr, &Movies, nullptr, &Tools));
    auto connection = std::make_unique<FieldConnection>(&Sent);
    // The plain pointer is taken before the move empties the unique_ptr. It is good only while
    // this connection stays installed, so a test that replaces the session or the connection must
    // not use Link afterwards.
    Link = connection.get();
    Client->Install_Connection(std::move(connection));
    Client->Set_Default_Chat_Colors();
    Client->ChatPanel = &Panel;
    Client->CameraManager = &Camera;
    Client->Set_Player_ID(77);
    Client->Set_Request_Player_ID(78);
    // Setting up the ids can itself send messages. They are dropped here, last, so that each test
    // starts from an empty list.
    Sent.clear();
  }
  void TearDown() override {
    Release_Client();
    OptionsClass::Destroy_Instance();
  }
  // The session goes without deleting the test's stand-ins.
  void Release_Client() {
    // Several tests release the session themselves before TearDown does it again, so a second call
    // has to be harmless.
    if (Client == nullptr) return;
    Client->ChatPanel = nullptr;
    Client->ChatWindow = nullptr;
    Client->CameraManager = nullptr;
    Client->MainView = nullptr;
    Client->CurrentView = nullptr;
    Client->Bridge = nullptr;
    Client.reset();
  }
  // Runs one command; the messages sent and the lines shown come back cleared.
  bool Run(const char* text) {
    Sent.clear();
    Lines().clear();
    Line_Colors().clear();
    // True means that the command was taken, not that it succeeded: "/tell" without a name is
    // taken and answered with its usage line, while an unknown word gives false and shows nothing.
    return Client->Handle_Command(text);
  }
  // With no flags this is a plain key press; a key going up has INPUT_FLAG_RELEASE set in its
  // flags.
  static InputEvent Key(uint16_t code, uint16_t flags = 0) {
    InputEvent event;
    event.Code = code;
    event.Flags = flags;
    return event;
  }
  // Goes to the developer keys only; the player's bound keys are tested through Key_Commands.
  // Line_Colors is not cleared here, unlike in Run, so colours should not be checked after a
  // Press.
  bool Press(uint16_t code, uint16_t flags = 0) {
    Sent.clear();
    Lines().clear();
    return Client->Debug_Keys(Key(code, flags));
  }

  SlashPanel Panel;
  SlashCamera Camera;
  SlashHud Hud;
  SlashMovies Movies;
  SlashTools Tools;
  std::unique_ptr<CommandClient> Client;
  FieldConnection* Link = nullptr;
  // Declared after Client, so on its own it would be destroyed first while the connection still
  // points to it. TearDown releases the session before the members go, which keeps the order
  // right.
  std::vector<std::string> Sent;
};

using Strings = std::vector<std::string>;

// Two ids are at work: orders for the ship go out under 77, chat requests and the logoff under 78.
// Different values in the fixture make a mix-up visible.
TEST_F(SlashCommands, RequestsCarryTheirFields) {
  struct Case {
    const char* Text;
    Strings Sent;
  };
  // The rows also fix how the text is split. A tell takes one word as the name and the rest as the
  // message, while ignore takes everything as the name, giving "Some One". Blanks around a message
  // are dropped, so "/new  hello  " sends "hello", and capitals do not matter, as "/BEACON OFF"
  // shows.
  const Case cases[] = {
      {"/wave", {"emote id=77 0"}},
      {"/loop", {"emote id=77 1"}},
      {"/rightroll", {"emote id=77 3"}},
      {"/leftspin", {"emote id=77 6"}},
      {"/beacon", {"beacon id=77 1"}},
      {"/BEACON OFF", {"beacon id=77 0"}},
      {"/rescue", {"rescue id=77"}},
      {"/group accept", {"action id=77 12 target=77"}},
      {"/group remove", {"action id=77 15 target=77"}},
      {"/g hello all", {"chat 1 id=77 hello all"}},
      {"/gu guild text", {"chat 2 id=77 guild text"}},
      {"/chat tell Mira see you there", {"chatrequest 1 player=78 target=Mira channel= text=see you there"}},
      {"/chat all everyone", {"chatrequest 3 player=78 target= channel= text=everyone"}},
      {"/chat ignore Some One", {"chatrequest 10 player=78 target=Some One channel= text="}},
      {"/chat list all_channels", {"chatrequest 26 player=78 target= channel= text="}},
      {"/chat channel Ops enter pw", {"chatrequest 6 player=78 target= channel=Ops text=pw"}},
      {"/chat channel Ops say hi there", {"chatrequest 0 player=78 target= channel=Ops text=hi there"}},
      {"/chat channel Ops kick Bo", {"chatrequest 20 player=78 target=Bo channel=Ops text="}},
      {"/chat channel Ops members", {"chatrequest 27 player=78 target= channel=Ops text="}},
      {"/chat channel Ops password x1", {"chatrequest 22 player=78 target= channel=Ops text=x1"}},
      {"/new  hello  ", {"chatrequest 0 player=78 target= channel=New Players text=hello"}},
      {"/tell Mira  on my way ", {"chatrequest 1 player=78 target=Mira channel= text=on my way"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_TRUE(Run(c.Text));
    EXPECT_EQ(Sent, c.Sent);
  }
  // The rows share one session, so the partner is still remembered from the tells above. The reply
  // below depends on it and would otherwise be refused with "nothing to reply to".
  EXPECT_EQ(Client->Get_Tell_Partner(), "Mira");
  // "/reply" goes to the last player told.
  EXPECT_TRUE(Run("/r thanks"));
  EXPECT_EQ(Sent, Strings{"chatrequest 1 player=78 target=Mira channel= text=thanks"});
  EXPECT_EQ(Lines(), Strings{"To Mira: thanks"});
}

// There are two sorts of refusal. A command that is not recognised, or whose form does not fit,
// gives false and no line; one that is recognised but cannot be carried out gives true and says
// why.
TEST_F(SlashCommands, BadInputAnswersAndSendsNothing) {
  struct Case {
    const char* Text;
    bool Taken;
    Strings Lines;
  };
  // The distances start at 1000 and 6000. A closedist of 7000 lies within 100 to 20000 but is
  // refused because it is not below 6000, and a fardist of 900 because it is not above 1000. 50,
  // "lots" and 1.5 already fail the range check. The usage line repeats the word as typed, "/tell"
  // or "/t".
  const Case cases[] = {
      {"/unknownthing", false, {}},
      {"/chat tell Mira", false, {}},
      {"/chat channel Ops", false, {}},
      {"/chat list", false, {}},
      {"/group sideways", false, {}},
      {"/group invite", true, {"COMPUTER: Cannot invite - no target."}},
      {"/group kick", true, {"COMPUTER: Target required."}},
      {"/tell", true, {"Usage: /tell <player> <message>."}},
      {"/t Mira", true, {"Usage: /t <player> <message>."}},
      {"/reply hello", true, {"COMPUTER: Unable to reply - nothing to reply to."}},
      {"/gen hi", true, {"COMPUTER: Not monitoring that channel."}},
      {"/new", true, {"COMPUTER: No message to send."}},
      {"/rad hi", true, {"COMPUTER: Not monitoring a private channel."}},
      {"/seecolor purple",
       true,
       {"SYSTEM: Invalid type specified.", "Usage: /seecolor <type>",
        "type = context, ooc, broadcast, tell, group, npc, tip, local, guild, radio, echo, error_context, "
        "error_ooc, error_system, combat, warning."}},
      {"/setcolor combat 1 0",
       true,
       {"Usage: /setcolor <type> <red> <green> <blue>",
        "type = context, ooc, broadcast, tell, group, npc, tip, local, guild, radio, echo, error_context, "
        "error_ooc, error_system, combat, warning.",
        "red, green & blue = numbers between 0.0 to 1.0."}},
      {"/sethud closedist 50", true, {"SYSTEM: closedist value out of range."}},
      {"/sethud fardist lots", true, {"SYSTEM: fardist value out of range."}},
      {"/sethud minscale 1.5", true, {"SYSTEM: minscale value out of range."}},
      {"/sethud closedist 7000", true, {"SYSTEM: closedist must be less than fardist. Current fardist is 6000."}},
      {"/sethud fardist 900", true, {"SYSTEM: fardist must be more than closedist. Current closedist is 1000"}},
      {"/sethud depth 3",
       true,
       {"SYSTEM: Invalid type specified.", "Usage: /sethud <type> <value>", "type = closedist, fardist, minscale",
        "value = between 100 & 20000 for closedist, fardist", "value = between 0.25 & 1.0 for minscale"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(Run(c.Text), c.Taken);
    EXPECT_TRUE(Sent.empty());
    EXPECT_EQ(Lines(), c.Lines);
  }
  // A refused "/sethud" must leave the stored values alone, not just show a message; both still
  // hold what they started with.
  EXPECT_EQ(OptionsClass::Get_Instance()->Get_Float("Gutter_Icon_Min_Distance"), 1000.0f);
  EXPECT_EQ(OptionsClass::Get_Instance()->Get_Float("Gutter_Icon_Max_Distance"), 6000.0f);
}

TEST_F(SlashCommands, HudAndColourSettingsChangeAndConfirm) {
  // The far distance has to go up first: with the starting 6000, a closedist of 7000 would be
  // refused, as the test of bad input shows. With 9000 in place it fits.
  EXPECT_TRUE(Run("/sethud fardist 9000"));
  EXPECT_TRUE(Run("/sethud closedist 7000"));
  EXPECT_EQ(Lines(), Strings{"SYSTEM: HUD closedist value is now set at 7000."});
  EXPECT_EQ(OptionsClass::Get_Instance()->Get_Float("Gutter_Icon_Min_Distance"), 7000.0f);
  // Without a value the command reports the current setting and changes nothing.
  EXPECT_TRUE(Run("/sethud minscale"));
  EXPECT_EQ(Lines(), Strings{"SYSTEM: Current HUD minscale value is 0.50."});
  EXPECT_TRUE(Run("/resethud"));
  EXPECT_EQ(OptionsClass::Get_Instance()->Get_Float("Gutter_Icon_Max_Distance"), 6000.0f);

  // Combat lines turn red and the confirmation shows in red, without a prefix.
  EXPECT_TRUE(Run("/setcolor combat 1 0 0"));
  EXPECT_EQ(Lines(), Strings{"This is the new combat messaging color."});
  // The word "combat" stands for chat type 14. Both the stored colour and the colour of the
  // confirming line are checked, so the new colour must be in force before the line is shown.
  EXPECT_EQ(Client->Get_Chat_Color(14), Vector3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(Line_Colors()[0], Vector3(1.0f, 0.0f, 0.0f));
  // An unknown type changes nothing.
  EXPECT_TRUE(Run("/setcolor blood 0 1 0"));
  EXPECT_EQ(Lines()[0], "SYSTEM: Invalid type specified. No text colors have changed.");
  EXPECT_EQ(Client->Get_Chat_Color(14), Vector3(1.0f, 0.0f, 0.0f));
  // "reply" is accepted although the usage text does not list it; it shares the colour of "tell".
  // The word is compared without regard to capitals.
  EXPECT_TRUE(Run("/seecolor REPLY"));
  EXPECT_EQ(Lines(), Strings{"This is the current tell & reply color."});
  EXPECT_TRUE(Run("/resetcolor"));
  // Compared with the session's own table, so a change to the default colours does not break this
  // test.
  EXPECT_EQ(Client->Get_Chat_Color(14), SpaceClientClass::DefaultChatColors[14]);
}

TEST_F(SlashCommands, LogoffWaitsForTheServerAndQuitLeavesAtOnce) {
  EXPECT_TRUE(Run("/logoff c"));
  EXPECT_EQ(Sent, Strings{"logoff 78"});
  EXPECT_EQ(Client->Get_Logoff_Kind(), SpaceClientClass::LOGOFF_CHARACTER_SELECT);
  // The request is out, but the session keeps running: the kind of logoff is only remembered.
  // "/quit" further down sends the same message and sets its result at once.
  EXPECT_EQ(Client->Get_Result(), SpaceClientClass::RESULT_STAY);

  // The first session already has a logoff under way, so "/quit" gets a fresh one. Only the
  // request id is needed, because that is the id the logoff message carries.
  Release_Client();
  Client = std::make_unique<CommandClient>();
  Client->Install_Connection(std::make_unique<FieldConnection>(&Sent));
  Client->ChatPanel = &Panel;
  Client->Set_Request_Player_ID(78);
  EXPECT_TRUE(Run("/QUIT l"));
  EXPECT_EQ(Sent, Strings{"logoff 78"});
  EXPECT_EQ(Client->Get_Result(), SpaceClientClass::RESULT_LOGIN);
  // The short form without a letter means leaving to the desktop. It also replaces the kind chosen
  // by the "/QUIT l" before it.
  EXPECT_TRUE(Run("/log"));
  EXPECT_EQ(Client->Get_Logoff_Kind(), SpaceClientClass::LOGOFF_DESKTOP);
}

// The steps build on each other: debug mode is off at the start, and everything after "/debug"
// needs it on. Moving a developer command above that line changes its result from taken to not
// taken.
TEST_F(SlashCommands, CampDebugGateAndFallThrough) {
  // Only "/cam" is compared, so "/camera" gets the marshmallows (a local message, handled as if it came
  // from the server; nothing goes out).
  EXPECT_TRUE(Run("/camera"));
  EXPECT_TRUE(Sent.empty());

  // Without the debug mode the developer commands are not taken: "/snoop" sends nothing.
  EXPECT_FALSE(Run("/snoop"));
  EXPECT_TRUE(Sent.empty());
  EXPECT_FALSE(Run("/latency get send"));
  // "/debug" switches it on (and tells the server).
  EXPECT_TRUE(Run("/debug"));
  EXPECT_EQ(Sent, Strings{"debug id=77 30 1"});
  EXPECT_TRUE(Run("/snoop"));
  EXPECT_EQ(Sent, Strings{"debug id=77 32 0"});
  EXPECT_TRUE(Run("/time get"));
  EXPECT_EQ(Sent, Strings{"request time"});
  EXPECT_TRUE(Run("/latency get send"));
  EXPECT_EQ(Lines(), Strings{"Send latency = 120"});
  EXPECT_TRUE(Run("/latency set send = 40"));
  EXPECT_EQ(Link->SendLatency, 40u);
  EXPECT_FALSE(Run("/latency set send = x"));
  // The steering predictions' interval, which the motion code reads.
  const uint32_t round_trip = Last_Round_Trip_Time;
  EXPECT_TRUE(Run("/latency set waggle = 400"));
  EXPECT_EQ(Lines(), Strings{"ok"});
  EXPECT_EQ(Last_Round_Trip_Time, 400u);
  EXPECT_FALSE(Run("/latency set waggle = x"));
  Last_Round_Trip_Time = round_trip;
  EXPECT_TRUE(Run("/verb"));
  // The command is taken even with no target; it answers with a line instead of falling through to
  // the next command.
  EXPECT_EQ(Lines(), Strings{"OUTDATED MESSAGE TYPE: You don't have anyone targeted."});
  EXPECT_TRUE(Run("/fps"));
  // The first "/fps" selects display mode 1 and turns the frame rate on; the second one turns the
  // reporting off again. Ctrl+N, tested with the keys, uses mode 2 of the same setting.
  EXPECT_EQ(Client->Get_Debug_Display_Mode(), 1);
  EXPECT_TRUE(Client->FrameRateDisplay);
  EXPECT_TRUE(Run("/fps"));
  EXPECT_EQ(Lines(), Strings{"FPS reporting disabled."});
}

// No textures were loaded in this session, so the count is exactly 0. The last two lines are only
// counted, not compared.
TEST_F(SlashCommands, ClearMemoryReportsWhatItFreed) {
  EXPECT_TRUE(Run("/ClearMem"));
  ASSERT_EQ(Lines().size(), 4u);
  EXPECT_EQ(Lines()[0], "Freeing unused textures and geometry:");
  EXPECT_EQ(Lines()[1], "0 textures freed");
  EXPECT_TRUE(Sent.empty());
}

TEST_F(SlashCommands, ChatHelpListsEveryLine) {
  EXPECT_TRUE(Run("/chat help"));
  ASSERT_EQ(Lines().size(), 26u);
  // One row from the middle is compared in full, including its tab, so a line added, lost or moved
  // above it shows up as well as a change of the total.
  EXPECT_EQ(Lines()[17], "/chat channel CHANNEL ban\tPERSON");
  EXPECT_TRUE(Run("/group help"));
  EXPECT_EQ(Lines().size(), 2u);
}

TEST_F(SlashCommands, DebugKeysNeedTheDebugModeAndSendTheirRequests) {
  EXPECT_FALSE(Press('Q'));
  // Switching the mode on may send a message of its own. Press clears the list before each key, so
  // it does not leak into the first row.
  Client->Set_Debug_Mode(true);
  Client->ClientType = SpaceClientClass::CLIENT_TYPE_SPACE;
  struct Case {
    uint16_t Code;
    uint16_t Flags;
    bool Taken;
    Strings Sent;
  };
  // Joining two of these with | gives an int, hence the casts back to uint16_t in the table.
  const uint16_t s = INPUT_FLAG_SHIFT, c = INPUT_FLAG_CONTROL, a = INPUT_FLAG_ALT;
  // A key is chosen by its exact modifiers: 'J' alone sends 8, with Shift+Ctrl 9 and with Ctrl+Alt
  // 10, while Ctrl alone is not taken. Alt+Q sends 24, but the same keys with the release flag are
  // refused, so one stroke cannot send twice.
  const Case cases[] = {
      {'Q', a, true, {"debug id=77 24 0"}},
      {'Q', 0, true, {"debug id=77 25 0"}},
      {'S', static_cast<uint16_t>(s | c), true, {"debug id=77 29 0"}},
      {'S', c, true, {"request time"}},
      {'J', 0, true, {"move id=77 8"}},
      {'J', static_cast<uint16_t>(s | c), true, {"move id=77 9"}},
      {'J', static_cast<uint16_t>(c | a), true, {"move id=77 10"}},
      {'J', c, false, {}},
      {45, a, true, {"debug id=77 1 0"}},
      {45, 0, true, {"debug id=77 0 0"}},
      {45, static_cast<uint16_t>(s | c | a), false, {}},
      {8, s, true, {"mode id=77 1"}},
      {107, c, true, {"debug id=77 27 100000"}},
      {'V', a, false, {}},
      {'Q', static_cast<uint16_t>(a | INPUT_FLAG_RELEASE), false, {}},
      {0, 0, false, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.Code) + " " + std::to_string(k.Flags));
    EXPECT_EQ(Press(k.Code, k.Flags), k.Taken);
    EXPECT_EQ(Sent, k.Sent);
  }
  // Pressed once more because the table compares only what is sent; here the line shown to the
  // player is checked.
  EXPECT_TRUE(Press(45, 0));
  EXPECT_EQ(Lines(), Strings{"Inserting ship."});
  // A global switch. Two different modifier sets both flip it, so after the second press it is
  // back where it was and later tests are not affected.
  const bool hermite = Hermite_Interpolation;
  EXPECT_TRUE(Press('H', static_cast<uint16_t>(s | c | a)));
  EXPECT_EQ(Hermite_Interpolation, !hermite);
  EXPECT_TRUE(Press('H'));
  EXPECT_EQ(Hermite_Interpolation, hermite);
  EXPECT_TRUE(Press(121, static_cast<uint16_t>(c | a)));
  EXPECT_EQ(Lines(), Strings{"Texture cache flushed."});

  // The same key switches display mode 2 on and then everything off. With no sound playing, the
  // first sample slot and slot 31 both give "NONE" instead of a null name.
  EXPECT_TRUE(Press('N', c));
  EXPECT_EQ(Client->Get_Debug_Display_Mode(), 2);
  EXPECT_TRUE(Client->FrameRateDisplay);
  EXPECT_STREQ(Client->Get_Sound_Sample_Name(0), "NONE");
  EXPECT_STREQ(Client->Get_Sound_Sample_Name(31), "NONE");
  EXPECT_TRUE(Press('N', c));
  EXPECT_EQ(Client->Get_Debug_Display_Mode(), 0);
  EXPECT_FALSE(Client->FrameRateDisplay);

  // Ctrl+Alt+W writes the lights' height into "settings.ini".
  TempFolder folder;
  Client->LightsGlobalZ = 3.5f;
  EXPECT_TRUE(Press('W', static_cast<uint16_t>(c | a)));
  INIClass settings;
  ASSERT_TRUE(settings.Load_File("settings.ini"));
  // The fallback is 0, so a key missing from the file would fail here instead of passing by
  // chance.
  EXPECT_FLOAT_EQ(settings.Get_Float("Lights", "GlobalZ", 0.0f), 3.5f);

  // Shift+Ctrl+M without a movie script plays the movie view and remembers where it came from.
  EXPECT_TRUE(Press('M', static_cast<uint16_t>(s | c)));
  // The view is fetched while it plays because the test has to delete it later. The previous
  // client type is checked too, since it tells the session where to return after the movie.
  SessionMovieView* movie = Client->Peek_Movie_View();
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(Client->Get_Client_Type(), SpaceClientClass::CLIENT_TYPE_MOVIE);
  EXPECT_EQ(Client->Get_Previous_Client_Type(), SpaceClientClass::CLIENT_TYPE_SPACE);
  EXPECT_EQ(Client->Peek_Current_View(), movie);
  // Not again while it plays.
  EXPECT_FALSE(Press('M', static_cast<uint16_t>(s | c)));
  // The session is put back into its space mode and made to forget the view before the view is
  // shut down and deleted. In another order it would hold a pointer to a deleted object.
  Client->Set_Client_Type(SpaceClientClass::CLIENT_TYPE_SPACE);
  Client->Set_Movie_View(nullptr);
  movie->Shutdown();
  delete movie;
}

// The mode starts at 88 degrees, so three presses up have to pass 90 and be held there. The 80
// presses down cover the 180 degrees to the other limit with any step of at least 2.25 degrees.
TEST_F(SlashCommands, CameraKeysStopAtAQuarterTurnAndScaleTheFieldOfView) {
  Client->Set_Debug_Mode(true);
  TempFolder folder;
  folder.Write_Text("spacecam.ini",
                    "[Mode00]\nHeading=0\nTilt=0\nDistance=0\nFOV=90\nElevationOffset=0\n"
                    "[Mode01]\nHeading=0\nTilt=10\nDistance=50\nFOV=90\nElevationOffset=88\n");
  // The mode file has to exist before this call, and the modes have to be loaded before one can be
  // selected. The assertion below stops the test if there is no current mode to read through.
  Client->Load_Camera_Modes();
  Client->Set_Camera_Mode(1);
  ASSERT_NE(Client->Current_Camera_Mode(), nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Press(107, INPUT_FLAG_SHIFT));
  EXPECT_FLOAT_EQ(Client->Current_Camera_Mode()->ElevationOffset, 3.14159265f / 2);
  EXPECT_EQ(Lines().back(), "Elevation offset: 90.000000 degrees");
  for (int i = 0; i < 80; ++i) Press(109, INPUT_FLAG_SHIFT);
  EXPECT_FLOAT_EQ(Client->Current_Camera_Mode()->ElevationOffset, -3.14159265f / 2);
  const float fov = Client->Current_Camera_Mode()->FOV;
  EXPECT_TRUE(Press(107, INPUT_FLAG_CONTROL | INPUT_FLAG_ALT));
  // Compared with the value read just before, so the test does not depend on how the 90 in the
  // file is stored.
  EXPECT_FLOAT_EQ(Client->Current_Camera_Mode()->FOV, fov * 1.1f);
  // The camera is given its new settings before the text line is shown, so the chase entry is the
  // first one and the message is read from the back.
  EXPECT_EQ(Lines().front(), "chase eo=-1571 fov=" + std::to_string(std::lround(fov * 1.1f * 1000)));
}

}  // namespace slashtest

namespace slashtest {

// A fixed answer for the key manager's question about the player; the argument is ignored. It is a
// plain function because the hook takes a function pointer.
uint64_t Key_Player_Of(void*) { return 5; }

// The player's keys of the module "sclient", bound through the control keys.
TEST_F(SlashCommands, BoundKeysRunTheCameraAndVersionActions) {
  TempFolder folder;
  // The file names the keys while the test presses codes: F1 is 112, F2 is 113, F3 is 114 and F9
  // is 120. The letters use their character codes.
  folder.Write_Text("control_keys.ini",
                    "[Screenshot]\nText=Shot\nPSW_1=F12\n[Toggle Auto Level]\nText=Level\nPSW_1=A\n"
                    "[Version]\nText=Version\nPSW_1=F9\n[Restore Camera]\nText=Restore\nPSW_1=F5\n"
                    "[First Person]\nText=First\nPSW_1=F1\n[Save Camera]\nText=Save\nPSW_1=F2\n"
                    "[Next Camera]\nText=Next\nPSW_1=F3\n[Prev Camera]\nText=Prev\nPSW_1=F4\n");
  folder.Write_Text("spacecam.ini",
                    "[Mode00]\nHeading=0\nDistance=0\n[Mode01]\nHeading=0\nDistance=50\n"
                    "[Mode02]\nHeading=90\nDistance=80\n");
  // The manager is static and outlives a test. It is emptied before and after, so that no bindings
  // from elsewhere disturb this test and no pointer to this session stays behind.
  ControlKeysManager::Shutdown();
  ControlKeysManager::Set_Player_Id_Hook(&Key_Player_Of);
  ControlKeysManager::Add_Instance(Client.get());
  Client->Load_Camera_Modes();
  Client->Set_Camera_Mode(1);
  // These presses go through Key_Commands, and debug mode stays off: the player's keys need no
  // developer switch.
  auto press = [this](uint16_t code) {
    Sent.clear();
    Lines().clear();
    return Client->Key_Commands(Key(code));
  };

  EXPECT_TRUE(press('A'));
  EXPECT_EQ(Sent, Strings{"move id=77 13"});
  EXPECT_TRUE(press(120));
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Lines(), Strings{"Client build: Release Tessival Could not initialise the 3D device."});
  // 'Z' is not bound in the file above, so the key is left for someone else to handle.
  EXPECT_FALSE(press('Z'));

  EXPECT_TRUE(press(114));  // next camera
  EXPECT_EQ(Client->Get_Camera_Mode(), 2u);
  EXPECT_EQ(Lines().back(), "Camera set to 3rd person mode 2");
  EXPECT_TRUE(press(112));  // first person
  // The modes run 1, then 2 with the next-camera key, then 0 for first person. Mode 2 is
  // remembered on the way, and the last press of the same key returns to 2 and not to the starting
  // mode 1.
  EXPECT_EQ(Client->Get_Camera_Mode(), 0u);
  EXPECT_EQ(Lines().front(), "Camera set to 1st person mode.");
  EXPECT_TRUE(OptionsClass::Get_Instance()->Get_Bool("Bridge_Mode"));
  // In first person, saving is refused and not taken, and the next camera toggles the bridge.
  EXPECT_FALSE(press(113));
  EXPECT_EQ(Lines(), Strings{"Cannot save camera in first person mode."});
  // Saved first so that only the change is tested, whatever the bridge's state was; the camera
  // mode itself must stay 0.
  const bool bridge = Client->BridgeMode;
  EXPECT_TRUE(press(114));
  EXPECT_EQ(Client->BridgeMode, !bridge);
  EXPECT_EQ(Client->Get_Camera_Mode(), 0u);
  EXPECT_TRUE(press(112));  // back to the last third-person mode
  EXPECT_EQ(Client->Get_Camera_Mode(), 2u);
  EXPECT_FALSE(OptionsClass::Get_Instance()->Get_Bool("Bridge_Mode"));
  // Released keys and Escape.
  EXPECT_FALSE(Client->Key_Commands(Key('A', INPUT_FLAG_RELEASE)));
  // Escape is taken although the file binds nothing to it.
  EXPECT_TRUE(press(27));

  ControlKeysManager::Shutdown();
  ControlKeysManager::Set_Player_Id_Hook(nullptr);
}

}  // namespace slashtest

namespace slashtest {

// Typed commands reach a server as the requests it decodes: the channel line, the manoeuvre, the group
// order and the developer command, each with the player's ids.
TEST_F(SlashCommands, TypedCommandsArriveAtThePeerAsTheirRequests) {
  netpeer::ScriptedPeer peer;
  auto tcp = std::make_unique<TCPConnectionClass>("127.0.0.1", peer.Get_Port(), true);
  // The connection must be up before it is handed over, because the move leaves this pointer empty
  // and the result can no longer be checked here.
  ASSERT_TRUE(tcp->Connect(true));
  Client->Install_Connection(std::move(tcp));
  Client->Set_Debug_Mode(true);
  Client->ClientType = SpaceClientClass::CLIENT_TYPE_SPACE;
  // The channel is switched on so that "/mkt" sends its text. A channel that is not monitored only
  // gets an answer in the chat window, as "/gen hi" does in the test of bad input.
  OptionsClass::Get_Instance()->Find_Bool("Channel_Market")->Value = true;
  Panel.PrivateChannel = "Wing7";
  // The step can run more than once while the peer works, so the flag lets the commands be typed a
  // single time; a second round would send messages beyond the expected ones.
  bool typed = false;
  peer.Set_Client_Step([&] {
    if (typed) return;
    typed = true;
    Client->Handle_Command("/mkt selling ore");
    Client->Handle_Command("/dive");
    Client->Handle_Command("/group disband");
    Client->Handle_Command("/rad wing call");
    Client->Handle_Command("/nonsense words");  // nothing goes out
    Client->Debug_Keys(Key('Q', INPUT_FLAG_ALT));
  });
  // The expectations stand in the order of sending: the debug switch, the market line, the dive,
  // the disband, the private line and Alt+Q. "/nonsense words" has no entry, so a message from it
  // would come between the private line and the key.
  peer.Expect(DebugPacketClass::TYPE);  // the debug switch told to the server
  peer.Expect(ClientChatRequestPacketClass::TYPE, [](PacketClass& p) {
    auto& r = static_cast<ClientChatRequestPacketClass&>(p);
    return r.Type == 0 && r.PlayerID == 78 && r.ChannelName == "Market" && r.Text == "selling ore";
  });
  peer.Expect(TriggerEmotePacketClass::TYPE, [](PacketClass& p) {
    auto& e = static_cast<TriggerEmotePacketClass&>(p);
    return e.GameID == 77 && e.Emote == 2;
  });
  // The order names the player's own ship, 77, as its target, like "/group accept" and "/group
  // remove" in the table of requests.
  peer.Expect(ActionPacketClass::TYPE, [](PacketClass& p) {
    auto& a = static_cast<ActionPacketClass&>(p);
    return a.GameID == 77 && a.Action == 14 && a.Target == 77;
  });
  peer.Expect(ClientChatRequestPacketClass::TYPE, [](PacketClass& p) {
    auto& r = static_cast<ClientChatRequestPacketClass&>(p);
    return r.Type == 0 && r.PlayerID == 78 && r.ChannelName == "Wing7" && r.Text == "wing call";
  });
  peer.Expect(DebugPacketClass::TYPE, [](PacketClass& p) {
    auto& d = static_cast<DebugPacketClass&>(p);
    return d.GameID == 77 && d.Command == 24 && d.UserData == 0;
  });
  // On a failure the peer's transcript is printed, which shows how far the exchange got.
  EXPECT_TRUE(peer.Run()) << peer.Transcript_Text();
  // The connection is dropped while the peer is still there, before the local peer goes out of
  // scope.
  Client->Install_Connection(nullptr);
  Release_Network_INI();
}

}  // namespace slashtest

namespace slashtest {

// The bridge window: the figure it is given as the pilot.
class SlashBridge : public sessiontest::NullBridge {
 public:
  // Only whether there was a figure is recorded. The description itself is neither kept nor
  // compared.
  void Set_Description(const AvatarDescClass* description) override {
    Calls.push_back(description != nullptr ? "player" : "none");
  }
  std::vector<std::string> Calls;
};

// The bridge shows the player only in first person in the main view with the bridge switched on.
TEST_F(SlashCommands, TheBridgeFollowsTheCameraModeAndTheView) {
  SlashBridge bridge;
  TempFolder folder;
  folder.Write_Text("spacecam.ini", "[Mode00]\nDistance=0\n[Mode01]\nDistance=50\n");
  Client->Load_Camera_Modes();
  // The player's figure must be known under id 77, or the one row that expects "player" would have
  // nothing to show. It is removed again at the end.
  Client->Set_Avatar_Description(77, AvatarDescClass());
  Client->Bridge = &bridge;
  sessiontest::NullMainView main_view(nullptr);
  Client->MainView = &main_view;
  Client->CurrentView = &main_view;

  struct Case {
    unsigned Mode;
    bool Bridge;
    bool MainCurrent;
    const char* Shown;
  };
  // The first row meets all three conditions; each of the others breaks exactly one: third person,
  // the bridge switched off, or another view in front. So each condition is shown to matter alone.
  const Case cases[] = {{0, true, true, "player"}, {1, true, true, "none"}, {0, false, true, "none"}, {0, true, false, "none"}};
  for (const Case& k : cases) {
    // Cleared before the camera mode is set, so the single expected entry covers the mode change
    // and Update_Bridge together: a call too many fails as well as a wrong one.
    bridge.Calls.clear();
    Client->Set_Camera_Mode(k.Mode);
    Client->BridgeMode = k.Bridge;
    Client->CurrentView = k.MainCurrent ? &main_view : nullptr;
    Client->Update_Bridge();
    EXPECT_EQ(bridge.Calls, Strings{k.Shown});
  }
  // The bridge and the view are local objects, so the session has to let go of them before this
  // function ends.
  Client->CurrentView = nullptr;
  Client->MainView = nullptr;
  Client->Bridge = nullptr;
  Client->Remove_Avatar(77);
}

}  // namespace slashtest

namespace slashtest {

// The rows that act on the main view, the camera, the radar, the chat panel, the QA automation and a
// second client: each reaches its target, and a session without the target says it is not available
// and sends nothing.
class TargetedCommands : public SlashCommands {
 protected:
  void SetUp() override {
    SlashCommands::SetUp();
    Panel.PrivateChannel = "Wing7";
    Client->MainView = &Main;
  }
  // The player's ship under the name.
  void Add_Player_Ship(const char* name) {
    // The name takes the way a server update takes: it is set in a separate record tree, written
    // out as bytes and applied to the ship's own record. The ship goes to the session only after
    // that, with the name already in place. A failed ASSERT leaves just this helper, so the test
    // would go on without a ship.
    auto* ship = new ClientObjectClass(Client->Get_Object_Session(), 1, 77);
    std::unique_ptr<AuxRecordNode> sender(Create_Aux_Data(1, 77));
    DeltaStringClass* owner = Find_Delta<DeltaStringClass>(sender.get(), "Owner");
    ASSERT_NE(owner, nullptr);
    owner->Set(name);
    AuxUpdateWriter writer;
    writer.Send(owner);
    auto bytes = writer.Tree(sender.get());
    LinearBuffer in(bytes.data(), int(bytes.size()), 16, false);
    ASSERT_TRUE(Apply_Aux_Data(ship->Peek_Aux_Data(), in, nullptr));
    Client->Add_Object(ship);
  }

  SlashMainView Main;
};

TEST_F(TargetedCommands, SlashRowsActOnTheirTargets) {
  // "/art name" works only for a ship whose owner name carries "[DEV]", so the ship has to be
  // there before the rows run.
  Add_Player_Ship("[DEV] Ayla");
  ClientObjectClass target(Client->Get_Object_Session(), 0, 5);
  struct Case {
    const char* Text;
    bool Debug;
    bool Targeted;
    Strings Lines;
    Strings Sent;
  };
  const Case cases[] = {
      {"/deco", false, false, {"Decoration rendering is off."}, {}},
      {"/DECO", false, false, {"Decoration rendering is on."}, {}},
      {"/art name", false, false, {"Showing of objects under mouse."}, {}},
      {"/Art Name", false, false, {"No longer showing name of objects under mouse."}, {}},
      {"/chat window-own", false, false, {}, {}},
      {"/reply", false, false, {"[reply mode]"}, {}},
      {"/r  ", false, false, {"[reply mode]"}, {}},
      {"/rad  wing call ", false, false, {}, {"chatrequest 0 player=78 target= channel=Wing7 text=wing call"}},
      {"/rad", false, false, {"COMPUTER: No message to send."}, {}},
      {"/colmesh", true, true, {"[colmesh 5]", "Creating collision mesh."}, {}},
      {"/colmesh", true, false, {"Nothing targetted for collision mesh display."}, {}},
      {"/shore", true, false, {"[shore shore.tga]", "Shore line captured in shore.tga"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // Set for each row, since some need the developer mode. Whatever the change itself sends is
    // cleared by Run before the command is handled.
    Client->Set_Debug_Mode(c.Debug);
    TargetObject = c.Targeted ? &target : nullptr;
    EXPECT_TRUE(Run(c.Text));
    EXPECT_EQ(Lines(), c.Lines);
    EXPECT_EQ(Sent, c.Sent);
  }
  // A shore line that could not be written is not reported as captured.
  Main.ShoreWritten = false;
  // Developer mode is still on from the last row of the table; this call would not be taken
  // without it.
  EXPECT_TRUE(Run("/shore"));
  EXPECT_EQ(Lines(), (Strings{"[shore shore.tga]", "Shore line not captured: shore.tga could not be written."}));
  Main.ShoreWritten = true;
  // Without the debug mode "/colmesh" and "/shore" are not taken and reach nothing.
  Client->Set_Debug_Mode(false);
  // With a target present, the missing developer mode is the only reason left for refusing
  // "/colmesh".
  TargetObject = &target;
  EXPECT_FALSE(Run("/colmesh"));
  EXPECT_FALSE(Run("/shore"));
  EXPECT_TRUE(Lines().empty());
  TargetObject = nullptr;
}

// With the player's own figure known, a tell carries the figure's speech along.
TEST_F(SlashCommands, TellCarriesTheSpeechOfThePlayersFigure) {
  // The known figure makes the difference: the same kind of tell in the table of requests has no
  // figure and is recorded without "+speech".
  Client->Set_Avatar_Description(77, AvatarDescClass());
  EXPECT_TRUE(Run("/t Mira hello there"));
  EXPECT_EQ(Sent, Strings{"chatrequest 1 player=78 target=Mira channel= text=hello there +speech"});
  EXPECT_EQ(Lines(), Strings{"To Mira: hello there"});
  Client->Remove_Avatar(77);
}

TEST_F(TargetedCommands, ArtNameNeedsADeveloperShipName) {
  EXPECT_TRUE(Run("/art name"));  // no ship: taken, nothing happens
  // A near miss: the space inside the brackets means the name does not count as a developer's. The
  // command is still taken, but silently.
  Add_Player_Ship("Ayla [DE V]");
  EXPECT_TRUE(Run("/art name"));
  EXPECT_TRUE(Lines().empty());
  // The missing entry proves that the radar was not called in either try; an even number of flips
  // would have left the state looking unchanged.
  EXPECT_EQ(Flags().count("names"), 0u);
  EXPECT_TRUE(Sent.empty());
}

TEST_F(TargetedCommands, DeveloperKeysActOnTheirTargets) {
  Client->Set_Debug_Mode(true);
  const uint16_t s = INPUT_FLAG_SHIFT, c = INPUT_FLAG_CONTROL, a = INPUT_FLAG_ALT;
  struct Case {
    uint16_t Code;
    uint16_t Flags;
    int32_t ClientType;
    bool Taken;
    Strings Lines;
  };
  const int32_t space = SpaceClientClass::CLIENT_TYPE_SPACE, planet = SpaceClientClass::CLIENT_TYPE_PLANET;
  // Toggling keys stand in pairs with opposite answers, so their order must stay. The time-of-day
  // and resource keys are taken in the planet mode and refused in space, and Ctrl with a digit
  // selects the render mode only without Alt.
  const Case cases[] = {
      {'3', c, space, true, {"[render 3]"}},
      {'0', c, space, true, {"[render 0]"}},
      {'9', c, space, true, {"[render 9]"}},
      {'3', 0, space, false, {}},
      {'3', static_cast<uint16_t>(c | a), space, false, {}},
      {'C', 0, space, true, {"Camera follows target tilting."}},
      {'C', 0, space, true, {"Camera does not follow target tilting."}},
      {'C', s, space, false, {}},
      {'B', static_cast<uint16_t>(c | a), space, true, {"Brain enabled."}},
      {'B', static_cast<uint16_t>(c | a), space, true, {"Brain disabled."}},
      {'Y', a, space, true, {"Start performance sampling."}},
      {'Y', a, space, true, {"End performance sampling."}},
      {'Y', 0, space, false, {}},
      {'Z', 0, space, true, {"[chat debug]"}},
      {'Z', static_cast<uint16_t>(s | c | a), space, true, {"[chat debug]"}},
      {119, 0, space, true, {"[qa 0]"}},
      {122, a, space, true, {"[qa 1]"}},
      {123, s, space, true, {"[second client 1]"}},
      {'M', static_cast<uint16_t>(c | a), space, true, {"Enabling mono display"}},
      {'M', static_cast<uint16_t>(c | a), space, true, {"Disabling mono display."}},
      {'L', a, planet, true, {"Time of Day Paused."}},
      {'L', a, planet, true, {"Time of Day Unpaused."}},
      {'L', a, space, false, {}},
      {220, 0, planet, true, {"Resource information display is on."}},
      {220, 0, space, false, {}},
      {189, c, space, true, {"[second debug]"}},
      {189, 0, space, false, {}},
      {'N', a, space, true, {"Silence"}},
      {'N', static_cast<uint16_t>(c | a), space, true, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.Code) + " " + std::to_string(k.Flags));
    Client->ClientType = k.ClientType;
    EXPECT_EQ(Press(k.Code, k.Flags), k.Taken);
    EXPECT_EQ(Lines(), k.Lines);
    // These keys act on the client's own side, so not one of them may send a message.
    EXPECT_TRUE(Sent.empty());
  }
  // Shift+N lists the sound library.
  Client->ClientType = space;
  EXPECT_TRUE(Press('N', s));
  ASSERT_FALSE(Lines().empty());
  // rfind with position 0 tests only the start of the line, so what follows the label is left
  // open.
  EXPECT_EQ(Lines()[0].rfind("Sound library: ", 0), 0u);
  // Without the debug mode none of them is taken.
  Client->Set_Debug_Mode(false);
  EXPECT_FALSE(Press('Z'));
  EXPECT_FALSE(Press(123));
  EXPECT_TRUE(Lines().empty());
}

TEST_F(TargetedCommands, SettingsKeyAddsTheMainViewsOwnSettings) {
  Client->Set_Debug_Mode(true);
  TempFolder folder;
  // The secondary view has nothing of its own to add; the key does not stumble over it.
  ClientViewClass secondary(nullptr);
  // A plain view, to show that the key copes with a view that brings no settings. It is local, so
  // the pointer is cleared right after the press.
  Client->SecondaryView = &secondary;
  EXPECT_TRUE(Press('W', INPUT_FLAG_CONTROL | INPUT_FLAG_ALT));
  Client->SecondaryView = nullptr;
  INIClass settings;
  ASSERT_TRUE(settings.Load_File("settings.ini"));
  EXPECT_EQ(settings.Get_Int("Views", "Main", 0), 1);
}

// A session of a program without the areas (no main view, camera manager, chat panel, radar or
// developer tools; its lines in a separate chat window): every row gives a clear answer, sends
// nothing and does nothing else.
TEST_F(TargetedCommands, MissingTargetsSayTheyAreNotAvailable) {
  // The fixture's session has its areas built in, so it is replaced by one made without any. The
  // options made in SetUp stay in use.
  Release_Client();
  SlashChatWindow window;
  Client = std::make_unique<CommandClient>();
  Client->Install_Connection(std::make_unique<FieldConnection>(&Sent));
  Client->ChatWindow = &window;
  Client->Set_Default_Chat_Colors();
  Client->Set_Player_ID(77);
  Client->Set_Request_Player_ID(78);
  // The developer name is needed here too: without it "/art name" would be dropped silently and
  // the missing radar would go unnoticed.
  Add_Player_Ship("Kel [DEV]");
  Client->Set_Debug_Mode(true);
  struct Case {
    const char* Text;
    Strings Lines;
  };
  const Case slash[] = {
      {"/deco", {"Decoration rendering is not available."}},
      {"/art name", {"The radar's name display is not available."}},
      {"/colmesh", {"Nothing targetted for collision mesh display."}},  // the target is the main view's
      {"/shore", {"Shore line capture is not available."}},
      {"/reply", {"Reply mode is not available."}},
      {"/rad hello", {"COMPUTER: Not monitoring a private channel."}},
  };
  for (const Case& k : slash) {
    SCOPED_TRACE(k.Text);
    EXPECT_TRUE(Run(k.Text));
    EXPECT_EQ(Lines(), k.Lines);
    EXPECT_TRUE(Sent.empty());
  }
  const uint16_t c = INPUT_FLAG_CONTROL, a = INPUT_FLAG_ALT;
  // Inside this test the name hides the fixture's Key function; Press is a member of the fixture
  // and still uses that function.
  struct Key {
    uint16_t Code;
    uint16_t Flags;
    int32_t ClientType;
    const char* Line;
  };
  const int32_t space = SpaceClientClass::CLIENT_TYPE_SPACE, planet = SpaceClientClass::CLIENT_TYPE_PLANET;
  const Key keys[] = {
      {'4', c, space, "Render mode is not available."},
      {'C', 0, space, "Camera tilt following is not available."},
      {'B', static_cast<uint16_t>(c | a), space, "The QA brain is not available."},
      {'Z', 0, space, "The chat debug display is not available."},
      {119, 0, space, "The QA analyze script is not available."},
      {122, 0, space, "The QA manufacture script is not available."},
      {'L', a, planet, "Time of day is not available."},
      {220, 0, planet, "Resource information display is not available."},
      {189, c, space, "The second debug display is not available."},
  };
  // Each of these keys is taken although its target is missing, so the player gets an explanation
  // instead of a dead key.
  for (const Key& k : keys) {
    SCOPED_TRACE(std::to_string(k.Code));
    Client->ClientType = k.ClientType;
    EXPECT_TRUE(Press(k.Code, k.Flags));
    EXPECT_EQ(Lines(), Strings{k.Line});
    EXPECT_TRUE(Sent.empty());
  }
  EXPECT_TRUE(Flags().empty());
  // The session still points to the local chat window, so it is released while that window exists.
  Release_Client();
}

// F12 in a program without the developer tools: like every other key whose target is missing, it says
// so in the chat window.
TEST_F(TargetedCommands, ASecondClientWithoutTheDeveloperToolsIsNotAvailable) {
  Release_Client();
  SlashChatWindow window;
  Client = std::make_unique<CommandClient>();
  Client->Install_Connection(std::make_unique<FieldConnection>(&Sent));
  Client->ChatWindow = &window;
  Client->Set_Debug_Mode(true);
  Client->ClientType = SpaceClientClass::CLIENT_TYPE_SPACE;
  // No player id was set in this session; the key needs none, since it asks the tools area and
  // sends nothing.
  EXPECT_TRUE(Press(123));
  EXPECT_EQ(Lines(), Strings{"A second client is not available."});
  EXPECT_TRUE(Sent.empty());
  Release_Client();
}

// With the developer tools there but their switch off (Has_QA_Tools false), the QA rows are not
// available either.
TEST_F(TargetedCommands, QAToolsWithoutTheDeveloperSwitchAreNotAvailable) {
  // Only the gate is closed; the brain and script methods still record what reaches them. A key
  // that skipped the gate would give itself away by a flipped switch or a "[qa" line.
  class LockedTools : public SlashTools {
   public:
    bool Has_QA_Tools() override { return false; }
  };
  LockedTools locked;
  Release_Client();
  Client = std::make_unique<CommandClient>(sessiontest::SessionAreasOf(nullptr, nullptr, nullptr, nullptr, nullptr, &locked));
  Client->Install_Connection(std::make_unique<FieldConnection>(&Sent));
  Client->ChatPanel = &Panel;
  Client->Set_Debug_Mode(true);
  Client->ClientType = SpaceClientClass::CLIENT_TYPE_SPACE;
  const std::pair<uint16_t, const char*> keys[] = {
      {'B', "The QA brain is not available."},
      {119, "The QA analyze script is not available."},
      {122, "The QA manufacture script is not available."},
  };
  for (const auto& [code, line] : keys) {
    SCOPED_TRACE(code);
    // The brain key needs Ctrl+Alt, the script keys are pressed alone, so the flags depend on the
    // code.
    EXPECT_TRUE(Press(code, code == 'B' ? INPUT_FLAG_CONTROL | INPUT_FLAG_ALT : 0));
    EXPECT_EQ(Lines(), Strings{line});
    EXPECT_TRUE(Sent.empty());
  }
  // The refusal has to come before the call: a brain that was switched and then reported as
  // missing would leave an entry here.
  EXPECT_TRUE(Flags().empty());
  // The tools object is local to this test, so the session that was given it has to go first.
  Release_Client();
}

}  // namespace slashtest
