/*
 * Tests the splitting of text into lines by width and by explicit breaks, and the mapping of a
 * cursor offset to a line and column. SplitStringBase counts every character as one unit, so the
 * table cases can be checked by counting letters. SplitStringClass measures with a font built for
 * the test. Options are set before Split, and the results then stay readable until the next Split
 * replaces them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/interface/font32bit.h"
#include "app/Client/interface/split_string.h"
#include "font_test_util.h"

namespace {

struct SplitCase {
  const char* Name;
  const char* Text;
  // Zero or less means no limit, so only explicit breaks end a line.
  float Width;
  int Cursor;
  // When set, a backslash followed by the letter n in the text breaks the line like a real line
  // feed.
  bool Escape;
  // Decides whether blanks at the end of the last line are dropped. Text of blanks only then
  // yields no line at all instead of one.
  bool TrimLast;
  std::vector<std::string> Lines;
  // Includes the blank at which a line was broken, though the stored line omits it. "one two
  // three" at width 8 stores "one two", 7 long, but its widest is 8.
  float Widest;
  // The cursor also affects which lines exist: after a final break it adds an empty line to stand
  // on, while a cursor on the first line lets empty last lines be dropped.
  int CursorLine;
  // Counted from the start of its line: in "one two three" the second line starts at offset 8, so
  // cursor 10 is column 2.
  int CursorColumn;
};

// Without a font every character is one unit wide.
const SplitCase CASES[] = {
    {"no width: only breaks split", "one two three", 0.0f, -1, true, true, {"one two three"}, 13.0f, 0, 0},
    {"negative width as none", "one two\nthree", -5.0f, -1, true, true, {"one two", "three"}, 7.0f, 0, 0},
    {"word moves down, first line keeps no blank", "one two three", 8.0f, -1, true, true, {"one two", "three"}, 8.0f, 0, 0},
    {"word longer than the width is broken", "abcdefghij", 4.0f, -1, true, true, {"abcd", "efgh", "ij"}, 4.0f, 0, 0},
    {"escape option: backslash n breaks", "a\\nb", 0.0f, -1, true, true, {"a", "b"}, 1.0f, 0, 0},
    {"without the escape option it is text", "a\\nb", 0.0f, -1, false, true, {"a\\nb"}, 4.0f, 0, 0},
    {"carriage return and line feed are one break", "a\r\nb", 0.0f, -1, true, true, {"a", "b"}, 1.0f, 0, 0},
    {"blank line between breaks", "a\n\nb", 0.0f, -1, true, true, {"a", "", "b"}, 1.0f, 0, 0},
    {"blanks only, trimmed", "    ", 0.0f, -1, true, true, {}, 0.0f, 0, 0},
    {"blanks only, kept", "   ", 0.0f, -1, true, false, {"   "}, 3.0f, 0, 0},
    {"cursor at the end", "one two three", 8.0f, 13, true, true, {"one two", "three"}, 8.0f, 1, 5},
    {"cursor after a final break adds a line", "ab\n", 0.0f, 3, true, true, {"ab", ""}, 2.0f, 1, 0},
    {"cursor inside the second line", "one two three", 8.0f, 10, true, true, {"one two", "three"}, 8.0f, 1, 2},
    {"cursor on the first line drops empty last lines", "ab\n\n", 0.0f, 1, true, true, {"ab"}, 2.0f, 0, 1},
    {"empty text", "", 5.0f, -1, true, true, {}, 0.0f, 0, 0},
    {"Windows-1252 bytes are characters", "caf\xe9 cr\xe8me", 5.0f, -1, true, true, {"caf\xe9", "cr\xe8me"}, 5.0f, 0, 0},
};

TEST(SplitString, TableOfCases) {
  for (const SplitCase& c : CASES) {
    SCOPED_TRACE(c.Name);
    SplitStringBase split;
    // Both options must be set before Split, which applies them while it builds the lines.
    split.Set_Escape(c.Escape);
    split.Set_Trim_Last(c.TrimLast);
    split.Split(c.Text, c.Width, c.Cursor);
    // Stops this test on a wrong count, since the loop below would otherwise compare lines that do
    // not exist.
    ASSERT_EQ(split.Get_Line_Count(), static_cast<int>(c.Lines.size()));
    for (size_t i = 0; i < c.Lines.size(); ++i) EXPECT_EQ(split.Get_Line(static_cast<int>(i)), c.Lines[i]);
    // An index one past the last line gives null and not an empty string.
    EXPECT_EQ(split.Get_Line(split.Get_Line_Count()), nullptr);
    EXPECT_FLOAT_EQ(split.Get_Widest_Width(), c.Widest);
    EXPECT_EQ(split.Get_Cursor_Line(), c.CursorLine);
    EXPECT_EQ(split.Get_Cursor_Column(), c.CursorColumn);
  }
}

TEST(SplitString, BreaksAreCounted) {
  // The constructor splits at once, with the escape option on by default. The three breaks are the
  // line feed, the written backslash n, and the carriage return with line feed counted as one.
  SplitStringBase split("a\nb\\nc\r\nd", 0.0f, -1);
  EXPECT_EQ(split.Get_Line_Count(), 4);
  EXPECT_EQ(split.Get_Break_Count(), 3);
}

TEST(SplitString, NullTextGivesNoLines) {
  SplitStringBase split("abc", 0.0f, -1);
  ASSERT_EQ(split.Get_Line_Count(), 1);
  // Null text must also clear the line left from the first split.
  split.Split(nullptr, 5.0f, -1);
  EXPECT_EQ(split.Get_Line_Count(), 0);
}

// A font whose every glyph is 4 pixels and whose blank is 0 (a strip): in layout units on a 640-wide
// display a character is 4 + spacing wide.
TEST(SplitString, MeasuresWithTheFontInLayoutUnits) {
  Font32BitClass* font = Make_Font(Make_Strip_Image(4, [](int) { return 4; }), 1);
  SplitStringClass split(font, "ab cd ef", 16.0f, -1);
  // "ab c" is 5 + 5 + 1 + 5 = 16 and fits; "ab cd" is 21: the line ends after the blank.
  ASSERT_EQ(split.Get_Line_Count(), 3);
  EXPECT_STREQ(split.Get_Line(0), "ab");
  EXPECT_STREQ(split.Get_Line(1), "cd");
  EXPECT_STREQ(split.Get_Line(2), "ef");
  // The widest line is "ab " with its blank, 5 + 5 + 1 = 11 units, although the stored line is
  // "ab".
  EXPECT_FLOAT_EQ(split.Get_Widest_Width(), font->Get_String_Width_Scaled("ab ", 640.0f));
  // One reference belongs to the test and one to the splitter, which keeps the font alive after
  // the release below.
  EXPECT_EQ(font->Num_Refs(), 2);
  font->Release_Ref();
}

// A character wider than the width on an empty line would make no progress: it goes alone on a line.
TEST(SplitString, CharacterWiderThanTheWidthEnds) {
  // W is 40 pixels wide and every other glyph 4, so at a width of 10 no W can fit, even at the
  // start of a line.
  Font32BitClass* font = Make_Font(Make_Strip_Image(4, [](int c) { return c == 'W' ? 40 : 4; }));
  SplitStringClass split(font, "aWWb", 10.0f, -1);
  ASSERT_EQ(split.Get_Line_Count(), 4);
  EXPECT_STREQ(split.Get_Line(0), "a");
  EXPECT_STREQ(split.Get_Line(1), "W");
  EXPECT_STREQ(split.Get_Line(2), "W");
  EXPECT_STREQ(split.Get_Line(3), "b");
  font->Release_Ref();
}

TEST(SplitString, ThousandsOfCharacters) {
  std::string text;
  // Makes words of six letters, each followed by a blank.
  for (int i = 0; i < 5000; ++i) text += (i % 7 == 6) ? ' ' : static_cast<char>('a' + i % 26);
  SplitStringBase split(text.c_str(), 30.0f, static_cast<int>(text.size()));
  // Four words with their blanks take 28 units and a fifth does not fit in 30, so about 5000 / 28
  // = 178 lines are expected; 150 is a loose lower bound.
  EXPECT_GT(split.Get_Line_Count(), 150);
  for (int i = 0; i < split.Get_Line_Count(); ++i) EXPECT_LE(std::string(split.Get_Line(i)).size(), 30u);
  // The cursor stands after the last character, so it must be on the last line.
  EXPECT_EQ(split.Get_Cursor_Line(), split.Get_Line_Count() - 1);
}

}  // namespace
