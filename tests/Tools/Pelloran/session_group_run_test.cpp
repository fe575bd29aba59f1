// The group, trade and finder windows in the game session run headless against its scripted sector
// server (tests/support/session_run.h): the player's group record, the trade message, the call-to-arms
// responses, the group channel's symbols and the find-member message come from the server and drive the
// windows; what the windows send reaches the server byte for byte. The group window and the trade
// window are looked at in the program's screen shot.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/social/group_windows.h"
#include "app/Client/social/session_social_area.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/social/ui_group.h"
#include "app/Client/social/ui_groupfind.h"
#include "app/Client/social/ui_groupopt.h"
#include "app/Client/social/ui_ptrade.h"
#include "app/Client/social/ui_symbolchat.h"
#include "app/Client/hud/avatar_pip.h"
#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/power_bars.h"
#include "app/Client/hud/radar_data.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/views/mainview.h"
#include "app/Client/views/mainview_windows.h"
#include "app/shared/avatar_desc.h"
#include "app/shared/item_state_text.h"
#include "app/Packets/pkauxdata.h"
#include "app/Packets/pkchatstream.h"
#include "app/Packets/pkclientchat.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pkconfirm_cta_group.h"
#include "app/Packets/pkfindmember.h"
#include "app/Packets/pkitem.h"
#include "app/Packets/pkjobemote.h"
#include "app/Packets/pksound_skill.h"
#include "app/Packets/pkstarbase.h"
#include "app/Packets/pktime.h"
#include "app/Client/social/ui_jobs.h"
#include "app/Client/views/sbaseview.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/auxdata/player_records.h"
#include "app/Client/world/client_object.h"
#include "engine/core/rendobj.h"
#include "engine/core/qf3d.h"
#include "platform/window/window.h"
#include "tests/support/packet_wire.h"
#include "tests/support/png_image.h"
#include "tests/support/session_run.h"
#include "tests/support/session_scripts.h"
#include "tests/Tools/Pelloran/screen_probe.h"

namespace {

using Bytes = std::vector<uint8_t>;

class SessionGroupRun : public sessiontest::SessionRun {
 protected:
  void Open_Sector() {
    ASSERT_TRUE(Start_Session(false));
    ASSERT_TRUE(Enter_Game());
    sessionpeer::OpeningOptions o;
    o.WithLogin = false;
    o.WithLogoff = false;
    o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(10, 20, 30)));
    sessionpeer::SessionObject vex = sessionpeer::Sample_Ship(OTHER_SHIP, 1, "Vex", Vector3(500, 0, 0));
    // Vex's ship: three quarters of its hull, 40 % shields.
    vex.Fill = [](AuxRecordNode& tree) {
      auto* ship = dynamic_cast<ShipAuxData*>(&tree);
      ship->Name->Set("Vex");
      ship->MaxHullPoints->Set(200.0f);
      ship->HullPoints->Set(150.0f);
      ship->MaxShieldPower->Set(50.0f);
      ship->ShieldPercent->ChangePerTick.Set(0.0f);
      ship->ShieldPercent->StartValue.Set(0.4f);
    };
    o.Objects.push_back(vex);
    sessionpeer::Add_To_Peer(*Sector, sessionpeer::Opening_Script(o));
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Simulate_Ms(1000);
    ASSERT_NE(Space_Client(), nullptr);
    Me = Space_Client()->Get_Player_ID();
  }
  // The next message of that type at the sector server, byte for byte (the start's own messages and
  // the ship's state reports of other types pass).
  void Expect_Bytes(int16_t type, const Bytes& expected, const std::string& what) {
    auto got = std::make_shared<Bytes>();
    Sector->Expect_Passing_Others(type, [got](PacketClass& p) {
      *got = Wire_Bytes(p);
      return true;
    });
    ASSERT_TRUE(Sector->Run()) << what << "\n" << Sector->Transcript_Text();
    EXPECT_EQ(*got, expected) << what;
  }
  // A trigger of the interface: the session's own triggers before it pass.
  void Expect_Trigger(int32_t action, const std::string& what) {
    UITriggerPacketClass p(Me, action);
    const Bytes expected = Wire_Bytes(p);
    Bytes got;
    for (int tries = 0; tries < 8 && got != expected; ++tries) {
      auto seen = std::make_shared<Bytes>();
      Sector->Expect_Passing_Others(UITriggerPacketClass::TYPE, [seen](PacketClass& packet) {
        *seen = Wire_Bytes(packet);
        return true;
      });
      ASSERT_TRUE(Sector->Run()) << what << "\n" << Sector->Transcript_Text();
      got = *seen;
    }
    EXPECT_EQ(got, expected) << what;
  }
  void Expect_CTA(int32_t target, int32_t request) {
    CTARequestPacketClass p(Me, target, request);
    Expect_Bytes(CTARequestPacketClass::TYPE, Wire_Bytes(p), "call to arms " + std::to_string(request));
  }
  void Expect_Action(int32_t action, int32_t target, int32_t value = 0) {
    ActionPacketClass p(Me, int8_t(action), target, value);
    Expect_Bytes(ActionPacketClass::TYPE, Wire_Bytes(p), "action " + std::to_string(action));
  }
  void Expect_Option(int32_t type, uint8_t value) {
    OptionPacketClass p(Me, type, value);
    Expect_Bytes(OptionPacketClass::TYPE, Wire_Bytes(p), "option " + std::to_string(type));
  }
  void Send(const sessionpeer::Script& script) {
    sessionpeer::Add_To_Peer(*Sector, script);
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Simulate_Ms(200);
  }
  // The group record: the members by name (game ids 301 up, slots 1 up), the player leading or not.
  static sessionpeer::ScriptMessage Group(std::vector<std::string> names, bool leader, const char* formation = "",
                                          bool in_formation = false) {
    return sessionpeer::Player_Record_Update("group", [=](PlayerRecordClass& record) {
      record.GroupInfo->IsGroupLeader->Set(leader);
      record.GroupInfo->FormationName->Set(formation);
      record.GroupInfo->Formation->Set(in_formation ? FORMATION_IN_FORMATION : FORMATION_NOT_FORMING);
      record.GroupInfo->Position->Set(0);
      for (size_t i = 0; i < names.size(); ++i) {
        GroupMemberRecord* member = record.GroupInfo->Members->Get_Element(int(i));
        member->Name->Set(names[i].c_str());
        member->GameID->Set(i == 1 ? OTHER_SHIP : 301 + int32_t(i));
        member->Position->Set(int32_t(i) + 1);
        member->Formation->Set(in_formation ? FORMATION_IN_FORMATION : FORMATION_NOT_FORMING);
      }
      record.Money->Set(500);
    });
  }
  static sessionpeer::ScriptMessage Trade(uint8_t type, int32_t partner) {
    return sessionpeer::Send("trade", TradePacketClass::TYPE, [=](RawPacketClass& raw) {
      raw.Write_Long(partner);
      raw.Write_Byte(type);
    });
  }
  static sessionpeer::ScriptMessage CTA_Response(int32_t avatar, int32_t request) {
    return sessionpeer::Send("call to arms response", CTAResponsePacketClass::TYPE, [=](RawPacketClass& raw) {
      raw.Write_Long(avatar);
      raw.Write_Long(request);
      raw.Write_Byte(1);
    });
  }
  static sessionpeer::ScriptMessage Group_Line(std::string speaker, std::string text) {
    return sessionpeer::Send_Message("group line", [=] {
      auto m = std::make_unique<ClientChatEventPacketClass>();
      m->EventType = 3;
      m->PlayerName = speaker;
      m->ChannelName = "group_77";
      m->Text = text;
      return m;
    });
  }
  GroupInterface* Group_Window() { return Group_Window_Of(Space_Client()->Peek_Main_View()); }
  // The sample group window's rows: the centre of a row's name strip, where its frame hangs (layout).
  static constexpr float ROW_X = -261.0f;
  static float Row_Y(int row) { return 144.0f - 34.0f * float(row); }
  // The centre of the formation's plate (layout).
  static constexpr float FORMATION_X = -293.0f, FORMATION_Y = -52.0f;
  PlayerTradeInterface* Trade_Window() { return Trade_Window_Of(Space_Client()->Peek_Main_View()); }
  // The tooltip shown at a layout point (Tool_Tip_At); then the mouse goes back to the middle of the screen.
  std::string Tooltip_At(float x, float y) {
    const std::string tip = Tool_Tip_At(x, y);
    plat::window::Post_Mouse_Move(400, 300);
    Simulate_Ms(300);
    return tip;
  }

  void Screen_Shot(const std::string& prefix, png::Image& image) {
    image = Settled_Shot(prefix, prefix);
    ASSERT_GT(image.Width, 0) << "the screen shot was written";
    Check_Screen(prefix, image);
    Simulate_Ms(100);
  }

  // Pixels of a rectangle (screen pixels, inclusive) that pass the test.
  template <class Test>
  static int Count(const png::Image& image, int x0, int y0, int x1, int y1, Test test) {
    int count = 0;
    for (int y = y0; y <= y1 && y < image.Height; ++y)
      for (int x = x0; x <= x1 && x < image.Width; ++x) count += test(image.At(x, y)) ? 1 : 0;
    return count;
  }
  static bool Gold(const uint8_t* p) { return p[0] > 170 && p[1] > 120 && p[2] < 110; }
  static bool White(const uint8_t* p) { return p[0] > 180 && p[1] > 180 && p[2] > 180; }
  // The windows' dark blue-grey body.
  static bool Frame(const uint8_t* p) { return p[0] > 15 && p[0] < 60 && p[1] > 25 && p[1] < 70 && p[2] > 35 && p[2] < 85; }
  // The slot buttons' blue.
  static bool Slot(const uint8_t* p) { return p[2] > 90 && p[0] < 90 && p[2] > p[0] + 40; }

  static constexpr int32_t OTHER_SHIP = 202;
  int32_t Me = 0;
};

TEST_F(SessionGroupRun, GroupWindowFollowsTheRecordAndSendsItsRequests) {
  Open_Sector();
  GroupInterface* group = Group_Window();
  ASSERT_NE(group, nullptr);
  // The default first-person bridge view shows the heads-up windows, the group window among them.
  ASSERT_TRUE(Space_Client()->BridgeMode);
  ASSERT_TRUE(group->Is_Active());
  EXPECT_NE(group->Peek_Mesh(), nullptr);
  // Vex's ship learns from the group-change signal that it joined and left the group.
  ClientObjectClass* vex = Space_Client()->Find_Object(OTHER_SHIP);
  ASSERT_NE(vex, nullptr);
  RadarDataClass* radar = DataBinder::Get_Radar_Data(vex, true);
  ASSERT_NE(radar, nullptr);
  EXPECT_FALSE(radar->Is_Group_Member());
  Send({Group({"Ann", "Vex", "Cy"}, false, "Pipe")});
  {
    GroupState state;
    EXPECT_TRUE(group->Peek_Group_Link()->Get_Group(state));
    EXPECT_EQ(state.Members[0].Name, "Ann");
  }
  ASSERT_EQ(group->Get_Rows().size(), 3u) << "the record reached the window";
  EXPECT_EQ(group->Get_Rows()[1].Name, "Vex");
  EXPECT_TRUE(group->Get_Rows()[1].Present);
  EXPECT_FALSE(group->Get_Rows()[0].Present) << "Ann's ship is not in the sector";
  EXPECT_TRUE(radar->Is_Group_Member()) << "the signal reached Vex's radar data";

  // Each row has its frame with bars: Vex's watch Vex's ship (three quarters of the hull, 40 % shields)
  // in front of the frame's body; Ann's watch nothing and sit behind it.
  for (const GroupInterface::GroupMemberClass& row : group->Get_Rows()) {
    ASSERT_NE(row.Frame, nullptr) << row.Name;
    ASSERT_NE(row.Bars, nullptr) << row.Name;
    for (SubObjectButtonClass* button : {row.Info, row.Menu, row.Assist, row.Help, row.Boot}) EXPECT_NE(button, nullptr) << row.Name;
    EXPECT_TRUE(row.Bars->Peek_Gauge(PowerBarsClass::HULL)->Has_Bar());
    EXPECT_TRUE(row.Bars->Peek_Gauge(PowerBarsClass::SHIELD)->Has_Trail());
  }
  const GroupInterface::GroupMemberClass& vex_row = group->Get_Rows()[1];
  const GroupInterface::GroupMemberClass& ann_row = group->Get_Rows()[0];
  EXPECT_EQ(vex_row.Bars->Peek_Object(), vex);
  EXPECT_EQ(ann_row.Bars->Peek_Object(), nullptr);
  EXPECT_FLOAT_EQ(vex_row.Bars->Peek_Gauge(PowerBarsClass::HULL)->Get_Value(), 0.75f);
  EXPECT_NEAR(vex_row.Bars->Peek_Gauge(PowerBarsClass::SHIELD)->Get_Value(), 0.4f, 1e-4f);
  EXPECT_FLOAT_EQ(ann_row.Bars->Peek_Gauge(PowerBarsClass::HULL)->Get_Value(), 0.0f);
  auto level = [](const GroupInterface::GroupMemberClass& row, const char* part) {
    RenderObjClass* object = row.Frame->Get_Sub_Object_By_Name(part);
    const int sort = object != nullptr ? object->Get_Sort_Level() : -100;
    if (object != nullptr) object->Release_Ref();
    return sort;
  };
  EXPECT_EQ(level(vex_row, "hull_bar0"), level(vex_row, "main") - 2);
  EXPECT_EQ(level(vex_row, "shield_bar1"), level(vex_row, "main") - 1);
  EXPECT_EQ(level(ann_row, "hull_bar0"), level(ann_row, "main") + 2);
  EXPECT_EQ(level(ann_row, "shield_bar1"), level(ann_row, "main") + 1);
  EXPECT_NE(vex_row.Boot->Get_Object_State() & RenderObjGadgetClass::HIDDEN, 0) << "a member removes nobody";

  // The formation model on "formation_bone" is the formation button: a click opens the formation panel
  // (a member out of formation may form up on the called Pipe), a second click closes it.
  auto* formation_button = dynamic_cast<RenderObjGadgetClass*>(group->Peek_Gadget_Of(GroupInterface::COMMAND_FORMATION));
  ASSERT_NE(formation_button, nullptr);
  auto button_shows_the_formation = [&] {
    RenderObjClass* model = group->Get_Formation().Get_Model();
    const bool same = model != nullptr && formation_button->Peek_Render_Object() == model;
    if (model != nullptr) model->Release_Ref();
    return same;
  };
  EXPECT_TRUE(button_shows_the_formation());
  EXPECT_EQ(formation_button->Get_Object_State() & RenderObjGadgetClass::HIDDEN, 0);
  EXPECT_FALSE(group->Is_Panel_Open());
  Click_Layout(FORMATION_X, FORMATION_Y);
  EXPECT_TRUE(group->Is_Panel_Open()) << "the formation model, clicked";
  EXPECT_TRUE(group->Is_Button_Enabled(GroupInterface::COMMAND_FORM_UP));
  EXPECT_FALSE(group->Is_Button_Hidden(GroupInterface::COMMAND_FORM_UP));
  Click_Layout(FORMATION_X, FORMATION_Y);
  EXPECT_FALSE(group->Is_Panel_Open()) << "clicked again";
  EXPECT_TRUE(group->Is_Button_Hidden(GroupInterface::COMMAND_FORM_UP));

  struct Step {
    uint32_t Command;
    int16_t Type;
    Bytes Expected;
  };
  auto cta = [&](int32_t target, int32_t request) {
    CTARequestPacketClass p(Me, target, request);
    return Wire_Bytes(p);
  };
  auto action = [&](int32_t code, int32_t target) {
    ActionPacketClass p(Me, int8_t(code), target, 0);
    return Wire_Bytes(p);
  };
  RequestTargetTargetPacketClass assist(Me, OTHER_SHIP);
  const std::vector<Step> member_steps = {
      {GroupInterface::COMMAND_HELP, CTARequestPacketClass::TYPE, cta(-1, 12)},
      {GroupInterface::COMMAND_FORM_UP, CTARequestPacketClass::TYPE, cta(0, 7)},
      {GroupInterface::COMMAND_LEAVE_FORMATION, CTARequestPacketClass::TYPE, cta(0, 8)},
      {GroupInterface::COMMAND_LEAVE_GROUP, ActionPacketClass::TYPE, action(15, Me)},
  };
  for (const Step& step : member_steps) {
    EXPECT_TRUE(group->Handle_Command(step.Command));
    Expect_Bytes(step.Type, step.Expected, "member command " + std::to_string(step.Command));
  }
  // The buttons of Vex's row (the second), clicked: call for help on Vex, assist Vex.
  Click_Layout(ROW_X + 68, Row_Y(1));
  Expect_Bytes(CTARequestPacketClass::TYPE, cta(OTHER_SHIP, 12), "the row's help button");
  Click_Layout(ROW_X + 57, Row_Y(1));
  Expect_Bytes(RequestTargetTargetPacketClass::TYPE, Wire_Bytes(assist), "the row's assist button");
  // The "Formation" key (Ctrl+F): a member out of formation forms up on the called formation.
  plat::window::Post_Key(VK_CONTROL, true);
  plat::window::Post_Key('F', true);
  plat::window::Post_Key('F', false);
  plat::window::Post_Key(VK_CONTROL, false);
  Simulate_Ms(100);
  Expect_Bytes(CTARequestPacketClass::TYPE, cta(0, 7), "the formation key");

  Send({Group({"Ann", "Vex", "Cy"}, true, "Pipe", true)});
  // The leader's rows offer removing a member: Vex's remove button, clicked.
  ASSERT_EQ(group->Get_Rows().size(), 3u);
  EXPECT_EQ(group->Get_Rows()[1].Boot->Get_Object_State() & RenderObjGadgetClass::HIDDEN, 0);
  Click_Layout(ROW_X + 79, Row_Y(1));
  Expect_Bytes(ActionPacketClass::TYPE, action(16, OTHER_SHIP), "the row's remove button");
  const std::vector<Step> leader_steps = {
      {GroupInterface::COMMAND_BREAK, CTARequestPacketClass::TYPE, cta(0, 9)},
      {GroupInterface::COMMAND_SLOT_BACK, CTARequestPacketClass::TYPE, cta(0, 4)},
      {GroupInterface::COMMAND_PIPE, CTARequestPacketClass::TYPE, cta(0, 6)},
      {GroupInterface::COMMAND_BLOCK, CTARequestPacketClass::TYPE, cta(0, 5)},
      {GroupInterface::COMMAND_LEAVE_GROUP, ActionPacketClass::TYPE, action(14, Me)},
  };
  for (const Step& step : leader_steps) {
    EXPECT_TRUE(group->Handle_Command(step.Command));
    Expect_Bytes(step.Type, step.Expected, "leader command " + std::to_string(step.Command));
  }
  EXPECT_EQ(group->Get_Formation().Get_Model_Name(), "tsi03a_form3") << "in formation Pipe";
  EXPECT_EQ(group->Get_Formation().Get_Icon(0), FormationDisplayClass::ICON_LARGE);
  EXPECT_TRUE(button_shows_the_formation()) << "the button follows the rebuilt model";

  // An invitation: the session shows it in the view's dialog box with the server's text, and the window
  // sends the player's answer: "Accept" clicked, then "Decline" by its key.
  auto* main_view = dynamic_cast<UIViewClass*>(Space_Client()->Peek_Main_View());
  ASSERT_NE(main_view, nullptr);
  auto* box = dynamic_cast<DialogBoxClass*>(main_view->Get_Dialog_Box());
  ASSERT_NE(box, nullptr);
  for (const bool accept : {true, false}) {
    Send({sessionpeer::Send("invitation", GroupPacketClass::TYPE, [](RawPacketClass& raw) {
      const std::string text = "Vex invites you into a group.";
      raw.Write_Short(int16_t(text.size()));
      raw.Write_Byte(1);
      raw.Write(reinterpret_cast<const uint8_t*>(text.data()), int(text.size()));
    })});
    ASSERT_STREQ(box->Get_Type_Name(), "GROUP_INVITE");
    ASSERT_TRUE(box->Is_Active()) << "the invitation shows";
    EXPECT_EQ(Shown_Dialog().Text, "Vex invites you into a group.");
    EXPECT_EQ(Shown_Dialog().Options, (std::vector<std::string>{"Accept", "Decline"}));
    if (accept) {
      ASSERT_TRUE(Click_Dialog_Option(0));
    } else {
      plat::window::Post_Key(VK_ESCAPE, true);
      plat::window::Post_Key(VK_ESCAPE, false);
    }
    Simulate_Ms(100);
    Expect_Action(accept ? 12 : 13, Me);
    EXPECT_FALSE(box->Is_Active()) << "the answered invitation closes";
  }

  // The server's call-to-arms responses reach the window of a member.
  Send({Group({"Ann", "Vex", "Cy"}, false, "Pipe")});
  Send({CTA_Response(OTHER_SHIP, 15)});
  EXPECT_TRUE(group->Is_Formation_Flashing());
  EXPECT_TRUE(formation_button->Has_Flash()) << "the formation model flashes";
  EXPECT_TRUE(Space_Client()->Get_CTA_Flag());
  // Clicking the flashing button stops the flash and opens the panel; the next call closes it again.
  // (The flash bit tells the call's flash from the pulse of the button under the mouse.)
  Click_Layout(FORMATION_X, FORMATION_Y);
  EXPECT_FALSE(group->Is_Formation_Flashing());
  EXPECT_EQ(formation_button->Get_State() & GroupInterface::FLASH_BIT, 0u);
  EXPECT_TRUE(group->Is_Panel_Open());
  plat::window::Post_Mouse_Move(700, 300);
  Simulate_Ms(100);
  Send({CTA_Response(OTHER_SHIP, 15)});
  EXPECT_FALSE(group->Is_Panel_Open());
  EXPECT_TRUE(formation_button->Has_Flash());
  Send({CTA_Response(OTHER_SHIP, 14)});
  EXPECT_FALSE(group->Is_Formation_Flashing());
  EXPECT_FALSE(formation_button->Has_Flash()) << "the panel closed: the flash stops";
  Send({CTA_Response(OTHER_SHIP, 17)});
  EXPECT_GT(group->Get_Rows()[1].AssistFlashTime, 0.0f);

  // A symbol belongs to the one who said it, whatever name the line carries.
  Send({Group_Line("Cy", "<S>1Vex`G_TARGET")});
  EXPECT_TRUE(group->Get_Rows()[1].Symbol.empty()) << "not Vex's";
  EXPECT_EQ(group->Get_Rows()[2].Symbol, "G_TARGET");
  Send({Group_Line("Vex", "<S>0Vex`tsi03a_frame")});
  EXPECT_TRUE(group->Get_Rows()[1].Symbol.empty()) << "not a symbol of the symbol chat";
  // Cy's row shows the symbol's icon, clickable: a click asks for Cy's target.
  ASSERT_NE(group->Get_Rows()[2].Icon, nullptr);
  ASSERT_NE(group->Get_Rows()[2].ContextButton, nullptr);
  EXPECT_EQ(group->Get_Rows()[1].Icon, nullptr);
  EXPECT_EQ(Tooltip_At(ROW_X + 55, Row_Y(2) - 14), "Answer this member's signal") << "the symbol's icon";
  Click_Layout(ROW_X + 55, Row_Y(2) - 14);
  RequestTargetTargetPacketClass ask(Me, 303);
  Expect_Bytes(RequestTargetTargetPacketClass::TYPE, Wire_Bytes(ask), "the symbol's target request");
  // A right click on a member's name opens the symbol chat.
  {
    const int x = int((ROW_X + 320.0f) / 640.0f * 800.0f), y = int((240.0f - Row_Y(0)) / 480.0f * 600.0f);
    plat::window::Post_Mouse_Move(x, y);
    Simulate_Ms(50);
    plat::window::Post_Mouse_Button(2, true, x, y);
    Simulate_Ms(50);
    plat::window::Post_Mouse_Button(2, false, x, y);
    Simulate_Ms(50);
  }
  ASSERT_NE(group->Peek_Symbol_Chat(), nullptr);
  EXPECT_TRUE(group->Peek_Symbol_Chat()->Is_Active());
  group->Peek_Symbol_Chat()->Deactivate();

  // The picture (the mouse away from the windows): at the left the three rows' frames with the names in
  // white on their strips, Vex's hull bar green under Vex's name and no bar on the rows of
  // members out of the sector, Cy's symbol icon orange at the right of Cy's bars, the empty rows blank.
  plat::window::Post_Mouse_Move(700, 300);
  Simulate_Ms(100);
  png::Image image;
  Screen_Shot("group_window", image);
  ASSERT_EQ(image.Width, 800);
  auto green = [](const uint8_t* p) { return p[1] > 150 && p[0] < 80 && p[2] < 120; };
  auto orange = [](const uint8_t* p) { return p[0] > 200 && p[1] > 80 && p[1] < 150 && p[2] < 60; };
  // Screen rows of a row's name strip and of its hull bar.
  auto strip_y = [](int row) { return int((240.0f - Row_Y(row)) * 1.25f); };
  auto hull_y = [](int row) { return int((240.0f - Row_Y(row) + 18.0f) * 1.25f); };
  for (int row = 0; row < 3; ++row)
    EXPECT_GT(Count(image, 20, strip_y(row) - 7, 130, strip_y(row) + 7, White), 5) << "name " << row;
  // Each member's row frame; the two rows left draw nothing (the window has no body of its own).
  auto body = [](const uint8_t* p) { return std::abs(p[0] - 34) < 6 && std::abs(p[1] - 52) < 6 && std::abs(p[2] - 68) < 6; };
  for (int row = 0; row < 5; ++row) {
    const int shown = Count(image, 10, strip_y(row) - 7, 178, hull_y(row) + 6, body);
    if (row < 3) EXPECT_GT(shown, 1000) << "row " << row;
    else EXPECT_EQ(shown, 0) << "row " << row << " is empty";
  }
  EXPECT_GT(Count(image, 14, hull_y(1) - 3, 130, hull_y(1) + 3, green), 100) << "Vex's hull";
  EXPECT_EQ(Count(image, 14, hull_y(1) - 3, 130, hull_y(1) + 3, green), Count(image, 14, hull_y(1) - 3, 110, hull_y(1) + 3, green))
      << "three quarters: the bar's right end is dark";
  EXPECT_EQ(Count(image, 14, hull_y(0) - 3, 130, hull_y(0) + 3, green), 0) << "Ann's ship is not here";
  EXPECT_EQ(Count(image, 14, hull_y(2) - 3, 130, hull_y(2) + 3, green), 0) << "nor Cy's";
  EXPECT_GT(Count(image, 132, hull_y(2) - 12, 154, hull_y(2) + 8, orange), 40) << "Cy's symbol";
  EXPECT_EQ(Count(image, 132, hull_y(1) - 12, 154, hull_y(1) + 8, orange), 0) << "Vex said nothing";
  EXPECT_EQ(Tooltip_At(FORMATION_X, FORMATION_Y), "Formations") << "the formation's plate";
  // The buttons that carry no label show their symbols, light on their faces: each row's assist and help
  // buttons (x -209..-184), the group's help and leave buttons under the rows (at x -235 and -195, y -26);
  // the plate of no formation shows three ship marks.
  for (int row = 0; row < 3; ++row)
    EXPECT_GT(Count(image, 140, strip_y(row) - 6, 170, strip_y(row) + 6, White), 20) << "row " << row << "'s symbols";
  EXPECT_GT(Count(image, 95, 321, 117, 343, White), 20) << "the group's call for help";
  EXPECT_GT(Count(image, 145, 321, 167, 343, White), 20) << "leaving the group";
  auto mark = [](const uint8_t* p) { return p[2] > 140 && p[0] > 80 && p[0] < 150; };
  const int fx = int((FORMATION_X + 320.0f) * 1.25f), fy = int((240.0f - FORMATION_Y) * 1.25f);
  EXPECT_GT(Count(image, fx - 18, fy - 18, fx + 18, fy + 18, mark), 30) << "the formation's plate";

  // Vex and Cy leave: their rows go and Vex's radar data hears of it.
  Send({Group({"Ann"}, false, "Pipe")});
  ASSERT_EQ(group->Get_Rows().size(), 1u);
  EXPECT_EQ(group->Get_Rows()[0].Name, "Ann");
  EXPECT_FALSE(radar->Is_Group_Member());
}

TEST_F(SessionGroupRun, GroupOptionsAndFinderTalkToTheServer) {
  Open_Sector();
  ChatPanelInterface* panel = As_Chat_Panel(Space_Client()->Peek_Chat_Panel());
  ASSERT_NE(panel, nullptr);
  panel->Handle_Menu_Choice("Find / Leave");
  Simulate_Ms(50);
  auto* options = dynamic_cast<GroupOptionInterface*>(panel->Peek_Menu_Window());
  ASSERT_NE(options, nullptr);
  EXPECT_TRUE(options->Is_Active());
  options->Handle_Command(GroupOptionInterface::COMMAND_LOOKING);
  Expect_Option(0, 1);
  options->Handle_Command(GroupOptionInterface::COMMAND_INVITES);
  Expect_Option(1, options->Is_Checked(GroupOptionInterface::COMMAND_INVITES) ? 1 : 0);
  options->Handle_Command(GroupOptionInterface::COMMAND_FIND);
  Expect_Action(17, Me);
  ASSERT_TRUE(options->Peek_Finder()->Is_Active());
  Send({sessionpeer::Send("find member", FindMemberPacketClass::TYPE, [&](RawPacketClass& raw) {
    raw.Write_Long(3);
    for (const auto& e : {std::array<int32_t, 4>{OTHER_SHIP, 12, 0, 1}, std::array<int32_t, 4>{999, 7, 0, 1},
                          std::array<int32_t, 4>{Me, 30, 1, 1}})
      for (int32_t v : e) raw.Write_Long_Net(v);
  })});
  const auto& shown = options->Peek_Finder()->Get_Shown();
  ASSERT_EQ(shown.size(), 2u) << "the player is not listed";
  EXPECT_EQ(shown[0].Name, "Anonymous");
  EXPECT_EQ(shown[0].RaceProfession, "Ter/Tra");
  EXPECT_EQ(shown[1].Name, "Vex");
  EXPECT_EQ(options->Peek_Finder()->Get_Shown_Text("level02_opt01"), "12");
  // Grouped as a member: leave is offered and sends action 15.
  Send({Group({"Ann", "Vex"}, false)});
  EXPECT_TRUE(options->Is_Button_Enabled(GroupOptionInterface::COMMAND_LEAVE));
  EXPECT_FALSE(options->Is_Button_Enabled(GroupOptionInterface::COMMAND_LOOKING));
  options->Handle_Command(GroupOptionInterface::COMMAND_LEAVE);
  Expect_Action(15, Me);
}

TEST_F(SessionGroupRun, TradeWindowOpensOffersCreditsAndClosesAfterCompleting) {
  Open_Sector();
  Send({Group({}, false)});
  // The sector describes the avatars of the players in it: the player's own and the partner's, each a
  // player's figure with its race's defaults (skin, hair and eyes) and a name of its own.
  AvatarDescClass mine, theirs(1, 0, 1);
  mine.Set_First_Name("Ann", true);
  theirs.Set_First_Name("Vex", true);
  auto avatar = [](int32_t id, const AvatarDescClass& desc) {
    return sessionpeer::Send("avatar", AvatarDescPacketClass::TYPE, [id, desc](RawPacketClass& raw) {
      raw.Write_Long(id);
      AvatarDescClass copy = desc;
      raw.Write_Sub_Object(copy);
    });
  };
  Send({avatar(Me, mine), avatar(OTHER_SHIP, theirs)});
  PlayerTradeInterface* trade = Trade_Window();
  ASSERT_NE(trade, nullptr);
  Send({Trade(0, OTHER_SHIP)});
  ASSERT_TRUE(trade->Is_Active()) << "the trade message opened it";
  EXPECT_EQ(trade->Get_Partner(), OTHER_SHIP);
  EXPECT_EQ(trade->Get_Shown_Text("CREDITS_TRADE00"), "500");
  EXPECT_EQ(trade->Get_Shown_Text("PLAYER_NAME_TRADE00"), mine.Get_Full_Name().Peek_Buffer());
  EXPECT_EQ(trade->Get_Shown_Text("RECIPIENT_NAME_TRADE00"), theirs.Get_Full_Name().Peek_Buffer());
  {
    // The mouse held over the first slot of the cargo page the trade opened, which holds nothing: its
    // tooltip tells the kind of slot, no item's name or figures.
    probe::FrameProbe tips;
    tips.Install();
    Driver.Every_Frame = [&tips] { tips.Next_Frame(); };
    plat::window::Post_Mouse_Move(623, 189);
    Simulate_Ms(3000);
    std::string tip;
    for (const probe::DrawnText& t : tips.Last_Frame())
      if (t.Id.rfind("TOOLTIP_FONT", 0) == 0) tip += t.Text;
    EXPECT_EQ(tip, "Empty Slot") << "the empty slot's tooltip";
    Driver.Every_Frame = nullptr;
    tips.Remove();
    plat::window::Post_Mouse_Move(400, 300);
    Simulate_Ms(300);
  }
  trade->Take_Credit_Entry(true, "100");
  Expect_Action(24, OTHER_SHIP, 100);
  trade->Take_Credit_Entry(true, "601");
  trade->Take_Credit_Entry(true, "600");
  Expect_Action(24, OTHER_SHIP, 600);
  // The credits button opens the one-line popup on its own model over the window, with the standing
  // offer in its field; cancelled, it sends nothing.
  trade->Handle_Command(PlayerTradeInterface::COMMAND_CREDITS);
  Simulate_Ms(100);
  EXPECT_TRUE(trade->Is_Credit_Entry_Open());
  EXPECT_FALSE(trade->Are_Controls_Enabled());
  {
    png::Image popup;
    Screen_Shot("trade_credit_popup", popup);
    ASSERT_EQ(popup.Width, 800);
    EXPECT_GT(Count(popup, 330, 268, 470, 287, Gold), 10) << "the popup's title";
    EXPECT_GT(Count(popup, 340, 310, 460, 330, White), 5) << "the offer in the field";
  }
  // The popup's buttons (cancel and OK under the field) tell what they do.
  EXPECT_EQ(Tooltip_At(-48, -52), "Cancel");
  EXPECT_EQ(Tooltip_At(48, -52), "Accept");
  trade->Take_Credit_Entry(false, "");
  EXPECT_TRUE(trade->Are_Controls_Enabled());
  trade->Handle_Command(PlayerTradeInterface::COMMAND_CONFIRM);
  Expect_Action(21, OTHER_SHIP);
  Send({Trade(3, OTHER_SHIP), Trade(5, OTHER_SHIP)});
  EXPECT_EQ(trade->Get_Shown_Text(PlayerTradeInterface::CONFIRM_LINE), "Trade has been confirmed");

  // The PDA's cargo page that the trade opened was shown after the window and draws over it: a click on
  // the window beside the page brings the window to the front.
  plat::window::Post_Mouse_Move(190, 200);
  plat::window::Post_Mouse_Button(1, true, 190, 200);
  plat::window::Post_Mouse_Button(1, false, 190, 200);
  // The labels of its buttons stand inside them.
  probe::FrameProbe labels;
  labels.Install();
  Driver.Every_Frame = [&labels] { labels.Next_Frame(); };
  Simulate_Ms(200);
  for (const char* label : {"Cancel", "Confirm", "Credits", "Your credits", "Your offer", "Their offer"})
    EXPECT_TRUE(probe::Was_Drawn(labels, label)) << label;
  for (const std::string& fault : probe::Labels_Outside_Buttons(labels, Space_Client()->Peek_Main_View()->Get_Gadget_Manager()))
    ADD_FAILURE() << fault;
  Driver.Every_Frame = nullptr;
  labels.Remove();
  // The picture: the window on the screen's left (the cargo page beside it on the right), the player's
  // credits and offer (right of its caption), the gold confirmation line, the twelve offer slots.
  png::Image image;
  Screen_Shot("trade_window", image);
  ASSERT_EQ(image.Width, 800);
  EXPECT_GT(Count(image, 140, 343, 340, 360, Gold), 20) << "the confirmation line";
  EXPECT_GT(Count(image, 220, 130, 260, 146, Gold), 5) << "the player's credits";
  EXPECT_GT(Count(image, 90, 306, 140, 322, White), 5) << "the offer";
  EXPECT_GT(Count(image, 40, 208, 160, 290, Slot), 3000) << "the player's six slots";
  EXPECT_GT(Count(image, 328, 208, 448, 290, Slot), 3000) << "the partner's six slots";
  // The traders' pictures: each avatar the sector described stands in its viewport, lit against the
  // dark blue back, its face (the top of the picture) in its skin's warm colours, and each name is
  // written under it.
  ASSERT_NE(trade->Peek_Partner_Picture(), nullptr);
  EXPECT_NE(trade->Peek_Partner_Picture()->Peek_Model(), nullptr);
  auto lit = [](const uint8_t* p) { return p[0] + p[1] + p[2] > 180; };
  auto skin = [](const uint8_t* p) { return p[0] > 70 && p[0] > p[2] + 30 && p[1] > p[2]; };
  EXPECT_GT(Count(image, 348, 102, 456, 186, lit), 600) << "Vex's figure";
  EXPECT_GT(Count(image, 30, 102, 138, 186, lit), 600) << "the player's figure";
  EXPECT_GT(Count(image, 348, 102, 456, 125, skin), 15) << "Vex's face";
  EXPECT_GT(Count(image, 30, 102, 138, 125, skin), 15) << "the player's face";
  EXPECT_GT(Count(image, 40, 188, 120, 204, White), 5) << "the player's name";
  EXPECT_GT(Count(image, 360, 188, 440, 204, White), 5) << "the partner's name";

  Send({Trade(2, OTHER_SHIP)});
  EXPECT_EQ(trade->Get_Shown_Text(PlayerTradeInterface::CONFIRM_LINE), "Trading has successfully completed.");
  EXPECT_TRUE(trade->Is_Active());
  Simulate_Ms(1500);
  EXPECT_TRUE(trade->Is_Active());
  Simulate_Ms(1000);
  EXPECT_FALSE(trade->Is_Active()) << "closed about two seconds later";
  EXPECT_EQ(Space_Client()->Get_Trade_Partner_ID(), 0);
}

TEST_F(SessionGroupRun, JobBoardAsksForJobsDescriptionsAndAcceptsAtTheStarbase) {
  constexpr int32_t STATION = 300;
  ASSERT_TRUE(Start_Session(false));
  ASSERT_TRUE(Enter_Game());
  sessionpeer::OpeningOptions o;
  o.WithLogin = false;
  o.WithLogoff = false;
  o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(10, 20, 30)));
  o.Objects.push_back(sessionpeer::Sample_Station(STATION));
  sessionpeer::Script script = sessionpeer::Opening_Script(o);
  script.push_back(sessionpeer::Player_Record_Update("triggers", [](PlayerRecordClass& record) { record.ClientSendUITriggers->Set(1); }));
  // The player's own figure as the server tells it on entry: the rooms show the player.
  script.push_back(sessionscripts::Figure(o.PlayerID, "Ilsa", "Marr"));
  script.push_back(sessionpeer::Send("enter the starbase", StarbaseSetPacketClass::TYPE, [](RawPacketClass& raw) {
    raw.Write_Long(STATION);
    raw.Write_Byte(0);
    raw.Write_Byte(0);
  }));
  script.push_back(sessionpeer::Send("lounge", LoungeNPCPacketClass::TYPE, [](RawPacketClass& raw) {
    raw.Write_Long(STATION);
    raw.Write_Long(3);
    for (int32_t room : {0, 1, 2})
      for (int32_t x : {room, 0, 0, 0, 0, 0, 0}) raw.Write_Long(x);
    raw.Write_Long(0);
    raw.Write_Long(0);
  }));
  sessionpeer::Add_To_Peer(*Sector, script);
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(500);
  Me = Space_Client()->Get_Player_ID();
  const int32_t requester = Space_Client()->Get_Request_Player_ID();
  auto* starbase = dynamic_cast<StarbaseViewClass*>(Space_Client()->Peek_Starbase_View());
  ASSERT_NE(starbase, nullptr);
  starbase->Open_Facility(StarbaseViewClass::FACILITY_JOB_BOARD, 0);
  Simulate_Ms(100);
  JobBoardInterface* board = Job_Board_Of(starbase);
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->Get_State(), JobBoardInterface::UI_OPEN);
  auto request = [&](uint8_t action, int32_t id) {
    StarbaseRequestPacketClass p(requester, action, id);
    return Wire_Bytes(p);
  };
  Expect_Trigger(27, "the board's trigger");
  Expect_Bytes(StarbaseRequestPacketClass::TYPE, request(6, 0), "the job list asked for");

  Send({sessionpeer::Send("jobs", JobListPacketClass::TYPE, [](RawPacketClass& raw) {
    raw.Write_Long(3);
    const struct {
      int32_t Id, Category, Time, Level;
      const char* Title;
    } jobs[] = {{41, 0, 0, 100, "Escort"}, {42, 0, 2, 9, "Escort"}, {43, 1, 1, 10, "Haul ore"}};
    for (const auto& j : jobs) {
      for (int32_t v : {j.Id, j.Category, j.Time, j.Level}) raw.Write_Long(v);
      raw.Write_String(j.Title);
      raw.Write_String("Navy");
      raw.Write_String("900 credits");
    }
  })});
  ASSERT_EQ(board->Get_Shown().size(), 2u) << "combat jobs";
  EXPECT_EQ(board->Get_Shown()[0].JobID, 42) << "level 9 before 100";
  EXPECT_EQ(board->Get_Shown_Text("Time01_JNEWS00"), "Long");
  board->Handle_Command(JobBoardInterface::COMMAND_LINE_FIRST + 1);
  Expect_Bytes(StarbaseRequestPacketClass::TYPE, request(7, 41), "the description asked for");
  Send({sessionpeer::Send("description", JobDescriptionPacketClass::TYPE, [](RawPacketClass& raw) {
    raw.Write_Long(41);
    raw.Write_Byte(1);
    raw.Write_String("Escort the hauler");
    raw.Write_String("Keep it whole.");
  })});
  EXPECT_EQ(board->Get_Shown_Text("JOB_TITLE_JNEWS00"), "Escort the hauler");
  EXPECT_EQ(board->Get_Shown_Text("ITEM_NAME_JNEWS00"), "900 credits");
  board->Handle_Command(JobBoardInterface::COMMAND_ACCEPT);
  Expect_Bytes(StarbaseRequestPacketClass::TYPE, request(8, 41), "the job accepted");
  Send({sessionpeer::Send("accept reply", JobAcceptReplyPacketClass::TYPE, [](RawPacketClass& raw) {
    for (int32_t v : {41, 0, 0}) raw.Write_Long(v);
  })});
  EXPECT_EQ(board->Get_Shown_Text("JOB_TITLE_JNEWS00"), "Job Accepted");
  ASSERT_EQ(board->Get_Shown().size(), 1u);
  EXPECT_EQ(board->Get_Shown()[0].JobID, 42);

  // Every label of the board's tabs, column heads and buttons stands inside its button.
  probe::FrameProbe labels;
  labels.Install();
  Driver.Every_Frame = [&labels] { labels.Next_Frame(); };
  Simulate_Ms(200);
  for (const char* label : {"Combat", "Trade", "Explore", "Job", "Level", "Sponsor", "Time", "Reward", "Accept"})
    EXPECT_TRUE(probe::Was_Drawn(labels, label)) << label;
  for (const std::string& fault : probe::Labels_Outside_Buttons(labels, starbase->Get_Gadget_Manager())) ADD_FAILURE() << fault;
  Driver.Every_Frame = nullptr;
  labels.Remove();

  png::Image image;
  Screen_Shot("job_board", image);
  ASSERT_EQ(image.Width, 800);
  // The picture (the board where the terminals open, from the screen's top left down to the chat): the
  // gold category title, the one line left in white and the gold reply title.
  EXPECT_GT(Count(image, 270, 14, 390, 32, Gold), 10) << "COMBAT JOBS";
  EXPECT_GT(Count(image, 100, 96, 645, 111, White), 40) << "the job's line";
  EXPECT_EQ(Count(image, 215, 115, 645, 285, White), 0) << "the other lines are empty";
  EXPECT_GT(Count(image, 200, 297, 310, 313, Gold), 10) << "Job Accepted";
  EXPECT_GT(Count(image, 30, 347, 490, 363, White), 40) << "the wrapped detail text under it";
  EXPECT_GT(Count(image, 170, 363, 340, 378, White), 10) << "its second line below the first";

  board->Handle_Command(JobBoardInterface::COMMAND_EXIT);
  Simulate_Ms(100);
  EXPECT_FALSE(starbase->Is_Facility_Open());
  Expect_Bytes(StarbaseRequestPacketClass::TYPE, request(9, 0), "the board closed");
  Expect_Trigger(28, "the board's closing trigger");
}

}  // namespace
