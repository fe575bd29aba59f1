/*
 * Presents one model at a time, chosen by a list of render states, and passes object calls on to
 * it. Activating a state also activates the states linked behind it. Set_Primary_State swaps the
 * wrapped model, switches off the former primary state and tells the enabled states about the
 * change. On each frame update the active states advance, and the animation blend is rebuilt only
 * if RST_COMBO_CURRENT has been cleared. Transforms are stored on the track, marked dirty and
 * pushed down together with the cull box and shadow source.
 */
#include "app/Client/world/rs_track.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app/Client/interface/ui_mesh.h"
#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"
#include "engine/core/scene.h"
#include "engine/models/hcombo.h"

namespace {

// Slots may be null, so each use below tests its slot before calling through it.
RenderStateTrackHooks TrackHooks;
RenderStateTableHooks TableHooks;

// Get_Bounding_Sphere returns this by reference, so it has to outlive the call.
const SphereClass ZERO_SPHERE{Vector3(0.0f, 0.0f, 0.0f), 0.0f};

}  // namespace

void Set_Render_State_Track_Hooks(const RenderStateTrackHooks& hooks) { TrackHooks = hooks; }
const RenderStateTrackHooks& Get_Render_State_Track_Hooks() { return TrackHooks; }
void Set_Render_State_Table_Hooks(const RenderStateTableHooks& hooks) { TableHooks = hooks; }
const RenderStateTableHooks& Get_Render_State_Table_Hooks() { return TableHooks; }

// ---------------------------------------------------------------------------------------------
// Building and destroying.

RenderStateTrackClass::RenderStateTrackClass(RenderStateListClass* prototype) : RenderStateList(prototype) {
  TrackFlags = RenderStateList.Get_Track_Flags();
  RenderStateList.Set_Primary_State(nullptr);
  Start_States();
}

RenderStateTrackClass::RenderStateTrackClass(RenderStateListClass* prototype, float scale, const Vector3& hsv_shift)
    : RenderStateList(prototype) {
  // The copies are made with their scale and colour shift before Start_States can activate one of
  // them.
  RenderStateList.Instantiate_All(scale, hsv_shift);
  TrackFlags = RenderStateList.Get_Track_Flags();
  RenderStateList.Set_Primary_State(nullptr);
  Start_States();
}

// Walks the prototype's states and looks each one up by id in this track's own list, so what gets
// activated is the track's state and not the shared one. A chain started by an earlier state may
// already have enabled a later one; the checks below keep that one from being activated twice.
void RenderStateTrackClass::Start_States() {
  RenderStateListClass* prototype = RenderStateList.Get_Prototype();
  if (prototype == nullptr) return;
  for (RenderStateClass* s = prototype->Peek_States(); s != nullptr; s = s->Get_Next()) {
    if (!s->Test_Flag(RS_STARTS_ENABLED) || s->Get_ID() == -1) continue;
    RenderStateClass* primary = RenderStateList.Get_Primary_State();
    if (primary != nullptr && primary->Get_ID() == s->Get_ID()) {
      // The state is already showing its model, so making it visible is enough.
      if (RenderObjClass* object = primary->Peek_Render_Object()) object->Set_Hidden(false);
      continue;
    }
    RenderStateClass* state = RenderStateList.Find_State(s->Get_ID());
    if (state != nullptr && !state->Is_Enabled()) Activate_Chain(state, RS_CHAIN_LIMIT);
  }
}

// The order matters. The other states go first, while the wrapped object still exists for them to
// let go of. Then the object is unwrapped, and only then is the primary state, whose model it was,
// deactivated.
RenderStateTrackClass::~RenderStateTrackClass() {
  RenderStateClass* primary = RenderStateList.Get_Primary_State();
  for (RenderStateClass* s = RenderStateList.Peek_States(); s != nullptr; s = s->Get_Next())
    if (s != primary) s->Deactivate(this);
  Set_Wrapped_Object(nullptr);
  if (primary != nullptr) primary->Deactivate(this);
  RenderStateList.Set_Primary_State(nullptr);
  // The wrapped object was given a raw pointer to this blend, so the blend is destroyed only after
  // the object has been let go.
  AnimCombo.reset();
  if (ShadowSource != nullptr) ShadowSource->Release_Ref();
  if (ProjectionTarget != nullptr) ProjectionTarget->Release_Ref();
  if (CullingObject != nullptr) CullingObject->Release_Ref();
  ShadowSource = nullptr;
  ProjectionTarget = nullptr;
  CullingObject = nullptr;
}

// The copy is a new track over the same prototype. It begins with the states that start enabled;
// the states active now, the transform and the attached objects are not carried over.
RenderObjClass* RenderStateTrackClass::Clone() const {
  return new RenderStateTrackClass(const_cast<RenderStateTrackClass*>(this)->RenderStateList.Get_Prototype());
}

// ---------------------------------------------------------------------------------------------
// States by id and chains.

void RenderStateTrackClass::Activate_State(int id) {
  if (id == -1) return;
  RenderStateClass* primary = RenderStateList.Get_Primary_State();
  // Asking for the primary state again only unhides its model. The state is not restarted and its
  // chain is not walked.
  if (primary != nullptr && primary->Get_ID() == id) {
    RenderObjClass* object = primary->Peek_Render_Object();
    if (object == nullptr) G_Assert_Failed("Peek_Render_Object()", TESS_SOURCE_NAME, __LINE__);
    else object->Set_Hidden(false);
    return;
  }
  RenderStateClass* state = RenderStateList.Find_State(id);
  if (state != nullptr && !state->Is_Enabled()) Activate_Chain(state, RS_CHAIN_LIMIT);
}

// Works only on a state this track already has. The state itself is switched off first, then the
// chain behind it with a full count of its own.
void RenderStateTrackClass::Deactivate_State(int id) {
  RenderStateClass* state = RenderStateList.Find_Instanced_State(id);
  if (state == nullptr) return;
  state->Deactivate(this);
  if (RenderStateClass* link = state->Peek_Link()) Deactivate_Chain(link, RS_CHAIN_LIMIT);
}

void RenderStateTrackClass::Restart_State(int id, int param) {
  RenderStateClass* state = RenderStateList.Find_State(id);
  if (state == nullptr) return;
  // Read before the deactivation below, which would otherwise hide that the state has to be
  // switched on again.
  const bool was_enabled = state->Is_Enabled();
  if (was_enabled) {
    state->Deactivate(this);
    // The old chain has to be switched off before Restart, because a link state re-aims its link
    // there and the former targets could no longer be reached through it.
    if (RenderStateClass* link = state->Peek_Link()) Deactivate_Chain(link, RS_CHAIN_LIMIT);
  }
  // A state that was off only takes the new parameter and stays off.
  state->Restart(this, param);
  if (was_enabled) Activate_Chain(state, RS_CHAIN_LIMIT);
}

void RenderStateTrackClass::Activate_Next_Once(int id) {
  if (RenderStateClass* state = RenderStateList.Find_State(id)) state->Activate_Next_Once();
}

bool RenderStateTrackClass::Is_State_Enabled(int id) {
  RenderStateClass* state = RenderStateList.Find_Instanced_State(id);
  return state != nullptr && state->Is_Enabled();
}

void RenderStateTrackClass::Fade_Out_State(int id, float milliseconds) {
  if (RenderStateClass* state = RenderStateList.Find_Instanced_State(id)) state->Fade_Out(milliseconds);
}

// A state the track does not have yet is neither activated nor faded, unlike in Activate_State,
// which looks it up with Find_State.
void RenderStateTrackClass::Activate_State_Fade_In(int id, float milliseconds) {
  RenderStateClass* state = RenderStateList.Find_Instanced_State(id);
  if (state == nullptr) return;
  Activate_State(id);
  state->Fade_In(milliseconds);
}

// Activates the state and then follows its links. The count bounds chains that loop back on
// themselves: the test is count >= 0, so a count of 2 activates at most three states, at 2, 1 and
// 0.
void RenderStateTrackClass::Activate_Chain(RenderStateClass* state, int count) {
  while (state != nullptr && count >= 0) {
    if (state->Get_Render_State_List() != &RenderStateList)
      G_Assert_Failed("State->Get_Render_State_List() == &RenderStateList", TESS_SOURCE_NAME, __LINE__);
    state->Activate(this);
    // An id of -1 means there is no link, so the chain ends here.
    if (state->Get_Link_ID() == -1) return;
    // A link already held is used as it is; Get_Link is asked only when there is none.
    RenderStateClass* next = state->Peek_Link() != nullptr ? state->Peek_Link() : state->Get_Link();
    --count;
    state = next;
  }
}

// Follows only links already held, so switching off never asks Get_Link for a further state. The
// count works as in Activate_Chain.
void RenderStateTrackClass::Deactivate_Chain(RenderStateClass* state, int count) {
  while (state != nullptr && count >= 0) {
    if (state->Get_Render_State_List() != &RenderStateList)
      G_Assert_Failed("State->Get_Render_State_List() == &RenderStateList", TESS_SOURCE_NAME, __LINE__);
    state->Deactivate(this);
    state = state->Peek_Link();
    --count;
  }
}

// ---------------------------------------------------------------------------------------------
// The wrapped object and the primary state.

void RenderStateTrackClass::Set_Wrapped_Object(RenderObjClass* object) {
  // The new reference is taken before the old one is dropped. If the same object is passed in
  // again, it would otherwise be destroyed when the track held the last reference.
  if (object != nullptr) object->Add_Ref();
  if (RenderObjClass* old = Wrapped) {
    // The old object leaves the scene while the track is still its container, and only then is it
    // cut loose.
    if (Scene != nullptr) old->Notify_Removed(Scene);
    old->Set_Container(nullptr);
    Wrapped = nullptr;
    old->Release_Ref();
  }
  Wrapped = object;
  if (object != nullptr) {
    // Any container the object still has is cleared before the track claims it.
    object->Set_Container(nullptr);
    object->Set_Container(this);
    if (Scene != nullptr) object->Notify_Added(Scene);
    // User data set on the track earlier reaches a model that is wrapped later.
    object->Set_User_Data(User_Data, true);
    object->Get_Local_Bounding_Sphere(LocalSphere);
    object->Get_Local_Bounding_Box(LocalBox);
  } else {
    LocalSphere = ZERO_SPHERE;
    LocalBox = AlignedBoxClass(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
  }
  Invalidate_Cached_Bounding_Volumes();
  // The new object has not been given the blend yet. Clearing the flag makes the next
  // Update_States collect the entries again and hand them over.
  Clear_Track_Flag(RST_COMBO_CURRENT);
}

void RenderStateTrackClass::Set_Primary_State(RenderStateClass* state, RenderObjClass* object) {
  // The new object is wrapped before the old state is deactivated, so the old state's model is no
  // longer in use when that state lets go of it.
  Set_Wrapped_Object(object);
  // A state that becomes primary again (a chain passing it twice) is not switched off by itself.
  RenderStateClass* old = RenderStateList.Get_Primary_State();
  if (old != nullptr && old != state) old->Deactivate(this);
  RenderStateList.Set_Primary_State(state);
  // Enabled states hear of the change last, when both the wrapped object and the primary state are
  // already the new ones. Bone states override this call, since their models hang on the wrapped
  // object.
  for (RenderStateClass* s = RenderStateList.Peek_States(); s != nullptr; s = s->Get_Next())
    if (s->Is_Enabled()) s->Primary_Changed(this);
}

void RenderStateTrackClass::Add_Animation_Entry(HAnimComboDataClass* entry) {
  // The blend is created by the first entry, so a track without animation has none.
  if (!AnimCombo) AnimCombo = std::make_unique<HAnimComboClass>();
  AnimCombo->Add(entry);
}

bool RenderStateTrackClass::Update_States() {
  // With no object or a hidden one the states do not advance, so their durations stand still until
  // the object is visible again.
  if (Wrapped == nullptr || Wrapped->Is_Hidden()) return false;
  // Frame time is in milliseconds and the states count in seconds: 50 becomes 0.05.
  const float seconds = float(QF3D::Get_Frame_Time()) * 0.001f;
  RenderStateList.Update_Active(this, seconds);
  // Tested after the states have advanced, because an update may switch the primary state and so
  // clear the flag.
  if (TrackFlags & RST_COMBO_CURRENT) {
    // The states wrote their weights in place: keep the blend's sum at 1.
    if (AnimCombo && AnimCombo->Get_Num_Anims() > 0) AnimCombo->Normalize_Weights();
    return true;
  }
  // Old entries are dropped first, or those of states that have ended would stay in the blend.
  if (AnimCombo) AnimCombo->Clear();
  RenderStateList.Apply_Animation_Active(this);
  TrackFlags |= RST_COMBO_CURRENT;
  if (AnimCombo && AnimCombo->Get_Num_Anims() > 0) {
    // Weights are scaled to a sum of 1 before use: 0.5 and 1.5 become 0.25 and 0.75.
    AnimCombo->Normalize_Weights();
    // Checked again although the method began with an object, because the states run in between
    // may have removed it.
    if (Wrapped != nullptr) Wrapped->Set_Animation(AnimCombo.get());
    return true;
  }
  // Nothing animates any more. The object has to drop its animation before the reset below
  // destroys the blend it may still point to.
  if (Wrapped != nullptr) Wrapped->Set_Animation();
  AnimCombo.reset();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Bone paths.

namespace {

// The parts of a backslash-separated path.
std::vector<std::string> Split_Path(const char* path) {
  // The result has at least one part. A\B\C gives three, a name without a backslash gives itself,
  // and a trailing backslash gives an empty last part.
  std::vector<std::string> parts;
  std::string part;
  for (const char* c = path; *c != 0; ++c) {
    if (*c == '\\') {
      parts.push_back(part);
      part.clear();
    } else {
      part.push_back(*c);
    }
  }
  parts.push_back(part);
  return parts;
}

}  // namespace

// Follows all parts but the last, which names a bone on the object returned. With three parts the
// loop runs twice, and with one part the result is the wrapped object itself. The caller must make
// sure something is wrapped, and must release the returned reference.
RenderObjClass* RenderStateTrackClass::Walk_Bone_Path(const std::vector<std::string>& parts) {
  RenderObjClass* robj = Wrapped;
  robj->Add_Ref();
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const int index = robj->Get_Bone_Index(parts[i].c_str());
    RenderObjClass* sub = nullptr;
    // Index 0 counts as not found, so a path cannot lead through bone 0.
    if (index != 0) {
      if (robj->Get_Num_Sub_Objects_On_Bone(index) > 1)
        G_Assert_Failed("robj->Get_Num_Sub_Objects_On_Bone(idx) <= 1", TESS_SOURCE_NAME, __LINE__);
      sub = robj->Get_Bone_Sub_Object(0, index);
    }
    // The next object came with its own reference, so its parent can be released here whether the
    // walk goes on or stops.
    robj->Release_Ref();
    if (sub == nullptr) return nullptr;
    robj = sub;
  }
  return robj;
}

bool RenderStateTrackClass::Attach_To_Bone_Path(RenderStateClass* /*state*/, const char* path, RenderObjClass* object,
                                                int /*message*/) {
  // An object that already sits in a container is refused, so it cannot end up attached in two
  // places.
  if (object == nullptr || object->Get_Container() != nullptr || Wrapped == nullptr) return false;
  bool attached = false;
  // Without a path the object is added to the wrapped object as a whole and not to a named bone.
  if (path == nullptr || path[0] == 0) {
    attached = Wrapped->Add_Sub_Object(object);
  } else {
    if (std::strlen(path) > MAX_BONE_PATH) {
      Debug_Warn("Render States", "warning", TESS_SOURCE_NAME, __LINE__,
                 "bone path of %zu characters refused (at most %zu)", std::strlen(path), MAX_BONE_PATH);
      return false;
    }
    const std::vector<std::string> parts = Split_Path(path);
    RenderObjClass* robj = Walk_Bone_Path(parts);
    if (robj == nullptr) return false;
    // Index 0 again means the bone was not found; the object then stays unattached and the result
    // is false.
    if (robj->Get_Bone_Index(parts.back().c_str()) != 0) attached = robj->Attach_To_Bone(object, parts.back().c_str());
    robj->Release_Ref();
  }
  // From here on the object carries the track's user data, as the wrapped object does.
  if (attached) object->Set_User_Data(User_Data, true);
  return attached;
}

bool RenderStateTrackClass::Detach_From_Bone_Path(RenderObjClass* object, const char* path) {
  if (object == nullptr || object->Get_Container() == nullptr || Wrapped == nullptr) return false;
  if (path == nullptr || path[0] == 0) {
    Remove_Sub_Object(object);
    return false;
  }
  if (std::strlen(path) > MAX_BONE_PATH) return false;
  // Finds the object that owns the last bone by the same walk as the attachment. The bone's own
  // name is not needed, since the removal goes by pointer.
  RenderObjClass* robj = Walk_Bone_Path(Split_Path(path));
  if (robj == nullptr) return false;
  robj->Remove_Sub_Object(object);
  robj->Release_Ref();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Transform, scene and drawing.

void RenderStateTrackClass::Push_Transform() {
  // Stops a nested push: the calls below may lead back to Refresh_Transform, which would start
  // another one.
  if (PushingTransform) return;
  RenderStateClass* primary = RenderStateList.Get_Primary_State();
  // An object shown by several tracks may have been moved by another of them since the last push.
  // Such an object gets this track's transform each time, even if the track itself has not moved.
  const bool shared = primary != nullptr && primary->Test_Flag(RS_INSTANCE_DATA);
  if (!TransformDirty && !shared) return;
  PushingTransform = true;
  if (Wrapped != nullptr) Wrapped->Set_Transform(Transform);
  TransformDirty = false;
  // The box is read after the object has moved, so culling uses the new place.
  if (CullingObject != nullptr) CullingObject->Set_Cull_Box(Get_Bounding_Box());
  if (ShadowSource != nullptr) ShadowSource->Update();
  PushingTransform = false;
}

void RenderStateTrackClass::Refresh_Transform() {
  RenderObjClass::Refresh_Transform();
  Push_Transform();
}

void RenderStateTrackClass::Set_Transform(const Matrix3x4& m) {
  RenderObjClass::Set_Transform(m);
  // Without the mark, Push_Transform would return early for a model that is not shared.
  Mark_Transform_Dirty();
  Push_Transform();
}

void RenderStateTrackClass::Set_Position(const Vector3& position) {
  RenderObjClass::Set_Position(position);
  Mark_Transform_Dirty();
  Push_Transform();
}

void RenderStateTrackClass::Notify_Added(SceneClass* scene) {
  RenderObjClass::Notify_Added(scene);
  // This registration is what gets On_Frame_Update called, and with it the states advanced.
  if (scene != nullptr) scene->Register(this, SceneClass::ON_FRAME_UPDATE);
  if (Wrapped != nullptr) Wrapped->Notify_Added(scene);
}

void RenderStateTrackClass::Notify_Removed(SceneClass* scene) {
  // Undoes Notify_Added in reverse order, with the wrapped object leaving first.
  if (Wrapped != nullptr) Wrapped->Notify_Removed(scene);
  if (scene != nullptr) scene->Unregister(this, SceneClass::ON_FRAME_UPDATE);
  RenderObjClass::Notify_Removed(scene);
}

void RenderStateTrackClass::Render(RenderContextClass& context) {
  if (Wrapped == nullptr || Wrapped->Is_Hidden()) return;
  // Done right before drawing, so a shared object stands at this track's place and not where the
  // last track left it.
  Refresh_Transform();
  RenderStateList.Pre_Render_Active(this, context);
  // The projection target encloses only the drawing of the object, while the states' own steps
  // enclose both.
  if (ProjectionTarget != nullptr) ProjectionTarget->Pre_Render(context);
  Wrapped->Render(context);
  if (ProjectionTarget != nullptr) ProjectionTarget->Post_Render(context);
  RenderStateList.Post_Render_Active(this, context);
}

void RenderStateTrackClass::On_Frame_Update() {
  // The object is tested again, because the states may have dropped it during a successful update.
  if (Update_States() && Wrapped != nullptr) Refresh_Transform();
}

void RenderStateTrackClass::Refresh_Sub_Object_Transforms() {
  if (Wrapped != nullptr) {
    // Sets the transform without looking at the dirty mark, so the sub-objects are refreshed from
    // the track's present place.
    Wrapped->Set_Transform(Transform);
    Wrapped->Refresh_Sub_Object_Transforms();
  }
  Bits &= ~uint32_t(SUBOBJS_NEED_TRANSFORM);
}

const SphereClass& RenderStateTrackClass::Get_Bounding_Sphere() const {
  if (Wrapped == nullptr) {
    Fail_If_Reported("!primary", TESS_SOURCE_NAME, __LINE__);
    // If the report returns, the caller still gets a valid reference, to an empty sphere at the
    // origin.
    return ZERO_SPHERE;
  }
  return Wrapped->Get_Bounding_Sphere();
}

void RenderStateTrackClass::Refresh_Local_Bounds() {
  if (Wrapped != nullptr) {
    Wrapped->Get_Local_Bounding_Sphere(LocalSphere);
    Wrapped->Get_Local_Bounding_Box(LocalBox);
  } else {
    LocalSphere = ZERO_SPHERE;
    LocalBox = AlignedBoxClass(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
  }
  Invalidate_Cached_Bounding_Volumes();
  // A container's bounds include this track, so the change is passed upward.
  if (Container != nullptr) Container->Refresh_Local_Bounds();
}

// The value is stored in either case and goes to the next object wrapped. Only a recursive call
// hands it to the states now, and through them to their models.
void RenderStateTrackClass::Set_User_Data(void* value, bool recursive) {
  User_Data = value;
  if (recursive) RenderStateList.Set_User_Data_All(value, true);
}

// ---------------------------------------------------------------------------------------------
// Passed on to the wrapped object.

const char* RenderStateTrackClass::Get_Name() const { return Wrapped != nullptr ? Wrapped->Get_Name() : "UNNAMED"; }
// Returns null when nothing is wrapped, while Get_Name gives a text in that case, so callers have
// to test this result.
const char* RenderStateTrackClass::Get_Base_Model_Name() const {
  return Wrapped != nullptr ? Wrapped->Get_Base_Model_Name() : nullptr;
}
int RenderStateTrackClass::Get_Num_Polys() const { return Wrapped != nullptr ? Wrapped->Get_Num_Polys() : 0; }

int RenderStateTrackClass::Get_Num_Sub_Objects() const { return Wrapped != nullptr ? Wrapped->Get_Num_Sub_Objects() : 0; }
RenderObjClass* RenderStateTrackClass::Get_Sub_Object(int index) const {
  return Wrapped != nullptr ? Wrapped->Get_Sub_Object(index) : nullptr;
}
// The object is added to the model and not to the track. When another state becomes primary it
// stays with the old model, since Set_Wrapped_Object moves no sub-objects.
bool RenderStateTrackClass::Add_Sub_Object(RenderObjClass* object) {
  return Wrapped != nullptr && Wrapped->Add_Sub_Object(object);
}
bool RenderStateTrackClass::Remove_Sub_Object(RenderObjClass* object) {
  return Wrapped != nullptr && Wrapped->Remove_Sub_Object(object);
}
RenderObjClass* RenderStateTrackClass::Get_Sub_Object_By_Name(const char* name) const {
  return Wrapped != nullptr ? Wrapped->Get_Sub_Object_By_Name(name) : nullptr;
}
int RenderStateTrackClass::Get_Num_Sub_Objects_On_Bone(int bone_index) const {
  return Wrapped != nullptr ? Wrapped->Get_Num_Sub_Objects_On_Bone(bone_index) : 0;
}
RenderObjClass* RenderStateTrackClass::Get_Bone_Sub_Object(int index, int bone_index) const {
  return Wrapped != nullptr ? Wrapped->Get_Bone_Sub_Object(index, bone_index) : nullptr;
}
int RenderStateTrackClass::Get_Sub_Object_Bone(RenderObjClass* object) const {
  return Wrapped != nullptr ? Wrapped->Get_Sub_Object_Bone(object) : 0;
}
bool RenderStateTrackClass::Attach_To_Bone(RenderObjClass* object, int bone_index) {
  return Wrapped != nullptr && Wrapped->Attach_To_Bone(object, bone_index);
}
int RenderStateTrackClass::Detach_From_Bone(const char* bone_name) {
  return Wrapped != nullptr ? Wrapped->Detach_From_Bone(bone_name) : 0;
}

// An animation set directly lasts only until Update_States next rebuilds the blend, which then
// replaces or clears it.
void RenderStateTrackClass::Set_Animation(HAnimComboClass* combo) {
  if (Wrapped != nullptr) Wrapped->Set_Animation(combo);
}
void RenderStateTrackClass::Set_Animation(HAnimClass* anim, float frame, int mode) {
  if (Wrapped != nullptr) Wrapped->Set_Animation(anim, frame, mode);
}
void RenderStateTrackClass::Set_Animation() {
  if (Wrapped != nullptr) Wrapped->Set_Animation();
}
int RenderStateTrackClass::Get_Num_Bones() const { return Wrapped != nullptr ? Wrapped->Get_Num_Bones() : 0; }
const char* RenderStateTrackClass::Get_Bone_Name(int bone_index) const {
  return Wrapped != nullptr ? Wrapped->Get_Bone_Name(bone_index) : nullptr;
}
// The 0 given without an object is the same value the path walk treats as not found.
int RenderStateTrackClass::Get_Bone_Index(const char* bone_name) const {
  return Wrapped != nullptr ? Wrapped->Get_Bone_Index(bone_name) : 0;
}
// Without an object, the track's own transform stands in for the bone's, so callers get a usable
// place.
const Matrix3x4& RenderStateTrackClass::Get_Bone_Transform(const char* bone_name) {
  if (Wrapped == nullptr) return Get_Transform();
  return Wrapped->Get_Bone_Transform(bone_name);
}
const Matrix3x4& RenderStateTrackClass::Get_Bone_Transform(int bone_index) {
  if (Wrapped == nullptr) return Get_Transform();
  return Wrapped->Get_Bone_Transform(bone_index);
}
void RenderStateTrackClass::Take_Bone_Control(int bone_index) {
  if (Wrapped != nullptr) Wrapped->Take_Bone_Control(bone_index);
}
void RenderStateTrackClass::Release_Bone_Control(int bone_index) {
  if (Wrapped != nullptr) Wrapped->Release_Bone_Control(bone_index);
}
bool RenderStateTrackClass::Is_Bone_Controlled(int bone_index) const {
  return Wrapped != nullptr && Wrapped->Is_Bone_Controlled(bone_index);
}
void RenderStateTrackClass::Set_Controlled_Bone_Transform(int bone_index, const Matrix3x4& m, bool world_space) {
  if (Wrapped != nullptr) Wrapped->Set_Controlled_Bone_Transform(bone_index, m, world_space);
}

// The pending transform is pushed first, so the test meets the object where the track is now. The
// sweep and box tests below do the same.
bool RenderStateTrackClass::Cast_Ray(RayCastTestClass& test) {
  Refresh_Transform();
  return Wrapped != nullptr && Wrapped->Cast_Ray(test);
}
bool RenderStateTrackClass::Cast_AABox(AlignedBoxSweepTestClass& test) {
  Refresh_Transform();
  return Wrapped != nullptr && Wrapped->Cast_AABox(test);
}
bool RenderStateTrackClass::Cast_OBBox(OrientedBoxSweepTestClass& test) {
  Refresh_Transform();
  return Wrapped != nullptr && Wrapped->Cast_OBBox(test);
}
bool RenderStateTrackClass::Intersect_AABox(AlignedBoxIntersectionTestClass& test) {
  Refresh_Transform();
  return Wrapped != nullptr && Wrapped->Intersect_AABox(test);
}
bool RenderStateTrackClass::Intersect_OBBox(OrientedBoxIntersectionTestClass& test) {
  Refresh_Transform();
  return Wrapped != nullptr && Wrapped->Intersect_OBBox(test);
}
bool RenderStateTrackClass::Intersect(const IntersectionQueryClass& query, IntersectionResultClass& result) {
  return Wrapped != nullptr && Wrapped->Intersect(query, result);
}
bool RenderStateTrackClass::Intersect_Sphere(const IntersectionQueryClass& query, IntersectionResultClass& result) {
  return Wrapped != nullptr && Wrapped->Intersect_Sphere(query, result);
}
bool RenderStateTrackClass::Intersect_Sphere_Coarse(const IntersectionQueryClass& query,
                                                    IntersectionResultClass& result) {
  return Wrapped != nullptr && Wrapped->Intersect_Sphere_Coarse(query, result);
}

void RenderStateTrackClass::Register_With_LOD_Optimizer(CameraClass* camera) {
  if (Wrapped != nullptr) Wrapped->Register_With_LOD_Optimizer(camera);
}
void RenderStateTrackClass::Compute_LOD_Factors() {
  if (Wrapped != nullptr) Wrapped->Compute_LOD_Factors();
}
void RenderStateTrackClass::Increment_LOD() {
  if (Wrapped != nullptr) Wrapped->Increment_LOD();
}
void RenderStateTrackClass::Decrement_LOD() {
  if (Wrapped != nullptr) Wrapped->Decrement_LOD();
}
// The cost without an object is tiny but not zero, so dividing a value by it still gives a finite
// result.
float RenderStateTrackClass::Get_Cost() const { return Wrapped != nullptr ? Wrapped->Get_Cost() : 1.0e-7f; }
float RenderStateTrackClass::Get_Value() const { return Wrapped != nullptr ? Wrapped->Get_Value() : 0.0f; }
float RenderStateTrackClass::Get_Value_If_Finer() const {
  return Wrapped != nullptr ? Wrapped->Get_Value_If_Finer() : 0.0f;
}
void RenderStateTrackClass::Set_LOD_Level(int level) {
  if (Wrapped != nullptr) Wrapped->Set_LOD_Level(level);
}
int RenderStateTrackClass::Get_LOD_Level() const { return Wrapped != nullptr ? Wrapped->Get_LOD_Level() : 0; }
int RenderStateTrackClass::Get_LOD_Count() const { return Wrapped != nullptr ? Wrapped->Get_LOD_Count() : 0; }
void RenderStateTrackClass::Set_LOD_Bias(float bias) {
  if (Wrapped != nullptr) Wrapped->Set_LOD_Bias(bias);
}
// Returns 0 entries without an object and leaves both arrays unwritten, so callers must go by the
// count.
int RenderStateTrackClass::Fill_LOD_Tables(float screen_area, float* values, float* costs) {
  return Wrapped != nullptr ? Wrapped->Fill_LOD_Tables(screen_area, values, costs) : 0;
}
void RenderStateTrackClass::Create_Decal(DecalGeneratorClass* generator) {
  if (Wrapped != nullptr) Wrapped->Create_Decal(generator);
}
void RenderStateTrackClass::Delete_Decal(uint32_t decal_id) {
  if (Wrapped != nullptr) Wrapped->Delete_Decal(decal_id);
}
// Scales the model itself. If its state has RS_INSTANCE_DATA, the change shows on every track that
// shares the object.
void RenderStateTrackClass::Scale(float x, float y, float z) {
  if (Wrapped != nullptr) Wrapped->Scale(x, y, z);
}
void RenderStateTrackClass::Scale(float factor) {
  if (Wrapped != nullptr) Wrapped->Scale(factor);
}

// ---------------------------------------------------------------------------------------------
// The projector scene's objects.

void RenderStateTrackClass::Create_Culling_Object() {
  // Made once and then kept. The hook has the first say; if it is not set or returns null, the
  // plain culling object is used, so the pointer is never null afterwards.
  if (CullingObject != nullptr) return;
  CullingObject = TrackHooks.Create_Culling_Object != nullptr ? TrackHooks.Create_Culling_Object(this) : nullptr;
  if (CullingObject == nullptr) CullingObject = new TrackCullObjectClass(this);
  // Gives the first box at once; later ones come from Push_Transform.
  CullingObject->Set_Cull_Box(Get_Bounding_Box());
}

void RenderStateTrackClass::Create_Shadow_Source(ProjectionDefClass* definition, ProjectorManagerClass* manager) {
  // Each call replaces the former source. Without a maker the track ends up with none, and
  // Push_Transform skips the step.
  if (ShadowSource != nullptr) ShadowSource->Release_Ref();
  ShadowSource = TrackHooks.Create_Shadow_Source != nullptr ? TrackHooks.Create_Shadow_Source(this, definition, manager)
                                                            : nullptr;
}

void RenderStateTrackClass::Create_Projection_Target(ProjectorManagerClass* manager) {
  if (ProjectionTarget != nullptr) ProjectionTarget->Release_Ref();
  // Cleared right after the release, so no stale pointer remains when there is no maker to fill
  // it.
  ProjectionTarget = nullptr;
  // The maker is handed the culling object, so Create_Culling_Object has to run first.
  G_ASSERT(CullingObject != 0);
  if (TrackHooks.Create_Projection_Target != nullptr)
    ProjectionTarget = TrackHooks.Create_Projection_Target(this, CullingObject, manager);
}

// ---------------------------------------------------------------------------------------------
// Interface meshes and the hook slots.

int Create_Track_Object(void* client, const char* name, RenderObjClass** object) {
  // Cleared before any check, so each later return without a track leaves the caller with null.
  if (object != nullptr) *object = nullptr;
  // Result 1 means an argument, the client's table or the list was missing. Result 0 means the
  // lookup worked, though the object may still be null.
  if (client == nullptr || name == nullptr || object == nullptr) return 1;
  RenderStateListTableClass* table =
      TableHooks.Get_Client_Table != nullptr ? TableHooks.Get_Client_Table(client) : nullptr;
  RenderStateListClass* list = table != nullptr ? table->Create_For_Object(name) : nullptr;
  if (list == nullptr) return 1;
  // Scale 1 and a zero colour shift leave the models as they are.
  auto* track = new RenderStateTrackClass(list, 1.0f, Vector3(0.0f, 0.0f, 0.0f));
  // State 0 is the one expected to bring the model; whether it did shows in the wrapped object
  // tested next.
  track->Activate_State(0);
  if (track->Peek_Wrapped_Object() == nullptr) {
    // The list holds no model of that name: no object (the interface mesh reports it).
    track->Release_Ref();
    return 0;
  }
  *object = track;
  // The track's first reference passes to the caller, who has to release it.
  return 0;
}

void Install_Render_State_Track_Hooks() {
  // The whole set is read, changed in one slot and written back, so hooks installed by others
  // survive.
  UIMeshHooks ui = Get_UI_Mesh_Hooks();
  ui.Create_Track_Object = &Create_Track_Object;
  Set_UI_Mesh_Hooks(ui);
}

void Remove_Render_State_Track_Hooks() {
  UIMeshHooks ui = Get_UI_Mesh_Hooks();
  // Clears only this slot, again by way of a copy of the full set.
  ui.Create_Track_Object = nullptr;
  Set_UI_Mesh_Hooks(ui);
}

namespace {

// The projector scene's makers come with the client's install; the client's table lookup comes with the
// game session's install (the session's render-state tables).
constexpr std::array TRACK_SLOTS = {
    TESS_HOOK_MEMBER(RenderStateTrackHooks, Get_Render_State_Track_Hooks(), Create_Culling_Object, Client),
    TESS_HOOK_MEMBER(RenderStateTrackHooks, Get_Render_State_Track_Hooks(), Create_Shadow_Source, Client),
    TESS_HOOK_MEMBER(RenderStateTrackHooks, Get_Render_State_Track_Hooks(), Create_Projection_Target, Client),
};
// A member added to the hook struct but not listed above stops the build here. The same holds for
// the table hooks below.
static_assert(Every_Member_Listed<RenderStateTrackHooks>(TRACK_SLOTS));

constexpr std::array TABLE_SLOTS = {
    TESS_HOOK_MEMBER(RenderStateTableHooks, Get_Render_State_Table_Hooks(), Get_Client_Table, Client),
};
static_assert(Every_Member_Listed<RenderStateTableHooks>(TABLE_SLOTS));

constexpr auto SLOTS = Join_Hook_Slots(TRACK_SLOTS, TABLE_SLOTS);

}  // namespace

// Presents both groups as one table, joined at compile time.
HookSlotTable Render_State_Track_Hook_Slots() { return SLOTS; }
