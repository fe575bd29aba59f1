/*
 * Keeps moments as 64-bit client milliseconds and works out ramps from them. A time leaf takes
 * four bytes off the wire, corrects them to the client clock and shows them as wall-clock seconds.
 * The interpolator derives its value from its three child leaves on request and keeps the last
 * result until Set_Changed drops it.
 */
#include "app/shared/auxdata/delta_time.h"

#include <climits>
#include <ctime>

#include "app/dbgmgr/program_clock.h"
#include "base/report/debug_report.h"

int32_t Duration_To_Int32(int64_t value) {
  // Clamping keeps the cast below in range: 3,000,000,000 comes back as 2,147,483,647.
  if (value > INT_MAX) {
    Fail_If_Reported("Time > INT_MAX", TESS_SOURCE_NAME, __LINE__);
    return INT_MAX;
  }
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int32_t>(value);
}

// ---- DeltaTimeClass ------------------------------------------------------------------------------

int32_t DeltaTimeClass::Type_Id() {
  static const int32_t id = Next_Delta_Type_Id();
  return id;
}

DeltaTimeClass::DeltaTimeClass(const char* name, int64_t initial) : DeltaClass(name), Time(initial) {
  TypeId = Type_Id();
}

bool DeltaTimeClass::Read_Self(LinearBuffer& buffer, const int64_t* time_ref) {
  uint8_t bytes[4];
  if (buffer.Read(bytes, 4) != 4) {
    Delta_Report_Short_Value();
    return false;
  }
  const int32_t t = static_cast<int32_t>(Delta_Get_U32(bytes));
  // Zero is tested before the correction so that "none" does not turn into a real moment. With a
  // correction of 1200, a server time of 5000 is stored as 3800.
  Time = (t == 0) ? 0 : static_cast<int64_t>(t) - (time_ref ? *time_ref : 0);
  return true;
}

bool DeltaTimeClass::Write_Self(LinearBuffer& buffer) {
  uint8_t bytes[4];
  Delta_Put_U32(bytes, static_cast<uint32_t>(Duration_To_Int32(Time)));
  if (buffer.Write(bytes, 4) != 4) {
    Delta_Report_Write_Refused();
    return false;
  }
  return true;
}

namespace {

class WallSecondsAccessor : public KVValueAccessor<uint32_t> {
 public:
  explicit WallSecondsAccessor(DeltaTimeClass* leaf) : Leaf(leaf) {}
  uint32_t Get() const override {
    if (Leaf->Get_Time() == 0) return 0;
    const int64_t wall = static_cast<int64_t>(std::time(nullptr));
    // The moment's distance from the program clock is added to the wall clock. With wall 1000 s,
    // program clock 5000 and stored time 65000, this gives 1,060,000 ms, shown as 1060.
    const int64_t ms = wall * 1000 + Leaf->Get_Time() - static_cast<int64_t>(Get_Program_Time_Ms());
    return static_cast<uint32_t>(Duration_To_Int32(ms / 1000));
  }
  void Set(const uint32_t& seconds) override {
    const int64_t wall = static_cast<int64_t>(std::time(nullptr));
    // The inverse of Get: 1060 at wall 1000 and program clock 5000 gives 65000. The subtraction is
    // signed 64-bit, so seconds already past work too.
    Leaf->Set_Time((static_cast<int64_t>(seconds) - wall) * 1000 + static_cast<int64_t>(Get_Program_Time_Ms()));
  }
  std::unique_ptr<KVValueAccessor<uint32_t>> Clone() const override {
    return std::make_unique<WallSecondsAccessor>(Leaf);
  }

 private:
  DeltaTimeClass* Leaf;
};

class CurrentValueAccessor : public KVValueAccessor<float> {
 public:
  explicit CurrentValueAccessor(DeltaInterpolatorClass* node) : Node(node) {}
  float Get() const override { return Node->Get_Current_Value(); }
  // The value is computed from the child leaves, so a set has nothing to store and is ignored.
  void Set(const float&) override {}
  std::unique_ptr<KVValueAccessor<float>> Clone() const override { return std::make_unique<CurrentValueAccessor>(Node); }

 private:
  DeltaInterpolatorClass* Node;
};

}  // namespace

void DeltaTimeClass::Encode_KV(KVEncoderBase& encoder) {
  encoder.Add_Typed<KVUnsignedTraits>(static_cast<int>(AccessMask), Name.Get_Text(),
                                      std::make_unique<WallSecondsAccessor>(this));
}

// ---- DeltaInterpolatorClass ----------------------------------------------------------------------

DeltaInterpolatorClass::DeltaInterpolatorClass(const char* name)
    : DeltaContainerClass(name), EndTime("EndTime"), ChangePerTick("ChangePerTick"), StartValue("StartValue") {
  Add_Child(&EndTime);
  Add_Child(&ChangePerTick);
  Add_Child(&StartValue);
}

void DeltaInterpolatorClass::Set_Changed(DeltaClass* node) {
  // Without this reset Get_Current_Value would go on returning the old ramp's end value. LastTime
  // goes too, because it was widened against the previous end time.
  Finished = false;
  LastTime = 0;
  CurrentValue = 0.0f;
  DeltaContainerClass::Set_Changed(node);
}

void DeltaInterpolatorClass::Encode_KV(KVEncoderBase& encoder) {
  encoder.Push_Prefix(Name.Get_Text());
  encoder.Push_Flags();
  encoder.Set_Flags(encoder.Get_Flags() & static_cast<int>(AccessMask));
  EndTime.Encode_KV(encoder);
  ChangePerTick.Encode_KV(encoder);
  // The computed value is listed here instead of StartValue, which gets no pair of its own.
  encoder.Add_Typed<KVFloatTraits>(4, "CurrentValue", std::make_unique<CurrentValueAccessor>(this));
  encoder.Pop_Flags();
  encoder.Pop_Prefix();
}

float DeltaInterpolatorClass::Get_Value(int64_t time) {
  const float r = ChangePerTick.Value;
  const float s = StartValue.Value;
  // A zero rate means a constant: the end time is ignored and nothing is cached.
  if (r == 0.0f) return s;
  if (time >= EndTime.Get_Time()) {
    Finished = true;
    CurrentValue = r >= 0.0f ? 1.0f : 0.0f;
    return CurrentValue;
  }
  const int32_t d = Duration_To_Int32(EndTime.Get_Time() - time);
  const float h = static_cast<float>(d) * r;
  float v;
  if (r > 0.0f) {
    // Rising ramps reach 1 at the end time. At 0.001 per ms with 250 ms left the value is 0.75, or
    // 0.8 if the start value is 0.8.
    v = 1.0f - h;
    if (v < 0.0f) v = 0.0f;
    if (v < s) v = s;
  } else {
    // Falling ramps reach 0 at the end time: -0.001 per ms with 250 ms left gives 0.25, capped by
    // the start value.
    v = -h;
    if (v > 1.0f) v = 1.0f;
    if (v > s) v = s;
  }
  CurrentValue = v;
  LastTime = time;
  return v;
}

float DeltaInterpolatorClass::Get_Value_At(uint32_t now) {
  return Get_Value(Widened_Now(now));
}

// `now` widened to 64 bits on the side of the end time: the two differ by their 32-bit difference.
int64_t DeltaInterpolatorClass::Widened_Now(uint32_t now) const {
  // With an end of 2^32 + 100 and a clock reading of 40, the difference is 60 and the result 2^32
  // + 40.
  const int64_t end = EndTime.Get_Time();
  return end - Client_Time_Until(end, now);
}

float DeltaInterpolatorClass::Get_Current_Value() {
  const int64_t now = Widened_Now(Get_Program_Time_Ms());
  // Get_Value also moves LastTime, so asking it for a future moment before the end can trip this
  // check on the next call.
  if (LastTime > now) G_Assert_Failed("time >= LastTime", TESS_SOURCE_NAME, __LINE__);
  if (Finished || now == LastTime) return CurrentValue;
  return Get_Value(now);
}
