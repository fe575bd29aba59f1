// The client's mesh tables filled from the engine's classes: what the render-object functions, the
// client's asset code, interface meshes and dynamic windows do to a mesh, an animation or a quad.

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "app/Client/client_hooks.h"
#include "app/Client/figures/client_mesh_hooks.h"
#include "app/Client/client_particle_hooks.h"
#include "app/Client/interface/dynawin.h"
#include "app/Client/interface/dynawin_elements.h"
#include "app/Client/interface/ui_mesh.h"
#include "base/report/debug_report.h"
#include "app/shared/ro_funcs.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/picking.h"
#include "engine/core/rendobj.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"
#include "engine/device/textureloader.h"
#include "engine/math/vector4.h"
#include "engine/mesh/dynamesh.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/meshdata.h"
#include "engine/mesh/meshmatdesc.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/vertmat.h"
#include "engine/models/hanim.h"
#include "engine/models/hcombo.h"
#include "engine/models/particles/particle_buffer.h"
#include "engine/models/particles/particle_emitter.h"

namespace {

// ---- meshes ----

MeshClass* As_Mesh(RenderObjClass* robj) { return dynamic_cast<MeshClass*>(robj); }

// Calls act on every vertex material of the object's material information; true when there was one.
template <class Act>
bool For_Each_Vertex_Material(RenderObjClass* robj, Act act) {
  MaterialInfoHolder info = Hold_Material_Info(robj);
  if (!info) return false;
  bool any = false;
  for (int i = 0; i < info->Vertex_Material_Count(); ++i) {
    if (VertexMaterialClass* vm = info->Peek_Vertex_Material(i)) {
      act(*vm);
      any = true;
    }
  }
  return any;
}

// The material description of a mesh or a dynamic mesh; null for anything else.
MeshMaterialDescClass* Peek_Desc(RenderObjClass* robj) {
  if (MeshClass* mesh = As_Mesh(robj)) return mesh->Peek_Model() ? mesh->Peek_Model()->Peek_Current_Material_Desc() : nullptr;
  if (auto* dyn = dynamic_cast<DynamicMeshClass*>(robj)) return dyn->Peek_Model()->Peek_Material_Desc();
  return nullptr;
}

// After a change of the model's shaders: the renderer sorted the model's polygons by the old ones, so
// it takes the model again at its next draw.
void Reregister_Model(MeshClass* mesh) {
  MeshDataClass* model = mesh->Peek_Model();
  if (model != nullptr && !model->Peek_Polygon_Renderer_List().Is_Empty() && MeshRenderer.Unregister_Mesh_Type)
    MeshRenderer.Unregister_Mesh_Type(model);
}

// Gives the mesh its own model and changes every pass-0 shader of it; false for anything but a mesh
// with a model.
template <class Change>
bool Change_Pass0_Shaders(RenderObjClass* robj, Change change) {
  MeshClass* mesh = As_Mesh(robj);
  if (mesh == nullptr || mesh->Peek_Model() == nullptr) return false;
  mesh->Make_Private_Copy();
  MeshMaterialDescClass& desc = *mesh->Peek_Model()->Peek_Current_Material_Desc();
  if (desc.Has_Shader_Array(0)) {
    for (int poly = 0; poly < desc.Get_Polygon_Count(); ++poly) desc.Set_Shader(poly, change(desc.Get_Shader(poly, 0)), 0);
  } else {
    desc.Set_Single_Shader(change(desc.Get_Single_Shader(0)), 0);
  }
  Reregister_Model(mesh);
  return true;
}

bool Set_Emissive(RenderObjClass* robj, float r, float g, float b) {
  return For_Each_Vertex_Material(robj, [=](VertexMaterialClass& vm) { vm.Set_Emissive(r, g, b); });
}

bool Set_Opacity(RenderObjClass* robj, float opacity) {
  return For_Each_Vertex_Material(robj, [=](VertexMaterialClass& vm) { vm.Set_Opacity(opacity); });
}

bool Set_Emissive_From_Diffuse(RenderObjClass* robj, bool halve) {
  const float scale = halve ? 0.5f : 1.0f;
  return For_Each_Vertex_Material(robj, [=](VertexMaterialClass& vm) {
    const Vector3 d = vm.Get_Diffuse();
    vm.Set_Emissive(d.x * scale, d.y * scale, d.z * scale);
  });
}

// Both blend factors one: destination blend (bits 5-7) and source blend (bits 14-15) set to 1.
bool Set_Additive(RenderObjClass* robj) {
  return Change_Pass0_Shaders(robj, [](ShaderClass s) { return ShaderClass((s.Get_Bits() & ~0x80C0u) | 0x4020u); });
}

// The highlight of flash overlays: the clone adds its colours over the object it copies and leaves
// the depth buffer alone, so the object stays visible under it.
void Set_Highlight_Shader(RenderObjClass* robj) {
  Change_Pass0_Shaders(robj, [](ShaderClass s) {
    s.Set_Src_Blend(ShaderClass::SRCBLEND_ONE);
    s.Set_Dest_Blend(1);
    s.Set_Depth_Write(0);
    return s;
  });
}

void Make_Unique(RenderObjClass* robj, bool vertices) {
  MeshClass* mesh = As_Mesh(robj);
  if (mesh != nullptr) mesh->Make_Private_Copy();
  For_Each_Vertex_Material(robj, [](VertexMaterialClass& vm) { vm.Make_Private_Copy(); });
  if (vertices && mesh != nullptr && mesh->Peek_Model() != nullptr) mesh->Peek_Model()->Make_Array_Unique();
}

TextureClass* Get_Texture(RenderObjClass* robj, int index) {
  MaterialInfoHolder info = Hold_Material_Info(robj);
  return info ? info->Peek_Texture(index) : nullptr;
}

bool Set_Texture(RenderObjClass* robj, TextureClass* texture, int index) {
  MaterialInfoHolder info = Hold_Material_Info(robj);
  if (!info || texture == nullptr) return false;
  if (REPORT_IF(index < 0 || index >= info->Texture_Count())) return false;
  TextureClass* old_texture = info->Peek_Texture(index);
  if (old_texture == texture) return true;
  if (old_texture != nullptr) old_texture->Add_Ref();  // held while the model lets go of it
  if (MeshClass* mesh = As_Mesh(robj)) {
    mesh->Replace_Texture(old_texture, texture);
  } else if (MeshMaterialDescClass* desc = Peek_Desc(robj)) {
    Replace_Texture_In_Desc(*desc, old_texture, texture);
  }
  info->Set_Texture(index, texture);
  if (old_texture != nullptr) old_texture->Release_Ref();
  return false;
}

// The first texture, loaded at once when it is not yet.
TextureClass* First_Loaded_Texture(RenderObjClass* robj) {
  TextureClass* texture = Get_Texture(robj, 0);
  if (texture != nullptr && !texture->Is_Initialized()) TextureLoader::Request_Foreground_Loading(texture);
  return texture;
}

bool Get_Texture_Size(RenderObjClass* robj, int& width, int& height) {
  TextureClass* texture = First_Loaded_Texture(robj);
  if (texture == nullptr) return false;
  width = texture->Get_Width();
  height = texture->Get_Height();
  return true;
}

bool Read_Texel(RenderObjClass* robj, int column, int row, RenderObjColor& out) {
  TextureClass* texture = First_Loaded_Texture(robj);
  if (texture == nullptr) return false;
  SurfaceClass* surface = texture->Get_Surface_Level(0);
  if (surface == nullptr) return false;
  Vector3 color;
  surface->Get_Pixel(color, column, row);
  surface->Release_Ref();
  out = RenderObjColor{color.x, color.y, color.z, 1.0f};
  return true;
}

bool Get_Emitter_Bounds(RenderObjClass* robj, SphereClass& out) {
  auto* emitter = dynamic_cast<ParticleEmitterClass*>(robj);
  ParticleBufferClass* buffer = emitter != nullptr ? emitter->Peek_Particle_Buffer() : nullptr;
  if (buffer == nullptr) return false;
  out = buffer->Get_Bounding_Sphere();
  return true;
}

bool Pick(RenderObjClass* robj, float x, float y, SceneClass* scene, CameraClass* camera) {
  LayerClass layer(scene, camera);
  IntersectionClass query;
  return query.Intersect_Screen_Point(x, y, layer, robj) != nullptr;
}

// ---- the client's asset code ----

void Make_Model_Unique(RenderObjClass* robj) {
  if (MeshClass* mesh = As_Mesh(robj)) mesh->Make_Private_Copy();
}

void Make_Positions_Unique(RenderObjClass* robj) {
  MeshClass* mesh = As_Mesh(robj);
  if (mesh != nullptr && mesh->Peek_Model() != nullptr) mesh->Peek_Model()->Make_Array_Unique();
}

void Material_Changed(RenderObjClass* robj) {
  if (MeshClass* mesh = As_Mesh(robj)) Reregister_Model(mesh);
}

void Set_Pass_Count(RenderObjClass* robj, int count) {
  MeshClass* mesh = As_Mesh(robj);
  if (mesh == nullptr || mesh->Peek_Model() == nullptr) return;
  mesh->Peek_Model()->Peek_Current_Material_Desc()->Set_Pass_Count(count);
  Reregister_Model(mesh);
}

int Get_Polygon_Vertex(RenderObjClass* robj, int polygon, int corner) {
  MeshClass* mesh = As_Mesh(robj);
  const MeshDataClass* model = mesh != nullptr ? mesh->Peek_Model() : nullptr;
  if (model == nullptr || polygon < 0 || polygon >= model->Get_Polygon_Count() || corner < 0 || corner > 2) return -1;
  const TriIndex* polys = model->Get_Polygon_Array();
  return polys != nullptr ? int(polys[polygon][corner]) : -1;
}

uint32_t Get_Model_Flags(RenderObjClass* robj) {
  MeshClass* mesh = As_Mesh(robj);
  return mesh != nullptr && mesh->Peek_Model() != nullptr ? mesh->Peek_Model()->Get_Flags() : 0;
}

bool Has_Culling_Tree(RenderObjClass* robj) {
  MeshClass* mesh = As_Mesh(robj);
  return mesh != nullptr && mesh->Peek_Model() != nullptr && mesh->Peek_Model()->Peek_Cull_Tree() != nullptr;
}

void Generate_Culling_Tree(RenderObjClass* robj) {
  if (MeshClass* mesh = As_Mesh(robj)) mesh->Generate_Culling_Tree();
}

int Anim_Frame_Count(const HAnimClass* anim) { return anim != nullptr ? anim->Get_Frame_Count() : 0; }
float Anim_Frame_Rate(const HAnimClass* anim) { return anim != nullptr ? anim->Get_Frame_Rate() : 0.0f; }

// ---- interface meshes ----

// The combo each model shows. A model keeps a pointer to its combo without owning it, and nothing
// tells this table when a model goes, so a combo stays until the model's address shows a new blend
// (the table is never destroyed: models may still point into it at the program's end).
std::map<RenderObjClass*, std::unique_ptr<HAnimComboClass>>& Model_Combos() {
  static auto* combos = new std::map<RenderObjClass*, std::unique_ptr<HAnimComboClass>>;
  return *combos;
}

void Apply_Blend(RenderObjClass* model, const UIAnimBlend& blend) {
  if (model == nullptr) return;
  // The old combo goes only after the model has let go of it.
  auto combo = std::make_unique<HAnimComboClass>(blend.Count());
  for (int i = 0; i < blend.Count(); ++i) {
    const UIAnimEntry* entry = blend.Peek(i);
    combo->Set_Motion(i, entry->Anim);
    HAnimComboDataClass* data = combo->Peek_Entry(i);
    data->Frame = entry->Frame;
    data->PrevFrame = entry->PrevFrame;
    data->Weight = entry->Weight;
  }
  model->Set_Animation(combo.get());
  Model_Combos()[model] = std::move(combo);
}

// ---- dynamic-window frames ----

// The frame's two animations, each on the pivots it moves (both halves where both move one).
struct FrameAnimState {
  RenderObjClass* Frame = nullptr;
  HAnimComboClass Combo{2};
};

void* Create_Frame_State(RenderObjClass* frame, const char* anim_x, const char* anim_y) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (frame == nullptr || assets == nullptr || anim_x == nullptr || anim_y == nullptr) return nullptr;
  HAnimClass* anims[2] = {assets->Get_HAnim(anim_x), assets->Get_HAnim(anim_y)};
  FrameAnimState* state = nullptr;
  if (anims[0] != nullptr && anims[1] != nullptr) {
    state = new FrameAnimState;
    state->Frame = frame;
    frame->Add_Ref();
    for (int i = 0; i < 2; ++i) {
      state->Combo.Set_Motion(i, anims[i]);
      state->Combo.Peek_Entry(i)->Build_Pivot_Map();
    }
    // A pivot both move takes half of each.
    PivotWeightMapClass* x = state->Combo.Peek_Entry(0)->Peek_Pivot_Weights();
    PivotWeightMapClass* y = state->Combo.Peek_Entry(1)->Peek_Pivot_Weights();
    for (int p = 0; x != nullptr && y != nullptr && p < x->Count(); ++p) {
      if (x->Get(p) != 0.0f && y->Get(p) != 0.0f) {
        x->Set(p, 0.5f);
        y->Set(p, 0.5f);
      }
    }
  }
  for (HAnimClass* anim : anims)
    if (anim != nullptr) anim->Release_Ref();
  return state;
}

void Set_Frame_Frames(void* state, RenderObjClass* frame, float frame_x, float previous_x, float frame_y) {
  auto* s = static_cast<FrameAnimState*>(state);
  if (s == nullptr || frame == nullptr) return;
  HAnimComboDataClass* x = s->Combo.Peek_Entry(0);
  HAnimComboDataClass* y = s->Combo.Peek_Entry(1);
  x->Frame = frame_x;
  x->PrevFrame = previous_x;
  y->PrevFrame = y->Frame;
  y->Frame = frame_y;
  frame->Set_Animation(&s->Combo);
}

void Destroy_Frame_State(void* state) {
  auto* s = static_cast<FrameAnimState*>(state);
  if (s == nullptr) return;
  s->Frame->Set_Animation();  // lets go of the combo before it goes
  s->Frame->Release_Ref();
  delete s;
}

// ---- dynamic-window quads ----

RenderObjClass* Make_Quad(TextureClass* texture, float width, float height) {
  if (REPORT_IF(!texture)) return nullptr;
  if (!texture->Is_Initialized()) TextureLoader::Request_Foreground_Loading(texture);
  auto* quad = new DynamicMeshClass(2, 4);
  quad->Set_Texture(texture);
  quad->Set_Shader(ShaderClass(0x94037u));
  const float m = std::trunc(width / 2.0f), t = std::trunc(height / 2.0f);
  const float corners[4][4] = {{-m, -t, 0, 1}, {m, -t, 1, 1}, {-m, t, 0, 0}, {m, t, 1, 0}};
  quad->Begin_Tri_Strip();
  for (const auto& c : corners) {
    quad->Location(c[0], c[1], 0.0f);
    quad->Set_UV(c[2], c[3]);
    quad->End_Vertex();
  }
  quad->End_Tri_Strip();
  return quad;
}

}  // namespace

void Fill_Client_Mesh_Tables() {
  RenderObjMeshHooks ro;
  ro.Set_Emissive = &Set_Emissive;
  ro.Set_Opacity = &Set_Opacity;
  ro.Set_Emissive_From_Diffuse = &Set_Emissive_From_Diffuse;
  ro.Set_Additive = &Set_Additive;
  ro.Make_Unique = &Make_Unique;
  ro.Set_Highlight_Shader = &Set_Highlight_Shader;
  ro.Get_Texture = &Get_Texture;
  ro.Set_Texture = &Set_Texture;
  ro.Get_Texture_Size = &Get_Texture_Size;
  ro.Read_Texel = &Read_Texel;
  ro.Get_Emitter_Bounds = &Get_Emitter_Bounds;
  ro.Pick = &Pick;
  Set_Render_Obj_Mesh_Hooks(ro);

  ClientMeshHooks client;
  client.Peek_Material_Desc = &Peek_Desc;
  client.Make_Model_Unique = &Make_Model_Unique;
  client.Make_Positions_Unique = &Make_Positions_Unique;
  client.Set_Pass_Count = &Set_Pass_Count;
  client.Material_Changed = &Material_Changed;
  client.Get_Polygon_Vertex = &Get_Polygon_Vertex;
  client.Get_Model_Flags = &Get_Model_Flags;
  client.Has_Culling_Tree = &Has_Culling_Tree;
  client.Generate_Culling_Tree = &Generate_Culling_Tree;
  client.Get_Anim_Frame_Count = &Anim_Frame_Count;
  Fill_Client_Emitter_Hooks(client);
  Set_Client_Mesh_Hooks(client);

  UIMeshHooks ui = Get_UI_Mesh_Hooks();
  ui.Get_Num_Frames = &Anim_Frame_Count;
  ui.Get_Frame_Rate = &Anim_Frame_Rate;
  ui.Apply_Blend = &Apply_Blend;
  Set_UI_Mesh_Hooks(ui);

  DynaWinFrameHooks frame;
  frame.Create = &Create_Frame_State;
  frame.Set_Frames = &Set_Frame_Frames;
  frame.Destroy = &Destroy_Frame_State;
  Set_DynaWin_Frame_Hooks(frame);

  DynaWinQuadHooks quad;
  quad.Make_Quad = &Make_Quad;
  Set_DynaWin_Quad_Hooks(quad);
}

void Clear_Client_Mesh_Tables() {
  Set_Render_Obj_Mesh_Hooks(RenderObjMeshHooks{});
  Set_Client_Mesh_Hooks(ClientMeshHooks{});
  UIMeshHooks ui = Get_UI_Mesh_Hooks();
  ui.Get_Num_Frames = nullptr;
  ui.Get_Frame_Rate = nullptr;
  ui.Apply_Blend = nullptr;
  Set_UI_Mesh_Hooks(ui);
  Set_DynaWin_Frame_Hooks(DynaWinFrameHooks{});
  Set_DynaWin_Quad_Hooks(DynaWinQuadHooks{});
}
