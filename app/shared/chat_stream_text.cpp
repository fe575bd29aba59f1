/*
 * Walks the records of a chat stream and gathers their text into one bounded string, keeping what
 * the string already held.
 */
#include "app/shared/chat_stream_text.h"

#include <cstring>

#include "platform/kernel/byte_order.h"

namespace {

constexpr int RECORD_HEADER = 4;
constexpr uint8_t RECORD_TEXT = 1;
constexpr uint8_t RECORD_END = 8;

}  // namespace

bool Append_Chat_Stream_Text(const uint8_t* bytes, int count, char* out, int size) {
  if (out == nullptr || size < 1) return false;
  size_t used = strnlen(out, static_cast<size_t>(size));
  // No terminator within size bytes: the last byte becomes one, which leaves no room to append.
  if (used >= static_cast<size_t>(size)) {
    out[size - 1] = '\0';
    used = static_cast<size_t>(size) - 1;
  }
  if (bytes == nullptr) return true;
  bool whole = true;
  for (int at = 0; at + RECORD_HEADER <= count;) {
    const uint8_t* record = bytes + at;
    const int length = bytes::Get_LE16(record + 2);
    // Comparing with the bytes left keeps the payload inside the input.
    if (length > count - at - RECORD_HEADER || record[0] == RECORD_END) break;
    if (record[0] == RECORD_TEXT && length > 0) {
      const char* text = reinterpret_cast<const char*>(record + RECORD_HEADER);
      // The text ends at its first zero or at the payload's end, whichever comes first.
      const size_t text_length = strnlen(text, static_cast<size_t>(length));
      const size_t room = static_cast<size_t>(size) - 1 - used;
      const size_t take = text_length < room ? text_length : room;
      std::memcpy(out + used, text, take);
      used += take;
      out[used] = '\0';
      if (take < text_length) whole = false;
    }
    // Steps by the full payload length, even when the text ended earlier.
    at += RECORD_HEADER + length;
  }
  return whole;
}
