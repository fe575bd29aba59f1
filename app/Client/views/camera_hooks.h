#pragma once
// The client's install of the cinematic camera controllers into the camera manager (one step of the
// program's start-up).

void Install_Camera_View_Hooks();
void Remove_Camera_View_Hooks();
