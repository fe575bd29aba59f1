#pragma once
// The galaxy map's seam toward the loading view: the loading screen's route line is a galaxy-map line.
// Installed by the client's start-up.

void Install_Galaxy_Map_Hooks();
void Remove_Galaxy_Map_Hooks();
