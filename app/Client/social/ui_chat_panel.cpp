#include "app/Client/social/ui_chat_panel.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "app/Client/interface/gd_slider.h"
#include "app/Client/social/chatgadg.h"
#include "app/Client/social/chatint.h"
#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"

namespace {

ChatPanelDialogHooks& Dialog_Hooks() {
  static ChatPanelDialogHooks hooks;
  return hooks;
}

struct Emote {
  const char* Item;
  const char* Command;
};
constexpr Emote SPACE_EMOTES[] = {
    {"Loop", "/loop"},          {"Dive", "/dive"},           {"Barrel Left", "/leftroll"}, {"Barrel Right", "/rightroll"},
    {"Spin Left", "/leftspin"}, {"Spin Right", "/rightspin"}, {"Wing Wave", "/wave"},
};
constexpr Emote STARBASE_EMOTES[] = {
    {"Agree", "/agree"},     {"Bored", "/bored"},       {"Bow", "/bow"},       {"Celebrate", "/celebrate"},
    {"Chuckle", "/chuckle"}, {"Clap", "/clap"},         {"Crash", "/crash"},   {"Crazy", "/crazy"},
    {"Give", "/give"},       {"No", "/no"},             {"No Way!", "/noway"}, {"Point", "/point"},
    {"Rude", "/rude"},       {"Shocked", "/shocked"},   {"Shoot", "/shoot"},   {"Shrug", "/shrug"},
    {"Sick", "/sick"},       {"Sleep", "/sleep"},       {"Smash", "/smash"},   {"Take", "/take"},
    {"Threaten", "/threaten"}, {"Thumbs", "/thumbs"},   {"Wave", "/handwave"},
};

}  // namespace

ChatPanelDialogHooks Set_Chat_Panel_Dialog_Hooks(const ChatPanelDialogHooks& hooks) {
  const ChatPanelDialogHooks old = Dialog_Hooks();
  Dialog_Hooks() = hooks;
  return old;
}
const ChatPanelDialogHooks& Get_Chat_Panel_Dialog_Hooks() { return Dialog_Hooks(); }

namespace {
constexpr std::array DIALOG_SLOTS = {
    TESS_HOOK_MEMBER(ChatPanelDialogHooks, Get_Chat_Panel_Dialog_Hooks(), Create_Dialog, Optional),
};
static_assert(Every_Member_Listed<ChatPanelDialogHooks>(DIALOG_SLOTS));
}  // namespace

HookSlotTable Chat_Panel_Hook_Slots() { return DIALOG_SLOTS; }

ChatPanelInterface::ChatPanelInterface(void* owner, ChatSessionLink* link) : ChatPanelBaseClass(owner), Link(link) {}

ChatPanelInterface::~ChatPanelInterface() {
  Close_Menu_Window();
  Close_Option_Window();
  if (ChatDisplay != nullptr) ChatDisplay->Set_Entry(nullptr);
  delete Entry;
  if (ChatDisplay != nullptr) ChatDisplay->Release_Ref();
  delete Link;
}

void ChatPanelInterface::Load_Layout() {
  // The chat display is made even without the panel's model, so that no chat line is lost.
  if (ChatDisplay == nullptr) {
    ChatDisplay = new ChatInterface(reinterpret_cast<SpaceClientClass*>(Get_Key_Context()));
    ChatDisplay->Set_Sort_Parent(this);
    Entry = new ChatGadgetClass(ChatDisplay, this, ChatDisplay);
    ChatDisplay->Set_Entry(Entry);
  }
  Load_Mesh("tsi05b", "fa_tsi05b.ini");
  Add_Button(COMMAND_EXPAND, "RESIZE_MAX00", nullptr);
  Add_Button(COMMAND_COLLAPSE, "RESIZE_MIN00", nullptr);
  Add_Button(COMMAND_DESTINATION, "DEST_BOX", "dest_TSI05B");
  Add_Button(COMMAND_MESSAGE, "B05", "message_TSI05B");
  Add_Button(COMMAND_AVATAR, "AVATAR_THEM", nullptr);
  Add_Button(COMMAND_AVATAR_FRAME, "FRAME_DETAIL_MI", nullptr);
  Show_Message_Button(false, nullptr);
  if (GadgetSlider* slider = Add_Slider(COMMAND_SLIDER)) {
    // A model without the slider's track leaves the slider out of it.
    if (InterfaceMesh != nullptr && InterfaceMesh->Get_Bone_Index("slider_00_min") != 0 &&
        InterfaceMesh->Get_Bone_Index("slider_00_max") != 0)
      slider->Setup(InterfaceMesh, false, 0);
  }
  DefaultChannelType = Link->Get_Int_Option("Chat_Default_Channel", -1);
  DefaultChannelLabel = Link->Get_String_Option("Channel_Label");
  for (int menu = 0; menu < NUM_COMBO; ++menu) Refresh_Channels(menu);
  OpenMenu = -1;
  LastStarbase = Link->In_Starbase_View();
}

ChatInterface* ChatPanelInterface::Get_Chat_Display() {
  if (ChatDisplay != nullptr) ChatDisplay->Add_Ref();
  return ChatDisplay;
}

void ChatPanelInterface::Activate() {
  ChatPanelBaseClass::Activate();
}

void ChatPanelInterface::Deactivate() {
  OpenMenu = -1;
  InterfaceClass::Deactivate();
}

ChatPanelBaseClass* ChatPanelInterface::Open_Dialog(int32_t kind, int32_t mode, const char* text) {
  if (Dialog_Hooks().Create_Dialog == nullptr) {
    Fail_If_Reported("chat panel dialog not available (Create_Dialog not set)", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  return Dialog_Hooks().Create_Dialog(this, kind, mode, text);
}

void ChatPanelInterface::Place_Menu_Window(ChatPanelBaseClass* window) {
  Close_Menu_Window();
  MenuWindow = window;
  if (MenuWindow != nullptr && Get_View() != nullptr) MenuWindow->Set_View(Get_View(), true);
}

void ChatPanelInterface::Close_Menu_Window() {
  if (MenuWindow == nullptr) return;
  MenuWindow->Set_View(nullptr, false);
  MenuWindow->Release_Ref();
  MenuWindow = nullptr;
}

void ChatPanelInterface::Close_Option_Window() {
  if (OptionWindow == nullptr) return;
  OptionWindow->Set_View(nullptr, false);
  OptionWindow->Release_Ref();
  OptionWindow = nullptr;
}

void ChatPanelInterface::Open_Pending_Windows() {
  Release_If_Closed(MenuWindow);
  if (PendingRadioState != 0 && MenuWindow == nullptr) {
    struct Radio {
      int32_t Kind, Mode;
      bool Name;
    };
    static const Radio radios[] = {
        {CHAT_DIALOG_PRIVATE_CHANNEL, 0, true},  {CHAT_DIALOG_PRIVATE_CHANNEL, 1, false},
        {CHAT_DIALOG_CHANNEL_ENTRY, 0, false},   {CHAT_DIALOG_CHANNEL_ENTRY, 1, false},
        {CHAT_DIALOG_PRIVATE_CHANNEL, 2, false}, {CHAT_DIALOG_CHANNEL_PASSWORD, 0, false},
        {CHAT_DIALOG_CHANNEL_PASSWORD, 1, false}, {CHAT_DIALOG_PRIVATE_CHANNEL, 3, true},
        {CHAT_DIALOG_CHANNEL_PASSWORD, 2, false}, {CHAT_DIALOG_CHANNEL_MEMBERS, 0, false},
    };
    const int n = PendingRadioState;
    PendingRadioState = 0;
    if (n >= 1 && n <= 10) {
      const Radio& r = radios[n - 1];
      Place_Menu_Window(Open_Dialog(r.Kind, r.Mode, r.Name ? PrivateChannel.c_str() : nullptr));
    }
  }
  Release_If_Closed(OptionWindow);
  if (PendingPanelState != 0 && OptionWindow == nullptr) {
    const int n = PendingPanelState;
    PendingPanelState = 0;
    ChatPanelBaseClass* window = nullptr;
    switch (n) {
      case 1:
        window = Open_Dialog(CHAT_DIALOG_MAIN_OPTIONS, 0, nullptr);
        MainOptionsOpened = true;
        break;
      case 2: window = Open_Dialog(CHAT_DIALOG_QUIT, 1, nullptr); break;
      case 3: window = Open_Dialog(CHAT_DIALOG_CHECK_OPTIONS, 0 * 2 + 0, nullptr); break;
      case 4: window = Open_Dialog(CHAT_DIALOG_CHECK_OPTIONS, 1 * 2 + 0, nullptr); break;
      case 5: window = Open_Dialog(CHAT_DIALOG_SLIDER_OPTIONS, 0 * 2 + (MainOptionsOpened ? 0 : 1), nullptr); break;
      case 6: window = Open_Dialog(CHAT_DIALOG_SLIDER_OPTIONS, 1 * 2 + 0, nullptr); break;
      case 7: window = Open_Dialog(CHAT_DIALOG_SLIDER_OPTIONS, 2 * 2 + 0, nullptr); break;
      case 8: window = Open_Dialog(CHAT_DIALOG_CONTROL_KEYS, 0, nullptr); break;
      case 9: window = Open_Dialog(CHAT_DIALOG_ACCOUNT, 0, nullptr); break;
      case 10: window = Open_Dialog(CHAT_DIALOG_ACCOUNT, 1, nullptr); break;
      case 11: window = Open_Dialog(CHAT_DIALOG_BROWSER, 5, "Credits"); break;
      default: break;
    }
    OptionWindow = window;
    if (OptionWindow != nullptr && Get_View() != nullptr) OptionWindow->Set_View(Get_View(), true);
  }
}

void ChatPanelInterface::Think() {
  ChatPanelBaseClass::Think();
  Update(float(QF3D::Get_Frame_Time()) / 1000.0f);
}

void ChatPanelInterface::Update(float seconds) {
  Open_Pending_Windows();
  Poll_Reply_Menu(false);
  if (FirstUpdate) {
    FirstUpdate = false;
    Join_Public_Channels();
  }
  if (ConnectionWarning) {
    WarningTime += seconds;
    if (WarningTime > WARNING_BLINK_SECONDS) {
      WarningTime -= WARNING_BLINK_SECONDS;
      WarningShown = !WarningShown;
    }
  }
  const bool grouped = Link->Is_Grouped();
  const bool guild = Link->Is_In_Guild();
  if (grouped != LastGrouped || guild != LastGuild) {
    LastGrouped = grouped;
    LastGuild = guild;
    Refresh_Channels(MENU_CHANNELS);
  }
  const bool starbase = Link->In_Starbase_View();
  if (starbase != LastStarbase) {
    LastStarbase = starbase;
    Refresh_Channels(MENU_EMOTES);
  }
}

void ChatPanelInterface::Open_Menu(int menu) {
  if (menu < 0 || menu >= NUM_COMBO) {
    Fail_If_Reported("(index < 0) || (index >= NUM_COMBO)", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Link->Play_Sound("SR_scifielectronic42.wav");
  OpenMenu = menu;
}

bool ChatPanelInterface::Handle_Command(uint32_t command) {
  switch (command) {
    case COMMAND_EXPAND: Set_Expanded(true); break;
    case COMMAND_COLLAPSE: Set_Expanded(false); break;
    case COMMAND_DESTINATION:
      Link->Play_Sound("TextClick03.wav");
      Build_Destination_List();
      Cycle_Destination(false);
      break;
    case COMMAND_MESSAGE: Show_Message_Button(false, nullptr); break;
    case COMMAND_AVATAR:
    case COMMAND_AVATAR_FRAME: break;
    case COMMAND_MENU_CHOICE:
      Link->Play_Sound("TextClick03.wav");
      Handle_Menu_Choice(ChosenItem);
      OpenMenu = -1;
      break;
    case COMMAND_HELP: Place_Menu_Window(Open_Dialog(CHAT_DIALOG_BROWSER, 6, "Online Manual")); break;
    case COMMAND_SLIDER:
      if (ChatDisplay != nullptr) ChatDisplay->Scroll_From_Slider();
      break;
    default:
      if (command >= COMMAND_MENU_FIRST && command < COMMAND_MENU_FIRST + static_cast<uint32_t>(NUM_COMBO))
        Open_Menu(static_cast<int>(command - COMMAND_MENU_FIRST));
      break;
  }
  return false;
}

void ChatPanelInterface::Do_Emote(const std::string& item) {
  if (Link->In_Starbase_View()) {
    for (const Emote& e : STARBASE_EMOTES) {
      if (item == e.Item) {
        Link->Handle_Command(e.Command);
        return;
      }
    }
    return;
  }
  if (!Link->Can_Emote_In_Space()) return;
  for (const Emote& e : SPACE_EMOTES) {
    if (item == e.Item) {
      Link->Handle_Command(e.Command);
      return;
    }
  }
}

void ChatPanelInterface::Handle_Menu_Choice(const std::string& item) {
  struct Choice {
    const char* Item;
    int32_t Kind, Mode;
  };
  static const Choice choices[] = {
      {"Set Channels", CHAT_DIALOG_CHANNEL_OPTIONS, 1},
      {"Set Messages", CHAT_DIALOG_CHECK_OPTIONS, 0 * 2 + 1},
      {"Ignore List", CHAT_DIALOG_IGNORE_LIST, 0},
      {"Find / Leave", CHAT_DIALOG_GROUP_OPTIONS, 0},
      {"Friends List", CHAT_DIALOG_FRIENDS, 0},
      {"Guild Info", CHAT_DIALOG_GUILD, 0},
      {"Camera", CHAT_DIALOG_CHECK_OPTIONS, 1 * 2 + 1},
      {"Control", CHAT_DIALOG_CONTROL_KEYS, 1},
      {"Interface", CHAT_DIALOG_SLIDER_OPTIONS, 2 * 2 + 1},
      {"Graphics", CHAT_DIALOG_SLIDER_OPTIONS, 0 * 2 + 1},
      {"Sound", CHAT_DIALOG_SLIDER_OPTIONS, 1 * 2 + 1},
      {"Self Help", CHAT_DIALOG_BROWSER, 0},
      {"Commands", CHAT_DIALOG_SLASH_COMMANDS, 0},
      {"Petition", CHAT_DIALOG_PETITION, 0},
  };
  if (item == "Reply List") {
    Open_Reply_Menu(1);
    return;
  }
  if (item == "Private Channel") {
    Place_Menu_Window(Open_Dialog(CHAT_DIALOG_PRIVATE_CHANNEL, 0, PrivateChannel.c_str()));
    return;
  }
  for (const Choice& c : choices) {
    if (item != c.Item) continue;
    if (item == "Control" || item == "Interface" || item == "Graphics" || item == "Sound") MainOptionsOpened = false;
    Place_Menu_Window(Open_Dialog(c.Kind, c.Mode, item == "Self Help" ? "Knowledgebase" : nullptr));
    return;
  }
  // A channel of the table, or the private channel.
  for (int row = 0; row < CHAT_CHANNEL_ROWS; ++row) {
    const ChatChannelRow& r = Get_Chat_Channel_Row(row);
    if (item != r.Name) continue;
    DefaultChannelLabel = item;
    Link->Set_String_Option("Channel_Label", DefaultChannelLabel.c_str());
    DefaultChannelType = std::atoi(r.Code);
    Link->Set_Int_Option("Chat_Default_Channel", DefaultChannelType);
    Link->Add_Chat_Message(13, ("Setting chat channel to " + item + ".").c_str());
    return;
  }
  if (!PrivateChannel.empty() && item == "Private " + PrivateChannel) {
    DefaultChannelLabel = item;
    DefaultChannelType = 4;
    Link->Set_Int_Option("Chat_Default_Channel", 4);
    Link->Add_Chat_Message(13, ("Setting chat channel to " + item + ".").c_str());
    return;
  }
  Do_Emote(item);
}

void ChatPanelInterface::Show_Message_Button(bool show, const char* text) {
  MessageButtonShowing = show;
  if (text != nullptr) MessageText = text;
}

void ChatPanelInterface::Set_Connection_Warning(bool on) {
  WarningTime = 0.0f;
  ConnectionWarning = on;
  WarningShown = false;
}

void ChatPanelInterface::Show_Speaker_Avatar(int32_t id, bool force) {
  if (Link->In_Starbase_View()) return;
  if (id == 0) {
    SpeakerID = PinnedSpeakerID = 0;
    return;
  }
  if (force) {
    SpeakerID = id;
    PinnedSpeakerID = id;
    return;
  }
  SpeakerID = id;
}
