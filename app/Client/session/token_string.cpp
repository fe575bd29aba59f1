/*
 * Cuts a text into tokens without a stored position: the caller passes each returned index back as
 * the next start, and leading delimiters are skipped there. The token object keeps its buffer
 * between calls.
 */
#include "app/Client/session/token_string.h"

#include <cstring>
#include <new>

#include "base/report/debug_report.h"

namespace {

const char EMPTY_TEXT[1] = {0};

bool Is_Delimiter(char ch, const char* delimiters) {
  for (const char* d = delimiters; *d != 0; ++d)
    if (*d == ch) return true;
  return false;
}

char* Allocate(int32_t size) { return static_cast<char*>(::operator new(static_cast<size_t>(size))); }

}  // namespace

TokenStringClass::TokenStringClass(const char* text) {
  if (text == nullptr) {
    G_ASSERT(text != nullptr);
    text = EMPTY_TEXT;
  }
  const size_t length = std::strlen(text);
  // The text "abc" gets 3 + 1 + 32 = 36 bytes.
  Capacity = static_cast<int32_t>(length) + 1 + SPARE_BYTES;
  Text = Allocate(Capacity);
  std::memcpy(Text, text, length + 1);
}

TokenStringClass::~TokenStringClass() { Release(); }

void TokenStringClass::Release() {
  if (Text != nullptr) ::operator delete(Text);
  Text = nullptr;
  Capacity = 0;
}

const char* TokenStringClass::Peek_Text() const { return Text != nullptr ? Text : EMPTY_TEXT; }

int32_t TokenStringClass::Next_Token(int32_t start, const char* delimiters, TokenStringClass& token) const {
  if (start < 0) return -1;
  // Without delimiters the whole remainder forms one token.
  if (delimiters == nullptr) delimiters = EMPTY_TEXT;
  const int32_t length = Text != nullptr ? static_cast<int32_t>(std::strlen(Text)) : 0;
  while (start < length && Is_Delimiter(Text[start], delimiters)) ++start;
  if (start >= length) return -1;
  int32_t end = start;
  while (end < length && !Is_Delimiter(Text[end], delimiters)) ++end;
  // The token's buffer takes the whole remainder, then is cut behind the token.
  const int32_t remainder = length - start;
  if (token.Text == nullptr || token.Capacity < remainder + 1) {
    // The new buffer is allocated before the old one is released, so a failed allocation leaves
    // the token's old text intact.
    char* buffer = Allocate(remainder + 1 + SPARE_BYTES);
    token.Release();
    token.Text = buffer;
    token.Capacity = remainder + 1 + SPARE_BYTES;
  }
  // A token that is this object itself always has room, so its buffer is reused and moved within.
  std::memmove(token.Text, Text + start, static_cast<size_t>(remainder) + 1);
  // For "ab\ncd" from 0, all 5 characters are copied, the zero at index 2 leaves "ab", and 2 is
  // returned.
  token.Text[end - start] = 0;
  return end;
}
