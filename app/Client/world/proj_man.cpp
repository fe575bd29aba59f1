/*
 * Lays textured projectors, among them shadows cast by tracked objects, on the objects they touch.
 * The manager keeps static and dynamic projectors apart, each kind in a reference-holding list and
 * a culling system. Apply_Projectors finds the projectors in view and the visible targets inside
 * their boxes, and queues each projector on those targets, which push the passes in Pre_Render and
 * pop them in Post_Render. A ShadowSourceClass owns one ShadowProjectorClass; its Update must
 * refit the projection before Apply_Projectors for the shadow to follow its caster. The track
 * hooks at the end let render state tracks create these parts.
 */
#include "app/Client/world/proj_man.h"

#include <cmath>
#include <string>

#include "Qflib/profile.h"

#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/matpass.h"
#include "engine/device/texture.h"
#include "engine/device/textureloader.h"
#include "engine/math/boxtree_cull.h"
#include "engine/math/grid_cull.h"
#include "engine/math/vector2.h"
#include "engine/mesh/vertmat.h"

namespace {

// Unchecked downcasts: they hold only because the projector lists and the manager's two culling
// systems are filled with nothing but TexProjectClass objects.
TexProjectClass* As_Projector(MultiLinkObjectClass* obj) { return static_cast<TexProjectClass*>(obj); }
TexProjectClass* As_Projector(Cullable* obj) { return static_cast<TexProjectClass*>(obj); }

// The formats a shadow target may take, in order of preference.
constexpr TextureFormat SHADOW_TARGET_FORMATS[] = {TF_R3G3B2, TF_R5G6B5, TF_A4R4G4B4, TF_X1R5G5B5};

// Takes the first format in the list that the device can render to. The caller owns the returned
// reference, and null means that no target is available.
TextureClass* Create_Shadow_Target(int size) {
  const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
  if (caps == nullptr) return nullptr;
  TextureFormat format = TF_UNKNOWN;  // the display's
  for (TextureFormat candidate : SHADOW_TARGET_FORMATS) {
    if (caps->Support_Render_To_Texture_Format(candidate)) {
      format = candidate;
      break;
    }
  }
  return DX8Wrapper::Create_Render_Target(size, size, format);
}

// Whether a picture of that name can be read: the Targa itself, or the DDS file the loader would take
// in its place. The asset manager hands out a texture for any name and shows a placeholder for one
// it cannot read, which as a shadow would darken a square.
bool Picture_Exists(const char* name) {
  unsigned width = 0, height = 0, levels = 0;
  TextureFormat format = TF_UNKNOWN;
  if (TextureLoader::Read_Texture_Header(name, 0, width, height, format, levels, false)) return true;
  std::string dds(name);
  // Guards the replacement below, which needs a three-letter extension: "blob.tga" becomes
  // "blob.dds", while on a two-letter name the start position would wrap around.
  if (dds.size() < 4) return false;
  dds.replace(dds.size() - 3, 3, "dds");
  return TextureLoader::Read_Texture_Header(dds.c_str(), 0, width, height, format, levels, true);
}

}  // namespace

// ---- ProjectorManagerClass ----

ProjectorManagerClass::ProjectorManagerClass()
    : StaticProjectorCullingSystem(new BoxTreeCullSystemClass), DynamicProjectorCullingSystem(new GridCullSystemClass) {}

ProjectorManagerClass::~ProjectorManagerClass() {
  // Must come before the culling systems are deleted, since removal unlinks projectors from them.
  Remove_All_Projectors();
  delete StaticProjectorCullingSystem;
  delete DynamicProjectorCullingSystem;
  if (ShadowCamera != nullptr) ShadowCamera->Release_Ref();
  if (ShadowMaterial != nullptr) ShadowMaterial->Release_Ref();
  if (ShadowBlobTexture != nullptr) ShadowBlobTexture->Release_Ref();
}

void ProjectorManagerClass::Add_Static_Projector(TexProjectClass* newprojector) {
  G_ASSERT(newprojector);
  if (newprojector == nullptr) return;
  G_ASSERT(!StaticProjectorList.Is_In_List(newprojector));
  // The list's reference is taken only if the list accepted the projector, so that each removal
  // releases exactly what was added.
  if (StaticProjectorList.Add_Tail(newprojector)) newprojector->Add_Ref();
  // A projector that already sits in a culling system stays there; the list holds it all the same.
  if (newprojector->Get_Culling_System() == nullptr) StaticProjectorCullingSystem->Add_Object(newprojector);
}

void ProjectorManagerClass::Add_Dynamic_Projector(TexProjectClass* newprojector) {
  G_ASSERT(newprojector);
  if (newprojector == nullptr) return;
  G_ASSERT(!DynamicProjectorList.Is_In_List(newprojector));
  if (DynamicProjectorList.Add_Tail(newprojector)) newprojector->Add_Ref();
  if (newprojector->Get_Culling_System() == nullptr) DynamicProjectorCullingSystem->Link_Object(newprojector);
}

void ProjectorManagerClass::Remove_Static_Projector(TexProjectClass* projector) {
  G_ASSERT(projector);
  if (projector == nullptr) return;
  G_ASSERT(projector->Get_Culling_System() == StaticProjectorCullingSystem);
  // Taken out of the culling system before the list's reference goes, because that release may
  // destroy the projector.
  if (projector->Get_Culling_System() == StaticProjectorCullingSystem)
    StaticProjectorCullingSystem->Remove_Object(projector);
  if (StaticProjectorList.Remove(projector)) projector->Release_Ref();
}

void ProjectorManagerClass::Remove_Dynamic_Projector(TexProjectClass* projector) {
  G_ASSERT(projector);
  if (projector == nullptr) return;
  G_ASSERT(projector->Get_Culling_System() == DynamicProjectorCullingSystem);
  if (projector->Get_Culling_System() == DynamicProjectorCullingSystem)
    DynamicProjectorCullingSystem->Unlink_Object(projector);
  if (DynamicProjectorList.Remove(projector)) projector->Release_Ref();
}

// Drains both lists from the head. Each projector is unlinked only from the manager's own system
// and only then released, as the list may hold its last reference.
void ProjectorManagerClass::Remove_All_Projectors() {
  while (MultiLinkObjectClass* head = DynamicProjectorList.Remove_Head()) {
    TexProjectClass* projector = As_Projector(head);
    if (projector->Get_Culling_System() == DynamicProjectorCullingSystem)
      DynamicProjectorCullingSystem->Unlink_Object(projector);
    projector->Release_Ref();
  }
  while (MultiLinkObjectClass* head = StaticProjectorList.Remove_Head()) {
    TexProjectClass* projector = As_Projector(head);
    if (projector->Get_Culling_System() == StaticProjectorCullingSystem)
      StaticProjectorCullingSystem->Remove_Object(projector);
    projector->Release_Ref();
  }
}

// Creates the camera on first use and keeps one reference until destruction. Each call adds
// another, which the caller must release.
CameraClass* ProjectorManagerClass::Get_Shadow_Camera() {
  if (ShadowCamera == nullptr) {
    ShadowCamera = new CameraClass;
    ShadowCamera->Set_Clip_Planes(0.2f, 500.0f);
    // The 45 degrees are the half angle: its tangent is 1, so the view plane runs from -1 to 1 and
    // the field of view is 90 degrees.
    const float half = std::tan(45.0f * 3.14159265f / 180.0f);
    ShadowCamera->Set_View_Plane(Vector2(-half, -half), Vector2(half, half));
    ShadowCamera->Set_Viewport(Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
  }
  ShadowCamera->Add_Ref();
  return ShadowCamera;
}

// Shared like the shadow camera: the manager keeps one reference and the caller must release the
// one it receives.
VertexMaterialClass* ProjectorManagerClass::Get_Shadow_Material() {
  if (ShadowMaterial == nullptr) {
    ShadowMaterial = new VertexMaterialClass;
    ShadowMaterial->Set_Ambient(0.0f, 0.0f, 0.0f);
    ShadowMaterial->Set_Diffuse(0.0f, 0.0f, 0.0f);
    ShadowMaterial->Set_Specular(0.0f, 0.0f, 0.0f);
    ShadowMaterial->Set_Emissive(0.0f, 0.0f, 0.0f);
    ShadowMaterial->Set_Opacity(1.0f);
    ShadowMaterial->Set_Shininess(0.0f);
    // Lit, so that the black colours above make the silhouette black: unlit, the device would draw
    // the caster in its vertex colours (white when it has none) and the shadow would not darken.
    ShadowMaterial->Set_Lighting(true);
  }
  ShadowMaterial->Add_Ref();
  return ShadowMaterial;
}

// Returns a borrowed pointer, unlike the two getters above. A failed load is remembered, so later
// calls return null without looking for the picture again.
TextureClass* ProjectorManagerClass::Peek_Shadow_Blob_Texture() {
  if (ShadowBlobTexture == nullptr && !ShadowBlobMissing) {
    QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
    ShadowBlobTexture = assets != nullptr && Picture_Exists(SHADOW_BLOB_TEXTURE)
                            ? assets->Get_Texture(SHADOW_BLOB_TEXTURE)
                            : nullptr;
    G_ASSERT(ShadowBlobTexture != NULL);
    if (ShadowBlobTexture == nullptr) {
      ShadowBlobMissing = true;  // reported once
      return nullptr;
    }
    ShadowBlobTexture->Set_U_Addr_Mode(TextureClass::ADDRESS_CLAMP);
    ShadowBlobTexture->Set_V_Addr_Mode(TextureClass::ADDRESS_CLAMP);
  }
  return ShadowBlobTexture;
}

// Static projectors go first, so their passes come before the dynamic ones in a target's list.
// Either receiver system may be null and is then skipped, but not both.
void ProjectorManagerClass::Apply_Projectors(CameraClass* camera, const MultiLinkListClass& dynamic_targets,
                                             const MultiLinkListClass& static_targets,
                                             BoxTreeCullSystemClass* static_receivers,
                                             GridCullSystemClass* dynamic_receivers) {
  ProfileScopeClass scope("pscene::Apply_Projectors");
  if (camera == nullptr || (static_receivers == nullptr && dynamic_receivers == nullptr)) return;
  camera->Refresh_Transform();
  if (StaticProjectionEnabled)
    Apply_List(camera, StaticProjectorCullingSystem, dynamic_targets, static_targets, static_receivers,
               dynamic_receivers);
  if (DynamicProjectionEnabled)
    Apply_List(camera, DynamicProjectorCullingSystem, dynamic_targets, static_targets, static_receivers,
               dynamic_receivers);
}

void ProjectorManagerClass::Apply_List(CameraClass* camera, CullSystemClass* projectors,
                                       const MultiLinkListClass& dynamic_targets,
                                       const MultiLinkListClass& static_targets,
                                       BoxTreeCullSystemClass* static_receivers,
                                       GridCullSystemClass* dynamic_receivers) {
  // Collected objects are kept inside the culling system itself, so results of an earlier query
  // are cleared before this one and again at the end.
  projectors->Reset_Collection();
  camera->Update_Frustum();
  projectors->Collect_Objects(camera->Get_Frustum());
  for (Cullable* c = projectors->Get_First_Collected(); c != nullptr; c = projectors->Get_Next_Collected(c)) {
    TexProjectClass* projector = As_Projector(c);
    if (projector->Is_Intensity_Zero()) continue;
    ShadowProjectorClass* shadow = dynamic_cast<ShadowProjectorClass*>(projector);
    // A shadow with neither a render target nor a texture has nothing to project.
    if (shadow != nullptr && !shadow->Has_Picture()) continue;
    // Stays null for projectors that are not shadows, which switches off the self-shadow test
    // below.
    const RenderObjClass* caster = shadow != nullptr ? shadow->Peek_Owner_Object() : nullptr;
    bool first = true;
    const AlignedBoxClass& box = projector->Get_Cull_Box();
    // Queues the projector on the accepted receivers of one system. It resets that system's
    // collection, so the receiver systems must not be the projector system being walked by the
    // outer loop.
    auto lay_on = [&](CullSystemClass* receivers, const MultiLinkListClass& visible, bool test_box) {
      receivers->Reset_Collection();
      receivers->Collect_Objects(box);
      for (Cullable* r = receivers->Get_First_Collected(); r != nullptr; r = receivers->Get_Next_Collected(r)) {
        ProjectionTargetClass* target = Peek_Projection_Target_Of(r);
        // Being inside the projector's box is not enough: the target must also be in the list
        // passed in by the caller, or nothing is queued on it.
        if (target == nullptr || !visible.Is_In_List(target)) continue;
        // Static receivers must also overlap the box with their owner's bounding box; dynamic ones
        // are taken as the grid returns them.
        if (test_box && !target->Intersects(box)) continue;
        // Keeps an object from receiving its own shadow.
        if (caster != nullptr && caster == target->Peek_Owner()) continue;
        target->Add_Projector(projector);
        // The projector is prepared once, at its first accepted receiver, even if it reaches both
        // sets. For a shadow this may mean drawing the caster into a texture, so one that falls on
        // nothing skips that work.
        if (first) {
          camera->Refresh_Transform();
          projector->Pre_Render_Update(camera->Get_Transform());
          ++SetupCount;
          first = false;
        }
      }
    };
    if (static_receivers != nullptr && projector->Get_Flag(TexProjectClass::AFFECT_FIRST_SET))
      lay_on(static_receivers, static_targets, true);
    if (dynamic_receivers != nullptr && projector->Get_Flag(TexProjectClass::AFFECT_SECOND_SET))
      lay_on(dynamic_receivers, dynamic_targets, false);
  }
  projectors->Reset_Collection();
}

// ---- ShadowProjectorClass ----

bool ShadowProjectorClass::Has_Picture() const {
  return Peek_Render_Target() != nullptr ||
         (Peek_Material_Pass() != nullptr && Peek_Material_Pass()->Peek_Texture(0) != nullptr);
}

// Returns the track, not the object it wraps, because Apply_List compares it with a target's
// owner, which is a track as well.
RenderStateTrackClass* ShadowProjectorClass::Peek_Owner_Object() const {
  return Owner != nullptr ? Owner->Peek_Owner() : nullptr;
}

// Brings the shadow's picture up to date before the base class prepares the projection. Simple
// shadows and those without a render target take the shared blob, and if that is missing they keep
// their present texture. The others redraw the caster's silhouette from the shadow camera.
void ShadowProjectorClass::Pre_Render_Update(const Matrix3x4& camera) {
  ProjectorManagerClass* manager = Owner != nullptr ? Owner->Peek_Manager() : nullptr;
  if (Owner != nullptr && manager != nullptr) {
    if (Owner->Is_Simple_Shadow() || Peek_Render_Target() == nullptr) {
      if (TextureClass* blob = manager->Peek_Shadow_Blob_Texture()) Set_Texture(blob);
    } else if (RenderObjClass* caster = Owner->Peek_Render_Object()) {
      CameraClass* shadow_cam = manager->Get_Shadow_Camera();
      G_ASSERT(shadow_cam != NULL);
      if (shadow_cam != nullptr) {
        VertexMaterialClass* material = manager->Get_Shadow_Material();
        {
          // The inner scope ends the context's life before the camera it was built on is released.
          RenderContextClass context(*shadow_cam);
          // Only the black pass is drawn: the caster's silhouette.
          MaterialPassClass* pass = new MaterialPassClass;
          pass->Set_Shader(ProjectorManagerClass::SHADOW_SHADER);
          pass->Set_Material(material);
          // Translucent meshes of the caster are thus drawn into the silhouette too.
          pass->Enable_On_Translucent_Meshes(true);
          DX8Wrapper::Set_Shader(ProjectorManagerClass::SHADOW_SHADER);
          DX8Wrapper::Set_Material(material);
          context.Push_Override_Flags(RenderContextClass::OVERRIDE_MATERIAL_PASSES_ONLY);
          context.Push_Material_Pass(pass);
          Compute_Texture(caster, &context);
          // Undone in reverse order of the pushes. The pass is released only after it has left the
          // context.
          context.Pop_Material_Pass();
          context.Pop_Override_Flags();
          pass->Release_Ref();
        }
        // Gives back the references that Get_Shadow_Material and Get_Shadow_Camera added for this
        // call.
        material->Release_Ref();
        shadow_cam->Release_Ref();
      }
    }
  }
  TexProjectClass::Pre_Render_Update(camera);
}

// ---- ShadowSourceClass ----

ShadowSourceClass::ShadowSourceClass(RenderStateTrackClass* track, ProjectionDefClass* definition,
                                     ProjectorManagerClass* manager)
    : Manager(manager), Owner(track) {
  // Must be settled before Build_Projector runs, which reads it to choose between a render target
  // and the blob.
  SimpleShadow = track != nullptr && (track->Get_Track_Flags() & RST_SIMPLE_SHADOW) != 0;
  if (definition != nullptr) definition->Add_Ref();
  ProjectionDef = definition;
  Build_Projector();
}

ShadowSourceClass::~ShadowSourceClass() {
  if (Projection != nullptr) {
    // Targets or the manager's lists may hold the projector longer than this source lives, so its
    // pointer back to the source is cut before the release.
    Projection->Clear_Owner();
    Projection->Release_Ref();
  }
  if (ProjectionDef != nullptr) ProjectionDef->Release_Ref();
}

// Builds a complete new projector and only then replaces the old one. A null definition stands for
// a default one. Simple shadows, and those for which no render target could be made, fall back to
// the manager's blob.
void ShadowSourceClass::Build_Projector() {
  ShadowProjectorClass* projector = new ShadowProjectorClass(this);
  const ProjectionDefClass defaults;
  const ProjectionDefClass& def = ProjectionDef != nullptr ? *ProjectionDef : defaults;
  projector->Set_Intensity(def.Intensity, true);
  projector->Set_Flag(ProjectorManagerClass::FLAG_SHADOW, true);
  projector->Enable_Depth_Gradient(false);
  projector->Set_Texture_Size(unsigned(def.TextureSize > 0 ? def.TextureSize : 64));
  if (def.Additive)
    projector->Init_Additive();
  else
    projector->Init_Multiplicative();
  // Uses the same size rule as Set_Texture_Size above, 64 for zero or negative values; the two
  // must agree.
  TextureClass* target = SimpleShadow ? nullptr : Create_Shadow_Target(def.TextureSize > 0 ? def.TextureSize : 64);
  if (target != nullptr) {
    target->Set_Mag_Filter(TextureClass::FILTER_BEST);
    projector->Set_Render_Target(target);
    // Drops the creating reference once the projector has the target.
    target->Release_Ref();
  } else if (Manager != nullptr) {
    if (TextureClass* blob = Manager->Peek_Shadow_Blob_Texture()) projector->Set_Texture(blob);
  }
  projector->Enable_Depth_Gradient(true);
  if (Projection != nullptr) {
    Projection->Clear_Owner();
    Projection->Release_Ref();
  }
  Projection = projector;
}

RenderObjClass* ShadowSourceClass::Peek_Render_Object() const {
  return Owner != nullptr ? Owner->Peek_Wrapped_Object() : nullptr;
}

// Refreshes the track before answering, so the call has a side effect. The returned reference is
// the track's own matrix, or a shared identity when there is no track.
const Matrix3x4& ShadowSourceClass::Get_Transform() const {
  static const Matrix3x4 identity;
  if (Owner == nullptr) return identity;
  Owner->Refresh_Transform();
  return Owner->Get_Transform();
}

void ShadowSourceClass::Update() {
  // Called for its side effect: the track's transform must be current before the projection is
  // fitted to the caster.
  Get_Transform();
  G_ASSERT(ProjectionDef);
  G_ASSERT(Projection);
  if (Projection == nullptr || Manager == nullptr) return;
  RenderObjClass* caster = Peek_Render_Object();
  if (caster == nullptr) return;  // nothing drawn, nothing to fit
  Projection->Compute_Ortho_Projection(caster, Manager->Get_Shadow_Direction(), -1.0f, -1.0f);
  // The new fit can move the projector's box. Without this step Apply_List would go on looking for
  // the projector at its former place.
  if (CullSystemClass* system = Projection->Get_Culling_System()) system->Update_Culling(Projection);
}

// ---- ProjectionTargetClass ----

ProjectionTargetClass::ProjectionTargetClass(RenderStateTrackClass* owner, TrackCullObjectClass* cull_object,
                                             ProjectorManagerClass* manager)
    : CullObject(cull_object), Manager(manager), Owner(owner) {
  G_ASSERT(CullObject != 0);
  if (CullObject != nullptr) {
    // This pointer back is what Peek_Projection_Target_Of follows from a collected object to its
    // target.
    CullObject->Set_Target(this);
    CullObject->Add_Ref();
  }
}

ProjectionTargetClass::~ProjectionTargetClass() {
  while (MultiLinkObjectClass* head = Projectors.Remove_Head()) As_Projector(head)->Release_Ref();
  if (CullObject != nullptr) {
    // Cleared only while it still names this target, so a target that has since taken over the
    // cull object stays attached.
    if (CullObject->Peek_Target() == this) CullObject->Set_Target(nullptr);
    CullObject->Release_Ref();
  }
}

// Each list entry carries one reference, released by Post_Render or the destructor. Returns false,
// with no reference taken, for null or when the list does not accept the projector.
bool ProjectionTargetClass::Add_Projector(TexProjectClass* texProject) {
  G_ASSERT(texProject != NULL);
  if (texProject == nullptr) return false;
  if (!Projectors.Add_Tail(texProject)) return false;
  texProject->Add_Ref();
  return true;
}

bool ProjectionTargetClass::Intersects(const AlignedBoxClass& box) const {
  return Owner != nullptr && Boxes_Overlap(Owner->Get_Bounding_Box(), box);
}

// Pushes one pass per queued projector and leaves the list intact, since Post_Render counts its
// pops by it.
void ProjectionTargetClass::Pre_Render(RenderContextClass& context) {
  for (MultiListIteratorClass it(Projectors); !it.Is_Done(); it.Next())
    context.Push_Material_Pass(As_Projector(it.Get_Obj())->Peek_Material_Pass());
}

// Pops one pass per list entry, so three queued projectors mean three pushes and three pops. The
// list must therefore not change between the two calls. It ends empty, ready for the next
// Apply_Projectors.
void ProjectionTargetClass::Post_Render(RenderContextClass& context) {
  while (MultiLinkObjectClass* head = Projectors.Remove_Head()) {
    As_Projector(head)->Release_Ref();
    context.Pop_Material_Pass();
  }
}

// Gives null for cullables that are not track cull objects. The static_cast relies on targets
// being set only by ProjectionTargetClass.
ProjectionTargetClass* Peek_Projection_Target_Of(const Cullable* cull_object) {
  const TrackCullObjectClass* track_cull = dynamic_cast<const TrackCullObjectClass*>(cull_object);
  return track_cull != nullptr ? static_cast<ProjectionTargetClass*>(track_cull->Peek_Target()) : nullptr;
}

// ---- the track makers ----

namespace {

TrackCullObjectClass* Make_Cull_Object(RenderStateTrackClass* track) { return new TrackCullObjectClass(track); }

TrackShadowSourceClass* Make_Shadow_Source(RenderStateTrackClass* track, ProjectionDefClass* definition,
                                           ProjectorManagerClass* manager) {
  // A null definition is let through, because Build_Projector then uses the defaults.
  if (track == nullptr || manager == nullptr) return nullptr;
  return new ShadowSourceClass(track, definition, manager);
}

TrackProjectionTargetClass* Make_Projection_Target(RenderStateTrackClass* track, TrackCullObjectClass* cull_object,
                                                   ProjectorManagerClass* manager) {
  if (track == nullptr || cull_object == nullptr) return nullptr;
  return new ProjectionTargetClass(track, cull_object, manager);
}

}  // namespace

void Install_Projector_Track_Hooks() {
  // Starts from the present hooks, so entries other than the three set here survive.
  RenderStateTrackHooks hooks = Get_Render_State_Track_Hooks();
  hooks.Create_Culling_Object = &Make_Cull_Object;
  hooks.Create_Shadow_Source = &Make_Shadow_Source;
  hooks.Create_Projection_Target = &Make_Projection_Target;
  Set_Render_State_Track_Hooks(hooks);
}

// Resets the entire hook set to its default, not only the three entries installed above.
void Remove_Projector_Track_Hooks() { Set_Render_State_Track_Hooks(RenderStateTrackHooks{}); }
