#pragma once
// Horizontal bars drawn by sliding the texture of a bar model: the value 0..1 moves the texture by 0.46 of
// its height. The trailing gauge adds a second bar that lags behind a falling value, following it at a tenth
// of the full bar a second, and jumps up with a rising one; its owner sets the value every frame so that the
// trail keeps moving.
//
// The bar is the model's sub-object named by a printf pattern formatted with 0 (the trailing bar: with 1),
// or the model itself for an empty pattern. A formatted name longer than 31 characters is reported and
// binds no bar, as does a missing sub-object: the gauge then only stores its value.

#include <memory>

#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/world/accel.h"

class UVControlClass;

class GaugeGadgetClass : public SubObjectGadgetClass {
 public:
  static constexpr float V_RANGE = 0.46f;
  static constexpr int MAX_NAME = 31;

  GaugeGadgetClass(RenderObjClass* model, const char* pattern);
  ~GaugeGadgetClass() override;

  void Set_Render_Object(RenderObjClass* object) override;
  using SubObjectGadgetClass::Get_Render_Object;
  // The render-object gadget's answer (the object, its position in `position`) when `answer` is set; none
  // otherwise. The middle argument is not read by a gauge.
  RenderObjClass* Get_Render_Object(Vector3* position, int32_t, bool answer);
  // True when the bar changed.
  virtual bool Set_Value(float value);
  // The clamped value.
  virtual float Set_Value_Now(float value);

  bool Has_Bar() const { return HasBar; }
  float Get_Value() const { return Value; }

 protected:
  // Formats the pattern with n into name (at most MAX_NAME characters); false, reported, when it does not fit.
  static bool Format_Bar_Name(const char* pattern, int n, char (&name)[MAX_NAME + 1]);
  static float Clamp_Value(float value);
  // The named bar of the model, with a reference, or null.
  static RenderObjClass* Find_Bar(RenderObjClass* model, const char* pattern, int n);

 private:
  bool HasBar = false;
  std::unique_ptr<UVControlClass> UVControl;
  float Value = -1.0f;
};

class TrailingGaugeGadgetClass : public GaugeGadgetClass {
 public:
  static constexpr float TRAIL_RATE = 0.0001f;  // of the full bar per millisecond

  TrailingGaugeGadgetClass(RenderObjClass* model, const char* pattern);
  ~TrailingGaugeGadgetClass() override;

  bool Set_Value(float value) override;
  float Set_Value_Now(float value) override;

  bool Has_Trail() const { return TrailUVControl != nullptr; }
  float Get_Trail_Value() const { return TrailValue; }
  const AccelClass& Get_Trail_Mover() const { return TrailMover; }

 private:
  std::unique_ptr<UVControlClass> TrailUVControl;
  RenderObjClass* TrailBar = nullptr;
  float TrailValue = -1.0f;
  AccelClass TrailMover;
};
