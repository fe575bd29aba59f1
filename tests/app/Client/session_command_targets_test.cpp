// The client's own targets of the session's commands and developer keys, as the start-up installs
// them: "/art name" flips the names under the mouse of the session's radar system, the C key flips the
// chase camera's tilt following, and a session without a radar says so; the main view's switches and
// the chat panel's own commands, channel, reply mode and light editor are reached through the same table.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/client_hooks.h"
#include "app/Client/figures/charview.h"
#include "Qflib/profile.h"
#include "app/Client/hud/radar_system.h"
#include "app/Client/screens/ambience.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/session_command_hooks.h"
#include "app/Client/session/session_hooks.h"
#include "app/Client/social/chatgadg.h"
#include "app/Client/social/chatint.h"
#include "app/Client/social/social_hooks.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/social/usermsg.h"
#include "app/Client/views/camera_manager.h"
#include "app/Client/views/mainview.h"
#include "app/Client/views/sbaseview.h"
#include "app/Client/world/client_object.h"
#include "app/input/input_event.h"
#include "app/kernel/options.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/linear_buffer.h"
#include "tests/support/aux_update_writer.h"

namespace {

std::vector<std::string>& Chat() {
  static std::vector<std::string> lines;
  return lines;
}

class CommandTargetClient : public SpaceClientClass {
 public:
  CommandTargetClient() : SpaceClientClass(nullptr) {}
  using SpaceClientClass::CameraManager;
  using SpaceClientClass::ChatPanel;
  using SpaceClientClass::MainView;
  using SpaceClientClass::CurrentView;
  using SpaceClientClass::SectorSound;
  using SpaceClientClass::StarbaseView;
  void Set_Planet(bool planet) { ClientType = planet ? CLIENT_TYPE_PLANET : 0; }
};

CommandTargetClient* ViewClient = nullptr;
ClientObjectClass* TargetOfView = nullptr;

int PanelMark = 0;

class CommandTargets : public ::testing::Test {
 protected:
  void SetUp() override {
    Chat().clear();
    SessionSocialHooks social;
    social.Add_Chat_Line = [](SessionWindowClass*, const char* text, const Vector3&) { Chat().push_back(text); };
    PreviousSocial = Set_Session_Social_Hooks(social);
    PreviousCommands = Get_Session_Command_Hooks();
    Install_Session_Command_Hooks();
    OptionsClass::Create_Instance(ClientRenderSettings{});
    Client = std::make_unique<CommandTargetClient>();
    Client->ChatPanel = reinterpret_cast<SessionWindowClass*>(&PanelMark);
    Client->Set_Player_ID(40);
  }
  void TearDown() override {
    Client->ChatPanel = nullptr;
    Client.reset();
    OptionsClass::Destroy_Instance();
    Set_Session_Command_Hooks(PreviousCommands);
    Set_Session_Social_Hooks(PreviousSocial);
  }
  void Add_Player_Ship(const char* name) {
    auto* ship = new ClientObjectClass(Client->Get_Object_Session(), 1, 40);
    std::unique_ptr<AuxRecordNode> sender(Create_Aux_Data(1, 40));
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

  SessionSocialHooks PreviousSocial;
  SessionCommandHooks PreviousCommands;
  std::unique_ptr<CommandTargetClient> Client;
};

TEST_F(CommandTargets, ArtNameFlipsTheSessionsRadarNames) {
  Add_Player_Ship("[DEV] Tamsin");
  // No radar system yet.
  EXPECT_TRUE(Client->Handle_Command("/art name"));
  EXPECT_EQ(Chat(), std::vector<std::string>{"The radar's name display is not available."});

  RadarSystemClass radar(Client.get());
  CommandTargetClient other;
  RadarSystemClass other_radar(&other);
  // The names under the mouse are a developer tool: without the developer switch the radar refuses,
  // whatever the ship is called.
  const bool allowed = RadarSystemClass::Developer_Tools_Allowed();
  RadarSystemClass::Developer_Tools_Allowed() = false;
  Chat().clear();
  EXPECT_TRUE(Client->Handle_Command("/art name"));
  EXPECT_FALSE(radar.Is_Showing_Names_Under_Mouse());
  EXPECT_EQ(Chat(), std::vector<std::string>{"The radar's name display is not available."});

  RadarSystemClass::Developer_Tools_Allowed() = true;
  Chat().clear();
  EXPECT_TRUE(Client->Handle_Command("/art name"));
  EXPECT_TRUE(radar.Is_Showing_Names_Under_Mouse());
  EXPECT_FALSE(other_radar.Is_Showing_Names_Under_Mouse());
  EXPECT_TRUE(Client->Handle_Command("/ART NAME"));
  EXPECT_FALSE(radar.Is_Showing_Names_Under_Mouse());
  EXPECT_EQ(Chat(), (std::vector<std::string>{"Showing of objects under mouse.",
                                              "No longer showing name of objects under mouse."}));
  RadarSystemClass::Developer_Tools_Allowed() = allowed;
}

TEST_F(CommandTargets, TheCKeyFlipsTheChaseCamerasTiltFollowing) {
  Client->Set_Debug_Mode(true);
  CameraManagerClass manager(Client.get());
  Client->CameraManager = &manager;
  const bool before = manager.Get_Chase_Follow_Tilt();
  InputEvent key;
  key.Code = 'C';
  EXPECT_TRUE(Client->Debug_Keys(key));
  EXPECT_EQ(manager.Get_Chase_Follow_Tilt(), !before);
  EXPECT_EQ(Chat().back(), before ? "Camera does not follow target tilting." : "Camera follows target tilting.");
  EXPECT_TRUE(Client->Debug_Keys(key));
  EXPECT_EQ(manager.Get_Chase_Follow_Tilt(), before);
  Client->CameraManager = nullptr;
}

// Each command reaches the real main view or chat panel through the start-up's entries. The main view
// here has no terrain and no scenes, so the terrain's commands answer that they did nothing.
TEST_F(CommandTargets, MainViewAndChatPanelCommandsReachTheirTargets) {
  ClientViewHooks view_hooks;
  view_hooks.Get_Client = [](void*) -> void* { return ViewClient; };
  const ClientViewHooks old_view_hooks = Get_Client_View_Hooks();
  Set_Client_View_Hooks(view_hooks);
  ViewClient = Client.get();
  int task = 0;
  auto view = std::make_unique<MainView>(&task);
  Client->MainView = view.get();

  // A real chat panel of the session; chat lines still go to the recorder.
  const SessionHudHooks old_hud = Get_Session_Hud_Hooks();
  const SessionSocialHooks capture = Get_Session_Social_Hooks();
  Install_Chat_Hooks();
  SessionWindowClass* window = Get_Session_Social_Hooks().Create_Chat_Panel(Client.get());
  ChatPanelInterface* panel = As_Chat_Panel(window);
  ASSERT_NE(panel, nullptr);
  Set_Session_Social_Hooks(capture);
  Client->ChatPanel = window;
  Client->Set_Debug_Mode(true);
  Client->Set_Planet(true);

  auto key = [](int code, uint16_t flags) {
    InputEvent event;
    event.Code = code;
    event.Flags = flags;
    return event;
  };
  // The collision mesh goes to the view's target.
  const SessionViewHooks old_views = Get_Session_View_Hooks();
  SessionViewHooks views = old_views;
  views.Main_View_Get_Target = [](ClientViewClass*) { return TargetOfView; };
  Set_Session_View_Hooks(views);
  TargetOfView = new ClientObjectClass(Client->Get_Object_Session(), 0, 300);
  Client->Add_Object(TargetOfView);

  struct Row {
    const char* Name;
    std::function<void()> Before;
    const char* Command;  // a typed line, or null for the key
    InputEvent Key;
    const char* Said;     // the last chat line, or null when nothing may be said
    std::function<bool()> Holds;
  };
  auto nothing = [] {};
  auto always = [] { return true; };
  const Row rows[] = {
      {"decorations without terrain", nothing, "/deco", {}, "Decoration rendering is off.", always},
      {"collision mesh without a world scene", nothing, "/colmesh", {}, "Could not create collision mesh.", always},
      {"shore without terrain", nothing, "/shore", {}, "Shore line not captured: shore.tga could not be written.",
       always},
      {"time of day paused", nothing, nullptr, key('L', INPUT_FLAG_ALT), "Time of Day Paused.",
       [&] { return view->TimeOfDayPaused; }},
      {"time of day resumed", nothing, nullptr, key('L', INPUT_FLAG_ALT), "Time of Day Unpaused.",
       [&] { return !view->TimeOfDayPaused; }},
      {"resource display on", nothing, nullptr, key(220, 0), "Resource information display is on.",
       [&] { return view->ResourceDisplay; }},
      {"the chat window's own command", nothing, "/chat page", {}, nullptr,
       [&] { return panel->Peek_Chat_Display()->Peek_History()->Is_Page_Mode(); }},
      {"no private channel", nothing, "/rad hello", {}, "COMPUTER: Not monitoring a private channel.", always},
      {"the panel's private channel", [&] { panel->Set_Channel_Name("Den"); }, "/rad", {},
       "COMPUTER: No message to send.", always},
      {"reply mode", [&] { panel->Note_Private_Sender("Vex"); }, "/r", {}, nullptr, [&] {
         return panel->Get_Tell_Name() == "Vex" && panel->Get_Destination_Type() == 9 && panel->Peek_Entry()->Is_Typing();
       }},
      {"the debug toggle opens the light editor", nothing, nullptr, key('Z', 0), nullptr,
       [&] { return panel->Peek_Light_Editor() != nullptr; }},
      {"and closes it again", nothing, nullptr, key('Z', 0), nullptr,
       [&] { return panel->Peek_Light_Editor() == nullptr; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    row.Before();
    Chat().clear();
    if (row.Command != nullptr) {
      EXPECT_TRUE(Client->Handle_Command(row.Command));
    } else {
      EXPECT_TRUE(Client->Debug_Keys(row.Key));
    }
    if (row.Said != nullptr) {
      ASSERT_FALSE(Chat().empty());
      EXPECT_EQ(Chat().back(), row.Said);
    } else {
      EXPECT_EQ(Chat(), std::vector<std::string>{});
    }
    EXPECT_TRUE(row.Holds());
  }

  TargetOfView = nullptr;
  Set_Session_View_Hooks(old_views);
  Client->ChatPanel = nullptr;
  Client->MainView = nullptr;
  Get_Session_Hud_Hooks().Release_Window(window);
  Set_Session_Hud_Hooks(old_hud);
  view.reset();
  ViewClient = nullptr;
  Set_Client_View_Hooks(old_view_hooks);
}


InputEvent Key(int code, uint16_t flags) {
  InputEvent event;
  event.Code = code;
  event.Flags = flags;
  return event;
}

// A main view of the test's session, made current.
class ViewedSession : public CommandTargets {
 protected:
  void SetUp() override {
    CommandTargets::SetUp();
    ClientViewHooks view_hooks;
    view_hooks.Get_Client = [](void*) -> void* { return ViewClient; };
    OldViewHooks = Get_Client_View_Hooks();
    Set_Client_View_Hooks(view_hooks);
    ViewClient = Client.get();
    View = std::make_unique<MainView>(&Task);
    Client->MainView = View.get();
    Client->CurrentView = View.get();
    Client->Set_Debug_Mode(true);
  }
  void TearDown() override {
    Client->CurrentView = nullptr;
    Client->MainView = nullptr;
    View.reset();
    ViewClient = nullptr;
    Set_Client_View_Hooks(OldViewHooks);
    CommandTargets::TearDown();
  }
  int Task = 0;
  ClientViewHooks OldViewHooks;
  std::unique_ptr<MainView> View;
};

// Ctrl with a digit enters that child of the profile table and Ctrl with minus goes back up, but only
// while the session shows the table (debug display mode 3).
TEST_F(ViewedSession, DigitsAndTheSecondDebugKeyWalkTheProfileTable) {
  Profile_Reset();
  Profile_Enter("Frame");
  Profile_Enter("Render");
  Profile_Leave();
  Profile_Leave();
  MainViewProfileClass& profile = View->Get_Profile();
  profile.Init();
  auto parent = [&] { return std::string(profile.Peek_Cursor()->Get_Parent()->Get_Name()); };
  const std::string root = parent();
  const uint16_t ctrl = INPUT_FLAG_CONTROL;

  struct Row {
    const char* Name;
    int32_t DisplayMode;
    InputEvent Key;
    std::string Parent;
  };
  const Row rows[] = {
      {"not shown: the digit changes nothing", 1, Key('0', ctrl), root},
      {"shown: into the first child", 3, Key('0', ctrl), "Frame"},
      {"and into its child", 3, Key('0', ctrl), "Render"},
      {"a digit without a child stays", 3, Key('4', ctrl), "Render"},
      {"not shown: minus changes nothing", 0, Key(189, ctrl), "Render"},
      {"shown: back to the parent", 3, Key(189, ctrl), "Frame"},
      {"and to the root", 3, Key(189, ctrl), root},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    Client->Set_Debug_Display_Mode(row.DisplayMode);
    Chat().clear();
    EXPECT_TRUE(Client->Debug_Keys(row.Key));
    EXPECT_EQ(parent(), row.Parent);
    EXPECT_EQ(Chat(), std::vector<std::string>{});
  }
  profile.Shutdown();
}

// Shift+N lists the sector's ambience after the sound library's; Alt+N in the starbase view lists the
// starbase's, whose sound the production install makes with the view.
TEST_F(ViewedSession, TheSoundKeysListTheSectorAndStarbaseAmbience) {
  SectorSoundClass sector(9012);  // no such file: no bands
  sector.Allocate_Channels(2);
  sector.Set_Channel(1, 0, 0);
  Client->SectorSound = &sector;
  EXPECT_TRUE(Client->Debug_Keys(Key('N', INPUT_FLAG_SHIFT)));
  ASSERT_GE(Chat().size(), 2u);
  EXPECT_EQ(Chat()[Chat().size() - 2], "Sector sound: band -1 of 0.");
  EXPECT_EQ(Chat().back(), "Ambient channel 1 of 2.");
  Client->SectorSound = nullptr;

  const ClientHookStep* sounds = nullptr;
  for (const ClientHookStep& step : Client_Hook_Steps())
    if (std::string(step.Name) == "starbase sounds") sounds = &step;
  ASSERT_NE(sounds, nullptr);
  sounds->Install();
  {
    StarbaseViewClass starbase(nullptr, 4);
    auto* sound = dynamic_cast<StarbaseSoundClass*>(static_cast<AmbientSoundManagerClass*>(starbase.Peek_Sound()));
    ASSERT_NE(sound, nullptr);
    sound->Set_Room(StarbaseSoundClass::BAZAAR, 0);
    Client->StarbaseView = &starbase;
    Client->CurrentView = &starbase;
    Chat().clear();
    EXPECT_TRUE(Client->Debug_Keys(Key('N', INPUT_FLAG_ALT)));
    EXPECT_EQ(Chat(), (std::vector<std::string>{"Starbase sound: room " + std::to_string(starbase.Get_Current_Room()) + ".",
                                                "Ambient channel 2 of 5."}));
    Client->CurrentView = View.get();
    Client->StarbaseView = nullptr;
  }
  sounds->Remove();
  // Outside the starbase the same key names the music.
  Chat().clear();
  EXPECT_TRUE(Client->Debug_Keys(Key('N', INPUT_FLAG_ALT)));
  EXPECT_EQ(Chat(), std::vector<std::string>{"Silence"});
}

// Escape closes the chat panel's child windows; in space, with none open, it asks the panel for the
// quit screen (panel state 2), which the panel's next update opens.
TEST_F(ViewedSession, EscapeInSpaceAsksForTheQuitScreenWhenNothingIsOpen) {
  const SessionHudHooks old_hud = Get_Session_Hud_Hooks();
  const SessionSocialHooks capture = Get_Session_Social_Hooks();
  Install_Chat_Hooks();
  SessionWindowClass* window = Get_Session_Social_Hooks().Create_Chat_Panel(Client.get());
  ChatPanelInterface* panel = As_Chat_Panel(window);
  ASSERT_NE(panel, nullptr);
  SessionSocialHooks social = Get_Session_Social_Hooks();
  social.Add_Chat_Line = capture.Add_Chat_Line;
  Set_Session_Social_Hooks(social);
  Client->ChatPanel = window;
  const InputEvent escape = Key(27, 0);

  // Nothing open, in space: the quit screen is asked for.
  EXPECT_TRUE(Client->Key_Commands(escape));
  EXPECT_EQ(panel->Get_Panel_State(), ESCAPE_PANEL_STATE);

  // An option window open (the chat options): Escape closes it and asks for nothing.
  const ChatPanelDialogHooks old_dialogs = Get_Chat_Panel_Dialog_Hooks();
  ChatPanelDialogHooks dialogs;
  dialogs.Create_Dialog = [](ChatPanelInterface* owner, int32_t, int32_t, const char*) -> ChatPanelBaseClass* {
    return new ChatPanelBaseClass(owner);
  };
  Set_Chat_Panel_Dialog_Hooks(dialogs);
  panel->Set_Panel_State(3);
  panel->Update(0.0f);
  ASSERT_NE(panel->Peek_Option_Window(), nullptr);
  EXPECT_EQ(panel->Get_Panel_State(), 0);
  EXPECT_TRUE(Client->Key_Commands(escape));
  EXPECT_EQ(panel->Peek_Option_Window(), nullptr);
  EXPECT_EQ(panel->Get_Panel_State(), 0);
  Set_Chat_Panel_Dialog_Hooks(old_dialogs);

  // In the starbase view nothing is asked for.
  int other_view_mark = 0;
  Client->CurrentView = reinterpret_cast<ClientViewClass*>(&other_view_mark);
  EXPECT_TRUE(Client->Key_Commands(escape));
  EXPECT_EQ(panel->Get_Panel_State(), 0);
  Client->CurrentView = View.get();

  Client->ChatPanel = nullptr;
  Get_Session_Hud_Hooks().Release_Window(window);
  Set_Session_Hud_Hooks(old_hud);
  Set_Session_Social_Hooks(capture);
}

}  // namespace
