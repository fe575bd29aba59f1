// A chat line end to end in the game session run headless against its scripted sector server
// (tests/support/session_run.h): the player starts talking, posted keys type the line and Enter sends
// it; the sector server receives, byte for byte, the message of the line's destination (a chat message
// of type 4 for Broadcast and 3 for Local; the channel's request of kind 0 for the private channel; a
// tell request of kind 1, echoed as "To <name>: <text>");
// the server's chat events reach the chat history, the chat window's lines and the speaker's name.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Client/hud/avatar_pip.h"
#include "app/Client/interface/combo_box.h"
#include "app/Client/social/chatgadg.h"
#include "app/Client/social/chatint.h"
#include "app/Client/social/session_social_area.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/social/usermsg.h"
#include "app/Packets/pkauxdata.h"
#include "app/Packets/pkchatstream.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pkdialog.h"
#include "engine/core/qf3d.h"
#include "tests/support/packet_wire.h"
#include "tests/support/png_image.h"
#include "tests/support/session_run.h"
#include "tests/support/session_scripts.h"
#include "tests/support/speaker_picture.h"
#include "tests/Tools/Pelloran/screen_probe.h"

namespace {

class SessionChatRun : public sessiontest::SessionRun {
 protected:
  // The session entered and its sector opened with the player's ship (of a guild when asked) and another
  // player's ship.
  void Open_Sector(bool in_guild = false) {
    ASSERT_TRUE(Start_Session(false));
    ASSERT_TRUE(Enter_Game());
    sessionpeer::OpeningOptions o;
    o.WithLogin = false;
    o.WithLogoff = false;
    o.ShipID = o.PlayerID;  // in space the player's own object is its ship
    o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(10, 20, 30)));
    if (in_guild) {
      auto named = o.Objects.back().Fill;
      o.Objects.back().Fill = [named](AuxRecordNode& tree) {
        named(tree);
        if (auto* ship = dynamic_cast<ShipAuxData*>(&tree)) ship->GuildRank->Set(GuildRankType(1));
      };
    }
    o.Objects.push_back(sessionpeer::Sample_Ship(OTHER_SHIP, 1, "Vex", Vector3(500, 0, 0)));
    sessionpeer::Add_To_Peer(*Sector, sessionpeer::Opening_Script(o));
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Simulate_Ms(1000);
    ASSERT_NE(Space_Client(), nullptr);
    Panel = As_Chat_Panel(Space_Client()->Peek_Chat_Panel());
    ASSERT_NE(Panel, nullptr) << "the session made its chat panel";
    ASSERT_NE(Panel->Peek_Entry(), nullptr);
    // The client's debug request of its start, then the chat panel's first update: the public channels
    // the options watch and the player's restriction status.
    Sector->Expect(DebugPacketClass::TYPE);
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    ChatSessionLink* link = Panel->Peek_Link();
    const int32_t player = Space_Client()->Get_Request_Player_ID();
    for (int row = 0; row < CHAT_CHANNEL_ROWS; ++row) {
      const ChatChannelRow& r = Get_Chat_Channel_Row(row);
      if (std::string(r.Code) != "5" || !link->Get_Bool_Option(r.Option, false)) continue;
      ClientChatRequestPacketClass enter(CHAT_REQUEST_ENTER_CHANNEL, player);
      enter.ChannelName = r.Name;
      enter.Text = " ";
      Expect_Bytes(ClientChatRequestPacketClass::TYPE, Wire_Bytes(enter));
    }
    ClientChatRequestPacketClass restriction(link->Get_Bool_Option("RestrictedStatus", false) ? 28 : 29, player);
    Expect_Bytes(ClientChatRequestPacketClass::TYPE, Wire_Bytes(restriction));
    // The session tells the chat service that its view changed.
    ClientChatRequestPacketClass view_changed(SpaceClientClass::VIEW_CHANGED_CHAT_REQUEST, player);
    Expect_Bytes(ClientChatRequestPacketClass::TYPE, Wire_Bytes(view_changed));
  }
  // Starts typing as the session's talk command does, types the text with posted keys (letters and
  // blanks) and sends it with Enter.
  void Type_Line(const std::string& text) {
    Space_Client()->Talk_To_Target(true);
    Simulate_Ms(50);
    ASSERT_TRUE(Panel->Peek_Entry()->Is_Typing());
    for (char c : text) {
      const int vk = c == ' ' ? 0x20 : (c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      creatortest::Press(vk);
      Simulate_Ms(20);
    }
    EXPECT_STREQ(Panel->Peek_Entry()->Peek_Text(), text.c_str());
    creatortest::Press(VK_RETURN);
    Simulate_Ms(50);
    EXPECT_FALSE(Panel->Peek_Entry()->Is_Typing());
  }
  // The next message of that type the sector server receives, compared byte for byte.
  void Expect_Bytes(int16_t type, std::vector<uint8_t> expected) {
    auto got = std::make_shared<std::vector<uint8_t>>();
    Sector->Expect(type, [got](PacketClass& p) {
      *got = Wire_Bytes(p);
      return true;
    });
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    EXPECT_EQ(*got, expected);
  }
  // The history's lines run together (a wrapped message continues on the next line).
  std::string History() const {
    std::string text;
    UserMessageListClass* history = Panel->Peek_Chat_Display()->Peek_History();
    for (int i = 0; i < history->Count(); ++i) text += history->Get_Line(i)->Text + "|";
    return text;
  }

  static constexpr int32_t OTHER_SHIP = 202;
  ChatPanelInterface* Panel = nullptr;
};

TEST_F(SessionChatRun, TypedLinesReachTheServerAsTheirDestinationsMessage) {
  Open_Sector();
  const int32_t player = Space_Client()->Get_Player_ID();
  struct Case {
    int Destination;
    const char* Text;
    uint8_t ChatType;
  };
  for (const Case& c : {Case{0, "hello all", 4}, Case{1, "hi there", 3}}) {
    Panel->Set_Destination(c.Destination);
    Type_Line(c.Text);
    ClientChatPacketClass expected(player, c.Text, c.ChatType, nullptr);
    Expect_Bytes(ClientChatPacketClass::TYPE, Wire_Bytes(expected));
  }
  // A line to the private channel: the channel's request with the channel's name.
  Panel->Set_Channel_Name("Ops");
  Panel->Set_Destination(4);
  Type_Line("on station");
  ClientChatRequestPacketClass say(CHAT_REQUEST_CHANNEL_SAY, Space_Client()->Get_Request_Player_ID());
  say.ChannelName = "Ops";
  say.Text = "on station";
  Expect_Bytes(ClientChatRequestPacketClass::TYPE, Wire_Bytes(say));
  // A tell: the request of kind 1 to the correspondent, and the echo in the chat window.
  Panel->Add_Reply_Name("Vex");
  Type_Line("meet me");
  ClientChatRequestPacketClass tell(CHAT_REQUEST_TELL, Space_Client()->Get_Request_Player_ID());
  tell.PlayerName = "Vex";
  tell.Text = "meet me";
  Expect_Bytes(ClientChatRequestPacketClass::TYPE, Wire_Bytes(tell));
  Simulate_Ms(100);
  EXPECT_NE(History().find("To Vex: meet me"), std::string::npos) << History();
}

// Guild and group lines: refused while the player has no guild or group, sent as chat types 2 and 1
// once the ship's guild rank and the player's group record have arrived.
TEST_F(SessionChatRun, GuildAndGroupLinesNeedTheServersRecords) {
  Open_Sector(true);
  const int32_t player = Space_Client()->Get_Player_ID();
  EXPECT_FALSE(Panel->Set_Destination(3)) << "no group yet";
  Simulate_Ms(50);
  EXPECT_NE(History().find("Not in a group."), std::string::npos) << History();
  sessionpeer::Add_To_Peer(*Sector, {sessionpeer::Group_Update("Wing")});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(100);
  struct Case {
    int Destination;
    const char* Text;
    uint8_t ChatType;
  };
  for (const Case& c : {Case{2, "guild meet", 2}, Case{3, "group up", 1}}) {
    ASSERT_TRUE(Panel->Set_Destination(c.Destination)) << c.Text;
    Type_Line(c.Text);
    ClientChatPacketClass expected(player, c.Text, c.ChatType, nullptr);
    Expect_Bytes(ClientChatPacketClass::TYPE, Wire_Bytes(expected));
  }
}

TEST_F(SessionChatRun, TheServersChatReachesHistoryWindowAndSpeaker) {
  Open_Sector();
  sessionpeer::Add_To_Peer(*Sector, sessionpeer::Chat_Script("Vex"));
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(500);
  EXPECT_NE(History().find("hello"), std::string::npos) << History();
  // A chat line of another player shows that player as the speaker.
  Panel->Show_Speaker_Avatar(OTHER_SHIP, false);
  Simulate_Ms(100);
  EXPECT_EQ(Panel->Get_Speaker_ID(), OTHER_SHIP);
  EXPECT_EQ(Panel->Get_Speaker_Name(), "Vex");
}

// The panel as a player sees it, through the program's own screen shot: a line of another player in
// the chat window, the line being typed with its destination box, the speaker's frame, picture and name.
// The speaker is Vex, whose figure the server has described (in a blue shirt and grey trousers) and who
// speaks to the player: the picture shows Vex's figure.
TEST_F(SessionChatRun, ThePanelAsAPlayerSeesIt) {
  Open_Sector();
  sessionpeer::Script script = {
      sessionscripts::Figure(OTHER_SHIP, "Vex", "Arden",
                             sessionscripts::Clothes{Vector3(0.2f, 0.45f, 0.85f), Vector3(0.6f, 0.6f, 0.65f)}),
      sessionpeer::Send_Message("Vex's speech", [] {
        return sessionpeer::Built<MessageChatstreamPacketClass>([](MessageChatstreamPacketClass& s) {
          s.ShipID = OTHER_SHIP;
          s.Color = 3;
        });
      })};
  for (sessionpeer::ScriptMessage& m : sessionpeer::Chat_Script("Vex")) script.push_back(std::move(m));
  sessionpeer::Add_To_Peer(*Sector, script);
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(50);
  ASSERT_EQ(Panel->Get_Speaker_ID(), OTHER_SHIP) << "Vex speaks: Vex is the speaker";
  ASSERT_NE(Panel->Peek_Picture()->Peek_Avatar(), nullptr) << "the picture shows Vex's figure";
  Panel->Set_Destination(1);
  Space_Client()->Talk_To_Target(true);
  for (int vk : {'O', 'N', ' ', 'M', 'Y', ' ', 'W', 'A', 'Y'}) {
    creatortest::Press(vk);
    Simulate_Ms(20);
  }
  probe::FrameProbe texts;
  texts.Install();
  Driver.Every_Frame = [&texts] { texts.Next_Frame(); };
  Simulate_Ms(500);
  Driver.Every_Frame = nullptr;
  texts.Remove();
  // The destination's label "Local:" inside its box (80 by 14 units about (-274, -222)), and every
  // label of a button inside its button.
  EXPECT_TRUE(probe::Was_Drawn(texts, "Local:"));
  for (const probe::DrawnText& t : texts.Last_Frame())
    if (t.Text == "Local:") {
      EXPECT_TRUE(t.Extent.Inside(probe::Box{-314, -215, -234, -229}, 1.0f)) << t.Extent.Text();
    }
  for (const std::string& fault : probe::Labels_Outside_Buttons(texts, Space_Client()->Peek_Main_View()->Get_Gadget_Manager()))
    ADD_FAILURE() << fault;
  const png::Image image = Settled_Shot("chat", "chat_panel");
  ASSERT_GT(image.Width, 0) << "the screen shot was written";
  Check_Screen("chat_panel", image);
  Simulate_Ms(100);

  // Layout units (640 x 480, origin at the centre, y up) to the picture's pixels; the pixels of a box
  // of layout units that pass the test.
  auto count = [&image](float left, float top, float right, float bottom, auto test) {
    const float sx = float(image.Width) / 640.0f, sy = float(image.Height) / 480.0f;
    int n = 0;
    for (int y = int((240.0f - top) * sy); y < int((240.0f - bottom) * sy); ++y)
      for (int x = int((left + 320.0f) * sx); x < int((right + 320.0f) * sx); ++x) n += test(image.At(x, y)) ? 1 : 0;
    return n;
  };
  auto bright = [](const uint8_t* p) { return p[0] > 150 && p[1] > 150 && p[2] > 150; };
  auto gold = [](const uint8_t* p) { return p[0] > 170 && p[1] > 90 && p[1] < 210 && p[2] < 110; };
  auto frame = [](const uint8_t* p) { return std::abs(p[0] - 30) < 16 && std::abs(p[1] - 40) < 16 && std::abs(p[2] - 60) < 16; };
  // The other player's line in gold at the top of the chat window, the lists below it.
  EXPECT_GT(count(-305, -112, -270, -126, gold), 15);
  EXPECT_GT(count(-305, -150, -100, -162, bright), 40);
  // The typed line right of the destination box, which does not run into it.
  EXPECT_GT(count(-226, -216, -170, -230, bright), 20);
  EXPECT_EQ(count(-232, -214, -228, -230, bright), 0);
  // The speaker's big frame round the picture in the top right corner, the speaker's name in it under
  // the picture, and in the picture Vex's figure from the head down, upright in the middle of the box
  // and standing out from the frame behind it.
  EXPECT_GT(count(218, 230, 224, 146, frame), 50);
  EXPECT_GT(count(246, 156, 286, 144, gold), 10);
  Vector2 picture_min, picture_max;
  Panel->Peek_Picture()->Peek_Camera()->Get_Viewport(picture_min, picture_max);
  const float picture_bottom = 240.0f - picture_max.y * 480.0f;
  EXPECT_TRUE(probe::Was_Drawn(texts, "Vex"));
  for (const probe::DrawnText& t : texts.Last_Frame())
    if (t.Text == "Vex") {
      EXPECT_LE(t.Extent.Top, picture_bottom) << "the name runs into the picture: " << t.Extent.Text();
    }
  const speakerpicture::Look look = speakerpicture::Measure(image, Panel->Peek_Picture()->Peek_Camera());
  EXPECT_GE(look.Height, speakerpicture::FIGURE_MIN_HEIGHT) << look.Text();
  EXPECT_GE(look.Width, speakerpicture::FIGURE_MIN_WIDTH) << look.Text();
  EXPECT_GE(look.Clear, speakerpicture::MIN_CLEAR_SHARE) << look.Text();
  // Nothing of the panel above its menus: the band shows the sky, where a soft edge of the backdrop may
  // match the frame's colour in a pixel or two; the panel's frame there would be hundreds. The band
  // begins right of the nebula that the camera behind the player's ship sees at the screen's left edge.
  EXPECT_LT(count(-270, -60, 20, -80, frame), 20);
  // The longest menu caption, "Options", is drawn on its button (64 units wide, from x -178 to -114)
  // and stays inside it, clear of both ends.
  EXPECT_GT(count(-175, -86, -117, -98, bright), 20) << "the Options caption";
  float first = 1e9f, last = -1e9f;
  for (float x = -181; x < -111; x += 0.5f)
    if (count(x, -87, x + 0.5f, -97, bright) > 0) {
      first = std::min(first, x);
      last = std::max(last, x);
    }
  EXPECT_GT(first, -177.0f) << "the Options caption runs past its button's left end";
  EXPECT_LT(last, -116.0f) << "the Options caption runs past its button's right end";
}

// The panel's five menus are drop-downs of the sample set's menu model, each with its caption in the
// field, its arrow and the rows of the model.
TEST_F(SessionChatRun, TheMenusAreDropDowns) {
  Open_Sector();
  const char* captions[] = {"Chat", "Group", "Options", "Help", "Emote"};
  for (int menu = 0; menu < ChatPanelInterface::NUM_COMBO; ++menu) {
    ComboBoxClass* combo = Panel->Peek_Menu(menu);
    ASSERT_NE(combo, nullptr) << captions[menu];
    EXPECT_STREQ(combo->Get_Field_Text(), captions[menu]);
    EXPECT_NE(combo->Peek_Arrow(), nullptr);
    EXPECT_NE(combo->Peek_Row(0), nullptr);
    EXPECT_GT(combo->Get_Item_Count(), 0) << captions[menu];
  }
}

// The server's dialog messages as the player meets them: each type shows its box with the server's text
// and the type's buttons, and closes on the player's choice, whatever its buttons: nothing in the session
// takes their answer, and a box left on show would keep every later dialog waiting behind it.
TEST_F(SessionChatRun, TheServersDialogMessagesShowTheirBoxes) {
  Open_Sector();
  const auto dialog = [](int32_t type, std::string text) {
    return sessionpeer::Send("dialog", DialogPacketClass::TYPE, [type, text](RawPacketClass& raw) {
      raw.Write_Short(int16_t(text.size()));
      raw.Write_Long(type);
      raw.Write(reinterpret_cast<const uint8_t*>(text.data()), int(text.size()));
    });
  };
  struct Case {
    int32_t Type;
    const char* Text;
    std::vector<std::string> Options;
    int Clicked;
  };
  const Case cases[] = {
      {0, "The docks close at dusk.", {"OK"}, 0},
      {7, "The sector is under quarantine.", {"OK"}, 0},
      {1, "Jettison the damaged cargo pod?", {"Yes", "No"}, 1},
      {2, "Accept the salvage contract?", {"OK", "Cancel"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Type);
    sessionpeer::Add_To_Peer(*Sector, {dialog(c.Type, c.Text)});
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Simulate_Ms(300);
    DialogBoxClass* box = View_Dialog_Box();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->Is_Active()) << "the box of \"" << box->Get_Type_Name() << "\" shows";
    const ShownDialog shown = Shown_Dialog();
    EXPECT_EQ(shown.Text, c.Text);
    EXPECT_EQ(shown.Options, c.Options);
    ASSERT_TRUE(Click_Dialog_Option(c.Clicked));
    Simulate_Ms(100);
    EXPECT_FALSE(box->Is_Active()) << "the box closes on the choice";
    EXPECT_EQ(Shown_Dialog().Options, std::vector<std::string>{}) << "the box is gone from the screen";
  }

  // A group invitation that arrives while the server's question shows waits for it, and shows as soon
  // as the question is answered by its key.
  const std::string invitation = "Vex invites you into a group.";
  sessionpeer::Add_To_Peer(*Sector, {dialog(1, "Jettison the damaged cargo pod?"),
                                     sessionpeer::Send("invitation", GroupPacketClass::TYPE, [invitation](RawPacketClass& raw) {
                                       raw.Write_Short(int16_t(invitation.size()));
                                       raw.Write_Byte(1);
                                       raw.Write(reinterpret_cast<const uint8_t*>(invitation.data()), int(invitation.size()));
                                     })});
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(300);
  DialogBoxClass* box = View_Dialog_Box();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Shown_Dialog().Text, "Jettison the damaged cargo pod?");
  EXPECT_EQ(box->Get_Queue_Length(), 1) << "the invitation waits behind the question";
  Press_Key(VK_ESCAPE);
  Simulate_Ms(300);
  ASSERT_TRUE(box->Is_Active());
  EXPECT_STREQ(box->Get_Type_Name(), "GROUP_INVITE");
  EXPECT_EQ(Shown_Dialog().Text, invitation);
  EXPECT_EQ(Shown_Dialog().Options, (std::vector<std::string>{"Accept", "Decline"}));
}

}  // namespace
