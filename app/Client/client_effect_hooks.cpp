// The world scene's effects as the game session, its packet handlers and the ship helpers reach them.

#include "app/Client/client_hooks.h"
#include "app/Client/figures/shiputils.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/session_hooks.h"
#include "app/Client/session/session_packet_hooks.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/eff_o.h"
#include "app/Client/world/rs_track.h"
#include "app/Common/lego_identifier.h"

namespace {

ClientObjectSessionInterface* Object_Session(SpaceClientClass* client) {
  return client != nullptr ? client->Get_Object_Session() : nullptr;
}

EffectObjectClass* Create_Looping_Sound_Effect(SpaceClientClass* client, int32_t effect_id, int32_t object_id,
                                               const char* sound, uint32_t start_time) {
  if (client == nullptr) return nullptr;
  auto* effect = new SFXEffectClass(client->Get_Object_Session(), effect_id, start_time, INFINITE_DURATION, 0);
  effect->Set_Flag(UnaryEffectClass::FLAG_GO_AWAY_WHEN_SOURCE_DOES, true);
  effect->Set_Sound(sound, false, -1.0f, 0, 0);
  effect->Set_Source_Object_ID(object_id);
  return effect;
}

// A numbered effect on one object (the displays' warp glows, engine flares): unary effects sit on the
// object; any other kind is made but left without objects, as the definition asked for it.
EffectObjectClass* Create_Object_Effect(SpaceClientClass* client, int32_t effect_number, int32_t effect_id,
                                        int32_t source_id, uint32_t start_time) {
  if (client == nullptr) return nullptr;
  EffectObjectClass* effect = Create_Effect(effect_number, effect_id, 0, start_time, client->Get_Object_Session(), 1.0f,
                                            Vector3(0, 0, 0), 1.0f, -1, false);
  if (effect == nullptr) return nullptr;
  if (UnaryEffectClass* unary = effect->As_Unary()) unary->Set_Source_Object_ID(source_id);
  return effect;
}

// A test effect on the player's ship: bound to the ship, or between the ship (at the knob's mount when
// named) and the point.
EffectObjectClass* Create_Test_Effect(SpaceClientClass* client, const SessionTestEffect& request) {
  if (client == nullptr || request.Ship == nullptr) return nullptr;
  const uint32_t duration = request.Duration < 0 ? INFINITE_DURATION : uint32_t(request.Duration);
  EffectObjectClass* effect = Create_Effect(request.DescriptorID, 0, duration, request.StartTime,
                                            client->Get_Object_Session(), request.Scale, request.HSVShift,
                                            request.Speedup, -1, false);
  if (effect == nullptr) return nullptr;
  const int32_t ship = request.Ship->Get_Game_ID();
  const LegoIdentifier knob(request.Knob != nullptr ? request.Knob : "");
  if (UnaryEffectClass* unary = effect->As_Unary()) {
    if (!knob.Is_Invalid()) unary->Set_Emitter_ID(knob);
    unary->Set_Source_Object_ID(ship);
  } else if (BinaryEffectClass* binary = effect->As_Binary()) {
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

void Stop_Listed_Effect(EffectListClass* list, int effect_id) {
  if (list == nullptr) return;
  if (EffectObjectClass* effect = list->Find_Effect(effect_id)) effect->Stop();
}

// ---- the packet handlers' entries ----

EffectObjectClass* Create_Packet_Effect(int32_t descriptor_id, int32_t effect_id, int32_t duration, uint32_t start_time,
                                        SpaceClientClass* client, float scale, const Vector3& hsv_shift, float speedup,
                                        int32_t linked_descriptor_id, int32_t flags) {
  if (client == nullptr) return nullptr;
  const uint32_t ms = duration < 0 ? INFINITE_DURATION : uint32_t(duration);
  return Create_Effect(descriptor_id, effect_id, ms, start_time, Object_Session(client), scale, hsv_shift, speedup,
                       linked_descriptor_id, flags != 0);
}

int32_t Effect_Kind(EffectObjectClass* effect) {
  if (effect == nullptr) return SESSION_EFFECT_OTHER;
  if (effect->As_Unary() != nullptr) return SESSION_EFFECT_UNARY;
  if (effect->As_Binary() != nullptr) return SESSION_EFFECT_BINARY;
  return SESSION_EFFECT_OTHER;
}

void Set_Effect_Source(EffectObjectClass* effect, int32_t object_id, const char* mount) {
  if (effect == nullptr) return;
  const LegoIdentifier emitter(mount != nullptr ? mount : "");
  if (UnaryEffectClass* unary = effect->As_Unary()) {
    if (!emitter.Is_Invalid()) unary->Set_Emitter_ID(emitter);
    unary->Set_Source_Object_ID(object_id);
  } else if (BinaryEffectClass* binary = effect->As_Binary()) {
    if (!emitter.Is_Invalid()) binary->Set_Source_Object_ID(object_id, emitter);
    else binary->Set_Source_Object_ID(object_id);
  }
}

void Set_Effect_Transform(EffectObjectClass* effect, const Vector3& translation) {
  UnaryEffectClass* unary = effect != nullptr ? effect->As_Unary() : nullptr;
  if (unary == nullptr) return;
  Matrix3x4 transform;
  transform.Set_Translation(translation);
  unary->Set_Transform(transform);
}

// Object 0 names no object: the effect then aims at the target point it is given next.
void Set_Effect_Target_Object(EffectObjectClass* effect, int32_t object_id) {
  BinaryEffectClass* binary = effect != nullptr ? effect->As_Binary() : nullptr;
  if (binary == nullptr) return;
  if (object_id == 0) binary->Clear_Target_Object();
  else binary->Set_Target_Object_ID(object_id);
}

void Set_Effect_Target_Point(EffectObjectClass* effect, const Vector3& point) {
  if (BinaryEffectClass* binary = effect != nullptr ? effect->As_Binary() : nullptr) binary->Set_Target_Point(point);
}

void Set_Effect_Target_Offset(EffectObjectClass* effect, int32_t arc_angle, int32_t arc_height, const Vector3& offset) {
  if (BinaryEffectClass* binary = effect != nullptr ? effect->As_Binary() : nullptr)
    binary->Set_Target_Offset(int16_t(arc_angle), int16_t(arc_height), offset);
}

void Set_Effect_Outside_Target_Radius(EffectObjectClass* effect, bool on) {
  if (BinaryEffectClass* binary = effect != nullptr ? effect->As_Binary() : nullptr)
    binary->Set_Flag(BinaryEffectClass::FLAG_CLIP_TO_TARGET, on);
}

// The point of the effect seen from where the other effect starts.
Vector3 Effect_Position(EffectObjectClass* target, EffectObjectClass* from) {
  Vector3 out(0, 0, 0);
  if (target == nullptr) return out;
  Vector3 viewer(0, 0, 0);
  if (from != nullptr) {
    if (BinaryEffectClass* binary = from->As_Binary()) viewer = binary->Get_Source_Point();
    else if (UnaryEffectClass* unary = from->As_Unary()) viewer = unary->Get_Transform().Get_Translation();
  }
  target->Get_Position(out, viewer);
  return out;
}

Vector3 Effect_Target_Point(EffectObjectClass* effect) {
  BinaryEffectClass* binary = effect != nullptr ? effect->As_Binary() : nullptr;
  return binary != nullptr ? binary->Get_Target_Point() : Vector3(0, 0, 0);
}

void Render_State(RenderObjClass* robj, int32_t operation, uint32_t state_id, int32_t link_id) {
  if (robj == nullptr || robj->Class_ID() != RenderStateTrackClass::CLASSID_RENDER_STATE_TRACK) return;
  auto* track = static_cast<RenderStateTrackClass*>(robj);
  const int id = int(state_id);
  switch (operation) {
    case SESSION_RENDER_STATE_RESTART:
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
    default:
      break;
  }
}

}  // namespace

void Install_Effect_Hooks() {
  SessionWorldHooks world = Get_Session_World_Hooks();
  world.Get_Effect_ID = [](EffectObjectClass* effect) { return effect != nullptr ? effect->Get_Instance_ID() : 0; };
  world.Set_Effect_Scene = [](EffectObjectClass* effect, SceneClass* scene) {
    if (effect != nullptr) effect->Set_Scene(scene);
  };
  world.Set_Effect_Camera = [](EffectObjectClass* effect, CameraClass* camera) {
    if (effect != nullptr) effect->Set_Camera(camera);
  };
  world.Update_Effect = [](EffectObjectClass* effect) { return effect != nullptr && effect->Process(); };
  world.Release_Effect = [](EffectObjectClass* effect) {
    if (effect != nullptr) effect->Destroy();
  };
  world.Stop_Effect = [](EffectObjectClass* effect) {
    if (effect != nullptr) effect->Stop();
  };
  world.Create_Looping_Sound_Effect = &Create_Looping_Sound_Effect;
  world.Create_Effect = &Create_Object_Effect;
  world.Create_Test_Effect = &Create_Test_Effect;
  Set_Session_World_Hooks(world);

  SessionPacketHooks packet = Get_Session_Packet_Hooks();
  packet.Create_Effect = &Create_Packet_Effect;
  packet.Get_Effect_Kind = &Effect_Kind;
  packet.Set_Effect_Source = &Set_Effect_Source;
  packet.Set_Effect_Transform = &Set_Effect_Transform;
  packet.Set_Effect_Target_Object = &Set_Effect_Target_Object;
  packet.Set_Effect_Target_Point = &Set_Effect_Target_Point;
  packet.Set_Effect_Target_Offset = &Set_Effect_Target_Offset;
  packet.Set_Effect_Outside_Target_Radius = &Set_Effect_Outside_Target_Radius;
  packet.Get_Effect_Position = &Effect_Position;
  packet.Get_Effect_Target_Point = &Effect_Target_Point;
  packet.Render_State = &Render_State;
  Set_Session_Packet_Hooks(packet);

  ShipEffectHooks ship = Get_Ship_Effect_Hooks();
  ship.Stop_Effect = &Stop_Listed_Effect;
  Set_Ship_Effect_Hooks(ship);
}

void Remove_Effect_Hooks() {
  Set_Session_World_Hooks(SessionWorldHooks{});
  SessionPacketHooks packet = Get_Session_Packet_Hooks();
  packet.Create_Effect = nullptr;
  packet.Get_Effect_Kind = nullptr;
  packet.Set_Effect_Source = nullptr;
  packet.Set_Effect_Transform = nullptr;
  packet.Set_Effect_Target_Object = nullptr;
  packet.Set_Effect_Target_Point = nullptr;
  packet.Set_Effect_Target_Offset = nullptr;
  packet.Set_Effect_Outside_Target_Radius = nullptr;
  packet.Get_Effect_Position = nullptr;
  packet.Get_Effect_Target_Point = nullptr;
  packet.Render_State = nullptr;
  Set_Session_Packet_Hooks(packet);
  ShipEffectHooks ship = Get_Ship_Effect_Hooks();
  ship.Stop_Effect = nullptr;
  Set_Ship_Effect_Hooks(ship);
}
