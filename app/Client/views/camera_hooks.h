#pragma once
// The client's install of the camera manager and the loading view into the game session's seam and into
// the client objects' display side (one step of the program's start-up).

void Install_Camera_View_Hooks();
void Remove_Camera_View_Hooks();
