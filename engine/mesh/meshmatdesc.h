#pragma once
// MeshMaterialDescClass: what each of a mesh model's material passes (up to 4, each with up to 2
// texture stages) needs per vertex and per polygon: texture coordinate arrays, vertex colours, and
// per pass a vertex material, a shader and per stage a texture, each one value for the pass or one
// per vertex (materials) or per polygon (shaders, textures). Arrays are shared between copies.

#include <cstdint>

#include "engine/math/vector2.h"
#include "engine/mesh/meshgeometry.h"
#include "engine/mesh/shader.h"

class TextureClass;
class VertexMaterialClass;

// One counted reference to a texture or vertex material; null holds nothing.
template <class T>
class MaterialRefClass {
 public:
  MaterialRefClass() = default;
  MaterialRefClass(const MaterialRefClass& that) { Set(that.Ptr); }
  MaterialRefClass& operator=(const MaterialRefClass& that) {
    Set(that.Ptr);
    return *this;
  }
  ~MaterialRefClass() { Set(nullptr); }
  void Set(T* value) {
    if (value) value->Add_Ref();
    if (Ptr) Ptr->Release_Ref();
    Ptr = value;
  }
  T* Peek() const { return Ptr; }

 private:
  T* Ptr = nullptr;
};

class MeshMaterialDescClass {
 public:
  static constexpr int MAX_PASSES = 4;
  static constexpr int MAX_STAGES = 2;
  static constexpr int MAX_UV_ARRAYS = 8;
  static constexpr int MAX_COLOR_ARRAYS = 2;

  MeshMaterialDescClass();
  MeshMaterialDescClass(const MeshMaterialDescClass& that);
  MeshMaterialDescClass& operator=(const MeshMaterialDescClass&) = delete;
  ~MeshMaterialDescClass();

  // Stores the counts and drops every array and value. Counts outside 0..65536 polygons or
  // vertices, or passes outside 0..4, are reported and taken as 0.
  void Reset(int poly_count, int vertex_count, int pass_count);

  int Get_Pass_Count() const { return PassCount; }
  // Changes the number of passes in use and nothing else; outside 0..4 it is reported and ignored.
  void Set_Pass_Count(int pass_count);
  int Get_Vertex_Count() const { return VertexCount; }
  int Get_Polygon_Count() const { return PolyCount; }

  // Every pass, stage, index, vertex or polygon argument is checked: one outside its range is
  // reported, a getter then answers null (or the word 0) and a setter does nothing.
  Vector2* Get_UV_Array(int index, bool create = false);
  int Get_UV_Source(int pass, int stage) const;
  void Set_UV_Source(int pass, int stage, int index);
  // Shares an equal coordinate array already present (same CRC-32) or adds one at the first free
  // index; with all 8 used the stage keeps its source.
  void Add_UV_Array(int pass, int stage, const Vector2* uvs, int count);
  uint32_t* Get_Color_Array(int index, bool create = false);
  void Make_Color_Array_Unique(int index);
  bool Get_Vertex_Color_Pass(int pass) const;
  void Set_Vertex_Color_Pass(int pass, bool on);

  void Set_Single_Material(VertexMaterialClass* material, int pass = 0);
  void Set_Material(int vertex, VertexMaterialClass* material, int pass = 0);
  VertexMaterialClass* Get_Material(int vertex, int pass = 0) const;  // reference added
  VertexMaterialClass* Peek_Material(int vertex, int pass = 0) const;
  bool Has_Material_Array(int pass) const;
  void Make_Material_Array(int pass);

  void Set_Single_Texture(TextureClass* texture, int pass = 0, int stage = 0);
  TextureClass* Get_Single_Texture(int pass = 0, int stage = 0) const;  // reference added
  void Set_Texture(int poly, TextureClass* texture, int pass = 0, int stage = 0);
  TextureClass* Get_Texture(int poly, int pass = 0, int stage = 0) const;  // reference added
  TextureClass* Peek_Texture(int poly, int pass = 0, int stage = 0) const;
  bool Has_Texture_Array(int pass, int stage) const;
  void Make_Texture_Array(int pass, int stage);

  void Set_Single_Shader(ShaderClass shader, int pass = 0);
  ShaderClass Get_Single_Shader(int pass = 0) const;
  void Set_Shader(int poly, ShaderClass shader, int pass = 0);
  ShaderClass Get_Shader(int poly, int pass = 0) const;
  bool Has_Shader_Array(int pass) const;
  void Make_Shader_Array(int pass);

  // No colour or UV array and no texture or vertex material, single or per element, in any pass.
  bool Is_Empty() const;
  // True when N-patch drawing is on (device up, N-patches supported, level above 1) or a texture
  // mapper of a vertex material that some pass uses needs vertex normals.
  bool Needs_Normals() const;

  // After a load: gives every pass in use a vertex material, points each material at its colour
  // and coordinate sources, switches lighting, and folds the materials' colours into the vertex
  // colours of vertex-coloured passes (those switch lighting off where only emissive colour is
  // left). Colour arrays shared with another description are made private before they change.
  void Finish_Materials(bool lighting);

  // The description of the material data that arrived for passes and stages the default one
  // already had: working supplies what it holds, defaults the rest.
  static MeshMaterialDescClass* Build_Alternate(const MeshMaterialDescClass& working,
                                                const MeshMaterialDescClass& defaults);

 private:
  using TextureRef = MaterialRefClass<TextureClass>;
  using MaterialRef = MaterialRefClass<VertexMaterialClass>;
  bool Pass_Ok(int pass) const;
  bool Stage_Ok(int pass, int stage) const;

  int PassCount = 1;
  int VertexCount = 0;
  int PolyCount = 0;
  MeshSharedArrayClass<Vector2>* UV[MAX_UV_ARRAYS] = {};
  uint32_t UVCRC[MAX_UV_ARRAYS] = {};
  int UVSource[MAX_PASSES][MAX_STAGES];
  MeshSharedArrayClass<uint32_t>* ColorArray[MAX_COLOR_ARRAYS] = {};
  int VertexColorPass[MAX_PASSES] = {};
  TextureRef Texture[MAX_PASSES][MAX_STAGES];
  ShaderClass Shader[MAX_PASSES];
  MaterialRef Material[MAX_PASSES];
  MeshSharedArrayClass<TextureRef>* TextureArray[MAX_PASSES][MAX_STAGES] = {};
  MeshSharedArrayClass<MaterialRef>* MaterialArray[MAX_PASSES] = {};
  MeshSharedArrayClass<ShaderClass>* ShaderArray[MAX_PASSES] = {};
};
