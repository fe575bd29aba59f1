// The cockpit in the game session entered headless (tests/support/session_run.h): the main view made by
// the program's start-up builds the cockpit, and keys and clicks posted to the window become the Move,
// Turn and Tilt messages that the sector server receives, each compared byte for byte with the message
// the server expects. The warp key sends the committed route, or says that the route is still being
// built while a target request is unanswered; an incapacitated ship stops and asks for its details; the
// rescue dialog's answers send the rescue request and the distress beacon. The program's screen shot shows
// the cockpit over the main view.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Audio/footsteps.h"
#include "app/Client/character/ui_avatar_dialog.h"
#include "app/Client/hud/cockpit_hooks.h"
#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/gutter_data.h"
#include "app/Client/hud/power_bars.h"
#include "app/Client/hud/radar_system.h"
#include "app/Client/hud/ui_cpit.h"
#include "app/Client/hud/ui_scan.h"
#include "app/Client/hud/ui_verb.h"
#include "app/Client/hud/verbmanager.h"
#include "app/Client/inventory/cockpit_inv_interface.h"
#include "app/Client/inventory/inv_data.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/interface/control_keys.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/interface/uv_control.h"
#include "app/Client/social/chatgadg.h"
#include "app/Client/social/chatint.h"
#include "app/Client/social/session_social_area.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/social/usermsg.h"
#include "app/Client/views/camera_manager.h"
#include "app/Client/views/mainview.h"
#include "app/input/input.h"
#include "app/Client/views/mainview_windows.h"
#include "app/Packets/navigation_list.h"
#include "app/Packets/pk_player_object_relationship.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pkitem.h"
#include "app/Packets/pkjobemote.h"
#include "app/Packets/pklifecycle.h"
#include "app/Packets/pknavigation.h"
#include "app/Packets/pksound_skill.h"
#include "app/Packets/pktime.h"
#include "app/Packets/pkverb.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/auxdata/player_records.h"
#include "engine/audio/sound_effect.h"
#include "engine/core/qf3d.h"
#include "platform/window/window.h"
#include "tests/support/packet_wire.h"
#include "tests/support/png_image.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_run.h"
#include "tests/support/session_scripts.h"
#include "tests/support/text_ink.h"
#include "tests/Tools/Pelloran/screen_probe.h"

namespace cockpitsession {

using sessionscripts::Ship_Update;

constexpr int32_t OTHER_SHIP = 500;
constexpr int32_t HULK = 600;
constexpr int SCREEN_W = 800;
constexpr int SCREEN_H = 600;

// The flight keys of the run: function keys, which the chat panel leaves alone. They are the player's own
// bindings ("keymap.ini", the default player's set): the sample set's definitions stay whole, and the
// commands the run does not bind here are left without keys.
const char* const KEYMAP =
    "[Default]\nUser=pilot\n"
    "[pilot]\n"
    "1_Stop=F6\n"
    "1_Move Backward=F3\n"
    "1_Move Forward=F2\n"
    "1_Move Forward Toggle=F4\n"
    "1_Move Forward Lock=F5\n"
    "1_Move Backward Lock=F1\n"
    "1_Tilt Down=F11\n"
    "1_Tilt Up=F10\n"
    "1_Turn Left=F7\n"
    "1_Turn Right=F9\n"
    "1_Warp=F12\n";

class CockpitSessionRun : public sessiontest::SessionRun {
 protected:
  // The peer waits for the messages, passing over others (time requests ...), while the keys act.
  void Expect(const std::vector<std::pair<int16_t, std::function<bool(PacketClass&)>>>& wanted) {
    for (const auto& w : wanted) Sector->Expect_Passing_Others(w.first, w.second);
  }
  void Run() { ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text(); }
  void Key(int vk) {
    plat::window::Post_Key(vk, true);
    Simulate_Ms(50);
    plat::window::Post_Key(vk, false);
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
  void Keep_Screen(const std::string& name) {
    Shot = Settled_Shot(name, name);
    Check_Screen(name, Shot);
  }
  // The server's damage message (`source` hit `victim`), handed to the session's message handler as the
  // connection hands it on. The cockpit lets go of a damage text whose effect has ended at its next
  // frame, and the sample set's damage texts have none, so they are looked at before that frame.
  void Hit(float damage, int32_t level, int32_t source, int32_t victim) {
    RawPacketClass raw(DamagePacketClass::TYPE, 0);
    DamagePacketClass message(raw);
    message.Damage = damage;
    message.Type = level;
    message.Source = source;
    message.Victim = victim;
    message.Process_Packet(Space_Client());
  }
  // The server opens (or closes) the cockpit's harvesting display.
  void Harvest_Display(bool open) {
    sessionpeer::Add_To_Peer(*Sector, {sessionpeer::Send_Message("harvesting display", [open] {
                               return sessionpeer::Built<OpenInterfacePacketClass>([open](OpenInterfacePacketClass& m) {
                                 m.UIType = OpenInterfacePacketClass::UI_HARVESTING;
                                 m.UIChange = open ? 0 : 1;
                               });
                             })});
    Run();
    Simulate_Ms(50);
  }
  // The sector entered with the player's ship (the player's own object) at the origin and another ship
  // 400 units away, and `settle_ms` run; the session's client once its cockpit stands, else null
  // (reported).
  SpaceClientClass* Enter_With_Other_Ship(uint32_t settle_ms) {
    if (!Enter_Own_Ship_Sector(settle_ms, {sessionpeer::Sample_Ship(OTHER_SHIP, 0, "Far Kestrel", Vector3(0, 400, 0))}))
      return nullptr;
    SpaceClientClass* client = Space_Client();
    if (client == nullptr || Find_Cockpit(client) == nullptr) return ADD_FAILURE() << "no cockpit", nullptr;
    return client;
  }
  // The chat panel's lines run together.
  std::string Chat_History() const {
    ChatPanelInterface* panel = As_Chat_Panel(Space_Client()->Peek_Chat_Panel());
    if (panel == nullptr) return "";
    std::string text;
    UserMessageListClass* history = panel->Peek_Chat_Display()->Peek_History();
    for (int i = 0; i < history->Count(); ++i) text += history->Get_Line(i)->Text + "|";
    return text;
  }
  png::Image Shot;
};

TEST_F(CockpitSessionRun, KeysClicksWarpAndRescueReachTheServerAsItsMessages) {
  Folder.Write_Text("keymap.ini", KEYMAP);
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
    data->Name->Set("Dawn Runner");
    data->MaxSpeed->Set(0.5f);
    data->MinSpeed->Set(-0.2f);
    data->LockSpeed->Set(false);
    data->LockOrient->Set(false);
    data->WarpAvailable->Set(2);
    data->PrivateWarpState->Set(0);
  };
  o.Objects.push_back(ship);
  o.Objects.push_back(sessionpeer::Sample_Ship(OTHER_SHIP, 0, "Far Kestrel", Vector3(0, 400, 0)));
  sessionpeer::Add_To_Peer(*Sector, sessionpeer::Opening_Script(o));
  Run();
  Simulate_Ms(1000);

  SpaceClientClass* client = Space_Client();
  ASSERT_NE(client, nullptr);
  CockpitInterface* cockpit = Find_Cockpit(client);
  ASSERT_NE(cockpit, nullptr) << "the start-up's cockpit step builds the main view's cockpit";
  ASSERT_TRUE(cockpit->Is_Active());
  EXPECT_FALSE(cockpit->Is_Waiting()) << "the session has started";
  EXPECT_TRUE(cockpit->Peek_Warp_Button()->Is_Enabled());
  EXPECT_EQ(cockpit->Get_Warp_Tool_Tip_Key(), "WARP");
  const int32_t id = client->Get_Player_ID();

  // Move Forward pressed and released: forward, then stop.
  Expect({{MovePacketClass::TYPE, Same_As(MovePacketClass(id, 0))}, {MovePacketClass::TYPE, Same_As(MovePacketClass(id, 4))}});
  Key(VK_F1 + 1);
  Run();
  EXPECT_EQ(cockpit->Get_Throttle_Mode(), CockpitInterface::MODE_STOPPED);

  // The toggle twice: lock, then stop.
  Expect({{MovePacketClass::TYPE, Same_As(MovePacketClass(id, 2))}, {MovePacketClass::TYPE, Same_As(MovePacketClass(id, 4))}});
  Key(VK_F1 + 3);
  Key(VK_F1 + 3);
  Run();
  EXPECT_EQ(cockpit->Get_Throttle_Mode(), CockpitInterface::MODE_STOPPED);

  // The lock twice: one lock message, and the mode stays locked; Stop ends it.
  size_t mark = Sector->Get_Received().size();
  Expect({{MovePacketClass::TYPE, Same_As(MovePacketClass(id, 2))}, {MovePacketClass::TYPE, Same_As(MovePacketClass(id, 4))}});
  Key(VK_F1 + 4);
  Key(VK_F1 + 4);
  EXPECT_EQ(cockpit->Get_Throttle_Mode(), CockpitInterface::MODE_FORWARD_LOCKED);
  Key(VK_F1 + 5);
  Run();
  EXPECT_EQ(Count_Received(MovePacketClass::TYPE, mark), 2) << "the second lock sends nothing";

  // Turning and tilting: each key's press and release.
  Expect({{TurnPacketClass::TYPE, Same_As(TurnPacketClass(id, -1.0f))},
          {TurnPacketClass::TYPE, Same_As(TurnPacketClass(id, 0.0f))},
          {TiltPacketClass::TYPE, Same_As(TiltPacketClass(id, 1.0f))},
          {TiltPacketClass::TYPE, Same_As(TiltPacketClass(id, 0.0f))}});
  Key(VK_F1 + 6);
  Key(VK_F1 + 9);
  Run();

  // Clicks on the throttle button: with the clicks locking (the option's default) the first locks at
  // once and the second stops (its press, and again its release, which the unlocked button takes).
  ASSERT_TRUE(cockpit->Get_Click_Locks());
  Expect({{MovePacketClass::TYPE, Same_As(MovePacketClass(id, 2))},
          {MovePacketClass::TYPE, Same_As(MovePacketClass(id, 4))},
          {MovePacketClass::TYPE, Same_As(MovePacketClass(id, 4))}});
  Click_Layout(-96, 214);
  EXPECT_EQ(cockpit->Get_Throttle_Mode(), CockpitInterface::MODE_FORWARD_LOCKED);
  EXPECT_EQ(GadgetClass::Left_Sticky(), nullptr) << "the locked button gives back the mouse its press took";
  Click_Layout(-96, 214);
  Run();

  // The picture: the cockpit over the main view, its speed reading "000".
  Simulate_Ms(100);
  Keep_Screen("cockpit_session");
  ASSERT_NE(cockpit->Peek_Speed_Display(), nullptr);
  EXPECT_STREQ(cockpit->Peek_Speed_Display()->Get_Text(), "000");
  ASSERT_EQ(Shot.Width, SCREEN_W);
  // Along the top of the screen: the warp button, the cockpit frame's dark blue between the speed and the
  // throttle, the shield mark's cyan.
  auto pixel = [this](float lx, float ly) {
    const int x = int((lx + 320.0f) / 640.0f * SCREEN_W), y = int((240.0f - ly) / 480.0f * SCREEN_H);
    const uint8_t* p = Shot.At(x, y);
    return std::vector<int>{p[0], p[1], p[2]};
  };
  const std::vector<int> warp = pixel(110, 214);
  EXPECT_GT(warp[2], 60) << "the warp button's face";
  const std::vector<int> frame = pixel(-122, 195);
  EXPECT_LT(frame[0], 40) << "the cockpit frame's dark blue";
  EXPECT_GT(frame[2], frame[0]);
  const std::vector<int> shield = pixel(-188, 207);
  EXPECT_LT(shield[2], 100) << "the ship has no shield value yet: its bar shows only its dark track";

  // With LockSpeed the speed keys send nothing; the turn after them still goes.
  client->Find_Object(id)->Peek_Aux_Data();
  auto* data = dynamic_cast<ShipAuxData*>(client->Find_Object(id)->Peek_Aux_Data());
  ASSERT_NE(data, nullptr);
  data->LockSpeed->Set(true);
  mark = Sector->Get_Received().size();
  Expect({{TurnPacketClass::TYPE, Same_As(TurnPacketClass(id, 1.0f))}, {TurnPacketClass::TYPE, Same_As(TurnPacketClass(id, 0.0f))}});
  Key(VK_F1 + 1);
  Key(VK_F1 + 8);
  Run();
  EXPECT_EQ(Count_Received(MovePacketClass::TYPE, mark), 0);
  data->LockSpeed->Set(false);

  // Warp while a target request is unanswered: the route is not built yet, which the chat window says
  // (on two lines).
  Expect({{RequestTargetPacketClass::TYPE, Same_As(RequestTargetPacketClass(id, 0))}});
  cockpit->Peek_Target_Finder()->Clear_Target();
  Run();
  const std::string not_built = "Warp path has not finished building!";
  EXPECT_EQ(Chat_History().find(not_built), std::string::npos);
  Key(VK_F1 + 11);
  EXPECT_NE(Chat_History().find(not_built), std::string::npos) << Chat_History();
  // Answered: the warp message carries the committed route (to no target: empty).
  cockpit->Peek_Target_Finder()->Clear_Request_Sent();
  Expect({{WarpPacketClass::TYPE, Same_As(WarpPacketClass(id, NavigationList()))}});
  Key(VK_F1 + 11);
  Run();

  // Incapacitated: the ship stops; the warp button asks for the details (127); the dialog's answers
  // request the rescue (129) and switch the beacon on (128).
  Expect({{MovePacketClass::TYPE, Same_As(MovePacketClass(id, 4))},
          {TurnPacketClass::TYPE, Same_As(TurnPacketClass(id, 0.0f))},
          {TiltPacketClass::TYPE, Same_As(TiltPacketClass(id, 0.0f))}});
  data->IsIncapacitated->Set(true);
  Simulate_Ms(100);
  Run();
  EXPECT_TRUE(cockpit->Is_Incapacitated_Mode());
  EXPECT_EQ(cockpit->Get_Warp_Tool_Tip_Key(), "RESCUE");
  Expect({{IncapacitanceDetailsRequestPacket::TYPE, Same_As(IncapacitanceDetailsRequestPacket(id))}});
  Key(VK_F1 + 11);
  Run();
  sessionpeer::Add_To_Peer(*Sector, {sessionpeer::Send_Message("details", [] {
                              return sessionpeer::Built<IncapacitanceDetailsPacket>(
                                  [](IncapacitanceDetailsPacket& m) { m.Caption = "Disabled"; });
                            })});
  Run();
  Simulate_Ms(100);
  ASSERT_TRUE(cockpit->Is_Rescue_Answer_Pending());
  EXPECT_TRUE(cockpit->Peek_Rescue_Dialog()->Is_Active());
  // The rescue dialog is the character screens' talk dialog: its second answer, without a reply.
  auto* dialog = dynamic_cast<AvatarDialogInterface*>(cockpit->Peek_Rescue_Dialog());
  ASSERT_NE(dialog, nullptr);
  dialog->Choose_Answer(1);
  Expect({{IncapacitanceDistressBeaconPacket::TYPE, Same_As(IncapacitanceDistressBeaconPacket(id, true))}});
  Run();
  EXPECT_TRUE(cockpit->Is_Distress_Beacon_On());
  EXPECT_EQ(dialog->Get_Talk_Text(), "Disabled");
  RawPacketClass empty(IncapacitanceDetailsPacket::TYPE, 0);
  cockpit->Show_Incapacitance_Details(IncapacitanceDetailsPacket(empty));
  dialog->Choose_Answer(0);
  Expect({{RequestRescuePacket::TYPE, Same_As(RequestRescuePacket(id))}});
  Run();
  EXPECT_TRUE(cockpit->Is_Rescue_Requested());
  EXPECT_TRUE(client->Get_Rescue_Arrival());

  // The space client takes the dialog down: nothing is sent. A dialog closed without an answer sends
  // nothing either.
  cockpit->Show_Incapacitance_Details(IncapacitanceDetailsPacket(empty));
  ASSERT_TRUE(cockpit->Is_Rescue_Answer_Pending());
  mark = Sector->Get_Received().size();
  cockpit->Close_Rescue_Dialog();
  EXPECT_FALSE(cockpit->Peek_Rescue_Dialog()->Is_Active());
  EXPECT_FALSE(cockpit->Is_Rescue_Answer_Pending());
  Simulate_Ms(200);
  EXPECT_TRUE(cockpit->Is_Distress_Beacon_On());
  cockpit->Show_Incapacitance_Details(IncapacitanceDetailsPacket(empty));
  ASSERT_TRUE(cockpit->Is_Rescue_Answer_Pending());
  cockpit->Peek_Rescue_Dialog()->Deactivate();
  Simulate_Ms(200);
  EXPECT_FALSE(cockpit->Is_Rescue_Answer_Pending());
  // A Stop afterwards: once the server has it, it has everything sent before it.
  Expect({{MovePacketClass::TYPE, Same_As(MovePacketClass(id, 4))}});
  Key(VK_F1 + 5);
  Run();
  EXPECT_EQ(Count_Received(IncapacitanceDistressBeaconPacket::TYPE, mark), 0);
  EXPECT_EQ(Count_Received(RequestRescuePacket::TYPE, mark), 0);
}

}  // namespace cockpitsession

namespace cockpitsession {

const char* const TOOLTIPS =
    "[UI_POWER]\nENERGY=Energy %d/%d\nNO_ENERGY=No energy\nSHIELDS=Shields %d/%d\nNO_SHIELDS=No shields\n"
    "HULL=Hull %d/%d\nNO_HULL=No hull\n";

TEST_F(CockpitSessionRun, TheServersTargetVerbsBarsWarpStatesAndHitsShowOnTheCockpit) {
  // Named by place: the three "vb" reports of the menu share their text.
  Expect_Reports({" ui_verb.cpp 200", " ui_verb.cpp 210"},
                 "six verbs sent on purpose, the sixth finding no place, and a command for a verb without its button");
  Folder.Write_Text("tooltip.ini", TOOLTIPS);
  SampleTooltips = false;  // the file above holds the power gauges' tooltips alone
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
    data->MaxHullPoints->Set(200.0f);
    data->HullPoints->Set(250.0f);
    data->MaxShieldPower->Set(0.0f);
    data->EnergyPercent->ChangePerTick.Set(0.0f);
    data->EnergyPercent->StartValue.Set(0.5f);
    data->MaxEnergyPower->Set(80.0f);
    data->WarpAvailable->Set(2);
  };
  o.Objects.push_back(ship);
  o.Objects.push_back(sessionpeer::Sample_Ship(OTHER_SHIP, 0, "Far Kestrel", Vector3(0, 400, 0)));
  sessionpeer::Add_To_Peer(*Sector, sessionpeer::Opening_Script(o));
  sessionpeer::Add_To_Peer(*Sector, {sessionpeer::Player_Record_Update("triggers", [](PlayerRecordClass& record) {
                           record.ClientSendUITriggers->Set(1);
                         })});
  Run();
  Simulate_Ms(1000);
  SpaceClientClass* client = Space_Client();
  ASSERT_NE(client, nullptr);
  CockpitInterface* cockpit = Find_Cockpit(client);
  ASSERT_NE(cockpit, nullptr);
  const int32_t id = client->Get_Player_ID();

  // The ship's bars watch the player's ship.
  PowerBarsClass* bars = cockpit->Peek_Power_Bars();
  ASSERT_NE(bars, nullptr);
  Simulate_Ms(100);
  EXPECT_EQ(bars->Peek_Object(), client->Find_Object(id));

  // The sample cockpit's bars and button faces scroll: every bar and its trail are bound, as are the
  // flight buttons' faces and the warp button's bar. Half the energy, no shield generator, the hull
  // over its maximum.
  for (int i = 0; i < PowerBarsClass::GAUGE_COUNT; ++i) {
    EXPECT_TRUE(bars->Peek_Gauge(i)->Has_Bar() && bars->Peek_Gauge(i)->Has_Trail()) << i;
  }
  for (UVScrollButtonClass* button : {static_cast<UVScrollButtonClass*>(cockpit->Peek_Throttle_Button()),
                                      static_cast<UVScrollButtonClass*>(cockpit->Peek_Reverse_Button()),
                                      cockpit->Peek_Turn_Left_Button(), cockpit->Peek_Turn_Right_Button(),
                                      static_cast<UVScrollButtonClass*>(cockpit->Peek_Warp_Button())}) {
    ASSERT_NE(button->Peek_UV_Control(), nullptr);
    EXPECT_TRUE(button->Peek_UV_Control()->Is_Bound());
  }
  EXPECT_FLOAT_EQ(bars->Peek_Gauge(PowerBarsClass::ENERGY)->Get_Value(), 0.5f);
  EXPECT_FLOAT_EQ(bars->Peek_Gauge(PowerBarsClass::SHIELD)->Get_Value(), 0.0f);
  EXPECT_FLOAT_EQ(bars->Peek_Gauge(PowerBarsClass::HULL)->Get_Value(), 1.0f);
  // The mouse held over a bar shows its tooltip, which the bars fill from the ship's values.
  const struct {
    int Gauge;
    float X, Y;
    const char* Tip;
  } hovers[] = {{PowerBarsClass::ENERGY, -188, 218, "Energy 40/80"},
                {PowerBarsClass::SHIELD, -188, 207, "No shields"},
                {PowerBarsClass::HULL, -188, 196, "Hull 200/200"}};
  for (const auto& hover : hovers) {
    plat::window::Post_Mouse_Move(int((hover.X + 320.0f) / 640.0f * SCREEN_W), int((240.0f - hover.Y) / 480.0f * SCREEN_H));
    Simulate_Ms(4000);
    EXPECT_TRUE((bars->Peek_Gauge(hover.Gauge)->Get_State() & GADGET_STATE_TOOLTIP_SHOWN) != 0) << hover.Tip;
    ASSERT_NE(bars->Peek_Gauge(hover.Gauge)->Get_Tool_Tip(), nullptr);
    EXPECT_STREQ(bars->Peek_Gauge(hover.Gauge)->Get_Tool_Tip(), hover.Tip);
  }
  plat::window::Post_Mouse_Move(SCREEN_W / 2, SCREEN_H / 2);
  Simulate_Ms(100);
  // The picture: the energy bar lit on its left half only, the hull bar lit to its right end, the
  // shield bar's dark track.
  Keep_Screen("cockpit_bars");
  ASSERT_EQ(Shot.Width, SCREEN_W);
  auto colour = [this](float lx, float ly) {
    const int x = int((lx + 320.0f) / 640.0f * SCREEN_W), y = int((240.0f - ly) / 480.0f * SCREEN_H);
    const uint8_t* p = Shot.At(x, y);
    return std::vector<int>{p[0], p[1], p[2]};
  };
  const std::vector<int> energy_left = colour(-200, 218), energy_right = colour(-176, 218);
  EXPECT_TRUE(energy_left[0] > 150 && energy_left[1] > 120 && energy_left[2] < 90) << "yellow on the left";
  EXPECT_TRUE(energy_right[0] < 90 && energy_right[1] < 90) << "the right half empty";
  const std::vector<int> hull_end = colour(-173, 196);
  EXPECT_TRUE(hull_end[1] > 150 && hull_end[0] < 90) << "green to the right end";
  const std::vector<int> shield_track = colour(-188, 207);
  EXPECT_LT(shield_track[2], 100) << "no shields: the dark track";

  // The warp states: their tooltips and the button's state (before the landing verb below puts the
  // camera into its landing, which takes the warp away).
  struct WarpCase {
    int32_t State;
    const char* ToolTip;
    bool Enabled;
  };
  const WarpCase warps[] = {{4, "WARP_LOCKED", false}, {5, "WARP_ENGINE_NOT_INSTALLED", false},
                            {10, "WARP_LOW", false},    {0, "WARP", true}};
  for (const WarpCase& w : warps) {
    sessionpeer::Add_To_Peer(*Sector, {Ship_Update(id, [&w](ShipAuxData& data) {
                               data.WarpAvailable->Set(2);
                               data.PrivateWarpState->Set(w.State);
                             })});
    Run();
    Simulate_Ms(100);
    EXPECT_EQ(cockpit->Get_Warp_Tool_Tip_Key(), w.ToolTip) << w.State;
    EXPECT_EQ(cockpit->Peek_Warp_Button()->Is_Enabled(), w.Enabled) << w.State;
  }
  // Charging until a time already past leaves the button idle.
  sessionpeer::Add_To_Peer(*Sector, {Ship_Update(id, [](ShipAuxData& data) {
                             data.PrivateWarpState->Set(1);
                             data.WarpTriggerTime->Set_Time(0);
                           })});
  Run();
  Simulate_Ms(100);
  EXPECT_EQ(cockpit->Get_Warp_Tool_Tip_Key(), "WARP_DONE");
  EXPECT_EQ(cockpit->Peek_Warp_Button()->Get_Warp_State(), CockpitWarpButtonClass::STATE_IDLE);

  // The server's target reaches the scanner: its threat line, its name and distance, its verbs asked for.
  sessionpeer::Add_To_Peer(*Sector, {Ship_Update(id, [](ShipAuxData& data) {
                             data.TargetGameID->Set(OTHER_SHIP);
                             data.TargetThreat->Set("Dangerous");
                             data.TargetThreatSound->Set("");
                             data.TargetThreatLevel->Set(sessionpeer::SAMPLE_SHIP_COMBAT_LEVEL);
                           })});
  Expect({{VerbRequestPacketClass::TYPE, Same_As(VerbRequestPacketClass(id, OTHER_SHIP, 1))}});
  Run();
  Simulate_Ms(200);
  ScannerInterface* scanner = cockpit->Peek_Scanner();
  ASSERT_NE(scanner, nullptr);
  ClientObjectClass* other = client->Find_Object(OTHER_SHIP);
  ASSERT_EQ(scanner->Get_Target(), other);
  ASSERT_NE(scanner->Peek_Threat_Text(), nullptr);
  EXPECT_STREQ(scanner->Peek_Threat_Text()->Get_Text(), "Combat Level 12");
  // The picture: the threat line's letters (what changes when the line is hidden, in the band of the
  // line and the target buttons) lie inside the line's box and clear of both buttons.
  Keep_Screen("target_threat");
  ASSERT_EQ(Shot.Width, SCREEN_W);
  // The target's name on the target display and on its label, as drawn in the frame of the shot.
  {
    GutterDataClass* gutter = DataBinder::Get<GutterDataClass>(other, false);
    ASSERT_NE(gutter, nullptr);
    textink::Expect_Starts_With(Shot, Screens.Frame_On_Screen(), scanner->Peek_Line(0).Text, "Far Kestrel", "the target display's first line");
    textink::Expect_Starts_With(Shot, Screens.Frame_On_Screen(), gutter->Peek_Name_Label(), "Far Kestrel", "the target's label");
  }
  const png::Image with_text = Shot;
  scanner->Peek_Threat_Text()->Set_Hidden(true);
  Simulate_Ms(50);
  Keep_Screen("target_threat_hidden");
  scanner->Peek_Threat_Text()->Set_Hidden(false);
  Simulate_Ms(50);
  {
    // Layout rectangles (left, bottom, right, top) of the scanner's parts, placed at (248, -162).
    struct Box {
      float L, B, R, T;
      bool Holds(float x, float y, float margin) const { return x >= L - margin && x <= R + margin && y >= B - margin && y <= T + margin; }
    };
    const Box line{248 - 64, -162 + 61, 248 + 64, -162 + 75};
    const Box prev{248 - 64, -162 + 44, 248 - 40, -162 + 56}, next{248 + 40, -162 + 44, 248 + 64, -162 + 56};
    int letters = 0, outside = 0, on_buttons = 0;
    for (int y = int((240.0f - (-162 + 80)) / 480.0f * SCREEN_H); y < int((240.0f - (-162 + 40)) / 480.0f * SCREEN_H); ++y)
      for (int x = int((180 + 320.0f) / 640.0f * SCREEN_W); x < int((316 + 320.0f) / 640.0f * SCREEN_W); ++x) {
        const uint8_t *a = with_text.At(x, y), *b = Shot.At(x, y);
        if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < 40) continue;
        const float lx = (float(x) + 0.5f) / SCREEN_W * 640.0f - 320.0f, ly = 240.0f - (float(y) + 0.5f) / SCREEN_H * 480.0f;
        ++letters;
        outside += line.Holds(lx, ly, 1.0f) ? 0 : 1;
        on_buttons += prev.Holds(lx, ly, 0.0f) || next.Holds(lx, ly, 0.0f) ? 1 : 0;
      }
    EXPECT_GT(letters, 40) << "the threat line's letters";
    EXPECT_EQ(outside, 0) << "letters outside the threat line's box";
    EXPECT_EQ(on_buttons, 0) << "letters under the target buttons";
  }
  // The target's label on the screen's edge names the level the target display shows; a new level that
  // reaches the target later shows on both.
  auto edge_label = [other] {
    GutterDataClass* gutter = DataBinder::Get<GutterDataClass>(other, false);
    return gutter != nullptr && gutter->Peek_Name_Label() != nullptr ? std::string(gutter->Peek_Name_Label()->Get_Text()) : std::string();
  };
  EXPECT_EQ(edge_label(), "Far Kestrel (Combat Lvl 12)");
  sessionpeer::Add_To_Peer(*Sector, {Ship_Update(OTHER_SHIP, [](ShipAuxData& data) {
                             data.Name->Set("Far Kestrel");
                             data.CombatLevel->Set(14);
                           })});
  Run();
  Simulate_Ms(100);
  EXPECT_STREQ(scanner->Peek_Threat_Text()->Get_Text(), "Combat Level 14");
  EXPECT_EQ(edge_label(), "Far Kestrel (Combat Lvl 14)");
  ASSERT_NE(scanner->Peek_Line(0).Text, nullptr);
  EXPECT_EQ(std::string(scanner->Peek_Line(0).Text->Get_Text()).rfind("Far Kestrel", 0), 0u) << scanner->Peek_Line(0).Text->Get_Text();
  const std::string distance = scanner->Peek_Line(1).Text->Get_Text();
  EXPECT_EQ(distance.rfind("Dist: 0.", 0), 0u) << distance;
  EXPECT_EQ(scanner->Peek_Power_Bars()->Peek_Object(), other) << "the display's bars watch the target";
  for (int i = 0; i < PowerBarsClass::GAUGE_COUNT; ++i) {
    EXPECT_TRUE(scanner->Peek_Power_Bars()->Peek_Gauge(i)->Has_Bar() && scanner->Peek_Power_Bars()->Peek_Gauge(i)->Has_Trail())
        << "the scanner's scrolling bars: " << i;
  }
  EXPECT_EQ(scanner->Subscription_Count(), 1);

  // Six verbs: five buttons, the sixth reported; a verb with a reason is refused with its text.
  ReportCapture reports;
  sessionpeer::Add_To_Peer(*Sector, {sessionpeer::Send_Message("verbs", [] {
                             return sessionpeer::Built<VerbListPacketClass>([](VerbListPacketClass& m) {
                               m.GameID = OTHER_SHIP;
                               m.Verbs = {Make_Verb(VERB_LAND, 0), Make_Verb(VERB_LOOT, 0), Make_Verb(VERB_GATE, 0),
                                          Make_Verb(VERB_TRADE, 3), Make_Verb(VERB_DOCK, 0), Make_Verb(VERB_FOLLOW, 0)};
                             });
                           })});
  Run();
  Simulate_Ms(100);
  VerbInterface* verbs = scanner->Peek_Verb_Menu();
  ASSERT_NE(verbs, nullptr);
  EXPECT_EQ(verbs->Button_Count(), VerbInterface::MAX_BUTTONS);
  EXPECT_TRUE(reports.Contains("vb")) << "the sixth verb (the last by type) finds no place";
  EXPECT_EQ(verbs->Find_Button(VERB_FOLLOW), nullptr);
  ASSERT_NE(verbs->Find_Button(VERB_TRADE), nullptr);
  EXPECT_FALSE(verbs->Find_Button(VERB_TRADE)->Is_Enabled());
  EXPECT_TRUE(verbs->Find_Button(VERB_LOOT)->Has_Flashed());
  EXPECT_FALSE(verbs->Handle_Command(VERB_TRADE));
  EXPECT_FALSE(verbs->Handle_Command(VERB_PROSPECT)) << "no such button";
  // The gate and dock verbs: their actions to the server, and the ship's warp effect stops.
  ClientObjectClass* own_ship = client->Find_Object(id);
  ASSERT_NE(own_ship, nullptr);
  for (const auto& [verb, action] : {std::pair{VERB_GATE, int8_t(19)}, std::pair{VERB_DOCK, int8_t(28)}}) {
    own_ship->Warp_Effect_ID() = 4242;
    Expect({{ActionPacketClass::TYPE, Same_As(ActionPacketClass(id, action, OTHER_SHIP, 0))}});
    EXPECT_TRUE(verbs->Handle_Command(verb));
    Run();
    EXPECT_EQ(own_ship->Warp_Effect_ID(), 0) << verb;
    EXPECT_FALSE(own_ship->Warp_Effects_Suppressed()) << verb;
  }
  // The landing verb: the action to the server, the camera's landing target, the ship's landing flag
  // (its warp effects rest) and its warp effect stopped.
  own_ship->Warp_Effect_ID() = 4242;
  Expect({{ActionPacketClass::TYPE, Same_As(ActionPacketClass(id, 29, OTHER_SHIP, 0))}});
  EXPECT_TRUE(verbs->Handle_Command(VERB_LAND));
  Run();
  EXPECT_EQ(client->Camera_Target(3), OTHER_SHIP);
  EXPECT_TRUE(own_ship->Warp_Effects_Suppressed());
  EXPECT_EQ(own_ship->Warp_Effect_ID(), 0);
  // An update after the list still reaches the buttons: the landing verb dropped.
  sessionpeer::Add_To_Peer(*Sector, {sessionpeer::Send_Message("verb update", [] {
                             return sessionpeer::Built<VerbUpdatePacketClass>([](VerbUpdatePacketClass& m) {
                               m.GameID = OTHER_SHIP;
                               m.Drops = {Make_Verb(VERB_LAND, 0)};
                             });
                           })});
  Run();
  Simulate_Ms(100);
  EXPECT_EQ(Verb_Reason(verbs->Find_Button(VERB_LAND)->Get_Code()), 0xFFFF);
  EXPECT_FALSE(verbs->Find_Button(VERB_LAND)->Is_Enabled());

  // The loot window opens on the target with one UI trigger: the cockpit's own inventory window, whose
  // frame slides in from the right and stays at its place (layout units: its body 120 x 200 about
  // (250, 40), the header along its top, the close button at (296, 128), the slider's track at x 294).
  // The target is a ship, with no wreck's cargo: the empty slot buttons are hidden, the body shows.
  const auto near = [](const uint8_t* p, std::vector<int> want, int tolerance) {
    return std::abs(p[0] - want[0]) <= tolerance && std::abs(p[1] - want[1]) <= tolerance && std::abs(p[2] - want[2]) <= tolerance;
  };
  const auto pixel = [this](float lx, float ly) {
    return Shot.At(int((lx + 320.0f) / 640.0f * SCREEN_W), int((240.0f - ly) / 480.0f * SCREEN_H));
  };
  const std::vector<int> body{30, 34, 48}, header{14, 16, 26};
  EXPECT_FALSE(near(pixel(250, -52), body, 6)) << "no loot window before it opens";
  Expect({{UITriggerPacketClass::TYPE, Same_As(UITriggerPacketClass(id, 11))}});
  cockpit->Open_Loot_Window(other);
  Run();
  auto* loot = dynamic_cast<CockpitInvInterface*>(cockpit->Peek_Loot_Window());
  ASSERT_NE(loot, nullptr);
  EXPECT_TRUE(loot->Is_Active());
  EXPECT_EQ(loot->Get_Inv_Type(), INV_HULK_CARGO);
  Simulate_Ms(1000);
  EXPECT_TRUE(loot->Is_Open());
  // The opening animation came from the sample set and holds its last frame.
  UIMeshAnimClass* opening = loot->Peek_Frame()->Find_Animation(0);
  ASSERT_TRUE(opening != nullptr && opening->As_Proc_Anim() != nullptr);
  ASSERT_NE(opening->As_Proc_Anim()->Peek_Entry(), nullptr) << "the opening animation is missing";
  EXPECT_FLOAT_EQ(opening->As_Proc_Anim()->Get_Frame(), float(opening->As_Proc_Anim()->Get_End_Frame()));
  EXPECT_GT(opening->As_Proc_Anim()->Get_End_Frame(), 0);
  Keep_Screen("cockpit_loot");
  for (const auto& [x, y] : {std::pair<float, float>{250, -52}, {195, 40}, {218, 94}, {258, -26}})
    EXPECT_TRUE(near(pixel(x, y), body, 6)) << "the window's body at " << x << "," << y;
  EXPECT_TRUE(near(pixel(230, 128), header, 6)) << "the header";
  int title = 0;  // the window's title, "Cargo", in gold letters on the header left of the close button
  for (float y = 116; y <= 136; y += 1)
    for (float x = 212; x <= 280; x += 1) title += pixel(x, y)[0] > 180 && pixel(x, y)[1] > 130 && pixel(x, y)[2] < 110 ? 1 : 0;
  EXPECT_GT(title, 40) << "the title";
  EXPECT_TRUE(near(pixel(294, 34), header, 6)) << "the slider's track";
  int cross = 0;  // the close cross's red field
  for (float y = 123; y <= 133; y += 1)
    for (float x = 291; x <= 301; x += 1) cross += pixel(x, y)[0] > 45 && pixel(x, y)[1] < 35 ? 1 : 0;
  EXPECT_GT(cross, 8) << "the close button";
  // Its close button closes it through the cockpit: the closing trigger, the frame out of the scene.
  Expect({{UITriggerPacketClass::TYPE, Same_As(UITriggerPacketClass(id, 12))}});
  Click_Layout(296, 128);
  Run();
  EXPECT_FALSE(loot->Is_Active());
  EXPECT_FALSE(loot->Is_Open());
  EXPECT_EQ(cockpit->Peek_Looted_Hulk(), nullptr);
  EXPECT_EQ(loot->Peek_Frame()->Peek_Render_Obj()->Peek_Scene(), nullptr);

  // The harvest window opens on the target the same way; its close button tells the server to stop
  // harvesting (action 18), and the server's answer takes the window down.
  Harvest_Display(true);
  auto* harvest = dynamic_cast<CockpitInvInterface*>(cockpit->Peek_Harvest_Window());
  ASSERT_NE(harvest, nullptr);
  EXPECT_TRUE(harvest->Is_Active());
  EXPECT_EQ(harvest->Get_Inv_Type(), INV_HARVEST);
  Simulate_Ms(1000);
  Expect({{ActionPacketClass::TYPE, Same_As(ActionPacketClass(id, 18, OTHER_SHIP, 0))}});
  Click_Layout(296, 128);
  Run();
  EXPECT_EQ(cockpit->Peek_Harvested(), nullptr);
  Harvest_Display(false);
  EXPECT_FALSE(harvest->Is_Active());

  // Opened again, the loot window closes, with the closing trigger, when the target goes.
  Expect({{UITriggerPacketClass::TYPE, Same_As(UITriggerPacketClass(id, 11))}});
  cockpit->Open_Loot_Window(other);
  Run();
  EXPECT_TRUE(loot->Is_Active());
  size_t mark = Sector->Get_Received().size();
  sessionpeer::Add_To_Peer(*Sector, {Ship_Update(id, [](ShipAuxData& data) { data.TargetGameID->Set(0); })});
  Expect({{UITriggerPacketClass::TYPE, Same_As(UITriggerPacketClass(id, 12))}});
  Run();
  Simulate_Ms(200);
  EXPECT_EQ(scanner->Get_Target(), nullptr);
  EXPECT_FALSE(cockpit->Peek_Loot_Window()->Is_Active());
  EXPECT_EQ(Count_Received(UITriggerPacketClass::TYPE, mark), 1);
  EXPECT_EQ(scanner->Subscription_Count(), 0);

  // The camera gadget: a Shift drag zooms the chase camera within 0.5 to 10, a Ctrl drag turns it within
  // 85 degrees of pitch, the first frame of a drag moves nothing, the mouse goes back to the centre, and
  // Alt turns both off.
  CockpitCameraGadgetClass* camera_gadget = cockpit->Peek_Camera_Gadget();
  auto* camera = dynamic_cast<CameraManagerClass*>(client->Peek_Camera_Manager());
  ASSERT_TRUE(camera_gadget != nullptr && camera != nullptr);
  InputEvent drag;
  plat::window::Post_Focus(true);
  plat::window::Post_Key(VK_SHIFT, true);
  Simulate_Ms(50);
  ASSERT_TRUE(camera_gadget->Fire_Event(drag, 0.5f, 0.9f, 0));
  EXPECT_FLOAT_EQ(Input_Get_Mouse_X(), 0.5f);
  EXPECT_FLOAT_EQ(Input_Get_Mouse_Y(), 0.5f);
  for (int i = 0; i < 60; ++i) camera_gadget->Fire_Event(drag, 0.5f, 0.9f, 0);
  EXPECT_FLOAT_EQ(camera->Get_Chase_Distance(), CockpitCameraGadgetClass::MAX_DISTANCE);
  for (int i = 0; i < 120; ++i) camera_gadget->Fire_Event(drag, 0.5f, 0.1f, 0);
  EXPECT_FLOAT_EQ(camera->Get_Chase_Distance(), CockpitCameraGadgetClass::MIN_DISTANCE);
  plat::window::Post_Key(VK_SHIFT, false);
  plat::window::Post_Key(VK_CONTROL, true);
  Simulate_Ms(50);
  for (int i = 0; i < 60; ++i) camera_gadget->Fire_Event(drag, 0.5f, 0.9f, 0);
  EXPECT_FLOAT_EQ(camera->Get_Chase_X_Angle(), CockpitCameraGadgetClass::MAX_PITCH);
  for (int i = 0; i < 120; ++i) camera_gadget->Fire_Event(drag, 0.5f, 0.1f, 0);
  EXPECT_FLOAT_EQ(camera->Get_Chase_X_Angle(), -CockpitCameraGadgetClass::MAX_PITCH);
  EXPECT_TRUE(camera_gadget->Is_Mouse_Look());
  plat::window::Post_Key(VK_MENU, true);
  Simulate_Ms(50);
  EXPECT_FALSE(camera_gadget->Fire_Event(drag, 0.5f, 0.9f, 0)) << "Alt with Ctrl";
  EXPECT_TRUE(camera_gadget->Is_First());
  EXPECT_FALSE(camera_gadget->Is_Mouse_Look());
  EXPECT_FALSE(camera_gadget->Hit_Test(0.5f, 0.5f));
  // Alt let go: the drag starts again, and its first frame leaves the camera where it is.
  plat::window::Post_Key(VK_MENU, false);
  const float pitch = camera->Get_Chase_X_Angle();
  ASSERT_TRUE(camera_gadget->Fire_Event(drag, 0.5f, 0.9f, 0));
  EXPECT_FLOAT_EQ(camera->Get_Chase_X_Angle(), pitch) << "the first frame of a drag";
  EXPECT_FALSE(camera_gadget->Is_First());
  plat::window::Post_Key(VK_CONTROL, false);
  Simulate_Ms(50);

  // Hits on the player's shields from the server: a critical one (level 3) makes two texts, a level 1
  // hit one.
  const size_t before = cockpit->Peek_Damage_Texts().size();
  Hit(12.7f, 3, OTHER_SHIP, id);
  ASSERT_EQ(cockpit->Peek_Damage_Texts().size(), before + 2);
  EXPECT_STREQ(cockpit->Peek_Damage_Texts()[before]->Get_Text(), "12");
  EXPECT_STREQ(cockpit->Peek_Damage_Texts()[before + 1]->Get_Text(), "Critical!");
  Hit(4.0f, 1, OTHER_SHIP, id);
  EXPECT_EQ(cockpit->Peek_Damage_Texts().size(), before + 3);

  // The target dies while shown: the display, its bars and the verb menu let it go, and the menu tells
  // the server it no longer wants the verbs.
  sessionpeer::Add_To_Peer(*Sector, {Ship_Update(id, [](ShipAuxData& data) { data.TargetGameID->Set(OTHER_SHIP); })});
  Expect({{VerbRequestPacketClass::TYPE, Same_As(VerbRequestPacketClass(id, OTHER_SHIP, 1))}});
  Run();
  Simulate_Ms(100);
  ASSERT_EQ(scanner->Get_Target(), client->Find_Object(OTHER_SHIP));
  sessionpeer::Add_To_Peer(*Sector, {sessionpeer::Send("remove", RemovePacketClass::TYPE,
                                                       [](RawPacketClass& raw) { raw.Write_Long(OTHER_SHIP); })});
  Expect({{VerbRequestPacketClass::TYPE, Same_As(VerbRequestPacketClass(id, OTHER_SHIP, 2))}});
  Run();
  Simulate_Ms(100);
  EXPECT_EQ(client->Find_Object(OTHER_SHIP), nullptr);
  EXPECT_EQ(scanner->Get_Target(), nullptr);
  EXPECT_EQ(scanner->Peek_Power_Bars()->Peek_Object(), nullptr);
  EXPECT_EQ(verbs->Peek_Object(), nullptr);
  EXPECT_EQ(verbs->Button_Count(), 0);
}

// A wreck's cargo looted: the server sends the wreck (a hulk, with two stacks in its cargo and the
// templates of their items), the player targets it and the server's loot permission opens the cockpit's
// loot window, whose first row shows the two items (their pictures, the stack's count), the wreck's
// empty slots after them.
TEST_F(CockpitSessionRun, TheLootWindowShowsTheWrecksCargo) {
  ASSERT_TRUE(Start_Session(false));
  ASSERT_TRUE(Enter_Game());
  sessionpeer::OpeningOptions o;
  o.WithLogin = false;
  o.WithLogoff = false;
  o.ShipID = o.PlayerID;
  o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(0, 0, 0)));
  sessionpeer::SessionObject hulk = sessionpeer::Sample_Ship(HULK, 25, "", Vector3(0, 150, 0));
  const struct {
    int32_t Id;
    const char* Name;
    int32_t Stack;
  } loot[] = {{1001, "Pulse Laser", 1}, {1003, "Iron Ore", 20}};
  hulk.Fill = [&loot](AuxRecordNode& tree) {
    auto* data = dynamic_cast<HulkAuxData*>(&tree);
    ASSERT_NE(data, nullptr);
    data->Name->Set("Wreck");
    for (int i = 0; i < 2; ++i) {
      data->Cargo->Get_Element(i)->ItemTemplateID->Set(loot[i].Id);
      data->Cargo->Get_Element(i)->StackCount->Set(loot[i].Stack);
    }
  };
  o.Objects.push_back(hulk);
  sessionpeer::Script script = sessionpeer::Opening_Script(o);
  for (const auto& item : loot) script.push_back(sessionscripts::Item_Template(item.Id, item.Name, static_cast<int16_t>(item.Id), 20));
  script.push_back(Ship_Update(o.ShipID, [](ShipAuxData& data) { data.TargetGameID->Set(HULK); }));
  script.push_back(sessionpeer::Player_Record_Update("triggers", [](PlayerRecordClass& record) { record.ClientSendUITriggers->Set(1); }));
  sessionpeer::Add_To_Peer(*Sector, script);
  Run();
  Simulate_Ms(500);
  SpaceClientClass* client = Space_Client();
  ASSERT_NE(client, nullptr);
  CockpitInterface* cockpit = Find_Cockpit(client);
  ASSERT_NE(cockpit, nullptr);
  ASSERT_NE(cockpit->Peek_Scanner(), nullptr);
  ASSERT_NE(client->Find_Object(HULK), nullptr);
  ASSERT_EQ(cockpit->Peek_Scanner()->Get_Target(), client->Find_Object(HULK)) << "the wreck is the target";

  sessionpeer::Add_To_Peer(*Sector, {sessionpeer::Send("loot permission", LootHulkPermissionPacketClass::TYPE,
                                                       [](RawPacketClass& raw) { raw.Write_Long_Net(HULK); })});
  Expect({{UITriggerPacketClass::TYPE, Same_As(UITriggerPacketClass(o.PlayerID, 11))}});
  Run();
  Simulate_Ms(1000);
  auto* window = dynamic_cast<CockpitInvInterface*>(cockpit->Peek_Loot_Window());
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->Is_Active()) << "the permission opened the loot window";
  ASSERT_NE(window->Peek_Inv_Data(), nullptr);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(window->Peek_Inv_Data()->Get_Inventory_Peek().Get_Item_Template_ID(i), loot[i].Id);
    EXPECT_EQ(window->Peek_Inv_Data()->Get_Inventory_Peek().Get_Stack_Count(i), loot[i].Stack);
  }
  // The first row's buttons show the wreck's first two slots, the stacks.
  ASSERT_GE(window->Get_Slot_Gadgets().size(), 2u);
  EXPECT_EQ(window->Get_Slot_Gadgets()[0]->Get_Slot(), 0);
  EXPECT_EQ(window->Get_Slot_Gadgets()[1]->Get_Slot(), 1);
  Keep_Screen("cockpit_loot_wreck");
  // The first row's two slots (layout (218, 94) and (258, 94)) show the items' pictures: the laser's red,
  // the ore's brown, not the empty slot's dark blue.
  const auto pixel = [this](float lx, float ly) {
    return Shot.At(int((lx + 320.0f) / 640.0f * SCREEN_W), int((240.0f - ly) / 480.0f * SCREEN_H));
  };
  int red = 0, brown = 0;
  for (float dy = -8; dy <= 8; dy += 2)
    for (float dx = -8; dx <= 8; dx += 2) {
      const uint8_t* a = pixel(218 + dx, 94 + dy);
      const uint8_t* b = pixel(258 + dx, 94 + dy);
      red += a[0] > 120 && a[0] > a[2] + 50 ? 1 : 0;
      brown += b[0] > 90 && b[0] > b[2] + 25 ? 1 : 0;
    }
  EXPECT_GT(red, 20) << "the laser's picture in the first slot";
  EXPECT_GT(brown, 20) << "the ore's picture in the second slot";
}

// A critical hit on the player's shields plays its sound on channel 1 of the session's sound channels,
// and a plain hit leaves that channel alone. The run has sound (on the null device).
TEST_F(CockpitSessionRun, ACriticalHitOnTheShieldsPlaysItsSoundOnChannelOne) {
  Audio = true;
  SpaceClientClass* client = Enter_With_Other_Ship(500);
  ASSERT_NE(client, nullptr);
  SoundManagerClass* channels = client->Peek_Channel_Sounds();
  ASSERT_NE(channels, nullptr);
  const int32_t id = client->Get_Player_ID();
  Hit(12.7f, 3, OTHER_SHIP, id);
  SoundEffectClass* critical = channels->Peek_Channel(1);
  ASSERT_NE(critical, nullptr) << "no sound on channel 1";
  EXPECT_TRUE(critical->Is_Playing());
  Hit(4.0f, 1, OTHER_SHIP, id);
  EXPECT_EQ(channels->Peek_Channel(1), critical) << "a plain hit leaves the channel alone";
}

// The mouse held over each kind of button of the space screen shows that button's tooltip from the
// sample set's tooltip file, in the tooltip window, inside the screen and hanging under the button the
// pointer rests on (centred on it, its top just under the pointer): a power button and the warp button
// of the cockpit bar, the scanner's target button, a chat menu's caption and the shortcut bar's slot.
// (Every one of them lies over a model's part, whose box is in interface units, not screen fractions:
// taken for fractions, the tooltips all went to a corner of the screen.)
TEST_F(CockpitSessionRun, HoveringEachKindOfButtonShowsItsTooltip) {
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
    data->WarpAvailable->Set(2);
  };
  o.Objects.push_back(ship);
  o.Objects.push_back(sessionpeer::Sample_Ship(OTHER_SHIP, 0, "Far Kestrel", Vector3(0, 400, 0)));
  sessionpeer::Add_To_Peer(*Sector, sessionpeer::Opening_Script(o));
  Run();
  Simulate_Ms(1000);
  probe::FrameProbe texts;
  texts.Install();
  Driver.Every_Frame = [&texts] { texts.Next_Frame(); };
  const struct {
    const char* What;
    float X, Y;
    const char* Tip;
  } hovers[] = {{"the throttle", -96, 216, "Forward (click again to hold the throttle)"},
                {"the warp button", 110, 216, "Warp to the chosen destination"},
                {"the scanner's next target", 300, -112, "Next target"},
                {"the chat menu", -281, -92, "Chat channels"},
                {"the shortcut bar", 52, -160, "Shortcuts"}};
  for (const auto& hover : hovers) {
    plat::window::Post_Mouse_Move(int((hover.X + 320.0f) / 640.0f * SCREEN_W), int((240.0f - hover.Y) / 480.0f * SCREEN_H));
    Simulate_Ms(3000);
    // The tooltip's lines from the top down.
    std::vector<probe::DrawnText> lines;
    for (const probe::DrawnText& t : texts.Last_Frame())
      if (t.Id.rfind("TOOLTIP_FONT", 0) == 0) lines.push_back(t);
    std::sort(lines.begin(), lines.end(), [](const probe::DrawnText& a, const probe::DrawnText& b) { return a.Extent.Top > b.Extent.Top; });
    std::string shown;
    probe::Box tip{1e9f, -1e9f, -1e9f, 1e9f};
    for (const probe::DrawnText& t : lines) {
      shown += (shown.empty() ? "" : " ") + t.Text;
      EXPECT_TRUE(t.Extent.Inside(probe::Box{-320, 240, 320, -240}, 1.0f)) << hover.What << " " << t.Extent.Text();
      tip = probe::Box{std::min(tip.Left, t.Extent.Left), std::max(tip.Top, t.Extent.Top), std::max(tip.Right, t.Extent.Right),
                       std::min(tip.Bottom, t.Extent.Bottom)};
    }
    EXPECT_EQ(shown, hover.Tip) << hover.What;
    // Near the pointer: the text runs across the pointer's column (give or take the button's half
    // width) and starts under the pointer, no further down than a button's height and the frame.
    EXPECT_LT(tip.Left, hover.X + 30) << hover.What << " " << tip.Text();
    EXPECT_GT(tip.Right, hover.X - 30) << hover.What << " " << tip.Text();
    EXPECT_LT(tip.Top, hover.Y) << hover.What << " " << tip.Text();
    EXPECT_GT(tip.Top, hover.Y - 40) << hover.What << " " << tip.Text();
    if (std::string(hover.What) == "the shortcut bar") Keep_Screen("tooltip_shortcut_slot");
    plat::window::Post_Mouse_Move(SCREEN_W / 2, SCREEN_H / 2);
    Simulate_Ms(500);
  }
  Driver.Every_Frame = nullptr;
  texts.Remove();
}

}  // namespace cockpitsession

namespace cockpitsession {

// A left click in space on the object under the mouse: another ship is targeted (the server is asked
// for it), the player's own ship is not, and instead the chase camera goes back to the camera mode's
// place after the player had moved it. The radar never makes the player's own ship the object under
// the mouse, so the run puts it there before the click; the other ship is found by the radar itself
// with the pointer on its icon.
TEST_F(CockpitSessionRun, AClickOnTheOwnShipResetsTheChaseCameraAndTargetsNothing) {
  Folder.Write_Text("keymap.ini", KEYMAP);
  SpaceClientClass* client = Enter_With_Other_Ship(1000);
  ASSERT_NE(client, nullptr);
  const int32_t id = client->Get_Player_ID();
  RadarSystemClass* radar = RadarSystemClass::Find_For_Client(client);
  ASSERT_NE(radar, nullptr);
  auto* camera = dynamic_cast<CameraManagerClass*>(client->Peek_Camera_Manager());
  ASSERT_NE(camera, nullptr);

  // The pointer on the other ship's icon: the radar finds the ship, and a click targets it.
  GutterDataClass* other = DataBinder::Get<GutterDataClass>(client->Find_Object(OTHER_SHIP), false);
  ASSERT_NE(other, nullptr) << "the other ship is on the radar";
  const int x = int(other->Get_Icon_X() * SCREEN_W), y = int(other->Get_Icon_Y() * SCREEN_H);
  plat::window::Post_Mouse_Move(x, y);
  Simulate_Ms(100);
  ASSERT_EQ(radar->Get_Mouse_Over(), client->Find_Object(OTHER_SHIP)) << "the pointer at " << x << "," << y;
  Expect({{RequestTargetPacketClass::TYPE, Same_As(RequestTargetPacketClass(id, OTHER_SHIP))}});
  Click_Pixel(x, y);
  Run();

  // The player turns and pulls back the chase camera, then clicks the own ship under the pointer: the
  // camera is back where the camera mode puts it, and no target is asked for.
  const float distance = camera->Get_Chase_Distance(), pitch = camera->Get_Chase_X_Angle();
  camera->Set_Chase_Distance(distance + 4.0f);
  camera->Set_Chase_X_Angle(pitch + 0.5f);
  plat::window::Post_Mouse_Move(SCREEN_W / 2, SCREEN_H / 2);
  Simulate_Ms(100);
  const size_t mark = Sector->Get_Received().size();
  // The press is handled at the start of the next frame, before the radar looks under the pointer again.
  radar->Set_Mouse_Over(client->Find_Object(id));
  plat::window::Post_Mouse_Button(1, true, SCREEN_W / 2, SCREEN_H / 2);
  Simulate_Ms(20);
  plat::window::Post_Mouse_Button(1, false, SCREEN_W / 2, SCREEN_H / 2);
  Simulate_Ms(100);
  EXPECT_FLOAT_EQ(camera->Get_Chase_Distance(), distance) << "the chase camera's distance is the mode's again";
  EXPECT_FLOAT_EQ(camera->Get_Chase_X_Angle(), pitch);
  // A Stop afterwards: once the server has it, it has everything the click sent.
  Expect({{MovePacketClass::TYPE, Same_As(MovePacketClass(id, 4))}});
  Key(VK_F1 + 5);
  Run();
  EXPECT_EQ(Count_Received(RequestTargetPacketClass::TYPE, mark), 0) << "the own ship is never targeted";
}

}  // namespace cockpitsession
