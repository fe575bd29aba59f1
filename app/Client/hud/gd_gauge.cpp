/*
 * Shows a value from 0 to 1 by shifting the texture of a bar found in a model. The constructor
 * looks the bar up and hands it to Set_Render_Object, which builds the UV control that the setters
 * move. Set_Value skips unchanged values, while Set_Value_Now writes without comparing. The
 * trailing gauge runs the same steps for a second bar, whose position comes from a mover advanced
 * inside Set_Value.
 */
#include "app/Client/hud/gd_gauge.h"

#include <cstdio>

#include "app/Client/interface/uv_control.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"

bool GaugeGadgetClass::Format_Bar_Name(const char* pattern, int n, char (&name)[MAX_NAME + 1]) {
  name[0] = '\0';
  if (pattern == nullptr) return true;
  // snprintf returns the length the whole name needs, even when it cuts it, so a result above
  // MAX_NAME shows that the name did not fit.
  const int length = std::snprintf(name, sizeof(name), pattern, n);
  const bool fits = length >= 0 && length <= MAX_NAME;
  if (!fits) {
    G_Assert_Failed("!obj_name[size]", TESS_SOURCE_NAME, __LINE__);
    name[0] = '\0';
  }
  return fits;
}

float GaugeGadgetClass::Clamp_Value(float value) {
  // Written as a negated comparison so that NaN also ends up as 0.
  if (!(value >= 0.0f)) return 0.0f;
  return value > 1.0f ? 1.0f : value;
}

RenderObjClass* GaugeGadgetClass::Find_Bar(RenderObjClass* model, const char* pattern, int n) {
  if (model == nullptr) return nullptr;
  char name[MAX_NAME + 1];
  // A name that does not fit binds nothing: a cut name could bind another part of the model.
  if (!Format_Bar_Name(pattern, n, name)) return nullptr;
  if (name[0] == '\0') {
    // The caller releases whatever it gets, so the model itself needs a reference of its own here.
    model->Add_Ref();
    return model;
  }
  return model->Get_Sub_Object_By_Name(name);
}

GaugeGadgetClass::GaugeGadgetClass(RenderObjClass* model, const char* pattern)
    : SubObjectGadgetClass(nullptr, LayerClass(), 0) {
  RenderObjClass* bar = Find_Bar(model, pattern, 0);
  if (bar != nullptr) {
    Set_Render_Object(bar);
    bar->Release_Ref();
  }
}

GaugeGadgetClass::~GaugeGadgetClass() = default;

RenderObjClass* GaugeGadgetClass::Get_Render_Object(Vector3* position, int32_t, bool answer) {
  return answer ? SubObjectGadgetClass::Get_Render_Object(position) : nullptr;
}

void GaugeGadgetClass::Set_Render_Object(RenderObjClass* object) {
  SubObjectGadgetClass::Set_Render_Object(object);
  if (object == nullptr) {
    HasBar = false;
    UVControl.reset();
    return;
  }
  // The bar gets its own copy first, so that sliding its texture does not move other objects that
  // share it.
  Make_Render_Obj_Unique(object, true);
  HasBar = true;
  UVControl = std::make_unique<UVControlClass>(object, 0, 0);
  Set_Value(0.0f);
}

bool GaugeGadgetClass::Set_Value(float value) {
  // Without a bar the value is not stored here; Set_Value_Now stores it in either case.
  if (!HasBar) return false;
  value = Clamp_Value(value);
  if (value == Value) return false;
  // A value of 0.5 shifts the texture by 0.23.
  UVControl->Set_Offset(Vector2(0.0f, value * V_RANGE));
  Value = value;
  return true;
}

float GaugeGadgetClass::Set_Value_Now(float value) {
  value = Clamp_Value(value);
  if (HasBar) UVControl->Set_Offset(Vector2(0.0f, value * V_RANGE));
  Value = value;
  return value;
}

TrailingGaugeGadgetClass::TrailingGaugeGadgetClass(RenderObjClass* model, const char* pattern)
    : GaugeGadgetClass(model, pattern) {
  if (!Has_Bar()) return;
  TrailBar = Find_Bar(model, pattern, 1);
  if (TrailBar != nullptr) {
    Make_Render_Obj_Unique(TrailBar, true);
    TrailUVControl = std::make_unique<UVControlClass>(TrailBar, 0, 0);
  }
  TrailMover.Start(0.0f, 0.0f, 0.0f);
  // The base constructor could only reach the base Set_Value, so the trail is placed here.
  // TrailValue is still -1, so the trail's 0 counts as a change and its offset is written.
  TrailingGaugeGadgetClass::Set_Value(0.0f);
}

TrailingGaugeGadgetClass::~TrailingGaugeGadgetClass() {
  TrailUVControl.reset();
  if (TrailBar != nullptr) TrailBar->Release_Ref();
}

bool TrailingGaugeGadgetClass::Set_Value(float value) {
  const bool changed = GaugeGadgetClass::Set_Value(value);
  if (changed) {
    const float v = Get_Value();
    // The comparison is with the trail, not the previous value: rising from 0.2 to 0.4 under a
    // trail at 0.6 lets the trail go on down to 0.4. A fall from 1 to 0.5 takes it 5000 ms.
    if (v > TrailValue) TrailMover.Set_Value(v, false);
    else TrailMover.Set_Target_And_Rate(v, TRAIL_RATE);
  }
  if (TrailUVControl == nullptr) return changed;
  // This runs even when the value is unchanged, which is what moves the trail between changes. The
  // result still reports the main bar alone.
  float trail = TrailMover.Is_Active() ? TrailMover.Update(float(QF3D::Get_Frame_Time())) : TrailMover.Get_Current();
  trail = Clamp_Value(trail);
  if (trail == TrailValue) return changed;
  TrailUVControl->Set_Offset(Vector2(0.0f, trail * V_RANGE));
  TrailValue = trail;
  return changed;
}

float TrailingGaugeGadgetClass::Set_Value_Now(float value) {
  value = GaugeGadgetClass::Set_Value_Now(value);
  if (TrailUVControl != nullptr) {
    TrailMover.Set_Value(value, false);
    TrailUVControl->Set_Offset(Vector2(0.0f, value * V_RANGE));
    TrailValue = value;
  }
  return value;
}
