#pragma once
// Hermite curves whose tangents are computed from the keys instead of set by hand: Catmull-Rom (3D
// and 1D), cardinal with a tightness per key (3D and 1D), and tension/continuity/bias per key (3D).
// They evaluate as the Hermite kinds do; Update_Tangents computes the tangents, and evaluation calls
// it whenever a key, a parameter or the looping flag changed since the last computation.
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

class CatmullRomCurve3DClass : public HermiteCurve3DClass {
 public:
  const PersistFactoryClass* Get_Factory() const override;
  bool Save(ChunkWriterClass& csave) override;
  bool Load(ChunkReaderClass& cload) override;
  void Update_Tangents() override;
};

class CardinalCurve3DClass : public HermiteCurve3DClass {
 public:
  enum : uint32_t { CHUNKID_CARDINAL3D_CURVE = 0x2070957, CHUNKID_CARDINAL3D_TIGHTNESS = 0x2070958 };
  static constexpr float DEFAULT_TIGHTNESS = 0.5f;

  CardinalCurve3DClass();

  const PersistFactoryClass* Get_Factory() const override;
  bool Save(ChunkWriterClass& csave) override;
  bool Load(ChunkReaderClass& cload) override;
  void Update_Tangents() override;
  int Add_Key(const Vector3& point, float t) override;
  void Remove_Key(int index) override;
  void Clear_Keys() override;

  virtual void Set_Tightness(int index, float tightness);
  virtual float Get_Tightness(int index);

 private:
  void Match_Parameters_To_Keys();
  GrowableVectorClass<float> Tightness;
};

class TCBCurve3DClass : public HermiteCurve3DClass {
 public:
  enum : uint32_t { CHUNKID_TCB3D_CURVE = 0x2071009, CHUNKID_TCB3D_PARAMETERS = 0x207100A };

  struct TCBStruct {
    float Tension = 0.0f;
    float Continuity = 0.0f;
    float Bias = 0.0f;
  };

  TCBCurve3DClass();

  const PersistFactoryClass* Get_Factory() const override;
  bool Save(ChunkWriterClass& csave) override;
  bool Load(ChunkReaderClass& cload) override;
  void Update_Tangents() override;
  int Add_Key(const Vector3& point, float t) override;
  void Remove_Key(int index) override;
  void Clear_Keys() override;

  virtual void Set_TCB(int index, float tension, float continuity, float bias);
  virtual void Get_TCB(int index, float* tension, float* continuity, float* bias);

 private:
  void Match_Parameters_To_Keys();
  GrowableVectorClass<TCBStruct> Params;
};

class CatmullRomCurve1DClass : public HermiteCurve1DClass {
 public:
  CatmullRomCurve1DClass() = default;
  CatmullRomCurve1DClass(const CatmullRomCurve1DClass&) = default;
  CatmullRomCurve1DClass& operator=(const CatmullRomCurve1DClass&) = default;
  using Curve1DClass::operator=;

  const PersistFactoryClass* Get_Factory() const override;
  bool Save(ChunkWriterClass& csave) override;
  bool Load(ChunkReaderClass& cload) override;
  void Update_Tangents() override;
};

class CardinalCurve1DClass : public HermiteCurve1DClass {
 public:
  enum : uint32_t { CHUNKID_CARDINAL1D_CURVE = 0x2070959, CHUNKID_CARDINAL1D_TIGHTNESS = 0x207095A };
  static constexpr float DEFAULT_TIGHTNESS = 0.5f;

  CardinalCurve1DClass();
  CardinalCurve1DClass(const CardinalCurve1DClass&) = default;
  CardinalCurve1DClass& operator=(const CardinalCurve1DClass&) = default;
  using Curve1DClass::operator=;

  const PersistFactoryClass* Get_Factory() const override;
  bool Save(ChunkWriterClass& csave) override;
  bool Load(ChunkReaderClass& cload) override;
  void Update_Tangents() override;
  int Add_Key(float value, float t, uint32_t extra) override;
  // A key with the extra word 0.
  int Add_Key(float value, float t) { return Add_Key(value, t, 0u); }
  void Remove_Key(int index) override;
  void Clear_Keys() override;

  virtual void Set_Tightness(int index, float tightness);
  virtual float Get_Tightness(int index);

 protected:
  void Keys_Replaced() override;

 private:
  void Match_Parameters_To_Keys();
  GrowableVectorClass<float> Tightness;
};
