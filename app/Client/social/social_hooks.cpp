/*
 * Connects chat panels to the game session by writing functions into three hook tables: social,
 * HUD and packet. A panel made here gets a SessionChatLink, through which it reads the client and
 * acts on it, while calls from the session come back through the hooks with an opaque window
 * pointer. As_Chat_Panel looks that pointer up in the shared set of live panels before anything
 * uses it as a panel. The HUD entries are chained: a window that is not in the set goes on to the
 * operation that was installed before. Creation adds a panel to the set and release takes it out,
 * so a handle works only between the two.
 */
#include "app/Client/social/social_hooks.h"

#include <set>

#include "app/Audio/sound_library.h"
#include "app/Client/figures/avatar.h"
#include "app/Client/hud/session_hud_client.h"
#include "app/Client/interface/chat_edit_stream.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/session_hooks.h"
#include "app/Client/session/session_packet_hooks.h"
#include "app/Client/social/chatgadg.h"
#include "app/Client/social/chatint.h"
#include "app/Client/social/social_windows.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/kernel/options.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/player_records.h"

namespace {

// The live panels, so that a window of another kind is never taken for one.
std::set<SessionWindowClass*>& Panels() {
  // Built on first use, so it does not depend on the start-up order of other static objects. The
  // set holds plain addresses and no references: being listed keeps no panel alive.
  static std::set<SessionWindowClass*> panels;
  return panels;
}

// Answers the panel's questions from the client, the options and the chat world hook. Queries that
// fill an output parameter return false and leave it untouched when the object or hook they need
// is absent. Client is a plain pointer without a reference, so the client must outlive the link.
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
  int32_t Get_Request_Player_ID() override { return Client->Get_Request_Player_ID(); }
  int32_t Get_Player_ID() override { return Client->Get_Player_ID(); }
  bool Handle_Command(const char* text) override { return Client->Handle_Command(text); }
  void Talk_To_Target(bool tell) override { Client->Talk_To_Target(tell); }
  bool Can_Emote_In_Space() override { return Client->Peek_Camera_Manager() != nullptr; }
  // The fallback covers both missing options and an unknown name. A stored value wins even when it
  // is false: with fallback true, a record holding false gives false.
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
  // There is no fallback here, so the caller cannot tell an unknown option from one whose value is
  // empty.
  std::string Get_String_Option(const char* name) override {
    OptionsClass* options = OptionsClass::Get_Instance();
    const OptionStringRecord* record = options != nullptr ? options->Find_String(name) : nullptr;
    return record != nullptr ? std::string(record->Value) : std::string();
  }
  // Changes an existing record only; an unknown name is dropped without creating one. The setters
  // do not call Save, so a change that must be stored needs Save_Options afterwards.
  void Set_Int_Option(const char* name, int32_t value) override {
    OptionsClass* options = OptionsClass::Get_Instance();
    if (OptionIntRecord* record = options != nullptr ? options->Find_Int(name) : nullptr) record->Value = value;
  }
  void Set_String_Option(const char* name, const char* value) override {
    OptionsClass* options = OptionsClass::Get_Instance();
    if (OptionStringRecord* record = options != nullptr ? options->Find_String(name) : nullptr) record->Value = value;
  }
  // The avatar does the parsing: the text goes through its parser first and the resulting stream
  // is then read back from it, so the two calls must stay in this order. Without an avatar for the
  // player there is no parser to use, and false is returned.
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
  // Needs three things: a target that can be described, its Player flag and an owner that is not
  // empty. The order matters, since facts has been filled only once Describe has returned true.
  bool Get_Target_Owner(std::string& owner) override {
    ChatObjectFacts facts;
    if (!Describe(Target(), facts) || !facts.Player || facts.Owner.empty()) return false;
    owner = facts.Owner;
    return true;
  }
  // Id 0 counts as no object and is refused before the lookup.
  bool Object_Exists(int32_t id) override { return id != 0 && Client->Find_Object(id) != nullptr; }
  std::string Get_Object_Name(int32_t id) override {
    ChatObjectFacts facts;
    if (!Describe(Client->Find_Object(id), facts)) return std::string();
    return facts.Plain_Name;
  }
  bool Is_Main_Target(int32_t id) override {
    ClientObjectClass* target = Target();
    // The null test on the target is essential. With no target and an unknown id both sides of the
    // comparison would be null, and the id would wrongly pass as the target.
    return target != nullptr && id != 0 && Client->Find_Object(id) == target;
  }
  bool Get_Player_Target_Name(std::string& name) override {
    ChatObjectFacts facts;
    if (!Describe(Target(), facts) || !facts.Player) return false;
    // Hands out Plain_Name, whereas Get_Target hands out Name for the same object; the two fields
    // are separate, so the methods are not interchangeable.
    name = facts.Plain_Name;
    return true;
  }
  AvatarClass* Find_Avatar(int32_t id) override { return Client->Find_Avatar(id); }
  HudClientInterface* Get_Hud_Client() override { return &Hud; }
  // Rank 0 stands for no guild rank; the client's own value is read only when it reports having
  // one.
  int32_t Get_Guild_Rank() override { return Client->Has_Guild_Rank() ? Client->Get_Guild_Rank() : 0; }
  std::vector<std::string> Get_Group_Member_Names() override {
    std::vector<std::string> names;
    PlayerRecordClass* record = Client->Peek_Player_Record();
    auto* group = record != nullptr ? Find_Delta<GroupInfoRecord>(record, "GroupInfo") : nullptr;
    // A missing record, missing group data, invalid data and a missing member array all end the
    // same way, with an empty list.
    if (group == nullptr || !group->Is_Valid() || group->Members == nullptr) return names;
    for (int i = 0; i < group->Members->Get_Count(); ++i) {
      const GroupMemberRecord* member = group->Members->Get_Element(i);
      // Members without a usable name are skipped, so positions in the result do not match
      // positions in the group: four members with one unnamed give three names.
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
  // The single gate for all object facts. While the Describe_Object hook is unset, every position,
  // target and name query that goes through here fails as if there were no object.
  static bool Describe(ClientObjectClass* object, ChatObjectFacts& out) {
    if (object == nullptr || Get_Chat_World_Hooks().Describe_Object == nullptr) return false;
    return Get_Chat_World_Hooks().Describe_Object(object, out);
  }
  // The main view's current target, or null without main view or target.
  ClientObjectClass* Target() {
    ClientViewClass* view = Client->Peek_Main_View();
    const SessionViewHooks& hooks = Get_Session_View_Hooks();
    if (view == nullptr || hooks.Main_View_Get_Target == nullptr) return nullptr;
    return hooks.Main_View_Get_Target(view);
  }

  // Must stay declared before Hud: members are initialised in declaration order, and Hud's
  // initialiser reads Client.
  SpaceClientClass* Client;
  SessionHudClient Hud{Client};
};

// The session handles the panel only as an address under another type. As_Chat_Panel casts it back
// to exactly ChatPanelInterface, so the pointer that goes in must have that type too; a pointer to
// one of its bases could hold a different address.
SessionWindowClass* Window_Of(ChatPanelInterface* panel) { return reinterpret_cast<SessionWindowClass*>(panel); }

SessionWindowClass* Create_Chat_Panel(SpaceClientClass* client) {
  if (client == nullptr) return nullptr;
  auto* panel = new ChatPanelInterface(client, new SessionChatLink(client));
  panel->Load_Layout();
  // Registration comes after Load_Layout, so while the layout loads the hooks do not yet recognise
  // this panel. The new panel's reference passes to the caller with the handle, and
  // Release_Chat_Panel gives it up.
  Panels().insert(Window_Of(panel));
  return Window_Of(panel);
}

void Add_Chat_Line(SessionWindowClass* window, const char* text, const Vector3& color) {
  ChatPanelInterface* panel = As_Chat_Panel(window);
  if (panel == nullptr || panel->Peek_Chat_Display() == nullptr) return;
  // The display takes its colour as three floats in red, green, blue order, hence the unpacking of
  // the vector.
  const float rgb[3] = {color.x, color.y, color.z};
  panel->Peek_Chat_Display()->Add_Message(rgb, text);
}

// The HUD seam's window operations as they were before the chat panel joined them: a window that is no
// chat panel goes on to them.
SessionHudHooks PreviousHud;

// The pattern of the chained HUD entries: the chat function returns true when the window was a
// panel, which ends the call. Otherwise the earlier operation gets it, and if there was none the
// unset hook is reported instead of a null pointer being called.
void Hud_Activate(SessionWindowClass* window) {
  if (Activate_Chat_Panel(window)) return;
  if (PreviousHud.Activate_Window != nullptr) PreviousHud.Activate_Window(window);
  else Report_Unset_Session_Hook("SessionHudHooks", "Activate_Window");
}
void Hud_Bind(SessionWindowClass* window, UIViewClass* view) {
  if (Bind_Chat_Panel(window, view)) return;
  if (PreviousHud.Bind_Window != nullptr) PreviousHud.Bind_Window(window, view);
  else Report_Unset_Session_Hook("SessionHudHooks", "Bind_Window");
}
void Hud_Release(SessionWindowClass* window) {
  if (Release_Chat_Panel(window)) return;
  if (PreviousHud.Release_Window != nullptr) PreviousHud.Release_Window(window);
  else Report_Unset_Session_Hook("SessionHudHooks", "Release_Window");
}
// A chat panel stops here with nothing done. Passing it on would hand the earlier operation a
// pointer to a kind of window it does not know.
void Hud_Close_Pages(SessionWindowClass* window) {
  if (As_Chat_Panel(window) != nullptr) return;
  if (PreviousHud.Close_Window_Pages != nullptr) PreviousHud.Close_Window_Pages(window);
  else Report_Unset_Session_Hook("SessionHudHooks", "Close_Window_Pages");
}

}  // namespace

// The lookup compares addresses only, so the pointer is not dereferenced before it is known to be
// a panel. After Release_Chat_Panel the same handle gives null.
ChatPanelInterface* As_Chat_Panel(SessionWindowClass* window) {
  if (window == nullptr || Panels().count(window) == 0) return nullptr;
  return reinterpret_cast<ChatPanelInterface*>(window);
}

bool Activate_Chat_Panel(SessionWindowClass* window) {
  ChatPanelInterface* panel = As_Chat_Panel(window);
  if (panel == nullptr) return false;
  // A panel without a view is left inactive, and an active one is not activated twice. The
  // function still returns true in both cases, because the result means that the window was a
  // panel, not that it was activated.
  if (panel->Get_View() != nullptr && !panel->Is_Active()) panel->Activate();
  return true;
}

bool Bind_Chat_Panel(SessionWindowClass* window, UIViewClass* view) {
  ChatPanelInterface* panel = As_Chat_Panel(window);
  if (panel == nullptr) return false;
  // The flag is true only when there is a view; a null view detaches the panel with the same
  // arguments that Release_Chat_Panel uses.
  panel->Set_View(view, view != nullptr);
  return true;
}

bool Release_Chat_Panel(SessionWindowClass* window) {
  ChatPanelInterface* panel = As_Chat_Panel(window);
  if (panel == nullptr) return false;
  // Erased first, so a hook that is called with this window during the steps below no longer finds
  // a panel. The view is taken away while the panel is still held, and the reference goes last
  // because the panel may be gone after that.
  Panels().erase(window);
  panel->Set_View(nullptr, false);
  panel->Release_Ref();
  return true;
}

// Each table is fetched as a whole, changed in its chat entries and set again, so entries that
// belong to other areas keep their values.
void Install_Chat_Hooks() {
  SessionSocialHooks social = Get_Session_Social_Hooks();
  social.Create_Chat_Panel = &Create_Chat_Panel;
  social.Add_Chat_Line = &Add_Chat_Line;
  social.Close_Chat_Child_Windows = [](SessionWindowClass* window, bool both) {
    if (ChatPanelInterface* panel = As_Chat_Panel(window)) {
      panel->Close_Menu_Window();
      // The menu window closes in either case; the option window closes only when both is true.
      if (both) panel->Close_Option_Window();
    }
  };
  social.Show_Connection_Problem = [](SessionWindowClass* window, bool show) {
    if (ChatPanelInterface* panel = As_Chat_Panel(window)) panel->Set_Connection_Warning(show);
  };
  social.Show_Message_Button = [](SessionWindowClass* window, const char* text) {
    if (ChatPanelInterface* panel = As_Chat_Panel(window)) panel->Show_Message_Button(true, text);
  };
  social.Hide_Message_Button = [](SessionWindowClass* window) {
    if (ChatPanelInterface* panel = As_Chat_Panel(window)) panel->Show_Message_Button(false, nullptr);
  };
  social.Is_Message_Button_Showing = [](SessionWindowClass* window) {
    ChatPanelInterface* panel = As_Chat_Panel(window);
    return panel != nullptr && panel->Is_Message_Button_Showing();
  };
  social.Talk = [](SessionWindowClass* window, int32_t with_target) {
    ChatPanelInterface* panel = As_Chat_Panel(window);
    // Any nonzero with_target counts as true, so 2 means the same as 1.
    if (panel != nullptr && panel->Peek_Entry() != nullptr) panel->Peek_Entry()->Start_Chat(with_target != 0);
  };
  Set_Session_Social_Hooks(social);

  // A second install keeps what the first one found.
  SessionHudHooks hud = Get_Session_Hud_Hooks();
  // Each entry is tested on its own. Without the test a second install would save Hud_Activate as
  // its own predecessor, and the first window that is no chat panel would make it call itself
  // without end.
  if (hud.Activate_Window != &Hud_Activate) PreviousHud.Activate_Window = hud.Activate_Window;
  if (hud.Bind_Window != &Hud_Bind) PreviousHud.Bind_Window = hud.Bind_Window;
  if (hud.Release_Window != &Hud_Release) PreviousHud.Release_Window = hud.Release_Window;
  if (hud.Close_Window_Pages != &Hud_Close_Pages) PreviousHud.Close_Window_Pages = hud.Close_Window_Pages;
  hud.Activate_Window = &Hud_Activate;
  hud.Bind_Window = &Hud_Bind;
  hud.Release_Window = &Hud_Release;
  hud.Close_Window_Pages = &Hud_Close_Pages;
  Set_Session_Hud_Hooks(hud);

  SessionPacketHooks packet = Get_Session_Packet_Hooks();
  packet.Channel_Event = [](SessionWindowClass* window, int32_t event, const char* channel, const char* name, bool flag) {
    if (ChatPanelInterface* panel = As_Chat_Panel(window)) panel->On_Channel_Event(event, channel, name, flag);
  };
  packet.Remember_Tell_Name = [](SessionWindowClass* window, const char* name) {
    if (ChatPanelInterface* panel = As_Chat_Panel(window)) panel->Note_Private_Sender(name);
  };
  packet.Show_Speaker_Avatar = [](SessionWindowClass* window, int32_t player_id) {
    if (ChatPanelInterface* panel = As_Chat_Panel(window)) panel->Show_Speaker_Avatar(player_id, false);
  };
  packet.Enter_Failed = [](SessionWindowClass* window, int32_t error) {
    if (ChatPanelInterface* panel = As_Chat_Panel(window)) panel->On_Channel_Error(error);
  };
  Set_Session_Packet_Hooks(packet);
  Install_Chat_Service_Hooks();
}

// Takes out the hooks but leaves existing panels alone: they stay in the set and must still be
// released by their holder.
void Remove_Chat_Hooks() {
  SessionHudHooks hud = Get_Session_Hud_Hooks();
  // The earlier operation comes back only if the entry is still ours; one set by somebody else
  // later is kept. PreviousHud is not cleared, so a later hook that saved ours and still calls it
  // reaches the earlier operation as before.
  if (hud.Activate_Window == &Hud_Activate) hud.Activate_Window = PreviousHud.Activate_Window;
  if (hud.Bind_Window == &Hud_Bind) hud.Bind_Window = PreviousHud.Bind_Window;
  if (hud.Release_Window == &Hud_Release) hud.Release_Window = PreviousHud.Release_Window;
  if (hud.Close_Window_Pages == &Hud_Close_Pages) hud.Close_Window_Pages = PreviousHud.Close_Window_Pages;
  Set_Session_Hud_Hooks(hud);
  SessionSocialHooks social = Get_Session_Social_Hooks();
  // Unlike the HUD entries, the social and packet entries were not saved at install, so they
  // become null instead of returning to an earlier value.
  social.Create_Chat_Panel = nullptr;
  social.Add_Chat_Line = nullptr;
  social.Close_Chat_Child_Windows = nullptr;
  social.Show_Connection_Problem = nullptr;
  social.Show_Message_Button = nullptr;
  social.Hide_Message_Button = nullptr;
  social.Is_Message_Button_Showing = nullptr;
  social.Talk = nullptr;
  Set_Session_Social_Hooks(social);
  SessionPacketHooks packet = Get_Session_Packet_Hooks();
  packet.Channel_Event = nullptr;
  packet.Remember_Tell_Name = nullptr;
  packet.Show_Speaker_Avatar = nullptr;
  packet.Enter_Failed = nullptr;
  Set_Session_Packet_Hooks(packet);
  Remove_Chat_Service_Hooks();
}
