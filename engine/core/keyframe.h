#pragma once
// Keyframe channels: a list of keys (a value and a time), evaluated by piecewise-linear
// interpolation at a normalised time. Spheres and rings animate their colour, opacity, scale, radii
// and alpha vector with them. A prototype owns the channels it read from its model file; every
// object made from it gets a copy of the keys.
//
// File form: one chunk 0x3150809 holding one micro-chunk 1 per key, in key order; a key is its
// value's floats followed by the time, little-endian (float 8 bytes, Vector2 12, Vector3 16, alpha
// vector 24: rotation x, y, z, w, intensity, time). A shorter micro-chunk leaves the missing fields
// at their preset (time 0; the default alpha vector), longer ones are read up to the key's size.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Qflib/chunkio.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "platform/kernel/byte_order.h"

// A direction given as the rotation that takes the X axis onto it, plus an intensity.
struct AlphaVectorClass {
  Quaternion Rotation{0.0f, 0.0f, 0.0f, 1.0f};
  float Intensity = 1.0f;

  bool operator==(const AlphaVectorClass& o) const {
    return Rotation.x == o.Rotation.x && Rotation.y == o.Rotation.y && Rotation.z == o.Rotation.z &&
           Rotation.w == o.Rotation.w && Intensity == o.Intensity;
  }
  bool operator!=(const AlphaVectorClass& o) const { return !(*this == o); }
};

// How each value type is stored and blended.
template <class T>
struct KeyframeValueTraits;

template <>
struct KeyframeValueTraits<float> {
  static constexpr int FLOATS = 1;
  static void To(const float& v, float* f) { f[0] = v; }
  static void From(float& v, const float* f) { v = f[0]; }
  static float Lerp(const float& a, const float& b, float t) { return a + t * (b - a); }
  static void Scale(float& v, const float& s) { v *= s; }
};

template <>
struct KeyframeValueTraits<Vector2> {
  static constexpr int FLOATS = 2;
  static void To(const Vector2& v, float* f) { f[0] = v.x, f[1] = v.y; }
  static void From(Vector2& v, const float* f) { v = Vector2(f[0], f[1]); }
  static Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
    return Vector2(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
  }
  static void Scale(Vector2& v, const Vector2& s) { v = Vector2(v.x * s.x, v.y * s.y); }
};

template <>
struct KeyframeValueTraits<Vector3> {
  static constexpr int FLOATS = 3;
  static void To(const Vector3& v, float* f) { f[0] = v.x, f[1] = v.y, f[2] = v.z; }
  static void From(Vector3& v, const float* f) { v = Vector3(f[0], f[1], f[2]); }
  static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    return Vector3(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z));
  }
  static void Scale(Vector3& v, const Vector3& s) { v = Vector3(v.x * s.x, v.y * s.y, v.z * s.z); }
};

template <>
struct KeyframeValueTraits<AlphaVectorClass> {
  static constexpr int FLOATS = 5;
  static void To(const AlphaVectorClass& v, float* f) {
    f[0] = v.Rotation.x, f[1] = v.Rotation.y, f[2] = v.Rotation.z, f[3] = v.Rotation.w, f[4] = v.Intensity;
  }
  static void From(AlphaVectorClass& v, const float* f) {
    v.Rotation = Quaternion(f[0], f[1], f[2], f[3]);
    v.Intensity = f[4];
  }
  static AlphaVectorClass Lerp(const AlphaVectorClass& a, const AlphaVectorClass& b, float t) {
    AlphaVectorClass r;
    r.Rotation = Fast_Slerp(a.Rotation, b.Rotation, t);
    r.Intensity = a.Intensity + t * (b.Intensity - a.Intensity);
    return r;
  }
};

template <class T>
class KeyframeChannelClass {
 public:
  static constexpr uint32_t CHUNK_CHANNEL = 0x3150809;
  static constexpr uint8_t MICRO_KEY = 1;
  static constexpr int KEY_SIZE = (KeyframeValueTraits<T>::FLOATS + 1) * 4;

  struct Key {
    T Value{};
    float Time = 0.0f;
  };

  KeyframeChannelClass() = default;
  KeyframeChannelClass(const KeyframeChannelClass& that) { *this = that; }
  KeyframeChannelClass& operator=(const KeyframeChannelClass& that) {
    if (this != &that) {
      Keys.clear();
      for (const Key& k : that.Keys) Add_Key(k);
      LastIndex = that.LastIndex;
    }
    return *this;
  }
  virtual ~KeyframeChannelClass() = default;

  // The value at time t; only for channels with at least one key.
  virtual T Evaluate(float t) {
    const int n = int(Keys.size());
    if (n == 0) return T{};
    if (t >= Keys[size_t(n - 1)].Time) return Keys[size_t(n - 1)].Value;
    if (n == 1) return Keys[0].Value;
    if (LastIndex < 0 || LastIndex > n - 2 || t < Keys[size_t(LastIndex)].Time) LastIndex = 0;
    int i = LastIndex;
    while (i < n - 2 && !(t < Keys[size_t(i + 1)].Time)) ++i;
    LastIndex = i;
    const Key& a = Keys[size_t(i)];
    const Key& b = Keys[size_t(i + 1)];
    const float span = b.Time - a.Time;
    const float f = span != 0.0f ? (t - a.Time) / span : 0.0f;
    return KeyframeValueTraits<T>::Lerp(a.Value, b.Value, f);
  }

  void Add_Key(const Key& key) {
    if (Keys.size() == Keys.capacity()) Keys.reserve(std::max(Keys.capacity() + Keys.capacity() / 4, Keys.capacity() + 4));
    Keys.push_back(key);
  }
  void Add_Key(const T& value, float time) { Add_Key(Key{value, time}); }
  int Get_Key_Count() const { return int(Keys.size()); }
  const Key& Get_Key(int i) const { return Keys[size_t(i)]; }
  int Get_Last_Index() const { return LastIndex; }
  void Reset() {
    Keys.clear();
    LastIndex = 0;
  }

  // Multiplies every key's value, component by component.
  void Scale_Values(const T& factor) {
    for (Key& k : Keys) KeyframeValueTraits<T>::Scale(k.Value, factor);
  }

  virtual bool Save(ChunkWriterClass& writer) const {
    bool ok = writer.Begin_Chunk(CHUNK_CHANNEL);
    for (const Key& k : Keys) {
      float f[KeyframeValueTraits<T>::FLOATS + 1];
      KeyframeValueTraits<T>::To(k.Value, f);
      f[KeyframeValueTraits<T>::FLOATS] = k.Time;
      uint8_t raw[KEY_SIZE];
      for (int i = 0; i <= KeyframeValueTraits<T>::FLOATS; ++i) bytes::Put_LE_Float(raw + 4 * i, f[i]);
      ok = writer.Begin_Micro_Chunk(MICRO_KEY) && ok;
      ok = writer.Write(raw, KEY_SIZE) == KEY_SIZE && ok;
      ok = writer.End_Micro_Chunk() && ok;
    }
    return writer.End_Chunk() && ok;
  }

  // Empties the channel and reads every channel chunk at the reader's current level.
  virtual bool Load(ChunkReaderClass& reader) {
    Reset();
    while (reader.Open_Chunk()) {
      if (reader.Cur_Chunk_ID() == CHUNK_CHANNEL) {
        while (reader.Open_Micro_Chunk()) {
          if (reader.Cur_Micro_Chunk_ID() == MICRO_KEY) {
            float f[KeyframeValueTraits<T>::FLOATS + 1];
            Key preset;
            KeyframeValueTraits<T>::To(preset.Value, f);
            f[KeyframeValueTraits<T>::FLOATS] = 0.0f;
            uint8_t raw[KEY_SIZE];
            const uint32_t want = std::min<uint32_t>(KEY_SIZE, reader.Cur_Micro_Chunk_Length());
            const uint32_t got = reader.Read(raw, want);
            for (uint32_t i = 0; i < got / 4; ++i) f[i] = bytes::Get_LE_Float(raw + 4 * i);
            Key k;
            KeyframeValueTraits<T>::From(k.Value, f);
            k.Time = f[KeyframeValueTraits<T>::FLOATS];
            Add_Key(k);
          }
          reader.Close_Micro_Chunk();
        }
      }
      reader.Close_Chunk();
    }
    return true;
  }

 private:
  std::vector<Key> Keys;
  int LastIndex = 0;
};
