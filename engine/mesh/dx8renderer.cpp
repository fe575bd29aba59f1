/*
 * Draws meshes in groups that share device state. Registering a model puts it in a container for
 * its vertex format, writes its indices (and a rigid model's vertices) into that container's
 * buffers and splits its polygons into one run per distinct set of textures, shader and material,
 * each run belonging to a category. Each frame the hooks queue meshes on categories and
 * containers, and Flush, which needs a camera, drains those queues: rigid meshes, skins, decals,
 * then delayed passes. Categories and containers that run empty are put on pending lists and
 * deleted later by Clear_Pending_Delete_Lists.
 */
#include "engine/mesh/dx8renderer.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "Qflib/profile.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/frame_statistics.h"
#include "engine/device/matpass.h"
#include "engine/device/texture.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/ngapfill.h"
#include "engine/mesh/sortingrenderer.h"
#include "engine/mesh/vertmat.h"

// ---------------------------------------------------------------------------------------------
// Task nodes.

struct TextureCategoryClass::PolygonRenderTask {
  // Held without a reference: Remove_Polygon_Renderer unlinks the tasks of a renderer before it
  // leaves its category.
  PolygonRendererClass* Renderer;
  // Holds a reference from Add_Render_Task until the node is freed, so a mesh released by its
  // owner in between can still be drawn.
  MeshClass* Mesh;
  PolygonRenderTask* Next;
};

// Both pointers hold a reference from Append_Task until the node is drawn or dropped.
struct VertexFormatContainerClass::MaterialPassTask {
  MaterialPassClass* Pass;
  MeshClass* Mesh;
  MaterialPassTask* Next;
};

namespace {

// One pool serves the tasks of all categories, so a node may be freed by a different category
// object than the one that last used its memory.
FixedPoolClass<TextureCategoryClass::PolygonRenderTask>& Render_Task_Pool() {
  static FixedPoolClass<TextureCategoryClass::PolygonRenderTask> pool;
  return pool;
}
FixedPoolClass<VertexFormatContainerClass::MaterialPassTask>& Material_Pass_Pool() {
  static FixedPoolClass<VertexFormatContainerClass::MaterialPassTask> pool;
  return pool;
}

// Positions and normals of the skin being written, grown to the largest skin seen.
std::vector<Vector3>& Skin_Positions() {
  static std::vector<Vector3> v;
  return v;
}
std::vector<Vector3>& Skin_Normals() {
  static std::vector<Vector3> v;
  return v;
}

// Models refused for their size, reported once until the next invalidation.
std::unordered_set<const MeshDataClass*>& Refused_Models() {
  static std::unordered_set<const MeshDataClass*> s;
  return s;
}

// A model with one of these flags gets no normals in its vertex format unless it asks for them
// through Needs_Normals.
constexpr uint32_t PRELIT_FLAGS = MeshGeometryClass::PRELIT_VERTEX | MeshGeometryClass::PRELIT_LIGHTMAP_MULTI_PASS |
                                  MeshGeometryClass::PRELIT_LIGHTMAP_MULTI_TEXTURE;
constexpr unsigned MAX_16BIT = 0xFFFF;
// Marks a skin left out of this frame's vertex buffer. It cannot clash with the offset of a skin
// that has vertices: the buffer ends at 65535 vertices, so such a skin starts at 65534 at the
// latest.
constexpr uint16_t SKIN_NOT_WRITTEN = 0xFFFF;

MeshMaterialDescClass* Desc(const MeshDataClass* model) { return model->Peek_Current_Material_Desc(); }

bool Model_Is_Sorting(const MeshDataClass* model) {
  return model->Get_Flag(MeshGeometryClass::SORT) && QF3D::Is_Sorting_Enabled() && model->Get_Sort_Level() == 0;
}

bool Model_Is_Skin(const MeshDataClass* model) {
  return model->Get_Flag(MeshGeometryClass::SKIN) && model->Get_Bone_Links() != nullptr;
}

bool Uses_NPatches(const MeshDataClass* model, uint32_t fvf) {
  const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
  return caps && caps->Support_NPatches() && (fvf & D3DFVF_NORMAL) && model->Get_Flag(MeshGeometryClass::ALLOW_NPATCHES);
}

// Read when a container creates its buffers, so a later change of the N-patch level reaches just
// the buffers created after it.
uint32_t Buffer_Usage() {
  const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
  return (caps && caps->Support_NPatches() && QF3D::Get_NPatch_Level() > 1) ? USAGE_NPATCHES : USAGE_DEFAULT;
}

uint32_t Material_CRC(VertexMaterialClass* material) { return material ? material->Get_CRC() : 0; }

// What polygons must have in common to be drawn in one call. Materials are compared by CRC and not
// by pointer, so two material objects with the same CRC fall into one category, which then draws
// with the material it was created with.
struct CategoryKey {
  TextureClass* Textures[2];
  uint32_t MaterialCRC;
  VertexMaterialClass* Material;
  ShaderClass Shader;
  bool operator==(const CategoryKey& o) const {
    return Textures[0] == o.Textures[0] && Textures[1] == o.Textures[1] && MaterialCRC == o.MaterialCRC &&
           Shader == o.Shader;
  }
};

CategoryKey Polygon_Key(const MeshDataClass* model, int poly, int pass, bool npatches) {
  const MeshMaterialDescClass* desc = Desc(model);
  CategoryKey key{};
  for (int s = 0; s < 2; ++s) key.Textures[s] = desc->Peek_Texture(poly, pass, s);
  const TriIndex* polys = model->Get_Polygon_Array();
  // With a material array, materials are per vertex and the polygon's first vertex decides:
  // polygon (7, 8, 9) takes the material of vertex 7. Without one, entry 0 serves the whole pass.
  key.Material = desc->Peek_Material(desc->Has_Material_Array(pass) ? polys[poly].I : 0, pass);
  key.MaterialCRC = Material_CRC(key.Material);
  key.Shader = desc->Get_Shader(poly, pass);
  // The flag is part of the shader and so of the key, which keeps N-patch polygons out of
  // categories of otherwise equal state.
  if (npatches) key.Shader.Set_NPatches(1);
  return key;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Vertex format.

uint32_t Compute_Mesh_FVF(const MeshDataClass* model) {
  // Sorted models share one fixed format, whichever arrays they have.
  if (model->Get_Flag(MeshGeometryClass::SORT) && QF3D::Is_Sorting_Enabled()) return SORTING_FVF;
  MeshMaterialDescClass* desc = Desc(model);
  uint32_t fvf = D3DFVF_XYZ;
  // Counts UV arrays up to the first missing one, so an array after a gap does not take part.
  int uv_count = 0;
  while (uv_count < MeshMaterialDescClass::MAX_UV_ARRAYS && desc && desc->Get_UV_Array(uv_count)) ++uv_count;
  if (desc && desc->Get_Color_Array(0)) fvf |= D3DFVF_DIFFUSE;
  if (desc && desc->Get_Color_Array(1)) fvf |= D3DFVF_SPECULAR;
  // The count goes into bits 8 to 11 of the FVF. Positions, normals, a diffuse colour and two UV
  // arrays give 0x002 | 0x010 | 0x040 | 0x200 = 0x252.
  fvf |= uint32_t(uv_count) << 8;
  const bool needs_normals = !(model->Get_Flags() & PRELIT_FLAGS) || model->Needs_Normals();
  if (needs_normals) fvf |= D3DFVF_NORMAL;
  return fvf;
}

// ---------------------------------------------------------------------------------------------
// Polygon renderers and categories.

PolygonRendererClass::~PolygonRendererClass() {
  // Leaving the category also drops the tasks queued for this renderer and, if it was the last one
  // there, marks the category for deletion.
  if (Category) Category->Remove_Polygon_Renderer(this);
}

// Takes references on the textures and the material; the container is a plain pointer, cleared by
// Remove_Category when the two part.
TextureCategoryClass::TextureCategoryClass(VertexFormatContainerClass* container, TextureClass* const textures[2],
                                           ShaderClass shader, VertexMaterialClass* material, int pass)
    : Container(container), Shader(shader), Material(material), MaterialCRC(Material_CRC(material)), Pass(pass) {
  for (int s = 0; s < 2; ++s) {
    Textures[s] = textures[s];
    if (Textures[s]) Textures[s]->Add_Ref();
  }
  if (Material) Material->Add_Ref();
}

TextureCategoryClass::~TextureCategoryClass() {
  // Tasks that were queued but not drawn still hold mesh references, which must be given back
  // here.
  while (RenderTaskHead) {
    PolygonRenderTask* node = RenderTaskHead;
    RenderTaskHead = node->Next;
    node->Mesh->Release_Ref();
    Render_Task_Pool().Free(node);
  }
  for (TextureClass*& t : Textures) {
    if (t) t->Release_Ref();
    t = nullptr;
  }
  if (Material) Material->Release_Ref();
}

// Must test the same things as CategoryKey's equality. Generate_Texture_Categories forms its runs
// by the one and finds their category by the other; if they differed, a run could be drawn with
// state that is not its own.
bool TextureCategoryClass::Matches(TextureClass* const textures[2], uint32_t material_crc, ShaderClass shader) const {
  return Textures[0] == textures[0] && Textures[1] == textures[1] && MaterialCRC == material_crc && Shader == shader;
}

void TextureCategoryClass::Add_Polygon_Renderer(PolygonRendererClass* renderer) {
  PolygonRenderers.Add_Tail(renderer);
  renderer->Set_Category(this);
}

void TextureCategoryClass::Remove_Polygon_Renderer(PolygonRendererClass* renderer) {
  PolygonRenderers.Remove(renderer);
  renderer->Set_Category(nullptr);
  // Tasks of the renderer go with it: the renderer may be deleted before the queue is drawn.
  for (PolygonRenderTask** link = &RenderTaskHead; *link;) {
    // link is the address of the pointer that leads to this node, so removing the head needs no
    // special case. After a removal link stays where it is, because it already leads to the
    // following node.
    PolygonRenderTask* node = *link;
    if (node->Renderer == renderer) {
      *link = node->Next;
      node->Mesh->Release_Ref();
      Render_Task_Pool().Free(node);
    } else {
      link = &node->Next;
    }
  }
  // An emptied category leaves its container at once, so it is no longer found or drawn, but it is
  // deleted later: the caller may still be working with it.
  if (!PolygonRenderers.Is_Empty()) return;
  if (VertexFormatContainerClass* container = Container) {
    container->Remove_Category(this);
    // The search keeps a container from being listed twice. Clear_Pending_Delete_Lists walks a
    // copy of the list, so a second entry would be looked at after the container's deletion.
    auto& pending = DX8MeshRenderer::PendingContainers;
    if (!container->Has_Categories() && std::find(pending.begin(), pending.end(), container) == pending.end())
      pending.push_back(container);
  }
  if (std::find(DX8MeshRenderer::PendingCategories.begin(), DX8MeshRenderer::PendingCategories.end(), this) ==
      DX8MeshRenderer::PendingCategories.end())
    DX8MeshRenderer::PendingCategories.push_back(this);
}

// Tasks are pushed at the head, so the meshes of a category are drawn in the reverse of the order
// they were queued in.
void TextureCategoryClass::Add_Render_Task(PolygonRendererClass* renderer, MeshClass* mesh) {
  PolygonRenderTask* node = Render_Task_Pool().Allocate();
  node->Renderer = renderer;
  node->Mesh = mesh;
  mesh->Add_Ref();
  node->Next = RenderTaskHead;
  RenderTaskHead = node;
  if (Container) {
    // However many meshes are queued, the category is listed once per drawing;
    // Render_Visible_Categories resets the flag.
    if (!InVisibleList) {
      Container->VisibleCategories[Pass & 3].push_back(this);
      InVisibleList = true;
    }
    // The container's Render returns at once unless this is set, so a task queued without it would
    // wait.
    Container->AnythingToRender = true;
  }
}

// Sets textures, material and shader once, then draws and frees each queued task, changing just
// what differs from mesh to mesh: lights, world transform and base offset.
void TextureCategoryClass::Render() {
  for (int s = 0; s < 2; ++s) DX8Wrapper::Set_Texture(unsigned(s), Textures[s]);
  DX8Wrapper::Set_Material(Material);
  DX8Wrapper::Set_Shader(Shader.Get_Bits());
  CameraClass* camera = DX8MeshRenderer::Peek_Camera();

  while (PolygonRenderTask* node = RenderTaskHead) {
    RenderTaskHead = node->Next;
    PolygonRendererClass* renderer = node->Renderer;
    MeshClass* mesh = node->Mesh;
    const MeshDataClass* model = renderer->Peek_Model();
    const bool skin = model->Get_Flag(MeshGeometryClass::SKIN);

    if (const DX8LightEnvironmentDescClass* lights = mesh->Peek_Light_Environment())
      DX8Wrapper::Set_Light_Environment(lights);
    mesh->Refresh_Transform();
    // A skin's vertices were written already deformed into world space, so applying the mesh's
    // transform would move them twice.
    if (mesh->Is_Transform_Identity() || skin) {
      DX8Wrapper::Set_World_Identity();
    } else if (camera && model->Get_Flag(MeshGeometryClass::ALIGNED)) {
      Matrix3x4 m;
      // An aligned mesh looks along the camera's Z axis, the third column of its transform, so
      // aligned meshes share one orientation wherever they stand. Just the position is taken from
      // the mesh; its own rotation is ignored.
      const Vector3 pos = mesh->Get_Position();
      const Matrix3x4& cam = camera->Get_Transform();
      m.Object_Look_At(pos, pos + Vector3(cam[0].z, cam[1].z, cam[2].z), 0.0f);
      DX8Wrapper::Set_Transform(D3DTS_WORLD, Matrix4(m));
    } else if (camera && model->Get_Flag(MeshGeometryClass::ORIENTED)) {
      Matrix3x4 m;
      // An oriented mesh looks at the camera's position instead, so its orientation depends on
      // where it stands.
      m.Object_Look_At(mesh->Get_Position(), camera->Get_Position(), 0.0f);
      DX8Wrapper::Set_Transform(D3DTS_WORLD, Matrix4(m));
    } else {
      DX8Wrapper::Set_Transform(D3DTS_WORLD, Matrix4(mesh->Get_Transform()));
    }

    // A skin its container could not write this frame has no vertices to draw from.
    const bool drawable = !(skin && mesh->Get_Vertex_Base_Offset() == SKIN_NOT_WRITTEN) && renderer->IndexCount > 0;
    if (drawable) {
      // A skin's stored indices count from 0, and the base offset moves them to where its vertices
      // lie this frame: with the skin written at 300, index 5 reads vertex 305.
      DX8Wrapper::Set_Index_Base_Offset(mesh->Get_Vertex_Base_Offset());
      if (model->Get_Flag(MeshGeometryClass::SORT) && QF3D::Is_Sorting_Enabled()) {
        // Sorted triangles are handed over to be drawn later, back to front with those of other
        // meshes. The narrowing casts hold because index and vertex numbers here stay within 16
        // bits.
        SortingRenderer::Insert_Triangles(mesh->Get_Bounding_Sphere(), (unsigned short)renderer->StartIndex,
                                          (unsigned short)(renderer->IndexCount / 3),
                                          (unsigned short)renderer->MinVertexIndex,
                                          (unsigned short)renderer->VertexCount);
      } else if (renderer->Strip) {
        // A strip of n indices makes n - 2 triangles, so 6 indices draw 4; a list of 6 draws 2.
        DX8Wrapper::Draw_Strip(renderer->StartIndex, renderer->IndexCount - 2, renderer->MinVertexIndex,
                               renderer->VertexCount);
      } else {
        DX8Wrapper::Draw_Triangles(renderer->StartIndex, renderer->IndexCount / 3, renderer->MinVertexIndex,
                                   renderer->VertexCount);
      }
    }
    mesh->Release_Ref();
    Render_Task_Pool().Free(node);
  }
  // Put back to 0 so that the offset of the last mesh does not shift the indices of whatever is
  // drawn next.
  DX8Wrapper::Set_Index_Base_Offset(0);
}

// ---------------------------------------------------------------------------------------------
// Containers.

VertexFormatContainerClass::VertexFormatContainerClass(uint32_t fvf, bool sorting) : FVF(fvf), Sorting(sorting) {
  // The number of texture coordinate sets sits in bits 8 to 11 of the FVF; Direct3D allows at most
  // 8.
  const uint32_t tex = (fvf >> 8) & 0xF;
  UVCount = int(std::min<uint32_t>(tex, 8));
}

// Categories are not freed here. Delete_Container deletes them first, while the container's lists
// are still there to be edited.
VertexFormatContainerClass::~VertexFormatContainerClass() {
  Drop_Tasks(VisiblePassHead, VisiblePassTail);
  if (IndexBuffer) IndexBuffer->Release_Ref();
}

bool VertexFormatContainerClass::Has_Categories() const {
  for (const auto& list : Categories)
    if (!list.empty()) return true;
  return false;
}

// Each polygon takes three indices in every pass, gap filler included: 100 polygons and 20 filler
// polygons in 2 passes need 2 * 120 * 3 = 720. A model without a material description counts as
// one pass.
unsigned VertexFormatContainerClass::Needed_Indices(const MeshDataClass* model) {
  const MeshMaterialDescClass* desc = Desc(model);
  const unsigned passes = desc ? unsigned(std::max(desc->Get_Pass_Count(), 1)) : 1u;
  const NPatchGapFillerClass* filler = model->Peek_Gap_Filler();
  const unsigned polys = unsigned(model->Get_Polygon_Count()) + (filler ? unsigned(filler->Get_Polygon_Count()) : 0u);
  return passes * polys * 3u;
}

// Needs an existing index buffer; the Check_If_Mesh_Fits methods accept a model before coming here
// when the container has no buffers yet.
bool VertexFormatContainerClass::Indices_Fit(const MeshDataClass* model) const {
  return UsedIndices + Needed_Indices(model) <= IndexBuffer->Get_Index_Count();
}

// The visible lists are cleaned too, or the container would draw a category that is about to be
// deleted. Clearing Container matters because the container may be deleted before the category.
void VertexFormatContainerClass::Remove_Category(TextureCategoryClass* category) {
  for (auto& list : Categories) list.erase(std::remove(list.begin(), list.end(), category), list.end());
  for (auto& list : VisibleCategories) list.erase(std::remove(list.begin(), list.end(), category), list.end());
  category->InVisibleList = false;
  category->Container = nullptr;
}

TextureCategoryClass* VertexFormatContainerClass::Find_Or_Create_Category(TextureClass* const textures[2],
                                                                          VertexMaterialClass* material,
                                                                          ShaderClass shader, int pass) {
  auto& list = Categories[pass & 3];
  const uint32_t crc = Material_CRC(material);
  for (TextureCategoryClass* c : list)
    if (c->Matches(textures, crc, shader)) return c;
  auto* category = new TextureCategoryClass(this, textures, shader, material, pass);
  // Categories of one stage 0 texture stay together.
  auto same = std::find_if(list.begin(), list.end(),
                           [textures](const TextureCategoryClass* c) { return c->Peek_Texture(0) == textures[0]; });
  // Inserting right behind the first match keeps the group unbroken: a new category of texture A
  // in the list A, A, B becomes the second of A, A, A, B.
  if (same != list.end()) list.insert(same + 1, category);
  else list.push_back(category);
  return category;
}

// Writes the model's triangles into the index buffer as one contiguous run per distinct key and
// pass, with a polygon renderer for each run. vertex_offset is where the model's vertices start in
// the vertex buffer, or 0 for a skin.
void VertexFormatContainerClass::Generate_Texture_Categories(MeshDataClass* model, unsigned vertex_offset,
                                                             bool npatches) {
  const unsigned needed = Needed_Indices(model);
  if (!IndexBuffer) {
    // A model needing more than 12000 indices gets a buffer of exactly its size. The cast to 16
    // bits holds because Register_Mesh_Type refuses models needing more than 65535.
    const unsigned count = std::max(12000u, needed);
    if (Sorting) IndexBuffer = new SortingIndexBufferClass((unsigned short)count);
    else IndexBuffer = new DX8IndexBufferClass((unsigned short)count, Buffer_Usage());
  }
  const MeshMaterialDescClass* desc = Desc(model);
  const TriIndex* model_tris = model->Get_Polygon_Array();
  if (!desc || !model_tris) return;
  // The model's triangles, then those of its N-patch gap filler.
  const NPatchGapFillerClass* filler = model->Peek_Gap_Filler();
  const int model_polys = model->Get_Polygon_Count();
  const int filler_polys = filler ? filler->Get_Polygon_Count() : 0;
  std::vector<TriIndex> tris(model_tris, model_tris + model_polys);
  if (filler_polys > 0) tris.insert(tris.end(), filler->Get_Polygon_Array(), filler->Get_Polygon_Array() + filler_polys);
  const int polys = int(tris.size());

  const int passes = std::min(desc->Get_Pass_Count(), MAX_PASSES);
  // Keys are worked out once per pass, since each is then compared many times while the runs are
  // formed.
  std::vector<CategoryKey> poly_keys(static_cast<size_t>(polys));
  for (int pass = 0; pass < passes; ++pass) {
    for (int p = 0; p < model_polys; ++p) poly_keys[size_t(p)] = Polygon_Key(model, p, pass, npatches);
    for (int f = 0; f < filler_polys; ++f) {
      CategoryKey& key = poly_keys[size_t(model_polys + f)];
      for (int s = 0; s < 2; ++s) {
        // Where the filler has no array of its own for this pass and stage, its polygons take the
        // texture of the model's polygon 0; material and shader below fall back in the same way.
        TextureClass* const* array = filler->Get_Texture_Array(pass, s);
        key.Textures[s] = array ? array[f] : desc->Peek_Texture(0, pass, s);
      }
      VertexMaterialClass* const* materials = filler->Get_Material_Array(pass);
      key.Material = materials ? materials[f] : desc->Peek_Material(0, pass);
      key.MaterialCRC = Material_CRC(key.Material);
      const ShaderClass* shaders = filler->Get_Shader_Array(pass);
      key.Shader = shaders ? shaders[f] : desc->Get_Shader(0, pass);
      if (npatches) key.Shader.Set_NPatches(1);
    }
    std::vector<CategoryKey> seen;  // grows with the model's distinct keys
    for (int p = 0; p < polys; ++p) {
      const CategoryKey& key = poly_keys[size_t(p)];
      // The run of this key was written when its first polygon came up. Keys A, B, A, B thus give
      // two runs: polygons 0 and 2, then 1 and 3.
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
      seen.push_back(key);
      TextureCategoryClass* category = Find_Or_Create_Category(key.Textures, key.Material, key.Shader, pass);
      // Every polygon of this key, in polygon order, as one run.
      unsigned count = 0;
      for (int q = p; q < polys; ++q) count += poly_keys[size_t(q)] == key;
      // Not expected after Check_If_Mesh_Fits: a polygon belongs to exactly one run per pass, so
      // the runs together take no more than Needed_Indices.
      if (REPORT_IF(UsedIndices + 3 * count > IndexBuffer->Get_Index_Count())) return;
      auto* renderer = new PolygonRendererClass(model, category);
      renderer->StartIndex = UsedIndices;
      renderer->IndexCount = 3 * count;
      renderer->VertexOffset = uint16_t(vertex_offset);
      // Starting with the range turned inside out lets the first index set both ends.
      unsigned lo = MAX_16BIT, hi = 0;
      {
        IndexBufferClass::RangeLockClass lock(IndexBuffer, UsedIndices, 3 * count);
        unsigned short* out = lock.Get_Index_Array();
        unsigned w = 0;
        for (int q = p; q < polys; ++q) {
          if (!(poly_keys[size_t(q)] == key)) continue;
          for (int k = 0; k < 3; ++k) {
            // The offset is added to the stored index, so rigid models in one vertex buffer draw
            // without a base offset of their own. Polygon (10, 12, 11) at offset 100 is stored as
            // 110, 112, 111.
            const unsigned index = unsigned(tris[size_t(q)][k]) + vertex_offset;
            lo = std::min(lo, index);
            hi = std::max(hi, index);
            // The range is worked out even if the lock gave no memory, so the renderer's fields
            // are valid either way.
            if (out) out[w] = (unsigned short)index;
            ++w;
          }
        }
      }
      renderer->MinVertexIndex = lo;
      // Both ends count: lowest 110 and highest 112 make 3 vertices.
      renderer->VertexCount = hi - lo + 1;
      category->Add_Polygon_Renderer(renderer);
      model->Peek_Polygon_Renderer_List().Add_Tail(renderer);
      // Moved on only after the run is complete, because StartIndex and the lock both use the old
      // value.
      UsedIndices += 3 * count;
    }
  }
}

// Moves the renderers of one pass that use old_texture at this stage to the category that has
// new_texture there and is otherwise equal. The container stays the same, so indices and vertices
// need no rewriting. Draw tasks already queued for a moved renderer are dropped, not carried over.
void VertexFormatContainerClass::Change_Polygon_Renderer_Texture(MultiLinkListClass& renderers,
                                                                 TextureClass* old_texture, TextureClass* new_texture,
                                                                 int pass, int stage) {
  if (old_texture == new_texture || stage < 0 || stage > 1) return;
  struct Move {
    PolygonRendererClass* Renderer;
    TextureCategoryClass* Target;
  };
  // Moves are collected first and made afterwards, so no list changes under the iterator.
  std::vector<Move> moves;
  for (MultiListIteratorClass it(renderers); !it.Is_Done(); it.Next()) {
    auto* renderer = static_cast<PolygonRendererClass*>(it.Get_Obj());
    TextureCategoryClass* category = renderer->Peek_Category();
    if (!category || category->Get_Pass() != pass || category->Peek_Texture(stage) != old_texture) continue;
    VertexFormatContainerClass* container = category->Peek_Container();
    if (!container) continue;
    TextureClass* textures[2] = {category->Peek_Texture(0), category->Peek_Texture(1)};
    textures[stage] = new_texture;
    moves.push_back({renderer, container->Find_Or_Create_Category(textures, category->Peek_Material(),
                                                                   category->Get_Shader(), pass)});
  }
  for (const Move& m : moves) {
    // This may detach the old category but not a target: sources have the old texture at this
    // stage and targets the new one, so no category is both.
    if (TextureCategoryClass* old_category = m.Renderer->Peek_Category()) old_category->Remove_Polygon_Renderer(m.Renderer);
    m.Target->Add_Polygon_Renderer(m.Renderer);
  }
}

// Appends at the tail, so material passes are drawn in the order they were added, unlike the
// render tasks of a category.
void VertexFormatContainerClass::Append_Task(MaterialPassTask*& head, MaterialPassTask*& tail, MaterialPassClass* pass,
                                             MeshClass* mesh) {
  MaterialPassTask* node = Material_Pass_Pool().Allocate();
  node->Pass = pass;
  node->Mesh = mesh;
  node->Next = nullptr;
  pass->Add_Ref();
  mesh->Add_Ref();
  if (tail) tail->Next = node;
  else head = node;
  tail = node;
}

void VertexFormatContainerClass::Drop_Tasks(MaterialPassTask*& head, MaterialPassTask*& tail) {
  while (MaterialPassTask* node = head) {
    head = node->Next;
    node->Pass->Release_Ref();
    node->Mesh->Release_Ref();
    Material_Pass_Pool().Free(node);
  }
  tail = nullptr;
}

// Draws and empties the list. The vertex and index buffers must already be bound by the caller; ib
// is handed on to the mesh.
void VertexFormatContainerClass::Render_Material_Pass_List(MaterialPassTask*& head, MaterialPassTask*& tail,
                                                           IndexBufferClass* ib) {
  while (MaterialPassTask* node = head) {
    head = node->Next;
    node->Mesh->Render_Material_Pass(node->Pass, ib);
    node->Pass->Release_Ref();
    node->Mesh->Release_Ref();
    Material_Pass_Pool().Free(node);
  }
  tail = nullptr;
}

void VertexFormatContainerClass::Add_Visible_Material_Pass(MaterialPassClass* pass, MeshClass* mesh) {
  Append_Task(VisiblePassHead, VisiblePassTail, pass, mesh);
  AnythingToRender = true;
}

void VertexFormatContainerClass::Render_Visible_Categories() {
  // The lists are indexed by pass, so the pass 0 categories of the whole container are drawn
  // before those of pass 1, and later passes land on top of earlier ones.
  for (auto& visible : VisibleCategories) {
    while (!visible.empty()) {
      TextureCategoryClass* category = visible.back();
      visible.pop_back();
      // Cleared together with the removal from the list; left set, it would keep Add_Render_Task
      // from listing the category again.
      category->InVisibleList = false;
      category->Render();
    }
  }
}

// ---- rigid ----

RigidVertexFormatContainerClass::~RigidVertexFormatContainerClass() {
  Drop_Tasks(DelayedPassHead, DelayedPassTail);
  if (VertexBuffer) VertexBuffer->Release_Ref();
}

bool RigidVertexFormatContainerClass::Check_If_Mesh_Fits(const MeshDataClass* model) const {
  // Without buffers any model fits, because Add_Mesh makes them at least as large as the model
  // needs.
  if (!VertexBuffer) return true;
  return UsedVertices + unsigned(model->Get_Vertex_Count()) <= VertexBuffer->Get_Vertex_Count() && Indices_Fit(model);
}

// Copies the model's vertices behind those already in the buffer, then has its indices written to
// match. Registration has checked that there is room.
void RigidVertexFormatContainerClass::Add_Mesh(MeshDataClass* model) {
  const unsigned vertex_count = unsigned(model->Get_Vertex_Count());
  const bool npatches = Uses_NPatches(model, FVF);
  if (!VertexBuffer) {
    // Small models share a buffer of 4000 vertices; a larger one gets a buffer of just its size,
    // which Register_Mesh_Type has limited to 65535.
    const unsigned count = std::max(4000u, vertex_count);
    if (Sorting) VertexBuffer = new SortingVertexBufferClass((unsigned short)count);
    else VertexBuffer = new DX8VertexBufferClass(FVF, (unsigned short)count, Buffer_Usage());
  }
  if (REPORT_IF(UsedVertices + vertex_count > VertexBuffer->Get_Vertex_Count())) return;

  MeshMaterialDescClass* desc = Desc(model);
  const Vector3* positions = model->Get_Vertex_Array();
  const Vector3* normals = model->Get_Vertex_Normal_Array();
  const uint32_t* diffuse = desc ? desc->Get_Color_Array(0) : nullptr;
  const uint32_t* specular = desc ? desc->Get_Color_Array(1) : nullptr;
  const FVFInfoClass& info = VertexBuffer->FVF_Info();
  const uint32_t fvf = info.Get_FVF();
  const unsigned uv_sets = (fvf >> 8) & 0xF;
  const Vector3 zero(0.0f, 0.0f, 0.0f);
  {
    VertexBufferClass::RangeLockClass lock(VertexBuffer, UsedVertices, vertex_count);
    auto* base = static_cast<uint8_t*>(lock.Get_Vertex_Array());
    for (unsigned v = 0; base && v < vertex_count; ++v) {
      // Vertex size and field offsets come from the buffer's format, because a sorting buffer's
      // layout is not chosen by the model's arrays.
      uint8_t* out = base + size_t(v) * info.Get_FVF_Size();
      std::memcpy(out + info.Get_Location_Offset(), positions ? &positions[v] : &zero, 12);
      if ((fvf & D3DFVF_NORMAL) && normals) std::memcpy(out + info.Get_Normal_Offset(), &normals[v], 12);
      if (fvf & D3DFVF_DIFFUSE) {
        // A model without colours gets opaque white, which leaves the texture unchanged when the
        // two are multiplied.
        const uint32_t c = diffuse ? diffuse[v] : 0xFFFFFFFFu;
        std::memcpy(out + info.Get_Diffuse_Offset(), &c, 4);
      }
      if (fvf & D3DFVF_SPECULAR) {
        const uint32_t c = specular ? specular[v] : 0xFFFFFFFFu;
        std::memcpy(out + info.Get_Specular_Offset(), &c, 4);
      }
      for (unsigned set = 0; desc && set < uv_sets; ++set)
        if (const Vector2* uv = desc->Get_UV_Array(int(set))) std::memcpy(out + info.Get_Tex_Offset(set), &uv[v], 8);
    }
  }
  // Must come before UsedVertices moves on, as the old value is where this model starts: after 500
  // earlier vertices its index 3 is stored as 503.
  Generate_Texture_Categories(model, UsedVertices, npatches);
  UsedVertices += vertex_count;
}

void RigidVertexFormatContainerClass::Add_Delayed_Material_Pass(MaterialPassClass* pass, MeshClass* mesh) {
  Append_Task(DelayedPassHead, DelayedPassTail, pass, mesh);
  AnythingDelayed = true;
}

void RigidVertexFormatContainerClass::Render() {
  if (!AnythingToRender) return;
  // Reset before drawing, so that something queued meanwhile sets it again and is not overlooked
  // by the next Render.
  AnythingToRender = false;
  DX8Wrapper::Set_Vertex_Buffer(VertexBuffer, 0);
  DX8Wrapper::Set_Index_Buffer(IndexBuffer, 0);
  Render_Visible_Categories();
  // Material passes follow the categories, as they are laid over surfaces already drawn.
  Render_Material_Pass_List(VisiblePassHead, VisiblePassTail, IndexBuffer);
}

void RigidVertexFormatContainerClass::Render_Delayed_Material_Passes() {
  if (!AnythingDelayed) return;
  AnythingDelayed = false;
  // Bound again because other containers, skins and decals have been drawn since Render.
  DX8Wrapper::Set_Vertex_Buffer(VertexBuffer, 0);
  DX8Wrapper::Set_Index_Buffer(IndexBuffer, 0);
  Render_Material_Pass_List(DelayedPassHead, DelayedPassTail, IndexBuffer);
}

// ---- skin ----

SkinVertexFormatContainerClass::~SkinVertexFormatContainerClass() {
  // The list of visible skins runs through the meshes themselves, so their links must be cleared
  // before its head goes away.
  while (MeshClass* mesh = VisibleSkinHead) {
    VisibleSkinHead = mesh->Peek_Next_Visible_Skin();
    mesh->Set_Next_Visible_Skin(nullptr);
  }
}

// Just the indices are limited here; vertices are written afresh each frame into a shared dynamic
// buffer.
bool SkinVertexFormatContainerClass::Check_If_Mesh_Fits(const MeshDataClass* model) const {
  return !IndexBuffer || Indices_Fit(model);
}

void SkinVertexFormatContainerClass::Add_Mesh(MeshDataClass* model) {
  Generate_Texture_Categories(model, 0, Uses_NPatches(model, FVF));
}

void SkinVertexFormatContainerClass::Add_Delayed_Material_Pass(MaterialPassClass* pass, MeshClass* mesh) {
  // A skin's vertices exist only while its container draws.
  Add_Visible_Material_Pass(pass, mesh);
}

// A mesh may be added once per drawing: added twice in a row it would link to itself, and the walk
// in Render would not end. Render clears the links for the next frame.
void SkinVertexFormatContainerClass::Add_Visible_Skin(MeshClass* mesh) {
  const MeshDataClass* model = mesh->Peek_Model();
  if (!model) return;
  mesh->Set_Next_Visible_Skin(VisibleSkinHead);
  VisibleSkinHead = mesh;
  VisibleSkinVertexCount += unsigned(model->Get_Vertex_Count());
  AnythingToRender = true;
}

// Deforms the visible skins into one dynamic vertex buffer, records where each begins, then draws
// categories and material passes from it. The offsets must be set before drawing, since
// TextureCategoryClass::Render reads them from the meshes.
void SkinVertexFormatContainerClass::Render() {
  if (!AnythingToRender) return;
  AnythingToRender = false;
  DX8Wrapper::Set_Vertex_Buffer(nullptr, 0);
  // The shared buffer takes at most 65535 vertices a frame; skins beyond are left out, reported.
  const unsigned total = std::min(VisibleSkinVertexCount, MAX_16BIT);
  REPORT_IF(VisibleSkinVertexCount > MAX_16BIT);
  {
    VertexBufferLockClass vertices(Sorting ? BUFFER_TYPE_DYNAMIC_SORTING : BUFFER_TYPE_DYNAMIC_DX8, SORTING_FVF,
                                   (unsigned short)total);
    {
      // The inner block ends the write lock before the buffer is bound, while the outer one keeps
      // the buffer alive until the last draw from it.
      VertexBufferLockClass::WriteLockClass lock(&vertices);
      VertexFormatXYZNDUV2* out = lock.Get_Formatted_Vertex_Array();
      unsigned written = 0;
      for (MeshClass* mesh = VisibleSkinHead; mesh; mesh = mesh->Peek_Next_Visible_Skin()) {
        MeshDataClass* model = mesh->Peek_Model();
        const unsigned n = unsigned(model->Get_Vertex_Count());
        // Skips the skin, not the rest of the list. A skin of 40000 vertices is written at 0, the
        // next of 30000 would end at 70000 and is left out, and one of 20000 after that still fits
        // at 40000.
        if (!out || written + n > total) {
          mesh->Set_Vertex_Base_Offset(SKIN_NOT_WRITTEN);
          continue;
        }
        FrameStatistics::Record_Mesh_Statistics(unsigned(model->Get_Polygon_Count()), n);
        auto& pos = Skin_Positions();
        auto& nrm = Skin_Normals();
        if (pos.size() < n) pos.resize(n);
        if (nrm.size() < n) nrm.resize(n);
        if (!mesh->Get_Deformed_Vertices(pos.data(), nrm.data())) {
          // No tree to deform by: the bind pose.
          const Vector3* p = model->Get_Vertex_Array();
          const Vector3* q = model->Get_Vertex_Normal_Array();
          for (unsigned v = 0; v < n; ++v) {
            pos[v] = p ? p[v] : Vector3(0.0f, 0.0f, 0.0f);
            nrm[v] = q ? q[v] : Vector3(0.0f, 0.0f, 0.0f);
          }
        }
        MeshMaterialDescClass* desc = Desc(model);
        const uint32_t* diffuse = desc ? desc->Get_Color_Array(0) : nullptr;
        const Vector2* uv0 = desc ? desc->Get_UV_Array(0) : nullptr;
        const Vector2* uv1 = desc ? desc->Get_UV_Array(1) : nullptr;
        for (unsigned v = 0; v < n; ++v) {
          VertexFormatXYZNDUV2& o = out[written + v];
          o.x = pos[v].x, o.y = pos[v].y, o.z = pos[v].z;
          o.nx = nrm[v].x, o.ny = nrm[v].y, o.nz = nrm[v].z;
          o.diffuse = diffuse ? diffuse[v] : 0u;
          o.u1 = uv0 ? uv0[v].x : 0.0f, o.v1 = uv0 ? uv0[v].y : 0.0f;
          o.u2 = uv1 ? uv1[v].x : 0.0f, o.v2 = uv1 ? uv1[v].y : 0.0f;
        }
        mesh->Set_Vertex_Base_Offset(uint16_t(written));
        written += n;
      }
    }
    DX8Wrapper::Set_Dynamic_Vertex_Buffer(vertices);
    DX8Wrapper::Set_Index_Buffer(IndexBuffer, 0);
    Render_Visible_Categories();
    Render_Material_Pass_List(VisiblePassHead, VisiblePassTail, IndexBuffer);
  }
  // Done after drawing, when the links are no longer needed; each mesh can then be added again for
  // the next frame.
  while (MeshClass* mesh = VisibleSkinHead) {
    VisibleSkinHead = mesh->Peek_Next_Visible_Skin();
    mesh->Set_Next_Visible_Skin(nullptr);
  }
  VisibleSkinVertexCount = 0;
}

// ---------------------------------------------------------------------------------------------
// The renderer.

void DX8MeshRenderer::Init() { SkinContainers.clear(); }

void DX8MeshRenderer::Shutdown() {
  // Takes care of the categories still in containers; the pending lists cleared next hold those
  // that were already detached.
  Invalidate();
  Clear_Pending_Delete_Lists();
  VisibleDecals.clear();
  Camera = nullptr;
}

bool DX8MeshRenderer::Is_Registered(const MeshDataClass* model) {
  return std::find(RegisteredModels.begin(), RegisteredModels.end(), model) != RegisteredModels.end();
}

// Puts the model into the first container of matching format and sorting with room for it, or into
// a new one, which always has room because its buffers are made to fit.
void DX8MeshRenderer::Register_Mesh_Type(MeshDataClass* model) {
  if (!model) return;
  const bool skin = Model_Is_Skin(model);
  const bool sorting = Model_Is_Sorting(model);
  if (!skin && Is_Registered(model)) return;

  // Indices and vertex numbers are 16-bit: a model they cannot address is not drawn.
  if (unsigned(model->Get_Vertex_Count()) > MAX_16BIT ||
      VertexFormatContainerClass::Needed_Indices(model) > MAX_16BIT) {
    // The insertion succeeds once per model, which limits the warning to one although registration
    // may be tried again.
    if (Refused_Models().insert(model).second)
      DEBUG_WARN("mesh", "model \"%s\" has too many vertices or indices to draw (%d vertices, %u indices)",
                 model->Get_Name(), model->Get_Vertex_Count(), VertexFormatContainerClass::Needed_Indices(model));
    return;
  }

  if (skin) {
    SkinVertexFormatContainerClass* target = nullptr;
    for (SkinVertexFormatContainerClass* c : SkinContainers)
      if (c->Is_Sorting() == sorting && c->Check_If_Mesh_Fits(model)) {
        target = c;
        break;
      }
    if (!target) {
      target = new SkinVertexFormatContainerClass(sorting);
      SkinContainers.push_back(target);
    }
    target->Add_Mesh(model);
  } else {
    const uint32_t fvf = Compute_Mesh_FVF(model);
    // The containers of a list share a vertex format, read from the front one. A list emptied by
    // Delete_Container is taken over by the next format that comes across it.
    std::vector<VertexFormatContainerClass*>* list = nullptr;
    for (auto& l : ContainerLists)
      if (l.empty() || l.front()->Get_FVF() == fvf) {
        list = &l;
        break;
      }
    if (!list) {
      ContainerLists.emplace_back();
      list = &ContainerLists.back();
    }
    VertexFormatContainerClass* target = nullptr;
    for (VertexFormatContainerClass* c : *list)
      if (c->Is_Sorting() == sorting && c->Check_If_Mesh_Fits(model)) {
        target = c;
        break;
      }
    if (!target) {
      target = new RigidVertexFormatContainerClass(fvf, sorting);
      list->push_back(target);
    }
    target->Add_Mesh(model);
  }
  // A model that produced no renderers, for instance one without polygons, is not recorded, so it
  // can be registered again later.
  if (!model->Peek_Polygon_Renderer_List().Is_Empty() && !Is_Registered(model)) RegisteredModels.push_back(model);
}

// Deleting the renderers does most of the work: each destructor leaves its category, drops its
// tasks and may put category and container on the pending lists.
void DX8MeshRenderer::Forget_Model(MeshDataClass* model) {
  MultiLinkListClass& list = model->Peek_Polygon_Renderer_List();
  while (MultiLinkObjectClass* obj = list.Remove_Head()) delete static_cast<PolygonRendererClass*>(obj);
  RegisteredModels.erase(std::remove(RegisteredModels.begin(), RegisteredModels.end(), model), RegisteredModels.end());
  // The set goes by address, so an entry left behind could silence the warning for a new model at
  // the same address.
  Refused_Models().erase(model);
}

void DX8MeshRenderer::Unregister_Mesh_Type(MeshDataClass* model) {
  if (model) Forget_Model(model);
}

void DX8MeshRenderer::Delete_Category(TextureCategoryClass* category) {
  // Models still drawn through the category lose all their registration and register again.
  while (MultiLinkObjectClass* obj = category->PolygonRenderers.Peek_Head())
    Forget_Model(static_cast<PolygonRendererClass*>(obj)->Peek_Model());
  // Usually already null, since removing the last renderer detached the category; it is still set
  // for a category that never had one.
  if (category->Container) category->Container->Remove_Category(category);
  // Losing its last renderer above put the category on this list, so it has to be taken off before
  // the deletion.
  PendingCategories.erase(std::remove(PendingCategories.begin(), PendingCategories.end(), category),
                          PendingCategories.end());
  delete category;
}

// Each Delete_Category takes the category off the container's list, which is what ends the loop.
// The last one may have made the container pending, so that entry is erased as well.
void DX8MeshRenderer::Delete_Container(VertexFormatContainerClass* container) {
  for (int pass = 0; pass < VertexFormatContainerClass::MAX_PASSES; ++pass)
    while (!container->Categories[pass].empty()) Delete_Category(container->Categories[pass].front());
  PendingContainers.erase(std::remove(PendingContainers.begin(), PendingContainers.end(), container),
                          PendingContainers.end());
  for (auto& list : ContainerLists) list.erase(std::remove(list.begin(), list.end(), container), list.end());
  SkinContainers.erase(std::remove(SkinContainers.begin(), SkinContainers.end(), container), SkinContainers.end());
  delete container;
}

void DX8MeshRenderer::Add_To_Render_List(RenderObjClass* decal_mesh) {
  if (decal_mesh) VisibleDecals.push_back(decal_mesh);
}

void DX8MeshRenderer::Flush() {
  ProfileScopeClass scope("DX8MeshRenderer::Flush");
  // Without a camera nothing is drawn and the queues keep their tasks.
  if (!Camera) return;
  for (auto& list : ContainerLists)
    for (VertexFormatContainerClass* c : list) c->Render();
  for (SkinVertexFormatContainerClass* c : SkinContainers) c->Render();

  // A higher bias makes coplanar geometry win the depth test, so decals show on the surface they
  // lie on.
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZBIAS, 8);
  if (!VisibleDecals.empty()) {
    RenderContextClass context(*Camera);
    std::vector<RenderObjClass*> decals;
    // Swapped out first, so the queue is empty again while the decals draw, from the last queued
    // to the first.
    decals.swap(VisibleDecals);
    for (auto it = decals.rbegin(); it != decals.rend(); ++it) (*it)->Render(context);
  }
  // Back to 0 before the delayed passes, which are drawn at the normal depth and after the decals.
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZBIAS, 0);

  for (auto& list : ContainerLists)
    for (VertexFormatContainerClass* c : list) c->Render_Delayed_Material_Passes();
  // Leaves no container's buffer bound, as a container may be deleted before the next drawing.
  DX8Wrapper::Set_Vertex_Buffer(nullptr, 0);
  DX8Wrapper::Set_Index_Buffer(nullptr, 0);
}

// Deletes all containers with their buffers. Models lose their renderers on the way and must be
// registered again before they can be drawn.
void DX8MeshRenderer::Invalidate() {
  RegisteredModels.clear();
  while (!ContainerLists.empty()) {
    // Each Delete_Container removes the container from this list, so back() is a different one
    // every time.
    auto& list = ContainerLists.back();
    while (!list.empty()) Delete_Container(list.back());
    ContainerLists.pop_back();
  }
  while (!SkinContainers.empty()) Delete_Container(SkinContainers.back());
  ContainerLists.shrink_to_fit();
  Refused_Models().clear();
}

void DX8MeshRenderer::Clear_Pending_Delete_Lists() {
  while (!PendingCategories.empty()) Delete_Category(PendingCategories.back());
  // A container that took a new model since it was emptied stays.
  std::vector<VertexFormatContainerClass*> containers;
  // Walks a copy because Delete_Container erases from PendingContainers. Categories go first, as
  // deleting them can still add containers to the list.
  containers.swap(PendingContainers);
  for (VertexFormatContainerClass* c : containers)
    if (!c->Has_Categories()) Delete_Container(c);
}

// ---------------------------------------------------------------------------------------------
// Hooks.

namespace {

// The model's first renderer stands for the rest: Add_Mesh puts them into one container, and
// texture changes keep them there. Null for a model without renderers, so such a mesh is passed
// over by the hooks below.
VertexFormatContainerClass* Container_Of(MeshClass* mesh) {
  MeshDataClass* model = mesh ? mesh->Peek_Model() : nullptr;
  if (!model) return nullptr;
  auto* first = static_cast<PolygonRendererClass*>(model->Peek_Polygon_Renderer_List().Peek_Head());
  return first && first->Peek_Category() ? first->Peek_Category()->Peek_Container() : nullptr;
}

// Queues the mesh once for each run of its model, across all passes; an unregistered model has no
// runs and queues nothing.
void Add_Render_Tasks_Hook(MeshClass* mesh) {
  MeshDataClass* model = mesh ? mesh->Peek_Model() : nullptr;
  if (!model) return;
  for (MultiListIteratorClass it(model->Peek_Polygon_Renderer_List()); !it.Is_Done(); it.Next()) {
    auto* renderer = static_cast<PolygonRendererClass*>(it.Get_Obj());
    if (TextureCategoryClass* category = renderer->Peek_Category()) category->Add_Render_Task(renderer, mesh);
  }
}

void Add_Material_Pass_Hook(MeshClass* mesh, MaterialPassClass* pass, bool delayed) {
  VertexFormatContainerClass* container = Container_Of(mesh);
  if (!container || !pass) return;
  if (delayed) container->Add_Delayed_Material_Pass(pass, mesh);
  else container->Add_Visible_Material_Pass(pass, mesh);
}

void Add_Visible_Skin_Hook(MeshClass* mesh) {
  VertexFormatContainerClass* container = Container_Of(mesh);
  // The check makes the cast valid: a rigid container has no list of visible skins.
  if (container && container->Is_Skin()) static_cast<SkinVertexFormatContainerClass*>(container)->Add_Visible_Skin(mesh);
}

void Change_Texture_Hook(MeshDataClass* model, TextureClass* old_texture, TextureClass* new_texture, int pass,
                         int stage) {
  if (model)
    VertexFormatContainerClass::Change_Polygon_Renderer_Texture(model->Peek_Polygon_Renderer_List(), old_texture,
                                                                new_texture, pass, stage);
}

void Set_Camera_Hook(CameraClass* camera) { DX8MeshRenderer::Set_Camera(camera); }

}  // namespace

// Connects the mesh code, device layer and engine to this renderer through their function tables;
// until this is called they do not reach it.
void DX8MeshRenderer::Install_Hooks() {
  MeshRenderer.Register_Mesh_Type = &Register_Mesh_Type;
  MeshRenderer.Unregister_Mesh_Type = &Unregister_Mesh_Type;
  MeshRenderer.Change_Polygon_Renderer_Texture = &Change_Texture_Hook;
  MeshRenderer.Add_Render_Tasks = &Add_Render_Tasks_Hook;
  MeshRenderer.Add_Material_Pass = &Add_Material_Pass_Hook;
  MeshRenderer.Add_Visible_Skin = &Add_Visible_Skin_Hook;
  MeshRenderer.Add_Decal_Mesh = &Add_To_Render_List;
  DX8Hooks.Mesh_Renderer_Init = &Init;
  DX8Hooks.Mesh_Renderer_Shutdown = &Shutdown;
  DX8Hooks.Mesh_Renderer_Invalidate = &Invalidate;
  QF3DHooks.Mesh_Renderer_Set_Camera = &Set_Camera_Hook;
  QF3DHooks.Mesh_Renderer_Flush = &Flush;
  QF3DHooks.Mesh_Renderer_Clear_Pending_Delete_Lists = &Clear_Pending_Delete_Lists;
}

void DX8MeshRenderer::Remove_Hooks() {
  // The mesh table is reset as a whole, while in the two shared tables just the entries set by
  // Install_Hooks are cleared, leaving those of other modules in place.
  MeshRenderer = MeshRendererHooks{};
  DX8Hooks.Mesh_Renderer_Init = nullptr;
  DX8Hooks.Mesh_Renderer_Shutdown = nullptr;
  DX8Hooks.Mesh_Renderer_Invalidate = nullptr;
  QF3DHooks.Mesh_Renderer_Set_Camera = nullptr;
  QF3DHooks.Mesh_Renderer_Flush = nullptr;
  QF3DHooks.Mesh_Renderer_Clear_Pending_Delete_Lists = nullptr;
}
