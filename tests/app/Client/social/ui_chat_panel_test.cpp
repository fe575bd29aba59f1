// The chat panel's destinations, channel menu, events and errors, correspondents and reply names, the
// public channels joined on the first update, pending windows and the connection warning; all with a
// session link that records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/social/ui_radio_entry.h"
#include "chat_link_fake.h"
#include "tests/support/report_capture.h"

namespace {

using Strings = std::vector<std::string>;

// These tests run the chat panel without a model and judge it by what its session link records:
// messages, sounds, packets, commands and requests to start typing. Options and session states are
// set on the link first, then the panel is driven through its own calls. Some work happens at
// once, such as choosing a destination, while windows, channel joins and refreshed menus wait for
// Update. The panel is reference counted and released at the end of each test, and the link must
// exist before the panel that takes it.
struct Panel {
  Panel() : Link(new FakeChatLink()), P(new ChatPanelInterface(nullptr, Link)) {}
  ~Panel() { P->Release_Ref(); }
  // Options are looked up by name, so they must be on before the call that reads them, such as
  // Build_Destination_List or Load_Layout.
  void Options(std::initializer_list<const char*> on) {
    for (const char* name : on) Link->Bools[name] = true;
  }
  FakeChatLink* Link;
  ChatPanelInterface* P;
};

TEST(ChatDestinations, RefusedDestinationKeepsTheLabelButNotTheType) {
  Panel p;
  EXPECT_TRUE(p.P->Set_Destination(1));
  EXPECT_EQ(p.P->Get_Destination_Label(), "Local:");
  EXPECT_FALSE(p.P->Set_Destination(3));
  // The refused type is stored all the same, so after a refusal the type (3) and the label (still
  // that of type 1) disagree. Callers must use the return value to learn whether the destination
  // is usable.
  EXPECT_EQ(p.P->Get_Destination_Type(), 3);
  EXPECT_EQ(p.P->Get_Destination_Label(), "Local:");
  struct Case {
    int Type;
    const char* Refusal;
  };
  const Case refusals[] = {{2, "11 Not in a guild."}, {3, "11 Not in a group."},
                           {4, "11 Not subscribed to any radio channel."}, {5, "11 Not monitoring any public channel."},
                           {-1, "11 No valid default channel set."}, {6, "11 No one to talk to."},
                           {9, "11 No one to reply to."}};
  for (const Case& c : refusals) {
    p.Link->Messages.clear();
    EXPECT_FALSE(p.P->Set_Destination(c.Type)) << c.Type;
    // Comparing the whole list checks that a refusal gives exactly one message, which is why the
    // list is cleared on each pass.
    EXPECT_EQ(p.Link->Messages, Strings{c.Refusal}) << c.Type;
  }
  p.Link->Grouped = true;
  EXPECT_TRUE(p.P->Set_Destination(3));
  EXPECT_EQ(p.P->Get_Destination_Label(), "To Group");
  EXPECT_EQ(p.Link->Sounds.back(), "Roll_Select02b.wav");
}

TEST(ChatDestinations, TabCyclesAvailableChannels) {
  Panel p;
  p.Options({"Channel_Broadcast", "Channel_Local"});
  p.P->Build_Destination_List();
  EXPECT_EQ(p.P->Get_Destination_List(), (Strings{"Broadcast", "Local"}));
  p.P->Set_Destination(0);
  // False steps forward and true steps back, both wrapping. With two entries the steps go
  // Broadcast, Local, Broadcast, and then back past the start to Local.
  p.P->Cycle_Destination(false);
  EXPECT_EQ(p.P->Get_Destination_Name(), "Local");
  p.P->Cycle_Destination(false);
  EXPECT_EQ(p.P->Get_Destination_Name(), "Broadcast");
  p.P->Cycle_Destination(true);
  EXPECT_EQ(p.P->Get_Destination_Name(), "Local");
  // Cycling also saves the type it lands on as the default channel.
  EXPECT_EQ(p.Link->Ints["Chat_Default_Channel"], 1);
  // A joined private channel goes to the end of the list under its own name. One step forward from
  // Local therefore reaches "123", with type 4.
  p.P->Set_Channel_Name("123");
  p.P->Build_Destination_List();
  EXPECT_EQ(p.P->Get_Destination_List(), (Strings{"Broadcast", "Local", "123"}));
  p.P->Cycle_Destination(false);
  EXPECT_EQ(p.P->Get_Destination_Type(), 4);
  EXPECT_EQ(p.P->Get_Destination_Label(), "Private 123:");
}

TEST(ChatDestinations, CyclingToAPublicChannelMakesItTheDefault) {
  Panel p;
  p.Options({"Channel_Broadcast", "Channel_General"});
  p.P->Build_Destination_List();
  p.P->Set_Destination(0);
  p.P->Cycle_Destination(false);
  EXPECT_EQ(p.P->Get_Destination_Type(), 5);
  EXPECT_EQ(p.P->Get_Destination_Label(), "General:");
  EXPECT_EQ(p.P->Get_Public_Channel(), "General");
  EXPECT_EQ(p.P->Get_Default_Channel_Type(), 5);
  // Public channels share type 5, so the default has to remember the name as well. Moving away and
  // returning through Use_Default_Channel shows that "General" was kept.
  p.P->Set_Destination(0);
  EXPECT_TRUE(p.P->Use_Default_Channel());
  EXPECT_EQ(p.P->Get_Destination_Label(), "General:");
}

TEST(ChatDestinations, ChannelMenuDefaults) {
  {  // the default channel's option goes off: the first available row takes over
    Panel p;
    p.Options({"Channel_Broadcast"});
    p.Link->Strings["Channel_Label"] = "General";
    // The saved default is a public channel whose option is off. Load_Layout then falls back to
    // the one available channel, announces it and writes its name over the saved label.
    p.Link->Ints["Chat_Default_Channel"] = 5;
    p.P->Load_Layout();
    EXPECT_EQ(p.Link->Messages, Strings{"13 Defaulting chat channel to Broadcast."});
    EXPECT_EQ(p.P->Get_Default_Channel_Type(), 0);
    EXPECT_EQ(p.Link->Strings["Channel_Label"], "Broadcast");
    const Strings& menu = p.P->Get_Menu_Items(ChatPanelInterface::MENU_CHANNELS);
    EXPECT_EQ(menu.size(), 7u);
    EXPECT_EQ(menu.back(), "Broadcast");
  }
  {  // nothing available
    Panel p;
    p.Link->Strings["Channel_Label"] = "Local";
    p.P->Load_Layout();
    EXPECT_EQ(p.Link->Messages, Strings{"13 No default destination available for chat."});
    // With no channel to fall back on, the default becomes -1, and using the default is then
    // refused with a message.
    EXPECT_EQ(p.P->Get_Default_Channel_Type(), -1);
    p.Link->Messages.clear();
    p.P->Use_Default_Channel();
    EXPECT_EQ(p.Link->Messages, Strings{"11 No valid default channel set."});
  }
  {  // empty label, nothing available: silence
    Panel p;
    p.Link->Ints["Chat_Default_Channel"] = 1;
    p.P->Load_Layout();
    EXPECT_TRUE(p.Link->Messages.empty());
    // Without a saved label the stored type is left as it was, unlike the block above, which
    // resets it to -1.
    EXPECT_EQ(p.P->Get_Default_Channel_Type(), 1);
  }
  {  // choosing a channel in the menu
    Panel p;
    p.Options({"Channel_Broadcast", "Channel_Market"});
    p.P->Load_Layout();
    p.Link->Messages.clear();
    // Choosing an item only records it; the menu command that follows acts on it.
    p.P->Choose_Menu_Item("Market");
    p.P->Handle_Command(ChatPanelInterface::COMMAND_MENU_CHOICE);
    EXPECT_EQ(p.Link->Messages, Strings{"13 Setting chat channel to Market."});
    EXPECT_EQ(p.Link->Ints["Chat_Default_Channel"], 5);
  }
}

TEST(ChatDestinations, CorrespondentsAndReplyNames) {
  Panel p;
  for (const char* name : {"A", "B", "C", "D"}) p.P->Add_Reply_Name(name);
  EXPECT_EQ(p.P->Get_Correspondent(0), "D");
  EXPECT_EQ(p.P->Get_Correspondent(2), "B");
  // "B" is already among the correspondents, so the list keeps its order with "D" in front, and
  // "B" becomes the name to tell.
  p.P->Add_Reply_Name("B");
  EXPECT_EQ(p.P->Get_Destination_Type(), 8);
  EXPECT_EQ(p.P->Get_Correspondent(0), "D");
  EXPECT_EQ(p.P->Get_Tell_Name(), "B");
  EXPECT_EQ(p.P->Get_Destination_Label(), "To B:");

  // Reply names come from private senders, a list separate from the correspondents added above, so
  // there is no one to reply to yet.
  EXPECT_FALSE(p.P->Open_Reply_Menu(1));
  EXPECT_EQ(p.Link->Messages.back(), "11 Unable to reply - no one to reply to.");
  // The list keeps the five latest senders, newest first. The sixth pushes out "s1", leaving s6,
  // s5, s4, s3, s2.
  for (const char* name : {"s1", "s2", "s3", "s4", "s5", "s6"}) p.P->Note_Private_Sender(name);
  EXPECT_EQ(p.P->Get_Reply_Name(0), "s6");
  EXPECT_EQ(p.P->Get_Reply_Name(4), "s2");
  // A sender already listed is not moved to the front. The reply index points at its place
  // instead: "s4" stands at index 2, and destination 9 then uses that name.
  p.P->Note_Private_Sender("s4");
  EXPECT_EQ(p.P->Get_Reply_Index(), 2);
  EXPECT_EQ(p.P->Get_Reply_Name(0), "s6");
  EXPECT_TRUE(p.P->Set_Destination(9));
  EXPECT_EQ(p.P->Get_Destination_Label(), "To s4:");
  // The reply menu: choice 2 tells s5 and starts typing.
  EXPECT_TRUE(p.P->Open_Reply_Menu(1));
  EXPECT_EQ(p.P->Get_Reply_Menu_Options().size(), 5u);
  // Choices count from 1, so choice 2 is index 1, "s5". It takes effect at the next poll, which
  // also closes the menu.
  p.P->Choose_Reply(2);
  p.P->Poll_Reply_Menu(false);
  EXPECT_FALSE(p.P->Is_Reply_Menu_Open());
  EXPECT_EQ(p.P->Get_Tell_Name(), "s5");
  EXPECT_EQ(p.Link->Talks, std::vector<bool>{true});
  // A click after the buttons were released closes it without a choice.
  EXPECT_TRUE(p.P->Open_Reply_Menu(1));
  // This press counts as the click that opened the menu, still held down. Only after a poll with
  // the buttons up does a new press close it.
  p.P->Poll_Reply_Menu(true);
  EXPECT_TRUE(p.P->Is_Reply_Menu_Open());
  p.P->Poll_Reply_Menu(false);
  p.P->Poll_Reply_Menu(true);
  EXPECT_FALSE(p.P->Is_Reply_Menu_Open());
}

TEST(ChatDestinations, ChannelEventsAndErrors) {
  Panel p;
  p.P->On_Channel_Event(9, "Mine", "", false);
  EXPECT_EQ(p.P->Get_Channel_Name(), "Mine");
  EXPECT_TRUE(p.P->Is_Channel_Operator());
  EXPECT_EQ(p.P->Get_Radio_State(), 8);
  p.P->On_Channel_Event(24, "Mine", "x", true);
  EXPECT_FALSE(p.P->Is_Channel_Operator());
  // Operator events count only for the channel the panel is in: "Other" does not match "Mine", so
  // nothing changes until the same event names "Mine".
  p.P->On_Channel_Event(23, "Other", "x", true);
  EXPECT_FALSE(p.P->Is_Channel_Operator());
  p.P->On_Channel_Event(23, "Mine", "x", true);
  EXPECT_TRUE(p.P->Is_Channel_Operator());
  p.P->Set_Request_Pending(true);
  // Event 7 takes away the operator status and ends the pending request.
  p.P->On_Channel_Event(7, "General", "x", true);
  EXPECT_FALSE(p.P->Is_Channel_Operator());
  EXPECT_FALSE(p.P->Is_Request_Pending());
  p.P->On_Channel_Event(8, "Mine", "x", true);
  EXPECT_EQ(p.P->Get_Channel_Name(), "");
  p.P->On_Channel_Event(99, "Mine", "x", true);  // unknown kinds do nothing

  struct Case {
    int Code, Radio;
    bool Clears;
    const char* Sound;
  };
  // Each row gives the error code, the radio state it leads to, whether the channel name is
  // dropped, and the last sound. Code 12 keeps the name and is silent; code 13 keeps the name but
  // plays the sound.
  const Case errors[] = {{2, 4, true, "cost.wav"}, {10, 3, true, "cost.wav"}, {12, 6, false, ""}, {13, 7, false, "cost.wav"}};
  for (const Case& c : errors) {
    // Name, state, pending request and sounds are set anew for each code, so no row can pass on
    // what an earlier one left.
    p.P->Set_Channel_Name("Mine");
    p.P->Set_Radio_State(0);
    p.P->Set_Request_Pending(true);
    p.Link->Sounds.clear();
    p.P->On_Channel_Error(c.Code);
    EXPECT_EQ(p.P->Get_Radio_State(), c.Radio) << c.Code;
    EXPECT_EQ(p.P->Get_Channel_Name().empty(), c.Clears) << c.Code;
    EXPECT_FALSE(p.P->Is_Request_Pending()) << c.Code;
    EXPECT_EQ(p.Link->Sounds.empty() ? "" : p.Link->Sounds.back(), c.Sound) << c.Code;
  }
  p.P->Set_Radio_State(0);
  // A code outside the table leaves the radio state alone.
  p.P->On_Channel_Error(5);
  EXPECT_EQ(p.P->Get_Radio_State(), 0);
}

TEST(ChatPanel, FirstUpdateJoinsPublicChannels) {
  Panel p;
  p.Options({"Channel_General", "Channel_Market", "Channel_Broadcast", "RestrictedStatus"});
  p.P->Load_Layout();
  ReportCapture reports;
  p.P->Update(0.016f);
  // The two public channels each get a request by name, while Broadcast gets none.
  EXPECT_EQ(p.Link->Packets, (Strings{"request 6 77 General| |", "request 6 77 Market| |", "request 28 77 ||"}));
  p.P->Update(0.016f);
  // The count stays at three, so a later update does not join again.
  EXPECT_EQ(p.Link->Packets.size(), 3u);
}

TEST(ChatPanel, PendingWindowsLaterRequestWinsAndDialogsAreOptional) {
  Panel p;
  p.P->Load_Layout();
  // Static because the hook's lambda captures nothing and could not reach a local. It outlives the
  // test body, hence the clear.
  static std::vector<std::string> made;
  made.clear();
  ChatPanelDialogHooks hooks;
  hooks.Create_Dialog = [](ChatPanelInterface*, int32_t kind, int32_t mode, const char* text) -> ChatPanelBaseClass* {
    made.push_back(std::to_string(kind) + "/" + std::to_string(mode) + "/" + (text ? text : ""));
    return nullptr;
  };
  // The hooks are global, so the old ones are kept and put back at the end to leave other tests
  // unaffected.
  const ChatPanelDialogHooks old = Set_Chat_Panel_Dialog_Hooks(hooks);
  p.P->Set_Radio_State(3);
  // Both requests come before any update, so 7 replaces 3 and only the password window is made.
  // Once served, the radio state returns to 0.
  p.P->Set_Radio_State(7);
  p.P->Set_Panel_State(1);
  p.P->Update(0.0f);
  EXPECT_NE(dynamic_cast<ChannelPasswordInterface*>(p.P->Peek_Menu_Window()), nullptr);
  p.P->Set_Panel_State(5);
  p.P->Update(0.0f);
  p.P->Choose_Menu_Item("Graphics");
  p.P->Handle_Command(ChatPanelInterface::COMMAND_MENU_CHOICE);
  // The chat service's own windows (the password dialog of radio state 7) are the panel's; the others
  // come through the hook.
  EXPECT_EQ(made, (Strings{std::to_string(CHAT_DIALOG_MAIN_OPTIONS) + "/0/",
                           std::to_string(CHAT_DIALOG_SLIDER_OPTIONS) + "/0/",
                           std::to_string(CHAT_DIALOG_SLIDER_OPTIONS) + "/1/"}));
  EXPECT_EQ(p.P->Get_Radio_State(), 0);
  // With empty hooks a requested dialog is reported and left out, and the panel goes on without a
  // window.
  Set_Chat_Panel_Dialog_Hooks(ChatPanelDialogHooks{});
  {
    ReportCapture reports;
    p.P->Set_Panel_State(2);
    p.P->Update(0.0f);
    EXPECT_EQ(p.P->Peek_Option_Window(), nullptr);
    EXPECT_TRUE(reports.Contains("Create_Dialog not set"));
  }
  Set_Chat_Panel_Dialog_Hooks(old);
}

TEST(ChatPanel, MenusEmotesAndWarningBlink) {
  Panel p;
  p.P->Load_Layout();
  EXPECT_EQ(p.P->Get_Menu_Items(ChatPanelInterface::MENU_EMOTES).size(), 7u);
  p.Link->Starbase = true;
  p.P->Update(0.0f);
  EXPECT_EQ(p.P->Get_Menu_Items(ChatPanelInterface::MENU_EMOTES).size(), 23u);
  p.Link->Starbase = false;
  // The emote menu follows the place on the next update, in both directions: 7 items in space, 23
  // in a starbase.
  p.P->Update(0.0f);
  EXPECT_EQ(p.P->Get_Menu_Items(ChatPanelInterface::MENU_EMOTES).size(), 7u);
  p.P->Choose_Menu_Item("Barrel Left");
  p.P->Handle_Command(ChatPanelInterface::COMMAND_MENU_CHOICE);
  EXPECT_EQ(p.Link->Commands, Strings{"/leftroll"});
  // Joining a group puts "Group" in the channel menu on the next update.
  p.Link->Bools["Channel_Group"] = true;
  p.Link->Grouped = true;
  p.P->Update(0.0f);
  EXPECT_EQ(p.P->Get_Menu_Items(ChatPanelInterface::MENU_CHANNELS).back(), "Group");

  p.P->Set_Connection_Warning(true);
  std::vector<bool> shown;
  for (int i = 0; i < 8; ++i) {
    // Steps of 0.25 seconds show a half-second rhythm: hidden at 0.25 and 0.5, shown at 0.75 and
    // 1.0, then hidden again at 1.25.
    p.P->Update(0.25f);
    shown.push_back(p.P->Is_Warning_Shown());
  }
  EXPECT_EQ(shown, (std::vector<bool>{false, false, true, true, false, false, true, true}));
  // Turning the warning off hides it at once, even in the shown phase and without another update.
  p.P->Set_Connection_Warning(false);
  EXPECT_FALSE(p.P->Is_Warning_Shown());
}

}  // namespace
