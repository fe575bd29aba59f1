#pragma once
// The message box that the window layer draws itself, in the program's window, when the desktop's box
// cannot be shown (a display whose desktop box fails, as X's does without its core fonts). Internal to
// platform/window: window.cpp runs its wait; this file paints it and puts it on the window.
//
// The look: over the window's picture, darkened, a box centred in the window with a caption bar, the
// text wrapped to the window by the glyphs' own widths, and an OK button under it. A box in a window
// of its own (when there is no main window to show it in) fills that window.
//
// The picture goes to the window through an OpenGL context of the box's own, made on the window for the
// time the box is up: a 3D device that draws into the same window keeps its context, its state, its
// render targets and its frame in the making untouched, and its context is current again afterwards.
// Nothing here includes SDL or OpenGL (tests read the box's measures and colours).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/win_types.h"

struct SDL_Window;

namespace plat::gdi {
class Font;
}

namespace plat::window {

// The box's measures, in pixels.
constexpr int DRAWN_BOX_MARGIN = 16;        // kept free at each edge of the window
constexpr int DRAWN_BOX_MIN_WIDTH = 320;
constexpr int DRAWN_BOX_MAX_WIDTH = 640;
constexpr int DRAWN_BOX_CAPTION_HEIGHT = 30;
constexpr int DRAWN_BOX_PADDING = 20;       // left and right of the text, and above it
constexpr int DRAWN_BOX_BUTTON_WIDTH = 96;
constexpr int DRAWN_BOX_BUTTON_HEIGHT = 30;
constexpr int DRAWN_BOX_BUTTON_SPACE = 16;  // above and below the button
constexpr int DRAWN_BOX_FONT_HEIGHT = 15;

// The box's colours (0xRRGGBB).
constexpr uint32_t DRAWN_BOX_FRAME = 0x1E2430;
constexpr uint32_t DRAWN_BOX_CAPTION_FILL = 0x2E3A52;
constexpr uint32_t DRAWN_BOX_CAPTION_INK = 0xFFFFFF;
constexpr uint32_t DRAWN_BOX_FILL = 0xF2F2F2;
constexpr uint32_t DRAWN_BOX_INK = 0x141414;
constexpr uint32_t DRAWN_BOX_BUTTON_FILL = 0xDDE3EE;
constexpr uint32_t DRAWN_BOX_BUTTON_PRESSED = 0xBFC9DA;
constexpr uint32_t DRAWN_BOX_BUTTON_RING = 0x3E5C8A;  // the default button's ring
// The window's picture behind the box keeps this share of its brightness (of 256).
constexpr int DRAWN_BOX_BACKDROP_SHARE = 100;

// The box laid out and painted for one window size.
class DrawnBoxPainter {
 public:
  DrawnBoxPainter();
  ~DrawnBoxPainter();
  DrawnBoxPainter(const DrawnBoxPainter&) = delete;
  DrawnBoxPainter& operator=(const DrawnBoxPainter&) = delete;

  // Opens the box's fonts; false, with a report, when no face at all can be opened.
  bool Open();
  // The size of the box for the text and caption in a window of at most width x height.
  void Measure(const std::string& text, const std::string& caption, int width, int height, int* box_width,
               int* box_height);
  // Lays the box out for a window of width x height: Box and Button then hold its place.
  void Lay_Out(const std::string& text, const std::string& caption, int width, int height);
  // The window's frame (0xAARRGGBB, top row first): the backdrop (the window's picture, of the same
  // size; none: a plain dark one) darkened, the box over it; `pressed` draws the button held down.
  void Paint(const std::vector<uint32_t>& backdrop, bool pressed, std::vector<uint32_t>& frame) const;

  RECT Box{};     // in the window's pixels
  RECT Button{};
  std::vector<std::string> Lines;  // the text as the box shows it

 private:
  int Line_Height() const;
  int Text_Width(const std::string& line) const;
  std::vector<std::string> Wrap(const std::string& text, int width, int height) const;

  std::unique_ptr<gdi::Font> TextFont;
  std::unique_ptr<gdi::Font> BoldFont;
  std::string Caption;
  int WindowWidth = 0;
  int WindowHeight = 0;
};

// The box's own OpenGL context on a window, current while it lives; the context current before (with
// its window) is current again when it goes.
class DrawnBoxSurface {
 public:
  explicit DrawnBoxSurface(SDL_Window* window);
  ~DrawnBoxSurface();
  DrawnBoxSurface(const DrawnBoxSurface&) = delete;
  DrawnBoxSurface& operator=(const DrawnBoxSurface&) = delete;

  // False (with SDL's reason in Error) when no context could be made on the window.
  bool Is_Open() const { return Context != nullptr; }
  std::string Error;
  // The window's size in pixels.
  void Size(int* width, int* height) const;
  // What the window shows now (0xAARRGGBB, top row first); false when it cannot be read.
  bool Read(std::vector<uint32_t>& argb, int* width, int* height) const;
  // Puts a frame of the window's size into the window and shows it.
  void Show(const std::vector<uint32_t>& argb, int width, int height);

 private:
  SDL_Window* Window = nullptr;
  void* Context = nullptr;  // SDL's OpenGL contexts
  SDL_Window* PreviousWindow = nullptr;
  void* PreviousContext = nullptr;
  unsigned Texture = 0;
  unsigned Framebuffer = 0;
};

}  // namespace plat::window
