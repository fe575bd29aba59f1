#pragma once
// The main view's side of the game session's seam: the view made for the session, and the session's
// main-view entries (objects, camera, scene, cockpit windows, debris, backdrop, mode changes and the
// sector's sky, land and gas giant) answered by it. Filled by the program's start-up.

void Install_Main_View_Hooks();
void Remove_Main_View_Hooks();
