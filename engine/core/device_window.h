#pragma once
// What the device layer asks of the window layer when it selects a display mode (DX8Hooks'
// Prepare_Window and Set_Desktop_Gamma_Ramp), done on the program's window through the platform's
// window stand-in.
//
// Windowed: a window that is not a child gets the style WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU |
// WS_MINIMIZEBOX and is sized; a sized window is placed at (0, 0) with the frame around a client area
// of width x height, and shown. Full screen: the style WS_POPUP, and the window covers the primary
// screen, above other windows.

#include "platform/d3d8/d3d8.h"

void Prepare_Device_Window(HWND window, bool windowed, int width, int height, bool resize);
// The ramp on the desktop's device context; nothing happens when there is none.
void Set_Desktop_Gamma_Ramp(const D3DGAMMARAMP& ramp);
