#pragma once
// Moments and ramps: DeltaTimeClass holds a moment on the client's program clock (ms; 0 = none),
// received as a server time and turned into client time with the session's clock correction.
// DeltaInterpolatorClass is a small record (EndTime, ChangePerTick, StartValue) from which the value
// between 0 and 1 at any moment is computed without further traffic.

#include <cstdint>

#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/delta_template.h"

// A 64-bit time or span as 32 bits: above INT_MAX reported and clamped, below INT_MIN clamped.
int32_t Duration_To_Int32(int64_t value);

// How far a moment lies after `now` on the client's 32-bit program clock: the signed 32-bit difference
// of their low 32 bits. A moment kept in 64 bits (a server time less the clock correction) and the
// clock's reading agree in their low 32 bits even where the clock has wrapped and the widened values
// would lie 2^32 apart, so every comparison with "now" goes through this difference.
inline int32_t Client_Time_Until(int64_t time, uint32_t now) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(time)) - now);
}

class DeltaTimeClass : public DeltaClass {
 public:
  explicit DeltaTimeClass(const char* name, int64_t initial = 0);

  static int32_t Type_Id();

  // A server time t: 0 stays 0, else t - correction (a null correction counts as 0).
  bool Read_Self(LinearBuffer& buffer, const int64_t* time_ref) override;
  // The stored time by the duration rule, without correction.
  bool Write_Self(LinearBuffer& buffer) override;
  // An "unsigned int" pair in wall-clock seconds.
  void Encode_KV(KVEncoderBase& encoder) override;

  int64_t Get_Time() const { return Time; }
  void Set_Time(int64_t time) { Time = time; }

 private:
  int64_t Time;
};

class DeltaInterpolatorClass : public DeltaContainerClass {
 public:
  explicit DeltaInterpolatorClass(const char* name);

  // Any update below discards the computed value.
  void Set_Changed(DeltaClass* node) override;
  void Encode_KV(KVEncoderBase& encoder) override;
  // The value at a moment of the program clock.
  float Get_Value(int64_t time);
  // The value at the client's 32-bit time `now`, taken against the end time by their signed 32-bit
  // difference (right across the clock's wrap).
  float Get_Value_At(uint32_t now);
  // The value now (cached within a millisecond and after the end).
  float Get_Current_Value();

  bool Is_Finished() const { return Finished; }

  DeltaTimeClass EndTime;
  DeltaTemplateClass<float> ChangePerTick;
  DeltaTemplateClass<float> StartValue;

 private:
  int64_t Widened_Now(uint32_t now) const;

  int64_t LastTime = 0;
  float CurrentValue = 0.0f;
  bool Finished = false;
};
