/*
 * Supplies a position and transform that follow a render object, or one of its bones when a bone
 * name was given. The constructor looks the bone up once, and both getters read the object at the
 * moment of the call and ignore their argument.
 */
#include "app/Client/figures/attached_postate.h"

#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

AttachedPositionalStateClass::AttachedPositionalStateClass(RenderObjClass* render_object,
                                                           PositionalStateClass* discard, const char* bone_name)
    : RenderObject(render_object) {
  // Ownership of this state passes to the constructor, so the caller must not use it afterwards.
  delete discard;
  G_ASSERT(RenderObject);
  if (bone_name != nullptr && RenderObject != nullptr) {
    BoneIndex = RenderObject->Get_Bone_Index(bone_name);
    G_ASSERT(BoneIndex > 0);
  }
}

Matrix3x4 AttachedPositionalStateClass::Get_Transform(uint32_t) {
  G_ASSERT(RenderObject);
  if (RenderObject == nullptr) return Matrix3x4();
  // Indices below 1 mean that no bone is followed, so the object's own transform is used.
  if (BoneIndex < 1) return RenderObject->Get_Transform();
  // A contained object depends on its container, whose sub-object transforms are refreshed before
  // the bone is read.
  if (RenderObject->Get_Container() != nullptr) RenderObject->Get_Container()->Refresh_Sub_Object_Transforms();
  return RenderObject->Get_Bone_Transform(BoneIndex);
}

Vector3 AttachedPositionalStateClass::Get_Position(uint32_t) {
  G_ASSERT(RenderObject);
  if (RenderObject == nullptr) return {0.0f, 0.0f, 0.0f};
  if (BoneIndex >= 1) return RenderObject->Get_Bone_Transform(BoneIndex).Get_Translation();
  return RenderObject->Get_Transform().Get_Translation();
}
