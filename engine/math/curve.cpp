#include "engine/math/curve.h"

#include <cmath>

#include "app/dbgmgr/debug_report.h"
#include "engine/math/curve_io.h"

namespace {

constexpr uint32_t KEY3D_RECORD_SIZE = 16;
constexpr uint32_t KEY1D_RECORD_SIZE = 12;
constexpr uint32_t TANGENT3D_RECORD_SIZE = 24;
constexpr uint32_t TANGENT1D_RECORD_SIZE = 8;

#define CURVE_WARN(...) Debug_Warn("Curve", "warning", TESS_SOURCE_NAME, __LINE__, __VA_ARGS__)

// The fraction of t in [t0, t1]; 1 when the two times are equal (or out of order), so that a time at
// a shared key time lies at the end of the interval, as it does at every other key time.
float Interval_Fraction(float t, float t0, float t1) {
  const float width = t1 - t0;
  if (!(width > 0.0f)) return 1.0f;
  return (t - t0) / width;
}

// Index of the first key whose time is greater than or equal to t: where a new key goes.
template <class KeyVector>
int Insertion_Index(const KeyVector& keys, float t) {
  int index = 0;
  while (index < keys.Count() && keys[index].Time < t) ++index;
  return index;
}

// Smallest i with t <= time of key i + 1; the last interval when there is none (t not a number).
template <class KeyVector>
int Interval_Start(const KeyVector& keys, float t) {
  const int last = keys.Count() - 1;
  for (int i = 0; i < last; ++i) {
    if (t <= keys[i + 1].Time) return i;
  }
  return last - 1;
}

// Reads micro-chunks 0 (looping) and 1 (key count) of a parameters chunk.
void Read_Parameters(ChunkReaderClass& cload, bool& looping, uint32_t& key_count) {
  while (cload.Open_Micro_Chunk()) {
    if (cload.Cur_Micro_Chunk_ID() == 0) {
      uint8_t flag = 0;
      if (cload.Read(&flag, 1) == 1) looping = flag != 0;
    } else if (cload.Cur_Micro_Chunk_ID() == 1) {
      CurveIO::Read_U32(cload, key_count);
    }
    cload.Close_Micro_Chunk();
  }
}

bool Write_Parameters(ChunkWriterClass& csave, uint32_t chunk_id, bool looping, int key_count) {
  const uint8_t flag = looping ? 1 : 0;
  bool ok = csave.Begin_Chunk(chunk_id);
  ok &= csave.Begin_Micro_Chunk(0);
  ok &= csave.Write(&flag, 1) == 1;
  ok &= csave.End_Micro_Chunk();
  ok &= csave.Begin_Micro_Chunk(1);
  ok &= CurveIO::Write_U32(csave, static_cast<uint32_t>(key_count));
  ok &= csave.End_Micro_Chunk();
  ok &= csave.End_Chunk();
  return ok;
}

// How many records to read from the open chunk: the count the data promised, checked against the
// records the chunk holds whole. A short chunk is reported and `ok` cleared.
uint32_t Checked_Record_Count(const ChunkReaderClass& cload, uint32_t promised, uint32_t record_size,
                              const char* what, bool& ok) {
  const uint32_t held = CurveIO::Records_In_Chunk(cload, record_size);
  if (held < promised) {
    CURVE_WARN("curve data damaged: %u %s promised, %u held", promised, what, held);
    ok = false;
    return held;
  }
  return promised;
}

// Times must not be numbers of no kind, and must not fall.
template <class KeyVector>
bool Keys_In_Order(const KeyVector& keys) {
  for (int i = 0; i < keys.Count(); ++i) {
    if (std::isnan(keys[i].Time)) return false;
    if (i > 0 && keys[i].Time < keys[i - 1].Time) return false;
  }
  return true;
}

// The data of every curve: the parameters chunk, then the key records.
template <class KeyVector>
bool Save_Keys(ChunkWriterClass& csave, uint32_t parameters_id, uint32_t keys_id, bool looping, const KeyVector& keys) {
  bool ok = Write_Parameters(csave, parameters_id, looping, keys.Count());
  ok &= CurveIO::Write_Records(csave, keys_id, keys);
  return ok;
}

template <class KeyVector>
bool Load_Keys(ChunkReaderClass& cload, uint32_t parameters_id, uint32_t keys_id, uint32_t record_size, bool& looping,
               KeyVector& keys) {
  keys.Delete_All(false);
  uint32_t key_count = 0;
  bool ok = true;
  while (cload.Open_Chunk()) {
    const uint32_t id = cload.Cur_Chunk_ID();
    if (id == parameters_id) {
      Read_Parameters(cload, looping, key_count);
    } else if (id == keys_id) {
      const uint32_t count = Checked_Record_Count(cload, key_count, record_size, "keys", ok);
      CurveIO::Read_Records(cload, count, keys, ok);
    }
    cload.Close_Chunk();
  }
  if (static_cast<uint32_t>(keys.Count()) != key_count && ok) {
    CURVE_WARN("curve data damaged: %u keys promised, %d read", key_count, keys.Count());
    ok = false;
  }
  if (!Keys_In_Order(keys)) {
    CURVE_WARN("curve data damaged: key times out of order");
    ok = false;
  }
  return ok;
}

// The Hermite layout: the curve's data wrapped in curve_id (read by load_curve), then one tangent
// record per key in tangents_id. Clears `ok` on damage; true when the curve chunk was there.
template <class KeyVector, class TangentVector, class LoadCurve>
bool Load_Hermite_Chunks(ChunkReaderClass& cload, uint32_t curve_id, LoadCurve load_curve, uint32_t tangents_id,
                         uint32_t record_size, const KeyVector& keys, TangentVector& tangents, bool& ok) {
  const bool found = CurveIO::Load_Wrapped_With_Records(
      cload, curve_id, [&] { ok &= load_curve(); }, tangents_id,
      [&] {
        const uint32_t count =
            Checked_Record_Count(cload, static_cast<uint32_t>(keys.Count()), record_size, "tangents", ok);
        CurveIO::Read_Records(cload, count, tangents, ok);
      });
  if (tangents.Count() != keys.Count() && ok) {
    CURVE_WARN("curve data damaged: %d keys but %d tangents", keys.Count(), tangents.Count());
    ok = false;
  }
  return found;
}

}  // namespace

HermiteBasisStruct Hermite_Basis(float s) {
  const float s2 = s * s;
  const float s3 = s2 * s;
  return {2.0f * s3 - 3.0f * s2 + 1.0f, 3.0f * s2 - 2.0f * s3, s3 - 2.0f * s2 + s, s3 - s2};
}

// ===================================================================================================
// Curve3DClass

Curve3DClass::Curve3DClass() { Keys.Set_Growth_Step(10); }
Curve3DClass::~Curve3DClass() = default;

bool Curve3DClass::Is_Valid_Index(int index) const {
  if (index >= 0 && index < Keys.Count()) return true;
  CURVE_WARN("key %d of a curve with %d keys", index, Keys.Count());
  return false;
}

void Curve3DClass::Evaluate(float /*time*/, Vector3* /*set_val*/) {}

void Curve3DClass::Get_Key(int index, Vector3* set_point, float* set_t) const {
  const bool valid = Is_Valid_Index(index);
  if (set_point != nullptr) *set_point = valid ? Keys[index].Point : Vector3(0.0f, 0.0f, 0.0f);
  if (set_t != nullptr) *set_t = valid ? Keys[index].Time : 0.0f;
}

void Curve3DClass::Set_Key(int index, const Vector3& point) {
  if (Is_Valid_Index(index)) Keys[index].Point = point;
}

int Curve3DClass::Add_Key(const Vector3& point, float t) {
  const int index = Insertion_Index(Keys, t);
  KeyStruct key;
  key.Point = point;
  key.Time = t;
  Keys.Insert(index, key);
  return index;
}

void Curve3DClass::Remove_Key(int index) {
  if (Is_Valid_Index(index)) Keys.Delete_Index(index);
}

void Curve3DClass::Clear_Keys() { Keys.Delete_All(false); }

void Curve3DClass::Find_Interval(float time, int* i0, int* i1, float* t) const {
  const int i = Interval_Start(Keys, time);
  *i0 = i;
  *i1 = i + 1;
  *t = Interval_Fraction(time, Keys[i].Time, Keys[i + 1].Time);
}

bool Curve3DClass::Save(ChunkWriterClass& csave) {
  return Save_Keys(csave, CHUNKID_CURVE3D_PARAMETERS, CHUNKID_CURVE3D_KEYS, IsLooping, Keys);
}

bool Curve3DClass::Load(ChunkReaderClass& cload) {
  return Load_Keys(cload, CHUNKID_CURVE3D_PARAMETERS, CHUNKID_CURVE3D_KEYS, KEY3D_RECORD_SIZE, IsLooping, Keys);
}

// ===================================================================================================
// LinearCurve3DClass

bool LinearCurve3DClass::Save(ChunkWriterClass& csave) {
  return CurveIO::Save_Wrapped(csave, CHUNKID_LINEARCURVE3D, [&] { return Curve3DClass::Save(csave); });
}

bool LinearCurve3DClass::Load(ChunkReaderClass& cload) {
  Keys.Delete_All(false);
  return CurveIO::Load_Wrapped(cload, CHUNKID_LINEARCURVE3D, [&] { return Curve3DClass::Load(cload); });
}

void LinearCurve3DClass::Evaluate(float time, Vector3* set_val) {
  if (set_val == nullptr) return;
  const int n = Keys.Count();
  if (n == 0) {
    *set_val = Vector3(0.0f, 0.0f, 0.0f);
    return;
  }
  if (time < Keys[0].Time) {
    *set_val = Keys[0].Point;
    return;
  }
  if (time >= Keys[n - 1].Time || n == 1) {
    *set_val = Keys[n - 1].Point;
    return;
  }
  int i0, i1;
  float s;
  Find_Interval(time, &i0, &i1, &s);
  *set_val = Keys[i0].Point + (Keys[i1].Point - Keys[i0].Point) * s;
}

// ===================================================================================================
// HermiteCurve3DClass

HermiteCurve3DClass::HermiteCurve3DClass() { Tangents.Set_Growth_Step(10); }

void HermiteCurve3DClass::Match_Tangents_To_Keys() {
  if (CurveIO::Match_Count(Tangents, Keys.Count(), TangentStruct())) TangentsDirty = true;
}

void HermiteCurve3DClass::Set_Looping(bool onoff) {
  if (onoff != IsLooping) TangentsDirty = true;
  IsLooping = onoff;
}

void HermiteCurve3DClass::Set_Key(int index, const Vector3& point) {
  if (!Is_Valid_Index(index)) return;
  Curve3DClass::Set_Key(index, point);
  TangentsDirty = true;
}

int HermiteCurve3DClass::Add_Key(const Vector3& point, float t) {
  Match_Tangents_To_Keys();
  const int index = Curve3DClass::Add_Key(point, t);
  Tangents.Insert(index, TangentStruct());
  TangentsDirty = true;
  return index;
}

void HermiteCurve3DClass::Remove_Key(int index) {
  if (!Is_Valid_Index(index)) return;
  Match_Tangents_To_Keys();
  Curve3DClass::Remove_Key(index);
  Tangents.Delete_Index(index);
  TangentsDirty = true;
}

void HermiteCurve3DClass::Clear_Keys() {
  Curve3DClass::Clear_Keys();
  Tangents.Delete_All(false);
  TangentsDirty = true;
}

void HermiteCurve3DClass::Set_Tangents(int index, const Vector3& in_tangent, const Vector3& out_tangent) {
  if (!Is_Valid_Index(index)) return;
  Match_Tangents_To_Keys();
  Tangents[index].InTangent = in_tangent;
  Tangents[index].OutTangent = out_tangent;
}

void HermiteCurve3DClass::Get_Tangents(int index, Vector3* set_in, Vector3* set_out) {
  const bool valid = Is_Valid_Index(index);
  if (valid) Match_Tangents_To_Keys();
  if (set_in != nullptr) *set_in = valid ? Tangents[index].InTangent : Vector3(0.0f, 0.0f, 0.0f);
  if (set_out != nullptr) *set_out = valid ? Tangents[index].OutTangent : Vector3(0.0f, 0.0f, 0.0f);
}

void HermiteCurve3DClass::Evaluate(float time, Vector3* set_val) {
  if (set_val == nullptr) return;
  const int n = Keys.Count();
  if (n == 0) {
    *set_val = Vector3(0.0f, 0.0f, 0.0f);
    return;
  }
  if (n == 1 || time < Keys[0].Time) {
    *set_val = Keys[0].Point;
    return;
  }
  if (time > Keys[n - 1].Time) {
    *set_val = Keys[n - 1].Point;
    return;
  }
  Update_If_Dirty();
  int i0, i1;
  float s;
  Find_Interval(time, &i0, &i1, &s);
  const HermiteBasisStruct h = Hermite_Basis(s);
  *set_val = Keys[i0].Point * h.H0 + Keys[i1].Point * h.H1 + Tangents[i0].OutTangent * h.T0 +
             Tangents[i1].InTangent * h.T1;
}

void HermiteCurve3DClass::Evaluate_Derivative(float time, Vector3* set_val) {
  if (set_val == nullptr) return;
  const int n = Keys.Count();
  if (n < 2) {
    *set_val = Vector3(0.0f, 0.0f, 0.0f);
    return;
  }
  if (time < Keys[0].Time) time = Keys[0].Time;
  if (time > Keys[n - 1].Time) time = Keys[n - 1].Time;
  Update_If_Dirty();
  int i0, i1;
  float s;
  Find_Interval(time, &i0, &i1, &s);
  const float s2 = s * s;
  *set_val = Keys[i0].Point * (6.0f * s2 - 6.0f * s) + Keys[i1].Point * (6.0f * s - 6.0f * s2) +
             Tangents[i0].OutTangent * (3.0f * s2 - 4.0f * s + 1.0f) + Tangents[i1].InTangent * (3.0f * s2 - 2.0f * s);
}

bool HermiteCurve3DClass::Save_Hermite_Layout(ChunkWriterClass& csave) {
  Match_Tangents_To_Keys();
  bool ok = CurveIO::Save_Wrapped(csave, CHUNKID_HERMITE3D_CURVE, [&] { return Curve3DClass::Save(csave); });
  ok &= CurveIO::Write_Records(csave, CHUNKID_HERMITE3D_TANGENTS, Tangents);
  return ok;
}

bool HermiteCurve3DClass::Load_Hermite_Layout(ChunkReaderClass& cload) {
  Keys.Delete_All(false);
  Tangents.Delete_All(false);
  bool ok = true;
  const bool found = Load_Hermite_Chunks(
      cload, CHUNKID_HERMITE3D_CURVE, [&] { return Curve3DClass::Load(cload); }, CHUNKID_HERMITE3D_TANGENTS,
      TANGENT3D_RECORD_SIZE, Keys, Tangents, ok);
  Match_Tangents_To_Keys();
  // The 3D kinds bring their tangents up to date on first use.
  TangentsDirty = true;
  return ok && found;
}

bool HermiteCurve3DClass::Save(ChunkWriterClass& csave) { return Save_Hermite_Layout(csave); }
bool HermiteCurve3DClass::Load(ChunkReaderClass& cload) { return Load_Hermite_Layout(cload); }

// ===================================================================================================
// Curve1DClass

Curve1DClass::Curve1DClass() { Keys.Set_Growth_Step(10); }
Curve1DClass::Curve1DClass(const Curve1DClass& other) = default;
Curve1DClass::~Curve1DClass() = default;

Curve1DClass& Curve1DClass::operator=(const Curve1DClass& other) {
  if (&other != this) {
    PersistentObjectClass::operator=(other);
    IsLooping = other.IsLooping;
    Keys = other.Keys;
    Keys_Replaced();
  }
  return *this;
}

bool Curve1DClass::Is_Valid_Index(int index) const {
  if (index >= 0 && index < Keys.Count()) return true;
  CURVE_WARN("key %d of a curve with %d keys", index, Keys.Count());
  return false;
}

void Curve1DClass::Evaluate(float /*time*/, float* /*set_val*/) {}

void Curve1DClass::Get_Key(int index, float* set_value, float* set_t, uint32_t* set_extra) const {
  const bool valid = Is_Valid_Index(index);
  if (set_value != nullptr) *set_value = valid ? Keys[index].Value : 0.0f;
  if (set_t != nullptr) *set_t = valid ? Keys[index].Time : 0.0f;
  if (set_extra != nullptr) *set_extra = valid ? Keys[index].Extra : 0u;
}

void Curve1DClass::Set_Key(int index, float value, uint32_t extra) {
  if (!Is_Valid_Index(index)) return;
  Keys[index].Value = value;
  Keys[index].Extra = extra;
}

int Curve1DClass::Add_Key(float value, float t, uint32_t extra) {
  const int index = Insertion_Index(Keys, t);
  KeyStruct key;
  key.Value = value;
  key.Time = t;
  key.Extra = extra;
  Keys.Insert(index, key);
  return index;
}

void Curve1DClass::Remove_Key(int index) {
  if (Is_Valid_Index(index)) Keys.Delete_Index(index);
}

void Curve1DClass::Clear_Keys() { Keys.Delete_All(false); }

void Curve1DClass::Find_Interval(float time, int* i0, int* i1, float* t) const {
  const int last = Keys.Count() - 1;
  if (IsLooping && (time < Keys[0].Time || time > Keys[last].Time)) {
    // The wrap interval from the last key back to the first, over a period of 1.
    const float first_time = Keys[0].Time;
    const float last_time = Keys[last].Time;
    const float width = 1.0f - last_time + first_time;
    *i0 = last;
    *i1 = 0;
    if (!(width > 0.0f)) {
      *t = 1.0f;  // the last key closes the period: no time between it and the first
    } else if (time < first_time) {
      *t = (time + 1.0f - last_time) / width;
    } else {
      *t = (time - last_time) / width;
    }
    return;
  }
  const int i = Interval_Start(Keys, time);
  *i0 = i;
  *i1 = i + 1;
  *t = Interval_Fraction(time, Keys[i].Time, Keys[i + 1].Time);
}

bool Curve1DClass::Save(ChunkWriterClass& csave) {
  return Save_Keys(csave, CHUNKID_CURVE1D_PARAMETERS, CHUNKID_CURVE1D_KEYS, IsLooping, Keys);
}

bool Curve1DClass::Load(ChunkReaderClass& cload) {
  return Load_Keys(cload, CHUNKID_CURVE1D_PARAMETERS, CHUNKID_CURVE1D_KEYS, KEY1D_RECORD_SIZE, IsLooping, Keys);
}

// ===================================================================================================
// LinearCurve1DClass

bool LinearCurve1DClass::Save(ChunkWriterClass& csave) {
  return CurveIO::Save_Wrapped(csave, CHUNKID_LINEARCURVE1D, [&] { return Curve1DClass::Save(csave); });
}

bool LinearCurve1DClass::Load(ChunkReaderClass& cload) {
  Keys.Delete_All(false);
  return CurveIO::Load_Wrapped(cload, CHUNKID_LINEARCURVE1D, [&] { return Curve1DClass::Load(cload); });
}

void LinearCurve1DClass::Evaluate(float time, float* set_val) {
  if (set_val == nullptr) return;
  const int n = Keys.Count();
  if (n == 0) {
    *set_val = 0.0f;
    return;
  }
  if (n == 1) {
    *set_val = Keys[0].Value;
    return;
  }
  if (!IsLooping) {
    if (time < Keys[0].Time) {
      *set_val = Keys[0].Value;
      return;
    }
    if (time >= Keys[n - 1].Time) {
      *set_val = Keys[n - 1].Value;
      return;
    }
  }
  int i0, i1;
  float s;
  Find_Interval(time, &i0, &i1, &s);
  *set_val = Keys[i0].Value + (Keys[i1].Value - Keys[i0].Value) * s;
}

// ===================================================================================================
// HermiteCurve1DClass

HermiteCurve1DClass::HermiteCurve1DClass() { Tangents.Set_Growth_Step(10); }

void HermiteCurve1DClass::Keys_Replaced() {
  Match_Tangents_To_Keys();
  TangentsDirty = true;
}

void HermiteCurve1DClass::Match_Tangents_To_Keys() {
  if (CurveIO::Match_Count(Tangents, Keys.Count(), TangentStruct())) TangentsDirty = true;
}

void HermiteCurve1DClass::Set_Looping(bool onoff) {
  if (onoff != IsLooping) TangentsDirty = true;
  IsLooping = onoff;
}

void HermiteCurve1DClass::Set_Key(int index, float value, uint32_t extra) {
  if (!Is_Valid_Index(index)) return;
  Curve1DClass::Set_Key(index, value, extra);
  TangentsDirty = true;
}

int HermiteCurve1DClass::Add_Key(float value, float t, uint32_t extra) {
  Match_Tangents_To_Keys();
  const int index = Curve1DClass::Add_Key(value, t, extra);
  Tangents.Insert(index, TangentStruct());
  TangentsDirty = true;
  return index;
}

void HermiteCurve1DClass::Remove_Key(int index) {
  if (!Is_Valid_Index(index)) return;
  Match_Tangents_To_Keys();
  Curve1DClass::Remove_Key(index);
  Tangents.Delete_Index(index);
  TangentsDirty = true;
}

void HermiteCurve1DClass::Clear_Keys() {
  Curve1DClass::Clear_Keys();
  Tangents.Delete_All(false);
  TangentsDirty = true;
}

void HermiteCurve1DClass::Set_Tangents(int index, float in_tangent, float out_tangent) {
  if (!Is_Valid_Index(index)) return;
  Match_Tangents_To_Keys();
  Tangents[index].InTangent = in_tangent;
  Tangents[index].OutTangent = out_tangent;
}

void HermiteCurve1DClass::Get_Tangents(int index, float* set_in, float* set_out) {
  const bool valid = Is_Valid_Index(index);
  if (valid) Match_Tangents_To_Keys();
  if (set_in != nullptr) *set_in = valid ? Tangents[index].InTangent : 0.0f;
  if (set_out != nullptr) *set_out = valid ? Tangents[index].OutTangent : 0.0f;
}

void HermiteCurve1DClass::Evaluate(float time, float* set_val) {
  if (set_val == nullptr) return;
  const int n = Keys.Count();
  if (n == 0) {
    *set_val = 0.0f;
    return;
  }
  if (n == 1) {
    *set_val = Keys[0].Value;
    return;
  }
  if (!IsLooping) {
    if (time < Keys[0].Time) {
      *set_val = Keys[0].Value;
      return;
    }
    if (time > Keys[n - 1].Time) {
      *set_val = Keys[n - 1].Value;
      return;
    }
  }
  Update_If_Dirty();
  int i0, i1;
  float s;
  Find_Interval(time, &i0, &i1, &s);
  const HermiteBasisStruct h = Hermite_Basis(s);
  *set_val = Keys[i0].Value * h.H0 + Keys[i1].Value * h.H1 + Tangents[i0].OutTangent * h.T0 +
             Tangents[i1].InTangent * h.T1;
}

bool HermiteCurve1DClass::Save_Hermite_Layout(ChunkWriterClass& csave) {
  Update_If_Dirty();
  bool ok = CurveIO::Save_Wrapped(csave, CHUNKID_HERMITE1D_CURVE, [&] { return Curve1DClass::Save(csave); });
  ok &= CurveIO::Write_Records(csave, CHUNKID_HERMITE1D_TANGENTS, Tangents);
  return ok;
}

bool HermiteCurve1DClass::Load_Hermite_Layout(ChunkReaderClass& cload) {
  Keys.Delete_All(false);
  Tangents.Delete_All(false);
  bool ok = true;
  const bool found = Load_Hermite_Chunks(
      cload, CHUNKID_HERMITE1D_CURVE, [&] { return Curve1DClass::Load(cload); }, CHUNKID_HERMITE1D_TANGENTS,
      TANGENT1D_RECORD_SIZE, Keys, Tangents, ok);
  // Loaded tangents count as up to date; missing ones are made up again.
  TangentsDirty = false;
  Match_Tangents_To_Keys();
  return ok && found;
}

bool HermiteCurve1DClass::Save(ChunkWriterClass& csave) { return Save_Hermite_Layout(csave); }
bool HermiteCurve1DClass::Load(ChunkReaderClass& cload) { return Load_Hermite_Layout(cload); }
