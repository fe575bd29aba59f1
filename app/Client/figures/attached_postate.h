#pragma once
// A positional state that ties an object to a render object, or to one of its bones: the starbase
// interface and the scripted movies place objects this way. It wraps no server-driven state.

#include <cstdint>

#include "app/shared/motion/postate.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

class RenderObjClass;

class AttachedPositionalStateClass : public PositionalStateClass {
 public:
  // The render object is not owned. A state passed in is deleted at once. Without a bone name the
  // whole object is followed; a bone name the object lacks is reported and the whole object followed.
  AttachedPositionalStateClass(RenderObjClass* render_object, PositionalStateClass* discard, const char* bone_name);

  int Get_Type() override { return ATTACHED; }
  Matrix3x4 Get_Transform(uint32_t time) override;
  Vector3 Get_Position(uint32_t time) override;
  Vector3 Get_Velocity(uint32_t) override { return {0.0f, 0.0f, 0.0f}; }
  Vector3 Get_Rotation_Rate(uint32_t) override { return {0.0f, 0.0f, 0.0f}; }
  bool Has_Inner_State() override { return true; }
  PositionalStateClass* Get_Inner_State() override { return nullptr; }
  void Set_Inner_State(PositionalStateClass*) override {}

  RenderObjClass* RenderObject;
  int BoneIndex = -1;
};
