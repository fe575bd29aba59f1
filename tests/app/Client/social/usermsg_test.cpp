// The chat message history: wrapping (null font: one layout unit a character), flags and sequence
// numbers, the 100-line trim, the scroll state and width changes.
#include <gtest/gtest.h>

#include <string>

#include "app/Client/social/usermsg.h"

namespace {

const float RED[3] = {1.0f, 0.0f, 0.0f};
const float BLUE[3] = {0.0f, 0.0f, 1.0f};

// Closes each line with a bar so the breaks can be compared as one string: three pieces give
// "alpha|beta|gamma|".
std::string Texts(const UserMessageListClass& h) {
  std::string out;
  for (int i = 0; i < h.Count(); ++i) out += h.Get_Line(i)->Text + "|";
  return out;
}

// Rows come first in Set_Size, then the width in layout units. With width 6, "alpha" takes 5 and
// "alpha beta" would take 10, so each word gets a line of its own and the blank at the break is
// dropped. An empty text adds no line at all.
TEST(UserMessageList, WrapsIntoNumberedColouredPieces) {
  UserMessageListClass h(100);
  h.Set_Size(10, 6, nullptr);
  h.Add_Message(nullptr, RED, "");
  EXPECT_EQ(h.Count(), 0);
  EXPECT_EQ(h.Shown, 0);
  h.Add_Message(nullptr, RED, "alpha beta gamma");
  ASSERT_EQ(h.Count(), 3);
  EXPECT_EQ(Texts(h), "alpha|beta|gamma|");
  for (int i = 0; i < 3; ++i) {
    const UserMessageClass* line = h.Get_Line(i);
    EXPECT_EQ(line->Sequence, i);
    EXPECT_EQ(line->Is_First(), i == 0);
    EXPECT_EQ(line->Is_Last(), i == 2);
    EXPECT_TRUE(line->Is_Dirty());
    EXPECT_FLOAT_EQ(line->Colour.x, 1.0f);
    EXPECT_FLOAT_EQ(line->Colour.z, 0.0f);
  }
  // Pieces are counted forward from the first line of the newest message, not backward from the
  // bottom.
  EXPECT_EQ(h.Get_Newest_Piece(0)->Text, "alpha");
  EXPECT_EQ(h.Get_Newest_Piece(2)->Text, "gamma");
  EXPECT_TRUE(h.Get_Newest_Piece(3)->Is_End());
  // An index outside the history yields an end entry with sequence -1 instead of null, so its
  // result can be used without a pointer check.
  EXPECT_TRUE(h.Get_Line(-1)->Is_End());
  EXPECT_TRUE(h.Get_Line(3)->Is_End());
  EXPECT_EQ(h.Get_Line(3)->Sequence, -1);
}

// Twelve lines in ten rows leave 12 - 10 = 2 above the view, so indices 0 and 1 carry the mark.
TEST(UserMessageList, LinesThatPassTheTopAreMarkedScrolledOut) {
  UserMessageListClass h(100);
  h.Set_Size(10, 1000, nullptr);
  for (int i = 0; i < 12; ++i) h.Add_Message(nullptr, RED, ("m" + std::to_string(i)).c_str());
  EXPECT_EQ(h.Shown, 10);
  EXPECT_EQ(h.Offset, 0);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(h.Get_Line(i)->Is_Scrolled_Out(), i < 2) << i;
}

// Offset counts lines up from the newest one, and Apply_Scroll returns the move with the opposite
// sign. At offset 5, 30 - 10 - 5 = 15 lines lie above the view; the added line raises count and
// offset together, 31 - 10 - 6 = 15, so the reader's place holds.
TEST(UserMessageList, ScrolledBackViewStaysOnItsLines) {
  UserMessageListClass h(100);
  h.Set_Size(10, 1000, nullptr);
  for (int i = 0; i < 30; ++i) h.Add_Message(nullptr, RED, "x");
  h.Pending = 5;
  EXPECT_EQ(h.Apply_Scroll(), -5);
  EXPECT_EQ(h.Offset, 5);
  const int top = h.Top_Index();
  h.Add_Message(nullptr, RED, "y");
  EXPECT_EQ(h.Offset, 6);
  EXPECT_EQ(h.Top_Index(), top);
}

// The history is full at 3 + 97 = 100 lines. One more makes 101, and the oldest message goes with
// all three of its lines, leaving 98 rather than 100.
TEST(UserMessageList, TrimDropsWholeOldestMessages) {
  UserMessageListClass h(100);
  h.Set_Size(10, 4, nullptr);
  h.Add_Message(nullptr, RED, "aaa bbb ccc");  // three lines
  for (int i = 0; i < 97; ++i) h.Add_Message(nullptr, BLUE, "z");
  EXPECT_EQ(h.Count(), 100);
  h.Add_Message(nullptr, BLUE, "new");
  EXPECT_EQ(h.Count(), 98);
  EXPECT_EQ(h.Get_Line(0)->Text, "z");
  EXPECT_EQ(h.Get_Line(97)->Text, "new");
}

// A single message longer than the history keeps its first 100 lines instead of trimming itself away.
TEST(UserMessageList, OverlongMessageKeepsItsFirstLines) {
  UserMessageListClass h(100);
  h.Set_Size(10, 2, nullptr);
  h.Add_Message(nullptr, RED, "old");
  std::string text;
  for (int i = 0; i < 150; ++i) text += "w ";
  h.Add_Message(nullptr, BLUE, text.c_str());
  ASSERT_EQ(h.Count(), 100);
  EXPECT_TRUE(h.Get_Line(0)->Is_First());
  EXPECT_TRUE(h.Get_Line(99)->Is_Last());
  EXPECT_EQ(h.Get_Newest_Piece(0), h.Get_Line(0));
  EXPECT_EQ(h.Shown, 10);
}

TEST(UserMessageList, ScrollTables) {
  struct Case {
    const char* What;
    bool Page;
    int Lines, Pending;
    std::vector<int> Offsets;  // after each call
    int ShownAfter;
  };
  // Page mode moves at most the ten visible rows a call: 25 pending lines go 10, 10, 5. Otherwise
  // the whole amount is applied at once, held at 30 - 10 = 20. Below offset 0 the shown count
  // shrinks instead, 10 - 3 = 7.
  const Case cases[] = {
      {"page mode applies a page per call", true, 40, 25, {10, 20, 25}, 10},
      {"offset is held at count - shown", false, 30, 50, {20}, 10},
      {"down past the newest line empties the window", false, 30, -3, {0}, 7},
  };
  for (const Case& c : cases) {
    UserMessageListClass h(100);
    h.Set_Size(10, 1000, nullptr);
    for (int i = 0; i < c.Lines; ++i) h.Add_Message(nullptr, RED, "x");
    if (c.Page) h.Handle_Chat_Command("/chat page");
    h.Pending = c.Pending;
    for (int offset : c.Offsets) {
      h.Apply_Scroll();
      EXPECT_EQ(h.Offset, offset) << c.What;
    }
    EXPECT_EQ(h.Shown, c.ShownAfter) << c.What;
    // Whatever went past a limit is discarded, not kept for a later call.
    EXPECT_EQ(h.Apply_Scroll(), 0) << c.What;
  }
  // A new message fills the emptied window again.
  UserMessageListClass h(100);
  h.Set_Size(10, 1000, nullptr);
  for (int i = 0; i < 30; ++i) h.Add_Message(nullptr, RED, "x");
  h.Pending = -3;
  h.Apply_Scroll();
  // The new line adds one to the seven still shown; the window does not jump back to ten.
  h.Add_Message(nullptr, RED, "y");
  EXPECT_EQ(h.Shown, 8);
}

// Each accepted command flips the mode, which starts off. Trailing characters are ignored, while a
// shortened command or null is refused and changes nothing.
TEST(UserMessageList, PageCommandIsAPrefix) {
  UserMessageListClass h(100);
  EXPECT_FALSE(h.Handle_Chat_Command("/chat pag"));
  EXPECT_FALSE(h.Handle_Chat_Command(nullptr));
  EXPECT_TRUE(h.Handle_Chat_Command("/chat pageXYZ"));
  EXPECT_TRUE(h.Is_Page_Mode());
  EXPECT_TRUE(h.Handle_Chat_Command("/chat page"));
  EXPECT_FALSE(h.Is_Page_Mode());
}

TEST(UserMessageList, WidthChangeRewrapsEveryMessage) {
  UserMessageListClass h(100);
  h.Set_Size(10, 6, nullptr);
  h.Add_Message(nullptr, RED, "one");
  h.Add_Message(nullptr, BLUE, "two three four");
  EXPECT_EQ(Texts(h), "one|two|three|four|");
  EXPECT_TRUE(h.Set_Size(10, 100, nullptr));
  // Joined with a blank after each piece, then split anew.
  ASSERT_EQ(h.Count(), 2);
  // The joined text may end in a blank, so only its start is compared.
  EXPECT_EQ(h.Get_Line(1)->Text.rfind("two three four", 0), 0u);
  EXPECT_FLOAT_EQ(h.Get_Line(1)->Colour.z, 1.0f);
  for (int i = 0; i < h.Count(); ++i) {
    EXPECT_TRUE(h.Get_Line(i)->Is_Scrolled_Out());
    EXPECT_TRUE(h.Get_Line(i)->Is_First() && h.Get_Line(i)->Is_Last());
  }
  EXPECT_FALSE(h.Set_Size(10, 100, nullptr));
}

// A window shrunk by more than it shows shows nothing (never a negative count).
TEST(UserMessageList, ShrinkingRowsKeepsShownInRange) {
  // Going from 10 rows to 2 takes 8 from the 3 shown, which is held at 0 rather than -5.
  UserMessageListClass h(100);
  h.Set_Size(10, 1000, nullptr);
  for (int i = 0; i < 3; ++i) h.Add_Message(nullptr, RED, "x");
  EXPECT_EQ(h.Shown, 3);
  h.Set_Size(2, 1000, nullptr);
  EXPECT_EQ(h.Shown, 0);
  EXPECT_GE(h.Top_Index(), 0);
  h.Set_Size(12, 1000, nullptr);
  EXPECT_EQ(h.Shown, 3);
}

}  // namespace
