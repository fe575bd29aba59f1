/*
 * Creates the chat panel's dialogs from a kind and a mode. The installed hook calls
 * Create_Option_Dialog, which takes the game client from the panel's key context, wraps it in
 * services and hands over to Make_Option_Dialog. The light editor goes its own way, since it
 * depends on the debug mode and the current view. Each window is constructed first and laid out
 * afterwards.
 */
#include "app/Client/options/option_dialogs.h"

#include "app/Client/hud/ui_starbase.h"
#include "app/Client/options/ui_light_editors.h"
#include "app/Client/options/ui_option_control_keys.h"
#include "app/Client/options/ui_option_menus.h"
#include "app/Client/options/ui_option_settings.h"
#include "app/Client/options/ui_petition.h"
#include "app/Client/options/ui_petition_player_entry.h"
#include "app/Client/options/ui_petition_stuck.h"
#include "app/Client/options/ui_popup_browser.h"
#include "app/Client/options/ui_slash_commands.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/mainview.h"
#include "app/Client/views/sbaseview.h"
#include "base/report/debug_report.h"

ChatPanelBaseClass* Make_Option_Dialog(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services, int32_t kind,
                                       int32_t mode, const char* text) {
  // The dialogs use their services without a test, so none is built without them.
  if (services == nullptr) {
    Fail_If_Reported("option dialog without a game client", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  OptionDialogBase* dialog = nullptr;
  switch (kind) {
    case CHAT_DIALOG_CHANNEL_OPTIONS: dialog = new OptionChannelInterface(panel, services, mode != 0); break;
    // The mode packs two values, a flag in the lowest bit and a number above it: 5 gives 2 and
    // true, 4 gives 2 and false. The slider options use the same packing.
    case CHAT_DIALOG_CHECK_OPTIONS: dialog = new OptionCheckInterface(panel, services, mode / 2, (mode & 1) != 0); break;
    case CHAT_DIALOG_SLIDER_OPTIONS: dialog = new OptionSliderInterface(panel, services, mode / 2, (mode & 1) != 0); break;
    case CHAT_DIALOG_CONTROL_KEYS: dialog = new OptionControlKeysInterface(panel, services, mode != 0); break;
    case CHAT_DIALOG_BROWSER: dialog = new PopupBrowserInterface(panel, services, mode, text); break;
    case CHAT_DIALOG_SLASH_COMMANDS: dialog = new SlashCommandListInterface(panel, services); break;
    case CHAT_DIALOG_PETITION: dialog = new PetitionInterface(panel, services); break;
    case CHAT_DIALOG_MAIN_OPTIONS: dialog = new OptionMainInterface(panel, services); break;
    case CHAT_DIALOG_QUIT: dialog = new OptionQuitInterface(panel, services, mode != 0); break;
    case CHAT_DIALOG_ACCOUNT: dialog = new OptionAccountInterface(panel, services, mode); break;
    default:
      DEBUG_WARN("options", "the chat panel's dialog %d is not one of the option dialogs", kind);
      return nullptr;
  }
  // Load_Layout is virtual and needs the finished object, so it runs here and not in the base
  // constructor.
  dialog->Load_Layout();
  return dialog;
}

ChatPanelBaseClass* Create_Option_Dialog(ChatPanelInterface* panel, int32_t kind, int32_t mode, const char* text) {
  if (kind == CHAT_DIALOG_LIGHT_EDITOR) return Create_Light_Editor(panel);
  // The cast is unchecked: a panel's key context has to be the SpaceClientClass itself. Without a
  // panel the client and the services are null, and Make_Option_Dialog reports it and returns
  // null.
  auto* client = panel != nullptr ? reinterpret_cast<SpaceClientClass*>(panel->Get_Key_Context()) : nullptr;
  return Make_Option_Dialog(panel, Make_Session_Option_Services(client), kind, mode, text);
}

ChatPanelBaseClass* Create_Light_Editor(ChatPanelInterface* panel) {
  auto* client = panel != nullptr ? reinterpret_cast<SpaceClientClass*>(panel->Get_Key_Context()) : nullptr;
  if (client == nullptr || !client->Get_Debug_Mode()) return nullptr;
  OptionDialogBase* editor = nullptr;
  // The kind of editor is settled here once, but the function it receives looks up the current
  // view on every call and gives null when that view is of another type. It holds the plain client
  // pointer, so the client must outlive the editor.
  if (client->In_Starbase_View()) {
    editor = new StarbaseLightEditorInterface(panel, Make_Session_Option_Services(client), [client]() -> StarbaseRoomLightsClass* {
      auto* view = dynamic_cast<StarbaseViewClass*>(client->Peek_Current_View());
      auto* room = view != nullptr ? dynamic_cast<StarbaseRoomInterface*>(view->Peek_Room_Window()) : nullptr;
      return room != nullptr ? &room->Get_Lights() : nullptr;
    });
  } else {
    editor = new SectorLightEditorInterface(panel, Make_Session_Option_Services(client), [client]() -> OrbitalManager* {
      auto* view = dynamic_cast<MainView*>(client->Peek_Current_View());
      return view != nullptr ? view->Get_Orbital_Manager() : nullptr;
    });
  }
  editor->Load_Layout();
  return editor;
}

void Install_Option_Dialog_Hooks() {
  // Changes only Create_Dialog in a copy of the current hooks, so those set by others survive.
  ChatPanelDialogHooks hooks = Get_Chat_Panel_Dialog_Hooks();
  hooks.Create_Dialog = &Create_Option_Dialog;
  Set_Chat_Panel_Dialog_Hooks(hooks);
}

void Remove_Option_Dialog_Hooks() {
  ChatPanelDialogHooks hooks = Get_Chat_Panel_Dialog_Hooks();
  // Clears the hook only while it is still this one, so a maker installed later is left in place.
  if (hooks.Create_Dialog == &Create_Option_Dialog) hooks.Create_Dialog = nullptr;
  Set_Chat_Panel_Dialog_Hooks(hooks);
}
