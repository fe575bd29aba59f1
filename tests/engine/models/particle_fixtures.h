#pragma once
// What the particle tests share: tracks, a definition with every part set, raw emitter chunks
// for malformed files, and the engine clock and random generators put back to their start.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/chunkio.h"
#include "Qflib/random.h"
#include "engine/core/qf3d.h"
#include "engine/math/random_vectors.h"
#include "engine/models/particles/emitter_def.h"
#include "tests/support/chunk_buffer.h"

namespace parttest {

inline ParticleScalarTrack Scalar(float start, float random = 0.0f, std::vector<float> times = {},
                                  std::vector<float> values = {}) {
  ParticleScalarTrack t;
  t.Start = start;
  t.Random = random;
  t.KeyTimes = std::move(times);
  t.Values = std::move(values);
  return t;
}

inline ParticleVectorTrack Colors(const Vector3& start, const Vector3& random = Vector3(0, 0, 0),
                                  std::vector<float> times = {}, std::vector<Vector3> values = {}) {
  ParticleVectorTrack t;
  t.Start = start;
  t.Random = random;
  t.KeyTimes = std::move(times);
  t.Values = std::move(values);
  return t;
}

// Both generators the particles draw from, back at their start-up state.
inline void Reset_Generators() {
  ParticleTwister = TwisterRandomClass(SHARED_TWISTER_SEED);
  RandomVectorClass::Randomizer = PseudoDESRandomClass(0, 0);
}

// Sets the engine clock so that the frame before ended at `previous`.
inline void Clock(uint32_t previous, uint32_t now) {
  QF3D::Sync(previous);
  QF3D::Sync(now);
}

// A definition with every part set (values that survive a byte round trip exactly).
inline void Fill_Definition(ParticleEmitterDefClass& def) {
  def.Set_Name("SparkFountain01");  // 15 characters, the most a name holds
  def.Set_User_Text("engine trail");
  def.Set_User_Kind(7);
  def.Set_Texture_Name("data\\fx\\spark.tga");
  def.Set_Max_Age(2.0f);
  def.Set_Burst_Rate(20.0f);
  def.Set_Particle_Limit(0.0f);
  def.Set_Fade_Seconds(1.5f);
  def.Set_Base_Velocity(Vector3(0, 0, 4));
  def.Set_Constant_Acceleration(Vector3(0, 0, -2));
  def.Set_Burst_Count(3);
  def.Set_Outward_Speed(0.5f);
  def.Set_Motion_Inheritance(0.25f);
  def.Set_Extra_Seconds(3.0f);
  def.Set_Shader(ShaderClass::Preset_Alpha_Blend_Unlit);
  def.Set_Draw_Kind(ParticleEmitterDefClass::RENDER_QUADS);
  def.Set_Frame_Grid(2);
  def.Set_Position_Source(std::make_unique<BoxRandomVectorClass>(Vector3(0.5f, 0.25f, 1.0f)));
  def.Set_Velocity_Source(std::make_unique<CylinderRandomVectorClass>(2.0f, 0.5f));
  def.Set_Color_Track(Colors(Vector3(1, 1, 1), Vector3(0, 0, 0), {0.5f, 1.0f}, {Vector3(1, 0, 0), Vector3(0, 0, 1)}));
  def.Set_Opacity_Track(Scalar(1.0f, 0.25f, {2.0f}, {0.0f}));
  def.Set_Size_Track(Scalar(0.5f, 0.125f, {1.0f}, {1.5f}));
  def.Set_Rotation_Track(Scalar(0.25f, 0.5f, {1.0f}, {1.0f}), 0.75f);
  def.Set_Frame_Track(Scalar(0.0f, 0.0f, {2.0f}, {3.0f}));
  def.Set_Blur_Time_Track(Scalar(0.01f, 0.0f));
  def.Set_Line_Mapping_Mode(2);
  def.Set_Line_Option(0, true);
  def.Set_Line_Option(3, true);
  def.Set_Line_Subdivisions(3);
  def.Set_Line_Noise(0.5f);
  def.Set_Line_Merge_Limit(1.5f);
  def.Set_Line_Tile_Factor(2.0f);
  def.Set_Line_Scroll_Rate(Vector2(0.25f, -0.5f));
}

inline Bytes Saved(const ParticleEmitterDefClass& def) {
  MemoryFile file;
  ChunkWriterClass writer(&file);
  if (def.Save(writer) != ParticleEmitterDefClass::LOAD_OK) return {};
  return file.Data;
}

// Loads the first top-level chunk of the bytes into the definition; the result code.
inline int Load(const Bytes& bytes, ParticleEmitterDefClass& def) {
  MemoryFile file(bytes);
  ChunkReaderClass reader(&file);
  if (!reader.Open_Chunk()) return -1;
  const int result = def.Load(reader);
  reader.Close_Chunk();
  return result;
}

// Payloads for raw emitter chunks.
inline Bytes Header_Payload(uint32_t version, const char* name) {
  Bytes out = Le32(version);
  Bytes field(16, 0);
  for (size_t i = 0; name[i] && i < 16; ++i) field[i] = uint8_t(name[i]);
  return Cat({out, field});
}

inline Bytes User_Payload(uint32_t type, const std::string& text) {
  Bytes out = Cat({Le32(type), Le32(text.empty() ? 0u : uint32_t(text.size() + 1)), Le32(0)});
  if (!text.empty()) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
  }
  return out;
}

// A version-1 info record: texture, start size, lifetime, rate, fade time and both colours.
inline Bytes Info_V1(const char* texture, float start_size, float lifetime, float rate, float fade,
                     const uint8_t (&start_rgba)[4], const uint8_t (&end_rgba)[4], float position_random = 0.0f,
                     float velocity_random = 0.0f) {
  Bytes info(ParticleEmitterDefClass::INFO_SIZE, 0);
  for (size_t i = 0; texture[i]; ++i) info[i] = uint8_t(texture[i]);
  auto put = [&info](size_t at, float v) {
    Bytes b;
    LeFloat(b, v);
    std::copy(b.begin(), b.end(), info.begin() + long(at));
  };
  put(260, start_size);
  put(268, lifetime);
  put(272, rate);
  put(280, velocity_random);
  put(284, position_random);
  put(288, fade);
  for (int i = 0; i < 4; ++i) {
    info[324 + size_t(i)] = start_rgba[i];
    info[328 + size_t(i)] = end_rgba[i];
  }
  return info;
}

}  // namespace parttest
