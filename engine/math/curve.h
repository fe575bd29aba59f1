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
// Both families are made from the same templates (CurveTemplate, LinearCurveTemplate,
// HermiteCurveTemplate); a family kind (Curve3DKind, Curve1DKind) gives the key record, the chunk ids
// and the few rules in which the families differ. Each family adds its own key access: a 3D key is a
// point, a 1D key a value with an extra word carried for the caller.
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
// The two families

struct Curve3DKind {
  using ValueType = Vector3;
  struct KeyStruct {
    Vector3 Point;
    float Time = 0.0f;
  };
  static const Vector3& Value_Of(const KeyStruct& key) { return key.Point; }

  enum : uint32_t {
    PARAMETERS_CHUNK = 0x20651,
    KEYS_CHUNK = 0x20652,
    LINEAR_CHUNK = 0x20653,
    HERMITE_CHUNK = 0x20727,
    TANGENTS_CHUNK = 0x20728
  };
  static constexpr uint32_t KEY_RECORD_SIZE = 16;
  static constexpr uint32_t TANGENT_RECORD_SIZE = 24;
  // Looping does not change how a 3D curve evaluates.
  static constexpr bool LOOPING_WRAPS = false;
  // Hermite 3D tangents are saved as they stand, and computed again after loading.
  static constexpr bool TANGENTS_SAVED_CURRENT = false;
};

struct Curve1DKind {
  using ValueType = float;
  struct KeyStruct {
    float Value = 0.0f;
    float Time = 0.0f;
    uint32_t Extra = 0;  // carried for the caller
  };
  static float Value_Of(const KeyStruct& key) { return key.Value; }

  enum : uint32_t {
    PARAMETERS_CHUNK = 0x20655,
    KEYS_CHUNK = 0x20656,
    LINEAR_CHUNK = 0x20657,
    HERMITE_CHUNK = 0x20729,
    TANGENTS_CHUNK = 0x2072A
  };
  static constexpr uint32_t KEY_RECORD_SIZE = 12;
  static constexpr uint32_t TANGENT_RECORD_SIZE = 8;
  // A looping 1D curve wraps with a period of 1.0.
  static constexpr bool LOOPING_WRAPS = true;
  // Hermite 1D tangents are brought up to date before saving, and count as up to date when loaded.
  static constexpr bool TANGENTS_SAVED_CURRENT = true;
};

// The in and out tangent of one key.
template <class Value>
struct CurveTangentStruct {
  Value InTangent{};
  Value OutTangent{};
};

// ---------------------------------------------------------------------------------------------------
// The templates

// Keys sorted by time, the looping flag, and their saved form.
template <class KindType>
class CurveTemplate : public PersistentObjectClass {
 public:
  using Kind = KindType;
  using KeyStruct = typename Kind::KeyStruct;
  using ValueType = typename Kind::ValueType;
  enum : uint8_t { MICROCHUNKID_LOOPING = 0, MICROCHUNKID_KEY_COUNT = 1 };

  CurveTemplate();

  bool Save(ChunkWriterClass& csave) override;
  bool Load(ChunkReaderClass& cload) override;

  // Nothing in the abstract curve; the output is left as it is.
  virtual void Evaluate(float /*time*/, ValueType* /*set_val*/) {}
  virtual bool Is_Looping() const { return IsLooping; }
  virtual void Set_Looping(bool onoff) { IsLooping = onoff; }
  virtual int Key_Count() const { return Keys.Count(); }
  virtual void Remove_Key(int index);
  virtual void Clear_Keys();

  float Get_Start_Time() const { return Keys.Count() > 0 ? Keys[0].Time : 0.0f; }
  float Get_End_Time() const { return Keys.Count() > 0 ? Keys[Keys.Count() - 1].Time : 0.0f; }

 protected:
  // The interval holding the time (see the header), wrapping for a looping curve of a family that
  // wraps; needs at least two keys.
  void Find_Interval(float time, int* i0, int* i1, float* t) const;
  bool Is_Valid_Index(int index) const;
  // Inserts the key before the first key at its time or later; returns its index.
  int Insert_Key(const KeyStruct& key);

  // Per-key records of derived kinds follow the keys through these. Match_Records_To_Keys runs
  // before a key is inserted or removed; Keys_Replaced after the keys were replaced wholesale
  // (assignment).
  virtual void Match_Records_To_Keys() {}
  virtual void Key_Inserted(int /*index*/) {}
  virtual void Key_Removed(int /*index*/) {}
  virtual void Key_Value_Changed(int /*index*/) {}
  virtual void Keys_Cleared() {}
  virtual void Keys_Replaced() {}

  bool IsLooping = false;
  GrowableVectorClass<KeyStruct> Keys;
};

// Straight lines between keys. Before the first key: the first value; at or after the last key:
// the last value (a looping 1D curve wraps instead).
template <class Base>
class LinearCurveTemplate : public Base {
 public:
  using typename Base::Kind;
  using typename Base::ValueType;

  bool Save(ChunkWriterClass& csave) override;
  bool Load(ChunkReaderClass& cload) override;
  void Evaluate(float time, ValueType* set_val) override;
};

// Cubic Hermite segments between keys with an in and an out tangent per key.
template <class Base>
class HermiteCurveTemplate : public Base {
 public:
  using typename Base::Kind;
  using typename Base::ValueType;
  using TangentStruct = CurveTangentStruct<ValueType>;

  HermiteCurveTemplate();

  bool Save(ChunkWriterClass& csave) override;
  bool Load(ChunkReaderClass& cload) override;

  // Before the first key: the first value; after the last key: the last value (a looping 1D curve
  // wraps instead).
  void Evaluate(float time, ValueType* set_val) override;
  void Set_Looping(bool onoff) override;

  virtual void Set_Tangents(int index, const ValueType& in_tangent, const ValueType& out_tangent);
  virtual void Get_Tangents(int index, ValueType* set_in, ValueType* set_out);
  // Brings the tangents up to date; tangents set by hand only clear the dirty flag.
  virtual void Update_Tangents() { TangentsDirty = false; }

  bool Are_Tangents_Dirty() const { return TangentsDirty; }

 protected:
  using Base::IsLooping;
  using Base::Keys;

  // Saves and loads the Hermite layout (the family's Hermite chunk and tangent chunk) at the
  // writer's current level.
  bool Save_Hermite_Layout(ChunkWriterClass& csave);
  bool Load_Hermite_Layout(ChunkReaderClass& cload);
  // One tangent record per key, zeros for any that are missing.
  void Match_Tangents_To_Keys();
  void Update_If_Dirty() {
    Match_Tangents_To_Keys();
    if (TangentsDirty) Update_Tangents();
  }
  // After loading: the tangents fit the keys, and are computed again unless the family saves them
  // up to date.
  void Tangents_Loaded() {
    Match_Tangents_To_Keys();
    if (!Kind::TANGENTS_SAVED_CURRENT) TangentsDirty = true;
  }

  void Match_Records_To_Keys() override { Match_Tangents_To_Keys(); }
  void Key_Inserted(int index) override;
  void Key_Removed(int index) override;
  void Key_Value_Changed(int /*index*/) override { TangentsDirty = true; }
  void Keys_Cleared() override;
  void Keys_Replaced() override;

  bool TangentsDirty = true;
  GrowableVectorClass<TangentStruct> Tangents;
};

// ---------------------------------------------------------------------------------------------------
// 3D curves

class Curve3DClass : public CurveTemplate<Curve3DKind> {
 public:
  enum : uint32_t { CHUNKID_CURVE3D_PARAMETERS = Kind::PARAMETERS_CHUNK, CHUNKID_CURVE3D_KEYS = Kind::KEYS_CHUNK };

  virtual void Get_Key(int index, Vector3* set_point, float* set_t) const;
  virtual void Set_Key(int index, const Vector3& point);
  virtual int Add_Key(const Vector3& point, float t);
};

class LinearCurve3DClass : public LinearCurveTemplate<Curve3DClass> {
 public:
  enum : uint32_t { CHUNKID_LINEARCURVE3D = Kind::LINEAR_CHUNK };

  const PersistFactoryClass* Get_Factory() const override;
};

class HermiteCurve3DClass : public HermiteCurveTemplate<Curve3DClass> {
 public:
  enum : uint32_t { CHUNKID_HERMITE3D_CURVE = Kind::HERMITE_CHUNK, CHUNKID_HERMITE3D_TANGENTS = Kind::TANGENTS_CHUNK };

  const PersistFactoryClass* Get_Factory() const override;

  // The derivative with respect to the segment fraction (not to time), at the time clamped to the
  // keys' range; zero with fewer than two keys.
  virtual void Evaluate_Derivative(float time, Vector3* set_val);
};

// ---------------------------------------------------------------------------------------------------
// 1D curves

class Curve1DClass : public CurveTemplate<Curve1DKind> {
 public:
  enum : uint32_t { CHUNKID_CURVE1D_PARAMETERS = Kind::PARAMETERS_CHUNK, CHUNKID_CURVE1D_KEYS = Kind::KEYS_CHUNK };

  Curve1DClass() = default;
  Curve1DClass(const Curve1DClass& other) = default;
  // Copies the looping flag and every key.
  Curve1DClass& operator=(const Curve1DClass& other);

  virtual void Get_Key(int index, float* set_value, float* set_t, uint32_t* set_extra = nullptr) const;
  virtual void Set_Key(int index, float value, uint32_t extra = 0);
  virtual int Add_Key(float value, float t, uint32_t extra = 0);
};

class LinearCurve1DClass : public LinearCurveTemplate<Curve1DClass> {
 public:
  enum : uint32_t { CHUNKID_LINEARCURVE1D = Kind::LINEAR_CHUNK };

  LinearCurve1DClass() = default;
  LinearCurve1DClass(const LinearCurve1DClass&) = default;
  LinearCurve1DClass& operator=(const LinearCurve1DClass&) = default;
  using Curve1DClass::operator=;

  const PersistFactoryClass* Get_Factory() const override;
};

class HermiteCurve1DClass : public HermiteCurveTemplate<Curve1DClass> {
 public:
  enum : uint32_t { CHUNKID_HERMITE1D_CURVE = Kind::HERMITE_CHUNK, CHUNKID_HERMITE1D_TANGENTS = Kind::TANGENTS_CHUNK };

  HermiteCurve1DClass() = default;
  HermiteCurve1DClass(const HermiteCurve1DClass&) = default;
  HermiteCurve1DClass& operator=(const HermiteCurve1DClass&) = default;
  using Curve1DClass::operator=;

  const PersistFactoryClass* Get_Factory() const override;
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
