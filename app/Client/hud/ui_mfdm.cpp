/*
 * Shows an object as a small picture inside the HUD, and runs the panel that belongs to the
 * current target. The picture monitor owns a scene, a camera and a light: Activate hands scene and
 * camera to the owner's view, Update aims the camera at whatever Get_Object returns, and
 * Deactivate takes both object and picture out again. The target monitor supplies a proxy for the
 * target's model as that object and swaps it when the model changes. The context monitor passes
 * its calls on to the panel it holds.
 */
#include "app/Client/hud/ui_mfdm.h"

#include <algorithm>
#include <cmath>

#include "app/Client/hud/ui_mfd.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/mainview.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/proxy_robj.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/light.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/math/sphere.h"

namespace {

// Null without an owner or when its view is not a UIViewClass; the callers then leave the picture
// out.
UIViewClass* PIP_View(MFDInterface* owner) {
  return owner != nullptr ? dynamic_cast<UIViewClass*>(owner->Get_View()) : nullptr;
}

// A level of 0 counts as not set, first on the model and then on its FRAME_SELECT part. With 0 on
// the model and 4 on the part the result is 4; with 0 on both it is the fallback.
int Sort_Level_Of(RenderObjClass* model, int fallback) {
  if (model == nullptr) return fallback;
  int level = model->Get_Sort_Level();
  if (level != 0) return level;
  if (RenderObjClass* frame = model->Get_Sub_Object_By_Name("FRAME_SELECT")) {
    level = frame->Get_Sort_Level();
    frame->Release_Ref();
  }
  return level != 0 ? level : fallback;
}

}  // namespace

// ---- the picture monitors ----

MFDPIPMonitorClass::MFDPIPMonitorClass(MFDInterface* owner)
    : MFDMonitorClass(owner), Camera(new CameraClass), Scene(new SceneClass), Light(new LightClass(LightClass::POINT)) {
  Scene->Set_Fog_Enable(false);
  Scene->Set_Ambient_Light(Vector3(0.2f, 0.2f, 0.2f));
  RenderObjClass* model = owner != nullptr ? owner->Peek_Model() : nullptr;
  // This reference is kept until the destructor, because Activate reads the part's position again.
  ViewportObj = model != nullptr ? model->Get_Sub_Object_By_Name("scanner_click") : nullptr;
  if (ViewportObj != nullptr) {
    const AlignedBoxClass& box = ViewportObj->Get_Bounding_Box();
    // The extent is measured from the centre of the box, so it is doubled to give the full size.
    ViewportWidth = box.Extent.x * 2.0f;
    ViewportHeight = box.Extent.y * 2.0f;
  }
  Light->Set_Intensity(1.0f);
  // Both ranges lie far beyond the 5000 of the far clip plane, so the light does not weaken across
  // the picture.
  Light->Set_Near_Attenuation_Range(1000000.0f, 1000000.0f);
  Light->Set_Far_Attenuation_Range(1000000.0f, 1000000.0f);
  Light->Set_Ambient(Vector3(0.0f, 0.0f, 0.0f));
  Light->Set_Specular(Vector3(0.0f, 0.0f, 0.0f));
  Light->Set_Diffuse(Vector3(1.0f, 1.0f, 1.0f));
  Light->Set_Transform(Matrix3x4::Identity);
  Scene->Add_Render_Object(Light);
  // These values stay in use when the model has no viewport part, or one without size.
  Camera->Set_Viewport(Vector2(0.3f, 0.6875f), Vector2(0.46875f, 0.875f));
  Camera->Set_View_Plane(Vector2(-0.887f, -0.5f), Vector2(0.887f, 0.5f));
  Camera->Set_Clip_Planes(5.0f, 5000.0f);
}

MFDPIPMonitorClass::~MFDPIPMonitorClass() {
  // By now a derived part is already destroyed and Get_Object gives null, so this just takes the
  // picture out of the view. A derived class must take its own object out of the scene in its own
  // destructor.
  MFDPIPMonitorClass::Deactivate();
  if (Light->Peek_Scene() != nullptr) Light->Remove();
  Light->Release_Ref();
  if (ViewportObj != nullptr) ViewportObj->Release_Ref();
  Scene->Release_Ref();
  Camera->Release_Ref();
}

void MFDPIPMonitorClass::Activate() {
  RenderObjClass* object = Get_Object();
  if (object == nullptr) {
    // With nothing to show, the visible depth shrinks to almost nothing. Update sets proper planes
    // again once there is an object.
    Camera->Set_Clip_Planes(0.0001f, 0.1f);
    return;
  }
  if (object->Peek_Scene() == nullptr) Scene->Add_Render_Object(object);
  RenderObjClass* model = Peek_Owner()->Peek_Model();
  const int level = Sort_Level_Of(model, 9);
  const int budget = Space_Poly_Budget(Peek_Owner()->Peek_Client() != nullptr ? Peek_Owner()->Peek_Client()->PolyBudget : 8000);
  if (UIViewClass* view = PIP_View(Peek_Owner())) {
    // The picture is drawn with its window, whichever window the caller works for.
    LocalInterfaceSort sort(Peek_Owner());
    InView = view->Add_PIP_Scene(Scene, Camera, float(budget / 10), level);
  }
  // A viewport part without size would divide by zero: the camera keeps its viewport then.
  if (ViewportObj != nullptr && ViewportWidth > 0.0f && ViewportHeight > 0.0f) {
    // The part's place, measured from the screen centre with y upwards, becomes fractions of a 640
    // by 480 screen measured from the top left. A part of 64 by 48 at (0, 0) gives left 288 and
    // top 216, so the viewport runs from 0.45 to 0.55 both ways.
    const float w = ViewportWidth, h = ViewportHeight;
    const Vector3 p = ViewportObj->Get_Position();
    const float left = p.x - w / 2.0f + 320.0f, top = 240.0f - (p.y + h / 2.0f);
    Camera->Set_Viewport(Vector2(left * 0.0015625f, top * 0.0020833334f),
                         Vector2((left + w) * 0.0015625f, (top + h) * 0.0020833334f));
    // The view plane takes the viewport's proportions so that the object is not stretched: 64 by
    // 48 gives a half width of about 0.667 against a half height of 0.5.
    const float k = 0.5f / h * w;
    Camera->Set_View_Plane(Vector2(-k, -0.5f), Vector2(k, 0.5f));
  }
  SpaceClientClass* client = Peek_Owner()->Peek_Client();
  auto* main = client != nullptr ? dynamic_cast<MainView*>(client->Peek_Main_View()) : nullptr;
  // The sector light's colour and strength are copied on activation and not followed afterwards.
  if (LightClass* sector = main != nullptr ? main->Peek_Sector_Light(0) : nullptr) {
    Vector3 colour;
    sector->Get_Diffuse(&colour);
    Light->Set_Diffuse(colour);
    Light->Set_Intensity(sector->Get_Intensity());
  }
}

void MFDPIPMonitorClass::Deactivate() {
  RenderObjClass* object = Get_Object();
  if (object != nullptr && object->Peek_Scene() != nullptr) object->Remove();
  if (InView) {
    // The view is asked first, since it may no longer hold the scene.
    if (UIViewClass* view = PIP_View(Peek_Owner()))
      if (view->Has_PIP_Scene(Scene)) view->Remove_PIP_Scene(Scene);
    InView = false;
  }
}

void MFDPIPMonitorClass::Update() {
  RenderObjClass* object = Get_Object();
  if (object == nullptr) {
    Camera->Set_Clip_Planes(0.0001f, 0.1f);
    return;
  }
  // The sphere is worked out from the object's geometry when asked; an object without size is framed
  // as one unit across.
  const SphereClass sphere = object->Get_Bounding_Sphere();
  const float r = sphere.Radius > 0.0f ? sphere.Radius : 1.0f;
  Matrix3x4 look;
  // The first look, from the eye to the centre, just supplies the direction. The camera is then
  // moved along that line to 1.8 radii from the centre, so the size in the picture does not depend
  // on how far away the eye is.
  look.Camera_Look_At(Eye.Get_Translation(), sphere.Center, 0.0f);
  const Vector3 z(look[0][2], look[1][2], look[2][2]);
  look.Set_Translation(sphere.Center + z * (1.8f * r));
  Camera->Set_Transform(look);
  const float d = (object->Get_Position() - look.Get_Translation()).Length();
  float znear = 0.0f, zfar = 0.0f;
  Camera->Get_Clip_Planes(znear, zfar);
  // For a radius of 10 and an object positioned at its sphere's centre, d is 18, the near plane is
  // held at 1 and the far plane is 38. The planes are set again just when the far one has moved,
  // which also undoes the tiny range used for an empty picture.
  if (std::fabs(d + 2.0f * r - zfar) > 0.0001f) Camera->Set_Clip_Planes(std::max(d - 2.0f * r, 1.0f), d + 2.0f * r);
  // The light travels with the camera, so the side that is seen is the side that is lit.
  Light->Set_Transform(look);
}

// ---- the target's picture ----

MFDTargetMonitorClass::MFDTargetMonitorClass(MFDInterface* owner) : MFDPIPMonitorClass(owner), Proxy(new ProxyRObj) {}

MFDTargetMonitorClass::~MFDTargetMonitorClass() {
  // Must run while Get_Object still finds the proxy; otherwise the proxy would be left in the
  // scene.
  Deactivate();
  Proxy->Set_Render_Obj(nullptr);
  Proxy->Release_Ref();
  Proxy = nullptr;
}

void MFDTargetMonitorClass::Set_Target(ClientObjectClass* object) {
  RenderObjClass* model = object != nullptr ? object->Peek_Render_Obj() : nullptr;
  if (object != nullptr && model == nullptr) G_Assert_Failed("targ_robj", TESS_SOURCE_NAME, __LINE__);
  Proxy->Set_Render_Obj(model);
}

RenderObjClass* MFDTargetMonitorClass::Get_Object() const {
  // A proxy without a model counts as no object, which also makes the monitor unavailable.
  return Proxy != nullptr && Proxy->Peek_Render_Obj() != nullptr ? Proxy : nullptr;
}

void MFDTargetMonitorClass::Activate() {
  if (Get_Object() != nullptr) MFDPIPMonitorClass::Activate();
}

void MFDTargetMonitorClass::Update() {
  ClientObjectClass* target = Peek_Owner()->Get_Target();
  if (target != nullptr) {
    if (Proxy->Peek_Render_Obj() != target->Peek_Render_Obj()) {
      // The old picture is taken down before the proxy changes. Once the proxy is empty Get_Object
      // gives null, and Deactivate could not remove it from the scene.
      Deactivate();
      Set_Target(target);
      Activate();
    }
    Proxy->Set_Transform(target->Get_Transform(false));
    ClientObjectClass* player = Peek_Owner()->Get_Player_Object();
    // Without a player object the target's own transform serves as the eye.
    Set_Eye((player != nullptr ? player : target)->Get_Transform(false));
  } else if (Proxy->Peek_Render_Obj() != nullptr) {
    Deactivate();
    Set_Target(nullptr);
    Activate();
  }
  MFDPIPMonitorClass::Update();
}

// ---- the context monitor ----

MFDContextMonitorClass::~MFDContextMonitorClass() {
  if (Context != nullptr) Context->Release_Ref();
}

// Replaces the panel for the new pair of player and target. When either is missing the panel stays
// null and the monitor is unavailable. A new panel is not activated here.
void MFDContextMonitorClass::Set_Target(ClientObjectClass* object) {
  if (Context != nullptr) Context->Release_Ref();
  Context = nullptr;
  ClientObjectClass* player = Peek_Owner()->Get_Player_Object();
  if (player == nullptr || object == nullptr) return;
  Context = Create_Extended_Context(player, object, Peek_Owner());
}

void MFDContextMonitorClass::Activate() {
  if (Context != nullptr) Context->Activate();
}
void MFDContextMonitorClass::Deactivate() {
  if (Context != nullptr) Context->Deactivate();
}
void MFDContextMonitorClass::Update() {
  if (Context != nullptr) Context->Update();
}
