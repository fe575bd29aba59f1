#pragma once
// StarbaseSceneClass: the scene of the starbase rooms. An object registered with
// Enable_Object_Lighting gets its own lighting environment, rebuilt every frame from its position,
// the scene's ambient colour and fill value and every light of the scene (the environment keeps the
// strongest four); every other object is drawn with one shared environment that lights it evenly
// white. No device lights are set.

#include <memory>
#include <unordered_map>

#include "engine/core/lightenv.h"
#include "engine/core/scene.h"
#include "engine/math/vector3.h"

class LightClass;
class RenderObjClass;

class StarbaseSceneClass : public SceneClass {
 public:
  static constexpr int SCENE_ID_STARBASE = 0x10001;
  static constexpr float REGISTERED_FILL = 0.66f;

  StarbaseSceneClass();
  ~StarbaseSceneClass() override;

  int Get_Scene_ID() const override { return SCENE_ID_STARBASE; }
  void Add_Render_Object(RenderObjClass* obj) override;
  // Also deletes the object's own lighting environment.
  void Remove_Render_Object(RenderObjClass* obj) override;
  void Remove_All_Render_Objects() override;
  void Customized_Render(RenderContextClass& context) override;

  // Gives the object its own lighting environment (a second call replaces it).
  void Enable_Object_Lighting(RenderObjClass* obj);
  void Set_Ambient(const Vector3& color) { Ambient = color; }
  void Set_Fill(float value) { Fill = value; }
  float Get_Fill() const { return Fill; }
  const LightingEnvironmentClass* Peek_Object_Lighting(RenderObjClass* obj) const;
  const LightingEnvironmentClass& Peek_Default_Lighting() const { return *DefaultLighting; }

 private:
  LightClass* SceneLight;  // one reference held; feeds the default environment only
  std::unique_ptr<LightingEnvironmentClass> DefaultLighting;
  Vector3 Ambient{0.0f, 0.0f, 0.0f};
  float Fill = 0.5f;
  std::unordered_map<RenderObjClass*, std::unique_ptr<LightingEnvironmentClass>> ObjectLighting;
};
