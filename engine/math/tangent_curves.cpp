#include "engine/math/tangent_curves.h"

#include <algorithm>
#include <type_traits>

#include "app/dbgmgr/debug_report.h"
#include "engine/math/curve_io.h"

namespace {

#define CURVE_WARN(...) Debug_Warn("Curve", "warning", TESS_SOURCE_NAME, __LINE__, __VA_ARGS__)

// The value of a key, as the tangents are computed from it.
const Vector3& Key_Value(const Curve3DClass::KeyStruct& key) { return key.Point; }
float Key_Value(const Curve1DClass::KeyStruct& key) { return key.Value; }

// The tangents of the keys (one tangent record per key). inner (i, in, out) gives the unscaled
// tangents of an inner key; open_ends (out0, inL) and loop_ends (out0, inL) the unscaled end tangents.
// The first key's in tangent and the last key's out tangent are zero, and so is every tangent of
// fewer than two keys.
template <class KeyVector, class TangentVector, class Inner, class OpenEnds, class LoopEnds>
void Compute_Tangents(const KeyVector& keys, bool looping, TangentVector& tangents, Inner inner, OpenEnds open_ends,
                      LoopEnds loop_ends) {
  using V = std::remove_cvref_t<decltype(tangents[0].InTangent)>;
  const int n = keys.Count();
  for (int i = 0; i < n; ++i) tangents[i].InTangent = tangents[i].OutTangent = V{};
  if (n < 2) return;
  auto t = [&keys](int i) { return keys[i].Time; };
  const int last = n - 1;
  for (int i = 1; i < last; ++i) {
    V ti{}, to{};
    inner(i, ti, to);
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
  const float ends = (t(last) - t(last - 1)) + (t(1) - t(0));
  if (ends > 0.0f) {
    in_last = in_last * (2.0f * (t(last) - t(last - 1)) / ends);
    out0 = out0 * (2.0f * (t(1) - t(0)) / ends);
  }
  tangents[0].OutTangent = out0;
  tangents[last].InTangent = in_last;
}

template <class KeyVector, class TangentVector>
void Catmull_Rom_Tangents(const KeyVector& keys, bool looping, TangentVector& tangents) {
  auto p = [&keys](int i) { return Key_Value(keys[i]); };
  const int last = keys.Count() - 1;
  Compute_Tangents(
      keys, looping, tangents, [&](int i, auto& ti, auto& to) { ti = to = (p(i + 1) - p(i - 1)) * 0.5f; },
      [&](auto& out0, auto& in_last) {
        out0 = (p(1) - p(0)) * 0.25f;
        in_last = (p(last) - p(last - 1)) * 0.25f;
      },
      [&](auto& out0, auto& in_last) {
        out0 = (p(1) - p(last - 1)) * 0.5f;
        in_last = out0;
      });
}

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

// A Hermite layout wrapped in curve_id (read by load_layout), then per-key parameter records in
// params_id, at most one per key. A parameter count that does not match the keys is reported. True
// when everything was there and read.
template <class KeyVector, class ParamVector, class LoadLayout>
bool Load_Layout_And_Parameters(ChunkReaderClass& cload, uint32_t curve_id, LoadLayout load_layout, uint32_t params_id,
                                uint32_t record_size, const KeyVector& keys, ParamVector& params, const char* what) {
  bool ok = true;
  const bool found = CurveIO::Load_Wrapped_With_Records(
      cload, curve_id, [&] { ok &= load_layout(); }, params_id,
      [&] {
        const uint32_t count =
            std::min(static_cast<uint32_t>(keys.Count()), CurveIO::Records_In_Chunk(cload, record_size));
        CurveIO::Read_Records(cload, count, params, ok);
      });
  if (params.Count() != keys.Count()) {
    CURVE_WARN("curve data damaged: %d keys but %d %s", keys.Count(), params.Count(), what);
    ok = false;
  }
  return ok && found;
}

}  // namespace

// ===================================================================================================
// Catmull-Rom 3D

void CatmullRomCurve3DClass::Update_Tangents() {
  Match_Tangents_To_Keys();
  Catmull_Rom_Tangents(Keys, IsLooping, Tangents);
  TangentsDirty = false;
}

bool CatmullRomCurve3DClass::Save(ChunkWriterClass& csave) {
  return CurveIO::Save_Wrapped(csave, CHUNKID_HERMITE3D_CURVE, [&] { return Save_Hermite_Layout(csave); });
}

bool CatmullRomCurve3DClass::Load(ChunkReaderClass& cload) {
  Keys.Delete_All(false);
  Tangents.Delete_All(false);
  const bool ok = CurveIO::Load_Wrapped(cload, CHUNKID_HERMITE3D_CURVE, [&] { return Load_Hermite_Layout(cload); });
  Match_Tangents_To_Keys();
  TangentsDirty = true;
  return ok;
}

// ===================================================================================================
// Cardinal 3D

CardinalCurve3DClass::CardinalCurve3DClass() { Tightness.Set_Growth_Step(10); }

void CardinalCurve3DClass::Match_Parameters_To_Keys() {
  if (CurveIO::Match_Count(Tightness, Keys.Count(), DEFAULT_TIGHTNESS)) TangentsDirty = true;
}

int CardinalCurve3DClass::Add_Key(const Vector3& point, float t) {
  Match_Parameters_To_Keys();
  const int index = HermiteCurve3DClass::Add_Key(point, t);
  Tightness.Insert(index, DEFAULT_TIGHTNESS);
  return index;
}

void CardinalCurve3DClass::Remove_Key(int index) {
  if (!Is_Valid_Index(index)) return;
  Match_Parameters_To_Keys();
  HermiteCurve3DClass::Remove_Key(index);
  Tightness.Delete_Index(index);
}

void CardinalCurve3DClass::Clear_Keys() {
  HermiteCurve3DClass::Clear_Keys();
  Tightness.Delete_All(false);
}

void CardinalCurve3DClass::Set_Tightness(int index, float tightness) {
  if (!Is_Valid_Index(index)) return;
  Match_Parameters_To_Keys();
  Tightness[index] = tightness;
  TangentsDirty = true;
}

float CardinalCurve3DClass::Get_Tightness(int index) {
  if (!Is_Valid_Index(index)) return 0.0f;
  Match_Parameters_To_Keys();
  return Tightness[index];
}

void CardinalCurve3DClass::Update_Tangents() {
  Match_Tangents_To_Keys();
  Match_Parameters_To_Keys();
  Cardinal_Tangents(Keys, Tightness, IsLooping, Tangents);
  TangentsDirty = false;
}

bool CardinalCurve3DClass::Save(ChunkWriterClass& csave) {
  Match_Parameters_To_Keys();
  bool ok = CurveIO::Save_Wrapped(csave, CHUNKID_CARDINAL3D_CURVE, [&] { return Save_Hermite_Layout(csave); });
  ok &= CurveIO::Write_Records(csave, CHUNKID_CARDINAL3D_TIGHTNESS, Tightness);
  return ok;
}

bool CardinalCurve3DClass::Load(ChunkReaderClass& cload) {
  Keys.Delete_All(false);
  Tangents.Delete_All(false);
  Tightness.Delete_All(false);
  const bool ok = Load_Layout_And_Parameters(
      cload, CHUNKID_CARDINAL3D_CURVE, [&] { return Load_Hermite_Layout(cload); }, CHUNKID_CARDINAL3D_TIGHTNESS, 4, Keys,
      Tightness, "tightness values");
  Match_Parameters_To_Keys();
  Match_Tangents_To_Keys();
  TangentsDirty = true;
  return ok;
}

// ===================================================================================================
// TCB 3D

TCBCurve3DClass::TCBCurve3DClass() { Params.Set_Growth_Step(10); }

void TCBCurve3DClass::Match_Parameters_To_Keys() {
  if (CurveIO::Match_Count(Params, Keys.Count(), TCBStruct())) TangentsDirty = true;
}

int TCBCurve3DClass::Add_Key(const Vector3& point, float t) {
  Match_Parameters_To_Keys();
  const int index = HermiteCurve3DClass::Add_Key(point, t);
  Params.Insert(index, TCBStruct());
  return index;
}

void TCBCurve3DClass::Remove_Key(int index) {
  if (!Is_Valid_Index(index)) return;
  Match_Parameters_To_Keys();
  HermiteCurve3DClass::Remove_Key(index);
  Params.Delete_Index(index);
}

void TCBCurve3DClass::Clear_Keys() {
  HermiteCurve3DClass::Clear_Keys();
  Params.Delete_All(false);
}

void TCBCurve3DClass::Set_TCB(int index, float tension, float continuity, float bias) {
  if (!Is_Valid_Index(index)) return;
  Match_Parameters_To_Keys();
  Params[index].Tension = tension;
  Params[index].Continuity = continuity;
  Params[index].Bias = bias;
  TangentsDirty = true;
}

void TCBCurve3DClass::Get_TCB(int index, float* tension, float* continuity, float* bias) {
  TCBStruct value;
  if (Is_Valid_Index(index)) {
    Match_Parameters_To_Keys();
    value = Params[index];
  }
  if (tension != nullptr) *tension = value.Tension;
  if (continuity != nullptr) *continuity = value.Continuity;
  if (bias != nullptr) *bias = value.Bias;
}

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
        out0 = (p(1) - p(0)) *
               ((1.0f - T) * (1.0f + C) * (1.0f - B) / 4.0f + (1.0f - T) * (1.0f - C) * (1.0f + B) / 4.0f);
        in_last = (p(last) - p(last - 1)) *
                  ((1.0f - T) * (1.0f - C) * (1.0f - B) / 4.0f + (1.0f - T) * (1.0f + C) * (1.0f + B) / 4.0f);
      },
      [&](Vector3& out0, Vector3& in_last) {
        const float T = Params[0].Tension, C = Params[0].Continuity, B = Params[0].Bias;
        const Vector3 prev0 = p(0) - p(last - 1);
        const Vector3 next0 = p(1) - p(0);
        in_last = prev0 * ((1.0f - T) * (1.0f - C) * (1.0f - B) / 2.0f) +
                  next0 * ((1.0f - T) * (1.0f + C) * (1.0f + B) / 2.0f);
        out0 = next0 * ((1.0f - T) * (1.0f + C) * (1.0f - B) / 2.0f) +
               prev0 * ((1.0f - T) * (1.0f - C) * (1.0f + B) / 2.0f);
      });
  TangentsDirty = false;
}

bool TCBCurve3DClass::Save(ChunkWriterClass& csave) {
  Match_Parameters_To_Keys();
  bool ok = CurveIO::Save_Wrapped(csave, CHUNKID_TCB3D_CURVE, [&] { return Save_Hermite_Layout(csave); });
  ok &= CurveIO::Write_Records(csave, CHUNKID_TCB3D_PARAMETERS, Params);
  return ok;
}

bool TCBCurve3DClass::Load(ChunkReaderClass& cload) {
  Keys.Delete_All(false);
  Tangents.Delete_All(false);
  Params.Delete_All(false);
  const bool ok = Load_Layout_And_Parameters(
      cload, CHUNKID_TCB3D_CURVE, [&] { return Load_Hermite_Layout(cload); }, CHUNKID_TCB3D_PARAMETERS, 12, Keys, Params,
      "tension/continuity/bias records");
  Match_Parameters_To_Keys();
  Match_Tangents_To_Keys();
  TangentsDirty = true;
  return ok;
}

// ===================================================================================================
// Catmull-Rom 1D

void CatmullRomCurve1DClass::Update_Tangents() {
  Match_Tangents_To_Keys();
  Catmull_Rom_Tangents(Keys, IsLooping, Tangents);
  TangentsDirty = false;
}

bool CatmullRomCurve1DClass::Save(ChunkWriterClass& csave) {
  return CurveIO::Save_Wrapped(csave, CHUNKID_HERMITE1D_CURVE, [&] { return Save_Hermite_Layout(csave); });
}

bool CatmullRomCurve1DClass::Load(ChunkReaderClass& cload) {
  Keys.Delete_All(false);
  Tangents.Delete_All(false);
  const bool ok = CurveIO::Load_Wrapped(cload, CHUNKID_HERMITE1D_CURVE, [&] { return Load_Hermite_Layout(cload); });
  Match_Tangents_To_Keys();
  return ok;
}

// ===================================================================================================
// Cardinal 1D

CardinalCurve1DClass::CardinalCurve1DClass() { Tightness.Set_Growth_Step(10); }

void CardinalCurve1DClass::Keys_Replaced() {
  HermiteCurve1DClass::Keys_Replaced();
  Match_Parameters_To_Keys();
}

void CardinalCurve1DClass::Match_Parameters_To_Keys() {
  if (CurveIO::Match_Count(Tightness, Keys.Count(), DEFAULT_TIGHTNESS)) TangentsDirty = true;
}

int CardinalCurve1DClass::Add_Key(float value, float t, uint32_t extra) {
  Match_Parameters_To_Keys();
  const int index = HermiteCurve1DClass::Add_Key(value, t, extra);
  Tightness.Insert(index, DEFAULT_TIGHTNESS);
  return index;
}

void CardinalCurve1DClass::Remove_Key(int index) {
  if (!Is_Valid_Index(index)) return;
  Match_Parameters_To_Keys();
  HermiteCurve1DClass::Remove_Key(index);
  Tightness.Delete_Index(index);
}

void CardinalCurve1DClass::Clear_Keys() {
  HermiteCurve1DClass::Clear_Keys();
  Tightness.Delete_All(false);
}

void CardinalCurve1DClass::Set_Tightness(int index, float tightness) {
  if (!Is_Valid_Index(index)) return;
  Match_Parameters_To_Keys();
  Tightness[index] = tightness;
  TangentsDirty = true;
}

float CardinalCurve1DClass::Get_Tightness(int index) {
  if (!Is_Valid_Index(index)) return 0.0f;
  Match_Parameters_To_Keys();
  return Tightness[index];
}

void CardinalCurve1DClass::Update_Tangents() {
  Match_Tangents_To_Keys();
  Match_Parameters_To_Keys();
  Cardinal_Tangents(Keys, Tightness, IsLooping, Tangents);
  TangentsDirty = false;
}

bool CardinalCurve1DClass::Save(ChunkWriterClass& csave) {
  Match_Parameters_To_Keys();
  bool ok = CurveIO::Save_Wrapped(csave, CHUNKID_CARDINAL1D_CURVE, [&] { return Save_Hermite_Layout(csave); });
  ok &= CurveIO::Write_Records(csave, CHUNKID_CARDINAL1D_TIGHTNESS, Tightness);
  return ok;
}

bool CardinalCurve1DClass::Load(ChunkReaderClass& cload) {
  Keys.Delete_All(false);
  Tangents.Delete_All(false);
  Tightness.Delete_All(false);
  const bool ok = Load_Layout_And_Parameters(
      cload, CHUNKID_CARDINAL1D_CURVE, [&] { return Load_Hermite_Layout(cload); }, CHUNKID_CARDINAL1D_TIGHTNESS, 4, Keys,
      Tightness, "tightness values");
  // The loaded tangents stay up to date unless tightness values had to be made up.
  Match_Parameters_To_Keys();
  return ok;
}
