// The render-object side of the decal materials: making the swatch models.
#include "app/Client/figures/client_assetmgr.h"
#include "app/Client/figures/client_mesh_hooks.h"
#include "app/Client/figures/decal.h"
#include "engine/core/rendobj.h"

// Asks for the object by name first and loads the file only when that gives nothing, then asks
// once more. A null or empty name answers 1 without touching the manager.
int Read_Swatch_Material(const char* name, MaterialDescClass& out) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (assets == nullptr || name == nullptr || *name == 0) return 1;
  RenderObjClass* object = assets->Create_Render_Obj(name);
  if (object == nullptr) {
    assets->Load_3D_Assets((std::string(name) + ".q3d").c_str());
    object = assets->Create_Render_Obj(name);
  }
  if (object == nullptr) return 1;
  int result = 2;
  if (object->Class_ID() == RenderObjClass::CLASSID_MESH) {
    result = 0;
    if (MeshMaterialDescClass* desc = Peek_Mesh_Material_Desc(object)) Copy_Mesh_Material(*desc, out);
  }
  // Released only after the copy, because the description was peeked without a reference.
  object->Release_Ref();
  return result;
}
