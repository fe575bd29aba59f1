/*
 * Moves a value towards its target in steps of elapsed time times rate and stops exactly on it.
 */
#include "app/Client/world/accel.h"

#include <cmath>

#include "base/report/debug_report.h"

void AccelClass::Start(float current, float target, float rate) {
  Current = current;
  Target = target;
  Rate = rate;
  IsActive = std::fabs(current - target) > ARRIVED;
}

void AccelClass::Set_Target_And_Rate(float target, float rate) {
  Rate = rate;
  Set_Target(target);
}

void AccelClass::Set_Target(float target) {
  Target = target;
  IsActive = std::fabs(Current - target) > ARRIVED;
  if (target == 0.0f && !IsActive) Current = 0.0f;
}

void AccelClass::Set_Value(float value, bool stop_rate) {
  IsActive = false;
  Target = Current = value;
  if (stop_rate) Rate = 0.0f;
}

// The rate must be positive, as the direction comes from comparing the values. From 2 to 5 at rate
// 0.5, an elapsed time of 4 gives 4; the next such step passes 5 and stops there.
float AccelClass::Update(float elapsed) {
  G_ASSERT(IsActive);
  const float step = elapsed * Rate;
  if (Current < Target) {
    Current += step;
    if (Current < Target) return Current;
  } else {
    Current -= step;
    if (Current > Target) return Current;
  }
  IsActive = false;
  Current = Target;
  return Current;
}
