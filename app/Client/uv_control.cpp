/*
 * Lets a caller drive the texture mapper of a render object by hand. The constructors look up the
 * mapper by material index and stage, and set its own rate to zero so that it does not move by
 * itself. The base holds one reference each on the object and the mapper until it is rebound or
 * destroyed. If the lookup fails, Mapper stays null and the setters change nothing.
 */
#include "app/Client/uv_control.h"

#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"
#include "engine/device/mapper.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/vertmat.h"

UVControlBaseClass::~UVControlBaseClass() {
  if (Mapper != nullptr) Mapper->Release_Ref();
  if (RObj != nullptr) RObj->Release_Ref();
}

void UVControlBaseClass::Bind(RenderObjClass* object, int material_index, int stage, unsigned mapper_id) {
  // The new reference is taken before the old one is released, so binding the same object again
  // cannot destroy it in between.
  if (object != nullptr) object->Add_Ref();
  if (RObj != nullptr) RObj->Release_Ref();
  RObj = object;
  if (Mapper != nullptr) Mapper->Release_Ref();
  Mapper = nullptr;
  FAIL_IF(!RObj);
  if (RObj == nullptr) return;

  TextureMapperClass* mapper = nullptr;
  if (MaterialInfoClass* info = RObj->Get_Material_Info(); info != nullptr) {
    if (const VertexMaterialClass* material = info->Peek_Vertex_Material(material_index); material != nullptr)
      mapper = material->Peek_Mapper(stage);
    info->Release_Ref();
  }
  FAIL_IF(!mapper);
  if (mapper == nullptr) return;
  // The derived classes static_cast Mapper by this id, so a mapper of another kind must never be
  // stored.
  if (mapper->Mapper_ID() == mapper_id) {
    mapper->Add_Ref();
    Mapper = mapper;
  } else {
    FAIL_IF(mapper->Mapper_ID() != mapper_id);
  }
}

UVControlClass::UVControlClass(RenderObjClass* object, int material_index, int stage) {
  Bind(object, material_index, stage, TextureMapperClass::MAPPER_ID_LINEAR_OFFSET);
  FAIL_IF(!Mapper);
  if (Mapper != nullptr) static_cast<LinearOffsetTextureMapperClass*>(Mapper)->Set_UV_Offset_Rate(Vector2(0.0f, 0.0f));
}

void UVControlClass::Set_Offset(const Vector2& uv) {
  FAIL_IF(!Mapper);
  if (Mapper != nullptr) static_cast<LinearOffsetTextureMapperClass*>(Mapper)->Set_Current_UV_Offset(uv);
}

UVFrameControlClass::UVFrameControlClass(RenderObjClass* object, int material_index, int stage) {
  Bind(object, material_index, stage, TextureMapperClass::MAPPER_ID_GRID);
  FAIL_IF(!Mapper);
  if (Mapper != nullptr) static_cast<GridTextureMapperClass*>(Mapper)->Set_Frame_Per_Second(0.0f);
}

void UVFrameControlClass::Set_Value(int frame) {
  FAIL_IF(!Mapper);
  // A negative frame becomes 0 before the conversion; -1 would otherwise turn into a huge unsigned
  // number.
  if (Mapper != nullptr) static_cast<GridTextureMapperClass*>(Mapper)->Set_Current_Frame(unsigned(frame < 0 ? 0 : frame));
}
