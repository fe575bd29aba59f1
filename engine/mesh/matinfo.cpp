#include "engine/mesh/matinfo.h"

#include "app/dbgmgr/debug_report.h"
#include "engine/device/texture.h"
#include "engine/mesh/vertmat.h"

MaterialInfoClass::MaterialInfoClass() {
  VertexMaterials.reserve(10);
  Textures.reserve(10);
}

MaterialInfoClass::MaterialInfoClass(const MaterialInfoClass& src) : RefCountedClass() {
  VertexMaterials.reserve(src.VertexMaterials.size());
  for (VertexMaterialClass* m : src.VertexMaterials) VertexMaterials.push_back(new VertexMaterialClass(*m));
  for (TextureClass* t : src.Textures) Add_Texture(t);
}

MaterialInfoClass::~MaterialInfoClass() { Free(); }

int MaterialInfoClass::Add_Texture(TextureClass* texture) {
  if (REPORT_IF(texture == nullptr)) return -1;
  texture->Add_Ref();
  Textures.push_back(texture);
  return int(Textures.size()) - 1;
}

int MaterialInfoClass::Add_Vertex_Material(VertexMaterialClass* material) {
  if (REPORT_IF(material == nullptr)) return -1;
  material->Add_Ref();
  VertexMaterials.push_back(material);
  return int(VertexMaterials.size()) - 1;
}

TextureClass* MaterialInfoClass::Peek_Texture(int index) const {
  return index >= 0 && index < Texture_Count() ? Textures[size_t(index)] : nullptr;
}

VertexMaterialClass* MaterialInfoClass::Peek_Vertex_Material(int index) const {
  return index >= 0 && index < Vertex_Material_Count() ? VertexMaterials[size_t(index)] : nullptr;
}

TextureClass* MaterialInfoClass::Get_Texture(int index) {
  if (REPORT_IF(index < 0 || index >= Texture_Count())) return nullptr;
  TextureClass* t = Textures[size_t(index)];
  t->Add_Ref();
  return t;
}

VertexMaterialClass* MaterialInfoClass::Get_Vertex_Material(int index) {
  if (REPORT_IF(index < 0 || index >= Vertex_Material_Count())) return nullptr;
  VertexMaterialClass* m = VertexMaterials[size_t(index)];
  m->Add_Ref();
  return m;
}

void MaterialInfoClass::Free() {
  for (VertexMaterialClass* m : VertexMaterials) m->Release_Ref();
  for (TextureClass* t : Textures) t->Release_Ref();
  VertexMaterials.clear();
  Textures.clear();
}
