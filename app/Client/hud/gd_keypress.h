#pragma once
// KeyPressGadget: captures the next key that the user presses, with its Shift, Ctrl and Alt flags, and shows
// the key's name in a text object; the control-keys screen uses it to rebind a command. While capturing it
// takes every event and clears every key event so that no other gadget or key binding sees it. The capture
// ends at the release of a key (key and modifiers stay captured) or when held modifiers are let go without
// another key (nothing captured).

#include "app/Client/interface/gadget.h"

class FontSys;

class KeyPressGadget : public GadgetClass {
 public:
  KeyPressGadget();
  ~KeyPressGadget() override;

  // Refused (reported) while capturing. Takes a reference.
  void Set_Text(FontSys* text);
  // On: starts a capture (the text must be set first); off: ends it and lets the text go.
  void Set_Enabled(bool enable) override;
  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override;
  bool Hit_Test(float /*x*/, float /*y*/) override { return Is_Enabled(); }

  // The captured key (code 0 and flags 0: nothing).
  const InputEvent& Get_Captured_Key() const { return Captured; }
  FontSys* Peek_Text() const { return Text; }

 private:
  void Update_Text();

  FontSys* Text = nullptr;
  InputEvent Captured;
  uint32_t PreviousModifiers = 0;
};
