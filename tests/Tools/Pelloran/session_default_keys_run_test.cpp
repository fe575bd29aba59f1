// The game session with the key definitions of the sample set alone (no control_keys.ini of the test's
// own), run headless against its scripted sector server (tests/support/session_run.h): the default keys
// fly the ship forward, back and round, each press and release reaching the server as its Move or Turn
// message; letters typed into the chat line fly nothing; and the key-options screen lists the sample
// definitions on their context tabs with their default keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/Client/hud/ui_cpit.h"
#include "app/Client/interface/control_keys.h"
#include "app/Client/options/ui_option_control_keys.h"
#include "app/Client/social/chatgadg.h"
#include "app/Client/social/session_social_area.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pknavigation.h"
#include "app/shared/auxdata/object_trees.h"
#include "platform/window/window.h"
#include "tests/support/packet_wire.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_run.h"

namespace {

constexpr uint16_t KEY_SHIFT = 16;
constexpr uint16_t KEY_CONTROL = 17;

class DefaultKeysSessionRun : public sessiontest::SessionRun {
 protected:
  // The session entered with the player's ship able to fly.
  void Open_Sector() {
    ASSERT_FALSE(std::filesystem::exists(Folder.Get_Path() + "/control_keys.ini")) << "the sample set's file only";
    ASSERT_TRUE(Start_Session(false));
    ASSERT_TRUE(Enter_Game());
    sessionpeer::OpeningOptions o;
    o.WithLogin = false;
    o.WithLogoff = false;
    o.ShipID = o.PlayerID;
    sessionpeer::SessionObject ship = sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(0, 0, 0));
    ship.Fill = [](AuxRecordNode& tree) {
      auto* data = dynamic_cast<ShipAuxData*>(&tree);
      sessionpeer::Fill_Sample_Mounts(*data);
      data->MaxSpeed->Set(0.5f);
      data->MinSpeed->Set(-0.2f);
      data->LockSpeed->Set(false);
      data->LockOrient->Set(false);
    };
    o.Objects.push_back(ship);
    sessionpeer::Add_To_Peer(*Sector, sessionpeer::Opening_Script(o));
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Simulate_Ms(1000);
    ASSERT_NE(Space_Client(), nullptr);
    Cockpit = Find_Cockpit(Space_Client());
    ASSERT_NE(Cockpit, nullptr);
    ASSERT_TRUE(Cockpit->Is_Active());
    Panel = As_Chat_Panel(Space_Client()->Peek_Chat_Panel());
    ASSERT_NE(Panel, nullptr);
  }
  void Expect(const std::vector<std::pair<int16_t, std::function<bool(PacketClass&)>>>& wanted) {
    for (const auto& w : wanted) Sector->Expect_Passing_Others(w.first, w.second);
  }
  void Run() { ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text(); }
  // A key pressed and let go; the arrow keys beside the letters come with the extended bit.
  void Key(int vk, bool extended = false) {
    plat::window::Post_Key(vk, true, false, extended);
    Simulate_Ms(50);
    plat::window::Post_Key(vk, false, false, extended);
    Simulate_Ms(50);
  }
  int Count_Received(int16_t type, size_t from) const {
    int n = 0;
    const auto& received = Sector->Get_Received();
    for (size_t i = from; i < received.size(); ++i) {
      std::unique_ptr<RawPacketClass> raw = received[i]->Build_Raw_Packet();
      if (raw != nullptr && raw->Header.Type == type) ++n;
    }
    return n;
  }
  CockpitInterface* Cockpit = nullptr;
  ChatPanelInterface* Panel = nullptr;
};

TEST_F(DefaultKeysSessionRun, TheDefaultKeysFlyForwardBackAndRound) {
  ReportCapture reports;
  Open_Sector();
  // The key definitions' own reports: a name a module asks for and the file lacks, a key bound twice.
  for (const std::string& r : reports.Texts())
    for (const char* part : {"_KeyDefinitions", "UserKeysMap", "Context is not valid", "text_str", "Does_Key_Exist"})
      if (r.find(part) != std::string::npos) ADD_FAILURE() << r;
  const int32_t id = Space_Client()->Get_Player_ID();
  auto move = [id](uint8_t type) { return std::make_pair(MovePacketClass::TYPE, Same_As(MovePacketClass(id, type))); };
  auto turn = [id](float rate) { return std::make_pair(TurnPacketClass::TYPE, Same_As(TurnPacketClass(id, rate))); };
  auto tilt = [id](float rate) { return std::make_pair(TiltPacketClass::TYPE, Same_As(TiltPacketClass(id, rate))); };
  // Each key pressed and let go: what the server receives, in order (4 stops).
  struct Case {
    const char* What;
    int Key;
    bool Extended;
    std::vector<std::pair<int16_t, std::function<bool(PacketClass&)>>> Messages;
  };
  const Case cases[] = {
      {"W", 'W', false, {move(0), move(4)}},
      {"S", 'S', false, {move(1), move(4)}},
      {"Up", 38, true, {move(0), move(4)}},
      {"Down", 40, true, {move(1), move(4)}},
      {"A", 'A', false, {turn(-1.0f), turn(0.0f)}},
      {"D", 'D', false, {turn(1.0f), turn(0.0f)}},
      {"R", 'R', false, {tilt(1.0f), tilt(0.0f)}},
      {"F", 'F', false, {tilt(-1.0f), tilt(0.0f)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Expect(c.Messages);
    Key(c.Key, c.Extended);
    Run();
    EXPECT_EQ(Cockpit->Get_Throttle_Mode(), CockpitInterface::MODE_STOPPED);
  }
  // Q twice: cruise, then stop. Shift+W locks forward and Space stops.
  Expect({move(2), move(4)});
  Key('Q');
  EXPECT_EQ(Cockpit->Get_Throttle_Mode(), CockpitInterface::MODE_FORWARD_LOCKED);
  Key('Q');
  Run();
  Expect({move(2), move(4)});
  plat::window::Post_Key(KEY_SHIFT, true);
  Simulate_Ms(50);
  Key('W');
  plat::window::Post_Key(KEY_SHIFT, false);
  Simulate_Ms(50);
  EXPECT_EQ(Cockpit->Get_Throttle_Mode(), CockpitInterface::MODE_FORWARD_LOCKED);
  Key(' ');
  Run();
  EXPECT_EQ(Cockpit->Get_Throttle_Mode(), CockpitInterface::MODE_STOPPED);

  // The chat line's claimed keys, under the session's client: Ctrl+L means a local line, Enter a line to
  // the default channel.
  InputEvent local;
  local.Code = 'L';
  local.Flags = INPUT_FLAG_CONTROL;
  EXPECT_EQ(ControlKeysManager::Get_Key_Command(Space_Client(), ChatGadgetClass::KEY_MODULE, local), ChatGadgetClass::KEY_LOCAL);
  InputEvent enter;
  enter.Code = 13;
  EXPECT_EQ(ControlKeysManager::Get_Key_Command(Space_Client(), ChatGadgetClass::KEY_MODULE, enter), ChatGadgetClass::KEY_CHANNEL);

  // Ctrl+L starts a local chat line: the flight letters typed into it fly nothing, and Enter sends it.
  const size_t mark = Sector->Get_Received().size();
  ASSERT_NE(Panel->Peek_Entry(), nullptr);
  plat::window::Post_Key(KEY_CONTROL, true);
  Simulate_Ms(50);
  Key('L');
  plat::window::Post_Key(KEY_CONTROL, false);
  Simulate_Ms(50);
  ASSERT_TRUE(Panel->Peek_Entry()->Is_Typing()) << "Ctrl+L opens the chat line";
  EXPECT_EQ(Panel->Get_Destination_Type(), 1);
  for (int vk : {'W', 'A', 'S', 'D', ' ', 'Q'}) Key(vk);
  EXPECT_STREQ(Panel->Peek_Entry()->Peek_Text(), "wasd q");
  Key(13);
  EXPECT_FALSE(Panel->Peek_Entry()->Is_Typing());
  Simulate_Ms(200);
  EXPECT_EQ(Count_Received(MovePacketClass::TYPE, mark), 0);
  EXPECT_EQ(Count_Received(TurnPacketClass::TYPE, mark), 0);
  EXPECT_EQ(Cockpit->Get_Throttle_Mode(), CockpitInterface::MODE_STOPPED);
}

TEST_F(DefaultKeysSessionRun, TheKeyOptionsScreenListsTheSampleDefinitionsOnTheirTabs) {
  Open_Sector();
  ControlKeysManager* keys = ControlKeysManager::Find_Instance(Space_Client());
  ASSERT_NE(keys, nullptr);
  Panel->Set_Panel_State(8);
  Simulate_Ms(200);
  auto* screen = dynamic_cast<OptionControlKeysInterface*>(Panel->Peek_Option_Window());
  ASSERT_NE(screen, nullptr) << "the options' control keys screen";
  // Per tab: the first line's text and keys, and a definition the tab holds further down.
  struct Tab {
    uint32_t Command;
    int Context;
    const char* First;
    const char* Primary;
    const char* Alternate;
    const char* Member;
  };
  const Tab tabs[] = {
      {6, 0, "Next target", "Tab", "", "Target Near Enemy"},
      {9, 1, "Forward", "W", "Up", "Warp"},
      {11, 2, "Restore camera", "Home", "", "Next Camera"},
      {7, 3, "Fire all weapons", "G", "", "Use Slot 6"},
      {8, 4, "Chat", "Return", "Keypad Enter", "Send Quick Message 9"},
      {10, 5, "Help", "F1", "", "Galaxy Map"},
  };
  size_t listed = 0;
  for (const Tab& t : tabs) {
    SCOPED_TRACE(t.First);
    screen->Handle_Command(t.Command);
    ASSERT_EQ(screen->Get_Context(), t.Context);
    std::vector<KeyMapping*> rows;
    keys->List_Key_Definitions(rows, t.Context);
    EXPECT_EQ(screen->Get_Definition_Count(), static_cast<int>(rows.size()));
    EXPECT_GT(rows.size(), 0u);
    listed += rows.size();
    EXPECT_EQ(screen->Get_Line_Name(0), t.First);
    EXPECT_EQ(screen->Get_Line_Key(0, 0), t.Primary);
    EXPECT_EQ(screen->Get_Line_Key(0, 1), t.Alternate);
    const KeyDefinition* member = ControlKeysManager::Find_Definition(t.Member);
    ASSERT_NE(member, nullptr) << t.Member;
    EXPECT_EQ(member->Context, t.Context) << t.Member;
  }
  EXPECT_EQ(listed, size_t(ControlKeysManager::Get_Num_Key_Defs())) << "every definition is on one tab";

  // The SIM scheme: the arrow keys tilt, the letters still fly.
  screen->Handle_Command(5);
  screen->Handle_Command(9);
  std::vector<std::pair<std::string, std::string>> shown;
  for (int j = 0; j < OptionControlKeysInterface::LINE_COUNT; ++j)
    shown.emplace_back(screen->Get_Line_Name(j), screen->Get_Line_Key(j, 0) + "|" + screen->Get_Line_Key(j, 1));
  const std::pair<std::string, std::string> sim[] = {
      {"Forward", "W|Keypad +"}, {"Tilt up", "Down|"}, {"Tilt down", "Up|"}, {"Turn left", "Left|A"}};
  for (const auto& line : sim)
    EXPECT_NE(std::find(shown.begin(), shown.end(), line), shown.end()) << line.first << " " << line.second;
  // Back to the PSW scheme.
  screen->Handle_Command(4);
  screen->Handle_Command(9);
  EXPECT_EQ(screen->Get_Line_Key(0, 1), "Up");
}

}  // namespace
