#pragma once
// The typed field of the interface: name fields, the ship name, log-in fields and chat lines.
//
// EditGadgetClass is a key-only gadget with a string edit buffer. While it has the keyboard focus it takes
// every key event: Tab, Enter and Escape leave the field (Tab gives the focus to the next field, or sets
// tabbed-out), any other key goes to the edit buffer. At most one field has the focus at a time; the
// first focus clears a field's initial text unless the user has typed in it.
//
// TextGadgetClass shows the field: a text object made from a screen-text entry, a caret over the typing
// position (blinking, or the text's alternate colour while focused), clipping and horizontal scrolling
// inside the box of the model part the text is attached to, and an optional password display (one "*" a
// character). Screens call Update_Display every frame.
//
// Sounds go through the sound library (replaceable for tests). The caret blinks at the window's caret blink
// time on the program clock.

#include <cstdint>
#include <memory>

#include "app/Client/interface/gadget.h"
#include "app/Client/interface/string_edit.h"

class Font32BitClass;
class FontSys;
class InterfaceClass;
class TextCursorClass;

class EditGadgetClass : public GadgetClass {
 public:
  static constexpr const char* LEAVE_SOUND = "Roll_Select02b.wav";
  static constexpr const char* KEY_SOUND = "fontclick.wav";

  // Plays a sound by name (default: the sound library, mode 2). Null restores the default.
  using SoundHook = void (*)(const char* name);
  static void Set_Sound_Hook(SoundHook hook);
  // The field that has the focus, or null.
  static EditGadgetClass* Get_Active();

  EditGadgetClass(int max_len, int flags, const char* char_set);
  ~EditGadgetClass() override;

  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override;
  bool Hit_Test(float /*x*/, float /*y*/) override { return false; }
  virtual void Set_Focus(bool focus);

  bool Has_Focus() const { return Focused; }
  bool Is_Tabbed_Out() const { return TabbedOut; }
  bool Is_Escaped() const { return Escaped; }
  bool Is_Changed() const { return Changed; }
  void Clear_Tabbed_Out() { TabbedOut = false; }
  void Clear_Escaped() { Escaped = false; }
  void Set_Next_Gadget(EditGadgetClass* next) { Next = next; }
  EditGadgetClass* Get_Next_Gadget() const { return Next; }
  StringEditClass& Get_Edit() { return Edit; }

 protected:
  StringEditClass Edit;
  StringEditClass Display;  // the stars of a password
  bool Dirty = true;
  bool TabbedOut = false;
  bool Escaped = false;
  bool Changed = false;
  bool Focused = false;
  EditGadgetClass* Next = nullptr;
};

class TextGadgetClass : public EditGadgetClass {
 public:
  enum : int {
    FLAG_CENTRED_CARET = 0x80,
    FLAG_KEEP_MARGIN = 0x100,
    FLAG_SCROLL = 0x400,
    FLAG_OWN_OBJECT = 0x800,  // build the text on the given object, not its top-most container
    FLAG_BLINK = 0x1000,
  };
  static constexpr int MAX_DISPLAY = 255;

  TextGadgetClass(InterfaceClass* ui, int max_len, const char* entry_name, RenderObjClass* robj, int flags,
                  const char* char_set);
  ~TextGadgetClass() override;

  void Set_Layer(const LayerClass& layer) override;
  // The text object's box, in interface units.
  void Get_Bounding_Box(float centre[3], float extent[3]) const override;
  void Get_View_Box(float centre[2], float extent[2]) const override;
  void Set_Focus(bool focus) override;

  void Set_Text(const char* text, bool keep = false);
  // A new copy of the text (delete[] by the caller).
  char* Get_Text() const;
  int Get_Length() const { return Edit.Get_Length(); }
  void Update_Display();
  // The prompt and the text (or one "*" a character) into the buffer; cursor position and insert mode out.
  void Build_Display_String(char* buffer, int size, int* cursor_pos, bool* insert_mode, const char* prompt,
                            bool password);

  void Set_Password(bool on) {
    Password = on;
    Dirty = true;
  }
  void Set_Width_Factor(float factor) {
    WidthFactor = factor;
    Dirty = true;
  }
  FontSys* Peek_Text_Object() const { return Text; }
  TextCursorClass* Peek_Caret() const { return Caret; }
  bool Is_Caret_Shown() const;
  float Get_Left_Margin() const { return LeftMargin; }

 private:
  FontSys* Text = nullptr;
  RenderObjClass* OwnerModel = nullptr;
  TextCursorClass* Caret = nullptr;
  uint32_t LastBlink = 0;
  float WidthFactor = 1.0f;
  bool Password = false;
  float AttachCentre[3] = {0, 0, 0};
  float AttachExtent[3] = {0, 0, 0};
  float LeftMargin = 0.0f;
  int Flags;
};

// Cuts the text to the width (layout units of the 640 width) keeping the character at the cursor visible:
// characters after it go from the end first, then characters from the front (the cursor moving down with
// them). Returns the first kept character; the text is cut in place.
char* Clip_Text_To_Width(char* text, float width, Font32BitClass* font, int* cursor_pos);
// A new caret with one reference: colour (0, 0.7, 0.1), alpha 0.5, sort level 1, no depth sort, no scene.
TextCursorClass* Create_Text_Cursor(InterfaceClass* ui);
