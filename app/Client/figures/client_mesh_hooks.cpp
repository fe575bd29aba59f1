/*
 * Reaches mesh models through a replaceable table of function pointers and edits their material
 * descriptions. The shorthands test both the mesh and the table entry before they call, so callers
 * need no checks of their own. The description functions work straight on a MeshMaterialDescClass
 * and use no hook, so they neither make the model private nor tell the renderer of a change.
 */
#include "app/Client/figures/client_mesh_hooks.h"

#include "engine/core/rendobj.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/meshmatdesc.h"

namespace {
ClientMeshHooks Hooks;
}

void Set_Client_Mesh_Hooks(const ClientMeshHooks& hooks) { Hooks = hooks; }
const ClientMeshHooks& Get_Client_Mesh_Hooks() { return Hooks; }

void MaterialInfoReleaser::operator()(MaterialInfoClass* info) const {
  if (info != nullptr) info->Release_Ref();
}

MaterialInfoHolder Hold_Material_Info(RenderObjClass* object) {
  return MaterialInfoHolder(object != nullptr ? object->Get_Material_Info() : nullptr);
}

MeshMaterialDescClass* Peek_Mesh_Material_Desc(RenderObjClass* mesh) {
  return (mesh && Hooks.Peek_Material_Desc) ? Hooks.Peek_Material_Desc(mesh) : nullptr;
}

void Make_Mesh_Model_Unique(RenderObjClass* mesh) {
  if (mesh && Hooks.Make_Model_Unique) Hooks.Make_Model_Unique(mesh);
}

void Mesh_Material_Changed(RenderObjClass* mesh) {
  if (mesh && Hooks.Material_Changed) Hooks.Material_Changed(mesh);
}

int Replace_Texture_In_Desc(MeshMaterialDescClass& desc, TextureClass* old_texture, TextureClass* new_texture) {
  // A null old texture would match empty slots, and an equal pair would count changes that change
  // nothing.
  if (old_texture == nullptr || old_texture == new_texture) return 0;
  int changed = 0;
  for (int pass = 0; pass < desc.Get_Pass_Count(); ++pass) {
    for (int stage = 0; stage < MeshMaterialDescClass::MAX_STAGES; ++stage) {
      // An array counts once per replaced polygon: ten matching polygons plus one matching single
      // texture give 11.
      if (desc.Has_Texture_Array(pass, stage)) {
        for (int poly = 0; poly < desc.Get_Polygon_Count(); ++poly) {
          if (desc.Peek_Texture(poly, pass, stage) != old_texture) continue;
          desc.Set_Texture(poly, new_texture, pass, stage);
          ++changed;
        }
      } else if (desc.Peek_Texture(0, pass, stage) == old_texture) {
        desc.Set_Single_Texture(new_texture, pass, stage);
        ++changed;
      }
    }
  }
  return changed;
}

// Belongs before Shift_Desc_Vertex_Colors, which writes in place and would otherwise recolour
// arrays shared with other models.
void Make_Desc_Color_Arrays_Unique(MeshMaterialDescClass& desc) {
  for (int i = 0; i < MeshMaterialDescClass::MAX_COLOR_ARRAYS; ++i)
    if (desc.Get_Color_Array(i)) desc.Make_Color_Array_Unique(i);
}

void Shift_Desc_Vertex_Colors(MeshMaterialDescClass& desc, uint32_t (*shift)(uint32_t argb, const Vector3& hsv),
                              const Vector3& hsv) {
  for (int a = 0; a < MeshMaterialDescClass::MAX_COLOR_ARRAYS; ++a) {
    uint32_t* colors = desc.Get_Color_Array(a);
    if (colors == nullptr) continue;
    for (int v = 0; v < desc.Get_Vertex_Count(); ++v) colors[v] = shift(colors[v], hsv);
  }
}

// Stages with a per-polygon array are passed over, and the search stops at the first hit.
bool Desc_Has_Single_Texture(const MeshMaterialDescClass& desc, bool (*test)(TextureClass* texture)) {
  for (int pass = 0; pass < desc.Get_Pass_Count(); ++pass)
    for (int stage = 0; stage < MeshMaterialDescClass::MAX_STAGES; ++stage)
      if (!desc.Has_Texture_Array(pass, stage) && test(desc.Peek_Texture(0, pass, stage))) return true;
  return false;
}
