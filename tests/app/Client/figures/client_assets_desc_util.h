#pragma once
// Mesh-model material descriptions for the client asset tests, reached through plain functions so
// the tests that build render-object trees need not include the mesh model headers.

#include <cstdint>

class MeshMaterialDescClass;
class TextureClass;
class VertexMaterialClass;

namespace assettest {

MeshMaterialDescClass* New_Desc(int polys, int vertices, int passes);
MeshMaterialDescClass* Copy_Desc(const MeshMaterialDescClass* desc);
void Delete_Desc(MeshMaterialDescClass* desc);

void Set_Single_Material(MeshMaterialDescClass* desc, VertexMaterialClass* vm, int pass = 0);
// Per-vertex materials of pass 0.
void Set_Vertex_Material(MeshMaterialDescClass* desc, int vertex, VertexMaterialClass* vm);
void Set_Single_Texture(MeshMaterialDescClass* desc, TextureClass* texture, int pass = 0, int stage = 0);
void Set_Single_Shader(MeshMaterialDescClass* desc, uint32_t bits, int pass = 0);
void Make_Shader_Array(MeshMaterialDescClass* desc);
// A vertex colour array 0 with every vertex the colour.
void Fill_Colors(MeshMaterialDescClass* desc, uint32_t argb);

uint32_t Single_Shader(const MeshMaterialDescClass* desc, int pass = 0);
uint32_t Poly_Shader(const MeshMaterialDescClass* desc, int poly);
TextureClass* Single_Texture(const MeshMaterialDescClass* desc, int pass = 0, int stage = 0);
VertexMaterialClass* Single_Material(const MeshMaterialDescClass* desc, int pass = 0);
uint32_t Color(const MeshMaterialDescClass* desc, int vertex);
int Pass_Count(const MeshMaterialDescClass* desc);

}  // namespace assettest
