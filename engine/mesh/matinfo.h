#pragma once
// MaterialInfoClass: the vertex materials and textures a mesh model owns, each held by one
// reference; what callers get to change a model's materials.

#include <vector>

#include "Qflib/refcount.h"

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

  // Releases every element; the lists keep their room.
  void Free();

 private:
  std::vector<VertexMaterialClass*> VertexMaterials;
  std::vector<TextureClass*> Textures;
};
