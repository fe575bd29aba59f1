#pragma once
// A gadget that holds an on or off state (a toggle button) also derives from this; the server's
// gadget message sets the state of such a gadget and skips the others.

class GadgetClass;

class ToggleButtonGadgetInterface {
 public:
  virtual ~ToggleButtonGadgetInterface() = default;
  virtual void Set_Toggle_State(bool on) = 0;
};

// The gadget as a toggle button, or null when it is none.
ToggleButtonGadgetInterface* As_Toggle_Button(GadgetClass* gadget);
