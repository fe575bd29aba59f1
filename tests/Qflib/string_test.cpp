#include "Qflib/wwstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every test starts and ends with the whole pool free, so that the lowest-free rule can be checked.
class StringTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(StringClass::Get_Temporary_Mask(), 0u); }
  void TearDown() override { EXPECT_EQ(StringClass::Get_Temporary_Mask(), 0u); }
};

TEST_F(StringTest, EmptyStringsShareOneTextAndHaveNoRoom) {
  StringClass a;
  StringClass b("");
  StringClass c(static_cast<const char*>(nullptr));
  StringClass d(0, false);
  for (const StringClass* s : {&a, &b, &c, &d}) {
    EXPECT_EQ(s->Get_Length(), 0);
    EXPECT_EQ(s->Get_Allocated_Length(), 0);
    EXPECT_TRUE(s->Is_Empty());
    EXPECT_EQ(s->Peek_Buffer(), a.Peek_Buffer());
  }
  // Writing the header of the shared text is never attempted.
  a.Store_Length(5);
  a.Store_Allocated_Length(9);
  a.Uninitialized_Grow(0);
  EXPECT_EQ(b.Get_Length(), 0);
  EXPECT_EQ(b.Get_Allocated_Length(), 0);

  StringClass e("abc");
  e.Free_String();
  EXPECT_EQ(e.Peek_Buffer(), a.Peek_Buffer());
  EXPECT_EQ(e.Get_Allocated_Length(), 0);
}

TEST_F(StringTest, GetStringPicksSharedEmptyPoolOrHeap) {
  struct Case {
    int Length;
    bool Hint;
    int Allocated;
    bool Pooled;
  };
  const Case cases[] = {
      {0, false, 0, false},     // shared empty text
      {0, true, 248, true},     // a pooled buffer, not the shared empty text
      {-3, false, 0, false},    // nothing to hold
      {10, false, 10, false},   // heap
      {248, true, 248, true},   // the largest pooled request
      {249, true, 249, false},  // too long for the pool
  };
  for (const Case& c : cases) {
    StringClass s(c.Length, c.Hint);
    EXPECT_EQ(s.Get_Allocated_Length(), c.Allocated) << c.Length << " " << c.Hint;
    EXPECT_EQ(s.Is_Temporary(), c.Pooled) << c.Length << " " << c.Hint;
    EXPECT_EQ(s.Get_Length(), 0);
  }
}

TEST_F(StringTest, FullPoolFallsBackToTheHeapAndFreedBuffersAreReusedLowestFirst) {
  std::vector<std::unique_ptr<StringClass>> held;
  for (int i = 0; i < StringClass::TEMP_BUFFER_COUNT; ++i) {
    held.push_back(std::make_unique<StringClass>(10, true));
    EXPECT_EQ(StringClass::Get_Temporary_Mask(), (2u << i) - 1);
  }
  StringClass ninth(10, true);
  EXPECT_FALSE(ninth.Is_Temporary());
  EXPECT_EQ(ninth.Get_Allocated_Length(), 10);

  // Free buffers 5 and 2; the next two requests take 2, then 5.
  const char* buffer2 = held[2]->Peek_Buffer();
  const char* buffer5 = held[5]->Peek_Buffer();
  held[5].reset();
  held[2].reset();
  EXPECT_EQ(StringClass::Get_Temporary_Mask(), 0xFFu & ~((1u << 2) | (1u << 5)));
  StringClass next("x", true);
  EXPECT_EQ(next.Peek_Buffer(), buffer2);
  EXPECT_EQ(next.Get_Length(), 1);
  StringClass after("y", true);
  EXPECT_EQ(after.Peek_Buffer(), buffer5);
  held.clear();
}

TEST_F(StringTest, ReplacingAPooledTextReturnsItsBuffer) {
  StringClass s("first", true);
  ASSERT_TRUE(s.Is_Temporary());
  const char* first = s.Peek_Buffer();
  // Taking a second pooled buffer releases the first under the same lock.
  s.Get_String(20, true);
  EXPECT_TRUE(s.Is_Temporary());
  EXPECT_NE(s.Peek_Buffer(), first);
  EXPECT_EQ(StringClass::Get_Temporary_Mask(), 2u);
  // Growing past the pool moves the text to the heap and frees the buffer.
  s = "abc";
  s.Resize(400);
  EXPECT_FALSE(s.Is_Temporary());
  EXPECT_STREQ(s, "abc");
  EXPECT_EQ(StringClass::Get_Temporary_Mask(), 0u);
}

TEST_F(StringTest, ResizeKeepsTheTextAndCountsAgain) {
  StringClass s("hello");
  EXPECT_EQ(s.Get_Length(), 5);
  s.Resize(100);
  EXPECT_EQ(s.Get_Allocated_Length(), 100);
  EXPECT_STREQ(s, "hello");
  EXPECT_EQ(s.Get_Length(), 5);
  s.Resize(10);  // room suffices: no change
  EXPECT_EQ(s.Get_Allocated_Length(), 100);

  s.Uninitialized_Grow(200);
  EXPECT_EQ(s.Get_Allocated_Length(), 200);
  EXPECT_EQ(s.Get_Length(), 0);  // nothing counted, and the new block reads as empty
}

TEST_F(StringTest, GetBufferLetsCallersWriteAndLengthIsCountedOnDemand) {
  StringClass s("old");
  char* b = s.Get_Buffer(41);
  ASSERT_GE(s.Get_Allocated_Length(), 41);
  std::memset(b, 'v', 40);
  b[40] = 0;
  EXPECT_EQ(s.Get_Length(), 40);
  // A caller that fills the block without a terminator gets the text cut at the block's end.
  char* c = s.Get_Buffer(41);
  std::memset(c, 'w', static_cast<size_t>(s.Get_Allocated_Length()));
  EXPECT_EQ(s.Get_Length(), s.Get_Allocated_Length() - 1);
}

TEST_F(StringTest, AssignmentAndAppending) {
  StringClass s("ab");
  s += "cde";
  EXPECT_STREQ(s, "abcde");
  EXPECT_EQ(s.Get_Length(), 5);

  StringClass empty;
  const char* before = s.Peek_Buffer();
  s += empty;
  s += "";
  s += static_cast<const char*>(nullptr);
  EXPECT_EQ(s.Peek_Buffer(), before);
  EXPECT_STREQ(s, "abcde");

  s = static_cast<const char*>(nullptr);  // unchanged
  EXPECT_STREQ(s, "abcde");
  s = "xy";
  EXPECT_STREQ(s, "xy");
  EXPECT_EQ(s.Get_Length(), 2);

  // Appending a string to itself, and a part of itself, while the block has to grow.
  StringClass t("0123456789");
  t += t;
  EXPECT_STREQ(t, "01234567890123456789");
  t += t.Peek_Buffer() + 15;
  EXPECT_STREQ(t, "0123456789012345678956789");
  t = t.Peek_Buffer() + 20;  // assigning a tail of itself
  EXPECT_STREQ(t, "56789");

  StringClass u = StringClass("a") + "b" + StringClass("c");
  u += 'd';
  EXPECT_STREQ(u, "abcd");
  EXPECT_STREQ("x" + u, "xabcd");

  StringClass copy(u);
  EXPECT_STREQ(copy, "abcd");
  EXPECT_NE(copy.Peek_Buffer(), u.Peek_Buffer());
  StringClass moved(std::move(copy));
  EXPECT_STREQ(moved, "abcd");
  EXPECT_TRUE(copy.Is_Empty());
}

TEST_F(StringTest, ComparisonAndCase) {
  StringClass s("Data\\Art");
  EXPECT_TRUE(s == "Data\\Art");
  EXPECT_TRUE(s != "data\\art");
  EXPECT_EQ(s.Compare_No_Case("DATA\\ART"), 0);
  EXPECT_LT(s.Compare_No_Case("datb"), 0);
  EXPECT_TRUE(StringClass("a") < StringClass("b"));
  EXPECT_TRUE(StringClass() == static_cast<const char*>(nullptr));
  s.To_Upper();
  EXPECT_STREQ(s, "DATA\\ART");
  StringClass accent("\xE9T\xC9");  // bytes above 127 are left alone
  accent.To_Lower();
  EXPECT_STREQ(accent, "\xE9t\xC9");
}

TEST_F(StringTest, FormatReplacesTheTextAndCutsLongOutput) {
  StringClass s("old text");
  EXPECT_EQ(s.Format("%s %d %.2f", "v", 12, 0.5), 9);
  EXPECT_STREQ(s, "v 12 0.50");
  EXPECT_EQ(s.Get_Length(), 9);

  // Output of more than 511 characters is cut at 511 and terminated.
  const std::string big(700, 'q');
  EXPECT_EQ(s.Format("%s!", big.c_str()), 701);
  EXPECT_EQ(s.Get_Length(), 511);
  EXPECT_EQ(std::string(s.Peek_Buffer()), std::string(511, 'q'));

  // The string may format its own text.
  StringClass t("abc");
  t.Format("<%s>", t.Peek_Buffer());
  EXPECT_STREQ(t, "<abc>");

  EXPECT_EQ(t.Format(nullptr), 0);
  EXPECT_STREQ(t, "<abc>");
}

TEST_F(StringTest, CopyWideConvertsAndReportsMissingCharacters) {
  StringClass s("keep");
  EXPECT_FALSE(s.Copy_Wide(nullptr));
  EXPECT_STREQ(s, "keep");

  EXPECT_TRUE(s.Copy_Wide(u"caf\u00E9 \u20AC"));
  EXPECT_STREQ(s, "caf\xE9 \x80");
  EXPECT_EQ(s.Get_Length(), 6);

  // A character that the ANSI code page lacks: the text still converts, with the default character.
  EXPECT_FALSE(s.Copy_Wide(u"a\u4E2Db"));
  EXPECT_STREQ(s, "a?b");
  EXPECT_EQ(s.Get_Length(), 3);
}

TEST_F(StringTest, PoolIsSafeAcrossThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 2000; ++i) {
        StringClass s(16, true);
        s.Format("%d-%d", t, i);
        StringClass copy(s.Peek_Buffer(), true);
        if (copy != s.Peek_Buffer()) ADD_FAILURE() << "text changed under another thread";
      }
    });
  }
  for (auto& th : threads) th.join();

  // A string that is only read may be counted by several threads at once.
  StringClass shared("shared text");
  shared.Get_Buffer(64);  // the length is counted again on demand
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&shared] {
      if (shared.Get_Length() != 11) ADD_FAILURE() << "wrong length";
    });
  }
  for (auto& th : readers) th.join();
}

}  // namespace
