// The program's outer layer: its string table, the window procedure's answers, the exit status, the
// fatal path when no display mode can be set, the password kept out of the argument vector, the opening
// of the chosen page with an argument vector (never a shell), and the end screen's countdown arithmetic.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "Tools/Pelloran/exit_page.h"
#include "Tools/Pelloran/front_end_screens.h"
#include "Tools/Pelloran/pelloran_app.h"
#include "platform/window/message_box_layout.h"
#include "platform/window/window.h"
#include "tests/support/desktop_text.h"
#include "tests/support/report_capture.h"
#include "tests/support/state_wait.h"
#include "tests/support/temp_folder.h"

namespace {

std::string Narrow(const WideStringClass& text) {
  StringClass out;
  text.Convert_To(out);
  return out.Peek_Buffer();
}

TEST(PelloranResources, StringTable) {
  EXPECT_STREQ(Load_Resource_String(2).Peek_Buffer(), "Tessival");
  EXPECT_STREQ(Load_Resource_String(4).Peek_Buffer(), "Application Error");
  EXPECT_EQ(std::string(Load_Resource_String(1).Peek_Buffer()).back(), ' ') << "the text keeps its trailing blank";
  EXPECT_STREQ(Load_Resource_String(9).Peek_Buffer(), "[Resource 9 not found]");
  EXPECT_STREQ(Load_Resource_String(0).Peek_Buffer(), "[Resource 0 not found]");
  EXPECT_STREQ(Load_Resource_String(-3).Peek_Buffer(), "[Resource -3 not found]");
  EXPECT_EQ(Narrow(Load_Resource_Wide_String(3)), "Tessival");
  try {
    Raise_Resource_Error(4);
    ADD_FAILURE() << "nothing thrown";
  } catch (const WideStringClass& text) {
    EXPECT_EQ(Narrow(text), "Application Error");
  }
}

TEST(PelloranWindow, SystemCloseIsIgnoredAndDestroyQuits) {
  constexpr UINT WM_SYSCOMMAND = 0x0112;
  for (WPARAM command : {WPARAM(0xF060), WPARAM(0xF100), WPARAM(0xF140), WPARAM(0xF063)})
    EXPECT_EQ(Pelloran_Window_Procedure(nullptr, WM_SYSCOMMAND, command, 0), 0) << command;
  EXPECT_EQ(Exit_Status_Of_Entry(1), 0) << "a normal run";
  EXPECT_EQ(Exit_Status_Of_Entry(0), 1) << "a fatal error";
}

TEST(PelloranArguments, PasswordIsBlankedInTheArgumentVector) {
  struct Case {
    std::vector<std::string> in, out;
  };
  const Case cases[] = {
      {{"prog", "-W", "-PASSWORD", "secret", "-LOGIN", "me"}, {"prog", "-W", "-PASSWORD", "******", "-LOGIN", "me"}},
      {{"prog", "-passwordhunter2"}, {"prog", "-password*******"}},
      {{"prog", "-PASSWORD"}, {"prog", "-PASSWORD"}},
      {{"prog", "-PASS", "word"}, {"prog", "-PASS", "word"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> storage = c.in;
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    Hide_Password_Argument(int(argv.size()), argv.data());
    EXPECT_EQ(storage, c.out);
  }
}

TEST(PelloranEndScreen, CountdownArithmetic) {
  struct Case {
    float elapsed, frame, want;
    bool over;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {-1.0f, 5.0f, 0.0f, false},  {0.0f, 0.02f, 0.02f, false}, {0.0f, 2.0f, 0.5f, false},
      {29.9f, 0.1f, 30.0f, false}, {30.0f, 0.5f, 30.5f, true},  {10.0f, -1.0f, 10.0f, false},
      {10.0f, nan, 10.0f, false},
  };
  for (const Case& c : cases) {
    float elapsed = c.elapsed;
    EXPECT_EQ(EndInterface::Step_Countdown(elapsed, c.frame), c.over) << c.elapsed << " + " << c.frame;
    EXPECT_NEAR(elapsed, c.want, 1e-5f) << c.elapsed << " + " << c.frame;
  }
  EXPECT_EQ(EndInterface::Seconds_Left(0.0f), 30);
  EXPECT_EQ(EndInterface::Seconds_Left(0.6f), 29);
  EXPECT_EQ(EndInterface::Seconds_Left(29.6f), 0);
  EXPECT_EQ(EndInterface::Seconds_Left(30.0f), 0);
}

// A fake opener first on PATH that writes its arguments, one a line, to a file.
class FakeOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    Log = Folder.File("opened.txt");
    Folder.Write_Text("xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + Log + "'; done\nexit ${FAKE_STATUS:-0}\n");
    ASSERT_EQ(chmod(Folder.File("xdg-open").c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    PreviousPath = path != nullptr ? path : "";
    setenv("PATH", (Folder.Get_Path() + ":" + PreviousPath).c_str(), 1);
    const char* wait = std::getenv("TESS_EXIT_PAGE_WAIT_MS");
    PreviousWait = wait != nullptr ? std::optional<std::string>(wait) : std::nullopt;
  }
  void TearDown() override {
    setenv("PATH", PreviousPath.c_str(), 1);
    unsetenv("FAKE_STATUS");
    if (PreviousWait)
      setenv("TESS_EXIT_PAGE_WAIT_MS", PreviousWait->c_str(), 1);
    else
      unsetenv("TESS_EXIT_PAGE_WAIT_MS");
  }
  std::string Opened() const {
    std::ifstream in(Log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  TempFolder Folder;
  std::string Log, PreviousPath;
  std::optional<std::string> PreviousWait;
};

TEST_F(FakeOpener, PageGoesAsOneArgumentWithoutAShell) {
  const std::string tricky = "https://www.tessival.net/?a=1;touch${IFS}" + Folder.File("pwned") + "&b=$(id)|cat";
  EXPECT_TRUE(Launch_Exit_Page(tricky));
  EXPECT_EQ(Opened(), tricky + "\n");
  struct stat info;
  EXPECT_NE(stat(Folder.File("pwned").c_str(), &info), 0) << "no shell ran the address";
}

TEST_F(FakeOpener, BadPagesAreRefusedAndFailuresReported) {
  ReportCapture reports;
  EXPECT_FALSE(Launch_Exit_Page(""));
  EXPECT_EQ(reports.Count(), 0u) << "no page is no error";
  EXPECT_FALSE(Launch_Exit_Page("--help"));
  EXPECT_FALSE(Launch_Exit_Page("https://www.tessival.net/\nsecond"));
  EXPECT_FALSE(Launch_Exit_Page("https://elsewhere.example/"));
  EXPECT_FALSE(Launch_Exit_Page("file:///etc/passwd"));
  EXPECT_EQ(Opened(), "") << "refused pages never reach the opener";
  setenv("FAKE_STATUS", "3", 1);
  reports.Clear();
  EXPECT_FALSE(Launch_Exit_Page(EndInterface::PAGES[4]));
  EXPECT_TRUE(reports.Contains("could not open"));
}

// An opener that runs the browser until the browser closes is not waited for: the program reports it and
// ends once its wait is over, the opener left running.
TEST_F(FakeOpener, AnOpenerThatKeepsRunningIsNotWaitedFor) {
  const std::string pid_file = Folder.File("opener.pid");
  Folder.Write_Text("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + Log + "'\necho $$ > '" + pid_file +
                                    ".new' && mv '" + pid_file + ".new' '" + pid_file +
                                    "'\nexec sleep 120 > /dev/null 2>&1 < /dev/null\n");
  ASSERT_EQ(chmod(Folder.File("xdg-open").c_str(), 0755), 0);
  setenv("TESS_EXIT_PAGE_WAIT_MS", "1000", 1);
  ReportCapture reports;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(Launch_Exit_Page(EndInterface::PAGES[4]));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "the opener's 120 s were waited out";
  EXPECT_TRUE(reports.Contains("after 1000 ms; the program ends without waiting for it"));
  // The opener goes on by itself; it takes the page as its one argument.
  pid_t opener = 0;
  EXPECT_TRUE(statewait::Wait_Until([&] {
    std::ifstream pid_in(pid_file);
    return static_cast<bool>(pid_in >> opener) && opener > 0;
  })) << "the opener never started";
  EXPECT_EQ(Opened(), std::string(EndInterface::PAGES[4]) + "\n");
  if (opener > 0) {
    kill(opener, SIGKILL);
    waitpid(opener, nullptr, 0);
  }
}

// The opener's wait from its setting: a whole number of milliseconds from 1 to 600,000, else the three
// seconds, and a setting that is no such number is said to be bad.
TEST_F(FakeOpener, TheOpenersWaitFromItsSetting) {
  const struct {
    const char* Setting;  // null: not set
    int Ms;
    bool Said;
  } cases[] = {{nullptr, 3000, false}, {"", 3000, false},     {"1000", 1000, false},
               {"600000", 600000, false}, {"12ms", 3000, true}, {"600001", 3000, true}};
  for (const auto& c : cases) {
    if (c.Setting != nullptr)
      setenv("TESS_EXIT_PAGE_WAIT_MS", c.Setting, 1);
    else
      unsetenv("TESS_EXIT_PAGE_WAIT_MS");
    ReportCapture reports;
    const std::string name = c.Setting != nullptr ? c.Setting : "(not set)";
    EXPECT_EQ(Exit_Page_Wait_Ms(), c.Ms) << name;
    EXPECT_EQ(reports.Contains("is not a number of milliseconds from 1 to 600000; the page's opener is given 3000 ms"),
              c.Said) << name;
  }
}

TEST(PelloranEntry, NoDisplayModeEndsInTheErrorBox) {
  // Started where its data is, so that it gets as far as the display.
  TempFolder folder;
  ASSERT_EQ(symlink(TESS_SAMPLE_DIR "/Data", folder.File("Data").c_str()), 0);
  char previous_dir[4096];
  ASSERT_NE(getcwd(previous_dir, sizeof(previous_dir)), nullptr);
  ASSERT_EQ(chdir(folder.Get_Path().c_str()), 0);
  static std::string caption, text;
  caption.clear();
  text.clear();
  const auto previous_box = plat::window::Set_Message_Box_Hook([](const char* t, const char* c) {
    text = t;
    caption = c;
  });
  const auto previous_setter = PelloranApplication::Set_Mode_Setter([](int, int, int, int, bool) { return false; });
  Set_Exit_Page(EndInterface::PAGES[4]);
  EXPECT_EQ(Pelloran_Entry("-W"), 0);
  EXPECT_EQ(caption, "Application Error");
  EXPECT_EQ(text, Load_Resource_String(1).Peek_Buffer());
  EXPECT_EQ(plat::window::Get_Main_Window(), nullptr) << "no window is left";
  EXPECT_FALSE(PelloranApplication::Instance().Is_Display_Up());
  EXPECT_EQ(PelloranApplication::Instance().Get_Kernel(), nullptr);
  PelloranApplication::Set_Mode_Setter(previous_setter);
  plat::window::Set_Message_Box_Hook(previous_box);
  Set_Exit_Page("");
  EXPECT_EQ(chdir(previous_dir), 0);
}

}  // namespace

namespace {

std::string g_fatal_desktop_text, g_fatal_desktop_caption;

// The fatal-error box's text holds characters of the ANSI code page and a folder's name in UTF-8 (as a
// path reaches a thrown text, byte for byte); the desktop's box, and the box drawn in a window of its
// own when the desktop's does not show, show the same characters: in the text, and in the caption on
// the box's bar and on its window's title.
TEST(PelloranEntry, TheFatalErrorBoxShowsTheSameCharactersOnTheDesktopAndDrawn) {
  WideStringClass text(u"Caf\u00E9 \u201Cquoted\u201D na\u00EFve in ");
  text += WideStringClass("/home/zo\xC3\xAB/\xCE\xA9mega");
  const WideStringClass caption(u"Tessival \u2014 \u201CCaf\u00E9\u201D");
  const auto previous_desktop = plat::window::Set_System_Box_Stand_In([](const char* c, const char* t) {
    g_fatal_desktop_caption = c;
    g_fatal_desktop_text = t;
    return -1;  // the desktop's box did not show: the box is drawn
  });
  plat::window::DrawnBoxPlace drawn;
  int turns = 0;
  plat::window::Set_Drawn_Box_Turn_Hook([&](const plat::window::DrawnBoxPlace& place) {
    if (++turns == 10) plat::window::Post_Close();  // not answered: a close ends the box
    if (turns != 1) return;
    drawn = place;
    plat::window::Post_Key(VK_RETURN, true);
    plat::window::Post_Key(VK_RETURN, false);
  });
  Show_Fatal_Error(caption, text);
  plat::window::Set_Drawn_Box_Turn_Hook(nullptr);
  plat::window::Set_System_Box_Stand_In(previous_desktop);
  ASSERT_EQ(turns, 1) << "the box was drawn and answered";
  EXPECT_TRUE(drawn.OwnWindow);

  const std::u32string shown = U"Caf\u00E9 \u201Cquoted\u201D na\u00EFve in /home/zo\u00EB/\u03A9mega";
  const std::u32string caption_shown = U"Tessival \u2014 \u201CCaf\u00E9\u201D";
  std::u32string drawn_text;
  for (const std::string& line : drawn.Lines) {
    if (!drawn_text.empty()) drawn_text += U' ';
    for (size_t at = 0; at < line.size();) drawn_text += char32_t(plat::window::Next_Box_Character(line, at));
  }
  EXPECT_EQ(drawn_text, shown) << "the drawn box";
  std::string desktop = g_fatal_desktop_text;
  std::replace(desktop.begin(), desktop.end(), '\n', ' ');
  EXPECT_EQ(desktop_text::Read_Utf8(desktop), shown) << "the desktop's box";
  EXPECT_EQ(desktop_text::Read_Utf8(g_fatal_desktop_caption), caption_shown) << "the desktop box's caption";
  EXPECT_EQ(desktop_text::Read_Utf8(drawn.Title), caption_shown) << "the title of the drawn box's window";
}

}  // namespace
