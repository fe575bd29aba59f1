#pragma once
// TextEditorGadgetClass: a multi-line, word-wrapping text field with a caret, scrolling and an optional
// slider (the description of a problem in the petition window). It shows a prompt until the first click,
// which empties it. While it has the focus it holds the mouse, turns keyboard auto-repeat on (restoring the
// previous setting when it lets go) and shows its lines in their alternate font. The caret moves by keys
// only: characters, Backspace, Delete, Left, Right, Insert, Up, Down, Page Up, Page Down, Home and End.

#include <memory>
#include <string>
#include <vector>

#include "app/Client/interface/render_obj_gadget.h"

class FontSys;
class GadgetSlider;
class InterfaceClass;
class SplitStringClass;
class StringEditClass;
class TextCursorClass;

class TextEditorGadgetClass : public RenderObjGadgetClass {
 public:
  static constexpr uint32_t EVENT_MASK = 0x105;
  static constexpr int EDIT_FLAGS = 0x2C0;

  TextEditorGadgetClass(InterfaceClass* owner, RenderObjClass* text_area, const char* font_name, GadgetSlider* slider,
                        int max_length, const char* prompt);
  ~TextEditorGadgetClass() override;

  void Set_Render_Object(RenderObjClass* object) override;
  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override;
  bool Hit_Test(float x, float y) override;
  void Add_To_Scene() override;
  void Remove_From_Scene() override;

  std::string Get_Text() const;
  void Scroll_To_Slider();
  void Update_Slider();
  // Takes the focus as a click on the field does.
  void Take_Focus();
  bool Is_Prompt_Shown() const { return PromptShown; }
  bool Has_Focus() const { return Left_Sticky() == this; }

  void Layout(bool resplit);
  bool Line_Up(bool relayout);
  bool Line_Down(bool relayout);

  int Get_First_Visible_Line() const { return FirstVisible; }
  int Get_Line_Count() const { return LineCount; }
  int Get_Caret_Line() const { return CaretLine; }
  int Get_Caret_Column() const { return CaretColumn; }
  int Get_Wrap_Width() const { return WrapWidth; }
  int Get_Visible_Lines() const { return int(Lines.size()); }
  FontSys* Peek_Line_Text(int index) const;
  const StringEditClass& Get_Edit() const { return *Edit; }
  TextCursorClass* Peek_Caret() const { return Caret; }

 private:
  bool Set_Sticky_Focus();
  void Release_Focus();
  // The characters of the text that the split line covers: its shown characters and the blanks and
  // line break it ended with, so that moving the cursor by it lands on the next line.
  int Line_Length(int line) const;
  void Measure_Lines();
  void Drop_Lines();

  bool PromptShown = true;
  std::unique_ptr<StringEditClass> Edit;
  std::string FontName;
  std::vector<FontSys*> Lines;
  TextCursorClass* Caret = nullptr;
  int FirstVisible = 0;
  int LineCount = 0;
  int CaretLine = 0;
  int CaretColumn = 0;
  int WrapWidth = 0;
  std::unique_ptr<SplitStringClass> Split;
  std::vector<int> LineSpans;
  GadgetSlider* Slider = nullptr;
  bool SavedKeyRepeat = false;
  bool SliderInUse = false;
  bool RepeatTaken = false;
};
