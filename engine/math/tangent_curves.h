#pragma once
// Hermite curves whose tangents are computed from the keys instead of set by hand: Catmull-Rom (3D
// and 1D), cardinal with a tightness per key (3D and 1D), and tension/continuity/bias per key (3D).
// They evaluate as the Hermite kinds do; Update_Tangents computes the tangents, and evaluation calls
// it whenever a key, a parameter or the looping flag changed since the last computation. As in
// curve.h, each kind is one template over the family's Hermite class.
//
// Tangents of an inner key i come from its neighbours and are scaled by the spacing of the key
// times: the in tangent by 2 (t i - t i-1) / (t i+1 - t i-1), the out tangent by 2 (t i+1 - t i) /
// (t i+1 - t i-1); the two end tangents likewise by the first and last intervals. Where those
// intervals add up to no time at all (keys sharing one time), the tangents are left unscaled.
//
// Factories: 0x80102 Catmull-Rom 3D, 0x80103 cardinal 3D, 0x80104 TCB 3D, 0x80002 Catmull-Rom 1D,
// 0x80003 cardinal 1D. Saved layouts: Catmull-Rom 3D 0x20727 {Hermite 3D layout}; Catmull-Rom 1D
// 0x20729 {Hermite 1D layout}; cardinal 3D 0x2070957 {Hermite 3D layout}, 0x2070958 {tightness per
// key}; cardinal 1D 0x2070959 {Hermite 1D layout}, 0x207095A {tightness per key}; TCB 3D 0x2071009
// {Hermite 3D layout}, 0x207100A {tension, continuity, bias per key}. Missing parameter records are
// reported and take their defaults.

#include "engine/math/curve.h"

// Tension, continuity and bias of one key.
struct CurveTCBStruct {
  float Tension = 0.0f;
  float Continuity = 0.0f;
  float Bias = 0.0f;
};

// Catmull-Rom tangents; saved as the Hermite layout wrapped once more in the family's Hermite chunk.
template <class Base>
class CatmullRomCurveTemplate : public Base {
 public:
  bool Save(ChunkWriterClass& csave) override;
  bool Load(ChunkReaderClass& cload) override;
  void Update_Tangents() override;
};

// The parameter records of the kinds below: the record, the value a missing record takes, its size
// in the saved form, and what the records are called in reports.
struct CurveTightnessParameter {
  using Param = float;
  static constexpr float FILL = 0.5f;
  static constexpr uint32_t RECORD_SIZE = 4;
  static constexpr const char* WHAT = "tightness values";
};
struct CurveTCBParameter {
  using Param = CurveTCBStruct;
  static constexpr CurveTCBStruct FILL{};
  static constexpr uint32_t RECORD_SIZE = 12;
  static constexpr const char* WHAT = "tension/continuity/bias records";
};

// A Hermite curve with one parameter record per key, saved as the Hermite layout wrapped in
// CURVE_CHUNK and then the records in PARAMS_CHUNK.
template <class Base, class ParamKind, uint32_t CURVE_CHUNK, uint32_t PARAMS_CHUNK>
class KeyParameterCurveTemplate : public Base {
 public:
  using Param = typename ParamKind::Param;

  KeyParameterCurveTemplate();

  bool Save(ChunkWriterClass& csave) override;
  bool Load(ChunkReaderClass& cload) override;

 protected:
  // The parameter of a key: false (reported) and nothing changed for an index outside the keys.
  bool Set_Parameter(int index, const Param& value);
  bool Get_Parameter(int index, Param& value);
  void Match_Parameters_To_Keys();

  void Match_Records_To_Keys() override;
  void Key_Inserted(int index) override;
  void Key_Removed(int index) override;
  void Keys_Cleared() override;
  void Keys_Replaced() override;

  GrowableVectorClass<Param> Params;
};

// Cardinal tangents with a tightness per key.
template <class Base, uint32_t CURVE_CHUNK, uint32_t TIGHTNESS_CHUNK>
class CardinalCurveTemplate
    : public KeyParameterCurveTemplate<Base, CurveTightnessParameter, CURVE_CHUNK, TIGHTNESS_CHUNK> {
 public:
  static constexpr float DEFAULT_TIGHTNESS = CurveTightnessParameter::FILL;

  void Update_Tangents() override;
  virtual void Set_Tightness(int index, float tightness);
  virtual float Get_Tightness(int index);
};

// ---------------------------------------------------------------------------------------------------
// 3D

class CatmullRomCurve3DClass : public CatmullRomCurveTemplate<HermiteCurve3DClass> {
 public:
  const PersistFactoryClass* Get_Factory() const override;
};

class CardinalCurve3DClass : public CardinalCurveTemplate<HermiteCurve3DClass, 0x2070957, 0x2070958> {
 public:
  enum : uint32_t { CHUNKID_CARDINAL3D_CURVE = 0x2070957, CHUNKID_CARDINAL3D_TIGHTNESS = 0x2070958 };

  const PersistFactoryClass* Get_Factory() const override;
};

class TCBCurve3DClass
    : public KeyParameterCurveTemplate<HermiteCurve3DClass, CurveTCBParameter, 0x2071009, 0x207100A> {
 public:
  enum : uint32_t { CHUNKID_TCB3D_CURVE = 0x2071009, CHUNKID_TCB3D_PARAMETERS = 0x207100A };
  using TCBStruct = CurveTCBStruct;

  const PersistFactoryClass* Get_Factory() const override;
  void Update_Tangents() override;

  virtual void Set_TCB(int index, float tension, float continuity, float bias);
  virtual void Get_TCB(int index, float* tension, float* continuity, float* bias);
};

// ---------------------------------------------------------------------------------------------------
// 1D

class CatmullRomCurve1DClass : public CatmullRomCurveTemplate<HermiteCurve1DClass> {
 public:
  CatmullRomCurve1DClass() = default;
  CatmullRomCurve1DClass(const CatmullRomCurve1DClass&) = default;
  CatmullRomCurve1DClass& operator=(const CatmullRomCurve1DClass&) = default;
  using Curve1DClass::operator=;

  const PersistFactoryClass* Get_Factory() const override;
};

class CardinalCurve1DClass : public CardinalCurveTemplate<HermiteCurve1DClass, 0x2070959, 0x207095A> {
 public:
  enum : uint32_t { CHUNKID_CARDINAL1D_CURVE = 0x2070959, CHUNKID_CARDINAL1D_TIGHTNESS = 0x207095A };

  CardinalCurve1DClass() = default;
  CardinalCurve1DClass(const CardinalCurve1DClass&) = default;
  CardinalCurve1DClass& operator=(const CardinalCurve1DClass&) = default;
  using Curve1DClass::operator=;

  const PersistFactoryClass* Get_Factory() const override;
};
