// What the chat reads of client objects through the program's own hooks: the chat panel the program's
// social area makes for the session finds the player's ship's position for the position key, the main
// view's target's name and position for the target key, a player target's owner (its tag cut off) for a
// tell, and a speaker's name; without a target the keys fall back as they should.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/client_hooks.h"
#include "app/Client/figures/charview.h"
#include "app/Client/session/sclient.h"
#include "app/Client/social/chatgadg.h"
#include "app/Client/social/session_social_area.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/world/client_object.h"
#include "app/Common/connect.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/linear_buffer.h"
#include "app/shared/motion/postate.h"
#include "tests/support/aux_update_writer.h"
#include "tests/support/report_capture.h"
#include "tests/support/shown_target_view.h"

namespace {

class Still : public PositionalStateClass {
 public:
  explicit Still(const Vector3& p) : Place(p) {}
  int Get_Type() override { return CONSTANT; }
  Matrix3x4 Get_Transform(uint32_t) override {
    Matrix3x4 m = Matrix3x4::Identity;
    m.Set_Translation(Place);
    return m;
  }
  Vector3 Get_Position(uint32_t) override { return Place; }
  Vector3 Get_Velocity(uint32_t) override { return {0, 0, 0}; }
  Vector3 Get_Rotation_Rate(uint32_t) override { return {0, 0, 0}; }
  Vector3 Place;
};

class Quiet : public ConnectionClass {
 public:
  bool Send_Packet(PacketClass*) override { return true; }
  bool Is_Connected() override { return true; }
};

class ChatClient : public SpaceClientClass {
 public:
  ChatClient() : SpaceClientClass(nullptr, Program_Session_Areas()) { Install_Connection(std::make_unique<Quiet>()); }
  ~ChatClient() override {
    MainView = nullptr;
    Install_Connection(nullptr);
  }
  void Set_Main(SessionMainView* view) { MainView = view; }
  // An object of the kind at the place with replicated texts.
  ClientObjectClass* Object(int kind, int32_t id, const Vector3& place,
                            const std::vector<std::pair<const char*, const char*>>& texts) {
    auto* object = new ClientObjectClass(Get_Object_Session(), kind, id);
    Add_Object(object);
    object->Set_Positional_State(std::make_unique<Still>(place));
    std::unique_ptr<AuxRecordNode> sender(Create_Aux_Data(kind, id));
    for (const auto& [key, text] : texts) {
      DeltaStringClass* leaf = Find_Delta<DeltaStringClass>(sender.get(), key);
      EXPECT_NE(leaf, nullptr) << key;
      if (leaf == nullptr) continue;
      leaf->Set(text);
      AuxUpdateWriter w;
      w.Send(leaf);
      auto bytes = w.Tree(sender.get());
      LinearBuffer in(bytes.data(), int(bytes.size()), 16, false);
      EXPECT_TRUE(Apply_Aux_Data(object->Peek_Aux_Data(), in, nullptr));
    }
    return object;
  }
};

TEST(ChatWorldHooks, PositionsTargetsOwnersAndSpeakersReachTheChat) {
  Install_Client_Engine_Hooks();
  EXPECT_NE(Get_Chat_World_Hooks().Describe_Object, nullptr);
  {
    ChatClient client;
    viewtest::ShownTargetView view(&client);
    client.Set_Main(view.Get());
    client.Set_Second_Object_ID(101);
    client.Object(1, 101, Vector3(1500, -20, 2000), {{"Owner", "Me"}});
    ClientObjectClass* corvette = client.Object(0, 300, Vector3(10, 20, 30), {{"Name", "Corvette"}});
    ClientObjectClass* ship = client.Object(1, 400, Vector3(0, 0, 0), {{"Owner", "[ABC] Vex"}, {"Name", "Hull"}});

    SessionChatPanel* window = client.Get_Areas().Social->Create_Chat_Panel(&client);
    ChatPanelInterface* panel = As_Chat_Panel(window);
    ASSERT_NE(panel, nullptr);
    ChatGadgetClass* entry = panel->Peek_Entry();
    ASSERT_NE(entry, nullptr);

    entry->Start_Chat(false);
    entry->Run_Key_Action(ChatGadgetClass::KEY_PLAYER_POSITION);
    EXPECT_STREQ(entry->Peek_Text(), "Position (1.50, -0.02, 2.00) ");
    // The target's position with its replicated name; none without a target.
    struct Case {
      ClientObjectClass* Target;
      const char* Text;
    };
    const Case cases[] = {{corvette, "Target 'Corvette' at (0.01, 0.02, 0.03) "}, {nullptr, "No target."}};
    for (const Case& c : cases) {
      view.Show_Target(c.Target);
      entry->Start_Chat(false);
      entry->Send_Line();  // empty the line
      entry->Start_Chat(false);
      entry->Run_Key_Action(ChatGadgetClass::KEY_TARGET_POSITION);
      EXPECT_STREQ(entry->Peek_Text(), c.Text);
    }
    entry->Send_Line();

    // A tell to a player target goes to its owner without the tag; to anything else it falls back.
    view.Show_Target(ship);
    EXPECT_TRUE(entry->Start_Tell_To_Target());
    EXPECT_EQ(panel->Get_Tell_Name(), "Vex");
    EXPECT_EQ(panel->Get_Destination_Type(), 6);
    view.Show_Target(corvette);
    EXPECT_FALSE(entry->Start_Tell_To_Target());
    EXPECT_EQ(panel->Get_Destination_Type(), 1);

    // The speaker the session shows: its name; the target speaking is pinned; an unknown one is none.
    view.Show_Target(ship);
    window->Show_Speaker(400, false);
    EXPECT_EQ(window->Get_Speaker_ID(), 400);
    EXPECT_EQ(panel->Get_Speaker_Name(), "[ABC] Vex");
    EXPECT_EQ(panel->Get_Pinned_Speaker_ID(), 400);
    window->Show_Speaker(999, false);
    EXPECT_EQ(window->Get_Speaker_ID(), 0);
    // Hiding takes the pinned target away too.
    window->Show_Speaker(400, false);
    window->Hide_Speaker();
    EXPECT_EQ(window->Get_Speaker_ID(), 0);
    EXPECT_EQ(panel->Get_Pinned_Speaker_ID(), 0);
    EXPECT_EQ(panel->Get_Speaker_Name(), "");
    view.Show_Target(nullptr);
    window->Release_From_Session();
    client.Set_Main(nullptr);
  }
  Remove_Client_Engine_Hooks();
}

}  // namespace
