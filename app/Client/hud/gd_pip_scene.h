#pragma once
// The gadget over a live 3D picture's rectangle (PIPSceneClass): it turns the mouse into the picture's own
// coordinates, follows a drag and sets the software mouse's cursor. The star map and galaxy map gadgets
// derive from it.

#include "app/Client/hud/pip_scene.h"
#include "app/Client/interface/gadget.h"

class RenderObjClass;

class PIPSceneGadgetClass : public GadgetClass {
 public:
  static constexpr uint32_t EVENT_MASK = 4215;

  explicit PIPSceneGadgetClass(PIPSceneClass* picture);
  ~PIPSceneGadgetClass() override;

  // Screen fractions in; inside the picture's rectangle. The mouse point follows while inside or dragging.
  bool Hit_Test(float x, float y) override;
  void Set_Cursor(int cursor);

  PIPSceneClass* Peek_Picture() const { return Picture; }
  float Get_Mouse_X() const { return MouseX; }
  float Get_Mouse_Y() const { return MouseY; }
  bool Is_Mouse_Inside() const { return MouseInside; }
  bool Is_Dragging() const { return Dragging; }
  void Set_Dragging(bool on) { Dragging = on; }
  float Get_Drag_Origin_X() const { return DragOriginX; }
  float Get_Drag_Origin_Y() const { return DragOriginY; }
  void Set_Drag_Origin(float x, float y) {
    DragOriginX = x;
    DragOriginY = y;
  }
  // A render object the gadget keeps for a derived gadget (one reference held).
  void Set_Held_Object(RenderObjClass* object);
  RenderObjClass* Peek_Held_Object() const { return HeldObject; }

 private:
  PIPSceneClass* Picture;
  RenderObjClass* HeldObject = nullptr;
  float MouseX = 0.0f, MouseY = 0.0f;
  float DragOriginX = 0.0f, DragOriginY = 0.0f;
  bool Dragging = false;
  bool MouseInside = false;
};
