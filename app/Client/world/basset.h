#pragma once
// Render objects of numbered base assets. Each base asset is a section "BASE-<id>" of "basset.ini":
//   OverbrightOff  true: meshes of this creation load without the overbright change
//   NULLOBJECT     present: an empty object named "NULL"
//   RSLID          index of a list of the client's render-state table: the asset is a track over it;
//                  LINKID and RSID (both -1 by default) pick the state restarted and activated
//   FILE, NAME     the model NAME, loaded from FILE on demand (each at most 255 characters)
//   Width          present: a segmented line built from the section
// Id -1 is the empty object without reading the section. A missing section, an RSLID without a client
// table and a model that cannot be made even after loading its file give the model "missing"; a section
// with none of the keys gives null. The three base-asset files ("basset.ini", "cbasset.ini",
// "sbasset.ini") are read through the reading factory on first use.

#include <cstdint>

#include "engine/math/vector3.h"

class INIClass;
class RenderObjClass;
class RenderStateListTableClass;

// What the loader needs of the session: its render-state table and its overbright switch. Null is allowed.
class BaseAssetClientInterface {
 public:
  virtual RenderStateListTableClass* Get_Render_State_Table() = 0;
  virtual bool Is_Overbright_On() const = 0;

 protected:
  ~BaseAssetClientInterface() = default;
};

// A new render object (one reference for the caller) or null, with the loading switches set around it:
// load on demand, and overbright only while this creation runs when the client's switch is on.
RenderObjClass* Create_Asset_Render_Obj(int32_t base_asset_id, BaseAssetClientInterface* client, float scale,
                                        const Vector3& hsv_shift);
// The loader without the switch handling.
RenderObjClass* Load_Base_Asset_Render_Obj(int32_t base_asset_id, BaseAssetClientInterface* client, float scale,
                                           const Vector3& hsv_shift);

// The three files, loaded on first use; Forget_Base_Asset_Files empties them so the next use reads again.
const INIClass& Base_Asset_File();
const INIClass& Client_Base_Asset_File();
const INIClass& Server_Base_Asset_File();
void Forget_Base_Asset_Files();
