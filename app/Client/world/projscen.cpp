/*
 * Sorts a scene's tracks by their flags into shadow casters, shadow receivers and culled objects,
 * and once per update hands the visible receivers to the projector manager. Projection and the two
 * culling systems are switched on separately and in any order: each enabling call walks the render
 * list to catch up on tracks added earlier, while later tracks are sorted as they are added. Until
 * a part is enabled its pointer is null, and the code that uses it tests for that. Removing a
 * track undoes its links to the culling systems and the manager, so both must outlive the removal.
 */
#include "app/Client/world/projscen.h"

#include <new>

#include "Qflib/cmdline.h"
#include "app/Client/world/proj_man.h"
#include "app/Client/world/rs_track.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/math/boxtree_cull.h"
#include "engine/math/grid_cull.h"

namespace {

// The class ID is tested before the downcast, so callers may pass null or an object of another
// class and get null back.
RenderStateTrackClass* As_Track(RenderObjClass* obj) {
  if (obj == nullptr || obj->Class_ID() != ProjectorSceneClass::TRACK_CLASS_ID) return nullptr;
  return static_cast<RenderStateTrackClass*>(obj);
}

RenderObjClass* As_Render_Obj(MultiLinkObjectClass* obj) { return static_cast<RenderObjClass*>(obj); }

// Asks for all the given bits, not just one: with RST_USE_CULLING | RST_HINT_STATIONARY a track
// that has only the first yields false.
bool Has(const RenderStateTrackClass* track, uint8_t bits) { return (track->Get_Track_Flags() & bits) == bits; }

TexProjectClass* Projector_Of(const RenderStateTrackClass* track) {
  const auto* source = static_cast<const ShadowSourceClass*>(track->Peek_Shadow_Source());
  return source != nullptr ? source->Peek_Projection() : nullptr;
}

// Adds each visible target to the list once, with a reference while it is there.
void Collect_Visible_Targets(CullSystemClass* system, CameraClass* camera, MultiLinkListClass& targets) {
  // The collection is kept inside the system, so it is emptied before use, lest an earlier query's
  // objects be taken for visible ones, and again afterwards.
  system->Reset_Collection();
  camera->Update_Frustum();
  system->Collect_Objects(camera->Get_Frustum());
  for (Cullable* c = system->Get_First_Collected(); c != nullptr; c = system->Get_Next_Collected(c)) {
    ProjectionTargetClass* target = Peek_Projection_Target_Of(c);
    // The reference is taken only when Add_Tail accepts the target. A target met twice is thus
    // referenced once, matching the single release per entry in Empty_Targets.
    if (target != nullptr && targets.Add_Tail(target)) target->Add_Ref();
  }
  system->Reset_Collection();
}

void Empty_Targets(MultiLinkListClass& targets) {
  while (MultiLinkObjectClass* head = targets.Remove_Head()) static_cast<ProjectionTargetClass*>(head)->Release_Ref();
}

}  // namespace

ProjectorSceneClass::ProjectorSceneClass() = default;

// The order matters: the objects go first, because removing them still reaches into the manager
// and the culling systems.
ProjectorSceneClass::~ProjectorSceneClass() {
  // Virtual calls made here already reach this class's operations, not a deriving class's.
  while (MultiLinkObjectClass* head = RenderList.Remove_Head()) {
    RenderObjClass* obj = As_Render_Obj(head);
    ProjectorSceneClass::Remove_Render_Object(obj);
    obj->Release_Ref();
  }
  // Enable_Projectors makes the manager and the default definition together, so the definition is
  // released under the manager's test.
  if (ProjectorManager != nullptr) {
    delete ProjectorManager;
    ProjectorManager = nullptr;
    if (DefaultShadowDef != nullptr) DefaultShadowDef->Release_Ref();
    DefaultShadowDef = nullptr;
  }
  if (StaticCullingSystem != nullptr) {
    delete StaticCullingSystem;
    StaticCullingSystem = nullptr;
  }
  if (DynamicCullingSystem != nullptr) {
    delete DynamicCullingSystem;
    DynamicCullingSystem = nullptr;
  }
}

// Bit 0 of the flags decides whether the memory is freed too: 1 destroys and frees, 0 only runs
// the destructor and leaves the storage to the caller.
ProjectorSceneClass* ProjectorSceneClass::Destroy(uint32_t flags) {
  this->~ProjectorSceneClass();
  if ((flags & 1u) != 0) ::operator delete(static_cast<void*>(this));
  return this;
}

void ProjectorSceneClass::Enable_Projectors() {
  if (ProjectorManager != nullptr) return;
  // With the switch on the command line the manager stays null, which turns Setup_Projection and
  // Update_Projectors into no-ops.
  if (CommandLineClass().Find(NO_PROJECTORS_SWITCH) != nullptr) return;
  ProjectorManager = new ProjectorManagerClass;
  DefaultShadowDef = new ProjectionDefClass;
  for (MultiListIteratorClass it(RenderList); !it.Is_Done(); it.Next()) Setup_Projection(As_Render_Obj(it.Get_Obj()));
}

void ProjectorSceneClass::Enable_Static_Culling() {
  if (StaticCullingSystem != nullptr) return;
  StaticCullingSystem = new BoxTreeCullSystemClass;
  for (MultiListIteratorClass it(RenderList); !it.Is_Done(); it.Next())
    Add_To_Static_Culling(As_Render_Obj(it.Get_Obj()));
}

// The bounds and grain are ignored; the grid is made with its defaults.
void ProjectorSceneClass::Enable_Dynamic_Culling(const Vector3& /*min*/, const Vector3& /*max*/, float /*grain*/) {
  if (DynamicCullingSystem != nullptr) return;
  DynamicCullingSystem = new GridCullSystemClass;
  for (MultiListIteratorClass it(RenderList); !it.Is_Done(); it.Next())
    Add_To_Dynamic_Culling(As_Render_Obj(it.Get_Obj()));
}

// May be run again on the same track: the source and target are made only when absent, and a
// projector is listed only if it is not in that list yet.
void ProjectorSceneClass::Setup_Projection(RenderObjClass* obj) {
  RenderStateTrackClass* track = As_Track(obj);
  if (ProjectorManager == nullptr || track == nullptr) return;
  if (Has(track, RST_SHADOW_SOURCE)) {
    if (track->Peek_Shadow_Source() == nullptr) track->Create_Shadow_Source(DefaultShadowDef, ProjectorManager);
    TrackShadowSourceClass* shadowSource = track->Peek_Shadow_Source();
    G_ASSERT(shadowSource);
    if (TexProjectClass* projector = Projector_Of(track)) {
      if (Has(track, RST_HINT_STATIONARY)) {
        if (!ProjectorManager->Peek_Static_Projector_List().Is_In_List(projector))
          ProjectorManager->Add_Static_Projector(projector);
      } else if (!ProjectorManager->Peek_Dynamic_Projector_List().Is_In_List(projector)) {
        ProjectorManager->Add_Dynamic_Projector(projector);
      }
    }
  }
  if (Has(track, RST_PROJECTION_TARGET) && track->Peek_Projection_Target() == nullptr) {
    // The cull object comes first because a projection target is built around one. It is not
    // linked into a culling system here; that also takes RST_USE_CULLING, without which
    // Update_Projectors does not collect the target.
    track->Create_Culling_Object();
    track->Create_Projection_Target(ProjectorManager);
    TrackProjectionTargetClass* projectionTarget = track->Peek_Projection_Target();
    G_ASSERT(projectionTarget);
  }
}

void ProjectorSceneClass::Add_Render_Object(RenderObjClass* obj) {
  Setup_Projection(obj);
  SceneClass::Add_Render_Object(obj);
  RenderStateTrackClass* track = As_Track(obj);
  if (track == nullptr || (StaticCullingSystem == nullptr && DynamicCullingSystem == nullptr) ||
      !Has(track, RST_USE_CULLING))
    return;
  track->Create_Culling_Object();
  TrackCullObjectClass* cull = track->Peek_Culling_Object();
  G_ASSERT(cull);
  // A cull object already in a system stays where it is, so it is never linked twice.
  if (cull == nullptr || cull->Get_Culling_System() != nullptr) return;
  if (Has(track, RST_HINT_STATIONARY)) {
    // If only the grid is enabled, a stationary track stays unlinked here until
    // Enable_Static_Culling picks it up from the render list.
    if (StaticCullingSystem != nullptr) StaticCullingSystem->Add_Object(cull);
  } else if (DynamicCullingSystem != nullptr) {
    DynamicCullingSystem->Link_Object(cull);
  }
}

void ProjectorSceneClass::Add_To_Static_Culling(RenderObjClass* obj) {
  G_ASSERT(StaticCullingSystem);
  RenderStateTrackClass* track = As_Track(obj);
  if (StaticCullingSystem == nullptr || track == nullptr || !Has(track, RST_USE_CULLING | RST_HINT_STATIONARY)) return;
  track->Create_Culling_Object();
  TrackCullObjectClass* cull = track->Peek_Culling_Object();
  G_ASSERT(cull);
  if (cull != nullptr && cull->Get_Culling_System() == nullptr) StaticCullingSystem->Add_Object(cull);
}

void ProjectorSceneClass::Add_To_Dynamic_Culling(RenderObjClass* obj) {
  G_ASSERT(DynamicCullingSystem);
  RenderStateTrackClass* track = As_Track(obj);
  // Two tests are needed, since one flag must be set and the other clear.
  if (DynamicCullingSystem == nullptr || track == nullptr || !Has(track, RST_USE_CULLING) ||
      Has(track, RST_HINT_STATIONARY))
    return;
  track->Create_Culling_Object();
  TrackCullObjectClass* cull = track->Peek_Culling_Object();
  G_ASSERT(cull);
  if (cull != nullptr && cull->Get_Culling_System() == nullptr) DynamicCullingSystem->Link_Object(cull);
}

void ProjectorSceneClass::Remove_Render_Object(RenderObjClass* obj) {
  // The object is still used after this call, so the caller's reference must last until the
  // return; the emptying loops release theirs only afterwards.
  SceneClass::Remove_Render_Object(obj);
  RenderStateTrackClass* track = As_Track(obj);
  if (track == nullptr) return;
  if (TrackCullObjectClass* cull = track->Peek_Culling_Object()) {
    CullSystemClass* system = cull->Get_Culling_System();
    // The null test keeps an unlinked cull object from matching a culling system that was never
    // enabled, as both pointers would be null.
    if (system != nullptr && system == StaticCullingSystem) StaticCullingSystem->Remove_Object(cull);
    if (system != nullptr && system == DynamicCullingSystem) DynamicCullingSystem->Unlink_Object(cull);
  }
  // The projector leaves the manager whenever there is one: a projector left behind would outlive
  // its caster's shadow source.
  TexProjectClass* projector = Projector_Of(track);
  if (ProjectorManager != nullptr && projector != nullptr) {
    // Goes by list membership rather than the stationary flag, so the projector is found even if
    // the flag has changed since it was added.
    if (ProjectorManager->Peek_Static_Projector_List().Is_In_List(projector))
      ProjectorManager->Remove_Static_Projector(projector);
    if (ProjectorManager->Peek_Dynamic_Projector_List().Is_In_List(projector))
      ProjectorManager->Remove_Dynamic_Projector(projector);
  }
}

void ProjectorSceneClass::Remove_All_Render_Objects() {
  // Taking the head off first makes the loop end whatever the removal does.
  while (MultiLinkObjectClass* head = RenderList.Remove_Head()) {
    RenderObjClass* obj = As_Render_Obj(head);
    Remove_Render_Object(obj);
    obj->Release_Ref();
  }
}

void ProjectorSceneClass::Update_Projectors(CameraClass* camera) {
  if (ProjectorManager == nullptr || camera == nullptr) return;
  MultiLinkListClass dynamic_targets;
  MultiLinkListClass static_targets;
  if (DynamicCullingSystem != nullptr) Collect_Visible_Targets(DynamicCullingSystem, camera, dynamic_targets);
  if (StaticCullingSystem != nullptr) Collect_Visible_Targets(StaticCullingSystem, camera, static_targets);
  // The lists hold references to their targets during this call; a culling system that is not
  // enabled leaves its list empty and is passed as null.
  ProjectorManager->Apply_Projectors(camera, dynamic_targets, static_targets, StaticCullingSystem,
                                     DynamicCullingSystem);
  Empty_Targets(dynamic_targets);
  Empty_Targets(static_targets);
}
