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
  // The value now (cached within a millisecond and after the end).
  float Get_Current_Value();

  bool Is_Finished() const { return Finished; }

  DeltaTimeClass EndTime;
  DeltaTemplateClass<float> ChangePerTick;
  DeltaTemplateClass<float> StartValue;

 private:
  int64_t LastTime = 0;
  float CurrentValue = 0.0f;
  bool Finished = false;
};
