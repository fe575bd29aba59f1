#pragma once
// TokenStringClass: a small growable text that cuts itself into tokens, for texts from the server that
// are shown piece by piece (a note's body, one line at a time):
//
//   TokenStringClass source(text), token;
//   for (int at = source.Next_Token(0, "\r\n", token); at != -1; at = source.Next_Token(at, "\r\n", token))
//     show(token.Peek_Text());
//
// Every token is non-empty: runs of delimiters, and delimiters at either end, give no tokens. The
// buffer is allocated with 32 spare bytes; a token's buffer is sized for the remainder of the source
// and reused while it is big enough, never shrunk.

#include <cstdint>

class TokenStringClass {
 public:
  static constexpr int32_t SPARE_BYTES = 32;

  TokenStringClass() = default;
  // The text must not be null (a null text is reported and taken as empty).
  explicit TokenStringClass(const char* text);
  ~TokenStringClass();
  TokenStringClass(const TokenStringClass&) = delete;
  TokenStringClass& operator=(const TokenStringClass&) = delete;

  // The text, or an empty text when the object holds no buffer; never null.
  const char* Peek_Text() const;
  // Bytes allocated for the text (0 without a buffer).
  int32_t Get_Capacity() const { return Capacity; }
  // The next token at or after start: its text goes into token and the index just behind it (the
  // delimiter that ended it, or the text's length) is returned; -1 when no token is left (start
  // negative, or only delimiters remain), and token is then left as it was. This text never changes.
  int32_t Next_Token(int32_t start, const char* delimiters, TokenStringClass& token) const;

 private:
  // Releases the buffer; the object holds no text afterwards.
  void Release();

  char* Text = nullptr;
  int32_t Capacity = 0;
};
