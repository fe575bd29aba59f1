// The game session against a server that sends bad messages or goes away, one case a run: the player
// logs in through the screens (tests/support/session_run.h), enters a sector with a ship and a
// station, and then the sector server sends a message cut short, one of a type nobody knows, one whose
// count runs beyond its data, or messages about objects that do not exist; or the connection ends in a
// phase of the session: on the login screen, during the sector's entry, in space, docked at the
// starbase, and during a trade. Each case must end in a report or the message box the session gives
// for it, a session that goes on or a clean return to the login screen (the box's OK clicked), no
// crash and no hang, and once the login task is gone the live client objects and interface windows
// are back to what they were before the session.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "engine/core/camera.h"
#include "app/Client/session/sclient.h"
#include "app/Client/social/chatint.h"
#include "app/Client/social/group_windows.h"
#include "app/Client/social/session_social_area.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/social/ui_ptrade.h"
#include "app/Client/social/usermsg.h"
#include "app/Client/world/client_object.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkitem.h"
#include "app/Packets/pklifecycle.h"
#include "app/Packets/pkpositional.h"
#include "app/Packets/pkstarbase.h"
#include "tests/support/png_image.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_run.h"
#include "tests/support/session_scripts.h"

namespace peerfaults {

constexpr int32_t PLAYER = 100;
constexpr int32_t OTHER_SHIP = 500;
constexpr int32_t STATION = 300;
constexpr int32_t NOWHERE = 9999;  // no object has this id

enum class Phase { LOGIN_SCREEN, SECTOR_ENTRY, SPACE, DOCKED, TRADING };
enum class Ending {
  GOES_ON,         // a report; the session carries on and takes the next good message
  LOGIN_DIRECTLY,  // back to the login screen at once
  LOST_BOX,        // "Lost connection to server." in an OK box, whose OK leads back to the login screen
  GLOBAL_BOX,      // the login task's "Lost connection to the global server." box; OK quits
};

struct Case {
  const char* Name;
  Phase At;
  // What the sector server sends (bad messages) or does (close); empty for the login screen's case.
  std::function<void(netpeer::ScriptedPeer&)> Server;
  Ending Then;
};

// The case's name where a test's parameter is shown.
void PrintTo(const Case& c, std::ostream* out) { *out << c.Name; }

sessionpeer::ScriptMessage Chat_Line(const char* text) {
  return sessionpeer::Send_Message("chat line", [text] {
    auto m = std::make_unique<ClientChatEventPacketClass>();
    m->EventType = 3;
    m->PlayerName = "Vex";
    m->ChannelName = "Sector_1";
    m->Text = text;
    return m;
  });
}

void Close(netpeer::ScriptedPeer& peer) { peer.Close(); }

const Case CASES[] = {
    {"CutShort", Phase::SPACE,
     [](netpeer::ScriptedPeer& p) {
       // A creation with two bytes of its payload; a position update that stops inside its vector.
       p.Send_Raw(CreatePacketClass::TYPE, [](RawPacketClass& raw) { raw.Write_Short(7); });
       p.Send_Raw(SimplePositionalUpdatePacketClass::TYPE, [](RawPacketClass& raw) {
         raw.Write_Long(OTHER_SHIP);
         raw.Write_Long(0);
         raw.Write_Float(1.0f);
       });
     },
     Ending::GOES_ON},
    {"UnknownType", Phase::SPACE,
     [](netpeer::ScriptedPeer& p) {
       p.Send_Raw(4321, [](RawPacketClass& raw) { raw.Write_Long(1); });
       p.Send_Raw(-3, [](RawPacketClass&) {});
     },
     Ending::GOES_ON},
    {"CountBeyondData", Phase::SPACE,
     [](netpeer::ScriptedPeer& p) {
       // Replicated data announcing 3000 bytes and bringing 4; a friends list of 60 names with one.
       p.Send_Raw(AuxDataPacketClass::TYPE, [](RawPacketClass& raw) {
         raw.Write_Long(OTHER_SHIP);
         raw.Write_Short(3000);
         raw.Write_Long(0x01020304);
       });
       p.Send_Raw(ClientChatListPacketClass::TYPE, [](RawPacketClass& raw) {
         raw.Write_Long(0);
         raw.Write_Short_String("");
         raw.Write_Long(60);
         raw.Write_Short_String("Kel");
       });
     },
     Ending::GOES_ON},
    {"ObjectsThatDoNotExist", Phase::SPACE,
     [](netpeer::ScriptedPeer& p) {
       p.Send_Raw(SimplePositionalUpdatePacketClass::TYPE, [](RawPacketClass& raw) {
         raw.Write_Long(NOWHERE);
         Write_Unsigned(raw, 0);
         Write_Vector3(raw, Vector3(1, 2, 3));
         Write_Quaternion(raw, Quaternion(0, 0, 0, 1));
         Write_Vector3(raw, Vector3(0, 0, 0));
       });
       p.Send_Raw(AuxDataPacketClass::TYPE, [](RawPacketClass& raw) {
         raw.Write_Long(NOWHERE);
         raw.Write_Short(0);
       });
       p.Send_Raw(RemovePacketClass::TYPE, [](RawPacketClass& raw) { raw.Write_Long(NOWHERE); });
       p.Send_Raw(StarbaseSetPacketClass::TYPE, [](RawPacketClass& raw) {
         raw.Write_Long(NOWHERE);
         raw.Write_Byte(0);
         raw.Write_Byte(0);
       });
       p.Send_Raw(TradePacketClass::TYPE, [](RawPacketClass& raw) {
         raw.Write_Long(NOWHERE);
         raw.Write_Byte(0);
       });
     },
     Ending::GOES_ON},
    {"DisconnectOnTheLoginScreen", Phase::LOGIN_SCREEN, nullptr, Ending::GLOBAL_BOX},
    {"DisconnectDuringTheSectorEntry", Phase::SECTOR_ENTRY, &Close, Ending::LOGIN_DIRECTLY},
    {"DisconnectInSpace", Phase::SPACE, &Close, Ending::LOST_BOX},
    {"DisconnectDocked", Phase::DOCKED, &Close, Ending::LOST_BOX},
    {"DisconnectTrading", Phase::TRADING, &Close, Ending::LOST_BOX},
};

class SessionPeerFaults : public sessiontest::SessionRun, public ::testing::WithParamInterface<Case> {
 protected:
  SessionPeerFaults() {
    Expect_Report(" sclient_packets_social.cpp 299", "the trade message names an object that does not exist");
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

  // The box of the view (open or not) and a click on its first option.
  static DialogBoxClass* Box_Of(UIViewClass* view) {
    return view != nullptr ? dynamic_cast<DialogBoxClass*>(view->Get_Dialog_Box()) : nullptr;
  }
  bool Click_Box_OK(UIViewClass* view) {
    DialogBoxClass* box = Box_Of(view);
    if (box == nullptr) return ADD_FAILURE() << "no box", false;
    // The option's button: the centre of its box as its layer's camera shows it.
    GadgetClass* option = box->Peek_Option_Gadget(0);
    RenderObjGadgetClass* shown = option != nullptr ? option->As_Render_Obj_Gadget() : nullptr;
    CameraClass* camera = shown != nullptr ? shown->Get_Layer().Peek_Camera() : nullptr;
    if (camera == nullptr) return ADD_FAILURE() << "the box has no option to click", false;
    float centre[3], extent[3];
    option->Get_Bounding_Box(centre, extent);
    Vector2 view_min, view_max;
    camera->Get_Viewport(view_min, view_max);
    Vector3 ndc;
    if (camera->Project(ndc, Vector3(centre[0], centre[1], centre[2])) != CameraClass::INSIDE_FRUSTUM)
      return ADD_FAILURE() << "the box's option is off the screen", false;
    struct {
      int X, Y;
    } p{int((view_min.x + (ndc.x + 1.0f) * 0.5f * (view_max.x - view_min.x)) * e2e::CLIENT_WIDTH),
        int((view_min.y + (1.0f - ndc.y) * 0.5f * (view_max.y - view_min.y)) * e2e::CLIENT_HEIGHT)};
    // The projected centre can sit on the button's upper rim: clicks down its middle until one answers.
    // The answer may end the session, and its view and box with it: the box is looked up again.
    auto open = [this, view, box]() {
      if (view != static_cast<UIViewClass*>(Login_Task() != nullptr ? Login_Task()->Peek_View() : nullptr)) {
        SpaceClientClass* client = Space_Client();
        if (client == nullptr) return false;
      }
      return box->Is_Active();
    };
    for (int dy = 0; dy <= 24 && open(); dy += 6) {
      plat::window::Post_Mouse_Move(p.X, p.Y + dy);
      Simulate_Ms(50);
      plat::window::Post_Mouse_Button(1, true, p.X, p.Y + dy);
      Simulate_Ms(50);
      plat::window::Post_Mouse_Button(1, false, p.X, p.Y + dy);
      Simulate_Ms(200);
    }
    if (open()) return ADD_FAILURE() << "the clicks below " << p.X << ", " << p.Y << " did not answer the box", false;
    return true;
  }
  // The box is up with its text: letters across the middle of the screen.
  void Expect_Box_Drawn(const std::string& name) {
    const png::Image shot = Screen_Shot("fault_" + name);
    ASSERT_GT(shot.Width, 0);
    int ink = 0;
    for (int y = shot.Height / 3; y < shot.Height * 2 / 3; ++y)
      for (int x = shot.Width / 4; x < shot.Width * 3 / 4; ++x) {
        const uint8_t* p = shot.At(x, y);
        ink += p[0] > 180 && p[1] > 180 && p[2] > 180 ? 1 : 0;
      }
    EXPECT_GT(ink, 100) << name << ": the box's text in the middle of the screen";
    // Every texture in place: none of the engine's magenta stand-in (its OK button included).
    int stand_in = 0;
    for (size_t i = 0; i + 2 < shot.Rgb.size(); i += 3) stand_in += shot.Rgb[i] == 255 && shot.Rgb[i + 1] == 0 && shot.Rgb[i + 2] == 255;
    EXPECT_EQ(stand_in, 0) << name << ": a texture is missing";
  }
  // The screen above the chat window (the room or space behind the box) is not all black.
  static int Lit_Above_The_Chat(const png::Image& shot) {
    int lit = 0;
    for (int y = 0; y < shot.Height * 2 / 3; ++y)
      for (int x = 0; x < shot.Width; ++x) {
        const uint8_t* p = shot.At(x, y);
        lit += p[0] + p[1] + p[2] > 60 ? 1 : 0;
      }
    return lit;
  }

  // The login screen after the session: the login task has the focus on its login screen and has
  // connected again (the global server takes the second connection and answers its version check).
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
    EXPECT_EQ(Login_Task()->Get_State(), LoginTaskClass::STATE_LOGIN);
    EXPECT_TRUE(Login_Task()->Is_Connected());
  }
};

TEST_P(SessionPeerFaults, EndsInAReportOrABoxAndCleanly) {
  const Case& c = GetParam();
  ReportCapture reports;
  ASSERT_TRUE(Start_Session(false));
  const int windows_before = InterfaceClass::Get_Live_Count();
  EXPECT_EQ(ClientObjectClass::Get_Live_Count(), 0);

  if (c.At == Phase::LOGIN_SCREEN) {
    ScreensOptions s;
    ASSERT_TRUE(Open_Login_Screen(s));
    Global->Close();
    ASSERT_TRUE(Global->Run()) << Global->Transcript_Text();
    ASSERT_TRUE(Wait_Until([this] { return Login_Task() != nullptr && Login_Task()->Get_State() == LoginTaskClass::STATE_ERROR; }))
        << "the lost connection stops the front end";
    DialogBoxClass* box = Box_Of(Login_Task()->Peek_View());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->Is_Active());
    EXPECT_STREQ(box->Get_Type_Name(), "OK");
    Simulate_Ms(500);
    Expect_Box_Drawn(c.Name);
    ASSERT_TRUE(Click_Box_OK(Login_Task()->Peek_View()));
    // The OK quits the front end: the kernel is told to stop.
    EXPECT_TRUE(Wait_Until([this] { return Kernel->Is_Quitting(); }, 3000)) << "OK quits";
    LoginTaskClass* login = Login_Task();
    if (login != nullptr) Kernel->Remove_Task(login);
    EXPECT_EQ(InterfaceClass::Get_Live_Count(), windows_before) << "the login screen's windows are all gone";
    return;
  }

  ASSERT_TRUE(Enter_Game_Through_Screens());
  if (c.At == Phase::SECTOR_ENTRY) {
    // The sector server takes the login and goes away before it starts the session.
    c.Server(*Sector);
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Simulate_Ms(500);
  } else {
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
    SpaceClientClass* client = Space_Client();
    ASSERT_NE(client, nullptr);
    EXPECT_GE(ClientObjectClass::Get_Live_Count(), 3) << "the sector's objects";
    if (c.At == Phase::DOCKED) {
      // Docked as a server docks the player: the player's own figure, the starbase order, then its rooms.
      sessionpeer::Add_To_Peer(*Sector, {sessionscripts::Figure(o.PlayerID, "Ilsa", "Marr"), sessionscripts::Starbase_Set(STATION, 0),
                                         sessionscripts::Lounge_Message(STATION)});
      ASSERT_TRUE(Sector->Run());
      Simulate_Ms(500);
      ASSERT_TRUE(client->In_Starbase_View());
    } else if (c.At == Phase::TRADING) {
      Sector->Send_Raw(TradePacketClass::TYPE, [](RawPacketClass& raw) {
        raw.Write_Long(OTHER_SHIP);
        raw.Write_Byte(0);
      });
      ASSERT_TRUE(Sector->Run());
      Simulate_Ms(300);
      PlayerTradeInterface* trade = Trade_Window_Of(client->Peek_Main_View());
      ASSERT_NE(trade, nullptr);
      ASSERT_TRUE(trade->Is_Active()) << "the trade window is open";
    }
    reports.Clear();
    c.Server(*Sector);
    if (c.Then == Ending::GOES_ON) sessionpeer::Add_To_Peer(*Sector, {Chat_Line("still here")});
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Simulate_Ms(500);
  }

  switch (c.Then) {
    case Ending::GOES_ON: {
      // Each bad message was reported; the good line after them arrived; the session is in its sector.
      EXPECT_GT(reports.Count(), 0u) << "a report of the bad message";
      EXPECT_NE(Chat_History().find("still here"), std::string::npos) << Chat_History();
      ClientTask* game = Game_Task();
      ASSERT_NE(game, nullptr) << "the session goes on";
      EXPECT_EQ(game->Get_Mode(), ClientTask::MODE_SECTOR);
      EXPECT_EQ(Space_Client()->Find_Object(NOWHERE), nullptr);
      // Then the player logs off as usual.
      Space_Client()->Log_Off(SpaceClientClass::LOGOFF_LOGIN);
      Sector->Expect_Passing_Others(LogoffRequestPacketClass::TYPE);
      Sector->Send_Raw(LogoffConfirmationPacketClass::TYPE, [](RawPacketClass&) {});
      ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
      Simulate_Ms(1000);
      break;
    }
    case Ending::LOGIN_DIRECTLY:
      break;
    case Ending::LOST_BOX: {
      SpaceClientClass* client = Space_Client();
      ASSERT_NE(client, nullptr) << "the session waits for the player to read the box";
      UIViewClass* view = client->In_Starbase_View() ? static_cast<UIViewClass*>(client->Peek_Starbase_View())
                                                      : static_cast<UIViewClass*>(client->Peek_Main_View());
      DialogBoxClass* box = Box_Of(view);
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(box->Is_Active()) << "the lost-connection box";
      EXPECT_STREQ(box->Get_Type_Name(), "OK");
      EXPECT_NE(Chat_History().find("Lost connection to server."), std::string::npos) << Chat_History();
      Expect_Box_Drawn(c.Name);
      if (c.At == Phase::DOCKED) {
        // The box stands over the starbase's room, not over a black screen.
        const png::Image shot = Screen_Shot(std::string("fault_") + c.Name + "_room");
        const int lit = Lit_Above_The_Chat(shot);
        EXPECT_GT(lit, shot.Width * shot.Height / 8) << "the room behind the box (" << lit << " lit pixels)";
      }
      ASSERT_TRUE(Click_Box_OK(view));
      Simulate_Ms(500);
      break;
    }
    case Ending::GLOBAL_BOX:
      break;
  }
  Expect_Back_On_The_Login_Screen();
  EXPECT_EQ(ClientObjectClass::Get_Live_Count(), 0) << "the session's objects are all gone";
  // The player quits on the login screen and the login task goes: every window it and the session
  // made is gone.
  LoginTaskClass* login = Login_Task();
  ASSERT_NE(login, nullptr);
  login->Quit();
  Simulate_Ms(100);
  ASSERT_TRUE(Kernel->Is_Quitting());
  EXPECT_TRUE(Kernel->Remove_Task(login));
  Simulate_Ms(100);
  EXPECT_EQ(InterfaceClass::Get_Live_Count(), windows_before) << "windows left over";
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionPeerFaults, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

// Messages whose ids do not fit what the session knows: docking at a ship or at the player's own
// id, a tow to a ship, a trade opened with the player himself, his ship or an id of nothing known.
// Each is reported and leaves the session as it was (its view kind, its windows, no trade); the
// well-formed messages after them still trade, dock and leave.
class SessionInconsistentIds : public sessiontest::SessionRun {
 protected:
  SessionInconsistentIds() {
    Expect_Reports({" sclient_packets_social.cpp 299", " sclient_packets_world.cpp 370", " sclient_packets_world.cpp 386"},
                   "the messages name objects of the wrong kind for a trade partner or a starbase");
  }
};

TEST_F(SessionInconsistentIds, AreReportedAndLeaveTheSessionAsItWas) {
  ASSERT_TRUE(Start_Session(false));
  ASSERT_TRUE(Enter_Game());
  sessionpeer::OpeningOptions o;
  o.WithLogin = false;
  o.WithLogoff = false;
  o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner"));
  o.Objects.push_back(sessionpeer::Sample_Ship(OTHER_SHIP, 0, "Kestrel", Vector3(300, 0, 0)));
  o.Objects.push_back(sessionpeer::Sample_Station(STATION));
  sessionpeer::Add_To_Peer(*Sector, sessionpeer::Opening_Script(o));
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(500);
  SpaceClientClass* client = Space_Client();
  ASSERT_NE(client, nullptr);
  ASSERT_EQ(client->Get_Player_ID(), o.PlayerID);
  ASSERT_EQ(client->Get_Second_Object_ID(), o.ShipID);
  PlayerTradeInterface* trade = Trade_Window_Of(client->Peek_Main_View());
  ASSERT_NE(trade, nullptr);
  const int32_t type_before = client->Get_Client_Type();
  const int windows_before = InterfaceClass::Get_Live_Count();

  auto dock = [](int32_t id) {
    return sessionpeer::Send("dock", StarbaseSetPacketClass::TYPE, [id](RawPacketClass& raw) {
      raw.Write_Long(id);
      raw.Write_Byte(0);
      raw.Write_Byte(0);
    });
  };
  auto tow = [](int32_t id) {
    return sessionpeer::Send("tow", StarbaseTowPacketClass::TYPE, [id](RawPacketClass& raw) {
      for (int32_t value : {id, 0, 0, 10, 0, 0}) raw.Write_Long(value);
    });
  };
  auto trade_with = [](int32_t id, uint8_t type) {
    return sessionpeer::Send("trade", TradePacketClass::TYPE, [id, type](RawPacketClass& raw) {
      raw.Write_Long(id);
      raw.Write_Byte(type);
    });
  };
  struct Bad {
    const char* Name;
    sessionpeer::ScriptMessage Message;
    const char* Report;
  };
  const Bad cases[] = {
      {"dock at another ship", dock(OTHER_SHIP), "Can_Be_Starbase"},
      {"dock at the player's ship", dock(o.ShipID), "Can_Be_Starbase"},
      {"dock at the player's own id", dock(o.PlayerID), "Can_Be_Starbase"},
      {"tow to another ship", tow(OTHER_SHIP), "Can_Be_Starbase"},
      {"trade with the player himself", trade_with(o.PlayerID, 0), "Can_Be_Trade_Partner"},
      {"trade with the player's ship", trade_with(o.ShipID, 0), "Can_Be_Trade_Partner"},
      {"trade with an id of nothing", trade_with(NOWHERE, 0), "Can_Be_Trade_Partner"},
  };
  for (const Bad& c : cases) {
    ReportCapture reports;
    sessionpeer::Add_To_Peer(*Sector, {c.Message});
    ASSERT_TRUE(Sector->Run()) << c.Name << Sector->Transcript_Text();
    Simulate_Ms(300);
    ASSERT_EQ(client, Space_Client()) << c.Name;
    EXPECT_TRUE(reports.Contains(c.Report)) << c.Name;
    EXPECT_EQ(client->Get_Client_Type(), type_before) << c.Name;
    EXPECT_FALSE(client->In_Starbase_View()) << c.Name;
    EXPECT_EQ(client->Peek_Starbase_View(), nullptr) << c.Name;
    EXPECT_EQ(client->Peek_Current_View(), client->Peek_Main_View()) << c.Name;
    EXPECT_FALSE(trade->Is_Active()) << c.Name;
    EXPECT_EQ(client->Get_Trade_Partner_ID(), 0) << c.Name;
    EXPECT_EQ(InterfaceClass::Get_Live_Count(), windows_before) << c.Name << ": windows";
  }

  // The well-formed messages keep their meaning: a trade with the other ship opens and closes the
  // window, the station docks the player and lets him out again.
  sessionpeer::Add_To_Peer(*Sector, {trade_with(OTHER_SHIP, 0)});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(300);
  EXPECT_TRUE(trade->Is_Active());
  EXPECT_EQ(client->Get_Trade_Partner_ID(), OTHER_SHIP);
  sessionpeer::Add_To_Peer(*Sector, {trade_with(OTHER_SHIP, 1)});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(300);
  EXPECT_FALSE(trade->Is_Active());
  EXPECT_EQ(client->Get_Trade_Partner_ID(), 0);
  sessionpeer::Add_To_Peer(*Sector, {dock(STATION)});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(300);
  EXPECT_TRUE(client->In_Starbase_View());
  EXPECT_EQ(client->Get_Client_Type(), SpaceClientClass::CLIENT_TYPE_STARBASE);
  sessionpeer::Add_To_Peer(*Sector, {sessionpeer::Send("leave", StarbaseSetPacketClass::TYPE, [](RawPacketClass& raw) {
                                       raw.Write_Long(STATION);
                                       raw.Write_Byte(1);
                                       raw.Write_Byte(0);
                                     })});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(300);
  EXPECT_FALSE(client->In_Starbase_View());
  EXPECT_EQ(client->Get_Client_Type(), type_before);
}

}  // namespace peerfaults
