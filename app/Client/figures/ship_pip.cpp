/*
 * Shows one model in a small scene of its own, drawn as a picture inside a UI view, and lets the
 * mouse turn, shift and zoom it. Set_View makes the scene, the camera and the holder model and
 * forgets the old rectangle, so Set_Rect belongs after it; Set_Object then hangs the model on the
 * holder's bone and hands scene and camera to the view. Mouse drags in Fire_Event and the rates
 * and leftover spin in Update change the same state: CameraTransform, Distance and the pan
 * offsets. That state reaches the camera and the two lights only through Update_Camera.
 */
#include "app/Client/figures/ship_pip.h"

#include <algorithm>
#include <cmath>

#include "app/Client/figures/charview.h"
#include "app/Client/figures/charview_figure.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/software_mouse.h"
#include "base/report/debug_report.h"
#include "app/input/input.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/light.h"
#include "engine/core/qf3d.h"
#include "engine/core/scene.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector2.h"

namespace {

constexpr const char* HOLDER_MODEL = "BONE_HOV01A";
constexpr const char* HOLDER_BONE = "NewShipScale";
constexpr float HALF_FOV_TAN = 0.41421356f;  // tan 22.5 degrees

// The engine counts frame time in milliseconds and the gadget's rates are per second, so a 20 ms
// frame gives 0.02.
float Engine_Frame_Seconds() { return float(QF3D::Get_Frame_Time()) / 1000.0f; }
float (*FrameSecondsSource)() = &Engine_Frame_Seconds;

Matrix3x4 Translation(const Vector3& t) {
  Matrix3x4 m;
  m.Set_Translation(t);
  return m;
}

// Gives up one reference and nulls the pointer, so a second call on the same pointer does nothing.
template <class T>
void Drop(T*& object) {
  if (object == nullptr) return;
  object->Release_Ref();
  object = nullptr;
}

}  // namespace

// The source is one variable for the whole file, so a change reaches every gadget at once; null
// brings the engine's frame time back.
void ShipPIPGadget::Set_Frame_Seconds_Source(float (*source)()) {
  FrameSecondsSource = source != nullptr ? source : &Engine_Frame_Seconds;
}

float ShipPIPGadget::Frame_Seconds() { return FrameSecondsSource(); }

ShipPIPGadget::ShipPIPGadget(int kind) : GadgetClass(EVENT_MASK), KindValue(kind) {
  G_ASSERT(kind == KIND_SHIP || kind == KIND_AVATAR);
  if (kind == KIND_AVATAR) {
    // The factors are multiples of the model's bounding radius: a figure of radius 2 can be viewed
    // from distance 1.5 to 6.
    MinFactor = 0.75f;
    MaxFactor = 3.0f;
  }
}

// Clear comes first because it takes the lights out of the scene while both still exist; it keeps
// the lights themselves, so their references are dropped here.
ShipPIPGadget::~ShipPIPGadget() {
  Clear();
  Drop(KeyLight);
  Drop(FillLight);
}

// Callers run Remove_Object first, since that needs the scene to take it off the view's list.
void ShipPIPGadget::Release_Scene() {
  if (FloatParent != nullptr) FloatParent->Remove();
  Drop(FloatParent);
  if (Scene != nullptr) Scene->Remove_All_Render_Objects();
  Drop(Scene);
  Drop(Camera);
}

bool ShipPIPGadget::Set_View(ViewClass* view) {
  // The old model and scene go while View still names the old view. A null view or one that is not
  // a UIViewClass therefore leaves the gadget empty and returns false.
  Remove_Object();
  Release_Scene();
  Width = Height = 0.0f;
  View = dynamic_cast<UIViewClass*>(view);
  UIViewClass* PIPView = View;
  if (REPORT_IF(!PIPView)) return false;
  Scene = new SceneClass;
  Scene->Set_Fog_Enable(false);
  Scene->Set_Ambient_Light(Vector3(0, 0, 0));
  Camera = new CameraClass;
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  FloatParent = assets != nullptr ? assets->Create_Render_Obj(HOLDER_MODEL) : nullptr;
  G_ASSERT(FloatParent);
  return true;
}

// Turns a rectangle given by its centre, measured from the middle of a 640 x 480 screen with y
// upwards, into a left and top edge measured from the top-left corner. A size of 200 x 100 centred
// on (0, 0) gives Left 220 and Top 190. The order is only stored here and reaches the view at the
// next Set_Object.
void ShipPIPGadget::Set_Rect(const Vector2& size, const Vector2& centre, int order) {
  Width = size.x;
  Height = size.y;
  SceneOrder = order;
  Left = centre.x - Width / 2.0f + 320.0f;
  Top = 240.0f - (centre.y + Height / 2.0f);
  Place_Camera_Viewport();
}

// The camera draws into the rectangle the part of a full-screen view (a 45-degree field across the
// screen's width, the screen's 4:3 proportions) that the rectangle covers. Every view thus keeps the
// screen's scale and centre: a view over the whole screen frames its model as any full-screen camera
// would, and views over parts of the screen (the poster's figure on the left and ship on the right,
// each placed by its camera offset) make one picture between them.
void ShipPIPGadget::Place_Camera_Viewport() {
  if (Camera == nullptr || !(Width > 0.0f) || !(Height > 0.0f)) return;
  Camera->Set_Viewport(Vector2(Left / 640.0f, Top / 480.0f),
                       Vector2((Left + Width) / 640.0f, (Top + Height) / 480.0f));
  const float half_width = HALF_FOV_TAN, half_height = HALF_FOV_TAN * 0.75f;
  // Cuts the rectangle's share out of the full-screen view plane. The right half of the screen
  // (Left 320, Width 320) runs from x = 0 to 0.414, the whole screen from -0.414 to 0.414. Screen
  // y grows downwards and the plane's y upwards, so the bottom edge gives the minimum.
  const Vector2 min(-half_width + 2.0f * half_width * Left / 640.0f, half_height - 2.0f * half_height * (Top + Height) / 480.0f);
  const Vector2 max(-half_width + 2.0f * half_width * (Left + Width) / 640.0f, half_height - 2.0f * half_height * Top / 480.0f);
  Camera->Set_View_Plane(min, max);
}

// The lights are kept for the next model, but Set_Object refuses a model until Set_View has made a
// new scene and camera.
void ShipPIPGadget::Clear() {
  Remove_Object();
  Release_Scene();
  Width = Height = 0.0f;
}

// Replaces both lights. The set number matters only for avatars, where anything outside 0 to 2
// counts as 0; ships have one fixed pair.
void ShipPIPGadget::Setup_Lights(int set) {
  if (KeyLight != nullptr) KeyLight->Remove();
  if (FillLight != nullptr) FillLight->Remove();
  Drop(KeyLight);
  Drop(FillLight);
  if (set < 0 || set > 2) set = 0;
  if (KindValue == KIND_AVATAR) {
    KeyLight = New_Directional_Light(1.0f, set == 0 ? Vector3(0.15f, 0.1f, 0.09f) : Vector3(0.15f, 0.1f, 0.1f),
                             set == 0 ? Vector3(0.9f, 0.9f, 0.75f) : Vector3(0.9f, 0.8f, 0.85f));
    static const Vector3 fills[3] = {Vector3(0.5f, 0, 0), Vector3(0.5f, 0.4f, 0.1f), Vector3(0.1f, 0.45f, 0.45f)};
    FillLight = New_Directional_Light(1.0f, Vector3(0, 0, 0), fills[set]);
    // Light directions are kept relative to the camera; Update_Camera turns them into the scene,
    // so the lighting stays the same to the viewer while the camera orbits.
    KeyDirection = Vector3(0.5f, -1.0f, -2.0f);
    FillDirection = Vector3(-0.75f, 1.0f, 1.0f);
  } else {
    KeyLight = New_Directional_Light(3.0f, Vector3(0, 0, 0), Vector3(1, 1, 1));
    FillLight = New_Directional_Light(1.3f, Vector3(0, 0, 0), Vector3(0.06f, 0.42f, 0.83f));
    KeyDirection = Vector3(1.0f, -1.0f, -1.0f);
    FillDirection = Vector3(-1.0f, 1.0f, 1.0f);
  }
  // With no model shown the new lights stay out of the scene, and Set_Object adds them later.
  if (Object != nullptr && Scene != nullptr) {
    Scene->Add_Render_Object(KeyLight);
    Scene->Add_Render_Object(FillLight);
  }
  Update_Camera();
}

// Shows a model in place of any earlier one and starts the view afresh, holding its own reference
// until Remove_Object. Null only removes the present model. Without a view or holder the call
// warns and shows nothing.
void ShipPIPGadget::Set_Object(RenderObjClass* model) {
  Remove_Object();
  if (model == nullptr) return;
  if (Scene == nullptr || Camera == nullptr || View == nullptr) {
    DEBUG_WARN("pip", "no view to show the model in");
    return;
  }
  if (FloatParent == nullptr) {
    DEBUG_WARN("pip", "no holder model \"%s\": the model cannot be shown", HOLDER_MODEL);
    return;
  }
  model->Add_Ref();
  Object = model;
  SphereClass sphere;
  Object->Get_Local_Bounding_Sphere(sphere);
  Centre = sphere.Center;
  const float r = sphere.Radius;
  Object->Set_Transform(Matrix3x4());
  MaxDistance = r * MaxFactor;
  MinDistance = r * MinFactor;
  Distance = MaxDistance;
  CameraTransform = Translation(Vector3(0, 0, Distance));
  // The planes grow with the model: an avatar of radius 2 has MaxDistance 6, a near plane at 0.1
  // and a far plane at 1024.
  Camera->Set_Clip_Planes(std::max(0.01f, r * 0.05f), std::max(1000.0f, MaxDistance * 4.0f + 1000.0f));

  if (KeyLight == nullptr || FillLight == nullptr) Setup_Lights(0);
  Scene->Add_Render_Object(KeyLight);
  Scene->Add_Render_Object(FillLight);
  // Remove_Object leaves the holder in the scene, so it is added only for the first model after
  // Set_View.
  if (FloatParent->Peek_Scene() == nullptr) Scene->Add_Render_Object(FloatParent);

  const int bone = FloatParent->Get_Bone_Index(HOLDER_BONE);
  FloatParent->Take_Bone_Control(bone);
  // The model's transform is the identity here, so the bone is moved by minus the sphere's centre:
  // a centre of (0, 0, 5) gives (0, 0, -5). This brings the middle of the model to the point the
  // camera orbits.
  Matrix3x4 offset = Object->Get_Transform();
  offset.Set_Translation(offset.Get_Translation() - offset.Rotate_Vector(Centre));
  FloatParent->Set_Controlled_Bone_Transform(bone, offset, false);
  FloatParent->Attach_To_Bone(Object, HOLDER_BONE);

  View->Add_PIP_Scene(Scene, Camera, SORT_VALUE, SceneOrder);
  Reset_Pan();
  Reset_View();
  Update_Camera();
}

// Swaps the model while keeping the viewer's angle and pan. The scene stays on the view's list,
// and the bone offset and clip planes remain those Set_Object worked out. With no model shown it
// acts as Set_Object.
void ShipPIPGadget::Replace_Object(RenderObjClass* model) {
  if (Object == nullptr) {
    Set_Object(model);
    return;
  }
  if (model == nullptr) {
    Remove_Object();
    return;
  }
  // The new reference is taken before the old one is dropped, so replacing a model with itself
  // does not destroy it.
  model->Add_Ref();
  Object->Remove();
  Drop(Object);
  Object = model;
  SphereClass sphere;
  Object->Get_Local_Bounding_Sphere(sphere);
  MaxDistance = sphere.Radius * MaxFactor;
  MinDistance = sphere.Radius * MinFactor;
  // The old distance may lie outside the new model's range. With Distance 6 and a new maximum of 4
  // the camera moves by -2 along its own z axis.
  if (Distance < MinDistance || Distance > MaxDistance) {
    const float d = Distance < MinDistance ? MinDistance : MaxDistance;
    CameraTransform.Set_Translation(CameraTransform.Get_Translation() + CameraTransform.Get_Z_Vector() * (d - Distance));
    Distance = d;
  }
  Object->Set_Transform(Matrix3x4());
  if (FloatParent != nullptr) FloatParent->Attach_To_Bone(Object, HOLDER_BONE);
  Update_Camera();
}

// Undoes Set_Object but keeps lights, scene, camera and holder for the next model. The model is
// dropped last, after it has been detached and the scene taken off the view's list.
void ShipPIPGadget::Remove_Object() {
  if (Object == nullptr) return;
  if (KeyLight != nullptr) KeyLight->Remove();
  if (FillLight != nullptr) FillLight->Remove();
  Object->Remove();
  // A screen that has already left the sort list took its picture scenes with it.
  if (View != nullptr && Scene != nullptr && View->Has_PIP_Scene(Scene)) View->Remove_PIP_Scene(Scene);
  Drop(Object);
}

void ShipPIPGadget::Reset_Pan() {
  PanX = 0.0f;
  if (KindValue == KIND_AVATAR) {
    // A close-up aims 3.3 below the figure's full height, so a height of 6 gives a pan of 2.7.
    if (CloseUp) PanY = Object != nullptr ? CharacterViewClass::Figure_Services_Of(View).Get_Height(Object) - 3.3f : 4.0f;
    else PanY = 2.5f;
  } else {
    PanY = -3.0f;
  }
  Update_Camera();
}

void ShipPIPGadget::Reset_View() {
  Matrix3x4 m;
  if (KindValue == KIND_AVATAR) {
    m.Camera_Look_At(Vector3(CloseUp ? MinDistance : MaxDistance, 0, 0), Vector3(0, 0, 0), 0.0f);
  } else {
    m.Camera_Look_At(Vector3(128.0f, -100.0f, MaxDistance), Vector3(0, 0, 0), 0.0f);
  }
  Distance = CloseUp && KindValue == KIND_AVATAR ? MinDistance : MaxDistance;
  CameraTransform = m;
  Update_Camera();
}

// Every change to the transform, the pan or the lights has to end here to be seen. The pan is
// added to a copy, along the camera's own axes, and CameraTransform stays unpanned so that Orbit
// keeps turning about the model's middle.
void ShipPIPGadget::Update_Camera() {
  const Matrix3x4 rotation_only(CameraTransform[0].x, CameraTransform[0].y, CameraTransform[0].z, 0,
                                CameraTransform[1].x, CameraTransform[1].y, CameraTransform[1].z, 0,
                                CameraTransform[2].x, CameraTransform[2].y, CameraTransform[2].z, 0);
  if (Camera != nullptr) {
    Matrix3x4 m = CameraTransform;
    m.Set_Translation(m.Get_Translation() + m.Get_X_Vector() * PanX + m.Get_Y_Vector() * PanY);
    Camera->Set_Transform(m);
  }
  if (KeyLight != nullptr) KeyLight->Set_Transform(Light_Direction_Frame(rotation_only.Rotate_Vector(KeyDirection)));
  if (FillLight != nullptr) FillLight->Set_Transform(Light_Direction_Frame(rotation_only.Rotate_Vector(FillDirection)));
}

// Changes only the clamped offsets; the caller runs Update_Camera afterwards. An avatar at PanX
// 1.5 moved by 1 stops at 2.
void ShipPIPGadget::Pan(float dx, float dy) {
  PanX += dx;
  PanY += dy;
  const float limit_x = KindValue == KIND_AVATAR ? 2.0f : 70.0f;
  const float limit_y = KindValue == KIND_AVATAR ? 4.75f : 50.0f;
  PanX = std::clamp(PanX, -limit_x, limit_x);
  PanY = std::clamp(PanY, -limit_y, limit_y);
}

// Turns the camera about the scene's origin. The translation of the inverse is the origin as the
// camera sees it, so moving there, rotating and moving back leaves the camera as far from the
// origin as before.
void ShipPIPGadget::Orbit(float x0, float y0, float x1, float y1) {
  const Quaternion q = Build_Trackball_Quaternion(x0, y0, x1, y1, TRACKBALL_RADIUS);
  Matrix3x4 inverse;
  CameraTransform.Get_Orthogonal_Inverse(inverse);
  const Vector3 t = inverse.Get_Translation();
  CameraTransform = CameraTransform * Translation(t) * Matrix3x4(q, Vector3(0, 0, 0)) * Translation(-t);
}

// Moves the camera along its z axis by the change in Distance, so both must be updated together.
// With Distance 10 and MaxDistance 12, asking for 14 moves it by 2. MinDistance must not exceed
// MaxDistance, as std::clamp requires.
void ShipPIPGadget::Zoom_To(float d) {
  d = std::clamp(d, MinDistance, MaxDistance);
  CameraTransform.Set_Translation(CameraTransform.Get_Translation() + CameraTransform.Get_Z_Vector() * (d - Distance));
  Distance = d;
}

float ShipPIPGadget::Pan_Scale() const { return KindValue == KIND_AVATAR ? 0.6f * Distance : 60.0f; }

void ShipPIPGadget::Update() {
  // Idle is false during a left drag, so neither rates nor spin work against the hand.
  if (!Idle) return;
  const float dt = Frame_Seconds();
  if (KindValue == KIND_SHIP && FloatParent != nullptr) {
    Matrix3x4 m = FloatParent->Get_Transform();
    m.Rotate_Z(0.05f * dt);
    FloatParent->Set_Transform(m);
  }
  // A driven axis loses its leftover spin. With no rate at all the spin loses 1% per call,
  // whatever the frame time, leaving about 37% after 100 calls.
  const bool any_rate = YawRate != 0.0f || PitchRate != 0.0f || PanXRate != 0.0f || PanYRate != 0.0f || ZoomRate != 0.0f;
  if (any_rate) {
    if (YawRate != 0.0f) YawSpin = 0.0f;
    if (PitchRate != 0.0f) PitchSpin = 0.0f;
  } else {
    YawSpin *= 0.99f;
    PitchSpin *= 0.99f;
  }
  float x = 0.0f, y = 0.0f;
  if (YawRate != 0.0f) x = dt * YawRate;
  else if (YawSpin != 0.0f) x = dt * YawSpin;
  if (PitchRate != 0.0f) y = dt * PitchRate;
  else if (PitchSpin != 0.0f) y = dt * PitchSpin;

  // One kind of motion is applied per call: panning comes before zooming, and zooming before
  // turning.
  const float s = Pan_Scale();
  if (PanXRate != 0.0f || PanYRate != 0.0f) {
    Pan(PanXRate * s * dt, PanYRate * s * dt);
    Update_Camera();
  } else if (ZoomRate != 0.0f) {
    Zoom_To(Distance + ZoomRate * s * dt);
    Update_Camera();
  } else if (std::fabs(x) >= 0.0001f || std::fabs(y) >= 0.0001f) {
    // Avatars turn only sideways, so their pitch is dropped here.
    Orbit(0.0f, 0.0f, x, KindValue == KIND_AVATAR ? 0.0f : y);
    Update_Camera();
  }
}

// Takes screen fractions (0 to 1) and, besides answering, stores the position inside the rectangle
// in MouseX and MouseY, which Fire_Event reads. With Left 220, x = 0.5 gives 100. Positions
// outside are stored too, so a drag can go on past the edge.
bool ShipPIPGadget::Hit_Test(float x, float y) {
  if (!Is_Enabled()) return false;
  const float mx = x * 640.0f - Left, my = y * 480.0f - Top;
  // Positions far outside the screen cannot be held as whole pixels: they are outside.
  if (!(std::fabs(mx) < 1.0e6f) || !(std::fabs(my) < 1.0e6f)) return false;
  MouseX = int(mx);
  MouseY = int(my);
  return MouseX >= 0 && float(MouseX) <= Width && MouseY >= 0 && float(MouseY) <= Height;
}

void ShipPIPGadget::Set_Cursor(int index) {
  auto* view = dynamic_cast<CharacterViewClass*>(View);
  if (view == nullptr) return;
  if (SoftwareMouseClass* mouse = view->Get_Software_Mouse()) mouse->Set_Cursor(index);
}

// Puts the pointer back to the middle so that a long drag never meets the screen's edge. Callers
// must then take MouseX and MouseY as the new starting point, or the jump would count as movement.
void ShipPIPGadget::Mouse_Back_To_Centre(float& x, float& y) {
  Input_Center_Mouse();
  Input_Get_Mouse_Position(x, y);
  Hit_Test(x, y);
}

// Returns true when the gadget used the event. A press captures the mouse; afterwards the left
// button turns, both together pan and the right one zooms, each only while its capture is held.
bool ShipPIPGadget::Fire_Event(InputEvent& event, float x, float y, uint32_t flags) {
  GadgetClass::Fire_Event(event, x, y, flags);
  if (!Is_Enabled()) return false;
  const bool left_capture = Left_Sticky() == this;
  const bool right_capture = Right_Sticky() == this;
  const bool left_held = (flags & GADGET_LEFT_DOWN) != 0;
  const bool right_held = (flags & GADGET_RIGHT_DOWN) != 0;

  if (flags & (GADGET_LEFT_PRESS | GADGET_RIGHT_PRESS)) {
    Set_Sticky();
    Hit_Test(x, y);
    PressX = MouseX;
    PressY = MouseY;
    return true;
  }
  if (((flags & GADGET_LEFT_RELEASE) && left_capture) || ((flags & GADGET_RIGHT_RELEASE) && right_capture)) {
    Set_Cursor(2);
    // Lets Update run again, which carries on with the spin measured during the drag.
    if (left_capture) Idle = true;
    Release_Sticky();
    return true;
  }
  if (left_held && !right_held && left_capture && !right_capture && YawRate == 0.0f && PitchRate == 0.0f) {
    Hit_Test(x, y);
    if (!(Width > 0.0f) || !(Height > 0.0f)) return true;
    const float hw = Width / 2.0f, hh = Height / 2.0f;
    // Positions become -1 to 1 across the rectangle with y upwards: in a width of 200, pixel 150
    // gives 0.5.
    const float x0 = (float(PressX) - hw) / hw, y0 = (hh - float(PressY)) / hh;
    const float x1 = (float(MouseX) - hw) / hw, y1 = (hh - float(MouseY)) / hh;
    const float dx = x1 - x0, dy = y1 - y0;
    const float dt = Frame_Seconds();
    if (dt > 0.0f) {
      // The spin is the speed of the drag: 0.1 in 0.02 seconds gives 5. An axis that did not move
      // keeps 66% of its spin, and a total below 1 is dropped so that a slow release leaves the
      // model still.
      YawSpin = dx != 0.0f ? dx / dt : YawSpin * 0.66f;
      PitchSpin = dy != 0.0f ? dy / dt : PitchSpin * 0.66f;
      if (std::fabs(YawSpin) + std::fabs(PitchSpin) < 1.0f) YawSpin = PitchSpin = 0.0f;
    }
    Idle = false;
    if (KindValue == KIND_AVATAR) Orbit(x0, 0.0f, x1, 0.0f);
    else Orbit(x0, y0, x1, y1);
    Update_Camera();
    PressX = MouseX;
    PressY = MouseY;
    Set_Cursor(24);
    return true;
  }
  if (left_held && right_held && left_capture && right_capture) {
    Hit_Test(x, y);
    if (Width > 0.0f && Height > 0.0f) {
      const float s = Pan_Scale();
      // The camera moves against the pointer, so the model follows it. For a ship, 20 pixels
      // leftwards in a width of 200 pan by 20 / 200 x 60 = 6.
      Pan(float(PressX - MouseX) / Width * s, -float(PressY - MouseY) / Height * s);
      Update_Camera();
    }
    Set_Cursor(24);
    float cx = 0.0f, cy = 0.0f;
    Mouse_Back_To_Centre(cx, cy);
    PressX = MouseX;
    PressY = MouseY;
    return true;
  }
  if (right_held && right_capture) {
    Hit_Test(x, y);
    // The step grows with the distance: at distance 6, dragging up 10 pixels in a height of 100
    // adds 1.8, moving the camera away.
    const float step = Height > 0.0f ? float(PressY - MouseY) / Height * Distance * 3.0f : 0.0f;
    if (step != 0.0f) {
      Zoom_To(Distance + step);
      Update_Camera();
      Set_Cursor(step > 0.0f ? 23 : 22);
    }
    float cx = 0.0f, cy = 0.0f;
    Mouse_Back_To_Centre(cx, cy);
    PressY = MouseY;
    return true;
  }
  return false;
}
