#pragma once
// The galaxy map picture's mouse gadget: presses, drags and releases become clicks (left flies in, right
// flies out), pans (left drag), zooms (right drag up or down) and rotations (either drag with Control
// held), with the matching cursor. The first movement after a press only starts the drag; each later one
// applies the change since the previous one.

#include <cstdint>

#include "app/Client/hud/gd_pip_scene.h"

class GalaxyMapPIPClass;

class GalaxyMapGadgetClass : public PIPSceneGadgetClass {
 public:
  enum : uint32_t {
    LEFT_PRESS = 0x01,
    LEFT_HELD = 0x02,
    LEFT_RELEASE = 0x04,
    LEFT_UP = 0x08,
    RIGHT_PRESS = 0x10,
    RIGHT_HELD = 0x20,
    RIGHT_RELEASE = 0x40,
  };
  enum : int { CURSOR_ARROW = 2, CURSOR_ZOOM_IN = 22, CURSOR_ZOOM_OUT = 23, CURSOR_HAND = 24 };
  static constexpr int KEY_CONTROL = 17;

  explicit GalaxyMapGadgetClass(GalaxyMapPIPClass* map);
  ~GalaxyMapGadgetClass() override;

  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override;
  void Drag_Zoom();

  // Whether the Control key is down (the input library's; tests put their own).
  static bool (*Control_Down)();
  // The last cursor asked for (-1 none yet).
  int Get_Last_Cursor() const { return LastCursor; }

 private:
  void Cursor(int cursor);
  GalaxyMapPIPClass* GalaxyMap;
  int LastCursor = -1;
};
