/*
 * Two effects that change the render object of their source object, plus the builders that read
 * their settings from an ini section. The attaching effect walks the object tree at start, hangs
 * clones of its asset on matching bones and records them in Attached, the list that stopping and
 * destruction use to take them off. The render-state effect issues one command to a track object
 * at start and keeps no record of it. Both do nothing to the object when there is no source object
 * or it has no render object.
 */
#include "app/Client/world/eff_attach.h"

#include <strings.h>

#include <algorithm>

#include "Qflib/ini.h"
#include "app/Client/world/eff_kinds.h"
#include "app/Client/world/rs_track.h"
#include "app/Client/world/world_client.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"
#include "engine/mesh/mesh.h"

// ---------------------------------------------------------------- AttachEffectClass

AttachEffectClass::AttachEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time,
                                     uint32_t duration, uint32_t cycle_time, RenderObjClass* asset, const char* prefix)
    : UnaryEffectClass(client, instance_id, start_time, duration, cycle_time),
      Asset(asset),
      Prefix(prefix != nullptr ? prefix : "") {}

// Covers an effect destroyed without being stopped. After On_Stop the list is still filled, so
// copies that no longer have a container are skipped.
AttachEffectClass::~AttachEffectClass() {
  for (RefPtr<RenderObjClass>& copy : Attached) {
    RenderObjClass* host = copy.Peek()->Get_Container();
    if (host != nullptr) host->Remove_Sub_Object(copy.Peek());
  }
}

// Handles the bones of this object first, then recurses into its sub-objects. A false result ends
// the whole walk, but copies hung up to then stay in Attached and are still removed later.
bool AttachEffectClass::Attach_To(RenderObjClass* robj) {
  if (robj == nullptr) {
    FAIL_IF(!robj);
    return false;
  }
  for (int bone = 0; bone < robj->Get_Num_Bones(); ++bone) {
    const char* name = robj->Get_Bone_Name(bone);
    // Compares without regard to case and only over the prefix length: "hand" matches "Hand_L". A
    // bone without a name can match only the empty prefix.
    if (!Prefix.empty() && (name == nullptr || strncasecmp(name, Prefix.c_str(), Prefix.size()) != 0)) continue;
    RenderObjClass* made = Asset.Peek() != nullptr ? Asset.Peek()->Clone() : nullptr;
    if (made == nullptr) continue;
    RefPtr<RenderObjClass> copy = RefPtr<RenderObjClass>::Adopt(made);
    // Must run before the copy is attached; afterwards the bone would hold the copy itself and the
    // count would no longer tell whether something else was there. The first object on the bone
    // decides.
    if (Get_Flag(FLAG_HIDE_AS_OTHER_OBJECTS) && robj->Get_Num_Sub_Objects_On_Bone(bone) > 0) {
      RefPtr<RenderObjClass> present = RefPtr<RenderObjClass>::Adopt(robj->Get_Bone_Sub_Object(0, bone));
      if (present.Peek() == nullptr) {
        FAIL_IF(!present.Peek());
        return false;
      }
      if (present.Peek()->Is_Hidden()) copy.Peek()->Set_Hidden(true);
    }
    robj->Attach_To_Bone(copy.Peek(), bone);
    Attached.push_back(copy);
  }
  for (int i = 0; i < robj->Get_Num_Sub_Objects(); ++i) {
    RefPtr<RenderObjClass> sub = RefPtr<RenderObjClass>::Adopt(robj->Get_Sub_Object(i));
    if (sub.Peek() == nullptr) continue;
    // Copies hung just now are sub-objects too; they are not walked again.
    bool ours = false;
    // Hanging copies on the copies would repeat the asset inside itself, and with an empty prefix
    // the recursion might never end.
    for (const RefPtr<RenderObjClass>& copy : Attached) ours = ours || copy.Peek() == sub.Peek();
    if (ours) continue;
    if (!Attach_To(sub.Peek())) return false;
  }
  return true;
}

void AttachEffectClass::On_Start() {
  UnaryEffectClass::On_Start();
  // The reset is applied to the asset, ahead of the cloning in Attach_To.
  if (Get_Flag(FLAG_RESET_MAPPERS) && Asset.Peek() != nullptr) Reset_Texture_Mappers(Asset.Peek(), false);
  if (SourceObject == nullptr) return;
  RefPtr<RenderObjClass> robj = RefPtr<RenderObjClass>::Adopt(SourceObject->Get_Render_Obj());
  if (robj.Peek() != nullptr) Attach_To(robj.Peek());
}

// Removes copies from whatever container they have now, not from a remembered host. The references
// in Attached are kept.
void AttachEffectClass::On_Stop() {
  for (RefPtr<RenderObjClass>& copy : Attached) {
    RenderObjClass* host = copy.Peek()->Get_Container();
    if (host != nullptr) host->Remove_Sub_Object(copy.Peek());
  }
}

// ---------------------------------------------------------------- RenderStateEffectClass

const char* const RenderStateEffectClass::ACTION_NAMES[5] = {"Activate", "Deactivate", "Linger", "Ramp", nullptr};

RenderStateEffectClass::RenderStateEffectClass(ClientObjectSessionInterface* client, int32_t instance_id,
                                               uint32_t start_time, uint32_t duration, uint32_t cycle_time,
                                               int32_t render_state_id, int32_t action_type, uint32_t action_ms)
    : UnaryEffectClass(client, instance_id, start_time, duration, cycle_time),
      RenderStateID(render_state_id),
      Action(action_type),
      ActionTime(static_cast<float>(action_ms)) {}

// The class id check has to come before the static_cast, which verifies nothing itself. A negative
// state id, the builder's default, does nothing, and so does an action outside the four cases.
void RenderStateEffectClass::On_Start() {
  UnaryEffectClass::On_Start();
  if (SourceObject == nullptr || RenderStateID < 0) return;
  RefPtr<RenderObjClass> robj = RefPtr<RenderObjClass>::Adopt(SourceObject->Get_Render_Obj());
  if (robj.Peek() == nullptr || robj.Peek()->Class_ID() != RenderStateTrackClass::CLASSID_RENDER_STATE_TRACK) return;
  auto* track = static_cast<RenderStateTrackClass*>(robj.Peek());
  const bool force = Get_Flag(FLAG_FORCE_REACTIVATE);
  switch (Action) {
    case ACTION_ACTIVATE:
      // With the force flag, a state that is already enabled is switched off first, so the
      // activation below applies to a disabled state. The ramp case does the same.
      if (force && track->Is_State_Enabled(RenderStateID)) track->Deactivate_State(RenderStateID);
      track->Activate_State(RenderStateID);
      break;
    case ACTION_DEACTIVATE:
      track->Deactivate_State(RenderStateID);
      break;
    case ACTION_LINGER:
      track->Fade_Out_State(RenderStateID, ActionTime);
      break;
    case ACTION_RAMP:
      if (force && track->Is_State_Enabled(RenderStateID)) track->Deactivate_State(RenderStateID);
      track->Activate_State_Fade_In(RenderStateID, ActionTime);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- builders

EffectObjectClass* Build_Attach_Effect(const EffectKindContext& c, RenderObjClass* robj) {
  // A missing key leaves the prefix empty, which selects every bone. The buffer limits the prefix
  // to 254 characters.
  char prefix[255] = "";
  c.Ini.Get_String(c.Section, "BoneNamePrefix", "", prefix, int(sizeof(prefix)));
  auto* effect = new AttachEffectClass(c.Client, c.InstanceID, c.StartTime, c.Duration, c.CycleTime, robj, prefix);
  effect->Set_Flag(AttachEffectClass::FLAG_HIDE_AS_OTHER_OBJECTS,
                   c.Ini.Get_Bool(c.Section, "HideAsOtherObjects", false));
  effect->Set_Flag(AttachEffectClass::FLAG_RESET_MAPPERS, c.Ini.Get_Bool(c.Section, "ResetMappers", false));
  return effect;
}

EffectObjectClass* Build_Render_State_Effect(const EffectKindContext& c, RenderObjClass* /*robj*/) {
  const float seconds = c.Ini.Get_Float(c.Section, "ActionTime", 1.0f);
  // Converts seconds to milliseconds, 1.5 becoming 1500. Zero, negative and NaN values fail the
  // comparison and give 0. The cap of 4.0e9 stays below the uint32_t maximum of 4294967295, since
  // casting a larger float would be undefined.
  const uint32_t action_ms = seconds > 0.0f ? static_cast<uint32_t>(std::min(seconds * 1000.0f, 4.0e9f)) : 0u;
  // Both keys default to -1, values that On_Start turns into no action. The position of a name in
  // ACTION_NAMES is the action number, so that table and the ActionType enum must keep the same
  // order.
  auto* effect = new RenderStateEffectClass(
      c.Client, c.InstanceID, c.StartTime, c.Duration, c.CycleTime, c.Ini.Get_Int(c.Section, "RenderStateID", -1),
      c.Ini.Get_List_Index(c.Section, "ActionType", -1, RenderStateEffectClass::ACTION_NAMES), action_ms);
  effect->Set_Flag(RenderStateEffectClass::FLAG_FORCE_REACTIVATE, c.Ini.Get_Bool(c.Section, "ForceReactivate", false));
  return effect;
}
