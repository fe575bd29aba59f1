#pragma once
// The chat panel's side of the game session's seams: the session's chat-panel entries (chat lines,
// child windows, the connection warning, the message button, talking) and the chat entries of its
// packet handlers (channel events, private senders, the speaker, failed channel entries). Installed by
// the program's start-up (app/Client/client_hooks.cpp).

class SessionWindowClass;
class ChatPanelInterface;
class UIViewClass;

void Install_Chat_Hooks();
void Remove_Chat_Hooks();

// The panel behind a session window, or null when the window is no chat panel.
ChatPanelInterface* As_Chat_Panel(SessionWindowClass* window);
// The window operations of the session's HUD seam for a chat panel; false when the window is none.
bool Activate_Chat_Panel(SessionWindowClass* window);
bool Bind_Chat_Panel(SessionWindowClass* window, UIViewClass* view);
bool Release_Chat_Panel(SessionWindowClass* window);
