/*
 * Breaks a text into lines that fit a width and, for a text being edited, finds the line and
 * column of its cursor. Split collects characters until the next one does not fit, then goes back
 * to the last blank and carries on from there. Store_Line closes a line, and the unfinished rest
 * is added after the loop. The base class measures one unit a character, the derived class asks
 * its font.
 */
#include "app/Client/split_string.h"

#include <algorithm>
#include <cstring>

#include "app/Client/font32bit.h"
#include "base/report/debug_report.h"

SplitStringBase::SplitStringBase(const char* text, float width, int cursor) {
  if (text != nullptr) Split(text, width, cursor);
}

float SplitStringBase::Get_String_Width(const char* str) {
  FAIL_IF(str == nullptr);
  return str == nullptr ? 0.0f : static_cast<float>(std::strlen(str));
}

float SplitStringBase::Get_Char_Width(unsigned char ch) { return ch == 0 ? 0.0f : 1.0f; }

const char* SplitStringBase::Get_Line(int index) const {
  if (index < 0 || index >= Get_Line_Count()) return nullptr;
  return Lines[static_cast<size_t>(index)].c_str();
}

// Trailing blanks are cut from the stored text, so a line of blanks becomes an empty line, but the
// width is recorded as given, blanks included.
void SplitStringBase::Store_Line(std::string& line, float& line_width) {
  const size_t end = line.find_last_not_of(' ');
  Lines.push_back(end == std::string::npos ? std::string() : line.substr(0, end + 1));
  WidestWidth = std::max(WidestWidth, line_width);
  line.clear();
  line_width = 0.0f;
}

void SplitStringBase::Split(const char* text, float width, int cursor) {
  Lines.clear();
  WidestWidth = 0.0f;
  CursorLine = CursorColumn = BreakCount = 0;
  if (text == nullptr || text[0] == 0) return;

  const size_t length = std::strlen(text);
  std::string line;
  line.reserve(std::min<size_t>(length, 4096));
  float line_width = 0.0f;
  size_t pos = 0;
  while (pos < length) {
    if (cursor >= 0 && pos == static_cast<size_t>(cursor)) {
      CursorLine = Get_Line_Count();
      CursorColumn = static_cast<int>(line.size());
    }
    const unsigned char ch = static_cast<unsigned char>(text[pos]);
    const float char_width = Get_Char_Width(ch);
    // A character too wide for an empty line is placed on it anyway: the loop always advances.
    const bool fits = width <= 0.0f || line_width + char_width <= width || line.empty();
    if (fits) {
      size_t brk = 0;
      if (Escape && ch == '\\' && text[pos + 1] == 'n') {
        brk = 2;
      } else if (ch == '\n') {
        brk = 1;
      } else if (ch == '\r' && text[pos + 1] == '\n') {
        brk = 2;
      }
      if (brk == 0) {
        line.push_back(static_cast<char>(ch));
        line_width += char_width;
        ++pos;
        continue;
      }
      ++BreakCount;
      line.append(brk, ' ');
      pos += brk;
      Store_Line(line, line_width);
      continue;
    }
    // Does not fit: end the line after its last blank (from the last character down to the second).
    size_t blank = std::string::npos;
    // The line is not empty here, since an empty line accepts any character, so size() - 1 cannot
    // wrap around. For "ab cde" at width 5 the blank is at 2, and pos goes from 5 back to 3.
    for (size_t i = line.size() - 1; i >= 1; --i) {
      if (line[i] == ' ') {
        blank = i;
        break;
      }
    }
    if (blank != std::string::npos) {
      // The line buffer holds the text's characters from pos - line.size() on, one for one.
      pos = pos - line.size() + blank + 1;
      line.resize(blank + 1);
      line_width = Get_String_Width(line.c_str());
    }
    Store_Line(line, line_width);
  }
  if (cursor >= 0 && static_cast<size_t>(cursor) >= pos) {
    CursorLine = Get_Line_Count();
    CursorColumn = static_cast<int>(line.size());
  }
  if (!line.empty()) {
    if (TrimLast) {
      const size_t end = line.find_last_not_of(' ');
      if (end == std::string::npos) {
        line.clear();
      } else {
        line.resize(end + 1);
        line_width = Get_String_Width(line.c_str());
      }
    }
    if (!line.empty() || !TrimLast) {
      Lines.push_back(line);
      WidestWidth = std::max(WidestWidth, line_width);
    }
  }
  // Only a text being edited (a cursor given) gets lines trimmed or added for its cursor.
  if (cursor < 0) return;
  const int last = Get_Line_Count() - 1;
  if (CursorLine < last) {
    while (!Lines.empty() && Lines.back().empty() && Get_Line_Count() - 1 > CursorLine) Lines.pop_back();
  } else {
    while (Get_Line_Count() <= CursorLine) Lines.emplace_back();
  }
}

// The base gets no text, because calls made during its construction reach its own one-unit
// measures; the split waits until the font is set.
SplitStringClass::SplitStringClass(Font32BitClass* font, const char* text, float width, int cursor)
    : SplitStringBase(nullptr, width, cursor) {
  Set_Font(font);
  if (text != nullptr) Split(text, width, cursor);
}

SplitStringClass::~SplitStringClass() { Set_Font(nullptr); }

void SplitStringClass::Set_Font(Font32BitClass* font) {
  // The new font is referenced before the old one is released, so setting the same font again
  // cannot free it.
  if (font != nullptr) font->Add_Ref();
  if (Font != nullptr) Font->Release_Ref();
  Font = font;
}

float SplitStringClass::Get_String_Width(const char* str) {
  if (Font == nullptr) return SplitStringBase::Get_String_Width(str);
  return Font->Get_String_Width_Scaled(str, LAYOUT_WIDTH);
}

float SplitStringClass::Get_Char_Width(unsigned char ch) {
  if (Font == nullptr) return SplitStringBase::Get_Char_Width(ch);
  return Font->Get_Char_Width_Scaled(ch, LAYOUT_WIDTH);
}
