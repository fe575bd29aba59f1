/*
 * Loads a named model as an object's icon, puts it in and out of scenes and tints it with the
 * object's radar colour. Set_Icon does the loading, for the constructor too, and takes the sort
 * level and material from the new model through the two recursive searches. Material is held only
 * while there is an Icon. Whether the icon is shown is not stored; the model's scene pointer is
 * asked instead.
 */
#include "app/Client/hud/radar_icon_data.h"

#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/radar_data.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/vertmat.h"

VertexMaterialClass* Get_First_Vertex_Material(RenderObjClass* object) {
  if (object == nullptr) return nullptr;
  if (MaterialInfoClass* info = object->Get_Material_Info()) {
    VertexMaterialClass* material = info->Vertex_Material_Count() > 0 ? info->Get_Vertex_Material(0) : nullptr;
    info->Release_Ref();
    return material;
  }
  const int count = object->Get_Num_Sub_Objects();
  // Depth first: a sub-object that yields no material is passed over and the next one is tried.
  for (int i = 0; i < count; ++i) {
    RenderObjClass* sub = object->Get_Sub_Object(i);
    if (sub == nullptr) continue;
    VertexMaterialClass* material = Get_First_Vertex_Material(sub);
    sub->Release_Ref();
    if (material != nullptr) return material;
  }
  return nullptr;
}

int Get_First_Sort_Level(RenderObjClass* object) {
  if (object == nullptr) return 0;
  if (MaterialInfoClass* info = object->Get_Material_Info()) {
    info->Release_Ref();
    return object->Get_Sort_Level();
  }
  const int count = object->Get_Num_Sub_Objects();
  for (int i = 0; i < count; ++i) {
    RenderObjClass* sub = object->Get_Sub_Object(i);
    if (sub == nullptr) continue;
    const int level = Get_First_Sort_Level(sub);
    sub->Release_Ref();
    // The first non-null sub-object decides the level; later ones are not looked at.
    return level;
  }
  return object->Get_Sort_Level();
}

RadarIconDataClass::RadarIconDataClass(ClientObjectClass* object, const char* icon_name) : ClientObjectDataClass(object) {
  Set_Icon(icon_name);
}

RadarIconDataClass::~RadarIconDataClass() {
  if (REPORT_IF(!Icon)) return;
  if (Icon->Peek_Scene() != nullptr) Icon->Remove();
  if (Material != nullptr) Material->Release_Ref();
  Icon->Release_Ref();
}

bool RadarIconDataClass::Set_Icon(const char* name) {
  SceneClass* shown_in = nullptr;
  if (Icon != nullptr) {
    shown_in = Icon->Peek_Scene();
    // Holds the scene across the swap, so that removing the old icon cannot drop its last
    // reference before the new one is added.
    if (shown_in != nullptr) shown_in->Add_Ref();
    Remove_From_Scene();
    if (Material != nullptr) Material->Release_Ref();
    Icon->Release_Ref();
    Icon = nullptr;
    Material = nullptr;
  }
  bool made = false;
  if (name != nullptr && name[0] != '\0') {
    QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
    Icon = assets != nullptr ? assets->Create_Render_Obj(name) : nullptr;
    if (!REPORT_IF(!Icon)) {
      // Must come before the material is read: Apply_Radar_Color writes to that material, and a
      // shared one would tint other icons of the same model.
      Make_Render_Obj_Unique(Icon, false);
      BaseSortLevel = Get_First_Sort_Level(Icon);
      Material = Get_First_Vertex_Material(Icon);
      if (shown_in != nullptr) shown_in->Add_Render_Object(Icon);
      made = true;
    }
  }
  if (shown_in != nullptr) shown_in->Release_Ref();
  return made;
}

bool RadarIconDataClass::Add_To_Scene(SceneClass* scene) {
  if (REPORT_IF(!Icon) || scene == nullptr) return false;
  if (Icon->Peek_Scene() != nullptr) return false;
  scene->Add_Render_Object(Icon);
  return true;
}

bool RadarIconDataClass::Remove_From_Scene() {
  if (REPORT_IF(!Icon)) return false;
  if (Icon->Peek_Scene() == nullptr) return false;
  Icon->Remove();
  return true;
}

RenderObjClass* RadarIconDataClass::Get_Attached_Render_Object() { return nullptr; }

SceneClass* RadarIconDataClass::Peek_Icon_Scene() const {
  if (REPORT_IF(!Icon)) return nullptr;
  return Icon->Peek_Scene();
}

Vector3 RadarIconDataClass::Apply_Radar_Color() {
  RadarDataClass* rdata = DataBinder::Get_Radar_Data(Peek_Client_Object(), false);
  if (REPORT_IF(!rdata || !Material)) return Vector3(0.0f, 0.0f, 0.0f);
  // The colour is taken as stored; RadarSystemClass::Update refreshes it with Update_Color before
  // it feeds the gutter or the star map.
  const Vector3 colour = rdata->Get_Color();
  Material->Set_Emissive(colour);
  return colour;
}
