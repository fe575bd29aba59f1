/*
 * Checks which registered receiver a key event reaches and how key bindings convert to and from
 * INI text. The dispatcher tests stack reference-counted receivers under a key and an owner
 * number, dispatch events, then read the recorded values and reference counts. The binding tests
 * load or write a [Keys] section and compare codes, flags and text. A test keeps its own reference
 * to a receiver until its last lines, so the counts can still be read after the dispatcher is
 * gone.
 */
#include "app/input/input_dispatcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "tests/support/report_capture.h"

namespace {

// Keeps the values it was executed with, in order, and gives a fixed answer, which Dispatch hands
// back as its own result.
class Receiver : public CommandReceiverClass {
 public:
  explicit Receiver(bool answer = true) : Answer(answer) {}
  bool Execute(uint32_t value) override {
    Calls.push_back(value);
    return Answer;
  }
  bool Answer;
  std::vector<uint32_t> Calls;
};

InputEvent Key(uint16_t code, uint16_t flags = 0) {
  InputEvent e;
  e.Code = code;
  e.Flags = flags;
  return e;
}

TEST(InputDispatcher, NewestRegistrationReceivesAndUnstacks) {
  Receiver* a = new Receiver;
  Receiver* b = new Receiver;
  {
    InputDispatcherClass d;
    EXPECT_FALSE(d.Dispatch(Key(27)));
    // The last two arguments are the value passed to Execute and the owner number that Unregister
    // later asks for.
    ASSERT_TRUE(d.Register(Key(27), a, 6, 1));
    ASSERT_TRUE(d.Register(Key(27), b, 1, 2));
    EXPECT_EQ(a->Num_Refs(), 2);
    EXPECT_TRUE(d.Dispatch(Key(27)));
    EXPECT_EQ(b->Calls, std::vector<uint32_t>{1});
    EXPECT_TRUE(a->Calls.empty());

    // Owner 1 already has key 27, so the new value 9 does not replace the old 6.
    EXPECT_FALSE(d.Register(Key(27), a, 9, 1)) << "one registration an owner and key";
    EXPECT_EQ(a->Num_Refs(), 2) << "the refused record holds no reference";
    EXPECT_EQ(d.Get_Stack_Depth(Key(27)), 2);

    EXPECT_TRUE(d.Unregister(Key(27), 2));
    EXPECT_TRUE(d.Dispatch(Key(27)));
    EXPECT_EQ(a->Calls, std::vector<uint32_t>{6});
    EXPECT_FALSE(d.Unregister(Key(27), 2));
    EXPECT_EQ(b->Num_Refs(), 1);

    // Removing a registration below the top leaves the top alone.
    ASSERT_TRUE(d.Register(Key(27), b, 1, 2));
    EXPECT_TRUE(d.Unregister(Key(27), 1));
    d.Dispatch(Key(27));
    EXPECT_EQ(b->Calls, (std::vector<uint32_t>{1, 1}));
    EXPECT_TRUE(d.Unregister(Key(27), 2));
    EXPECT_EQ(d.Get_Stack_Depth(Key(27)), 0);
    EXPECT_FALSE(d.Dispatch(Key(27)));

    // Same code and owner, but the Shift flag makes it another key, so both are accepted. They
    // stay registered when the scope closes, which leaves their release to the destructor.
    ASSERT_TRUE(d.Register(Key(65), a, 3, 1));
    ASSERT_TRUE(d.Register(Key(65, INPUT_FLAG_SHIFT), b, 4, 1));
  }
  EXPECT_EQ(a->Num_Refs(), 1) << "the dispatcher released its records";
  EXPECT_EQ(b->Num_Refs(), 1);
  a->Release_Ref();
  b->Release_Ref();
}

TEST(InputDispatcher, MatchingIsExactAndOnlyTheTopIsAsked) {
  Receiver* below = new Receiver(true);
  Receiver* top = new Receiver(false);
  InputDispatcherClass d;
  d.Register(Key(65), below, 1, 1);
  d.Register(Key(65), top, 2, 2);
  EXPECT_FALSE(d.Dispatch(Key(65, INPUT_FLAG_SHIFT)));
  EXPECT_FALSE(d.Dispatch(Key(65, INPUT_FLAG_RELEASE)));
  EXPECT_FALSE(d.Dispatch(Key(65))) << "the top declined; the one below is not asked";
  EXPECT_TRUE(below->Calls.empty());
  InputEvent with_position = Key(65);
  with_position.X = 0.5f;
  with_position.Time = 99;
  d.Dispatch(with_position);
  EXPECT_EQ(top->Calls.size(), 2u) << "position and time are not part of the key";
  EXPECT_FALSE(d.Register(Key(66), nullptr, 1, 1));
  // The dispatcher still holds its references here and drops the last ones when it is destroyed at
  // the end of the test.
  below->Release_Ref();
  top->Release_Ref();
}

TEST(KeyBindings, ReadFromIniValues) {
  const char* text =
      "[Keys]\n"
      "a=^$F1\n"
      "b=$^F1\n"
      "c=~\n"
      "d=$\n"
      "e=\n"
      "f=@Keypad Enter\n"
      "g=$Bogus\n"
      "h=space\n"
      "i= \n";
  INIClass ini;
  BufferSourceClass source(text, static_cast<int>(std::strlen(text)));
  ini.Load(source);
  struct Case {
    const char* Entry;
    uint16_t Code;
    uint16_t Flags;
  };
  // Prefixes may come in either order: a and b both give 0x300. A prefix without a key (d) or with
  // an unknown name (g) loses its flags too, so a failed read is all zero.
  const Case cases[] = {{"a", 112, 0x300}, {"b", 112, 0x300}, {"c", 192, 0},   {"d", 0, 0},    {"e", 0, 0},
                        {"f", 256, 0x400}, {"g", 0, 0},       {"h", 0, 0},     {"missing", 0, 0}};
  ReportCapture reports;
  for (const Case& c : cases) {
    const InputEvent e = Read_Key_Binding(ini, "Keys", c.Entry);
    EXPECT_EQ(e.Code, c.Code) << c.Entry;
    EXPECT_EQ(e.Flags, c.Flags) << c.Entry;
    EXPECT_EQ(e.X, 0.0f);
    EXPECT_EQ(e.Time, 0u);
  }
  EXPECT_TRUE(reports.Contains("\"Bogus\" is not a key name"));
  EXPECT_TRUE(reports.Contains("\"space\" is not a key name"));
}

TEST(KeyBindings, WrittenInTheFixedPrefixOrder) {
  INIClass ini;
  EXPECT_TRUE(Write_Key_Binding(ini, "Keys", "a", Key(65, 0x700)));
  EXPECT_STREQ(ini.Get_String("Keys", "a", "").Peek_Buffer(), "^$@A");
  EXPECT_TRUE(Write_Key_Binding(ini, "Keys", "b", Key(112, INPUT_FLAG_SHIFT | INPUT_FLAG_CONTROL)));
  EXPECT_STREQ(ini.Get_String("Keys", "b", "").Peek_Buffer(), "^$F1");
  // Code 0 is no key, so the write is refused even with a flag set, and no entry is created.
  EXPECT_FALSE(Write_Key_Binding(ini, "Keys", "c", Key(0, INPUT_FLAG_SHIFT)));
  EXPECT_EQ(ini.Find_Entry("Keys", "c"), nullptr);
  // What is written reads back.
  const InputEvent back = Read_Key_Binding(ini, "Keys", "b");
  EXPECT_EQ(back.Code, 112);
  EXPECT_EQ(back.Flags, INPUT_FLAG_SHIFT | INPUT_FLAG_CONTROL);
}

}  // namespace
