/*
 * Keeps the vertex materials and textures of a mesh in indexed lists, one reference per entry, and
 * translates pointers from one such set to another. Entry i of a copied info stands for entry i of
 * its source, and the remap relies on that when it pairs two infos. The pairs are taken once, as
 * bare pointers kept alive only through the two infos, so neither info may be freed or have
 * entries replaced while a remap of it is in use.
 */
#include "engine/mesh/matinfo.h"

#include <algorithm>

#include "base/report/debug_report.h"
#include "engine/device/texture.h"
#include "engine/mesh/meshmatdesc.h"
#include "engine/mesh/vertmat.h"

MaterialInfoClass::MaterialInfoClass() {
  VertexMaterials.reserve(10);
  Textures.reserve(10);
}

MaterialInfoClass::MaterialInfoClass(const MaterialInfoClass& src) : RefCountedClass() {
  VertexMaterials.reserve(src.VertexMaterials.size());
  // No Add_Ref here: the reference a new object starts with is the one Free releases later. The
  // source order is kept, so indices mean the same in the copy.
  for (VertexMaterialClass* m : src.VertexMaterials) VertexMaterials.push_back(new VertexMaterialClass(*m));
  for (TextureClass* t : src.Textures) Add_Texture(t);
}

MaterialInfoClass::~MaterialInfoClass() { Free(); }

int MaterialInfoClass::Add_Texture(TextureClass* texture) {
  if (REPORT_IF(texture == nullptr)) return -1;
  // Duplicates are not looked for: adding a texture twice gives two indices and two references.
  texture->Add_Ref();
  Textures.push_back(texture);
  return int(Textures.size()) - 1;
}

bool MaterialInfoClass::Set_Texture(int index, TextureClass* texture) {
  if (REPORT_IF(texture == nullptr) || REPORT_IF(index < 0 || index >= Texture_Count())) return false;
  // Adding first keeps the texture alive when the slot already holds the same one.
  texture->Add_Ref();
  if (Textures[size_t(index)] != nullptr) Textures[size_t(index)]->Release_Ref();
  Textures[size_t(index)] = texture;
  return true;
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
  // The slot cannot be null, because both Add_Texture and Set_Texture refuse a null texture.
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

template <class T>
T* MaterialRemapClass::Pairs<T>::Find(T* src) {
  if (!src) return nullptr;
  // Last holds the index of the latest match, so a run of vertices or polygons with the same
  // element costs one comparison each. A source element listed twice maps to its first pair.
  if (Last < List.size() && List[Last].first == src) return List[Last].second;
  for (size_t i = 0; i < List.size(); ++i) {
    if (List[i].first == src) {
      Last = i;
      return List[i].second;
    }
  }
  return nullptr;
}

MaterialRemapClass::MaterialRemapClass(MaterialInfoClass* src, MaterialInfoClass* dst) : Src(src), Dst(dst) {
  if (REPORT_IF(src == nullptr || dst == nullptr)) {
    // With both null the destructor releases nothing, and the empty lists map every element to
    // null.
    Src = Dst = nullptr;
    return;
  }
  Src->Add_Ref();
  Dst->Add_Ref();
  REPORT_IF(src->Vertex_Material_Count() != dst->Vertex_Material_Count() ||
            src->Texture_Count() != dst->Texture_Count());
  // The loop follows the source's count, and Peek gives null past the end of the destination: 5
  // materials against 3 pair the last two with null.
  for (int i = 0; i < src->Vertex_Material_Count(); ++i)
    Materials.List.emplace_back(src->Peek_Vertex_Material(i), dst->Peek_Vertex_Material(i));
  for (int i = 0; i < src->Texture_Count(); ++i) Textures.List.emplace_back(src->Peek_Texture(i), dst->Peek_Texture(i));
}

MaterialRemapClass::~MaterialRemapClass() {
  if (Src) Src->Release_Ref();
  if (Dst) Dst->Release_Ref();
}

VertexMaterialClass* MaterialRemapClass::Remap_Vertex_Material(VertexMaterialClass* src) { return Materials.Find(src); }

TextureClass* MaterialRemapClass::Remap_Texture(TextureClass* src) { return Textures.Find(src); }

void MaterialRemapClass::Remap(const MeshMaterialDescClass& src, MeshMaterialDescClass& dst) {
  // An empty source list leaves that kind in dst as it is; without this check each lookup would
  // give null and wipe it.
  const bool materials = !Materials.List.empty(), textures = !Textures.List.empty();
  const int passes = std::min(src.Get_Pass_Count(), MeshMaterialDescClass::MAX_PASSES);
  const int vertices = std::min(src.Get_Vertex_Count(), dst.Get_Vertex_Count());
  const int polys = std::min(src.Get_Polygon_Count(), dst.Get_Polygon_Count());
  // With 100 vertices in src and 80 in dst, the first 80 are handled and the difference is
  // reported.
  REPORT_IF(vertices != src.Get_Vertex_Count() || polys != src.Get_Polygon_Count());
  for (int p = 0; p < passes && materials; ++p) {
    if (src.Has_Material_Array(p)) {
      for (int v = 0; v < vertices; ++v) dst.Set_Material(v, Materials.Find(src.Peek_Material(v, p)), p);
    } else {
      // Without an array the pass has one material, which vertex 0 stands for.
      dst.Set_Single_Material(Materials.Find(src.Peek_Material(0, p)), p);
    }
  }
  for (int p = 0; p < passes && textures; ++p) {
    for (int s = 0; s < MeshMaterialDescClass::MAX_STAGES; ++s) {
      if (src.Has_Texture_Array(p, s)) {
        for (int t = 0; t < polys; ++t) dst.Set_Texture(t, Textures.Find(src.Peek_Texture(t, p, s)), p, s);
      } else {
        dst.Set_Single_Texture(Textures.Find(src.Peek_Texture(0, p, s)), p, s);
      }
    }
  }
}
