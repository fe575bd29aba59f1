#pragma once
// The world scene's effects as the session makes them: for effect messages, for the client objects'
// displays, for the ship helpers' looping sounds and for the test effects of the developer keys. Each
// answers null when the effect cannot be made; the caller hands a made effect to the session's effect
// table (ClientClass::Add_Effect).

#include <cstdint>

#include "engine/math/vector3.h"

class ClientObjectClass;
class EffectObjectClass;
class RenderObjClass;
class SpaceClientClass;

// An effect of the descriptor (duration -1 endless, 0 the descriptor's own; linked descriptor -1 none;
// force_file_duration lets the descriptor's endless duration win).
EffectObjectClass* Create_Session_Effect(SpaceClientClass& client, int32_t descriptor_id, int32_t effect_id,
                                         int32_t duration, uint32_t start_time, float scale,
                                         const Vector3& hsv_shift, float speedup, int32_t linked_descriptor_id,
                                         bool force_file_duration);
// A numbered effect with the object as its source (no target, scale 1, no offset).
EffectObjectClass* Create_Object_Effect(SpaceClientClass& client, int32_t effect_number, int32_t effect_id,
                                        int32_t source_id, uint32_t start_time);
// A looping sound effect that follows the object, started at the time.
EffectObjectClass* Create_Looping_Sound_Effect(SpaceClientClass& client, int32_t effect_id, int32_t object_id,
                                               const char* sound, uint32_t start_time);

// A floating text over the object: the screen text entry of that name shows the text (limited to 320 by
// 240), drawn above the object's screen position by the two screen offsets, for the time.
EffectObjectClass* Create_Floating_Text_Effect(SpaceClientClass& client, int32_t effect_id, uint32_t start_time,
                                               uint32_t duration, const char* text, const char* entry_name,
                                               float screen_x, float screen_y, int32_t object_id);

// What a test-effect copy asks for (times in milliseconds of the client clock).
struct SessionTestEffect {
  int32_t DescriptorID = 0;
  int32_t Duration = 0;
  uint32_t StartTime = 0;
  float Scale = 1.0f;
  Vector3 HSVShift{0.0f, 0.0f, 0.0f};
  float Speedup = 1.0f;
  ClientObjectClass* Ship = nullptr;
  const char* Knob = "";
  Vector3 Point{0.0f, 0.0f, 0.0f};
  bool PlayerTarget = false;
};
// One copy of a test effect on the player's ship: an effect bound to one object hangs on the ship; one
// between two ends runs from the ship (at the knob's mount when named) to the point, or from the point
// to the ship with PlayerTarget.
EffectObjectClass* Create_Test_Effect(SpaceClientClass& client, const SessionTestEffect& request);

// ---- the ends of an effect made for a message ----

// The source: an object, or (mount not empty) a mount of it named by its bone-name chain.
void Set_Effect_Source(EffectObjectClass& effect, int32_t object_id, const char* mount);
// A bound effect placed with the identity rotation at the point.
void Set_Effect_Transform(EffectObjectClass& effect, const Vector3& translation);
// Object 0 names no object: the effect then aims at the target point it is given next.
void Set_Effect_Target_Object(EffectObjectClass& effect, int32_t object_id);
void Set_Effect_Target_Point(EffectObjectClass& effect, const Vector3& point);
void Set_Effect_Target_Offset(EffectObjectClass& effect, int32_t arc_angle, int32_t arc_height, const Vector3& offset);
void Set_Effect_Outside_Target_Radius(EffectObjectClass& effect, bool on);
// Where the target effect is, seen from where the other effect starts.
Vector3 Effect_Position(EffectObjectClass& target, EffectObjectClass& from);
// The target point of an effect between two ends (the origin for any other).
Vector3 Effect_Target_Point(EffectObjectClass& effect);

// The operations of a render-state track; an object that is no track is left alone.
enum : int32_t {
  SESSION_RENDER_STATE_RESTART = 0,
  SESSION_RENDER_STATE_ACTIVATE = 1,
  SESSION_RENDER_STATE_ACTIVATE_NEXT_ONCE = 2,
  SESSION_RENDER_STATE_DEACTIVATE = 3,
};
void Apply_Render_State(RenderObjClass* track, int32_t operation, uint32_t state_id, int32_t link_id);
