// The text tokenizer that cuts a note's body into lines: the tokens and results of the line texts,
// the untouched token when none is left, and the sizes of the buffers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/session/token_string.h"

namespace {

// Every token of the text with the index returned behind it.
std::vector<std::pair<std::string, int>> All_Tokens(const char* text, const char* delimiters) {
  TokenStringClass source(text), token;
  std::vector<std::pair<std::string, int>> out;
  for (int at = source.Next_Token(0, delimiters, token); at != -1 && out.size() < 100;
       at = source.Next_Token(at, delimiters, token))
    out.emplace_back(token.Peek_Text(), at);
  return out;
}

TEST(TokenString, LinesAreCutAtLineBreaksAndEmptyLinesAreDropped) {
  using Tokens = std::vector<std::pair<std::string, int>>;
  struct Case {
    const char* Text;
    const char* Delimiters;
    Tokens Expected;
  };
  const Case cases[] = {
      {"Hello\r\nWorld!", "\r\n", {{"Hello", 5}, {"World!", 13}}},
      {"a\r\n\r\nb", "\r\n", {{"a", 1}, {"b", 6}}},
      {"\r\nfirst\r\nsecond", "\r\n", {{"first", 7}, {"second", 15}}},
      {"last line\r\n", "\r\n", {{"last line", 9}}},
      {"one two  three", " ", {{"one", 3}, {"two", 7}, {"three", 14}}},
      {"no delimiters at all", "", {{"no delimiters at all", 20}}},
      {"", "\r\n", {}},
      {"\r\n\r\n\n", "\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(All_Tokens(c.Text, c.Delimiters), c.Expected);
  }
}

TEST(TokenString, NoTokenLeftLeavesTheTokenAsItWas) {
  TokenStringClass empty(""), blank("\r\n\r\n"), text("line"), token;
  EXPECT_STREQ(token.Peek_Text(), "");  // never received a token: empty, not null
  EXPECT_EQ(token.Get_Capacity(), 0);
  ASSERT_EQ(text.Next_Token(0, "\r\n", token), 4);
  EXPECT_EQ(empty.Next_Token(0, "\r\n", token), -1);
  EXPECT_EQ(blank.Next_Token(0, "\r\n", token), -1);
  EXPECT_EQ(text.Next_Token(-1, "\r\n", token), -1);
  EXPECT_EQ(text.Next_Token(4, "\r\n", token), -1);
  EXPECT_STREQ(token.Peek_Text(), "line");
  EXPECT_STREQ(text.Peek_Text(), "line");  // the source never changes
}

TEST(TokenString, BuffersAreSizedForTheRemainderWithSpareBytesAndReused) {
  TokenStringClass source("abc\r\nlonger remainder of the text");
  EXPECT_EQ(source.Get_Capacity(), 33 + 33);
  TokenStringClass token;
  ASSERT_EQ(source.Next_Token(0, "\r\n", token), 3);
  EXPECT_EQ(token.Get_Capacity(), 33 + 33);  // the whole remainder from the token's start
  const char* buffer = token.Peek_Text();
  ASSERT_EQ(source.Next_Token(3, "\r\n", token), 33);
  EXPECT_EQ(token.Peek_Text(), buffer);  // big enough: refilled in place
  EXPECT_STREQ(token.Peek_Text(), "longer remainder of the text");
  // A token too small for the remainder gets a new buffer of the remainder and 33 bytes.
  TokenStringClass small("x"), longer("0123456789012345678901234567890123456789"), fresh;
  ASSERT_EQ(small.Next_Token(0, "", fresh), 1);
  EXPECT_EQ(fresh.Get_Capacity(), 1 + 33);
  ASSERT_EQ(longer.Next_Token(0, "", fresh), 40);
  EXPECT_EQ(fresh.Get_Capacity(), 40 + 33);
  EXPECT_STREQ(fresh.Peek_Text(), longer.Peek_Text());
}

}  // namespace
