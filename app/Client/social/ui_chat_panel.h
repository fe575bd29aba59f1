#pragma once
// The chat panel: the in-space window through which the player chats. It owns the chat display, tells
// where a typed line goes (the destination: broadcast, local, guild, group, the private channel, a
// public channel, one of the last three correspondents, or a reply to the last private sender), keeps
// the default channel in the options, joins the public channels once, follows the chat service's
// channel events and errors, holds the five menus (channels, group, options, help, emotes) and opens the
// windows chosen from them, shows the message button and blinks the connection warning.
//
// The panel reaches the session through a ChatSessionLink (the space client in the program, a fake in
// tests). The dialogs opened from the menus belong to other windows; they are made through
// ChatPanelDialogHooks, filled by the client's install (while it is unset, as in tests, a dialog
// request is reported and opens nothing).

#include <cstdint>
#include <string>
#include <vector>

#include "Qflib/hook_census.h"
#include "app/Client/social/ui_chat_panel_base.h"
#include "engine/math/vector3.h"

class AvatarClass;
class AvatarPIPClass;
class ChatEditStreamClass;
class ChatGadgetClass;
class ChatDisplayClass;
class ChatInterface;
class ChatPanelInterface;
class ClientObjectClass;
class ComboBoxClass;
class HudClientInterface;
class OptionPopupInterface;
class PacketClass;
class RenderObjClass;
class SubObjectButtonClass;
class TextEntryPopup;
class ViewClass;

// What the panel asks of the game session.
class ChatSessionLink {
 public:
  virtual ~ChatSessionLink() = default;
  // The object the player's control keys are filed under (the session's client); the link itself when
  // it stands alone.
  virtual void* Get_Key_Context() { return this; }
  virtual bool Is_In_Guild() = 0;
  virtual bool Is_Grouped() = 0;
  virtual bool In_Starbase_View() = 0;
  // A chat line of the session's message type (11 refusals, 13 notices, 10 echoes).
  virtual void Add_Chat_Message(int32_t type, const char* text) = 0;
  virtual void Play_Sound(const char* name) = 0;
  virtual bool Send_Packet(PacketClass* packet) = 0;
  // The player id the session received in its Start message, and the player's game id.
  virtual int32_t Get_Request_Player_ID() = 0;
  virtual int32_t Get_Player_ID() = 0;
  // The session's own command handling (slash commands); true when handled.
  virtual bool Handle_Command(const char* text) = 0;
  virtual void Talk_To_Target(bool tell) = 0;
  // The camera manager exists and is not landing (space emotes are allowed).
  virtual bool Can_Emote_In_Space() = 0;
  // Options of "options.ini" (the fallback when the option does not exist).
  virtual bool Get_Bool_Option(const char* name, bool fallback) = 0;
  virtual int32_t Get_Int_Option(const char* name, int32_t fallback) = 0;
  virtual std::string Get_String_Option(const char* name) = 0;
  virtual void Set_Int_Option(const char* name, int32_t value) = 0;
  virtual void Set_String_Option(const char* name, const char* value) = 0;
  // ---- what the chat entry asks ----
  // The player's own figure's speech track of the text; false without the figure.
  virtual bool Build_Speech(const char* text, ChatEditStreamClass& out) = 0;
  // The character id that names the player's section of "chat.ini".
  virtual int64_t Get_Character_ID() = 0;
  // The player's ship's position; false without it.
  virtual bool Get_Player_Position(Vector3& out) = 0;
  // The main view's target: its replicated "Name" (empty when none) and position; false without one.
  virtual bool Get_Target(std::string& name, Vector3& position) = 0;
  // The target's replicated "Owner" when the target is a player's ship; false otherwise.
  virtual bool Get_Target_Owner(std::string& owner) = 0;
  // ---- what the speaker picture asks ----
  // Whether a client object of that game id exists; its plain name.
  virtual bool Object_Exists(int32_t id) = 0;
  virtual std::string Get_Object_Name(int32_t id) = 0;
  // Whether that id is the main view's current target.
  virtual bool Is_Main_Target(int32_t id) = 0;
  // The main view's target when it is a player's ship: its plain name; false otherwise.
  virtual bool Get_Player_Target_Name(std::string& name) = 0;
  // The character model of that id, or null.
  virtual AvatarClass* Find_Avatar(int32_t id) = 0;
  // What the speaker picture draws through (null: the panel shows no picture, names only).
  virtual HudClientInterface* Get_Hud_Client() = 0;
  // ---- what the chat service's windows ask ----
  // The player's guild rank (0 none, 5 leader) and the names of the group record's members (empty when
  // the player has no group record).
  virtual int32_t Get_Guild_Rank() { return 0; }
  virtual std::vector<std::string> Get_Group_Member_Names() { return {}; }
  // A BOOL option of "options.ini" (nothing when it does not exist) and saving the file.
  virtual void Set_Bool_Option(const char* /*name*/, bool /*value*/) {}
  virtual void Save_Options() {}
};

// What the chat reads of the world's client objects, whose area this folder does not reach: the
// program's start-up fills it (app/Client/client_hooks.cpp).
struct ChatObjectFacts {
  bool Player = false;   // a player's ship
  std::string Name;      // the replicated "Name" (empty when none)
  std::string Owner;     // the replicated "Owner" (empty when none)
  std::string Plain_Name;  // the name shown for the object ("Unknown" when it has none)
  Vector3 Position{0, 0, 0};
};
struct ChatWorldHooks {
  // False for no object.
  bool (*Describe_Object)(ClientObjectClass* object, ChatObjectFacts& out) = nullptr;
  // The slot windows' one-line text popup for the chat service's windows (social_dialog.h).
  TextEntryPopup* (*Create_Text_Entry)(ViewClass* view, int32_t mode, int32_t max_length, bool name_format) = nullptr;
};
ChatWorldHooks Set_Chat_World_Hooks(const ChatWorldHooks& hooks);
const ChatWorldHooks& Get_Chat_World_Hooks();
HookSlotTable Chat_World_Hook_Slots();

// The windows the panel opens from its menus and pending states. A window is named by its kind and a
// mode; the maker returns the window laid out (or null), the panel places it in its slot.
enum ChatPanelDialog : int32_t {
  CHAT_DIALOG_CHANNEL_OPTIONS,       // mode: standalone
  CHAT_DIALOG_CHECK_OPTIONS,         // mode: variant * 2 + standalone (0 chat, 1 camera)
  CHAT_DIALOG_SLIDER_OPTIONS,        // mode: variant * 2 + standalone (0 graphics, 1 sound, 2 interface)
  CHAT_DIALOG_CONTROL_KEYS,          // mode: the flag
  CHAT_DIALOG_IGNORE_LIST,
  CHAT_DIALOG_PRIVATE_CHANNEL,       // mode: the radio window's mode
  CHAT_DIALOG_CHANNEL_ENTRY,         // mode
  CHAT_DIALOG_CHANNEL_PASSWORD,      // mode
  CHAT_DIALOG_CHANNEL_MEMBERS,
  CHAT_DIALOG_GROUP_OPTIONS,
  CHAT_DIALOG_FRIENDS,
  CHAT_DIALOG_GUILD,
  CHAT_DIALOG_BROWSER,               // mode: the page
  CHAT_DIALOG_SLASH_COMMANDS,
  CHAT_DIALOG_PETITION,
  CHAT_DIALOG_MAIN_OPTIONS,
  CHAT_DIALOG_QUIT,                  // mode: the flag
  CHAT_DIALOG_ACCOUNT,               // mode: the flag
  CHAT_DIALOG_LIGHT_EDITOR,          // the light editor of the debug mode (none outside it)
};
struct ChatPanelDialogHooks {
  ChatPanelBaseClass* (*Create_Dialog)(ChatPanelInterface* panel, int32_t kind, int32_t mode, const char* text) = nullptr;
};
ChatPanelDialogHooks Set_Chat_Panel_Dialog_Hooks(const ChatPanelDialogHooks& hooks);
const ChatPanelDialogHooks& Get_Chat_Panel_Dialog_Hooks();
// The slot for the start-up check.
HookSlotTable Chat_Panel_Hook_Slots();

class ChatPanelInterface : public ChatPanelBaseClass {
 public:
  enum : uint32_t {
    COMMAND_EXPAND = 1,
    COMMAND_COLLAPSE = 2,
    COMMAND_DESTINATION = 3,
    COMMAND_MESSAGE = 4,
    COMMAND_AVATAR = 5,
    COMMAND_AVATAR_FRAME = 6,
    COMMAND_MENU_FIRST = 8,  // 8 to 12: a menu opens
    COMMAND_MENU_CHOICE = 15,
    COMMAND_HELP = 16,
    COMMAND_SLIDER = 19,
  };
  enum { MENU_CHANNELS, MENU_GROUP, MENU_OPTIONS, MENU_HELP, MENU_EMOTES, NUM_COMBO };
  enum { NUM_CORRESPONDENTS = 3, NUM_REPLY_NAMES = 5 };
  static constexpr float WARNING_BLINK_SECONDS = 0.5f;

  // The link is owned by the panel.
  ChatPanelInterface(void* owner, ChatSessionLink* link);

  void Load_Layout();
  void Update(float seconds);
  // The per-frame update while the panel is active: Update by the engine's frame time.
  void Think() override;
  bool Handle_Command(uint32_t command) override;
  void Activate() override;
  // The "Help" key (command 16) in the panel's key list.
  void Add_Control_Keys(ControlKeysManager* manager) override;
  void Remove_Control_Keys(ControlKeysManager* manager) override;
  void Deactivate() override;
  void Set_View(ViewClass* view, bool activate) override;

  ChatInterface* Get_Chat_Display();  // one reference added
  ChatInterface* Peek_Chat_Display() const { return ChatDisplay; }
  // The chat entry (made with the chat display).
  ChatGadgetClass* Peek_Entry() const { return Entry; }
  ChatSessionLink* Peek_Link() const { return Link; }

  // ---- pending windows ----
  void Set_Panel_State(int n) { PendingPanelState = n; }
  void Set_Radio_State(int n) { PendingRadioState = n; }
  int Get_Panel_State() const { return PendingPanelState; }
  int Get_Radio_State() const { return PendingRadioState; }
  void Close_Menu_Window();
  void Close_Option_Window();
  ChatPanelBaseClass* Peek_Menu_Window() const { return MenuWindow; }
  ChatPanelBaseClass* Peek_Option_Window() const { return OptionWindow; }
  // The light editor of the debug mode, in a slot of its own: the panel takes the reference it is given
  // (a null editor only closes the open one), shows it in its view and releases it when it closes.
  void Open_Light_Window(ChatPanelBaseClass* editor);
  void Close_Light_Window();
  ChatPanelBaseClass* Peek_Light_Editor() const { return LightEditor; }

  // ---- menus (item lists) ----
  void Refresh_Channels(int menu);
  const std::vector<std::string>& Get_Menu_Items(int menu) const { return Menus[menu]; }
  // Opens the menu (its choice is then made with Choose_Menu_Item and the command 15).
  void Open_Menu(int menu);
  int Get_Open_Menu() const { return OpenMenu; }
  void Choose_Menu_Item(const std::string& item) { ChosenItem = item; }
  void Handle_Menu_Choice(const std::string& item);

  // ---- message button, connection warning, speaker ----
  void Show_Message_Button(bool show, const char* text);
  bool Is_Message_Button_Showing() const { return MessageButtonShowing; }
  const std::string& Get_Message_Text() const { return MessageText; }
  void Set_Connection_Warning(bool on);
  bool Is_Connection_Warning() const { return ConnectionWarning; }
  bool Is_Warning_Shown() const { return WarningShown; }
  void Show_Speaker_Avatar(int32_t id, bool force);
  // The picture shows no speaker (the target is no player, or there is none).
  void Hide_Speaker_Avatar();
  int32_t Get_Speaker_ID() const { return SpeakerID; }
  int32_t Get_Pinned_Speaker_ID() const { return PinnedSpeakerID; }
  void Set_Expanded(bool on);
  bool Is_Expanded() const { return Expanded; }
  void Refresh_Speaker();
  void Update_Speaker_Name(bool has_speaker);
  void Show_Big_Frame(bool on);
  void Show_Small_Frame(bool on);
  const std::string& Get_Speaker_Name() const { return SpeakerName; }
  // Whether the picture holds the speaker (expanded and shown).
  bool Is_Picture_Showing() const { return PictureShowing; }
  void Tell_Target();
  // The sub-objects and gadgets the panel steers (null when its model lacks them).
  RenderObjClass* Peek_Part(const char* name) const;
  SubObjectButtonClass* Peek_Button(uint32_t command) const;
  ComboBoxClass* Peek_Menu(int menu) const { return menu >= 0 && menu < NUM_COMBO ? Combos[menu] : nullptr; }
  OptionPopupInterface* Peek_Reply_Popup() const { return ReplyPopup; }
  AvatarPIPClass* Peek_Picture() const { return Picture; }

  // ---- destinations ----
  bool Set_Destination(int type);
  bool Use_Default_Channel();
  void Build_Destination_List();
  void Cycle_Destination(bool backwards);
  bool Add_Reply_Name(const char* name);
  std::string Get_Tell_Name() const { return TellName; }
  void Note_Private_Sender(const char* name);
  bool Open_Reply_Menu(int flag);
  // A choice of the reply menu (1-based; 0 none, -1 a cancel); the panel's update polls it.
  void Choose_Reply(int choice) { ReplyChoice = choice; }
  bool Is_Reply_Menu_Open() const { return ReplyMenuOpen; }
  const std::vector<std::string>& Get_Reply_Menu_Options() const { return ReplyOptions; }
  void Poll_Reply_Menu(bool mouse_down);
  void On_Channel_Event(int32_t kind, const char* channel, const char* player, bool flag);
  // The channel of the last channel event (the member list follows only the monitored channel's).
  const std::string& Get_Last_Event_Channel() const { return LastEventChannel; }
  void On_Channel_Error(int32_t code);
  void Set_Channel_Name(const char* name);
  const std::string& Get_Channel_Name() const { return PrivateChannel; }
  const std::string& Get_Public_Channel() const { return PublicChannel; }
  void Join_Public_Channels();

  int Get_Destination_Type() const { return DestinationType; }
  const std::string& Get_Destination_Name() const { return DestinationName; }
  const std::string& Get_Destination_Label() const { return Label; }
  // Whether the destination box has its label (a panel without its model still keeps one).
  void Set_Destination_Box(bool shown) { DestinationBoxShown = shown; }
  int Get_Default_Channel_Type() const { return DefaultChannelType; }
  const std::string& Get_Default_Channel_Label() const { return DefaultChannelLabel; }
  const std::vector<std::string>& Get_Destination_List() const { return DestinationList; }
  const std::string& Get_Correspondent(int k) const { return Correspondents[k]; }
  const std::string& Get_Reply_Name(int k) const { return ReplyNames[k]; }
  int Get_Reply_Index() const { return ReplyIndex; }
  bool Is_Channel_Operator() const { return ChannelOperator; }
  bool Is_Request_Pending() const { return RequestPending; }
  void Set_Request_Pending(bool on) { RequestPending = on; }

 protected:
  ~ChatPanelInterface() override;

 private:
  void Open_Pending_Windows();
  ChatPanelBaseClass* Open_Dialog(int32_t kind, int32_t mode, const char* text);
  void Place_Menu_Window(ChatPanelBaseClass* window);
  void Set_Label(const std::string& label);
  bool Refuse(const char* text);
  bool Row_Available(int row);
  void Do_Emote(const std::string& item);
  void Show_Picture(int32_t id);
  void Clear_Picture();
  void Set_Part_Hidden(const char* name, bool hidden);
  void Show_Button(uint32_t command, bool on);
  void Sync_Menu(int menu);
  void Set_Mesh_Text(const char* name, const std::string& text);

  ChatSessionLink* Link;
  AvatarPIPClass* Picture = nullptr;
  bool PictureShowing = false;
  std::string SpeakerName;
  std::string ShownName;
  RenderObjClass* Cockpit = nullptr;
  RenderObjClass* ConnectBreak = nullptr;
  ComboBoxClass* Combos[NUM_COMBO] = {};
  OptionPopupInterface* ReplyPopup = nullptr;
  ChatDisplayClass* PanelDisplay = nullptr;
  bool LastHidden = false;
  bool ReplyPopupShown = false;
  ChatInterface* ChatDisplay = nullptr;
  ChatGadgetClass* Entry = nullptr;
  ChatPanelBaseClass* MenuWindow = nullptr;
  ChatPanelBaseClass* OptionWindow = nullptr;
  ChatPanelBaseClass* LightEditor = nullptr;
  int PendingPanelState = 0;
  int PendingRadioState = 0;
  bool MainOptionsOpened = false;
  std::vector<std::string> Menus[NUM_COMBO];
  int OpenMenu = -1;
  std::string ChosenItem;
  bool MessageButtonShowing = false;
  std::string MessageText;
  bool ConnectionWarning = false;
  bool WarningShown = false;
  float WarningTime = 0.0f;
  int32_t SpeakerID = 0;
  int32_t PinnedSpeakerID = 0;
  bool Expanded = true;
  bool FirstUpdate = true;
  bool LastGrouped = false;
  bool LastGuild = false;
  bool LastStarbase = false;

  int DestinationType = 0;
  std::string DestinationName;
  std::string Label;
  bool DestinationBoxShown = true;
  std::string TellName;
  int DefaultChannelType = -1;
  std::string DefaultChannelLabel;
  std::string PublicChannel;
  std::string PrivateChannel;
  std::string LastEventChannel;
  bool ChannelOperator = false;
  bool RequestPending = false;
  std::string Correspondents[NUM_CORRESPONDENTS];
  std::string ReplyNames[NUM_REPLY_NAMES];
  int ReplyIndex = 0;
  std::string LastPrivateSender;
  std::vector<std::string> DestinationList;
  bool ReplyMenuOpen = false;
  int ReplyMenuFlag = 0;
  bool ReplyMouseReleased = false;
  int ReplyChoice = 0;
  std::vector<std::string> ReplyOptions;
};

// The channel table: display name, option key, destination code.
struct ChatChannelRow {
  const char* Name;
  const char* Option;
  const char* Code;
};
constexpr int CHAT_CHANNEL_ROWS = 17;
const ChatChannelRow& Get_Chat_Channel_Row(int row);
