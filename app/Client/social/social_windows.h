#pragma once
// The chat service's windows as the chat panel opens them from its menus and radio states (friends,
// ignore list, private channel dialogs, channel members, guild), and the session's seams that reach
// them: the chat lists and events, the guild messages and the guild data's changes.

#include <cstdint>

class ChatPanelBaseClass;
class ChatPanelInterface;

// The window of that dialog kind, laid out; null for a kind that belongs to another area.
ChatPanelBaseClass* Make_Chat_Service_Window(ChatPanelInterface* panel, int32_t kind, int32_t mode, const char* text);

// Fills the session's friends, ignore-list, channel-member and guild entries (part of the chat hooks).
void Install_Chat_Service_Hooks();
void Remove_Chat_Service_Hooks();
