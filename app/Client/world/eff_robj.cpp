/*
 * Puts a render object into the effect's scene when the effect starts, moves it on update and
 * takes it out again on stop or destruction. The one-object kinds work on the inherited Transform:
 * the base update runs first, a kind then adjusts Transform, and the result is written to the
 * render object. The two-point kinds work from SourcePoint and TargetPoint instead, and leave the
 * placing to the derived class. Size is handled apart from placement, as a factor applied when a
 * source or target id changes, so the scale flag has to be set before the ids are. The builders at
 * the end do that by reading the flags from the effect's ini section right after construction.
 */
#include "app/Client/world/eff_robj.h"

#include <algorithm>

#include "Qflib/ini.h"
#include "app/shared/ro_funcs.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/eff_kinds.h"
#include "app/Client/world/world_client.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/mesh/mesh.h"

namespace {

void Add_To_Scene(RenderObjClass* robj, SceneClass* scene) {
  // An object that already sits in a scene is left there, so starting again does not add it twice.
  if (robj != nullptr && scene != nullptr && robj->Peek_Scene() == nullptr) scene->Add_Render_Object(robj);
}

void Remove_From_Scene(RenderObjClass* robj) {
  // The scene test lets both the stop and the destructor call this; an object that is in no scene
  // is left alone.
  if (robj != nullptr && robj->Peek_Scene() != nullptr) robj->Remove();
}

// The size of the render object follows the scale value of the object it sits on: undone for the old
// one, applied for the new one.
void Rescale(RenderObjClass* robj, ClientObjectInterface* old_object, ClientObjectInterface* new_object) {
  if (robj == nullptr) return;
  // Scaling multiplies what is there, so the old factor has to be divided out first: going from an
  // object of scale 2 to one of scale 5 applies 0.5 and then 5. An old scale of zero is skipped
  // because it has no reciprocal.
  if (old_object != nullptr && old_object->Get_Scale() != 0.0f) robj->Scale(1.0f / old_object->Get_Scale());
  if (new_object != nullptr) robj->Scale(new_object->Get_Scale());
}

}  // namespace

// ---------------------------------------------------------------- RObjEffectClass

RObjEffectClass::RObjEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time,
                                 uint32_t duration, uint32_t cycle_time, RenderObjClass* render_object)
    : UnaryEffectClass(client, instance_id, start_time, duration, cycle_time), RenderObject(render_object) {
  // A null render object is reported, but the effect still exists afterwards, so the methods below
  // test the pointer again before using it. Such an effect is also not set to track its source
  // here.
  if (render_object == nullptr) {
    FAIL_IF(!render_object);
    return;
  }
  render_object->Set_Transform(Matrix3x4());
  Flags |= FLAG_TRACK_SOURCE;
}

// Covers an effect destroyed while its object is still in the scene; dropping the reference alone
// would not take it out.
RObjEffectClass::~RObjEffectClass() { Remove_From_Scene(RenderObject.Peek()); }

void RObjEffectClass::Get_Position(Vector3& out, const Vector3& /*camera_position*/) { out = Transform.Get_Translation(); }

void RObjEffectClass::Set_Source_Object_ID(int32_t id) {
  // The old source must be read before the base call replaces SourceObject, or its factor could
  // not be undone. Turning the flag on after a source was set would make the next change undo a
  // factor that was not applied.
  ClientObjectInterface* old_source = SourceObject;
  UnaryEffectClass::Set_Source_Object_ID(id);
  if (Get_Flag(FLAG_SCALE_TO_RADIUS)) Rescale(RenderObject.Peek(), old_source, SourceObject);
}

void RObjEffectClass::On_Start() {
  UnaryEffectClass::On_Start();
  if (Get_Flag(FLAG_RESET_MAPPERS) && RenderObject.Peek() != nullptr) Reset_Texture_Mappers(RenderObject.Peek(), false);
  // Placed before it is added, so that it does not enter the scene at the identity transform given
  // by the constructor.
  if (RenderObject.Peek() != nullptr) RenderObject.Peek()->Set_Transform(Transform);
  Add_To_Scene(RenderObject.Peek(), Scene.Peek());
}

void RObjEffectClass::On_Update() {
  UnaryEffectClass::On_Update();
  CameraClass* camera = Camera.Peek();
  // Without a camera the render object keeps the transform it had, even for effects that use
  // neither camera flag.
  if (camera == nullptr) {
    FAIL_IF(!camera);
    return;
  }
  if (Get_Flag(FLAG_IN_FRONT_OF_OBJECT) && SourceObject != nullptr) {
    // Moves the effect towards the camera by the source's scale value: with the camera at
    // (10,0,0), the effect at the origin and a scale of 3, it lands at (3,0,0). A camera exactly
    // at the effect gives a zero vector, which is not normalised and moves nothing. The shift goes
    // into Transform, so Get_Position reports the shifted point.
    Vector3 d = camera->Get_Position() - Transform.Get_Translation();
    if (d.Length2() > 0.0f) d.Normalize();
    Transform.Set_Translation(Transform.Get_Translation() + d * SourceObject->Get_Scale());
  }
  if (Get_Flag(FLAG_FACE_CAMERA)) {
    // The effect's x axis is the camera's z axis, its y the camera's x, its z the camera's y.
    const Matrix3x4& c = camera->Get_Transform();
    // The camera's axes are only cycled, not mirrored, so the result stays a proper rotation. The
    // translation is not written, which keeps the shift made above.
    for (int row = 0; row < 3; ++row) {
      Transform.Row[row].x = c.Row[row].z;
      Transform.Row[row].y = c.Row[row].x;
      Transform.Row[row].z = c.Row[row].y;
    }
  }
  if (RenderObject.Peek() != nullptr) RenderObject.Peek()->Set_Transform(Transform);
}

// The reference is kept, so a later start can add the same object again.
void RObjEffectClass::On_Stop() { Remove_From_Scene(RenderObject.Peek()); }

// ---------------------------------------------------------------- WarpEffectClass

WarpEffectClass::WarpEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time,
                                 uint32_t duration, uint32_t cycle_time, RenderObjClass* render_object)
    : RObjEffectClass(client, instance_id, start_time, duration, cycle_time, render_object) {
  if (render_object != nullptr) Make_Render_Obj_Unique(render_object, false);
}

// Decides whether the glow rises or falls. A missing source counts as not warping, so the glow of
// a lost source fades out, while a source with a negative game id counts as warping for as long as
// it is the source.
bool WarpEffectClass::Source_Is_Warping() const {
  if (SourceObject == nullptr) return false;
  if (SourceObject->Get_Game_ID() < 0) return true;
  const auto* object = dynamic_cast<const ClientObjectClass*>(SourceObject);
  return object != nullptr && object->Get_Warp_State() == 2;
}

void WarpEffectClass::On_Update() {
  RObjEffectClass::On_Update();
  if (!Source_Is_Warping()) {
    // The step is taken per update and not per millisecond, so the length of the fade depends on
    // the frame rate; from full glow it takes about 19 updates to fall below FADE_STOP. Fade
    // starts at 0, so an effect whose source is not warping on the first update asks to stop at
    // once.
    Fade = std::max(Fade - FADE_STEP, 0.0f);
    if (Fade < FADE_STOP) {
      Stop();
      return;
    }
  } else {
    // The exact comparison works because std::min yields exactly 1.0f at the top. The full colour
    // was written on the update that reached it, so there is nothing left to change.
    if (Fade == 1.0f) return;
    Fade = std::min(Fade + FADE_STEP, 1.0f);
  }
  if (RenderObject.Peek() != nullptr) Set_Render_Obj_Emissive(RenderObject.Peek(), Fade, Fade, Fade);
}

// ---------------------------------------------------------------- ScreenRObjEffectClass

ScreenRObjEffectClass::ScreenRObjEffectClass(ClientObjectSessionInterface* client, int32_t instance_id,
                                             uint32_t start_time, uint32_t duration, uint32_t cycle_time,
                                             RenderObjClass* render_object, float screen_x, float screen_y,
                                             const Vector3& drift)
    : RObjEffectClass(client, instance_id, start_time, duration, cycle_time, render_object),
      ScreenOffset{screen_x, screen_y},
      Drift(drift) {
  // The screen position is projected from Transform, which the in-front and facing flags would
  // alter, and the object's size is not to follow the source. Setting these flags after
  // construction would bring those effects back.
  Flags &= ~(FLAG_SCALE_TO_RADIUS | FLAG_IN_FRONT_OF_OBJECT | FLAG_FACE_CAMERA);
}

void ScreenRObjEffectClass::On_Start() {
  // Goes past RObjEffectClass::On_Start, which would give the render object a world transform; its
  // screen placement comes with the update.
  UnaryEffectClass::On_Start();
  if (Get_Flag(FLAG_RESET_MAPPERS) && RenderObject.Peek() != nullptr) Reset_Texture_Mappers(RenderObject.Peek(), false);
  Add_To_Scene(RenderObject.Peek(), Scene.Peek());
  // Drift is in units of the source's scale: a drift of (0,0,2) on a source of scale 1.5 moves the
  // point 3 units along z.
  if (SourceObject != nullptr) Transform.Set_Translation(Transform.Get_Translation() + Drift * SourceObject->Get_Scale());
}

void ScreenRObjEffectClass::On_Update() {
  // This writes the world transform to the render object as well; the identity and screen position
  // set further down replace it.
  RObjEffectClass::On_Update();
  CameraClass* camera = Camera.Peek();
  if (camera == nullptr) return;  // reported by the update above
  if (Get_Flag(FLAG_TRACK_SOURCE) && SourceObject != nullptr)
    Transform.Set_Translation(Transform.Get_Translation() + Drift * SourceObject->Get_Scale());
  RenderObjClass* robj = RenderObject.Peek();
  if (robj == nullptr) return;
  Vector3 projected(0, 0, 0);
  // Hidden and not removed from the scene, so that the last line of this method can show it again
  // once the point is back in view.
  if (camera->Project(projected, Transform.Get_Translation()) != CameraClass::INSIDE_FRUSTUM) {
    robj->Set_Hidden(true);
    return;
  }
  // The rotation is cleared because the object is laid out in screen units. A point projected to
  // (0.25, -0.5) with an offset of (0, 0.1) puts it at (0.25, -0.4, 0).
  robj->Set_Transform(Matrix3x4());
  robj->Set_Position(Vector3(projected.x + ScreenOffset[0], projected.y + ScreenOffset[1], 0.0f));
  robj->Set_Hidden(false);
}

// ---------------------------------------------------------------- BinaryRObjEffectClass

BinaryRObjEffectClass::BinaryRObjEffectClass(ClientObjectSessionInterface* client, int32_t instance_id,
                                             uint32_t start_time, uint32_t duration, uint32_t cycle_time,
                                             RenderObjClass* render_object)
    : BinaryEffectClass(client, instance_id, start_time, duration, cycle_time), RenderObject(render_object) {
  if (render_object != nullptr) render_object->Set_Transform(Matrix3x4());
}

BinaryRObjEffectClass::~BinaryRObjEffectClass() {
  RenderObjClass* robj = RenderObject.Peek();
  if (robj != nullptr && robj->Peek_Scene() != nullptr) {
    // Inside this branch the condition is false, so the assertion fires whenever it is reached:
    // the effect is expected to have been stopped before it is destroyed. The removal below still
    // detaches the object where execution goes on.
    G_ASSERT(robj->Peek_Scene() == nullptr);
    robj->Remove();
  }
}

// Does not place the object; a derived class does that in its own start or update, and until then
// the object keeps the transform it had.
void BinaryRObjEffectClass::On_Start() {
  BinaryEffectClass::On_Start();
  if (Get_Flag(FLAG_RESET_MAPPERS) && RenderObject.Peek() != nullptr) Reset_Texture_Mappers(RenderObject.Peek(), false);
  Add_To_Scene(RenderObject.Peek(), Scene.Peek());
}

void BinaryRObjEffectClass::On_Stop() { Remove_From_Scene(RenderObject.Peek()); }

void BinaryRObjEffectClass::Link_Unary(UnaryEffectClass* unary, int which) {
  // With the flag set, the linked effect takes over the render object's present transform, so
  // after a seek effect it begins where the moving object is. The other cases go to the base.
  if (which == 1 && Get_Flag(FLAG_UNARY_NEXT_LINK_TO_ROBJ) && RenderObject.Peek() != nullptr) {
    unary->Set_Transform(RenderObject.Peek()->Get_Transform());
    return;
  }
  BinaryEffectClass::Link_Unary(unary, which);
}

// ---------------------------------------------------------------- RObjLookAtEffectClass

RObjLookAtEffectClass::RObjLookAtEffectClass(ClientObjectSessionInterface* client, int32_t instance_id,
                                             uint32_t start_time, uint32_t duration, uint32_t cycle_time,
                                             RenderObjClass* render_object)
    : BinaryRObjEffectClass(client, instance_id, start_time, duration, cycle_time, render_object) {
  Flags |= FLAG_TRACK_SOURCE | FLAG_TRACK_TARGET;
}

void RObjLookAtEffectClass::Get_Position(Vector3& out, const Vector3& /*camera_position*/) {
  out = Get_Flag(FLAG_SOURCE_BASED) ? SourcePoint : TargetPoint;
}

void RObjLookAtEffectClass::Set_Source_Object_ID(int32_t id) {
  // Only the end at which the object stands sets its size: this method acts for source-based
  // effects and Set_Target_Object_ID for the others, so the two do not both scale it.
  ClientObjectInterface* old_source = SourceObject;
  BinaryRObjEffectClass::Set_Source_Object_ID(id);
  if (Get_Flag(FLAG_SCALE_TO_RADIUS) && Get_Flag(FLAG_SOURCE_BASED))
    Rescale(RenderObject.Peek(), old_source, SourceObject);
}

void RObjLookAtEffectClass::Set_Target_Object_ID(int32_t id) {
  ClientObjectInterface* old_target = TargetObject;
  BinaryRObjEffectClass::Set_Target_Object_ID(id);
  if (Get_Flag(FLAG_SCALE_TO_RADIUS) && !Get_Flag(FLAG_SOURCE_BASED))
    Rescale(RenderObject.Peek(), old_target, TargetObject);
}

void RObjLookAtEffectClass::On_Update() {
  BinaryRObjEffectClass::On_Update();
  // By default the object stands at the target point and looks back at the source point.
  // Source-based effects swap the two and take precedence over the centre flag. With that flag the
  // object stands at the target's own position and looks out to the target point; without a target
  // object the default remains.
  Vector3 at = TargetPoint;
  Vector3 look = SourcePoint;
  if (Get_Flag(FLAG_SOURCE_BASED)) {
    at = SourcePoint;
    look = TargetPoint;
  } else if (Get_Flag(FLAG_TARGET_CENTER_TO_POINT) && TargetObject != nullptr) {
    at = TargetObject->Get_Transform().Get_Translation();
    look = TargetPoint;
  }
  Matrix3x4 placement;
  placement.Object_Look_At(at, look, 0.0f);
  if (RenderObjClass* robj = RenderObject.Peek()) {
    robj->Set_Transform(placement);
    robj->Set_Position(placement.Get_Translation());
  }
}

// ---------------------------------------------------------------- builders

EffectObjectClass* Build_RObj_Effect(const EffectKindContext& c, RenderObjClass* robj) {
  auto* effect = new RObjEffectClass(c.Client, c.InstanceID, c.StartTime, c.Duration, c.CycleTime, robj);
  // The flags are set before the effect is handed back, so the caller's first Set_Source_Object_ID
  // already sees ScaleToRadius. A key missing from the section counts as false.
  effect->Set_Flag(RObjEffectClass::FLAG_SCALE_TO_RADIUS, c.Ini.Get_Bool(c.Section, "ScaleToRadius", false));
  effect->Set_Flag(RObjEffectClass::FLAG_IN_FRONT_OF_OBJECT, c.Ini.Get_Bool(c.Section, "InFrontOfObject", false));
  effect->Set_Flag(RObjEffectClass::FLAG_FACE_CAMERA, c.Ini.Get_Bool(c.Section, "FaceCamera", false));
  effect->Set_Flag(RObjEffectClass::FLAG_RESET_MAPPERS, c.Ini.Get_Bool(c.Section, "ResetMappers", false));
  return effect;
}

EffectObjectClass* Build_Warp_Effect(const EffectKindContext& c, RenderObjClass* robj) {
  auto* effect = new WarpEffectClass(c.Client, c.InstanceID, c.StartTime, c.Duration, c.CycleTime, robj);
  effect->Set_Flag(RObjEffectClass::FLAG_SCALE_TO_RADIUS, c.Ini.Get_Bool(c.Section, "ScaleToRadius", false));
  effect->Set_Flag(RObjEffectClass::FLAG_IN_FRONT_OF_OBJECT, c.Ini.Get_Bool(c.Section, "InFrontOfObject", false));
  effect->Set_Flag(RObjEffectClass::FLAG_FACE_CAMERA, c.Ini.Get_Bool(c.Section, "FaceCamera", false));
  effect->Set_Flag(RObjEffectClass::FLAG_RESET_MAPPERS, c.Ini.Get_Bool(c.Section, "ResetMappers", false));
  return effect;
}

EffectObjectClass* Build_RObj_Look_At_Effect(const EffectKindContext& c, RenderObjClass* robj) {
  auto* effect = new RObjLookAtEffectClass(c.Client, c.InstanceID, c.StartTime, c.Duration, c.CycleTime, robj);
  effect->Set_Flag(RObjLookAtEffectClass::FLAG_SCALE_TO_RADIUS, c.Ini.Get_Bool(c.Section, "ScaleToRadius", false));
  effect->Set_Flag(RObjLookAtEffectClass::FLAG_SOURCE_BASED, c.Ini.Get_Bool(c.Section, "SourceBased", false));
  effect->Set_Flag(RObjLookAtEffectClass::FLAG_TARGET_CENTER_TO_POINT,
                   c.Ini.Get_Bool(c.Section, "TargetCenterToPoint", false));
  effect->Set_Flag(BinaryRObjEffectClass::FLAG_UNARY_NEXT_LINK_TO_ROBJ,
                   c.Ini.Get_Bool(c.Section, "UnaryNextLinkToRObj", false));
  effect->Set_Flag(BinaryRObjEffectClass::FLAG_RESET_MAPPERS, c.Ini.Get_Bool(c.Section, "ResetMappers", false));
  return effect;
}
