#pragma once
// The galaxy map's seams toward the session and the loading view: the session's client galaxy map (made,
// fed from the galaxy map messages and released through the session's HUD and packet hooks) and the
// loading screen's route line (a galaxy-map line). Installed by the client's start-up.

class ClientGalaxyMapClass;
class SessionWindowClass;

void Install_Galaxy_Map_Hooks();
void Remove_Galaxy_Map_Hooks();
// The client galaxy map behind a session window, or null when the window is none.
ClientGalaxyMapClass* As_Client_Galaxy_Map(SessionWindowClass* window);
