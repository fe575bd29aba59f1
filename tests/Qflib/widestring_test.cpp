/*
 * Checks where WideStringClass keeps its text (a shared empty text, a small pool of temporary
 * buffers or the heap) and how it edits, formats and converts that text. The fixture requires that
 * no pooled buffer is in use before and after each test, so a slot that is not given back is
 * caught in the test that lost it. Contents are compared through Text, separately from the stored
 * length.
 */
#include "Qflib/widestring.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Qflib/wwstring.h"

namespace {

// Reads up to the terminator, so it shows the real text even if the stored length were wrong.
std::u16string Text(const WideStringClass& s) { return std::u16string(s.Peek_Buffer()); }

class WideStringTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(WideStringClass::Get_Temporary_Count(), 0); }
  // Runs after the test body has returned, when its local strings have already given back their
  // slots.
  void TearDown() override { EXPECT_EQ(WideStringClass::Get_Temporary_Count(), 0); }
};

TEST_F(WideStringTest, GetStringPicksSharedEmptyPoolOrHeap) {
  struct Case {
    int Length;
    bool Hint;
    int Allocated;
    bool Pooled;
  };
  // Lengths count the terminator, so 1 means no text. A request of 256 would fill a pooled buffer
  // exactly but still goes to the heap.
  const Case cases[] = {
      {0, false, 0, false},     // shared empty wide text
      {1, false, 0, false},     // length 1 without the hint: shared empty text too
      {2, false, 2, false},     // heap
      {1, true, 256, true},     // pooled
      {255, true, 256, true},   // the largest pooled request
      {256, true, 256, false},  // never pooled
  };
  for (const Case& c : cases) {
    WideStringClass s(c.Length, c.Hint);
    EXPECT_EQ(s.Get_Allocated_Length(), c.Allocated) << c.Length << " " << c.Hint;
    EXPECT_EQ(s.Is_Temporary(), c.Pooled) << c.Length << " " << c.Hint;
    EXPECT_EQ(s.Get_Length(), 0);
  }
}

TEST_F(WideStringTest, FullPoolFallsBackToTheHeapAndSlotsComeBack) {
  std::vector<std::unique_ptr<WideStringClass>> held;
  for (int i = 0; i < WideStringClass::TEMP_BUFFER_COUNT; ++i) {
    held.push_back(std::make_unique<WideStringClass>(u"t", true));
    EXPECT_TRUE(held.back()->Is_Temporary());
  }
  EXPECT_EQ(WideStringClass::Get_Temporary_Count(), 4);
  // A full pool: a temporary of length 0 still gets a heap block with room for its terminator.
  WideStringClass fifth(0, true);
  EXPECT_FALSE(fifth.Is_Temporary());
  EXPECT_EQ(fifth.Get_Allocated_Length(), 1);
  EXPECT_EQ(fifth.Get_Length(), 0);

  const char16_t* slot1 = held[1]->Peek_Buffer();
  const char16_t* slot3 = held[3]->Peek_Buffer();
  // Slot 3 is freed first and slot 1 second, yet the next two temporaries get 1 and then 3: slots
  // are not reused in the order they were freed.
  held[3].reset();
  held[1].reset();
  EXPECT_EQ(WideStringClass::Get_Temporary_Count(), 2);
  WideStringClass a(u"a", true);
  WideStringClass b(u"b", true);
  EXPECT_EQ(a.Peek_Buffer(), slot1);
  EXPECT_EQ(b.Peek_Buffer(), slot3);
  held.clear();
}

TEST_F(WideStringTest, AssignmentAppendingAndGrowth) {
  WideStringClass s(u"ab");
  s += u"cde";
  EXPECT_EQ(Text(s), u"abcde");
  EXPECT_EQ(s.Get_Length(), 5);
  s += WideStringClass();
  s += static_cast<const char16_t*>(nullptr);
  EXPECT_EQ(Text(s), u"abcde");
  // The source is the string's own buffer, which may have to move to make room, so the text must
  // survive the growth.
  s += s;
  EXPECT_EQ(Text(s), u"abcdeabcde");
  // Assigns from inside its own buffer: offset 7 of "abcdeabcde" leaves "cde".
  s = s.Peek_Buffer() + 7;
  EXPECT_EQ(Text(s), u"cde");

  s.Resize(300);
  EXPECT_EQ(s.Get_Allocated_Length(), 300);
  EXPECT_EQ(Text(s), u"cde");
  EXPECT_EQ(s.Get_Length(), 3);
  // Unlike Resize, this drops the text and leaves the string empty.
  s.Uninitialized_Grow(400);
  EXPECT_EQ(s.Get_Length(), 0);

  WideStringClass t = WideStringClass(u"x") + u"y" + WideStringClass(u"z");
  t += u'!';
  EXPECT_EQ(Text(t), u"xyz!");
  EXPECT_TRUE(t == u"xyz!");
  EXPECT_EQ(t.Compare_No_Case(u"XYZ!"), 0);
  WideStringClass moved(std::move(t));
  EXPECT_TRUE(t.Is_Empty());
  EXPECT_EQ(Text(moved), u"xyz!");
}

TEST_F(WideStringTest, FormatUsesWideFormatsAndCutsLongOutput) {
  WideStringClass s(u"before");
  EXPECT_EQ(s.Format(u"[Resource %d not found]", 7), 22);
  EXPECT_EQ(Text(s), u"[Resource 7 not found]");
  EXPECT_EQ(s.Get_Length(), 22);

  // A null format returns 0 and leaves the earlier text alone.
  EXPECT_EQ(s.Format(nullptr), 0);
  EXPECT_EQ(Text(s), u"[Resource 7 not found]");

  const std::u16string big(600, u'w');
  // The result is the full length of 600, while the stored text is cut to 511, so the result can't
  // be taken for the string's length.
  EXPECT_EQ(s.Format(u"%s", big.c_str()), 600);
  EXPECT_EQ(s.Get_Length(), 511);
  EXPECT_EQ(Text(s), std::u16string(511, u'w'));
}

TEST_F(WideStringTest, ConversionsBetweenAnsiAndWide) {
  WideStringClass s(u"keep");
  EXPECT_FALSE(s.Convert_From(nullptr));
  EXPECT_EQ(Text(s), u"keep");
  // Bytes from 0x80 up are read as Windows-1252: 0xE9 becomes U+00E9 and 0x80 the euro sign,
  // U+20AC.
  EXPECT_TRUE(s.Convert_From("caf\xE9 \x80"));
  EXPECT_EQ(Text(s), u"caf\u00E9 \u20AC");
  EXPECT_EQ(s.Get_Length(), 6);

  WideStringClass from_ansi("Fatal \x93quoted\x94");
  EXPECT_EQ(Text(from_ansi), u"Fatal \u201Cquoted\u201D");

  StringClass back;
  EXPECT_TRUE(from_ansi.Convert_To(back));
  EXPECT_STREQ(back, "Fatal \x93quoted\x94");
  // A character with no ANSI counterpart makes the conversion return false, but the target is
  // still written, with "?" in its place.
  EXPECT_FALSE(WideStringClass(u"\u4E2D").Convert_To(back));
  EXPECT_STREQ(back, "?");
}

TEST_F(WideStringTest, IsThrownAsAFatalError) {
  try {
    WideStringClass message;
    // In a wide format %hs takes narrow text, while %s takes wide text.
    message.Format(u"Cannot open %hs", "Data\\x.mix");
    throw message;
  } catch (const WideStringClass& error) {
    EXPECT_EQ(Text(error), u"Cannot open Data\\x.mix");
    return;
  }
  FAIL() << "nothing was thrown";
}

TEST_F(WideStringTest, PoolIsSafeAcrossThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 2000; ++i) {
        // Six threads with up to two temporaries each ask for as many as 12 buffers from a pool of
        // 4, so pooled and heap strings mix while slots change hands.
        WideStringClass s(32, true);
        s.Format(u"%d:%d", t, i);
        WideStringClass copy(s.Peek_Buffer(), true);
        if (!(copy == s.Peek_Buffer())) ADD_FAILURE() << "text changed under another thread";
        // The thread number runs from 0 to 5, a single digit, so the first character tells whose
        // text this is.
        if (copy[0] != u'0' + t) ADD_FAILURE() << "wrong first character";
      }
    });
  }
  for (auto& th : threads) th.join();
}

}  // namespace
