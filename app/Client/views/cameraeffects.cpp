/*
 * Shakes the view's camera with the summed offsets of a list of running effects. Each frame
 * CameraEffectsClass::Update has the view place the camera again if the last frame moved it,
 * starts effects for changed shake values in the followed object's replicated data, and lets each
 * effect add its offset. An effect whose Update returns false is deleted. The sum is folded into a
 * fixed range, moves the camera in x and y, and is passed to the bridge. Add_Effect starts effects
 * directly.
 */
#include "app/Client/views/cameraeffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "Qflib/random.h"
#include "app/Client/session/client.h"
#include "app/Client/session/sclient.h"
#include "app/dbgmgr/program_clock.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/delta_time.h"
#include "app/shared/auxdata/player_records.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/math/matrix3x4.h"
#include "platform/kernel/kernel.h"

namespace {

CameraEffectHooks Hooks;

// The effects' own generator, seeded from the program's random numbers on its first use (so the seed
// follows whatever the program's start-up did to them).
R250RandomClass& Shake_Random() {
  static R250RandomClass random(static_cast<uint32_t>(plat::Rand()));
  return random;
}

float Random_Range(int a, int b) { return static_cast<float>(Shake_Random().Get_Range(a, b)); }

float Frame_Step() { return static_cast<float>(QF3D::Get_Frame_Time()); }

// The ramp's value this frame: moved while it is active, else where it stands.
float Ramp_Value(AccelClass& ramp) { return ramp.Is_Active() ? ramp.Update(Frame_Step()) : ramp.Get_Current(); }

// The followed object's replicated data, or null without a space client, object or data.
AuxRecordNode* Followed_Data(ClientClass* client, ClientObjectClass** object = nullptr) {
  if (client == nullptr || client->As_Space_Client() == nullptr) return nullptr;
  ClientObjectClass* subject = client->Get_Second_Object();
  if (object != nullptr) *object = subject;
  return subject != nullptr ? subject->Peek_Aux_Data() : nullptr;
}

constexpr std::array SLOTS = {
    TESS_HOOK_MEMBER(CameraEffectHooks, Get_Camera_Effect_Hooks(), Snap_To_Pixel, Client),
    // The bridge window comes with the HUD; the camera shakes without it.
};
static_assert(Every_Member_Listed<CameraEffectHooks>(SLOTS));

}  // namespace

CameraEffectHooks Set_Camera_Effect_Hooks(const CameraEffectHooks& hooks) {
  CameraEffectHooks previous = Hooks;
  Hooks = hooks;
  return previous;
}

const CameraEffectHooks& Get_Camera_Effect_Hooks() { return Hooks; }

HookSlotTable Camera_Effect_Hook_Slots() { return SLOTS; }

float Shake_Weight(float x) {
  if (x <= 0.33f) return x * 3.030303f;
  return 1.0f - (x - 0.33f) * 1.4925374f;
}

// Folds rather than cuts: with a limit of 12, 30 lies 18 over, which rounds up to two steps, so it
// becomes 6, and -30 becomes -6. A value that is not finite gives 0.
float Wrap_Shake_Offset(float value) {
  constexpr float limit = CameraEffectsClass::OFFSET_LIMIT;
  if (!std::isfinite(value)) return 0.0f;
  // As many whole steps of 12 as bring the value inside, taken at once.
  if (value > limit) value -= limit * std::ceil((value - limit) / limit);
  else if (value < -limit) value += limit * std::ceil((-limit - value) / limit);
  return std::clamp(value, -limit, limit);
}

float Damage_Shake_Scale(float damage, float max_shield_power, float shield_fraction) {
  if (!(damage > 0.0f)) return 0.0f;
  const float lo = shield_fraction * max_shield_power * 0.15f;
  const float hi = shield_fraction * max_shield_power * 0.8f;
  // Shields without power left stop nothing.
  if (!(hi > lo)) return 1.0f;
  // No shake up to 15 percent of the shield power left, full shake from 80 percent. With a maximum
  // of 100 at half charge, lo is 7.5 and hi is 40, so a damage of 23.75 gives 0.5.
  const float a = std::clamp(damage, lo, hi);
  return (a - lo) / (hi - lo);
}

// ---- the effects ----

CameraEffectClass::~CameraEffectClass() {
  // Deletion unlinks the effect from its owner; the owner's destructor loop reaches the next head
  // only because of this.
  if (Owner != nullptr) Owner->Remove(this);
}

ForceShake::ForceShake(CameraEffectsClass* owner, const Vector3& force) : CameraEffectClass(owner), Force(force) {
  Ramp.Set_Value(0.0f, true);
  Ramp.Set_Target_And_Rate(1.0f, 0.0015f);
}

bool ForceShake::Update() {
  const float x = Ramp_Value(Ramp);
  if (x >= 1.0f) return false;
  Owner->Add_Offset(Force * (10.0f * Shake_Weight(x)));
  return true;
}

DamageShake::DamageShake(CameraEffectsClass* owner, float damage) : CameraEffectClass(owner) {
  // The ramp rests at 0 until the damage proves strong enough, so an effect that leaves here early
  // is ended by its first Update.
  Ramp.Set_Value(0.0f, true);
  if (!(damage > 0.0f)) return;
  ClientClass* client = owner != nullptr ? owner->Peek_Client() : nullptr;
  AuxRecordNode* data = Followed_Data(client);
  if (data == nullptr) return;
  FloatLeaf* max_power = Find_Valid_Delta<FloatLeaf>(data, "MaxShieldPower");
  // Without a valid maximum, four times the damage stands in: at full shields lo is 0.6 and hi 3.2
  // times the damage, which gives a scale of about 0.15.
  const float m = max_power != nullptr ? max_power->Get() : 4.0f * damage;
  float s = 1.0f;
  if (auto* shield = Find_Valid_Delta<DeltaInterpolatorClass>(data, "ShieldPercent"))
    s = shield->Get_Value_At(client->Get_Current_Time());
  const float u = Damage_Shake_Scale(damage, m, s);
  if (u > 0.0f) {
    Ramp.Set_Value(1.0f, true);
    // The time to fall to 0 grows with the scale, from just over 500 units of frame time to 1000
    // at u = 1.
    Ramp.Set_Target_And_Rate(0.0f, 1.0f / ((u + 1.0f) * 0.5f * 1000.0f));
    Amplitude = u * 0.12f;
  }
}

bool DamageShake::Update() {
  const float x = Ramp_Value(Ramp);
  if (x <= 0.0f) return false;
  const float f = x * Amplitude;
  const float dx = Random_Range(0, 100) * f;
  const float dy = Random_Range(0, 100) * f;
  const float dz = Random_Range(0, 100) * f;
  Owner->Add_Offset(Vector3(dx, dy, dz));
  return true;
}

PulseShake::PulseShake(CameraEffectsClass* owner, float amplitude) : CameraEffectClass(owner), Amplitude(amplitude) {
  Ramp.Set_Value(0.0f, true);
  Ramp.Set_Target_And_Rate(1.0f, 0.001f);
}

bool PulseShake::Update() {
  const float x = Ramp_Value(Ramp);
  if (x >= 1.0f) return false;
  const float f = Amplitude * Shake_Weight(x);
  const float dx = Random_Range(0, 25) * f;
  const float dy = Random_Range(0, 25) * f;
  Owner->Add_Offset(Vector3(dx, dy, 0.0f));
  return true;
}

JitterShake::JitterShake(CameraEffectsClass* owner, float amplitude, uint32_t end_time)
    : CameraEffectClass(owner), Amplitude(amplitude), EndTime(end_time) {}

bool JitterShake::Update() {
  // The end has come when the time since it, taken as signed, is not negative (right across the wrap
  // of the program clock).
  if (static_cast<int32_t>(Get_Program_Time_Ms() - EndTime) >= 0) return false;
  // No ramp here: the amplitude stays the same to the end, and the draws go to both sides of zero.
  const float dx = Random_Range(-100, 100) * Amplitude;
  const float dy = Random_Range(-100, 100) * Amplitude;
  Owner->Add_Offset(Vector3(dx, dy, 0.0f));
  return true;
}

// ---- the list ----

CameraEffectsClass::CameraEffectsClass(CameraEffectsViewInterface* view, ClientClass* client)
    : View(view), Client(client) {}

CameraEffectsClass::~CameraEffectsClass() {
  while (CameraEffectClass* effect = Peek_Head()) delete effect;
}

void CameraEffectsClass::Add_Effect(int32_t kind, float value, float seconds) {
  switch (kind) {
    case EFFECT_DAMAGE: Add_Tail(new DamageShake(this, value)); break;
    case EFFECT_PULSE: Add_Tail(new PulseShake(this, value)); break;
    case EFFECT_JITTER: {
      // A length that is not a number or lies outside the clock's half range is cut to it.
      constexpr float longest = static_cast<float>(std::numeric_limits<int32_t>::max() / 2);
      float ms = seconds * 1000.0f;
      ms = std::isnan(ms) ? 0.0f : std::clamp(ms, 0.0f, longest);
      Add_Tail(new JitterShake(this, value, Get_Program_Time_Ms() + static_cast<uint32_t>(ms)));
      break;
    }
    default: G_ASSERT(false);
  }
}

void CameraEffectsClass::Read_Shake_Values() {
  AuxRecordNode* data = Followed_Data(Client);
  if (data == nullptr) return;
  // A change of ForceX is what starts a force shake; Y and Z are read along with it and count as 0
  // when not valid.
  FloatLeaf* force_x = Find_Delta<FloatLeaf>(data, "Shake.ForceX");
  if (force_x != nullptr && force_x->Is_Changed()) {
    const float fx = force_x->Get();
    FloatLeaf* force_y = Find_Valid_Delta<FloatLeaf>(data, "Shake.ForceY");
    FloatLeaf* force_z = Find_Valid_Delta<FloatLeaf>(data, "Shake.ForceZ");
    const float fy = force_y != nullptr ? force_y->Get() : 0.0f;
    const float fz = force_z != nullptr ? force_z->Get() : 0.0f;
    if (fx + fy + fz != 0.0f) {
      Vector3 force(fx, fy, fz);
      if (fx > FORCE_LIMIT || fy > FORCE_LIMIT) {
        force.Normalize();
        force *= FORCE_LIMIT;
      }
      Add_Tail(new ForceShake(this, force));
    }
  }
  FloatLeaf* damage = Find_Delta<FloatLeaf>(data, "Shake.Damage");
  if (damage != nullptr && damage->Is_Changed()) Add_Tail(new DamageShake(this, damage->Get()));
}

void CameraEffectsClass::Update() {
  // Last frame's offset is undone before the empty test, so the camera also returns to its place
  // after the last effect has ended. Without this step the offsets would pile up.
  if (Applied) {
    if (View != nullptr) View->Place_Camera();
    Applied = false;
  }
  Read_Shake_Values();
  if (Is_Empty()) return;

  Offset = Vector3(0.0f, 0.0f, 0.0f);
  Changed = false;
  for (SListNodeStruct* node = First_Node(); node != nullptr;) {
    CameraEffectClass* effect = Item_Of(node);
    // The next node is read first, because a finished effect is deleted and leaves the list.
    node = node->Next;
    if (!effect->Update()) delete effect;
  }

  CameraClass* camera = View != nullptr ? View->Get_Camera() : nullptr;
  if (Changed) {
    Offset.x = Wrap_Shake_Offset(Offset.x);
    Offset.y = Wrap_Shake_Offset(Offset.y);
    Offset.z = Wrap_Shake_Offset(Offset.z);
    if (Hooks.Snap_To_Pixel != nullptr) Hooks.Snap_To_Pixel(Offset.x, Offset.y);
    if (camera != nullptr) {
      Matrix3x4 transform = camera->Get_Transform();
      Vector3 at = transform.Get_Translation();
      // Only x and y move the camera; Offset.z goes to the bridge alone.
      at.x += Offset.x;
      at.y += Offset.y;
      transform.Set_Translation(at);
      camera->Set_Transform(transform);
      Applied = true;
    }
  }

  SpaceClientClass* space = Client != nullptr ? Client->As_Space_Client() : nullptr;
  // The bridge is told even when no effect added anything, so it gets a zero offset on the frame
  // the last one ends.
  if (space != nullptr && space->Peek_Bridge() != nullptr) {
    Vector3 v = Offset;
    if (camera != nullptr) {
      const float z = camera->Get_Transform().Get_Translation().z;
      // The offset shrinks with the camera's z: 5 at z = 10 becomes 0.5. At 0.0001 or below it is
      // passed undivided, which avoids a division by zero.
      if (z > 0.0001f) v /= z;
    }
    space->Peek_Bridge()->Shake(v);
  }
}
