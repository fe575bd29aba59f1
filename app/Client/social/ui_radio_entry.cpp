/*
 * Runs the dialogs with which the player joins, leaves, creates and locks private chat channels. A
 * dialog handles one step, closes itself and then sends a chat request or asks the chat panel,
 * through Set_Radio_State, for the next step. The panel holds what the dialogs share: the
 * channel's name and the flag of a request still pending. Mode selects the texts and what the
 * buttons do. In the two typing dialogs Update takes a field's lost focus as the end of typing, so
 * a button that drops the focus also clears the waiting flags.
 */
#include "app/Client/social/ui_radio_entry.h"

#include <cstdio>
#include <memory>

#include "app/Client/interface/text_gadget.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Packets/pkclientchat.h"
#include "base/report/debug_report.h"

namespace {
// Goes with the chat lines that tell the player why a request was not sent.
constexpr int32_t NOTICE_TYPE = 13;
constexpr const char* TIP_SECTION = "UI_RADIO_MAIN";

// printf of one text into a 256-character buffer, as the dialogs' titles are made.
std::string Format_Channel(const char* format, const std::string& channel) {
  // The formats come from the tables below and have at most one %s; a format without it ignores
  // the channel. Longer results are cut to 255 characters.
  char buffer[256];
  std::snprintf(buffer, sizeof(buffer), format, channel.c_str());
  return buffer;
}

// Without a panel nothing counts as pending.
bool Request_Pending(ChatPanelInterface* panel) { return panel != nullptr && panel->Is_Request_Pending(); }
std::string Monitored(ChatPanelInterface* panel) { return panel != nullptr ? panel->Get_Channel_Name() : std::string(); }
}  // namespace

// ---- status and choices ----

RadioMainInterface::RadioMainInterface(ChatPanelInterface* panel, int32_t mode, const char* channel)
    : SocialDialogBase(panel), Mode(mode), Channel(channel != nullptr ? channel : "") {}

void RadioMainInterface::Load_Layout() {
  const bool loaded = Load_Mesh("cht01", "cht01.ini");
  if (loaded) {
    Add_Tip_Button(COMMAND_EXIT, "EXIT", TIP_SECTION, "EXIT");
    Add_Tip_Button(COMMAND_BUTTON01, "BUTTON01", TIP_SECTION, "BUTTON01");
    Add_Tip_Button(COMMAND_BUTTON02, "BUTTON02", TIP_SECTION, "BUTTON02");
    Add_Tip_Button(COMMAND_BUTTON03, "BUTTON03", TIP_SECTION, "BUTTON03");
    Add_Background(true, Vector3(0, 0, 0));
  }
  Show_Mode_Texts();
}

void RadioMainInterface::Set_Label(const char* text_name, const std::string& text, uint32_t button) {
  Show_Text(text_name, text);
  // 0 stands for a text without a button, which has no tip to set.
  if (button == 0) return;
  // A label of "" or " " takes the tip "EMPTY". Any other label is itself the key of its tip, so
  // rewording a label also changes which tip is asked for.
  const bool empty = text.empty() || text[0] == ' ';
  Set_Tip(button, TIP_SECTION, empty ? "EMPTY" : text.c_str());
}

void RadioMainInterface::Show_Mode_Texts() {
  struct Texts {
    const char* Title;
    const char* Message;
    const char* Labels[3];
  };
  static const Texts MODES[] = {
      {"Channel %s", "You are currently monitoring Channel %s.", {"Leave", "Members", "Change"}},
      {"Private Channels", "Which Channel do you wish to join?", {"Existing", "", "New"}},
      {"No Channels Available", "Sorry, there are no private channels available. Please try again later.", {"OK", "", " "}},
      {"Channel %s Created!", "You are the first person in channel %s. Do you wish to create a password?", {"No", "", "Yes"}},
  };
  static const Texts NO_CHANNEL = {
      "No Channel", "You are not monitoring a Channel. Click 'join' to join or create a Channel.", {"Cancel", "", "Join"}};
  // An unknown mode counts as 0. Mode 0 has two faces: with Channel "12" the title is "Channel
  // 12", and with an empty Channel the NO_CHANNEL texts are used.
  const int mode = Mode >= 0 && Mode <= 3 ? Mode : 0;
  const Texts& texts = mode == 0 && Channel.empty() ? NO_CHANNEL : MODES[mode];
  Show_Text(TITLE, Format_Channel(texts.Title, Channel));
  Show_Wrapped_Text(MESSAGE, Format_Channel(texts.Message, Channel));
  // Relies on the three button commands being consecutive and in the order of Labels.
  for (int i = 0; i < 3; ++i) Set_Label(LABELS[i], texts.Labels[i], COMMAND_BUTTON01 + uint32_t(i));
}

void RadioMainInterface::Activate() {
  ChatPanelBaseClass::Activate();
  Enable_Buttons(true);
  Unhighlight(COMMAND_EXIT);
}

void RadioMainInterface::Deactivate() {
  Enable_Buttons(false);
  InterfaceClass::Deactivate();
}

// The loop treats all buttons alike, so those the mode does not offer are turned off after it;
// done before, the loop would turn them on again.
void RadioMainInterface::Enable_Buttons(bool on) {
  for (uint32_t command = COMMAND_EXIT; command <= COMMAND_BUTTON03; ++command) Set_Button_Enabled(command, on);
  const bool no_members = Mode == 1 || Mode == 3 || Channel.empty();
  Set_Button_Hidden(COMMAND_BUTTON02, no_members);
  if (no_members) Set_Button_Enabled(COMMAND_BUTTON02, false);
  Set_Button_Hidden(COMMAND_BUTTON03, Mode == 2);
  if (Mode == 2) Set_Button_Enabled(COMMAND_BUTTON03, false);
}

bool RadioMainInterface::Handle_Command(uint32_t command) {
  if (command == COMMAND_EXIT) {
    Play(CLICK_SOUND);
    Close_Self();
    return true;
  }
  if (command >= COMMAND_BUTTON01 && command <= COMMAND_BUTTON03) {
    Play(CLICK_SOUND);
    Do_Button(command);
    return true;
  }
  return false;
}

// Does what the button's label says in the current mode. Several branches go on using Panel after
// Close_Self, so the object has to outlive that call.
void RadioMainInterface::Do_Button(uint32_t command) {
  auto ask = [this](int state) {
    if (Panel != nullptr) Panel->Set_Radio_State(state);
  };
  switch (Mode) {
    case 0:
      Close_Self();
      // Under the label "Cancel" the same path runs: Leave_Channel sends nothing when the panel
      // has no channel.
      if (command == COMMAND_BUTTON01) Leave_Channel();
      else if (command == COMMAND_BUTTON02) ask(10);
      else ask(2);
      break;
    case 1:
      Close_Self();
      if (command == COMMAND_BUTTON01) {
        ask(3);
      } else if (command == COMMAND_BUTTON03) {
        // Leaving comes before creating. Leave_Channel does not raise the pending flag, so it does
        // not block Create_Channel. If a request was already pending, both refuse and the player
        // gets two notices.
        Leave_Channel();
        Create_Channel();
      }
      break;
    case 2:
      // "OK" is the only answer in this mode.
      if (command != COMMAND_BUTTON01) break;
      Close_Self();
      ask(2);
      break;
    case 3:
      if (command == COMMAND_BUTTON01) {
        Close_Self();
        Clear_Password();
      } else if (command == COMMAND_BUTTON03) {
        Close_Self();
        ask(9);
      }
      break;
    default:
      break;
  }
}

// Raises the pending flag after sending. From then on this method, Leave_Channel and Join_Channel
// refuse until the flag is cleared, which no function here does.
void RadioMainInterface::Create_Channel() {
  if (Request_Pending(Panel)) {
    if (ChatSessionLink* link = Link())
      link->Add_Chat_Message(NOTICE_TYPE, "Another request is pending. Cannot create a new channel.");
    return;
  }
  Send_Request(CHAT_REQUEST_CREATE_CHANNEL);
  if (Panel != nullptr) Panel->Set_Request_Pending(true);
}

// The channel to leave is the panel's current one, not this dialog's Channel, which was fixed at
// construction. The pending flag is tested but not raised.
void RadioMainInterface::Leave_Channel() {
  if (Request_Pending(Panel)) {
    if (ChatSessionLink* link = Link()) link->Add_Chat_Message(NOTICE_TYPE, "Another request is pending. Cannot leave the channel.");
    return;
  }
  const std::string channel = Monitored(Panel);
  if (!channel.empty()) Send_Request(CHAT_REQUEST_EXIT_CHANNEL, {}, channel);
}

// Answers "No" to the password question of a new channel: the word "none" goes where the other
// requests carry the password.
void RadioMainInterface::Clear_Password() { Send_Request(CHAT_REQUEST_ACCESS, {}, Monitored(Panel), "none"); }

// ---- the channel number ----

ChannelEntryInterface::ChannelEntryInterface(ChatPanelInterface* panel, int32_t mode) : SocialDialogBase(panel), Mode(mode) {}

ChannelEntryInterface::~ChannelEntryInterface() {
  // A field that goes away with its window must not keep the focus.
  if (Field != nullptr) Field->Set_Focus(false);
}

void ChannelEntryInterface::Load_Layout() {
  const bool loaded = Load_Mesh("cht03", "cht03.ini");
  if (loaded) {
    Add_Tip_Button(COMMAND_EXIT, "EXIT", nullptr, nullptr);
    Add_Tip_Button(COMMAND_TEXT_FIELD, "TEXT_FIELD", nullptr, nullptr);
    Add_Tip_Button(COMMAND_BUTTON01, "BUTTON01", nullptr, nullptr);
    Add_Tip_Button(COMMAND_BUTTON03, "BUTTON03", nullptr, nullptr);
    // The field exists only if the mesh loaded, which is why the other methods test it for null.
    Field = new TextGadgetClass(this, MAX_DIGITS, "TEXTFIELD_Cht03", InterfaceMesh, EDIT_OPTIONS, nullptr);
    Field->Set_Text("");
    Add_Gadget(Field, COMMAND_FIELD);
    Add_Background(true, Vector3(0, 0, 0));
  }
  Show_Mode_Texts();
}

void ChannelEntryInterface::Show_Mode_Texts() {
  // Mode 1 is the next try after a number that does not exist; other modes ask the plain question.
  if (Mode == 1) {
    Show_Text(TITLE, "Channel Does not exist");
    Show_Wrapped_Text(MESSAGE, "The channel you have selected does not exist. Please enter another channel.");
  } else {
    Show_Text(TITLE, "Join Private Channel");
    Show_Wrapped_Text(MESSAGE, "Enter the channel number you wish to join.");
  }
}

void ChannelEntryInterface::Activate() {
  ChatPanelBaseClass::Activate();
  Unhighlight(COMMAND_EXIT);
  if (Field != nullptr) {
    Field->Set_Focus(true);
    Field->Set_Text("");
  }
  // Goes with the focus set above: Update reads Typing together with an unfocused field as the end
  // of typing and would close the dialog.
  Typing = true;
}

std::string ChannelEntryInterface::Get_Typed() const {
  if (Field == nullptr) return {};
  // Get_Text hands over an array that the caller has to delete; the unique_ptr does it.
  std::unique_ptr<char[]> text(Field->Get_Text());
  return text != nullptr ? std::string(text.get()) : std::string();
}

void ChannelEntryInterface::Unfocus() {
  if (Field != nullptr) Field->Set_Focus(false);
}

void ChannelEntryInterface::Update() {
  if (!Is_Active()) return;
  if (Field != nullptr) Field->Update_Display();
  // The end of typing, with or without Escape, shows up here as a lost focus. Typing goes off so
  // that it is handled once.
  if (Typing && Field != nullptr && !Field->Has_Focus()) {
    Typing = false;
    // Read before Clear_Escaped resets it.
    const bool escaped = Field->Is_Escaped();
    Field->Clear_Escaped();
    Close_Self();
    // After Escape the dialog just closes. Otherwise the text is read after Close_Self, so the
    // field has to survive that call.
    if (!escaped) Join_Channel(Get_Typed());
  }
}

bool ChannelEntryInterface::Handle_Command(uint32_t command) {
  switch (command) {
    case COMMAND_EXIT:
      Play(CLICK_SOUND);
      Unfocus();
      // Goes off together with the focus. Otherwise an Update that still finds the window active
      // would take the lost focus for the end of typing and join after all.
      Typing = false;
      Close_Self();
      return true;
    case COMMAND_TEXT_FIELD:
      Play(TOGGLE_SOUND);
      if (Field != nullptr) {
        Field->Set_Focus(true);
        Field->Set_Text("");
      }
      Typing = true;
      return true;
    case COMMAND_BUTTON01:
      Play(CLICK_SOUND);
      Unfocus();
      Typing = false;
      Close_Self();
      // A step back: state 2 is also what the status dialog asks for under "Change" and "Join".
      if (Panel != nullptr) Panel->Set_Radio_State(2);
      return true;
    case COMMAND_BUTTON03:
      Play(CLICK_SOUND);
      Unfocus();
      Typing = false;
      Close_Self();
      Join_Channel(Get_Typed());
      return true;
    default:
      return false;
  }
}

// Leaves the monitored channel and asks to enter another. False means that nothing was sent;
// Update and Handle_Command have closed the dialog by then, so the player has to open it again for
// another try.
bool ChannelEntryInterface::Join_Channel(const std::string& number) {
  if (Request_Pending(Panel)) {
    if (ChatSessionLink* link = Link()) link->Add_Chat_Message(NOTICE_TYPE, "Another request is pending. Cannot join a new channel. ");
    return false;
  }
  // The number is checked as text and sent as typed: "12" and "07" pass, while "" and "1a" do not.
  bool digits = !number.empty() && number.size() <= size_t(MAX_DIGITS);
  for (char c : number) digits = digits && c >= '0' && c <= '9';
  if (!digits) {
    Fail_If_Reported("a channel number has 1 to 4 digits", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  // The old name has to be read before the panel's name is overwritten below.
  const std::string old = Monitored(Panel);
  if (!old.empty()) Send_Request(CHAT_REQUEST_EXIT_CHANNEL, {}, old);
  // The first try goes out with an empty password. Send_Password repeats the request with the one
  // the player types.
  Send_Request(CHAT_REQUEST_ENTER_CHANNEL, {}, number, "");
  if (Panel != nullptr) {
    // Set before the server has answered: the password dialog reads the channel from here, and
    // clears the name if the player gives up.
    Panel->Set_Channel_Name(number.c_str());
    Panel->Set_Request_Pending(true);
  }
  return true;
}

// ---- passwords ----

ChannelPasswordInterface::ChannelPasswordInterface(ChatPanelInterface* panel, int32_t mode) : SocialDialogBase(panel), Mode(mode) {}

ChannelPasswordInterface::~ChannelPasswordInterface() { Unfocus_All(); }

void ChannelPasswordInterface::Load_Layout() {
  const bool loaded = Load_Mesh("cht04", "cht04.ini");
  if (loaded) {
    Add_Tip_Button(COMMAND_EXIT, "EXIT", nullptr, nullptr);
    Add_Tip_Button(COMMAND_TEXT_FIELD00, "TEXT_FIELD00", nullptr, nullptr);
    Add_Tip_Button(COMMAND_TEXT_FIELD01, "TEXT_FIELD01", nullptr, nullptr);
    Add_Tip_Button(COMMAND_BUTTON02, "BUTTON02", nullptr, nullptr);
    Add_Tip_Button(COMMAND_BUTTON03, "BUTTON03", nullptr, nullptr);
    PasswordGadget = new TextGadgetClass(this, MAX_CHARACTERS, "TEXTFIELD00_Cht04", InterfaceMesh, EDIT_OPTIONS, nullptr);
    PasswordGadget->Set_Password(true);
    PasswordGadget->Set_Text("");
    Add_Gadget(PasswordGadget, COMMAND_FIELD0);
    // Only mode 2 has a second field. In the other modes ConfirmGadget stays null and the button
    // over its place is hidden and turned off.
    if (Mode == 2) {
      ConfirmGadget = new TextGadgetClass(this, MAX_CHARACTERS, "TEXTFIELD01_Cht04", InterfaceMesh, EDIT_OPTIONS, nullptr);
      ConfirmGadget->Set_Password(true);
      ConfirmGadget->Set_Text("");
      Add_Gadget(ConfirmGadget, COMMAND_FIELD1);
    } else {
      Set_Button_Hidden(COMMAND_TEXT_FIELD01, true);
      Set_Button_Enabled(COMMAND_TEXT_FIELD01, false);
    }
    Add_Background(true, Vector3(0, 0, 0));
  }
  Show_Mode_Texts();
}

void ChannelPasswordInterface::Show_Mode_Texts() {
  struct Texts {
    const char* Title;
    const char* Message;
    const char* First;
    const char* Second;
  };
  static const Texts MODES[] = {
      {"Enter Password", "This Channel Requires a password.", "Password", " "},
      {"Password Incorrect", "The password you entered is not correct. Please try reentering the password again.", "Password", " "},
      {"Create Password", " ", "Enter Password", "Verify Password"},
  };
  // A mode outside 0 to 2 takes the texts of mode 0.
  const Texts& texts = MODES[Mode >= 0 && Mode <= 2 ? Mode : 0];
  Show_Text(TITLE, texts.Title);
  Show_Wrapped_Text(MESSAGE, texts.Message);
  Show_Text("PASSWORD_Cht04", texts.First);
  Show_Text("VARIFY_Cht04", texts.Second);
}

void ChannelPasswordInterface::Activate() {
  ChatPanelBaseClass::Activate();
  Unhighlight(COMMAND_EXIT);
  if (PasswordGadget != nullptr) {
    PasswordGadget->Set_Focus(true);
    PasswordGadget->Set_Text("");
  }
  // Waiting means that the last field is being typed in and that losing its focus submits.
  // FirstTyping means that mode 2 is still in its first field. At most one of the two is on.
  Waiting = Mode != 2;
  FirstTyping = Mode == 2;
}

std::string ChannelPasswordInterface::Text_Of(TextGadgetClass* field) {
  if (field == nullptr) return {};
  std::unique_ptr<char[]> text(field->Get_Text());
  return text != nullptr ? std::string(text.get()) : std::string();
}

void ChannelPasswordInterface::Unfocus_All() {
  if (PasswordGadget != nullptr) PasswordGadget->Set_Focus(false);
  if (ConfirmGadget != nullptr) ConfirmGadget->Set_Focus(false);
}

// Join_Channel names the channel on the panel before entry is granted, so giving up has to take
// the name back. In mode 2 the name stays, as that dialog only sets a password for the panel's
// channel.
void ChannelPasswordInterface::Forget_Unconfirmed_Channel() {
  if (Mode != 2 && Panel != nullptr) Panel->Set_Channel_Name("");
}

void ChannelPasswordInterface::Update() {
  if (!Is_Active()) return;
  if (PasswordGadget != nullptr) PasswordGadget->Update_Display();
  if (ConfirmGadget != nullptr) ConfirmGadget->Update_Display();
  if (Mode == 2 && FirstTyping && PasswordGadget != nullptr && ConfirmGadget != nullptr && !PasswordGadget->Has_Focus()) {
    // Enter in the first field goes on to the second.
    FirstTyping = false;
    ConfirmGadget->Set_Focus(true);
    ConfirmGadget->Set_Text("");
    // The checks below still run in this call. They do not submit yet, because the second field
    // has just been given the focus.
    Waiting = true;
  }
  if (!Waiting) return;
  if (Mode == 2) {
    if (ConfirmGadget != nullptr && !ConfirmGadget->Has_Focus()) {
      Waiting = false;
      Unfocus_All();
      // Finishing the last field counts as a press of BUTTON03.
      Submit(COMMAND_BUTTON03);
    }
  } else if (PasswordGadget != nullptr && !PasswordGadget->Has_Focus()) {
    Waiting = false;
    PasswordGadget->Set_Focus(false);
    Submit(COMMAND_BUTTON03);
  }
}

bool ChannelPasswordInterface::Handle_Command(uint32_t command) {
  switch (command) {
    case COMMAND_EXIT:
      Play(CLICK_SOUND);
      Unfocus_All();
      // The flags go off with the focus, so that leaving the dialog is not taken for finished
      // typing.
      Waiting = FirstTyping = false;
      Close_Self();
      Forget_Unconfirmed_Channel();
      return true;
    case COMMAND_TEXT_FIELD00:
      Play(TOGGLE_SOUND);
      if (PasswordGadget != nullptr) {
        PasswordGadget->Set_Focus(true);
        PasswordGadget->Set_Text("");
      }
      if (ConfirmGadget != nullptr) ConfirmGadget->Set_Focus(false);
      // Mode 2 starts again at its first field. With Waiting off, the focus taken from the second
      // field does not submit.
      Waiting = Mode != 2;
      FirstTyping = Mode == 2;
      return true;
    case COMMAND_TEXT_FIELD01:
      Play(TOGGLE_SOUND);
      if (PasswordGadget != nullptr) PasswordGadget->Set_Focus(false);
      if (ConfirmGadget != nullptr) {
        ConfirmGadget->Set_Focus(true);
        ConfirmGadget->Set_Text("");
      }
      // Left on, it would make Update see the first field without focus and empty the second one
      // again.
      FirstTyping = false;
      Waiting = true;
      return true;
    case COMMAND_BUTTON02:
    case COMMAND_BUTTON03:
      Play(CLICK_SOUND);
      Unfocus_All();
      // Cleared before Submit, because in mode 2 the window can stay open and Update would then
      // submit a second time.
      Waiting = FirstTyping = false;
      Submit(command);
      return true;
    default:
      return false;
  }
}

// Modes 0 and 1 close before acting, while mode 2 closes for BUTTON03 only after Create_Password
// has sent its request.
void ChannelPasswordInterface::Submit(uint32_t button) {
  if (Mode != 2) {
    Close_Self();
    if (button == COMMAND_BUTTON02) {
      // The name is dropped before the panel goes back to state 3, the one the status dialog asks
      // for under "Existing".
      Forget_Unconfirmed_Channel();
      if (Panel != nullptr) Panel->Set_Radio_State(3);
    } else {
      Send_Password();
    }
    return;
  }
  if (button == COMMAND_BUTTON02) {
    Close_Self();
    if (Panel != nullptr) Panel->Set_Radio_State(8);
    return;
  }
  // A refused pair leaves the window open with both fields empty and unfocused, so the player has
  // to press a field to type again.
  if (Create_Password()) Close_Self();
}

// Repeats Join_Channel's enter request, now with a password. The channel is read from the panel,
// so the name must not have been forgotten before. The field is read after Close_Self and has to
// survive it.
void ChannelPasswordInterface::Send_Password() {
  Send_Request(CHAT_REQUEST_ENTER_CHANNEL, {}, Monitored(Panel), Text_Of(PasswordGadget));
}

// True means that the request was sent, not that the server accepted it.
bool ChannelPasswordInterface::Create_Password() {
  if (PasswordGadget == nullptr || ConfirmGadget == nullptr) {
    Fail_If_Reported("!PasswordGadget || !ConfirmGadget", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  const std::string first = Text_Of(PasswordGadget), second = Text_Of(ConfirmGadget);
  // "abc" with "abc" is sent. "abc" with "abd", or with an empty second field, is reported as a
  // mismatch; an empty first field is reported as invalid whatever the second holds.
  if (first.empty() || first != second) {
    if (!first.empty()) {
      Show_Text(TITLE, "Passwords do not match");
      Show_Wrapped_Text(MESSAGE, "The passwords did not match. Please try re-entering them again.");
    } else {
      Show_Text(TITLE, "Invalid Passwords entered");
      Show_Wrapped_Text(MESSAGE, "You have entered invalid passwords. Please try re-entering them again.");
    }
    // Both fields are emptied, since the player cannot see which of the hidden texts was mistyped.
    PasswordGadget->Set_Text("");
    ConfirmGadget->Set_Text("");
    Play("cost.wav");
    return false;
  }
  Send_Request(CHAT_REQUEST_PASSWORD, {}, Monitored(Panel), first);
  return true;
}
