/*
 * Builds the render object of a numbered base asset from its ini section. Create_Asset_Render_Obj
 * sets the loading switches and hands over to Load_Base_Asset_Render_Obj, which tests the keys of
 * the section in a fixed order: NULLOBJECT, RSLID, FILE, then Width. The three ini files sit in
 * one static cache that fills on first use and lasts until Forget_Base_Asset_Files clears it.
 */
#include "app/Client/world/basset.h"

#include <cstdio>
#include <memory>

#include "Qflib/ini.h"
#include "app/Client/figures/client_assetmgr.h"
#include "app/Client/world/rs.h"
#include "app/Client/world/rs_track.h"
#include "app/Client/world/segline_create.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/nullobj.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/core/segline.h"

namespace {

struct BaseAssetFiles {
  std::unique_ptr<INIClass> Files[3];
};

BaseAssetFiles& Files() {
  static BaseAssetFiles files;
  return files;
}

// Index must be 0 to 2 and stay paired with one file name: once a slot is filled, the name is
// ignored.
const INIClass& File_At(int index, const char* name) {
  std::unique_ptr<INIClass>& ini = Files().Files[index];
  if (!ini) ini = std::make_unique<INIClass>(name);
  return *ini;
}

// Gives null when no asset manager exists, so even the fallback model can be null for the caller.
RenderObjClass* Missing_Model() {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  return assets != nullptr ? assets->Create_Render_Obj("missing") : nullptr;
}

RenderObjClass* Null_Object() { return new NullRenderObjClass(); }

// Scale and colour shift reach the model only through ZLTAssetManager; another manager makes the
// object by name alone.
RenderObjClass* Create_Named(const char* name, float scale, const Vector3& shift) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (assets == nullptr) return nullptr;
  if (auto* client_assets = dynamic_cast<ZLTAssetManager*>(assets)) return client_assets->Create_Render_Obj(name, scale, shift);
  return assets->Create_Render_Obj(name);
}

}  // namespace

const INIClass& Base_Asset_File() { return File_At(0, "basset.ini"); }
const INIClass& Client_Base_Asset_File() { return File_At(1, "cbasset.ini"); }
const INIClass& Server_Base_Asset_File() { return File_At(2, "sbasset.ini"); }

// References returned earlier by the three accessors are invalid after this, so callers must fetch
// them again.
void Forget_Base_Asset_Files() {
  for (auto& f : Files().Files) f.reset();
}

RenderObjClass* Load_Base_Asset_Render_Obj(int32_t id, BaseAssetClientInterface* client, float scale,
                                           const Vector3& hsv_shift) {
  const INIClass& ini = Base_Asset_File();
  if (id == -1) return Null_Object();
  char section[32];
  std::snprintf(section, sizeof(section), "BASE-%d", int(id));
  if (ini.Find_Section(section) == nullptr) return Missing_Model();
  // Has to come before Create_Named and Load_3D_Assets, which may load meshes. The section can
  // only turn the switch off, not on.
  if (ini.Get_Bool(section, "OverbrightOff", false)) QF3D::Enable_Overbright_Modify_On_Load(false);
  if (ini.Find_Entry(section, "NULLOBJECT") != nullptr) return Null_Object();
  if (ini.Find_Entry(section, "RSLID") == nullptr) {
    if (ini.Find_Entry(section, "FILE") == nullptr) {
      if (ini.Find_Entry(section, "Width") == nullptr) return nullptr;
      SegmentedLineHolder line(true);
      line.Create_Segment_Line(ini, section, scale, hsv_shift);
      RenderObjClass* robj = line.Peek();
      FAIL_IF(robj == nullptr);
      if (robj == nullptr) return nullptr;
      // The holder goes out of scope on return, so the caller needs a reference of its own.
      robj->Add_Ref();
      return robj;
    }
    char file[256];
    char name[256];
    ini.Get_String(section, "FILE", "", file, sizeof(file));
    ini.Get_String(section, "NAME", "", name, sizeof(name));
    // The first try serves a model the manager can already make; the file is loaded only when that
    // fails, and then the same name is tried once more.
    if (RenderObjClass* robj = Create_Named(name, scale, hsv_shift)) return robj;
    if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance()) assets->Load_3D_Assets(file);
    if (RenderObjClass* robj = Create_Named(name, scale, hsv_shift)) return robj;
    Debug_Say("Base Asset", "log", TESS_SOURCE_NAME, __LINE__, "Could not create render object %s from file %s", name,
              file);
    return Missing_Model();
  }
  const int list_id = ini.Get_Int(section, "RSLID", -1);
  RenderStateListTableClass* table = client != nullptr ? client->Get_Render_State_Table() : nullptr;
  if (list_id == -1 || table == nullptr) return Missing_Model();
  RenderStateListClass* list = table->Get(list_id);
  if (list == nullptr) return Missing_Model();
  auto* track = new RenderStateTrackClass(list, scale, hsv_shift);
  const int link_id = ini.Get_Int(section, "LINKID", -1);
  const int state_id = ini.Get_Int(section, "RSID", -1);
  // With a LINKID, RSID is the state restarted for that link and the link is what gets activated;
  // without one, RSID itself is activated, even when it is the default -1.
  if (link_id != -1) {
    track->Restart_State(link_id, state_id);
    track->Activate_State(link_id);
  } else {
    track->Activate_State(state_id);
  }
  return track;
}

RenderObjClass* Create_Asset_Render_Obj(int32_t id, BaseAssetClientInterface* client, float scale,
                                        const Vector3& hsv_shift) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (assets != nullptr) assets->Set_Load_On_Demand(true);
  const bool overbright = client != nullptr && client->Is_Overbright_On();
  if (overbright) QF3D::Enable_Overbright_Modify_On_Load(true);
  RenderObjClass* robj = Load_Base_Asset_Render_Obj(id, client, scale, hsv_shift);
  // Switched off whatever the client or the section asked for, so loads after this creation are
  // not affected.
  QF3D::Enable_Overbright_Modify_On_Load(false);
  if (assets != nullptr) assets->Set_Load_On_Demand(true);
  return robj;
}
