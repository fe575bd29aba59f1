#pragma once
// The main window's picture as the desktop has it, for tests of what a window shows after it was covered:
// read, and overwritten as a window over it leaves it on a desktop that keeps no copy, through an OpenGL
// context of the test's own on the window (the program's contexts stay as they are); and the desktop's
// window and mouse events given through SDL's queue, as the desktop's would come.

#include <SDL2/SDL.h>

#include <cstdint>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/window/drawn_message_box.h"
#include "platform/window/window.h"

namespace windowpicture {

// The SDL window of a window handle of the window layer.
inline SDL_Window* Sdl_Window(HWND window) { return static_cast<SDL_Window*>(static_cast<void*>(window)); }

// The presentation of the program's full-screen device: an 800 x 600 picture, two back buffers, flipped.
inline D3DPRESENT_PARAMETERS Full_Screen_Presentation() {
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 800;
  pp.BackBufferHeight = 600;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 2;
  pp.SwapEffect = D3DSWAPEFFECT_FLIP;
  pp.Windowed = FALSE;
  return pp;
}

// What the window shows now (0xAARRGGBB, top row first); empty when it cannot be read.
inline std::vector<uint32_t> Shown(SDL_Window* window) {
  std::vector<uint32_t> argb;
  int width = 0, height = 0;
  plat::window::DrawnBoxSurface surface(window);
  if (!surface.Is_Open() || !surface.Read(argb, &width, &height)) argb.clear();
  return argb;
}

// Fills the window's drawable with one colour (0xRRGGBB), as another window shown over it and closed
// leaves it where nothing keeps the window's picture.
inline void Cover(SDL_Window* window, uint32_t rgb) {
  plat::window::DrawnBoxSurface surface(window);
  int width = 0, height = 0;
  surface.Size(&width, &height);
  surface.Show(std::vector<uint32_t>(size_t(width) * size_t(height), 0xFF000000u | rgb), width, height);
}

// A window event of the window in SDL's queue, as the desktop gives it.
inline bool Push_Window_Event(SDL_Window* window, SDL_WindowEventID event, int data1 = 0, int data2 = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(window);
  e.window.event = Uint8(event);
  e.window.data1 = data1;
  e.window.data2 = data2;
  return SDL_PushEvent(&e) == 1;
}

// A mouse event of the window in SDL's queue at (x, y) in the window's pixels, as the desktop gives it:
// SDL_MOUSEMOTION, or SDL_MOUSEBUTTONDOWN / SDL_MOUSEBUTTONUP of the left button.
inline bool Push_Mouse_Event(SDL_Window* window, SDL_EventType type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.windowID = SDL_GetWindowID(window);
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.windowID = SDL_GetWindowID(window);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
  }
  return SDL_PushEvent(&e) == 1;
}

// Pixels of two pictures of the same size that differ; -1 when the sizes differ.
inline int Pixels_Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
  return n;
}

}  // namespace windowpicture
