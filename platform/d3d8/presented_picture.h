#pragma once
// What the 3D device last presented into a window, for the window layer: a message box drawn in the
// window shows it, darkened, behind the box, and a window whose picture was lost (uncovered on a desktop
// that keeps no copy of it, shown, restored, resized) shows it again without waiting for the program's
// next frame, which a screen that stands still does not draw. Reading the window's own buffers does not
// give it back on every display (a double-buffered one may answer black for its front buffer), the
// device's kept copy does. Nothing here includes SDL or OpenGL.

#include <cstdint>
#include <vector>

#include "platform/kernel/win_types.h"

namespace plat::d3d8 {

// The frame that an OpenGL device made on the window (the SDL window as its HWND) last presented, as
// GetFrontBuffer reads it: 0xAARRGGBB, top row first, the back buffer's size; without what the frame
// drew over itself after it was kept under its overlay (the pointer that the program draws, Keep_Frame_
// Under_Overlay). False when no device on that window has presented a frame. The OpenGL context current
// before the call is current after it. Main thread.
bool Read_Presented_Picture(HWND window, std::vector<uint32_t>& argb, int& width, int& height);
// The same frame as the window shows it, with its overlay.
bool Read_Shown_Picture(HWND window, std::vector<uint32_t>& argb, int& width, int& height);

// Puts the frame that an OpenGL device made on the window last presented into the window again, as its
// present did (turned upright, brought to the window's size), and shows it. False when no device on
// that window has presented a frame or the window is not shown. Safe in the middle of the device's
// frame: the device's targets, state and frame in the making are left as they were, and the OpenGL
// context current before the call is current after it. Main thread.
bool Show_Presented_Picture(HWND window);

// Full screen keeps the display in its own mode, whatever modes it offers, and shows the device's back
// buffer fitted to the window that covers it: as large as it goes without a change of shape, centred,
// black around it. The window layer gives the program the picture's pixels for the mouse and its size
// for the client area, so that what the program draws and where it reads the mouse agree with the window
// it really has.

// Where a picture of picture_width by picture_height lies in an area of width by height when fitted to
// it (left, top, right, bottom, in the area's units); the whole area for a picture of its size or of no
// size.
RECT Fitted_Picture(int width, int height, int picture_width, int picture_height);

// The size of the picture that an OpenGL device on the window shows fitted to it (a full-screen device:
// its back buffer); false when no device on that window fits its picture (a windowed one fills the
// window). Main thread.
bool Fitted_Picture_Size(HWND window, int& width, int& height);

}  // namespace plat::d3d8
