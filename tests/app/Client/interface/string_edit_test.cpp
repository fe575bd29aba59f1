#include "app/Client/interface/string_edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "edit_keys_util.h"
#include "tests/support/report_capture.h"

namespace {

class StringEditTest : public EditKeysTest {
 protected:
  // Feeds the events to the buffer; the number it consumed.
  static int Feed(StringEditClass& edit, const std::vector<InputEvent>& events) {
    int consumed = 0;
    for (const InputEvent& e : events) consumed += edit.Process_Key(e) ? 1 : 0;
    return consumed;
  }
  static std::string Text(const StringEditClass& edit) { return edit.Peek_Text(); }
  static InputEvent Key(uint16_t code, uint16_t flags = 0) {
    InputEvent e;
    e.Code = code;
    e.Flags = flags;
    return e;
  }
  // The buffer's own checks (guard character, length) reported something.
  bool Buffer_Reported() const { return Reports.Contains("STRING_CHECK_VALUE") || Reports.Contains("StrLen =="); }
  ReportCapture Reports;
};

TEST_F(StringEditTest, TypedKeysEditTheText) {
  StringEditClass edit(20, nullptr, 0, nullptr);
  Feed(edit, Type("Hello world"));
  EXPECT_EQ(Text(edit), "Hello world");
  EXPECT_EQ(edit.Get_Cursor(), 11);
  // Control+Left from the end stops on the blank between the words; typing lands there.
  Feed(edit, Press(VK_LEFT, false, true));
  EXPECT_EQ(edit.Get_Cursor(), 5);
  Feed(edit, Type("!"));
  EXPECT_EQ(Text(edit), "Hello! world");
  Feed(edit, Press(VK_HOME));
  Feed(edit, Press(VK_DELETE));
  EXPECT_EQ(Text(edit), "ello! world");
  Feed(edit, Press(VK_END));
  Feed(edit, Type("\b\b"));
  EXPECT_EQ(Text(edit), "ello! wor");
  EXPECT_EQ(static_cast<int>(std::strlen(edit.Peek_Text())), edit.Get_Length());
  EXPECT_FALSE(Buffer_Reported());
}

TEST_F(StringEditTest, EdgesOfTheCursor) {
  StringEditClass edit(10, "abc", 0, nullptr);
  edit.Set_Cursor(0);
  EXPECT_TRUE(edit.Process_Key(Key(VK_BACK)));  // Backspace at 0: nothing, still consumed
  EXPECT_EQ(Text(edit), "abc");
  EXPECT_TRUE(edit.Process_Key(Key(VK_LEFT)));
  EXPECT_EQ(edit.Get_Cursor(), 0);
  edit.Set_Cursor(3);
  EXPECT_TRUE(edit.Process_Key(Key(VK_DELETE)));  // Delete at the end acts as Backspace
  EXPECT_EQ(Text(edit), "ab");
  EXPECT_EQ(edit.Get_Cursor(), 2);
  EXPECT_FALSE(edit.Set_Cursor(400));  // clamped to the end, where it already is
  EXPECT_EQ(edit.Get_Cursor(), 2);
}

TEST_F(StringEditTest, MoveCursorStaysInsideTheText) {
  StringEditClass edit(8, "abcd", 0, nullptr);
  EXPECT_TRUE(edit.Move_Cursor(-100));
  EXPECT_EQ(edit.Get_Cursor(), 0);
  // The next edits write inside the buffer.
  EXPECT_TRUE(edit.Process_Key(Key(VK_BACK)));
  Feed(edit, Type("x"));
  EXPECT_EQ(Text(edit), "xabcd");
  EXPECT_TRUE(edit.Move_Cursor(1000));
  EXPECT_EQ(edit.Get_Cursor(), 5);
  EXPECT_FALSE(edit.Move_Cursor(0));
  EXPECT_FALSE(Buffer_Reported());
}

TEST_F(StringEditTest, FullBufferTakesNothingMore) {
  StringEditClass edit(5, nullptr, 0, nullptr);
  Feed(edit, Type("abcdefgh"));
  EXPECT_EQ(Text(edit), "abcde");
  EXPECT_TRUE(edit.Process_Key(Key('Z', INPUT_FLAG_SHIFT)));  // consumed, placed nowhere
  EXPECT_EQ(Text(edit), "abcde");
  EXPECT_FALSE(edit.Insert_Text("x"));
  edit.Set_Insert_Mode(false);
  edit.Set_Cursor(1);
  EXPECT_FALSE(edit.Insert_Text("xy"));  // overwrite stops at the maximum too
  EXPECT_EQ(Text(edit), "abcde");
  // Nothing was written past the buffer: its guard is intact.
  EXPECT_EQ(edit.Peek_Text()[6], StringEditClass::STRING_CHECK_VALUE);
  EXPECT_FALSE(Buffer_Reported());
}

TEST_F(StringEditTest, InsertTextCutsToTheRoomLeft) {
  StringEditClass edit(6, "ad", 0, nullptr);
  edit.Set_Cursor(1);
  EXPECT_TRUE(edit.Insert_Text("bcXYZ"));
  EXPECT_EQ(Text(edit), "abcXYd");
  EXPECT_EQ(edit.Get_Cursor(), 5);
  EXPECT_FALSE(edit.Insert_Text(""));
  EXPECT_FALSE(edit.Insert_Text(nullptr));
}

TEST_F(StringEditTest, OverwriteReplacesWithoutGrowing) {
  StringEditClass edit(10, "abcd", 0, nullptr);
  Feed(edit, Press(VK_INSERT));
  EXPECT_FALSE(edit.Is_Insert_Mode());
  edit.Set_Cursor(1);
  Feed(edit, Type("xy"));
  EXPECT_EQ(Text(edit), "axyd");
  Feed(edit, Type("zw"));  // past the end the text grows
  EXPECT_EQ(Text(edit), "axyzw");
}

TEST_F(StringEditTest, CharacterRules) {
  struct Case {
    int Flags;
    const char* Set;
    const char* Typed;
    const char* Result;
  };
  const Case cases[] = {
      {0x04, "-", "12-ab3", "12-3"},           // digits, and the set passes the minus sign
      {0x20, "@", "a@b!", "ab!"},              // the set forbids the at sign only
      {0x00, "abc", "abcdAB", "abc"},          // the set lists allowed characters
      {0x01 | 0x02, nullptr, "AbC", "abc"},    // upper then lower case: lower case
      {0x01, nullptr, "abc", "ABC"},
      {0x08, nullptr, "a1 b", "ab"},           // letters only
      {0x08 | 0x200, nullptr, "a1 b", "a b"},  // a blank always passes
      {0x10, nullptr, "a1-b", "a1b"},          // letters and digits
  };
  for (const Case& c : cases) {
    StringEditClass edit(20, nullptr, c.Flags, c.Set);
    Feed(edit, Type(c.Typed));
    EXPECT_EQ(Text(edit), c.Result) << "flags " << c.Flags << " typed " << c.Typed;
  }
}

TEST_F(StringEditTest, KeysThatTypeNothing) {
  StringEditClass edit(20, "ab", 0, nullptr);
  // Enter without the line-feed flag, a release, Control with a letter, Tab, Escape, F1: not consumed.
  EXPECT_EQ(Feed(edit, Press(VK_RETURN)), 0);
  EXPECT_FALSE(edit.Process_Key(Key('A', INPUT_FLAG_RELEASE)));
  EXPECT_FALSE(edit.Process_Key(Key(VK_HOME, INPUT_FLAG_RELEASE)));
  EXPECT_FALSE(edit.Process_Key(Key('A', INPUT_FLAG_CONTROL)));
  EXPECT_FALSE(edit.Process_Key(Key(VK_TAB)));
  EXPECT_FALSE(edit.Process_Key(Key(VK_ESCAPE)));
  EXPECT_FALSE(edit.Process_Key(Key(VK_F1)));
  EXPECT_EQ(Text(edit), "ab");
  // With the flag, Enter types a line feed.
  StringEditClass lines(20, nullptr, 0x40, nullptr);
  EXPECT_TRUE(lines.Process_Key(Key(VK_RETURN)));
  EXPECT_EQ(Text(lines), "\n");
}

TEST_F(StringEditTest, CopiesOfTheText) {
  StringEditClass edit(10, "hello", 0, nullptr);
  std::unique_ptr<char[]> whole(edit.Get_Text_Copy(-1, nullptr));
  EXPECT_STREQ(whole.get(), "hello");
  char cut[8];
  std::memset(cut, 'Q', sizeof(cut));
  edit.Get_Text_Copy(3, cut);
  EXPECT_EQ(std::string(cut, 4), "helQ");  // not terminated when the text is longer
}

TEST_F(StringEditTest, InitialTextLongerThanTheMaximumIsCut) {
  StringEditClass edit(3, "abcdef", 0, nullptr);
  EXPECT_EQ(Text(edit), "abc");
  EXPECT_EQ(edit.Get_Cursor(), 3);
}

}  // namespace
