#pragma once
// What the 3D device last presented into a window, for the window layer: a message box drawn in the
// window shows it, darkened, behind the box. Reading the window's own buffers does not give it back on
// every display (a double-buffered one may answer black for its front buffer), the device's kept copy
// does. Nothing here includes SDL or OpenGL.

#include <cstdint>
#include <vector>

#include "platform/kernel/win_types.h"

namespace plat::d3d8 {

// The frame that an OpenGL device made on the window (the SDL window as its HWND) last presented, as
// GetFrontBuffer reads it: 0xAARRGGBB, top row first, the back buffer's size. False when no device on
// that window has presented a frame. The OpenGL context current before the call is current after it.
// Main thread.
bool Read_Presented_Picture(HWND window, std::vector<uint32_t>& argb, int& width, int& height);

}  // namespace plat::d3d8
