// The message box the window layer draws in the program's window when the desktop's box does not show,
// and the input given while any box is up.

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/gdi/gdi.h"
#include "platform/window/drawn_message_box.h"
#include "platform/window/message_box_layout.h"
#include "platform/window/window.h"
#include "tests/support/desktop_text.h"
#include "tests/support/png_image.h"
#include "tests/support/window_picture.h"

namespace {

using plat::window::DrawnBoxPlace;

constexpr const char* SAVE_FAILED =
    "Character #1 could not be saved: writing failed (No space left on device).\n\nIt stays here until the program "
    "ends. Check that the folder /home/pilot/.local/share/Quillfen Studios/Zeltrane/Tessival/ can be written, then "
    "save it again.";

// The window's picture as the eye meets it.
struct Picture {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Argb;
  uint32_t At(int x, int y) const { return Argb[size_t(y) * size_t(Width) + size_t(x)] & 0xFFFFFF; }
  static int Luma(uint32_t c) { return (int((c >> 16) & 0xFF) * 3 + int((c >> 8) & 0xFF) * 6 + int(c & 0xFF)) / 10; }
  // Pixels darker than `below` (or lighter than `above`) in the rectangle.
  int Ink(int left, int top, int right, int bottom, int below, int above = 256) const {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const int l = Luma(At(x, y));
        n += l < below || l > above;
      }
    return n;
  }
  // The columns from the first to the last that hold ink, -1 for none.
  std::pair<int, int> Ink_Columns(int left, int top, int right, int bottom, int below) const {
    int first = -1, last = -1;
    for (int x = left; x < right; ++x)
      if (Ink(x, top, x + 1, bottom, below) > 0) {
        if (first < 0) first = x;
        last = x;
      }
    return {first, last};
  }
  void Keep(const std::string& name) const {
    const char* dir = std::getenv("TESS_PICTURES_DIR");
    if (dir == nullptr) return;
    png::Image image;
    image.Resize(Width, Height);
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        uint8_t* p = image.At(x, y);
        const uint32_t c = At(x, y);
        p[0] = uint8_t(c >> 16);
        p[1] = uint8_t(c >> 8);
        p[2] = uint8_t(c);
      }
    png::Write(std::string(dir) + "/" + name + ".png", image);
  }
};

Picture Window_Picture() {
  Picture p;
  EXPECT_TRUE(plat::window::Read_Drawn_Box_Window(p.Argb, p.Width, p.Height));
  return p;
}

// The desktop's box, made to fail as X's does on a display without its core fonts.
int Failing_System_Box(const char*, const char*) { return -1; }

std::vector<MSG> Drain() {
  std::vector<MSG> out;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) out.push_back(m);
  return out;
}

bool Is_Key_Or_Button(UINT message) {
  return (message >= WM_KEYDOWN && message <= WM_SYSCHAR) ||
         (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK) || message == WM_MOUSEWHEEL;
}

std::string Key_And_Button_Messages(const std::vector<MSG>& messages) {
  std::string out;
  for (const MSG& m : messages)
    if (Is_Key_Or_Button(m.message)) out += std::to_string(m.message) + ":" + std::to_string(m.wParam) + " ";
  return out;
}

void Click_At(int x, int y) {
  plat::window::Post_Mouse_Move(x, y);
  plat::window::Post_Mouse_Button(1, true, x, y);
  plat::window::Post_Mouse_Button(1, false, x, y);
}

void Press(int vk) {
  plat::window::Post_Key(vk, true);
  plat::window::Post_Key(vk, false);
}

int Centre_X(const RECT& r) { return int(r.left + r.right) / 2; }
int Centre_Y(const RECT& r) { return int(r.top + r.bottom) / 2; }

LRESULT Ignore_Messages(HWND, UINT, WPARAM, LPARAM) { return 0; }

// A box still up some turns after its answer was given: the window closes, which ends any box, so that
// the test fails instead of waiting.
void End_Unanswered_Box(int turns) {
  if (turns != 10) return;
  ADD_FAILURE() << "the box did not take its answer";
  plat::window::Post_Close();
}

// Answers the first box by `answer`, keeping where it was drawn and the window's picture as it came up.
void Keep_First_Box(DrawnBoxPlace& place, Picture& shot, int& turns,
                    std::function<void(const DrawnBoxPlace&)> answer) {
  plat::window::Set_Drawn_Box_Turn_Hook([&place, &shot, &turns, answer](const DrawnBoxPlace& p) {
    if (++turns > 1) return End_Unanswered_Box(turns);
    place = p;
    shot = Window_Picture();
    answer(p);
  });
}

// A shown main window with a 3D device on it that has presented one frame of a plain colour.
class DrawnBoxTest : public ::testing::Test {
 protected:
  static constexpr D3DCOLOR WINDOW_COLOUR = 0x00287AB4;

  void SetUp() override {
    PreviousSystemBox = plat::window::Set_System_Box_Stand_In(&Failing_System_Box);
    plat::window::WindowConfig config;
    config.Windowed = true;
    Window = plat::window::Create_Main_Window(config, &Ignore_Messages);
    ASSERT_NE(Window, nullptr);
    D3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(D3d, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    ASSERT_EQ(D3d->CreateDevice(0, D3DDEVTYPE_HAL, Window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &Device), D3D_OK);
    ASSERT_EQ(Device->Clear(0, nullptr, D3DCLEAR_TARGET, WINDOW_COLOUR, 1.0f, 0), D3D_OK);
    ASSERT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    Drain();
    plat::window::Clear_Key_State();
  }
  void TearDown() override {
    plat::window::Set_Drawn_Box_Turn_Hook(nullptr);
    plat::window::Set_System_Box_Stand_In(PreviousSystemBox);
    if (Device != nullptr) Device->Release();
    if (D3d != nullptr) D3d->Release();
    plat::window::Close_Main_Window();
  }

  HWND Window = nullptr;
  IDirect3D8* D3d = nullptr;
  IDirect3DDevice8* Device = nullptr;
  plat::window::SystemBoxStandIn PreviousSystemBox = nullptr;
};

// With the desktop's box failing, the box shows in the program's window: over the window's picture,
// darkened, a light box in the middle with the caption on its bar, every letter of the message in its
// lines and the OK button under them.
TEST_F(DrawnBoxTest, TheBoxShowsInTheWindowWhenTheDesktopsBoxFails) {
  DrawnBoxPlace place;
  Picture shot;
  int turns = 0;
  Keep_First_Box(place, shot, turns, [](const DrawnBoxPlace&) { Press(VK_RETURN); });
  EXPECT_EQ(MessageBoxA(Window, SAVE_FAILED, "Tessival", MB_OK), IDOK);
  ASSERT_EQ(shot.Width, 800);
  ASSERT_EQ(shot.Height, 600);
  shot.Keep("drawn_message_box");
  EXPECT_FALSE(place.OwnWindow);
  const RECT& box = place.Box;
  const RECT& button = place.Button;

  // The box inside the window, in its middle, as wide as its longest line needs and no wider than it may be.
  EXPECT_GE(box.left, plat::window::DRAWN_BOX_MARGIN);
  EXPECT_GE(box.top, plat::window::DRAWN_BOX_MARGIN);
  EXPECT_LE(box.right, 800 - plat::window::DRAWN_BOX_MARGIN);
  EXPECT_LE(box.bottom, 600 - plat::window::DRAWN_BOX_MARGIN);
  EXPECT_NEAR(Centre_X(box), 400, 1);
  EXPECT_NEAR(Centre_Y(box), 300, 1);
  EXPECT_LE(box.right - box.left, plat::window::DRAWN_BOX_MAX_WIDTH);

  // Around it, the window's picture darkened: the same hue, less than half as bright.
  for (const auto& [x, y] : {std::pair{4, 4}, std::pair{795, 300}, std::pair{400, 595}, std::pair{int(box.left) - 3, 300}}) {
    const uint32_t c = shot.At(x, y);
    EXPECT_NEAR(int(c >> 16), 0x28 * plat::window::DRAWN_BOX_BACKDROP_SHARE / 256, 2) << x << "," << y;
    EXPECT_NEAR(int((c >> 8) & 0xFF), 0x7A * plat::window::DRAWN_BOX_BACKDROP_SHARE / 256, 2) << x << "," << y;
    EXPECT_NEAR(int(c & 0xFF), 0xB4 * plat::window::DRAWN_BOX_BACKDROP_SHARE / 256, 2) << x << "," << y;
  }
  // The box's ground light and even where no letter is; its caption bar dark, with the caption's letters
  // light on it.
  EXPECT_EQ(shot.At(box.right - 4, Centre_Y(box)), plat::window::DRAWN_BOX_FILL);
  EXPECT_EQ(shot.At(box.right - 4, box.top + 4), plat::window::DRAWN_BOX_CAPTION_FILL);
  EXPECT_GT(shot.Ink(box.left, box.top, box.right, box.top + plat::window::DRAWN_BOX_CAPTION_HEIGHT, -1, 200), 60)
      << "\"Tessival\" on the caption bar";

  // Every letter of the message in the lines, in their order.
  std::string shown, given;
  for (const std::string& line : place.Lines) shown += line;
  for (const char* c = SAVE_FAILED; *c != '\0'; ++c) given += *c;
  auto letters = [](const std::string& s) {
    std::string out;
    for (char c : s)
      if (c != ' ' && c != '\n') out += c;
    return out;
  };
  EXPECT_EQ(letters(shown), letters(given));
  ASSERT_GE(place.Lines.size(), 4u);
  // Each line's letters stand where the line is, as the box's face draws them: the dark pixels of the
  // line's band begin at the text's left edge and reach as far as the line is wide; an empty line
  // (between paragraphs) has none.
  auto text_font = plat::gdi::Font::Create("Liberation Sans", plat::window::DRAWN_BOX_FONT_HEIGHT, 400);
  ASSERT_NE(text_font, nullptr);
  const int line_height = text_font->Metrics().Height + 4;
  for (size_t i = 0; i < place.Lines.size(); ++i) {
    SCOPED_TRACE(place.Lines[i]);
    const int top = box.top + plat::window::DRAWN_BOX_CAPTION_HEIGHT + plat::window::DRAWN_BOX_PADDING + int(i) * line_height;
    const auto [first, last] = shot.Ink_Columns(box.left + 1, top, box.right - 1, top + line_height, 110);
    if (place.Lines[i].empty()) {
      EXPECT_EQ(first, -1);
      continue;
    }
    int width = 0;
    for (char c : place.Lines[i]) width += text_font->Advance(uint8_t(c));
    EXPECT_NEAR(first, box.left + plat::window::DRAWN_BOX_PADDING, 2);
    EXPECT_NEAR(last, box.left + plat::window::DRAWN_BOX_PADDING + width, 4);
    EXPECT_LE(last, box.right - plat::window::DRAWN_BOX_PADDING / 2) << "inside the box";
    EXPECT_GT(shot.Ink(first, top, last + 1, top + line_height, 110), 3 * int(place.Lines[i].size()) / 2)
        << "letters, not a stroke";
  }
  // The button under the text, inside the box: its ring, and "OK" dark on its light face.
  EXPECT_GT(button.top, box.top + plat::window::DRAWN_BOX_CAPTION_HEIGHT + int(place.Lines.size()) * line_height);
  EXPECT_LT(button.bottom, box.bottom);
  EXPECT_NEAR(Centre_X(button), Centre_X(box), 1);
  EXPECT_EQ(shot.At(button.left, Centre_Y(button)), plat::window::DRAWN_BOX_BUTTON_RING);
  EXPECT_EQ(shot.At(button.right - 1, button.top), plat::window::DRAWN_BOX_BUTTON_RING);
  EXPECT_EQ(shot.At(button.left + 5, Centre_Y(button)), plat::window::DRAWN_BOX_BUTTON_FILL);
  const auto [ok_first, ok_last] = shot.Ink_Columns(button.left + 3, button.top + 3, button.right - 3, button.bottom - 3, 110);
  EXPECT_GT(ok_last - ok_first, 12) << "\"OK\"";
  EXPECT_NEAR((ok_first + ok_last) / 2, Centre_X(button), 3);
}

// SIGTERM to this program, as a desktop's or a user's "end this program" sends it, once SDL has taken
// the signal to turn it into a close (a default action would end the test program instead).
void Tell_The_Program_To_End() {
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  if (now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN) {
    ADD_FAILURE() << "SIGTERM is not taken by SDL: it would end the test program, or nothing";
    plat::window::Post_Close();
    return;
  }
  kill(getpid(), SIGTERM);
}

// The box waits for its answer, and takes only a whole answer: a click pressed and released on its
// button, or Enter, Space or Escape pressed while it is up, or the window closed. A click elsewhere, a
// press that slides off the button, another key, or the release of an Enter held from before do not
// end it.
TEST_F(DrawnBoxTest, TheBoxIsAnsweredByItsButtonOrAKey) {
  struct Case {
    const char* What;
    std::function<void(const DrawnBoxPlace&)> Answer;
  };
  const Case cases[] = {
      {"a click on OK", [](const DrawnBoxPlace& p) { Click_At(Centre_X(p.Button), Centre_Y(p.Button)); }},
      {"Enter", [](const DrawnBoxPlace&) { Press(VK_RETURN); }},
      {"Space", [](const DrawnBoxPlace&) { Press(VK_SPACE); }},
      {"Escape", [](const DrawnBoxPlace&) { Press(VK_ESCAPE); }},
      {"the window closed", [](const DrawnBoxPlace&) { plat::window::Post_Close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    int turns = 0;
    plat::window::Set_Drawn_Box_Turn_Hook([&](const DrawnBoxPlace& p) {
      ++turns;
      if (turns == 1) {
        Click_At(p.Box.left - 10, p.Box.top - 10);
        Click_At(Centre_X(p.Box), Centre_Y(p.Box));
        plat::window::Post_Mouse_Button(1, true, Centre_X(p.Button), Centre_Y(p.Button));
        plat::window::Post_Mouse_Button(1, false, p.Button.right + 30, Centre_Y(p.Button));
        plat::window::Post_Mouse_Button(1, true, p.Button.left - 30, Centre_Y(p.Button));
        plat::window::Post_Mouse_Button(1, false, Centre_X(p.Button), Centre_Y(p.Button));
        Press('A');
        plat::window::Post_Key(VK_RETURN, true, true);  // held from before the box came up
        plat::window::Post_Key(VK_RETURN, false);
      } else if (turns == 2) {
        c.Answer(p);
      } else {
        End_Unanswered_Box(turns);
      }
    });
    EXPECT_EQ(MessageBoxA(Window, "bad file", "Error", MB_OK), IDOK);
    EXPECT_EQ(turns, 2) << "answered on the turn after the answer, not before";
    const std::vector<MSG> after = Drain();
    EXPECT_EQ(Key_And_Button_Messages(after), "") << "the box's input never reaches the program";
    bool destroyed = false;
    for (const MSG& m : after) destroyed = destroyed || m.message == WM_DESTROY || m.message == WM_QUIT;
    EXPECT_EQ(destroyed, std::string(c.What) == "the window closed") << "a close goes on to the program";
  }
  // A box shown after the window was closed (on the program's way out) still waits for its answer.
  int turns = 0;
  plat::window::Set_Drawn_Box_Turn_Hook([&](const DrawnBoxPlace&) {
    if (++turns == 2) Press(VK_RETURN);
    if (turns > 2) End_Unanswered_Box(turns);
  });
  EXPECT_EQ(MessageBoxA(Window, "after the close", "Error", MB_OK), IDOK);
  EXPECT_EQ(turns, 2);
}

// The program told to end while the box waits (a session's end, a user's "end this program"): the box
// ends, and the program goes on to its close, as without a box.
TEST_F(DrawnBoxTest, TheProgramToldToEndEndsTheBox) {
  int turns = 0;
  plat::window::Set_Drawn_Box_Turn_Hook([&](const DrawnBoxPlace&) {
    if (++turns == 2) Tell_The_Program_To_End();
    End_Unanswered_Box(turns);
  });
  EXPECT_EQ(MessageBoxA(Window, "bad file", "Error", MB_OK), IDOK);
  EXPECT_EQ(turns, 2) << "ended on the turn after the signal";
  bool destroyed = false, quit = false;
  for (const MSG& m : Drain()) {
    destroyed = destroyed || m.message == WM_DESTROY;
    quit = quit || m.message == WM_QUIT;
  }
  EXPECT_TRUE(destroyed && quit) << "the close goes on to the program";
}

// What the desktop's box was last handed; it refuses, so that the same text is drawn as well.
std::string g_desktop_box_text, g_desktop_box_caption;
int Refusing_Desktop_Box(const char* caption, const char* text) {
  g_desktop_box_caption = caption;
  g_desktop_box_text = text;
  return -1;
}

// The drawn box reads a text as UTF-8 where it holds UTF-8, and takes any other byte as its character
// in the ANSI code page; the desktop's box reads UTF-8 only. Texts reach a box both ways, and both in
// one text: a script command's text from a data file in the ANSI code page, a folder's name in UTF-8
// as the system gives it. Whichever box shows a text, it shows the same characters, in the text and
// in the caption.
TEST_F(DrawnBoxTest, TheDesktopsBoxShowsTheCharactersOfTheDrawnBox) {
  const struct {
    const char* What;
    const char* Text;
    const char* Caption;
    std::u32string Shown;  // the characters of the text
  } cases[] = {
      {"the ANSI code page", "Caf\xE9 \x93quoted\x94 na\xEFve", "Script Error \x96 \x84" "1\x94",
       U"Caf\u00E9 \u201Cquoted\u201D na\u00EFve"},
      {"UTF-8", "Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D na\xC3\xAFve", "Zo\xC3\xAB\xE2\x80\x99s box",
       U"Caf\u00E9 \u201Cquoted\u201D na\u00EFve"},
      {"both in one text", "Caf\xE9 \x93quoted\x94 in /home/zo\xC3\xAB/\xCE\xA9mega", "Caf\xE9 \xCE\xA9",
       U"Caf\u00E9 \u201Cquoted\u201D in /home/zo\u00EB/\u03A9mega"},
      {"bytes the code page leaves undefined", "a\x81 b\x8D z\x8F d\x90 e\x9D", "\x81\x8D",
       U"a\u0081 b\u008D z\u008F d\u0090 e\u009D"},
      {"broken sequences", "cut \xE2\x80 overlong \xC0\xAF surrogate \xED\xA0\x80 beyond \xF4\x90\x80\x80 lone \x80",
       "\xE2\x80", U"cut \u00E2\u20AC overlong \u00C0\u00AF surrogate \u00ED\u00A0\u20AC beyond \u00F4\u0090\u20AC\u20AC lone \u20AC"},
      {"four-byte characters", "ship \xF0\x9F\x9A\x80 away", "\xF0\x9F\x9A\x80", U"ship \U0001F680 away"},
  };
  plat::window::Set_System_Box_Stand_In(&Refusing_Desktop_Box);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    g_desktop_box_text = g_desktop_box_caption = "\xFF";
    std::vector<std::string> drawn;
    int turns = 0;
    plat::window::Set_Drawn_Box_Turn_Hook([&](const DrawnBoxPlace& p) {
      if (++turns > 1) return End_Unanswered_Box(turns);
      drawn = p.Lines;
      Press(VK_RETURN);
    });
    EXPECT_EQ(MessageBoxA(Window, c.Text, c.Caption, MB_OK), IDOK);
    ASSERT_EQ(turns, 1) << "the box was drawn";
    std::string desktop_text = g_desktop_box_text;
    std::replace(desktop_text.begin(), desktop_text.end(), '\n', ' ');
    std::u32string drawn_text;
    for (const std::string& line : drawn) {
      if (!drawn_text.empty()) drawn_text += U' ';
      for (size_t at = 0; at < line.size();) drawn_text += char32_t(plat::window::Next_Box_Character(line, at));
    }
    std::u32string drawn_caption;
    for (size_t at = 0; c.Caption[at] != '\0';)
      drawn_caption += char32_t(plat::window::Next_Box_Character(c.Caption, at));
    EXPECT_EQ(drawn_text, c.Shown);
    EXPECT_EQ(desktop_text::Read_Utf8(desktop_text), drawn_text) << "the text";
    EXPECT_EQ(desktop_text::Read_Utf8(g_desktop_box_caption), drawn_caption) << "the caption";
  }
}

// Whichever box is up (one the desktop showed while the window's input piled up in SDL's queue, the one
// drawn in the window, one a hook answered), what was given to the window before it keeps its place,
// what was given while it was up never reaches the program, a key and a button held when it came up
// and let go meanwhile are let go for the program too, and messages that are not input go through.
TEST_F(DrawnBoxTest, InputGivenWhileABoxIsUpNeverReachesTheProgram) {
  static std::function<void()> during;
  during = [] {
    // As SDL queues what the user does on the program's window while a box is up...
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.clicks = 1;
    e.button.x = 120;
    e.button.y = 80;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    SDL_PushEvent(&e);
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.state = SDL_PRESSED;
    k.key.keysym.scancode = SDL_SCANCODE_C;
    SDL_PushEvent(&k);
    k.type = SDL_KEYUP;
    k.key.state = SDL_RELEASED;
    SDL_PushEvent(&k);
    // ... and as a scripted run posts it.
    Click_At(300, 200);
    Press('D');
    plat::window::Post_Wheel(2);
    plat::window::Post_Key(VK_LSHIFT, false);
    plat::window::Post_Mouse_Button(2, false, 300, 200);
    PostMessageA(plat::window::Get_Main_Window(), WM_USER + 5, 1, 2);
  };
  struct Case {
    const char* What;
    std::function<void()> Show;
  };
  const Case cases[] = {
      {"the desktop's box",
       [] {
         const auto previous = plat::window::Set_System_Box_Stand_In([](const char*, const char*) {
           during();
           return 0;
         });
         MessageBoxA(plat::window::Get_Main_Window(), "shown by the desktop", "Tessival", MB_OK);
         plat::window::Set_System_Box_Stand_In(previous);
       }},
      {"the drawn box",
       [] {
         plat::window::Set_Drawn_Box_Turn_Hook([turns = 0](const DrawnBoxPlace&) mutable {
           if (++turns == 1) {
             during();
           } else if (turns == 2) {
             Press(VK_RETURN);
           } else {
             End_Unanswered_Box(turns);
           }
         });
         MessageBoxA(plat::window::Get_Main_Window(), "drawn", "Tessival", MB_OK);
         plat::window::Set_Drawn_Box_Turn_Hook(nullptr);
       }},
      {"a hook's box",
       [] {
         const auto previous = plat::window::Set_Message_Box_Hook([](const char*, const char*) { during(); });
         MessageBoxA(plat::window::Get_Main_Window(), "hooked", "Tessival", MB_OK);
         plat::window::Set_Message_Box_Hook(previous);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Drain();
    plat::window::Clear_Key_State();
    // Given before the box: a key typed, Shift and the right button held.
    Press('B');
    plat::window::Post_Key(VK_LSHIFT, true);
    plat::window::Post_Mouse_Button(2, true, 300, 200);
    const std::vector<MSG> before = Drain();
    ASSERT_EQ(before.size(), 4u);
    Press('B');  // typed before the box, not yet taken
    c.Show();
    const std::vector<MSG> after = Drain();
    std::vector<std::string> got;
    for (const MSG& m : after) {
      if (m.message == WM_MOUSEMOVE) continue;
      got.push_back(std::to_string(m.message) + ":" + std::to_string(m.wParam & 0xFF));
    }
    const std::vector<std::string> want = {
        std::to_string(WM_KEYDOWN) + ":" + std::to_string('B'), std::to_string(WM_KEYUP) + ":" + std::to_string('B'),
        std::to_string(WM_USER + 5) + ":1",
        // The held ones let go, as they were meanwhile.
        std::to_string(WM_RBUTTONUP) + ":0", std::to_string(WM_KEYUP) + ":" + std::to_string(VK_SHIFT)};
    std::vector<std::string> sorted_got = got, sorted_want = want;
    std::sort(sorted_got.begin(), sorted_got.end());
    std::sort(sorted_want.begin(), sorted_want.end());
    EXPECT_EQ(sorted_got, sorted_want);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], want[0]) << "what was given before the box comes first";
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
    EXPECT_EQ(GetKeyState(VK_RBUTTON) & 0x8000, 0);
  }
}

// A box that comes up in the middle of the device's frame leaves that frame and the device's state as
// they were: the frame finished after the box is the frame finished without one, to the pixel, and the
// window shows it at the next present.
TEST_F(DrawnBoxTest, ABoxInTheMiddleOfAFrameLeavesTheDeviceAsItWas) {
  struct Vertex {
    float x, y, z;
    D3DCOLOR c;
  };
  auto first_half = [&] {
    ASSERT_EQ(Device->BeginScene(), D3D_OK);
    Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00102030, 1.0f, 0);
    Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    const Vertex quad[4] = {{-0.8f, 0.8f, 0.5f, 0x80FF0000}, {0.4f, 0.8f, 0.5f, 0x80FF0000},
                            {-0.8f, -0.4f, 0.5f, 0x80FF0000}, {0.4f, -0.4f, 0.5f, 0x80FF0000}};
    ASSERT_EQ(Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
  };
  auto second_half = [&](std::vector<uint32_t>& pixels) {
    const Vertex quad[4] = {{-0.4f, 0.4f, 0.5f, 0x8000FF00}, {0.8f, 0.4f, 0.5f, 0x8000FF00},
                            {-0.4f, -0.8f, 0.5f, 0x8000FF00}, {0.8f, -0.8f, 0.5f, 0x8000FF00}};
    ASSERT_EQ(Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    ASSERT_EQ(Device->EndScene(), D3D_OK);
    pixels.resize(800 * 600);
    ASSERT_TRUE(plat::d3d8::Read_Back_Buffer(Device, pixels.data(), 800, 600));
  };
  std::vector<uint32_t> without_box, with_box;
  first_half();
  second_half(without_box);
  // The blend of the two halves shows in the frame: it is one to compare.
  EXPECT_NE(without_box[300 * 800 + 400], without_box[100 * 800 + 100]);

  Picture shot;
  int turns = 0;
  plat::window::Set_Drawn_Box_Turn_Hook([&](const DrawnBoxPlace&) {
    if (++turns > 1) return End_Unanswered_Box(turns);
    shot = Window_Picture();
    Press(VK_ESCAPE);
  });
  first_half();
  EXPECT_EQ(MessageBoxA(Window, "in the middle of a frame", "Tessival", MB_OK), IDOK);
  second_half(with_box);
  EXPECT_EQ(with_box, without_box);
  ASSERT_EQ(shot.Width, 800);
  EXPECT_EQ(shot.At(400, 300), plat::window::DRAWN_BOX_FILL) << "the box was in the window";
  // The next present shows the device's frame again, without the box.
  ASSERT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  bool seen_after = false;
  turns = 0;
  plat::window::Set_Drawn_Box_Turn_Hook([&](const DrawnBoxPlace& p) {
    if (++turns > 1) return End_Unanswered_Box(turns);
    // Read while the next box is up: its backdrop is what the window showed when it came, the frame.
    const Picture now = Window_Picture();
    const int x = 150, y = 150;
    ASSERT_LT(x, p.Box.left);
    const uint32_t frame = without_box[size_t(y) * 800 + x] & 0xFFFFFF;
    EXPECT_NEAR(int(now.At(x, y) >> 16), int(frame >> 16) * plat::window::DRAWN_BOX_BACKDROP_SHARE / 256, 2);
    EXPECT_NEAR(int((now.At(x, y) >> 8) & 0xFF), int((frame >> 8) & 0xFF) * plat::window::DRAWN_BOX_BACKDROP_SHARE / 256, 2);
    seen_after = true;
    Press(VK_ESCAPE);
  });
  MessageBoxA(Window, "after the present", "Tessival", MB_OK);
  EXPECT_TRUE(seen_after);
}

// A box whose window was covered and is uncovered shows itself again at once, in the program's window
// as in a window of its own; once a box in the program's window is answered, the window shows the
// program's picture again, not the box, also where the program draws no frame (a screen standing still).
TEST_F(DrawnBoxTest, AnUncoveredBoxShowsItselfAgainAndItsEndShowsTheProgramsPicture) {
  const std::vector<uint32_t> before = windowpicture::Shown(windowpicture::Sdl_Window(Window));
  ASSERT_EQ(before.size(), size_t(800 * 600));
  ASSERT_EQ(before[0] & 0xFFFFFF, WINDOW_COLOUR);
  struct Case {
    const char* What;
    bool OwnWindow;
  };
  // (The window of its own comes last: on the offscreen driver, once the box's own window was made, a
  // further context on the program's window fails with EGL_BAD_MATCH, so the test reads it no more.)
  for (const Case& c : {Case{"in the program's window", false}, Case{"in a window of its own", true}}) {
    SCOPED_TRACE(c.What);
    if (c.OwnWindow) SDL_HideWindow(windowpicture::Sdl_Window(Window));  // a hidden window cannot show a box
    Picture first, again;
    int turns = 0;
    bool own = false;
    plat::window::Set_Drawn_Box_Turn_Hook([&](const DrawnBoxPlace& p) {
      ++turns;
      if (turns == 1) {
        own = p.OwnWindow;
        first = Window_Picture();
        // The box's context is current on the window it is drawn in.
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        windowpicture::Cover(window, 0xFF00FF);
        ASSERT_EQ(Window_Picture().At(2, 2), 0xFF00FFu) << "covered";
        ASSERT_TRUE(windowpicture::Push_Window_Event(window, SDL_WINDOWEVENT_EXPOSED));
      } else if (turns == 2) {
        again = Window_Picture();
        Press(VK_RETURN);
      } else {
        End_Unanswered_Box(turns);
      }
    });
    EXPECT_EQ(MessageBoxA(Window, "covered and uncovered", "Tessival", MB_OK), IDOK);
    plat::window::Set_Drawn_Box_Turn_Hook(nullptr);
    ASSERT_EQ(turns, 2);
    EXPECT_EQ(own, c.OwnWindow);
    ASSERT_GT(first.Width, 0);
    EXPECT_EQ(first.Argb, again.Argb) << "the box as it came up";
    if (c.OwnWindow) continue;
    EXPECT_EQ(windowpicture::Pixels_Differing(windowpicture::Shown(windowpicture::Sdl_Window(Window)), before), 0)
        << "the program's picture, as before the box";
  }
}

// Without a shown main window (before it is made, after it is gone) the box is drawn in a window of
// its own, just large enough, and answered there; before a 3D device exists the main window takes it
// as well.
TEST(DrawnBoxAlone, WithoutAMainWindowTheBoxHasAWindowOfItsOwn) {
  const auto previous = plat::window::Set_System_Box_Stand_In(&Failing_System_Box);
  DrawnBoxPlace place;
  Picture shot;
  int turns = 0;
  Keep_First_Box(place, shot, turns,
                 [](const DrawnBoxPlace& p) { Click_At(Centre_X(p.Button), Centre_Y(p.Button)); });
  EXPECT_EQ(MessageBoxA(nullptr, "The program could not start: no display mode.", "Application Error", MB_OK), IDOK);
  shot.Keep("drawn_message_box_alone");
  ASSERT_TRUE(place.OwnWindow) << "no box was drawn";
  EXPECT_EQ(place.WindowWidth, place.Box.right - place.Box.left + 2 * plat::window::DRAWN_BOX_MARGIN);
  EXPECT_EQ(place.WindowHeight, place.Box.bottom - place.Box.top + 2 * plat::window::DRAWN_BOX_MARGIN);
  ASSERT_EQ(shot.Width, place.WindowWidth);
  ASSERT_EQ(shot.Height, place.WindowHeight);
  EXPECT_EQ(shot.At(place.Box.right - 4, Centre_Y(place.Box)), plat::window::DRAWN_BOX_FILL);
  EXPECT_GT(shot.Ink(place.Box.left, place.Box.top + plat::window::DRAWN_BOX_CAPTION_HEIGHT, place.Box.right,
                     place.Button.top, 110),
            100)
      << "the message's letters";

  // A main window without a device yet.
  plat::window::WindowConfig config;
  config.Windowed = true;
  const HWND window = plat::window::Create_Main_Window(config, &Ignore_Messages);
  ASSERT_NE(window, nullptr);
  place = DrawnBoxPlace{};
  turns = 0;
  EXPECT_EQ(MessageBoxA(window, "no device yet", "Tessival", MB_OK), IDOK);
  EXPECT_FALSE(place.OwnWindow);
  EXPECT_EQ(place.WindowWidth, 800);
  plat::window::Close_Main_Window();
  plat::window::Set_Drawn_Box_Turn_Hook(nullptr);
  plat::window::Set_System_Box_Stand_In(previous);
}

// A box asked for on another thread than the program's main one (a worker reading an INI file) is not
// drawn and owns no input there: the window and its events belong to the main thread. Its text goes to
// standard error, and it does not wait.
TEST(DrawnBoxAlone, ABoxAskedForOnAnotherThreadGoesToStandardError) {
  bool drawn = false;
  plat::window::Set_Drawn_Box_Turn_Hook([&](const DrawnBoxPlace&) {
    drawn = true;
    Press(VK_RETURN);
  });
  testing::internal::CaptureStderr();
  int answer = 0;
  std::thread worker([&answer] { answer = MessageBoxA(nullptr, "k - Duplicate Entry", "Duplicate CRC in INI file.", MB_OK); });
  worker.join();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Duplicate CRC in INI file.: k - Duplicate Entry\n");
  EXPECT_EQ(answer, IDOK);
  EXPECT_FALSE(drawn);
  plat::window::Set_Drawn_Box_Turn_Hook(nullptr);
}

}  // namespace
