/*
 * Runs the states that put a model on a track, directly or on a bone, together with the link and
 * message states. A model is fetched as late as possible: Peek_Render_Object calls Load_Data,
 * which borrows the object of the same state in the prototype list or creates one by name, and
 * then makes a private copy before the object is used. RenderObj holds one reference, and the
 * flags RS_DATA_PRESENT and RS_PRECACHED tell whether it is there and whether it may be treated as
 * this state's own. Activate shows the object and passes it to the track; Deactivate hides it but
 * keeps it for the next activation.
 */
#include "app/Client/world/rs_robj.h"

#include <cstring>

#include "app/Client/figures/client_assetmgr.h"
#include "app/Client/world/rs_track.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"

namespace {

QF3DAssetManager* Assets() { return QF3DAssetManager::Get_Instance(); }

RenderObjClass* Null_Object() {
  QF3DAssetManager* assets = Assets();
  return assets != nullptr ? assets->Create_Render_Obj("NULL") : nullptr;
}

void Give_Init_String(RenderObjClass* object, const char* init) {
  // The class ID is what makes the static_cast valid; any other kind of object, or null, is left
  // alone.
  if (object != nullptr && object->Class_ID() == RenderStateTrackClass::CLASSID_RENDER_STATE_TRACK)
    static_cast<RenderStateTrackClass*>(object)->Set_Init_String(init);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Render-object state.

RenderStateRObjClass::RenderStateRObjClass(RenderStateListClass* list, int id, int link_id, uint32_t flags,
                                           const char* name, int next_id, float duration)
    : RenderStateClass(list, id, link_id, flags),
      RenderObjName(name != nullptr ? name : ""),
      HasName(name != nullptr),
      Duration(duration),
      NextID(next_id) {
  // Only a precached state creates its object here. The others just need a name, from which
  // Load_Data can create the object later.
  if (!Test_Flag(RS_PRECACHED)) {
    if (!HasName) G_Assert_Failed("RenderObjName", TESS_SOURCE_NAME, __LINE__);
  } else if (HasName && !RenderObjName.empty()) {
    QF3DAssetManager* assets = Assets();
    RenderObj = assets != nullptr ? assets->Create_Render_Obj(RenderObjName.c_str()) : nullptr;
    if (RenderObj == nullptr) {
      G_Assert_Failed("0", TESS_SOURCE_NAME, __LINE__);
    } else {
      Give_Init_String(RenderObj, Get_Init_String());
      // Has to come after the creation, which looks the model up by name. A non-null RenderObj
      // also proves that assets is not null.
      if (Test_Flag(RS_REMOVE_PROTOTYPE)) assets->Remove_Prototype(RenderObjName.c_str());
      Set_Flag(RS_DATA_PRESENT_BIT);
    }
  }
  Check_Consistency();
}

// The prototype is not const because asking for its object may load it, copy it and change its
// flags.
RenderStateRObjClass::RenderStateRObjClass(RenderStateListClass* list, RenderStateRObjClass& prototype)
    : RenderStateClass(list, prototype),
      RenderObjName(prototype.RenderObjName),
      HasName(prototype.HasName),
      Duration(prototype.Duration),
      NextID(prototype.NextID) {
  RenderObjClass* source = prototype.Peek_Render_Object();
  // A precached state without RS_INSTANCE_DATA gets its own copy at once. Otherwise the object is
  // shared under a second reference, and the first Peek_Render_Object decides whether to copy it.
  // The flags tested are this state's own, so a flag that the call above sets on the prototype
  // does not change the branch.
  if (Test_Flag(RS_PRECACHED) && !Test_Flag(RS_INSTANCE_DATA)) {
    RenderObj = source != nullptr ? source->Clone() : nullptr;
    Give_Init_String(RenderObj, Get_Init_String());
  } else {
    RenderObj = source;
    if (RenderObj != nullptr) RenderObj->Add_Ref();
  }
  if (RenderObj != nullptr) Set_Flag(RS_DATA_PRESENT_BIT);
  Check_Consistency();
}

RenderStateRObjClass::~RenderStateRObjClass() {
  if (RenderObj != nullptr) RenderObj->Release_Ref();
  RenderObj = nullptr;
}

// The rule is that the object and RS_DATA_PRESENT come together; when both are absent there must
// be a name to create the object from. HasName is kept apart from the string because a null name
// and an empty one both leave the string empty.
void RenderStateRObjClass::Check_Consistency() const {
  const bool consistent =
      (RenderObj == nullptr && !Test_Flag(RS_DATA_PRESENT) && HasName && !RenderObjName.empty()) ||
      (RenderObj != nullptr && Test_Flag(RS_DATA_PRESENT));
  if (!consistent)
    G_Assert_Failed(
        "((RenderObj == 0) && !Test_Flag(RS_DATA_PRESENT) && RenderObjName !=0 && strlen(RenderObjName) > 0) || "
        "((RenderObj != 0) && Test_Flag(RS_DATA_PRESENT))",
        TESS_SOURCE_NAME, __LINE__);
}

RenderStateClass* RenderStateRObjClass::Clone(RenderStateListClass* list) {
  return new RenderStateRObjClass(list, *this);
}

void RenderStateRObjClass::Create_Object() {
  // A state without a model name has nothing to create (a bone state without OBJECT).
  if (!HasName || RenderObjName.empty()) return;
  QF3DAssetManager* assets = Assets();
  RenderObj = assets != nullptr ? assets->Create_Render_Obj(RenderObjName.c_str()) : nullptr;
  if (RenderObj == nullptr) {
    const char* source = Get_Source_Filename();
    G_ASSERT(Get_Source_Filename());
    // The model may be unknown because its file has not been loaded yet, so the source file is
    // loaded and the creation tried once more.
    if (source != nullptr && assets != nullptr) {
      assets->Load_3D_Assets(source);
      RenderObj = assets->Create_Render_Obj(RenderObjName.c_str());
    }
  }
  if (RenderObj == nullptr) {
    FAIL_IF(RenderObj == 0);
    // A missing model is reported and replaced by the null object, so that later steps still have
    // something to show, hide and attach.
    RenderObj = Null_Object();
  }
  Give_Init_String(RenderObj, Get_Init_String());
  if (Test_Flag(RS_REMOVE_PROTOTYPE) && assets != nullptr) assets->Remove_Prototype(RenderObjName.c_str());
  if (RenderObj != nullptr) Set_Flag(RS_DATA_PRESENT_BIT);
}

// Every path returns true, even when no object was obtained, so callers have to look at RenderObj
// itself.
bool RenderStateRObjClass::Load_Data() {
  if (Test_Flag(RS_DATA_PRESENT)) return true;
  RenderStateListClass* list = Get_Render_State_List();
  RenderStateListClass* prototype_list = list != nullptr ? list->Get_Prototype() : nullptr;
  if (prototype_list != nullptr) {
    if (!HasName) return true;  // a bone state without a model
    // The matching state is found by ID, and asking it for its object makes it load its own data
    // first if need be.
    RenderStateClass* state = prototype_list->Find_State(Get_ID());
    G_ASSERT(state);
    RenderObjClass* object = state != nullptr ? state->Peek_Render_Object() : nullptr;
    if (object == nullptr) G_Assert_Failed("RenderObj", TESS_SOURCE_NAME, __LINE__);
    if (object == nullptr) return true;
    if (RenderObj != nullptr) RenderObj->Release_Ref();
    RenderObj = object;
    RenderObj->Add_Ref();
    Set_Flag(RS_DATA_PRESENT_BIT);
    // The object now belongs to the prototype as well. Clearing the flag makes Peek_Render_Object
    // copy it before use, unless RS_INSTANCE_DATA is set; otherwise hiding or animating it here
    // would show on the prototype too.
    Clear_Flag(RS_PRECACHED_BIT);
    return true;
  }
  if (!HasName) return true;  // a bone state without a model
  G_ASSERT(RenderObj == 0);
  if (RenderObj == nullptr) Create_Object();
  return true;
}

// The returned object stays owned by the state; a caller that keeps it needs a reference of its
// own.
RenderObjClass* RenderStateRObjClass::Peek_Render_Object() {
  Load_Data();
  if (Test_Flag(RS_PRECACHED | RS_INSTANCE_DATA)) return RenderObj;
  if (RenderObj == nullptr) {
    if (HasName) G_Assert_Failed("RenderObj", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  RenderObjClass* copy = RenderObj->Clone();
  if (copy == nullptr) return RenderObj;  // an object that cannot be copied stays shared
  // Released only after the copy has succeeded, since Clone reads from the old object. Setting
  // RS_PRECACHED then makes later calls return this copy instead of making another.
  RenderObj->Release_Ref();
  RenderObj = copy;
  Set_Flag(RS_PRECACHED_BIT);
  return RenderObj;
}

void RenderStateRObjClass::Free_Data() {
  if (!Test_Flag(RS_DATA_PRESENT) || RenderObj == nullptr) return;
  RenderStateListClass* list = Get_Render_State_List();
  // Data is dropped only if Load_Data can get it back, from the prototype list or by name from a
  // source file. Otherwise the object stays in memory.
  const bool can_reload =
      (list != nullptr && list->Get_Prototype() != nullptr) || (Get_Source_Filename() != nullptr && HasName);
  if (!can_reload) return;
  RenderObj->Release_Ref();
  RenderObj = nullptr;
  Clear_Flag(RS_DATA_PRESENT_BIT);
}

int RenderStateRObjClass::Activate(RenderStateTrackClass* track) {
  Link_Active();
  RenderObjClass* object = Peek_Render_Object();
  if (object != nullptr) {
    // Undoes the hiding done by Deactivate, since the same object is used again.
    object->Set_Hidden(false);
    object->Set_Animation();
  }
  if (track != nullptr) {
    track->Set_Primary_State(this, object);
    track->Mark_Transform_Dirty();
  }
  // Duration counts from the activation, so a state that is started again gets its full time.
  Elapsed = 0.0f;
  return 1;
}

void RenderStateRObjClass::Deactivate(RenderStateTrackClass* /*track*/) {
  Unlink_Active();
  if (RenderObj != nullptr) RenderObj->Set_Hidden(true);
}

void RenderStateRObjClass::Set_User_Data(void* value, bool recursive) {
  // Without RS_PRECACHED the object may be shared with the prototype, and the value would be
  // written into that one as well.
  if (RenderObj != nullptr && Test_Flag(RS_PRECACHED)) RenderObj->Set_User_Data(value, recursive);
}

void RenderStateRObjClass::Update(RenderStateTrackClass* track, float seconds) {
  Elapsed += seconds;
  // A state with none of these flags does not end by its duration; it stays until something else
  // deactivates it.
  if (!Test_Flag(RS_DELETE | RS_DEACTIVATE | RS_STOP)) return;
  if (!(Elapsed > Duration)) return;
  // With a Duration of 2.0, an Elapsed of 1.9 and a step of 0.25 the sum is 2.15, so End receives
  // 0.15 seconds of time left over. Reaching exactly 2.0 does not end the state yet.
  const float overshoot = Elapsed - Duration;
  RenderStateClass* next = Find_Next_State(NextID, NextState);
  End(track, overshoot, next);
}

// Replaces the object with a new one made for this scale and colour shift. Only the client asset
// manager can apply them; with the plain one the model is created as it is and both values are
// ignored.
void RenderStateRObjClass::Set_Instance_Params(float scale, const Vector3& hsv_shift) {
  if (!HasName || RenderObjName.empty()) return;
  RenderObjClass* object = nullptr;
  if (ZLTAssetManager* client = Get_Client_Asset_Manager()) {
    object = client->Create_Render_Obj(RenderObjName.c_str(), scale, hsv_shift);
  } else if (QF3DAssetManager* assets = Assets()) {
    object = assets->Create_Render_Obj(RenderObjName.c_str());
  }
  if (object == nullptr) {
    FAIL_IF(!object);
    object = Null_Object();
  }
  // The old object is released only once its replacement exists, so RenderObj goes from one to the
  // other without a gap.
  if (RenderObj != nullptr) RenderObj->Release_Ref();
  RenderObj = object;
  if (RenderObj != nullptr) Set_Flag(RS_DATA_PRESENT_BIT);
}

// ---------------------------------------------------------------------------------------------
// Bone state.

RenderStateBoneClass::RenderStateBoneClass(RenderStateListClass* list, int id, int link_id, uint32_t flags,
                                           const char* name, int next_id, float duration, const char* bone_path,
                                           int message)
    : RenderStateRObjClass(list, id, link_id, flags, name, next_id, duration),
      BonePath(bone_path != nullptr ? bone_path : ""),
      HasBonePath(bone_path != nullptr && bone_path[0] != 0),
      Message(message) {}

RenderStateBoneClass::RenderStateBoneClass(RenderStateListClass* list, RenderStateBoneClass& prototype)
    : RenderStateRObjClass(list, prototype),
      BonePath(prototype.BonePath),
      HasBonePath(prototype.HasBonePath),
      Message(prototype.Message) {}

RenderStateClass* RenderStateBoneClass::Clone(RenderStateListClass* list) {
  return new RenderStateBoneClass(list, *this);
}

int RenderStateBoneClass::Activate(RenderStateTrackClass* track) {
  Link_Active();
  // The base Activate is not used, because it would make this object the track's primary one. A
  // state without a model passes null, and the track still receives the bone path and the message.
  RenderObjClass* object = HasName && !RenderObjName.empty() ? Peek_Render_Object() : nullptr;
  if (object != nullptr) object->Set_Hidden(false);
  if (track != nullptr) track->Attach_To_Bone_Path(this, Get_Bone_Path(), object, Message);
  return 1;
}

void RenderStateBoneClass::Deactivate(RenderStateTrackClass* track) {
  Unlink_Active();
  // Uses RenderObj directly so that switching a state off never loads a model. Without an object
  // nothing is detached.
  if (RenderObj == nullptr) return;
  RenderObj->Set_Hidden(true);
  if (track != nullptr) track->Detach_From_Bone_Path(RenderObj, Get_Bone_Path());
}

void RenderStateBoneClass::Primary_Changed(RenderStateTrackClass* track) {
  // The object still hangs on the previous wrapped object: take it off there, so that it can be hung
  // on the new one.
  if (RenderObj != nullptr && RenderObj->Get_Container() != nullptr) RenderObj->Remove();
  // Runs the whole activation again, so the track is given the bone path and Message once more,
  // and Link_Active can meet a state that is already active.
  Activate(track);
}

// ---------------------------------------------------------------------------------------------
// Link and message states.

RenderStateClass* RenderStateLinkClass::Clone(RenderStateListClass* list) {
  return new RenderStateLinkClass(list, *this);
}

// Moves the link to another state and brings that state in line with the link. If an enabled link
// goes from 3 to 5, state 3 is deactivated and state 5 activated unless it already runs; a
// disabled link switches a running state 5 off.
void RenderStateLinkClass::Restart(RenderStateTrackClass* track, int new_link_id) {
  if (new_link_id == Get_Link_ID()) return;
  // Fetched before Set_Link_ID, after which the link no longer leads to the old state.
  RenderStateClass* old = Peek_Link();
  if (Is_Enabled() && old != nullptr && old->Is_Enabled()) old->Deactivate(track);
  Set_Link_ID(new_link_id);
  RenderStateClass* link = Get_Link();
  if (link == nullptr) return;
  if (Is_Enabled() && !link->Is_Enabled()) link->Activate(track);
  else if (!Is_Enabled() && link->Is_Enabled()) link->Deactivate(track);
}

int RenderStateLinkClass::Activate(RenderStateTrackClass* /*track*/) {
  // Only the link itself becomes active here; its target is not touched.
  Link_Active();
  return 1;
}

RenderObjClass* RenderStateLinkClass::Peek_Render_Object() {
  // Links may point at links; a cycle of them must not recurse for ever.
  RenderStateClass* target = Peek_Link();
  for (int step = 0; target != nullptr && step <= RS_CHAIN_LIMIT; ++step) {
    auto* link = dynamic_cast<RenderStateLinkClass*>(target);
    // The first target that is not a link supplies the object. Links that lead nowhere or run past
    // the chain limit give null.
    if (link == nullptr) return target->Peek_Render_Object();
    target = link->Peek_Link();
  }
  return nullptr;
}

RenderStateClass* RenderStateMessageClass::Clone(RenderStateListClass* list) {
  return new RenderStateMessageClass(list, *this);
}

int RenderStateMessageClass::Activate(RenderStateTrackClass* track) {
  // The message is the whole effect: Link_Active is not called, so this activation does not enter
  // the state in the active list, and each further activation sends the message again.
  if (track != nullptr) track->Message(this, Message);
  return 1;
}
