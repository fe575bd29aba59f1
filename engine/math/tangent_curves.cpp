/*
 * Turns key values, key times and per-key parameters into the in and out tangents of a Hermite
 * curve. Compute_Tangents holds what the kinds share: zeroing, the walk over the inner keys, the
 * choice between open and looping ends, and the scaling by time; each kind passes lambdas that
 * supply its unscaled tangents. An Update_Tangents first brings the tangent records, and the
 * parameter records where the kind has them, to the key count, then computes, then clears
 * TangentsDirty. Parameters lie in Params, parallel to Keys, and the key hooks keep the two in
 * step through inserts, removals, clears and replacements.
 */
#include "engine/math/tangent_curves.h"

#include <algorithm>
#include <type_traits>

#include "base/report/debug_report.h"
#include "engine/math/curve_io.h"

namespace {

// The value of a key, as the tangents are computed from it.
const Vector3& Key_Value(const Curve3DKind::KeyStruct& key) { return Curve3DKind::Value_Of(key); }
// Overloaded on the key type, so that the tangent templates below serve both the 3D and the 1D
// curves.
float Key_Value(const Curve1DKind::KeyStruct& key) { return Curve1DKind::Value_Of(key); }

// The tangents of the keys (one tangent record per key). inner (i, in, out) gives the unscaled
// tangents of an inner key; open_ends (out0, inL) and loop_ends (out0, inL) the unscaled end tangents.
// The first key's in tangent and the last key's out tangent are zero, and so is every tangent of
// fewer than two keys.
template <class KeyVector, class TangentVector, class Inner, class OpenEnds, class LoopEnds>
void Compute_Tangents(const KeyVector& keys, bool looping, TangentVector& tangents, Inner inner, OpenEnds open_ends,
                      LoopEnds loop_ends) {
  using V = std::remove_cvref_t<decltype(tangents[0].InTangent)>;
  const int n = keys.Count();
  // Everything is zeroed first: the outer tangents of the two end keys are not written again, and
  // with fewer than two keys this is the whole result.
  for (int i = 0; i < n; ++i) tangents[i].InTangent = tangents[i].OutTangent = V{};
  if (n < 2) return;
  auto t = [&keys](int i) { return keys[i].Time; };
  const int last = n - 1;
  for (int i = 1; i < last; ++i) {
    V ti{}, to{};
    inner(i, ti, to);
    // With key times 0, 1 and 4 the middle key has span 4, so its in tangent is scaled by 2 * 1 /
    // 4 = 0.5 and its out tangent by 2 * 3 / 4 = 1.5. Evenly spaced keys give 1 for both. The test
    // below keeps a zero span from being divided by.
    const float span = t(i + 1) - t(i - 1);
    if (span > 0.0f) {
      ti = ti * (2.0f * (t(i) - t(i - 1)) / span);
      to = to * (2.0f * (t(i + 1) - t(i)) / span);
    }
    tangents[i].InTangent = ti;
    tangents[i].OutTangent = to;
  }
  V out0{}, in_last{};
  if (looping) {
    loop_ends(out0, in_last);
  } else {
    open_ends(out0, in_last);
  }
  // The first and last intervals are weighed against each other as if they met at one key. With
  // just two keys they are the same interval, and both factors come to 1.
  const float ends = (t(last) - t(last - 1)) + (t(1) - t(0));
  if (ends > 0.0f) {
    in_last = in_last * (2.0f * (t(last) - t(last - 1)) / ends);
    out0 = out0 * (2.0f * (t(1) - t(0)) / ends);
  }
  tangents[0].OutTangent = out0;
  tangents[last].InTangent = in_last;
}

// At an inner key both tangents start as half the difference of the neighbours: values 0, 2, 6
// give (6 - 0) * 0.5 = 3 at the middle key. With times 0, 1, 4 the scaling then makes that 1.5 in
// and 4.5 out.
template <class KeyVector, class TangentVector>
void Catmull_Rom_Tangents(const KeyVector& keys, bool looping, TangentVector& tangents) {
  auto p = [&keys](int i) { return Key_Value(keys[i]); };
  // This is -1 for a curve without keys, which does no harm because Compute_Tangents returns
  // before it calls a lambda that uses it.
  const int last = keys.Count() - 1;
  Compute_Tangents(
      keys, looping, tangents, [&](int i, auto& ti, auto& to) { ti = to = (p(i + 1) - p(i - 1)) * 0.5f; },
      [&](auto& out0, auto& in_last) {
        out0 = (p(1) - p(0)) * 0.25f;
        in_last = (p(last) - p(last - 1)) * 0.25f;
      },
      [&](auto& out0, auto& in_last) {
        // A looping curve treats its last key as a repeat of its first, so the neighbour before
        // the seam is key last - 1. Both sides of the seam get the same unscaled tangent.
        out0 = (p(1) - p(last - 1)) * 0.5f;
        in_last = out0;
      });
}

// Tightness replaces the fixed half of Catmull-Rom by 1 - tightness. At inner keys the default of
// 0.5 therefore gives the Catmull-Rom tangent, and 1 gives a zero tangent.
template <class KeyVector, class TangentVector>
void Cardinal_Tangents(const KeyVector& keys, const GrowableVectorClass<float>& tightness, bool looping,
                       TangentVector& tangents) {
  auto p = [&keys](int i) { return Key_Value(keys[i]); };
  const int last = keys.Count() - 1;
  Compute_Tangents(
      keys, looping, tangents,
      [&](int i, auto& ti, auto& to) { ti = to = (p(i + 1) - p(i - 1)) * (1.0f - tightness[i]); },
      [&](auto& out0, auto& in_last) {
        out0 = (p(1) - p(0)) * (1.0f - tightness[0]);
        in_last = (p(last) - p(last - 1)) * (1.0f - tightness[0]);
      },
      [&](auto& out0, auto& in_last) {
        out0 = (p(1) - p(last - 1)) * (1.0f - tightness[0]);
        in_last = out0;
      });
}

}  // namespace

// ===================================================================================================
// Catmull-Rom

template <class Base>
void CatmullRomCurveTemplate<Base>::Update_Tangents() {
  // The tangent records must match the key count before the computation, which writes one record
  // per key by index.
  this->Match_Tangents_To_Keys();
  Catmull_Rom_Tangents(this->Keys, this->IsLooping, this->Tangents);
  this->TangentsDirty = false;
}

template <class Base>
bool CatmullRomCurveTemplate<Base>::Save(ChunkWriterClass& csave) {
  return CurveIO::Save_Wrapped(csave, Base::Kind::HERMITE_CHUNK, [&] { return this->Save_Hermite_Layout(csave); });
}

template <class Base>
bool CatmullRomCurveTemplate<Base>::Load(ChunkReaderClass& cload) {
  // The old keys and tangents go before anything is read, so a failed load cannot leave them mixed
  // with new data.
  this->Keys.Delete_All(false);
  this->Tangents.Delete_All(false);
  const bool ok =
      CurveIO::Load_Wrapped(cload, Base::Kind::HERMITE_CHUNK, [&] { return this->Load_Hermite_Layout(cload); });
  this->Tangents_Loaded();
  return ok;
}

// ===================================================================================================
// Per-key parameters

template <class Base, class ParamKind, uint32_t CURVE_CHUNK, uint32_t PARAMS_CHUNK>
KeyParameterCurveTemplate<Base, ParamKind, CURVE_CHUNK, PARAMS_CHUNK>::KeyParameterCurveTemplate() {
  Params.Set_Growth_Step(10);
}

template <class Base, class ParamKind, uint32_t CURVE_CHUNK, uint32_t PARAMS_CHUNK>
void KeyParameterCurveTemplate<Base, ParamKind, CURVE_CHUNK, PARAMS_CHUNK>::Match_Parameters_To_Keys() {
  // A change in the number of records means the tangents were computed from other parameters, so
  // they are marked stale.
  if (CurveIO::Match_Count(Params, this->Keys.Count(), ParamKind::FILL)) this->TangentsDirty = true;
}

template <class Base, class ParamKind, uint32_t CURVE_CHUNK, uint32_t PARAMS_CHUNK>
void KeyParameterCurveTemplate<Base, ParamKind, CURVE_CHUNK, PARAMS_CHUNK>::Match_Records_To_Keys() {
  Base::Match_Records_To_Keys();
  Match_Parameters_To_Keys();
}

template <class Base, class ParamKind, uint32_t CURVE_CHUNK, uint32_t PARAMS_CHUNK>
void KeyParameterCurveTemplate<Base, ParamKind, CURVE_CHUNK, PARAMS_CHUNK>::Key_Inserted(int index) {
  Base::Key_Inserted(index);
  // The new record goes in at the key's own index, which moves the later records along with their
  // keys; appending it would hand each later key its neighbour's parameter.
  Params.Insert(index, ParamKind::FILL);
}

template <class Base, class ParamKind, uint32_t CURVE_CHUNK, uint32_t PARAMS_CHUNK>
void KeyParameterCurveTemplate<Base, ParamKind, CURVE_CHUNK, PARAMS_CHUNK>::Key_Removed(int index) {
  Base::Key_Removed(index);
  Params.Delete_Index(index);
}

template <class Base, class ParamKind, uint32_t CURVE_CHUNK, uint32_t PARAMS_CHUNK>
void KeyParameterCurveTemplate<Base, ParamKind, CURVE_CHUNK, PARAMS_CHUNK>::Keys_Cleared() {
  Base::Keys_Cleared();
  Params.Delete_All(false);
}

template <class Base, class ParamKind, uint32_t CURVE_CHUNK, uint32_t PARAMS_CHUNK>
void KeyParameterCurveTemplate<Base, ParamKind, CURVE_CHUNK, PARAMS_CHUNK>::Keys_Replaced() {
  Base::Keys_Replaced();
  Match_Parameters_To_Keys();
}

template <class Base, class ParamKind, uint32_t CURVE_CHUNK, uint32_t PARAMS_CHUNK>
bool KeyParameterCurveTemplate<Base, ParamKind, CURVE_CHUNK, PARAMS_CHUNK>::Set_Parameter(int index,
                                                                                         const Param& value) {
  // The index is checked against the keys, not against Params, which may still be short. Matching
  // the counts afterwards guarantees that the record exists.
  if (!this->Is_Valid_Index(index)) return false;
  Match_Parameters_To_Keys();
  Params[index] = value;
  this->TangentsDirty = true;
  return true;
}

template <class Base, class ParamKind, uint32_t CURVE_CHUNK, uint32_t PARAMS_CHUNK>
bool KeyParameterCurveTemplate<Base, ParamKind, CURVE_CHUNK, PARAMS_CHUNK>::Get_Parameter(int index, Param& value) {
  if (!this->Is_Valid_Index(index)) return false;
  // Matching may add records and mark the tangents stale, so even this read can change the curve.
  Match_Parameters_To_Keys();
  value = Params[index];
  return true;
}

template <class Base, class ParamKind, uint32_t CURVE_CHUNK, uint32_t PARAMS_CHUNK>
bool KeyParameterCurveTemplate<Base, ParamKind, CURVE_CHUNK, PARAMS_CHUNK>::Save(ChunkWriterClass& csave) {
  // Makes sure one record per key is written, as Load expects.
  Match_Parameters_To_Keys();
  bool ok = CurveIO::Save_Wrapped(csave, CURVE_CHUNK, [&] { return this->Save_Hermite_Layout(csave); });
  // The &= evaluates its right side whatever ok holds, so the parameter chunk is still written
  // after a failure in the first one.
  ok &= CurveIO::Write_Records(csave, PARAMS_CHUNK, Params);
  return ok;
}

// The Hermite layout, then at most one parameter record per key; a count that does not match the
// keys is reported, and missing records take their default.
template <class Base, class ParamKind, uint32_t CURVE_CHUNK, uint32_t PARAMS_CHUNK>
bool KeyParameterCurveTemplate<Base, ParamKind, CURVE_CHUNK, PARAMS_CHUNK>::Load(ChunkReaderClass& cload) {
  this->Keys.Delete_All(false);
  this->Tangents.Delete_All(false);
  Params.Delete_All(false);
  // The lambdas return nothing, so read failures come out through ok, while found carries the
  // result of the chunk search.
  bool ok = true;
  const bool found = CurveIO::Load_Wrapped_With_Records(
      cload, CURVE_CHUNK, [&] { ok &= this->Load_Hermite_Layout(cload); }, PARAMS_CHUNK,
      [&] {
        // The limit is the number of keys already loaded, so the curve chunk has to be read before
        // the parameter chunk. With 3 keys and room for 5 records, 3 are read.
        const uint32_t count = std::min(static_cast<uint32_t>(this->Keys.Count()),
                                        CurveIO::Records_In_Chunk(cload, ParamKind::RECORD_SIZE));
        CurveIO::Read_Records(cload, count, Params, ok);
      });
  // Compared before the counts are matched, since filling in defaults would hide the shortfall.
  // With 3 keys and 2 records the load returns false, yet the curve keeps its keys and the third
  // record takes the default.
  if (Params.Count() != this->Keys.Count()) {
    DEBUG_WARN("Curve", "curve data damaged: %d keys but %d %s", this->Keys.Count(), Params.Count(), ParamKind::WHAT);
    ok = false;
  }
  // Made-up parameters make the loaded tangents stale.
  Match_Parameters_To_Keys();
  this->Tangents_Loaded();
  return ok && found;
}

// ===================================================================================================
// Cardinal

template <class Base, uint32_t CURVE_CHUNK, uint32_t TIGHTNESS_CHUNK>
void CardinalCurveTemplate<Base, CURVE_CHUNK, TIGHTNESS_CHUNK>::Set_Tightness(int index, float tightness) {
  // The result is dropped: an index outside the keys changes nothing and the caller is not told.
  this->Set_Parameter(index, tightness);
}

template <class Base, uint32_t CURVE_CHUNK, uint32_t TIGHTNESS_CHUNK>
float CardinalCurveTemplate<Base, CURVE_CHUNK, TIGHTNESS_CHUNK>::Get_Tightness(int index) {
  // This is what an invalid index returns; it differs from the default tightness of 0.5.
  float tightness = 0.0f;
  this->Get_Parameter(index, tightness);
  return tightness;
}

template <class Base, uint32_t CURVE_CHUNK, uint32_t TIGHTNESS_CHUNK>
void CardinalCurveTemplate<Base, CURVE_CHUNK, TIGHTNESS_CHUNK>::Update_Tangents() {
  this->Match_Tangents_To_Keys();
  this->Match_Parameters_To_Keys();
  Cardinal_Tangents(this->Keys, this->Params, this->IsLooping, this->Tangents);
  // Cleared last, because matching the parameters above may itself set the flag.
  this->TangentsDirty = false;
}

// The member templates are defined in this source file, so other sources can link only to the
// combinations instantiated here. The parameter base is listed apart from the cardinal kind
// because explicitly instantiating a class does not do so for its base. The chunk ids must equal
// those in the header's class declarations, or a different type is instantiated.
template class CatmullRomCurveTemplate<HermiteCurve3DClass>;
template class CatmullRomCurveTemplate<HermiteCurve1DClass>;
template class KeyParameterCurveTemplate<HermiteCurve3DClass, CurveTightnessParameter, 0x2070957, 0x2070958>;
template class KeyParameterCurveTemplate<HermiteCurve1DClass, CurveTightnessParameter, 0x2070959, 0x207095A>;
template class KeyParameterCurveTemplate<HermiteCurve3DClass, CurveTCBParameter, 0x2071009, 0x207100A>;
template class CardinalCurveTemplate<HermiteCurve3DClass, 0x2070957, 0x2070958>;
template class CardinalCurveTemplate<HermiteCurve1DClass, 0x2070959, 0x207095A>;

// ===================================================================================================
// TCB 3D

void TCBCurve3DClass::Set_TCB(int index, float tension, float continuity, float bias) {
  CurveTCBStruct value;
  value.Tension = tension;
  value.Continuity = continuity;
  value.Bias = bias;
  Set_Parameter(index, value);
}

void TCBCurve3DClass::Get_TCB(int index, float* tension, float* continuity, float* bias) {
  // Starts at zero in all three fields, which is what the caller gets for an invalid index. Null
  // output pointers are skipped, so a caller may ask for just some of the values.
  CurveTCBStruct value;
  Get_Parameter(index, value);
  if (tension != nullptr) *tension = value.Tension;
  if (continuity != nullptr) *continuity = value.Continuity;
  if (bias != nullptr) *bias = value.Bias;
}

// Weighs the segment before a key against the one after it. With all parameters zero each weight
// is 1/2, which is the Catmull-Rom tangent; tension 1 makes every weight zero. At an inner key,
// continuity 1 alone gives the previous segment as in tangent and the next as out tangent, a
// corner, while bias 1 alone gives the previous segment for both.
void TCBCurve3DClass::Update_Tangents() {
  Match_Tangents_To_Keys();
  Match_Parameters_To_Keys();
  auto p = [this](int i) { return Keys[i].Point; };
  const int last = Keys.Count() - 1;
  Compute_Tangents(
      Keys, IsLooping, Tangents,
      [&](int i, Vector3& ti, Vector3& to) {
        const float T = Params[i].Tension, C = Params[i].Continuity, B = Params[i].Bias;
        const Vector3 prev = p(i) - p(i - 1);
        const Vector3 next = p(i + 1) - p(i);
        ti = prev * ((1.0f - T) * (1.0f + C) * (1.0f + B) / 2.0f) + next * ((1.0f - T) * (1.0f - C) * (1.0f - B) / 2.0f);
        to = next * ((1.0f - T) * (1.0f + C) * (1.0f - B) / 2.0f) + prev * ((1.0f - T) * (1.0f - C) * (1.0f + B) / 2.0f);
      },
      [&](Vector3& out0, Vector3& in_last) {
        const float T = Params[0].Tension, C = Params[0].Continuity, B = Params[0].Bias;
        // An end key has one segment, so both weights act on it and are divided by 4 instead of 2.
        // With all parameters zero that is 1/4 + 1/4, half the segment.
        out0 = (p(1) - p(0)) *
               ((1.0f - T) * (1.0f + C) * (1.0f - B) / 4.0f + (1.0f - T) * (1.0f - C) * (1.0f + B) / 4.0f);
        in_last = (p(last) - p(last - 1)) *
                  ((1.0f - T) * (1.0f - C) * (1.0f - B) / 4.0f + (1.0f - T) * (1.0f + C) * (1.0f + B) / 4.0f);
      },
      [&](Vector3& out0, Vector3& in_last) {
        const float T = Params[0].Tension, C = Params[0].Continuity, B = Params[0].Bias;
        // The segment that arrives at the seam: the last key repeats the first, so it starts at
        // key last - 1.
        const Vector3 prev0 = p(0) - p(last - 1);
        const Vector3 next0 = p(1) - p(0);
        in_last = prev0 * ((1.0f - T) * (1.0f - C) * (1.0f - B) / 2.0f) +
                  next0 * ((1.0f - T) * (1.0f + C) * (1.0f + B) / 2.0f);
        out0 = next0 * ((1.0f - T) * (1.0f + C) * (1.0f - B) / 2.0f) +
               prev0 * ((1.0f - T) * (1.0f - C) * (1.0f + B) / 2.0f);
      });
  TangentsDirty = false;
}

