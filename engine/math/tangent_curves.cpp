#include "engine/math/tangent_curves.h"

#include <algorithm>
#include <vector>

#include "app/dbgmgr/debug_report.h"
#include "engine/math/curve_io.h"

namespace {

#define CURVE_WARN(...) Debug_Warn("Curve", "warning", TESS_SOURCE_NAME, __LINE__, __VA_ARGS__)

// The tangents of n keys with points p and times t. inner (i, in, out) gives the unscaled tangents
// of an inner key; open_ends (out0, inL) and loop_ends (out0, inL) the unscaled end tangents.
template <class V, class Inner, class OpenEnds, class LoopEnds>
void Compute_Tangents(const std::vector<float>& t, bool looping, std::vector<V>& in, std::vector<V>& out, Inner inner,
                      OpenEnds open_ends, LoopEnds loop_ends) {
  const int n = static_cast<int>(t.size());
  in.assign(static_cast<size_t>(n), V{});
  out.assign(static_cast<size_t>(n), V{});
  if (n < 2) return;
  const int last = n - 1;
  for (int i = 1; i < last; ++i) {
    V ti{}, to{};
    inner(i, ti, to);
    const float span = t[i + 1] - t[i - 1];
    if (span > 0.0f) {
      ti = ti * (2.0f * (t[i] - t[i - 1]) / span);
      to = to * (2.0f * (t[i + 1] - t[i]) / span);
    }
    in[i] = ti;
    out[i] = to;
  }
  V out0{}, in_last{};
  if (looping) {
    loop_ends(out0, in_last);
  } else {
    open_ends(out0, in_last);
  }
  const float ends = (t[last] - t[last - 1]) + (t[1] - t[0]);
  if (ends > 0.0f) {
    in_last = in_last * (2.0f * (t[last] - t[last - 1]) / ends);
    out0 = out0 * (2.0f * (t[1] - t[0]) / ends);
  }
  out[0] = out0;
  in[last] = in_last;
}

// Fits a parameter vector to the key count: extra records go, missing ones take the default.
template <class T>
void Match_Count(GrowableVectorClass<T>& params, int count, const T& fill) {
  while (params.Count() > count) params.Delete_Index(params.Count() - 1);
  while (params.Count() < count) params.Add(fill);
}

}  // namespace

// ===================================================================================================
// Catmull-Rom 3D

void CatmullRomCurve3DClass::Update_Tangents() {
  Match_Tangents_To_Keys();
  const int n = Keys.Count();
  std::vector<Vector3> p(static_cast<size_t>(n));
  std::vector<float> t(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    p[i] = Keys[i].Point;
    t[i] = Keys[i].Time;
  }
  const int last = n - 1;
  std::vector<Vector3> in, out;
  Compute_Tangents<Vector3>(
      t, IsLooping, in, out,
      [&](int i, Vector3& ti, Vector3& to) { ti = to = (p[i + 1] - p[i - 1]) * 0.5f; },
      [&](Vector3& out0, Vector3& in_last) {
        out0 = (p[1] - p[0]) * 0.25f;
        in_last = (p[last] - p[last - 1]) * 0.25f;
      },
      [&](Vector3& out0, Vector3& in_last) {
        out0 = (p[1] - p[last - 1]) * 0.5f;
        in_last = out0;
      });
  for (int i = 0; i < n; ++i) {
    Tangents[i].InTangent = in[i];
    Tangents[i].OutTangent = out[i];
  }
  TangentsDirty = false;
}

bool CatmullRomCurve3DClass::Save(ChunkWriterClass& csave) {
  bool ok = csave.Begin_Chunk(CHUNKID_HERMITE3D_CURVE);
  ok &= Save_Hermite_Layout(csave);
  ok &= csave.End_Chunk();
  return ok;
}

bool CatmullRomCurve3DClass::Load(ChunkReaderClass& cload) {
  Keys.Delete_All(false);
  Tangents.Delete_All(false);
  bool ok = true;
  bool found = false;
  while (cload.Open_Chunk()) {
    if (cload.Cur_Chunk_ID() == CHUNKID_HERMITE3D_CURVE) {
      ok &= Load_Hermite_Layout(cload);
      found = true;
    }
    cload.Close_Chunk();
  }
  Match_Tangents_To_Keys();
  TangentsDirty = true;
  return ok && found;
}

// ===================================================================================================
// Cardinal 3D

CardinalCurve3DClass::CardinalCurve3DClass() { Tightness.Set_Growth_Step(10); }

void CardinalCurve3DClass::Match_Parameters_To_Keys() {
  if (Tightness.Count() == Keys.Count()) return;
  Match_Count(Tightness, Keys.Count(), DEFAULT_TIGHTNESS);
  TangentsDirty = true;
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
  const int n = Keys.Count();
  std::vector<Vector3> p(static_cast<size_t>(n));
  std::vector<float> t(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    p[i] = Keys[i].Point;
    t[i] = Keys[i].Time;
  }
  const int last = n - 1;
  std::vector<Vector3> in, out;
  Compute_Tangents<Vector3>(
      t, IsLooping, in, out,
      [&](int i, Vector3& ti, Vector3& to) { ti = to = (p[i + 1] - p[i - 1]) * (1.0f - Tightness[i]); },
      [&](Vector3& out0, Vector3& in_last) {
        out0 = (p[1] - p[0]) * (1.0f - Tightness[0]);
        in_last = (p[last] - p[last - 1]) * (1.0f - Tightness[0]);
      },
      [&](Vector3& out0, Vector3& in_last) {
        out0 = (p[1] - p[last - 1]) * (1.0f - Tightness[0]);
        in_last = out0;
      });
  for (int i = 0; i < n; ++i) {
    Tangents[i].InTangent = in[i];
    Tangents[i].OutTangent = out[i];
  }
  TangentsDirty = false;
}

bool CardinalCurve3DClass::Save(ChunkWriterClass& csave) {
  Match_Parameters_To_Keys();
  bool ok = csave.Begin_Chunk(CHUNKID_CARDINAL3D_CURVE);
  ok &= Save_Hermite_Layout(csave);
  ok &= csave.End_Chunk();
  ok &= csave.Begin_Chunk(CHUNKID_CARDINAL3D_TIGHTNESS);
  for (int i = 0; i < Tightness.Count(); ++i) ok &= CurveIO::Write_Float(csave, Tightness[i]);
  ok &= csave.End_Chunk();
  return ok;
}

bool CardinalCurve3DClass::Load(ChunkReaderClass& cload) {
  Keys.Delete_All(false);
  Tangents.Delete_All(false);
  Tightness.Delete_All(false);
  bool ok = true;
  bool found = false;
  while (cload.Open_Chunk()) {
    switch (cload.Cur_Chunk_ID()) {
      case CHUNKID_CARDINAL3D_CURVE:
        ok &= Load_Hermite_Layout(cload);
        found = true;
        break;
      case CHUNKID_CARDINAL3D_TIGHTNESS: {
        const uint32_t count = std::min(static_cast<uint32_t>(Keys.Count()), CurveIO::Records_In_Chunk(cload, 4));
        for (uint32_t i = 0; i < count; ++i) {
          float value = DEFAULT_TIGHTNESS;
          if (!CurveIO::Read_Float(cload, value)) break;
          Tightness.Add(value);
        }
        break;
      }
      default:
        break;
    }
    cload.Close_Chunk();
  }
  if (Tightness.Count() != Keys.Count()) {
    CURVE_WARN("curve data damaged: %d keys but %d tightness values", Keys.Count(), Tightness.Count());
    ok = false;
  }
  Match_Parameters_To_Keys();
  Match_Tangents_To_Keys();
  TangentsDirty = true;
  return ok && found;
}

// ===================================================================================================
// TCB 3D

TCBCurve3DClass::TCBCurve3DClass() { Params.Set_Growth_Step(10); }

void TCBCurve3DClass::Match_Parameters_To_Keys() {
  if (Params.Count() == Keys.Count()) return;
  Match_Count(Params, Keys.Count(), TCBStruct());
  TangentsDirty = true;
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
  const int n = Keys.Count();
  std::vector<Vector3> p(static_cast<size_t>(n));
  std::vector<float> t(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    p[i] = Keys[i].Point;
    t[i] = Keys[i].Time;
  }
  const int last = n - 1;
  std::vector<Vector3> in, out;
  Compute_Tangents<Vector3>(
      t, IsLooping, in, out,
      [&](int i, Vector3& ti, Vector3& to) {
        const float T = Params[i].Tension, C = Params[i].Continuity, B = Params[i].Bias;
        const Vector3 prev = p[i] - p[i - 1];
        const Vector3 next = p[i + 1] - p[i];
        ti = prev * ((1.0f - T) * (1.0f + C) * (1.0f + B) / 2.0f) + next * ((1.0f - T) * (1.0f - C) * (1.0f - B) / 2.0f);
        to = next * ((1.0f - T) * (1.0f + C) * (1.0f - B) / 2.0f) + prev * ((1.0f - T) * (1.0f - C) * (1.0f + B) / 2.0f);
      },
      [&](Vector3& out0, Vector3& in_last) {
        const float T = Params[0].Tension, C = Params[0].Continuity, B = Params[0].Bias;
        out0 = (p[1] - p[0]) *
               ((1.0f - T) * (1.0f + C) * (1.0f - B) / 4.0f + (1.0f - T) * (1.0f - C) * (1.0f + B) / 4.0f);
        in_last = (p[last] - p[last - 1]) *
                  ((1.0f - T) * (1.0f - C) * (1.0f - B) / 4.0f + (1.0f - T) * (1.0f + C) * (1.0f + B) / 4.0f);
      },
      [&](Vector3& out0, Vector3& in_last) {
        const float T = Params[0].Tension, C = Params[0].Continuity, B = Params[0].Bias;
        const Vector3 prev0 = p[0] - p[last - 1];
        const Vector3 next0 = p[1] - p[0];
        in_last = prev0 * ((1.0f - T) * (1.0f - C) * (1.0f - B) / 2.0f) +
                  next0 * ((1.0f - T) * (1.0f + C) * (1.0f + B) / 2.0f);
        out0 = next0 * ((1.0f - T) * (1.0f + C) * (1.0f - B) / 2.0f) +
               prev0 * ((1.0f - T) * (1.0f - C) * (1.0f + B) / 2.0f);
      });
  for (int i = 0; i < n; ++i) {
    Tangents[i].InTangent = in[i];
    Tangents[i].OutTangent = out[i];
  }
  TangentsDirty = false;
}

bool TCBCurve3DClass::Save(ChunkWriterClass& csave) {
  Match_Parameters_To_Keys();
  bool ok = csave.Begin_Chunk(CHUNKID_TCB3D_CURVE);
  ok &= Save_Hermite_Layout(csave);
  ok &= csave.End_Chunk();
  ok &= csave.Begin_Chunk(CHUNKID_TCB3D_PARAMETERS);
  for (int i = 0; i < Params.Count(); ++i) {
    ok &= CurveIO::Write_Float(csave, Params[i].Tension);
    ok &= CurveIO::Write_Float(csave, Params[i].Continuity);
    ok &= CurveIO::Write_Float(csave, Params[i].Bias);
  }
  ok &= csave.End_Chunk();
  return ok;
}

bool TCBCurve3DClass::Load(ChunkReaderClass& cload) {
  Keys.Delete_All(false);
  Tangents.Delete_All(false);
  Params.Delete_All(false);
  bool ok = true;
  bool found = false;
  while (cload.Open_Chunk()) {
    switch (cload.Cur_Chunk_ID()) {
      case CHUNKID_TCB3D_CURVE:
        ok &= Load_Hermite_Layout(cload);
        found = true;
        break;
      case CHUNKID_TCB3D_PARAMETERS: {
        const uint32_t count = std::min(static_cast<uint32_t>(Keys.Count()), CurveIO::Records_In_Chunk(cload, 12));
        for (uint32_t i = 0; i < count; ++i) {
          TCBStruct value;
          if (!CurveIO::Read_Float(cload, value.Tension) || !CurveIO::Read_Float(cload, value.Continuity) ||
              !CurveIO::Read_Float(cload, value.Bias)) {
            break;
          }
          Params.Add(value);
        }
        break;
      }
      default:
        break;
    }
    cload.Close_Chunk();
  }
  if (Params.Count() != Keys.Count()) {
    CURVE_WARN("curve data damaged: %d keys but %d tension/continuity/bias records", Keys.Count(), Params.Count());
    ok = false;
  }
  Match_Parameters_To_Keys();
  Match_Tangents_To_Keys();
  TangentsDirty = true;
  return ok && found;
}

// ===================================================================================================
// Catmull-Rom 1D

void CatmullRomCurve1DClass::Update_Tangents() {
  Match_Tangents_To_Keys();
  const int n = Keys.Count();
  std::vector<float> p(static_cast<size_t>(n));
  std::vector<float> t(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    p[i] = Keys[i].Value;
    t[i] = Keys[i].Time;
  }
  const int last = n - 1;
  std::vector<float> in, out;
  Compute_Tangents<float>(
      t, IsLooping, in, out, [&](int i, float& ti, float& to) { ti = to = (p[i + 1] - p[i - 1]) * 0.5f; },
      [&](float& out0, float& in_last) {
        out0 = (p[1] - p[0]) * 0.25f;
        in_last = (p[last] - p[last - 1]) * 0.25f;
      },
      [&](float& out0, float& in_last) {
        out0 = (p[1] - p[last - 1]) * 0.5f;
        in_last = out0;
      });
  for (int i = 0; i < n; ++i) {
    Tangents[i].InTangent = in[i];
    Tangents[i].OutTangent = out[i];
  }
  TangentsDirty = false;
}

bool CatmullRomCurve1DClass::Save(ChunkWriterClass& csave) {
  bool ok = csave.Begin_Chunk(CHUNKID_HERMITE1D_CURVE);
  ok &= Save_Hermite_Layout(csave);
  ok &= csave.End_Chunk();
  return ok;
}

bool CatmullRomCurve1DClass::Load(ChunkReaderClass& cload) {
  Keys.Delete_All(false);
  Tangents.Delete_All(false);
  bool ok = true;
  bool found = false;
  while (cload.Open_Chunk()) {
    if (cload.Cur_Chunk_ID() == CHUNKID_HERMITE1D_CURVE) {
      ok &= Load_Hermite_Layout(cload);
      found = true;
    }
    cload.Close_Chunk();
  }
  Match_Tangents_To_Keys();
  return ok && found;
}

// ===================================================================================================
// Cardinal 1D

CardinalCurve1DClass::CardinalCurve1DClass() { Tightness.Set_Growth_Step(10); }

void CardinalCurve1DClass::Keys_Replaced() {
  HermiteCurve1DClass::Keys_Replaced();
  Match_Parameters_To_Keys();
}

void CardinalCurve1DClass::Match_Parameters_To_Keys() {
  if (Tightness.Count() == Keys.Count()) return;
  Match_Count(Tightness, Keys.Count(), DEFAULT_TIGHTNESS);
  TangentsDirty = true;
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
  const int n = Keys.Count();
  std::vector<float> p(static_cast<size_t>(n));
  std::vector<float> t(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    p[i] = Keys[i].Value;
    t[i] = Keys[i].Time;
  }
  const int last = n - 1;
  std::vector<float> in, out;
  Compute_Tangents<float>(
      t, IsLooping, in, out,
      [&](int i, float& ti, float& to) { ti = to = (p[i + 1] - p[i - 1]) * (1.0f - Tightness[i]); },
      [&](float& out0, float& in_last) {
        out0 = (p[1] - p[0]) * (1.0f - Tightness[0]);
        in_last = (p[last] - p[last - 1]) * (1.0f - Tightness[0]);
      },
      [&](float& out0, float& in_last) {
        out0 = (p[1] - p[last - 1]) * (1.0f - Tightness[0]);
        in_last = out0;
      });
  for (int i = 0; i < n; ++i) {
    Tangents[i].InTangent = in[i];
    Tangents[i].OutTangent = out[i];
  }
  TangentsDirty = false;
}

bool CardinalCurve1DClass::Save(ChunkWriterClass& csave) {
  Match_Parameters_To_Keys();
  bool ok = csave.Begin_Chunk(CHUNKID_CARDINAL1D_CURVE);
  ok &= Save_Hermite_Layout(csave);
  ok &= csave.End_Chunk();
  ok &= csave.Begin_Chunk(CHUNKID_CARDINAL1D_TIGHTNESS);
  for (int i = 0; i < Tightness.Count(); ++i) ok &= CurveIO::Write_Float(csave, Tightness[i]);
  ok &= csave.End_Chunk();
  return ok;
}

bool CardinalCurve1DClass::Load(ChunkReaderClass& cload) {
  Keys.Delete_All(false);
  Tangents.Delete_All(false);
  Tightness.Delete_All(false);
  bool ok = true;
  bool found = false;
  while (cload.Open_Chunk()) {
    switch (cload.Cur_Chunk_ID()) {
      case CHUNKID_CARDINAL1D_CURVE:
        ok &= Load_Hermite_Layout(cload);
        found = true;
        break;
      case CHUNKID_CARDINAL1D_TIGHTNESS: {
        const uint32_t count = std::min(static_cast<uint32_t>(Keys.Count()), CurveIO::Records_In_Chunk(cload, 4));
        for (uint32_t i = 0; i < count; ++i) {
          float value = DEFAULT_TIGHTNESS;
          if (!CurveIO::Read_Float(cload, value)) break;
          Tightness.Add(value);
        }
        break;
      }
      default:
        break;
    }
    cload.Close_Chunk();
  }
  // The loaded tangents stay up to date unless tightness values had to be made up.
  if (Tightness.Count() != Keys.Count()) {
    CURVE_WARN("curve data damaged: %d keys but %d tightness values", Keys.Count(), Tightness.Count());
    ok = false;
    Match_Parameters_To_Keys();
  }
  return ok && found;
}
