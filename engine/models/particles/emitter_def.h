#pragma once
// ParticleEmitterDefClass: the stored form of a particle emitter (chunk 0x500 of a Q3D file with
// the sub-chunks 0x501 to 0x50D), read, written back and edited; the loader that turns each one
// into a prototype of the asset manager, whose Create builds a ParticleEmitterClass.
//
// Version 1 files carry only the 332-byte info record; later ones add the second record (0x504)
// and the keyframed tracks (0x505, 0x50A-0x50C). A version-1 definition is turned into the later
// form on load. The info, second, extra and line-properties records keep every byte as read and
// are written back unchanged apart from the fields set through this class.
//
// Counts and lengths read from a file are checked against the chunk that holds them before
// anything is allocated; a chunk that contradicts itself fails the load (result 2).

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/hook_census.h"
#include "engine/core/assetmgr.h"
#include "engine/math/random_vectors.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/mesh/shader.h"
#include "engine/models/particles/segline_renderer.h"

class ChunkReaderClass;
class ChunkWriterClass;

// A keyframed particle property over a particle's age: the value at age 0, a random part added per
// particle, and the keys after the start (times in seconds, each the value reached at its time).
struct ParticleVectorTrack {
  Vector3 Start{0.0f, 0.0f, 0.0f};
  Vector3 Random{0.0f, 0.0f, 0.0f};
  std::vector<float> KeyTimes;
  std::vector<Vector3> Values;
  unsigned Key_Count() const { return unsigned(std::min(KeyTimes.size(), Values.size())); }
};

struct ParticleScalarTrack {
  float Start = 0.0f;
  float Random = 0.0f;
  std::vector<float> KeyTimes;
  std::vector<float> Values;
  unsigned Key_Count() const { return unsigned(std::min(KeyTimes.size(), Values.size())); }
};

// The 32-byte record a random vector source is made from: kind 0 box (half extents 1-3), 1 solid
// sphere and 2 sphere shell (radius 1), 3 cylinder (half length 1 along x, radius 2).
struct Q3DRandomVolumeStruct {
  static constexpr size_t SIZE = 32;
  uint32_t Kind = 0;
  float Value[3] = {0.0f, 0.0f, 0.0f};
};

class ParticleEmitterDefClass {
 public:
  enum : uint32_t {
    CHUNK_EMITTER = 0x500,
    CHUNK_HEADER = 0x501,
    CHUNK_USER_DATA = 0x502,
    CHUNK_INFO = 0x503,
    CHUNK_INFO_V2 = 0x504,
    CHUNK_PROPS = 0x505,
    CHUNK_LINE_PROPERTIES = 0x509,
    CHUNK_ROTATION_KEYS = 0x50A,
    CHUNK_FRAME_KEYS = 0x50B,
    CHUNK_BLUR_TIME_KEYS = 0x50C,
    CHUNK_EXTRA_INFO = 0x50D,
  };
  enum : uint32_t { VERSION_1 = 0x00010000, VERSION_TRACKS = 0x00010001, CURRENT_VERSION = 0x00020000 };
  enum : int { LOAD_OK = 0, LOAD_ERROR = 2, SAVE_ERROR = 3 };
  // Render modes of the second record.
  enum : uint32_t { RENDER_TRIS = 0, RENDER_QUADS = 1, RENDER_LINE = 2, RENDER_TETRAHEDRA = 3, RENDER_PRISMS = 4 };

  static constexpr size_t NAME_FIELD = 16;
  static constexpr size_t TEXTURE_FIELD = 260;
  static constexpr size_t INFO_SIZE = 332;
  static constexpr size_t INFO_V2_SIZE = 124;
  static constexpr size_t EXTRA_SIZE = 40;
  static constexpr size_t PROPS_HEADER_SIZE = 40;
  static constexpr size_t KEY_SIZE = 8;

  ParticleEmitterDefClass();
  ParticleEmitterDefClass(const ParticleEmitterDefClass&) = delete;
  ParticleEmitterDefClass& operator=(const ParticleEmitterDefClass&) = delete;
  virtual ~ParticleEmitterDefClass();

  // Reads the contents of an open 0x500 chunk: LOAD_OK or LOAD_ERROR.
  virtual int Load(ChunkReaderClass& reader);
  // Writes a whole 0x500 chunk: LOAD_OK or SAVE_ERROR.
  virtual int Save(ChunkWriterClass& writer) const;

  // ---- editing ----
  void Set_Name(const char* name);
  void Set_Draw_Kind(uint32_t mode);
  void Set_Frame_Grid(uint32_t mode);
  // Longer names keep their first TEXTURE_FIELD - 1 characters; the folder part is dropped.
  void Set_Texture_Name(const char* name);
  void Set_Max_Age(float seconds);
  void Set_Burst_Rate(float per_second);
  void Set_Particle_Limit(float count);
  void Set_Fade_Seconds(float seconds);
  void Set_Spare_Value_A(float value);
  void Set_Spare_Value_B(float value);
  void Set_Base_Velocity(const Vector3& velocity);
  void Set_Constant_Acceleration(const Vector3& acceleration);
  void Set_Burst_Count(uint32_t count);
  void Set_Outward_Speed(float speed);
  void Set_Motion_Inheritance(float factor);
  void Set_Extra_Seconds(float seconds);
  void Set_Shader(const ShaderClass& shader);
  // Takes ownership; the source's record is written when there is one.
  void Set_Position_Source(std::unique_ptr<RandomVectorClass> source);
  void Set_Velocity_Source(std::unique_ptr<RandomVectorClass> source);
  void Set_User_Text(const char* text);
  void Set_User_Kind(uint32_t kind) { UserType = kind; }
  void Set_Line_Mapping_Mode(uint8_t mode);
  void Set_Line_Option(unsigned bit, bool on);  // bits 0..3 of the flag word
  void Set_Line_Subdivisions(uint32_t level);
  void Set_Line_Noise(float amplitude);
  void Set_Line_Merge_Limit(float factor);
  void Set_Line_Tile_Factor(float factor);
  void Set_Line_Scroll_Rate(const Vector2& rate);

  // ---- tracks (copies) ----
  void Get_Color_Track(ParticleVectorTrack& out) const { out = ColorTrack; }
  void Get_Opacity_Track(ParticleScalarTrack& out) const { out = OpacityTrack; }
  void Get_Size_Track(ParticleScalarTrack& out) const { out = SizeTrack; }
  void Get_Rotation_Track(ParticleScalarTrack& out) const { out = RotationTrack; }
  void Get_Frame_Track(ParticleScalarTrack& out) const { out = FrameTrack; }
  void Get_Blur_Time_Track(ParticleScalarTrack& out) const { out = BlurTimeTrack; }
  float Get_Start_Angle_Random() const { return StartAngleRandom; }
  void Set_Color_Track(const ParticleVectorTrack& track) { ColorTrack = track; }
  void Set_Opacity_Track(const ParticleScalarTrack& track) { OpacityTrack = track; }
  void Set_Size_Track(const ParticleScalarTrack& track) { SizeTrack = track; }
  void Set_Rotation_Track(const ParticleScalarTrack& track, float start_angle_random);
  void Set_Frame_Track(const ParticleScalarTrack& track) { FrameTrack = track; }
  void Set_Blur_Time_Track(const ParticleScalarTrack& track) { BlurTimeTrack = track; }

  // ---- what an emitter is built from ----
  const char* Get_Name() const { return Name.c_str(); }
  const char* Get_User_Text() const { return HasUserText ? UserText.c_str() : nullptr; }
  uint32_t Get_User_Kind() const { return UserType; }
  uint32_t Get_Version() const { return Version; }
  std::string Get_Texture_Name() const;
  float Get_Lifetime() const;
  float Get_Emission_Rate() const;
  float Get_Max_Emissions() const;
  float Get_Fade_Time() const;
  Vector3 Get_Velocity() const;
  Vector3 Get_Acceleration() const;
  uint32_t Get_Burst_Size() const;
  float Get_Outward_Vel() const;
  float Get_Vel_Inherit() const;
  float Get_Extra_Seconds() const;
  Q3DShaderStruct Get_Shader_Record() const;
  ShaderClass Get_Shader() const;
  uint32_t Get_Render_Mode() const;
  uint32_t Get_Frame_Mode() const;
  Q3DLinePropertiesStruct Get_Line_Properties() const { return Q3DLinePropertiesStruct::Read(LineProps); }
  std::unique_ptr<RandomVectorClass> Get_Creation_Volume() const;
  std::unique_ptr<RandomVectorClass> Get_Velocity_Random() const;
  Q3DRandomVolumeStruct Get_Creation_Volume_Record() const;
  Q3DRandomVolumeStruct Get_Velocity_Random_Record() const;

  // A new source made from a record, or null for a kind above 3.
  static std::unique_ptr<RandomVectorClass> Create_Random_Source(const Q3DRandomVolumeStruct& record);
  // Writes the kind and the values the kind uses; the other values stay as they were.
  static void Record_Random_Source(const RandomVectorClass& source, Q3DRandomVolumeStruct& record);

 protected:
  // Readers of the sub-chunks; each opens the next one and requires its id.
  int Read_Header(ChunkReaderClass& reader);
  int Read_User_Data(ChunkReaderClass& reader);
  int Read_Info(ChunkReaderClass& reader);
  int Read_Info_V2(ChunkReaderClass& reader);
  int Read_Props(ChunkReaderClass& reader);
  // The open chunk is one of 0x50A-0x50C.
  int Read_Extra_Track(ChunkReaderClass& reader, uint32_t id);

  bool Write_Header(ChunkWriterClass& writer) const;
  bool Write_User_Data(ChunkWriterClass& writer) const;
  bool Write_Record(ChunkWriterClass& writer, uint32_t id, const uint8_t* data, size_t size) const;
  bool Write_Props(ChunkWriterClass& writer) const;
  bool Write_Extra_Track(ChunkWriterClass& writer, uint32_t id) const;

  void Reset_Records();
  void Convert_V1();
  void Strip_Texture_Path();
  void Free_Tracks();
  // Makes both sources again from the second record.
  void Rebuild_Sources();

 private:
  std::string Name;
  std::string UserText;
  bool HasUserText = false;
  uint32_t UserType = 0;
  uint32_t Version = 0;
  uint8_t Info[INFO_SIZE] = {};
  uint8_t InfoV2[INFO_V2_SIZE] = {};
  uint8_t Extra[EXTRA_SIZE] = {};
  uint8_t LineProps[Q3DLinePropertiesStruct::SIZE] = {};
  ParticleVectorTrack ColorTrack;
  ParticleScalarTrack OpacityTrack;
  ParticleScalarTrack SizeTrack;
  ParticleScalarTrack RotationTrack;
  float StartAngleRandom = 0.0f;
  ParticleScalarTrack FrameTrack;
  ParticleScalarTrack BlurTimeTrack;
  std::unique_ptr<RandomVectorClass> CreationVolume;
  std::unique_ptr<RandomVectorClass> VelocityRandom;
};

// The prototype of one loaded definition (class id 15); Create builds a new emitter from it.
class ParticleEmitterPrototypeClass : public PrototypeClass {
 public:
  explicit ParticleEmitterPrototypeClass(std::unique_ptr<ParticleEmitterDefClass> def) : Def(std::move(def)) {}
  const char* Get_Name() const override { return Def->Get_Name(); }
  int Get_Class_ID() const override { return 15; }
  RenderObjClass* Create() override;
  const ParticleEmitterDefClass& Peek_Definition() const { return *Def; }

 private:
  std::unique_ptr<ParticleEmitterDefClass> Def;
};

class ParticleEmitterLoaderClass : public PrototypeLoaderClass {
 public:
  uint32_t Chunk_Type() const override { return ParticleEmitterDefClass::CHUNK_EMITTER; }
  PrototypeClass* Load(ChunkReaderClass& reader) const override;

  // Puts the one loader among the asset manager's default loaders (every manager made afterwards
  // reads emitter chunks); Remove takes it out again.
  static void Install();
  static void Remove();
};

extern ParticleEmitterLoaderClass TheParticleEmitterLoader;

// The model library's slots for the start-up check (Qflib/hook_census.h): the emitter loader's
// registration among the asset manager's default loaders.
HookSlotTable Engine_Models_Hook_Slots();
