#pragma once
// The chat service's windows as the chat panel opens them from its menus and radio states (friends,
// ignore list, private channel dialogs, channel members, guild), and what reaches them of the session's
// messages: the chat lists and events, the guild messages and the guild data's changes.

#include <cstdint>
#include <string>
#include <vector>

class ChatPanelBaseClass;
class ChatPanelInterface;

// The window of that dialog kind, laid out; null for a kind that belongs to another area.
ChatPanelBaseClass* Make_Chat_Service_Window(ChatPanelInterface* panel, int32_t kind, int32_t mode, const char* text);

// The panel's list windows as the session's messages reach them (session_areas.h's SessionChatPanel):
// a name added to or removed from a list window, or a list set, false without that window open; the
// window that takes channel lists (1 the channel members, -1 none); the guild window's roster request,
// open state, message lines and look at the guild data.
bool Panel_Social_Add(ChatPanelInterface* panel, int32_t list, const char* name, const char* note);
bool Panel_Social_Remove(ChatPanelInterface* panel, int32_t list, const char* name);
bool Panel_Social_Set_List(ChatPanelInterface* panel, int32_t list, const std::vector<std::string>& names,
                           const std::vector<std::string>& notes);
int32_t Panel_Guild_Window_Mode(ChatPanelInterface* panel);
void Panel_Guild_Roster_Refresh(ChatPanelInterface* panel);
bool Panel_Is_Guild_Window_Open(ChatPanelInterface* panel);
void Panel_Guild_Window_Lines(ChatPanelInterface* panel, int32_t code, const std::vector<std::string>& lines);
void Panel_Refresh_Guild_Window(ChatPanelInterface* panel);
