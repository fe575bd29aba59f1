#pragma once
// How Create_Effect builds the kinds of effect: each kind has a builder for its class number, which
// reads the class's keys of the section and returns the new effect (or null, reported).

#include <cstdint>

#include "engine/math/vector3.h"

class ClientObjectSessionInterface;
class EffectObjectClass;
class INIClass;
class RenderObjClass;

// What the common part of Create_Effect has worked out for the kind.
struct EffectKindContext {
  const INIClass& Ini;
  const char* Section;  // "EFFECT-<n>"
  int32_t EffectNumber;
  int32_t InstanceID = 0;
  uint32_t StartTime = 0;
  uint32_t Duration = 0;
  uint32_t CycleTime = 0;
  ClientObjectSessionInterface* Client = nullptr;
  float RenderScale = 1.0f;
  Vector3 RenderHSV{0.0f, 0.0f, 0.0f};
  float SpeedUp = 1.0f;
  float Inv = 1.0f;
};

// robj: the base asset's render object (the builder adds its own reference) for the classes that
// show one, else null.
using EffectKindBuilder = EffectObjectClass* (*)(const EffectKindContext& context, RenderObjClass* robj);

// The builder of a class number (a fixed table of the kinds' files), null when the class has none.
EffectKindBuilder Get_Effect_Kind_Builder(int effect_class);

// The builders of the kinds (in the kinds' files).
EffectObjectClass* Build_RObj_Effect(const EffectKindContext& context, RenderObjClass* robj);
EffectObjectClass* Build_Warp_Effect(const EffectKindContext& context, RenderObjClass* robj);
EffectObjectClass* Build_Line_Effect(const EffectKindContext& context, RenderObjClass* robj);
EffectObjectClass* Build_Pass_Effect(const EffectKindContext& context, RenderObjClass* robj);
EffectObjectClass* Build_RObj_Look_At_Effect(const EffectKindContext& context, RenderObjClass* robj);
EffectObjectClass* Build_Attach_Effect(const EffectKindContext& context, RenderObjClass* robj);
EffectObjectClass* Build_Render_State_Effect(const EffectKindContext& context, RenderObjClass* robj);
EffectObjectClass* Build_Straight_Seek_Effect(const EffectKindContext& context, RenderObjClass* robj);
EffectObjectClass* Build_Spiral_Seek_Effect(const EffectKindContext& context, RenderObjClass* robj);
EffectObjectClass* Build_Spline_Random_Seek_Effect(const EffectKindContext& context, RenderObjClass* robj);
EffectObjectClass* Build_Linear_Random_Seek_Effect(const EffectKindContext& context, RenderObjClass* robj);
