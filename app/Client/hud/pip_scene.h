#pragma once
// A live 3D picture inside a frame of a window: a scene and camera of its own, the rectangle taken from the
// window's model (the bones "tl" and "br" of a frame, or the model's bounding box), the camera's viewport
// and view plane pointed at that rectangle, and the scene registered with the user-interface view, which
// draws it during its interface pass. The gadget over the same rectangle (gd_pip_scene.h) turns the mouse
// into the picture's own coordinates.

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
