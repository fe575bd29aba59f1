/*
 * Turns mouse events on the star map picture into targeting, locking, panning and zooming. A press
 * captures the mouse and records a drag origin; later button-down events measure movement from
 * that origin, and the first one that finds a movement switches to dragging. The release drops the
 * capture and acts as a click when no drag had begun.
 */
#include "app/Client/hud/gd_starmap.h"

#include "app/Client/hud/starmap_pip.h"
#include "base/report/debug_report.h"

StarmapGadgetClass::StarmapGadgetClass(StarmapPIPClass* starmap) : PIPSceneGadgetClass(starmap), StarmapPIP(starmap) {
  if (starmap == nullptr) G_Assert_Failed("StarmapPIP", TESS_SOURCE_NAME, __LINE__);
}

StarmapGadgetClass::~StarmapGadgetClass() { StarmapPIP = nullptr; }

bool StarmapGadgetClass::Fire_Event(InputEvent& event, float x, float y, uint32_t flags) {
  if (StarmapPIP == nullptr) {
    Fail_If_Reported("!StarmapPIP", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (!Is_Enabled()) return false;
  if (flags & (GADGET_LEFT_PRESS | GADGET_RIGHT_PRESS)) {
    GadgetClass::Fire_Event(event, x, y, flags);
    Set_Sticky();
    if (!StarmapPIP->Has_Mouse_Object()) Set_Cursor((flags & GADGET_LEFT_PRESS) ? CURSOR_GRAB : CURSOR_ZOOM_IN);
    Set_Drag_Origin(Get_Mouse_X(), Get_Mouse_Y());
    return true;
  }
  // A release counts when this gadget holds that button's capture, so a press that began elsewhere
  // cannot end as a click on the map.
  const bool left_release = (flags & GADGET_LEFT_RELEASE) && Left_Sticky() == this;
  const bool right_release = (flags & GADGET_RIGHT_RELEASE) && Right_Sticky() == this;
  if (left_release || right_release) {
    GadgetClass::Fire_Event(event, x, y, flags);
    Release_Sticky();
    if (Is_Dragging()) {
      Set_Dragging(false);
    } else if (left_release) {
      StarmapPIP->Target_Mouse_Object();
    } else if (!StarmapPIP->Lock_On_Mouse_Object()) {
      float wx = 0.0f, wy = 0.0f;
      StarmapPIP->Screen_To_World(Get_Mouse_X(), Get_Mouse_Y(), wx, wy);
      StarmapPIP->Lock_On_Player(false);
      StarmapPIP->Set_Centre(wx, wy);
    }
    Set_Cursor(CURSOR_PLAIN);
    return true;
  }
  if ((flags & GADGET_LEFT_DOWN) && Left_Sticky() == this) {
    GadgetClass::Fire_Event(event, x, y, flags);
    const float dx = Get_Drag_Origin_X() - Get_Mouse_X(), dy = Get_Drag_Origin_Y() - Get_Mouse_Y();
    if (dx == 0.0f && dy == 0.0f) return true;
    if (Is_Dragging()) {
      Set_Drag_Origin(Get_Mouse_X(), Get_Mouse_Y());
      float wx = 0.0f, wy = 0.0f;
      // The movement is added to the screen point (0.5, 0.5) and the world point found there
      // becomes the new centre. If the mouse goes from x 0.50 to 0.60, dx is -0.10 and x 0.40 is
      // converted.
      StarmapPIP->Screen_To_World(0.5f + dx, 0.5f + dy, wx, wy);
      StarmapPIP->Lock_On_Player(false);
      StarmapPIP->Set_Centre(wx, wy);
    } else {
      // The origin stays at the press point here, so the next movement event pans by the whole
      // distance since the press.
      Set_Dragging(true);
      Set_Cursor(CURSOR_GRAB);
    }
    return true;
  }
  if ((flags & GADGET_RIGHT_DOWN) && Right_Sticky() == this) {
    GadgetClass::Fire_Event(event, x, y, flags);
    Drag_Zoom();
    return true;
  }
  if ((flags & GADGET_LEFT_UP) && Left_Sticky() != nullptr) {
    GadgetClass::Fire_Event(event, x, y, flags);
    return true;
  }
  return false;
}

void StarmapGadgetClass::Drag_Zoom() {
  if (StarmapPIP == nullptr) {
    Fail_If_Reported("!StarmapPIP", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  const float dx = Get_Drag_Origin_X() - Get_Mouse_X(), dy = Get_Drag_Origin_Y() - Get_Mouse_Y();
  if (dx == 0.0f && dy == 0.0f) return;
  if (Is_Dragging()) {
    Set_Drag_Origin(Get_Mouse_X(), Get_Mouse_Y());
    // Moving from y 0.50 up to 0.45 gives dy 0.05, a positive step. The origin was just moved, so
    // the next step starts from here.
    StarmapPIP->Zoom(dy);
    Set_Cursor(dy > 0.0f ? CURSOR_ZOOM_IN : CURSOR_ZOOM_OUT);
  } else {
    Set_Dragging(true);
  }
}
