/*
 * Checks how SDL events and posted messages turn into Win32-style messages, and what the input,
 * cursor, quit and message box calls report. Most cases push made-up events into SDL's queue, take
 * the resulting messages with PeekMessageA or GetMessageA, and compare their fields and the state
 * left behind. A fixture gives these cases a fresh hidden window whose procedure records what is
 * dispatched to it, so messages merely taken from the queue are told apart from delivered ones.
 * Cases that need no window run without the fixture.
 */
#include "platform/window/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"

namespace {

// The window procedure gets no pointer to the test, so its record lives in a function-local
// static. It outlasts each test, which is why SetUp empties it.
std::vector<MSG>& Seen() {
  static std::vector<MSG> seen;
  return seen;
}

LRESULT CALLBACK_Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  Seen().push_back(m);
  return 0;
}

class WindowTest : public ::testing::Test {
 protected:
  // The record is emptied before the window is made, so anything the procedure received during
  // creation would still be in it when a test counts the entries.
  void SetUp() override {
    Seen().clear();
    plat::window::WindowConfig config;
    config.Windowed = true;
    config.Hidden = true;
    Window = plat::window::Create_Main_Window(config, &CALLBACK_Record);
    ASSERT_NE(Window, nullptr);
    // Events SDL made while the window appeared are not the tests' business.
    MSG m;
    // Taken but not dispatched, so these messages do not enter the record.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    // Comes after the drain, because taking key events changes the key state too. A key left down
    // by an earlier test would otherwise spoil this one.
    plat::window::Clear_Key_State();
  }
  void TearDown() override {
    plat::window::Close_Main_Window();
    // The clock is shared by the whole process. Resetting it here also covers a test that a failed
    // ASSERT ends early.
    plat::Set_Manual_Clock(false);
  }

  // Every waiting message, taken.
  std::vector<MSG> Drain() {
    // Nothing is dispatched here, so the procedure sees none of these messages. Key state is up to
    // date once this returns, which the tests rely on when they drain just to read it.
    std::vector<MSG> out;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) out.push_back(m);
    return out;
  }

  // Fills in the scancode but leaves SDL's key symbol at zero, so the expected virtual keys have
  // to come from the scancode alone. A failed ASSERT leaves this helper, not the calling test.
  static void Push_Key(SDL_Scancode sc, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = sc;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }

  HWND Window = nullptr;
};

TEST_F(WindowTest, KeyEventsGiveVirtualKeysAndLParamBits) {
  struct Case {
    SDL_Scancode Sc;
    bool NumLock;
    int Vk;
    // Separates keys that share a scan code: the Up arrow and keypad 8 both have 72, Return and
    // keypad Enter both 28, and in each pair just one is extended.
    bool Extended;
    uint32_t Scan;
  };
  const Case cases[] = {
      {SDL_SCANCODE_A, false, 'A', false, 30},         {SDL_SCANCODE_0, false, '0', false, 11},
      {SDL_SCANCODE_F1, false, VK_F1, false, 59},      {SDL_SCANCODE_UP, false, VK_UP, true, 72},
      {SDL_SCANCODE_KP_8, true, 104, false, 72},       {SDL_SCANCODE_KP_8, false, VK_UP, false, 72},
      {SDL_SCANCODE_KP_5, false, VK_CLEAR, false, 76}, {SDL_SCANCODE_KP_PERIOD, true, VK_DECIMAL, false, 83},
      {SDL_SCANCODE_KP_0, false, VK_INSERT, false, 82}, {SDL_SCANCODE_KP_ENTER, false, VK_RETURN, true, 28},
      {SDL_SCANCODE_RETURN, false, VK_RETURN, false, 28}, {SDL_SCANCODE_KP_DIVIDE, false, VK_DIVIDE, true, 53},
      {SDL_SCANCODE_KP_MULTIPLY, false, VK_MULTIPLY, false, 55}, {SDL_SCANCODE_GRAVE, false, VK_OEM_3, false, 41},
      {SDL_SCANCODE_DELETE, false, VK_DELETE, true, 83}, {SDL_SCANCODE_RCTRL, false, VK_CONTROL, true, 29},
      {SDL_SCANCODE_LGUI, false, VK_LWIN, true, 91},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Vk);
    // Sets the lock as toggled but not held. It must precede the pushes, since it decides the
    // keypad's meaning: keypad 8 gives 104 with the lock on and VK_UP with it off.
    plat::window::Set_Key_State(VK_NUMLOCK, false, c.NumLock);
    Push_Key(c.Sc, true);
    Push_Key(c.Sc, true, true);
    Push_Key(c.Sc, false);
    const std::vector<MSG> m = Drain();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].message, WM_KEYDOWN);
    EXPECT_EQ(m[1].message, WM_KEYDOWN);
    EXPECT_EQ(m[2].message, WM_KEYUP);
    for (const MSG& x : m) {
      EXPECT_EQ(x.hwnd, Window);
      EXPECT_EQ(x.wParam, static_cast<WPARAM>(c.Vk));
      const uint32_t l = static_cast<uint32_t>(x.lParam);
      // The low 16 bits hold the repeat count, which stays 1 even for the repeated press; the next
      // 8 bits hold the scan code.
      EXPECT_EQ(l & 0xFFFF, 1u);
      EXPECT_EQ((l >> 16) & 0xFF, c.Scan);
      EXPECT_EQ((l & KF_EXTENDED_BIT) != 0, c.Extended);
    }
    EXPECT_EQ(static_cast<uint32_t>(m[0].lParam) & (KF_REPEAT_BIT | KF_UP_BIT), 0u) << "first press";
    EXPECT_EQ(static_cast<uint32_t>(m[1].lParam) & (KF_REPEAT_BIT | KF_UP_BIT), KF_REPEAT_BIT) << "repeat";
    // A release carries the repeat bit as well, because that bit says the key was already down
    // before the message.
    EXPECT_EQ(static_cast<uint32_t>(m[2].lParam) & (KF_REPEAT_BIT | KF_UP_BIT), KF_REPEAT_BIT | KF_UP_BIT);
    // For A, with scan code 30, the release is 0xC01E0001. Widened as unsigned it is positive;
    // passed through a signed 32-bit value it would be negative.
    EXPECT_GT(m[2].lParam, 0) << "the 32 bits are not sign-extended";
  }
}

TEST_F(WindowTest, AltMakesSystemKeysAndKeyStateFollowsBothSides) {
  Push_Key(SDL_SCANCODE_LALT, true);
  Push_Key(SDL_SCANCODE_X, true);
  Push_Key(SDL_SCANCODE_X, false);
  Push_Key(SDL_SCANCODE_LALT, false);
  const std::vector<MSG> m = Drain();
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0].message, WM_SYSKEYDOWN);
  EXPECT_EQ(m[0].wParam, static_cast<WPARAM>(VK_MENU));
  EXPECT_EQ(m[1].message, WM_SYSKEYDOWN);
  EXPECT_NE(static_cast<uint32_t>(m[1].lParam) & KF_ALTDOWN_BIT, 0u);
  EXPECT_EQ(m[2].message, WM_SYSKEYUP);
  EXPECT_EQ(m[3].message, WM_SYSKEYUP);

  Push_Key(SDL_SCANCODE_LSHIFT, true);
  Push_Key(SDL_SCANCODE_RSHIFT, true);
  Push_Key(SDL_SCANCODE_LSHIFT, false);
  Drain();
  // A key that is down sets the top bit of the 16-bit result, making it negative. VK_SHIFT stands
  // for both sides, so letting go of the left one does not clear it.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0) << "right Shift still down";
  EXPECT_LT(GetAsyncKeyState(VK_RSHIFT), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_LSHIFT), 0);
  Push_Key(SDL_SCANCODE_RSHIFT, false);
  Drain();
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);

  Push_Key(SDL_SCANCODE_CAPSLOCK, true);
  Push_Key(SDL_SCANCODE_CAPSLOCK, false);
  Drain();
  EXPECT_EQ(GetKeyState(VK_CAPITAL), 1) << "toggled, not down";
}

TEST_F(WindowTest, TranslateMessageQueuesTheCharacterNext) {
  plat::window::Post_Key(VK_SHIFT, true);
  plat::window::Post_Key('A', true);
  // Posted before the key is translated, yet it must come out after WM_CHAR: the character goes
  // ahead of messages already waiting.
  PostMessageA(Window, WM_USER, 7, 0);
  MSG m;
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_KEYDOWN);
  EXPECT_FALSE(TranslateMessage(&m)) << "Shift alone makes no character";
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_TRUE(TranslateMessage(&m));
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_CHAR);
  EXPECT_EQ(m.wParam, static_cast<WPARAM>('A'));
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_USER);
}

TEST(WindowKeys, UsLayoutCharacters) {
  struct Case {
    int Vk;
    bool Shift, Control, Caps;
    int Char;
  };
  const Case cases[] = {
      {'A', false, false, false, 'a'}, {'A', true, false, false, 'A'}, {'A', false, false, true, 'A'},
      {'A', true, false, true, 'a'},   {'A', false, true, false, 1},   {'2', true, false, false, '@'},
      {'0', true, false, false, ')'},  {VK_OEM_3, false, false, false, '`'}, {VK_OEM_3, true, false, false, '~'},
      {VK_OEM_7, true, false, false, '"'}, {0x67, false, false, false, '7'}, {VK_RETURN, false, false, false, '\r'},
      {VK_F1, false, false, false, 0}, {VK_LEFT, false, false, false, 0}, {'2', false, true, false, 0},
  };
  for (const Case& c : cases) {
    // 0x80 marks a key as held and 0x01 as toggled, hence the different value for Caps Lock. Shift
    // and Caps Lock together cancel out for letters, and Control with A gives 1.
    BYTE state[256] = {};
    if (c.Shift) state[VK_SHIFT] = 0x80;
    if (c.Control) state[VK_CONTROL] = 0x80;
    if (c.Caps) state[VK_CAPITAL] = 0x01;
    // A filler that matches no expected character, so a call that returns 1 without writing the
    // result is caught.
    WORD out = 0xFFFF;
    const int n = ToAscii(static_cast<UINT>(c.Vk), MapVirtualKeyA(static_cast<UINT>(c.Vk), 0), state, &out, 0);
    EXPECT_EQ(n, c.Char != 0 ? 1 : 0) << c.Vk;
    if (n == 1) {
      EXPECT_EQ(out, c.Char) << c.Vk;
    }
  }
  EXPECT_EQ(MapVirtualKeyA(30, 1), static_cast<UINT>('A'));
  EXPECT_EQ(MapVirtualKeyA(0, 1), 0u);
}

TEST_F(WindowTest, MouseButtonsWheelAndDoubleClick) {
  // With the clock fixed at 5000, the messages' time stamps can be compared exactly.
  plat::Set_Manual_Clock(true, 5000);
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  // SDL's own click count makes this a double click; no earlier press is sent.
  e.button.clicks = 2;
  e.button.x = 100;
  e.button.y = 50;
  SDL_PushEvent(&e);
  // The event is reused, so the right button's release keeps the position (100, 50).
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.clicks = 1;
  SDL_PushEvent(&e);
  SDL_Event w{};
  w.type = SDL_MOUSEWHEEL;
  w.wheel.y = -2;
  SDL_PushEvent(&w);
  const std::vector<MSG> m = Drain();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].message, WM_LBUTTONDBLCLK);
  EXPECT_EQ(GET_X_LPARAM(m[0].lParam), 100);
  EXPECT_EQ(GET_Y_LPARAM(m[0].lParam), 50);
  EXPECT_EQ(m[0].wParam & MK_LBUTTON, MK_LBUTTON);
  EXPECT_EQ(m[0].time, 5000u);
  EXPECT_EQ(m[1].message, WM_RBUTTONUP);
  EXPECT_EQ(m[2].message, WM_MOUSEWHEEL);
  // One wheel notch is 120, so -2 notches give -240.
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(m[2].wParam), -240);
  EXPECT_EQ(GetMessageTime(), 5000);
  // The position is packed in screen coordinates and must be converted back. The wheel event set
  // none, so the place of the last button event still holds.
  POINT p = {GET_X_LPARAM(static_cast<LPARAM>(GetMessagePos())), GET_Y_LPARAM(static_cast<LPARAM>(GetMessagePos()))};
  ScreenToClient(Window, &p);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 50);
}

TEST_F(WindowTest, FocusAndCloseBecomeActivateDestroyAndQuit) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  SDL_PushEvent(&e);
  std::vector<MSG> m = Drain();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].message, WM_ACTIVATEAPP);
  EXPECT_EQ(m[0].wParam, 1u);
  EXPECT_EQ(GetForegroundWindow(), Window);

  plat::window::Post_Key('Q', true);
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
  m = Drain();
  // The first message is the posted Q press; the loss of focus is the second.
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1].wParam, 0u);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_EQ(GetKeyState('Q'), 0) << "keys are let go with the focus";

  PostMessageA(Window, WM_USER, 0, 0);
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&e);
  SDL_Event q{};
  q.type = SDL_QUIT;
  SDL_PushEvent(&q);  // a second close gives no second destroy
  MSG msg;
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_USER);
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_DESTROY);
  DispatchMessageA(&msg);
  // WM_USER was taken but not dispatched, so WM_DESTROY is the sole entry. The recording procedure
  // posts no quit, so the WM_QUIT that follows comes from the window layer.
  ASSERT_EQ(Seen().size(), 1u);
  EXPECT_EQ(Seen()[0].message, WM_DESTROY);
  EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0)) << "WM_QUIT";
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "one quit";
}

TEST_F(WindowTest, CursorClientRectCaptureAndMetrics) {
  RECT r;
  ASSERT_TRUE(GetClientRect(Window, &r));
  EXPECT_EQ(r.right, 800);
  EXPECT_EQ(r.bottom, 600);
  plat::window::Set_Client_Size(0, 0);
  GetClientRect(Window, &r);
  EXPECT_EQ(r.right, 0);

  plat::window::Set_Cursor_Client(12, 34);
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(Window, &p);
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(p.y, 34);
  ClientToScreen(Window, &p);
  // Moves in screen coordinates, so the result holds wherever the window lies: 12 + 5 = 17 and 34
  // + 6 = 40 in the client area.
  SetCursorPos(p.x + 5, p.y + 6);
  GetCursorPos(&p);
  ScreenToClient(Window, &p);
  EXPECT_EQ(p.x, 17);
  EXPECT_EQ(p.y, 40);

  EXPECT_EQ(SetCapture(Window), nullptr);
  EXPECT_EQ(GetCapture(), Window);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  // The result is a display counter, not a flag: hiding takes it from 0 to -1 and showing brings
  // it back to 0.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 0);
  plat::window::Set_Swap_Buttons(true);
  EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 1);
}

TEST(Window, MessageBoxesGoToTheHookOrStandardError) {
  // Static, so the lambda can write to it without a capture.
  static std::string got;
  auto previous = plat::window::Set_Message_Box_Hook([](const char* text, const char* caption) {
    got = std::string(caption) + "|" + text;
  });
  EXPECT_EQ(MessageBoxA(nullptr, "bad file", "Error", MB_OK), IDOK);
  EXPECT_EQ(got, "Error|bad file");
  plat::window::Set_Message_Box_Hook(previous);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);  // never a box that waits
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "no display", nullptr, MB_OK), IDOK);
  // A null caption is printed as empty text, leaving the separator at the start of the line.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), ": no display\n");
}

TEST(Window, QueueWithoutWindowAndCommandLine) {
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), -1) << "waiting would never end";
  PostMessageA(nullptr, WM_USER + 1, 1, 2);
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(DispatchMessageA(&m), 0) << "a thread message has no procedure";
  // Two requests yield a single WM_QUIT carrying the exit code 3, and the queue is empty
  // afterwards.
  PostQuitMessage(3);
  PostQuitMessage(3);
  EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));

  // The switch counts as a whole word in either case and at a later place in the line; -WX is a
  // different word, and a null line has no switch.
  EXPECT_TRUE(plat::window::Windowed_From_Command_Line("-NOAUDIO -W"));
  EXPECT_TRUE(plat::window::Windowed_From_Command_Line("-w"));
  EXPECT_FALSE(plat::window::Windowed_From_Command_Line("-WX"));
  EXPECT_FALSE(plat::window::Windowed_From_Command_Line(nullptr));
}

}  // namespace
