#pragma once
// Keyed curves: a time mapped to a point (3D curves: paths of moving objects and effects) or to a
// number (1D curves: fades, scales, the lookup tables). Keys are kept sorted by time; a key added at
// the time of an existing key goes in front of it.
//
//   LinearCurve3DClass / LinearCurve1DClass    straight lines between keys
//   HermiteCurve3DClass / HermiteCurve1DClass  cubic Hermite segments with in and out tangents per
//                                              key, set by hand (the kinds in tangent_curves.h
//                                              compute them from the keys)
//
// Interval of a time t inside the keys' range: (i, i + 1) for the smallest i with t <= time of key
// i + 1, at fraction s = (t - time i) / (time i+1 - time i); a time equal to a key's time lies at the
// end (s = 1) of the interval that ends at that key, and so does every time of an interval whose two
// keys share a time (no division by zero). A looping 1D curve has a period of 1.0: times before the
// first key and after the last fall in the interval from the last key back to the first.
//
// Outside the keys' range the curves hold their end values, except looping 1D curves, which wrap.
// A curve with no key gives zero, a curve with one key gives that key's value everywhere. Indexes
// outside the keys are reported and change nothing (reads give zeros).
//
// Every concrete kind is a persistent object with a factory of its own (entered in the registry by
// Register_Curve_Factories, below):
//   0x80000 LinearCurve1DClass   0x80001 HermiteCurve1DClass
//   0x80100 LinearCurve3DClass   0x80101 HermiteCurve3DClass
// Saved layouts (chunk ids; integers and floats little-endian):
//   3D data     0x20651 {micro 0: looping (1 byte), micro 1: key count (4)}, 0x20652 {x, y, z, time per key}
//   1D data     0x20655 {micro 0, micro 1 as above}, 0x20656 {value, time, extra word per key}
//   Linear 3D   0x20653 {3D data}              Linear 1D   0x20657 {1D data}
//   Hermite 3D  0x20727 {3D data}, 0x20728 {in x, y, z, out x, y, z per key} (tangents as they stand)
//   Hermite 1D  0x20729 {1D data}, 0x2072A {in, out per key} (tangents brought up to date first)
// Loading checks the key count against the records the data holds; damaged data is reported and
// Load returns false with the complete records it could read.

#include <cstdint>

#include "Qflib/chunkio.h"
#include "Qflib/persist.h"
#include "Qflib/vector.h"
#include "engine/math/vector3.h"

// ---------------------------------------------------------------------------------------------------
// 3D curves

class Curve3DClass : public PersistentObjectClass {
 public:
  enum : uint32_t { CHUNKID_CURVE3D_PARAMETERS = 0x20651, CHUNKID_CURVE3D_KEYS = 0x20652 };
  enum : uint8_t { MICROCHUNKID_LOOPING = 0, MICROCHUNKID_KEY_COUNT = 1 };

  struct KeyStruct {
    Vector3 Point;
    float Time = 0.0f;
  };

  Curve3DClass();
  ~Curve3DClass() override;

  bool Save(ChunkWriterClass& csave) override;
  bool Load(ChunkReaderClass& cload) override;

  // Nothing in the abstract curve; the output is left as it is.
  virtual void Evaluate(float time, Vector3* set_val);
  virtual bool Is_Looping() const { return IsLooping; }
  virtual void Set_Looping(bool onoff) { IsLooping = onoff; }
  virtual int Key_Count() const { return Keys.Count(); }
  virtual void Get_Key(int index, Vector3* set_point, float* set_t) const;
  virtual void Set_Key(int index, const Vector3& point);
  virtual int Add_Key(const Vector3& point, float t);
  virtual void Remove_Key(int index);
  virtual void Clear_Keys();

  float Get_Start_Time() const { return Keys.Count() > 0 ? Keys[0].Time : 0.0f; }
  float Get_End_Time() const { return Keys.Count() > 0 ? Keys[Keys.Count() - 1].Time : 0.0f; }

 protected:
  // The interval holding the time (see the header); needs at least two keys.
  void Find_Interval(float time, int* i0, int* i1, float* t) const;
  bool Is_Valid_Index(int index) const;

  bool IsLooping = false;
  GrowableVectorClass<KeyStruct> Keys;
};

class LinearCurve3DClass : public Curve3DClass {
 public:
  enum : uint32_t { CHUNKID_LINEARCURVE3D = 0x20653 };

  const PersistFactoryClass* Get_Factory() const override;
  bool Save(ChunkWriterClass& csave) override;
  bool Load(ChunkReaderClass& cload) override;
  // Before the first key: the first point; at or after the last key: the last point.
  void Evaluate(float time, Vector3* set_val) override;
};

class HermiteCurve3DClass : public Curve3DClass {
 public:
  enum : uint32_t { CHUNKID_HERMITE3D_CURVE = 0x20727, CHUNKID_HERMITE3D_TANGENTS = 0x20728 };

  struct TangentStruct {
    Vector3 InTangent;
    Vector3 OutTangent;
  };

  HermiteCurve3DClass();

  const PersistFactoryClass* Get_Factory() const override;
  bool Save(ChunkWriterClass& csave) override;
  bool Load(ChunkReaderClass& cload) override;

  // Before the first key: the first point; after the last key: the last point.
  void Evaluate(float time, Vector3* set_val) override;
  void Set_Looping(bool onoff) override;
  void Set_Key(int index, const Vector3& point) override;
  int Add_Key(const Vector3& point, float t) override;
  void Remove_Key(int index) override;
  void Clear_Keys() override;

  // The derivative with respect to the segment fraction (not to time), at the time clamped to the
  // keys' range; zero with fewer than two keys.
  virtual void Evaluate_Derivative(float time, Vector3* set_val);
  virtual void Set_Tangents(int index, const Vector3& in_tangent, const Vector3& out_tangent);
  virtual void Get_Tangents(int index, Vector3* set_in, Vector3* set_out);
  // Brings the tangents up to date; tangents set by hand only clear the dirty flag.
  virtual void Update_Tangents() { TangentsDirty = false; }

  bool Are_Tangents_Dirty() const { return TangentsDirty; }

 protected:
  // Saves and loads the Hermite layout (chunks 0x20727 and 0x20728) at the writer's current level.
  bool Save_Hermite_Layout(ChunkWriterClass& csave);
  bool Load_Hermite_Layout(ChunkReaderClass& cload);
  // One tangent record per key, zeros for any that are missing.
  void Match_Tangents_To_Keys();
  void Update_If_Dirty() {
    Match_Tangents_To_Keys();
    if (TangentsDirty) Update_Tangents();
  }

  bool TangentsDirty = true;
  GrowableVectorClass<TangentStruct> Tangents;
};

// ---------------------------------------------------------------------------------------------------
// 1D curves

class Curve1DClass : public PersistentObjectClass {
 public:
  enum : uint32_t { CHUNKID_CURVE1D_PARAMETERS = 0x20655, CHUNKID_CURVE1D_KEYS = 0x20656 };
  enum : uint8_t { MICROCHUNKID_LOOPING = 0, MICROCHUNKID_KEY_COUNT = 1 };

  struct KeyStruct {
    float Value = 0.0f;
    float Time = 0.0f;
    uint32_t Extra = 0;  // carried for the caller
  };

  Curve1DClass();
  Curve1DClass(const Curve1DClass& other);
  // Copies the looping flag and every key.
  Curve1DClass& operator=(const Curve1DClass& other);
  ~Curve1DClass() override;

  bool Save(ChunkWriterClass& csave) override;
  bool Load(ChunkReaderClass& cload) override;

  // Nothing in the abstract curve; the output is left as it is.
  virtual void Evaluate(float time, float* set_val);
  virtual bool Is_Looping() const { return IsLooping; }
  virtual void Set_Looping(bool onoff) { IsLooping = onoff; }
  virtual int Key_Count() const { return Keys.Count(); }
  virtual void Get_Key(int index, float* set_value, float* set_t, uint32_t* set_extra = nullptr) const;
  virtual void Set_Key(int index, float value, uint32_t extra = 0);
  virtual int Add_Key(float value, float t, uint32_t extra = 0);
  virtual void Remove_Key(int index);
  virtual void Clear_Keys();

  float Get_Start_Time() const { return Keys.Count() > 0 ? Keys[0].Time : 0.0f; }
  float Get_End_Time() const { return Keys.Count() > 0 ? Keys[Keys.Count() - 1].Time : 0.0f; }

 protected:
  // The interval holding the time, wrapping for a looping curve; needs at least two keys.
  void Find_Interval(float time, int* i0, int* i1, float* t) const;
  bool Is_Valid_Index(int index) const;
  // Called after the keys were replaced wholesale (assignment), so that per-key records of derived
  // kinds follow.
  virtual void Keys_Replaced() {}

  bool IsLooping = false;
  GrowableVectorClass<KeyStruct> Keys;
};

class LinearCurve1DClass : public Curve1DClass {
 public:
  enum : uint32_t { CHUNKID_LINEARCURVE1D = 0x20657 };

  LinearCurve1DClass() = default;
  LinearCurve1DClass(const LinearCurve1DClass&) = default;
  LinearCurve1DClass& operator=(const LinearCurve1DClass&) = default;
  using Curve1DClass::operator=;

  const PersistFactoryClass* Get_Factory() const override;
  bool Save(ChunkWriterClass& csave) override;
  bool Load(ChunkReaderClass& cload) override;
  void Evaluate(float time, float* set_val) override;
};

class HermiteCurve1DClass : public Curve1DClass {
 public:
  enum : uint32_t { CHUNKID_HERMITE1D_CURVE = 0x20729, CHUNKID_HERMITE1D_TANGENTS = 0x2072A };

  struct TangentStruct {
    float InTangent = 0.0f;
    float OutTangent = 0.0f;
  };

  HermiteCurve1DClass();
  HermiteCurve1DClass(const HermiteCurve1DClass&) = default;
  HermiteCurve1DClass& operator=(const HermiteCurve1DClass&) = default;
  using Curve1DClass::operator=;

  const PersistFactoryClass* Get_Factory() const override;
  bool Save(ChunkWriterClass& csave) override;
  bool Load(ChunkReaderClass& cload) override;

  void Evaluate(float time, float* set_val) override;
  void Set_Looping(bool onoff) override;
  void Set_Key(int index, float value, uint32_t extra = 0) override;
  int Add_Key(float value, float t, uint32_t extra = 0) override;
  void Remove_Key(int index) override;
  void Clear_Keys() override;

  virtual void Set_Tangents(int index, float in_tangent, float out_tangent);
  virtual void Get_Tangents(int index, float* set_in, float* set_out);
  virtual void Update_Tangents() { TangentsDirty = false; }

  bool Are_Tangents_Dirty() const { return TangentsDirty; }

 protected:
  bool Save_Hermite_Layout(ChunkWriterClass& csave);
  bool Load_Hermite_Layout(ChunkReaderClass& cload);
  void Keys_Replaced() override;
  void Match_Tangents_To_Keys();
  void Update_If_Dirty() {
    Match_Tangents_To_Keys();
    if (TangentsDirty) Update_Tangents();
  }

  bool TangentsDirty = true;
  GrowableVectorClass<TangentStruct> Tangents;
};

// Enters the persist factories of every curve kind (these and those of tangent_curves.h) in the
// factory registry. QFMath::Init calls it, so that a program that only ever loads curves by factory
// id finds them; calling it again changes nothing.
void Register_Curve_Factories();

// Hermite basis at fraction s: the weights of point i0, point i1, out tangent of i0, in tangent of i1.
struct HermiteBasisStruct {
  float H0, H1, T0, T1;
};
HermiteBasisStruct Hermite_Basis(float s);
