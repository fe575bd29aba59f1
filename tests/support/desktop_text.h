#pragma once
// A text as the desktop's own text services read it (its message box, a window's title): UTF-8 and
// nothing else. A byte that begins no whole, shortest, valid sequence reads as U+FFFD, as a desktop
// shows it (a replacement mark, or nothing).

#include <cstdint>
#include <string>

namespace desktop_text {

inline std::u32string Read_Utf8(const std::string& text) {
  std::u32string out;
  for (size_t at = 0; at < text.size();) {
    const unsigned char first = static_cast<unsigned char>(text[at]);
    const size_t length = first < 0x80 ? 1 : first >= 0xC2 && first <= 0xDF ? 2 : first >= 0xE0 && first <= 0xEF ? 3
                                         : first >= 0xF0 && first <= 0xF4 ? 4 : 0;
    uint32_t code = length == 1 ? first : length == 2 ? (first & 0x1Fu) : length == 3 ? (first & 0x0Fu) : (first & 0x07u);
    bool whole = length > 0 && at + length <= text.size();
    for (size_t k = 1; whole && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[at + k]);
      whole = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3Fu);
    }
    if (whole && ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
                  (length == 4 && (code < 0x10000 || code > 0x10FFFF))))
      whole = false;
    if (!whole) {
      out += U'\uFFFD';
      ++at;
      continue;
    }
    out += char32_t(code);
    at += length;
  }
  return out;
}

}  // namespace desktop_text
