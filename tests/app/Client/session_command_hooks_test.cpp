// The client's own targets of the session's commands and developer keys, as the start-up installs
// them: "/art name" flips the names under the mouse of the session's radar system, the C key flips the
// chase camera's tilt following, and a session without a radar says so.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/client_hooks.h"
#include "app/Client/hud/radar_system.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/session_command_hooks.h"
#include "app/Client/session/session_hooks.h"
#include "app/Client/views/camera_manager.h"
#include "app/Client/world/client_object.h"
#include "app/input/input_event.h"
#include "app/kernel/options.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/linear_buffer.h"
#include "tests/support/aux_update_writer.h"

namespace {

// A static behind a function, so the captureless lambda installed in SetUp can reach it. It
// outlives each test, which is why SetUp clears it.
std::vector<std::string>& Chat() {
  static std::vector<std::string> lines;
  return lines;
}

// The using declarations make the two members assignable from the tests.
class CommandTargetClient : public SpaceClientClass {
 public:
  CommandTargetClient() : SpaceClientClass(nullptr) {}
  using SpaceClientClass::CameraManager;
  using SpaceClientClass::ChatPanel;
};

// Only its address matters: cast to a window pointer, it gives the client a non-null chat panel.
// It must never be dereferenced, and the Add_Chat_Line hook below ignores its window argument.
int PanelMark = 0;

class CommandTargets : public ::testing::Test {
 protected:
  void SetUp() override {
    Chat().clear();
    SessionSocialHooks social;
    social.Add_Chat_Line = [](SessionWindowClass*, const char* text, const Vector3&) { Chat().push_back(text); };
    PreviousSocial = Set_Session_Social_Hooks(social);
    // Read before the install replaces them; the social hooks need no such step because their
    // setter returns the previous set.
    PreviousCommands = Get_Session_Command_Hooks();
    Install_Session_Command_Hooks();
    OptionsClass::Create_Instance(ClientRenderSettings{});
    Client = std::make_unique<CommandTargetClient>();
    Client->ChatPanel = reinterpret_cast<SessionWindowClass*>(&PanelMark);
    // The same id, 40, is given to the ship in Add_Player_Ship, which makes that ship the player's
    // own.
    Client->Set_Player_ID(40);
  }
  void TearDown() override {
    // Cleared first, so that the client's destructor does not meet the address of PanelMark as a
    // window. The options go after the client, the reverse of their creation.
    Client->ChatPanel = nullptr;
    Client.reset();
    OptionsClass::Destroy_Instance();
    Set_Session_Command_Hooks(PreviousCommands);
    Set_Session_Social_Hooks(PreviousSocial);
  }
  // Gives the ship its owner name the way an update would: a separate tree of the same type and id
  // gets the name, the writer turns that one field into bytes, and the bytes are applied to the
  // ship's own data.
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
  // A second session with its own radar shows that the flip reaches only the radar of the client
  // that handled the command.
  CommandTargetClient other;
  RadarSystemClass other_radar(&other);
  // Without the developer switch the radar refuses, whatever the ship is called.
  const bool allowed = RadarSystemClass::Developer_Tools_Allowed();
  // The accessor returns a reference to a setting that belongs to no single radar, so the old
  // value is saved above and put back at the end of the test.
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
  // The command is matched without regard to case, and this second flip turns the names off again.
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
  // The starting state is read, not assumed. If it is true, the first press makes it false and
  // says the camera does not follow; the second press restores it.
  const bool before = manager.Get_Chase_Follow_Tilt();
  InputEvent key;
  key.Code = 'C';
  EXPECT_TRUE(Client->Debug_Keys(key));
  EXPECT_EQ(manager.Get_Chase_Follow_Tilt(), !before);
  EXPECT_EQ(Chat().back(), before ? "Camera does not follow target tilting." : "Camera follows target tilting.");
  EXPECT_TRUE(Client->Debug_Keys(key));
  EXPECT_EQ(manager.Get_Chase_Follow_Tilt(), before);
  // The manager is a local while the client lives until TearDown, so the pointer is dropped before
  // the manager is destroyed.
  Client->CameraManager = nullptr;
}

}  // namespace
