#pragma once
// The maker of the chat panel's dialogs (its ChatPanelDialogHooks::Create_Dialog): the option screens,
// the control keys, the slash command list, the popup browser and the petition windows, laid out.
// Installed by the program's start-up (app/Client/client_hooks.cpp).

#include <cstdint>
#include <memory>

class ChatPanelBaseClass;
class ChatPanelInterface;
class OptionServices;

// The window of the kind (ChatPanelDialog) and mode, laid out; null for a kind made elsewhere.
ChatPanelBaseClass* Make_Option_Dialog(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services, int32_t kind,
                                       int32_t mode, const char* text);
// The same with the services of the panel's game client.
ChatPanelBaseClass* Create_Option_Dialog(ChatPanelInterface* panel, int32_t kind, int32_t mode, const char* text);

// The light editor of the current view (the starbase room's, else the space sector's), laid out, for
// the debug mode's Z key; null outside the debug mode.
ChatPanelBaseClass* Create_Light_Editor(ChatPanelInterface* panel);

void Install_Option_Dialog_Hooks();
void Remove_Option_Dialog_Hooks();
