/*
 * Runs on-screen text fields, from key press to drawn string. While an EditGadgetClass has the
 * focus it passes keys to Edit and marks itself Dirty; TextGadgetClass adds a FontSys text and a
 * caret, and its Update_Display rebuilds the shown string from Edit when Dirty is set, clips or
 * scrolls it and then places the caret. One static pointer holds the focused field, so giving the
 * focus to one takes it from another. Typing changes nothing on screen until Update_Display is
 * called.
 */
#include "app/Client/interface/text_gadget.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/Audio/sound_library.h"
#include "app/Client/interface/font32bit.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/fontsys_cursor.h"
#include "base/report/debug_report.h"
#include "app/dbgmgr/program_clock.h"
#include "app/input/input.h"
#include "engine/core/camera.h"
#include "engine/device/frame_motion.h"
#include "platform/window/window.h"

namespace {

// The field that has the focus, or null. The pointer owns nothing, so a field has to clear it
// before it goes away.
EditGadgetClass*& Active_UI() {
  static EditGadgetClass* active = nullptr;
  return active;
}

void Play_With_Library(const char* name) { SoundLibraryClass::Play_Sound(name, 2); }

// Never null, as Set_Sound_Hook puts the library player in place of a null hook; Play therefore
// calls it without a test.
EditGadgetClass::SoundHook& Sound_Hook() {
  static EditGadgetClass::SoundHook hook = &Play_With_Library;
  return hook;
}

void Play(const char* name) { Sound_Hook()(name); }

constexpr int DISPLAY_FLAGS = 0x2C0;

}  // namespace

// ---- edit gadget ----

void EditGadgetClass::Set_Sound_Hook(SoundHook hook) { Sound_Hook() = hook != nullptr ? hook : &Play_With_Library; }

EditGadgetClass* EditGadgetClass::Get_Active() { return Active_UI(); }

EditGadgetClass::EditGadgetClass(int max_len, int flags, const char* char_set)
    : GadgetClass(GADGET_KEY), Edit(max_len, nullptr, flags, char_set), Display(max_len, nullptr, DISPLAY_FLAGS, nullptr) {}

// Covers a field destroyed while it still has the focus: the static pointer would dangle and key
// repeat stay on.
EditGadgetClass::~EditGadgetClass() {
  if (Active_UI() == this) {
    Active_UI() = nullptr;
    Input_Set_Key_Repeat(false);
  }
}

// Without the focus, keys are refused with false and left to others. With it every key event is
// taken, releases and unused keys included.
bool EditGadgetClass::Fire_Event(InputEvent& event, float x, float y, uint32_t flags) {
  if ((flags & GADGET_KEY) == 0 || !Focused) return false;
  if ((event.Flags & INPUT_FLAG_RELEASE) == 0) {
    switch (event.Code) {
      case 9:  // Tab
        Play(LEAVE_SOUND);
        // The focus is given up before Next takes it. With no next field TabbedOut tells the owner
        // that the user left by Tab.
        Set_Focus(false);
        if (Next != nullptr)
          Next->Set_Focus(true);
        else
          TabbedOut = true;
        break;
      // Enter sets no flag of its own; Escape is told apart by Escaped. Neither changes the typed
      // text here.
      case 13:  // Enter
        Play(LEAVE_SOUND);
        Set_Focus(false);
        break;
      case 27:  // Escape
        Play(LEAVE_SOUND);
        Set_Focus(false);
        Escaped = true;
        break;
      default:
        Play(KEY_SOUND);
        if (Edit.Process_Key(event)) {
          Changed = true;
          Dirty = true;
        }
        break;
    }
  }
  GadgetClass::Fire_Event(event, x, y, flags);
  return true;
}

void EditGadgetClass::Set_Focus(bool focus) {
  if (focus == Focused) return;
  if (focus) {
    if (Active_UI() == this) {
      Fail_If_Reported("_ActiveUI == this", TESS_SOURCE_NAME, __LINE__);
    } else if (Active_UI() != nullptr) {
      // The old field has to let go first: its Set_Focus(false) clears the active pointer and
      // turns key repeat off, which would undo the lines below if it came after them.
      Active_UI()->Set_Focus(false);
    }
    Active_UI() = this;
    Focused = true;
    // A field's initial text goes on its first focus, unless the user has typed in it.
    if (!Changed) Edit.Clear();
    Input_Set_Key_Repeat(true);
    Dirty = true;
  } else {
    // Cleared only if it is still this field, so that another field's focus is not lost.
    if (Active_UI() == this) Active_UI() = nullptr;
    Focused = false;
    Input_Set_Key_Repeat(false);
    Dirty = true;
  }
}

// ---- caret ----

TextCursorClass* Create_Text_Cursor(InterfaceClass* ui) {
  auto* caret = new TextCursorClass(Vector4(0.0f, 0.7f, 0.1f, 0.5f), 0.0f, 0.0f, 1.0f, 1.0f, ui);
  caret->Set_Sort_Level(1);
  caret->Set_Depth_Sort(false);
  return caret;
}

// ---- text gadget ----

TextGadgetClass::TextGadgetClass(InterfaceClass* ui, int max_len, const char* entry_name, RenderObjClass* robj,
                                 int flags, const char* char_set)
    : EditGadgetClass(max_len, flags, char_set), Flags(flags) {
  const char* string_name = entry_name;
  G_ASSERT(string_name && *string_name);
  OwnerModel = robj;
  // The gadget holds its own reference to the model and gives it back in the destructor.
  if (OwnerModel != nullptr) OwnerModel->Add_Ref();
  Caret = Create_Text_Cursor(ui);
  // Climbs to the outermost container, so that the entry's part is looked for on the whole model,
  // unless FLAG_OWN_OBJECT keeps the search to robj.
  RenderObjClass* base = robj;
  if ((flags & FLAG_OWN_OBJECT) == 0)
    while (base != nullptr && base->Get_Container() != nullptr) base = base->Get_Container();
  Text = new FontSys(entry_name != nullptr ? entry_name : "", base, nullptr);

  RenderObjClass* part = nullptr;
  if (base != nullptr && !Text->Get_Entry().Attach.empty())
    part = base->Get_Sub_Object_By_Name(Text->Get_Entry().Attach.c_str());
  if (part != nullptr) {
    // The box is copied once, here; a part that moves or grows later does not change where the
    // field clips and scrolls.
    const AlignedBoxClass& box = part->Get_Bounding_Box();
    for (int i = 0; i < 3; ++i) {
      AttachCentre[i] = box.Center[i];
      AttachExtent[i] = box.Extent[i];
    }
    part->Release_Ref();
  } else if (!Text->Get_Entry().Attach.empty()) {
    // Without its part the field has no box to scroll and clip in: an empty one at the centre. (A field
    // whose entry names no part, such as the chat line that a display places itself, has none to miss.)
    DEBUG_WARN("textgadg", "text entry \"%s\": the part \"%s\" it is attached to is not on the model",
               entry_name != nullptr ? entry_name : "", Text->Get_Entry().Attach.c_str());
  }
  // The gap between the part's left edge and the text, later kept free on both sides. With a
  // centre of 0, an extent of 100 and the text at -92 it is 8.
  if ((flags & FLAG_KEEP_MARGIN) != 0) LeftMargin = Text->Get_Text_Rect().x - (AttachCentre[0] - AttachExtent[0]);
}

TextGadgetClass::~TextGadgetClass() {
  // Done while Caret is still held, as giving up the focus uses it.
  if (Focused) {
    Caret->Remove_From_Scene();
    Set_Focus(false);
  }
  Text->Remove();
  Text->Release_Ref();
  Caret->Release_Ref();
  if (OwnerModel != nullptr) OwnerModel->Release_Ref();
}

void TextGadgetClass::Set_Layer(const LayerClass& layer) { Caret->Set_Scene(layer.Peek_Scene()); }

void TextGadgetClass::Get_Bounding_Box(float centre[3], float extent[3]) const {
  for (int i = 0; i < 3; ++i) centre[i] = extent[i] = 0.0f;
  if (Text == nullptr) return;
  const AlignedBoxClass& box = Text->Get_Bounding_Box();
  for (int i = 0; i < 3; ++i) {
    centre[i] = box.Center[i];
    extent[i] = box.Extent[i];
  }
}

void TextGadgetClass::Get_View_Box(float centre[2], float extent[2]) const {
  float c[3] = {0, 0, 0}, e[3] = {0, 0, 0};
  Get_Bounding_Box(c, e);
  centre[0] = c[0], centre[1] = c[1];
  extent[0] = e[0], extent[1] = e[1];
}

void TextGadgetClass::Set_Focus(bool focus) {
  // The caret leaves the scene before the base class clears Focused, which this test reads.
  if (!focus && Focused) Caret->Remove_From_Scene();
  EditGadgetClass::Set_Focus(focus);
}

// Replaces the text, or with keep adds to it. Changed is not set, so until the user has typed, the
// next focus clears what was put in here.
void TextGadgetClass::Set_Text(const char* text, bool keep) {
  Dirty = true;
  if (!keep) Edit.Clear();
  if (text != nullptr && *text != '\0') Edit.Insert_Text(text);
}

char* TextGadgetClass::Get_Text() const {
  return Edit.Get_Text_Copy(Edit.Get_Length() + 1, nullptr);
}

bool TextGadgetClass::Is_Caret_Shown() const { return Caret->Peek_Scene() != nullptr && !Caret->Is_Hidden(); }

// Writes prompt and text into buffer, cut to size with its terminator, and gives the cursor's
// place counted from the start of the prompt.
void TextGadgetClass::Build_Display_String(char* buffer, int size, int* cursor_pos, bool* insert_mode,
                                           const char* prompt, bool password) {
  char* print = buffer;
  if (REPORT_IF(!print)) return;
  int* cursorpos = cursor_pos;
  if (REPORT_IF(!cursorpos)) return;
  if (size < 1) return;
  const int s_size = size;
  buffer[0] = '\0';
  size_t prompt_len = 0;
  if (prompt != nullptr) {
    // A prompt that does not fit together with its terminator is left out whole, and prompt_len
    // stays 0.
    if ((unsigned)s_size > strlen(prompt)) {
      std::strcpy(buffer, prompt);
      prompt_len = std::strlen(prompt);
    } else {
      G_ASSERT((unsigned)s_size > strlen(prompt));
    }
  }
  // strncat writes its terminator beyond the count, hence the 1: a size of 21 and a prompt of 5
  // leave room for 15 characters.
  const size_t room = static_cast<size_t>(size) - 1 - prompt_len;
  if (password) {
    Display.Clear();
    // One star for each character keeps the cursor index valid for the hidden text.
    const std::string stars(static_cast<size_t>(Edit.Get_Length()), '*');
    Display.Insert_Text(stars.c_str());
    std::strncat(buffer, Display.Peek_Text(), room);
  } else {
    std::strncat(buffer, Edit.Peek_Text(), room);
  }
  *cursorpos = static_cast<int>(prompt_len) + Edit.Get_Cursor();
  if (insert_mode != nullptr) *insert_mode = Edit.Is_Insert_Mode();
}

// Shortens text in place and returns a pointer into it, so the result lives only as long as the
// buffer; the cursor is rebased to the new start. With room for four equal letters, "abcdefgh" and
// cursor 5 first lose "gh", then "ab", giving "cdef" and cursor 3, still on the f.
char* Clip_Text_To_Width(char* text, float width, Font32BitClass* font, int* cursor_pos) {
  if (text == nullptr || font == nullptr || cursor_pos == nullptr) return text;
  float pwidth = width;
  if (pwidth <= 0.0f) {
    FAIL_IF(pwidth <= 0.0f);
    pwidth = 1.0f;
  }
  auto too_wide = [&](const char* s) { return font->Get_String_Width_Scaled(s, 640.0f) > pwidth; };
  if (!too_wide(text)) return text;
  int length = static_cast<int>(std::strlen(text));
  // Characters after the one at the cursor go first, from the end.
  while (length - 1 > *cursor_pos && too_wide(text)) text[--length] = '\0';
  char* start = text;
  while (*start != '\0' && too_wide(start)) {
    ++start;
    --*cursor_pos;
  }
  int cp = *cursor_pos;
  if (cp < 0) {
    G_ASSERT(cp >= 0);
    *cursor_pos = 0;
  }
  return start;
}

void TextGadgetClass::Update_Display() {
  if (Dirty) {
    Dirty = false;
    Font32BitClass* font = Text->Peek_Font();
    if (font == nullptr) {
      G_ASSERT(font);
      return;
    }
    int max = Edit.Get_Max_Len();
    if (max >= 255) {
      FAIL_IF(max >= 255);
      max = MAX_DISPLAY;
    }
    std::vector<char> buffer(static_cast<size_t>(max) + 1, '\0');
    int cursor = 0;
    bool insert_mode = true;
    Build_Display_String(buffer.data(), max + 1, &cursor, &insert_mode, nullptr, Password);
    // The built string can be shorter than the edited one, and the caret must not be placed past
    // its end.
    cursor = std::min(cursor, static_cast<int>(std::strlen(buffer.data())));
    char* shown = buffer.data();
    if (OwnerModel != nullptr) {
      const AlignedBoxClass& box = OwnerModel->Get_Bounding_Box();
      shown = Clip_Text_To_Width(shown, 2.0f * box.Extent.x * WidthFactor, font, &cursor);
    }
    if ((Flags & FLAG_SCROLL) != 0) {
      int display_w = 0, display_h = 0;
      Get_Font_Display_Size(display_w, display_h);
      if (display_w < 1) display_w = 640;
      // The room between the margins in display pixels: an extent of 100 and a margin of 8 on a
      // 1280 wide display give 184 * 2 = 368.
      const float limit = (2.0f * AttachExtent[0] - 2.0f * LeftMargin) * float(display_w) / 640.0f;
      if (Focused && font->Get_String_Width_Scaled(shown, float(display_w)) >= limit) {
        const size_t n = std::strlen(shown);
        // If not even the last character fits, dropping letters from the front would leave
        // nothing, so the string is then kept whole.
        const bool last_fits = n == 0 || font->Get_String_Width_Scaled(shown + n - 1, float(display_w)) < limit;
        if (last_fits) {
          while (*shown != '\0' && font->Get_String_Width_Scaled(shown, float(display_w)) >= limit) {
            ++shown;
            // The caret stays on its character.
            if (cursor > 0) --cursor;
          }
        }
      }
      const float text_y = Text->Get_Text_Rect().y;
      // Left, top, right and bottom with y up. The height is centred on the text's own line, not
      // on the part.
      Text->Set_Clip_Rect(static_cast<int>(AttachCentre[0] - AttachExtent[0] + LeftMargin),
                          static_cast<int>(text_y + AttachExtent[1]),
                          static_cast<int>(AttachCentre[0] + AttachExtent[0] - LeftMargin),
                          static_cast<int>(text_y - AttachExtent[1]));
    }
    // The text goes in before the caret is placed, since the caret takes its position from it.
    Text->Change_Text(shown, 0);
    LastBlink = 0;
    Caret->Place_In_Line(Text, cursor, insert_mode, (Flags & FLAG_CENTRED_CARET) != 0);
  }
  if (!Focused) {
    Text->Use_Alt_Color(0);
    Caret->Remove_From_Scene();
  } else if ((Flags & FLAG_BLINK) != 0) {
    FrameMotionClass::Note();  // the caret blinks
    // The unsigned difference below stays right when the millisecond count wraps around to 0.
    const uint32_t now = Get_Program_Time_Ms();
    // Right after a rebuild (last tick 0) the caret shows at once, then blinks.
    if (LastBlink == 0 || now - LastBlink > GetCaretBlinkTime()) {
      const bool shown = !Caret->Is_Hidden();
      Caret->Set_Hidden(shown && LastBlink != 0);
      // 0 is reserved to mean just rebuilt, so a clock reading of 0 is stored as 1.
      LastBlink = now != 0 ? now : 1;
    }
  } else {
    // A field without a blinking caret shows its focus by the alternate colour, which the first
    // branch takes back.
    Text->Use_Alt_Color(1);
  }
}
