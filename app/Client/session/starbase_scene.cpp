/*
 * Draws the starbase scene in three steps: settle visibility, run the frame updates, then render
 * each visible object with a lighting environment placed in the context just before its draw. The
 * scene's light list feeds only the environments of registered objects. Those environments are
 * found by object address, so removing an object must remove its entry too.
 */
#include "app/Client/session/starbase_scene.h"

#include "Qflib/multilist.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/light.h"
#include "engine/core/rendobj.h"
#include "engine/core/rinfo.h"

namespace {

RenderObjClass* Object_Of(MultiLinkObjectClass* link) { return static_cast<RenderObjClass*>(link); }

}  // namespace

StarbaseSceneClass::StarbaseSceneClass()
    : SceneLight(new LightClass(LightClass::POINT)), DefaultLighting(std::make_unique<LightingEnvironmentClass>()) {
  SceneLight->Set_Far_Attenuation_Range(1000000.0f, 1000000.0f);
  SceneLight->Set_Ambient({1.0f, 1.0f, 1.0f});
  SceneLight->Set_Diffuse({0.0f, 0.0f, 0.0f});
  SceneLight->Set_Specular({0.0f, 0.0f, 0.0f});
  // The shared environment receives its ambient colour and light once, here; rendering later only
  // updates it for the camera. The light's black diffuse and specular leave no directional
  // shading.
  DefaultLighting->Reset({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
  DefaultLighting->Add_Light(*SceneLight);
}

StarbaseSceneClass::~StarbaseSceneClass() {
  SceneLight->Release_Ref();
  ObjectLighting.clear();
}

void StarbaseSceneClass::Add_Render_Object(RenderObjClass* obj) { SceneClass::Add_Render_Object(obj); }

void StarbaseSceneClass::Remove_Render_Object(RenderObjClass* obj) {
  SceneClass::Remove_Render_Object(obj);
  // The map holds no reference to the object. A leftover entry could pass its lighting to a new
  // object created at the same address.
  ObjectLighting.erase(obj);
}

void StarbaseSceneClass::Remove_All_Render_Objects() {
  SceneClass::Remove_All_Render_Objects();
  ObjectLighting.clear();
}

void StarbaseSceneClass::Enable_Object_Lighting(RenderObjClass* obj) {
  if (REPORT_IF(obj == nullptr)) return;
  auto environment = std::make_unique<LightingEnvironmentClass>();
  // This fill holds until the first render, which puts the scene's own Fill in its place.
  environment->Set_Fill_Intensity(REGISTERED_FILL);
  ObjectLighting[obj] = std::move(environment);
}

const LightingEnvironmentClass* StarbaseSceneClass::Peek_Object_Lighting(RenderObjClass* obj) const {
  const auto it = ObjectLighting.find(obj);
  return it == ObjectLighting.end() ? nullptr : it->second.get();
}

void StarbaseSceneClass::Customized_Render(RenderContextClass& context) {
  if (!IsVisibilityKnown) Visibility_Check(&context.Camera);
  // A visibility result serves one render only. Clearing the flag makes the next call check again,
  // unless visibility has been settled before it.
  IsVisibilityKnown = false;

  for (MultiListIteratorClass it(UpdateList); !it.Is_Done(); it.Next()) Object_Of(it.Get_Obj())->On_Frame_Update();

  for (MultiListIteratorClass it(RenderList); !it.Is_Done(); it.Next()) {
    RenderObjClass* obj = Object_Of(it.Get_Obj());
    if (!obj->Is_Visible_In_Tree()) continue;
    const auto found = ObjectLighting.find(obj);
    if (found != ObjectLighting.end() && found->second) {
      LightingEnvironmentClass& environment = *found->second;
      // Position and ambient start the environment afresh, the lights follow, and the camera
      // update comes last, when all lights are in.
      environment.Reset(obj->Get_Position(), Ambient);
      environment.Set_Fill_Intensity(Fill);
      for (MultiListIteratorClass light_it(LightList); !light_it.Is_Done(); light_it.Next()) {
        if (const auto* light = dynamic_cast<const LightClass*>(Object_Of(light_it.Get_Obj()))) {
          environment.Add_Light(*light);
        }
      }
      environment.Pre_Render_Update(context.Camera.Get_Transform());
      context.light_environment = &environment;
    } else {
      DefaultLighting->Pre_Render_Update(context.Camera.Get_Transform());
      context.light_environment = DefaultLighting.get();
    }
    if (RenderHookClass* hook = obj->Get_Render_Hook()) {
      // A hook that returns false from Pre_Render suppresses the draw, but its Post_Render still
      // runs.
      if (hook->Pre_Render(obj, context)) obj->Render(context);
      hook->Post_Render(obj, context);
    } else {
      obj->Render(context);
    }
  }
}
