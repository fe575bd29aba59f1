#include "platform/window/message_box_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plat::window::Lay_Out_Message_Box;
using plat::window::MessageBoxLayout;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string Without_Blanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\n') out += c;
  return out;
}

std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (true) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return lines;
    at = end + 1;
  }
}

// Whether every multi-byte sequence of the line is whole.
bool Whole_Utf8(const std::string& line) {
  for (size_t i = 0; i < line.size();) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > line.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

size_t Code_Points(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The creator's longest messages: folders with names as long as the file system lets them be (250
// bytes), a path of 3900 bytes in many short folders, a path without a single separator, names in
// several scripts, and the damaged-files list with all five slots (too tall: its end gives way).
TEST(MessageBoxLayout, TheLongestPathsStayInsideTheWindow) {
  const std::string long_name = Repeat("n", 250);
  const std::string deep = Repeat("/" + long_name, 2) + "/Quillfen Studios/Zeltrane/Tessival";
  const std::string many = Repeat("/ab", 1300) + "/Tessival";
  const std::string scripts = "/home/" + Repeat("Ünïcödé-ΑΒΓ-日本語", 12) + "/Quillfen Studios/Zeltrane/Tessival";
  const std::string no_separator = "/" + Repeat("x", 600);
  std::string damaged = "These character files are damaged and cannot be loaded; their slots are shown empty:\n";
  for (int slot = 1; slot <= 5; ++slot) damaged += "\n" + deep + "/Avatar" + std::to_string(slot) + ".dat";
  damaged += "\n\nThe files are left as they are.";
  const struct {
    const char* What;
    std::string Text;
    bool Whole;  // shown whole in 800 x 600
  } cases[] = {
      {"moved aside", "The damaged character file " + deep + "/Avatar1.dat was kept as " + deep +
                          "/Avatar1.dat.damaged; Character #1 was saved in its place.", true},
      {"read-only save", "Character #1 could not be saved: the folder cannot be written.\n\nIt stays here until the program ends. "
                         "Check that the folder " + many + " can be written, then save it again.", false},
      {"names in several scripts", "Character #2 could not be deleted: " + scripts + "/Avatar2.dat cannot be removed.", true},
      {"a path without separators", "The program's data was not found in " + no_separator + ": start it in its folder.", true},
      {"all five damaged", damaged, false},
  };
  for (const auto& [width, height] : {std::pair{800, 600}, std::pair{0, 0}, std::pair{640, 480}}) {
    const int w = width > 0 ? width : 800, h = height > 0 ? height : 600;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.What) + " in " + std::to_string(w) + " x " + std::to_string(h));
      const MessageBoxLayout layout = Lay_Out_Message_Box(c.Text.c_str(), width, height);
      EXPECT_LE(layout.Width, w - 2 * plat::window::BOX_MARGIN);
      EXPECT_LE(layout.Height, h - 2 * plat::window::BOX_MARGIN);
      const std::vector<std::string> lines = Lines_Of(layout.Text);
      EXPECT_EQ(int(lines.size()), layout.Lines);
      for (const std::string& line : lines) {
        EXPECT_LE(int(Code_Points(line)), layout.Columns) << line;
        EXPECT_TRUE(Whole_Utf8(line)) << line;
      }
      const bool cut = layout.Text.find("more lines not shown") != std::string::npos;
      if (w == 800) {
        EXPECT_EQ(cut, !c.Whole);
      }
      if (!cut) {
        EXPECT_EQ(Without_Blanks(layout.Text), Without_Blanks(c.Text)) << "a character was lost or added";
      }
    }
  }
  // The long path is broken after its separators, not in a name, wherever a separator allows.
  const MessageBoxLayout layout = Lay_Out_Message_Box(("The folder " + many + " is full.").c_str(), 800, 600);
  for (const std::string& line : Lines_Of(layout.Text))
    if (line.find("/ab") != std::string::npos && line.find("full") == std::string::npos) {
      EXPECT_EQ(line.back(), '/') << line;
    }
}

TEST(MessageBoxLayout, ShortTextsAndParagraphsKeepTheirLines) {
  const MessageBoxLayout one = Lay_Out_Message_Box("bad file", 800, 600);
  EXPECT_EQ(one.Text, "bad file");
  EXPECT_EQ(one.Width, plat::window::BOX_MIN_WIDTH);
  const MessageBoxLayout three = Lay_Out_Message_Box("first\n\nthird", 800, 600);
  EXPECT_EQ(three.Text, "first\n\nthird");
  EXPECT_EQ(three.Lines, 3);
  const MessageBoxLayout empty = Lay_Out_Message_Box(nullptr, 800, 600);
  EXPECT_EQ(empty.Text, "");
  EXPECT_EQ(empty.Lines, 1);
}

// A word longer than a line (a path without separators, a script command's text read from a data file)
// is measured character by character once, however many lines it is cut into: the layout, done again
// on every change of the window's size, grows with the text's length and not with its square.
TEST(MessageBoxLayout, ALongWordIsMeasuredInStepWithItsLength) {
  for (const int length : {2000, 20000}) {
    const struct {
      const char* What;
      std::string Text;
      size_t Characters;
    } cases[] = {
        {"one word", Repeat("x", length), size_t(length)},
        {"after a short word", "in " + Repeat("x", length), size_t(length) + 3},
        {"a path", Repeat("/abcdefghij", length / 11), size_t(length / 11 * 11)},
        {"several scripts", Repeat("\xC3\xA9\xCE\xA9\xE6\x97\xA5", length / 3), size_t(length / 3 * 3)},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.What) + ", " + std::to_string(length) + " characters");
      size_t measured = 0;
      const std::vector<std::string> lines =
          plat::window::Wrap_Box_Text(c.Text.c_str(), 70, size_t(length), [&measured](uint32_t) {
            ++measured;
            return 1;
          });
      EXPECT_GE(lines.size(), c.Characters / 70);
      EXPECT_LE(measured, 2 * c.Characters) << "measurings of the characters";
    }
  }
}

}  // namespace
