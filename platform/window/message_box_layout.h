#pragma once
// How a message box's text is laid out so that the box fits inside the program's window.
//
// The desktop's box (SDL's simple message box) takes its text as it is: one line for each line of the
// text, as wide as its widest line, centred over the window. A sentence holding a long path makes a
// line wider than the window, and the box then reaches past the window's edges and off the screen.
// So the text is wrapped first: at blanks, and a word too long for a line (a path) after a '/' or a
// '\' where it has one. The box's size is estimated from the number of characters, with a character
// as wide as the box font's widest common glyphs, so that the estimate does not fall short of the box
// the desktop draws. When even the wrapped text is too tall, its last lines give way to one saying
// how many lines were left out.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat::window {

struct MessageBoxLayout {
  std::string Text;   // the text as the box shows it, lines parted by '\n'
  int Lines = 0;      // lines shown
  int Columns = 0;    // characters in the longest line
  int Width = 0;      // the box, in pixels (estimate)
  int Height = 0;
};

// The box's measures: a character at most BOX_CHARACTER_WIDTH pixels wide on average over a line, a
// line BOX_LINE_HEIGHT high; BOX_PADDING on each side of the text, BOX_BUTTON_HEIGHT under it for the
// button row; BOX_MIN_WIDTH at least. The box keeps BOX_MARGIN from each edge of the area it is laid
// out for.
constexpr int BOX_CHARACTER_WIDTH = 11;
constexpr int BOX_LINE_HEIGHT = 20;
constexpr int BOX_PADDING = 24;
constexpr int BOX_BUTTON_HEIGHT = 64;
constexpr int BOX_MIN_WIDTH = 200;
constexpr int BOX_MARGIN = 16;

// How wide one character is, in the unit a text is wrapped in (characters for the desktop's box, pixels
// for the box the window layer draws itself).
using CharacterAdvance = std::function<int(uint32_t code)>;

// The next character of a box's text, from byte `at` on, which moves past it: the text is UTF-8, and a
// byte that begins no valid sequence stands for itself in the "ANSI" code page (Windows-1252).
uint32_t Next_Box_Character(const std::string& text, size_t& at);

// The text in UTF-8, each character as Next_Box_Character reads it. The desktop's box and the titles of
// its windows read UTF-8 only: handed this, they show the characters the drawn box shows.
std::string Box_Text_As_Utf8(const char* text);

// The text's lines, wrapped to `width` at blanks (and a word too wide for a line after a '/' or a '\'
// where it has one), each character `advance` wide (0 or more). When there are more than `most_lines`
// (2 at least), the last line shown gives way to one saying how many were left out. Each character is
// measured once: the time grows with the text's length, also for one long word.
std::vector<std::string> Wrap_Box_Text(const char* text, int width, size_t most_lines, const CharacterAdvance& advance);

// Lays the text out for an area of width x height pixels (the program's window; a size of 0 or less
// stands for the program's 800 x 600).
MessageBoxLayout Lay_Out_Message_Box(const char* text, int width, int height);

}  // namespace plat::window
