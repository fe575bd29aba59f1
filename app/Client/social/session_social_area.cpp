/*
 * Connects the game session with the chat panel and with the group, trade and job windows, in both
 * directions. Calls from the panel go out through SessionChatLink, which answers them from the
 * client, the options and the chat world hooks. Calls from the session come in through
 * ChatPanelWindow for the panel and through GameSocialArea for the other windows, which are looked
 * up again on each call instead of being stored. Create_Chat_Panel joins the two sides, and
 * Release_From_Session ends the pairing.
 */
#include "app/Client/social/session_social_area.h"

#include <set>

#include "app/Audio/sound_library.h"
#include "app/Client/figures/avatar.h"
#include "app/Client/hud/session_hud_client.h"
#include "app/Client/interface/chat_edit_stream.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/session/sclient.h"
#include "app/Client/social/chatgadg.h"
#include "app/Client/social/chatint.h"
#include "app/Client/social/group_windows.h"
#include "app/Client/social/social_windows.h"
#include "app/Client/social/ui_group.h"
#include "app/Client/social/ui_groupfind.h"
#include "app/Client/social/ui_groupopt.h"
#include "app/Client/social/ui_jobs.h"
#include "app/Client/social/ui_ptrade.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/kernel/options.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/player_records.h"

namespace {

// The client must be non-null and outlive the link, because the methods use the stored pointer
// directly. Create_Chat_Panel returns early for a null client, before a link is made.
class SessionChatLink : public ChatSessionLink {
 public:
  explicit SessionChatLink(SpaceClientClass* client) : Client(client) {}
  void* Get_Key_Context() override { return Client; }
  bool Is_In_Guild() override { return Client->Has_Guild_Rank(); }
  bool Is_Grouped() override { return Client->Is_Grouped(); }
  bool In_Starbase_View() override { return Client->In_Starbase_View(); }
  void Add_Chat_Message(int32_t type, const char* text) override { Client->Add_Chat_Message(type, text, false); }
  void Play_Sound(const char* name) override { SoundLibraryClass::Play_Sound(name, 2); }
  bool Send_Packet(PacketClass* packet) override { return Client->Send_Packet(packet); }
  // The client has two ids that must not be swapped: SocialDialogBase puts this one into its chat
  // requests and the one of Get_Player_ID into its chat commands. Avatars are looked up by the
  // latter.
  int32_t Get_Request_Player_ID() override { return Client->Get_Request_Player_ID(); }
  int32_t Get_Player_ID() override { return Client->Get_Player_ID(); }
  bool Handle_Command(const char* text) override { return Client->Handle_Command(text); }
  void Talk_To_Target(bool tell) override { Client->Talk_To_Target(tell); }
  // The presence of a camera manager is the whole test; the current view is not asked.
  bool Can_Emote_In_Space() override { return Client->Peek_Camera_Manager() != nullptr; }
  // The fallback covers both a missing options object and a name without a bool record. A stored
  // false is returned as false and does not trigger the fallback.
  bool Get_Bool_Option(const char* name, bool fallback) override {
    OptionsClass* options = OptionsClass::Get_Instance();
    const OptionBoolRecord* record = options != nullptr ? options->Find_Bool(name) : nullptr;
    return record != nullptr ? record->Value : fallback;
  }
  int32_t Get_Int_Option(const char* name, int32_t fallback) override {
    OptionsClass* options = OptionsClass::Get_Instance();
    const OptionIntRecord* record = options != nullptr ? options->Find_Int(name) : nullptr;
    return record != nullptr ? record->Value : fallback;
  }
  // An unknown option and an option holding an empty text look the same to the caller.
  std::string Get_String_Option(const char* name) override {
    OptionsClass* options = OptionsClass::Get_Instance();
    const OptionStringRecord* record = options != nullptr ? options->Find_String(name) : nullptr;
    return record != nullptr ? std::string(record->Value) : std::string();
  }
  // Changes an existing record only. A name without an int record is ignored and no record is
  // created, so a following Get_Int_Option still returns its fallback. The value is set in memory
  // here; writing the options out is left to Save_Options.
  void Set_Int_Option(const char* name, int32_t value) override {
    OptionsClass* options = OptionsClass::Get_Instance();
    if (OptionIntRecord* record = options != nullptr ? options->Find_Int(name) : nullptr) record->Value = value;
  }
  void Set_String_Option(const char* name, const char* value) override {
    OptionsClass* options = OptionsClass::Get_Instance();
    if (OptionStringRecord* record = options != nullptr ? options->Find_String(name) : nullptr) record->Value = value;
  }
  // Lets the player's own avatar do the parsing. Parse_Speech must come first, as the stream is
  // read from the avatar afterwards. Without an avatar the result is false and out keeps its old
  // content.
  bool Build_Speech(const char* text, ChatEditStreamClass& out) override {
    AvatarClass* avatar = Client->Find_Avatar(Client->Get_Player_ID());
    if (avatar == nullptr) return false;
    avatar->Parse_Speech(text);
    out = avatar->Get_Speech_Stream();
    return true;
  }
  // The session knows the player by the id of its Start message.
  int64_t Get_Character_ID() override { return Client->Get_Request_Player_ID(); }
  // The objects' positions and names are read through the chat's world hook (the client objects
  // belong to an area this folder does not reach).
  bool Get_Player_Position(Vector3& out) override {
    // The facts go into a local first, so the caller's variable is written only on success. The
    // other target queries work the same way.
    ChatObjectFacts facts;
    if (!Describe(Client->Get_Second_Object(), facts)) return false;
    out = facts.Position;
    return true;
  }
  bool Get_Target(std::string& name, Vector3& position) override {
    ChatObjectFacts facts;
    if (!Describe(Target(), facts)) return false;
    name = facts.Name;
    position = facts.Position;
    return true;
  }
  // Succeeds only for a target that is a player and has a non-empty owner; a target of another
  // kind gives false even if it has an owner text.
  bool Get_Target_Owner(std::string& owner) override {
    ChatObjectFacts facts;
    if (!Describe(Target(), facts) || !facts.Player || facts.Owner.empty()) return false;
    owner = facts.Owner;
    return true;
  }
  // Id 0 means no object and is refused before the lookup.
  bool Object_Exists(int32_t id) override { return id != 0 && Client->Find_Object(id) != nullptr; }
  // Returns the plain name, while Get_Target hands out the Name field of the facts. An unknown id
  // gives an empty string, since Describe refuses a null object.
  std::string Get_Object_Name(int32_t id) override {
    ChatObjectFacts facts;
    if (!Describe(Client->Find_Object(id), facts)) return std::string();
    return facts.Plain_Name;
  }
  // Compares object pointers, not ids. The null check on the target matters: without it, an id
  // that finds nothing would equal a missing target and count as a match.
  bool Is_Main_Target(int32_t id) override {
    ClientObjectClass* target = Target();
    return target != nullptr && id != 0 && Client->Find_Object(id) == target;
  }
  bool Get_Player_Target_Name(std::string& name) override {
    ChatObjectFacts facts;
    if (!Describe(Target(), facts) || !facts.Player) return false;
    name = facts.Plain_Name;
    return true;
  }
  AvatarClass* Find_Avatar(int32_t id) override { return Client->Find_Avatar(id); }
  HudClientInterface* Get_Hud_Client() override { return &Hud; }
  // Rank 0 is also the answer for a player without a guild rank, so use Is_In_Guild to tell
  // whether there is one.
  int32_t Get_Guild_Rank() override { return Client->Has_Guild_Rank() ? Client->Get_Guild_Rank() : 0; }
  // Reads the names from the GroupInfo delta of the player record. No record, an invalid one or
  // one without a member list gives an empty vector.
  std::vector<std::string> Get_Group_Member_Names() override {
    std::vector<std::string> names;
    PlayerRecordClass* record = Client->Peek_Player_Record();
    auto* group = record != nullptr ? Find_Delta<GroupInfoRecord>(record, "GroupInfo") : nullptr;
    if (group == nullptr || !group->Is_Valid() || group->Members == nullptr) return names;
    for (int i = 0; i < group->Members->Get_Count(); ++i) {
      const GroupMemberRecord* member = group->Members->Get_Element(i);
      // Unused or unnamed entries are skipped, so positions in the result are not member slots:
      // for the entries "A", empty, "B" the result has two names and "B" is at index 1.
      if (member != nullptr && member->Name != nullptr && member->Name->Get() != nullptr && member->Name->Get()[0] != '\0')
        names.emplace_back(member->Name->Get());
    }
    return names;
  }
  void Set_Bool_Option(const char* name, bool value) override {
    OptionsClass* options = OptionsClass::Get_Instance();
    if (OptionBoolRecord* record = options != nullptr ? options->Find_Bool(name) : nullptr) record->Value = value;
  }
  void Save_Options() override {
    if (OptionsClass* options = OptionsClass::Get_Instance()) options->Save();
  }

 private:
  // The single way to an object's facts. It fails for a null object and while no Describe_Object
  // hook is set, so callers can pass a lookup result without checking it.
  static bool Describe(ClientObjectClass* object, ChatObjectFacts& out) {
    if (object == nullptr || Get_Chat_World_Hooks().Describe_Object == nullptr) return false;
    return Get_Chat_World_Hooks().Describe_Object(object, out);
  }
  // The main view's current target, or null without main view or target.
  ClientObjectClass* Target() { return Client->Get_Target(); }

  // Must stay declared before Hud: members are initialized in order of declaration, and the
  // initializer of Hud reads Client.
  SpaceClientClass* Client;
  SessionHudClient Hud{Client};
};

// The chat panel as the session holds it.
class ChatPanelWindow final : public SessionChatPanel {
 public:
  explicit ChatPanelWindow(ChatPanelInterface* panel) : Panel(panel) {}

  // Does nothing for a panel without a view or one already active, so repeated calls do not
  // activate it twice.
  void Open_For_Session() override {
    if (Panel->Get_View() != nullptr && !Panel->Is_Active()) Panel->Activate();
  }
  // The second argument is true for a real view and false when null detaches the panel.
  void Attach_To_View(UIViewClass* view) override { Panel->Set_View(view, view != nullptr); }
  // The order counts: the panel leaves its view while it is still held, then the reference is
  // given up, and the wrapper deletes itself last. Neither the wrapper nor its Panel pointer may
  // be used by the caller afterwards. Deleting itself also means that the wrapper must come from
  // new, as in Create_Chat_Panel.
  void Release_From_Session() override {
    Panel->Set_View(nullptr, false);
    Panel->Release_Ref();
    delete this;
  }

  // The display takes its color as three floats in the order red, green, blue, so the vector is
  // unpacked into an array. A line that arrives while there is no display is dropped.
  void Add_Chat_Line(const char* text, const Vector3& color) override {
    if (Panel->Peek_Chat_Display() == nullptr) return;
    const float rgb[3] = {color.x, color.y, color.z};
    Panel->Peek_Chat_Display()->Add_Message(rgb, text);
  }
  void Talk(bool with_target) override {
    if (Panel->Peek_Entry() != nullptr) Panel->Peek_Entry()->Start_Chat(with_target);
  }

  // The menu window is closed in either case; the flag decides about the option window alone.
  void Close_Child_Windows(bool both) override {
    Panel->Close_Menu_Window();
    if (both) Panel->Close_Option_Window();
  }
  void Show_Connection_Problem(bool show) override { Panel->Set_Connection_Warning(show); }
  void Show_Message_Button(const char* text) override { Panel->Show_Message_Button(true, text); }
  void Hide_Message_Button() override { Panel->Show_Message_Button(false, nullptr); }
  bool Is_Message_Button_Showing() override { return Panel->Is_Message_Button_Showing(); }

  // The guild and social list calls from here on pass the panel to free functions, so this wrapper
  // keeps no list state of its own.
  bool Is_Guild_Window_Open() override { return Panel_Is_Guild_Window_Open(Panel); }
  void Guild_Window_Lines(int32_t code, const std::vector<std::string>& lines) override {
    Panel_Guild_Window_Lines(Panel, code, lines);
  }
  void Refresh_Guild_Window() override { Panel_Refresh_Guild_Window(Panel); }
  void Guild_Roster_Refresh() override { Panel_Guild_Roster_Refresh(Panel); }
  int32_t Guild_Window_Mode() override { return Panel_Guild_Window_Mode(Panel); }
  bool Social_Add(int32_t list, const char* name, const char* note) override {
    return Panel_Social_Add(Panel, list, name, note);
  }
  bool Social_Remove(int32_t list, const char* name) override { return Panel_Social_Remove(Panel, list, name); }
  bool Social_Set_List(int32_t list, const std::vector<std::string>& names,
                       const std::vector<std::string>& notes) override {
    return Panel_Social_Set_List(Panel, list, names, notes);
  }

  void Channel_Event(int32_t event, const char* channel, const char* name, bool flag) override {
    Panel->On_Channel_Event(event, channel, name, flag);
  }
  void Remember_Tell_Name(const char* name) override { Panel->Note_Private_Sender(name); }
  void Show_Speaker(int32_t player_id, bool force) override { Panel->Show_Speaker_Avatar(player_id, force); }
  void Hide_Speaker() override { Panel->Hide_Speaker_Avatar(); }
  int32_t Get_Speaker_ID() override { return Panel->Get_Speaker_ID(); }
  void Enter_Failed(int32_t error) override { Panel->On_Channel_Error(error); }
  // The group finder shows the results when its result page is active.
  void Show_Find_Results(const FindMemberPacketClass& results) override {
    // Results are dropped when another menu, or none, is open or when the finder page is not
    // active; they are not kept for a later opening.
    GroupOptionInterface* options = Group_Options_Of(Panel);
    if (options != nullptr && options->Peek_Finder()->Is_Active()) options->Peek_Finder()->Set_Players(results);
  }

  // False means that the command was not handled, which includes the case of no chat display.
  bool Chat_Window_Command(const char* text) override {
    ChatInterface* display = Panel->Peek_Chat_Display();
    return display != nullptr && display->Handle_Chat_Command(text);
  }
  std::string Get_Private_Channel() override { return Panel->Get_Channel_Name(); }
  // Reply mode is the entry's reply-to-last-sender action.
  void Enter_Reply_Mode() override {
    if (ChatGadgetClass* entry = Panel->Peek_Entry()) entry->Run_Key_Action(ChatGadgetClass::KEY_REPLY_LAST);
  }
  // The debug toggle opens the light editor of the debug mode, or closes the open one.
  void Toggle_Debug() override {
    // The open editor is the toggle's only state. Returning after the close keeps the same call
    // from opening a new one.
    if (Panel->Peek_Light_Editor() != nullptr) {
      Panel->Close_Light_Window();
      return;
    }
    // The editor is made through the dialog hook, so without one the toggle opens nothing.
    const ChatPanelDialogHooks& dialogs = Get_Chat_Panel_Dialog_Hooks();
    if (dialogs.Create_Dialog != nullptr)
      Panel->Open_Light_Window(dialogs.Create_Dialog(Panel, CHAT_DIALOG_LIGHT_EDITOR, 0, nullptr));
  }
  // Covers the menu and option windows; an open light editor does not count.
  bool Has_Child_Window() override { return Panel->Peek_Menu_Window() != nullptr || Panel->Peek_Option_Window() != nullptr; }
  void Set_Option_Panel_State(int32_t state) override { Panel->Set_Panel_State(state); }
  bool Is_Option_Window_Open() override { return Panel->Peek_Option_Window() != nullptr; }
  void Close_Option_Window() override { Panel->Close_Option_Window(); }

  // Public because As_Chat_Panel reads it. The pointer is fixed for the life of the wrapper, which
  // gives up one reference in Release_From_Session.
  ChatPanelInterface* const Panel;
};

// Has no fields: the client or view comes with the call and leads to the window, so one object can
// serve different clients.
class GameSocialArea final : public SessionSocialArea {
 public:
  // The layout is loaded before the panel is wrapped, so the session receives a finished panel.
  // The session must end it through Release_From_Session, which also deletes the wrapper.
  SessionChatPanel* Create_Chat_Panel(SpaceClientClass* client) override {
    if (client == nullptr) return nullptr;
    auto* panel = new ChatPanelInterface(client, new SessionChatLink(client));
    panel->Load_Layout();
    return new ChatPanelWindow(panel);
  }

  // The symbol is shown in the main view's group window.
  void Group_Signal(SpaceClientClass* client, int32_t digit, const char* sender, const char* symbol) override {
    if (GroupInterface* group = Group_Window_Of(Main_View_Of(client))) group->Show_Symbol(symbol, sender, digit);
  }
  // The result tells whether there was a group window to act on, not whether the operation was
  // known.
  bool Group_CTA(SpaceClientClass* client, int32_t operation, int32_t avatar_id) override {
    GroupInterface* group = Group_Window_Of(Main_View_Of(client));
    if (group == nullptr) return false;
    // Whatever is neither off nor on counts as a member assist, so a new operation code needs its
    // own branch before the last one. The avatar id matters only for the assist.
    if (operation == GROUP_CTA_OFF) group->Close_Formation_Panel();
    else if (operation == GROUP_CTA_ON) group->Flash_Formation_Button(true);
    else group->Flash_Member_Assist(avatar_id);
    return true;
  }

  bool Has_Trade_Window(SpaceClientClass*, ClientViewClass* view) override { return Trade_Window_Of(view) != nullptr; }
  // The view may be the main view or a starbase view, as Trade_Window_Of handles both. The flag is
  // used by the awaiting and confirmed operations and ignored by the rest; an unknown operation
  // changes nothing.
  void Trade_Window(SpaceClientClass*, ClientViewClass* view, int32_t operation, bool flag) override {
    PlayerTradeInterface* trade = Trade_Window_Of(view);
    if (trade == nullptr) return;
    switch (operation) {
      case TRADE_ACTIVATE: trade->Activate(); break;
      case TRADE_DEACTIVATE: trade->Deactivate(); break;
      case TRADE_COMPLETED: trade->Trade_Completed(); break;
      case TRADE_AWAITING_CONFIRMATION: trade->Set_Awaiting(flag); break;
      case TRADE_CONFIRMED: trade->Set_Confirmed(flag); break;
      default: break;
    }
  }

  // The job board of the session's starbase view, while it is open.
  bool Has_Job_Board(SpaceClientClass* client) override {
    // Finding the board is not enough here: a board in a state other than UI_OPEN counts as
    // absent.
    JobBoardInterface* board = Board_Of(client);
    return board != nullptr && board->Get_State() == JobBoardInterface::UI_OPEN;
  }
  // Unlike Has_Job_Board, this and the other job calls do not look at the board's state, so a
  // board that exists but is not open is updated too.
  void Set_Job_List(SpaceClientClass* client, const JobListPacketClass& jobs) override {
    if (JobBoardInterface* board = Board_Of(client)) board->Add_Jobs(jobs);
  }
  void Set_Job_Description(SpaceClientClass* client, const JobDescriptionPacketClass& job) override {
    if (JobBoardInterface* board = Board_Of(client)) board->Show_Description(job);
  }
  void Delete_Job(SpaceClientClass* client, int32_t job_id) override {
    if (JobBoardInterface* board = Board_Of(client)) board->Remove_Job(job_id);
  }
  void Job_Accept_Reply(SpaceClientClass* client, const JobAcceptReplyPacketClass& reply) override {
    if (JobBoardInterface* board = Board_Of(client)) board->Accept_Reply(reply);
  }

 private:
  static ClientViewClass* Main_View_Of(SpaceClientClass* client) {
    return client != nullptr ? client->Peek_Main_View() : nullptr;
  }
  // A client outside a starbase view has no board to find: Job_Board_Of turns a null view into
  // null.
  static JobBoardInterface* Board_Of(SpaceClientClass* client) {
    return client != nullptr ? Job_Board_Of(client->Peek_Starbase_View()) : nullptr;
  }
};

}  // namespace

// One shared area, built on the first call and kept until the program ends. The caller gets a
// reference and must not delete it.
SessionSocialArea& Game_Social_Area() {
  static GameSocialArea area;
  return area;
}

// The checked cast also covers null and a session chat panel of another class. The result is
// borrowed: no reference is added.
ChatPanelInterface* As_Chat_Panel(SessionChatPanel* window) {
  auto* made = dynamic_cast<ChatPanelWindow*>(window);
  return made != nullptr ? made->Panel : nullptr;
}
