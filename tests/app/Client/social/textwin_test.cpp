// The chat text window: slots by sequence, "^" lines, the render and build budgets, extra lines,
// scrolling without rebuilding lines that stay in the ring, and Clear.
#include <gtest/gtest.h>

#include <string>

#include "app/Client/social/textwin.h"
#include "app/Client/social/usermsg.h"
#include "engine/core/scene.h"

namespace {

// Each test pairs a text window with a message history and drives them in the order the window
// expects: messages go into the history, Fill binds history lines to the window's slots, and
// Build_Step then builds the bound lines and puts them in the scene. Checks read the slots
// directly, so they cover which line a slot holds, where it stands and whether it is in the scene.
// Scrolling starts in the history, through Pending and Apply_Scroll, and reaches the window with
// the next Fill.
const float WHITE[3] = {1.0f, 1.0f, 1.0f};

struct Window {
  // Members are built in declaration order, so Scene must stay declared before Text, which takes
  // the pointer in its constructor.
  Window(int rows) : Scene(new SceneClass()), Text(Rect(), 0, Scene), History(100) {
    Text.Set_Rect(Rect(), rows);
    History.Set_Size(rows, 1000, nullptr);
  }
  ~Window() { Scene->Release_Ref(); }
  static TextWindowClass::Rect Rect() { return {-160.0f, 192.0f, 160.0f, 96.0f}; }
  void Add(int n) {
    // Sequences start at 0, so in a fresh window "lineN" is the text of sequence N.
    for (int i = 0; i < n; ++i) History.Add_Message(nullptr, WHITE, ("line" + std::to_string(i)).c_str());
  }
  int In_Scene() const {
    int n = 0;
    for (int s = 0; s < Text.Get_Pool_Size(); ++s) n += Text.Peek_Slot(s)->Is_In_Scene() ? 1 : 0;
    return n;
  }
  SceneClass* Scene;
  TextWindowClass Text;
  UserMessageListClass History;
};

TEST(TextWindow, SlotsFollowSequenceNumbers) {
  Window w(6);
  EXPECT_EQ(w.Text.Get_Pool_Size(), 6);
  // A slot is the sequence modulo the pool size: 13 % 6 = 1.
  EXPECT_EQ(w.Text.Slot_Of(13), 1);
  EXPECT_FLOAT_EQ(w.Text.Get_Line_Spacing(), 16.0f);
  w.Add(14);
  w.Text.Fill(&w.History);
  EXPECT_EQ(w.Text.Peek_Slot(1)->Peek_Line()->Sequence, 13);
  // Fourteen messages end at sequence 13, so six rows show 8 to 13.
  EXPECT_EQ(w.Text.Get_Top_Sequence(), 8);
  // The top line sits at the top of the rectangle, the next one line lower.
  const ChatLineTextClass* top = w.Text.Peek_Slot(w.Text.Slot_Of(8));
  EXPECT_FLOAT_EQ(top->Get_Transform().Get_Translation().y, 192.0f);
  EXPECT_FLOAT_EQ(w.Text.Peek_Slot(w.Text.Slot_Of(9))->Get_Transform().Get_Translation().y, 176.0f);
}

TEST(TextWindow, ScrolledOutLinesStartWithACaret) {
  Window w(6);
  w.Add(8);
  w.Text.Fill(&w.History);
  w.Text.Build_Step();
  EXPECT_STREQ(w.Text.Peek_Slot(w.Text.Slot_Of(2))->Get_Text(), " line2");
  w.Text.Fill(&w.History);
  // Lines 0 and 1 passed the top; scrolling back two lines shows them with "^".
  w.History.Pending = 2;
  w.History.Apply_Scroll();
  w.Text.Fill(&w.History);
  w.Text.Build_Step();
  EXPECT_STREQ(w.Text.Peek_Slot(w.Text.Slot_Of(0))->Get_Text(), "^line0");
  EXPECT_STREQ(w.Text.Peek_Slot(w.Text.Slot_Of(2))->Get_Text(), " line2");
}

TEST(TextWindow, RenderBudgetShowsOneLinePerFrameTopFirst) {
  Window w(6);
  w.Add(6);
  w.Text.Set_Render_Budget(1);
  w.Text.Fill(&w.History);
  for (int frame = 1; frame <= 6; ++frame) {
    w.Text.Build_Step();
    EXPECT_EQ(w.In_Scene(), frame);
    EXPECT_TRUE(w.Text.Peek_Slot(w.Text.Slot_Of(frame - 1))->Is_In_Scene());
  }
  // All six lines are in the scene, yet the window stays dirty until a further step finds nothing
  // left to do.
  EXPECT_TRUE(w.Text.Is_Dirty());
  w.Text.Build_Step();
  EXPECT_FALSE(w.Text.Is_Dirty());
}

TEST(TextWindow, ExtraLinesGrowThePoolAndRebind) {
  Window w(6);
  w.Add(6);
  w.Text.Fill(&w.History);
  w.Text.Set_Extra_Lines(2);
  // Extra lines count on both sides of the visible rows: 6 + 2 * 2 = 10. A new pool size changes
  // each line's slot, so the old bindings are dropped until the next Fill.
  EXPECT_EQ(w.Text.Get_Pool_Size(), 10);
  for (int s = 0; s < 10; ++s) EXPECT_EQ(w.Text.Peek_Slot(s)->Peek_Line(), nullptr);
  // Very large values are held in bounds.
  w.Text.Set_Build_Budget(1 << 30);
  EXPECT_EQ(w.Text.Get_Build_Budget(), TextWindowClass::MAX_BUDGET);
  w.Text.Set_Extra_Lines(1 << 30);
  EXPECT_EQ(w.Text.Get_Pool_Size(), 6 + 2 * TextWindowClass::MAX_EXTRA_LINES);
}

TEST(TextWindow, ScrollingRebuildsOnlyTheNewLine) {
  Window w(6);
  w.Text.Set_Extra_Lines(1);
  w.Add(20);
  w.Text.Fill(&w.History);
  while (w.Text.Is_Dirty()) w.Text.Build_Step();
  const ChatLineTextClass* kept = w.Text.Peek_Slot(w.Text.Slot_Of(16));
  const UserMessageClass* kept_line = kept->Peek_Line();
  w.History.Pending = 1;
  w.History.Apply_Scroll();
  w.Text.Fill(&w.History);
  EXPECT_EQ(kept->Peek_Line(), kept_line);
  EXPECT_FALSE(kept_line->Is_Dirty());
  // Only the lines that entered the ring (sequences 11 and 12) wait for a rebuild.
  for (int s = 0; s < w.Text.Get_Pool_Size(); ++s) {
    const UserMessageClass* line = w.Text.Peek_Slot(s)->Peek_Line();
    ASSERT_NE(line, nullptr);
    // Comparing the two conditions checks both directions: a kept line must not be dirty, and an
    // entered line must be.
    EXPECT_EQ(line->Is_Dirty(), line->Sequence == 11 || line->Sequence == 12) << line->Sequence;
  }
}

TEST(TextWindow, EmptyWindowAndClear) {
  // Zero rows give an empty pool, so each of these calls has to cope without a slot to work on.
  Window none(0);
  none.Add(3);
  none.Text.Fill(&none.History);
  none.Text.Update_Newest(&none.History);
  none.Text.Build_Step();
  EXPECT_EQ(none.Text.Get_Pool_Size(), 0);

  Window w(6);
  w.Add(6);
  w.Text.Fill(&w.History);
  while (w.Text.Is_Dirty()) w.Text.Build_Step();
  EXPECT_EQ(w.In_Scene(), 6);
  w.Text.Clear();
  EXPECT_EQ(w.In_Scene(), 0);
  // Clear leaves the history alone, so the same six messages can be bound again.
  w.Text.Fill(&w.History);
  w.Text.Build_Step();
  EXPECT_EQ(w.In_Scene(), 6);
}

TEST(TextWindow, NewestMessageIsBound) {
  Window w(6);
  w.Text.Fill(&w.History);
  w.History.Add_Message(nullptr, WHITE, "hello");
  w.Text.Update_Newest(&w.History);
  w.Text.Build_Step();
  EXPECT_STREQ(w.Text.Peek_Slot(0)->Get_Text(), " hello");
  EXPECT_TRUE(w.Text.Peek_Slot(0)->Is_In_Scene());
}

}  // namespace
