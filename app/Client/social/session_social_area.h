#pragma once
// The game session's chat and social windows as this folder makes them: the chat panel (with its child
// windows, lists and the speaker's picture), and the group, trade and job windows the session's messages
// reach. As_Chat_Panel gives the panel behind the session's chat panel (null for none).

#include "app/Client/session/session_areas.h"

class ChatPanelInterface;

SessionSocialArea& Game_Social_Area();

ChatPanelInterface* As_Chat_Panel(SessionChatPanel* window);
