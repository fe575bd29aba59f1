/*
 * Runs the chat panel: it builds the buttons, menus, speaker picture and chat display on the
 * panel's model, answers their commands and keeps them current each frame. Load_Layout makes the
 * parts, Activate ties the display to the model's text areas, and Update does the polling. Dialogs
 * asked for by number wait in a pending field until Open_Pending_Windows finds their slot free.
 * Menu choices travel as item text, so they work even when the model, and with it the menu
 * gadgets, could not be loaded. Child windows are held by reference and taken out of the view
 * before release.
 */
#include "app/Client/social/ui_chat_panel.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "app/Client/figures/avatar.h"
#include "app/Client/hud/avatar_pip.h"
#include "app/Client/interface/chat_edit_stream.h"
#include "app/Client/interface/combo_box.h"
#include "app/Client/interface/control_keys.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/gd_slider.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/social/chatgadg.h"
#include "app/Client/social/chatint.h"
#include "app/Client/social/social_windows.h"
#include "app/Client/social/ui_symbolchat.h"
#include "app/Packets/pkchatstream.h"
#include "app/input/input.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"

namespace {

// The hooks live in a function-local static, so they are constructed on first use, even if that
// comes from another file's static initialiser.
ChatPanelDialogHooks& Dialog_Hooks() {
  static ChatPanelDialogHooks hooks;
  return hooks;
}

ChatWorldHooks& World_Hooks() {
  static ChatWorldHooks hooks;
  return hooks;
}

constexpr const char* TOOLTIP_SECTION = "UI_CHAT_PANEL";

// The five menus: button sub-object, layout value, visible rows and caption.
struct MenuLook {
  const char* Button;
  int Layout;
  int Rows;
  const char* Caption;
};
// Indexed by menu number in Sync_Menu, so the rows must stay in the order of the MENU_ constants.
constexpr MenuLook MENU_LOOKS[] = {
    {"b00", 20, 32, "Chat"}, {"b01", 18, 3, "Group"}, {"b02", 18, 5, "Options"}, {"b03", 18, 3, "Help"},
    {"b04", 18, 32, "Emote"},
};
constexpr int MENU_SORT_VALUE = 15;
constexpr const char* MENU_MODEL = "Combo01";

// Item must equal the text that Refresh_Channels puts in the emote menu, since Do_Emote finds the
// command by comparing the two; an item without a match does nothing.
struct Emote {
  const char* Item;
  const char* Command;
};
constexpr Emote SPACE_EMOTES[] = {
    {"Loop", "/loop"},          {"Dive", "/dive"},           {"Barrel Left", "/leftroll"}, {"Barrel Right", "/rightroll"},
    {"Spin Left", "/leftspin"}, {"Spin Right", "/rightspin"}, {"Wing Wave", "/wave"},
};
// "Wave" maps to "/handwave" here; "/wave" is the command of the space table's "Wing Wave".
constexpr Emote STARBASE_EMOTES[] = {
    {"Agree", "/agree"},     {"Bored", "/bored"},       {"Bow", "/bow"},       {"Celebrate", "/celebrate"},
    {"Chuckle", "/chuckle"}, {"Clap", "/clap"},         {"Crash", "/crash"},   {"Crazy", "/crazy"},
    {"Give", "/give"},       {"No", "/no"},             {"No Way!", "/noway"}, {"Point", "/point"},
    {"Rude", "/rude"},       {"Shocked", "/shocked"},   {"Shoot", "/shoot"},   {"Shrug", "/shrug"},
    {"Sick", "/sick"},       {"Sleep", "/sleep"},       {"Smash", "/smash"},   {"Take", "/take"},
    {"Threaten", "/threaten"}, {"Thumbs", "/thumbs"},   {"Wave", "/handwave"},
};

}  // namespace

// Returns the previous hooks so that a caller can put them back later.
ChatPanelDialogHooks Set_Chat_Panel_Dialog_Hooks(const ChatPanelDialogHooks& hooks) {
  const ChatPanelDialogHooks old = Dialog_Hooks();
  Dialog_Hooks() = hooks;
  return old;
}
const ChatPanelDialogHooks& Get_Chat_Panel_Dialog_Hooks() { return Dialog_Hooks(); }

namespace {
constexpr std::array DIALOG_SLOTS = {
    TESS_HOOK_MEMBER(ChatPanelDialogHooks, Get_Chat_Panel_Dialog_Hooks(), Create_Dialog, Client),
};
static_assert(Every_Member_Listed<ChatPanelDialogHooks>(DIALOG_SLOTS));
}  // namespace

HookSlotTable Chat_Panel_Hook_Slots() { return DIALOG_SLOTS; }

ChatWorldHooks Set_Chat_World_Hooks(const ChatWorldHooks& hooks) {
  const ChatWorldHooks old = World_Hooks();
  World_Hooks() = hooks;
  return old;
}
const ChatWorldHooks& Get_Chat_World_Hooks() { return World_Hooks(); }

namespace {
constexpr std::array WORLD_SLOTS = {
    TESS_HOOK_MEMBER(ChatWorldHooks, Get_Chat_World_Hooks(), Describe_Object, Client),
    TESS_HOOK_MEMBER(ChatWorldHooks, Get_Chat_World_Hooks(), Create_Text_Entry, Client),
};
static_assert(Every_Member_Listed<ChatWorldHooks>(WORLD_SLOTS));
}  // namespace

HookSlotTable Chat_World_Hook_Slots() { return WORLD_SLOTS; }

// The panel takes over the link and deletes it in its destructor.
ChatPanelInterface::ChatPanelInterface(void* owner, ChatSessionLink* link) : ChatPanelBaseClass(owner), Link(link) {}

// Takes the parts down in order of dependence: the display and the entry let go of each other
// before the entry is destroyed, the display is released after that, and Link goes last because
// the panel's methods call it without a null check.
ChatPanelInterface::~ChatPanelInterface() {
  DestinationList.clear();
  OpenMenu = -1;
  if (ConnectBreak != nullptr) {
    // Load_Layout either attached this object to a bone of the model or added it on its own, so
    // both ties are undone before the reference is released.
    if (RenderObjClass* host = ConnectBreak->Get_Container()) host->Remove_Sub_Object(ConnectBreak);
    ConnectBreak->Remove();
    ConnectBreak->Release_Ref();
    ConnectBreak = nullptr;
  }
  if (Is_Active()) Deactivate();
  // Taken by reference to the pointer, so that the slot itself is cleared and no released combo
  // stays reachable.
  for (ComboBoxClass*& combo : Combos) {
    if (combo == nullptr) continue;
    combo->Set_View(nullptr, false);
    combo->Release_Ref();
    combo = nullptr;
  }
  if (ReplyPopup != nullptr) {
    ReplyPopup->Set_View(nullptr, false);
    ReplyPopup->Release_Ref();
    ReplyPopup = nullptr;
  }
  delete Picture;
  Picture = nullptr;
  if (Cockpit != nullptr) Cockpit->Release_Ref();
  Close_Menu_Window();
  Close_Option_Window();
  Close_Light_Window();
  if (ChatDisplay != nullptr) {
    ChatDisplay->Set_View(nullptr, false);
    ChatDisplay->Set_Entry(nullptr);
    if (Entry != nullptr) ChatDisplay->Remove_Gadget(Entry);
  }
  // The entry is a gadget: it goes as every gadget goes, announced and marked destroyed.
  if (Entry != nullptr) Destroy_Gadget(Entry);
  Entry = nullptr;
  if (ChatDisplay != nullptr) ChatDisplay->Release_Ref();
  delete Link;
}

// The pointer is borrowed: it stays good only while the mesh keeps the part, and the caller must
// not release it. Null means no model, no name or no such part.
RenderObjClass* ChatPanelInterface::Peek_Part(const char* name) const {
  if (InterfaceMesh == nullptr || name == nullptr) return nullptr;
  RenderObjClass* part = InterfaceMesh->Get_Sub_Object_By_Name(name);
  if (part != nullptr) part->Release_Ref();  // the mesh keeps it
  return part;
}

// Gives null both when the command has no gadget and when its gadget is of another type, so
// callers need just one test.
SubObjectButtonClass* ChatPanelInterface::Peek_Button(uint32_t command) const {
  return dynamic_cast<SubObjectButtonClass*>(Peek_Gadget_Of(command));
}

void ChatPanelInterface::Set_Part_Hidden(const char* name, bool hidden) {
  if (RenderObjClass* part = Peek_Part(name)) part->Set_Hidden(hidden);
}

// Enabled and visible always change together; a missing button is ignored, which lets callers run
// without the model.
void ChatPanelInterface::Show_Button(uint32_t command, bool on) {
  SubObjectButtonClass* button = Peek_Button(command);
  if (button == nullptr) return;
  button->Set_Enabled(on);
  button->Set_Hidden(!on);
}

// Reports a failure when the font manager, the mesh or the named text is missing. Callers that may
// run without the model therefore test InterfaceMesh first.
void ChatPanelInterface::Set_Mesh_Text(const char* name, const std::string& text) {
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  FontSys* font = fonts != nullptr && InterfaceMesh != nullptr ? fonts->Get_Text(name, InterfaceMesh) : nullptr;
  if (font == nullptr) {
    Fail_If_Reported("!font", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  font->Change_Text(text.c_str(), 0);
}

// Members that are still set are kept, so the display, the cockpit, the warning object, the popup
// and the picture are each made once. The order counts: the saved default is read before the menus
// are filled, and the buttons exist before the speaker state is applied.
void ChatPanelInterface::Load_Layout() {
  // The chat display is made even without the panel's model, so that no chat line is lost.
  if (ChatDisplay == nullptr) {
    ChatDisplay = new ChatInterface(reinterpret_cast<SpaceClientClass*>(Get_Key_Context()));
    ChatDisplay->Set_Sort_Parent(this);
    Entry = new ChatGadgetClass(ChatDisplay, this, ChatDisplay);
    ChatDisplay->Set_Entry(Entry);
    // The entry takes the keys while it types: it joins the display's gadgets (the panel owns it).
    ChatDisplay->Add_Gadget(Entry, 0, true, true);
  }
  // Must come before the first Refresh_Channels: with an empty label it would take the first
  // available channel as the default and write that over the saved options.
  DefaultChannelType = Link->Get_Int_Option("Chat_Default_Channel", -1);
  DefaultChannelLabel = Link->Get_String_Option("Channel_Label");
  // Primed here so that the first Update does not take the current view for a change and rebuild
  // the emote menu.
  LastStarbase = Link->In_Starbase_View();
  if (!Load_Mesh("tsi05b", "fa_tsi05b.ini")) {
    // Without the model the menus keep their items (no gadgets), so that their choices still work.
    for (int menu = 0; menu < NUM_COMBO; ++menu) Refresh_Channels(menu);
    return;
  }
  if (Cockpit == nullptr) {
    // Unlike Peek_Part, this keeps the reference that the lookup returned; the destructor releases
    // it.
    Cockpit = InterfaceMesh->Get_Sub_Object_By_Name("cockpit");
    if (Cockpit != nullptr) Cockpit->Set_Hidden(true);
  }
  if (ConnectBreak == nullptr) {
    QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
    ConnectBreak = assets != nullptr ? assets->Create_Render_Obj("connect_break") : nullptr;
    if (ConnectBreak != nullptr) {
      // A bone index of 0 counts as missing, like a negative one. If the bone is missing or
      // attaching fails, the object is added to the panel by itself.
      if (InterfaceMesh->Get_Bone_Index("frame_detail") <= 0 || !InterfaceMesh->Attach_To_Bone(ConnectBreak, "frame_detail"))
        Add_Render_Object(ConnectBreak);
      ConnectBreak->Set_Hidden(true);
    }
  }
  ConnectionWarning = false;
  WarningShown = false;

  SubObjectButtonClass* max = Add_Button(COMMAND_EXPAND, "RESIZE_MAX00", nullptr);
  SubObjectButtonClass* min = Add_Button(COMMAND_COLLAPSE, "RESIZE_MIN00", nullptr);
  SubObjectButtonClass* dest = Add_Button(COMMAND_DESTINATION, "DEST_BOX", "dest_TSI05B");
  Add_Button(COMMAND_MESSAGE, "B05", "message_TSI05B");
  SubObjectButtonClass* avatar = Add_Button(COMMAND_AVATAR, "AVATAR_THEM", nullptr);
  SubObjectButtonClass* frame = Add_Button(COMMAND_AVATAR_FRAME, "FRAME_DETAIL_MI", nullptr);
  if (max != nullptr) max->Set_Tool_Tip(TOOLTIP_SECTION, "RESIZE_MAX");
  if (min != nullptr) min->Set_Tool_Tip(TOOLTIP_SECTION, "RESIZE_MIN");
  if (avatar != nullptr) avatar->Set_Tool_Tip(TOOLTIP_SECTION, "AVATAR_THEM");
  if (frame != nullptr) frame->Set_Tool_Tip(TOOLTIP_SECTION, "AVATAR_THEM");
  if (frame != nullptr && avatar != nullptr) frame->Set_Sort_Order_After(-1, avatar);
  if (max != nullptr && frame != nullptr) max->Set_Sort_Order_After(-1, frame);
  if (min != nullptr && frame != nullptr) min->Set_Sort_Order_After(-1, frame);
  if (dest != nullptr) {
    // Stays off until Update sees a typing gadget in the chat display.
    dest->Set_Enabled(false);
    dest->Set_Hidden(true);
  }
  Show_Message_Button(false, nullptr);

  if (ReplyPopup == nullptr) {
    ReplyPopup = new OptionPopupInterface(Get_Key_Context());
    ReplyPopup->Set_Sort_Parent(this);
  }
  if (Picture == nullptr) Picture = new AvatarPIPClass();
  // Applies the state without a speaker: no name, no picture and both frames hidden. It needs the
  // resize and avatar buttons made above.
  Update_Speaker_Name(false);

  if (GadgetSlider* slider = Add_Slider(COMMAND_SLIDER)) {
    // A model without the slider's track leaves the slider out of it.
    if (InterfaceMesh->Get_Bone_Index("slider_00_min") != 0 && InterfaceMesh->Get_Bone_Index("slider_00_max") != 0)
      slider->Setup(InterfaceMesh, false, 0);
  }
  for (int menu = 0; menu < NUM_COMBO; ++menu) Refresh_Channels(menu);
  OpenMenu = -1;
}

// Makes the menu's combo box when first needed and copies Menus[menu] into it. The group, options
// and help menus are filled only at that point; the channels and emotes menus are closed, emptied
// and refilled on each call. Every early return leaves Menus[menu] filled.
void ChatPanelInterface::Sync_Menu(int menu) {
  if (InterfaceMesh == nullptr || menu < 0 || menu >= NUM_COMBO) return;
  const MenuLook& look = MENU_LOOKS[menu];
  ComboBoxClass*& combo = Combos[menu];
  if (combo == nullptr) {
    if (InterfaceMesh->Get_Bone_Index(look.Button) <= 0) return;  // a model without the menu's button
    // Without the menus' model the menus keep their items (no gadgets), so that their choices still work.
    QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
    // Created only to learn whether the menus' model exists, and released at once.
    RenderObjClass* probe = assets != nullptr ? assets->Create_Render_Obj(MENU_MODEL) : nullptr;
    if (probe == nullptr) return;
    probe->Release_Ref();
    // The choice command is shared by all the menus while the opening command differs by menu
    // number. That is why Open_Menu has to record OpenMenu before a choice can be read.
    combo = new ComboBoxClass(this, MENU_SORT_VALUE, InterfaceMesh, look.Button, COMMAND_MENU_CHOICE,
                              COMMAND_MENU_FIRST + uint32_t(menu), look.Layout, look.Rows, MENU_MODEL);
    combo->Set_Sort_Parent(this);
  } else if (menu == MENU_GROUP || menu == MENU_OPTIONS || menu == MENU_HELP) {
    return;  // fixed items, made once
  } else {
    // The list is closed and the combo deactivated before its items are replaced; the last line of
    // the method activates it again if the panel is active.
    combo->Close_List();
    if (combo->Is_Active()) combo->Deactivate();
  }
  combo->Clear_Items();
  for (const std::string& item : Menus[menu]) combo->Add_Item(item.c_str());
  combo->Mark_Rows(0, int(Menus[menu].size()));
  combo->Set_Menu_Mode(true);
  combo->Set_Caption(look.Caption);
  if (Is_Active() && !combo->Is_Active() && combo->Get_View() != nullptr) combo->Activate();
}

// Adds a reference that the caller must release; the result is null before Load_Layout has run.
ChatInterface* ChatPanelInterface::Get_Chat_Display() {
  if (ChatDisplay != nullptr) ChatDisplay->Add_Ref();
  return ChatDisplay;
}

void ChatPanelInterface::Add_Control_Keys(ControlKeysManager* manager) {
  if (manager == nullptr) {
    Fail_If_Reported("!manager", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // Remove_Control_Keys must name the same "Help" control to undo this.
  manager->Add_User_Keys(this, "Help", COMMAND_HELP, 0);
}

void ChatPanelInterface::Remove_Control_Keys(ControlKeysManager* manager) {
  if (manager == nullptr) {
    Fail_If_Reported("!manager", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  manager->Remove_Restore_Keys(this, "Help", 0);
}

// Sets up the picture and the display first, then activates the panel itself, and the combos last.
// The reply popup only receives the view here; Update activates it when the menu opens.
void ChatPanelInterface::Activate() {
  {
    // The inner block ends this sort's lifetime before the base class is activated.
    LocalInterfaceSort sort(this);
    SubObjectButtonClass* avatar = Peek_Button(COMMAND_AVATAR);
    HudClientInterface* client = Link->Get_Hud_Client();
    if (Picture != nullptr && avatar != nullptr && client != nullptr) {
      Picture->Init(client, avatar->Peek_Render_Object(), false, this);
      // A speaker shown before the panel went away is shown again.
      PictureShowing = false;
      if (SpeakerID != 0 && Expanded) Show_Picture(SpeakerID);
    }
    RenderObjClass* text_box = Peek_Part("text box");
    RenderObjClass* text_input = Peek_Part("text_input");
    GadgetSlider* slider = dynamic_cast<GadgetSlider*>(Peek_Gadget_Of(COMMAND_SLIDER));
    // The test for a null PanelDisplay keeps a second Activate from pushing another display;
    // Deactivate resets it. All the parts named here are needed, so a model lacking one leaves the
    // current display in place.
    if (ChatDisplay != nullptr && slider != nullptr && text_box != nullptr && text_input != nullptr &&
        PanelDisplay == nullptr && Get_View() != nullptr) {
      ChatDisplay->Hide_Display();
      PanelDisplay = ChatDisplay->Push_Display(Get_View(), text_box, nullptr, text_input);
      ChatDisplay->Set_Display_Slider(PanelDisplay, slider);
      ChatDisplay->Layout_Display();
    }
  }
  ChatPanelBaseClass::Activate();
  if (ReplyPopup != nullptr && Get_View() != nullptr && ReplyPopup->Get_View() != Get_View())
    ReplyPopup->Set_View(Get_View(), false);
  for (ComboBoxClass* combo : Combos)
    if (combo != nullptr && combo->Get_View() != nullptr && !combo->Is_Active()) combo->Activate();
}

// Removes the panel's display and forgets it, so that the next Activate pushes a fresh one onto
// the model. The combos are only deactivated and keep their items.
void ChatPanelInterface::Deactivate() {
  OpenMenu = -1;
  if (ChatDisplay != nullptr && PanelDisplay != nullptr) ChatDisplay->Remove_Display(PanelDisplay, true);
  PanelDisplay = nullptr;
  for (ComboBoxClass* combo : Combos)
    if (combo != nullptr && combo->Is_Active()) combo->Deactivate();
  InterfaceClass::Deactivate();
}

// Passes the view on to every child window, so that they enter and leave together with the panel.
// Menu, option and light windows get it without being activated. The combos come last, after the
// emotes are refilled, and become active only if there is a view and the panel is active.
void ChatPanelInterface::Set_View(ViewClass* view, bool activate) {
  if (view == Get_View()) return;
  {
    LocalInterfaceSort sort(this);
    InterfaceClass::Set_View(view, activate);
    if (ChatDisplay != nullptr) ChatDisplay->Set_View(view, view != nullptr);
    if (MenuWindow != nullptr) MenuWindow->Set_View(view, false);
    if (OptionWindow != nullptr) OptionWindow->Set_View(view, false);
    if (LightEditor != nullptr) LightEditor->Set_View(view, false);
    if (ReplyPopup != nullptr) ReplyPopup->Set_View(view, false);
  }
  Refresh_Channels(MENU_EMOTES);
  for (ComboBoxClass* combo : Combos) {
    if (combo == nullptr) continue;
    combo->Close_List();
    combo->Set_View(view, view != nullptr && Is_Active());
  }
}

// Returns a window whose reference passes to the caller, normally to be placed in one of the
// window slots, or null when no Create_Dialog hook is set, which is also reported.
ChatPanelBaseClass* ChatPanelInterface::Open_Dialog(int32_t kind, int32_t mode, const char* text) {
  // The chat service's own windows live beside the panel; the others come through the hook.
  if (ChatPanelBaseClass* window = Make_Chat_Service_Window(this, kind, mode, text)) return window;
  if (Dialog_Hooks().Create_Dialog == nullptr) {
    Fail_If_Reported("chat panel dialog not available (Create_Dialog not set)", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  return Dialog_Hooks().Create_Dialog(this, kind, mode, text);
}

// Takes over the caller's reference and closes the window that held the slot, so at most one menu
// window is kept. Null just closes the current one. Without a view the window is still kept, and
// Set_View hands it the view later.
void ChatPanelInterface::Place_Menu_Window(ChatPanelBaseClass* window) {
  Close_Menu_Window();
  MenuWindow = window;
  if (MenuWindow != nullptr && Get_View() != nullptr) MenuWindow->Set_View(Get_View(), true);
}

// The window leaves the view before its reference is released, and the pointer is cleared so that
// a repeated call does nothing.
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

// Works like Place_Menu_Window for a slot of its own, so the editor can stay open beside a menu or
// option window.
void ChatPanelInterface::Open_Light_Window(ChatPanelBaseClass* editor) {
  Close_Light_Window();
  LightEditor = editor;
  if (LightEditor != nullptr && Get_View() != nullptr) LightEditor->Set_View(Get_View(), true);
}

void ChatPanelInterface::Close_Light_Window() {
  if (LightEditor == nullptr) return;
  LightEditor->Set_View(nullptr, false);
  LightEditor->Release_Ref();
  LightEditor = nullptr;
}

// Turns the two pending numbers into windows, one for the menu slot and one for the option slot. A
// number waits while its slot is taken, so the slots are first checked for closed windows.
void ChatPanelInterface::Open_Pending_Windows() {
  Release_If_Closed(MenuWindow);
  Release_If_Closed(LightEditor);
  if (PendingRadioState != 0 && MenuWindow == nullptr) {
    struct Radio {
      int32_t Kind, Mode;
      bool Name;
    };
    // State n uses entry n - 1: state 8 opens the private channel dialog in mode 3 with the
    // channel's name, and state 6 opens the password dialog in mode 0.
    static const Radio radios[] = {
        {CHAT_DIALOG_PRIVATE_CHANNEL, 0, true},  {CHAT_DIALOG_PRIVATE_CHANNEL, 1, false},
        {CHAT_DIALOG_CHANNEL_ENTRY, 0, false},   {CHAT_DIALOG_CHANNEL_ENTRY, 1, false},
        {CHAT_DIALOG_PRIVATE_CHANNEL, 2, false}, {CHAT_DIALOG_CHANNEL_PASSWORD, 0, false},
        {CHAT_DIALOG_CHANNEL_PASSWORD, 1, false}, {CHAT_DIALOG_PRIVATE_CHANNEL, 3, true},
        {CHAT_DIALOG_CHANNEL_PASSWORD, 2, false}, {CHAT_DIALOG_CHANNEL_MEMBERS, 0, false},
    };
    const int n = PendingRadioState;
    // Cleared before the dialog is made, so that a state set while it opens is kept for a later
    // frame. A number outside 1 to 10 is dropped here as well.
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
        // Remembered for state 5, which then uses mode 0 instead of 1.
        MainOptionsOpened = true;
        break;
      case 2: window = Open_Dialog(CHAT_DIALOG_QUIT, 1, nullptr); break;
      case 3: window = Open_Dialog(CHAT_DIALOG_CHECK_OPTIONS, 0 * 2 + 0, nullptr); break;
      case 4: window = Open_Dialog(CHAT_DIALOG_CHECK_OPTIONS, 1 * 2 + 0, nullptr); break;
      // These modes hold a number times two plus a low bit. The low bit is 0 for windows reached
      // from the main options and 1 for those reached from the panel's menus: "Interface" there
      // gives 2 * 2 + 1 = 5, state 7 here gives 4.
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
  // The frame time is in milliseconds, while Update counts in seconds.
  Update(float(QF3D::Get_Frame_Time()) / 1000.0f);
}

// One frame's work, mostly comparing current state with the remembered Last... values so that
// menus and model parts are touched only on a change. Pending windows come first; the reply
// popup's choice is fetched before Poll_Reply_Menu consumes it, and the popup is taken down after
// that poll has closed the menu.
void ChatPanelInterface::Update(float seconds) {
  Open_Pending_Windows();
  // The reply menu's popup: shown while the menu is open, its choice polled each frame.
  if (ReplyPopup != nullptr) {
    if (ReplyMenuOpen && !ReplyPopupShown) {
      ReplyPopup->Set_Options(ReplyOptions);
      if (ReplyPopup->Get_View() != nullptr) ReplyPopup->Activate();
      ReplyPopupShown = true;
    }
    const uint32_t choice = ReplyPopup->Popup_Take_Choice();
    // Zero is not copied, so a choice already waiting in ReplyChoice is not lost.
    if (choice != 0) ReplyChoice = int(choice);
  }
  // A click beside the open reply menu closes it (after the button that opened it was let go).
  Poll_Reply_Menu(ReplyPopupShown && (Input_Is_Key_Down(1) || Input_Is_Key_Down(2)));
  if (ReplyPopup != nullptr && ReplyPopupShown && !ReplyMenuOpen) {
    if (ReplyPopup->Is_Active()) ReplyPopup->Deactivate();
    ReplyPopupShown = false;
  }
  Refresh_Speaker();
  if (ChatDisplay != nullptr) {
    const bool hidden = ChatDisplay->Is_Display_Hidden();
    // The frame parts follow the display's hidden state and are set only when it flips.
    if (hidden != LastHidden) {
      LastHidden = hidden;
      for (const char* name : {"new_frame01", "bar_cargo01", "grid"}) Set_Part_Hidden(name, hidden);
    }
  }
  const bool typing = ChatDisplay != nullptr && ChatDisplay->Get_Typing_Gadget() != nullptr;
  Show_Button(COMMAND_DESTINATION, typing);
  // The join requests go out once in the panel's life, from its first frame rather than from its
  // construction.
  if (FirstUpdate) {
    FirstUpdate = false;
    Join_Public_Channels();
  }
  if (ConnectionWarning) {
    WarningTime += seconds;
    if (WarningTime > WARNING_BLINK_SECONDS) {
      // Subtracting the interval instead of zeroing the timer keeps the blink even: after 1.2
      // intervals, 0.2 counts towards the next flip.
      WarningTime -= WARNING_BLINK_SECONDS;
      WarningShown = !WarningShown;
      if (ConnectBreak != nullptr) ConnectBreak->Set_Hidden(!WarningShown);
    }
  }
  const bool grouped = Link->Is_Grouped();
  const bool guild = Link->Is_In_Guild();
  // Membership decides whether the Guild and Group rows are available, so a change rebuilds the
  // menu and may replace the default channel.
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
  // The choice command that follows carries no menu number; Handle_Command looks here to know
  // which combo to read.
  OpenMenu = menu;
  if (menu == MENU_CHANNELS && Combos[menu] != nullptr) Combos[menu]->Find_Item(DefaultChannelLabel.c_str());
}

bool ChatPanelInterface::Handle_Command(uint32_t command) {
  switch (command) {
    case COMMAND_EXPAND: Set_Expanded(true); break;
    case COMMAND_COLLAPSE: Set_Expanded(false); break;
    case COMMAND_DESTINATION:
      Link->Play_Sound("TextClick03.wav");
      // Rebuilt on each click because options, group, guild or private channel may have changed
      // since the last one.
      Build_Destination_List();
      Cycle_Destination(false);
      break;
    case COMMAND_MESSAGE: Show_Message_Button(false, nullptr); break;
    case COMMAND_AVATAR:
    case COMMAND_AVATAR_FRAME: Tell_Target(); break;
    case COMMAND_MENU_CHOICE: {
      Link->Play_Sound("TextClick03.wav");
      // The open menu's chosen row, else the item chosen through Choose_Menu_Item.
      std::string item = ChosenItem;
      if (OpenMenu >= 0 && Combos[OpenMenu] != nullptr) {
        const int index = Combos[OpenMenu]->Get_Selected();
        if (index >= 0 && index < Combos[OpenMenu]->Get_Item_Count()) item = Combos[OpenMenu]->Get_Item(index);
      }
      Handle_Menu_Choice(item);
      // Forgotten after use, so that a later choice made without an open menu falls back to
      // ChosenItem.
      OpenMenu = -1;
      break;
    }
    case COMMAND_HELP: Place_Menu_Window(Open_Dialog(CHAT_DIALOG_BROWSER, 6, "Online Manual")); break;
    case COMMAND_SLIDER:
      if (ChatDisplay != nullptr) ChatDisplay->Scroll_From_Slider();
      break;
    default:
      // The offset from COMMAND_MENU_FIRST is the menu number, so an offset of 4 opens the menu
      // captioned "Emote".
      if (command >= COMMAND_MENU_FIRST && command < COMMAND_MENU_FIRST + static_cast<uint32_t>(NUM_COMBO))
        Open_Menu(static_cast<int>(command - COMMAND_MENU_FIRST));
      break;
  }
  return false;
}

// The view decides both the table and the route: in a starbase a speech track is built and sent as
// a packet, while in space the slash command is handed to Link, provided it allows emotes. An item
// from the other view's table is ignored.
void ChatPanelInterface::Do_Emote(const std::string& item) {
  if (Link->In_Starbase_View()) {
    // The player's figure acts the emote: its speech track of the command goes to the others as a
    // chat stream. Without the figure nothing is sent.
    for (const Emote& e : STARBASE_EMOTES) {
      if (item != e.Item) continue;
      ChatEditStreamClass track;
      if (!Link->Build_Speech(e.Command, track)) return;
      ChatstreamPacketClass stream(Link->Get_Player_ID(), track.Get_Data(), track.Get_Size(), 1, nullptr);
      Link->Send_Packet(&stream);
      return;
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

// Finds the action by the item's text alone, whichever menu it came from, so the texts must match
// those in Refresh_Channels. Reply and private channel entries are tried first, then dialogs,
// channel rows and the private channel, with emotes last. The separator line matches nothing and
// ends harmlessly in Do_Emote.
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
    // These windows are being opened from the panel's menu, so state 5 must stop using the mode
    // meant for the main options.
    if (item == "Control" || item == "Interface" || item == "Graphics" || item == "Sound") MainOptionsOpened = false;
    Place_Menu_Window(Open_Dialog(c.Kind, c.Mode, item == "Self Help" ? "Knowledgebase" : nullptr));
    return;
  }
  // A channel of the table, or the private channel.
  for (int row = 0; row < CHAT_CHANNEL_ROWS; ++row) {
    const ChatChannelRow& r = Get_Chat_Channel_Row(row);
    if (item != r.Name) continue;
    // Only the default changes here; the current destination stays until Use_Default_Channel or
    // another call sets it. Choosing "Market" stores that label and type 5 from the row's code.
    DefaultChannelLabel = item;
    Link->Set_String_Option("Channel_Label", DefaultChannelLabel.c_str());
    DefaultChannelType = std::atoi(r.Code);
    Link->Set_Int_Option("Chat_Default_Channel", DefaultChannelType);
    Link->Add_Chat_Message(13, ("Setting chat channel to " + item + ".").c_str());
    return;
  }
  // The private channel's entry carries the "Private " prefix, and the label keeps it, because
  // Refresh_Channels looks for that prefix to tell when the default has gone stale.
  if (!PrivateChannel.empty() && item == "Private " + PrivateChannel) {
    DefaultChannelLabel = item;
    DefaultChannelType = 4;
    Link->Set_Int_Option("Chat_Default_Channel", 4);
    Link->Add_Chat_Message(13, ("Setting chat channel to " + item + ".").c_str());
    return;
  }
  Do_Emote(item);
}

// A null text leaves the previous message in place. The text is remembered even without a model to
// draw it on.
void ChatPanelInterface::Show_Message_Button(bool show, const char* text) {
  Show_Button(COMMAND_MESSAGE, show);
  if (text != nullptr) {
    MessageText = text;
    if (InterfaceMesh != nullptr) Set_Mesh_Text("message_TSI05B", MessageText);
  }
  MessageButtonShowing = show;
}

// Restarts the blink from its hidden phase: the sign first appears after one full interval, and
// switching the warning off hides it at once.
void ChatPanelInterface::Set_Connection_Warning(bool on) {
  WarningTime = 0.0f;
  ConnectionWarning = on;
  WarningShown = false;
  if (ConnectBreak != nullptr) ConnectBreak->Set_Hidden(true);
}

// ---- the speaker picture ----

void ChatPanelInterface::Show_Picture(int32_t id) {
  if (Picture != nullptr && Picture->Peek_View() != nullptr) {
    // The picture joins the view among the panel's levels, whoever asks for it (a chat line, the main
    // view's target): outside the panel's sort list the view refuses it and the box stays empty.
    LocalInterfaceSort sort(this);
    Picture->Show_Avatar(nullptr, id, nullptr);
  }
  // Set even if there was no view to show the picture in; Activate clears the flag and asks for
  // the picture again.
  PictureShowing = true;
}

void ChatPanelInterface::Clear_Picture() {
  if (Picture != nullptr) Picture->Clear_Avatar();
  PictureShowing = false;
}

// Keeps two ids: the speaker on show and a pinned one to return to. The main target, or a forced
// call, sets both; any other speaker replaces only the first. With 5 pinned, a line from 9 shows
// 9, and Refresh_Speaker later goes back to 5. An object that no longer exists clears both ids.
void ChatPanelInterface::Show_Speaker_Avatar(int32_t id, bool force) {
  if (Link->In_Starbase_View()) return;
  if (!Link->Object_Exists(id)) {
    SpeakerID = PinnedSpeakerID = 0;
    return;
  }
  if (Link->Is_Main_Target(id) || force) {
    // The same speaker talking again must not restart the picture.
    if (id != SpeakerID) {
      Clear_Picture();
      SpeakerID = id;
      Show_Picture(id);
    }
    PinnedSpeakerID = id;
    if (AvatarClass* avatar = Link->Find_Avatar(id)) avatar->Enable_Update(1);
    SpeakerName = Link->Get_Object_Name(id);
  } else if (id != SpeakerID) {
    if (PinnedSpeakerID != 0) Clear_Picture();
    SpeakerID = id;
    Show_Picture(id);
    if (AvatarClass* avatar = Link->Find_Avatar(id)) avatar->Enable_Update(2);
    SpeakerName = Link->Get_Object_Name(id);
  }
  // Reapplies the current size to the new speaker. In the collapsed state this clears the picture
  // that was just requested, since only the big frame shows one.
  Set_Expanded(Expanded);
}

void ChatPanelInterface::Hide_Speaker_Avatar() {
  // Returning early with no speaker also avoids the two sounds that Set_Expanded plays.
  if (SpeakerID == 0 && PinnedSpeakerID == 0) return;
  Clear_Picture();
  SpeakerID = PinnedSpeakerID = 0;
  SpeakerName.clear();
  Set_Expanded(Expanded);
}

void ChatPanelInterface::Refresh_Speaker() {
  if (SpeakerID != 0) {
    AvatarClass* avatar = Link->Find_Avatar(SpeakerID);
    // A missing avatar alone does not end the speaker: either the object is gone or its avatar
    // reports update mode 0.
    if (!Link->Object_Exists(SpeakerID) || (avatar != nullptr && avatar->Get_Update_Mode() == 0)) {
      Clear_Picture();
      if (Cockpit != nullptr) Cockpit->Set_Hidden(true);
      if (SpeakerID == PinnedSpeakerID) {
        SpeakerID = PinnedSpeakerID = 0;
      } else {
        // A passing speaker gives way to the pinned one, or to none if that id is 0. The pinned
        // speaker may have gone too; the next frame's check finds that out.
        SpeakerID = PinnedSpeakerID;
        if (SpeakerID != 0) SpeakerName = Link->Get_Object_Name(SpeakerID);
      }
      if (SpeakerID != 0 && Expanded) Show_Picture(SpeakerID);
    }
  }
  Update_Speaker_Name(SpeakerID != 0);
}

// Runs every frame, so the mesh text is written only when SpeakerName differs from ShownName.
// Without a speaker the picture is cleared and both frames are hidden; with one, exactly one frame
// is shown, depending on Expanded.
void ChatPanelInterface::Update_Speaker_Name(bool has_speaker) {
  if (!has_speaker) {
    if (SubObjectButtonClass* avatar = Peek_Button(COMMAND_AVATAR)) avatar->Set_Tool_Tip_Text(nullptr);
    if (!SpeakerName.empty() || ShownName != "") {
      SpeakerName.clear();
      ShownName.clear();
      if (InterfaceMesh != nullptr) Set_Mesh_Text("avatar_name_TSI05B", "");
    }
    Clear_Picture();
    if (Cockpit != nullptr) Cockpit->Set_Hidden(true);
    Show_Big_Frame(false);
    Show_Small_Frame(false);
    return;
  }
  if (SpeakerName != ShownName) {
    ShownName = SpeakerName;
    if (InterfaceMesh != nullptr) Set_Mesh_Text("avatar_name_TSI05B", ShownName);
  }
  Show_Big_Frame(Expanded);
  Show_Small_Frame(!Expanded);
}

void ChatPanelInterface::Set_Expanded(bool on) {
  Expanded = on;
  if (on) {
    // PictureShowing keeps a picture that is already up from being requested twice when the size
    // is merely reapplied.
    if (SpeakerID != 0 && !PictureShowing) Show_Picture(SpeakerID);
    if (Cockpit != nullptr) Cockpit->Set_Hidden(false);
  } else {
    Clear_Picture();
    if (Cockpit != nullptr) Cockpit->Set_Hidden(true);
  }
  Show_Big_Frame(on);
  Show_Small_Frame(!on);
  Link->Play_Sound("TextClick01.wav");
  Link->Play_Sound("vidscreen_1.wav");
}

// Shows or hides the expanded frame with its collapse button. Callers set this frame before the
// small one, and each touches the avatar's tip only when turned on, so the tip appears in the big
// frame and is removed in the small one.
void ChatPanelInterface::Show_Big_Frame(bool on) {
  if (InterfaceMesh == nullptr) return;
  RenderObjClass* frame = Peek_Part("FRAME_DETAIL");
  RenderObjClass* button_frame = Peek_Part("RESIZE_MIN01");
  if (frame != nullptr) frame->Set_Hidden(!on);
  if (button_frame != nullptr) button_frame->Set_Hidden(!on);
  Show_Button(COMMAND_COLLAPSE, on);
  if (on) {
    if (SubObjectButtonClass* avatar = Peek_Button(COMMAND_AVATAR)) {
      avatar->Set_Enabled(true);
      avatar->Set_Tool_Tip(TOOLTIP_SECTION, "AVATAR_THEM");
    }
  }
}

void ChatPanelInterface::Show_Small_Frame(bool on) {
  if (InterfaceMesh == nullptr) return;
  RenderObjClass* frame = Peek_Part("FRAME_DETAIL_MI");
  RenderObjClass* button_frame = Peek_Part("RESIZE_MAX01");
  if (frame != nullptr) frame->Set_Hidden(!on);
  if (button_frame != nullptr) button_frame->Set_Hidden(!on);
  Show_Button(COMMAND_EXPAND, on);
  if (SubObjectButtonClass* avatar = Peek_Button(COMMAND_AVATAR)) {
    if (!on) avatar->Set_Enabled(true);
    else avatar->Set_Tool_Tip_Text(nullptr);
  }
}

// Makes the targeted player the tell destination and starts talking to that target. It does
// nothing in a starbase or without a player target, so the correspondents are not disturbed by an
// empty name.
void ChatPanelInterface::Tell_Target() {
  if (Link == nullptr) {
    Fail_If_Reported("!sclient", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (Link->In_Starbase_View()) return;
  std::string name;
  if (!Link->Get_Player_Target_Name(name)) return;
  Add_Reply_Name(name.c_str());
  Link->Talk_To_Target(true);
}
