#pragma once
// MeshDataClass: the shared, reference-counted model of a mesh: the geometry plus its material
// description and material info, the polygon renderers the batching mesh renderer keeps for it and
// its N-patch gap filler. Every mesh object made from one prototype holds the same model until it
// asks for a private copy. Load_Q3D is the full reader of the Q3D mesh chunk (0x0000): geometry,
// material sets and passes, and the legacy material chunks.

#include <cstdint>

#include "Qflib/hook_census.h"
#include "Qflib/multilist.h"
#include "engine/mesh/meshgeometry.h"
#include "engine/mesh/meshmatdesc.h"
#include "engine/mesh/shader.h"

class ChunkReaderClass;
class HTreeClass;
class MaterialInfoClass;
class MaterialPassClass;
class MeshClass;
class RenderObjClass;
class MeshDataClass;
class NPatchGapFillerClass;
class SpecialRenderContextClass;
class TextureClass;

// One run of a model's triangles as the mesh renderer placed them in its shared buffers. The
// renderer's polygon renderers derive from it and stand in their model's list; the mesh object
// reads these fields to draw its extra material passes.
class MeshPolygonRunClass : public MultiLinkObjectClass {
 public:
  unsigned StartIndex = 0;      // first index in the container's index buffer
  unsigned IndexCount = 0;      // indices of the run (a strip: triangles + 2)
  unsigned MinVertexIndex = 0;  // smallest vertex index the run uses
  unsigned VertexCount = 0;     // vertices from MinVertexIndex the run spans
  bool Strip = false;
  uint16_t VertexOffset = 0;    // where the model's vertices start in the container's vertex buffer
};

// What the batching mesh renderer offers models and mesh objects. The renderer fills the entries
// when it starts; while an entry is empty its step is skipped, so a model never registers and a
// mesh object queues nothing.
struct MeshRendererHooks {
  // Builds the model's polygon renderers and appends them to Peek_Polygon_Renderer_List (each a
  // MeshPolygonRunClass), or takes them out again.
  void (*Register_Mesh_Type)(MeshDataClass* model) = nullptr;
  void (*Unregister_Mesh_Type)(MeshDataClass* model) = nullptr;
  // A texture of a pass and stage of the model changed from old_texture to new_texture.
  void (*Change_Polygon_Renderer_Texture)(MeshDataClass* model, TextureClass* old_texture,
                                          TextureClass* new_texture, int pass, int stage) = nullptr;
  // This frame's queues (mesh objects call them from Render, with a registered model):
  // every polygon renderer of the mesh's model on its texture category;
  void (*Add_Render_Tasks)(MeshClass* mesh) = nullptr;
  // one extra material pass on the container of the model's first polygon renderer, on its
  // delayed list or its visible list;
  void (*Add_Material_Pass)(MeshClass* mesh, MaterialPassClass* pass, bool delayed) = nullptr;
  // a skin on that container's list of visible skins;
  void (*Add_Visible_Skin)(MeshClass* mesh) = nullptr;
  // a decal mesh, drawn after the containers.
  void (*Add_Decal_Mesh)(RenderObjClass* decal_mesh) = nullptr;
};
extern MeshRendererHooks MeshRenderer;

// The mesh library's slots (MeshRenderer, the mesh's decal factory and triangle rasterizer, the
// shatter system's tree source, the shader-mesh loader's registration) for the start-up check
// (Qflib/hook_census.h).
HookSlotTable Engine_Mesh_Hook_Slots();

class MeshDataClass : public MeshGeometryClass {
 public:
  // Chunk ids of the materials and the legacy data (the geometry ids are MeshGeometryClass's).
  enum : uint32_t {
    CHUNK_LEGACY_UVS = 0x0005,
    CHUNK_LEGACY_COLORS = 0x000D,
    CHUNK_LEGACY_MATERIALS = 0x0015,
    CHUNK_LEGACY_MATERIAL = 0x0016,
    CHUNK_LEGACY_MATERIAL_NAME = 0x0017,
    CHUNK_LEGACY_MATERIAL_INFO = 0x0018,
    CHUNK_LEGACY_TEXTURE = 0x0019,
    CHUNK_LEGACY_TEXTURE_NAME = 0x001A,
    CHUNK_LEGACY_TEXTURE_INFO = 0x001B,
    CHUNK_LEGACY_ALPHA_TEXTURE = 0x001E,
    CHUNK_LEGACY_TRI_MATERIALS = 0x0021,
    CHUNK_UNLIT_SET = 0x0023,
    CHUNK_PRELIT_VERTEX_SET = 0x0024,
    CHUNK_PRELIT_MULTI_PASS_SET = 0x0025,
    CHUNK_PRELIT_MULTI_TEXTURE_SET = 0x0026,
    CHUNK_MATERIAL_INFO = 0x0028,
    CHUNK_SHADERS = 0x0029,
    CHUNK_VERTEX_MATERIALS = 0x002A,
    CHUNK_TEXTURES = 0x0030,
    CHUNK_MATERIAL_PASS = 0x0038,
    CHUNK_VERTEX_MATERIAL_IDS = 0x0039,
    CHUNK_SHADER_IDS = 0x003A,
    CHUNK_DIFFUSE_COLORS = 0x003B,
    CHUNK_ILLUMINATION_COLORS = 0x003C,
    CHUNK_TEXTURE_STAGE = 0x0048,
    CHUNK_TEXTURE_IDS = 0x0049,
    CHUNK_STAGE_UVS = 0x004A,
    CHUNK_PER_FACE_UV_INDICES = 0x004B,
  };
  // The longest legacy material name (with its zero) and texture name the reader takes.
  static constexpr uint32_t MAX_LEGACY_NAME = 256;
  static constexpr uint32_t MAX_LEGACY_TEXTURE_NAME = 511;
  // More shaders, vertex materials or textures than this in one file are refused.
  static constexpr uint32_t MAX_MATERIAL_LIST = 65536;

  MeshDataClass();
  // Shares the geometry arrays, copies both descriptions and the material info (vertex materials
  // cloned, textures shared) and remaps the copy's description onto its own materials. No polygon
  // renderers and no gap filler.
  MeshDataClass(const MeshDataClass& that);
  MeshDataClass& operator=(const MeshDataClass&) = delete;
  ~MeshDataClass() override;

  void Reset(int poly_count, int vertex_count, int pass_count);
  // 0, or 2 (or a vertex material's code) for a file that cannot be read whole.
  int Load_Q3D(ChunkReaderClass& reader) override;

  // Builds or drops the gap filler, then registers with the mesh renderer.
  void Register_For_Rendering();
  bool Needs_Normals() const;
  void Replace_Texture(TextureClass* old_texture, TextureClass* new_texture);

  void Make_Color_Array_Unique(int index);
  ShaderClass Get_Single_Shader(int pass = 0) const;
  void Set_Single_Shader(ShaderClass shader, int pass = 0);
  ShaderClass Get_Shader(int poly, int pass = 0) const;
  void Set_Shader(int poly, ShaderClass shader, int pass = 0);

  MeshMaterialDescClass* Peek_Current_Material_Desc() const { return CurrentMatDesc; }
  MeshMaterialDescClass* Peek_Default_Material_Desc() const { return DefaultMatDesc; }
  MeshMaterialDescClass* Peek_Alternate_Material_Desc() const { return AlternateMatDesc; }
  // With a reference added; null when none.
  MaterialInfoClass* Get_Material_Info() const;
  MaterialInfoClass* Peek_Material_Info() const { return MatInfo; }
  MultiLinkListClass& Peek_Polygon_Renderer_List() { return PolygonRenderers; }
  const MultiLinkListClass& Peek_Polygon_Renderer_List() const { return PolygonRenderers; }
  NPatchGapFillerClass* Peek_Gap_Filler() const { return GapFiller; }
  void Set_Sort_Level(int level) { SortLevel = int8_t(level); }
  void Set_Flags(uint32_t flags) { Flags = flags; }

  // Draws into the byte raster a special render context carries. No context carries one here, so
  // this draws nothing and answers 0.
  int Render_To_Raster(SpecialRenderContextClass& context, const Matrix3x4& transform, const HTreeClass* tree);

 private:
  class MeshLoadContextClass;
  friend class MeshLoadContextClass;
  friend class NPatchGapFillerClass;

  int Read_Chunk(ChunkReaderClass& reader, MeshLoadContextClass& context);
  int Read_Legacy_Materials(ChunkReaderClass& reader, MeshLoadContextClass& context);
  int Read_Legacy_Triangle_Materials(ChunkReaderClass& reader, MeshLoadContextClass& context);
  void Install_Materials(MeshLoadContextClass& context);
  void Post_Load();
  void Apply_Fog_On_Load();
  void Apply_Sort_Level_On_Load();

  MeshMaterialDescClass* DefaultMatDesc;
  MeshMaterialDescClass* AlternateMatDesc = nullptr;
  MeshMaterialDescClass* CurrentMatDesc;
  MaterialInfoClass* MatInfo;
  MultiLinkListClass PolygonRenderers;
  NPatchGapFillerClass* GapFiller = nullptr;
};
