#include "platform/window/message_box_layout.h"

#include <algorithm>
#include <vector>

namespace plat::window {

namespace {

constexpr int DEFAULT_WIDTH = 800;
constexpr int DEFAULT_HEIGHT = 600;

bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Characters (UTF-8 code points) in a run of bytes.
size_t Characters(const std::string& s, size_t from = 0, size_t to = std::string::npos) {
  to = std::min(to, s.size());
  size_t n = 0;
  for (size_t i = from; i < to; ++i) n += !Continuation(s[i]);
  return n;
}

// The byte offset after the first `count` characters of the word.
size_t Offset_Of(const std::string& word, size_t count) {
  size_t i = 0;
  for (size_t seen = 0; i < word.size(); ++i) {
    if (!Continuation(word[i])) {
      if (seen == count) break;
      ++seen;
    }
  }
  return i;
}

// Where a word too long for a line is cut when `room` characters are left: after the last path
// separator in the first half of the room or later, else after `room` characters.
size_t Cut_Of(const std::string& word, size_t room) {
  const size_t limit = Offset_Of(word, room);
  for (size_t i = limit; i > 0; --i) {
    const char c = word[i - 1];
    if ((c == '/' || c == '\\') && Characters(word, 0, i) * 2 >= room) return i;
  }
  return std::max<size_t>(limit, 1);
}

void Wrap_Paragraph(const std::string& paragraph, size_t columns, std::vector<std::string>& lines) {
  std::string line;
  size_t line_chars = 0;
  size_t at = 0;
  bool any = false;
  while (at < paragraph.size()) {
    size_t end = paragraph.find(' ', at);
    if (end == std::string::npos) end = paragraph.size();
    std::string word = paragraph.substr(at, end - at);
    at = end < paragraph.size() ? end + 1 : end;
    if (word.empty()) continue;  // runs of blanks count as one
    any = true;
    while (!word.empty()) {
      const size_t chars = Characters(word);
      const size_t room = line.empty() ? columns : (line_chars + 1 < columns ? columns - line_chars - 1 : 0);
      if (chars <= room) {
        if (!line.empty()) {
          line += ' ';
          ++line_chars;
        }
        line += word;
        line_chars += chars;
        break;
      }
      if (chars <= columns || (!line.empty() && room * 3 < columns)) {
        // The word fits a line of its own, or too little is left here to start it.
        lines.push_back(line);
        line.clear();
        line_chars = 0;
        continue;
      }
      const size_t cut = Cut_Of(word, room);
      if (!line.empty()) line += ' ';
      line += word.substr(0, cut);
      lines.push_back(line);
      line.clear();
      line_chars = 0;
      word.erase(0, cut);
    }
  }
  if (!line.empty() || !any) lines.push_back(line);
}

}  // namespace

MessageBoxLayout Lay_Out_Message_Box(const char* text, int width, int height) {
  if (width <= 0 || height <= 0) {
    width = DEFAULT_WIDTH;
    height = DEFAULT_HEIGHT;
  }
  const int text_width = width - 2 * BOX_MARGIN - 2 * BOX_PADDING;
  const size_t columns = size_t(std::max(8, text_width / BOX_CHARACTER_WIDTH));
  const int text_height = height - 2 * BOX_MARGIN - BOX_BUTTON_HEIGHT;
  const size_t most_lines = size_t(std::max(2, text_height / BOX_LINE_HEIGHT));

  std::vector<std::string> lines;
  const std::string all = text != nullptr ? text : "";
  size_t at = 0;
  while (true) {
    const size_t end = all.find('\n', at);
    std::string paragraph = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::replace(paragraph.begin(), paragraph.end(), '\t', ' ');
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
    Wrap_Paragraph(paragraph, columns, lines);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  if (lines.size() > most_lines) {
    const size_t kept = most_lines - 1;
    const size_t left_out = lines.size() - kept;
    lines.resize(kept);
    // Appended in steps: g++ 12 warns falsely (-Wrestrict) on a one-character literal plus a string.
    std::string note(1, '(');
    note += std::to_string(left_out);
    note += " more lines not shown)";
    lines.push_back(std::move(note));
  }

  MessageBoxLayout layout;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) layout.Text += '\n';
    layout.Text += lines[i];
    layout.Columns = std::max(layout.Columns, int(Characters(lines[i])));
  }
  layout.Lines = int(lines.size());
  layout.Width = std::max(BOX_MIN_WIDTH, layout.Columns * BOX_CHARACTER_WIDTH + 2 * BOX_PADDING);
  layout.Height = layout.Lines * BOX_LINE_HEIGHT + BOX_BUTTON_HEIGHT;
  return layout;
}

}  // namespace plat::window
