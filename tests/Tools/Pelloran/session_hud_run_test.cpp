// The HUD around the cockpit end to end in the game session run headless against its scripted sector
// server (tests/support/session_run.h): the server's queued and pushed lines reach the message line in
// their order, a talk tree opens the talk window, the answer chosen goes back as its one-byte selection,
// and the server's end of the conversation closes the window, which says goodbye (-26, the byte 230).
// The start-up makes the menu view with its window; the targeting hot keys ask the server for targets
// through the cockpit's target finder; the cockpit's shortcut bars serve the slot windows, and a slot
// key uses its shortcut unless the player is incapacitated.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/character/ui_skills.h"
#include "app/Client/character/ui_cinfo.h"
#include "app/Client/hud/bridge_int.h"
#include "app/Client/hud/hud_bars_hooks.h"
#include "app/Client/hud/pdaint.h"
#include "app/Client/hud/session_hud_area.h"
#include "app/Client/hud/ui_hot_keys.h"
#include "app/Client/hud/ui_line_display.h"
#include "app/Client/hud/ui_mu01a.h"
#include "app/Client/hud/ui_scut.h"
#include "app/Client/inventory/skill_render.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/slot_info.h"
#include "app/Client/inventory/slot_interface.h"
#include "app/Client/inventory/slot_shortcut_bars.h"
#include "app/Client/hud/ui_talkt.h"
#include "app/Client/social/chatint.h"
#include "app/Client/social/session_social_area.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/social/usermsg.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pkmessageline.h"
#include "app/Packets/pksound_skill.h"
#include "app/Packets/pktalktree.h"
#include "app/shared/auxdata/player_records.h"
#include "platform/window/window.h"
#include "tests/support/packet_wire.h"
#include "tests/support/session_run.h"
#include "tests/support/session_scripts.h"

namespace {

class HudSessionRun : public sessiontest::SessionRun {
 protected:
  // The session entered, its sector opened with the player's ship, and the chat panel's first requests.
  void Open_Sector(bool with_player_object = false) {
    ASSERT_TRUE(Start_Session(false));
    ASSERT_TRUE(Enter_Game());
    sessionpeer::OpeningOptions o;
    o.WithLogin = false;
    o.WithLogoff = false;
    o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(10, 20, 30)));
    if (with_player_object) o.Objects.push_back(sessionpeer::Sample_Ship(o.PlayerID, 1, "Pilot", Vector3(12, 20, 30)));
    // The player's figure, as the server describes it on entry (the character window shows its name).
    sessionpeer::Script opening = sessionpeer::Opening_Script(o);
    opening.push_back(sessionscripts::Figure(o.PlayerID, "Ilsa", "Marr"));
    sessionpeer::Add_To_Peer(*Sector, opening);
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Simulate_Ms(1000);
    ASSERT_NE(Space_Client(), nullptr);
    ChatPanelInterface* panel = As_Chat_Panel(Space_Client()->Peek_Chat_Panel());
    ASSERT_NE(panel, nullptr);
    Sector->Expect(DebugPacketClass::TYPE);
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    ChatSessionLink* link = panel->Peek_Link();
    for (int row = 0; row < CHAT_CHANNEL_ROWS; ++row) {
      const ChatChannelRow& r = Get_Chat_Channel_Row(row);
      if (std::string(r.Code) != "5" || !link->Get_Bool_Option(r.Option, false)) continue;
      Sector->Expect(ClientChatRequestPacketClass::TYPE);
    }
    Sector->Expect(ClientChatRequestPacketClass::TYPE);
    Sector->Expect(ClientChatRequestPacketClass::TYPE);
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  }
  void Send_Line(int16_t type, const std::string& text, const std::string& style, int32_t ms) {
    Sector->Send_Raw(type, [text, style, ms](RawPacketClass& raw) {
      raw.Write_String(text.c_str());
      raw.Write_String(style.c_str());
      raw.Write_Long(ms);
    });
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  }
  std::string Shown(LineDisplayClass* line) const {
    const LineDisplayEntry* current = line->Peek_Current();
    return current != nullptr ? current->Text : "";
  }
  // The next selection the sector server receives, as its bytes after the player id.
  int Next_Selection() {
    auto got = std::make_shared<int>(-1);
    Sector->Expect(SelectTalkTreePacketClass::TYPE, [got](PacketClass& p) {
      *got = static_cast<SelectTalkTreePacketClass&>(p).Selection;
      return true;
    });
    if (!Sector->Run()) ADD_FAILURE() << Sector->Transcript_Text();
    return *got;
  }
};

TEST_F(HudSessionRun, TheServersLinesAndATalkTreeReachTheHud) {
  Open_Sector();
  LineDisplayClass* line = As_Line_Display(Space_Client()->Peek_Line_Display());
  ASSERT_NE(line, nullptr) << "the session made its message line";
  ASSERT_GT(line->Get_Style_Count(), 0u) << "the styles come from the sample set";

  Send_Line(QueueMessageLinePacketClass::TYPE, "Docking clearance granted.", "MessageLine", 3000);
  Simulate_Ms(50);
  EXPECT_EQ(Shown(line), "Docking clearance granted.");
  // A pushed line goes ahead of the queued one, which waits again.
  Send_Line(QueueMessageLinePacketClass::TYPE, "Second in line.", "MessageLine", 3000);
  Send_Line(PushMessageLinePacketClass::TYPE, "Incoming transmission.", "QuickLine", 1000);
  Simulate_Ms(50);
  EXPECT_EQ(Shown(line), "Incoming transmission.");
  Simulate_Ms(8000);
  std::vector<std::string> history;
  for (const LineDisplayEntry* e : line->Peek_History()) history.push_back(e->Text);
  EXPECT_EQ(history, (std::vector<std::string>{"Incoming transmission.", "Docking clearance granted.", "Second in line."}));

  TalkTreeInterface* talk = As_Talk_Window(Space_Client()->Peek_Talk_Window());
  ASSERT_NE(talk, nullptr) << "the session made its talk window";
  // The server describes the speaking character and names it in the player's record before the
  // conversation: the window's picture shows it and the window names it.
  static constexpr int32_t SPEAKER = 640;
  sessionpeer::Add_To_Peer(*Sector, {sessionscripts::Figure(SPEAKER, "Oren", "Tal"),
                                     sessionpeer::Player_Record_Update("speaker", [](PlayerRecordClass& record) {
                                       record.PIPAvatarID->Set(SPEAKER);
                                     })});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Sector->Send_Raw(TalkTreePacketClass::TYPE, [](RawPacketClass& raw) {
    raw.Write_String("Welcome aboard, pilot.");
    raw.Write_String("");
    raw.Write_Byte(2);
    raw.Write_Long(4);
    raw.Write_String("Tell me more.");
    raw.Write_Long(9);
    raw.Write_String("Goodbye.");
  });
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(100);
  ASSERT_TRUE(talk->Is_Active());
  ASSERT_EQ(talk->Get_Responses().size(), 2u);
  EXPECT_STREQ(talk->Get_NPC_Name(), "Oren Tal") << "the speaker the player's record names";
  talk->Handle_Command(2);
  Simulate_Ms(100);
  EXPECT_EQ(Next_Selection(), 9);
  // The server ends the conversation: the window closes and says goodbye.
  Sector->Send_Raw(TalkTreeActionPacketClass::TYPE, [](RawPacketClass& raw) { raw.Write_Long(-5); });
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(100);
  EXPECT_FALSE(talk->Is_Active());
  EXPECT_EQ(Next_Selection(), 230);
}

TEST_F(HudSessionRun, TheStartUpMakesTheMenuViewWithItsFiveOptions) {
  Open_Sector();
  MenuViewClass* view = As_Menu_View(Space_Client()->Peek_Menu_View());
  ASSERT_NE(view, nullptr) << "the session made its menu view";
  MU01AMenuInterface* menu = view->Peek_Menu();
  ASSERT_NE(menu, nullptr) << "the view made its window";
  ASSERT_NE(menu->Peek_Mesh()->Peek_Render_Obj(), nullptr) << "the model comes from the sample set";
  for (uint32_t option = 1; option <= 5; ++option) {
    GadgetClass* button = menu->Peek_Gadget_Of(option);
    ASSERT_NE(button, nullptr) << option;
    EXPECT_NE(button->Get_Render_Object(), nullptr) << "option " << option << " has its part of the model";
  }
  EXPECT_FALSE(menu->Handle_Command(3)) << "the option goes on to the view";
}

TEST_F(HudSessionRun, TheTargetingHotKeysAskTheServerForTargets) {
  Open_Sector(true);
  HotKeysInterface* keys = As_Hot_Keys(Space_Client()->Peek_Hot_Keys_Window());
  ASSERT_NE(keys, nullptr) << "the session made its hot keys";
  const int32_t player = sessionpeer::OpeningOptions().PlayerID;
  auto target = std::make_shared<std::pair<int32_t, int32_t>>(-1, -1);
  const auto expect_request = [&] {
    Sector->Expect(RequestTargetPacketClass::TYPE, [target](PacketClass& p) {
      auto& request = static_cast<RequestTargetPacketClass&>(p);
      *target = {request.GameID, request.TargetID};
      return true;
    });
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  };
  ASSERT_TRUE(keys->Handle_Command(HotKeysInterface::CMD_SELF));
  Simulate_Ms(100);
  expect_request();
  EXPECT_EQ(*target, std::make_pair(player, player)) << "Target Self asks for the player's own object";
  // Autofollow is a Move message with its move type, the player's id first.
  ASSERT_TRUE(keys->Handle_Command(HotKeysInterface::CMD_AUTOFOLLOW));
  Simulate_Ms(100);
  auto move = std::make_shared<int>(-1);
  Sector->Expect(MovePacketClass::TYPE, [move](PacketClass& p) {
    *move = static_cast<MovePacketClass&>(p).MoveType;
    return true;
  });
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  EXPECT_EQ(*move, HotKeysInterface::MOVE_AUTOFOLLOW);
  // The player's keys reach them too: "Target Self" is F10 in the sample set's keys.
  *target = {-1, -1};
  plat::window::Post_Key(VK_F1 + 9, true);
  Simulate_Ms(50);
  plat::window::Post_Key(VK_F1 + 9, false);
  Simulate_Ms(100);
  expect_request();
  EXPECT_EQ(*target, std::make_pair(player, player)) << "the key of Target Self";
}

TEST_F(HudSessionRun, TheCockpitsShortcutBarsServeTheSlotWindows) {
  Open_Sector();
  const SlotWindowHooks& hooks = Get_Slot_Window_Hooks();
  ASSERT_NE(hooks.Peek_Shortcut_Bars, nullptr) << "the start-up wires the bars to the slot windows";
  ShortcutBarSet* bars = hooks.Peek_Shortcut_Bars(Space_Client()->Peek_Main_View());
  ASSERT_NE(bars, nullptr) << "the main view's cockpit has its bars";
  EXPECT_EQ(bars->Get_Client(), Space_Client());
  EXPECT_EQ(hooks.Peek_Shortcut_Bars(Space_Client()->Peek_Main_View()), bars) << "one set for the bars";
  auto* set = dynamic_cast<SlotShortcutBars*>(bars);
  ASSERT_NE(set, nullptr);
  ShortcutBarInterface* window = set->Peek_Window();
  ASSERT_NE(window, nullptr);
  // The bars' proxy buttons are the slot windows' proxy gadgets.
  EXPECT_NE(window->Peek_Bar(0)->Peek_Button(0), nullptr);
  EXPECT_EQ(hooks.Peek_Shortcut_Bars(Space_Client()->Peek_Starbase_View()), nullptr) << "only the main view has them";
}

TEST_F(HudSessionRun, ThePlayersFigureShowsTheBridgeOnlyInTheFirstPersonBridgeMode) {
  Open_Sector();
  SpaceClientClass* client = Space_Client();
  BridgeInterface* bridge = As_Bridge(client->Peek_Bridge());
  ASSERT_NE(bridge, nullptr) << "the session made its bridge";
  const AvatarDescClass figure(1, 0, 1);
  struct Case {
    unsigned Camera;
    bool Bridge;
    bool Shown;
  };
  for (const Case& c : {Case{1, true, false}, Case{0, false, false}, Case{0, true, true}}) {
    client->CameraMode = c.Camera;  // the sample set names no camera modes for Set_Camera_Mode
    client->BridgeMode = c.Bridge;
    client->Set_Avatar_Description(client->Get_Player_ID(), figure);  // the player's figure is built
    EXPECT_EQ(bridge->Get_Model_Name(), "o_i_bridge") << "the race's bridge";
    EXPECT_NE(bridge->Get_Mesh().Peek_Render_Obj(), nullptr) << "the race's model from the sample set";
    EXPECT_EQ(bridge->Is_Shown(), c.Shown) << "camera " << c.Camera << ", bridge " << c.Bridge;
  }
  // Back to the chase camera: the session takes the bridge down.
  client->CameraMode = 1;
  client->Update_Bridge();
  EXPECT_FALSE(bridge->Is_Shown());
}

// A skill shortcut on the bars is used by its slot key ("Use Slot %d", the digits of the sample
// keys): the server receives the ability. While the player is incapacitated the bar refuses the key as
// it goes down: the chat says why, the bar's button stays up and nothing reaches the server.
TEST_F(HudSessionRun, ASlotKeyUsesItsShortcutUnlessThePlayerIsIncapacitated) {
  Open_Sector(true);
  SpaceClientClass* client = Space_Client();
  const int32_t id = client->Get_Player_ID();
  sessionpeer::Add_To_Peer(*Sector, {sessionpeer::Player_Record_Update("skills", [](PlayerRecordClass& record) {
                             record.RPGInfo->Skills->Get_Element(0)->Level->Set(2);
                           })});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(200);
  // The character window opened by its key (F2 of the sample keys); from its attributes page the
  // skill's shortcut goes onto the bars as a drop there puts it, showing the skill's first ability. The
  // key closes the window again.
  auto tap = [this](int vk) {
    plat::window::Post_Key(vk, true);
    Simulate_Ms(50);
    plat::window::Post_Key(vk, false);
    Simulate_Ms(300);
  };
  PDAInterface* pda = As_PDA(client->Peek_PDA());
  ASSERT_NE(pda, nullptr);
  tap(VK_F1 + 1);
  ASSERT_TRUE(pda->Is_Page_Open(PDAInterface::PAGE_CHARACTER));
  auto* info = dynamic_cast<CharacterInfoMenuInterface*>(pda->Get_Page_Window(PDAInterface::PAGE_CHARACTER));
  ASSERT_NE(info, nullptr);
  AttribSkillsInterface* page = info->Peek_Attributes_Page();
  ASSERT_TRUE(page->Is_Active());
  SlotDataGadget* shortcut = page->Peek_Shortcut_UI()->Add_Shortcut(0, nullptr);
  ASSERT_NE(shortcut, nullptr) << "the bars take the shortcut";
  Get_Skill_Render(shortcut)->Set_Ability(0, false);
  tap(VK_F1 + 1);
  ASSERT_FALSE(pda->Is_Page_Open(PDAInterface::PAGE_CHARACTER));
  auto* bars = dynamic_cast<SlotShortcutBars*>(Get_Slot_Window_Hooks().Peek_Shortcut_Bars(client->Peek_Main_View()));
  ASSERT_NE(bars, nullptr);
  int bar = -1, bank = -1, button = -1;
  ASSERT_TRUE(bars->Find_Gadget(shortcut, &bar, &bank, &button));
  ShortcutBarClass* on_bar = bars->Peek_Window()->Peek_Bar(bar);
  ASSERT_EQ(on_bar->Get_Shown_Bank(), bank);
  const int key = '1' + bar * ShortcutBarClass::BUTTONS + button;

  Sector->Expect_Passing_Others(AbilityPacketClass::TYPE, Same_As(AbilityPacketClass(id, 0, 0)));
  plat::window::Post_Key(key, true);
  Simulate_Ms(100);
  EXPECT_TRUE(on_bar->Is_Pressed(button)) << "the key presses the bar's button";
  plat::window::Post_Key(key, false);
  Simulate_Ms(100);
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();

  sessionpeer::Add_To_Peer(*Sector, {sessionscripts::Ship_Update(id, [](ShipAuxData& ship) { ship.IsIncapacitated->Set(true); })});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(200);
  ASSERT_TRUE(client->Is_Incapacitated());
  const std::string refused = "Cannot perform action while incapacitated.";
  auto refusals = [&] {
    UserMessageListClass* history = As_Chat_Panel(client->Peek_Chat_Panel())->Peek_Chat_Display()->Peek_History();
    int n = 0;
    for (int i = 0; i < history->Count(); ++i) n += history->Get_Line(i)->Text.find(refused) != std::string::npos ? 1 : 0;
    return n;
  };
  const size_t mark = Sector->Get_Received().size();
  plat::window::Post_Key(key, true);
  Simulate_Ms(100);
  EXPECT_EQ(refusals(), 1) << "the bar refuses the key as it goes down";
  EXPECT_FALSE(on_bar->Is_Pressed(button));
  plat::window::Post_Key(key, false);
  Simulate_Ms(100);
  EXPECT_EQ(refusals(), 1);
  // A target request afterwards: once the server has it, it has everything the key sent.
  HotKeysInterface* keys = As_Hot_Keys(client->Peek_Hot_Keys_Window());
  ASSERT_NE(keys, nullptr);
  ASSERT_TRUE(keys->Handle_Command(HotKeysInterface::CMD_SELF));
  Simulate_Ms(100);
  Sector->Expect_Passing_Others(RequestTargetPacketClass::TYPE);
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  int abilities = 0;
  for (size_t i = mark; i < Sector->Get_Received().size(); ++i)
    abilities += dynamic_cast<AbilityPacketClass*>(Sector->Get_Received()[i].get()) != nullptr ? 1 : 0;
  EXPECT_EQ(abilities, 0) << "nothing is used while incapacitated";
}

}  // namespace
