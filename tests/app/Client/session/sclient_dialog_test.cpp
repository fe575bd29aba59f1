// The confirmations that the space client asks through the current view's dialog box: confirmed-action
// offers shown one at a time and answered for the offer shown, cancellations that close the dialog
// unanswered, the guild dialogs each answered with its own partner name, and one offer answered at a
// scripted peer over the loopback connection.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Qflib/ini.h"
#include "app/Client/figures/charview.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/dynawin.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/session/sclient.h"
#include "app/Common/connect.h"
#include "app/Common/tcpconn.h"
#include "app/Packets/pkconfirm_cta_group.h"
#include "app/Packets/pkauxdata.h"
#include "app/Packets/pkdialog.h"
#include "app/Packets/pkguild.h"
#include "session_test_connection.h"
#include "tests/app/Client/interface/text_object_util.h"
#include "tests/app/input/input_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/scripted_peer.h"

namespace {

// Follows a question from asking to sending. It enters by a direct call on the client or through a
// packet's Process_Packet, and the view's dialog box shows it. Answer then hands the box the
// player's choice, and for offers and guild questions the next Update_Confirmed_Action_Dialog or
// Update_Guild_Dialogs call acts on that choice. What the client sends lands as text in the
// fixture's Sent list, except in the peer test, where a scripted peer checks it.
class DialogTestClient : public SpaceClientClass {
 public:
  DialogTestClient() : SpaceClientClass(nullptr, Absent_Session_Areas()) {}
  using SpaceClientClass::CurrentView;
  // What the handler of the offer message does.
  void On_Confirmed_Action_Offer(const ConfirmedActionOfferPacketClass& message) override {
    Offer_Confirmed_Action(message.Message.c_str(), message.ID, message.Type);
  }
};

// Each name becomes a section of the dialogbox.ini that SetUp writes, so a test that asks for a
// further dialog type needs its name added here as well.
const char* const DIALOG_TYPES[] = {"CONFIRMED_ACTION_DIALOG", "GUILD_LEADER_CONFIRM",  "GUILD_PROMOTE_CONFIRM",
                                    "GUILD_DEMOTE_CONFIRM",    "GUILD_REMOVE_CONFIRM",  "GUILD_LEAVE_CONFIRM",
                                    "GUILD_DISBAND_CONFIRM",   "GUILD_RECRUIT_CONFIRM", "GUILD_GM_DISBAND_CONFIRM",
                                    "GUILD_GM_RENAME_CONFIRM", "OK",
                                    "YES_NO",                  "OK_CANCEL",             "server_message",
                                    "GROUP_INVITE"};

// A view with a working dialog box (two options for every dialog the session asks) and a session on it.
class SessionDialogs : public textobj::TextObjectTest {
 protected:
  void SetUp() override {
    TextObjectTest::SetUp();
    Window = Start_Input_On_Hidden_Window();
    ASSERT_NE(Window, nullptr);
    std::string dialogs;
    // Even OK gets two options, so that Answer works the same for whichever type is showing. The
    // file counts options from 0 and Answer from 1: Option0=Yes is Answer(1), Option1=No is
    // Answer(2).
    for (const char* type : DIALOG_TYPES)
      dialogs += std::string("[") + type + "]\nHeader0=Question\nOption0=Yes\nOption1=No\n";
    Folder.Write_Text("dialogbox.ini", dialogs);
    Folder.Write_Text("fc_dialogbox.ini",
                      "[STR-0]\nStringID=DIALOG_INFO\nString0=Dialog\nFontType=space6\nColor=WHITE\n"
                      "[STR-1]\nStringID=OPTION_INFO_0\nString0=Option\nFontType=space6\nColor=WHITE\n"
                      "[STR-2]\nStringID=OPTION_INFO_1\nString0=Option\nFontType=space6\nColor=WHITE\n");
    Folder.Write_Text("fc_default.ini", "[STR-0]\nStringID=TOOLTIP_FONT\nString0=Tip\nFontType=space6\nColor=WHITE\n");
    Folder.Write_Text("dynawin.ini",
                      "[DIALOG_BOX_WINDOW]\nBorderX=8\nBorderY=8\n[DIALOG_BOX_INFO]\nBorderX=4\nBorderY=4\n"
                      "[DIALOG_BOX_OPTION]\nBorderX=6\nBorderY=3\n[TOOLTIPS]\nBorderX=4\nBorderY=2\n");
    Set_Dynamic_Window_File(nullptr);
    Loader = new FontIniLoaderClass(*Database);
    FontIniLoaderClass::Set_Instance(Loader);
    Loader->Load_Ini("fc_default.ini");

    View = new ClientViewClass(nullptr);
    View->Init();
    // Borrowed from the view and never deleted here, so the pointer is good only as long as View
    // is. The cast also fails the setup if the view hands out another kind of box.
    Dialog = dynamic_cast<DialogBoxClass*>(View->Get_Dialog_Box());
    ASSERT_NE(Dialog, nullptr);
    Client = std::make_unique<DialogTestClient>();
    Client->Install_Connection(std::make_unique<sessiontest::DescribingConnection>(&Sent));
    // The two ids differ so that the expected texts can tell them apart: 77 turns up as AvatarID
    // in answers to offers, 78 as PlayerID in the guild packets.
    Client->Set_Player_ID(77);
    Client->Set_Request_Player_ID(78);
    Sent.clear();  // what taking the player id sent
    Client->CurrentView = View;
  }
  void TearDown() override {
    if (Client) Client->CurrentView = nullptr;
    // The connection inside the client was given a pointer to Sent. Sent is declared after Client
    // and would be destroyed before it, so the client has to go here and not be left to the
    // fixture's destructor.
    Client.reset();
    if (View != nullptr) {
      View->Shutdown();
      delete View;
    }
    // The font file is released while the loader is still installed, then the shared pointer is
    // cleared, and only then is the loader deleted, so the instance never names a dead object.
    Loader->Release_Ini("fc_default.ini");
    FontIniLoaderClass::Set_Instance(nullptr);
    delete Loader;
    Set_Dynamic_Window_File(nullptr);
    // These pointers are static and outlive the test; without the reset they could still name
    // gadgets of the view deleted above.
    GadgetClass::Left_Sticky() = GadgetClass::Right_Sticky() = nullptr;
    GadgetClass::Topmost() = nullptr;
    Input_Shutdown();
    plat::window::Close_Main_Window();
    TextObjectTest::TearDown();
  }
  // The player picks option n (1 yes, 2 no) of the dialog that shows.
  void Answer(uint32_t option) { ASSERT_TRUE(Dialog->Handle_Command(option)); }
  std::string Shown() const { return Dialog->Is_Active() ? Dialog->Get_Type_Name() : std::string(); }

  HWND Window = nullptr;
  FontIniLoaderClass* Loader = nullptr;
  ClientViewClass* View = nullptr;
  DialogBoxClass* Dialog = nullptr;
  std::unique_ptr<DialogTestClient> Client;
  std::vector<std::string> Sent;
};

TEST_F(SessionDialogs, EachAnswerGoesToTheOfferItWasShownFor) {
  Client->Offer_Confirmed_Action("Join the first?", 101, 0);
  Client->Offer_Confirmed_Action("Join the second?", 102, 0);
  EXPECT_EQ(Shown(), "CONFIRMED_ACTION_DIALOG");
  // Offer 102 is held in the client's own list of pending actions and is not handed to the box,
  // whose queue therefore stays empty.
  EXPECT_EQ(Dialog->Get_Queue_Length(), 0) << "the second offer waits for the first answer";

  Client->Update_Confirmed_Action_Dialog();
  EXPECT_TRUE(Sent.empty()) << "no answer yet";

  // The choice rests in the box until the update below. That call sends the answer for 101, takes
  // 101 off the pending list and opens the dialog for 102.
  Answer(1);
  Client->Update_Confirmed_Action_Dialog();
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0], "Confirmed Action Response {AvatarID = 77, ID=101, Response=1}");
  EXPECT_EQ(Shown(), "CONFIRMED_ACTION_DIALOG") << "the second offer is asked next";

  Answer(2);
  Client->Update_Confirmed_Action_Dialog();
  ASSERT_EQ(Sent.size(), 2u);
  EXPECT_EQ(Sent[1], "Confirmed Action Response {AvatarID = 77, ID=102, Response=0}");
  EXPECT_EQ(Shown(), "");
  EXPECT_TRUE(Client->Get_Pending_Actions(0).empty());
}

TEST_F(SessionDialogs, ACancellationClosesItsDialogUnansweredOrDropsAWaitingOffer) {
  Client->Offer_Confirmed_Action("first?", 201, 0);
  Client->Offer_Confirmed_Action("second?", 202, 0);
  Client->Offer_Confirmed_Action("third?", 203, 0);
  Client->Confirmed_Action_Timeout(0, 202);  // waiting: just dropped
  EXPECT_EQ(Client->Get_Pending_Actions(0), (std::vector<int32_t>{201, 203}));

  Answer(1);                                 // the player clicks...
  Client->Confirmed_Action_Timeout(0, 201);  // ...but the offer ran out first
  // The cancellation wins over the choice already made: the yes to 201 is thrown away and its
  // dialog gives way to 203, since 202 was dropped before. Were the choice looked at first, an
  // answer would go out for an offer that had run out.
  Client->Update_Confirmed_Action_Dialog();
  EXPECT_TRUE(Sent.empty());
  EXPECT_EQ(Shown(), "CONFIRMED_ACTION_DIALOG");

  Answer(1);
  Client->Update_Confirmed_Action_Dialog();
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0], "Confirmed Action Response {AvatarID = 77, ID=203, Response=1}");
  EXPECT_TRUE(Client->Get_Cancelled_Actions(0).empty());
  // A late cancellation of an answered offer changes nothing.
  Client->Confirmed_Action_Timeout(0, 203);
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(Sent.size(), 1u);
}

TEST_F(SessionDialogs, AnOfferWithoutAViewWaitsForOne) {
  Client->CurrentView = nullptr;
  {
    ReportCapture reports;
    Client->Offer_Confirmed_Action("later?", 301, 0);
    EXPECT_TRUE(reports.Has("!CurrentView"));
  }
  // Runs with still no view and outside the capture: the offer must survive this call for the next
  // update to show it.
  Client->Update_Confirmed_Action_Dialog();
  Client->CurrentView = View;
  Client->Update_Confirmed_Action_Dialog();
  EXPECT_EQ(Shown(), "CONFIRMED_ACTION_DIALOG");
  Answer(1);
  Client->Update_Confirmed_Action_Dialog();
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0], "Confirmed Action Response {AvatarID = 77, ID=301, Response=1}");
}

TEST_F(SessionDialogs, GuildDialogsKeepTheirOwnPartnerNames) {
  Client->Show_Confirm_Dialog("Promote Ann?", "GUILD_PROMOTE_CONFIRM", "Ann");
  Client->Show_Confirm_Dialog("Lead the Wolves?", "GUILD_LEADER_CONFIRM", "Wolves");
  Client->Show_Confirm_Dialog("Remove Bo?", "GUILD_REMOVE_CONFIRM", "Bo");
  // The getter gives the name from the question asked last, while the dialog on screen is still
  // the first. An answer that used this name would promote Bo in place of Ann.
  EXPECT_EQ(Client->Get_Dialog_Partner_Name(), "Bo");
  EXPECT_EQ(Shown(), "GUILD_PROMOTE_CONFIRM");

  Answer(1);
  Client->Update_Guild_Dialogs();
  Answer(2);  // the leader question, declined
  Client->Update_Guild_Dialogs();
  Answer(2);  // no to the removal: nothing is sent
  Client->Update_Guild_Dialogs();
  EXPECT_EQ(Sent, (std::vector<std::string>{"GuildSimpleClientSectorPacket {Type=2 PlayerID=78 OptionalParam=Ann}",
                                            "GuildLeaderAcceptClient {PlayerID=78 GuildName=Wolves Accept=false}"}));
  EXPECT_EQ(Shown(), "");
}

TEST_F(SessionDialogs, EveryGuildDialogSendsItsAnswer) {
  struct Case {
    const char* Name;
    uint32_t Option;
    const char* Sent;  // null: nothing
  };
  // In the simple guild packets a yes carries a Type one above the Type of the server's question:
  // demotion is asked with 3 and confirmed with 4, disbanding asked with 9 and confirmed with 10.
  // The leader and recruit questions have answer packets of their own, with an Accept field that
  // can also carry a no. The rename sends an empty OptionalParam although P was given.
  const Case cases[] = {
      {"GUILD_LEADER_CONFIRM", 1, "GuildLeaderAcceptClient {PlayerID=78 GuildName=P Accept=true}"},
      {"GUILD_DEMOTE_CONFIRM", 1, "GuildSimpleClientSectorPacket {Type=4 PlayerID=78 OptionalParam=P}"},
      {"GUILD_REMOVE_CONFIRM", 1, "GuildSimpleClientSectorPacket {Type=6 PlayerID=78 OptionalParam=P}"},
      {"GUILD_LEAVE_CONFIRM", 1, "GuildSimpleClientSectorPacket {Type=8 PlayerID=78 OptionalParam=P}"},
      {"GUILD_DISBAND_CONFIRM", 1, "GuildSimpleClientSectorPacket {Type=10 PlayerID=78 OptionalParam=P}"},
      {"GUILD_RECRUIT_CONFIRM", 1, "GuildRecruitAcceptClient {PlayerID=78 Accept=true}"},
      {"GUILD_RECRUIT_CONFIRM", 2, "GuildRecruitAcceptClient {PlayerID=78 Accept=false}"},
      {"GUILD_GM_DISBAND_CONFIRM", 1, "GuildSimpleClientSectorPacket {Type=12 PlayerID=78 OptionalParam=P}"},
      {"GUILD_GM_RENAME_CONFIRM", 1, "GuildSimpleClientSectorPacket {Type=13 PlayerID=78 OptionalParam=}"},
      {"GUILD_DEMOTE_CONFIRM", 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Option));
    Sent.clear();
    Client->Show_Confirm_Dialog("?", c.Name, "P");
    Answer(c.Option);
    Client->Update_Guild_Dialogs();
    if (c.Sent == nullptr) {
      EXPECT_TRUE(Sent.empty());
    } else {
      ASSERT_EQ(Sent.size(), 1u);
      EXPECT_EQ(Sent[0], c.Sent);
    }
    EXPECT_EQ(Shown(), "");
  }
}

// Two offers come from the peer, the player answers the first dialog, and the peer receives the answer
// for the first offer.
TEST_F(SessionDialogs, TheFirstOfTwoOffersIsAnsweredAtThePeer) {
  netpeer::ScriptedPeer peer;
  auto tcp = std::make_unique<TCPConnectionClass>("127.0.0.1", peer.Get_Port(), true);
  ASSERT_TRUE(tcp->Connect(true));
  Client->Install_Connection(std::move(tcp));
  bool answered = false;
  // The client's share of the exchange, in a fixed order: take in what has arrived, let the player
  // act, then let the session send. It refers to locals of this test.
  peer.Set_Client_Step([&] {
    while (std::unique_ptr<PacketClass> packet = Client->Peek_Connection()->Get_Packet())
      packet->Process_Packet(Client.get());
    // The click waits for both offers, because with one alone the answer could not go to the wrong
    // one. The offer on screen counts towards the 2, as it stays pending until it is answered.
    if (!answered && Client->Get_Pending_Actions(0).size() == 2) {
      Answer(1);
      answered = true;
    }
    Client->Update_Confirmed_Action_Dialog();
  });
  for (int32_t id : {401, 402}) {
    peer.Send([id] {
      auto offer = std::make_unique<ConfirmedActionOfferPacketClass>();
      offer->Type = 0;
      offer->ID = id;
      offer->Message = "Accept " + std::to_string(id) + "?";
      return offer;
    });
  }
  peer.Expect(ConfirmedActionResponsePacketClass::TYPE, [](PacketClass& p) {
    auto& response = static_cast<ConfirmedActionResponsePacketClass&>(p);
    return response.ID == 401 && response.Response && response.AvatarID == 77;
  });
  EXPECT_TRUE(peer.Run()) << peer.Transcript_Text();
  EXPECT_EQ(Client->Get_Pending_Actions(0), std::vector<int32_t>{402});
  // The fixture's client outlives the peer, which ends with this test, so the connection to it is
  // dropped first.
  Client->Install_Connection(nullptr);
  Release_Network_INI();
}

// ---- the server's questions and dialogs ----

TEST_F(SessionDialogs, GuildQuestionsAskTheirDialogWithTheirContext) {
  struct Case {
    int32_t Type;
    const char* Dialog;  // "" for none
  };
  // The questions that open a dialog have type 0 or an odd number up to 11. Types 2 and 12 are
  // confirmations that the client sends itself; coming from the server they open nothing and leave
  // a report.
  const Case cases[] = {{0, "GUILD_LEADER_CONFIRM"}, {1, "GUILD_PROMOTE_CONFIRM"},   {2, ""},
                        {3, "GUILD_DEMOTE_CONFIRM"}, {5, "GUILD_REMOVE_CONFIRM"},    {7, "GUILD_LEAVE_CONFIRM"},
                        {9, "GUILD_DISBAND_CONFIRM"}, {11, "GUILD_GM_DISBAND_CONFIRM"}, {12, ""}};
  GuildSimpleSectorClientPacket question;
  question.OptionalParam = "Vex";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Type);
    ReportCapture reports;
    question.Type = c.Type;
    EXPECT_TRUE(question.Process_Packet(Client.get()));
    EXPECT_EQ(Shown(), c.Dialog);
    if (*c.Dialog == 0) {
      EXPECT_TRUE(reports.Has("0"));
      continue;
    }
    EXPECT_EQ(Client->Get_Dialog_Partner_Name(), "Vex");
    Answer(2);
    Client->Update_Guild_Dialogs();
  }

  GuildGMRenameConfirmSectorPacket rename;
  rename.OldGuildName = "Old";
  rename.NewGuildName = "New";
  EXPECT_TRUE(rename.Process_Packet(Client.get()));
  EXPECT_EQ(Shown(), "GUILD_GM_RENAME_CONFIRM");
  // The cases above left Vex as the partner name, so the empty name proves that the rename
  // question overwrites it.
  EXPECT_EQ(Client->Get_Dialog_Partner_Name(), "") << "a rename keeps no context";
}

TEST_F(SessionDialogs, ServerDialogsTakeTheirNameByType) {
  const std::pair<int32_t, const char*> cases[] = {{0, "OK"}, {1, "YES_NO"}, {2, "OK_CANCEL"}, {7, "server_message"}};
  for (const auto& [type, name] : cases) {
    SCOPED_TRACE(type);
    RawPacketClass raw(DialogPacketClass::TYPE, 0);
    DialogPacketClass dialog(raw);
    dialog.Type = type;
    dialog.String = {'H', 'i'};  // no zero of its own
    EXPECT_TRUE(dialog.Process_Packet(Client.get()));
    EXPECT_EQ(Shown(), name);
    // No update call follows here, unlike with offers and guild questions; the choice alone has to
    // close the box before the next type is shown.
    Answer(1);
    EXPECT_EQ(Shown(), "") << "nothing takes the answer of a server's box: it closes on the choice";
  }
  RawPacketClass raw(GroupPacketClass::TYPE, 0);
  GroupPacketClass group(raw);
  // Both types count as processed, but only type 1 opens the invitation; the text stays the same,
  // so the type decides.
  group.Type = 2;
  group.String = {'j', 'o', 'i', 'n', '?'};
  EXPECT_TRUE(group.Process_Packet(Client.get()));
  EXPECT_EQ(Shown(), "");
  group.Type = 1;
  EXPECT_TRUE(group.Process_Packet(Client.get()));
  EXPECT_EQ(Shown(), "GROUP_INVITE");
}

}  // namespace
