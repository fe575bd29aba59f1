/*
 * Records one key combination for its owner and shows it as it is being entered. The owner calls
 * Set_Text, then Set_Enabled(true), and Fire_Event collects keys until it switches the gadget off
 * itself. The captured key stays readable after that, but the text is released, so each new
 * capture needs Set_Text again.
 */
#include "app/Client/hud/gd_keypress.h"

#include "Qflib/wwstring.h"
#include "app/Client/interface/font_sys.h"
#include "app/input/input.h"
#include "app/input/key_names.h"
#include "base/report/debug_report.h"

KeyPressGadget::KeyPressGadget() : GadgetClass(0xFFFF) {
  Set_Sort_Order(-1000);
  GadgetClass::Set_Enabled(false);
}

KeyPressGadget::~KeyPressGadget() {
  if (Text != nullptr) Text->Release_Ref();
}

void KeyPressGadget::Set_Text(FontSys* text) {
  if (Is_Enabled()) {
    G_Assert_Failed("Is_Enabled()", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // The new reference is taken before the old one is dropped, so passing the same text again
  // cannot destroy it.
  if (text != nullptr) text->Add_Ref();
  if (Text != nullptr) Text->Release_Ref();
  Text = text;
}

void KeyPressGadget::Set_Enabled(bool enable) {
  if (enable) {
    if (Text == nullptr) {
      G_Assert_Failed("!Text: KeyPressGadget::Set_Text() must be called first!", TESS_SOURCE_NAME, __LINE__);
      return;
    }
    Captured = InputEvent{};
    PreviousModifiers = 0;
    Update_Text();
  } else if (Text != nullptr) {
    // The last update must come before the release, as it writes the final key name into the text.
    Update_Text();
    Text->Use_Alt_Font(0);
    Text->Release_Ref();
    Text = nullptr;
  }
  GadgetClass::Set_Enabled(enable);
}

void KeyPressGadget::Update_Text() {
  FAIL_IF(!Text);
  if (Text == nullptr) return;
  Text->Use_Alt_Font(1);
  // Flags alone are enough to show a name, so held modifiers appear before a key joins them.
  if (Captured.Code != 0 || Captured.Flags != 0) {
    StringClass name;
    Get_Key_Text(KeyBinding{Captured.Code, Captured.Flags}, name);
    Text->Change_Text(name.Peek_Buffer(), 0);
  } else {
    Text->Change_Text("????", 0);
  }
}

bool KeyPressGadget::Fire_Event(InputEvent& event, float /*x*/, float /*y*/, uint32_t flags) {
  // The modifier keys come as key events of their own; they count only as the flags of the key they go
  // with, read from the keyboard below, so that Shift pressed and let go alone captures nothing.
  const bool modifier_key = event.Code == 16 || event.Code == 17 || event.Code == 18;
  if ((flags & GADGET_KEY) && modifier_key) {
    event.Code = 0;
    event.Flags = 0;
  } else if (flags & GADGET_KEY) {
    Captured = event;
    event.Code = 0;
    event.Flags = 0;
    if (Captured.Flags & INPUT_FLAG_RELEASE) {
      // The release flag is removed so that the result holds only the key and its modifiers.
      Captured.Flags &= uint16_t(~INPUT_FLAG_RELEASE);
      Set_Enabled(false);
    } else {
      Update_Text();
    }
    return true;
  }
  // Once a key is captured its flags stay as they came with it; the keyboard is polled only until
  // then.
  if (Captured.Code == 0) {
    uint16_t modifiers = 0;
    if (Input_Is_Key_Down(16)) modifiers |= INPUT_FLAG_SHIFT;
    if (Input_Is_Key_Down(17)) modifiers |= INPUT_FLAG_CONTROL;
    if (Input_Is_Key_Down(18)) modifiers |= INPUT_FLAG_ALT;
    Captured.Flags = modifiers;
  }
  // With Control held, PreviousModifiers is nonzero; once it is let go, flags and code are both 0
  // and the capture ends empty. The return is needed because Set_Enabled(false) has let the text
  // go.
  if (PreviousModifiers != 0 && Captured.Flags == 0 && Captured.Code == 0) {
    Set_Enabled(false);
    return false;
  }
  Update_Text();
  PreviousModifiers = Captured.Flags;
  return false;
}
