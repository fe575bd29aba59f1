// The conversation windows: a tree pages six lines at a time, offers at most five answers and sends the
// choice as one byte; the server's actions show buttons, open the trade screen, relabel MORE and end
// the conversation; the speech file plays once. The space window binds its picture once per opening and
// hands each page's text to it once. The targeting hot keys act only in the main view, and the menu
// view's window animates the option clicked and leaves the command to the view.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/Client/hud/target_find.h"
#include "app/Client/hud/ui_hot_keys.h"
#include "app/Client/hud/ui_mu01a.h"
#include "app/Client/hud/ui_talkt.h"
#include "app/Client/hud/ui_talkt_space.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pktalktree.h"
#include "app/Packets/pktime.h"
#include "hud_bar_assets.h"
#include "hud_link_fake.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/support/report_capture.h"

namespace {

using hudtest::FakeHudLink;
using Response = TalkTreeInterface::Response;

// A trade screen that only switches on and off.
class FakeTrade : public InterfaceClass {
 public:
  // The cast picks the base constructor that takes a void pointer, and it is given null, so this
  // screen has no session behind it.
  FakeTrade() : InterfaceClass(static_cast<void*>(nullptr)) {}
};
// Filled by the hook when the window asks for its trade screen, and cleared after each test so
// that a null here means the screen was not opened in the current one.
FakeTrade* LastTrade = nullptr;

class TalkWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hooks are shared by the whole program, so the previous ones are kept and put back in
    // TearDown. Otherwise later tests would get the fake screen.
    PreviousTrade = Set_Talk_Trade_Hooks(TalkTradeHooks{[](HudSessionLink*) -> InterfaceClass* {
      LastTrade = new FakeTrade;
      return LastTrade;
    }});
    Window = new TalkTreeInterface(&Link, 1);
    Window->Load_Layout();
    Window->Set_View(&View, false);
  }
  void TearDown() override {
    // The window leaves the view before its reference is released. The hooks are restored after
    // that, so they stay in place for as long as this fixture uses the window.
    Window->Set_View(nullptr, false);
    Window->Release_Ref();
    Set_Talk_Trade_Hooks(PreviousTrade);
    LastTrade = nullptr;
  }
  static std::string Lines(int from, int to) {
    std::string text;
    // The break goes between lines and not after the last one: Lines(1, 2) is "line1\nline2". A
    // trailing break could count as one more line and shift the paging.
    for (int i = from; i <= to; ++i) text += "line" + std::to_string(i) + (i < to ? "\n" : "");
    return text;
  }
  // A button that does not exist counts as disabled, so the checks need no null test of their own.
  bool Enabled(int button) const { return Window->Peek_Button(button) != nullptr && Window->Peek_Button(button)->Is_Enabled(); }
  int Answers_Enabled() const {
    int n = 0;
    for (int i = 1; i <= 5; ++i) n += Enabled(i) ? 1 : 0;
    return n;
  }
  // The selections sent so far, as the byte on the wire.
  std::vector<int> Selections() const {
    // A selection packet is five bytes long and the choice is the last of them. It is read as an
    // unsigned byte, so a negative code such as -26 shows up as 256 - 26 = 230.
    std::vector<int> out;
    for (const hudtest::SentPacket& p : Link.Sent)
      if (p.Type == SelectTalkTreePacketClass::TYPE && p.Bytes.size() == 5) out.push_back(p.Bytes[4]);
    return out;
  }

  FakeHudLink Link;
  UITestView View;
  TalkTreeInterface* Window = nullptr;
  TalkTradeHooks PreviousTrade;
  ReportCapture Reports;
};

TEST_F(TalkWindow, ALongSpeechPagesSixLinesAtATimeAndAnswersComeLast) {
  // Thirteen lines make pages of 6, 6 and 1. The answers are held back until the last page, where
  // MORE goes out as they come on. In the queued text each line ends in a space instead of a
  // break.
  Window->Receive_Talk_Tree(Lines(1, 13), "", {{4, "Yes"}, {9, "No"}});
  EXPECT_TRUE(Window->Is_Active());
  EXPECT_EQ(Link.Sounds.front(), "message_1.wav");
  EXPECT_EQ(std::string(Window->Get_Queued_Text()), "line1 line2 line3 line4 line5 line6 ");
  EXPECT_TRUE(Enabled(TalkTreeInterface::BTTN_MORE));
  EXPECT_EQ(Answers_Enabled(), 0);
  Window->Handle_Command(TalkTreeInterface::BTTN_MORE);
  EXPECT_EQ(std::string(Window->Get_Queued_Text()), "line7 line8 line9 line10 line11 line12 ");
  EXPECT_TRUE(Enabled(TalkTreeInterface::BTTN_MORE));
  EXPECT_EQ(Answers_Enabled(), 0);
  Window->Handle_Command(TalkTreeInterface::BTTN_MORE);
  EXPECT_EQ(std::string(Window->Get_Queued_Text()), "line13 ");
  EXPECT_FALSE(Enabled(TalkTreeInterface::BTTN_MORE));
  EXPECT_EQ(Answers_Enabled(), 2);
  // The second answer goes back as its id, once, at the next frame.
  Window->Handle_Command(2);
  EXPECT_EQ(std::string(Window->Get_Reply_Text()), "No ");
  // The buttons go dead as soon as the choice is made, before it is sent, so a second click in the
  // same frame cannot replace it. The second Think shows that the choice is not sent again.
  EXPECT_EQ(Answers_Enabled(), 0);
  Window->Think();
  Window->Think();
  EXPECT_EQ(Selections(), std::vector<int>{9});
}

TEST_F(TalkWindow, ATreeWithoutSpeechOrAnswersAsksToGoOn) {
  Window->Receive_Talk_Tree("", "", {});
  EXPECT_TRUE(Window->Is_Send_Pending());
  // With nothing to read and nothing to choose, the window queues a selection of 0 by itself, and
  // the next Think sends it.
  EXPECT_EQ(Window->Get_Pending_Selection(), 0);
  EXPECT_TRUE(Enabled(TalkTreeInterface::BTTN_MORE));
  Window->Think();
  EXPECT_EQ(Selections(), std::vector<int>{0});
}

TEST_F(TalkWindow, AtMostFiveAnswersAndSkillNeverPicksOneByPosition) {
  std::vector<Response> seven;
  // Ids 10 to 16 are kept apart from the button numbers 1 to 5, so mixing them up would show.
  // Button 5 must give id 10 + 4 = 14.
  for (int i = 0; i < 7; ++i) seven.push_back({10 + i, "answer " + std::to_string(i)});
  Window->Receive_Talk_Tree("Choose.", "", seven);
  EXPECT_EQ(Answers_Enabled(), 5);
  Window->Handle_Command(TalkTreeInterface::BTTN_SKILL);
  EXPECT_FALSE(Window->Is_Send_Pending());
  EXPECT_TRUE(Reports.Contains("SKILL"));
  // An id past the answers on display is refused.
  Window->Handle_Command(10);
  EXPECT_FALSE(Window->Is_Send_Pending());
  Window->Handle_Command(5);
  EXPECT_EQ(Window->Get_Pending_Selection(), 14);
}

TEST_F(TalkWindow, AResponseIdThatDoesNotFitTheByteIsRefused) {
  // Cut down to one byte, 300 would become 300 - 256 = 44, which is exactly the id of the other
  // answer. Sending it would silently choose the wrong one, so it is refused and the window goes
  // on accepting a choice.
  Window->Receive_Talk_Tree("Pick.", "", {{300, "wide"}, {44, "narrow"}});
  Window->Handle_Command(1);
  EXPECT_FALSE(Window->Is_Send_Pending());
  EXPECT_TRUE(Reports.Contains("0..255"));
  Window->Handle_Command(2);
  Window->Think();
  EXPECT_EQ(Selections(), std::vector<int>{44});
}

TEST_F(TalkWindow, ActionsShowButtonsRelabelMoreAndEndTheConversation) {
  struct Case {
    int32_t Action;
    int32_t Quit;
    bool Reported;
  };
  for (const Case& c : {Case{9, -30, true}, Case{-5, -5, false}}) {
    // Both cases share one window, so the reports and sent packets of the first are cleared before
    // the second is counted.
    Reports.Clear();
    Link.Sent.clear();
    Window->Receive_Talk_Tree("Hello.", "", {{1, "Hi"}});
    // An action outside the known ones quits with -30 and a report, while -5 is a quit code and
    // comes back unchanged. On the wire both look alike: 230.
    EXPECT_EQ(Window->Do_Action(c.Action), c.Quit);
    EXPECT_EQ(Reports.Contains("!Quit_Talk_Tree(action)"), c.Reported);
    Window->Think();
    EXPECT_FALSE(Window->Is_Active());
    EXPECT_EQ(Selections(), std::vector<int>{230}) << c.Action;  // -26 as a byte
  }
  Window->Receive_Talk_Tree("Hello.", "", {{1, "Hi"}});
  EXPECT_EQ(Window->Get_More_Label(), "More");
  Window->Do_Action(6);
  EXPECT_EQ(Window->Get_More_Label(), "Done");
  Window->Do_Action(1);
  EXPECT_TRUE(Enabled(TalkTreeInterface::BTTN_SKILL));
  Window->Do_Action(2);
  EXPECT_FALSE(Enabled(TalkTreeInterface::BTTN_SKILL));
  Reports.Clear();
  Window->Do_Action(0);
  EXPECT_TRUE(Reports.Has("false"));
}

TEST_F(TalkWindow, ExitAndEscapeOnlyAskTheServerToEnd) {
  Window->Receive_Talk_Tree("Hello.", "", {{1, "Hi"}});
  // Each request sends its byte at the next Think, but the window stays open. Closing is left to
  // an action from the server.
  for (uint32_t command : {uint32_t(TalkTreeInterface::BTTN_EXIT), uint32_t(TalkTreeInterface::CMD_ESCAPE)}) {
    Window->Handle_Command(command);
    Window->Think();
  }
  EXPECT_EQ(Selections(), (std::vector<int>{230, 230}));
  EXPECT_TRUE(Window->Is_Active());
}

TEST_F(TalkWindow, TradeDuringTheConversationComesBackWithoutTheSound) {
  Window->Receive_Talk_Tree("Wares?", "", {{1, "Show me"}});
  Window->Do_Action(3);
  Window->Handle_Command(TalkTreeInterface::BTTN_TRADE);
  ASSERT_NE(LastTrade, nullptr);
  EXPECT_FALSE(Window->Is_Active());
  EXPECT_TRUE(LastTrade->Is_Active());
  EXPECT_EQ(Answers_Enabled(), 0);
  EXPECT_TRUE(Window->Is_Trade_Active());
  // Counted after the greeting has played. The same count after the return means that coming back
  // from the trade screen did not greet again.
  const size_t greetings = std::count(Link.Sounds.begin(), Link.Sounds.end(), std::string("message_1.wav"));
  LastTrade->Deactivate();
  // The window is inactive while the trade screen is up, so it notices the closing in
  // Think_Inactive and not in Think. The answers switched off for the trade stay off.
  Window->Think_Inactive();
  EXPECT_TRUE(Window->Is_Active());
  EXPECT_EQ(std::count(Link.Sounds.begin(), Link.Sounds.end(), std::string("message_1.wav")), long(greetings));
  EXPECT_EQ(Answers_Enabled(), 0);
  EXPECT_TRUE(Selections().empty());
}

TEST_F(TalkWindow, TradeOpenedByTheServerEndsTheConversationWhenClosed) {
  Window->Do_Action(5);
  ASSERT_NE(LastTrade, nullptr);
  EXPECT_TRUE(LastTrade->Is_Active());
  LastTrade->Deactivate();
  // No tree was received before this trade, so there is no conversation to go back to. Closing the
  // screen sets the quit code and sends it within this same call, with no Think needed.
  Window->Think_Inactive();
  EXPECT_EQ(Window->Get_Quit_Code(), -26);
  EXPECT_FALSE(Window->Is_Active());
  EXPECT_EQ(Selections(), std::vector<int>{230});
}

TEST_F(TalkWindow, TheSpeechPlaysOnceAndALostOneIsNotRetried) {
  Window->Receive_Talk_Tree("Listen.", "npc_hello.wav", {});
  Window->Think();
  Window->Think();
  EXPECT_EQ(Link.Speeches, std::vector<std::string>{"npc_hello.wav"});
  EXPECT_TRUE(Window->Is_Speech_Playing());
  // The fake says that the sound has ended. The next Think notices, clears the playing state and
  // stops the speech once.
  Link.SpeechPlaying = false;
  Window->Think();
  EXPECT_FALSE(Window->Is_Speech_Playing());
  EXPECT_EQ(Link.SpeechStops, 1);
  // From here on the fake refuses to start a speech. The attempt is still recorded, so the total
  // is 2 and not 3: the file name is emptied after the failure and the second Think has nothing to
  // try.
  Link.SpeechPlays = false;
  Window->Receive_Talk_Tree("Again.", "npc_again.wav", {});
  Window->Think();
  Window->Think();
  EXPECT_EQ(Link.Speeches.size(), 2u);
  EXPECT_TRUE(Window->Get_Speech_File().empty());
}

TEST_F(TalkWindow, ALongAnswerIsShortenedAndItsFullTextShowsWhileHovered) {
  const std::string wide = std::string(300, 'a') + " " + std::string(300, 'b');
  Window->Receive_Talk_Tree("Well?", "", {{1, "short"}, {2, wide}});
  EXPECT_FALSE(Window->Is_Shortened(0));
  EXPECT_TRUE(Window->Is_Shortened(1));
  // Answers are counted from 0 here, although their buttons start at 1. A shortened answer pops up
  // with its full text broken at the space, a short one pops up no rows, and -1 means that nothing
  // is hovered.
  Window->Set_Hovered_Answer_Probe(1);
  Window->Think();
  EXPECT_EQ(Window->Get_Popup_Index(), 1);
  EXPECT_EQ(Window->Get_Popup_Rows(), (std::vector<std::string>{std::string(300, 'a'), std::string(300, 'b')}));
  Window->Set_Hovered_Answer_Probe(0);
  Window->Think();
  EXPECT_TRUE(Window->Get_Popup_Rows().empty());
  Window->Set_Hovered_Answer_Probe(-1);
  Window->Think();
  EXPECT_EQ(Window->Get_Popup_Index(), -1);
}

TEST(TalkCommands, DisplayLinesDropSlashRunsAndTheDotAfterAQuestion) {
  // A slash run goes up to and including the next space, or to the end, and takes its punctuation
  // along, as in "/nod?.". Elsewhere a dot is dropped right after a question mark and kept after
  // ordinary text.
  const std::pair<const char*, const char*> cases[] = {
      {"Hello /wave there", "Hello there"},
      {"Ready?. Go", "Ready? Go"},
      {"Who /nod?. me", "Who me"},
      {"/end", ""},
      {"plain text.", "plain text."},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(TalkTreeInterface::Strip_Commands(in), out) << in;
}

TEST(SpaceTalk, ThePictureIsBoundOncePerOpeningAndEachTextGoesOnce) {
  FakeHudLink link;
  UITestView view;
  auto* window = new SpaceTalkInterface(&link);
  window->Load_Layout();
  window->Set_View(&view, false);
  std::vector<uint8_t> payload = {'H', 'i', 0, 0, 0};
  PacketHeaderStruct header;
  header.Type = TalkTreePacketClass::TYPE;
  // The size in the header counts the header itself as well as the payload.
  header.Size = uint16_t(payload.size() + PACKET_HEADER_SIZE);
  RawPacketClass raw(header, payload.data(), int(payload.size()));
  TalkTreePacketClass tree(raw);
  window->Receive_Talk_Tree(&tree);
  // The second tree arrives while the window is still open, so the picture is not bound again. The
  // text waits in the queue until Think hands it over and leaves null behind.
  window->Receive_Talk_Tree(&tree);
  EXPECT_EQ(window->Get_Bind_Count(), 1);
  EXPECT_NE(window->Get_Queued_Text(), nullptr);
  window->Think();
  EXPECT_EQ(window->Get_Queued_Text(), nullptr);
  window->Set_View(nullptr, false);
  window->Release_Ref();
}

TEST(HotKeys, TheKeysActOnlyInTheMainView) {
  FakeHudLink link;
  TargetFindClass finder(nullptr);
  link.Finder = &finder;
  auto* keys = new HotKeysInterface(&link);
  // True means that the key was used up. Both keys act through packets, so the two entries in the
  // fake link's list show what they did, in the order pressed.
  EXPECT_TRUE(keys->Handle_Command(HotKeysInterface::CMD_AUTOFOLLOW));
  EXPECT_TRUE(keys->Handle_Command(HotKeysInterface::CMD_FIRE_ALL));
  ASSERT_EQ(link.Sent.size(), 2u);
  EXPECT_EQ(link.Sent[0].Type, MovePacketClass::TYPE);
  EXPECT_EQ(link.Sent[0].Bytes, (std::vector<uint8_t>{100, 0, 0, 0, 12}));
  EXPECT_EQ(link.Sent[1].Type, ActionPacketClass::TYPE);
  // The third group row with no group chooses nothing and still takes the key.
  EXPECT_TRUE(keys->Handle_Command(HotKeysInterface::CMD_GROUP_1 + 2));
  EXPECT_FALSE(keys->Handle_Command(18));
  link.MainViewCurrent = false;
  // Away from the main view the same key is turned down and nothing more is sent, which leaves it
  // free for another taker.
  EXPECT_FALSE(keys->Handle_Command(HotKeysInterface::CMD_AUTOFOLLOW));
  EXPECT_EQ(link.Sent.size(), 2u);
  link.Finder = nullptr;
  ReportCapture reports;
  // The main view is still not current here, yet the missing finder is reported, so the finder is
  // checked before the view.
  EXPECT_FALSE(keys->Handle_Command(HotKeysInterface::CMD_AUTOFOLLOW));
  EXPECT_TRUE(reports.Has("!targeting"));
  keys->Release_Ref();
}

TEST(MenuView, AnOptionClickAnimatesAndReachesTheView) {
  hudtest::HudBarAssets assets;
  assets.Models["mu01"] = {"MU01A.OPTION1", "MU01A.OPTION2", "MU01A.OPTION3", "MU01A.OPTION4", "MU01A.OPTION5"};
  UITestView view;
  const LayerClass layer(view.Get_Interface_Scene(), nullptr, false, false);
  auto* menu = new MU01AMenuInterface(&view, layer);
  menu->Load_Layout();
  UIMeshClass* mesh = menu->Peek_Mesh();
  ASSERT_NE(mesh->Peek_Render_Obj(), nullptr);
  EXPECT_NE(menu->Peek_Gadget_Of(5), nullptr);
  const int before = mesh->Get_Queued_Count(0);
  // False passes the command on to the view even though the option was recognised. The click
  // itself shows as two more queued animations; command 9, which is no option, queues none.
  EXPECT_FALSE(menu->Handle_Command(3));
  EXPECT_EQ(mesh->Get_Queued_Count(0), before + 2);
  EXPECT_FALSE(menu->Handle_Command(9));
  EXPECT_EQ(mesh->Get_Queued_Count(0), before + 2);
  menu->Release_Ref();
}

}  // namespace
