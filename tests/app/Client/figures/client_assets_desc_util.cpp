/*
 * Wraps a mesh material description in free functions, so a caller needs only the forward-declared
 * types. New_Desc and Copy_Desc hand over an object that the caller owns and ends with
 * Delete_Desc. The setters forward to the description, and the shader readers give back plain bits
 * that a test can compare.
 */
#include "client_assets_desc_util.h"

#include "engine/mesh/meshmatdesc.h"

namespace assettest {

MeshMaterialDescClass* New_Desc(int polys, int vertices, int passes) {
  auto* d = new MeshMaterialDescClass;
  d->Reset(polys, vertices, passes);
  return d;
}
MeshMaterialDescClass* Copy_Desc(const MeshMaterialDescClass* desc) { return new MeshMaterialDescClass(*desc); }
void Delete_Desc(MeshMaterialDescClass* desc) { delete desc; }

void Set_Single_Material(MeshMaterialDescClass* desc, VertexMaterialClass* vm, int pass) { desc->Set_Single_Material(vm, pass); }
// The array is made on the first call only; later calls write into the same one, so materials can
// be given vertex by vertex.
void Set_Vertex_Material(MeshMaterialDescClass* desc, int vertex, VertexMaterialClass* vm) {
  if (!desc->Has_Material_Array(0)) desc->Make_Material_Array(0);
  desc->Set_Material(vertex, vm, 0);
}
void Set_Single_Texture(MeshMaterialDescClass* desc, TextureClass* texture, int pass, int stage) {
  desc->Set_Single_Texture(texture, pass, stage);
}
void Set_Single_Shader(MeshMaterialDescClass* desc, uint32_t bits, int pass) { desc->Set_Single_Shader(ShaderClass(bits), pass); }
void Make_Shader_Array(MeshMaterialDescClass* desc) { desc->Make_Shader_Array(0); }
void Fill_Colors(MeshMaterialDescClass* desc, uint32_t argb) {
  uint32_t* c = desc->Get_Color_Array(0, true);
  for (int v = 0; v < desc->Get_Vertex_Count(); ++v) c[v] = argb;
}

uint32_t Single_Shader(const MeshMaterialDescClass* desc, int pass) { return desc->Get_Single_Shader(pass).Get_Bits(); }
uint32_t Poly_Shader(const MeshMaterialDescClass* desc, int poly) { return desc->Get_Shader(poly, 0).Get_Bits(); }
TextureClass* Single_Texture(const MeshMaterialDescClass* desc, int pass, int stage) { return desc->Peek_Texture(0, pass, stage); }
VertexMaterialClass* Single_Material(const MeshMaterialDescClass* desc, int pass) { return desc->Peek_Material(0, pass); }
// The cast is there because Get_Color_Array is not const; nothing is written. Array 0 must exist,
// as it does after Fill_Colors, since the result is indexed directly.
uint32_t Color(const MeshMaterialDescClass* desc, int vertex) {
  return const_cast<MeshMaterialDescClass*>(desc)->Get_Color_Array(0)[vertex];
}
int Pass_Count(const MeshMaterialDescClass* desc) { return desc->Get_Pass_Count(); }

}  // namespace assettest
