/*
 * Keeps a private scene with one proxy and one light and shows a character or object model in it.
 * Init ties the scene to a view and a host rectangle, Show_Avatar chooses the model, and Set_Model
 * puts it into the scene and registers the scene with the view. Further Show_Avatar calls advance
 * the animation and refit viewport and camera, so the owner repeats them while the picture is up.
 * Clear_Avatar takes the scene out of the view again and must run while view and scene are still
 * set. The model, the avatar and the host model are each held by a counted reference.
 */
#include "app/Client/hud/avatar_pip.h"

#include <cmath>

#include "app/Client/figures/avatar.h"
#include "app/Client/hud/hud_client.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/world/proxy_robj.h"
#include "app/Client/world/world_client.h"
#include "app/Client/views/mainview.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/light.h"
#include "engine/core/scene.h"
#include "engine/math/aabox.h"
#include "engine/math/sphere.h"
#include "engine/math/vector2.h"

namespace {

// Takes the pointer by reference and clears it, so releasing the same member twice does nothing
// the second time.
template <typename T>
void Release(T*& object) {
  if (object != nullptr) object->Release_Ref();
  object = nullptr;
}

}  // namespace

// Proxy and light last as long as the object and are reused for each model, while Init replaces
// scene and camera.
AvatarPIPClass::AvatarPIPClass() {
  Proxy = new ProxyRObj;
  Light = new LightClass(LightClass::POINT);
  Light->Set_Intensity(1.0f);
  Light->Set_Ambient(Vector3(0.5f, 0.5f, 0.5f));
  Light->Set_Diffuse(Vector3(1.0f, 1.0f, 1.0f));
  Light->Set_Specular(Vector3(0.0f, 0.0f, 0.0f));
  // Fading starts a million units away, so at picture distances the light keeps its full strength.
  Light->Set_Far_Attenuation_Range(1.0e6f, 1.0e6f);
  Light->Set_Always_Visible(true);
  Light->Set_Transform(Matrix3x4::Identity);
}

// Clearing comes first because it still uses the proxy, the light and the scene.
AvatarPIPClass::~AvatarPIPClass() {
  Clear_Avatar();
  Release(Proxy);
  Release(Light);
  Release(ViewportModel);
  Release(Scene);
  Release(Camera);
}

bool AvatarPIPClass::Init(HudClientInterface* client, RenderObjClass* viewport_model, bool close_up,
                          InterfaceClass* window) {
  // This has to precede the resets below: it needs the old view and scene to unregister the
  // picture. After a failed Init the host model stays null, which makes Show_Avatar return false
  // at once.
  Clear_Avatar();
  Client = nullptr;
  PIPView = nullptr;
  Release(ViewportModel);
  Release(Scene);
  Release(Camera);
  if (viewport_model == nullptr) {
    Fail_If_Reported("!vp", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (client == nullptr) {
    Fail_If_Reported("!sclient", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (!client->Has_Current_View()) {
    Fail_If_Reported("!Client->CurrentView", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  // A window shown in a view other than the current one (a dialog opened on the main view while the menu
  // is up) has its picture drawn with it there.
  UIViewClass* view = window != nullptr ? dynamic_cast<UIViewClass*>(window->Get_View()) : nullptr;
  // A null window, a window without a view and a view of another type all end up here.
  if (view == nullptr) view = client->Get_PIP_View();
  if (view == nullptr) {
    Fail_If_Reported("!PIPView", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  Client = client;
  PIPView = view;
  Scene = new SceneClass;
  Scene->Set_Fog_Enable(false);
  Scene->Set_Ambient_Light(Vector3(0, 0, 0));
  viewport_model->Add_Ref();
  ViewportModel = viewport_model;
  Camera = new CameraClass;
  // Forced, because the new camera has no viewport yet while the remembered rectangle may equal
  // the host's.
  Update_Viewport(true);
  CloseUp = close_up;
  return true;
}

// The source is chosen only while no model is held; later calls ignore the id and the avatar but
// still start the speech.
bool AvatarPIPClass::Show_Avatar(const char* speech, int32_t avatar_id, AvatarClass* avatar) {
  if (ViewportModel == nullptr) return false;
  bool result = false;
  if (Model == nullptr) {
    if (avatar != nullptr) {
      Clear_Avatar();
      avatar->Add_Ref();
      Avatar = avatar;
      // The avatar is its own render model, so Avatar and Model each hold a reference to the same
      // object, and Clear_Avatar releases both.
      Set_Model(avatar);
    } else {
      if (avatar_id == 0) {
        if (Client == nullptr) {
          Fail_If_Reported("!Client", TESS_SOURCE_NAME, __LINE__);
          return false;
        }
        if (!Client->Has_Aux_Data()) {
          Fail_If_Reported("!aux", TESS_SOURCE_NAME, __LINE__);
          return false;
        }
        int32_t id = 0;
        if (!Client->Get_PIP_Avatar_ID(id)) {
          Fail_If_Reported("!npc_id", TESS_SOURCE_NAME, __LINE__);
          return false;
        }
        avatar_id = id;
      }
      if (AvatarClass* found = Client->Find_Avatar(avatar_id)) {
        Clear_Avatar();
        found->Add_Ref();
        Avatar = found;
        Set_Model(found);
        result = true;
      } else if (Model == nullptr) {
        if (ClientObjectInterface* object = Client->Find_Object(avatar_id)) {
          RenderObjClass* robj = object->Get_Render_Obj();
          Set_Model(robj);
          // Get_Render_Obj handed over a reference; Set_Model has taken its own, so this one is
          // given back.
          if (robj != nullptr) robj->Release_Ref();
        }
      }
    }
  }
  if (Avatar != nullptr) {
    if (Avatar->Get_Update_Mode() == 0) Avatar->Enable_Update(1);
    if (speech != nullptr) Avatar->Say_Text(speech, true, false);
    Avatar->Update_Animation();
  }
  // Place_Camera measures Model when there is no avatar, so one of the two must exist.
  if (Avatar == nullptr && Model == nullptr) return result;
  Update_Viewport(false);
  Place_Camera();
  return result;
}

void AvatarPIPClass::Place_Camera() {
  Vector3 target(0, 0, 0);
  Matrix3x4 camera;
  if (Avatar != nullptr) {
    const Matrix3x4 placement = Avatar->Get_Motion_Transform();
    Proxy->Set_Transform(placement);
    Avatar->Set_Transform(placement);
    target = placement.Get_Translation();
    Avatar->Get_Face_Camera(&camera, CloseUp);
  } else {
    Proxy->Set_Transform(Matrix3x4::Identity);
    // Camera x = world y, camera y = world z, camera z = world x: looking back along -x with z up.
    camera = Matrix3x4::Identity;
    camera.Row[0] = {0.0f, 0.0f, 1.0f, 0.0f};
    camera.Row[1] = {1.0f, 0.0f, 0.0f, 0.0f};
    camera.Row[2] = {0.0f, 1.0f, 0.0f, 0.0f};
    // The distance follows the model's size. A radius of 1 puts the camera at x = 1.8, which below
    // gives a far plane of 3.6 and a light at (0, 2.7, 2.7).
    camera.Row[0].w = 1.8f * Model->Get_Bounding_Sphere().Radius;
  }
  Camera->Set_Transform(camera);
  const Vector3 position = camera.Get_Translation();
  const Vector3 d3(position.x - target.x, position.y - target.y, position.z - target.z);
  const float d = std::sqrt(d3.x * d3.x + d3.y * d3.y + d3.z * d3.z);
  // If camera and target coincide, the far plane falls back to 1 so that it stays beyond the near
  // plane.
  Camera->Set_Clip_Planes(0.1f, 2.0f * d > 0.1f ? 2.0f * d : 1.0f);
  Matrix3x4 light = Matrix3x4::Identity;
  light.Row[0].w = target.x;
  light.Row[1].w = target.y + 1.5f * d;
  light.Row[2].w = target.z + 1.5f * d;
  Light->Set_Transform(light);
}

// Model marks whether anything is shown. Proxy and light leave the scene but are kept for the next
// picture, and the proxy lets go of the model before the references are released.
void AvatarPIPClass::Clear_Avatar() {
  if (Model == nullptr) return;
  Light->Remove();
  Proxy->Remove();
  Proxy->Set_Render_Obj(nullptr);
  if (PIPView != nullptr && PIPView->Has_PIP_Scene(Scene)) PIPView->Remove_PIP_Scene(Scene);
  Release(Avatar);
  Release(Model);
}

float AvatarPIPClass::Get_Poly_Budget() const {
  const int budget = Space_Poly_Budget(Client != nullptr ? Client->Get_Poly_Budget() : 0);
  // The tenth is cut to a whole number: 12345 becomes 1234.
  return float(int(float(budget) * 0.1f));
}

// Replacing a shown model also drops the avatar, since Clear_Avatar releases both. A null model
// therefore just empties the picture.
void AvatarPIPClass::Set_Model(RenderObjClass* model) {
  if (Model != nullptr) Clear_Avatar();
  if (model == nullptr || Scene == nullptr) return;
  model->Add_Ref();
  Model = model;
  Proxy->Set_Render_Obj(model);
  Proxy->Set_Transform(Matrix3x4::Identity);
  Scene->Add_Render_Object(Proxy);
  if (PIPView != nullptr) {
    const int level = ViewportModel != nullptr ? ViewportModel->Get_Sort_Level() + 1 : 1;
    PIPView->Add_PIP_Scene(Scene, Camera, Get_Poly_Budget(), level);
  }
  Scene->Add_Render_Object(Light);
}

void AvatarPIPClass::Update_Viewport(bool force) {
  if (ViewportModel == nullptr || Camera == nullptr) return;
  const Vector3 position = ViewportModel->Get_Position();
  const AlignedBoxClass& box = ViewportModel->Get_Bounding_Box();
  const float width = 2.0f * box.Extent.x, height = 2.0f * box.Extent.y;
  if (!force && position.x == LastPosition.x && position.y == LastPosition.y && position.z == LastPosition.z &&
      width == LastWidth && height == LastHeight)
    return;
  // Stored before the size test, so a host without size is reported once and not again on each
  // unforced call until it changes.
  LastPosition = position;
  LastWidth = width;
  LastHeight = height;
  // A host model without size gives no rectangle: the camera keeps its viewport.
  if (width <= 0.0f || height <= 0.0f) {
    Fail_If_Reported("!ViewportSize", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // Host coordinates have their origin in the middle of a 640 by 480 screen with y up; the
  // viewport runs from 0 to 1 from the top left. A 64 by 48 host at the origin gives left 288 and
  // top 216, so 0.45 to 0.55 both ways.
  const float left = position.x - width / 2.0f + 320.0f;
  const float top = 240.0f - (height / 2.0f + position.y);
  Camera->Set_Viewport(Vector2(left * (1.0f / 640.0f), top * (1.0f / 480.0f)),
                       Vector2((left + width) * (1.0f / 640.0f), (top + height) * (1.0f / 480.0f)));
  // The view plane is 1 high and takes its width from the host's proportions, so the picture is
  // not stretched: 64 by 48 gives t = 0.667.
  const float t = 0.5f * width / height;
  Camera->Set_View_Plane(Vector2(-t, -0.5f), Vector2(t, 0.5f));
}
