/*
 * Registers render objects by name and class as they enter the scene, then runs the per-frame and
 * camera work from those registers. Adding and removing go through the projector scene first, and
 * the side lists and the land pointer follow with references of their own. Projector updates
 * refill the land's list through the installed hooks, and camera sweeps walk the colliders. The
 * free functions at the end change planet and cloud models by descending through sub-objects until
 * they reach meshes or particle emitters.
 */
#include "app/Client/world/zltscene.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "app/Client/world/proj_man.h"
#include "app/Client/world/rs_track.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/device/mapper.h"
#include "engine/device/texture.h"
#include "engine/math/coltest.h"
#include "engine/math/qfmath.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/meshdata.h"
#include "engine/mesh/meshmatdesc.h"
#include "engine/mesh/vertmat.h"
#include "engine/models/particles/emitter_def.h"
#include "engine/models/particles/particle_buffer.h"
#include "engine/models/particles/particle_emitter.h"

namespace {

SpaceSceneLandHooks LandHooks;

// The downcast holds because Add_Once is the one way into the side lists and takes only render
// objects.
RenderObjClass* As_Render_Obj(MultiLinkObjectClass* obj) { return static_cast<RenderObjClass*>(obj); }

// The lower-cased name begins with the prefix (a null name matches nothing).
bool Name_Begins(const char* name, const char* prefix) {
  // Only the name is lowered, so the prefix must be given in lower case: "PLT_Sun" matches "plt",
  // but a prefix "PLT" would match nothing.
  if (name == nullptr) return false;
  for (; *prefix != '\0'; ++prefix, ++name) {
    if (*name == '\0' || std::tolower(static_cast<unsigned char>(*name)) != *prefix) return false;
  }
  return true;
}

// The reference is taken only when the list accepts the object, so adding one twice leaves a
// single reference for Remove_From or Empty to give back.
void Add_Once(MultiLinkListClass& list, RenderObjClass* obj) {
  if (list.Add(obj)) obj->Add_Ref();
}

void Remove_From(MultiLinkListClass& list, RenderObjClass* obj) {
  if (list.Remove(obj)) obj->Release_Ref();
}

// Each object is unlinked before its reference is released, since that release may delete it.
void Empty(MultiLinkListClass& list) {
  while (MultiLinkObjectClass* head = list.Remove_Head()) As_Render_Obj(head)->Release_Ref();
}

bool Is_Solid_Model(const RenderObjClass* obj) {
  return obj != nullptr && (obj->Class_ID() == RenderObjClass::CLASSID_MESH || obj->Class_ID() == RenderObjClass::CLASSID_HLOD);
}

// Get_Sub_Object hands over a reference, which is released after the visit; a visitor that wants
// to keep the pointer must add its own.
template <class Visit>
void For_Each_Sub_Object(RenderObjClass* object, Visit visit) {
  for (int i = 0; i < object->Get_Num_Sub_Objects(); ++i) {
    RenderObjClass* sub = object->Get_Sub_Object(i);
    if (sub == nullptr) continue;
    visit(sub);
    sub->Release_Ref();
  }
}

}  // namespace

// The hooks are copied and either may stay null; Update_Projectors tests each one before calling
// it.
void Set_Space_Scene_Land_Hooks(const SpaceSceneLandHooks& hooks) { LandHooks = hooks; }
const SpaceSceneLandHooks& Get_Space_Scene_Land_Hooks() { return LandHooks; }

namespace {
// The land object's projector list (app/Client/world/land), filled by the client's install.
constexpr std::array LAND_SLOTS = {
    TESS_HOOK_MEMBER(SpaceSceneLandHooks, Get_Space_Scene_Land_Hooks(), Clear_Projectors, Client),
    TESS_HOOK_MEMBER(SpaceSceneLandHooks, Get_Space_Scene_Land_Hooks(), Add_Projector, Client),
};
static_assert(Every_Member_Listed<SpaceSceneLandHooks>(LAND_SLOTS));
}  // namespace

HookSlotTable Space_Scene_Hook_Slots() { return LAND_SLOTS; }

// ---- ZLTSceneClass ----

ZLTSceneClass::ZLTSceneClass() {
  Enable_Projectors();
  Enable_Static_Culling();
  Enable_Dynamic_Culling(Vector3(-200000.0f, -200000.0f, -5000.0f), Vector3(200000.0f, 200000.0f, 5000.0f), 10000.0f);
}

ZLTSceneClass::~ZLTSceneClass() {
  Empty_Side_Lists();
  if (Land != nullptr) Land->Release_Ref();
  Land = nullptr;
}

void ZLTSceneClass::Empty_Side_Lists() {
  Empty(Planets);
  Empty(Clouds);
  Empty(Colliders);
}

void ZLTSceneClass::Add_Render_Object(RenderObjClass* obj) {
  if (REPORT_IF(obj == nullptr)) return;
  ProjectorSceneClass::Add_Render_Object(obj);
  const char* name = obj->Get_Name();
  // The name is tested before the class, and only one branch is taken. A mesh named "PLT01"
  // therefore lands in Planets and not in Colliders, so the camera sweep never meets it.
  if (Name_Begins(name, "plt")) {
    Add_Once(Planets, obj);
  } else if (Name_Begins(name, "clouds")) {
    Add_Once(Clouds, obj);
  } else if (obj->Class_ID() == LAND_CLASS_ID) {
    // Adding the current land again takes no second land reference. For a different land, the new
    // one is referenced before the old one is released.
    if (Land != obj) {
      obj->Add_Ref();
      if (Land != nullptr) Land->Release_Ref();
      Land = obj;
    }
    Add_Once(Colliders, obj);
  } else if (Is_Solid_Model(obj)) {
    Add_Once(Colliders, obj);
  } else if (obj->Class_ID() == TRACK_CLASS_ID) {
    // The track itself is registered, not the object it wraps, so the sweep casts against the
    // track.
    if (Is_Solid_Model(static_cast<RenderStateTrackClass*>(obj)->Peek_Wrapped_Object())) Add_Once(Colliders, obj);
  }
}

void ZLTSceneClass::Remove_Render_Object(RenderObjClass* obj) {
  if (REPORT_IF(obj == nullptr)) return;
  obj->Add_Ref();  // the side lists may hold the last references
  ProjectorSceneClass::Remove_Render_Object(obj);
  Remove_From(Planets, obj);
  Remove_From(Clouds, obj);
  Remove_From(Colliders, obj);
  if (obj->Class_ID() == LAND_CLASS_ID) {
    G_ASSERT(Land == obj);
    // The scene's land reference goes all the same.
    if (Land != nullptr) Land->Release_Ref();
    Land = nullptr;
  }
  obj->Release_Ref();
}

void ZLTSceneClass::Remove_All_Render_Objects() {
  Empty_Side_Lists();
  ProjectorSceneClass::Remove_All_Render_Objects();
  if (Land != nullptr) Land->Release_Ref();
  Land = nullptr;
}

void ZLTSceneClass::Update_Projectors(CameraClass* camera) {
  if (ProjectorManager == nullptr || camera == nullptr) return;
  ProjectorSceneClass::Update_Projectors(camera);
  if (Land == nullptr) return;
  // The land's list is rebuilt from nothing on each call; without the clearing, the projectors of
  // earlier calls would pile up in it.
  if (LandHooks.Clear_Projectors != nullptr) LandHooks.Clear_Projectors(Land);
  camera->Refresh_Transform();
  const Matrix3x4 transform = camera->Get_Transform();
  for (const MultiLinkListClass* list :
       {&ProjectorManager->Peek_Dynamic_Projector_List(), &ProjectorManager->Peek_Static_Projector_List()}) {
    for (MultiListIteratorClass it(*list); !it.Is_Done(); it.Next()) {
      TexProjectClass* projector = static_cast<TexProjectClass*>(it.Get_Obj());
      const auto* shadow = dynamic_cast<const ShadowProjectorClass*>(projector);
      if (shadow != nullptr && !shadow->Has_Picture()) continue;  // nothing to show
      // The projector is brought up to date for this camera before the land receives it.
      projector->Pre_Render_Update(transform);
      if (LandHooks.Add_Projector != nullptr) LandHooks.Add_Projector(Land, projector);
    }
  }
}

void ZLTSceneClass::Set_Planet_Phases(const Vector3& light_direction, const Vector3& camera_position) {
  for (MultiListIteratorClass it(Planets); !it.Is_Done(); it.Next())
    Set_Planet_Phase_From_Light(As_Render_Obj(it.Get_Obj()), light_direction, camera_position);
}

void ZLTSceneClass::Set_Cloud_Color(const Vector3& color) {
  for (MultiListIteratorClass it(Clouds); !it.Is_Done(); it.Next()) Tint_Cloud_Emitters(As_Render_Obj(it.Get_Obj()), color);
}

void ZLTSceneClass::Sweep_Camera_Box(const OrientedBoxClass& start_box, const OrientedBoxClass& end_box,
                                     const Vector3& move, CastResult& result, RenderObjClass* ignore,
                                     bool test_all) {
  // The limits start inverted so that the first corner replaces both. The bits of the corner index
  // pick the signs: corner 5 (binary 101) is +x, -y, +z.
  Vector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
  for (const OrientedBoxClass* box : {&start_box, &end_box}) {
    for (int corner = 0; corner < 8; ++corner) {
      const Vector3 local((corner & 1) ? box->Extent.x : -box->Extent.x, (corner & 2) ? box->Extent.y : -box->Extent.y,
                          (corner & 4) ? box->Extent.z : -box->Extent.z);
      const Vector3 p = box->Basis * local + box->Center;
      lo = Vector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
      hi = Vector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
  }
  // This box encloses both end positions. With half-width 1 and centres at x = 0 and x = 10, lo is
  // -1 and hi is 11, giving centre 5 and half-width 6.
  AlignedBoxIntersectionTestClass bounds(AlignedBoxClass((lo + hi) * 0.5f, (hi - lo) * 0.5f), CAMERA_COLLISION_TYPE);
  // The sweep uses only the start box and move, while end_box serves just the rejection tests, so
  // callers must pass an end box that agrees with move.
  OrientedBoxSweepTestClass sweep(start_box, move, &result, CAMERA_COLLISION_TYPE);
  // Half the diagonal of the end box, the farthest it reaches from its centre however it is
  // turned: extents 1, 2, 2 give 3.
  const float reach = end_box.Extent.Length();
  for (MultiListIteratorClass it(Colliders); !it.Is_Done(); it.Next()) {
    RenderObjClass* obj = As_Render_Obj(it.Get_Obj());
    const bool is_land = obj->Class_ID() == LAND_CLASS_ID;
    const bool near = obj != ignore && obj->Intersect_AABox(bounds);
    if (!near) {
      // The land is swept even when the enclosing box misses it or it is the ignored object; other
      // objects are skipped here.
      if (is_land) obj->Cast_OBBox(sweep);
      continue;
    }
    if (test_all) {
      obj->Cast_OBBox(sweep);
      continue;
    }
    // The end box's centre is taken into the object's own space and compared with its local box
    // widened by reach. Only the end position counts: with test_all off, an object crossed midway
    // but far from the end is not swept.
    obj->Refresh_Transform();
    const Matrix3x4& m = obj->Get_Transform();
    const Vector3 local_centre = m.Inverse_Rotate_Vector(end_box.Center - m.Get_Translation());
    AlignedBoxClass local;
    obj->Get_Local_Bounding_Box(local);
    const Vector3 d = local_centre - local.Center;
    if (std::fabs(d.x) <= local.Extent.x + reach && std::fabs(d.y) <= local.Extent.y + reach &&
        std::fabs(d.z) <= local.Extent.z + reach)
      obj->Cast_OBBox(sweep);
  }
}

// ---- planets and clouds ----

void Set_Planet_Phase(RenderObjClass* object, float phase) {
  // Only the top object's name is checked; Apply_Planet_Phase then reaches sub-objects of any
  // name.
  if (object != nullptr && Name_Begins(object->Get_Name(), "plt")) Apply_Planet_Phase(object, phase);
}

void Set_Planet_Phase_From_Light(RenderObjClass* object, const Vector3& light_direction,
                                 const Vector3& camera_position) {
  if (object == nullptr || !Name_Begins(object->Get_Name(), "plt")) return;
  Vector3 d = camera_position - object->Get_Position();
  const float len2 = d.Length2();
  // A camera exactly at the planet's centre leaves d zero, which makes the angle 0 and the phase
  // 1.
  if (len2 > 0.0f) d = d * Fast_Inv_Sqrt(len2);
  const Vector3 w = Vector3::Cross_Product(d, light_direction);
  float m = w.Length();
  // The length of the cross product has no sign, so its z component tells the two sides apart and
  // the angle covers a full turn. With d = (1,0,0), light (0,1,0) gives a quarter turn and phase
  // 0.75, while light (0,-1,0) gives three quarters and phase 0.25. The light's length does not
  // matter, as it scales both atan2 arguments alike.
  if (w.z < 0.0f) m = -m;
  float a = std::atan2(m, Vector3::Dot_Product(d, light_direction));
  if (a < 0.0f) a += 6.2831855f;
  Apply_Planet_Phase(object, 1.0f - a * 0.15915494f);
}

void Apply_Planet_Phase(RenderObjClass* object, float phase) {
  if (object == nullptr) return;
  if (object->Class_ID() != RenderObjClass::CLASSID_MESH) {
    For_Each_Sub_Object(object, [phase](RenderObjClass* sub) { Apply_Planet_Phase(sub, phase); });
    return;
  }
  MeshDataClass* model = static_cast<MeshClass*>(object)->Get_Model();
  if (model == nullptr) return;
  if (MeshMaterialDescClass* desc = model->Peek_Current_Material_Desc()) {
    for (int pass = 0; pass < desc->Get_Pass_Count(); ++pass) {
      VertexMaterialClass* material = desc->Peek_Material(0, pass);
      for (int stage = 0; stage < 2; ++stage) {
        TextureClass* texture = desc->Get_Single_Texture(pass, stage);
        if (texture == nullptr) continue;
        // The name is read before the texture's reference is released, because the buffer belongs
        // to the texture.
        const bool day_night = Name_Begins(texture->Get_Texture_Name().Peek_Buffer(), "plt_dn");
        texture->Release_Ref();
        TextureMapperClass* mapper = material != nullptr ? material->Peek_Mapper(stage) : nullptr;
        // The mapper's id must be checked before the cast below; stages with another kind of
        // mapper or texture keep their mapping.
        if (!day_night || mapper == nullptr || mapper->Mapper_ID() != TextureMapperClass::MAPPER_ID_LINEAR_OFFSET)
          continue;
        auto* offset = static_cast<LinearOffsetTextureMapperClass*>(mapper);
        // The rate is zeroed so that the mapper does not scroll away from the phase set next.
        offset->Set_UV_Offset_Rate(Vector2(0.0f, 0.0f));
        offset->Set_Current_UV_Offset(Vector2(phase, 0.0f));
      }
    }
  }
  model->Release_Ref();
}

void Tint_Cloud_Emitters(RenderObjClass* object, const Vector3& color) {
  if (object == nullptr) return;
  if (object->Class_ID() != RenderObjClass::CLASSID_PARTICLEEMITTER) {
    For_Each_Sub_Object(object, [&color](RenderObjClass* sub) { Tint_Cloud_Emitters(sub, color); });
    return;
  }
  ParticleBufferClass* buffer = static_cast<ParticleEmitterClass*>(object)->Peek_Particle_Buffer();
  if (buffer == nullptr) return;
  ParticleVectorTrack keys;
  buffer->Get_Color_Keys(keys);
  const unsigned n = keys.Key_Count();
  if (n == 0) return;  // an emitter without keys keeps its colours as they are
  // Three keys become colour, colour, black; a single key becomes black alone, since the loop then
  // does not run.
  for (unsigned i = 0; i + 1 < n; ++i) keys.Values[i] = color;
  keys.Values[n - 1] = Vector3(0.0f, 0.0f, 0.0f);
  buffer->Set_Color_Keys(keys);
}
