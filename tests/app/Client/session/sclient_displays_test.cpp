// The space client's side of the object displays: a player's ship driven by written aux updates runs
// its warp sequence through the session: the camera requests reach the camera manager, the warp effects
// of "effect.ini" are made on the ship, handed to the session's effect table and stopped, and the
// private warp results become chat lines.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/session/sclient.h"
#include "app/Client/world/eff_o.h"
#include "app/Client/world/object_displays.h"
#include "app/kernel/options.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/linear_buffer.h"
#include "tests/support/aux_update_writer.h"
#include "tests/support/session_area_doubles.h"
#include "tests/support/temp_folder.h"

namespace {

// Records, in order, what a ship's warp makes the session do. Set_Int writes a changed value as an
// aux update and applies it to the ship, Frame lets the ship react, and the reactions come back as
// texts in this shared list or as effects in the client's table. The fixture connects the two
// sides by installing the display hooks and hanging its camera and panel on the client, so both
// must be in place before a ship is made.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

// The camera manager and the chat panel put what they are given into the events.
class DisplayCamera : public sessiontest::NullCameraManager {
 public:
  void Add_Request(int request) override { Events().push_back("camera " + std::to_string(request)); }
};
class DisplayPanel : public sessiontest::NullChatPanel {
 public:
  void Add_Chat_Line(const char* text, const Vector3&) override { Events().push_back(std::string("chat ") + text); }
};

// The two warp effects, told apart by their durations.
constexpr uint32_t WARP_IN_MS = 5000;
// Milliseconds, while effect.ini gives seconds: Duration=7 of EFFECT-710 is read back as 7000.
constexpr uint32_t WARP_TUNNEL_MS = 7000;

class DisplayTestClient : public SpaceClientClass {
 public:
  DisplayTestClient() : SpaceClientClass(nullptr, Absent_Session_Areas()) {}
  using SpaceClientClass::CameraManager;
  using SpaceClientClass::ChatPanel;
  using SpaceClientClass::ChatWindow;
};

class SessionDisplays : public ::testing::Test {
 protected:
  void SetUp() override {
    Events().clear();
    Folder.Write_Text("effect.ini",
                      "[EFFECT-443]\nEffectClass=SoundEffect\nDuration=5\n"
                      "[EFFECT-710]\nEffectClass=SoundEffect\nDuration=7\n");
    Reset_Effect_Definitions();
    // The hooks are global, so the earlier set is saved before it is replaced, and TearDown puts
    // it back for later tests.
    PreviousObjects = Get_Client_Object_Hooks();
    Install_Object_Display_Hooks();
    OptionsClass::Create_Instance(ClientRenderSettings{});

    Client = std::make_unique<DisplayTestClient>();
    Client->Set_Default_Chat_Colors();
    Client->CameraManager = &Camera;
    Client->ChatPanel = &Panel;
    Client->ChatWindow = &Panel;
    Client->Set_Player_ID(77);
  }
  void TearDown() override {
    // The ids under which the session files the two warp effects. They are taken out of the table
    // and destroyed while the client still exists; a test that made none gets null and skips the
    // call.
    for (int32_t id : {-1, -2})
      if (EffectObjectClass* effect = Client->Remove_Effect(id)) effect->Destroy();
    Client->CameraManager = nullptr;
    Client->ChatPanel = nullptr;
    Client->ChatWindow = nullptr;
    Client.reset();  // with the ship
    OptionsClass::Destroy_Instance();
    Set_Client_Object_Hooks(PreviousObjects);
    Reset_Effect_Definitions();
  }
  // Changes one leaf of the sender's tree, marks it for sending, writes the tree to bytes and
  // applies those bytes to the ship. The ship thus sees the value arrive as an update and not as a
  // direct write. Ship must be set before the call.
  void Set_Int(const char* key, int32_t value) {
    IntLeaf* leaf = Find_Delta<IntLeaf>(Sender.get(), key);
    ASSERT_NE(leaf, nullptr) << key;
    leaf->Set(value);
    AuxUpdateWriter w;
    w.Send(leaf);
    auto bytes = w.Tree(Sender.get());
    LinearBuffer in(bytes.data(), int(bytes.size()), 16, false);
    ASSERT_TRUE(Apply_Aux_Data(Ship->Peek_Aux_Data(), in, nullptr));
  }
  // Clearing after the update keeps the next frame from reacting to the same change again.
  void Frame() {
    Ship->Per_Frame_Update();
    Ship->Clear_Aux_Changes();
  }

  TempFolder Folder;
  DisplayCamera Camera;
  DisplayPanel Panel;
  ClientObjectHooks PreviousObjects;
  std::unique_ptr<DisplayTestClient> Client;
  // Null until a test makes it. Add_Object hands it to the client, which destroys it.
  ClientObjectClass* Ship = nullptr;
  std::unique_ptr<AuxRecordNode> Sender = Create_Aux_Data(1, 77);
};

TEST_F(SessionDisplays, PlayersWarpGoesThroughTheSession) {
  Ship = new ClientObjectClass(Client->Get_Object_Session(), 1, 77);
  Client->Add_Object(Ship);
  ASSERT_NE(Client->Get_Object_Session()->Get_Display_Session(), nullptr);

  Set_Int("GlobalWarpState", 1);
  Frame();
  EXPECT_EQ(Events(), (std::vector<std::string>{"camera 2"}));
  EffectObjectClass* warp_in = Client->Find_Effect(-1);
  ASSERT_NE(warp_in, nullptr);
  EXPECT_EQ(warp_in->Get_Duration(), WARP_IN_MS);
  ASSERT_NE(warp_in->As_Unary(), nullptr);
  EXPECT_EQ(warp_in->As_Unary()->Peek_Source_Object(), Ship);
  EXPECT_FALSE(warp_in->Get_Flag(EffectObjectClass::FLAG_STOPPING));

  Events().clear();
  Set_Int("GlobalWarpState", 2);
  Frame();
  EXPECT_EQ(Events(), (std::vector<std::string>{"camera 3"}));
  // Stopping only sets a flag: the warp-in effect stays alive after the tunnel effect has started,
  // so this pointer can still be read.
  EXPECT_TRUE(warp_in->Get_Flag(EffectObjectClass::FLAG_STOPPING));
  EffectObjectClass* tunnel = Client->Find_Effect(-2);
  ASSERT_NE(tunnel, nullptr);
  EXPECT_EQ(tunnel->Get_Duration(), WARP_TUNNEL_MS);
  EXPECT_EQ(tunnel->As_Unary()->Peek_Source_Object(), Ship);
  EXPECT_FALSE(tunnel->Get_Flag(EffectObjectClass::FLAG_STOPPING));
  EXPECT_TRUE(Ship->Is_In_Warp());

  Events().clear();
  // Both states change before a single frame, which must then give two events in order: the chat
  // line from the private state, then the camera request.
  Set_Int("PrivateWarpState", 11);
  Set_Int("GlobalWarpState", 11);
  Frame();
  ASSERT_EQ(Events().size(), 2u);
  EXPECT_NE(Events()[0].find("Warp interrupted - out of energy."), std::string::npos) << Events()[0];
  EXPECT_EQ(Events()[1], "camera 4");
  EXPECT_TRUE(tunnel->Get_Flag(EffectObjectClass::FLAG_STOPPING));
  EXPECT_EQ(Ship->Warp_Effect_ID(), 0);
  EXPECT_FALSE(Ship->Is_In_Warp());
}

TEST_F(SessionDisplays, APlainSessionOffersNoDisplaySide) {
  ClientClass plain;
  EXPECT_EQ(plain.Get_Object_Session()->Get_Display_Session(), nullptr);
}

}  // namespace
