#pragma once
// ToggleButtonClass: a check box on a sub-object of a window's model. A left or right click flips it and
// shows "if_check_on.tga" or "if_check_off.tga" on the box.

#include "app/Client/interface/render_obj_gadget.h"

class ToggleButtonClass : public SubObjectButtonClass {
 public:
  static constexpr uint32_t EVENT_MASK = 0x11;
  static constexpr const char* ON_TEXTURE = "if_check_on.tga";
  static constexpr const char* OFF_TEXTURE = "if_check_off.tga";

  ToggleButtonClass(RenderObjClass* object, uint32_t button_flags);

  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override;
  void Set_Checked(bool on);
  bool Is_Checked() const { return State; }

 private:
  void Update_Texture();

  bool State = false;
};

// Rounds a layout position (640 by 480 units) down to a whole pixel of the display mode.
void Snap_To_Pixel(float& x, float& y);
