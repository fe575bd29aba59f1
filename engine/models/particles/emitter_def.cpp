// Particle emitter definitions: the 0x500 chunk family, its conversion from version 1, and the
// prototype loader of the asset manager.

#include "engine/models/particles/emitter_def.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Qflib/chunkio.h"
#include "base/report/debug_report.h"
#include "engine/device/texture.h"
#include "engine/models/particles/particle_emitter.h"
#include "platform/kernel/byte_order.h"

// Holds a particle emitter's stored description, reads and writes it as nested chunks, and hands
// it to the asset manager as a prototype. The fixed records stay as raw little-endian bytes, and
// the setters and getters work on those bytes at fixed offsets, while the keyframed tracks are
// decoded into vectors. Load takes the leading sub-chunks in a fixed order, since the header's
// version decides whether the second record and the tracks are read or derived from the info
// record. The two random sources are objects made from volume records in the second record, so
// they have to be rebuilt whenever those bytes are replaced. Save emits the later form whatever
// version was loaded. The loader object below is the single instance that gets registered, removed
// and reported.
ParticleEmitterLoaderClass TheParticleEmitterLoader;

namespace {

// Offsets in the info record.
constexpr size_t INFO_START_SIZE = 260;
// Bytes 0 to 259 of the record are the texture name and 260 is the start size. Bytes 264 to 267
// have no constant and pass through as read. The last field ends at 328 + 4 = 332, which is
// INFO_SIZE.
constexpr size_t INFO_LIFETIME = 268;
constexpr size_t INFO_EMISSION_RATE = 272;
constexpr size_t INFO_MAX_EMISSIONS = 276;
constexpr size_t INFO_VELOCITY_RANDOM = 280;
constexpr size_t INFO_POSITION_RANDOM = 284;
constexpr size_t INFO_FADE_TIME = 288;
constexpr size_t INFO_SPARE_A = 292;
constexpr size_t INFO_SPARE_B = 296;
constexpr size_t INFO_VELOCITY = 300;
constexpr size_t INFO_ACCELERATION = 312;
constexpr size_t INFO_START_COLOR = 324;
constexpr size_t INFO_END_COLOR = 328;

// Offsets in the second record.
constexpr size_t V2_BURST_SIZE = 0;
// Each volume takes 32 bytes, hence 4 + 32 = 36 and 36 + 32 = 68, and the shader takes 16, hence
// 76 + 16 = 92. The bytes from 100 up to INFO_V2_SIZE have no name here and are carried along
// untouched.
constexpr size_t V2_CREATION_VOLUME = 4;
constexpr size_t V2_VELOCITY_RANDOM = 36;
constexpr size_t V2_OUTWARD_VEL = 68;
constexpr size_t V2_VEL_INHERIT = 72;
constexpr size_t V2_SHADER = 76;
constexpr size_t V2_RENDER_MODE = 92;
constexpr size_t V2_FRAME_MODE = 96;

// The header sizes of the rotation, frame and blur-time key chunks.
constexpr size_t EXTRA_TRACK_HEADER[3] = {16, 16, 12};

Vector3 Get_Vector3(const uint8_t* p) {
  return Vector3(bytes::Get_LE_Float(p), bytes::Get_LE_Float(p + 4), bytes::Get_LE_Float(p + 8));
}

void Put_Vector3(uint8_t* p, const Vector3& v) {
  bytes::Put_LE_Float(p, v.x);
  bytes::Put_LE_Float(p + 4, v.y);
  bytes::Put_LE_Float(p + 8, v.z);
}

// Decodes the kind and three values, the first 16 of the record's 32 bytes.
Q3DRandomVolumeStruct Get_Volume(const uint8_t* p) {
  Q3DRandomVolumeStruct r;
  r.Kind = bytes::Get_LE32(p);
  for (int i = 0; i < 3; ++i) r.Value[i] = bytes::Get_LE_Float(p + 4 + 4 * i);
  return r;
}

// Writes the same 16 bytes that Get_Volume reads. The other 16 bytes of the stored record are left
// alone, so whatever a file had there survives an edit.
void Put_Volume(uint8_t* p, const Q3DRandomVolumeStruct& r) {
  bytes::Put_LE32(p, r.Kind);
  for (int i = 0; i < 3; ++i) bytes::Put_LE_Float(p + 4 + 4 * i, r.Value[i]);
}

// The position of each field in this list is its byte offset in the file. Get_Shader_At repeats
// the same order, so a change to one has to be made in both.
void Put_Shader(uint8_t* p, const Q3DShaderStruct& s) {
  const uint8_t fields[16] = {s.DepthCompare, s.DepthMask,       s.ColorMask,  s.DestBlend,
                              s.FogFunc,      s.PriGradient,     s.SecGradient, s.SrcBlend,
                              s.Texturing,    s.DetailColorFunc, s.DetailAlphaFunc, s.Preset,
                              s.AlphaTest,    s.PostDetailColorFunc, s.PostDetailAlphaFunc, s.Pad};
  std::memcpy(p, fields, sizeof fields);
}

Q3DShaderStruct Get_Shader_At(const uint8_t* p) {
  Q3DShaderStruct s;
  s.DepthCompare = p[0];
  s.DepthMask = p[1];
  s.ColorMask = p[2];
  s.DestBlend = p[3];
  s.FogFunc = p[4];
  s.PriGradient = p[5];
  s.SecGradient = p[6];
  s.SrcBlend = p[7];
  s.Texturing = p[8];
  s.DetailColorFunc = p[9];
  s.DetailAlphaFunc = p[10];
  s.Preset = p[11];
  s.AlphaTest = p[12];
  s.PostDetailColorFunc = p[13];
  s.PostDetailAlphaFunc = p[14];
  s.Pad = p[15];
  return s;
}

// A colour component as a stored byte: the low eight bits of trunc(max(c, 0) * 255).
uint8_t Color_Byte(float c) {
  // Written as a negated comparison so that NaN also ends here, along with zero and negative
  // values. Read_Props relies on negatives becoming 0 when its adjusted last colour key is saved.
  if (!(c > 0.0f)) return 0;
  // The cap is the largest uint32_t, which keeps the conversion below defined for huge or infinite
  // input. Values above 1 wrap instead of saturating: 1.5 gives 382.5, cut to 382, and its low
  // eight bits are 126.
  const double scaled = std::min(double(c) * 255.0, 4294967295.0);
  return uint8_t(uint32_t(scaled) & 0xFFu);
}

// Maps bytes 0 to 255 onto 0 to 1; the fourth byte of a stored colour is not looked at here.
Vector3 Color_Of(const uint8_t* rgb) { return Vector3(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f); }

// The text of a fixed field up to its first NUL (the whole field when it has none).
std::string Field_Text(const uint8_t* field, size_t size) {
  // The search stops at the field's size, so a field without a terminator is not read past its
  // end.
  const void* end = std::memchr(field, 0, size);
  return std::string(reinterpret_cast<const char*>(field),
                     end ? size_t(static_cast<const uint8_t*>(end) - field) : size);
}

// Tells Convert_V1 whether a texture carries alpha; any format not listed counts as opaque.
bool Is_Alpha_Format(TextureFormat f) {
  switch (f) {
    case TF_A8R8G8B8: case TF_A1R5G5B5: case TF_A4R4G4B4: case TF_A8: case TF_A8R3G3B2: case TF_A8P8:
    case TF_A8L8: case TF_A4L4: case TF_DXT2: case TF_DXT3: case TF_DXT4: case TF_DXT5:
      return true;
    default:
      return false;
  }
}

bool Write_All(ChunkWriterClass& writer, const void* data, size_t size) {
  // An empty record succeeds without calling the writer; otherwise a partial write counts as
  // failure.
  return size == 0 || writer.Write(data, uint32_t(size)) == size;
}

// Reads one 8-byte key {float time; 4 value bytes}.
bool Read_Key(ChunkReaderClass& reader, uint8_t (&key)[8]) { return reader.Read(key, 8) == 8; }

// Appends one 8-byte key. The value arrives already encoded, which lets colour bytes and
// little-endian floats share the same layout.
void Put_Key(std::vector<uint8_t>& out, float time, const uint8_t* value4) {
  uint8_t key[8];
  bytes::Put_LE_Float(key, time);
  std::memcpy(key + 4, value4, 4);
  out.insert(out.end(), key, key + 8);
}

void Put_Scalar_Key(std::vector<uint8_t>& out, float time, float value) {
  uint8_t v[4];
  bytes::Put_LE_Float(v, value);
  Put_Key(out, time, v);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and records.

ParticleEmitterDefClass::ParticleEmitterDefClass() = default;
ParticleEmitterDefClass::~ParticleEmitterDefClass() = default;

// Gives Load a known starting point. The burst size of 1 and the additive shader have to follow
// the memset, which would otherwise wipe them; a version 1 load also depends on the second record
// being zero wherever Convert_V1 sets nothing.
void ParticleEmitterDefClass::Reset_Records() {
  std::memset(Info, 0, sizeof Info);
  std::memset(InfoV2, 0, sizeof InfoV2);
  std::memset(Extra, 0, sizeof Extra);
  bytes::Put_LE32(InfoV2 + V2_BURST_SIZE, 1);
  Set_Shader(ShaderClass::Preset_Additive_Unlit);
  Free_Tracks();
}

// Drops the keys of all six tracks, while their Start and Random values stay as they are.
void ParticleEmitterDefClass::Free_Tracks() {
  ColorTrack.KeyTimes.clear();
  ColorTrack.Values.clear();
  for (ParticleScalarTrack* t : {&OpacityTrack, &SizeTrack, &RotationTrack, &FrameTrack, &BlurTimeTrack}) {
    t->KeyTimes.clear();
    t->Values.clear();
  }
}

std::unique_ptr<RandomVectorClass> ParticleEmitterDefClass::Create_Random_Source(const Q3DRandomVolumeStruct& r) {
  // The kind comes straight from a file, so unknown numbers must be turned away here. The
  // definition then has no source object, but its record keeps the original bytes and is saved
  // with them.
  if (r.Kind > RandomVectorClass::CLASSID_CYLINDER) return nullptr;
  return RandomVectorClass::Create(r.Kind, r.Value[0], r.Value[1], r.Value[2]);
}

// Finds the concrete source type by dynamic_cast and fills in just the values that type has. The
// caller should pass in the current record, because the remaining values are not cleared: a
// cylinder of height 5 and radius 2 put over a box (1, 2, 3) leaves (5, 2, 3).
void ParticleEmitterDefClass::Record_Random_Source(const RandomVectorClass& source, Q3DRandomVolumeStruct& r) {
  r.Kind = source.Class_ID();
  if (auto* box = dynamic_cast<const BoxRandomVectorClass*>(&source)) {
    r.Value[0] = box->Get_Extents().x;
    r.Value[1] = box->Get_Extents().y;
    r.Value[2] = box->Get_Extents().z;
  } else if (auto* round = dynamic_cast<const RoundRandomVectorClass*>(&source)) {
    r.Value[0] = round->Get_Radius();
  } else if (auto* cylinder = dynamic_cast<const CylinderRandomVectorClass*>(&source)) {
    r.Value[0] = cylinder->Get_Height();
    r.Value[1] = cylinder->Get_Radius();
  }
}

// Has to run after the volume records in InfoV2 change, or the source objects would no longer
// match the bytes that get saved.
void ParticleEmitterDefClass::Rebuild_Sources() {
  CreationVolume = Create_Random_Source(Get_Creation_Volume_Record());
  VelocityRandom = Create_Random_Source(Get_Velocity_Random_Record());
}

// ---------------------------------------------------------------------------------------------
// Loading.

int ParticleEmitterDefClass::Load(ChunkReaderClass& reader) {
  Reset_Records();
  int result = Read_Header(reader);
  if (result == LOAD_OK) result = Read_User_Data(reader);
  if (result == LOAD_OK) result = Read_Info(reader);
  if (result != LOAD_OK) return result;
  // Version 0x00010000 and anything lower is converted, while 0x00010001 and up must supply the
  // second record and the properties as the next two sub-chunks. Conversion works from the info
  // record, so it cannot move ahead of Read_Info.
  if (Version < VERSION_TRACKS) {
    Convert_V1();
  } else {
    result = Read_Info_V2(reader);
    if (result == LOAD_OK) result = Read_Props(reader);
  }
  // The remaining sub-chunks are optional and may come in any order, for version 1 files too.
  // Unknown ids are closed without being read, so they do not fail the load.
  while (result == LOAD_OK && reader.Open_Chunk()) {
    const uint32_t id = reader.Cur_Chunk_ID();
    switch (id) {
      case CHUNK_LINE_PROPERTIES:
        if (reader.Read(LineProps, sizeof LineProps) != sizeof LineProps) result = LOAD_ERROR;
        break;
      case CHUNK_ROTATION_KEYS:
      case CHUNK_FRAME_KEYS:
      case CHUNK_BLUR_TIME_KEYS:
        result = Read_Extra_Track(reader, id);
        break;
      case CHUNK_EXTRA_INFO:
        if (reader.Read(Extra, sizeof Extra) != sizeof Extra) result = LOAD_ERROR;
        break;
      default:
        break;
    }
    if (result != LOAD_OK) DEBUG_WARN("Particles", "emitter %s: sub-chunk 0x%X is short", Name.c_str(), id);
    // Runs after a failed read as well, so that the sub-chunk opened by the loop condition is left
    // before the function returns.
    reader.Close_Chunk();
  }
  return result;
}

namespace {

// Opens the next sub-chunk and requires its id.
bool Open_Expected(ChunkReaderClass& reader, uint32_t id, const std::string& name) {
  if (reader.Open_Chunk() && reader.Cur_Chunk_ID() == id) return true;
  DEBUG_WARN("Particles", "emitter %s: sub-chunk 0x%X missing", name.c_str(), id);
  return false;
}

// Reads a fixed record of an expected sub-chunk and closes it.
int Read_Fixed(ChunkReaderClass& reader, uint32_t id, uint8_t* out, size_t size, const std::string& name) {
  if (!Open_Expected(reader, id, name)) return ParticleEmitterDefClass::LOAD_ERROR;
  // The chunk may be longer than the record, but not shorter. The verdict is kept until after the
  // close so that both outcomes leave the sub-chunk.
  const bool ok = reader.Read(out, uint32_t(size)) == size;
  reader.Close_Chunk();
  if (!ok) DEBUG_WARN("Particles", "emitter %s: sub-chunk 0x%X is short", name.c_str(), id);
  return ok ? ParticleEmitterDefClass::LOAD_OK : ParticleEmitterDefClass::LOAD_ERROR;
}

}  // namespace

int ParticleEmitterDefClass::Read_Header(ChunkReaderClass& reader) {
  uint8_t raw[4 + NAME_FIELD];
  // Until this succeeds, Name still holds its earlier value, which is what a warning about the
  // header shows.
  if (Read_Fixed(reader, CHUNK_HEADER, raw, sizeof raw, Name) != LOAD_OK) return LOAD_ERROR;
  Version = bytes::Get_LE32(raw);
  // Takes at most 15 characters and ignores the last byte of the field, the same limit
  // Write_Header applies.
  Name = Field_Text(raw + 4, NAME_FIELD - 1);
  return LOAD_OK;
}

// The chunk starts with three words: the kind, the text length and one that is read but not kept.
// The text follows, and its length counts the ending zero, so "abc" is stored with length 4 in a
// chunk of at least 16 bytes.
int ParticleEmitterDefClass::Read_User_Data(ChunkReaderClass& reader) {
  if (!Open_Expected(reader, CHUNK_USER_DATA, Name)) return LOAD_ERROR;
  uint8_t raw[12];
  int result = LOAD_OK;
  if (reader.Read(raw, sizeof raw) != sizeof raw) {
    result = LOAD_ERROR;
  } else {
    UserType = bytes::Get_LE32(raw);
    const uint32_t n = bytes::Get_LE32(raw + 4);
    HasUserText = false;
    UserText.clear();
    if (n > 0) {
      // The length must lie inside the chunk (a bigger one is not allocated).
      if (uint64_t(n) + sizeof raw > reader.Cur_Chunk_Length()) {
        // The sum was made in 64 bits, so a length near the 32-bit limit cannot wrap round to a
        // small number and pass the test.
        result = LOAD_ERROR;
      } else {
        std::vector<uint8_t> text(n);
        if (reader.Read(text.data(), n) != n) {
          result = LOAD_ERROR;
        } else {
          UserText = Field_Text(text.data(), n);
          // Set apart from the text itself so that an empty stored text (length 1, just the zero)
          // differs from no text at all, for which Get_User_Text returns null.
          HasUserText = true;
        }
      }
    }
  }
  if (result != LOAD_OK) DEBUG_WARN("Particles", "emitter %s: user data longer than its chunk", Name.c_str());
  reader.Close_Chunk();
  return result;
}

int ParticleEmitterDefClass::Read_Info(ChunkReaderClass& reader) {
  if (Read_Fixed(reader, CHUNK_INFO, Info, sizeof Info, Name) != LOAD_OK) return LOAD_ERROR;
  if (std::memchr(Info, 0, TEXTURE_FIELD) == nullptr) {
    DEBUG_WARN("Particles", "emitter %s: texture name without an ending zero is cut", Name.c_str());
    // Overwrites the last byte, leaving a name of at most 259 characters that is also terminated
    // when the record is saved.
    Info[TEXTURE_FIELD - 1] = 0;
  }
  return LOAD_OK;
}

int ParticleEmitterDefClass::Read_Info_V2(ChunkReaderClass& reader) {
  if (Read_Fixed(reader, CHUNK_INFO_V2, InfoV2, sizeof InfoV2, Name) != LOAD_OK) return LOAD_ERROR;
  // The sources are derived from the bytes just read, so this cannot come before the read.
  Rebuild_Sources();
  return LOAD_OK;
}

int ParticleEmitterDefClass::Read_Props(ChunkReaderClass& reader) {
  if (!Open_Expected(reader, CHUNK_PROPS, Name)) return LOAD_ERROR;
  Free_Tracks();
  // Every exit after the sub-chunk has been opened goes through here, so the chunk is closed and
  // the reason logged in one place.
  auto fail = [&](const char* why) {
    DEBUG_WARN("Particles", "emitter %s: properties %s", Name.c_str(), why);
    reader.Close_Chunk();
    return LOAD_ERROR;
  };
  uint8_t raw[PROPS_HEADER_SIZE];
  if (reader.Read(raw, sizeof raw) != sizeof raw) return fail("header is short");
  const uint32_t counts[3] = {bytes::Get_LE32(raw), bytes::Get_LE32(raw + 4), bytes::Get_LE32(raw + 8)};
  // Every list holds at least its start key, and all keys lie inside the chunk.
  const uint64_t keys = uint64_t(counts[0]) + counts[1] + counts[2];
  // Unlike the extra tracks, these counts include the start key, so zero would leave a track
  // without its value at age 0.
  if (counts[0] == 0 || counts[1] == 0 || counts[2] == 0) return fail("without a start key");
  // Three 32-bit counts are added in 64 bits, so they cannot overflow. Counts of 2, 1 and 1 make 4
  // keys and need 40 + 4 * 8 = 72 bytes. Passing this test also bounds how far the vectors below
  // can grow.
  if (sizeof raw + keys * KEY_SIZE > reader.Cur_Chunk_Length()) return fail("key counts pass the chunk's end");

  ColorTrack.Random = Color_Of(raw + 12);
  OpacityTrack.Random = bytes::Get_LE_Float(raw + 16);
  SizeTrack.Random = bytes::Get_LE_Float(raw + 20);

  uint8_t key[KEY_SIZE];
  for (uint32_t i = 0; i < counts[0]; ++i) {
    if (!Read_Key(reader, key)) return fail("colour keys are short");
    const Vector3 c = Color_Of(key + 4);
    // The first key supplies the start value and its stored time is ignored; the key lists hold
    // just the later ones.
    if (i == 0) {
      ColorTrack.Start = c;
    } else {
      ColorTrack.KeyTimes.push_back(bytes::Get_LE_Float(key));
      ColorTrack.Values.push_back(c);
    }
  }
  for (ParticleScalarTrack* t : {&OpacityTrack, &SizeTrack}) {
    // The keys lie in the file as colour, opacity, size, without separators, so the loop order and
    // the index into counts have to agree with that layout.
    const uint32_t count = counts[t == &OpacityTrack ? 1 : 2];
    for (uint32_t i = 0; i < count; ++i) {
      if (!Read_Key(reader, key)) return fail("keys are short");
      const float v = bytes::Get_LE_Float(key + 4);
      if (i == 0) {
        t->Start = v;
      } else {
        t->KeyTimes.push_back(bytes::Get_LE_Float(key));
        t->Values.push_back(v);
      }
    }
  }
  // A track that ends black keeps its particles black whatever their random part.
  const Vector3& r = ColorTrack.Random;
  // Needs at least two keys after the start. With a random part of (0.2, 0.1, 0) the last key
  // becomes (-0.2, -0.1, 0), so adding up to that much random colour does not rise above black.
  // Color_Byte turns the negatives into 0 on saving, so the file gets black again.
  if (ColorTrack.Values.size() >= 2 && ColorTrack.Values.back() == Vector3(0, 0, 0) &&
      (r.x > 0.0f || r.y > 0.0f || r.z > 0.0f))
    ColorTrack.Values.back() = Vector3(-r.x, -r.y, -r.z);
  reader.Close_Chunk();
  return LOAD_OK;
}

// Leaves the sub-chunk open on every path, because the loop in Load closes it.
int ParticleEmitterDefClass::Read_Extra_Track(ChunkReaderClass& reader, uint32_t id) {
  // The three ids are consecutive, so the difference is 0 for rotation, 1 for frames and 2 for
  // blur time. Another id would index outside the table.
  const size_t header_size = EXTRA_TRACK_HEADER[id - CHUNK_ROTATION_KEYS];
  ParticleScalarTrack& track =
      id == CHUNK_ROTATION_KEYS ? RotationTrack : id == CHUNK_FRAME_KEYS ? FrameTrack : BlurTimeTrack;
  uint8_t header[16];
  if (reader.Read(header, uint32_t(header_size)) != header_size) return LOAD_ERROR;
  const uint32_t k = bytes::Get_LE32(header);
  // Here k leaves out the start key, hence the + 1, done in 64 bits so that the largest k does not
  // wrap to zero. A rotation track with k = 3 needs 16 + 4 * 8 = 48 bytes. The reserve calls below
  // depend on this bound.
  if (header_size + (uint64_t(k) + 1) * KEY_SIZE > reader.Cur_Chunk_Length()) {
    DEBUG_WARN("Particles", "emitter %s: %u keys pass the end of sub-chunk 0x%X", Name.c_str(), k, id);
    return LOAD_ERROR;
  }
  // A second chunk with the same id therefore replaces the earlier keys instead of adding to them.
  track.KeyTimes.clear();
  track.Values.clear();
  track.Random = bytes::Get_LE_Float(header + 4);
  if (id == CHUNK_ROTATION_KEYS) StartAngleRandom = bytes::Get_LE_Float(header + 8);
  uint8_t key[KEY_SIZE];
  if (!Read_Key(reader, key)) return LOAD_ERROR;
  track.Start = bytes::Get_LE_Float(key + 4);
  track.KeyTimes.reserve(k);
  track.Values.reserve(k);
  for (uint32_t i = 0; i < k; ++i) {
    if (!Read_Key(reader, key)) return LOAD_ERROR;
    track.KeyTimes.push_back(bytes::Get_LE_Float(key));
    track.Values.push_back(bytes::Get_LE_Float(key + 4));
  }
  return LOAD_OK;
}

// Builds the second record and the colour, opacity and size tracks out of the info record. Render
// and frame mode are not set here and keep the zeros from Reset_Records. Version still reports the
// number that was read.
void ParticleEmitterDefClass::Convert_V1() {
  bytes::Put_LE32(InfoV2 + V2_BURST_SIZE, 1);
  bytes::Put_LE_Float(InfoV2 + V2_OUTWARD_VEL, 0.0f);
  bytes::Put_LE_Float(InfoV2 + V2_VEL_INHERIT, 0.0f);

  bool alpha = false;
  const std::string texture_name = Get_Texture_Name();
  // The choice of shader depends on what the asset manager can provide at load time: with no
  // manager, no texture name or no texture, the result is the additive preset.
  if (QF3DAssetManager* manager = QF3DAssetManager::Get_Instance(); manager && !texture_name.empty()) {
    if (TextureClass* texture = manager->Get_Texture(texture_name.c_str())) {
      alpha = Is_Alpha_Format(texture->Get_Texture_Format());
      // Only the format was needed, so the reference obtained from Get_Texture is given back.
      texture->Release_Ref();
    }
  }
  Set_Shader(alpha ? ShaderClass::Preset_Alpha_Blend_Unlit : ShaderClass::Preset_Additive_Unlit);

  // The stored position spread is in thousandths, so 250 becomes a box half extent of 0.25. The
  // velocity spread on the next line is used unscaled.
  const float position_random = bytes::Get_LE_Float(Info + INFO_POSITION_RANDOM) * 0.001f;
  const float velocity_random = bytes::Get_LE_Float(Info + INFO_VELOCITY_RANDOM);
  Q3DRandomVolumeStruct box;
  box.Kind = RandomVectorClass::CLASSID_BOX;
  box.Value[0] = box.Value[1] = box.Value[2] = position_random;
  Put_Volume(InfoV2 + V2_CREATION_VOLUME, box);
  box.Value[0] = box.Value[1] = box.Value[2] = velocity_random;
  Put_Volume(InfoV2 + V2_VELOCITY_RANDOM, box);
  // Both volume records must be in place first, since the sources are made from them.
  Rebuild_Sources();

  Free_Tracks();
  const float fade = bytes::Get_LE_Float(Info + INFO_FADE_TIME);
  const uint8_t* start = Info + INFO_START_COLOR;
  const uint8_t* end = Info + INFO_END_COLOR;
  ColorTrack.Start = Color_Of(start);
  ColorTrack.Random = Vector3(0, 0, 0);
  // One key at the fade time describes the whole change. With a fade time of 2, a start alpha byte
  // of 255 and an end byte of 0, opacity starts at 1 and reaches 0 at 2 seconds.
  ColorTrack.KeyTimes = {fade};
  ColorTrack.Values = {Color_Of(end)};
  // The fourth byte of each stored colour is its opacity, which goes into a track of its own.
  OpacityTrack.Start = start[3] / 255.0f;
  OpacityTrack.Random = 0.0f;
  OpacityTrack.KeyTimes = {fade};
  OpacityTrack.Values = {end[3] / 255.0f};
  // The size track gets no keys, so the particle size stays at its start value.
  SizeTrack.Start = bytes::Get_LE_Float(Info + INFO_START_SIZE);
  SizeTrack.Random = 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Saving.

int ParticleEmitterDefClass::Save(ChunkWriterClass& writer) const {
  // The first five sub-chunks must be written in this order because Load demands each of them by
  // id in turn. The rest are found by id, so their order is free. The chain stops at the first
  // failure.
  if (!writer.Try_Begin_Chunk(CHUNK_EMITTER)) return SAVE_ERROR;
  bool ok = Write_Header(writer) && Write_User_Data(writer) && Write_Record(writer, CHUNK_INFO, Info, sizeof Info) &&
            Write_Record(writer, CHUNK_INFO_V2, InfoV2, sizeof InfoV2) && Write_Props(writer) &&
            Write_Record(writer, CHUNK_LINE_PROPERTIES, LineProps, sizeof LineProps) &&
            Write_Extra_Track(writer, CHUNK_ROTATION_KEYS) && Write_Extra_Track(writer, CHUNK_FRAME_KEYS) &&
            Write_Extra_Track(writer, CHUNK_BLUR_TIME_KEYS);
  if (ok) {
    uint8_t extra[EXTRA_SIZE] = {};
    // Carries over the first four bytes, the value behind Get_Extra_Seconds; the other 36 bytes of
    // the record go out as zeros.
    std::memcpy(extra, Extra, 4);
    ok = Write_Record(writer, CHUNK_EXTRA_INFO, extra, sizeof extra);
  }
  // The outer chunk is ended even after a failed sub-chunk, and a failure to end it makes the
  // whole save fail.
  if (!writer.End_Chunk()) ok = false;
  return ok ? LOAD_OK : SAVE_ERROR;
}

bool ParticleEmitterDefClass::Write_Record(ChunkWriterClass& writer, uint32_t id, const uint8_t* data,
                                           size_t size) const {
  if (!writer.Try_Begin_Chunk(id)) return false;
  const bool ok = Write_All(writer, data, size);
  // End_Chunk stands first in the expression so that it still runs when the write failed.
  return writer.End_Chunk() && ok;
}

bool ParticleEmitterDefClass::Write_Header(ChunkWriterClass& writer) const {
  uint8_t raw[4 + NAME_FIELD] = {};
  // Writes the current version rather than the loaded one, because Save always emits the second
  // record and the tracks; an old number would make Load skip into the conversion.
  bytes::Put_LE32(raw, CURRENT_VERSION);
  // Set_Name accepts any length, so the cut to 15 characters happens here. The zeroed buffer
  // supplies the terminator.
  std::memcpy(raw + 4, Name.data(), std::min(Name.size(), NAME_FIELD - 1));
  return Write_Record(writer, CHUNK_HEADER, raw, sizeof raw);
}

bool ParticleEmitterDefClass::Write_User_Data(ChunkWriterClass& writer) const {
  std::vector<uint8_t> raw(12, 0);
  bytes::Put_LE32(raw.data(), UserType);
  if (HasUserText) {
    // The length includes the zero appended below. Without user text it stays 0, which
    // Read_User_Data takes as no text.
    bytes::Put_LE32(raw.data() + 4, uint32_t(UserText.size() + 1));
    raw.insert(raw.end(), UserText.begin(), UserText.end());
    raw.push_back(0);
  }
  return Write_Record(writer, CHUNK_USER_DATA, raw.data(), raw.size());
}

bool ParticleEmitterDefClass::Write_Props(ChunkWriterClass& writer) const {
  std::vector<uint8_t> raw(PROPS_HEADER_SIZE, 0);
  // Key_Count is the shorter of the times and values lists, so a track with uneven lists loses the
  // surplus instead of being read past its end. The + 1 is for the start key, which is written
  // first with time 0.
  bytes::Put_LE32(raw.data(), ColorTrack.Key_Count() + 1);
  bytes::Put_LE32(raw.data() + 4, OpacityTrack.Key_Count() + 1);
  bytes::Put_LE32(raw.data() + 8, SizeTrack.Key_Count() + 1);
  raw[12] = Color_Byte(ColorTrack.Random.x);
  raw[13] = Color_Byte(ColorTrack.Random.y);
  raw[14] = Color_Byte(ColorTrack.Random.z);
  bytes::Put_LE_Float(raw.data() + 16, OpacityTrack.Random);
  bytes::Put_LE_Float(raw.data() + 20, SizeTrack.Random);
  auto color_key = [&raw](float time, const Vector3& c) {
    const uint8_t v[4] = {Color_Byte(c.x), Color_Byte(c.y), Color_Byte(c.z), 0};
    Put_Key(raw, time, v);
  };
  color_key(0.0f, ColorTrack.Start);
  for (unsigned i = 0; i < ColorTrack.Key_Count(); ++i) color_key(ColorTrack.KeyTimes[i], ColorTrack.Values[i]);
  for (const ParticleScalarTrack* t : {&OpacityTrack, &SizeTrack}) {
    Put_Scalar_Key(raw, 0.0f, t->Start);
    for (unsigned i = 0; i < t->Key_Count(); ++i) Put_Scalar_Key(raw, t->KeyTimes[i], t->Values[i]);
  }
  return Write_Record(writer, CHUNK_PROPS, raw.data(), raw.size());
}

bool ParticleEmitterDefClass::Write_Extra_Track(ChunkWriterClass& writer, uint32_t id) const {
  const size_t header_size = EXTRA_TRACK_HEADER[id - CHUNK_ROTATION_KEYS];
  const ParticleScalarTrack& track =
      id == CHUNK_ROTATION_KEYS ? RotationTrack : id == CHUNK_FRAME_KEYS ? FrameTrack : BlurTimeTrack;
  std::vector<uint8_t> raw(header_size, 0);
  // The count leaves out the start key here, matching Read_Extra_Track and differing from
  // Write_Props.
  bytes::Put_LE32(raw.data(), track.Key_Count());
  bytes::Put_LE_Float(raw.data() + 4, track.Random);
  if (id == CHUNK_ROTATION_KEYS) bytes::Put_LE_Float(raw.data() + 8, StartAngleRandom);
  Put_Scalar_Key(raw, 0.0f, track.Start);
  for (unsigned i = 0; i < track.Key_Count(); ++i) Put_Scalar_Key(raw, track.KeyTimes[i], track.Values[i]);
  return Write_Record(writer, id, raw.data(), raw.size());
}

// ---------------------------------------------------------------------------------------------
// Editing and reading.

void ParticleEmitterDefClass::Set_Name(const char* name) { Name = name ? name : ""; }
void ParticleEmitterDefClass::Set_Draw_Kind(uint32_t mode) { bytes::Put_LE32(InfoV2 + V2_RENDER_MODE, mode); }
void ParticleEmitterDefClass::Set_Frame_Grid(uint32_t mode) { bytes::Put_LE32(InfoV2 + V2_FRAME_MODE, mode); }

// A null name clears the field. The cut to 259 characters comes before the folder is stripped, so
// the limit applies to the full path as given.
void ParticleEmitterDefClass::Set_Texture_Name(const char* name) {
  std::memset(Info, 0, TEXTURE_FIELD);
  if (name) std::memcpy(Info, name, std::min(std::strlen(name), TEXTURE_FIELD - 1));
  Strip_Texture_Path();
}

void ParticleEmitterDefClass::Strip_Texture_Path() {
  const std::string name = Get_Texture_Name();
  const size_t slash = name.rfind('\\');
  // Only backslashes count as separators. "fx\smoke.tga" becomes "smoke.tga", while a path with
  // forward slashes is kept whole. Names read by Load do not pass through here and keep their
  // folder.
  if (slash == std::string::npos) return;
  const std::string file = name.substr(slash + 1);
  // The file name was copied out beforehand, so the field can be cleared; without clearing, the
  // tail of the longer old name would remain behind the new one.
  std::memset(Info, 0, TEXTURE_FIELD);
  std::memcpy(Info, file.data(), file.size());
}

// This setter and those after it write straight into the raw records, so a change shows in the
// matching getter at once and is included in the next Save.
void ParticleEmitterDefClass::Set_Max_Age(float v) { bytes::Put_LE_Float(Info + INFO_LIFETIME, v); }
void ParticleEmitterDefClass::Set_Burst_Rate(float v) { bytes::Put_LE_Float(Info + INFO_EMISSION_RATE, v); }
void ParticleEmitterDefClass::Set_Particle_Limit(float v) { bytes::Put_LE_Float(Info + INFO_MAX_EMISSIONS, v); }
void ParticleEmitterDefClass::Set_Fade_Seconds(float v) { bytes::Put_LE_Float(Info + INFO_FADE_TIME, v); }
void ParticleEmitterDefClass::Set_Spare_Value_A(float v) { bytes::Put_LE_Float(Info + INFO_SPARE_A, v); }
void ParticleEmitterDefClass::Set_Spare_Value_B(float v) { bytes::Put_LE_Float(Info + INFO_SPARE_B, v); }
void ParticleEmitterDefClass::Set_Base_Velocity(const Vector3& v) { Put_Vector3(Info + INFO_VELOCITY, v); }
void ParticleEmitterDefClass::Set_Constant_Acceleration(const Vector3& v) { Put_Vector3(Info + INFO_ACCELERATION, v); }
void ParticleEmitterDefClass::Set_Burst_Count(uint32_t v) { bytes::Put_LE32(InfoV2 + V2_BURST_SIZE, v); }
void ParticleEmitterDefClass::Set_Outward_Speed(float v) { bytes::Put_LE_Float(InfoV2 + V2_OUTWARD_VEL, v); }
void ParticleEmitterDefClass::Set_Motion_Inheritance(float v) { bytes::Put_LE_Float(InfoV2 + V2_VEL_INHERIT, v); }
void ParticleEmitterDefClass::Set_Extra_Seconds(float v) { bytes::Put_LE_Float(Extra, v); }

void ParticleEmitterDefClass::Set_Shader(const ShaderClass& shader) {
  // Zero-initialised so that a field To_Q3D_Shader might not set does not put undefined bytes into
  // the file.
  Q3DShaderStruct record{};
  shader.To_Q3D_Shader(record);
  Put_Shader(InfoV2 + V2_SHADER, record);
}

void ParticleEmitterDefClass::Set_Position_Source(std::unique_ptr<RandomVectorClass> source) {
  CreationVolume = std::move(source);
  // Passing null drops the source object but leaves the stored record as it was, so Save still
  // writes the previous volume.
  if (!CreationVolume) return;
  // Starts from the current record because Record_Random_Source fills in only the values its kind
  // uses.
  Q3DRandomVolumeStruct r = Get_Creation_Volume_Record();
  Record_Random_Source(*CreationVolume, r);
  Put_Volume(InfoV2 + V2_CREATION_VOLUME, r);
}

void ParticleEmitterDefClass::Set_Velocity_Source(std::unique_ptr<RandomVectorClass> source) {
  VelocityRandom = std::move(source);
  if (!VelocityRandom) return;
  Q3DRandomVolumeStruct r = Get_Velocity_Random_Record();
  Record_Random_Source(*VelocityRandom, r);
  Put_Volume(InfoV2 + V2_VELOCITY_RANDOM, r);
}

void ParticleEmitterDefClass::Set_User_Text(const char* text) {
  // Null means no text, while an empty string is stored as a text of length zero.
  HasUserText = text != nullptr;
  UserText = text ? text : "";
}

void ParticleEmitterDefClass::Set_Rotation_Track(const ParticleScalarTrack& track, float start_angle_random) {
  RotationTrack = track;
  StartAngleRandom = start_angle_random;
}

void ParticleEmitterDefClass::Set_Line_Mapping_Mode(uint8_t mode) {
  // The mode occupies the top byte of the flag word and the options lie in the lower bits. Mode 2
  // on flags 0x00000003 gives 0x02000003.
  const uint32_t flags = (bytes::Get_LE32(LineProps) & 0x00FFFFFFu) | (uint32_t(mode) << 24);
  bytes::Put_LE32(LineProps, flags);
}

void ParticleEmitterDefClass::Set_Line_Option(unsigned bit, bool on) {
  // Higher bits are refused silently, which keeps this call from altering the mapping mode. On
  // 0x02000003, switching bit 2 on gives 0x02000007.
  if (bit > 3) return;
  uint32_t flags = bytes::Get_LE32(LineProps);
  flags = on ? (flags | (1u << bit)) : (flags & ~(1u << bit));
  bytes::Put_LE32(LineProps, flags);
}

// The line record starts with the flag word, followed by 4-byte fields at 4, 8, 12 and 16 and the
// two scroll rates at 20 and 24.
void ParticleEmitterDefClass::Set_Line_Subdivisions(uint32_t level) { bytes::Put_LE32(LineProps + 4, level); }
void ParticleEmitterDefClass::Set_Line_Noise(float v) { bytes::Put_LE_Float(LineProps + 8, v); }
void ParticleEmitterDefClass::Set_Line_Merge_Limit(float v) { bytes::Put_LE_Float(LineProps + 12, v); }
void ParticleEmitterDefClass::Set_Line_Tile_Factor(float v) { bytes::Put_LE_Float(LineProps + 16, v); }
void ParticleEmitterDefClass::Set_Line_Scroll_Rate(const Vector2& rate) {
  bytes::Put_LE_Float(LineProps + 20, rate.x);
  bytes::Put_LE_Float(LineProps + 24, rate.y);
}

std::string ParticleEmitterDefClass::Get_Texture_Name() const { return Field_Text(Info, TEXTURE_FIELD); }
float ParticleEmitterDefClass::Get_Lifetime() const { return bytes::Get_LE_Float(Info + INFO_LIFETIME); }
float ParticleEmitterDefClass::Get_Emission_Rate() const { return bytes::Get_LE_Float(Info + INFO_EMISSION_RATE); }
float ParticleEmitterDefClass::Get_Max_Emissions() const { return bytes::Get_LE_Float(Info + INFO_MAX_EMISSIONS); }
float ParticleEmitterDefClass::Get_Fade_Time() const { return bytes::Get_LE_Float(Info + INFO_FADE_TIME); }
Vector3 ParticleEmitterDefClass::Get_Velocity() const { return Get_Vector3(Info + INFO_VELOCITY); }
Vector3 ParticleEmitterDefClass::Get_Acceleration() const { return Get_Vector3(Info + INFO_ACCELERATION); }
uint32_t ParticleEmitterDefClass::Get_Burst_Size() const { return bytes::Get_LE32(InfoV2 + V2_BURST_SIZE); }
float ParticleEmitterDefClass::Get_Outward_Vel() const { return bytes::Get_LE_Float(InfoV2 + V2_OUTWARD_VEL); }
float ParticleEmitterDefClass::Get_Vel_Inherit() const { return bytes::Get_LE_Float(InfoV2 + V2_VEL_INHERIT); }
float ParticleEmitterDefClass::Get_Extra_Seconds() const { return bytes::Get_LE_Float(Extra); }
Q3DShaderStruct ParticleEmitterDefClass::Get_Shader_Record() const { return Get_Shader_At(InfoV2 + V2_SHADER); }
uint32_t ParticleEmitterDefClass::Get_Render_Mode() const { return bytes::Get_LE32(InfoV2 + V2_RENDER_MODE); }
uint32_t ParticleEmitterDefClass::Get_Frame_Mode() const { return bytes::Get_LE32(InfoV2 + V2_FRAME_MODE); }

ShaderClass ParticleEmitterDefClass::Get_Shader() const {
  ShaderClass shader;
  shader.Init_From_Q3D_Shader(Get_Shader_Record());
  return shader;
}

Q3DRandomVolumeStruct ParticleEmitterDefClass::Get_Creation_Volume_Record() const {
  return Get_Volume(InfoV2 + V2_CREATION_VOLUME);
}

Q3DRandomVolumeStruct ParticleEmitterDefClass::Get_Velocity_Random_Record() const {
  return Get_Volume(InfoV2 + V2_VELOCITY_RANDOM);
}

// Hands out a clone that the caller owns, so changing it does not affect the definition. The
// result is null when there is no source, which callers have to expect.
std::unique_ptr<RandomVectorClass> ParticleEmitterDefClass::Get_Creation_Volume() const {
  return CreationVolume ? CreationVolume->Clone() : nullptr;
}

std::unique_ptr<RandomVectorClass> ParticleEmitterDefClass::Get_Velocity_Random() const {
  return VelocityRandom ? VelocityRandom->Clone() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Prototype and loader.

RenderObjClass* ParticleEmitterPrototypeClass::Create() { return ParticleEmitterClass::Create_From_Definition(*Def); }

PrototypeClass* ParticleEmitterLoaderClass::Load(ChunkReaderClass& reader) const {
  auto def = std::make_unique<ParticleEmitterDefClass>();
  // A definition that fails to load is freed here by its unique_ptr, so no half-read prototype
  // gets out. On success the prototype takes over the definition and keeps it for its whole life.
  if (def->Load(reader) != ParticleEmitterDefClass::LOAD_OK) return nullptr;
  return new ParticleEmitterPrototypeClass(std::move(def));
}

// The manager is given the address of the global loader, so Remove and the hook slot check must
// use that same object.
void ParticleEmitterLoaderClass::Install() { QF3DAssetManager::Add_Default_Loader(&TheParticleEmitterLoader); }
void ParticleEmitterLoaderClass::Remove() { QF3DAssetManager::Remove_Default_Loader(&TheParticleEmitterLoader); }

// The slot yields the loader's address while it is registered and null otherwise, so its value
// depends on whether Install has run.
HookSlotTable Engine_Models_Hook_Slots() {
  static constexpr std::array SLOTS = {
      TESS_HOOK_SLOT("Default loader: particle emitters",
                     QF3DAssetManager::Is_Default_Loader(&TheParticleEmitterLoader) ? &TheParticleEmitterLoader : nullptr,
                     Client),
  };
  return SLOTS;
}
