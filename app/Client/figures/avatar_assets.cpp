/*
 * Loads the parts of a figure and changes their meshes without altering models that other objects
 * share. A part comes from Create and is made private by Make_Unique, and only then are its
 * colours or vertices changed. Objects fetched with a Get call carry a reference that is released
 * here, while those from a Peek call do not. The avatar load setting is a single switch in QF3D
 * for the whole program, used by both the guard and the plain switch functions.
 */
#include "app/Client/figures/avatar_assets.h"

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Qflib/ffactory.h"
#include "Qflib/wwfile.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/vertmat.h"

namespace avatar_assets {

// Guards can be nested. An inner one finds the setting already on, remembers that it did nothing,
// and leaves it on for the outer one or for a room that switched it on.
AvatarAssetScope::AvatarAssetScope() : SetHere(!QF3D::Is_Overbright_Modify_On_Load_Enabled()) {
  if (SetHere) QF3D::Enable_Overbright_Modify_On_Load(true);
}

AvatarAssetScope::~AvatarAssetScope() {
  if (SetHere) QF3D::Enable_Overbright_Modify_On_Load(false);
}

void Set_Avatar_Asset_Switch(bool on) { QF3D::Enable_Overbright_Modify_On_Load(on); }
bool Get_Avatar_Asset_Switch() { return QF3D::Is_Overbright_Modify_On_Load_Enabled(); }

std::string Format(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  // Text over 255 characters is cut off at the end of the buffer.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

RenderObjClass* Create(const std::string& name, bool avatar_part) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (REPORT_IF(assets == nullptr)) return nullptr;
  if (!avatar_part) return assets->Create_Render_Obj(name.c_str());
  // The guard lives until the call in the return statement has finished, so the whole load runs
  // with the setting on.
  AvatarAssetScope scope;
  return assets->Create_Render_Obj(name.c_str());
}

TextureClass* Find_Texture(const std::string& name) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (REPORT_IF(assets == nullptr) || TheFileFactory == nullptr) return nullptr;
  // The file is looked for first, so the asset manager is only asked for textures that exist. The
  // file object goes back to the factory whether it was found or not.
  FileClass* file = TheFileFactory->Get_File(name.c_str());
  const bool found = file != nullptr && file->Is_Available();
  if (file != nullptr) TheFileFactory->Return_File(file);
  return found ? assets->Get_Texture(name.c_str()) : nullptr;
}

bool Is_Mesh(const RenderObjClass* object) {
  return object != nullptr && object->Class_ID() == RenderObjClass::CLASSID_MESH;
}

// A mesh is made private itself, and any other object passes the call on to its children, down to
// the meshes at any depth.
void Make_Unique(RenderObjClass* object) {
  if (object == nullptr) return;
  if (Is_Mesh(object)) {
    static_cast<MeshClass*>(object)->Make_Private_Copy(false);
    return;
  }
  for (int i = 0; i < object->Get_Num_Sub_Objects(); ++i) {
    RenderObjClass* sub = object->Get_Sub_Object(i);
    if (sub == nullptr) continue;
    Make_Unique(sub);
    sub->Release_Ref();
  }
}

void Release(RenderObjClass*& object) {
  if (object != nullptr) object->Release_Ref();
  object = nullptr;
}

bool Set_Material_Color(RenderObjClass* mesh, int material, const Vector3& color) {
  if (!Is_Mesh(mesh)) return false;
  // This must come before the material information is fetched, or the colour could go to materials
  // that other meshes share.
  Make_Unique(mesh);
  MaterialInfoClass* info = mesh->Get_Material_Info();
  if (info == nullptr) return false;
  VertexMaterialClass* vm = material >= 0 && material < info->Vertex_Material_Count() ? info->Peek_Vertex_Material(material) : nullptr;
  if (vm != nullptr) {
    vm->Set_Ambient(color);
    vm->Set_Diffuse(color);
  }
  // The material was only peeked at, so the information that holds it is released after the
  // colours are set.
  info->Release_Ref();
  return vm != nullptr;
}

bool Set_Texture(RenderObjClass* mesh, TextureClass* texture, int index) {
  if (!Is_Mesh(mesh) || texture == nullptr) return false;
  MaterialInfoClass* info = mesh->Get_Material_Info();
  if (info == nullptr) return false;
  TextureClass* old = index >= 0 && index < info->Texture_Count() ? info->Peek_Texture(index) : nullptr;
  info->Release_Ref();
  if (old == nullptr || old == texture) return false;
  static_cast<MeshClass*>(mesh)->Replace_Texture(old, texture);
  return true;
}

bool Copy_Vertices(RenderObjClass* source, RenderObjClass* dest) {
  MeshClass* source_mesh = Is_Mesh(source) ? static_cast<MeshClass*>(source) : nullptr;
  MeshClass* dest_mesh = Is_Mesh(dest) ? static_cast<MeshClass*>(dest) : nullptr;
  if (source_mesh && !source_mesh->Peek_Model()) source_mesh = nullptr;
  if (dest_mesh && !dest_mesh->Peek_Model()) dest_mesh = nullptr;
  FAIL_IF(!source_mesh || !dest_mesh);
  if (!source_mesh || !dest_mesh) return false;
  // Sharing is undone in two stages, first the model and then the vertex array inside it. Writing
  // after the first alone could still move the vertices of other meshes.
  dest_mesh->Make_Private_Copy(false);
  MeshDataClass* to = dest_mesh->Peek_Model();
  const MeshDataClass* from = source_mesh->Peek_Model();
  to->Make_Array_Unique();
  const Vector3* src = from->Get_Vertex_Array();
  // The array is the destination's own after Make_Array_Unique; the model hands it out read-only.
  Vector3* dst = const_cast<Vector3*>(to->Get_Vertex_Array());
  if (src == nullptr || dst == nullptr) return false;
  int count = from->Get_Vertex_Count();
  // When the source has fewer vertices, the ones left over in the destination keep their
  // positions.
  if (REPORT_IF(count > to->Get_Vertex_Count())) count = to->Get_Vertex_Count();
  std::copy(src, src + count, dst);
  // The old bounds, planes and normals belong to the shape before the copy. The bounds are
  // computed at once, the other two are only marked as out of date.
  to->Compute_Bounds(nullptr);
  to->Set_Flag(MeshGeometryClass::DIRTY_PLANES | MeshGeometryClass::DIRTY_VNORMALS, true);
  return true;
}

bool Name_Matches(const char* object_name, const char* text) {
  if (object_name == nullptr || text == nullptr) return false;
  if (strcasecmp(object_name, text) == 0) return true;
  // Only the first dot counts: "HEAD.HAIR0" matches "hair0", and "A.B.C" matches "B.C" but not
  // "C".
  const char* dot = std::strchr(object_name, '.');
  return dot != nullptr && strcasecmp(dot + 1, text) == 0;
}

}  // namespace avatar_assets
