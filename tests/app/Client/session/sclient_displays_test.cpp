// The space client's side of the object displays: a player's ship driven by written aux updates runs
// its warp sequence through the session: the camera requests reach the camera manager, the warp effects
// are made, handed to the session's effect table and stopped, and the private warp results become chat
// lines.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/session/sclient.h"
#include "app/Client/session/session_hooks.h"
#include "app/Client/world/object_displays.h"
#include "app/kernel/options.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/linear_buffer.h"
#include "tests/support/aux_update_writer.h"

namespace {

std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

struct FakeEffect {
  int32_t Number;
  int32_t ID;
};
std::vector<std::unique_ptr<FakeEffect>>& Effects() {
  static std::vector<std::unique_ptr<FakeEffect>> effects;
  return effects;
}
FakeEffect* As_Fake(EffectObjectClass* e) { return reinterpret_cast<FakeEffect*>(e); }

int CameraManagerToken = 0;
int ChatPanelToken = 0;

class DisplayTestClient : public SpaceClientClass {
 public:
  DisplayTestClient() : SpaceClientClass(nullptr) {}
  using SpaceClientClass::CameraManager;
  using SpaceClientClass::ChatPanel;
  using SpaceClientClass::ChatWindow;
};

class SessionDisplays : public ::testing::Test {
 protected:
  void SetUp() override {
    Events().clear();
    Effects().clear();
    SessionViewHooks views;
    views.Camera_Add_Request = [](CameraManagerClass*, int32_t r) { Events().push_back("camera " + std::to_string(r)); };
    PreviousViews = Set_Session_View_Hooks(views);
    SessionWorldHooks world;
    world.Create_Effect = [](SpaceClientClass*, int32_t number, int32_t id, int32_t source, uint32_t) {
      Events().push_back("create " + std::to_string(number) + " " + std::to_string(id) + " from " +
                         std::to_string(source));
      Effects().push_back(std::make_unique<FakeEffect>(FakeEffect{number, id}));
      return reinterpret_cast<EffectObjectClass*>(Effects().back().get());
    };
    world.Get_Effect_ID = [](EffectObjectClass* e) { return As_Fake(e)->ID; };
    world.Set_Effect_Scene = [](EffectObjectClass*, SceneClass*) {};
    world.Set_Effect_Camera = [](EffectObjectClass*, CameraClass*) {};
    world.Stop_Effect = [](EffectObjectClass* e) { Events().push_back("stop " + std::to_string(As_Fake(e)->Number)); };
    world.Release_Effect = [](EffectObjectClass*) {};
    world.Update_Effect = [](EffectObjectClass*) { return true; };
    PreviousWorld = Set_Session_World_Hooks(world);
    SessionSocialHooks social;
    social.Add_Chat_Line = [](SessionWindowClass*, const char* text, const Vector3&) {
      Events().push_back(std::string("chat ") + text);
    };
    PreviousSocial = Set_Session_Social_Hooks(social);
    PreviousObjects = Get_Client_Object_Hooks();
    Install_Object_Display_Hooks();
    OptionsClass::Create_Instance(ClientRenderSettings{});

    Client = std::make_unique<DisplayTestClient>();
    Client->Set_Default_Chat_Colors();
    Client->CameraManager = reinterpret_cast<CameraManagerClass*>(&CameraManagerToken);
    Client->ChatPanel = Client->ChatWindow = reinterpret_cast<SessionWindowClass*>(&ChatPanelToken);
    Client->Set_Player_ID(77);
  }
  void TearDown() override {
    Ship.reset();
    Client->CameraManager = nullptr;
    Client->ChatPanel = Client->ChatWindow = nullptr;
    while (Client->Remove_Effect(-1) != nullptr || Client->Remove_Effect(-2) != nullptr) {
    }
    Client.reset();
    OptionsClass::Destroy_Instance();
    Set_Client_Object_Hooks(PreviousObjects);
    Set_Session_View_Hooks(PreviousViews);
    Set_Session_World_Hooks(PreviousWorld);
    Set_Session_Social_Hooks(PreviousSocial);
  }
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
  void Frame() {
    Ship->Per_Frame_Update();
    Ship->Clear_Aux_Changes();
  }

  SessionViewHooks PreviousViews;
  SessionWorldHooks PreviousWorld;
  SessionSocialHooks PreviousSocial;
  ClientObjectHooks PreviousObjects;
  std::unique_ptr<DisplayTestClient> Client;
  std::unique_ptr<ClientObjectClass> Ship;
  std::unique_ptr<AuxRecordNode> Sender = Create_Aux_Data(1, 77);
};

TEST_F(SessionDisplays, PlayersWarpGoesThroughTheSession) {
  Ship = std::make_unique<ClientObjectClass>(Client->Get_Object_Session(), 1, 77);
  ASSERT_NE(Client->Get_Object_Session()->Get_Display_Session(), nullptr);

  Set_Int("GlobalWarpState", 1);
  Frame();
  EXPECT_EQ(Events(), (std::vector<std::string>{"camera 2", "create 443 -1 from 77"}));
  EXPECT_NE(Client->Find_Effect(-1), nullptr);

  Events().clear();
  Set_Int("GlobalWarpState", 2);
  Frame();
  EXPECT_EQ(Events(), (std::vector<std::string>{"camera 3", "stop 443", "create 710 -2 from 77"}));
  EXPECT_TRUE(Ship->Is_In_Warp());

  Events().clear();
  Set_Int("PrivateWarpState", 11);
  Set_Int("GlobalWarpState", 11);
  Frame();
  ASSERT_EQ(Events().size(), 3u);
  EXPECT_NE(Events()[0].find("Warp interrupted - out of energy."), std::string::npos) << Events()[0];
  EXPECT_EQ(Events()[1], "camera 4");
  EXPECT_EQ(Events()[2], "stop 710");
  EXPECT_EQ(Ship->Warp_Effect_ID(), 0);
  EXPECT_FALSE(Ship->Is_In_Warp());
}

TEST_F(SessionDisplays, APlainSessionOffersNoDisplaySide) {
  ClientClass plain;
  EXPECT_EQ(plain.Get_Object_Session()->Get_Display_Session(), nullptr);
}

}  // namespace
