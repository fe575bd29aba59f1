/*
 * Writes textures, shaders and vertex materials into a mesh's material description and keeps its
 * material info list in step with them. Replacing a whole material or a name plate first empties
 * that list, then registers again what the description now uses. The detail functions change only
 * the detail-colour bits of pass 0 shaders and answer whether any shader really changed.
 */
#include "app/Client/figures/shiputils_mesh.h"

#include "app/Client/figures/client_mesh_hooks.h"
#include "app/Client/figures/decal.h"
#include "app/Client/figures/shiputils.h"
#include "base/report/debug_report.h"
#include "engine/device/texture.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/meshmatdesc.h"
#include "engine/mesh/vertmat.h"

void Put_Material_On_Model(RenderObjClass* mesh, MeshMaterialDescClass& model, MaterialInfoClass& info,
                           const MaterialDescClass& material) {
  info.Free();
  const ClientMeshHooks& hooks = Get_Client_Mesh_Hooks();
  if (hooks.Set_Pass_Count) hooks.Set_Pass_Count(mesh, material.Pass_Count());
  // Read after the pass count service has run. Without that service the mesh keeps its own count,
  // so a three-pass material on a one-pass mesh fills pass 0 only.
  const int passes = material.Pass_Count() < model.Get_Pass_Count() ? material.Pass_Count() : model.Get_Pass_Count();
  for (int pass = 0; pass < passes; ++pass) {
    for (int stage = 0; stage < MaterialDescClass::MAX_STAGES; ++stage) {
      TextureClass* t = material.Peek_Texture(pass, stage);
      // A null texture is written too, so a stage the new material leaves empty does not keep the
      // old one.
      model.Set_Single_Texture(t, pass, stage);
      if (t) info.Add_Texture(t);
    }
    model.Set_Single_Shader(material.Get_Shader(pass), pass);
    VertexMaterialClass* vm = material.Peek_Material(pass);
    model.Set_Single_Material(vm, pass);
    if (vm) info.Add_Vertex_Material(vm);
  }
}

bool Model_Has_Pass0_Shader_Array(const MeshMaterialDescClass& model) { return model.Has_Shader_Array(0); }

bool Set_Pass0_Detail(MeshMaterialDescClass& model, unsigned value, bool polygons_too) {
  // Other shader bits are kept: word 0x00300001 with value 5 becomes 0x00500001. The value must be
  // 0..15, since a larger one would spill into the bits above.
  const ShaderClass single(With_Detail_Color(model.Get_Single_Shader(0).Get_Bits(), value));
  bool changed = !(single == model.Get_Single_Shader(0));
  model.Set_Single_Shader(single, 0);
  if (!polygons_too || !model.Has_Shader_Array(0)) return changed;
  for (int poly = 0; poly < model.Get_Polygon_Count(); ++poly) {
    // Built from each polygon's own shader, so polygons that differ in other bits stay different.
    const ShaderClass shader(With_Detail_Color(model.Get_Shader(poly, 0).Get_Bits(), value));
    changed = changed || !(shader == model.Get_Shader(poly, 0));
    model.Set_Shader(poly, shader, 0);
  }
  return changed;
}

bool Set_Polygon_Details_By_Role(RenderObjClass* mesh, MeshMaterialDescClass& model, const unsigned values[2]) {
  const ClientMeshHooks& hooks = Get_Client_Mesh_Hooks();
  if (!model.Has_Shader_Array(0) || hooks.Get_Polygon_Vertex == nullptr) return false;
  bool changed = false;
  for (int poly = 0; poly < model.Get_Polygon_Count(); ++poly) {
    const int vertex = hooks.Get_Polygon_Vertex(mesh, poly, 0);
    if (vertex < 0 || vertex >= model.Get_Vertex_Count()) continue;
    VertexMaterialClass* vm = model.Peek_Material(vertex, 0);
    if (vm == nullptr) continue;
    // The material of a polygon's first vertex decides for the whole polygon.
    const int role = Material_Role_Of(vm->Get_Name().c_str());
    // Skin (2) and unmarked materials (-1) keep their shader; `values` has entries for roles 0 and
    // 1 only.
    if (role != 0 && role != 1) continue;
    const ShaderClass shader(With_Detail_Color(model.Get_Shader(poly, 0).Get_Bits(), values[role]));
    changed = changed || !(shader == model.Get_Shader(poly, 0));
    model.Set_Shader(poly, shader, 0);
  }
  return changed;
}

bool Put_Name_Plate(MeshMaterialDescClass& model, MaterialInfoClass& info, TextureClass* texture,
                    const Vector3& color, unsigned shader) {
  // A plate must use one material, texture and shader for the whole mesh. These tests come before
  // the first write, so a mesh that fails them is unchanged.
  if (REPORT_IF(model.Has_Material_Array(0))) return false;
  if (REPORT_IF(model.Has_Texture_Array(0, 0))) return false;
  if (REPORT_IF(model.Has_Shader_Array(0))) return false;
  info.Free();
  model.Set_Single_Texture(texture, 0, 0);
  if (texture) info.Add_Texture(texture);
  model.Set_Single_Shader(ShaderClass(shader), 0);
  VertexMaterialClass* vm = model.Peek_Material(0, 0);
  if (REPORT_IF(!vm)) return false;
  // The colour goes into the existing vertex material object, so whatever shares that object
  // changes colour too.
  vm->Set_Ambient(color);
  vm->Set_Diffuse(color);
  info.Add_Vertex_Material(vm);
  return true;
}
