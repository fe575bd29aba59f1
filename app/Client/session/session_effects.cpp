/*
 * Creates visual and sound effects for the session and adjusts them afterwards through the common
 * effect type. The creators bind each effect to the client's object session and return null where
 * creation can fail. The setters and position queries ask the effect whether it is unary (one
 * object) or binary (a source and a target) and ignore a request that its kind cannot take. A last
 * function forwards render state operations to a render state track.
 */
#include "app/Client/session/session_effects.h"

#include "app/Client/interface/font_sys.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/eff_o.h"
#include "app/Client/world/eff_robj.h"
#include "app/Client/world/rs_track.h"
#include "app/shared/lego_identifier.h"

EffectObjectClass* Create_Session_Effect(SpaceClientClass& client, int32_t descriptor_id, int32_t effect_id,
                                         int32_t duration, uint32_t start_time, float scale,
                                         const Vector3& hsv_shift, float speedup, int32_t linked_descriptor_id,
                                         bool force_file_duration) {
  // The sign is tested before the cast because a negative value would wrap to a huge unsigned one:
  // -2 would become 4294967294 ms. Here any negative duration means infinite, while 0 is passed on
  // as 0.
  const uint32_t ms = duration < 0 ? INFINITE_DURATION : uint32_t(duration);
  return Create_Effect(descriptor_id, effect_id, ms, start_time, client.Get_Object_Session(), scale, hsv_shift, speedup,
                       linked_descriptor_id, force_file_duration);
}

// Unary effects sit on the object; any other kind is made but left without objects, as the definition
// asked for it.
EffectObjectClass* Create_Object_Effect(SpaceClientClass& client, int32_t effect_number, int32_t effect_id,
                                        int32_t source_id, uint32_t start_time) {
  // Duration 0, scale and speedup 1 and a zero colour shift are fixed here; the caller chooses
  // only the effect, its id, its source and its start time.
  EffectObjectClass* effect = Create_Effect(effect_number, effect_id, 0, start_time, client.Get_Object_Session(), 1.0f,
                                            Vector3(0, 0, 0), 1.0f, -1, false);
  if (effect == nullptr) return nullptr;
  if (UnaryEffectClass* unary = effect->As_Unary()) unary->Set_Source_Object_ID(source_id);
  return effect;
}

EffectObjectClass* Create_Looping_Sound_Effect(SpaceClientClass& client, int32_t effect_id, int32_t object_id,
                                               const char* sound, uint32_t start_time) {
  // With an infinite duration no time limit ends the sound, so the flag below ties its life to the
  // source object.
  auto* effect = new SFXEffectClass(client.Get_Object_Session(), effect_id, start_time, INFINITE_DURATION, 0);
  effect->Set_Flag(UnaryEffectClass::FLAG_GO_AWAY_WHEN_SOURCE_DOES, true);
  effect->Set_Sound(sound, false, -1.0f, 0, 0);
  effect->Set_Source_Object_ID(object_id);
  return effect;
}

EffectObjectClass* Create_Floating_Text_Effect(SpaceClientClass& client, int32_t effect_id, uint32_t start_time,
                                               uint32_t duration, const char* text, const char* entry_name,
                                               float screen_x, float screen_y, int32_t object_id) {
  // The creator's reference must last until the effect has taken its own in its constructor;
  // released earlier, the text could be destroyed before the effect holds it.
  auto* text_object = new FontSys(entry_name, nullptr, text);
  text_object->Set_Size_Limits(320.0f, 240.0f);
  auto* effect = new ScreenRObjEffectClass(client.Get_Object_Session(), effect_id, start_time, duration, 0, text_object,
                                           screen_x, screen_y, Vector3(0.0f, 0.0f, 0.0f));
  // The effect holds its own reference.
  text_object->Release_Ref();
  effect->Set_Source_Object_ID(object_id);
  return effect;
}

// Returns null without creating anything when no ship is given, and null again when the effect
// cannot be created. The ship is always one end of the effect; for a binary effect the request's
// point is the other.
EffectObjectClass* Create_Test_Effect(SpaceClientClass& client, const SessionTestEffect& request) {
  if (request.Ship == nullptr) return nullptr;
  const uint32_t duration = request.Duration < 0 ? INFINITE_DURATION : uint32_t(request.Duration);
  EffectObjectClass* effect = Create_Effect(request.DescriptorID, 0, duration, request.StartTime,
                                            client.Get_Object_Session(), request.Scale, request.HSVShift,
                                            request.Speedup, -1, false);
  if (effect == nullptr) return nullptr;
  const int32_t ship = request.Ship->Get_Game_ID();
  // A null Knob is turned into an empty name, so the identifier is never built from a null
  // pointer; Is_Invalid then decides whether a mount is used at all.
  const LegoIdentifier knob(request.Knob != nullptr ? request.Knob : "");
  if (UnaryEffectClass* unary = effect->As_Unary()) {
    if (!knob.Is_Invalid()) unary->Set_Emitter_ID(knob);
    unary->Set_Source_Object_ID(ship);
  } else if (BinaryEffectClass* binary = effect->As_Binary()) {
    // PlayerTarget picks the direction: when set, the effect runs from the point to the ship and
    // the knob is not used; otherwise it runs from the ship, at the knob if valid, to the point.
    if (request.PlayerTarget) {
      binary->Set_Source_Point(request.Point);
      binary->Set_Target_Object_ID(ship);
    } else {
      if (!knob.Is_Invalid()) binary->Set_Source_Object_ID(ship, knob);
      else binary->Set_Source_Object_ID(ship);
      binary->Set_Target_Point(request.Point);
    }
  }
  return effect;
}

// Moves only the source end, so a binary effect's target is not set here. Without a valid mount, a
// unary effect gets no new emitter and a binary one gets the object id alone.
void Set_Effect_Source(EffectObjectClass& effect, int32_t object_id, const char* mount) {
  const LegoIdentifier emitter(mount != nullptr ? mount : "");
  if (UnaryEffectClass* unary = effect.As_Unary()) {
    if (!emitter.Is_Invalid()) unary->Set_Emitter_ID(emitter);
    unary->Set_Source_Object_ID(object_id);
  } else if (BinaryEffectClass* binary = effect.As_Binary()) {
    if (!emitter.Is_Invalid()) binary->Set_Source_Object_ID(object_id, emitter);
    else binary->Set_Source_Object_ID(object_id);
  }
}

// Affects unary effects only; a binary effect takes its ends from the source and target setters
// instead.
void Set_Effect_Transform(EffectObjectClass& effect, const Vector3& translation) {
  UnaryEffectClass* unary = effect.As_Unary();
  if (unary == nullptr) return;
  Matrix3x4 transform;
  transform.Set_Translation(translation);
  unary->Set_Transform(transform);
}

void Set_Effect_Target_Object(EffectObjectClass& effect, int32_t object_id) {
  BinaryEffectClass* binary = effect.As_Binary();
  if (binary == nullptr) return;
  // Object id 0 stands for no object, so it clears the target rather than being looked up as an
  // id.
  if (object_id == 0) binary->Clear_Target_Object();
  else binary->Set_Target_Object_ID(object_id);
}

void Set_Effect_Target_Point(EffectObjectClass& effect, const Vector3& point) {
  if (BinaryEffectClass* binary = effect.As_Binary()) binary->Set_Target_Point(point);
}

void Set_Effect_Target_Offset(EffectObjectClass& effect, int32_t arc_angle, int32_t arc_height, const Vector3& offset) {
  // Angle and height are narrowed to 16 bits, so callers must keep them within -32768 to 32767;
  // 40000 would arrive as -25536.
  if (BinaryEffectClass* binary = effect.As_Binary()) binary->Set_Target_Offset(int16_t(arc_angle), int16_t(arc_height), offset);
}

void Set_Effect_Outside_Target_Radius(EffectObjectClass& effect, bool on) {
  if (BinaryEffectClass* binary = effect.As_Binary()) binary->Set_Flag(BinaryEffectClass::FLAG_CLIP_TO_TARGET, on);
}

// Gets the target's position as seen from the other effect. The viewpoint is the source point of a
// binary effect, the translation of a unary one, or the origin for any other kind.
Vector3 Effect_Position(EffectObjectClass& target, EffectObjectClass& from) {
  Vector3 viewer(0, 0, 0);
  if (BinaryEffectClass* binary = from.As_Binary()) viewer = binary->Get_Source_Point();
  else if (UnaryEffectClass* unary = from.As_Unary()) viewer = unary->Get_Transform().Get_Translation();
  Vector3 out(0, 0, 0);
  target.Get_Position(out, viewer);
  return out;
}

// An effect that is not binary gives the origin, which a caller cannot tell from a real target at
// (0, 0, 0).
Vector3 Effect_Target_Point(EffectObjectClass& effect) {
  BinaryEffectClass* binary = effect.As_Binary();
  return binary != nullptr ? binary->Get_Target_Point() : Vector3(0, 0, 0);
}

void Apply_Render_State(RenderObjClass* robj, int32_t operation, uint32_t state_id, int32_t link_id) {
  // The class id check is what makes the static_cast below valid; a null object or one of another
  // class is ignored.
  if (robj == nullptr || robj->Class_ID() != RenderStateTrackClass::CLASSID_RENDER_STATE_TRACK) return;
  auto* track = static_cast<RenderStateTrackClass*>(robj);
  const int id = int(state_id);
  switch (operation) {
    case SESSION_RENDER_STATE_RESTART:
      // Only a restart uses link_id; the other operations ignore it.
      track->Restart_State(id, link_id);
      break;
    case SESSION_RENDER_STATE_ACTIVATE:
      track->Activate_State(id);
      break;
    case SESSION_RENDER_STATE_ACTIVATE_NEXT_ONCE:
      track->Activate_Next_Once(id);
      break;
    case SESSION_RENDER_STATE_DEACTIVATE:
      track->Deactivate_State(id);
      break;
    // An unknown operation leaves the track unchanged.
    default:
      break;
  }
}
