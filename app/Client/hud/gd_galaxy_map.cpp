// The galaxy map picture's mouse gadget.

#include "app/Client/hud/gd_galaxy_map.h"

#include "app/Client/hud/galaxy_map_pip.h"
#include "app/input/input.h"
#include "base/report/debug_report.h"

namespace {
bool Input_Control_Down() { return Input_Is_Key_Down(GalaxyMapGadgetClass::KEY_CONTROL); }
}  // namespace

bool (*GalaxyMapGadgetClass::Control_Down)() = &Input_Control_Down;

GalaxyMapGadgetClass::GalaxyMapGadgetClass(GalaxyMapPIPClass* map) : PIPSceneGadgetClass(map), GalaxyMap(map) {
  G_ASSERT(GalaxyMap);
}

GalaxyMapGadgetClass::~GalaxyMapGadgetClass() { GalaxyMap = nullptr; }

void GalaxyMapGadgetClass::Cursor(int cursor) {
  LastCursor = cursor;
  Set_Cursor(cursor);
}

bool GalaxyMapGadgetClass::Fire_Event(InputEvent& event, float x, float y, uint32_t flags) {
  if (GalaxyMap == nullptr) return Fail_If_Reported("!GalaxyMap", TESS_SOURCE_NAME, __LINE__), false;
  if (!Is_Enabled()) return false;
  if (flags & (LEFT_PRESS | RIGHT_PRESS)) {
    GadgetClass::Fire_Event(event, x, y, flags);
    // Making the gadget sticky ties the following held and release events to it: the branches
    // below act only for the button whose sticky is this gadget.
    Set_Sticky();
    if (!GalaxyMap->Is_Over_Object()) Cursor((flags & LEFT_PRESS) ? CURSOR_HAND : CURSOR_ZOOM_IN);
    Set_Drag_Origin(Get_Mouse_X(), Get_Mouse_Y());
    return true;
  }
  if (((flags & LEFT_RELEASE) && Left_Sticky() == this) || ((flags & RIGHT_RELEASE) && Right_Sticky() == this)) {
    const bool right = (flags & RIGHT_RELEASE) != 0 && Right_Sticky() == this;
    GadgetClass::Fire_Event(event, x, y, flags);
    Release_Sticky();
    // Dragging is set only by a held event that saw movement, so a press and release on the same
    // spot still counts as a click, while the end of a drag does not click.
    if (Is_Dragging()) Set_Dragging(false);
    else GalaxyMap->Click(right);
    Cursor(CURSOR_ARROW);
    return true;
  }
  if (((flags & LEFT_HELD) && Left_Sticky() == this) || ((flags & RIGHT_HELD) && Right_Sticky() == this)) {
    GadgetClass::Fire_Event(event, x, y, flags);
    const bool left = (flags & LEFT_HELD) != 0 && Left_Sticky() == this;
    // Control is read again on each held event, so one left drag can change between panning and
    // rotating; both use the same drag origin and flag.
    if (Control_Down != nullptr && Control_Down()) {
      // The difference is origin minus mouse: moving right gives a negative dx, and moving up a
      // positive dy, as the picture's y grows downwards.
      const float dx = Get_Drag_Origin_X() - Get_Mouse_X(), dy = Get_Drag_Origin_Y() - Get_Mouse_Y();
      if (dx == 0.0f && dy == 0.0f) return true;
      if (Is_Dragging()) {
        Set_Drag_Origin(Get_Mouse_X(), Get_Mouse_Y());
        GalaxyMap->Rotate(dx, dy);
      } else {
        // The origin stays at the press point here, so the next held event also covers this first
        // distance. Pressed at x 0.50 and first seen at 0.48, the drag starts; at 0.45 the map
        // gets 0.05, and the origin becomes 0.45.
        Set_Dragging(true);
        Cursor(CURSOR_HAND);
      }
    } else if (!left) {
      Drag_Zoom();
    } else {
      const float dx = Get_Drag_Origin_X() - Get_Mouse_X(), dy = Get_Drag_Origin_Y() - Get_Mouse_Y();
      if (dx == 0.0f && dy == 0.0f) return true;
      if (Is_Dragging()) {
        Set_Drag_Origin(Get_Mouse_X(), Get_Mouse_Y());
        GalaxyMap->Pan(dx, dy);
      } else {
        Set_Dragging(true);
        Cursor(CURSOR_HAND);
      }
    }
    return true;
  }
  // Uses up the event whichever gadget holds the left sticky, not just this one.
  if ((flags & LEFT_UP) && Left_Sticky() != nullptr) {
    GadgetClass::Fire_Event(event, x, y, flags);
    return true;
  }
  return false;
}

void GalaxyMapGadgetClass::Drag_Zoom() {
  if (GalaxyMap == nullptr) return Fail_If_Reported("!GalaxyMap", TESS_SOURCE_NAME, __LINE__), void();
  // Only the vertical distance zooms: from a press at y 0.50 up to 0.40, dy is 0.10 and the
  // zoom-in cursor shows.
  const float dy = Get_Drag_Origin_Y() - Get_Mouse_Y();
  if (Get_Drag_Origin_X() == Get_Mouse_X() && dy == 0.0f) return;
  if (Is_Dragging()) {
    Set_Drag_Origin(Get_Mouse_X(), Get_Mouse_Y());
    GalaxyMap->Zoom(dy);
    Cursor(dy > 0.0f ? CURSOR_ZOOM_IN : CURSOR_ZOOM_OUT);
  } else {
    Set_Dragging(true);
  }
}
