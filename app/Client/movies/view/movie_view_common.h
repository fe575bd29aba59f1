#pragma once
// What the two movie views share: the camera's field of view and the small reference helpers.

#include "engine/core/rendobj.h"

namespace movie_view {

constexpr float HALF_PI = 1.5707963f;
constexpr float HORIZONTAL_HALF_FOV = 0.4886922f;
constexpr float VERTICAL_HALF_FOV = 0.3577925f;

// Drops the reference and clears the pointer.
template <typename T>
void Release(T*& object) {
  if (object != nullptr) object->Release_Ref();
  object = nullptr;
}

// Takes the object out of its scene or container, if it is in one.
inline void Take_Out(RenderObjClass* object) {
  if (object != nullptr && (object->Peek_Scene() != nullptr || object->Get_Container() != nullptr)) object->Remove();
}

}  // namespace movie_view
