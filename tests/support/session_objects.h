#pragma once
// The client's side of entering an object, for tests of the game session that do without the wire:
// the object made as the creation message makes it (its client class by kind, its render object from
// the base asset, its mount points), then its first replicated data applied as the aux-data message
// applies it. And the reset of the process-wide state a session leaves behind, so that the session's
// tests run in any order.

#include <memory>
#include <vector>

#include "app/Client/session/ability_names.h"
#include "app/Client/session/skill_names.h"
#include "app/Client/world/basset.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/lego_bone_map.h"
#include "app/Client/world/mountable.h"
#include "app/Common/connect.h"
#include "app/Common/dbgconn.h"
#include "app/qfudp/cordcon.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/linear_buffer.h"
#include "engine/core/light.h"
#include "tests/support/session_peer.h"

namespace sessionpeer {

// The object as the client makes it on its creation message and first aux-data message. The caller
// puts it into its object table. Null when the kind's client class is not one this helper makes
// (kinds 24 and 28 have classes of their own).
inline std::unique_ptr<ClientObjectClass> Enter_Object(ClientObjectSessionInterface& client, const SessionObject& o) {
  if (o.Kind == 24 || o.Kind == 28) return nullptr;
  auto object = std::make_unique<ClientObjectClass>(&client, o.Kind, o.GameID);
  RenderObjClass* robj = o.Kind == 8 ? new LightClass(LightClass::POINT)
                                     : Create_Asset_Render_Obj(o.BaseAsset, &client, o.Scale, o.HSV);
  if (robj != nullptr && o.Kind == 2) robj->Set_LOD_Bias(0.1f);
  object->Set_Render_Obj(robj, o.BaseAsset, o.Scale);
  object->Setup_Mount_Points(o.BaseAsset);
  if (robj != nullptr) robj->Release_Ref();
  std::vector<uint8_t> update = Object_Aux_Update(o);
  if (!update.empty() && object->Peek_Aux_Data() != nullptr) {
    LinearBuffer in(update.data(), static_cast<int>(update.size()), 16, false);
    if (!Apply_Aux_Data(object->Peek_Aux_Data(), in, nullptr)) ADD_FAILURE() << "object " << o.GameID << ": its first update did not apply";
  }
  return object;
}

// Lets go of what the session's libraries keep for the whole process: the network settings and log
// folder, the per-message statistics, the reliable-UDP flow allowances, the base-asset and mount
// tables, the lego bone maps, the client objects' hooks and the skill and ability tables. Listeners
// and connections belong to the objects that hold them (the peer, the client) and go with them.
inline void Reset_Session_Process_State() {
  Release_Network_INI();
  Forget_Network_Log_Folder();
  Clear_Packet_Stats();
  Reset_Flow_Allowances();
  Forget_Base_Asset_Files();
  MountableObjectClass::Forget_Mount_Database();
  Shutdown_Lego_Bone_Maps();
  Set_Client_Object_Hooks({});
  SkillAbilityNamesDatabase::Clear();
  SkillNamesDatabase::Clear();
}

}  // namespace sessionpeer
