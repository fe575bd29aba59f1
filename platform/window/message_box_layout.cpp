#include "platform/window/message_box_layout.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/kernel/text.h"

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

// A word's characters, read and measured once: a word too wide for a line is cut into many lines, and
// each cut looks up what it needs here instead of reading the rest of the word again.
class MeasuredWord {
 public:
  void Measure(const std::string& word, const CharacterAdvance& advance) {
    Starts.clear();
    Widths.assign(1, 0);
    SeparatorEnds.assign(1, 0);
    for (size_t at = 0; at < word.size();) {
      Starts.push_back(at);
      const uint32_t code = Next_Box_Character(word, at);
      Widths.push_back(Widths.back() + advance(code));
      SeparatorEnds.push_back(code == '/' || code == '\\' ? Widths.size() - 1 : SeparatorEnds.back());
    }
    Starts.push_back(word.size());
  }

  size_t Count() const { return Starts.size() - 1; }
  // The byte where character i begins (the word's length for i = Count()).
  size_t Byte(size_t i) const { return Starts[i]; }
  // The width of characters first..end-1.
  int64_t Width(size_t first, size_t end) const { return Widths[end] - Widths[first]; }

  // Where the rest of the word from character `first` on is cut when `room` is left: after the last
  // path separator at half the room or later, else after the characters that fit (one at least).
  // `fit` carries the end of the characters that fitted at the cut before: the room after a cut is a
  // whole line, never less than the room of that cut, so those characters fit again and the walk goes
  // on from there, and the word is walked once however many lines it fills.
  size_t Cut(size_t first, int room, size_t& fit) const {
    if (fit < first || Width(first, fit) > room) fit = first;
    while (fit < Count() && Width(first, fit + 1) <= room) ++fit;
    const size_t separator = SeparatorEnds[fit];
    if (separator > first && Width(first, separator) * 2 >= room) return separator;
    return fit > first ? fit : first + 1;
  }

 private:
  std::vector<size_t> Starts;         // where each character begins, and the word's end
  std::vector<int64_t> Widths;        // the width of the first i characters
  std::vector<size_t> SeparatorEnds;  // the end of the last '/' or '\\' among the first i characters (0: none)
};

void Wrap_Paragraph(const std::string& paragraph, int width, const CharacterAdvance& advance, MeasuredWord& word,
                    std::vector<std::string>& lines) {
  const int blank = advance(' ');
  std::string line;
  int line_width = 0;
  size_t at = 0;
  bool any = false;
  while (at < paragraph.size()) {
    size_t end = paragraph.find(' ', at);
    if (end == std::string::npos) end = paragraph.size();
    const std::string text = paragraph.substr(at, end - at);
    at = end < paragraph.size() ? end + 1 : end;
    if (text.empty()) continue;  // runs of blanks count as one
    any = true;
    word.Measure(text, advance);
    size_t first = 0;  // the first character not on a line yet
    size_t fit = 0;
    while (first < word.Count()) {
      const int64_t word_width = word.Width(first, word.Count());
      const int room = line.empty() ? width : (line_width + blank < width ? width - line_width - blank : 0);
      if (word_width <= room) {
        if (!line.empty()) {
          line += ' ';
          line_width += blank;
        }
        line.append(text, word.Byte(first));
        line_width += int(word_width);
        break;
      }
      if (word_width <= width || (!line.empty() && room * 3 < width)) {
        // The word fits a line of its own, or too little is left here to start it.
        lines.push_back(line);
        line.clear();
        line_width = 0;
        continue;
      }
      const size_t cut = word.Cut(first, room, fit);
      if (!line.empty()) line += ' ';
      line.append(text, word.Byte(first), word.Byte(cut) - word.Byte(first));
      lines.push_back(line);
      line.clear();
      line_width = 0;
      first = cut;
    }
  }
  if (!line.empty() || !any) lines.push_back(line);
}

}  // namespace

uint32_t Next_Box_Character(const std::string& text, size_t& at) {
  const unsigned char first = static_cast<unsigned char>(text[at]);
  const size_t length = first < 0x80 ? 1 : (first >> 5) == 0x6 ? 2 : (first >> 4) == 0xE ? 3 : (first >> 3) == 0x1E ? 4 : 0;
  bool whole = length > 0 && at + length <= text.size();
  uint32_t code = length == 1 ? first : length == 2 ? (first & 0x1F) : length == 3 ? (first & 0x0F) : (first & 0x07);
  for (size_t k = 1; whole && k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[at + k]);
    whole = (next & 0xC0) == 0x80;
    code = (code << 6) | (next & 0x3F);
  }
  // Too long a form, a surrogate or past the last code point: not UTF-8 either.
  static constexpr uint32_t LEAST[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (whole && length > 1 && (code < LEAST[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
    whole = false;
  if (!whole) {
    ++at;
    return plat::Ansi_To_Wide_Char(first);
  }
  at += length;
  return code;
}

std::string Box_Text_As_Utf8(const char* text) {
  const std::string given = text != nullptr ? text : "";
  std::string out;
  out.reserve(given.size());
  for (size_t at = 0; at < given.size();) plat::Append_Utf8(out, Next_Box_Character(given, at));
  return out;
}

std::vector<std::string> Wrap_Box_Text(const char* text, int width, size_t most_lines, const CharacterAdvance& advance) {
  std::vector<std::string> lines;
  const std::string all = text != nullptr ? text : "";
  MeasuredWord word;  // its buffers kept from word to word
  size_t at = 0;
  while (true) {
    const size_t end = all.find('\n', at);
    std::string paragraph = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::replace(paragraph.begin(), paragraph.end(), '\t', ' ');
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
    Wrap_Paragraph(paragraph, width, advance, word, lines);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  most_lines = std::max<size_t>(most_lines, 2);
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
  return lines;
}

MessageBoxLayout Lay_Out_Message_Box(const char* text, int width, int height) {
  if (width <= 0 || height <= 0) {
    width = DEFAULT_WIDTH;
    height = DEFAULT_HEIGHT;
  }
  const int text_width = width - 2 * BOX_MARGIN - 2 * BOX_PADDING;
  const size_t columns = size_t(std::max(8, text_width / BOX_CHARACTER_WIDTH));
  const int text_height = height - 2 * BOX_MARGIN - BOX_BUTTON_HEIGHT;
  const size_t most_lines = size_t(std::max(2, text_height / BOX_LINE_HEIGHT));
  const std::vector<std::string> lines = Wrap_Box_Text(text, int(columns), most_lines, [](uint32_t) { return 1; });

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
