#pragma once
// A live 3D picture inside a frame of a window: a scene and camera of its own, the rectangle taken from the
// window's model (the bones "tl" and "br" of a frame, or the model's bounding box), the camera's viewport
// and view plane pointed at that rectangle, and the scene registered with the user-interface view, which
// draws it during its interface pass. The gadget over the same rectangle turns the mouse into the picture's
// own coordinates.

#include "app/Client/interface/gadget.h"

class CameraClass;
class HudClientInterface;
class RenderObjClass;
class SceneClass;
class UIViewClass;

class PIPSceneClass {
 public:
  explicit PIPSceneClass(HudClientInterface* client);
  virtual ~PIPSceneClass();
  PIPSceneClass(const PIPSceneClass&) = delete;
  PIPSceneClass& operator=(const PIPSceneClass&) = delete;

  HudClientInterface* Peek_Client() const { return Client; }
  SceneClass* Peek_Scene() const { return Scene; }
  CameraClass* Peek_Camera() const { return Camera; }
  UIViewClass* Peek_View() const { return View; }

  // The rectangle from the object's bones "tl" and "br" or its bounding box; false (reported) for no object
  // or a rectangle without width or height, the camera then unchanged.
  bool Set_Viewport(RenderObjClass* object, bool use_bones);
  // Registers the picture with the view (leaving a previous one); false, reported, for no view.
  bool Add_To_View(UIViewClass* view, int budget, int level);
  // False when it was registered nowhere.
  bool Remove_From_View();

  float Get_Left() const { return Left; }
  float Get_Bottom() const { return Bottom; }
  float Get_Right() const { return Right; }
  float Get_Top() const { return Top; }
  float Get_Width() const { return Width; }
  float Get_Height() const { return Height; }
  float Get_Centre_X() const { return CentreX; }
  float Get_Centre_Y() const { return CentreY; }

 private:
  HudClientInterface* Client;
  SceneClass* Scene = nullptr;
  CameraClass* Camera = nullptr;
  UIViewClass* View = nullptr;
  float Left = 0.0f, Bottom = 0.0f, Right = 0.0f, Top = 0.0f;
  float Width = 0.0f, Height = 0.0f;
  float CentreX = 0.0f, CentreY = 0.0f;
};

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
