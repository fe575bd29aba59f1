#pragma once
// CameraEffectsClass: shakes a view's camera. It keeps a list of short-lived effects; every frame
// each effect adds to a shared offset, and the sum moves the camera for that frame and is passed on to
// the bridge window, which shakes the cockpit bridge. Effects come from the replicated values of the
// object the camera follows ("Shake.ForceX/Y/Z" pushes, "Shake.Damage" hits weighed against its
// shields), from the cockpit (a short pulse, Add_Effect kind 2) and from scripted movies (a timed
// jitter, Add_Effect kind 3).
//
// The owner creates one with its view and its client and calls Update once a frame, at the end of the
// view's think; the effects left over are freed with the list. Rates are per millisecond of the
// engine's frame step (QF3D::Get_Frame_Time). Main thread only.

#include <cstdint>

#include "Qflib/hook_census.h"
#include "app/Client/world/accel.h"
#include "app/input/slist.h"
#include "engine/math/vector3.h"

class CameraClass;
class CameraEffectsClass;
class ClientClass;

// What the shake needs of its view: the camera it moves and the view's own placing of its cameras,
// which puts back the camera that the last frame's shake moved.
class CameraEffectsViewInterface {
 public:
  virtual CameraClass* Get_Camera() = 0;
  virtual void Place_Camera() = 0;

 protected:
  ~CameraEffectsViewInterface() = default;
};

// The step of the areas above the views: Snap_To_Pixel (the layout's snap to whole display pixels,
// 640 by 480 units), filled by the client's start-up. The shake moves the session's bridge with it.
struct CameraEffectHooks {
  void (*Snap_To_Pixel)(float& x, float& y) = nullptr;
};
// Each setter returns the table it replaces.
CameraEffectHooks Set_Camera_Effect_Hooks(const CameraEffectHooks& hooks);
const CameraEffectHooks& Get_Camera_Effect_Hooks();
HookSlotTable Camera_Effect_Hook_Slots();

// The base of the effects. Its destructor takes it out of its owner's list.
class CameraEffectClass {
 public:
  explicit CameraEffectClass(CameraEffectsClass* owner) : Owner(owner) {}
  virtual ~CameraEffectClass();
  CameraEffectClass(const CameraEffectClass&) = delete;
  CameraEffectClass& operator=(const CameraEffectClass&) = delete;

  // One frame: adds to the owner's offset; false when the effect has finished.
  virtual bool Update() = 0;

 protected:
  CameraEffectsClass* Owner;
};

class CameraEffectsClass : public SListClass<CameraEffectClass> {
 public:
  static constexpr float OFFSET_LIMIT = 12.0f;
  static constexpr float FORCE_LIMIT = 12.0f;
  enum : int32_t { EFFECT_DAMAGE = 1, EFFECT_PULSE = 2, EFFECT_JITTER = 3 };

  // Either may be null: without a view nothing is moved, without a client no replicated value is
  // read and nothing reaches the bridge.
  CameraEffectsClass(CameraEffectsViewInterface* view, ClientClass* client);
  virtual ~CameraEffectsClass();
  CameraEffectsClass(const CameraEffectsClass&) = delete;
  CameraEffectsClass& operator=(const CameraEffectsClass&) = delete;

  virtual void Update();
  // Kind 1: a hit of the damage value; 2: a pulse of the amplitude; 3: a jitter of the amplitude for the
  // seconds. Any other kind is reported and adds nothing.
  void Add_Effect(int32_t kind, float value, float seconds);

  // The effects' side.
  void Add_Offset(const Vector3& delta) {
    Offset += delta;
    Changed = true;
  }
  ClientClass* Peek_Client() const { return Client; }

  const Vector3& Get_Offset() const { return Offset; }
  bool Is_Applied() const { return Applied; }
  bool Is_Changed() const { return Changed; }

 private:
  void Read_Shake_Values();

  CameraEffectsViewInterface* View;
  ClientClass* Client;
  bool Applied = false;
  Vector3 Offset{0.0f, 0.0f, 0.0f};
  bool Changed = false;
};

// A push: the force grows to its peak at a third of the ramp and dies away.
class ForceShake : public CameraEffectClass {
 public:
  ForceShake(CameraEffectsClass* owner, const Vector3& force);
  bool Update() override;
  const Vector3& Get_Force() const { return Force; }

 private:
  Vector3 Force;
  AccelClass Ramp;
};

// A hit weighed against the followed object's shields: random offsets that fade out.
class DamageShake : public CameraEffectClass {
 public:
  DamageShake(CameraEffectsClass* owner, float damage);
  bool Update() override;
  float Get_Amplitude() const { return Amplitude; }
  const AccelClass& Get_Ramp() const { return Ramp; }

 private:
  float Amplitude = 0.0f;
  AccelClass Ramp;
};

// The cockpit's short pulse in X and Y.
class PulseShake : public CameraEffectClass {
 public:
  PulseShake(CameraEffectsClass* owner, float amplitude);
  bool Update() override;

 private:
  float Amplitude;
  AccelClass Ramp;
};

// A random jitter in X and Y until a moment of the program clock.
class JitterShake : public CameraEffectClass {
 public:
  JitterShake(CameraEffectsClass* owner, float amplitude, uint32_t end_time);
  bool Update() override;
  uint32_t Get_End_Time() const { return EndTime; }

 private:
  float Amplitude;
  uint32_t EndTime;
};

// The triangle weight of the pushes and pulses: 0 at 0, 1 at 0.33, 0 at 1.
float Shake_Weight(float x);
// A component brought into -12 .. 12 by whole steps of 12; NaN and infinities give 0.
float Wrap_Shake_Offset(float value);
// How hard a hit of the damage shakes against the shields (their greatest power and the fraction left):
// 0 below 15 % of the remaining power, 1 from 80 % up, linear between; shields of no power left (or a
// negative one) count any hit as full. A damage that is not above 0 gives 0.
float Damage_Shake_Scale(float damage, float max_shield_power, float shield_fraction);
