#pragma once
// MouseTargetingClass: among the icons and models that the gutter radar or the star map offers during one
// frame, the one that the mouse points at. An icon under the mouse (class 3) beats a hit on the object's
// model (class 2), which beats mere nearness to the object's centre (class 1); within a class the smaller
// score wins and the first of equal scores stays. The current target is never chosen; only the class in
// which it was hit is kept.

#include <cfloat>

#include "engine/math/vector3.h"

class CameraClass;
class ClientObjectClass;
class RadarIconDataClass;
class SceneClass;

class MouseTargetingClass {
 public:
  enum : int { CLASS_NONE = 0, CLASS_NEAR = 1, CLASS_MODEL = 2, CLASS_ICON = 3 };

  explicit MouseTargetingClass(ClientObjectClass* target) : Target(target) {}

  // The mouse point and the icon size in viewport fractions (0..1, y down), and the scene and camera
  // through which a model is picked (neither held; they outlive the frame).
  void Set_Mouse(float mouse_x, float mouse_y, float icon_width, float icon_height, SceneClass* pick_scene,
                 CameraClass* pick_camera);
  // The object's icon data (its icon point is where the icon was last placed), the object's screen point
  // with its camera depth (negative in front), its projected radius and the radius within which nearness
  // counts.
  void Consider(RadarIconDataClass* data, const Vector3& point, float radius, float pick_radius);

  ClientObjectClass* Get_Best_Object() const { return Best; }
  ClientObjectClass* Peek_Target() const { return Target; }
  int Get_Best_Class() const { return BestClass; }
  float Get_Best_Score() const { return BestScore; }
  int Get_Target_Class() const { return TargetClass; }
  float Get_Mouse_X() const { return MouseX; }
  float Get_Mouse_Y() const { return MouseY; }
  float Get_Half_Icon_Width() const { return HalfIconWidth; }
  float Get_Half_Icon_Height() const { return HalfIconHeight; }
  SceneClass* Peek_Pick_Scene() const { return PickScene; }
  CameraClass* Peek_Pick_Camera() const { return PickCamera; }

 private:
  ClientObjectClass* Target;
  ClientObjectClass* Best = nullptr;
  SceneClass* PickScene = nullptr;
  CameraClass* PickCamera = nullptr;
  float MouseX = 0.0f, MouseY = 0.0f;
  float HalfIconWidth = 0.0f, HalfIconHeight = 0.0f;
  int BestClass = CLASS_NONE;
  float BestScore = FLT_MAX;
  int TargetClass = CLASS_NONE;
};
