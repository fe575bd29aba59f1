#pragma once
// Texture-position controllers: a gauge, a scrolling bar or a multi-frame icon of an interface model
// moves the texture of one material instead of its geometry. A controller binds to the texture mapper
// of one stage of one vertex material of a render object, stops the mapper's own animation and lets
// the caller set the position: a UV offset on a linear-offset mapper, a frame on a grid mapper. A
// controller that could not bind reports it and ignores later calls.

#include "engine/math/vector2.h"

class RenderObjClass;
class TextureMapperClass;

class UVControlBaseClass {
 public:
  virtual ~UVControlBaseClass();
  UVControlBaseClass(const UVControlBaseClass&) = delete;
  UVControlBaseClass& operator=(const UVControlBaseClass&) = delete;

  bool Is_Bound() const { return Mapper != nullptr; }
  TextureMapperClass* Peek_Mapper() const { return Mapper; }

 protected:
  UVControlBaseClass() = default;
  // Takes the mapper of that material and stage when it has the expected id.
  void Bind(RenderObjClass* object, int material_index, int stage, unsigned mapper_id);

  RenderObjClass* RObj = nullptr;
  TextureMapperClass* Mapper = nullptr;
};

// On a linear-offset mapper: the offset is set, never scrolled.
class UVControlClass : public UVControlBaseClass {
 public:
  UVControlClass(RenderObjClass* object, int material_index, int stage);
  void Set_Offset(const Vector2& uv);
};

// On a grid mapper: the frame is set, never played.
class UVFrameControlClass : public UVControlBaseClass {
 public:
  UVFrameControlClass(RenderObjClass* object, int material_index, int stage);
  void Set_Value(int frame);
};
