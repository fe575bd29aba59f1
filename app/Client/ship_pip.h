#pragma once
// A picture-in-picture gadget: one model (a ship, or a figure) in a scene of its own, drawn into a
// rectangle of a screen with its own camera and two lights. The model hangs on the "NewShipScale" bone of
// a small holder model, so the holder can turn it. The user orbits the camera with a left drag, zooms with
// a right drag, pans with both buttons, or uses held buttons through the five rates.

#include "app/Client/gadget.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

class CameraClass;
class LightClass;
class RenderObjClass;
class SceneClass;
class UIViewClass;
class ViewClass;
struct Vector2;

class ShipPIPGadget : public GadgetClass {
 public:
  enum Kind : int { KIND_SHIP = 0, KIND_AVATAR = 1 };
  static constexpr uint32_t EVENT_MASK = 119;
  static constexpr float SORT_VALUE = 50000.0f;
  static constexpr float TRACKBALL_RADIUS = 0.8f;

  explicit ShipPIPGadget(int kind);
  ~ShipPIPGadget() override;

  bool Set_View(ViewClass* view);
  // Size and centre in the centred 640 x 480 layout (y up).
  void Set_Rect(const Vector2& size, const Vector2& centre, int order);
  void Clear();

  virtual void Setup_Lights(int set);
  virtual void Update();
  virtual void Set_Object(RenderObjClass* model);
  virtual void Remove_Object();
  virtual void Replace_Object(RenderObjClass* model);
  virtual void Reset_Pan();
  virtual void Reset_View();
  virtual void Update_Camera();

  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override;
  bool Hit_Test(float x, float y) override;

  void Pan(float dx, float dy);
  // Turns the camera about the scene origin by the trackball rotation between two points.
  void Orbit(float x0, float y0, float x1, float y1);
  // Moves the camera along its own Z axis so that Distance becomes d within the zoom limits.
  void Zoom_To(float d);

  // The held buttons' rates (-1, 0, +1).
  void Set_Rates(float yaw, float pitch, float pan_x, float pan_y, float zoom) {
    YawRate = yaw;
    PitchRate = pitch;
    PanXRate = pan_x;
    PanYRate = pan_y;
    ZoomRate = zoom;
  }
  void Set_Close_Up(bool on) { CloseUp = on; }
  bool Is_Close_Up() const { return CloseUp; }
  void Set_Spin(float yaw, float pitch) {
    YawSpin = yaw;
    PitchSpin = pitch;
  }

  int Get_Kind() const { return KindValue; }
  UIViewClass* Peek_View() const { return View; }
  CameraClass* Peek_Camera() const { return Camera; }
  SceneClass* Peek_Scene() const { return Scene; }
  RenderObjClass* Peek_Object() const { return Object; }
  RenderObjClass* Peek_Holder() const { return FloatParent; }
  LightClass* Peek_Light(int n) const { return n == 0 ? KeyLight : FillLight; }
  const Matrix3x4& Get_Camera_Transform() const { return CameraTransform; }
  const Vector3& Get_Centre() const { return Centre; }
  float Get_Left() const { return Left; }
  float Get_Top() const { return Top; }
  float Get_Width() const { return Width; }
  float Get_Height() const { return Height; }
  int Get_Mouse_X() const { return MouseX; }
  int Get_Mouse_Y() const { return MouseY; }
  float Get_Distance() const { return Distance; }
  float Get_Min_Distance() const { return MinDistance; }
  float Get_Max_Distance() const { return MaxDistance; }
  float Get_Pan_X() const { return PanX; }
  float Get_Pan_Y() const { return PanY; }
  float Get_Yaw_Spin() const { return YawSpin; }
  float Get_Pitch_Spin() const { return PitchSpin; }
  bool Is_Idle() const { return Idle; }

  // The seconds of a frame step (the engine's frame clock); tests may set their own source.
  static void Set_Frame_Seconds_Source(float (*source)());

 private:
  void Release_Scene();
  void Set_Cursor(int index);
  void Place_Camera_Viewport();
  void Mouse_Back_To_Centre(float& x, float& y);
  float Pan_Scale() const;
  static float Frame_Seconds();

  int KindValue;
  UIViewClass* View = nullptr;
  CameraClass* Camera = nullptr;
  SceneClass* Scene = nullptr;
  float Width = 0.0f, Height = 0.0f;
  int SceneOrder = 0;
  LightClass* KeyLight = nullptr;
  LightClass* FillLight = nullptr;
  Vector3 KeyDirection{0, 0, -1};
  Vector3 FillDirection{0, 0, -1};
  RenderObjClass* Object = nullptr;
  Vector3 Centre{0, 0, 0};
  float Left = 0.0f, Top = 0.0f;
  Matrix3x4 CameraTransform;
  int PressX = 0, PressY = 0;
  int MouseX = 0, MouseY = 0;
  float MaxDistance = 0.0f, MinDistance = 0.0f, Distance = 0.0f;
  float YawRate = 0.0f, PitchRate = 0.0f;
  float PanXRate = 0.0f, PanYRate = 0.0f, ZoomRate = 0.0f;
  float PanX = 0.0f, PanY = 0.0f;
  RenderObjClass* FloatParent = nullptr;
  bool CloseUp = false;
  float YawSpin = 0.0f, PitchSpin = 0.0f;
  bool Idle = true;
  float MinFactor = 0.5f, MaxFactor = 2.1f;
};
