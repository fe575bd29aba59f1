// The bridge and the HUD's keys in the game session run headless against its scripted sector server
// (tests/support/session_run.h), with the sample set's bridge, camera modes, bridge sounds, pilot
// personalities and control keys. The First Person key takes the player onto the bridge: the model
// shows with the player's own figure seated in the pilot's chair, the bridge's sounds start, the ship's
// turn makes the pilot lean into it while the chirps go on, the chair turns to its left place, and the
// key again leaves the bridge. The chat window's and the message line's paging keys, the Help key and
// Enter (a new player's line to the default channel) work by posted keys.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/figures/avatar.h"
#include "app/Client/hud/bridge_int.h"
#include "app/Client/hud/hud_bars_hooks.h"
#include "app/Client/hud/session_hud_area.h"
#include "app/Client/hud/ui_line_display.h"
#include "app/Client/options/ui_popup_browser.h"
#include "app/Client/screens/ambience.h"
#include "app/Client/social/chatgadg.h"
#include "app/Client/social/chatint.h"
#include "app/Client/social/session_social_area.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/social/usermsg.h"
#include "app/Packets/pkchatstream.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pkmessageline.h"
#include "app/Packets/pkpositional.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/models/hanim.h"
#include "platform/window/window.h"
#include "tests/support/figure_colours.h"
#include "tests/support/png_image.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_run.h"

namespace {

constexpr int BRIDGE_VK_END = 35;
constexpr int BRIDGE_VK_PRIOR = 33;
constexpr int BRIDGE_VK_NEXT = 34;
constexpr int BRIDGE_VK_ALT = 18;
constexpr int BRIDGE_VK_F1 = 112;
constexpr int BRIDGE_VK_RETURN = 13;

// What the bridge's sound set was asked, forwarded to the start-up's own hooks.
struct BridgeSoundRecord {
  BridgeSoundHooks Production;
  void* Sounds = nullptr;
  int StartedRace = -1;
  int Updates = 0;
  int Stops = 0;
};
BridgeSoundRecord& Bridge_Sound_Record() {
  static BridgeSoundRecord record;
  return record;
}
BridgeSoundHooks Recording_Bridge_Sounds() {
  BridgeSoundHooks hooks;
  hooks.Create = [] {
    BridgeSoundRecord& r = Bridge_Sound_Record();
    r.Sounds = r.Production.Create();
    return r.Sounds;
  };
  hooks.Destroy = [](void* sounds) { Bridge_Sound_Record().Production.Destroy(sounds); };
  hooks.Start = [](void* sounds, int race, uint32_t now) {
    Bridge_Sound_Record().StartedRace = race;
    Bridge_Sound_Record().Production.Start(sounds, race, now);
  };
  hooks.Update = [](void* sounds, uint32_t now) {
    ++Bridge_Sound_Record().Updates;
    Bridge_Sound_Record().Production.Update(sounds, now);
  };
  hooks.Stop = [](void* sounds) {
    ++Bridge_Sound_Record().Stops;
    Bridge_Sound_Record().Production.Stop(sounds);
  };
  hooks.Restart = [](void* sounds, uint32_t now) { Bridge_Sound_Record().Production.Restart(sounds, now); };
  return hooks;
}

// Pixels of a box given in the 800 x 600 picture's pixels (scaled to the picture taken) that pass a test.
template <class Test>
int Count(const png::Image& image, int left, int top, int right, int bottom, Test test) {
  const float sx = float(image.Width) / 800.0f, sy = float(image.Height) / 600.0f;
  int n = 0;
  for (int y = int(float(top) * sy); y < int(float(bottom) * sy); ++y)
    for (int x = int(float(left) * sx); x < int(float(right) * sx); ++x) n += test(image.At(x, y)) ? 1 : 0;
  return n;
}
bool Dark(const uint8_t* p) { return p[0] < 40 && p[1] < 40 && p[2] < 40; }
bool Cyan(const uint8_t* p) { return p[0] < 120 && p[1] > 160 && p[2] > 180; }
bool Amber(const uint8_t* p) { return p[0] > 200 && p[1] > 130 && p[1] < 230 && p[2] < 120; }
bool Green(const uint8_t* p) { return p[0] < 140 && p[1] > 180 && p[2] < 170; }
bool Hair(const uint8_t* p) { return p[0] < 50 && p[1] < 40 && p[2] < 30 && p[0] >= p[2]; }
// The shirt the player's figure is given: a red, unlike the bridge's blue-grey walls behind the pilot.
const Vector3 PILOT_SHIRT(0.9f, 0.15f, 0.1f);
// The figure's hair, a dark brown, is what the camera behind the pilot sees of the head.
const Vector3 PILOT_HAIR(0.08f, 0.05f, 0.03f);
bool Red(const uint8_t* p) { return p[0] > 90 && p[1] < 70 && p[2] < 70; }

class BridgeSessionRun : public sessiontest::SessionRun {
 protected:
  void TearDown() override {
    if (Recording) Set_Bridge_Sound_Hooks(Bridge_Sound_Record().Production);
    SessionRun::TearDown();
  }
  // The session entered, its sector opened with the player's own ship and (when asked) the player's
  // figure, and the chat panel's first requests taken.
  void Open_Sector(bool with_figure) {
    ASSERT_TRUE(Start_Session(false));
    ASSERT_TRUE(Enter_Game());
    sessionpeer::OpeningOptions o;
    o.WithLogin = false;
    o.WithLogoff = false;
    o.ShipID = o.PlayerID;
    o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(0, 0, 0)));
    sessionpeer::Script script = sessionpeer::Opening_Script(o);
    if (with_figure) {
      const int32_t figure = o.PlayerID;
      script.push_back(sessionpeer::Send_Message("the player's figure", [figure] {
        return sessionpeer::Built<AvatarDescPacketClass>([figure](AvatarDescPacketClass& m) {
          m.GameID = figure;
          m.AvatarDesc.shirt_primary_color = m.AvatarDesc.shirt_secondary_color = PILOT_SHIRT;
          m.AvatarDesc.hair_num = 1;
          m.AvatarDesc.hair_color = PILOT_HAIR;
        });
      }));
    }
    sessionpeer::Add_To_Peer(*Sector, script);
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Simulate_Ms(1000);
    ASSERT_NE(Space_Client(), nullptr);
    Panel = As_Chat_Panel(Space_Client()->Peek_Chat_Panel());
    ASSERT_NE(Panel, nullptr);
  }
  void Key(int vk, bool extended = false) {
    plat::window::Post_Key(vk, true, false, extended);
    Simulate_Ms(50);
    plat::window::Post_Key(vk, false, false, extended);
    Simulate_Ms(50);
  }
  void Alt_Key(int vk, bool extended = false) {
    plat::window::Post_Key(BRIDGE_VK_ALT, true);
    Simulate_Ms(30);
    Key(vk, extended);
    plat::window::Post_Key(BRIDGE_VK_ALT, false);
    Simulate_Ms(30);
  }
  // The player's figure seated on the bridge's chair (held by the model; no reference kept).
  AvatarClass* Pilot(BridgeInterface* bridge) {
    RenderObjClass* model = bridge->Get_Mesh().Peek_Render_Obj();
    if (model == nullptr) return nullptr;
    AvatarClass* pilot = nullptr;
    for (int i = 0; i < model->Get_Num_Sub_Objects() && pilot == nullptr; ++i) {
      RenderObjClass* sub = model->Get_Sub_Object(i);
      pilot = dynamic_cast<AvatarClass*>(sub);
      if (sub != nullptr) sub->Release_Ref();
    }
    return pilot;
  }
  static std::string Body_Anim(AvatarClass* figure) {
    HAnimClass* anim = figure != nullptr ? figure->Peek_Body_Anim(1) : nullptr;
    if (anim == nullptr && figure != nullptr) anim = figure->Peek_Body_Anim(0);
    return anim != nullptr ? anim->Get_Name() : "";
  }
  // The ship turns to the left at `rate` from now on (the server's steering of the player's ship; the
  // message's turn rate as it stands).
  void Turn_Ship(float rate) {
    SpaceClientClass* client = Space_Client();
    const uint32_t server_now = static_cast<uint32_t>(int64_t(client->Get_Current_Time()) + client->Get_Clock_Correction());
    const int32_t id = client->Get_Player_ID();
    Sector->Send_Raw(AdvancedPositionalUpdatePacketClass::TYPE, [=](RawPacketClass& raw) {
      raw.Write_Long(id);
      raw.Write_Long(int32_t(server_now));
      for (float v : {0.0f, 0.0f, 0.0f}) raw.Write_Float(v);        // position
      for (float v : {0.0f, 0.0f, 0.0f, 1.0f}) raw.Write_Float(v);  // orientation
      raw.Write_Float(0.0f);                                        // acceleration
      raw.Write_Float(0.0f);                                        // desired tilt
      raw.Write_Float(rate > 0 ? 1000.0f : -1000.0f);               // desired heading, far away
      raw.Write_Float(0.0f);                                        // speed
      raw.Write_Float(0.0f);                                        // set speed
      raw.Write_Float(0.0f);                                        // tilt rate
      raw.Write_Float(rate);                                        // turn rate
      for (float v : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}) raw.Write_Float(v);  // imparted velocity, spin, roll, pitch
      raw.Write_Long(1);
      raw.Write_Long(100);
    });
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  }
  void Record_Bridge_Sounds() {
    Bridge_Sound_Record() = BridgeSoundRecord{};
    Bridge_Sound_Record().Production = Set_Bridge_Sound_Hooks(Recording_Bridge_Sounds());
    ASSERT_NE(Bridge_Sound_Record().Production.Create, nullptr) << "the start-up fills the bridge's sounds";
    Recording = true;
  }
  png::Image Screen_Shot(const std::string& name) {
    png::Image image = Settled_Shot(name, name);
    if (image.Width > 0) Check_Screen(name, image);
    Simulate_Ms(100);
    return image;
  }

  ChatPanelInterface* Panel = nullptr;
  bool Recording = false;
};

TEST_F(BridgeSessionRun, TheFirstPersonKeyTakesThePlayerOntoTheBridgeAndBack) {
  ReportCapture reports;
  Open_Sector(true);
  Record_Bridge_Sounds();
  SpaceClientClass* client = Space_Client();
  BridgeInterface* bridge = As_Bridge(client->Peek_Bridge());
  ASSERT_NE(bridge, nullptr);
  ASSERT_EQ(client->Get_Camera_Mode_Count(), 2u) << "the sample set's camera modes";
  EXPECT_FALSE(bridge->Is_Shown()) << "the chase camera shows no bridge";

  // First person, with the bridge (the session's default).
  Key(BRIDGE_VK_END, true);
  Simulate_Ms(500);
  EXPECT_EQ(client->Get_Camera_Mode(), 0u);
  ASSERT_TRUE(bridge->Is_Shown());
  EXPECT_EQ(bridge->Get_Model_Name(), "t_i_bridge");
  ASSERT_NE(bridge->Get_Mesh().Peek_Render_Obj(), nullptr) << "the model comes from the sample set";
  AvatarClass* pilot = Pilot(bridge);
  ASSERT_NE(pilot, nullptr) << "the player's figure sits in the pilot's chair";
  EXPECT_EQ(pilot->Desc.personality, 8) << "a male figure flies as the male pilot";
  EXPECT_EQ(Body_Anim(pilot), "AMDEFAULTSKEL.ABANIM08-01") << "seated at rest";
  EXPECT_EQ(bridge->Get_Camera_Bone(), "cam_main");
  // The Terran bridge's sounds: the hum's channel and the chirps drawn every 0.3 to 0.6 s.
  EXPECT_EQ(Bridge_Sound_Record().StartedRace, 0);
  auto* sounds = static_cast<BridgeSoundsClass*>(Bridge_Sound_Record().Sounds);
  ASSERT_NE(sounds, nullptr);
  EXPECT_EQ(sounds->Get_Current_Channel(), 0);
  const AmbientRandomSound* chirp = sounds->Peek_Random_Sound(0, 0);
  ASSERT_NE(chirp, nullptr) << "bridgesounds.ini gives the Terran chirp";
  EXPECT_EQ(chirp->Name, "bridge_chirp_Terran.wav");
  EXPECT_EQ(chirp->MinDelay, 300);
  EXPECT_EQ(chirp->MaxDelay, 600);

  // What the player sees: space through the window ahead, the main console's cyan screen below it,
  // the amber and green screens of the side consoles, the pilot's dark hair and red shirt (its back in
  // the shade) before the console and the red chair under them.
  png::Image picture = Screen_Shot("bridge");
  ASSERT_GT(picture.Width, 0);
  EXPECT_GT(Count(picture, 260, 140, 540, 270, Dark), 15000) << "space through the window";
  EXPECT_GT(Count(picture, 280, 315, 520, 333, Cyan), 2500) << "the main console's screen";
  EXPECT_GT(Count(picture, 12, 300, 40, 380, Amber), 600) << "the left console's screen";
  EXPECT_GT(Count(picture, 762, 300, 788, 380, Green), 600) << "the right console's screen";
  EXPECT_GT(Count(picture, 385, 368, 415, 400, Hair), 300) << "the pilot's head";
  {
    const auto px = [&](int x) { return x * picture.Width / 800; };
    const auto py = [&](int y) { return y * picture.Height / 600; };
    EXPECT_EQ(figurecolours::Shows_Colour(picture, px(430), py(440), px(446), py(468), PILOT_SHIRT), "")
        << "the pilot's shoulder, in the shirt's colour";
  }
  EXPECT_GT(Count(picture, 430, 575, 470, 590, Red), 200) << "the chair";

  // The ship turns left: the pilot leans into the turn, as far as the turn asks, and the chirps go on.
  const int updates = Bridge_Sound_Record().Updates;
  const int next_chirp = chirp->NextTime;
  Turn_Ship(0.002f);
  Simulate_Ms(1500);
  EXPECT_GT(bridge->Get_Turn_Value(), 0.05f) << "the turn rate times 50, smoothed";
  EXPECT_EQ(bridge->Get_Gesture_Kind(), BridgeInterface::GESTURE_LEFT_TURN);
  EXPECT_EQ(Body_Anim(pilot), "AMDEFAULTSKEL.ABANIM08-06") << "left_turn_small";
  EXPECT_GT(bridge->Get_Last_Lean(), 0.3f);
  EXPECT_LE(bridge->Get_Last_Lean(), 1.0f);
  EXPECT_GT(Bridge_Sound_Record().Updates, updates + 10) << "the sounds update with the bridge";
  EXPECT_GT(chirp->NextTime - next_chirp, 600) << "chirps played while the ship turned";
  // And to the right.
  Turn_Ship(-0.002f);
  Simulate_Ms(1500);
  EXPECT_LT(bridge->Get_Turn_Value(), -0.05f);
  EXPECT_EQ(bridge->Get_Gesture_Kind(), BridgeInterface::GESTURE_RIGHT_TURN);
  EXPECT_EQ(Body_Anim(pilot), "AMDEFAULTSKEL.ABANIM08-07") << "right_turn_small";
  Turn_Ship(0.0f);
  Simulate_Ms(1500);

  // The chair turns to its left place by the model's animation, the camera riding on the main bone.
  ASSERT_TRUE(bridge->Set_Chair_State(BridgeInterface::CHAIR_LEFT));
  Simulate_Ms(300);
  EXPECT_TRUE(bridge->Is_Camera_Following());
  EXPECT_EQ(bridge->Get_Camera_Bone(), "cam_main");
  Simulate_Ms(1500);
  EXPECT_EQ(bridge->Get_Current_State(), BridgeInterface::CHAIR_LEFT);
  EXPECT_EQ(bridge->Get_Camera_Bone(), "cam_left");
  // From the left place the player looks at the left console's amber screen, the main one off to the right.
  png::Image left = Screen_Shot("bridge_left_place");
  EXPECT_GT(Count(left, 250, 250, 550, 350, Amber), 5000) << "the left console ahead";
  EXPECT_LT(Count(left, 280, 315, 520, 333, Cyan), 100) << "the main console out of sight";
  ASSERT_TRUE(bridge->Set_Chair_State(BridgeInterface::CHAIR_MAIN));
  Simulate_Ms(1800);
  EXPECT_EQ(bridge->Get_Current_State(), BridgeInterface::CHAIR_MAIN);

  // The key again: back to the chase camera, off the bridge, the sounds fading.
  const int stops = Bridge_Sound_Record().Stops;
  Key(BRIDGE_VK_END, true);
  Simulate_Ms(200);
  EXPECT_EQ(client->Get_Camera_Mode(), 1u);
  EXPECT_FALSE(bridge->Is_Shown());
  EXPECT_GT(Bridge_Sound_Record().Stops, stops);
  png::Image outside = Screen_Shot("bridge_chase_again");
  EXPECT_EQ(Count(outside, 280, 315, 520, 333, Cyan), 0) << "no console once the bridge is left";
  // Nothing of the bridge, its pilot, camera modes or sounds was reported along the way.
  for (const std::string& r : reports.Texts())
    for (const char* part : {"bridge_int", "ambience", "cameramode", "Gesture", "ABANIM", "ambient_sound", "!pship"})
      if (r.find(part) != std::string::npos && r.find("Start Anim") == std::string::npos) ADD_FAILURE() << r;
}

// The chat window's and the message line's keys are installed when the session shows them: no report at
// start-up, and the page keys move the chat window's lines and the message line's history.
TEST_F(BridgeSessionRun, TheChatWindowAndMessageLinePageByTheirKeys) {
  ReportCapture reports;
  Open_Sector(false);
  EXPECT_FALSE(reports.Contains("!manager"));
  SpaceClientClass* client = Space_Client();
  ChatInterface* chat = Panel->Peek_Chat_Display();
  ASSERT_NE(chat, nullptr);
  for (int i = 0; i < 40; ++i) client->Add_Chat_Message(17, ("line " + std::to_string(i)).c_str(), false);
  Simulate_Ms(500);
  UserMessageListClass* history = chat->Peek_History();
  ASSERT_GT(history->Rows, 0);
  const int top = history->Top_Index();
  Key(BRIDGE_VK_PRIOR, true);
  Simulate_Ms(200);
  EXPECT_EQ(history->Top_Index(), top - history->Rows) << "Chat Page Up";
  Key(BRIDGE_VK_NEXT, true);
  Simulate_Ms(200);
  EXPECT_EQ(history->Top_Index(), top) << "Chat Page Down";

  // Two lines from the server pass into the message line's history; Alt+PgUp shows them again.
  LineDisplayClass* line = As_Line_Display(client->Peek_Line_Display());
  ASSERT_NE(line, nullptr);
  for (const char* text : {"Docking clearance granted.", "Welcome to Dawn."}) {
    Sector->Send_Raw(QueueMessageLinePacketClass::TYPE, [text](RawPacketClass& raw) {
      raw.Write_String(text);
      raw.Write_String("MessageLine");
      raw.Write_Long(300);
    });
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  }
  Simulate_Ms(3000);
  ASSERT_EQ(line->Peek_History().size(), 2u);
  Alt_Key(BRIDGE_VK_PRIOR, true);
  EXPECT_EQ(line->Get_History_Index(), 1) << "Prev Ephemeral History";
  Alt_Key(BRIDGE_VK_PRIOR, true);
  EXPECT_EQ(line->Get_History_Index(), 0);
  Alt_Key(BRIDGE_VK_NEXT, true);
  EXPECT_EQ(line->Get_History_Index(), 1) << "Next Ephemeral History";
}

// F1 opens the online manual in the chat panel's menu window.
TEST_F(BridgeSessionRun, TheHelpKeyOpensTheOnlineManual) {
  Open_Sector(false);
  EXPECT_EQ(Panel->Peek_Menu_Window(), nullptr);
  Key(BRIDGE_VK_F1);
  Simulate_Ms(200);
  auto* browser = dynamic_cast<PopupBrowserInterface*>(Panel->Peek_Menu_Window());
  ASSERT_NE(browser, nullptr) << "the Help key opens the browser";
  EXPECT_EQ(browser->Get_Title(), "Online Manual");
}

// A new player (the options as the program makes them) opens a chat line with Enter alone, to the
// default channel, and Enter sends it there.
TEST_F(BridgeSessionRun, EnterOpensANewPlayersChatLine) {
  Open_Sector(false);
  EXPECT_EQ(Panel->Get_Default_Channel_Type(), 0) << "Broadcast";
  Key(BRIDGE_VK_RETURN);
  ASSERT_TRUE(Panel->Peek_Entry()->Is_Typing()) << "Enter opens the chat line";
  EXPECT_EQ(Panel->Get_Destination_Type(), 0);
  for (int vk : {'H', 'I'}) Key(vk);
  auto sent = std::make_shared<std::string>();
  Sector->Expect_Passing_Others(ClientChatPacketClass::TYPE, [sent](PacketClass& p) {
    const auto& chat = static_cast<ClientChatPacketClass&>(p);
    *sent = chat.String != nullptr ? chat.String : "";
    return true;
  });
  Key(BRIDGE_VK_RETURN);
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  EXPECT_EQ(*sent, "hi");
  EXPECT_FALSE(Panel->Peek_Entry()->Is_Typing());
}

}  // namespace
