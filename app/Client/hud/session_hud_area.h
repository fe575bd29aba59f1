#pragma once
// The game session's HUD as this folder makes it: the message line display, the client galaxy map, the
// bridge, the targeting hot keys, the space talk window, the PDA, the menu view and the verb manager,
// and the HUD's answers to the session's messages (cockpit, radar, navigation, relationships, the
// starbase rooms). Each window the session holds is a small session window around the HUD's own window;
// the functions below give the HUD's window behind a session window (null for none or another kind).

#include <memory>

#include "app/Client/session/session_areas.h"

class BridgeInterface;
class ClientGalaxyMapClass;
class HotKeysInterface;
class LineDisplayClass;
class MenuViewClass;
class PDAInterface;
class RequestTargetFinder;
class TalkTreeInterface;

SessionHudArea& Game_Hud_Area();

LineDisplayClass* As_Line_Display(SessionLineDisplay* window);
TalkTreeInterface* As_Talk_Window(SessionTalkWindow* window);
HotKeysInterface* As_Hot_Keys(SessionWindow* window);
BridgeInterface* As_Bridge(SessionBridge* window);
MenuViewClass* As_Menu_View(SessionWindow* window);
PDAInterface* As_PDA(SessionWindow* window);
ClientGalaxyMapClass* As_Client_Galaxy_Map(SessionGalaxyMap* window);
// The session's target chooser (its small cockpit object), or null.
std::shared_ptr<RequestTargetFinder> Session_Target_Finder(SpaceClientClass* client);
