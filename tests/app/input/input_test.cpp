/*
 * Tests the input layer from the event queues up to whole window messages. The queue and
 * translation tests call the classes and functions directly. The fixture tests post messages, pump
 * them through the window procedure into the registered handlers, and then take the resulting
 * events in order. Nothing reaches the queue until Pump runs, so key state, focus and repeat
 * settings have to be in place before it. Positions are fractions of an 800 by 600 client area.
 */
#include "app/input/input.h"

#include <gtest/gtest.h>

#include "Qflib/ffactory.h"
#include "app/input/win32_handlers.h"
#include "input_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// The time doubles as a serial number in the queue test, which is how lost or reordered events
// show up.
InputEvent Ev(uint16_t code, uint16_t flags = 0, uint32_t time = 0) {
  InputEvent e;
  e.Code = code;
  e.Flags = flags;
  e.Time = time;
  return e;
}

TEST(InputQueue, HoldsAtMost254AndWraps) {
  InputEventQueueClass q;
  for (uint32_t i = 0; i < 254; ++i) ASSERT_TRUE(q.Add_Event(Ev(1, 0, i))) << i;
  EXPECT_FALSE(q.Add_Event(Ev(1, 0, 999))) << "the 255th is dropped";
  EXPECT_EQ(q.Get_Count(), 254);
  InputEvent e;
  // Take and add across the end of the ring many times; order is kept.
  uint32_t next_in = 254, next_out = 0;
  // The queue is full at the start of each round, so one take makes room for exactly one add and
  // the second add must fail. 600 rounds are more than twice the 254 events held, which carries
  // both ends of the ring past its end.
  for (int round = 0; round < 600; ++round) {
    ASSERT_TRUE(q.Get_Event(e));
    EXPECT_EQ(e.Time, next_out++);
    ASSERT_TRUE(q.Add_Event(Ev(1, 0, next_in++)));
    EXPECT_FALSE(q.Add_Event(Ev(1, 0, 0)));
  }
  while (q.Get_Event(e)) EXPECT_EQ(e.Time, next_out++);
  // 254 + 600 = 854 events were accepted, and the drain above must end on number 853. A refused
  // event that slipped in would have broken the sequence with its time of 0.
  EXPECT_EQ(next_out, next_in);
  // Filled with nonzero values first, so the zeros below prove that a failed peek clears the
  // event.
  e = Ev(5, 5, 5);
  EXPECT_FALSE(q.Peek_Event(e));
  EXPECT_EQ(e.Code, 0);
  EXPECT_EQ(e.Flags, 0);
  EXPECT_EQ(e.Time, 0u);
}

TEST(InputQueue, ReleaseAndRepeatsCarryThePressFlags) {
  // The queue remembers the flags of a key's first press and puts them on its repeats and its
  // release, so that a press and its release match even when a modifier changed in between.
  KeyStateEventQueueClass q;
  q.Add_Event(Ev('A', INPUT_FLAG_SHIFT));
  q.Add_Event(Ev('A', 0));                         // a repeat after Shift went up
  q.Add_Event(Ev('A', INPUT_FLAG_RELEASE));         // released without Shift
  // With no press remembered, the event keeps its own flags.
  q.Add_Event(Ev('B', INPUT_FLAG_RELEASE | INPUT_FLAG_ALT));  // never pressed
  q.Add_Event(Ev(300, INPUT_FLAG_SHIFT));
  q.Add_Event(Ev(300, INPUT_FLAG_RELEASE));         // not tracked
  InputEvent e;
  const uint16_t expected[] = {INPUT_FLAG_SHIFT, INPUT_FLAG_SHIFT, INPUT_FLAG_SHIFT | INPUT_FLAG_RELEASE,
                               INPUT_FLAG_RELEASE | INPUT_FLAG_ALT, INPUT_FLAG_SHIFT, INPUT_FLAG_RELEASE};
  for (uint16_t flags : expected) {
    ASSERT_TRUE(q.Get_Event(e));
    EXPECT_EQ(e.Flags, flags) << e.Code;
  }
  EXPECT_EQ(q.Get_Key_State('A'), 0u);
  q.Add_Event(Ev('C', INPUT_FLAG_CONTROL));
  // A held key reads as its press flags plus 0x10000, while 'A' above reads 0 once released.
  EXPECT_EQ(q.Get_Key_State('C'), 0x10000u | INPUT_FLAG_CONTROL);
}

int32_t First(UINT, WPARAM, LPARAM) { return 1; }
int32_t Second(UINT, WPARAM, LPARAM) { return 2; }
// Callbacks are plain function pointers without a context argument, so their counts live at file
// level and are zeroed before use.
int Calls[3];
int32_t Count_First(UINT, WPARAM, LPARAM) { return ++Calls[1], 11; }
int32_t Count_Second(UINT, WPARAM, LPARAM) {
  ++Calls[2];
  Input_Unregister_Callback(WM_USER, &Count_First);  // while the list is being walked
  return 22;
}

TEST_F(InputFixture, CallbacksNewestFirstResultOfTheOldest) {
  // -1 means that no callback is registered for the message. The fixture's window procedure then
  // falls back to DefWindowProcA.
  EXPECT_EQ(Input_Call_Callbacks(WM_ACTIVATEAPP + 1000, 0, 0), -1);
  Input_Register_Callback(WM_USER + 1, &First);
  Input_Register_Callback(WM_USER + 1, &Second);
  // Second runs first as the newest, then First, and the last one to run supplies the result.
  EXPECT_EQ(Input_Call_Callbacks(WM_USER + 1, 0, 0), 1);
  Input_Unregister_Callback(WM_USER + 1, &First);
  EXPECT_EQ(Input_Call_Callbacks(WM_USER + 1, 0, 0), 2);
  Input_Unregister_Callback(WM_USER + 1, &First);  // absent: nothing happens
  Input_Unregister_Callback(WM_USER + 1, &Second);
  EXPECT_EQ(Input_Call_Callbacks(WM_USER + 1, 0, 0), -1);

  Calls[1] = Calls[2] = 0;
  Input_Register_Callback(WM_USER, &Count_First);
  Input_Register_Callback(WM_USER, &Count_Second);
  // Count_Second runs first and removes Count_First, yet the walk still reaches it and returns its
  // 11. The removal shows in the next call, where only Count_Second is left and gives 22.
  EXPECT_EQ(Input_Call_Callbacks(WM_USER, 0, 0), 11) << "those of the moment run";
  EXPECT_EQ(Input_Call_Callbacks(WM_USER, 0, 0), 22);
  EXPECT_EQ(Calls[1], 1);
  EXPECT_EQ(Calls[2], 2);
  Input_Unregister_Callback(WM_USER, &Count_Second);
}

TEST_F(InputFixture, DestroyPostsTheQuitMessage) {
  plat::window::Post_Key('A', true);
  plat::window::Post_Close();
  EXPECT_TRUE(Pump());
  // The key posted ahead of the close still becomes an event, and closing adds none.
  EXPECT_EQ(Events().size(), 1u);
}

TEST_F(InputFixture, KeyRepeatIsCounted) {
  EXPECT_EQ(Input_Get_Key_Repeat_Count(), 1);
  // The setting is a count, which goes 1, 0, 1, 2, 1, 0 through these calls. Switching off returns
  // true when it brings the count to 0 and false when the count stays above it.
  EXPECT_TRUE(Input_Set_Key_Repeat(false)) << "previous setting";
  EXPECT_FALSE(Input_Set_Key_Repeat(true));
  EXPECT_TRUE(Input_Set_Key_Repeat(true));
  EXPECT_FALSE(Input_Set_Key_Repeat(false)) << "another user still wants it";
  EXPECT_EQ(Input_Get_Key_Repeat_Count(), 1);
  EXPECT_TRUE(Input_Set_Key_Repeat(false));
  EXPECT_EQ(Input_Get_Key_Repeat_Count(), 0);
  ReportCapture reports;
  // One switch-off too many is reported and leaves the count at 0 instead of going negative.
  Input_Set_Key_Repeat(false);
  EXPECT_EQ(reports.Count(), 1u);
  EXPECT_EQ(Input_Get_Key_Repeat_Count(), 0);
}

TEST(InputTranslate, KeyEventsBecomeCharacters) {
  EXPECT_EQ(Input_Translate_Key(Ev('A', INPUT_FLAG_SHIFT)), 'A');
  EXPECT_EQ(Input_Translate_Key(Ev('A')), 'a');
  // 0 means no character, which is also the answer for function keys and mouse buttons.
  EXPECT_EQ(Input_Translate_Key(Ev('A', INPUT_FLAG_RELEASE)), 0);
  EXPECT_EQ(Input_Translate_Key(Ev('1', INPUT_FLAG_SHIFT)), '!');
  EXPECT_EQ(Input_Translate_Key(Ev(VK_F1)), 0);
  EXPECT_EQ(Input_Translate_Key(Ev(0x68)), '8');
  EXPECT_EQ(Input_Translate_Key(Ev(VK_LBUTTON)), 0);
}

// The keyboard handler: codes and flags by repeat switch, extended bit and lock states.
TEST_F(InputFixture, KeyboardCodesAndFlags) {
  struct Case {
    int Vk;
    bool Extended;
    bool NumLock;
    bool CapsLock;
    bool Shift;
    bool RepeatOn;
    uint16_t Code;
    uint16_t Flags;
  };
  // With repeat off, a navigation key without the extended bit comes from the keypad and takes the
  // keypad code, so VK_UP becomes 104. With repeat on, virtual keys pass unchanged. In the fourth
  // row Windows turns keypad 8 into Up because Shift is held under Num Lock, and hides that Shift
  // from the key state, so the handler has to add the flag itself.
  const Case cases[] = {
      {0x68, false, true, false, false, false, 104, 0},            // keypad 8, Num Lock on
      {VK_UP, false, false, false, false, false, 104, 0},          // keypad 8, Num Lock off
      {VK_UP, true, false, false, false, false, 38, 0},            // the separate Up arrow
      {VK_UP, false, true, false, false, false, 104, INPUT_FLAG_SHIFT},  // keypad 8 with Shift under Num Lock
      {VK_CLEAR, false, false, false, false, false, 101, 0},
      {VK_DELETE, false, false, false, false, false, 110, 0},
      {VK_DELETE, true, false, false, false, false, 46, 0},
      {VK_INSERT, false, false, false, false, false, 96, 0},
      {VK_RETURN, true, false, false, false, false, 256, 0},       // keypad Enter
      {VK_RETURN, false, false, false, false, false, 13, 0},
      {'A', false, false, true, false, true, 65, INPUT_FLAG_SHIFT},  // Caps Lock in text entry
      {'A', false, false, true, false, false, 65, 0},
      {VK_UP, false, false, false, false, true, 38, 0},             // no mapping in text entry
      {VK_RETURN, true, false, false, false, true, 13, 0},
      {'Q', false, false, false, true, false, 'Q', INPUT_FLAG_SHIFT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "vk " << c.Vk << " ext " << c.Extended << " repeat " << c.RepeatOn);
    plat::window::Clear_Key_State();
    // The lock keys are set as toggled on but not held down.
    plat::window::Set_Key_State(VK_NUMLOCK, false, c.NumLock);
    plat::window::Set_Key_State(VK_CAPITAL, false, c.CapsLock);
    if (c.Shift) plat::window::Set_Key_State(VK_SHIFT, true);
    const int before = Input_Get_Key_Repeat_Count();
    if (!c.RepeatOn) Input_Set_Key_Repeat(false);
    PostMessageA(Window, WM_KEYDOWN, static_cast<WPARAM>(c.Vk), plat::window::Key_LParam(c.Vk, true, false, c.Extended, false));
    PostMessageA(Window, WM_KEYUP, static_cast<WPARAM>(c.Vk), plat::window::Key_LParam(c.Vk, false, false, c.Extended, false));
    Pump();
    // Switched back only after Pump, because the handler sees the setting when a message is
    // dispatched, not when it is posted.
    if (!c.RepeatOn) Input_Set_Key_Repeat(true);
    EXPECT_EQ(Input_Get_Key_Repeat_Count(), before);
    const std::vector<InputEvent> ev = Events();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].Code, c.Code);
    EXPECT_EQ(ev[0].Flags, c.Flags);
    EXPECT_EQ(ev[1].Code, c.Code);
    EXPECT_EQ(ev[1].Flags, c.Flags | INPUT_FLAG_RELEASE);
    EXPECT_EQ(ev[0].Time, 1000u) << "the message time";
  }
}

TEST_F(InputFixture, AutoRepeatOnlyWhileRepeatIsOn) {
  // With repeat off the two repeated presses of A vanish, which leaves four events from six
  // messages.
  Input_Set_Key_Repeat(false);
  plat::window::Post_Key(VK_SHIFT, true);
  plat::window::Post_Key('A', true);
  plat::window::Post_Key(VK_SHIFT, false);
  plat::window::Post_Key('A', true, true);
  plat::window::Post_Key('A', true, true);
  plat::window::Post_Key('A', false);
  Pump();
  std::vector<InputEvent> ev = Events();
  ASSERT_EQ(ev.size(), 4u) << "Shift press, A press, Shift release, A release";
  EXPECT_EQ(ev[1].Code, 'A');
  EXPECT_EQ(ev[3].Code, 'A');
  EXPECT_EQ(ev[3].Flags, INPUT_FLAG_SHIFT | INPUT_FLAG_RELEASE) << "the press's Shift";

  Input_Set_Key_Repeat(true);
  plat::window::Post_Key(VK_CONTROL, true);
  plat::window::Post_Key('B', true);
  plat::window::Post_Key(VK_CONTROL, false);
  plat::window::Post_Key('B', true, true);
  plat::window::Post_Key('B', true, true);
  plat::window::Post_Key('B', false);
  plat::window::Post_Key(VK_LWIN, true);
  plat::window::Post_Key(VK_LWIN, false);
  Pump();
  ev = Events();
  ASSERT_EQ(ev.size(), 6u) << "Windows keys make no event";
  // These are the first press of B and its two repeats. Index 2 is the release of Control, and the
  // repeats after it still carry the Control flag.
  for (int i : {1, 3, 4}) {
    EXPECT_EQ(ev[i].Code, 'B');
    EXPECT_EQ(ev[i].Flags, INPUT_FLAG_CONTROL);
  }
  EXPECT_EQ(ev[5].Flags, INPUT_FLAG_CONTROL | INPUT_FLAG_RELEASE);
}

TEST_F(InputFixture, OddKeyMessagesAreReported) {
  ReportCapture reports;
  // The low byte of 0x141 is 0x41, the code of 'A', so cutting the value to eight bits would
  // produce a false key press.
  PostMessageA(Window, WM_KEYDOWN, 0x141, 0);
  // The lParam is built as for a key release but sent with the key-down message, so the two
  // disagree.
  PostMessageA(Window, WM_KEYDOWN, 'C', plat::window::Key_LParam('C', false, false, false, false));
  Pump();
  const std::vector<InputEvent> ev = Events();
  ASSERT_EQ(ev.size(), 1u) << "a virtual key above 255 is dropped";
  EXPECT_EQ(ev[0].Code, 'C');
  EXPECT_EQ(ev[0].Flags, 0) << "the message number decides: a press";
  EXPECT_TRUE(reports.Contains("virtual key 0x141 dropped"));
  EXPECT_TRUE(reports.Contains("transition bit 1"));
}

TEST_F(InputFixture, MouseButtonsWheelAndPositions) {
  plat::window::Post_Key(VK_SHIFT, true);
  plat::window::Post_Mouse_Button(1, true, 200, 150, true);  // double click
  plat::window::Post_Key(VK_SHIFT, false);
  PostMessageA(Window, WM_NCRBUTTONDBLCLK, 0, 0);
  plat::window::Post_Mouse_Button(3, false, 400, 300);
  Pump();
  std::vector<InputEvent> ev;
  // Shift's own events are left out so that the indices below count mouse events only.
  for (const InputEvent& e : Events())
    if (e.Code != VK_SHIFT) ev.push_back(e);
  // Each double-click message yields a press and a release, so two of them plus the middle
  // button's release make five. The left click lies at 200/800 and 150/600, both 0.25.
  ASSERT_EQ(ev.size(), 5u);
  EXPECT_EQ(ev[0].Code, VK_LBUTTON);
  EXPECT_EQ(ev[0].Flags, INPUT_FLAG_SHIFT);
  EXPECT_FLOAT_EQ(ev[0].X, 0.25f);
  EXPECT_FLOAT_EQ(ev[0].Y, 0.25f);
  EXPECT_EQ(ev[1].Code, VK_LBUTTON);
  EXPECT_EQ(ev[1].Flags, INPUT_FLAG_SHIFT | INPUT_FLAG_RELEASE);
  EXPECT_EQ(ev[2].Code, VK_RBUTTON);
  EXPECT_EQ(ev[3].Flags, INPUT_FLAG_RELEASE);
  EXPECT_EQ(ev[4].Code, VK_MBUTTON);
  EXPECT_FLOAT_EQ(ev[4].X, 0.5f);

  plat::window::Post_Wheel(3);
  // A full wheel step is 120, so two messages of 60 add up to one step.
  PostMessageA(Window, WM_MOUSEWHEEL, static_cast<WPARAM>(60) << 16, 0);
  PostMessageA(Window, WM_MOUSEWHEEL, static_cast<WPARAM>(60) << 16, 0);
  PostMessageA(Window, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-60)) << 16, 0);
  PostMessageA(Window, WM_LBUTTONUP, 0, 0);  // a click between half steps drops the half step
  PostMessageA(Window, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-60)) << 16, 0);
  plat::window::Post_Wheel(-1);
  Pump();
  ev = Events();
  // Three steps and the two halves give four times 257. The first -60 is dropped by the click and
  // the second is not enough alone, so only the last full step gives 258. Had the click kept the
  // half step, there would be a second 258.
  const uint16_t codes[] = {257, 257, 257, 257, VK_LBUTTON, 258};
  ASSERT_EQ(ev.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ev[i].Code, codes[i]) << i;
  EXPECT_EQ(ev[0].Flags, 0) << "wheel steps are presses only";
}

TEST_F(InputFixture, NoClientAreaGivesPositionZero) {
  // A client area of zero size leaves nothing to divide by, so positions must come out as 0.
  plat::window::Set_Client_Size(0, 0);
  plat::window::Post_Mouse_Button(1, true, 10, 10);
  Pump();
  const std::vector<InputEvent> ev = Events();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].X, 0.0f);
  EXPECT_EQ(ev[0].Y, 0.0f);
  // Starting at 9 shows that both outputs are written and not just left alone.
  float x = 9, y = 9;
  Input_Get_Mouse_Position(x, y);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
}

TEST_F(InputFixture, MousePositionCenterAndClamp) {
  Input_Set_Mouse_Position(0.25f, 0.75f);
  EXPECT_FLOAT_EQ(Input_Get_Mouse_X(), 0.25f);
  EXPECT_FLOAT_EQ(Input_Get_Mouse_Y(), 0.75f);
  Input_Center_Mouse();
  EXPECT_FLOAT_EQ(Input_Get_Mouse_X(), 0.5f);

  // Outside the window on both axes: -40/800 is -0.05, and 700 lies below the 600 high area, so
  // clamping must give 0 and 1.
  plat::window::Set_Cursor_Client(-40, 700);
  Input_Clamp_Mouse();
  EXPECT_FLOAT_EQ(Input_Get_Mouse_X(), -0.05f) << "no focus: not clamped";
  plat::window::Post_Focus(true);
  Pump();
  EXPECT_TRUE(Input_Has_Focus());
  Input_Clamp_Mouse();
  EXPECT_FLOAT_EQ(Input_Get_Mouse_X(), 0.0f);
  EXPECT_FLOAT_EQ(Input_Get_Mouse_Y(), 1.0f);
  plat::window::Set_Cursor_Client(30, 40);
  Input_Clamp_Mouse();
  EXPECT_FLOAT_EQ(Input_Get_Mouse_X(), 30.0f / 800.0f) << "inside: not moved";
}

TEST_F(InputFixture, ActivationCapturesAndHidesTheCursor) {
  // ShowCursor returns the changed count, so 0 after adding one means it stood at -1. The call
  // after it puts that back.
  EXPECT_EQ(ShowCursor(TRUE), 0) << "the handler hid it once";
  ShowCursor(FALSE);
  plat::window::Post_Focus(true);
  Pump();
  EXPECT_EQ(GetCapture(), Window);
  plat::window::Post_Focus(false);
  Pump();
  EXPECT_EQ(GetCapture(), nullptr);
  // The count was 0 after deactivation, so activating with the cursor already hidden must not have
  // lowered it a second time.
  EXPECT_EQ(ShowCursor(FALSE), -1) << "shown while inactive";
  ShowCursor(TRUE);
  plat::window::Post_Focus(true);
  Pump();
  EXPECT_EQ(ShowCursor(TRUE), 0) << "hidden again";
}

TEST_F(InputFixture, KeyDownAsksTheSwappedButton) {
  plat::window::Set_Key_State(VK_RBUTTON, true);
  EXPECT_FALSE(Input_Is_Key_Down(VK_LBUTTON));
  // Windows reports key state by physical button, so with swapped buttons the logical left one has
  // to be read from VK_RBUTTON.
  plat::window::Set_Swap_Buttons(true);
  EXPECT_TRUE(Input_Is_Key_Down(VK_LBUTTON));
  plat::window::Set_Key_State('K', true);
  EXPECT_TRUE(Input_Is_Key_Down('K'));
  // With the second argument true, K alone is not enough. The call below succeeds once Shift,
  // Control and Alt are down as well.
  EXPECT_FALSE(Input_Is_Key_Down('K', true));
  plat::window::Set_Key_State(VK_SHIFT, true);
  plat::window::Set_Key_State(VK_CONTROL, true);
  plat::window::Set_Key_State(VK_MENU, true);
  EXPECT_TRUE(Input_Is_Key_Down('K', true));
}

TEST_F(InputFixture, SecondMouseHandlerIsReported) {
  ReportCapture reports;
  {
    Win32MouseHandlerClass second(Input_Get_Queue());
    EXPECT_TRUE(reports.Contains("Mouse == nullptr"));
  }
  // The cursor's show count outlives the handler, so this offsets the hide made by the second one.
  ShowCursor(TRUE);
}

TEST(InputIni, PlaceholdersAndAMissingSettingsSection) {
  TempDir dir("input");
  ASSERT_TRUE(dir.Made());
  // The file factory is global, so its directory is kept here and put back at the end for the
  // tests that follow.
  const StringClass previous = TheDiskFileFactory->Get_Sub_Directory();
  TheDiskFileFactory->Set_Sub_Directory((dir.P("run") + "/").c_str());
  ReportCapture reports;
  dir.Put("run/keep", "");

  // SETTINGS names the section to read. Both DirectX entries are on, one as "yes" and one as
  // "true", and then no window message handler is installed.
  dir.Put("data/input.ini", "[INPUT]\nSETTINGS=Pad\n[Pad]\nDIRECTX_KEYBOARD=yes\nDIRECTX_MOUSE=true\n");
  Input_Init(nullptr);
  Input_Get_Queue()->Add_Event(Ev('A'));
  EXPECT_EQ(Input_Call_Callbacks(WM_KEYDOWN, 'A', 0), -1) << "no window handler listens";
  // The press of 'A' is waiting in the queue, but key state is not answered from there.
  EXPECT_FALSE(Input_Is_Key_Down('A'));
  float x = 0.3f, y = 0.3f;
  Input_Get_Mouse_Position(x, y);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(reports.Count(), 0u);
  Input_Shutdown();

  dir.Put("data/input.ini", "[INPUT]\nSETTINGS=Nowhere\n");
  Input_Init(nullptr);
  EXPECT_TRUE(reports.Contains("settings section [Nowhere] is missing"));
  // Without the named section the keyboard falls back to the window handler, so a callback answers
  // and the result is no longer -1.
  EXPECT_NE(Input_Call_Callbacks(WM_KEYDOWN, 'A', 0), -1) << "the window's keyboard handler";
  Input_Shutdown();
  ShowCursor(TRUE);
  TheDiskFileFactory->Set_Sub_Directory(previous.Peek_Buffer());
  InputEvent e;
  EXPECT_FALSE(Input_Peek_Event(e)) << "no queue after shut-down";
}

}  // namespace
