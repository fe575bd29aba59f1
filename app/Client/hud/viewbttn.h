#pragma once
// The gadgets that take mouse events landing on the 3D view itself rather than on a window.
//
// MouseCellClass: the screen cut into 32 by 32 cells; the steering sends Turn and Tilt only when the mouse
// crosses into another cell.
//
// ViewButtonGadgetClass: a rectangle over the starbase interior's whole layout, so that the interior view
// gets the clicks on its scene; a release that ends outside it still reaches it with only the release bits.
//
// CockpitMouseSteeringClass: what the cockpit's mouse gadget does with an event in space. Holding the
// right button steers the ship toward the mouse (Turn and Tilt to the server, the ship steered locally)
// and, with the option "Cpit_ThrottleRightMouse", thrusts while the mouse stays near the centre; the
// release sends Turn 0 and Tilt 0 once (and stops the thrust it started); a left click on an object
// targets it, or resets the chase camera when it is the player's own ship. Shift keeps the mouse free;
// the ship's speed and orientation locks keep their part still. The cursor shows the steering direction
// (arrows 8 to 14, 15 to 21 while thrusting) or the plain pointer 2.
//
// Main thread only, inside the interface framework's input pass.

#include <cstdint>

#include "app/Client/interface/gadget.h"

class ClientObjectClass;
class HudSessionLink;

class MouseCellClass {
 public:
  static constexpr float CELL_SIZE = 0.03125f;
  virtual ~MouseCellClass() = default;
  // True when (x, y) (screen fractions 0..1, reported outside) lies in another cell than the stored one.
  virtual bool Update(uint32_t time, float x, float y);
  virtual void Reset() { Column = Row = -1; }
  int Get_Column() const { return Column; }
  int Get_Row() const { return Row; }

 private:
  int Column = -1;
  int Row = -1;
  float Width = CELL_SIZE;
  float Height = CELL_SIZE;
};

class ViewButtonGadgetClass : public RectGadgetClass {
 public:
  static constexpr uint32_t ACCEPTED = 255;
  ViewButtonGadgetClass(int left, int top, int width, int height, uintptr_t owner);
  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override;
  bool Process_Input(InputEvent& event, float x, float y, uint32_t flags) override;
  uintptr_t Get_Owner() const { return Owner; }
  // The flags of the last event fired (for the interior's probes).
  uint32_t Get_Last_Flags() const { return LastFlags; }

 private:
  uintptr_t Owner;
  uint32_t LastFlags = 0;
};

// What the steering reads of the cockpit and the radar.
class MouseSteeringContext {
 public:
  virtual ~MouseSteeringContext() = default;
  virtual bool Is_Shift_Down() = 0;
  // The ship's locks (the cockpit's); false for both without a cockpit.
  virtual void Get_Ship_Locks(bool& lock_speed, bool& lock_orient) = 0;
  // The cockpit's throttle mode; -1 without a cockpit.
  virtual int Get_Throttle_Mode() = 0;
  // The radar system's object under the mouse, or null.
  virtual ClientObjectClass* Get_Mouse_Over() = 0;
  // True while the software mouse carries a drag picture.
  virtual bool Mouse_Has_Drag_Picture() = 0;
  virtual void Set_Cursor(int cursor) = 0;
};

class CockpitMouseSteeringClass {
 public:
  enum : int { CURSOR_POINTER = 2, CURSOR_ARROWS = 8, CURSOR_ARROWS_THRUST = 15 };
  enum : uint8_t { MOVE_FORWARD = 0, MOVE_STOP = 4 };
  // Neither is owned.
  CockpitMouseSteeringClass(HudSessionLink* link, MouseSteeringContext* context, bool throttle_right_mouse);

  // The cockpit mouse gadget's event: the gadget's accepted mask, then the framework's pass over the
  // gadget (capture on a press, released on a release), then the steering. The result is the gadget's.
  bool Fire_Event(GadgetClass* gadget, InputEvent& event, float x, float y, uint32_t flags);

  bool Is_Steering() const { return Steering; }
  bool Is_Throttle_Engaged() const { return ThrottleEngaged; }
  void Set_Throttle_Right_Mouse(bool on) { ThrottleRightMouse = on; }
  const MouseCellClass& Get_Cell() const { return Cell; }
  // The arrow cursor for the mouse at x.
  static int Arrow_Cursor(float x, bool thrust);

 private:
  HudSessionLink* Link;
  MouseSteeringContext* Context;
  bool ThrottleRightMouse;
  bool ThrottleEngaged = false;
  bool Steering = false;
  MouseCellClass Cell;
};
