/*
 * Runs a word-wrapped edit field by combining a string editor, which owns the text and the cursor
 * offset, with a splitter that turns them into lines and a caret position. Key events change the
 * editor, then Layout copies the visible window of split lines into a fixed set of font objects
 * and places the caret. Focus is the left mouse capture itself, so taking or losing that capture
 * is what starts and ends editing. The slider moves the visible window without moving the cursor.
 */
#include "app/Client/hud/gd_text_editor.h"

#include <algorithm>
#include <cmath>

#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/fontsys_cursor.h"
#include "app/Client/interface/gd_slider.h"
#include "app/Client/interface/split_string.h"
#include "app/Client/interface/string_edit.h"
#include "app/Client/interface/text_gadget.h"
#include "app/input/input.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/math/aabox.h"

TextEditorGadgetClass::TextEditorGadgetClass(InterfaceClass* owner, RenderObjClass* text_area, const char* font_name,
                                             GadgetSlider* slider, int max_length, const char* prompt)
    : RenderObjGadgetClass(nullptr, EVENT_MASK), FontName(font_name != nullptr ? font_name : ""), Slider(slider) {
  Set_Sort_Order(-1001);
  Set_First_Sort_Group(true);
  if (Slider != nullptr) Slider->Set_Sort_Order_After(-1, this);
  Caret = Create_Text_Cursor(owner);
  Edit = std::make_unique<StringEditClass>(max_length, prompt != nullptr ? prompt : "", EDIT_FLAGS, nullptr);
  Split = std::make_unique<SplitStringClass>();
  // This comes last because it ends in Layout, which needs the editor, the splitter and the caret.
  // The base was built with a null object, so this call is also what attaches the text area.
  Set_Render_Object(text_area);
}

TextEditorGadgetClass::~TextEditorGadgetClass() {
  // Focus goes first, since releasing it still touches the lines and the caret, and it clears the
  // capture pointer that would otherwise name a destroyed gadget.
  if (Has_Focus()) Release_Focus();
  Drop_Lines();
  if (Caret != nullptr) {
    Caret->Remove_From_Scene();
    Caret->Release_Ref();
  }
}

void TextEditorGadgetClass::Drop_Lines() {
  for (FontSys* line : Lines) {
    line->Remove();
    line->Release_Ref();
  }
  Lines.clear();
}

FontSys* TextEditorGadgetClass::Peek_Line_Text(int index) const {
  return index >= 0 && index < int(Lines.size()) ? Lines[size_t(index)] : nullptr;
}

// Rebuilds the line objects for the new area; the text in the editor is kept. A null object leaves
// the field with no lines.
void TextEditorGadgetClass::Set_Render_Object(RenderObjClass* object) {
  Drop_Lines();
  RenderObjGadgetClass::Set_Render_Object(object);
  if (object == nullptr) return;
  RenderObjClass* container = object->Get_Container() != nullptr ? object->Get_Container() : object;
  auto* first = new FontSys(FontName.c_str(), container, "");
  Lines.push_back(first);
  Split->Set_Font(first->Peek_Font());
  float text_w = 0.0f, text_h = 0.0f;
  first->Get_Size_640x480(text_w, text_h);
  // Rounds up to a whole unit with at least some gap: a height of 14.4 or 14.0 gives 15.
  const float line_height = std::floor(text_h + 1.0f);
  const AlignedBoxClass& box = object->Get_Bounding_Box();
  WrapWidth = int(2.0f * box.Extent.x);
  // Extents are half sizes, hence the doubling. An Extent.y of 60 with a line height of 15 gives 8
  // lines. The first line already exists, so there is one even when the area is too low for it.
  const int visible = line_height > 0.0f ? int(2.0f * box.Extent.y / line_height) : 1;
  float offset = 0.0f;
  for (int i = 1; i < visible; ++i) {
    offset -= line_height / 480.0f;
    auto* line = new FontSys(FontName.c_str(), container, "");
    line->Set_Base_Position(Vector3(0.0f, offset * 480.0f, 0.0f));
    Lines.push_back(line);
  }
  Layout(true);
}

std::string TextEditorGadgetClass::Get_Text() const { return Edit->Peek_Text(); }

int TextEditorGadgetClass::Line_Length(int line) const {
  return line >= 0 && line < int(LineSpans.size()) ? LineSpans[size_t(line)] : 0;
}

// Records how many characters of the text each split line uses up, so that adding spans gives text
// offsets. "ab cd" shown as "ab" and "cd" gives 3 and 2, because the blank counts with the first
// line.
void TextEditorGadgetClass::Measure_Lines() {
  // The split shows a line without the blanks and the break it ended with; they belong to it in the text.
  LineSpans.clear();
  const std::string text = Edit->Peek_Text();
  size_t pos = 0;
  for (int i = 0; i < LineCount; ++i) {
    const char* shown = Split->Get_Line(i);
    const size_t start = pos;
    pos = std::min(text.size(), pos + std::char_traits<char>::length(shown != nullptr ? shown : ""));
    if (i + 1 < LineCount) {
      while (pos < text.size() && text[pos] == ' ') ++pos;
      // One break at most is taken per line, so a following empty line keeps a span of its own. A
      // break may be a newline, a carriage return with a newline, or the two typed characters
      // backslash and n.
      if (pos < text.size() && text[pos] == '\n') ++pos;
      else if (pos + 1 < text.size() && text[pos] == '\r' && text[pos + 1] == '\n') pos += 2;
      else if (pos + 1 < text.size() && text[pos] == '\\' && text[pos + 1] == 'n') pos += 2;
    } else {
      // The last line takes whatever is left, which makes the spans add up to the text's length.
      pos = text.size();
    }
    LineSpans.push_back(int(pos - start));
  }
}

// With resplit the text is wrapped again, the caret position is read back and the window scrolls
// to keep the caret in view. Without it the existing split is redrawn with CaretLine, CaretColumn
// and FirstVisible as the caller left them.
void TextEditorGadgetClass::Layout(bool resplit) {
  const int shown = int(Lines.size());
  if (resplit) {
    Split->Split(Edit->Peek_Text(), float(WrapWidth), Edit->Get_Cursor());
    CaretLine = Split->Get_Cursor_Line();
    CaretColumn = Split->Get_Cursor_Column();
    LineCount = Split->Get_Line_Count();
    Measure_Lines();
    if (LineCount > shown) {
      if (CaretLine < FirstVisible) FirstVisible = CaretLine;
      else if (CaretLine >= FirstVisible + shown) FirstVisible = CaretLine - (shown - 1);
      if (Slider != nullptr) Slider->Set_Range(float(LineCount), float(shown), true);
    } else {
      FirstVisible = 0;
      if (Slider != nullptr) Slider->Set_Range(0.0f, 0.0f, true);
    }
  }
  bool caret_shown = false;
  for (int i = 0; i < shown; ++i) {
    const char* text = Split->Get_Line(FirstVisible + i);
    Lines[size_t(i)]->Change_Text(text != nullptr ? text : "", 0);
    if (FirstVisible + i == CaretLine && Caret != nullptr) {
      Caret->Place_In_Line(Lines[size_t(i)], CaretColumn, Edit->Is_Insert_Mode(), false);
      caret_shown = true;
    }
  }
  // The caret's line may be outside the window after scrolling by the slider, so the caret must
  // leave the scene.
  if (!caret_shown && Caret != nullptr) Caret->Remove_From_Scene();
}

bool TextEditorGadgetClass::Line_Up(bool relayout) {
  bool moved = false;
  if (CaretLine != 0) {
    const int above = Line_Length(CaretLine - 1);
    // The cursor is one offset into the whole text, so going back by the previous line's span
    // keeps the column. If that line is shorter, the move ends on its last character: with a span
    // of 6 and column 9 it goes back 10, to offset 5 of that line.
    Edit->Move_Cursor(CaretColumn <= above ? -above : -(CaretColumn + 1));
    moved = true;
  }
  if (relayout) Layout(true);
  return moved;
}

bool TextEditorGadgetClass::Line_Down(bool relayout) {
  bool moved = false;
  if (CaretLine + 1 < LineCount) {
    const int length = Line_Length(CaretLine), next = Line_Length(CaretLine + 1);
    // Goes to the start of the next line plus the column, cut to that line's span. With length 10,
    // column 8 and next 3 the move is 5, from offset 8 to 13.
    Edit->Move_Cursor(length + std::min(CaretColumn, next) - CaretColumn);
    moved = true;
  }
  if (relayout) Layout(true);
  return moved;
}

bool TextEditorGadgetClass::Set_Sticky_Focus() {
  if (!Set_Sticky()) return false;
  for (FontSys* line : Lines) line->Use_Alt_Font(1);
  return true;
}

void TextEditorGadgetClass::Release_Focus() {
  // The focus may end on a key, whose event names no mouse button to let go of.
  if (Left_Sticky() == this) Left_Sticky() = nullptr;
  for (FontSys* line : Lines) line->Use_Alt_Font(0);
  if (Caret != nullptr) Caret->Remove_From_Scene();
  if (RepeatTaken) {
    // The field's use of auto-repeat ends: the setting goes back to what it was before the field took
    // the focus (still on when another user wants it).
    Input_Set_Key_Repeat(false);
    RepeatTaken = false;
  }
}

// Key repeat and the prompt are touched after the capture succeeds, so a failed attempt changes
// neither.
void TextEditorGadgetClass::Take_Focus() {
  if ((Last_Fired_Flags() & GADGET_LEFT_GROUP) == 0) {
    // The capture goes by the last event's buttons; a focus taken without a click counts as a left press.
    // The owner's handler hears no click that did not happen.
    GadgetEventHandlerClass* handler = Get_Event_Handler();
    Set_Event_Handler(nullptr);
    InputEvent none;
    GadgetClass::Fire_Event(none, 0.0f, 0.0f, GADGET_LEFT_PRESS);
    Set_Event_Handler(handler);
  }
  if (!Set_Sticky_Focus()) return;
  SavedKeyRepeat = Input_Set_Key_Repeat(true);
  RepeatTaken = true;
  // The text is emptied on the first focus alone; later ones keep what was typed.
  if (PromptShown) {
    Edit->Clear();
    Layout(true);
    PromptShown = false;
  }
}

bool TextEditorGadgetClass::Fire_Event(InputEvent& event, float x, float y, uint32_t flags) {
  if (!Has_Focus()) {
    if ((flags & GADGET_LEFT_PRESS) == 0) return false;
    GadgetClass::Fire_Event(event, x, y, flags);
    if (Left_Sticky() == nullptr) Take_Focus();
    return true;
  }
  // Hit_Test took the focus back after the slider was used. The first event that follows is
  // swallowed here, so it neither edits the text nor drops the focus again.
  if (SliderInUse) {
    SliderInUse = false;
    return true;
  }
  if (flags & GADGET_KEY) {
    if (event.Flags & INPUT_FLAG_RELEASE) return true;
    const int shown = int(Lines.size());
    switch (event.Code) {
      case 27:
        Release_Focus();
        break;
      case 33:
        for (int i = 0; i < shown; ++i) Line_Up(i == shown - 1);
        break;
      case 34:
        for (int i = 0; i < shown; ++i) Line_Down(i == shown - 1);
        break;
      case 38:
        Line_Up(true);
        break;
      case 40:
        Line_Down(true);
        break;
      case 35: {
        const int length = Line_Length(CaretLine);
        if (CaretColumn == length) {
          const int before = Edit->Get_Cursor();
          Edit->Set_Cursor(unsigned(Edit->Get_Length()));
          if (Edit->Get_Cursor() != before) Layout(true);
        } else {
          // The span includes trailing blanks and the break, so this offset is also where the next
          // line starts. The column is therefore set by hand and drawn without a new split, which
          // keeps the caret on this line.
          Edit->Move_Cursor(length - CaretColumn);
          CaretColumn = length;
          Layout(false);
        }
        break;
      }
      case 36:
        if (CaretColumn != 0) {
          const bool moved = Edit->Move_Cursor(-CaretColumn);
          CaretColumn = 0;
          if (moved) Layout(false);
        } else {
          const bool moved = Edit->Set_Cursor(0);
          CaretLine = 0;
          if (moved) Layout(false);
        }
        break;
      default: {
        const std::string before = Edit->Peek_Text();
        const int cursor = Edit->Get_Cursor();
        Edit->Process_Key(event);
        // Both are compared because deleting the character after the cursor changes the text but
        // not the offset.
        if (before != Edit->Peek_Text() || cursor != Edit->Get_Cursor()) Layout(true);
        break;
      }
    }
    // The base hears of the key after the edit, so what it notifies can read the new text.
    GadgetClass::Fire_Event(event, x, y, flags);
    return true;
  }
  if (flags & (GADGET_LEFT_PRESS | GADGET_LEFT_RELEASE)) {
    GadgetClass::Fire_Event(event, x, y, flags);
    // The base test is named explicitly because this class's own Hit_Test accepts the whole screen
    // while focused.
    if (!RenderObjGadgetClass::Hit_Test(x, y) && Has_Focus()) Release_Focus();
  }
  return true;
}

// While the slider is in use the field stands aside and remembers it in SliderInUse. Once the
// capture is free again, the next test takes the focus back without a click on the field.
bool TextEditorGadgetClass::Hit_Test(float x, float y) {
  if (Has_Focus()) return true;
  if (Slider != nullptr) {
    if (Left_Sticky() == Slider || Last_Fired() == Slider) {
      SliderInUse = true;
      return false;
    }
    if (SliderInUse) {
      if (Left_Sticky() != nullptr) return true;
      Take_Focus();
      return true;
    }
  }
  return RenderObjGadgetClass::Hit_Test(x, y);
}

void TextEditorGadgetClass::Add_To_Scene() {
  RenderObjGadgetClass::Add_To_Scene();
  if (Caret != nullptr) Caret->Set_Scene(Get_Layer().Peek_Scene());
}

void TextEditorGadgetClass::Remove_From_Scene() {
  RenderObjGadgetClass::Remove_From_Scene();
  if (Caret != nullptr) Caret->Set_Scene(nullptr);
}

void TextEditorGadgetClass::Scroll_To_Slider() {
  FAIL_IF(!Slider);
  if (Slider == nullptr) return;
  // The value is cut to a whole line, 3.7 to 3. A new split is avoided because it would scroll the
  // window back to the caret.
  FirstVisible = int(Slider->Get_Value());
  Layout(false);
}

void TextEditorGadgetClass::Update_Slider() {
  if (Slider != nullptr) Slider->Layout(false);
}
