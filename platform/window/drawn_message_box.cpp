// The message box drawn by the window layer: its layout and picture, and its own OpenGL context.

#include "platform/window/drawn_message_box.h"

#include <SDL.h>
// Must stand before the GL headers: without it glext.h does not declare the framebuffer functions
// called further down, such as glGenFramebuffers and glBlitFramebuffer.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "base/report/debug_report.h"
#include "platform/gdi/gdi.h"
#include "platform/window/message_box_layout.h"

namespace plat::window {

namespace {

// The face of the box's text: the desktop's common sans-serif face (fontconfig gives the closest one
// installed when it is missing).
constexpr const char* DRAWN_BOX_FACE = "Liberation Sans";
constexpr int CAPTION_INDENT = 12;
// Used as it stands, without the darkening that a real backdrop gets.
constexpr uint32_t PLAIN_BACKDROP = 0x181C24;

uint32_t Opaque(uint32_t rgb) { return 0xFF000000u | (rgb & 0xFFFFFF); }

// The right and bottom edges are exclusive. The rectangle is clipped to the bitmap first, so
// callers may pass one that sticks out, and an empty or inverted one draws nothing. Bytes go in
// blue, green, red order: 0x2E3A52 is stored as 52 3A 2E.
void Fill_Dib(gdi::Dib24& dib, int left, int top, int right, int bottom, uint32_t rgb) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, dib.Width);
  bottom = std::min(bottom, dib.Height);
  for (int y = top; y < bottom; ++y) {
    uint8_t* row = dib.Row(y);
    for (int x = left; x < right; ++x) {
      row[x * 3 + 0] = uint8_t(rgb & 0xFF);
      row[x * 3 + 1] = uint8_t((rgb >> 8) & 0xFF);
      row[x * 3 + 2] = uint8_t((rgb >> 16) & 0xFF);
    }
  }
}

// A ring `thickness` wide just inside the rectangle.
void Ring_Dib(gdi::Dib24& dib, int left, int top, int right, int bottom, int thickness, uint32_t rgb) {
  // The four strips overlap at the corners, which does no harm as they share one colour.
  Fill_Dib(dib, left, top, right, top + thickness, rgb);
  Fill_Dib(dib, left, bottom - thickness, right, bottom, rgb);
  Fill_Dib(dib, left, top, left + thickness, bottom, rgb);
  Fill_Dib(dib, right - thickness, top, right, bottom, rgb);
}

// Next_Box_Character moves `at` on by at least one byte, even for bytes that are not UTF-8, so the
// loop ends. The result is the x position after the last character.
int Draw_Line(gdi::Font& font, gdi::Dib24& dib, int x, int y, const std::string& line, uint32_t rgb) {
  for (size_t at = 0; at < line.size();) x += font.Draw_Char(dib, x, y, Next_Box_Character(line, at), rgb);
  return x;
}

int Line_Width(gdi::Font& font, const std::string& line) {
  int width = 0;
  for (size_t at = 0; at < line.size();) width += font.Advance(Next_Box_Character(line, at));
  return width;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DrawnBoxPainter

DrawnBoxPainter::DrawnBoxPainter() = default;
// Defined here, where gdi.h is included: the header only forward-declares gdi::Font, and
// unique_ptr needs the whole type to delete it.
DrawnBoxPainter::~DrawnBoxPainter() = default;

// Has to succeed before the box is measured, laid out or painted, since those methods use both
// fonts without checking them.
bool DrawnBoxPainter::Open() {
  TextFont = gdi::Font::Create(DRAWN_BOX_FACE, DRAWN_BOX_FONT_HEIGHT, 400);
  BoldFont = gdi::Font::Create(DRAWN_BOX_FACE, DRAWN_BOX_FONT_HEIGHT, 700);
  if (TextFont == nullptr || BoldFont == nullptr) {
    DEBUG_WARN("window", "the message box has no font to draw its text with");
    return false;
  }
  return true;
}

int DrawnBoxPainter::Line_Height() const { return TextFont->Metrics().Height + 4; }

int DrawnBoxPainter::Text_Width(const std::string& line) const { return Line_Width(*TextFont, line); }

std::vector<std::string> DrawnBoxPainter::Wrap(const std::string& text, int width, int height) const {
  const int widest_box = std::min(DRAWN_BOX_MAX_WIDTH, width - 2 * DRAWN_BOX_MARGIN);
  // An 800 pixel wide window gives a box of min(640, 768) = 640 and 600 pixels for text. In a tiny
  // window the lower limit of eight average characters keeps the width positive.
  const int text_width = std::max(widest_box - 2 * DRAWN_BOX_PADDING, 8 * TextFont->Metrics().AveCharWidth);
  const int text_height = height - 2 * DRAWN_BOX_MARGIN - DRAWN_BOX_CAPTION_HEIGHT - DRAWN_BOX_PADDING -
                          2 * DRAWN_BOX_BUTTON_SPACE - DRAWN_BOX_BUTTON_HEIGHT;
  gdi::Font* font = TextFont.get();
  // At least two lines, because a text that is cut short needs one line for itself and one for the
  // note saying how many were left out.
  return Wrap_Box_Text(text.c_str(), text_width, size_t(std::max(2, text_height / Line_Height())),
                       [font](uint32_t code) { return font->Advance(code); });
}

void DrawnBoxPainter::Lay_Out(const std::string& text, const std::string& caption, int width, int height) {
  // Kept for Paint, which sizes its frame by them; the lower limit of 1 keeps that frame from
  // being empty.
  WindowWidth = std::max(width, 1);
  WindowHeight = std::max(height, 1);
  Caption = caption;
  Lines = Wrap(text, WindowWidth, WindowHeight);
  int widest = DRAWN_BOX_BUTTON_WIDTH;
  for (const std::string& line : Lines) widest = std::max(widest, Text_Width(line));
  // The caption is not wrapped, so it can widen the box. It has its own indent instead of the
  // text's padding, which is taken off here because the box width adds it back: a 300 pixel
  // caption counts as 300 + 24 - 40 = 284, and the box becomes 324 wide.
  widest = std::max(widest, Line_Width(*BoldFont, caption) + 2 * CAPTION_INDENT - 2 * DRAWN_BOX_PADDING);
  const int widest_box = std::min(DRAWN_BOX_MAX_WIDTH, WindowWidth - 2 * DRAWN_BOX_MARGIN);
  // The window's limit is applied last and wins over the minimum width: a 300 pixel wide window
  // gets a box of 268, not 320.
  const int box_width = std::min(std::max(widest + 2 * DRAWN_BOX_PADDING, DRAWN_BOX_MIN_WIDTH), std::max(widest_box, 1));
  const int box_height = DRAWN_BOX_CAPTION_HEIGHT + DRAWN_BOX_PADDING + int(Lines.size()) * Line_Height() +
                         2 * DRAWN_BOX_BUTTON_SPACE + DRAWN_BOX_BUTTON_HEIGHT;
  // A box larger than the window starts at 0 and runs past the far edge; Paint drops what lies
  // outside.
  Box.left = std::max(0, (WindowWidth - box_width) / 2);
  Box.top = std::max(0, (WindowHeight - box_height) / 2);
  Box.right = Box.left + box_width;
  Box.bottom = Box.top + box_height;
  Button.left = Box.left + (box_width - DRAWN_BOX_BUTTON_WIDTH) / 2;
  Button.right = Button.left + DRAWN_BOX_BUTTON_WIDTH;
  Button.bottom = Box.bottom - DRAWN_BOX_BUTTON_SPACE;
  Button.top = Button.bottom - DRAWN_BOX_BUTTON_HEIGHT;
}

void DrawnBoxPainter::Measure(const std::string& text, const std::string& caption, int width, int height,
                              int* box_width, int* box_height) {
  // This replaces Box, Button and Lines, so a window of another size needs its own Lay_Out before
  // Paint.
  Lay_Out(text, caption, width, height);
  *box_width = Box.right - Box.left;
  *box_height = Box.bottom - Box.top;
}

void DrawnBoxPainter::Paint(const std::vector<uint32_t>& backdrop, bool pressed, std::vector<uint32_t>& frame) const {
  const int w = WindowWidth, h = WindowHeight;
  frame.resize(size_t(w) * size_t(h));
  // An empty backdrop, as a failed DrawnBoxSurface::Read leaves it, or one of another pixel count
  // takes the plain colour instead.
  if (backdrop.size() == frame.size()) {
    for (size_t i = 0; i < frame.size(); ++i) {
      const uint32_t p = backdrop[i];
      // With a share of 100, a full channel of 255 becomes 25500 / 256 = 99.
      const uint32_t r = ((p >> 16) & 0xFF) * DRAWN_BOX_BACKDROP_SHARE / 256;
      const uint32_t g = ((p >> 8) & 0xFF) * DRAWN_BOX_BACKDROP_SHARE / 256;
      const uint32_t b = (p & 0xFF) * DRAWN_BOX_BACKDROP_SHARE / 256;
      frame[i] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  } else {
    std::fill(frame.begin(), frame.end(), Opaque(PLAIN_BACKDROP));
  }

  const int bw = Box.right - Box.left, bh = Box.bottom - Box.top;
  // The bitmap covers the box alone, so all drawing below counts from the box's corner, not the
  // window's.
  gdi::Dib24 dib(bw, bh);
  dib.Fill(DRAWN_BOX_FILL);
  Fill_Dib(dib, 0, 0, bw, DRAWN_BOX_CAPTION_HEIGHT, DRAWN_BOX_CAPTION_FILL);
  // Drawn after the caption bar, which would otherwise cover the frame's upper part.
  Ring_Dib(dib, 0, 0, bw, bh, 1, DRAWN_BOX_FRAME);
  const int caption_top = (DRAWN_BOX_CAPTION_HEIGHT - BoldFont->Metrics().Height) / 2;
  Draw_Line(*BoldFont, dib, CAPTION_INDENT, caption_top, Caption, DRAWN_BOX_CAPTION_INK);
  for (size_t i = 0; i < Lines.size(); ++i) {
    // Must use the same line step as the box height in Lay_Out, or the text would run into the
    // button.
    const int top = DRAWN_BOX_CAPTION_HEIGHT + DRAWN_BOX_PADDING + int(i) * Line_Height();
    Draw_Line(*TextFont, dib, DRAWN_BOX_PADDING, top, Lines[i], DRAWN_BOX_INK);
  }
  const int left = Button.left - Box.left, top = Button.top - Box.top;
  const int right = Button.right - Box.left, bottom = Button.bottom - Box.top;
  Fill_Dib(dib, left, top, right, bottom, pressed ? DRAWN_BOX_BUTTON_PRESSED : DRAWN_BOX_BUTTON_FILL);
  Ring_Dib(dib, left, top, right, bottom, 2, DRAWN_BOX_BUTTON_RING);
  const char* label = "OK";
  // A pressed button's label moves one pixel right and down.
  const int shift = pressed ? 1 : 0;
  Draw_Line(*BoldFont, dib, left + (DRAWN_BOX_BUTTON_WIDTH - Line_Width(*BoldFont, label)) / 2 + shift,
            top + (DRAWN_BOX_BUTTON_HEIGHT - BoldFont->Metrics().Height) / 2 + shift, label, DRAWN_BOX_INK);

  for (int y = 0; y < bh; ++y) {
    const int fy = Box.top + y;
    if (fy < 0 || fy >= h) continue;
    const uint8_t* row = dib.Row(y);
    for (int x = 0; x < bw; ++x) {
      const int fx = Box.left + x;
      if (fx < 0 || fx >= w) continue;
      frame[size_t(fy) * size_t(w) + size_t(fx)] =
          0xFF000000u | uint32_t(row[x * 3 + 2]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3 + 0];
    }
  }
}

// ---------------------------------------------------------------------------------------------
// DrawnBoxSurface

DrawnBoxSurface::DrawnBoxSurface(SDL_Window* window) : Window(window) {
  // Read before the new context is made, because SDL_GL_CreateContext makes its context current.
  PreviousWindow = SDL_GL_GetCurrentWindow();
  PreviousContext = SDL_GL_GetCurrentContext();
  Context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
  if (Context == nullptr) {
    // SDL's message is copied before the next SDL call can replace it.
    Error = window != nullptr ? SDL_GetError() : "no window";
    if (PreviousContext != nullptr) SDL_GL_MakeCurrent(PreviousWindow, PreviousContext);
    return;
  }
  glGenTextures(1, &Texture);
  glBindTexture(GL_TEXTURE_2D, Texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // The texture has a single level, so sampling must not expect smaller ones.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glGenFramebuffers(1, &Framebuffer);
}

DrawnBoxSurface::~DrawnBoxSurface() {
  if (Context == nullptr) return;
  // Object names belong to a context: deleting them with another one current could hit that
  // context's own objects.
  SDL_GL_MakeCurrent(Window, Context);
  glDeleteFramebuffers(1, &Framebuffer);
  glDeleteTextures(1, &Texture);
  SDL_GL_DeleteContext(Context);
  if (PreviousContext != nullptr)
    SDL_GL_MakeCurrent(PreviousWindow, PreviousContext);
  else
    SDL_GL_MakeCurrent(Window, nullptr);
}

void DrawnBoxSurface::Size(int* width, int* height) const {
  *width = *height = 0;
  if (Window != nullptr) SDL_GL_GetDrawableSize(Window, width, height);
}

bool DrawnBoxSurface::Read(std::vector<uint32_t>& argb, int* width, int* height) const {
  Size(width, height);
  argb.clear();
  if (Context == nullptr || *width <= 0 || *height <= 0) return false;
  const int w = *width, h = *height;
  // Clears errors left from earlier calls, so that the checks below see only their own.
  while (glGetError() != GL_NO_ERROR) {
  }
  // A double-buffered window shows its front buffer; a single-buffered one its only one, which a new
  // context reads already.
  GLboolean double_buffered = GL_FALSE;
  glGetBooleanv(GL_DOUBLEBUFFER, &double_buffered);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  if (double_buffered) {
    glReadBuffer(GL_FRONT);
    if (glGetError() != GL_NO_ERROR) glReadBuffer(GL_BACK);
  }
  std::vector<uint32_t> rows(size_t(w) * size_t(h));
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
  // Leaves argb empty, though width and height are already filled in.
  if (glGetError() != GL_NO_ERROR) return false;
  argb.resize(rows.size());
  // OpenGL returns the bottom row first: with h = 600, row 0 of the result comes from row 599.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      argb[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | rows[size_t(h - 1 - y) * size_t(w) + size_t(x)];
  return true;
}

void DrawnBoxSurface::Show(const std::vector<uint32_t>& argb, int width, int height) {
  // The size check keeps glTexImage2D from reading past the end of argb.
  if (Context == nullptr || width <= 0 || height <= 0 || argb.size() != size_t(width) * size_t(height)) return;
  glBindTexture(GL_TEXTURE_2D, Texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The storage is specified anew for each frame, so the size may change between calls.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Texture, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // The frame's top row first: turned upright on the way.
  glBlitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glFlush();
  SDL_GL_SwapWindow(Window);
}

}  // namespace plat::window
