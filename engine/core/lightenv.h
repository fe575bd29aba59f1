#pragma once
// LightingEnvironmentClass: the lights around one object condensed into what the fixed-function
// device draws cheaply: one ambient colour and at most four directional lights, strongest first,
// with an optional fill light of the complementary hue opposite the main lights.
//
// Per object and frame: Reset at the object's centre with the scene's ambient, Add_Light for every
// light, Pre_Render_Update with the camera transform; the render context carries it and the wrapper
// takes it through Get_Device_Description.

#include "engine/device/dx8wrapper.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

class LightClass;

class LightingEnvironmentClass {
 public:
  static constexpr int MAX_LIGHTS = 4;

  struct InputLightStruct {
    Vector3 Direction;  // unit vector from the object towards the light
    Vector3 Ambient;
    Vector3 Diffuse;
    bool AmbientOnly = false;
  };
  struct OutputLightStruct {
    Vector3 Direction;  // camera space
    Vector3 Diffuse;
  };

  LightingEnvironmentClass() = default;

  void Reset(const Vector3& object_center, const Vector3& ambient);
  void Add_Light(const LightClass& light);
  void Pre_Render_Update(const Matrix3x4& camera_transform);
  void Calculate_Fill_Light();

  void Set_Fill_Intensity(float intensity) { FillIntensity = intensity; }
  float Get_Fill_Intensity() const { return FillIntensity; }
  int Get_Light_Count() const { return LightCount; }
  const InputLightStruct& Get_Input_Light(int i) const { return InputLights[i]; }
  const OutputLightStruct& Get_Output_Light(int i) const { return OutputLights[i]; }
  const Vector3& Get_Equivalent_Ambient() const { return OutputAmbient; }
  const Vector3& Get_Object_Center() const { return ObjectCenter; }

  // What the wrapper's Set_Light_Environment reads: the ambient and the camera-space lights.
  DX8LightEnvironmentDescClass Get_Device_Description() const;

 private:
  int LightCount = 0;
  Vector3 ObjectCenter{0.0f, 0.0f, 0.0f};
  InputLightStruct InputLights[MAX_LIGHTS];
  Vector3 OutputAmbient{0.0f, 0.0f, 0.0f};
  OutputLightStruct OutputLights[MAX_LIGHTS];
  InputLightStruct FillLight;
  float FillIntensity = 0.0f;
};
