/*
 * Keeps keys sorted by time, interpolates between them linearly or with cubic Hermite weights, and
 * saves and loads them as chunks. Evaluation settles the empty, single-key and clamped cases
 * first, then takes two keys and a fraction from Find_Interval and blends their values. The
 * Hermite kind holds a tangent list parallel to the keys: hooks called when keys are inserted,
 * removed, cleared or given new values keep the list aligned and set a dirty flag, which the next
 * evaluation between keys works off. Loading keeps the complete records of damaged data but
 * returns false.
 */
#include "engine/math/curve.h"

#include <cmath>

#include "base/report/debug_report.h"
#include "engine/math/curve_io.h"

namespace {

// The fraction of t in [t0, t1]; 1 when the two times are equal (or out of order), so that a time at
// a shared key time lies at the end of the interval, as it does at every other key time.
float Interval_Fraction(float t, float t0, float t1) {
  const float width = t1 - t0;
  // The negated test also catches a NaN width, so the division below only runs with a positive
  // divisor.
  if (!(width > 0.0f)) return 1.0f;
  return (t - t0) / width;
}

// Index of the first key whose time is greater than or equal to t: where a new key goes.
template <class KeyVector>
int Insertion_Index(const KeyVector& keys, float t) {
  // The strict comparison in the loop puts a new key ahead of its equals: with times 0, 1, 1, 2 a
  // key at 1 gets index 1, and one at 3 gets index 4, the end of the list.
  int index = 0;
  while (index < keys.Count() && keys[index].Time < t) ++index;
  return index;
}

// Smallest i with t <= time of key i + 1; the last interval when there is none (t not a number).
template <class KeyVector>
int Interval_Start(const KeyVector& keys, float t) {
  // Needs at least two keys, or the fallback below would return a negative index. With times 0, 1,
  // 1, 2 a time of 1 yields 0, so the zero-width interval between the equal keys is passed over. A
  // time before the first key also yields 0.
  const int last = keys.Count() - 1;
  for (int i = 0; i < last; ++i) {
    if (t <= keys[i + 1].Time) return i;
  }
  return last - 1;
}

// Reads micro-chunks 0 (looping) and 1 (key count) of a parameters chunk.
void Read_Parameters(ChunkReaderClass& cload, bool& looping, uint32_t& key_count) {
  // A value whose micro-chunk is absent keeps what the caller put in it, so both arguments must be
  // initialised beforehand. Micro-chunks with other ids are closed unread.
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
  // The &= operator does not short-circuit, so after a failed write the remaining calls still run
  // and each begun chunk gets its matching end.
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
  // Surplus records are ignored and missing ones shorten the read: 3 promised and 5 held gives 3,
  // while 5 promised and 3 held gives 3 and clears ok. The flag is never set back to true here, so
  // earlier failures survive.
  const uint32_t held = CurveIO::Records_In_Chunk(cload, record_size);
  if (held < promised) {
    DEBUG_WARN("Curve", "curve data damaged: %u %s promised, %u held", promised, what, held);
    ok = false;
    return held;
  }
  return promised;
}

// Times must not be numbers of no kind, and must not fall.
template <class KeyVector>
bool Keys_In_Order(const KeyVector& keys) {
  for (int i = 0; i < keys.Count(); ++i) {
    // NaN needs its own test, because comparing it with a neighbour is false and would pass as
    // ordered. Equal times are allowed.
    if (std::isnan(keys[i].Time)) return false;
    if (i > 0 && keys[i].Time < keys[i - 1].Time) return false;
  }
  return true;
}

}  // namespace

HermiteBasisStruct Hermite_Basis(float s) {
  // At s = 0 the weights are 1, 0, 0, 0 and at s = 1 they are 0, 1, 0, 0, so the curve passes
  // through its keys. At s = 0.5 they are 0.5, 0.5, 0.125, -0.125.
  const float s2 = s * s;
  const float s3 = s2 * s;
  return {2.0f * s3 - 3.0f * s2 + 1.0f, 3.0f * s2 - 2.0f * s3, s3 - 2.0f * s2 + s, s3 - s2};
}

// ===================================================================================================
// CurveTemplate

template <class KindType>
CurveTemplate<KindType>::CurveTemplate() {
  Keys.Set_Growth_Step(10);
}

template <class KindType>
bool CurveTemplate<KindType>::Is_Valid_Index(int index) const {
  if (index >= 0 && index < Keys.Count()) return true;
  DEBUG_WARN("Curve", "key %d of a curve with %d keys", index, Keys.Count());
  return false;
}

template <class KindType>
int CurveTemplate<KindType>::Insert_Key(const KeyStruct& key) {
  // Must come before the insertion: Key_Inserted adds a record at the same index, which lines up
  // only if the derived list already had one record per old key.
  Match_Records_To_Keys();
  const int index = Insertion_Index(Keys, key.Time);
  Keys.Insert(index, key);
  Key_Inserted(index);
  return index;
}

template <class KindType>
void CurveTemplate<KindType>::Remove_Key(int index) {
  if (!Is_Valid_Index(index)) return;
  // Same order as in Insert_Key: the record at this index must exist before Key_Removed deletes
  // it.
  Match_Records_To_Keys();
  Keys.Delete_Index(index);
  Key_Removed(index);
}

template <class KindType>
void CurveTemplate<KindType>::Clear_Keys() {
  Keys.Delete_All(false);
  Keys_Cleared();
}

template <class KindType>
void CurveTemplate<KindType>::Find_Interval(float time, int* i0, int* i1, float* t) const {
  const int last = Keys.Count() - 1;
  if (Kind::LOOPING_WRAPS && IsLooping && (time < Keys[0].Time || time > Keys[last].Time)) {
    // The wrap interval from the last key back to the first, over a period of 1.
    const float first_time = Keys[0].Time;
    const float last_time = Keys[last].Time;
    // With keys at 0.2 and 0.7 the width is 0.5; time 0.9 gives fraction 0.4 and time 0.1 gives
    // 0.8. The time is not reduced by whole periods, so the fraction stays within 0 to 1 only for
    // times from last_time - 1 to first_time + 1.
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
  // The Evaluate methods handle times outside the keys before calling when the curve does not
  // wrap; this branch does no clamping of its own.
  const int i = Interval_Start(Keys, time);
  *i0 = i;
  *i1 = i + 1;
  *t = Interval_Fraction(time, Keys[i].Time, Keys[i + 1].Time);
}

template <class KindType>
bool CurveTemplate<KindType>::Save(ChunkWriterClass& csave) {
  // The parameters go first because Load checks the keys chunk against the count read from them.
  bool ok = Write_Parameters(csave, Kind::PARAMETERS_CHUNK, IsLooping, Keys.Count());
  ok &= CurveIO::Write_Records(csave, Kind::KEYS_CHUNK, Keys);
  return ok;
}

template <class KindType>
bool CurveTemplate<KindType>::Load(ChunkReaderClass& cload) {
  // The key hooks are not run during loading, so a derived kind with per-key records must reset
  // and match them itself, as Load_Hermite_Layout does.
  Keys.Delete_All(false);
  uint32_t key_count = 0;
  bool ok = true;
  while (cload.Open_Chunk()) {
    const uint32_t id = cload.Cur_Chunk_ID();
    if (id == Kind::PARAMETERS_CHUNK) {
      Read_Parameters(cload, IsLooping, key_count);
    } else if (id == Kind::KEYS_CHUNK) {
      const uint32_t count = Checked_Record_Count(cload, key_count, Kind::KEY_RECORD_SIZE, "keys", ok);
      CurveIO::Read_Records(cload, count, Keys, ok);
    }
    cload.Close_Chunk();
  }
  // Catches a promised count with no keys chunk to fill it. The ok test avoids a second report
  // when a short chunk was already reported.
  if (static_cast<uint32_t>(Keys.Count()) != key_count && ok) {
    DEBUG_WARN("Curve", "curve data damaged: %u keys promised, %d read", key_count, Keys.Count());
    ok = false;
  }
  // Keys in the wrong order are kept as read, not sorted; only the result tells the caller.
  if (!Keys_In_Order(Keys)) {
    DEBUG_WARN("Curve", "curve data damaged: key times out of order");
    ok = false;
  }
  return ok;
}

// ===================================================================================================
// LinearCurveTemplate

template <class Base>
bool LinearCurveTemplate<Base>::Save(ChunkWriterClass& csave) {
  return CurveIO::Save_Wrapped(csave, Kind::LINEAR_CHUNK, [&] { return Base::Save(csave); });
}

template <class Base>
bool LinearCurveTemplate<Base>::Load(ChunkReaderClass& cload) {
  // Base::Load empties the keys too, but it runs only from the callback; clearing here keeps old
  // keys from surviving when the callback is not reached.
  this->Keys.Delete_All(false);
  return CurveIO::Load_Wrapped(cload, Kind::LINEAR_CHUNK, [&] { return Base::Load(cload); });
}

template <class Base>
void LinearCurveTemplate<Base>::Evaluate(float time, ValueType* set_val) {
  if (set_val == nullptr) return;
  const auto& keys = this->Keys;
  const int n = keys.Count();
  if (n == 0) {
    *set_val = ValueType{};
    return;
  }
  if (n == 1) {
    *set_val = Kind::Value_Of(keys[0]);
    return;
  }
  // Wrapping curves skip the end clamps, since Find_Interval gives them the interval from the last
  // key to the first.
  if (!(Kind::LOOPING_WRAPS && this->IsLooping)) {
    if (time < keys[0].Time) {
      *set_val = Kind::Value_Of(keys[0]);
      return;
    }
    // The >= matters when the final keys share a time: with times 0, 1, 1 a time of 1 returns the
    // third key, where Find_Interval would end at the second.
    if (time >= keys[n - 1].Time) {
      *set_val = Kind::Value_Of(keys[n - 1]);
      return;
    }
  }
  int i0, i1;
  float s;
  this->Find_Interval(time, &i0, &i1, &s);
  *set_val = Kind::Value_Of(keys[i0]) + (Kind::Value_Of(keys[i1]) - Kind::Value_Of(keys[i0])) * s;
}

// ===================================================================================================
// HermiteCurveTemplate

template <class Base>
HermiteCurveTemplate<Base>::HermiteCurveTemplate() {
  Tangents.Set_Growth_Step(10);
}

template <class Base>
void HermiteCurveTemplate<Base>::Match_Tangents_To_Keys() {
  // Evaluate, Set_Tangents and saving index Tangents by key number and depend on this having run
  // first.
  if (CurveIO::Match_Count(Tangents, Keys.Count(), TangentStruct())) TangentsDirty = true;
}

template <class Base>
void HermiteCurveTemplate<Base>::Key_Inserted(int index) {
  Tangents.Insert(index, TangentStruct());
  TangentsDirty = true;
}

template <class Base>
void HermiteCurveTemplate<Base>::Key_Removed(int index) {
  Tangents.Delete_Index(index);
  TangentsDirty = true;
}

template <class Base>
void HermiteCurveTemplate<Base>::Keys_Cleared() {
  Tangents.Delete_All(false);
  TangentsDirty = true;
}

template <class Base>
void HermiteCurveTemplate<Base>::Keys_Replaced() {
  // Assignment through Curve1DClass copies keys but no tangents, so the old records are fitted to
  // the new count and marked dirty. Assigning one Hermite curve to another of its kind then copies
  // the source's tangents and flag over them.
  Match_Tangents_To_Keys();
  TangentsDirty = true;
}

template <class Base>
void HermiteCurveTemplate<Base>::Set_Looping(bool onoff) {
  // Compared before the flag is overwritten, so repeating the current setting does not force a
  // tangent update.
  if (onoff != IsLooping) TangentsDirty = true;
  IsLooping = onoff;
}

template <class Base>
void HermiteCurveTemplate<Base>::Set_Tangents(int index, const ValueType& in_tangent, const ValueType& out_tangent) {
  if (!this->Is_Valid_Index(index)) return;
  // Makes the slot exist before it is written. The dirty flag is left as it was, so an update
  // already pending still runs later.
  Match_Tangents_To_Keys();
  Tangents[index].InTangent = in_tangent;
  Tangents[index].OutTangent = out_tangent;
}

template <class Base>
void HermiteCurveTemplate<Base>::Get_Tangents(int index, ValueType* set_in, ValueType* set_out) {
  const bool valid = this->Is_Valid_Index(index);
  // Only the record count is brought in line; no pending update is run, so the values returned are
  // the stored ones.
  if (valid) Match_Tangents_To_Keys();
  if (set_in != nullptr) *set_in = valid ? Tangents[index].InTangent : ValueType{};
  if (set_out != nullptr) *set_out = valid ? Tangents[index].OutTangent : ValueType{};
}

template <class Base>
void HermiteCurveTemplate<Base>::Evaluate(float time, ValueType* set_val) {
  if (set_val == nullptr) return;
  const int n = Keys.Count();
  if (n == 0) {
    *set_val = ValueType{};
    return;
  }
  if (n == 1) {
    *set_val = Kind::Value_Of(Keys[0]);
    return;
  }
  if (!(Kind::LOOPING_WRAPS && IsLooping)) {
    if (time < Keys[0].Time) {
      *set_val = Kind::Value_Of(Keys[0]);
      return;
    }
    // Unlike the linear kind, a time equal to the last key's goes on to Find_Interval, so among
    // final keys sharing that time the first one supplies the value.
    if (time > Keys[n - 1].Time) {
      *set_val = Kind::Value_Of(Keys[n - 1]);
      return;
    }
  }
  // Placed after the early returns, so clamped and single-key results cost no tangent update.
  Update_If_Dirty();
  int i0, i1;
  float s;
  this->Find_Interval(time, &i0, &i1, &s);
  // The tangent weights are not scaled by the interval's duration, so tangents are per segment
  // fraction, not per unit of time. With values 0 and 10 and zero tangents, s = 0.5 gives 5; an
  // out tangent of 8 on the first key adds 8 * 0.125 and gives 6.
  const HermiteBasisStruct h = Hermite_Basis(s);
  *set_val = Kind::Value_Of(Keys[i0]) * h.H0 + Kind::Value_Of(Keys[i1]) * h.H1 + Tangents[i0].OutTangent * h.T0 +
             Tangents[i1].InTangent * h.T1;
}

template <class Base>
bool HermiteCurveTemplate<Base>::Save_Hermite_Layout(ChunkWriterClass& csave) {
  // Either branch leaves one tangent per key, which the loader expects; only the first also works
  // off a pending update.
  if (Kind::TANGENTS_SAVED_CURRENT) {
    Update_If_Dirty();
  } else {
    Match_Tangents_To_Keys();
  }
  // The keys are written ahead of the tangents because loading takes the expected tangent count
  // from the keys already read. The qualified Base::Save bypasses the override and so avoids
  // recursion.
  bool ok = CurveIO::Save_Wrapped(csave, Kind::HERMITE_CHUNK, [&] { return Base::Save(csave); });
  ok &= CurveIO::Write_Records(csave, Kind::TANGENTS_CHUNK, Tangents);
  return ok;
}

template <class Base>
bool HermiteCurveTemplate<Base>::Load_Hermite_Layout(ChunkReaderClass& cload) {
  Keys.Delete_All(false);
  Tangents.Delete_All(false);
  bool ok = true;
  const bool found = CurveIO::Load_Wrapped_With_Records(
      cload, Kind::HERMITE_CHUNK, [&] { ok &= Base::Load(cload); }, Kind::TANGENTS_CHUNK,
      [&] {
        const uint32_t count = Checked_Record_Count(cload, static_cast<uint32_t>(Keys.Count()),
                                                    Kind::TANGENT_RECORD_SIZE, "tangents", ok);
        CurveIO::Read_Records(cload, count, Tangents, ok);
      });
  // A tangents chunk that never turned up is caught here; a short one has already been reported
  // and cleared ok.
  if (Tangents.Count() != Keys.Count() && ok) {
    DEBUG_WARN("Curve", "curve data damaged: %d keys but %d tangents", Keys.Count(), Tangents.Count());
    ok = false;
  }
  // Loaded tangents count as up to date where the family saves them so; missing ones are made up.
  TangentsDirty = false;
  // Has to follow the clearing of the flag, since it may set it again: when records had to be
  // added, or when the family does not save its tangents up to date.
  Tangents_Loaded();
  return ok && found;
}

template <class Base>
bool HermiteCurveTemplate<Base>::Save(ChunkWriterClass& csave) {
  return Save_Hermite_Layout(csave);
}

template <class Base>
bool HermiteCurveTemplate<Base>::Load(ChunkReaderClass& cload) {
  return Load_Hermite_Layout(cload);
}

// The template bodies live in this source file, so other files can link only against the
// instantiations listed here; a new family needs its own entries.
template class CurveTemplate<Curve3DKind>;
template class CurveTemplate<Curve1DKind>;
template class LinearCurveTemplate<Curve3DClass>;
template class LinearCurveTemplate<Curve1DClass>;
template class HermiteCurveTemplate<Curve3DClass>;
template class HermiteCurveTemplate<Curve1DClass>;

// ===================================================================================================
// Curve3DClass and HermiteCurve3DClass

void Curve3DClass::Get_Key(int index, Vector3* set_point, float* set_t) const {
  const bool valid = Is_Valid_Index(index);
  if (set_point != nullptr) *set_point = valid ? Keys[index].Point : Vector3(0.0f, 0.0f, 0.0f);
  if (set_t != nullptr) *set_t = valid ? Keys[index].Time : 0.0f;
}

void Curve3DClass::Set_Key(int index, const Vector3& point) {
  if (!Is_Valid_Index(index)) return;
  // Only the point changes, never the time, so the keys stay sorted without moving. The hook then
  // marks Hermite tangents dirty.
  Keys[index].Point = point;
  Key_Value_Changed(index);
}

int Curve3DClass::Add_Key(const Vector3& point, float t) {
  KeyStruct key;
  key.Point = point;
  key.Time = t;
  // The returned index depends on the time, and keys at or after it move up by one, so indexes
  // held from earlier may no longer fit.
  return Insert_Key(key);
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
  // These are the Hermite weights differentiated by s. For x values 0 and 10 with zero tangents, s
  // = 0.5 gives weights -1.5 and 1.5, hence 15; divide by the interval's duration for a rate in
  // time. At s = 0 the result is the out tangent of i0, at s = 1 the in tangent of i1.
  const float s2 = s * s;
  *set_val = Keys[i0].Point * (6.0f * s2 - 6.0f * s) + Keys[i1].Point * (6.0f * s - 6.0f * s2) +
             Tangents[i0].OutTangent * (3.0f * s2 - 4.0f * s + 1.0f) + Tangents[i1].InTangent * (3.0f * s2 - 2.0f * s);
}

// ===================================================================================================
// Curve1DClass

Curve1DClass& Curve1DClass::operator=(const Curve1DClass& other) {
  if (&other != this) {
    PersistentObjectClass::operator=(other);
    IsLooping = other.IsLooping;
    Keys = other.Keys;
    // Runs after the copy because the hook fits the derived records to the new key count.
    Keys_Replaced();
  }
  return *this;
}

void Curve1DClass::Get_Key(int index, float* set_value, float* set_t, uint32_t* set_extra) const {
  const bool valid = Is_Valid_Index(index);
  if (set_value != nullptr) *set_value = valid ? Keys[index].Value : 0.0f;
  if (set_t != nullptr) *set_t = valid ? Keys[index].Time : 0.0f;
  if (set_extra != nullptr) *set_extra = valid ? Keys[index].Extra : 0u;
}

void Curve1DClass::Set_Key(int index, float value, uint32_t extra) {
  if (!Is_Valid_Index(index)) return;
  Keys[index].Value = value;
  // Leaving out the extra argument stores its default of 0 and does not keep the key's former
  // word.
  Keys[index].Extra = extra;
  Key_Value_Changed(index);
}

int Curve1DClass::Add_Key(float value, float t, uint32_t extra) {
  KeyStruct key;
  key.Value = value;
  key.Time = t;
  key.Extra = extra;
  return Insert_Key(key);
}
