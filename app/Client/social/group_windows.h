#pragma once
// The group, trade and job windows behind the views' seams: the main view's group and trade windows, the
// starbase view's job board and trade window, and the chat panel's group options window. Installed by
// the program's start-up (app/Client/client_hooks.cpp) together with the group link; the session's
// messages reach them through the social area (session_social_area.h).

#include <cstdint>

class ChatPanelBaseClass;
class ChatPanelInterface;
class ClientViewClass;
class GroupInterface;
class GroupOptionInterface;
class JobBoardInterface;
class PlayerTradeInterface;

void Install_Group_Window_Hooks();
void Remove_Group_Window_Hooks();

// The windows of a view (null when the view has none or is another kind of view).
GroupInterface* Group_Window_Of(ClientViewClass* view);
PlayerTradeInterface* Trade_Window_Of(ClientViewClass* view);
JobBoardInterface* Job_Board_Of(ClientViewClass* view);

// The chat panel's open group options window, or null.
GroupOptionInterface* Group_Options_Of(ChatPanelInterface* panel);
// The group options window of the chat panel's menus, laid out; null for another dialog kind.
ChatPanelBaseClass* Make_Group_Option_Window(ChatPanelInterface* panel, int32_t kind);
