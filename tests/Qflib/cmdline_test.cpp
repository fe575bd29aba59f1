/*
 * Checks how a command line is split into a table of arguments and how that table is searched.
 * Parse_Command_Line cuts the text at blanks and quotes and replaces an argument that carries the
 * response prefix by the lines of the named file. The table is shared by the whole process, and
 * cursors of CommandLineClass read it: Find with a text starts a search, Find without one goes on
 * from there. Free_Command_Line must therefore run between parses whose results are to be kept
 * apart. Problems with response files or a full table are reported, while parsing goes on with
 * what can be used.
 */
#include "Qflib/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/report_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::string_literals;

// Every argument of the table, in order: a prefix search for the empty text matches them all.
std::vector<std::string> Table() {
  std::vector<std::string> all;
  CommandLineClass cursor(true, false);
  for (const char* a = cursor.Find(""); a != nullptr; a = cursor.Find()) all.emplace_back(a);
  return all;
}

// Empties the shared table before and after each test, so no arguments leak from one test to the
// next. Reports are cleared after the first emptying, so a test sees only what it caused itself.
class CommandLine : public ::testing::Test, protected TempDir {
 protected:
  CommandLine() : TempDir("tess_cmdline") {}
  void SetUp() override {
    ASSERT_TRUE(Made());
    Free_Command_Line();
    Reports.Clear();
  }
  void TearDown() override { Free_Command_Line(); }
  std::string Write_File(const std::string& name, const std::string& content) {
    Put(name, content);
    return P(name);
  }
  bool Reported(const std::string& words) const { return Reports.Contains(words); }

  ReportCapture Reports;
};

TEST_F(CommandLine, SplitsQuotesAndResponseFiles) {
  // Lines of a response file become whole arguments: "-SECT 3" stays one, and a leading blank is
  // kept. That blank also stops " #not a comment" from counting as a comment, since the '#' is not
  // the first character.
  const std::string response = Write_File("args.rsp", "-NOAUDIO\n #not a comment\n#comment\n-SECT 3\n");
  // The file name is not quoted, so the temporary path must contain no blank, or the argument
  // would end there.
  const std::string text = "-W \"C:\\Program Files\\Tess\" @" + response;
  // Two arguments from the text and three from the file make 5; the "@" argument itself is
  // replaced and not counted.
  EXPECT_EQ(Parse_Command_Line(text.c_str(), "@"), 5);
  EXPECT_EQ(Table(), (std::vector<std::string>{"-W", "C:\\Program Files\\Tess", "-NOAUDIO", " #not a comment",
                                               "-SECT 3"}));
  EXPECT_TRUE(Reports.Texts().empty());
}

TEST_F(CommandLine, SplitterCases) {
  struct Case {
    const char* text;
    const char* prefix;
    std::vector<std::string> table;
  };
  const Case cases[] = {
      {"", "@", {}},
      {"  \t \n", "@", {}},
      {"a  b\tc", "@", {"a", "b", "c"}},
      {"-X \"unterminated quote runs on", "@", {"-X", "unterminated quote runs on"}},
      {"\"\" x", "@", {"", "x"}},                     // an empty quoted argument is kept
      {"a\"b c\"", "@", {"a\"b", "c\""}},             // quotes count only at an argument's start
      {"\"one\"\"two\"", "@", {"one", "two"}},
      {"@", "@", {"@"}},                              // nothing after the prefix
      {"@nonexistent.rsp -W", "@", {"@nonexistent.rsp", "-W"}},
      {"@x -W", nullptr, {"@x", "-W"}},               // no prefix: no response files
      {"@x -W", "", {"@x", "-W"}},
  };
  for (const Case& c : cases) {
    // Emptied for each row, so that both the table and the returned count belong to this text
    // alone.
    Free_Command_Line();
    const int added = Parse_Command_Line(c.text, c.prefix);
    EXPECT_EQ(Table(), c.table) << '"' << c.text << '"';
    EXPECT_EQ(added, static_cast<int>(c.table.size())) << '"' << c.text << '"';
  }
  EXPECT_EQ(Parse_Command_Line(nullptr, "@"), 0);
}

TEST_F(CommandLine, MissingResponseFileIsReportedAndKept) {
  const std::string name = P("missing.rsp");
  const std::string text = "@" + name;
  EXPECT_EQ(Parse_Command_Line(text.c_str(), "@"), 1);
  // The argument stays with its prefix, just as it was typed.
  EXPECT_EQ(Table(), (std::vector<std::string>{text}));
  EXPECT_TRUE(Reported("missing.rsp")) << "a response file that cannot be read is reported";
}

TEST_F(CommandLine, ResponseFileLines) {
  // The two lengths sit on either side of the limit: RESPONSE_LINE_LENGTH characters are accepted,
  // one more is not.
  const std::string long_line(RESPONSE_LINE_LENGTH + 1, 'L');
  const std::string fitting(RESPONSE_LINE_LENGTH, 'F');
  const std::string nested = Write_File("nested.rsp", "-NESTED\n");
  // The path is needed before the file exists, because the file names itself. Opening such a line
  // again would never come to an end.
  const std::string self = P("self.rsp");
  Write_File("self.rsp",
             "-A\r\n"                        // text written on Windows
             ";comment\n"
             "\n"
             "   \t\n"                        // blanks only: empty once its end is trimmed
             "-PATH C:\\x y  \t\n"            // blanks inside are kept, at the end dropped
             "-NAME caf\xe9\n"                // a Windows-1252 letter at the end stays
             + long_line + "\n"               // too long: reported and left out, not split
             + fitting + "\n"
             "bad\0zero\n"s
             "@" + nested + "\n"              // not opened: lines are never split again
             "@" + self + "\n"
             "-LAST");                        // the last line needs no line end
  const std::string text = "@" + self;
  Parse_Command_Line(text.c_str(), "@");
  EXPECT_EQ(Table(), (std::vector<std::string>{"-A", "-PATH C:\\x y", "-NAME caf\xe9", fitting, "@" + nested,
                                               "@" + self, "-LAST"}));
  // Line numbers start at 1 and count comments and blank lines too: the long line comes after six
  // others, and the line with the zero byte is the ninth.
  EXPECT_TRUE(Reported("line 7")) << "the over-long line";
  EXPECT_TRUE(Reported("line 9")) << "the line with a zero byte";
}

TEST_F(CommandLine, TableHolds256) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "a" + std::to_string(i) + " ";
  // Of 300 arguments a0 to a255 are stored. The return value counts those stored, not those found
  // in the text.
  EXPECT_EQ(Parse_Command_Line(text.c_str(), "@"), MAX_COMMAND_LINE_ARGUMENTS);
  const std::vector<std::string> table = Table();
  ASSERT_EQ(table.size(), 256u);
  EXPECT_EQ(table.back(), "a255");
  EXPECT_TRUE(Reported("more than 256"));

  // A response file stops adding when the table is full.
  Free_Command_Line();
  std::string lines;
  for (int i = 0; i < 300; ++i) lines += "r" + std::to_string(i) + "\n";
  const std::string file = Write_File("many.rsp", lines);
  const std::string text2 = "x @" + file + " y";
  // "x" takes the first place and r0 to r254 the other 255, so neither the rest of the file nor
  // the "y" after it gets in.
  EXPECT_EQ(Parse_Command_Line(text2.c_str(), "@"), 256);
  const std::vector<std::string> table2 = Table();
  ASSERT_EQ(table2.size(), 256u);
  EXPECT_EQ(table2[1], "r0");
  EXPECT_EQ(table2.back(), "r254");
}

TEST_F(CommandLine, FreeEmptiesAndParseStartsAgain) {
  Parse_Command_Line("-A -B", "@");
  Free_Command_Line();
  CommandLineClass cursor;
  // A cursor on an emptied table finds nothing, whether asked for an argument or for a value.
  EXPECT_EQ(cursor.Find("-A"), nullptr);
  EXPECT_EQ(cursor.Find_Value("-A"), nullptr);
  EXPECT_EQ(Parse_Command_Line("-C", "@"), 1);
  EXPECT_EQ(Table(), (std::vector<std::string>{"-C"}));
}

TEST_F(CommandLine, FindModes) {
  Parse_Command_Line("-NOAUDIO -nomusic -W -Window", "@");
  struct Case {
    bool case_sensitive, exact;
    const char* text;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {false, false, "-no", {"-NOAUDIO", "-nomusic"}},
      {true, false, "-NO", {"-NOAUDIO"}},
      {false, true, "-w", {"-W"}},
      {true, true, "-Window", {"-Window"}},
      {true, true, "-window", {}},
      {false, false, "-W", {"-W", "-Window"}},
      {false, false, "-NOAUDIOX", {}},  // longer than the argument
  };
  for (const Case& c : cases) {
    CommandLineClass cursor(c.case_sensitive, c.exact);
    std::vector<std::string> found;
    // The first call sets the text and begins at the front; each later one continues behind the
    // last match, so the loop collects matches in table order.
    for (const char* a = cursor.Find(c.text); a != nullptr; a = cursor.Find()) found.emplace_back(a);
    EXPECT_EQ(found, c.found) << c.text << " cs=" << c.case_sensitive << " exact=" << c.exact;
    // A finished search must not wrap round to the first match, or loops like the one above would
    // never end.
    EXPECT_EQ(cursor.Find(), nullptr) << "stays exhausted";
  }
  CommandLineClass fresh;
  EXPECT_EQ(fresh.Find(), nullptr) << "nothing remembered yet";
  EXPECT_EQ(fresh.Get_Value(0), nullptr) << "no current argument";
}

TEST_F(CommandLine, Values) {
  // "-SECT7" also begins with "-SECT" but comes later, so a search that did not stop at the first
  // match would give 7 and not 3.
  Parse_Command_Line("-SECT 3 -GM_NAME=Kor -PORT \"  \" -LOGIN \"  bob\" -SECT7 -EMPTY", "@");
  struct Case {
    const char* text;
    const char* value;  // null: none
    bool from_next;
  };
  const Case cases[] = {
      {"-SECT", "3", true},           // the first match wins; its value is the next argument
      {"-GM_NAME", "=Kor", false},    // the equals sign is graphic and part of the value
      {"-PORT", nullptr, false},      // the next argument holds nothing graphic
      {"-LOGIN", "bob", true},
      {"-EMPTY", nullptr, false},     // no next argument
      {"-ABSENT", nullptr, false},
      {"", nullptr, false},
      {nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    CommandLineClass cursor;
    // Starts as the opposite of what is expected, so the check fails unless the call sets the
    // flag. That includes the calls that find no value and the one with a null text.
    bool from_next = !c.from_next;
    const char* value = cursor.Find_Value(c.text, &from_next);
    if (c.value == nullptr) {
      // The text may be null here, and streaming a null character pointer is undefined, hence the
      // substitute.
      EXPECT_EQ(value, nullptr) << (c.text ? c.text : "(null)");
    } else {
      ASSERT_NE(value, nullptr) << c.text;
      EXPECT_STREQ(value, c.value) << c.text;
    }
    EXPECT_EQ(from_next, c.from_next) << (c.text ? c.text : "(null)");
  }

  // Glued value, and the cursor staying on the second match.
  Free_Command_Line();
  Parse_Command_Line("-SECT3", "@");
  CommandLineClass cursor;
  bool from_next = true;
  // The argument goes on after the searched text, so the remainder "3" is the value and the next
  // argument is not consulted.
  EXPECT_STREQ(cursor.Find_Value("-SECT", &from_next), "3");
  EXPECT_FALSE(from_next);
  // "-SECT3" has 6 characters, so offset 7 would lie even behind its terminator.
  EXPECT_EQ(cursor.Get_Value(7), nullptr) << "offset past the argument's end";
  EXPECT_EQ(cursor.Get_Value(-1), nullptr);
}

}  // namespace
