#pragma once
// MaterialInfoClass: the vertex materials and textures a mesh model owns, each held by one
// reference; what callers get to change a model's materials.

#include <cstddef>
#include <utility>
#include <vector>

#include "Qflib/refcount.h"

class MeshMaterialDescClass;
class TextureClass;
class VertexMaterialClass;

class MaterialInfoClass : public RefCountedClass {
 public:
  MaterialInfoClass();
  // Each vertex material becomes a new copy; the textures are shared.
  MaterialInfoClass(const MaterialInfoClass& src);
  MaterialInfoClass& operator=(const MaterialInfoClass&) = delete;
  ~MaterialInfoClass() override;

  // Each adds a reference to a non-null element and returns its index; a null one is reported and
  // gives -1.
  int Add_Texture(TextureClass* texture);
  int Add_Vertex_Material(VertexMaterialClass* material);

  int Texture_Count() const { return int(Textures.size()); }
  int Vertex_Material_Count() const { return int(VertexMaterials.size()); }
  // With a reference added; null (reported) for an index outside the list.
  TextureClass* Get_Texture(int index);
  VertexMaterialClass* Get_Vertex_Material(int index);
  // Without a reference; null for an index outside the list.
  TextureClass* Peek_Texture(int index) const;
  VertexMaterialClass* Peek_Vertex_Material(int index) const;

  // Puts the texture in slot index (a reference added to it, the old one released); false, with a
  // report, for a null texture or an index outside the list.
  bool Set_Texture(int index, TextureClass* texture);

  // Releases every element; the lists keep their room.
  void Free();

 private:
  std::vector<VertexMaterialClass*> VertexMaterials;
  std::vector<TextureClass*> Textures;
};

// Pairs, by index, the vertex materials and textures of a source info with those of a destination
// info (a model and its private copy), and carries a material description over to the copy's.
class MaterialRemapClass {
 public:
  // Both infos gain a reference for the table's life. Lists of different lengths pair what they
  // can (reported); the rest maps to null.
  MaterialRemapClass(MaterialInfoClass* src, MaterialInfoClass* dst);
  ~MaterialRemapClass();
  MaterialRemapClass(const MaterialRemapClass&) = delete;
  MaterialRemapClass& operator=(const MaterialRemapClass&) = delete;

  // The paired destination element; null for null or an element not in the source list.
  VertexMaterialClass* Remap_Vertex_Material(VertexMaterialClass* src);
  TextureClass* Remap_Texture(TextureClass* src);
  // Replaces in dst every vertex material (when the source info lists any) and every texture (when
  // it lists any) that src uses by its pair, per vertex or polygon where src has arrays.
  void Remap(const MeshMaterialDescClass& src, MeshMaterialDescClass& dst);

 private:
  template <class T>
  struct Pairs {
    std::vector<std::pair<T*, T*>> List;
    size_t Last = 0;
    T* Find(T* src);
  };
  MaterialInfoClass* Src;
  MaterialInfoClass* Dst;
  Pairs<VertexMaterialClass> Materials;
  Pairs<TextureClass> Textures;
};
