/*
 * Checks formatted output to a file and the splitting of text into tokens. File_Printf is run
 * against a file object that keeps what it is given in memory, so text and return value can be
 * compared separately. Tokenize_String changes the text it scans and keeps its place in a context
 * pointer owned by the caller, which the tests follow from call to call.
 */
#include "Qflib/textformat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/report_capture.h"

namespace {

class RecordingFile : public FileClass {
 public:
  int Write(const void* buffer, int count) override {
    Text.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
    // Short makes the result differ from the full count, although the whole text is kept, so a
    // test can tell that Write's result is passed on.
    return count - Short;
  }
  std::string Text;
  int Short = 0;
};

TEST(FilePrintf, FormatsAndReturnsWhatWriteReturns) {
  RecordingFile file;
  EXPECT_EQ(File_Printf(&file, "%s has %d lines\r\n", "chat", 12), 19);
  EXPECT_EQ(file.Text, "chat has 12 lines\r\n");
  file.Short = 3;
  // The width pads the number to 5 characters, and 5 - 3 = 2 comes back.
  EXPECT_EQ(File_Printf(&file, "%05.1f", 2.25), 2);
}

TEST(FilePrintf, LongTextIsCutToTheBuffer) {
  RecordingFile file;
  const std::string longer(3000, 'x');
  // One byte of the buffer goes to the terminating zero. The closing bracket is cut off with the
  // surplus.
  EXPECT_EQ(File_Printf(&file, "<%s>", longer.c_str()), FILE_PRINTF_BUFFER_SIZE - 1);
  EXPECT_EQ(file.Text, "<" + std::string(FILE_PRINTF_BUFFER_SIZE - 2, 'x'));
}

TEST(FilePrintf, NullFileIsReported) {
  ReportCapture reports;
  EXPECT_EQ(File_Printf(nullptr, "%d", 1), 0);
  EXPECT_EQ(reports.Count(), 1u);
}

std::vector<std::string> Tokens(const char* input, const char* delimiters) {
  // Tokenize_String writes zeros over delimiters, so it needs a writable copy that includes the
  // terminator.
  std::vector<char> text(input, input + std::strlen(input) + 1);
  std::vector<std::string> out;
  char* context = nullptr;
  for (char* t = Tokenize_String(text.data(), delimiters, &context); t != nullptr;
       t = Tokenize_String(nullptr, delimiters, &context))
    out.push_back(t);
  // Once exhausted it stays exhausted.
  EXPECT_EQ(Tokenize_String(nullptr, delimiters, &context), nullptr);
  return out;
}

TEST(TokenizeString, Cases) {
  struct Case {
    const char* text;
    const char* delimiters;
    std::vector<std::string> tokens;
  };
  // Neighbouring delimiters count as one, so no empty tokens appear. With an empty or null
  // delimiter set the whole text is one token.
  const Case cases[] = {
      {"a,,b", ",", {"a", "b"}},
      {",,,", ",", {}},
      {"", ",", {}},
      {"  mount1 mount2\tmount3  ", " \t", {"mount1", "mount2", "mount3"}},
      {"single", ",", {"single"}},
      {"a,b", "", {"a,b"}},
      {"a,b", nullptr, {"a,b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.text, c.delimiters), c.tokens) << c.text;
}

TEST(TokenizeString, ContextPositions) {
  char text[] = "ab,cd";
  char* context = nullptr;
  char* first = Tokenize_String(text, ",", &context);
  EXPECT_EQ(first, text);
  EXPECT_EQ(context, text + 3);  // past the overwritten delimiter
  EXPECT_EQ(text[2], '\0');
  char* second = Tokenize_String(nullptr, ",", &context);
  EXPECT_STREQ(second, "cd");
  EXPECT_EQ(context, text + 5);  // on the terminating zero
  EXPECT_EQ(Tokenize_String(nullptr, ",", nullptr), nullptr);
  // Two scans interleave, each with its own context.
  char one[] = "1 2", two[] = "x y";
  char *c1 = nullptr, *c2 = nullptr;
  EXPECT_STREQ(Tokenize_String(one, " ", &c1), "1");
  EXPECT_STREQ(Tokenize_String(two, " ", &c2), "x");
  // The scan of two has run in between, so this works only if the position lives in c1.
  EXPECT_STREQ(Tokenize_String(nullptr, " ", &c1), "2");
  EXPECT_STREQ(Tokenize_String(nullptr, " ", &c2), "y");
}

}  // namespace
