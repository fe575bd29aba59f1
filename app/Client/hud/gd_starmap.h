#pragma once
// StarmapGadgetClass: the mouse over the star map's picture. A left click targets the object under the
// mouse, a right click locks the map on it (or, over empty space, centres the map on the clicked point);
// a left drag pans the map and a right drag zooms it (up zooms in). A drag that ends in a release clicks
// nothing. Cursors: 2 plain, 22 zoom in, 23 zoom out, 24 grab.

#include "app/Client/hud/gd_pip_scene.h"

class StarmapPIPClass;

class StarmapGadgetClass : public PIPSceneGadgetClass {
 public:
  enum : int { CURSOR_PLAIN = 2, CURSOR_ZOOM_IN = 22, CURSOR_ZOOM_OUT = 23, CURSOR_GRAB = 24 };

  explicit StarmapGadgetClass(StarmapPIPClass* starmap);
  ~StarmapGadgetClass() override;

  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override;
  void Drag_Zoom();

  StarmapPIPClass* Peek_Starmap() const { return StarmapPIP; }

 private:
  StarmapPIPClass* StarmapPIP;
};
