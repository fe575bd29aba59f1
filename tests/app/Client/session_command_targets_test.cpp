// The session's commands and developer keys reaching the program's areas: "/art name" flips the names
// under the mouse of the session's radar system, the C key flips the chase camera's tilt following, and a
// session without a radar says so; the main view's switches and the chat panel's own commands, channel,
// reply mode and light editor are reached too. What the session says shows in its chat panel.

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
#include "app/Client/social/chatgadg.h"
#include "app/Client/social/chatint.h"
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
#include "tests/support/program_chat_panel.h"
#include "tests/support/shown_target_view.h"

namespace {

class CommandTargetClient : public SpaceClientClass {
 public:
  CommandTargetClient() : SpaceClientClass(nullptr, Program_Session_Areas()) {}
  using SpaceClientClass::CameraManager;
  using SpaceClientClass::ChatPanel;
  using SpaceClientClass::MainView;
  using SpaceClientClass::CurrentView;
  using SpaceClientClass::SectorSound;
  using SpaceClientClass::StarbaseView;
  void Set_Planet(bool planet) { ClientType = planet ? CLIENT_TYPE_PLANET : 0; }
};

CommandTargetClient* ViewClient = nullptr;

// The panel state of the quit screen, which Escape asks the chat panel for.
constexpr int32_t QUIT_PANEL_STATE = 2;

class CommandTargets : public ::testing::Test {
 protected:
  void SetUp() override {
    OptionsClass::Create_Instance(ClientRenderSettings{});
    Client = std::make_unique<CommandTargetClient>();
    Chat = std::make_unique<chattest::ProgramChatPanel>(Client.get());
    ASSERT_NE(Chat->Panel(), nullptr);
    Client->ChatPanel = Chat->Get();
    Client->Set_Player_ID(40);
    Chat->Forget_Lines();
  }
  void TearDown() override {
    Client->ChatPanel = nullptr;
    Chat.reset();
    Client.reset();
    OptionsClass::Destroy_Instance();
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

  std::unique_ptr<CommandTargetClient> Client;
  std::unique_ptr<chattest::ProgramChatPanel> Chat;
};

TEST_F(CommandTargets, ArtNameFlipsTheSessionsRadarNames) {
  Add_Player_Ship("[DEV] Tamsin");
  // No radar system yet.
  EXPECT_TRUE(Client->Handle_Command("/art name"));
  EXPECT_EQ(Chat->Lines(), std::vector<std::string>{"The radar's name display is not available."});

  RadarSystemClass radar(Client.get());
  CommandTargetClient other;
  RadarSystemClass other_radar(&other);
  // The names under the mouse are a developer tool: without the developer switch the radar refuses,
  // whatever the ship is called.
  const bool allowed = RadarSystemClass::Developer_Tools_Allowed();
  RadarSystemClass::Developer_Tools_Allowed() = false;
  Chat->Forget_Lines();
  EXPECT_TRUE(Client->Handle_Command("/art name"));
  EXPECT_FALSE(radar.Is_Showing_Names_Under_Mouse());
  EXPECT_EQ(Chat->Lines(), std::vector<std::string>{"The radar's name display is not available."});

  RadarSystemClass::Developer_Tools_Allowed() = true;
  Chat->Forget_Lines();
  EXPECT_TRUE(Client->Handle_Command("/art name"));
  EXPECT_TRUE(radar.Is_Showing_Names_Under_Mouse());
  EXPECT_FALSE(other_radar.Is_Showing_Names_Under_Mouse());
  EXPECT_TRUE(Client->Handle_Command("/ART NAME"));
  EXPECT_FALSE(radar.Is_Showing_Names_Under_Mouse());
  EXPECT_EQ(Chat->Lines(), (std::vector<std::string>{"Showing of objects under mouse.",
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
  EXPECT_EQ(Chat->Last_Line(), before ? "Camera does not follow target tilting." : "Camera follows target tilting.");
  EXPECT_TRUE(Client->Debug_Keys(key));
  EXPECT_EQ(manager.Get_Chase_Follow_Tilt(), before);
  Client->CameraManager = nullptr;
}

// One step of the program's start-up install, by its name, taken out again when the object goes.
class InstalledStep {
 public:
  explicit InstalledStep(const char* name) {
    for (const ClientHookStep& step : Client_Hook_Steps())
      if (std::string(step.Name) == name) Step = &step;
    if (Step != nullptr) Step->Install();
  }
  ~InstalledStep() {
    if (Step != nullptr) Step->Remove();
  }
  InstalledStep(const InstalledStep&) = delete;
  InstalledStep& operator=(const InstalledStep&) = delete;
  bool Found() const { return Step != nullptr; }

 private:
  const ClientHookStep* Step = nullptr;
};

// Each command reaches the program's main view or the session's chat panel. The main view here has no
// terrain and no scenes, so the terrain's commands answer that they did nothing; the light editor is
// the option area's dialog.
TEST_F(CommandTargets, MainViewAndChatPanelCommandsReachTheirTargets) {
  InstalledStep dialogs("option, help and petition dialogs");
  ASSERT_TRUE(dialogs.Found());
  viewtest::ShownTargetView main(Client.get());
  auto* view = dynamic_cast<MainView*>(main.Get());
  ASSERT_NE(view, nullptr);
  Client->MainView = view;
  ChatPanelInterface* panel = Chat->Panel();
  Client->Set_Debug_Mode(true);
  Client->Set_Planet(true);

  auto key = [](int code, uint16_t flags) {
    InputEvent event;
    event.Code = code;
    event.Flags = flags;
    return event;
  };
  // The collision mesh goes to the view's target.
  auto* target = new ClientObjectClass(Client->Get_Object_Session(), 0, 300);
  Client->Add_Object(target);
  main.Show_Target(target);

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
    Chat->Forget_Lines();
    if (row.Command != nullptr) {
      EXPECT_TRUE(Client->Handle_Command(row.Command));
    } else {
      EXPECT_TRUE(Client->Debug_Keys(row.Key));
    }
    if (row.Said != nullptr) {
      EXPECT_EQ(Chat->Last_Line(), row.Said);
    } else {
      EXPECT_EQ(Chat->Lines(), std::vector<std::string>{});
    }
    EXPECT_TRUE(row.Holds());
  }

  main.Show_Target(nullptr);
  Client->MainView = nullptr;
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
  auto parent = [&] { return std::string(profile.Peek_Profile_Iterator()->Get_Parent()->Get_Name()); };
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
    Chat->Forget_Lines();
    EXPECT_TRUE(Client->Debug_Keys(row.Key));
    EXPECT_EQ(parent(), row.Parent);
    EXPECT_EQ(Chat->Lines(), std::vector<std::string>{});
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
  const std::vector<std::string> listed = Chat->Lines();
  ASSERT_GE(listed.size(), 2u);
  EXPECT_EQ(listed[listed.size() - 2], "Sector sound: band -1 of 0.");
  EXPECT_EQ(listed.back(), "Ambient channel 1 of 2.");
  Client->SectorSound = nullptr;

  {
    InstalledStep sounds("starbase sounds");
    ASSERT_TRUE(sounds.Found());
    StarbaseViewClass starbase(nullptr, 4);
    auto* sound = dynamic_cast<StarbaseSoundClass*>(static_cast<AmbientSoundManagerClass*>(starbase.Peek_Sound()));
    ASSERT_NE(sound, nullptr);
    sound->Set_Room(StarbaseSoundClass::BAZAAR, 0);
    Client->StarbaseView = &starbase;
    Client->CurrentView = &starbase;
    Chat->Forget_Lines();
    EXPECT_TRUE(Client->Debug_Keys(Key('N', INPUT_FLAG_ALT)));
    EXPECT_EQ(Chat->Lines(), (std::vector<std::string>{"Starbase sound: room " + std::to_string(starbase.Get_Current_Room()) + ".",
                                                "Ambient channel 2 of 5."}));
    Client->CurrentView = View.get();
    Client->StarbaseView = nullptr;
  }
  // Outside the starbase the same key names the music.
  Chat->Forget_Lines();
  EXPECT_TRUE(Client->Debug_Keys(Key('N', INPUT_FLAG_ALT)));
  EXPECT_EQ(Chat->Lines(), std::vector<std::string>{"Silence"});
}

// Escape closes the chat panel's child windows; in space, with none open, it asks the panel for the
// quit screen (panel state 2), which the panel's next update opens.
TEST_F(ViewedSession, EscapeInSpaceAsksForTheQuitScreenWhenNothingIsOpen) {
  ChatPanelInterface* panel = Chat->Panel();
  const InputEvent escape = Key(27, 0);

  // Nothing open, in space: the quit screen is asked for.
  EXPECT_TRUE(Client->Key_Commands(escape));
  EXPECT_EQ(panel->Get_Panel_State(), QUIT_PANEL_STATE);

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
}

}  // namespace
