/*
 * Finds a gadget's toggle side by a run-time cast, so a null gadget also gives null.
 */
#include "app/Client/interface/toggle_gadget.h"

#include "app/Client/interface/gadget.h"

ToggleButtonGadgetInterface* As_Toggle_Button(GadgetClass* gadget) {
  return dynamic_cast<ToggleButtonGadgetInterface*>(gadget);
}
