/*
 * Drives edit fields from key messages to drawn glyphs, then checks the caret, the rectangle under
 * it and the text clipping directly. Keys are posted to a hidden window and pumped into the input
 * queue; Run feeds that queue to the focused field, and Update_Display carries the edited text to
 * the line and caret. Tests therefore type, run and update in that order before looking at what is
 * shown. The active field, sound hook, key repeat count and blink time are shared by the process,
 * so the fixture and the fields must give them back. Expected positions rest on glyphs 10 units
 * wide in a box 100 units wide.
 */
#include "app/Client/text_gadget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/fontsys_cursor.h"
#include "app/Client/gadget_list_manager.h"
#include "app/Client/rect3d.h"
#include "app/dbgmgr/program_clock.h"
#include "engine/core/camera.h"
#include "engine/core/scene.h"
#include "tests/app/input/input_fixture.h"
#include "text_object_util.h"

namespace {

using textobj::TextObjectTest;

// Kept at namespace scope because the sound hook is a lambda without captures. SetUp empties it
// for each test.
std::vector<std::string> Sounds;

// A field's model: its box is the "FIELD" part, 100 by 20 units round the centre (ten glyphs wide).
class FieldModel : public RenderObjClass {
 public:
  struct Part : RenderObjClass {
    void Render(RenderContextClass&) override {}
    // The box is given as centre and half extents, so it runs from -50 to 50 across and from -10
    // to 10 upward.
    void Get_Local_Bounding_Box(AlignedBoxClass& box) const override { box = AlignedBoxClass({0, 0, 0}, {50, 10, 0}); }
  };
  FieldModel() : Sub(new Part) {}
  ~FieldModel() override { Sub->Release_Ref(); }
  void Render(RenderContextClass&) override {}
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override { box = AlignedBoxClass({0, 0, 0}, {50, 10, 0}); }
  // Hands out a new reference that the caller must release; the model keeps its own until its
  // destructor. Names other than "FIELD" give null.
  RenderObjClass* Get_Sub_Object_By_Name(const char* name) const override {
    if (std::string(name) != "FIELD") return nullptr;
    Sub->Add_Ref();
    return Sub;
  }
  Part* Sub;
};

// Offsets are fractions of a 640-unit width: -0.078125 * 640 = -50 is the left edge of the box,
// and -0.0625 * 640 = -40 lies ten units inside it. Changing them moves the caret and clip values
// expected below.
const char* const SCREEN =
    "[STR-0]\nStringID=NameField\nAttach=FIELD\nJustify=TOP,LEFT\nOffset=-0.078125,0\nColor=WHITE\nAltColor=RED\n"
    "[STR-1]\nStringID=MarginField\nAttach=FIELD\nJustify=TOP,LEFT\nOffset=-0.0625,0\n"
    "[STR-2]\nStringID=Centred\nAttach=FIELD\nJustify=CENTRE,CENTRE\nOffset=0,0\n";

using GadgetPtr = std::unique_ptr<TextGadgetClass, void (*)(TextGadgetClass*)>;

// Holds the window, scene, model and gadget manager that the fields need. The screen entries are
// parsed before a field is made, since fields look up their entry by name. Fields are locals of
// the test bodies, so they are destroyed before TearDown releases the model and the scene.
class TextGadgetTest : public TextObjectTest {
 protected:
  void SetUp() override {
    TextObjectTest::SetUp();
    Window = Start_Input_On_Hidden_Window();
    ASSERT_NE(Window, nullptr);
    Folder.Write_Text("fc_fields.ini", SCREEN);
    Database->Parse_Screen_Ini("fc_fields.ini");
    Sounds.clear();
    EditGadgetClass::Set_Sound_Hook([](const char* name) { Sounds.push_back(name); });
    Scene = new SceneClass;
    Model = new FieldModel;
    Reset_Program_Clock();
    Get_Program_Time_Ms();
  }
  void TearDown() override {
    Model->Release_Ref();
    Scene->Release_Ref();
    EditGadgetClass::Set_Sound_Hook(nullptr);
    // Undoes the blink time that the blink test sets, which would otherwise stay for later tests.
    plat::window::Set_Caret_Blink_Time(0);
    Input_Shutdown();
    plat::window::Close_Main_Window();
    TextObjectTest::TearDown();
  }
  // The field goes into the manager so the input pass can reach it, and gets a layer with the
  // scene so the caret has somewhere to appear. The pointer's deleter calls Destroy_Gadget instead
  // of deleting the field directly.
  GadgetPtr Make(int max_len, int flags, const char* entry = "NameField") {
    auto* g = new TextGadgetClass(nullptr, max_len, entry, Model, flags, nullptr);
    g->Add_To_Manager(&Manager, 0);
    g->Set_Layer(LayerClass(Scene, nullptr));
    return GadgetPtr(g, [](TextGadgetClass* p) { Destroy_Gadget(p); });
  }
  // Key messages through the window and the interface input pass.
  void Press(int vk, bool shift = false) {
    // Shift goes down before the key and up after it, so the key is read as shifted. Pumping at
    // the end puts the events into the input queue before the next call.
    if (shift) plat::window::Post_Key(VK_SHIFT, true);
    plat::window::Post_Key(vk, true);
    plat::window::Post_Key(vk, false);
    if (shift) plat::window::Post_Key(VK_SHIFT, false);
    Pump();
  }
  // Virtual key codes of letters are their capital ASCII codes, so 'b' becomes 'B' and shift alone
  // makes the difference in case. Digits use their own ASCII codes. Characters outside letters,
  // digits and the blank are skipped without notice.
  void Type(const std::string& text) {
    for (char c : text) {
      if (c >= 'a' && c <= 'z') Press(c - 'a' + 'A');
      else if (c >= 'A' && c <= 'Z') Press(c, true);
      else if (c >= '0' && c <= '9') Press(c);
      else if (c == ' ') Press(VK_SPACE);
    }
  }
  // Every queued event through the pass; the number of them the fields took.
  int Run() {
    // The last fired gadget is cleared before each event, so an event that no field takes is not
    // counted for an earlier one. The loop only peeks, so it relies on the interface pass to
    // remove the event; otherwise it would not end.
    int taken = 0;
    InputEvent e;
    while (Input_Peek_Event(e)) {
      GadgetClass::Clear_Last_Fired();
      Process_Interface_Input(&Manager);
      if (GadgetClass::Last_Fired() != nullptr) ++taken;
    }
    return taken;
  }
  bool Pump() {
    bool quit = false;
    MSG m;
    // A null window takes the messages of every window of this thread. Dispatching is what brings
    // a posted key to the window procedure.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) quit = true;
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    return quit;
  }
  // Get_Text returns an array the caller owns, hence the array form of unique_ptr. This is the
  // edited text, which can be ahead of the drawn text that Shown reads until Update_Display runs.
  static std::string Text(TextGadgetClass& g) {
    std::unique_ptr<char[]> copy(g.Get_Text());
    return copy.get();
  }
  static std::string Shown(TextGadgetClass& g) { return g.Peek_Text_Object()->Get_Text(); }

  HWND Window = nullptr;
  GadgetListManager Manager;
  SceneClass* Scene = nullptr;
  FieldModel* Model = nullptr;
};

TEST_F(TextGadgetTest, TypingThroughTheWindowEditsTheFocusedField) {
  GadgetPtr name = Make(20, 0x2C0);
  Type("ab");
  // This Run also empties the queue, so "ab" cannot reach the field once it gets the focus.
  EXPECT_EQ(Run(), 0) << "an unfocused field takes no keys";
  const int repeat = Input_Get_Key_Repeat_Count();
  name->Set_Focus(true);
  EXPECT_EQ(Input_Get_Key_Repeat_Count(), repeat + 1);
  // Four characters give four clicks, although the "J" also needs a press of shift.
  Type("Jo 7");
  Run();
  EXPECT_EQ(Text(*name), "Jo 7");
  EXPECT_TRUE(name->Is_Changed());
  name->Update_Display();
  EXPECT_EQ(Shown(*name), "Jo 7");
  // One click for every key press, none for releases.
  EXPECT_EQ(Sounds, std::vector<std::string>(4, EditGadgetClass::KEY_SOUND));
  Press(VK_BACK);
  Run();
  name->Update_Display();
  EXPECT_EQ(Shown(*name), "Jo ");
}

// Text set before the first focus acts as a prompt: gaining the focus clears it once, and typed
// text survives later focus changes. With true as second argument Set_Text appends, so "abc"
// becomes "abcd".
TEST_F(TextGadgetTest, InitialTextGoesOnTheFirstFocusOnly) {
  GadgetPtr name = Make(20, 0x2C0);
  name->Set_Text("Your name");
  EXPECT_EQ(Text(*name), "Your name");
  name->Set_Focus(true);
  EXPECT_EQ(Text(*name), "");
  Type("abc");
  Run();
  name->Set_Focus(false);
  name->Set_Focus(true);
  EXPECT_EQ(Text(*name), "abc");
  name->Set_Text("d", true);
  EXPECT_EQ(Text(*name), "abcd");
  EXPECT_EQ(name->Get_Length(), 4);
}

TEST_F(TextGadgetTest, TabEnterAndEscapeLeaveTheField) {
  GadgetPtr first = Make(20, 0x2C0), second = Make(20, 0x2C0);
  struct Case {
    int Key;
    bool WithNext;
    bool TabbedOut, Escaped, SecondFocused;
  };
  // Tab raises the tabbed-out flag only when there is no next field; with one, the focus moves on
  // instead. Escape and Enter leave without moving on, even with a next field set, and only Escape
  // raises its flag.
  const Case cases[] = {
      {VK_TAB, false, true, false, false},
      {VK_TAB, true, false, false, true},
      {VK_ESCAPE, true, false, true, false},
      {VK_RETURN, true, false, false, false},
  };
  for (const Case& c : cases) {
    // Both flags stay set until cleared, so each case starts by resetting them. The sounds are
    // emptied after the focus calls, which leaves only what the key itself causes.
    first->Clear_Tabbed_Out();
    first->Clear_Escaped();
    second->Set_Focus(false);
    first->Set_Next_Gadget(c.WithNext ? second.get() : nullptr);
    first->Set_Focus(true);
    Sounds.clear();
    Press(c.Key);
    // The press leaves the field; its release goes to the field that has the focus then, if any.
    EXPECT_EQ(Run(), c.SecondFocused ? 2 : 1) << c.Key;
    EXPECT_FALSE(first->Has_Focus()) << c.Key;
    EXPECT_EQ(first->Is_Tabbed_Out(), c.TabbedOut) << c.Key;
    EXPECT_EQ(first->Is_Escaped(), c.Escaped) << c.Key;
    EXPECT_EQ(second->Has_Focus(), c.SecondFocused) << c.Key;
    EXPECT_EQ(Sounds, std::vector<std::string>{EditGadgetClass::LEAVE_SOUND}) << c.Key;
  }
}

TEST_F(TextGadgetTest, OneFieldHasTheFocus) {
  GadgetPtr first = Make(20, 0x2C0), second = Make(20, 0x2C0);
  const int repeat = Input_Get_Key_Repeat_Count();
  first->Set_Focus(true);
  second->Set_Focus(true);
  EXPECT_FALSE(first->Has_Focus());
  EXPECT_EQ(EditGadgetClass::Get_Active(), second.get());
  // The key repeat request passes from one field to the other, so the count is one above the
  // start, not two. Destroying the focused field gives back both the request and the active slot.
  EXPECT_EQ(Input_Get_Key_Repeat_Count(), repeat + 1);
  Type("x");
  Run();
  EXPECT_EQ(Text(*first), "");
  EXPECT_EQ(Text(*second), "x");
  second.reset();
  EXPECT_EQ(EditGadgetClass::Get_Active(), nullptr);
  EXPECT_EQ(Input_Get_Key_Repeat_Count(), repeat);
}

TEST_F(TextGadgetTest, PasswordShowsStarsAndTheCaretAfterThem) {
  GadgetPtr pass = Make(20, 0x240);
  pass->Set_Password(true);
  pass->Set_Focus(true);
  Type("abcd");
  Run();
  pass->Update_Display();
  EXPECT_EQ(Shown(*pass), "****");
  EXPECT_EQ(Text(*pass), "abcd");
  const Rect3DClass::VertexClass* v = pass->Peek_Caret()->Get_Vertices();
  // Left edge at -50, four glyphs of 10; in insert mode a bar along the bottom as wide as "n" plus one.
  EXPECT_FLOAT_EQ(v[0].X, -50.0f + 40.0f);
  EXPECT_FLOAT_EQ(v[1].X - v[0].X, 11.0f);
  EXPECT_FLOAT_EQ(v[0].Y - v[2].Y, 2.0f);
}

TEST_F(TextGadgetTest, OverLongMaximumShowsAtMost255) {
  GadgetPtr wide = Make(300, 0x2C0 | TextGadgetClass::FLAG_OWN_OBJECT);
  // The large width factor keeps the box from cutting the line, so the 255 comes from the display
  // limit alone. The field itself still holds all 280 characters.
  wide->Set_Width_Factor(100.0f);
  wide->Set_Text(std::string(280, 'a').c_str());
  EXPECT_EQ(wide->Get_Length(), 280);
  wide->Update_Display();
  EXPECT_TRUE(Reports.Has("max >= 255"));
  EXPECT_EQ(Shown(*wide).size(), 255u);
}

// Fifteen glyphs need 150 units and the box has 100, so the front is left out and the tail stays.
// Fewer than ten glyphs are shown, which leaves room for the caret: after nine it would stand at
// -50 + 90 = 40, still inside the right edge at 50.
TEST_F(TextGadgetTest, ScrollingKeepsTheEndAndTheCaretVisible) {
  GadgetPtr line = Make(40, 0x640);
  line->Set_Focus(true);
  Type("abcdefghijklmno");
  Run();
  line->Update_Display();
  const std::string shown = Shown(*line);
  ASSERT_FALSE(shown.empty());
  EXPECT_LT(shown.size(), 10u) << "narrower than the box";
  EXPECT_EQ(std::string("abcdefghijklmno").substr(15 - shown.size()), shown);
  const Rect3DClass::VertexClass* v = line->Peek_Caret()->Get_Vertices();
  EXPECT_FLOAT_EQ(v[0].X, -50.0f + 10.0f * float(shown.size()));
  EXPECT_LT(v[0].X, 50.0f);
  int l, t, r, b;
  line->Peek_Text_Object()->Get_Clip_Rect(l, t, r, b);
  EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{-50, 10, 50, -10}));
}

// With a blink time of 200 ms the caret is still on at 150, off at 250 and on again 201 ms later.
// Its state changes only inside Update_Display, so each clock step is followed by one. Losing the
// focus takes the caret out of the scene at the next update.
TEST_F(TextGadgetTest, CaretBlinksOnTheProgramClock) {
  plat::window::Set_Caret_Blink_Time(200);
  GadgetPtr name = Make(20, 0x2C0 | TextGadgetClass::FLAG_BLINK);
  name->Set_Focus(true);
  name->Update_Display();
  EXPECT_TRUE(name->Is_Caret_Shown()) << "at once after a rebuild";
  plat::Advance_Manual_Clock(150);
  name->Update_Display();
  EXPECT_TRUE(name->Is_Caret_Shown());
  plat::Advance_Manual_Clock(100);
  name->Update_Display();
  EXPECT_FALSE(name->Is_Caret_Shown());
  plat::Advance_Manual_Clock(201);
  name->Update_Display();
  EXPECT_TRUE(name->Is_Caret_Shown());
  name->Set_Focus(false);
  name->Update_Display();
  EXPECT_EQ(name->Peek_Caret()->Peek_Scene(), nullptr);
}

TEST_F(TextGadgetTest, LeftMarginIsKeptInsideTheBox) {
  GadgetPtr margin = Make(20, 0x240 | TextGadgetClass::FLAG_KEEP_MARGIN | TextGadgetClass::FLAG_SCROLL, "MarginField");
  // The entry starts at -40 and the box at -50, which gives a margin of 10. The clip rectangle
  // keeps the same margin on the right, so it ends at 40 instead of 50.
  EXPECT_FLOAT_EQ(margin->Get_Left_Margin(), 10.0f);
  margin->Update_Display();
  int l, t, r, b;
  margin->Peek_Text_Object()->Get_Clip_Rect(l, t, r, b);
  EXPECT_EQ(l, -40);
  EXPECT_EQ(r, 40);
}

// ---- the caret and the rectangle ----

TEST_F(TextGadgetTest, CaretPlacement) {
  struct Case {
    const char* Entry;
    const char* Text;
    int Position;
    bool Underline, Centred;
    float X, Y, Width, Height;
  };
  // Glyphs are 10 by 16. X and Y are measured from the line's anchor.
  const Case cases[] = {
      {"NameField", "abc", 0, false, false, 0, 0, 11, 15},
      {"NameField", "abc", 3, false, false, 30, 0, 11, 15},  // at the end: as wide as "n" plus one
      {"NameField", "abc", 1, true, false, 10, -14, 11, 2},
      {"NameField", "abc", 9, false, false, 30, 0, 11, 15},  // past the end: held at the end
      {"Centred", "abcd", 0, false, true, -20, 8, 11, 15},   // half the string left, half a line up
  };
  for (const Case& c : cases) {
    FontSys* line = new FontSys(c.Entry, Model, c.Text);
    TextCursorClass* caret = Create_Text_Cursor(nullptr);
    caret->Set_Scene(Scene);
    caret->Place_In_Line(line, c.Position, c.Underline, c.Centred);
    // Vertices 0 and 1 are the top corners from left to right and 2 is the bottom left, so these
    // differences give the width and height.
    const Rect3DClass::VertexClass* v = caret->Get_Vertices();
    const Vector3 anchor = line->Get_Text_Rect();
    EXPECT_FLOAT_EQ(v[0].X - anchor.x, c.X) << c.Entry << " " << c.Position;
    EXPECT_FLOAT_EQ(v[0].Y - anchor.y, c.Y) << c.Entry << " " << c.Position;
    EXPECT_FLOAT_EQ(v[1].X - v[0].X, c.Width) << c.Entry << " " << c.Position;
    EXPECT_FLOAT_EQ(v[0].Y - v[2].Y, c.Height) << c.Entry << " " << c.Position;
    EXPECT_EQ(caret->Peek_Scene(), Scene);
    EXPECT_EQ(caret->Get_Sort_Level(), 1);
    caret->Release_Ref();
    line->Release_Ref();
  }
}

TEST_F(TextGadgetTest, CaretSortsJustBelowItsLine) {
  FontSys* line = new FontSys("NameField", Model, "a");
  TextCursorClass* caret = Create_Text_Cursor(nullptr);
  caret->Place_In_Line(line, 0, false, false);
  EXPECT_EQ(caret->Peek_Scene(), nullptr) << "without a scene the caret stays out";
  caret->Set_Scene(Scene);
  // The caret takes its level from the line while being placed, so it is placed again after each
  // change. It goes one below the line but not under 1: levels 1, 2 and 9 give 1, 1 and 8.
  for (int level : {1, 2, 9}) {
    line->Set_Sort_Level(level);
    caret->Place_In_Line(line, 0, false, false);
    EXPECT_EQ(caret->Get_Sort_Level(), std::max(level - 1, 1));
  }
  caret->Place_In_Line(nullptr, 0, false, false);
  EXPECT_TRUE(Reports.Has("!line"));
  EXPECT_TRUE(Reports.Contains("fontsys_cursor")) << "the report names the caret's source file";
  caret->Release_Ref();  // leaves the scene on its way
  line->Release_Ref();
}

TEST_F(TextGadgetTest, RectangleCornersAndColour) {
  // The arguments after the colour are left, top, width and height, with y growing upward: the
  // right edge is 10 + 30 = 40 and the bottom 20 - 5 = 15.
  Rect3DClass* rect = new Rect3DClass(Vector4(1, 0, 0, 1), 10, 20, 30, 5);
  const Rect3DClass::VertexClass* v = rect->Get_Vertices();
  const float expect[4][2] = {{10, 20}, {40, 20}, {10, 15}, {40, 15}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].X, expect[i][0]);
    EXPECT_FLOAT_EQ(v[i].Y, expect[i][1]);
    EXPECT_FLOAT_EQ(v[i].Color.x, 1.0f);
  }
  rect->Set_Color(Vector4(0, 0.7f, 0.1f, 0.5f));
  // Read through the pointer taken before the change, so Set_Color must rewrite the vertices in
  // place.
  EXPECT_FLOAT_EQ(v[3].Color.w, 0.5f);
  EXPECT_EQ(rect->Class_ID(), 0x1000A);
  EXPECT_EQ(rect->Get_Shader_Word(), 0x84B7u);
  EXPECT_TRUE(rect->Is_Always_Visible());
  rect->Add(Scene);
  EXPECT_EQ(rect->Peek_Scene(), Scene);
  rect->Remove();
  EXPECT_EQ(rect->Peek_Scene(), nullptr);
  // Cloning is reported but still returns an object, which has to be released like any other.
  RenderObjClass* copy = rect->Clone();
  EXPECT_TRUE(Reports.Has("0"));
  copy->Release_Ref();
  rect->Release_Ref();
}

TEST_F(TextGadgetTest, ClippingToAWidth) {
  // This line exists only to supply the font, which is borrowed from it; it is therefore released
  // after the last clipping call.
  FontSys* probe = new FontSys("NameField", Model, "x");
  Font32BitClass* font = probe->Peek_Font();
  ASSERT_NE(font, nullptr);
  struct Case {
    const char* Text;
    float Width;
    int Cursor;
    const char* Kept;
    int NewCursor;
  };
  // A width of 30 holds three glyphs. With the cursor at 6, "abc" goes from the front and the
  // cursor drops by 3. With it at 4, "ab" goes from the front and "f" from the end, so the cursor
  // becomes 2. A new cursor of -1 marks a case where only a value of at least 0 is required.
  const Case cases[] = {
      {"abc", 30, 1, "abc", 1},         // fits
      {"abcdef", 30, 0, "abc", 0},      // cut at the end
      {"abcdef", 30, 6, "def", 3},      // the front goes, the cursor follows
      {"abcdef", 30, 4, "cde", 2},      // both
      {"abcdef", 0, 2, "", -1},         // no width: taken as 1, nothing fits
  };
  for (const Case& c : cases) {
    std::string text = c.Text;
    int cursor = c.Cursor;
    // The buffer is passed writable and the kept text is read while it is still alive, so each
    // case works on a fresh copy of its string.
    char* kept = Clip_Text_To_Width(text.data(), c.Width, font, &cursor);
    EXPECT_STREQ(kept, c.Kept) << c.Text << " " << c.Width << " " << c.Cursor;
    if (c.NewCursor >= 0) {
      EXPECT_EQ(cursor, c.NewCursor) << c.Text;
    } else {
      EXPECT_GE(cursor, 0);
    }
  }
  EXPECT_TRUE(Reports.Has("pwidth <= 0.0f"));
  probe->Release_Ref();
}

}  // namespace
