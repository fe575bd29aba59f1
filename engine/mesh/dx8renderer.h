#pragma once
// DX8MeshRenderer: the one batching renderer of mesh models.
//
// Registration: the first time a model is drawn, its vertices are copied into a vertex buffer shared
// with other models of the same vertex format (a container), and its polygons are grouped, pass by
// pass, into texture categories (same two textures, same vertex material CRC, same shader) whose
// indices go into the container's shared index buffer. Each run of one model's polygons in one
// category is a polygon renderer that the model keeps in its polygon-renderer list.
//
// Frame queues: visible meshes queue their polygon renderers on their categories, extra material
// passes on the container, skins on their skin container and decal meshes on the renderer; Flush
// draws container by container and category by category, so that buffers, textures, material and
// shader change as rarely as possible. Everything queued holds a reference until drawn.
//
// Containers and categories emptied during a frame are deleted at its end
// (Clear_Pending_Delete_Lists); Invalidate drops everything and every model registers again when it
// is next drawn. Main thread only; the task-node pools take their spin lock.

#include <cstdint>
#include <vector>

#include "Qflib/multilist.h"
#include "engine/mesh/meshdata.h"
#include "engine/mesh/shader.h"

class CameraClass;
class IndexBufferClass;
class MaterialPassClass;
class MeshClass;
class RenderObjClass;
class TextureClass;
class VertexBufferClass;
class VertexMaterialClass;
class TextureCategoryClass;
class VertexFormatContainerClass;

// The vertex format a model is registered with.
uint32_t Compute_Mesh_FVF(const MeshDataClass* model);

// One model's polygons of one category: a run of the container's index buffer.
class PolygonRendererClass : public MeshPolygonRunClass {
 public:
  PolygonRendererClass(MeshDataClass* model, TextureCategoryClass* category)
      : Model(model), Category(category) {}
  ~PolygonRendererClass() override;
  MeshDataClass* Peek_Model() const { return Model; }
  TextureCategoryClass* Peek_Category() const { return Category; }
  void Set_Category(TextureCategoryClass* category) { Category = category; }

 private:
  MeshDataClass* Model;
  TextureCategoryClass* Category;
};

class TextureCategoryClass : public MultiLinkObjectClass {
 public:
  TextureCategoryClass(VertexFormatContainerClass* container, TextureClass* const textures[2], ShaderClass shader,
                       VertexMaterialClass* material, int pass);
  ~TextureCategoryClass() override;
  TextureCategoryClass(const TextureCategoryClass&) = delete;
  TextureCategoryClass& operator=(const TextureCategoryClass&) = delete;

  TextureClass* Peek_Texture(int stage) const { return Textures[stage & 1]; }
  VertexMaterialClass* Peek_Material() const { return Material; }
  uint32_t Get_Material_CRC() const { return MaterialCRC; }
  ShaderClass Get_Shader() const { return Shader; }
  int Get_Pass() const { return Pass; }
  VertexFormatContainerClass* Peek_Container() const { return Container; }
  bool Matches(TextureClass* const textures[2], uint32_t material_crc, ShaderClass shader) const;

  void Add_Polygon_Renderer(PolygonRendererClass* renderer);
  // Takes the renderer out; an emptied category leaves its container and waits for the end of the
  // frame to be deleted (with the container when that was its last category).
  void Remove_Polygon_Renderer(PolygonRendererClass* renderer);
  const MultiLinkListClass& Peek_Polygon_Renderers() const { return PolygonRenderers; }

  void Add_Render_Task(PolygonRendererClass* renderer, MeshClass* mesh);
  bool Has_Render_Tasks() const { return RenderTaskHead != nullptr; }
  // Makes the category's textures, material and shader current and draws its tasks, newest first.
  void Render();

  // A queued draw of one polygon renderer for one mesh (pooled).
  struct PolygonRenderTask;

 private:
  friend class VertexFormatContainerClass;
  friend class DX8MeshRenderer;

  VertexFormatContainerClass* Container;
  TextureClass* Textures[2] = {};
  ShaderClass Shader;
  VertexMaterialClass* Material = nullptr;
  uint32_t MaterialCRC = 0;
  int Pass;
  MultiLinkListClass PolygonRenderers;
  PolygonRenderTask* RenderTaskHead = nullptr;
  bool InVisibleList = false;
};

class VertexFormatContainerClass : public MultiLinkObjectClass {
 public:
  static constexpr int MAX_PASSES = 4;

  VertexFormatContainerClass(uint32_t fvf, bool sorting);
  ~VertexFormatContainerClass() override;
  VertexFormatContainerClass(const VertexFormatContainerClass&) = delete;
  VertexFormatContainerClass& operator=(const VertexFormatContainerClass&) = delete;

  virtual void Render() = 0;
  virtual void Add_Mesh(MeshDataClass* model) = 0;
  virtual bool Check_If_Mesh_Fits(const MeshDataClass* model) const = 0;
  virtual void Add_Delayed_Material_Pass(MaterialPassClass* pass, MeshClass* mesh) = 0;
  virtual void Render_Delayed_Material_Passes() {}
  virtual bool Is_Skin() const { return false; }

  void Add_Visible_Material_Pass(MaterialPassClass* pass, MeshClass* mesh);

  // Moves the model's polygon renderers of a pass whose stage texture is old_texture to the
  // categories with new_texture in that stage (made when missing).
  static void Change_Polygon_Renderer_Texture(MultiLinkListClass& renderers, TextureClass* old_texture,
                                              TextureClass* new_texture, int pass, int stage);

  uint32_t Get_FVF() const { return FVF; }
  bool Is_Sorting() const { return Sorting; }
  IndexBufferClass* Peek_Index_Buffer() const { return IndexBuffer; }
  unsigned Get_Used_Indices() const { return UsedIndices; }
  int Get_UV_Count() const { return UVCount; }
  const std::vector<TextureCategoryClass*>& Peek_Categories(int pass) const { return Categories[pass & 3]; }
  bool Has_Categories() const;
  // Indices the model takes in a container (every pass).
  static unsigned Needed_Indices(const MeshDataClass* model);

  // A queued extra material pass over one mesh (pooled).
  struct MaterialPassTask;

 protected:
  friend class TextureCategoryClass;
  friend class DX8MeshRenderer;

  // Groups the model's polygons pass by pass into categories and writes their indices (plus
  // vertex_offset) into the index buffer.
  void Generate_Texture_Categories(MeshDataClass* model, unsigned vertex_offset, bool npatches);
  bool Indices_Fit(const MeshDataClass* model) const;
  TextureCategoryClass* Find_Or_Create_Category(TextureClass* const textures[2], VertexMaterialClass* material,
                                                ShaderClass shader, int pass);
  void Remove_Category(TextureCategoryClass* category);
  void Render_Visible_Categories();
  static void Render_Material_Pass_List(MaterialPassTask*& head, MaterialPassTask*& tail, IndexBufferClass* ib);
  static void Append_Task(MaterialPassTask*& head, MaterialPassTask*& tail, MaterialPassClass* pass, MeshClass* mesh);
  static void Drop_Tasks(MaterialPassTask*& head, MaterialPassTask*& tail);

  std::vector<TextureCategoryClass*> Categories[MAX_PASSES];
  std::vector<TextureCategoryClass*> VisibleCategories[MAX_PASSES];  // newest at the back
  MaterialPassTask* VisiblePassHead = nullptr;
  MaterialPassTask* VisiblePassTail = nullptr;
  IndexBufferClass* IndexBuffer = nullptr;
  unsigned UsedIndices = 0;
  uint32_t FVF;
  int UVCount = 0;
  bool Sorting;
  bool AnythingToRender = false;
  bool AnythingDelayed = false;
};

class RigidVertexFormatContainerClass : public VertexFormatContainerClass {
 public:
  RigidVertexFormatContainerClass(uint32_t fvf, bool sorting) : VertexFormatContainerClass(fvf, sorting) {}
  ~RigidVertexFormatContainerClass() override;
  void Render() override;
  void Add_Mesh(MeshDataClass* model) override;
  bool Check_If_Mesh_Fits(const MeshDataClass* model) const override;
  void Add_Delayed_Material_Pass(MaterialPassClass* pass, MeshClass* mesh) override;
  void Render_Delayed_Material_Passes() override;
  VertexBufferClass* Peek_Vertex_Buffer() const { return VertexBuffer; }
  unsigned Get_Used_Vertices() const { return UsedVertices; }

 private:
  VertexBufferClass* VertexBuffer = nullptr;
  unsigned UsedVertices = 0;
  MaterialPassTask* DelayedPassHead = nullptr;
  MaterialPassTask* DelayedPassTail = nullptr;
};

class SkinVertexFormatContainerClass : public VertexFormatContainerClass {
 public:
  static constexpr uint32_t SKIN_FVF = 0x112;
  explicit SkinVertexFormatContainerClass(bool sorting) : VertexFormatContainerClass(SKIN_FVF, sorting) {}
  ~SkinVertexFormatContainerClass() override;
  void Render() override;
  void Add_Mesh(MeshDataClass* model) override;
  bool Check_If_Mesh_Fits(const MeshDataClass* model) const override;
  void Add_Delayed_Material_Pass(MaterialPassClass* pass, MeshClass* mesh) override;
  bool Is_Skin() const override { return true; }
  void Add_Visible_Skin(MeshClass* mesh);
  unsigned Get_Visible_Skin_Vertex_Count() const { return VisibleSkinVertexCount; }

 private:
  MeshClass* VisibleSkinHead = nullptr;
  unsigned VisibleSkinVertexCount = 0;
};

class DX8MeshRenderer {
 public:
  DX8MeshRenderer() = delete;

  // Device creation and release.
  static void Init();
  static void Shutdown();

  static void Set_Camera(CameraClass* camera) { Camera = camera; }
  static CameraClass* Peek_Camera() { return Camera; }

  static void Register_Mesh_Type(MeshDataClass* model);
  static void Unregister_Mesh_Type(MeshDataClass* model);
  static void Add_To_Render_List(RenderObjClass* decal_mesh);
  static void Flush();
  static void Invalidate();
  static void Clear_Pending_Delete_Lists();

  // What the renderer holds, for the statistics and the tests.
  static int Get_Container_List_Count() { return int(ContainerLists.size()); }
  static const std::vector<VertexFormatContainerClass*>& Peek_Container_List(int index) { return ContainerLists[index]; }
  static const std::vector<SkinVertexFormatContainerClass*>& Peek_Skin_Containers() { return SkinContainers; }
  static bool Is_Registered(const MeshDataClass* model);
  static int Get_Pending_Category_Count() { return int(PendingCategories.size()); }
  static int Get_Pending_Container_Count() { return int(PendingContainers.size()); }

  // Fills the model's and mesh object's renderer entries, the device layer's creation, release and
  // invalidation entries and the engine's camera, flush and end-of-frame entries.
  static void Install_Hooks();
  static void Remove_Hooks();

 private:
  friend class TextureCategoryClass;
  friend class VertexFormatContainerClass;
  friend class SkinVertexFormatContainerClass;

  static void Delete_Category(TextureCategoryClass* category);
  static void Delete_Container(VertexFormatContainerClass* container);
  static void Forget_Model(MeshDataClass* model);

  static inline CameraClass* Camera = nullptr;
  static inline std::vector<std::vector<VertexFormatContainerClass*>> ContainerLists;
  static inline std::vector<SkinVertexFormatContainerClass*> SkinContainers;
  static inline std::vector<RenderObjClass*> VisibleDecals;  // newest at the back
  static inline std::vector<MeshDataClass*> RegisteredModels;
  static inline std::vector<TextureCategoryClass*> PendingCategories;
  static inline std::vector<VertexFormatContainerClass*> PendingContainers;
};
